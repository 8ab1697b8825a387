// The web client against a real listener on the loopback: the status posted
// as JSON and the answers that count as failures, a job file's lines posted
// as a form, and the forward of a request's fields and uploads that returns
// without waiting for the answer.
#include "ServiceSettings.h"
#include "WebClient.h"
#include "svrTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <sys/stat.h>

namespace {

// Gives the tests the listener's view of what was sent. The listener stores the body of its n-th
// post, counted from 1, as post-n.body in its folder and logs its requests; body() and posts()
// read the two back.
class WebClientTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        // The listeners of these tests are on the loopback.
        svrUseSettings("AllowedHost: 127.0.0.1\n");
    }
    std::string body(int n) const
    {
        std::ifstream in(path("post-" + std::to_string(n) + ".body"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The listener's lines once it has logged the wanted count of posts.
    static std::string posts(const svrHttpFolder& listener, size_t count)
    {
        std::string text;
        // At most 100 rounds of 50 ms, about 5 seconds. When the posts do not come, the last log
        // is returned all the same, so the caller's own check fails and can show it.
        for (int i = 0; i < 100; i++) {
            text = listener.requests();
            size_t n = 0;
            for (size_t at = text.find("POST "); at != std::string::npos; at = text.find("POST ", at + 1))
                n++;
            if (n >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }
};

TEST_F(WebClientTest, JSONStatusCountsOnlyAnHttp200AfterRedirects)
{
    svrHttpFolder listener(dir, false);
    ASSERT_TRUE(listener.running());
    WebClient client;
    // An empty thrown text stands for a call that ends without an exception. 204 counts as a
    // failure here, although HTTP has it among the successes.
    struct Case {
        const char* path;
        const char* thrown;
    } cases[] = {
        {"status/200", ""},
        {"redirect", ""},
        {"status/204", "Sending JSON request failed with http status code (204)"},
        {"status/404", "Sending JSON request failed with http status code (404)"},
    };
    for (const Case& c : cases) {
        std::string url = listener.url(c.path);
        EXPECT_EQ(c.thrown, svrThrownText([&] { client.sendJSONRequest(url.c_str(), "{\"JobID\": \"J42\"}"); }))
            << c.path;
    }
    // Kept for the end of the test, where the listener's log has to be the same text still.
    std::string log = posts(listener, 4);
    EXPECT_NE(std::string::npos,
              log.find("POST /status/200 application/json|Velmora Server v1.5.17|127.0.0.1:")) << log;
    EXPECT_EQ("{\"JobID\": \"J42\"}", body(1));
    // A missing address or text is answered with -1, not with an exception, and the unchanged log
    // at the end shows that nothing was posted for it.
    EXPECT_EQ(-1, client.sendJSONRequest(nullptr, "{}"));
    EXPECT_EQ(-1, client.sendJSONRequest(listener.url("status/200").c_str(), nullptr));
    // Nobody listens on the discard port: libcurl's "Couldn't connect".
    EXPECT_EQ("Unable to send JSON request. rc=7",
              svrThrownText([&] { client.sendJSONRequest("http://127.0.0.1:9/cb", "{}"); }));

    // Without the AllowedHost line a status callback reaches no address of
    // the service's own network, directly or through a redirect, whatever
    // listens there.
    svrUseSettings("");
    // Loopback by number, by name and as IPv6, a link-local address and a private one. Dropping 17
    // characters from the listener's address leaves its port and slash for the localhost form.
    for (const std::string& url :
         {listener.url("status/200"), "http://localhost:" + listener.url("").substr(17) + "status/200",
          std::string("http://[::1]:9/cb"), std::string("http://169.254.169.254/latest"),
          std::string("http://10.0.0.1:9/cb")}) {
        // The same text as for the closed port above, so the caller cannot tell a refused address
        // from a silent one.
        EXPECT_EQ("Unable to send JSON request. rc=7", svrThrownText([&] { client.sendJSONRequest(url.c_str(), "{}"); }))
            << url;
    }
    // Gives a post that went out after all the time to reach the log before the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log, listener.requests());
}

TEST_F(WebClientTest, JobFileLinesArePostedWithTheirQuotesAndEmptyValuesLeftOut)
{
    std::ofstream(path("J1_done")) << "JobID:\"J1\"\nEmpty:\nJobPID:\"77\"\nStatus:\"Done\"\n";
    svrHttpFolder listener(dir, false);
    ASSERT_TRUE(listener.running());
    WebClient client;
    JobParametersCopier copier(path("J1_done").c_str());
    EXPECT_EQ(nullptr, copier.copyHeader());
    EXPECT_EQ(0, client.postForm(listener.url("status/200").c_str(), &copier));
    std::string posted = body(1);
    // In a multipart body an empty line ends the headers of a part, and the value follows. The
    // quotes of the job file are part of that value and are posted as written.
    for (const char* part : {"name=\"JobID\"\r\n\r\n\"J1\"\r\n", "name=\"JobPID\"\r\n\r\n\"77\"\r\n",
                             "name=\"Status\"\r\n\r\n\"Done\"\r\n"})
        EXPECT_NE(std::string::npos, posted.find(part)) << part;
    EXPECT_EQ(std::string::npos, posted.find("Empty"));
    // The same copier serves a second post, which fails only because of the server's status.
    EXPECT_EQ("Posting form failed with http status code (404)",
              svrThrownText([&] { client.postForm(listener.url("status/404").c_str(), &copier); }));
    // A copier can be made for an absent file; the exception comes when postForm uses it. A null
    // copier is answered with -1 instead.
    JobParametersCopier missing(path("nothing").c_str());
    EXPECT_NE("", svrThrownText([&] { client.postForm(listener.url("status/200").c_str(), &missing); }));
    EXPECT_EQ(-1, client.postForm(listener.url("status/200").c_str(), nullptr));
}

TEST_F(WebClientTest, ForwardSendsFieldsAndUploadsAndLearnsFormatAndJobId)
{
    svrHttpFolder listener(dir, false);
    ASSERT_TRUE(listener.running());
    const std::string boundary = "XyZ";
    // The length is given because a plain C string would end at the zero byte after %PDF. The last
    // line starts like the boundary --XyZ but goes on with -not, so a parser that cut there would
    // lose the end of the upload.
    std::string upload("%PDF\0binary\r\n--XyZ-not", 23);
    std::string form = "--XyZ\r\nContent-Disposition: form-data; name=\"jobid\"\r\n\r\nJ42\r\n"
                       "--XyZ\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n"
                       "--XyZ\r\nContent-Disposition: form-data; name=\"responseformat\"\r\n\r\nJSON\r\n"
                       "--XyZ\r\nContent-Disposition: form-data; name=\"inputbuffer\"; filename=\"a.pdf\"\r\n"
                       "Content-Type: application/pdf\r\n\r\n" +
                       upload + "\r\n--XyZ--\r\n";
    vmrFcgiMemory memory({{"REQUEST_METHOD", "POST"},
                          {"CONTENT_TYPE", "multipart/form-data; boundary=" + boundary},
                          {"CONTENT_LENGTH", std::to_string(form.size())},
                          {"SERVER_NAME", "print.example"}},
                         form);
    cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
    std::unique_ptr<svrForm> request = FCGIRequestParser::readForm(io);
    FCGIParametersCopier copier(*request);
    WebClient client;
    EXPECT_EQ(0, client.forwardRequest(listener.url("status/200").c_str(), &copier));
    // The copier has picked both values up from the form's fields by the time the forward returns;
    // 2 is the value for JSON.
    EXPECT_EQ(2, copier.getResponseFormat());
    EXPECT_STREQ("J42", copier.getJobId());
    // The forward came back without the answer, so the listener may still be at work; this wait
    // has to come before the body is read.
    std::string log = posts(listener, 1);
    EXPECT_NE(std::string::npos, log.find("multipart/form-data; boundary=")) << log;
    // The address's own host: the client's server name is not sent on.
    EXPECT_NE(std::string::npos, log.find("|Velmora Server v1.5.17|127.0.0.1:")) << log;
    EXPECT_EQ(std::string::npos, log.find("print.example")) << log;
    std::string posted = body(1);
    EXPECT_NE(std::string::npos, posted.find("name=\"jobid\"\r\n\r\nJ42\r\n"));
    EXPECT_NE(std::string::npos, posted.find("name=\"responseformat\"\r\n\r\nJSON\r\n"));
    EXPECT_NE(std::string::npos, posted.find("name=\"inputbuffer\"; filename=\"a.pdf\"\r\nContent-Type: "
                                             "application/pdf\r\n\r\n" + upload + "\r\n"));
    EXPECT_EQ(std::string::npos, posted.find("name=\"empty\""));

    // Not waiting for the answer does not hide a connection that fails: that is still thrown.
    EXPECT_EQ("Unable to forward request. rc=7",
              svrThrownText([&] { client.forwardRequest("http://127.0.0.1:9/x", &copier); }));
    EXPECT_EQ(-1, client.forwardRequest(nullptr, &copier));
}

// The front door: the whole answer to an asyncTransform request held in
// memory, the re-posted request going to the listener as the own server.
class FrontDoorTest : public WebClientTest {
protected:
    std::string answer(const std::string& script, const std::string& query, int port)
    {
        // SERVER_NAME and SERVER_PORT are what the client says about the host. The test below
        // checks that the name turns up in neither the answer nor the forward and that the port is
        // not contacted.
        vmrFcgiMemory memory({{"REQUEST_METHOD", "POST"},
                              {"SCRIPT_NAME", script},
                              {"SERVER_NAME", "print.example"},
                              {"SERVER_PORT", std::to_string(port)},
                              {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                              {"CONTENT_LENGTH", std::to_string(query.size())}},
                             query);
        cgicc::FCgiIO io(memory.inStream(), memory.outStream(), memory.params());
        // The request id is a global buffer. It gets the same 7 as the call below, written as
        // 00007, and is set back afterwards so that it does not carry over.
        snprintf(sRequestId, sizeof(sRequestId), "%05d", 7);
        std::unique_ptr<svrForm> form = FCGIRequestParser::readForm(io);
        forwardRequest(7, svrNow(), io, *form);
        // The answer may still sit in the stream's buffer and has to be out before written() reads
        // it.
        io.flush();
        snprintf(sRequestId, sizeof(sRequestId), "%s", "00000");
        return memory.written();
    }
};

TEST_F(FrontDoorTest, AnswersAtOnceWithTheStatusAddressAndForwardsTheForm)
{
    ASSERT_EQ(0, mkdir(path("cb").c_str(), 0700));
    ASSERT_EQ(0, mkdir(path("other").c_str(), 0700));
    // Each listener gets a folder of its own, since both would number their post files from 1.
    svrHttpFolder listener(path("cb"), false);
    ASSERT_TRUE(listener.running());
    // The client's Host header (its server name and port) names another
    // listener, which must hear nothing: the form goes to the configured address.
    svrHttpFolder other(path("other"), false);
    ASSERT_TRUE(other.running());
    int port = atoi(other.url("").substr(17).c_str());
    for (const char* folder : {"in", "out", "services"})
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
    // The service keeps its job and claim files under this global folder, which is why the checks
    // below look in services.
    snprintf(sServiceDir, sizeof(sServiceDir), "%s/services/", dir);
    std::string settings = "InputFolder: " + path("in") + "\nOutputFolder: " + path("out") + "\n";
    // The first request runs without RepostAddress and is refused. It uses J40, which leaves J42
    // to the request that is meant to start.
    svrUseSettings(settings);
    std::string unset = answer("/services/asyncTransform",
                               "jobid=J40&inputurls=" + path("in/a.afp") + "&outputfilepath=" + path("out") +
                                   "/&responseformat=json",
                               port);
    EXPECT_NE(std::string::npos, unset.find("Asynchronous transforms need the service's own address: RepostAddress in "
                                            ".\\/vmrserver.prop"))
        << unset;
    // These settings replace the AllowedHost line of SetUp, yet the form still reaches the
    // listener on the loopback: the configured own address does not need that line.
    svrUseSettings(settings + "RepostAddress: " + listener.url("services/vmrtransformation.async") + "\n");
    // The test does not create in/a.afp, so the start succeeds without the input being there.
    std::string query = "jobid=J42&inputurls=" + path("in/a.afp") + "&outputfilepath=" + path("out") +
                        "/&responseformat=json&statuscallback=" + listener.url("cb");
    std::string started = answer("/services/asyncTransform", query, port);
    EXPECT_NE(std::string::npos, started.find("\"ReturnCode\": 0")) << started;
    // The status address is the service's own, never the client's Host.
    std::string own = std::regex_replace(listener.url("services/getStatus"), std::regex("/"), "\\/");
    // The announced address has the host, port and folder of RepostAddress, with getStatus as its
    // last part. Its slashes were escaped first, because the answer is JSON and writes them that
    // way.
    EXPECT_NE(std::string::npos,
              started.find("\"Status\": \"Started Asynchronous transformation, use 'GetStatus' API (" + own +
                           "?jobid=J42) to monitor transformation.\"")) << started;
    EXPECT_EQ(std::string::npos, started.find("print.example")) << started;
    // The id is claimed before the answer: its job file, and the claim the
    // re-post carries, readable by the service alone.
    EXPECT_EQ(0, access(path("services/J42_working").c_str(), F_OK));
    struct stat claim;
    ASSERT_EQ(0, stat(path("services/J42_claim").c_str(), &claim));
    // The mask leaves the nine permission bits, and 0600 is read and write for the owner alone.
    EXPECT_EQ(0600u, claim.st_mode & 0777);
    std::string log = posts(listener, 1);
    EXPECT_NE(std::string::npos, log.find("POST /services/vmrtransformation.async multipart/form-data")) << log;
    EXPECT_NE(std::string::npos, log.find("|127.0.0.1:")) << log;
    auto fileText = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // body() looks in the test folder itself, while this listener writes into cb.
    std::string posted = fileText(path("cb/post-1.body"));
    // The posted claim has to equal the content of the claim file, which ties the re-post to the
    // job started above.
    EXPECT_NE(std::string::npos, posted.find("name=\"jobclaim\"\r\n\r\n" + fileText(path("services/J42_claim")) + "\r\n"))
        << posted;
    EXPECT_EQ(std::string::npos, log.find("print.example")) << log;

    // Refusals come at once and forward nothing.
    struct Case {
        const char* script;
        const char* query;
        const char* text;
    } cases[] = {
        {"/services/asynctransform", "jobid=J50", "Invalid request type to process."},
        {"/services/asyncTransform", "jobid=../x", "Invalid JobId parameter"},
        {"/services/asyncTransform", "jobid=J42", "Invalid JobId parameter on asynchronous transform request: the job "
                                                  "id is in use"},
        {"/services/asyncTransform", "", "Missing or empty JobId parameter"},
        {"/services/asyncTransform", "jobid=J51&statuscallback=ftp://h/cb",
         "Unsupported protocol in status callback URL (ftp:\\/\\/h\\/cb). Only http protocol is supported."},
        {"/services/asyncTransform", "jobid=J52&outputfilepath=/",
         "Invalid outputfilepath parameter on transform request: not in a folder the service allows"},
    };
    // The first script name differs from the right one only in its small t. J42 is refused because
    // the start above claimed it, so that case depends on the order. The empty query leaves just
    // the parameters added here, without a jobid.
    for (const Case& c : cases) {
        std::string refused =
            answer(c.script, std::string(c.query) + "&inputurls=" + path("in/a.afp") + "&responseformat=json", port);
        EXPECT_NE(std::string::npos, refused.find(c.text)) << refused;
        EXPECT_NE(std::string::npos, refused.find("Status: 422")) << refused;
    }
    // One line for the one accepted job: neither the request without RepostAddress nor a refusal
    // has added a post.
    EXPECT_EQ(1u, std::count(log.begin(), log.end(), '\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(log, listener.requests());
    EXPECT_EQ("", other.requests());
    // Service folder and settings are global and would otherwise carry over into later tests of
    // the same process.
    sServiceDir[0] = '\0';
    srvSettings.clear();
}

TEST(ParametersCopierTest, ResponseFormatWords)
{
    JobParametersCopier copier(nullptr);
    struct Case {
        const char* word;
        int format;
    } cases[] = {{"html", 1}, {"JSON", 2}, {"Json", 2}, {"xml", 0}, {"", 0}, {nullptr, 0}};
    // One copier takes the words in turn: xml follows Json and still gives 0, so an unknown word
    // resets the format and does not keep the old one. Null is accepted like an empty word.
    for (const Case& c : cases) {
        copier.setResponseFormat(c.word);
        EXPECT_EQ(c.format, copier.getResponseFormat()) << (c.word ? c.word : "null");
    }
    EXPECT_EQ(nullptr, copier.copy(nullptr));
}

} // namespace
