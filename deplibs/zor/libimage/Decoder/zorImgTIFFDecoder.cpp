// Opening TIFF sources, selecting pages and reading a page's record.
#include "zorImgTIFFDecoder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgTIFF.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"
#include "zorTIFFAdditions.h"

namespace {

// TIFF Compression codes and the record's values, in pairs.
const unsigned short COMPRESSION_MAP[][2] = {
    {1, ZORIMG_COMPRESSION_UNCOMPRESSED},   {2, ZORIMG_COMPRESSION_CCITTRLE},
    {3, ZORIMG_COMPRESSION_G3_1D},          {4, ZORIMG_COMPRESSION_G4},
    {5, ZORIMG_COMPRESSION_LZW},            {6, ZORIMG_COMPRESSION_OLD_JPEG},
    {7, ZORIMG_COMPRESSION_JPEG},           {8, ZORIMG_COMPRESSION_ADOBE_DEFLATE},
    {32766, ZORIMG_COMPRESSION_NEXT},       {32771, ZORIMG_COMPRESSION_CCITTRLEW},
    {32773, ZORIMG_COMPRESSION_PACKBITS},   {32809, ZORIMG_COMPRESSION_THUNDERSCAN},
    {32895, ZORIMG_COMPRESSION_IT8CTPAD},   {32896, ZORIMG_COMPRESSION_IT8LW},
    {32897, ZORIMG_COMPRESSION_IT8MP},      {32898, ZORIMG_COMPRESSION_IT8BL},
    {32908, ZORIMG_COMPRESSION_PIXARFILM},  {32909, ZORIMG_COMPRESSION_PIXARLOG},
    {32946, ZORIMG_COMPRESSION_DEFLATE},    {32947, ZORIMG_COMPRESSION_DCS},
    {34661, ZORIMG_COMPRESSION_JBIG},       {34676, ZORIMG_COMPRESSION_SGILOG},
    {34677, ZORIMG_COMPRESSION_SGILOG24},   {34712, ZORIMG_COMPRESSION_JP2000},
};
// Shared fallback of both lookups below, so a code without a pair becomes 19 in either direction.
const unsigned short UNKNOWN_COMPRESSION = 19;

// Removes the TIFF handlers when an operation ends, also by an exception.

// The widest pixel the decoder takes apart: colour with alpha and spot
// channels stays far below 64 samples, and no sample is wider than 32 bits.
// The file may give up to 65535 of each.
const int MAX_SAMPLES_PER_PIXEL = 64;
const int MAX_BITS_PER_SAMPLE = 32;

// Codecs whose Predictor tag the TIFF library answers; it errs for the rest.
bool hasPredictor(uint16_t compression)
{
    return compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
           compression == COMPRESSION_DEFLATE;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

zorImgTIFFDecoder::zorImgTIFFDecoder(const char* path) : zorImgDecoder(path)
{
    // A throwing constructor does not run this class's destructor. The argument check therefore
    // comes while nothing is open or allocated yet, and later failures have to release what they
    // hold themselves.
    zorImgLogger::traceCall(CLASS_NAME, CLASS_NAME);
    initialize();
    if (path == nullptr || *path == '\0')
        fail(MSG_NO_FILE_NAME);
    // Set before the open call, so errors the TIFF library raises while opening reach these
    // handlers. openHandle then asks for them before it looks at the handle.
    zorImgErrorHandler::setLibTIFFHandlers();
    // Read, not mapped ("m"): the pages of a mapped file stay resident as
    // its strips are read, so a long multi-page file would hold memory in
    // proportion to its size while only one page is in use.
    TIFF* handle = zorTIFFOpen(path, "rm", zorImgErrorHandler::tiffHandlers());
    srcType = ZORIMG_SRCDEST_FILE;
    openHandle(handle, "zorImgTIFFDecoder::zorImgTIFFDecoder(1) ", path);
}

zorImgTIFFDecoder::zorImgTIFFDecoder(unsigned char* data, unsigned long length) : zorImgDecoder(data, length)
{
    zorImgLogger::traceCall(CLASS_NAME, CLASS_NAME);
    initialize();
    if (data == nullptr || length == 0)
        fail(MSG_NO_BUFFER);
    zorImgErrorHandler::setLibTIFFHandlers();
    TIFF* handle = nullptr;
    // At this point openHandle, with its own cleanup, has not been entered. An exception from the
    // open call must therefore take the handlers down here.
    try {
        handle = zorImg_openTIFFMemoryToRead(data, static_cast<int64_t>(length));
    } catch (...) {
        resetErrorHandlersAndCleanup();
        throw;
    }
    srcType = ZORIMG_SRCDEST_MEMORY;
    openHandle(handle, "zorImgTIFFDecoder::zorImgTIFFDecoder(2) ", "memory stream");
}

zorImgTIFFDecoder::zorImgTIFFDecoder(_zorImgInfo* record, unsigned char* data, unsigned long length,
                                     _zorRGBQuad* table)
    : zorImgDecoder()
{
    zorImgLogger::traceCall(CLASS_NAME, CLASS_NAME);
    initialize();
    if (record == nullptr)
        fail(MSG_NO_INFO);
    if (data == nullptr || length == 0)
        fail(MSG_NO_BUFFER);
    // From here on the synthetic header, the stream and the handle are raw pointers in members.
    // The destructor does not run when a constructor throws, so one catch around all the steps
    // releases them. If openHandle has already cleaned up, the second cleanup finds null pointers
    // and does no harm.
    try {
        // Only an exact 1 counts as order 1. An unset 0 or any other value in the record is
        // written as 2.
        int fillOrder = record->FillOrder == 1 ? 1 : 2;
        int compression = record->Compression;
        // Old-style JPEG is declared as ordinary JPEG, so the synthetic header carries code 7 and
        // not 6.
        if (compression == ZORIMG_COMPRESSION_OLD_JPEG)
            compression = ZORIMG_COMPRESSION_JPEG;
        unsigned long headerLength = 0;
        // The record's resolutions are signed. Without this test a negative value would turn into
        // a huge unsigned one, so values below 1 are passed as 0.
        unsigned long xRes = record->XResolution > 0 ? static_cast<unsigned long>(record->XResolution) : 0;
        unsigned long yRes = record->YResolution > 0 ? static_cast<unsigned long>(record->YResolution) : 0;
        // Both Group 3 kinds share TIFF code 3, and the code alone cannot tell one-dimensional
        // from two-dimensional coding. This header builder is therefore given that choice and the
        // padding as arguments of their own.
        if (compression == ZORIMG_COMPRESSION_G3_1D || compression == ZORIMG_COMPRESSION_G3_2D)
            zorImg_getTIFFG3Header(record->Width, record->Height, record->BitsPerSample,
                                   compression == ZORIMG_COMPRESSION_G3_2D ? 1 : 0, record->DataPadded ? 1 : 0,
                                   record->Photometric, fillOrder, 1, xRes, yRes, length, &tiffHeader, &headerLength);
        else
            zorImg_getTIFFHeader(record->Width, record->Height, record->BitsPerSample,
                                 getLibtiffCompression(static_cast<unsigned short>(compression)), record->Photometric,
                                 fillOrder, record->SamplesPerPixel > 0 ? record->SamplesPerPixel : 1, xRes, yRes,
                                 length, &tiffHeader, &headerLength, table);
        zorImgLogger* log = logger();
        if (log != nullptr && log->getLogLevel() >= 3) {
            // Header and data as one file, for looking at with TIFF tools.
            std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath("newtif.tif"));
            if (path) {
                std::unique_ptr<unsigned char[]> whole(new unsigned char[headerLength + length]);
                std::memcpy(whole.get(), tiffHeader, headerLength);
                std::memcpy(whole.get() + headerLength, data, length);
                zorImgUtils::writeFile(path.get(), whole.get(), headerLength + length);
            }
        }
        // The stream is given the header and the caller's data as two separate blocks. They are
        // joined in one buffer only for the debug file above.
        memoryStream = new zorImgTIFFStream("TIFFInputSteam", ZORIMG_SRM_OPRN_READ, tiffHeader,
                                            static_cast<int>(headerLength), data, length);
        zorImgErrorHandler::setLibTIFFHandlers();
        TIFF* handle = zorImg_iosrm_openTIFFIOStreamToRead(memoryStream);
        srcType = ZORIMG_SRCDEST_MEMORY;
        openHandle(handle, "zorImgTIFFDecoder::zorImgTIFFDecoder(3) ", "memory stream");
    } catch (...) {
        resetErrorHandlersAndCleanup();
        throw;
    }
}

zorImgTIFFDecoder::zorImgTIFFDecoder(int fileDescriptor) : zorImgDecoder(fileDescriptor)
{
    initialize();
}

// Common end of the three opening constructors: takes ownership of the handle, counts the pages
// and reads the record of page 0. The caller must have set srcType and, for raw data, memoryStream
// before this. On an exception everything is released before it travels on, because the destructor
// will not run.
void zorImgTIFFDecoder::openHandle(TIFF* handle, const char* description, const char* what)
{
    tiffHandle = handle;
    try {
        // Comes before the null test, so an error recorded by the library is looked at first and
        // the general message about the handle is used only when there is none.
        zorImgErrorHandler::assertLibTIFFCall(CLASS_NAME, description, 0);
        if (tiffHandle == nullptr) {
            zorImgErrorHandler::resetLibTIFFHandlers();
            fail(MSG_TIFF_HANDLE, what);
        }
        zorImgErrorHandler::setLibTIFFHandlers();
        pageCount = TIFFNumberOfDirectories(tiffHandle);
        check("zorImgTIFFDecoder->TIFFNumberOfDirectories(1)", pageCount);
        pageNumber = 0;
        // Opening loads the first directory.
        loadedDirectory = 0;
        // Marks directory 0 as fresh, which lets the readHeader call below use it without loading
        // it a second time.
        directoryUnread = true;
        // readHeader creates a handler scope of its own, so the handlers set for counting are
        // taken down before it starts.
        zorImgErrorHandler::resetLibTIFFHandlers();
        readHeader();
    } catch (...) {
        resetErrorHandlersAndCleanup();
        throw;
    }
}

zorImgTIFFDecoder::~zorImgTIFFDecoder()
{
    // The order matters: TIFFClose calls the close routine of the handle's client, so the stream
    // behind a memory handle must still exist then. The header block handed to the stream goes
    // last.
    delete[] stripBuffer;
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    delete memoryStream;
    delete[] tiffHeader;
}

// Gives the members their empty values without freeing anything, so it belongs at the start of a
// constructor and not on a decoder that already holds buffers or a handle. The members have no
// initializers, so without this call cleanup and destructor would act on indeterminate pointers.
// Called from a constructor, the virtual call runs this class's version even for a derived object.
zorImgDecoder* zorImgTIFFDecoder::initialize()
{
    tiffHandle = nullptr;
    rowsPerStrip = 0;
    lineLength = 0;
    memoryStream = nullptr;
    lastLineRead = -1;
    currentStrip = -1;
    planarConfig = 1;
    stripBuffer = nullptr;
    stripBufferSize = 0;
    tiffHeader = nullptr;
    tiffCompression = COMPRESSION_NONE;
    hasExtraSamplesTag = false;
    // -1 means no known directory, so selectDirectory cannot take the step to the next one and
    // selects by number.
    loadedDirectory = -1;
    directoryUnread = false;
    return this;
}

// Releases nothing; that is left to the destructor and to resetErrorHandlersAndCleanup.
void zorImgTIFFDecoder::finalize()
{
    zorImgLogger::traceCall(CLASS_NAME, "finalize");
}

// Releases the same things as the destructor in the same order, handle before stream before
// header, but also nulls each pointer. It can therefore run twice, and the destructor can follow
// it. Afterwards the decoder has no handle, and readHeader refuses to work.
void zorImgTIFFDecoder::resetErrorHandlersAndCleanup()
{
    delete[] stripBuffer;
    stripBuffer = nullptr;
    stripBufferSize = 0;
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    tiffHandle = nullptr;
    zorImgErrorHandler::resetLibTIFFHandlers();
    delete memoryStream;
    memoryStream = nullptr;
    delete[] tiffHeader;
    tiffHeader = nullptr;
}

void zorImgTIFFDecoder::check(const char* description, int rc)
{
    zorImgErrorHandler::checkLibTIFFCall(CLASS_NAME, description, rc);
}

// The handle is nulled before the throw, so the destructor does not close it again. The failure is
// final for this decoder: a later setPageNumber ends in readHeader's null test, even for a page
// that was readable before.
void zorImgTIFFDecoder::failLibrary(const char* text)
{
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    tiffHandle = nullptr;
    fail(MSG_TIFF_LIBRARY, text);
}

// Like failLibrary this ends the use of the handle, so refusing one page also gives up the
// remaining pages of the file.
void zorImgTIFFDecoder::refusePage(int id, int value)
{
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    tiffHandle = nullptr;
    fail(id, value, "TIFF");
}

// Needs at least four bytes: the byte order mark, then 42 in that byte order, so "MM" goes with 0,
// 42 and "II" with 42, 0. BigTIFF files carry 43 there and are not recognised.
bool zorImgTIFFDecoder::isTIFF(const unsigned char* data, unsigned long length)
{
    if (data == nullptr || length <= 3)
        return false;
    return (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42) ||
           (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0);
}

// Code 3 comes back as the one-dimensional Group 3 value, since the code does not tell the two
// kinds apart. readHeader changes it to the two-dimensional value after looking at the
// Group3Options tag.
ZORIMG_COMPRESSION zorImgTIFFDecoder::getImgLibCompression(unsigned short tiffCompression)
{
    for (const auto& pair : COMPRESSION_MAP)
        if (pair[0] == tiffCompression)
            return static_cast<ZORIMG_COMPRESSION>(pair[1]);
    return static_cast<ZORIMG_COMPRESSION>(UNKNOWN_COMPRESSION);
}

unsigned short zorImgTIFFDecoder::getLibtiffCompression(unsigned short compression)
{
    // The map has no pair for two-dimensional Group 3, so without this line it would get the
    // unknown code instead of 3.
    if (compression == ZORIMG_COMPRESSION_G3_2D)
        return COMPRESSION_CCITTFAX3;
    for (const auto& pair : COMPRESSION_MAP)
        if (pair[1] == compression)
            return pair[0];
    return UNKNOWN_COMPRESSION;
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void zorImgTIFFDecoder::setPageNumber(int page)
{
    // Drops everything that belongs to the old page, then builds the new record. Pointers are
    // nulled as they are freed, because readHeader may throw and the object must not keep freed
    // pointers. The page number is not checked here: one past the end makes readHeader fail and
    // close the handle, so ask doesPageExist first. A negative number reads directory 0.
    zorImgLogger::traceCall(CLASS_NAME, "setPageNumber");
    rowsPerStrip = 0;
    colorTableSize = 0;
    delete info;
    info = nullptr;
    delete[] colorTable;
    colorTable = nullptr;
    delete dib;
    dib = nullptr;
    pageNumber = page;
    lastLineRead = -1;
    currentStrip = -1;
    lineLength = 0;
    delete[] stripBuffer;
    stripBuffer = nullptr;
    stripBufferSize = 0;
    readHeader();
}

bool zorImgTIFFDecoder::doesPageExist(int page)
{
    zorImgLogger::traceCall(CLASS_NAME, "doesPageExist");
    // Page 0 was read when the decoder was opened, so the answer needs no access to the handle.
    if (page == 0)
        return true;
    // pageCount is a count and page an index: with three pages, page 2 passes (3 < 3 is false) and
    // page 3 is refused (3 < 4).
    if (page < 0 || pageCount < page + 1 || tiffHandle == nullptr)
        return false;
    zorImgTIFFHandlerScope scope;
    // The page is really loaded, so a damaged directory inside the counted range is noticed. The
    // work is not lost: a setPageNumber for the same page straight afterwards finds the directory
    // loaded and unread.
    int rc = selectDirectory(page);
    check("doesPageExist()->TIFFSetDirectory()", rc);
    return rc == 1;
}

// Keeps the handle's position and the two directory fields in step; a directory change made past
// this method would leave them wrong. After opening, page 0 needs no library call and page 1 takes
// the step to the next directory. Asking for page 1 again is free until readHeader has used it.
// After that the same number is loaded afresh with TIFFSetDirectory.
int zorImgTIFFDecoder::selectDirectory(int n)
{
    // Pages are asked for in order: the next directory is read from the
    // current one. Selecting by number walks the chain from the first
    // directory, so each page of a long file would cost more than the last.
    if (n == loadedDirectory && directoryUnread)
        return 1;
    int rc = loadedDirectory >= 0 && n == loadedDirectory + 1 ? TIFFReadDirectory(tiffHandle)
                                                              : TIFFSetDirectory(tiffHandle, static_cast<tdir_t>(n));
    // After a failure the handle's position is no longer relied on: -1 forces the next request to
    // select by number.
    loadedDirectory = rc == 1 ? n : -1;
    directoryUnread = rc == 1;
    return rc;
}

// Builds the record of the current page in three stages: read and check the tags, fill info from
// them, then derive colour table and mask record from info. A missing size or an unusable sample
// layout ends with a closed handle and an exception, while most other missing tags get a default.
void zorImgTIFFDecoder::readHeader()
{
    zorImgLogger::traceCall(CLASS_NAME, "readHeader");
    if (tiffHandle == nullptr)
        fail(MSG_TIFF_HANDLE, "memory stream");
    zorImgTIFFHandlerScope scope;
    TIFF* tif = tiffHandle;
    int rc = selectDirectory(pageNumber < 0 ? 0 : pageNumber);
    check("readHeader()->TIFFSetDirectory() ", rc);
    if (rc != 1)
        failLibrary("TIFFSetDirectory failed");
    // The page's data may be read from here on.
    directoryUnread = false;
    bool tiled = TIFFIsTiled(tif) != 0;

    uint32_t height = 0, width = 0, rows = 0;
    rc = TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    check("readHeader()->TIFFGetField(3) ", rc);
    if (rc != 1)
        failLibrary("Error while getting image height from the tiff handle");
    // With a single strip the height is the answer whatever the tag says. Otherwise the value is
    // cut to the height, because the library reports the largest 32-bit number when RowsPerStrip
    // is missing.
    if (!tiled && TIFFNumberOfStrips(tif) == 1) {
        rows = height;
    } else {
        rc = TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        check("readHeader()->TIFFGetField(1) ", rc);
        // A tiled page may lack this tag, since its value is replaced by the tile height further
        // down.
        if (rc != 1 && !tiled)
            failLibrary("Error while getting RowsPerStrip from the tiff handle");
        if (rows > height)
            rows = height;
    }
    rc = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    check("readHeader()->TIFFGetField(2) ", rc);
    if (rc != 1)
        failLibrary("Error while getting image width from the tiff handle");
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder) != 1)
        fillOrder = FILLORDER_MSB2LSB;
    check("readHeader()->TIFFGetField(4) ", 0);

    float xFile = 0, yFile = 0;
    bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xFile) == 1;
    check("readHeader()->TIFFGetField(5) ", hasX);
    bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yFile) == 1;
    check("readHeader()->TIFFGetField(6) ", hasY);
    // Drops NaN, infinite, negative and absurdly large values. The limit of 1e7 also keeps the
    // later conversion to a 32-bit integer in range: even after the centimetre factor the value is
    // at most 2.54e7. A zero passes here and is replaced near the end by the default resolution.
    if (!std::isfinite(xFile) || xFile < 0 || xFile > 1e7f)
        hasX = false;
    if (!std::isfinite(yFile) || yFile < 0 || yFile > 1e7f)
        hasY = false;
    double x = 0, y = 0;
    if (hasX) {
        // Both resolutions are the file's own; a missing YResolution takes
        // the XResolution (fax pages of 204 x 98 keep their aspect).
        x = xFile;
        y = hasY ? yFile : xFile;
    } else if (hasY) {
        x = y = yFile;
    }
    bool known = hasX || hasY;
    // The file gives no usable resolution, so the configured list is tried in its own order, and
    // the first entry at which the page fits on A4 (8.27 by 11.69 inches, turned for landscape)
    // wins. With 100 and 200 in the list, 1600 x 2200 pixels would be 16 inches wide at 100 and
    // are refused, but measure 8 by 11 at 200.
    if (!known && zorImgProcessor::getInputResolutionsCount() > 0 && zorImgProcessor::getInputResolutionsRef()) {
        bool upright = width <= height;
        double limitW = upright ? 8.27 : 11.69, limitH = upright ? 11.69 : 8.27;
        const int* list = zorImgProcessor::getInputResolutionsRef();
        for (int i = 0; i < zorImgProcessor::getInputResolutionsCount(); ++i) {
            int r = list[i];
            if (r <= 0)
                continue;
            if (static_cast<double>(width) / r <= limitW && static_cast<double>(height) / r <= limitH) {
                x = y = r;
                known = true;
                if (zorImgLogger* log = logger())
                    log->logDebug("\t\tDetermined resolution from input resolutions list:>%ld<", static_cast<long>(r));
                break;
            }
        }
    }
    // Last resort: choose the resolution at which the page just fits on A4, which is 595 by 842
    // points at 72 to the inch. The larger ratio decides so that both sides fit. For 1240 x 1754
    // pixels the ratios are about 2.084 and 2.083, which gives 150.
    if (!known) {
        double a, b;
        if (width < height) {
            a = width / 595.0;
            b = height / 842.0;
        } else {
            a = width / 842.0;
            b = height / 595.0;
        }
        int r = zorImgUtils::roundOff(static_cast<float>(72 * (a > b ? a : b)));
        x = y = r;
        if (zorImgLogger* log = logger())
            log->logDebug("\t\tAuto evaluated resolution:>%ld<", static_cast<long>(r));
    }

    uint16_t unit = RESUNIT_INCH, samples = 1, compression = COMPRESSION_NONE, bits = 1, photometric = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit) != 1)
        unit = RESUNIT_INCH;
    check("readHeader()->TIFFGetField(7) ", 0);
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1)
        samples = 1;
    check("readHeader()->TIFFGetField(8) ", 0);
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression) != 1)
        compression = COMPRESSION_NONE;
    check("readHeader()->TIFFGetField(9) ", 0);
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) != 1)
        bits = 1;
    check("readHeader()->TIFFGetField(10) ", 0);
    // Photometric has no default in the library, so a page without the tag is taken as 0,
    // min-is-white, and gets the inverted grey ramp in readColorTable.
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        photometric = 0;
    check("readHeader()->TIFFGetFieldDefaulted(1) ", 0);
    // The raw code is kept beside the record, because info->Compression holds a mapped value in
    // which all unknown codes look alike.
    tiffCompression = compression;
    uint16_t predictor = 1;
    if (hasPredictor(compression) && TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor) != 1)
        predictor = 1;
    check("readHeader()->TIFFGetField(11) ", 0);
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planarConfig) != 1)
        planarConfig = PLANARCONFIG_CONTIG;
    check("readHeader()->TIFFGetField(12) ", 0);
    // JPEG-coded YCbCr comes out of the library as RGB rows: its own
    // subsampled YCbCr form would be half the bytes of 24-bit rows.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        check("readHeader()->TIFFSetField(JPEGCOLORMODE) ", 0);
    }

    bool padded = false;
    // Padding of rows to byte limits is asked about only for Group 3 data in strips; other pages
    // keep false. A negative answer is an error and not a "yes", so it is tested before the
    // conversion to bool.
    if (!tiled && compression == COMPRESSION_CCITTFAX3) {
        int answer = TIFFIsDataPadded(tif);
        check("readHeader()->TIFFIsDataPadded()", answer);
        if (answer < 0)
            failLibrary("Error while getting data padded information from the tiff handle");
        padded = answer != 0;
    }

    uint16_t extraCount = 0;
    uint16_t* extraList = nullptr;
    // extraList points into the library's own directory data: it must not be freed and is valid
    // only while this directory stays loaded. That is enough for readMaskRecord and the log below.
    hasExtraSamplesTag = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraList) == 1;
    check("readHeader()->TIFFGetField(EXTRASAMPLES)", 0);
    // A count above the samples per pixel contradicts the page and would make colourSamples
    // negative, so the extra samples are ignored then.
    if (!hasExtraSamplesTag || extraList == nullptr || extraCount > samples)
        extraCount = 0;
    int colourSamples = samples - extraCount;
    // Checked before any size is made of them.
    if (samples < 1 || samples > MAX_SAMPLES_PER_PIXEL)
        refusePage(MSG_SAMPLES, samples);
    // Worked out before the depth is tested, so that the refusal can name the bits per pixel. Only
    // the colour samples count: RGB with one alpha at 8 bits gives 24, not 32.
    int64_t colourBits = static_cast<int64_t>(colourSamples) * bits;
    if (bits < 1 || bits > MAX_BITS_PER_SAMPLE)
        refusePage(MSG_UNSUPPORTED_DEPTH, static_cast<int>(colourBits));

    delete info;
    // Nulled between delete and new, so that info does not hold a freed pointer if the allocation
    // throws.
    info = nullptr;
    info = new _zorImgInfo();
    rowsPerStrip = rows;
    info->Type = ZORIMG_IMGTYPE_TIFF;
    info->Compression = getImgLibCompression(compression);
    info->BitsPerSample = bits;
    info->SamplesPerPixel = colourSamples;
    info->BitsPerPixel = static_cast<int32_t>(colourBits);
    info->Photometric = photometric;
    info->DataPadded = padded;
    // The compression code cannot show two-dimensional coding, so the options tag decides. If the
    // tag is missing the page stays one-dimensional.
    if (info->Compression == ZORIMG_COMPRESSION_G3_1D) {
        uint32_t options = 0;
        int got = TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options);
        check("readHeader()->TIFFGetField(13) ", got);
        if (got != 0 && (options & GROUP3OPT_2DENCODING) != 0)
            info->Compression = ZORIMG_COMPRESSION_G3_2D;
    }
    if (tiled) {
        uint32_t tileWidth = 0, tileHeight = 0;
        rc = TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        check("readHeader()->TIFFGetField(14) ", rc);
        // A zero size is refused along with a missing tag because both sizes are divisors below.
        if (rc != 1 || tileWidth == 0)
            failLibrary("Error while getting image tile width from the tiff handle");
        rc = TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
        check("readHeader()->TIFFGetField(15) ", rc);
        if (rc != 1 || tileHeight == 0)
            failLibrary("Error while getting image tile height from the tiff handle");
        info->Tiled = true;
        info->TileWidth = static_cast<int32_t>(tileWidth);
        info->TileHeight = static_cast<int32_t>(tileHeight);
        // Rounded up, so a partly filled last tile counts: 1000 pixels in tiles of 256 give 1255 /
        // 256 = 4 tiles, and EdgeTileWidth becomes 1000 % 256 = 232. An edge size of 0 means that
        // the last tile is full.
        info->TileAcross = static_cast<int32_t>((width + tileWidth - 1) / tileWidth);
        info->TileDown = static_cast<int32_t>((height + tileHeight - 1) / tileHeight);
        // Taken from the library and not from across times down, because with separate planes the
        // library counts the tiles of every plane.
        info->TileCount = static_cast<int32_t>(TIFFNumberOfTiles(tif));
        info->EdgeTileWidth = static_cast<int32_t>(width % tileWidth);
        info->EdgeTileHeight = static_cast<int32_t>(height % tileHeight);
        // Tiled pages are read one row of tiles at a time.
        rowsPerStrip = tileHeight;
    } else {
        info->StripCount = static_cast<int32_t>(TIFFNumberOfStrips(tif));
    }
    info->FillOrder = fillOrder == FILLORDER_MSB2LSB ? 1 : 2;
    info->Height = static_cast<int32_t>(height);
    info->Width = static_cast<int32_t>(width);
    info->Predictor = predictor;
    // The record holds dots per inch, so 80 per centimetre become 203.2 and are stored as 203.
    if (unit == RESUNIT_CENTIMETER) {
        x *= 2.54;
        y *= 2.54;
    } else if (unit != RESUNIT_INCH) {
        // No absolute unit: the page takes the default input resolution.
        x = y = 0;
    }
    info->XResolution = static_cast<int32_t>(x);
    info->YResolution = static_cast<int32_t>(y);
    // The test comes after the cut to whole numbers, so a fraction such as 0.5 also counts as
    // missing. Without a usable X both values take the default, even if Y was good; without a
    // usable Y only Y is replaced, by X.
    if (info->XResolution < 1) {
        float fallback = zorImgProcessor::getDefaultInputImageResolution();
        info->XResolution = info->YResolution = static_cast<int32_t>(fallback);
    } else if (info->YResolution < 1) {
        info->YResolution = info->XResolution;
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // Only 1 to 8 are defined orientations; anything else is treated as top-left, so readers of
    // the record never see a value outside that range.
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation) != 1 || orientation == 0 || orientation > 8)
        orientation = ORIENTATION_TOPLEFT;
    check("readHeader()->TIFFGetFieldDefaulted(TIFFTAG_ORIENTATION) ", 0);
    info->Orientation = orientation;
    info->ColorCount = zorImgDIBUtils::getDIBNumColors(info->BitsPerPixel);
    // Works from info's photometric value and sample depth, so it must follow their assignment.
    // The mask record copies size and resolution from info and therefore comes after the
    // resolution has its final value.
    readColorTable();
    if (extraCount > 0)
        readMaskRecord(extraCount, extraList);

    if (zorImgLogger* log = logger()) {
        log->logDebug("\t\tPageNumber=>%d", pageNumber);
        logImageInfo();
        log->logInfo("\t\tRowsPerStrip=>%d", static_cast<int>(rowsPerStrip));
        log->logInfo("\t\tPlanarConfiguration=>%d(%s)", planarConfig,
                     planarConfig == 1 ? "Single Plane" : "Separate Planes");
        log->logInfo("\t\tScanLine Size=>%d", static_cast<int>(TIFFScanlineSize(tif)));
        if (info->Compression == ZORIMG_COMPRESSION_G3_1D || info->Compression == ZORIMG_COMPRESSION_G3_2D)
            log->logInfo("\t\tDataPadded=>%s", info->DataPadded ? "yes" : "no");
        if (extraCount > 0) {
            log->logInfo("\t\tExtraSamples: Count=>%d<", extraCount);
            log->logInfo("\t\tByte    Alpha Data");
            for (int i = 0; i < extraCount; ++i) {
                switch (extraList[i]) {
                case 0: log->logInfo("\t\t% 4d    0 (Unspecified data)", i); break;
                case 1: log->logInfo("\t\t% 4d    1 (Associated alpha data with pre-multiplied color)", i); break;
                case 2: log->logInfo("\t\t% 4d    2 (Unassociated alpha data)", i); break;
                default: log->logInfo("\t\t% 4d    %d (Invalid value)", i, extraList[i]); break;
                }
            }
        }
    }
}

// Needs a count above 0 and a filled info. The alpha counts as associated only if every extra
// sample is marked so; a single other kind makes the page a mask page. With an empty list the
// first loop would answer "associated".
void zorImgTIFFDecoder::readMaskRecord(uint16_t count, const uint16_t* samples)
{
    bool associated = true;
    for (int i = 0; i < count && associated; ++i)
        associated = samples[i] == EXTRASAMPLE_ASSOCALPHA;
    int lastAlpha = -1;
    for (int i = 0; i < count; ++i)
        if (samples[i] == EXTRASAMPLE_ASSOCALPHA || samples[i] == EXTRASAMPLE_UNASSALPHA)
            lastAlpha = i;
    info->AssociatedAlpha = associated;
    info->ExtraSamples = count;
    // Counts the samples after the last alpha: for the kinds 2, 0, 0 the last alpha is at index 0,
    // which gives 3 - 1 - 0 = 2. Without any alpha lastAlpha stays -1 and all samples count.
    info->UnspecifiedExtraSamples = count - 1 - lastAlpha;
    info->ExtraSampleBits = info->BitsPerSample;
    info->AlphaBitsPerPixel = static_cast<int32_t>(static_cast<int64_t>(count) * info->ExtraSampleBits);
    info->Transparent = true;
    info->TransparencyType = associated ? ZORIMG_TRANSPARENCY_ALPHA : ZORIMG_TRANSPARENCY_MASK;
    // A mask record of an earlier page is replaced, not kept beside.
    delete maskInfo;
    // Describes the extra samples as an uncompressed image of their own, with the page's size and
    // resolution. Two extra samples of 8 bits give 16 bits per pixel.
    maskInfo = new _zorImgInfo();
    maskInfo->Type = ZORIMG_IMGTYPE_TIFF;
    maskInfo->Width = info->Width;
    maskInfo->Height = info->Height;
    maskInfo->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    maskInfo->SamplesPerPixel = info->ExtraSamples;
    maskInfo->BitsPerSample = info->ExtraSampleBits;
    maskInfo->BitsPerPixel = info->AlphaBitsPerPixel;
    maskInfo->FillOrder = 1;
    maskInfo->XResolution = info->XResolution;
    maskInfo->YResolution = info->YResolution;
    maskInfo->ColorCount = 0;
    maskInfo->Photometric = 0;
}

// The old table is dropped first, so each early return leaves the page without a table and with
// size 0. Photometric kinds other than grey and palette end the same way.
void zorImgTIFFDecoder::readColorTable()
{
    delete[] colorTable;
    colorTable = nullptr;
    colorTableSize = 0;
    // A depth of 32 becomes 0 and is turned away by the range tests below, which also keep the
    // shifts by bits within an int.
    int bits = info->BitsPerSample % 32;
    int photometric = info->Photometric;
    if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) {
        // Grey ramps exist for 1 to 8 bits; deeper samples have no table.
        if (bits < 1 || bits > 8)
            return;
        int n = 1 << bits;
        // Spreads the grey levels over one byte: 4 bits give 16 entries and a step of 255 / 15 =
        // 17, so entry 15 is 15 * 17 = 255. For min-is-white each value is subtracted from 255, so
        // entry 0 becomes white.
        int step = 255 / (n - 1);
        colorTable = new _zorRGBQuad[n]();
        for (int i = 0; i < n; ++i) {
            unsigned char v = static_cast<unsigned char>(static_cast<int>(static_cast<double>(i) * step));
            if (photometric == PHOTOMETRIC_MINISWHITE)
                v = static_cast<unsigned char>(255 - v);
            colorTable[i].Blue = colorTable[i].Green = colorTable[i].Red = v;
        }
        colorTableSize = n;
    } else if (photometric == PHOTOMETRIC_PALETTE) {
        if (bits < 1 || bits > 16)
            return;
        // The three arrays belong to the library and hold 1 << bits entries each; they are only
        // copied from, not freed.
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        int rc = TIFFGetField(tiffHandle, TIFFTAG_COLORMAP, &red, &green, &blue);
        check("readColorTable()->TIFFGetField()", rc);
        if (rc != 1 || red == nullptr || green == nullptr || blue == nullptr)
            failLibrary("Error while getting color table from the tiff handle");
        int n = 1 << bits;
        // TIFF colour maps hold 16-bit values, but some files store 8-bit ones. If no entry
        // reaches 256 the values are taken as they are, since shifting them would turn the whole
        // table black. Otherwise the high byte is used, so 65535 becomes 255. One large entry in
        // any of the three arrays decides for the whole table.
        bool eightBit = true;
        for (int i = 0; i < n && eightBit; ++i)
            eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        colorTable = new _zorRGBQuad[n]();
        for (int i = n - 1; i >= 0; --i) {
            colorTable[i].Blue = static_cast<unsigned char>(eightBit ? blue[i] : blue[i] >> 8);
            colorTable[i].Green = static_cast<unsigned char>(eightBit ? green[i] : green[i] >> 8);
            colorTable[i].Red = static_cast<unsigned char>(eightBit ? red[i] : red[i] >> 8);
        }
        colorTableSize = n;
    }
}
