// Page bitmap services of the visitor base: scaling to the OutputScale or
// ScaleToSize record and the BWSampler threshold.
#include <chrono>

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

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

_zorImgDIB* zorVisitor::scalePageBitmap(_zorImgDIB* bitmap, _ScaleSize* scale)
{
    if (bitmap == nullptr || bitmap->Header == nullptr || scale == nullptr)
        return nullptr;
    const _zorFloatSize size{static_cast<float>(bitmap->Header->biWidth), static_cast<float>(bitmap->Header->biHeight)};
    if (!scale->assertSize(size))
        return nullptr;
    const int width = static_cast<int>(zorUtils::round(scale->width));
    const int height = static_cast<int>(zorUtils::round(scale->height));
    int filter = 0;
    if (settings != nullptr)
        filter = scale->mode == _ScaleSize::MODE_GT ? settings->getShrinkResizeFilter()
                                                    : settings->getStretchResizeFilter();
    zorImgProcessor processor;
    char tag[] = "ncoImage";
    return processor.resize(tag, bitmap, width, height, static_cast<ZORIMG_IPM>(filter));
}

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
    if (result == nullptr && limit >= 1 && limit <= 100) {
        const long long start = timed ? nowMs() : 0;
        result = processor.threshold(bitmap, limit);
        if (result != nullptr && timed)
            log->logInfo("\n-->Threshold (%d) applied on page bitmap in %ld milliseconds", limit,
                         static_cast<long>(nowMs() - start));
    }
    return result;
}
