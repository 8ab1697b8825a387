/* The HTML converter's network guard, loaded into the converter programs
 * (LD_PRELOAD) when a page's scripts may run: a script's own sockets
 * (WebSockets) do not take the converter's proxy, so every connection and
 * every datagram to an Internet address other than the proxy's is refused
 * (EACCES). The proxy's port comes from VMR_H2X_PROXY_PORT (127.0.0.1); the
 * machine's name service, which the C library reaches by calls of its own,
 * is not affected. Plain C, no sanitizers: it runs inside the programs. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

static int allowedPort(void)
{
    const char* text = getenv("VMR_H2X_PROXY_PORT");
    return text != NULL ? atoi(text) : 0;
}

/* 1 for an address the program may reach: the proxy, or a family other than
 * the Internet's (local sockets of the platform). */
static int permitted(const struct sockaddr* address, socklen_t length)
{
    int port = allowedPort();
    if (address == NULL)
        return 1;
    if (address->sa_family == AF_INET) {
        const struct sockaddr_in* a = (const struct sockaddr_in*)address;
        if (length < (socklen_t)sizeof(struct sockaddr_in))
            return 0;
        return port > 0 && ntohs(a->sin_port) == port && ntohl(a->sin_addr.s_addr) == INADDR_LOOPBACK;
    }
    if (address->sa_family == AF_INET6) {
        static const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
        const struct sockaddr_in6* a = (const struct sockaddr_in6*)address;
        if (length < (socklen_t)sizeof(struct sockaddr_in6))
            return 0;
        return port > 0 && ntohs(a->sin6_port) == port && memcmp(a->sin6_addr.s6_addr, mapped, 16) == 0;
    }
    return 1;
}

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    static int (*real)(int, const struct sockaddr*, socklen_t) = NULL;
    if (!permitted(address, length)) {
        errno = EACCES;
        return -1;
    }
    if (real == NULL)
        real = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    return real != NULL ? real(fd, address, length) : -1;
}

ssize_t sendto(int fd, const void* data, size_t n, int flags, const struct sockaddr* address, socklen_t length)
{
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t) = NULL;
    if (address != NULL && !permitted(address, length)) {
        errno = EACCES;
        return -1;
    }
    if (real == NULL)
        real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
    return real != NULL ? real(fd, data, n, flags, address, length) : -1;
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    static ssize_t (*real)(int, const struct msghdr*, int) = NULL;
    if (message != NULL && message->msg_name != NULL &&
        !permitted((const struct sockaddr*)message->msg_name, message->msg_namelen)) {
        errno = EACCES;
        return -1;
    }
    if (real == NULL)
        real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    return real != NULL ? real(fd, message, flags) : -1;
}
