/*
 * Reads a remote document through one window of bytes in memory, filled by curl. open() prepares
 * the transfer and asks for the length without a body; a read that leaves the window calls
 * fetchData, which requests the document from offset on, while curl's callbacks append to the
 * window through dataChunk and updateData until it is full. offset is the position in the
 * document, cachePosition the one in the window, and cacheOffset tells where the window begins, so
 * they have to move together. The end of the data and failures are thrown as zorException
 * pointers, which the catcher deletes.
 */
#include "URLStream.h"

#include "ServiceSettings.h"
#include "svrGlobals.h"
#include "zorException.h"
#include "zorUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>

#define URL_DEBUG(expr) SVR_DEBUG("urlstream", expr)
#define URL_INFO(expr) SVR_INFO("urlstream", expr)
#define URL_WARN(expr) SVR_WARN("urlstream", expr)
#define URL_ERROR(expr) SVR_ERROR("urlstream", expr)

namespace {
// Opens the socket of a connection unless its address lies in the service's
// own network and is not allowed; refused is set then.
curl_socket_t openCheckedSocket(void* refused, curlsocktype purpose, curl_sockaddr* address)
{
    // Judges the address curl is about to connect to, not the host name, so it holds for whatever
    // the name resolved to.
    if (!srvSettings.mayConnect(&address->addr, nullptr)) {
        SVR_WARN("urlstream", "Refused a connection to " << svrAddressText(&address->addr)
                                                         << ", an address of the service's own network");
        // Lets the caller tell a refusal from an ordinary connection failure; the pointer may be
        // null.
        if (refused != nullptr)
            *static_cast<bool*>(refused) = true;
        // This value makes curl give up the connection.
        return CURL_SOCKET_BAD;
    }
    (void)purpose;
    return socket(address->family, address->socktype, address->protocol);
}
} // namespace

void svrSafeTransfer(void* handle, const char* redirectProtocols, bool* refused, bool ownAddress)
{
    // With ownAddress the address check and the proxy setting are left out; the redirect,
    // certificate and time limits below apply either way. curl keeps the refused pointer, so the
    // flag must stay alive as long as the handle is used.
    if (!ownAddress) {
        // Every connection, the first and those of redirects alike, is
        // checked by the address it goes to; a proxy of the environment
        // would reach what the check keeps out.
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openCheckedSocket);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, refused);
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes curl compare the certificate's name with the host asked for.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(svrNumberSetting("VMRSERVER_URL_CONNECT_TIMEOUT", 30)));
    // A transfer that delivers no byte for the stall time is given up.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // In seconds. Only stalling is limited: no total time is set here, so a slow but steady
    // transfer may go on.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(svrNumberSetting("VMRSERVER_URL_STALL_TIMEOUT", 60)));
    // Keeps curl from using signals for its timeouts, which does not go well with several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

namespace {
bool debugOn() { return svrLogger("urlstream").isEnabledFor(log4cplus::DEBUG_LOG_LEVEL); }

// Holds one curl handle from begin() to end() and uses it for the length request and the windows
// alike, so curl can reuse the connection.
class CurlTransfer : public URLTransfer {
public:
    ~CurlTransfer() override { end(); }

    bool begin(const char* url, URLStream* stream) override
    {
        // A handle left from an earlier begin() would otherwise leak.
        end();
        if (!bCURLInitialized) {
            curl_global_init(CURL_GLOBAL_ALL);
            bCURLInitialized = true;
        }
        handle = curl_easy_init();
        if (handle == nullptr)
            return false;
        curl_easy_setopt(handle, CURLOPT_URL, url);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::body);
        // The two callbacks get different objects: body hands its pointer on to
        // URLStream::dataChunk, which casts it back to URLStream, while header casts its own to
        // CurlTransfer.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, stream);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::header);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, debugOn() ? 1L : 0L);
        // The schemes the service takes as addresses (never a file of the
        // server); a redirect may lead only to another web address.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp,tftp");
        // Cleared for the new handle only, so a refusal stays noted for the requests made with it.
        refused = false;
        svrSafeTransfer(handle, "http,https", &refused);
        return true;
    }

    void end() override
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        handle = nullptr;
    }

    int head(URLAnswer& answer) override
    {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        int rc = perform(answer);
        // Switched back even after a failure, since the same handle is used for the windows, which
        // need a body.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
        if (rc != CURLE_OK)
            return rc;
        // curl reports -1 for a length it does not know, and open() takes anything not above 0 as
        // unknown.
        curl_off_t length = -1;
        CURLcode got = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (got != CURLE_OK) {
            answer.reason = curl_easy_strerror(got);
            return got;
        }
        answer.length = length;
        return CURLE_OK;
    }

    int get(int64_t offset, URLAnswer& answer) override
    {
        // Set for each window because the handle keeps the last value. Over HTTP an offset above 0
        // becomes a range request, and 0 asks for the whole document.
        curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        return perform(answer);
    }

private:
    int perform(URLAnswer& answer)
    {
        // Only set while curl runs, so that the header callback has an answer to write to and no
        // pointer to a finished one remains.
        current = &answer;
        CURLcode rc = curl_easy_perform(handle);
        current = nullptr;
        // Only web answers carry a status the stream checks; ftp and file
        // transfers deliver the bytes asked for or fail.
        long status = 0;
        char* scheme = nullptr;
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme);
        if (scheme != nullptr && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0))
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // Stays 0 for other schemes, which windowAccepted takes as having no status to check.
        answer.status = status;
        // A refused address reads the same whether anything listens there.
        if (rc != CURLE_OK)
            answer.reason = refused ? SVR_REFUSED_ADDRESS_TEXT : curl_easy_strerror(rc);
        return rc;
    }

    static size_t body(char* bytes, size_t size, size_t count, void* stream)
    {
        return URLStream::dataChunk(bytes, size, count, stream);
    }

    // Keeps the Content-Range of the last answer (a redirect's headers come
    // first and are forgotten at the next status line).
    static size_t header(char* bytes, size_t size, size_t count, void* self)
    {
        // curl ends the transfer if the callback returns another number than it was given, so n is
        // returned on both ways out.
        size_t n = size * count;
        URLAnswer* answer = static_cast<CurlTransfer*>(self)->current;
        if (answer == nullptr)
            return n;
        // The bytes are not null-terminated, so the line is copied by its length.
        std::string line(bytes, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            answer->contentRange.clear();
        } else if (line.size() > 14 && strncasecmp(line.c_str(), "content-range:", 14) == 0) {
            // Skips the blanks after the colon: "Content-Range: bytes 0-99/500" is kept as "bytes
            // 0-99/500".
            size_t at = line.find_first_not_of(" \t", 14);
            answer->contentRange = at == std::string::npos ? std::string() : line.substr(at);
        }
        return n;
    }

    CURL* handle = nullptr;
    URLAnswer* current = nullptr;
    bool refused = false;
};
} // namespace

std::unique_ptr<URLTransfer> makeCurlTransfer() { return std::unique_ptr<URLTransfer>(new CurlTransfer()); }

URLStream::URLStream() { initialize(); }

URLStream::URLStream(const char* address)
{
    initialize();
    setURL(address);
}

URLStream::URLStream(const char* address, std::unique_ptr<URLTransfer> given)
{
    initialize();
    setURL(address);
    // open() makes a curl transfer only when none is held, so the given one is used instead.
    transfer = std::move(given);
}

URLStream::~URLStream() { clear(); }

void URLStream::initialize()
{
    URL_DEBUG("URLStream::initialize()");
    // Prepares a freshly made stream: nothing is released here.
    url = nullptr;
    transferOpen = false;
    cache = nullptr;
    cacheCapacity = WINDOW_SIZE;
    cacheLength = 0;
    cacheOffset = 0;
    cachePosition = 0;
    size = 0;
    setEmpty(true);
    resourceFlag = false;
}

void URLStream::setURL(const char* address)
{
    URL_DEBUG("URLStream::setURL()");
    if (address != nullptr)
        URL_DEBUG("URL: " << address);
    url = zorUtils::copyText(url, address);
}

void URLStream::clear()
{
    URL_DEBUG("URLStream::clear()");
    delete[] url;
    url = nullptr;
    close();
}

void URLStream::open()
{
    URL_DEBUG("URLStream::open()");
    // Makes the stream ready and tries to learn the length, but fetches no content; that waits for
    // the first read.
    if (url == nullptr) {
        URL_ERROR("NULL URL to open");
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR,
                               false, "(null)", "NULL URL to open");
    }
    // Opened again while open (the library opens its input after probing it):
    // the length and the window stay, and no request is repeated.
    if (isOpen() && transferOpen)
        return;
    if (!transfer)
        transfer = makeCurlTransfer();
    if (transferOpen)
        transfer->end();
    transferOpen = transfer->begin(url, this);
    if (!transferOpen)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR,
                               false, url, "Unable to create a transfer");
    URLAnswer answer;
    int rc = transfer->head(answer);
    // Not knowing the length is no reason to fail: size stays 0, which means unknown, and
    // fetchData finds the end by itself.
    if (rc != 0) {
        URL_WARN("Unable to get file size from URL (" << url << "), rc=" << rc << " reason=" << answer.reason);
    } else if (answer.status != 0 && (answer.status < 200 || answer.status > 299)) {
        // An error answer's length is the error page's: the size stays
        // unknown and the first window's status tells the failure.
        URL_WARN("Unable to get file size from URL (" << url << "), HTTP status " << answer.status);
    } else if (answer.length > 0) {
        size = answer.length;
        setDataLen(static_cast<long>(size));
        URL_INFO("URL (" << url << ") size=" << size);
    } else {
        // No length given: the document ends with its first short window.
        URL_INFO("URL (" << url << ") size unknown");
    }
    setOpen(true);
}

void URLStream::close()
{
    URL_DEBUG("URLStream::close()");
    // Ends the transfer but keeps the object, so a later open() can begin again with it. The
    // length is forgotten too and will be asked for anew.
    if (transfer && transferOpen)
        transfer->end();
    transferOpen = false;
    delete[] cache;
    cache = nullptr;
    cacheLength = 0;
    cacheOffset = 0;
    cachePosition = 0;
    size = 0;
    setOpen(false);
}

unsigned char URLStream::getByte()
{
    // fetchData either leaves at least one byte in the window or throws, so the index below is
    // valid.
    if (cache == nullptr || cachePosition >= cacheLength)
        fetchData();
    offset++;
    return cache[cachePosition++];
}

long URLStream::readBytes(unsigned char* buffer, long n)
{
    if (buffer == nullptr || n <= 0)
        return 0;
    long got = 0;
    // Copies window by window. With 30 bytes left in the window and n at 50, it copies 30, fetches
    // the next window and copies 20 from that.
    while (got < n) {
        if (cache == nullptr || cachePosition >= cacheLength) {
            try {
                fetchData();
            } catch (zorException* e) {
                // A short count ends the data; with nothing read the end
                // itself is the answer, as for every stream.
                if (got == 0 || !isEndOfInput(e))
                    throw;
                // The exception was thrown as a pointer and ends here, so it has to be freed.
                delete e;
                return got;
            }
        }
        uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n - got), cacheLength - cachePosition);
        memcpy(buffer + got, cache + cachePosition, take);
        cachePosition += take;
        got += static_cast<long>(take);
        // Moves along with cachePosition, because the next fetchData asks for the document from
        // offset on.
        offset += static_cast<long>(take);
    }
    return got;
}

void URLStream::setOffset(long n)
{
    URL_DEBUG("URLStream::setOffset( Offset=" << n << " )");
    if (n < 0)
        n = 0;
    uint64_t at = static_cast<uint64_t>(n);
    // Within a window of 500 bytes at 1000, positions 1000 to 1499 only move cachePosition (1200
    // gives 200). 1500 or 999 causes a fetch, for which offset has to be set first. That fetch may
    // throw, at the end of the data for instance.
    if (cache == nullptr || at < cacheOffset || at >= cacheOffset + cacheLength) {
        offset = n;
        fetchData();
        return;
    }
    cachePosition = at - cacheOffset;
    offset = n;
}

void URLStream::throwEnd()
{
    const char* shown = getName() != nullptr ? getName() : "(null)";
    URL_INFO("I001: End of spool " << shown);
    // The end is thrown as information with warning severity, which sets it apart from read
    // errors; readBytes tells the two apart with isEndOfInput.
    throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, false,
                           shown);
}

void URLStream::throwReadError(const std::string& text)
{
    // The window holds nothing usable now; a later read fetches afresh.
    cacheLength = 0;
    cachePosition = 0;
    URL_ERROR("Unable to read data from URL (" << (url ? url : "(null)") << "), " << text);
    throw new zorException(__FILE__, __LINE__, zorException::STREAM_READ_ERROR, zorException::SEVERITY_ERROR, false,
                           url ? url : "(null)", text.c_str());
}

bool URLStream::windowAccepted(const URLAnswer& answer, int64_t at) const
{
    // Addresses without a status (file, ftp) deliver the bytes asked for.
    if (answer.status == 0)
        return true;
    // A plain 200 delivers the document from its start, so it fits only a window at 0; further on
    // it would put the wrong bytes in the window.
    if (answer.status == 200)
        return at == 0;
    if (answer.status != 206)
        return false;
    // "bytes FIRST-LAST/TOTAL": the window must start where it was asked.
    const char* text = answer.contentRange.c_str();
    if (strncasecmp(text, "bytes", 5) != 0)
        return false;
    text += 5;
    while (*text == ' ')
        text++;
    // strtoull would also take a sign or leading white space, so a digit is required first.
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoull reports an overflow only through errno, which must be 0 beforehand to tell.
    errno = 0;
    unsigned long long first = strtoull(text, &end, 10);
    // For a window at 4096, "bytes 4096-8191/10000" is accepted and "bytes 0-4095/10000" is not.
    return errno == 0 && end != nullptr && *end == '-' && first == static_cast<unsigned long long>(at);
}

void URLStream::fetchData()
{
    URL_DEBUG("URLStream::fetchData()");
    // Opens on demand, so a read needs no open() before it.
    if (!isOpen() || !transferOpen)
        open();
    // Allocated at the first fetch and reused for later windows until close().
    if (cache == nullptr) {
        cache = new unsigned char[cacheCapacity];
        memset(cache, 0, cacheCapacity);
    }
    int64_t at = offset < 0 ? 0 : offset;
    // With a known size the end is told without a request. This also serves documents of unknown
    // length once a short window has set size.
    if (size > 0 && at >= size)
        throwEnd();
    cacheOffset = static_cast<uint64_t>(at);
    cachePosition = 0;
    URL_DEBUG("Offset: " << at);
    // updateData appends behind cacheLength, so it has to be 0 before the transfer starts.
    cacheLength = 0;
    URLAnswer answer;
    int rc = transfer->get(at, answer);
    // updateData stops the transfer once the window is full, which comes back as an error code.
    // That code together with a full window is therefore the normal outcome.
    bool full = cacheLength >= cacheCapacity;
    // Past the end of a document of unknown length (the last window was full).
    if (size <= 0 && at > 0 && answer.status == 416) {
        // Happens when the length is a multiple of the window. With windows of 4096 bytes, a
        // document of 8192 fills two, and the request at 8192 is answered 416. Whatever body came
        // with that answer is dropped, and size becomes 8192.
        cacheLength = 0;
        size = at;
        throwEnd();
    }
    if (rc != 0 && !(rc == URLTransfer::STOPPED_BY_SINK && full)) {
        char text[1024];
        snprintf(text, sizeof(text), "rc=%d reason=%s", rc, answer.reason.c_str());
        throwReadError(text);
    }
    // An error page arrives as a complete transfer, so the status is checked even when curl
    // reports success. throwReadError then discards the bytes.
    if (!windowAccepted(answer, at)) {
        char text[1024];
        snprintf(text, sizeof(text), "rc=%d reason=HTTP status %ld at offset %" PRId64 "%s%s", rc, answer.status,
                 at, answer.contentRange.empty() ? "" : ", Content-Range ", answer.contentRange.c_str());
        throwReadError(text);
    }
    if (!full) {
        // A window that is not full means the transfer ended by itself. 1000 bytes at 4096 give an
        // end of 5096: with no known size that becomes the size, with a known size of 10000 the
        // transfer was cut short and the read fails.
        int64_t end = at + static_cast<int64_t>(cacheLength);
        if (size <= 0) {
            // The document ended inside this window.
            size = end;
        } else if (end < size) {
            char text[1024];
            snprintf(text, sizeof(text), "rc=%d reason=the transfer ended at offset %" PRId64 " of %" PRId64, rc,
                     end, size);
            throwReadError(text);
        }
    }
    // No bytes and no error: the document is empty, or ended exactly where this window was to
    // begin.
    if (cacheLength == 0)
        throwEnd();
    dumpWindow();
}

void URLStream::dumpWindow()
{
    if (!debugOn())
        return;
    // With debug logging every window read is kept in the service folder.
    char path[1024];
    int n = snprintf(path, sizeof(path), "%s/%d_%d_%s", sServiceDir, iPID, iRequestCount,
                     getName() != nullptr ? getName() : "(null)");
    // A path that does not fit is skipped, as is a file that cannot be opened: the dump must not
    // disturb the read.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return;
    // Opened for appending, so the windows follow one another in the order they were fetched, and
    // a part read twice appears twice.
    FILE* file = fopen(path, "ab+");
    if (file == nullptr)
        return;
    fwrite(cache, 1, cacheLength, file);
    fclose(file);
}

unsigned long URLStream::dataChunk(const char* bytes, unsigned long size, unsigned long count, void* stream)
{
    URL_DEBUG("URLStream::dataChunk( Len=" << size << " Size=" << count << " )");
    if (stream == nullptr) {
        URL_WARN("NULL stream object while reading data chunk");
        // Fewer bytes than offered makes curl stop the transfer.
        return 0;
    }
    return static_cast<URLStream*>(stream)->updateData(bytes, size * count);
}

unsigned long URLStream::updateData(const char* bytes, unsigned long n)
{
    URL_DEBUG("URLStream::updateData( Len=" << n << " )");
    // Reported as consumed although dropped, so bytes that come while there is no window do not
    // stop the transfer.
    if (bytes == nullptr || n == 0 || cache == nullptr)
        return n;
    uint64_t room = cacheCapacity - cacheLength;
    // Cuts the chunk to the room left: with room for 10 a chunk of 16 gives 10 bytes and drops 6.
    // Those are not lost, since the next window is requested from the position where reading of
    // this one ends.
    uint64_t taken = std::min<uint64_t>(n, room);
    memcpy(cache + cacheLength, bytes, taken);
    cacheLength += taken;
    if (taken < n)
        URL_DEBUG("Appended " << taken << " bytes to cache and discarded remaining (" << n - taken << ")");
    else
        URL_DEBUG("Appended " << taken << " bytes to cache");
    // Any answer other than n stops the transfer: a full window ends it.
    return cacheLength >= cacheCapacity ? 0 : static_cast<unsigned long>(taken);
}

int64_t URLStream::cacheAvailable() const
{
    // -1 means no window yet, 0 one that is used up.
    if (cache == nullptr)
        return -1;
    return static_cast<int64_t>(cacheLength - cachePosition);
}

void URLStream::setIf5A()
{
    URL_DEBUG("URLStream::setIf5A()");
    // Looks only at the first byte of the window at hand, without fetching one, and does not set
    // the flag back to false.
    if (cache != nullptr && cacheLength > 0 && cache[0] == 0x5A)
        flag5A = true;
}

// The stream only reads: both write methods log the call and drop the data.
void URLStream::write() { URL_DEBUG("URLStream::write()"); }

void URLStream::write(unsigned char*, unsigned long length)
{
    URL_DEBUG("URLStream::write( Len=" << length << " )");
}

void URLStream::read()
{
    URL_DEBUG("URLStream::read()");
    // Fetches a window at the current offset even if the present one still holds unread bytes.
    fetchData();
}

void URLStream::setProperty(zorPropertyName name, char* value)
{
    // Properties are logged but not kept, so setting one has no effect on the stream.
    URL_DEBUG("URLStream::setProperty( Prop:" << static_cast<int>(name) << "=" << (value ? value : "(null)")
                                             << " )");
}

void URLStream::setProperty(zorPropertyName name, unsigned long value)
{
    URL_DEBUG("URLStream::setProperty( Prop:" << static_cast<int>(name) << "=" << value << " )");
}

int URLStream::getProperty(zorPropertyName name, char*&)
{
    URL_DEBUG("URLStream::getProperty( Prop:" << static_cast<int>(name) << " )");
    // Leaves the caller's value untouched, so it must not be read as a result.
    return 0;
}

int URLStream::getProperty(zorPropertyName name, unsigned long*)
{
    URL_DEBUG("URLStream::getProperty( Prop:" << static_cast<int>(name) << " )");
    return 0;
}
