/*
 * Runs the service that fits a request and turns what it throws into error answers for the client.
 * Both handlers go through runService, which picks the service, executes it and hands failures to
 * processError. The asynchronous path wraps that run in job files: claimJobId reserves an id,
 * createJobFile takes it over, updateJobFile records the outcome by renaming the file, and
 * invokeStatusCallback posts it. The order matters, since the file's suffix is the job's state and
 * the callback reads the renamed file. The shared runningRequest lets finishEndedRun complete a
 * job from another thread.
 */
#include "RequestHandler.h"

#include "Config.h"
#include "Exception.h"
#include "JSONBuilder.h"
#include "Request.h"
#include "Response.h"
#include "Service.h"
#include "ServiceSettings.h"
#include "WebClient.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"
#include "zorUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <exception>
#include <memory>
#include <new>
#include <string>

// The caller owns the answer. String values bring their own double quotes and ReturnCode stays
// bare: request 12 failing with code -3 gets RequestNumber "12", quotes included, and ReturnCode
// -3.
Response* RequestHandler::processError(int requestNumber, int returnCode, const char* message, Request*)
{
    // Without memory there is no answer to hand back, so a plain text is thrown. It also leaves
    // runService, whose handlers call this method outside their try block.
    std::unique_ptr<Response> response(new (std::nothrow) Response());
    if (!response)
        throw "Unable to allocate error response on request handler";
    response->setStatus(Response::STATUS_ERROR);
    response->setReturnCode(422);
    char text[64];
    snprintf(text, sizeof(text), "\"%d\"", iPID);
    response->addProperty("PID", text);
    snprintf(text, sizeof(text), "\"%d\"", requestNumber);
    response->addProperty("RequestNumber", text);
    response->addProperty("ApplicationName", (std::string("\"") + SVR_APPLICATION_NAME + "\"").c_str());
    // The client is told the files by their names ("... Cannot open x.pdf
    // for PDF output: File exists"); the server's log keeps the folders.
    std::string status = svrFormat("\"Error: Pid=%d ReqId=%s %s\"", iPID, sRequestId, svrOrNull(message));
    response->addProperty("Status", svrWithoutFolders(status).c_str());
    snprintf(text, sizeof(text), "%d", returnCode);
    response->addProperty("ReturnCode", text);
    SVR_ERROR("reqhandler", status);
    return response.release();
}

Service* RequestHandler::createService(Request* request)
{
    if (request == nullptr)
        return nullptr;
    switch (request->getType()) {
    case Request::USAGE: return new UsageService();
    case Request::VERSION: return new VersionService();
    case Request::TRANSFORM: return new TransformService();
    case Request::GET_STATUS: return new GetStatusService();
    case Request::ENCRYPT_PASSWORD: return new EncryptPasswordService();
    // A number outside the enum, such as 4, ends here; runService then returns a null answer, not
    // an error.
    default: return nullptr;
    }
}

namespace {
// The request whose service runs now: what the watchdog's thread finishes
// when the process ends under it.
std::atomic<Request*> runningRequest{nullptr};
} // namespace

// The request must not be null: its number is read before the try block, so that the handlers
// below can still name the request. The caller keeps the request and owns the answer.
Response* RequestHandler::runService(Request* request)
{
    int number = request->getRequestNumber();
    std::unique_ptr<Service> service;
    std::unique_ptr<Response> response;
    std::string message;
    try {
        service.reset(createService(request));
        if (service) {
            // Publishes the request just for the time execute runs. The destructor clears the
            // pointer on a throw as well, before the handlers below start, so finishEndedRun does
            // not find a request whose service has already ended.
            struct Running {
                explicit Running(Request* request) { runningRequest = request; }
                ~Running() { runningRequest = nullptr; }
            } running(request);
            response.reset(service->execute(request));
        }
        return response.release();
    } catch (Exception* e) {
        // Code and text are taken out before the delete, because the exception is thrown by
        // pointer and has to be freed here. The code is negated for the client: code 3 becomes
        // ReturnCode -3.
        int code = e->getErrorCode();
        std::string text = svrOrNull(e->getMessage());
        delete e;
        return processError(number, -code, text.c_str(), request);
    } catch (const char* text) {
        message = svrFormat("Exception while processing request %d. Msg: %s", number, text);
    } catch (const std::exception& e) {
        message = svrFormat("Exception while processing request %d. Msg: %s", number, e.what());
    } catch (...) {
        message = svrFormat("Unknown error while processing request %d", number);
    }
    // Failures that carry no code of their own share ReturnCode -1.
    return processError(number, -1, message.c_str(), request);
}

Response* RequestHandler::finishEndedRun(const char* message)
{
    // The exchange takes the request in one atomic step, so of two callers one finishes the job
    // and the other gets null. The request is borrowed and is not deleted here.
    Request* request = runningRequest.exchange(nullptr);
    if (request == nullptr)
        return nullptr;
    const int number = request->getRequestNumber();
    std::unique_ptr<Response> response(processError(
        number, -Exception::E_VMR_MODULE,
        svrFormat("E100: VMR Module Error: Transformation failed. Reason: %s", svrOrNull(message)).c_str(), request));
    // Other requests have no job file to complete, so the error answer is all they need.
    if (request->getType() != Request::TRANSFORM || request->getProcessingMode() != Request::ASYNCHRONOUS)
        return response.release();
    TransformRequest* transform = static_cast<TransformRequest*>(request);
    const char* jobId = transform->getJobId();
    if (jobId == nullptr)
        return response.release();
    AsyncRequestHandler handler;
    char finalPath[1024] = {0};
    try {
        // Has to come before the callback, which reads the file at finalPath. If it throws, the
        // callback is skipped, the failure is logged and the error answer is still returned.
        handler.updateJobFile(request, jobId, response.get(), finalPath);
        if (transform->getStatusCallback() != nullptr)
            response.reset(handler.invokeStatusCallback(request, response.release(), transform->getStatusCallback(),
                                                        finalPath));
    } catch (Exception* e) {
        SVR_ERROR("reqhandler", svrOrNull(e->getMessage()));
        delete e;
    } catch (const char* text) {
        SVR_ERROR("reqhandler", text);
    } catch (...) {
        SVR_ERROR("reqhandler", "Unable to finish the job " << jobId);
    }
    return response.release();
}

Response* SyncRequestHandler::process(Request* request)
{
    SVR_DEBUG("reqhandler", "Processing synchronous request");
    if (request == nullptr)
        throw "Null request to process";
    Response* response = runService(request);
    SVR_DEBUG("reqhandler", "Processing synchronous request done");
    return response;
}

namespace {
// Nothing is put between folder and id, so sServiceDir has to end with its own separator: "/srv/"
// with job "a7" and state "done" gives "/srv/a7_done".
std::string jobPath(const char* jobId, const char* state) { return svrFormat("%s%s_%s", sServiceDir, jobId, state); }

// A failure of the job file, with the system's reason.
[[noreturn]] void jobFileFailed(const char* format, const std::string& path)
{
    // The reason is read from errno at this point, so this suits failures of calls that set it.
    throw svrServiceError(format, path.c_str(), strerror(errno));
}

// The job file opened for writing with the given further flags; failure
// names the fault.
FILE* openJobFile(const std::string& path, int flags, const char* mode, const char* failure)
{
    // The caller's flags decide between a new, an emptied and an extended file. O_NOFOLLOW refuses
    // a symbolic link in place of the job file, and O_CLOEXEC keeps the descriptor out of programs
    // the process starts.
    int fd = open(path.c_str(), O_WRONLY | flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, mode);
    if (file == nullptr) {
        // The descriptor belongs to the stream only once fdopen has succeeded; until then it must
        // be closed by hand.
        if (fd >= 0)
            close(fd);
        jobFileFailed(failure, path);
    }
    return file;
}

// Writes the lines and closes the file, also when the write fails.
void writeJobFile(FILE* file, const std::string& lines, const std::string& path)
{
    // A short write is remembered, not thrown at once, so that the file still gets closed. The
    // result of fclose counts too: buffered data may reach the disk only then, and a full disk can
    // show up there first.
    bool written = fwrite(lines.data(), 1, lines.size(), file) == lines.size();
    if (fclose(file) != 0 || !written)
        jobFileFailed("Unable to close job file (%s). Reason: %s", path);
}
} // namespace

// The _working file is the lock on the id: it is made first, and the checks and the _claim file
// follow while it is held. The caller gets the token, which the later request must present to
// createJobFile.
std::string AsyncRequestHandler::claimJobId(int requestNumber, const char* jobId)
{
    auto inUse = [requestNumber]() {
        return new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber,
                             "Invalid JobId parameter on asynchronous transform request: the job id is in use");
    };
    if (jobId == nullptr)
        throw inUse();
    const std::string working = jobPath(jobId, "working");
    // O_EXCL makes the check and the creation one step: of two requests with the same id, the
    // second gets EEXIST and is told that the id is in use.
    int fd = open(working.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
        throw inUse();
    if (fd < 0)
        jobFileFailed("Unable to create job file (%s). Reason: %s", working);
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // The try block that undoes a claim has not begun yet, so the new file is removed here;
        // left behind, it would keep the id blocked.
        close(fd);
        unlink(working.c_str());
        jobFileFailed("Unable to create job file (%s). Reason: %s", working);
    }
    // From here on a failure passes through releaseJobId, so a half-made claim does not hold the
    // id.
    try {
        writeJobFile(file, svrFormat("JobID:\"%s\"\n", jobId) + svrFormat("JobPID:\"%d\"\n", iPID), working);
        // A job of that id may have ended between the request's check and
        // this claim.
        for (const char* state : {"done", "error"}) {
            if (zorUtils::isFile(jobPath(jobId, state).c_str()))
                throw inUse();
        }
        unsigned char random[16];
        // The 16 random bytes become 32 hexadecimal digits, two for each byte: 10 is written as
        // "0a". A short read counts as a failure, so the token does not contain unset bytes.
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            throw "Unable to make a job claim";
        std::string token;
        for (unsigned char b : random)
            token += svrFormat("%02x", b);
        const std::string claim = jobPath(jobId, "claim");
        // A _claim file left from an earlier claim would make the exclusive creation below fail.
        // Removing it is possible because this call holds the _working file.
        unlink(claim.c_str());
        FILE* claimFile = openJobFile(claim, O_CREAT | O_EXCL, "wb", "Unable to create job file (%s). Reason: %s");
        // openJobFile creates files with mode 0644, so the rights are narrowed to the owner before
        // the token is written.
        fchmod(fileno(claimFile), 0600);
        writeJobFile(claimFile, token, claim);
        return token;
    } catch (...) {
        releaseJobId(jobId);
        throw;
    }
}

void AsyncRequestHandler::releaseJobId(const char* jobId)
{
    if (jobId == nullptr)
        return;
    // The claim goes first, while the _working file still blocks the id. In the other order a new
    // request could claim the id in between and lose its fresh _claim file to this call.
    unlink(jobPath(jobId, "claim").c_str());
    unlink(jobPath(jobId, "working").c_str());
}

int AsyncRequestHandler::createJobFile(Request* request, const char* jobId)
{
    SVR_DEBUG("reqhandler", "Creating job file");
    if (request == nullptr || jobId == nullptr)
        return -1;
    std::string path = jobPath(jobId, "working");
    // Other kinds of request carry no token, so they can only create a new job file.
    const char* token = request->getType() == Request::TRANSFORM
                            ? static_cast<TransformRequest*>(request)->getJobClaim()
                            : nullptr;
    // The job the front door claimed for this request: the claim is taken
    // once (removing its file is the one step that can succeed only once),
    // and the job file it made is written anew.
    bool claimed = TransformRequest::isJobIdClaimedBy(jobId, token) && unlink(jobPath(jobId, "claim").c_str()) == 0;
    // A finished job keeps its id: a second job of that id would leave two
    // outcomes of which the status tells the first.
    for (const char* state : {"done", "error"}) {
        // For a claimed job this check is skipped, as claimJobId made it while already holding the
        // _working file.
        std::string finished = jobPath(jobId, state);
        if (!claimed && zorUtils::isFile(finished.c_str()))
            throw svrServiceError("Unable to create job file (%s). Reason: job %s has ended already", path.c_str(),
                                  jobId);
    }
    // Created exclusively: a job whose id is still at work keeps its file.
    FILE* file = claimed ? openJobFile(path, O_TRUNC, "wb", "Unable to create job file (%s). Reason: %s")
                         : openJobFile(path, O_CREAT | O_EXCL, "wb", "Unable to create job file (%s). Reason: %s");
    // The claim's JobPID was that of the front door. A claimed file is emptied when opened, so the
    // record now names the process that does the work.
    std::string lines = svrFormat("JobID:\"%s\"\n", jobId) + svrFormat("JobPID:\"%d\"\n", iPID);
    const char* urls = request->getType() == Request::TRANSFORM
                           ? static_cast<TransformRequest*>(request)->getInputURLs()
                           : nullptr;
    // Any client that knows the id reads the job file: the inputs stand
    // there by their names, without the server's folders.
    if (urls != nullptr)
        lines += svrFormat("Filename:\"%s\"\n", svrWithoutFolders(urls).c_str());
    SVR_DEBUG("reqhandler", lines);
    writeJobFile(file, lines, path);
    SVR_DEBUG("reqhandler", "Creating job file " << path << " done");
    return 0;
}

// Expects the job file to belong to this run, since it is renamed whatever it held before. A null
// request, job id or answer gives -1 and leaves the files untouched.
int AsyncRequestHandler::updateJobFile(Request* request, const char* jobId, Response* response, char* finalPath)
{
    SVR_DEBUG("reqhandler", "Updating job file");
    if (request == nullptr || jobId == nullptr || response == nullptr)
        return -1;
    std::string path = jobPath(jobId, "working");
    // Appending keeps the JobID, JobPID and Filename lines already written; a file that is gone is
    // created again, so the outcome still gets recorded.
    FILE* file = openJobFile(path, O_APPEND | O_CREAT, "ab", "Unable to open job file (%s) for update. Reason: %s");
    std::string line;
    std::string target;
    if (response->getStatus() == Response::STATUS_SUCCESS) {
        line = "Status:\"Done\"\n";
        target = jobPath(jobId, "done");
    } else {
        // No quotes are added here because processError's Status value already has them.
        const char* status = response->getProperty("Status");
        // An error text names the files it failed on: by their names only.
        line = status != nullptr ? svrFormat("%s%s%s\n", "Status", ":", svrWithoutFolders(status).c_str())
                                 : "Status:\"Error\"\n";
        target = jobPath(jobId, "error");
    }
    // The line is written and the file closed before the rename, so whoever finds the _done or
    // _error name reads a complete record.
    writeJobFile(file, line, path);
    if (rename(path.c_str(), target.c_str()) != 0)
        throw svrServiceError("Unable to rename job file %s as %s. Reason: %s", path.c_str(), target.c_str(),
                              strerror(errno));
    // Ended jobs keep their records up to a number, as failed runs their
    // error records.
    srvSettings.pruneJobRecords();
    // The size is fixed at 1,024, so a caller must pass a buffer at least that large.
    if (finalPath != nullptr)
        svrCopy(finalPath, 1024, target.c_str());
    SVR_DEBUG("reqhandler", "Updating job file " << target << " done");
    return 0;
}

// Takes over the answer and returns one the caller owns: the same object with added properties on
// success, or an error answer when the callback fails. With no answer it returns null; with
// another argument missing it returns the answer unchanged.
Response* AsyncRequestHandler::invokeStatusCallback(Request* request, Response* response, const char* url,
                                                    const char* jobFile)
{
    SVR_DEBUG("reqhandler", "Invoking status callback");
    if (response == nullptr)
        return nullptr;
    if (request == nullptr || url == nullptr || jobFile == nullptr)
        return response;
    int number = request->getRequestNumber();
    std::unique_ptr<Response> owned(response);
    std::string message;
    try {
        ConfigUtils utils;
        std::unique_ptr<svrPropertyList> entries(utils.load(jobFile));
        if (!entries)
            throw "Unable to parse job file for sending status callback";
        // Of the job file's entries only JobID and Filename are passed on; JobPID and the recorded
        // Status are not copied.
        for (size_t i = 0; i < entries->size(); i++) {
            const svrProperty& entry = entries->at(i);
            if (zorString::compare(entry.name, "JobID", true) || zorString::compare(entry.name, "Filename", true))
                owned->addProperty(entry.name, entry.value);
        }
        timeb now = svrNow();
        const timeb& start = request->getStartTime();
        // The milliseconds part may be negative and still adds up: from 10 s 900 ms to 12 s 100 ms
        // is 2 * 1000 + (100 - 900) = 1200 ms.
        long elapsed = static_cast<long>(now.time - start.time) * 1000 + (now.millitm - start.millitm);
        owned->addProperty("ResponseTime", svrFormat("%ld", elapsed).c_str());
        // The status goes to an address the client named: it tells the
        // files of the job by their names, not the server's folders.
        svrPropertyList properties;
        svrPropertyList statistics;
        // The shortened values go into separate lists, so the answer returned to the caller keeps
        // its texts as they were.
        for (auto pair : {std::make_pair(owned->getProperties(), &properties),
                          std::make_pair(owned->getStatProperties(), &statistics)}) {
            for (size_t i = 0; pair.first != nullptr && i < pair.first->size(); ++i) {
                const svrProperty& entry = pair.first->at(i);
                const std::string value = svrWithoutFolders(entry.value != nullptr ? entry.value : "");
                pair.second->add(entry.name, value.c_str());
            }
        }
        svrResponseProperties shown;
        // A list the answer does not have stays null here, which keeps it distinct from an empty
        // one.
        shown.properties = owned->getProperties() != nullptr ? &properties : nullptr;
        shown.statProperties = owned->getStatProperties() != nullptr ? &statistics : nullptr;
        JSONBuilder builder;
        std::unique_ptr<char[]> json(builder.build(&shown));
        if (!json)
            throw "Unable to build JSON object from transformation status";
        WebClient client;
        client.sendJSONRequest(url, json.get());
        SVR_INFO("reqhandler", "Status callback (" << url << ") executed successfully");
        return owned.release();
    } catch (const char* text) {
        message = svrFormat("Exception while executing status callback for request %d. Msg: %s", number, text);
    } catch (const std::exception& e) {
        message = svrFormat("Exception while executing status callback for request %d. Msg: %s", number, e.what());
    } catch (Exception* e) {
        delete e;
        message = svrFormat("Exception while executing status callback for request request %d", number);
    } catch (...) {
        message = svrFormat("Exception while executing status callback for request request %d", number);
    }
    owned.reset();
    // The job file is not touched again: a failed callback changes the answer, while the recorded
    // outcome of the job stays.
    return processError(number, -1, message.c_str(), request);
}

// Creates the job file, runs the service, records the outcome and then calls back. A failure to
// create the file becomes an error answer and the service does not run.
Response* AsyncRequestHandler::process(Request* request)
{
    SVR_DEBUG("reqhandler", "Processing asynchronous request");
    if (request == nullptr)
        throw "Null request to process";
    const char* jobId = nullptr;
    const char* callback = nullptr;
    // Tells whether this run holds the _working file, and so whether it may run the service and
    // rename that file.
    bool created = false;
    int number = request->getRequestNumber();
    std::unique_ptr<Response> response;
    try {
        if (request->getType() == Request::TRANSFORM) {
            SVR_DEBUG("reqhandler", "Processing transformation request");
            TransformRequest* transform = static_cast<TransformRequest*>(request);
            // Both pointers are the request's own, so the request has to live until the callback
            // is done.
            jobId = transform->getJobId();
            callback = transform->getStatusCallback();
        }
        if (jobId == nullptr)
            throw "Null Job Id for asynchronous transformation";
        if (createJobFile(request, jobId) < 0)
            throw "Could not create job file for asynchronous transformation";
        created = true;
    } catch (Exception* e) {
        int code = e->getErrorCode();
        std::string text = svrOrNull(e->getMessage());
        delete e;
        response.reset(processError(number, -code, text.c_str(), request));
    } catch (const char* text) {
        response.reset(processError(
            number, -1, svrFormat("Exception while processing request %d. Msg: %s", number, text).c_str(), request));
    } catch (const std::exception& e) {
        response.reset(processError(
            number, -1, svrFormat("Exception while processing request %d. Msg: %s", number, e.what()).c_str(),
            request));
    }
    if (created)
        response.reset(runService(request));
    char finalPath[1024] = {0};
    // A job file that another job holds is left alone: only the answer
    // tells of the refusal.
    if (created || jobId == nullptr) {
        // A null job id or a null answer gives -1 and ends in the thrown text. Otherwise finalPath
        // now names the renamed file.
        if (updateJobFile(request, jobId, response.get(), finalPath) < 0)
            throw "Could not update job file for asynchronous transformation";
        // The answer is released into the call, which owns it from then on, and whatever comes
        // back replaces it.
        if (callback != nullptr)
            response.reset(invokeStatusCallback(request, response.release(), callback, finalPath));
    }
    SVR_DEBUG("reqhandler", "Processing asynchronous request done");
    return response.release();
}
