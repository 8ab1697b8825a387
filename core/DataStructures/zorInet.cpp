/*
 * Holds the connection data of an internet client: the setters replace owned text objects through
 * zorUtils, and the getters hand out their inner text, or null when none is set.
 */
#include "zorInet.h"

#include <cstring>

#include "zorString.h"
#include "zorUtils.h"

zorInet::zorInet() : hostName(nullptr), userName(nullptr), password(nullptr), port(0)
{
}

zorInet::~zorInet()
{
    delete hostName;
    delete userName;
    // Passing null clears the password through the same helper that replaces it.
    password = zorUtils::copySecret(password, nullptr);
    port = 0;
}

int zorInet::sendCommand(const char*)
{
    return 0;
}

void zorInet::setHostname(const char* t) { hostName = zorUtils::copyText(hostName, t); }
char* zorInet::getHostname() const { return hostName ? hostName->getValue() : nullptr; }
void zorInet::setUsername(const char* t) { userName = zorUtils::copyText(userName, t); }
char* zorInet::getUsername() const { return userName ? userName->getValue() : nullptr; }
void zorInet::setPassword(const char* t) { password = zorUtils::copySecret(password, t); }
char* zorInet::getPassword() const { return password ? password->getValue() : nullptr; }
