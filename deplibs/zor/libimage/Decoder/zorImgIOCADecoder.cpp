/*
 * Decodes IOCA images into device-independent bitmaps, one tile at a time, on top of the zioca
 * library. A constructor opens a library handle over the bytes and reads the first tile's
 * description into info and maskInfo; readNextSegment moves on to later tiles. decode and
 * decodeMask then pick a path by compression, depth and band count: the library's own
 * decompressor, a synthetic TIFF or a JPEG stream handed to another decoder, the band handlers for
 * separate planes, or a plain copy. The results stay in dib and maskDIB. Library return codes go
 * through check, which releases the handle before it throws, so nothing more can be read from a
 * tile after such a failure.
 */
#include "zorImgIOCADecoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zioca.h"
#include "zorImgConverter.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOCABandHandler.h"
#include "zorImgIOStream.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"
#include "zorModelRecords.h"

namespace {

const char* const IOCA_DECODER_NAME = "zorImgIOCADecoder";

// IOCA compression identifiers.
enum : unsigned char {
    // These are the byte values found in the tile's parameters. They are a different numbering
    // from ZORIMG_COMPRESSION: getImgLibCompression maps one to the other, and the code switches
    // on tileProps->compression for these and on info->Compression for the mapped values.
    IOCA_IBM_MMR = 0x01,
    IOCA_UNCOMPRESSED = 0x03,
    IOCA_RL4 = 0x06,
    IOCA_ABIC = 0x08,
    IOCA_ABIC_CONCAT = 0x0A,
    IOCA_OS2_COLOR = 0x0B,
    IOCA_TIFF_LZW = 0x0D,
    IOCA_SOLID_FILL = 0x20,
    IOCA_G3_MH = 0x80,
    IOCA_G3_MR = 0x81,
    IOCA_G4_MMR = 0x82,
    IOCA_JPEG = 0x83
};

// A tile position the segment did not give.
const int64_t NO_OFFSET = 2147483647;

// The library logger may be absent, so callers test the pointer before use. The exception is code
// already guarded by debugLevel(), which is true only when a logger exists.
zorImgLogger* iocaLogger()
{
    return zorImgLogger::getLibraryLogger();
}

bool debugLevel()
{
    zorImgLogger* log = iocaLogger();
    return log != nullptr && log->getLogLevel() == 3;
}

template <class... Args> [[noreturn]] void raiseDecoderError(int id, Args... args)
{
    // Exceptions in this library are thrown as pointers. A handler has to catch zorImgException*
    // and either rethrow it or delete it, as decodeG3G4 does.
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}

// A library bitmap (header, two-entry table, rows) as a decoder bitmap
// whose entry 0 is white and entry 1 black, whatever the library's table.
_zorImgDIB* adoptLibraryBitmap(const _zorDIB* bitmap, bool alignWidth)
{
    // Works on a copy of the header so that the library's bitmap stays unchanged. Only the width
    // and the colour table differ in the result: the pixel bits are taken as they are, so a 0 bit
    // means white and a 1 bit black.
    tagBITMAPINFOHEADER header;
    std::memcpy(&header, bitmap->header, sizeof header);
    if (alignWidth)
        header.biWidth = zorImgDIBUtils::getByteAlignedWidth(header.biWidth, 1);
    // The sum is made in 64 bits and checked before the allocation, so a huge biSizeImage cannot
    // wrap to a small block. With a 40-byte header, two colours and 1000 bytes of rows it is 8 +
    // 40 + 1000 = 1048.
    uint64_t colours = static_cast<uint64_t>(zorImgDIBUtils::getDIBNumColors(header.biBitCount));
    uint64_t size = 4 * colours + header.biSize + header.biSizeImage;
    zorImgDIBUtils::requireDIBSize(size, IOCA_DECODER_NAME);
    unsigned char* block = new unsigned char[size];
    std::memcpy(block, bitmap->header, size);
    // The block copy above brought in the library's original header, so the adjusted one has to be
    // written after it, or an aligned width would be lost.
    std::memcpy(block, &header, sizeof header);
    static const unsigned char whiteBlack[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    if (colours >= 2)
        std::memcpy(block + header.biSize, whiteBlack, sizeof whiteBlack);
    _zorImgDIB* dib = nullptr;
    zorImgDIBUtils::copyDIB(&dib, block);
    return dib;
}

// A libtiff failure left pending by rows that were given up on.
void dropPendingTIFFError()
{
    // The pending exception is owned by whoever clears it: it is deleted first, then the error
    // handler's pointer is reset so that nobody reaches the deleted object.
    delete zorImgErrorHandler::getCurrentException();
    zorImgErrorHandler::resetCurrentException();
}

void setFillOrder(_zorImgInfo* info, const _zorImageProps* props)
{
    // Maps the segment's bit order to TIFF's FillOrder: 1 becomes 2 (lowest bit first), and other
    // values become 1 (highest bit first).
    if (info != nullptr && props != nullptr)
        info->FillOrder = props->fillBitOrder == 1 ? 2 : 1;
}

unsigned char* copyBlock(const _zorImageData* block, unsigned long* length)
{
    *length = 0;
    // An absent or empty block gives null with length 0, never a zero-length array, so callers can
    // test the pointer alone. Otherwise the caller owns the new[] copy, which no longer depends on
    // the library's handle.
    if (block == nullptr || block->data == nullptr || block->length == 0)
        return nullptr;
    unsigned char* copy = new unsigned char[block->length];
    std::memcpy(copy, block->data, block->length);
    *length = static_cast<unsigned long>(block->length);
    return copy;
}

} // namespace

zorImgIOCADecoder::zorImgIOCADecoder(char* fileName)
    : zorImgDecoder()
{
    zorImgLogger::traceCall(IOCA_DECODER_NAME, IOCA_DECODER_NAME);
    if (fileName == nullptr || fileName[0] == '\0')
        raiseDecoderError(MSG_NO_FILE_NAME);
    unsigned long length = 0;
    zorImgUtils::readFile(fileName, &fileData, &length);
    // readFile may leave no buffer; the length is then forced to 0 so that fileData and fileLength
    // agree when they are passed to open.
    fileLength = fileData == nullptr ? 0 : length;
    setName(fileName);
    try {
        open(fileData, static_cast<unsigned long>(fileLength), ZORIMG_SRCDEST_FILE);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        releaseHandle();
        delete[] fileData;
        fileData = nullptr;
        throw;
    }
}

zorImgIOCADecoder::zorImgIOCADecoder(unsigned char* data, unsigned long length)
    : zorImgDecoder()
{
    zorImgLogger::traceCall(IOCA_DECODER_NAME, IOCA_DECODER_NAME);
    // The buffer stays the caller's: it is not stored in fileData, so the destructor does not free
    // it.
    if (data == nullptr || length == 0)
        raiseDecoderError(MSG_NO_BUFFER);
    try {
        open(data, length, ZORIMG_SRCDEST_MEMORY);
    } catch (...) {
        releaseHandle();
        throw;
    }
}

zorImgIOCADecoder::zorImgIOCADecoder(_zorImgInfo*, unsigned char*, unsigned long)
    : zorImgDecoder()
{
}

zorImgIOCADecoder::zorImgIOCADecoder(int fileDescriptor)
    : zorImgDecoder(fileDescriptor)
{
}

zorImgIOCADecoder::~zorImgIOCADecoder()
{
    delete[] fileData;
    fileData = nullptr;
    releaseHandle();
}

bool zorImgIOCADecoder::isIOCA(const unsigned char* data, unsigned long length)
{
    // Recognises the format by its first bytes without opening a handle. The second byte, at most
    // 4, is the number of bytes to skip before the 91 01 FF sequence. For 70 00 91 01 FF, at is 2
    // and at + 3 is 5, which just fits the five bytes; with a second byte of 4 the sequence starts
    // at offset 6 and nine bytes are needed.
    if (data == nullptr || length <= 4 || data[0] != 0x70 || data[1] > 4)
        return false;
    unsigned long at = static_cast<unsigned long>(data[1]) + 2;
    return at + 3 <= length && data[at] == 0x91 && data[at + 1] == 0x01 && data[at + 2] == 0xFF;
}

void zorImgIOCADecoder::releaseHandle()
{
    // The tile and its descriptions point into the handle's segment.
    if (iocaHandle != nullptr)
        zioca_finalize(&iocaHandle);
    // Clearing the tile makes requireTile refuse later calls with message 14 rather than follow a
    // pointer into a finalized segment.
    tile = nullptr;
    tileProps = nullptr;
    tileMaskProps = nullptr;
    imageContent = nullptr;
}

bool zorImgIOCADecoder::tracing() const
{
    return debugLevel();
}

void zorImgIOCADecoder::check(int rc)
{
    // The trace has to be logged before the handle goes, because its list hangs from the handle.
    // On a non-zero code the handle is released and message 15 carries the code and the library's
    // text. Callers therefore need no cleanup of the handle, but must not touch tile or tileProps
    // after a failure.
    if (tracing())
        logIOCATrace();
    if (rc == 0)
        return;
    releaseHandle();
    raiseDecoderError(15, rc, zioca_getErrorMessage(rc));
}

void zorImgIOCADecoder::requireTile()
{
    // Precondition of every method here that reads tile data. It fails for an object whose handle
    // was never opened or was released by check, and after readNextSegment has gone past the last
    // tile.
    if (iocaHandle == nullptr || tile == nullptr)
        raiseDecoderError(14);
}

void zorImgIOCADecoder::open(unsigned char* data, unsigned long length, ZORIMG_SRCDEST_TYPE type)
{
    int rc = zioca_initialize(data, length, tracing() ? 1 : 0, &iocaHandle);
    // Without a handle there is nothing for check to trace or release, so this case is reported
    // separately as message 14 and the library's code is not passed on.
    if (iocaHandle == nullptr)
        raiseDecoderError(14);
    check(rc);
    setSrcType(type);
    readHeader();
    // Runs after readHeader because isDataPadded builds its TIFF header from info. The null test
    // matters: readHeader returns without a description when the segment holds several image
    // contents. Only the first tile gets this treatment, as open runs once.
    if (info != nullptr &&
        (info->Compression == ZORIMG_COMPRESSION_G3_1D || info->Compression == ZORIMG_COMPRESSION_G3_2D)) {
        info->DataPadded = isDataPadded();
        if (iocaLogger() != nullptr)
            iocaLogger()->logInfo("\t\tDataPadded=>%s", info->DataPadded ? "yes" : "no");
    }
}

void zorImgIOCADecoder::setPageNumber(int)
{
    // The requested page is ignored. An IOCA segment is walked tile by tile with hasMoreSegments
    // and readNextSegment instead.
    pageNumber = 0;
}

zorImgDecoder* zorImgIOCADecoder::initialize()
{
    // Nothing is left to do here, since the constructors have already opened the data and
    // described the first tile. In the same way finalize only traces, and the destructor releases
    // the handle.
    zorImgLogger::traceCall(IOCA_DECODER_NAME, "initialize");
    return this;
}

void zorImgIOCADecoder::finalize()
{
    zorImgLogger::traceCall(IOCA_DECODER_NAME, "finalize");
}

void zorImgIOCADecoder::readHeader()
{
    if (iocaHandle == nullptr)
        raiseDecoderError(14);
    // The first call reads the segment header and the first tile; each later call advances to the
    // next tile. The flag is set before the reading starts, so a failed first attempt is not
    // repeated.
    if (!headerRead) {
        headerRead = true;
        check(zioca_readHeader(iocaHandle));
        int count = 0;
        check(zioca_getImageContentCount(iocaHandle, &count));
        // Several image contents are only logged as a warning. imageContent and the tile then stay
        // null, so info is not filled here, hasMoreSegments turns false after the first segment,
        // and reading tile data raises message 14.
        if (count > 1) {
            if (iocaLogger() != nullptr)
                iocaLogger()->logInfo("Warning! IOCA with Multiple Image Contents not yet supported\n");
            return;
        }
        check(zioca_getFirstImageContent(iocaHandle, &imageContent));
        if (imageContent == nullptr)
            raiseDecoderError(15, 0, "Image Content Object is null");
        setSegmentCount(static_cast<int>(imageContent->tileCount));
        check(zioca_getFirstTile(iocaHandle, &tile));
        describeTile();
        return;
    }
    // Guards the library against a request past the end. With three tiles, segmentRead is 1 and 2
    // when the second and third are fetched; at 3 the warning is logged and no tile is described.
    if (imageContent == nullptr || static_cast<uint32_t>(segmentRead) >= imageContent->tileCount) {
        if (iocaLogger() != nullptr)
            iocaLogger()->logInfo("Warning! Trying to read more IOCA tiles than given in input file \n");
        return;
    }
    check(zioca_getNextTile(iocaHandle, &tile));
    describeTile();
}

void zorImgIOCADecoder::describeTile()
{
    // Turns the current tile into info and, when it has a transparency mask, maskInfo. The order
    // matters: the parameters must be read before info can be filled, and info must hold
    // compression and declared width before getWidthFromData can use them.
    if (tile == nullptr)
        raiseDecoderError(15, 0, "Tile Object is null");
    tileProps = nullptr;
    check(zioca_getTileProperties(iocaHandle, tile, &tileProps));
    if (tileProps == nullptr)
        raiseDecoderError(15, 0, "Tile has no image parameters");
    delete info;
    // Cleared before the allocation so that a throwing new does not leave a pointer to the deleted
    // description, which would be deleted again later.
    info = nullptr;
    info = new _zorImgInfo();
    setValuesToImageInfo(info, tileProps, tileProps->relativeResolution);
    // When this global setting is on, the declared width is replaced by the one found in the
    // compressed data. This reads and partly decodes the tile's data already at this point, so a
    // damaged stream can fail while the image is being opened.
    if (zorImgProcessor::isGetWidthFromData())
        info->Width = getWidthFromData();
    info->BandCount = tile->bandCount;
    // Offsets mean something only when the image content has a tile table of contents; otherwise
    // -1 marks them as not given. The mask gets -1 in both cases, having no position of its own.
    if (imageContent != nullptr && imageContent->hasTileToc) {
        info->TileHorizontalOffset = tileProps->xOffset;
        info->TileVerticalOffset = tileProps->yOffset;
    } else {
        info->TileHorizontalOffset = -1;
        info->TileVerticalOffset = -1;
    }
    tileMaskProps = nullptr;
    check(zioca_getTileTMImageProperties(iocaHandle, tile, &tileMaskProps));
    if (tileMaskProps != nullptr) {
        delete maskInfo;
        maskInfo = nullptr;
        maskInfo = new _zorImgInfo();
        // The mask has its own size and compression, but takes the relative resolution of the tile
        // it belongs to.
        setValuesToImageInfo(maskInfo, tileMaskProps, tileProps->relativeResolution);
        maskInfo->TileHorizontalOffset = -1;
        maskInfo->TileVerticalOffset = -1;
        maskInfo->BandCount = tile->maskBandCount;
    }
    logIOCATileInfo();
}

bool zorImgIOCADecoder::hasMoreSegments()
{
    // True before the first readNextSegment even if no tile could be described, so a caller's loop
    // runs at least once. After that, segmentRead is compared with the tile count: with one tile
    // it is 1 and the answer is false.
    return segmentRead == 0 ||
           (imageContent != nullptr && static_cast<uint32_t>(segmentRead) < imageContent->tileCount);
}

void zorImgIOCADecoder::readNextSegment()
{
    // The constructor has already read the first tile, so the first call only counts it. Later
    // calls drop what belongs to the old tile, above all dib, because decode returns at once when
    // a bitmap is present and would otherwise keep showing the previous tile.
    if (segmentRead != 0) {
        delete info;
        info = nullptr;
        delete[] colorTable;
        colorTable = nullptr;
        colorTableSize = 0;
        delete dib;
        dib = nullptr;
        tile = nullptr;
        tileProps = nullptr;
        readHeader();
    }
    ++segmentRead;
}

ZORIMG_COMPRESSION zorImgIOCADecoder::getImgLibCompression(unsigned char compression)
{
    switch (compression) {
    case IOCA_IBM_MMR: return ZORIMG_COMPRESSION_IBM_MMR;
    case IOCA_UNCOMPRESSED: return ZORIMG_COMPRESSION_UNCOMPRESSED;
    case IOCA_RL4: return ZORIMG_COMPRESSION_IOCA_RL4;
    case IOCA_ABIC: return ZORIMG_COMPRESSION_IOCA_ABIC;
    case IOCA_ABIC_CONCAT: return ZORIMG_COMPRESSION_IOCA_ABIC_CONCAT;
    case IOCA_OS2_COLOR: return ZORIMG_COMPRESSION_IOCA_OS2_COLOR;
    case IOCA_TIFF_LZW: return ZORIMG_COMPRESSION_LZW;
    case IOCA_G3_MH: return ZORIMG_COMPRESSION_G3_1D;
    case IOCA_G3_MR: return ZORIMG_COMPRESSION_G3_2D;
    case IOCA_G4_MMR: return ZORIMG_COMPRESSION_G4;
    case IOCA_JPEG: return ZORIMG_COMPRESSION_JPEG;
    default: return static_cast<ZORIMG_COMPRESSION>(19);
    }
}

void zorImgIOCADecoder::setValuesToImageInfo(_zorImgInfo* to, const _zorImageProps* props, int relativeResolution)
{
    if (to == nullptr || props == nullptr)
        return;
    to->Type = ZORIMG_IMGTYPE_IOCA;
    to->BitsPerPixel = props->ideSize;
    to->BitsPerSample = props->bitsPerComponent1;
    to->SamplesPerPixel = props->bandCount;
    to->Compression = getImgLibCompression(props->compression);
    // Sizes beyond what a description holds are cut to its largest value;
    // the bitmap size checks then refuse them.
    to->Height = props->height > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(props->height);
    // The cap is a multiple of 16, so rounding a capped width up to whole bytes leaves it
    // unchanged and cannot overflow the 32-bit field.
    uint64_t width = props->width > 0x7FFFFFF0 ? 0x7FFFFFF0 : props->width;
    to->Width = static_cast<int32_t>(width);
    // With recording algorithm 1 the rows of a G4 image are padded, so the width is widened to
    // whole bytes; the G4 decoder has to be told the width that was really encoded.
    if (to->Compression == ZORIMG_COMPRESSION_G4 && props->recordingAlgorithm == 1)
        to->Width = zorImgDIBUtils::getByteAlignedWidth(to->Width, 1);
    // The segment counts pixels per ten units, the description pixels per inch. For ten inches,
    // 3000 becomes 300. For ten centimetres, 1181 becomes 118.1 * 2.54 = 299.97, which the cast
    // cuts to 299. Any other unit base has no conversion and is refused.
    if (props->unitBase == 0) {
        to->XResolution = static_cast<int32_t>(props->xResolution / 10.0);
        to->YResolution = static_cast<int32_t>(props->yResolution / 10.0);
    } else if (props->unitBase == 1) {
        to->XResolution = static_cast<int32_t>(props->xResolution / 10.0 * 2.54);
        to->YResolution = static_cast<int32_t>(props->yResolution / 10.0 * 2.54);
    } else {
        raiseDecoderError(37);
    }
    to->FillOrder = props->fillBitOrder == 1 ? 2 : 1;
    // Photometric 0 is TIFF's "white is zero". joinTIFF writes it into the synthetic header and
    // decodeG3G4 passes it to createDIB, so both agree on which bit is white.
    to->Photometric = 0;
    to->RelativeResolution = relativeResolution;
}

std::unique_ptr<unsigned char[]> zorImgIOCADecoder::takeEncodedData(unsigned long* length, bool required)
{
    unsigned char* data = nullptr;
    getEncodedData(&data, length);
    // Takes ownership before the check below. With required false, an image without data gives an
    // empty pointer and length 0, and the caller has to handle it; with true it raises an error,
    // so the pointer is non-null and the length above 0.
    std::unique_ptr<unsigned char[]> owned(data);
    if (required && data == nullptr)
        raiseDecoderError(MSG_IMAGE_DATA_NULL);
    return owned;
}

void zorImgIOCADecoder::getEncodedData(unsigned char** data, unsigned long* length)
{
    *data = nullptr;
    *length = 0;
    requireTile();
    // The library fills the tile's band blocks on request, so this must come before bandData is
    // used. Only the first band is copied; images with several planes go through
    // getEncodedBandData.
    check(zioca_readTileImageData(iocaHandle, tile));
    *data = copyBlock(tile->bandData[0], length);
    setFillOrder(info, tileProps);
}

void zorImgIOCADecoder::getEncodedBandData(_zorImgBandData* bands)
{
    requireTile();
    check(zioca_readTileImageData(iocaHandle, tile));
    // The count comes from the file and is held to 0..4, the number of planes the handlers take.
    int count = tile->bandCount < 0 ? 0 : (tile->bandCount > 4 ? 4 : tile->bandCount);
    bands->bandCount = count;
    // At least one entry is allocated even for no bands, and the parentheses zero both arrays, so
    // an entry whose copy was not reached holds null and length 0.
    bands->bands = new unsigned char*[count > 0 ? count : 1]();
    bands->bandLengths = new int64_t[count > 0 ? count : 1]();
    for (int i = 0; i < count; ++i) {
        unsigned long length = 0;
        bands->bands[i] = copyBlock(tile->bandData[i], &length);
        bands->bandLengths[i] = static_cast<int64_t>(length);
    }
    setFillOrder(info, tileProps);
}

void zorImgIOCADecoder::getEncodedMaskData(unsigned char** data, unsigned long* length)
{
    *data = nullptr;
    *length = 0;
    // No mask is not an error: data stays null and length 0.
    if (maskInfo == nullptr)
        return;
    requireTile();
    check(zioca_readTileTMImageData(iocaHandle, tile));
    *data = copyBlock(tile->maskData[0], length);
    setFillOrder(info, tileProps);
}

int zorImgIOCADecoder::readNextLine(unsigned char*)
{
    // Rows are not handed out one by one; decode builds the whole bitmap instead.
    notImplemented("readNextLine()", IOCA_DECODER_NAME);
}

int zorImgIOCADecoder::getDecodeBPS()
{
    return getInfo()->BitsPerPixel;
}

void zorImgIOCADecoder::getEncodedTileData(unsigned char**, unsigned long*, int)
{
    notImplemented("getEncodedTileData", IOCA_DECODER_NAME);
}

void zorImgIOCADecoder::decodeTileImage(zorImgParamValue*, int)
{
    notImplemented("decodeTileImage", IOCA_DECODER_NAME);
}

void zorImgIOCADecoder::chkDecodable()
{
    // Refuses depths a compression has no path for before any data is read. Passing is not a
    // promise of success: the band count is hardly looked at here, so LZW with 32 bits in a single
    // band passes, finds no branch in buildDIB and is refused at the end of decode.
    if (tileProps == nullptr)
        raiseDecoderError(14);
    _zorImgInfo* description = getInfo();
    int bpp = description->BitsPerPixel;
    unsigned char id = tileProps->compression;
    const char* name = zioca_getCompressionName(id);
    auto accepts = [bpp](std::initializer_list<int> list) {
        for (int v : list)
            if (v == bpp)
                return true;
        return false;
    };
    bool ok = true;
    switch (id) {
    case IOCA_IBM_MMR:
    case IOCA_G4_MMR: ok = accepts({1, 4}); break;
    case IOCA_UNCOMPRESSED: ok = accepts({1, 4, 8, 24, 32}); break;
    case IOCA_RL4:
    case IOCA_G3_MH:
    case IOCA_G3_MR: ok = accepts({1}); break;
    case IOCA_TIFF_LZW: ok = accepts({4, 8, 24, 32}); break;
    // One JPEG stream gives its own depth: an image without a data size
    // (1 bit by default) is what its frame says.
    case IOCA_JPEG: ok = accepts({8, 24, 32}) || description->BandCount <= 1; break;
    // These are raised here directly, as the compression itself is unsupported whatever the depth.
    // Identifiers outside the list pass this check and are refused by decode, whose switch gives
    // them no bitmap.
    case IOCA_ABIC:
    case IOCA_ABIC_CONCAT:
    case IOCA_OS2_COLOR:
    case IOCA_SOLID_FILL: raiseDecoderError(MSG_DECOMPRESSION_UNSUPPORTED, "IOCA", name);
    default: break;
    }
    if (!ok)
        raiseDecoderError(10, bpp, name, "IOCA");
}

int zorImgIOCADecoder::getWidthFromData()
{
    if (info == nullptr)
        return -1;
    // The declared width is the answer for compressions whose data carries no row length of its
    // own.
    int width = info->Width;
    unsigned long length = 0;
    switch (info->Compression) {
    case ZORIMG_COMPRESSION_G3_1D:
    case ZORIMG_COMPRESSION_G3_2D:
    case ZORIMG_COMPRESSION_G4: {
        std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, false);
        width = getWidthFromDataForG3G4(info, owned.get(), length);
        break;
    }
    case ZORIMG_COMPRESSION_IBM_MMR: {
        requireTile();
        check(zioca_readTileImageData(iocaHandle, tile));
        int64_t found = zioca_getWidthFromData(iocaHandle);
        // The library returns the width, or a code of 0 or below when it finds none. Zero would
        // count as success in check, so it is turned into -1; check therefore throws for each
        // value that gets here.
        if (found <= 0)
            check(found == 0 ? -1 : static_cast<int>(found));
        width = found > 0x7FFFFFF0 ? 0x7FFFFFF0 : static_cast<int>(found);
        break;
    }
    case ZORIMG_COMPRESSION_JPEG: {
        std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, false);
        width = getWidthFromDataForJPEG(info, owned.get(), length);
        break;
    }
    default: break;
    }
    // No null test on the logger is needed, as debugLevel is true only with one present.
    if (debugLevel())
        iocaLogger()->logInfo("\t\tWidth from Data=>%d<", width);
    return width;
}

unsigned char* zorImgIOCADecoder::joinTIFF(const _zorImgInfo* d, const unsigned char* data, unsigned long length,
                                           unsigned long* joinedLength)
{
    // Puts a one-strip TIFF header in front of bare fax data so that the TIFF decoder can read it.
    // Everything that is not G4 is treated as G3, one- or two-dimensional, so callers may pass
    // only these compressions. length goes into the header as the size of the data, and the caller
    // owns the new[] result.
    unsigned char* header = nullptr;
    unsigned long headerLength = 0;
    if (d->Compression == ZORIMG_COMPRESSION_G4)
        zorImg_getTIFFHeader(d->Width, d->Height, d->BitsPerSample, 4, d->Photometric, d->FillOrder, 1,
                             static_cast<unsigned long>(d->XResolution), static_cast<unsigned long>(d->YResolution),
                             length, &header, &headerLength, nullptr);
    else
        zorImg_getTIFFG3Header(d->Width, d->Height, d->BitsPerSample,
                               d->Compression == ZORIMG_COMPRESSION_G3_2D ? 1 : 0, 0, d->Photometric, d->FillOrder, 1,
                               static_cast<unsigned long>(d->XResolution),
                               static_cast<unsigned long>(d->YResolution), length, &header, &headerLength);
    std::unique_ptr<unsigned char[]> ownedHeader(header);
    *joinedLength = headerLength + length;
    unsigned char* joined = new unsigned char[*joinedLength];
    if (headerLength > 0)
        std::memcpy(joined, header, headerLength);
    if (length > 0)
        std::memcpy(joined + headerLength, data, length);
    return joined;
}

int zorImgIOCADecoder::getWidthFromDataForG3G4(_zorImgInfo* d, unsigned char* data, unsigned long length)
{
    if (d == nullptr)
        return -1;
    // Without data nothing can be measured and the declared width stands, while the JPEG
    // counterpart gives -1 in the same case.
    if (data == nullptr || length == 0)
        return d->Width;
    unsigned long joinedLength = 0;
    std::unique_ptr<unsigned char[]> joined(joinTIFF(d, data, length, &joinedLength));
    zorImgIOCABandHandler::writeDebugFile("iocag3g4d.tif", joined.get(), joinedLength);
    std::unique_ptr<zorImgTIFFDecoder> tiff(new zorImgTIFFDecoder(joined.get(), joinedLength));
    return tiff->getWidthFromData();
}

int zorImgIOCADecoder::getWidthFromDataForJPEG(_zorImgInfo* d, unsigned char* data, unsigned long length)
{
    if (d == nullptr || data == nullptr)
        return -1;
    std::unique_ptr<zorImgJPEGDecoder> jpeg(new zorImgJPEGDecoder(data, length));
    return jpeg->getWidthFromData();
}

bool zorImgIOCADecoder::isDataPadded()
{
    unsigned long length = 0;
    std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, false);
    unsigned char* data = owned.get();
    if (data == nullptr)
        return false;
    unsigned long joinedLength = 0;
    std::unique_ptr<unsigned char[]> joined(joinTIFF(info, data, length, &joinedLength));
    // Declared after joined, so the TIFF decoder is destroyed before the buffer it was given. The
    // same order is kept wherever a decoder is built over a local buffer.
    std::unique_ptr<zorImgTIFFDecoder> tiff(new zorImgTIFFDecoder(joined.get(), joinedLength));
    return tiff->getInfo()->DataPadded;
}

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

void zorImgIOCADecoder::decode(zorImgParamValue* params)
{
    // A second call keeps the existing bitmap, even with other parameters. readNextSegment clears
    // dib, which lets the next tile be decoded.
    if (dib != nullptr) {
        if (iocaLogger() != nullptr)
            iocaLogger()->logDebug("Image is already decoded");
        return;
    }
    chkDecodable();
    bool ignoreErrors = zorImgIOCABandHandler::ignoresErrors(params);
    // Four bits in four bands means four one-bit planes, each compressed separately. These have to
    // be joined by the band handler; the library and the single fax stream path below handle one
    // plane only.
    bool cmyk4 = info->BitsPerPixel == 4 && info->BandCount == 4;
    switch (tileProps->compression) {
    case IOCA_IBM_MMR:
        if (cmyk4)
            buildDIB(params);
        else
            decompressWithLibrary(false, ignoreErrors);
        break;
    case IOCA_UNCOMPRESSED:
        // One-bit data goes through the library so that the result gets the white and black table
        // of adoptLibraryBitmap; deeper pixels are copied or joined by buildDIB.
        if (info->BitsPerPixel == 1)
            decompressWithLibrary(false, ignoreErrors);
        else
            buildDIB(params);
        break;
    case IOCA_RL4: decompressWithLibrary(false, false); break;
    case IOCA_TIFF_LZW: buildDIB(params); break;
    case IOCA_G3_MH:
    case IOCA_G3_MR:
    case IOCA_G4_MMR:
        if (cmyk4) {
            buildDIB(params);
        } else {
            unsigned long length = 0;
            std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, true);
            unsigned char* data = owned.get();
            // The new bitmap is complete before the old one is deleted, so an exception in
            // decodeG3G4 leaves dib as it was.
            _zorImgDIB* result = decodeG3G4(info, data, length, params);
            delete dib;
            dib = result;
        }
        break;
    case IOCA_JPEG: decodeJPEG(params); break;
    default: break;
    }
    // A layout no path turns into pixels is refused rather than left
    // without a bitmap for the caller to use.
    if (dib == nullptr)
        raiseDecoderError(MSG_DECOMPRESSION_UNSUPPORTED, "IOCA", zioca_getCompressionName(tileProps->compression));
    if (iocaLogger() != nullptr)
        iocaLogger()->logDebug("\t\tDecoded successfully");
}

void zorImgIOCADecoder::decompressWithLibrary(bool mask, bool ignoreErrors)
{
    requireTile();
    // The setting stays on the handle between calls, so it is written again before each
    // decompression it applies to. A mask sets it whatever its compression; an RL4 image leaves it
    // alone.
    if (mask || tileProps->compression != IOCA_RL4)
        zioca_setIgnoreDecompError(iocaHandle, ignoreErrors ? 1 : 0);
    _zorDIB* bitmap = nullptr;
    if (mask) {
        check(zioca_readTileTMImageData(iocaHandle, tile));
        check(zioca_decompressMask(iocaHandle, tile, &bitmap));
    } else {
        check(zioca_readTileImageData(iocaHandle, tile));
        check(zioca_decompress(iocaHandle, tile, &bitmap));
    }
    // A missing bitmap leaves dib null, which decode then reports as an unsupported image.
    if (bitmap == nullptr)
        return;
    // adoptLibraryBitmap copies what it needs, so the library's bitmap is freed here on each way
    // out, including an exception during the copy.
    std::unique_ptr<_zorDIB> owned(bitmap);
    _zorImgDIB* result = adoptLibraryBitmap(bitmap, mask);
    if (mask) {
        delete maskDIB;
        maskDIB = result;
    } else {
        delete dib;
        dib = result;
    }
}

_zorImgDIB* zorImgIOCADecoder::decodeG3G4(_zorImgInfo* d, unsigned char* data, unsigned long length,
                                          zorImgParamValue* params)
{
    // Decodes fax data row by row through a synthetic TIFF, for the image and for the mask. An
    // error can arrive as an exception or as -1 from decodeLine. In both cases the rows so far are
    // kept only if at least one was decoded and the parameters ignore errors; otherwise an
    // exception leaves the method. The caller owns the returned bitmap.
    bool ignoreErrors = zorImgIOCABandHandler::ignoresErrors(params);
    unsigned long joinedLength = 0;
    std::unique_ptr<unsigned char[]> joined(joinTIFF(d, data, length, &joinedLength));
    std::unique_ptr<zorImgTIFFDecoder> tiff;
    // The bitmap, the row size and the row counter live outside the try block because the handler
    // needs them to cut the image down to the rows already decoded.
    std::unique_ptr<_zorImgDIB> result;
    int64_t rowBytesCount = 0;
    int row = 0;
    int rc = 1;
    try {
        tiff.reset(new zorImgTIFFDecoder(joined.get(), joinedLength));
        int bpp = tiff->getDecodeBPS();
        _zorImgInfo* tiffInfo = tiff->getInfo();
        tagBITMAPINFOHEADER* header = nullptr;
        createDIBHeader(static_cast<unsigned long>(tiffInfo->Width), static_cast<unsigned long>(tiffInfo->Height),
                        bpp, tiffInfo->XResolution, tiffInfo->YResolution, &header);
        std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
        result.reset(zorImgDIBUtils::createDIB(header, 2, nullptr, d->Photometric));
        // Bytes per row from the aligned width: 1728 pixels at one bit give 1728 * 1 / 8 = 216.
        // The product is made in 64 bits, as width times depth may exceed an int.
        rowBytesCount = static_cast<int64_t>(zorImgDIBUtils::getByteAlignedWidth(tiffInfo->Width, bpp)) * bpp / 8;
        std::vector<unsigned char> line(static_cast<size_t>(rowBytesCount) + 1, 0);
        zorImgTIFFHandlerScope handlers;
        for (row = 0; row < tiffInfo->Height; ++row) {
            rc = tiff->decodeLine(static_cast<unsigned long>(row), line.data());
            // Only 1 means a decoded row. -1 is an error handled after the loop; another value
            // just ends the image, and the rows so far are returned with status 0.
            if (rc != 1)
                break;
            std::memcpy(result->Bits + static_cast<size_t>(rowBytesCount) * static_cast<size_t>(row), line.data(),
                        static_cast<size_t>(rowBytesCount));
            // Cleared for each row so that a row the decoder fills only in part does not show
            // pixels of the row before.
            std::memset(line.data(), 0, line.size());
        }
        if (zorImgIOCABandHandler::isDumping()) {
            // The debug folder keeps the name's last part only.
            std::string stem = getName() != nullptr && getName()[0] != 0 ? getName() : "noname";
            zorImgIOCABandHandler::writeDebugFile((stem + ".tif").c_str(), joined.get(), joinedLength);
            zorImgIOCABandHandler::writeDebugFile((stem + ".dib").c_str(), result.get());
        }
    } catch (zorImgException* e) {
        // Needs a finished row: a failure while opening the TIFF or creating the bitmap has row 0
        // and is rethrown, with the unique pointers freeing the partial work.
        if (row > 0 && ignoreErrors && result != nullptr) {
            _zorDecodeResults* results = new _zorDecodeResults();
            results->Status = 1;
            results->RowsDecoded = row;
            results->Width = result->Header->biWidth;
            results->DataPadded = d->DataPadded;
            std::snprintf(results->Message, sizeof results->Message,
                          "Warning! Error occurred while decoding IOCA image. Image Height=%d, Rows decoded=%d "
                          "Error:900%s",
                          d->Height, row, e->getExcMsg());
            // The caught exception may also be the one registered as pending. It is unregistered
            // before being deleted, since dropPendingTIFFError deletes whatever is still
            // registered and would free it a second time.
            if (zorImgErrorHandler::getCurrentException() == e)
                zorImgErrorHandler::resetCurrentException();
            delete e;
            dropPendingTIFFError();
            setDecodeResults(results);
            // The header is cut to the decoded rows, so users of the bitmap do not read the rest.
            // An error at row 500 with 216-byte rows gives a height of 500 and an image size of
            // 108000; the larger pixel block stays allocated.
            result->Header->biHeight = row;
            result->Header->biSizeImage = static_cast<uint32_t>(rowBytesCount * row);
            return result.release();
        }
        throw;
    }
    _zorDecodeResults* results = new _zorDecodeResults();
    results->Status = 0;
    results->RowsDecoded = row;
    results->Width = result->Header->biWidth;
    results->DataPadded = d->DataPadded;
    setDecodeResults(results);
    if (rc != -1)
        return result.release();
    // Status ends as 0 for a decode without error, 1 for an image cut short but accepted, and -1
    // for a failed one.
    results->Status = -1;
    if (row > 0 && ignoreErrors) {
        results->Status = 1;
        std::snprintf(results->Message, sizeof results->Message,
                      "Warning! Error occurred while decoding IOCA image. Image Height=%d. Rows decoded=%d",
                      d->Height, row);
        dropPendingTIFFError();
        if (iocaLogger() != nullptr)
            iocaLogger()->logInfo("%s", results->Message);
        result->Header->biHeight = row;
        result->Header->biSizeImage = static_cast<uint32_t>(rowBytesCount * row);
        return result.release();
    }
    // A pending libtiff failure says more than the row number, so it is reported first; the
    // message built below serves when there is none.
    if (zorImgErrorHandler::pmCurrentException != nullptr)
        zorImgErrorHandler::assertLibTIFFCall("zorImgTIFFDecoder", "decodeLine()->TIFFReadScanline() ", -1);
    char text[160];
    std::snprintf(text, sizeof text, "Error while decompressing line %d of IOCA Image Mask with %s compression", row,
                  d->Compression == ZORIMG_COMPRESSION_G4 ? "G4" : "G3");
    raiseDecoderError(MSG_TIFF_LIBRARY, text);
}

void zorImgIOCADecoder::buildDIB(zorImgParamValue* params)
{
    // Chooses by depth and band count. Four bands make CMYK with planes of 1 bit (4 in all) or 8
    // bits (32 in all), three bands of 8 bits make RGB, and a single band is decoded as LZW or
    // copied. The LZW test has to stand before the copy, which would otherwise take one-band code
    // bytes for pixels.
    int bpp = info->BitsPerPixel;
    int bands = info->BandCount;
    if (bands == 4 && (bpp == 4 || bpp == 32)) {
        decodeBands(params, true);
    } else if (bpp == 24 && bands == 3) {
        decodeBands(params, false);
    } else if (tileProps->compression == IOCA_TIFF_LZW && bands == 1 && (bpp == 8 || bpp == 24)) {
        // The bytes are LZW code, not pixels: they are decoded as the strip
        // of a synthetic TIFF file, as the band handlers decode LZW planes.
        decodeLZW(params);
    } else if (bpp == 8 || (bpp == 24 && bands == 1)) {
        rawCopy();
    } else if (bpp == 32 && bands == 1 && tileProps->compression == IOCA_UNCOMPRESSED) {
        // The 32-bit pixels are first copied as they are and then reduced to 24 bits. If the
        // converter returns nothing, or the same bitmap, dib is kept; deleting it in the second
        // case would destroy the result.
        rawCopy();
        std::unique_ptr<zorImg24BPPConverter> converter(new zorImg24BPPConverter());
        converter->initialize(params);
        _zorImgDIB* converted = converter->convert(dib, params);
        converter->finalize();
        if (converted != nullptr && converted != dib) {
            delete dib;
            dib = converted;
        }
    }
    // The remaining layouts give no bitmap; decode refuses them.
}

void zorImgIOCADecoder::decodeLZW(zorImgParamValue* params)
{
    unsigned long length = 0;
    std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, true);
    unsigned char* data = owned.get();
    bool colour = info->BitsPerPixel == 24;
    unsigned char* header = nullptr;
    unsigned long headerLength = 0;
    // Describes the data as 8-bit samples with TIFF compression 5 (LZW): three samples and
    // photometric 2 (RGB) for 24 bits, one sample and photometric 1 (black is zero) for 8.
    zorImg_getTIFFHeader(info->Width, info->Height, 8, 5, colour ? 2 : 1, info->FillOrder, colour ? 3 : 1,
                         static_cast<unsigned long>(info->XResolution), static_cast<unsigned long>(info->YResolution),
                         length, &header, &headerLength, nullptr);
    std::unique_ptr<unsigned char[]> ownedHeader(header);
    std::vector<unsigned char> joined(headerLength + length);
    if (headerLength > 0)
        std::memcpy(joined.data(), header, headerLength);
    // No null test is needed, because takeEncodedData was told that the data is required.
    std::memcpy(joined.data() + headerLength, data, length);
    std::unique_ptr<zorImgTIFFDecoder> tiff(new zorImgTIFFDecoder(joined.data(), joined.size()));
    tiff->decode(params);
    delete dib;
    dib = nullptr;
    zorImgDIBUtils::copyDIB(&dib, tiff->getDIBBuffer());
}

void zorImgIOCADecoder::decodeBands(zorImgParamValue* params, bool cmyk)
{
    _zorImgBandData bands;
    getEncodedBandData(&bands);
    // Has to come before setSource: the band arrays hold only as many entries as there are bands,
    // and indexes up to 3 for CMYK or 2 for RGB are read below.
    if (bands.bandCount < (cmyk ? 4 : 3))
        raiseDecoderError(cmyk ? 30 : 31);
    std::unique_ptr<zorImgBufferIOStream> stream(new zorImgBufferIOStream("encode", ZORIMG_SRM_OPRN_WRITE));
    stream->open();
    auto length = [&bands](int i) { return static_cast<unsigned long>(bands.bandLengths[i]); };
    // The handler joins the planes and writes them as a bitmap into the memory stream. It lives
    // only inside its branch, so it is gone before the stream's contents are taken.
    if (cmyk) {
        zorImgIOCACMYKHandler handler(stream.get());
        handler.setSource(info, bands.bands[0], length(0), bands.bands[1], length(1), bands.bands[2], length(2),
                          bands.bands[3], length(3));
        handler.convert(ZORIMG_ENCODETYPE_DIB, params);
    } else {
        zorImgIOCARGBHandler handler(stream.get());
        handler.setSource(info, bands.bands[0], length(0), bands.bands[1], length(1), bands.bands[2], length(2));
        handler.convert(ZORIMG_ENCODETYPE_DIB, params);
    }
    unsigned char* block = nullptr;
    unsigned long blockLength = 0;
    stream->getData(&block, &blockLength, false);
    // copyDIB works from the header at the start of the block, so a result shorter than a header
    // counts as a failed conversion.
    if (block == nullptr || blockLength < sizeof(tagBITMAPINFOHEADER)) {
        delete[] block;
        raiseDecoderError(51, cmyk ? "CMYK" : "RGB");
    }
    delete dib;
    dib = nullptr;
    zorImgDIBUtils::copyDIB(&dib, block);
}

void zorImgIOCADecoder::rawCopy()
{
    unsigned long length = 0;
    std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, false);
    unsigned char* data = owned.get();
    tagBITMAPINFOHEADER* header = nullptr;
    createDIBHeader(static_cast<unsigned long>(info->Width), static_cast<unsigned long>(info->Height),
                    info->BitsPerPixel, info->XResolution, info->YResolution, &header);
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    createDIB(header);
    // The grey table is 256 entries of 4 bytes, 1024 in all. Both depths are tested because only
    // an 8-bit bitmap has room for it; in a deeper one the copy would run over the pixels.
    if (info->BitsPerPixel == 8 && dib->Header->biBitCount == 8) {
        std::unique_ptr<_zorRGBQuad[]> gray(zorImgDIBUtils::getGrayColorTable(256, true));
        std::memcpy(dib->ColorTable, gray.get(), 1024);
    }
    // Only the pixel area: header and table come before it.
    int64_t rows = dib->Header->biHeight < 0 ? -static_cast<int64_t>(dib->Header->biHeight) : dib->Header->biHeight;
    // Copies the smaller of data and pixel area. For 100 by 50 pixels at 8 bits the area is 5000
    // bytes: 4800 bytes of data fill only the first 4800, and of 6000 the last 1000 are left out.
    // The height is made positive in 64 bits, so a negative one still gives a proper area.
    unsigned long area = static_cast<unsigned long>(
        rows * zorImgDIBUtils::getScanlineSize(dib->Header->biWidth, dib->Header->biBitCount));
    if (data != nullptr)
        std::memcpy(dib->Bits, data, length < area ? length : area);
}

void zorImgIOCADecoder::decodeJPEG(zorImgParamValue* params)
{
    int bpp = info->BitsPerPixel;
    // A depth other than these three does not describe a JPEG, so a single stream is then decoded
    // by what its own frame says. A 24-bit stream in an image declared as 1 bit changes the
    // description to 24 bits, 3 samples of 8. Layouts matching no branch, such as 32 bits in one
    // band, leave dib null for decode to refuse.
    const bool sized = bpp == 8 || bpp == 24 || bpp == 32;
    if (bpp == 8 || (bpp == 24 && info->BandCount == 1) || (!sized && info->BandCount <= 1)) {
        unsigned long length = 0;
        std::unique_ptr<unsigned char[]> owned = takeEncodedData(&length, true);
        unsigned char* data = owned.get();
        std::unique_ptr<zorImgJPEGDecoder> jpeg(new zorImgJPEGDecoder(data, length));
        jpeg->decode(params);
        delete dib;
        dib = nullptr;
        zorImgDIBUtils::copyDIB(&dib, jpeg->getDIBBuffer());
        // The description takes the depth the stream gave.
        if (!sized && dib != nullptr && dib->Header != nullptr) {
            info->BitsPerPixel = dib->Header->biBitCount;
            info->SamplesPerPixel = dib->Header->biBitCount >= 24 ? 3 : 1;
            info->BitsPerSample = 8;
        }
    } else if (bpp == 24 && info->BandCount == 3) {
        decodeBands(params, false);
    } else if (bpp == 32 && info->BandCount == 4) {
        decodeBands(params, true);
    }
}

void zorImgIOCADecoder::decodeMask(zorImgParamValue* params)
{
    // Does nothing for a tile without a mask, so callers may call it for any tile. Only one-bit
    // masks are accepted.
    if (maskInfo == nullptr)
        return;
    if (maskDIB != nullptr) {
        if (iocaLogger() != nullptr)
            iocaLogger()->logDebug("Image is already decoded");
        return;
    }
    if (maskInfo->BitsPerPixel != 1)
        raiseDecoderError(61, maskInfo->BitsPerPixel);
    // Relies on the order of the ZORIMG_COMPRESSION values: those beyond RL4 are refused here.
    // What the switch below does not name is treated as fax data, so adding or moving a value in
    // that enumeration can send a mask down the wrong path.
    if (maskInfo->Compression > ZORIMG_COMPRESSION_IOCA_RL4)
        raiseDecoderError(62, "IOCA", zorImgUtils::getCompressionName(maskInfo->Compression));
    bool ignoreErrors = zorImgIOCABandHandler::ignoresErrors(params);
    switch (maskInfo->Compression) {
    case ZORIMG_COMPRESSION_UNCOMPRESSED:
    case ZORIMG_COMPRESSION_IBM_MMR:
    case ZORIMG_COMPRESSION_IOCA_RL4: decompressWithLibrary(true, ignoreErrors); break;
    default: {
        unsigned char* data = nullptr;
        unsigned long length = 0;
        getEncodedMaskData(&data, &length);
        std::unique_ptr<unsigned char[]> owned(data);
        if (data == nullptr)
            raiseDecoderError(MSG_IMAGE_DATA_NULL);
        maskDIB = decodeG3G4(maskInfo, data, length, params);
        break;
    }
    }
    if (iocaLogger() != nullptr)
        iocaLogger()->logDebug("\t\tDecoded successfully");
}

// ---------------------------------------------------------------------------
// Logging
// ---------------------------------------------------------------------------

void zorImgIOCADecoder::logIOCATrace()
{
    zorImgLogger* log = iocaLogger();
    // The handle keeps a trace only on request, so the list may be missing. check calls this after
    // each library call, also before the first tile is known, hence the tests here.
    if (log == nullptr || iocaHandle == nullptr || iocaHandle->traceList == nullptr)
        return;
    log->logDebug("\tzorIOCALib Trace");
    log->logDebug("\t================");
    for (_zorTraceNode* node = iocaHandle->traceList->head; node != nullptr; node = node->next)
        log->logDebug("\t%s", node->text != nullptr ? node->text : "");
}

void zorImgIOCADecoder::logIOCATileInfo()
{
    zorImgLogger* log = iocaLogger();
    // Purely informative, so any missing piece ends it quietly instead of raising an error.
    if (log == nullptr || iocaHandle == nullptr || tile == nullptr || tileProps == nullptr || info == nullptr)
        return;
    const _zorImageProps* p = tileProps;
    log->logInfo("\t\tImage Information:");
    log->logInfo("\t\t=================");
    log->logInfo("\t\tType=>%s", zorImgUtils::getImageTypeName(info->Type));
    log->logInfo(p->unitBase == 0 ? "\t\tUnitbase=>10 Inches"
                                  : (p->unitBase == 1 ? "\t\tUnitbase=>10 Centimeters" : "\t\tUnitbase=>Logical"));
    log->logInfo("\t\tPixels per unitbase in X Axis=>0x%X (%d)", p->xResolution, p->xResolution);
    log->logInfo("\t\tPixels per unitbase in Y Axis=>0x%X (%d)", p->yResolution, p->yResolution);
    log->logInfo("\t\tWidth=>0x%X (%d)", static_cast<unsigned>(p->width), static_cast<int>(p->width));
    // The width above is the one the segment declares; this one is what decoding uses, after
    // rounding to whole bytes or measuring the data.
    log->logInfo("\t\tActual Width=>0x%X (%d)", static_cast<unsigned>(info->Width), info->Width);
    log->logInfo("\t\tHeight=>0x%X (%d)", static_cast<unsigned>(p->height), static_cast<int>(p->height));
    log->logInfo("\t\tCompression=>0x%X (%s)", p->compression, zioca_getCompressionName(p->compression));
    const char* recording = "Reserved Value";
    switch (p->recordingAlgorithm) {
    case 1: recording = "RIDIC"; break;
    case 3: recording = "Bottom-To-Top"; break;
    case 4: recording = "UnPadded RIDIC"; break;
    case 254: recording = "External Algorithm"; break;
    default: break;
    }
    log->logInfo("\t\tRecordingId=>0x%X (%s)", p->recordingAlgorithm, recording);
    log->logInfo("\t\tFillOrder=>0x%X (%s)", p->fillBitOrder, p->fillBitOrder == 0 ? "Left-to-Right" : "Right-to-Left");
    log->logInfo("\t\tNumber of Bands=>%d", tile->bandCount);
    // A single band needs only its depth and data length. The component sizes, colour space and
    // tile position that follow are logged for images with several bands.
    if (tile->bandCount <= 1) {
        log->logInfo("\t\tBitsPerPixel=>%d", p->ideSize);
        log->logInfo("\t\tImage Data Length=>%d",
                     tile->bandOffsets[0] != nullptr ? static_cast<int>(tile->bandOffsets[0]->totalLength) : 0);
        return;
    }
    log->logInfo("\t\tBitsPerPixel=>%d", p->ideSize);
    log->logInfo("\t\tIDE FLags=>0x%X", p->ideFlags);
    log->logInfo("\t\tColor space=>%s", zioca_getColorSpaceName(p->colorSpace));
    log->logInfo("\t\tNumber of Bits/Component1=>0x%X", p->bitsPerComponent1);
    log->logInfo("\t\tNumber of Bits/Component2=>0x%X", p->bitsPerComponent2);
    log->logInfo("\t\tNumber of Bits/Component3=>0x%X", p->bitsPerComponent3);
    log->logInfo("\t\tNumber of Bits/Component4=>0x%X", p->bitsPerComponent4);
    if (p->xOffset != NO_OFFSET)
        log->logInfo("\t\tTile horizontal offset=>0x%X (%d)", static_cast<unsigned>(p->xOffset),
                     static_cast<int>(p->xOffset));
    if (p->yOffset != NO_OFFSET)
        log->logInfo("\t\tTile vertical offset=>0x%X (%d)", static_cast<unsigned>(p->yOffset),
                     static_cast<int>(p->yOffset));
    log->logInfo("\t\tTile relative resolution id=>0x%X", p->relativeResolution);
    // Stops at 4 whatever count the file gives, and a band without recorded offsets is logged with
    // length 0.
    for (int i = 0; i < tile->bandCount && i < 4; ++i)
        log->logInfo("\t\tImage data length of band %d=>%d ", i + 1,
                     tile->bandOffsets[i] != nullptr ? static_cast<int>(tile->bandOffsets[i]->totalLength) : 0);
}
