// A page of a TIFF file as an image XObject. The header is read when the
// image is imported; the data when the document is written. Data that PDF
// decodes as they stand pass through: Group 4 and LZW in one strip, JPEG
// and old-style JPEG (joined into one stream when in several strips). All
// other data are decoded through the TIFF library and, when the document
// compresses, encoded again as DCT, Group 4 or Flate.
//
// The document's TIFF handlers reach the TIFF library through the options of
// each handle, so no process-wide handler is swapped.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

#include "zorTIFFAdditions.h"
#include "zpdfPrivate.h"

// The TIFF file a document read last, kept open at the directory read
// last: the pages of a long file, imported one after the other, are then
// reached by one step each instead of a walk of the directory chain.
struct _zpdf_tiff_file {
    TIFF* tif = nullptr;
    std::string path;
    off_t size = -1;
    time_t changed = 0;
    long changedNanoseconds = 0;
    dev_t device = 0;
    ino_t inode = 0;
    zpdf_TIFFHandler error = nullptr, warning = nullptr; // those the handle reports to
    int directory = 0;
    zorTIFFHandlers handlers = {}; // of every handle the document opens
    // The file the stored strips noted at the imports are read from when
    // the document is written, whichever file the handle is at by then.
    int dataFile = -1;
    std::string dataPath;
    dev_t dataDevice = 0;
    ino_t dataInode = 0;
    ~_zpdf_tiff_file()
    {
        if (tif != nullptr)
            TIFFClose(tif);
        if (dataFile >= 0)
            close(dataFile);
    }
};

namespace {

// Decoded images larger than this (or than 1024 bytes per byte of the file,
// whichever is more) are refused: no real page compresses that well, and a
// damaged header must not make the reader allocate gigabytes.
const uint64_t decodedFloor = 64ull << 20;
const uint64_t decodedPerFileByte = 1024;

int forwardError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    _zpdf_doc* doc = static_cast<_zpdf_doc*>(user);
    if (doc->tiffErrorHandler == nullptr)
        return 0;
    doc->tiffErrorHandler(module, format, args);
    return 1;
}

int forwardWarning(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    _zpdf_doc* doc = static_cast<_zpdf_doc*>(user);
    if (doc->tiffWarningHandler == nullptr)
        return 0;
    doc->tiffWarningHandler(module, format, args);
    return 1;
}

struct TIFFCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TIFFHandle = std::unique_ptr<TIFF, TIFFCloser>;

// Opens a file for reading with the document's handlers.
TIFFHandle openTIFF(_zpdf_doc* doc, const char* path)
{
    return TIFFHandle(zorTIFFOpenForReading(path, zpdfTIFFHandlers(doc)));
}

bool reportDirectory(int selected, const char* path)
{
    zpdf_GlobalError(1, ZPDF_MODULE, "Can't open TIFF directory for %d-th image for file: %s", selected + 1, path);
    return false;
}

// Moves an open handle from directory `from` to directory n.
bool moveTo(TIFF* tif, int from, int n)
{
    if (n < from || from < 0)
        return TIFFSetDirectory(tif, static_cast<tdir_t>(n)) != 0;
    for (; from < n; ++from)
        if (!TIFFReadDirectory(tif))
            return false;
    return true;
}

// How opening a TIFF file at a directory went.
enum class Opened { ok, noFile, noDirectory };

// A handle at the selected directory: the document's kept file, or one
// in owned (closed by the caller) when there is no document.
TIFF* openAt(_zpdf_doc* doc, const char* path, int selected, TIFFHandle& owned, Opened& outcome)
{
    outcome = Opened::noDirectory;
    struct stat info;
    if (doc == nullptr || stat(path, &info) != 0) {
        owned = openTIFF(doc, path);
        if (!owned) {
            outcome = Opened::noFile;
            return nullptr;
        }
        // Directory numbers are 16 bits: a larger one would name another page.
        if (selected < 0 || selected > 0xFFFF || !moveTo(owned.get(), 0, selected))
            return nullptr;
        outcome = Opened::ok;
        return owned.get();
    }
    if (doc->tiffFile == nullptr) {
        doc->tiffFile = new (std::nothrow) _zpdf_tiff_file;
        if (doc->tiffFile == nullptr) {
            outcome = Opened::noFile;
            return nullptr;
        }
    }
    _zpdf_tiff_file& file = *doc->tiffFile;
    // Another file, the same one changed, or other handlers: open afresh.
    if (file.tif == nullptr || file.path != path || file.size != info.st_size || file.changed != info.st_mtim.tv_sec ||
        file.changedNanoseconds != info.st_mtim.tv_nsec || file.error != doc->tiffErrorHandler ||
        file.warning != doc->tiffWarningHandler) {
        if (file.tif != nullptr)
            TIFFClose(file.tif);
        file.tif = openTIFF(doc, path).release();
        if (file.tif == nullptr) {
            outcome = Opened::noFile;
            return nullptr;
        }
        file.path = path;
        file.size = info.st_size;
        file.changed = info.st_mtim.tv_sec;
        file.changedNanoseconds = info.st_mtim.tv_nsec;
        file.device = info.st_dev;
        file.inode = info.st_ino;
        file.error = doc->tiffErrorHandler;
        file.warning = doc->tiffWarningHandler;
        file.directory = 0;
    }
    if (selected < 0 || selected > 0xFFFF)
        return nullptr;
    if (file.directory != selected) {
        if (!moveTo(file.tif, file.directory, selected)) {
            // Where a failed move leaves the handle is not known: it goes.
            TIFFClose(file.tif);
            file.tif = nullptr;
            return nullptr;
        }
        file.directory = selected;
    }
    outcome = Opened::ok;
    return file.tif;
}

// Layouts the reader cannot show; false (reported) for them.
bool supportedLayout(TIFF* tif, const char* path)
{
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (TIFFIsTiled(tif)) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Tiled TIFF is not supported, file: %s", path);
        return false;
    }
    if (planar == PLANARCONFIG_SEPARATE && samples > 4) {
        zpdf_GlobalError(1, ZPDF_MODULE, "TIFF with %d separate planes is not supported, file: %s", samples, path);
        return false;
    }
    return true;
}

void reportSizes(const char* path)
{
    zpdf_GlobalError(1, ZPDF_MODULE, "Invalid image size or data offsets in TIFF file %s", path);
}

void reportMemory(const char* path)
{
    zpdf_GlobalError(-99, ZPDF_MODULE, "Error in allocating memory while processing tiff file %s ", path);
}

// Strip i lies whole inside the file.
bool stripInFile(TIFF* tif, uint32_t strip, uint64_t fileSize)
{
    const uint64_t offset = TIFFGetStrileOffset(tif, strip);
    const uint64_t count = TIFFGetStrileByteCount(tif, strip);
    return offset <= fileSize && count <= fileSize - offset;
}

// The stored bytes of a strip. The old-style JPEG codec of the TIFF library
// gives no raw access: its strips are read from the file, open once for all.
tmsize_t readRawStrip(TIFF* tif, const _zpdf_image* image, uint32_t strip, unsigned char* into, tmsize_t size,
                      FILE* file, uint64_t fileSize)
{
    if (image->compression != COMPRESSION_OJPEG)
        return TIFFReadRawStrip(tif, strip, into, size);
    const uint64_t count = std::min<uint64_t>(TIFFGetStrileByteCount(tif, strip), static_cast<uint64_t>(size));
    std::vector<unsigned char> bytes;
    if (!zpdfReadOpenFileAt(file, fileSize, TIFFGetStrileOffset(tif, strip), count, bytes)) {
        reportSizes(image->fileName);
        return -1;
    }
    if (count > 0)
        std::memcpy(into, bytes.data(), static_cast<size_t>(count));
    return static_cast<tmsize_t>(count);
}

// An owned copy of bytes for the image writer (one spare byte).
int handOver(const unsigned char* bytes, uint64_t length, unsigned char** out, _zpdf_image* image)
{
    *out = zpdfCopyBytes(bytes, static_cast<int64_t>(length));
    if (*out == nullptr)
        return -1;
    image->length = static_cast<int64_t>(length);
    return 0;
}

// ------------------------------------------------------------ pass-through

// Group 4 codes 0 bits as white: data whose 0 bits are black (photometric
// 1) come out of the fax decoder of the viewer as a negative, which the
// inverting /Decode array undoes.
void noteFaxData(_zpdf_image* image)
{
    if (image->photometric == 1)
        image->inverted = !image->inverted;
}

// The predictor of an LZW page (1, none, for any other data).
uint16_t lzwPredictor(TIFF* tif, const _zpdf_image* image)
{
    uint16_t predictor = 1;
    if (image->compression == COMPRESSION_LZW)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    return predictor;
}

// What Group 4 and LZW data passed through need said in the dictionary.
void noteStoredData(int predictor, _zpdf_image* image)
{
    if (image->compression == COMPRESSION_CCITTFAX4)
        noteFaxData(image);
    if (image->compression == COMPRESSION_LZW) {
        if (predictor == 2) {
            // Horizontal differencing is the TIFF predictor of PDF's LZW.
            char parms[128];
            std::snprintf(parms, sizeof parms, "<< /Predictor 2 /Columns %d /Colors %d /BitsPerComponent %d >>",
                          image->width, image->components, image->bitsPerComponent);
            std::free(image->decodeParms);
            image->decodeParms = zpdfCopy(parms);
        }
    }
}

int readOneStrip(TIFF* tif, _zpdf_image* image, unsigned char** out, uint64_t fileSize)
{
    const char* path = image->fileName;
    if (!stripInFile(tif, 0, fileSize)) {
        reportSizes(path);
        return -1;
    }
    std::vector<unsigned char> bytes;
    if (image->compression == COMPRESSION_OJPEG) {
        // The interchange stream and the strip behind it are read together
        // from the file; the TIFF's own strip table is left alone.
        const uint64_t stripOffset = TIFFGetStrileOffset(tif, 0);
        uint64_t length = TIFFGetStrileByteCount(tif, 0);
        std::vector<uint64_t> start, headerLength;
        zpdfReadIFDTag(path, TIFFCurrentDirOffset(tif), TIFFTAG_JPEGIFOFFSET, start);
        if (!zpdfReadIFDTag(path, TIFFCurrentDirOffset(tif), TIFFTAG_JPEGIFBYTECOUNT, headerLength))
            headerLength.assign(1, 0);
        if (start.empty() || start[0] == 0)
            return -2; // no interchange stream: the header is built
        if (start[0] != stripOffset && headerLength[0] != 0)
            length += headerLength[0];
        if (!zpdfReadFileAt(path, start[0], length, bytes)) {
            reportSizes(path);
            return -1;
        }
    } else {
        const tmsize_t size = TIFFRawStripSize(tif, 0);
        if (size <= 0) {
            reportSizes(path);
            return -1;
        }
        // Group 4 and LZW strips are read straight into the buffer handed
        // over: the one copy of a pass-through page.
        const bool direct = image->compression != COMPRESSION_JPEG;
        unsigned char* buffer = nullptr;
        if (direct) {
            buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + 1));
            if (buffer == nullptr) {
                reportMemory(path);
                return -1;
            }
        } else {
            bytes.resize(static_cast<size_t>(size));
            buffer = bytes.data();
        }
        const tmsize_t got = TIFFReadRawStrip(tif, 0, buffer, size);
        if (got < 0) {
            if (direct)
                std::free(buffer);
            return static_cast<int>(got);
        }
        uint16_t fillOrder = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
        if (fillOrder == FILLORDER_LSB2MSB)
            TIFFReverseBits(buffer, got);
        if (direct) {
            noteStoredData(lzwPredictor(tif, image), image);
            *out = buffer;
            image->length = static_cast<int64_t>(got);
            return 0;
        }
        bytes.resize(static_cast<size_t>(got));
    }
    if (image->compression == COMPRESSION_JPEG) {
        // An abbreviated stream lacks its tables: the JPEGTables go in
        // front (without their EOI), the strip follows without its SOI.
        uint32_t count = 0;
        const unsigned char* tables = nullptr;
        if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) && count > 4 && tables != nullptr &&
            bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
            std::vector<unsigned char> joined(tables, tables + count - 2);
            joined.insert(joined.end(), bytes.begin() + 2, bytes.end());
            bytes.swap(joined);
        }
    }
    return handOver(bytes.data(), bytes.size(), out, image);
}

// Notes where the one strip of a Group 4 or LZW page lies, when the page
// passes through as stored and the handle is the document's kept file.
void noteStoredStrip(_zpdf_doc* doc, TIFF* tif, _zpdf_image* image)
{
    image->storedStrip = _zpdf_tiff_strip();
    const _zpdf_tiff_file* file = doc != nullptr ? doc->tiffFile : nullptr;
    if (file == nullptr || file->tif != tif || TIFFNumberOfStrips(tif) != 1 ||
        (image->compression != COMPRESSION_CCITTFAX4 && image->compression != COMPRESSION_LZW))
        return;
    const uint16_t predictor = lzwPredictor(tif, image);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    // Floating-point differencing is decoded, not passed through.
    if (predictor == 3)
        return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    _zpdf_tiff_strip& strip = image->storedStrip;
    strip.offset = TIFFGetStrileOffset(tif, 0);
    strip.fileSize = file->size;
    strip.changed = file->changed;
    strip.changedNanoseconds = file->changedNanoseconds;
    strip.device = static_cast<uint64_t>(file->device);
    strip.inode = static_cast<uint64_t>(file->inode);
    strip.reversed = fillOrder == FILLORDER_LSB2MSB;
    strip.predictor = predictor;
    strip.bytes = TIFFGetStrileByteCount(tif, 0);
}

// The descriptor of the file at path, which stat found as info, kept
// open for the next pages of the same file; -1 when it cannot be opened as
// that same file.
int dataFileFor(_zpdf_tiff_file& file, const char* path, const struct stat& info)
{
    if (file.dataFile >= 0 && file.dataPath == path && file.dataDevice == info.st_dev &&
        file.dataInode == info.st_ino)
        return file.dataFile;
    if (file.dataFile >= 0)
        close(file.dataFile);
    file.dataPath = path;
    file.dataFile = open(path, O_RDONLY | O_CLOEXEC);
    struct stat opened;
    if (file.dataFile >= 0 &&
        (fstat(file.dataFile, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
        close(file.dataFile);
        file.dataFile = -1;
    }
    file.dataDevice = info.st_dev;
    file.dataInode = info.st_ino;
    return file.dataFile;
}

// The stored strip of a page noted at its header, read straight from the
// file while it is as it was then: 0, or -1 when it cannot be taken this
// way (the caller then reads it through the directory, as for any page).
int readNotedStrip(_zpdf_doc* doc, _zpdf_image* image, unsigned char** out)
{
    const _zpdf_tiff_strip& strip = image->storedStrip;
    struct stat info;
    if (strip.bytes == 0 || strip.bytes > static_cast<uint64_t>(INT32_MAX) || doc->tiffFile == nullptr ||
        (image->compression != COMPRESSION_CCITTFAX4 && image->compression != COMPRESSION_LZW) ||
        stat(image->fileName, &info) != 0 || info.st_size != strip.fileSize ||
        info.st_mtim.tv_sec != strip.changed || info.st_mtim.tv_nsec != strip.changedNanoseconds ||
        static_cast<uint64_t>(info.st_dev) != strip.device || static_cast<uint64_t>(info.st_ino) != strip.inode)
        return -1;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    if (strip.offset > fileSize || strip.bytes > fileSize - strip.offset)
        return -1;
    const int fd = dataFileFor(*doc->tiffFile, image->fileName, info);
    if (fd < 0)
        return -1;
    const size_t size = static_cast<size_t>(strip.bytes);
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size + 1));
    if (buffer == nullptr)
        return -1;
    for (size_t got = 0; got < size;) {
        const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(strip.offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::free(buffer);
            return -1;
        }
        got += static_cast<size_t>(n);
    }
    if (strip.reversed)
        TIFFReverseBits(buffer, static_cast<tmsize_t>(size));
    image->stripCount = 1;
    noteStoredData(strip.predictor, image);
    *out = buffer;
    image->length = static_cast<int64_t>(size);
    return 0;
}

// Several JPEG or old-style JPEG strips as one JPEG stream; or one old-style
// JPEG strip whose header is built from the tags.
int joinJPEGStrips(TIFF* tif, _zpdf_image* image, unsigned char** out, uint64_t fileSize)
{
    const char* path = image->fileName;
    const uint32_t strips = TIFFNumberOfStrips(tif);
    uint64_t total = 0, largest = 0;
    // Every strip holds a part of the scan: strips of no bytes, or more
    // strips than the file has bytes, are a damaged file.
    if (strips > fileSize) {
        reportSizes(path);
        return -1;
    }
    for (uint32_t i = 0; i < strips; ++i) {
        if (!stripInFile(tif, i, fileSize) || TIFFGetStrileByteCount(tif, i) == 0) {
            reportSizes(path);
            return -1;
        }
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        total += count;
        largest = std::max(largest, count);
    }
    std::vector<unsigned char> strip;
    _zpdf_memoryStream* stream = zpdf_openMemoryStream();
    if (stream == nullptr) {
        reportMemory(path);
        return -1;
    }
    std::unique_ptr<_zpdf_memoryStream, void (*)(_zpdf_memoryStream*)> owner(stream, zpdf_closeMemoryStream);
    bool readStrips = true, builtHeader = false, ok = true;
    const uint64_t directory = TIFFCurrentDirOffset(tif);
    if (image->compression == COMPRESSION_OJPEG) {
        std::vector<uint64_t> start, headerLength;
        zpdfReadIFDTag(path, directory, TIFFTAG_JPEGIFOFFSET, start);
        if (!start.empty() && start[0] != 0 && !zpdfReadIFDTag(path, directory, TIFFTAG_JPEGIFBYTECOUNT, headerLength)) {
            zpdf_GlobalError(1, ZPDF_MODULE, "Missing tag TIFFTAG_JPEGIFBYTECOUNT in TIFF %s", path);
            return -1;
        }
        std::vector<unsigned char> header;
        if (start.empty() || start[0] == 0) {
            if (zpdf_prepareOJPEGHeader(tif, image, stream) < 0) {
                zpdf_GlobalError(1, ZPDF_MODULE, "Unable to prepare header for OJPEG multiple strip data %s", path);
                return -1;
            }
            builtHeader = true;
        } else if (headerLength[0] == 0) {
            // The interchange stream holds the strips with their restart
            // markers: their bytes, 2 per marker, and room for SOI/EOI.
            const uint64_t wanted = total + 6 + 2 * static_cast<uint64_t>(strips);
            if (start[0] > fileSize) {
                reportSizes(path);
                return -1;
            }
            ok = zpdfReadFileAt(path, start[0], std::min(wanted, fileSize - start[0]), header) &&
                 zpdf_writeMemoryStream(stream, header.data(), static_cast<int32_t>(header.size())) == 0;
            readStrips = false;
        } else {
            uint16_t h = 1, v = 1;
            if (!TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v))
                h = v = 1;
            uint32_t rows = 0;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
            const uint64_t interval = zpdfRestartInterval(static_cast<uint64_t>(image->width), rows, h, v);
            if (!zpdfReadFileAt(path, start[0], headerLength[0], header) || interval > 0xFFFF) {
                reportSizes(path);
                return -1;
            }
            const unsigned char dri[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<unsigned char>(interval >> 8),
                                          static_cast<unsigned char>(interval & 0xFF)};
            ok = header.size() <= INT32_MAX &&
                 zpdf_writeMemoryStream(stream, header.data(), static_cast<int32_t>(header.size())) == 0 &&
                 zpdf_writeMemoryStream(stream, dri, 6) == 0;
        }
    } else {
        uint32_t count = 0;
        const unsigned char* tables = nullptr;
        if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) && count > 4 && tables != nullptr)
            ok = zpdf_writeMemoryStream(stream, tables, static_cast<int32_t>(count - 2)) == 0;
        else // strips that carry their own tables: the stream still opens with SOI
            ok = zpdf_writeMemoryStream(stream, "\xFF\xD8", 2) == 0;
    }
    if (!ok) {
        reportMemory(path);
        return -1;
    }
    if (readStrips) {
        strip.resize(static_cast<size_t>(largest));
        std::unique_ptr<FILE, int (*)(FILE*)> file(
            image->compression == COMPRESSION_OJPEG ? std::fopen(path, "rb") : nullptr, std::fclose);
        for (uint32_t i = 0; i < strips && ok; ++i) {
            const tmsize_t got =
                readRawStrip(tif, image, i, strip.data(), static_cast<tmsize_t>(strip.size()), file.get(), fileSize);
            if (got < 0)
                return static_cast<int>(got);
            int64_t length = got;
            if (image->compression == COMPRESSION_JPEG) {
                const int r = zpdf_processJPEGStrip(strip.data(), &length, stream, static_cast<int>(i), image->height);
                if (r == 0) {
                    zpdf_GlobalError(1, ZPDF_MODULE, "Error while extracting JPEG data from strip %d in tiff file %s",
                                     static_cast<int>(i), path);
                    return -1;
                }
                ok = r > 0;
            } else {
                if (i >= 1) {
                    const unsigned char rst[2] = {0xFF, static_cast<unsigned char>(0xD0 + (i - 1) % 8)};
                    ok = zpdf_writeMemoryStream(stream, rst, 2) == 0;
                }
                ok = ok && zpdf_writeMemoryStream(stream, strip.data(), static_cast<int32_t>(got)) == 0;
            }
        }
        if (ok && image->compression == COMPRESSION_JPEG)
            ok = zpdf_writeMemoryStream(stream, "\xFF\xD9", 2) == 0;
        if (ok && builtHeader && (stream->length < 2 || stream->buffer[stream->length - 2] != 0xFF ||
                                  stream->buffer[stream->length - 1] != 0xD9))
            ok = zpdf_writeMemoryStream(stream, "\xFF\xD9", 2) == 0;
    }
    if (!ok) {
        reportMemory(path);
        return -1;
    }
    return handOver(stream->buffer, static_cast<uint64_t>(stream->length), out, image);
}

// ----------------------------------------------------------------- decoding

// Separate planes of any depth interleaved pixel by pixel, the samples of a
// pixel in plane order, most significant bits first.
void interleave(const std::vector<std::vector<unsigned char>>& planes, uint64_t planeRow, uint64_t row,
                uint32_t width, int bits, unsigned char* out)
{
    const size_t count = planes.size();
    if (bits % 8 == 0) {
        const size_t sample = static_cast<size_t>(bits / 8);
        for (uint32_t x = 0; x < width; ++x)
            for (size_t p = 0; p < count; ++p)
                std::memcpy(out + (x * count + p) * sample, planes[p].data() + row * planeRow + x * sample, sample);
        return;
    }
    const unsigned mask = (1u << bits) - 1;
    for (uint32_t x = 0; x < width; ++x)
        for (size_t p = 0; p < count; ++p) {
            const uint64_t from = static_cast<uint64_t>(x) * static_cast<uint64_t>(bits);
            const unsigned char* in = planes[p].data() + row * planeRow;
            const unsigned value = (in[from / 8] >> (8 - bits - from % 8)) & mask;
            const uint64_t to = (static_cast<uint64_t>(x) * count + p) * static_cast<uint64_t>(bits);
            out[to / 8] = static_cast<unsigned char>(out[to / 8] | (value << (8 - bits - to % 8)));
        }
}

bool readRows(TIFF* tif, unsigned char* into, uint64_t rowSize, uint32_t height, uint16_t sample,
              const char* path)
{
    for (uint32_t row = 0; row < height; ++row) {
        if (TIFFReadScanline(tif, into + row * rowSize, row, sample) < 0) {
            zpdf_GlobalError(1, ZPDF_MODULE, "Cannot read line %u of TIFF file %s", row, path);
            return false;
        }
    }
    return true;
}

int decode(TIFF* tif, _zpdf_image* image, std::vector<unsigned char>& data, uint64_t fileSize)
{
    const char* path = image->fileName;
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, planar = PLANARCONFIG_CONTIG, bits = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    const uint64_t scanline = TIFFScanlineSize64(tif);
    // PDF rows hold the samples of all planes, padded to a byte once; the
    // TIFF library's raster row pads each plane's part.
    const uint64_t raster = bits == 0 || bits > 32 ? 0 : (static_cast<uint64_t>(width) * samples * bits + 7) / 8;
    uint16_t* colorMap[3] = {nullptr, nullptr, nullptr};
    const bool palette = samples == 1 && TIFFGetField(tif, TIFFTAG_COLORMAP, &colorMap[0], &colorMap[1], &colorMap[2]);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    const uint64_t limit = std::max(decodedFloor, fileSize * decodedPerFileByte);
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    // Held at once: the RGBA raster and the RGB output, or the planes and
    // the interleaved rows.
    const bool tooLarge = palette ? pixels > limit / 7
                                  : scanline > limit || raster > limit || planes * scanline + raster > 2 * limit / height;
    if (width == 0 || height == 0 || scanline == 0 || raster == 0 || image->width != static_cast<int>(width) ||
        image->height != static_cast<int>(height) || tooLarge) {
        reportSizes(path);
        return -1;
    }
    if (palette) {
        std::vector<uint32_t> rgba;
        rgba.resize(static_cast<size_t>(pixels));
        if (!TIFFReadRGBAImage(tif, width, height, rgba.data(), 0)) {
            zpdf_GlobalError(2, "zorPDFLib TIFFReadRGBAImage", "Cannot read image: %s", path);
            return -1;
        }
        // The raster's first row is the image's last.
        data.resize(static_cast<size_t>(pixels) * 3);
        unsigned char* out = data.data();
        for (uint32_t r = 0; r < height; ++r) {
            const uint32_t* in = rgba.data() + static_cast<uint64_t>(height - 1 - r) * width;
            for (uint32_t x = 0; x < width; ++x) {
                *out++ = static_cast<unsigned char>(TIFFGetR(in[x]));
                *out++ = static_cast<unsigned char>(TIFFGetG(in[x]));
                *out++ = static_cast<unsigned char>(TIFFGetB(in[x]));
            }
        }
        image->bitsPerComponent = 8;
        image->components = 3;
        return 0;
    }
    if (planar == PLANARCONFIG_CONTIG || samples == 1) {
        data.resize(static_cast<size_t>(height * scanline));
        if (!readRows(tif, data.data(), scanline, height, 0, path))
            return -1;
    } else {
        std::vector<std::vector<unsigned char>> planes(samples);
        for (uint16_t p = 0; p < samples; ++p) {
            planes[p].resize(static_cast<size_t>(height * scanline));
            if (!readRows(tif, planes[p].data(), scanline, height, p, path))
                return -1;
        }
        data.assign(static_cast<size_t>(height * raster), 0);
        for (uint32_t r = 0; r < height; ++r)
            interleave(planes, scanline, r, width, bits, data.data() + r * raster);
    }
    // PDF samples of 16 bits are big-endian; the library gives host order.
    if (bits == 16) {
        const uint16_t probe = 1;
        if (*reinterpret_cast<const unsigned char*>(&probe) == 1)
            TIFFSwabArrayOfShort(reinterpret_cast<uint16_t*>(data.data()), static_cast<tmsize_t>(data.size() / 2));
    }
    return 0;
}

// Decoded samples encoded again as the document asks.
int encode(_zpdf_doc* doc, _zpdf_image* image, std::vector<unsigned char>& data, unsigned char** out)
{
    const int64_t size = static_cast<int64_t>(data.size());
    unsigned char* packed = nullptr;
    int64_t packedLength = 0;
    const int resolution = zpdfEncoderResolution(image->xResolution);
    if (image->bitsPerComponent == 8 && (image->components == 1 || image->components == 3) &&
        zpdf_dct_compress(doc, image->width, image->height, resolution, image->components, doc->jpegQuality,
                          data.data(), size, &packed, &packedLength) == 0) {
        image->compression = COMPRESSION_JPEG;
    } else if (image->bitsPerComponent == 1 && image->components == 1 &&
               zpdf_ccitt_fax_compress(doc, image->width, image->height, resolution, 2, data.data(), size, &packed,
                                       &packedLength) == 0) {
        image->compression = COMPRESSION_CCITTFAX4;
        image->stripCount = 1;
        noteFaxData(image);
    } else if (zpdfFlate(data.data(), size, "ZLIB compress TIFF", &packed, &packedLength)) {
        image->compression = COMPRESSION_ADOBE_DEFLATE;
    }
    if (packed == nullptr) // zlib failed (reported): the samples go as they are
        return handOver(data.data(), data.size(), out, image);
    *out = packed;
    image->length = packedLength;
    return 0;
}

int readData(_zpdf_doc* doc, TIFF* tif, _zpdf_image* image, unsigned char** out, int compress)
{
    const char* path = image->fileName;
    if (!supportedLayout(tif, path))
        return -1;
    const uint64_t fileSize = _zpdf_getFileSize(path);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    image->stripCount = static_cast<int>(std::min<uint32_t>(strips, INT32_MAX));
    uint16_t predictor = 1;
    if (image->compression == COMPRESSION_LZW)
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    // Floating-point differencing has no PDF predictor: such LZW data are
    // decoded.
    const bool floatLZW = predictor == 3;
    if (zpdf_isPassThroughDataFormat(image->compression, image->stripCount) && !floatLZW) {
        if (strips == 1) {
            const int r = readOneStrip(tif, image, out, fileSize);
            if (r != -2)
                return r;
        }
        return joinJPEGStrips(tif, image, out, fileSize);
    }
    if (image->compression == COMPRESSION_LZW && strips > 1) {
        zpdf_GlobalError(1, ZPDF_MODULE, "LZW-compressed TIFF is not supported, file: %s", path);
        return -1;
    }
    std::vector<unsigned char> data;
    if (decode(tif, image, data, fileSize) < 0)
        return -1;
    // The samples are plain now, whatever the file's compression was.
    image->compression = COMPRESSION_NONE;
    if (!compress)
        return handOver(data.data(), data.size(), out, image);
    return encode(doc, image, data, out);
}

} // namespace

const zorTIFFHandlers* zpdfTIFFHandlers(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return nullptr;
    if (doc->tiffFile == nullptr) {
        doc->tiffFile = new (std::nothrow) _zpdf_tiff_file;
        if (doc->tiffFile == nullptr)
            return nullptr;
    }
    doc->tiffFile->handlers = {forwardError, forwardWarning, nullptr, nullptr, doc};
    return &doc->tiffFile->handlers;
}

void zpdfFreeTIFFFile(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    delete doc->tiffFile;
    doc->tiffFile = nullptr;
}

extern "C" {

int zpdf_isPassThroughDataFormat(int compression, int strips)
{
    if ((compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_LZW) && strips == 1)
        return 1;
    return compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG ? 1 : 0;
}

int zpdf_readTIFFheader(_zpdf_doc* doc, const char* path, _zpdf_image* image)
{
    return _zpdf_readTIFFheader(doc, path, image);
}

int _zpdf_readTIFFheader(_zpdf_doc* doc, const char* path, _zpdf_image* image)
{
    if (path == nullptr || image == nullptr)
        return -1;
    TIFFHandle owned;
    Opened outcome;
    TIFF* tif = openAt(doc, path, image->selectedImage, owned, outcome);
    if (outcome == Opened::noFile) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Can't open TIFF file (possibly an invalid file): %s", path);
        return -1;
    }
    if (outcome == Opened::noDirectory)
        return reportDirectory(image->selectedImage, path) ? 0 : -1;
    if (!supportedLayout(tif, path))
        return -1;
    uint16_t photometric = 0, orientation = 1, bits = 1, samples = 1, compression = COMPRESSION_NONE,
             unit = RESUNIT_INCH;
    uint32_t width = 0, height = 0;
    float xResolution = 0, yResolution = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = 0;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation) || orientation == 0 || orientation > 8)
        orientation = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit) || unit != RESUNIT_CENTIMETER)
        unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
    // Sizes that do not fit the record's ints cannot be written.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        reportSizes(path);
        return -1;
    }
    image->photometric = photometric;
    image->orientation = orientation;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->bitsPerComponent = bits;
    image->components = samples;
    image->compression = compression;
    image->resolutionUnit = unit;
    image->xResolution = xResolution;
    image->yResolution = yResolution;
    if (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4) {
        image->bitsPerComponent = 1;
        image->components = 1;
        if (image->photometric > 1)
            image->photometric = 0;
    } else if (image->photometric > 8) {
        image->photometric = 0;
    }
    image->stripCount = static_cast<int>(std::min<uint32_t>(TIFFNumberOfStrips(tif), INT32_MAX));
    noteStoredStrip(doc, tif, image);
    return 0;
}

int zpdf_readTIFFimageData(_zpdf_doc* doc, unsigned char** out, _zpdf_image* image, int compress)
{
    return _zpdf_readTIFFimageData(doc, out, image, compress);
}

int _zpdf_readTIFFimageData(_zpdf_doc* doc, unsigned char** out, _zpdf_image* image, int compress)
{
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (doc == nullptr || image == nullptr || image->fileName == nullptr)
        return -1;
    if (readNotedStrip(doc, image, out) == 0)
        return 0;
    TIFFHandle owned;
    Opened outcome;
    TIFF* tif = openAt(doc, image->fileName, image->selectedImage, owned, outcome);
    if (outcome == Opened::noFile)
        return -1;
    if (outcome == Opened::noDirectory)
        return reportDirectory(image->selectedImage, image->fileName) ? 0 : -1;
    const int result = readData(doc, tif, image, out, compress);
    if (result < 0) {
        std::free(*out);
        *out = nullptr;
    }
    return result;
}

} // extern "C"
