// The services: one per request kind; execute answers a new Response that
// the caller owns, or throws.
#ifndef SVR_SERVICE_H
#define SVR_SERVICE_H

class Request;
class Response;
class svrPropertyList;

class Service {
public:
    Service() = default;
    virtual ~Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    virtual Response* execute(Request* request) = 0;
};

class UsageService : public Service {
public:
    static const char* const HTML_USAGE;
    static const char* const JSON_USAGE;

    Response* execute(Request* request) override;
    int loadResponseContent(const char* fileName, const char* dataType, Response* response);
    int fillHTMLResponseContent(Response* response);
    int fillJSONResponseContent(Response* response);
};

class VersionService : public Service {
public:
    Response* execute(Request* request) override;
};

class TransformService : public Service {
public:
    Response* execute(Request* request) override;
};

class GetStatusService : public Service {
public:
    Response* execute(Request* request) override;
    svrPropertyList* parseJobFile(const char* path);
};

class EncryptPasswordService : public Service {
public:
    Response* execute(Request* request) override;
};

class ServiceUtils {
public:
    // Fills sServiceDir with <working folder>/services/<name>/ and makes it:
    // 0 done, -1 for no name; throws sServiceError when it cannot.
    int createServiceDirectory(const char* serviceName);
};

#endif
