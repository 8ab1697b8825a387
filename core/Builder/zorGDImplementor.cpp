#include "zorGDImplementor.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <strings.h>

#include <gd.h>

#include "EncodingTableResource.h"
#include "velmora.h"
#include "FontResource.h"
#include "gd_ext.h"
#include "zorAFPFont.h"
#include "zorAFPTextMetrics.h"
#include "zorFontMetrics.h"
#include "zorIPSFontRepresentation.h"
#include "zorImageObject.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorLogStream.h"
#include "zorSystemFonts.h"
#include "zorTextObject.h"
#include "zorVisitor.h"
#include "zorColor.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorGDPageBitmap.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zor_gdft.h"

zorGDImageHandle::~zorGDImageHandle()
{
    if (image)
        gdImageDestroy(image);
}

int zorGDImageHandle::getWidth() const
{
    return image ? gdImageSX(image) : 0;
}

int zorGDImageHandle::getHeight() const
{
    return image ? gdImageSY(image) : 0;
}

namespace {

// The colour-table entry of a pel of 1, 4 or 8 bits.
int tableIndex(const unsigned char* row, int x, int bits)
{
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

// The grey a colour prints as on a grey page (ITU-R BT.601 weights).
int luminance(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

} // namespace

zorImageHandle* zorGDImplementor::createImageHandle(int width, int height, int bitsPerPixel, int colours,
                                                    _zorRGBQuad* colourTable, unsigned char* rows,
                                                    unsigned long size, int transparentIndex, bool trueColour)
{
    gdImagePtr image =
        imageFromRows(width, height, bitsPerPixel, colours, colourTable, rows, size, transparentIndex, trueColour, false);
    return image != nullptr ? new zorGDImageHandle(image) : nullptr;
}

zorImageHandle* zorGDImplementor::createPictureHandle(int width, int height, int bitsPerPixel, int colours,
                                                      const _zorRGBQuad* colourTable, const unsigned char* rows,
                                                      unsigned long size, int transparentIndex, bool trueColour,
                                                      bool grey)
{
    gdImagePtr image = imageFromRows(width, height, bitsPerPixel, colours, colourTable, rows, size, transparentIndex,
                                     trueColour, true, grey);
    return image != nullptr ? new zorGDImageHandle(image) : nullptr;
}

gdImagePtr zorGDImplementor::imageFromRows(int width, int height, int bitsPerPixel, int colours,
                                           const _zorRGBQuad* colourTable, const unsigned char* rows,
                                           unsigned long size, int transparentIndex, bool trueColour,
                                           bool libraryRows, bool grey)
{
    if (!rows)
        return nullptr;
    const bool indexed = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    if (width <= 0 || height <= 0 || (!indexed && bitsPerPixel != 24 && bitsPerPixel != 32))
        throw "Unable to create GD image with color table.";
    gdImagePtr image = trueColour ? gdImageCreateTrueColor(width, height) : gdImageCreate(width, height);
    if (!image)
        throw "Unable to create GD image with color table.";

    // The table: given entries, else a grey ramp over the pel values.
    const int entries = indexed ? 1 << bitsPerPixel : 0;
    int table[256];
    for (int i = 0; i < entries; ++i) {
        int r, g, b;
        if (colourTable && i < colours) {
            r = colourTable[i].Red;
            g = colourTable[i].Green;
            b = colourTable[i].Blue;
        } else {
            r = g = b = 255 * i / (entries - 1);
        }
        if (grey)
            r = g = b = luminance(r, g, b);
        table[i] = trueColour ? gdTrueColor(r, g, b) : gdImageColorAllocate(image, r, g, b);
    }

    const uint64_t bitsWide = static_cast<uint64_t>(width) * bitsPerPixel;
    const uint64_t stride = libraryRows ? (bitsWide + 7) / 8 : (bitsWide + 31) / 32 * 4;
    const int step = bitsPerPixel / 8;
    // Red first in the image library's rows, blue first in padded ones.
    const int red = libraryRows ? 0 : 2, blue = libraryRows ? 2 : 0;
    for (int y = 0; y < height; ++y) {
        const uint64_t at = stride * y;
        const unsigned char* row = rows + at;
        // Rows the buffer does not hold in full are left at colour 0.
        if (at + stride > size)
            break;
        if (bitsPerPixel == 1 && !trueColour) {
            // Eight pels a byte; a block's mask is mostly one tone.
            unsigned char* to = image->pixels[y];
            for (int x = 0; x < width; x += 8) {
                const unsigned char bits = row[x >> 3];
                const int n = std::min(8, width - x);
                if (bits == 0 || bits == 0xFF) {
                    std::memset(to + x, table[bits & 1], static_cast<size_t>(n));
                    continue;
                }
                for (int k = 0; k < n; ++k)
                    to[x + k] = static_cast<unsigned char>(table[(bits >> (7 - k)) & 1]);
            }
            continue;
        }
        if (bitsPerPixel == 8 && !trueColour) {
            unsigned char* to = image->pixels[y];
            for (int x = 0; x < width; ++x)
                to[x] = static_cast<unsigned char>(table[row[x]]);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int colour;
            if (indexed) {
                colour = table[tableIndex(row, x, bitsPerPixel)];
            } else {
                const unsigned char* p = row + static_cast<uint64_t>(x) * step;
                int r = p[red], g = p[1], b = p[blue];
                if (grey)
                    r = g = b = luminance(r, g, b);
                colour = trueColour ? gdTrueColor(r, g, b) : gdImageColorResolve(image, r, g, b);
            }
            // Straight into the rows: a strip of a large font has millions of pels.
            if (trueColour)
                image->tpixels[y][x] = colour;
            else
                image->pixels[y][x] = static_cast<unsigned char>(colour);
        }
    }

    if (transparentIndex >= 0 && transparentIndex < entries) {
        gdImageColorTransparent(image, table[transparentIndex]);
    } else if (transparentIndex == -1 && bitsPerPixel == 1 && colourTable) {
        // A 1-bit image without a transparent index shows its ink only.
        for (int i = 0; i < 2 && i < colours; ++i) {
            const _zorRGBQuad& c = colourTable[i];
            if (c.Red == 0xFF && c.Green == 0xFF && c.Blue == 0xFF) {
                gdImageColorTransparent(image, table[i]);
                break;
            }
        }
    }
    return image;
}

// ================================================================ page life

namespace {
// Output type codes of the formats this back end names itself.
const unsigned long TYPE_GIF = 4, TYPE_JPEG = 16, TYPE_PNG = 64;
// Top left, y downward.
const int AXIS_ORIGIN_TOP_LEFT = 2;
// The font that stands in for a text whose own font has no file.
const char* const DEFAULT_FONT_NAME = "Helvetica";

// The model packs red in the lowest byte (0x00BBGGRR), GD in bits 16 to 23
// (0x00RRGGBB): every colour crosses here.
int gdFromModel(unsigned long rgb)
{
    return gdTrueColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>((rgb >> 16) & 0xFF));
}
} // namespace

zorGDImplementor::zorGDImplementor(zorVisitor* visitor)
    : zorRasterImplementor(visitor), pageImage(nullptr), blackIndex(0), whiteIndex(0), scale(0),
      currentFontFile(new zorString(""))
{
}

zorGDImplementor::~zorGDImplementor()
{
    releaseFontCache();
    destroyPageImage();
    delete currentFontFile;
}

void zorGDImplementor::releaseFontCache()
{
    gdFontCacheShutdown();
    zor_gdFontCacheShutdown();
}

void zorGDImplementor::destroyPageImage()
{
    if (pageImage != nullptr)
        gdImageDestroy(pageImage);
    pageImage = nullptr;
}

const char* zorGDImplementor::getCurrentFontFile() const
{
    return currentFontFile != nullptr ? currentFontFile->getValue() : "";
}

float zorGDImplementor::mapValue(float v) const { return static_cast<float>(zorUtils::round(v * scale)); }

bool zorGDImplementor::isImgTypeSupported(unsigned long type)
{
    return type == TYPE_GIF || type == TYPE_JPEG || type == TYPE_PNG;
}

int zorGDImplementor::saveAsBuf(unsigned long type, unsigned char**, unsigned long*)
{
    return isImgTypeSupported(type) ? 0 : -1;
}

int zorGDImplementor::saveAsFile(unsigned long type)
{
    const char* name = getOutputFilename();
    FILE* file = name != nullptr ? std::fopen(name, "wb") : nullptr;
    if (file == nullptr) {
        int err = name != nullptr ? errno : ENOENT;
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR, true,
                               name != nullptr ? name : "(null)", std::strerror(err));
    }
    std::fclose(file);
    return type == TYPE_JPEG ? 0 : -1;
}

int zorGDImplementor::createGDColor(gdImagePtr image, zorGraphicObject::zorColorSpace space, unsigned long value,
                                    bool allocate)
{
    unsigned long rgb = value;
    if (space == zorGraphicObject::COLOR_SPACE_CMYK)
        rgb = static_cast<unsigned long>(zorColor::CMYK2RGB(static_cast<long>(value))) & 0xFFFFFF;
    const int c = gdFromModel(rgb);
    if (image == nullptr)
        return c;
    const int r = gdTrueColorGetRed(c), g = gdTrueColorGetGreen(c), b = gdTrueColorGetBlue(c);
    return allocate ? gdImageColorAllocate(image, r, g, b) : gdImageColorResolve(image, r, g, b);
}

unsigned long zorGDImplementor::fetchColorValueFromGDImage(gdImagePtr image, int colour)
{
    int r, g, b;
    if (image != nullptr && !gdImageTrueColor(image)) {
        if (colour < 0 || colour >= gdMaxColors)
            return 0;
        r = gdImageRed(image, colour);
        g = gdImageGreen(image, colour);
        b = gdImageBlue(image, colour);
    } else {
        r = gdTrueColorGetRed(colour);
        g = gdTrueColorGetGreen(colour);
        b = gdTrueColorGetBlue(colour);
    }
    return static_cast<unsigned long>(r) | static_cast<unsigned long>(g) << 8 | static_cast<unsigned long>(b) << 16;
}

void zorGDImplementor::initializePage(long width, long height, long pageRes, long outputRes,
                                      zorGraphicObject::zorColorSpace backgroundSpace, unsigned long background,
                                      int colourDepth, bool colour, int rotation, int number)
{
    pageWidth = width;
    pageHeight = height;
    pageResolution = pageRes;
    outputResolution = outputRes;
    pageRotation = rotation;
    pageNumber = number;
    glyphFailures.clear();
    scale = pageRes != 0 ? static_cast<float>(outputRes) / static_cast<float>(pageRes) : 0.0f;
    createImage(backgroundSpace, background, colourDepth, colour);
    delete currentFontFile;
    currentFontFile = new zorString("");
}

namespace {
// E013 for a page whose picture cannot be made: too large for one image, or
// no memory for it.
[[noreturn]] void noPageImage(double width, double height)
{
    char text[160];
    std::snprintf(text, sizeof text, "Page image of %.0f x %.0f pels cannot be made", width, height);
    throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true, text);
}

// The bytes a page picture and the copy its writer takes of it may need
// together. A page of real paper at the resolutions printers use stays well
// below (a 17 x 11 inch page at 600 pels an inch, 67 million pels, takes
// 134 MB); a page declared tens of thousands of pels each way in a few
// bytes of input would take gigabytes before a pel is drawn.
const double PAGE_IMAGE_BYTES = 256.0 * 1024 * 1024;

[[noreturn]] void pageImageTooLarge(int width, int height, double bytes)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "Page image of %d x %d pels cannot be made: it needs %.0f MB, more than the %.0f MB a page image "
                  "may take",
                  width, height, bytes / (1024 * 1024), PAGE_IMAGE_BYTES / (1024 * 1024));
    throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true, text);
}
} // namespace

void zorGDImplementor::createImage(zorGraphicObject::zorColorSpace backgroundSpace, unsigned long background,
                                   int /*colourDepth*/, bool colour)
{
    destroyPageImage();
    // A clip belongs to the page it was set on.
    pictureClip.on = drawingClip.on = imageClip.on = false;
    const float res = pageResolution != 0 ? static_cast<float>(pageResolution) : 1.0f;
    const float scale = static_cast<float>(outputResolution) / res;
    const double pelsWide = zorUtils::round(static_cast<float>(pageWidth) * scale);
    const double pelsHigh = zorUtils::round(static_cast<float>(pageHeight) * scale);
    // A page beyond what one picture can hold fails by its size, before a
    // number too large for a pel count is taken as one.
    if (!(pelsWide <= INT_MAX && pelsHigh <= INT_MAX))
        noPageImage(pelsWide, pelsHigh);
    const int width = static_cast<int>(pelsWide);
    const int height = static_cast<int>(pelsHigh);
    // Colour pages are drawn in true colour whatever their pictures claim:
    // a palette filled first come, first served loses the colours drawn last.
    bool trueColour = colour || (settings != nullptr && settings->isColor());
    if (settings != nullptr) {
        _zorFloatSize size = settings->getOutputSize();
        trueColour = trueColour || size.width > 0 || size.height > 0;
    }
    if (width <= 0 || height <= 0)
        throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true,
                               "Page image has no size");
    // The picture (a byte a pel, or four in true colour) and its writer's
    // copy (one byte, or three).
    const double bytes = static_cast<double>(width) * height * (trueColour ? 4 + 3 : 1 + 1);
    if (bytes > PAGE_IMAGE_BYTES)
        pageImageTooLarge(width, height, bytes);
    // The drawing library counts a picture's bytes in an int.
    if (static_cast<double>(width) * height * (trueColour ? 4 : 1) > INT_MAX)
        noPageImage(width, height);
    pageImage = trueColour ? gdImageCreateTrueColor(width, height) : gdImageCreate(width, height);
    if (pageImage == nullptr)
        noPageImage(width, height);
    // A fresh palette image takes white as entry 0, the colour GD fills it
    // with, and black as entry 1.
    whiteIndex = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, 0xFFFFFF, false);
    blackIndex = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, 0, false);
    int fill = whiteIndex;
    if (backgroundSpace != zorGraphicObject::COLOR_SPACE_NONE)
        fill = createGDColor(pageImage, backgroundSpace, background, false);
    else if (!trueColour)
        return;
    if (trueColour || fill != whiteIndex)
        gdImageFilledRectangle(pageImage, 0, 0, width - 1, height - 1, fill);
}

void zorGDImplementor::finalizePage()
{
    if (pageImage == nullptr)
        return;
    dropPageDIB();
    pageDIB = zorGDPageBitmap::fromImage(pageImage, static_cast<long>(outputResolution));
    if (settings != nullptr && settings->isDevTest()) {
        char path[1024];
        std::snprintf(path, sizeof path, "%sgd_page_%03d.bmp",
                      settings->getTempPath() != nullptr ? settings->getTempPath() : "",
                      static_cast<int>(pageNumber));
        zorGDPageBitmap::saveAsBMP(path, pageDIB);
    }
}

void zorGDImplementor::unlinkPageObjects()
{
    pageDIB = nullptr;
    destroyPageImage();
    pageRotation = -1;
}

void zorGDImplementor::deletePageObjects()
{
    destroyPageImage();
    dropPageDIB();
    pageRotation = -1;
}

void zorGDImplementor::setCoordinateSystemAxisOrigin(zorCoordinateSystem* cs)
{
    if (cs != nullptr)
        cs->setNativeAxisOrgin(AXIS_ORIGIN_TOP_LEFT);
}

gdImagePtr zorGDImplementor::newImageLikePage(int width, int height) const
{
    if (pageImage == nullptr || width <= 0 || height <= 0)
        return nullptr;
    gdImagePtr image = gdImageTrueColor(pageImage) ? gdImageCreateTrueColor(width, height)
                                                    : gdImageCreate(width, height);
    if (image != nullptr && !gdImageTrueColor(pageImage))
        gdImagePaletteCopy(image, pageImage);
    return image;
}

int zorGDImplementor::resize(int width, int height)
{
    gdImagePtr image = newImageLikePage(width, height);
    if (image != nullptr) {
        gdImageCopyResampled(image, pageImage, 0, 0, 0, 0, width, height, gdImageSX(pageImage),
                             gdImageSY(pageImage));
        destroyPageImage();
        pageImage = image;
    }
    return 1;
}

long zorGDImplementor::trimImage(int x, int y, int width, int height)
{
    if (pageImage == nullptr)
        return 0;
    const int w = std::min(width, gdImageSX(pageImage) - x), h = std::min(height, gdImageSY(pageImage) - y);
    gdImagePtr image = newImageLikePage(w, h);
    if (image == nullptr)
        return 0;
    gdImageCopy(image, pageImage, 0, 0, x, y, w, h);
    destroyPageImage();
    pageImage = image;
    return 1;
}

// ================================================================ drawing

void zorGDImplementor::writeRectangle(_zorFloatPoint corner, _zorFloatPoint opposite,
                                      zorGraphicObject::zorColorSpace space, unsigned long colour, bool filled)
{
    if (pageImage == nullptr)
        return;
    _zorFloatPoint a = mapPoint(corner), b = mapPoint(opposite);
    int c = createGDColor(pageImage, space, colour, false);
    if (filled)
        gdImageFilledRectangle(pageImage, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                               static_cast<int>(b.y), c);
    else
        gdImageRectangle(pageImage, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                         static_cast<int>(b.y), c);
}

namespace {

// A pixel index of v within low..high (NaN at low).
int pixelWithin(float v, int low, int high)
{
    if (!(v > static_cast<float>(low)))
        return low;
    if (!(v < static_cast<float>(high)))
        return high;
    return static_cast<int>(v);
}

} // namespace

void zorGDImplementor::fillArea(zorGraphicObject::zorColorSpace space, unsigned long colour,
                                const std::vector<std::vector<_zorFloatPoint>>& outlines)
{
    if (pageImage == nullptr)
        return;
    struct Edge {
        _zorFloatPoint a, b;
    };
    std::vector<Edge> edges;
    float top = 0, bottom = -1;
    for (const std::vector<_zorFloatPoint>& outline : outlines) {
        const size_t n = outline.size();
        if (n < 3)
            continue;
        for (size_t i = 0; i < n; ++i) {
            // Each outline is closed back to its first point.
            const _zorFloatPoint a = mapPoint(outline[i]), b = mapPoint(outline[(i + 1) % n]);
            // An edge with no place (NaN) cannot cross a row.
            if (a.y == b.y || std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y))
                continue;
            if (edges.empty() || std::min(a.y, b.y) < top)
                top = std::min(a.y, b.y);
            bottom = std::max(bottom, std::max(a.y, b.y));
            edges.push_back({a, b});
        }
    }
    if (edges.empty())
        return;
    const int c = createGDColor(pageImage, space, colour, false);
    // Rows and columns are cut to the page before they become whole numbers:
    // an area far off the page reaches beyond what an int holds.
    const int lastColumn = gdImageSX(pageImage) - 1;
    const int firstRow = pixelWithin(std::floor(top), 0, gdImageSY(pageImage));
    const int lastRow = pixelWithin(std::ceil(bottom), -1, gdImageSY(pageImage) - 1);
    std::vector<float> crossings;
    for (int y = firstRow; y <= lastRow; ++y) {
        const float centre = static_cast<float>(y) + 0.5f;
        crossings.clear();
        for (const Edge& e : edges)
            if ((e.a.y <= centre) != (e.b.y <= centre))
                crossings.push_back(e.a.x + (centre - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y));
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = pixelWithin(std::ceil(crossings[k] - 0.5f), 0, lastColumn + 1);
            const int to = pixelWithin(std::floor(crossings[k + 1] - 0.5f), -1, lastColumn);
            if (from <= to)
                gdImageLine(pageImage, from, y, to, y, c);
        }
    }
}

void zorGDImplementor::fillStrokePieces(zorGraphicObject::zorColorSpace space, unsigned long colour,
                                        const std::vector<std::vector<_zorFloatPoint>>& pieces)
{
    if (pageImage == nullptr)
        return;
    if (settings == nullptr || !settings->isFaxOutput()) {
        zorRasterImplementor::fillStrokePieces(space, colour, pieces);
        return;
    }
    const int c = createGDColor(pageImage, space, colour, false);
    const int lastColumn = gdImageSX(pageImage) - 1;
    std::vector<_zorFloatPoint> p;
    for (const std::vector<_zorFloatPoint>& piece : pieces) {
        p.clear();
        bool placed = true;
        float top = 0, bottom = 0;
        for (const _zorFloatPoint& q : piece) {
            const _zorFloatPoint m = mapPoint(q);
            placed = placed && std::isfinite(m.x) && std::isfinite(m.y);
            top = p.empty() ? m.y : std::min(top, m.y);
            bottom = p.empty() ? m.y : std::max(bottom, m.y);
            p.push_back(m);
        }
        if (!placed || p.size() < 2)
            continue;
        // A piece whose edges all run along the rows and columns (a
        // straight stroke's body, a square end) has them put on the pel
        // edges nearest, as such strokes are adjusted: at least a pel each
        // way.
        bool square = p.size() == 4;
        for (size_t i = 0; square && i < p.size(); ++i) {
            const _zorFloatPoint a = p[i], b = p[(i + 1) % p.size()];
            square = std::fabs(a.x - b.x) < 1e-3f || std::fabs(a.y - b.y) < 1e-3f;
        }
        if (square) {
            float left = p[0].x, right = p[0].x;
            for (const _zorFloatPoint& q : p) {
                left = std::min(left, q.x);
                right = std::max(right, q.x);
            }
            const float x0 = std::round(left), x1 = std::max(x0 + 1, std::round(right));
            const float y0 = std::round(top), y1 = std::max(y0 + 1, std::round(bottom));
            const int from = pixelWithin(x0, 0, lastColumn + 1), to = pixelWithin(x1 - 1, -1, lastColumn);
            const int rowFrom = pixelWithin(y0, 0, gdImageSY(pageImage));
            const int rowTo = pixelWithin(y1 - 1, -1, gdImageSY(pageImage) - 1);
            for (int y = rowFrom; y <= rowTo && from <= to; ++y)
                gdImageLine(pageImage, from, y, to, y, c);
            continue;
        }
        // A row is touched where the piece meets the band between its top
        // and bottom edges: the piece's least and greatest x in the band
        // (a convex piece is one run a row).
        const int firstRow = pixelWithin(std::floor(top), 0, gdImageSY(pageImage));
        const int lastRow = pixelWithin(std::ceil(bottom) - 1, -1, gdImageSY(pageImage) - 1);
        for (int y = firstRow; y <= lastRow; ++y) {
            const float y0 = std::max(static_cast<float>(y), top), y1 = std::min(static_cast<float>(y + 1), bottom);
            float left = 0, right = 0;
            bool met = false;
            auto meet = [&](float x) {
                left = met ? std::min(left, x) : x;
                right = met ? std::max(right, x) : x;
                met = true;
            };
            for (size_t i = 0; i < p.size(); ++i) {
                const _zorFloatPoint a = p[i], b = p[(i + 1) % p.size()];
                const float lo = std::max(std::min(a.y, b.y), y0), hi = std::min(std::max(a.y, b.y), y1);
                if (lo > hi)
                    continue;
                if (a.y == b.y) {
                    meet(a.x);
                    meet(b.x);
                    continue;
                }
                meet(a.x + (lo - a.y) * (b.x - a.x) / (b.y - a.y));
                meet(a.x + (hi - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            if (!met)
                continue;
            const int from = pixelWithin(std::floor(left), 0, lastColumn + 1);
            const int to = pixelWithin(std::max(std::floor(left), std::ceil(right) - 1), -1, lastColumn);
            if (from <= to)
                gdImageLine(pageImage, from, y, to, y, c);
        }
    }
}

void zorGDImplementor::writeMarker(zorGraphicObject::zorColorSpace space, unsigned long colour, unsigned char symbol,
                                   _zorFloatPoint centre, float width, float height, long* usedColour)
{
    if (pageImage == nullptr)
        return;
    _zorFloatPoint p = mapPoint(centre);
    int c = createGDColor(pageImage, space, colour, false);
    gdImageSetThickness(pageImage, 1);
    gdImageMarker(pageImage, symbol, static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(mapValue(width)),
                  static_cast<int>(mapValue(height)), c);
    if (usedColour != nullptr)
        *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, c));
    gdImageSetThickness(pageImage, 1);
}

int zorGDImplementor::setLinePattern(int colour, LineType type, int* dashes, int count)
{
    if (dashes == nullptr || count < 1)
        return -1;
    if (type < LT_DOTTED || type > LT_DASH_DOUBLE_DOT || count % 2 != 0)
        return 0;
    // A pair with no on length is a dot of the off length and an equal gap.
    const long limit = 1L << 16;
    long length = 0;
    for (int i = 0; i < count; i += 2) {
        const long on = std::max(0, dashes[i]), off = std::max(0, dashes[i + 1]);
        length += on == 0 ? 2 * off : on + off;
        if (length > limit)
            return 0;
    }
    if (length == 0 || pageImage == nullptr)
        return 0;
    std::vector<int> style;
    style.reserve(static_cast<size_t>(length));
    for (int i = 0; i < count; i += 2) {
        const int on = std::max(0, dashes[i]), off = std::max(0, dashes[i + 1]);
        style.insert(style.end(), static_cast<size_t>(on == 0 ? off : on), colour);
        style.insert(style.end(), static_cast<size_t>(off), gdTransparent);
    }
    zorLogStream* log = parentVisitor != nullptr ? parentVisitor->getLog() : nullptr;
    if (log != nullptr && settings != nullptr && settings->isDevTest()) {
        std::string spec, pattern;
        char item[16];
        for (int i = 0; i < count; ++i) {
            std::snprintf(item, sizeof item, "%d ", dashes[i]);
            spec += item;
        }
        for (int entry : style)
            pattern += entry == gdTransparent ? "0 " : "1 ";
        log->logInfo("\nDash Specification: %s", spec.c_str());
        log->logInfo("\nColor Pattern     : %s ", pattern.c_str());
    }
    gdImageSetStyle(pageImage, style.data(), static_cast<int>(style.size()));
    return 1;
}

int zorGDImplementor::beginStroke(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                                  int* dashes, int dashCount, int thickness, int* resolved)
{
    *resolved = createGDColor(pageImage, space, colour, false);
    const int pattern = setLinePattern(*resolved, type, dashes, dashCount);
    if (pattern == 1) {
        gdImageSetThickness(pageImage, 1);
        return gdStyled;
    }
    // Only a dashed type can miss its dashes; solid lines need none.
    if (pattern == -1 && type >= LT_DOTTED && type <= LT_DASH_DOUBLE_DOT) {
        zorLogStream* log = parentVisitor != nullptr ? parentVisitor->getLog() : nullptr;
        if (log != nullptr && (log->getLogLevel() & ZOR_LOG_WARNINGS) != 0)
            log->logInfo("\nWarning! Unable to set line dash pattern, using default (SOLID) pattern");
    }
    gdImageSetThickness(pageImage, thickness);
    return *resolved;
}

void zorGDImplementor::endStroke(int resolved, long* usedColour)
{
    if (usedColour != nullptr)
        *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, resolved));
    gdImageSetThickness(pageImage, 1);
}

namespace {
// Lines, arcs and curves are at least one pixel thick; a negative width
// counts as its size.
int strokeThickness(float mapped, bool zeroIsOne)
{
    int t = static_cast<int>(mapped);
    if (t < 0)
        t = -t;
    if (t == 0 && zeroIsOne)
        t = 1;
    return t;
}
} // namespace

void zorGDImplementor::writeLine(_zorFloatPoint from, _zorFloatPoint to, zorGraphicObject::zorColorSpace space,
                                 unsigned long colour, long* usedColour, float width, LineType type, int* dashes,
                                 int dashCount)
{
    if (pageImage == nullptr || type == LT_INVISIBLE)
        return;
    _zorFloatPoint a = mapPoint(from), b = mapPoint(to);
    const float mapped = mapValue(width);
    const int thickness = strokeThickness(mapped, true);
    int x1 = static_cast<int>(a.x), y1 = static_cast<int>(a.y), x2 = static_cast<int>(b.x), y2 = static_cast<int>(b.y);
    // GD centres a thick line on its points, as a drawing's lines are; a
    // rule grows from its edge, the other way for a negative width (a
    // filled bar of PDF input drawn from its top edge).
    if (thickness > 1 && (type == LT_PTOCA_RULE || mapped < 0)) {
        const int half = mapped < 0 ? std::min(-1, static_cast<int>(mapped) / 2)
                                    : std::max(1, static_cast<int>(mapped) / 2);
        if (y1 == y2) {
            y1 += half;
            y2 += half;
        } else if (x1 == x2) {
            x1 += half;
            x2 += half;
        }
    }
    int resolved;
    const int c = beginStroke(space, colour, type, dashes, dashCount, thickness, &resolved);
    gdImageLine(pageImage, x1, y1, x2, y2, c);
    endStroke(resolved, usedColour);
}

void zorGDImplementor::writeFullArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                                    _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre,
                                    float multiplier, float width, long* usedColour, int* dashes, int dashCount)
{
    writeArc(space, colour, type, first, second, centre, 0, 360, multiplier, width, usedColour, dashes, dashCount);
}

void zorGDImplementor::writePartialArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                                       _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre,
                                       float start, float end, float multiplier, float width, long* usedColour,
                                       int* dashes, int dashCount)
{
    writeArc(space, colour, type, first, second, centre, start, end, multiplier, width, usedColour, dashes,
             dashCount);
}

void zorGDImplementor::writeArc(zorGraphicObject::zorColorSpace space, unsigned long colour, LineType type,
                                _zorFloatPoint first, _zorFloatPoint second, _zorFloatPoint centre, float start,
                                float end, float multiplier, float width, long* usedColour, int* dashes,
                                int dashCount)
{
    if (pageImage == nullptr || type == LT_INVISIBLE)
        return;
    _zorFloatPoint a = mapPoint(first), b = mapPoint(second), c = mapPoint(centre);
    const int w = static_cast<int>(static_cast<float>(static_cast<int>(2 * (a.x - b.x))) * multiplier);
    const int h = static_cast<int>(static_cast<float>(static_cast<int>(2 * (a.y - b.y))) * multiplier);
    int resolved;
    const int gc = beginStroke(space, colour, type, dashes, dashCount, strokeThickness(mapValue(width), true),
                               &resolved);
    gdImageArc(pageImage, static_cast<int>(c.x), static_cast<int>(c.y), w, h, static_cast<int>(start),
               static_cast<int>(end), gc);
    endStroke(resolved, usedColour);
}

void zorGDImplementor::writeBezier(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint p0,
                                   _zorFloatPoint p1, _zorFloatPoint p2, _zorFloatPoint p3, int samples, float width,
                                   LineType type, int* dashes, int dashCount, long* usedColour)
{
    if (pageImage == nullptr || type == LT_INVISIBLE)
        return;
    p0 = mapPoint(p0);
    p1 = mapPoint(p1);
    p2 = mapPoint(p2);
    p3 = mapPoint(p3);
    int resolved;
    const int c = beginStroke(space, colour, type, dashes, dashCount, strokeThickness(mapValue(width), true),
                              &resolved);
    gdImageBezierCurve(pageImage, samples, c, p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    endStroke(resolved, usedColour);
}

void zorGDImplementor::writeBox(zorGraphicObject::zorColorSpace space, unsigned long colour, _zorFloatPoint corner,
                                _zorFloatPoint opposite, float width, LineType type, float xRound, float yRound,
                                bool rounded, long* usedColour, int* dashes, int dashCount)
{
    if (pageImage == nullptr || type == LT_INVISIBLE)
        return;
    _zorFloatPoint a = mapPoint(corner), b = mapPoint(opposite);
    const int rx = static_cast<int>(mapValue(xRound)), ry = static_cast<int>(mapValue(yRound));
    int resolved;
    const int c = beginStroke(space, colour, type, dashes, dashCount, strokeThickness(mapValue(width), false),
                              &resolved);
    if (rounded)
        gdImageRoundedRectangle(pageImage, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                                static_cast<int>(b.y), rx, ry, c);
    else
        gdImageRectangle(pageImage, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                         static_cast<int>(b.y), c);
    endStroke(resolved, usedColour);
}

// ================================================================ images

zorImageHandle* zorGDImplementor::ownHandle(const void* object, void* set) const
{
    auto it = objectHandles.find(object);
    return it != objectHandles.end() && set != nullptr && it->second.get() == set ? it->second.get() : nullptr;
}

zorImageHandle* zorGDImplementor::keepHandle(const void* object, zorImageHandle* handle)
{
    objectHandles[object].reset(handle);
    return handle;
}

namespace {
// A picture drawn on a grey page (a palette of 256) goes there as its grey:
// colours met first would take the palette's places and the later ones be
// drawn in the nearest of them.
zorImageHandle* handleOfPicture(const zorGDPageBitmap::Picture& p, int transparentIndex, bool trueColour,
                                bool grey = false)
{
    return zorGDImplementor::createPictureHandle(p.width, p.height, p.bits, p.colours,
                                                 reinterpret_cast<const _zorRGBQuad*>(p.table), p.rows, p.length,
                                                 transparentIndex, trueColour, grey);
}

bool turned(int rotation) { return rotation != 0 && rotation != 360; }

// A one-bit picture whose clear pels are see-through (a raster block's
// mask), at its own size onto a grey page: its set pels are painted in the
// grey of its colour straight from its rows. The same pels as a copy
// through an image of the drawing library, without a byte a pel to hold it.
bool drawMaskAtOwnSize(gdImagePtr page, const zorGDPageBitmap::Picture& p, int x, int y, int width, int height)
{
    if (page == nullptr || gdImageTrueColor(page) || p.bits != 1 || p.width != width || p.height != height ||
        p.rows == nullptr)
        return false;
    // Entries 0 and 1 as the drawing library's copy would take them onto
    // the page: the table's colours as their grey, else black and white.
    int colours[2];
    const auto* table = reinterpret_cast<const _zorRGBQuad*>(p.table);
    for (int i = 0; i < 2; ++i) {
        int r = 255 * i, g = 255 * i, b = 255 * i;
        if (table != nullptr && i < p.colours) {
            r = table[i].Red;
            g = table[i].Green;
            b = table[i].Blue;
        }
        const int grey = luminance(r, g, b);
        colours[i] = gdImageColorResolve(page, grey, grey, grey);
    }
    const auto ink = static_cast<unsigned char>(colours[1]);
    const uint64_t stride = (static_cast<uint64_t>(p.width) + 7) / 8;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(gdImageSX(page), x + width), y1 = std::min(gdImageSY(page), y + height);
    if (x1 <= x0)
        return true;
    for (int row = y0; row < y1; ++row) {
        const uint64_t at = stride * static_cast<uint64_t>(row - y);
        // Rows the buffer does not hold in full are left see-through.
        if (at + stride > p.length)
            break;
        const unsigned char* from = p.rows + at;
        unsigned char* to = page->pixels[row];
        // The bytes that hold the pels inside the page; a mask is mostly
        // clear, eight bytes at a time.
        const uint64_t first = static_cast<uint64_t>(x0 - x) / 8, last = static_cast<uint64_t>(x1 - 1 - x) / 8;
        for (uint64_t k = first; k <= last; ++k) {
            if (k % 8 == 0 && k + 8 <= last + 1) {
                uint64_t eight;
                std::memcpy(&eight, from + k, sizeof eight);
                if (eight == 0) {
                    k += 7;
                    continue;
                }
            }
            const unsigned char bits = from[k];
            if (bits == 0)
                continue;
            for (int b = 0; b < 8; ++b) {
                const int64_t column = x + static_cast<int64_t>(k * 8) + b;
                if ((bits & (0x80 >> b)) != 0 && column >= x0 && column < x1)
                    to[column] = ink;
            }
        }
    }
    return true;
}

// A turned picture is copied through a true-colour image; so is a picture of
// more than 8 bits a pel, which a palette of 256 would show in the nearest of
// the first colours met.
bool trueColourOf(const zorGDPageBitmap::Picture& p, int rotation) { return turned(rotation) || p.bits > 8; }

// A picture turned a quarter, a half or three quarters counter-clockwise,
// pel for pel: each pel of the turned picture is one pel of the picture,
// whatever its size (a one-bit strip 60,000 pels wide and four high turns
// as exactly as a square does, in time of its pels, not of its diagonal
// squared). A true-colour copy keeps each pel's alpha; a palette copy its
// index.
void copyTurned(gdImagePtr to, gdImagePtr from, int rotation)
{
    const int sw = gdImageSX(from), sh = gdImageSY(from);
    const bool across = rotation == 90 || rotation == 270;
    if (gdImageSX(to) != (across ? sh : sw) || gdImageSY(to) != (across ? sw : sh))
        return;
    const bool trueColour = gdImageTrueColor(to) != 0;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            int tx = x, ty = y;
            if (rotation == 90) {
                tx = y;
                ty = sw - 1 - x;
            } else if (rotation == 180) {
                tx = sw - 1 - x;
                ty = sh - 1 - y;
            } else if (rotation == 270) {
                tx = sh - 1 - y;
                ty = x;
            }
            if (trueColour)
                to->tpixels[ty][tx] = gdImageGetTrueColorPixel(from, x, y);
            else
                to->pixels[ty][tx] = from->pixels[y][x];
        }
}
} // namespace

void zorGDImplementor::writeImage(zorGraphicObject::zorColorSpace, unsigned long, float width, float height, float x,
                                  float y, zorImageObject* image, int transparentIndex, ColorMixType,
                                  unsigned char mapping)
{
    if (pageImage == nullptr || image == nullptr)
        return;
    const int rotation = zorGDPageBitmap::rotationOf(image);
    zorImageHandle* handle = ownHandle(image, zorGDPageBitmap::handleOf(image));
    if (handle == nullptr) {
        zorGDPageBitmap::Picture picture;
        if (!zorGDPageBitmap::pictureOf(image, &picture))
            return;
        if (transparentIndex == 0 && mapping != 0x50 && !turned(rotation) && !imageClip.on) {
            const _zorFloatPoint at = mapPoint({x, y}), size = mapPoint({width, height});
            if (drawMaskAtOwnSize(pageImage, picture, static_cast<int>(zorUtils::round(at.x)),
                                  static_cast<int>(zorUtils::round(at.y)), static_cast<int>(zorUtils::round(size.x)),
                                  static_cast<int>(zorUtils::round(size.y))))
                return;
        }
        handle = keepHandle(image, handleOfPicture(picture, transparentIndex, trueColourOf(picture, rotation),
                                                   !gdImageTrueColor(pageImage)));
        zorGDPageBitmap::setHandleOf(image, handle);
    }
    if (handle == nullptr)
        return;
    const _zorImgInfo* out = image->getOPImgInfo();
    if (mapping == 0x50 && !turned(rotation) && out != nullptr && out->XResolution > 0 && out->Width > 0 &&
        out->Height > 0) {
        // Replicate and trim: the picture at its own size, repeated over its
        // area, not stretched across it.
        const float units = pageResolution > 0 ? static_cast<float>(pageResolution) : 240.0f;
        const float yResolution = static_cast<float>(out->YResolution > 0 ? out->YResolution : out->XResolution);
        replicateImage(static_cast<zorGDImageHandle*>(handle)->getImage(),
                       static_cast<float>(out->Width) * units / static_cast<float>(out->XResolution),
                       static_cast<float>(out->Height) * units / yResolution, x, y, width, height);
        return;
    }
    drawImage(static_cast<zorGDImageHandle*>(handle)->getImage(), width, height, x, y,
              static_cast<unsigned short>(rotation));
}

void zorGDImplementor::replicateImage(gdImagePtr image, float tileWidth, float tileHeight, float x, float y,
                                      float width, float height)
{
    if (pageImage == nullptr || image == nullptr)
        return;
    const _zorFloatPoint at = mapPoint({x, y}), area = mapPoint({width, height}), tile = mapPoint({tileWidth, tileHeight});
    const int px = static_cast<int>(zorUtils::round(at.x)), py = static_cast<int>(zorUtils::round(at.y));
    const int pw = static_cast<int>(zorUtils::round(area.x)), ph = static_cast<int>(zorUtils::round(area.y));
    const int tw = std::max(1, static_cast<int>(zorUtils::round(tile.x)));
    const int th = std::max(1, static_cast<int>(zorUtils::round(tile.y)));
    if (pw <= 0 || ph <= 0)
        return;
    gdImagePtr scaled = gdImageCreateTrueColor(tw, th);
    gdImagePtr shifted = gdImageCreateTrueColor(tw, th);
    if (scaled != nullptr && shifted != nullptr) {
        // What the picture leaves transparent stays so in the tile: the page
        // shows through there, as under a picture drawn once.
        for (gdImagePtr t : {scaled, shifted}) {
            gdImageAlphaBlending(t, 0);
            gdImageSaveAlpha(t, 1);
            gdImageFilledRectangle(t, 0, 0, tw - 1, th - 1, gdTrueColorAlpha(255, 255, 255, gdAlphaTransparent));
        }
        gdImageCopyResampled(scaled, image, 0, 0, 0, 0, tw, th, gdImageSX(image), gdImageSY(image));
        // The drawing library lays tiles from the page's corner: the tile is
        // turned round so that one starts at the area's corner.
        const int sx = ((px % tw) + tw) % tw, sy = ((py % th) + th) % th;
        gdImageCopy(shifted, scaled, sx, sy, 0, 0, tw - sx, th - sy);
        gdImageCopy(shifted, scaled, 0, sy, tw - sx, 0, sx, th - sy);
        gdImageCopy(shifted, scaled, sx, 0, 0, th - sy, tw - sx, sy);
        gdImageCopy(shifted, scaled, 0, 0, tw - sx, th - sy, sx, sy);
        if (gdImageTrueColor(pageImage)) {
            gdImageSetTile(pageImage, shifted);
            gdImageFilledRectangle(pageImage, px, py, px + pw - 1, py + ph - 1, gdTiled);
            // The page keeps no tile that is about to go.
            pageImage->tile = nullptr;
        } else {
            // A grey page is a palette: the drawing library's tiles would
            // give it the see-through pels as a colour of their own (drawn
            // black). Each pel the tile inks is set, the others left.
            const int x0 = std::max(0, px), y0 = std::max(0, py);
            const int x1 = std::min(gdImageSX(pageImage), px + pw), y1 = std::min(gdImageSY(pageImage), py + ph);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const int c = gdImageGetTrueColorPixel(shifted, x % tw, y % th);
                    if (gdTrueColorGetAlpha(c) > gdAlphaMax / 2)
                        continue;
                    gdImageSetPixel(pageImage, x, y,
                                    gdImageColorResolve(pageImage, gdTrueColorGetRed(c), gdTrueColorGetGreen(c),
                                                        gdTrueColorGetBlue(c)));
                }
        }
    }
    if (scaled != nullptr)
        gdImageDestroy(scaled);
    if (shifted != nullptr)
        gdImageDestroy(shifted);
}

void zorGDImplementor::writeImage(unsigned char* data, float, float, zorGraphicObject::zorColorSpace, unsigned long,
                                  float width, float height, float x, float y, zorContainerObject* container,
                                  int transparentIndex, ColorMixType, unsigned char)
{
    if (pageImage == nullptr || container == nullptr)
        return;
    const int rotation = zorGDPageBitmap::rotationOf(container);
    zorImageHandle* handle = ownHandle(container, zorGDPageBitmap::handleOf(container));
    if (handle == nullptr) {
        zorGDPageBitmap::Picture picture;
        if (!zorGDPageBitmap::pictureOf(container, data, &picture))
            return;
        handle = keepHandle(container, handleOfPicture(picture, transparentIndex, trueColourOf(picture, rotation),
                                                       !gdImageTrueColor(pageImage)));
        zorGDPageBitmap::setHandleOf(container, handle);
    }
    if (handle != nullptr)
        drawImage(static_cast<zorGDImageHandle*>(handle)->getImage(), width, height, x, y,
                  static_cast<unsigned short>(rotation));
}

void zorGDImplementor::writeImage(_zorImgDIB* dib, float x, float y)
{
    zorGDPageBitmap::Picture picture;
    if (pageImage == nullptr || !zorGDPageBitmap::pictureOf(dib, &picture))
        return;
    // Every pel of a bitmap paints: black and entry 0 are colours like any other.
    std::unique_ptr<zorImageHandle> handle(handleOfPicture(picture, -2, false));
    if (!handle)
        return;
    gdImagePtr image = static_cast<zorGDImageHandle*>(handle.get())->getImage();
    gdImageCopy(pageImage, image, static_cast<int>(zorUtils::round(x)), static_cast<int>(zorUtils::round(y)), 0, 0,
                gdImageSX(image), gdImageSY(image));
}

bool zorGDImplementor::copyAtOwnSize(gdImagePtr image, int x, int y, int width, int height)
{
    // A picture of the page's own pels (a raster block rendered at the
    // page's resolution) onto a grey page: pel for pel, as the drawing
    // library would copy it, without its lookup of every pel. Its
    // see-through colour leaves the page.
    if (image == nullptr || gdImageTrueColor(pageImage) || gdImageTrueColor(image) || gdImageSX(image) != width ||
        gdImageSY(image) != height)
        return false;
    int colours[gdMaxColors];
    for (int i = 0; i < gdImageColorsTotal(image) && i < gdMaxColors; ++i)
        colours[i] = gdImageColorResolve(pageImage, gdImageRed(image, i), gdImageGreen(image, i), gdImageBlue(image, i));
    const int transparent = gdImageGetTransparent(image);
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(gdImageSX(pageImage), x + width), y1 = std::min(gdImageSY(pageImage), y + height);
    for (int row = y0; row < y1; ++row) {
        const unsigned char* from = image->pixels[row - y];
        unsigned char* to = pageImage->pixels[row];
        for (int column = x0; column < x1; ++column) {
            const int c = from[column - x];
            if (c != transparent && c < gdImageColorsTotal(image))
                to[column] = static_cast<unsigned char>(colours[c]);
        }
    }
    return true;
}

void zorGDImplementor::drawImage(gdImagePtr image, float width, float height, float x, float y,
                                 unsigned short rotation)
{
    if (pageImage == nullptr || image == nullptr)
        return;
    _zorFloatPoint at = mapPoint({x, y}), size = mapPoint({width, height});
    const int px = static_cast<int>(zorUtils::round(at.x)), py = static_cast<int>(zorUtils::round(at.y));
    const int pw = static_cast<int>(zorUtils::round(size.x)), ph = static_cast<int>(zorUtils::round(size.y));
    const int sw = gdImageSX(image), sh = gdImageSY(image);
    gdImagePtr turnedImage = nullptr;
    int dw = pw, dh = ph;
    if (rotation == 180) {
        turnedImage = gdImageCreateTrueColor(sw, sh);
        if (turnedImage != nullptr)
            gdImageFill(turnedImage, 0, 0, gdTrueColorAlpha(255, 255, 255, gdAlphaTransparent));
    } else if (rotation == 90 || rotation == 270) {
        turnedImage = gdImageTrueColor(image) ? gdImageCreateTrueColor(sh, sw) : gdImageCreate(sh, sw);
        if (turnedImage != nullptr && !gdImageTrueColor(turnedImage))
            gdImagePaletteCopy(turnedImage, image);
        dw = ph;
        dh = pw;
    }
    gdImagePtr source = image;
    if (turnedImage != nullptr) {
        if (gdImageTrueColor(turnedImage)) {
            gdImageSaveAlpha(turnedImage, 1);
            gdImageAlphaBlending(turnedImage, 0);
        } else if (gdImageGetTransparent(image) >= 0) {
            gdImageColorTransparent(turnedImage, gdImageGetTransparent(image));
        }
        copyTurned(turnedImage, image, rotation);
        source = turnedImage;
    }
    gdImagePtr cut = nullptr;
    int qx = px, qy = py;
    if (imageClip.on && dw > 0 && dh > 0) {
        int cw = 0, ch = 0;
        cut = cutToImageClip(source, px, py, dw, dh, &qx, &qy, &cw, &ch);
        if (cut == nullptr) {
            if (turnedImage != nullptr)
                gdImageDestroy(turnedImage);
            return;
        }
        source = cut;
        dw = cw;
        dh = ch;
    }
    if (dw > 0 && dh > 0 && !(turnedImage == nullptr && copyAtOwnSize(source, qx, qy, dw, dh)))
        gdImageCopyResampled(pageImage, source, qx, qy, 0, 0, dw, dh, gdImageSX(source), gdImageSY(source));
    if (cut != nullptr)
        gdImageDestroy(cut);
    if (turnedImage != nullptr)
        gdImageDestroy(turnedImage);
}

zorGDImplementor::ImageClip zorGDImplementor::pixelRect(float x0, float y0, float x1, float y1) const
{
    const _zorFloatPoint a = mapPoint({std::min(x0, x1), std::min(y0, y1)});
    const _zorFloatPoint b = mapPoint({std::max(x0, x1), std::max(y0, y1)});
    ImageClip clip;
    clip.on = true;
    clip.x0 = static_cast<int>(zorUtils::round(a.x));
    clip.y0 = static_cast<int>(zorUtils::round(a.y));
    clip.x1 = static_cast<int>(zorUtils::round(b.x));
    clip.y1 = static_cast<int>(zorUtils::round(b.y));
    return clip;
}

void zorGDImplementor::updateImageClip()
{
    if (pictureClip.on && drawingClip.on) {
        imageClip.on = true;
        imageClip.x0 = std::max(pictureClip.x0, drawingClip.x0);
        imageClip.y0 = std::max(pictureClip.y0, drawingClip.y0);
        imageClip.x1 = std::min(pictureClip.x1, drawingClip.x1);
        imageClip.y1 = std::min(pictureClip.y1, drawingClip.y1);
    } else {
        imageClip = pictureClip.on ? pictureClip : drawingClip;
    }
}

void zorGDImplementor::setImageClip(float x0, float y0, float x1, float y1)
{
    pictureClip = pixelRect(x0, y0, x1, y1);
    updateImageClip();
}

void zorGDImplementor::clearImageClip()
{
    pictureClip.on = false;
    updateImageClip();
}

void zorGDImplementor::setDrawingClip(float x0, float y0, float x1, float y1)
{
    drawingClip = pixelRect(x0, y0, x1, y1);
    updateImageClip();
    if (pageImage == nullptr)
        return;
    // The library's clip is inclusive; an empty area shows nothing.
    const int right = std::min(drawingClip.x1, gdImageSX(pageImage)) - 1;
    const int bottom = std::min(drawingClip.y1, gdImageSY(pageImage)) - 1;
    const int left = std::max(drawingClip.x0, 0), top = std::max(drawingClip.y0, 0);
    if (right < left || bottom < top)
        gdImageSetClip(pageImage, 0, 0, -1, -1);
    else
        gdImageSetClip(pageImage, left, top, right, bottom);
}

void zorGDImplementor::clearDrawingClip()
{
    drawingClip.on = false;
    updateImageClip();
    if (pageImage != nullptr)
        gdImageSetClip(pageImage, 0, 0, gdImageSX(pageImage) - 1, gdImageSY(pageImage) - 1);
}

gdImagePtr zorGDImplementor::cutToImageClip(gdImagePtr source, int px, int py, int dw, int dh, int* cx, int* cy,
                                            int* cw, int* ch) const
{
    const int vx0 = std::max(px, imageClip.x0), vy0 = std::max(py, imageClip.y0);
    const int vx1 = std::min(px + dw, imageClip.x1), vy1 = std::min(py + dh, imageClip.y1);
    if (vx1 <= vx0 || vy1 <= vy0 || source == nullptr)
        return nullptr;
    // The source pels under the visible pixels: whole ones, so that a
    // picture at its own size is cut pel for pel.
    const int sw = gdImageSX(source), sh = gdImageSY(source);
    const double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
    const int sx0 = std::max(0, static_cast<int>(std::floor((vx0 - px) * fx + 1e-6)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((vy0 - py) * fy + 1e-6)));
    const int sx1 = std::min(sw, static_cast<int>(std::ceil((vx1 - px) * fx - 1e-6)));
    const int sy1 = std::min(sh, static_cast<int>(std::ceil((vy1 - py) * fy - 1e-6)));
    if (sx1 <= sx0 || sy1 <= sy0)
        return nullptr;
    const int w = sx1 - sx0, h = sy1 - sy0;
    gdImagePtr cut = gdImageTrueColor(source) ? gdImageCreateTrueColor(w, h) : gdImageCreate(w, h);
    if (cut == nullptr)
        return nullptr;
    if (gdImageTrueColor(source)) {
        for (int y = 0; y < h; ++y)
            std::memcpy(cut->tpixels[y], source->tpixels[sy0 + y] + sx0, static_cast<size_t>(w) * sizeof(int));
        gdImageSaveAlpha(cut, 1);
        gdImageAlphaBlending(cut, 0);
    } else {
        // The same palette at the same places, see-through entry too.
        for (int i = 0; i < gdImageColorsTotal(source); ++i) {
            cut->red[i] = source->red[i];
            cut->green[i] = source->green[i];
            cut->blue[i] = source->blue[i];
            cut->alpha[i] = source->alpha[i];
            cut->open[i] = 0;
        }
        cut->colorsTotal = gdImageColorsTotal(source);
        cut->transparent = gdImageGetTransparent(source);
        for (int y = 0; y < h; ++y)
            std::memcpy(cut->pixels[y], source->pixels[sy0 + y] + sx0, static_cast<size_t>(w));
    }
    // Placed where its first pel falls, its own share of the drawn size.
    *cx = px + static_cast<int>(std::lround(sx0 / fx));
    *cy = py + static_cast<int>(std::lround(sy0 / fy));
    *cw = std::max(1, static_cast<int>(std::lround(w / fx)));
    *ch = std::max(1, static_cast<int>(std::lround(h / fy)));
    return cut;
}

void zorGDImplementor::writeFTBitmap(float x, float y, zorGraphicObject::zorColorSpace space, unsigned long colour,
                                     FT_Bitmap_* bitmap)
{
    if (pageImage == nullptr || bitmap == nullptr)
        return;
    _zorFloatPoint p = mapPoint({x, y});
    zor_gdft_draw_FTBitmap(pageImage, createGDColor(pageImage, space, colour, false), static_cast<int>(p.x),
                           static_cast<int>(p.y), *bitmap);
}

// ================================================================ text and fonts

bool zorGDImplementor::setFont(char* fontFile)
{
    delete currentFontFile;
    currentFontFile = new zorString(fontFile != nullptr ? fontFile : "");
    return true;
}

bool zorGDImplementor::setFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record)
{
    if (text == nullptr)
        return false;
    if (font == nullptr)
        return setDefaultFontObject(DEFAULT_FONT_NAME);
    // A TrueType font the print file carries draws with its own program.
    if (font->isDataObject()) {
        const char* file = font->getDataFontFile();
        if (file != nullptr) {
            if (record != nullptr && record->fontKind == 0) {
                record->fontKind = 7;
                std::snprintf(record->fontFileName, sizeof record->fontFileName, "%s", file);
            }
            return setFont(const_cast<char*>(file));
        }
    }
    if (setExternalFont(text, font, record))
        return true;
    // The default font stands in.
    if (record != nullptr)
        record->fontKind = 2;
    return setDefaultFontObject(DEFAULT_FONT_NAME);
}

bool zorGDImplementor::setExternalFont(zorTextObject*, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record)
{
    if (font == nullptr || record == nullptr || parentVisitor == nullptr)
        return false;
    if (record->fontFileName[0] != '\0')
        return setFont(record->fontFileName);
    zorFontRepresentation* representation = font->getIPFontRepresentation();
    if (representation == nullptr || representation->getType() != 0)
        return false;
    auto known = externalFontFiles.find(font);
    if (known != externalFontFiles.end())
        return !known->second.empty() && setFont(&known->second[0]);
    char name[zorVisitor::FONT_FILE_NAME_SIZE] = {0};
    char file[zorVisitor::FONT_FILE_NAME_SIZE] = {0};
    ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
    const bool found = zorVisitor::findExternalFontFile(font, font->getAfpFontName(), font->isBold(), font->isItalic(),
                                                        nullptr, name, file, true, true, &type, false) == 1 &&
                       file[0] != '\0';
    externalFontFiles[font] = found ? file : "";
    if (!found) {
        zorLogStream* log = parentVisitor->getLog();
        if (log != nullptr && (log->getLogLevel() & ZOR_LOG_FONT) != 0) {
            const char* cs = font->getCharacterSetName();
            const char* tf = font->getFontTypeFaceName();
            if (font->getCodedFontName() != nullptr)
                log->logInfo("\n==>CF=%s CS=%s TF=%s Warning! External font file not found.", font->getCodedFontName(),
                             cs != nullptr ? cs : "(null)", tf != nullptr ? tf : "(null)");
            else
                log->logInfo("\n==>CS=%s TF=%s Warning! External font file not found.", cs != nullptr ? cs : "(null)",
                             tf != nullptr ? tf : "(null)");
        }
        return false;
    }
    if (type == ZOR_FONT_PFM || type == ZOR_FONT_PFB)
        type = ZOR_FONT_TYPE1;
    if (record->fontKind == 0) {
        record->fontKind = type == ZOR_FONT_TYPE1 ? 6 : type == ZOR_FONT_TRUETYPE ? 7 : 0;
        char styled[512] = {0};
        representation->getNameWithStyle(styled, sizeof styled);
        std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s", styled);
        std::snprintf(record->fontFileName, sizeof record->fontFileName, "%s", file);
    }
    return setFont(file);
}

bool zorGDImplementor::setDefaultFontObject(const char* name)
{
    if (name == nullptr)
        return false;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (pool == nullptr)
        return false;
    zorAFPFont* font = pool->getDefaultFont();
    if (font == nullptr) {
        font = new (std::nothrow) zorAFPFont();
        if (font == nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::MEMORY_ALLOCATION_ERROR,
                                   zorException::SEVERITY_ERROR, true, "Unable to allocate default font");
        font->setAfpFontName(name);
        font->setFontTypeFaceName(name);
        font->setHeight(100);
        pool->setDefaultFont(font);
    }
    // A default font without a file of its own (one the run registered
    // before) is looked up once too.
    if (font->getPCFontName() == nullptr || *font->getPCFontName() == '\0') {
        if (defaultFontMissing)
            return false;
        char metrics[zorVisitor::FONT_FILE_NAME_SIZE] = {0};
        char file[zorVisitor::FONT_FILE_NAME_SIZE] = {0};
        ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
        if (zorVisitor::findExternalFontFile(font, name, false, false, nullptr, metrics, file, true, true, &type,
                                             false) != 1 ||
            file[0] == '\0') {
            zorLogStream* log = parentVisitor != nullptr ? parentVisitor->getLog() : nullptr;
            if (log != nullptr && (log->getLogLevel() & ZOR_LOG_FONT) != 0)
                log->logInfo("\n==>TF=%s Warning! External font file not found for default font. Font not set for "
                             "writing texts.",
                             name);
            // The caller fails the page with the texts left undrawn.
            defaultFontMissing = true;
            return false;
        }
        if (type == ZOR_FONT_PFM || type == ZOR_FONT_PFB)
            type = ZOR_FONT_TYPE1;
        font->setPCFontName(file);
        font->setFontType(type == ZOR_FONT_TYPE1 ? 3 : type == ZOR_FONT_TRUETYPE ? 6 : 14);
    }
    if (font->getPCFontName() != nullptr)
        setFont(font->getPCFontName());
    return true;
}

bool zorGDImplementor::setOutlineFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record)
{
    if (text == nullptr || font == nullptr || record == nullptr || record->fontFileName[0] == '\0')
        return false;
    return setFont(record->fontFileName);
}

long zorGDImplementor::writeTextUsingRasterFont(zorTextObject* text, long colour, float x, float y, float width,
                                                float height, int glyphX, int glyphY, int glyphWidth, int glyphHeight,
                                                zorFontRepresentation* representation, long* usedColour)
{
    if (text == nullptr || representation == nullptr || pageImage == nullptr || glyphWidth <= 0 || glyphHeight <= 0)
        return -1;
    auto* strip = dynamic_cast<zorGDImageHandle*>(representation->getImageHandle());
    if (strip == nullptr || strip->getImage() == nullptr)
        return -1;
    gdImagePtr source = strip->getImage();
    if (glyphX < 0 || glyphY < 0 || glyphX + glyphWidth > gdImageSX(source) ||
        glyphY + glyphHeight > gdImageSY(source))
        return -1;
    int rotation = text->getIAxisRot() % 360;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return -1;
    const int left = static_cast<int>(zorUtils::round(x * scale));
    const int top = static_cast<int>(zorUtils::round(y * scale));
    const int across = static_cast<int>(zorUtils::round(width * scale));
    const int down = static_cast<int>(zorUtils::round(height * scale));
    if (across <= 0 || down <= 0)
        return -1;
    // The glyph turned by the text's rotation, clockwise on the page.
    const bool sideways = rotation == 90 || rotation == 270;
    const int turnedWidth = sideways ? glyphHeight : glyphWidth;
    const int turnedHeight = sideways ? glyphWidth : glyphHeight;
    auto ink = [&](int tx, int ty) {
        int gx = tx, gy = ty;
        if (rotation == 90) {
            gx = ty;
            gy = glyphHeight - 1 - tx;
        } else if (rotation == 180) {
            gx = glyphWidth - 1 - tx;
            gy = glyphHeight - 1 - ty;
        } else if (rotation == 270) {
            gx = glyphWidth - 1 - ty;
            gy = tx;
        }
        // The strip holds white paper and black ink.
        const int c = gdImageGetPixel(source, glyphX + gx, glyphY + gy);
        return gdImageRed(source, c) + gdImageGreen(source, c) + gdImageBlue(source, c) < 384;
    };
    const int drawn = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, static_cast<unsigned long>(colour),
                                    false);
    // The strip is shared by every conversion that uses the font, so it is
    // only read: each page pel takes the ink of the glyph pels it covers
    // (at least half of them), which at the font's own resolution is the
    // glyph pel for pel.
    for (int v = 0; v < down; ++v) {
        const int ty0 = static_cast<int>(static_cast<int64_t>(v) * turnedHeight / down);
        int ty1 = static_cast<int>(static_cast<int64_t>(v + 1) * turnedHeight / down);
        if (ty1 <= ty0)
            ty1 = ty0 + 1;
        for (int u = 0; u < across; ++u) {
            const int tx0 = static_cast<int>(static_cast<int64_t>(u) * turnedWidth / across);
            int tx1 = static_cast<int>(static_cast<int64_t>(u + 1) * turnedWidth / across);
            if (tx1 <= tx0)
                tx1 = tx0 + 1;
            int inked = 0;
            for (int ty = ty0; ty < ty1; ++ty)
                for (int tx = tx0; tx < tx1; ++tx)
                    inked += ink(tx, ty) ? 1 : 0;
            if (inked * 2 >= (tx1 - tx0) * (ty1 - ty0) && inked > 0)
                gdImageSetPixel(pageImage, left + u, top + v, drawn);
        }
    }
    if (usedColour != nullptr)
        *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, drawn));
    return 1;
}

int zorGDImplementor::interpreterFor(zorAFPFont* font) const
{
    // A PDF page's text is drawn as PDF engines draw the page, whatever
    // the hinting asked for the fonts of other inputs.
    // On a page of one bit a pel they are drawn as those engines draw
    // such pages: unhinted, in one bit, thin stems kept a pel wide.
    if (font != nullptr && font->isPDFFont())
        return settings != nullptr && settings->isFaxOutput() ? -2 : -1;
    return settings != nullptr ? static_cast<int>(settings->getTTFFontInterpreter()) : 2;
}

zorGDImplementor::OutlineText zorGDImplementor::outlineTextOf(zorTextObject* text, zorAFPFont* font) const
{
    OutlineText style;
    const int height = font != nullptr ? font->getHeight() : -1;
    style.points = height > 0 ? height / 10.0 : 10.0;
    style.rotation = text->getIAxisRot() % 360;
    style.angle = (style.rotation != 0 ? 360 - style.rotation : 0) * 3.141592654 / 180;
    const unsigned long rgb = text->drawnRGB(text->getFGColorSpace(), text->getForeColor());
    style.drawn = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, rgb, false);
    // A negative colour draws without anti-aliasing.
    style.colour = settings == nullptr || !settings->getFontAntiAliasing() ? -style.drawn : style.drawn;
    style.interpreter = interpreterFor(font);
    return style;
}

const zorGlyphStroke* zorGDImplementor::glyphStrokeOf(zorTextObject* text, int resolution, zorGlyphStroke* pen) const
{
    if (text == nullptr || !text->isStroked() || pageImage == nullptr || resolution <= 0)
        return nullptr;
    const unsigned long rgb =
        text->drawnRGB(text->getStrokeColorSpace(), text->getStrokeColour());
    const int colour = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, rgb, false);
    pen->colour = settings == nullptr || !settings->getFontAntiAliasing() ? -colour : colour;
    // The pen is in the text's units, as its position is.
    const double units = text->getUnitsPerInch() > 0 ? text->getUnitsPerInch() : resolution;
    pen->width = std::fabs(static_cast<double>(text->getStrokeWidth())) * resolution / units;
    pen->fill = text->isStrokeFilled();
    return pen;
}

void zorGDImplementor::moveTextPosition(int orientation, _zorFloatPoint* pen, float advance)
{
    if (orientation == 0)
        pen->x += advance;
    else if (orientation == 90)
        pen->y += advance;
    else if (orientation == 180)
        pen->x -= advance;
    else if (orientation == 270)
        pen->y -= advance;
}

float zorGDImplementor::writeText(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record, char* codes,
                                  int count, int spaceCode, long* usedColour, bool defaultEncoding)
{
    const char* file = getCurrentFontFile();
    if (text == nullptr || font == nullptr || record == nullptr || file == nullptr || *file == '\0' ||
        parentVisitor == nullptr)
        return -1;
    if (codes == nullptr || count <= 0)
        return 0;
    zorCoordinateSystem* cs = parentVisitor->getCoordinateSystem();
    if (cs == nullptr || outputResolution <= 0)
        return -1;
    const double out = static_cast<double>(outputResolution);
    const double s = text->getUnitsPerInch() > 0 ? out / text->getUnitsPerInch() : 1;
    const double spaceWidth =
        zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) ? text->getVariableSpaceIncrement() * s : 0;
    zorAFPTextMetrics metrics(text);
    zorIPSFontRepresentation* rep = metrics.getRepresentation();
    if (rep != nullptr && !rep->isRelativeMetricUnitBase() && rep->getFontResolution() < 1) {
        const char* set = metrics.getCharacterSet()->getCharacterSetName();
        throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                               set != nullptr ? set : "(null)", "Font Resolution is zero");
    }
    const double m = metrics.getMetricScale(out);
    const int spaceIncrement = metrics.getBlankIncrement();
    const OutlineText style = outlineTextOf(text, font);
    const double points = style.points, angle = style.angle;
    const int rotation = style.rotation, colour = style.colour, drawn = style.drawn, interpreter = style.interpreter;
    zorLogStream* log = parentVisitor->getLog();
    const char* read = text->getOrgText();
    const char* shown = text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "";
    _zorFloatPoint pen = mapPoint(cs->getNativePos());
    const std::vector<int> characters = text->getCodePoints();
    zorGlyphStroke strokePen;
    const zorGlyphStroke* stroke = glyphStrokeOf(text, static_cast<int>(out), &strokePen);
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const auto code = static_cast<unsigned char>(codes[i]);
        const bool asRead = read != nullptr && i < text->getTextLen();
        const unsigned char byte = asRead ? static_cast<unsigned char>(read[i]) : code;
        zorAFPCharMetrics* m0 = asRead ? metrics.getCharMetrics(byte) : nullptr;
        double advance = 0;
        if (asRead && byte == spaceCode) {
            advance = spaceWidth != 0        ? spaceWidth
                      : spaceIncrement != 0 ? spaceIncrement * m
                                            : metrics.getCharIncrement(byte) * m;
        } else {
            if (m0 != nullptr)
                advance = metrics.getCharIncrement(byte) * m;
            else if (log != nullptr && (log->getLogLevel() & 0x10) != 0)
                log->logInfo("\nText=>%s< Warning! Character metrics not found for code point: %d", shown, code);
            if (pageImage != nullptr) {
                gdFTStringExtra options = {};
                options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
                options.hdpi = options.vdpi = static_cast<int>(out);
                int box[8] = {0};
                const char* message = nullptr;
                if (defaultEncoding) {
                    message = gdImageStringFTExDefEnc(pageImage, box, colour, file, points, angle,
                                                      static_cast<int>(pen.x), static_cast<int>(pen.y), &code, 1,
                                                      &options, nullptr, interpreter, 1.0, stroke);
                } else {
                    // The character the code shows: Windows-1252, or the
                    // text's own where the converted text lost it.
                    int u = zorUtils::windows1252ToUnicode(code);
                    if (static_cast<int>(characters.size()) == count && characters[i] <= 0x10FFFF)
                        u = characters[i];
                    unsigned int one = static_cast<unsigned int>(u < 0 ? code : u);
                    message = gdImageStringFTUnicodeEx(pageImage, box, colour, file, points, angle,
                                                       static_cast<int>(pen.x), static_cast<int>(pen.y), &one, 1,
                                                       &options, nullptr, interpreter, 1.0, stroke);
                }
                if (options.xshow != nullptr)
                    gdFree(options.xshow);
                if (message != nullptr && log != nullptr && (log->getLogLevel() & 0x2) != 0)
                    log->logInfo("Warning! Error writing character \"%c\" of text \"%s\". Msg:%s",
                                 i < static_cast<int>(std::strlen(shown)) ? shown[i] : ' ', shown, message);
                glyphNotDrawn(font, file, message);
                if (advance == 0)
                    advance = box[2] - box[0];
            }
        }
        total += advance;
        moveTextPosition(rotation, &pen, static_cast<float>(advance));
    }
    if (usedColour != nullptr && log != nullptr && (log->getLogLevel() & 0x10F) != 0)
        *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, drawn));
    return static_cast<float>(total * cs->getResolution() / out);
}

int zorGDImplementor::getTextBoundingBox(zorAFPFont* font, const char* text, const unsigned int* codes, int count,
                                         double angle, const char* fontFile, double pointSize, float* box,
                                         const char* encoding, bool, int resolution, int unitsResolution)
{
    if (fontFile == nullptr || *fontFile == '\0' || encoding == nullptr || count <= 0 || !(pointSize > 0) ||
        box == nullptr || resolution <= 0)
        return -1;
    const int kind = font != nullptr ? font->getFontType() : 0;
    const bool cidKeyed = kind >= zorAFPFont::FONT_TYPE_TRUETYPE_CID && kind <= zorAFPFont::FONT_TYPE_OPENTYPE_T1_CID;
    const bool identity = strcasecmp(encoding, "identity-h") == 0 || strcasecmp(encoding, "identity-v") == 0;
    const double scale = unitsResolution > 0 ? static_cast<double>(unitsResolution) / resolution : 1;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const int interpreter = ini != nullptr ? static_cast<int>(ini->getTTFFontInterpreter()) : 2;
    // A code of the text: the 32-bit code of a CID-keyed font, else a byte.
    auto codeAt = [&](int i) -> unsigned int {
        if (cidKeyed)
            return codes != nullptr ? codes[i] : 0;
        return text != nullptr ? static_cast<unsigned char>(text[i]) : 0;
    };
    if (!cidKeyed && text != nullptr && static_cast<int>(std::strlen(text)) < count)
        count = static_cast<int>(std::strlen(text));
    if (count <= 0)
        return -1;
    de::tovi::ips::EncodingTableResource* table = font != nullptr ? font->getEncodingTableResource(encoding) : nullptr;
    const bool hasTable =
        table != nullptr && table->getEncondingTableLength() > 0 && table->getEncondingTable() != nullptr;
    auto glyphIds = [&]() {
        std::vector<unsigned short> ids(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            const unsigned int code = codeAt(i);
            if (!hasTable) {
                ids[static_cast<size_t>(i)] = static_cast<unsigned short>(code);
                continue;
            }
            const de::tovi::ips::_EncTable* entry =
                code < static_cast<unsigned int>(table->getEncondingTableLength()) ? table->getEncondingTable()[code]
                                                                                  : nullptr;
            if (entry != nullptr) {
                ids[static_cast<size_t>(i)] = entry->glyphId;
            } else if (zorLogStream* log = zorGlobalDSPool::logWith(0x10)) {
                const char* face = font->getFontTypeFaceName();
                log->log("\n==>Font=%s Warning! Encoding Table Array does not have Glyph Index for Character:%d(%c)",
                         face != nullptr ? face : "(null)", code, static_cast<int>(code & 0xFF));
            }
        }
        return ids;
    };
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
    options.hdpi = options.vdpi = resolution;
    int raw[8] = {0};
    const char* message = nullptr;
    if (identity || hasTable) {
        std::vector<unsigned short> ids = glyphIds();
        message = gdImageStringFTIdentityEx(nullptr, raw, 0, fontFile, pointSize, angle, 0, 0, ids.data(), count,
                                            &options, nullptr, interpreter);
    } else if (cidKeyed && codes != nullptr) {
        std::vector<unsigned int> values(codes, codes + count);
        message = gdImageStringFTUnicodeEx(nullptr, raw, 0, fontFile, pointSize, angle, 0, 0, values.data(), count,
                                           &options, nullptr, interpreter);
    } else if (text != nullptr) {
        std::unique_ptr<char[]> utf8(zorUtils::asciiToUTF8(text, count));
        message = zor_gdImageStringFTEx(nullptr, raw, 0, fontFile, pointSize, angle, 0, 0, utf8.get(), &options,
                                        nullptr, 0, nullptr, 0, interpreter);
    }
    if (options.xshow != nullptr)
        gdFree(options.xshow);
    for (int i = 0; i < 8; ++i)
        box[i] = static_cast<float>(raw[i] * scale);
    if (message != nullptr) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x2)) {
            const char* face = font != nullptr ? font->getFontTypeFaceName() : nullptr;
            log->logInfo("Warning! Text bounding box could not be found. Text:>%s<. Fontname:%s, FontFilename:%s. "
                         "Error Msg:%s",
                         text != nullptr ? text : "", face != nullptr ? face : "(null)", fontFile, message);
        }
        return -1;
    }
    return 1;
}

float zorGDImplementor::writeText(zorTextObject* text, zorAFPFont* font, int resolution, long* usedColour)
{
    const char* file = getCurrentFontFile();
    if (text == nullptr || font == nullptr || file == nullptr || *file == '\0' || font->getEncoding() == nullptr ||
        parentVisitor == nullptr || parentVisitor->getCoordinateSystem() == nullptr || resolution <= 0)
        return -1;
    const bool identity =
        strcasecmp(font->getEncoding(), "identity-h") == 0 || strcasecmp(font->getEncoding(), "identity-v") == 0;
    const bool unicode = text->getUnicodeText() != nullptr && text->getUnicodeTextLen() > 0;
    return writeGlyphIds(text, font, resolution, usedColour, identity, !identity || unicode);
}

namespace {

// The advances the renderers hand back: blank-separated numbers.
double sumOfAdvances(const char* xshow)
{
    double total = 0;
    for (const char* p = xshow; p != nullptr && *p != '\0';) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p)
            break;
        total += v;
        p = end;
    }
    return total;
}

// The horizontal scaling the page sets for the text (1 for none): a PDF
// page's, and the scale of the font an AFP page maps.
double pageTextScaling(const zorTextObject* text)
{
    const double h = text->getHScaleFactor();
    return (std::isfinite(h) && h > 0 ? h : 1.0) * text->mappedFontScale();
}

// The size in points that a PDF page's run is shown in: its font size
// through the text and page matrices, in the text's units per inch. 0
// where the run has no matrices.
double pageTextPoints(const zorTextObject* text)
{
    const double* ctm = text->getCTM();
    const double* tm = text->getTextMatrix();
    if (ctm == nullptr || tm == nullptr || text->getUnitsPerInch() == 0)
        return 0;
    const double x1 = tm[2] * text->getFontSize(), y1 = tm[3] * text->getFontSize();
    const double size = std::hypot(ctm[0] * x1 + ctm[2] * y1, ctm[1] * x1 + ctm[3] * y1);
    const double points = size * 72 / text->getUnitsPerInch();
    return std::isfinite(points) && points > 0 && points < 1e5 ? points : 0;
}

} // namespace

// W049: a glyph the rasteriser could not draw.
const int GLYPH_NOT_DRAWN = 49;
// W036: a letter no font of the system has.
const int RASTER_LETTER_WITHOUT_GLYPH = 36;

void zorGDImplementor::glyphNotDrawn(const zorAFPFont* font, const char* file, const char* message)
{
    if (message == nullptr || file == nullptr || !glyphFailures.insert(file).second)
        return;
    const char* name = font != nullptr ? font->getFontTypeFaceName() : nullptr;
    if (zorUtils::isEmpty(name) && font != nullptr)
        name = font->getAfpFontName();
    if (zorUtils::isEmpty(name)) {
        const char* slash = std::strrchr(file, '/');
        name = slash != nullptr ? slash + 1 : file;
    }
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, GLYPH_NOT_DRAWN,
                            zorException::SEVERITY_WARNING, true, name, static_cast<long>(pageNumber), message);
}

void zorGDImplementor::lettersWithoutGlyph(const zorAFPFont* font, const char* file,
                                           const std::vector<unsigned int>& letters)
{
    if (letters.empty() || file == nullptr)
        return;
    const char* name = font != nullptr ? font->getFontTypeFaceName() : nullptr;
    if (zorUtils::isEmpty(name) && font != nullptr)
        name = font->getAfpFontName();
    if (zorUtils::isEmpty(name)) {
        const char* slash = std::strrchr(file, '/');
        name = slash != nullptr ? slash + 1 : file;
    }
    // Once a letter and font in a run, as PDF output says it.
    for (unsigned int letter : letters)
        if (lettersReported.insert({name, letter}).second)
            delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, RASTER_LETTER_WITHOUT_GLYPH,
                                    zorException::SEVERITY_WARNING, true, static_cast<int>(letter), name);
}

float zorGDImplementor::writeGlyphIds(zorTextObject* text, zorAFPFont* font, int resolution, long* usedColour,
                                      bool identity, bool spacesApart)
{
    const char* file = getCurrentFontFile();
    zorCoordinateSystem* cs = parentVisitor->getCoordinateSystem();
    const auto* read = reinterpret_cast<const unsigned char*>(text->getOrgText());
    const int length = text->getTextLen();
    if (read == nullptr || length <= 0)
        return 0;
    // Glyph ids and the key of each one's width exception: two-byte
    // character ids of an identity encoding, else single bytes.
    std::vector<unsigned short> glyphs;
    std::vector<int> keys;
    const int step = identity ? 2 : 1;
    for (int i = 0; i + step <= length; i += step)
        keys.push_back(identity ? (read[i] << 8) | read[i + 1] : read[i]);
    unsigned char* converted = nullptr;
    int convertedLength = 0;
    if (identity)
        font->getTextGIDFromCID(read, length, &converted, &convertedLength);
    else
        font->getTextGID(read, length, &converted, &convertedLength);
    std::unique_ptr<unsigned char[]> owned(converted);
    if (converted != nullptr && convertedLength / 2 == static_cast<int>(keys.size())) {
        for (int i = 0; i + 1 < convertedLength; i += 2)
            glyphs.push_back(static_cast<unsigned short>((converted[i] << 8) | converted[i + 1]));
    } else {
        // Without an encoding table the codes are the glyph ids.
        for (int key : keys)
            glyphs.push_back(static_cast<unsigned short>(key));
    }
    const int count = static_cast<int>(glyphs.size());
    if (count == 0)
        return 0;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    zorLogStream* log = parentVisitor->getLog();
    const bool devLog = ini != nullptr && ini->isDevTest() && log != nullptr && (log->getLogLevel() & 0x2) != 0;
    if (devLog) {
        log->log("GID=>");
        for (unsigned short g : glyphs)
            log->log("%d ", g);
        log->log("\n");
    }
    de::tovi::ips::FontHeader* header =
        font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    const bool exceptions = header != nullptr && header->getWidthExcept() != nullptr && header->getWidthExceptCount() > 0;
    const double s = text->getUnitsPerInch() > 0 ? static_cast<double>(resolution) / text->getUnitsPerInch() : 1;
    const double ici =
        zorTextObject::isIncrementSet(text->getInterCharacterIncrement()) ? text->getInterCharacterIncrement() * s : 0;
    const double vsi = spacesApart ? text->getVariableSpaceAdvance() * s : 0;
    const OutlineText style = outlineTextOf(text, font);
    const double points = style.points, angle = style.angle;
    const int rotation = style.rotation, colour = style.colour, drawn = style.drawn, interpreter = style.interpreter;
    // A PDF page's horizontal scaling narrows or widens the glyphs and
    // their advances, the spacing with them.
    const double hscale = pageTextScaling(text);
    const float toPixels = static_cast<float>(outputResolution) / static_cast<float>(resolution);
    _zorFloatPoint pen = mapPoint(cs->getNativePos());
    zorGlyphStroke strokePen;
    const zorGlyphStroke* stroke = glyphStrokeOf(text, resolution, &strokePen);
    auto render = [&](const unsigned short* ids, int n, double* advances) {
        gdFTStringExtra options = {};
        options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
        options.hdpi = options.vdpi = resolution;
        int box[8] = {0};
        glyphNotDrawn(font, file,
                      gdImageStringFTIdentityEx(pageImage, box, colour, file, points, angle, static_cast<int>(pen.x),
                                                static_cast<int>(pen.y), ids, n, &options, nullptr, interpreter,
                                                hscale, stroke));
        *advances = sumOfAdvances(options.xshow);
        if (options.xshow != nullptr)
            gdFree(options.xshow);
    };
    // A text's Unicode values tell its blanks, one value a glyph.
    const int* unicode = text->getUnicodeText();
    const int unicodeLength = text->getUnicodeTextLen();
    double total = 0;
    if (ici == 0 && vsi == 0 && !exceptions) {
        render(glyphs.data(), count, &total);
    } else {
        for (int i = 0; i < count; ++i) {
            double advance = 0;
            const bool blank = vsi != 0 && unicode != nullptr && i < unicodeLength && unicode[i] == 32;
            if (blank && hscale == 1) {
                advance = vsi;
            } else {
                // The renderer's advance is scaled already; the page's
                // widths are not.
                render(&glyphs[static_cast<size_t>(i)], 1, &advance);
                double own = advance / hscale;
                if (exceptions)
                    own = header->getWidthExcept(keys[static_cast<size_t>(i)]) * s * points;
                advance = blank ? blankAdvanceOf(text, own, resolution) : (own + ici) * hscale;
            }
            if (devLog)
                log->log("%d=> XPos=%f YPos=%f, TextWidth=%.2f\n", glyphs[static_cast<size_t>(i)], pen.x, pen.y,
                         advance);
            total += advance;
            moveTextPosition(rotation, &pen, static_cast<float>(advance) * toPixels);
        }
    }
    if (usedColour != nullptr && log != nullptr && (log->getLogLevel() & 0x10F) != 0)
        *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, drawn));
    return static_cast<float>(total * cs->getResolution() / resolution);
}
namespace {

// True when the file drawing the font is not the font the page names (its
// file is named for another family): the system's stand-in for it.
bool isStandIn(zorAFPFont* font, const char* file)
{
    // The page's own program (an object container) is the font itself.
    if (font->isDataObject() && font->getFontData() != nullptr && font->getFontData()->isFound())
        return false;
    const char* name = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : font->getFontTypeFaceName();
    return zorSystemFonts::standsIn(name, file);
}

} // namespace

double zorGDImplementor::blankAdvanceOf(const zorTextObject* text, double ownWidth, int resolution)
{
    // The page's word spacing is kept with the blank's own width, already
    // scaled: the spacing alone is scaled here, as the character spacing
    // and the width are.
    const double s = text->getUnitsPerInch() > 0 ? static_cast<double>(resolution) / text->getUnitsPerInch() : 1;
    const double ici =
        zorTextObject::isIncrementSet(text->getInterCharacterIncrement()) ? text->getInterCharacterIncrement() * s : 0;
    const double h = pageTextScaling(text);
    const double vsi = text->getVariableSpaceIncrement();
    if (vsi == 0 || vsi == 65535.0f)
        return (ownWidth + ici) * h;
    const double wordSpace = vsi * s - ownWidth * h;
    return (ownWidth + ici + wordSpace) * h;
}

bool zorGDImplementor::pageAdvancesOf(zorTextObject* text, zorAFPFont* font, size_t count, int resolution,
                                      double* points, std::vector<double>& advances)
{
    advances.clear();
    de::tovi::ips::FontHeader* header =
        font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    const auto* read = reinterpret_cast<const unsigned char*>(text->getOrgText());
    // Single-byte codes of a simple font, one a character.
    if (!font->isPDFFont() || header == nullptr || header->getWidthExcept() == nullptr ||
        header->getWidthExceptCount() <= 0 || read == nullptr || text->getTextLen() <= 0 ||
        static_cast<size_t>(text->getTextLen()) != count ||
        (header->getFontType() != de::tovi::ips::FONT_TYPE_TYPE1 &&
         header->getFontType() != de::tovi::ips::FONT_TYPE_TRUETYPE))
        return false;
    const double shown = pageTextPoints(text);
    if (shown > 0)
        *points = shown;
    const double s = text->getUnitsPerInch() > 0 ? static_cast<double>(resolution) / text->getUnitsPerInch() : 1;
    const double ici =
        zorTextObject::isIncrementSet(text->getInterCharacterIncrement()) ? text->getInterCharacterIncrement() * s : 0;
    const double h = pageTextScaling(text);
    advances.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double width = std::max(0.0, header->getWidthExcept(read[i])) * s * *points;
        advances.push_back(read[i] == ' ' ? blankAdvanceOf(text, width, resolution) : (width + ici) * h);
    }
    return true;
}

float zorGDImplementor::writeText(zorTextObject* text, zorAFPFont* font, long* usedColour)
{
    const char* file = getCurrentFontFile();
    if (text == nullptr || pageImage == nullptr || file == nullptr || *file == '\0' || parentVisitor == nullptr)
        return -1;
    zorCoordinateSystem* cs = parentVisitor->getCoordinateSystem();
    if (cs == nullptr)
        return -1;
    // The text as Unicode code points: converted text is Windows-1252
    // (its 0x80-0x9F are the euro, dashes and quotes, not controls), and
    // the characters it lacks come from the bytes as read. Letters beyond
    // U+FFFF are drawn as PDF draws them, from any font that has them.
    std::vector<unsigned int> codes;
    for (int u : text->getCodePoints())
        codes.push_back(static_cast<unsigned int>(u >= 0 && u <= 0x10FFFF ? u : 0xFFFD));
    if (codes.empty())
        return 0;
    const int resolution = settings != nullptr && settings->getPageResolution() > 0 ? settings->getPageResolution()
                                                                                    : static_cast<int>(outputResolution);
    // A font without a height, or one of height 0, is drawn at 10 points; a
    // line-data record at the size of its page's layout.
    const int height = font != nullptr ? font->getHeight() : -1;
    double points = height > 0 ? height / 10.0 : text->isRecordText() ? text->getRecordPointSize() : 10.0;
    const int interpreter = interpreterFor(font);
    int rotation = text->getIAxisRot();
    const double degrees = rotation != 0 ? 360 - rotation : 0;
    const double angle = degrees * 3.141592654 / 180;
    _zorFloatPoint pen = mapPoint(cs->getNativePos());
    const unsigned long rgb = text->drawnRGB(text->getFGColorSpace(), text->getForeColor());
    int colour = createGDColor(pageImage, zorGraphicObject::COLOR_SPACE_RGB, rgb, false);
    const int drawn = colour;
    if (settings == nullptr || !settings->getFontAntiAliasing())
        colour = -colour;
    zorGlyphStroke strokePen;
    const zorGlyphStroke* stroke = glyphStrokeOf(text, resolution, &strokePen);
    auto noteColour = [&]() {
        if (usedColour != nullptr && parentVisitor->getLog() != nullptr &&
            (parentVisitor->getLog()->getLogLevel() & ZOR_LOG_WARNINGS) != 0)
            *usedColour = static_cast<long>(fetchColorValueFromGDImage(pageImage, drawn));
    };
    // Each glyph on its own at the pen, the pen moved by its advance (in
    // pels of the drawing resolution) times advanceScale; blanks only move
    // it. Gives the run's width in the page's units.
    std::vector<double> advances;
    double hscale = 1.0;
    auto drawEachGlyph = [&](double advanceScale) {
        const float toPixels = static_cast<float>(outputResolution) / static_cast<float>(resolution);
        double total = 0;
        // The glyphs and their origins, drawn in one call.
        std::vector<unsigned int> shown;
        std::vector<int> at;
        shown.reserve(codes.size());
        at.reserve(2 * codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            // A glyph whose origin lies far beyond the page (spacing of
            // billions of units) is nowhere on it, and its origin fits no pel
            // number: it is left undrawn.
            const bool onPage = std::fabs(pen.x) < 1e8f && std::fabs(pen.y) < 1e8f;
            if (codes[i] != ' ' && onPage) {
                shown.push_back(codes[i]);
                at.push_back(static_cast<int>(pen.x));
                at.push_back(static_cast<int>(pen.y));
            }
            total += advances[i] * advanceScale;
            moveTextPosition(rotation, &pen, static_cast<float>(advances[i] * advanceScale) * toPixels);
        }
        std::vector<unsigned int> missing;
        glyphNotDrawn(font, file,
                      zor_gdft_draw_unicode_at(pageImage, colour, file, points, angle, at.data(), shown.data(),
                                               static_cast<int>(shown.size()), resolution, interpreter, hscale,
                                               stroke, &missing));
        lettersWithoutGlyph(font, file, missing);
        noteColour();
        return static_cast<float>(total * cs->getResolution() / resolution);
    };
    // A PDF page's run: each glyph where the page sets it (its font's
    // width, character and word spacing, horizontal scaling), in the
    // page's size, whatever the stand-in's own advances.
    hscale = pageTextScaling(text);
    if (font != nullptr && pageAdvancesOf(text, font, codes.size(), resolution, &points, advances)) {
        return drawEachGlyph(1.0);
    }
    // The text's own spacing: its variable space for each blank, its
    // inter-character increment after every other character but the last
    // (a variable space takes no adjustment: makers fold it into the
    // increment).
    const double unitScale = text->getUnitsPerInch() > 0 ? static_cast<double>(resolution) / text->getUnitsPerInch() : 1;
    const double ici = zorTextObject::isIncrementSet(text->getInterCharacterIncrement())
                           ? text->getInterCharacterIncrement() * unitScale
                           : 0;
    const double vsi = text->getVariableSpaceAdvance() * unitScale;
    // The advances of the characters at the font's own widths, in pels.
    auto advancesOf = [&](const unsigned int* values, int n) {
        std::vector<double> own;
        zor_gdft_unicode_advances(file, points, values, n, resolution, interpreter, &own);
        own.resize(static_cast<size_t>(n), 0.0);
        return own;
    };
    const bool spaced = ici != 0 || vsi != 0;
    if (spaced) {
        advances = advancesOf(codes.data(), static_cast<int>(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i)
            advances[i] = vsi != 0 && codes[i] == ' ' ? vsi : advances[i] + (i + 1 < codes.size() ? ici : 0);
    }
    // The font stands in for the one the page names: where its letters are
    // wider than the room the page gives the run, they are narrowed to fit
    // at the font's own size (every run of a word keeps the word's height),
    // a blank kept after a word of several letters. Letters the font lacks
    // come from another font and are measured in it.
    // A font that sets the named font's widths still stands in for the
    // letters it lacks, which come wider or narrower from another font.
    if (font != nullptr && text->getRoom() > 0 && text->getIAxisRot() == 0 &&
        (isStandIn(font, file) ||
         (!(font->isDataObject() && font->getFontData() != nullptr && font->getFontData()->isFound()) &&
          zor_gdft_lacks_a_letter(file, codes.data(), static_cast<int>(codes.size()))))) {
        const unsigned int blank = ' ';
        const double kept = codes.size() > 1 && codes.back() != ' ' ? advancesOf(&blank, 1)[0] : 0;
        double width = 0;
        for (double a : spaced ? advances : advancesOf(codes.data(), static_cast<int>(codes.size())))
            width += a;
        const double share = text->roomShare(width * hscale, kept, resolution);
        if (share < 1)
            // In hundredths, so that the words of a page share a few widths.
            hscale = std::max(0.1, std::floor(100 * share * hscale) / 100);
    }
    if (spaced) {
        return drawEachGlyph(hscale);
    }
    gdFTStringExtra options = {};
    options.flags = gdFTEX_RESOLUTION | gdFTEX_DISABLE_KERNING | gdFTEX_XSHOW;
    options.hdpi = options.vdpi = resolution;
    int box[8] = {0};
    std::vector<unsigned int> missing;
    glyphNotDrawn(font, file,
                  gdImageStringFTUnicodeEx(pageImage, box, colour, file, points, angle, static_cast<int>(pen.x),
                                           static_cast<int>(pen.y), codes.data(), static_cast<int>(codes.size()),
                                           &options, nullptr, interpreter, hscale, stroke, &missing));
    lettersWithoutGlyph(font, file, missing);
    if (options.xshow != nullptr)
        gdFree(options.xshow);
    noteColour();
    const float width = static_cast<float>(box[2] - box[0]);
    return width * static_cast<float>(cs->getResolution()) / static_cast<float>(resolution);
}
