#include "mod_vmr.h"

#include "Exception.h"
#include "svrGlobals.h"
#include "velmora.h"
#include "zorString.h"

#include <algorithm>
#include <cstring>
#include <string>

int vmrsdk_initialize() { return 0; }

int vmrsdk_finalize() { return 0; }

namespace {
const char* fetchVersion(const char* (*get)(), const char* apiName, const char* failure)
{
    SVR_DEBUG("mod_vmr", "_vmrsdk_getInfo: Calling " << apiName << "() API");
    const char* text = get();
    SVR_DEBUG("mod_vmr", "_vmrsdk_getInfo: " << apiName << "() API returned " << svrOrNull(text));
    if (text == nullptr)
        throw new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, true, failure);
    return text;
}
} // namespace

const char* vmrsdk_getVersion()
{
    return fetchVersion(velmora_getVersion, "velmora_getVersion", "Unable to get version");
}

const char* vmrsdk_getVersionAll()
{
    return fetchVersion(velmora_getVersionAll, "velmora_getVersionAll", "Unable to get version all");
}

char* vmrsdk_encryptPassword(const char* password)
{
    if (password == nullptr)
        return nullptr;
    // The API takes a modifiable text; it gets a copy that is wiped after use.
    std::string copy(password);
    char* encrypted = velmora_encryptPassword(&copy[0]);
    std::fill(copy.begin(), copy.end(), '\0');
    return encrypted;
}

void vmrsdk_freePassword(char* encrypted) { velmora_freePassword(encrypted); }

const char* vmr_assertOptionForKnownSection(const char* optionName)
{
    static const char* const sections[] = {"settings", "pdfoutput", "afpcolortable"};
    if (optionName == nullptr)
        return nullptr;
    for (const char* section : sections) {
        size_t n = strlen(section);
        if (strncmp(optionName, section, n) == 0 && optionName[n] == '_')
            return section;
    }
    return nullptr;
}
