#include "zorTriplet.h"

#include <cstring>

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
    length = raw[0];
    id = raw[1];
    if (length > 2)
        assign(length, id, raw + 2, length - 2);
}

zorTriplet::zorTriplet(unsigned char tripletLength, unsigned char tripletId, unsigned char* bytes)
    : length(tripletLength), id(tripletId), data(nullptr)
{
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
    if (data == nullptr)
        data = new zorBufferStream(0L);
    if (n <= 0 || bytes == nullptr)
    {
        data->clearData();
        return;
    }
    memcpy(data->prepareData(n), bytes, (size_t)n);
}

void zorTriplet::setTripletData(unsigned char* bytes, int n)
{
    if (bytes == nullptr || n <= 0)
    {
        if (data != nullptr)
            data->clearData();
        delete[] bytes;
        return;
    }
    if (data == nullptr)
        data = new zorBufferStream(0L);
    memcpy(data->prepareData(n), bytes, (size_t)n);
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
    if (data == nullptr)
        data = new zorBufferStream(0L);
    // Never above the bytes held.
    if ((long)n < data->getDataLen())
        data->setDataLen(n);
}

void zorTriplet::clear()
{
    length = 0;
    id = 0;
    if (data != nullptr)
        data->clearData();
}

bool zorTriplet::isValidTriplet() const
{
    return memchr(abyTripletIDs, id, sizeof abyTripletIDs) != nullptr;
}

zorBufferStream* zorTriplet::area()
{
    if (data == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_DATA_BUFFER,
                               zorException::SEVERITY_ERROR, true);
    return data;
}

void zorTriplet::need(long n)
{
    long left = area()->getAvailableBytes();
    if (n > left)
        throw new zorException(__FILE__, __LINE__, zorException::DATA_OVERRUN,
                               zorException::SEVERITY_ERROR, true, "triplet", n, left);
}

unsigned char zorTriplet::getByte()
{
    need(1);
    return data->zorBufferStream::getByte();
}

unsigned short zorTriplet::getShort()
{
    need(2);
    return data->getShort();
}

unsigned int zorTriplet::getInt()
{
    need(4);
    return data->getInt();
}

long zorTriplet::getLong()
{
    need(8);
    return data->getLong();
}

unsigned char* zorTriplet::getBytes(int n)
{
    if (n <= 0)
        return nullptr;
    need(n);
    unsigned char* bytes = new unsigned char[n];
    data->zorBufferStream::readBytes(bytes, n);
    return bytes;
}

void zorTriplet::getChars(char* buffer, int n)
{
    if (n <= 0)
        return;
    need(n);
    if (buffer == nullptr)
    {
        data->getChars(buffer, n);   // warns about the missing buffer
        return;
    }
    data->zorBufferStream::readBytes((unsigned char*)buffer, n);
}

void zorTriplet::skipBytes(int n)
{
    area();
    if (n < 0)
        throw new zorException(__FILE__, __LINE__, zorException::NEGATIVE_BYTE_COUNT,
                               zorException::SEVERITY_ERROR, true, n, "zorTriplet::skipBytes");
    need(n);
    data->setOffset(data->getOffset() + n);
}

long zorTriplet::getAvailableBytes()
{
    return area()->getAvailableBytes();
}
