#include "zorImgCxEncoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"

namespace {
const char* const CX_ENCODER_NAME = "zorImgCxEncoder";

void trace(const char* operation)
{
    zorImgLogger::traceCall(CX_ENCODER_NAME, operation);
}

unsigned int kitFormatOf(ZORIMG_IMGTYPE type)
{
    switch (type) {
    case ZORIMG_IMGTYPE_BMP: return CxImage::FORMAT_BMP;
    case ZORIMG_IMGTYPE_GIF: return CxImage::FORMAT_GIF;
    case ZORIMG_IMGTYPE_PCX: return CxImage::FORMAT_PCX;
    case ZORIMG_IMGTYPE_PNG: return CxImage::FORMAT_PNG;
    default: return CxImage::FORMAT_UNKNOWN;
    }
}

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
} // namespace

zorImgCxEncoder::zorImgCxEncoder() : zorImgEncoder()
{
    initInstance();
}

zorImgCxEncoder::zorImgCxEncoder(zorImgIOStream* stream) : zorImgEncoder(stream)
{
    initInstance();
}

zorImgCxEncoder::zorImgCxEncoder(zorImgIOStream* stream, ZORIMG_IMGTYPE type) : zorImgEncoder(stream)
{
    initInstance();
    setImageType(type);
}

zorImgCxEncoder::~zorImgCxEncoder() = default;

void zorImgCxEncoder::initInstance()
{
    dib = nullptr;
    imageType = ZORIMG_IMGTYPE_PNG;
}

void zorImgCxEncoder::initialize(zorImgParamValue* params, _zorImgInfo* record)
{
    if (initialized)
        return;
    trace("initialize");
    if (record == nullptr)
        return;
    info = record;
    parameters = params;
    if (outputStream != nullptr)
        outputStream->open();
    initialized = true;
    if (zorImgLogger* log = zorImgLogger::getLibraryLogger()) {
        log->logDebug("\t\tWidth=>%d", info->Width);
        log->logDebug("\t\tHeight=>%d", info->Height);
        log->logDebug("\t\tBits/Pixel=>%d", info->BitsPerPixel);
    }
}

void zorImgCxEncoder::finalize()
{
    trace("finalize");
    if (outputStream != nullptr)
        outputStream->close();
    if (!initialized)
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("\t\tzorImgCxEncoder::finalize() Error: Cx encoder not initialized\n");
}

int zorImgCxEncoder::writeLine(unsigned char*, unsigned long)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_IMPLEMENTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              "writeLine()", CX_ENCODER_NAME);
}

void zorImgCxEncoder::encode(_zorImgDIB* bitmap)
{
    trace("encode");
    if (bitmap == nullptr || bitmap->Buffer == nullptr)
        return;
    dib = bitmap;
    std::unique_ptr<zorImgDIBDecoder> decoder(
        new zorImgDIBDecoder(bitmap->Buffer, zorImgDIBUtils::getDIBDataLength(bitmap)));
    encode(decoder.get());
}

void zorImgCxEncoder::encode(zorImgDecoder* decoder)
{
    trace("encode");
    if (decoder == nullptr)
        return;
    if (!initialized)
        initialize(parameters, decoder->getInfo());
    if (!initialized) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("\t\tzorImgCxEncoder::encode(1) Error: Cx encoder not initialized\n");
        return;
    }
    if (dib == nullptr || dib->Buffer == nullptr)
        return;
    // The kit reads a copy: the caller's bitmap keeps its header and pixel
    // order for the next encode (best match encodes one bitmap many times).
    unsigned long length = zorImgDIBUtils::getDIBDataLength(dib);
    std::vector<unsigned char> block(dib->Buffer, dib->Buffer + length);
    tagBITMAPINFOHEADER* header = reinterpret_cast<tagBITMAPINFOHEADER*>(block.data());
    // Negative height: the kit takes the stored rows top row first.
    header->biHeight = -header->biHeight;
    if (header->biBitCount == 24) {
        // The library's pixels are red, green, blue; the kit's blue, green,
        // red.
        unsigned char* bits = block.data() + (dib->Bits - dib->Buffer);
        zorImgDIBUtils::swapRedAndBlue(reinterpret_cast<_zorRGBTRIPLE*>(bits),
                                       static_cast<long>((block.size() - static_cast<size_t>(bits - block.data())) / 3));
    }
    CxMemFile file(block.data(), static_cast<unsigned int>(block.size()));
    CxImage image(&file, CxImage::FORMAT_DIB);
    unsigned char* buffer = nullptr;
    long size = 0;
    if (!image.IsValid() || !image.Encode(buffer, size, kitFormatOf(imageType))) {
        std::free(buffer);
        const char* reason = image.GetLastError();
        if (!image.IsValid() && (reason == nullptr || reason[0] == 0))
            reason = "the bitmap could not be read";
        throw new zorImgException(__FILE__, __LINE__, MSG_KIT, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  reason != nullptr && reason[0] != 0 ? reason : "(null)");
    }
    std::unique_ptr<unsigned char, FreeDeleter> owned(buffer);
    if (outputStream != nullptr && size > 0)
        outputStream->writeBytes(buffer, static_cast<unsigned long>(size));
}
