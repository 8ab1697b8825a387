// Type 1 fonts in printer font binary form: read into three segments and
// written back.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "vmrTestSupport.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorType1PFBParser.h"
#include "zorType1PFBRepresentation.h"

namespace {

// Builds printer font binary data from small segment helpers, or takes installed and fixture
// fonts, then parses it and compares the three resulting parts, or the file written back, with
// what went in. Input held in memory goes through parseBytes(), which hands the result to the
// caller, keeps a thrown exception in thrown and leaves the warnings in a file that logged()
// reads. Fonts on disk go to the parser by file name. The cases cover round trips, carriage
// returns, damaged headers, lengths past the end of the data and writing with a segment unset.
const std::string kTexGyre = "/usr/share/texmf/fonts/type1/public/tex-gyre/";

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string le32(unsigned long n)
{
    // Lowest byte first, the reverse of be32() in the TrueType helpers; the casts drop the higher
    // bits, so 3 becomes 03 00 00 00.
    return std::string{(char)n, (char)(n >> 8), (char)(n >> 16), (char)(n >> 24)};
}

// One segment header with its data.
std::string segment(int type, const std::string& data)
{
    // The header takes six bytes: the 0x80 marker, the type and a four-byte length that counts the
    // data alone.
    return std::string{(char)0x80, (char)type} + le32(data.size()) + data;
}

class zorType1PFBParserTest : public vmrTempDirTest {
protected:
    // Parses bytes held in memory, logging warnings into a file.
    zorType1PFBRepresentation* parseBytes(const std::string& bytes)
    {
        // The stream ends with this call, and the bytes often are a temporary of the caller, so
        // the tests rely on the representation staying readable without either.
        zorIOStream stream((unsigned char*)bytes.data(), (long)bytes.size());
        log.logLevel = 0x2;
        log.open(path("pfb.log").c_str());
        zorType1PFBParser parser;
        parser.setName("C0TEST");
        parser.setLogStream(&log);
        zorType1PFBRepresentation* rep = nullptr;
        // When parse() throws, the assignment never happens and rep stays null; the exception goes
        // to thrown instead.
        zorException* e = vmrThrown([&] { rep = parser.parse(&stream); });
        log.close();
        thrown.reset(e);
        return rep;
    }
    std::string logged() { return vmrReadFile(path("pfb.log")); }

    zorLogStream log;
    // Holds the outcome of the latest parseBytes() only: each call replaces it, with null after a
    // parse that did not throw.
    std::unique_ptr<zorException> thrown;
};

TEST_F(zorType1PFBParserTest, EveryTexGyreFontComesBackByteForByte)
{
    DIR* d = opendir(kTexGyre.c_str());
    ASSERT_NE(nullptr, d) << "tex-gyre is not installed";
    int fonts = 0;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The size test comes first because size() - 4 would wrap around for entries such as "."
        // and "..".
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pfb") != 0)
            continue;
        zorType1PFBParser parser;
        std::unique_ptr<zorType1PFBRepresentation> rep(parser.parse(const_cast<char*>((kTexGyre + name).c_str())));
        ASSERT_NE(nullptr, rep) << name;
        EXPECT_EQ(ZOR_REP_PFB, rep->getType());
        EXPECT_EQ(0, rep->writeToFile(path("out.pfb").c_str())) << name;
        EXPECT_EQ(vmrReadFile(kTexGyre + name), vmrReadFile(path("out.pfb"))) << name;
        ++fonts;
    }
    closedir(d);
    // Without this check a directory holding no .pfb file would let the test pass with nothing
    // compared.
    EXPECT_GT(fonts, 0);
}

TEST_F(zorType1PFBParserTest, CarriageReturnsOfClearTextBecomeLineFeeds)
{
    const std::string original = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.pfb");
    ASSERT_GT(original.size(), 6u);
    std::string withCR = original;
    // The length of the first segment from header bytes 2 to 4, low byte first. The top byte at 5
    // is left out, which is enough for a segment below 16 MiB.
    const unsigned long first = (unsigned char)withCR[2] | ((unsigned char)withCR[3] << 8) |
                                ((unsigned long)(unsigned char)withCR[4] << 16);
    for (unsigned long i = 6; i < 6 + first; i++)
        if (withCR[i] == '\n')
            withCR[i] = '\r';
    // Proves that the clear text held at least one line feed to replace; otherwise the comparison
    // at the end would show nothing.
    ASSERT_NE(original, withCR);
    ASSERT_TRUE(vmrWriteFile(path("cr.pfb"), bytesOf(withCR)));
    zorType1PFBParser parser;
    std::unique_ptr<zorType1PFBRepresentation> rep(parser.parse(const_cast<char*>(path("cr.pfb").c_str())));
    ASSERT_NE(nullptr, rep);
    ASSERT_EQ(0, rep->writeToFile(path("lf.pfb").c_str()));
    // One byte replaces one byte, so the segment lengths still match and the whole file can be
    // compared.
    EXPECT_EQ(original, vmrReadFile(path("lf.pfb")));
}

TEST_F(zorType1PFBParserTest, DamagedHeadersAreLoggedAndReadOn)
{
    // A first byte other than 128: the length starts at the second byte.
    std::string bytes = std::string{0x7F} + le32(3) + "%!A" + segment(2, "BIN") + segment(1, "end");
    // This first header has five bytes, with no type: 7F, then 03 00 00 00. The two well-formed
    // segments behind it must still be found.
    std::unique_ptr<zorType1PFBRepresentation> rep(parseBytes(bytes));
    ASSERT_EQ(nullptr, thrown);
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ("%!A", std::string((char*)rep->getASCII1Data(), rep->getASCII1DataLen()));
    EXPECT_EQ("BIN", std::string((char*)rep->getBinaryData(), rep->getBinaryDataLen()));
    EXPECT_NE(std::string::npos, logged().find("\n==>CS=C0TEST Warning! Bad magic number: 127 (128 expected) in "
                                               "section 1 while parsing PFB content."));

    // A second segment of type 1 is still the binary part.
    rep.reset(parseBytes(segment(1, "%!B") + segment(1, "\r\rX") + segment(1, "end\r")));
    ASSERT_NE(nullptr, rep);
    // Position, not the type byte, decides the treatment: the second segment keeps its carriage
    // returns, while the one ending the third turns into a line feed.
    EXPECT_EQ("\r\rX", std::string((char*)rep->getBinaryData(), rep->getBinaryDataLen()));
    EXPECT_EQ("end\n", std::string((char*)rep->getASCII2Data(), rep->getASCII2DataLen()));
    EXPECT_NE(std::string::npos, logged().find("\n==>CS=C0TEST Warning! Unexpected type: 1 (2 expected) in section 1 "
                                               "while parsing PFB content."));
}

TEST_F(zorType1PFBParserTest, LengthsBeyondTheDataAreRefused)
{
    // The first two rows ask for more data than is left, such as 10 bytes with 2 there. The third
    // stops after one of the four length bytes. A null message means that only the code is
    // compared.
    const struct {
        const char* what;
        std::string bytes;
        int code;
        const char* message;
    } cases[] = {
        {"huge length", std::string{(char)0x80, 1} + le32(0xFFFFFFF0ul) + "%!PS", 43,
         "E043: Reading beyond the end of the PFB segment data: 4294967280 bytes requested, 4 left."},
        {"binary cut short", segment(1, "%!") + std::string{(char)0x80, 2} + le32(10) + "ab", 43,
         "E043: Reading beyond the end of the PFB segment data: 10 bytes requested, 2 left."},
        {"header cut short", segment(1, "%!") + segment(2, "b") + std::string{(char)0x80, 1, 5}, 199, nullptr},
        {"empty buffer", "", 199, nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<zorType1PFBRepresentation> rep(parseBytes(c.bytes));
        EXPECT_EQ(nullptr, rep) << c.what;
        ASSERT_NE(nullptr, thrown) << c.what;
        EXPECT_EQ(c.code, thrown->getErrorCode()) << c.what;
        if (c.message != nullptr) {
            EXPECT_STREQ(c.message, thrown->getExcMsg()) << c.what;
        }
    }
}

TEST_F(zorType1PFBParserTest, WritingNeedsAllThreeSegments)
{
    zorType1PFBRepresentation rep;
    // The array also holds a terminating zero, which the length of 4 passed below leaves out.
    const unsigned char text[] = "%!PS";
    rep.setASCII1Data(text, 4);
    rep.setBinaryData(text, 4);
    // The third segment is still unset, so the call returns -1 and must not leave a file behind.
    EXPECT_EQ(-1, rep.writeToFile(path("none.pfb").c_str()));
    EXPECT_NE(0, access(path("none.pfb").c_str(), F_OK));
    rep.setASCII2Data(text, 4);
    EXPECT_EQ(-1, rep.writeToFile(nullptr));
    // A path that cannot be opened throws, unlike a missing segment or a null path, which return
    // -1.
    zorException* e = vmrThrown([&] { rep.writeToFile(path("no/such/dir.pfb").c_str()); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(98, vmrCodeOf(e));
    EXPECT_EQ(0, rep.writeToFile(path("three.pfb").c_str()));
    // The file closes with a bare 80 03, without a length: three segments of 6 + 4 bytes and these
    // two make 32.
    EXPECT_EQ(segment(1, "%!PS") + segment(2, "%!PS") + segment(1, "%!PS") + "\x80\x03",
              vmrReadFile(path("three.pfb")));

    // A null pointer empties a segment.
    rep.setBinaryData(nullptr, 4);
    // The length of 4 passed along with the null pointer must not survive, hence the check for 0
    // below.
    EXPECT_EQ(nullptr, rep.getBinaryData());
    EXPECT_EQ(0u, rep.getBinaryDataLen());
}

} // namespace
