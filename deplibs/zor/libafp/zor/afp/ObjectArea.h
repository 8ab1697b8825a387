// The object area of an image or graphics object and the group that holds
// it: Object Area Descriptor (OBD: size and units), Object Area Position
// (OBP: where the area lies and how it and its content are turned), Map
// Image Object (MIO: how image content fits the area), and the object
// environment group that writes them between its Begin and End fields,
// followed by the object's own descriptor (IDD or GDD).
#ifndef ZOR_AFP_OBJECTAREA_H
#define ZOR_AFP_OBJECTAREA_H

#include <cstdint>

#include "FontColorTriplets.h"
#include "StructuredField.h"

namespace zor {
namespace afp {

class ImageDataDescriptor;
class GraphicsDataDescriptor;

// The Begin and End fields of image and graphics objects: 16 bytes, the
// name's first eight characters (eight EBCDIC blanks without a name), no
// triplets.
class ObjectNameField : public StructuredField {
public:
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    // The template and the info line (%s takes the name) are borrowed.
    ObjectNameField(const char* name, const unsigned char* fieldTemplate, const char* info)
        : fieldTemplate(fieldTemplate), info(info)
    {
        setName(name);
    }

private:
    const unsigned char* fieldTemplate;
    const char* info;
};

// Data cut into consecutive fields of the 8-byte introducer (length set
// to 8 plus the chunk) and at most `chunk` bytes each; a length that is a
// multiple of the chunk has no empty last field. The data are written
// from where they are. The last result; -1 without a stream or data.
int writeInChunks(DataStream* stream, unsigned short flags, const unsigned char* introducer,
                  const unsigned char* data, uint64_t length, unsigned int chunk);

// Unit bases are 0 (ten inches) or 1 (ten centimetres).
class ObjectAreaDescriptor : public StructuredField {
public:
    ObjectAreaDescriptor(unsigned char positionId, unsigned char xUnitBase, unsigned char yUnitBase,
                         unsigned short xUnits, unsigned short yUnits, unsigned char sizeType,
                         unsigned short xExtent, unsigned short yExtent, long color,
                         ColorSpecificationTriplet::ColorSpace colorSpace);
    unsigned short getXUnits() const { return xUnits; }
    unsigned short getXExtent() const { return xExtent; }
    unsigned short getYExtent() const { return yExtent; }

    // The Descriptor Position, Measurement Units and Object Area Size
    // triplets, and a Color Specification triplet for a colour space other
    // than none and standard OCA.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char positionId;
    unsigned char xUnitBase, yUnitBase;
    unsigned short xUnits, yUnits;
    unsigned char sizeType;
    unsigned short xExtent, yExtent;
    long color;
    ColorSpecificationTriplet::ColorSpace colorSpace;
    bool attached = false;
};

// Always 32 bytes: the position id and one 23-byte repeating group.
class ObjectAreaPosition : public StructuredField {
public:
    void setObjectPositionId(unsigned char value) { positionId = value; }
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

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

    // The code byte of a rotation: 0, 90, 180 and 270 degrees (or their
    // codes X'2D00', X'5A00', X'8700'); any other value gives 0.
    static unsigned char rotationCode(unsigned short degrees);

private:
    unsigned char positionId = 0;
    short xPos = 0, yPos = 0;
    unsigned short xRot = 0, yRot = 0;
    short xocPos = 0, yocPos = 0;
    short xocRot = 0, yocRot = 0;
    unsigned char refCSys = 0;
};

// 13 bytes: the field and one repeating group with a Mapping Option
// triplet.
class MapImageObject : public StructuredField {
public:
    explicit MapImageObject(unsigned char value) : mapValue(value) {}
    void setMapValue(unsigned char value) { mapValue = value; }
    unsigned char getMapValue() const { return mapValue; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char mapValue;
};

class ObjectEnvironmentGroup : public Writable {
public:
    ObjectEnvironmentGroup() = default;
    ~ObjectEnvironmentGroup() override;
    ObjectEnvironmentGroup(const ObjectEnvironmentGroup&) = delete;
    ObjectEnvironmentGroup& operator=(const ObjectEnvironmentGroup&) = delete;

    // The first call makes each field; every call returns 0.
    int addObjectAreaDescriptor(unsigned char positionId, unsigned char xUnitBase, unsigned char yUnitBase,
                                unsigned short xUnits, unsigned short yUnits, unsigned char sizeType,
                                unsigned short xExtent, unsigned short yExtent, long color,
                                ColorSpecificationTriplet::ColorSpace colorSpace);
    int addObjectAreaPosition(unsigned char positionId, short x, short y, unsigned short xRotation,
                              unsigned short yRotation, short xContent, short yContent, short xContentRotation,
                              short yContentRotation, unsigned char refCSys);
    // Nothing for the mapping option 255.
    int addMapImageObject(unsigned char mappingOption);
    int addImageDataDescriptor(unsigned char unitBase, unsigned short xResolution, unsigned short yResolution,
                               unsigned short xSize, unsigned short ySize, unsigned char functionSet,
                               bool functionSetFlag, long color);
    // A drawing order subset instruction with its defaults, then the
    // window specification of the first ten values; the last five are
    // kept by the graphics object only.
    int addGraphicsDataDesriptor(unsigned char pictureFrameSize, unsigned char unitBase,
                                 unsigned short xResolution, unsigned short yResolution,
                                 unsigned short imageXYResolution, short left, short right, short bottom,
                                 short top, unsigned char windowFlags, unsigned char processSpecifier,
                                 unsigned char subsetLevel, unsigned char version, unsigned char fieldLength,
                                 unsigned char coordinateFormat);

    // Begin Object Environment Group, the fields in the order added, End
    // Object Environment Group. -1 without a stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ContentList* content = nullptr;
    ObjectAreaDescriptor* descriptor = nullptr; // held through the content list
    ObjectAreaPosition* position = nullptr;
    MapImageObject* mapImage = nullptr;
    ImageDataDescriptor* imageDescriptor = nullptr;
};

} // namespace afp
} // namespace zor

#endif
