#include "zorCell.h"

#include <cstring>

#include "zorUtils.h"
#include "zorVisitor.h"

zorCell::zorCell()
    : data(nullptr), dataLength(0), cellSize{0, 0}, fillRect{0, 0}, fillData(nullptr),
      fillDataLength(0), scanLineCount(0), scanLineWidth(0), refCell(nullptr), mapOption(0),
      scale(1.0f), uniqueName(nullptr)
{
}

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
}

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

void zorCell::setData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(data, dataLength, d, length);
}

void zorCell::setFillRectData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(fillData, fillDataLength, d, length);
}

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
