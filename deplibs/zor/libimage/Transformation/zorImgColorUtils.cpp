/*
 * Makes black-and-white versions of a bitmap with the imaging kit. Both conversions check their
 * input and then hand runKit the kit call to make and the text to log if it fails. runKit decodes
 * the bitmap into a kit image, applies the call there and builds a new bitmap from the result, so
 * the source is only read.
 */
#include "zorImgColorUtils.h"

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBUtils.h"
#include "zorImgLogger.h"
#include "zorImgTransformer.h"
#include "zorImgUtils.h"

namespace {
// Runs the kit operation on the bitmap as a bare DIB block and gives the
// result back with the source's resolution; null (logged) on failure.
template <class Operation> _zorImgDIB* runKit(_zorImgDIB* dib, const char* failure, Operation operation)
{
    CxMemFile file(dib->Buffer, static_cast<unsigned int>(zorImgDIBUtils::getDIBDataLength(dib)));
    CxImage image(&file, CxImage::FORMAT_DIB);
    long xDpi = zorImgUtils::roundOff(static_cast<float>(dib->Header->biXPelsPerMeter) / 39.37f);
    long yDpi = zorImgUtils::roundOff(static_cast<float>(dib->Header->biYPelsPerMeter) / 39.37f);
    // The operation runs only on an image that decoded; both kinds of failure log the kit's last
    // error.
    if (!image.IsValid() || !operation(image)) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logError(failure, image.GetLastError());
        return nullptr;
    }
    // createDIBImage takes the resolution from the kit image, so it must be set before that call.
    image.SetXDPI(xDpi);
    image.SetYDPI(yDpi);
    zorImgTransformer transformer;
    return transformer.createDIBImage(&image);
}
} // namespace

_zorImgDIB* zorImgColorUtils::threshold(_zorImgDIB* dib, unsigned char percent)
{
    zorImgLogger::traceCall("zorImgColorUtils", "threshold");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    if (percent == 0 || percent > 100) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logError("  Invalid threshold (%d), threshold operation ignored.", percent);
        return nullptr;
    }
    // Scales the percentage to a grey level of 0 to 255: 50 gives 127.5, which rounds up to 128,
    // and 100 gives 255.
    unsigned char level = static_cast<unsigned char>(zorImgUtils::roundOff(percent / 100.0f * 255.0f));
    return runKit(dib, "  Threshold operation failed. Reason: %s",
                  [level](CxImage& image) { return image.Threshold(level); });
}

_zorImgDIB* zorImgColorUtils::adaptiveThreshold(_zorImgDIB* dib)
{
    zorImgLogger::traceCall("zorImgColorUtils", "adaptiveThreshold");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    return runKit(dib, "  Adaptive threshold operation failed. Reason: %s",
                  [](CxImage& image) { return image.AdaptiveThreshold(0, 64, nullptr, 0, 0.5f); });
}
