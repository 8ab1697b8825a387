#include "Request.h"

#include "Exception.h"
#include "svrGlobals.h"
#include "zorString.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
bool same(const char* a, const char* b) { return zorString::compare(a, b, true); }

char* copyText(const char* text) { return text != nullptr ? zorString::extractString(text, 0) : nullptr; }

// Replaces an owned secret, wiping the old characters before they are freed.
void replaceSecret(char*& member, const char* value)
{
    char* copy = copyText(value);
    if (member != nullptr) {
        memset(member, 0, strlen(member));
        delete[] member;
    }
    member = copy;
}

void replaceText(char*& member, const char* value)
{
    char* copy = copyText(value);
    delete[] member;
    member = copy;
}
} // namespace

#define REQ_DEBUG(expr) SVR_DEBUG("request", expr)

Request::Request() = default;

Request::~Request() { delete[] scriptName; }

void Request::setResponseFormat(const char* value)
{
    if (same(value, "html"))
        responseFormat = FORMAT_HTML;
    else if (same(value, "json"))
        responseFormat = FORMAT_JSON;
    else
        responseFormat = FORMAT_UNSET;
}

void Request::setScriptName(const char* value) { replaceText(scriptName, value); }

void Request::invalid(const char* reason) const
{
    throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber, reason);
}

// ---- Usage ----

void UsageRequest::logParameters() const
{
    REQ_DEBUG("Request Parameters:");
    REQ_DEBUG("Type:>Usage<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
}

bool UsageRequest::validate()
{
    REQ_DEBUG("Validating Usage request");
    REQ_DEBUG("Validating Usage request done");
    return true;
}

// ---- Version ----

int VersionRequest::setOption(const char* name, const char* value)
{
    if (name == nullptr || *name == '\0' || value == nullptr || *value == '\0')
        return -1;
    char lower[256];
    if (strlen(name) >= sizeof(lower))
        return -1; // no version parameter is that long
    svrCopy(lower, sizeof(lower), name);
    zorString::lowerCase(lower);
    bool on = same(value, "on");
    if (strcmp(lower, "version_all") == 0) {
        version = versionAll = on;
        return 0;
    }
    if (strcmp(lower, "version") == 0) {
        version = on;
        return 0;
    }
    if (on && strcmp(lower, "vmr_all") == 0) {
        modulesAll = MODULE_VMR;
        return 0;
    }
    if (on && strcmp(lower, "vmr") == 0) {
        modules |= MODULE_VMR;
        return 0;
    }
    if (on && strcmp(lower, "h2x_all") == 0) {
        modulesAll = MODULE_H2X;
        return 0;
    }
    if (on && strcmp(lower, "h2x") == 0) {
        modules |= MODULE_H2X;
        return 0;
    }
    return -1;
}

bool VersionRequest::isModuleRequested(const char* module) const
{
    int bit = 0;
    if (same(module, "vmr"))
        bit = MODULE_VMR;
    else if (same(module, "h2x"))
        bit = MODULE_H2X;
    return bit != 0 && ((modules & bit) != 0 || (modulesAll & bit) != 0);
}

bool VersionRequest::validate()
{
    REQ_DEBUG("Validating Version request");
    if (!versionAll && modules == 0 && modulesAll == 0)
        version = true;
    if (!version && modules == 0 && modulesAll == 0)
        invalid("Neither server version nor modules version requested.");
    REQ_DEBUG("Validating Version request done");
    return true;
}

void VersionRequest::logParameters() const
{
    REQ_DEBUG("Version Request Parameters");
    REQ_DEBUG("Type:>Version<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    if (versionAll)
        REQ_DEBUG("Version:>All<");
    else if (version)
        REQ_DEBUG("Version:>On<");
    int bits = modulesAll != 0 ? modulesAll : modules;
    if (bits != 0) {
        REQ_DEBUG((modulesAll != 0 ? "ModuleVersion:>All<" : "ModuleVersion:>On<"));
        if (bits == (MODULE_VMR | MODULE_H2X))
            REQ_DEBUG("Modules:>vmr,h2x<");
        else if (bits == MODULE_VMR)
            REQ_DEBUG("Modules:>vmr<");
        else
            REQ_DEBUG("Modules:>h2x<");
    }
}

// ---- GetStatus ----

GetStatusRequest::~GetStatusRequest() { delete[] jobId; }

void GetStatusRequest::setJobId(const char* value) { replaceText(jobId, value); }

bool GetStatusRequest::isSafeJobId(const char* id)
{
    if (id == nullptr || id[0] == '\0' || id[0] == '.')
        return false;
    size_t n = 0;
    for (; id[n] != '\0'; ++n) {
        unsigned char c = static_cast<unsigned char>(id[n]);
        if (n >= 64 || !(isalnum(c) || c == '.' || c == '_' || c == '-'))
            return false;
    }
    return true;
}

bool GetStatusRequest::validate()
{
    REQ_DEBUG("Validating GetStatus request");
    if (jobId == nullptr || *jobId == '\0')
        invalid("Missing or empty JobId parameter on GetStatus request");
    // Surrounding blanks are not part of the id; what remains names a file.
    zorString::stripSpaces(jobId);
    if (!isSafeJobId(jobId))
        invalid("Invalid JobId parameter on GetStatus request");
    REQ_DEBUG("Validating GetStatus request done");
    return true;
}

void GetStatusRequest::logParameters() const
{
    REQ_DEBUG("Get Status Request Parameters");
    REQ_DEBUG("Type:>GetStatus<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    REQ_DEBUG("JobId:>" << svrOrNull(jobId) << "<");
}

// ---- EncryptPassword ----

EncryptPasswordRequest::~EncryptPasswordRequest() { replaceSecret(password, nullptr); }

void EncryptPasswordRequest::setPassword(const char* value) { replaceSecret(password, value); }

bool EncryptPasswordRequest::validate()
{
    REQ_DEBUG("Validating EncryptPassword request");
    if (password == nullptr || *password == '\0')
        invalid("Missing or empty password parameter on EncryptPassword request");
    REQ_DEBUG("Validating EncryptPassword request done");
    return true;
}

void EncryptPasswordRequest::logParameters() const
{
    REQ_DEBUG("Request Parameters:");
    REQ_DEBUG("Type:>EncryptPassword<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    // The password itself is never logged.
    REQ_DEBUG("Password is " << (password != nullptr ? "valid" : "null"));
}
