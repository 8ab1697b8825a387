#include "zorImgFlateEncoder.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"

namespace {
[[noreturn]] void throwZlib(const char* message)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_ZLIB, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              message != nullptr ? message : "");
}

// zlib's own text of a result when the stream holds none.
const char* zlibText(const z_stream& s, int rc)
{
    if (s.msg != nullptr && rc != Z_BUF_ERROR)
        return s.msg;
    return rc == Z_OK || rc == Z_STREAM_END ? "" : zError(rc);
}
} // namespace

zorImgFlateEncoder::zorImgFlateEncoder() : zorImgEncoder(), zStream(nullptr), outputBufferSize(0), outputBuffer(nullptr)
{
}

zorImgFlateEncoder::zorImgFlateEncoder(zorImgIOStream* stream)
    : zorImgEncoder(stream), zStream(nullptr), outputBufferSize(0), outputBuffer(nullptr)
{
}

zorImgFlateEncoder::~zorImgFlateEncoder()
{
    if (zStream != nullptr) {
        deflateEnd(zStream);
        delete zStream;
    }
    delete[] outputBuffer;
}

uint32_t zorImgFlateEncoder::outputAreaSize(unsigned long n)
{
    // Worked in single precision: room for deflate's worst case of a
    // thousandth more than the input and its small overhead.
    float in = static_cast<float>(n);
    double slack = static_cast<double>(in) * 0.001 + 16;
    float total = static_cast<float>(static_cast<double>(in) + static_cast<double>(static_cast<long>(slack)));
    return static_cast<uint32_t>(total);
}

void zorImgFlateEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description)
{
    zorImgLogger::traceCall("zorImgFlateEncoder", "initialize");
    if (description == nullptr)
        return;
    info = description;
    parameters = params;
    if (outputStream != nullptr)
        outputStream->open();
    initialized = true;
}

void zorImgFlateEncoder::flushOutput(unsigned long count)
{
    if (count > 0 && outputStream != nullptr)
        outputStream->writeBytes(outputBuffer, count);
    zStream->next_out = outputBuffer;
    zStream->avail_out = outputBufferSize;
}

int zorImgFlateEncoder::writeLine(unsigned char* line, unsigned long length)
{
    if (info == nullptr)
        return -1;
    if (zStream == nullptr) {
        int width = info->Width > 0 ? info->Width : 0;
        unsigned long rowSize = static_cast<unsigned long>(
            static_cast<int64_t>(zorImgDIBUtils::getByteAlignedWidth(width, info->BitsPerPixel)) *
            info->BitsPerPixel / 8);
        uint32_t size = outputAreaSize(rowSize);
        std::unique_ptr<unsigned char[]> area(new unsigned char[size > 0 ? size : 1]);
        std::unique_ptr<z_stream> s(new z_stream());
        int level = parameters != nullptr ? parameters[ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL].IntValue : -1;
        int method = parameters != nullptr ? parameters[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue : 8;
        int strategy = parameters != nullptr ? parameters[ZORIMG_PARAM_ZLIB_STRATEGY].IntValue : 0;
        int windowBits = parameters != nullptr ? parameters[ZORIMG_PARAM_ZLIB_WINDOW_BITS].IntValue : 15;
        int memLevel = parameters != nullptr ? parameters[ZORIMG_PARAM_ZLIB_MEM_LEVEL].IntValue : 9;
        int rc = deflateInit2(s.get(), level, method, windowBits, memLevel, strategy);
        if (rc != Z_OK)
            throwZlib(zlibText(*s, rc));
        zStream = s.release();
        outputBuffer = area.release();
        outputBufferSize = size > 0 ? size : 1;
        zStream->next_out = outputBuffer;
        zStream->avail_out = outputBufferSize;
    }
    zStream->next_in = line;
    zStream->avail_in = static_cast<uInt>(length);
    for (;;) {
        // An empty row is no progress; zlib says so itself from its second
        // call on, so the first call answers the same.
        int rc = length == 0 ? Z_BUF_ERROR : deflate(zStream, Z_NO_FLUSH);
        if (rc != Z_OK) {
            const char* text = zlibText(*zStream, rc);
            if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
                log->logDebug("\tzorImgFlateEncoder::writeLine() Error occured while writing line %d Msg:%s\n", lineNr,
                              text);
            throwZlib(text);
        }
        if (zStream->avail_out == 0)
            flushOutput(outputBufferSize);
        if (zStream->avail_in == 0) {
            ++lineNr;
            return 1;
        }
    }
}

void zorImgFlateEncoder::finalize()
{
    zorImgLogger::traceCall("zorImgFlateEncoder", "finalize");
    if (zStream != nullptr) {
        zStream->next_in = nullptr;
        zStream->avail_in = 0;
        int rc;
        do {
            rc = deflate(zStream, Z_FINISH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                throwZlib(zlibText(*zStream, rc));
            flushOutput(outputBufferSize - zStream->avail_out);
        } while (rc != Z_STREAM_END);
        deflateEnd(zStream);
        delete zStream;
        zStream = nullptr;
        delete[] outputBuffer;
        outputBuffer = nullptr;
    }
    if (outputStream != nullptr)
        outputStream->close();
}

void zorImgFlateEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall("zorImgFlateEncoder", "encode");
    if (outputStream == nullptr || decoder == nullptr)
        return;
    decoder->setParameters(parameters);
    auto* rows = dynamic_cast<zorImgDIBDecoder*>(decoder);
    if (rows != nullptr && info != nullptr && rows->getDecodeBPS() == info->BitsPerPixel &&
        rows->getScanLineSize() > 0 && rows->getImgInfo() != nullptr && rows->getImgInfo()->Height > 0) {
        // A bitmap block is deflated a row at a time as its rows are read:
        // neither a copy of its samples nor room for all of them deflated
        // is held.
        std::vector<unsigned char> row(static_cast<size_t>(rows->getScanLineSize()));
        rows->rewindRows();
        while (rows->readNextLine(row.data()) > 0)
            writeLine(row.data(), static_cast<unsigned long>(row.size()));
        finalize();
        return;
    }
    unsigned char* raw = nullptr;
    unsigned long n = 0;
    decoder->getEncodedData(&raw, &n);
    std::unique_ptr<unsigned char[]> input(raw);
    uLongf size = outputAreaSize(n);
    std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
    if (!output) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("%s: Memory allocation failure", "zorImgFlateEncoder::encode()");
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_MEMORY, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    }
    int rc = compress(output.get(), &size, input.get(), n);
    if (rc != Z_OK) {
        outputStream->close();
        char text[128];
        std::snprintf(text, sizeof text, "Error Code: %d", rc);
        throw new zorImgException(__FILE__, __LINE__, MSG_ENCODING_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, "Zlib Flate", text);
    }
    outputStream->writeBytes(output.get(), size);
    outputStream->close();
}

void zorImgFlateEncoder::encode(_zorImgDIB* dib)
{
    zorImgLogger::traceCall("zorImgFlateEncoder", "encode");
    unsigned long length = zorImgDIBUtils::getDIBDataLength(dib);
    // The wrapping decoder's own trace would only repeat the bitmap's.
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    int level = log != nullptr ? log->getLogLevel() : 0;
    if (log != nullptr)
        log->setLogLevel(0);
    std::unique_ptr<zorImgDIBDecoder> decoder;
    try {
        decoder.reset(new zorImgDIBDecoder(dib != nullptr ? dib->Buffer : nullptr, length));
    } catch (...) {
        if (log != nullptr)
            log->setLogLevel(level);
        throw;
    }
    if (log != nullptr)
        log->setLogLevel(level);
    encode(decoder.get());
}
