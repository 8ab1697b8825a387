/*
 * Holds one answer: two property lists, made when their first entry is added, and an optional data
 * buffer. The object owns all three, so setting a new list or buffer frees the one before, and the
 * destructor frees what is left.
 */
#include "Response.h"

#include "svrGlobals.h"
#include "svrPropertyList.h"

#include <cstdlib>
#include <new>

#define RSP_DEBUG(expr) SVR_DEBUG("response", expr)

namespace {
char* find(svrPropertyList* list, const char* name)
{
    if (name == nullptr || list == nullptr)
        return nullptr;
    char* value = list->get(name);
    if (value != nullptr)
        RSP_DEBUG("Property found: " << name << "=" << value);
    return value;
}

// The list comes by reference so that the first entry can create it. A null name or value gives
// -1, no memory gives -2.
int add(svrPropertyList*& list, const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return -1;
    RSP_DEBUG(name << "=" << value);
    if (list == nullptr)
        list = new (std::nothrow) svrPropertyList();
    if (list == nullptr)
        return -2;
    return list->add(name, value);
}
} // namespace

Response::~Response()
{
    delete properties;
    delete statProperties;
    releaseBuffer();
}

void Response::releaseBuffer()
{
    if (buffer == nullptr)
        return;
    // Memory must be freed the way it was allocated, so setBuffer notes which way applies.
    if (bufferRelease == RELEASE_FREE)
        free(buffer->data);
    else
        delete[] buffer->data;
    delete buffer;
    buffer = nullptr;
}

void Response::setProperties(svrPropertyList* list)
{
    // Setting the same list again must not delete the list that is being kept.
    if (list == properties)
        return;
    delete properties;
    properties = list;
}

void Response::setStatProperties(svrPropertyList* list)
{
    if (list == statProperties)
        return;
    delete statProperties;
    statProperties = list;
}

char* Response::getProperty(const char* name) const { return find(properties, name); }

char* Response::getStatProperty(const char* name) const { return find(statProperties, name); }

int Response::addProperty(const char* name, const char* value)
{
    RSP_DEBUG("Add property");
    return add(properties, name, value);
}

int Response::addStatProperty(const char* name, const char* value)
{
    RSP_DEBUG("Add statistic property");
    return add(statProperties, name, value);
}

void Response::setBuffer(unsigned char* data, unsigned long length, const char* name, const char* fileName,
                         const char* dataType, Release release)
{
    RSP_DEBUG("set buffer");
    // Empty data changes nothing: the earlier buffer stays and the data is not taken over.
    if (data == nullptr || length == 0)
        return;
    releaseBuffer();
    buffer = new (std::nothrow) svrBuffer();
    if (buffer == nullptr) {
        // The data was handed over with the call, so it is freed even though no buffer could hold
        // it.
        if (release == RELEASE_FREE)
            free(data);
        else
            delete[] data;
        return;
    }
    bufferRelease = release;
    buffer->set(data, length, name, fileName, dataType);
    RSP_DEBUG("Buffer: Name=" << svrOrNull(name) << ", File name=" << svrOrNull(fileName)
                              << ", Data type=" << svrOrNull(dataType));
}
