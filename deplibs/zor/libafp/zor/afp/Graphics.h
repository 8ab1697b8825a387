// GOCA graphics in AFP: the fields that frame and carry a graphics object
// (Begin and End Graphics Object, the Graphics Data Descriptor with its two
// control instructions, Graphics Data with the drawing orders) and
// zor::afp::GOCA, the object itself.
//
// A graphics object is written as BGR, its object environment group (OBD,
// OBP, GDD), Graphics Data fields of at most 8,192 bytes, EGR. Each
// Graphics Data field opens with its own Begin Segment order, whose length
// counts the bytes that follow it in the field, and a Set Background Mix
// order.
#ifndef ZOR_AFP_GRAPHICS_H
#define ZOR_AFP_GRAPHICS_H

#include "BeginEnd.h"
#include "FontColorTriplets.h"
#include "ObjectArea.h"
#include "SFITemplates.h"
#include "StructuredField.h"

namespace zor {
namespace afp {

class GOCAOrder;
class BeginSegmentOrder;
class ObjectEnvironmentGroup;

// The byte templates of the two instructions: the instruction's own length
// first, the instruction after it.
extern const unsigned char G_GDDSFI_DOS[10];
extern const unsigned char G_GDDSFI_WS[21];

// The largest Graphics Data field, its 8-byte introducer included.
const unsigned short GRAPHICS_DATA_LIMIT = 8192;

class GraphicsData : public StructuredField {
public:
    GraphicsData() { setTotalLength(8); }
    // Counts the order's length (evaluated now) and takes a reference.
    void addOrder(GOCAOrder* order);
    void setOrderCount(int value) { orderCount = value; }
    int getOrderCount() const { return orderCount; }
    // The introducer, then the orders; -2 after the introducer without
    // any order.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    int orderCount = 0;
};

class ControlInstruction : public SelfIdentifyingParameter {
public:
    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return 0; }
    using Writable::write;
};

// Drawing order subset: the GOCA level the orders keep to.
class DOSControlInstruction : public ControlInstruction {
public:
    void setProcessSpecifier(unsigned char v) { processSpecifier = v; }
    void setSubsetLevel(unsigned char v) { subsetLevel = v; }
    void setVersion(unsigned char v) { version = v; }
    void setFieldLength(unsigned char v) { fieldLength = v; }
    void setCoordinateFormat(unsigned char v) { coordinateFormat = v; }
    unsigned char getProcessSpecifier() const { return processSpecifier; }
    unsigned char getSubsetLevel() const { return subsetLevel; }
    unsigned char getVersion() const { return version; }
    unsigned char getFieldLength() const { return fieldLength; }
    unsigned char getCoordinateFormat() const { return coordinateFormat; }
    unsigned char evaluateLength() override { return length = 9; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char processSpecifier = 0xB0;
    unsigned char subsetLevel = 2;
    unsigned char version = 0;
    unsigned char fieldLength = 1;
    unsigned char coordinateFormat = 0;
};

// Window specification: the drawing space's units and the window on it.
class WSControlInstruction : public ControlInstruction {
public:
    WSControlInstruction(unsigned char pictureFrameSize, unsigned char unitBase, unsigned short xResolution,
                         unsigned short yResolution, unsigned short imageXYResolution, short left, short right,
                         short bottom, short top, unsigned char flags);
    void setPictureFrameSize(unsigned char v) { pictureFrameSize = v; }
    void setUnitBase(unsigned char v) { unitBase = v; }
    void setXResolution(unsigned short v) { xResolution = v; }
    void setYResolution(unsigned short v) { yResolution = v; }
    void setImageXYResolution(unsigned short v) { imageXYResolution = v; }
    void setLeftEdgeOfWindow(short v) { left = v; }
    void setRightEdgeOfWindow(short v) { right = v; }
    void setBottomEdgeOfWindow(short v) { bottom = v; }
    void setTopEdgeOfWindow(short v) { top = v; }
    void setFlags(unsigned char v) { flags = v; }
    unsigned char getPictureFrameSize() const { return pictureFrameSize; }
    unsigned char getUnitBase() const { return unitBase; }
    unsigned short getXResolution() const { return xResolution; }
    unsigned short getYResolution() const { return yResolution; }
    unsigned short getImageXYResolution() const { return imageXYResolution; }
    short getLeftEdgeOfWindow() const { return left; }
    short getRightEdgeOfWindow() const { return right; }
    short getBottomEdgeOfWindow() const { return bottom; }
    short getTopEdgeOfWindow() const { return top; }
    unsigned char getFlags() const { return flags; }
    unsigned char evaluateLength() override { return length = 20; }
    // The stream's result.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char pictureFrameSize, unitBase;
    unsigned short xResolution, yResolution, imageXYResolution;
    short left, right, bottom, top;
    unsigned char flags;
};

class GraphicsDataDescriptor : public StructuredField {
public:
    GraphicsDataDescriptor() { setTotalLength(8); }
    void addControlInstruction(ControlInstruction* instruction);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// 16 bytes: the name's first eight characters, blank-padded, no triplets.
class BeginGraphicsObject : public BeginEndField {
public:
    explicit BeginGraphicsObject(const char* name);
};

class EndGraphicsObject : public BeginEndField {
public:
    explicit EndGraphicsObject(const char* name);
};

// One GOCA graphics object on a page.
class GOCA : public Writable {
public:
    // Name; object area position, unit bases, units per unit base and
    // rotation (also the content's origin and rotation); the window
    // specification; the drawing order subset values.
    GOCA(const char* name, unsigned short xPosition, unsigned short yPosition, unsigned char xBase,
         unsigned char yBase, unsigned short xUnits, unsigned short yUnits, unsigned short xRotation,
         unsigned short yRotation, unsigned char pictureFrameSize, unsigned char unitBase,
         unsigned short xResolution, unsigned short yResolution, unsigned short imageXYResolution, short left,
         short right, short bottom, short top, unsigned char windowFlags, unsigned char processSpecifier,
         unsigned char subsetLevel, unsigned char version, unsigned char fieldLength,
         unsigned char coordinateFormat);
    ~GOCA() override;
    GOCA(const GOCA&) = delete;
    GOCA& operator=(const GOCA&) = delete;

    // The seventh value reaches no field.
    void setObjectAreaDescriptorDetails(unsigned char descriptorPositionId, unsigned short xExtent,
                                        unsigned short yExtent, long color, unsigned char areaPositionId,
                                        unsigned char refCSys, unsigned char unused, unsigned char sizeType,
                                        unsigned char unitBase, ColorSpecificationTriplet::ColorSpace colorSpace);

    void setName(const char* name);
    const char* getName() const { return name; }
    void setXPosition(unsigned short v) { xPosition = v; }
    void setYPsotion(unsigned short v) { yPosition = v; }
    void setXBase(unsigned char v) { xBase = v; }
    void setYBase(unsigned char v) { yBase = v; }
    void setXUnits(unsigned short v) { xUnits = v; }
    void setYUnits(unsigned short v) { yUnits = v; }
    void setXRotation(unsigned short v) { xRotation = v; }
    void setYRotation(unsigned short v) { yRotation = v; }
    unsigned short getXPosition() const { return xPosition; }
    unsigned short getYPsotion() const { return yPosition; }
    unsigned char getXBase() const { return xBase; }
    unsigned char getYBase() const { return yBase; }
    unsigned short getXUnits() const { return xUnits; }
    unsigned short getYUnits() const { return yUnits; }
    unsigned short getXRotation() const { return xRotation; }
    unsigned short getYRotation() const { return yRotation; }

    // The orders of the closed fields; getOrderCount adds the open field's,
    // the Begin Segment and Set Background Mix orders included.
    void setOrderCount(int value) { orderCount = value; }
    int getOrderCount() const;

    // Takes a reference; a Graphics Data field that the order would carry
    // past 8,192 bytes is closed and the next one opened.
    void addOrder(GOCAOrder* order);

    int initialize();
    int finalize();
    int addObjectEnvironmentGroup();
    // Placement 2 appends, any other value puts the field first.
    void addStructuredField(StructuredField* field, unsigned char placement);

    // Completes the object (once) and writes it from its first field.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    void openField(unsigned char flag2);
    void closeField();

    char* name = nullptr;
    unsigned short xPosition, yPosition;
    unsigned char xBase, yBase;
    unsigned short xUnits, yUnits;
    unsigned short xRotation, yRotation;
    short xContent, yContent, xContentRotation, yContentRotation;
    unsigned char descriptorPositionId = 0;
    unsigned short xExtent = 0, yExtent = 0;
    long color = 0;
    ColorSpecificationTriplet::ColorSpace colorSpace = ColorSpecificationTriplet::CS_NONE;
    unsigned char sizeType = 0;
    unsigned char areaPositionId = 0;
    unsigned char refCSys = 0;
    unsigned char pictureFrameSize, unitBase;
    unsigned short xResolution, yResolution, imageXYResolution;
    short left, right, bottom, top;
    unsigned char windowFlags;
    unsigned char processSpecifier, subsetLevel, version, fieldLength, coordinateFormat;

    ContentList* content = nullptr;
    ObjectEnvironmentGroup* environment = nullptr;
    GraphicsData* activeField = nullptr;       // held through the content list
    BeginSegmentOrder* beginSegment = nullptr; // held through the active field
    unsigned short sizeLimit = 0;
    int orderCount = 0;
    bool completed = false;
};

} // namespace afp
} // namespace zor

#endif
