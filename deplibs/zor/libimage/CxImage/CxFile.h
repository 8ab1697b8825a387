// CxFile: the files the imaging kit reads and writes: a disk file
// (CxIOFile) or a block of memory (CxMemFile). Read and Write count in
// items of a size, like fread and fwrite; getType tells the two apart.
#ifndef CXFILE_H
#define CXFILE_H

#include <cstddef>
#include <cstdio>

class CxFile {
public:
    enum { TYPE_DISK = 0, TYPE_MEMORY = 1 };

    virtual ~CxFile() {}
    // Whole items read or written.
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    // origin as fseek; false when the position would fall outside the file.
    virtual bool Seek(long offset, int origin) = 0;
    virtual long Tell() = 0;
    virtual long Size() = 0;
    virtual bool Eof() = 0;
    // 0 disk file, 1 memory.
    virtual int getType() = 0;
};

class CxIOFile : public CxFile {
public:
    // A file already open (kept open at destruction), or null.
    explicit CxIOFile(FILE* file = nullptr);
    ~CxIOFile() override;
    CxIOFile(const CxIOFile&) = delete;
    CxIOFile& operator=(const CxIOFile&) = delete;

    bool Open(const char* name, const char* mode);
    void Close();
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long Size() override;
    bool Eof() override;
    int getType() override { return TYPE_DISK; }

private:
    FILE* fp;
    bool owned;
};

class CxMemFile : public CxFile {
public:
    // Over a caller's block, which stays the caller's and is never grown;
    // without a block, an owned one that grows as it is written.
    explicit CxMemFile(unsigned char* buffer = nullptr, unsigned int size = 0);
    ~CxMemFile() override;
    CxMemFile(const CxMemFile&) = delete;
    CxMemFile& operator=(const CxMemFile&) = delete;

    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(long offset, int origin) override;
    long Tell() override { return static_cast<long>(position); }
    long Size() override { return static_cast<long>(length); }
    bool Eof() override { return position >= length; }
    int getType() override { return TYPE_MEMORY; }

    // The written bytes; with detach the caller takes them (free()).
    unsigned char* GetBuffer(bool detach);

private:
    unsigned char* data;
    size_t length;
    size_t capacity;
    size_t position;
    bool owned;
};

#endif
