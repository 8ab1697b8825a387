// The page device's images: every image the engine draws becomes a bitmap
// image object (the device DIB: a 40-byte header whose plane field holds the
// component count, a colour table for 1-, 4- and 8-bit images, unpadded
// rows top row first), placed on the page or kept once in the run's image
// pool and placed through references. An image whose only filter is one of
// the encodings outputs can pass through keeps its encoded bytes as well.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <poppler/Function.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/XRef.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/splash/SplashTypes.h>

#include "zorColor.h"
#include "zorControlObjects.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalParams.h"
#include "zorGlobalRes.h"
#include "zorIPSOutputDev.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorIni.h"
#include "zorJpegStream.h"
#include "zorLogStream.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorPDFStreamInfo.h"
#include "zorReferenceObject.h"
#include "zorSplashOutputDev.h"
#include "zorUtils.h"
#include "zorWatchdog.h"
#include "zorVMRCCITTFaxStream.h"
#include "zorXPDFEngine.h"
#include "zorZlibFlateStream.h"

namespace {
const int HEADER = 40;
// Counter keys of pooled images without an object number.
const int MAX_IMAGE_COUNTER = 1048574;

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The colour space's mode, -1 without a map.
int modeOf(GfxImageColorMap* map)
{
    return map != nullptr && map->getColorSpace() != nullptr ? static_cast<int>(map->getColorSpace()->getMode()) : -1;
}

bool invertedBy(GfxImageColorMap* map)
{
    switch (modeOf(map)) {
    case csDeviceGray:
    case csDeviceRGB:
    case csDeviceCMYK:
    case csIndexed:
    case csSeparation:
        return map->getDecodeLow(0) == 1.0;
    default:
        return false;
    }
}

// Every component decoded over 0 to 1, as the bytes lie.
bool plainDecode(GfxImageColorMap* map)
{
    for (int i = 0; i < map->getNumPixelComps(); ++i)
        if (map->getDecodeLow(i) != 0.0 || map->getDecodeHigh(i) != 1.0)
            return false;
    return true;
}

// Pels of a picture to each pel raster output draws of it, across and
// down (1 where it draws as many or more). A picture is drawn at the
// output's resolution whatever its own: one with several of its pels to
// each drawn pel is decoded a row at a time into the average of each block,
// so that neither the decoded picture nor the copies the drawing makes of
// it grow with the picture's own size (a 6000 x 6000 photograph is a
// hundred megabytes of pels, drawn as a few). Other outputs keep every pel.
struct PelBlock {
    int across = 1, down = 1;
    bool reduces() const { return across > 1 || down > 1; }
};

PelBlock pelBlockOf(zorIni* ini, const zorPDFPage* page, GfxState* state, int width, int height)
{
    PelBlock block;
    // A page scaled to another size is drawn at pels this cannot foresee.
    if (ini == nullptr || page == nullptr || state == nullptr || page->getResolution() == 0 ||
        ini->getScaleToSize() != nullptr)
        return block;
    switch (ini->getOutputFormat()) {
    case zorIni::OUT_GIF:
    case zorIni::OUT_JPEG:
    case zorIni::OUT_PNG:
    case zorIni::OUT_TIFF:
    case zorIni::OUT_PCX: break;
    default: return block;
    }
    const double output = ini->getPageResolution() > 0 ? ini->getPageResolution() : 240;
    // Drawn pels a page unit; the matrix gives the length of the picture's
    // own axes in page units, turned or slanted as they are.
    const double scale = output / static_cast<double>(page->getResolution());
    const double* m = state->getCTM();
    const double drawnAcross = std::hypot(m[0], m[1]) * scale, drawnDown = std::hypot(m[2], m[3]) * scale;
    auto per = [](int pels, double drawn) {
        if (!(drawn >= 1.0) || !std::isfinite(drawn))
            return 1;
        const double n = std::floor(static_cast<double>(pels) / drawn);
        return n >= 2 ? static_cast<int>(std::min(n, static_cast<double>(pels))) : 1;
    };
    block.across = per(width, drawnAcross);
    block.down = per(height, drawnDown);
    return block;
}

// An 8-bit table whose entries are one grey rising or falling evenly with
// the index: averaging indices averages the greys they stand for.
bool evenGreyTable(const std::vector<_zorRGBQuad>& table)
{
    if (table.size() != 256)
        return false;
    const double first = table[0].Red, last = table[255].Red;
    for (size_t i = 0; i < 256; ++i) {
        const _zorRGBQuad& q = table[i];
        if (q.Red != q.Green || q.Red != q.Blue || std::fabs(q.Red - (first + (last - first) * i / 255.0)) > 1.0)
            return false;
    }
    return true;
}

// An 8-bit table whose every entry is the grey of its own index: samples
// that show as they are read.
bool plainGreyTable(const std::vector<_zorRGBQuad>& table)
{
    if (table.size() != 256)
        return false;
    for (size_t i = 0; i < 256; ++i) {
        const _zorRGBQuad& q = table[i];
        if (q.Red != i || q.Green != i || q.Blue != i)
            return false;
    }
    return true;
}

// The rows of a picture, one at a time, summed into the rows of its blocks
// of pels, each ending as the averages of its blocks: the picture's pels
// are never held whole.
class BlockRows {
public:
    // rows: the bitmap's rows of block averages, rowBytes apart; pel: bytes
    // a pel.
    BlockRows(PelBlock block, int width, int height, size_t pel, unsigned char* rows, int64_t rowBytes)
        : block(block), width(width), height(height), pel(pel), rows(rows), rowBytes(rowBytes),
          blocksAcross((width + block.across - 1) / block.across), sums(static_cast<size_t>(blocksAcross) * pel, 0u)
    {
    }
    // The picture's row number row (each once, top first).
    void add(const unsigned char* pels, int row)
    {
        for (int x = 0, column = 0, in = 0; x < width; ++x) {
            for (size_t c = 0; c < pel; ++c)
                sums[static_cast<size_t>(column) * pel + c] += pels[static_cast<size_t>(x) * pel + c];
            if (++in == block.across) {
                in = 0;
                ++column;
            }
        }
        if (++summed == block.down || row == height - 1)
            average(row / block.down);
    }

private:
    void average(int blockRow)
    {
        unsigned char* to = rows + blockRow * rowBytes;
        for (int x = 0; x < blocksAcross; ++x) {
            const auto n = static_cast<uint32_t>(std::min(block.across, width - x * block.across) * summed);
            for (size_t c = 0; c < pel; ++c) {
                const size_t k = static_cast<size_t>(x) * pel + c;
                to[k] = static_cast<unsigned char>((sums[k] + n / 2) / n);
            }
        }
        std::fill(sums.begin(), sums.end(), 0u);
        summed = 0;
    }

    PelBlock block;
    int width, height;
    size_t pel;
    unsigned char* rows;
    int64_t rowBytes;
    int blocksAcross;
    std::vector<uint32_t> sums;
    int summed = 0;
};

// A mask's rows, read one at a time, as the rows of its blocks of pels: a
// block's pel is painted (bit 1) where more than half of the block's pels
// are (a 600-dpi scan drawn at 240 pels an inch then inks within a few
// hundredths of the engine's own drawing of it). The mask is never held
// whole; data that end early leave every pel after them as the missing
// bytes give it (255 each) without reading on.
class MaskBlocks {
public:
    // invert: the data's 0 bits are the painted ones. rows: the bitmap's
    // rows of blocks (zeroed), rowBytes apart.
    MaskBlocks(PelBlock block, int width, int height, bool invert, unsigned char* rows, int64_t rowBytes)
        : block(block), width(width), height(height), invert(invert), rows(rows), rowBytes(rowBytes),
          blocksAcross((width + block.across - 1) / block.across), counts(static_cast<size_t>(blocksAcross), 0)
    {
    }
    void read(Stream* source)
    {
        const size_t bytes = static_cast<size_t>((static_cast<int64_t>(width) + 7) / 8);
        std::vector<unsigned char> line(bytes);
        for (int row = 0; row < height; ++row) {
            const size_t got = readRow(source, line.data(), bytes);
            if (got < bytes) {
                // The data end: the rest of the mask is all painted or none.
                std::memset(line.data() + got, 0xFF, bytes - got);
                add(line.data(), bytes);
                endRest(row, !invert);
                return;
            }
            add(line.data(), bytes);
            if ((row + 1) % block.down == 0 || row == height - 1)
                endBlockRow(row / block.down);
        }
    }

private:
    static size_t readRow(Stream* source, unsigned char* to, size_t bytes)
    {
        size_t n = 0;
        for (; n < bytes; ++n) {
            const int c = source->getChar();
            if (c == EOF)
                break;
            to[n] = static_cast<unsigned char>(c);
        }
        return n;
    }
    // Counts the painted pels of a row of the data.
    void add(const unsigned char* line, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i) {
            const unsigned char painted = invert ? static_cast<unsigned char>(~line[i]) : line[i];
            if (painted == 0)
                continue;
            const int x = static_cast<int>(i * 8);
            const int last = std::min(x + 7, width - 1);
            if (x / block.across == last / block.across && last == x + 7) {
                counts[static_cast<size_t>(x / block.across)] += static_cast<uint64_t>(__builtin_popcount(painted));
                continue;
            }
            for (int b = 0; x + b <= last; ++b)
                if ((painted & (0x80 >> b)) != 0)
                    ++counts[static_cast<size_t>((x + b) / block.across)];
        }
    }
    // The pels of a block row's block column.
    uint64_t pelsOf(int blockRow, int column) const
    {
        const int down = std::min(block.down, height - blockRow * block.down);
        const int across = std::min(block.across, width - column * block.across);
        return static_cast<uint64_t>(down) * static_cast<uint64_t>(across);
    }
    void endBlockRow(int blockRow)
    {
        unsigned char* out = rows + blockRow * rowBytes;
        for (int column = 0; column < blocksAcross; ++column)
            if (2 * counts[static_cast<size_t>(column)] > pelsOf(blockRow, column))
                out[column / 8] |= static_cast<unsigned char>(0x80 >> (column % 8));
        std::fill(counts.begin(), counts.end(), uint64_t(0));
    }
    // The data ended in row: every later pel is painted (or none is).
    void endRest(int row, bool painted)
    {
        const int blockRow = row / block.down;
        if (painted) {
            const int rowsLeft = std::min(height, (blockRow + 1) * block.down) - row - 1;
            for (int column = 0; column < blocksAcross; ++column) {
                const int across = std::min(block.across, width - column * block.across);
                counts[static_cast<size_t>(column)] += static_cast<uint64_t>(rowsLeft) * static_cast<uint64_t>(across);
            }
        }
        endBlockRow(blockRow);
        if (!painted)
            return;
        const int blockRows = (height + block.down - 1) / block.down;
        for (int r = blockRow + 1; r < blockRows; ++r) {
            unsigned char* out = rows + r * rowBytes;
            for (int column = 0; column < blocksAcross; ++column)
                out[column / 8] |= static_cast<unsigned char>(0x80 >> (column % 8));
        }
    }

    PelBlock block;
    int width, height;
    bool invert;
    unsigned char* rows;
    int64_t rowBytes;
    int blocksAcross;
    std::vector<uint64_t> counts;
};

// Angle and flip of an image drawn with the current matrix.
void orientation(const double* m, int* angle, int* flip)
{
    const float a = static_cast<float>(m[0]), b = static_cast<float>(m[1]);
    const float c = static_cast<float>(m[2]), d = static_cast<float>(m[3]);
    if (std::fabs(a * d) > std::fabs(b * c))
        *angle = d < 0 ? 0 : 180;
    else
        *angle = c > 0 ? 90 : 270;
    const float cc = -c, dd = -d;
    float sx, sy;
    if (std::fabs(b) > std::fabs(a)) {
        sx = -b;
        sy = cc - a * dd / b;
    } else {
        sx = a;
        sy = dd - b * cc / a;
    }
    *flip = sx < 0 ? 2 : 0;
    if (sy < 0)
        *flip = *flip == 2 ? 0 : 1;
    if (*flip != 0)
        *angle = 0;
}

// An image the current matrix gives a finite place and size on the page; a
// singular matrix (no area: nothing to paint) or one beyond any page gives
// none, and the image is not drawn.
bool placeable(zorIPSOutputDev* device, GfxState* state)
{
    if (state == nullptr)
        return false;
    int angle = 0, flip = 0;
    orientation(state->getCTM(), &angle, &flip);
    double x, y;
    float w, h;
    device->getPosAndPresentationSize(state->getCTM(), angle, &x, &y, &w, &h);
    // Positions and sizes are ints of device units (some 700,000 inches
    // at 2880 units an inch).
    const double limit = 1e9;
    for (const double v : {x, y, static_cast<double>(w), static_cast<double>(h)})
        if (!std::isfinite(v) || std::fabs(v) > limit)
            return false;
    return true;
}

// I-axis, B-axis rotation and rotation of an angle.
void axesOf(int angle, unsigned short* iAxis, unsigned short* bAxis)
{
    *iAxis = static_cast<unsigned short>(angle);
    *bAxis = static_cast<unsigned short>((angle + 90) % 360);
}

// Our own decoder over the data below the image's only filter, when the
// data are read from the file or memory or are an inline image's: for JPEG
// data always (the engine's decoder prints what it finds wrong with them),
// for the others when the run selects it; null to keep the engine's
// decoder. objectId names the data in the decoders' developer traces.
std::unique_ptr<Stream> ownDecoder(Stream* str, long long objectId)
{
    if (std::unique_ptr<Stream> jpeg = zorJpegStream::replacing(str))
        return jpeg;
    zorGlobalParams* params = zorGlobalParams::current();
    CustomFilterStream* record = params != nullptr ? params->getCustomFilterStream() : nullptr;
    Stream* below = xpdf_getDecodableData(str);
    if (record == nullptr || record->enabled == 0 || below == nullptr)
        return nullptr;
    const int kind = xpdf_getActualKind(below);
    const zorFilterParams filter = zorFilterParams::ofStream(str);
    if (filter.getFilter() == "FlateDecode" && (record->filterMask & 2) != 0) {
        // Inline data are read a byte at a time: nothing after the
        // compressed data is taken from the content stream, so its EI stays
        // to be found.
        auto* own = new ZlibFlateStream(below, filter.predictor, filter.columns, filter.colors,
                                        filter.bitsPerComponent,
                                        kind == STREAM_CLASS_EMBEDDED ? 1 : ZlibFlateStream::DEFAULT_INPUT_CHUNK,
                                        ZlibFlateStream::DEFAULT_OUTPUT_SIZE, false);
        own->setFilterParams(filter);
        own->setObjectId(objectId);
        return std::unique_ptr<Stream>(own);
    }
    if (filter.getFilter() == "CCITTFaxDecode" && (record->filterMask & 1) != 0) {
        auto* own = new VMRCCITTFaxStream(below, filter.k, filter.endOfLine, filter.byteAlign, filter.faxColumns,
                                          filter.rows, filter.endOfBlock, filter.blackIs1, false);
        own->setFilterParams(filter);
        own->setObjectId(objectId);
        return std::unique_ptr<Stream>(own);
    }
    return nullptr;
}

// Developer dump names keep letters, digits, '-' and '_' of a PDF's name.
std::string plainName(const char* text)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += static_cast<char>(c);
    }
    return out.empty() ? std::string("(null)") : out;
}

// The encoded bytes of a single-filter image whose encoding outputs may
// pass through, with their description.
void keepCompressedData(zorImageObject* image, Stream* str, const std::string& filter, bool inverted, int width,
                        int height, bool softMasked)
{
    static const char* const passable[] = {"CCITTFaxDecode", "LZWDecode", "DCTDecode", "FlateDecode", "JBIG2Decode"};
    bool known = false;
    for (const char* name : passable)
        known = known || strcasecmp(filter.c_str(), name) == 0;
    if (!known)
        return;
    Stream* below = str->getNextStream();
    const int kind = xpdf_getActualKind(below);
    if (below == nullptr || (kind != STREAM_CLASS_FILE && kind != STREAM_CLASS_MEMORY))
        return;
    const int64_t length = xpdf_getLength(below);
    if (length <= 0 || xpdf_getFilterCount(str) != 1)
        return;
    const zorFilterParams params = zorFilterParams::ofStream(str);
    // JBIG2 data that need their globals cannot be decoded alone.
    if (params.hasJBIG2Globals())
        return;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[static_cast<size_t>(length)]);
    if (!bytes)
        return;
    below->reset();
    const int64_t got = below->doGetChars(static_cast<int>(length), bytes.get());
    below->close();
    if (got != length)
        return;
    image->setCompressedData(bytes.release(), static_cast<uint64_t>(length));
    image->setCompressedDataInfo(image->getIPImgInfo());
    _zorImgInfo* info = image->getCompressedDataInfo();
    if (info == nullptr)
        return;
    info->Width = width;
    info->Height = height;
    auto put = [info](ZORIMG_PARAM parameter, int value) {
        zorImgParamValue cell{};
        cell.IntValue = value;
        info->addDecodeParm(parameter, cell);
    };
    auto add = [&](DecodeParms id, ZORIMG_PARAM parameter, int value) {
        if (params.isDecodeParmFound(id))
            put(parameter, value);
    };
    if (params.getFilter() == "CCITTFaxDecode") {
        const int k = params.getIntProperty("k");
        info->Compression = k == 0 ? ZORIMG_COMPRESSION_G3_1D : (k > 0 ? ZORIMG_COMPRESSION_G3_2D : ZORIMG_COMPRESSION_G4);
        add(dpK, ZORIMG_PARAM_K, k);
        add(dpEndOfLine, ZORIMG_PARAM_END_OF_LINE, params.getBoolProperty("endOfLine"));
        add(dpEncodedByteAlign, ZORIMG_PARAM_ENCODED_BYTE_ALIGN, params.getBoolProperty("encodedByteAlign"));
        add(dpColumns, ZORIMG_PARAM_COLUMNS, params.getIntProperty("columns"));
        add(dpRows, ZORIMG_PARAM_ROWS, params.getIntProperty("rows"));
        add(dpEndOfBlock, ZORIMG_PARAM_END_OF_BLOCK, params.getBoolProperty("endOfBlock"));
        add(dpBlackIs1, ZORIMG_PARAM_BLACK_IS_1, params.getBoolProperty("blackis1"));
        if (softMasked) {
            if (params.getBoolProperty("blackis1"))
                info->Photometric = 0;
        } else {
            info->Photometric = params.getBoolProperty("blackis1") || inverted ? 1 : 0;
        }
    } else if (params.getFilter() == "LZWDecode") {
        info->Compression = ZORIMG_COMPRESSION_LZW;
        info->Predictor = params.getIntProperty("predictor");
        add(dpPredictor, ZORIMG_PARAM_PREDICTOR, params.getIntProperty("predictor"));
        add(dpColumns, ZORIMG_PARAM_COLUMNS, params.getIntProperty("columns"));
        add(dpColors, ZORIMG_PARAM_COLORS, params.getIntProperty("colors"));
        add(dpBitsPerComponent, ZORIMG_PARAM_BITS_PER_COMPONENT, params.getIntProperty("bitspercomponent"));
        add(dpEarlyChange, ZORIMG_PARAM_EARLY_CHANGE, params.getIntProperty("early"));
    } else if (params.getFilter() == "DCTDecode") {
        info->Compression = ZORIMG_COMPRESSION_JPEG;
        // Four-component data keep the page's decode array: inks stored
        // turned round (as Adobe's CMYK JPEG stores them) are drawn with a
        // decode from 1 to 0 where the page draws them so.
        if (info->BitsPerPixel == 32)
            info->Photometric = inverted ? 1 : 0;
        if (params.isDecodeParmFound(dpColorTransform)) {
            const int v = params.getIntProperty("colorxform");
            info->Predictor = v;
            put(ZORIMG_PARAM_COLOR_TRANSFORM, v);
        }
    } else if (params.getFilter() == "FlateDecode") {
        info->Compression = ZORIMG_COMPRESSION_ADOBE_DEFLATE;
        if (info->BitsPerPixel == 1)
            info->Photometric = inverted ? 1 : 0;
        if (softMasked && params.isDecodeParmFound(dpPredictor))
            info->Predictor = params.getIntProperty("predictor");
        add(dpPredictor, ZORIMG_PARAM_PREDICTOR, params.getIntProperty("predictor"));
        add(dpColumns, ZORIMG_PARAM_COLUMNS, params.getIntProperty("columns"));
        add(dpColors, ZORIMG_PARAM_COLORS, params.getIntProperty("colors"));
        add(dpBitsPerComponent, ZORIMG_PARAM_BITS_PER_COMPONENT, params.getIntProperty("bitspercomponent"));
    } else if (params.getFilter() == "JBIG2Decode") {
        info->Compression = ZORIMG_COMPRESSION_JBIG;
    }
}
// What every image drawn now has: its name (the dictionary's Name when
// named is true and it has one, else a new id), first filter, turn and
// flip, place and size on the page, the fill colour and the resolution.
struct Drawn {
    std::string name, filter;
    int angle = 0, flip = 0;
    double x = 0, y = 0;
    float presentationWidth = 0, presentationHeight = 0;
    zorGraphicObject::zorColorSpace colourSpace = zorGraphicObject::COLOR_SPACE_RGB;
    unsigned long colour = 0;
    unsigned short resolution = 0;
};

Drawn drawnOf(zorIPSOutputDev* device, zorPDFPage* page, GfxState* state, Stream* str, bool named,
              const std::string& knownName)
{
    Drawn d;
    Object nameEntry = str->getDict()->lookup("Name");
    if (!knownName.empty()) {
        d.name = knownName;
    } else if (named && nameEntry.isName()) {
        d.name = nameEntry.getName();
    } else {
        char unique[64];
        d.name = zorUtils::getUniqueImageId(unique, sizeof unique, nullptr);
    }
    d.filter = xpdf_getFirstFilterName(str);
    orientation(state->getCTM(), &d.angle, &d.flip);
    device->getPosAndPresentationSize(state->getCTM(), d.angle, &d.x, &d.y, &d.presentationWidth,
                                      &d.presentationHeight);
    device->getColorInfo(state, &d.colourSpace, &d.colour, true, false);
    d.resolution = page->getResolution();
    return d;
}

// The area a PDF image is drawn in, in page units: its object area and the
// whole picture presented in it (scale to fill), so every output maps the
// bitmap onto the area the page's matrix gives.
void presentIn(zorImageObject* image, float width, float height)
{
    const tagSIZE area{static_cast<int64_t>(width), static_cast<int64_t>(height)};
    image->setSize(area);
    image->setFullImageSize(area);
}

// What an image object of the device is made with.
struct ImageSettings {
    std::string name;
    int flip, angle;
    float presentationWidth, presentationHeight;
    unsigned short resolution;
    int dibWidth, height, depth;
    zorGraphicObject::zorColorSpace colourSpace;
    unsigned long colour;
    int photometric;
    bool isMask, colourKeyed;
};

// A new image object over the device bitmap dib (taken over) of length bytes.
std::unique_ptr<zorImageObject> imageObjectOf(const ImageSettings& s, unsigned char* dib, uint64_t length)
{
    std::unique_ptr<unsigned char[]> owned(dib);
    std::unique_ptr<zorImageObject> image(new (std::nothrow) zorImageObject());
    if (!image)
        throw "Unable to allocate image object in zorIPSOutputDev::createImageObject";
    // A page's picture: its inks show as the page shows them.
    image->setPageInk(true);
    image->setImgName(s.name.c_str());
    image->setUniqueImgName(s.name.c_str());
    image->setImageType(zorImageObject::IMG_DIB);
    image->setMask(s.isMask);
    image->setFlip(s.flip);
    image->setAbsolutePos(0.0f, 0.0f);
    presentIn(image.get(), s.presentationWidth, s.presentationHeight);
    image->setImageDataLength(length);
    image->setImageBuffer(owned.release());
    image->setUnitBase(0);
    image->setXUnitBase(0);
    image->setYUnitBase(0);
    image->setXUnit(static_cast<unsigned short>(s.resolution * 10));
    image->setYUnit(static_cast<unsigned short>(s.resolution * 10));
    image->setSizeType(2);
    image->setXResol(static_cast<unsigned short>(s.resolution * 10));
    image->setYResol(static_cast<unsigned short>(s.resolution * 10));
    image->setXSize(static_cast<unsigned short>(s.dibWidth));
    image->setYSize(static_cast<unsigned short>(s.height));
    image->setUnitsPerInch(s.resolution);
    image->setXUnitsPerInch(s.resolution);
    image->setYUnitsPerInch(s.resolution);
    image->setRefCoordinateSystem(0);
    if (s.depth == 1) {
        image->setFGColorSpace(s.colourSpace);
        image->setForeColor(static_cast<long>(s.colour));
    }
    image->setOPImgInfo(image->getIPImgInfo());
    // The bitmap's bits a pixel are the image's colour depth, which the
    // page takes as its own (the maximum of its images).
    image->setIOCABitsPerPixel(static_cast<unsigned char>(s.depth));
    image->setPhotometric(s.photometric);
    if (s.colourKeyed)
        image->setMaskType(MASK_COLOR_KEY);
    image->setMappingOption(96);
    unsigned short iAxis, bAxis;
    axesOf(s.angle, &iAxis, &bAxis);
    image->setIAxisRot(iAxis);
    image->setBAxisRot(bAxis);
    image->setRotation(static_cast<float>(s.angle), 0);
    return image;
}

// A picture beyond the library's bitmap cap is left out with a numbered
// warning that says so: the rest of the page is converted (an exception
// through the engine's page drawing would leave its state behind), and the
// run never ends as if nothing were lost, nor with an error it went past.
void pictureLeftOut(const std::string& reason, int width, int height)
{
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 29, zorException::SEVERITY_WARNING, true,
                            width, height, reason.c_str());
}

void pictureLeftOut(zorImgException* e, int width, int height)
{
    const char* message = e->getExceptionMessage();
    const std::string text = message != nullptr ? message : "";
    delete e;
    pictureLeftOut(text, width, height);
}

// Why a bitmap of the bytes cannot be made within the memory the whole
// conversion may hold (ConversionMemoryMB, 0 for no limit) beside what it
// holds already and the one working copy an output makes of a bitmap it
// converts; empty when it can. Such a bitmap would end the run once
// its rows were read, however little data the picture has: it is refused
// before any row is read.
std::string overConversionMemory(uint64_t bytes)
{
    zorIni* ini = settings();
    const long limit = ini != nullptr ? ini->getConversionMemoryMB() : 0;
    const uint64_t mb = uint64_t(1) << 20;
    if (limit <= 0)
        return std::string();
    const unsigned long long size = (bytes + mb - 1) / mb;
    char text[200];
    if (bytes > static_cast<uint64_t>(limit) * mb) {
        std::snprintf(text, sizeof text, "%llu MB, over the %ld MB the conversion may hold", size, limit);
        return text;
    }
    const long held = zorWatchdog::heldMegabytesNow();
    if (static_cast<uint64_t>(held > 0 ? held : 0) * mb + 2 * bytes <= static_cast<uint64_t>(limit) * mb)
        return std::string();
    std::snprintf(text, sizeof text,
                  "%llu MB and a working copy beside the %ld MB held, over the %ld MB the conversion may hold", size,
                  held > 0 ? held : 0L, limit);
    return text;
}

// The device bitmap's header and table over a zeroed block of the given
// pixel bytes. A bitmap beyond the library's size cap is refused: warned
// of and null, so the page goes on without the image.
std::unique_ptr<unsigned char[]> newDib(int width, int height, int samples, int depth, int entries,
                                        uint64_t pixelBytes, unsigned short resolution, uint64_t* total,
                                        const char* where)
{
    *total = static_cast<uint64_t>(HEADER) + 4u * static_cast<uint64_t>(entries) + pixelBytes;
    try {
        zorImgDIBUtils::requireDIBSize(*total, where);
    } catch (zorImgException* e) {
        pictureLeftOut(e, width, height);
        return nullptr;
    }
    const std::string over = overConversionMemory(*total);
    if (!over.empty()) {
        pictureLeftOut(over, width, height);
        return nullptr;
    }
    std::unique_ptr<unsigned char[]> dib(new (std::nothrow) unsigned char[*total]());
    if (!dib)
        throw where;
    unsigned char* head = dib.get();
    put32(head, HEADER);
    put32(head + 4, static_cast<uint32_t>(width));
    put32(head + 8, static_cast<uint32_t>(height));
    put16(head + 12, static_cast<uint16_t>(samples));
    put16(head + 14, static_cast<uint16_t>(depth));
    put32(head + 20, static_cast<uint32_t>(pixelBytes));
    const int perMetre = static_cast<int>(zorUtils::round(static_cast<float>(resolution / 0.0254f)));
    put32(head + 24, static_cast<uint32_t>(perMetre));
    put32(head + 28, static_cast<uint32_t>(perMetre));
    return dib;
}

} // namespace

// Holds on pooled images by image (the pool's objects, only compared here):
// the pages' references count, a reference that goes with its page puts
// an image no page holds any more on the list the next page start lets go.
struct zorPooledPixels {
    std::unordered_map<const zorImageObject*, int> holders;
    std::vector<zorImageObject*> unheld;
    std::unordered_set<const zorImageObject*> released;
};

namespace {
// A page's placement of a pooled image, holding its pixels while the page
// lives. It shares the count with the device, so either may go first; the
// image is only a key here.
class PooledImageReference : public zorReferenceObject {
public:
    PooledImageReference(zorImageObject* image, std::shared_ptr<zorPooledPixels> pixels)
        : pixels(std::move(pixels)), image(image)
    {
        setObject(image);
        ++this->pixels->holders[image];
    }
    ~PooledImageReference() override
    {
        if (--pixels->holders[image] == 0)
            pixels->unheld.push_back(image);
    }
    PooledImageReference(const PooledImageReference&) = delete;
    PooledImageReference& operator=(const PooledImageReference&) = delete;

private:
    std::shared_ptr<zorPooledPixels> pixels;
    zorImageObject* image;
};

// The name a pooled image decoded again takes: its first one, so the image
// counter and the names of the images after it stay as they were.
class RedrawName {
public:
    RedrawName(std::string& slot, const char* name) : slot(slot) { slot = name != nullptr ? name : ""; }
    ~RedrawName() { slot.clear(); }
    RedrawName(const RedrawName&) = delete;
    RedrawName& operator=(const RedrawName&) = delete;

private:
    std::string& slot;
};
} // namespace

std::shared_ptr<zorPooledPixels> zorIPSOutputDev::newPooledPixels() { return std::make_shared<zorPooledPixels>(); }

void zorIPSOutputDev::releaseUnheldImages()
{
    std::vector<zorImageObject*> unheld;
    unheld.swap(pooledPixels->unheld);
    for (zorImageObject* image : unheld) {
        if (pooledPixels->holders[image] != 0 || !pooledPixels->released.insert(image).second)
            continue;
        // Names, ids and the MD5 id stay: the image is decoded again, the
        // same, when a later page draws it. The descriptions go as well (an
        // image library description is some 50 KB).
        image->setData(nullptr, 0);
        image->setCompressedData(nullptr, 0);
        image->setOPImageBuffer(nullptr, 0);
        image->setMaskBuffer(nullptr, 0);
        image->setTrimImageBuffer(nullptr, 0);
        image->setIPImgInfo(nullptr);
        image->setOPImgInfo(nullptr);
        image->setCompressedDataInfo(nullptr);
    }
}

bool zorIPSOutputDev::restorePixels(zorImageObject* image, const std::function<zorImageObject*()>& decode)
{
    if (image == nullptr || pooledPixels->released.count(image) == 0)
        return true;
    // Drawn again after its pages were written: decoded once more under its
    // first name.
    RedrawName again(redrawName, image->getImgName());
    std::unique_ptr<zorImageObject> fresh(decode());
    if (!fresh || fresh->getImageBuffer() == nullptr)
        return false;
    image->setImageBuffer(static_cast<const unsigned char*>(fresh->getImageBuffer()), fresh->getImageDataLength());
    if (fresh->getCompressedData() != nullptr) {
        const uint64_t length = fresh->getCompressedDataLen();
        std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[length]);
        if (copy) {
            std::memcpy(copy.get(), fresh->getCompressedData(), length);
            image->setCompressedData(copy.release(), length);
        }
    }
    image->setMaskBuffer(fresh->getMaskBuffer(), fresh->getMaskLength());
    image->setIPImgInfo(fresh->getIPImgInfo());
    image->setOPImgInfo(fresh->getOPImgInfo());
    image->setCompressedDataInfo(fresh->getCompressedDataInfo());
    pooledPixels->released.erase(image);
    return true;
}

int zorIPSOutputDev::nextInputSerial()
{
    static int serial = 0;
    return ++serial;
}

// ================================================================ entries

void zorIPSOutputDev::startInlineImages(Page* pdfPage)
{
    inlineImageCount = 0;
    firstContentStream = 0;
    XRef* xref = pdfDocument != nullptr ? pdfDocument->getXRef() : nullptr;
    if (pdfPage == nullptr || xref == nullptr)
        return;
    Object pageObject = xref->fetch(pdfPage->getRef());
    if (!pageObject.isDict())
        return;
    Object contents = pageObject.dictLookupNF("Contents").copy();
    if (contents.isArray() && contents.arrayGetLength() > 0)
        contents = contents.arrayGetNF(0).copy();
    if (contents.isRef())
        firstContentStream = contents.getRefNum();
}

long long zorIPSOutputDev::imageStreamId(Object* ref, Stream* str) const
{
    if (ref != nullptr && ref->isRef())
        return ref->getRefNum();
    Stream* below = str != nullptr ? str->getNextStream() : nullptr;
    if (below != nullptr && xpdf_getActualKind(below) == STREAM_CLASS_EMBEDDED)
        return firstContentStream * 100000 + inlineImageCount;
    return -1;
}

void zorIPSOutputDev::drawUnderAlpha(GfxState* state, Object* ref, Stream* str, int width, int height,
                                     GfxImageColorMap* colorMap, bool interpolate, bool inlineImg, const UnderAlpha& how)
{
    // Inline pictures keep their count, which names those after them.
    if (inlineImg)
        ++inlineImageCount;
    struct Held {
        UnderAlpha& under;
        ~Held() { under = UnderAlpha(); }
    } held{underAlpha};
    underAlpha = how;
    drawSoftMaskedImage(state, ref, str, width, height, colorMap, interpolate, nullptr, 0, 0, nullptr, false);
}

void zorIPSOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                GfxImageColorMap* colorMap, bool interpolate, const int* maskColors, bool inlineImg)
{
    if (leftOutOfSoftMask())
        return;
    // A picture painted through a constant alpha is composed as one under a
    // soft mask of that alpha, its colour key or explicit mask leaving their
    // pels out of it.
    if (state != nullptr && (state->getFillOpacity() < 1.0 || underSoftMask())) {
        UnderAlpha how;
        how.key = maskColors;
        drawUnderAlpha(state, ref, str, width, height, colorMap, interpolate, inlineImg, how);
        return;
    }
    zorUndecodableData::Picture reading;
    if (writesPictures())
        zorUndecodableData::judgePicture(str, width, height);
    flushGlyphs();
    spend();
    if (inlineImg)
        ++inlineImageCount;
    zorIni* ini = settings();
    if (page == nullptr || (ini != nullptr && (ini->getDevTestLevel() & 0x10) != 0) || !placeable(this, state))
        return;
    const bool inverted = invertedBy(colorMap);
    const bool forced = ini != nullptr && ini->isAFPOutputForcePDFImageAsPSEG();
    if (pdfInfo())
        logImage(state, ref, str, width, height, colorMap, maskColors, inverted, false, inlineImg, false);
    auto drawn = [&](SplashOutputDev& device, GfxState& at) {
        if (explicitMask.stream != nullptr)
            device.drawMaskedImage(&at, ref, str, width, height, colorMap, interpolate, explicitMask.stream,
                                   explicitMask.width, explicitMask.height, explicitMask.invert, false);
        else
            device.drawImage(&at, ref, str, width, height, colorMap, interpolate, maskColors, false);
        return true;
    };
    if (drawOffAxes(state, drawn))
        return;
    if (!writesPictures())
        addImageAsInlineToPage(createUnreadImageObject(state, str, width, height, false), state);
    else if (inlineImg && !forced)
        createAndAddImage(state, ref, str, width, height, colorMap, maskColors, inverted, false);
    else
        createAndAddGlobalImage(state, ref, str, width, height, colorMap, maskColors, inverted, false);
}

void zorIPSOutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                                    bool interpolate, bool inlineImg)
{
    if (leftOutOfSoftMask())
        return;
    // A mask painted through a constant alpha is a picture of the fill
    // colour whose alpha is that constant where the mask paints.
    if (state != nullptr && (state->getFillOpacity() < 1.0 || underSoftMask())) {
        UnderAlpha how;
        how.stencil = true;
        how.invert = invert;
        drawUnderAlpha(state, ref, str, width, height, nullptr, interpolate, inlineImg, how);
        return;
    }
    zorUndecodableData::Picture reading;
    if (writesPictures())
        zorUndecodableData::judgePicture(str, width, height);
    flushGlyphs();
    spend();
    if (inlineImg)
        ++inlineImageCount;
    zorIni* ini = settings();
    if (page == nullptr || (ini != nullptr && (ini->getDevTestLevel() & 0x10) != 0) || !placeable(this, state))
        return;
    const bool forced = ini != nullptr && ini->isAFPOutputForcePDFImageAsPSEG();
    if (pdfInfo())
        logImage(state, ref, str, width, height, nullptr, nullptr, invert, true, inlineImg, false);
    GfxColorSpace* fillSpace = state->getFillColorSpace();
    auto drawn = [&](SplashOutputDev& device, GfxState& at) {
        if (fillSpace == nullptr || fillSpace->getMode() == csPattern)
            return false;
        at.setFillColorSpace(fillSpace->copy());
        at.setFillColor(state->getFillColor());
        device.updateFillColor(&at);
        device.drawImageMask(&at, ref, str, width, height, invert, interpolate, false);
        return true;
    };
    if (drawOffAxes(state, drawn))
        return;
    if (!writesPictures())
        addImageAsInlineToPage(createUnreadImageObject(state, str, width, height, true), state);
    else if (!inlineImg || forced)
        createAndAddGlobalImage(state, ref, str, width, height, nullptr, nullptr, invert, true);
    else
        createAndAddImage(state, ref, str, width, height, nullptr, nullptr, invert, true);
}

void zorIPSOutputDev::drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                      GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                                      int maskHeight, bool maskInvert, bool)
{
    if (leftOutOfSoftMask())
        return;
    zorUndecodableData::Picture reading;
    if (writesPictures())
        zorUndecodableData::judgePicture(str, width, height);
    flushGlyphs();
    spend();
    if (logStream != nullptr && (logMask & 0x8000000) != 0) {
        Dict* dict = str != nullptr ? str->getDict() : nullptr;
        Object name = dict != nullptr ? dict->lookup("Name") : Object();
        logStream->log("T=Image, Name=%s, Image has explicit mask of %d x %d.\n",
                       name.isName() ? name.getName() : "null", maskWidth, maskHeight);
    }
    // The mask goes with the image while it is drawn, and no further.
    struct Held {
        ExplicitMask& mask;
        ~Held() { mask = ExplicitMask(); }
    } held{explicitMask};
    if (maskStr != nullptr && maskWidth > 0 && maskHeight > 0)
        explicitMask = ExplicitMask{maskStr, maskWidth, maskHeight, maskInvert};
    drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
}

// ================================================================ placement

bool zorIPSOutputDev::rendersSeeThrough()
{
    zorIni* ini = settings();
    if (ini == nullptr)
        return false;
    const uint64_t format = ini->getOutputFormat();
    const bool raster = format == zorIni::OUT_PNG || format == zorIni::OUT_TIFF || format == zorIni::OUT_JPEG ||
                        format == zorIni::OUT_GIF || format == zorIni::OUT_PCX;
    // Coded pages render their raster blocks from the page; the others are
    // rendered whole, unless the pages' objects are drawn by themselves.
    return raster && (ini->isCodedOutput() || !ini->isCustomer("UseGD"));
}

bool zorIPSOutputDev::offAxes(GfxState* state)
{
    if (state == nullptr)
        return false;
    const double* m = state->getCTM();
    // Along the axes one of each pair of terms is nothing beside the other
    // (a thousandth: a pel in a picture a thousand pels long).
    const double eps = 1e-3;
    const bool upright = std::fabs(m[1]) <= eps * std::fabs(m[0]) && std::fabs(m[2]) <= eps * std::fabs(m[3]);
    const bool across = std::fabs(m[0]) <= eps * std::fabs(m[1]) && std::fabs(m[3]) <= eps * std::fabs(m[2]);
    if (!upright && !across)
        return true;
    int angle = 0, flip = 0;
    orientation(m, &angle, &flip);
    return flip != 0;
}

bool zorIPSOutputDev::drawsFromPage()
{
    zorIni* ini = settings();
    if (ini == nullptr)
        return false;
    // AFP's coded pages render their raster blocks from the page, as the
    // raster formats do.
    return rendersSeeThrough() || (ini->getOutputFormat() == zorIni::OUT_AFP && ini->isCodedOutput());
}

bool zorIPSOutputDev::drawOffAxes(GfxState* state, const std::function<bool(SplashOutputDev&, GfxState&)>& draw)
{
    zorIni* ini = settings();
    if (ini == nullptr || (ini->getOutputFormat() & (zorIni::OUT_PDF | zorIni::OUT_PDFA | zorIni::OUT_PDFUA)) == 0 || !writesPictures() ||
        !offAxes(state))
        return false;
    return drawMaskedPicture(state, draw);
}

void zorIPSOutputDev::maskComposed(zorImageObject* image, const std::string& name, const char* what)
{
    // Rendered from the page, the picture is composed over what lies
    // under it, as the page shows it: the raster formats and AFP's coded
    // pages (a raster block) alike.
    if (image != nullptr && drawsFromPage()) {
        image->setRasterize(true);
        return;
    }
    // The first of the input is named; the rest go the same way.
    if (composedPictures++ != 0)
        return;
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 46, zorException::SEVERITY_WARNING, true,
                            what, name.c_str(), page != nullptr ? static_cast<long>(page->getParseId()) : 0L);
}

bool zorIPSOutputDev::writesPictures()
{
    // A user script is handed the pages' pictures and may read or write
    // them whatever the output.
    zorIni* ini = settings();
    return ini == nullptr || ini->getOutputFormat() != zorIni::OUT_ASCII || sfMethodsFactory != nullptr;
}

zorImageObject* zorIPSOutputDev::createUnreadImageObject(GfxState* state, Stream* str, int width, int height,
                                                         bool isMask)
{
    if (state == nullptr || str == nullptr || str->getDict() == nullptr || width <= 0 || height <= 0)
        return nullptr;
    zorIni* ini = settings();
    const Drawn drawn = drawnOf(this, page, state, str, ini == nullptr || ini->getOPFileCreationMode() != 5, redrawName);
    const ImageSettings unread{drawn.name,       drawn.flip,   drawn.angle, drawn.presentationWidth,
                               drawn.presentationHeight, drawn.resolution, width, height, 1, drawn.colourSpace,
                               drawn.colour,     0,            isMask,      false};
    std::unique_ptr<zorImageObject> image = imageObjectOf(unread, nullptr, 0);
    if (!drawn.filter.empty())
        image->setInputCompression(drawn.filter.c_str());
    return image.release();
}

std::string zorIPSOutputDev::imagePoolKey(Object* ref)
{
    std::string key;
    if (ref != nullptr && ref->isRef()) {
        key = std::to_string(ref->getRefNum());
        // Other generations and other inputs of the run keep their own.
        if (ref->getRefGen() != 0)
            key += "G" + std::to_string(ref->getRefGen());
        if (inputSerial > 1)
            key += "I" + std::to_string(inputSerial);
        return key;
    }
    if (imageNameCounter > MAX_IMAGE_COUNTER)
        throw new zorException(__FILE__, __LINE__, zorException::INLINE_IMAGE_LIMIT, zorException::SEVERITY_ERROR,
                               true, MAX_IMAGE_COUNTER + 1);
    char text[32];
    std::snprintf(text, sizeof text, "ILM%5d", imageNameCounter++);
    key = text;
    if (inputSerial > 1)
        key += "I" + std::to_string(inputSerial);
    return key;
}

void zorIPSOutputDev::createAndAddGlobalImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                              GfxImageColorMap* colorMap, const int* maskColors, bool inverted,
                                              bool isMask)
{
    if (state == nullptr || str == nullptr || (colorMap == nullptr && !isMask) || width <= 0 || height <= 0)
        return;
    std::string key = imagePoolKey(ref);
    // A picture decoded in blocks for raster output serves the drawings of
    // its size; a larger drawing decodes it again with the pels it needs.
    const PelBlock block = maskColors != nullptr ? PelBlock() : pelBlockOf(settings(), page, state, width, height);
    if (block.reduces())
        key += "B" + std::to_string(block.across) + "x" + std::to_string(block.down);
    if (isMask) {
        // A mask paints the fill colour of its drawing: drawn in another
        // colour it is another picture, which the outputs judge by it.
        zorGraphicObject::zorColorSpace space;
        unsigned long colour = 0;
        getColorInfo(state, &space, &colour, true, false);
        key += "C" + std::to_string(static_cast<int>(space)) + "." + std::to_string(colour);
    }
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    zorImageObject* image = pool->getImage(key.c_str());
    auto decode = [&] {
        return createImageObject(state, ref, str, width, height, colorMap, maskColors, inverted, isMask);
    };
    if (!restorePixels(image, decode))
        return;
    if (image == nullptr) {
        image = decode();
        // A refused bitmap was reported; nothing is placed.
        if (image == nullptr)
            return;
        image->setObjectId(ref != nullptr && ref->isRef() ? ref->getRefNum() : -1);
        image->setInline(false);
        image->setUniqueImgName(key.c_str());
        pool->addImage(image);
    }
    addImageAsRefToPage(image, state);
}

void zorIPSOutputDev::createAndAddImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                        GfxImageColorMap* colorMap, const int* maskColors, bool inverted, bool isMask)
{
    if (state == nullptr || str == nullptr || (colorMap == nullptr && !isMask) || width <= 0 || height <= 0)
        return;
    addImageAsInlineToPage(createImageObject(state, ref, str, width, height, colorMap, maskColors, inverted, isMask),
                           state);
}

void zorIPSOutputDev::findImageTrimValues(int imageWidth, int imageHeight, float x, float y,
                                          float presentationWidth, float presentationHeight, int* leftTrim,
                                          int* topTrim)
{
    // Counted in double: only a trim within the image, which fits an int,
    // is taken. A position whose int part is negative is one of -1 or less.
    double left = 0, top = 0;
    if (x <= -1.0f && presentationWidth != 0)
        left = zorUtils::round(static_cast<float>(static_cast<double>(imageWidth) * std::fabs(x) / presentationWidth));
    if (y <= -1.0f && presentationHeight != 0)
        top = zorUtils::round(
            static_cast<float>(static_cast<double>(imageHeight) * std::fabs(y) / presentationHeight));
    if ((left != 0 || top != 0) && left < imageWidth && top < imageHeight) {
        *leftTrim = static_cast<int>(left);
        *topTrim = static_cast<int>(top);
    }
}

void zorIPSOutputDev::addImageAsInlineToPage(zorImageObject* image, GfxState* state)
{
    if (image == nullptr || state == nullptr) {
        delete image;
        return;
    }
    std::unique_ptr<zorImageObject> owned(image);
    double x, y;
    float w, h;
    getPosAndPresentationSize(state->getCTM(), image->getIAxisRot(), &x, &y, &w, &h);
    // A picture across the page's left or top edge keeps its place: each
    // output draws what of it lies on the page.
    image->setAbsoluteXPos(static_cast<float>(x));
    image->setAbsoluteYPos(static_cast<float>(y));
    presentIn(image, w, h);
    setUnitSquareBBox(state, image);
    if ((offAxes(state) && drawsFromPage()) || composedFromPage())
        image->setRasterize(true);
    zorLinkedList<zorGraphicObject>* objects = page->getObjectList();
    zorNode<zorGraphicObject>* last = objects != nullptr ? objects->getLast() : nullptr;
    if (placingBeforeOpenBlock && clipBegin != nullptr && last != nullptr && last->getInfo() == clipBegin) {
        // Before the open block, which then follows the picture, not the
        // end of the block before it.
        if (zorEndControlObject* end = clipEndBefore())
            end->removeFlags(CTRL_CLIP_FOLLOWED);
        objects->insert(static_cast<zorGraphicObject*>(owned.release()), last);
        clipBeforeBlock = last;
        return;
    }
    flushShadings();
    page->addObject(owned.release());
    if (clipBegin != nullptr)
        clipBegin->removeFlags(0x400);
}

void zorIPSOutputDev::addImageAsRefToPage(zorImageObject* image, GfxState* state)
{
    if (image == nullptr || state == nullptr)
        return;
    // A reference turns and flips as its own drawing does, so the pooled
    // image's first drawing does not set every later one.
    int angle = 0, flip = 0;
    orientation(state->getCTM(), &angle, &flip);
    double x, y;
    float w, h;
    getPosAndPresentationSize(state->getCTM(), angle, &x, &y, &w, &h);
    std::unique_ptr<zorReferenceObject> reference(new (std::nothrow) PooledImageReference(image, pooledPixels));
    if (!reference)
        throw "Unable to allocate reference object in zorIPSOutputDev::createAndAddGlobalImage";
    reference->setIncludePos(static_cast<float>(x), static_cast<float>(y));
    const unsigned short resolution = page->getResolution();
    reference->setUnitsPerInch(resolution);
    unsigned short iAxis, bAxis;
    axesOf(angle, &iAxis, &bAxis);
    reference->setIAxisRot(iAxis);
    reference->setBAxisRot(bAxis);
    reference->setRotation(static_cast<float>(angle), 0);
    reference->setObjectSize(_zorFloatPoint{w, h});
    reference->setPresentationMedia(zorGraphicObject::MEDIA_PAGE);
    // A picture rendered from the page is so at every place it is drawn.
    reference->setRasterize(image->hasTobeRasterized() || (offAxes(state) && drawsFromPage()) ||
                            composedFromPage());
    setUnitSquareBBox(state, reference.get());
    // A mask's placement paints the colour of its picture, which a block
    // drawn from the page takes its pels by.
    if (image->isMask()) {
        reference->setFGColorSpace(image->getFGColorSpace());
        reference->setForeColor(image->getForeColor());
    }
    // Every page that draws the image takes its depth: a raster output
    // keeps a colour page in colour only when its depth says so.
    page->setColorDepth(image->getColorDepth());
    flushShadings();
    page->addObject(reference.release());
    if (clipBegin != nullptr)
        clipBegin->removeFlags(0x400);
}

// ================================================================ the bitmap

int zorIPSOutputDev::getColorTable(GfxImageColorMap* map, bool, unsigned long, _zorRGBQuad* table, int entries)
{
    if (map == nullptr)
        return -1;
    GfxColorSpace* space = map->getColorSpace();
    int components;
    switch (modeOf(map)) {
    case csDeviceGray:
    case csDeviceRGB:
    case csDeviceCMYK:
    case csICCBased: components = map->getNumPixelComps(); break;
    case csIndexed: components = static_cast<GfxIndexedColorSpace*>(space)->getBase()->getNComps(); break;
    case csSeparation: components = static_cast<GfxSeparationColorSpace*>(space)->getAlt()->getNComps(); break;
    default:
        if (pdfInfo())
            logStream->log("Warning! \"%s\" Colorspace not yet supported\n",
                           GfxColorSpace::getColorSpaceModeName(modeOf(map)));
        return -1;
    }
    const int depth = map->getBits() * map->getNumPixelComps();
    if ((modeOf(map) == csDeviceRGB && depth == 24) || (modeOf(map) == csDeviceCMYK && depth == 32))
        return 0;
    const int bits = map->getBits();
    const int count = bits >= 31 ? entries : (1 << bits);
    for (int i = 0; i < entries && i < count; ++i) {
        const unsigned char sample = static_cast<unsigned char>(i);
        if (components == 1) {
            GfxGray gray;
            map->getGray(&sample, &gray);
            const unsigned char g = colToByte(gray);
            table[i].Red = table[i].Green = table[i].Blue = g;
        } else if (components == 3 || components == 4) {
            GfxRGB rgb;
            map->getRGB(&sample, &rgb);
            table[i].Red = colToByte(rgb.r);
            table[i].Green = colToByte(rgb.g);
            table[i].Blue = colToByte(rgb.b);
        }
    }
    return 0;
}

namespace {
// How the pixels of an image reach its bitmap.
enum class Layout {
    STENCIL,   // 1 bit as read, the fill colour on white
    PACKED,    // 1 or 4 bits as read with the image's table
    INDEX8,    // 8-bit samples or indices with the image's table
    RGB24,     // DeviceRGB samples as read
    CMYK32,    // DeviceCMYK samples as read
    GRAY8,     // any other one-component image, converted to gray
    INDEX2,    // an Indexed image of 2 bits, widened to 8-bit indices
    TO_CMYK32, // DeviceCMYK with a Decode array or other bits, converted
    TO_RGB24   // any other image, converted to RGB
};

// An image object keeps a mask of its own size as the picture's
// transparency: 1 bit a pel for a stencil, 8 for a soft mask's levels.
void keepMaskIn(zorImageObject* image, int width, int height, int bitsPerPel, unsigned short resolution,
                const unsigned char* data, size_t size)
{
    _zorImgInfo info{};
    info.Type = ZORIMG_IMGTYPE_TIFF;
    info.Width = width;
    info.Height = height;
    info.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    info.SamplesPerPixel = 1;
    info.BitsPerSample = bitsPerPel;
    info.BitsPerPixel = bitsPerPel;
    info.FillOrder = 1;
    info.XResolution = resolution;
    info.YResolution = resolution;
    info.Photometric = 0;
    image->setTransparent(true);
    image->setTransparencyType(zorImageObject::TRANSPARENCY_MASK);
    image->setMaskInfo(&info);
    image->setMaskBuffer(data, size);
}

// Where a picture is see-through: the pels whose samples as stored lie
// within a colour key's ranges, or those an explicit mask leaves out. PDF
// output keeps them as a stencil mask of their own (a 1 bit a pel left out,
// rows whole bytes); outputs without transparency compose the picture over
// white paper there.
class SeeThrough
{
public:
    // A colour key of ranges (minimum, maximum) per component.
    SeeThrough(const int* ranges, int components, int width, int height)
        : keys(ranges, ranges + 2 * components), width(width), height(height), rowBytes((width + 7) / 8),
          bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0)
    {
    }
    // An explicit mask of its own size: its rows as stored, a 1 bit left out
    // unless the mask's decode turns it round. Short data leave the rest
    // painted.
    SeeThrough(Stream* mask, int width, int height, bool invert)
        : width(width), height(height), rowBytes((width + 7) / 8),
          bits(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0)
    {
        mask->reset();
        const size_t total = bits.size();
        for (size_t i = 0; i < total; ++i) {
            const int c = mask->getChar();
            if (c == EOF)
                break;
            bits[i] = static_cast<unsigned char>(invert ? ~c : c);
        }
        mask->close();
        const int pad = width % 8;
        if (pad != 0)
            for (int row = 0; row < height; ++row)
                bits[static_cast<size_t>(row) * rowBytes + rowBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - pad));
    }
    bool keyed() const { return !keys.empty(); }
    // Notes the pels of an image row (one sample a byte) the key leaves
    // out.
    void keyRow(int row, const unsigned char* samples)
    {
        const size_t components = keys.size() / 2;
        unsigned char* out = bits.data() + static_cast<size_t>(row) * rowBytes;
        for (int x = 0; x < width; ++x) {
            bool within = true;
            for (size_t c = 0; c < components && within; ++c) {
                const int v = samples[static_cast<size_t>(x) * components + c];
                within = v >= keys[2 * c] && v <= keys[2 * c + 1];
            }
            if (within)
                out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    // Whether pel x of image row row (an image of imageWidth x imageHeight)
    // is left out.
    bool clear(int x, int row, int imageWidth, int imageHeight) const
    {
        const int64_t mx = static_cast<int64_t>(x) * width / imageWidth;
        const int64_t my = static_cast<int64_t>(row) * height / imageHeight;
        return (bits[static_cast<size_t>(my * rowBytes + mx / 8)] & (0x80 >> (mx % 8))) != 0;
    }
    // The mask as an image object keeps it.
    void keepIn(zorImageObject* image, unsigned short resolution) const
    {
        keepMaskIn(image, width, height, 1, resolution, bits.data(), bits.size());
    }

private:
    std::vector<int> keys;
    int width, height, rowBytes;
    std::vector<unsigned char> bits;
};

// A colour key's see-through pels where a key is given, else an explicit
// mask's where the picture has one, else none. False, the picture named
// as left out, when the mask is beyond what the conversion may hold.
bool seeThroughOf(const int* key, int components, int width, int height, Stream* mask, int maskWidth, int maskHeight,
                  bool invert, std::unique_ptr<SeeThrough>* out)
{
    if (key != nullptr) {
        out->reset(new SeeThrough(key, components, width, height));
    } else if (mask != nullptr) {
        try {
            zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(maskWidth + 7) / 8 * static_cast<uint64_t>(maskHeight),
                                           "Unable to allocate mask bitmap");
        } catch (zorImgException* e) {
            pictureLeftOut(e, maskWidth, maskHeight);
            return false;
        }
        out->reset(new SeeThrough(mask, maskWidth, maskHeight, invert));
    }
    return true;
}

// Whether the run's output keeps a picture's stencil mask: PDF and PDF/A
// (colour keys and stencil masks are not the transparency PDF/A-1 forbids).
bool keepsMasks(zorIni* ini)
{
    return ini != nullptr && (ini->getOutputFormat() & (zorIni::OUT_PDF | zorIni::OUT_PDFA | zorIni::OUT_PDFUA)) != 0;
}

// Whether a table of two colours is black and white, in either order.
bool blackAndWhite(const std::vector<_zorRGBQuad>& table)
{
    auto is = [](const _zorRGBQuad& q, unsigned char v) { return q.Red == v && q.Green == v && q.Blue == v; };
    return table.size() >= 2 && ((is(table[0], 0) && is(table[1], 255)) || (is(table[0], 255) && is(table[1], 0)));
}

// Bits per component as stored in the stream (the colour map may say
// otherwise for 16-bit data).
int storedBits(Stream* str, GfxImageColorMap* map)
{
    Dict* dict = str->getDict();
    if (dict != nullptr) {
        Object bits = dict->lookup("BitsPerComponent");
        if (bits.isNull())
            bits = dict->lookup("BPC");
        if (bits.isInt())
            return bits.getInt();
    }
    return map != nullptr ? map->getBits() : 1;
}
} // namespace

zorImageObject* zorIPSOutputDev::createImageObject(GfxState* state, Object* ref, Stream* str, int width, int height,
                                                   GfxImageColorMap* colorMap, const int* maskColors, bool inverted,
                                                   bool isMask)
{
    if (state == nullptr || str == nullptr || (colorMap == nullptr && !isMask) || width <= 0 || height <= 0 ||
        str->getDict() == nullptr)
        return nullptr;
    zorIni* ini = settings();

    const Drawn drawn = drawnOf(this, page, state, str, ini == nullptr || ini->getOPFileCreationMode() != 5, redrawName);
    const std::string& name = drawn.name;
    const std::string& filter = drawn.filter;
    const int angle = drawn.angle, flip = drawn.flip;
    const float presentationWidth = drawn.presentationWidth, presentationHeight = drawn.presentationHeight;
    const zorGraphicObject::zorColorSpace colourSpace = drawn.colourSpace;
    const unsigned long colour = drawn.colour;
    const unsigned short resolution = drawn.resolution;

    // The bitmap's shape.
    const int bits = colorMap != nullptr ? colorMap->getBits() : 1;
    const int components = colorMap != nullptr ? colorMap->getNumPixelComps() : 1;
    const int sourceBits = isMask ? 1 : storedBits(str, colorMap);
    const int mode = modeOf(colorMap);
    Layout layout;
    std::vector<_zorRGBQuad> table;
    auto tableOf = [&](int entries) {
        table.assign(static_cast<size_t>(entries), _zorRGBQuad{0, 0, 0, 0});
        return getColorTable(colorMap, inverted, colour, table.data(), entries) == 0;
    };
    // A colour key or an explicit mask: kept as a mask of the picture where
    // the output keeps one, else composed over white in red, green and
    // blue. Keys are matched against samples a byte each.
    std::unique_ptr<SeeThrough> seeThrough;
    if (!isMask && !seeThroughOf(colorMap != nullptr ? maskColors : nullptr, components, width, height,
                                 explicitMask.stream, explicitMask.width, explicitMask.height, explicitMask.invert,
                                 &seeThrough))
        return nullptr;
    const bool composed = seeThrough && !keepsMasks(ini);
    if (isMask) {
        layout = Layout::STENCIL;
    } else if (composed) {
        layout = Layout::TO_RGB24;
    } else if (components == 1 && sourceBits == bits && (bits == 1 || bits == 4 || bits == 8) &&
               tableOf(1 << bits)) {
        layout = bits == 8 ? Layout::INDEX8 : Layout::PACKED;
        // Two colours other than black and white (1-bit Indexed or
        // Separation samples) and keyed packed samples are widened to
        // 8-bit indices: outputs take a 1-bit bitmap as black on white.
        if ((bits == 1 && !blackAndWhite(table)) || (bits != 8 && seeThrough)) {
            layout = Layout::INDEX2;
            table.resize(256, _zorRGBQuad{0, 0, 0, 0});
        }
    } else if (mode == csDeviceRGB && sourceBits == 8 && plainDecode(colorMap)) {
        layout = Layout::RGB24;
    } else if (mode == csDeviceCMYK && sourceBits == 8 && plainDecode(colorMap)) {
        layout = Layout::CMYK32;
    } else if (mode == csDeviceCMYK) {
        layout = Layout::TO_CMYK32;
    } else if (mode == csIndexed && sourceBits == 2) {
        layout = Layout::INDEX2;
        table.assign(256, _zorRGBQuad{0, 0, 0, 0});
        getColorTable(colorMap, inverted, colour, table.data(), 4);
    } else if (components == 1 && mode != csIndexed) {
        layout = Layout::GRAY8;
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = _zorRGBQuad{static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                                        static_cast<unsigned char>(i), 0};
    } else {
        layout = Layout::TO_RGB24;
    }
    int depth, samples;
    switch (layout) {
    case Layout::STENCIL: depth = 1; samples = 1; break;
    case Layout::PACKED: depth = bits; samples = 1; break;
    case Layout::INDEX8:
    case Layout::GRAY8:
    case Layout::INDEX2: depth = 8; samples = 1; break;
    case Layout::CMYK32:
    case Layout::TO_CMYK32: depth = 32; samples = 4; break;
    default: depth = 24; samples = 3; break;
    }
    const int entries = depth == 1 ? 2 : (depth == 4 ? 16 : (depth == 8 ? 256 : 0));
    if (layout == Layout::STENCIL)
        table.assign(2, _zorRGBQuad{0, 0, 0, 0});
    table.resize(static_cast<size_t>(entries), _zorRGBQuad{0, 0, 0, 0});
    // Samples are averaged where an average is a colour of the picture:
    // not masks, colour keys or indices into a table of colours.
    const bool averaged = !seeThrough &&
                          (layout == Layout::RGB24 || layout == Layout::TO_RGB24 || layout == Layout::GRAY8 ||
                           layout == Layout::CMYK32 || layout == Layout::TO_CMYK32 ||
                           (layout == Layout::INDEX8 && evenGreyTable(table)));
    // A mask is drawn in blocks too, a pel of it painted where more than
    // half of its block is.
    const PelBlock block =
        averaged || layout == Layout::STENCIL ? pelBlockOf(ini, page, state, width, height) : PelBlock();
    // A picture beyond the bitmap cap is refused at its own size (declared
    // pels the data may never hold are not read), drawn in blocks or not.
    const int fullWidth = depth == 1 ? (width + 7) / 8 * 8 : (depth == 4 ? width + (width & 1) : width);
    uint64_t total = 0;
    if (block.reduces()) {
        const uint64_t fullBytes = static_cast<uint64_t>(fullWidth) * depth / 8 * static_cast<uint64_t>(height);
        try {
            zorImgDIBUtils::requireDIBSize(HEADER + 4u * static_cast<uint64_t>(entries) + fullBytes,
                                           "Unable to allocate DIB buffer in zorIPSOutputDev::createImageObject");
        } catch (zorImgException* e) {
            pictureLeftOut(e, width, height);
            return nullptr;
        }
    }
    // The bitmap is as wide as the picture (or its blocks); its rows are
    // padded to whole bytes, and the pels of the padding are no part of
    // it: a 2 x 2 mask stays two pels wide, not eight.
    const int dibWidth = block.reduces() ? (width + block.across - 1) / block.across : width;
    int rowWidth = block.reduces() ? dibWidth : fullWidth;
    if (block.reduces() && depth == 1)
        rowWidth = (rowWidth + 7) / 8 * 8;
    const int dibHeight = block.reduces() ? (height + block.down - 1) / block.down : height;
    const int64_t rowBytes = static_cast<int64_t>(rowWidth) * depth / 8;
    const int64_t pixelBytes = rowBytes * dibHeight;
    std::unique_ptr<unsigned char[]> dib =
        newDib(dibWidth, dibHeight, samples, depth, entries, static_cast<uint64_t>(pixelBytes), resolution, &total,
               "Unable to allocate DIB buffer in zorIPSOutputDev::createImageObject");
    if (!dib)
        return nullptr;
    unsigned char* head = dib.get();
    unsigned char* quads = head + HEADER;
    unsigned char* pixels = quads + 4 * entries;

    std::unique_ptr<Stream> own = ownDecoder(str, imageStreamId(ref, str));
    Stream* source = own ? own.get() : str;
    int photometric = 0;
    bool partial = false;
    try {
        if (layout == Layout::STENCIL || layout == Layout::PACKED) {
            bool invertBytes = false;
            if (layout == Layout::STENCIL) {
                table[0] = _zorRGBQuad{255, 255, 255, 255};
                const unsigned long rgb =
                    colourSpace == zorGraphicObject::COLOR_SPACE_CMYK
                        ? static_cast<unsigned long>(zorColor::CMYK2RGB(static_cast<long>(colour)))
                        : colour;
                table[1] = _zorRGBQuad{static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                       static_cast<unsigned char>(rgb), 0};
                // Painted pixels are the 0 bits unless the mask is inverted.
                invertBytes = !inverted;
            } else if (depth == 1 && !inverted) {
                const bool white = table[0].Red == 255 && table[0].Green == 255 && table[0].Blue == 255;
                if (!white) {
                    std::swap(table[0], table[1]);
                    invertBytes = true;
                }
            }
            source->reset();
            if (block.reduces()) {
                MaskBlocks(block, width, height, invertBytes, pixels, rowBytes).read(source);
                source->close();
            } else {
                const int pad = depth == 1 ? (width % 8 != 0 ? 8 - width % 8 : 0) : (width & 1 ? 4 : 0);
                const unsigned char padMask = static_cast<unsigned char>(0xFF << pad);
                // Once the data end every byte left reads as 255: the rest is
                // filled, not read byte by byte (a mask may declare far more
                // rows than its data hold).
                const unsigned char ended = invertBytes ? 0 : 255;
                bool atEnd = false;
                for (int row = 0; row < height; ++row) {
                    unsigned char* out = pixels + row * rowBytes;
                    for (int64_t i = 0; i < rowBytes; ++i) {
                        const int c = atEnd ? EOF : source->getChar();
                        if (c == EOF) {
                            atEnd = true;
                            std::memset(out + i, ended, static_cast<size_t>(rowBytes - i));
                            break;
                        }
                        const unsigned char byte = static_cast<unsigned char>(c);
                        out[i] = invertBytes ? static_cast<unsigned char>(~byte) : byte;
                    }
                    // Pad bits are white (index 0), exchanged tables too.
                    if (pad != 0 && rowBytes > 0)
                        out[rowBytes - 1] &= padMask;
                }
                source->close();
            }
        } else {
            const int streamComponents = colorMap->getNumPixelComps();
            ImageStream rows(source, width, streamComponents, sourceBits);
            rows.reset();
            // In blocks, each row is converted on its own and summed.
            const size_t pel = static_cast<size_t>(depth / 8);
            const size_t fullRow = static_cast<size_t>(width) * pel;
            std::vector<unsigned char> ownRow(block.reduces() ? fullRow : 0);
            BlockRows blocks(block, width, height, pel, pixels, rowBytes);
            for (int row = 0; row < height; ++row) {
                unsigned char* line = rows.getLine();
                unsigned char* out = block.reduces() ? ownRow.data() : pixels + row * rowBytes;
                if (line == nullptr) {
                    partial = true;
                    if (!block.reduces())
                        continue;
                    std::memset(out, 0, fullRow);
                } else {
                    if (seeThrough && seeThrough->keyed())
                        seeThrough->keyRow(row, line);
                    switch (layout) {
                    case Layout::INDEX8:
                    case Layout::INDEX2:
                    case Layout::RGB24:
                    case Layout::CMYK32: std::memcpy(out, line, fullRow); break;
                    case Layout::GRAY8:
                        for (int i = 0; i < width; ++i) {
                            GfxGray gray;
                            colorMap->getGray(line + i, &gray);
                            out[i] = colToByte(gray);
                        }
                        break;
                    case Layout::TO_CMYK32:
                        for (int i = 0; i < width; ++i) {
                            GfxCMYK cmyk;
                            colorMap->getCMYK(line + i * streamComponents, &cmyk);
                            out[4 * i] = colToByte(cmyk.c);
                            out[4 * i + 1] = colToByte(cmyk.m);
                            out[4 * i + 2] = colToByte(cmyk.y);
                            out[4 * i + 3] = colToByte(cmyk.k);
                        }
                        break;
                    default:
                        for (int i = 0; i < width; ++i) {
                            GfxRGB rgb;
                            colorMap->getRGB(line + i * streamComponents, &rgb);
                            out[3 * i] = colToByte(rgb.r);
                            out[3 * i + 1] = colToByte(rgb.g);
                            out[3 * i + 2] = colToByte(rgb.b);
                        }
                        break;
                    }
                    if (composed)
                        for (int i = 0; i < width; ++i)
                            if (seeThrough->clear(i, row, width, height))
                                std::memset(out + 3 * i, 255, 3);
                }
                if (block.reduces())
                    blocks.add(out, row);
            }
            rows.close();
            if (partial && pdfInfo())
                logStream->logInfo("Warning! PDF Page %d: Image %s: Incorrect image data found, decoded partially.",
                                   static_cast<int>(page->getParseId()), name.c_str());
            if (layout == Layout::RGB24 || layout == Layout::CMYK32)
                photometric = inverted ? 0 : 1;
            else if (layout == Layout::TO_RGB24 || layout == Layout::TO_CMYK32)
                photometric = 1;
        }
    } catch (zorException*) {
        throw;
    } catch (const char*) {
        throw;
    } catch (...) {
        throw "Unhandled exception from libXPDF while parsing Image Object";
    }
    if (entries > 0)
        std::memcpy(quads, table.data(), 4 * static_cast<size_t>(entries));

    if (devTest() && ini != nullptr) {
        const char* folder = ini->getOutputFilePath() != nullptr ? ini->getOutputFilePath() : "";
        char* input = document != nullptr && document->getInputFilename() != nullptr
                          ? zorUtils::getFileNameOnly(document->getInputFilename(), false)
                          : nullptr;
        const std::string file = std::string(folder) + plainName(input) + "_p" + std::to_string(page->getParseId()) +
                                 "_O" + std::to_string(ref != nullptr && ref->isRef() ? ref->getRefNum() : -1) + "_" +
                                 plainName(name.c_str()) + ".dib";
        delete[] input;
        zorUtils::writeFile(file.c_str(), dib.get(), static_cast<unsigned long>(total));
    }

    ImageSettings settings{name, flip, angle, presentationWidth, presentationHeight, resolution, dibWidth, dibHeight,
                           depth, colourSpace, colour, photometric, isMask, maskColors != nullptr};
    std::unique_ptr<zorImageObject> image = imageObjectOf(settings, dib.release(), total);
    if (seeThrough && !composed)
        seeThrough->keepIn(image.get(), resolution);
    else if (composed)
        maskComposed(image.get(), name, explicitMask.stream != nullptr ? "explicit mask" : "colour key");
    if (!filter.empty()) {
        image->setInputCompression(filter.c_str());
        // Encoded bytes pass through to outputs that keep every pel; a
        // picture drawn in blocks is drawn from its pels alone. Flate and
        // LZW data decode to the bitmap's own samples only where they are
        // taken as read: converted samples (16 bits, other colour spaces,
        // a decode array) are not what their data hold.
        // Samples that pick a table's colours (Indexed, Separation, a
        // decode array, 4-bit grey) are their own colours only where the
        // table is the plain grey ramp; 1-bit samples keep their table as
        // they always have.
        const bool samplesAsRead = layout == Layout::STENCIL || (layout == Layout::PACKED && depth == 1) ||
                                   (layout == Layout::INDEX8 && plainGreyTable(table)) ||
                                   layout == Layout::RGB24 || layout == Layout::CMYK32;
        const bool samplesEncoded = strcasecmp(filter.c_str(), "FlateDecode") == 0 ||
                                    strcasecmp(filter.c_str(), "LZWDecode") == 0;
        if (!block.reduces() && !composed && (samplesAsRead || !samplesEncoded))
            keepCompressedData(image.get(), str, filter, inverted, width, height, false);
        if (image->getCompressedData() != nullptr && devTest() && ini != nullptr) {
            char file[1024];
            std::snprintf(file, sizeof file, "%s/pg%04d_%s.dat",
                          ini->getOutputFilePath() != nullptr ? ini->getOutputFilePath() : "",
                          static_cast<int>(page->getParseId()), plainName(name.c_str()).c_str());
            zorUtils::writeFile(file, image->getCompressedData(),
                                static_cast<unsigned long>(image->getCompressedDataLen()));
        }
    }
    return image.release();
}

// ================================================================ trace

void zorIPSOutputDev::logImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                               GfxImageColorMap* colorMap, const int* maskColors, bool inverted, bool isMask,
                               bool inlineImg, bool explicitMask)
{
    if (str == nullptr) {
        logStream->log("    Warning! Datastream is null, unable to extract image details");
        return;
    }
    Dict* dict = str->getDict();
    if (dict == nullptr) {
        logStream->log("    Warning! Image dictionary is null, unable to extract image details");
        return;
    }
    if (state == nullptr) {
        logStream->log("    Warning! GFX state is null, unable to extract image details");
        return;
    }
    int bits = 1, components = 1;
    if (colorMap == nullptr) {
        logStream->log("    Warning! Color map table is null\r\n");
    } else {
        bits = colorMap->getBits();
        components = colorMap->getNumPixelComps();
    }
    const double* m = state->getCTM();
    int angle = 0, flip = 0;
    orientation(m, &angle, &flip);
    double x, y;
    float w, h;
    getPosAndPresentationSize(m, angle, &x, &y, &w, &h);
    int left = 0, top = 0;
    findImageTrimValues(width, height, static_cast<float>(x), static_cast<float>(y), w, h, &left, &top);
    Object name = dict->lookup("Name");
    char oid[32] = "";
    if (ref != nullptr && ref->isRef())
        std::snprintf(oid, sizeof oid, "OID=%d, ", ref->getRefNum());
    const std::string filter = xpdf_getFirstFilterName(str);
    logStream->log("  @(%.2f, %.2f)Img(%s), %sF=%s", m[4], m[5], name.isName() ? name.getName() : "null", oid,
                   filter.c_str());
    logStream->log(", W=%d, H=%d, PW=%.2f, PH=%.2f", width, height, static_cast<double>(w),
                   static_cast<double>(h));
    logStream->log(", BPC=%d, CPP=%d, BPP=%d", bits, components, bits * components);
    logStream->log(", Rot=%d", angle);
    if (inverted)
        logStream->log(", Inv");
    if (isMask)
        logStream->log(", Mask");
    if (inlineImg)
        logStream->log(", Inline");
    logStream->log(", LeftTrim=%d", left);
    logStream->log(", TopTrim=%d", top);
    if (maskColors != nullptr)
        logStream->log(", ColorKeyMask=Y");
    if (explicitMask)
        logStream->log(", ExplicitMask=Y<Not Supported>");
    logStream->log("\r\n");
}

// ================================================================ soft masks

namespace {
// Pels of one band of a large shading's picture drawn at a time.
constexpr size_t SHADING_BAND_PELS = size_t(1) << 20;

// Rows of an image for the rasteriser, in the bitmap's mode.
struct _zorImageSrcData {
    ImageStream* imageStream;
    GfxImageColorMap* colorMap;
    const unsigned char* lookup; // converted colours by sample (one-component images)
    SplashColorMode colorMode;
    int width, height;
    int y;
    // The samples of the row read last, one a byte, as stored.
    const unsigned char* samples = nullptr;
};

int bytesOf(SplashColorMode mode)
{
    switch (mode) {
    case splashModeRGB8:
    case splashModeBGR8: return 3;
    case splashModeCMYK8: return 4;
    default: return 1;
    }
}

bool imageSrc(void* data, SplashColorPtr colorLine, unsigned char*)
{
    auto* src = static_cast<_zorImageSrcData*>(data);
    const int n = bytesOf(src->colorMode);
    unsigned char* line = src->y < src->height ? src->imageStream->getLine() : nullptr;
    src->samples = line;
    if (line == nullptr) {
        std::memset(colorLine, 0, static_cast<size_t>(src->width) * n);
        return false;
    }
    const int components = src->colorMap->getNumPixelComps();
    for (int x = 0; x < src->width; ++x) {
        unsigned char* out = colorLine + static_cast<size_t>(x) * n;
        if (src->lookup != nullptr) {
            std::memcpy(out, src->lookup + static_cast<size_t>(line[x]) * n, static_cast<size_t>(n));
            continue;
        }
        const unsigned char* pixel = line + static_cast<size_t>(x) * components;
        if (n == 3) {
            GfxRGB rgb;
            src->colorMap->getRGB(pixel, &rgb);
            out[0] = colToByte(rgb.r);
            out[1] = colToByte(rgb.g);
            out[2] = colToByte(rgb.b);
        } else if (n == 4) {
            GfxCMYK cmyk;
            src->colorMap->getCMYK(pixel, &cmyk);
            out[0] = colToByte(cmyk.c);
            out[1] = colToByte(cmyk.m);
            out[2] = colToByte(cmyk.y);
            out[3] = colToByte(cmyk.k);
        } else {
            GfxGray gray;
            src->colorMap->getGray(pixel, &gray);
            out[0] = colToByte(gray);
        }
    }
    ++src->y;
    return true;
}

// Converted colours of every sample value of a one-component map.
std::vector<unsigned char> lookupOf(GfxImageColorMap* map, SplashColorMode mode)
{
    const int n = bytesOf(mode);
    const int count = 1 << map->getBits();
    std::vector<unsigned char> table(static_cast<size_t>(count) * n);
    for (int i = 0; i < count; ++i) {
        const unsigned char sample = static_cast<unsigned char>(i);
        unsigned char* out = table.data() + static_cast<size_t>(i) * n;
        if (n == 3) {
            GfxRGB rgb;
            map->getRGB(&sample, &rgb);
            out[0] = colToByte(rgb.r);
            out[1] = colToByte(rgb.g);
            out[2] = colToByte(rgb.b);
        } else if (n == 4) {
            GfxCMYK cmyk;
            map->getCMYK(&sample, &cmyk);
            out[0] = colToByte(cmyk.c);
            out[1] = colToByte(cmyk.m);
            out[2] = colToByte(cmyk.y);
            out[3] = colToByte(cmyk.k);
        } else {
            GfxGray gray;
            map->getGray(&sample, &gray);
            out[0] = colToByte(gray);
        }
    }
    return table;
}
} // namespace

void zorIPSOutputDev::drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                          GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                                          int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap, bool)
{
    if (leftOutOfSoftMask())
        return;
    zorUndecodableData::Picture reading;
    if (writesPictures())
        zorUndecodableData::judgePicture(str, width, height);
    flushGlyphs();
    spend();
    if (page == nullptr || state == nullptr || str == nullptr || width <= 0 || height <= 0 || !placeable(this, state))
        return;
    const bool inverted = underAlpha.stencil ? underAlpha.invert : invertedBy(colorMap);
    if (pdfInfo()) {
        logImage(state, ref, str, width, height, colorMap, underAlpha.key, inverted, underAlpha.stencil, false,
                 explicitMask.stream != nullptr);
        logSoftMaskImage(state, str, maskStr, maskWidth, maskHeight, maskColorMap);
    }
    if (!writesPictures()) {
        addImageAsInlineToPage(createUnreadImageObject(state, str, width, height, underAlpha.stencil), state);
        return;
    }
    zorIni* ini = settings();
    // The page renderer's drawing of the picture, for the cases below.
    GfxColorSpace* fillSpace = state->getFillColorSpace();
    const bool paintable = !underAlpha.stencil || (fillSpace != nullptr && fillSpace->getMode() != csPattern);
    auto draw = [&](SplashOutputDev& device, GfxState& drawn) {
        if (underAlpha.stencil) {
            drawn.setFillColorSpace(fillSpace->copy());
            drawn.setFillColor(state->getFillColor());
            device.updateFillColor(&drawn);
            device.drawImageMask(&drawn, ref, str, width, height, underAlpha.invert, interpolate, false);
        } else if (maskStr != nullptr) {
            device.drawSoftMaskedImage(&drawn, ref, str, width, height, colorMap, interpolate, maskStr, maskWidth,
                                       maskHeight, maskColorMap, false);
        } else if (explicitMask.stream != nullptr) {
            device.drawMaskedImage(&drawn, ref, str, width, height, colorMap, interpolate, explicitMask.stream,
                                   explicitMask.width, explicitMask.height, explicitMask.invert, false);
        } else {
            device.drawImage(&drawn, ref, str, width, height, colorMap, interpolate, underAlpha.key, false);
        }
        return true;
    };
    const bool drawable = paintable && (underAlpha.stencil || colorMap != nullptr);
    // Under a soft mask PDF/A output takes the picture as the page renderer
    // draws it through the mask, at the page's pels (a picture of a few
    // pels stretched under a mask's ramp keeps the ramp).
    if (ini != nullptr && (ini->getOutputFormat() & zorIni::OUT_PDFA) != 0 && underSoftMask() && drawable &&
        drawMaskedPicture(state, draw))
        return;
    if (drawable && drawOffAxes(state, draw))
        return;
    // A mask through alpha takes the fill colour of where it is drawn, and
    // a picture under a soft mask the mask's values there: not a picture
    // the pool could give another place.
    if (ini == nullptr || !ini->isAFPOutputForcePDFImageAsPSEG() || underAlpha.stencil || underSoftMask()) {
        zorImageObject* image = createImageHavingSM(state, ref, str, width, height, colorMap, inverted, maskStr,
                                                    maskWidth, maskHeight, maskColorMap, interpolate);
        if (image != nullptr)
            image->setMaskType(MASK_SOFT);
        addImageAsInlineToPage(image, state);
        return;
    }
    const std::string key = imagePoolKey(ref);
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    zorImageObject* image = pool->getImage(key.c_str());
    auto decode = [&] {
        return createImageHavingSM(state, ref, str, width, height, colorMap, inverted, maskStr, maskWidth,
                                   maskHeight, maskColorMap, interpolate);
    };
    if (!restorePixels(image, decode))
        return;
    if (image == nullptr) {
        image = decode();
        if (image == nullptr)
            return;
        image->setObjectId(ref != nullptr && ref->isRef() ? ref->getRefNum() : -1);
        image->setInline(false);
        image->setUniqueImgName(key.c_str());
        pool->addImage(image);
        image->setMaskType(MASK_SOFT);
    }
    addImageAsRefToPage(image, state);
}

zorImageObject* zorIPSOutputDev::createImageHavingSM(GfxState* state, Object* ref, Stream* str, int width,
                                                     int height, GfxImageColorMap* colorMap, bool inverted,
                                                     Stream* maskStr, int maskWidth, int maskHeight,
                                                     GfxImageColorMap* maskColorMap, bool interpolate)
{
    Dict* dict = str->getDict();
    // An image mask's colours are the fill colour; its samples are its
    // coverage.
    const bool stencil = underAlpha.stencil;
    if (dict == nullptr || (colorMap == nullptr && !stencil))
        return nullptr;
    const Drawn drawn = drawnOf(this, page, state, str, true, redrawName);
    const std::string& name = drawn.name;
    const std::string& filter = drawn.filter;
    const int angle = drawn.angle, flip = drawn.flip;
    const double x = drawn.x, y = drawn.y;
    const float presentationWidth = drawn.presentationWidth, presentationHeight = drawn.presentationHeight;
    const zorGraphicObject::zorColorSpace colourSpace = drawn.colourSpace;
    const unsigned long colour = drawn.colour;
    const unsigned short resolution = drawn.resolution;

    // The bitmap's kind: gray for one-component gray images (bilevel ones
    // too, which the mask's alpha turns into shades), colour for palettes,
    // RGB and 4-bit images, CMYK for CMYK.
    const int bits = stencil ? 1 : colorMap->getBits();
    const int components = stencil ? 1 : colorMap->getNumPixelComps();
    const int depth = bits * components;
    const int mode = modeOf(colorMap);
    const bool inkFill = stencil && state->getFillColorSpace() != nullptr &&
                         state->getFillColorSpace()->getMode() == csDeviceCMYK;
    SplashColorMode bitmapMode = splashModeMono8;
    int photometric = 0;
    if (stencil) {
        bitmapMode = inkFill ? splashModeCMYK8 : splashModeRGB8;
        photometric = 1;
    } else if (components == 4 || mode == csDeviceCMYK) {
        // Inks as the colour map gives them, a decode array applied: never
        // stored turned round.
        bitmapMode = splashModeCMYK8;
        photometric = 1;
    } else if (components != 1 || mode == csIndexed || mode == csSeparation || depth == 4) {
        bitmapMode = splashModeRGB8;
        photometric = depth == 24 && !inverted ? 1 : 0;
    }
    const int n = bytesOf(bitmapMode);

    // The mask's alpha per mask sample (0 transparent, 255 opaque), read a
    // row at a time as the image's rows come to it: never held whole.
    const bool masked = maskStr != nullptr && maskColorMap != nullptr && maskWidth > 0 && maskHeight > 0;
    if (masked) {
        try {
            zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(maskWidth) * static_cast<uint64_t>(maskHeight),
                                           "Unable to allocate mask bitmap");
        } catch (zorImgException* e) {
            pictureLeftOut(e, maskWidth, maskHeight);
            return nullptr;
        }
    }
    std::vector<unsigned char> alpha(masked ? static_cast<size_t>(maskWidth) : 0, 0);
    std::unique_ptr<Stream> ownMask;
    std::unique_ptr<ImageStream> maskRows;
    std::vector<unsigned char> grays;
    _zorImageSrcData maskSource{nullptr, maskColorMap, nullptr, splashModeMono8, maskWidth, maskHeight, 0};
    if (masked) {
        ownMask = zorJpegStream::replacing(maskStr);
        maskRows.reset(new ImageStream(ownMask ? ownMask.get() : maskStr, maskWidth, maskColorMap->getNumPixelComps(),
                                       maskColorMap->getBits()));
        maskRows->reset();
        grays = lookupOf(maskColorMap, splashModeMono8);
        maskSource.imageStream = maskRows.get();
        maskSource.lookup = maskColorMap->getNumPixelComps() == 1 ? grays.data() : nullptr;
    }
    // A colour key's or an explicit mask's pels left out, as where no
    // alpha is kept.
    std::unique_ptr<SeeThrough> seeThrough;
    if (!stencil && !seeThroughOf(underAlpha.key, components, width, height, explicitMask.stream,
                                  explicitMask.width, explicitMask.height, explicitMask.invert, &seeThrough))
        return nullptr;
    // The graphics state's constant alpha over the mask's.
    const double opacity = std::max(0.0, std::min(1.0, state->getFillOpacity()));
    const int constantAlpha = static_cast<int>(std::lround(opacity * 255));
    int maskRowsRead = 0;
    bool maskEnded = false;
    // The alpha of mask row number maskRow, rows asked for in order. Short
    // mask data leave the rest transparent.
    auto alphaOf = [&](int maskRow) {
        for (; maskRowsRead <= maskRow; ++maskRowsRead)
            if (!maskEnded && !imageSrc(&maskSource, alpha.data(), nullptr))
                maskEnded = true;
        return alpha.data();
    };

    // PDF output keeps the alpha as a soft mask of the picture's size
    // beside its own colours; PDF/A (whose first level forbids
    // transparency) and the outputs without it take the picture composed
    // over white paper, row by row; raster output of a picture with more
    // pels than it is drawn with, in blocks.
    zorIni* ini = settings();
    const bool keepsAlpha = ini != nullptr && (ini->getOutputFormat() & (zorIni::OUT_PDF | zorIni::OUT_PDFUA)) != 0 &&
                            (ini->getOutputFormat() & zorIni::OUT_PDFA) == 0;
    if (keepsAlpha) {
        try {
            zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(width) * static_cast<uint64_t>(height),
                                           "Unable to allocate mask bitmap");
        } catch (zorImgException* e) {
            pictureLeftOut(e, width, height);
            return nullptr;
        }
    }
    std::vector<unsigned char> softMask(keepsAlpha ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0);
    // Under soft masks of the graphics state the picture's alpha is
    // multiplied by theirs. PDF output keeps it on a finer grid where the
    // picture has fewer pels than the page shows it with (a mask's fade
    // over a picture of a few pels), each of the picture's pels cut into
    // whole cells.
    const bool stateMasked = !drawingPelPicture && underSoftMask();
    int across = 1, down = 1;
    if (stateMasked && keepsAlpha) {
        const double* m = state->getCTM();
        const double scale = pelsPerUnit();
        across = std::max(1, static_cast<int>(std::hypot(m[0], m[1]) * scale / width));
        down = std::max(1, static_cast<int>(std::hypot(m[2], m[3]) * scale / height));
        const double cells = static_cast<double>(width) * across * static_cast<double>(height) * down;
        if (cells > MAX_SHADING_PELS) {
            const double shrink = std::sqrt(MAX_SHADING_PELS / cells);
            across = std::max(1, static_cast<int>(across * shrink));
            down = std::max(1, static_cast<int>(down * shrink));
        }
    }
    std::vector<unsigned char> stateMask;
    if (stateMasked)
        softMaskGrid(state, width * across, height * down, &stateMask);
    const PelBlock block = keepsAlpha ? PelBlock() : pelBlockOf(ini, page, state, width, height);
    const int dibDepth = 8 * n;
    const int samples = n;
    const int entries = n == 1 ? 256 : 0;
    uint64_t total = 0;
    if (block.reduces()) {
        try {
            zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(width) * n * static_cast<uint64_t>(height),
                                           "Unable to allocate DIB buffer in zorIPSOutputDev::getDIB()");
        } catch (zorImgException* e) {
            pictureLeftOut(e, width, height);
            return nullptr;
        }
    }
    const int dibWidth = (width + block.across - 1) / block.across;
    const int dibHeight = (height + block.down - 1) / block.down;
    const int64_t rowSize = static_cast<int64_t>(dibWidth) * n;
    std::unique_ptr<unsigned char[]> dib =
        newDib(dibWidth, dibHeight, samples, dibDepth, entries, static_cast<uint64_t>(rowSize) * dibHeight, resolution,
               &total, "Unable to allocate DIB buffer in zorIPSOutputDev::getDIB()");
    if (!dib)
        return nullptr;
    unsigned char* quads = dib.get() + HEADER;
    for (int i = 0; i < entries; ++i)
        quads[4 * i] = quads[4 * i + 1] = quads[4 * i + 2] = static_cast<unsigned char>(i);
    unsigned char* pixels = quads + 4 * entries;
    {
        std::unique_ptr<Stream> own = ownDecoder(str, imageStreamId(ref, str));
        Stream* sourceStream = own ? own.get() : str;
        ImageStream rows(sourceStream, width, components, bits);
        rows.reset();
        const std::vector<unsigned char> lookup =
            components == 1 && !stencil ? lookupOf(colorMap, bitmapMode) : std::vector<unsigned char>();
        _zorImageSrcData source{&rows, colorMap, lookup.empty() ? nullptr : lookup.data(), bitmapMode, width, height,
                                0};
        // The fill colour a mask paints in, as the page's engine sees it.
        unsigned char fill[4] = {0, 0, 0, 0};
        if (stencil && inkFill) {
            GfxCMYK cmyk;
            state->getFillCMYK(&cmyk);
            fill[0] = colToByte(cmyk.c);
            fill[1] = colToByte(cmyk.m);
            fill[2] = colToByte(cmyk.y);
            fill[3] = colToByte(cmyk.k);
        } else if (stencil) {
            GfxRGB rgb;
            state->getFillRGB(&rgb);
            fill[0] = colToByte(rgb.r);
            fill[1] = colToByte(rgb.g);
            fill[2] = colToByte(rgb.b);
        }
        std::vector<unsigned char> ownRow(block.reduces() ? static_cast<size_t>(width) * n : 0);
        BlockRows blocks(block, width, height, static_cast<size_t>(n), pixels, rowSize);
        for (int row = 0; row < height; ++row) {
            unsigned char* out = block.reduces() ? ownRow.data() : pixels + static_cast<size_t>(row) * rowSize;
            // A mask's rows are its coverage: a painting sample is 0 unless
            // the mask is turned round; short data paint nothing.
            const unsigned char* coverage = nullptr;
            if (stencil) {
                coverage = rows.getLine();
                for (int x = 0; x < width; ++x)
                    std::memcpy(out + static_cast<size_t>(x) * n, fill, static_cast<size_t>(n));
            } else {
                imageSrc(&source, out, nullptr);
                if (seeThrough && seeThrough->keyed() && source.samples != nullptr)
                    seeThrough->keyRow(row, source.samples);
            }
            const unsigned char* maskRow =
                masked ? alphaOf(static_cast<int>(static_cast<int64_t>(row) * maskHeight / height)) : nullptr;
            for (int x = 0; x < width; ++x) {
                int a = (masked ? maskRow[static_cast<size_t>(static_cast<int64_t>(x) * maskWidth / width)] : 255) *
                        constantAlpha / 255;
                if (stencil && (coverage == nullptr || (coverage[x] == 0) == inverted))
                    a = 0;
                else if (seeThrough && seeThrough->clear(x, row, width, height))
                    a = 0;
                if (stateMasked && !keepsAlpha)
                    a = (a * stateMask[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] +
                         127) /
                        255;
                if (keepsAlpha) {
                    softMask[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                        static_cast<unsigned char>(a);
                    continue;
                }
                unsigned char* p = out + static_cast<size_t>(x) * n;
                for (int c = 0; c < n; ++c)
                    p[c] = bitmapMode == splashModeCMYK8
                               ? static_cast<unsigned char>((p[c] * a + 127) / 255)
                               : static_cast<unsigned char>(255 - ((255 - p[c]) * a + 127) / 255);
            }
            if (block.reduces())
                blocks.add(out, row);
        }
        rows.close();
        if (maskRows)
            maskRows->close();
    }
    (void)interpolate;

    ImageSettings settings{name, flip, angle, presentationWidth, presentationHeight, resolution, dibWidth, dibHeight,
                           dibDepth, colourSpace, colour, photometric, false, false};
    std::unique_ptr<zorImageObject> image = imageObjectOf(settings, dib.release(), total);
    if (keepsAlpha && stateMasked) {
        // The picture's own alpha, each pel over its cells, times the masks'.
        const int gridWidth = width * across, gridHeight = height * down;
        for (int row = 0; row < gridHeight; ++row)
            for (int x = 0; x < gridWidth; ++x) {
                unsigned char& cell =
                    stateMask[static_cast<size_t>(row) * static_cast<size_t>(gridWidth) + static_cast<size_t>(x)];
                const unsigned char own = softMask[static_cast<size_t>(row / down) * static_cast<size_t>(width) +
                                                   static_cast<size_t>(x / across)];
                cell = static_cast<unsigned char>((cell * own + 127) / 255);
            }
        keepMaskIn(image.get(), gridWidth, gridHeight, 8, resolution, stateMask.data(), stateMask.size());
    } else if (keepsAlpha) {
        keepMaskIn(image.get(), width, height, 8, resolution, softMask.data(), softMask.size());
    } else if (pelStencil != nullptr) {
        keepMaskIn(image.get(), width, height, 1, resolution, pelStencil->data(), pelStencil->size());
    } else if (drawingPelPicture && constantAlpha == 255 && !masked) {
        // A picture of the page renderer's, composed already: nothing to say.
    } else {
        maskComposed(image.get(), name, masked || stateMasked ? "soft mask" : "constant alpha");
    }
    image->setAbsoluteXPos(static_cast<float>(x));
    image->setAbsoluteYPos(static_cast<float>(y));
    // Data pass as read only beside a kept soft mask: a picture composed
    // over white has samples no encoded data of the input hold (nor do
    // Flate and LZW data hold the bitmap's converted samples).
    if (!filter.empty()) {
        image->setInputCompression(filter.c_str());
        const bool samplesEncoded = strcasecmp(filter.c_str(), "FlateDecode") == 0 ||
                                    strcasecmp(filter.c_str(), "LZWDecode") == 0;
        // A mask's data are its coverage, not the picture's colours.
        if (keepsAlpha && !samplesEncoded && !stencil)
            keepCompressedData(image.get(), str, filter, inverted, width, height, true);
    }
    (void)ref;
    return image.release();
}

void zorIPSOutputDev::logSoftMaskImage(GfxState* state, Stream* str, Stream* maskStr, int maskWidth, int maskHeight,
                                       GfxImageColorMap* maskColorMap)
{
    if (maskStr == nullptr) {
        logStream->log("    Warning! Mask Image Datastream is null, unable to extract mask image details");
        return;
    }
    if (str == nullptr || str->getDict() == nullptr) {
        logStream->log("    Warning! Mask Image Parent dictionary is null, unable to extract mask image details");
        return;
    }
    Dict* dict = maskStr->getDict();
    if (dict == nullptr) {
        logStream->log("    Warning! Mask Image dictionary is null, unable to extract mask image details");
        return;
    }
    Object name = dict->lookup("Name");
    Object filter = dict->lookup("Filter");
    int bits = 1, components = 1;
    if (maskColorMap == nullptr) {
        logStream->log("    Warning! Mask Image Color map table is null\r\n");
    } else {
        bits = maskColorMap->getBits();
        components = maskColorMap->getNumPixelComps();
    }
    static const char* const spaces[] = {"Gray",    "CalGray", "RGB",      "CalRGB",  "CMYK",   "CIELab",
                                         "ICC",     "Indexed", "Seperate", "DeviceN", "Pattern"};
    const int mode = modeOf(maskColorMap);
    const char* space = mode >= 0 && mode <= 10 ? spaces[mode] : "";
    const double* m = state != nullptr ? state->getCTM() : nullptr;
    char place[64];
    std::snprintf(place, sizeof place, "  @(%.2f, %.2f)", m != nullptr ? m[4] : 0.0, m != nullptr ? m[5] : 0.0);
    const std::string indent(std::strlen(place), ' ');
    logStream->log("%ssmk(%s), %sF=%s, W=%d, H=%d, BPC=%d, CPP=%d, BPP=%d, S=%s", indent.c_str(),
                   name.isName() ? name.getName() : "null", "", filter.isName() ? filter.getName() : "null",
                   maskWidth, maskHeight, bits, components, bits * components, space);
    logStream->log("\r\n");
}

// ================================================================ shadings as pictures

SplashOutputDev& zorIPSOutputDev::bandRenderer()
{
    if (!maskRenderer) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        maskRenderer.reset(new SplashOutputDev(splashModeRGB8, 1, false, paper, true));
    }
    return *maskRenderer;
}

bool zorIPSOutputDev::drawShadingPicture(GfxState* state, GfxShading* shading, double tMin, double tMax,
                                         double xMin, double yMin, double xMax, double yMax)
{
    if (shading == nullptr)
        return false;
    const PelRenderer render = [&](const std::array<double, 6>& ctm, int width, int height,
                                   const zorSplashOutputDev::PelPath& clip, zorSplashOutputDev::ShadingPels* pels) {
        // A large picture is drawn a band of rows at a time into its pels:
        // the engine's own page of pels is then a band's, not a second
        // copy of the picture's.
        const int rows = std::max(1, static_cast<int>(SHADING_BAND_PELS / static_cast<size_t>(std::max(width, 1))));
        if (rows >= height)
            return zorSplashOutputDev::renderShading(shading, ctm, tMin, tMax, width, height, &clip, pels);
        const size_t w = static_cast<size_t>(width);
        pels->width = width, pels->height = height;
        pels->rgb.resize(w * static_cast<size_t>(height) * 3);
        pels->alpha.resize(w * static_cast<size_t>(height));
        zorSplashOutputDev::PelPath cut = clip;
        zorSplashOutputDev::ShadingPels band;
        for (int top = 0; top < height; top += rows) {
            const int bandHeight = std::min(rows, height - top);
            std::array<double, 6> at = ctm;
            at[5] -= top;
            for (size_t i = 1; i < cut.xy.size(); i += 2)
                cut.xy[i] = clip.xy[i] - top;
            if (!zorSplashOutputDev::renderShading(shading, at, tMin, tMax, width, bandHeight, &cut, &band,
                                                   &bandRenderer()))
                return false;
            std::memcpy(pels->rgb.data() + static_cast<size_t>(top) * w * 3, band.rgb.data(), band.rgb.size());
            std::memcpy(pels->alpha.data() + static_cast<size_t>(top) * w, band.alpha.data(), band.alpha.size());
        }
        return true;
    };
    if (composeShading(state, render, xMin, yMin, xMax, yMax))
        return true;
    return drawPelPicture(state, xMin, yMin, xMax, yMax, render);
}

bool zorIPSOutputDev::composeShading(GfxState* state, const PelRenderer& render, double xMin, double yMin,
                                     double xMax, double yMax)
{
    if (page == nullptr || state == nullptr || !std::isfinite(xMin) || !std::isfinite(yMin) ||
        !std::isfinite(xMax) || !std::isfinite(yMax))
        return false;
    // Painted through a soft mask or an alpha: a picture of its own.
    if (!masksInForce().empty() || !(state->getFillOpacity() >= 1.0) || drawingPelPicture)
        return false;
    double scale = pelsPerUnit();
    double pageWidth = (pageBox[2] - pageBox[0]) * scale, pageHeight = (pageBox[3] - pageBox[1]) * scale;
    if (!(pageWidth >= 1 && pageHeight >= 1))
        return false;
    // A page beyond the bound of one picture is composed coarser, as one
    // picture beyond it is drawn: a page of many shadings costs one bound
    // of pels however large it is.
    if (pageWidth * pageHeight > MAX_SHADING_PELS) {
        scale *= std::sqrt(MAX_SHADING_PELS / (pageWidth * pageHeight));
        pageWidth = (pageBox[2] - pageBox[0]) * scale, pageHeight = (pageBox[3] - pageBox[1]) * scale;
        if (!(pageWidth >= 1 && pageHeight >= 1))
            return false;
    }
    // The shading's box on the page's pels, whole pels outward; what lies
    // beyond the page is never seen.
    const int width = static_cast<int>(std::ceil(pageWidth)), height = static_cast<int>(std::ceil(pageHeight));
    const int left = std::max(0, static_cast<int>(std::floor((xMin - pageBox[0]) * scale)));
    const int top = std::max(0, static_cast<int>(std::floor((yMin - pageBox[1]) * scale)));
    const int right = std::min(width, static_cast<int>(std::ceil((xMax - pageBox[0]) * scale)));
    const int bottom = std::min(height, static_cast<int>(std::ceil((yMax - pageBox[1]) * scale)));
    if (right <= left || bottom <= top)
        return true;
    const int boxWidth = right - left, boxHeight = bottom - top;
    const double x0 = pageBox[0] + left / scale, y0 = pageBox[1] + top / scale;
    const double* c = state->getCTM();
    const std::array<double, 6> ctm{c[0] * scale, c[1] * scale, c[2] * scale, c[3] * scale, (c[4] - x0) * scale,
                                    (c[5] - y0) * scale};
    const zorSplashOutputDev::PelPath clip = clipOnPels(x0, y0, scale, scale);
    zorSplashOutputDev::ShadingPels pels;
    if (!render(ctm, boxWidth, boxHeight, clip, &pels))
        return false;
    if (shadingCanvas == nullptr || shadingCanvas->width != width || shadingCanvas->height != height ||
        shadingCanvas->scale != scale) {
        flushShadings();
        shadingCanvas.reset(new ShadingCanvas);
        shadingCanvas->width = width, shadingCanvas->height = height, shadingCanvas->scale = scale;
        const size_t pels = static_cast<size_t>(width) * static_cast<size_t>(height);
        shadingCanvas->rgb.assign(pels * 3, 255);
        shadingCanvas->alpha.assign(pels, 0);
    }
    ShadingCanvas& canvas = *shadingCanvas;
    if (canvas.right < canvas.left)
        canvas.state.reset(state->copy(true));
    // Each pel over what is there, as the page paints one picture over
    // the other.
    for (int y = 0; y < boxHeight; ++y) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(boxWidth);
        const size_t to = static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(left);
        for (int x = 0; x < boxWidth; ++x) {
            const unsigned a = pels.alpha[from + static_cast<size_t>(x)];
            if (a == 0)
                continue;
            unsigned char* dst = &canvas.rgb[(to + static_cast<size_t>(x)) * 3];
            const unsigned char* src = &pels.rgb[(from + static_cast<size_t>(x)) * 3];
            unsigned char& da = canvas.alpha[to + static_cast<size_t>(x)];
            if (a == 255 || da == 0) {
                std::memcpy(dst, src, 3);
                da = static_cast<unsigned char>(a);
                continue;
            }
            // Coverage a over coverage da: colours weighed by their parts.
            const unsigned under = da * (255 - a);
            const unsigned out = a * 255 + under;
            for (int k = 0; k < 3; ++k)
                dst[k] = static_cast<unsigned char>((src[k] * a * 255 + dst[k] * under + out / 2) / out);
            da = static_cast<unsigned char>((out + 127) / 255);
        }
    }
    const double box[4] = {std::max(xMin, pageBox[0]), std::max(yMin, pageBox[1]), std::min(xMax, pageBox[2]),
                           std::min(yMax, pageBox[3])};
    for (int i = 0; i < 4; ++i)
        canvas.box[i] = canvas.right < canvas.left ? box[i] : i < 2 ? std::min(canvas.box[i], box[i])
                                                                    : std::max(canvas.box[i], box[i]);
    canvas.left = canvas.right < canvas.left ? left : std::min(canvas.left, left);
    canvas.top = canvas.bottom < canvas.top ? top : std::min(canvas.top, top);
    canvas.right = std::max(canvas.right, right - 1);
    canvas.bottom = std::max(canvas.bottom, bottom - 1);
    return true;
}

zorSplashOutputDev::PelPath zorIPSOutputDev::clipOnPels(double x0, double y0, double sx, double sy) const
{
    // The clip path in force, in the pels of a picture whose corner is
    // x0, y0 in the page's space, sx and sy pels a unit.
    zorSplashOutputDev::PelPath clip;
    clip.ops = clipOps;
    clip.evenOdd = clipEvenOdd;
    clip.stroked = clipStroked;
    clip.penWidth = clipPen * std::sqrt(std::fabs(sx * sy));
    clip.cap = clipCap, clip.join = clipJoin, clip.miter = clipMiter;
    for (size_t i = 0; i + 1 < clipPoints.size(); i += 2) {
        clip.xy.push_back((clipPoints[i] - x0) * sx);
        clip.xy.push_back((clipPoints[i + 1] - y0) * sy);
    }
    return clip;
}

void zorIPSOutputDev::flushShadings()
{
    placeShadingArea();
    if (shadingCanvas == nullptr || shadingCanvas->right < shadingCanvas->left)
        return;
    ShadingCanvas& canvas = *shadingCanvas;
    const int width = canvas.right - canvas.left + 1, height = canvas.bottom - canvas.top + 1;
    zorSplashOutputDev::ShadingPels pels;
    pels.width = width, pels.height = height;
    // A canvas painted over the most part goes before the picture is made
    // (which copies the pels again), its pels taken over when painted
    // across: a new one costs the next shading no more than this copy.
    // One painted in a small part is cleared there for the next.
    const bool whole = width == canvas.width && height == canvas.height;
    const bool large = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2 >
                       static_cast<uint64_t>(canvas.width) * static_cast<uint64_t>(canvas.height);
    if (whole) {
        pels.rgb = std::move(canvas.rgb);
        pels.alpha = std::move(canvas.alpha);
    } else {
        pels.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        pels.alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            const size_t from = static_cast<size_t>(y + canvas.top) * static_cast<size_t>(canvas.width) +
                                static_cast<size_t>(canvas.left);
            const size_t to = static_cast<size_t>(y) * static_cast<size_t>(width);
            std::memcpy(&pels.rgb[to * 3], &canvas.rgb[from * 3], static_cast<size_t>(width) * 3);
            std::memcpy(&pels.alpha[to], &canvas.alpha[from], static_cast<size_t>(width));
            if (!large) {
                std::memset(&canvas.rgb[from * 3], 255, static_cast<size_t>(width) * 3);
                std::memset(&canvas.alpha[from], 0, static_cast<size_t>(width));
            }
        }
    }
    // Pels the shadings leave unpainted take the colour of the nearest
    // painted one in their row (rows of none, the nearest row's): a viewer
    // that draws the picture smaller averages colours apart from their
    // coverage, and white there would pale the shadings' edges.
    auto colourAt = [&](int x, int y) { return &pels.rgb[(static_cast<size_t>(y) * width + x) * 3]; };
    std::vector<char> unpainted(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* alpha = &pels.alpha[static_cast<size_t>(y) * width];
        int last = -1;
        for (int x = 0; x < width; ++x) {
            if (alpha[x] == 0)
                continue;
            // The run between two painted pels, half from each side.
            for (int k = last + 1; k < x; ++k)
                std::memcpy(colourAt(k, y), colourAt(last >= 0 && k - last <= x - k ? last : x, y), 3);
            last = x;
        }
        if (last < 0)
            unpainted[static_cast<size_t>(y)] = 1;
        for (int k = last + 1; last >= 0 && k < width; ++k)
            std::memcpy(colourAt(k, y), colourAt(last, y), 3);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i < height; ++i) {
            const int y = pass == 0 ? i : height - 1 - i, from = pass == 0 ? y - 1 : y + 1;
            if (unpainted[static_cast<size_t>(y)] != 0 && unpainted[static_cast<size_t>(from)] == 0) {
                std::memcpy(colourAt(0, y), colourAt(0, from), static_cast<size_t>(width) * 3);
                unpainted[static_cast<size_t>(y)] = 0;
            }
        }
    // The pels onto the box the shadings paint within, which lies within
    // a pel of their own edges.
    double xMin = pageBox[0] + canvas.left / canvas.scale, yMin = pageBox[1] + canvas.top / canvas.scale;
    double sx = canvas.scale, sy = canvas.scale;
    if (canvas.box[2] > canvas.box[0] && canvas.box[3] > canvas.box[1] &&
        std::fabs(canvas.box[0] - xMin) * canvas.scale <= 1 && std::fabs(canvas.box[1] - yMin) * canvas.scale <= 1 &&
        std::fabs(canvas.box[2] - xMin - width / canvas.scale) * canvas.scale <= 1 &&
        std::fabs(canvas.box[3] - yMin - height / canvas.scale) * canvas.scale <= 1) {
        xMin = canvas.box[0], yMin = canvas.box[1];
        sx = width / (canvas.box[2] - canvas.box[0]), sy = height / (canvas.box[3] - canvas.box[1]);
    }
    std::unique_ptr<GfxState> state = std::move(canvas.state);
    if (whole || large)
        shadingCanvas.reset();
    else
        canvas.left = 0, canvas.right = -1, canvas.top = 0, canvas.bottom = -1;
    struct Before {
        bool& flag;
        ~Before() { flag = false; }
    } before{placingBeforeOpenBlock};
    placingBeforeOpenBlock = true;
    placePelPicture(state.get(), pels, xMin, yMin, sx, sy, false);
}

bool zorIPSOutputDev::drawPelPicture(GfxState* state, double xMin, double yMin, double xMax, double yMax,
                                     const PelRenderer& render)
{
    zorIni* ini = settings();
    if (ini == nullptr || page == nullptr || state == nullptr || !std::isfinite(xMin) ||
        !std::isfinite(yMin) || !std::isfinite(xMax) || !std::isfinite(yMax))
        return false;
    // Nothing of the shading is inside the clip: nothing to draw.
    if (xMax - xMin <= 0 || yMax - yMin <= 0)
        return true;
    // The pels of raster blocks: the output resolution, 240 when unset; a
    // picture beyond the bound is drawn coarser, never larger.
    double scale = pelsPerUnit();
    const double area = (xMax - xMin) * scale * (yMax - yMin) * scale;
    if (area > MAX_SHADING_PELS)
        scale *= std::sqrt(MAX_SHADING_PELS / area);
    int width = std::max(1, static_cast<int>(std::lround((xMax - xMin) * scale)));
    int height = std::max(1, static_cast<int>(std::lround((yMax - yMin) * scale)));
    // The box onto whole pels: its edges are painted whole, not in part.
    const double sx = width / (xMax - xMin), sy = height / (yMax - yMin);
    const double* c = state->getCTM();
    const std::array<double, 6> ctm{c[0] * sx, c[1] * sy, c[2] * sx, c[3] * sy, (c[4] - xMin) * sx,
                                    (c[5] - yMin) * sy};
    // The clip path in force cuts the picture as it cuts the page.
    const zorSplashOutputDev::PelPath clip = clipOnPels(xMin, yMin, sx, sy);
    zorSplashOutputDev::ShadingPels pels;
    if (!render(ctm, width, height, clip, &pels))
        return false;
    return placePelPicture(state, pels, xMin, yMin, sx, sy, true);
}

bool zorIPSOutputDev::placePelPicture(GfxState* state, zorSplashOutputDev::ShadingPels& pels, double xMin,
                                      double yMin, double sx, double sy, bool masked)
{
    zorIni* ini = settings();
    if (ini == nullptr || page == nullptr || state == nullptr)
        return false;
    int width = pels.width, height = pels.height;
    double xMax = xMin + width / sx, yMax = yMin + height / sy;
    // The picture carries the masks in force already.
    struct Drawing {
        bool& flag;
        ~Drawing() { flag = false; }
    } drawing{drawingPelPicture};
    drawingPelPicture = true;
    // What the picture covers before masks, for PDF/A's stencil below.
    const bool stencilled = (ini->getOutputFormat() & zorIni::OUT_PDFA) != 0;
    std::vector<unsigned char> coverage;
    if (stencilled)
        coverage = pels.alpha;
    // Under soft masks the picture's alpha is theirs where it paints.
    MaskWork work;
    for (const SoftMaskRecord* softMask : masked ? masksInForce() : std::vector<const SoftMaskRecord*>()) {
        std::vector<unsigned char> mask;
        softMaskPels(*softMask, xMin, yMin, sx, sy, width, height, 0, &work, &mask);
        for (size_t i = 0; i < mask.size(); ++i)
            pels.alpha[i] = static_cast<unsigned char>((pels.alpha[i] * mask[i] + 127) / 255);
    }
    // Pels the shading paints in part or not at all keep their alpha beside
    // the picture; a picture painted whole needs none.
    // The picture is cut to the pels the shading paints: what it leaves
    // alone around them stays as the page has it, in every output.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pels.alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0)
        return true;
    if (left > 0 || top > 0 || right < width - 1 || bottom < height - 1) {
        const int cutWidth = right - left + 1, cutHeight = bottom - top + 1;
        for (int y = 0; y < cutHeight; ++y) {
            const size_t from = static_cast<size_t>(y + top) * static_cast<size_t>(width) + static_cast<size_t>(left);
            const size_t to = static_cast<size_t>(y) * static_cast<size_t>(cutWidth);
            std::memmove(pels.rgb.data() + to * 3, pels.rgb.data() + from * 3, static_cast<size_t>(cutWidth) * 3);
            std::memmove(pels.alpha.data() + to, pels.alpha.data() + from, static_cast<size_t>(cutWidth));
            if (stencilled)
                std::memmove(coverage.data() + to, coverage.data() + from, static_cast<size_t>(cutWidth));
        }
        pels.rgb.resize(static_cast<size_t>(cutWidth) * static_cast<size_t>(cutHeight) * 3);
        pels.alpha.resize(static_cast<size_t>(cutWidth) * static_cast<size_t>(cutHeight));
        if (stencilled)
            coverage.resize(pels.alpha.size());
        xMax = xMin + (right + 1) / sx, xMin += left / sx;
        yMax = yMin + (bottom + 1) / sy, yMin += top / sy;
        width = cutWidth, height = cutHeight;
    }
    const bool whole = std::all_of(pels.alpha.begin(), pels.alpha.end(), [](unsigned char a) { return a == 255; });

    auto pictureDict = [](int components) {
        Object dict(new Dict(static_cast<XRef*>(nullptr)));
        dict.dictAdd("BitsPerComponent", Object(8));
        dict.dictAdd("ColorSpace", Object(objName, components == 3 ? "DeviceRGB" : "DeviceGray"));
        return dict;
    };
    MemStream colours(reinterpret_cast<const char*>(pels.rgb.data()), 0, static_cast<Goffset>(pels.rgb.size()),
                      pictureDict(3));
    MemStream alpha(reinterpret_cast<const char*>(pels.alpha.data()), 0, static_cast<Goffset>(pels.alpha.size()),
                    pictureDict(1));
    Object noDecode(objNull);
    GfxImageColorMap colourMap(8, &noDecode, new GfxDeviceRGBColorSpace());
    GfxImageColorMap alphaMap(8, &noDecode, new GfxDeviceGrayColorSpace());
    if (!colourMap.isOk() || !alphaMap.isOk())
        return false;
    // The picture's unit square onto the box, its first row on top.
    std::unique_ptr<GfxState> placed(state->copy(true));
    placed->setCTM(xMax - xMin, 0, 0, -(yMax - yMin), xMin, yMax);
    // PDF/A has no see-through pictures, but a stencil: the pels the
    // picture covers less than half (its shape's edge, or nothing) or
    // masks whole are left out of it, so what lies under them shows; those
    // it paints through a mask or an alpha in part take their colour
    // composed over white paper (named by W046), those it paints whole
    // are kept as they are. Composed over white paper, edges would draw a
    // pale seam over what lies under.
    if ((!whole || placed->getFillOpacity() < 1.0) && stencilled) {
        const double opacity = std::clamp(placed->getFillOpacity(), 0.0, 1.0);
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        std::vector<unsigned char> stencil(rowBytes * static_cast<size_t>(height), 0);
        bool leftOut = false, inPart = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                // The masks' and alpha's part of what is painted there.
                const int a = coverage[at] < 128 ? 0
                                                 : std::min(255, static_cast<int>(std::lround(pels.alpha[at] * opacity *
                                                                                              255 / coverage[at])));
                if (a == 0) {
                    stencil[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] |=
                        static_cast<unsigned char>(0x80 >> (x & 7));
                    leftOut = true;
                } else if (a < 255) {
                    for (int c = 0; c < 3; ++c) {
                        unsigned char& v = pels.rgb[at * 3 + static_cast<size_t>(c)];
                        v = static_cast<unsigned char>(255 - ((255 - v) * a + 127) / 255);
                    }
                    inPart = true;
                }
            }
        placed->setFillOpacity(1);
        struct Held {
            const std::vector<unsigned char>*& stencil;
            ~Held() { stencil = nullptr; }
        } held{pelStencil};
        if (leftOut)
            pelStencil = &stencil;
        zorImageObject* image =
            createImageHavingSM(placed.get(), nullptr, &colours, width, height, &colourMap, false, nullptr, width,
                                height, nullptr, false);
        if (image != nullptr) {
            image->setMaskType(MASK_SOFT);
            if (inPart)
                maskComposed(nullptr, image->getImgName() != nullptr ? image->getImgName() : "", "soft mask");
        }
        addImageAsInlineToPage(image, placed.get());
        return true;
    }
    if (whole && placed->getFillOpacity() >= 1.0) {
        createAndAddImage(placed.get(), nullptr, &colours, width, height, &colourMap, nullptr, false, false);
        return true;
    }
    zorImageObject* image =
        createImageHavingSM(placed.get(), nullptr, &colours, width, height, &colourMap, false, whole ? nullptr : &alpha,
                            width, height, whole ? nullptr : &alphaMap, false);
    if (image != nullptr)
        image->setMaskType(MASK_SOFT);
    addImageAsInlineToPage(image, placed.get());
    return true;
}

// ================================================================ soft masks of the graphics state

// A soft mask as what its group draws: its shadings in their order, each
// with the clip, opacity and soft mask it was drawn with there.
struct zorIPSOutputDev::SoftMaskRecord {
    struct Shading {
        std::unique_ptr<GfxShading> shading;
        std::array<double, 6> ctm{};
        double tMin = 0, tMax = 1, opacity = 1;
        std::vector<char> clipOps;
        std::vector<double> clipPoints;
        bool clipEvenOdd = false;
        std::shared_ptr<const SoftMaskRecord> mask;
    };
    std::vector<Shading> shadings;
    // The page's number of the mask (0 for a constant alpha).
    long serial = 0;
    // The group's colour space, for the backdrop's luminosity.
    std::unique_ptr<GfxColorSpace> blending;
    // Alpha (the group's coverage) or luminosity; the luminosity where the
    // group draws nothing (0 to 1); the transfer function, if any.
    bool alpha = false;
    double backdrop = 0;
    std::unique_ptr<Function> transfer;
};

namespace {
// Shadings one soft mask keeps at most (each is drawn again for every
// shading under the mask); and masks within masks.
constexpr size_t MAX_MASK_SHADINGS = 64;
constexpr int MAX_MASK_DEPTH = 4;
// Shadings drawn for the soft masks of one picture at most, masks within
// masks included; and the masks within masks whose values are kept.
constexpr long MAX_MASK_DRAWINGS = 4 * static_cast<long>(MAX_MASK_SHADINGS);
constexpr size_t MAX_MASKS_KEPT = 8;
// Pels of one band of a mask's rows: its levels, a shading's pels and a
// mask within over the band take a few megabytes however large the mask.
constexpr size_t MASK_BAND_PELS = size_t(1) << 18;
} // namespace

bool zorIPSOutputDev::composedFromPage()
{
    // A soft mask's own group paints nothing of the page: drawn from the
    // page, its drawing shows as the page shows it, which is not at all.
    // PDF output composes such drawing itself; pages rendered whole are
    // composed by their rendering.
    const bool composed = softMask != nullptr || std::any_of(groups.begin(), groups.end(), [](const Group& g) {
                              return g.mask != nullptr || g.paintedThrough != nullptr || g.paintedWith != nullptr;
                          });
    return composed && drawsFromPage();
}

bool zorIPSOutputDev::drawingSoftMask()
{
    return keepsMasks(settings()) &&
           std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.mask != nullptr; });
}

bool zorIPSOutputDev::leftOutOfSoftMask()
{
    if (!drawingSoftMask())
        return false;
    if (maskDrawingLeftOut++ == 0 && page != nullptr)
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 44, zorException::SEVERITY_WARNING,
                                true, static_cast<long>(page->getParseId()));
    return true;
}

void zorIPSOutputDev::beginTransparencyGroup(GfxState*, const double*, GfxColorSpace* blendingColorSpace, bool,
                                             bool, bool forSoftMask)
{
    flushGlyphs();
    Group group;
    if (forSoftMask) {
        group.mask = std::make_shared<SoftMaskRecord>();
        group.mask->serial = ++maskSerials;
        if (blendingColorSpace != nullptr)
            group.mask->blending.reset(blendingColorSpace->copy());
    } else {
        // The group is painted through the soft mask in force where it is
        // drawn: the engine saved it with the state just before.
        group.paintedThrough = savedMasks.empty() ? softMask : savedMasks.back();
        // And through the constant alpha of that state (the group's own
        // drawing starts whole).
        const double opacity = savedOpacities.empty() ? 1.0 : savedOpacities.back();
        if (opacity < 1.0 && std::isfinite(opacity)) {
            auto constant = std::make_shared<SoftMaskRecord>();
            constant->backdrop = std::max(0.0, opacity);
            group.paintedWith = std::move(constant);
        }
    }
    groups.push_back(std::move(group));
}

std::vector<const zorIPSOutputDev::SoftMaskRecord*> zorIPSOutputDev::masksInForce() const
{
    std::vector<const SoftMaskRecord*> masks;
    for (const Group& group : groups) {
        if (group.paintedThrough != nullptr)
            masks.push_back(group.paintedThrough.get());
        if (group.paintedWith != nullptr)
            masks.push_back(group.paintedWith.get());
    }
    if (softMask != nullptr)
        masks.push_back(softMask.get());
    return masks;
}

void zorIPSOutputDev::endTransparencyGroup(GfxState*)
{
    flushGlyphs();
    if (groups.empty())
        return;
    if (groups.back().mask != nullptr)
        maskDrawn = std::move(groups.back().mask);
    groups.pop_back();
}

void zorIPSOutputDev::setSoftMask(GfxState*, const double*, bool alpha, Function* transferFunc,
                                  GfxColor* backdropColor)
{
    std::shared_ptr<SoftMaskRecord> mask = std::move(maskDrawn);
    maskDrawn.reset();
    if (mask == nullptr)
        return;
    mask->alpha = alpha;
    if (transferFunc != nullptr && transferFunc->getInputSize() == 1 && transferFunc->getOutputSize() >= 1)
        mask->transfer.reset(transferFunc->copy());
    if (!alpha && backdropColor != nullptr) {
        // The backdrop in the group's colour space, black without one.
        GfxRGB rgb{};
        if (mask->blending != nullptr)
            mask->blending->getRGB(backdropColor, &rgb);
        mask->backdrop = 0.3 * colToDbl(rgb.r) + 0.59 * colToDbl(rgb.g) + 0.11 * colToDbl(rgb.b);
    }
    softMask = std::move(mask);
}

void zorIPSOutputDev::clearSoftMask(GfxState*)
{
    softMask.reset();
}

void zorIPSOutputDev::recordMaskShading(GfxState* state, GfxShading* shading, double tMin, double tMax)
{
    // The innermost mask group: a group within it draws into it.
    auto found = std::find_if(groups.rbegin(), groups.rend(), [](const Group& g) { return g.mask != nullptr; });
    if (found == groups.rend() || state == nullptr || shading == nullptr)
        return;
    SoftMaskRecord* group = found->mask.get();
    if (group->shadings.size() >= MAX_MASK_SHADINGS) {
        leftOutOfSoftMask();
        return;
    }
    SoftMaskRecord::Shading kept;
    kept.shading.reset(shading->copy());
    if (kept.shading == nullptr)
        return;
    const double* c = state->getCTM();
    kept.ctm = {c[0], c[1], c[2], c[3], c[4], c[5]};
    kept.tMin = tMin, kept.tMax = tMax;
    kept.opacity = state->getFillOpacity();
    kept.clipOps = clipOps;
    kept.clipPoints = clipPoints;
    kept.clipEvenOdd = clipEvenOdd;
    kept.mask = softMask;
    group->shadings.push_back(std::move(kept));
}

void zorIPSOutputDev::softMaskPels(const SoftMaskRecord& mask, double xMin, double yMin, double sx, double sy,
                                   int width, int height, int depth, MaskWork* work, std::vector<unsigned char>* values)
{
    for (const MaskLevels& kept : maskLevels)
        if (kept.serial == mask.serial && mask.serial != 0 && kept.depth == depth && kept.xMin == xMin &&
            kept.yMin == yMin && kept.sx == sx && kept.sy == sy && kept.width == width && kept.height == height) {
            *values = kept.values;
            return;
        }
    const long leftOutBefore = maskDrawingLeftOut;
    values->resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
    // The mask is drawn a band of rows at a time, masks within masks over
    // the same band: what each level holds while the next is drawn is a
    // band's pels, not the picture's. Every band draws the shadings the
    // first one draws, which is the picture's share of drawing.
    const int rows = std::max(1, static_cast<int>(MASK_BAND_PELS / static_cast<size_t>(std::max(width, 1))));
    const MaskWork before = *work;
    MaskWork first = before;
    for (int top = 0; top < height; top += rows) {
        MaskWork band = before;
        softMaskBand(mask, xMin, yMin + top / sy, sx, sy, width, std::min(rows, height - top), depth, &band,
                     values->data() + static_cast<size_t>(top) * static_cast<size_t>(width));
        if (top == 0)
            first = band;
    }
    *work = first;
    // Values a share cut short are not kept: another picture may draw them
    // whole.
    if (mask.serial == 0 || maskDrawingLeftOut != leftOutBefore)
        return;
    // The oldest values' room is taken for the new ones.
    std::vector<unsigned char> room;
    if (maskLevels.size() >= MAX_MASKS_KEPT) {
        room = std::move(maskLevels.front().values);
        maskLevels.pop_front();
    }
    room.assign(values->begin(), values->end());
    maskLevels.push_back(MaskLevels{mask.serial, depth, xMin, yMin, sx, sy, width, height, std::move(room)});
}

void zorIPSOutputDev::softMaskBand(const SoftMaskRecord& mask, double xMin, double yMin, double sx, double sy,
                                   int width, int height, int depth, MaskWork* work, unsigned char* values)
{
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Luminosity or coverage, 0 to 1 in 65535 steps, composed shading over
    // shading: two bytes a pel keep a mask's many shadings within a step
    // of the byte each value ends as.
    constexpr double FULL = 65535;
    auto step = [](double v) {
        return static_cast<uint16_t>(v <= 0 ? 0 : v >= 1 ? FULL : v * FULL + 0.5);
    };
    if (maskScratch.size() <= static_cast<size_t>(depth))
        maskScratch.resize(static_cast<size_t>(depth) + 1);
    std::vector<uint16_t>& level = maskScratch[static_cast<size_t>(depth)].level;
    std::vector<unsigned char>& inner = maskScratch[static_cast<size_t>(depth)].inner;
    zorSplashOutputDev::ShadingPels& pels = maskScratch[static_cast<size_t>(depth)].pels;
    level.assign(size, step(mask.alpha ? 0.0 : mask.backdrop));
    for (const SoftMaskRecord::Shading& kept : mask.shadings) {
        const std::array<double, 6>& c = kept.ctm;
        const std::array<double, 6> ctm{c[0] * sx, c[1] * sy, c[2] * sx, c[3] * sy, (c[4] - xMin) * sx,
                                        (c[5] - yMin) * sy};
        zorSplashOutputDev::PelPath clip;
        clip.ops = kept.clipOps;
        clip.evenOdd = kept.clipEvenOdd;
        for (size_t i = 0; i + 1 < kept.clipPoints.size(); i += 2) {
            clip.xy.push_back((kept.clipPoints[i] - xMin) * sx);
            clip.xy.push_back((kept.clipPoints[i + 1] - yMin) * sy);
        }
        // Masks within masks cost each shading of theirs again for every
        // shading drawn under them: past the picture's share the rest is
        // left out of the mask, said as drawing left out of a mask is.
        if (work->drawn >= MAX_MASK_DRAWINGS) {
            if (maskDrawingLeftOut++ == 0 && page != nullptr)
                delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 44,
                                        zorException::SEVERITY_WARNING, true, static_cast<long>(page->getParseId()));
            break;
        }
        ++work->drawn;
        // The mask within first: no shading's pels are held while it is
        // drawn, however deep masks go.
        inner.clear();
        if (kept.mask != nullptr && depth < MAX_MASK_DEPTH)
            softMaskPels(*kept.mask, xMin, yMin, sx, sy, width, height, depth + 1, work, &inner);
        if (!zorSplashOutputDev::renderShading(kept.shading.get(), ctm, kept.tMin, kept.tMax, width, height, &clip,
                                               &pels, &bandRenderer()))
            continue;
        const double opacity = kept.opacity / 255.0;
        for (size_t i = 0; i < size; ++i) {
            if (pels.alpha[i] == 0)
                continue;
            double a = pels.alpha[i] * opacity;
            if (!inner.empty())
                a *= inner[i] / 255.0;
            const double was = level[i] / FULL;
            if (mask.alpha) {
                level[i] = step(was + a * (1 - was));
            } else {
                const unsigned char* rgb = &pels.rgb[i * 3];
                const double luminosity = (0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) / 255.0;
                level[i] = step(was * (1 - a) + luminosity * a);
            }
        }
    }
    for (size_t i = 0; i < size; ++i) {
        double v = level[i] / FULL;
        if (mask.transfer != nullptr) {
            double out[gfxColorMaxComps] = {};
            mask.transfer->transform(&v, out);
            v = out[0];
        }
        values[i] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    }
}

bool zorIPSOutputDev::underSoftMask()
{
    return keepsMasks(settings()) && !masksInForce().empty();
}

double zorIPSOutputDev::pelsPerUnit()
{
    zorIni* ini = settings();
    const double units = page != nullptr && page->getResolution() > 0 ? page->getResolution() : 72;
    return (ini != nullptr && ini->getPageResolution() > 0 ? ini->getPageResolution() : 240) / units;
}

void zorIPSOutputDev::unitSquareInClip(GfxState* state, double* xMin, double* yMin, double* xMax, double* yMax)
{
    // The unit square's box on the device, met with the clip's.
    const double* m = state->getCTM();
    for (int corner = 0; corner < 4; ++corner) {
        const double u = corner & 1, v = corner >> 1;
        const double x = m[0] * u + m[2] * v + m[4], y = m[1] * u + m[3] * v + m[5];
        *xMin = corner == 0 ? x : std::min(*xMin, x), *xMax = corner == 0 ? x : std::max(*xMax, x);
        *yMin = corner == 0 ? y : std::min(*yMin, y), *yMax = corner == 0 ? y : std::max(*yMax, y);
    }
    double clip[4];
    state->getClipBBox(&clip[0], &clip[1], &clip[2], &clip[3]);
    *xMin = std::max(*xMin, clip[0]), *yMin = std::max(*yMin, clip[1]);
    *xMax = std::min(*xMax, clip[2]), *yMax = std::min(*yMax, clip[3]);
}

void zorIPSOutputDev::softMaskGrid(GfxState* state, int width, int height, std::vector<unsigned char>* values)
{
    const size_t cells = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    values->assign(cells, 0);
    if (state == nullptr || cells == 0)
        return;
    // No cell outside the unit square's box (met with the clip's) is painted.
    const double* m = state->getCTM();
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unitSquareInClip(state, &xMin, &yMin, &xMax, &yMax);
    if (!std::isfinite(xMin) || !std::isfinite(yMin) || !std::isfinite(xMax) || !std::isfinite(yMax) ||
        xMax - xMin <= 0 || yMax - yMin <= 0)
        return;
    // The masks drawn over that box as the shadings' pictures are, bounded
    // alike, then read at each cell's centre.
    double scale = pelsPerUnit();
    const double area = (xMax - xMin) * scale * (yMax - yMin) * scale;
    if (area > MAX_SHADING_PELS)
        scale *= std::sqrt(MAX_SHADING_PELS / area);
    const int w = std::max(1, static_cast<int>(std::lround((xMax - xMin) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround((yMax - yMin) * scale)));
    const double sx = w / (xMax - xMin), sy = h / (yMax - yMin);
    std::vector<unsigned char> level(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    MaskWork work;
    for (const SoftMaskRecord* mask : masksInForce()) {
        std::vector<unsigned char> one;
        softMaskPels(*mask, xMin, yMin, sx, sy, w, h, 0, &work, &one);
        for (size_t i = 0; i < one.size() && i < level.size(); ++i)
            level[i] = static_cast<unsigned char>((level[i] * one[i] + 127) / 255);
    }
    for (int row = 0; row < height; ++row) {
        const double v = 1 - (row + 0.5) / height;
        for (int column = 0; column < width; ++column) {
            const double u = (column + 0.5) / width;
            const double px = ((m[0] * u + m[2] * v + m[4]) - xMin) * sx;
            const double py = ((m[1] * u + m[3] * v + m[5]) - yMin) * sy;
            if (!(px >= 0 && px < w && py >= 0 && py < h))
                continue;
            (*values)[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
                level[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)];
        }
    }
}

bool zorIPSOutputDev::drawMaskedPicture(GfxState* state,
                                        const std::function<bool(SplashOutputDev&, GfxState&)>& draw)
{
    if (state == nullptr)
        return false;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unitSquareInClip(state, &xMin, &yMin, &xMax, &yMax);
    return drawPelPicture(state, xMin, yMin, xMax, yMax,
                          [&](const std::array<double, 6>& ctm, int width, int height,
                              const zorSplashOutputDev::PelPath& cut, zorSplashOutputDev::ShadingPels* pels) {
                              return zorSplashOutputDev::renderDrawn(draw, ctm, width, height, &cut, pels);
                          });
}

zorSplashOutputDev& zorIPSOutputDev::pelRenderer()
{
    if (!maskedTextRenderer) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        maskedTextRenderer.reset(new zorSplashOutputDev(splashModeRGB8, 1, false, paper, true, true));
        maskedTextRenderer->startDoc(pdfDocument);
    }
    return *maskedTextRenderer;
}

bool zorIPSOutputDev::drawTilesPicture(GfxState* state, GfxTilingPattern* pattern, const double* mat, int x0,
                                       int y0, int x1, int y1, double xStep, double yStep)
{
    if (state == nullptr || pattern == nullptr || mat == nullptr || pdfDocument == nullptr)
        return false;
    // The fill has clipped the page to its path: the cells paint the clip.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    state->getClipBBox(&xMin, &yMin, &xMax, &yMax);
    zorSplashOutputDev& renderer = pelRenderer();
    return drawPelPicture(state, xMin, yMin, xMax, yMax,
                          [&](const std::array<double, 6>& ctm, int width, int height,
                              const zorSplashOutputDev::PelPath& cut, zorSplashOutputDev::ShadingPels* pels) {
                              return renderer.renderTiles(*state, pattern, mat, x0, y0, x1, y1, xStep, yStep, ctm,
                                                          width, height, &cut, pels);
                          });
}

bool zorIPSOutputDev::drawMaskedText(GfxState* state, const GooString* s)
{
    if (state == nullptr || s == nullptr || pdfDocument == nullptr)
        return false;
    GfxFont* font = state->getFont().get();
    const int render = state->getRender() & 3;
    // Glyphs only stroked are painted through the pen's constant alpha,
    // others through the fill's; text through either is drawn so too.
    const double opacity = render == 1 ? state->getStrokeOpacity() : state->getFillOpacity();
    if (!underSoftMask() && !(keepsMasks(settings()) && opacity < 1.0))
        return false;
    if (font == nullptr || render == 3)
        return false;
    // Where the string runs, from its first glyph's place to its last
    // one's end, widened by its size on every side (ascenders, descenders,
    // a rise, a pen): the picture is cut to what it paints.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool first = true;
    auto cover = [&](double x, double y) {
        double dx = 0, dy = 0;
        state->transform(x, y, &dx, &dy);
        xMin = first ? dx : std::min(xMin, dx), xMax = first ? dx : std::max(xMax, dx);
        yMin = first ? dy : std::min(yMin, dy), yMax = first ? dy : std::max(yMax, dy);
        first = false;
    };
    double riseX = 0, riseY = 0;
    state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
    cover(state->getCurX() + riseX, state->getCurY() + riseY);
    zorSplashOutputDev::forEachShownGlyph(state, *s, [&](const zorSplashOutputDev::ShownGlyph& g) {
        cover(g.x + g.dx, g.y + g.dy);
        return true;
    });
    double reach = state->getTransformedFontSize() * 1.5 * std::max(1.0, std::fabs(state->getHorizScaling())) +
                   (render != 0 ? state->getTransformedLineWidth() : 0) + 2;
    // A Type 3 glyph reaches where its font's box and matrix place it.
    if (font->getType() == fontType3) {
        const double* box = font->getFontBBox();
        const double* m = font->getFontMatrix();
        double far = 0;
        for (double x : {box[0], box[2]})
            for (double y : {box[1], box[3]})
                far = std::max(far, std::hypot(x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]));
        reach += far * state->getTransformedFontSize() * std::max(1.0, std::fabs(state->getHorizScaling()));
    }
    if (!std::isfinite(reach) || !std::isfinite(xMin) || !std::isfinite(yMin) || !std::isfinite(xMax) ||
        !std::isfinite(yMax))
        return false;
    double clip[4];
    state->getClipBBox(&clip[0], &clip[1], &clip[2], &clip[3]);
    xMin = std::max(xMin - reach, clip[0]), yMin = std::max(yMin - reach, clip[1]);
    xMax = std::min(xMax + reach, clip[2]), yMax = std::min(yMax + reach, clip[3]);
    if (xMax - xMin <= 0 || yMax - yMin <= 0)
        return false;
    zorSplashOutputDev& renderer = pelRenderer();
    std::unique_ptr<GfxState> painted(state->copy(true));
    painted->setFillOpacity(opacity);
    return drawPelPicture(painted.get(), xMin, yMin, xMax, yMax,
                          [&](const std::array<double, 6>& ctm, int width, int height,
                              const zorSplashOutputDev::PelPath& cut, zorSplashOutputDev::ShadingPels* pels) {
                              return renderer.renderText(*s, *state, ctm, width, height, &cut, pels);
                          });
}

bool zorIPSOutputDev::drawMaskedFill(GfxState* state, bool evenOdd, bool stroked)
{
    // Paint through a constant alpha is drawn so too: PDF output writes
    // a fill's colour, not its alpha.
    if (state == nullptr || !keepsMasks(settings()) ||
        (masksInForce().empty() && (stroked ? state->getStrokeOpacity() : state->getFillOpacity()) >= 1.0))
        return false;
    GfxColorSpace* space = stroked ? state->getStrokeColorSpace() : state->getFillColorSpace();
    const GfxPath* path = state->getPath();
    if (space == nullptr || space->getMode() == csPattern || path == nullptr)
        return false;
    // The path as it is (the picture's matrix places it) and its box on
    // the device, met with the clip's.
    zorSplashOutputDev::PelPath traced;
    traced.evenOdd = evenOdd;
    double xMin = 0, yMin = 0, xMax = -1, yMax = -1;
    bool first = true;
    auto point = [&](double x, double y) {
        traced.xy.push_back(x);
        traced.xy.push_back(y);
        double dx = 0, dy = 0;
        state->transform(x, y, &dx, &dy);
        if (first || dx < xMin)
            xMin = dx;
        if (first || dx > xMax)
            xMax = dx;
        if (first || dy < yMin)
            yMin = dy;
        if (first || dy > yMax)
            yMax = dy;
        first = false;
    };
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
        const GfxSubpath* sub = path->getSubpath(i);
        const int n = sub->getNumPoints();
        if (n <= 0)
            continue;
        traced.ops.push_back('m');
        point(sub->getX(0), sub->getY(0));
        for (int j = 1; j < n;) {
            if (sub->getCurve(j) && j + 2 < n) {
                traced.ops.push_back('c');
                for (int k = 0; k < 3; ++k)
                    point(sub->getX(j + k), sub->getY(j + k));
                j += 3;
            } else {
                traced.ops.push_back('l');
                point(sub->getX(j), sub->getY(j));
                ++j;
            }
        }
        if (sub->isClosed())
            traced.ops.push_back('h');
    }
    if (first)
        return false;
    // A pen reaches half its width beyond the path, a miter join further.
    if (stroked) {
        const double* m = state->getCTM();
        const double reach = state->getLineWidth() * std::max(std::hypot(m[0], m[1]), std::hypot(m[2], m[3])) / 2 *
                                 std::max(1.0, state->getLineJoin() == 0 ? state->getMiterLimit() : 1.0) +
                             1;
        if (!std::isfinite(reach))
            return false;
        xMin -= reach, yMin -= reach, xMax += reach, yMax += reach;
    }
    double clip[4];
    state->getClipBBox(&clip[0], &clip[1], &clip[2], &clip[3]);
    xMin = std::max(xMin, clip[0]), yMin = std::max(yMin, clip[1]);
    xMax = std::min(xMax, clip[2]), yMax = std::min(yMax, clip[3]);
    if (xMax < xMin)
        xMax = xMin;
    if (yMax < yMin)
        yMax = yMin;
    GfxRGB rgb{};
    if (stroked)
        state->getStrokeRGB(&rgb);
    else
        state->getFillRGB(&rgb);
    const unsigned char colour[3] = {colToByte(rgb.r), colToByte(rgb.g), colToByte(rgb.b)};
    // The picture is painted through the pen's constant alpha.
    std::unique_ptr<GfxState> painted(state->copy(true));
    if (stroked)
        painted->setFillOpacity(state->getStrokeOpacity());
    return drawPelPicture(painted.get(), xMin, yMin, xMax, yMax,
                          [&](const std::array<double, 6>& ctm, int width, int height,
                              const zorSplashOutputDev::PelPath& cut, zorSplashOutputDev::ShadingPels* pels) {
                              return stroked ? zorSplashOutputDev::renderStroke(traced, *state, colour, ctm, width,
                                                                                height, &cut, pels)
                                             : zorSplashOutputDev::renderFill(traced, colour, ctm, width, height,
                                                                              &cut, pels);
                          });
}
