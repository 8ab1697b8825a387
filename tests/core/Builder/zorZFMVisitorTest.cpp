// The ".zfm" writer: file sizes and bytes per version, refusals, unwritable
// folders, names that would leave the folder, and a read-back of the widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorFontRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"
#include "zorZFMParser.h"
#include "zorZFMVisitor.h"

namespace {

// A record of character set name with one width set per code page; widths
// are code point + rotation * 1000 + page * 7, so every value tells where it
// came from.
zorToviFontMetric* makeRecord(const char* name, const char* version,
                              std::initializer_list<const char*> codePages)
{
    // The caller owns the record returned. The header and the width arrays are made with new and
    // handed over, and nothing here deletes them afterwards.
    zorToviFontMetric* r = new zorToviFontMetric();
    r->setVersion(version);
    r->setName(name);
    _zorFontMetricHeader* h = new _zorFontMetricHeader();
    // At most one byte less than the field is copied, so a long name is cut in the header, while
    // setName above gets it whole. The last byte of the field isn't written here.
    std::strncpy(h->charSetName, name, sizeof h->charSetName - 1);
    std::strcpy(h->italic, "off");
    h->height = 100;
    h->resolution = 1440;
    r->setHeader(h);
    int page = 0;
    for (const char* cp : codePages) {
        r->addMappedCodePageName(cp);
        _zorCharWidthArray* w = new _zorCharWidthArray();
        unsigned short values[1024];
        // The numbers show a mix-up of pages or rotations: code point 65 at rotation 2 on page 1
        // gets 65 + 2000 + 7 = 2072. The largest value with two pages is 1023 + 3000 + 7 = 4030,
        // well inside 16 bits.
        for (int rot = 0; rot < 4; ++rot) {
            for (int i = 0; i < 1024; ++i)
                values[i] = static_cast<unsigned short>(i + rot * 1000 + page * 7);
            // The one buffer is refilled for the next rotation, so the fixture relies on this call
            // taking over the numbers rather than the pointer.
            w->setCharWidthArray(rot, values);
        }
        r->addCharWidthArray(w);
        ++page;
    }
    return r;
}

// Reads four bytes with the lowest first: 34 12 00 00 gives 0x1234 = 4660. The casts to unsigned
// char keep a byte of 0x80 or more from spreading its sign over the higher bytes. The caller must
// make sure that at + 3 lies inside the string.
int32_t le32(const std::string& bytes, size_t at)
{
    return static_cast<int32_t>(static_cast<unsigned char>(bytes[at]) |
                                static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
}

class zorZFMVisitorTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because dir is used in the next statement.
        vmrTempDirTest::SetUp();
        zorGlobalDSPool::getSingleton()->getIni()->setZFMFontPath((std::string(dir) + "/").c_str());
    }
};

TEST_F(zorZFMVisitorTest, FileSizesAndLayoutPerVersionAndCount)
{
    struct Case {
        const char* version;
        std::initializer_list<const char*> pages;
        size_t size;
        const char* secondName; // at 328 + one name entry
    };
    // A size is 328 bytes up to the names, plus one name entry and 4 * 1024 * 2 = 8192 bytes of
    // widths per code page. In V1.0 an entry takes 9 bytes: 328 + 9 + 8192 = 8529, and with two
    // pages 328 + 18 + 16384 = 16730. In V1.1 it takes 64: 328 + 64 + 8192 = 8584.
    const Case cases[] = {
        {"ZOR V1.0", {"T1V10500"}, 8529, nullptr},
        {"ZOR V1.0", {"T1V10500", "T1001141"}, 16730, "T1001141"},
        {"ZOR V1.1", {"T1V10500"}, 8584, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<zorToviFontMetric> r(makeRecord("C0H200A0", c.version, c.pages));
        zorZFMVisitor writer;
        // Each case writes the same file name in the same folder, so the third must replace the
        // 16730 bytes of the second with its own 8584 and leave no old tail.
        EXPECT_EQ(0, writer.write(r.get()));
        std::string bytes = vmrReadFile(path("C0H200A0.zfm"));
        // A wrong size ends the test here, since the checks below read at fixed offsets and need
        // the bytes to be there.
        ASSERT_EQ(c.size, bytes.size()) << c.version;
        EXPECT_EQ(std::string(c.version), bytes.substr(0, std::strlen(c.version)));
        EXPECT_EQ(std::string("C0H200A0"), bytes.substr(16 + 156, 8));
        EXPECT_EQ(static_cast<int32_t>(c.pages.size()), le32(bytes, 324));
        EXPECT_EQ(std::string("T1V10500"), bytes.substr(328, 8));
        if (c.secondName) {
            EXPECT_EQ(std::string(c.secondName), bytes.substr(328 + 9, 8));
        }
        // No temporary file is left beside the result.
        EXPECT_EQ(1u, [&] {
            unsigned n = 0;
            if (DIR* d = opendir(dir)) {
                // Names that start with a dot, "." and ".." among them, aren't counted. If the
                // folder can't be opened, n stays 0 and the expectation of 1 fails.
                while (dirent* e = readdir(d))
                    n += e->d_name[0] != '.';
                closedir(d);
            }
            return n;
        }());
    }
}

TEST_F(zorZFMVisitorTest, ReadBackGivesTheSameRecord)
{
    std::unique_ptr<zorToviFontMetric> r(makeRecord("C0H200A0", "ZOR V1.1", {"T1V10500", "T1001141"}));
    zorZFMVisitor writer;
    ASSERT_EQ(0, writer.write(r.get()));

    zorZFMParser parser;
    // The sibling of the second character serves too.
    for (const char* asked : {"C0H200A0", "C1H200A0", "C?H200A0", "C2H200A0"}) {
        std::unique_ptr<zorToviFontMetric> back(parser.parse(asked));
        ASSERT_NE(nullptr, back) << asked;
        // Any rotation family ('?') is read and named as family 0.
        EXPECT_EQ(zorZFMParser::fileNameOf(asked), back->getName());
        EXPECT_FLOAT_EQ(1.1f, back->getVersionNumber());
        EXPECT_EQ(1440, back->getHeader()->resolution);
        // The name was stored as "T1001141", so the lower-case query also shows that code page
        // names are matched without regard to case.
        EXPECT_TRUE(back->doesCodePageExist("t1001141"));
        // 2048 bytes are the 1024 two-byte widths of one rotation. Swapped pages would differ by 7
        // and swapped rotations by 1000, so either shows up in the comparison.
        for (int page = 0; page < 2; ++page)
            for (int rot = 0; rot < 4; ++rot)
                EXPECT_EQ(0, std::memcmp(r->getCharWidthArray(page)->widths[rot],
                                         back->getCharWidthArray(page)->widths[rot], 2048));
    }
    EXPECT_EQ(nullptr, parser.parse("C0H200A1"));
    EXPECT_EQ(nullptr, parser.parse("C0H200A0X")); // longer names have no sibling
    EXPECT_EQ(nullptr, parser.parse("default"));
}

TEST_F(zorZFMVisitorTest, IncompleteRecordsAreRefusedWithoutAFile)
{
    zorZFMVisitor writer;
    EXPECT_EQ(-1, writer.write(nullptr));
    // The record has a name but no header, which gives -2. The next one has both but an empty list
    // of code pages, which gives -3, so the codes tell the caller which part is absent.
    zorToviFontMetric noHeader;
    noHeader.setName("C0H200A0");
    EXPECT_EQ(-2, writer.write(&noHeader));
    std::unique_ptr<zorToviFontMetric> none(makeRecord("C0H200A0", "ZOR V1.0", {}));
    EXPECT_EQ(-3, writer.write(none.get()));
    EXPECT_FALSE(zorUtils::isFile(path("C0H200A0.zfm").c_str()));
    EXPECT_EQ(-1, writer.open(nullptr));
    // The open above failed, so there is no file to close and close reports that with -1.
    EXPECT_EQ(-1, writer.close());
}

TEST_F(zorZFMVisitorTest, NamesThatLeaveTheFolderFormNoPath)
{
    for (const char* name : {"../C0H200A0", "sub/C0H200A0", "C0..", ""}) {
        std::unique_ptr<zorToviFontMetric> r(makeRecord(name, "ZOR V1.0", {"T1V10500"}));
        zorZFMVisitor writer;
        EXPECT_EQ(-2, writer.open(name)) << name;
        // write answers -5 when its file can't be opened, whatever open itself returned: here that
        // is -2 for the name, in the next test -3 from the file system.
        EXPECT_EQ(-5, writer.write(r.get())) << name;
        zorZFMParser parser;
        EXPECT_EQ(nullptr, parser.parse(name));
    }
    EXPECT_FALSE(zorUtils::isFile((std::string(dir) + "/../C0H200A0.zfm").c_str()));
}

TEST_F(zorZFMVisitorTest, FileThatCannotBeCreatedIsReported)
{
    // A name the file system refuses, so the test holds whatever its rights.
    std::string longName(300, 'C');
    // The capture has to exist before open is called, or the message would be gone before it could
    // be checked.
    vmrConsoleCapture console;
    zorZFMVisitor writer;
    EXPECT_EQ(-3, writer.open(longName.c_str()));
    EXPECT_NE(std::string::npos, console.text().find("Error! Unable to open ZFM file " +
                                                     path(longName + ".zfm") + ": File name too long"));
    std::unique_ptr<zorToviFontMetric> r(makeRecord(longName.c_str(), "ZOR V1.0", {"T1V10500"}));
    EXPECT_EQ(-5, writer.write(r.get()));
}

TEST_F(zorZFMVisitorTest, FailedCompletionRaisesE075AndLeavesNoPartialFile)
{
    // The ".zfm" name is taken by a folder: the finished file cannot take it.
    ASSERT_EQ(0, mkdir(path("C0H200A0.zfm").c_str(), 0700));
    std::unique_ptr<zorToviFontMetric> r(makeRecord("C0H200A0", "ZOR V1.0", {"T1V10500"}));
    zorZFMVisitor writer;
    // Unlike the refusals, which come back as negative numbers, this failure is thrown, so the
    // call is wrapped to get at the message.
    std::string message = vmrMessageOf(vmrThrown([&] { writer.write(r.get()); }));
    EXPECT_EQ(0u, message.find("E075: Unable to write data into the stream: File " + path("C0H200A0.zfm")))
        << message;
    EXPECT_TRUE(zorUtils::isDirectory(path("C0H200A0.zfm").c_str()));
    unsigned entries = 0;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    // The one entry is the folder made above; a second would be a temporary file left behind.
    EXPECT_EQ(1u, entries);
}

} // namespace
