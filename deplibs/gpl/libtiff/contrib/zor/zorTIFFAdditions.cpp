/*
 * Adds to libtiff handlers and limits per open file, hooks for damaged fax rows, a test for padded
 * fax data and a buffered way of reading files. The openers pass the caller's zorTIFFHandlers
 * through OpenOptions, and libtiff hands them back to errorHandler() and warningHandler() as user
 * data. warningHandler() recognises the fax codec's row warnings by their format strings and turns
 * them into hook calls with numbers. It also marks the row that zorTIFFReadScanline() is reading
 * on the same thread, which lets that function report such a row as failed.
 */
#include "zorTIFFAdditions.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zorIOCAInternal.h"

namespace {
// Shared by all threads and handles; null means that nobody listens.
TIFFScanlineBadLengthHandler badLengthHook = nullptr;
TIFFScanlinePrematureEOFHandler prematureEOFHook = nullptr;

// The fax codec's two row warnings, as the library formats them, and the
// padded-data test's, which name the file first and have called the
// process-wide hooks already.
const char* const BAD_LENGTH_FORMAT = "%s at line %" PRIu32 " of %s %" PRIu32 " (got %" PRIu32 ", expected %" PRIu32 ")";
const char* const PREMATURE_EOF_FORMAT = "Premature EOF at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")";
// Used both to send a report and to recognise it again in warningHandler(), so the arguments of
// the senders and the va_arg calls there must keep the same order.
const char* const PADDED_BAD_LENGTH_FORMAT =
    "%s: %s at line %" PRIu32 " of %s %" PRIu32 " (got %" PRIu32 ", expected %" PRIu32 ")";
const char* const PADDED_PREMATURE_EOF_FORMAT = "%s: Premature EOF at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")";

// What the last row read on this thread reported (zorTIFFReadScanline).
thread_local TIFF* watchedHandle = nullptr;
thread_local bool watchedRowFailed = false;

int errorHandler(TIFF* tif, void* user, const char* module, const char* format, va_list args)
{
    // libtiff keeps the pointer given at the open, not a copy of the structure behind it, so the
    // handlers must live as long as the handle.
    const zorTIFFHandlers* h = static_cast<const zorTIFFHandlers*>(user);
    if (h == nullptr || h->error == nullptr)
        return 0; // on to the process-wide handlers
    return h->error(tif, h->userData, module, format, args);
}

int warningHandler(TIFF* tif, void* user, const char* module, const char* format, va_list args)
{
    const zorTIFFHandlers* h = static_cast<const zorTIFFHandlers*>(user);
    if (format != nullptr) {
        const bool padded = std::strcmp(format, PADDED_BAD_LENGTH_FORMAT) == 0 ||
                            std::strcmp(format, PADDED_PREMATURE_EOF_FORMAT) == 0;
        va_list copy;
        // The numbers are taken from a copy, because the handle's own warning handler at the end
        // needs args from its start.
        va_copy(copy, args);
        // With the file name out of the way, the remaining arguments match those of the codec's
        // own format.
        if (padded)
            va_arg(copy, const char*); // the file name
        // The comparison is exact: if libtiff words a warning differently, it passes through as
        // ordinary text, the hooks stay silent and the row is not marked.
        if (std::strcmp(format, BAD_LENGTH_FORMAT) == 0 || std::strcmp(format, PADDED_BAD_LENGTH_FORMAT) == 0) {
            // Taken strictly in the order of the format: the text, the row, the word for strip or
            // tile, its number, the width decoded and the width expected.
            va_arg(copy, const char*);
            uint32_t row = va_arg(copy, uint32_t);
            va_arg(copy, const char*);
            va_arg(copy, uint32_t);
            uint32_t decoded = va_arg(copy, uint32_t);
            uint32_t expected = va_arg(copy, uint32_t);
            // A row of the wrong length fails only when nothing at all was decoded. With 1700 of
            // 1728 pixels it is reported but still counts as read. Warnings of other handles are
            // ignored here.
            if (tif == watchedHandle && decoded == 0)
                watchedRowFailed = true;
            if (!padded)
                TIFFScanlineBadLength(tif, module, row, decoded, expected);
            if (h != nullptr && h->badLength != nullptr)
                h->badLength(h->userData, tif, module, row, decoded, expected);
        } else if (std::strcmp(format, PREMATURE_EOF_FORMAT) == 0 ||
                   std::strcmp(format, PADDED_PREMATURE_EOF_FORMAT) == 0) {
            uint32_t row = va_arg(copy, uint32_t);
            va_arg(copy, const char*);
            va_arg(copy, uint32_t);
            uint32_t position = va_arg(copy, uint32_t);
            // Data that ends early fails the row wherever it stopped, unlike a wrong length.
            if (tif == watchedHandle)
                watchedRowFailed = true;
            // The padded-data test has called the process-wide hook before it sent the warning; a
            // second call here would report the row twice.
            if (!padded)
                TIFFScanlinePrematureEOF(tif, module, row, position);
            if (h != nullptr && h->prematureEOF != nullptr)
                h->prematureEOF(h->userData, tif, module, row, position);
        }
        va_end(copy);
    }
    if (h == nullptr || h->warning == nullptr)
        return 0; // on to the process-wide handlers
    return h->warning(tif, h->userData, module, format, args);
}

// The padded-data test's reports, with the codec's own warning texts; the
// process-wide hooks are called first, the handle's own hooks through its
// warning handler.
struct PaddedContext {
    TIFF* tif;
    bool tiled;
};

void paddedBadLength(void* context, const char* module, uint32_t row, uint32_t decoded, uint32_t expected)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    TIFFScanlineBadLength(tif, module, row, decoded, expected);
    // Comes back through warningHandler() when the handle was opened here, which then calls the
    // handle's own hook. A row of 1700 pixels where 1728 are expected reads "Premature EOL", one
    // of 1730 "Line length mismatch".
    TIFFWarningExtR(tif, module, PADDED_BAD_LENGTH_FORMAT, TIFFFileName(tif),
                    decoded < expected ? "Premature EOL" : "Line length mismatch", row, "strip",
                    static_cast<uint32_t>(0), decoded, expected);
}

void paddedPrematureEOF(void* context, const char* module, uint32_t row, uint32_t position)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    TIFFScanlinePrematureEOF(tif, module, row, position);
    TIFFWarningExtR(tif, module, PADDED_PREMATURE_EOF_FORMAT, TIFFFileName(tif), row, "strip",
                    static_cast<uint32_t>(0), position);
}

void paddedBadCode(void* context, const char* module, uint32_t row, uint32_t position)
{
    TIFF* tif = static_cast<PaddedContext*>(context)->tif;
    // Sent as an error, not a warning, so it reaches errorHandler() and none of the row hooks.
    TIFFErrorExtR(tif, module, "%s: Bad code word at line %" PRIu32 " of %s %" PRIu32 " (x %" PRIu32 ")",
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
    // The order of the tests matters: offset is known to lie within the file before it is
    // subtracted, so the difference cannot wrap. In a file of 1000 bytes, a strip of 200 at offset
    // 900 is refused because 200 is more than the 100 left.
    if (size == 0 || size > static_cast<uint64_t>(ZOR_TIFF_MAX_SINGLE_ALLOC) || offset > fileSize ||
        size > fileSize - offset)
        return false;
    bytes.resize(static_cast<size_t>(size));
    tmsize_t got = TIFFReadRawStrip(tif, strip, bytes.data(), static_cast<tmsize_t>(size));
    if (got <= 0)
        return false;
    // Fewer bytes than announced may have come; the vector is cut to those really read.
    bytes.resize(static_cast<size_t>(got));
    return true;
}
} // namespace

TIFFScanlineBadLengthHandler TIFFSetScanlineBadLengthHandler(TIFFScanlineBadLengthHandler handler)
{
    // The previous hook is returned so that a caller can put it back afterwards; setting null
    // turns the reports off.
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
    // Answers -1 when the test does not apply or strip 0 cannot be read, otherwise 1 for padded
    // data and 0 for anything else.
    if (TIFFGetMode(tif) == O_WRONLY) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "File not open for reading");
        return -1;
    }
    if (TIFFIsTiled(tif)) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "Can not read scanlines from a tiled image");
        return -1;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    bool twoDimensional = false;
    // Only Group 3 data can be two-dimensional here, and its options tell. The two run-length
    // schemes go on as one-dimensional.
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
    // Raw strips come in the bit order of the file, so the test must be told which one that is.
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    std::vector<unsigned char> strip0, strip1;
    if (!readRawStrip(tif, 0, strip0)) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "could not read data from row 0 ");
        return -1;
    }
    // Row 1 lies in strip 0 together with row 0 unless strips hold a single row; only then is a
    // second strip needed.
    bool rowOneOpensStrip = length > 1 && rowsPerStrip == 1;
    if (rowOneOpensStrip && !readRawStrip(tif, 1, strip1)) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "could not read data from row 1 ");
        return 0;
    }
    PaddedContext context = {tif, false};
    zorCCITTPaddedHooks hooks = {&context, paddedBadLength, paddedPrematureEOF, paddedBadCode};
    // Without a second strip the pointer is null and the size 0, as strip1 is still empty.
    int answer = ccittDataPadded(strip0.data(), strip0.size(), rowOneOpensStrip ? strip1.data() : nullptr,
                                 strip1.size(), width, length, fillOrder, twoDimensional, &hooks);
    return answer > 0 ? 1 : 0;
}

namespace {
// The options of one open: they are copied into the handle, so they go
// right after it.
struct OpenOptions {
    TIFFOpenOptions* options;
    explicit OpenOptions(const zorTIFFHandlers* handlers) : options(TIFFOpenOptionsAlloc())
    {
        // Leaves options null, which both openers check before they call libtiff.
        if (options == nullptr)
            return;
        // libtiff then refuses any single allocation above this limit, so sizes claimed by a
        // damaged file cannot ask for more.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, ZOR_TIFF_MAX_SINGLE_ALLOC);
        TIFFOpenOptionsSetErrorHandlerExtR(options, errorHandler, const_cast<zorTIFFHandlers*>(handlers));
        TIFFOpenOptionsSetWarningHandlerExtR(options, warningHandler, const_cast<zorTIFFHandlers*>(handlers));
    }
    ~OpenOptions() { TIFFOpenOptionsFree(options); }
    // A copy would free the same options twice.
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
};
} // namespace

TIFF* zorTIFFOpen(const char* name, const char* mode, const zorTIFFHandlers* handlers)
{
    OpenOptions open(handlers);
    return open.options != nullptr ? TIFFOpenExt(name, mode, open.options) : nullptr;
}

namespace {
// An open file read through a read-ahead buffer at a position of its own:
// seeking costs no system call, and reads come from the buffer while they
// fall inside it.
struct BufferedFile {
    static const size_t capacity = 8192;
    int fd;
    uint64_t position = 0;
    // The first `buffered` bytes of buffer are the file's bytes from bufferStart on. Starting with
    // 0 buffered bytes makes the first small read fill the buffer.
    uint64_t bufferStart = 0;
    size_t buffered = 0;
    unsigned char buffer[capacity];
    explicit BufferedFile(int descriptor) : fd(descriptor) {}
};

// pread until size bytes or the end of the file; -1 on an error.
tmsize_t readAt(int fd, void* into, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        // pread leaves the descriptor's own offset alone and may return less than asked, so the
        // loop goes on from where it stopped. A result below size therefore means the end of the
        // file.
        const ssize_t n = pread(fd, static_cast<unsigned char*>(into) + got, size - got,
                                static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<tmsize_t>(got);
}

tmsize_t bufferedRead(thandle_t handle, void* into, tmsize_t size)
{
    BufferedFile* file = static_cast<BufferedFile*>(handle);
    if (size <= 0)
        return 0;
    const size_t wanted = static_cast<size_t>(size);
    // Keeps position + wanted within the signed 64-bit range, which the sums and the cast to off_t
    // further down rely on.
    if (file->position > static_cast<uint64_t>(INT64_MAX) - wanted)
        return -1;
    tmsize_t got = 0;
    // A request as large as the buffer gains nothing from it and is read straight into the
    // caller's memory; what the buffer holds stays valid.
    if (wanted >= BufferedFile::capacity) {
        got = readAt(file->fd, into, wanted, file->position);
    } else {
        // The request must lie wholly inside the buffer. With bytes 0 to 8191 held, 500 bytes at
        // 8000 would reach 8500, so the buffer is filled again from 8000.
        const bool inside = file->position >= file->bufferStart &&
                            file->position + wanted <= file->bufferStart + file->buffered;
        if (!inside) {
            const tmsize_t filled = readAt(file->fd, file->buffer, BufferedFile::capacity, file->position);
            if (filled < 0)
                return -1;
            file->bufferStart = file->position;
            file->buffered = static_cast<size_t>(filled);
        }
        const uint64_t from = file->position - file->bufferStart;
        // Near the end of the file less may be there than wanted: 200 bytes at 900 in a file of
        // 1000 give 100, and a position past the end gives 0.
        got = static_cast<tmsize_t>(std::min<uint64_t>(wanted, file->buffered - from));
        std::memcpy(into, file->buffer + from, static_cast<size_t>(got));
    }
    if (got > 0)
        file->position += static_cast<uint64_t>(got);
    return got;
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t bufferedSeek(thandle_t handle, toff_t offset, int whence)
{
    BufferedFile* file = static_cast<BufferedFile*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(file->position);
    } else if (whence == SEEK_END) {
        // The size is asked for at each such seek; the other kinds need no system call.
        struct stat info;
        if (fstat(file->fd, &info) != 0)
            return static_cast<toff_t>(-1);
        base = static_cast<int64_t>(info.st_size);
    } else if (whence != SEEK_SET) {
        return static_cast<toff_t>(-1);
    }
    // The offset is signed, as lseek takes it: a position before the start
    // of the file or past the 63-bit range is refused, as lseek refuses it.
    const int64_t step = static_cast<int64_t>(offset);
    // The first test keeps the sum from overflowing. The second catches a negative result: from
    // position 100 a step of -150 is refused and the position stays at 100.
    if ((step > 0 && base > INT64_MAX - step) || base + step < 0)
        return static_cast<toff_t>(-1);
    // The buffer is kept, since bufferedRead() checks for itself whether the new position falls
    // inside it.
    file->position = static_cast<uint64_t>(base + step);
    return static_cast<toff_t>(file->position);
}

int bufferedClose(thandle_t handle)
{
    BufferedFile* file = static_cast<BufferedFile*>(handle);
    const int result = close(file->fd);
    // Frees the object behind the handle as well, so nothing may use it after this call.
    delete file;
    return result;
}

toff_t bufferedSize(thandle_t handle)
{
    struct stat info;
    if (fstat(static_cast<BufferedFile*>(handle)->fd, &info) != 0)
        return 0;
    return static_cast<toff_t>(info.st_size);
}

int noMapping(thandle_t, void**, toff_t*)
{
    // 0 tells libtiff that there is no mapping, and it reads through bufferedRead() instead.
    return 0;
}

void noUnmapping(thandle_t, void*, toff_t) {}
} // namespace

TIFF* zorTIFFOpenForReading(const char* name, const zorTIFFHandlers* handlers)
{
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    const int fd = name != nullptr ? open(name, O_RDONLY | O_CLOEXEC) : -1;
    // A file that cannot be opened is tried once more through libtiff, so that the failure is
    // reported to the handlers in the usual way.
    if (fd < 0)
        return zorTIFFOpen(name, "rm", handlers);
    BufferedFile* file = new (std::nothrow) BufferedFile(fd);
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    // The handle closes the file; an open that fails leaves it to us.
    TIFF* tif = zorTIFFClientOpen(name, "rm", file, bufferedRead, refuseWrite, bufferedSeek, bufferedClose,
                                  bufferedSize, noMapping, noUnmapping, handlers);
    // Closes the descriptor and frees the buffer together.
    if (tif == nullptr)
        bufferedClose(file);
    return tif;
}

TIFF* zorTIFFClientOpen(const char* name, const char* mode, thandle_t clientData, TIFFReadWriteProc readProc,
                        TIFFReadWriteProc writeProc, TIFFSeekProc seekProc, TIFFCloseProc closeProc,
                        TIFFSizeProc sizeProc, TIFFMapFileProc mapProc, TIFFUnmapFileProc unmapProc,
                        const zorTIFFHandlers* handlers)
{
    OpenOptions open(handlers);
    if (open.options == nullptr)
        return nullptr;
    return TIFFClientOpenExt(name, mode, clientData, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                             unmapProc, open.options);
}

int zorTIFFReadScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample)
{
    // libtiff may return success for a fax row it merely warned about. While the handle is
    // watched, warningHandler() notes such a row. This works for handles opened through the
    // functions above, as they install that handler.
    watchedHandle = tif;
    watchedRowFailed = false;
    int rc = TIFFReadScanline(tif, buffer, row, sample);
    // Saved before the watch is cleared, so that warnings outside a row read leave no mark for the
    // next one.
    bool failed = watchedRowFailed;
    watchedHandle = nullptr;
    watchedRowFailed = false;
    // A row with a return code of 1 that met a premature end of data is thus reported as -1.
    if (rc < 0 || failed)
        return -1;
    return rc;
}
