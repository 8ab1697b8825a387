// One JPEG stream out of the strips of a JPEG-compressed TIFF, so that PDF can
// show the image with DCTDecode without decoding it: the tables go in front,
// the first strip's frame header is made to cover the whole image, a restart
// interval of one strip is declared, and the entropy-coded data of the
// strips follow each other separated by restart markers (RST0 to RST7, then
// RST0 again). Old-style JPEG without an interchange stream gets its whole
// header built from the tags; those tags hold file offsets of the tables,
// which are read from the file itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "zpdfPrivate.h"

namespace {

// Lossless JPEG parameters, which the TIFF library does not hand out.
const uint16_t tagLosslessPredictors = 517;
const uint16_t tagPointTransforms = 518;
// More table offsets than this are not a JPEG's (4 tables of each kind).
const uint64_t maxTableOffsets = 16;

// JPEG marker segments store their lengths and dimensions high byte first, whatever byte order the
// TIFF around them uses.
uint32_t big16(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// Every write to the output stream ends up here. The stream takes a 32-bit count, so a larger one
// is refused before the cast could cut it short; a zero return from the stream means success.
bool put(_zpdf_memoryStream* out, const void* data, int64_t count)
{
    if (count < 0 || count > INT32_MAX)
        return false;
    return zpdf_writeMemoryStream(out, data, static_cast<int32_t>(count)) == 0;
}

bool putBytes(_zpdf_memoryStream* out, std::initializer_list<unsigned> bytes)
{
    // Room for 16 bytes, with no check in the loop: the longest list passed in this file has
    // seven, and a longer header must be split over several calls.
    unsigned char buffer[16];
    size_t n = 0;
    for (unsigned b : bytes)
        buffer[n++] = static_cast<unsigned char>(b);
    return put(out, buffer, static_cast<int64_t>(n));
}

bool putShort(_zpdf_memoryStream* out, uint32_t value)
{
    return putBytes(out, {(value >> 8) & 0xFF, value & 0xFF});
}

// DRI with the interval of one strip; false when it does not fit 16 bits.
bool putRestartInterval(_zpdf_memoryStream* out, uint64_t interval)
{
    if (interval == 0 || interval > 0xFFFF)
        return false;
    return putBytes(out, {0xFF, 0xDD, 0x00, 0x04}) && putShort(out, static_cast<uint32_t>(interval));
}

// The first table bytes of a Huffman table at an offset: 16 counts, then as
// many symbols as they add up to.
bool readHuffmanTable(const char* path, uint64_t offset, std::vector<unsigned char>& table)
{
    if (!zpdfReadFileAt(path, offset, 16, table))
        return false;
    size_t symbols = 0;
    for (int i = 0; i < 16; ++i)
        symbols += table[static_cast<size_t>(i)];
    // A table of more than 256 symbols codes no byte values.
    if (symbols > 256)
        return false;
    std::vector<unsigned char> rest;
    // The sixteen counts were just read from inside the file, so offset + 16 cannot wrap around.
    if (symbols > 0 && !zpdfReadFileAt(path, offset + 16, symbols, rest))
        return false;
    // Counts followed by symbols is also the layout of a DHT segment, so the table can be written
    // later without rearranging.
    table.insert(table.end(), rest.begin(), rest.end());
    return true;
}

bool putHuffmanTable(_zpdf_memoryStream* out, unsigned id, const std::vector<unsigned char>& table)
{
    // The segment length counts its own two bytes and the id byte besides the table: 16 counts and
    // 12 symbols make 28 bytes, declared as 31. The id has the table class in its high nibble (0
    // for DC, 1 for AC) and the table number in the low one.
    return putBytes(out, {0xFF, 0xC4}) && putShort(out, static_cast<uint32_t>(table.size()) + 3) &&
           putBytes(out, {id}) && put(out, table.data(), static_cast<int64_t>(table.size()));
}

} // namespace

// Counts the MCUs in one strip, which is the unit DRI is given in. An MCU spans 8 * h by 8 * v
// pixels, h and v being the largest sampling factors of the image.
uint64_t zpdfRestartInterval(uint64_t width, uint64_t rows, uint64_t h, uint64_t v)
{
    // A sampling factor of zero is taken as one, since both divide below.
    h = std::max<uint64_t>(h, 1);
    v = std::max<uint64_t>(v, 1);
    // Both divisions round up, because a partly filled MCU is coded whole. For a width of 1000, 16
    // rows and 2 by 2 sampling: (1000 + 15) / 16 = 63 across and (16 + 15) / 16 = 1 down, so the
    // interval is 63.
    return ((width + 8 * h - 1) / (8 * h)) * ((rows + 8 * v - 1) / (8 * v));
}

bool zpdfReadOpenFileAt(FILE* file, uint64_t size, uint64_t offset, uint64_t length, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // Comparing length with size - offset, after offset is known to be within size, avoids the
    // overflow that offset + length could have with values taken from the file.
    if (file == nullptr || offset > size || length > size - offset)
        return false;
    bytes.resize(static_cast<size_t>(length));
    // A failed seek or a short read leaves the vector empty, so a caller does not see part of the
    // data.
    const bool ok = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                    std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok)
        bytes.clear();
    return ok;
}

bool zpdfReadFileAt(const char* path, uint64_t offset, uint64_t length, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    const uint64_t size = path != nullptr ? _zpdf_getFileSize(path) : 0;
    // The range is checked before the vector is sized, so a bogus length from a tag costs no
    // allocation; a file that fails to open is caught by the null test in zpdfReadOpenFileAt.
    if (offset > size || length > size - offset)
        return false;
    FILE* f = std::fopen(path, "rb");
    const bool ok = zpdfReadOpenFileAt(f, size, offset, length, bytes);
    if (f != nullptr)
        std::fclose(f);
    return ok;
}

// Walks the raw directory itself and returns the tag's numbers widened to 64 bits. On true there
// is at least one value, which is why the callers may use element 0 without a test.
bool zpdfReadIFDTag(const char* path, uint64_t directory, uint16_t tag, std::vector<uint64_t>& values)
{
    values.clear();
    std::vector<unsigned char> head;
    if (!zpdfReadFileAt(path, 0, 8, head))
        return false;
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M'))
        return false;
    // Builds a number from the bytes in the file's order, lowest byte first. In an MM file the
    // bytes 01 02 are taken from the end: 02, then 01 shifted by 8, giving 0x0102.
    auto number = [little](const unsigned char* p, int size) {
        uint64_t n = 0;
        for (int i = 0; i < size; ++i)
            n |= static_cast<uint64_t>(p[little ? i : size - 1 - i]) << (8 * i);
        return n;
    };
    const uint64_t version = number(head.data() + 2, 2);
    // 42 marks a classic TIFF and 43 a BigTIFF, whose counts and offsets are 8 bytes wide.
    if (version != 42 && version != 43)
        return false;
    const bool big = version == 43;
    // An entry is a 2-byte tag, a 2-byte type, a count and a value field: 2 + 2 + 4 + 4 = 12 bytes
    // in a classic file, 2 + 2 + 8 + 8 = 20 in a BigTIFF.
    const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, fieldSize = big ? 8 : 4;
    std::vector<unsigned char> bytes;
    if (!zpdfReadFileAt(path, directory, static_cast<uint64_t>(countSize), bytes))
        return false;
    const uint64_t entries = number(bytes.data(), countSize);
    // Only the 8-byte count of a BigTIFF can exceed this; the limit keeps the table size computed
    // below small.
    if (entries > 0xFFFF)
        return false;
    std::vector<unsigned char> table;
    if (!zpdfReadFileAt(path, directory + static_cast<uint64_t>(countSize), entries * static_cast<uint64_t>(entrySize),
                        table))
        return false;
    for (uint64_t e = 0; e < entries; ++e) {
        const unsigned char* entry = table.data() + e * static_cast<uint64_t>(entrySize);
        if (number(entry, 2) != tag)
            continue;
        const uint64_t type = number(entry + 2, 2);
        const uint64_t count = number(entry + 4, big ? 8 : 4);
        // Unsigned integer types only: BYTE, SHORT, LONG and IFD, LONG8 and IFD8. Any other type
        // gets size 0 and is refused.
        const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 || type == 13 ? 4 : type == 16 || type == 18 ? 8 : 0;
        if (size == 0 || count == 0 || count > maxTableOffsets)
            return false;
        const uint64_t total = count * static_cast<uint64_t>(size);
        const unsigned char* data = entry + 4 + (big ? 8 : 4);
        std::vector<unsigned char> outside;
        // Values that fit stay in the entry itself; otherwise the field holds their file offset.
        // In a classic file two SHORTs (4 bytes) are in place, while three LONGs (12 bytes) lie
        // elsewhere.
        if (total > static_cast<uint64_t>(fieldSize)) {
            if (!zpdfReadFileAt(path, number(data, fieldSize), total, outside))
                return false;
            data = outside.data();
        }
        for (uint64_t i = 0; i < count; ++i)
            values.push_back(number(data + i * static_cast<uint64_t>(size), size));
        return true;
    }
    return false;
}

extern "C" {

// Walks the strip's segments up to its scan and appends what the joined stream needs. Returns 1
// once the scan data is written, 0 when the strip cannot be used and -1 when writing fails. Strips
// must come in order from index 0, since the first supplies the headers and the index picks the
// restart marker. The height is that of the whole image.
int zpdf_processJPEGStrip(const unsigned char* strip, int64_t* length, _zpdf_memoryStream* stream, int index,
                          int height)
{
    if (strip == nullptr || length == nullptr || stream == nullptr || index < 0)
        return 0;
    const int64_t size = *length;
    int64_t at = 1; // the code after the strip's first FF
    if (size < 2 || strip[0] != 0xFF)
        return 0;
    // At the top of each round, at points to a marker code, one past its FF.
    while (at < size) {
        const unsigned code = strip[at];
        // Fill bytes before a code, and the codes that carry no segment.
        if (code == 0xFF) {
            ++at;
            continue;
        }
        // SOI, TEM and the restart markers have no length field, so the step is just over the next
        // FF to its code. SOI is not copied.
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            at += 2;
            continue;
        }
        // Without an FF before the code the walk has lost the segments; the second test makes sure
        // both length bytes can be read.
        if (strip[at - 1] != 0xFF || at + 2 >= size)
            return 0;
        const int64_t segment = big16(strip + at + 1); // counts itself, not the marker
        const int64_t end = at + 1 + segment;          // first byte after the segment
        if (segment < 2 || end > size)
            return 0;
        const unsigned char* marker = strip + at - 1;
        switch (code) {
        case 0xC0: case 0xC1: case 0xC3: case 0xC9: case 0xCA:
            if (index == 0) {
                // Eight bytes reach just as far as the component count, and each component adds
                // three more, its sampling factors in the second.
                if (segment < 8)
                    return 0;
                const int components = strip[at + 8];
                if (segment < 8 + 3 * components)
                    return 0;
                unsigned hMax = 1, vMax = 1;
                for (int c = 0; c < components; ++c) {
                    const unsigned sampling = strip[at + 10 + 3 * c];
                    hMax = std::max(hMax, sampling >> 4);
                    vMax = std::max(vMax, sampling & 0x0F);
                }
                // The interval comes from the strip's own number of lines, read from the input and
                // not from the copy whose height is replaced below.
                const uint64_t interval =
                    zpdfRestartInterval(big16(strip + at + 6), big16(strip + at + 4), hMax, vMax);
                std::vector<unsigned char> frame(marker, marker + segment + 2);
                // The frame covers the whole image: its number of lines.
                frame[5] = static_cast<unsigned char>((height >> 8) & 0xFF);
                frame[6] = static_cast<unsigned char>(height & 0xFF);
                if (!put(stream, frame.data(), static_cast<int64_t>(frame.size())))
                    return -1;
                if (!putRestartInterval(stream, interval))
                    return 0;
            }
            break;
        case 0xC4: case 0xDB:
            if (!put(stream, marker, segment + 2))
                return -1;
            break;
        case 0xDA: {
            // Only the first strip's scan header is kept. Each later one gives way to a restart
            // marker, numbered by index - 1 modulo 8: strip 1 gets RST0, strip 8 RST7 and strip 9
            // RST0 again.
            const bool written = index == 0 ? put(stream, marker, segment + 2)
                                            : putBytes(stream, {0xFF, 0xD0u + static_cast<unsigned>((index - 1) % 8)});
            if (!written)
                return -1;
            int64_t dataEnd = size;
            // The strip's EOI is dropped, as it would end the image before the next strip. None is
            // written here in its place. The size test keeps the cut from reaching back into the
            // scan header.
            if (size - end >= 2 && strip[size - 2] == 0xFF && strip[size - 1] == 0xD9)
                dataEnd -= 2;
            return put(stream, strip + end, dataEnd - end) ? 1 : -1;
        }
        default:
            break;
        }
        // The next marker's FF should be at end, so its code is one further.
        at = end + 1;
    }
    // The strip ran out before any scan header appeared.
    return 0;
}

} // extern "C"

// Writes everything from SOI through the scan header, leaving the entropy-coded data to follow.
// Returns 0 on success, -1 for a null argument or a failed write, and a distinct lower number for
// each kind of missing or unsuitable tag or table.
int zpdf_prepareOJPEGHeader(TIFF* tif, _zpdf_image* image, _zpdf_memoryStream* stream)
{
    if (tif == nullptr || image == nullptr || stream == nullptr)
        return -1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (planar == PLANARCONFIG_SEPARATE)
        return -2;
    const char* path = TIFFFileName(tif);
    const uint64_t directory = TIFFCurrentDirOffset(tif);
    std::vector<uint64_t> proc, qTables, dcTables, acTables, predictors, transforms;
    if (!zpdfReadIFDTag(path, directory, TIFFTAG_JPEGPROC, proc))
        return -3;
    const bool baseline = proc[0] == JPEGPROC_BASELINE;
    if (!baseline && proc[0] != JPEGPROC_LOSSLESS)
        return -4;
    const int components = image->components;
    if (!zpdfReadIFDTag(path, directory, TIFFTAG_JPEGQTABLES, qTables))
        return -5;
    if (components < 0 || components > 4 || qTables.size() < static_cast<size_t>(components))
        return -6;
    // Baseline allows two Huffman tables of each class, so the components after the first share
    // the second; lossless has a DC table for each component and no AC tables.
    const size_t tables = baseline ? std::min(components, 2) : static_cast<size_t>(components);
    if (!zpdfReadIFDTag(path, directory, TIFFTAG_JPEGDCTABLES, dcTables) || dcTables.size() < tables)
        return -7;
    if (baseline && (!zpdfReadIFDTag(path, directory, TIFFTAG_JPEGACTABLES, acTables) || acTables.size() < tables))
        return -8;
    if (!baseline && !zpdfReadIFDTag(path, directory, tagLosslessPredictors, predictors))
        return -9;
    if (!baseline && !zpdfReadIFDTag(path, directory, tagPointTransforms, transforms))
        return -10;
    uint16_t h = 1, v = 1;
    // Without the tag the first component is taken as not subsampled.
    if (!TIFFGetField(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v))
        h = v = 1;

    // Every table is read before anything is written, so a table that
    // lies outside the file fails the header whole.
    std::vector<std::vector<unsigned char>> quant(static_cast<size_t>(components)), dc(tables), ac(tables);
    for (size_t i = 0; i < quant.size(); ++i)
        if (!zpdfReadFileAt(path, qTables[i], 64, quant[i]))
            return -6;
    for (size_t t = 0; t < tables; ++t) {
        if (!readHuffmanTable(path, dcTables[t], dc[t]))
            return -7;
        if (baseline && !readHuffmanTable(path, acTables[t], ac[t]))
            return -8;
    }

    // The frame length is 8 bytes plus 3 for each component, so 17 for three. The height is that
    // of the whole image, not of a strip.
    bool ok = putBytes(stream, {0xFF, 0xD8, 0xFF, baseline ? 0xC0u : 0xC3u, 0x00,
                                static_cast<unsigned>(3 * components + 8),
                                static_cast<unsigned>(image->bitsPerComponent)}) &&
              putShort(stream, static_cast<uint32_t>(image->height)) &&
              putShort(stream, static_cast<uint32_t>(image->width)) &&
              putBytes(stream, {static_cast<unsigned>(components)});
    // Only component 0 carries the subsampling factors, 2 by 2 giving 0x22; the others are 1 by 1.
    // Each component's number also selects its quantization table.
    for (int i = 0; i < components && ok; ++i)
        ok = i == 0 ? putBytes(stream, {0, static_cast<unsigned>((h << 4) | (v & 0x0F)), 0})
                    : putBytes(stream, {static_cast<unsigned>(i), 0x11, static_cast<unsigned>(i)});
    // 0x43 is 67: two length bytes, the id and 64 values of one byte each.
    for (int i = 0; i < components && ok; ++i)
        ok = putBytes(stream, {0xFF, 0xDB, 0x00, 0x43, static_cast<unsigned>(i)}) &&
             put(stream, quant[static_cast<size_t>(i)].data(), 64);
    for (size_t t = 0; t < tables && ok; ++t)
        ok = putHuffmanTable(stream, static_cast<unsigned>(t), dc[t]);
    for (size_t t = 0; t < tables && ok && baseline; ++t)
        ok = putHuffmanTable(stream, 0x10u | static_cast<unsigned>(t), ac[t]);
    // A single strip has no restart markers to announce. With several, an interval that does not
    // fit DRI fails the header.
    if (ok && image->stripCount > 1) {
        uint32_t rows = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        ok = putRestartInterval(stream, zpdfRestartInterval(static_cast<uint64_t>(image->width), rows, h, v));
    }
    ok = ok && putBytes(stream, {0xFF, 0xDA, 0x00, static_cast<unsigned>(2 * components + 6),
                                 static_cast<unsigned>(components)});
    for (int i = 0; i < components && ok; ++i) {
        // With three baseline components the table index t is 0, 1, 1, so the selector bytes are
        // 0x00, 0x11, 0x11. Lossless puts the component's own DC table in the high nibble and
        // leaves the low one zero.
        const unsigned t = static_cast<unsigned>(std::min<size_t>(static_cast<size_t>(i), tables - 1));
        ok = baseline ? putBytes(stream, {static_cast<unsigned>(i), (t << 4) | t})
                      : putBytes(stream, {static_cast<unsigned>(i), static_cast<unsigned>((i & 0x0F) << 4)});
    }
    // A baseline scan covers coefficients 0 to 63. In a lossless scan the same three bytes hold
    // the predictor, zero and the point transform; one value of each serves all components, taken
    // from the first.
    if (ok)
        ok = baseline ? putBytes(stream, {0x00, 0x3F, 0x00})
                      : putBytes(stream, {static_cast<unsigned>(predictors[0] & 0xFF), 0x00,
                                          static_cast<unsigned>(transforms[0] & 0x0F)});
    return ok ? 0 : -1;
}
