// The IM image object of the AFP writer, for IM images that AFP input
// passes through: Begin IM Image (BII), IM Image Output Control (IOC), IM
// Image Input Descriptor (IID), the raster as IM Image Raster Data fields
// (IRD) of at most 32,759 data bytes, or image cells each as an IM Image
// Cell Position (ICP) with its IRD fields, and End IM Image (EII).
#ifndef ZOR_AFP_IMIMAGE_H
#define ZOR_AFP_IMIMAGE_H

#include <cstdint>

#include "BeginEnd.h"
#include "Image.h"
#include "ObjectArea.h"
#include "SFITemplates.h"

namespace zor {
namespace afp {

// The raster bytes of one IRD field: no IRD is longer than 32,767 bytes.
const unsigned int IRD_CHUNK = 32759;

// 16 bytes: the name's first eight characters, blank-padded, no triplets.
class BeginImImageObject : public BeginEndField {
public:
    explicit BeginImImageObject(const char* name);
};

class EndImImageObject : public BeginEndField {
public:
    explicit EndImImageObject(const char* name);
};

// Rotations in degrees: 0, 90, 180 and 270; any other value is written as
// 0.
class ImImageOutputControl : public StructuredField {
public:
    ImImageOutputControl(unsigned short x, unsigned short y, unsigned short xRotation, unsigned short yRotation,
                         unsigned short xMap, unsigned short yMap)
        : x(x), y(y), xRotation(xRotation), yRotation(yRotation), xMap(xMap), yMap(yMap)
    {
    }
    void setXPosition(unsigned short v) { x = v; }
    void setYPosition(unsigned short v) { y = v; }
    void setXRotation(unsigned short v) { xRotation = v; }
    void setYRotation(unsigned short v) { yRotation = v; }
    void setXMap(unsigned short v) { xMap = v; }
    void setYMap(unsigned short v) { yMap = v; }
    unsigned short getXPosition() const { return x; }
    unsigned short getYPosition() const { return y; }
    unsigned short getXRotation() const { return xRotation; }
    unsigned short getYRotation() const { return yRotation; }
    unsigned short getXMap() const { return xMap; }
    unsigned short getYMap() const { return yMap; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short x, y, xRotation, yRotation, xMap, yMap;
};

class ImImageInputDescriptor : public StructuredField {
public:
    ImImageInputDescriptor(unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits,
                           unsigned short yUnits, unsigned short xSize, unsigned short ySize,
                           unsigned short xCellSize, unsigned short yCellSize, unsigned short color)
        : xUnitBase(xUnitBase), yUnitBase(yUnitBase), xUnits(xUnits), yUnits(yUnits), xSize(xSize), ySize(ySize),
          xCellSize(xCellSize), yCellSize(yCellSize), color(color)
    {
    }
    void setXCSizeD(unsigned short v) { xCellSize = v; }
    void setYCSizeD(unsigned short v) { yCellSize = v; }
    void setColor(unsigned short v) { color = v; }
    unsigned short getXCSizeD() const { return xCellSize; }
    unsigned short getYCSizeD() const { return yCellSize; }
    unsigned short getColor() const { return color; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char xUnitBase, yUnitBase;
    unsigned short xUnits, yUnits, xSize, ySize, xCellSize, yCellSize, color;
};

// A cell's place and size in the image and the size of its fill rectangle.
struct ImCellGeometry {
    unsigned short xOffset, yOffset, xSize, ySize, xFill, yFill;
};

class ImImageCellPosition : public StructuredField {
public:
    explicit ImImageCellPosition(const ImCellGeometry& g) : geometry(g) {}
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ImCellGeometry geometry;
};

class ImImageRasterData : public StructuredField {
public:
    // A copy; empty data are ignored.
    ImImageRasterData(const unsigned char* bytes, uint64_t length) { setData(bytes, (unsigned long)length); }
    ImImageRasterData() = default;
    // Writes the caller's bytes, which must outlive the field: the image
    // lends its own copy so that raster data are copied once.
    void lend(const unsigned char* bytes, uint64_t length)
    {
        lent = bytes;
        lentLength = length;
    }
    // -1 without a stream or without data.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    const unsigned char* lent = nullptr;
    uint64_t lentLength = 0;
};

// A cell: its ICP and its IRD fields, no bytes of its own.
class ImImageCell : public StructuredField {
public:
    ImImageCell(unsigned short xOffset, unsigned short yOffset, unsigned short xSize, unsigned short ySize,
                unsigned short xFill, unsigned short yFill)
        : geometry{xOffset, yOffset, xSize, ySize, xFill, yFill}
    {
    }
    void addImImageCellPosition();
    void addRasterData(const unsigned char* bytes, uint64_t length);
    unsigned short getXCOset() const { return geometry.xOffset; }
    unsigned short getYCOset() const { return geometry.yOffset; }
    unsigned short getXCSize() const { return geometry.xSize; }
    unsigned short getYCSize() const { return geometry.ySize; }
    unsigned short getXFilSize() const { return geometry.xFill; }
    unsigned short getYFilSize() const { return geometry.yFill; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ImCellGeometry geometry;
};

class ImImage : public Image {
public:
    // A celled image is constructed without data (null and 0).
    ImImage(const char* name, const unsigned char* data, uint64_t length, unsigned short x, unsigned short y,
            unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits, unsigned short yUnits,
            unsigned short xRotation, unsigned short yRotation);
    ~ImImage() override;
    ImImage(const ImImage&) = delete;
    ImImage& operator=(const ImImage&) = delete;

    void setXMap(unsigned short v) { xMap = v; }
    void setYMap(unsigned short v) { yMap = v; }
    void setXSize(unsigned short v) { xSize = v; }
    void setYSize(unsigned short v) { ySize = v; }
    void setXCSizeD(unsigned short v) { xCellSize = v; }
    void setYCSizeD(unsigned short v) { yCellSize = v; }
    unsigned short getXMap() const { return xMap; }
    unsigned short getYMap() const { return yMap; }
    unsigned short getXSize() const { return xSize; }
    unsigned short getYSize() const { return ySize; }
    unsigned short getXCSizeD() const { return xCellSize; }
    unsigned short getYCSizeD() const { return yCellSize; }

    // One cell with a copy of its raster; cells are written in the order
    // added.
    int addCell(const unsigned char* data, uint64_t length, unsigned short xOffset, unsigned short yOffset,
                unsigned short xSize, unsigned short ySize, unsigned short xFill, unsigned short yFill);

    // BII, IOC, IID, the raster or the cells, EII. -1 without a stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short xMap = 0, yMap = 0, xSize = 0, ySize = 0, xCellSize = 0, yCellSize = 0;
    ContentList* content = nullptr;
    ImImageRasterData* raster = nullptr; // held through the content list
    bool completed = false;
};

} // namespace afp
} // namespace zor

#endif
