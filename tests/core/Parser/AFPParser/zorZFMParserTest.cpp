// The ".zfm" reader: which file a character set name opens, read-only
// folders, and damaged files (short files and counts that claim more than the
// file holds raise E073; a count below 1 gives no record).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorFontRecords.h"
#include "zorGlobalZFM.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorToviFontMetric.h"
#include "zorZFMParser.h"

namespace {

// Version text, header with the count, names and width blocks.
std::vector<unsigned char> zfm(const char* version, int32_t count, size_t names, size_t blocks)
{
    // Names and blocks are sized apart from the count, so a test can make the header claim more
    // than the bytes hold. One name and one block give 16 + 312 + 9 + 8192 = 8529 bytes.
    std::vector<unsigned char> bytes(16 + 312 + names * 9 + blocks * 8192, 0);
    std::memcpy(bytes.data(), version, std::strlen(version));
    // The count fills the last four header bytes, 324 to 327, low byte first. The cast to unsigned
    // keeps the shifts well defined for a negative count: -4 is stored as FC FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[16 + 308 + i] = static_cast<unsigned char>(static_cast<uint32_t>(count) >> (8 * i));
    return bytes;
}

class zorZFMParserTest : public vmrRegistryTest
{
};

class zorZFMParserFileTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        // The base runs first because the next line reads its dir.
        vmrTempDirTest::SetUp();
        zorGlobalDSPool::getSingleton()->getIni()->setZFMFontPath((std::string(dir) + "/").c_str());
    }
    // A version 1.0 file of one code page whose width of code point 0x41 in
    // rotation 0 tells the files apart.
    void write(const char* fileName, unsigned short width)
    {
        std::vector<unsigned char> bytes = zfm("ZOR V1.0", 1, 1, 1);
        // Eight letters go into a nine-byte name field; the ninth byte stays zero from the fill in
        // zfm.
        std::memcpy(bytes.data() + 16 + 312, "T1V10500", 8);
        // A width takes two bytes, low byte first, so code point 0x41 of the first block lies at
        // 16 + 312 + 9 + 130 = 467.
        size_t at = 16 + 312 + 9 + 2 * 0x41;
        bytes[at] = static_cast<unsigned char>(width);
        bytes[at + 1] = static_cast<unsigned char>(width >> 8);
        // A failed ASSERT here leaves only this helper; the calling test runs on and fails later.
        ASSERT_TRUE(vmrWriteFile(path(fileName), bytes));
    }
    // Nothing is checked for null here, so callers assert the record first.
    static unsigned short widthOf(zorToviFontMetric* r) { return r->getCharWidthArray(0)->widths[0][0x41]; }
};

// The steps share one folder and depend on its contents at that moment: family 1 alone, then both,
// then family 0 alone.
TEST_F(zorZFMParserFileTest, AnyRotationFamilyOpensFamilyZeroThenOne)
{
    zorZFMParser parser;
    write("C1H200A0.zfm", 111);
    std::unique_ptr<zorToviFontMetric> one(parser.parse("C?H200A0"));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(111, widthOf(one.get()));
    EXPECT_STREQ("C0H200A0", one->getName());

    // Both files are there now, so 100 instead of 111 proves that family 0 is tried first.
    write("C0H200A0.zfm", 100);
    std::unique_ptr<zorToviFontMetric> zero(parser.parse("C?H200A0"));
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(100, widthOf(zero.get()));
    // Family 1 asked, only family 0 there: its sibling serves.
    std::remove(path("C1H200A0.zfm").c_str());
    std::unique_ptr<zorToviFontMetric> sibling(parser.parse("C1H200A0"));
    ASSERT_NE(nullptr, sibling);
    EXPECT_EQ(100, widthOf(sibling.get()));
    // Six-character names swap too; longer names and DEFAULT do not look.
    write("C0H200.zfm", 60);
    std::unique_ptr<zorToviFontMetric> outline(parser.parse("CZH200"));
    ASSERT_NE(nullptr, outline);
    EXPECT_EQ(60, widthOf(outline.get()));
    // The family 0 file exists, so the null below comes from the name's nine characters and not
    // from an empty folder.
    write("C0H200A0X.zfm", 9);
    EXPECT_EQ(nullptr, parser.parse("C1H200A0X"));
    EXPECT_EQ(nullptr, parser.parse("default"));
    EXPECT_EQ(nullptr, parser.parse("../C0H200A0"));
}

TEST_F(zorZFMParserFileTest, OpenAndCloseReportWhatHappened)
{
    zorZFMParser parser;
    EXPECT_EQ(3, parser.getType());
    EXPECT_EQ(-1, parser.open(nullptr));
    EXPECT_EQ(-2, parser.open("../C0H200A0")); // no plain file name
    // This must come before the first write, while the folder holds no font file.
    EXPECT_EQ(-3, parser.open("C0H200A0"));
    // The failed opens above left nothing open, so there is nothing to close.
    EXPECT_EQ(-1, parser.close());
    write("C1H200A0.zfm", 1);
    EXPECT_EQ(0, parser.open("C?H200A0"));
    EXPECT_TRUE(parser.isOpen());
    EXPECT_EQ(0, parser.close());
    EXPECT_FALSE(parser.isOpen());
    // parse leaves no file open behind it.
    std::unique_ptr<zorToviFontMetric> r(parser.parse("C1H200A0"));
    ASSERT_NE(nullptr, r);
    EXPECT_FALSE(parser.isOpen());
}

TEST_F(zorZFMParserFileTest, ReadOnlyFilesAreRead)
{
    write("C0H200A0.zfm", 77);
    ASSERT_EQ(0, chmod(path("C0H200A0.zfm").c_str(), 0444));
    ASSERT_EQ(0, chmod(dir, 0555));
    vmrConsoleCapture console;
    zorZFMParser parser;
    std::unique_ptr<zorToviFontMetric> r(parser.parse("C0H200A0"));
    // Write permission comes back before the first assertion that can leave the test; otherwise
    // the folder would stay read-only and its files could not be removed.
    chmod(dir, 0755);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(77, widthOf(r.get()));
    EXPECT_EQ("", console.text());
}

// The record is found under the name asked for and under its own name, C0H200A0. The same pointer
// comes back each time, so the test must not delete it.
TEST_F(zorZFMParserFileTest, StoreFindsARecordReadForAnyRotationFamily)
{
    write("C0H200A0.zfm", 5);
    zorGlobalZFM* store = zorGlobalDSPool::getSingleton()->getGlobalZFM();
    zorToviFontMetric* first = store->get("C?H200A0");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, store->get("C?H200A0"));
    EXPECT_EQ(first, store->get("C0H200A0"));
    EXPECT_EQ(1, store->getToviFontMetrictList()->getCount());
}

TEST_F(zorZFMParserTest, DamagedFilesRaiseE073)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // Despite its name this is a whole, valid file of 8529 bytes; the cut cases copy its first 200
    // bytes, which end inside the header, or all but its last byte.
    std::vector<unsigned char> header = zfm("ZOR V1.0", 1, 1, 1);
    const Case cases[] = {
        {"empty", {}},
        {"cut in the header", std::vector<unsigned char>(header.begin(), header.begin() + 200)},
        {"cut in the widths", std::vector<unsigned char>(header.begin(), header.end() - 1)},
        {"count beyond the file", zfm("ZOR V1.0", 0x7FFFFFFF, 1, 1)},
        {"second page missing", zfm("ZOR V1.0", 2, 2, 1)},
    };
    for (const Case& c : cases) {
        zorException* e = vmrThrown([&] {
            // The delete frees the record if a damaged file is parsed after all. For the empty
            // case data() may be null, with size 0.
            delete zorZFMParser::parse("C0H200A0", c.bytes.data(), c.bytes.size(), "C0H200A0.zfm");
        });
        EXPECT_EQ(73, vmrCodeOf(e)) << c.what;
    }
}

TEST_F(zorZFMParserTest, CountBelowOneOrUnknownVersion)
{
    std::vector<unsigned char> none = zfm("ZOR V1.0", 0, 0, 0);
    EXPECT_EQ(nullptr, zorZFMParser::parse("C0H200A0", none.data(), none.size(), nullptr));
    std::vector<unsigned char> negative = zfm("ZOR V1.0", -4, 0, 0);
    EXPECT_EQ(nullptr, zorZFMParser::parse("C0H200A0", negative.data(), negative.size(), nullptr));
    // An unknown version has no names, only width blocks.
    std::vector<unsigned char> odd = zfm("OTHER", 1, 0, 1);
    // The width block follows the header directly, 328 + 8192 = 8520 bytes; a reader that expected
    // a name would find the file nine bytes short.
    std::unique_ptr<zorToviFontMetric> r(zorZFMParser::parse("C0H200A0", odd.data(), odd.size(), nullptr));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(nullptr, r->getMCPNameArray());
    EXPECT_NE(nullptr, r->getCharWidthArray(0));
    // The lookup has to cope with the missing name array.
    EXPECT_FALSE(r->doesCodePageExist("T1V10500"));
}

} // namespace
