// Request handlers: run the service of a request's kind and always hand an
// answer back, the service's own or an error answer made from the failure.
#ifndef SVR_REQUESTHANDLER_H
#define SVR_REQUESTHANDLER_H

#include <string>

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
    // The process ends under the request now run (its conversion met a
    // limit and did not come back): its job file becomes the _error record
    // with the message and its status callback is posted. Answers the error
    // answer to write, null when no request runs. Any thread, once.
    static Response* finishEndedRun(const char* message);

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

// The second half of an asynchronous transform: the job file in the
// service directory tells the job's state (<job>_working while it runs,
// renamed <job>_done or <job>_error), and the status is posted as JSON to
// the request's status callback address.
class AsyncRequestHandler : public RequestHandler {
public:
    // Throws the text "Null request to process" for no request, and the
    // job file's completion failures.
    Response* process(Request* request) override;
    // Writes JobID, JobPID and Filename into a new <job>_working file, or
    // into the one the front door claimed when the request carries its
    // token: 0 done, -1 for a null argument; throws when the file exists
    // unclaimed or cannot be written.
    int createJobFile(Request* request, const char* jobId);
    // Appends the Status line and renames the file by the answer's status;
    // the final path goes into finalPath (1,024 bytes) when given.
    int updateJobFile(Request* request, const char* jobId, Response* response, char* finalPath);
    // The front door's claim of a new job id, made before it answers
    // "Started": a <job>_working file made exclusively (JobID and the front
    // door's JobPID) and a private <job>_claim file holding the token it
    // answers, which the re-posted request carries to take the job over.
    // Throws code 3 "the job id is in use" when another request holds the
    // id or a job of that id has ended.
    static std::string claimJobId(int requestNumber, const char* jobId);
    // Undoes a claim whose re-post could not be sent.
    static void releaseJobId(const char* jobId);
    // Adds JobID, Filename and ResponseTime from the job file and posts the
    // answer to the address; a failure gives an error answer in its place.
    Response* invokeStatusCallback(Request* request, Response* response, const char* url, const char* jobFile);
};

#endif
