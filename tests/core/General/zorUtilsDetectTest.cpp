// Tests of input format detection (zorUtils::getFileFormat).
#include "zorUtils.h"

#include "vmrConsoleCapture.h"
#include "zorBufferStream.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Stops at the terminator, so test data with a zero byte inside has to be put together piece by
// piece.
Bytes bytes(const char* text) { return Bytes(text, text + strlen(text)); }

std::string dataPath(const std::string& rel) { return std::string(VMR_TEST_DATA_DIR) + "/" + rel; }

class zorUtilsDetectTest : public ::testing::Test {
protected:
    // Drops the settings object, because an input format set by one test would otherwise decide
    // the detection in the next.
    void TearDown() override { zorGlobalDSPool::getSingleton()->deleteInstance(zorGlobalDSPool::DS_INI); }

    // The buffer form of the detection, which sees nothing but these bytes and their number.
    int detect(const Bytes& b) { return zorUtils::getFileFormat(b.data(), static_cast<long>(b.size())); }
};

// A Begin Document structured field (D3A8A8) with the name "DOC00001" in
// EBCDIC, then an End Document (D3A9A8): 34 bytes, shorter than the 80 bytes
// the stream form would like to read.
const Bytes kShortAfp = {
    0x5A, 0x00, 0x10, 0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00, 0xC4, 0xD6, 0xC3, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1,
    0x5A, 0x00, 0x10, 0xD3, 0xA9, 0xA8, 0x00, 0x00, 0x00, 0xC4, 0xD6, 0xC3, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1,
};

} // namespace

TEST_F(zorUtilsDetectTest, TellsTheFormatOfABuffer)
{
    // The third byte is 0xD3, the same place where it stands in AFP data without an introducer:
    // two length bytes, then D3. Here "BM" takes the place of the length.
    Bytes bigBmp = {'B', 'M', 0xD3, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0x36, 0, 0, 0};   // size 0x100D3
    Bytes ioca = {0x70, 0x00, 0x91, 0x01, 0xFF, 0x00};
    // A bitmap header without the "BM" file header in front: it starts with its own size, 40, and
    // is not recognised.
    Bytes dib(40, 0);
    dib[0] = 40;
    // Builds "xx", a zero byte and then "<html>". The expected result is 0, so a tag behind a zero
    // byte does not count.
    Bytes htmlAfterZero = bytes("xx");
    htmlAfterZero.push_back(0);
    Bytes tail = bytes("<html>");
    htmlAfterZero.insert(htmlAfterZero.end(), tail.begin(), tail.end());

    struct Case {
        const char* what;
        Bytes data;
        int format;
    } cases[] = {
        {"AFP with introducer", {0x5A, 0x00, 0x10, 0xD3, 0xA8, 0xA8}, 1},
        {"AFP without introducer", {0x00, 0x10, 0xD3, 0xA8, 0xA8, 0x00}, 1},
        {"AFP of zero length", {0x5A, 0x00, 0x00, 0xD3, 0xA8, 0xA8}, 0},
        {"AFP shorter than the probe", kShortAfp, 1},
        {"PDF", bytes("%PDF-1.4\n"), 16},
        {"PDF without dash", bytes("%PDF 1.4"), 0},
        {"HTML", bytes("<!DOCTYPE x>\n<HTML><body>"), 2048},
        {"XML element", bytes("<xml>data</xml>"), 4096},
        {"XML declaration", bytes("<?xml version=\"1.0\"?><doc/>"), 4096},
        {"HTML after a zero byte", htmlAfterZero, 0},
        {"IOCA segment", ioca, 0},
        {"bare DIB", dib, 0},
        // A BMP whose size has 0xD3 as its low byte reads as AFP first.
        {"large BMP", bigBmp, 1},
        {"plain text", bytes("hello world"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect(c.data), c.format) << c.what;
    // A null buffer or a length of 0 gives 0 even when the other argument is usable.
    EXPECT_EQ(zorUtils::getFileFormat(static_cast<const unsigned char*>(nullptr), 10), 0);
    EXPECT_EQ(zorUtils::getFileFormat(kShortAfp.data(), 0), 0);
}

TEST_F(zorUtilsDetectTest, TellsTheFormatOfRealFiles)
{
    struct Case {
        const char* file;
        int format;
        const char* name;
    } cases[] = {
        {"images/tiny.tif", 8, "tiff"},  {"images/tiny-mm.tif", 8, "tiff"}, {"images/tiny.jpg", 32, "jpeg"},
        {"images/tiny.gif", 64, "gif"},  {"images/tiny.bmp", 128, "bmp"},   {"images/tiny.pcx", 256, "pcx"},
        {"images/tiny.png", 1024, "png"}, {"afp/hello.afp", 1, "afp"},       {"afp/F1SAMPLE.afp", 1, "afp"},
        {"afp/bim.afp", 1, "afp"},
    };
    for (const Case& c : cases) {
        std::string p = dataPath(c.file);
        // The path form has to reach the same code as the stream form below, and the name is
        // derived from the same file.
        EXPECT_EQ(zorUtils::getFileFormat(p.c_str()), c.format) << c.file;
        EXPECT_STREQ(zorUtils::getFileFormatAsString(p.c_str()), c.name) << c.file;

        // The same bytes through a file stream.
        std::vector<char> name(p.begin(), p.end());
        // The vector gives the stream a writable char array, and that needs its own terminator
        // because the copied range has none.
        name.push_back(0);
        zorFileStream stream(name.data());
        EXPECT_EQ(zorUtils::getFileFormat(&stream), c.format) << c.file << " as a stream";
    }
    // This name stands for the standard input in either case, and no format is told for it.
    EXPECT_EQ(zorUtils::getFileFormat("stdin"), 0);
    EXPECT_EQ(zorUtils::getFileFormat("STDIN"), 0);
    EXPECT_EQ(zorUtils::getFileFormat(dataPath("no-such-file").c_str()), 0);
    EXPECT_EQ(zorUtils::getFileFormat(dataPath("afp").c_str()), 0);   // a directory
    EXPECT_EQ(zorUtils::getFileFormat(static_cast<const char*>(nullptr)), 0);
}

TEST_F(zorUtilsDetectTest, ASetInputFormatWins)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setInputFormat("tiff");
    // Confirms the setup: if the format still counted as a default, the checks below would test
    // ordinary detection.
    ASSERT_FALSE(ini->isDefault(1));
    // The bytes are plainly a PDF, which would give 16; the configured TIFF code 8 replaces that.
    EXPECT_EQ(detect(bytes("%PDF-1.4")), 8);
    // Even null with length 0 gives 8, so for a buffer the setting is looked at before the
    // arguments. The path form differs: there the file must exist first.
    EXPECT_EQ(zorUtils::getFileFormat(static_cast<const unsigned char*>(nullptr), 0), 8);
    EXPECT_EQ(zorUtils::getFileFormat(dataPath("afp/hello.afp").c_str()), 8);
    // A path that is no file still gives 0.
    EXPECT_EQ(zorUtils::getFileFormat(dataPath("no-such-file").c_str()), 0);

    ini->setInputFormat("lpd");
    // The AFP bytes would be detected as 1, but the setting gives 4.
    EXPECT_EQ(detect(kShortAfp), 4);
}

TEST_F(zorUtilsDetectTest, StreamFormReadsFromTheStartAndKeepsThePosition)
{
    Bytes data = bytes("%PDF-1.7\n");
    // Fills up to 1000 bytes with blanks, so that offset 500 lies inside the data and far behind
    // the PDF mark.
    data.resize(1000, ' ');
    zorBufferStream stream(data.data(), static_cast<long>(data.size()), false);
    stream.open();
    stream.setOffset(500);
    // From offset 500 there are only blanks to read, so 16 proves that the probe went back to the
    // start. The check after it proves that the caller's position was put back.
    EXPECT_EQ(zorUtils::getFileFormat(&stream), 16);
    EXPECT_EQ(stream.getOffset(), 500);
    EXPECT_EQ(zorUtils::getFileFormat(static_cast<zorStream*>(nullptr)), 0);
}

TEST_F(zorUtilsDetectTest, StreamShorterThanTheProbeIsStillDetected)
{
    // A copy of its own, since the shared sample is const and the stream is given a plain pointer.
    Bytes data = kShortAfp;
    zorBufferStream stream(data.data(), static_cast<long>(data.size()), false);
    // Must exist before the call, or a warning about the short read would go by unseen.
    vmrConsoleCapture console;
    EXPECT_EQ(zorUtils::getFileFormat(&stream), 1);
    EXPECT_EQ(stream.getOffset(), 0);
    EXPECT_EQ(console.text().find("Warning! Unable to read header details"), std::string::npos);
    // The whole input is still there for the parser.
    EXPECT_EQ(stream.getByte(), 0x5A);
}

// The codes are single bits, and each has one name. A value with two bits, such as 3, has none and
// gives the empty text, as does 0. The codes 2 and 512 are covered only here, since no test above
// expects them.
TEST(zorUtilsDetectNames, NamesEveryCode)
{
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, ""},       {1, "afp"},    {2, "text"},    {4, "lpd"},    {8, "tiff"},
                 {16, "pdf"},   {32, "jpeg"},  {64, "gif"},    {128, "bmp"},  {256, "pcx"},
                 {512, "mmd"},  {1024, "png"}, {2048, "html"}, {4096, "xml"}, {3, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(zorUtils::getFileFormatAsString(static_cast<_zorFileFormat>(c.code)), c.name) << c.code;
    // This overload detects the format first and then names it; the six bytes of the GIF mark are
    // enough.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_STREQ(zorUtils::getFileFormatAsString(gif, 6), "gif");
}

