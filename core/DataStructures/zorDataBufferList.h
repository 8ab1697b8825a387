// zorDataBufferList: the data of one object gathered field by field (image
// picture data, IM raster data). The fields' bytes stay a list of buffers,
// merged once when the object ends, as long as the total stays within a
// limit; beyond it everything goes to a spill file and later data follows it
// there, so no more than one field's bytes are held in memory.
//
// A spill file is made with mkstemp in a folder of its own (mkdtemp, owner
// only) under the given temporary path: no name in the data, no other user
// and no earlier file can reach it. The list removes file and folder when
// its data is taken, when it is cleared and when it is destroyed, so an
// exception that ends a parse leaves nothing behind.
#ifndef ZORDATABUFFERLIST_H
#define ZORDATABUFFERLIST_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    bool isSpilled() const { return file != nullptr; }
    // The spill file's full name; null while the data is in memory.
    const char* getSpillFileName() const { return file != nullptr ? fileName.c_str() : nullptr; }
    // All data in order as one new[] buffer (null when there is none) and
    // its length; the list is empty afterwards and the spill file gone.
    // E098 when the spill file cannot be read back.
    unsigned char* takeMerged(uint64_t& length);
    // Drops the data and removes the spill file.
    void clear();

private:
    void spill(const char* tempPath);
    void writeToFile(const unsigned char* data, uint64_t count);
    [[noreturn]] void fail(const char* name, int error);
    void removeFile();

    std::vector<unsigned char*> buffers; // new[], in order
    std::vector<uint64_t> lengths;
    uint64_t total = 0;
    FILE* file = nullptr;
    std::string folder;
    std::string fileName;
};

// The name the object parsers know the list by.
typedef zorDataBufferList tagZOR_DATA_BUFFER_LIST;

#endif
