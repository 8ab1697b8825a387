#include "zorBufferStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"

// Every owned buffer is allocated with malloc, so that it can grow with
// realloc; mallocAllocated records what the caller asked for.

static const char* const kAllocationFailed = "Memory allocation for buffer stream failed";

zorBufferStream::zorBufferStream(unsigned char* data, long length, bool attach)
{
    initialize();
    setData(data, length, attach);
}

zorBufferStream::zorBufferStream(long size)
{
    initialize();
    if (size > 0)
    {
        buffer = (unsigned char*)calloc((size_t)size, 1);
        if (buffer == nullptr)
            throw kAllocationFailed;
        capacity = (uint64_t)size;
    }
    setName(buffer != nullptr ? (char*)buffer : (char*)this);
}

zorBufferStream::zorBufferStream(bool, long size) : zorBufferStream(size)
{
    mallocAllocated = true;
}

zorBufferStream::~zorBufferStream()
{
    releaseBuffer();
}

void zorBufferStream::initialize()
{
    buffer = nullptr;
    dataLength = 0;
    offset = 0;
    capacity = 0;
    resourceFlag = false;
    mallocAllocated = false;
    callerBuffer = false;
}

void zorBufferStream::releaseBuffer()
{
    if (!callerBuffer)
        free(buffer);
    buffer = nullptr;
    capacity = 0;
    callerBuffer = false;
}

void zorBufferStream::setData(unsigned char* data, long length, bool attach)
{
    if (attach)
    {
        releaseBuffer();
        dataLength = 0;
        offset = 0;
        if (data == nullptr || length <= 0)
            return;
        buffer = data;
        callerBuffer = true;
        dataLength = length;
        setOffset(0);
        setName((char*)data);
        return;
    }
    releaseBuffer();
    dataLength = 0;
    offset = 0;
    if (data == nullptr || length <= 0)
        return;
    buffer = (unsigned char*)malloc((size_t)length);
    if (buffer == nullptr)
        throw kAllocationFailed;
    memcpy(buffer, data, (size_t)length);
    capacity = (uint64_t)length;
    dataLength = length;
    setOffset(0);
    setName((char*)buffer);
}

void zorBufferStream::setName(char* address)
{
    delete[] name;
    name = nullptr;
    if (address == nullptr)
    {
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! Null Input Buffer\n");
        return;
    }
    name = new char[40];
    snprintf(name, 40, "0x%x:%ld", (unsigned int)(uintptr_t)address, dataLength);
}

void zorBufferStream::setIf5A()
{
    if (buffer == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INPUT_STREAM_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true);
    // An empty stream has no first byte; it is read without introducer.
    flag5A = dataLength > 0 && buffer[0] == 0x5A;
}

void zorBufferStream::grow(uint64_t minCapacity)
{
    // Geometric growth keeps a long run of small writes linear; the step is
    // never below 1024 bytes. A large buffer (a whole document written to
    // memory) grows by a quarter of its size: moving it then needs the old
    // and the new block at once, 2.25 times the data rather than 3 times.
    const uint64_t large = 1u << 20;
    uint64_t step = capacity >= large ? capacity / 4 : capacity > 1024 ? capacity : 1024;
    uint64_t newCapacity = capacity + step;
    if (newCapacity < minCapacity)
        newCapacity = minCapacity;
    unsigned char* grown;
    if (callerBuffer)
    {
        // A caller's buffer is never written into: writing takes a copy.
        grown = (unsigned char*)malloc((size_t)newCapacity);
        if (grown != nullptr && dataLength > 0)
            memcpy(grown, buffer, (size_t)dataLength);
    }
    else
    {
        grown = (unsigned char*)realloc(buffer, (size_t)newCapacity);
    }
    if (grown == nullptr)
        throw kAllocationFailed;
    buffer = grown;
    capacity = newCapacity;
    callerBuffer = false;
}

unsigned char* zorBufferStream::takeData(long* length)
{
    unsigned char* taken = nullptr;
    const long n = dataLength > 0 && buffer != nullptr ? dataLength : 0;
    if (n > 0 && callerBuffer) {
        taken = (unsigned char*)malloc((size_t)n);
        if (taken == nullptr)
            throw kAllocationFailed;
        memcpy(taken, buffer, (size_t)n);
    } else if (n > 0) {
        taken = buffer;
        // Trimmed to the data: the C library gives a large block's spare
        // pages back without moving its data.
        if (capacity > (uint64_t)n) {
            unsigned char* trimmed = (unsigned char*)realloc(buffer, (size_t)n);
            if (trimmed != nullptr)
                taken = trimmed;
        }
        buffer = nullptr;
        capacity = 0;
    }
    releaseBuffer();
    dataLength = 0;
    offset = 0;
    if (length != nullptr)
        *length = taken != nullptr ? n : 0;
    return taken;
}

void zorBufferStream::write(unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0)
        return;
    if (offset < 0)
        offset = 0;
    uint64_t end = (uint64_t)offset + length;
    // An end position equal to the capacity grows the buffer too.
    if (end >= capacity || callerBuffer)
        grow(end);
    // A write behind the end of the data (after setOffset) leaves zeros in
    // the gap, never stale or uninitialised bytes that would reach the output.
    if (offset > dataLength)
        memset(buffer + dataLength, 0, (size_t)(offset - dataLength));
    memcpy(buffer + offset, data, length);
    offset = (long)end;
    dataLength = (long)end;
}

long zorBufferStream::readBytes(unsigned char* dst, long n)
{
    if (dst == nullptr || n <= 0 || offset < 0)
        return 0;
    long available = dataLength - offset;
    if (available <= 0)
        return 0;
    long count = n < available ? n : available;
    memcpy(dst, buffer + offset, (size_t)count);
    offset += count;
    return count;
}

unsigned char* zorBufferStream::prepareData(long length)
{
    if (length < 0)
        length = 0;
    if (callerBuffer)
    {
        buffer = nullptr;
        callerBuffer = false;
        capacity = 0;
    }
    if ((uint64_t)length > capacity || buffer == nullptr)
    {
        // A fresh block, not realloc: the old content need not be kept.
        uint64_t newCapacity = (uint64_t)length > 64 ? (uint64_t)length : 64;
        unsigned char* fresh = (unsigned char*)malloc((size_t)newCapacity);
        if (fresh == nullptr)
            throw kAllocationFailed;
        free(buffer);
        buffer = fresh;
        capacity = newCapacity;
    }
    dataLength = length;
    offset = 0;
    return buffer;
}

void zorBufferStream::copyInto(zorBufferStream*& area, const unsigned char* bytes, long n)
{
    if (bytes == nullptr || n <= 0)
    {
        if (area != nullptr)
            area->clearData();
        return;
    }
    memcpy(ensure(area)->prepareData(n), bytes, (size_t)n);
}

void zorBufferStream::clearData()
{
    if (callerBuffer)
    {
        buffer = nullptr;
        callerBuffer = false;
        capacity = 0;
    }
    dataLength = 0;
    offset = 0;
}

void zorBufferStream::throwOverrun(long n, long left, const char* what)
{
    throw new zorException(__FILE__, __LINE__, zorException::DATA_OVERRUN, zorException::SEVERITY_ERROR, true,
                           what, n, left > 0 ? left : 0L);
}

long zorBufferStream::readLongChecked(const char* what)
{
    const unsigned char* p = take(8, what);
    uint64_t value = 0;
    for (int i = 0; i < 8; i++)
        value = (value << 8) | p[i];
    return (long)value;
}

unsigned char* zorBufferStream::readBytesChecked(int n, const char* what)
{
    if (n <= 0)
        return nullptr;
    const unsigned char* p = take(n, what);
    unsigned char* bytes = new unsigned char[n];
    memcpy(bytes, p, (size_t)n);
    return bytes;
}

int zorBufferStream::readCharsChecked(char* buffer, int n, const char* what)
{
    if (n <= 0)
        return 0;
    if (buffer == nullptr)
    {
        need(n, what);
        getChars(buffer, n);   // warns about the missing buffer, reads nothing
        return 0;
    }
    memcpy(buffer, take(n, what), (size_t)n);
    return n;
}

void zorBufferStream::skipChecked(int n, const char* what, const char* method)
{
    if (n < 0)
        throw new zorException(__FILE__, __LINE__, zorException::NEGATIVE_BYTE_COUNT,
                               zorException::SEVERITY_ERROR, true, n, method);
    take(n, what);
}
