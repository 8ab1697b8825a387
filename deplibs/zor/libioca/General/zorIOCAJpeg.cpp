// Four grey JPEG bands (cyan, magenta, yellow, black) into one RGB JPEG in
// memory, row by row, with the library's own memory source, destination and
// error managers. Every JPEG error or warning ends the conversion with -21.
#include "zorIOCAInternal.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

// Add-on error codes of the managers below.
enum {
    // libjpeg finds an add-on text at index msg_code minus first_addon_message, so these numbers
    // must run without gaps in the order of zorerr_message_table. For example ZORJPG_BEYOND_BOUNDS
    // gives 1007 - 1001 = 6, the seventh text. A new code goes at the end together with its text,
    // and ZORJPG_LAST_ADDON must move with it.
    ZORJPG_FIRST_ADDON = 1001,
    ZORJPG_NULL_BUFFER = 1001,
    ZORJPG_NO_MEMORY = 1002,
    ZORJPG_OPEN_FAILED = 1003,
    ZORJPG_WRITE_FAILED = 1004,
    ZORJPG_RESOLUTION_UNIT = 1005,
    ZORJPG_READ_FAILED = 1006,
    ZORJPG_BEYOND_BOUNDS = 1007,
    ZORJPG_LAST_ADDON = 1007
};

static const char* const zorerr_message_table[] = {
    "Destination manager temporary buffer is NULL",
    "Memory allocation failed",
    "Input Jpeg file open failed",
    "Error occured while writing Jpeg data",
    "Unknown resolution unit specfied in Jpeg",
    "Error occured while reading jpeg input buffer",
    "Reading bytes beyond the bounds",
    nullptr,
};

static const size_t kWorkBufferSize = 8192;

// The whole conversion state is static, so it keeps its values across the longjmp and jpegCleanup
// can reach it. The price is that two conversions must not run at the same time.
static jpeg_decompress_struct decompInfoC, decompInfoM, decompInfoY, decompInfoK;
static jpeg_compress_struct compInfo;
static jpeg_error_mgr errC, errM, errY, errK, errOut;
// These rows come from libjpeg's image pools: the four ink rows from their band's decompressor,
// the RGB row from compInfo. They are released with those objects and must not be freed here.
static JSAMPARRAY cyanLineBuf, megentaLineBuf, yellowLineBuf, blackLineBuf, outputRGBBuf;
// Valid only while convertBands is still running, since that is the function that calls setjmp.
static jmp_buf bufEnv;
static char sLastJpegErrorMsg[512] = "";

// Returns the static buffer itself, so the next failure overwrites the text. A successful
// conversion does not clear it; the return code, not this text, tells whether the last call
// failed.
const char* getLastJpegErrorMsg()
{
    return sLastJpegErrorMsg;
}

static void setLastJpegErrorMsg(const char* text)
{
    snprintf(sLastJpegErrorMsg, sizeof sLastJpegErrorMsg, "%s", text);
}

// Inks run from 0 (none) to 255 (full). Black first takes its share, then the ink covers what is
// left: c = 51 and k = 51 give 0.2 * 0.8 + 0.2 = 0.36 coverage, and 255 * 0.64 = 163.2 becomes r =
// 163. Adding 0.5 before the cut to int rounds to the nearest value.
void cmyk2rgb(int c, int m, int y, int k, unsigned char* r, unsigned char* g, unsigned char* b)
{
    double C = c / 255.0, M = m / 255.0, Y = y / 255.0, K = k / 255.0;
    *r = static_cast<unsigned char>(static_cast<int>(255 * (1 - (C * (1 - K) + K)) + 0.5));
    *g = static_cast<unsigned char>(static_cast<int>(255 * (1 - (M * (1 - K) + K)) + 0.5));
    *b = static_cast<unsigned char>(static_cast<int>(255 * (1 - (Y * (1 - K) + K)) + 0.5));
}

// Interleaves the four planes as R, G, B, so an output row needs 3 * width bytes. Each ink row
// must hold at least width samples, which jpgInitDecompressor ensures by sizing them to cyan's
// width or more.
static void convertLineToRGB(JSAMPARRAY cyan, JSAMPARRAY magenta, JSAMPARRAY yellow, JSAMPARRAY black,
                             JSAMPARRAY output, int rows, JDIMENSION width)
{
    for (int row = 0; row < rows; row++) {
        JSAMPROW out = output[row];
        for (JDIMENSION i = 0; i < width; i++)
            cmyk2rgb(cyan[row][i], magenta[row][i], yellow[row][i], black[row][i], &out[3 * i], &out[3 * i + 1],
                     &out[3 * i + 2]);
    }
}

// ---- error manager ---------------------------------------------------------------

static void zor_error_exit(j_common_ptr cinfo)
{
    // libjpeg requires that error_exit does not return. The text is built first, while cinfo is
    // still intact, because the landing point in convertBands destroys the JPEG objects.
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    char text[512];
    snprintf(text, sizeof text, "Error while creating RGB Jpeg.\nMsg:%s", message);
    setLastJpegErrorMsg(text);
    // The jump skips the libjpeg frames in between and runs no destructors, so code between
    // convertBands and here must not hold objects that need them.
    longjmp(bufEnv, 1);
}

static void zor_emit_message(j_common_ptr cinfo, int level)
{
    // Corrupt data shows as warnings: they end the conversion like errors.
    if (level < 0) {
        zor_error_exit(cinfo);
        return;
    }
    // Level 0 and above are trace messages. With trace_level at 0, level 0 reaches the trace and
    // the more detailed levels are dropped.
    if (level > cinfo->err->trace_level)
        return;
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    addFormattedToTrace(2, "%s", message);
}

static jpeg_error_mgr* zor_jpeg_error(jpeg_error_mgr* err)
{
    // Must come first: it fills in the whole structure, including the fields replaced below. The
    // routines not replaced, such as format_message, stay the standard ones.
    jpeg_std_error(err);
    err->error_exit = zor_error_exit;
    err->emit_message = zor_emit_message;
    err->addon_message_table = zorerr_message_table;
    err->first_addon_message = ZORJPG_FIRST_ADDON;
    err->last_addon_message = ZORJPG_LAST_ADDON;
    err->trace_level = 0;
    return err;
}

// Does not come back, because error_exit ends in zor_error_exit's longjmp. Callers depend on that:
// they go on to use the pointer or result they have just tested without a return of their own.
static void raise(j_common_ptr cinfo, int code, const char* traceLine)
{
    addFormattedToTrace(2, "%s", traceLine);
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
}

// ---- memory destination ---------------------------------------------------------------

namespace {
struct zorBufferDest {
    // Must stay the first member: libjpeg sees only this part through cinfo->dest, and the
    // callbacks cast that pointer back to zorBufferDest.
    jpeg_destination_mgr pub;
    // Kept outside libjpeg's pools because it has to grow and to outlive the image pool, which
    // jpeg_finish_compress releases. zor_buff_destmgr_finalize must therefore free it.
    unsigned char* output; // accumulated output (malloc)
    size_t length;
    size_t capacity;
    JOCTET* work;          // 8,192-byte work buffer of the image pool
};
} // namespace

// Appends the first count bytes of the work buffer to the accumulated output, enlarging it when
// needed.
static void zor_buff_destmgr_copyData(j_compress_ptr cinfo, size_t count)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    if (dest->work == nullptr)
        raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_NULL_BUFFER,
              "zorJpgBufferDest:zor_buff_destmgr_copyData() Destination manager temporary buffer is NULL");
    if (dest->length + count > dest->capacity) {
        // Grow geometrically: appending stays linear in the output size.
        size_t capacity = dest->capacity == 0 ? count : dest->capacity;
        // With full buffers of 8,192 bytes the capacity goes 8,192, 16,384, 32,768. The third
        // buffer needs 24,576 bytes and so triggers the step to 32,768; the fourth fits without a
        // realloc.
        while (capacity < dest->length + count)
            capacity *= 2;
        // The result goes into a separate variable because a failed realloc leaves the old block
        // allocated. dest->output still points to it, so jpegCleanup can free it after the jump.
        unsigned char* grown = static_cast<unsigned char*>(realloc(dest->output, capacity));
        if (grown == nullptr)
            raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_NO_MEMORY,
                  dest->output == nullptr ? "zorJpgBufferDest:zor_buff_destmgr_copyData() Memory allocation failed(1) "
                                          : "zorJpgBufferDest:zor_buff_destmgr_copyData() Memory allocation failed(2) ");
        dest->output = grown;
        dest->capacity = capacity;
    }
    memcpy(dest->output + dest->length, dest->work, count);
    dest->length += count;
}

// Called by jpeg_start_compress. The work buffer belongs to the image pool, so it is gone once the
// compression is finished or aborted.
static void zor_buff_destmgr_init_destination(j_compress_ptr cinfo)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    dest->work = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kWorkBufferSize));
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kWorkBufferSize;
}

static boolean zor_buff_destmgr_empty_output_buffer(j_compress_ptr cinfo)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says, hence the fixed size.
    zor_buff_destmgr_copyData(cinfo, kWorkBufferSize);
    dest->pub.next_output_byte = dest->work;
    dest->pub.free_in_buffer = kWorkBufferSize;
    return TRUE;
}

static void zor_buff_destmgr_term_destination(j_compress_ptr cinfo)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    // Called by jpeg_finish_compress for the last, partly filled buffer: with 8,000 bytes still
    // free, 192 are appended.
    size_t used = kWorkBufferSize - dest->pub.free_in_buffer;
    if (used > 0)
        zor_buff_destmgr_copyData(cinfo, used);
}

static void zor_buff_destmgr_setup(j_compress_ptr cinfo)
{
    // The permanent pool keeps the manager alive after jpeg_finish_compress, when
    // jpgFinalizeCompressor still has to read the output pointer and length from it.
    if (cinfo->dest == nullptr)
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(zorBufferDest)));
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    dest->pub.init_destination = zor_buff_destmgr_init_destination;
    dest->pub.empty_output_buffer = zor_buff_destmgr_empty_output_buffer;
    dest->pub.term_destination = zor_buff_destmgr_term_destination;
    dest->work = nullptr;
    dest->output = nullptr;
    dest->length = 0;
    dest->capacity = 0;
}

// Lends the accumulated block without giving up ownership; the pointer is good until
// zor_buff_destmgr_finalize. Returns 0 when nothing was written.
static size_t zor_buff_destmgr_get_output_buffer(j_compress_ptr cinfo, unsigned char** output)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    *output = dest != nullptr ? dest->output : nullptr;
    return dest != nullptr && dest->output != nullptr ? dest->length : 0;
}

static void zor_buff_destmgr_finalize(j_compress_ptr cinfo)
{
    zorBufferDest* dest = reinterpret_cast<zorBufferDest*>(cinfo->dest);
    if (dest == nullptr)
        return;
    // Clearing the pointer after the free makes a second call harmless.
    free(dest->output);
    dest->output = nullptr;
    dest->length = 0;
    dest->capacity = 0;
}

// ---- memory source ----------------------------------------------------------------------

namespace {
// The band's bytes are not copied, so the caller's buffer must stay valid until the decompressor
// is destroyed. As in zorBufferDest, pub must remain the first member.
struct zorBufferSrc {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t length;
};
} // namespace

// Called by jpeg_read_header. The complete band is offered as one single buffer, so there is never
// a second one to load.
static void zor_init_source(j_decompress_ptr cinfo)
{
    zorBufferSrc* src = reinterpret_cast<zorBufferSrc*>(cinfo->src);
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->length;
}

static boolean zor_fill_input_buffer(j_decompress_ptr cinfo)
{
    // Called only when the data is used up.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // The warning reaches zor_emit_message with level -1 and jumps out from there, so a truncated
    // band fails the conversion instead of being filled up with made-up data.
    return TRUE;
}

static void zor_skip_input_data(j_decompress_ptr cinfo, long count)
{
    zorBufferSrc* src = reinterpret_cast<zorBufferSrc*>(cinfo->src);
    if (count <= 0)
        return;
    // Skipping exactly to the end is allowed: with 10 bytes left, a count of 10 leaves an empty
    // buffer, and only a further read fails. A count of 11 is refused here, before the pointer
    // moves past the data.
    if (static_cast<size_t>(count) > src->pub.bytes_in_buffer)
        raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_BEYOND_BOUNDS,
              "zorJpgBufferSrc:zor_skip_input_data() Reading bytes beyond the bounds.");
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release, because the bytes belong to the caller.
static void zor_term_source(j_decompress_ptr) {}

static void zor_jpeg_stdio_src(j_decompress_ptr cinfo, const unsigned char* data, size_t length)
{
    if (cinfo->src == nullptr)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(zorBufferSrc)));
    zorBufferSrc* src = reinterpret_cast<zorBufferSrc*>(cinfo->src);
    src->pub.init_source = zor_init_source;
    src->pub.fill_input_buffer = zor_fill_input_buffer;
    src->pub.skip_input_data = zor_skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = zor_term_source;
    src->data = data;
    src->length = length;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
}

// ---- conversion ---------------------------------------------------------------------------

static JDIMENSION sCyanWidth = 0;

static void jpgInitDecompressor(j_decompress_ptr cinfo, jpeg_error_mgr* err, const unsigned char* data,
                                uint64_t length, JSAMPARRAY* rowBuffer)
{
    // The error manager has to be in place before jpeg_CreateDecompress, which can already fail.
    // The source comes after it, because the creation zeroes the rest of the structure. The colour
    // space is set between jpeg_read_header, which chooses a default, and jpeg_start_decompress,
    // which uses it.
    cinfo->err = zor_jpeg_error(err);
    jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    zor_jpeg_stdio_src(cinfo, data, static_cast<size_t>(length));
    jpeg_read_header(cinfo, TRUE);
    // Each band is one grey plane.
    cinfo->out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(cinfo);
    // A band narrower than cyan reads as no ink beyond its width.
    JDIMENSION width = cinfo->output_width * cinfo->output_components;
    // With cyan 1,000 wide and this band 800, the row gets 1,000 samples. A band of 1,200 keeps
    // its own width, since libjpeg writes full rows, and the conversion ignores the extra 200. For
    // cyan itself sCyanWidth is still 0.
    if (width < sCyanWidth)
        width = sCyanWidth;
    *rowBuffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, width, 1);
    if (*rowBuffer == nullptr)
        raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_NO_MEMORY,
              "zorJpegProcess:jpgInitDecompressor() Memory allocation failed.");
    // Clearing once is enough: libjpeg writes only the band's own columns, so those beyond stay 0
    // for all rows.
    memset((*rowBuffer)[0], 0, width);
}

static void jpgInitCompressor(j_compress_ptr cinfo, jpeg_error_mgr* err, JDIMENSION width, JDIMENSION height,
                              int density, int quality)
{
    cinfo->err = zor_jpeg_error(err);
    jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
    zor_buff_destmgr_setup(cinfo);
    cinfo->image_width = width;
    cinfo->image_height = height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // Depends on in_color_space, so that is set before. Quality and density follow because this
    // call would reset them.
    jpeg_set_defaults(cinfo);
    // TRUE limits the quantization values to 255, which keeps the file readable for baseline
    // decoders.
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->density_unit = 1; // dots per inch
    // The density fields have 16 bits, so density must lie between 0 and 65535 to arrive
    // unchanged.
    cinfo->X_density = static_cast<UINT16>(density);
    cinfo->Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(cinfo, TRUE);
}

static void jpgWriteLine()
{
    if (jpeg_write_scanlines(&compInfo, outputRGBBuf, 1) != 1)
        raise(reinterpret_cast<j_common_ptr>(&compInfo), ZORJPG_WRITE_FAILED,
              "zorJpegProcess:jpgWriteLine() Error occured while writing Jpeg data\n");
}

static bool readBandLine(j_decompress_ptr cinfo, JSAMPARRAY buffer)
{
    // The end has to be tested before reading: asking libjpeg for a row past the last one raises a
    // warning, which here would end the conversion.
    if (cinfo->output_scanline >= cinfo->output_height)
        return false;
    if (jpeg_read_scanlines(cinfo, buffer, 1) != 1)
        raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_READ_FAILED,
              "zorJpegProcess:jpgReadNextLine() Error occured while reading jpeg input buffer.");
    return true;
}

static int jpgReadNextLine()
{
    // Stops at the first band that has run out, leaving the later ones unread for this turn. If
    // yellow has 90 rows and the others 100, turn 91 reads cyan and magenta, then returns 0 after
    // 90 complete rows.
    return readBandLine(&decompInfoC, cyanLineBuf) && readBandLine(&decompInfoM, megentaLineBuf) &&
                   readBandLine(&decompInfoY, yellowLineBuf) && readBandLine(&decompInfoK, blackLineBuf)
               ? 1
               : 0;
}

static void jpgFinalizeDecompressor(j_decompress_ptr cinfo)
{
    // Happens when a band is taller than cyan. jpeg_finish_decompress treats unread rows as an
    // error, so such a band is aborted instead and the conversion still succeeds.
    if (cinfo->output_scanline < cinfo->output_height) {
        addFormattedToTrace(2, "zorJpegProcess:jpgFinalizeDecompressor() Warning! Jpeg input buffer is not completely read.");
        jpeg_abort_decompress(cinfo);
    } else {
        // Reads on to the end-of-image marker, so a band that lacks it can still fail here, after
        // all its rows were decoded.
        jpeg_finish_decompress(cinfo);
    }
    jpeg_destroy_decompress(cinfo);
}

// Hands the finished output over; the compression was finished before the
// bands were, so a late band error leaves the caller's arguments untouched.
static void jpgFinalizeCompressor(j_compress_ptr cinfo, unsigned char** output, uint64_t* outputLength)
{
    unsigned char* data = nullptr;
    size_t length = zor_buff_destmgr_get_output_buffer(cinfo, &data);
    if (length > 0) {
        // The caller gets a block of the exact length, as the accumulated one may have spare
        // capacity. It comes from malloc and is to be released with free.
        unsigned char* copy = static_cast<unsigned char*>(malloc(length));
        if (copy == nullptr)
            raise(reinterpret_cast<j_common_ptr>(cinfo), ZORJPG_NO_MEMORY,
                  "zorJpegProcess:jpgFinalizeCompressor() Memory allocation failed.");
        memcpy(copy, data, length);
        *output = copy;
        *outputLength = length;
    }
    // Has to precede the destroy call, which releases the pool that holds the manager and with it
    // the pointer to the output.
    zor_buff_destmgr_finalize(cinfo);
    jpeg_destroy_compress(cinfo);
}

// Works from whatever stage the conversion reached: jpeg_destroy skips an object whose mem is
// null, which is so before its creation and after an earlier destroy.
static void jpegCleanup()
{
    jpeg_destroy_decompress(&decompInfoC);
    jpeg_destroy_decompress(&decompInfoM);
    jpeg_destroy_decompress(&decompInfoY);
    jpeg_destroy_decompress(&decompInfoK);
    // The test of mem matters because a destroyed object keeps its old dest pointer, which then
    // refers to released memory.
    if (compInfo.mem != nullptr && compInfo.dest != nullptr)
        zor_buff_destmgr_finalize(&compInfo);
    jpeg_destroy_compress(&compInfo);
}

// Kept apart so that nothing with a destructor lives across the jump point.
static int convertBands(int density, int quality, unsigned char** output, uint64_t* outputLength,
                        const unsigned char* cyan, uint64_t cyanLength, const unsigned char* magenta,
                        uint64_t magentaLength, const unsigned char* yellow, uint64_t yellowLength,
                        const unsigned char* black, uint64_t blackLength)
{
    // Zeroing must precede setjmp, so that an early failure lets jpegCleanup tell the objects not
    // yet created from the others.
    memset(&decompInfoC, 0, sizeof decompInfoC);
    memset(&decompInfoM, 0, sizeof decompInfoM);
    memset(&decompInfoY, 0, sizeof decompInfoY);
    memset(&decompInfoK, 0, sizeof decompInfoK);
    memset(&compInfo, 0, sizeof compInfo);
    // Otherwise the width from an earlier conversion would enlarge cyan's row.
    sCyanWidth = 0;
    if (setjmp(bufEnv) != 0) {
        jpegCleanup();
        addFormattedToTrace(2, "%s", sLastJpegErrorMsg);
        return ZIOCA_JPEG_FAILED;
    }
    // Cyan goes first because its width sets the minimum row size for the other three, and its
    // width and height become those of the result.
    jpgInitDecompressor(&decompInfoC, &errC, cyan, cyanLength, &cyanLineBuf);
    sCyanWidth = decompInfoC.output_width;
    jpgInitDecompressor(&decompInfoM, &errM, magenta, magentaLength, &megentaLineBuf);
    jpgInitDecompressor(&decompInfoY, &errY, yellow, yellowLength, &yellowLineBuf);
    jpgInitDecompressor(&decompInfoK, &errK, black, blackLength, &blackLineBuf);
    JDIMENSION width = decompInfoC.output_width;
    JDIMENSION height = decompInfoC.output_height;
    addFormattedToTrace(2, "Source Jpeg Image Width:%u", width);
    addFormattedToTrace(2, "Source Jpeg Image Height:%u", height);
    jpgInitCompressor(&compInfo, &errOut, width, height, density, quality);
    outputRGBBuf = (*compInfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&compInfo), JPOOL_IMAGE, width * 3, 1);
    if (outputRGBBuf == nullptr)
        raise(reinterpret_cast<j_common_ptr>(&compInfo), ZORJPG_NO_MEMORY,
              "zorJpgProcess:convertToRGBJpeg() Memory allocation failed.");
    JDIMENSION rows = 0;
    // Takes one row from each band per turn, so just five rows are held here whatever the image
    // height.
    while (jpgReadNextLine() == 1) {
        convertLineToRGB(cyanLineBuf, megentaLineBuf, yellowLineBuf, blackLineBuf, outputRGBBuf, 1, width);
        jpgWriteLine();
        rows++;
    }
    addFormattedToTrace(2, "Number of lines processed in jpeg: %u.", rows);
    // Rows cannot exceed height, because cyan itself ends the loop there.
    if (rows < height) {
        // A band shorter than cyan would give a cut image: that is a failure.
        addFormattedToTrace(2, "zorJpegProcess:jpgFinalizeCompressor() Warning! Jpeg output buffer is not completely written.");
        snprintf(sLastJpegErrorMsg, sizeof sLastJpegErrorMsg,
                 "Error while creating RGB Jpeg.\nMsg:Jpeg output buffer is not completely written. Rows written:%u of %u",
                 rows, height);
        jpegCleanup();
        return ZIOCA_JPEG_FAILED;
    }
    // Flushes the last bytes to the accumulated output and releases the image pool, including
    // outputRGBBuf. An error in a band below still jumps to jpegCleanup, which frees that output.
    jpeg_finish_compress(&compInfo);
    jpgFinalizeDecompressor(&decompInfoC);
    jpgFinalizeDecompressor(&decompInfoM);
    jpgFinalizeDecompressor(&decompInfoY);
    jpgFinalizeDecompressor(&decompInfoK);
    jpgFinalizeCompressor(&compInfo, output, outputLength);
    return ZIOCA_OK;
}

// Returns ZIOCA_OK with a malloc block in *output that the caller must free, or ZIOCA_JPEG_FAILED
// with both output arguments untouched and the reason in getLastJpegErrorMsg.
int convertToRGBJpeg(int density, int quality, unsigned char** output, uint64_t* outputLength,
                     const unsigned char* cyan, uint64_t cyanLength, const unsigned char* magenta,
                     uint64_t magentaLength, const unsigned char* yellow, uint64_t yellowLength,
                     const unsigned char* black, uint64_t blackLength)
{
    return convertBands(density, quality, output, outputLength, cyan, cyanLength, magenta, magentaLength, yellow,
                        yellowLength, black, blackLength);
}
