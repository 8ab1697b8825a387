// zorSpillFile: a temporary file that takes object data too large to keep
// in memory. It lives in a private folder (mode 0700) made under TempPath
// and is made with mkstemp, so no object name takes part in its path; the
// owner removes file and folder on every path, thrown exceptions included.
#ifndef ZORSPILLFILE_H
#define ZORSPILLFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

class zorSpillFile {
public:
    zorSpillFile();
    // Closes and removes the file and its folder.
    ~zorSpillFile();
    zorSpillFile(const zorSpillFile&) = delete;
    zorSpillFile& operator=(const zorSpillFile&) = delete;

    // Makes the folder and the file; E098 (with the path tried and the
    // system's reason) when either cannot be made.
    void create(const char* tempPath, const char* prefix);
    // Whether it is open for writing (a parked file is not).
    bool isOpen() const { return file != nullptr; }
    const std::string& getPath() const { return path; }
    // Appends the bytes; E098 when the write fails.
    void write(const unsigned char* data, uint64_t length);
    uint64_t getSize() const { return size; }
    // A new array holding everything written (the caller owns it); null
    // when nothing was. E098 when it cannot be read back.
    unsigned char* readAll();
    // The n bytes written from at onwards into bytes; false when they
    // cannot be read back (the file is kept).
    bool readAt(uint64_t at, unsigned char* bytes, size_t n);
    // Closes the file, everything written, and keeps it for readAt, which
    // opens it again while it reads and lets it go once it has read the
    // last byte: a file that waits long to be read holds no descriptor (a
    // document may leave thousands waiting). Nothing more can be written.
    // E098 when the bytes written cannot be stored.
    void park();
    // Closes and removes file and folder.
    void remove();

private:
    [[noreturn]] void fail(const std::string& what);

    FILE* file;
    std::string folder;
    std::string path;
    uint64_t size;
    bool parked = false;
};

#endif
