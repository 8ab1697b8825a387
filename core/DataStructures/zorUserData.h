// zorUserData: a named block of bytes a script attaches to a document. The
// document owns it; the document writer stores it beside the output.
#ifndef ZORUSERDATA_H
#define ZORUSERDATA_H

#include <cstdint>

#include "zorInfo.h"

class zorString;

class zorUserData : public zorInfo {
public:
    zorUserData();
    ~zorUserData() override;
    zorUserData(const zorUserData&) = delete;
    zorUserData& operator=(const zorUserData&) = delete;

    // A copy; null leaves none.
    void setId(const char* id);
    char* getId() const;
    // Frees the data held, then copies length bytes; null or a length of 0
    // leaves no data and the length 0.
    void setData(const unsigned char* data, uint64_t length);
    unsigned char* getData() const { return data; }
    // The recorded length only. While data are held it stays within them, so
    // that no reader runs past their end; without data any length is kept.
    void setDataLength(uint64_t length) { dataLength = data != nullptr && length > size ? size : length; }
    uint64_t getDataLength() const { return dataLength; }

private:
    zorString* id;
    unsigned char* data;
    uint64_t dataLength;
    uint64_t size; // bytes held
};

#endif
