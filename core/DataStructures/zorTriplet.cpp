/*
 * Holds a triplet's length, identifier and data, and reads the data through the cursor of a
 * zorBufferStream. Reads first pass area(), which throws when no stream exists, and then use the
 * stream's checked calls. The length byte and the stream's data length are separate values:
 * setting one does not change the other.
 */
#include "zorTriplet.h"

#include <bitset>

#include "zorBufferStream.h"
#include "zorException.h"

const unsigned char zorTriplet::abyTripletIDs[48] = {
    0x01, 0x02, 0x04, 0x10, 0x18, 0x21, 0x22, 0x2D, 0x43, 0x45, 0x4B, 0x4C,
    0x4D, 0x4E, 0x62, 0x65, 0x68, 0x6C, 0x70, 0x71, 0x46, 0x47, 0x24, 0x36,
    0x80, 0x82, 0x1F, 0x20, 0x25, 0x26, 0x50, 0x56, 0x57, 0x58, 0x59, 0x5A,
    0x5E, 0x5D, 0x63, 0x64, 0x6D, 0x21, 0x1D, 0x27, 0x81, 0x8B, 0x8C, 0x91,
};

zorTriplet::zorTriplet() : length(0), id(0), data(nullptr)
{
}

zorTriplet::zorTriplet(unsigned char* raw, unsigned char) : length(0), id(0), data(nullptr)
{
    if (raw == nullptr)
        return;
    // The length byte is taken as given, so raw must hold that many bytes, and at least 2. A
    // length of 5 copies 3 data bytes; 2 or less creates no data area.
    length = raw[0];
    id = raw[1];
    if (length > 2)
        assign(length, id, raw + 2, length - 2);
}

zorTriplet::zorTriplet(unsigned char tripletLength, unsigned char tripletId, unsigned char* bytes)
    : length(tripletLength), id(tripletId), data(nullptr)
{
    // Lengths below 2 would give a negative count, so they pass 0; the array is deleted in that
    // case too.
    setTripletData(bytes, tripletLength > 2 ? tripletLength - 2 : 0);
}

zorTriplet::~zorTriplet()
{
    delete data;
}

void zorTriplet::assign(unsigned char tripletLength, unsigned char tripletId, const unsigned char* bytes,
                        int n)
{
    length = tripletLength;
    id = tripletId;
    zorBufferStream::ensure(data);
    zorBufferStream::copyInto(data, bytes, n);
}

void zorTriplet::setTripletData(unsigned char* bytes, int n)
{
    zorBufferStream::copyInto(data, bytes, n);
    // The array must come from new[], and the caller may not use it afterwards.
    delete[] bytes;
}

unsigned char* zorTriplet::getTripletData()
{
    return area()->getData();
}

int zorTriplet::getTripletDataLength() const
{
    return data != nullptr ? (int)data->getDataLen() : 0;
}

void zorTriplet::setTripletDataLength(unsigned char n)
{
    // Never above the bytes held.
    if ((long)n < zorBufferStream::ensure(data)->getDataLen())
        data->setDataLen(n);
}

void zorTriplet::clear()
{
    length = 0;
    id = 0;
    // The data area itself is kept, so a later assign can reuse it.
    if (data != nullptr)
        data->clearData();
}

bool zorTriplet::isValidTriplet() const
{
    // Tested for every triplet: the table as a set of bytes, built once.
    static const std::bitset<256> known = [] {
        // An identifier listed twice just sets the same bit again, and 256 bits cover every value
        // of an unsigned char.
        std::bitset<256> set;
        for (unsigned char code : abyTripletIDs)
            set.set(code);
        return set;
    }();
    return known.test(id);
}

void zorTriplet::throwNoData()
{
    // Thrown as a pointer, so handlers must catch zorException* and delete it.
    throw new zorException(__FILE__, __LINE__, zorException::NULL_DATA_BUFFER, zorException::SEVERITY_ERROR, true);
}

// The record's name in error 43.
static const char* const kTripletData = "triplet";

unsigned char zorTriplet::getByte()
{
    return area()->readByteChecked(kTripletData);
}

unsigned short zorTriplet::getShort()
{
    return area()->readShortChecked(kTripletData);
}

unsigned int zorTriplet::getInt()
{
    return area()->readIntChecked(kTripletData);
}

long zorTriplet::getLong()
{
    return area()->readLongChecked(kTripletData);
}

unsigned char* zorTriplet::getBytes(int n)
{
    // Tested before area(), so a count of 0 or less gives null even without a data area, not an
    // error.
    if (n <= 0)
        return nullptr;
    return area()->readBytesChecked(n, kTripletData);
}

void zorTriplet::getChars(char* buffer, int n)
{
    if (n <= 0)
        return;
    area()->readCharsChecked(buffer, n, kTripletData);
}

void zorTriplet::skipBytes(int n)
{
    area()->skipChecked(n, kTripletData, "zorTriplet::skipBytes");
}

long zorTriplet::getAvailableBytes()
{
    return area()->getAvailableBytes();
}
