/*
 * Builds, copies, converts and saves bitmaps that each live in one heap block: header, colour
 * table, then pixels, with 1- and 4-bit rows padded to a whole byte and not to four bytes.
 * Creation first checks the sizes in 64 bits, then allocates the block, writes the header into it
 * and lets setPointers derive the table and pixel addresses from that header, so the header must
 * be in place first. New blocks pass the static size cap, and going over it or running out of
 * memory throws. Lookups on missing or out-of-range input return null, 0 or -1 instead. Headers,
 * tables and bitmaps handed back are new allocations that nothing here keeps or frees.
 */
#include "zorImgDIBUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgUtils.h"

unsigned long zorImgDIBUtils::maxDIBSize = zorImgDIBUtils::DEFAULT_MAX_DIB_SIZE;

namespace {
const uint32_t HEADER_SIZE = 40;
const uint64_t MAX_32 = 0xFFFFFFFFULL;

zorImgLogger* logger()
{
    return zorImgLogger::getLibraryLogger();
}

// Throws a pointer to a heap object, so a handler has to catch zorImgException* and not a
// reference. A size above the cap and a failed allocation both end here and look the same to the
// caller.
[[noreturn]] void throwNoMemory(const char* where)
{
    if (zorImgLogger* log = logger())
        log->logDebug("%s: Memory allocation failure", where);
    throw new zorImgException(__FILE__, __LINE__, MSG_NO_MEMORY, zorImgException::ZORIMG_SEVERITY_ERROR, true);
}

// Row size in bytes in 64 bits (no overflow for any 32-bit width).
uint64_t rowSize64(uint64_t width, int bpp)
{
    if (bpp <= 0)
        return 0;
    uint64_t bits = width * static_cast<uint64_t>(bpp);
    // Rounds up to a whole byte: 10 pixels of 1 bit are 10 bits, 10 / 8 + 1 = 2 bytes; 3 pixels of
    // 4 bits are 12 bits, also 2 bytes. This must give the same result as getScanlineSize, which
    // rowOf uses to find rows.
    if ((bpp == 1 || bpp == 4) && bits % 8 != 0)
        return (bits / 8 + 1) * 8 / static_cast<uint64_t>(bpp) * static_cast<uint64_t>(bpp) / 8;
    return bits / 8;
}

// A new zeroed block, or message 21 when it cannot be had.
// A block of size bytes, its first zeroed bytes zeros (all of them unless
// given).
unsigned char* newBlock(uint64_t size, const char* where, uint64_t zeroed = UINT64_MAX)
{
    // The cap is checked before the allocation, so an absurd size read from a header never reaches
    // new.
    zorImgDIBUtils::requireDIBSize(size, where);
    unsigned char* block = new (std::nothrow) unsigned char[size];
    if (block == nullptr)
        throwNoMemory(where);
    // The default for zeroed is the largest 64-bit value, so min picks size and the whole block is
    // cleared. With a smaller value the bytes after it stay uninitialised.
    std::memset(block, 0, static_cast<size_t>(std::min(size, zeroed)));
    return block;
}

// Depths the bitmap supports: the next of the listed ones, 0 above them.
int normalisedDepth(int bpp, const int* depths, int n)
{
    // Relies on depths being in ascending order: 2 becomes 4 and 16 becomes 24. Zero and negative
    // values become the first entry, 1.
    for (int i = 0; i < n; ++i)
        if (bpp <= depths[i])
            return depths[i];
    return 0;
}

// The pixel bytes of a width x height bitmap; message 21 when they do not
// fit the header's 32-bit fields or the whole block exceeds the size cap.
uint32_t checkedImageSize(uint64_t width, uint64_t height, int depth, const char* where)
{
    uint64_t rowSize = rowSize64(width, depth);
    // Dividing the limit by height avoids a product that could overflow, and height 0 is let
    // through first so that it is never a divisor. The limit on width also keeps width times depth
    // well inside 64 bits.
    bool fits = width <= INT32_MAX && height <= INT32_MAX && (height == 0 || rowSize <= MAX_32 / height);
    // A size that does not fit counts as 0 here, which keeps the sum below meaningful; the !fits
    // test still rejects it.
    uint64_t imageSize = fits ? rowSize * height : 0;
    uint64_t blockSize = imageSize + 4 * static_cast<uint64_t>(zorImgDIBUtils::getDIBNumColors(depth)) + HEADER_SIZE;
    if (!fits || imageSize > MAX_32 || blockSize > zorImgDIBUtils::getMaxDIBSize())
        throwNoMemory(where);
    return static_cast<uint32_t>(imageSize);
}

// Resolutions in pixels per inch; the header holds pixels per metre.
void fillHeader(tagBITMAPINFOHEADER* header, uint64_t width, uint64_t height, int depth, uint32_t imageSize,
                int xResolution, int yResolution)
{
    header->biSize = HEADER_SIZE;
    header->biWidth = static_cast<int32_t>(width);
    header->biHeight = static_cast<int32_t>(height);
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(depth);
    header->biCompression = 0;
    header->biSizeImage = imageSize;
    // An inch is 0.0254 m, so 300 pixels per inch become about 11811 pixels per metre.
    header->biXPelsPerMeter = zorImgUtils::roundOff(static_cast<float>(xResolution) / 0.0254f);
    header->biYPelsPerMeter = zorImgUtils::roundOff(static_cast<float>(yResolution) / 0.0254f);
    header->biClrUsed = static_cast<uint32_t>(zorImgDIBUtils::getDIBNumColors(depth));
    header->biClrImportant = 0;
}

// Sets all four pointers of dib into the one block, so only Buffer is an address that can be
// freed. It reads biSize and biBitCount from the block, which must therefore already hold a filled
// header. With a 40-byte header at 8 bits the table starts at 40 and the pixels at 40 + 4 * 256 =
// 1064.
void setPointers(_zorImgDIB* dib, unsigned char* block)
{
    dib->Buffer = block;
    dib->Header = reinterpret_cast<tagBITMAPINFOHEADER*>(block);
    dib->ColorTable = reinterpret_cast<_zorRGBQuad*>(block + dib->Header->biSize);
    dib->Bits = block + dib->Header->biSize + 4 * zorImgDIBUtils::getDIBNumColors(dib->Header->biBitCount);
}

void setGray(_zorRGBQuad& q, unsigned char v)
{
    q.Blue = v;
    q.Green = v;
    q.Red = v;
}

bool isIndexedDepth(int bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8;
}

} // namespace

void zorImgDIBUtils::requireDIBSize(uint64_t size, const char* where)
{
    if (size > getMaxDIBSize())
        throwNoMemory(where);
}

// Depths without a colour table give 0, so the size and offset sums elsewhere need no special case
// for them.
int zorImgDIBUtils::getDIBNumColors(int bpp)
{
    switch (bpp) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// The width in pixels once the row is padded to a whole byte: 10 pixels at 1 bit give (10 / 8 + 1)
// * 8 = 16, and 3 pixels at 4 bits give (12 / 8 + 1) * 8 / 4 = 4. Other depths keep their width.
int zorImgDIBUtils::getByteAlignedWidth(int width, int bpp)
{
    if ((bpp == 1 || bpp == 4) && (static_cast<int64_t>(width) * bpp) % 8 != 0)
        return static_cast<int>((static_cast<int64_t>(width) * bpp / 8 + 1) * 8 / bpp);
    return width;
}

// Bytes per row, with no padding to four bytes: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24
// bits.
int zorImgDIBUtils::getScanlineSize(int width, int bpp)
{
    return static_cast<int>(static_cast<int64_t>(bpp) * getByteAlignedWidth(width, bpp) / 8);
}

// The size of the whole block, not just the pixels: 10 x 5 at 1 bit is 5 * 2 pixel bytes + 2 * 4
// table bytes + 40 = 58.
unsigned long zorImgDIBUtils::getDIBDataLength(int bpp, int width, int height)
{
    return static_cast<unsigned long>(static_cast<int64_t>(height) * getScanlineSize(width, bpp) +
                                      4 * getDIBNumColors(bpp) + HEADER_SIZE);
}

// Takes the sizes from the header's own fields and does not recompute them from width and height.
// copyDIB and writeDIB read this many bytes from Buffer, so whoever changes biSize or biSizeImage
// must keep them true to the block.
unsigned long zorImgDIBUtils::getDIBDataLength(const _zorImgDIB* dib)
{
    if (dib == nullptr || dib->Header == nullptr)
        return 0;
    return 4UL * static_cast<unsigned long>(getDIBNumColors(dib->Header->biBitCount)) + dib->Header->biSize +
           dib->Header->biSizeImage;
}

// ---------------------------------------------------------------------------
// Colour tables
// ---------------------------------------------------------------------------

_zorRGBQuad* zorImgDIBUtils::getGrayColorTable(int count, bool ascending)
{
    if (count <= 0)
        return nullptr;
    _zorRGBQuad* table = new _zorRGBQuad[count]();
    // The step is a whole number: 16 entries step by 17 and 256 entries by 1, both ending at 255.
    // When count - 1 does not divide 255 the ramp stops short: 100 entries step by 2 and end at
    // 198.
    int step = count > 1 ? 255 / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        int g = static_cast<int>(static_cast<float>(i) * static_cast<float>(step));
        setGray(table[i], static_cast<unsigned char>(ascending ? g : 255 - g));
    }
    return table;
}

_zorRGBQuad* zorImgDIBUtils::getGrayColorTable(int count, const _zorRGBQuad* source)
{
    if (source == nullptr || count <= 0)
        return nullptr;
    _zorRGBQuad* table = new _zorRGBQuad[count]();
    for (int i = 0; i < count; ++i) {
        unsigned char g = 0;
        zorImgUtils::rgb2gs(source[i].Red, source[i].Green, source[i].Blue, &g);
        setGray(table[i], g);
    }
    return table;
}

// A ramp from color to white, with red in the lowest byte of color, then green, then blue.
// Ascending puts color itself at index 0; otherwise it sits at the last index and white comes
// first.
_zorRGBQuad* zorImgDIBUtils::getGradientColorTable(unsigned long color, int count, bool ascending)
{
    if (count <= 0)
        return nullptr;
    _zorRGBQuad* table = new _zorRGBQuad[count]();
    float r = static_cast<float>(color & 0xFF);
    float g = static_cast<float>((color >> 8) & 0xFF);
    float b = static_cast<float>((color >> 16) & 0xFF);
    // A single entry would divide by zero; with 1 instead, the loop runs once with fi 0 and stores
    // color itself.
    float steps = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    float rs = (255 - r) / steps, gs = (255 - g) / steps, bs = (255 - b) / steps;
    for (int i = 0; i < count; ++i) {
        _zorRGBQuad& q = table[ascending ? i : count - 1 - i];
        float fi = static_cast<float>(i);
        q.Red = static_cast<unsigned char>(static_cast<int>(fi * rs + r));
        q.Green = static_cast<unsigned char>(static_cast<int>(fi * gs + g));
        q.Blue = static_cast<unsigned char>(static_cast<int>(fi * bs + b));
    }
    return table;
}

_zorRGBQuad* zorImgDIBUtils::getCMYKColorTableFor4BPP()
{
    // The four bytes of an entry hold C, M, Y, K in this order.
    _zorRGBQuad* table = new _zorRGBQuad[16]();
    for (int i = 0; i < 16; ++i) {
        // The entry is filled as four raw bytes, so the Blue, Green and Red field names do not
        // describe its contents until one of the two functions below converts it.
        unsigned char* cmyk = reinterpret_cast<unsigned char*>(&table[i]);
        // The highest bit of the index is C and the lowest K: index 9, binary 1001, gives C 255, M
        // 0, Y 0, K 255.
        for (int c = 0; c < 4; ++c)
            cmyk[c] = (i >> (3 - c)) & 1 ? 255 : 0;
    }
    return table;
}

_zorRGBQuad* zorImgDIBUtils::getRGBColorTableFor4BPPCMYK()
{
    _zorRGBQuad* table = getCMYKColorTableFor4BPP();
    for (int i = 0; i < 16; ++i) {
        const unsigned char* cmyk = reinterpret_cast<const unsigned char*>(&table[i]);
        unsigned char r, g, b;
        zorImgUtils::cmyk2rgb(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &r, &g, &b);
        // Converts the table in place: from here on the entry holds ordinary colour fields and no
        // longer C, M, Y, K.
        table[i] = _zorRGBQuad{b, g, r, 0};
    }
    return table;
}

_zorRGBQuad* zorImgDIBUtils::getGSColorTableFor4BPPCMYK()
{
    _zorRGBQuad* table = getCMYKColorTableFor4BPP();
    for (int i = 0; i < 16; ++i) {
        const unsigned char* cmyk = reinterpret_cast<const unsigned char*>(&table[i]);
        unsigned char gray;
        zorImgUtils::cmyk2gs(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &gray);
        table[i] = _zorRGBQuad{gray, gray, gray, 0};
    }
    return table;
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

unsigned char zorImgDIBUtils::getPixelIndex(const unsigned char* row, int x, int bpp)
{
    // Only null and negative x are caught. The row's length is unknown here, so the caller must
    // keep x inside it; the overload taking a bitmap does so through rowOf.
    if (row == nullptr || x < 0)
        return 0;
    switch (bpp) {
    // The leftmost pixel is the highest bit: x 10 lies in byte 1, shifted right by 7 - 2 = 5. At 4
    // bits the even pixel is the high half of its byte.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8: return row[x];
    default: return 0;
    }
}

// Changes only the pixel's own bits and keeps its neighbours in the same byte. An index too large
// for the depth loses its high bits: 0x1F is stored as 0x0F at 4 bits.
void zorImgDIBUtils::setPixelIndex(unsigned char* row, int x, int bpp, unsigned char index)
{
    if (row == nullptr || x < 0)
        return;
    switch (bpp) {
    case 1: {
        unsigned char bit = static_cast<unsigned char>(0x80 >> (x % 8));
        row[x / 8] = static_cast<unsigned char>((index & 1) ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4:
        if (x % 2 == 0)
            row[x / 2] = static_cast<unsigned char>((row[x / 2] & 0x0F) | (index & 0x0F) << 4);
        else
            row[x / 2] = static_cast<unsigned char>((row[x / 2] & 0xF0) | (index & 0x0F));
        break;
    case 8:
        row[x] = index;
        break;
    default:
        break;
    }
}

namespace {
// The row holding pixel (x, y) of dib, or null outside the bitmap.
unsigned char* rowOf(const _zorImgDIB* dib, int x, int y)
{
    // This is the bounds check for the two bitmap overloads below, since the row versions they
    // call do not know the width.
    if (dib == nullptr || dib->Header == nullptr || dib->Bits == nullptr || x < 0 || y < 0 ||
        x >= dib->Header->biWidth || y >= dib->Header->biHeight)
        return nullptr;
    int bpp = dib->Header->biBitCount;
    if (!isIndexedDepth(bpp))
        return nullptr;
    // Depth 8 rows are the width; depths 1 and 4 the byte-padded row size.
    int64_t size = bpp == 8 ? dib->Header->biWidth : zorImgDIBUtils::getScanlineSize(dib->Header->biWidth, bpp);
    // Row 0 is at the start of Bits and y counts forward in memory. The product is taken in 64
    // bits because a large bitmap's offset can exceed an int.
    return dib->Bits + static_cast<int64_t>(y) * size;
}
} // namespace

unsigned char zorImgDIBUtils::getPixelIndex(const _zorImgDIB* dib, int x, int y)
{
    const unsigned char* row = rowOf(dib, x, y);
    // Returns 0 for a pixel outside the bitmap or a depth without indices, which cannot be told
    // apart from a real index 0.
    return row != nullptr ? getPixelIndex(row, x, dib->Header->biBitCount) : 0;
}

void zorImgDIBUtils::setPixelIndex(_zorImgDIB* dib, int x, int y, unsigned char index)
{
    unsigned char* row = rowOf(dib, x, y);
    if (row != nullptr)
        setPixelIndex(row, x, dib->Header->biBitCount, index);
}

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------

_zorImgDIB* zorImgDIBUtils::copyDIB(_zorImgDIB** out, unsigned char* block)
{
    // Despite the name nothing is copied: the new record points into block, which must begin with
    // a filled header and stay allocated as long as the record is used. out is optional and
    // receives the same pointer as the result; on null input it is left untouched.
    if (block == nullptr)
        return nullptr;
    _zorImgDIB* dib = new _zorImgDIB();
    setPointers(dib, block);
    if (out != nullptr)
        *out = dib;
    return dib;
}

_zorImgDIB* zorImgDIBUtils::copyDIB(_zorImgDIB** out, const _zorImgDIB* source)
{
    zorImgLogger::traceCall("zorImgDIBUtils", "copyDIB");
    if (source == nullptr || source->Buffer == nullptr || source->Header == nullptr)
        return nullptr;
    unsigned long length = getDIBDataLength(source);
    unsigned char* block = newBlock(length, "zorImgDIBUtils::copyDIB()");
    // Header, table and pixels are copied in one go, which requires source to be one contiguous
    // block starting at Buffer. The wrapper called next computes fresh pointers, so the copy
    // shares nothing with source.
    std::memcpy(block, source->Buffer, length);
    return copyDIB(out, block);
}

tagBITMAPINFOHEADER* zorImgDIBUtils::createDIBHeader(unsigned long width, unsigned long height, int bpp,
                                                     int xResolution, int yResolution, tagBITMAPINFOHEADER** out)
{
    // With 24 as the greatest depth, a request for 32 or 48 bits finds no match and ends up as 4
    // with a warning. Callers needing deeper bitmaps must use the overload that takes maxDepth.
    return createDIBHeader(width, height, bpp, xResolution, yResolution, out, 24, "zorImgDecoder");
}

tagBITMAPINFOHEADER* zorImgDIBUtils::createDIBHeader(unsigned long width, unsigned long height, int bpp,
                                                     int xResolution, int yResolution, tagBITMAPINFOHEADER** out,
                                                     int maxDepth, const char* owner)
{
    zorImgLogger::traceCall("zorImgDIBUtils", "createDIBHeader");
    static const int depths[] = {1, 4, 8, 24, 32, 48};
    int n = 0;
    // Counts the depths allowed by maxDepth: 24 gives n = 4. The index test comes first so that
    // depths is never read past its end.
    while (n < 6 && depths[n] <= maxDepth)
        ++n;
    int depth = normalisedDepth(bpp, depths, n);
    if (depth == 0) {
        if (zorImgLogger* log = logger())
            log->logWarn("\t\t%s::createDIBHeader() Invalid BitsPerPixel:%d. BitsPerPixel set as 4.", owner, bpp);
        depth = 4;
    }
    // Sizes in 64 bits: a bitmap whose sizes do not fit the header's fields,
    // or above the cap, fails before anything is allocated.
    uint32_t imageSize = checkedImageSize(width, height, depth, "zorImgDIBUtils::createDIBHeader()");
    uint64_t rowSize = rowSize64(width, depth);
    int colors = getDIBNumColors(depth);
    tagBITMAPINFOHEADER* header = new tagBITMAPINFOHEADER();
    fillHeader(header, width, height, depth, imageSize, xResolution, yResolution);
    if (zorImgLogger* log = logger()) {
        log->logDebug("\t\tWidth=>%ld", static_cast<long>(width));
        log->logDebug("\t\tHeight=>%ld", static_cast<long>(height));
        log->logDebug("\t\tBPP=>%d", depth);
        log->logDebug("\t\tResolution=>%d", xResolution);
        log->logDebug("\t\tColorCount=>%d", colors);
        log->logDebug("\t\tScanlineSize=>%d", static_cast<int>(rowSize));
        log->logDebug("\t\tDIBImageSize=>%d", static_cast<int>(4 * colors + imageSize + HEADER_SIZE));
    }
    // out and the return value are the same single header, so it must be deleted once only.
    if (out != nullptr)
        *out = header;
    return header;
}

_zorImgDIB* zorImgDIBUtils::createDIB(const tagBITMAPINFOHEADER* header, int colorCount,
                                      const _zorRGBQuad* colorTable, int photometric, bool filled)
{
    zorImgLogger::traceCall("zorImgDIBUtils", "createDIB");
    if (header == nullptr)
        return nullptr;
    int depth = header->biBitCount;
    int colors = getDIBNumColors(depth);
    // A header smaller than its own record would leave the table inside it.
    uint64_t headerSize = header->biSize < HEADER_SIZE ? HEADER_SIZE : header->biSize;
    // The pixel size is taken from biSizeImage as given, so a caller who builds the header by hand
    // must have set it to cover all rows.
    uint64_t size = headerSize + 4 * static_cast<uint64_t>(colors) + header->biSizeImage;
    // The pels are filled below: only the header and the table start as
    // zeros.
    unsigned char* block = newBlock(size, "zorImgDIBUtils::createDIB()", headerSize + 4 * static_cast<uint64_t>(colors));
    // Exactly 40 bytes are copied even if biSize is larger; the extra header bytes stay zero.
    // biSize is then written back, before setPointers uses it to place the table.
    std::memcpy(block, header, HEADER_SIZE);
    reinterpret_cast<tagBITMAPINFOHEADER*>(block)->biSize = static_cast<uint32_t>(headerSize);
    _zorImgDIB* dib = new _zorImgDIB();
    setPointers(dib, block);
    // Copies no more entries than the depth can hold. A shorter table leaves the rest as zeros:
    // 200 colours at 8 bits leave entries 200 to 255 black. A 1-bit bitmap ignores colorTable and
    // gets its two colours from photometric below.
    if ((depth == 4 || depth == 8) && colorCount > 0 && colorTable != nullptr)
        std::memcpy(dib->ColorTable, colorTable, 4 * static_cast<size_t>(colorCount < colors ? colorCount : colors));
    if (depth == 1) {
        // Index 0 is black when black is zero, else white.
        _zorRGBQuad black{0, 0, 0, 0}, white{255, 255, 255, 255};
        dib->ColorTable[0] = photometric == 1 ? black : white;
        dib->ColorTable[1] = photometric == 1 ? white : black;
    }
    // Byte 255 is the highest index at 4 and 8 bits and white at 24, while a 1-bit bitmap is
    // filled with index 0. Without filled the pixels are uninitialised, so the caller must write
    // them before reading.
    if (filled)
        std::memset(dib->Bits, depth == 1 ? 0 : 255, header->biSizeImage);
    return dib;
}

_zorImgDIB* zorImgDIBUtils::createDIB(unsigned long width, unsigned long height, int bpp, int xResolution,
                                      int yResolution, int colorCount, const _zorRGBQuad* colorTable,
                                      int photometric, bool filled)
{
    tagBITMAPINFOHEADER* header = nullptr;
    createDIBHeader(width, height, bpp, xResolution, yResolution, &header);
    // createDIB copies the header into its block, so this one is temporary; the owner frees it
    // even when createDIB throws.
    std::unique_ptr<tagBITMAPINFOHEADER> owned(header);
    return createDIB(header, colorCount, colorTable, photometric, filled);
}

// color carries red in its lowest byte, so 0xFF0000 looks for pure blue. The first equal entry
// wins. A colour not in the table gives 0, the same as a match at entry 0, while -1 means there is
// no table to search.
int zorImgDIBUtils::getColorTableIndex(const _zorImgDIB* dib, unsigned long color)
{
    if (dib == nullptr || dib->Header == nullptr || dib->ColorTable == nullptr ||
        !isIndexedDepth(dib->Header->biBitCount))
        return -1;
    int colors = getDIBNumColors(dib->Header->biBitCount);
    for (int i = 0; i < colors; ++i) {
        const _zorRGBQuad& q = dib->ColorTable[i];
        if (q.Red == static_cast<unsigned char>(color) && q.Green == static_cast<unsigned char>(color >> 8) &&
            q.Blue == static_cast<unsigned char>(color >> 16))
            return i;
    }
    return 0;
}

// An empty table counts as grey, because the loop finds nothing to contradict it; a null one does
// not.
bool zorImgDIBUtils::isColorTableGray(const _zorRGBQuad* table, int count)
{
    if (table == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        if (table[i].Blue != table[i].Green || table[i].Green != table[i].Red)
            return false;
    return true;
}

void zorImgDIBUtils::swapRedAndBlue(_zorRGBTRIPLE* pixels, long count)
{
    // The null test sits in the loop condition, so a null array simply does nothing. Calling it
    // twice restores the original order.
    for (long i = 0; pixels != nullptr && i < count; ++i)
        std::swap(pixels[i].Blue, pixels[i].Red);
}

void zorImgDIBUtils::swapRedAndBlue(_zorRGBQuad* entries, long count)
{
    for (long i = 0; entries != nullptr && i < count; ++i)
        std::swap(entries[i].Blue, entries[i].Red);
}

void zorImgDIBUtils::mapBytes(const unsigned char* in, unsigned char* out, int count, const unsigned char* table)
{
    // Eight bytes like the eight before (a page's blank stretches) give the
    // same eight.
    int x = 0;
    uint64_t lastIn = 0, lastOut = 0;
    // lastIn starts as 0, which is also what eight zero bytes read as. Without this flag a row
    // starting with zeros would get zeros out instead of table[0].
    bool known = false;
    for (; x + 8 <= count; x += 8) {
        uint64_t eight;
        // memcpy lets in be at any address, where a direct 64-bit read would need alignment. Each
        // group is read before it is written, so in and out may be the same buffer.
        std::memcpy(&eight, in + x, sizeof eight);
        if (!known || eight != lastIn) {
            lastIn = eight;
            for (int k = 0; k < 8; ++k)
                out[x + k] = table[in[x + k]];
            std::memcpy(&lastOut, out + x, sizeof lastOut);
            known = true;
        } else {
            std::memcpy(out + x, &lastOut, sizeof lastOut);
        }
    }
    // The up to seven bytes left after the groups of eight: with count 20 the loop above handles
    // 16 and this one 4.
    for (; x < count; ++x)
        out[x] = table[in[x]];
}

void zorImgDIBUtils::convertCMYKtoRGB(const unsigned char* cmyk, unsigned char* rgb, int count)
{
    if (cmyk == nullptr || rgb == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        // Four bytes are read and three written per pixel, red first, so rgb needs 3 * count
        // bytes.
        const unsigned char* in = cmyk + 4 * static_cast<size_t>(i);
        unsigned char* o = rgb + 3 * static_cast<size_t>(i);
        zorImgUtils::cmyk2rgb(in[0], in[1], in[2], in[3], &o[0], &o[1], &o[2]);
    }
}

int zorImgDIBUtils::changeDataAsRGB(const unsigned char* row, long rowSize, int bpp, int count,
                                    const _zorRGBQuad* colorTable, int colorCount, unsigned char* rgb)
{
    if (row == nullptr || colorTable == nullptr || colorCount <= 0 || rgb == nullptr || !isIndexedDepth(bpp))
        return 1;
    for (int x = 0; x < count; ++x) {
        long byte = static_cast<long>(static_cast<int64_t>(x) * bpp / 8);
        // Pixels beyond the row's rowSize bytes take index 0 instead of reading past its end: with
        // 2 bytes at 1 bit, pixel 16 falls in byte 2 and gets the first colour. The output is
        // still count pixels long.
        unsigned char index = byte < rowSize ? getPixelIndex(row, x, bpp) : 0;
        // A caller's table may hold fewer colours than the depth can index.
        if (index >= colorCount)
            index = 0;
        const _zorRGBQuad& q = colorTable[index];
        *rgb++ = q.Red;
        *rgb++ = q.Green;
        *rgb++ = q.Blue;
    }
    return 1;
}

// Fills in the caller's dib with a new, fully zeroed block sized for the alpha channel. Its old
// pointers are overwritten and not freed. Returns 0 on success, -1 for missing arguments or no
// extra samples and -2 for a depth above 64; a size or memory failure throws instead.
int zorImgDIBUtils::createAlphaData(const _zorImgInfo* info, _zorImgDIB* dib)
{
    zorImgLogger::traceCall("zorImgDIBUtils", "createAlphaData");
    if (info == nullptr || dib == nullptr || info->ExtraSamples == 0) {
        if (zorImgLogger* log = logger())
            log->logWarn("\t\tzorImgDecoder::createAlphaData() Invalid parameters");
        return -1;
    }
    static const int depths[] = {1, 4, 8, 24, 32, 48, 64};
    int depth = normalisedDepth(info->AlphaBitsPerPixel, depths, 7);
    if (depth == 0) {
        if (zorImgLogger* log = logger())
            log->logWarn("\t\tzorImgDecoder::createAlphaData() Invalid BitsPerPixel: %d", info->AlphaBitsPerPixel);
        return -2;
    }
    int colors = getDIBNumColors(depth);
    // A negative size becomes 0; cast directly to unsigned it would turn into a huge number.
    uint64_t width = info->Width > 0 ? static_cast<uint64_t>(info->Width) : 0;
    uint64_t height = info->Height > 0 ? static_cast<uint64_t>(info->Height) : 0;
    uint32_t imageSize = checkedImageSize(width, height, depth, "zorImgDIBUtils::createAlphaData()");
    uint64_t blockSize = imageSize + 4 * static_cast<uint64_t>(colors) + HEADER_SIZE;
    if (zorImgLogger* log = logger()) {
        log->logDebug("\t\tColorCount=>%d", colors);
        log->logDebug("\t\tScanlineSize=>%d", static_cast<int>(rowSize64(width, depth)));
        log->logDebug("\t\tDIBImageSize=>%d", static_cast<int>(blockSize));
    }
    unsigned char* block = newBlock(blockSize, "zorImgDIBUtils::createAlphaData()");
    // The header goes straight into the block, and before setPointers, which reads biSize and
    // biBitCount from it.
    fillHeader(reinterpret_cast<tagBITMAPINFOHEADER*>(block), width, height, depth, imageSize, info->XResolution,
               info->YResolution);
    setPointers(dib, block);
    return 0;
}

int zorImgDIBUtils::writeDIB(const char* path, const _zorImgDIB* dib)
{
    zorImgLogger::traceCall("zorImgDIBUtils", "writeDIB");
    if (path == nullptr || dib == nullptr || dib->Buffer == nullptr)
        return -1;
    // Writes the block as it stands in memory, starting with the bitmap header and without the
    // file header that a .bmp file has in front.
    return zorImgUtils::writeFile(path, dib->Buffer, getDIBDataLength(dib));
}
