// zorImageObject: saving an image into a file and counting its colours, both
// through a processor of the image library over the image's input data.
#include "zorImageObject.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "zorGlobalDSPool.h"
#include "zorImageConversion.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {

// Returns null while the global pool has no singleton, because getSingleton is only called once
// hasSingleton has agreed. Callers have to test the result before reading a setting, so saving
// also works without any configuration.
zorIni* settings()
{
    return zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getIni() : nullptr;
}

zorLogStream* logStream()
{
    return zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getLogStream() : nullptr;
}

// The encode type of a format text: the part before the first colon names
// the format unless the colon comes first; the part after it is TIFF's
// compression. Unknown formats give PNG and known is false.
ZORIMG_ENCODETYPE encodeTypeOf(const std::string& format, std::string& name, bool& known)
{
    std::string option;
    size_t colon = format.find(':');
    // The whole text is the name until a usable colon is found. "tiff:lzw" has its colon at index
    // 4 and splits into "tiff" and "lzw"; ":png" has it at 0, stays whole and ends up as an
    // unknown format.
    name = format;
    if (colon != std::string::npos && colon > 0) {
        name = format.substr(0, colon);
        option = format.substr(colon + 1);
    }
    // Case is ignored, so "PNG" and "png" select the same type.
    auto is = [](const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; };
    known = true;
    if (is(name, "png"))
        return ZORIMG_ENCODETYPE_PNG;
    if (is(name, "jpeg") || is(name, "jpg"))
        return ZORIMG_ENCODETYPE_JPEG;
    if (is(name, "tiff") || is(name, "tif")) {
        if (is(option, "uncompressed"))
            return ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED;
        if (is(option, "g3"))
            return ZORIMG_ENCODETYPE_TIFF_G3_1D;
        if (is(option, "lzw"))
            return ZORIMG_ENCODETYPE_TIFF_LZW;
        if (is(option, "jpeg") || is(option, "jpg"))
            return ZORIMG_ENCODETYPE_TIFF_JPEG;
        // A missing or unrecognised option still counts as known and gives G4, so plain "tiff" and
        // "tiff:abc" are saved alike without a warning.
        return ZORIMG_ENCODETYPE_TIFF_G4;
    }
    if (is(name, "gif"))
        return ZORIMG_ENCODETYPE_GIF;
    if (is(name, "pcx"))
        return ZORIMG_ENCODETYPE_PCX;
    if (is(name, "bmp"))
        return ZORIMG_ENCODETYPE_BMP;
    if (is(name, "dib"))
        return ZORIMG_ENCODETYPE_DIB;
    if (is(name, "afp"))
        return ZORIMG_ENCODETYPE_AFP_OVERLAY;
    known = false;
    return ZORIMG_ENCODETYPE_PNG;
}

// IM and GOCA pels decoded through their colour table as 24-bit samples.
// The library expands a palette red first, the order the encoders read, so
// the samples need no exchange of red and blue.
void decodeInColor(zorImgProcessor& processor)
{
    processor.setParameter(ZORIMG_PARAM_DECODE_PALETTE_AS_RGB, 1);
}

} // namespace

// Builds a new processor that the caller owns; both callers hold it in a unique_ptr. Null means
// the image has no input data. IM and GOCA images get a raw description built by hand, since their
// type is not passed on to the library as an image type.
zorImgProcessor* zorImageObject::getImgProcessor()
{
    if (data == nullptr || dataLength == 0)
        return nullptr;
    if (imageType != IMG_IM && imageType != IMG_GOCA)
        return new zorImgProcessor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
    // IM and GOCA pels: one bit each, rows padded to whole bytes; 0 white,
    // 1 in the image's colour (black unless it has one).
    _zorImgInfo info;
    info.Type = ZORIMG_IMGTYPE_RAW;
    info.BitsPerPixel = 1;
    info.BitsPerSample = 1;
    info.SamplesPerPixel = 1;
    info.ColorCount = 2;
    info.FillOrder = 1;
    info.Photometric = 0;
    // The full size wins where it is positive, decided separately for each side; otherwise the
    // image's own size is used.
    info.Width = (int32_t)(fullSize.cx > 0 ? fullSize.cx : xSize);
    info.Height = (int32_t)(fullSize.cy > 0 ? fullSize.cy : ySize);
    info.XResolution = info.YResolution = getUnitsPerInch();
    info.RelativeResolution = 1;
    _zorRGBQuad table[2];
    std::memset(static_cast<void*>(table), 0, sizeof table);
    table[0].Red = table[0].Green = table[0].Blue = 255;
    // The model keeps RGB with red in the low byte.
    const unsigned long rgb = static_cast<unsigned long>(getColor());
    // For the colour value 0x804020 this gives red 0x20, green 0x40 and blue 0x80.
    table[1].Red = static_cast<unsigned char>(rgb & 0xFF);
    table[1].Green = static_cast<unsigned char>((rgb >> 8) & 0xFF);
    table[1].Blue = static_cast<unsigned char>((rgb >> 16) & 0xFF);
    return new zorImgProcessor(&info, data, (unsigned long)dataLength, table);
}

// Applies the settings that counting and saving share. With photometricOfData the value found in
// the data is used, as long as the processor offers a description; otherwise the image object's
// own value is set.
void zorImageObject::prepareProcessor(zorImgProcessor& processor, bool photometricOfData)
{
    zorIni* ini = settings();
    // Either setting alone is enough to have decompression errors ignored.
    bool ignore = ini != nullptr && (ini->isCustomer("IgnoreImageError") || ini->isIgnoreImageDecompErrorEnabled());
    processor.setParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, (unsigned char)(ignore ? 1 : 0));
    _zorImgInfo* info = processor.getInfo();
    int photometric = photometricOfData && info != nullptr ? info->Photometric : this->photometric;
    processor.setParameter(ZORIMG_PARAM_PHOTOMETRIC, photometric);
    // Only a description without a positive horizontal resolution is filled in, and both
    // directions then get the same value. With 1440 units per inch the result is 1440 when
    // RelativeResolution is 1 and 720 otherwise.
    if (info != nullptr && info->XResolution <= 0) {
        int units = getUnitsPerInch();
        int resolution = info->RelativeResolution == 1 ? units : units / 2;
        processor.setParameter(ZORIMG_PARAM_X_RESOLUTION, resolution);
        processor.setParameter(ZORIMG_PARAM_Y_RESOLUTION, resolution);
    }
}

// Accepts -1 or a positive limit; anything else returns -3. An image without data returns -4, so
// negative results are error codes and must not be taken as counts.
int zorImageObject::getUniqueColorsCount(int limit)
{
    if (limit == 0 || limit < -1)
        return -3;
    // Declared outside the try block, so the processor still exists while the handler runs and is
    // released when the function is left.
    std::unique_ptr<zorImgProcessor> processor;
    try {
        processor.reset(getImgProcessor());
        if (processor == nullptr)
            return -4;
        prepareProcessor(*processor, false);
        processor->setParameter(ZORIMG_PARAM_COLOR_SPACE, 1);
        return processor->getUniqueColorsCount(limit);
    } catch (zorImgException* e) {
        // The exception arrives as a pointer and is handed over here, whereas saveAs deletes it
        // itself.
        zorImageConversion::raiseImageError(e);
    }
}

// Encodes the image into a file and returns 0 on success, -1 without a file name, -2 without image
// data and -3 when the library throws. Settings, log and params may each be null. An unknown
// format is not an error: it is logged, written as PNG and returns 0.
int zorImageObject::saveAs(const char* fileName, const char* format, _FormatParameters* params)
{
    if (fileName == nullptr)
        return -1;
    zorIni* ini = settings();
    zorLogStream* log = logStream();
    std::string path = fileName;
    const char* folder = ini != nullptr ? ini->getOutputFilePath() : nullptr;
    // Only a relative name is placed in the configured folder: "a.png" with folder "/out" becomes
    // "/out/a.png". An absolute name, or an empty or missing folder, leaves the name as given.
    if (!zorUtils::isAbsolutePath(fileName) && folder != nullptr && folder[0] != '\0') {
        path = folder;
        if (path.back() != '/')
            path += '/';
        path += fileName;
    }
    std::string formatText = format != nullptr ? format : "png";
    const char* name = imgName != nullptr ? imgName : "";
    if (log != nullptr) {
        if (params != nullptr)
            log->log("\nsaveAs: Image=%s Filename=%s Format=%s Params: Quality=%d Resize: W=%d H=%d", name,
                     path.c_str(), formatText.c_str(), params->quality, params->width, params->height);
        else
            log->log("\nsaveAs: Image=%s Filename=%s Format=%s", name, path.c_str(), formatText.c_str());
    }
    std::string formatName;
    bool known = false;
    ZORIMG_ENCODETYPE type = encodeTypeOf(formatText, formatName, known);
    if (!known && log != nullptr)
        log->log("\nWarning! Unsupported format (%s) to save, using default (png)", formatName.c_str());
    // TIFF with JPEG compression takes the quality setting too, so both types count as JPEG below.
    bool jpeg = type == ZORIMG_ENCODETYPE_JPEG || type == ZORIMG_ENCODETYPE_TIFF_JPEG;
    try {
        std::unique_ptr<zorImgProcessor> processor(getImgProcessor());
        if (processor == nullptr)
            return -2;
        if (type == ZORIMG_ENCODETYPE_PNG || type == ZORIMG_ENCODETYPE_GIF || type == ZORIMG_ENCODETYPE_PCX ||
            type == ZORIMG_ENCODETYPE_BMP)
            processor->setParameter(ZORIMG_PARAM_SWAP_RGB2BGR, (unsigned char)1);
        // For JPEG, TIFF and DIB input the photometric value comes from the data itself; the other
        // types use the one kept in the image object.
        prepareProcessor(*processor, imageType == IMG_JPEG || imageType == IMG_TIFF || imageType == IMG_DIB);
        const bool color = ini != nullptr && ini->isColor();
        // Without settings the output is not in colour, and IM and GOCA pels are then not decoded
        // through their colour table.
        processor->setParameter(ZORIMG_PARAM_COLOR_SPACE, color ? 1 : 0);
        if (color && (imageType == IMG_IM || imageType == IMG_GOCA))
            decodeInColor(*processor);
        // The configured quality goes in first so that a valid one from the caller can replace it
        // below. A caller's value outside 1 to 100 is ignored and the configured one stays.
        if (jpeg && ini != nullptr)
            processor->setParameter(ZORIMG_PARAM_JPEG_QUALITY, ini->getJPEGQuality());
        if (params != nullptr) {
            if (jpeg && params->quality >= 1 && params->quality <= 100)
                processor->setParameter(ZORIMG_PARAM_JPEG_QUALITY, static_cast<int>(params->quality));
            _zorImgInfo* info = processor->getInfo();
            // The requested size is compared with the size the processor reports; equal sizes skip
            // all resize parameters.
            int width = info != nullptr ? info->Width : 0;
            int height = info != nullptr ? info->Height : 0;
            if (params->width != width || params->height != height) {
                // Shrinking means that both sides get smaller. Going from 200 by 100 to 100 by 100
                // leaves the height equal, so it is logged as scaling up and uses the stretch
                // filter.
                bool shrink = params->width < width && params->height < height;
                if (log != nullptr)
                    log->log(shrink ? "\nsaveAs: Image=%s Scaling down image from (%d, %d) size to (%d, %d) size "
                                    : "\nsaveAs: Image=%s Scaling up image from (%d, %d) size to (%d, %d) size ",
                             name, width, height, params->width, params->height);
                if (ini != nullptr)
                    processor->setParameter(ZORIMG_PARAM_RESIZE_FILTER,
                                            shrink ? ini->getShrinkResizeFilter() : ini->getStretchResizeFilter());
                // Each side is set only if it differs from the current one.
                if (params->width != width)
                    processor->setParameter(ZORIMG_PARAM_RESIZE_WIDTH, static_cast<int>(params->width));
                if (params->height != height)
                    processor->setParameter(ZORIMG_PARAM_RESIZE_HEIGHT, static_cast<int>(params->height));
            }
        }
        // Encoding comes last because every parameter above has to be in place by then.
        processor->encode(path.c_str(), type);
    } catch (zorImgException* e) {
        const char* reason = e->getExceptionMessage();
        if (log != nullptr) {
            if (imgName != nullptr)
                log->log("\nError! Unable to save image (%s) as %s, Reason: %s", imgName, formatText.c_str(),
                         reason != nullptr ? reason : "");
            else
                log->log("\nError! Unable to save image as %s, Reason: %s", formatText.c_str(),
                         reason != nullptr ? reason : "");
        }
        // The exception was thrown as a pointer, so this handler has to delete it. That must wait
        // until the reason has been logged, since the text is obtained from the exception.
        delete e;
        return -3;
    }
    return 0;
}
