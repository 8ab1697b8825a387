// zorInetComposition: the holder of one internet client (zorInet) through
// which the FTP stream reaches the server. Every operation is forwarded to the
// client; without a client each raises error 198 ("Null FTP Connection").
// The library ships no client, so FTP input ends in that error unless a
// client is attached with setInet.
#ifndef ZORINETCOMPOSITION_H
#define ZORINETCOMPOSITION_H

#include <cstdint>

class zorInet;

class zorInetComposition {
public:
    zorInetComposition();
    // Sets no client, then host, user, password and port in this order: the
    // first of these raises error 198.
    zorInetComposition(const char* host, const char* user, const char* password,
                       unsigned short port);
    // Takes over client (may be null), then sets the connection data.
    zorInetComposition(zorInet* client, const char* host, const char* user,
                       const char* password, unsigned short port);
    ~zorInetComposition();
    zorInetComposition(const zorInetComposition&) = delete;
    zorInetComposition& operator=(const zorInetComposition&) = delete;

    // Takes over client and deletes the previous one.
    void setInet(zorInet* client);
    zorInet* getInet() const { return inet; }

    void setHostName(const char* host);
    void setUserName(const char* user);
    void setPassword(const char* password);
    void setPort(unsigned short port);
    char* getHostName();
    char* getUserName();
    char* getPassword();
    unsigned short getPort();

    void setFileName(const char* name);
    void setFileSize(uint64_t size);
    char* getFileName();
    uint64_t getFileSize();
    void initialize();
    void finalize();
    void open();
    void close();
    int read(unsigned char* buffer, uint64_t max, uint64_t* count);
    void setCurrentDirectory(const char* dir);
    char* getCurrentDirectory();
    int sendCommand(const char* command);

private:
    // The client, or error 198 when there is none.
    zorInet* client();

    zorInet* inet;
};

#endif
