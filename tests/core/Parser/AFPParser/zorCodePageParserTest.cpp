// FOCA code pages read from an inline resource group: names and CPGID,
// table size, space and default characters, the Code Page Index in its
// fixed and variable group forms, and damaged code pages.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorCodePage.h"
#include "zorCodePageParser.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorParser.h"

namespace
{
const unsigned int BCP = 0xA887, ECP = 0xA987, CPD = 0xA687, CPC = 0xA787, CPI = 0x8C87;

class zorCodePageParserTest : public vmrSharedStreamTest
{
protected:
    // The code page of the fields, asked for by name from the stream.
    std::unique_ptr<zorCodePage> parse(const char* name, const vmrBytes& fields)
    {
        feed(fields);
        zorCodePageParser* parser = zorGlobalDSPool::getSingleton()->getCodePageParser();
        zorRes* r = parser->parse(name, zorResParser::SPOOL_LEVEL, nullptr);
        return std::unique_ptr<zorCodePage>(static_cast<zorCodePage*>(r));
    }
    std::string openLog(const char* levels)
    {
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel(levels);
        log->open(path("run.log").c_str());
        return path("run.log");
    }
    std::string logText(const std::string& file)
    {
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        return vmrReadFile(file);
    }
    // A CPD: 32-byte description, GCGIDLen 8, count, GCSGID, CPGID and,
    // when given, the encoding scheme.
    static vmrBytes descriptor(unsigned cpgid, int scheme = -1)
    {
        vmrBytes d = vmrEbcdic("TEST PAGE                       ");
        vmrBytes rest = vmrHex("0008 000000C8 0001");
        d.insert(d.end(), rest.begin(), rest.end());
        d.push_back((unsigned char)(cpgid >> 8));
        d.push_back((unsigned char)cpgid);
        if (scheme >= 0)
        {
            d.push_back((unsigned char)(scheme >> 8));
            d.push_back((unsigned char)scheme);
        }
        return vmrField(CPD, d);
    }
    // A CPC: default GCGID, flags, CPIRGLen, space section and code point, use flags.
    static vmrBytes control(unsigned char groupLength, unsigned char section, unsigned char space)
    {
        vmrBytes d = vmrEbcdic("SP010000");
        vmrBytes rest = {0x00, groupLength, section, space, 0x88};
        d.insert(d.end(), rest.begin(), rest.end());
        return vmrField(CPC, d);
    }
    static vmrBytes group(const char* gcgid, const vmrBytes& tail)
    {
        vmrBytes g = vmrEbcdic(gcgid);
        g.insert(g.end(), tail.begin(), tail.end());
        return g;
    }
};
} // namespace

TEST(zorCodePageParserNames, CpgidFromTheNameAskedFor)
{
    struct
    {
        const char* name;
        const char* cpgid;
    } cases[] = {
        {"T1GI0361", "361"}, {"T1001141", "1141"}, {"T1GIG500", "G500"}, {"T1DABASE", ""},
        {"T1000000", ""},    {"T10361", "361"},    {"T1V1050", ""},      {"T1GISS00", "SS00"},
        {"T10500SS", "500"}, {"", ""},           {"T1GI03610", ""}, // over 8 characters
    };
    for (const auto& c : cases)
    {
        char out[9];
        zorCodePageParser::cpgidFromName(c.name, out);
        EXPECT_STREQ(c.cpgid, out) << c.name;
    }
}

TEST_F(zorCodePageParserTest, NameAliasAndCpgidFromDescriptor)
{
    auto page = parse("T1GI0361", vmrJoin({vmrField(BCP, vmrEbcdic("T1GI0361")), vmrField(ECP)}));
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("T1GI0361", page->getCodePageName());
    EXPECT_STREQ("T1GI0361", page->getName());
    EXPECT_STREQ("T1GI0361", page->getAliasName());
    EXPECT_STREQ("361", page->getCPGID());

    // The name asked for wins over the name the BCP bears; a CPGID given
    // in the descriptor replaces the one the name implies.
    page = parse("T1GI0361",
                 vmrJoin({vmrField(BCP, vmrEbcdic("T1OTHER ")), descriptor(1140), vmrField(ECP)}));
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("T1GI0361", page->getCodePageName());
    EXPECT_STREQ("T1OTHER", page->getAliasName());
    EXPECT_STREQ("1140", page->getCPGID());
    EXPECT_EQ(zorCodePage::MAP_CPGID, page->getMapFileLocation());
}

TEST_F(zorCodePageParserTest, UnassignedCpgidKeepsTheNamesAndIsLogged)
{
    std::string log = openLog("2");
    auto page = parse("T1GI0361", vmrJoin({vmrField(BCP, vmrEbcdic("T1GI0361")), descriptor(0xFFFF), vmrField(ECP)}));
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("361", page->getCPGID());
    EXPECT_NE(zorCodePage::MAP_CPGID, page->getMapFileLocation());
    EXPECT_NE(std::string::npos, logText(log).find("Code Page Global Identifier (CPGID): 65535 - No CPGID is assigned"));
}

TEST_F(zorCodePageParserTest, SingleByteIndexAndSpaceCharacter)
{
    // 25 bytes of index: two 10-byte groups; the last 5 bytes are not read.
    vmrBytes index = vmrJoin({group("LA020000", {0x00, 0xC1}), group("SP010000", {0x00, 0x40}), vmrHex("0102030405")});
    auto page = parse("T1V10500", vmrJoin({vmrField(BCP, vmrEbcdic("T1V10500")), descriptor(500), control(0x0A, 0x00, 0x40),
                                           vmrField(CPI, index), vmrField(ECP, vmrEbcdic("T1V10500"))}));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(256, page->getMaxSize()); // no encoding scheme: single byte
    EXPECT_STREQ("LA020000", page->getCharName(0xC1));
    EXPECT_STREQ("SP010000", page->getCharName(0x40));
    EXPECT_EQ(0x40, page->getSpaceCharCodePoint());
    EXPECT_STREQ("SP010000", page->getSpaceCharName());
    EXPECT_STREQ("SP010000", page->getDefaultCharName());
    EXPECT_EQ(0x88, page->getUseFlags());
    EXPECT_EQ(nullptr, page->getCharName(0x01));
}

TEST_F(zorCodePageParserTest, DoubleByteIndexNamesTheSpaceCharacter)
{
    vmrBytes index = vmrJoin({group("SP010000", {0x00, 0x40, 0x40}), group("JI010000", {0x00, 0x45, 0x41})});
    auto page = parse("T1090939", vmrJoin({vmrField(BCP, vmrEbcdic("T1090939")), descriptor(939, 0x6200),
                                           control(0x0B, 0x40, 0x40), vmrField(CPI, index), vmrField(ECP)}));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(65536, page->getMaxSize());
    EXPECT_EQ(0x4040, page->getSpaceCharCodePoint());
    EXPECT_STREQ("SP010000", page->getSpaceCharName());
    EXPECT_STREQ("JI010000", page->getCharName(0x4541));
}

TEST_F(zorCodePageParserTest, VariableGroupsSkipTheirUnicodeValues)
{
    // Each group: GCGID, flags, code point(s), a count of 4-byte Unicode
    // values. A group cut short at the end is not read.
    struct
    {
        unsigned char groupLength;
        int scheme;
        vmrBytes index;
        int codePoint, secondCodePoint;
    } cases[] = {
        {0xFE, -1,
         vmrJoin({group("LA020000", {0x00, 0xC1, 0x01, 0, 0, 0, 0x41}), group("LB020000", {0x00, 0xC2, 0x00}),
                  group("LC020000", {0x00, 0xC3, 0x02, 0, 0, 0})}),
         0xC1, 0xC2},
        {0xFF, 0x6200,
         vmrJoin({group("LA020000", {0x00, 0x42, 0xC1, 0x02, 0, 0, 0, 0x41, 0, 0, 0, 0x42}),
                  group("LB020000", {0x00, 0x42, 0xC2, 0x00})}),
         0x42C1, 0x42C2},
    };
    for (const auto& c : cases)
    {
        auto page = parse("T1V10500", vmrJoin({vmrField(BCP, vmrEbcdic("T1V10500")), descriptor(500, c.scheme),
                                               control(c.groupLength, 0x00, 0x40), vmrField(CPI, c.index),
                                               vmrField(ECP)}));
        ASSERT_NE(nullptr, page);
        EXPECT_STREQ("LA020000", page->getCharName(c.codePoint));
        EXPECT_STREQ("LB020000", page->getCharName(c.secondCodePoint));
        EXPECT_EQ(nullptr, page->getCharName(c.secondCodePoint + 1));
        EXPECT_EQ(0x40, page->getSpaceCharCodePoint()); // X'FF' too: section 0
    }
}

TEST_F(zorCodePageParserTest, DamagedCodePages)
{
    vmrBytes begin = vmrField(BCP, vmrEbcdic("T1V10500"));
    vmrBytes index = group("LA020000", {0x00, 0xC1});
    // Not a code page at all; the input ends before ECP.
    EXPECT_EQ(nullptr, parse("T1V10500", vmrJoin({vmrField(0xA8DF, vmrEbcdic("O1")), vmrField(0xA9DF)})));
    EXPECT_EQ(nullptr, parse("T1V10500", vmrJoin({begin, descriptor(500), control(0x0A, 0, 0x40)})));
    // A print file cut inside the code page ends with the reader's error.
    zorException* cut = vmrThrown([&] { parse("T1V10500", vmrHex("5A00")); });
    EXPECT_TRUE(zorAFPParser::isInputCut(cut)) << vmrMessageOf(cut);
    delete cut;

    // An index before any descriptor has no table to fill; unknown fields
    // and short fields are passed over.
    auto page = parse("T1V10500", vmrJoin({begin, control(0x0A, 0, 0x40), vmrField(CPI, index), vmrField(0xA8DF),
                                           vmrField(CPD, vmrHex("0102")), vmrField(CPC), vmrField(ECP)}));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(nullptr, page->getCharName(0xC1));

    // A second descriptor cannot build a second table: the code page is
    // dropped with the message, and nothing is thrown at the caller.
    EXPECT_EQ(nullptr, parse("T1V10500", vmrJoin({begin, descriptor(500), descriptor(500), vmrField(ECP)})));
    EXPECT_NE(std::string::npos, console.text().find("Unable to create and initialize mapping table"));
}

TEST_F(zorCodePageParserTest, FieldTrace)
{
    std::string log = openLog("5");
    vmrBytes index = group("LA020000", {0xA0, 0xC1});
    auto page = parse("T1V10500", vmrJoin({vmrField(BCP, vmrEbcdic("T1V10500")), descriptor(500, 0x6100),
                                           control(0xFE, 0, 0x40), vmrField(CPI, vmrJoin({index, {0x00}})),
                                           vmrField(ECP, vmrEbcdic("T1V10500"))}));
    ASSERT_NE(nullptr, page);
    std::string text = logText(log);
    for (const char* line :
         {"Code Page Description: TEST PAGE", "Number of Coded Graphic Characters: 200",
          "Graphic Character Set GID (GCSGID): 1", "Encoding Scheme: 24832 (0x6100)",
          "  BasicEncodingStructure: 6 (EBCDIC Presentation), Bytes/CodePoint: 1 (single byte), CodeExtensionMethod: 00",
          "CPI Repeating Group Length: 0xFE - Single-byte code point, Variable repeating group length",
          "Space Character Code Point: 0x40", "  Bit 4: 1 - PTOCA variable space character increment is allowed",
          "Number of Code Points: 1", "LA020000 0xc1   0x41  A         128   0   32"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST_F(zorCodePageParserTest, LibraryCodePagesFromTheResourcePath)
{
    // Without an AFPFontPath the code page parser looks in ResPath and says
    // so in its own words; a file cut short gives no code page.
    std::string resources = path("res") + "/";
    mkdir(resources.c_str(), 0700);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setAFPFontPathList(nullptr);
    ini->setResourcePath(resources.c_str());
    vmrBytes whole = vmrJoin({vmrField(BCP, vmrEbcdic("T1GI0361")), descriptor(1140), control(0x0A, 0, 0x40),
                              vmrField(ECP, vmrEbcdic("T1GI0361"))});
    ASSERT_TRUE(vmrWriteFile(resources + "T1GI0361.afp", whole));
    ASSERT_TRUE(vmrWriteFile(resources + "T1GI0362.afp", vmrBytes(whole.begin(), whole.end() - 12)));

    feed(vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(0xA9AF)}));
    zorCodePageParser* parser = zorGlobalDSPool::getSingleton()->getCodePageParser();
    parser->setPathValidityChecked(false);
    std::unique_ptr<zorRes> page(parser->parse("T1GI0361", zorResParser::PROCESS_LEVEL, nullptr));
    ASSERT_NE(nullptr, page);
    EXPECT_STREQ("1140", static_cast<zorCodePage*>(page.get())->getCPGID());
    EXPECT_NE(std::string::npos,
              console.text().find("Warning! AFPFontPath list is empty, using resource path " + resources));
    EXPECT_EQ(nullptr, parser->parse("T1GI0362", zorResParser::PROCESS_LEVEL, nullptr));
    EXPECT_EQ(&in, zorParser::pmIOStream);
}
