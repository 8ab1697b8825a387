/*
 * Holds one control sequence's data and reads it forward through position, which setData puts back
 * to 0. The data lives either in a heap array taken over by setData or in the built-in room filled
 * by copyData, and data == room tells which; only the heap array may be deleted.
 */
#include "zorPresentationControlSequence.h"

#include <cstring>

#include "zorUtils.h"

zorPresentationControlSequence::zorPresentationControlSequence()
    : functionType(0), length(0), data(nullptr), dataLength(0), bytesRead(0), position(0), processed(false)
{
}

zorPresentationControlSequence::~zorPresentationControlSequence()
{
    if (data != room)
        delete[] data;
}

void zorPresentationControlSequence::setData(unsigned char* d, unsigned char n)
{
    // room is no heap array, so the pointer is dropped before takeOverArray can delete it.
    if (data == room)
        data = nullptr;
    zorUtils::takeOverArray(data, dataLength, d, n);
    position = 0;
}

void zorPresentationControlSequence::copyData(const unsigned char* d, unsigned char n)
{
    setData(nullptr, 0);
    if (d == nullptr)
        return;
    std::memcpy(room, d, n);
    data = room;
    dataLength = n;
}

unsigned char zorPresentationControlSequence::getByte()
{
    if (data == nullptr || position >= dataLength)
        return 0;
    return data[position++];
}

unsigned short zorPresentationControlSequence::getShort()
{
    unsigned short high = getByte();
    unsigned short low = getByte();
    // The bytes 0x12 and 0x34 give 0x1234; with only 0x12 left the result is 0x1200.
    return static_cast<unsigned short>((high << 8) | low);
}

int zorPresentationControlSequence::getBytes(unsigned char* buffer, int n)
{
    if (buffer == nullptr || n <= 0 || data == nullptr)
        return 0;
    int count = n < getAvailableBytesLength() ? n : getAvailableBytesLength();
    std::memcpy(buffer, data + position, static_cast<size_t>(count));
    position += count;
    return count;
}

void zorPresentationControlSequence::resetAll()
{
    setData(nullptr, 0);
    functionType = 0;
    length = 0;
    bytesRead = 0;
    processed = false;
}
