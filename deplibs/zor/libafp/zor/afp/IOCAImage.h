// The IOCA image object of the AFP writer: an image that arrives already
// encoded as an IOCA image segment and is written as Begin Image Object
// (BIM), its object environment group (OBD, OBP, MIO, IDD), the segment cut
// into Image Picture Data fields (IPD) of at most 8,192 bytes, and End
// Image Object (EIM).
#ifndef ZOR_AFP_IOCAIMAGE_H
#define ZOR_AFP_IOCAIMAGE_H

#include <cstdint>

#include "BeginEnd.h"
#include "FontColorTriplets.h"
#include "Image.h"
#include "ObjectArea.h"
#include "SFITemplates.h"

namespace zor {
namespace afp {

// The picture data of one IPD field, at every compliance level.
const unsigned int IPD_CHUNK = 8192;

// 16 bytes: the name's first eight characters, blank-padded, no triplets.
class BeginImageObject : public BeginEndField {
public:
    explicit BeginImageObject(const char* name);
};

class EndImageObject : public BeginEndField {
public:
    explicit EndImageObject(const char* name);
};

// 17 bytes, then IOCA Function Set Identification (function set other than
// X'FF') and Set Bilevel Image Color (function set 10 with a colour other
// than 0, X'FF00' and X'FFFF').
class ImageDataDescriptor : public StructuredField {
public:
    void setUnitBase(unsigned char v) { unitBase = v; }
    void setXResol(unsigned short v) { xResolution = v; }
    void setYResol(unsigned short v) { yResolution = v; }
    void setXSize(unsigned short v) { xSize = v; }
    void setYSize(unsigned short v) { ySize = v; }
    void setIOCA_FCNSET(unsigned char v) { functionSet = v; }
    void setIDDFunctinSet(bool v) { functionSetFlag = v; }
    void setColor(long v) { color = v; }
    unsigned char getUnitBase() const { return unitBase; }
    unsigned short getXResol() const { return xResolution; }
    unsigned short getYResol() const { return yResolution; }
    unsigned short getXSize() const { return xSize; }
    unsigned short getYSize() const { return ySize; }
    unsigned char getIOCA_FCNSET() const { return functionSet; }
    bool getIDDFunctinSet() const { return functionSetFlag; }
    long getColor() const { return color; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char unitBase = 0;
    unsigned short xResolution = 0, yResolution = 0, xSize = 0, ySize = 0;
    unsigned char functionSet = 0xFF;
    bool functionSetFlag = false;
    long color = 0;
};

// The picture data as consecutive IPD fields.
class ImagePictureData : public StructuredField {
public:
    ImagePictureData() = default;
    // A copy of the data; empty data are ignored.
    ImagePictureData(const unsigned char* bytes, uint64_t length);
    // Writes the caller's bytes, which must outlive the field: the image
    // lends its own copy so that picture data are copied once.
    void lend(const unsigned char* bytes, uint64_t length)
    {
        lent = bytes;
        lentLength = length;
    }
    // Writes the data of the image's source instead, read a field at a time.
    void lendSource(ImageDataSource* source) { lentSource = source; }
    // -1 without a stream or without data.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    const unsigned char* lent = nullptr;
    uint64_t lentLength = 0;
    ImageDataSource* lentSource = nullptr;

    int writeSource(DataStream* stream, unsigned short flags);
};

class IOCAImage : public Image {
public:
    IOCAImage() = default;
    IOCAImage(const char* name, const unsigned char* data, uint64_t length, unsigned short x, unsigned short y,
              unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits, unsigned short yUnits,
              unsigned short xRotation, unsigned short yRotation);
    ~IOCAImage() override;
    IOCAImage(const IOCAImage&) = delete;
    IOCAImage& operator=(const IOCAImage&) = delete;

    void setDescriptorPositionId(unsigned char v) { descriptorPositionId = v; }
    void setXoaSize(unsigned short v) { xoaSize = v; }
    void setYoaSize(unsigned short v) { yoaSize = v; }
    void setOAPosID(unsigned char v) { areaPositionId = v; }
    void setXocPos(unsigned short v) { xocPos = v; }
    void setYocPos(unsigned short v) { yocPos = v; }
    void setXocRot(unsigned short v) { xocRot = v; }
    void setYocRot(unsigned short v) { yocRot = v; }
    void setRefCSys(unsigned char v) { refCSys = v; }
    // 255 writes no Map Image Object.
    void setMappingOption(unsigned char v) { mappingOption = v; }
    void setSizeType(unsigned char v) { sizeType = v; }
    void setUnitBase(unsigned char v) { unitBase = v; }
    void setXResol(unsigned short v) { xResolution = v; }
    void setYResol(unsigned short v) { yResolution = v; }
    void setXSize(unsigned short v) { xSize = v; }
    void setYSize(unsigned short v) { ySize = v; }
    void setIOCA_FCNSET(unsigned char v) { functionSet = v; }
    void setIDDFunctinSet(bool v) { functionSetFlag = v; }
    void setColorSpace(ColorSpecificationTriplet::ColorSpace v) { colorSpace = v; }
    unsigned char getDescriptorPositionId() const { return descriptorPositionId; }
    unsigned short getXoaSize() const { return xoaSize; }
    unsigned short getYoaSize() const { return yoaSize; }
    unsigned char getOAPosID() const { return areaPositionId; }
    unsigned short getXocPos() const { return xocPos; }
    unsigned short getYocPos() const { return yocPos; }
    unsigned short getXocRot() const { return xocRot; }
    unsigned short getYocRot() const { return yocRot; }
    unsigned char getRefCSys() const { return refCSys; }
    unsigned char getMappingOption() const { return mappingOption; }
    unsigned char getSizeType() const { return sizeType; }
    unsigned char getUnitBase() const { return unitBase; }
    unsigned short getXResol() const { return xResolution; }
    unsigned short getYResol() const { return yResolution; }
    unsigned short getXSize() const { return xSize; }
    unsigned short getYSize() const { return ySize; }
    unsigned char getIOCA_FCNSET() const { return functionSet; }
    bool getIDDFunctinSet() const { return functionSetFlag; }
    ColorSpecificationTriplet::ColorSpace getColorSpace() const { return colorSpace; }

    int initialize();
    int addObjectEnvironmentGroup();
    int addImagePictureData();
    int finalize();
    // BIM, group, IPD fields, EIM from the values current at the first
    // write. -1 without a stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char descriptorPositionId = 0;
    unsigned short xoaSize = 0, yoaSize = 0;
    unsigned char areaPositionId = 0;
    unsigned short xocPos = 0, yocPos = 0, xocRot = 0, yocRot = 0;
    unsigned char refCSys = 0;
    unsigned char mappingOption = 0;
    unsigned char sizeType = 0;
    unsigned char unitBase = 0;
    unsigned short xResolution = 0, yResolution = 0, xSize = 0, ySize = 0;
    unsigned char functionSet = 0xFF;
    bool functionSetFlag = false;
    ColorSpecificationTriplet::ColorSpace colorSpace = ColorSpecificationTriplet::CS_NONE;

    ContentList* content = nullptr;
    ObjectEnvironmentGroup* environment = nullptr; // held through the content list
    ImagePictureData* pictureData = nullptr;
    bool completed = false;
};

} // namespace afp
} // namespace zor

#endif
