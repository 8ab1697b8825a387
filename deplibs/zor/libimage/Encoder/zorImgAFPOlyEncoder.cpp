/*
 * Builds the overlay in memory and writes it out only at the end. The calls must come in the order
 * initialize, encode, finalize: the first creates an empty overlay and its visitor, the second
 * runs a complete inner IOCA encode into a buffer stream and hangs the resulting bytes on the
 * overlay, the third lets the visitor write everything to the output stream. The caller's
 * parameters and image description are kept as pointers and passed on to the inner encoder, so
 * both must outlive the encode.
 */
#include "zorImgAFPOlyEncoder.h"

#include <memory>

#include "zorImgAFPIOCAEncoder.h"
#include "zorImgAFPObjects.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgVisitor.h"

namespace {
const char* const OLY_ENCODER_NAME = "zorImgAFPOlyEncoder";

template <class... Args> [[noreturn]] void failOlyEncoder(int id, Args... args)
{
    // Throws a pointer, so a handler has to catch zorImgException*, not a reference.
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}
} // namespace

zorImgAFPOlyEncoder::zorImgAFPOlyEncoder() : overlay(nullptr) {}

zorImgAFPOlyEncoder::zorImgAFPOlyEncoder(zorImgIOStream* stream) : zorImgAFPEncoder(stream), overlay(nullptr) {}

zorImgAFPOlyEncoder::~zorImgAFPOlyEncoder()
{
    delete overlay;
}

void zorImgAFPOlyEncoder::chkEncodable(_zorImgInfo* description)
{
    chkAFPDepth(description, "AFP Overlay");
}

void zorImgAFPOlyEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description)
{
    zorImgLogger::traceCall(OLY_ENCODER_NAME, "initialize");
    // A null description leaves the encoder as it was; on a fresh one, encode then fails with
    // MSG_NOT_INITIALIZED.
    if (description == nullptr)
        return;
    parameters = params;
    info = description;
    chkEncodable(description);
    initialize(description->Width, description->Height, description->BitsPerPixel);
}

void zorImgAFPOlyEncoder::initialize(int, int, int)
{
    delete overlay;
    overlay = new zorImgAFPOly();
    bool with5A = parameters != nullptr && parameters[ZORIMG_PARAM_SFI_WITH_5A].IntValue == 1;
    // The visitor takes outputStream as it is now, so the stream has to be set before initialize.
    setVisitor(new zorImgAFPVisitor(outputStream, parameters, with5A));
    initialized = true;
}

int zorImgAFPOlyEncoder::writeLine(unsigned char*, unsigned long)
{
    failOlyEncoder(MSG_NOT_IMPLEMENTED, "writeLine()", OLY_ENCODER_NAME);
}

int zorImgAFPOlyEncoder::writeColorTable(_zorRGBQuad*, int)
{
    failOlyEncoder(MSG_NOT_IMPLEMENTED, "writeColorTable()", OLY_ENCODER_NAME);
}

void zorImgAFPOlyEncoder::encode(_zorImgDIB*)
{
    failOlyEncoder(MSG_NOT_IMPLEMENTED, "encode()", OLY_ENCODER_NAME);
}

void zorImgAFPOlyEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall(OLY_ENCODER_NAME, "encode");
    if (decoder == nullptr)
        failOlyEncoder(MSG_NO_DECODER, "");
    if (!initialized || overlay == nullptr)
        failOlyEncoder(MSG_NOT_INITIALIZED, "AFP Overlay");
    // The cast relies on initialize having installed a zorImgAFPVisitor; another visitor type here
    // would make it invalid.
    zorImgAFPVisitor* writer = static_cast<zorImgAFPVisitor*>(visitor);
    writer->setIPFileName(decoder->getName());
    writer->setPageNr(decoder->getPageNumber());

    // A failure releases only this encoder's own parts: the library stays
    // usable for the caller's next image.
    zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPIOCAEncoder inner(&stream);
    if (parameters != nullptr)
        parameters[ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS].IntValue = 1;
    inner.initialize(parameters, info);
    inner.encode(decoder);
    inner.finalize();
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    if (stream.getDataLength() > 0)
        stream.getData(&bytes, &length, false);
    // Frees the buffer with delete[] on every way out, including the failure just below; with an
    // empty stream it holds null.
    std::unique_ptr<unsigned char[]> owned(bytes);
    // Sizes come from the inner encoder's output description, not from info: a 1600 by 1200 source
    // scaled to 800 by 600 needs an 800 by 600 overlay.
    const _zorImgInfo* made = inner.getOPInfo();
    if (made == nullptr)
        failOlyEncoder(MSG_NO_INFO);
    overlay->setName("ZOR");
    overlay->setResolution(static_cast<uint16_t>(made->XResolution));
    overlay->setYResolution(static_cast<uint16_t>(made->YResolution));
    overlay->setSize({made->Width, made->Height});
    addImage(made->Width, made->Height, made->FillOrder, made->BitsPerPixel, made->Compression, made->XResolution,
             made->YResolution, bytes, bytes != nullptr ? length : 0);
}

void zorImgAFPOlyEncoder::addImage(int width, int height, int fillOrder, int bitsPerPixel,
                                   ZORIMG_COMPRESSION compression, int xResolution, int, unsigned char* bytes,
                                   unsigned long length)
{
    std::unique_ptr<zorImgAFPIOCAImage> image(new zorImgAFPIOCAImage());
    image->setAbsXPos(0);
    image->setAbsYPos(0);
    image->setBitsPerPixel(bitsPerPixel);
    image->setCompressionType(compression);
    image->setSFIData(bytes, length);
    image->setFillOrder(static_cast<uint8_t>(fillOrder));
    image->setImageSize({width, height});
    image->setResUnit(1);
    image->setResolution(static_cast<uint16_t>(xResolution));
    // Lets addImage work without initialize, though finalize still refuses until initialize has
    // run.
    if (overlay == nullptr)
        overlay = new zorImgAFPOly();
    // Until this release the unique_ptr frees the image if a setter throws.
    overlay->setObject(image.release());
}

void zorImgAFPOlyEncoder::finalize()
{
    zorImgLogger::traceCall(OLY_ENCODER_NAME, "finalize");
    if (!initialized || overlay == nullptr || visitor == nullptr)
        failOlyEncoder(MSG_NOT_INITIALIZED, "AFP Overlay");
    // Without an output stream nothing is written, and the overlay stays available through
    // getOverlay.
    if (outputStream == nullptr)
        return;
    outputStream->open();
    if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
        log->logDebug("Writing overlay");
    try {
        overlay->write(visitor);
    } catch (...) {
        // The stream is closed on failure too, and the same exception goes on to the caller.
        outputStream->close();
        throw;
    }
    outputStream->close();
}
