/*
 * Serves uncompressed pixel rows straight out of a memory buffer, placing each row by arithmetic
 * from the image description rather than from any header. The description in info must be in place
 * before rows are read or decoded, since the stored row size, the output depth and the scan line
 * size all derive from it. Rows are read one at a time, with lineNumber remembering the last one
 * delivered, or all together by decode, which checks the data length first and then hands over to
 * the base class's row loop. Band and tile access end in notImplemented.
 */
#include "zorImgRawDataDecoder.h"

#include <climits>
#include <cstring>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgInputStream.h"
#include "zorImgLogger.h"

// The description is copied before the colour table because the table's length is taken from
// info->ColorCount. The caller's table must therefore hold at least ColorCount entries of four
// bytes; with a null table or a count of zero no palette is stored and indices are delivered as
// they are.
zorImgRawDataDecoder::zorImgRawDataDecoder(_zorImgInfo* description, unsigned char* data, unsigned long length,
                                           _zorRGBQuad* table)
    : zorImgDecoder(), stream(nullptr), lineNumber(-1)
{
    zorImgLogger::traceCall("zorImgRawDataDecoder", "zorImgRawDataDecoder");
    if (data == nullptr || length == 0)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_BUFFER, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    if (description == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_INFO, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    setSrcType(ZORIMG_SRCDEST_MEMORY);
    stream = new zorImgBufferStream("", data, length);
    setImgInfo(description);
    if (table != nullptr && info->ColorCount > 0) {
        // The table is kept for palette expansion; getColorTable reports it
        // too, so a caller sees the colours its indices stand for.
        colorTable = new _zorRGBQuad[info->ColorCount];
        std::memcpy(colorTable, table, 4 * static_cast<size_t>(info->ColorCount));
        colorTableSize = info->ColorCount;
    }
}

// Empty data is not rejected at this point; getEncodedData raises MSG_NO_BUFFER for it when the
// bytes are asked for.
zorImgRawDataDecoder::zorImgRawDataDecoder(unsigned char* data, unsigned long length)
    : zorImgDecoder(data, length), stream(new zorImgBufferStream("", data, length)), lineNumber(-1)
{
    setSrcType(ZORIMG_SRCDEST_MEMORY);
}

zorImgRawDataDecoder::zorImgRawDataDecoder(const char*) : zorImgDecoder(), stream(nullptr), lineNumber(-1)
{
    notImplemented("zorImgRawDataDecoder(char *pcFileNamePar)", "zorImgRawDataDecoder");
}

zorImgRawDataDecoder::~zorImgRawDataDecoder()
{
    delete stream;
}

// Replaces any earlier description. Passing null leaves none, after which the size queries and
// readNextLine return -1 and decode returns without a bitmap.
void zorImgRawDataDecoder::setImgInfo(const _zorImgInfo* from)
{
    delete info;
    info = nullptr;
    if (from == nullptr)
        return;
    // Fields not listed below keep their initial value, so a field that row handling comes to
    // depend on must be added to this copy.
    info = new _zorImgInfo();
    info->Width = from->Width;
    info->Height = from->Height;
    info->Compression = from->Compression;
    info->BitsPerPixel = from->BitsPerPixel;
    info->BitsPerSample = from->BitsPerSample;
    info->SamplesPerPixel = from->SamplesPerPixel;
    info->BandCount = from->BandCount;
    info->XResolution = from->XResolution;
    info->YResolution = from->YResolution;
    info->ColorCount = from->ColorCount;
    info->Photometric = from->Photometric;
    info->FillOrder = from->FillOrder;
    info->RelativeResolution = from->RelativeResolution;
    info->Predictor = from->Predictor;
    info->StripCount = from->StripCount;
}

// The page argument is ignored, as there is a single page; the call serves to rewind to the first
// row.
void zorImgRawDataDecoder::setPageNumber(int)
{
    pageNumber = 0;
    lineNumber = -1;
}

// Expansion needs the parameter to be exactly 1, a stored colour table and a depth other than 24
// or 32, whose pixels are already colours. It reads info unchecked, so callers test that for null
// first.
bool zorImgRawDataDecoder::expandsPalette() const
{
    return parameters != nullptr && parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1 &&
           colorTable != nullptr && info->BitsPerPixel != 24 && info->BitsPerPixel != 32;
}

int zorImgRawDataDecoder::getDecodeBPS()
{
    if (info == nullptr)
        return -1;
    return expandsPalette() ? 24 : info->BitsPerPixel;
}

// Size of a row as delivered, not as stored: an 8-bit image with palette expansion on is measured
// at 24 bits per pixel. A size beyond the int range is reported as -1.
int zorImgRawDataDecoder::getScanLineSize()
{
    if (info == nullptr)
        return -1;
    int64_t size = rowBytes(info->Width, getDecodeBPS());
    return size <= INT_MAX ? static_cast<int>(size) : -1;
}

// Uses the stored depth even when the palette is expanded, because offsets into the buffer must
// follow the data as it lies there.
int64_t zorImgRawDataDecoder::storedRowSize() const
{
    return rowBytes(info->Width, info->BitsPerPixel);
}

// Returns 1 for a delivered row, 0 when stepRow has none to give and -1 when the stream,
// description or target is missing. The target must have room for getScanLineSize bytes.
int zorImgRawDataDecoder::readNextLine(unsigned char* row)
{
    if (stream == nullptr || info == nullptr || row == nullptr)
        return -1;
    int64_t stored = storedRowSize();
    int next = 0;
    if (stepRow("zorImgRawDataDecoder", info, stored, lineNumber, next) == 0)
        return 0;
    // With stored rows of 100 bytes, row 3 starts at byte 300. The product is 64-bit, so large
    // images do not overflow an int.
    int64_t at = stored * next;
    if (expandsPalette())
        readExpanded(stream, at, stored, row);
    else
        readAt(stream, at, stored, row);
    // Advanced only after the read, so a read that throws leaves the position on the previous row.
    lineNumber = next;
    return 1;
}

void zorImgRawDataDecoder::decode(zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImgRawDataDecoder", "decode");
    if (info == nullptr)
        return;
    if (dib != nullptr) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("Image is already decoded");
        return;
    }
    // Pixels without bits hold no rows to check the data against: the
    // bitmap of such a description would be made from nothing.
    if (info->BitsPerPixel < 1 && info->Width > 0 && info->Height > 0)
        throw new zorImgException(__FILE__, __LINE__, MSG_UNSUPPORTED_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, static_cast<int>(info->BitsPerPixel), "Raw");
    // Data shorter than its declared rows fails before the bitmap is made.
    requireBytes(stream, 0, rowsBytes(storedRowSize(), info->Height));
    // Rows already taken through readNextLine must not shift the bitmap, so reading restarts
    // before the first row.
    lineNumber = -1;
    decodeByRows(params, storedRowSize());
}

// Hands out a copy of the whole buffer, allocated with new[], which the caller must release with
// delete[]. A null output pointer makes the call return without copying.
void zorImgRawDataDecoder::getEncodedData(unsigned char** data, unsigned long* length)
{
    zorImgLogger::traceCall("zorImgRawDataDecoder", "getEncodedData");
    if (stream == nullptr)
        notImplemented("getEncodedData", "zorImgRawDataDecoder");
    if (stream->getData() == nullptr || stream->getDataLength() == 0)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_BUFFER, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    if (data == nullptr || length == nullptr)
        return;
    *length = stream->getDataLength();
    *data = new unsigned char[*length];
    std::memcpy(*data, stream->getData(), *length);
}

void zorImgRawDataDecoder::getEncodedBandData(_zorImgBandData*)
{
    notImplemented("getEncodedBandData", "zorImgRawDataDecoder");
}

void zorImgRawDataDecoder::getEncodedTileData(unsigned char**, unsigned long*, int)
{
    notImplemented("getEncodedTileData", "zorImgRawDataDecoder");
}

void zorImgRawDataDecoder::decodeTileImage(zorImgParamValue*, int)
{
    notImplemented("decodeTileImage", "zorImgRawDataDecoder");
}
