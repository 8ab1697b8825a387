// Request handlers: run the service of a request's kind and always hand an
// answer back, the service's own or an error answer made from the failure.
#ifndef SVR_REQUESTHANDLER_H
#define SVR_REQUESTHANDLER_H

class Request;
class Response;
class Service;

class RequestHandler {
public:
    RequestHandler() = default;
    virtual ~RequestHandler() = default;
    RequestHandler(const RequestHandler&) = delete;
    RequestHandler& operator=(const RequestHandler&) = delete;

    virtual Response* process(Request* request) = 0;

    // The error answer: status 2, HTTP 422, PID, RequestNumber,
    // ApplicationName, Status ("Error: Pid=.. ReqId=.. message") and the bare
    // ReturnCode. The request may be null.
    static Response* processError(int requestNumber, int returnCode, const char* message, Request* request);
    // A new service for the request's kind, null for none.
    static Service* createService(Request* request);

protected:
    // Runs the request's service; every failure becomes processError's answer.
    static Response* runService(Request* request);
};

class SyncRequestHandler : public RequestHandler {
public:
    // Null when no service answers the request's kind; throws the text
    // "Null request to process" for no request.
    Response* process(Request* request) override;
};

#endif
