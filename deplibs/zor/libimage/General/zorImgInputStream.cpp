#include "zorImgInputStream.h"

#include <cstring>

#include "zorImgText.h"

zorImgInputStream::zorImgInputStream(const char* name)
    : Name(nullptr), Offset(0)
{
    setName(name);
}

zorImgInputStream::~zorImgInputStream()
{
    delete Name;
    Offset = 0;
}

void zorImgInputStream::setName(const char* name)
{
    zorImgSetText(Name, name);
}

const char* zorImgInputStream::getName() const
{
    return zorImgTextOf(Name);
}

zorImgBufferStream::zorImgBufferStream(const char* name)
    : zorImgBufferStream(name, nullptr, 0)
{
}

zorImgBufferStream::zorImgBufferStream(const char* name, unsigned char* data, unsigned long length)
    : zorImgInputStream(name), Data(data), DataLength(data != nullptr ? length : 0)
{
}

zorImgBufferStream::~zorImgBufferStream()
{
    Data = nullptr;
    DataLength = 0;
}

bool zorImgBufferStream::fits(unsigned long count) const
{
    // Written so that no sum can wrap.
    return Data != nullptr && Offset < DataLength && count <= DataLength - Offset;
}

int zorImgBufferStream::readByte()
{
    if (!fits(1))
        return -1;
    return Data[Offset++];
}

int zorImgBufferStream::readShort()
{
    int first = readByte();
    if (first < 0)
        return -1;
    int second = readByte();
    if (second < 0)
        return -1;
    return first * 256 + second;
}

int zorImgBufferStream::readBytes(unsigned char* dst, int count)
{
    if (dst == nullptr || count < 0 || !fits(static_cast<unsigned long>(count)))
        return -1;
    std::memcpy(dst, Data + Offset, static_cast<size_t>(count));
    Offset += static_cast<unsigned long>(count);
    return count;
}

long zorImgBufferStream::skipBytes(unsigned long count)
{
    if (!fits(count))
        return -1;
    Offset += count;
    return static_cast<long>(count);
}
