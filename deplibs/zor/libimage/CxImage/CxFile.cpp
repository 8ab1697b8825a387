/*
 * Moves whole items to and from a stdio FILE or a block of memory behind one interface. In each
 * class an owned flag decides whether teardown releases the file or block or leaves it to the
 * caller. The memory variant shares one position between reading and writing and keeps position <=
 * length <= capacity, where length ends the valid bytes and capacity ends the allocation.
 */
#include "CxFile.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

CxIOFile::CxIOFile(FILE* file) : fp(file), owned(false) {}

CxIOFile::~CxIOFile()
{
    Close();
}

bool CxIOFile::Open(const char* name, const char* mode)
{
    // The old file goes first, so a failed open leaves the object with none.
    Close();
    if (name == nullptr || mode == nullptr)
        return false;
    fp = std::fopen(name, mode);
    owned = fp != nullptr;
    return fp != nullptr;
}

void CxIOFile::Close()
{
    if (fp != nullptr && owned)
        std::fclose(fp);
    fp = nullptr;
    owned = false;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count)
{
    return fp != nullptr && buffer != nullptr ? std::fread(buffer, size, count, fp) : 0;
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count)
{
    return fp != nullptr && buffer != nullptr ? std::fwrite(buffer, size, count, fp) : 0;
}

bool CxIOFile::Seek(long offset, int origin)
{
    return fp != nullptr && std::fseek(fp, offset, origin) == 0;
}

long CxIOFile::Tell()
{
    return fp != nullptr ? std::ftell(fp) : -1;
}

long CxIOFile::Size()
{
    if (fp == nullptr)
        return -1;
    long at = std::ftell(fp);
    std::fseek(fp, 0, SEEK_END);
    long size = std::ftell(fp);
    std::fseek(fp, at, SEEK_SET);
    return size;
}

bool CxIOFile::Eof()
{
    // feof turns true only after a read has run into the end; the memory file reports it as soon
    // as position reaches length.
    return fp == nullptr || std::feof(fp) != 0;
}

CxMemFile::CxMemFile(unsigned char* buffer, unsigned int size)
    : data(buffer), length(buffer != nullptr ? size : 0), capacity(length), position(0), owned(buffer == nullptr)
{
}

CxMemFile::~CxMemFile()
{
    if (owned)
        std::free(data);
}

size_t CxMemFile::Read(void* buffer, size_t size, size_t count)
{
    if (buffer == nullptr || size == 0 || position >= length)
        return 0;
    // With 10 bytes left and a size of 4 this gives 2 items; the last 2 bytes stay unread.
    size_t items = (length - position) / size;
    if (items > count)
        items = count;
    std::memcpy(buffer, data + position, items * size);
    position += items * size;
    return items;
}

size_t CxMemFile::Write(const void* buffer, size_t size, size_t count)
{
    if (buffer == nullptr || size == 0 || count > SIZE_MAX / size)
        return 0;
    size_t bytes = size * count;
    if (position + bytes > capacity) {
        // A caller's block is never grown.
        if (!owned)
            return 0;
        // Doubles from at least 4096: a first write of 5000 bytes allocates 8192.
        size_t wanted = capacity < 4096 ? 4096 : capacity;
        while (wanted < position + bytes)
            wanted *= 2;
        // A failed realloc leaves the old block valid, so data is replaced only on success.
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(data, wanted));
        if (grown == nullptr)
            return 0;
        data = grown;
        capacity = wanted;
    }
    std::memcpy(data + position, buffer, bytes);
    position += bytes;
    if (position > length)
        length = position;
    return count;
}

bool CxMemFile::Seek(long offset, int origin)
{
    long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<long>(position) : static_cast<long>(length);
    long target = base + offset;
    // Positions past length are refused, so a later write can't leave a gap of unset bytes.
    if (target < 0 || static_cast<size_t>(target) > length)
        return false;
    position = static_cast<size_t>(target);
    return true;
}

unsigned char* CxMemFile::GetBuffer(bool detach)
{
    unsigned char* result = data;
    // A caller's block is returned but never detached; an owned one leaves the object empty and
    // ready to grow again.
    if (detach && owned) {
        data = nullptr;
        length = capacity = position = 0;
    }
    return result;
}
