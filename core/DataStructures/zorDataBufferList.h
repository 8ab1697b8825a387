// tagZOR_DATA_BUFFER_LIST: an ordered list of owned byte buffers with their
// total size. The object parsers (graphics, images, object containers)
// collect the data fields of one object into it before the data is merged
// into one buffer or written to a spill file.
//
// zorDataBufferList: such a list that moves to a spill file once its total
// would pass a limit; later data follows it there, so no more than one
// field's bytes are held in memory. The spill file (zorSpillFile) lives in a
// private folder and is removed when the data is taken, when the list is
// cleared and when it is destroyed, so an exception that ends a parse leaves
// nothing behind.
#ifndef ZORDATABUFFERLIST_H
#define ZORDATABUFFERLIST_H

#include <cstdint>
#include <cstdio>

#include "zorSpillFile.h"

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

class zorDataBufferList {
public:
    zorDataBufferList() = default;
    ~zorDataBufferList();
    zorDataBufferList(const zorDataBufferList&) = delete;
    zorDataBufferList& operator=(const zorDataBufferList&) = delete;

    // Appends a copy of count bytes. When the total would pass limit, the
    // data moves to a spill file under tempPath (the system's temporary
    // folder when null or empty); E098 when it cannot be made or written.
    void append(const unsigned char* data, uint64_t count, uint64_t limit, const char* tempPath);
    uint64_t getTotal() const { return total; }
    bool isSpilled() const { return spill.isOpen(); }
    // The spill file's full name; null while the data is in memory.
    const char* getSpillFileName() const { return spill.isOpen() ? spill.getPath().c_str() : nullptr; }
    // All data in order as one new[] buffer (null when there is none) and
    // its length; the list is empty afterwards and the spill file gone.
    // E098 when the spill file cannot be read back.
    unsigned char* takeMerged(uint64_t& length);
    // Drops the data and removes the spill file.
    void clear();

private:
    tagZOR_DATA_BUFFER_LIST buffers;
    zorSpillFile spill;
    uint64_t total = 0;
};

#endif
