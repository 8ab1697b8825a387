#include "RequestHandler.h"

#include "Exception.h"
#include "Request.h"
#include "Response.h"
#include "Service.h"
#include "svrGlobals.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

Response* RequestHandler::processError(int requestNumber, int returnCode, const char* message, Request*)
{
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
    std::string status = svrFormat("\"Error: Pid=%d ReqId=%s %s\"", iPID, sRequestId, svrOrNull(message));
    response->addProperty("Status", status.c_str());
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
    default: return nullptr;
    }
}

Response* RequestHandler::runService(Request* request)
{
    int number = request->getRequestNumber();
    std::unique_ptr<Service> service;
    std::unique_ptr<Response> response;
    std::string message;
    try {
        service.reset(createService(request));
        if (service)
            response.reset(service->execute(request));
        return response.release();
    } catch (Exception* e) {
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
    return processError(number, -1, message.c_str(), request);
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
