// zorBufferStream: a stream over a memory buffer (kind 1). It is the input
// over a caller's memory buffer (a copy), the data holder of structured
// fields and triplets, the window on the current document of a check-out run
// (the caller's buffer itself), the growing output buffer of AFP output to
// memory, and the read buffer of the file and FTP streams.
//
// The stream's data are the first data-length bytes of its buffer. An owned
// buffer grows geometrically when written past its capacity; a caller's
// buffer is never written, resized or released.
#ifndef ZORBUFFERSTREAM_H
#define ZORBUFFERSTREAM_H

#include <cstdint>

#include "zorStream.h"

class zorBufferStream : public zorStream
{
public:
    // An empty stream, then setData(data, length, attach).
    zorBufferStream(unsigned char* data, long length, bool attach);
    // An empty stream with an owned, zero-filled buffer of size bytes.
    explicit zorBufferStream(long size);
    // The same; the flag is not used.
    zorBufferStream(bool flag, long size);
    ~zorBufferStream() override;

    // attach true: refer to the caller's buffer without copying it.
    // attach false: take an owned copy of the length bytes.
    // A null buffer or a length of 0 or less leaves the stream without data.
    void setData(unsigned char* data, long length, bool attach);
    using zorStream::setData;

    Type getType() override { return STREAM_BUFFER; }
    unsigned char getByte() override
    {
        if (offset >= dataLength || offset < 0)
            throwBeyondBounds(__FILE__, __LINE__);
        return buffer[offset++];
    }
    unsigned char* getData() override { return buffer; }
    char* getName() override { return name; }
    // The name becomes "0x%x:%ld" of the given address (its low 32 bits) and
    // the current data length; null warns and leaves no name.
    void setName(char* address) override;
    void setIf5A() override;
    void open() override { openFlag = true; }
    void initialize() override;
    void close() override { openFlag = false; }
    void setIfResourceFile(bool resource) override { resourceFlag = resource; }
    bool isResource() override { return resourceFlag; }
    void write() override {}
    // Writes at the offset, growing the buffer; the offset and the data
    // length both become the end of what was written.
    void write(unsigned char* data, unsigned long length) override;
    void read() override {}
    void setProperty(zorPropertyName, char*) override {}
    void setProperty(zorPropertyName, unsigned long) override {}
    int getProperty(zorPropertyName, char*&) override { return 0; }
    int getProperty(zorPropertyName, unsigned long*) override { return 0; }
    long readBytes(unsigned char* dst, long n) override;

    // Makes the stream hold length bytes of its own, uninitialised, with the
    // offset at 0, and returns them for the caller to fill. The buffer is
    // reused when it is large enough, so a record that is refilled for every
    // structured field allocates only when a field is larger than any before.
    // No name is generated. Throws the allocation text on failure.
    unsigned char* prepareData(long length);
    // Empties the stream (data length 0, offset 0), keeping an owned buffer
    // for later use and letting a caller's buffer go.
    void clearData();
    uint64_t getCapacity() const { return capacity; }
    // Hands the data over as a malloc'd block of exactly the data length
    // (released with free) and leaves the stream empty; a caller's buffer is
    // copied. Null, with a length of 0, when there are no data. Throws the
    // allocation text on failure.
    unsigned char* takeData(long* length);
    // Bytes between the offset and the end of the data; the same as
    // getAvailableBytes, without a virtual call, for the per-byte paths.
    long getUnreadBytes() const { return offset >= 0 && offset < dataLength ? dataLength - offset : 0; }

    // The byte areas of the structured-field and triplet records. ensure
    // returns the area, created empty when there is none. copyInto makes it
    // hold a copy of the n bytes with the offset at 0 (creating it when
    // needed); null bytes or n of 0 or less empty an area that exists and
    // create none.
    static zorBufferStream* ensure(zorBufferStream*& area)
    {
        if (area == nullptr)
            area = new zorBufferStream(0L);
        return area;
    }
    static void copyInto(zorBufferStream*& area, const unsigned char* bytes, long n);

    // Checked reads for the structured-field and triplet records, whose data
    // this stream holds. Each needs all its bytes before the end of the data
    // and otherwise raises error 43 naming the record (what: "structured
    // field", "triplet") without consuming anything: reading past a record's
    // data is a fault of the record, never the end of the input. Numbers are
    // big-endian.
    unsigned char readByteChecked(const char* what) { return *take(1, what); }
    unsigned short readShortChecked(const char* what)
    {
        const unsigned char* p = take(2, what);
        return (unsigned short)((p[0] << 8) | p[1]);
    }
    unsigned int readIntChecked(const char* what)
    {
        const unsigned char* p = take(4, what);
        return ((unsigned int)p[0] << 24) | ((unsigned int)p[1] << 16) | ((unsigned int)p[2] << 8) | p[3];
    }
    long readLongChecked(const char* what);
    // A new array of n bytes (delete[]); null for n of 0 or less.
    unsigned char* readBytesChecked(int n, const char* what);
    // n bytes into buffer; a null buffer warns on the console and reads
    // nothing. Returns the bytes copied.
    int readCharsChecked(char* buffer, int n, const char* what);
    // A negative count is error 117 naming method.
    void skipChecked(int n, const char* what, const char* method);
    bool isCallerBuffer() const { return callerBuffer; }

private:
    // The n bytes at the offset, which then moves behind them; error 43
    // when fewer are left.
    void need(long n, const char* what) const
    {
        long left = dataLength - offset;
        if (n > left || offset < 0)
            throwOverrun(n, left, what);
    }
    const unsigned char* take(long n, const char* what)
    {
        need(n, what);
        const unsigned char* p = buffer + offset;
        offset += n;
        return p;
    }
    [[noreturn]] static void throwOverrun(long n, long left, const char* what);
    void releaseBuffer();
    // Grows the buffer to at least minCapacity, keeping its content; a
    // caller's buffer is replaced by an owned copy.
    void grow(uint64_t minCapacity);

    unsigned char* buffer;
    uint64_t capacity;
    bool mallocAllocated;
    bool callerBuffer;
};

#endif
