/*
 * Holds the values shared by the image kinds and copies files of finished AFP to the output. An
 * image owns its name and its picture data, the latter as an array in memory or as a source to be
 * read later; the adopt methods switch between the two and free what they replace. The file object
 * owns only a path, streams the file in blocks when written, and can delete it on destruction.
 */
#include "Image.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "DataStream.h"
#include "Error.h"
#include "Logger.h"
#include "Utils.h"

namespace zor {

Image::Image(const char* imageName, const unsigned char* bytes, unsigned long length, unsigned short x,
             unsigned short y, unsigned char xBase, unsigned char yBase, unsigned short xUnitsPerBase,
             unsigned short yUnitsPerBase, unsigned short xRot, unsigned short yRot)
    : xPosition(x), yPosition(y), xUnitBase(xBase), yUnitBase(yBase), xUnits(xUnitsPerBase),
      yUnits(yUnitsPerBase), xRotation(xRot), yRotation(yRot)
{
    // Both setters deal with an earlier value, so they rely on name and data starting as null
    // through the member initializers.
    setName(imageName);
    setData(bytes, length);
}

Image::~Image()
{
    delete[] name;
    delete[] data;
    delete source;
}

void Image::setName(const char* text)
{
    _ao_logDebugInfoVA("Name=%s", text != nullptr ? text : "(null)");
    // The destructor frees the name with delete[], so what is stored here must be null or a new[]
    // array.
    name = Utils::setMutator(name, text, 0);
}

void Image::adoptData(unsigned char* bytes, uint64_t length)
{
    // Adopting the array already held would otherwise free it and keep a dangling pointer. The
    // length passed is ignored in this case.
    if (bytes == data)
        return;
    // New bytes displace a source. Null bytes only drop the array and set the length to 0, leaving
    // a source in place.
    if (bytes != nullptr) {
        delete source;
        source = nullptr;
    }
    delete[] data;
    data = bytes;
    dataLength = bytes != nullptr ? length : 0;
}

void Image::adoptSource(ImageDataSource* taken)
{
    // This also covers null when no source is held: the call then does nothing and the array
    // stays. Null while a source is held drops the source.
    if (taken == source)
        return;
    delete source;
    source = taken;
    delete[] data;
    data = nullptr;
    dataLength = 0;
}

void Image::setData(const unsigned char* bytes, unsigned long length)
{
    if (bytes == nullptr || length == 0)
        return;
    // Copied before the old array is freed, so bytes may point into the data held, and a failed
    // allocation leaves the image unchanged.
    unsigned char* copy = new unsigned char[length];
    std::memcpy(copy, bytes, length);
    delete[] data;
    data = copy;
    dataLength = length;
}

void Image::setColor(long value)
{
    _ao_logDebugInfoVA("zor::Image::setColor( %ld )", value);
    color = value;
}

void Image::setXPosition(unsigned short value)
{
    _ao_logDebugInfoVA("zor::Image::setXPosition( %d )", value);
    xPosition = value;
}

void Image::setYPosition(unsigned short value)
{
    _ao_logDebugInfoVA("zor::Image::setYPosition( %d )", value);
    yPosition = value;
}

int Image::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::Image::write()");
    return 0;
}

FileObject::FileObject(const char* file, bool remove) : deleteFile(remove)
{
    path = Utils::setMutator(nullptr, file, 0);
}

FileObject::~FileObject()
{
    // The file is removed first because its path is freed just after.
    if (deleteFile && path != nullptr)
        Utils::deleteFile(path);
    delete[] path;
}

// With the delete flag set, the destructor removes the file named last; one named earlier is left
// alone.
void FileObject::setFullyQualifiedName(const char* file) { path = Utils::setMutator(path, file, 0); }

namespace {

// Closes the file on every way out of write, including the throws. unique_ptr does not call it for
// a null file.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

int FileObject::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfoVA("zor::FileObject::write %s", path != nullptr ? path : "(null)");
    if (stream == nullptr || path == nullptr)
        return -1;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
        _ao_logDebugInfoVA("\tUnable to open the file: %s", path);
        // Thrown as a pointer, so handlers must catch Error* rather than a reference.
        throw new Error(__FILE__, __LINE__, Error::WRITE_FAILED, path);
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[BLOCK_SIZE]);
    int result = 0;
    for (;;) {
        size_t got = std::fread(block.get(), 1, BLOCK_SIZE, file.get());
        if (got > 0)
            result = stream->write(block.get(), (int)got);
        // A short block means end of file or a read error, and ferror tells them apart. A file of
        // 10,000 bytes is read as 4,096, 4,096 and 1,808; one of 8,192 needs a third read that
        // returns 0. An empty file writes nothing and returns 0.
        if (got < (size_t)BLOCK_SIZE) {
            if (std::ferror(file.get())) {
                _ao_logDebugInfoVA("Error when reading data from file %s", path);
                throw new Error(__FILE__, __LINE__, Error::WRITE_FAILED, path);
            }
            break;
        }
    }
    return result;
}

} // namespace zor
