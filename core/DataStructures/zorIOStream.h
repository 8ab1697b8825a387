// zorIOStream: the reader through which the parsers take their input. It
// holds one byte stream and one reusable structured-field record; its
// central operation, getSFIBlock, reads the next MO:DCA structured field
// into that record. Around it stand the ways of attaching a source, the
// big-endian and text-line getters that pass straight through to the stream,
// a running byte count that gives every field its file offset, the 0x5A
// introducer mode, a push-back of the field read last, a segment dumper and
// the spool-input and resource-file flags.
//
// What a corrupt input gives (all logged):
//   E041  a field cut off by the end of the input (a clean end is only an
//         end before a field begins: information 1 or 199 from the stream)
//   E042  a length below the 8 header bytes, or a zero extension length
//   E074  introducer mode, and the byte before a field is not 0x5A
//   E076  more than 4 KiB of blanks before a field, or no field start
//         found within 4 KiB by skipToNextSFIBlock
//   W060  an unknown identifier; the field is consumed and stored, the next
//         read returns the following field
//   W062  the class byte is not 0xD3; skipToNextSFIBlock finds the next field
//
// Ownership: a stream the reader creates or is handed (stream constructor,
// open(zorStream*), setStream) belongs to the reader, except a stream of
// kind 6 (the caller's), which is only let go. The segment dumper is never
// deleted by the reader.
#ifndef ZORIOSTREAM_H
#define ZORIOSTREAM_H

#include "zorStream.h"

class zorLogicalLocation;
class zorStructuredField;

class zorIOStream
{
public:
    // Blanks, line ends and bytes scanned for a field start are given up
    // after this many bytes.
    static const long SCAN_LIMIT = 4096;

    zorIOStream();
    explicit zorIOStream(zorStream* stream);
    // A file stream reading the named file ("stdin" reads standard input);
    // the resource-file flag is set from the name.
    explicit zorIOStream(char* fileName);
    // A memory stream holding a copy of the bytes.
    zorIOStream(unsigned char* data, long length);
    // An FTP stream (host, user, password, port, remote file name).
    zorIOStream(char* host, char* user, char* password, unsigned short port, char* remoteFileName);
    // A stream built from a logical location, without remote file name; a
    // null location or one without name leaves the reader without stream.
    explicit zorIOStream(zorLogicalLocation* location);
    ~zorIOStream();

    zorIOStream(const zorIOStream&) = delete;
    zorIOStream& operator=(const zorIOStream&) = delete;

    // State reset: introducer mode off, offset count 0, format warning not
    // given, flags off, record cleared, no dumper, no push-back. The stream
    // stays attached.
    zorIOStream* initialize();

    // ---- attaching and opening; each open ends with setIf5A
    void open();
    void open(char* path, bool forWriting);
    void open(unsigned char* data, long length);
    // The input buffer of a run, read where it lies: the caller keeps it for
    // the whole run, so it is not copied (a write would copy it first).
    void openCallersBuffer(unsigned char* data, long length);
    void open(zorStream* stream);
    // A stream the library's caller handed in, whatever its own kind: read,
    // never deleted.
    void openCallersStream(zorStream* stream);
    // (location, remote file name); a null location or one without name
    // does nothing. The state is not reset.
    void open(zorLogicalLocation* location, char* remoteFileName);
    void setStream(zorStream* stream);
    zorStream* getStream() const { return stream; }
    void close();

    // ---- structured fields
    // Reads the next field into the record and returns the record, the same
    // object every time, valid until the next read.
    zorStructuredField* getSFIBlock();
    zorStructuredField* getCurrentSFIBlock() const { return record; }
    // Reads the class byte and the 16-bit identifier; W062 when the class
    // byte is not 0xD3.
    unsigned int getSFTypeID();
    long getCurrentFileOffset() const;
    void setCurSFOffset(long offset) { currentFieldOffset = offset; }
    long getCurSFOffset() const { return currentFieldOffset; }
    // Recovery after W062: scans from the stream's position for the next
    // class byte 0xD3 that starts a field (a length of at least 8 before it,
    // a known identifier behind it) and moves the stream back to the start
    // of that field (its length, or a 0x5A just before it), so that the next
    // getSFIBlock reads it. A field found behind a 0x5A is read by that next
    // read in introducer mode even when the stream itself was not detected
    // as an introducer stream (blanks or a line end before the first field),
    // so the read takes the found field and the next W062, if any, comes
    // from further on: every recovery moves the input forward. Gives up with
    // E076 when none is found within 4 KiB.
    void skipToNextSFIBlock();
    void set5A(bool on) { introducerMode = on; }
    // Each field read is a record of its own with a record descriptor word
    // before its 0x5A, as resources inline in mixed-mode data with RDW
    // records are.
    void setRecordWords(bool on) { recordWords = on; }
    bool hasRecordWords() const { return recordWords; }
    bool setIf5A();
    bool is5A();
    void setRevertLastReadSFIBlock(bool on) { pushBack = on; }
    bool isRevertLastReadSFIBlock() const { return pushBack; }
    void setSegmentDumper(zorIOStream* dumper) { segmentDumper = dumper; }
    zorIOStream* getSegmentDumper() const { return segmentDumper; }
    void setSpoolStream(bool on) { spoolInput = on; }
    bool isSpoolStream() const { return spoolInput; }
    // Sets the resource-file flag from the extension of the stream's name.
    void setIfResoutceFile();
    bool isResource() const { return resourceFile; }
    // Writes a one-line description of the stream into the caller's buffer
    // (512 bytes) and returns it.
    char* getStreamInfoMsg(char* buffer);

    // ---- pass-through to the stream (error 59 without stream; setName and
    // getName error 99)
    unsigned char getByte();
    unsigned short getShort();
    short getSignedShort();
    unsigned int getInt();
    long getLong();
    unsigned char* getBytes(int n);
    void getChars(char* buffer, int n);
    int getASCIIChars(char* buffer, int n);
    int getASCIICharsUptoCR(char* buffer, int n);
    int getASCIICharsUptoLF(char* buffer, int n);
    int getASCIICharsUptoCRLF(char* buffer, int n);
    void skipBytes(int n);
    long getOffset();
    void setOffset(long offset);
    long getAvailableBytes();
    bool isEmpty();
    void setEmpty(bool empty);
    bool isOpen();
    unsigned char* getData();
    void setData(unsigned char* data, long length);
    long getDataLen();
    void setDataLen(long length);
    void setName(char* name);
    char* getName();
    void write();
    void write(unsigned char* data, unsigned long length);
    void read();
    void setProperty(zorStream::zorPropertyName name, char* value);
    void setProperty(zorStream::zorPropertyName name, unsigned long value);
    int getProperty(zorStream::zorPropertyName name, char*& value);
    int getProperty(zorStream::zorPropertyName name, unsigned long* value);
    void setState(zorStreamState* state);
    zorStreamState* getState();

private:
    zorStream* needStream();
    static zorStream* createStream(zorLogicalLocation* location, char* remoteFileName);
    // Lets the attached stream go under the ownership rule.
    void releaseStream();
    void giveFormatWarning(bool blanks, bool lineEnd);
    // Exactly n bytes of the field being read; the end of the input inside
    // a field is E041.
    void readFieldBytes(zorStream* s, unsigned char* dst, long n);
    [[noreturn]] void throwTruncated();
    // E042 with what is wrong; the record is cleared.
    [[noreturn]] void throwInvalidHeader(const char* what);

    bool introducerMode;
    // Set by skipToNextSFIBlock when the found field has a 0x5A before it;
    // the next getSFIBlock reads in introducer mode and clears it.
    bool recoveredIntroducer;
    long currentFieldOffset;
    bool formatWarningGiven;
    bool spoolInput;
    zorStructuredField* record;
    zorStream* stream;
    bool callersStream = false; // stream belongs to the library's caller
    bool resourceFile;
    zorIOStream* segmentDumper;
    bool pushBack;
    bool recordWords = false;
};

#endif
