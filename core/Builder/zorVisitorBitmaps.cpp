// Page bitmap services of the visitor base: scaling to the OutputScale or
// ScaleToSize record and the BWSampler threshold.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "zorImageObject.h"
#include "zorPageImages.h"

#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLogStream.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
// Time lines are written at any level but 0.
const uint32_t LOG_TIMING = 0x0800EFFF;

// Milliseconds of the steady clock, whose zero point is arbitrary: only the difference of two
// calls means anything, and a change of the system time between them does not disturb it.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Gives back a new result from the image processor and leaves the input bitmap alone. Null means
// that nothing was scaled: an argument or the bitmap's header is missing, or assertSize turns the
// bitmap's size down. The target width and height are read only after assertSize has accepted.
_zorImgDIB* zorVisitor::scalePageBitmap(_zorImgDIB* bitmap, _ScaleSize* scale)
{
    if (bitmap == nullptr || bitmap->Header == nullptr || scale == nullptr)
        return nullptr;
    const _zorFloatSize size{static_cast<float>(bitmap->Header->biWidth), static_cast<float>(bitmap->Header->biHeight)};
    if (!scale->assertSize(size))
        return nullptr;
    const int width = static_cast<int>(zorUtils::round(scale->width));
    const int height = static_cast<int>(zorUtils::round(scale->height));
    // Without settings the filter stays 0. Otherwise MODE_GT takes the shrink filter and the other
    // modes take the stretch filter.
    int filter = 0;
    if (settings != nullptr)
        filter = scale->mode == _ScaleSize::MODE_GT ? settings->getShrinkResizeFilter()
                                                    : settings->getStretchResizeFilter();
    zorImgProcessor processor;
    char tag[] = "ncoImage";
    return processor.resize(tag, bitmap, width, height, static_cast<ZORIMG_IPM>(filter));
}

// Tries the adaptive threshold first and the fixed limit second. A null result means that neither
// produced a bitmap; the input is not freed here in either case.
_zorImgDIB* zorVisitor::thresholdPageBitmap(_zorImgDIB* bitmap)
{
    if (bitmap == nullptr || settings == nullptr)
        return nullptr;
    const bool timed = log != nullptr && (log->getLogLevel() & LOG_TIMING) != 0;
    zorImgProcessor processor;
    _zorImgDIB* result = nullptr;
    if (settings->isBWSamplerThresholdAdaptive()) {
        const long long start = timed ? nowMs() : 0;
        result = processor.adaptiveThreshold(bitmap);
        if (result != nullptr && timed)
            log->logInfo("\n-->Adaptive threshold applied on page bitmap in %ld milliseconds",
                         static_cast<long>(nowMs() - start));
    }
    const unsigned char limit = settings->getBWSamplerThresholdLimit();
    // The fixed limit is also the fallback of a failed adaptive pass: with a limit of 50 the
    // bitmap is then thresholded at 50, while a limit of 0 or 101 leaves the result null.
    if (result == nullptr && limit >= 1 && limit <= 100) {
        const long long start = timed ? nowMs() : 0;
        result = processor.threshold(bitmap, limit);
        if (result != nullptr && timed)
            log->logInfo("\n-->Threshold (%d) applied on page bitmap in %ld milliseconds", limit,
                         static_cast<long>(nowMs() - start));
    }
    return result;
}

// Unit base 0 counts units per ten inches in AFP, so the resolution per inch is multiplied by ten:
// 300 becomes 3000. The values are 16 bits wide, so r may not exceed 6553.
void zorPageImages::setPageImageUnits(zorImageObject* image, int r)
{
    image->setXUnitBase(0);
    image->setYUnitBase(0);
    image->setXUnit(static_cast<unsigned short>(r * 10));
    image->setYUnit(static_cast<unsigned short>(r * 10));
    image->setSizeType(2);
    image->setUnitBase(0);
    image->setXResol(static_cast<unsigned short>(r * 10));
    image->setYResol(static_cast<unsigned short>(r * 10));
    image->setUnitsPerInch(static_cast<unsigned short>(r));
}

zorImageObject* zorPageImages::newPageImage(unsigned char* dib, uint64_t length, int number, int resolution)
{
    // Ownership of dib passes in at once, so each early return below frees it with delete[]. It
    // must therefore come from new[], and the caller may not use it after a null result.
    std::unique_ptr<unsigned char[]> data(dib);
    if (!data || length < sizeof(tagBITMAPINFOHEADER))
        return nullptr;
    std::unique_ptr<zorImageObject> image(new (std::nothrow) zorImageObject());
    if (!image)
        return nullptr;
    char name[32];
    // The number is padded to seven digits: 12 gives R0000012.
    std::snprintf(name, sizeof name, "R%07d", number);
    image->setImgName(name);
    char unique[24];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, sizeof unique, "R"));
    image->setImageType(5);
    tagBITMAPINFOHEADER h;
    // The header is copied out of the byte buffer, which avoids alignment trouble and keeps the
    // fields at hand after the buffer has been released to the image.
    std::memcpy(&h, data.get(), sizeof h);
    image->setSize(h.biWidth, h.biHeight);
    image->setImageBuffer(data.release());
    image->setImageDataLength(length);
    setPageImageUnits(image.get(), resolution);
    image->setXSize(static_cast<unsigned short>(h.biWidth));
    image->setYSize(static_cast<unsigned short>(h.biHeight));
    image->setRefCoordinateSystem(0);
    image->setPhotometric(1);
    if (_zorImgInfo* info = image->getIPImgInfo()) {
        info->Photometric = 1;
        image->setOPImgInfo(info);
    }
    image->setIAxisRot(0);
    image->setBAxisRot(90);
    image->setRotation(0, 0);
    image->setMappingOption(0x60);
    const int colours = zorImgDIBUtils::getDIBNumColors(h.biBitCount);
    // The colour table follows the header inside the image's own buffer (at byte 40 for a biSize
    // of 40), so this pointer is good only as long as that buffer is. It has to be taken after
    // setImageBuffer.
    if (colours > 0)
        image->setColorTable(image->getImageBuffer() + h.biSize, colours);
    return image.release();
}
