// Turns one FastCGI request, as cgicc presents it, into a request object
// and applies its server options to the Config. The route is the ending of
// the script name; every field is outside input.
#ifndef SVR_REQUESTPARSER_H
#define SVR_REQUESTPARSER_H

#include <sys/timeb.h>

#include <memory>
#include <sstream>
#include <string>

namespace cgicc {
class FCgiIO;
} // namespace cgicc

class svrForm;
class Config;
class Request;
class VersionRequest;
class TransformRequest;
class GetStatusRequest;
class EncryptPasswordRequest;

class RequestParser {
public:
    RequestParser() = default;
    virtual ~RequestParser() = default;
    RequestParser(const RequestParser&) = delete;
    RequestParser& operator=(const RequestParser&) = delete;

    // A new request (the caller deletes it); throws a text on failure.
    virtual Request* parse(int requestNumber, const timeb& startTime, Config* config) = 0;
    virtual int parseServerOptions(Config* config) = 0;

    // The one-line echo of the parsed parameters ("{ name: "value", ... }"),
    // empty when nothing was written; secrets are masked.
    const char* getRequestParameters();
    int setServerOption(Config* config, const char* name, const char* value);
    bool isServerOption(Config* config, const char* name);

protected:
    void writeParameter(const char* name, const char* value);
    // The same with the value written as it stands (no quotes).
    void writeBareParameter(const char* name, const char* value);

private:
    std::ostringstream parameters;
    bool anyParameter = false;
    std::string text;
};

class FCGIRequestParser : public RequestParser {
public:
    explicit FCGIRequestParser(svrForm& form) : formData(form) {}

    Request* parse(int requestNumber, const timeb& startTime, Config* config) override;
    int parseServerOptions(Config* config) override;

    VersionRequest* parseVersionRequest(Config* config);
    GetStatusRequest* parseGetStatusRequest(Config* config);
    EncryptPasswordRequest* parseEncryptPasswordRequest(Config* config);
    TransformRequest* parseTransformRequest(Config* config, bool synchronous);
    // The request the service re-posts to itself for an asynchronous
    // transform: a transform in processing mode 2 that takes jobid and
    // statuscallback.
    TransformRequest* parseAsyncTransformRequest(Config* config);

    // Library options that name code or configuration files: only the module
    // configuration file may set them, a request's are refused.
    static bool isReservedOption(const char* key);

    // Builds the request's form over the adapter. A CONTENT_LENGTH that is
    // not a plain number or is above svrMaxContentLength() is refused before
    // the body is read; that, a short body, a malformed multipart body,
    // fields above svrMaxFieldBytes() and any failure of cgicc throw
    // "Request parsing failed.". Uploads go to files as they are read.
    static std::unique_ptr<svrForm> readForm(cgicc::FCgiIO& io);

private:
    // The loop every kind shares: responseformat, then the kind's own fields
    // (take answers whether it took one), then server options; the rest is
    // warned of. secretField's value shows as "xxxxxxxx".
    template <typename Kind, typename Take>
    Kind* parseFields(Config* config, const char* kind, const char* allocationText, const char* unknownText,
                      const char* secretField, Take take);

    svrForm& formData;
};

#endif
