// The URL input stream: windows of 12,288 bytes taken only from answers that
// start at the asked offset, the end of documents with and without a known
// length, moves inside and outside the window; over a scripted transfer and
// over real HTTP servers with and without ranges.
#include "URLStream.h"
#include "svrTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The factor 7 alone gives a pattern that repeats every 256 bytes, and as 12,288 is 48 * 256, all
// windows would look alike. The i / 251 part breaks that: byte 0 is 0 and byte 12,288 is 48, so
// data from a wrong window start is noticed.
std::string document(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A server held in memory: answers each GET from the rule of the test and
// keeps the offsets asked for.
struct Script {
    std::string bytes;
    int64_t headLength = -1;  // what the header-only request reports
    int headRc = 0;
    // 5,000 does not divide 12,288, so the third chunk of a full window runs past the window's
    // end.
    std::size_t chunk = 5000;  // bytes per chunk handed to the sink
    // Status and Content-Range of a GET at an offset; the body is the bytes
    // from the offset on (from 0 on for 200).
    std::function<long(int64_t, std::string&)> answer;
    // When not 0, the GET fails with this code before a byte is sent, and the answer rule is not
    // consulted.
    int getRc = 0;
    std::vector<int64_t> asked;
};

// Takes the place of the network below URLStream: it feeds the body in chunks into the sink
// URLStream::dataChunk and records the GETs in the script. It holds the script by reference, so
// the script has to outlive the stream that owns the transfer.
class ScriptedTransfer : public URLTransfer {
public:
    explicit ScriptedTransfer(Script& script) : script(script) {}
    bool begin(const char*, URLStream* s) override
    {
        // Kept for get, which passes it to the sink: dataChunk is static and learns its target
        // from this pointer.
        stream = s;
        return true;
    }
    void end() override {}
    int head(URLAnswer& answer) override
    {
        answer.status = 200;
        answer.length = script.headLength;
        return script.headRc;
    }
    int get(int64_t offset, URLAnswer& answer) override
    {
        script.asked.push_back(offset);
        if (script.getRc != 0) {
            answer.reason = "Couldn't connect to server";
            return script.getRc;
        }
        answer.status = script.answer(offset, answer.contentRange);
        // A 200 carries the whole document, whatever offset was asked. Statuses other than 200 and
        // 206 move the start to the end of the bytes, so the loop sends no body.
        size_t from = answer.status == 200 ? 0 : static_cast<size_t>(offset);
        if (answer.status != 200 && answer.status != 206)
            from = script.bytes.size();
        for (size_t at = from; at < script.bytes.size(); at += script.chunk) {
            size_t n = std::min(script.chunk, script.bytes.size() - at);
            // A sink that takes less than it was offered wants no more; the special return value
            // keeps this apart from a finished body (0) and a failed transfer.
            if (URLStream::dataChunk(script.bytes.data() + at, 1, n, stream) != n)
                return STOPPED_BY_SINK;
        }
        return 0;
    }

private:
    Script& script;
    URLStream* stream = nullptr;
};

// The total stays 30,000 whatever the script holds, so a shorter document can be made to
// contradict its header.
long ranged(int64_t offset, std::string& range)
{
    range = "bytes " + std::to_string(offset) + "-29999/30000";
    return offset == 0 ? 200 : 206;
}

std::unique_ptr<URLStream> streamOver(Script& script)
{
    std::unique_ptr<URLStream> s(
        new URLStream("http://host/docs/a.afp", std::unique_ptr<URLTransfer>(new ScriptedTransfer(script))));
    s->setName(const_cast<char*>("a.afp"));
    return s;
}

// Every byte through getByte up to the end; the exception that ended it.
std::string readAllBytes(URLStream& s, zorException** end)
{
    // Captured by reference, so the bytes read before the exception survive it; the loop below has
    // no other way out.
    std::string got;
    *end = vmrThrown([&] {
        for (;;)
            got += static_cast<char>(s.getByte());
    });
    return got;
}

TEST(URLStreamTest, ReadsADocumentWindowByWindowToItsEnd)
{
    struct Case {
        const char* what;
        int64_t headLength;
        size_t size;
        std::vector<int64_t> asked;
    };
    // 30,000 bytes fill two windows and 5,424 bytes of a third, which ends the document by being
    // short. 24,576 bytes are exactly two windows: without a length only a third GET, answered
    // 416, shows the end, while a known length saves that request.
    const Case cases[] = {
        {"known length", 30000, 30000, {0, 12288, 24576}},
        {"no length: a short window ends it", -1, 30000, {0, 12288, 24576}},
        {"no length, whole windows: the answer past the end ends it", -1, 24576, {0, 12288, 24576}},
        {"known length, whole windows", 24576, 24576, {0, 12288}},
    };
    for (const Case& c : cases) {
        Script script;
        script.bytes = document(c.size);
        script.headLength = c.headLength;
        script.answer = [&](int64_t offset, std::string& range) -> long {
            if (offset >= static_cast<int64_t>(script.bytes.size()))
                return 416;
            range = "bytes " + std::to_string(offset) + "-";
            return offset == 0 ? 200 : 206;
        };
        auto s = streamOver(script);
        s->open();
        // An unknown length reads as 0 here; once the end is reached, getSize gives the true size
        // in both cases.
        EXPECT_EQ(c.headLength > 0 ? c.headLength : 0, s->getDataLen()) << c.what;
        zorException* end = nullptr;
        EXPECT_TRUE(script.bytes == readAllBytes(*s, &end)) << c.what;
        ASSERT_TRUE(vmrIsEndOfInput(end)) << c.what;
        EXPECT_EQ("I001: End of spool a.afp.", vmrMessageOf(end)) << c.what;
        EXPECT_EQ(c.asked, script.asked) << c.what;
        EXPECT_EQ(static_cast<int64_t>(c.size), s->getSize()) << c.what;
        s->close();
    }
}

TEST(URLStreamTest, BulkReadsCopyAcrossWindowsAndStopShortAtTheEnd)
{
    Script script;
    script.bytes = document(30000);
    script.headLength = 30000;
    script.chunk = 12288;  // a chunk that exactly fills the window stops the transfer without a failure
    script.answer = ranged;
    auto s = streamOver(script);
    s->open();
    // Larger than the document: the first read returns the 30,000 bytes there are without
    // throwing, and only the next one, with nothing left, reports the end.
    std::vector<unsigned char> buffer(40000);
    ASSERT_EQ(30000, s->readBytes(buffer.data(), 40000));
    EXPECT_TRUE(script.bytes == std::string(buffer.begin(), buffer.begin() + 30000));
    EXPECT_EQ(30000, s->getOffset());
    zorException* end = vmrThrown([&] { s->readBytes(buffer.data(), 1); });
    EXPECT_TRUE(vmrIsEndOfInput(end));
    delete end;
}

TEST(URLStreamTest, MovesInsideTheWindowWithoutATransfer)
{
    Script script;
    script.bytes = document(30000);
    script.headLength = 30000;
    script.answer = ranged;
    auto s = streamOver(script);
    s->open();
    // The list checked next has no entry from open, so open sent no GET, and the move fetched its
    // window without waiting for a read.
    s->setOffset(100);
    EXPECT_EQ(std::vector<int64_t>({100}), script.asked);
    s->setOffset(12000);  // inside [100, 12388)
    EXPECT_EQ(static_cast<unsigned char>(script.bytes[12000]), s->getByte());
    // The new window starts at 50, so the 0 that follows lies before it as well and needs a third
    // GET.
    s->setOffset(50);  // before the window
    EXPECT_EQ(static_cast<unsigned char>(script.bytes[50]), s->getByte());
    s->setOffset(-5);  // taken as 0
    EXPECT_EQ(0, s->getOffset());
    EXPECT_EQ(static_cast<unsigned char>(script.bytes[0]), s->getByte());
    EXPECT_EQ(std::vector<int64_t>({100, 50, 0}), script.asked);
    // At the window's end a new window starts there.
    s->setOffset(12288);
    EXPECT_EQ(static_cast<unsigned char>(script.bytes[12288]), s->getByte());
    EXPECT_EQ(12288, script.asked.back());
}

TEST(URLStreamTest, AnswersThatDoNotStartAtTheOffsetAreReadFailures)
{
    struct Case {
        const char* what;
        int64_t offset;
        std::function<long(int64_t, std::string&)> answer;
        int getRc;
        const char* reason;
    };
    // A 200 is right for offset 0 only, because its body starts there. A 206 with another start is
    // reported by its Content-Range, one without the unit by its status.
    const Case cases[] = {
        {"a missing document", 0, [](int64_t, std::string&) { return 404L; }, 0, "HTTP status 404 at offset 0"},
        {"a server without ranges", 12288, [](int64_t, std::string&) { return 200L; }, 0,
         "HTTP status 200 at offset 12288"},
        {"a range elsewhere", 12288,
         [](int64_t, std::string& range) {
             range = "bytes 0-29999/30000";
             return 206L;
         },
         0, "Content-Range bytes 0-29999/30000"},
        {"a range without its unit", 12288,
         [](int64_t, std::string& range) {
             range = "12288-29999/30000";
             return 206L;
         },
         0, "HTTP status 206 at offset 12288"},
        {"a failed transfer", 0, ranged, 7, "rc=7 reason=Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        Script script;
        script.bytes = document(30000);
        script.headLength = 30000;
        script.answer = c.answer;
        script.getRc = c.getRc;
        auto s = streamOver(script);
        s->open();
        // The header-only request succeeds in all cases, so open passes and the failure comes from
        // the GET that this move makes.
        zorException* e = vmrThrown([&] { s->setOffset(static_cast<long>(c.offset)); });
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(73, e->getErrorCode()) << c.what;
        std::string text = vmrMessageOf(e);
        EXPECT_EQ(0u, text.find("E073: Unable to read data from the stream: File Name: http://host/docs/a.afp, "
                                "ErrorMsg: "))
            << c.what << ": " << text;
        EXPECT_NE(std::string::npos, text.find(c.reason)) << c.what << ": " << text;
    }
}

TEST(URLStreamTest, ADocumentShorterThanItsLengthIsAFailureNotAnEnd)
{
    Script script;
    // This gives windows of 12,288 and 7,712 bytes, then nothing, with 10,000 of the announced
    // bytes still due. Without a known length the same short window would be an ordinary end.
    script.bytes = document(20000);
    script.headLength = 30000;
    script.answer = ranged;
    auto s = streamOver(script);
    s->open();
    std::vector<unsigned char> buffer(30000);
    EXPECT_EQ(73, vmrCodeOf(vmrThrown([&] { s->readBytes(buffer.data(), 30000); })));
}

TEST(URLStreamTest, OpeningWithoutAnAddressIsE098)
{
    URLStream s;
    zorException* e = vmrThrown([&] { s.open(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E098: Unable to open file ((null)). Reason: NULL URL to open", vmrMessageOf(e));
    EXPECT_EQ(zorStream::STREAM_CALLER, s.getType());
    EXPECT_FALSE(s.isOpen());
}

// Over real servers: the folder holds a 30,000-byte document.
class URLStreamHttpTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        bytes = document(30000);
        std::ofstream(path("a.afp"), std::ios::binary) << bytes;
        // The servers listen on the loopback.
        svrUseSettings("AllowedHost: 127.0.0.1\n");
    }
    std::string bytes;
};

TEST_F(URLStreamHttpTest, RangedServerGivesTheDocumentWindowByWindow)
{
    svrHttpFolder server(dir, true);
    ASSERT_TRUE(server.running());
    for (const char* name : {"a.afp", "nolength"}) {
        URLStream s(server.url(name).c_str());
        s.setName(const_cast<char*>(name));
        s.open();
        zorException* end = nullptr;
        EXPECT_TRUE(bytes == readAllBytes(s, &end)) << name;
        EXPECT_TRUE(vmrIsEndOfInput(end)) << name;
        delete end;
        s.close();
    }
    // The first GET carries no range, logged as -, and the later ones ask from the window's start
    // with no end given.
    EXPECT_EQ("HEAD /a.afp -\nGET /a.afp -\nGET /a.afp bytes=12288-\nGET /a.afp bytes=24576-\n"
              "HEAD /nolength -\nGET /nolength -\nGET /nolength bytes=12288-\nGET /nolength bytes=24576-\n",
              server.requests());
}

TEST_F(URLStreamHttpTest, PlainServerMissingDocumentsAndForeignRedirectsAreE073)
{
    svrHttpFolder server(dir, false);
    ASSERT_TRUE(server.running());
    struct Case {
        const char* name;
        long readTo;  // bytes asked for
    };
    // The plain server answers from the document's start, so the first window of a.afp works and
    // the GET at 12,288 fails; hence the read of all 30,000 bytes. The other two fail at the first
    // byte.
    for (const Case& c : {Case{"a.afp", 30000}, Case{"none.afp", 1}, Case{"redirect-ftp", 1}}) {
        URLStream s(server.url(c.name).c_str());
        s.open();
        std::vector<unsigned char> buffer(c.readTo);
        zorException* e = vmrThrown([&] { s.readBytes(buffer.data(), c.readTo); });
        ASSERT_NE(nullptr, e) << c.name;
        EXPECT_EQ(73, e->getErrorCode()) << c.name;
        EXPECT_EQ(0u, vmrMessageOf(e).find("E073: Unable to read data from the stream: File Name: " +
                                           server.url(c.name) + ", ErrorMsg: "))
            << c.name;
    }
}

TEST_F(URLStreamHttpTest, AddressesOfTheServicesOwnNetworkAreRefusedAlikeWhateverListens)
{
    svrHttpFolder server(dir, true);
    ASSERT_TRUE(server.running());
    // Empty settings take away the AllowedHost line from SetUp, without which the loopback is
    // refused.
    svrUseSettings("");
    // The scheme, the loopback address and the colon take 17 characters; 18 also counts the
    // closing slash, so just the port digits remain.
    const std::string port = server.url("").substr(17, server.url("").size() - 18);
    // An open port and a closed one, by address and by name: one answer.
    for (const std::string& url : {server.url("a.afp"), "http://localhost:" + port + "/a.afp",
                                   std::string("http://127.0.0.1:9/a.afp"), "http://[::1]:" + port + "/a.afp",
                                   std::string("http://0.0.0.0:9/a.afp")}) {
        URLStream s(url.c_str());
        s.open();
        unsigned char byte = 0;
        zorException* e = vmrThrown([&] { s.readBytes(&byte, 1); });
        ASSERT_NE(nullptr, e) << url;
        EXPECT_EQ(73, e->getErrorCode()) << url;
        // 7 is also libcurl's code for a connection that finds no listener, so the text does not
        // tell an open port from a closed one.
        EXPECT_EQ("E073: Unable to read data from the stream: File Name: " + url + ", ErrorMsg: rc=7 reason=" +
                      SVR_REFUSED_ADDRESS_TEXT,
                  vmrMessageOf(e));
    }
    // The listener was up during the loop, so its empty log shows that the refusal comes before a
    // request is sent.
    EXPECT_EQ("", server.requests());
}

} // namespace
