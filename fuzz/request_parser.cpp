// The web service's request reading: CGI variables and body through the
// FastCGI adapter, the form with its uploads streamed to files and cgicc's
// fields, the request parser, validation, the
// handler and both answer writers. Input: "NAME=value" lines, an empty
// line, then the body. Refusals ("Request parsing failed." and the like)
// are the expected answer to bad input. The process works in a folder of
// its own whose settings list an input and an output folder, so that the
// checks of the files, folders and names a request gives run on real paths;
// an upload's cache name that could name a folder or break a list, or an
// upload file outside the form's folder or not of its part's length, is a
// finding.
#include "Config.h"
#include "Exception.h"
#include "FCgiIO.h"
#include "RequestHandler.h"
#include "Request.h"
#include "RequestParser.h"
#include "Response.h"
#include "ResponseWriter.h"
#include "ServiceSettings.h"
#include "VMRTransformAction.h"
#include "server.h"
#include "svrForm.h"
#include "svrGlobals.h"
#include "vmrFcgiMemory.h"
#include "zorUtils.h"

#include <cgicc/Cgicc.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

extern FCGIHTMLResponseWriter htmlRespWriter;
extern FCGIJSONResponseWriter jsonRespWriter;

namespace {
char folder[] = "/tmp/vmrFuzzRequest.XXXXXX";

void removeFolder() { zorUtils::removeDirectory(folder, true); }

// The working folder with in/, out/ and the service's settings naming them.
void workInOwnFolder()
{
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0)
        abort();
    atexit(removeFolder);
    std::string base(folder);
    mkdir((base + "/in").c_str(), 0700);
    mkdir((base + "/out").c_str(), 0700);
    // Uploads are streamed to files of the temporary folder.
    mkdir((base + "/tmp").c_str(), 0700);
    snprintf(sTempDir, sizeof(sTempDir), "%s/tmp/", base.c_str());
    std::ofstream(base + "/in/a.afp") << "a";
    std::ofstream(base + "/vmrserver.prop") << "InputFolder: " << base << "/in\nOutputFolder: " << base << "/out\n";
    std::ofstream(base + "/mod_vmr.prop") << "settings_Quiet=on\n";
    srvSettings.load(nullptr);
}

// The cached copy of an upload is one plain name inside its folder, and
// holds the bytes of its part.
void checkCacheNames(const svrForm& form)
{
    for (const svrUpload& file : form.getUploads()) {
        std::string name = VMRTransformAction::cacheFileName(file.fileName.c_str());
        if (name.find_first_of("/\\,\"") != std::string::npos || (!name.empty() && name[0] == '.'))
            __builtin_trap();
        struct stat info;
        if (file.path.compare(0, form.uploadFolder().size(), form.uploadFolder()) != 0 ||
            file.path.find('/', form.uploadFolder().size()) != std::string::npos ||
            stat(file.path.c_str(), &info) != 0 || static_cast<uint64_t>(info.st_size) != file.length)
            __builtin_trap();
    }
    for (const cgicc::FormEntry& field : form.getElements())
        TransformRequest::refusedClientOption(field.getName().c_str(), field.getValue().c_str());
}

void split(const uint8_t* data, size_t size, std::map<std::string, std::string>& variables, std::string& body)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            break;
        size_t eq = line.find('=');
        // FastCGI parameters are plain C texts.
        if (eq != std::string::npos && eq > 0 && line.find('\0') == std::string::npos)
            variables[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (at < text.size())
        body = text.substr(at);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        // The lines are formed (that code runs) and dropped.
        log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
        workInOwnFolder();
        return true;
    }();
    (void)quiet;
    std::map<std::string, std::string> variables;
    std::string body;
    split(data, size, variables, body);
    if (variables.find("CONTENT_LENGTH") == variables.end())
        variables["CONTENT_LENGTH"] = std::to_string(body.size());

    vmrFcgiMemory memory(variables, body);
    cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
    snprintf(sRequestId, sizeof(sRequestId), "%s", "00001");
    std::unique_ptr<svrForm> form;
    try {
        form = FCGIRequestParser::readForm(io);
    } catch (const char*) {
        return 0;
    }
    checkCacheNames(*form);
    srvConf.set("server_log", "on");
    srvConf.set("server_log_level", "info");
    srvConf.set("server_dump_request", "off");
    // A transform, synchronous or an asynchronous job, is parsed, validated
    // and logged but not run: its inputs, output folder and job id name
    // files of this machine.
    std::string script = form->getEnvironment().getScriptName();
    auto endsWith = [&script](const char* ending) {
        size_t n = strlen(ending);
        return script.size() >= n && strcasecmp(script.c_str() + script.size() - n, ending) == 0;
    };
    bool transform = endsWith("transform") || endsWith("vmrtransformation.async");
    if (!transform)
        executeRequest(1, svrNow(), io, *form);

    // Both writers over an answer that echoes the parameters text.
    FCGIRequestParser parser(*form);
    Config config;
    std::string echo;
    try {
        std::unique_ptr<Request> request(parser.parse(1, svrNow(), &config));
        echo = parser.getRequestParameters();
        if (transform) {
            request->logParameters();
            request->validate();
        }
    } catch (Exception* e) {
        delete e;
    } catch (const char*) {
    }
    std::unique_ptr<Response> response(RequestHandler::processError(1, -1, echo.c_str(), nullptr));
    htmlRespWriter.setFCgiIO(&io);
    htmlRespWriter.write(nullptr, response.get());
    jsonRespWriter.setFCgiIO(&io);
    jsonRespWriter.write(nullptr, response.get());
    htmlRespWriter.setFCgiIO(nullptr);
    jsonRespWriter.setFCgiIO(nullptr);
    io.flush();
    snprintf(sRequestId, sizeof(sRequestId), "%s", "00000");
    return 0;
}
