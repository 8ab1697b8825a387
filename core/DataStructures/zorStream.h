// zorStream: the abstract byte stream of the library. Every input a parser
// reads (memory buffer, file or standard input, FTP file, check-out documents,
// a caller's own stream) and every output the AFP writer writes into derives
// from it. The class keeps the state all streams share and offers the
// big-endian and text-line readers, all built on the one virtual getByte.
//
// All multi-byte numbers are big-endian (most significant byte first), as in
// MO:DCA.
//
// End of data is an exception, not a return value: getByte throws a
// zorException of type information, code 199 ("I199: Reading bytes beyond
// the bounds.") from memory and check-out streams, code 1 ("I001: End of
// spool %s.") from file and FTP streams. The readers pass it on; callers that
// read to the end take these two codes as the normal end of input.
//
// The web service derives its URL stream from this class, so the class and
// the order of its virtual operations are part of the library's interface.
// New virtual operations are only ever appended at the end.
#ifndef ZORSTREAM_H
#define ZORSTREAM_H

struct _vmr_AttributeKeyValue;
class zorException;

// Per-document information of a check-out run: the index list of the
// document being read. The state does not own the list.
class zorStreamState
{
public:
    zorStreamState() : indexList(nullptr) {}
    ~zorStreamState() { indexList = nullptr; }

    void setIndexList(_vmr_AttributeKeyValue* list) { indexList = list; }
    _vmr_AttributeKeyValue* getIndexList() const { return indexList; }

private:
    _vmr_AttributeKeyValue* indexList;
};

class zorStream
{
public:
    // Kind codes returned by getType; the kernel hands the same code to a
    // document parser to say what it reads. No stream returns 3 or 5.
    enum Type
    {
        STREAM_BUFFER = 1,    // zorBufferStream, a memory buffer
        STREAM_FILE = 2,      // zorFileStream, a file, stdin or stdout
        STREAM_FTP = 4,       // zorFTPStream
        STREAM_CALLER = 6,    // owned by the library's caller; never deleted by the library
        STREAM_CHECKOUT = 7   // zorCheckoutStream
    };

    // Names of text properties for setProperty/getProperty. Values 0 to 11
    // are used by no stream; a stream ignores a name it does not know.
    enum zorPropertyName
    {
        PROP_DIRECTORY = 12,
        PROP_FILE_NAME = 13,
        PROP_FILE_EXTENSION = 14,
        PROP_PATH_SUFFIX = 15,
        PROP_COMMAND = 16,
        PROP_HOST_NAME = 17,
        PROP_CONSOLE_LOG = 18,
        PROP_FILE_LOG = 19
    };

    zorStream();
    virtual ~zorStream();

    zorStream(const zorStream&) = delete;
    zorStream& operator=(const zorStream&) = delete;

    // ---- virtual operations, in the order of the virtual table
    virtual Type getType() = 0;
    // The next byte; the position advances by one. Throws the end-of-data
    // exception at the end.
    virtual unsigned char getByte() = 0;
    virtual unsigned char* getData();
    virtual void setData(unsigned char* data, long length);
    virtual void setOffset(long offset);
    virtual long getDataLen();
    virtual char* getName() = 0;
    virtual void setName(char* name) = 0;
    // Decides the 0x5A flag from the first byte of the data, keeping the
    // position.
    virtual void setIf5A() = 0;
    virtual void open() = 0;
    virtual void initialize() = 0;
    virtual void close() = 0;
    virtual void setIfResourceFile(bool resource) = 0;
    virtual bool isResource() = 0;
    virtual void write() = 0;
    virtual void write(unsigned char* data, unsigned long length) = 0;
    virtual void read() = 0;
    virtual void setProperty(zorPropertyName name, char* value) = 0;
    virtual void setProperty(zorPropertyName name, unsigned long value) = 0;
    virtual int getProperty(zorPropertyName name, char*& value) = 0;
    virtual int getProperty(zorPropertyName name, unsigned long* value) = 0;
    // Bulk read: copies up to n bytes from the position into buffer and
    // returns how many came; fewer than n only at the end of the data, where
    // it returns the short count instead of throwing. The base reads through
    // getByte; memory and file streams copy whole blocks. When not a byte
    // is left the base passes on the end-of-data exception of getByte.
    virtual long readBytes(unsigned char* buffer, long n);

    // True for the two exceptions that end an input normally: information
    // 199 (memory and check-out streams) and information 1 (file and FTP
    // streams). Any other exception is a failure.
    static bool isEndOfInput(const zorException* e);

    // ---- state
    void setState(zorStreamState* state);
    zorStreamState* getState() const { return state; }
    long getOffset() const { return offset; }
    bool is5A() const { return flag5A; }
    bool isOpen() const { return openFlag; }
    void setOpen(bool open) { openFlag = open; }
    void setEmpty(bool empty) { emptyFlag = empty; }
    // Zero or a negative length stores 0.
    void setDataLen(long length);

    // ---- readers; every byte comes from getByte
    unsigned short getShort();
    short getSignedShort();
    unsigned int getInt();
    long getLong();
    // A new array of n bytes (delete[]); null for n of 0 or less.
    unsigned char* getBytes(int n);
    void getChars(char* buffer, int n);
    int getASCIIChars(char* buffer, int n);
    int getASCIICharsUptoCR(char* buffer, int n);
    int getASCIICharsUptoLF(char* buffer, int n);
    int getASCIICharsUptoCRLF(char* buffer, int n);
    long getAvailableBytes();
    // Reads and drops n bytes. A negative count is refused with error 117
    // instead of reading on to the end of the data.
    void skipBytes(int n);
    bool isEmpty();

protected:
    // The stream's end-of-data exception for streams that signal the end with
    // information 199.
    [[noreturn]] static void throwBeyondBounds(const char* file, int line);

    long offset;
    long dataLength;
    char* name;
    bool flag5A;
    bool resourceFlag;
    bool openFlag;
    zorStreamState* state;
    bool emptyFlag;
};

#endif
