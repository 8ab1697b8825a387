/*
 * Keeps the settings of an input place, either an FTP account or a directory, and renders them as
 * one line of key=value text. Setters replace owned copies and getters lend out the stored
 * characters, so a pointer from a getter should not be held across the matching setter. Each
 * toString gathers the fields in a local zorString and hands it to storeDisplayText, which keeps
 * one copy in the object and returns another to the caller. getToString relies on that side effect
 * when nothing has been stored yet.
 */
#include "zorLogicalLocation.h"

#include <cstdio>
#include <cstring>

#include "zorLinkedList.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Lets the getters return null for an unset member without each one testing the pointer. The
// result points into the zorString, so it is borrowed and must not be deleted.
char* memberText(const zorString* member)
{
    return member ? member->getValue() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// zorLogicalLocation
// ---------------------------------------------------------------------------

zorLogicalLocation::zorLogicalLocation()
    : displayText(nullptr), name(nullptr), userName(nullptr), password(nullptr)
{
}

zorLogicalLocation::~zorLogicalLocation()
{
    delete displayText;
    delete name;
    delete userName;
    // The password is released through copySecret, the helper setPassword also stores it with, and
    // not by a plain delete like the other texts.
    password = zorUtils::copySecret(password, nullptr);
}

void zorLogicalLocation::setName(const char* t) { name = zorUtils::copyText(name, t); }
char* zorLogicalLocation::getName() const { return memberText(name); }
void zorLogicalLocation::setUserName(const char* t) { userName = zorUtils::copyText(userName, t); }
char* zorLogicalLocation::getUserName() const { return memberText(userName); }
void zorLogicalLocation::setPassword(const char* t) { password = zorUtils::copySecret(password, t); }
char* zorLogicalLocation::getPassword() const { return memberText(password); }
void zorLogicalLocation::setToString(const char* t) { displayText = zorUtils::copyText(displayText, t); }

char* zorLogicalLocation::getToString()
{
    // toString is run only for what it leaves in displayText; the copy it returns belongs to the
    // caller and is freed at once. The call is virtual, so the derived class decides the text.
    if (!displayText)
        delete[] toString();
    return memberText(displayText);
}

char* zorLogicalLocation::setMutator(char* old, const char* value, int reserve)
{
    return zorUtils::setMutator(old, value, reserve);
}

char* zorLogicalLocation::storeDisplayText(zorString* built)
{
    // A built text without a value is stored as an empty string, because strlen below needs a
    // string and not null.
    setToString(built->getValue() ? built->getValue() : "");
    const char* shown = memberText(displayText);
    size_t n = strlen(shown);
    // Three more bytes hold CR, LF and the terminating zero, and the second memcpy brings all
    // three from the literal. For "Type=FTP Port=21" n is 16, so the array has 19 bytes.
    char* copy = new char[n + 3];
    memcpy(copy, shown, n);
    memcpy(copy + n, "\r\n", 3);
    return copy;
}

// ---------------------------------------------------------------------------
// zorFTPLogicalLocation
// ---------------------------------------------------------------------------

zorFTPLogicalLocation::zorFTPLogicalLocation()
    : hostName(nullptr), startDirectory(nullptr), port(21), initCommands(nullptr)
{
}

zorFTPLogicalLocation::~zorFTPLogicalLocation()
{
    delete[] hostName;
    delete[] startDirectory;
    delete initCommands;
}

void zorFTPLogicalLocation::setHostName(const char* host)
{
    // The reserve of 1 leaves room for the terminating zero. The result is an array, so the
    // destructor uses delete[] on it, unlike the zorString members.
    hostName = setMutator(hostName, host, 1);
}

void zorFTPLogicalLocation::setStartDirectory(const char* dir)
{
    startDirectory = setMutator(startDirectory, dir, 1);
}

void zorFTPLogicalLocation::addInitCommand(const char* command)
{
    if (!command)
        return;
    // The list is created with the first command, so until then it stays null and toString leaves
    // out the InitialCommands key.
    if (!initCommands)
        initCommands = new zorLinkedList<char>(true);
    char* copy = zorUtils::copyText(static_cast<char*>(nullptr), command);
    initCommands->add(copy);
}

void zorFTPLogicalLocation::setInitCommands(zorLinkedList<char>* list)
{
    zorUtils::takeOver(initCommands, list);
}

char* zorFTPLogicalLocation::toString()
{
    zorString text("Type=FTP");
    if (getName()) {
        text.append(" Name=");
        text.append(getName());
    }
    if (hostName) {
        text.append(" HostName=");
        text.append(hostName);
    }
    text.append(" Port=");
    // The port is padded to two digits, so 5 appears as 05. It has no unset state and is therefore
    // shown without a test.
    text.append(static_cast<int>(port), "%02d");
    if (getUserName()) {
        text.append(" UserName=");
        text.append(getUserName());
    }
    if (getPassword()) {
        text.append(" Password=");
        text.append(zorUtils::MASKED_SECRET);
    }
    if (startDirectory) {
        text.append(" StartDir=");
        text.append(startDirectory);
    }
    if (initCommands) {
        text.append(" InitialCommands=");
        // Each entry is closed by a semicolon, so the commands a and b read "a;b;". A node without
        // text still adds its semicolon.
        for (zorNode<char>* n = initCommands->getFirst(); n; n = initCommands->getNext(n)) {
            if (n->getInfo())
                text.append(n->getInfo());
            text.append(";");
        }
    }
    return storeDisplayText(&text);
}

// ---------------------------------------------------------------------------
// zorDIRLogicalLocation
// ---------------------------------------------------------------------------

zorDIRLogicalLocation::zorDIRLogicalLocation()
    : fileCount(-1), directoryName(new zorString("../perl/data")),
      pathSuffixPattern(new zorString("RequestId/MD5Id"))
{
}

zorDIRLogicalLocation::~zorDIRLogicalLocation()
{
    delete directoryName;
    delete pathSuffixPattern;
}

void zorDIRLogicalLocation::setDirectoryName(const char* t)
{
    directoryName = zorUtils::copyText(directoryName, t);
}
char* zorDIRLogicalLocation::getDirectoryName() const { return memberText(directoryName); }

void zorDIRLogicalLocation::setPathSuffixPattern(const char* t)
{
    // The copy comes first because convertPath rewrites the characters in place and the caller's
    // text is const. After a null argument there is no text left to convert.
    pathSuffixPattern = zorUtils::copyText(pathSuffixPattern, t);
    if (pathSuffixPattern)
        zorUtils::convertPath(pathSuffixPattern->getValue());
}

char* zorDIRLogicalLocation::getPathSuffixPattern() const { return memberText(pathSuffixPattern); }

char* zorDIRLogicalLocation::toString()
{
    zorString text("Type=DIR");
    if (getName()) {
        text.append(" Name=");
        text.append(getName());
    }
    if (getDirectoryName()) {
        text.append(" DirectoryName=");
        text.append(getDirectoryName());
    }
    if (getPathSuffixPattern()) {
        text.append(" PathSuffixPattern=");
        text.append(getPathSuffixPattern());
    }
    // -1, set by the constructor, stands for no count; 0 is a real count and is shown as
    // FileCount=0.
    if (fileCount != -1) {
        text.append(" FileCount=");
        text.append(fileCount, "%d");
    }
    return storeDisplayText(&text);
}
