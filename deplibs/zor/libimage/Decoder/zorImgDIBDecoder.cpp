/*
 * Turns a bitmap block held in memory into a description, a colour table and rows of pixels.
 * Construction wraps the buffer in a stream and parses the header at once, so the other calls find
 * the description ready. Each row is found by its number, computed from the stored row size, and
 * is then greyed, expanded, converted or copied depending on the depth and the parameters. The
 * description tells what rows look like to the reader, while storedRowSize tells what lies in the
 * buffer; after greyRows the two differ. decode, an encoder reading row by row and getEncodedData
 * share the same row position, which rewindRows resets.
 */
#include "zorImgDIBDecoder.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgInputStream.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

namespace {
const long HEADER_SIZE = 40;

// Puts the value together byte by byte, so neither the alignment of p nor the byte order of the
// machine matters. The bytes 28 00 00 00 (hex) give 40.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

zorImgDIBDecoder::zorImgDIBDecoder(unsigned char* data, unsigned long length)
    : zorImgDecoder(data, length), stream(nullptr), lineNumber(-1)
{
    open(data, length);
}

zorImgDIBDecoder::zorImgDIBDecoder(const char*) : zorImgDecoder(), stream(nullptr), lineNumber(-1)
{
    notImplemented("zorImgDIBDecoder(char *pcFileNamePar)", "zorImgDIBDecoder");
}

zorImgDIBDecoder::zorImgDIBDecoder(_zorImgInfo* description, unsigned char* data, unsigned long length)
    : zorImgDecoder(description, data, length), stream(nullptr), lineNumber(-1)
{
    open(data, length);
}

zorImgDIBDecoder::~zorImgDIBDecoder()
{
    delete stream;
}

// Shared by both memory constructors. The stream must exist before readHeader, which returns
// without a description when there is none.
void zorImgDIBDecoder::open(unsigned char* data, unsigned long length)
{
    zorImgLogger::traceCall("zorImgDIBDecoder", "zorImgDIBDecoder");
    if (data == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_DIB, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    setSrcType(ZORIMG_SRCDEST_MEMORY);
    stream = new zorImgBufferStream("", data, length);
    try {
        readHeader();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete stream;
        stream = nullptr;
        throw;
    }
}

bool zorImgDIBDecoder::isDIB(const unsigned char* data, unsigned long length)
{
    // The length is tested before le32 touches the first four bytes. Only the size field is
    // compared, so a true result does not vouch for the depth or the dimensions.
    return data != nullptr && length >= HEADER_SIZE && le32(data) == HEADER_SIZE;
}

// The block holds one image, so whatever page is asked for becomes page 0, and the next row read
// is the first.
void zorImgDIBDecoder::setPageNumber(int)
{
    pageNumber = 0;
    lineNumber = -1;
}

void zorImgDIBDecoder::readHeader()
{
    zorImgLogger::traceCall("zorImgDIBDecoder", "readHeader");
    if (stream == nullptr)
        return;
    unsigned char header[HEADER_SIZE];
    // Going back to the start lets the header be read again at any time. The read leaves the
    // stream just behind the header, where readColorTable expects it.
    stream->setOffset(0);
    if (stream->readBytes(header, HEADER_SIZE) != HEADER_SIZE)
        shortRead(stream->getName(), HEADER_SIZE, static_cast<long>(stream->getDataLength()));
    // Pointers handed out earlier by getInfo or getImgInfo become invalid here.
    delete info;
    info = new _zorImgInfo();
    info->Type = ZORIMG_IMGTYPE_DIB;
    info->Width = static_cast<int32_t>(le32(header + 4));
    info->Height = static_cast<int32_t>(le32(header + 8));
    info->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    info->FillOrder = 1;
    int depth = header[14] | header[15] << 8;
    info->BitsPerPixel = depth;
    if (depth < 8) {
        info->BitsPerSample = depth;
        info->SamplesPerPixel = 1;
    } else {
        // 24 bits give 3 samples of 8 bits, 32 bits give 4 samples of 8. Depths below 8 took the
        // other branch, since dividing them by 8 would give 0 samples and then a division by zero.
        info->SamplesPerPixel = depth / 8;
        info->BitsPerSample = depth / info->SamplesPerPixel;
    }
    // Pixels per metre to dots per inch.
    info->XResolution = zorImgUtils::roundOff(static_cast<float>(le32(header + 24)) / 39.37f);
    // 2835 pixels per metre is about 72 dots per inch. The horizontal value decides on the
    // fallback below, which replaces both.
    info->YResolution = zorImgUtils::roundOff(static_cast<float>(le32(header + 28)) / 39.37f);
    if (info->XResolution <= 0) {
        int fallback = static_cast<int>(zorImgProcessor::getDefaultInputImageResolution());
        info->XResolution = fallback;
        info->YResolution = fallback;
    }
    // The count follows from the depth, not from the header's own colour fields. pixelOffset
    // relies on it to find the first row.
    info->ColorCount = zorImgDIBUtils::getDIBNumColors(depth);
    if (info->ColorCount > 0)
        readColorTable();
    info->Photometric = getPhotometric();
    logImageInfo();
}

void zorImgDIBDecoder::readColorTable()
{
    delete[] colorTable;
    // The entries start zeroed, and the size is set along with the pointer because the base class
    // uses the two together.
    colorTable = new _zorRGBQuad[info->ColorCount]();
    colorTableSize = info->ColorCount;
    int bytes = 4 * info->ColorCount;
    // Kept so that a short read can report how many bytes were left for the table rather than the
    // length of the block.
    long before = static_cast<long>(stream->getOffset());
    if (stream->readBytes(reinterpret_cast<unsigned char*>(colorTable), bytes) != bytes)
        shortRead(stream->getName(), bytes, static_cast<long>(stream->getDataLength()) - before);
}

// Gives 2 for 24-bit colour, 3 for a 4-bit or 8-bit palette, and otherwise 1 when the first
// palette entry is black, else 0. For 1-bit images this decides which bit value readNextLine uses
// for padding.
int zorImgDIBDecoder::getPhotometric()
{
    if (info == nullptr)
        return 0;
    if (info->BitsPerPixel == 24)
        return 2;
    if (colorTable == nullptr || info->ColorCount <= 0)
        return 0;
    if (info->BitsPerPixel == 4 || info->BitsPerPixel == 8)
        return 3;
    const _zorRGBQuad& first = colorTable[0];
    return first.Blue == 0 && first.Green == 0 && first.Red == 0 ? 1 : 0;
}

bool zorImgDIBDecoder::expandsPalette() const
{
    // The parameters arrive with decode, so rows read before any decode keep their palette
    // indices.
    return parameters != nullptr && parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1 &&
           colorTable != nullptr && info->BitsPerPixel != 24 && info->BitsPerPixel != 32;
}

bool zorImgDIBDecoder::convertsCMYK() const
{
    return parameters != nullptr && parameters[ZORIMG_PARAM_CONVERT_CMYK_TO_RGB].IntValue == 1 &&
           info->BitsPerPixel == 32;
}

int zorImgDIBDecoder::getDecodeBPS()
{
    if (info == nullptr)
        return -1;
    return expandsPalette() || convertsCMYK() ? 24 : info->BitsPerPixel;
}

int zorImgDIBDecoder::getScanLineSize()
{
    // The size of a row as readNextLine delivers it, not as stored: 10 pixels of 4 bits take 5
    // bytes, but 30 once the palette is expanded.
    if (info == nullptr)
        return -1;
    int64_t size = rowBytes(info->Width, getDecodeBPS());
    return size <= INT_MAX ? static_cast<int>(size) : -1;
}

int64_t zorImgDIBDecoder::storedRowSize() const
{
    // A greyed bitmap describes itself as 8-bit but still lies in the buffer as 24-bit: 100 pixels
    // are read as 300 bytes and given as 100.
    return rowBytes(info->Width, greyed ? 24 : info->BitsPerPixel);
}

int64_t zorImgDIBDecoder::pixelOffset() const
{
    // With a two-entry colour table the rows start at 40 + 4 * 2 = 48.
    return HEADER_SIZE + 4 * static_cast<int64_t>(info->ColorCount);
}

void zorImgDIBDecoder::mapRows(const unsigned char table[256])
{
    std::memcpy(rowMap, table, sizeof rowMap);
    mapped = true;
}

bool zorImgDIBDecoder::greyRows()
{
    // A second call is harmless: the depth already says 8, but greyed lets it through to set the
    // same values again.
    if (info == nullptr || (info->BitsPerPixel != 24 && !greyed))
        return greyed;
    greyed = true;
    info->BitsPerPixel = 8;
    info->BitsPerSample = 8;
    info->SamplesPerPixel = 1;
    info->Photometric = 1;
    info->ColorCount = 0;
    return true;
}

// Gives 1 for a row, 0 when there are no more and -1 when there is nothing to read from or into.
// The caller's row must hold getScanLineSize bytes.
int zorImgDIBDecoder::readNextLine(unsigned char* row)
{
    if (stream == nullptr || info == nullptr || row == nullptr)
        return -1;
    int64_t stored = storedRowSize();
    int next = 0;
    if (stepRow("zorImgDIBDecoder", info, stored, lineNumber, next) == 0)
        return 0;
    // Rows lie one after the other behind the colour table.
    int64_t at = pixelOffset() + stored * next;
    if (greyed) {
        colourRow.resize(static_cast<size_t>(stored));
        readAt(stream, at, stored, colourRow.data());
        for (int32_t x = 0; x < info->Width; ++x)
            zorImgUtils::rgb2gs(colourRow[3 * x], colourRow[3 * x + 1], colourRow[3 * x + 2], &row[x]);
    } else if (expandsPalette()) {
        readExpanded(stream, at, stored, row);
    } else if (convertsCMYK()) {
        requireBytes(stream, at, stored);
        std::vector<unsigned char> cmyk(static_cast<size_t>(stored));
        readAt(stream, at, stored, cmyk.data());
        zorImgDIBUtils::convertCMYKtoRGB(cmyk.data(), row, info->Width);
    } else {
        readAt(stream, at, stored, row);
        if (mapped && info->BitsPerPixel == 8)
            zorImgDIBUtils::mapBytes(row, row, info->Width, rowMap);
        // Ten 1-bit pixels are stored in 2 bytes, leaving 16 - 10 = 6 padding bits. With a
        // non-zero photometric, 0xFF >> 2 sets the low six bits; otherwise 0xFF << 6 clears them.
        int pad = static_cast<int>(stored * 8 - static_cast<int64_t>(info->Width) * info->BitsPerPixel);
        if (info->BitsPerPixel == 1 && pad > 0) {
            // The bits past the width read as white.
            unsigned char& last = row[stored - 1];
            if (info->Photometric != 0)
                last = static_cast<unsigned char>(last | (0xFF >> (8 - pad)));
            else
                last = static_cast<unsigned char>(last & (0xFF << pad));
        }
    }
    // Advanced only after the row has been read, so a read that throws leaves the position on the
    // same row.
    lineNumber = next;
    return 1;
}

void zorImgDIBDecoder::decode(zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImgDIBDecoder", "decode");
    if (dib != nullptr) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("Image is already decoded");
        return;
    }
    if (info == nullptr)
        return;
    // A block shorter than its declared rows fails before the bitmap is
    // allocated, so a small buffer never asks for a large one.
    rewindRows();
    decodeByRows(params, storedRowSize());
}

void zorImgDIBDecoder::rewindRows()
{
    // Row sizes that overflow when multiplied come back as the largest 64-bit value, which no
    // buffer can satisfy, so they fail here too.
    if (info != nullptr)
        requireBytes(stream, pixelOffset(), rowsBytes(storedRowSize(), info->Height));
    lineNumber = -1;
}

void zorImgDIBDecoder::getEncodedData(unsigned char** data, unsigned long* length)
{
    zorImgLogger::traceCall("zorImgDIBDecoder", "getEncodedData");
    if (data == nullptr || length == nullptr)
        return;
    *data = nullptr;
    *length = 0;
    if (stream == nullptr || info == nullptr)
        return;
    if (greyed) {
        // The grey rows as an encoder reads them.
        rewindRows();
        // Negative dimensions count as 0. The allocation is at least one byte, so the caller gets
        // a real array to release even for an empty image.
        const size_t width = info->Width > 0 ? static_cast<size_t>(info->Width) : 0;
        const size_t rows = info->Height > 0 ? static_cast<size_t>(info->Height) : 0;
        std::unique_ptr<unsigned char[]> copy(new unsigned char[width * rows > 0 ? width * rows : 1]);
        for (size_t y = 0; y < rows && readNextLine(copy.get() + y * width) > 0; ++y) {
        }
        // The copy used up the row position, so it is set back for whoever reads rows next.
        rewindRows();
        *data = copy.release();
        *length = static_cast<unsigned long>(width * rows);
        return;
    }
    int depth = info->BitsPerPixel;
    // Other depths give an empty result: length 0 with a one-byte array. The copy holds the rows
    // as stored, without palette expansion or the row map, and belongs to the caller, who releases
    // it with delete[].
    bool known = depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
    int64_t total = known ? rowsBytes(storedRowSize(), info->Height) : 0;
    requireBytes(stream, pixelOffset(), total);
    unsigned char* copy = new unsigned char[total > 0 ? static_cast<size_t>(total) : 1];
    try {
        readAt(stream, pixelOffset(), total, copy);
    } catch (...) {
        // readAt can still throw after the check above, for a total too large for one read, and
        // the array has not yet been handed over.
        delete[] copy;
        throw;
    }
    *data = copy;
    *length = static_cast<unsigned long>(total);
}

void zorImgDIBDecoder::getEncodedBandData(_zorImgBandData*)
{
    notImplemented("getEncodedBandData", "zorImgDIBDecoder");
}

void zorImgDIBDecoder::getEncodedTileData(unsigned char**, unsigned long*, int)
{
    notImplemented("getEncodedTileData", "zorImgDIBDecoder");
}

void zorImgDIBDecoder::decodeTileImage(zorImgParamValue*, int)
{
    notImplemented("decodeTileImage", "zorImgDIBDecoder");
}
