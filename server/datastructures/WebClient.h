// The service's HTTP client: re-posts an asynchronous transform's form to
// the service's own web server, and posts a job's status as JSON to the
// client's status callback address. Parameters copiers turn a source of
// parameters (the current request, a job file) into a multipart form and
// extra header lines for one transfer.
#ifndef SVR_WEBCLIENT_H
#define SVR_WEBCLIENT_H

#include <curl/curl.h>

#include <string>

class svrForm;

typedef curl_mime CURL_HTTP_POST;
typedef struct curl_slist CURL_SLIST;

class ParametersCopier {
public:
    ParametersCopier() = default;
    virtual ~ParametersCopier();
    ParametersCopier(const ParametersCopier&) = delete;
    ParametersCopier& operator=(const ParametersCopier&) = delete;

    // A new form built on the transfer's handle, or null when nothing is to
    // be sent; the web client frees it.
    virtual CURL_HTTP_POST* copy(CURL* handle) = 0;
    // New header lines, or null; the web client frees them.
    virtual CURL_SLIST* copyHeader() = 0;

    // 0 unset, 1 html, 2 json.
    int getResponseFormat() const { return responseFormat; }
    const char* getJobId() const { return jobId; }
    void setResponseFormat(int format) { responseFormat = format; }
    // "html" 1, "json" 2 in any letter case; anything else or null 0.
    void setResponseFormat(const char* format);
    void setJobId(const char* id);
    // The front door's claim of the job id, sent as the field "jobclaim"
    // in place of any the client sent.
    void setJobClaim(const std::string& token) { jobClaim = token; }
    const std::string& getJobClaim() const { return jobClaim; }

private:
    int responseFormat = 0;
    char* jobId = nullptr;
    std::string jobClaim;
};

// The non-empty fields and named uploads of the current request, each under
// its own name (an upload sent from its file); the "responseformat" and
// "jobid" fields are kept as well.
class FCGIParametersCopier : public ParametersCopier {
public:
    explicit FCGIParametersCopier(svrForm& formData) : formData(formData) {}
    CURL_HTTP_POST* copy(CURL* handle) override;
    // No lines: the re-post goes to the service's configured address under
    // that address's own host, never one a client's Host header named.
    CURL_SLIST* copyHeader() override;

private:
    svrForm& formData;
};

// The name:value lines of a job file, values still in their double quotes.
class JobParametersCopier : public ParametersCopier {
public:
    explicit JobParametersCopier(const char* path);
    ~JobParametersCopier() override;
    CURL_HTTP_POST* copy(CURL* handle) override;
    CURL_SLIST* copyHeader() override { return nullptr; }

private:
    char* path = nullptr;
};

class WebClient {
public:
    // Posts the copier's form and returns once the whole request has been
    // sent, without waiting for the answer: 0 sent, -1 for a null argument;
    // throws "Unable to forward request. rc=%d" when it cannot be sent
    // within the forward time-out.
    int forwardRequest(const char* url, ParametersCopier* copier);
    // Posts the copier's form and waits for the answer: 0 for HTTP 200, -1
    // for a null argument; throws otherwise.
    int postForm(const char* url, ParametersCopier* copier);
    // Posts the JSON text as the body: 0 for HTTP 200, -1 for a null
    // argument; throws otherwise.
    int sendJSONRequest(const char* url, const char* json);
};

#endif
