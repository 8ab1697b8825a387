// tagZOR_DATA_BUFFER_LIST: an ordered list of owned byte buffers with their
// total size. The object parsers (graphics, images, object containers)
// collect the data fields of one object into it before the data is merged
// into one buffer or written to a spill file.
#ifndef ZORDATABUFFERLIST_H
#define ZORDATABUFFERLIST_H

#include <cstdint>
#include <cstdio>

struct tagZOR_DATA_BUFFER {
    tagZOR_DATA_BUFFER();
    ~tagZOR_DATA_BUFFER();
    tagZOR_DATA_BUFFER(const tagZOR_DATA_BUFFER&) = delete;
    tagZOR_DATA_BUFFER& operator=(const tagZOR_DATA_BUFFER&) = delete;

    unsigned char* data; // owned, new[]
    uint64_t length;
    tagZOR_DATA_BUFFER* next;
};

struct tagZOR_DATA_BUFFER_LIST {
    tagZOR_DATA_BUFFER_LIST();
    ~tagZOR_DATA_BUFFER_LIST();
    tagZOR_DATA_BUFFER_LIST(const tagZOR_DATA_BUFFER_LIST&) = delete;
    tagZOR_DATA_BUFFER_LIST& operator=(const tagZOR_DATA_BUFFER_LIST&) = delete;

    // Appends a node that takes over data (new[]); the total grows by length.
    void add(unsigned char* data, uint64_t length);
    // A new array of the total size holding the buffers in order; the
    // caller owns it. Null when the list is empty.
    unsigned char* getMergedBuffer() const;
    // Writes every buffer in order; false when a write fails. Nothing (true)
    // for a null file.
    bool writeToFile(FILE* file) const;
    // Frees every node; total size and count stay.
    void deleteList();

    uint64_t totalSize; // everything added since construction
    int32_t count;
    tagZOR_DATA_BUFFER* head;
    tagZOR_DATA_BUFFER* tail;
};

#endif
