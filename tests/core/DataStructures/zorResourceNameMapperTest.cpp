// Alias records, the name mapper's lookups, alias fonts and the GCGID table.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "vmrTestSupport.h"
#include "zorAliasFont.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorResourceNameMapper.h"

namespace {

using zorResourceNameMapperTest = vmrTempDirTest;

TEST_F(zorResourceNameMapperTest, AliasRecordsAnswerByNameAndKind)
{
    zorResourceNameMapper* mapper = zorGlobalDSPool::getSingleton()->getResourceNameMapper();
    // A record is the resource name, a separator and the alias. Here the alias is followed by a
    // font name and its PFB file, split by commas: "CHASH001,Arial,arial.pfb" gives alias
    // CHASH001, font Arial and PFB name arial.pfb.
    EXPECT_TRUE(mapper->addAliasRecord("C0H20000=CHASH001,Arial,arial.pfb"));
    EXPECT_TRUE(mapper->addAliasRecord("C0H20000=CHASH999,Other,other.pfb")); // later: never wins
    // The '#' separates name and alias as '=' does.
    EXPECT_TRUE(mapper->addAliasRecord("C1H40000#CHASH002"));
    EXPECT_TRUE(mapper->addAliasRecord("X0ABC=XHASH001"));
    EXPECT_TRUE(mapper->addAliasRecord("O1LOGO=OHASH001"));
    EXPECT_TRUE(mapper->addAliasRecord("F1FORM=FHASH001"));
    EXPECT_TRUE(mapper->addAliasRecord("G1GOCA=GHASH001")); // accepted, not kept
    // The alias must begin with the same letter as the resource name; Q against O is refused with
    // false.
    EXPECT_FALSE(mapper->addAliasRecord("O1BAD=QHASH001"));
    EXPECT_FALSE(mapper->addAliasRecord("no separator"));

    // In a font name beginning with C, a second character of '0' or '?' matches whatever the other
    // side has there. The record C0H20000 therefore answers C1, C? and c7, while C1H40000 answers
    // C0 and C? but not C2. Case is ignored, and a name asked for under another resource kind
    // finds nothing.
    struct Case {
        const char* name;
        zorRes::ResType kind;
        // Null means that no alias may be found; EXPECT_STREQ takes two null pointers as equal.
        const char* hash;
    } cases[] = {
        {"C0H20000", zorRes::RES_FONT, "CHASH001"}, {"C1H20000", zorRes::RES_FONT, "CHASH001"},
        {"C?H20000", zorRes::RES_FONT, "CHASH001"}, {"c7h20000", zorRes::RES_FONT, "CHASH001"},
        {"C0H40000", zorRes::RES_FONT, "CHASH002"}, {"C?H40000", zorRes::RES_FONT, "CHASH002"},
        {"C2H40000", zorRes::RES_FONT, nullptr},    {"x0abc", zorRes::RES_FONT, "XHASH001"},
        {"O1LOGO", zorRes::RES_OVERLAY, "OHASH001"}, {"O1LOGO", zorRes::RES_PAGESEGMENT, nullptr},
        {"F1FORM", zorRes::RES_MEDIUMMAP, "FHASH001"}, {"G1GOCA", zorRes::RES_GOCA, nullptr},
        {"A0H20000", zorRes::RES_FONT, nullptr},    {"O1LOGO", zorRes::RES_NONE, nullptr},
    };
    for (const Case& c : cases) {
        char name[16];
        // The lookup gets a writable copy, so the check after it can tell whether matching without
        // regard to case changed the caller's text.
        snprintf(name, sizeof name, "%s", c.name);
        EXPECT_STREQ(c.hash, mapper->getAliasName(name, c.kind)) << c.name << " " << c.kind;
        EXPECT_STREQ(c.name, name);
    }
    // The lookup returns the general alias type; the font list belongs to the character set type,
    // hence the cast.
    auto* cs = dynamic_cast<zorCharSetAliasName*>(mapper->getAliasNameObject("C1H20000", zorRes::RES_FONT));
    ASSERT_NE(nullptr, cs);
    EXPECT_TRUE(cs->isUsed());
    EXPECT_STREQ("Arial", cs->getAliasFontList()->getElementAt(0)->getName());
    EXPECT_STREQ("arial.pfb", cs->getAliasFontList()->getElementAt(0)->getPFBName());
    // Both records have been looked up by now, so a lookup alone does not set the flag: the record
    // that names a font reports true, the bare one false.
    EXPECT_FALSE(mapper->getAliasNameObject("C0H40000", zorRes::RES_FONT)->isUsed());
    // The reverse lookup ignores case too and returns the resource name as the record spelled it.
    EXPECT_STREQ("X0ABC", mapper->getActualName("xhash001"));
    EXPECT_STREQ("C0H20000", mapper->getActualName("CHASH001"));
    EXPECT_EQ(nullptr, mapper->getActualName("GHASH001"));
    EXPECT_EQ(nullptr, mapper->getActualName(nullptr));
}

TEST_F(zorResourceNameMapperTest, NoOperationTextsWithTheAliasMarkOnly)
{
    zorResourceNameMapper mapper;
    EXPECT_TRUE(mapper.addNOPAliasRecord("zor,m,T1V10500=THASH500"));
    // The return value tells whether the text carries the mark, not whether a record was stored. S
    // does not match Q, so the record is dropped, yet the answer is true.
    EXPECT_TRUE(mapper.addNOPAliasRecord("ZOR,M,S1LOGO=QHASH")); // dropped, still no comment
    EXPECT_FALSE(mapper.addNOPAliasRecord("an ordinary comment"));
    EXPECT_TRUE(mapper.addNOPAliasRecord("ZOR,M"));
    EXPECT_STREQ("THASH500", mapper.getAliasName("T1V10500", zorRes::RES_CODEPAGE));
    // The dropped record was the only one for a page segment, so there is no list at all rather
    // than an empty one.
    EXPECT_EQ(nullptr, mapper.getPageSegmentAliasNameList());
}

TEST_F(zorResourceNameMapperTest, FontEntryOfAnotherLetterIsNotKept)
{
    zorResourceNameMapper mapper;
    zorCodedFontAliasName* entry = new zorCodedFontAliasName();
    // The object is a coded font entry with an X alias, but its resource name begins with A, and
    // that keeps it out of both font lists.
    entry->setResourceName("Arial");
    entry->setAliasName("XHASH");
    mapper.addAliasName(entry);
    EXPECT_EQ(nullptr, mapper.getCodedFontAliasNameList());
    EXPECT_EQ(nullptr, mapper.getCharacterSetAliasNameList());
}

TEST_F(zorResourceNameMapperTest, AliasFontNamesLoseOneQuoteAtEachEnd)
{
    // Each end is treated by itself: a quote at one end goes even if the other end has none, and
    // null stays null.
    struct Case {
        const char* given;
        const char* stored;
    } cases[] = {{"\"Liberation Sans\"", "Liberation Sans"}, {"\"Open", "Open"}, {"End\"", "End"},
                 {"", ""}, {"Plain", "Plain"}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        zorAliasFont font(c.given, c.given);
        EXPECT_STREQ(c.stored, font.getName());
        font.setPFBName(c.given);
        EXPECT_STREQ(c.stored, font.getPFBName());
    }
}

TEST_F(zorResourceNameMapperTest, GcgidTableLoadsValidLinesAndLogsTheRest)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The table file is looked for in this directory, so it must be set before load.
    ini->setDefaultCodePagePath(dir);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("ALL");
    log->open("run.log", dir);
    zorGCGID2UnicodeDef* table = zorGlobalDSPool::getSingleton()->getGCGID2UnicodeDef();
    // With no file there yet, load leaves the table unloaded and lookups give -1. It may be called
    // again once the file exists.
    table->load();
    EXPECT_FALSE(table->isLoaded());
    EXPECT_EQ(-1, table->getUnicodeValue("LA010000"));

    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before load reads it. The entries cover a remark, blanks around '=', a value of five digits,
    // an empty value, a missing separator, a repeated name, a very long name and a line with a
    // zero byte, which the explicit length 5 keeps in the string.
    std::ofstream(path("gcgid2unicode.def"), std::ios::binary)
        << "; GCGID table\n"
           "LA010000=0041\n"
           "LA020000 = 0042 ; remark\n"
           "LA030000=12345\n"
           "LA040000=\n"
           "LA050000\n"
           "LA010000=0061\n"
        << std::string(5000, 'L') << "=0043\n"
        << std::string("\xff\x00=01", 5) << "\n";
    table->load();
    EXPECT_TRUE(table->isLoaded());
    EXPECT_EQ(0x41, table->getUnicodeValue("la010000")); // the first of two
    EXPECT_EQ(0x42, table->getUnicodeValue("LA020000"));
    EXPECT_EQ(-1, table->getUnicodeValue("LA030000"));
    EXPECT_EQ(0x43, table->getUnicodeValue(std::string(5000, 'l').c_str()));
    EXPECT_EQ(-1, table->getUnicodeValue(nullptr));
    // Closing the log first makes sure that its lines are in the file when it is read back.
    log->close();
    std::string text = vmrReadFile(path("run.log"));
    EXPECT_NE(std::string::npos,
              text.find("Warning! gcgid2unicode.def: No matching unicode entry: LA030000=12345"));
    EXPECT_NE(std::string::npos, text.find("No matching unicode entry: LA050000"));
}

} // namespace
