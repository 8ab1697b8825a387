#include "zorImgTransformer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgUtils.h"

namespace {
void trace(const char* operation)
{
    zorImgLogger::traceCall("zorImgTransformer", operation);
}

// Row bytes of the depths a flip knows; 0 for the others.
size_t flipRowSize(const tagBITMAPINFOHEADER& h)
{
    int width = h.biWidth > 0 ? h.biWidth : 0;
    switch (h.biBitCount) {
    case 1: return static_cast<size_t>((width + 7) / 8);
    case 8: return static_cast<size_t>(width);
    case 24: return 3 * static_cast<size_t>(width);
    default: return 0;
    }
}

bool getBit(const unsigned char* row, int k)
{
    return (row[k / 8] >> (7 - k % 8)) & 1;
}

void setBit(unsigned char* row, int k, bool on)
{
    unsigned char bit = static_cast<unsigned char>(0x80 >> (k % 8));
    row[k / 8] = static_cast<unsigned char>(on ? row[k / 8] | bit : row[k / 8] & ~bit);
}
} // namespace

int zorImgTransformer::flip(_zorImgDIB* dib, zorImgParamValue* params)
{
    trace("flip");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    switch (params != nullptr ? params[ZORIMG_PARAM_FLIP_IMAGE].ByteValue : 0) {
    case 0: return 0;
    case 1: return flipVertical(dib);
    case 2: return flipHorizontal(dib);
    case 3: {
        int rc = flipVertical(dib);
        return rc < 0 ? rc : flipHorizontal(dib);
    }
    case 4: {
        int rc = flipHorizontal(dib);
        return rc < 0 ? rc : flipVertical(dib);
    }
    default: return -2;
    }
}

int zorImgTransformer::flipVertical(_zorImgDIB* dib)
{
    trace("flipVertical");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    size_t rowSize = flipRowSize(*dib->Header);
    if (rowSize == 0)
        return -3;
    int height = dib->Header->biHeight > 0 ? dib->Header->biHeight : 0;
    std::vector<unsigned char> scratch(rowSize);
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* a = dib->Bits + rowSize * static_cast<size_t>(i);
        unsigned char* b = dib->Bits + rowSize * static_cast<size_t>(height - 1 - i);
        std::memcpy(scratch.data(), a, rowSize);
        std::memcpy(a, b, rowSize);
        std::memcpy(b, scratch.data(), rowSize);
    }
    return 0;
}

int zorImgTransformer::flipHorizontal(_zorImgDIB* dib)
{
    trace("flipHorizontal");
    if (dib == nullptr || dib->Header == nullptr)
        return -1;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    int depth = h.biBitCount;
    if (depth != 1 && depth != 8 && depth != 24)
        return 0;
    size_t rowSize = flipRowSize(h);
    if (rowSize == 0)
        return -3;
    int width = h.biWidth;
    int height = h.biHeight > 0 ? h.biHeight : 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dib->Bits + rowSize * static_cast<size_t>(y);
        for (int k = 0; k < width / 2; ++k) {
            int m = width - 1 - k;
            if (depth == 8) {
                std::swap(row[k], row[m]);
            } else if (depth == 24) {
                for (int c = 0; c < 3; ++c)
                    std::swap(row[3 * k + c], row[3 * m + c]);
            } else {
                bool a = getBit(row, k), b = getBit(row, m);
                setBit(row, k, b);
                setBit(row, m, a);
            }
        }
    }
    return 0;
}

_zorImgDIB* zorImgTransformer::crop(_zorImgDIB* dib, long x1, long y1, long x2, long y2)
{
    trace("crop");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    const tagBITMAPINFOHEADER& h = *dib->Header;
    int depth = h.biBitCount;
    if (depth != 1 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_CROP_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth);
    if (h.biWidth <= 0 || h.biHeight <= 0)
        return nullptr;
    auto clamp = [](long v, long last) { return v < 0 ? 0 : v > last ? last : v; };
    x1 = clamp(x1, h.biWidth - 1);
    x2 = clamp(x2, h.biWidth - 1);
    y1 = clamp(y1, h.biHeight - 1);
    y2 = clamp(y2, h.biHeight - 1);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    long width = x2 - x1 + 1;
    if (depth == 1)
        width = (width + 7) / 8 * 8;
    long height = y2 - y1 + 1;
    int xDpi = zorImgUtils::roundOff(static_cast<float>(h.biXPelsPerMeter) / 39.37f);
    int yDpi = zorImgUtils::roundOff(static_cast<float>(h.biYPelsPerMeter) / 39.37f);
    int colors = zorImgDIBUtils::getDIBNumColors(depth);
    std::unique_ptr<_zorImgDIB> result(zorImgDIBUtils::createDIB(static_cast<unsigned long>(width),
                                                                 static_cast<unsigned long>(height), depth, xDpi,
                                                                 yDpi, colors, dib->ColorTable, 0));
    std::memset(result->Bits, 0, result->Header->biSizeImage);
    if (depth == 1) {
        // The source's own two entries: a black-first source stays as it is.
        std::memcpy(result->ColorTable, dib->ColorTable, 2 * sizeof(_zorRGBQuad));
        for (long y = y1; y <= y2; ++y)
            for (long x = x1; x <= x2; ++x)
                zorImgDIBUtils::setPixelIndex(result.get(), static_cast<int>(x - x1), static_cast<int>(y - y1),
                                              zorImgDIBUtils::getPixelIndex(dib, static_cast<int>(x),
                                                                            static_cast<int>(y)));
    } else {
        size_t sourceRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(h.biWidth, depth));
        size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(static_cast<int>(width), depth));
        for (long y = y1; y <= y2; ++y)
            std::memcpy(result->Bits + rowSize * static_cast<size_t>(y - y1),
                        dib->Bits + sourceRow * static_cast<size_t>(y) + static_cast<size_t>(depth / 8 * x1),
                        rowSize);
    }
    return result.release();
}

void zorImgTransformer::transparentMix(_zorImgDIB* image, _zorImgDIB* mask, unsigned long colour)
{
    trace("transparentMix");
    if (image == nullptr || image->Header == nullptr)
        return;
    int depth = image->Header->biBitCount;
    if (depth != 1 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_MIX_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth);
    if (mask == nullptr || mask->Header == nullptr)
        return;
    int width = std::min(image->Header->biWidth, mask->Header->biWidth);
    int height = std::min(image->Header->biHeight, mask->Header->biHeight);
    int index = depth == 24 ? 0 : zorImgDIBUtils::getColorTableIndex(image, colour);
    if (index < 0)
        index = 0;
    size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(image->Header->biWidth, depth));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->Bits + rowSize * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            if (zorImgDIBUtils::getPixelIndex(mask, x, y) != 0)
                continue;
            if (depth == 24) {
                row[3 * x] = static_cast<unsigned char>(colour);
                row[3 * x + 1] = static_cast<unsigned char>(colour >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(colour >> 16);
            } else {
                zorImgDIBUtils::setPixelIndex(row, x, depth, static_cast<unsigned char>(index));
            }
        }
    }
}

_zorImgDIB* zorImgTransformer::resize(char*, _zorImgDIB*, int, int, ZORIMG_IPM, ZORIM_OFM)
{
    trace("resize");
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_IMPLEMENTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              "resize", "zorImgTransformer");
}

_zorImgDIB* zorImgTransformer::rotate(_zorImgDIB*, int, ZORIMG_IPM)
{
    trace("rotate");
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_IMPLEMENTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              "rotate", "zorImgTransformer");
}
