#include "server.h"

#include <atomic>

#include "Config.h"
#include "Exception.h"
#include "FCgiIO.h"
#include "Request.h"
#include "RequestHandler.h"
#include "RequestParser.h"
#include "Response.h"
#include "ResponseWriter.h"
#include "Service.h"
#include "ServiceSettings.h"
#include "SignalHandler.h"
#include "VMRTransformAction.h"
#include "WebClient.h"
#include "mod_h2x.h"
#include "mod_vmr.h"
#include "svrForm.h"
#include "svrGlobals.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorWatchdog.h"

#include <cgicc/CgiUtils.h>
#include <cgicc/Cgicc.h>
#include <fcgiapp.h>
#include <log4cplus/configurator.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/initializer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <exception>
#include <malloc.h>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string>

FCGX_Request request;
SignalHandler sigHandler;
ServiceUtils srvUtils;
Config srvConf;
SyncRequestHandler syncReqHandler;
AsyncRequestHandler asyncReqHandler;
FCGIHTMLResponseWriter htmlRespWriter;
FCGIJSONResponseWriter jsonRespWriter;

namespace {
const char* const perRequestLoggers[] = {"parser", "service", "request", "reqhandler",
                                         "response", "mod_vmr", "mod_h2x", "writer"};

void resetServerOptions()
{
    srvConf.set("server_log", "on");
    srvConf.set("server_log_level", "info");
    srvConf.set("server_dump_request", "off");
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::INFO_LOG_LEVEL);
}

// The log options of a request count only where the service's configuration
// lets clients set them; otherwise the request runs with the defaults.
void applyClientLogOptions()
{
    if (srvSettings.allowsClientLogOptions())
        return;
    Config defaults;
    defaults.set("server_log", "on");
    defaults.set("server_log_level", "info");
    if (srvConf.getBool(Config::SERVER_LOG) == defaults.getBool(Config::SERVER_LOG) &&
        srvConf.getLong(Config::SERVER_LOG_LEVEL) == defaults.getLong(Config::SERVER_LOG_LEVEL) &&
        srvConf.getBool(Config::SERVER_DUMP_REQUEST) == defaults.getBool(Config::SERVER_DUMP_REQUEST))
        return;
    SVR_WARN(nullptr, "Ignored the request's server_log, server_log_level and server_dump_request: the service's "
                      "configuration does not let clients set them (ClientLogOptions)");
    resetServerOptions();
}

void configureLog(cgicc::FCgiIO& io, svrForm& form)
{
    applyClientLogOptions();
    SVR_DEBUG(nullptr, "Configuring log based on request parameters");
    log4cplus::LogLevel level = srvConf.getBool(Config::SERVER_LOG)
                                    ? static_cast<log4cplus::LogLevel>(srvConf.getLong(Config::SERVER_LOG_LEVEL))
                                    : log4cplus::OFF_LOG_LEVEL;
    log4cplus::Logger::getRoot().setLogLevel(level);
    for (const char* name : perRequestLoggers)
        log4cplus::Logger::getInstance(name).setLogLevel(level);
    if (srvConf.getBool(Config::SERVER_DUMP_REQUEST))
        dumpFCGIRequest(io, form);
}

// The five stop signals, blocked while threads may be started, so that they
// reach the main thread only.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGHUP, SIGWINCH, SIGUSR1, SIGPIPE})
        sigaddset(&set, s);
    return set;
}

// An answer for a request whose form could not be read.
int answerUnread(cgicc::FCgiIO& io, const char* message)
{
    std::unique_ptr<Response> response(RequestHandler::processError(iRequestCount, -1, message, nullptr));
    if (SignalHandler::isTerminateRequested()) {
        SVR_ERROR(nullptr, SVR_APPLICATION_NAME << " Terminate signal received, skipped response writing");
        return -1;
    }
    // Answered in the format the request asked, as far as it was read.
    if (strcasecmp(svrFormAskedFormat().c_str(), "json") == 0) {
        jsonRespWriter.setFCgiIO(&io);
        jsonRespWriter.write(nullptr, response.get());
    } else {
        htmlRespWriter.setFCgiIO(&io);
        htmlRespWriter.write(nullptr, response.get());
    }
    return -1;
}

// The result of writing an answer; a failure is logged and gives -1.
template <class F> int writeLogged(F write)
{
    try {
        return write();
    } catch (Exception* e) {
        SVR_ERROR(nullptr, svrOrNull(e->getMessage()));
        delete e;
    } catch (const char* text) {
        SVR_ERROR(nullptr, text);
    } catch (const std::exception& e) {
        SVR_ERROR(nullptr, e.what());
    } catch (...) {
        SVR_ERROR(nullptr, "Unknown error");
    }
    return -1;
}

// Waits until a connection can be accepted (true) or a signal arrived (false).
bool waitForRequest()
{
    int source = request.ipcFd >= 0 ? request.ipcFd : request.listen_sock;
    struct pollfd fds[2];
    fds[0] = {source, POLLIN, 0};
    fds[1] = {SignalHandler::wakeupDescriptor(), POLLIN, 0};
    int count = fds[1].fd >= 0 ? 2 : 1;
    for (;;) {
        int rc = poll(fds, static_cast<nfds_t>(count), -1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return true; // let the accept report the fault
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            SignalHandler::drainWakeup();
            return false;
        }
        if (fds[0].revents != 0)
            return true;
    }
}

// A process whose conversion met a limit serves no further request: its
// listening socket is given up at once (replaced by /dev/null), so the
// process manager's next connection finds no listener here and goes to
// another process instead of to one that ends after its answer.
void stopListening()
{
    int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0)
        return;
    if (request.listen_sock >= 0 && request.listen_sock != nothing)
        dup2(nothing, request.listen_sock);
    close(nothing);
}

bool stopRequested() { return SignalHandler::isTerminateRequested() || SignalHandler::isGracefulStopRequested(); }

void runAcceptLoop()
{
    for (;;) {
        SignalHandler::logCaught();
        bool accepted = false;
        if (!stopRequested() && waitForRequest() && !stopRequested()) {
            int rc = FCGX_Accept_r(&request);
            accepted = rc == 0;
            if (!accepted && !stopRequested())
                break;
        }
        if (!accepted && !stopRequested())
            continue;
        if (accepted)
            SVR_DEBUG(nullptr, "FastCGI request accepted");
        resetServerOptions();
        if (stopRequested()) {
            SignalHandler::logCaught();
            const char* kind = SignalHandler::isGracefulStopRequested() ? "graceful stop" : "terminate";
            if (!accepted) {
                SVR_INFO(nullptr, "Process received " << kind << " signal. Process will terminate now.");
                break;
            }
            SVR_INFO(nullptr, "Process received " << kind
                                                  << " signal. Process will complete current request and terminate.");
        }
        if (processRequest() < 0)
            break;
        // A conversion that met a limit of time or memory has answered its
        // numbered error; the process is not reused (what the engine was
        // doing when it was stopped may have left anything behind), so the
        // process manager starts a fresh one.
        if (zorWatchdog::wasBoundedOut()) {
            SVR_INFO(nullptr, "A conversion met a limit of time or memory. Terminating the process.");
            break;
        }
        // What a large conversion freed goes back to the system, so a
        // process that serves on holds no more than it did before.
        malloc_trim(0);
        if (stopRequested()) {
            SignalHandler::logCaught();
            SVR_INFO(nullptr, "Completed request, Terminating the process.");
            break;
        }
    }
}

// A query or url-encoded body as it may be logged: the value of every pair
// whose decoded name names a secret is masked.
std::string maskedPairs(const std::string& raw)
{
    std::string out;
    size_t start = 0;
    while (start <= raw.size()) {
        size_t end = raw.find('&', start);
        if (end == std::string::npos)
            end = raw.size();
        std::string pair = raw.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            std::string name = cgicc::form_urldecode(pair.substr(0, eq));
            std::string value = cgicc::form_urldecode(pair.substr(eq + 1));
            if (svrShownValue(name.c_str(), value.c_str()) != value)
                pair = pair.substr(0, eq + 1) + zorUtils::MASKED_SECRET;
        }
        out += (start > 0 ? "&" : "") + pair;
        start = end + 1;
    }
    return out;
}

// The body as it may be logged: a multipart body as its fields (secrets
// masked) and the lengths of its uploads, any other body with its secrets masked.
std::string shownPostData(svrForm& form)
{
    const cgicc::CgiEnvironment& env = form.getEnvironment();
    if (env.getContentType().find("multipart/form-data") == std::string::npos)
        return maskedPairs(env.getPostData());
    std::string out;
    for (const cgicc::FormEntry& field : form.getElements()) {
        out += out.empty() ? "" : "&";
        out += field.getName() + "=" + svrShownValue(field.getName().c_str(), field.getValue().c_str());
    }
    for (const svrUpload& file : form.getUploads()) {
        out += out.empty() ? "" : "&";
        out += file.name + "=[upload of " + std::to_string(file.length) + " bytes]";
    }
    return out;
}
} // namespace

int dumpFCGIRequest(cgicc::FCgiIO&, svrForm& form)
{
    const cgicc::CgiEnvironment& env = form.getEnvironment();
    SVR_DEBUG(nullptr, "FCGI request dump");
    SVR_INFO(nullptr, "Request Method=>" << env.getRequestMethod() << "<");
    SVR_INFO(nullptr, "Path Info=>" << env.getPathInfo() << "<");
    SVR_INFO(nullptr, "Path Translated=>" << env.getPathTranslated() << "<");
    SVR_INFO(nullptr, "Script Name=>" << env.getScriptName() << "<");
    SVR_INFO(nullptr, "HTTP Referrer=>" << env.getReferrer() << "<");
    SVR_INFO(nullptr, "HTTP Cookie=>" << env.getCookies() << "<");
    SVR_INFO(nullptr, "Query String=>" << maskedPairs(env.getQueryString()) << "<");
    SVR_INFO(nullptr, "Content Length=>" << env.getContentLength() << "<");
    SVR_INFO(nullptr, "Post Data=>" << shownPostData(form) << "<");
    SVR_INFO(nullptr, "Remote Host=>" << env.getRemoteHost() << "<");
    SVR_INFO(nullptr, "Remote Address=>" << env.getRemoteAddr() << "<");
    SVR_INFO(nullptr, "Authorization Type=>" << env.getAuthType() << "<");
    SVR_INFO(nullptr, "Remote User=>" << env.getRemoteUser() << "<");
    SVR_INFO(nullptr, "Remote Identification=>" << env.getRemoteIdent() << "<");
    SVR_INFO(nullptr, "Content Type=>" << env.getContentType() << "<");
    SVR_INFO(nullptr, "HTTP Accept=>" << env.getAccept() << "<");
    SVR_INFO(nullptr, "User Agent=>" << env.getUserAgent() << "<");
    SVR_INFO(nullptr, "Server Software=>" << env.getServerSoftware() << "<");
    SVR_INFO(nullptr, "Server Name=>" << env.getServerName() << "<");
    SVR_INFO(nullptr, "Gateway Interface=>" << env.getGatewayInterface() << "<");
    SVR_INFO(nullptr, "Server Protocol=>" << env.getServerProtocol() << "<");
    SVR_INFO(nullptr, "Server Port=>" << env.getServerPort() << "<");
    SVR_INFO(nullptr, "HTTPS=>" << (env.usingHTTPS() ? 1 : 0) << "<");
    SVR_INFO(nullptr, "Redirect Request=>" << env.getRedirectRequest() << "<");
    SVR_INFO(nullptr, "Redirect URL=>" << env.getRedirectURL() << "<");
    SVR_INFO(nullptr, "Redirect Status=>" << env.getRedirectStatus() << "<");
    SVR_DEBUG(nullptr, "FCGI request dump done");
    return 0;
}

namespace {
bool isPost(svrForm& form) { return strcasecmp(form.getEnvironment().getRequestMethod().c_str(), "POST") == 0; }
} // namespace

namespace {
// The request being served and its answer's channel, while its handler
// runs: what endedUnderRequest answers.
std::atomic<Request*> answeringRequest{nullptr};
std::atomic<cgicc::FCgiIO*> answeringIO{nullptr};

// The watchdog ends the process under a conversion that did not come back
// from a limit (on its own thread; the request's thread is stuck in the
// work): the request is finished as a failed one is, with the numbered
// message: its job record and callback, its uploads removed, its answer
// written.
void endedUnderRequest(const char* message)
{
    std::unique_ptr<Response> response(RequestHandler::finishEndedRun(message));
    VMRTransformAction::removeCacheFolders();
    Request* parsed = answeringRequest.exchange(nullptr);
    cgicc::FCgiIO* io = answeringIO.exchange(nullptr);
    if (!response || parsed == nullptr || io == nullptr)
        return;
    ResponseWriter* writer = &htmlRespWriter;
    if (parsed->getResponseFormat() == Request::FORMAT_JSON) {
        jsonRespWriter.setFCgiIO(io);
        writer = &jsonRespWriter;
    } else {
        htmlRespWriter.setFCgiIO(io);
    }
    writer->write(parsed, response.get());
    io->flush();
    FCGX_Finish_r(&request);
}
} // namespace

int executeRequest(int requestNumber, const timeb& startTime, cgicc::FCgiIO& io, svrForm& form)
{
    std::unique_ptr<Request> parsed;
    std::unique_ptr<Response> response;
    FCGIRequestParser parser(form);
    int result = 0;
    bool wrongMethod = false;
    try {
        parsed.reset(parser.parse(requestNumber, startTime, &srvConf));
        configureLog(io, form);
        int type = parsed->getType();
        // A transform changes files and costs its run: it comes as a POST,
        // never from an address a page or a link could make a browser ask.
        // The method is judged before the fields: any other method answers
        // 405, with or without inputs.
        if (type == Request::TRANSFORM && !isPost(form)) {
            wrongMethod = true;
            throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber,
                                "transform takes POST requests only");
        }
        parsed->validate();
        if (type == Request::TRANSFORM) {
            TransformRequest* transform = static_cast<TransformRequest*>(parsed.get());
            bTransformRequest = true;
            if (transform->getInputBuffer() != nullptr) {
                bReqBufIn = true;
            } else if (transform->getInputURLs() != nullptr) {
                const char* urls = transform->getInputURLs();
                iInputFilesCount = 1;
                for (const char* c = urls; *c != '\0'; ++c)
                    iInputFilesCount += *c == ',';
            }
        }
        if (type == Request::GET_STATUS || type == Request::TRANSFORM)
            SVR_INFO(nullptr, "Processing request: " << parser.getRequestParameters());
        else
            SVR_DEBUG(nullptr, "Processing request: " << parser.getRequestParameters());
        RequestHandler* handler = &syncReqHandler;
        if (parsed->getProcessingMode() == Request::ASYNCHRONOUS)
            handler = &asyncReqHandler;
        else if (parsed->getProcessingMode() != Request::SYNCHRONOUS)
            SVR_WARN(nullptr, "Invalid request processing mode, using synchronous mode.");
        {
            struct Answering {
                Answering(cgicc::FCgiIO* io, Request* parsed)
                {
                    answeringRequest = parsed;
                    answeringIO = io;
                }
                ~Answering()
                {
                    answeringIO = nullptr;
                    answeringRequest = nullptr;
                }
            } answering(&io, parsed.get());
            response.reset(handler->process(parsed.get()));
        }
        if (!response)
            throw "Invalid request type to process.";
    } catch (Exception* e) {
        result = -e->getErrorCode();
        std::string message = svrOrNull(e->getMessage());
        delete e;
        response.reset(RequestHandler::processError(requestNumber, result, message.c_str(), parsed.get()));
    } catch (const char* text) {
        result = -1;
        response.reset(RequestHandler::processError(requestNumber, result, text, parsed.get()));
    } catch (const std::exception& e) {
        result = -1;
        response.reset(RequestHandler::processError(requestNumber, result, e.what(), parsed.get()));
    } catch (...) {
        result = -1;
        response.reset(RequestHandler::processError(requestNumber, result, "Unknown error", parsed.get()));
    }

    if (wrongMethod && response)
        response->refuseMethod("POST");
    // A signal caught while the request was read is told with its number.
    SignalHandler::logCaught();
    int written = writeLogged([&]() -> int {
        int done = 0;
        if (SignalHandler::isTerminateRequested()) {
            SVR_ERROR(nullptr, SVR_APPLICATION_NAME << " Terminate signal received, skipped response writing");
        } else if (response) {
            ResponseWriter* writer;
            if (parsed && parsed->getResponseFormat() == Request::FORMAT_JSON) {
                jsonRespWriter.setFCgiIO(&io);
                writer = &jsonRespWriter;
            } else {
                htmlRespWriter.setFCgiIO(&io);
                writer = &htmlRespWriter;
            }
            done = writer->write(parsed.get(), response.get());
            struct {
                const char* name;
                char* target;
            } statistics[] = {{"InputPageCount", sInputPageCount},
                              {"DocumentCount", sOutputDocumentCount},
                              {"FileCount", sOutputFileCount},
                              {"PageCount", sOutputPageCount}};
            for (auto& s : statistics) {
                const char* value = response->getStatProperty(s.name);
                if (value != nullptr)
                    svrCopy(s.target, 24, value);
            }
        }
        return done;
    });
    if (written >= 0 && result < 0)
        written = result;
    if (written >= 0 && response && response->getReturnCode() == 422)
        written = -1;
    bool logged = parsed && (parsed->getType() == Request::GET_STATUS || parsed->getType() == Request::TRANSFORM);
    bool transform = parsed && parsed->getType() == Request::TRANSFORM;
    response.reset();
    parsed.reset();

    // A failed run leaves its error record: the folder keeps the newest.
    if (transform)
        srvSettings.pruneErrorRecords();

    timeb end = svrNow();
    long duration = static_cast<long>(end.time - startTime.time) * 1000 + (end.millitm - startTime.millitm);
    if (transform) {
        if (written >= 0) {
            bool statistics = *sInputPageCount != '\0' || *sOutputFileCount != '\0' ||
                              *sOutputDocumentCount != '\0' || *sOutputPageCount != '\0';
            std::string what = bReqBufIn ? std::string("input buffer")
                                         : std::to_string(iInputFilesCount) + " input file(s)";
            if (statistics)
                SVR_INFO(nullptr, "Processing request completed. Processed "
                                      << what << ", " << sInputPageCount << " input page(s) and created "
                                      << sOutputFileCount << " output file(s), " << sOutputDocumentCount
                                      << " output document(s), " << sOutputPageCount << " output page(s) in "
                                      << duration << " ms");
            else
                SVR_INFO(nullptr, "Processing request completed. Processed " << what << " in " << duration << " ms");
        }
    } else if (logged) {
        if (written >= 0)
            SVR_INFO(nullptr, "Processing request completed. Processed request in " << duration << " ms");
    } else {
        SVR_DEBUG(nullptr, "Processing request completed. Processed request in " << duration << " ms");
    }
    return written;
}

namespace {
// The text with the first exact occurrence of what replaced; unchanged without one.
std::string replacedOnce(const std::string& text, const char* what, const std::string& by)
{
    size_t at = text.find(what);
    return at == std::string::npos ? text : text.substr(0, at) + by + text.substr(at + strlen(what));
}
} // namespace

int forwardRequest(int requestNumber, const timeb&, cgicc::FCgiIO& io, svrForm& form)
{
    bool wrongMethod = false;
    WebClient client;
    FCGIParametersCopier copier(form);
    FCGIRequestParser parser(form);
    std::unique_ptr<Response> response;
    int format = Request::FORMAT_UNSET;
    int result = 0;
    try {
        parser.parseServerOptions(&srvConf);
        configureLog(io, form);
        // What the job would refuse is refused here, so that the client
        // hears it at once rather than through a job that never starts.
        std::unique_ptr<Request> checked(parser.parseAsyncTransformRequest(&srvConf));
        if (!checked)
            throw "Request parsing failed.";
        checked->setRequestNumber(requestNumber);
        format = checked->getResponseFormat();
        if (!isPost(form)) {
            wrongMethod = true;
            throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber,
                                "asyncTransform takes POST requests only");
        }
        checked->validate();

        const cgicc::CgiEnvironment& env = form.getEnvironment();
        std::string own = env.usingHTTPS() ? "https://" : "http://";
        own += "localhost";
        if (env.getServerPort() != 0)
            own += ":" + std::to_string(env.getServerPort());
        own += env.getScriptName();
        // Only the exact route word is replaced; another letter case
        // names no route of the service.
        if (own.find("asyncTransform") == std::string::npos)
            throw "Invalid request type to process.";
        // The job goes to the service's own address as its settings give
        // it: the server name and port of a request are what its client's
        // Host header says, and would send the form to any port.
        std::string target = srvSettings.repostAddress();
        if (target.empty())
            throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber,
                                "Asynchronous transforms need the service's own address: RepostAddress in "
                                "./vmrserver.prop");
        // The job id is claimed before the answer says "Started": of
        // requests at once with one new id, one claims it and the others are
        // refused here.
        const char* jobId = static_cast<TransformRequest*>(checked.get())->getJobId();
        copier.setJobClaim(AsyncRequestHandler::claimJobId(requestNumber, jobId));
        SVR_DEBUG(nullptr, "Forwarding request " << own << " to " << target);
        int rc = -1;
        try {
            rc = client.forwardRequest(target.c_str(), &copier);
        } catch (...) {
            AsyncRequestHandler::releaseJobId(jobId);
            throw;
        }
        if (rc != 0)
            AsyncRequestHandler::releaseJobId(jobId);
        SVR_INFO(nullptr, "Forwarded request " << own << " to " << target << ". rc=" << rc);
        // The status address is the service's configured one: the server
        // name and port of a request are what its client's Host header says.
        std::string status = replacedOnce(target, "vmrtransformation.async", "getStatus") + "?jobid=" +
                             svrOrNull(copier.getJobId());

        response.reset(new (std::nothrow) Response());
        if (!response)
            throw "Unable to allocate response when forwarding response";
        response->setStatus(rc == 0 ? Response::STATUS_SUCCESS : Response::STATUS_ERROR);
        response->setReturnCode(rc == 0 ? 200 : 422);
        response->addProperty("PID", svrFormat("\"%d\"", iPID).c_str());
        response->addProperty("RequestNumber", svrFormat("\"%d\"", requestNumber).c_str());
        response->addProperty("ApplicationName", svrFormat("\"%s\"", SVR_APPLICATION_NAME).c_str());
        response->addProperty("Status", svrFormat("\"Started Asynchronous transformation, use 'GetStatus' API (%s) "
                                                  "to monitor transformation.\"",
                                                  status.c_str())
                                            .c_str());
        response->addProperty("ReturnCode", "0");
    } catch (Exception* e) {
        result = -e->getErrorCode();
        std::string message = svrOrNull(e->getMessage());
        delete e;
        response.reset(asyncReqHandler.processError(requestNumber, result, message.c_str(), nullptr));
    } catch (const char* text) {
        result = -1;
        response.reset(asyncReqHandler.processError(requestNumber, result, text, nullptr));
    } catch (const std::exception& e) {
        result = -1;
        response.reset(asyncReqHandler.processError(requestNumber, result, e.what(), nullptr));
    } catch (...) {
        result = -1;
        response.reset(asyncReqHandler.processError(requestNumber, result, "Unknown error", nullptr));
    }
    if (format == Request::FORMAT_UNSET)
        format = copier.getResponseFormat();
    if (wrongMethod && response)
        response->refuseMethod("POST");

    SignalHandler::logCaught();
    int written = writeLogged([&]() -> int {
        int done = result;
        if (SignalHandler::isTerminateRequested()) {
            SVR_ERROR(nullptr, "Terminate signal received, skipped response writing");
        } else if (response) {
            ResponseWriter* writer = &htmlRespWriter;
            if (format == Request::FORMAT_JSON) {
                jsonRespWriter.setFCgiIO(&io);
                writer = &jsonRespWriter;
            } else {
                htmlRespWriter.setFCgiIO(&io);
            }
            done = writer->write(nullptr, response.get());
        }
        return done;
    });
    if (written >= 0 && result < 0)
        written = result;
    return written;
}

int processRequest()
{
    ++iRequestCount;
    sServiceError[0] = '\0';
    bTransformRequest = false;
    bReqBufIn = false;
    iInputFilesCount = -1;
    sInputPageCount[0] = sOutputDocumentCount[0] = sOutputFileCount[0] = sOutputPageCount[0] = '\0';
    snprintf(sRequestId, sizeof(sRequestId), "%05d", iRequestCount);
    timeb start = svrNow();
    int result = 0;
    {
        cgicc::FCgiIO io(request);
        htmlRespWriter.setFCgiIO(nullptr);
        jsonRespWriter.setFCgiIO(nullptr);
        std::unique_ptr<svrForm> form;
        try {
            form = FCGIRequestParser::readForm(io);
        } catch (const char* text) {
            result = answerUnread(io, text);
        }
        if (form) {
            SVR_DEBUG(nullptr, "Script name:>" << form->getEnvironment().getScriptName() << "<");
            std::string script = form->getEnvironment().getScriptName();
            if (zorString::endsWith(script.c_str(), "asyncTransform")) {
                if (!bCURLInitialized) {
                    curl_global_init(CURL_GLOBAL_ALL);
                    bCURLInitialized = true;
                    SVR_DEBUG(nullptr, "CURL Initialized");
                }
                result = forwardRequest(iRequestCount, start, io, *form);
            } else {
                result = executeRequest(iRequestCount, start, io, *form);
            }
        }
        htmlRespWriter.setFCgiIO(nullptr);
        jsonRespWriter.setFCgiIO(nullptr);
        io.flush();
    }
    FCGX_Finish_r(&request);
    // The request's folders went with it.
    VMRTransformAction::forgetCacheFolders();
    if (result < 0)
        result = 0;
    bTransformRequest = false;
    bReqBufIn = false;
    iInputFilesCount = -1;
    sServiceError[0] = '\0';
    snprintf(sRequestId, sizeof(sRequestId), "%s", "00000");
    return result;
}

int initialize(const char* programPath)
{
    if (programPath == nullptr) {
        SVR_ERROR(nullptr, "Null program name");
        return -1;
    }
    std::unique_ptr<char[]> programName;
    std::unique_ptr<char[]> tempPath;
    try {
        SVR_DEBUG(nullptr, "Creating service directory");
        programName.reset(zorUtils::getFileNameOnly(programPath, false));
        srvUtils.createServiceDirectory(programName.get());
        SVR_DEBUG(nullptr, "Service directory (" << sServiceDir << ") created");
        tempPath.reset(zorUtils::getSystemTempPath());
        if (tempPath) {
            SVR_DEBUG(nullptr, "Evaluated temporary directory:>" << tempPath.get() << "<");
            svrCopy(sTempDir, sizeof(sTempDir), tempPath.get());
            SVR_DEBUG(nullptr, "Used temporary directory:>" << sTempDir << "<");
        }
        if (sigHandler.setupHandlers() == 0)
            SVR_DEBUG(nullptr, "Setting up of signal handlers successful");
        int rc = FCGX_Init();
        if (rc != 0)
            throw svrServiceError("FCGX_Init failed with code (%d)", rc);
        FCGX_InitRequest(&request, 0, FCGI_FAIL_ACCEPT_ON_INTR);
        SVR_DEBUG(nullptr, "FastCGI initialized");
        if (vmrsdk_initialize() < 0)
            throw "Unable to initialize Velmora module";
        SVR_DEBUG(nullptr, "Initialized Velmora module successfully");
        // The folders requests may name and the module options come from
        // the working folder, once.
        srvSettings.load(programPath);
        SVR_DEBUG(nullptr, "Service settings read");
        if (h2x_initialize() < 0)
            throw "Unable to initialize htmltox module";
        SVR_DEBUG(nullptr, "Initialized htmltox module successfully");
    } catch (const char* text) {
        SVR_ERROR(nullptr, "Initialization failed. Msg: " << text);
        return -1;
    } catch (...) {
        SVR_ERROR(nullptr, "Initialization failed due to unknown error.");
        return -1;
    }
    SVR_DEBUG(nullptr, "Initialized successfully");
    return 0;
}

int finalize()
{
    FCGX_Finish_r(&request);
    SVR_DEBUG(nullptr, "FastCGI finalized");
    if (bCURLInitialized) {
        curl_global_cleanup();
        bCURLInitialized = false;
        SVR_DEBUG(nullptr, "CURL finalized");
    }
    try {
        if (vmrsdk_finalize() < 0)
            throw "Unable to finalize Velmora module";
        SVR_DEBUG(nullptr, "Finalized Velmora module successfully");
        if (h2x_finalize() < 0)
            throw "Unable to finalize htmltox module";
        SVR_DEBUG(nullptr, "Finalized htmltox module successfully");
    } catch (const char* text) {
        SVR_ERROR(nullptr, "Finalization failed. Msg: " << text);
        return -1;
    } catch (...) {
        SVR_ERROR(nullptr, "Finalization failed due to unknown error.");
        return -1;
    }
    SVR_DEBUG(nullptr, "Finalized successfully");
    return 0;
}

int vmrserverMain(int argc, char** argv)
{
    // Threads that log4cplus may start must not take the stop signals.
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    log4cplus::Initializer logInitializer;
    snprintf(sRequestId, sizeof(sRequestId), "%s", "00000");
    srvConf.set("server_log", "on");
    srvConf.set("server_log_level", "info");
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::INFO_LOG_LEVEL);
    const char* configuration = "./server.log.prop";
    if (zorUtils::isFile(configuration)) {
        try {
            log4cplus::PropertyConfigurator::doConfigure(LOG4CPLUS_TEXT(configuration),
                                                         log4cplus::Logger::getDefaultHierarchy(), 0);
        } catch (...) {
            fprintf(stderr, "Error! Could not load log configuration file %s\n", configuration);
            return -1;
        }
    } else {
        // Without a configuration the lines go to standard error, which the
        // web server keeps in its error log; standard output may be the
        // FastCGI channel.
        log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true, true));
        console->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(LOG4CPLUS_TEXT("%m%n"))));
        log4cplus::Logger::getRoot().addAppender(console);
    }
    SVR_INFO(nullptr, sServiceVersion);
    int rc = initialize(argc > 0 ? argv[0] : nullptr);
    // The conversions' time and memory are watched from a thread of their
    // own; a conversion whose work does not come back once a limit is met
    // ends the process, which the process manager replaces.
    zorWatchdog::setLimitMetHook(stopListening);
    zorWatchdog::setEndHook(endedUnderRequest);
    zorWatchdog::start(true);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    if (rc < 0)
        return rc;
    runAcceptLoop();
    rc = finalize();
    if (rc < 0)
        return rc;
    SVR_INFO(nullptr, "Process terminated.");
    return 0;
}
