/*
 * Reads MO:DCA structured fields from one attached byte stream into a single reused record, and
 * forwards byte, text and property calls to that same stream. A constructor, an open or setStream
 * attaches the source; a successful open also runs the stream's introducer detection, after which
 * getSFIBlock delivers one field per call. The record, the running offset and the push-back flag
 * carry over between those calls, so each read depends on how the last one ended. When a class
 * byte is wrong, skipToNextSFIBlock repositions stream and offset together, and getSFIBlock can go
 * on from there. Errors are thrown as pointers to heap-allocated exceptions, which whoever catches
 * them must delete.
 */
#include "zorIOStream.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorBufferStream.h"
#include "zorException.h"
#include "zorFTPStream.h"
#include "zorFileStream.h"
#include "zorLinkedList.h"
#include "zorLogicalLocation.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorString.h"
#include "zorUtils.h"

namespace
{
// Bounds every formatted write in getStreamInfoMsg. That method receives a bare pointer, so a
// caller's buffer must have at least this size; longer text is cut at 511 characters plus the
// closing zero.
const long kInfoBufferSize = 512;

// The stream description of a message, filled by getStreamInfoMsg.
struct InfoText
{
    // Zeroed because getStreamInfoMsg writes nothing for a stream kind it does not describe; the
    // text is then an empty string.
    char text[kInfoBufferSize] = {0};
};
}

zorIOStream::zorIOStream()
    : introducerMode(false),
      recoveredIntroducer(false),
      currentFieldOffset(0),
      formatWarningGiven(false),
      spoolInput(false),
      record(new zorStructuredField()),
      stream(nullptr),
      resourceFile(false),
      segmentDumper(nullptr),
      pushBack(false)
{
    // Clears the record, so it must run after the initializer list has allocated it.
    initialize();
}

zorIOStream::zorIOStream(zorStream* source) : zorIOStream()
{
    stream = source;
}

// The delegated constructor has finished before this body runs, so if creating the stream throws,
// the destructor still runs and frees the record.
zorIOStream::zorIOStream(char* fileName) : zorIOStream()
{
    stream = new zorFileStream(fileName);
    // Needs the stream attached first, because the extension is taken from the stream's name.
    setIfResoutceFile();
}

zorIOStream::zorIOStream(unsigned char* data, long length) : zorIOStream()
{
    stream = new zorBufferStream(data, length, false);
}

zorIOStream::zorIOStream(char* host, char* user, char* password, unsigned short port, char* remoteFileName)
    : zorIOStream()
{
    stream = new zorFTPStream(host, user, password, port, remoteFileName);
}

zorIOStream::zorIOStream(zorLogicalLocation* location) : zorIOStream()
{
    stream = createStream(location, nullptr);
}

// Builds a stream without opening it; the caller takes ownership. A location without name, or of a
// kind other than FTP and directory, gives null. The name is set last, after directory and
// commands.
zorStream* zorIOStream::createStream(zorLogicalLocation* location, char* remoteFileName)
{
    if (location == nullptr || location->getName() == nullptr)
        return nullptr;
    zorStream* created = nullptr;
    if (location->getType() == zorLogicalLocation::LOCATION_FTP)
    {
        zorFTPLogicalLocation* ftp = static_cast<zorFTPLogicalLocation*>(location);
        created = new zorFTPStream(ftp->getHostName(), ftp->getUserName(), ftp->getPassword(), ftp->getPort(),
                                   remoteFileName);
        if (ftp->getStartDirectory() != nullptr)
            created->setProperty(zorStream::PROP_DIRECTORY, ftp->getStartDirectory());
        if (ftp->getInitCommands() != nullptr)
        {
            // Each command goes to the stream in a call of its own, in list order; nodes without
            // text are skipped.
            for (zorNode<char>* node = ftp->getInitCommands()->getFirst(); node != nullptr;
                 node = node->getNextNodePtr())
            {
                if (node->getInfo() != nullptr)
                    created->setProperty(zorStream::PROP_COMMAND, node->getInfo());
            }
        }
    }
    else if (location->getType() == zorLogicalLocation::LOCATION_DIR)
    {
        // A directory location is an input: the stream reads, so opening it
        // never creates or empties a file.
        zorFileStream* file = new zorFileStream();
        file->setOperationType(zorFileStream::OPERATION_READ);
        zorDIRLogicalLocation* dirLocation = static_cast<zorDIRLogicalLocation*>(location);
        if (dirLocation->getDirectoryName() != nullptr)
            file->setProperty(zorStream::PROP_DIRECTORY, dirLocation->getDirectoryName());
        created = file;
    }
    else
    {
        return nullptr;
    }
    created->setName(location->getName());
    return created;
}

zorIOStream::~zorIOStream()
{
    try
    {
        // Must come before releaseStream, which deletes the stream or forgets it. A caller's
        // stream is closed here too, although it is not deleted.
        close();
    }
    catch (zorException* e)
    {
        // Reported when it was made; a destructor must not throw.
        delete e;
    }
    releaseStream();
    segmentDumper = nullptr;
    delete record;
}

// Several open variants run this after attaching their stream, so a segment dumper, the spool flag
// or the record-word mode set before such an open is lost and has to be set afterwards.
zorIOStream* zorIOStream::initialize()
{
    introducerMode = false;
    recoveredIntroducer = false;
    currentFieldOffset = 0;
    formatWarningGiven = false;
    resourceFile = false;
    spoolInput = false;
    // The next getSFIBlock adds the record's length to the running offset; an old field left in
    // place would shift the offsets of the new input.
    record->clear();
    segmentDumper = nullptr;
    pushBack = false;
    recordWords = false;
    return this;
}

void zorIOStream::releaseStream()
{
    // A caller's stream (kind 6, or handed in by the caller) stays with its
    // owner.
    if (stream != nullptr && !callersStream && stream->getType() != zorStream::STREAM_CALLER)
        delete stream;
    // Both members are reset before a new stream is made: if making it throws, no dangling pointer
    // remains, and the next stream starts out as the reader's own.
    stream = nullptr;
    callersStream = false;
}

// Turns a missing stream into an exception, so that the methods going through it need no null test
// of their own.
zorStream* zorIOStream::needStream()
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_DATA_BUFFER,
                               zorException::SEVERITY_ERROR, true);
    return stream;
}

// ---------------------------------------------------------------- opening

void zorIOStream::open()
{
    zorStream* s = needStream();
    // Other stream kinds keep the state set up earlier, such as the resource flag that the file
    // name constructor derived.
    if (s->getType() == zorStream::STREAM_FTP)
        initialize();
    s->open();
    setIf5A();
}

void zorIOStream::open(char* path, bool forWriting)
{
    // A null path is ignored before anything is released, so the stream attached so far stays in
    // use.
    if (path == nullptr)
        return;
    releaseStream();
    zorFileStream* file;
    if (forWriting)
    {
        file = new zorFileStream();
        // Attached before setName is called, so that the reader already owns the stream if that
        // call throws.
        stream = file;
        file->setName(path);
    }
    else
    {
        file = new zorFileStream(path);
        stream = file;
    }
    // Done before the open, so that the stream already holds the resource flag when it opens.
    setIfResoutceFile();
    stream->open();
    setIf5A();
}

void zorIOStream::open(unsigned char* data, long length)
{
    releaseStream();
    stream = new zorBufferStream(data, length, false);
    initialize();
    stream->open();
    setIf5A();
}

void zorIOStream::openCallersBuffer(unsigned char* data, long length)
{
    releaseStream();
    // The last argument is the only difference from open(data, length). The stream object wrapped
    // around the caller's bytes still belongs to the reader.
    stream = new zorBufferStream(data, length, true);
    initialize();
    stream->open();
    setIf5A();
}

void zorIOStream::open(zorStream* source)
{
    // Opening the stream that is already attached must not delete it. In that case callersStream
    // keeps its value too, so a stream lent through openCallersStream stays the caller's.
    if (source != stream)
        releaseStream();
    stream = source;
    initialize();
    // A null source is reported here, after the previous stream has been let go.
    needStream()->open();
    setIf5A();
}

void zorIOStream::openCallersStream(zorStream* source)
{
    // The stream is the caller's before it is opened: an open that fails
    // leaves it with its owner all the same.
    if (source != stream)
        releaseStream();
    stream = source;
    callersStream = source != nullptr;
    initialize();
    needStream()->open();
    setIf5A();
}

void zorIOStream::open(zorLogicalLocation* location, char* remoteFileName)
{
    // This return leaves the current stream attached, whereas a location of an unsupported kind is
    // noticed only after the release below and leaves the reader without a stream.
    if (location == nullptr || location->getName() == nullptr)
        return;
    releaseStream();
    stream = createStream(location, remoteFileName);
    if (stream == nullptr)
        return;
    stream->open();
    setIf5A();
}

// Only exchanges the stream: it is not opened, no state is reset and no introducer detection runs.
// A source already attached is kept as it is.
void zorIOStream::setStream(zorStream* source)
{
    if (source != stream)
        releaseStream();
    stream = source;
}

// The stream stays attached after closing; without a stream this does nothing.
void zorIOStream::close()
{
    if (stream != nullptr)
        stream->close();
}

bool zorIOStream::setIf5A()
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_AFP_FILE,
                               zorException::SEVERITY_ERROR, true);
    stream->setIf5A();
    // A copy for the time until the next field is read; getSFIBlock works the mode out again from
    // the stream for each field it takes from the input.
    introducerMode = stream->is5A();
    return introducerMode;
}

bool zorIOStream::is5A()
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_AFP_FILE,
                               zorException::SEVERITY_ERROR, true);
    return stream->is5A();
}

// ------------------------------------------------------ structured fields

void zorIOStream::giveFormatWarning(bool blanks, bool lineEnd)
{
    const char* logText;
    const char* consoleText;
    if (blanks && lineEnd)
    {
        logText = "Warning! This file has carriage return & spaces information";
        consoleText = "Warning! This file has a carriage return and space information\n";
    }
    else if (blanks)
    {
        logText = "Warning! This file has space information";
        consoleText = "Warning! This file has space information\n";
    }
    else
    {
        // Means a line end alone, since getSFIBlock calls this method only when at least one of
        // the two was seen.
        logText = "Warning! This file has carriage return information";
        consoleText = "Warning! This file has carriage return information\n";
    }
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("%s", logText);
    // Quiet mode silences the console line only; the log entry above depends on the log level
    // alone.
    if (!zorGlobalDSPool::isQuietMode())
        fputs(consoleText, pSTDERR);
    // Set even when neither output was active, so the warning is attempted once until initialize
    // clears the flag.
    formatWarningGiven = true;
}

// A temporary that lives until the end of the throw expression that formats it.
static InfoText streamInfoOf(zorIOStream& reader)
{
    InfoText info;
    reader.getStreamInfoMsg(info.text);
    return info;
}

void zorIOStream::throwTruncated()
{
    // Saved before the record is cleared, because the message names the offset where the cut field
    // began, not the point where the input ran out.
    long at = record->getOffsetInFile();
    record->clear();
    throw new zorException(__FILE__, __LINE__, zorException::SF_TRUNCATED, zorException::SEVERITY_ERROR,
                           true, streamInfoOf(*this).text, (unsigned int)at);
}

// A stream may report its end by a short count or by an exception, and both become the same
// truncation error here. Any other exception passes on unchanged.
void zorIOStream::readFieldBytes(zorStream* s, unsigned char* dst, long n)
{
    long got;
    try
    {
        got = s->readBytes(dst, n);
    }
    catch (zorException* e)
    {
        if (!zorStream::isEndOfInput(e))
            throw;
        delete e;
        // Callers ask for at least one byte, so a count of 0 is too few and leads to the
        // truncation error below.
        got = 0;
    }
    if (got < n)
        throwTruncated();
}

void zorIOStream::throwInvalidHeader(const char* what)
{
    long at = record->getOffsetInFile();
    record->clear();
    throw new zorException(__FILE__, __LINE__, zorException::SF_INVALID_HEADER, zorException::SEVERITY_ERROR, true,
                           what, streamInfoOf(*this).text, (unsigned int)at);
}

// The order follows the bytes of a field: optional descriptor word, optional introducer, length
// and class byte, the other five header bytes, optional extension, data. A header is checked
// before the lengths derived from it are used.
zorStructuredField* zorIOStream::getSFIBlock()
{
    if (pushBack)
    {
        // The push-back serves one call: the record is handed out again as it stands, and neither
        // the stream nor the offset moves.
        pushBack = false;
        return record;
    }
    zorStream* s = needStream();

    // Moves past the previous field. Its introducer was counted when read, so only its length is
    // added: a field at offset 0 with a 0x5A and length 16 leaves the count at 1, and the next
    // call makes it 17, where the next field begins.
    currentFieldOffset += record->getSFLength();
    record->clear();
    if (recordWords)
    {
        // The record's descriptor word: an end of the input here is the
        // clean end of the spool.
        for (int i = 0; i < 4; ++i)
            s->getByte();
        // Counted before the record takes its offset, so a descriptor word at 100 gives the field
        // the offset 104.
        currentFieldOffset += 4;
    }
    record->setOffsetInFile(currentFieldOffset);
    // The stream's own detection decides, except for the one read that takes
    // a field a recovery found behind its 0x5A; a field of a record always
    // begins with it.
    introducerMode = s->is5A() || recoveredIntroducer || recordWords;
    // Cleared before any byte is read, so even a read that throws uses it up and the following one
    // relies on the stream's detection again.
    recoveredIntroducer = false;

    if (introducerMode)
    {
        // An end of the input here, before the introducer, is the clean end
        // of the spool: the stream's own exception passes through.
        unsigned char b = s->getByte();
        currentFieldOffset++;
        // Filler is taken in a fixed order, each stage once: a run of blanks, one CR LF, one 0x1A.
        // Whatever byte then stands in b must be the introducer.
        bool blanks = false;
        bool lineEnd = false;
        if (b == 0x40)
        {
            blanks = true;
            // Counts the blank already read. With the limit at 4096, a run of 4096 blanks is
            // accepted and the 4097th raises the error.
            long run = 1;
            while (b == 0x40)
            {
                if (run > SCAN_LIMIT)
                {
                    throw new zorException(__FILE__, __LINE__, zorException::NO_VALID_SFI,
                                           zorException::SEVERITY_ERROR, true, streamInfoOf(*this).text,
                                           (unsigned int)record->getOffsetInFile());
                }
                b = s->getByte();
                currentFieldOffset++;
                run++;
            }
        }
        if (b == 0x0D)
        {
            // A CR not followed by LF is consumed without being counted.
            unsigned char next = s->getByte();
            if (next == 0x0A)
            {
                // The CR was counted when it was read into b, so only the LF and the byte after it
                // are added here.
                currentFieldOffset++;
                lineEnd = true;
                b = s->getByte();
                currentFieldOffset++;
            }
        }
        if (b == 0x1A)
        {
            // If the 0x1A was the last byte of the input, this read raises the stream's own end
            // exception, which counts as a clean end.
            b = s->getByte();
            currentFieldOffset++;
        }
        if (!formatWarningGiven && (blanks || lineEnd))
            giveFormatWarning(blanks, lineEnd);
        if (b != 0x5A)
        {
            long at = record->getOffsetInFile();
            record->clear();
            throw new zorException(__FILE__, __LINE__, zorException::SFI_NOT_5A, zorException::SEVERITY_ERROR,
                                   true, streamInfoOf(*this).text, (unsigned int)(at + 3));
        }
        record->setAfp(true);
    }

    // Length and class byte, then the rest of the 8 header bytes.
    unsigned char header[8];
    if (introducerMode)
    {
        // The introducer has been read, so an end of the input from here on lies inside a field
        // and is a truncation.
        readFieldBytes(s, header, 3);
    }
    else
    {
        // Without introducer, an end before the first length byte (or after a
        // lone trailing 0x1A end-of-file mark) is the clean end of the spool:
        // the stream's own end exception passes on (a stream without a bulk
        // read of its own raises it from readBytes already).
        long got = s->readBytes(header, 3);
        if (got < 3)
        {
            // The extra getByte is there to make the stream raise its end exception. Two bytes, or
            // a single byte other than 0x1A, are the start of a cut field and fall through to the
            // truncation error.
            if (got == 0 || (got == 1 && header[0] == 0x1A))
                s->getByte();
            throwTruncated();
        }
    }
    // Big-endian, and it counts the 8 header bytes but not the introducer: 0x01 0x2C gives 300, of
    // which 292 are left for extension and data.
    unsigned int length = ((unsigned int)header[0] << 8) | header[1];
    // Tested before the other five header bytes are read, so the stream stands just behind the bad
    // class byte. That is where skipToNextSFIBlock begins its search, with the two length bytes
    // still in its backward reach.
    if (header[2] != zorStructuredField::byMODCAByte)
    {
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 62,
                               zorException::SEVERITY_ERROR, true, streamInfoOf(*this).text,
                               (unsigned int)getCurrentFileOffset());
    }
    readFieldBytes(s, header + 3, 5);
    unsigned int id = ((unsigned int)header[3] << 8) | header[4];
    unsigned char flag = header[5];
    short seqNo = (short)(((unsigned int)header[6] << 8) | header[7]);

    // The subtractions below are unsigned and would wrap around for a shorter length.
    if (length < 8)
    {
        char what[64];
        snprintf(what, sizeof what, "length %u below 8", length);
        throwInvalidHeader(what);
    }
    record->setSFLength(length);
    record->setSFTypeID(id);

    unsigned int headerLength = 8;
    if (flag & 0x80)
    {
        unsigned char extLength = 0;
        // The extension length byte must lie inside the field, and counts
        // itself: 0 would make the data start one byte beyond the field.
        if (length > 8)
            readFieldBytes(s, &extLength, 1);
        // Also catches a field of length 8 with the extension flag set, for which no extension
        // byte was read.
        if (extLength == 0)
            throwInvalidHeader("extension length 0");
        // An extension reaching beyond the field is cut to fit. With length 10 and extension
        // length 5 it becomes 2, which leaves one extension byte and no data.
        if (extLength > length - 8)
            extLength = (unsigned char)(length - 8);
        // Leaves out the length byte, which has been read already.
        unsigned int extCount = extLength - 1u;
        if (extCount > 0)
        {
            readFieldBytes(s, record->prepareExtData((unsigned char)extCount), extCount);
        }
        headerLength += extLength;
    }

    record->setFlag(flag);
    record->setSeqNo(seqNo);
    // Cannot go below zero, since the extension was limited to the room behind the header. Length
    // 20 with extension length 4 gives a header of 12 and 8 data bytes.
    unsigned int dataLength = length - headerLength;
    unsigned char* data = record->prepareSFData(dataLength);
    if (dataLength > 0)
        readFieldBytes(s, data, dataLength);

    // Checked last, so that an unknown field is complete in the record and can still be fetched
    // through getCurrentSFIBlock after the exception.
    if (!record->isValidSFType())
    {
        // The field is consumed and stored: the next read starts behind it.
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 60,
                               zorException::SEVERITY_ERROR, true, streamInfoOf(*this).text,
                               (unsigned int)getCurrentFileOffset(), id);
    }
    return record;
}

// Expects the stream to stand at a class byte, behind the two length bytes. The three bytes it
// takes are neither stored in the record nor added to the running offset.
unsigned int zorIOStream::getSFTypeID()
{
    zorStream* s = needStream();
    unsigned char classByte = s->getByte();
    if (classByte != zorStructuredField::byMODCAByte)
    {
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 62,
                               zorException::SEVERITY_ERROR, true, streamInfoOf(*this).text,
                               (unsigned int)getCurrentFileOffset());
    }
    return s->getShort();
}

long zorIOStream::getCurrentFileOffset() const
{
    // The unread count is asked for only when the field has data; otherwise nothing is subtracted
    // for it.
    long unread = record->getSFDataLength() > 0 ? record->getAvailableBytes() : 0;
    // For a field at offset 100 with length 50 and 10 data bytes still unread this gives 100 + 50
    // - 10 - 3 = 137.
    return record->getOffsetInFile() + (long)(unsigned long)record->getSFLength() -
           (long)(unsigned int)unread - 3;
}

void zorIOStream::skipToNextSFIBlock()
{
    zorStream* s = needStream();
    long start = s->getOffset();
    // The bytes in reach are taken in one bulk read and searched in memory:
    // a scan costs no exception and no virtual call per byte. The window
    // also holds the three bytes before the scan (the length and introducer
    // of a class byte met first) and two bytes behind it (the identifier of a
    // class byte met last).
    long back = start < 3 ? start : 3;
    // Sized for the largest request below: the scan limit, three bytes before it and two behind
    // it.
    unsigned char window[SCAN_LIMIT + 5];
    long got = 0;
    if (back > 0)
        s->setOffset(start - back);
    try
    {
        got = s->readBytes(window, SCAN_LIMIT + back + 2);
    }
    catch (zorException* e)
    {
        if (!zorStream::isEndOfInput(e))
            throw;
        // Here got is still 0, so the search loop does not run and the method ends in the error
        // for no field found.
        delete e;
    }
    // The next class byte that starts a field the next read can take: two
    // length bytes before it, a length that holds the header, and a known
    // identifier behind it. A 0xD3 inside data (text, image, a damaged
    // field) fails these tests far more often than not, and taking it would
    // only end the input on a false length or swallow sound fields into a
    // false one.
    long found = -1;
    // Candidates start at the old stream position, never before it, so a class byte already passed
    // is not found again.
    for (long i = back; i < got && i - back < SCAN_LIMIT; i++)
    {
        // The index tests keep the length and identifier bytes inside the window: near the start
        // of the input there may be fewer than two bytes before i, and at the end fewer than two
        // behind it.
        if (window[i] != zorStructuredField::byMODCAByte || i < 2 || i + 2 >= got)
            continue;
        unsigned int length = ((unsigned int)window[i - 2] << 8) | window[i - 1];
        unsigned int id = ((unsigned int)window[i + 1] << 8) | window[i + 2];
        if (length >= 8 && zorStructuredField::isValidSFType(id))
        {
            found = i;
            break;
        }
    }
    // The stream is not moved back in this case; it stays where the bulk read left it.
    if (found < 0)
        throw new zorException(__FILE__, __LINE__, zorException::NO_VALID_SFI, zorException::SEVERITY_ERROR,
                               true, streamInfoOf(*this).text, (unsigned int)start);
    // The field starts with its length, two bytes before the class byte, or
    // with a 0x5A introducer just before that.
    long base = start - back;
    // With start 1003 and back 3 the window begins at 1000; a class byte found at index 13 puts
    // the field start at 1011, or at 1010 when index 10 holds a 0x5A.
    long fieldStart = base + found - 2;
    if (found >= 3 && window[found - 3] == 0x5A)
    {
        fieldStart = base + found - 3;
        set5A(true);
        // Needed besides the mode itself, because getSFIBlock computes introducerMode afresh and
        // would otherwise drop it for a stream not detected as having introducers.
        recoveredIntroducer = true;
    }
    s->setOffset(fieldStart);
    record->clear();
    // Taken from the stream's real position. Together with the cleared record, whose old length
    // must not be added again, this makes the next field report its true offset.
    setCurSFOffset(s->getOffset());
}

// A missing stream, name, extension or configuration ends in false rather than an error.
void zorIOStream::setIfResoutceFile()
{
    bool resource = false;
    const char* fileName = stream != nullptr ? stream->getName() : nullptr;
    const char* ext = fileName != nullptr ? zorUtils::getFileExtension(fileName) : nullptr;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ext != nullptr && *ext != 0 && ini != nullptr)
    {
        const char* candidates[] = {
            ini->getPageSegExtension(), ini->getOverLayExtension(),  ini->getFormDefExtension(),
            ini->getCharSetExtension(), ini->getCodedFontExtension(), ini->getCodePageExtension(),
        };
        for (const char* candidate : candidates)
        {
            // A configured extension that is not set is skipped; the first match decides.
            if (candidate != nullptr && zorString::compare(ext, candidate, true))
            {
                resource = true;
                break;
            }
        }
    }
    resourceFile = resource;
    // Passed on when false as well, so a stream does not keep a flag from an earlier name.
    if (stream != nullptr)
        stream->setIfResourceFile(resource);
}

char* zorIOStream::getStreamInfoMsg(char* buffer)
{
    if (buffer == nullptr)
        return buffer;
    if (stream == nullptr)
    {
        buffer[0] = 0;
        return buffer;
    }
    switch (stream->getType())
    {
    case zorStream::STREAM_BUFFER:
        snprintf(buffer, kInfoBufferSize, "Name=BufferStream");
        break;
    case zorStream::STREAM_FILE:
    {
        // A missing name is replaced by a word, because formatting a null pointer with %s is
        // undefined.
        const char* fileName = stream->getName();
        snprintf(buffer, kInfoBufferSize, "Filename=%s", fileName != nullptr ? fileName : "NULL");
        break;
    }
    case zorStream::STREAM_FTP:
    {
        // Both start as null, so a property the stream does not fill in is printed as NULL.
        char* host = nullptr;
        char* file = nullptr;
        stream->getProperty(zorStream::PROP_HOST_NAME, host);
        stream->getProperty(zorStream::PROP_FILE_NAME, file);
        snprintf(buffer, kInfoBufferSize, "Host Name=%s File Name=%s", host != nullptr ? host : "NULL",
                 file != nullptr ? file : "NULL");
        break;
    }
    default:
        // The buffer is left untouched for other kinds, so a caller has to put an empty string
        // there beforehand.
        break;
    }
    return buffer;
}

// ----------------------------------------------------------- pass-through

unsigned char zorIOStream::getByte()
{
    // Like the other forwarded reads, this moves the stream but not currentFieldOffset. Code that
    // takes field bytes this way has to correct the count with setCurSFOffset if later field
    // offsets are to be right.
    return needStream()->getByte();
}

unsigned short zorIOStream::getShort()
{
    return needStream()->getShort();
}

short zorIOStream::getSignedShort()
{
    return needStream()->getSignedShort();
}

unsigned int zorIOStream::getInt()
{
    return needStream()->getInt();
}

long zorIOStream::getLong()
{
    return needStream()->getLong();
}

unsigned char* zorIOStream::getBytes(int n)
{
    return needStream()->getBytes(n);
}

void zorIOStream::getChars(char* buffer, int n)
{
    needStream()->getChars(buffer, n);
}

int zorIOStream::getASCIIChars(char* buffer, int n)
{
    return needStream()->getASCIIChars(buffer, n);
}

int zorIOStream::getASCIICharsUptoCR(char* buffer, int n)
{
    return needStream()->getASCIICharsUptoCR(buffer, n);
}

int zorIOStream::getASCIICharsUptoLF(char* buffer, int n)
{
    return needStream()->getASCIICharsUptoLF(buffer, n);
}

int zorIOStream::getASCIICharsUptoCRLF(char* buffer, int n)
{
    return needStream()->getASCIICharsUptoCRLF(buffer, n);
}

void zorIOStream::skipBytes(int n)
{
    needStream()->skipBytes(n);
}

long zorIOStream::getOffset()
{
    return needStream()->getOffset();
}

void zorIOStream::setOffset(long offset)
{
    // Moves the stream alone: the record, a pending push-back and the running offset stay as they
    // were. skipToNextSFIBlock shows what a jump to another field needs besides this, a cleared
    // record and a new offset.
    needStream()->setOffset(offset);
}

long zorIOStream::getAvailableBytes()
{
    return needStream()->getAvailableBytes();
}

bool zorIOStream::isEmpty()
{
    return needStream()->isEmpty();
}

void zorIOStream::setEmpty(bool empty)
{
    needStream()->setEmpty(empty);
}

bool zorIOStream::isOpen()
{
    return needStream()->isOpen();
}

unsigned char* zorIOStream::getData()
{
    return needStream()->getData();
}

void zorIOStream::setData(unsigned char* data, long length)
{
    needStream()->setData(data, length);
}

long zorIOStream::getDataLen()
{
    return needStream()->getDataLen();
}

void zorIOStream::setDataLen(long length)
{
    needStream()->setDataLen(length);
}

void zorIOStream::setName(char* name)
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_AFP_FILE,
                               zorException::SEVERITY_ERROR, true);
    // The resource flag is not derived again from the new name; that takes a call of
    // setIfResoutceFile.
    stream->setName(name);
}

char* zorIOStream::getName()
{
    if (stream == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_AFP_FILE,
                               zorException::SEVERITY_ERROR, true);
    return stream->getName();
}

void zorIOStream::write()
{
    needStream()->write();
}

void zorIOStream::write(unsigned char* data, unsigned long length)
{
    needStream()->write(data, length);
}

void zorIOStream::read()
{
    needStream()->read();
}

void zorIOStream::setProperty(zorStream::zorPropertyName name, char* value)
{
    needStream()->setProperty(name, value);
}

void zorIOStream::setProperty(zorStream::zorPropertyName name, unsigned long value)
{
    needStream()->setProperty(name, value);
}

int zorIOStream::getProperty(zorStream::zorPropertyName name, char*& value)
{
    return needStream()->getProperty(name, value);
}

int zorIOStream::getProperty(zorStream::zorPropertyName name, unsigned long* value)
{
    return needStream()->getProperty(name, value);
}

void zorIOStream::setState(zorStreamState* state)
{
    // Covers the stream's state only; the reader's record, running offset and push-back are not
    // part of it.
    needStream()->setState(state);
}

zorStreamState* zorIOStream::getState()
{
    return needStream()->getState();
}
