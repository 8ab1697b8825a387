/*
 * Keeps an image's buffers, names and descriptions and frees them with the object. Setters that
 * take a const pointer store a copy, while those that take a plain pointer pass on the caller's
 * buffer itself, which therefore has to come from new[]. The MD5 id is computed from the buffers
 * on request, so generateMD5Id belongs after the data has been set and has to be called again when
 * the data changes.
 */
#include "zorImageObject.h"

#include <cstring>
#include <new>

#include "zorCell.h"
#include "zorImageSegment.h"
#include "zorCrypter.h"
#include "zorImgRecords.h"
#include "zorSpillFile.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
// Gives a new array that the caller owns, or null when there is nothing to copy, so an empty input
// never leaves a zero-length allocation behind.
unsigned char* copyBytes(const unsigned char* from, uint64_t n)
{
    if (from == nullptr || n == 0)
        return nullptr;
    unsigned char* to = new unsigned char[n];
    std::memcpy(to, from, n);
    return to;
}

} // namespace

zorImageObject::zorImageObject()
    : imageType(IMG_IM), celled(false), simple(true), inlineImage(true), ptocaImage(false),
      rasterizedBlock(false), objectId(-1), imgName(nullptr), uniqueImgName(nullptr),
      actualImgName(nullptr), inputCompression(nullptr), unitBase(0), xResol(0), yResol(0),
      xSize(0), ySize(0), sizeType(0), fullSize{0, 0}, size{0, 0}, refCoordinateSystem(0),
      mappingOption(32), scale(1.0f), flip(0), photometric(0), leftTrim(0), topTrim(0),
      trimSize{0, 0}, functionSet(255), xocaOset(0), yocaOset(0), xocaOrent(0), yocaOrent(0),
      oaPosId(0), xMap(0), yMap(0), xCSizeD(0), yCSizeD(0), descriptorPosition(0),
      iocaBitsPerPixel(0), tileCount(0), transparent(false), transparencyType(TRANSPARENCY_NONE),
      transparentIndex(-1), transparentColor(0), mask(false), maskType(MASK_SOFT),
      maskBuffer(nullptr), maskLength(0), data(nullptr), dataLength(0), compressed(nullptr),
      compressedLength(0), compressedInfo(nullptr), output(nullptr), outputLength(0), outSamples(0),
      outBitsPerSample(0), colorTable(nullptr), colorTableSize(0), handle(nullptr), md5Id(nullptr), cells(nullptr)
{
    setRotation(0, 0);
}

// Buffers made with new[] go with delete[] and single objects with delete; the two forms must
// match how each field was allocated. Fields still null need no test.
zorImageObject::~zorImageObject()
{
    delete[] imgName;
    delete[] uniqueImgName;
    delete[] actualImgName;
    delete[] inputCompression;
    delete[] maskBuffer;
    delete[] data;
    delete[] compressed;
    delete compressedInfo;
    delete[] output;
    delete outputSpill;
    delete[] colorTable;
    delete[] md5Id;
    delete cells;
    delete ipInfo;
    delete opInfo;
    delete trimInfo;
    delete[] trimBuffer;
    delete segments;
    delete bandData;
    delete maskInfo;
    delete trimMaskInfo;
    delete[] trimMask;
    delete hTrimCell;
    delete vTrimCell;
    delete cTrimCell;
}

// The result has to be stored back in the field, since that is the pointer the destructor frees.
void zorImageObject::setImgName(const char* n) { imgName = zorUtils::copyText(imgName, n); }
void zorImageObject::setUniqueImgName(const char* n) { uniqueImgName = zorUtils::copyText(uniqueImgName, n); }
void zorImageObject::setActualImgName(const char* n) { actualImgName = zorUtils::copyText(actualImgName, n); }
void zorImageObject::setInputCompression(const char* n) { inputCompression = zorUtils::copyText(inputCompression, n); }

void zorImageObject::setMaskBuffer(const unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(maskBuffer, maskLength, copyBytes(d, length), length);
}

void zorImageObject::setData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(data, dataLength, d, length);
}

void zorImageObject::setImageBuffer(unsigned char* d)
{
    // No length is passed, so the previous one stays: after 1000 bytes of data the new buffer must
    // hold 1000 bytes as well. Null resets the length to 0.
    zorUtils::takeOverArray(data, dataLength, d, d != nullptr ? dataLength : 0);
}

void zorImageObject::setImageBuffer(const unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(data, dataLength, copyBytes(d, length), length);
}

void zorImageObject::setCompressedData(unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(compressed, compressedLength, d, length);
}

void zorImageObject::setCompressedDataInfo(const _zorImgInfo* info)
{
    _zorImgInfo* copy = nullptr;
    if (info != nullptr) {
        // The copy is made before the old record is deleted, so a failed allocation leaves the
        // object unchanged, and the record already held can itself be passed in. The failure is
        // thrown as text and is caught as const char*.
        copy = new (std::nothrow) _zorImgInfo(*info);
        if (copy == nullptr)
            throw "Unable to allocate info structure for compressed image data";
    }
    delete compressedInfo;
    compressedInfo = copy;
}

void zorImageObject::setOPImageBuffer(const unsigned char* d, uint64_t length)
{
    zorUtils::takeOverArray(output, outputLength, copyBytes(d, length), length);
}

void zorImageObject::setOPImageDescription(int bitsPerPixel, int samples, int bitsPerSample)
{
    // One bit per pixel leaves room for one sample of one bit, so the other two arguments are
    // ignored: 1, 3, 8 stores 1 and 1, while 24, 3, 8 stores 3 and 8.
    if (bitsPerPixel == 1) {
        outSamples = 1;
        outBitsPerSample = 1;
    } else {
        outSamples = samples;
        outBitsPerSample = bitsPerSample;
    }
}

void zorImageObject::setColorTable(const unsigned char* entries, int n)
{
    // n counts entries of 4 bytes, so 256 entries copy 1024 bytes. The cast comes before the
    // multiplication to keep a large n from overflowing int. Zero or a negative n leaves no table
    // and a size of 0.
    uint64_t bytes = n > 0 ? static_cast<uint64_t>(n) * 4 : 0;
    zorUtils::takeOverArray(colorTable, colorTableSize, copyBytes(entries, bytes), bytes != 0 ? n : 0);
}

void zorImageObject::generateMD5Id()
{
    // Takes the compressed data first, as zorImageContentKey does. Without bytes, or when no key
    // comes back, an earlier id stays in place.
    unsigned char* source = compressed != nullptr ? compressed : data;
    uint64_t length = compressed != nullptr ? compressedLength : dataLength;
    if (source == nullptr || length == 0)
        return;
    zorDataCrypter crypter(zorCrypter::MD5);
    char* key = crypter.generateKey(source, length);
    if (key != nullptr) {
        delete[] md5Id;
        md5Id = key;
    }
}

void zorImageObject::addCell(zorCell* cell)
{
    if (cell == nullptr)
        return;
    // The list is made with the first cell, so an image without cells keeps a null pointer here.
    if (cells == nullptr)
        cells = new zorLinkedList<zorCell>(true);
    // The cell receives the units and scale the image has at this moment, so both should be set on
    // the image before its cells are added.
    cell->setUnitsPerInch(getUnitsPerInch());
    cell->setScale(scale);
    cells->add(cell);
}

void zorImageObject::write(zorVisitor* visitor)
{
    // The image produces no output itself; the visitor decides what is written for it.
    if (visitor != nullptr)
        visitor->writeImageObject(this);
}
