// vmr::UserData: named blocks of bytes that travel with an output document;
// the document writer stores each beside the output.
#include "zorUserData.h"
#include "vmrsfFrame.h"

namespace {

// Every sub below but the constructor gets its object here, from argument 0. The static cast
// relies on the kind asked for, ZOR_LIVE_USERDATA, being the one the table's "new" entry creates
// zorUserData under; change both together. Callers turn a null result into undef before they touch
// the object.
zorUserData* item(vmrsfCall& call)
{
    return static_cast<zorUserData*>(call.argObject(0, "THIS", ZOR_LIVE_USERDATA));
}

int setId(vmrsfCall& call)
{
    const char* id = call.argText(1);
    zorUserData* u = item(call);
    if (u == nullptr)
        return call.undef();
    u->setId(id);
    return call.none();
}

// The first bytes of the string, as many as the length says (at most the
// string's own); a length of 0 leaves no data and the length 0.
int setData(vmrsfCall& call)
{
    int64_t n = 0;
    // Arguments 1 and 2, the string and its length, are taken as a pair, and n receives the count
    // to store: for "abcdef" with length 3, n is 3 and "abc" is kept. A null return ends the call
    // with -1, not undef, before the object is looked up.
    const char* bytes = call.argBytes(1, 2, n);
    if (bytes == nullptr)
        return -1;
    zorUserData* u = item(call);
    if (u == nullptr)
        return call.undef();
    u->setData(reinterpret_cast<const unsigned char*>(bytes), static_cast<uint64_t>(n));
    return call.none();
}

int setDataLength(vmrsfCall& call)
{
    uint64_t n = call.argUnsigned(1);
    zorUserData* u = item(call);
    if (u == nullptr)
        return call.undef();
    u->setDataLength(n);
    return call.none();
}

int getId(vmrsfCall& call)
{
    zorUserData* u = item(call);
    return u == nullptr ? call.undef() : call.text(u->getId());
}

int getData(vmrsfCall& call)
{
    zorUserData* u = item(call);
    if (u == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(u->getData()), static_cast<int64_t>(u->getDataLength()));
}

int getDataLength(vmrsfCall& call)
{
    zorUserData* u = item(call);
    return u == nullptr ? call.undef() : call.unsignedInteger(u->getDataLength());
}

} // namespace

// The two numbers in a row are the least and most arguments, counting CLASS or THIS, so setData
// with its two values has 3, 3. The constructor and setters share one mask and the getters
// another. The null row ends the table and must stay last.
const vmrsfMethod vmrsfUserDataMethods[] = {
    {"new", "Usage: vmr::UserData::new(CLASS)", 1, 1, VMRSF_END_OF_DOCUMENT, "UserData->new",
     vmrsfNew<zorUserData, ZOR_LIVE_USERDATA>},
    {"setId", "Usage: vmr::UserData::setId(THIS, pcIdPar)", 2, 2, VMRSF_END_OF_DOCUMENT, "UserData->setId", setId},
    {"setData", "Usage: vmr::UserData::setData(THIS, pbyDataPar, ulDataLenPar)", 3, 3, VMRSF_END_OF_DOCUMENT,
     "UserData->setData", setData},
    {"setDataLength", "Usage: vmr::UserData::setDataLength(THIS, ulDataLenPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "UserData->setDataLength", setDataLength},
    {"getId", "Usage: vmr::UserData::getId(THIS)", 1, 1, VMRSF_IN(14), "UserData->getId", getId},
    {"getData", "Usage: vmr::UserData::getData(THIS)", 1, 1, VMRSF_IN(14), "UserData->getData", getData},
    {"getDataLength", "Usage: vmr::UserData::getDataLength(THIS)", 1, 1, VMRSF_IN(14), "UserData->getDataLength",
     getDataLength},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
