// The web service's ordered name/value list, and the record of a document
// held in memory.
#ifndef SVRPROPERTYLIST_H
#define SVRPROPERTYLIST_H

#include <cstddef>
#include <string>
#include <vector>

// One entry: owned copies; an empty value is kept as no value, an empty name
// as an entry with neither text.
struct svrProperty {
    char* name = nullptr;
    char* value = nullptr;
};

class svrPropertyList {
public:
    svrPropertyList() = default;
    ~svrPropertyList() { clear(); }
    svrPropertyList(const svrPropertyList&) = delete;
    svrPropertyList& operator=(const svrPropertyList&) = delete;

    // Appends copies of both texts: 0 stored, -2 when the entry cannot be made.
    int add(const char* name, const char* value);
    // The value of the first entry named so (letter case ignored), or null.
    char* get(const char* name) const;
    void clear();

    size_t size() const { return entries.size(); }
    const svrProperty& at(size_t i) const { return entries[i]; }

private:
    std::vector<svrProperty> entries;
};

// A document in memory. data and length are kept as given (their owner
// releases them); name, file name and data type are copies.
struct svrBuffer {
    unsigned char* data = nullptr;
    unsigned long length = 0;
    char* name = nullptr;
    char* fileName = nullptr;
    char* dataType = nullptr;
    // The file that holds the bytes when they are an upload mapped from
    // it (the form owns both); empty for bytes held in memory only.
    std::string path;

    svrBuffer() = default;
    ~svrBuffer();
    svrBuffer(const svrBuffer&) = delete;
    svrBuffer& operator=(const svrBuffer&) = delete;

    void set(unsigned char* bytes, unsigned long n, const char* bufferName, const char* file,
             const char* type);
    // A null or empty text leaves no name.
    void setName(const char* value);
};

#endif
