/*
 * One accept thread gives each loopback connection a thread of its own, which reads one request
 * head, resolves the host, asks the service's settings about the addresses and connects to the
 * first permitted one that answers. From then on bytes are copied both ways without being looked
 * at, for tunnels and plain requests alike. The threads share the stopping flag, and their waits
 * in poll() are cut into short ticks so that they notice it soon. address() is of use only after
 * start() has succeeded.
 */
#include "h2xProxy.h"

#include "ServiceSettings.h"
#include "svrGlobals.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <strings.h>

#define PROXY_DEBUG(expr) SVR_DEBUG("mod_h2x", expr)
#define PROXY_WARN(expr) SVR_WARN("mod_h2x", expr)

namespace {
// A request's head stays within this.
const size_t kMaxHead = 64 * 1024;
// Milliseconds a connection may wait for its head, or stay silent later.
const int kHeadTimeout = 30000;
const int kIdleTimeout = 120000;
// The wait between looks at the stop flag.
const int kTick = 200;

void blockSignals()
{
    // The service's stop signals belong to its main thread.
    sigset_t all;
    sigfillset(&all);
    // The mask is that of the calling thread alone, so acceptLoop() and each handler call this
    // before anything else.
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

bool sendAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

void answer(int client, int code, const char* reason, const std::string& text)
{
    std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reason +
                       "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                       "\r\nConnection: close\r\n\r\n";
    sendAll(client, head.data(), head.size());
    sendAll(client, text.data(), text.size());
}

// Waits for fd to be readable; false at the stop flag or the time-out.
bool waitReadable(int fd, int timeout, const std::atomic<bool>& stopping)
{
    // Time is counted in ticks and not read from a clock: 30000 ms are 150 rounds of 200 ms, and a
    // poll cut short by a signal counts as a full one.
    for (int waited = 0; waited < timeout && !stopping.load(); waited += kTick) {
        pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, kTick);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Connects within the time-out; -1 when it cannot.
int connectTo(const sockaddr* address, socklen_t length, const std::atomic<bool>& stopping)
{
    int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, address, length) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    // The limit holds for one address: a host with three permitted addresses that stay silent can
    // take three times as long.
    const int timeout = static_cast<int>(svrNumberSetting("VMRSERVER_URL_CONNECT_TIMEOUT", 30)) * 1000;
    for (int waited = 0; waited < timeout && !stopping.load(); waited += kTick) {
        pollfd p = {fd, POLLOUT, 0};
        int ready = poll(&p, 1, kTick);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // Writable means only that the attempt is over; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            break;
        // Back to blocking mode, since sendAll() takes EAGAIN for a failure and would give up as
        // soon as the send buffer is full.
        int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    close(fd);
    return -1;
}

// Copies both ways until both sides are done, the stop flag or a silence.
void relay(int a, int b, const std::atomic<bool>& stopping)
{
    // open[i] says that side i may still send. The loop goes on while one of them does, so an
    // answer still arrives after the asking side has finished.
    bool open[2] = {true, true};
    int fds[2] = {a, b};
    int silent = 0;
    char buffer[65536];
    while ((open[0] || open[1]) && !stopping.load() && silent < kIdleTimeout) {
        pollfd p[2] = {{fds[0], static_cast<short>(open[0] ? POLLIN : 0), 0},
                       {fds[1], static_cast<short>(open[1] ? POLLIN : 0), 0}};
        int ready = poll(p, 2, kTick);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0) {
            silent += kTick;
            continue;
        }
        // An event on either side starts the count again; 600 quiet ticks in a row (120000 / 200)
        // end the relay.
        silent = 0;
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || (p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            ssize_t n = recv(fds[i], buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                open[i] = false;
                // Passes the end of the data on to the other side and leaves the opposite
                // direction open.
                shutdown(fds[1 - i], SHUT_WR);
                continue;
            }
            if (!sendAll(fds[1 - i], buffer, static_cast<size_t>(n)))
                return;
        }
    }
}

// The head's lines without those that manage the hop, and "Connection: close".
std::string hopFreeHeaders(const std::string& lines)
{
    std::string out;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find("\r\n", at);
        // serve() cuts the lines off before the blank line, so the last one has no line break; at
        // then passes the size and the loop ends.
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(at, end - at);
        at = end + 2;
        bool hop = false;
        // The colon is part of the comparison, so only whole names match, in upper or lower case:
        // "Proxy-Connection: keep-alive" goes, "Connection-Id: 5" stays.
        for (const char* name : {"connection:", "proxy-connection:", "keep-alive:", "proxy-authorization:"})
            hop = hop || strncasecmp(line.c_str(), name, strlen(name)) == 0;
        if (!hop && !line.empty())
            out += line + "\r\n";
    }
    return out + "Connection: close\r\n";
}
} // namespace

h2xProxy::~h2xProxy() { stop(); }

bool h2xProxy::start()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so bind() picks a free one and getsockname() reads back which.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        listener = -1;
        return false;
    }
    port = ntohs(address.sin_port);
    // Cleared before the thread starts; after an earlier stop() the accept loop would otherwise
    // end at once.
    stopping = false;
    acceptor = std::thread([this] { acceptLoop(); });
    PROXY_DEBUG("The converter's proxy listens at " << this->address());
    return true;
}

std::string h2xProxy::address() const { return "http://127.0.0.1:" + std::to_string(port); }

void h2xProxy::stop()
{
    // listener is -1 before start(), after a failed start() and after stop(), so a repeated call
    // does nothing.
    if (listener < 0)
        return;
    stopping = true;
    // First the accept thread, the only one that adds handlers: after this join the list can no
    // longer grow.
    if (acceptor.joinable())
        acceptor.join();
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> lock(handlersLock);
        running.swap(handlers);
    }
    for (std::thread& t : running)
        t.join();
    // Closed only now, since the accept thread polls this descriptor until it has ended.
    close(listener);
    listener = -1;
}

void h2xProxy::acceptLoop()
{
    blockSignals();
    while (!stopping.load()) {
        if (!waitReadable(listener, kTick, stopping))
            continue;
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(handlersLock);
        handlers.emplace_back([this, client] {
            blockSignals();
            serve(client);
            close(client);
        });
    }
}

void h2xProxy::serve(int client)
{
    // The request's head.
    std::string head;
    char buffer[4096];
    size_t end = std::string::npos;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        // A head that is too long, too late or cut off gets no answer; the connection is just
        // closed.
        if (head.size() > kMaxHead || !waitReadable(client, kHeadTimeout, stopping))
            return;
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<size_t>(n));
    }
    // Bytes read past the head, such as the start of a POST body, are already gone from the socket
    // and must be sent on before relay() starts.
    std::string rest = head.substr(end + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // Without header lines the first line break is also the head's end, and the length end -
    // lineEnd - 2 would wrap around.
    std::string lines = lineEnd < end ? head.substr(lineEnd + 2, end - lineEnd - 2) : std::string();
    size_t first = requestLine.find(' ');
    size_t second = first == std::string::npos ? std::string::npos : requestLine.find(' ', first + 1);
    if (second == std::string::npos) {
        answer(client, 400, "Bad Request", "A request line of three words is needed.\n");
        return;
    }
    std::string method = requestLine.substr(0, first);
    std::string target = requestLine.substr(first + 1, second - first - 1);
    std::string version = requestLine.substr(second + 1);

    // The host, its port and, for a plain request, the path asked.
    bool tunnel = strcasecmp(method.c_str(), "CONNECT") == 0;
    std::string authority;
    std::string path = "/";
    if (tunnel) {
        authority = target;
    } else {
        if (strncasecmp(target.c_str(), "http://", 7) != 0) {
            answer(client, 501, "Not Implemented", "Only http addresses are fetched; https goes through CONNECT.\n");
            return;
        }
        size_t slash = target.find('/', 7);
        authority = target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
        if (slash != std::string::npos)
            path = target.substr(slash);
    }
    // User details are cut off before the port is looked for, as they may hold a colon too.
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    std::string host = authority;
    std::string service = tunnel ? "443" : "80";
    // "[::1]:8080" gives the host "::1" and the service "8080"; without a port after the bracket
    // the default stays.
    if (!authority.empty() && authority[0] == '[') {
        size_t bracket = authority.find(']');
        host = authority.substr(1, bracket == std::string::npos ? std::string::npos : bracket - 1);
        if (bracket != std::string::npos && bracket + 1 < authority.size() && authority[bracket + 1] == ':')
            service = authority.substr(bracket + 2);
    } else if (authority.find(':') != std::string::npos) {
        host = authority.substr(0, authority.find(':'));
        service = authority.substr(authority.find(':') + 1);
    }
    // Digits only, since getaddrinfo() would also take a service by name. An address such as "::1"
    // without brackets is split at its first colon and ends here with an empty host.
    if (host.empty() || service.empty() || service.find_first_not_of("0123456789") != std::string::npos) {
        answer(client, 400, "Bad Request", "No host to reach.\n");
        return;
    }

    // Resolved here and connected to the address checked: a name that
    // resolves anew cannot lead elsewhere.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        answer(client, 502, "Bad Gateway", "The host cannot be reached.\n");
        return;
    }
    int server = -1;
    bool anyAllowed = false;
    for (addrinfo* a = found; a != nullptr && server < 0; a = a->ai_next) {
        if (!srvSettings.mayConnect(a->ai_addr, host.c_str()))
            continue;
        anyAllowed = true;
        server = connectTo(a->ai_addr, a->ai_addrlen, stopping);
    }
    // Only a host without a single permitted address is refused: with one that is permitted but
    // does not answer, the client gets 502 below and not 403.
    if (!anyAllowed) {
        std::string shown = svrAddressText(found->ai_addr);
        freeaddrinfo(found);
        ++refused;
        PROXY_WARN("Refused the converter's request to " << host << " (" << shown
                                                         << "), an address of the service's own network");
        answer(client, 403, "Forbidden", std::string(SVR_REFUSED_ADDRESS_TEXT) + "\n");
        return;
    }
    freeaddrinfo(found);
    if (server < 0) {
        answer(client, 502, "Bad Gateway", "The host cannot be reached.\n");
        return;
    }
    bool ready = true;
    if (tunnel) {
        const char* established = "HTTP/1.1 200 Connection established\r\n\r\n";
        ready = sendAll(client, established, strlen(established)) && sendAll(server, rest.data(), rest.size());
    } else {
        // The server gets the path alone and not the full address; the Host line is passed on as
        // the client wrote it.
        std::string forwarded = method + " " + path + " " + version + "\r\n" + hopFreeHeaders(lines) + "\r\n" + rest;
        ready = sendAll(server, forwarded.data(), forwarded.size());
    }
    if (ready)
        relay(client, server, stopping);
    close(server);
}
