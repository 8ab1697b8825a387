#include "zorImageConversion.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zorColor.h"
#include "zorException.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"

// A failure of the image library as the system's exception 13.
void zorImageConversion::raiseImageError(zorImgException* e)
{
    const char* message = e->getExceptionMessage();
    std::string text = message != nullptr ? message : "";
    delete e;
    throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true,
                           text.c_str());
}

// Encodings PDF output places as read.
bool zorImageConversion::isPlacedAsRead(int compression)
{
    switch (compression) {
    case ZORIMG_COMPRESSION_G3_1D:
    case ZORIMG_COMPRESSION_G3_2D:
    case ZORIMG_COMPRESSION_G4:
    case ZORIMG_COMPRESSION_IBM_MMR:
    case ZORIMG_COMPRESSION_IOCA_RL4:
    case ZORIMG_COMPRESSION_JPEG:
        return true;
    default:
        return false;
    }
}


zorImageConversion::Output zorImageConversion::samplesOf(const _zorImgDIB* dib, const _zorImgInfo* source)
{
    Output out;
    if (source != nullptr)
        out.info = *source;
    const tagBITMAPINFOHEADER* h = dib->Header;
    int width = h->biWidth;
    int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    int bpp = h->biBitCount;
    uint64_t row = static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(width, bpp));
    out.length = row * static_cast<uint64_t>(height);
    out.data.reset(new unsigned char[out.length > 0 ? out.length : 1]);
    std::memcpy(out.data.get(), dib->Bits, out.length);
    out.info.Width = width;
    out.info.Height = height;
    out.info.BitsPerPixel = bpp;
    out.info.SamplesPerPixel = bpp == 24 ? 3 : (bpp == 32 ? 4 : 1);
    out.info.BitsPerSample = bpp >= 8 ? 8 : bpp;
    out.info.BandCount = 1;
    out.info.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    out.info.Tiled = false;
    out.info.TileCount = 0;
    return out;
}

bool zorImageConversion::isCMYK(const _zorImgInfo* info)
{
    if (info == nullptr || info->BitsPerPixel != 32)
        return false;
    return info->Type == ZORIMG_IMGTYPE_JPEG || info->Compression == ZORIMG_COMPRESSION_JPEG ||
           info->Photometric == 5;
}

bool zorImageConversion::isInvertedCMYK(const _zorImgInfo* info)
{
    // A JPEG's description says 1 for the marker; a TIFF's 5 is its
    // separated photometric, stored as inked.
    return isCMYK(info) && info->Photometric == 1;
}


_zorImgDIB* zorImageConversion::rgbOfCMYK(const _zorImgDIB* dib, bool inverted, bool pageInks)
{
    if (dib == nullptr || dib->Header == nullptr || dib->Header->biBitCount != 32)
        throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, "");
    const tagBITMAPINFOHEADER& h = *dib->Header;
    const int width = h.biWidth > 0 ? h.biWidth : 0;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int xDpi = static_cast<int>(h.biXPelsPerMeter / 39.37 + 0.5);
    const int yDpi = static_cast<int>(h.biYPelsPerMeter / 39.37 + 0.5);
    std::unique_ptr<_zorImgDIB> rgb(zorImgDIBUtils::createDIB(static_cast<unsigned long>(width),
                                                              static_cast<unsigned long>(height), 24, xDpi, yDpi,
                                                              0, nullptr, 0));
    const size_t inRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, 32));
    const size_t outRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, 24));
    std::vector<unsigned char> cmyk(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = dib->Bits + inRow * static_cast<size_t>(y);
        for (size_t i = 0; i < cmyk.size(); ++i)
            cmyk[i] = inverted ? static_cast<unsigned char>(255 - in[i]) : in[i];
        if (pageInks)
            zorColor::inksToRGB(cmyk.data(), rgb->Bits + outRow * static_cast<size_t>(y), width);
        else
            zorImgDIBUtils::convertCMYKtoRGB(cmyk.data(), rgb->Bits + outRow * static_cast<size_t>(y), width);
    }
    return rgb.release();
}

// The current image of the processor decoded once: plain samples, or with
// bestCompression the smallest encoding the library offers for its depth.
zorImageConversion::Output zorImageConversion::convert(zorImgProcessor& processor, bool bestCompression, bool grey)
{
    _zorImgInfo* info = processor.getInfo();
    if (isCMYK(info)) {
        // Ink becomes the red, green and blue it prints as, opened as an
        // image of its own.
        _zorImgDIB* inked = processor.getDIBData();
        if (inked != nullptr && inked->Header != nullptr && inked->Header->biBitCount == 32) {
            std::unique_ptr<_zorImgDIB> bitmap(rgbOfCMYK(inked, isInvertedCMYK(info)));
            zorImgProcessor rgbImage(ZORIMG_IMGTYPE_DIB, bitmap->Buffer, zorImgDIBUtils::getDIBDataLength(bitmap.get()));
            Output out = convert(rgbImage, bestCompression, grey);
            if (out.info.XResolution <= 0 || out.info.YResolution <= 0) {
                out.info.XResolution = info->XResolution;
                out.info.YResolution = info->YResolution;
            }
            return out;
        }
    }
    // Grey values, black at 0: no palette stands behind them.
    auto greyOutput = [info](Output out) {
        out.info.Photometric = 1;
        out.info.SamplesPerPixel = 1;
        if (out.info.XResolution <= 0 || out.info.YResolution <= 0) {
            out.info.XResolution = info->XResolution;
            out.info.YResolution = info->YResolution;
        }
        return out;
    };
    if (grey && info != nullptr && info->BitsPerPixel == 24 && processor.readRowsAsGrey()) {
        // A bitmap block of red, green and blue is read as its grey a row
        // at a time by every encoding: neither the bitmap nor a grey copy
        // of it is made.
        return greyOutput(convert(processor, bestCompression, false));
    }
    _zorImgDIB* decoded = grey && info != nullptr ? processor.getDIBData() : nullptr;
    if (decoded != nullptr && decoded->Header != nullptr && decoded->Header->biBitCount == 24) {
        // The grey bitmap is opened as an image of its own, so that every
        // encoding sees one sample per pel.
        std::unique_ptr<_zorImgDIB> bitmap(processor.convertToGrayscale(decoded, nullptr));
        if (bitmap == nullptr || bitmap->Header == nullptr)
            throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                      zorImgException::ZORIMG_SEVERITY_ERROR, true, "");
        zorImgProcessor greyImage(ZORIMG_IMGTYPE_DIB, bitmap->Buffer, zorImgDIBUtils::getDIBDataLength(bitmap.get()));
        return greyOutput(convert(greyImage, bestCompression, false));
    }
    if (bestCompression && info != nullptr) {
        ZORIMG_ENCODETYPE candidates[3];
        int count = 0;
        candidates[count++] = ZORIMG_ENCODETYPE_FLATE;
        if (info->BitsPerPixel == 1)
            candidates[count++] = ZORIMG_ENCODETYPE_CCITT_G4;
        // JPEG takes grey or RGB samples; a palette is not one of them.
        const bool grey = info->BitsPerPixel == 8 && (info->Photometric == 0 || info->Photometric == 1);
        if (grey || info->BitsPerPixel == 24)
            candidates[count++] = ZORIMG_ENCODETYPE_JPEG;
        processor.setParameter(ZORIMG_PARAM_COLOR_SPACE, grey ? ZORIMG_COLORSPACE_GRAYSCALE : ZORIMG_COLORSPACE_RGB);
        ZORIMG_ENCODETYPE chosen = static_cast<ZORIMG_ENCODETYPE>(32);
        unsigned char* data = nullptr;
        unsigned long length = 0;
        _zorImgInfo* record = nullptr;
        try {
            processor.encode(&data, &length, candidates, count, &chosen, 0, &record);
        } catch (zorImgException* e) {
            // No encoding took the samples: they go plain.
            delete e;
            data = nullptr;
            record = nullptr;
        }
        Output out;
        out.data.reset(data);
        out.length = length;
        if (record != nullptr)
            out.info = *record;
        delete record;
        if (out.data != nullptr)
            return out;
    }
    _zorImgDIB* dib = processor.getDIBData();
    if (dib == nullptr || dib->Header == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                  zorImgException::ZORIMG_SEVERITY_ERROR, true, "");
    return samplesOf(dib, info);
}

// The bits of rows [y, y + h) and columns [x, x + w) of a picture of plain
// samples: a new picture of w x h, rows padded to whole bytes.
zorImageConversion::Output zorImageConversion::cropSamples(const Output& in, int64_t x, int64_t y, int64_t w, int64_t h)
{
    Output out;
    out.info = in.info;
    int bpp = in.info.BitsPerPixel;
    int64_t inRow = (static_cast<int64_t>(in.info.Width) * bpp + 7) / 8;
    int64_t outRow = (w * bpp + 7) / 8;
    out.length = static_cast<uint64_t>(outRow * h);
    out.data.reset(new unsigned char[out.length > 0 ? out.length : 1]());
    for (int64_t r = 0; r < h; ++r) {
        const unsigned char* src = in.data.get() + (y + r) * inRow;
        unsigned char* dst = out.data.get() + r * outRow;
        if (bpp % 8 == 0) {
            std::memcpy(dst, src + x * (bpp / 8), static_cast<size_t>(w * (bpp / 8)));
            continue;
        }
        int64_t bit = 0;
        if ((x * bpp) % 8 == 0) {
            // Columns from a byte's start: whole bytes at once, the bits of
            // a last part byte below.
            const int64_t whole = w * bpp / 8;
            std::memcpy(dst, src + x * bpp / 8, static_cast<size_t>(whole));
            bit = whole * 8;
        }
        for (; bit < w * bpp; ++bit) {
            int64_t from = x * bpp + bit;
            if (src[from >> 3] & (0x80 >> (from & 7)))
                dst[bit >> 3] |= static_cast<unsigned char>(0x80 >> (bit & 7));
        }
    }
    out.info.Width = static_cast<int32_t>(w);
    out.info.Height = static_cast<int32_t>(h);
    return out;
}

