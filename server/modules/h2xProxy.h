// The web proxy the HTML converter programs reach the web through. A page
// names whatever it likes (frames, images, scripts' requests), and the
// converter loads it from the server's machine: through this proxy every
// such request goes to an address outside the service's own network, or to
// a host an "AllowedHost" line of ./vmrserver.prop names
// (ServiceSettings::mayConnect), and nowhere else.
//
// The proxy listens on a loopback port of its own while one conversion
// runs, takes plain web requests ("GET http://host/path") and tunnels
// ("CONNECT host:443"), resolves the host itself and connects to the
// address it checked. A refused address is answered 403 before any
// connection is tried, so that the answer is the same whether anything
// listens there; a host that cannot be reached is answered 502. Each
// request is one connection ("Connection: close").
#ifndef SVR_H2XPROXY_H
#define SVR_H2XPROXY_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class h2xProxy {
public:
    h2xProxy() = default;
    ~h2xProxy();
    h2xProxy(const h2xProxy&) = delete;
    h2xProxy& operator=(const h2xProxy&) = delete;

    // Listens on a free loopback port; false when it cannot.
    bool start();
    // The proxy's address for the converter ("http://127.0.0.1:PORT").
    std::string address() const;
    // Closes the listener and every connection, and waits for them.
    void stop();
    // Requests refused for their address so far.
    int refusedCount() const { return refused.load(); }

private:
    void acceptLoop();
    void serve(int client);

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> refused{0};
    std::thread acceptor;
    std::mutex handlersLock;
    std::vector<std::thread> handlers;
};

#endif
