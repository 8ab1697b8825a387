// The object area of an image or graphics object: Object Area Descriptor
// (OBD: its size and units), Object Area Position (OBP: where it lies and
// how it and its content are turned), Map Image Object (MIO: how image
// content fits it), and the object environment group (BOG ... EOG) that
// holds them with the object's data descriptor.
#ifndef ZOR_AFP_OBJECTAREA_H
#define ZOR_AFP_OBJECTAREA_H

#include "Descriptor.h"
#include "FontColorTriplets.h"
#include "GenericSpool.h"
#include "ObjectTriplets.h"

namespace zor {
namespace afp {

// X'D3A66B': Descriptor Position, Measurement Units and Object Area Size
// triplets, and a Color Specification triplet for a colour space other
// than none and standard OCA.
class ObjectAreaDescriptor : public Descriptor {
public:
    ObjectAreaDescriptor(unsigned char positionId, unsigned char xBase, unsigned char yBase, unsigned short xUnits,
                         unsigned short yUnits, unsigned char sizeType, unsigned short xExtent, unsigned short yExtent,
                         long color, ColorSpecificationTriplet::ColorSpace colorSpace);
    ~ObjectAreaDescriptor() override = default;

    void setDescriptorPositioId(unsigned char value) { positionId = value; }
    unsigned char getDescriptorPositioId() const { return positionId; }
    void setSizeType(unsigned char value) { sizeType = value; }
    unsigned char getSizeType() const { return sizeType; }
    void setColor(long value) { color = value; }
    long getColor() const { return color; }
    void setColorSpace(ColorSpecificationTriplet::ColorSpace value) { colorSpace = value; }
    ColorSpecificationTriplet::ColorSpace getColorSpace() const { return colorSpace; }

    int addDescriptorPositionTriplet();
    int addMeasurementUnitsTriplet();
    int addObjectAreaSizeTriplet();
    int addColorSpecificationTriplet();

    // Attaches the triplets and writes the field; written once.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Object Area Descriptor"; }

private:
    unsigned char positionId;
    unsigned char sizeType;
    long color;
    ColorSpecificationTriplet::ColorSpace colorSpace;
    DescriptorPositionTriplet* positionTriplet = nullptr;
    MeasurementUnitsTriplet* unitsTriplet = nullptr;
    ObjectAreaSizeTriplet* sizeTriplet = nullptr;
    bool attached = false;
};

// Where an object area lies and how it and its content are turned: what an
// OBP carries and its repeating group writes.
class ObjectAreaPlacement {
public:
    void setXPos(short value) { xPos = value; }
    void setYPos(short value) { yPos = value; }
    void setXRot(unsigned short value) { xRot = value; }
    void setYRot(unsigned short value) { yRot = value; }
    void setXocPos(short value) { xocPos = value; }
    void setYocPos(short value) { yocPos = value; }
    void setXocRot(short value) { xocRot = value; }
    void setYocRot(short value) { yocRot = value; }
    void setRefCSys(unsigned char value) { refCSys = value; }
    short getXPos() const { return xPos; }
    short getYPos() const { return yPos; }
    unsigned short getXRot() const { return xRot; }
    unsigned short getYRot() const { return yRot; }
    short getXocPos() const { return xocPos; }
    short getYocPos() const { return yocPos; }
    short getXocRot() const { return xocRot; }
    short getYocRot() const { return yocRot; }
    unsigned char getRefCSys() const { return refCSys; }

protected:
    short xPos = 0;
    short yPos = 0;
    unsigned short xRot = 0;
    unsigned short yRot = 0;
    short xocPos = 0;
    short yocPos = 0;
    short xocRot = 0;
    short yocRot = 0;
    unsigned char refCSys = 0;
};

// The 23-byte body of the OBP's repeating group.
class ObjectAreaDefinition : public SelfIdentifyingParameter, public ObjectAreaPlacement {
public:
    ObjectAreaDefinition() = default;
    unsigned char evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// The OBP's repeating group: its definitions, without a length of its own.
class ObjectAreaRepeatingGroup : public RepeatingGroup {
public:
    ObjectAreaRepeatingGroup() = default;
    void addObjectAreaDefinition(ObjectAreaDefinition* definition);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// X'D3AC6B', 32 bytes: the position id and one repeating group. At MO:DCA
// IS/2 positions outside the level's range are moved to its nearest bound.
class ObjectAreaPosition : public StructuredField, public ObjectAreaPlacement {
public:
    ObjectAreaPosition() = default;
    ~ObjectAreaPosition() override = default;

    void setObjectPositionId(unsigned char value) { positionId = value; }
    unsigned char getObjectPositionId() const { return positionId; }
    // Not owned: the OBD of the same group, which gives the IS/2 range.
    void setObjectAreaDescriptor(ObjectAreaDescriptor* value) { descriptor = value; }
    ObjectAreaDescriptor* getObjectAreaDescriptor() const { return descriptor; }

    void addRepeatingGroup(ObjectAreaRepeatingGroup* group);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    int writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    const char* getTitle() const override { return "Object Area Position"; }

private:
    unsigned char positionId = 0;
    ObjectAreaDefinition* definition = nullptr; // held by the group
    ObjectAreaDescriptor* descriptor = nullptr;
};

// X'D3ABFB', 13 bytes: one repeating group with a Mapping Option triplet.
class MapImageObject : public StructuredField {
public:
    explicit MapImageObject(unsigned char mapValue);
    void setMapValue(unsigned char value) { mapValue = value; }
    unsigned char getMapValue() const { return mapValue; }
    void addRepeatingGroup(TripletRepeatingGroup* group);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Map Image Object"; }

private:
    unsigned char mapValue;
};

// BOG, the fields in the order added, EOG. The image object adds OBD, OBP,
// MIO and its Image Data Descriptor, the graphics object OBD, OBP and its
// Graphics Data Descriptor (with addField). Written once, inside the
// object.
class ObjectEnvironmentGroup : public EnvironmentGroup {
public:
    ObjectEnvironmentGroup() = default;
    ~ObjectEnvironmentGroup() override;

    int initialize();
    int finalize();
    // The first call makes the field; every call appends it.
    int addObjectAreaDescriptor(unsigned char positionId, unsigned char xBase, unsigned char yBase,
                                unsigned short xUnits, unsigned short yUnits, unsigned char sizeType,
                                unsigned short xSize, unsigned short ySize, long color,
                                ColorSpecificationTriplet::ColorSpace colorSpace);
    int addObjectAreaPosition(unsigned char positionId, short xPos, short yPos, unsigned short xRot,
                              unsigned short yRot, short xocPos, short yocPos, short xocRot, short yocRot,
                              unsigned char refCSys);
    // X'FF': no MIO.
    int addMapImageObject(unsigned char mappingOption);
    // A data descriptor of the object (IDD, GDD) or any further field,
    // appended with one reference; null is ignored.
    int addField(StructuredField* field);

    ObjectAreaDescriptor* getObjectAreaDescriptor() const { return areaDescriptor; }
    ObjectAreaPosition* getObjectAreaPosition() const { return areaPosition; }
    MapImageObject* getMapImageObject() const { return mapImageObject; }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ObjectAreaDescriptor* areaDescriptor = nullptr;
    ObjectAreaPosition* areaPosition = nullptr;
    MapImageObject* mapImageObject = nullptr;
    ContentList* fields = nullptr;
};

} // namespace afp
} // namespace zor

#endif
