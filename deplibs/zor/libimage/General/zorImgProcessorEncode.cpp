// The writing side of the image processor: one-shot encodes, best match,
// output processors, encode preprocessing, and the transformations and
// colour-depth conversions it offers.
#include "zorImgProcessor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "zorImgConverter.h"
#include "zorImgCxEncoder.h"
#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgEncoder.h"
#include "zorImgFlateEncoder.h"
#include "zorImgJPEGEncoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgTransformer.h"
#include "zorImgUtils.h"

namespace {
// The best match's "none chosen".
const ZORIMG_ENCODETYPE NO_ENCODE_TYPE = static_cast<ZORIMG_ENCODETYPE>(32);

// Encode types are compared as plain integers, which lets the sets below mix enumerators and
// numbers. Renumbering the enumeration would therefore change what the numeric sets mean.
bool isIn(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// One-shot encodes
// ---------------------------------------------------------------------------

void zorImgProcessor::copyOut(zorImgIOStream* stream, unsigned char** data, unsigned long* length)
{
    // An empty stream gives a null pointer and length 0. Otherwise the caller receives an array to
    // be freed with delete[]; when it passed no place for the data, the array is freed here.
    unsigned char* bytes = nullptr;
    unsigned long count = 0;
    if (stream->getDataLength() > 0)
        stream->getData(&bytes, &count, false);
    if (data != nullptr)
        *data = bytes;
    else
        delete[] bytes;
    if (length != nullptr)
        *length = bytes != nullptr ? count : 0;
}

void zorImgProcessor::encodeInto(zorImgIOStream* stream, _zorImgDIB* dib, ZORIMG_ENCODETYPE type,
                                 _zorImgInfo** record)
{
    // Null from doPreprocess means that the caller's bitmap goes to the encoder as it is. Only the
    // preprocessed copy is owned here; the caller keeps its own bitmap.
    std::unique_ptr<_zorImgDIB> preprocessed(doPreprocess(dib, type));
    _zorImgDIB* bitmap = preprocessed ? preprocessed.get() : dib;
    std::unique_ptr<zorImgEncoder> enc(zorImgUtils::getEncoder(type, stream));
    enc->setEncodeType(type);
    // Taken from the bitmap that is really encoded, so after a resize from 800 to 400 pixels the
    // encoder and the record both see 400.
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(bitmap != nullptr ? bitmap->Header : nullptr));
    // The record is a copy of its own, set before the encoding starts. If the encoder then throws,
    // the record is already in the caller's hands, and the caller has to delete it.
    if (record != nullptr)
        *record = info ? new _zorImgInfo(*info) : nullptr;
    enc->initialize(parameters, info.get());
    enc->encode(bitmap);
    enc->finalize();
    // 37 is what getCompression gives for a type with no compression of its own; the record then
    // keeps the value read from the bitmap header.
    if (record != nullptr && *record != nullptr && getCompression(type) != 37)
        (*record)->Compression = getCompression(type);
}

// Tries the cheapest way first: a short cut from the source data, then rows from a bitmap source,
// and last a fully decoded bitmap. Each of the first two must decline before it writes anything,
// because the next one uses the same stream.
void zorImgProcessor::encodeCurrent(zorImgIOStream* stream, ZORIMG_ENCODETYPE type, _zorImgInfo** record)
{
    // Has to come first, since it may change a parameter that the later steps read.
    chkAddParameters(type);
    if (encodeShortCut(stream, type)) {
        // A short cut makes no bitmap, so the record describes the source image instead.
        if (record != nullptr)
            *record = new _zorImgInfo(*decoder->getInfo());
        return;
    }
    // Rows are considered only while no bitmap is held; one that is already decoded is used again
    // below.
    if (decoder->getDIBBuffer() == nullptr && encodeRowsOfDIB(stream, type, record))
        return;
    if (decoder->getDIBBuffer() == nullptr)
        decode();
    encodeInto(stream, decoder->getDIBBuffer(), type, record);
}

// Encodes straight from the rows of a bitmap source. False means that no encoder has been
// initialised and the caller can still decode and use the bitmap.
bool zorImgProcessor::encodeRowsOfDIB(zorImgIOStream* stream, ZORIMG_ENCODETYPE type, _zorImgInfo** record)
{
    auto* source = dynamic_cast<zorImgDIBDecoder*>(decoder);
    if (source == nullptr || source->getImgInfo() == nullptr)
        return false;
    // What doPreprocess would change needs the bitmap: a resize, a flip.
    if (parameters[ZORIMG_PARAM_RESIZE_WIDTH].IntValue > 0 || parameters[ZORIMG_PARAM_RESIZE_HEIGHT].IntValue > 0 ||
        parameters[ZORIMG_PARAM_FLIP_IMAGE].ByteValue != 0)
        return false;
    // The parameters go to the source before it is asked for its decode depth. If decoding would
    // give another depth than the source has, the rows are not what the bitmap would hold, and the
    // bitmap way is taken.
    source->setParameters(parameters);
    const int depth = source->getImgInfo()->BitsPerPixel;
    if (source->getDecodeBPS() != depth)
        return false;
    const bool grey = parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue == 0;
    const bool fax = isIn(type, {ZORIMG_ENCODETYPE_TIFF_G3_1D, ZORIMG_ENCODETYPE_TIFF_G3_2D, ZORIMG_ENCODETYPE_TIFF_G4});
    if (fax) {
        // doPreprocess greys these in grey colour. The rows' own
        // description tells the coder their polarity.
        if (depth != 1 || grey || record != nullptr)
            return false;
        // An earlier encode may have read the rows to the end, as happens when best match tries
        // several types on one decoder, so reading starts again from the top.
        source->rewindRows();
        std::unique_ptr<zorImgEncoder> enc(zorImgUtils::getEncoder(type, stream));
        enc->setEncodeType(type);
        // A copy is passed because initialize takes a pointer it could write through, and the
        // source's own description must stay as it is.
        _zorImgInfo info(*source->getImgInfo());
        enc->initialize(parameters, &info);
        enc->encode(source);
        enc->finalize();
        return true;
    }
    // Besides the fax types, only JPEG, IOCA JPEG and Flate can take rows. Flate in grey declines
    // 24-bit rows, because doPreprocess has to turn those into a grey bitmap first, unless the
    // source already reads grey.
    bool rows = false;
    if (isIn(type, {ZORIMG_ENCODETYPE_JPEG, ZORIMG_ENCODETYPE_IOCA_JPEG}))
        // The JPEG coder makes grey of red, green and blue itself, and
        // doPreprocess changes no 24-bit bitmap for it; grey rows are grey
        // already.
        rows = depth == 24 || source->readsGrey();
    else if (type == ZORIMG_ENCODETYPE_FLATE)
        rows = (depth == 24 && !grey) || source->readsGrey();
    if (!rows)
        return false;
    source->rewindRows();
    std::unique_ptr<zorImgEncoder> enc(zorImgUtils::getEncoder(type, stream));
    enc->setEncodeType(type);
    // Described as the bitmap a decode makes, so that the encoders and the
    // record see what they saw of it.
    const _zorImgInfo* read = source->getImgInfo();
    tagBITMAPINFOHEADER* header = nullptr;
    // Negative sizes are passed as 0, since a cast to unsigned would make them huge.
    source->createDIBHeader(read->Width > 0 ? static_cast<unsigned long>(read->Width) : 0,
                            read->Height > 0 ? static_cast<unsigned long>(read->Height) : 0, depth,
                            read->XResolution, read->YResolution, &header);
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(header));
    if (!info)
        return false;
    if (record != nullptr)
        *record = new _zorImgInfo(*info);
    try {
        enc->initialize(parameters, info.get());
        enc->encode(source);
        enc->finalize();
    } catch (...) {
        // The record is deleted and also set to null, because the encode that asked for it deletes
        // it again in its own handler; without the null it would be freed twice.
        if (record != nullptr) {
            delete *record;
            *record = nullptr;
        }
        throw;
    }
    if (record != nullptr && getCompression(type) != 37)
        (*record)->Compression = getCompression(type);
    return true;
}

// Refused once the source holds a decoded bitmap, since encodeCurrent then encodes that bitmap and
// no longer reads rows.
bool zorImgProcessor::readRowsAsGrey()
{
    auto* source = dynamic_cast<zorImgDIBDecoder*>(decoder);
    return source != nullptr && source->getDIBBuffer() == nullptr && source->greyRows();
}

// Only reports whether the rows are read as grey, where readRowsAsGrey asks the source to do so.
bool zorImgProcessor::readsRowsAsGrey() const
{
    const auto* source = dynamic_cast<const zorImgDIBDecoder*>(decoder);
    return source != nullptr && source->readsGrey();
}

void zorImgProcessor::encode(const char* fileName, ZORIMG_ENCODETYPE type)
{
    trace("encode( char*, ZORIMG_ENCODETYPE )");
    if (fileName == nullptr || fileName[0] == 0)
        fail(MSG_NO_FILE_NAME);
    requireDecoder();
    // An overlay opens and cleans up its own file stream, so it branches off before a second
    // stream on the same name is made here.
    if (type == ZORIMG_ENCODETYPE_AFP_OVERLAY) {
        chkAndProcessAFPOly(type, nullptr, nullptr, const_cast<char*>(fileName));
        return;
    }
    zorImgFileIOStream stream(fileName, ZORIMG_SRM_OPRN_WRITE);
    try {
        encodeCurrent(&stream, type, nullptr);
    } catch (...) {
        // A failed encode leaves no partial file behind; a file the encode
        // never opened is not touched.
        stream.close();
        if (stream.wasOpened())
            std::remove(fileName);
        throw;
    }
}

// The outputs are set only after the encode has succeeded; when it throws, *data and *length keep
// what the caller had in them.
void zorImgProcessor::encode(unsigned char** data, unsigned long* length, ZORIMG_ENCODETYPE type)
{
    trace("encode( zorByte**, unsigned long*, ZORIMG_ENCODETYPE )");
    requireDecoder();
    zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
    encodeCurrent(&stream, type, nullptr);
    copyOut(&stream, data, length);
}

void zorImgProcessor::encode(unsigned char** data, unsigned long* length, _zorImgInfo** info,
                             ZORIMG_ENCODETYPE type)
{
    trace("encode( zorByte**, unsigned long*, zorImgInfo**, ZORIMG_ENCODETYPE )");
    requireDecoder();
    zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
    _zorImgInfo* record = nullptr;
    try {
        encodeCurrent(&stream, type, &record);
    } catch (...) {
        // encodeInto may have set the record before its encoder threw, so it is freed here. The
        // row way has already reset it to null, for which delete does nothing.
        delete record;
        throw;
    }
    if (info != nullptr)
        *info = record;
    else
        delete record;
    copyOut(&stream, data, length);
}

// Works without a decoder: the given bitmap goes through doPreprocess and the encoder, with no
// short cut and no chkAddParameters.
void zorImgProcessor::encode(const char* fileName, _zorImgDIB* dib, ZORIMG_ENCODETYPE type)
{
    trace("encode( char*, zorImgDIB*, ZORIMG_ENCODETYPE )");
    if (fileName == nullptr || fileName[0] == 0)
        fail(MSG_NO_FILE_NAME);
    zorImgFileIOStream stream(fileName, ZORIMG_SRM_OPRN_WRITE);
    try {
        encodeInto(&stream, dib, type, nullptr);
    } catch (...) {
        stream.close();
        if (stream.wasOpened())
            std::remove(fileName);
        throw;
    }
}

// The in-memory counterpart of the bitmap encode above; the caller frees the returned array with
// delete[].
void zorImgProcessor::encode(unsigned char** data, unsigned long* length, _zorImgDIB* dib, ZORIMG_ENCODETYPE type)
{
    trace("encode( zorByte**, unsigned long*, zorImgDIB*, ZORIMG_ENCODETYPE )");
    zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
    encodeInto(&stream, dib, type, nullptr);
    copyOut(&stream, data, length);
}

// ---------------------------------------------------------------------------
// Best match
// ---------------------------------------------------------------------------

void zorImgProcessor::encode(unsigned char** data, unsigned long* length, ZORIMG_ENCODETYPE* candidates, int count,
                             ZORIMG_ENCODETYPE* chosen, ZORIMG_BEST_COMP_ALG_FACTOR, _zorImgInfo** info)
{
    // Produces every usable candidate in turn and keeps only the smallest so far, so at most two
    // results are held in memory at a time.
    trace("encode( zorByte**, unsigned long*, ZORIMG_ENCODETYPE[], int, ZORIMG_ENCODETYPE*, "
          "ZORIMG_BEST_COMP_ALG_FACTOR )");
    if (decoder == nullptr || data == nullptr || length == nullptr)
        return;
    zorImgLogger* log = getLogger();
    // With nothing to choose from, the call returns before the outputs are cleared, leaving the
    // caller's data and length as they were.
    if (count < 1 || candidates == nullptr) {
        if (log != nullptr)
            log->logInfo("Warning! Empty best match algorithm search list, returning input AS IS");
        return;
    }
    *length = 0;
    *data = nullptr;
    if (info != nullptr)
        *info = nullptr;
    _zorImgInfo* input = decoder->getInfo();
    ZORIMG_COMPRESSION inputCompression = input != nullptr ? input->Compression : static_cast<ZORIMG_COMPRESSION>(37);
    int depth = input != nullptr ? input->BitsPerPixel : 0;
    // An IOCA tile of 4 or 32 bits is always encoded again.
    bool forced = input != nullptr && input->Type == ZORIMG_IMGTYPE_IOCA && input->TileHorizontalOffset != -1 &&
                  input->TileVerticalOffset != -1 && (depth == 32 || depth == 4);
    int colorSpace = parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue;
    // The depth that the requested colour space leads to: 8 bits for 0, 32 for 2, 24 for 1, 3 and
    // 4, and 1 bit for the rest. It is compared with the source depth below to see whether the
    // source data already fit.
    int targetDepth = colorSpace == 0 ? 8 : colorSpace == 2 ? 32 : (colorSpace == 1 || colorSpace == 3 || colorSpace == 4) ? 24 : 1;

    std::unique_ptr<unsigned char[]> bestData;
    unsigned long bestSize = 0;
    std::unique_ptr<_zorImgInfo> bestInfo;
    for (int i = 0; i < count; ++i) {
        ZORIMG_ENCODETYPE type = candidates[i];
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = candidates[j] == type;
        if (seen) {
            // The caller's own array is changed here: a list of G4, LZW, G4 ends as G4, LZW and
            // the none value. The first mention is the one that is tried.
            candidates[i] = NO_ENCODE_TYPE;
            continue;
        }
        const char* typeName = zorImgUtils::getEncodeTypeName(type);
        // Without an image description the depth is 0, which suits no type, so every candidate is
        // skipped and the result stays null with size 0.
        if (!isEncodingCompatible(type, depth)) {
            if (log != nullptr)
                log->logInfo("Warning! Encoding %s is not compatible for image bits per pixel %d, Ignoring from best "
                             "match algorithm ..",
                             typeName, depth);
            continue;
        }
        unsigned char* candidateData = nullptr;
        unsigned long candidateSize = 0;
        _zorImgInfo* candidateInfo = nullptr;
        // When compression and depth already match, encoding again is pointless and the source's
        // coded data are used. Despite the wording of the log line, the candidate stays in the
        // contest and can win by its size.
        if (getCompression(type) == inputCompression && !forced && targetDepth == depth) {
            if (log != nullptr)
                log->logInfo("Warning! Encoding %s is same as input image, Ignoring from best match algorithm ..",
                             typeName);
            getEncodedData(&candidateData, &candidateSize);
            // Described by the decoded bitmap, made only here: the other
            // candidates may take their rows from the source.
            _zorImgDIB* bitmap = getDIBData();
            candidateInfo = zorImgUtils::getImgInfo(bitmap != nullptr ? bitmap->Header : nullptr);
        } else {
            encode(&candidateData, &candidateSize, &candidateInfo, type);
            if (type == ZORIMG_ENCODETYPE_TIFF_LZW && candidateData != nullptr) {
                // The LZW candidate is its strip data, without the TIFF
                // structure around it.
                std::unique_ptr<unsigned char[]> whole(candidateData);
                candidateData = nullptr;
                // A second processor reads the TIFF just made from memory. The buffer is declared
                // before it and so destroyed after it, which keeps the bytes alive while the strip
                // is fetched.
                std::unique_ptr<zorImgProcessor> strip(new (std::nothrow) zorImgProcessor(whole.get(), candidateSize));
                if (!strip) {
                    if (log != nullptr)
                        log->logDebug("%s: Memory allocation failure", "zorImgProcessor::encode()");
                    // Still a raw pointer at this point, so it must be freed before fail throws.
                    delete candidateInfo;
                    fail(MSG_NO_MEMORY);
                }
                // Reset so that the size of the whole TIFF is not compared if no strip data are
                // delivered.
                candidateSize = 0;
                strip->getEncodedData(&candidateData, &candidateSize);
            }
        }
        std::unique_ptr<unsigned char[]> ownedData(candidateData);
        std::unique_ptr<_zorImgInfo> ownedInfo(candidateInfo);
        if (log != nullptr)
            log->logInfo("BMA: Encode=%s Size=%ld", typeName, static_cast<long>(candidateSize));
        bool none = bestSize == 0 && !bestData;
        // Only a strictly smaller result replaces the best one, so a tie goes to the earlier
        // candidate: with sizes 900, 700 and 700 the second wins. What does not win is freed by
        // its owner at the end of the round.
        if (none || candidateSize < bestSize) {
            bestData = std::move(ownedData);
            bestSize = candidateSize;
            bestInfo = std::move(ownedInfo);
            // Written only when a candidate takes the lead; if none is usable, the caller's value
            // stays.
            if (chosen != nullptr)
                *chosen = type;
        }
    }
    *data = bestData.release();
    *length = *data != nullptr ? bestSize : 0;
    if (info != nullptr)
        *info = bestInfo.release();
    if (log != nullptr)
        log->logInfo("BMA: Optimized Encode: %s Size=%ld",
                     zorImgUtils::getEncodeTypeName(chosen != nullptr ? *chosen : NO_ENCODE_TYPE),
                     static_cast<long>(*length));
}

// ---------------------------------------------------------------------------
// Output processors
// ---------------------------------------------------------------------------

void zorImgProcessor::createEncoder(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    trace("createEncoder");
    zorImgEncoder* made = nullptr;
    switch (type) {
    case ZORIMG_ENCODETYPE_JPEG: made = new zorImgJPEGEncoder(stream); break;
    case ZORIMG_ENCODETYPE_FLATE: made = new zorImgFlateEncoder(stream); break;
    case ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED:
    case ZORIMG_ENCODETYPE_TIFF_G3_1D:
    case ZORIMG_ENCODETYPE_TIFF_G3_2D:
    case ZORIMG_ENCODETYPE_TIFF_G4:
    case ZORIMG_ENCODETYPE_TIFF_JPEG:
    case ZORIMG_ENCODETYPE_TIFF_LZW:
    case ZORIMG_ENCODETYPE_TIFF_PACKBITS: made = new zorImgTIFFEncoder(stream); break;
    case ZORIMG_ENCODETYPE_BMP: made = new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_BMP); break;
    case ZORIMG_ENCODETYPE_PNG: made = new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_PNG); break;
    case ZORIMG_ENCODETYPE_GIF: made = new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_GIF); break;
    case ZORIMG_ENCODETYPE_PCX: made = new zorImgCxEncoder(stream, ZORIMG_IMGTYPE_PCX); break;
    // Fails before the member is touched, so an encoder from an earlier call stays in place after
    // an unsupported type.
    default: fail(MSG_UNSUPPORTED_TYPE, "");
    }
    // The type is stored in the encoder because encode( zorImgDIB* ) asks it back to choose the
    // preprocessing.
    made->setEncodeType(type);
    delete encoder;
    encoder = made;
}

void zorImgProcessor::initialize(_zorImgInfo* info)
{
    trace("initialize( zorImgInfo* )");
    // This and the following stepwise calls pass on to the encoder that createEncoder made, and do
    // nothing while there is none. This one hands over the parameters, so it belongs before the
    // pages are encoded.
    if (encoder != nullptr)
        encoder->initialize(parameters, info);
}

void zorImgProcessor::pageInitialize(_zorImgInfo* info)
{
    trace("pageInitialize( zorImgInfo* )");
    if (encoder != nullptr)
        encoder->pageInitialize(parameters, info);
}

void zorImgProcessor::encode(_zorImgDIB* dib)
{
    trace("encode( zorImgDIB* )");
    // Grey rows are tried first, as they spare the bitmap that doPreprocess would build; true from
    // encodeGreyRows means that the page is already encoded.
    if (encoder == nullptr || encodeGreyRows(dib, encoder->getEncodeType()))
        return;
    std::unique_ptr<_zorImgDIB> preprocessed(doPreprocess(dib, encoder->getEncodeType()));
    encoder->encode(preprocessed ? preprocessed.get() : dib);
}

bool zorImgProcessor::encodeGreyRows(_zorImgDIB* dib, ZORIMG_ENCODETYPE type)
{
    // A palette page bound for a fax encoding is dithered from grey rows
    // made one at a time from its indices, the rows of the grey bitmap
    // doPreprocess would make, without that bitmap or a copy of the page.
    if (dib == nullptr || dib->Header == nullptr || dib->Buffer == nullptr || dib->ColorTable == nullptr ||
        dib->Header->biBitCount != 8 || dib->Header->biWidth <= 0 || dib->Header->biHeight <= 0 ||
        !isIn(type, {ZORIMG_ENCODETYPE_TIFF_G3_1D, ZORIMG_ENCODETYPE_TIFF_G3_2D, ZORIMG_ENCODETYPE_TIFF_G4}))
        return false;
    // Anything beyond the plain palette-to-grey step, such as a resize, a flip or another colour
    // space, needs the real bitmap from doPreprocess.
    if (parameters[ZORIMG_PARAM_RESIZE_WIDTH].IntValue > 0 || parameters[ZORIMG_PARAM_RESIZE_HEIGHT].IntValue > 0 ||
        parameters[ZORIMG_PARAM_FLIP_IMAGE].ByteValue != 0 || parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue != 0 ||
        parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1)
        return false;
    // The developer's dump of the grey bitmap needs the bitmap.
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    if (log != nullptr && log->getLogLevel() == 3)
        return false;
    zorImgDIBDecoder rows(dib->Buffer, zorImgDIBUtils::getDIBDataLength(dib));
    // One entry for each value an 8-bit index can take, so a row is mapped by table lookup alone.
    unsigned char grey[256];
    zorImgGrayscaleConverter(parameters).greyOfIndices(dib, grey);
    // The map must be in place before the encoder starts to pull rows, or it would get palette
    // indices instead of grey values.
    rows.mapRows(grey);
    encoder->encode(&rows);
    return true;
}

void zorImgProcessor::encode(unsigned char* packedDIB)
{
    trace("encode( zorByte* )");
    if (encoder == nullptr || packedDIB == nullptr)
        return;
    const tagBITMAPINFOHEADER* h = reinterpret_cast<const tagBITMAPINFOHEADER*>(packedDIB);
    // Header, colour table and pixels lie in one block. With 256 colours, a 40-byte header and
    // 10000 pixel bytes this gives 1024 + 40 + 10000 = 11064. The pixel part is taken from
    // biSizeImage alone, so the caller has to have filled that field in.
    unsigned long length = 4UL * static_cast<unsigned long>(zorImgDIBUtils::getDIBNumColors(h->biBitCount)) +
                           h->biSize + h->biSizeImage;
    std::unique_ptr<unsigned char[]> block(new unsigned char[length]);
    std::memcpy(block.get(), packedDIB, length);
    // The release hands the copied block over to the new bitmap, so it is no longer freed here.
    // The caller's packed bytes are only read.
    std::unique_ptr<_zorImgDIB> copy(zorImgDIBUtils::copyDIB(nullptr, block.release()));
    encode(copy.get());
}

// The encoder takes the source directly: doPreprocess is not run, so no resize, flip or grey
// conversion is applied by this call.
void zorImgProcessor::encode(zorImgDecoder* source)
{
    trace("encode( zorImgDecoder* )");
    if (encoder != nullptr && source != nullptr)
        encoder->encode(source);
}

void zorImgProcessor::addEncodedPageData(_zorImgInfo* info, unsigned char* data, unsigned int length)
{
    trace("addEncodedPageData( zorImgInfo*, zorByte*, unsigned int )");
    // An incomplete page, with no description, no data or length 0, is dropped without an error.
    if (encoder != nullptr && info != nullptr && data != nullptr && length != 0)
        encoder->addEncodedPageData(info, data, length);
}

void zorImgProcessor::pageFinalize()
{
    trace("pageFinalize");
    if (encoder != nullptr)
        encoder->pageFinalize();
}

void zorImgProcessor::finalize()
{
    trace("finalize");
    // The encoder itself is kept afterwards; createEncoder deletes it when it makes the next one.
    if (encoder != nullptr)
        encoder->finalize();
}

// ---------------------------------------------------------------------------
// Preprocessing and encode tables
// ---------------------------------------------------------------------------

_zorImgDIB* zorImgProcessor::doPreprocess(_zorImgDIB* dib, ZORIMG_ENCODETYPE type)
{
    // Applies resize, flip and grey conversion in that order, each to the result of the one
    // before. The caller owns the returned bitmap; null means that there is none and that the
    // original is to be encoded.
    trace("doPreprocess");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    std::unique_ptr<_zorImgDIB> result;
    int width = parameters[ZORIMG_PARAM_RESIZE_WIDTH].IntValue;
    int height = parameters[ZORIMG_PARAM_RESIZE_HEIGHT].IntValue;
    // One size given alone leaves the other as it is, without keeping the proportions: an 800 by
    // 600 bitmap with only a width of 400 becomes 400 by 600.
    if (width > 0 || height > 0) {
        if (width <= 0)
            width = dib->Header->biWidth;
        if (height <= 0)
            height = dib->Header->biHeight;
        result.reset(resize(name, dib, width, height,
                            static_cast<ZORIMG_IPM>(parameters[ZORIMG_PARAM_RESIZE_FILTER].IntValue)));
    }
    if (parameters[ZORIMG_PARAM_FLIP_IMAGE].ByteValue != 0) {
        // A copy is flipped: the decoder's bitmap stays as decoded for the
        // next encode and every best-match candidate.
        if (!result)
            result.reset(zorImgDIBUtils::copyDIB(nullptr, dib));
        // The flip works in place, which is why it must be given a bitmap owned here. After a
        // resize that bitmap already exists and needs no further copy.
        if (flip(result.get()) < 0)
            return nullptr;
    }
    _zorImgDIB* working = result ? result.get() : dib;
    if (parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue == 0) {
        int depth = working->Header->biBitCount;
        bool convert = false;
        // Which depths are turned grey depends on the type. JPEG leaves out 24 bits because its
        // coder makes the grey itself, Flate leaves out 1 bit, and 32-bit bitmaps are not
        // converted for any type.
        if (isIn(type, {0, 2, 4, 5, 6, 7, 27}))
            convert = isIn(depth, {1, 4, 8, 24});
        else if (type == ZORIMG_ENCODETYPE_JPEG)
            convert = isIn(depth, {1, 4, 8});
        else if (type == ZORIMG_ENCODETYPE_FLATE)
            convert = isIn(depth, {4, 8, 24});
        // The converter has finished reading the working bitmap before reset frees it, so this
        // holds even when the working bitmap is the current result.
        if (convert)
            result.reset(convertToGrayscale(working, parameters));
    }
    return result.release();
}

void zorImgProcessor::chkAddParameters(ZORIMG_ENCODETYPE type)
{
    trace("chkAddParameters");
    requireDecoder();
    // Any other type, or a colour space outside the second set, leaves the parameters as they are.
    // When the palette setting is made, it goes into the processor's own parameters and still
    // holds after this call.
    if (!isIn(type, {8, 13, 25}))
        return;
    if (!isIn(parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue, {0, 1, 3}))
        return;
    _zorImgInfo* info = decoder->getInfo();
    // A palette image reaches these encoders as RGB.
    if ((info->BitsPerPixel == 4 || info->BitsPerPixel == 8) && info->Photometric == 3)
        setParameter(ZORIMG_PARAM_DECODE_PALETTE_AS_RGB, 1);
}

// The sets hold encode type numbers. Types 11 and 12 are accepted for 1-bit images only, types 27
// to 29 for no depth, and a depth not listed accepts nothing, which is how best match drops such
// candidates.
bool zorImgProcessor::isEncodingCompatible(ZORIMG_ENCODETYPE type, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return isIn(type, {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 26, 30});
    case 4: return isIn(type, {0, 1, 2, 3, 4, 6, 7, 9, 10, 13, 14, 15, 16, 21, 22, 23, 24, 26, 30});
    case 8:
    case 24:
    case 32: return (type >= 0 && type <= 10) || (type >= 13 && type <= 26) || type == 30;
    default: return false;
    }
}

ZORIMG_COMPRESSION zorImgProcessor::getCompression(ZORIMG_ENCODETYPE type)
{
    // The position in the table is the encode type, so entries must not be moved: type 4 gives 3
    // and type 30 gives 29. A new type needs an entry at its own index and a wider range test
    // below.
    static const int table[31] = {
        0,  // TIFF uncompressed
        20, // CCITT RLE
        1, 2, 3, 9, 11, 12, 9, 17, 0, 1, 3,
        37, // IOCA
        4, 0, 5, 6, 7, 8,
        37, // 20
        11, 1, 2, 3, 9,
        37, // AFP overlay
        13, 15, 16, 29,
    };
    // Types outside the table, such as the best match's none value of 32, also give 37, so callers
    // need only one test for no compression.
    return static_cast<ZORIMG_COMPRESSION>(type >= 0 && type <= 30 ? table[type] : 37);
}

// ---------------------------------------------------------------------------
// Transformations and colour depth
// ---------------------------------------------------------------------------

_zorImgDIB* zorImgProcessor::crop(_zorImgDIB* dib, long x1, long y1, long x2, long y2)
{
    trace("crop");
    if (dib == nullptr)
        return nullptr;
    zorImgTransformer transformer;
    return transformer.crop(dib, x1, y1, x2, y2);
}

void zorImgProcessor::transparentMix(_zorImgDIB* image, _zorImgDIB* mask, unsigned long colour)
{
    trace("transparentMix");
    if (image == nullptr || mask == nullptr)
        return;
    zorImgTransformer transformer;
    transformer.transparentMix(image, mask, colour);
}

// The direction comes from the flip parameter, not from an argument. The given bitmap is changed,
// and a negative result, as for a null bitmap, is what doPreprocess takes as failure.
int zorImgProcessor::flip(_zorImgDIB* dib)
{
    trace("flip");
    if (dib == nullptr)
        return -1;
    zorImgTransformer transformer;
    int rc = transformer.flip(dib, parameters);
    if (zorImgLogger* log = getLogger())
        log->logDebug("\tFlip (%d) returned %d", parameters[ZORIMG_PARAM_FLIP_IMAGE].ByteValue, rc);
    return rc;
}

_zorImgDIB* zorImgProcessor::rotateDIB(_zorImgDIB* dib, ZORIMG_ROTATION rotation, ZORIMG_IPM filter)
{
    trace("rotateDIB");
    if (dib == nullptr)
        return nullptr;
    zorImgTransformer transformer;
    return transformer.rotate(dib, rotation, filter);
}

// The file name is ignored: the image rotated is the one this processor's decoder already holds.
_zorImgDIB* zorImgProcessor::rotateFile(char*, ZORIMG_ROTATION rotation, ZORIMG_IPM filter)
{
    _zorImgDIB* dib = getDIBData();
    return dib != nullptr ? rotateDIB(dib, rotation, filter) : nullptr;
}

_zorImgDIB* zorImgProcessor::rotate(ZORIMG_ROTATION, ZORIMG_IPM)
{
    // fail does not return, so no value is needed after it.
    fail(MSG_NOT_IMPLEMENTED, "rotate()", "zorImgProcessor");
}

_zorImgDIB* zorImgProcessor::resize(char* imageName, int width, int height)
{
    trace("resize()");
    // Without a decoder the result is null instead of an exception, so callers have to test it.
    _zorImgDIB* dib = decoder != nullptr ? getDIBData() : nullptr;
    if (dib == nullptr)
        return nullptr;
    return resize(imageName, dib, width, height,
                  static_cast<ZORIMG_IPM>(parameters[ZORIMG_PARAM_RESIZE_FILTER].IntValue));
}

_zorImgDIB* zorImgProcessor::resize(char* imageName, _zorImgDIB* dib, int width, int height, ZORIMG_IPM filter)
{
    trace("resize()");
    if (dib == nullptr)
        return nullptr;
    zorImgTransformer transformer;
    return transformer.resize(imageName, dib, width, height, filter, 5);
}

_zorImgDIB* zorImgProcessor::convertToGrayscale()
{
    // When no bitmap can be had, the null passes through the overload below and comes back as
    // null.
    return convertToGrayscale(getDIBData(), parameters);
}

// The converter uses the parameters passed in, which need not be the processor's own.
_zorImgDIB* zorImgProcessor::convertToGrayscale(_zorImgDIB* dib, zorImgParamValue* params)
{
    trace("convertToGrayscale");
    if (dib == nullptr)
        return nullptr;
    zorImgGrayscaleConverter converter(params);
    return converter.convert(dib);
}

_zorImgDIB* zorImgProcessor::bitDemote(int bitsPerPixel, int method)
{
    trace("bitDemote()");
    // Only 1 and 24 bits can be asked for; other targets return null before the image is decoded.
    if (bitsPerPixel != 1 && bitsPerPixel != 24)
        return nullptr;
    _zorImgDIB* dib = getDIBData();
    _zorImgInfo* info = getInfo();
    if (dib == nullptr)
        return nullptr;
    if (info->BitsPerPixel == 1) {
        _zorRGBQuad* table = nullptr;
        int size = 0;
        decoder->getColorTable(&table, &size);
        // A 1-bit bitmap takes its two colours from the decoder, so that the conversion sees the
        // source's palette. The size test keeps the copy from reading past a table of fewer than
        // two entries.
        if (table != nullptr && size >= 2)
            std::memcpy(dib->ColorTable, table, 2 * sizeof(_zorRGBQuad));
    }
    if (bitsPerPixel == 1 && isIn(info->BitsPerPixel, {1, 4, 8, 24})) {
        std::unique_ptr<_zorImgDIB> gray;
        // Dithering starts from a grey copy unless the parameter skips that step, in which case
        // the converter gets the decoded bitmap itself.
        if (parameters[ZORIMG_PARAM_SKIP_GRAYSCALING_FOR_DITHER].IntValue == 0)
            gray.reset(convertToGrayscale());
        // Written into the processor's own parameters, so the chosen method remains set for later
        // conversions too.
        parameters[ZORIMG_PARAM_DITHER_METHOD].IntValue = method;
        zorImg1BPPConverter converter;
        converter.initialize(parameters);
        _zorImgDIB* result = converter.convert(gray ? gray.get() : dib, parameters);
        converter.finalize();
        return result;
    }
    // The way down to 24 bits exists for 48-bit images only; with any other depth a request for 24
    // bits ends in null.
    if (bitsPerPixel == 24 && info->BitsPerPixel == 48) {
        zorImg24BPPConverter converter;
        converter.initialize(parameters);
        _zorImgDIB* result = converter.convert(dib, parameters);
        converter.finalize();
        return result;
    }
    return nullptr;
}

_zorImgDIB* zorImgProcessor::bitPromote(int)
{
    // Ends in an exception whatever depth is asked for.
    fail(MSG_NOT_IMPLEMENTED, "bitPromote()", "zorImgProcessor");
}
