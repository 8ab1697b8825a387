/*
 * Checks what AFP and PDF font representations add to the common font record: names of their own,
 * weight classes given as text, and attributes read out of a font resource name. The table tests
 * make a new representation for each row, so a default value in the result shows that nothing was
 * set.
 */
#include <gtest/gtest.h>

#include <string>

#include "zorAFPCIDFontData.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"

namespace {

// Makes null comparable: building a std::string from a null pointer is undefined, and null has to
// stay distinct from an empty text.
std::string text(const char* s)
{
    return s ? s : "(none)";
}

} // namespace

TEST(zorIPSFontRepresentationTest, KindsAndNames)
{
    zorAFPFontRepresentation afp;
    EXPECT_EQ(ZOR_REP_AFP, afp.getType());
    EXPECT_EQ(64, afp.getSpaceCharCodePoint());
    EXPECT_EQ(nullptr, afp.getCIDFontData());
    afp.setCIDFontData(new zorAFPCIDFontData());
    afp.setCIDFontData(new zorAFPCIDFontData()); // the first one is deleted
    EXPECT_NE(nullptr, afp.getCIDFontData());
    zorPDFFontRepresentation pdf;
    EXPECT_EQ(ZOR_REP_PDF, pdf.getType());

    // The AFP font keeps its name apart from the base class's. The qualified call fills the base's
    // field, which getName does not read here, even through a base reference as below.
    afp.zorFontRepresentation::setName("FONTNAME");
    EXPECT_EQ(nullptr, afp.getName());
    afp.setName("C0H20000");
    EXPECT_STREQ("C0H20000", afp.getName());
    zorFontRepresentation& base = afp;
    EXPECT_STREQ("C0H20000", base.getName());

    afp.setCharacterSetName("C0H20000");
    // An empty name clears the earlier one, and the getter then gives null.
    afp.setCharacterSetName("");
    EXPECT_EQ(nullptr, afp.getCharacterSetName());
}

TEST(zorIPSFontRepresentationTest, WeightClassesSetTheFlags)
{
    zorAFPFontRepresentation rep;
    // Weight classes are matched without regard to case. Another known class clears the flag,
    // while null leaves it as it was.
    rep.setBold("semibold");
    EXPECT_TRUE(rep.isBold());
    rep.setBold(static_cast<const char*>(nullptr));
    EXPECT_TRUE(rep.isBold());
    rep.setBold("MEDIUM");
    EXPECT_FALSE(rep.isBold());
    rep.setLight("UltraLight");
    EXPECT_TRUE(rep.isLight());
    rep.setLight("BOLD");
    EXPECT_FALSE(rep.isLight());
}

TEST(zorIPSFontRepresentationTest, StyledNameFallsBackFromTheAFPTypeface)
{
    // The AFP type face is tried first, then the type face, then the AFP font name, with empty
    // treated like null. In the first row the empty AFP face gives way to "Times New Roman", and
    // "Helvetica" is not reached.
    struct Case {
        const char* afpTypeFace;
        const char* typeFace;
        const char* afpFontName;
        bool italic, bold;
        const char* expected;
    } cases[] = {
        {"", "Times New Roman", "Helvetica", true, false, "Times-New-Roman-Italic"},
        {"Courier New", "Times", nullptr, false, true, "Courier-New-Bold"},
        {nullptr, "", "Helvetica", false, false, "Helvetica"},
        {nullptr, nullptr, nullptr, true, false, "-Italic"},
    };
    for (const Case& c : cases) {
        zorAFPFontRepresentation rep;
        rep.setAFPTypeFaceName(c.afpTypeFace);
        rep.setFontTypeFaceName(c.typeFace);
        rep.setAfpFontName(c.afpFontName);
        rep.setItalic(c.italic);
        // The qualified call picks the base's bool setter rather than the one that takes a weight
        // class as text.
        rep.zorFontRepresentation::setBold(c.bold);
        char out[ZOR_STYLED_NAME_SIZE];
        EXPECT_STREQ(c.expected, rep.getNameWithStyle(out, sizeof out)) << c.expected;
    }
}

TEST(zorIPSFontRepresentationTest, AttributesFromResourceNames)
{
    // The third character selects the family. The weight digit is the fourth character, or the
    // fifth in X0 names. In raster names the seventh gives the height in tenths: 1 to 9 as they
    // are, 0 as 10, A as 11 up to Z as 36, so "C0A555A0" gives 110 and "C0S020z0" gives 360.
    // Outline names, CZ in either case of the Z, need just four characters and leave the height at
    // -1. An unknown family stops a C0 name, but X0Y0500 still gets its style and height.
    struct Case {
        const char* name;
        bool outline;
        const char* family;
        const char* style;
        bool italic, bold, light;
        int height;
    } cases[] = {
        {"C0H20000", false, "Helvetica", "ROMAN", false, false, false, 100},
        {"CZH300", true, "Helvetica", nullptr, true, false, false, -1},
        {"X0B05090", false, "BARCODE", "ROMAN", false, false, false, 90},
        {"C0A555A0", false, "Sonoran Sans Serif", nullptr, true, true, false, 110},
        {"C0S020z0", false, "ITC Souvenir", "ROMAN", false, false, true, 360},
        {"CzN4001", true, "Times New Roman", "ROMAN", false, true, false, -1},
        {"X0Y0500", false, nullptr, "ROMAN", false, false, false, 100},
        {"CZH200", true, "Helvetica", "ROMAN", false, false, false, -1},
        // Nothing set: bad weight digit, short raster names, unknown or
        // missing characters, the default font.
        {"X0B00090", false, nullptr, nullptr, false, false, false, -1},
        {"C0H200", false, nullptr, nullptr, false, false, false, -1},
        {"C0K20000", false, nullptr, nullptr, false, false, false, -1},
        {"C0H90000", false, nullptr, nullptr, false, false, false, -1},
        {"default", false, nullptr, nullptr, false, false, false, -1},
        {"", false, nullptr, nullptr, false, false, false, -1},
        {"C", false, nullptr, nullptr, false, false, false, -1},
        {"CZ", false, nullptr, nullptr, false, false, false, -1},
        {"CZH", false, nullptr, nullptr, false, false, false, -1},
        {"CZH2", true, "Helvetica", "ROMAN", false, false, false, -1},
        {"CZA2", false, nullptr, nullptr, false, false, false, -1},
    };
    for (const Case& c : cases) {
        zorAFPFontRepresentation rep;
        zorIPSFontRepresentation::fillAttrUsingName(&rep, c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outline, rep.isOutlineFont());
        EXPECT_EQ(text(c.family), text(rep.getAfpFontName()));
        EXPECT_EQ(text(c.style), text(rep.getStyle()));
        EXPECT_EQ(c.italic, rep.isItalic());
        EXPECT_EQ(c.bold, rep.isBold());
        EXPECT_EQ(c.light, rep.isLight());
        EXPECT_EQ(c.height, rep.getHeight());
    }
    // A null font or a null name is accepted and changes nothing.
    zorIPSFontRepresentation::fillAttrUsingName(nullptr, "C0H20000");
    zorAFPFontRepresentation rep;
    zorIPSFontRepresentation::fillAttrUsingName(&rep, nullptr);
    EXPECT_EQ(nullptr, rep.getAfpFontName());
}
