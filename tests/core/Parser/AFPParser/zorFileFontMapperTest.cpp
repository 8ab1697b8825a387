// The font mapper over the font mapping definition: fonts from [XFONT],
// [CHARSET], [FGID] and the output's font section with their DEFAULT
// fallbacks and warnings, the AFP font resources of coded AFP output, and the
// code page file lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorFileFontMapper.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorMappingDef.h"

namespace {

// Turns null into an empty string so that names can be compared as std::string. An unset name and
// an empty one look the same through it, so checks that must tell them apart compare with nullptr
// directly.
std::string text(const char* t)
{
    return t ? t : "";
}

class zorFileFontMapperTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since settings() uses the test's folder.
        vmrTempDirTest::SetUp();
        settings();
    }
    // A fresh registry reading the definition from the test's folder.
    void settings()
    {
        // Asked from the pool on every call and not just once:
        // CodePageIdsFallBackToDefaultThenTo382 resets the registry between its cases and then
        // needs these settings made again.
        ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultCodePagePath(dir);
        ini->setMappingDefFileName("mapping.def");
        ini->setOutputFormat(32); // PDF: [PDFFONT]
    }
    // Call it after settings(), which names the folder and the file that are written and read
    // here. A test that wants another output format sets it before this call.
    zorFileFontMapper* load(const std::string& definition)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before load() reads it.
        std::ofstream(path("mapping.def"), std::ios::binary) << definition;
        EXPECT_EQ(1, zorGlobalDSPool::getSingleton()->getMappingDef()->load());
        return zorGlobalDSPool::getSingleton()->getFileFontMapper();
    }

    zorIni* ini = nullptr;
};

// The sections form a chain. X0ABC gives C0H20000 and T1V10500; C0H20000 gives the id 2304, height
// 120, width 60 and, in its last value, the underline; 2304 gives Helvetica, SWISS, bold and
// italic; Helvetica gives Arial in the output's section. The DEFAULT entries hold other values, so
// a fallback shows in the result.
const char* const kDefinition = "[XFONT]\n"
                                "X0ABC=C0H20000,T1V10500\n"
                                "DEFAULT=C0DEF,T1DEF\n"
                                "[CHARSET]\n"
                                "C0H20000=2304,120,60,0,1\n"
                                "C0DEF=2309,100,50,0,0\n"
                                "DEFAULT=2309,90,45,1,0\n"
                                "[FGID]\n"
                                "2304=Helvetica,SWISS,BOLD,1\n"
                                "2309=Times,ROMAN,MED,0\n"
                                "416=Courier,MODERN,MED,0\n"
                                "[PDFFONT]\n"
                                "Helvetica=Arial:arial.pfb,\"Liberation Sans\":ls.pfb\n"
                                "[CODEPG]\n"
                                "T1V10500=500,1252\n";

TEST_F(zorFileFontMapperTest, CodedFontsAreBuiltFromTheSections)
{
    zorFileFontMapper* m = load(kDefinition);
    vmrConsoleCapture console;
    // Fonts fetched from the mapper belong to the caller, hence the unique_ptr.
    std::unique_ptr<zorAFPFont> f(m->fetchAfpFont("X0ABC"));
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ("X0ABC", f->getName());
    EXPECT_EQ("C0H20000", text(f->getCharacterSetName()));
    EXPECT_EQ("T1V10500", text(f->getCodePageName()));
    EXPECT_EQ(120, f->getHeight());
    EXPECT_EQ(60, f->getWidth());
    EXPECT_TRUE(f->isUnderline());
    EXPECT_EQ("2304", text(f->getFGIDName()));
    EXPECT_TRUE(f->isBold());
    EXPECT_TRUE(f->isItalic());
    EXPECT_EQ("SWISS", text(f->getStyle()));
    EXPECT_EQ("Helvetica", text(f->getFontTypeFaceName()));
    EXPECT_EQ("Arial", text(f->getAfpFontName()));
    ASSERT_NE(nullptr, f->getAliasNamesList());
    // One for each name and file pair of the Helvetica entry: Arial and Liberation Sans.
    EXPECT_EQ(2, f->getAliasNamesList()->getCount());

    // Missing and DEFAULT coded fonts take the DEFAULT entry.
    for (const char* name : {"X0MISSING", "DEFAULT"}) {
        std::unique_ptr<zorAFPFont> d(m->fetchAfpFont(name));
        ASSERT_NE(nullptr, d) << name;
        EXPECT_EQ("C0DEF", text(d->getCharacterSetName())) << name;
        EXPECT_EQ("T1DEF", text(d->getCodePageName())) << name;
    }
    // The fallback of a coded font is silent, unlike that of a character set in the next test.
    EXPECT_EQ("", console.text());

    // A name starting with Y is refused with a warning and does not fall back to DEFAULT.
    EXPECT_EQ(nullptr, m->fetchAfpFont("Y0ABC"));
    EXPECT_EQ("Warning! Invalid Coded Font Name (Y0ABC), using array font mapping.\n", console.text());
    EXPECT_EQ(nullptr, m->fetchAfpFont(nullptr));
}

TEST_F(zorFileFontMapperTest, CharacterSetsFallingBackToDefaultKeepTheirOwnHeight)
{
    zorFileFontMapper* m = load(kDefinition);
    struct Case {
        const char* characterSet;
        int height;
        bool warned;
    };
    // Heights are in tenths of a point: 12 points are 120, and the 11 points in the name C0H200A0
    // are 110. That height wins over the 90 of the DEFAULT entry, which only serves names that
    // give none.
    const Case cases[] = {
        {"C0H20000", 120, false}, // its own entry
        {"C0UNKNOW", 90, true},   // no height of its own: DEFAULT's
        {"C0H200A0", 110, true},  // 11 points by its name, kept
        {"DEFAULT", 90, false},   // asked as DEFAULT: no warning
    };
    for (const Case& c : cases) {
        // A capture for each case, so that a warning of one case is not found in the next.
        vmrConsoleCapture console;
        std::unique_ptr<zorAFPFont> f(m->fetchAfpFont(c.characterSet, "T1V10500"));
        ASSERT_NE(nullptr, f) << c.characterSet;
        EXPECT_EQ(c.height, f->getHeight()) << c.characterSet;
        EXPECT_EQ(c.warned ? "Warning! Character set " + std::string(c.characterSet) +
                                 " not found in mapping.def, using DEFAULT CS.\n"
                           : "",
                  console.text());
    }
}

TEST_F(zorFileFontMapperTest, FontGroupFontsDeriveTheirHeightFromTheWidth)
{
    zorFileFontMapper* m = load("[FGID]\n416=Courier,MODERN,MED,0\n2309=Times,ROMAN,MED,0\n"
                                "777=Odd,DECORATIVE,MED,0\n");
    // A height that is given stays (12); with height 0 it comes from the width. Width 10 gives 16
    // for the MODERN Courier, 30 for the ROMAN Times and 100 both for another style and for an id
    // that has no entry (999).
    const struct {
        const char* fgid;
        int width, height, expected;
    } cases[] = {
        {"416", 10, 0, 16},  {"416", 10, 12, 12}, {"2309", 10, 0, 30},
        {"777", 10, 0, 100}, {"999", 10, 0, 100},
    };
    for (const auto& c : cases) {
        std::unique_ptr<zorAFPFont> f(m->fetchAfpFont(c.fgid, "T1V10500", c.width, c.height));
        ASSERT_NE(nullptr, f) << c.fgid;
        EXPECT_EQ(c.expected, f->getHeight()) << c.fgid << " " << c.height;
        EXPECT_EQ(c.width, f->getWidth());
    }
}

TEST_F(zorFileFontMapperTest, CodedAfpOutputFallsBackToTheOutlineHelveticaSets)
{
    // Both settings replace the PDF output chosen in settings().
    ini->setOutputFormat(1);
    ini->setCodedOutput(true);
    zorFileFontMapper* m = load("[CODEPG]\nT1V10500=500,1252\n");
    const struct {
        bool bold, italic;
        const char* characterSet;
    } cases[] = {
        {false, false, "CZH200"}, {false, true, "CZH300"}, {true, false, "CZH400"}, {true, true, "CZH500"}};
    for (const auto& c : cases) {
        zorAFPFont f;
        f.setBold(c.bold);
        f.setItalic(c.italic);
        f.setHeight(120);
        // No entry has this face name, so only bold and italic are left to choose the character
        // set.
        f.setFontTypeFaceName("Nowhere");
        // Bit 8 alone is enough to choose the physical names and to set both found flags checked
        // below.
        m->fillFromMappingDef(&f, 8);
        tagZOR_PHYSICAL_FONT_FILE_NAME* chosen = f.getPhysicalFileName(120);
        ASSERT_NE(nullptr, chosen);
        EXPECT_EQ(c.characterSet, text(chosen->charSetName));
        EXPECT_EQ("T1001141", text(chosen->codePageName));
        // The font is named by its character set and code page pair, so there is no coded font
        // name beside them.
        EXPECT_EQ(nullptr, chosen->codedFontName);
        EXPECT_EQ(2, chosen->mappingKind);
        EXPECT_TRUE(f.isCharSetFound() && f.isCodePageFound());
    }
}

TEST_F(zorFileFontMapperTest, MaskWithoutStepsChangesNothing)
{
    zorFileFontMapper* m = load(kDefinition);
    zorAFPFont f("X0ABC");
    // None of these bits starts a lookup. The same font is then filled with 0x01, which shows that
    // the names stayed null because of the mask and not for want of an entry.
    m->fillFromMappingDef(&f, 0x10 | 0x40 | 0x80);
    EXPECT_EQ(nullptr, f.getCharacterSetName());
    EXPECT_EQ(nullptr, f.getCodePageName());
    m->fillFromMappingDef(&f, 0x01);
    EXPECT_EQ("C0H20000", text(f.getCharacterSetName()));
}

TEST_F(zorFileFontMapperTest, CodePageIdsFallBackToDefaultThenTo382)
{
    struct Case {
        const char* definition;
        const char* codePage;
        const char* id;
        const char* warning;
    };
    const Case cases[] = {
        {"[CODEPG]\nT1V10500=500,1252\nDEFAULT=1140,1252\n", "T1V10500", "500", ""},
        {"[CODEPG]\nT1V10500=500,1252\nDEFAULT=1140,1252\n", "T1NOPE", "1140",
         "Warning! Codepage (T1NOPE) not found, using DEFAULT (1140).\n"},
        {"[CODEPG]\nT1V10500=500,1252\nDEFAULT=1140,1252\n", "default", "1140", ""},
        {"[CODEPG]\nT1V10500=500,1252\n", "T1NOPE", "382",
         "Warning! Neither requested codepage (T1NOPE) nor DEFAULT found, using 382\n"},
    };
    for (const Case& c : cases) {
        zorFileFontMapper* m = load(c.definition);
        vmrConsoleCapture console;
        // Filled beforehand, so that a call that leaves the buffer alone fails the comparison.
        char out[10] = "junk";
        m->getCodePageID(c.codePage, out);
        EXPECT_STREQ(c.id, out) << c.codePage;
        EXPECT_EQ(c.warning, console.text()) << c.codePage;
        // The next case loads another definition and needs a fresh registry for it. The mapper
        // fetched above must not be used after this; each round fetches its own.
        vmrResetRegistry();
        settings();
    }
}

TEST_F(zorFileFontMapperTest, WithoutDefinitionEveryLookupIsEmpty)
{
    // Fetched without load(), so mapping.def was never written and the mapper is not open. The id
    // lookup still answers 382, its last fallback, while the other lookups return null.
    zorFileFontMapper* m = zorGlobalDSPool::getSingleton()->getFileFontMapper();
    ASSERT_FALSE(m->isOpen());
    char out[10] = "junk";
    m->getCodePageID("T1V10500", out);
    EXPECT_STREQ("382", out);
    EXPECT_EQ(nullptr, m->fetchAfpFont("X0ABC"));
    EXPECT_EQ(nullptr, m->fetchAfpFont("C0ABC", "T1V10500"));
    EXPECT_EQ(nullptr, m->getCodePageNameFromCPGID("500", out));
    EXPECT_EQ(nullptr, m->getCodePage("T1V10500", true));
}

TEST_F(zorFileFontMapperTest, CodedFontNamesAndCodePagesByCpgid)
{
    zorFileFontMapper* m = load(kDefinition);
    // Room for the 8 characters of a name and the closing zero.
    char cs[9] = "junk", cp[9] = "junk";
    m->getCSAndCPNames("X0ABC", cs, cp);
    EXPECT_STREQ("C0H20000", cs);
    EXPECT_STREQ("T1V10500", cp);
    // No DEFAULT fallback for the names of a coded font.
    m->getCSAndCPNames("X0MISSING", cs, cp);
    EXPECT_STREQ("", cs);
    EXPECT_STREQ("", cp);
    // With true as the last argument the DEFAULT entry is used, which getCSAndCPNames() does not
    // do for the same name.
    m->getCodePageName("X0MISSING", cp, true);
    EXPECT_STREQ("T1DEF", cp);
    // Names over 8 characters match nothing.
    m->getCharSetName("X0ABCDEFGHIJ", cs);
    EXPECT_STREQ("", cs);

    char name[9] = "junk";
    // Looks backwards from the first value of a [CODEPG] entry to its name. A hit returns the
    // caller's own buffer; a miss returns null and leaves the buffer as it was, where
    // getCSAndCPNames() empties its buffers.
    EXPECT_EQ(name, m->getCodePageNameFromCPGID("500", name));
    EXPECT_STREQ("T1V10500", name);
    std::strcpy(name, "kept");
    EXPECT_EQ(nullptr, m->getCodePageNameFromCPGID("37", name));
    EXPECT_STREQ("kept", name);
}

} // namespace
