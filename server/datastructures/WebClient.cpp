#include "WebClient.h"

#include "Config.h"
#include "URLStream.h"
#include "svrGlobals.h"
#include "svrForm.h"
#include "svrPropertyList.h"
#include "zorString.h"
#include "zorUtils.h"


#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {
const char* const SERVICE_VERSION = "1.5.17";

struct FormFree {
    void operator()(curl_mime* form) const { curl_mime_free(form); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using FormPtr = std::unique_ptr<curl_mime, FormFree>;
using ListPtr = std::unique_ptr<curl_slist, ListFree>;
using EasyPtr = std::unique_ptr<CURL, EasyFree>;

// Appends a line; a list that cannot grow is given up whole.
void append(ListPtr& list, const char* line)
{
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown == nullptr)
        throw "Unable to build request header";
    list.release();
    list.reset(grown);
}

void appendUserAgent(ListPtr& list)
{
    char line[1024];
    snprintf(line, sizeof line, "User-Agent: %s v%s", SVR_APPLICATION_NAME, SERVICE_VERSION);
    append(list, line);
}

// The answer's body is not wanted.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A new transfer handle; failure is thrown when none can be made.
EasyPtr newHandle(const char* failure)
{
    EasyPtr handle(curl_easy_init());
    if (!handle)
        throw failure;
    return handle;
}

// The settings of every transfer; the status callback and the forward may
// be redirected only to plain web addresses. The header's own lines come
// first, then "Expect:", the user agent and the extra line, if any. Only
// the forward to the service's own address may reach its own network
// without an AllowedHost line.
void setCommonOptions(CURL* handle, const char* url, ListPtr& header, const char* extra = nullptr,
                      bool ownAddress = false)
{
    append(header, "Expect:");
    appendUserAgent(header);
    if (extra != nullptr)
        append(header, extra);
    bool verbose = svrLogger("reqhandler").isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, verbose ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    svrSafeTransfer(handle, "http", nullptr, ownAddress);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
}

// Attaches the copier's form, when it has one, as the transfer's body; the
// form returned must outlive the transfer.
FormPtr attachForm(CURL* handle, ParametersCopier* copier)
{
    FormPtr form(copier->copy(handle));
    if (form)
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    return form;
}

// Performs a transfer that waits for its answer; a failure or an answer
// other than HTTP 200 is thrown with the operation's own texts.
void performExpecting200(CURL* handle, const char* failedFormat, const char* statusFormat)
{
    CURLcode rc = curl_easy_perform(handle);
    long status = 0;
    if (rc == CURLE_OK)
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK)
        throw svrServiceError(failedFormat, static_cast<int>(rc));
    if (status != 200)
        throw svrServiceError(statusFormat, status);
}

// A form part: name and contents copied.
bool addField(curl_mime* form, const std::string& name, const std::string& value)
{
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, name.c_str()) == CURLE_OK &&
           curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

// How far the forwarded request has been sent.
struct Sent {
    curl_off_t total = 0;
    curl_off_t now = 0;
};

int uploadProgress(void* data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    Sent* sent = static_cast<Sent*>(data);
    sent->total = ultotal;
    sent->now = ulnow;
    return 0;
}

// The request line and header have gone out, and the whole body when there is one.
bool wholeRequestSent(CURL* handle, const Sent& sent)
{
    long requestSize = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestSize);
    return requestSize > 0 && (sent.total <= 0 || sent.now >= sent.total);
}

template <class F> auto rethrown(const char* unknown, F body) -> decltype(body())
{
    try {
        return body();
    } catch (const char*) {
        throw;
    } catch (const std::exception& e) {
        throw std::exception(e);
    } catch (...) {
        throw unknown;
    }
}
} // namespace

ParametersCopier::~ParametersCopier() { delete[] jobId; }

void ParametersCopier::setResponseFormat(const char* format)
{
    responseFormat = 0;
    if (format != nullptr && zorString::compare(format, "html", true))
        responseFormat = 1;
    else if (format != nullptr && zorString::compare(format, "json", true))
        responseFormat = 2;
}

void ParametersCopier::setJobId(const char* id) { jobId = zorUtils::copyText(jobId, id); }

CURL_HTTP_POST* FCGIParametersCopier::copy(CURL* handle)
{
    return rethrown("Unknown error while copying FCGI parameters", [&]() -> CURL_HTTP_POST* {
        SVR_DEBUG("parser", "Copying FCGI parameters");
        FormPtr form(curl_mime_init(handle));
        if (!form)
            throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
        bool added = false;
        for (const cgicc::FormEntry& field : formData.getElements()) {
            const std::string& name = field.getName();
            const std::string& value = field.getValue();
            if (name.empty() || zorString::compare(name.c_str(), "jobclaim", true))
                continue;
            if (value.empty()) {
                SVR_DEBUG("parser", "Option: " << name << "=><, Skipping option forwarding due to empty|NULL value");
                continue;
            }
            SVR_DEBUG("parser", "Option: " << name << "=>" << svrShownValue(name.c_str(), value.c_str()) << "<");
            if (zorString::compare(name.c_str(), "responseformat", true))
                setResponseFormat(value.c_str());
            else if (zorString::compare(name.c_str(), "jobid", true))
                setJobId(value.c_str());
            if (!addField(form.get(), name, value))
                throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
            added = true;
        }
        if (!getJobClaim().empty()) {
            if (!addField(form.get(), "jobclaim", getJobClaim()))
                throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
            added = true;
        }
        for (const svrUpload& file : formData.getUploads()) {
            if (file.name.empty())
                continue;
            curl_mimepart* part = curl_mime_addpart(form.get());
            if (part == nullptr || curl_mime_name(part, file.name.c_str()) != CURLE_OK)
                throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
            // Sent from its file as the transfer goes: never held in memory.
            CURLcode rc = curl_mime_filedata(part, file.path.c_str());
            if (rc != CURLE_OK)
                throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(rc));
            // The file name as sent (curl_mime_filedata named it after the file).
            if (curl_mime_type(part, file.dataType.c_str()) != CURLE_OK ||
                curl_mime_filename(part, file.fileName.c_str()) != CURLE_OK)
                throw svrServiceError("FCGI Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
            added = true;
        }
        SVR_DEBUG("parser", "Copied FCGI parameters");
        return added ? form.release() : nullptr;
    });
}

CURL_SLIST* FCGIParametersCopier::copyHeader()
{
    SVR_DEBUG("parser", "Copying FCGI header parameters");
    // The request's server name is what its client sent as Host: the
    // re-post keeps the host of the service's own address.
    return nullptr;
}

JobParametersCopier::JobParametersCopier(const char* path) : path(zorUtils::copyText(static_cast<char*>(nullptr), path)) {}

JobParametersCopier::~JobParametersCopier() { delete[] path; }

CURL_HTTP_POST* JobParametersCopier::copy(CURL* handle)
{
    return rethrown("Unknown error while copying Job parameters", [&]() -> CURL_HTTP_POST* {
        SVR_DEBUG("parser", "Copying Job parameters");
        if (path == nullptr)
            return nullptr;
        ConfigUtils utils;
        std::unique_ptr<svrPropertyList> entries(utils.load(path));
        if (!entries)
            throw "Unable to parse job file for sending status callback";
        FormPtr form(curl_mime_init(handle));
        if (!form)
            throw svrServiceError("Job Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
        for (size_t i = 0; i < entries->size(); i++) {
            const char* name = entries->at(i).name;
            const char* value = entries->at(i).value;
            if (name == nullptr || *name == '\0')
                continue;
            if (value == nullptr || *value == '\0') {
                SVR_DEBUG("parser", "Option: " << name << "=><, Skipping option forwarding due to empty|NULL value");
                continue;
            }
            SVR_DEBUG("parser", "Option: " << name << "=>" << value << "<");
            if (!addField(form.get(), name, value))
                throw svrServiceError("Job Parameters copying failed. rc=%d", static_cast<int>(CURLE_OUT_OF_MEMORY));
        }
        SVR_DEBUG("parser", "Copied Job parameters");
        return form.release();
    });
}

int WebClient::forwardRequest(const char* url, ParametersCopier* copier)
{
    SVR_DEBUG("reqhandler", "Forwarding request asynchronous");
    if (url == nullptr || copier == nullptr)
        return -1;
    EasyPtr handle = newHandle("Unable to forward request. Reason: Creating easy handle failed.");
    ListPtr header(copier->copyHeader());
    setCommonOptions(handle.get(), url, header, nullptr, true);
    FormPtr form = attachForm(handle.get(), copier);
    Sent sent;
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFOFUNCTION, &uploadProgress);
    curl_easy_setopt(handle.get(), CURLOPT_XFERINFODATA, &sent);
    curl_easy_setopt(handle.get(), CURLOPT_NOPROGRESS, 0L);
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        throw "Unable to forward request. Reason: Creating multi handle failed.";
    // The transfer is driven until the whole request has gone out: the web
    // server then holds it and hands it to a free process. The answer comes
    // only once the job has run, so it is not waited for.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::seconds(svrNumberSetting("VMRSERVER_FORWARD_TIMEOUT", 30));
    int rc = CURLE_OK;
    curl_multi_add_handle(multi, handle.get());
    for (;;) {
        int running = 0;
        CURLMcode step = curl_multi_perform(multi, &running);
        if (step != CURLM_OK) {
            rc = static_cast<int>(step);
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK)
                rc = static_cast<int>(message->data.result);
        if (rc != CURLE_OK || running == 0 || wholeRequestSent(handle.get(), sent))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            rc = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, handle.get());
    curl_multi_cleanup(multi);
    handle.reset();
    if (rc != CURLE_OK)
        throw svrServiceError("Unable to forward request. rc=%d", rc);
    return 0;
}

int WebClient::postForm(const char* url, ParametersCopier* copier)
{
    SVR_DEBUG("reqhandler", "Posting form synchronous");
    if (url == nullptr || copier == nullptr)
        return -1;
    EasyPtr handle = newHandle("Unable to post form. Reason: Creating easy handle failed.");
    ListPtr header;
    setCommonOptions(handle.get(), url, header);
    FormPtr form = attachForm(handle.get(), copier);
    performExpecting200(handle.get(), "Unable to post form. rc=%d", "Posting form failed with http status code (%ld)");
    return 0;
}

int WebClient::sendJSONRequest(const char* url, const char* json)
{
    SVR_DEBUG("reqhandler", "Sending JSON request synchronous");
    if (url == nullptr || json == nullptr)
        return -1;
    EasyPtr handle = newHandle("Unable to send JSON request. Reason: Creating easy handle failed.");
    ListPtr header;
    setCommonOptions(handle.get(), url, header, "Content-Type: application/json");
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, json);
    performExpecting200(handle.get(), "Unable to send JSON request. rc=%d",
                        "Sending JSON request failed with http status code (%ld)");
    return 0;
}
