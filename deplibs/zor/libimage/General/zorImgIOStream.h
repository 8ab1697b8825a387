// zorImgIOStream: the read-write stream every encoder writes into, with a
// growable memory form (zorImgBufferIOStream) and a file form
// (zorImgFileIOStream). Results: 1 for success, -1 for failure or the end of
// the data; byte readers give 0 to 255. Only the file stream's open throws.
#ifndef ZORIMGIOSTREAM_H
#define ZORIMGIOSTREAM_H

#include <cstdio>
#include <string>

class zorString;

// What a stream is used for; recorded only.
enum ZORIMG_SRM_OPRN_TYPE : int {
    ZORIMG_SRM_OPRN_READWRITE = 0, // scratch streams written and read back
    ZORIMG_SRM_OPRN_READ = 1,      // input data
    ZORIMG_SRM_OPRN_WRITE = 2      // encoded output
};

class zorImgIOStream {
public:
    zorImgIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type);
    virtual ~zorImgIOStream();
    zorImgIOStream(const zorImgIOStream&) = delete;
    zorImgIOStream& operator=(const zorImgIOStream&) = delete;

    virtual void setOffset(unsigned long position) = 0;
    virtual long getOffset() = 0;
    virtual int open() = 0;
    virtual int close() = 0;
    virtual int readByte() = 0;
    virtual long readBytes(unsigned char* dst, unsigned long count) = 0;
    virtual int skipBytes(unsigned long count) = 0;
    virtual long writeBytes(const unsigned char* src, unsigned long count) = 0;
    virtual int writeByte(unsigned char b) = 0;
    // 1 memory, 2 file.
    virtual int getType() = 0;
    // A copy of the data for the caller (malloc or new[] by useMalloc).
    virtual void getData(unsigned char** data, unsigned long* length, bool useMalloc) = 0;

    void setName(const char* name);
    const char* getName() const;
    void setOperationType(ZORIMG_SRM_OPRN_TYPE type) { OperationType = type; }
    ZORIMG_SRM_OPRN_TYPE getOperationType() const { return OperationType; }
    unsigned long getDataLength() const { return DataLength; }

protected:
    zorString* Name;
    ZORIMG_SRM_OPRN_TYPE OperationType;
    unsigned long Offset;
    unsigned long DataLength; // the largest position a write reached
};

// Memory stream. One byte of the buffer always stays free; the buffer grows
// at least by its own size (and by 10,240 bytes at the least), so writing n
// bytes in small pieces copies O(n) bytes in all.
class zorImgBufferIOStream : public zorImgIOStream {
public:
    enum { DEFAULT_CAPACITY = 10240, MIN_GROWTH = 10240 };

    zorImgBufferIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type);
    zorImgBufferIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type, unsigned long initialCapacity);
    ~zorImgBufferIOStream() override;

    void setInitialCapacity(unsigned long capacity) { InitialCapacity = capacity; }
    unsigned long getInitialCapacity() const { return InitialCapacity; }
    unsigned long getCapacity() const { return Capacity; }

    void setOffset(unsigned long position) override { Offset = position; }
    long getOffset() override { return static_cast<long>(Offset); }
    // A new zeroed buffer of the initial capacity; offset and length stay.
    int open() override;
    int close() override { return 1; }
    int readByte() override;
    // As many bytes as are left, up to count.
    long readBytes(unsigned char* dst, unsigned long count) override;
    int skipBytes(unsigned long count) override;
    long writeBytes(const unsigned char* src, unsigned long count) override;
    int writeByte(unsigned char b) override;
    int getType() override { return 1; }
    void getData(unsigned char** data, unsigned long* length, bool useMalloc) override;
    // Hands the data over without a copy, in a block to release with
    // free(); the stream is empty afterwards. Null when it holds nothing.
    unsigned char* takeData(unsigned long* length);

private:
    void grow(unsigned long count);

    unsigned char* Buffer;
    unsigned long Capacity;
    unsigned long InitialCapacity;
};

// File stream over the file named by the stream's name.
class zorImgFileIOStream : public zorImgIOStream {
public:
    zorImgFileIOStream(const char* path, ZORIMG_SRM_OPRN_TYPE type);
    ~zorImgFileIOStream() override;

    void setOffset(unsigned long position) override;
    long getOffset() override;
    // Opens an input stream for reading ("rb"), every other stream created
    // or emptied for reading and writing ("wb+"). Throws message 8 without a
    // name and message 18 when the file cannot be opened.
    int open() override;
    int close() override;
    int readByte() override;
    long readBytes(unsigned char* dst, unsigned long count) override;
    int skipBytes(unsigned long count) override;
    long writeBytes(const unsigned char* src, unsigned long count) override;
    int writeByte(unsigned char b) override;
    int getType() override { return 2; }
    // The file open reads or writes, where it is not the stream's name (an
    // output written under a hidden name until it is whole: messages name
    // the file the user asked for).
    void setPath(const char* path) { FilePath = path != nullptr ? path : ""; }
    // Does nothing: the bytes are in the file.
    void getData(unsigned char** data, unsigned long* length, bool useMalloc) override;
    // True once open created or opened the file.
    bool wasOpened() const { return Opened; }
    // The system's error number of the first write, flush or close that
    // failed (a full disk, a file-size limit), 0 while every one succeeded.
    // Encoders do not look at every write's result: the owner of the stream
    // asks here once the file is closed.
    int getWriteError() const { return WriteError; }

private:
    void noteEnd();
    void noteWriteError();

    FILE* File;
    bool Opened = false;
    int WriteError = 0;
    std::string FilePath;
};

#endif
