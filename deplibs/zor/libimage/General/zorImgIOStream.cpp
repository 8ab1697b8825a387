#include "zorImgIOStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zorImgException.h"
#include "zorImgText.h"

zorImgIOStream::zorImgIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type)
    : Name(nullptr), OperationType(type), Offset(0), DataLength(0)
{
    setName(name);
}

zorImgIOStream::~zorImgIOStream()
{
    delete Name;
}

void zorImgIOStream::setName(const char* name)
{
    zorImgSetText(Name, name);
}

const char* zorImgIOStream::getName() const
{
    return zorImgTextOf(Name);
}

// ---------------------------------------------------------------------------

zorImgBufferIOStream::zorImgBufferIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type)
    : zorImgBufferIOStream(name, type, DEFAULT_CAPACITY)
{
}

zorImgBufferIOStream::zorImgBufferIOStream(const char* name, ZORIMG_SRM_OPRN_TYPE type,
                                           unsigned long initialCapacity)
    : zorImgIOStream(name, type), Buffer(nullptr), Capacity(0), InitialCapacity(initialCapacity)
{
}

zorImgBufferIOStream::~zorImgBufferIOStream()
{
    std::free(Buffer);
}

int zorImgBufferIOStream::open()
{
    std::free(Buffer);
    Buffer = nullptr;
    Capacity = 0;
    Buffer = static_cast<unsigned char*>(std::calloc(InitialCapacity != 0 ? InitialCapacity : 1, 1));
    if (Buffer == nullptr)
        throw std::bad_alloc();
    Capacity = InitialCapacity != 0 ? InitialCapacity : 1;
    return 1;
}

int zorImgBufferIOStream::readByte()
{
    if (Offset >= DataLength)
        return -1;
    return Buffer[Offset++];
}

long zorImgBufferIOStream::readBytes(unsigned char* dst, unsigned long count)
{
    if (Offset >= DataLength || dst == nullptr)
        return -1;
    unsigned long n = DataLength - Offset < count ? DataLength - Offset : count;
    std::memcpy(dst, Buffer + Offset, n);
    Offset += n;
    return static_cast<long>(n);
}

int zorImgBufferIOStream::skipBytes(unsigned long count)
{
    setOffset(static_cast<unsigned long>(getOffset()) + count);
    return 1;
}

void zorImgBufferIOStream::grow(unsigned long count)
{
    if (Offset + count + 1 <= Capacity)
        return;
    unsigned long increment = Offset + count - Capacity + 1;
    if (increment < MIN_GROWTH)
        increment = MIN_GROWTH;
    // Doubling keeps a long run of small writes linear; a single large
    // write still gets just the room it needs. The block grows in place
    // where it can (a large one is moved by its pages, never copied
    // beside itself), and the room beyond the data is not touched: a
    // stream of n bytes holds about n bytes, not three times that while
    // it grows.
    if (increment < Capacity)
        increment = Capacity;
    auto* bigger = static_cast<unsigned char*>(std::realloc(Buffer, Capacity + increment));
    if (bigger == nullptr)
        throw std::bad_alloc();
    Buffer = bigger;
    Capacity += increment;
}

long zorImgBufferIOStream::writeBytes(const unsigned char* src, unsigned long count)
{
    // The end of the write, and the byte kept free, must be a position.
    if (src == nullptr || count >= ~0ul - Offset)
        return -1;
    grow(count);
    // Bytes skipped past the end of the data read back as zeros.
    if (Offset > DataLength)
        std::memset(Buffer + DataLength, 0, Offset - DataLength);
    std::memcpy(Buffer + Offset, src, count);
    Offset += count;
    if (DataLength < Offset)
        DataLength = Offset;
    return static_cast<long>(count);
}

int zorImgBufferIOStream::writeByte(unsigned char b)
{
    return writeBytes(&b, 1) == 1 ? 1 : -1;
}

void zorImgBufferIOStream::getData(unsigned char** data, unsigned long* length, bool useMalloc)
{
    if (data == nullptr || length == nullptr)
        return;
    *data = nullptr;
    *length = 0;
    if (DataLength == 0 || Buffer == nullptr)
        return;
    unsigned char* copy = useMalloc ? static_cast<unsigned char*>(std::malloc(DataLength))
                                    : new unsigned char[DataLength];
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, Buffer, DataLength);
    *data = copy;
    *length = DataLength;
}

unsigned char* zorImgBufferIOStream::takeData(unsigned long* length)
{
    if (length != nullptr)
        *length = 0;
    if (DataLength == 0 || Buffer == nullptr)
        return nullptr;
    unsigned char* taken = Buffer;
    // The room beyond the data goes back.
    if (auto* fitted = static_cast<unsigned char*>(std::realloc(Buffer, DataLength)))
        taken = fitted;
    if (length != nullptr)
        *length = DataLength;
    Buffer = nullptr;
    Capacity = 0;
    Offset = 0;
    DataLength = 0;
    return taken;
}

// ---------------------------------------------------------------------------

zorImgFileIOStream::zorImgFileIOStream(const char* path, ZORIMG_SRM_OPRN_TYPE type)
    : zorImgIOStream(path, type), File(nullptr)
{
}

zorImgFileIOStream::~zorImgFileIOStream()
{
    close();
}

int zorImgFileIOStream::open()
{
    if (File != nullptr)
        return 1;
    const char* path = FilePath.empty() ? getName() : FilePath.c_str();
    if (path == nullptr || path[0] == '\0')
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_FILE_NAME, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    // An input stream never empties the file it reads.
    File = std::fopen(path, OperationType == ZORIMG_SRM_OPRN_READ ? "rb" : "wb+");
    Opened = Opened || File != nullptr;
    if (File == nullptr) {
        int error = errno;
        throw new zorImgException(__FILE__, __LINE__, MSG_OPEN_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  path, error, std::strerror(error));
    }
    return 1;
}

int zorImgFileIOStream::close()
{
    if (File != nullptr) {
        // The buffered bytes meet a full disk only here.
        errno = 0;
        if (std::fflush(File) != 0 || std::ferror(File) != 0)
            noteWriteError();
        if (std::fclose(File) != 0)
            noteWriteError();
        File = nullptr;
    }
    return 1;
}

void zorImgFileIOStream::noteWriteError()
{
    if (WriteError == 0)
        WriteError = errno != 0 ? errno : EIO;
}

void zorImgFileIOStream::setOffset(unsigned long position)
{
    if (File == nullptr)
        return;
    Offset = position;
    fseeko(File, static_cast<off_t>(position), SEEK_SET);
}

long zorImgFileIOStream::getOffset()
{
    if (File == nullptr)
        return -1;
    off_t at = ftello(File);
    if (at < 0)
        return -1;
    Offset = static_cast<unsigned long>(at);
    return static_cast<long>(at);
}

void zorImgFileIOStream::noteEnd()
{
    off_t at = ftello(File);
    if (at >= 0 && static_cast<unsigned long>(at) > DataLength)
        DataLength = static_cast<unsigned long>(at);
}

int zorImgFileIOStream::readByte()
{
    if (File == nullptr)
        return -1;
    int c = std::fgetc(File);
    if (c == EOF)
        return -1;
    noteEnd();
    return c;
}

long zorImgFileIOStream::readBytes(unsigned char* dst, unsigned long count)
{
    if (File == nullptr || dst == nullptr)
        return -1;
    size_t n = std::fread(dst, 1, count, File);
    if (n == count)
        noteEnd();
    return static_cast<long>(n);
}

int zorImgFileIOStream::skipBytes(unsigned long count)
{
    setOffset(static_cast<unsigned long>(getOffset()) + count);
    return 1;
}

long zorImgFileIOStream::writeBytes(const unsigned char* src, unsigned long count)
{
    if (File == nullptr || src == nullptr)
        return -1;
    size_t n = std::fwrite(src, 1, count, File);
    if (n == count)
        noteEnd();
    else
        noteWriteError();
    return static_cast<long>(n);
}

int zorImgFileIOStream::writeByte(unsigned char b)
{
    if (File == nullptr)
        return -1;
    if (std::fputc(b, File) == EOF) {
        noteWriteError();
        return -1;
    }
    noteEnd();
    return 1;
}

void zorImgFileIOStream::getData(unsigned char**, unsigned long*, bool)
{
}
