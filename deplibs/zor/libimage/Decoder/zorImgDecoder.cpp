/*
 * Provides the state and the common machinery that image decoders inherit. It owns the
 * description, colour table, bitmaps, mask, name and results, and reads the header on demand when
 * the description or the colours are asked for. decodeByRows drives a whole decode through the
 * virtual getDecodeBPS, getScanLineSize, readNextLine and finalize of the derived class. The
 * static helpers compute row sizes in 64 bits and check each read against the stream's length
 * before it happens. Failures leave as exceptions thrown by pointer.
 */
#include "zorImgDecoder.h"

#include <cstdint>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgInputStream.h"
#include "zorImgLogger.h"
#include "zorImgText.h"
#include "zorImgUtils.h"

namespace {
// Can be null when no library logger is set, so callers test it before logging.
zorImgLogger* logger()
{
    return zorImgLogger::getLibraryLogger();
}
} // namespace

zorImgDecoder::zorImgDecoder()
{
    zorImgLogger::traceCall("zorImgDecoder", "zorImgDecoder");
    resetFields();
}

zorImgDecoder::zorImgDecoder(const char* text)
{
    zorImgLogger::traceCall("zorImgDecoder", "zorImgDecoder");
    resetFields();
    setName(text);
}

// The buffer is not kept here; a derived class that reads from memory has to open it itself.
zorImgDecoder::zorImgDecoder(unsigned char*, unsigned long)
{
    zorImgLogger::traceCall("zorImgDecoder", "zorImgDecoder");
    resetFields();
}

zorImgDecoder::zorImgDecoder(int)
{
    // The call after this one throws, so a derived constructor that passes a descriptor on does
    // not reach its own body.
    resetFields();
    notImplemented("zorImgDecoder( int iFileDescPar)", "zorImgDecoder");
}

zorImgDecoder::zorImgDecoder(_zorImgInfo*, unsigned char*, unsigned long)
{
    resetFields();
}

// Everything reached through these pointers belongs to the decoder. Callers of getInfo,
// getColorTable and getDIBBuffer only borrow, and their pointers end with it.
zorImgDecoder::~zorImgDecoder()
{
    delete info;
    delete maskInfo;
    delete[] colorTable;
    delete dib;
    delete maskDIB;
    delete name;
    delete decodeResults;
}

// Overwrites the pointers without freeing what they refer to, so it suits a decoder that holds
// nothing yet.
void zorImgDecoder::resetFields()
{
    name = nullptr;
    srcType = ZORIMG_SRCDEST_FILE;
    info = nullptr;
    colorTable = nullptr;
    colorTableSize = 0;
    pageCount = 0;
    maskInfo = nullptr;
    maskDIB = nullptr;
    dib = nullptr;
    // No page has been chosen yet; likewise -1 for the tile below means that no tile has been
    // decoded.
    pageNumber = -1;
    parameters = nullptr;
    segmentRead = 0;
    currentTileNumber = -1;
    segmentCount = 1;
    decodeResults = nullptr;
}

// Puts every field back to its starting value, including the description. A decoder that reads its
// header during construction, as the DIB decoder does, overrides this to keep what it has loaded.
zorImgDecoder* zorImgDecoder::initialize()
{
    zorImgLogger::traceCall("zorImgDecoder", "initialize");
    resetFields();
    return this;
}

void zorImgDecoder::finalize()
{
    zorImgLogger::traceCall("zorImgDecoder", "finalize");
}

void zorImgDecoder::setPageNumber(int page)
{
    pageNumber = page;
}

// By default an image is one segment: true until readNextSegment is called, then false, so a loop
// over the segments runs once.
bool zorImgDecoder::hasMoreSegments()
{
    return segmentRead == 0;
}

void zorImgDecoder::readNextSegment()
{
    segmentRead = 1;
}

bool zorImgDecoder::hasMask()
{
    zorImgLogger::traceCall("zorImgDecoder", "hasMask");
    return false;
}

// The default for images without a mask: both outputs are cleared, and either pointer may be null.
void zorImgDecoder::getEncodedMaskData(unsigned char** data, unsigned long* length)
{
    zorImgLogger::traceCall("zorImgDecoder", "getEncodedMaskData");
    if (data != nullptr)
        *data = nullptr;
    if (length != nullptr)
        *length = 0;
}

void zorImgDecoder::decodeMask(zorImgParamValue*)
{
    zorImgLogger::traceCall("zorImgDecoder", "decodeMask");
}

int zorImgDecoder::getWidthFromData()
{
    return info != nullptr ? info->Width : 0;
}

void zorImgDecoder::setName(const char* text)
{
    zorImgSetText(name, text);
}

const char* zorImgDecoder::getName() const
{
    return zorImgTextOf(name);
}

// Takes ownership of results and frees the previous object. Passing the object already held must
// change nothing, since deleting it first would leave a dangling pointer.
void zorImgDecoder::setDecodeResults(_zorDecodeResults* results)
{
    if (results == decodeResults)
        return;
    delete decodeResults;
    decodeResults = results;
}

_zorImgInfo* zorImgDecoder::getInfo()
{
    if (info == nullptr) {
        zorImgLogger::traceCall("zorImgDecoder", "getInfo");
        // The derived class fills in info here. If it returns without doing so, the check below
        // turns that into an exception, so callers get a valid pointer or none at all.
        readHeader();
    }
    if (info == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_INFO, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    return info;
}

void zorImgDecoder::getColorTable(_zorRGBQuad** table, int* size)
{
    zorImgLogger::traceCall("zorImgDecoder", "getColorTable");
    if (info == nullptr)
        readHeader();
    // Pointer and size are reported together: a table without entries, or a count without a table,
    // comes out as null and 0. The table stays the decoder's.
    bool has = colorTableSize > 0 && colorTable != nullptr;
    if (table != nullptr)
        *table = has ? colorTable : nullptr;
    if (size != nullptr)
        *size = has ? colorTableSize : 0;
}

_zorImgDIB* zorImgDecoder::getDIBBuffer()
{
    zorImgLogger::traceCall("zorImgDecoder", "getDIBBuffer");
    return dib;
}

_zorImgDIB* zorImgDecoder::getMaskDIBBuffer()
{
    zorImgLogger::traceCall("zorImgDecoder", "getMaskDIBBuffer");
    return maskDIB;
}

_zorImgDIB* zorImgDecoder::getDIBBufferForTile(int tile)
{
    zorImgLogger::traceCall("zorImgDecoder", "getDIBBufferForTile( int iTileNrPar )");
    // The decoder keeps one bitmap at a time, so a tile other than the current one gives null
    // rather than the wrong pixels.
    return tile == currentTileNumber ? dib : nullptr;
}

unsigned long zorImgDecoder::getDIBDataLength()
{
    zorImgLogger::traceCall("zorImgDecoder", "getDIBDataLength");
    return zorImgDIBUtils::getDIBDataLength(dib);
}

tagBITMAPINFOHEADER* zorImgDecoder::createDIBHeader(unsigned long width, unsigned long height, int bitsPerPixel,
                                                    int xResolution, int yResolution, tagBITMAPINFOHEADER** header)
{
    return zorImgDIBUtils::createDIBHeader(width, height, bitsPerPixel, xResolution, yResolution, header, 48,
                                           "zorImgDecoder");
}

void zorImgDecoder::createDIB(tagBITMAPINFOHEADER* header)
{
    zorImgLogger::traceCall("zorImgDecoder", "createDIB");
    delete dib;
    // Cleared before the new bitmap is made, so that if making it throws, the destructor does not
    // delete the old one a second time.
    dib = nullptr;
    // Only 1 is passed on as such; other values, palette and colour included, and a missing
    // description become 0.
    int photometric = info != nullptr && info->Photometric == 1 ? 1 : 0;
    dib = zorImgDIBUtils::createDIB(header, colorTable != nullptr ? colorTableSize : 0, colorTable, photometric);
}

// Decodes the whole image into dib, one row at a time through readNextLine. storedRowSize is the
// size of a row in the source and serves only to recognise rows that hold nothing. info must be
// set beforehand.
void zorImgDecoder::decodeByRows(zorImgParamValue* params, int64_t storedRowSize)
{
    // Has to come before getDecodeBPS, whose answer may depend on the parameters: a palette image
    // can turn into 24 bits. The pointer is kept, not copied.
    parameters = params;
    int depth = getDecodeBPS();
    // A negative size in the description stands for no pixels, and so do
    // rows that hold no bytes (a depth of 0): no row is ever read for them,
    // so a bitmap of the declared height would be made of nothing.
    unsigned long width = info->Width > 0 ? static_cast<unsigned long>(info->Width) : 0;
    unsigned long height = info->Height > 0 && storedRowSize > 0 ? static_cast<unsigned long>(info->Height) : 0;
    tagBITMAPINFOHEADER* header = nullptr;
    createDIBHeader(width, height, depth, info->XResolution, info->YResolution, &header);
    // Frees the header on every way out, including the exceptions below.
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    try {
        size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(header->biWidth, header->biBitCount));
        // A depth the bitmap has no layout for (16, 64) is stored in another
        // one: the row read may be longer than the row kept. A row too long
        // to count in an int comes as -1.
        int lineSize = getScanLineSize();
        // The -1 of an uncountable row becomes the largest value, so the size check refuses it
        // instead of a small buffer being made for it.
        uint64_t readSize = lineSize < 0 ? UINT64_MAX : static_cast<uint64_t>(lineSize);
        // The buffer must cover both the row readNextLine writes and the rowSize bytes copied from
        // it, so the larger of the two wins.
        if (readSize < rowSize)
            readSize = rowSize;
        // The row buffer is sized by the declared width alone, whatever the
        // data holds: a row above the size cap is refused before the bitmap
        // is made, and a bitmap without rows gets no buffer.
        zorImgDIBUtils::requireDIBSize(readSize, "zorImgDecoder::decodeByRows()");
        createDIB(header);
        if (header->biHeight > 0) {
            std::vector<unsigned char> row(readSize > 0 ? static_cast<size_t>(readSize) : 1);
            // Rows go into the bitmap in the order they are read. A result of 0 or below ends the
            // loop early and leaves the remaining rows as createDIB made them.
            for (int32_t k = 0; k < header->biHeight && readNextLine(row.data()) > 0; ++k)
                std::memcpy(dib->Bits + rowSize * static_cast<size_t>(k), row.data(), rowSize);
        }
    } catch (...) {
        // Gives the derived class its chance to clean up on failure as well as on success, before
        // the exception goes on to the caller.
        finalize();
        throw;
    }
    finalize();
}

int64_t zorImgDecoder::rowBytes(int32_t width, int depth)
{
    if (width <= 0 || depth <= 0)
        return 0;
    // Rounds up to whole bytes, with no further alignment: 10 pixels of 1 bit take (10 + 7) / 8 =
    // 2 bytes, 100 pixels of 24 bits take 300. Widening before the multiplication keeps wide
    // images from overflowing.
    return (static_cast<int64_t>(width) * depth + 7) / 8;
}

// Works out which row comes next. lineNumber is the last row delivered, -1 before the first. A
// result of 1 means the caller should read row next and then store it in lineNumber itself, so a
// failed read does not advance.
int zorImgDecoder::stepRow(const char* reader, const _zorImgInfo* info, int64_t stored, int& lineNumber, int& next)
{
    next = lineNumber + 1;
    if (next >= info->Height)
        return 0;
    if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
        log->logDebug("\t%s::readNextLine.LineNr=>%d", reader, next);
    if (stored == 0) {
        // Rows without bytes still move the position on, but the result of 0 tells the caller that
        // there is nothing to read.
        lineNumber = next;
        return 0;
    }
    return 1;
}

int64_t zorImgDecoder::rowsBytes(int64_t rowSize, int64_t height)
{
    int64_t total = 0;
    if (rowSize <= 0 || height <= 0)
        return 0;
    // An overflowing product becomes the largest value, so that requireBytes reports a short block
    // instead of accepting a wrapped, small number.
    if (__builtin_mul_overflow(rowSize, height, &total))
        return INT64_MAX;
    return total;
}

void zorImgDecoder::requireBytes(zorImgBufferStream* stream, int64_t offset, int64_t count)
{
    int64_t length = static_cast<int64_t>(stream->getDataLength());
    // An offset at or past the end leaves 0 bytes, not a negative count. In a stream of 100 bytes,
    // offset 48 leaves 52, so asking for 60 throws while asking for 52 passes.
    int64_t left = offset < length ? length - offset : 0;
    if (left < count)
        shortRead(stream->getName(), static_cast<long>(count), static_cast<long>(left));
}

void zorImgDecoder::readAt(zorImgBufferStream* stream, int64_t offset, int64_t count, unsigned char* dst)
{
    requireBytes(stream, offset, count);
    // readBytes takes an int, so a larger count is refused rather than cut down by the cast.
    if (count > INT_MAX)
        shortRead(stream->getName(), static_cast<long>(count), INT_MAX);
    stream->setOffset(static_cast<unsigned long>(offset));
    stream->readBytes(dst, static_cast<int>(count));
}

// Reads one row of palette indices and writes its colours to row, which must have room for the
// expanded pixels, not just for the stored bytes.
void zorImgDecoder::readExpanded(zorImgBufferStream* stream, int64_t offset, int64_t stored, unsigned char* row)
{
    // Checked before the scratch row is made, so a short buffer never asks
    // for a large one.
    requireBytes(stream, offset, stored);
    std::vector<unsigned char> indices(static_cast<size_t>(stored));
    readAt(stream, offset, stored, indices.data());
    zorImgDIBUtils::changeDataAsRGB(indices.data(), static_cast<long>(stored), info->BitsPerPixel, info->Width,
                                    colorTable, colorTableSize, row);
}

void zorImgDecoder::logImageInfo()
{
    // A missing description throws even when nothing would be logged, so the outcome does not
    // depend on whether a logger is set.
    if (info == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_INFO, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    zorImgLogger* log = logger();
    if (log == nullptr)
        return;
    // Labels are padded to 20 characters and the colon to 3, which lines the values up in a
    // column.
    auto text = [log](const char* label, const char* value) { log->logInfo("\t\t%-20s%-3c%s", label, ':', value); };
    auto number = [log](const char* label, long value) {
        log->logInfo("\t\t%-20s%-3c%d", label, ':', static_cast<int>(value));
    };
    log->logInfo("\t\tSource Image Information:");
    log->logInfo("\t\t=========================");
    text("Type", zorImgUtils::getImageTypeName(info->Type));
    number("Width", info->Width);
    number("Height", info->Height);
    text("Compression", zorImgUtils::getCompressionName(info->Compression));
    number("BitsPerPixel", info->BitsPerPixel);
    number("BitsPerSample", info->BitsPerSample);
    number("SamplesPerPixel", info->SamplesPerPixel);
    number("XResolution", info->XResolution);
    number("YResolution", info->YResolution);
    number("ColorCount", info->ColorCount);
    // Photometric, fill order and the tile or strip layout are logged for TIFF alone.
    if (info->Type == ZORIMG_IMGTYPE_TIFF) {
        text("Photometric", zorImgUtils::getPhotometricName(info->Photometric));
        text("FillOrder", info->FillOrder == 1 ? "Left-to-Right" : "Right-to-Left");
        if (info->Tiled) {
            number("TileCount", info->TileCount);
            number("TileWidth", info->TileWidth);
            number("TileHeight", info->TileHeight);
            number("TileAcross", info->TileAcross);
            number("TileDown", info->TileDown);
            number("EdgeTileWidth", info->EdgeTileWidth);
            number("EdgeTileHeight", info->EdgeTileHeight);
        } else {
            number("StripCount", info->StripCount);
        }
    }
    if (info->Transparent) {
        text("Transparent", "Yes");
        text("|_  Type", zorImgUtils::getTransparencyName(info->TransparencyType));
        // The colour index is logged only for binary transparency, where a single palette entry
        // marks the transparent pixels.
        if (info->TransparencyType == ZORIMG_TRANSPARENCY_BINARY)
            number("|_  ColorIndex", static_cast<long>(info->TransparentColorIndex));
    }
}

// Always throws, so code after a call to it is not reached. The exception is allocated with new: a
// handler has to catch a pointer, and whoever ends the handling has to delete it.
void zorImgDecoder::notImplemented(const char* operation, const char* className)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_NOT_IMPLEMENTED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              operation, className);
}

void zorImgDecoder::shortRead(const char* streamName, long expected, long read)
{
    // The message holds 32-bit counts.
    auto fit = [](long v) { return static_cast<int>(v > INT_MAX ? INT_MAX : v < 0 ? 0 : v); };
    throw new zorImgException(__FILE__, __LINE__, MSG_SHORT_READ, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              streamName != nullptr ? streamName : "(null)", fit(expected), fit(read));
}
