/*
 * Implements the objects that a writer turns into AFP. Each write() calls the writer's operation
 * for its own class and returns that result, so the caller needs only a base pointer. Images own
 * copies of their data and name, while an overlay owns its name and, through its base, the object
 * it carries; the destructors release them.
 */
#include "zorImgAFPObjects.h"

#include "zorImgVisitor.h"
#include "zorString.h"

#include <cstring>

namespace {

// Replaces an owned array with a copy of length bytes (none for null).
void copyBytes(unsigned char** target, unsigned long* targetLength, const unsigned char* bytes, unsigned long length)
{
    // The old array goes before the copy is made, so bytes must not point into it, as a pointer
    // from getData() would.
    delete[] *target;
    *target = nullptr;
    *targetLength = 0;
    if (bytes == nullptr)
        return;
    *target = new unsigned char[length > 0 ? length : 1];
    // Empty but non-null input still leaves a one-byte array with length 0, which callers can tell
    // from null.
    if (length > 0)
        memcpy(*target, bytes, length);
    *targetLength = length;
}

void copyName(zorString** target, const char* text)
{
    // The old name is deleted first, so text must not come from getName() of the same object.
    delete *target;
    *target = text != nullptr ? new zorString(text) : nullptr;
}

} // namespace

zorImgAFPGO::zorImgAFPGO()
    : absXPos(0), absYPos(0), colorSpace(ZORIMG_COLORSPACE_RGB), resUnit(1), resolution(0), yResolution(0)
{
}

zorImgAFPGO::~zorImgAFPGO() {}

zorImgAFPImage::zorImgAFPImage()
    : imageSize{0, 0}, presentationArea{0, 0}, data(nullptr), dataLength(0), sfiData(nullptr), sfiDataLength(0),
      imageType(ZORIMG_IMGTYPE_RAW), name(nullptr)
{
}

zorImgAFPImage::~zorImgAFPImage()
{
    delete[] data;
    delete[] sfiData;
    delete name;
}

int zorImgAFPImage::write(zorImgVisitor* visitor)
{
    return visitor->writeImage(this);
}

void zorImgAFPImage::setData(const unsigned char* bytes, unsigned long length)
{
    copyBytes(&data, &dataLength, bytes, length);
}

void zorImgAFPImage::setSFIData(const unsigned char* bytes, unsigned long length)
{
    copyBytes(&sfiData, &sfiDataLength, bytes, length);
}

void zorImgAFPImage::setName(const char* text)
{
    copyName(&name, text);
}

const char* zorImgAFPImage::getName() const
{
    return name != nullptr ? name->getValue() : nullptr;
}

zorImgAFPIOCAImage::zorImgAFPIOCAImage()
    : compressionType(ZORIMG_COMPRESSION_UNCOMPRESSED), bitsPerPixel(1), recId(RECID_RIDIC), fillOrder(1)
{
}

int zorImgAFPIOCAImage::write(zorImgVisitor* visitor)
{
    // Overrides the plain image's version, so the writer receives the compression, depth and
    // recording fields as well.
    return visitor->writeIOCAImage(this);
}

zorImgAFPPS::zorImgAFPPS() : resUnit(1), resolution(0), yResolution(0), size{0, 0}, object(nullptr) {}

zorImgAFPPS::~zorImgAFPPS()
{
    delete object;
}

void zorImgAFPPS::setObject(zorImgAFPGO* value)
{
    // Setting the same object again must not delete it and keep a dead pointer.
    if (value == object)
        return;
    delete object;
    object = value;
}

zorImgAFPOly::zorImgAFPOly() : name(nullptr) {}

zorImgAFPOly::~zorImgAFPOly()
{
    delete name;
}

int zorImgAFPOly::write(zorImgVisitor* visitor)
{
    return visitor->writeOverlay(this);
}

void zorImgAFPOly::setName(const char* text)
{
    copyName(&name, text);
}

const char* zorImgAFPOly::getName() const
{
    return name != nullptr ? name->getValue() : nullptr;
}
