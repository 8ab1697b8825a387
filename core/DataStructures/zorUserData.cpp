/*
 * Keeps a private copy of a byte block and its id, and is entered in the live-object registry from
 * construction to destruction. size records the bytes allocated, dataLength the length reported to
 * readers.
 */
#include "zorUserData.h"

#include <cstring>
#include <new>

#include "zorLiveObjects.h"
#include "zorString.h"
#include "zorUtils.h"

zorUserData::zorUserData() : id(nullptr), data(nullptr), dataLength(0), size(0)
{
    zorLiveAdd(ZOR_LIVE_USERDATA, this);
}

zorUserData::~zorUserData()
{
    zorLiveRemove(ZOR_LIVE_USERDATA, this);
    delete id;
    delete[] data;
    dataLength = 0;
}

void zorUserData::setId(const char* text) { id = zorUtils::copyText(id, text); }

char* zorUserData::getId() const { return id != nullptr ? id->getValue() : nullptr; }

void zorUserData::setData(const unsigned char* bytes, uint64_t length)
{
    // The old block goes first, so bytes must not point into it.
    delete[] data;
    data = nullptr;
    dataLength = 0;
    size = 0;
    if (bytes == nullptr || length == 0)
        return;
    data = new (std::nothrow) unsigned char[length];
    // The fields were reset above, so the object is validly empty when this throws.
    if (data == nullptr)
        throw "Error while allocating memory to store user data";
    std::memcpy(data, bytes, length);
    dataLength = length;
    size = length;
}
