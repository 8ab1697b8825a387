// vmrserver as a process: directly on a Unix socket (requests sent with
// cgi-fcgi), stopped by signals, and behind Apache's mod_fcgid.
#include "svrTestSupport.h"
#include "vmrPdfFixture.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads a descriptor to its end. For a pipe the end comes when the last write end is closed, so
// the caller must first close its own copy of that end, or this call waits for good.
// Client::finish() depends on this.
std::string readAll(int fd)
{
    std::string out;
    char buffer[4096];
    ssize_t n;
    // A short read does not mean the end: exactly n bytes are appended and the loop goes on. A
    // return of 0 (end of file) or -1 (error) ends it, and what was read so far is still answered.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// Gives the whole file as bytes. A file that does not exist gives an empty string and no error,
// which the polling loops of the tests rely on while they wait for a log or a body to appear.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command and answers its standard output.
std::string shell(const std::string& command, int* status = nullptr) { return svrShell(command, status); }

// The echo runs just when "command -v" succeeds, and that command's own output is thrown away, so
// the answer is either "yes" with its newline or nothing. The name goes into the shell line
// unquoted, so pass plain program names.
bool programExists(const char* name) { return shell(std::string("command -v ") + name + " >/dev/null && echo yes") == "yes\n"; }

// A FastCGI client process: cgi-fcgi with the CGI variables, the body fed
// through a pipe as the test chooses.
class Client {
public:
    // Starts the client with its standard input and output on two pipes: "in" carries the request
    // body to it, "out" brings the answer back. The variables are given here once, while the body
    // follows through send() in as many pieces as the test wants, and finish() collects the
    // answer.
    Client(const std::string& socketPath, const std::vector<std::string>& variables)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must drop its copy of the write end of its own input. Otherwise it would
            // hold that pipe open itself, and closing toClient in finish() would not give it an
            // end of input.
            close(in[1]);
            close(out[0]);
            std::vector<char*> envp;
            // The environment array needs writable char pointers, so the variables are copied and
            // envp points into the copies. The vector may not be changed after the pointers are
            // taken, because a reallocation would leave them dangling.
            std::vector<std::string> copy = variables;
            for (std::string& v : copy)
                envp.push_back(&v[0]);
            // The array handed to execle must end with a null pointer, as that is how its length
            // is known.
            envp.push_back(nullptr);
            // execle replaces the environment: the client sees the given CGI variables and nothing
            // of the test process's own. A variable that a request needs therefore has to be in
            // the list that DirectServer::variables() builds.
            execle("/usr/bin/cgi-fcgi", "cgi-fcgi", "-bind", "-connect", socketPath.c_str(), (char*)nullptr,
                   envp.data());
            // Reached when the exec failed. _exit skips the exit handlers and the buffered output
            // inherited from the test process, which would otherwise run or print a second time.
            // The value 127 is the shell's for a command not found.
            _exit(127);
        }
        // The parent gives up the two ends that belong to the child. If it kept out[1], readAll()
        // in finish() would never see the end of the answer, since one writer, the reader itself,
        // would still be there.
        close(in[0]);
        close(out[1]);
        toClient = in[1];
        fromClient = out[0];
    }
    // Sends one piece of the body with a single write and expects it to be taken whole. An empty
    // string writes 0 bytes and passes, which is what a GET through ask() does. The pieces
    // together must come to the CONTENT_LENGTH given in the constructor.
    void send(const std::string& bytes) { EXPECT_EQ(ssize_t(bytes.size()), write(toClient, bytes.data(), bytes.size())); }
    // Ends the exchange in a fixed order: close the input so the client sees its end, read the
    // answer until the client closes its output, then reap the child. Waiting for the child before
    // reading could block both sides once an answer fills the pipe. The descriptors are closed
    // afterwards, so call it once.
    std::string finish()
    {
        close(toClient);
        std::string answer = readAll(fromClient);
        close(fromClient);
        int status = 0;
        waitpid(pid, &status, 0);
        return answer;
    }

private:
    pid_t pid = -1;
    int toClient = -1;
    int fromClient = -1;
};

// The file name is relative, so the log lands in the working directory of the service, where log()
// and the Apache tests look for it. The pattern prints the message and a newline without a time or
// level, so the number at the start of a line comes from the service itself. Append keeps earlier
// lines when another process opens the same file.
const char* const logConfiguration =
    "log4cplus.rootLogger=INFO, F\n"
    "log4cplus.appender.F=log4cplus::FileAppender\n"
    "log4cplus.appender.F.File=server.log\n"
    "log4cplus.appender.F.Append=true\n"
    "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.F.layout.ConversionPattern=%m%n\n";

// Runs one server process per test, listening on a Unix socket in the test's folder. As the
// process is new each time, its request numbers start at 1 and its log holds nothing but this
// test's lines, and the tests use both facts. A test that stops the server itself learns of its
// end through exitStatus().
class DirectServer : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs. At that
        // point no process was started and server is still -1, which TearDown() checks before it
        // sends a signal.
        if (!programExists("cgi-fcgi"))
            GTEST_SKIP() << "cgi-fcgi (libfcgi-bin) is not installed";
        // Both settings files have to be in place before the fork below, so that the server finds
        // them when it starts. Each stream is a temporary that is closed, and so flushed, at the
        // end of its statement.
        std::ofstream("server.log.prop") << logConfiguration;
        // This service lets clients raise its logging.
        std::ofstream("vmrserver.prop") << "ClientLogOptions: on\n";
        socketPath = path("sock");
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies the path with its terminating zero and within the size of sun_path, which is 108
        // bytes on Linux. The test folder's path must be short enough to fit, because the clients
        // connect by the full string in socketPath.
        snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        // Binding and listening happen in the test process before the fork. From then on a client
        // can connect at once: its connection waits in the queue until the server accepts it, so
        // no test has to wait for the server to come up before it sends a request.
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(listener, 16));
        server = fork();
        if (server == 0) {
            // A FastCGI program started by a process manager finds its listening socket at
            // descriptor 0, and the child is given the same arrangement here. dup2 also leaves the
            // copy without close-on-exec, so it survives the exec.
            dup2(listener, 0);
            close(listener);
            // Set in the child, so the test process's own environment stays as it is. In a build
            // with AddressSanitizer, a leak report at exit would change the exit status, which the
            // stop tests expect to be 0.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(VMRSERVER_PROGRAM, "vmrserver", (char*)nullptr);
            _exit(127);
        }
        // The server holds its own copy of the socket. With this one closed, a client that comes
        // after the server's death is refused instead of waiting in a queue that nobody serves.
        close(listener);
    }
    void TearDown() override
    {
        // The kill is skipped once exitStatus() has reaped the process, since its number may by
        // then belong to another one. SIGKILL cannot be caught, so the waitpid after it does not
        // hang on a server that ignores milder signals.
        if (server > 0 && !stopped) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        svrWorkFolderTest::TearDown();
    }

    // Builds the CGI variables a web server would set. An empty body makes a GET without content
    // headers, anything else a form POST. For "version=On&responseformat=json" CONTENT_LENGTH is
    // 30, the length of the whole body, even when the caller then sends it in two pieces.
    std::vector<std::string> variables(const std::string& script, const std::string& query,
                                       const std::string& body = "")
    {
        std::vector<std::string> v = {"REQUEST_METHOD=" + std::string(body.empty() ? "GET" : "POST"),
                                      "SCRIPT_NAME=" + script, "QUERY_STRING=" + query, "SERVER_NAME=localhost",
                                      "SERVER_PORT=80"};
        if (!body.empty()) {
            v.push_back("CONTENT_TYPE=application/x-www-form-urlencoded");
            v.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
        }
        return v;
    }
    // One complete round trip over a connection of its own: start a client, send the body, wait
    // for the answer. It blocks until the server has answered, so calls made one after another are
    // numbered in that order by the server.
    std::string ask(const std::string& script, const std::string& query, const std::string& body = "")
    {
        Client client(socketPath, variables(script, query, body));
        client.send(body);
        return client.finish();
    }
    // The exit status once the server ended; -1 when it did not end in 10 s.
    int exitStatus()
    {
        // Polls 100 times at intervals of 100 ms, which makes the 10 seconds. A plain waitpid
        // would hang the whole test run if the server ignored its signal.
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            // With WNOHANG the call answers 0 while the server still runs and its pid once it has
            // ended. That also reaps it, so stopped is set to keep TearDown() from signalling a
            // number that is no longer ours.
            if (waitpid(server, &status, WNOHANG) == server) {
                stopped = true;
                // A death by signal is reported as 128 plus the signal's number, so SIGKILL (9)
                // gives 137. It can therefore not be mistaken for an orderly end with status 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(100000);
        }
        return -1;
    }
    std::string log() { return fileText("server.log"); }

    std::string socketPath;
    pid_t server = -1;
    bool stopped = false;
};

// One process answers four requests in turn, and the expected numbers depend on that order: a
// request put in front of the first would shift RequestNumber and ReqId. The log is judged at the
// end, after the server has stopped.
TEST_F(DirectServer, AnswersNumberedRequestsAndLogsThem)
{
    // execl keeps the process number that fork gave, so the number the server reports about itself
    // must be this one.
    std::string pid = std::to_string(server);
    std::string first = ask("/services/nope", "a=1");
    for (const std::string& line :
         {std::string("Status: 422 ERROR\n"), std::string("Server: Velmora Server (v1.5.17)\n"),
          std::string("Content-Type: text/html\n"), "PID: \"" + pid + "\"\n", std::string("RequestNumber: \"1\"\n"),
          std::string("ApplicationName: \"Velmora Server\"\n"),
          "Status: \"Error: Pid=" + pid + " ReqId=00001 Invalid request type to process.\"\n",
          std::string("ReturnCode: -1\n")})
        EXPECT_NE(std::string::npos, first.find(line)) << line << first;
    // The second request goes to the same process and must count on from the first: 00001 becomes
    // 00002.
    EXPECT_NE(std::string::npos, ask("/services/nope", "a=1").find("ReqId=00002 Invalid request type"));

    // Writes by hand the record of a finished job, one key and quoted value per line, under the
    // name of the job id followed by "_done". getStatus can then be checked without running a
    // conversion.
    ASSERT_EQ(0, system("mkdir -p services/vmrserver && printf 'JobID:\"J1\"\\nJobPID:\"7\"\\nStatus:\"Done\"\\n' > "
                        "services/vmrserver/J1_done"));
    std::string status = ask("/services/getStatus", "jobid=J1&responseformat=json");
    // Comparing with 0 asks for the status line at the very start of the answer, not just
    // somewhere in it.
    ASSERT_EQ(0u, status.find("Status: 200 OK\n")) << status;
    // The headers end at the first empty line. Adding 2 steps over both newlines, so the file
    // holds the JSON body alone for jq.
    std::ofstream("answer.json") << status.substr(status.find("\n\n") + 2);
    int rc = 0;
    // tojson prints each value as JSON text, so a string shows with its quotes. That is why "J1"
    // is expected in quotes: a bare word or a number would fail the comparison.
    EXPECT_EQ("\"J1\"\n\"Done\"\n", shell("jq -e -r '.JobID, .Status | tojson' answer.json", &rc));
    EXPECT_EQ(0, rc);

    // The request asks for the most detailed log and for a dump of itself, which ClientLogOptions
    // in SetUp() permits. The password must then be masked in the very lines that would show it
    // most readily.
    std::string encrypted = ask("/services/encpwd", "", "password=secret&server_log_level=trace&server_dump_request=on");
    EXPECT_NE(std::string::npos, encrypted.find("EncryptedPassword: \"")) << encrypted;

    // The server is stopped before its log is read, so every line it was going to write is in the
    // file.
    kill(server, SIGTERM);
    EXPECT_EQ(0, exitStatus());
    std::string text = log();
    EXPECT_EQ(std::string::npos, text.find("secret")) << text;
    // The password has two ways into the log and each has its own mask: the parsed parameter shows
    // as x letters, the raw form body as asterisks. Together with the search for the plain word
    // above, this proves that the lines were written and that they hide the value.
    EXPECT_NE(std::string::npos, text.find("password: \"xxxxxxxx\"")) << text;
    EXPECT_NE(std::string::npos, text.find("Post Data=>password=********&server_log_level=trace")) << text;
    std::istringstream lines(text);
    // Each line must start with a number of at least five digits and a space: the request's
    // number, or 00000 outside a request. A message that breaks over two lines fails here, because
    // its second line has no number.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex("^[0-9]{5,} "))) << line;
}

// Without ./server.log.prop the service logs to standard error, which the
// web server keeps.
class BareServer : public svrWorkFolderTest {};

// Starts the server by hand, since the DirectServer fixture would write the log configuration
// whose absence is tested. The standard error of the process goes to a file, which is then read in
// place of a log.
TEST_F(BareServer, LogsToStandardErrorWithoutALogConfiguration)
{
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path("sock").c_str());
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 4));
    pid_t server = fork();
    if (server == 0) {
        dup2(listener, 0);
        close(listener);
        // Opened in the child and put on descriptor 2 before the exec, so that everything the
        // program or its libraries print to standard error from their first instruction is caught.
        int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(VMRSERVER_PROGRAM, "vmrserver", (char*)nullptr);
        _exit(127);
    }
    close(listener);
    ASSERT_GT(server, 0);
    // Stopped once it runs: its first line is written.
    for (int i = 0; i < 100 && fileText("stderr.txt").find("00000 Velmora Server") == std::string::npos; ++i)
        usleep(100000);
    // The signal waits for the first log line because a SIGTERM that meets its default action ends
    // the process by signal. WIFEXITED would then be false and the check below would fail.
    kill(server, SIGTERM);
    int status = -1;
    ASSERT_EQ(server, waitpid(server, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string text = fileText("stderr.txt");
    EXPECT_NE(std::string::npos, text.find("00000 Velmora Server")) << text;
    EXPECT_NE(std::string::npos, text.find("00000 Process terminated.\n")) << text;
    // log4cplus reports its own troubles, such as a missing configuration, on standard error with
    // this prefix. The service must choose its fallback without causing such a report.
    EXPECT_EQ(std::string::npos, text.find("log4cplus:ERROR")) << text;
}

// One row of the stop tests. duringRequest chooses whether the signal comes in the middle of a
// body or while the server is idle, and answered says whether the answer to that request must
// still reach the client. Idle rows send no second request, so answered is false there. Each of
// logLines must be in the log, in whatever order.
struct StopCase {
    const char* name;
    int signal;
    bool duringRequest;
    bool answered;
    std::vector<std::string> logLines;
};

// DirectServer already brings the test base class with it, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second copy of that base.
class StopSignals : public DirectServer, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignals, EndTheProcessInOrder)
{
    const StopCase& c = GetParam();
    // The first answer shows the server is up, its handlers installed.
    ASSERT_NE(std::string::npos, ask("/services", "").find("Status: 200 OK"));
    std::string answer;
    // The body has 30 bytes and CONTENT_LENGTH says so. The first 5, "versi", are sent and half a
    // second later the server should be waiting for the other 25, which is when the signal
    // arrives. The rest follows 200 ms after it, so the request can still be completed.
    if (c.duringRequest) {
        // The body trickles in: the signal arrives while the request is read.
        std::string body = "version=On&responseformat=json";
        Client client(socketPath, variables("/services/version", "", body));
        client.send(body.substr(0, 5));
        usleep(500000);
        kill(server, c.signal);
        usleep(200000);
        client.send(body.substr(5));
        answer = client.finish();
    } else {
        // Past the end of the first request: the server waits for the next.
        usleep(300000);
        kill(server, c.signal);
    }
    // Every stop is an orderly one with status 0, also in the middle of a request. The call comes
    // before the log is read, because the last lines are written while the process ends.
    EXPECT_EQ(0, exitStatus());
    // Both sides are truth values: the version answer must be there exactly when the row says so.
    // SIGUSR1 lets the request in hand finish and be answered, SIGTERM finishes it without writing
    // the response.
    EXPECT_EQ(c.answered, answer.find("\"vmrsVersion\"") != std::string::npos) << answer;
    std::string text = log();
    for (const std::string& line : c.logLines)
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    // The first and the last place of the word are the same just when it occurs once. An absent
    // word would pass as well, but each row's logLines include a "Caught" line, so that case has
    // already failed above.
    EXPECT_EQ(text.find("Caught "), text.rfind("Caught ")) << "one line per signal";
}

// The number in front of an expected line tells where the signal was handled. The start-up check
// is request 1, so a signal during the next request is logged under 00002, and one that arrives
// between requests under 00000. The row names become test names and may hold letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    DirectServer, StopSignals,
    ::testing::Values(
        StopCase{"SIGTERM_idle", SIGTERM, false, false,
                 {"00000 Caught SIGTERM signal from Apache server, Signalled FCGI application to stop (after completing "
                  "any in-progress request).",
                  "00000 Process received terminate signal. Process will terminate now.", "00000 Process terminated."}},
        StopCase{"SIGHUP_idle", SIGHUP, false, false,
                 {"00000 Caught SIGHUP signal from Apache server, Signalled FCGI application to restart",
                  "00000 Process received terminate signal. Process will terminate now."}},
        StopCase{"SIGUSR1_during_request", SIGUSR1, true, true,
                 {"00002 Caught SIGUSR1 signal from Apache server, Signalled FCGI application to restart graceful",
                  "Completed request, Terminating the process.", "00000 Process terminated."}},
        StopCase{"SIGTERM_during_request", SIGTERM, true, false,
                 {"00002 Caught SIGTERM signal from Apache server",
                  "00002 Velmora Server Terminate signal received, skipped response writing",
                  "00000 Process terminated."}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A free port of the loopback interface.
int freePort()
{
    // The port is left at 0 in the address, so bind lets the kernel choose one and getsockname
    // reads it back. The socket is closed again before the return: the number is free but not
    // reserved, and start() hands it to Apache right away.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    close(s);
    return port;
}

// vmrserver behind Apache in the test's folder: start() answers the address
// (empty when Apache with mod_fcgid is not installed), stop() ends both.
class BehindApache : public svrWorkFolderTest {
protected:
    // Starts Apache on a fresh port with the settings files that lie in the folder, so a test
    // writes its own before this call. An empty answer makes the tests skip. If Apache is
    // installed but its start failed, the expectation below has already marked the test as failed
    // and shows the error log.
    std::string start()
    {
        if (access("/usr/sbin/apache2", X_OK) != 0 || access("/usr/lib/apache2/modules/mod_fcgid.so", R_OK) != 0)
            return std::string();
        std::ofstream("server.log.prop") << logConfiguration;
        // The port has to be known before the service's settings are complete, because
        // RepostAddress contains it. The line is added just when the test has written a
        // vmrserver.prop. Without one no file is made, and the service runs without that file.
        std::string port = std::to_string(freePort());
        // The service's own address, where Apache takes the jobs it re-posts.
        if (access("vmrserver.prop", F_OK) == 0)
            std::ofstream("vmrserver.prop", std::ios::app)
                << "RepostAddress: http://127.0.0.1:" << port << "/services/vmrtransformation.async\n";
        int rc = 0;
        // The script gets the verb, the folder, the port and the program to run, and its exit
        // status decides whether an address is answered.
        shell(script + " start " + dir + " " + port + " " + VMRSERVER_PROGRAM, &rc);
        EXPECT_EQ(0, rc) << fileText(path("logs/error.log"));
        return rc == 0 ? "http://127.0.0.1:" + port : std::string();
    }
    // The folder alone tells the script what to stop, so no port or process number is kept here.
    // Tests that judge the end of the log or count connections call this first.
    void stop()
    {
        int rc = 0;
        shell(script + " stop " + dir, &rc);
        EXPECT_EQ(0, rc);
    }
    // The library's settings in the service's folder, named by its module
    // file; answers the output folder (empty when it cannot be made).
    std::string librarySettings()
    {
        std::string out = path("out") + "/";
        // mkdir applies the umask, so 0777 may come out as 0755. The chmod gives the full rights,
        // which a service running under another account needs to write its output here.
        if (mkdir(out.c_str(), 0777) != 0 || chmod(out.c_str(), 0777) != 0)
            return std::string();
        // The files form a chain: mod_vmr.prop names the folder of velmora.ini, and velmora.ini
        // names the output folder. Call this before start(), which adds the RepostAddress to the
        // vmrserver.prop written below.
        std::ofstream(path("velmora.ini")) << "[Settings]\nOutputFilePath=" << out << "\nLogPath=" << dir << "/"
                                           << "\nQuietMode=on\nOutputFormat=ASCII\n";
        std::ofstream(path("mod_vmr.prop")) << "settings_IniFilePath=" << dir << "/\n";
        // Requests name server files in data/ and write below out/; the
        // rig's own data and listeners are on the loopback.
        std::ofstream(path("vmrserver.prop"))
            << "InputFolder: " << dir << "/data\nOutputFolder: " << out << "\nAllowedHost: 127.0.0.1\n";
        return out;
    }
    const std::string script = std::string(VMRSERVER_SCRIPTS) + "/apache.sh";
};

// Goes through the routes without librarySettings(), so there is no vmrserver.prop and no
// velmora.ini from the test. None of the requests needs a conversion.
TEST_F(BehindApache, AnswersThroughModFcgid)
{
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    int rc = 0;

    struct Case {
        // The text is pasted into a shell command as it stands. Addresses with a question mark or
        // an ampersand therefore carry their own single quotes, as the shell would otherwise take
        // the ampersand as the end of the command.
        std::string request; // curl arguments after the address
        std::string status;
        std::string type;
        bool json;
    } cases[] = {
        {"/services", "200", "text/html", false},
        {"'/services/nope?a=1'", "422", "text/html", false},
        {"'/services/version?version_all=On&responseformat=json'", "200", "application/json", true},
        {"'/services/getStatus?jobid=&responseformat=json'", "422", "application/json", true},
        {"/services/encpwd -F password=secret -F responseformat=json", "200", "application/json", true},
    };
    for (const Case& c : cases) {
        // curl prints one line such as "200 text/html 2328". The comparison looks at its start, so
        // a character set after the type does not disturb it.
        std::string out = shell("curl -s -o body.txt -w '%{http_code} %{content_type} %{size_download}' " + url + c.request);
        EXPECT_EQ(0u, out.find(c.status + " " + c.type)) << c.request << ": " << out;
        if (c.json) {
            shell("jq -e . body.txt >/dev/null", &rc);
            EXPECT_EQ(0, rc) << c.request << ": " << fileText("body.txt");
        }
        // The size pins the start page to the byte. Whoever changes the text of that page has to
        // change this number too.
        if (c.request == "/services")
            EXPECT_EQ("200 text/html 2328", out);
    }
    stop();
    // The process manager's SIGTERM ends every vmrserver in order.
    std::string text;
    // Waits up to 5 seconds, as the service may write its last line after the stop script has
    // returned. The file is read inside the condition, so text holds the latest state even when
    // the wait runs out.
    for (int i = 0; i < 50 && (text = fileText("server.log")).find("Process terminated.") == std::string::npos; ++i)
        usleep(100000);
    EXPECT_NE(std::string::npos, text.find("Caught SIGTERM signal from Apache server")) << text;
    EXPECT_NE(std::string::npos, text.find("00000 Process terminated.")) << text;
    // The encpwd request above carried this password as a form upload, so the log of a whole
    // session is searched for it.
    EXPECT_EQ(std::string::npos, text.find("secret")) << text;
}


// Sends the same five-page document three ways: answered in the body, written to files by two
// requests at once, and as PDF. Each header check uses the headers of the request just before it,
// because head.txt is overwritten each time.
TEST_F(BehindApache, TransformsUploadsSentWithCurl)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    std::string sample = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp";
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";

    // The filename part replaces the name of the local file, so the service sees stmt5.afp. Its
    // answer adds the format to that name, which gives stmt5.afp.ascii and stmt5.afp.pdf. The
    // quotes keep the shell from ending the command at the semicolon.
    std::string upload = " -F 'inputbuffer=@" + sample + ";filename=stmt5.afp' " + url + "/services/transform";
    std::string size = shell("curl -s -D head.txt -o body.txt -w '%{http_code} %{size_download}'" + upload +
                             " -F outputformat=ascii");
    std::string head = fileText("head.txt");
    EXPECT_EQ(0u, size.find("200 ")) << size << "\n" << head << fileText("body.txt");
    EXPECT_NE(std::string::npos, head.find("Content-Type: text/plain\r\n")) << head;
    EXPECT_NE(std::string::npos, head.find("Content-Disposition: inline; filename=stmt5.afp.ascii\r\n")) << head;
    // size reads like "200 5321". Dropping its first four characters leaves the number of bytes
    // curl received, which must be what Content-Length promised.
    EXPECT_NE(std::string::npos, head.find("Content-Length: " + size.substr(4) + "\r\n")) << head;
    // These words come from the fifth page, so their presence shows that the text runs to the end
    // of the document.
    EXPECT_NE(std::string::npos, fileText("body.txt").find("Fifth page.")) << fileText("body.txt");

    // Two uploads at once into one output folder keep their own files.
    std::string files = upload + " -F outputformat=ascii -F outputmode=file -F outputfilepath=" + out;
    // Both curls run in the background and "wait" holds the shell until they are done. Each prints
    // its own status line, so two lines of 200 mean that both succeeded.
    EXPECT_EQ("200\n200\n", shell("for i in 1 2; do curl -s -o /dev/null -w '%{http_code}\\n'" + files +
                                   " & done; wait"));
    // Counts files named by two groups of six digits and one of eight hexadecimal digits. Had both
    // requests chosen one name, the second would have replaced the first and the count would be 1.
    EXPECT_EQ("2\n", shell("ls " + out + " | grep -c '^[0-9]\\{6\\}_[0-9]\\{6\\}_[0-9a-f]\\{8\\}\\.'")) << shell("ls -l " + out);

    // PDF, once the library writes it.
    size = shell("curl -s -D head.txt -o body.pdf -w '%{http_code} %{size_download}'" + upload + " -F outputformat=pdf");
    // An answer that contains E012 leaves the PDF checks out, so the test also passes with a
    // library that has no PDF output. Any other answer has to meet all of them.
    if (fileText("body.pdf").find("E012") == std::string::npos) {
        head = fileText("head.txt");
        EXPECT_EQ(0u, size.find("200 ")) << size << "\n" << head;
        EXPECT_NE(std::string::npos, head.find("Content-Type: application/pdf\r\n")) << head;
        EXPECT_NE(std::string::npos, head.find("Content-Disposition: inline; filename=stmt5.afp.pdf\r\n")) << head;
        EXPECT_NE(std::string::npos, head.find("Content-Length: " + size.substr(4) + "\r\n")) << head;
        EXPECT_EQ("5\n", shell("pdfinfo body.pdf | awk '/^Pages:/ {print $2}'"));
    }
    stop();
}

// Inputs that once took gigabytes and minutes, or wrote millions of lines
// into Apache's error log: a form field the engine's layout never ends on
// (its widget named "5 0 r" in the field list, its value UTF-16 with a stray
// byte) and a string of 64 MB inflated from 66 KB. Behind Apache each
// answers within a minute, the page whole or refused with its numbered
// message, and the error log grows by a few kilobytes at most.
TEST_F(BehindApache, CostBombsAnswerWithinAMinuteAndKeepTheErrorLogSmall)
{
    ASSERT_FALSE(librarySettings().empty());
    // The references count the list from 1: the widget is the fifth object and the font the sixth.
    // The field list says "5 0 r" with a small letter while the page's annotations name the same
    // object properly, so the two ways to the widget disagree.
    std::ofstream(path("form.pdf"), std::ios::binary) << vmrPdfFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 r] /NeedAppearances true "
         "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] /Contents 4 0 R "
         "/Resources << /Font << /F1 6 0 R >> >> >>",
         vmrPdfStream("BT /F1 12 Tf 72 72 Td (Beside the form.) Tj ET"),
         "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (name) /Ff 4096 /V <FEFFx00480069> "
         "/Rect [50 600 300 700] >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    int rc = 0;
    // Builds one string operand of 67,108,864 letters (64 times 1024 times 1024) and compresses it
    // in the same pipeline, so the large text is never held by the test. The status is that of
    // zlib-flate as the last command, and a missing tool shows up in the assertion below.
    shell("{ printf 'BT /F1 12 Tf 72 700 Td ('; head -c 67108864 /dev/zero | tr '\\000' x; printf ') Tj ET'; } | "
          "zlib-flate -compress > content.z",
          &rc);
    ASSERT_EQ(0, rc);
    // The Length entry must give the size of the compressed bytes, and those may contain zeros, so
    // the file is read as binary and measured with size().
    const std::string packed = fileText("content.z");
    std::ofstream(path("string.pdf"), std::ios::binary) << vmrPdfFile(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
             "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    const struct {
        const char* input;
        // True when the page must come out whole with status 200, false when the input must be
        // refused with E233. Both inputs are tried in three formats, which makes six requests.
        bool whole;
    } bombs[] = {{"form.pdf", true}, {"string.pdf", false}};
    for (const auto& b : bombs)
        for (const char* format : {"ascii", "pdf", "png"}) {
            SCOPED_TRACE(std::string(b.input) + " as " + format);
            // The size is taken anew for each request, so each is held to its own growth and an
            // earlier one cannot use up the allowance of a later one.
            const size_t logBefore = fileText(path("logs/error.log")).size();
            const time_t began = time(nullptr);
            const std::string status =
                shell("curl -s -m 120 -o body.bin -w '%{http_code}' -F 'inputbuffer=@" + path(b.input) +
                      ";filename=in.pdf' -F responseformat=json -F outputformat=" + format + " " + url +
                      "/services/transform");
            // curl itself gives up after 120 seconds, twice the allowed time. An answer that is
            // merely too slow thus still brings its status and body for the messages.
            EXPECT_LE(time(nullptr) - began, 60);
            EXPECT_LT(fileText(path("logs/error.log")).size() - logBefore, 16000u);
            if (b.whole) {
                EXPECT_EQ("200", status) << fileText("body.bin").substr(0, 2000);
                if (std::string(format) == "ascii")
                    EXPECT_NE(std::string::npos, fileText("body.bin").find("Beside the form."));
            } else {
                EXPECT_NE("200", status);
                // The refusal must carry the numbered message, so a crash or an error page from
                // Apache does not count as a refusal.
                EXPECT_NE(std::string::npos, fileText("body.bin").find("E233")) << fileText("body.bin");
            }
        }
    stop();
}

// The library's own answer for an input in memory: the bytes velmora_Mem
// gives with the service's INI folder and the output format.
std::string libraryBytes(const std::string& iniFolder, const std::string& input, const std::string& format)
{
    // Runs the library inside the test process on the same input, as the reference for what the
    // service answers. An unreadable input file would give an empty string here, and a failed
    // conversion gives an empty result, which then differs from the service's bytes.
    std::string bytes = fileText(input);
    std::string folder = iniFolder + "/";
    vmrPropertyList outputFormat = {const_cast<char*>("OutputFormat"), const_cast<char*>(format.c_str()), nullptr};
    // The properties form a linked list: the folder of the INI file comes first and points to the
    // output format, whose next pointer is null. The strings are owned by this function and its
    // caller, so they outlive the call.
    vmrPropertyList ini = {const_cast<char*>("IniFilePath"), &folder[0], &outputFormat};
    unsigned char* out = nullptr;
    long length = 0;
    setNoConsoleMessage(true);
    int rc = velmora_Mem(&ini, reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<long>(bytes.size()), &out,
                         &length);
    setNoConsoleMessage(false);
    // A negative return code or a null buffer gives an empty string. Otherwise the length is
    // passed explicitly, since image data contains zero bytes at which a plain C string would
    // stop.
    std::string result(rc >= 0 && out != nullptr ? reinterpret_cast<char*>(out) : "",
                       rc >= 0 && out != nullptr ? static_cast<size_t>(length) : 0);
    // The library hands over a buffer that the caller has to release with free. A null pointer
    // from a failed call is allowed there.
    free(out);
    return result;
}

// TIFF carries the time it was written.
std::string withoutDate(const std::string& bytes)
{
    // Compiled once and kept, as it serves every comparison. The replacement has 19 characters
    // like the date it stands for, so the length and the position of everything else stay the
    // same. Applied to both sides, it takes out the one part that may differ.
    static const std::regex date("[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(bytes, date, "YYYY:MM:DD hh:mm:ss");
}

std::vector<std::string> splitNames(const std::string& list)
{
    // "a,b" gives two names and an empty list gives none. The callers print the list with jq -j,
    // which adds no newline, so the last name is clean.
    std::vector<std::string> names;
    std::stringstream text(list);
    for (std::string name; std::getline(text, name, ',');)
        names.push_back(name);
    return names;
}

// Checks the three outcomes for raster output: one page as the body of the answer, several pages
// refused when one answer cannot carry them, and several pages as files. The bytes are compared
// with the library's own and between the two ways of input.
TEST_F(BehindApache, RasterFormatsAnswerTheImageOrNameEveryPageFile)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    const std::string data = std::string(VMR_TEST_DATA_DIR) + "/afp/";
    const std::string onePage = data + "fop-image.afp";
    const std::string fivePages = data + "fop-statement5.afp";
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    // The copy gets read rights for everybody, so the service can open it whatever account it runs
    // under. This is the server file that the inputurls requests below name.
    shell("cp " + fivePages + " " + path("data/st.afp") + " && chmod a+r " + path("data/st.afp"));
    const std::string transform = url + "/services/transform";
    // Uploads under the fixed name in.afp and answers the HTTP status. The headers and the body go
    // to head.txt and body.bin, which the next call overwrites, so they must be read before it.
    auto upload = [&](const std::string& input, const std::string& fields) {
        return shell("curl -s -D head.txt -o body.bin -w '%{http_code}' -F 'inputbuffer=@" + input +
                     ";filename=in.afp' " + fields + " " + transform);
    };

    // One page: the picture itself, read by the format's own tool, and the
    // bytes the library gives in memory.
    struct Format {
        const char* name;
        // Compared as the start of the Content-Type value. For pcx that is just "image/", so its
        // subtype is left open.
        const char* type;
        const char* reader;
    } formats[] = {
        {"png", "image/png", "pngcheck -q body.bin"},
        {"jpeg", "image/jpeg", "djpeg body.bin >/dev/null"},
        {"gif", "image/gif", "giftopnm body.bin >/dev/null"},
        {"pcx", "image/", "pcxtoppm body.bin >/dev/null"},
        {"tiff", "image/tiff", "tiffinfo body.bin >/dev/null 2>&1"},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ("200", upload(onePage, std::string("-F outputformat=") + f.name)) << fileText("body.bin");
        std::string head = fileText("head.txt");
        EXPECT_NE(std::string::npos, head.find(std::string("Content-Type: ") + f.type)) << head;
        EXPECT_NE(std::string::npos, head.find(std::string("Content-Disposition: inline; filename=in.afp.") + f.name))
            << head;
        int rc = 0;
        shell(std::string(f.reader) + " 2>/dev/null", &rc);
        EXPECT_EQ(0, rc) << shell("file body.bin");
        std::string answer = fileText("body.bin");
        ASSERT_FALSE(answer.empty());
        // Compared with == inside EXPECT_TRUE, so a difference is reported without printing two
        // binary images. The empty answer is ruled out above, because two empty strings would also
        // be equal.
        EXPECT_TRUE(withoutDate(answer) == withoutDate(libraryBytes(dir, onePage, f.name)));
    }
    // A multi-page TIFF holds every page.
    ASSERT_EQ("200", upload(fivePages, "-F outputformat=tiff"));
    // tiffinfo prints one directory heading per image in the file, so the count is the number of
    // pages.
    EXPECT_EQ("5\n", shell("tiffinfo body.bin 2>/dev/null | grep -c '^TIFF Directory'"));

    // More pages than one answer can carry: refused with the reason, and
    // nothing is written.
    ASSERT_EQ("422", upload(fivePages, "-F responseformat=json -F outputformat=png"));
    std::string status = shell("jq -r .Status body.bin");
    EXPECT_TRUE(std::regex_search(status, std::regex("E003: Invalid request [0-9]+\\. Reason: "))) << status;
    EXPECT_NE(std::string::npos,
              status.find("Reason: Invalid outputmode parameter on transform request: output format png writes one "
                          "file per page and the input has 5 pages, but an answer carries one file; ask for "
                          "outputmode=file, or outputformat=tiff without PageOutput for all pages in one file"))
        << status;
    // The refusal has to come before the first page is written. The output folder has not been
    // used in this test so far, so it must still be completely empty.
    EXPECT_EQ("", shell("ls -A " + out));

    // Files: every page in a file of its own, named in the answer in page
    // order, for a server file and for an upload alike.
    struct PageFormat {
        const char* name;
        // Extra form fields for the format. An empty text has a second meaning at the end of the
        // loop: the first page file is then compared with the library's answer in memory. The TIFF
        // row has a field for one file per page and is left out of that comparison.
        const char* fields;
        const char* extension;
        // The path of the file is appended, so each command ends in a space. The shell accepts the
        // redirections in front of the argument.
        const char* reader;
    } pageFormats[] = {
        {"png", "", ".png", "pngcheck -q "},
        {"jpeg", "", ".jpg", "djpeg >/dev/null "},
        {"tiff", " -F vmr_PageOutput=on", ".tif", "tiffinfo >/dev/null 2>&1 "},
    };
    for (const PageFormat& f : pageFormats) {
        SCOPED_TRACE(f.name);
        const std::string files = out + f.name + "-files/";
        const std::string uploads = out + f.name + "-uploads/";
        // The server file and the upload write to folders of their own, so the files of each can
        // be counted and neither can stand in for the other. The chmod restores the rights that
        // the umask took away.
        for (const std::string& folder : {files, uploads}) {
            ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
            ASSERT_EQ(0, chmod(folder.c_str(), 0777));
        }
        std::string common =
            std::string(" -F responseformat=json -F outputmode=file -F outputformat=") + f.name + f.fields;
        ASSERT_EQ("200", shell("curl -s -o body.bin -w '%{http_code}' -F inputurls=" + path("data/st.afp") + common +
                               " -F outputfilepath=" + files + " " + transform))
            << fileText("body.bin");
        // The answer lists the files separated by commas in page order. It has to be split here,
        // before the upload below overwrites body.bin.
        std::vector<std::string> fromFile = splitNames(shell("jq -j .Filename body.bin"));
        ASSERT_EQ("200", upload(fivePages, common + " -F outputfilepath=" + uploads)) << fileText("body.bin");
        std::vector<std::string> fromUpload = splitNames(shell("jq -j .Filename body.bin"));
        ASSERT_EQ(5u, fromFile.size()) << fileText("body.bin");
        ASSERT_EQ(5u, fromUpload.size()) << fileText("body.bin");
        // The answers name the files, not the server's folders.
        for (size_t page = 0; page < 5; ++page) {
            EXPECT_EQ(std::string::npos, fromFile[page].find('/')) << fromFile[page];
            EXPECT_EQ(std::string::npos, fromUpload[page].find('/')) << fromUpload[page];
            // The folder is put in front after the check that the answer gave bare names. From
            // here on both lists hold full paths.
            fromFile[page] = files + fromFile[page];
            fromUpload[page] = uploads + fromUpload[page];
        }
        EXPECT_EQ("5\n", shell("ls " + files + " | wc -l | tr -d ' '"));
        EXPECT_EQ("5\n", shell("ls " + uploads + " | wc -l | tr -d ' '"));
        for (size_t page = 0; page < 5; ++page) {
            SCOPED_TRACE(page + 1);
            // For the third page (index 2) in PNG this is ".1.3.png". Comparing it by position
            // proves the page order that the answer promises, not just the presence of five files.
            const std::string suffix = ".1." + std::to_string(page + 1) + f.extension;
            EXPECT_EQ(0u, fromFile[page].find(files + "st_")) << fromFile[page];
            EXPECT_EQ(0u, fromUpload[page].find(uploads)) << fromUpload[page];
            // The last occurrence must begin exactly at the length of the name minus that of the
            // ending, which means the name ends with it.
            for (const std::string& name : {fromFile[page], fromUpload[page]})
                EXPECT_EQ(name.size() - suffix.size(), name.rfind(suffix)) << name;
            std::string bytes = withoutDate(fileText(fromFile[page]));
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(bytes == withoutDate(fileText(fromUpload[page])));
            int rc = 0;
            shell(f.reader + fromFile[page], &rc);
            EXPECT_EQ(0, rc);
            // Neighbouring pages must differ. Otherwise five files with the same page under the
            // right names would pass the checks above.
            if (page > 0)
                EXPECT_FALSE(bytes == withoutDate(fileText(fromFile[page - 1])));
        }
        // The first page is what the library gives in memory.
        if (*f.fields == '\0')
            EXPECT_TRUE(fileText(fromFile[0]) == libraryBytes(dir, fivePages, f.name));
    }
    stop();
}

TEST_F(BehindApache, ReadsAddressesOfItsOwnDataFolderWindowByWindow)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    std::string sample = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement40.afp";
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    shell("cp " + sample + " " + path("data/a.afp") + " && chmod a+r " + path("data/a.afp"));
    std::string transform = " -s -o body.txt -w '%{http_code}' " + url +
                            "/services/transform -d outputformat=pdf -d outputmode=file -d responseformat=json";

    // The address gives what the same file on disk gives.
    for (const std::string& input : {url + "/data/a.afp", path("data/a.afp")}) {
        // A leading slash marks the path on disk and anything else the http address. Each result
        // gets its own folder, so the wildcards below match one file each.
        std::string folder = out + (input[0] == '/' ? "local/" : "remote/");
        ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
        ASSERT_EQ(0, chmod(folder.c_str(), 0777));
        EXPECT_EQ("200", shell("curl" + transform + " -d inputurls=" + input + " -d outputfilepath=" + folder))
            << fileText("body.txt");
    }
    // The extracted text is compared, not the bytes of the two PDF files.
    std::string local = shell("pdftotext " + out + "local/*.pdf - | md5sum");
    EXPECT_EQ(local, shell("pdftotext " + out + "remote/*.pdf - | md5sum"));
    // All 40 pages must arrive, although the log lines below show the input being requested again
    // from offsets 12288 and 24576 instead of in a single transfer.
    EXPECT_EQ("40\n", shell("pdfinfo " + out + "remote/*.pdf | awk '/^Pages:/ {print $2}'"));
    // Apache logs a request when it ends, and a window left unread ends
    // when the next one has begun: the requests, in whatever order logged.
    EXPECT_EQ("GET /data/a.afp -\nGET /data/a.afp bytes=12288-\nGET /data/a.afp bytes=24576-\nHEAD /data/a.afp -\n",
              shell("grep ' /data/' " + path("logs/access.log") + " | LC_ALL=C sort"));

    // A missing address is the stream's read failure.
    EXPECT_EQ("422", shell("curl" + transform + " -d inputurls=" + url + "/data/none.afp -d outputfilepath=" + out));
    EXPECT_NE(std::string::npos,
              fileText("body.txt").find("E073: Unable to read data from the stream: File Name: " +
                                        std::regex_replace(url, std::regex("/"), "\\/") + "\\/data\\/none.afp"))
        << fileText("body.txt");
    stop();
}

// A conversion that meets a limit (here the operations of a document whose
// many pages share one content stream) answers its numbered error, and its
// process is not reused: it ends after the answer and mod_fcgid starts a
// fresh one for the next request.
TEST_F(BehindApache, AConversionThatMeetsALimitEndsItsProcess)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    // The line is appended to the file from librarySettings(), whose one section is [Settings], so
    // the key belongs to that section.
    std::ofstream(path("velmora.ini"), std::ios::app) << "PDFInputDocumentOperations=200000\n";
    std::string content;
    // Makes 40,000 operators for the one content stream. At one operation each, the document limit
    // of 200,000 is used up after five of the 200 pages, although no single page comes near it.
    for (int i = 0; i < 20000; ++i)
        content += "q Q\n";
    std::string kids;
    // Objects 1 to 3 are the catalog, the page tree and the shared content, so the pages are
    // numbered 4 to 203. The same order is kept when they are appended to objects below.
    for (int i = 0; i < 200; ++i)
        kids += std::to_string(4 + i) + " 0 R ";
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count 200 >>",
                                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                         "endstream"};
    for (int i = 0; i < 200; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is appended: the cross-reference table
        // points at the first byte of "N 0 obj".
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table has one entry more than there are objects, because it starts with the free entry
    // 0. With 203 objects it reads "0 204", and the Size in the trailer has to be the same number.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // PDF asks for entries of exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter and two characters for the line end. A reader computes positions in the table
        // from that size.
        snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // The folder and the input are made before start(). The result of mkdir is not needed, since a
    // folder that is already there serves as well.
    mkdir(path("data").c_str(), 0777);
    std::ofstream(path("data/pages.pdf"), std::ios::binary) << pdf;
    chmod(path("data/pages.pdf").c_str(), 0644);
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    // The string ends in "inputurls=", so the path is simply added to it.
    const std::string transform = " -s -o body.txt -w '%{http_code}' " + url +
                                  "/services/transform -d outputformat=pdf -d outputmode=file -d responseformat=json"
                                  " -d outputfilepath=" + out + " -d inputurls=";
    EXPECT_EQ("422", shell("curl" + transform + path("data/pages.pdf")));
    EXPECT_NE(std::string::npos, fileText("body.txt").find("E234: Page ")) << fileText("body.txt");
    EXPECT_NE(std::string::npos, fileText("body.txt").find("PDFInputDocumentOperations")) << fileText("body.txt");
    std::string text;
    // The process ends after its answer, so curl may return before the last line is in the log.
    // The loop allows 5 seconds for it.
    for (int i = 0; i < 50 && (text = fileText("server.log")).find("Process terminated.") == std::string::npos; ++i)
        usleep(100000);
    EXPECT_NE(std::string::npos, text.find("A conversion met a limit of time or memory. Terminating the process."))
        << text;
    EXPECT_NE(std::string::npos, text.find("Process terminated.")) << text;
    // The next request finds a fresh process.
    EXPECT_EQ("200", shell("curl -s -o body.txt -w '%{http_code}' '" + url + "/services/version'"))
        << fileText(path("logs/error.log")) << fileText("server.log");
    stop();
}

// Hostile requests behind Apache, as plain HTTP clients send them: each is
// refused with its numbered error before anything is written, and neither the
// working folder nor a folder outside the configured ones changes.
class HostileBehindApache : public BehindApache {
protected:
    // The arguments of a multipart body of fields and one upload named
    // inputbuffer, whose file name goes into the header as given (NUL and
    // all); send() writes the body when it sends the request.
    std::string multipart(const std::vector<std::pair<std::string, std::string>>& fields,
                          const std::string& fileName)
    {
        // send() names this boundary in its header, and the test for arbitrary bytes inserts a
        // part that starts with it. A change here has to be made in both places too.
        const std::string boundary = "vmrHostile0123";
        std::string body;
        for (const auto& f : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.first + "\"\r\n\r\n" +
                    f.second + "\r\n";
        // The upload's content is the member statement as it is at this moment. A test that wants
        // to send something else must change statement before it calls this function. The file
        // name is put between the quotes unescaped, so a row can send a quote, a path or a zero
        // byte.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"inputbuffer\"; filename=\"" + fileName +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + statement + "\r\n--" + boundary + "--\r\n";
        // The marker in front tells send() that this is a body and not a piece of a curl command.
        return kMultipart + body;
    }
    // The HTTP status; the answer's body is in client/answer.json.
    std::string send(const std::string& route, std::string arguments)
    {
        // Arguments that start with the marker are a multipart body, and everything else goes onto
        // the command line as it is. The marker holds a zero byte, which a usable shell argument
        // cannot contain, so the two cannot be confused.
        if (arguments.compare(0, kMultipart.size(), kMultipart) == 0) {
            // The body travels through a file because a command line would end at the first zero
            // byte. --data-binary sends the file unchanged, where -d would drop its line breaks
            // and so destroy the multipart form.
            std::ofstream(path("client/body.bin"), std::ios::binary) << arguments.substr(kMultipart.size());
            arguments = " -H 'Content-Type: multipart/form-data; boundary=vmrHostile0123' --data-binary @" +
                        path("client/body.bin");
        }
        // No "Expect: 100-continue": curl would wait a second for every body.
        return shell("curl -s -H 'Expect:' -o " + path("client/answer.json") + " -w '%{http_code}' " + url +
                     "/services/" + route + arguments);
    }
    // Names, kinds and contents of everything the service could touch: the
    // working folder with the configured and the other folders below it,
    // but not Apache's own files, the service's log or the client's.
    std::string snapshot()
    {
        // The first list gives name, kind and link target of each entry, the second a checksum of
        // each regular file. Both are sorted, so two equal folders give equal text. A file that
        // was added, removed, changed or turned into a link makes a difference.
        return shell("cd " + std::string(dir) + " && find . \\( -path ./logs -o -path ./fcgid -o -path ./client -o " +
                     "-path ./server.log \\) -prune -o -printf '%p %y %l\\n' | sort && find . \\( -path ./logs -o " +
                     "-path ./fcgid -o -path ./client -o -path ./server.log \\) -prune -o -type f -print0 | sort -z | " +
                     "xargs -0 md5sum");
    }
    // The service as the README sets it up: the installed velmora.ini in its
    // working folder (OutputFilePath=., LogPath=.), server files in data/,
    // file output below x/out/ (beside x/outside/) and the scripts in
    // scripts/; no host of the loopback is allowed. Answers x/out/.
    std::string installedSettings()
    {
        const std::string config = std::string(VMRSERVER_SCRIPTS) + "/../../config/";
        // The order matters, as x must exist before the folders in it. The client folder is made
        // here too, and send() writes its body and answer there, so this function has to run
        // before the first request.
        for (const char* folder : {"x", "x/out", "x/outside", "scripts", "client"}) {
            if (mkdir(path(folder).c_str(), 0777) != 0 || chmod(path(folder).c_str(), 0777) != 0)
                return std::string();
        }
        if (system(("cp " + config + "velmora.ini " + path("velmora.ini") + " && cp " + config + "html.pm " +
                    path("scripts/html.pm"))
                       .c_str()) != 0)
            return std::string();
        // No AllowedHost line is written, in contrast to librarySettings(), and that is what makes
        // addresses on the loopback refused. The input folder is named here but not made: a test
        // that puts files into it before start() makes it itself.
        std::ofstream(path("vmrserver.prop")) << "InputFolder: " << path("data") << "\nOutputFolder: " << path("x/out")
                                              << "\nScriptFolder: " << path("scripts") << "\n";
        return path("x/out") + "/";
    }
    // Filled by the test from start(). send() uses it for each request and does not check it for
    // being empty.
    std::string url;
    // The bytes that multipart() puts into the upload. Tests exchange it for a moment to send
    // another document and then put the old one back.
    std::string statement;
    // The length is given because the text contains a zero byte. Without it the string would stop
    // after the 9 letters, and ordinary arguments that begin with that word would be taken for a
    // body.
    const std::string kMultipart = std::string("multipart\0", 10);
};

// Takes a picture of the working folder, sends a long list of requests that must be refused, and
// compares the picture at the end. One request that writes, renames or removes anything in between
// fails the test, even if its own answer was right.
TEST_F(HostileBehindApache, AreRefusedAndChangeNothing)
{
    std::string out = installedSettings();
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(0, mkdir(path("data").c_str(), 0777));
    std::ofstream(path("data/a.afp")) << fileText(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
    ASSERT_EQ(0, symlink("/etc/passwd", path("data/passwd").c_str()));
    statement = fileText(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
    ASSERT_FALSE(statement.empty());
    // Folders the service must leave alone, writable by anybody.
    for (const char* folder : {"elsewhere", "tmp"}) {
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0777));
        ASSERT_EQ(0, chmod(path(folder).c_str(), 0777));
    }
    std::ofstream(path("elsewhere/keep.txt")) << "keep\n";
    // Rows below send upload names such as "a,victim.txt". If the comma were read as a list, this
    // file would be its second entry, so its content is checked at the end.
    std::ofstream(path("victim.txt")) << "victim\n";
    // A link inside the allowed output folder that leads out of it. Its path begins with the
    // permitted folder, so comparing the text would let it pass, and just following the link shows
    // where it goes.
    ASSERT_EQ(0, symlink(path("elsewhere").c_str(), (out + "link").c_str()));
    // The variable is set around start() alone. The script inherits it, and later tests in the
    // same process do not.
    setenv("VMR_RIG_TMPDIR", path("tmp").c_str(), 1);
    url = start();
    unsetenv("VMR_RIG_TMPDIR");
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    // The first request starts the service, which makes its folders.
    ASSERT_EQ("200", send("version", ""));
    // Taken after the first request, because starting the service makes folders that would
    // otherwise count as changes.
    const std::string before = snapshot();

    typedef std::vector<std::pair<std::string, std::string>> Fields;
    const Fields fileOut = {{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out},
                            {"vmr_FileCreationMode", "DOC"}, {"responseformat", "json"}};
    // The extra fields are added behind the basic ones and replace nothing. A row that gives
    // outputfilepath again therefore sends both values, the permitted one first, and the request
    // must still be refused for the second.
    auto with = [&](Fields fields, const Fields& more) {
        fields.insert(fields.end(), more.begin(), more.end());
        return fields;
    };
    const std::string form = " -d responseformat=json -d outputformat=ascii -d outputmode=file";
    struct Case {
        std::string route;
        std::string arguments;
        // A part of the Status text that must appear in the answer. It names the parameter at
        // fault, so a row cannot pass by being refused for some other reason.
        std::string reason;
    };
    const std::string name = "Invalid inputbuffer parameter on transform request: ";
    const std::string outside = "not in a folder the service allows";
    // Each row must end in 422 with its reason. Where a name contains a zero byte, the string is
    // built with its length: "a", the zero and "/../x.afp" make 11 bytes, and without the number
    // only the "a" would be sent.
    const Case cases[] = {
        // Upload names that the cache would take for a list or a path.
        {"transform", multipart(fileOut, "a,victim.txt"), name},
        {"transform", multipart(with(fileOut, {{"server_log_level", "debug"}, {"server_dump_request", "on"}}),
                                "b,victim.txt"),
         name},
        {"transform", multipart(fileOut, "a\\\"b.afp"), name},
        {"transform", multipart(fileOut, "../../x.afp"), name},
        {"transform", multipart(fileOut, "sub/x.afp"), name},
        {"transform", multipart(fileOut, ".."), name},
        {"transform", multipart(fileOut, std::string("a\0/../x.afp", 11)), name},
        // Output folders outside the configured one.
        {"transform", multipart(with(fileOut, {{"outputfilepath", dir}}), "s.afp"), "Invalid outputfilepath"},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=" + dir,
         "Invalid outputfilepath parameter on transform request: " + outside},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=/",
         "Invalid outputfilepath"},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=" + out + "..",
         "Invalid outputfilepath"},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=..",
         "Invalid outputfilepath"},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=" + out + "link",
         "Invalid outputfilepath"},
        {"transform", form + " --data-urlencode inputurls=" + path("data/a.afp") + " -d outputfilepath=" + out +
                          "link/new",
         "Invalid outputfilepath"},
        // Names and extensions of code and configuration.
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "\"x\""}, {"vmr_CustomFileExtension", "pm"}}),
                                "s.afp"),
         "Invalid vmr_CustomFileExtension parameter on transform request: "},
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "\"mod_vmr\""},
                                               {"vmr_CustomFileExtension", "prop"}}),
                                "s.afp"),
         "Invalid vmr_CustomFileExtension"},
        {"transform", multipart(with(fileOut, {{"vmr_settings_CustomFileExtension", "INI"}}), "s.afp"),
         "Invalid vmr_settings_CustomFileExtension"},
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "\"../mod_vmr\""}}), "s.afp"),
         "Invalid vmr_FilenamePattern"},
        {"transform", multipart(with(fileOut, {{"vmr_FileCreationMode", "DOC_COLD"},
                                               {"vmr_ScriptProcedure", out + "x.pm"}}),
                                "s.afp"),
         "Invalid vmr_ScriptProcedure parameter on transform request: names code or configuration of the service"},
        {"transform", multipart(with(fileOut, {{"vmr_pdfoutput_Attachments", "[{\"filename\":\"/etc/passwd\"}]"}}),
                                "s.afp"),
         "Invalid vmr_pdfoutput_Attachments"},
        {"transform", multipart(with(fileOut, {{"vmr_ResPath", "/etc"}}), "s.afp"), "Invalid vmr_ResPath"},
        {"transform", multipart(with(fileOut, {{"LogPath", dir}}), "s.afp"), "Invalid LogPath"},
        // Server files outside the input folder.
        {"transform", form + " -d inputurls=/etc/passwd -d outputfilepath=" + out,
         "Invalid inputurls parameter on transform request: " + outside},
        {"transform", form + " -d inputurls=" + path("velmora.ini") + " -d outputfilepath=" + out,
         "Invalid inputurls"},
        {"transform", form + " -d inputurls=" + path("data/../victim.txt") + " -d outputfilepath=" + out,
         "Invalid inputurls"},
        {"transform", form + " -d inputurls=file:///etc/passwd -d outputfilepath=" + out,
         "Invalid inputurls parameter on transform request: file addresses are not taken"},
        {"transform", form + " -d inputurls=" + url + "/data/a.afp,/etc/passwd -d outputfilepath=" + out,
         "Invalid inputurls parameter on transform request: " + outside},
        {"transform", form + " -d vmr_InputFormat=html -d inputurls=gopher://127.0.0.1/x,http://127.0.0.1/y",
         "Invalid inputurls"},
        // Job ids that are no file name.
        {"asyncTransform", form + " --data-urlencode jobid=a/b -d inputurls=" + path("data/a.afp"),
         "Invalid JobId parameter on asynchronous transform request"},
        {"asyncTransform", form + " -d jobid=.. -d inputurls=" + path("data/a.afp"),
         "Invalid JobId parameter on asynchronous transform request"},
        {"asyncTransform", form + " -d jobid= -d inputurls=" + path("data/a.afp"),
         "Missing or empty JobId parameter on asynchronous transform request"},
        {"getStatus", " -G -d responseformat=json --data-urlencode jobid=a/b",
         "Invalid JobId parameter on GetStatus request"},
        // Output formats the service does not know.
        {"transform", multipart({{"outputformat", "text"}, {"responseformat", "json"}}, "s.afp"),
         "Invalid outputformat parameter on transform request: unknown output format (text)"},
        {"transform", multipart({{"outputformat", "../pm"}, {"responseformat", "json"}}, "s.afp"),
         "Invalid outputformat"},
        // The first request of the two-request chain: a Perl package that
        // would be written as ./velmora.pm.
        {"transform",
         multipart({{"outputmode", "file"}, {"outputformat", "ascii"}, {"vmr_FileCreationMode", "DOC"},
                    {"vmr_FilenamePattern", "\"velmora\""}, {"vmr_CustomFileExtension", "pm\n"}, {"responseformat", "json"}},
                   "package.pdf"),
         "Invalid vmr_CustomFileExtension parameter on transform request: the value holds a control character"},
        // Output folders compared by whole steps: x/out lists no x/outside.
        {"transform", multipart(with(fileOut, {{"outputfilepath", path("x/outside")}}), "s.afp"),
         "Invalid outputfilepath parameter on transform request: " + outside},
        {"transform", multipart(with(fileOut, {{"outputfilepath", path("x/out") + "side/new"}}), "s.afp"),
         "Invalid outputfilepath parameter on transform request: " + outside},
        // Patterns the library would refuse.
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "\"%s\",TIMESTAMP:%D"}}), "s.afp"),
         "Invalid vmr_FilenamePattern parameter on transform request: a file name may not name a folder"},
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "\"x%n\""}}), "s.afp"),
         "Invalid vmr_FilenamePattern parameter on transform request: the conversion %n"},
    };
    std::vector<Case> controlled;
    // Every path, name and extension parameter with a trailing control
    // character: refused by name before anything is read or written.
    for (const auto& v : svrNamingParameters(out, path("data") + "/")) {
        // Five control characters are tried behind an otherwise acceptable value of each naming
        // parameter. The form has just three other fields, so the reason can name no other
        // parameter.
        for (const char* control : {"\n", "\r", "\t", "\v", "\f"}) {
            Fields fields = {{"outputformat", "ascii"}, {"outputmode", "file"}, {"responseformat", "json"}};
            fields.emplace_back(v.first, v.second + control);
            controlled.push_back({"transform", multipart(fields, "s.afp"),
                                  "Invalid " + v.first + " parameter on transform request: the value holds a control "
                                                         "character"});
        }
    }
    // The same five characters in percent form, for requests sent as url-encoded fields. There the
    // service has to decode the value before it can see them.
    for (const char* control : {"%0A", "%0D", "%09", "%0B", "%0C"}) {
        controlled.push_back({"transform", form + " -d inputurls=" + path("data/a.afp") + control,
                              "Invalid inputurls parameter on transform request: the value holds a control character"});
        controlled.push_back({"asyncTransform", form + " -d jobid=J7 -d inputurls=" + path("data/a.afp") +
                                                    " -d statuscallback=http://127.0.0.1:9/cb" + control,
                              "Invalid statuscallback parameter on transform request: the value holds a control "
                              "character"});
    }
    // The limits of a conversion's time and memory are the server's: a field
    // that would switch one off (0) or lift it far is refused by its name.
    for (const char* limit : {"PDFInputPageOperations", "PDFInputPageSeconds", "PDFInputDocumentOperations",
                              "PDFInputDocumentSeconds", "ConversionMemoryMB", "ImageMaxCacheSize"}) {
        // Each limit can be written in three ways, and each of these is tried with 0 and with a
        // very large value. Six limits, three spellings and two values make 36 requests.
        for (const std::string& field :
             {std::string("vmr_") + limit, std::string("vmr_settings_") + limit, std::string(limit)}) {
            for (const char* value : {"0", "2000000000"}) {
                controlled.push_back({"transform", multipart(with(fileOut, {{field, value}}), "s.afp"),
                                      "Invalid " + field + " parameter on transform request: a limit of the server, "
                                                           "which only its own settings set"});
            }
        }
    }
    // The rows written by hand are put in front, so a single loop judges them and the generated
    // ones by the same rule.
    controlled.insert(controlled.begin(), std::begin(cases), std::end(cases));
    for (const Case& c : controlled) {
        EXPECT_EQ("422", send(c.route, c.arguments)) << c.reason << "\n" << fileText(path("client/answer.json"));
        // jq prints the status and the return code on lines of their own. That is why the code is
        // searched as -3 between two newlines: a -3 inside the message would not match.
        std::string status = shell("jq -r '.Status, .ReturnCode' " + path("client/answer.json"));
        EXPECT_TRUE(std::regex_search(status, std::regex("E003: Invalid request [0-9]+\\. Reason: ")) &&
                    status.find(c.reason) != std::string::npos && status.find("\n-3\n") != std::string::npos)
            << c.route << " " << c.reason << "\n" << status;
    }
    // The comparison comes after the whole list, so it covers all refused requests at once. The
    // log folders and the client's folder are left out of the picture, as they change with each
    // request.
    EXPECT_EQ(before, snapshot());
    EXPECT_EQ("victim\n", fileText(path("victim.txt")));

    // A client's debug level is not taken: an upload cached for the library
    // leaves nothing behind, and the service says why it ran at its own level.
    EXPECT_EQ("200", send("transform", multipart(with(fileOut, {{"server_log_level", "debug"}}), "s.afp")))
        << fileText(path("client/answer.json"));
    EXPECT_EQ("", shell("ls -A " + path("tmp")));
    stop();
    std::string log = fileText(path("server.log"));
    EXPECT_NE(std::string::npos, log.find("Ignored the request's server_log, server_log_level and "
                                          "server_dump_request"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("Caching input buffer as ")) << log;
}

// Looks at the requests that are accepted: where their files go, which scripts they run and which
// addresses they reach. The folder is compared before and after, without the places where the
// service is meant to write.
TEST_F(HostileBehindApache, ReachNothingInsideRunNoScriptOfTheirsAndWriteOnlyTheOutputFolder)
{
    std::string out = installedSettings();
    ASSERT_FALSE(out.empty());
    statement = fileText(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
    // Scripts in the working folder, as the first request of the chain would
    // have written them, and the script folder's own: each leaves its mark.
    for (const char* script : {"velmora.pm", "html.pm"})
        std::ofstream(path(script)) << "BEGIN { open(my $f, '>', '" << path("ran-working-folder") << "'); close($f); }\n1;\n";
    // This script leaves its mark when its initialize is called, while the two above do so in a
    // BEGIN block, which Perl runs as soon as it loads the file. A script from the working folder
    // would thus betray itself even if none of its functions were called.
    std::ofstream(path("scripts/velmora.pm"))
        << "sub initialize { open(my $f, '>', '" << path("ran-script-folder") << "'); close($f); return 0; }\n"
        << "sub initializeDoc { 0 } sub initializePage { 0 } sub velmora { 0 }\n"
        << "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n1;\n";
    // A listener of the loopback that no request may reach.
    ASSERT_EQ(0, mkdir(path("inside").c_str(), 0777));
    std::ofstream(path("inside/secret.txt")) << "Inside secret\n";
    svrHttpFolder inside(path("inside"), false);
    ASSERT_TRUE(inside.running());
    const std::string insidePort = inside.url("").substr(17, inside.url("").size() - 18);
    // The page was made for the client and is sent as an upload. Its frame points at the listener,
    // so the request to the inside would come from the converter and not from an address given in
    // a field.
    std::ofstream(path("client/frames.html")) << "<html><body><p>Framing page</p><iframe src=\"" << inside.url("secret.txt")
                                              << "\"></iframe></body></html>\n";
    url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    ASSERT_EQ("200", send("version", ""));
    // Everything but the output folder, the service's own folder (job files,
    // the library's error files), Apache's files and the client's.
    auto working = [&] {
        // Like snapshot(), but without the output folder, the job folder and the listener's
        // folder, since accepted requests may write there. It compares checksums of regular files
        // and leaves out links and empty folders.
        return shell("cd " + std::string(dir) + " && find . \\( -path ./logs -o -path ./fcgid -o -path ./client -o -path "
                     "./server.log -o -path ./x/out -o -path ./inside -o -path ./services \\) -prune -o -type f -print0 | "
                     "sort -z | xargs -0 md5sum");
    };
    const std::string before = working();
    typedef std::vector<std::pair<std::string, std::string>> Fields;
    // Has no outputfilepath on purpose, so the service has to choose the folder itself.
    const Fields fileOut = {{"outputformat", "ascii"}, {"outputmode", "file"}, {"responseformat", "json"}};
    auto status = [&] { return shell("jq -r .Status " + path("client/answer.json")); };

    // File output without outputfilepath: the output folder, never ".".
    EXPECT_EQ("200", send("transform", multipart(fileOut, "s.afp"))) << status();
    EXPECT_NE("", shell("grep -l 'Fifth page.' " + out + "*.txt"));
    // A PDF upload in file mode without a file creation mode.
    std::string pdf = fileText(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-letter.pdf");
    // multipart() uploads whatever statement holds, so the PDF is swapped in for one request. The
    // second swap brings the AFP document back, and the requests after it depend on that.
    std::swap(statement, pdf);
    EXPECT_EQ("200", send("transform", multipart(fileOut, "letter.pdf"))) << status();
    EXPECT_NE("", shell("grep -l 'Quarterly statement' " + out + "*.txt"));
    std::swap(statement, pdf);
    // The second request of the chain: its mode and format select scripts
    // of the script folder only.
    Fields cold = fileOut;
    // This mode makes the library run a script. A script named velmora.pm lies in both folders,
    // and the marks checked below show which of the two was used.
    cold.emplace_back("vmr_FileCreationMode", "DOC_COLD");
    EXPECT_EQ("200", send("transform", multipart(cold, "s.afp"))) << status();
    Fields html = {{"outputformat", "html"}, {"outputmode", "file"}, {"responseformat", "json"}};
    EXPECT_EQ("200", send("transform", multipart(html, "s.afp"))) << status();
    EXPECT_NE("", shell("grep -l 'Fifth page.' " + out + "*.html"));
    // Both marks are needed. The first proves that a script ran at all, without which the absence
    // of the second would say nothing.
    EXPECT_EQ(0, access(path("ran-script-folder").c_str(), F_OK));
    EXPECT_NE(0, access(path("ran-working-folder").c_str(), F_OK));
    // The mark lies directly in the working folder, where working() counts it. It has to go before
    // the comparison at the end, or the allowed script would look like a change.
    unlink(path("ran-script-folder").c_str());

    // The inside of the network: a page's frame, an input address, an HTML
    // page's address, a status callback and a Host header naming the
    // listener's port.
    std::string page = statement;
    // From here the upload is the page with the frame. The AFP document is kept in page and put
    // back after the request.
    statement = fileText(path("client/frames.html"));
    EXPECT_EQ("422", send("transform", multipart({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"},
                                                  {"responseformat", "json"}},
                                                 "frames.html")));
    EXPECT_NE(std::string::npos, status().find("HttpErrorCode: 403")) << status();
    statement = page;
    const std::string form = " -d responseformat=json -d outputformat=ascii -d outputmode=file";
    EXPECT_EQ("422", send("transform", form + " -d inputurls=" + inside.url("secret.txt")));
    EXPECT_NE(std::string::npos, status().find("the address lies in the service's own network")) << status();
    EXPECT_EQ("422", send("transform", " -d responseformat=json -d outputformat=pdf -d vmr_InputFormat=html -d "
                                       "inputurls=" + inside.url("secret.txt")));
    // The job is given a missing input so that it ends quickly with an error, which would also
    // trigger the callback. The Host header names the listener's port: a service that re-posted
    // the job to that address would reach the listener. The status is 200 because the front door
    // answers before the job runs.
    EXPECT_EQ("200", send("asyncTransform", form + " -d jobid=J1 -d inputurls=" + path("data/none.afp") +
                                                " -d statuscallback=" + inside.url("status/200") + " -H 'Host: 127.0.0.1:" +
                                                insidePort + "'"))
        << status();
    std::string job;
    // Waits up to 30 seconds for the error record. A file that is not there yet gives an empty
    // text, and the loop goes on.
    for (int i = 0; i < 300 && (job = shell("cat " + path("services/vmrserver/J1_error") + " 2>/dev/null")).empty(); ++i)
        usleep(100000);
    EXPECT_NE(std::string::npos, job.find("E100: VMR Module Error: ")) << job;
    // The job has ended, but a callback could still be on its way. Half a second gives it the
    // chance to arrive, so that the empty list of requests means something.
    usleep(500000);
    EXPECT_EQ("", inside.requests());

    // A refused pattern under 20 requests at once: each is refused, none
    // writes a file.
    const std::string files = shell("ls " + out);
    // Twenty curls run side by side and the shell waits for them. Each prints its status on a line
    // of its own, so the number of newlines is the number of requests that came back.
    std::string concurrent = shell("for i in $(seq 20); do curl -s -o /dev/null -w '%{http_code}\\n' " + url +
                                   "/services/transform -F 'inputbuffer=@" + std::string(VMR_TEST_DATA_DIR) +
                                   "/afp/fop-statement5.afp;filename=s$i.afp' -F outputformat=ascii -F outputmode=file" +
                                   " -F 'vmr_FilenamePattern=\"x%n\"' & done; wait");
    EXPECT_EQ(20u, std::count(concurrent.begin(), concurrent.end(), '\n'));
    // Looks for a character other than 4, 2 and newline, so a status such as 200 or 500 is found
    // wherever it stands among the twenty.
    EXPECT_EQ(std::string::npos, concurrent.find_first_not_of("422\n")) << concurrent;
    EXPECT_EQ(files, shell("ls " + out));
    EXPECT_EQ("", shell("ls -A " + path("x/outside")));
    // Covers everything this test has sent since the start, the accepted conversions as well as
    // the refused requests.
    EXPECT_EQ(before, working());
    stop();
}

// A listener no request may reach: connections the kernel completes wait in
// its queue, so connections() counts every one made, accepted or not.
class Trap {
public:
    // An address that cannot be parsed or bound leaves fd at -1, and running() then answers false.
    // No exception is thrown, so the caller has to ask.
    explicit Trap(const std::string& address)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
            return;
        // Non-blocking, so that connections() finds an empty queue instead of waiting in accept.
        // Close-on-exec keeps the socket out of the shells and the Apache started later, which
        // would otherwise hold the port open after this object is gone.
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        socklen_t length = sizeof a;
        // The port in the address is 0, so the kernel chooses one, and getsockname writes it into
        // the same structure for the lines below. The steps stop at the first failure, and the
        // socket is then closed and marked as absent.
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            if (fd >= 0)
                close(fd);
            fd = -1;
            return;
        }
        // Set once everything has succeeded. A port of 0 and an empty host mean that there is no
        // listener.
        port = ntohs(a.sin_port);
        host = address;
    }
    ~Trap()
    {
        if (fd >= 0)
            close(fd);
    }
    // The object owns its descriptor. A copy would close the same number a second time, perhaps
    // after it had been given to another file.
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;
    bool running() const { return fd >= 0; }
    std::string at() const { return host + ":" + std::to_string(port); }
    // Takes the waiting connections out of the queue and counts them until accept4 finds none. The
    // count is therefore of those since the last call, and a second call right after the first
    // gives 0.
    int connections()
    {
        int n = 0;
        for (int c; (c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n)
            close(c);
        return n;
    }
    int port = 0;
    std::string host;

private:
    int fd = -1;
};

// An IPv4 address of one of the machine's interfaces outside the loopback;
// empty when it has none.
std::string ownAddress()
{
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return std::string();
    std::string found;
    // Stops at the first address that fits, so a machine with several gives the same one as long
    // as its list of interfaces keeps its order.
    for (ifaddrs* i = all; i != nullptr && found.empty(); i = i->ifa_next) {
        // An interface may have no address, in which case the pointer is null, so this is asked
        // before the family is read. Interfaces that are down or belong to the loopback are passed
        // over.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0 ||
            (i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        char text[INET_ADDRSTRLEN] = {0};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        // An address of the 127 network can also be set on an ordinary interface. It would still
        // be the loopback, so it is judged by its text as well as by the flag.
        if (strncmp(text, "127.", 4) != 0)
            found = text;
    }
    // The list is released after the chosen address has been copied into found as text.
    freeifaddrs(all);
    return found;
}

// The installed settings, a loopback listener and one on the machine's own
// address: pages, inputs, callbacks and sockets of pages reach neither; jobs
// claim their ids; answers say what was written.
TEST_F(HostileBehindApache, ReachNoListenerOfTheMachineAndAnswerWhatWasWritten)
{
    std::string out = installedSettings();
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(0, mkdir(path("data").c_str(), 0777));
    statement = fileText(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
    std::ofstream(path("data/a.afp")) << statement;
    Trap loopback("127.0.0.1");
    ASSERT_TRUE(loopback.running());
    const std::string own = ownAddress();
    // Null when the machine has no address outside the loopback. Each later use asks for it first,
    // so the test still runs there with fewer checks.
    std::unique_ptr<Trap> mine(own.empty() ? nullptr : new Trap(own));
    if (!mine)
        std::cout << "[ NOTE     ] the machine has no address outside the loopback: the own-address rows are skipped\n";
    // Error records of failed runs: the folder keeps three. Processes
    // enough that ten requests at once are served at once.
    setenv("VMR_RIG_ENV", "VMRSERVER_MAX_ERROR_FILES=3", 1);
    setenv("VMR_RIG_PROCESSES", "12", 1);
    url = start();
    // The variables are taken back as soon as the script has read them, so no other test inherits
    // the smaller limit or the larger number of processes.
    unsetenv("VMR_RIG_ENV");
    unsetenv("VMR_RIG_PROCESSES");
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    ASSERT_EQ("200", send("version", ""));
    auto status = [&] { return shell("jq -r .Status " + path("client/answer.json")); };
    // jq fails on text that is not JSON, and its exit status is the answer. It looks at the last
    // answer, so it must be called before the next request.
    auto validJson = [&] {
        int rc = 0;
        shell("jq -e . " + path("client/answer.json") + " >/dev/null", &rc);
        return rc == 0;
    };
    const std::string refused = "the address lies in the service's own network";

    // Pages whose sockets, frames and images go to the listeners: scripts
    // are off, the rest goes through the proxy and is refused.
    std::vector<std::string> targets = {loopback.at(), "2130706433:" + std::to_string(loopback.port)};
    if (mine)
        targets.push_back(mine->at());
    for (const std::string& target : targets) {
        std::string page = statement;
        // The script tries three ways out and then writes the word "reached" into the page.
        // Finding no such word in the PDF shows that the script did not run, which the absence of
        // connections alone would not prove.
        statement = "<html><body><p>Socket page</p><script>var w = new WebSocket('ws://" + target +
                    "/'); var s = new WebSocket('wss://" + target + "/'); var x = new XMLHttpRequest(); "
                    "x.open('GET', 'http://" + target + "/x', false); try { x.send(); } catch (e) {} "
                    "document.write('<p>reached ' + x.status + '</p>');</script></body></html>\n";
        // The page itself is harmless text and must be converted. No responseformat is sent, so
        // answer.json holds the PDF despite its name, and pdftotext reads it from there.
        EXPECT_EQ("200", send("transform", multipart({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"}}, "ws.html")))
            << target << " " << fileText(path("client/answer.json"));
        EXPECT_EQ(std::string::npos, shell("pdftotext " + path("client/answer.json") + " -").find("reached"));
        statement = "<html><body><p>Framing page</p><iframe src=\"http://" + target + "/f\"></iframe><img src=\"http://" +
                    target + "/i.png\"></body></html>\n";
        // A frame and an image that cannot be loaded make the whole request fail, unlike the
        // script above, which is merely left out.
        EXPECT_EQ("422", send("transform", multipart({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"},
                                                      {"responseformat", "json"}},
                                                     "frames.html")))
            << target;
        EXPECT_NE(std::string::npos, status().find("HttpErrorCode: 403")) << target << " " << status();
        // The AFP document goes back into statement, so that the next round saves the right one
        // and the uploads after the loop send it.
        statement = page;
    }
    if (mine) {
        // An input address and an HTML page's address on the own address:
        // refused alike whether anything listens there or not.
        const std::string form = " -d responseformat=json -d outputformat=ascii -d outputmode=file";
        EXPECT_EQ("422", send("transform", form + " -d inputurls=http://" + mine->at() + "/a.afp"));
        const std::string open = status();
        EXPECT_NE(std::string::npos, open.find(refused)) << open;
        int closedPort = 0;
        {
            // Opens a listener to learn a port that was free and closes it at the end of the
            // block. The request after it then goes to a port of the same address where nothing
            // listens.
            Trap closing(own);
            closedPort = closing.port;
        }
        EXPECT_EQ("422", send("transform", form + " -d inputurls=http://" + own + ":" + std::to_string(closedPort) +
                                               "/a.afp"));
        // The request number and the port necessarily differ, so they are cut out of both
        // messages. What is left must be equal: the answer may not tell a caller whether something
        // listens at an address of the machine.
        EXPECT_EQ(std::regex_replace(open, std::regex("ReqId=[0-9]+|:[0-9]+/"), ""),
                  std::regex_replace(status(), std::regex("ReqId=[0-9]+|:[0-9]+/"), ""));
        EXPECT_EQ("422", send("transform", " -d responseformat=json -d outputformat=pdf -d vmr_InputFormat=html -d "
                                           "inputurls=http://" + mine->at() + "/p.html"));
        // A job's status callback to the own address is refused; the job is done.
        EXPECT_EQ("200", send("asyncTransform", form + " -d jobid=OWN1 -d inputurls=" + path("data/a.afp") +
                                                    " -d statuscallback=http://" + mine->at() + "/status"))
            << status();
        std::string job;
        // The job must be recorded as done even though its callback was refused. The loop gives it
        // up to 30 seconds.
        for (int i = 0; i < 300 && (job = shell("cat " + path("services/vmrserver/OWN1_done") + " 2>/dev/null")).empty(); ++i)
            usleep(100000);
        EXPECT_NE(std::string::npos, job.find("Status:\"Done\"")) << job;
    }

    // Ten requests at once with one new job id: one starts, nine are refused
    // at once; the one job runs.
    std::string ten = shell("for i in $(seq 10); do curl -s -o " + path("client/ten-$i.json") +
                            " -w '%{http_code}\\n' " + url + "/services/asyncTransform -d jobid=TEN -d responseformat=json"
                            " -d outputformat=ascii -d outputmode=file -d inputurls=" + path("data/a.afp") +
                            " & done; wait");
    // The number of answers is checked first, because with fewer than ten the count of successes
    // proves nothing. In that case -1 takes its place and the comparison with 1 fails.
    EXPECT_EQ(1, std::count(ten.begin(), ten.end(), '\n') == 10 ? std::stoi(shell("printf '" + ten + "' | grep -c '^200$'"))
                                                                : -1)
        << ten;
    // grep -l prints each file name once, so the count is the number of refused requests. Together
    // with the single 200 it accounts for all ten.
    EXPECT_EQ("9\n", shell("grep -l 'the job id is in use' " + path("client/ten-*.json") + " | wc -l")) << ten;
    std::string done;
    for (int i = 0; i < 300 && (done = shell("cat " + path("services/vmrserver/TEN_done") + " 2>/dev/null")).empty(); ++i)
        usleep(100000);
    EXPECT_NE(std::string::npos, done.find("Status:\"Done\"")) << done;
    // After the job the folder may hold records of finished jobs and the log folder. A claim, a
    // working file or an error record of one of the nine refused requests would show up here.
    EXPECT_EQ("", shell("ls " + path("services/vmrserver") + " | grep -v '_done$' | grep -v '^log$'"));
    // The Started answer names the service's own address, not a Host header.
    EXPECT_EQ("200", send("asyncTransform", " -H 'Host: elsewhere.example:81' -d responseformat=json -d jobid=HOST1 "
                                            "-d outputformat=ascii -d outputmode=file -d inputurls=" + path("data/a.afp")));
    EXPECT_EQ(std::string::npos, status().find("elsewhere")) << status();
    EXPECT_NE(std::string::npos, status().find(url + "/services/getStatus?jobid=HOST1")) << status();
    // The next section compares the output folder before and after a request. This job writes
    // there too, so it has to be finished first, or its file could appear in between and look like
    // the work of the refused GET.
    for (int i = 0; i < 300 && access(path("services/vmrserver/HOST1_done").c_str(), F_OK) != 0; ++i)
        usleep(100000);

    // Answers true to what was written.
    const std::string plain = " -d responseformat=json -d outputformat=ascii -d outputmode=file -d inputurls=" +
                              path("data/a.afp");
    // A transform by GET runs nothing.
    const std::string files = shell("ls " + out);
    // The fields stand in the query and would make a complete transform if they were accepted. The
    // listing taken before shows that no file came of it.
    EXPECT_EQ("405", shell("curl -s -o " + path("client/answer.json") + " -w '%{http_code}' '" + url +
                           "/services/transform?responseformat=json&outputformat=ascii&outputmode=file&inputurls=" +
                           path("data/a.afp") + "'"));
    EXPECT_NE(std::string::npos, status().find("transform takes POST requests only")) << status();
    EXPECT_EQ(files, shell("ls " + out));
    // HTML in memory is refused with its reason, in valid JSON.
    EXPECT_EQ("422", send("transform", multipart({{"outputformat", "html"}, {"responseformat", "json"}}, "s.afp")));
    EXPECT_TRUE(validJson()) << fileText(path("client/answer.json"));
    EXPECT_NE(std::string::npos, status().find("html is written to files only")) << status();
    // Sixteen uploads: refused, none dropped silently.
    {
        std::string many;
        for (int i = 0; i < 16; ++i)
            many += " -F 'inputbuffer=@" + path("data/a.afp") + ";filename=s" + std::to_string(i) + ".afp'";
        // The message has to name the number that was sent, so the sender learns that all sixteen
        // were seen.
        EXPECT_EQ("422", send("transform", " -F responseformat=json -F outputformat=ascii" + many));
        EXPECT_NE(std::string::npos, status().find("one upload per request (16 sent)")) << status();
    }
    // A field above 8 MiB and a long upload name: refused with the reason, in JSON.
    std::ofstream(path("client/big.txt")) << std::string(9 * 1024 * 1024, 'v');
    // The "<" form of curl sends the content of the file as the value of a plain field, where "@"
    // would make it an upload. Its 9 MiB lie above the limit for a field.
    EXPECT_EQ("422", send("transform", " -F responseformat=json -F 'big=<" + path("client/big.txt") + "' -F 'inputbuffer=@" +
                                           path("data/a.afp") + "'"));
    EXPECT_TRUE(validJson()) << fileText(path("client/answer.json"));
    EXPECT_NE(std::string::npos, status().find("(VMRSERVER_MAX_FIELD_BYTES)")) << status();
    // The name has 2,000 letters and ".afp", which gives the 2004 bytes in the expected message.
    EXPECT_EQ("422", send("transform", " -F responseformat=json -F 'inputbuffer=@" + path("data/a.afp") + ";filename=" +
                                           std::string(2000, 'n') + ".afp'"));
    EXPECT_TRUE(validJson()) << fileText(path("client/answer.json"));
    EXPECT_NE(std::string::npos, status().find("Request parsing failed. Reason: an upload's file name of 2004 bytes, above 200")) << status();
    // A file-name pattern is taken whole, UTF-8 letters too.
    for (const std::string& pattern : {std::string("abcdef"), std::string("\xc3\xa9\xe2\x82\xac")}) {
        EXPECT_EQ("200", send("transform", plain + " --data-urlencode vmr_FilenamePattern=" + pattern)) << status();
        // The file must bear exactly the name of the pattern with the extension behind it, without
        // a number or another addition.
        EXPECT_EQ(0, access((out + pattern + ".txt").c_str(), F_OK)) << pattern << ": " << shell("ls " + out);
    }
    // The library's own form, a quoted format and its words, is taken too.
    EXPECT_EQ("200", send("transform", plain + " --data-urlencode 'vmr_FilenamePattern=\"quoted_%05d\",DOCID'"))
        << status();
    // %05d writes the document's number with five digits, so the names begin like quoted_00001.
    // The search accepts the numbers 0 to 9 in that form.
    EXPECT_NE("", shell("ls " + out + " | grep '^quoted_0000[0-9]'")) << shell("ls " + out);
    // Failed runs leave at most three error records.
    std::string garbage = statement;
    statement = "garbage that no reader takes";
    // Six failures against a limit of three, so records have to be removed along the way. An
    // implementation that stops counting after the third would leave more than the three expected
    // below.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ("422", send("transform", multipart({{"outputformat", "pdf"}, {"responseformat", "json"}}, "g.afp")));
    statement = garbage;
    EXPECT_EQ("3\n", shell("ls " + path("services/vmrserver/log") + " | grep -c '^error_.*\\.txt$'"));

    stop();
    // Counted after stop(), when no process of the service is left to open a connection. The
    // counts cover the whole test, since the queues were not emptied before.
    EXPECT_EQ(0, loopback.connections());
    if (mine)
        EXPECT_EQ(0, mine->connections());
}

// Hostile bytes, names and methods: every answer is valid JSON (or UTF-8
// HTML) whatever the bytes, names that are no UTF-8 are refused by name, a
// request's own name never replaces another request's file, wrong methods
// answer 405 with Allow, ended jobs keep a bounded number of records, and
// status answers name no folder of the server.
TEST_F(HostileBehindApache, AnswerValidJSONForAnyBytesAndKeepEveryRequestsFiles)
{
    std::string out = installedSettings();
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(0, mkdir(path("data").c_str(), 0777));
    statement = fileText(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp");
    std::ofstream(path("data/a.afp")) << statement;
    setenv("VMR_RIG_ENV", "VMRSERVER_MAX_JOB_FILES=3", 1);
    url = start();
    unsetenv("VMR_RIG_ENV");
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    ASSERT_EQ("200", send("version", ""));
    const std::string answer = path("client/answer.json");
    // Python's UTF-8 decoder and JSON parser are strict: one stray byte
    // fails them (jq would replace it quietly). One line per file: "J" and
    // the Status of a JSON answer, "H" for an HTML page, "X" and the fault.
    auto judged = [&](const std::vector<std::string>& files) {
        // The script prints one line per argument in the order given. Line breaks in a status are
        // turned into spaces, so line number and file number stay the same. Names ending in .html
        // are just decoded, while the others must also parse and have a Status.
        std::ofstream(path("client/judge.py"))
            << "import json, sys\n"
               "for name in sys.argv[1:]:\n"
               "    try:\n"
               "        text = open(name, encoding='utf-8').read()\n"
               "        print('H' if name.endswith('.html') else 'J' + json.loads(text)['Status'].replace('\\n', ' '))\n"
               "    except Exception as e:\n"
               "        print('X' + type(e).__name__ + ' ' + name)\n";
        std::string names;
        for (const std::string& file : files)
            names += " " + file;
        std::vector<std::string> lines;
        std::istringstream out(shell("/usr/bin/python3 " + path("client/judge.py") + names));
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        // Should the script print too few lines, the list is filled with empty strings. The
        // callers can then look at each index, and an empty verdict fails since it starts with
        // neither J nor H.
        lines.resize(files.size());
        return lines;
    };
    // Judges the last answer. The pointer receives 0 for valid JSON and 1 otherwise, and the
    // returned text is the status, or the fault, without the leading mark.
    auto parsed = [&](int* rc) {
        std::string line = judged({answer})[0];
        *rc = line.compare(0, 1, "J") == 0 ? 0 : 1;
        return line.substr(1);
    };
    typedef std::vector<std::pair<std::string, std::string>> Fields;
    const Fields fileOut = {{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out}};
    auto with = [](Fields fields, const Fields& more) {
        fields.insert(fields.end(), more.begin(), more.end());
        return fields;
    };
    const std::string form = " -d outputformat=ascii -d outputmode=file";
    const std::string notUTF8 = " parameter on transform request: the value holds bytes that are not UTF-8";
    struct Row {
        std::string route;
        std::string arguments; // without responseformat: each row is sent for JSON and for HTML
        std::string reason;
    };
    // Different kinds of invalid UTF-8 are tried: FF and FE, which do not occur in it at all, C0
    // AE as an overlong form of a dot, E9 80 as a letter cut short, and ED A0 80 as a surrogate.
    // Values with a zero byte are valid UTF-8 and get a reason of their own.
    const Row rows[] = {
        {"transform", multipart({{"outputformat", "bad\xff\xfeutf8"}}, "s.afp"), "Invalid outputformat" + notUTF8},
        {"transform", form + " -d inputurls=" + path("data/a") + "%FF%FE.afp", "Invalid inputurls" + notUTF8},
        {"transform", multipart(fileOut, "s\xff\xfe.afp"),
         "Invalid inputbuffer parameter on transform request: the file name holds bytes that are not UTF-8"},
        {"transform", multipart(fileOut, "s\xc0\xae\xc0\xae.afp"), "the file name holds bytes that are not UTF-8"},
        {"transform", multipart(with(fileOut, {{"vmr_FilenamePattern", "zz\xe9\x80"}}), "s.afp"),
         "Invalid vmr_FilenamePattern" + notUTF8},
        {"transform", multipart(with(fileOut, {{"vmr_settings_FilenamePattern", "\"x\xed\xa0\x80\""}}), "s.afp"),
         "Invalid vmr_settings_FilenamePattern" + notUTF8},
        {"transform", multipart({{"outputformat", "ascii"}, {"outputmode", "file"}, {"outputfilepath", out + "\xff"}},
                                "s.afp"),
         "Invalid outputfilepath" + notUTF8},
        {"transform", multipart(with(fileOut, {{"vmr_CustomFileExtension", "t\xffxt"}}), "s.afp"),
         "Invalid vmr_CustomFileExtension" + notUTF8},
        {"transform", multipart(with(fileOut, {{"outputformat", std::string("ascii\0x", 7)}}), "s.afp"),
         "Invalid outputformat parameter on transform request: the value holds a NUL byte"},
        {"asyncTransform", form + " -d jobid=J%FF -d inputurls=" + path("data/a.afp"),
         "Invalid JobId parameter on asynchronous transform request"},
        {"asyncTransform", form + " -d jobid=nul%00x -d inputurls=" + path("data/a.afp"),
         "Invalid jobid parameter on asynchronous transform request: the value holds a NUL byte"},
        {"asyncTransform", form + " -d jobid=J%00 -d inputurls=" + path("data/a.afp"),
         "Invalid jobid parameter on asynchronous transform request: the value holds a NUL byte"},
        {"asyncTransform", form + " -d jobid=J7 -d inputurls=" + path("data/a.afp") +
                               " -d statuscallback=http://127.0.0.1:9/c%FF",
         "Invalid statuscallback" + notUTF8},
        {"getStatus", " -G -d jobid=J%FF", "Invalid JobId parameter on GetStatus request"},
        {"getStatus", " -G -d jobid=nul%00x", "Invalid jobid parameter on GetStatus request: the value holds a NUL byte"},
    };
    const std::string files = shell("ls -A " + out);
    std::vector<std::string> kept;
    std::vector<std::string> reasons;
    for (const Row& row : rows) {
        for (const char* format : {"json", "html"}) {
            SCOPED_TRACE(row.route + " " + format + " " + row.reason);
            std::string arguments = row.arguments;
            // A multipart request gets the format as one more part right behind the marker, so
            // before the first of the others. This works because each part begins with its own
            // boundary line. Other requests get it as a further curl option.
            if (arguments.compare(0, kMultipart.size(), kMultipart) == 0) {
                const std::string field = "--vmrHostile0123\r\nContent-Disposition: form-data; name=\"responseformat\""
                                          "\r\n\r\n" + std::string(format) + "\r\n";
                arguments.insert(kMultipart.size(), field);
            } else {
                arguments += std::string(" -d responseformat=") + format;
            }
            EXPECT_EQ("422", send(row.route, arguments)) << fileText(answer);
            // The files are numbered in the order of the requests, and the ending tells the script
            // how to read them. reasons grows in step, so one index fits both lists.
            kept.push_back(path("client/row-" + std::to_string(kept.size()) + "." + format));
            reasons.push_back(row.reason);
            // The answer is moved away because the next request writes to the same name. All of
            // them are then judged in a single run of Python.
            ASSERT_EQ(0, rename(answer.c_str(), kept.back().c_str()));
        }
    }
    const std::vector<std::string> verdicts = judged(kept);
    for (size_t i = 0; i < kept.size(); ++i) {
        // Both endings have five characters, so the comparison of the last five separates them.
        const bool json = kept[i].compare(kept[i].size() - 5, 5, ".json") == 0;
        EXPECT_EQ(json ? 'J' : 'H', verdicts[i][0]) << verdicts[i] << "\n" << fileText(kept[i]);
        // For JSON the decoded status is searched, for HTML the page as it was sent. The search
        // for the numbered form of the message is made for JSON alone.
        const std::string text = json ? verdicts[i] : fileText(kept[i]);
        EXPECT_TRUE((!json || std::regex_search(text, std::regex("E003: Invalid request [0-9]+\\. Reason: "))) &&
                    text.find(reasons[i]) != std::string::npos)
            << kept[i] << ": " << reasons[i] << "\n" << text;
    }
    EXPECT_EQ(files, shell("ls -A " + out));
    // A refused asynchronous request may not leave a claim or a record. Nothing but the library's
    // log folder is expected.
    EXPECT_EQ("", shell("ls " + path("services/vmrserver") + " | grep -v '^log$'"));

    // The methods: transform and asyncTransform take POST only, with or
    // without inputs; every other method answers 405 with Allow: POST.
    kept.clear();
    reasons.clear();
    // Two routes, three methods and two sets of fields make 12 requests. The set without inputs
    // shows that the method is judged before the parameters.
    for (const char* route : {"transform", "asyncTransform"}) {
        for (const char* method : {"GET", "PUT", "DELETE"}) {
            for (const std::string& fields : {std::string(" -d responseformat=json"),
                                              " -d responseformat=json -d jobid=M1" + form + " -d inputurls=" +
                                                  path("data/a.afp")}) {
                SCOPED_TRACE(std::string(route) + " " + method + fields);
                kept.push_back(path("client/method-" + std::to_string(kept.size()) + ".json"));
                reasons.push_back(std::string(route) + " takes POST requests only");
                // Fields in the query, but for PUT, whose body is read as a POST's.
                std::string head = shell("curl -s -D - -o " + kept.back() + std::string(" -X ") + method +
                                         (std::string(method) == "PUT" ? "" : " -G") + fields + " " + url +
                                         "/services/" + route + " | tr -d '\\r'");
                // The carriage returns are removed from the headers by the command above, so the
                // lines can be compared with plain newlines. The status line has to come first.
                EXPECT_EQ(0u, head.find("HTTP/1.1 405 Method Not Allowed\n")) << head;
                EXPECT_NE(std::string::npos, head.find("\nAllow: POST\n")) << head;
            }
        }
    }
    const std::vector<std::string> methods = judged(kept);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(methods[i][0] == 'J' && methods[i].find(reasons[i]) != std::string::npos)
            << methods[i] << "\n" << fileText(kept[i]);
    EXPECT_EQ(files, shell("ls -A " + out));
    // The asynchronous requests with job id M1 were refused for their method, so the job may not
    // have begun.
    EXPECT_NE(0, access(path("services/vmrserver/M1_working").c_str(), F_OK));

    // Two requests naming one file, and a request naming the file of an
    // asynchronous job: the second is refused with its number and the first
    // file stays as it was.
    const std::string plain = " -d responseformat=json -d outputformat=ascii -d outputmode=file -d inputurls=" +
                              path("data/a.afp");
    ASSERT_EQ("200", send("transform", plain + " -d vmr_FilenamePattern=twice"));
    ASSERT_EQ("200", send("asyncTransform", plain + " -d jobid=OUT1"));
    std::string done;
    for (int i = 0; i < 300 && (done = shell("cat " + path("services/vmrserver/OUT1_done") + " 2>/dev/null")).empty(); ++i)
        usleep(100000);
    ASSERT_NE(std::string::npos, done.find("Status:\"Done\"")) << done;
    // The job's file, named after its input, request, process and a part no
    // client can foresee.
    const std::string jobFile = shell("ls " + out + " | grep '^a_[0-9]\\{6\\}_[0-9]\\{6\\}_[0-9a-f]\\{8\\}\\.1\\.txt$' | tr -d '\\n'");
    // The pattern must have matched, because an empty name would make the commands below check
    // twice.txt alone.
    ASSERT_NE("", jobFile) << shell("ls " + out);
    // The inode number is recorded beside the checksum. A file replaced by another with the same
    // content has the same checksum but a different inode, and the same input would produce just
    // that.
    const std::string sums = shell("cd " + out + " && md5sum twice.txt " + jobFile + " && stat -c '%n %i' twice.txt " +
                                   jobFile);
    // The second pattern is the job's file name without its last four characters, ".txt", since
    // the library adds the extension again. Both requests therefore aim at a file that exists.
    for (const std::string& pattern : {std::string("twice"), jobFile.substr(0, jobFile.size() - 4)}) {
        EXPECT_EQ("422", send("transform", plain + " -d vmr_FilenamePattern=" + pattern)) << fileText(answer);
        int rc = -1;
        std::string status = parsed(&rc);
        EXPECT_NE(std::string::npos, status.find("E100: VMR Module Error: ")) << status;
        EXPECT_NE(std::string::npos, status.find("File exists")) << status;
        EXPECT_EQ(sums, shell("cd " + out + " && md5sum twice.txt " + jobFile + " && stat -c '%n %i' twice.txt " +
                              jobFile));
    }
    // A name that starts with a dot would be a leftover from a write that was begun and given up.
    EXPECT_EQ("", shell("ls -A " + out + " | grep '^\\.'"));

    // Failed jobs keep at most the number of records the setting gives;
    // no status answer names a folder of the server.
    for (int i = 1; i <= 6; ++i) {
        // The jobs run one after another, each waiting for the record of the one before. Their age
        // is therefore certain, and it is clear which records must be the ones that remain.
        const std::string id = "FAIL" + std::to_string(i);
        ASSERT_EQ("200", send("asyncTransform", " -d responseformat=json -d outputformat=ascii -d outputmode=file"
                                                " -d inputurls=" + path("data/none.afp") + " -d jobid=" + id));
        for (int t = 0; t < 300 && access(path("services/vmrserver/" + id + "_error").c_str(), F_OK) != 0; ++t)
            usleep(100000);
    }
    // The record of OUT1 from above counts as well, so seven jobs have ended and three records may
    // be left. The loop below shows that they are the newest: FAIL4, FAIL5 and FAIL6.
    EXPECT_EQ("3\n", shell("ls " + path("services/vmrserver") + " | grep -c '_error$\\|_done$'"));
    for (const char* id : {"FAIL6", "FAIL5", "FAIL4"}) {
        EXPECT_EQ("200", send("getStatus", std::string(" -G -d responseformat=json -d jobid=") + id));
        int rc = -1;
        std::string status = parsed(&rc);
        EXPECT_NE(std::string::npos, status.find("E100: VMR Module Error: ")) << status;
        // The input was given with its full path, but the answer may contain just its last part.
        // Looking for the test folder in the whole body covers the error message too.
        EXPECT_EQ(std::string::npos, fileText(answer).find(dir)) << fileText(answer);
        EXPECT_NE(std::string::npos, fileText(answer).find("\"Filename\": \"none.afp\"")) << fileText(answer);
    }
    // The first failed job has lost its record, so its id is unknown to getStatus.
    EXPECT_EQ("422", send("getStatus", " -G -d responseformat=json -d jobid=FAIL1"));
    EXPECT_EQ(std::string::npos, fileText(answer).find(dir)) << fileText(answer);
    stop();
}

// The converter's limits: a page that eats memory is stopped at the memory
// limit, a page that spins at the processor limit, each with its numbered
// error, when the module file turns scripts on.
TEST_F(HostileBehindApache, ConverterPagesAreStoppedAtTheirLimits)
{
    std::string out = installedSettings();
    ASSERT_FALSE(out.empty());
    // Scripts are switched on, and the converter's own stop for slow scripts is switched off, so
    // the endless loop below runs until the service's limit ends it. The delay of 1500 ms leaves
    // the sockets of the first page time to open before the page is printed.
    std::ofstream(path("mod_h2x.prop")) << "global_web.enableJavascript:true\nglobal_load.stopSlowScripts:false\n"
                                        << "global_load.jsdelay:1500\n";
    // Small limits keep the test short: 400 MB of memory and 5 seconds of processor time. The
    // expected messages below repeat both numbers.
    setenv("VMR_RIG_ENV", "VMRSERVER_H2X_MEMORY_MB=400 VMRSERVER_H2X_CPU_SECONDS=5", 1);
    url = start();
    unsetenv("VMR_RIG_ENV");
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    auto status = [&] { return shell("jq -r .Status " + path("client/answer.json")); };

    // With scripts on, a page's own sockets reach no listener of the machine.
    Trap loopback("127.0.0.1");
    ASSERT_TRUE(loopback.running());
    const std::string own = ownAddress();
    std::unique_ptr<Trap> mine(own.empty() ? nullptr : new Trap(own));
    std::string script;
    // The length of the script so far serves as the number of the variable, so the two sockets get
    // different names: the first is w0. A connection that opens would add the word "opened" to the
    // page.
    for (const std::string& target : {loopback.at(), mine ? mine->at() : loopback.at()})
        script += "var w" + std::to_string(script.size()) + " = new WebSocket('ws://" + target + "/'); w" +
                  std::to_string(script.size()) + ".onopen = function () { document.body.innerHTML += 'opened'; };";
    statement = "<html><body><p>Socket page</p><script>" + script + "</script></body></html>\n";
    EXPECT_EQ("200", send("transform", multipart({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"}}, "ws.html")))
        << fileText(path("client/answer.json"));
    EXPECT_EQ(std::string::npos, shell("pdftotext " + path("client/answer.json") + " -").find("opened"));
    // Asked while the service still runs but after the answer, when the converter for this page
    // has finished.
    EXPECT_EQ(0, loopback.connections());
    if (mine)
        EXPECT_EQ(0, mine->connections());
    // The first page keeps arrays of 16 MiB in a list, so they cannot be collected, and writes to
    // every 4096th byte, so the memory is really taken. About 25 of them reach 400 MB. The second
    // page uses no memory and just burns processor time.
    struct Case {
        const char* page;
        const char* limit;
    } cases[] = {
        {"<html><body><script>var a = []; for (;;) { var b = new Uint8Array(16777216); "
         "for (var k = 0; k < b.length; k += 4096) b[k] = 1; a.push(b); }</script></body></html>\n",
         "wkhtmltopdf was stopped at its memory limit of 400 MB (VMRSERVER_H2X_MEMORY_MB)"},
        {"<html><body><script>while (true) {}</script></body></html>\n",
         "wkhtmltopdf was stopped at its processor time limit of 5 s (VMRSERVER_H2X_CPU_SECONDS)"},
    };
    for (const Case& c : cases) {
        statement = c.page;
        time_t start = time(nullptr);
        EXPECT_EQ("422", send("transform", multipart({{"vmr_InputFormat", "html"}, {"outputformat", "pdf"},
                                                      {"responseformat", "json"}},
                                                     "eat.html")));
        time_t end = time(nullptr);
        EXPECT_NE(std::string::npos, status().find("E101: H2X Module Error: ")) << status();
        EXPECT_NE(std::string::npos, status().find(c.limit)) << status();
        // The bound is far above the processor limit, because starting the converter and a busy
        // machine take time of their own. It tells a stopped page from one that would run on.
        EXPECT_LT(end - start, 60) << c.limit;
    }
    stop();
    // The converter's peak data memory, as the service measured it.
    std::smatch peak;
    std::string log = fileText(path("server.log"));
    // The figure comes from the service's own log, which is read after the stop. Should the line
    // be missing, the test ends here, since peak would have no number to convert.
    ASSERT_TRUE(std::regex_search(log, peak, std::regex("memory limit at ([0-9]+) MB of data memory"))) << log;
    EXPECT_LE(std::stoi(peak[1].str()), 400);
    std::cout << "[ FIGURE   ] converter's peak data memory at the 400 MB limit: " << peak[1].str() << " MB\n";
}

} // namespace

// Asynchronous transforms through Apache: the front door answers at once and
// re-posts the request, another request of the process manager runs the job.
// The listener serves the input behind a gate (the job stays at work until
// the test opens it) and records the status callbacks.
class AsyncBehindApache : public BehindApache {
protected:
    // Waits up to 60 s for the command to print something; answers its output.
    std::string waitFor(const std::string& command)
    {
        std::string text;
        // Tries 600 times at intervals of 100 ms, with the command's own running time on top. When
        // the time runs out the result is empty, which the callers' checks report as a failure.
        // The command must print nothing while it waits.
        for (int i = 0; i < 600 && (text = shell(command)).empty(); ++i)
            usleep(100000);
        return text;
    }
    // The fields are added directly behind the address, so they start with a space. The status is
    // returned and the answer stays in body.txt until the next call.
    std::string asyncTransform(const std::string& fields)
    {
        return shell("curl -s -o body.txt -w '%{http_code}' " + url + "/services/asyncTransform" + fields);
    }
    // Puts the four values on one line, so a test can compare a job's whole state at once. A
    // missing value becomes "-", which keeps the others in their places.
    std::string getStatus(const std::string& job)
    {
        // JobID|JobPID|Filename|Status, "-" for a line the job file lacks.
        return shell("curl -s '" + url + "/services/getStatus?jobid=" + job + "&responseformat=json' | jq -r " +
                     "'[.JobID, .JobPID, .Filename, .Status] | map(. // \"-\") | join(\"|\")'");
    }
    // The job files (the folder holds the library's log folder too).
    std::string jobs() { return shell("ls " + path("services/vmrserver") + " | grep _"); }
    std::string url;
};

// Follows one job from its start to its callback and then runs three others side by side. The gate
// holds the first job open, so the state "working" can be looked at without a race against the
// conversion.
TEST_F(AsyncBehindApache, JobsRunInTheBackgroundAndPostTheirStatus)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    std::string sample = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement5.afp";
    ASSERT_EQ(0, mkdir(path("cb").c_str(), 0777));
    shell("cp " + sample + " " + path("cb/a.afp"));
    svrHttpFolder listener(path("cb"), true);
    // The listener has to run before the job is sent, since it gives both the address of the input
    // and that of the callback.
    ASSERT_TRUE(listener.running());
    url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    std::string common = " -d outputformat=pdf -d outputfilepath=" + out + " -d responseformat=json";
    std::string input = listener.url("gate/a.afp");

    // Answered while the job cannot yet read its input.
    ASSERT_EQ("200", asyncTransform(" -d jobid=J42 -d inputurls=" + input + " -d statuscallback=" +
                                    listener.url("status/200") + common))
        << fileText("body.txt") << fileText(path("logs/error.log"));
    EXPECT_EQ("0\nStarted Asynchronous transformation, use 'GetStatus' API (" + url +
                  "/services/getStatus?jobid=J42) to monitor transformation.\n",
              shell("jq -r '.ReturnCode, .Status' body.txt"));
    // The front door claims the id at once; the job takes the claim over.
    std::string working = waitFor("test ! -e " + path("services/vmrserver/J42_claim") + " && cat " +
                                  path("services/vmrserver/J42_working") + " 2>/dev/null");
    std::smatch pid;
    // The number in the working file is kept, because the finished record must name the same
    // process.
    ASSERT_TRUE(std::regex_search(working, pid, std::regex("JobPID:\"([0-9]+)\""))) << working;
    // The job is still waiting for its input, so its file has no Status line, and the answer shows
    // "-" in that place.
    EXPECT_EQ("J42|" + pid[1].str() + "|" + input + "|-\n", getStatus("J42"));

    // Refused at the front door while J42 runs: nothing forwarded, no file made.
    std::string before = jobs();
    struct Case {
        const char* fields;
        const char* reason;
    } cases[] = {
        {" -d jobid=J42", "Invalid JobId parameter on asynchronous transform request: the job id is in use"},
        {" --data-urlencode jobid=../x", "Invalid JobId parameter on asynchronous transform request"},
        {" --data-urlencode 'jobid=a\nb'", "Invalid JobId parameter on asynchronous transform request"},
        {" -d jobid=", "Missing or empty JobId parameter on asynchronous transform request"},
        {" -d jobid=J49 -d statuscallback=https://127.0.0.1/cb",
         "Unsupported protocol in status callback URL (https://127.0.0.1/cb). Only http protocol is supported."},
    };
    for (const Case& c : cases) {
        // All rows use the gated input as well. A request that slipped through would therefore
        // start a job, and its file would appear in the list compared after the loop.
        EXPECT_EQ("422", asyncTransform(std::string(c.fields) + " -d inputurls=" + input + common)) << c.fields;
        std::string status = shell("jq -r .Status body.txt");
        // The newline behind the reason is the one jq adds, so the reason must be the end of the
        // status. The message may not go on with something that is not expected.
        EXPECT_TRUE(std::regex_search(status, std::regex("E003: Invalid request [0-9]+\\. Reason: ")) &&
                    status.find(std::string(c.reason) + "\n") != std::string::npos)
            << c.fields << ": " << status;
    }
    EXPECT_EQ(before, jobs());

    // Let it go on: done, the same four lines through getStatus, one callback.
    std::ofstream(path("cb/release")) << "";
    std::string done = waitFor("cat " + path("services/vmrserver/J42_done") + " 2>/dev/null");
    // The record is compared as a whole, so an additional line would fail too. The process number
    // is that from the working file: the process that began the job has also finished it.
    EXPECT_EQ("JobID:\"J42\"\nJobPID:\"" + pid[1].str() + "\"\nFilename:\"" + input + "\"\nStatus:\"Done\"\n", done);
    EXPECT_EQ("J42|" + pid[1].str() + "|" + input + "|Done\n", getStatus("J42"));
    std::string posted = waitFor("cat " + path("cb/post-1.body") + " 2>/dev/null");
    // Prints the job id and the type of ResponseTime. The value changes from run to run, so it is
    // just checked that it is a number and not a string.
    EXPECT_EQ("J42 number\n", shell("jq -e -r '\"\\(.JobID) \\(.ResponseTime | type)\"' " + path("cb/post-1.body")))
        << posted;
    // The listener notes the method, the path, the content type and the name the service gives
    // itself. The callback must be sent as JSON.
    EXPECT_NE(std::string::npos,
              listener.requests().find("POST /status/200 application/json|Velmora Server v1.5.17|"))
        << listener.requests();
    EXPECT_EQ("5\n", shell("pdfinfo " + out + "*.pdf | awk '/^Pages:/ {print $2}'"));

    // A missing input, a listener answering 404 and an upload, side by side.
    EXPECT_EQ("200\n200\n200\n",
              shell("(curl -s -o /dev/null -w '%{http_code}\\n' " + url + "/services/asyncTransform -d jobid=J43" +
                    " -d inputurls=" + path("data/none.afp") + common + " & curl -s -o /dev/null -w '%{http_code}\\n' " +
                    url + "/services/asyncTransform -d jobid=J44 -d inputurls=" + input + " -d statuscallback=" +
                    listener.url("status/404") + common + " & curl -s -o /dev/null -w '%{http_code}\\n' " + url +
                    "/services/asyncTransform -F 'inputbuffer=@" + sample + ";filename=stmt5.afp' -F jobid=J46" +
                    " -F outputformat=pdf -F outputfilepath=" + out + " -F statuscallback=" +
                    listener.url("status/200") + "; wait)"));
    std::string failed = waitFor("cat " + path("services/vmrserver/J43_error") + " 2>/dev/null");
    EXPECT_NE(std::string::npos, failed.find("\nStatus:\"Error: Pid=")) << failed;
    EXPECT_NE(std::string::npos, failed.find("E100: VMR Module Error: ")) << failed;
    // The callback of this job is answered with 404, yet the job is done: a failed callback is
    // logged and does not change the result.
    EXPECT_NE("", waitFor("grep -l 'Status:\"Done\"' " + path("services/vmrserver/J44_done") + " 2>/dev/null"));
    std::string upload = waitFor("cat " + path("services/vmrserver/J46_done") + " 2>/dev/null");
    // An upload has no address that could be reported, so the record has no Filename line at all.
    EXPECT_EQ(std::string::npos, upload.find("Filename")) << upload;
    // The answer names the output file; the upload adds no input file name.
    std::string uploadPosted = waitFor("grep -l '\"JobID\": \"J46\"' " + path("cb/post-*.body"));
    // One line with that key is the output file. A second would be the name of the upload.
    EXPECT_EQ("1\n", shell("grep -c '\"Filename\"' " + uploadPosted)) << uploadPosted;
    std::string log = waitFor("grep 'Sending JSON request failed with http status code (404)' " + path("server.log"));
    EXPECT_NE(std::string::npos, log.find("Exception while executing status callback for request ")) << log;
    // Each job's request is logged once its answer is written, after the callback.
    EXPECT_EQ("4\n", waitFor("grep -c '^POST /services/vmrtransformation.async ' " + path("logs/access.log") +
                             " | grep -x 4"));
    // The list is exact: four jobs with one record each, and no claim or working file left. J49
    // was refused and does not appear.
    EXPECT_EQ("J42_done\nJ43_error\nJ44_done\nJ46_done\n", jobs());
    stop();
}

namespace {
// Small inputs whose drawing takes minutes: a PDF page of 400,000 draws of a
// 2 x 2 picture over the page, one of 10,000 letters 5,000 points high, and
// an AFP page of 300,000 rules as large as the page.
std::string drawsPdf()
{
    // The matrix stretches the picture, which is one unit wide and high, over the page of 612 by
    // 792 points. Each further draw thus paints the whole page again, and it takes just 7 bytes of
    // content to ask for it.
    std::string draws = "q 612 0 0 792 0 0 cm\n";
    for (int i = 0; i < 400000; ++i)
        draws += "/X1 Do\n";
    // The picture has 2 by 2 pixels of 8 bits, which are the 4 bytes its Length gives. They are
    // built with an explicit length, as the first one is zero.
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       "/Resources << /XObject << /X1 5 0 R >> >> >>",
                       vmrPdfStream(draws + "Q\n"),
                       "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8 /Length 4 >>\nstream\n" +
                           std::string("\x00\xFF\xFF\x00", 4) + "\nendstream"});
}

std::string lettersPdf()
{
    // A single text operator with 10,000 letters, each far larger than the page. The file stays
    // small, and the work lies in drawing the shapes.
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>",
                       vmrPdfStream("BT /F1 5000 Tf 0 0 Td (" + std::string(10000, 'W') + ") Tj ET\n"),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

std::string rulesAfp()
{
    // Builds one AFP field. The length counts two bytes for itself, three for the id, three zeros
    // and the data, but not the leading 5A. For a name of 8 bytes it is 16, written as 00 10. With
    // two bytes for the length, the data may have at most 65,527 bytes.
    auto field = [](unsigned id, const std::string& data) {
        const unsigned length = 8 + static_cast<unsigned>(data.size());
        return std::string{'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                           static_cast<char>(id >> 16), static_cast<char>((id >> 8) & 0xFF),
                           static_cast<char>(id & 0xFF), 0, 0, 0} +
               data;
    };
    // Writes a number as three bytes with the highest first: 2040 becomes 00 07 F8.
    auto three = [](unsigned v) {
        return std::string{static_cast<char>(v >> 16), static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    };
    const std::string name(8, '\x40');
    const std::string rule("\x04\xD3\x00\x00\x04\xC7\x00\x00\x07\xE5\x07\xF8\x0A\x50\x00", 15);
    std::string text;
    // The rules are divided among 150 fields of 2,000. Each rule has 15 bytes, so a field carries
    // 30,000 bytes and a few more, which fits the length limit. All 300,000 in a single field
    // would not.
    for (int left = 300000; left > 0; left -= 2000) {
        std::string controls("\x2B\xD3", 2);
        for (int i = 0; i < 2000; ++i)
            controls += rule;
        text += field(0xD3EE9B, controls + std::string("\x02\xF8", 2));
    }
    // Comes to 15 bytes: six fixed ones, the width and the height in three bytes each, and three
    // zeros. The test for repeated warnings uses the same bytes written out.
    const std::string descriptor = std::string{0, 0, '\x09', '\x60', '\x09', '\x60'} + three(2040) + three(2640) +
                                   std::string(3, '\0');
    // The order is the nesting of the document. D3A8A8 is closed by D3A9A8, D3A8AF by D3A9AF and
    // D3A89B by D3A99B, while the descriptor has to stand inside the pair D3A8C9 and D3A9C9. The
    // text belongs between the innermost pair.
    return field(0xD3A8A8, name) + field(0xD3A8AF, name) + field(0xD3A8C9, name) + field(0xD3A6AF, descriptor) +
           field(0xD3A9C9, name) + field(0xD3A89B, name) + text + field(0xD3A99B, name) + field(0xD3A9AF, name) +
           field(0xD3A9A8, name);
}
} // namespace

// A page's clock holds behind Apache as in the program: each input whose
// drawing takes minutes answers 422 with E233 at the server's limit, and
// leaves no upload; an asynchronous job so ended is finished: its error
// record names the message, its callback comes and its upload is gone.
TEST_F(AsyncBehindApache, ConversionsAPagesClockEndsAreFinished)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    // Two seconds for a page keep the test short. The number appears in each of the expected
    // messages, so both have to be changed together.
    std::ofstream(path("velmora.ini"), std::ios::app) << "PDFInputPageSeconds=2\n";
    for (const char* folder : {"tmp", "cb", "client"}) {
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0777));
        ASSERT_EQ(0, chmod(path(folder).c_str(), 0777));
    }
    std::ofstream(path("client/draws.pdf"), std::ios::binary) << drawsPdf();
    std::ofstream(path("client/letters.pdf"), std::ios::binary) << lettersPdf();
    std::ofstream(path("client/rules.afp"), std::ios::binary) << rulesAfp();
    svrHttpFolder listener(path("cb"), false);
    ASSERT_TRUE(listener.running());
    // The service's temporary folder holds nothing once a request has ended.
    auto uploadsGone = [&] { return waitFor("ls -A " + path("tmp") + " | grep -q . || echo empty"); };
    // Sends the service's temporary files into a folder of the test, where they can be counted.
    // The variable is removed after the start.
    setenv("VMR_RIG_TMPDIR", path("tmp").c_str(), 1);
    url = start();
    unsetenv("VMR_RIG_TMPDIR");
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    const struct {
        const char* input;
        const char* format;
        // The whole message with its page, kind of input, limit and setting. The AFP input is held
        // to the same setting, although its name speaks of PDF.
        const char* message;
    } bombs[] = {
        {"draws.pdf", "pdf", "E233: Page 1 of the PDF input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)"},
        {"letters.pdf", "pdf", "E233: Page 1 of the PDF input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)"},
        {"rules.afp", "afp", "E233: Page 1 of the AFP input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)"},
    };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.input);
        const time_t began = time(nullptr);
        EXPECT_EQ("422", shell("curl -s -H 'Expect:' -m 120 -o body.txt -w '%{http_code}' " + url +
                               "/services/transform -F 'inputbuffer=@" + path("client/") + bomb.input +
                               "' -F outputformat=png -F vmr_InputFormat=" + bomb.format +
                               " -F responseformat=json"))
            << fileText("body.txt");
        // Well above the two seconds of the limit and well below the minutes the drawing would
        // take, so a slow machine passes and a clock that is not looked at does not.
        EXPECT_LT(time(nullptr) - began, 30);
        EXPECT_NE(std::string::npos, fileText("body.txt").find(bomb.message)) << fileText("body.txt");
        // uploadsGone() prints the word just when the folder lists nothing. Until then it waits,
        // for up to a minute, since the service may remove the file shortly after its answer.
        EXPECT_EQ("empty\n", uploadsGone()) << shell("ls -A " + path("tmp"));
    }

    // An asynchronous job ended so: its error record, its callback, no upload.
    ASSERT_EQ("200", asyncTransform(" -H 'Expect:' -F 'inputbuffer=@" + path("client/letters.pdf") +
                                    "' -F jobid=J60 -F outputformat=png -F outputmode=file -F outputfilepath=" + out +
                                    " -F responseformat=json -F statuscallback=" + listener.url("status/200")))
        << fileText("body.txt");
    std::string failed = waitFor("cat " + path("services/vmrserver/J60_error") + " 2>/dev/null");
    // The job was ended by the clock in the middle of its work and must still have written its
    // record, with the same message a direct request gets.
    EXPECT_NE(std::string::npos,
              failed.find("E233: Page 1 of the PDF input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)"))
        << failed << jobs();
    std::string posted = waitFor("cat " + path("cb/post-1.body") + " 2>/dev/null");
    EXPECT_NE(std::string::npos, posted.find("\"JobID\": \"J60\"")) << posted;
    // The callback carries the error too, so a client that does not ask for the status still
    // learns the reason.
    EXPECT_NE(std::string::npos, posted.find("E233: ")) << posted;
    EXPECT_EQ("empty\n", uploadsGone()) << shell("ls -A " + path("tmp"));
    EXPECT_EQ("J60_error\n", jobs());
    // The page was not completed, and no part of it may be left in the output folder.
    EXPECT_EQ("", shell("ls -A " + out));
    stop();
}

// Warnings repeated through an input reach Apache's error log a few times
// and a count, with the service not quiet: 50 AFP pages whose Begin Page
// fields carry 8,000 triplets out of place each, and 2,000 PDF pages each
// drawing 20 operators the engine does not know. They added a line for
// each triplet (tens of megabytes), and the engine's lines for each page.
TEST_F(BehindApache, WarningsRepeatedThroughAnInputKeepTheLogSmall)
{
    std::string out = librarySettings();
    ASSERT_FALSE(out.empty());
    std::string settings = fileText(path("velmora.ini"));
    // "QuietMode=on" has 12 characters, which is the length replaced. The text must be present as
    // librarySettings() writes it, because replace throws when find has not found it. The file is
    // then written anew as a whole.
    settings.replace(settings.find("QuietMode=on"), 12, "QuietMode=off");
    std::ofstream(path("velmora.ini")) << settings;
    ASSERT_EQ(0, mkdir(path("client").c_str(), 0777));
    auto field = [](unsigned id, const std::string& data) {
        const unsigned length = 8 + static_cast<unsigned>(data.size());
        return std::string{'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                           static_cast<char>(id >> 16), static_cast<char>((id >> 8) & 0xFF),
                           static_cast<char>(id & 0xFF), 0, 0, 0} +
               data;
    };
    const std::string name(8, '\x40');
    std::string triplets;
    // 8,000 pieces of 4 bytes are 32,000 bytes. With the name and the header the field comes to
    // 32,016, well within what its two length bytes can express.
    for (int i = 0; i < 8000; ++i)
        triplets += std::string("\x04\x24\x05\x00", 4);
    // The length is given because the bytes start and end with zeros.
    const std::string descriptor("\x00\x00\x09\x60\x09\x60\x00\x07\xF8\x00\x0A\x50\x00\x00\x00", 15);
    std::string afp = field(0xD3A8A8, name);
    // 50 pages with 8,000 triplets make 400,000 occasions for a warning, which is what the limit
    // on the log below is measured against.
    for (int i = 0; i < 50; ++i)
        afp += field(0xD3A8AF, name + triplets) + field(0xD3A8C9, name) + field(0xD3A6AF, descriptor) +
               field(0xD3A9C9, name) + field(0xD3A9AF, name);
    afp += field(0xD3A9A8, name);
    std::ofstream(path("client/triplets.afp"), std::ios::binary) << afp;
    std::string noise;
    // Twenty different words that are no PDF operators, separated by spaces. All 2,000 pages share
    // this one stream, so it is read again for each of them.
    for (int i = 0; i < 20; ++i)
        noise += "unknown" + std::to_string(i) + " ";
    std::string kids;
    // The second place is kept free for the page tree, as its list of children is known after the
    // loop. It has to stay second, because the catalog and each page refer to object 2.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", vmrPdfStream(noise)};
    for (int i = 0; i < 2000; ++i) {
        kids += std::to_string(4 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 2000 >>";
    std::ofstream(path("client/noisy.pdf"), std::ios::binary) << vmrPdfFile(objects);
    std::string url = start();
    if (url.empty())
        GTEST_SKIP() << "apache2 with mod_fcgid is not installed, or it did not start";
    for (const std::string& input : {std::string("triplets.afp"), std::string("noisy.pdf")}) {
        SCOPED_TRACE(input);
        // Held as a signed number, so the difference below is an ordinary negative value should
        // the log have become smaller.
        const long before = static_cast<long>(fileText(path("logs/error.log")).size());
        // Repeated warnings may not turn into a refusal: both inputs must still be converted. curl
        // allows 300 seconds for it.
        EXPECT_EQ("200", shell("curl -s -H 'Expect:' -m 300 -o body.txt -w '%{http_code}' " + url +
                               "/services/transform -F 'inputbuffer=@" + path("client/" + input) +
                               "' -F outputformat=ascii -F responseformat=json"))
            << fileText("body.txt");
        const std::string log = fileText(path("logs/error.log"));
        // The growth must stay below 1 MiB. On failure the first 2,000 characters that were added
        // are shown, so the log itself does not flood the output of the test.
        EXPECT_LT(static_cast<long>(log.size()) - before, 1024L * 1024) << log.substr(before, 2000);
        std::cout << "[ FIGURE   ] error log growth for " << input << ": " << log.size() - before << " bytes\n";
    }
    stop();
}
