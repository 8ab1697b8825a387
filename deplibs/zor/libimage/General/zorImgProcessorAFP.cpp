// The processor's AFP and IOCA short cuts: overlays written straight from
// the source decoder, Group 3/Group 4 data passed through into an IOCA
// image, and IOCA colour planes joined by a band handler, all without
// decoding the image into a bitmap first.
#include "zorImgProcessor.h"

#include <cstdio>
#include <memory>

#include "zorImgDecoder.h"
#include "zorImgEncoder.h"
#include "zorImgIOCABandHandler.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgUtils.h"
#include "zorModelRecords.h"

namespace {
// Uses the library-wide logger instead of a processor's own, and does nothing when there is none.
// Passing the text through "%s" keeps a percent sign in it from being read as a format directive.
void debugLog(const char* text)
{
    if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
        log->logDebug("%s", text);
}

// Initialises, encodes the decoder and finalises; the encoder goes on every
// way out.
void runEncoder(zorImgEncoder* made, zorImgParamValue* parameters, zorImgDecoder* decoder)
{
    std::unique_ptr<zorImgEncoder> encoder(made);
    encoder->initialize(parameters, decoder->getInfo());
    encoder->encode(decoder);
    encoder->finalize();
}

// The first count bands of a record (none where it has fewer).
void planesOf(const _zorImgBandData& bands, int count, unsigned char** plane, unsigned long* length)
{
    for (int i = 0; i < count; ++i) {
        // A band counts as present only when both arrays exist and the index lies below bandCount.
        // A record of three bands asked for four still fills every slot: plane[3] becomes null and
        // length[3] becomes 0.
        bool present = i < bands.bandCount && bands.bands != nullptr && bands.bandLengths != nullptr;
        int64_t size = present ? bands.bandLengths[i] : 0;
        plane[i] = present ? bands.bands[i] : nullptr;
        // A negative length would turn into a huge value when cast to unsigned, so it is taken as
        // 0 before the cast.
        length[i] = size > 0 ? static_cast<unsigned long>(size) : 0;
    }
}
} // namespace

// Has no status to return: a source it cannot take ends in fail, which does not come back, and the
// lines after each test rely on that. All tests come before an encoder is made, so a refused
// source writes nothing.
void zorImgProcessor::writeOverlay(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    debugLog("chkAndProcessAFPOly");
    if (decoder == nullptr)
        fail(MSG_NO_DECODER, "");
    _zorImgInfo* info = decoder->getInfo();
    if (info->Type != ZORIMG_IMGTYPE_TIFF && info->Type != ZORIMG_IMGTYPE_JPEG)
        fail(MSG_UNSUPPORTED_TYPE, zorImgUtils::getImageTypeName(info->Type));
    int compression = info->Compression;
    // The file type alone does not settle it, since a TIFF may hold many codings. An LZW TIFF
    // passes the type test above and is refused here.
    if (compression != ZORIMG_COMPRESSION_G4 && compression != ZORIMG_COMPRESSION_G3_1D &&
        compression != ZORIMG_COMPRESSION_G3_2D && compression != ZORIMG_COMPRESSION_JPEG)
        fail(MSG_COMPRESSION_NOT_SUPPORTED, zorImgUtils::getCompressionName(compression), "AFP Output");
    runEncoder(zorImgUtils::getEncoder(type, stream), parameters, decoder);
}

// The two unnamed arguments, data and length, are ignored; the overlay goes to the named file
// only.
void zorImgProcessor::chkAndProcessAFPOly(ZORIMG_ENCODETYPE type, unsigned char**, unsigned long*, char* fileName)
{
    if (fileName == nullptr || fileName[0] == 0)
        fail(MSG_NO_FILE_NAME);
    zorImgFileIOStream stream(fileName, ZORIMG_SRM_OPRN_WRITE);
    try {
        writeOverlay(type, &stream);
    } catch (...) {
        // As every encode into a file: no partial overlay stays behind.
        stream.close();
        // A source that writeOverlay refuses before the stream opens the file leaves an existing
        // file of that name in place. The stream is closed first because some platforms do not
        // delete an open file.
        if (stream.wasOpened())
            std::remove(fileName);
        throw;
    }
}

// Returns 1 once the image is written and 0 when the caller must take another way. Each 0 is
// returned before an encoder is made, so the stream is still untouched and can be used for the
// ordinary encode.
int zorImgProcessor::chkAndProcessIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    if (decoder == nullptr)
        return 0;
    _zorImgInfo* info = decoder->getInfo();
    if (info == nullptr)
        return 0;
    int compression = info->Compression;
    bool coded = compression == ZORIMG_COMPRESSION_G4 || compression == ZORIMG_COMPRESSION_G3_1D ||
                 compression == ZORIMG_COMPRESSION_G3_2D;
    if (!coded || info->Photometric != 0)
        return 0;
    // With byte alignment asked for, only widths that fill whole bytes can pass through. A width
    // of 1728 goes on, while 1730 leaves 2 pixels over and returns 0.
    if (info->Width % 8 != 0 && parameters[ZORIMG_PARAM_BYTE_ALIGN_DATA].IntValue != 0)
        return 0;
    runEncoder(zorImgUtils::getEncoder(type, stream), parameters, decoder);
    return 1;
}

int zorImgProcessor::chkAndProcessIOCAPlaneImages(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    if (decoder == nullptr || decoder->getType() != zorImgDecoder::KIND_IOCA)
        return 0;
    // TIFF (0, 2 to 7), BMP, PNG, GIF and PCX take the ordinary path only.
    if (type == 0 || (type >= 2 && type <= 7) || type == ZORIMG_ENCODETYPE_BMP ||
        (type >= ZORIMG_ENCODETYPE_PNG && type <= ZORIMG_ENCODETYPE_PCX))
        return 0;
    _zorImgInfo* info = decoder->getInfo();
    int bits = info->BitsPerPixel, bands = info->BandCount, compression = info->Compression;
    // The depth covers all the bands together: 32 bits over 4 bands are 8-bit planes, 4 bits over
    // 4 bands are 1-bit planes. That is why JPEG is accepted for the first and the fax-like
    // codings for the second.
    if (bits == 32 && bands == 4 &&
        (compression == ZORIMG_COMPRESSION_UNCOMPRESSED || compression == ZORIMG_COMPRESSION_JPEG ||
         compression == ZORIMG_COMPRESSION_LZW))
        return chkAndProcessCMYKIOCA(type, stream);
    if (bits == 4 && bands == 4 &&
        (compression == ZORIMG_COMPRESSION_UNCOMPRESSED || compression == ZORIMG_COMPRESSION_G4 ||
         compression == ZORIMG_COMPRESSION_IBM_MMR))
        return chkAndProcessCMYKIOCA(type, stream);
    if (bits == 24 && bands == 3 && compression == ZORIMG_COMPRESSION_JPEG)
        return chkAndProcessRGBIOCA(type, stream);
    return 0;
}

// Tests the decoder and its kind again, but leaves the depth, band count and compression to its
// caller, chkAndProcessIOCAPlaneImages.
int zorImgProcessor::chkAndProcessCMYKIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    debugLog("chkAndProcessCMYKIOCA");
    if (decoder == nullptr)
        fail(MSG_NO_DECODER, "");
    if (decoder->getType() != zorImgDecoder::KIND_IOCA)
        return 0;
    _zorImgBandData bands;
    getEncodedBandData(&bands);
    unsigned long length[4];
    unsigned char* plane[4];
    // The pointers are only copied out of the record, which stays in scope until convert has read
    // the planes.
    planesOf(bands, 4, plane, length);
    zorImgIOCACMYKHandler handler(stream);
    handler.setSource(decoder->getInfo(), plane[0], length[0], plane[1], length[1], plane[2], length[2], plane[3],
                      length[3]);
    handler.convert(type, parameters);
    return 1;
}

int zorImgProcessor::chkAndProcessRGBIOCA(ZORIMG_ENCODETYPE type, zorImgIOStream* stream)
{
    debugLog("chkAndProcessRGBIOCA");
    if (decoder == nullptr)
        fail(MSG_NO_DECODER, "");
    if (decoder->getType() != zorImgDecoder::KIND_IOCA)
        return 0;
    _zorImgInfo* info = decoder->getInfo();
    // Unlike the CMYK counterpart, this one checks the coding, depth and band count itself, so a
    // direct call with other data returns 0 before any band is fetched.
    if (info->Compression != ZORIMG_COMPRESSION_JPEG || info->BitsPerPixel != 24 || info->BandCount != 3)
        return 0;
    _zorImgBandData bands;
    getEncodedBandData(&bands);
    unsigned long length[3];
    unsigned char* plane[3];
    planesOf(bands, 3, plane, length);
    zorImgIOCARGBHandler handler(stream);
    handler.setSource(info, plane[0], length[0], plane[1], length[1], plane[2], length[2]);
    handler.convert(type, parameters);
    return 1;
}

// True means that the stream holds the finished output and encodeCurrent must not encode again. An
// overlay has no fallback: it is either written or ends in an exception, whereas the other short
// cuts may decline.
bool zorImgProcessor::encodeShortCut(zorImgIOStream* stream, ZORIMG_ENCODETYPE type)
{
    if (type == ZORIMG_ENCODETYPE_AFP_OVERLAY) {
        // Into memory as into a file: the overlay is made from the source.
        writeOverlay(type, stream);
        return true;
    }
    if (chkAndProcessIOCAPlaneImages(type, stream) != 0)
        return true;
    // The Group 3/Group 4 way is open to the plain IOCA type only, and is tried after the colour
    // planes have been declined.
    return type == ZORIMG_ENCODETYPE_IOCA && chkAndProcessIOCA(type, stream) != 0;
}
