// zorCheckoutStream: the input of a check-out run (kind 7). The caller gives
// a list of document ids and a document reader; the stream fetches each
// document when its data are needed and presents the documents one after
// another as one continuous run of bytes. With each document it publishes
// the document's index list in its state record.
//
// The offset and the data length are those of the current document:
// getAvailableBytes tells how many bytes are left before the stream moves on
// to the next document (and releases the current one). A reader that must
// stay within the first document, such as format detection, bounds its reads
// by it.
//
// The end of data (information 199) comes once no id yields a document any
// more; the stream then stays at the end and does not start again with the
// first id.
#ifndef ZORCHECKOUTSTREAM_H
#define ZORCHECKOUTSTREAM_H

#include "velmora.h"
#include "zorStream.h"

class zorBufferStream;

class zorCheckoutStream : public zorStream
{
public:
    explicit zorCheckoutStream(_vmr_NameElement* ids);
    ~zorCheckoutStream() override;

    Type getType() override { return STREAM_CHECKOUT; }
    unsigned char getByte() override;
    // A negative offset counts as 0; the offset is one in the current
    // document.
    void setOffset(long offset) override;
    char* getName() override;
    void setName(char* name) override;
    void setIf5A() override;
    void open() override;
    void initialize() override;
    void close() override {}
    void setIfResourceFile(bool resource) override;
    bool isResource() override { return resourceFlag; }
    void write() override {}
    void write(unsigned char*, unsigned long) override {}
    void read() override {}
    void setProperty(zorPropertyName name, char* value) override;
    void setProperty(zorPropertyName, unsigned long) override {}
    int getProperty(zorPropertyName, char*&) override { return 0; }
    int getProperty(zorPropertyName, unsigned long*) override { return 0; }
    long readBytes(unsigned char* dst, long n) override;

    void setConsoleLog(bool on) { consoleLog = on; }
    void setFileLog(bool on) { fileLog = on; }
    bool getConsoleLog() const { return consoleLog; }
    bool getFileLog() const { return fileLog; }
    // Moves to the next document that can be fetched.
    void fetchData();

private:
    bool innerHasData();
    void releaseDocument();

    zorBufferStream* inner;
    _vmr_NameElement* idList;
    _vmr_NameElement* currentId;
    vmrDocument* currentDocument;
    bool consoleLog;
    bool fileLog;
    bool exhausted;
};

#endif
