// zorFTPStream: the byte stream (kind 4) over a file on an FTP server. It
// reaches the server only through its zorInetComposition and reads the remote
// file in blocks of 32768 bytes. The library ships no FTP client, so creating
// an FTP stream with connection data alone raises error 198
// ("E198: Null FTP Connection.").
#ifndef ZORFTPSTREAM_H
#define ZORFTPSTREAM_H

#include "zorStream.h"

class zorBufferStream;
class zorInet;
class zorInetComposition;

class zorFTPStream : public zorStream {
public:
    enum { BLOCK_SIZE = 32768 };

    zorFTPStream(const char* host, const char* user, const char* password, unsigned short port,
                 const char* remoteFileName);
    // Over a client implementation, which the stream takes over (a null
    // client raises error 198 like the form above).
    zorFTPStream(zorInet* client, const char* host, const char* user, const char* password,
                 unsigned short port, const char* remoteFileName);
    ~zorFTPStream() override;

    Type getType() override { return STREAM_FTP; }
    unsigned char getByte() override;
    void setOffset(long offset) override;
    long getDataLen() override;
    char* getName() override { return name; }
    void setName(char* name) override;
    void setIf5A() override;
    void open() override;
    void initialize() override;
    void close() override;
    void setIfResourceFile(bool resource) override { resourceFlag = resource; }
    bool isResource() override { return resourceFlag; }
    void write() override {}
    void write(unsigned char*, unsigned long) override {}
    void read() override {}
    void setProperty(zorPropertyName name, char* value) override;
    void setProperty(zorPropertyName, unsigned long) override {}
    int getProperty(zorPropertyName name, char*& value) override;
    int getProperty(zorPropertyName, unsigned long*) override { return 0; }

    void setCurrentDirectory(const char* dir);
    char* getCurrentDirectory();
    // -1 for a null command, else the client's result.
    int sendCommand(const char* command);

private:
    void fetchBlock();

    zorInetComposition* inet;
    bool sizeNotReported;
    zorBufferStream* block;
};

#endif
