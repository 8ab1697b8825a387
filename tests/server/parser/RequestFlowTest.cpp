// Requests answered in memory through the adapter, cgicc, the parser, the
// handler, the services and both writers.
#include "Config.h"
#include "Request.h"
#include "svrTestSupport.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string htmlHead =
    "<html>\n<head>\n<title>Velmora Server</title>\n"
    "<link rel=\"shortcut icon\" href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQAQMAAAAlPW0iAAAABlBMVEX///"
    "8fTnkFm5wgAAAAHElEQVR4AWP4/5+hgRGEJnCCUIcgCEFEMMn//wEZCAtr1Eyp0QAAAABJRU5ErkJggg==\">\n"
    "</head>\n<body>\n<h1>Velmora Server</h1>\n<pre>\n";

std::string pid() { return std::to_string(iPID); }

std::string header(const char* status, const char* type)
{
    return std::string("Status: ") + status + "\nServer: Velmora Server (v1.5.17)\nContent-Type: " + type + "\n\n";
}

// The body with the bare number after "ResponseTime": made "<n>".
std::string timeless(std::string text)
{
    size_t at = text.find("\"ResponseTime\": ");
    size_t skip = 16;
    if (at == std::string::npos) {
        at = text.find("ResponseTime: ");
        skip = 14;
    }
    if (at != std::string::npos) {
        size_t from = at + skip;
        size_t to = text.find_first_not_of("0123456789", from);
        text.replace(from, to - from, "<n>");
    }
    return text;
}

class RequestFlowTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        snprintf(sServiceDir, sizeof(sServiceDir), "%s/services/vmrserver/", dir);
    }
};

TEST_F(RequestFlowTest, UsageIsTheBuiltInTextOrTheIndexFile)
{
    std::string html = svrAnswer(svrGet("/services", ""));
    ASSERT_EQ(0u, html.find(header("200 OK", "text/html")));
    std::string body = html.substr(header("200 OK", "text/html").size());
    EXPECT_EQ(2328u, body.size());
    EXPECT_EQ(0u, body.find("<pre>Velmora Server Usage:\n\n1. Usage Request:\n"));
    // A browser shows the placeholders: they are no tags.
    EXPECT_NE(std::string::npos, body.find("\tTarget URL: http://&lt;Server Address&gt;:&lt;Port&gt;/services\n"));
    EXPECT_NE(std::string::npos, body.find("prefixed as <b>mod_&lt;module name&gt;_</b>."));
    EXPECT_EQ(std::string("\tPossible module names are vmr, h2x\n") + '\0', body.substr(body.size() - 37));
    EXPECT_EQ(std::string::npos, html.find("Content-Length"));

    // responseformat is not a usage parameter: a field makes the request route-less.
    std::string json = svrAnswer({{"REQUEST_METHOD", "GET"}, {"SCRIPT_NAME", "/services"}});
    EXPECT_EQ(html, json);

    std::ofstream("index.html") << "<p>our own</p>";
    EXPECT_EQ(header("200 OK", "text/html") + "<p>our own</p>", svrAnswer(svrGet("/services", "")));
    std::ofstream("index.html", std::ios::trunc).flush();
    EXPECT_EQ(html, svrAnswer(svrGet("/services", ""))) << "an empty index.html counts as missing";
}

TEST_F(RequestFlowTest, ErrorAnswers)
{
    struct Case {
        std::string script;
        std::string query;
        std::string status;
        int returnCode;
    } cases[] = {
        {"/services/nope", "a=1", "Invalid request type to process.", -1},
        {"/services/transform", "inputurls=a.afp", "E003: Invalid request 1. Reason: Invalid inputurls parameter on transform request: not in a folder the service allows", -3},
        {"/services/getStatus", "jobid=", "E003: Invalid request 1. Reason: Missing or empty JobId parameter on GetStatus request", -3},
        {"/services/getStatus", "jobid=../etc/passwd", "E003: Invalid request 1. Reason: Invalid JobId parameter on GetStatus request", -3},
        {"/services/getStatus", "jobid=.hidden", "E003: Invalid request 1. Reason: Invalid JobId parameter on GetStatus request", -3},
        {"/services/getStatus", "jobid=" + std::string(65, 'a'), "E003: Invalid request 1. Reason: Invalid JobId parameter on GetStatus request", -3},
        {"/services/getStatus", "jobid=J9", "Exception while processing request 1. Msg: Job file not found in service directory. Reason: Invalid job id (J9) or job file deleted by other program.", -1},
        {"/services/getStatus", "jobid=nul%00x", "E003: Invalid request 1. Reason: Invalid jobid parameter on GetStatus request: the value holds a NUL byte", -3},
        {"/services/getStatus", "jobid=J%01", "E003: Invalid request 1. Reason: Invalid JobId parameter on GetStatus request", -3},
        {"/services/encpwd", "password=", "E003: Invalid request 1. Reason: Missing or empty password parameter on EncryptPassword request", -3},
        {"/services/version", "version_all=On&version=Off", "E003: Invalid request 1. Reason: Neither server version nor modules version requested.", -3},
    };
    for (Case& c : cases) {
        size_t dirAt = c.status.find("DIR");
        if (dirAt != std::string::npos)
            c.status.replace(dirAt, 3, sServiceDir);
        std::string expected = header("422 ERROR", "text/html") + htmlHead + "PID: \"" + pid() +
                               "\"\nRequestNumber: \"1\"\nApplicationName: \"Velmora Server\"\nStatus: \"Error: Pid=" +
                               pid() + " ReqId=00001 " + c.status + "\"\nReturnCode: " + std::to_string(c.returnCode) +
                               "\n" + (c.script == "/services/getStatus" || c.script == "/services/transform" ? "ResponseTime: <n>\n" : "") +
                               "</pre>\n</body>\n</html>\n";
        // A transform comes as a POST (any other method answers 405).
        std::map<std::string, std::string> request = svrGet(c.script, c.query);
        std::string body;
        if (c.script == "/services/transform") {
            request = {{"REQUEST_METHOD", "POST"}, {"SCRIPT_NAME", c.script},
                       {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                       {"CONTENT_LENGTH", std::to_string(c.query.size())}};
            body = c.query;
        }
        EXPECT_EQ(expected, timeless(svrAnswer(request, body))) << c.script << "?" << c.query;
    }

    EXPECT_EQ(header("422 ERROR", "application/json") + "{\n    \"PID\": \"" + pid() +
                  "\"\n  , \"RequestNumber\": \"1\"\n  , \"ApplicationName\": \"Velmora Server\"\n"
                  "  , \"Status\": \"Error: Pid=" + pid() +
                  " ReqId=00001 E003: Invalid request 1. Reason: Missing or empty JobId parameter on GetStatus request\"\n"
                  "  , \"ReturnCode\": -3\n  , \"ResponseTime\": <n>\n}\n\n",
              timeless(svrAnswer(svrGet("/services/getStatus", "jobid=&responseformat=json"))));
}

TEST_F(RequestFlowTest, JobStatusAnswersTheJobFileLineByLine)
{
    ASSERT_EQ(0, system("mkdir -p services/vmrserver"));
    std::ofstream("services/vmrserver/J1_done") << "JobID:\"J1\"\nJobPID:\"77\"\nFilename:\"<in>&.afp\"\nStatus:\"Done\"\n";
    std::ofstream("services/vmrserver/J2_working") << "JobID:\"J2\"\nJobPID:\"78\"\n";
    std::ofstream("services/vmrserver/J2_done") << "JobID:\"J2\"\nJobPID:\"78\"\nStatus:\"Done\"\n";

    EXPECT_EQ(header("200 OK", "application/json") +
                  "{\n    \"JobID\": \"J1\"\n  , \"JobPID\": \"77\"\n  , \"Filename\": \"<in>&.afp\"\n"
                  "  , \"Status\": \"Done\"\n  , \"ResponseTime\": <n>\n}\n\n",
              timeless(svrAnswer(svrGet("/services/getStatus", "jobid=J1&responseformat=json"))));
    // The page escapes what the file holds; the values keep their own quotes.
    EXPECT_EQ(header("200 OK", "text/html") + htmlHead +
                  "JobID: \"J1\"\nJobPID: \"77\"\nFilename: \"&lt;in&gt;&amp;.afp\"\nStatus: \"Done\"\n"
                  "ResponseTime: <n>\n</pre>\n</body>\n</html>\n",
              timeless(svrAnswer(svrGet("/services/getStatus", "JobId=%20J1%20"))));
    EXPECT_EQ(header("200 OK", "text/html") + htmlHead +
                  "JobID: \"J2\"\nJobPID: \"78\"\nResponseTime: <n>\n</pre>\n</body>\n</html>\n",
              timeless(svrAnswer(svrGet("/services/getStatus", "jobid=J2"))))
        << "a running job is answered before a finished one of the same id";
}

// A job file of an older service, with its input's folder and bytes that
// are no UTF-8: answered as valid JSON and UTF-8 HTML, without the folder.
TEST_F(RequestFlowTest, JobStatusAnswersAreValidWhateverTheJobFileHolds)
{
    ASSERT_EQ(0, system("mkdir -p services/vmrserver"));
    std::ofstream("services/vmrserver/J3_error")
        << "JobID:\"J3\"\nJobPID:\"79\"\nFilename:\"/srv/in/a\xff\xfe.afp,http://host/b.afp\"\n"
        << "Status:\"Error: E100: File Name: /srv/in/a\xff\xfe.afp (/srv/in/)\"\n";
    const std::string json = svrAnswer(svrGet("/services/getStatus", "jobid=J3&responseformat=json"));
    const std::string html = svrAnswer(svrGet("/services/getStatus", "jobid=J3"));
    std::ofstream("answer.json", std::ios::binary) << json.substr(json.find("\n\n") + 2);
    std::ofstream("answer.html", std::ios::binary) << html.substr(html.find("\n\n") + 2);
    // Python's decoder and JSON parser are strict: a stray byte fails them.
    EXPECT_EQ("'a\\ufffd\\ufffd.afp,http://host/b.afp|Error: E100: File Name: a\\ufffd\\ufffd.afp (in/)'\n",
              svrShell("/usr/bin/python3 -c 'import json; a = json.load(open(\"answer.json\", encoding=\"utf-8\")); "
                       "print(ascii(a[\"Filename\"] + \"|\" + a[\"Status\"]))' 2>&1"));
    int rc = -1;
    svrShell("/usr/bin/python3 -c 'open(\"answer.html\", encoding=\"utf-8\").read()' 2>&1", &rc);
    EXPECT_EQ(0, rc) << html;
    EXPECT_EQ(std::string::npos, json.find("srv")) << json;
    EXPECT_EQ(std::string::npos, html.find("srv")) << html;
}

// transform takes POST only: any other method, with or without inputs,
// answers 405 with the methods it takes and a reason phrase clients know,
// in the format asked, and runs nothing.
TEST_F(RequestFlowTest, WrongMethodsAnswer405WithAllow)
{
    for (const char* method : {"GET", "PUT", "DELETE", "PATCH", "HEAD"}) {
        for (const std::string& query : {std::string("responseformat=json"),
                                         std::string("responseformat=json&outputformat=ascii&inputurls=a.afp")}) {
            SCOPED_TRACE(std::string(method) + " " + query);
            std::map<std::string, std::string> request = svrGet("/services/transform", query);
            request["REQUEST_METHOD"] = method;
            std::string answer = timeless(svrAnswer(request));
            EXPECT_EQ(0u, answer.find("Status: 405 Method Not Allowed\nServer: Velmora Server (v1.5.17)\nAllow: POST\n"
                                      "Content-Type: application/json\n\n"))
                << answer;
            EXPECT_NE(std::string::npos, answer.find("Reason: transform takes POST requests only\"")) << answer;
        }
    }
    // Other routes take any method; an error of theirs carries no Allow.
    std::string status = svrAnswer(svrGet("/services/getStatus", "jobid="));
    EXPECT_EQ(0u, status.find("Status: 422 ERROR\n")) << status;
    EXPECT_EQ(std::string::npos, status.find("Allow:")) << status;
}

TEST_F(RequestFlowTest, VersionAnswers)
{
    std::string server = std::string(strstr(sServiceVersion, " v") + 2);
    std::string vmr = velmora_getVersion();
    struct Case {
        const char* query;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"vmrsVersion"}},
        {"version_all=On", {"vmrsVersion", "vmrVersion", "h2xVersion"}},
        {"version_all=On&vmr=Off&version=Off&version_all=On", {"vmrsVersion", "vmrVersion", "h2xVersion"}},
        {"h2x=On", {"vmrsVersion", "h2xVersion"}},
        {"version=Off&vmr=On", {"vmrVersion"}},
        {"vmr_all=On&h2x_all=On&version=off", {"h2xVersion"}},
        {"vmr=Off", {"vmrsVersion"}},
    };
    for (const Case& c : cases) {
        std::string html = svrAnswer(svrGet("/services/version", c.query));
        size_t pre = html.find("<pre>\n");
        ASSERT_NE(std::string::npos, pre) << c.query;
        std::string props = html.substr(pre + 6, html.find("</pre>") - pre - 6);
        std::string names;
        std::istringstream in(props);
        for (std::string line; std::getline(in, line);)
            if (line.find(": \"") != std::string::npos && line[0] != ' ' && line.find("Version") != std::string::npos)
                names += line.substr(0, line.find(':')) + ",";
        std::string expected;
        for (const std::string& name : c.names)
            expected += name + ",";
        EXPECT_EQ(expected, names) << c.query;
        EXPECT_EQ(std::string::npos, html.find("ResponseTime")) << c.query;
    }
    std::string plain = svrAnswer(svrGet("/services/version", "vmr=On&version=Off"));
    EXPECT_NE(std::string::npos, plain.find("vmrVersion: \"" + vmr + "\"\n"));
    std::string json = svrAnswer(svrGet("/services/VERSION", "version_all=On&responseformat=json"));
    EXPECT_NE(std::string::npos, json.find("    \"vmrsVersion\": \"" + server + "\"\n"));
    EXPECT_NE(std::string::npos, json.find("  , \"h2xVersion\": \"wkhtmltox v0.12.6\"\n"));
    EXPECT_EQ(std::string::npos, json.find("ResponseTime"));
}

TEST_F(RequestFlowTest, EncryptsPasswords)
{
    std::string body = "password=%20secret%20&responseformat=json";
    std::string json = svrAnswer({{"REQUEST_METHOD", "POST"},
                                  {"SCRIPT_NAME", "/services/encpwd"},
                                  {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                  {"CONTENT_LENGTH", std::to_string(body.size())}},
                                 body);
    ASSERT_EQ(0u, json.find(header("200 OK", "application/json") + "{\n    \"EncryptedPassword\": \""));
    size_t from = json.find(": \"") + 3;
    std::string encrypted = json.substr(from, json.find('"', from) - from);
    char* plain = velmora_decryptPassword(&encrypted[0]);
    ASSERT_NE(nullptr, plain);
    EXPECT_STREQ("secret", plain) << "the password is encrypted without its surrounding blanks";
    velmora_freePassword(plain);
}

TEST_F(RequestFlowTest, UnreadableRequestsAreRefusedBeforeTheForm)
{
    struct Case {
        std::string length;
        std::string type;
        std::string body;
    } cases[] = {
        {"300000000", "application/x-www-form-urlencoded", "a=1"},   // above the 256 MiB cap
        {"-1", "application/x-www-form-urlencoded", "a=1"},
        {"12abc", "application/x-www-form-urlencoded", "a=1"},
        {"10", "application/x-www-form-urlencoded", "a=1"},          // short body
    };
    for (const Case& c : cases) {
        vmrFcgiMemory memory({{"REQUEST_METHOD", "POST"},
                              {"SCRIPT_NAME", "/services/version"},
                              {"CONTENT_TYPE", c.type},
                              {"CONTENT_LENGTH", c.length}},
                             c.body);
        cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
        EXPECT_EQ(0u, svrThrownText([&] { FCGIRequestParser::readForm(io); }).find("Request parsing failed. Reason: "))
            << c.length;
    }
    setenv("VMRSERVER_MAX_CONTENT_LENGTH", "2", 1);
    vmrFcgiMemory memory({{"REQUEST_METHOD", "POST"}, {"SCRIPT_NAME", "/services/version"}, {"CONTENT_LENGTH", "3"}},
                         "a=1");
    cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
    EXPECT_EQ("Request parsing failed. Reason: a body of 3 bytes, above the limit of 2 bytes "
              "(VMRSERVER_MAX_CONTENT_LENGTH)",
              svrThrownText([&] { FCGIRequestParser::readForm(io); }));
    unsetenv("VMRSERVER_MAX_CONTENT_LENGTH");
}

TEST(RequestParserTest, ParametersTextMasksSecrets)
{
    struct Case {
        std::string script;
        std::string query;
        std::string text;
    } cases[] = {
        {"/services/encpwd", "password=secret&responseformat=json", "{ password: \"xxxxxxxx\", responseformat: \"json\" }"},
        {"/services/version", "version=On&responseformat=json", "{ version: \"On\", responseformat: \"json\" }"},
        {"/services/getStatus", "jobid=J1&userpassword=secret", "{ jobid: \"J1\", userpassword: \"********\" }"},
        {"/services", "", ""},
    };
    for (const Case& c : cases) {
        vmrFcgiMemory memory(svrGet(c.script, c.query), "");
        cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
        std::unique_ptr<svrForm> form = FCGIRequestParser::readForm(io);
        FCGIRequestParser parser(*form);
        Config config;
        std::unique_ptr<Request> request(parser.parse(4, svrNow(), &config));
        EXPECT_EQ(c.text, parser.getRequestParameters()) << c.query;
        EXPECT_EQ(4, request->getRequestNumber());
        EXPECT_STREQ(c.script.c_str(), request->getScriptName());
    }
}

TEST(RequestParserTest, ServerOptionsComeFromEveryRouteButUsage)
{
    vmrFcgiMemory memory(svrGet("/services/myversion", "server_log_level=debug&server_log=off&vmr=Off"), "");
    cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
    std::unique_ptr<svrForm> form = FCGIRequestParser::readForm(io);
    FCGIRequestParser parser(*form);
    Config config;
    std::unique_ptr<Request> request(parser.parse(1, svrNow(), &config));
    EXPECT_EQ(Request::VERSION, request->getType());
    EXPECT_EQ(10000, config.getLong(Config::SERVER_LOG_LEVEL));
    EXPECT_FALSE(config.getBool(Config::SERVER_LOG));
}

// A multipart body read as the service reads it: uploads go to files of the
// request's own folder as the body comes, and cgicc sees the fields alone.
class UploadFormTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        ASSERT_EQ(0, mkdir(path("tmp").c_str(), 0700));
        snprintf(sTempDir, sizeof(sTempDir), "%s/tmp/", dir);
        iRequestCount = 12;
    }
    void TearDown() override
    {
        sTempDir[0] = '\0';
        iRequestCount = 0;
        unsetenv("VMRSERVER_MAX_FIELD_BYTES");
        svrWorkFolderTest::TearDown();
    }
    std::vector<std::string> tempEntries()
    {
        std::string listing = svrShell("cd " + path("tmp") + " && find . -mindepth 1 | sort");
        std::vector<std::string> names;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }
    // Reads the body; answers what was thrown, empty when read.
    std::string read(const std::string& body, const std::string& type, std::unique_ptr<svrForm>& form)
    {
        memory.reset(new vmrFcgiMemory({{"REQUEST_METHOD", "POST"},
                                        {"SCRIPT_NAME", "/services/transform"},
                                        {"CONTENT_TYPE", type},
                                        {"CONTENT_LENGTH", std::to_string(body.size())}},
                                       body));
        io.reset(new cgicc::FCgiIO(memory->inStream(), memory->outStream(), memory->params()));
        return svrThrownText([&] { form = FCGIRequestParser::readForm(*io); });
    }
    std::unique_ptr<vmrFcgiMemory> memory;
    std::unique_ptr<cgicc::FCgiIO> io;
};

TEST_F(UploadFormTest, UploadsGoToFilesAndTheFieldsToCgicc)
{
    // Bytes that look like a delimiter inside a line stay the upload's own
    // (a delimiter is a line of its own), and a long upload spans windows.
    std::string first("%PDF\0binary\r\n--XyZ-not\r\n--XyZz", 30);
    std::string second(70000, 'b');
    second[65533] = '\r';
    std::string body = "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"jobid\"\r\n\r\nJ42\r\n"
                       "--XyZ  \r\nContent-Disposition: form-data; name=\"inputbuffer\"; filename=\"../a,b.pdf\"\r\n"
                       "Content-Type: application/pdf\r\n\r\n" +
                       first +
                       "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"other\"; filename=\"b.bin\"\r\n\r\n" +
                       second + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"outputformat\"\r\n\r\npdf\r\n--XyZ--\r\n"
                                "epilogue";
    std::unique_ptr<svrForm> form;
    ASSERT_EQ("", read(body, "multipart/form-data; boundary=\"XyZ\"", form));
    const std::vector<svrUpload>& uploads = form->getUploads();
    ASSERT_EQ(2u, uploads.size());
    EXPECT_EQ("inputbuffer", uploads[0].name);
    EXPECT_EQ("../a,b.pdf", uploads[0].fileName);
    EXPECT_EQ("application/pdf", uploads[0].dataType);
    EXPECT_EQ(first.size(), uploads[0].length);
    EXPECT_EQ(second.size(), uploads[1].length);
    // Named after the request and the process, in the request's own folder.
    std::string request = svrRequestName(12);
    EXPECT_EQ(form->uploadFolder() + request + "_a_b.pdf", uploads[0].path);
    EXPECT_EQ(form->uploadFolder() + request + "_b.bin", uploads[1].path);
    std::ifstream in(uploads[0].path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(first == bytes.str());
    unsigned char* mapped = form->mapUpload(1);
    ASSERT_NE(nullptr, mapped);
    EXPECT_TRUE(second == std::string(reinterpret_cast<char*>(mapped), second.size()));
    // cgicc holds the fields and none of the uploads' bytes.
    ASSERT_EQ(2u, form->getElements().size());
    EXPECT_EQ("J42", form->getElements()[0].getValue());
    EXPECT_EQ("pdf", form->getElements()[1].getValue());
    EXPECT_LT(form->getEnvironment().getPostData().size(), 1000u);
    EXPECT_EQ(std::string::npos, form->getEnvironment().getPostData().find("binary"));
    EXPECT_EQ(3u, tempEntries().size()); // the folder and the two uploads
    // The files go with the form.
    form.reset();
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(UploadFormTest, MalformedOrOversizedBodiesAreRefusedAndLeaveNothing)
{
    const std::string part = "--B\r\nContent-Disposition: form-data; name=\"inputbuffer\"; filename=\"a.afp\"\r\n\r\nxyz";
    const std::string field = "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n";
    setenv("VMRSERVER_MAX_FIELD_BYTES", "4096", 1);
    struct Case {
        const char* what;
        std::string type;
        std::string body;
        const char* reason;
    } cases[] = {
        {"no closing delimiter", "multipart/form-data; boundary=B", part + "\r\n--B\r\n", "without its closing delimiter"},
        {"cut inside an upload", "multipart/form-data; boundary=B", part, "without its closing delimiter"},
        {"no boundary", "multipart/form-data", part + "\r\n--B--\r\n", "a multipart body without boundary"},
        {"a header without end", "multipart/form-data; boundary=B",
         "--B\r\nContent-Disposition: form-data; name=\"a\"" + std::string(20000, ' '), "a part header of more than"},
        {"fields above the limit", "multipart/form-data; boundary=B", field + std::string(5000, 'v') + "\r\n--B--\r\n",
         "above the limit of 4096 bytes (VMRSERVER_MAX_FIELD_BYTES)"},
        {"a field with the boundary", "multipart/form-data; boundary=B", field + "x--B\r\n--B--\r\n",
         "a part that holds its body's boundary"},
        {"a plain body above the limit", "application/x-www-form-urlencoded", "a=" + std::string(5000, 'v'),
         "above the limit of 4096 bytes for fields"},
        {"seventeen uploads", "multipart/form-data; boundary=B",
         [&] {
             std::string many;
             for (int i = 0; i < 17; ++i)
                 many += part + "\r\n";
             return many + "--B--\r\n";
         }(),
         "more than 16 uploads"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<svrForm> form;
        std::string refused = read(c.body, c.type, form);
        EXPECT_EQ(0u, refused.find("Request parsing failed. Reason: ")) << c.what << ": " << refused;
        EXPECT_NE(std::string::npos, refused.find(c.reason)) << c.what << ": " << refused;
        EXPECT_TRUE(tempEntries().empty()) << c.what;
    }
    // Within the limit the same shapes are read.
    std::unique_ptr<svrForm> form;
    EXPECT_EQ("", read(field + std::string(3000, 'v') + "\r\n" + part + "\r\n--B--\r\n", "multipart/form-data; boundary=B",
                       form));
    ASSERT_EQ(1u, form->getUploads().size());
    EXPECT_EQ(3u, form->getUploads()[0].length);
}

} // namespace
