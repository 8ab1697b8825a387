/*
 * Turns the fields and uploads of one HTTP form into a typed request object. The size of the body
 * is checked before the form is read; parse then picks the kind of request from the end of the
 * script name, and that kind's parser offers each field to the request first and to the server
 * configuration after it. Transform requests also sort fields into the options of the two
 * conversion modules. Along the way the parameters are collected as a printable text with secrets
 * masked. The kinds' parsers run inside guarded, so a failure releases the half-built request, and
 * a finished one passes to the caller.
 */
#include "RequestParser.h"

#include "Config.h"
#include "mod_h2x.h"
#include "mod_vmr.h"
#include "FCgiIO.h"
#include "Request.h"
#include "ServiceSettings.h"
#include "svrGlobals.h"
#include "zorString.h"
#include "svrForm.h"
#include "svrPropertyList.h"
#include "zorUtils.h"

#include <cgicc/Cgicc.h>

#include <cctype>
#include <cstring>
#include <strings.h>
#include <exception>
#include <new>

#define PRS_DEBUG(expr) SVR_DEBUG("parser", expr)
#define PRS_WARN(expr) SVR_WARN("parser", expr)

namespace {
bool same(const char* a, const char* b) { return zorString::compare(a, b, true); }

// Each kind's parser releases its half-built request on any failure and
// throws texts and standard exceptions on unchanged, anything else as the
// kind's own text.
template <typename Kind, typename Body>
Kind* guarded(const char* unknownText, Body body)
{
    // The body gets this pointer by reference and stores the request in it as soon as it exists,
    // so the handlers can delete it. If the body fails earlier it is still null, and deleting null
    // does nothing.
    Kind* request = nullptr;
    try {
        body(request);
        return request;
    } catch (const char*) {
        delete request;
        throw;
    } catch (const std::exception&) {
        delete request;
        throw;
    } catch (...) {
        delete request;
        throw unknownText;
    }
}

template <typename Kind>
Kind* make(const char* allocationText)
{
    // The nothrow form turns a lack of memory into the kind's own text instead of std::bad_alloc.
    Kind* request = new (std::nothrow) Kind();
    if (request == nullptr)
        throw allocationText;
    return request;
}
} // namespace

// ---- RequestParser ----

const char* RequestParser::getRequestParameters()
{
    // The closing brace goes only into the returned text, so parameters can still be added
    // afterwards. The text is kept in a member because the returned pointer leads into it; the
    // next call replaces it.
    text = anyParameter ? parameters.str() + " }" : std::string();
    return text.c_str();
}

void RequestParser::writeParameter(const char* name, const char* value)
{
    writeBareParameter(name, (std::string("\"") + value + "\"").c_str());
}

void RequestParser::writeBareParameter(const char* name, const char* value)
{
    // The first parameter opens the brace and later ones follow a comma, as in { jobid: "7",
    // inputurls: null }.
    parameters << (anyParameter ? ", " : "{ ") << name << ": " << value;
    anyParameter = true;
}

int RequestParser::setServerOption(Config* config, const char* name, const char* value)
{
    PRS_DEBUG("Server option: " << svrOrNull(name) << "=" << (value != nullptr ? svrShownValue(name, value) : "null"));
    // A negative answer tells the parsers that the option was not taken, and they then warn or try
    // the name elsewhere. A missing configuration counts the same way.
    if (config == nullptr || name == nullptr || value == nullptr)
        return -1;
    return config->set(name, value);
}

bool RequestParser::isServerOption(Config* config, const char* name)
{
    PRS_DEBUG("Is server option: " << svrOrNull(name));
    if (config == nullptr || name == nullptr || *name == '\0')
        return false;
    return Config::isOption(name);
}

// ---- FCGIRequestParser ----

std::unique_ptr<svrForm> FCGIRequestParser::readForm(cgicc::FCgiIO& io)
{
    svrFormBegin(io);
    // A request without a content length, or with an empty one, skips the checks and goes straight
    // to the form.
    const char* length = io.param("CONTENT_LENGTH");
    if (length != nullptr && *length != '\0') {
        // cgicc takes the number with atol and allocates it whole: only a
        // plain decimal number within the cap goes on to it.
        if (strspn(length, "0123456789") != strlen(length) || strlen(length) > 19) {
            SVR_ERROR(nullptr, "Refused request with an invalid content length");
            throw svrServiceError("Request parsing failed. Reason: an invalid content length");
        }
        // At most 19 digits get here, and the largest such number, just under 10 to the power of
        // 19, fits 64 unsigned bits, so the conversion cannot overflow.
        unsigned long long n = strtoull(length, nullptr, 10);
        if (n > svrMaxContentLength()) {
            SVR_ERROR(nullptr, "Refused request of " << n << " bytes, above the limit of "
                                                    << svrMaxContentLength() << " bytes");
            throw svrServiceError("Request parsing failed. Reason: a body of %llu bytes, above the limit of %lu "
                                  "bytes (VMRSERVER_MAX_CONTENT_LENGTH)",
                                  n, svrMaxContentLength());
        }
    }
    return std::unique_ptr<svrForm>(new svrForm(io));
}

namespace {
// A field's text with a NUL byte: as a C text it would end there.
bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }
} // namespace

Request* FCGIRequestParser::parse(int requestNumber, const timeb& startTime, Config* config)
{
    PRS_DEBUG("Parsing request options");
    const std::string scriptName = formData.getEnvironment().getScriptName();
    const char* script = scriptName.c_str();
    Request* request = nullptr;
    // The script name alone decides the kind. No ending in this chain is the end of another, so
    // the order of the tests does not matter. The usage answer is left for a request with no
    // fields and no uploads; an unknown name with either is refused.
    if (zorString::endsWith(script, "version"))
        request = parseVersionRequest(config);
    else if (zorString::endsWith(script, "vmrtransformation.async"))
        request = parseAsyncTransformRequest(config);
    else if (zorString::endsWith(script, "transform"))
        request = parseTransformRequest(config, true);
    else if (zorString::endsWith(script, "getStatus"))
        request = parseGetStatusRequest(config);
    else if (zorString::endsWith(script, "encpwd"))
        request = parseEncryptPasswordRequest(config);
    else if (formData.getElements().empty() && formData.getUploads().empty())
        request = new (std::nothrow) UsageRequest();
    else
        throw svrServiceError("Invalid request type to process.");
    // Only the usage request can be null here from a lack of memory, since the other kinds throw
    // from their parsers.
    if (request == nullptr)
        throw svrServiceError("Request parsing failed.");
    request->setRequestNumber(requestNumber);
    request->setStartTime(startTime);
    request->setScriptName(script);
    PRS_DEBUG("Parsing request options done");
    return request;
}

// The common loop of the simple kinds. The take function gets each field except the response
// format and answers whether the request used it; a field it declines is tried as a server option,
// and one that nobody takes is logged and does not fail the request.
template <typename Kind, typename Take>
Kind* FCGIRequestParser::parseFields(Config* config, const char* kind, const char* allocationText,
                                     const char* unknownText, const char* secretField, Take take)
{
    return guarded<Kind>(unknownText, [&](Kind*& request) {
        PRS_DEBUG("Parsing " << kind << " request options");
        request = make<Kind>(allocationText);
        for (const cgicc::FormEntry& field : formData.getElements()) {
            const std::string nameText = field.getName();
            const std::string valueText = field.getValue();
            const char* name = nameText.c_str();
            const char* value = valueText.c_str();
            // The C texts above end at the first NUL, so the request would see only part of such a
            // field. It is marked instead of being shortened unnoticed.
            if (hasNul(nameText) || hasNul(valueText))
                request->markCutField(nameText);
            // The secret field of a kind never shows its value.
            bool secret = secretField != nullptr && same(name, secretField);
            // The value is masked before it reaches the parameter text or the log, both of which
            // use this one text.
            std::string shown = secret ? std::string("xxxxxxxx") : svrShownValue(name, value);
            writeParameter(name, shown.c_str());
            if (same(name, "responseformat"))
                request->setResponseFormat(value);
            else if (!take(*request, name, value) && setServerOption(config, name, value) < 0)
                PRS_WARN("Invalid Option: " << name << "=" << shown);
        }
        PRS_DEBUG("Parsing " << kind << " request options done");
    });
}

VersionRequest* FCGIRequestParser::parseVersionRequest(Config* config)
{
    return parseFields<VersionRequest>(config, "Version", "Unable to allocate Version request",
                                       "Unknown error while parsing Version request", nullptr,
                                       [](VersionRequest& request, const char* name, const char* value) {
                                           // An answer of -1 means the option is not one of the
                                           // version request's own, which sends the field on to
                                           // the server options.
                                           return request.setOption(name, value) != -1;
                                       });
}

GetStatusRequest* FCGIRequestParser::parseGetStatusRequest(Config* config)
{
    return parseFields<GetStatusRequest>(config, "GetStatus", "Unable to allocate GetStatus request",
                                         "Unknown error while parsing GetStatus request", nullptr,
                                         [](GetStatusRequest& request, const char* name, const char* value) {
                                             if (!same(name, "jobid"))
                                                 return false;
                                             request.setJobId(value);
                                             return true;
                                         });
}

EncryptPasswordRequest* FCGIRequestParser::parseEncryptPasswordRequest(Config* config)
{
    return parseFields<EncryptPasswordRequest>(
        config, "EncryptPassword", "Unable to allocate EncryptPassword request",
        "Unknown error while parsing EncryptPassword request", "password",
        [](EncryptPasswordRequest& request, const char* name, const char* value) {
            if (!same(name, "password"))
                return false;
            // Answering true ends the field here, so the password is not offered to the server
            // configuration.
            request.setPassword(value);
            return true;
        });
}

bool FCGIRequestParser::isReservedOption(const char* key)
{
    static const char* const reserved[] = {"ScriptProcedure", "ScriptWriter", "IniFilePath",
                                           "IniPath", "IniFilename", "PDFParserConfFile"};
    // Checked both for keys with the "vmr_" prefix and for bare names, so leaving the prefix off
    // does not get round the list.
    for (const char* name : reserved) {
        if (same(key, name))
            return true;
    }
    return false;
}

// Builds both transform kinds; synchronous decides whether the job fields are recognised. Each
// field goes down one chain of tests: fixed names, "vmr_" options, "h2x_" options, server options,
// and at last the library's "settings" section for bare names that nothing else took.
TransformRequest* FCGIRequestParser::parseTransformRequest(Config* config, bool synchronous)
{
    return guarded<TransformRequest>("Unknown error while parsing Transform request", [&](TransformRequest*& request) {
        PRS_DEBUG("Parsing Transform request options");
        request = make<TransformRequest>("Unable to allocate Transform request");
        // The module options the service read at start; a request adds to
        // them but never rereads a file it might have written.
        request->setVMRModuleConfig(srvSettings.copyVMRConfig());
        request->setH2XModuleConfig(srvSettings.copyH2XConfig());
        for (const cgicc::FormEntry& field : formData.getElements()) {
            const std::string nameText = field.getName();
            const std::string valueText = field.getValue();
            const char* name = nameText.c_str();
            if (hasNul(nameText) || hasNul(valueText))
                request->markCutField(nameText);
            // Lowering works byte by byte and keeps the length, so an offset found in the lowered
            // name is valid in the original. Tests use the lowered name, while module keys are cut
            // from the original and keep their letter case.
            std::string lower = nameText;
            for (char& c : lower)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            const char* option = lower.c_str();
            // An empty value becomes null: it is listed as null in the parameter text and then
            // skipped.
            const char* value = valueText.empty() ? nullptr : valueText.c_str();
            std::string shown = svrShownValue(name, value);
            if (value == nullptr)
                writeBareParameter(name, "null");
            else
                writeParameter(name, shown.c_str());
            if (value == nullptr)
                continue; // server and module options need a value
            if (strcmp(option, "responseformat") == 0) {
                request->setResponseFormat(value);
            } else if (strcmp(option, "inputurls") == 0) {
                request->setInputURLs(value);
            } else if (!synchronous && strcmp(option, "jobid") == 0) {
                // In a synchronous request this name, like the claim and the callback below, is
                // not special and goes on down the chain.
                request->setJobId(value);
            } else if (!synchronous && strcmp(option, "jobclaim") == 0) {
                request->setJobClaim(value);
            } else if (!synchronous && strcmp(option, "statuscallback") == 0) {
                request->setStatusCallback(value);
            } else if (strcmp(option, "outputmode") == 0) {
                request->setOutputMode(value);
            } else if (strcmp(option, "outputformat") == 0) {
                request->setOutputFormat(value);
            } else if (strcmp(option, "outputfilepath") == 0) {
                request->setOutputFilePath(value);
            } else if (strncmp(option, "vmr_", 4) == 0) {
                const char* rest = option + 4;
                // "VMR_PDFOutput_Title" finds the section "pdfoutput"; the key starts at 4 + 9 + 1
                // = 14 and is "Title". Without a known section, "vmr_Title" falls under "settings"
                // with the key "Title", and "vmr__Title" with "_Title". "vmr_other_Title" names an
                // unknown section, gets no key and is only logged.
                const char* section = vmr_assertOptionForKnownSection(rest);
                const char* key = nullptr;
                if (section != nullptr)
                    key = name + 4 + strlen(section) + 1;
                else if (strchr(rest, '_') == nullptr || *rest == '_')
                    section = "settings", key = name + 4;
                if (key == nullptr) {
                    PRS_WARN("Invalid Option: " << option << "=" << shown);
                } else if (isReservedOption(key)) {
                    // Refused by validation, never handed to the library.
                    PRS_WARN("Invalid Option: " << option << "=" << shown);
                    request->noteClientOption(name, key, value);
                } else {
                    // Stored as the library takes it, so that what the
                    // service judges is what the library uses.
                    request->setModuleOption("vmr", section, key, TransformRequest::libraryValue(value).c_str());
                    // The note takes the value as the client sent it, while the module option
                    // above holds the library's form of it.
                    request->noteClientOption(name, key, value);
                }
            } else if (strncmp(option, "h2x_", 4) == 0) {
                // There is no default section here: "h2x_global_X" gives the key "X" at 4 + 6 + 1
                // = 11, but "h2x_X" has no key and is refused.
                const char* section = h2x_assertOptionForKnownSection(option + 4);
                const char* key = section != nullptr ? name + 4 + strlen(section) + 1 : nullptr;
                // The converter's output, page, input and loading settings name
                // files and addresses of the server, and its scripts reach past
                // them: only ./mod_h2x.prop sets them.
                if (key == nullptr || same(key, "out") || same(key, "page") || same(key, "in") ||
                    strncasecmp(key, "load.", 5) == 0 || same(key, "web.enableJavascript"))
                    PRS_WARN("Invalid Option: " << option << "=" << shown);
                else
                    request->setModuleOption("h2x", section, key, value);
            } else if (setServerOption(config, option, value) < 0) {
                // A bare name that the server does not know is taken as a library setting under
                // its lowered name. A reserved one is not stored, but the note below is made for
                // both, so validation learns of it.
                if (isReservedOption(option))
                    PRS_WARN("Invalid Option: " << option << "=" << shown);
                else
                    request->setModuleOption("vmr", "settings", option, TransformRequest::libraryValue(value).c_str());
                request->noteClientOption(name, option, value);
            }
        }
        const std::vector<svrUpload>& uploads = formData.getUploads();
        // Uploads under other field names are neither counted nor used.
        int inputUploads = 0;
        for (const svrUpload& file : uploads)
            inputUploads += same(file.name.c_str(), "inputbuffer") ? 1 : 0;
        // One request converts one upload: more are refused, never dropped.
        request->setInputUploadCount(inputUploads);
        for (size_t i = 0; i < uploads.size(); ++i) {
            const svrUpload& file = uploads[i];
            if (!same(file.name.c_str(), "inputbuffer"))
                continue;
            // An empty upload ends the search without setting an input buffer, though it is still
            // in the count above.
            if (file.length == 0)
                break;
            // The bytes stay in their file, mapped: the library reads them
            // there, or the file itself.
            unsigned char* data = formData.mapUpload(i);
            if (data == nullptr)
                throw svrServiceError("Could not read the uploaded document (%s)", file.path.c_str());
            request->setInputBuffer(data, static_cast<unsigned long>(file.length), file.name.c_str(),
                                    file.fileName.c_str(), file.dataType.c_str());
            request->getInputBuffer()->path = file.path;
            // The file name was passed as a C text, which stops at a NUL, so the request is told
            // that the full name differs from the one it holds.
            if (file.fileName.find('\0') != std::string::npos)
                request->markUnsafeUploadName();
            writeParameter("inputbuffer", (file.name + ", " + file.fileName + ", " + file.dataType).c_str());
            break;
        }
        PRS_DEBUG("Parsing Transform request options done");
    });
}

TransformRequest* FCGIRequestParser::parseAsyncTransformRequest(Config* config)
{
    PRS_DEBUG("Parsing Asynchronous Transform request options");
    // Passing false makes the parser recognise the job id, the claim and the status callback. The
    // mode is set only after parsing has succeeded, since a failure leaves by an exception.
    TransformRequest* request = parseTransformRequest(config, false);
    if (request != nullptr)
        request->setProcessingMode(Request::ASYNCHRONOUS);
    PRS_DEBUG("Parsing Asynchronous Transform request options done");
    return request;
}

int FCGIRequestParser::parseServerOptions(Config* config)
{
    try {
        PRS_DEBUG("Parsing server options");
        for (const cgicc::FormEntry& field : formData.getElements()) {
            // Applies only names that are server options and leaves the rest unmentioned, as the
            // parser of the request's kind deals with them. Values the configuration refuses are
            // not reported here, and the answer is 0 unless something throws.
            if (isServerOption(config, field.getName().c_str()))
                setServerOption(config, field.getName().c_str(), field.getValue().c_str());
        }
        PRS_DEBUG("Parsing server options done");
    } catch (const char*) {
        throw;
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw "Unknown error while parsing server options";
    }
    return 0;
}
