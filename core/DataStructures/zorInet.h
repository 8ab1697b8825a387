// zorInet: the abstract internet client behind an FTP stream. An
// implementation performs the transfer; zorInetComposition holds one.
#ifndef ZORINET_H
#define ZORINET_H

#include <cstdint>

class zorString;

class zorInet {
public:
    // getFileSize result when the server does not report a size: the low 32
    // bits set, not the 64-bit all-ones value.
    static const uint64_t SIZE_NOT_REPORTED = 4294967295ULL;

    zorInet();
    virtual ~zorInet();
    zorInet(const zorInet&) = delete;
    zorInet& operator=(const zorInet&) = delete;

    virtual void setFileName(const char* name) = 0;
    virtual void setFileSize(uint64_t size) = 0;
    virtual char* getFileName() = 0;
    virtual uint64_t getFileSize() = 0;
    virtual void open() = 0;
    // Negative on failure; *count receives the bytes read, 0 at the end.
    virtual int read(unsigned char* buffer, uint64_t max, uint64_t* count) = 0;
    virtual void close() = 0;
    virtual void setCurrentDirectory(const char* dir) = 0;
    virtual char* getCurrentDirectory() = 0;
    virtual void initialize() = 0;
    virtual void finalize() = 0;
    virtual int sendCommand(const char* command);

    // Texts: copies; null clears. Getters return the client's own text.
    void setHostname(const char* host);
    char* getHostname() const;
    void setUsername(const char* user);
    char* getUsername() const;
    void setPassword(const char* password);
    char* getPassword() const;
    void setPort(unsigned short p) { port = p; }
    unsigned short getPort() const { return port; }

private:
    zorString* hostName;
    zorString* userName;
    zorString* password;
    unsigned short port;
};

#endif
