// The image library's AFP objects: an IOCA image and an overlay carrying one.
// They accept a writer (zorImgVisitor) and call back the writer's operation
// for their own kind.
#ifndef ZORIMGAFPOBJECTS_H
#define ZORIMGAFPOBJECTS_H

#include "zorImgRecords.h"

#include <cstdint>

// Forward declarations are enough, because these classes are used here only through pointers.
class zorImgVisitor;
class zorString;

// Width and height in pixels.
struct zorImgSize {
    long cx;
    long cy;
};

// Abstract base of what an overlay can carry: position, colour space and resolution, with the
// writing left to the derived class.
class zorImgAFPGO {
public:
    zorImgAFPGO();
    // Virtual because zorImgAFPPS deletes its object through a pointer to this base.
    virtual ~zorImgAFPGO();
    // The writer must not be null; the implementations call it without a check.
    virtual int write(zorImgVisitor* visitor) = 0;

    void setAbsXPos(uint16_t value) { absXPos = value; }
    uint16_t getAbsXPos() const { return absXPos; }
    void setAbsYPos(uint16_t value) { absYPos = value; }
    uint16_t getAbsYPos() const { return absYPos; }
    void setColorSpace(ZORIMG_COLORSPACE value) { colorSpace = value; }
    ZORIMG_COLORSPACE getColorSpace() const { return colorSpace; }
    void setResUnit(int value) { resUnit = value; }
    int getResUnit() const { return resUnit; }
    void setResolution(uint16_t value) { resolution = value; }
    uint16_t getResolution() const { return resolution; }
    void setYResolution(uint16_t value) { yResolution = value; }
    // Returns the stored value even when it is 0. The getter of the same name in zorImgAFPPS falls
    // back to the horizontal resolution instead.
    uint16_t getYResolution() const { return yResolution; }

protected:
    uint16_t absXPos;
    uint16_t absYPos;
    ZORIMG_COLORSPACE colorSpace;
    int resUnit;
    // Both resolutions start at 0, so they have to be set before they mean anything.
    uint16_t resolution;  // dots per inch
    uint16_t yResolution;
};

// An image with two separate byte buffers, data and sfiData, each with its own length. Either can
// be absent, in which case its pointer is null and its length 0 after the setter.
class zorImgAFPImage : public zorImgAFPGO {
public:
    zorImgAFPImage();
    ~zorImgAFPImage() override;
    // Copying is barred because two objects would delete the same buffers and name.
    zorImgAFPImage(const zorImgAFPImage&) = delete;
    zorImgAFPImage& operator=(const zorImgAFPImage&) = delete;
    int write(zorImgVisitor* visitor) override;

    void setImageSize(zorImgSize value) { imageSize = value; }
    zorImgSize getImageSize() const { return imageSize; }
    void setPresentationArea(zorImgSize value) { presentationArea = value; }
    zorImgSize getPresentationArea() const { return presentationArea; }
    // Copies length bytes; null leaves no data.
    void setData(const unsigned char* bytes, unsigned long length);
    // The array stays owned by the image and is valid until the next setData() or the image's end.
    unsigned char* getData() const { return data; }
    // Changes only the count, without allocating or copying, so the value must not exceed the
    // bytes really held. A later setData() overwrites it.
    void setDataLength(unsigned long value) { dataLength = value; }
    unsigned long getDataLength() const { return dataLength; }
    void setSFIData(const unsigned char* bytes, unsigned long length);
    unsigned char* getSFIData() const { return sfiData; }
    // The same rule as for setDataLength(): the buffer keeps its size.
    void setSFIDataLength(unsigned long value) { sfiDataLength = value; }
    unsigned long getSFIDataLength() const { return sfiDataLength; }
    void setImageType(ZORIMG_IMGTYPE value) { imageType = value; }
    ZORIMG_IMGTYPE getImageType() const { return imageType; }
    void setName(const char* text);
    // Null when no name is set; otherwise the text belongs to the image and dies with the next
    // setName().
    const char* getName() const;

protected:
    zorImgSize imageSize;
    zorImgSize presentationArea;
    unsigned char* data;
    unsigned long dataLength;
    unsigned char* sfiData;
    unsigned long sfiDataLength;
    ZORIMG_IMGTYPE imageType;
    zorString* name;
};

// Adds what a writer needs to describe the coded pixels. A new image is uncompressed, with 1 bit a
// pixel, RIDIC recording and the most significant bit first. The setters check nothing and do not
// convert the data, so the fields must match the bytes given to setData().
class zorImgAFPIOCAImage : public zorImgAFPImage {
public:
    // IOCA recording algorithm.
    enum RECID { RECID_RIDIC = 1, RECID_UNPADDED_RIDIC = 4 };

    zorImgAFPIOCAImage();
    int write(zorImgVisitor* visitor) override;

    void setCompressionType(ZORIMG_COMPRESSION value) { compressionType = value; }
    ZORIMG_COMPRESSION getCompressionType() const { return compressionType; }
    void setBitsPerPixel(int value) { bitsPerPixel = value; }
    int getBitsPerPixel() const { return bitsPerPixel; }
    void setRecId(RECID value) { recId = value; }
    RECID getRecId() const { return recId; }
    // 1 most significant bit first, otherwise least significant first.
    void setFillOrder(uint8_t value) { fillOrder = value; }
    uint8_t getFillOrder() const { return fillOrder; }

protected:
    ZORIMG_COMPRESSION compressionType;
    int bitsPerPixel;
    RECID recId;
    uint8_t fillOrder;
};

// Abstract base of an object that carries one zorImgAFPGO and has a size and resolution of its
// own. These are not passed on to the carried object, so both have to be set.
class zorImgAFPPS {
public:
    zorImgAFPPS();
    virtual ~zorImgAFPPS();
    // A copy would share the carried object, and both destructors would delete it.
    zorImgAFPPS(const zorImgAFPPS&) = delete;
    zorImgAFPPS& operator=(const zorImgAFPPS&) = delete;
    virtual int write(zorImgVisitor* visitor) = 0;

    void setResUnit(int value) { resUnit = value; }
    int getResUnit() const { return resUnit; }
    void setResolution(uint16_t value) { resolution = value; }
    uint16_t getResolution() const { return resolution; }
    // Vertical resolution; 0 takes the horizontal one (square pixels).
    void setYResolution(uint16_t value) { yResolution = value; }
    // With 300 horizontal and 0 vertical this returns 300; with 300 and 600 it returns 600.
    uint16_t getYResolution() const { return yResolution != 0 ? yResolution : resolution; }
    void setSize(zorImgSize value) { size = value; }
    zorImgSize getSize() const { return size; }
    // Destroys the present object and keeps this one.
    void setObject(zorImgAFPGO* value);
    // The object stays owned here, so callers must not delete it; null when none was set.
    zorImgAFPGO* getObject() const { return object; }

protected:
    int resUnit;
    uint16_t resolution; // dots per inch
    uint16_t yResolution;
    zorImgSize size;
    // Owned, and deleted on replacement or destruction, so it must come from new and have no other
    // owner.
    zorImgAFPGO* object;
};

// The concrete carrier, adding only a name. Its write() hands the whole overlay to the writer and
// does not itself write the carried object.
class zorImgAFPOly : public zorImgAFPPS {
public:
    zorImgAFPOly();
    ~zorImgAFPOly() override;
    int write(zorImgVisitor* visitor) override;

    void setName(const char* text);
    // Null until a name is set; the pointer is good until the next setName().
    const char* getName() const;

private:
    zorString* name;
};

#endif
