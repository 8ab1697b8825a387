#include "mod_h2x.h"

#include "h2xConverter.h"

#include <cstdio>
#include <cstring>

namespace {
char sH2XVersion[256] = "";
char sH2XVersionAll[1024] = "";

const char* buildVersion(char* buffer, size_t size)
{
    if (buffer[0] == '\0')
        snprintf(buffer, size, "wkhtmltox v%s", wkhtmltopdf_version());
    return buffer;
}
} // namespace

int h2x_initialize() { return 0; }

int h2x_finalize() { return 0; }

const char* h2x_getVersion() { return buildVersion(sH2XVersion, sizeof(sH2XVersion)); }

const char* h2x_getVersionAll() { return buildVersion(sH2XVersionAll, sizeof(sH2XVersionAll)); }

const char* h2x_assertOptionForKnownSection(const char* optionName)
{
    if (optionName == nullptr)
        return nullptr;
    if (strncmp(optionName, "global_", 7) == 0)
        return "global";
    if (strncmp(optionName, "object_", 7) == 0)
        return "object";
    return nullptr;
}
