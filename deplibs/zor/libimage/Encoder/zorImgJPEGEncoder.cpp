/*
 * Compresses rows of pixels into a JPEG through libjpeg, whose coded bytes go to a zorImgIOStream
 * by way of a buffer of DEST_BUFFER_SIZE bytes. initialize opens the stream, creates the
 * compressor, sets its properties and starts it; encode then pulls rows from a decoder and passes
 * them to writeLine, and finalize ends the image and closes the stream. Library calls run inside
 * zorImgJPEGGuard and are followed by check in most places, so a failure is reported with the step
 * it came from. handleLive says whether jpegHandle still has to be destroyed; it is kept apart
 * from initialized, which finalize and cleanup leave set.
 */
#include "zorImgJPEGEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgLogger.h"

namespace {
const char* const JPEG_ENCODER_NAME = "zorImgJPEGEncoder";

struct zorImgJPEGStreamDest {
    // Has to stay the first member: libjpeg knows only a jpeg_destination_mgr pointer, and the
    // callbacks cast that same pointer back to the whole struct.
    jpeg_destination_mgr pub;
    zorImgIOStream* stream;
    JOCTET* buffer;
};

zorImgLogger* jpegEncoderLogger()
{
    return zorImgLogger::getLibraryLogger();
}

template <class... Args> [[noreturn]] void failJPEGEncoder(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}

// Enters libjpeg's own error path. Callers go on to use what they have just tested without a
// return of their own, so they count on error_exit not coming back; it must therefore run under a
// zorImgJPEGGuard.
void raise(j_common_ptr handle, int code)
{
    handle->err->msg_code = code;
    (*handle->err->error_exit)(handle);
}

void zorImg_stream_destmgr_copyData(j_compress_ptr handle, size_t count)
{
    zorImgJPEGStreamDest* dest = reinterpret_cast<zorImgJPEGStreamDest*>(handle->dest);
    if (dest->stream == nullptr)
        raise(reinterpret_cast<j_common_ptr>(handle), ZORIMG_JPEG_NO_STREAM);
    if (dest->buffer == nullptr) {
        if (zorImgLogger* log = jpegEncoderLogger())
            log->logDebug("\t\tzorImgJPEGStreamDest::zorImg_stream_destmgr_copyData() Destination manager temporary "
                          "buffer is NULL");
        raise(reinterpret_cast<j_common_ptr>(handle), ZORIMG_JPEG_NO_DEST_BUFFER);
    }
    dest->stream->writeBytes(dest->buffer, count);
}

void zorImg_stream_destmgr_init_destination(j_compress_ptr handle)
{
    zorImgJPEGStreamDest* dest = reinterpret_cast<zorImgJPEGStreamDest*>(handle->dest);
    // The image pool is released by the library when the image is finished or aborted, so nothing
    // here frees the buffer. jpeg_start_compress calls this function, which gives each image a
    // fresh one.
    dest->buffer = static_cast<JOCTET*>((*handle->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(handle), JPOOL_IMAGE, zorImgJPEGEncoder::DEST_BUFFER_SIZE));
    if (dest->buffer == nullptr) {
        if (zorImgLogger* log = jpegEncoderLogger())
            log->logDebug("zorImgJPEGStreamDest::zorImg_stream_destmgr_init_destination () Memory allocation failed.");
        raise(reinterpret_cast<j_common_ptr>(handle), ZORIMG_JPEG_NO_MEMORY);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = zorImgJPEGEncoder::DEST_BUFFER_SIZE;
}

boolean zorImg_stream_destmgr_empty_output_buffer(j_compress_ptr handle)
{
    zorImgJPEGStreamDest* dest = reinterpret_cast<zorImgJPEGStreamDest*>(handle->dest);
    // libjpeg calls this with the buffer completely full and does not keep free_in_buffer up to
    // date for it, so the whole size is written and not a computed remainder.
    zorImg_stream_destmgr_copyData(handle, zorImgJPEGEncoder::DEST_BUFFER_SIZE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = zorImgJPEGEncoder::DEST_BUFFER_SIZE;
    // TRUE tells the library that there is room again; FALSE would suspend the compressor in the
    // middle of a row.
    return TRUE;
}

void zorImg_stream_destmgr_term_destination(j_compress_ptr handle)
{
    zorImgJPEGStreamDest* dest = reinterpret_cast<zorImgJPEGStreamDest*>(handle->dest);
    // Writes what is left at the end of the image: with 8000 bytes still free, 8192 - 8000 = 192
    // bytes go out. An untouched buffer writes nothing.
    if (dest->pub.free_in_buffer != zorImgJPEGEncoder::DEST_BUFFER_SIZE)
        zorImg_stream_destmgr_copyData(handle, zorImgJPEGEncoder::DEST_BUFFER_SIZE - dest->pub.free_in_buffer);
}
} // namespace

void zorImg_stream_destmgr_setup(j_compress_ptr handle, zorImgIOStream* stream)
{
    if (stream == nullptr)
        raise(reinterpret_cast<j_common_ptr>(handle), ZORIMG_JPEG_NO_STREAM);
    // A destination already present is reused and cast to zorImgJPEGStreamDest, so it must have
    // been made by this function. A new one comes from the permanent pool, which lasts until the
    // handle is destroyed.
    if (handle->dest == nullptr) {
        handle->dest = static_cast<jpeg_destination_mgr*>((*handle->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(handle), JPOOL_PERMANENT, sizeof(zorImgJPEGStreamDest)));
        if (handle->dest == nullptr) {
            if (zorImgLogger* log = jpegEncoderLogger())
                log->logDebug("zorImgJPEGStreamDest::zorImg_stream_destmgr_setup() Memory allocation failed.");
            raise(reinterpret_cast<j_common_ptr>(handle), ZORIMG_JPEG_NO_MEMORY);
        }
    }
    zorImgJPEGStreamDest* dest = reinterpret_cast<zorImgJPEGStreamDest*>(handle->dest);
    dest->pub.init_destination = zorImg_stream_destmgr_init_destination;
    dest->pub.empty_output_buffer = zorImg_stream_destmgr_empty_output_buffer;
    dest->pub.term_destination = zorImg_stream_destmgr_term_destination;
    // No buffer exists yet: init_destination supplies it when compression starts.
    dest->pub.next_output_byte = nullptr;
    dest->pub.free_in_buffer = 0;
    dest->stream = stream;
    dest->buffer = nullptr;
}

zorImgJPEGEncoder::zorImgJPEGEncoder()
    : zorImgEncoder(), jpegHandle(), errorManager(), handleLive(false), sourceWidth(0), components(0)
{
}

zorImgJPEGEncoder::zorImgJPEGEncoder(zorImgIOStream* stream)
    : zorImgEncoder(stream), jpegHandle(), errorManager(), handleLive(false), sourceWidth(0), components(0)
{
}

zorImgJPEGEncoder::~zorImgJPEGEncoder()
{
    releaseHandle();
}

void zorImgJPEGEncoder::releaseHandle()
{
    if (!handleLive)
        return;
    // Cleared before the destroy, so a second call cannot destroy the handle again.
    handleLive = false;
    if (!zorImgJPEGGuard(errorManager, [&] { jpeg_destroy_compress(&jpegHandle); })) {
        // This runs from the destructor, where nothing may be thrown, so the exception recorded by
        // a failed destroy is deleted and forgotten.
        delete zorImgErrorHandler::getCurrentException();
        zorImgErrorHandler::resetCurrentException();
    }
}

void zorImgJPEGEncoder::check(const char* text)
{
    zorImgErrorHandler::assertLibJPEGCall(JPEG_ENCODER_NAME, text, -1);
}

// Refuses depths that do not fit the requested colour space, by throwing. Without parameters RGB
// is assumed, so an 8-bit page is refused there. A colour space other than the three tested is
// held only to the one-bit rule.
void zorImgJPEGEncoder::chkEncodable(int bits)
{
    bool paletteAsRGB = parameters != nullptr && parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1;
    // A palette page decoded as RGB arrives with 24 bits a pixel: 8 bits with that parameter set
    // pass the RGB test, and without it they fail. The grey test looks at the source's own depth
    // instead.
    int effective = paletteAsRGB ? 24 : bits;
    int colorSpace = parameters != nullptr ? parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue : ZORIMG_COLORSPACE_RGB;
    char text[128];
    if (bits == 1 && !paletteAsRGB)
        failJPEGEncoder(MSG_JPEG_FAILED, "One bit per pixel image can not be compressed using jpeg ");
    if (colorSpace == ZORIMG_COLORSPACE_CMYK && effective != 32) {
        std::snprintf(text, sizeof text, "Invalid bits per pixel (%d) given for CMYK colorSpace", bits);
        failJPEGEncoder(MSG_JPEG_FAILED, text);
    }
    if (colorSpace == ZORIMG_COLORSPACE_RGB && effective != 24) {
        std::snprintf(text, sizeof text, "Invalid bits per pixel (%d) given for RGB colorSpace", bits);
        failJPEGEncoder(MSG_JPEG_FAILED, text);
    }
    if (colorSpace == ZORIMG_COLORSPACE_GRAYSCALE && bits != 8 && bits != 24 && bits != 32) {
        std::snprintf(text, sizeof text, "Invalid bits per pixel (%d) given for Gray Scale colorSpace", bits);
        failJPEGEncoder(MSG_JPEG_FAILED, text);
    }
}

void zorImgJPEGEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description)
{
    zorImgLogger::traceCall(JPEG_ENCODER_NAME, "initialize");
    // Returns without an error, so a caller has to look at initialized afterwards, as encode does.
    if (initialized || description == nullptr)
        return;
    parameters = params;
    info = description;
    // Tested before the stream is opened, so a refused page leaves the output untouched.
    chkEncodable(info->BitsPerPixel);
    bool paletteAsRGB = parameters != nullptr && parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1;
    initialize(info->Width, info->Height, paletteAsRGB ? 24 : info->BitsPerPixel);
}

void zorImgJPEGEncoder::initialize(int width, int height, int bits)
{
    if (zorImgLogger* log = jpegEncoderLogger()) {
        log->logDebug("\t\tWidth=>%d", width);
        log->logDebug("\t\tHeight=>%d", height);
        log->logDebug("\t\tBits/Pixel=>%d", bits);
    }
    // Without a stream the encoder stays uninitialized, and encode, writeLine and finalize then
    // throw.
    if (outputStream == nullptr)
        return;
    outputStream->open();
    // The error manager must be in place before the create call, which already reports its
    // failures through it and keeps this field while clearing the rest of the struct.
    jpegHandle.err = zorImg_jpeg_error(&errorManager);
    jpegHandle.client_data = nullptr; // every warning is an error while compressing
    zorImgJPEGGuard(errorManager,
                    [&] { jpeg_CreateCompress(&jpegHandle, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct)); });
    check("initialize()->jpeg_create_compress()");
    // Set only once the handle exists. If a later step here throws, the destructor releases it.
    handleLive = true;
    zorImgJPEGGuard(errorManager, [&] { zorImg_stream_destmgr_setup(&jpegHandle, outputStream); });
    check("initialize()->zorImg_stream_destmgr_setup()");
    // The library takes size, colour space and quality only before jpeg_start_compress, so the
    // properties come first.
    setProperties(width, height, bits);
    zorImgJPEGGuard(errorManager, [&] { jpeg_start_compress(&jpegHandle, TRUE); });
    check("initialize()->jpeg_start_compress()");
    lineNr = 0;
    initialized = true;
}

void zorImgJPEGEncoder::setProperties(int width, int height, int bits)
{
    // Unlike chkEncodable, this step cannot do without parameters: size, colour space, quality and
    // resolution are all read from them.
    if (parameters == nullptr)
        failJPEGEncoder(MSG_NO_PARAMETERS);
    int outputWidth = parameters[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue;
    int outputHeight = parameters[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue;
    // A wider output than the source gets its rows padded with white in
    // writeLine: the library reads a whole output row each time.
    sourceWidth = width > 0 ? width : 0;
    // An output size of 1 or more replaces the source's. A narrower output cuts the rows on the
    // right: with 80 of 100 RGB pixels the library reads 240 of the 300 bytes.
    jpegHandle.image_width = static_cast<JDIMENSION>(outputWidth >= 1 ? outputWidth : width);
    jpegHandle.image_height = static_cast<JDIMENSION>(outputHeight >= 1 ? outputHeight : height);
    switch (bits) {
    case 24:
        components = 3;
        jpegHandle.in_color_space = JCS_RGB;
        break;
    case 32:
        components = 4;
        jpegHandle.in_color_space = JCS_CMYK;
        break;
    default:
        components = 1;
        jpegHandle.in_color_space = JCS_GRAYSCALE;
        break;
    }
    jpegHandle.input_components = components;
    // The defaults depend on the input colour space and component count set above, and they
    // overwrite the stored colour space, the quantization tables and the density. Those three are
    // therefore set after this call.
    zorImgJPEGGuard(errorManager, [&] { jpeg_set_defaults(&jpegHandle); });
    check("setProperties()->jpeg_set_defaults()");
    // The space the file stores, as opposed to in_color_space, which describes the rows handed in.
    // The library converts between the two where it can. A value other than 1, 2 or 3 stores grey.
    J_COLOR_SPACE space = JCS_GRAYSCALE;
    switch (parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue) {
    case 1: space = JCS_RGB; break; // stored as R, G, B, not converted
    case 2: space = JCS_CMYK; break;
    case 3: space = JCS_YCbCr; break;
    default: break;
    }
    zorImgJPEGGuard(errorManager, [&] { jpeg_set_colorspace(&jpegHandle, space); });
    check("setProperties()->jpeg_set_colorspace()");
    int quality = parameters[ZORIMG_PARAM_JPEG_QUALITY].IntValue;
    // TRUE holds the quantization values to 255, the limit of a baseline JPEG.
    zorImgJPEGGuard(errorManager, [&] { jpeg_set_quality(&jpegHandle, quality, TRUE); });
    check("setProperties()->jpeg_set_quality ()");
    jpegHandle.density_unit = 1; // dots per inch
    // Densities are 16-bit fields, so a resolution has to stay within 65,535. libjpeg writes them
    // in the JFIF header, which it emits by default for grey and YCbCr images but not for RGB or
    // CMYK.
    jpegHandle.X_density = static_cast<UINT16>(parameters[ZORIMG_PARAM_X_RESOLUTION].IntValue);
    jpegHandle.Y_density = static_cast<UINT16>(parameters[ZORIMG_PARAM_Y_RESOLUTION].IntValue);
}

int zorImgJPEGEncoder::writeLine(unsigned char* row, unsigned long length)
{
    if (!initialized || !handleLive)
        failJPEGEncoder(MSG_NOT_INITIALIZED, "JPEG");
    size_t needed = static_cast<size_t>(jpegHandle.image_width) * static_cast<size_t>(components);
    size_t have = static_cast<size_t>(sourceWidth) * static_cast<size_t>(components);
    // For a source of 100 RGB pixels and an output of 120, needed is 360 and have is 300: 300
    // bytes are copied and the last 60 stay white.
    if (needed > have) {
        // White beyond the source's pixels: full samples for grey and RGB,
        // no ink for CMYK.
        paddedRow.assign(needed, components == 4 ? 0x00 : 0xFF);
        // A length of 0, or one not below the source's row, means a full source row, so row must
        // then hold that many bytes. A null row comes out entirely white.
        size_t copied = length > 0 && length < have ? static_cast<size_t>(length) : have;
        if (row != nullptr && copied > 0)
            std::memcpy(paddedRow.data(), row, copied);
        row = paddedRow.data();
    }
    JDIMENSION written = 0;
    zorImgJPEGGuard(errorManager, [&] {
        JSAMPROW rows[1] = {row};
        written = jpeg_write_scanlines(&jpegHandle, rows, 1);
    });
    check("writeLine()->jpeg_write_scanlines()");
    if (written != 1) {
        if (zorImgLogger* log = jpegEncoderLogger())
            log->logDebug("\t\tzorImgJPEGEncoder::writeLine() Error occured while writing JPEG data\n");
        // Raised inside a guard because error_exit needs one to return to; the check after it then
        // reports the failure.
        zorImgJPEGGuard(errorManager,
                        [&] { raise(reinterpret_cast<j_common_ptr>(&jpegHandle), ZORIMG_JPEG_WRITE_FAILED); });
        check("writeLine()->jpeg_write_scanlines()");
    }
    // finalize compares this count with the image height.
    ++lineNr;
    return 0;
}

void zorImgJPEGEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall(JPEG_ENCODER_NAME, "encode");
    if (decoder == nullptr)
        failJPEGEncoder(MSG_NO_DECODER, "");
    if (!initialized)
        initialize(parameters, decoder->getInfo());
    // Still unset when there is no output stream or the decoder gave no image description.
    if (!initialized)
        failJPEGEncoder(MSG_NOT_INITIALIZED, "JPEG");
    decoder->setParameters(parameters);
    // Happens when the encoder was started through the overload that takes width, height and
    // depth, which does not set info.
    if (info == nullptr) {
        // Only this encoder's own handle goes: the library stays usable.
        cleanup();
        failJPEGEncoder(MSG_JPEG_LIBRARY, "Image Info is NULL.Encode failed");
    }
    int outputHeight = parameters != nullptr ? parameters[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue : 0;
    int rows = outputHeight >= 1 ? outputHeight : info->Height;
    size_t lineSize = static_cast<size_t>(std::max(decoder->getScanLineSize(), 0));
    // The library reads image width x components bytes of every row.
    size_t needed = static_cast<size_t>(jpegHandle.image_width) * static_cast<size_t>(components);
    // One spare byte keeps the buffer from being empty when both sizes are 0.
    std::vector<unsigned char> row(std::max(lineSize, needed) + 1, 0);
    // A decoder that ends early or fails just stops the loop; the missing rows come to light in
    // finalize, which refuses the image.
    while (lineNr < rows && decoder->readNextLine(row.data()) > 0)
        writeLine(row.data(), lineSize);
}

void zorImgJPEGEncoder::encode(_zorImgDIB* dib)
{
    zorImgLogger::traceCall(JPEG_ENCODER_NAME, "encode");
    unsigned long length = zorImgDIBUtils::getDIBDataLength(dib);
    std::unique_ptr<zorImgDIBDecoder> decoder(new zorImgDIBDecoder(dib != nullptr ? dib->Buffer : nullptr, length));
    encode(decoder.get());
}

void zorImgJPEGEncoder::finalize()
{
    zorImgLogger::traceCall(JPEG_ENCODER_NAME, "finalize");
    if (!initialized)
        failJPEGEncoder(MSG_NOT_INITIALIZED, "JPEG");
    // The handle is already gone after an earlier finalize or a cleanup, so there is nothing left
    // to complete.
    if (!handleLive)
        return;
    // Read now because cleanup destroys the handle that holds it.
    int height = static_cast<int>(jpegHandle.image_height);
    if (lineNr < height) {
        // A JPEG without all its rows is no image: the output is refused
        // rather than left cut.
        char text[160];
        std::snprintf(text, sizeof text, "Image height=>%d. Only %d lines are process and written to output.", height,
                      lineNr);
        if (zorImgLogger* log = jpegEncoderLogger())
            log->logWarn("%s", text);
        cleanup();
        if (outputStream != nullptr)
            outputStream->close();
        failJPEGEncoder(MSG_ENCODING_FAILED, "JPEG", text);
    }
    bool finished = zorImgJPEGGuard(errorManager, [&] { jpeg_finish_compress(&jpegHandle); });
    // The handle is released before check gets its chance to throw, so a failed finish does not
    // leave it behind.
    if (!finished)
        releaseHandle();
    check("finalize()->jpeg_finish_compress()");
    // Cleared first, so that a failure in the destroy does not make the destructor try it again.
    handleLive = false;
    zorImgJPEGGuard(errorManager, [&] { jpeg_destroy_compress(&jpegHandle); });
    check("finalize()->jpeg_destroy_compress()");
    // Comes last because jpeg_finish_compress still writes the end of the buffer to the stream.
    if (outputStream != nullptr)
        outputStream->close();
}

void zorImgJPEGEncoder::cleanup()
{
    zorImgLogger::traceCall(JPEG_ENCODER_NAME, "cleanup");
    if (!initialized && !handleLive)
        return;
    if (!handleLive)
        return;
    // Drops the unfinished image without writing its end. The outcome is looked at only after the
    // destroy, so the handle goes even when the abort fails.
    zorImgJPEGGuard(errorManager, [&] { jpeg_abort_compress(&jpegHandle); });
    handleLive = false;
    if (!zorImgJPEGGuard(errorManager, [&] { jpeg_destroy_compress(&jpegHandle); })) {
        check("cleanup->()jpeg_destroy_compress()");
    }
    check("cleanup->()jpeg_abort_compress()");
}
