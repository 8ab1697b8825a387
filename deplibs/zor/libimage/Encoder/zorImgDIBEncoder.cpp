#include "zorImgDIBEncoder.h"

#include <cstdio>
#include <memory>

#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

zorImgDIBEncoder::zorImgDIBEncoder() : zorImgEncoder() {}

zorImgDIBEncoder::zorImgDIBEncoder(zorImgIOStream* stream) : zorImgEncoder(stream) {}

void zorImgDIBEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description)
{
    zorImgLogger::traceCall("zorImgDIBEncoder", "initialize");
    if (description == nullptr)
        return;
    info = description;
    parameters = params;
    if (outputStream != nullptr) {
        // The whole block is known in advance: one allocation holds it.
        if (outputStream->getType() == 1)
            static_cast<zorImgBufferIOStream*>(outputStream)
                ->setInitialCapacity(zorImgDIBUtils::getDIBDataLength(info->BitsPerPixel, info->Width,
                                                                      info->Height > 0 ? info->Height : 0));
        outputStream->open();
    }
    initialized = true;
}

void zorImgDIBEncoder::finalize()
{
    zorImgLogger::traceCall("zorImgDIBEncoder", "finalize");
    if (outputStream == nullptr)
        return;
    outputStream->close();
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    if (log == nullptr || log->getLogLevel() != 3 || zorImgProcessor::getTempPath() == nullptr)
        return;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    outputStream->getData(&data, &length, false);
    if (data == nullptr)
        return;
    const char* name = outputStream->getName();
    char file[256];
    std::snprintf(file, sizeof file, "%s.%s", name != nullptr && *name != 0 ? name : "noname", "dib");
    // In this process's own debug folder, never under a guessable name in
    // a shared one.
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(file));
    if (path)
        zorImgUtils::writeFile(path.get(), data, length);
    delete[] data;
}

tagBITMAPINFOHEADER* zorImgDIBEncoder::createDIBHeader(unsigned long width, unsigned long height, int bitsPerPixel,
                                                       int xResolution, int yResolution,
                                                       tagBITMAPINFOHEADER** header)
{
    tagBITMAPINFOHEADER* made = zorImgDIBUtils::createDIBHeader(width, height, bitsPerPixel, xResolution,
                                                                yResolution, header, 32, "zorImgDIBEncoder");
    made->biClrUsed = 0;
    return made;
}

void zorImgDIBEncoder::writeDIBHeader()
{
    zorImgLogger::traceCall("zorImgDIBEncoder", "writeDIBHeader");
    if (info == nullptr || outputStream == nullptr)
        return;
    int xResolution = parameters != nullptr ? parameters[ZORIMG_PARAM_X_RESOLUTION].IntValue : info->XResolution;
    int yResolution = parameters != nullptr ? parameters[ZORIMG_PARAM_Y_RESOLUTION].IntValue : info->YResolution;
    unsigned long width = info->Width > 0 ? static_cast<unsigned long>(info->Width) : 0;
    unsigned long height = info->Height > 0 ? static_cast<unsigned long>(info->Height) : 0;
    std::unique_ptr<tagBITMAPINFOHEADER> header(
        createDIBHeader(width, height, info->BitsPerPixel, xResolution, yResolution, nullptr));
    if (outputStream->writeBytes(reinterpret_cast<unsigned char*>(header.get()), sizeof *header) !=
        static_cast<long>(sizeof *header))
        throw new zorImgException(__FILE__, __LINE__, MSG_WRITE_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  "");
}

int zorImgDIBEncoder::writeColorTable()
{
    if (info == nullptr || outputStream == nullptr)
        return -1;
    int count = zorImgDIBUtils::getDIBNumColors(info->BitsPerPixel);
    if (count == 0)
        return 0;
    std::unique_ptr<_zorRGBQuad[]> table;
    if (info->BitsPerPixel == 8) {
        // All 256 entries: a shorter ramp written as 256 would read past it.
        table.reset(zorImgDIBUtils::getGrayColorTable(256, true));
    } else {
        // Black, white; the other entries of a 4-bit table stay black.
        table.reset(new _zorRGBQuad[count]());
        table[1] = _zorRGBQuad{0xFF, 0xFF, 0xFF, 0xFF};
    }
    return writeColorTable(table.get(), count);
}

int zorImgDIBEncoder::writeColorTable(_zorRGBQuad* table, int count)
{
    if (count > 0 && table != nullptr && outputStream != nullptr)
        outputStream->writeBytes(reinterpret_cast<unsigned char*>(table), 4 * static_cast<unsigned long>(count));
    return 0;
}

int zorImgDIBEncoder::writeLine(unsigned char* line, unsigned long length)
{
    if (line != nullptr && outputStream != nullptr)
        outputStream->writeBytes(line, length);
    ++lineNr;
    return 0;
}

void zorImgDIBEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall("zorImgDIBEncoder", "encode");
    if (outputStream == nullptr || decoder == nullptr)
        return;
    if (decoder->getDIBBuffer() == nullptr)
        decoder->decode(parameters);
    _zorImgDIB* bitmap = decoder->getDIBBuffer();
    if (bitmap == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_DIB, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    outputStream->writeBytes(bitmap->Buffer, decoder->getDIBDataLength());
}

void zorImgDIBEncoder::encode(_zorImgDIB* bitmap)
{
    zorImgLogger::traceCall("zorImgDIBEncoder", "encode");
    if (outputStream == nullptr)
        return;
    if (bitmap == nullptr || bitmap->Buffer == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_DIB, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    unsigned long length = zorImgDIBUtils::getDIBDataLength(bitmap);
    if (outputStream->writeBytes(bitmap->Buffer, length) != static_cast<long>(length))
        throw new zorImgException(__FILE__, __LINE__, MSG_WRITE_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  "");
}
