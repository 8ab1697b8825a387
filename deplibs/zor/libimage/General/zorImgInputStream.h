// zorImgInputStream: the read-only stream of the decoders that parse a
// caller's buffer themselves; zorImgBufferStream reads a buffer it does not
// own. Byte readers give 0 to 255, or -1 at the end; block reads and skips
// are all or nothing.
#ifndef ZORIMGINPUTSTREAM_H
#define ZORIMGINPUTSTREAM_H

class zorString;

class zorImgInputStream {
public:
    explicit zorImgInputStream(const char* name);
    virtual ~zorImgInputStream();
    zorImgInputStream(const zorImgInputStream&) = delete;
    zorImgInputStream& operator=(const zorImgInputStream&) = delete;

    virtual int open() = 0;
    virtual int close() = 0;
    virtual int readByte() = 0;
    virtual int readShort() = 0;
    virtual int readBytes(unsigned char* dst, int count) = 0;
    virtual long skipBytes(unsigned long count) = 0;
    // 0 memory.
    virtual int getType() = 0;

    void setName(const char* name);
    const char* getName() const;
    void setOffset(unsigned long offset) { Offset = offset; }
    unsigned long getOffset() const { return Offset; }

protected:
    zorString* Name;
    unsigned long Offset;
};

class zorImgBufferStream : public zorImgInputStream {
public:
    explicit zorImgBufferStream(const char* name);
    zorImgBufferStream(const char* name, unsigned char* data, unsigned long length);
    // The caller keeps and frees the buffer.
    ~zorImgBufferStream() override;

    void setDataLength(unsigned long length) { DataLength = length; }
    unsigned long getDataLength() const { return DataLength; }
    unsigned char* getData() const { return Data; }

    int open() override { return 1; }
    int close() override { return 1; }
    int readByte() override;
    // Big-endian: first x 256 + second.
    int readShort() override;
    int readBytes(unsigned char* dst, int count) override;
    long skipBytes(unsigned long count) override;
    int getType() override { return 0; }

private:
    // True when count more bytes lie inside the data.
    bool fits(unsigned long count) const;

    unsigned char* Data;
    unsigned long DataLength;
};

#endif
