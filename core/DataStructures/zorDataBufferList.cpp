#include "zorDataBufferList.h"

#include <cstring>

tagZOR_DATA_BUFFER::tagZOR_DATA_BUFFER() : data(nullptr), length(0), next(nullptr) {}

tagZOR_DATA_BUFFER::~tagZOR_DATA_BUFFER()
{
    delete[] data;
    next = nullptr;
}

tagZOR_DATA_BUFFER_LIST::tagZOR_DATA_BUFFER_LIST() : totalSize(0), count(0), head(nullptr), tail(nullptr) {}

tagZOR_DATA_BUFFER_LIST::~tagZOR_DATA_BUFFER_LIST()
{
    deleteList();
    totalSize = 0;
    count = 0;
}

void tagZOR_DATA_BUFFER_LIST::add(unsigned char* data, uint64_t length)
{
    auto* node = new tagZOR_DATA_BUFFER();
    node->data = data;
    node->length = length;
    if (tail != nullptr)
        tail->next = node;
    else
        head = node;
    tail = node;
    totalSize += length;
    ++count;
}

unsigned char* tagZOR_DATA_BUFFER_LIST::getMergedBuffer() const
{
    uint64_t size = 0;
    for (const tagZOR_DATA_BUFFER* n = head; n != nullptr; n = n->next)
        size += n->length;
    if (size == 0)
        return nullptr;
    auto* merged = new unsigned char[size];
    uint64_t at = 0;
    for (const tagZOR_DATA_BUFFER* n = head; n != nullptr; n = n->next) {
        if (n->data != nullptr && n->length > 0)
            memcpy(merged + at, n->data, n->length);
        at += n->length;
    }
    return merged;
}

bool tagZOR_DATA_BUFFER_LIST::writeToFile(FILE* file) const
{
    if (file == nullptr)
        return true;
    for (const tagZOR_DATA_BUFFER* n = head; n != nullptr; n = n->next)
        if (n->data != nullptr && n->length > 0 && fwrite(n->data, 1, n->length, file) != n->length)
            return false;
    return true;
}

void tagZOR_DATA_BUFFER_LIST::deleteList()
{
    while (head != nullptr) {
        tagZOR_DATA_BUFFER* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
}

zorDataBufferList::~zorDataBufferList()
{
    clear();
}

void zorDataBufferList::clear()
{
    buffers.deleteList();
    buffers.totalSize = 0;
    buffers.count = 0;
    total = 0;
    spill.remove();
}

void zorDataBufferList::append(const unsigned char* data, uint64_t count, uint64_t limit, const char* tempPath)
{
    if (count == 0)
        return;
    if (!spill.isOpen() && total + count > limit) {
        spill.create(tempPath, "data");
        for (const tagZOR_DATA_BUFFER* n = buffers.head; n != nullptr; n = n->next)
            spill.write(n->data, n->length);
        buffers.deleteList();
    }
    if (spill.isOpen()) {
        spill.write(data, count);
        total += count;
        return;
    }
    auto* copy = new unsigned char[count];
    memcpy(copy, data, count);
    buffers.add(copy, count);
    total += count;
}

unsigned char* zorDataBufferList::takeMerged(uint64_t& length)
{
    length = 0;
    unsigned char* merged = nullptr;
    if (total > 0) {
        if (spill.isOpen()) {
            merged = spill.readAll();
        } else if (buffers.head != nullptr && buffers.head == buffers.tail) {
            // One field: its buffer is handed over as it is.
            merged = buffers.head->data;
            buffers.head->data = nullptr;
        } else {
            merged = buffers.getMergedBuffer();
        }
        length = total;
    }
    clear();
    return merged;
}
