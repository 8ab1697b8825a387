// zorFileStream: a stream over a file, standard input or standard output
// (kind 2). Input files are read in read mode, 4096 bytes at a time, through
// an inner memory stream; AFP output writes its files in write mode, the name
// "stdout" standing for standard output. A file can be placed below a
// directory with an optional sub-directory path and extension; missing
// sub-directories are made when writing.
//
// The data length is the size of the file found when the stream is
// initialised; the offset is the position in the file of the next byte that
// getByte delivers. The end of the file is information 1 ("I001: End of
// spool %s.").
#ifndef ZORFILESTREAM_H
#define ZORFILESTREAM_H

#include <cstdio>

#include "zorBufferStream.h"
#include "zorStream.h"

class zorString;

class zorFileStream : public zorStream
{
public:
    enum
    {
        OPERATION_READ = 1,
        OPERATION_WRITE = 2,
        READ_BLOCK_SIZE = 4096
    };

    // Write mode, no name.
    zorFileStream();
    // Read mode over the named file ("stdin" reads standard input).
    explicit zorFileStream(char* name);
    ~zorFileStream() override;

    Type getType() override { return STREAM_FILE; }
    unsigned char getByte() override
    {
        // Qualified calls: the read buffer is always a memory stream, so the
        // per-byte path makes no virtual call.
        if (readBuffer == nullptr || readBuffer->getOffset() >= readBuffer->zorBufferStream::getDataLen())
            fetchData();
        offset++;
        return readBuffer->zorBufferStream::getByte();
    }
    unsigned char* getData() override { return dataBuffer; }
    // Releases the data buffer; with data and a positive length keeps an
    // owned copy and positions the file at its start.
    void setData(unsigned char* data, long length) override;
    // A negative offset counts as 0; positions the open file there and, in
    // read mode, refills the read buffer from there.
    void setOffset(long offset) override;
    char* getName() override { return name; }
    void setName(char* name) override;
    void setIf5A() override;
    void open() override;
    void initialize() override;
    void close() override;
    void setIfResourceFile(bool resource) override { resourceFlag = resource; }
    bool isResource() override { return resourceFlag; }
    void write() override;
    void write(unsigned char* data, unsigned long length) override;
    void read() override;
    void setProperty(zorPropertyName name, char* value) override;
    void setProperty(zorPropertyName, unsigned long) override {}
    int getProperty(zorPropertyName name, char*& value) override;
    int getProperty(zorPropertyName, unsigned long*) override { return 0; }
    long readBytes(unsigned char* dst, long n) override;

    void openRead();
    void openWrite();
    // Refills the read buffer; information 1 at the end of the file.
    void fetchData();
    // Makes the path-suffix directories below the directory; 0 or more on
    // success, negative on failure.
    int createOutputDirectory();

    void setFilePath(char* text);
    void setFileExtension(char* text);
    void setFilePathSuffix(char* text);
    char* getFilePath() const;
    char* getFileExtension() const;
    char* getFilePathSuffix() const;
    void setOperationType(unsigned char type) { operationType = type; }
    unsigned char getOperationType() const { return operationType; }
    void set5A(bool on) { flag5A = on; }

private:
    // Refills the read buffer from the file's position; false at the end of
    // the file (the buffer is then empty), error 73 on a read error.
    bool refill();
    void openFile(bool forWriting);
    const char* nameOrNull(const char* fallback) const { return name != nullptr ? name : fallback; }
    // Up to n bytes from the file's position; error 73 on a read error.
    size_t readFromFile(unsigned char* dst, size_t n);
    // Error 158 without an open file.
    void needFile() const;
    // Error 73 (read) or 75 (write) with the name and the system's text.
    [[noreturn]] void throwStreamError(int code, int err) const;
    // Information 1: the end of the file.
    [[noreturn]] void throwEndOfSpool() const;
    // Error 70: the file cannot be positioned.
    [[noreturn]] void throwSeekError() const;

    unsigned char operationType;
    // A write failed and said so: closing reports it no second time.
    bool writeFailed = false;
    FILE* fileHandle = nullptr;
    zorBufferStream* readBuffer = nullptr;
    unsigned char* dataBuffer = nullptr;
    zorString* directory = nullptr;
    zorString* extension = nullptr;
    zorString* pathSuffix = nullptr;
};

#endif
