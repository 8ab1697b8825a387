// The built-in font tables and the mapper over them: the shape of the
// tables, the telling rows, the '?' rotation-family lookup, the default row
// and names the tables do not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorArrayFontMapper.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"

namespace {

// Checks the built-in font tables against fixed counts, then the lookups that run over them. A
// coded font row points by index to a character set row, and that one to a typeface row, so the
// first test walks the tables and proves these links before the others follow them through the
// mapper. A '?' as the second character of a row name stands for the rotation digit of the name
// asked for. The mapper comes from the global pool and remembers the last name fetched, while the
// fonts it returns are freed by the test.
typedef zorArrayFontMapper M;

std::string aliases(zorAFPFont* f)
{
    std::string out;
    zorLinkedList<zorAliasFont>* list = f->getAliasNamesList();
    // The list may be null, as it is for a coded font the tables lack. The result is then an empty
    // string.
    for (int i = 0; list && i < list->getCount(); ++i)
        out += std::string(out.empty() ? "" : ",") + list->getElementAt(i)->getName();
    return out;
}

std::string text(const char* t)
{
    // Lets a null name be compared as a std::string, which must not be built from null. Null and
    // empty names look the same afterwards.
    return t ? t : "";
}

class zorArrayFontMapperTest : public vmrRegistryTest {
protected:
    zorArrayFontMapper* mapper() { return zorGlobalDSPool::getSingleton()->getArrayFontMapper(); }
};

TEST_F(zorArrayFontMapperTest, TablesHoldTheKnownSetsWithTheirAttributeCounts)
{
    ASSERT_EQ(964, M::AFP_FONT_ROWS);
    ASSERT_EQ(2522, M::CODED_FONT_ROWS);
    ASSERT_EQ(41, M::FONT_LIST_ROWS);
    // The default row has to stay last: the lookups for unknown names are expected to end at index
    // AFP_FONT_ROWS - 1, which is 963.
    EXPECT_STREQ("DEFAULT", M::aAFPFontMap[M::AFP_FONT_ROWS - 1].characterSetName);

    std::map<std::string, int> families, weights;
    std::set<std::string> names, strikeOver, underline;
    int italic = 0;
    for (int i = 0; i < M::AFP_FONT_ROWS; ++i) {
        const M::AFPFontRow& r = M::aAFPFontMap[i];
        ++families[r.familyName];
        ++weights[r.weight];
        italic += r.italic != 0;
        ASSERT_LT(r.typeFaceRow, M::FONT_LIST_ROWS) << r.characterSetName;
        ASSERT_LE(std::strlen(r.characterSetName), 9u);
        // The set of names is filled further by the loop over the coded fonts, so a name must be
        // unique across both tables and not just within its own.
        EXPECT_TRUE(names.insert(r.characterSetName).second) << r.characterSetName;
        if (r.strikeOver)
            strikeOver.insert(r.characterSetName);
        if (r.underline)
            underline.insert(r.characterSetName);
    }
    // The counts add up to 964, as do those of the weights below, so a row added to the table has
    // to be entered in both.
    EXPECT_EQ((std::map<std::string, int>{{"MODERN", 380}, {"ROMAN", 295}, {"SWISS", 286}, {"DECORATIVE", 2},
                                          {"SCRIPT", 1}}),
              families);
    EXPECT_EQ((std::map<std::string, int>{{"MED", 547}, {"BOLD", 413}, {"LIGHT", 4}}), weights);
    EXPECT_EQ(350, italic);
    EXPECT_EQ((std::set<std::string>{"C?D0SO12", "C?S0CH10", "C?S0CO10", "C?S0EOTR"}), strikeOver);
    EXPECT_EQ((std::set<std::string>{"C?L0GU10", "C?L0GU12", "C?L0GU15", "C?L0TU10", "C?L00GUC"}), underline);

    for (int i = 0; i < M::CODED_FONT_ROWS; ++i) {
        const M::CodedFontRow& r = M::aCODEDFontMap[i];
        ASSERT_EQ('?', r.codedFontName[1]) << r.codedFontName;
        ASSERT_LE(std::strlen(r.codedFontName), 11u);
        ASSERT_GE(r.characterSetRow, 0);
        // The bound leaves out the last row, so no coded font leads to DEFAULT. Valid indices run
        // from 0 to 962.
        ASSERT_LT(r.characterSetRow, M::AFP_FONT_ROWS - 1) << r.codedFontName;
        EXPECT_TRUE(names.insert(r.codedFontName).second) << r.codedFontName;
    }
}

TEST_F(zorArrayFontMapperTest, TellingRowsGiveTheirFonts)
{
    struct Case {
        const char* name; // coded font ('X') or character set ('C')
        const char* characterSet;
        // Tenths of a point: the 9-point C0420090 has 90 and the 24-point C14400N0 has 240. In
        // such names the letters go on after 9 with A as 11, so A0 is 110 and N0 is 240.
        int height;
        const char* family;
        bool bold;
        bool italic;
        const char* typeface;
        const char* aliases;
    };
    const Case cases[] = {
        {"X0H210AC", "C?H200A0", 110, "SWISS", false, false, "Helvetica", "Helvetica,Arial"},
        {"X1H210AC", "C?H200A0", 110, "SWISS", false, false, "Helvetica", "Helvetica,Arial"},
        {"X0N320A1", "C?N300A0", 110, "ROMAN", false, true, "TimesNewRoman", "TimesNewRoman,Times New Roman"},
        {"X0CIEM", "C?S0CI12", 100, "MODERN", false, true, "Courier New", "Courier"},
        {"X0GT0L", "C?D0GT10", 120, "MODERN", false, false, "Gothic", "GothicText,Courier New"},
        {"X0N21072", "C?N20070", 70, "ROMAN", false, false, "TimesNewRoman", "TimesNewRoman,Times New Roman"},
        {"CZH200", "CZH200", 0, "SWISS", false, false, "Helvetica", "Helvetica,Arial"},
        {"CZH500", "CZH500", 0, "SWISS", true, true, "Helvetica", "Helvetica,Arial"},
        {"C0N300A0", "C0N300A0", 110, "ROMAN", false, true, "TimesNewRoman", "TimesNewRoman,Times New Roman"},
        // Sets the table lacks whose name says typeface, style and size
        // (FOP's Courier 9 and Courier bold 24 points) keep their typeface.
        {"C0420090", "C0420090", 90, "MODERN", false, false, "Courier New", "Courier"},
        {"C14400N0", "C14400N0", 240, "MODERN", true, false, "Courier New", "Courier"},
        // Unknown character sets, and "default" (the '?' makes it unknown),
        // end on the default row.
        {"C0XXXXXX", "C0XXXXXX", 80, "ROMAN", false, false, "TimesNewRoman", "TimesNewRoman,Times New Roman"},
        {"default", "default", 80, "ROMAN", false, false, "TimesNewRoman", "TimesNewRoman,Times New Roman"},
        {"C0H200A0LONGER", "C0H200A0LONGER", 80, "ROMAN", false, false, "TimesNewRoman",
         "TimesNewRoman,Times New Roman"},
    };
    for (const Case& c : cases) {
        bool coded = c.name[0] == 'X';
        // The one-argument call takes a coded font name, the other a character set and a code
        // page. "default" does not begin with 'X' and so goes in as a character set.
        std::unique_ptr<zorAFPFont> f(coded ? mapper()->fetchAfpFont(c.name) : mapper()->fetchAfpFont(c.name, nullptr));
        ASSERT_NE(nullptr, f) << c.name;
        EXPECT_STREQ(c.name, f->getName()) << c.name;
        // The key name is state of the shared mapper, so it is checked before another font is
        // fetched.
        EXPECT_STREQ(c.name, mapper()->getKeyName()) << c.name;
        // A coded font reports the row's name with its '?', such as C?N300A0 for X0N320A1. A
        // character set asked for directly keeps the name it was asked by, as C0N300A0 does.
        EXPECT_EQ(c.characterSet, text(f->getCharacterSetName())) << c.name;
        // Coded fonts come with the code page T1DABASE. For a character set the code page was
        // passed as null, and none is made up.
        EXPECT_EQ(coded ? "T1DABASE" : "", text(f->getCodePageName())) << c.name;
        EXPECT_EQ(c.height, f->getHeight()) << c.name;
        EXPECT_EQ(c.family, text(f->getStyle())) << c.name;
        EXPECT_EQ(c.bold, f->isBold()) << c.name;
        EXPECT_EQ(c.italic, f->isItalic()) << c.name;
        EXPECT_EQ(c.typeface, text(f->getAfpFontName())) << c.name;
        EXPECT_EQ(c.aliases, aliases(f.get())) << c.name;
    }
}

TEST_F(zorArrayFontMapperTest, StrikeOverUnderlineAndLightComeFromTheRow)
{
    std::unique_ptr<zorAFPFont> over(mapper()->fetchAfpFont("C1D0SO12", nullptr));
    EXPECT_TRUE(over->isStrikeOver());
    EXPECT_FALSE(over->isUnderline());
    std::unique_ptr<zorAFPFont> under(mapper()->fetchAfpFont("X0GU10"));
    EXPECT_TRUE(under->isUnderline());
    std::unique_ptr<zorAFPFont> light(mapper()->fetchAfpFont("X0GL10"));
    EXPECT_TRUE(light->isLight());
    // Light and bold come from the one weight column of the row, so a LIGHT row cannot be bold
    // too.
    EXPECT_FALSE(light->isBold());
}

TEST_F(zorArrayFontMapperTest, NamesTheTablesDoNotHold)
{
    // Filled beforehand and used again by the lookups below, so a miss that handed back the buffer
    // untouched would show up as a wrong string.
    char out[M::NAME_SIZE] = "junk";
    // A coded font the table lacks: no character set and no row attributes.
    std::unique_ptr<zorAFPFont> f(mapper()->fetchAfpFont("X0NOSUCH"));
    // A coded font that is not found still gives a font object, unlike a null name. It does not
    // take the default row either, as an unknown character set does.
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("", text(f->getCharacterSetName()));
    EXPECT_EQ(nullptr, f->getAliasNamesList());
    EXPECT_EQ(nullptr, mapper()->fetchAfpFont(nullptr));
    EXPECT_EQ(nullptr, mapper()->fetchAfpFont(nullptr, "T1V10500"));

    // The second character has to be a digit to match '?': 0 and 9 find the row, Z does not. Case
    // and full length count too, and names too short to have a second character give an empty
    // string.
    const struct {
        const char* codedFont;
        const char* characterSet;
    } lookups[] = {
        {"X0H210AC", "C?H200A0"}, {"X9H210AC", "C?H200A0"}, {"x0h210ac", ""},   {"X0H210ACEXTRA", ""},
        {"X", ""},                {"", ""},                 {"XZH210AC", ""},
    };
    for (const auto& l : lookups)
        EXPECT_STREQ(l.characterSet, mapper()->getCharSetName(l.codedFont, out)) << l.codedFont;

    EXPECT_EQ(M::AFP_FONT_ROWS - 1, mapper()->getIndexOfCSFromAFPFonts(nullptr));
    // Row 0 is C?H200A0, and the 7 matches its '?'.
    EXPECT_EQ(0, mapper()->getIndexOfCSFromAFPFonts("C7H200A0"));
    // The literal 0 is a row number here, not a null name: an int argument fits that overload
    // exactly.
    EXPECT_STREQ("C?H200A0", mapper()->getCharSetName(0, out));
    EXPECT_STREQ("DEFAULT", mapper()->getCharSetName(M::AFP_FONT_ROWS - 1, out));
    // One past the last row and -1 are both turned away with an empty string, so the index is
    // checked at either end.
    EXPECT_STREQ("", mapper()->getCharSetName(M::AFP_FONT_ROWS, out));
    EXPECT_STREQ("", mapper()->getCharSetName(-1, out));
}

} // namespace
