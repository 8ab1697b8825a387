/*
 * Holds a raster cell, its bytes and size, together with an optional fill rectangle that has bytes
 * of its own. The cell owns its byte arrays, its name and the image derived for PDF, while the
 * referenced cell is only pointed to. Output goes through a visitor, to which the cell passes
 * itself.
 */
#include "zorCell.h"

#include <algorithm>
#include <cstring>

#include "zorImgRecords.h"
#include "zorUtils.h"
#include "zorVisitor.h"

zorCell::zorCell()
    : data(nullptr), dataLength(0), cellSize{0, 0}, fillRect{0, 0}, fillData(nullptr),
      fillDataLength(0), scanLineCount(0), scanLineWidth(0), refCell(nullptr), mapOption(0),
      scale(1.0f), uniqueName(nullptr)
{
}

// The copy gets its own data bytes and name and shares refCell. It keeps the size of the fill
// rectangle but starts without fill bytes.
zorCell::zorCell(const zorCell& o)
    : zorGraphicObject(o), data(nullptr), dataLength(0), cellSize(o.cellSize), fillRect(o.fillRect),
      fillData(nullptr), fillDataLength(0), scanLineCount(o.scanLineCount),
      scanLineWidth(o.scanLineWidth), refCell(o.refCell), mapOption(o.mapOption), scale(o.scale),
      uniqueName(zorUtils::copyText(static_cast<char*>(nullptr), o.uniqueName))
{
    if (o.data != nullptr && o.dataLength > 0) {
        data = new unsigned char[o.dataLength];
        std::memcpy(data, o.data, o.dataLength);
        dataLength = o.dataLength;
    }
}

zorCell::~zorCell()
{
    delete[] data;
    delete[] fillData;
    delete[] uniqueName;
    delete[] opBuffer;
    delete opInfo;
}

void zorCell::createOPImageForPDF(bool fromFillRect)
{
    // The image is built once; a later call keeps it, even when it asks for the other source.
    if (opBuffer != nullptr)
        return;
    const unsigned char* from = fromFillRect ? fillData : data;
    uint64_t length = fromFillRect ? fillDataLength : dataLength;
    int64_t width = fromFillRect ? fillRect.cx : cellSize.cx;
    int64_t height = fromFillRect ? fillRect.cy : cellSize.cy;
    if (from == nullptr || length == 0 || width <= 0 || height <= 0)
        return;
    // Never more rows than the data holds.
    uint64_t rowBytes = static_cast<uint64_t>((width + 7) / 8);
    // A width of 20 pixels needs 3 bytes per row, so 100 bytes hold 33 rows even if the height
    // says 40.
    uint64_t rows = std::min<uint64_t>(static_cast<uint64_t>(height), length / rowBytes);
    if (rows == 0)
        return;
    uint64_t n = rows * rowBytes;
    unsigned char* copy = new unsigned char[n];
    std::memcpy(copy, from, n);
    _zorImgInfo* info = new _zorImgInfo();
    info->Width = static_cast<int32_t>(width);
    // The number of rows copied, not the cell's stated height, so that the info matches the
    // buffer.
    info->Height = static_cast<int32_t>(rows);
    info->BitsPerPixel = 1;
    info->BitsPerSample = 1;
    info->SamplesPerPixel = 1;
    info->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    zorUtils::takeOver(opInfo, info);
    zorUtils::takeOverArray(opBuffer, opLength, copy, n);
}

// The unique name and the map option survive a clear.
void zorCell::clear()
{
    setData(nullptr, 0);
    setFillRectData(nullptr, 0);
    cellSize = tagSIZE{0, 0};
    fillRect = tagSIZE{0, 0};
    scanLineCount = 0;
    scanLineWidth = 0;
    scale = 1.0f;
    refCell = nullptr;
}

// The array must come from new[], because the destructor releases it with delete[].
void zorCell::setData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(data, dataLength, d, length);
}

void zorCell::setFillRectData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(fillData, fillDataLength, d, length);
}

// A zero side means there is no fill rectangle. Otherwise a difference in one direction is enough:
// a 20 x 10 cell in a 20 x 50 rectangle is tiled.
bool zorCell::hasToBeTiled() const
{
    if (fillRect.cx == 0 || fillRect.cy == 0)
        return false;
    return fillRect.cx != cellSize.cx || fillRect.cy != cellSize.cy;
}

void zorCell::setUniqueName(const char* n)
{
    uniqueName = zorUtils::copyText(uniqueName, n);
}

void zorCell::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeCellObject(this);
}
