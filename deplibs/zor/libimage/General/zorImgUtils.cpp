/*
 * Recognises image formats by their first bytes, creates the encoder for an encode type, fills
 * default parameters, and holds the helpers for colours, files, paths and texts used around them.
 * Type detection by path reads a short probe and hands it to the byte test, so both forms answer
 * alike. Settings files are read in steps: goToSection leaves the file just after a section line,
 * readLine then delivers its lines, isKeyFound tests the key and fetchValue cuts out a value.
 * Texts returned in new buffers are made with new[] and belong to the caller, who frees them with
 * delete[]. The state kept between calls is the debug folder's name, set once per process.
 */
#include "zorImgUtils.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "zorImgCxEncoder.h"
#include "zorImgDIBEncoder.h"
#include "zorImgException.h"
#include "zorImgFlateEncoder.h"
#include "zorImgJPEGEncoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgAFPIOCAEncoder.h"
#include "zorImgAFPOlyEncoder.h"
#include "zorImgCCITTEncoder.h"
#include "zorImgLogger.h"
#include "zorString.h"

namespace {
// Type detection looks at no more than this many bytes of a file.
const size_t PROBE_LENGTH = 100;
// Includes the terminating null, so readLine delivers at most 127 characters of a section line at
// a time.
const size_t SECTION_LINE_SIZE = 128;

// Copies n bytes and zeroes room + 1 bytes behind them. The text therefore ends in a null even
// when the source goes on after n, and a caller may append up to room characters in place.
char* newCopy(const char* text, size_t n, size_t room)
{
    char* copy = new char[n + room + 1];
    std::memcpy(copy, text, n);
    std::memset(copy + n, 0, room + 1);
    return copy;
}

// A fixed list instead of std::isspace: the answer does not depend on the locale, and a negative
// char needs no cast first.
bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Drops the fraction and keeps the low 8 bits, so 204.5 gives 204 while 256.0 would wrap to 0.
// Rounding and range are the caller's part: callers add 0.5 and stay below 256.
unsigned char truncate8(double v)
{
    return static_cast<unsigned char>(static_cast<long>(v) & 0xFF);
}

// The id is used as an index without a check, so the table must reach up to the highest parameter
// id.
void cellInt(zorImgParamValue* table, int id, int32_t value)
{
    table[id].IntValue = value;
}

} // namespace

// ---------------------------------------------------------------------------
// Parameter defaults
// ---------------------------------------------------------------------------

void zorImgUtils::fillDefaultParamValue(zorImgParamValue* table, const char* const* infoTexts)
{
    // Cells that are not named here keep what they held, so a table that was never initialised
    // must be cleared by the caller first.
    if (table == nullptr)
        return;
    cellInt(table, ZORIMG_PARAM_DECODE_PALETTE_AS_RGB, 0);
    cellInt(table, ZORIMG_PARAM_FILL_ORDER, 1);
    cellInt(table, ZORIMG_PARAM_COLOR_SPACE, ZORIMG_COLORSPACE_RGB);
    cellInt(table, ZORIMG_PARAM_JPEG_QUALITY, 50);
    cellInt(table, ZORIMG_PARAM_X_RESOLUTION, 300);
    cellInt(table, ZORIMG_PARAM_Y_RESOLUTION, 300);
    cellInt(table, ZORIMG_PARAM_SFI_WITH_5A, 1);
    cellInt(table, ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS, 1);
    cellInt(table, ZORIMG_PARAM_OUTPUT_WIDTH, 0);
    cellInt(table, ZORIMG_PARAM_PHOTOMETRIC, 0);
    cellInt(table, ZORIMG_PARAM_OUTPUT_HEIGHT, 0);
    cellInt(table, ZORIMG_PARAM_BYTE_ALIGN_DATA, 0);
    cellInt(table, ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL, -1);
    table[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue = 8;
    cellInt(table, ZORIMG_PARAM_ZLIB_STRATEGY, 0);
    cellInt(table, ZORIMG_PARAM_ZLIB_WINDOW_BITS, 15);
    cellInt(table, ZORIMG_PARAM_ZLIB_MEM_LEVEL, 9);
    table[ZORIMG_PARAM_DITHER_METHOD].ByteValue = 4;
    cellInt(table, ZORIMG_PARAM_THRESHOLD_VALUE, 128);
    cellInt(table, ZORIMG_PARAM_SKIP_GRAYSCALING_FOR_DITHER, 0);
    cellInt(table, ZORIMG_PARAM_SWAP_RGB2BGR, 0);
    cellInt(table, ZORIMG_PARAM_CONVERT_CMYK_TO_RGB, 0);
    cellInt(table, ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, 1);
    table[ZORIMG_PARAM_FLIP_IMAGE].ByteValue = 0;
    cellInt(table, ZORIMG_PARAM_RESIZE_FILTER, ZORIMG_IPM_MITCHELL);
    table[ZORIMG_PARAM_TRANSPARENT].ByteValue = 0;
    table[ZORIMG_PARAM_TRANSPARENT_COLOR_INDEX].LongValue = -1;
    table[ZORIMG_PARAM_TRANSPARENT_COLOR].LongValue = 0;
    cellInt(table, ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE, 1);
    cellInt(table, ZORIMG_PARAM_RESIZE_WIDTH, 0);
    cellInt(table, ZORIMG_PARAM_RESIZE_HEIGHT, 0);
    if (infoTexts == nullptr)
        return;
    for (int i = 0; i <= ZORIMG_PARAM_TITLE - ZORIMG_PARAM_COPYRIGHT; ++i) {
        if (infoTexts[i] == nullptr)
            continue;
        char* cell = table[ZORIMG_PARAM_COPYRIGHT + i].StringValue;
        // A text longer than the cell is cut and still ends in a null. Passing it through "%s"
        // keeps percent signs in the text from being read as formats.
        std::snprintf(cell, sizeof table[0].StringValue, "%s", infoTexts[i]);
    }
}

// ---------------------------------------------------------------------------
// Type detection
// ---------------------------------------------------------------------------

ZORIMG_IMGTYPE zorImgUtils::getImageType(const unsigned char* data, unsigned long length)
{
    zorImgLogger::traceCall("zorImgUtils", "getImageType");
    // Each test below checks the length before it reads, so a short buffer falls through to the
    // next test and is never read past its end.
    if (data == nullptr || length == 0)
        return ZORIMG_IMGTYPE_UNKNOWN;
    // TIFF: byte-order mark "MM" or "II" followed by the version 42, or
    // 43 for BigTIFF (64-bit offsets), which the TIFF library reads too.
    if (length >= 4 &&
        (std::memcmp(data, "\x4D\x4D\x00\x2A", 4) == 0 || std::memcmp(data, "\x49\x49\x2A\x00", 4) == 0 ||
         std::memcmp(data, "\x4D\x4D\x00\x2B", 4) == 0 || std::memcmp(data, "\x49\x49\x2B\x00", 4) == 0))
        return ZORIMG_IMGTYPE_TIFF;
    // JPEG: start of image and the next marker's FF.
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ZORIMG_IMGTYPE_JPEG;
    // IOCA: Begin Segment with a name of at most 4 bytes, then Begin Image
    // Content (91, length 1, object type FF).
    if (length >= 5 && data[0] == 0x70 && data[1] <= 4) {
        // The name starts at byte 2, so Begin Image Content follows at 2 plus the name's length.
        // With a 4-byte name that is offset 6, and 9 bytes are needed; with no name it is offset
        // 2, and 5 bytes are enough.
        unsigned long at = static_cast<unsigned long>(data[1]) + 2;
        if (at + 3 <= length && data[at] == 0x91 && data[at + 1] == 0x01 && data[at + 2] == 0xFF)
            return ZORIMG_IMGTYPE_IOCA;
    }
    // DIB: a bitmap info header, whose first little-endian field is its size.
    if (length >= 40 && data[0] == 40 && data[1] == 0 && data[2] == 0 && data[3] == 0)
        return ZORIMG_IMGTYPE_DIB;
    // The version digits after GIF8 are not compared, so GIF87a and GIF89a both match.
    if (length >= 4 && std::memcmp(data, "GIF8", 4) == 0)
        return ZORIMG_IMGTYPE_GIF;
    // BMP: the file header's type of the Windows and OS/2 forms.
    if (length >= 14 &&
        (std::memcmp(data, "BM", 2) == 0 || std::memcmp(data, "IC", 2) == 0 || std::memcmp(data, "PT", 2) == 0))
        return ZORIMG_IMGTYPE_BMP;
    // PCX: the ZSoft manufacturer byte.
    if (data[0] == 0x0A)
        return ZORIMG_IMGTYPE_PCX;
    // The letters P, N and G match in either case, but the four bytes after them must be exact.
    if (length >= 8 && data[0] == 0x89 && (data[1] == 'P' || data[1] == 'p') && (data[2] == 'N' || data[2] == 'n') &&
        (data[3] == 'G' || data[3] == 'g') && std::memcmp(data + 4, "\x0D\x0A\x1A\x0A", 4) == 0)
        return ZORIMG_IMGTYPE_PNG;
    // Unrecognised data is an answer, not an error; the overload that takes a path throws only
    // when it cannot open or read the file.
    return ZORIMG_IMGTYPE_UNKNOWN;
}

// Exceptions leave here as pointers made with new, so a handler must catch zorImgException*, not a
// reference.
ZORIMG_IMGTYPE zorImgUtils::getImageType(const char* path)
{
    zorImgLogger::traceCall("zorImgUtils", "getImageType");
    // A null path becomes an empty one, which fopen refuses, so it ends in the open-failed
    // exception and the message still has a text to print.
    const char* name = path != nullptr ? path : "";
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        int error = errno;
        throw new zorImgException(__FILE__, __LINE__, MSG_OPEN_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  name, error, std::strerror(error));
    }
    unsigned char probe[PROBE_LENGTH];
    // Cleared first so that an empty file, where fread returns 0 without an error, does not report
    // an error number left by an earlier call.
    errno = 0;
    size_t n = std::fread(probe, 1, sizeof probe, file);
    // Saved before fclose, which may change errno.
    int error = errno;
    std::fclose(file);
    if (n == 0)
        throw new zorImgException(__FILE__, __LINE__, MSG_READ_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  name, error, std::strerror(error));
    return getImageType(probe, n);
}

// Detection from a file descriptor is not offered: every call throws.
ZORIMG_IMGTYPE zorImgUtils::getImageType(int)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_IMPLEMENTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              "getImageType( int iFileDescPar)", "zorImgUtils");
}

// Every encode type answers message 50 until its encoder is part of the
// library.
zorImgEncoder* zorImgUtils::getEncoder(int type, zorImgIOStream* stream)
{
    // The encoder is new and goes to the caller. Classes that serve several encode types are told
    // which one through setEncodeType straight after construction; the others are settled by their
    // class or a constructor argument. A type without a case throws with its name.
    zorImgLogger::traceCall("zorImgUtils", "getEncoder");
    switch (type) {
    case ZORIMG_ENCODETYPE_DIB: return new zorImgDIBEncoder(stream);
    case ZORIMG_ENCODETYPE_FLATE: return new zorImgFlateEncoder(stream);
    case ZORIMG_ENCODETYPE_JPEG: return new zorImgJPEGEncoder(stream);
    case ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED:
    case ZORIMG_ENCODETYPE_TIFF_G3_1D:
    case ZORIMG_ENCODETYPE_TIFF_G3_2D:
    case ZORIMG_ENCODETYPE_TIFF_G4:
    case ZORIMG_ENCODETYPE_TIFF_JPEG:
    case ZORIMG_ENCODETYPE_TIFF_LZW:
    case ZORIMG_ENCODETYPE_TIFF_PACKBITS: {
        zorImgEncoder* made = new zorImgTIFFEncoder(stream);
        made->setEncodeType(static_cast<ZORIMG_ENCODETYPE>(type));
        return made;
    }
    case ZORIMG_ENCODETYPE_CCITT_G3:
    case ZORIMG_ENCODETYPE_CCITT_G4: {
        zorImgEncoder* made = new zorImgCCITTEncoder(stream);
        made->setEncodeType(static_cast<ZORIMG_ENCODETYPE>(type));
        return made;
    }
    case ZORIMG_ENCODETYPE_IOCA:
    case ZORIMG_ENCODETYPE_IOCA_G3_MH:
    case ZORIMG_ENCODETYPE_IOCA_G3_MR:
    case ZORIMG_ENCODETYPE_IOCA_G4:
    case ZORIMG_ENCODETYPE_IOCA_JPEG: {
        zorImgEncoder* made = new zorImgAFPIOCAEncoder(stream);
        made->setEncodeType(static_cast<ZORIMG_ENCODETYPE>(type));
        return made;
    }
    case ZORIMG_ENCODETYPE_AFP_OVERLAY: {
        zorImgEncoder* made = new zorImgAFPOlyEncoder(stream);
        made->setEncodeType(static_cast<ZORIMG_ENCODETYPE>(type));
        return made;
    }
    case ZORIMG_ENCODETYPE_BMP: return new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_BMP);
    case ZORIMG_ENCODETYPE_PNG: return new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_PNG);
    case ZORIMG_ENCODETYPE_GIF: return new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_GIF);
    case ZORIMG_ENCODETYPE_PCX: return new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_PCX);
    default: break;
    }
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_SUPPORTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              getEncodeTypeName(type));
}

// Describes a DIB header in a new _zorImgInfo that the caller owns; a null header gives null.
// Width and height are copied as they stand, so a negative height, which marks a top-down bitmap,
// stays negative.
_zorImgInfo* zorImgUtils::getImgInfo(const tagBITMAPINFOHEADER* header)
{
    zorImgLogger::traceCall("zorImgUtils", "getImgInfo");
    if (header == nullptr)
        return nullptr;
    _zorImgInfo* info = new _zorImgInfo();
    info->Type = ZORIMG_IMGTYPE_DIB;
    info->Width = header->biWidth;
    info->Height = header->biHeight;
    info->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    int depth = header->biBitCount;
    info->BitsPerPixel = depth;
    // From 8 bits up, samples are taken as whole bytes: depth 24 gives 3 samples of 8 bits, depth
    // 32 gives 4. The branch also keeps the division below from meeting 0 samples, which a depth
    // of 1 or 4 would produce.
    if (depth >= 8) {
        info->SamplesPerPixel = depth / 8;
        info->BitsPerSample = depth / info->SamplesPerPixel;
    } else {
        info->BitsPerSample = depth;
        info->SamplesPerPixel = 1;
    }
    // Pixels per metre to pixels per inch.
    info->XResolution = roundOff(static_cast<float>(header->biXPelsPerMeter) / 39.37f);
    info->YResolution = roundOff(static_cast<float>(header->biYPelsPerMeter) / 39.37f);
    // The size of a full palette for the depth, not the number of colours the header says are
    // used; 0 stands for a depth outside 1, 4 and 8.
    info->ColorCount = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 0;
    return info;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

void zorImgUtils::cmyk2rgb(unsigned char c, unsigned char m, unsigned char y, unsigned char k, unsigned char* red,
                           unsigned char* green, unsigned char* blue)
{
    // Black is folded into each ink: ink * (1 - k) + k, all as fractions of 1. With c = 0 and k =
    // 51, kk is 0.2 and cc is 0.2, so red is 0.8 * 255 + 0.5 = 204.5, stored as 204. With k = 255
    // all three results are 0. Any output pointer may be null.
    double kk = k / 255.0;
    double cc = c / 255.0 * (1 - kk) + kk;
    double mm = m / 255.0 * (1 - kk) + kk;
    double yy = y / 255.0 * (1 - kk) + kk;
    if (red != nullptr)
        *red = truncate8((1 - cc) * 255 + 0.5);
    if (green != nullptr)
        *green = truncate8((1 - mm) * 255 + 0.5);
    if (blue != nullptr)
        *blue = truncate8((1 - yy) * 255 + 0.5);
}

// Takes cyan in bits 24 to 31 and black in the lowest byte, but returns red in the lowest byte and
// blue in bits 16 to 23. Full cyan, 0xFF000000, gives 0xFFFF00: red 0, green and blue 255.
long zorImgUtils::cmyk2rgb(long cmyk)
{
    unsigned char r, g, b;
    cmyk2rgb(static_cast<unsigned char>(cmyk >> 24), static_cast<unsigned char>(cmyk >> 16),
             static_cast<unsigned char>(cmyk >> 8), static_cast<unsigned char>(cmyk), &r, &g, &b);
    return static_cast<long>(r) | static_cast<long>(g) << 8 | static_cast<long>(b) << 16;
}

void zorImgUtils::rgb2gs(unsigned char red, unsigned char green, unsigned char blue, unsigned char* gray)
{
    // The weighted sum loses its fraction here, before the 0.5 below is added, so the gray value
    // is rounded down: 100, 150, 200 sum to 140.5 and give 140.
    unsigned short v = static_cast<unsigned short>(static_cast<long>(0.3 * red + 0.59 * green + 0.11 * blue));
    if (gray != nullptr)
        *gray = truncate8(v + 0.5);
}

// Expects red in the lowest byte, the order that cmyk2rgb(long) returns, so its result can be
// passed straight in.
unsigned char zorImgUtils::rgb2gs(long color)
{
    unsigned char gray = 0;
    rgb2gs(static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 8),
           static_cast<unsigned char>(color >> 16), &gray);
    return gray;
}

void zorImgUtils::cmyk2gs(unsigned char c, unsigned char m, unsigned char y, unsigned char k, unsigned char* gray)
{
    // The weighted inks plus black can reach 510, hence the test before the subtraction: from 255
    // upwards the result is 0. With no inks and k = 55 the gray value is 200.
    double v = 0.299 * c + 0.587 * m + 0.114 * y + k;
    if (gray != nullptr)
        *gray = v <= 255 ? truncate8((255 - v) + 0.5) : 0;
}

int zorImgUtils::roundOff(float x)
{
    // The fraction is taken toward zero, so a negative value with any
    // fraction goes down: -2.7 gives -3, as does -2.3.
    if (!(x == x))
        return 0;
    // 2.5 has a fraction of 0.5 and goes up to 3; 2.3 goes down to 2. An infinity makes the
    // fraction NaN, the comparison fails, floor leaves it infinite, and the clamps below catch it.
    float r = x - std::trunc(x) >= 0.5f ? std::ceil(x) : std::floor(x);
    // Beyond int the value is clamped: the conversion is otherwise undefined.
    if (r >= 2147483647.0f)
        return INT_MAX;
    if (r <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(r);
}

// Mirrors the bit order: bit 0 moves to bit 7 and so on, so 0x16 (00010110) becomes 0x68
// (01101000). Applying it twice gives the original byte.
unsigned char zorImgUtils::reverseByte(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<unsigned char>(r | (0x80u >> i));
    return r;
}

// Works in place and returns the number of bytes inverted, which is 0 for null data.
unsigned long zorImgUtils::inverseBytes(unsigned char* data, unsigned long length)
{
    if (data == nullptr)
        return 0;
    for (unsigned long i = 0; i < length; ++i)
        data[i] = static_cast<unsigned char>(~data[i]);
    return length;
}

// The result has no terminating null: its length is that of the input, which the caller must keep.
// Null and empty texts both give null.
unsigned char* zorImgUtils::asciiToEBCDIC(const unsigned char* text)
{
    if (text == nullptr || text[0] == 0)
        return nullptr;
    size_t n = std::strlen(reinterpret_cast<const char*>(text));
    unsigned char* out = new unsigned char[n];
    for (size_t i = 0; i < n; ++i)
        out[i] = toEbcdic[text[i]];
    return out;
}

// ---------------------------------------------------------------------------
// Files and paths
// ---------------------------------------------------------------------------

char* zorImgUtils::getFileNameOnly(const char* path, bool keepExtension)
{
    if (path == nullptr)
        return nullptr;
    // The folder goes first, so the search for a dot sees the name alone: "/a.b/c" stays "c". The
    // last dot counts, so "a.tar.gz" without its extension is "a.tar", and ".rc" becomes an empty
    // text.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    size_t n = std::strlen(name);
    if (!keepExtension) {
        const char* dot = std::strrchr(name, '.');
        if (dot != nullptr)
            n = static_cast<size_t>(dot - name);
    }
    return newCopy(name, n, 0);
}

// Changes the caller's text in place and returns the same pointer; null passes through.
char* zorImgUtils::convertPath(char* path)
{
    for (char* p = path; p != nullptr && *p != 0; ++p)
        if (*p == '\\')
            *p = '/';
    return path;
}

// 0 can mean a missing path, an empty file, something other than a regular file, or a file whose
// owner read bit is off. The bit is the owner's, whoever runs the process.
unsigned long zorImgUtils::getFileSize(const char* path)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IRUSR))
        return 0;
    return static_cast<unsigned long>(st.st_size);
}

// Returns 1 on success and -1 otherwise. An empty file counts as a failure because getFileSize
// cannot tell it from a missing one. On success the caller owns the buffer.
int zorImgUtils::readFile(const char* path, unsigned char** data, unsigned long* length)
{
    if (path == nullptr || data == nullptr || length == nullptr)
        return -1;
    unsigned long size = getFileSize(path);
    if (size == 0)
        return -1;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return -1;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    size_t n = std::fread(buffer.get(), 1, size, file);
    std::fclose(file);
    // A file that shrank since its size was taken ends here. The outputs are set only after this
    // test, so on failure they keep their old values and the buffer is freed by its unique_ptr.
    if (n != size)
        return -1;
    *data = buffer.release();
    *length = size;
    return 1;
}

// Null data is allowed with length 0 and makes an empty file. An existing file is emptied on
// opening, so a failed write does not leave its old content behind.
int zorImgUtils::writeFile(const char* path, const unsigned char* data, unsigned long length)
{
    if (path == nullptr || (data == nullptr && length > 0))
        return -1;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return -1;
    size_t n = length > 0 ? std::fwrite(data, 1, length, file) : 0;
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here although
    // fwrite reported every byte.
    bool closed = std::fclose(file) == 0;
    return n == length && closed ? 1 : -1;
}

// Returns 0 when the path cannot be examined. No file type matches 0 and no permission bit is set
// in it, so the tests built on this method answer false for a missing path.
unsigned int zorImgUtils::getFileMode(const char* path)
{
    struct stat st;
    if (path == nullptr || path[0] == 0 || stat(path, &st) != 0)
        return 0;
    return st.st_mode;
}

bool zorImgUtils::isDirectory(const char* path)
{
    return S_ISDIR(getFileMode(path));
}

bool zorImgUtils::isFile(const char* path)
{
    return S_ISREG(getFileMode(path));
}

bool zorImgUtils::isPathValid(const char* path)
{
    return isDirectory(path);
}

// Tests the owner's write bit, not whether this process may write.
bool zorImgUtils::isWritable(const char* path)
{
    return (getFileMode(path) & S_IWUSR) != 0;
}

// Appends in place, so the buffer must have room for one more character when the path does not
// already end in a slash. An empty path becomes "/".
char* zorImgUtils::checkAndAddSlash(char* path)
{
    if (path == nullptr)
        return nullptr;
    size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = 0;
    }
    return path;
}

// Returns the object it was given, not a new one; a null object or one without a text gives null.
zorString* zorImgUtils::checkAndAddSlash(zorString* path)
{
    if (path == nullptr || path->getValue() == nullptr)
        return nullptr;
    if (!zorString::endsWith(path->getValue(), "/"))
        path->append("/");
    return path;
}

// Takes the first candidate that is a directory with the owner's write bit, trying TMP, then
// TMPDIR, then /tmp. The result ends in a slash; null means that none of them fits.
char* zorImgUtils::getSystemTempPath()
{
    const char* candidates[] = {std::getenv("TMP"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* dir : candidates) {
        if (dir == nullptr || !isDirectory(dir) || !isWritable(dir))
            continue;
        size_t n = std::strlen(dir);
        // The one byte of room is for the slash that checkAndAddSlash may write.
        char* path = newCopy(dir, n, 1);
        return checkAndAddSlash(path);
    }
    return nullptr;
}

// On success the file already exists, empty, and removing it is up to the caller. The name is
// written to the caller's buffer, which is also the return value.
char* zorImgUtils::getUniqueTempFileName(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return nullptr;
    std::unique_ptr<char[]> dir(getSystemTempPath());
    if (!dir)
        return nullptr;
    std::string name = std::string(dir.get()) + "zorimg.XXXXXX";
    // Tested before mkstemp so that a buffer that is too small leaves no file behind. For "/tmp/"
    // the name has 5 + 13 = 18 characters, so size must be at least 19.
    if (name.size() + 1 > size)
        return nullptr;
    // mkstemp makes the file, owner-only, so no other process can take the
    // name between choosing and using it.
    int fd = mkstemp(&name[0]);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

// Returns a path inside a folder made for this process; it does not create the file.
char* zorImgUtils::getDebugFilePath(const char* name)
{
    static std::once_flag made;
    static std::string folder;
    // Concurrent first calls wait here until one of them has set the folder, which is not changed
    // afterwards. If no folder could be made, it stays empty, later calls do not try again, and
    // each gets null.
    std::call_once(made, [] {
        std::unique_ptr<char[]> dir(getSystemTempPath());
        if (!dir)
            return;
        std::string pattern = std::string(dir.get()) + "zorimg-debug.XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) // owner only
            folder = pattern;
    });
    if (folder.empty() || name == nullptr)
        return nullptr;
    // Only a file name: a debug file never lands outside the folder.
    const char* slash = std::strrchr(name, '/');
    const char* base = slash != nullptr ? slash + 1 : name;
    if (base[0] == 0 || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0)
        return nullptr;
    std::string path = folder + "/" + base;
    return newCopy(path.c_str(), path.size(), 0);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

char* zorImgUtils::setMutator(char* old, const char* text, int extra)
{
    // The old text is freed before the new one is read, so text must not point into it. The old
    // text must come from new[] or be null.
    delete[] old;
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    size_t from = 0;
    // One quote is removed at each end, independently of the other: abc" also becomes abc. After a
    // leading quote, n > from keeps a lone quote from being counted twice.
    if (n > 0 && text[0] == '"')
        from = 1;
    if (n > from && text[n - 1] == '"')
        --n;
    size_t length = n - from;
    // An empty result gets a single byte; extra is not applied to it.
    if (length == 0)
        return newCopy("", 0, 0);
    return newCopy(text + from, length, extra > 0 ? static_cast<size_t>(extra) : 0);
}

// Removes at most one delimiter from each end, so "//a//" with '/' gives "/a/". An empty text
// gives null, but a text that is just one delimiter gives an empty text.
char* zorImgUtils::removeDelimiters(const char* text, char delimiter)
{
    if (text == nullptr || text[0] == 0)
        return nullptr;
    size_t n = std::strlen(text);
    size_t from = text[0] == delimiter ? 1 : 0;
    if (n > from && text[n - 1] == delimiter)
        --n;
    return newCopy(text + from, n - from, 0);
}

char* zorImgUtils::getDate()
{
    // Zeroed, so the caller gets an empty text if the local time cannot be found.
    char* text = new char[128]();
    time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, 128, "%Y/%m/%d", &local);
    return text;
}

void zorImgUtils::getDateTime(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    // Makes the text empty in case the local time cannot be found. The full text has 19
    // characters, so size must be at least 20.
    buffer[0] = 0;
    time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(buffer, static_cast<size_t>(size), "%d.%m.%Y %H:%M:%S", &local);
}

// Milliseconds from start to end, negative when end is earlier. From 10 s 900 ms to 12 s 100 ms it
// is 2000 + (100 - 900) = 1200.
long zorImgUtils::getTimeDifference(timeb start, timeb end)
{
    return static_cast<long>(end.time - start.time) * 1000 + (end.millitm - start.millitm);
}

// A character that is not a hexadecimal digit gives 0, the same as '0', so the caller must check
// the text beforehand if the difference matters.
int zorImgUtils::charToHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

int zorImgUtils::strToHex(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t n = std::strlen(text);
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
        // The last digit has shift 0 and each one before it 4 more. "12345" gives its '1' a shift
        // of 16, which is skipped, leaving 0x2345. A prefix does no harm in short texts: in "0x1F"
        // the x counts as 0 and the result is 31.
        size_t shift = 4 * (n - 1 - i);
        // Each term is kept to 16 bits: only the last four digits count.
        if (shift < 16)
            value += static_cast<uint16_t>(charToHex(text[i]) << shift);
    }
    return value;
}

// Accepts digits alone: a sign or a space makes it false. The number's size is not checked, so a
// text that passes may still be too large for an int.
bool zorImgUtils::isInt(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return false;
    for (const char* p = text; *p != 0; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Looks at the characters, not at their order or count, so "-1.5" passes while "+1" and "1e5" do
// not. It does not prove that the text is a well-formed number.
bool zorImgUtils::isFloat(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return false;
    for (const char* p = text; *p != 0; ++p)
        if ((*p < '0' || *p > '9') && *p != '.' && *p != '-')
            return false;
    return true;
}

char* zorImgUtils::stripLeadingSpaces(char* text)
{
    return zorString::stripLeadingSpaces(text);
}

char* zorImgUtils::stripTrailingSpaces(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    // The first character always stays.
    while (n > 1 && isSpace(text[n - 1]))
        text[--n] = 0;
    return text;
}

char* zorImgUtils::stripSpaces(char* text)
{
    return stripTrailingSpaces(stripLeadingSpaces(text));
}

// Returns the caller's buffer with the line feed still in it. At the end of the file or on an
// error it returns null and leaves an empty text. With skipComments, a line counts as a comment
// only if ';' is its first character.
char* zorImgUtils::readLine(FILE* file, char* buffer, int size, bool skipComments)
{
    if (file == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    for (;;) {
        if (std::fgets(buffer, size, file) == nullptr) {
            buffer[0] = 0;
            return nullptr;
        }
        if (!skipComments || buffer[0] != ';')
            return buffer;
    }
}

bool zorImgUtils::areStringsEqual(const char* a, const char* b)
{
    return zorString::compare(a, b, true);
}

bool zorImgUtils::goToSection(const char* name, FILE* file)
{
    if (name == nullptr || name[0] == 0 || file == nullptr)
        return false;
    // The search starts at the top whatever the current position, so sections can be asked for in
    // any order. On success the next read delivers the line after the section's name; on failure
    // the file has been read to its end.
    std::rewind(file);
    std::string wanted = std::string("[") + name + "]";
    char line[SECTION_LINE_SIZE];
    while (readLine(file, line, sizeof line, true) != nullptr) {
        stripSpaces(line);
        if (areStringsEqual(line, wanted.c_str()))
            return true;
    }
    return false;
}

// Both positions count from 0 and are included: "abcdef" with 1 and 3 gives "bcd". An end beyond
// the last character gives null and is not shortened to fit.
char* zorImgUtils::subStringByPos(const char* text, int start, int end)
{
    if (text == nullptr || start < 0 || end < 0 || end < start)
        return nullptr;
    size_t n = std::strlen(text);
    if (static_cast<size_t>(end) >= n)
        return nullptr;
    return newCopy(text + start, static_cast<size_t>(end - start + 1), 0);
}

// Both pointers must point into text, and the character at to is included. A null to means the
// last character.
char* zorImgUtils::subString(const char* text, const char* from, const char* to)
{
    if (text == nullptr || from == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    if (n == 0)
        return nullptr;
    const char* last = text + n - 1;
    if (to == nullptr)
        to = last;
    if (from < text || to > last || from > to)
        return nullptr;
    return newCopy(from, static_cast<size_t>(to - from + 1), 0);
}

char* zorImgUtils::fetchKeyOfLine(char* line)
{
    if (line == nullptr)
        return nullptr;
    // Changes the caller's line. Spaces between the key and '=' stay in the returned key, so "size
    // = 5" gives "size " with its space; isKeyFound strips them before comparing.
    stripSpaces(line);
    if (line[0] == ';')
        return nullptr;
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr)
        return nullptr;
    return newCopy(line, static_cast<size_t>(equals - line), 0);
}

// Alters line through fetchKeyOfLine; a comment or a line without '=' is simply not a match.
bool zorImgUtils::isKeyFound(char* line, const char* key)
{
    std::unique_ptr<char[]> found(fetchKeyOfLine(line));
    if (!found || key == nullptr)
        return false;
    stripSpaces(found.get());
    return areStringsEqual(found.get(), key);
}

// n counts from 1. For "size=10,20,30" with n = 2 and ',' the loop steps once, past the first
// comma, and the value ends at the next one: "20". Spaces are kept and the line is not changed. An
// empty value gives null, just as a missing one does.
char* zorImgUtils::fetchValue(const char* line, int n, char separator)
{
    if (line == nullptr || line[0] == 0 || line[0] == ';' || n <= 0)
        return nullptr;
    const char* p = std::strchr(line, '=');
    if (p == nullptr)
        return nullptr;
    ++p;
    // The line end (with or without its line feed) closes the last value.
    size_t end = std::strcspn(p, "\r\n");
    const char* stop = p + end;
    for (int k = 1; k < n; ++k) {
        const char* next = static_cast<const char*>(std::memchr(p, separator, static_cast<size_t>(stop - p)));
        if (next == nullptr)
            return nullptr;
        p = next + 1;
    }
    const char* close = static_cast<const char*>(std::memchr(p, separator, static_cast<size_t>(stop - p)));
    const char* valueEnd = close != nullptr ? close : stop;
    if (valueEnd == p)
        return nullptr;
    return newCopy(p, static_cast<size_t>(valueEnd - p), 0);
}
