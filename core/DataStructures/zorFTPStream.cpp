/*
 * Reads a remote file as a byte stream, handing connection work to an owned zorInetComposition and
 * keeping one block of data in between. Construction sets the file name and initializes the
 * connection; open then asks for the size, and each single-byte read takes from the block,
 * fetching another when it runs empty. End of data and read failures reach the caller as thrown
 * zorException pointers, which the catcher must delete.
 */
#include "zorFTPStream.h"

#include <cstring>

#include "zorBufferStream.h"
#include "zorException.h"
#include "zorInet.h"
#include "zorInetComposition.h"
#include "zorUtils.h"

// Without a client the composition raises error 198 at the first setter;
// nothing of the stream is left behind.
zorFTPStream::zorFTPStream(const char* host, const char* user, const char* password,
                           unsigned short port, const char* remoteFileName)
    : zorFTPStream(nullptr, host, user, password, port, remoteFileName)
{
}

zorFTPStream::zorFTPStream(zorInet* client, const char* host, const char* user,
                           const char* password, unsigned short port,
                           const char* remoteFileName)
    : inet(new zorInetComposition(client, host, user, password, port)), sizeNotReported(false),
      block(nullptr)
{
    try {
        inet->setFileName(remoteFileName);
        initialize();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the composition
        // must be freed here before the error goes on.
        delete inet;
        inet = nullptr;
        throw;
    }
}

zorFTPStream::~zorFTPStream()
{
    delete block;
    block = nullptr;
    if (inet) {
        // Finalizing may throw, and an exception must not leave a destructor; the caught object is
        // deleted here and the composition is still freed.
        try {
            inet->finalize();
        } catch (zorException* e) {
            delete e;
        }
        delete inet;
    }
}

void zorFTPStream::setName(char* text)
{
    name = zorUtils::copyText(name, text);
}

void zorFTPStream::initialize()
{
    inet->initialize();
    emptyFlag = true;
    resourceFlag = false;
}

void zorFTPStream::open()
{
    // Drops bytes buffered from an earlier open, so the first read fetches from the file now being
    // opened.
    delete block;
    block = nullptr;
    inet->open();
    const uint64_t size = inet->getFileSize();
    if (size == zorInet::SIZE_NOT_REPORTED) {
        // The length then grows with every byte read, one ahead of the offset.
        dataLength = BLOCK_SIZE;
        sizeNotReported = true;
    } else {
        dataLength = static_cast<long>(size);
        sizeNotReported = false;
    }
    openFlag = true;
}

void zorFTPStream::close()
{
    inet->close();
    openFlag = false;
    delete block;
    block = nullptr;
}

long zorFTPStream::getDataLen()
{
    // Callers get -1 for an unreported size, not the moving figure kept in dataLength.
    return sizeNotReported ? -1 : dataLength;
}

void zorFTPStream::setOffset(long newOffset)
{
    offset = newOffset < 0 ? 0 : newOffset;
}

void zorFTPStream::fetchBlock()
{
    if (!block)
        block = new zorBufferStream(static_cast<long>(BLOCK_SIZE));
    uint64_t count = 0;
    const int rc = inet->read(block->getData(), BLOCK_SIZE, &count);
    if (rc < 0)
        throw new zorException(__FILE__, __LINE__, zorException::FTP_READ_FAILED,
                               zorException::SEVERITY_ERROR, true,
                               inet->getFileName() ? inet->getFileName() : "", "");
    // A read that succeeds with zero bytes ends the data: it is raised as a warning, whereas a
    // negative result is an error.
    if (count == 0)
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1,
                               zorException::SEVERITY_WARNING, true, name ? name : "(null)");
    if (count > BLOCK_SIZE)
        count = BLOCK_SIZE;
    block->setDataLen(static_cast<long>(count));
    block->setOffset(0);
}

unsigned char zorFTPStream::getByte()
{
    // The block is refilled only on demand, so the end shows up on the read after the last byte.
    if (!block || block->isEmpty())
        fetchBlock();
    ++offset;
    if (sizeNotReported)
        ++dataLength;
    return block->getByte();
}

void zorFTPStream::setIf5A()
{
    // Peeks at the first byte: offset goes from 0 to 1 and back to 0, and the block is rewound to
    // its start. This fits only before other bytes are consumed.
    const unsigned char first = getByte();
    if (first == 0xFF)
        throw new zorException(__FILE__, __LINE__, zorException::EMPTY_FILE,
                               zorException::SEVERITY_ERROR, true, name ? name : "(null)");
    if (first == 0x5A)
        flag5A = true;
    // Read the first byte again next time.
    --offset;
    if (block)
        block->setOffset(0);
}

void zorFTPStream::setProperty(zorPropertyName prop, char* value)
{
    switch (prop) {
    case PROP_DIRECTORY:
        inet->setCurrentDirectory(value);
        break;
    case PROP_FILE_NAME:
        inet->setFileName(value);
        break;
    case PROP_COMMAND:
        sendCommand(value);
        break;
    // Other properties are ignored without an error.
    default:
        break;
    }
}

int zorFTPStream::getProperty(zorPropertyName prop, char*& value)
{
    switch (prop) {
    case PROP_DIRECTORY:
        value = inet->getCurrentDirectory();
        break;
    case PROP_FILE_NAME:
        value = inet->getFileName();
        break;
    case PROP_HOST_NAME:
        value = inet->getHostName();
        break;
    default:
        break;
    }
    // The result is 0 even for a property not handled here, in which case value keeps what the
    // caller put in it.
    return 0;
}

void zorFTPStream::setCurrentDirectory(const char* dir)
{
    inet->setCurrentDirectory(dir);
}

char* zorFTPStream::getCurrentDirectory()
{
    return inet->getCurrentDirectory();
}

int zorFTPStream::sendCommand(const char* command)
{
    // A null command is refused before it reaches the connection.
    if (!command)
        return -1;
    return inet->sendCommand(command);
}
