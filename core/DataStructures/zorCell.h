// zorCell: one cell of an AFP IM raster image (kind 3): its bits, its size,
// and the fill rectangle its pattern is repeated over.
#ifndef ZORCELL_H
#define ZORCELL_H

#include <cstdint>

#include "zorGraphicObject.h"
#include "zorSize.h"

struct _zorImgInfo;

class zorCell : public zorGraphicObject {
public:
    zorCell();
    // Copies position, sizes, fill rectangle, data (a private copy),
    // scan-line values, units, scale, reference cell, unique name and
    // mapping option.
    zorCell(const zorCell& other);
    zorCell& operator=(const zorCell&) = delete;
    ~zorCell() override;

    int getType() override { return GOT_CELL; }
    void write(zorVisitor* visitor) override;

    // Sizes 0, no data, scale 1, no reference cell.
    void clear();
    // Keeps the pointer (new[]) and frees it with the cell.
    void setData(unsigned char* data, uint64_t length);
    unsigned char* getCellData() const { return data; }
    uint64_t getDataLength() const { return dataLength; }
    // Pels.
    void setCellSize(tagSIZE s) { cellSize = s; }
    tagSIZE getCellSize() const { return cellSize; }
    void setFillRectWidth(int64_t w) { fillRect.cx = w; }
    void setFillRectHeight(int64_t h) { fillRect.cy = h; }
    int64_t getFillRectWidth() const { return fillRect.cx; }
    int64_t getFillRectHeight() const { return fillRect.cy; }
    // The cell's pattern repeated over the fill rectangle, taken over.
    void setFillRectData(unsigned char* data, uint64_t length);
    unsigned char* getFillRectData() const { return fillData; }
    uint64_t getFillRectDataLength() const { return fillDataLength; }
    // True when the fill rectangle has a size and differs from the cell.
    bool hasToBeTiled() const;
    void setScanLineCount(int n) { scanLineCount = n; }
    int getScanLineCount() const { return scanLineCount; }
    void setScanLineWidth(int n) { scanLineWidth = n; }
    int getScanLineWidth() const { return scanLineWidth; }
    // The cell this one repeats (not owned).
    void setRefCell(zorCell* c) { refCell = c; }
    zorCell* getRefCell() const { return refCell; }
    void setImageMapOption(unsigned char m) { mapOption = m; }
    unsigned char getImageMapOption() const { return mapOption; }
    void setScale(float s) { scale = s; }
    float getScale() const { return scale; }
    // Copy; null clears.
    void setUniqueName(const char* n);
    char* getUniqueName() const { return uniqueName; }

    // The cell's PDF output picture, built once: 1-bit rows padded to whole
    // bytes, from the fill-rectangle data (fromFillRect) or the cell data.
    void createOPImageForPDF(bool fromFillRect);
    unsigned char* getOPImageBuffer() const { return opBuffer; }
    uint64_t getOPImageLength() const { return opLength; }
    _zorImgInfo* getOPImgInfo() const { return opInfo; }

private:
    unsigned char* data;
    uint64_t dataLength;
    tagSIZE cellSize;
    tagSIZE fillRect;
    unsigned char* fillData;
    uint64_t fillDataLength;
    int scanLineCount;
    int scanLineWidth;
    zorCell* refCell;
    unsigned char mapOption;
    float scale;
    char* uniqueName;
    unsigned char* opBuffer = nullptr;
    uint64_t opLength = 0;
    _zorImgInfo* opInfo = nullptr;
};

#endif
