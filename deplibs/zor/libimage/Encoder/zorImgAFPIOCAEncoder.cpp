/*
 * Codes bitmap data and wraps the result as an IOCA image in an AFP stream. Bilevel images become
 * Group 4 unless CCITT data from the source can be kept as it is; depths 4, 8 and 24 become JPEG.
 * Data arrives either whole through encode, or row by row after the initialize overload with
 * rowsByLine, which sets up an inner encoder that writes to memory. Both routes end in
 * createImage, which stores the image, and finalize then writes it to the output stream. The
 * caller's description stays in info, while opInfo is a private copy that is changed to describe
 * the output.
 */
#include "zorImgAFPIOCAEncoder.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "zorImgCCITTEncoder.h"
#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgJPEGEncoder.h"
#include "zorImgLogger.h"
#include "zorImgVisitor.h"

namespace {
const char* const IOCA_ENCODER_NAME = "zorImgAFPIOCAEncoder";

// Throws a pointer to a heap object, so a handler has to catch zorImgException* or use a
// catch-all; a catch by reference would not match.
template <class... Args> [[noreturn]] void failIOCAEncoder(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}

zorImgLogger* iocaEncoderLogger()
{
    return zorImgLogger::getLibraryLogger();
}

bool isCCITTCompression(int compression)
{
    return compression == ZORIMG_COMPRESSION_G3_1D || compression == ZORIMG_COMPRESSION_G3_2D ||
           compression == ZORIMG_COMPRESSION_G4;
}

// Rounds up to the next multiple of 8: 1001 becomes 1008, while 1000 stays 1000.
int alignedWidth(int width)
{
    return (width + 7) / 8 * 8;
}

// The bytes a memory stream holds (new[]); null when it holds none.
unsigned char* takeBytes(zorImgIOStream* stream, unsigned long* length)
{
    unsigned char* bytes = nullptr;
    *length = 0;
    if (stream->getDataLength() > 0)
        stream->getData(&bytes, length, false);
    // Keeps the pair consistent: a null pointer is never returned with a length above zero.
    if (bytes == nullptr)
        *length = 0;
    return bytes;
}
} // namespace

zorImgAFPIOCAEncoder::zorImgAFPIOCAEncoder()
    : image(nullptr), lineMode(false), innerEncoder(nullptr), innerStream(nullptr), innerInfo(nullptr)
{
}

zorImgAFPIOCAEncoder::zorImgAFPIOCAEncoder(zorImgIOStream* stream)
    : zorImgAFPEncoder(stream), image(nullptr), lineMode(false), innerEncoder(nullptr), innerStream(nullptr),
      innerInfo(nullptr)
{
}

zorImgAFPIOCAEncoder::~zorImgAFPIOCAEncoder()
{
    releaseInner();
    delete image;
}

// Deletes the encoder before the stream and description it was set up with. Setting each pointer
// to null lets this run again, as it does in the destructor after finalize, and makes writeLine
// return 0 from then on.
void zorImgAFPIOCAEncoder::releaseInner()
{
    delete innerEncoder;
    innerEncoder = nullptr;
    delete innerStream;
    innerStream = nullptr;
    delete innerInfo;
    innerInfo = nullptr;
}

// Without a parameter array every parameter reads as 0, which means the source's own size, no byte
// alignment and a JPEG depth of 8.
int zorImgAFPIOCAEncoder::parameter(ZORIMG_PARAM id) const
{
    return parameters != nullptr ? parameters[id].IntValue : 0;
}

bool zorImgAFPIOCAEncoder::byteAligned() const
{
    return parameter(ZORIMG_PARAM_BYTE_ALIGN_DATA) != 0;
}

// The recorded depth follows the colour space parameter and not the source, so a 4-bit image is
// recorded as 8 or 24 bits.
int zorImgAFPIOCAEncoder::jpegDepth() const
{
    return parameter(ZORIMG_PARAM_COLOR_SPACE) == 0 ? 8 : 24;
}

void zorImgAFPIOCAEncoder::chkEncodable(_zorImgInfo* description)
{
    chkAFPDepth(description, "AFP IOCA");
}

// Keeps the caller's description by pointer, so it has to outlive the encoding; only opInfo is a
// copy. A null description returns early and changes nothing.
void zorImgAFPIOCAEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description)
{
    zorImgLogger::traceCall(IOCA_ENCODER_NAME, "initialize");
    if (description == nullptr)
        return;
    info = description;
    parameters = params;
    delete opInfo;
    opInfo = new _zorImgInfo(*description);
    // Only sizes above zero replace the source's. A 1000 x 500 source with output width 2000 and
    // height 0 gives an opInfo of 2000 x 500.
    int width = parameter(ZORIMG_PARAM_OUTPUT_WIDTH);
    int height = parameter(ZORIMG_PARAM_OUTPUT_HEIGHT);
    if (width > 0)
        opInfo->Width = width;
    if (height > 0)
        opInfo->Height = height;
    // Checks the source's description, not the resized copy, and initialized is set only once the
    // check has returned.
    chkEncodable(description);
    initialized = true;
}

// Line mode needs the coder before the first row, so it is chosen here by the same order as in
// encode: the encode type first, then the depth.
void zorImgAFPIOCAEncoder::initialize(zorImgParamValue* params, _zorImgInfo* description, bool rowsByLine)
{
    if (description == nullptr)
        return;
    lineMode = rowsByLine;
    initialize(params, description);
    if (!lineMode)
        return;
    int type = encodeType;
    // A 1-bit image goes to Group 4 unless JPEG was asked for, and a CCITT type wins over any
    // depth. If neither flag is set, no inner encoder exists and writeLine returns 0.
    bool fs10 = type == ZORIMG_ENCODETYPE_IOCA_G3_MH || type == ZORIMG_ENCODETYPE_IOCA_G3_MR ||
                type == ZORIMG_ENCODETYPE_IOCA_G4 || (type != ZORIMG_ENCODETYPE_IOCA_JPEG && info->BitsPerPixel == 1);
    bool fs11 = type == ZORIMG_ENCODETYPE_IOCA_JPEG ||
                (!fs10 && (info->BitsPerPixel == 4 || info->BitsPerPixel == 8 || info->BitsPerPixel == 24));
    if (fs10)
        initializeForFS10();
    else if (fs11)
        initializeForFS11();
}

void zorImgAFPIOCAEncoder::initialize(int width, int height, int bitsPerPixel, ZORIMG_COMPRESSION compression)
{
    if (zorImgLogger* log = iocaEncoderLogger())
        log->logDebug("\t\tzorImgAFPIOCAEncoder::initialize Width=>%d Height=>%d Bits/Pixel=>%d Compression=>%d",
                      width, height, bitsPerPixel, static_cast<int>(compression));
}

void zorImgAFPIOCAEncoder::initializeForFS10()
{
    // A failure here leaves only this encoder's own parts to release: the
    // library stays usable.
    try {
        int width = opInfo->Width;
        // Rows are widened to whole bytes only when asked: else the image
        // keeps its width, which its recording then names.
        int aligned = byteAligned() ? alignedWidth(width) : width;
        if (zorImgLogger* log = iocaEncoderLogger()) {
            if (aligned == width)
                log->logInfo("Image width(%d) is byte aligned already, Using as Aligned width(%d)", width, aligned);
            else
                log->logInfo("Image width(%d) is not byte aligned, Using Aligned width(%d)", width, aligned);
        }
        innerStream = new zorImgBufferIOStream("CCITT", ZORIMG_SRM_OPRN_READWRITE);
        zorImgCCITTEncoder* ccitt = new zorImgCCITTEncoder(innerStream);
        // Stored before the setup goes on, so that releaseInner in the handler also frees the
        // encoder if a later step throws.
        innerEncoder = ccitt;
        ccitt->setEncodeType(ZORIMG_ENCODETYPE_CCITT_G4);
        // A member and not a local, because rows are coded after this method has returned.
        innerInfo = new _zorImgInfo(*opInfo);
        innerInfo->Width = aligned;
        // finalize takes both the image width and the record id from opInfo, so it has to carry
        // the width that was really coded.
        opInfo->Width = aligned;
        ccitt->initialize(parameters, innerInfo);
        if (info->Photometric == 1)
            ccitt->setInvert(true); // rows handed in are inverted in writeLine
    } catch (...) {
        releaseInner();
        throw;
    }
}

// The JPEG encoder is given the source's description, not opInfo, for the reason noted in
// encodeAsFS11. That description belongs to the caller, so innerInfo stays null on this route.
void zorImgAFPIOCAEncoder::initializeForFS11()
{
    try {
        innerStream = new zorImgBufferIOStream("encode", ZORIMG_SRM_OPRN_WRITE);
        innerEncoder = new zorImgJPEGEncoder(innerStream);
        innerEncoder->initialize(parameters, info);
    } catch (...) {
        releaseInner();
        throw;
    }
}

// Returns 0 when there is no inner encoder to take the row, which includes the time after
// finalize. JPEG rows, null rows and rows where 0 is already white go on unchanged.
int zorImgAFPIOCAEncoder::writeLine(unsigned char* row, unsigned long length)
{
    if (!lineMode || innerEncoder == nullptr)
        return 0;
    if (row == nullptr || innerEncoder->getType() != KIND_CCITT || info->Photometric != 1)
        return innerEncoder->writeLine(row, length);
    // Rows where 0 is black: the coded image has 0 white, and the bits
    // beyond the source's width stay white.
    size_t bytes = static_cast<size_t>((static_cast<int64_t>(info->Width) + 7) / 8);
    // A short row is taken as it is, so nothing is read past the bytes the caller gave.
    if (bytes > length)
        bytes = length;
    // Works on a copy, so the caller's row stays unchanged. Padding bytes after the pixels are
    // dropped: a 10-pixel row given as 4 bytes is passed on as 2.
    std::vector<unsigned char> inverted(row, row + bytes);
    for (unsigned char& b : inverted)
        b = static_cast<unsigned char>(~b);
    int kept = info->Width % 8;
    // Clears the padding bits that the inversion has set. At width 10, kept is 2 and 0xFF00 >> 2
    // is 0x3FC0, whose low byte 0xC0 keeps the top two bits. A row cut short is left out, because
    // its last byte holds only pixels.
    if (kept != 0 && bytes == static_cast<size_t>((info->Width + 7) / 8))
        inverted.back() &= static_cast<unsigned char>(0xFF00 >> kept);
    return innerEncoder->writeLine(inverted.data(), static_cast<unsigned long>(inverted.size()));
}

int zorImgAFPIOCAEncoder::writeColorTable(_zorRGBQuad* table, int count)
{
    if (!lineMode || innerEncoder == nullptr)
        return 0;
    return innerEncoder->writeColorTable(table, count);
}

// The encode type decides before the depth does. A G3 type does not force G3 output: encodeAsFS10
// keeps G3 data only if it can pass through, and otherwise codes Group 4.
void zorImgAFPIOCAEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall(IOCA_ENCODER_NAME, "encode");
    if (decoder == nullptr)
        failIOCAEncoder(MSG_NO_DECODER, "");
    if (info == nullptr)
        failIOCAEncoder(MSG_NO_INFO);
    switch (encodeType) {
    case ZORIMG_ENCODETYPE_IOCA_G3_MH:
    case ZORIMG_ENCODETYPE_IOCA_G3_MR:
    case ZORIMG_ENCODETYPE_IOCA_G4: encodeAsFS10(decoder); return;
    case ZORIMG_ENCODETYPE_IOCA_JPEG: encodeAsFS11(decoder); return;
    default: break;
    }
    switch (info->BitsPerPixel) {
    case 1: encodeAsFS10(decoder); return;
    case 4:
    case 8:
    case 24: encodeAsFS11(decoder); return;
    // No image is made for other depths, and no error is raised.
    default: return;
    }
}

// Wraps the bitmap in a decoder that lives only for this call, so both forms of encode share one
// path.
void zorImgAFPIOCAEncoder::encode(_zorImgDIB* dib)
{
    zorImgLogger::traceCall(IOCA_ENCODER_NAME, "encode");
    if (dib == nullptr)
        failIOCAEncoder(MSG_NO_DECODER, "");
    std::unique_ptr<zorImgDIBDecoder> decoder(
        new zorImgDIBDecoder(dib->Buffer, zorImgDIBUtils::getDIBDataLength(dib)));
    encode(decoder.get());
}

// Takes bytes that are already coded: nothing is converted, so they have to match the size in
// opInfo and the compression in info. The buffer stays with the caller.
void zorImgAFPIOCAEncoder::encode(unsigned char* data, unsigned long length)
{
    if (opInfo == nullptr || info == nullptr)
        failIOCAEncoder(MSG_NO_INFO);
    createImage(opInfo->Width, opInfo->Height, opInfo->FillOrder, opInfo->BitsPerPixel, info->Compression,
                zorImgAFPIOCAImage::RECID_RIDIC, parameter(ZORIMG_PARAM_X_RESOLUTION),
                parameter(ZORIMG_PARAM_Y_RESOLUTION), data, length);
}

// Builds the new image completely before it replaces the old one, so a setter that throws leaves
// the earlier image in place. Callers free their data right after this returns, so the image must
// not depend on that buffer later.
void zorImgAFPIOCAEncoder::createImage(int width, int height, int fillOrder, int bitsPerPixel,
                                       ZORIMG_COMPRESSION compression, zorImgAFPIOCAImage::RECID recId,
                                       int xResolution, int yResolution, unsigned char* data, unsigned long length)
{
    std::unique_ptr<zorImgAFPIOCAImage> made(new zorImgAFPIOCAImage());
    made->setAbsXPos(0);
    made->setAbsYPos(0);
    made->setBitsPerPixel(bitsPerPixel);
    made->setCompressionType(compression);
    made->setRecId(recId);
    made->setFillOrder(static_cast<uint8_t>(fillOrder));
    made->setData(data, length);
    made->setImageSize({width, height});
    made->setResUnit(1);
    // Only the low 16 bits are kept, so both resolutions have to lie within 0 to 65535.
    made->setResolution(static_cast<uint16_t>(xResolution));
    made->setYResolution(static_cast<uint16_t>(yResolution));
    delete image;
    image = made.release();
}

// Either hands on the source's coded bytes or decodes and codes them again as Group 4. Width, fill
// order, compression and record id are gathered in locals on both paths and then recorded
// together.
void zorImgAFPIOCAEncoder::encodeAsFS10(zorImgDecoder* decoder)
{
    if (decoder == nullptr)
        failIOCAEncoder(MSG_NO_DECODER, "");
    if (info == nullptr || opInfo == nullptr)
        failIOCAEncoder(MSG_NO_INFO);
    decoder->setParameters(parameters);
    // The decoder's own description tells how its rows read: a bitmap
    // handed in says by its colour table whether 0 is black.
    const _zorImgInfo* source = decoder->getInfo();
    if (source == nullptr)
        source = info;
    int width = opInfo->Width;
    // Coded data cannot be scaled, so any change of size rules out passing it through.
    bool sameSize = opInfo->Width == info->Width && opInfo->Height == info->Height;
    bool coded = isCCITTCompression(info->Compression);
    // Group 4 strips each start from an all-white reference row: joined,
    // they are no longer one image, so only a single strip can pass.
    bool oneImage = info->Compression != ZORIMG_COMPRESSION_G4 || info->StripCount <= 1;
    bool mayPass = sameSize && coded && info->Photometric == 0 && oneImage;
    zorImgLogger* infoLog = iocaEncoderLogger();
    if (coded && info->Photometric == 1 && infoLog != nullptr)
        infoLog->logInfo("Image data is black is zero: it can not be passed through as is");
    // Coded rows cannot be widened without decoding them. A width of 1000 can pass in either case,
    // but 1001 only if byte alignment is not asked for.
    bool pass = mayPass && (width % 8 == 0 || parameter(ZORIMG_PARAM_BYTE_ALIGN_DATA) == 0);

    // Declared outside the try block so that the handler can free it. Both paths have to supply an
    // array made with new[], since it is released with delete[].
    unsigned char* data = nullptr;
    unsigned long length = 0;
    int fillOrder = 1;
    ZORIMG_COMPRESSION compression = ZORIMG_COMPRESSION_G4;
    zorImgAFPIOCAImage::RECID recId = zorImgAFPIOCAImage::RECID_RIDIC;
    try {
        if (pass) {
            if (zorImgLogger* log = iocaEncoderLogger())
                log->logInfo("Getting encoded data from source image");
            decoder->getEncodedData(&data, &length);
            // Read after the data: a decoder may hand its data out in the
            // other bit order and say so in its description.
            fillOrder = source->FillOrder;
            compression = info->Compression;
            if (width % 8 != 0) {
                // Matters only for widths such as 1001. G3 data whose description says it is
                // padded keeps the ordinary record id; Group 4 data counts as unpadded whatever
                // DataPadded says.
                bool padded = compression != ZORIMG_COMPRESSION_G4 && info->DataPadded;
                recId = padded ? zorImgAFPIOCAImage::RECID_RIDIC : zorImgAFPIOCAImage::RECID_UNPADDED_RIDIC;
            }
        } else {
            if (width % 8 != 0 && byteAligned()) {
                width = alignedWidth(width);
                if (zorImgLogger* log = iocaEncoderLogger()) {
                    log->logInfo("Image width is not multiple of 8. Modified image width:%d", width);
                    log->logInfo("Byte align image data");
                }
            }
            // Coded at its own width, the image is as wide as it is drawn:
            // its rows are no whole bytes, and the recording says so.
            if (width % 8 != 0)
                recId = zorImgAFPIOCAImage::RECID_UNPADDED_RIDIC;
            zorImgBufferIOStream stream("CCITT", ZORIMG_SRM_OPRN_READWRITE);
            zorImgCCITTEncoder ccitt(&stream);
            ccitt.setEncodeType(ZORIMG_ENCODETYPE_CCITT_G4);
            // The coder gets its own copy with the possibly widened width, for instance 1008 for a
            // 1001-pixel source.
            _zorImgInfo coding(*opInfo);
            coding.Width = width;
            ccitt.initialize(parameters, &coding);
            if (source->Photometric == 1)
                ccitt.setInvert(true);
            ccitt.encode(decoder);
            // Has to come before the bytes are taken, so that the coder has ended its data in the
            // stream.
            ccitt.finalize();
            data = takeBytes(&stream, &length);
        }
        // opInfo changes only after the data was obtained, so a failure while fetching or coding
        // leaves it as it was.
        opInfo->Width = width;
        opInfo->FillOrder = fillOrder;
        opInfo->Compression = compression;
        opInfo->XResolution = parameter(ZORIMG_PARAM_X_RESOLUTION);
        opInfo->YResolution = parameter(ZORIMG_PARAM_Y_RESOLUTION);
        createImage(width, opInfo->Height, fillOrder, opInfo->BitsPerPixel, compression, recId,
                    parameter(ZORIMG_PARAM_X_RESOLUTION), parameter(ZORIMG_PARAM_Y_RESOLUTION), data, length);
    } catch (...) {
        // Only this encoder's parts go: the library stays initialised.
        delete[] data;
        throw;
    }
    delete[] data;
}

// Has no pass-through path of its own: the source is handed to the JPEG encoder whatever its
// compression is.
void zorImgAFPIOCAEncoder::encodeAsFS11(zorImgDecoder* decoder)
{
    if (decoder == nullptr)
        failIOCAEncoder(MSG_NO_DECODER, "");
    if (info == nullptr || opInfo == nullptr)
        failIOCAEncoder(MSG_NO_INFO);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    {
        zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
        zorImgJPEGEncoder jpeg(&stream);
        // The JPEG encoder sizes its output by parameters 15 and 17 itself;
        // it is told the source's size so that it pads a wider output.
        jpeg.initialize(parameters, info);
        jpeg.encode(decoder);
        jpeg.finalize();
        // The bytes are a separate array, so they outlive the stream and encoder that end with
        // this block.
        data = takeBytes(&stream, &length);
    }
    std::unique_ptr<unsigned char[]> owned(data);
    opInfo->Compression = ZORIMG_COMPRESSION_JPEG;
    opInfo->BitsPerPixel = jpegDepth();
    opInfo->XResolution = parameter(ZORIMG_PARAM_X_RESOLUTION);
    opInfo->YResolution = parameter(ZORIMG_PARAM_Y_RESOLUTION);
    createImage(opInfo->Width, opInfo->Height, opInfo->FillOrder, opInfo->BitsPerPixel, ZORIMG_COMPRESSION_JPEG,
                zorImgAFPIOCAImage::RECID_RIDIC, opInfo->XResolution, opInfo->YResolution, data, length);
}

// In line mode the image does not exist until now: the inner encoder is ended, its bytes are taken
// from memory and createImage is called. After encode the image is already there and only the
// writing is left.
void zorImgAFPIOCAEncoder::finalize()
{
    zorImgLogger::traceCall(IOCA_ENCODER_NAME, "finalize");
    if (lineMode && innerEncoder != nullptr) {
        try {
            int kind = innerEncoder->getType();
            if (kind == KIND_CCITT || kind == KIND_JPEG) {
                innerEncoder->finalize();
                unsigned long length = 0;
                std::unique_ptr<unsigned char[]> bytes(takeBytes(innerStream, &length));
                opInfo->XResolution = parameter(ZORIMG_PARAM_X_RESOLUTION);
                opInfo->YResolution = parameter(ZORIMG_PARAM_Y_RESOLUTION);
                if (kind == KIND_CCITT) {
                    opInfo->FillOrder = 1;
                    opInfo->Compression = ZORIMG_COMPRESSION_G4;
                } else {
                    opInfo->Compression = ZORIMG_COMPRESSION_JPEG;
                    opInfo->BitsPerPixel = jpegDepth();
                }
                // Same rule as in encodeAsFS10: a width of 1001 that was not widened is marked
                // unpadded, while one widened to 1008 is not.
                const bool unpadded = kind == KIND_CCITT && opInfo->Width % 8 != 0;
                createImage(opInfo->Width, opInfo->Height, opInfo->FillOrder, opInfo->BitsPerPixel,
                            opInfo->Compression,
                            unpadded ? zorImgAFPIOCAImage::RECID_UNPADDED_RIDIC : zorImgAFPIOCAImage::RECID_RIDIC,
                            opInfo->XResolution, opInfo->YResolution, bytes.get(), length);
            }
        } catch (...) {
            releaseInner();
            throw;
        }
        // With the inner encoder gone, a second finalize skips this block and writes the stored
        // image again.
        releaseInner();
    }
    zorImgAFPVisitor* writer = new zorImgAFPVisitor(outputStream, parameters);
    setVisitor(writer);
    // Without an output stream the image is kept and nothing is written.
    if (outputStream == nullptr)
        return;
    outputStream->open();
    if (zorImgLogger* log = iocaEncoderLogger())
        log->logDebug("Writing IOCA");
    try {
        if (image != nullptr)
            image->write(writer);
    } catch (...) {
        // Closes the stream on failure too, then passes the same exception on.
        outputStream->close();
        throw;
    }
    outputStream->close();
}

// Remembers its first answer in encodeType, which later steers encode; a type that is already set
// is returned whatever the arguments are.
ZORIMG_ENCODETYPE zorImgAFPIOCAEncoder::findEncodeType(int bitsPerPixel, int width, ZORIMG_COMPRESSION compression)
{
    if (encodeType != ZORIMG_ENCODETYPE_UNKNOWN)
        return encodeType;
    if (bitsPerPixel == 1) {
        // A width that is not whole bytes gets Group 4 whatever the source's compression: G3 1D
        // data gives G4 at 1001 pixels but G3_MH at 1000.
        if (width % 8 != 0)
            encodeType = ZORIMG_ENCODETYPE_IOCA_G4;
        else if (compression == ZORIMG_COMPRESSION_G3_1D)
            encodeType = ZORIMG_ENCODETYPE_IOCA_G3_MH;
        else if (compression == ZORIMG_COMPRESSION_G3_2D)
            encodeType = ZORIMG_ENCODETYPE_IOCA_G3_MR;
        else if (compression == 0 || compression == 3 || compression == 4 || compression == 5 ||
                 compression == 11 || compression == 12)
            encodeType = ZORIMG_ENCODETYPE_IOCA_G4;
    } else if (bitsPerPixel == 8 || bitsPerPixel == 24) {
        if (compression == 0 || (compression >= 9 && compression <= 12))
            encodeType = ZORIMG_ENCODETYPE_IOCA_JPEG;
    }
    // May still be unknown, as for 4 bits per pixel; encode then decides by depth and uses JPEG.
    return encodeType;
}

// Compares against encodeType, so the type has to be settled first, for example by findEncodeType.
// It is a separate test from the one in encodeAsFS10, which also looks at size, photometric and
// strip count and can accept widths that are refused here.
int zorImgAFPIOCAEncoder::isDataPassThrough(_zorImgInfo* description, ZORIMG_IMGTYPE type,
                                            ZORIMG_COMPRESSION compression)
{
    if (description == nullptr)
        return 0;
    if (type != ZORIMG_IMGTYPE_JPEG && type != ZORIMG_IMGTYPE_TIFF && type != ZORIMG_IMGTYPE_IOCA)
        return 0;
    if (description->BitsPerPixel == 1) {
        if (description->Width % 8 != 0)
            return 0;
        if ((compression == ZORIMG_COMPRESSION_G4 && encodeType == ZORIMG_ENCODETYPE_IOCA_G4) ||
            (compression == ZORIMG_COMPRESSION_G3_1D && encodeType == ZORIMG_ENCODETYPE_IOCA_G3_MH) ||
            (compression == ZORIMG_COMPRESSION_G3_2D && encodeType == ZORIMG_ENCODETYPE_IOCA_G3_MR) ||
            compression == 0 || compression == 4 || compression == 5)
            return 1;
    }
    return compression == ZORIMG_COMPRESSION_JPEG && encodeType == ZORIMG_ENCODETYPE_IOCA_JPEG ? 1 : 0;
}
