// Helpers of the web service's tests: what a call threw, a request answered
// in memory, and a working folder of its own.
#ifndef SVRTESTSUPPORT_H
#define SVRTESTSUPPORT_H

#include "Config.h"
#include "Exception.h"
#include "FCgiIO.h"
#include "RequestParser.h"
#include "ServiceSettings.h"
#include "server.h"
#include "svrForm.h"
#include "svrGlobals.h"
#include "vmrFcgiMemory.h"
#include "vmrTestSupport.h"

#include <cgicc/Cgicc.h>
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// The text a call threw: a text as it stands, a server exception's message
// (the exception is deleted); empty when nothing was thrown.
template <class F> std::string svrThrownText(F body)
{
    try {
        body();
    } catch (const char* text) {
        return text;
    } catch (Exception* e) {
        std::string text = e->getMessage();
        delete e;
        return text;
    }
    return std::string();
}

// The whole answer of the service to one request held in memory, as the
// request frame gives it (number 1 unless told); the Date line is left out.
inline std::string svrAnswer(const std::map<std::string, std::string>& variables, const std::string& body = "",
                             int number = 1)
{
    vmrFcgiMemory memory(variables, body);
    cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
    snprintf(sRequestId, sizeof(sRequestId), "%05d", number);
    iRequestCount = number;
    // The per-request state, as the request loop sets it before a request.
    sServiceError[0] = '\0';
    bTransformRequest = bReqBufIn = false;
    iInputFilesCount = -1;
    srvConf.set("server_log", "on");
    srvConf.set("server_log_level", "info");
    srvConf.set("server_dump_request", "off");
    sInputPageCount[0] = sOutputDocumentCount[0] = sOutputFileCount[0] = sOutputPageCount[0] = '\0';
    std::unique_ptr<svrForm> form = FCGIRequestParser::readForm(io);
    executeRequest(number, svrNow(), io, *form);
    io.flush();
    snprintf(sRequestId, sizeof(sRequestId), "%s", "00000");
    std::string answer = memory.written();
    size_t date = answer.find("Date: ");
    if (date != std::string::npos && date < answer.find("\n\n"))
        answer.erase(date, answer.find('\n', date) - date + 1);
    return answer;
}

// The messages logged while it lives, at any level the loggers let through.
class svrLogCapture {
public:
    svrLogCapture() : appender(new Lines()) { log4cplus::Logger::getRoot().addAppender(appender); }
    ~svrLogCapture() { log4cplus::Logger::getRoot().removeAppender(appender); }
    svrLogCapture(const svrLogCapture&) = delete;
    svrLogCapture& operator=(const svrLogCapture&) = delete;

    std::string text() const
    {
        Lines* lines = static_cast<Lines*>(appender.get());
        std::lock_guard<std::mutex> lock(lines->mutex);
        std::string all;
        for (const std::string& line : lines->lines)
            all += line + "\n";
        return all;
    }
    bool has(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    struct Lines : log4cplus::Appender {
        std::mutex mutex;
        std::vector<std::string> lines;
        ~Lines() override { destructorImpl(); }
        void close() override {}
        void append(const log4cplus::spi::InternalLoggingEvent& event) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(event.getMessage());
        }
    };
    log4cplus::SharedAppenderPtr appender;
};

// Runs a shell command and answers its standard output.
inline std::string svrShell(const std::string& command, int* status = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe != nullptr) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
    }
    int rc = pipe != nullptr ? pclose(pipe) : -1;
    if (status != nullptr)
        *status = rc;
    return out;
}

// GET variables of a script name and query.
inline std::map<std::string, std::string> svrGet(const std::string& script, const std::string& query)
{
    return {{"REQUEST_METHOD", "GET"}, {"SCRIPT_NAME", script}, {"QUERY_STRING", query}};
}

// The service's settings: ./vmrserver.prop of the working folder with the
// lines given, read as the service reads it when it starts. The loopback
// listeners of the tests are reached only with "AllowedHost: 127.0.0.1".
inline void svrUseSettings(const std::string& lines)
{
    std::ofstream("vmrserver.prop", std::ios::binary) << lines;
    srvSettings.load(nullptr);
}

// Every request parameter that names a path, a file name or extension or a
// format, each with a value a client could aim past the service's checks: a
// folder out of the output folder out (ending in a slash) or through its
// link "link", code and configuration extensions and names, a link to
// /etc/passwd "passwd" of the input folder in (ending in a slash).
inline std::vector<std::pair<std::string, std::string>> svrNamingParameters(const std::string& out,
                                                                             const std::string& in)
{
    return {{"outputfilepath", out + ".."},
            {"outputfilepath", out + "link"},
            {"vmr_OutputFilePath", out + ".."},
            {"vmr_LogPath", out + ".."},
            {"vmr_TempPath", out + "link"},
            {"vmr_IndexPath", out + ".."},
            {"vmr_CustomFileExtension", "pm"},
            {"vmr_CustomFileExtension", "ini"},
            {"vmr_settings_CustomFileExtension", "PM"},
            {"vmr_FilenamePattern", "\"mod_vmr\""},
            {"vmr_ResourceGroupFilename", in + "passwd"},
            {"vmr_FormdefFilename", in + "passwd"},
            {"vmr_ResPath", in},
            {"vmr_OverlayPath", in},
            {"outputformat", "pdf"}};
}

// A fresh folder that is the working folder during the test.
class svrWorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
        snprintf(dir, sizeof dir, "/tmp/vmrServerTest.XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
        ASSERT_EQ(0, chdir(dir));
    }
    void TearDown() override
    {
        srvSettings.clear();
        EXPECT_EQ(0, chdir(previous));
        vmrRemoveTree(dir);
    }
    std::string path(const std::string& name) const { return std::string(dir) + "/" + name; }

    char previous[4096] = {0};
    char dir[64] = {0};
};

#ifdef VMRSERVER_SCRIPTS
// A folder served over HTTP on a free loopback port while it lives, by
// httpfolder.py: python's http.server, or with ranges a server that answers
// "Range: bytes=N-" with 206. Each request is one line "METHOD PATH RANGE"
// of requests().
class svrHttpFolder {
public:
    svrHttpFolder(const std::string& folder, bool ranges) : log(folder + "/requests.log")
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::string script = std::string(VMRSERVER_SCRIPTS) + "/httpfolder.py";
            execlp("python3", "python3", script.c_str(), folder.c_str(), log.c_str(), ranges ? "ranges" : "plain",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The first line is the port; the server listens once it is written.
        char line[32] = {0};
        size_t got = 0;
        while (got < sizeof line - 1 && strchr(line, '\n') == nullptr) {
            ssize_t n = read(out[0], line + got, sizeof line - 1 - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        close(out[0]);
        if (strchr(line, '\n') != nullptr)
            port = atoi(line);
    }
    ~svrHttpFolder()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    svrHttpFolder(const svrHttpFolder&) = delete;
    svrHttpFolder& operator=(const svrHttpFolder&) = delete;

    bool running() const { return port > 0; }
    std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + name; }
    std::string requests() const
    {
        FILE* file = fopen(log.c_str(), "rb");
        if (file == nullptr)
            return std::string();
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        fclose(file);
        return text;
    }

private:
    std::string log;
    pid_t pid = -1;
    int port = 0;
};
#endif

#endif
