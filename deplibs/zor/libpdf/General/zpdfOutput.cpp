// The output primitives every writer goes through: the PDF body (memory
// stream, file or standard output) with its running byte count, the content
// target of the current page, and the patching of bytes already written.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zpdfPrivate.h"

namespace {

void reportOutputFailure(_zpdf_doc* doc, int error)
{
    if (!doc->outputFailed)
        zpdf_Error(doc, 2, ZPDF_MODULE, "Cannot write %s for PDF output: %s",
                   doc->outputToMemory ? "the memory stream" : doc->outputFileName,
                   std::strerror(error));
    doc->outputFailed = 1;
    zpdfFail(doc);
}

// Appends to a memory stream in pieces the 32-bit write takes.
bool streamWrite(_zpdf_memoryStream* stream, const void* bytes, size_t length)
{
    const char* p = static_cast<const char*>(bytes);
    do {
        const int32_t piece = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
        if (zpdf_writeMemoryStream(stream, p, piece) != 0)
            return false;
        p += piece;
        length -= static_cast<size_t>(piece);
    } while (length > 0);
    return true;
}

// Formats into the document's buffer; the length, or -1 when it does not fit.
int formatLine(_zpdf_doc* doc, const char* format, va_list args)
{
    int n = std::vsnprintf(doc->formatBuffer, sizeof doc->formatBuffer, format, args);
    if (n < 0 || static_cast<size_t>(n) >= sizeof doc->formatBuffer) {
        zpdf_Error(doc, -1, ZPDF_MODULE, "Formatted line longer than %d bytes not written",
                   static_cast<int>(sizeof doc->formatBuffer) - 1);
        return -1;
    }
    return n;
}

} // namespace

extern "C" {

uint64_t _zpdf_pdfBinaryWrite(_zpdf_doc* doc, const void* bytes, size_t length)
{
    if (doc == nullptr)
        return 0;
    if (bytes == nullptr || length == 0)
        return doc->bytesWritten;
    if (doc->outputToMemory) {
        if (doc->outputStream == nullptr || !streamWrite(doc->outputStream, bytes, length)) {
            reportOutputFailure(doc, ENOSPC);
            return doc->bytesWritten;
        }
    } else {
        if (doc->outputFile == nullptr) {
            reportOutputFailure(doc, EBADF);
            return doc->bytesWritten;
        }
        if (std::fwrite(bytes, 1, length, doc->outputFile) != length) {
            reportOutputFailure(doc, errno != 0 ? errno : EIO);
            return doc->bytesWritten;
        }
    }
    doc->bytesWritten += length;
    return doc->bytesWritten;
}

uint64_t _zpdf_pdfWrite(_zpdf_doc* doc, const char* text)
{
    if (doc == nullptr || text == nullptr)
        return doc != nullptr ? doc->bytesWritten : 0;
    return _zpdf_pdfBinaryWrite(doc, text, std::strlen(text));
}

void _zpdf_WriteStream(_zpdf_doc* doc, unsigned char* data, size_t length, int objectNumber,
                       int generation)
{
    if (doc == nullptr || data == nullptr || length == 0)
        return;
    // Encrypted documents get the data encrypted with the object's key; the
    // caller's bytes stay as they are.
    unsigned char* encrypted = zpdfEncryptedCopy(doc, data, length, objectNumber, generation);
    _zpdf_pdfWrite(doc, "\nstream\n");
    _zpdf_pdfBinaryWrite(doc, encrypted != nullptr ? encrypted : data, length);
    _zpdf_pdfWrite(doc, "\nendstream\n");
    std::free(encrypted);
}

int _zpdf_pdfOverwrite(_zpdf_doc* doc, uint64_t offset, const unsigned char* bytes, int length)
{
    if (doc == nullptr || bytes == nullptr || length <= 0)
        return -1;
    if (offset + static_cast<uint64_t>(length) > doc->bytesWritten) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Error while setting file position at offset \"%d\" to overwrite data on output file. Error:%s",
                   static_cast<int>(offset), "beyond the bytes written");
        return -1;
    }
    if (doc->outputToMemory) {
        if (doc->outputStream == nullptr)
            return -1;
        std::memcpy(doc->outputStream->buffer + offset, bytes, static_cast<size_t>(length));
        return 0;
    }
    FILE* f = doc->outputFile;
    long back = f != nullptr ? std::ftell(f) : -1;
    if (f == nullptr || back < 0 || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Error while setting file position at offset \"%d\" to overwrite data on output file. Error:%s",
                   static_cast<int>(offset), std::strerror(errno));
        return -1;
    }
    size_t done = std::fwrite(bytes, 1, static_cast<size_t>(length), f);
    int error = errno;
    std::fseek(f, back, SEEK_SET);
    if (done != static_cast<size_t>(length)) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Error while while overwriting data on output file at offset \"%d\". Error:%s",
                   static_cast<int>(offset), std::strerror(error));
        return -1;
    }
    return 0;
}

int _zpdf_pdfOverwriteHexString(_zpdf_doc* doc, uint64_t offset, const unsigned char* bytes,
                                int length)
{
    if (doc == nullptr || bytes == nullptr || length <= 0)
        return -1;
    char* hex = static_cast<char*>(std::malloc(2 * static_cast<size_t>(length) + 1));
    _zpdf_malloc_check(hex);
    if (hex == nullptr)
        return -1;
    zpdf_convertBinaryToHex(bytes, hex, length, 0);
    int result = _zpdf_pdfOverwrite(doc, offset, reinterpret_cast<unsigned char*>(hex), 2 * length);
    std::free(hex);
    return result;
}

int _zpdf_file_open(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return 1;
    bool defaultName = false;
    if (!doc->outputNameSet || doc->outputFileName[0] == '\0') {
        char name[ZPDF_PATH_SIZE + 64];
        std::snprintf(name, sizeof name, "%s_zpdf%ld-%d.pdf", doc->temporaryPath,
                      static_cast<long>(getpid()), doc->documentId);
        zpdfCopyField(doc->outputFileName, sizeof doc->outputFileName, name);
        doc->outputNameSet = 1;
        defaultName = true;
    }
    if (std::strcmp(doc->outputFileName, "-") == 0)
        doc->useStdout = 1;
    FILE* file = nullptr;
    if (doc->useStdout) {
        // A stream on a copy of descriptor 1, so closing it leaves standard
        // output open for the process.
        int fd = ::dup(STDOUT_FILENO);
        if (fd >= 0) {
            file = ::fdopen(fd, "w");
            if (file == nullptr)
                ::close(fd);
        }
    } else if (defaultName) {
        // A name anyone can predict in a shared folder: created afresh, for
        // the owner only, never through a file or link planted there.
        int fd = ::open(doc->outputFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            file = ::fdopen(fd, "w+");
            if (file == nullptr)
                ::close(fd);
        }
    } else {
        file = std::fopen(doc->outputFileName, "w+e");
    }
    if (file == nullptr) {
        zpdf_Error(doc, 2, ZPDF_MODULE, "Cannot open %s for PDF output: %s", doc->outputFileName,
                   std::strerror(errno));
        zpdfFail(doc);
        return 1;
    }
    doc->outputFile = file;
    return 0;
}

int _zpdf_file_close(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->outputFile == nullptr)
        return 0;
    int result = std::fclose(doc->outputFile);
    doc->outputFile = nullptr;
    if (result != 0) {
        reportOutputFailure(doc, errno);
        return -1;
    }
    return 0;
}

uint64_t _zpdf_getFileSize(const char* path)
{
    return _zpdf_getPrivateFileSize(path);
}

void _zpdf_FillAndWriteIndirectObjectBegin(_zpdf_doc* doc, int objectNumber)
{
    if (doc == nullptr || objectNumber <= 0)
        return;
    // The offset is taken where the object starts, so the cross-reference
    // table never depends on what the writer before it did.
    if (objectNumber < doc->objectCapacity)
        doc->objectOffsets[objectNumber] = doc->bytesWritten;
    zpdfPrintf(doc, "%d 0 obj\n", objectNumber);
}

void _zpdf_FillAndWriteIndirectObjectEnd(_zpdf_doc* doc)
{
    if (doc != nullptr)
        _zpdf_pdfWrite(doc, "endobj\n");
}

} // extern "C"

uint64_t zpdfPrintf(_zpdf_doc* doc, const char* format, ...)
{
    if (doc == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    int n = formatLine(doc, format, args);
    va_end(args);
    if (n < 0)
        return doc->bytesWritten;
    return _zpdf_pdfBinaryWrite(doc, doc->formatBuffer, static_cast<size_t>(n));
}

void zpdfContentPrintf(_zpdf_doc* doc, const char* format, ...)
{
    if (doc == nullptr)
        return;
    va_list args;
    va_start(args, format);
    int n = formatLine(doc, format, args);
    va_end(args);
    if (n >= 0)
        zpdfContentWrite(doc, doc->formatBuffer, static_cast<size_t>(n));
}

namespace {

const double fixedScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

int fixedDecimals(int decimals)
{
    return decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
}

// The magnitude of a value in units of its last decimal, rounded as printf
// rounds it; false where printf itself has to decide (values too large or
// not finite, and those too near a tie for the product to tell).
bool fixedUnits(double value, int decimals, uint64_t* units)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e8)
        return false;
    const double scaled = std::fabs(value) * fixedScale[decimals];
    // Below 1e14 the whole part is exact in 64 bits; truncating a positive
    // number is its floor.
    const uint64_t whole = static_cast<uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    // Near a tie the product's own rounding could decide otherwise than
    // printf, which rounds the exact binary value.
    if (std::fabs(fraction - 0.5) < 1e-6)
        return false;
    *units = whole + (fraction > 0.5 ? 1 : 0);
    return true;
}

} // namespace

double zpdfWrittenValue(double value, int decimals)
{
    decimals = fixedDecimals(decimals);
    uint64_t units = 0;
    // The units and the power of ten are both exact doubles, so their
    // quotient is the double nearest the decimal written, as a reader's
    // strtod has it, without writing and reading the text.
    if (fixedUnits(value, decimals, &units)) {
        const double magnitude = static_cast<double>(units) / fixedScale[decimals];
        return std::signbit(value) ? -magnitude : magnitude;
    }
    char text[ZPDF_FIXED_MAX + 1];
    const size_t n = zpdfFormatFixed(text, value, decimals);
    text[n < ZPDF_FIXED_MAX ? n : ZPDF_FIXED_MAX] = '\0';
    return std::strtod(text, nullptr);
}

size_t zpdfFormatFixed(char* out, double value, int decimals)
{
    static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                "8081828384858687888990919293949596979899";
    decimals = fixedDecimals(decimals);
    uint64_t units = 0;
    if (!fixedUnits(value, decimals, &units))
        return static_cast<size_t>(std::snprintf(out, ZPDF_FIXED_MAX, "%.*f", decimals, value));
    // The digits from the last, two at a time (a page's numbers are
    // written by the million: the matrix of every text among them).
    char digits[24];
    int n = 0;
    while (units >= 100) {
        const unsigned two = static_cast<unsigned>(units % 100);
        units /= 100;
        digits[n++] = pairs[2 * two + 1];
        digits[n++] = pairs[2 * two];
    }
    if (units >= 10) {
        digits[n++] = pairs[2 * units + 1];
        digits[n++] = pairs[2 * units];
    } else {
        digits[n++] = static_cast<char>('0' + units);
    }
    while (n <= decimals)
        digits[n++] = '0';
    size_t at = 0;
    if (std::signbit(value))
        out[at++] = '-'; // printf keeps the sign of a value that rounds to 0
    while (n > decimals)
        out[at++] = digits[--n];
    if (decimals > 0) {
        out[at++] = '.';
        while (n > 0)
            out[at++] = digits[--n];
    }
    return at;
}

void zpdfContentReals(_zpdf_doc* doc, const double* values, int count, int decimals, const char* op)
{
    if (doc == nullptr || values == nullptr || op == nullptr || count < 0 || count > 8)
        return;
    char line[8 * (ZPDF_FIXED_MAX + 1) + 32];
    size_t at = 0;
    for (int i = 0; i < count; i++) {
        // Most numbers of a page come again and again (the text matrix's
        // 1 and 0, a margin, a line's height): each is formatted once while
        // it stays among the recent ones.
        uint64_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        auto& slot = doc->recentReals[((bits ^ static_cast<uint64_t>(decimals)) * 0x9E3779B97F4A7C15ull) >> 60];
        if (slot.length != 0 && slot.bits == bits && slot.decimals == decimals) {
            std::memcpy(line + at, slot.text, slot.length);
            at += slot.length;
        } else {
            const size_t length = zpdfFormatFixed(line + at, values[i], decimals);
            if (length <= sizeof slot.text) {
                slot.bits = bits;
                slot.decimals = decimals;
                slot.length = static_cast<unsigned char>(length);
                std::memcpy(slot.text, line + at, length);
            }
            at += length;
        }
        line[at++] = ' ';
    }
    size_t opLength = std::strlen(op);
    if (opLength > 16)
        return;
    std::memcpy(line + at, op, opLength);
    at += opLength;
    line[at++] = '\n';
    zpdfContentWrite(doc, line, at);
}

int zpdfContentWrite(_zpdf_doc* doc, const void* bytes, size_t length)
{
    if (doc == nullptr || bytes == nullptr)
        return -1;
    if (length == 0)
        return 0;
    if (doc->textArrayCollecting) {
        if (zpdf_writeMemoryStream(doc->textArray, bytes, static_cast<int32_t>(length)) != 0) {
            zpdf_Error(doc, -1, ZPDF_MODULE, "Page content of page %d could not be stored", doc->currentPage);
            return -1;
        }
        return 0;
    }
    if (doc->textArrayStrings > 0)
        zpdfFlushTextArray(doc);
    if (doc->textEndPending && doc->textOperators == 0)
        zpdf_settleText(doc);
    if (doc->contentInMemory) {
        if (doc->currentContentStream == nullptr)
            return -1;
        if (!streamWrite(doc->currentContentStream, bytes, length)) {
            zpdf_Error(doc, -1, ZPDF_MODULE, "Page content of page %d could not be stored",
                       doc->currentPage);
            return -1;
        }
        return 0;
    }
    if (doc->currentContentFile == nullptr)
        return -1;
    if (std::fwrite(bytes, 1, length, doc->currentContentFile) != length) {
        zpdf_Error(doc, -1, ZPDF_MODULE, "Cannot write temporary content file %s: %s",
                   doc->contentFileName, std::strerror(errno));
        return -1;
    }
    return 0;
}
