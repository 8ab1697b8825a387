#include "zorIni.h"

#include <cstdlib>
#include <cstring>
#include <cctype>
#include <strings.h>

char* zorIni::setMutator(char* old, const char* value, int extra)
{
    free(old);
    if (value == nullptr)
        return nullptr;
    size_t len = strlen(value);
    const char* start = value;
    if (len > 0 && start[0] == '"') {
        ++start;
        --len;
    }
    if (len > 0 && start[len - 1] == '"')
        --len;
    char* copy = static_cast<char*>(malloc(len + (extra > 0 ? extra : 0) + 1));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, start, len);
    copy[len] = '\0';
    return copy;
}

zorIni::zorIni()
    : devTestLevel(0), userDefinedBits(0), sectionLoadedBits(0), quiet(false), quiet2(false),
      exceptionLogLevel(0), logLevel(nullptr), logPath(nullptr), privateKey(nullptr),
      outputFormat(32), inputFormat(1), defaultAFPCodePage(nullptr), outputFilePath(nullptr),
      spoolFileType(nullptr), charSetExtension(nullptr), codePageExtension(nullptr),
      codedFontExtension(nullptr), formDefExtension(nullptr), overlayExtension(nullptr),
      pageSegExtension(nullptr)
{
    setLogPath("log/");
    setDefaultAFPCodePage("T1GIG500");
    charSetExtension = setMutator(charSetExtension, "*", 1);
    codePageExtension = setMutator(codePageExtension, "*", 1);
    codedFontExtension = setMutator(codedFontExtension, "*", 1);
    formDefExtension = setMutator(formDefExtension, "*", 1);
    overlayExtension = setMutator(overlayExtension, "*", 1);
    pageSegExtension = setMutator(pageSegExtension, "*", 1);
    userDefinedBits = 0;
}

zorIni::~zorIni()
{
    free(logLevel);
    free(logPath);
    free(privateKey);
    free(defaultAFPCodePage);
    free(outputFilePath);
    free(charSetExtension);
    free(codePageExtension);
    free(codedFontExtension);
    free(formDefExtension);
    free(overlayExtension);
    free(pageSegExtension);
}

void zorIni::initialize()
{
    outputFilePath = setMutator(outputFilePath, "pdf/", 2);
}

void zorIni::setLogLevel(const char* value) { logLevel = setMutator(logLevel, value, 1); }
void zorIni::setLogPath(const char* value) { logPath = setMutator(logPath, value, 2); }
void zorIni::setPrivateKey(const char* value) { privateKey = setMutator(privateKey, value, 1); }
void zorIni::setDefaultAFPCodePage(const char* value)
{
    defaultAFPCodePage = setMutator(defaultAFPCodePage, value, 1);
}

bool zorIni::isCustomer(const char* name) const
{
    if (name == nullptr || privateKey == nullptr)
        return false;
    size_t n = strlen(name);
    for (const char* p = privateKey; *p; ++p) {
        if (strncasecmp(p, name, n) == 0 && p[n] == ',')
            return true;
    }
    return false;
}
