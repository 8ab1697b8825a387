#include "zorInet.h"

#include <cstring>

#include "zorString.h"

namespace {

void setText(zorString*& member, const char* text)
{
    delete member;
    member = text ? new zorString(text) : nullptr;
}

} // namespace

zorInet::zorInet() : hostName(nullptr), userName(nullptr), password(nullptr), port(0)
{
}

zorInet::~zorInet()
{
    delete hostName;
    delete userName;
    if (password && password->getValue())
        memset(password->getValue(), 0, static_cast<size_t>(password->getLength()));
    delete password;
    port = 0;
}

int zorInet::sendCommand(const char*)
{
    return 0;
}

void zorInet::setHostname(const char* t) { setText(hostName, t); }
char* zorInet::getHostname() const { return hostName ? hostName->getValue() : nullptr; }
void zorInet::setUsername(const char* t) { setText(userName, t); }
char* zorInet::getUsername() const { return userName ? userName->getValue() : nullptr; }
void zorInet::setPassword(const char* t) { setText(password, t); }
char* zorInet::getPassword() const { return password ? password->getValue() : nullptr; }
