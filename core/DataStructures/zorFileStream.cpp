/*
 * Reads and writes files and the two standard streams through a C FILE handle. Opening joins
 * directory, path suffix, name and extension into one path; the operation type decides between
 * reading and writing. Reads pass through a block buffer that is refilled from the handle, so the
 * handle's position usually runs ahead of offset, the position of the next byte delivered;
 * setOffset() brings the two together again. Open the stream before any transfer or positioning,
 * as these raise an error without a handle. Failures and the end of the file are thrown as
 * pointers to zorException, which the catcher deletes.
 */
#include "zorFileStream.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/types.h>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"

namespace
{
char* textOf(zorString* text)
{
    return text != nullptr ? text->getValue() : nullptr;
}

// Null and empty texts count as having no slash.
bool endsWithSlash(const char* text)
{
    size_t n = text != nullptr ? strlen(text) : 0;
    return n > 0 && text[n - 1] == '/';
}
}

zorFileStream::zorFileStream() : operationType(OPERATION_WRITE)
{
    initialize();
}

zorFileStream::zorFileStream(char* fileName) : operationType(OPERATION_READ)
{
    // The name has to be set first, because initialize() takes the data length from the file of
    // that name.
    setName(fileName);
    initialize();
}

zorFileStream::~zorFileStream()
{
    // The buffers and texts are released before close(), the one step here that can throw, so a
    // failed close leaks none of them.
    delete readBuffer;
    readBuffer = nullptr;
    delete[] dataBuffer;
    dataBuffer = nullptr;
    delete directory;
    delete extension;
    delete pathSuffix;
    directory = extension = pathSuffix = nullptr;
    try
    {
        close();
    }
    catch (zorException* e)
    {
        // Already reported by its constructor; a destructor must not throw.
        delete e;
    }
}

void zorFileStream::initialize()
{
    // The size is measured once, here; a file that grows later keeps the old length, which is also
    // the amount read() asks for. A negative size counts as 0.
    dataLength = name != nullptr ? (long)zorUtils::getFileSize(name) : 0;
    if (dataLength < 0)
        dataLength = 0;
    emptyFlag = true;
    // Initialising again clears the resource mark, so setIfResourceFile() has to come after it.
    resourceFlag = false;
}

void zorFileStream::setName(char* text)
{
    // Passing the stream's own name back would otherwise free the text before it is copied.
    if (text == name && text != nullptr)
        return;
    delete[] name;
    name = nullptr;
    if (text == nullptr)
    {
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! Null Input File Name");
        return;
    }
    name = zorUtils::newText(text, strlen(text));
}

void zorFileStream::open()
{
    // The flag is set only after the opening has succeeded, so when it throws, a later open()
    // tries again.
    if (openFlag)
        return;
    if (operationType == OPERATION_READ)
        openRead();
    else if (operationType == OPERATION_WRITE)
        openWrite();
    openFlag = true;
}

void zorFileStream::openRead()
{
    openFile(false);
}

void zorFileStream::openWrite()
{
    openFile(true);
}

void zorFileStream::openFile(bool forWriting)
{
    // A failure belongs to one opening; left set, it would silence the errors of the next close().
    // The standard streams are settled next, before the directory, suffix and extension are looked
    // at, so those do not affect them.
    writeFailed = false;
    // The standard streams are named exactly so; "STDIN" is an ordinary file.
    if (!forWriting && name != nullptr && strcmp(name, "stdin") == 0)
    {
        fileHandle = stdin;
        return;
    }
    if (forWriting && name != nullptr && strcmp(name, "stdout") == 0)
    {
        fileHandle = stdout;
        return;
    }

    // Without a directory the name is used as it stands, and suffix and extension are ignored.
    // With directory "/out", suffix "x", name "f" and extension "afp" the path becomes
    // "/out/x/f.afp".
    const char* dir = textOf(directory);
    if (dir != nullptr)
    {
        zorString full(dir);
        if (!endsWithSlash(dir))
            full.append("/");
        const char* suffix = textOf(pathSuffix);
        if (suffix != nullptr && *suffix != 0)
        {
            full.append(suffix);
            if (!endsWithSlash(suffix))
                full.append("/");
            // Directories are made only for output, and only when the whole path is not there yet;
            // for input a missing one shows up when fopen fails.
            if (forWriting && !zorUtils::isDirectory(full.getValue()) && createOutputDirectory() < 0)
                throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                                       zorException::SEVERITY_WARNING, false, nameOrNull("(null)"),
                                       "Unable to make output sub directories");
        }
        if (name != nullptr)
            full.append(name);
        const char* ext = textOf(extension);
        if (ext != nullptr)
        {
            full.append(".");
            full.append(ext);
        }
        // The joined path replaces the name, so getName() and later messages show the full path.
        setName(full.getValue());
    }

    // Reached when openRead() or openWrite() is called directly on an open stream; the handle in
    // use is kept, as overwriting it would leak the open file.
    if (fileHandle != nullptr)
    {
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! Input File %s already opened", nameOrNull("(null)"));
        return;
    }
    if (name == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                               zorException::SEVERITY_WARNING, false, "(null)", strerror(ENOENT));
    // Binary mode keeps the bytes as they are; "wb" empties an existing file.
    fileHandle = fopen(name, forWriting ? "wb" : "rb");
    if (fileHandle == nullptr) {
        // An output written under its hidden name is named as the user knows it.
        const int error = errno;
        const std::string shown =
            zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->shownName(name) : std::string(name);
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                               zorException::SEVERITY_WARNING, false, shown.c_str(), strerror(error));
    }
}

int zorFileStream::createOutputDirectory()
{
    const char* suffix = textOf(pathSuffix);
    const char* dir = textOf(directory);
    if (suffix == nullptr || *suffix == 0)
        return -1;
    // The base directory must already exist and be writable; only the levels of the suffix below
    // it are made.
    if (dir == nullptr || !zorUtils::isDirectory(dir) || !zorUtils::isWritable(dir))
        return -1;
    zorString path(dir);
    if (!endsWithSlash(dir))
        path.append("/");
    const char* rest = suffix;
    const char* slash;
    // Makes one level per turn, as each needs its parent. For directory "/out" and suffix "a/b/c"
    // the loop makes "/out/a/" and "/out/a/b/", and the code after it makes "/out/a/b/c/".
    while ((slash = strchr(rest, '/')) != nullptr && slash != rest)
    {
        path.append(rest, (int)(slash - rest));
        path.append("/");
        int rc = zorUtils::makeDirectory(path.getValue());
        if (rc < 0)
            return rc;
        rest = slash + 1;
    }
    // A suffix that ends in a slash, such as "a/b/", has had its last level made in the loop.
    if (*rest == 0)
        return 0;
    path.append(rest);
    path.append("/");
    return zorUtils::makeDirectory(path.getValue());
}

void zorFileStream::close()
{
    // Makes a second close() harmless, including the one from the destructor.
    if (fileHandle == nullptr)
        return;
    // Judged by the handle, not the name: a regular file that happens to be
    // called STDIN or Stdout is closed like any other, so its output is
    // flushed and its descriptor released.
    if (fileHandle == stdin || fileHandle == stdout)
    {
        // Borrowed from the process: never closed, and the stream stays open.
        // What is still buffered for standard output meets a full disk or a
        // closed pipe only when it is flushed, so the flush is checked here.
        FILE* borrowed = fileHandle;
        // Cleared before the flush, so that if the flush throws, the destructor's close() does not
        // report it again.
        fileHandle = nullptr;
        if (borrowed == stdout && operationType == OPERATION_WRITE && !writeFailed)
        {
            // The error mark of stdout can stem from an earlier write while this flush succeeds.
            // errno then stays 0 and the message falls back to EIO instead of some unrelated older
            // error.
            errno = 0;
            if (fflush(stdout) != 0 || ferror(stdout))
                throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                                       zorException::SEVERITY_ERROR, true, "standard output",
                                       strerror(errno != 0 ? errno : EIO));
        }
        return;
    }
    FILE* file = fileHandle;
    // After fclose the handle must not be used again, even if the call failed, so the stream lets
    // go of it first.
    fileHandle = nullptr;
    openFlag = false;
    if (fclose(file) != 0)
    {
        // A failed close loses buffered output: an error, not the end of the
        // spool.
        int err = errno;
        // The failed write has already been thrown to the caller; one loss gives one error.
        if (writeFailed)
            return;
        if (operationType == OPERATION_WRITE)
            throwStreamError(zorException::STREAM_WRITE_ERROR, err);
        throwStreamError(zorException::STREAM_READ_ERROR, err);
    }
}

void zorFileStream::needFile() const
{
    if (fileHandle == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_FILE_POINTER,
                               zorException::SEVERITY_ERROR, true);
}

void zorFileStream::throwStreamError(int code, int err) const
{
    // An output written under its hidden name is named as the user knows it.
    const std::string shown = fileHandle == stdout                 ? std::string("standard output")
                              : zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->shownName(
                                                                       nameOrNull("(null)"))
                                                                 : std::string(nameOrNull("(null)"));
    throw new zorException(__FILE__, __LINE__, code, zorException::SEVERITY_ERROR, true, shown.c_str(),
                           strerror(err));
}

void zorFileStream::throwEndOfSpool() const
{
    // The end is thrown, not returned, because getByte() has no spare value for it: each of the
    // 256 byte values can be data.
    throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, true,
                           nameOrNull("(null)"));
}

void zorFileStream::throwSeekError() const
{
    throw new zorException(__FILE__, __LINE__, zorException::FILE_SEEK_ERROR, zorException::SEVERITY_ERROR, true,
                           nameOrNull("NULL"));
}

size_t zorFileStream::readFromFile(unsigned char* dst, size_t n)
{
    size_t got = fread(dst, 1, n, fileHandle);
    // A short count alone is no error: at the end of the file the bytes that were left are
    // returned, possibly 0.
    if (got < n && ferror(fileHandle))
        throwStreamError(zorException::STREAM_READ_ERROR, errno);
    return got;
}

bool zorFileStream::refill()
{
    needFile();
    if (readBuffer == nullptr)
        readBuffer = new zorBufferStream((long)READ_BLOCK_SIZE);
    unsigned char* block = readBuffer->prepareData(READ_BLOCK_SIZE);
    // Emptied before the read, so that the end of the file or a thrown read error leaves no old
    // bytes that getByte() could deliver again.
    readBuffer->setDataLen(0);
    // Once the end has been seen the file is not asked again; on a terminal another read could
    // wait for more input.
    if (feof(fileHandle))
        return false;
    size_t got = readFromFile(block, READ_BLOCK_SIZE);
    readBuffer->setDataLen((long)got);
    return got > 0;
}

void zorFileStream::fetchData()
{
    // The throwing form of refill(), for callers such as getByte() that must have a byte;
    // readBytes() uses refill() itself and ends with a short count.
    if (!refill())
        throwEndOfSpool();
}

long zorFileStream::readBytes(unsigned char* dst, long n)
{
    if (dst == nullptr || n <= 0)
        return 0;
    long got = 0;
    while (got < n)
    {
        // Buffered bytes go first, since they come before the handle's position in the file. With
        // 1000 bytes buffered and n = 5000, those are copied, the remaining 4000 are below 4096,
        // so a block is refilled, 4000 of it are copied and 96 stay for the next call.
        if (readBuffer != nullptr && readBuffer->getOffset() < readBuffer->zorBufferStream::getDataLen())
        {
            long count = readBuffer->zorBufferStream::readBytes(dst + got, n - got);
            got += count;
            offset += count;
            continue;
        }
        needFile();
        // With 100 bytes buffered and n = 10000, the 9900 still wanted are read here in one go.
        // The buffer is used up at this point, so skipping it keeps the order of the bytes.
        if (n - got >= READ_BLOCK_SIZE)
        {
            // Large reads go straight from the file into the caller's memory,
            // so the bytes are copied once.
            if (feof(fileHandle))
                break;
            size_t direct = readFromFile(dst + got, (size_t)(n - got));
            got += (long)direct;
            offset += (long)direct;
            if (direct == 0)
                break;
            continue;
        }
        if (!refill())
            break;
    }
    return got;
}

void zorFileStream::setOffset(long newOffset)
{
    if (newOffset < 0)
        newOffset = 0;
    needFile();
    // A successful seek also clears the end-of-file mark, so a stream read to its end can be
    // positioned back and read again. Input that cannot seek, such as a pipe, gives the seek
    // error.
    if (fseeko(fileHandle, (off_t)newOffset, SEEK_SET) != 0)
        throwSeekError();
    offset = newOffset;
    // A position at or past the end leaves nothing to refill from: the end
    // of the spool, as for any other refill that brings no byte.
    if (operationType == OPERATION_READ)
        fetchData();
}

void zorFileStream::setIf5A()
{
    if (operationType == OPERATION_WRITE)
        return;
    if (fileHandle == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INPUT_STREAM_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true);
    // The test always looks at the first byte of the file, wherever the stream stands.
    if (fseeko(fileHandle, 0, SEEK_SET) != 0)
        throwSeekError();
    // Compared as int: only a real end of file is empty; a first byte 0xFF is
    // data.
    int first = fgetc(fileHandle);
    if (first == EOF)
    {
        if (ferror(fileHandle))
            throwStreamError(zorException::STREAM_READ_ERROR, errno);
        throw new zorException(__FILE__, __LINE__, zorException::EMPTY_FILE,
                               zorException::SEVERITY_ERROR, true, nameOrNull("(null)"));
    }
    flag5A = first == 0x5A;
    // The test has moved the handle; this takes it back to the stream's own position and refills
    // the buffer from there.
    setOffset(offset);
}

void zorFileStream::setData(unsigned char* data, long length)
{
    delete[] dataBuffer;
    dataBuffer = nullptr;
    dataLength = 0;
    if (data == nullptr || length <= 0)
        return;
    // The copy is stored before the file is positioned, and positioning needs an open file: on a
    // closed stream the call throws, but the data is kept. In write mode the next write() then
    // starts at the beginning of the file.
    dataBuffer = new unsigned char[length];
    memcpy(dataBuffer, data, (size_t)length);
    dataLength = length;
    setOffset(0);
}

void zorFileStream::write()
{
    needFile();
    // The qualified call runs this class's write even if a derived class overrides it.
    if (dataBuffer != nullptr && dataLength > 0)
        zorFileStream::write(dataBuffer, (unsigned long)dataLength);
}

void zorFileStream::write(unsigned char* data, unsigned long length)
{
    needFile();
    if (data == nullptr || length == 0)
        return;
    size_t put = fwrite(data, 1, length, fileHandle);
    if (put < length && ferror(fileHandle))
    {
        // errno is taken before anything else can change it, and the failure is noted so that
        // close() does not raise a second error for the same output.
        int err = errno;
        writeFailed = true;
        throwStreamError(zorException::STREAM_WRITE_ERROR, err);
    }
}

void zorFileStream::read()
{
    needFile();
    delete[] dataBuffer;
    dataBuffer = nullptr;
    // dataLength is the number of bytes wanted; with 0 the call only releases the old data.
    if (dataLength <= 0)
        return;
    if (feof(fileHandle))
        throwEndOfSpool();
    // Held by a smart pointer until the read has succeeded, as both the read error and the end of
    // the file leave by a throw.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[dataLength]);
    size_t got = readFromFile(bytes.get(), (size_t)dataLength);
    if (got == 0)
        throwEndOfSpool();
    // A short read reports what came: the data length becomes the count, no
    // zero padding stands in for missing bytes.
    dataBuffer = bytes.release();
    // With 100 wanted and 60 left, the length becomes 60, which is also the most the next read()
    // asks for.
    dataLength = (long)got;
}

void zorFileStream::setProperty(zorPropertyName property, char* value)
{
    // The three texts are the same ones the setFile... methods set. They take effect when the file
    // is opened; a file already open is not moved. Other properties are ignored.
    switch (property)
    {
    case PROP_DIRECTORY:
        directory = zorUtils::copyText(directory, value);
        break;
    case PROP_FILE_EXTENSION:
        extension = zorUtils::copyText(extension, value);
        break;
    case PROP_PATH_SUFFIX:
        pathSuffix = zorUtils::copyText(pathSuffix, value);
        break;
    default:
        break;
    }
}

int zorFileStream::getProperty(zorPropertyName property, char*& value)
{
    // Hands out the stream's own text, not a copy, so the caller must not free it; it is null when
    // unset. For other properties value is left as it was, and the result is 0 either way.
    switch (property)
    {
    case PROP_DIRECTORY:
        value = textOf(directory);
        break;
    case PROP_FILE_EXTENSION:
        value = textOf(extension);
        break;
    case PROP_PATH_SUFFIX:
        value = textOf(pathSuffix);
        break;
    default:
        break;
    }
    return 0;
}

void zorFileStream::setFilePath(char* text)
{
    directory = zorUtils::copyText(directory, text);
}

void zorFileStream::setFileExtension(char* text)
{
    extension = zorUtils::copyText(extension, text);
}

void zorFileStream::setFilePathSuffix(char* text)
{
    pathSuffix = zorUtils::copyText(pathSuffix, text);
}

char* zorFileStream::getFilePath() const
{
    return textOf(directory);
}

char* zorFileStream::getFileExtension() const
{
    return textOf(extension);
}

char* zorFileStream::getFilePathSuffix() const
{
    return textOf(pathSuffix);
}
