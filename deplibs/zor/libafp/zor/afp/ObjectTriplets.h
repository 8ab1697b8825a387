// The triplets that place an object and tell its kind: Measurement Units
// (X'4B'), Object Area Size (X'4C'), Descriptor Position (X'43'), Mapping
// Option (X'04'), Object Classification (X'10'), Medium Orientation (X'68')
// and Resource Object Type (X'21').
#ifndef ZOR_AFP_OBJECTTRIPLETS_H
#define ZOR_AFP_OBJECTTRIPLETS_H

#include "Triplet.h"

namespace zor {
namespace afp {

// Unit bases (0 ten inches, 1 ten centimetres) and units per base.
class MeasurementUnitsTriplet : public Triplet {
public:
    MeasurementUnitsTriplet() = default;
    MeasurementUnitsTriplet(unsigned char xBase, unsigned char yBase, unsigned short xUnits, unsigned short yUnits)
        : xBase(xBase), yBase(yBase), xUnits(xUnits), yUnits(yUnits)
    {
    }
    void setXbase(unsigned char value) { xBase = value; }
    void setYbase(unsigned char value) { yBase = value; }
    void setXunit(unsigned short value) { xUnits = value; }
    void setYunit(unsigned short value) { yUnits = value; }
    unsigned char getXbase() const { return xBase; }
    unsigned char getYbase() const { return yBase; }
    unsigned short getXunit() const { return xUnits; }
    unsigned short getYunit() const { return yUnits; }

    unsigned char evaluateLength() override { return length = sizeof TRP_MEU; }
    int getType() override { return 75; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char xBase = 0;
    unsigned char yBase = 0;
    unsigned short xUnits = 0;
    unsigned short yUnits = 0;
};

// Extents are written as 3-byte numbers whose high byte is 0.
class ObjectAreaSizeTriplet : public Triplet {
public:
    ObjectAreaSizeTriplet() = default;
    ObjectAreaSizeTriplet(unsigned char type, unsigned short x, unsigned short y) : sizeType(type), xSize(x), ySize(y) {}
    void setSizeType(unsigned char value) { sizeType = value; }
    void setXoaSize(unsigned short value) { xSize = value; }
    void setYoaSize(unsigned short value) { ySize = value; }
    unsigned char getSizeType() const { return sizeType; }
    unsigned short getXoaSize() const { return xSize; }
    unsigned short getYoaSize() const { return ySize; }

    unsigned char evaluateLength() override { return length = sizeof TRP_OAS; }
    int getType() override { return 76; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char sizeType = 0;
    unsigned short xSize = 0;
    unsigned short ySize = 0;
};

class DescriptorPositionTriplet : public Triplet {
public:
    DescriptorPositionTriplet() = default;
    explicit DescriptorPositionTriplet(unsigned char id) : positionId(id) {}
    void setDescriptorPositionId(unsigned char id) { positionId = id; }
    unsigned char getDescriptorPositionId() const { return positionId; }

    unsigned char evaluateLength() override { return length = sizeof TRP_DP; }
    int getType() override { return 67; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char positionId = 0;
};

class MappingOptionTriplet : public Triplet {
public:
    explicit MappingOptionTriplet(unsigned char option) : option(option) {}
    void setMappingOption(unsigned char value) { option = value; }
    unsigned char getMappingOption() const { return option; }

    unsigned char evaluateLength() override { return length = sizeof TRP_MO; }
    int getType() override { return 4; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char option;
};

// The registered object identifier 1.3.18.0.4.1.1.nn of a non-OCA object;
// type 0 leaves the object unclassified and the triplet writes nothing.
class ObjectClassificationTriplet : public Triplet {
public:
    enum ObjectType : int {
        OT_NONE = 0,
        OT_EPS = 1,
        OT_TIFF = 2,
        OT_COM_SETUP = 3,
        OT_TAPE_LABEL_SETUP = 4,
        OT_DIB_WINDOWS = 5,
        OT_DIB_OS2 = 6,
        OT_PCX = 7,
        OT_CMT = 8,
        OT_GIF = 9,
        OT_JFIF = 10,
        OT_ANASTAK = 11,
        OT_PDF_PAGE = 12,
        OT_PDF_RESOURCE = 13,
        OT_PCL_PAGE = 14,
        OT_COLOR_PROFILE = 15,
        OT_IOCA_TILE = 16,
        OT_EPS_TRANSPARENCY = 17,
        OT_PDF_PAGE_TRANSPARENCY = 18,
        OT_TRUETYPE = 19,
        OT_TRUETYPE_COLLECTION = 20,
        OT_RAT = 21
    };

    ObjectClassificationTriplet() = default;
    explicit ObjectClassificationTriplet(ObjectType type) : objectType(type) {}
    void setObjectType(ObjectType type);
    ObjectType getObjectType() const { return objectType; }
    // Object class (X'01' a paginated presentation object, X'41' a
    // resource object such as a font) and structure flags (X'DC00': data in
    // Object Container Data fields of a container without an object
    // environment group).
    void setObjectClass(unsigned char value) { objectClass = value; }
    void setStructureFlags(unsigned short value) { structureFlags = value; }

    // 0 (the length byte kept) when unclassified, else 24.
    unsigned char evaluateLength() override;
    int getType() override { return 16; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ObjectType objectType = OT_NONE;
    unsigned char objectClass = 0x01;
    unsigned short structureFlags = 0;
};

class MediumOrientationTriplet : public Triplet {
public:
    // The MO:DCA medium orientation codes, written as they are.
    enum eOrientation : int {
        PORTRAIT = 0,
        LANDSCAPE = 1,
        REVERSE_PORTRAIT = 2,
        REVERSE_LANDSCAPE = 3,
        PORTRAIT_90 = 4,
        LANDSCAPE_90 = 5
    };

    explicit MediumOrientationTriplet(eOrientation value) : orientation(value) {}
    void setMediumOrientation(eOrientation value) { orientation = value; }
    eOrientation getMediumOrientation() const { return orientation; }

    unsigned char evaluateLength() override { return length = sizeof TRP_MOT; }
    int getType() override { return 104; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    eOrientation orientation;
};

// The type byte of the resource a Begin Resource field opens (X'FB' page
// segment, X'FC' overlay, X'FE' form map, X'40' character set, ...).
class ROTTriplet : public Triplet {
public:
    ROTTriplet() = default;
    explicit ROTTriplet(unsigned char type) : resourceType(type) {}

    unsigned char evaluateLength() override { return length = sizeof TRP_ROT; }
    int getType() override { return 33; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char resourceType = 0;
};

} // namespace afp
} // namespace zor

#endif
