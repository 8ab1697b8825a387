// zor::Image, the image values that the IOCA and IM images write, and
// zor::FileObject, a file of ready-made AFP copied byte for byte into the
// output (pages written to temporary files, overlays, page segments, form
// definitions and fonts that exist as files).
#ifndef ZOR_IMAGE_H
#define ZOR_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "Writable.h"

namespace zor {

// Picture data kept outside memory (a temporary file of the caller's),
// read back a piece at a time as the picture is written, so that a large
// picture waiting for its resource group to be written holds no memory.
class ImageDataSource {
public:
    virtual ~ImageDataSource() = default;
    virtual uint64_t size() const = 0;
    // The n bytes from at onwards into bytes; false when they cannot be read.
    virtual bool read(uint64_t at, unsigned char* bytes, size_t n) = 0;
    // Where the data lie, for a message (a path).
    virtual const char* where() const = 0;
};

class Image : public Writable {
public:
    Image() = default;
    Image(const char* name, const unsigned char* data, unsigned long length, unsigned short x, unsigned short y,
          unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits, unsigned short yUnits,
          unsigned short xRotation, unsigned short yRotation);
    ~Image() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    // A null buffer or a length of 0 keeps the data held.
    void setData(const unsigned char* data, unsigned long length);
    // Takes bytes (a new[] array) over as the image's data, uncopied: a
    // large picture is held once.
    void adoptData(unsigned char* bytes, uint64_t length);
    // Takes a source over as the image's data (the data held go): it is
    // read when the image is written.
    void adoptSource(ImageDataSource* source);
    ImageDataSource* getSource() const { return source; }
    const unsigned char* getData() const { return data; }
    uint64_t getDataLength() const { return dataLength; }
    void setColor(long value);
    long getColor() const { return color; }
    void setXPosition(unsigned short value);
    void setYPosition(unsigned short value);
    unsigned short getXPosition() const { return xPosition; }
    unsigned short getYPosition() const { return yPosition; }
    void setXUnitBase(unsigned char value) { xUnitBase = value; }
    void setYUnitBase(unsigned char value) { yUnitBase = value; }
    unsigned char getXUnitBase() const { return xUnitBase; }
    unsigned char getYUnitBase() const { return yUnitBase; }
    void setXUnit(unsigned short value) { xUnits = value; }
    void setYUnit(unsigned short value) { yUnits = value; }
    unsigned short getXUnit() const { return xUnits; }
    unsigned short getYUnit() const { return yUnits; }
    void setXRotation(unsigned short value) { xRotation = value; }
    void setYRotation(unsigned short value) { yRotation = value; }
    unsigned short getXRotation() const { return xRotation; }
    unsigned short getYRotation() const { return yRotation; }

    // The generic image writes nothing; its kinds write themselves.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* name = nullptr;
    unsigned char* data = nullptr;
    uint64_t dataLength = 0;
    ImageDataSource* source = nullptr; // owned
    long color = 0;
    unsigned short xPosition = 0;
    unsigned short yPosition = 0;
    unsigned char xUnitBase = 0;
    unsigned char yUnitBase = 0;
    unsigned short xUnits = 0;
    unsigned short yUnits = 0;
    unsigned short xRotation = 0;
    unsigned short yRotation = 0;
};

class FileObject : public Writable {
public:
    // The size of one copy step.
    static const int BLOCK_SIZE = 4096;

    FileObject() = default;
    FileObject(const char* path, bool deleteFile);
    // With the delete flag the file goes with the object, written or not.
    ~FileObject() override;

    void setFullyQualifiedName(const char* path);
    const char* getFullyQualifiedName() const { return path; }
    void setDeleteFile(bool on) { deleteFile = on; }
    bool isDeleteFile() const { return deleteFile; }

    // Copies the file's bytes unchanged (no X'5A', the flags are not used)
    // in blocks of 4,096 bytes. -1 without stream or path. A file that
    // cannot be opened or read raises zor::Error E001 with its path: an
    // output must not silently lack a page or a resource.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* path = nullptr;
    bool deleteFile = false;
};

} // namespace zor

#endif
