#include "zorTIFFAdditions.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "zorIOCAInternal.h"

namespace {
TIFFScanlineBadLengthHandler badLengthHook = nullptr;
TIFFScanlinePrematureEOFHandler prematureEOFHook = nullptr;

// The fax codec's two row warnings, as the library formats them.
const char* const BAD_LENGTH_FORMAT = "%s at line %" PRIu32 " of %s %" PRIu32 " (got %" PRIu32 ", expected %" PRIu32 ")";
const char* const PREMATURE_EOF_FORMAT = "Premature EOF at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")";

// What the last row read of a handle reported (zorTIFFReadScanline).
TIFF* watchedHandle = nullptr;
bool watchedRowFailed = false;

int warningHandler(TIFF* tif, void*, const char* module, const char* format, va_list args)
{
    if (format == nullptr)
        return 0;
    va_list copy;
    va_copy(copy, args);
    if (std::strcmp(format, BAD_LENGTH_FORMAT) == 0) {
        va_arg(copy, const char*);
        uint32_t row = va_arg(copy, uint32_t);
        va_arg(copy, const char*);
        va_arg(copy, uint32_t);
        uint32_t decoded = va_arg(copy, uint32_t);
        uint32_t expected = va_arg(copy, uint32_t);
        if (tif == watchedHandle && decoded == 0)
            watchedRowFailed = true;
        TIFFScanlineBadLength(tif, module, row, decoded, expected);
    } else if (std::strcmp(format, PREMATURE_EOF_FORMAT) == 0) {
        uint32_t row = va_arg(copy, uint32_t);
        va_arg(copy, const char*);
        va_arg(copy, uint32_t);
        uint32_t position = va_arg(copy, uint32_t);
        if (tif == watchedHandle)
            watchedRowFailed = true;
        TIFFScanlinePrematureEOF(tif, module, row, position);
    }
    va_end(copy);
    return 0; // the warning still reaches the installed handlers
}

// The padded-data test's reports, with the codec's own warning texts; the
// hooks are called first.
struct PaddedContext {
    TIFF* tif;
    bool tiled;
};

void paddedBadLength(void* context, const char* module, uint32_t row, uint32_t decoded, uint32_t expected)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    TIFFScanlineBadLength(tif, module, row, decoded, expected);
    TIFFWarningExt(TIFFClientdata(tif), module, "%s: %s at line %" PRIu32 " of %s %" PRIu32 " (got %" PRIu32
                   ", expected %" PRIu32 ")",
                   TIFFFileName(tif), decoded < expected ? "Premature EOL" : "Line length mismatch", row, "strip",
                   static_cast<uint32_t>(0), decoded, expected);
}

void paddedPrematureEOF(void* context, const char* module, uint32_t row, uint32_t position)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    TIFFScanlinePrematureEOF(tif, module, row, position);
    TIFFWarningExt(TIFFClientdata(tif), module,
                   "%s: Premature EOF at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")", TIFFFileName(tif), row,
                   "strip", static_cast<uint32_t>(0), position);
}

void paddedBadCode(void* context, const char* module, uint32_t row, uint32_t position)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    TIFFErrorExt(TIFFClientdata(tif), module, "%s: Bad code word at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")",
                 TIFFFileName(tif), row, "strip", static_cast<uint32_t>(0), position);
}

// The raw bytes of a strip; false when they cannot be had.
bool readRawStrip(TIFF* tif, uint32_t strip, std::vector<unsigned char>& bytes)
{
    if (strip >= TIFFNumberOfStrips(tif))
        return false;
    uint64_t size = TIFFGetStrileByteCount(tif, strip);
    uint64_t offset = TIFFGetStrileOffset(tif, strip);
    // A strip that would end past the file cannot be read whole: it is
    // refused before anything is allocated for it.
    uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    if (size == 0 || size > static_cast<uint64_t>(ZOR_TIFF_MAX_SINGLE_ALLOC) || offset > fileSize ||
        size > fileSize - offset)
        return false;
    bytes.resize(static_cast<size_t>(size));
    tmsize_t got = TIFFReadRawStrip(tif, strip, bytes.data(), static_cast<tmsize_t>(size));
    if (got <= 0)
        return false;
    bytes.resize(static_cast<size_t>(got));
    return true;
}
} // namespace

TIFFScanlineBadLengthHandler TIFFSetScanlineBadLengthHandler(TIFFScanlineBadLengthHandler handler)
{
    TIFFScanlineBadLengthHandler previous = badLengthHook;
    badLengthHook = handler;
    return previous;
}

TIFFScanlinePrematureEOFHandler TIFFSetScanlinePrematureEOFHandler(TIFFScanlinePrematureEOFHandler handler)
{
    TIFFScanlinePrematureEOFHandler previous = prematureEOFHook;
    prematureEOFHook = handler;
    return previous;
}

void TIFFScanlineBadLength(TIFF* tif, const char* module, uint32_t row, uint32_t decodedWidth, uint32_t expectedWidth)
{
    if (badLengthHook != nullptr)
        badLengthHook(tif, module, row, decodedWidth, expectedWidth);
}

void TIFFScanlinePrematureEOF(TIFF* tif, const char* module, uint32_t row, uint32_t position)
{
    if (prematureEOFHook != nullptr)
        prematureEOFHook(tif, module, row, position);
}

int TIFFIsDataPadded(TIFF* tif)
{
    if (tif == nullptr)
        return -1;
    if (TIFFGetMode(tif) == O_WRONLY) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "File not open for reading");
        return -1;
    }
    if (TIFFIsTiled(tif)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "Can not read scanlines from a tiled image");
        return -1;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    bool twoDimensional = false;
    if (compression == COMPRESSION_CCITTFAX3) {
        uint32_t options = 0;
        if (TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) == 1)
            twoDimensional = (options & GROUP3OPT_2DENCODING) != 0;
    } else if (compression != COMPRESSION_CCITTRLE && compression != COMPRESSION_CCITTRLEW) {
        return -1; // Group 4 and every other scheme have no test
    }
    uint32_t width = 0, length = 0, rowsPerStrip = 0;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    std::vector<unsigned char> strip0, strip1;
    if (!readRawStrip(tif, 0, strip0)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "could not read data from row 0 ");
        return -1;
    }
    bool rowOneOpensStrip = length > 1 && rowsPerStrip == 1;
    if (rowOneOpensStrip && !readRawStrip(tif, 1, strip1)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "could not read data from row 1 ");
        return 0;
    }
    PaddedContext context = {tif, false};
    zorCCITTPaddedHooks hooks = {&context, paddedBadLength, paddedPrematureEOF, paddedBadCode};
    int answer = ccittDataPadded(strip0.data(), strip0.size(), rowOneOpensStrip ? strip1.data() : nullptr,
                                 strip1.size(), width, length, fillOrder, twoDimensional, &hooks);
    return answer > 0 ? 1 : 0;
}

TIFFOpenOptions* zorTIFFOpenOptions()
{
    static TIFFOpenOptions* options = [] {
        TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetMaxSingleMemAlloc(o, ZOR_TIFF_MAX_SINGLE_ALLOC);
        TIFFOpenOptionsSetWarningHandlerExtR(o, warningHandler, nullptr);
        return o;
    }();
    return options;
}

TIFF* zorTIFFOpen(const char* name, const char* mode)
{
    return TIFFOpenExt(name, mode, zorTIFFOpenOptions());
}

TIFF* zorTIFFClientOpen(const char* name, const char* mode, thandle_t clientData, TIFFReadWriteProc readProc,
                        TIFFReadWriteProc writeProc, TIFFSeekProc seekProc, TIFFCloseProc closeProc,
                        TIFFSizeProc sizeProc, TIFFMapFileProc mapProc, TIFFUnmapFileProc unmapProc)
{
    return TIFFClientOpenExt(name, mode, clientData, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                             unmapProc, zorTIFFOpenOptions());
}

int zorTIFFReadScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample)
{
    watchedHandle = tif;
    watchedRowFailed = false;
    int rc = TIFFReadScanline(tif, buffer, row, sample);
    bool failed = watchedRowFailed;
    watchedHandle = nullptr;
    watchedRowFailed = false;
    if (rc < 0 || failed)
        return -1;
    return rc;
}
