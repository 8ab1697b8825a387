/*
 * Holds owned copies of name and value texts in insertion order, and of the texts that describe a
 * document's bytes. Both types pass new texts through one helper that turns empty text into null,
 * and release what they copied with delete[].
 */
#include "svrPropertyList.h"

#include "zorString.h"

#include <new>

namespace {
char* copyOrNull(const char* text)
{
    return (text != nullptr && *text != '\0') ? zorString::extractString(text, 0) : nullptr;
}
} // namespace

int svrPropertyList::add(const char* name, const char* value)
{
    svrProperty entry;
    try {
        if (name != nullptr && *name != '\0') {
            entry.name = copyOrNull(name);
            entry.value = copyOrNull(value);
        }
        // Once push_back succeeds the vector holds the pointers; if it throws, the entry was not
        // added and the catch still frees both copies.
        entries.push_back(entry);
    } catch (...) {
        delete[] entry.name;
        delete[] entry.value;
        return -2;
    }
    return 0;
}

char* svrPropertyList::get(const char* name) const
{
    for (const svrProperty& entry : entries) {
        // A null answer can mean no such entry or an entry without a value.
        if (zorString::compare(entry.name, name, true))
            return entry.value;
    }
    return nullptr;
}

void svrPropertyList::clear()
{
    for (svrProperty& entry : entries) {
        delete[] entry.name;
        delete[] entry.value;
    }
    entries.clear();
}

svrBuffer::~svrBuffer()
{
    delete[] name;
    delete[] fileName;
    delete[] dataType;
}

void svrBuffer::set(unsigned char* bytes, unsigned long n, const char* bufferName, const char* file,
                    const char* type)
{
    data = bytes;
    length = n;
    delete[] name;
    delete[] fileName;
    delete[] dataType;
    name = copyOrNull(bufferName);
    fileName = copyOrNull(file);
    dataType = copyOrNull(type);
}

void svrBuffer::setName(const char* value)
{
    delete[] name;
    name = (value != nullptr && *value != '\0') ? copyOrNull(value) : nullptr;
}
