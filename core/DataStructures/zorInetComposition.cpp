/*
 * Forwards each operation to one owned client, which holds the connection data and does the
 * transfer; nothing is cached here. The forwarding methods reach it through client(), which turns
 * a missing client into an exception, so they need no null checks of their own. A client must
 * therefore be attached, by constructor or setInet, before any of them is called.
 */
#include "zorInetComposition.h"

#include "zorException.h"
#include "zorInet.h"
#include "zorUtils.h"

zorInetComposition::zorInetComposition() : inet(nullptr)
{
}

zorInetComposition::zorInetComposition(const char* host, const char* user,
                                       const char* password, unsigned short port)
    : zorInetComposition(nullptr, host, user, password, port)
{
}

zorInetComposition::zorInetComposition(zorInet* c, const char* host, const char* user,
                                       const char* password, unsigned short port)
    : inet(c)
{
    // The destructor does not run for an object whose constructor throws, so the client already
    // taken over has to be deleted here before the exception goes on. With a null client,
    // setHostName throws at once and the delete does nothing.
    try {
        setHostName(host);
        setUserName(user);
        setPassword(password);
        setPort(port);
    } catch (...) {
        delete inet;
        inet = nullptr;
        throw;
    }
}

zorInetComposition::~zorInetComposition()
{
    delete inet;
}

void zorInetComposition::setInet(zorInet* c)
{
    zorUtils::takeOver(inet, c);
}

zorInet* zorInetComposition::client()
{
    // The exception is thrown as a pointer, so handlers must catch zorException*. The test runs on
    // each call, getters included: a null text from a getter means the client returned null, not
    // that the client is missing.
    if (!inet)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_FTP_CONNECTION,
                               zorException::SEVERITY_ERROR, true);
    return inet;
}

void zorInetComposition::setHostName(const char* host) { client()->setHostname(host); }
void zorInetComposition::setUserName(const char* user) { client()->setUsername(user); }
void zorInetComposition::setPassword(const char* password) { client()->setPassword(password); }
void zorInetComposition::setPort(unsigned short port) { client()->setPort(port); }
char* zorInetComposition::getHostName() { return client()->getHostname(); }
char* zorInetComposition::getUserName() { return client()->getUsername(); }
char* zorInetComposition::getPassword() { return client()->getPassword(); }
unsigned short zorInetComposition::getPort() { return client()->getPort(); }

void zorInetComposition::setFileName(const char* name) { client()->setFileName(name); }
void zorInetComposition::setFileSize(uint64_t size) { client()->setFileSize(size); }
char* zorInetComposition::getFileName() { return client()->getFileName(); }
uint64_t zorInetComposition::getFileSize() { return client()->getFileSize(); }
void zorInetComposition::initialize() { client()->initialize(); }
void zorInetComposition::finalize() { client()->finalize(); }
void zorInetComposition::open() { client()->open(); }
void zorInetComposition::close() { client()->close(); }

int zorInetComposition::read(unsigned char* buffer, uint64_t max, uint64_t* count)
{
    return client()->read(buffer, max, count);
}

void zorInetComposition::setCurrentDirectory(const char* dir)
{
    client()->setCurrentDirectory(dir);
}

char* zorInetComposition::getCurrentDirectory() { return client()->getCurrentDirectory(); }
int zorInetComposition::sendCommand(const char* command) { return client()->sendCommand(command); }
