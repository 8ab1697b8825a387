#include "zorStream.h"

#include <cstdio>

#include "velmora.h"
#include "zorException.h"

zorStream::zorStream()
    : offset(0),
      dataLength(0),
      name(nullptr),
      flag5A(false),
      resourceFlag(false),
      openFlag(false),
      state(nullptr),
      emptyFlag(false)
{
}

zorStream::~zorStream()
{
    delete[] name;
    name = nullptr;
    delete state;
    state = nullptr;
}

unsigned char* zorStream::getData()
{
    return nullptr;
}

void zorStream::setData(unsigned char*, long)
{
}

void zorStream::setOffset(long newOffset)
{
    offset = newOffset;
}

long zorStream::getDataLen()
{
    return dataLength;
}

long zorStream::readBytes(unsigned char* buffer, long n)
{
    if (buffer == nullptr || n <= 0)
        return 0;
    long got = 0;
    try
    {
        while (got < n)
            buffer[got++] = getByte();
    }
    catch (zorException* e)
    {
        // Only the end of the data makes a short count; any other failure of
        // the stream stays a failure.
        if (!isEndOfInput(e))
            throw;
        // Nothing came: the end itself is the answer. Passing this exception
        // on, rather than a second one from the caller's next getByte, reports
        // the end of the input once on the console and in the log.
        if (got == 0)
            throw;
        delete e;
        // The byte that hit the end was not stored.
        return got;
    }
    return got;
}

bool zorStream::isEndOfInput(const zorException* e)
{
    if (e == nullptr || e->getExceptionType() != zorException::TYPE_INFO)
        return false;
    int code = e->getErrorCode();
    return code == 1 || code == 199;
}

void zorStream::setState(zorStreamState* newState)
{
    if (state != newState)
        delete state;
    state = newState;
}

void zorStream::setDataLen(long length)
{
    dataLength = length > 0 ? length : 0;
}

void zorStream::throwBeyondBounds(const char* file, int line)
{
    // The ordinary end of memory data (and of every field's data area): the
    // reader that meets it decides whether it ends the input or is a fault,
    // so it is logged but not printed, like the end of a file.
    throw new zorException(file, line, zorException::TYPE_INFO, 199, true, false, zorException::SEVERITY_WARNING);
}

unsigned short zorStream::getShort()
{
    unsigned int high = getByte();
    unsigned int low = getByte();
    return (unsigned short)((high << 8) | low);
}

short zorStream::getSignedShort()
{
    return (short)getShort();
}

unsigned int zorStream::getInt()
{
    unsigned int high = getShort();
    unsigned int low = getShort();
    return (high << 16) | low;
}

long zorStream::getLong()
{
    unsigned long high = getInt();
    unsigned long low = getInt();
    return (long)((high << 32) | low);
}

unsigned char* zorStream::getBytes(int n)
{
    if (n <= 0)
        return nullptr;
    unsigned char* bytes = new unsigned char[n];
    try
    {
        getChars((char*)bytes, n);
    }
    catch (...)
    {
        delete[] bytes;
        throw;
    }
    return bytes;
}

void zorStream::getChars(char* buffer, int n)
{
    if (n <= 0)
        return;
    if (buffer == nullptr)
    {
        fprintf(pSTDERR, "Warning! Buffer is NULL at zorStream::getChars\n");
        return;
    }
    for (int i = 0; i < n; i++)
        buffer[i] = (char)getByte();
}

namespace
{
// How a text line reader treats the control bytes.
enum LineEnd
{
    LINE_LF_CR_ZEROED,   // LF ends the line; every CR is stored as 0
    LINE_CR,             // CR ends the line
    LINE_LF,             // LF ends the line
    LINE_CRLF            // an LF right after a CR of the same call ends it
};
}

// One text line of at most n bytes from the start of buffer. The terminator
// is stored as 0 and no other 0 is added, so a line cut off by n is not
// terminated. Returns the bytes read (for CR LF one less: the LF is read but
// not counted), n when no line end came, -1 for a null buffer or n <= 0.
static int readLine(zorStream& stream, char* buffer, int n, LineEnd end, const char* method)
{
    if (n <= 0)
        return -1;
    if (buffer == nullptr)
    {
        fprintf(pSTDERR, "Warning! Buffer is NULL at zorStream::%s", method);
        return -1;
    }
    for (int i = 0; i < n; i++)
    {
        unsigned char b = stream.getByte();
        switch (end)
        {
        case LINE_LF_CR_ZEROED:
        case LINE_LF:
            if (b == 0x0A)
            {
                buffer[i] = 0;
                return i + 1;
            }
            if (b == 0x0D && end == LINE_LF_CR_ZEROED)
                b = 0;
            break;
        case LINE_CR:
            if (b == 0x0D)
            {
                buffer[i] = 0;
                return i + 1;
            }
            break;
        case LINE_CRLF:
            // The CR must come in the same call: a CR that was the last byte
            // of the previous call does not pair with this call's first LF.
            if (b == 0x0A && i > 0 && (unsigned char)buffer[i - 1] == 0x0D)
            {
                buffer[i - 1] = 0;
                return i;
            }
            break;
        }
        buffer[i] = (char)b;
    }
    return n;
}

int zorStream::getASCIIChars(char* buffer, int n)
{
    return readLine(*this, buffer, n, LINE_LF_CR_ZEROED, "getASCIIChars");
}

int zorStream::getASCIICharsUptoCR(char* buffer, int n)
{
    return readLine(*this, buffer, n, LINE_CR, "getASCIICharsUptoCR");
}

int zorStream::getASCIICharsUptoLF(char* buffer, int n)
{
    return readLine(*this, buffer, n, LINE_LF, "getASCIICharsUptoLF");
}

int zorStream::getASCIICharsUptoCRLF(char* buffer, int n)
{
    return readLine(*this, buffer, n, LINE_CRLF, "getASCIICharsUptoCRLF");
}

long zorStream::getAvailableBytes()
{
    long available = getDataLen() - offset;
    return available > 0 ? available : 0;
}

void zorStream::skipBytes(int n)
{
    if (n < 0)
        throw new zorException(__FILE__, __LINE__, zorException::NEGATIVE_BYTE_COUNT,
                               zorException::SEVERITY_ERROR, true, n, "zorStream::skipBytes");
    for (int i = 0; i < n; i++)
        getByte();
}

bool zorStream::isEmpty()
{
    long length = getDataLen();
    emptyFlag = length == 0 || offset >= length;
    return emptyFlag;
}
