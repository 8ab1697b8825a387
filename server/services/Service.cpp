/*
 * Turns an already parsed request into a newly allocated Response for usage, version,
 * transformation, job status or password encryption. The execute methods run their work as a
 * lambda inside frame, which checks the request kind first, so the lambdas can cast the request
 * without testing it again. Failures travel as thrown texts or Exception pointers rather than as
 * error responses. The job status lookup builds its paths from the global sServiceDir, which
 * createServiceDirectory fills, so the directory must be set up before job files can be found in
 * it.
 */
#include "Service.h"

#include "Config.h"
#include "Exception.h"
#include "Request.h"
#include "Response.h"
#include "TransformScenario.h"
#include "mod_h2x.h"
#include "mod_vmr.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"
#include "zorUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

// Ties the debug lines here to the "service" tag. The argument may be a whole chain of <<
// operands, as in startText << " done", so it is handed on unparenthesised.
#define SVC_DEBUG(expr) SVR_DEBUG("service", expr)

namespace {
// The common frame: log the start, check the kind, build the answer, log the
// end. Server exceptions and texts go on unchanged, anything else becomes
// the service's unknown-failure text; the answer made so far is deleted.
template <typename Body>
Response* frame(const char* startText, Request* request, int type, const char* invalidText, const char* unknownText,
                Body body)
{
    SVC_DEBUG(startText);
    // The null test must come first, since getType is called through the pointer. The kind test is
    // what makes the static_casts in the bodies valid.
    if (request == nullptr || request->getType() != type)
        throw invalidText;
    // The body fills this pointer by reference. A return inside a body leaves just the lambda, so
    // the end is still logged and the response still handed over.
    std::unique_ptr<Response> response;
    try {
        body(response);
    } catch (Exception*) {
        throw;
    } catch (const char*) {
        throw;
    } catch (...) {
        // A std::bad_alloc from building a string, for example, ends here and leaves as plain
        // text; its own details are dropped.
        throw unknownText;
    }
    SVC_DEBUG(startText << " done");
    return response.release();
}

// Uses the non-throwing new so that a failed allocation can be reported with the calling service's
// own text. A std::bad_alloc would reach the last handler of frame and become the unknown-failure
// text instead. The response starts out as a success with code 200, so a body has to throw to
// report a failure.
Response* newResponse(const char* allocationText)
{
    Response* response = new (std::nothrow) Response();
    if (response == nullptr)
        throw allocationText;
    response->setStatus(Response::STATUS_SUCCESS);
    response->setReturnCode(200);
    return response;
}

// The quotes become part of the value: 2.5 is stored as "2.5", and a null text as two quotes with
// nothing between them.
std::string quoted(const char* text) { return std::string("\"") + (text != nullptr ? text : "") + "\""; }

void addQuoted(Response* response, const char* name, const char* value)
{
    std::string text = quoted(value);
    SVC_DEBUG(name << ": " << text);
    response->addProperty(name, text.c_str());
}
} // namespace

// ---- Usage ----

Response* UsageService::execute(Request* request)
{
    return frame("Executing Usage service", request, Request::USAGE,
                 "Null or Invalid request to execute on Usage service", "Unknown error on Usage Service",
                 [&](std::unique_ptr<Response>& response) {
                     response.reset(newResponse("Unable to allocate response on Usage service"));
                     // A format other than FORMAT_JSON is answered in HTML.
                     bool json = request->getResponseFormat() == Request::FORMAT_JSON;
                     const char* fileName = json ? "index.json" : "index.html";
                     const char* dataType = json ? "json" : "html";
                     SVC_DEBUG("Usage file: " << fileName);
                     // The names are relative, so the files are looked up in the working
                     // directory. The built-in text is used both when the file is missing and when
                     // it exists but loading it returns -1; the return skips it after a successful
                     // load.
                     if (zorUtils::isFile(fileName) && loadResponseContent(fileName, dataType, response.get()) == 0)
                         return;
                     SVC_DEBUG("Usage file: " << fileName << " does not exist, using programmed usage content");
                     int rc = json ? fillJSONResponseContent(response.get()) : fillHTMLResponseContent(response.get());
                     if (rc < 0)
                         throw "Unable to prepare usage response. Reason: Missing usage file or memory allocation failure.";
                 });
}

int UsageService::loadResponseContent(const char* fileName, const char* dataType, Response* response)
{
    SVC_DEBUG("Load usage response from file");
    unsigned char* data = nullptr;
    unsigned long length = 0;
    // readFile reports success as 1, unlike the 0 this method returns, so the result is compared
    // with 1 and not tested for zero.
    if (zorUtils::readFile(fileName, &data, &length) != 1) {
        SVC_DEBUG("Load usage response from file failed.");
        return -1;
    }
    response->setBuffer(data, length, "Velmora Server Usage", fileName, dataType);
    SVC_DEBUG("Load usage response from file is done");
    return 0;
}

namespace {
// Copies the constant text to the heap, so that setBuffer gets an allocated buffer here as it does
// for a loaded file. A failed allocation is thrown as text, which frame passes on. In contrast to
// loadResponseContent, this also adds the OutputFormat property.
int fillUsage(Response* response, const char* text, const char* fileName, const char* format)
{
    SVC_DEBUG("Filling " << format << " usage response");
    // The terminating zero byte is part of the answer.
    size_t length = strlen(text) + 1;
    unsigned char* data = new (std::nothrow) unsigned char[length];
    if (data == nullptr)
        throw "Unable to allocate programmed usage content";
    memcpy(data, text, length);
    response->setBuffer(data, length, "Velmora Server Usage", fileName, format);
    response->addProperty("OutputFormat", format);
    SVC_DEBUG("Filling " << format << " usage response done");
    return 0;
}
} // namespace

int UsageService::fillHTMLResponseContent(Response* response)
{
    return fillUsage(response, HTML_USAGE, "usage.html", "html");
}

int UsageService::fillJSONResponseContent(Response* response)
{
    return fillUsage(response, JSON_USAGE, "usage.json", "json");
}

// ---- Version ----

Response* VersionService::execute(Request* request)
{
    return frame("Executing Version service", request, Request::VERSION,
                 "Null or Invalid request to execute on Version service", "Unknown error on Version Service",
                 [&](std::unique_ptr<Response>& response) {
                     response.reset(newResponse("Unable to allocate response on Version service"));
                     VersionRequest* version = static_cast<VersionRequest*>(request);
                     // The server version is the version line without the product name and " v".
                     const char* serverVersion = sServiceVersion;
                     // Finds the first " v" and skips its two characters: a line "Server v2.5"
                     // gives "2.5". A line without " v" is answered whole.
                     const char* v = strstr(sServiceVersion, " v");
                     if (v != nullptr)
                         serverVersion = v + 2;
                     // This switch outranks the others: it answers the server and both modules
                     // with their full versions, without asking which modules were requested, and
                     // returns so that no property is added twice.
                     if (version->getVersionAll()) {
                         addQuoted(response.get(), "vmrsVersion", serverVersion);
                         addQuoted(response.get(), "vmrVersion", vmrsdk_getVersionAll());
                         addQuoted(response.get(), "h2xVersion", h2x_getVersionAll());
                         return;
                     }
                     if (version->getVersion())
                         addQuoted(response.get(), "vmrsVersion", serverVersion);
                     // The "all" form wins when both module switches are set. A module is still
                     // added only if it was requested by name, so a request with none of the
                     // switches set gets a success without version properties.
                     bool all = version->isModuleVersionAll();
                     if (all || version->isModuleVersion()) {
                         if (version->isModuleRequested("vmr"))
                             addQuoted(response.get(), "vmrVersion", all ? vmrsdk_getVersionAll() : vmrsdk_getVersion());
                         if (version->isModuleRequested("h2x"))
                             addQuoted(response.get(), "h2xVersion", all ? h2x_getVersionAll() : h2x_getVersion());
                     }
                 });
}

// ---- GetStatus ----

svrPropertyList* GetStatusService::parseJobFile(const char* path)
{
    SVC_DEBUG("Parsing job file for GetStatus request");
    ConfigUtils utils;
    // The list outlives the local utils object; execute takes it into a unique_ptr, which then
    // deletes it.
    svrPropertyList* list = utils.load(path);
    SVC_DEBUG("Parsing job file done for GetStatus request");
    return list;
}

Response* TransformService::execute(Request* request)
{
    return frame("Executing Transform service", request, Request::TRANSFORM,
                 "Null or Invalid request to execute on Transform service", "Unknown error on Transform service",
                 [&](std::unique_ptr<Response>& response) {
                     response.reset(newResponse("Unable to allocate response on Transform service"));
                     SVC_DEBUG("Transformation scenario execution started");
                     int rc = TransformScenario::execute(static_cast<TransformRequest*>(request), response.get());
                     SVC_DEBUG("Transformation scenario execution ended, rc=" << rc);
                     // Only a negative rc counts as a failure; zero and positive values are
                     // answered as success.
                     if (rc < 0)
                         throw svrServiceError("Transformation failed. rc=%d.", rc);
                     // The scenario was handed the response, so status and code are set again once
                     // it has succeeded.
                     response->setStatus(Response::STATUS_SUCCESS);
                     response->setReturnCode(200);
                     // The number is formatted with quotes around it, so a process id of 42 is
                     // stored as "42", in the same quoted form as the text properties.
                     response->addProperty("PID", svrFormat("\"%d\"", iPID).c_str());
                     response->addProperty("RequestNumber",
                                           svrFormat("\"%d\"", request->getRequestNumber()).c_str());
                     response->addProperty("ApplicationName",
                                           (std::string("\"") + SVR_APPLICATION_NAME + "\"").c_str());
                     response->addProperty("Status", "\"Success\"");
                     response->addProperty("ReturnCode", "0");
                 });
}

Response* GetStatusService::execute(Request* request)
{
    std::unique_ptr<svrPropertyList> job;
    return frame("Executing GetStatus request", request, Request::GET_STATUS,
                 "Null or Invalid request to execute on GetStatus service", "Unknown error on GetStatus service",
                 [&](std::unique_ptr<Response>& response) {
                     GetStatusRequest* status = static_cast<GetStatusRequest*>(request);
                     const char* given = status->getJobId();
                     if (given == nullptr || *given == '\0')
                         throw "Null or empty JobId to execute on GetStatus service";
                     std::string jobId(given);
                     // Trims white space at both ends: for " J1 " first is 1 and last is 2, so two
                     // characters are kept. An id of nothing but white space gives npos and
                     // becomes an empty string; calling substr with npos would throw
                     // std::out_of_range.
                     size_t first = jobId.find_first_not_of(" \t\n\v\f\r");
                     size_t last = jobId.find_last_not_of(" \t\n\v\f\r");
                     jobId = first == std::string::npos ? std::string() : jobId.substr(first, last - first + 1);
                     SVC_DEBUG("JobId: " << jobId);
                     // Validation lets only plain names through; the check here
                     // keeps every path inside the service directory all the same.
                     bool found = false;
                     // Declared outside the loop because it still holds the matching file name
                     // after the break, for the log line and parseJobFile.
                     char path[1024];
                     if (GetStatusRequest::isSafeJobId(jobId.c_str())) {
                         // The suffix is the job's state, and the first file found decides: for J1
                         // the names J1_working, J1_done and J1_error are tried in that order.
                         for (const char* suffix : {"working", "done", "error"}) {
                             // snprintf returns the length it needed, so a result of 1024 or more
                             // means the path was cut short. Such a path is skipped, as it would
                             // name a different file.
                             int n = snprintf(path, sizeof(path), "%s%s_%s", sServiceDir, jobId.c_str(), suffix);
                             if (n > 0 && static_cast<size_t>(n) < sizeof(path) && zorUtils::isFile(path)) {
                                 found = true;
                                 break;
                             }
                         }
                     }
                     if (!found)
                         // Any client may ask: the answer names no folder of the server.
                         throw svrServiceError("Job file not found in service directory. Reason: Invalid job id "
                                               "(%s) or job file deleted by other program.",
                                               jobId.c_str());
                     SVC_DEBUG("Job File " << path << " found.");
                     job.reset(parseJobFile(path));
                     // A job file written before its lines lost their folders
                     // is answered without them too.
                     if (job) {
                         // Builds a second list with the same names and order but with cleaned
                         // values, a null value becoming an empty one. Moving it into job deletes
                         // the list as it was read.
                         std::unique_ptr<svrPropertyList> shown(new svrPropertyList());
                         for (size_t i = 0; i < job->size(); ++i) {
                             const svrProperty& entry = job->at(i);
                             shown->add(entry.name,
                                        svrWithoutFolders(entry.value != nullptr ? entry.value : "").c_str());
                         }
                         job = std::move(shown);
                     }
                     // Allocated while job still owns the list: if this throws, the list is
                     // deleted with job. Ownership is given up only in the setProperties call that
                     // follows.
                     response.reset(newResponse("Unable to allocate response on GetStatus service"));
                     response->setProperties(job.release());
                     std::string shown = "{ status: success, httpStatusCode: 200";
                     // This text is for the log alone; the client's answer comes from the
                     // properties. The list can be null when the job file yielded none, hence the
                     // test in the loop.
                     svrPropertyList* list = response->getProperties();
                     for (size_t i = 0; list != nullptr && i < list->size(); ++i)
                         shown += std::string(", ") + svrOrNull(list->at(i).name) + ": " + svrOrNull(list->at(i).value);
                     SVR_INFO("service", shown << " }");
                 });
}

// ---- EncryptPassword ----

Response* EncryptPasswordService::execute(Request* request)
{
    return frame("Executing EncryptPassword service", request, Request::ENCRYPT_PASSWORD,
                 "Null or Invalid request to execute on EncryptPassword service",
                 "Unknown error on EncryptPassword service", [&](std::unique_ptr<Response>& response) {
                     const char* given = static_cast<EncryptPasswordRequest*>(request)->getPassword();
                     if (given == nullptr || *given == '\0')
                         throw "Null or empty password to execute on EncryptPassword service";
                     std::string password(given);
                     size_t first = password.find_first_not_of(" \t\n\v\f\r");
                     size_t last = password.find_last_not_of(" \t\n\v\f\r");
                     std::string stripped =
                         first == std::string::npos ? std::string() : password.substr(first, last - first + 1);
                     // stripped is a separate copy, so clearing this one leaves the text to be
                     // encrypted intact.
                     std::fill(password.begin(), password.end(), '\0');
                     char* encrypted = vmrsdk_encryptPassword(stripped.c_str());
                     // Must wait until the library call has returned, since that call reads the
                     // password from this string.
                     std::fill(stripped.begin(), stripped.end(), '\0');
                     SVC_DEBUG("EncryptedPassword: " << svrOrNull(encrypted));
                     // Tested before quoted is called, which would turn null into an empty pair of
                     // quotes and let the failure pass as a success.
                     if (encrypted == nullptr)
                         throw "Unable to encrypt password.";
                     // Copies the result first, because the library's buffer goes back through
                     // vmrsdk_freePassword on the next line and must not be read afterwards.
                     std::string value = quoted(encrypted);
                     vmrsdk_freePassword(encrypted);
                     response.reset(newResponse("Unable to allocate response on EncryptPassword service"));
                     response->addProperty("EncryptedPassword", value.c_str());
                 });
}

// ---- ServiceUtils ----

int ServiceUtils::createServiceDirectory(const char* serviceName)
{
    SVC_DEBUG("Creating service directory");
    // Returns before sServiceDir is touched, so an earlier value stays in place; the failures
    // further down leave it empty instead.
    if (serviceName == nullptr) {
        SVR_ERROR("service", "NULL service name to create service directory");
        return -1;
    }
    char current[PATH_MAX];
    const char* cwd = getcwd(current, sizeof(current));
    SVC_DEBUG("Current directory:>" << svrOrNull(cwd) << "<");
    // The closing slash matters, because GetStatusService appends the job file name directly to
    // this text. A null cwd is replaced by svrOrNull for the formatting and rejected by the check
    // below, together with a path that did not fit.
    int n = snprintf(sServiceDir, sizeof(sServiceDir), "%s/%s/%s/", svrOrNull(cwd), "services", serviceName);
    if (cwd == nullptr || n < 0 || static_cast<size_t>(n) >= sizeof(sServiceDir)) {
        sServiceDir[0] = '\0';
        throw svrServiceError("Could not create service directory, Reason: the working directory path is too long");
    }
    SVR_INFO("service", "Service directory:>" << sServiceDir << "<");
    if (zorUtils::makePath(sServiceDir) < 0) {
        // Saved at once, since later calls may change errno before strerror reads it.
        int error = errno;
        // Formatted before sServiceDir is emptied, because the message quotes the directory.
        svrServiceError("Could not create service directory (%s), Reason: %s", sServiceDir, strerror(error));
        sServiceDir[0] = '\0';
        throw sServiceError;
    }
    SVC_DEBUG("Creating service directory " << sServiceDir << " done");
    return 0;
}
