/*
 * Collects the encoded strips of a TIFF image, each in its own stream, and joins them into one
 * block on request. addStripData stores a strip in a temporary file or in memory, depending on the
 * processor's memory setting, and getEncodedData later reads the strips back in list order. The
 * image also keeps its own copies of the colour arrays and JPEG tables. A separate read stream
 * presents a header and a body held in two places as one run of bytes.
 */
#include "zorImgTIFF.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "zorImgProcessor.h"
#include "zorImgUtils.h"

_zorImgTIFFStrip::~_zorImgTIFFStrip()
{
    if (Stream == nullptr)
        return;
    Stream->close();
    // The name belongs to the stream, so the file is removed after closing but before the stream
    // is deleted.
    if (Stream->getType() == 2 && Stream->getName() != nullptr)
        std::remove(Stream->getName());
    delete Stream;
}

zorImgTIFF::zorImgTIFF(const char* name)
    : zorImgImage(name), rowsPerStrip(0), planarConfig(0), scanLineSize(0), tiffPredictor(0), red(nullptr),
      green(nullptr), blue(nullptr), jpegTables(nullptr), jpegTablesLength(0), strips(nullptr)
{
}

zorImgTIFF::~zorImgTIFF()
{
    delete strips;
    delete[] red;
    delete[] green;
    delete[] blue;
    delete[] jpegTables;
}

// Replaces one colour array with a copy of getColorTableSize() entries, so the table size must be
// settled before a setter is called. Null values or a size of 0 leave the array cleared. The old
// array is freed first, so values must not point into it.
void zorImgTIFF::setColor(unsigned short*& color, const unsigned short* values)
{
    delete[] color;
    color = nullptr;
    int n = getColorTableSize();
    if (values == nullptr || n <= 0)
        return;
    color = new unsigned short[n];
    std::memcpy(color, values, sizeof(unsigned short) * static_cast<size_t>(n));
}

void zorImgTIFF::setRed(const unsigned short* values) { setColor(red, values); }
void zorImgTIFF::setGreen(const unsigned short* values) { setColor(green, values); }
void zorImgTIFF::setBlue(const unsigned short* values) { setColor(blue, values); }

void zorImgTIFF::setJPEGTableData(const void* tables, unsigned int length)
{
    if (tables == nullptr || length == 0)
        return;
    unsigned char* copy = new unsigned char[length];
    std::memcpy(copy, tables, length);
    // Freed only after the copy is made, so the input may be the table already held.
    delete[] jpegTables;
    jpegTables = copy;
    jpegTablesLength = length;
}

// Hands out the held pointer, not a copy: it stays owned by this object and ends with the next
// successful setJPEGTableData. With no tables stored the result is still 1, with null and 0.
int zorImgTIFF::getJPEGTableData(void** tables, unsigned int* length)
{
    if (tables == nullptr || length == nullptr)
        return -1;
    *tables = jpegTables;
    *length = jpegTablesLength;
    return 1;
}

int zorImgTIFF::addStripData(const unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0)
        return -1;
    if (strips == nullptr)
        strips = new zorImgLList<_zorImgTIFFStrip>(true);
    std::unique_ptr<_zorImgTIFFStrip> strip(new _zorImgTIFFStrip());
    // The count before adding gives numbers from 0: the third strip gets 2.
    strip->StripNumber = strips->getCount();
    if (zorImgProcessor::getMemUsage() == ZORIMG_MEM_USAGE_FILE) {
        char path[4096];
        zorImgUtils::getUniqueTempFileName(path, sizeof path);
        strip->Stream = new zorImgFileIOStream(path, ZORIMG_SRM_OPRN_WRITE);
    } else {
        // Sized to the strip: a multi-page output keeps every page's strip
        // until it is finished, and a default buffer would hold far more.
        strip->Stream = new zorImgBufferIOStream("Memory Stream", ZORIMG_SRM_OPRN_READWRITE, length);
    }
    strip->Stream->open();
    strip->Stream->writeBytes(data, length);
    // Until this release the unique_ptr frees the strip, and its stream, if a step above throws.
    strips->add(strip.release());
    return 1;
}

int zorImgTIFF::getStripCount() const
{
    return strips != nullptr ? strips->getCount() : 0;
}

uint64_t zorImgTIFF::getEncodedDataLength() const
{
    uint64_t total = 0;
    if (strips == nullptr)
        return 0;
    for (auto* node = strips->getFirst(); node != nullptr; node = strips->getNext(node))
        total += node->getInfo()->Stream->getDataLength();
    return total;
}

// Returns a new array that the caller must free with delete[]. On -1 neither output is touched.
// Strips of 100 and 50 bytes give a 150-byte block with the second starting at 100.
int zorImgTIFF::getEncodedData(unsigned char** data, unsigned long* length)
{
    uint64_t total = getEncodedDataLength();
    if (strips == nullptr || total == 0 || data == nullptr || length == nullptr)
        return -1;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[total]);
    uint64_t at = 0;
    for (auto* node = strips->getFirst(); node != nullptr; node = strips->getNext(node)) {
        zorImgIOStream* stream = node->getInfo()->Stream;
        unsigned long n = stream->getDataLength();
        // Reading must start at the strip's first byte, wherever earlier writes or reads left the
        // stream.
        stream->setOffset(0);
        long got = n > 0 ? stream->readBytes(buffer.get() + at, n) : 0;
        // A stream that gives fewer bytes leaves zeros rather than old memory.
        if (got < static_cast<long>(n))
            std::memset(buffer.get() + at + (got > 0 ? got : 0), 0, n - static_cast<unsigned long>(got > 0 ? got : 0));
        // Advances by the stated length even after a short read, so later strips keep their places
        // and the total still fits.
        at += n;
    }
    *data = buffer.release();
    *length = static_cast<unsigned long>(total);
    return 1;
}

// The header and body are not copied, so both must outlive the stream. A null pointer counts as
// length 0.
zorImgTIFFStream::zorImgTIFFStream(const char* name, ZORIMG_SRM_OPRN_TYPE type, const unsigned char* header,
                                   int headerLength, const unsigned char* body, uint64_t bodyLength)
    : zorImgIOStream(name, type), Header(header), HeaderLength(headerLength > 0 && header != nullptr ? headerLength : 0),
      Body(body), BodyLength(body != nullptr ? bodyLength : 0), Position(0)
{
    DataLength = static_cast<unsigned long>(static_cast<uint64_t>(HeaderLength) + BodyLength);
}

// Serves a read that may cross from header to body. With an 8-byte header, Position 4 and count
// 10, it copies 4 header bytes, then 6 body bytes, and leaves Position at 14. At the end it
// returns 0.
long zorImgTIFFStream::readBytes(unsigned char* dst, unsigned long count)
{
    if (dst == nullptr || count == 0)
        return 0;
    unsigned long copied = 0;
    const uint64_t headerLength = static_cast<uint64_t>(HeaderLength);
    if (Position < headerLength) {
        uint64_t n = headerLength - Position < count ? headerLength - Position : count;
        std::memcpy(dst, Header + Position, static_cast<size_t>(n));
        Position += n;
        copied = static_cast<unsigned long>(n);
    }
    if (copied == count)
        return static_cast<long>(count);
    const uint64_t end = headerLength + BodyLength;
    if (Position >= headerLength && Position < end) {
        uint64_t n = end - Position < count - copied ? end - Position : count - copied;
        // Position counts from the start of the header, so the header length is taken off to index
        // the body.
        std::memcpy(dst + copied, Body + (Position - headerLength), static_cast<size_t>(n));
        Position += n;
        copied += static_cast<unsigned long>(n);
    }
    return static_cast<long>(copied);
}
