// The input stream of a document behind an address. The library reads it as
// a caller-supplied stream: opening asks the server for the document's length
// with a header-only request, and reading fetches the document in windows of
// 12,288 bytes, each one transfer from the wanted offset on that is cut off
// once the window is full. At most one window is held in memory.
//
// A window is taken only from a 200 answer to a transfer from offset 0 or a
// 206 answer whose Content-Range starts at the asked offset: an error page or
// a server that ignores ranges (and so sends the document's start at every
// offset) is a read failure (E073), never data. When the server gives no
// length, a window shorter than 12,288 bytes (or a 416 answer right after a
// full one) ends the document.
//
// The transfers go through a URLTransfer: libcurl's easy interface in the
// service, a scripted one in tests and the fuzz harness.
#ifndef SVR_URLSTREAM_H
#define SVR_URLSTREAM_H

#include "VMRStream.h"

#include <cstdint>
#include <memory>
#include <string>

class URLStream;

// The server's answer to one transfer.
struct URLAnswer {
    long status = 0;           // HTTP status of the last answer (after redirects)
    int64_t length = -1;       // Content-Length of a header-only answer; -1 unknown
    std::string contentRange;  // the Content-Range header's value, empty when none
    std::string reason;        // the failure's text when the transfer failed
};

class URLTransfer {
public:
    // The result the body sink causes by refusing a chunk (libcurl's
    // CURLE_WRITE_ERROR): the stream stops a transfer so once its window is full.
    enum { STOPPED_BY_SINK = 23 };

    virtual ~URLTransfer() = default;
    // Prepares a transfer handle for url; false when none can be made.
    virtual bool begin(const char* url, URLStream* stream) = 0;
    // Releases the handle.
    virtual void end() = 0;
    // Header-only request; 0 on success, else a failure code with the reason.
    virtual int head(URLAnswer& answer) = 0;
    // The body from offset on, chunk by chunk through URLStream::dataChunk;
    // 0 when the transfer ran to its end, else a failure code (or
    // STOPPED_BY_SINK) with the reason.
    virtual int get(int64_t offset, URLAnswer& answer) = 0;
};

// The libcurl transfer: peer and host verified, connect and stall time-outs
// from the settings VMRSERVER_URL_CONNECT_TIMEOUT (seconds, default 30) and
// VMRSERVER_URL_STALL_TIMEOUT (seconds without a byte, default 60), redirects
// followed only to http and https addresses.
std::unique_ptr<URLTransfer> makeCurlTransfer();

// The settings every transfer of the service makes (a libcurl easy handle):
// at most ten redirects, only to the schemes given, peers and host names
// verified, and a transfer that cannot connect or stalls given up after the
// time-outs of VMRSERVER_URL_CONNECT_TIMEOUT and VMRSERVER_URL_STALL_TIMEOUT
// (seconds). Unless it goes to the service's own configured address, no
// connection reaches an address of the service's own network that the
// settings do not allow (ServiceSettings::mayConnect), through a redirect
// neither, nor goes through a proxy of the environment; refused, when given,
// is set when a connection was refused so (its reason is
// SVR_REFUSED_ADDRESS_TEXT).
void svrSafeTransfer(void* handle, const char* redirectProtocols, bool* refused = nullptr, bool ownAddress = false);

class URLStream : public VMRStream {
public:
    enum : uint64_t { WINDOW_SIZE = 12288 };

    URLStream();
    explicit URLStream(const char* url);
    // Reads through the given transfer instead of libcurl.
    URLStream(const char* url, std::unique_ptr<URLTransfer> transfer);
    ~URLStream() override;

    Type getType() override { return STREAM_CALLER; }
    unsigned char getByte() override;
    void setOffset(long offset) override;
    void setIf5A() override;
    void open() override;
    void initialize() override;
    void close() override;
    void setIfResourceFile(bool resource) override { resourceFlag = resource; }
    bool isResource() override { return resourceFlag; }
    void write() override;
    void write(unsigned char* data, unsigned long length) override;
    void read() override;
    void setProperty(zorPropertyName name, char* value) override;
    void setProperty(zorPropertyName name, unsigned long value) override;
    int getProperty(zorPropertyName name, char*& value) override;
    int getProperty(zorPropertyName name, unsigned long* value) override;
    // Copies from the window, fetching the next one as needed.
    long readBytes(unsigned char* buffer, long n) override;

    void setURL(const char* url);
    const char* getURL() const { return url; }
    // Fills the window from the read offset on.
    void fetchData();
    // Stores bytes of one received chunk in the window; answers how many it
    // took while the window has room, 0 once it is full.
    unsigned long updateData(const char* bytes, unsigned long n);
    // The transfer's body sink: stream is the URLStream.
    static unsigned long dataChunk(const char* bytes, unsigned long size, unsigned long count, void* stream);
    void clear();
    // Unread bytes of the window, -1 without one.
    int64_t cacheAvailable() const;
    bool cacheExhausted() const { return cacheAvailable() <= 0; }
    // The document's length: 0 while unknown.
    int64_t getSize() const { return size; }

private:
    [[noreturn]] void throwEnd();
    [[noreturn]] void throwReadError(const std::string& text);
    bool windowAccepted(const URLAnswer& answer, int64_t at) const;
    void dumpWindow();

    char* url;
    std::unique_ptr<URLTransfer> transfer;
    bool transferOpen;
    unsigned char* cache;
    uint64_t cacheCapacity;
    uint64_t cacheLength;
    uint64_t cacheOffset;
    uint64_t cachePosition;
    int64_t size;
};

#endif
