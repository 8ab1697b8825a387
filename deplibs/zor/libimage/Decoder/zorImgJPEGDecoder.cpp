/*
 * Decodes one JPEG picture from a file or a caller's buffer through libjpeg and hands it out as
 * single rows, as a bitmap or as the original bytes. The file, memory and description constructors
 * end in open(), which creates the library handle, attaches a source and runs readHeader(), so
 * such a decoder is ready for rows as soon as it exists. Library calls that may fail run inside
 * zorImgJPEGGuard, and the check() after it turns the recorded failure into a thrown
 * zorImgException. Rows are read forward only, from a position held in the handle that
 * readNextLine(), decode() and finalize() share. After finalize() the handle is gone and no more
 * rows can be read.
 */
#include "zorImgJPEGDecoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgMetaUtils.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

namespace {
const char* const JPEG_DECODER_NAME = "zorImgJPEGDecoder";

// The add-on messages, codes 1001 to 1008.
const char* const zorImg_ErrorMsgTable[] = {
    "E1001: Destination manager temporary buffer is NULL",
    "E1002: Memory allocation failed",
    "E1003: Input Jpeg file open failed",
    "E1004: Error occured while writing Jpeg data",
    "E1005: Unknown resolution unit specfied in Jpeg",
    "E1006: Error occured while reading jpeg input buffer",
    "E1007: Reading bytes beyond the bounds",
    "E1008: Output stream is null",
    nullptr,
};

// An end-of-image marker: the input offered once the data is used up.
const JOCTET ZORIMG_sEOI[2] = {0xFF, JPEG_EOI};

// A4 in inches, for the input resolution list.
const float A4_WIDTH_INCHES = 8.27f;
// Portrait limits; resolveResolution() swaps the two for a picture wider than it is high.
const float A4_HEIGHT_INCHES = 11.69f;

// The library knows only the jpeg_source_mgr part and hands back a pointer to it, which the
// callbacks cast to this type. That works only while pub stays the first member.
struct zorImgJPEGBufferSrc {
    jpeg_source_mgr pub;
    // Borrowed, not owned: the buffer has to stay valid as long as the library reads from it.
    unsigned char* data;
    unsigned long length;
};

// libjpeg calls this when header reading starts. Only here do the read position and count get real
// values; the setup function leaves them at null and 0.
void zorImg_init_source(j_decompress_ptr handle)
{
    zorImgJPEGBufferSrc* src = reinterpret_cast<zorImgJPEGBufferSrc*>(handle->src);
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->length;
}

// What follows depends on the warning. With decompression errors not ignored,
// zorImg_jpeg_emit_message() turns it into an error exit. With them ignored, control comes back
// here and the library gets an end-of-image marker, so it finishes the picture with what it has.
boolean zorImg_fill_input_buffer(j_decompress_ptr handle)
{
    // Only called once the whole buffer was offered: the data ended early.
    WARNMS(handle, JWRN_JPEG_EOF);
    handle->src->next_input_byte = ZORIMG_sEOI;
    handle->src->bytes_in_buffer = sizeof ZORIMG_sEOI;
    // TRUE tells the library that bytes are available; FALSE would mean suspension, and
    // jpeg_read_scanlines() could then return 0 rows without an error.
    return TRUE;
}

// Skips marker content the library has no use for. With 10 bytes left, a skip of 10 succeeds and
// the next read goes to zorImg_fill_input_buffer(), while a skip of 12 is an error.
void zorImg_skip_input_data(j_decompress_ptr handle, long count)
{
    if (count < 1)
        return;
    jpeg_source_mgr* src = handle->src;
    // Compared before subtracting, because bytes_in_buffer is unsigned and would wrap to a huge
    // count. The cast is sound since count is at least 1 here.
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("\t\tzorImgJPEGBufferSrc::zorImg_skip_input_data() Reading bytes beyond the bounds.");
        handle->err->msg_code = ZORIMG_JPEG_BEYOND_BOUNDS;
        (*handle->err->error_exit)(reinterpret_cast<j_common_ptr>(handle));
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release, as the data is the caller's, but jpeg_finish_decompress() calls this pointer
// without testing it, so it must be set.
void zorImg_term_source(j_decompress_ptr) {}

// Progressive data can declare any number of scans; each one reruns the
// whole coefficient buffer, so a bound keeps crafted input from taking
// hours.
void zorImg_progress(j_common_ptr handle)
{
    if (handle->is_decompressor && handle->progress != nullptr &&
        handle->progress->completed_passes > zorImgJPEGDecoder::MAX_SCANS) {
        handle->err->msg_code = ZORIMG_JPEG_READ_FAILED;
        (*handle->err->error_exit)(handle);
    }
}

struct zorImgJPEGProgress {
    jpeg_progress_mgr pub;
};

// May return null, so callers test the result before they log.
zorImgLogger* jpegLogger()
{
    return zorImgLogger::getLibraryLogger();
}

// The exception is thrown as a pointer to a heap object: whoever catches it and does not rethrow
// must delete it. For a call with an id alone this plain overload wins over the template below.
[[noreturn]] void fail(int id)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true);
}

// The extra arguments are the values for the message, in the order the message expects them, such
// as file name, error number and error text for MSG_OPEN_FAILED.
template <class... Args> [[noreturn]] void fail(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}
} // namespace

// ---------------------------------------------------------------------------
// JPEG library glue
// ---------------------------------------------------------------------------

jpeg_error_mgr* zorImg_jpeg_error(zorImgJPEGErrorMgr* manager)
{
    // Must come first: it fills the whole manager with the library's defaults and would undo the
    // settings below.
    jpeg_std_error(&manager->pub);
    manager->pub.error_exit = zorImgErrorHandler::libJPEG_ErrorExit;
    manager->pub.emit_message = zorImg_jpeg_emit_message;
    // The library picks the text at msg_code minus first_addon_message, so the table and the
    // ZORIMG_JPEG_ codes have to keep the same order and the last code must match the last text.
    manager->pub.addon_message_table = zorImg_ErrorMsgTable;
    manager->pub.first_addon_message = ZORIMG_JPEG_NO_DEST_BUFFER;
    manager->pub.last_addon_message = ZORIMG_JPEG_NO_STREAM;
    manager->pub.trace_level = 0;
    return &manager->pub;
}

// Negative levels are warnings about damaged data. They are fatal unless the flag behind
// client_data is true. Levels from 0 up are trace messages; with trace_level 0 only level 0
// reaches the log.
void zorImg_jpeg_emit_message(j_common_ptr handle, int level)
{
    if (level < 0) {
        // client_data points at the decoder's ignoreDecompressionError. It is still null while the
        // handle is being created, and a warning then counts as an error.
        const bool* ignore = static_cast<const bool*>(handle->client_data);
        if (ignore != nullptr && *ignore)
            return;
        zorImgErrorHandler::libJPEG_ErrorExit(handle);
        return;
    }
    if (level > handle->err->trace_level)
        return;
    if (zorImgLogger* log = jpegLogger()) {
        char text[JMSG_LENGTH_MAX] = {0};
        (*handle->err->format_message)(handle, text);
        log->logDebug("\t\t%s", text);
    }
}

void zorImg_jpeg_buff_srcmgr(j_decompress_ptr handle, unsigned char* data, unsigned long length)
{
    // The block comes from the permanent pool, so destroying the handle frees it. A source manager
    // already present is reused as it is, so it must have been made here: one of another kind
    // could be too small for the cast.
    if (handle->src == nullptr)
        handle->src = static_cast<jpeg_source_mgr*>((*handle->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(handle), JPOOL_PERMANENT, sizeof(zorImgJPEGBufferSrc)));
    zorImgJPEGBufferSrc* src = reinterpret_cast<zorImgJPEGBufferSrc*>(handle->src);
    src->pub.init_source = zorImg_init_source;
    src->pub.fill_input_buffer = zorImg_fill_input_buffer;
    src->pub.skip_input_data = zorImg_skip_input_data;
    // The library's own restart recovery is enough, since it works on whatever source manager is
    // installed.
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = zorImg_term_source;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->length = length;
}

// Reports a failure the library itself did not raise along the same path as its own errors. The
// guard catches the error exit, so this returns normally and the caller needs a check() afterwards
// to throw.
void zorImgJPEGRaise(zorImgJPEGErrorMgr& manager, j_common_ptr handle, int code)
{
    zorImgJPEGGuard(manager, [&] {
        manager.pub.msg_code = code;
        (*manager.pub.error_exit)(handle);
    });
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

long zorImgJPEGDecoder::maxLibraryMemory = zorImgJPEGDecoder::MAX_LIBRARY_MEMORY;

zorImgJPEGDecoder::zorImgJPEGDecoder(const char* name)
    : zorImgDecoder(name), jpegHandle(nullptr), errorManager(), inputFile(nullptr), ignoreDecompressionError(false),
      truncated(false), fileName(nullptr), sourceData(nullptr), sourceLength(0)
{
    zorImgLogger::traceCall(JPEG_DECODER_NAME, JPEG_DECODER_NAME);
    // Runs before any member is filled. A virtual call from a constructor reaches this class's
    // version, not one of a derived class.
    initialize();
    if (name == nullptr || *name == '\0')
        fail(MSG_NO_FILE_NAME);
    // The decoder's own copy: opening, EXIF reading, getWidthFromData() and getEncodedData() use
    // it later. It is released with delete[] in the destructor or in the catch block of open().
    fileName = zorImgUtils::setMutator(nullptr, name, 0);
    open(1);
}

zorImgJPEGDecoder::zorImgJPEGDecoder(unsigned char* data, unsigned long length)
    : zorImgDecoder(data, length), jpegHandle(nullptr), errorManager(), inputFile(nullptr),
      ignoreDecompressionError(false), truncated(false), fileName(nullptr), sourceData(data), sourceLength(length)
{
    openMemory(2);
}

zorImgJPEGDecoder::zorImgJPEGDecoder(_zorImgInfo* description, unsigned char* data, unsigned long length)
    : zorImgDecoder(description, data, length), jpegHandle(nullptr), errorManager(), inputFile(nullptr),
      ignoreDecompressionError(false), truncated(false), fileName(nullptr), sourceData(data), sourceLength(length)
{
    openMemory(3);
}

// Shared by the two memory constructors; form only selects the text used if creating the handle
// fails. A null or empty buffer is refused before open(), when there is nothing to clean up yet.
void zorImgJPEGDecoder::openMemory(int form)
{
    zorImgLogger::traceCall(JPEG_DECODER_NAME, JPEG_DECODER_NAME);
    initialize();
    if (sourceData == nullptr || sourceLength == 0)
        fail(MSG_NO_BUFFER);
    open(form);
}

// Creates no handle and reads nothing, so methods that call requireHandle() raise
// MSG_NO_JPEG_HANDLE on such an object.
zorImgJPEGDecoder::zorImgJPEGDecoder(int fileDescriptor)
    : zorImgDecoder(fileDescriptor), jpegHandle(nullptr), errorManager(), inputFile(nullptr),
      ignoreDecompressionError(false), truncated(false), fileName(nullptr), sourceData(nullptr), sourceLength(0)
{
}

zorImgJPEGDecoder::~zorImgJPEGDecoder()
{
    destroyHandle();
    delete[] fileName;
}

// Only resets the members and frees nothing. Calling it while a handle or file is open would lose
// both; destroyHandle() or finalize() has to come first.
zorImgDecoder* zorImgJPEGDecoder::initialize()
{
    jpegHandle = nullptr;
    inputFile = nullptr;
    ignoreDecompressionError = false;
    return this;
}

// Used by the destructor and by failure paths, so it may meet a half-built decoder: it tests both
// members and sets them to null, which makes a second call harmless.
void zorImgJPEGDecoder::destroyHandle()
{
    if (jpegHandle != nullptr) {
        // A destructor raises nothing: an error of the library's clean-up
        // is dropped with the handle.
        if (!zorImgJPEGGuard(errorManager, [&] { jpeg_destroy_decompress(jpegHandle); })) {
            // The failed guard left its exception with zorImgErrorHandler. Without deleting and
            // resetting it, a later check() could report this old error for an unrelated call.
            delete zorImgErrorHandler::getCurrentException();
            zorImgErrorHandler::resetCurrentException();
        }
        // Destroying releases the library's pools, including the source and progress blocks, but
        // not the struct itself, which came from calloc() and therefore needs free().
        std::free(jpegHandle);
        jpegHandle = nullptr;
    }
    if (inputFile != nullptr) {
        std::fclose(inputFile);
        inputFile = nullptr;
    }
}

// Belongs after a guarded library call: the guard only records a failure, and this is where it
// becomes an exception. The text names the call in the message.
void zorImgJPEGDecoder::check(const char* text, int rc)
{
    zorImgErrorHandler::assertLibJPEGCall(JPEG_DECODER_NAME, text, rc);
}

// form is 1 for a file, 2 for memory and 3 for memory with a description; it also indexes
// createTexts as form - 1, so no other value is allowed. The steps are ordered: error manager,
// handle, settings that need the handle, source, header.
void zorImgJPEGDecoder::open(int form)
{
    // The destructor does not run for a constructor that throws.
    try {
        setSrcType(form == 1 ? ZORIMG_SRCDEST_FILE : ZORIMG_SRCDEST_MEMORY);
        jpegHandle = static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
        if (jpegHandle == nullptr)
            fail(21);
        // Read once per decoder and before any data is parsed; a later change of the global
        // parameter does not affect a decoder that is already open.
        ignoreDecompressionError =
            zorImgProcessor::getGlobalParameterAsByte(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR) == 1;
        jpegHandle->err = zorImg_jpeg_error(&errorManager);
        static const char* const createTexts[] = {"zorImgJPEGDecoder->()jpeg_create_decompress(1)",
                                                  "zorImgJPEGDecoder->()jpeg_create_decompress(2)",
                                                  "zorImgJPEGDecoder->()jpeg_create_decompress(3)"};
        if (!zorImgJPEGGuard(errorManager,
                             [&] { jpeg_CreateDecompress(jpegHandle, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct)); })) {
            // Creation failed half-way: nothing to destroy but the block.
            std::free(jpegHandle);
            // With null here, destroyHandle() in the catch block skips the library's clean-up for
            // a handle that was never completed. The check() below then throws.
            jpegHandle = nullptr;
        }
        check(createTexts[form - 1]);
        jpegHandle->client_data = &ignoreDecompressionError;
        // The memory manager behind mem exists only after a successful create call, so the limit
        // and the pool allocation below cannot move above it.
        jpegHandle->mem->max_memory_to_use = maxLibraryMemory;
        // Taken from the permanent pool so that it lives as long as the handle. It is attached
        // before readHeader(), because jpeg_start_decompress() may already run the callback.
        zorImgJPEGProgress* progress = static_cast<zorImgJPEGProgress*>((*jpegHandle->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(jpegHandle), JPOOL_PERMANENT, sizeof(zorImgJPEGProgress)));
        progress->pub.progress_monitor = zorImg_progress;
        jpegHandle->progress = &progress->pub;
        if (form == 1) {
            inputFile = std::fopen(fileName, "rb");
            if (inputFile == nullptr) {
                int error = errno;
                fail(MSG_OPEN_FAILED, fileName, error, std::strerror(error));
            }
            // The library reads from inputFile but does not close it; destroyHandle() and
            // finalize() do that.
            zorImgJPEGGuard(errorManager, [&] { jpeg_stdio_src(jpegHandle, inputFile); });
            check("zorImgJPEGDecoder->()jpeg_stdio_src()");
        } else {
            zorImg_jpeg_buff_srcmgr(jpegHandle, sourceData, sourceLength);
        }
        readHeader();
    } catch (...) {
        // Frees everything gathered so far, then passes the same exception on. fileName is set to
        // null after its release so that no dangling pointer remains.
        destroyHandle();
        delete[] fileName;
        fileName = nullptr;
        throw;
    }
}

// Looks for the start-of-image marker FF D8 and the FF that opens the next marker. The length test
// comes before the bytes are read, so data shorter than three bytes gives false.
bool zorImgJPEGDecoder::isJPEG(const unsigned char* data, unsigned long length)
{
    return data != nullptr && length > 2 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// A JPEG holds one picture here, so whatever page is asked for, page 0 is selected.
void zorImgJPEGDecoder::setPageNumber(int)
{
    pageNumber = 0;
}

void zorImgJPEGDecoder::requireHandle()
{
    if (jpegHandle == nullptr)
        fail(MSG_NO_JPEG_HANDLE);
}

bool zorImgJPEGDecoder::hasAdobeMarker() const
{
    return jpegHandle != nullptr && jpegHandle->saw_Adobe_marker;
}

// ---------------------------------------------------------------------------
// Header and resolution
// ---------------------------------------------------------------------------

void zorImgJPEGDecoder::readHeader()
{
    // open() has already called this. The library accepts a header read only before decompression
    // starts, so a second call on the same handle ends in an error.
    zorImgLogger::traceCall(JPEG_DECODER_NAME, "readHeader");
    requireHandle();
    zorImgJPEGGuard(errorManager, [&] { jpeg_read_header(jpegHandle, TRUE); });
    check("readHeader()->jpeg_read_header()");
    // Started here rather than in decode(), because output_width, output_height and
    // output_components, which the row methods rely on, are settled by this call.
    zorImgJPEGGuard(errorManager, [&] { jpeg_start_decompress(jpegHandle); });
    check("readHeader()->jpeg_start_decompress()");

    delete info;
    info = new _zorImgInfo();
    info->Type = ZORIMG_IMGTYPE_JPEG;
    // Raises MSG_SAMPLES for component counts other than 1, 3 and 4, so the code below sees only
    // 8, 24 or 32 bits.
    info->BitsPerPixel = getDecodeBPS();
    info->BitsPerSample = 8;
    info->Compression = ZORIMG_COMPRESSION_JPEG;
    info->Height = static_cast<int32_t>(jpegHandle->image_height);
    info->Width = static_cast<int32_t>(jpegHandle->image_width);
    info->SamplesPerPixel = jpegHandle->num_components;
    resolveResolution();
    if (info->BitsPerPixel == 8) {
        colorTableSize = 256;
        info->ColorCount = 256;
        // Releases the previous table first, so repeated assignment does not leak.
        delete[] colorTable;
        colorTable = zorImgDIBUtils::getGrayColorTable(256, true);
    }
    info->Photometric = 1;
    // Only four-component data depends on the Adobe marker: 1 with it, 0 without. Gray and
    // three-component pictures keep the 1 set above.
    if (info->BitsPerPixel == 32)
        info->Photometric = jpegHandle->saw_Adobe_marker ? 1 : 0;
    logImageInfo();
    if (jpegHandle->saw_Adobe_marker)
        if (zorImgLogger* log = jpegLogger())
            log->logInfo("\t\tCreated By         : Adobe Photoshop");
}

// Tries four sources in turn: the header's density, EXIF, the configured resolution list and an
// estimate from the A4 size. A later source is used only while XResolution is still below 1. Width
// and Height must be set before the call.
void zorImgJPEGDecoder::resolveResolution()
{
    switch (jpegHandle->density_unit) {
    case 1:
        info->XResolution = jpegHandle->X_density;
        info->YResolution = jpegHandle->Y_density;
        break;
    case 2: // dots per centimetre
        // 0.3937008 is the number of inches in a centimetre. The result is cut, not rounded: 118
        // dots per centimetre give 299.7 and are stored as 299.
        info->XResolution = static_cast<int32_t>(static_cast<float>(jpegHandle->X_density) / 0.3937008f);
        info->YResolution = static_cast<int32_t>(static_cast<float>(jpegHandle->Y_density) / 0.3937008f);
        break;
    // With unit 0 the density values are only an aspect ratio, not a resolution, so they are
    // dropped and the later sources get their turn.
    default:
        info->XResolution = 0;
        info->YResolution = 0;
        break;
    }
    if (info->XResolution < 1 && info->YResolution > 0)
        info->XResolution = info->YResolution;

    if (info->XResolution < 1) {
        if (zorImgLogger* log = jpegLogger())
            log->logInfo("Missing resolution on JPEG header, checking for resolution in EXIF header");
        std::unique_ptr<_zil_exif> exif(
            srcType == ZORIMG_SRCDEST_FILE
                ? zorImgMetaUtils::readEXIF(fileName)
                : zorImgMetaUtils::readEXIF(sourceData, static_cast<unsigned int>(
                                                            sourceLength > 0xFFFFFFFFul ? 0xFFFFFFFFul : sourceLength)));
        // Only the resolution is taken: the size is the frame's, which the
        // rows follow.
        if (exif && exif->ImageHeight != 0 && exif->ImageWidth != 0 && exif->ResolutionUnit != 0 &&
            exif->XResolution != 0 && exif->YResolution != 0) {
            float x = exif->XResolution / exif->ResolutionUnit;
            float y = exif->YResolution / exif->ResolutionUnit;
            // Out-of-range values clamp rather than overflow the conversion.
            info->XResolution = x >= 2147483647.0f ? INT32_MAX : x <= 0 ? 0 : static_cast<int32_t>(x);
            // As a float the limit becomes 2147483648, one more than INT32_MAX; with >= that value
            // clamps too, and the next smaller float fits the integer.
            info->YResolution = y >= 2147483647.0f ? INT32_MAX : y <= 0 ? 0 : static_cast<int32_t>(y);
            if (zorImgLogger* log = jpegLogger()) {
                log->logInfo("Retrieved image width, height, resolution from EXIF header");
                log->logInfo("Width=>%d< Height=>%d< XRes=>%d< YRes=>%d<", info->Width, info->Height,
                             info->XResolution, info->YResolution);
            }
        }
    }

    if (info->XResolution < 1) {
        info->XResolution = 0;
        const int* list = zorImgProcessor::getInputResolutionsRef();
        int count = zorImgProcessor::getInputResolutionsCount();
        if (list != nullptr) {
            float widthLimit = A4_WIDTH_INCHES, heightLimit = A4_HEIGHT_INCHES;
            if (info->Width > info->Height)
                std::swap(widthLimit, heightLimit);
            // Takes the first entry in list order at which the picture fits on A4, so the order of
            // the list matters. For 1600 by 2200 pixels and the list 100, 200, 300, the entry 100
            // gives 16 by 22 inches and is passed over; 200 gives 8 by 11 and is taken.
            for (int i = 0; i < count; ++i) {
                int r = list[i];
                if (r < 1)
                    continue;
                if (static_cast<float>(info->Width) / static_cast<float>(r) <= widthLimit &&
                    static_cast<float>(info->Height) / static_cast<float>(r) <= heightLimit) {
                    info->XResolution = r;
                    info->YResolution = r;
                    if (zorImgLogger* log = jpegLogger())
                        log->logDebug("\t\tDetermined resolution from input resolutions list:>%ld<",
                                      static_cast<long>(r));
                    break;
                }
            }
        }
    }

    if (info->XResolution < 1) {
        // The size of A4 at 72 dots per inch.
        float w = static_cast<float>(info->Width), h = static_cast<float>(info->Height);
        // 595 by 842 is A4 in points. The larger ratio wins so that both sides fit: 1190 by 1684
        // pixels give a scale of 2 and so 144 dots per inch. Square pictures use the landscape
        // sizes.
        float scale = info->Width < info->Height ? std::max(w / 595.0f, h / 842.0f)
                                                 : std::max(w / 842.0f, h / 595.0f);
        info->XResolution = zorImgUtils::roundOff(72.0f * scale);
        info->YResolution = info->XResolution;
        if (zorImgLogger* log = jpegLogger())
            log->logDebug("\t\tAuto evaluated resolution:>%ld<", static_cast<long>(info->XResolution));
    }
}

int zorImgJPEGDecoder::getDecodeBPS()
{
    requireHandle();
    int components = jpegHandle->num_components;
    int bits = 0;
    switch (components) {
    case 1: bits = 8; break;
    case 3: bits = 24; break;
    case 4: bits = 32; break;
    default: fail(MSG_SAMPLES, components, "JPEG");
    }
    if (zorImgLogger* log = jpegLogger())
        log->logDebug("\t\tDecode BPP=>%d", bits);
    return bits;
}

// Bytes the library writes for one row, without padding: 100 pixels of three components give 300.
// Without a handle, as after finalize(), the result is 0.
int zorImgJPEGDecoder::getScanLineSize()
{
    if (jpegHandle == nullptr)
        return 0;
    return static_cast<int>(jpegHandle->output_width * static_cast<unsigned>(jpegHandle->output_components));
}

void zorImgJPEGDecoder::chkDecodable()
{
    int bits = getDecodeBPS();
    if (bits != 8 && bits != 24 && bits != 32)
        fail(MSG_UNSUPPORTED_DEPTH, bits, "JPEG");
}

// ---------------------------------------------------------------------------
// Rows and bitmap
// ---------------------------------------------------------------------------

int zorImgJPEGDecoder::readNextLine(unsigned char* line)
{
    // Returns 1 for a row, 0 when the rows have ended and -1 without a handle or line buffer.
    // Other failures are thrown. The buffer must hold at least getScanLineSize() bytes.
    if (jpegHandle == nullptr)
        return -1;
    if (zorImgLogger* log = jpegLogger())
        log->logDebug("\t\tzorImgJPEGDecoder::readNextLine.LineNr=>%d",
                      static_cast<int>(jpegHandle->output_scanline));
    if (line == nullptr)
        return -1;
    // truncated is tested first because output_scanline stays below output_height when the data
    // ended early; without it the next call would go back into the failed source.
    if (truncated || jpegHandle->output_scanline >= jpegHandle->output_height)
        return 0;
    // Stays 0 when the guard cuts the read short, so a failed call is not mistaken for a row.
    JDIMENSION got = 0;
    zorImgJPEGGuard(errorManager, [&] {
        JSAMPROW row = line;
        got = jpeg_read_scanlines(jpegHandle, &row, 1);
    });
    try {
        check("zorImgJPEGDecoder->()jpeg_read_scanlines", static_cast<int>(got));
    } catch (zorImgException* e) {
        // The data ended early: the rows end here instead of failing.
        if (errorManager.pub.msg_code != JWRN_JPEG_EOF)
            throw;
        if (zorImgLogger* log = jpegLogger())
            log->logWarn("%s", e->getExcMsg() != nullptr ? e->getExcMsg() : "");
        // The exception is swallowed here, so this handler owns it; the rethrow above leaves it to
        // the next one.
        delete e;
        // Nothing more can come from this source.
        truncated = true;
        return 0;
    }
    if (got != 1) {
        if (zorImgLogger* log = jpegLogger())
            log->logDebug("\t\tError occured while reading jpeg input buffer.");
        // The library gave neither a row nor an error, so one is raised by hand and the check()
        // below throws it.
        zorImgJPEGRaise(errorManager, reinterpret_cast<j_common_ptr>(jpegHandle), ZORIMG_JPEG_READ_FAILED);
        check("zorImgJPEGDecoder->()jpeg_read_scanlines", static_cast<int>(got));
        return -1;
    }
    return 1;
}

void zorImgJPEGDecoder::decode(zorImgParamValue* params)
{
    zorImgLogger::traceCall(JPEG_DECODER_NAME, "decode");
    requireHandle();
    // A second call keeps the first bitmap and ignores its parameters. The handle is required even
    // then, so a call after finalize() fails although the bitmap may exist.
    if (dib != nullptr) {
        if (zorImgLogger* log = jpegLogger())
            log->logDebug("Image is already decoded");
        return;
    }
    if (params != nullptr)
        parameters = params;
    chkDecodable();
    int bits = getDecodeBPS();
    tagBITMAPINFOHEADER* header = nullptr;
    createDIBHeader(static_cast<unsigned long>(info->Width), static_cast<unsigned long>(info->Height), bits,
                    info->XResolution, info->YResolution, &header);
    // Frees the header on the way out, including when createDIB() or a later row throws.
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    createDIB(header);
    size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getByteAlignedWidth(info->Width, bits)) *
                     static_cast<size_t>(bits) / 8;
    size_t lineSize = static_cast<size_t>(getScanLineSize());
    // The library writes lineSize bytes while a bitmap row takes rowSize, so the buffer covers the
    // larger one. The extra byte keeps it from being empty.
    std::vector<unsigned char> row(std::max(lineSize, rowSize) + 1);
    for (;;) {
        int rc = readNextLine(row.data());
        if (rc <= 0)
            break;
        // The library has already counted the row just read, so the first row gives 0. Rows taken
        // earlier through readNextLine() are not read again and their places in the bitmap are not
        // filled here.
        size_t at = jpegHandle->output_scanline - 1;
        if (at >= static_cast<size_t>(info->Height))
            break;
        // Copies only what both rows hold, so neither the padding of the bitmap row nor a longer
        // library row leads past a buffer.
        std::memcpy(dib->Bits + rowSize * at, row.data(), std::min(rowSize, lineSize));
    }
    if (zorImgLogger* log = jpegLogger()) {
        const char* temp = zorImgProcessor::getTempPath();
        // Diagnostic dump for detailed logging only. The file name is fixed, so decoders sharing a
        // temporary path also share this file.
        if (log->getLogLevel() >= 3 && temp != nullptr) {
            std::string path = std::string(temp) + "jpegdecode.dib";
            zorImgDIBUtils::writeDIB(path.c_str(), dib);
        }
    }
}

int zorImgJPEGDecoder::getWidthFromData()
{
    zorImgLogger::traceCall(JPEG_DECODER_NAME, "getWidthFromData");
    requireHandle();
    // A second decoder over the same source reads the row, so this one
    // keeps all its rows for a later decode.
    std::unique_ptr<zorImgJPEGDecoder> probe(srcType == ZORIMG_SRCDEST_FILE
                                                 ? new zorImgJPEGDecoder(fileName)
                                                 : new zorImgJPEGDecoder(sourceData, sourceLength));
    std::vector<unsigned char> row(static_cast<size_t>(probe->getScanLineSize()) + 1, 0);
    // The width itself comes from the header; this read proves that at least one row can be
    // decoded. A source that ends before its first row gives 0 and is reported as a read failure
    // below.
    int rc = probe->readNextLine(row.data());
    if (rc != 1) {
        if (zorImgLogger* log = jpegLogger())
            log->logDebug("\t\tError occured while reading jpeg input buffer.");
        zorImgJPEGRaise(probe->errorManager, reinterpret_cast<j_common_ptr>(probe->jpegHandle),
                        ZORIMG_JPEG_READ_FAILED);
        check("zorImgJPEGDecoder->()jpeg_read_scanlines", rc);
    }
    return static_cast<int>(jpegHandle->image_width);
}

// Ends the decoding in an orderly way and reports clean-up errors, unlike the destructor. A second
// call finds no handle and returns.
void zorImgJPEGDecoder::finalize()
{
    zorImgLogger::traceCall(JPEG_DECODER_NAME, "finalize");
    if (jpegHandle == nullptr)
        return;
    try {
        // jpeg_finish_decompress() refuses to run while rows are left, so a partly read or
        // truncated picture has to be aborted instead.
        if (jpegHandle->output_scanline < jpegHandle->output_height) {
            if (zorImgLogger* log = jpegLogger())
                log->logWarn("JPEGDecoder. JPEG input buffer is not completely read.");
            zorImgJPEGGuard(errorManager, [&] { jpeg_abort_decompress(jpegHandle); });
            check("zorImgJPEGDecoder->()jpeg_abort_decompress()");
        } else {
            zorImgJPEGGuard(errorManager, [&] { jpeg_finish_decompress(jpegHandle); });
            check("zorImgJPEGDecoder->()jpeg_finish_decompress()");
        }
    } catch (...) {
        destroyHandle();
        throw;
    }
    zorImgJPEGGuard(errorManager, [&] { jpeg_destroy_decompress(jpegHandle); });
    std::free(jpegHandle);
    jpegHandle = nullptr;
    if (inputFile != nullptr) {
        std::fclose(inputFile);
        inputFile = nullptr;
    }
    // Checked last on purpose: the handle and the file are already released, so a throw here leaks
    // nothing.
    check("zorImgJPEGDecoder->()jpeg_destroy_decompress()");
}

// ---------------------------------------------------------------------------
// Encoded data
// ---------------------------------------------------------------------------

void zorImgJPEGDecoder::getEncodedData(unsigned char** data, unsigned long* length)
{
    // Returns the complete JPEG data, headers included, not decoded rows. Both results are cleared
    // first, so a source that is neither memory nor file leaves null and 0.
    zorImgLogger::traceCall(JPEG_DECODER_NAME, "getEncodedData");
    if (data == nullptr || length == nullptr)
        return;
    *data = nullptr;
    *length = 0;
    if (srcType == ZORIMG_SRCDEST_MEMORY) {
        if (jpegHandle == nullptr)
            fail(MSG_NO_JPEG_HANDLE);
        // A copy made with new[] that the caller must release; the source buffer stays untouched.
        // Memory data needs an open handle, whereas the file branch below needs only the name and
        // still works after finalize().
        unsigned char* copy = new unsigned char[sourceLength];
        std::memcpy(copy, sourceData, sourceLength);
        *data = copy;
        *length = sourceLength;
        return;
    }
    if (srcType == ZORIMG_SRCDEST_FILE && fileName != nullptr)
        zorImgUtils::readFile(fileName, data, length);
}

// Bands and tiles are not offered for JPEG: this method and the two below leave their arguments
// untouched and only pass their name on.
void zorImgJPEGDecoder::getEncodedBandData(_zorImgBandData*)
{
    notImplemented("getEncodedBandData()", "JPEG Decoder");
}

void zorImgJPEGDecoder::getEncodedTileData(unsigned char**, unsigned long*, int)
{
    notImplemented("getEncodedTileData", JPEG_DECODER_NAME);
}

void zorImgJPEGDecoder::decodeTileImage(zorImgParamValue*, int)
{
    notImplemented("decodeTileImage", JPEG_DECODER_NAME);
}
