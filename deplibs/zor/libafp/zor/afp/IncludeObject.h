// The fields that place a resource on a page: Include Object (IOB,
// X'D3AFC3'), Include Page Overlay (IPO, X'D3AFD8') and Include Page
// Segment (IPS, X'D3AF5F'). Offsets are three-byte signed numbers in the
// page's units; rotations are written as MO:DCA rotation codes (0, 90, 180
// and 270 degrees; any other angle as 0).
#ifndef ZOR_AFP_INCLUDEOBJECT_H
#define ZOR_AFP_INCLUDEOBJECT_H

#include "ObjectTriplets.h"

namespace zor {
namespace afp {

class IncludeObject : public StructuredField {
public:
    // 0 Include Page Segment, 1 Include Page Overlay, 2 Include Object.
    enum IncludeType : int { INCLUDE_PAGE_SEGMENT = 0, INCLUDE_PAGE_OVERLAY = 1, INCLUDE_OBJECT = 2 };

    IncludeObject(const char* name, short xOffset, short yOffset, short rotation);
    ~IncludeObject() override = default;

    void setXOffSet(short value) { xOffset = value; }
    void setYOffSet(short value) { yOffset = value; }
    void setRotation(short value) { rotation = value; }
    void setObjectType(ObjectClassificationTriplet::ObjectType value) { objectType = value; }
    void setXOrientation(short value) { xOrientation = value; }
    void setYOrientation(short value) { yOrientation = value; }
    void setXOriginOfObjectContent(short value) { xContentOrigin = value; }
    void setYOriginOfObjectContent(short value) { yContentOrigin = value; }
    void setRefCoordinateSystem(unsigned char value) { refCoordinateSystem = value; }
    void setXoaBase(unsigned char value) { xoaBase = value; }
    void setYoaBase(unsigned char value) { yoaBase = value; }
    void setXoaUnits(unsigned short value) { xoaUnits = value; }
    void setYoaUnits(unsigned short value) { yoaUnits = value; }
    void setSizeType(unsigned char value) { sizeType = value; }
    void setXoaSize(unsigned short value) { xoaSize = value; }
    void setYoaSize(unsigned short value) { yoaSize = value; }
    void setMappingOption(unsigned char value) { mappingOption = value; }
    short getXOffSet() const { return xOffset; }
    short getYOffSet() const { return yOffset; }
    short getRotation() const { return rotation; }
    ObjectClassificationTriplet::ObjectType getObjectType() const { return objectType; }
    short getXOrientation() const { return xOrientation; }
    short getYOrientation() const { return yOrientation; }
    short getXOriginOfObjectContent() const { return xContentOrigin; }
    short getYOriginOfObjectContent() const { return yContentOrigin; }
    unsigned char getRefCoordinateSystem(unsigned char = 0) const { return refCoordinateSystem; }
    unsigned char getXoaBase() const { return xoaBase; }
    unsigned char getYoaBase() const { return yoaBase; }
    unsigned short getXoaUnits() const { return xoaUnits; }
    unsigned short getYoaUnits() const { return yoaUnits; }
    unsigned char getSizeType() const { return sizeType; }
    unsigned short getXoaSize() const { return xoaSize; }
    unsigned short getYoaSize() const { return yoaSize; }
    unsigned char getMappingOption() const { return mappingOption; }

    virtual int getType() { return INCLUDE_OBJECT; }
    // 35 bytes, then the Object Classification, Measurement Units (when
    // units are given), Object Area Size (when a size is given) and Mapping
    // Option triplets. Written once.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Include Object"; }

    // The two bytes of a MO:DCA rotation code.
    static unsigned short rotationCode(int degrees);
    // A signed 16-bit value as a three-byte signed number.
    static void putOffset(unsigned char* at, short value);

private:
    short xOffset;
    short yOffset;
    short rotation;
    ObjectClassificationTriplet::ObjectType objectType = ObjectClassificationTriplet::OT_NONE;
    short xOrientation = 0;
    short yOrientation = 0;
    short xContentOrigin = 0;
    short yContentOrigin = 0;
    unsigned char refCoordinateSystem = 0;
    unsigned char xoaBase = 0;
    unsigned char yoaBase = 0;
    unsigned short yoaUnits = 0;
    unsigned short xoaUnits = 0;
    unsigned char sizeType = 0;
    unsigned short xoaSize = 0;
    unsigned short yoaSize = 0;
    unsigned char mappingOption = 0x20;
    bool tripletsAttached = false;
};

// 24 bytes: name, offsets and the overlay's rotation.
class IncludePageOverlay : public IncludeObject {
public:
    IncludePageOverlay(const char* name, short xOffset, short yOffset, short rotation);
    int getType() override { return INCLUDE_PAGE_OVERLAY; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Include Page Overlay"; }
};

// 22 bytes: name and offsets.
class IncludePageSegment : public IncludeObject {
public:
    IncludePageSegment(const char* name, short xOffset, short yOffset);
    int getType() override { return INCLUDE_PAGE_SEGMENT; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Include Page Segment"; }
};

} // namespace afp
} // namespace zor

#endif
