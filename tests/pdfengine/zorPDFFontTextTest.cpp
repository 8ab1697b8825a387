#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <poppler/GfxFont.h>
#include <poppler/goo/GooString.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include "vmrPdfFixture.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorPDFFontText.h"

namespace {

// A one-page document whose first extra object is the font dictionary
// under test (and further objects after it), and that font made by the
// engine.
class FontText : public ::testing::Test {
protected:
    void SetUp() override { zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr)); }
    void TearDown() override
    {
        font.reset();
        doc.reset();
        zorGlobalParams::uninstall();
    }
    void open(const std::vector<std::string>& objects)
    {
        vmrPdfSpec spec;
        spec.extra = objects;
        bytes = vmrPdf(spec);
        auto* stream = new MemStream(const_cast<char*>(bytes.data()), 0, static_cast<Goffset>(bytes.size()),
                                     Object(objNull));
        doc = std::make_unique<zorPDFDoc>(stream);
        ASSERT_TRUE(doc->isOk());
        const Ref ref{vmrPdfFirstExtra(1), 0};
        Object dict = doc->getXRef()->fetch(ref);
        ASSERT_TRUE(dict.isDict());
        font = GfxFont::makeFont(doc->getXRef(), "F1", ref, dict.getDict());
        ASSERT_NE(nullptr, font);
    }
    zorPDFFontFlags flags()
    {
        zorPDFFontFlags f;
        EXPECT_TRUE(xpdf_readFontFlags(doc->getXRef(), font.get(), f));
        return f;
    }
    zorShownChars decode(const std::string& text)
    {
        GooString s(text);
        zorShownChars chars;
        xpdf_decodeShownString(font.get(), &s, chars);
        EXPECT_EQ(chars.codePoints.size(), chars.charIDs.size());
        EXPECT_EQ(chars.codePoints.size(), chars.unicodes.size());
        return chars;
    }
    std::string bytes;
    std::unique_ptr<zorPDFDoc> doc;
    std::unique_ptr<GfxFont> font;
};

const char* const identityFont = "<< /Type /Font /Subtype /Type0 /BaseFont /Dejavu /Encoding /Identity-H "
                                 "/DescendantFonts [6 0 R] >>";
const char* const identityDescendant = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Dejavu "
                                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                       "/DW 500 /W [100 120 250 65 [600 700] /bad 7] >>";

} // namespace

// Two-byte codes pack big-endian and the CID is the decoder's code; a
// string far beyond any fixed buffer keeps every character. The width
// groups, listed out of order, read in the order of their CIDs (their
// readers look a CID up by halving).
TEST_F(FontText, IdentityCodesPackPerCharacter)
{
    open({identityFont, identityDescendant});
    zorShownChars chars = decode(std::string("\0A\0B", 4));
    ASSERT_EQ(2u, chars.size());
    EXPECT_EQ(0x0041u, chars.codePoints[0]);
    EXPECT_EQ(0x0042u, chars.codePoints[1]);
    EXPECT_EQ(0x41u, chars.charIDs[0]);
    EXPECT_EQ(0x42u, chars.charIDs[1]);

    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += std::string("\x01\x02", 2);
    chars = decode(longText);
    ASSERT_EQ(3000u, chars.size());
    EXPECT_EQ(0x0102u, chars.codePoints.back());

    zorPDFFontFlags f = flags();
    EXPECT_TRUE(f.widthArrayExists);
    EXPECT_FALSE(f.customEncoding);
    EXPECT_FALSE(f.unicodeTable);
    EXPECT_EQ("", f.baseEncodingName);
    EXPECT_EQ("Identity-H", xpdf_fontEncodingName(font.get(), f));
    EXPECT_TRUE(xpdf_unicodeTable(font.get(), f).empty());
    EXPECT_EQ("Dejavu", xpdf_plainFontName(font.get()));

    zorCIDWidths widths;
    ASSERT_TRUE(xpdf_readCIDWidths(doc->getXRef(), font.get(), widths));
    EXPECT_DOUBLE_EQ(0.5, widths.defaultWidth);
    ASSERT_EQ(3u, widths.exceptions.size());
    EXPECT_EQ(66u, widths.exceptions[1].first);
    EXPECT_DOUBLE_EQ(0.7, widths.exceptions[1].width);
    EXPECT_EQ(100u, widths.exceptions[2].first);
    EXPECT_EQ(120u, widths.exceptions[2].last);
    EXPECT_DOUBLE_EQ(0.25, widths.exceptions[2].width);
}

// The widths a font lists tell whether it is of one pitch, whatever its
// descriptor's flags say: widths of 0 do not count, and CID fonts' "first
// [w ...]" and "first last w" groups both do.
TEST_F(FontText, WidthsVaryOnlyWhereTheListedWidthsDiffer)
{
    const std::string simple = "<< /Type /Font /Subtype /TrueType /BaseFont /Mono /FirstChar 32 /LastChar 35 ";
    const std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Dejavu /CIDSystemInfo << /Registry "
                            "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 ";
    const struct {
        std::vector<std::string> objects;
        bool vary;
    } cases[] = {
        {{simple + "/Widths [600 600 0 600] >>"}, false},
        {{simple + "/Widths [600 278 556 600] >>"}, true},
        {{identityFont, cid + "/W [1 90 600 100 [600 600 0]] >>"}, false},
        {{identityFont, cid + "/W [1 9 600 10 20 500] >>"}, true},
        {{identityFont, cid + "/W [1 [600 250]] >>"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects.back());
        font.reset();
        doc.reset();
        open(c.objects);
        EXPECT_EQ(c.vary, flags().widthsVary);
    }
}

// High single bytes stay unsigned; a glyph name without a Unicode value
// marks the font as having non-standard glyphs (the engine's decoder then
// falls back to the code itself).
TEST_F(FontText, SingleByteCodesAndUnicodes)
{
    open({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 /Widths [500 600] "
          "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [66 /zzqq] >> >>"});
    zorShownChars chars = decode("\xE9" "AB");
    ASSERT_EQ(3u, chars.size());
    EXPECT_EQ(0xE9u, chars.codePoints[0]);
    EXPECT_EQ(0xE9u, chars.charIDs[0]);
    EXPECT_EQ(0xE9u, chars.unicodes[0]);
    EXPECT_EQ(0x41u, chars.unicodes[1]);
    EXPECT_EQ(0x42u, chars.codePoints[2]);

    zorPDFFontFlags f = flags();
    EXPECT_TRUE(f.widthArrayExists);
    EXPECT_TRUE(f.customEncoding);
    EXPECT_TRUE(f.nonStdGlyphs);
    EXPECT_EQ("WinAnsi", f.baseEncodingName);
    const std::vector<unsigned int> unicodes = xpdf_unicodeTable(font.get(), f);
    ASSERT_EQ(256u, unicodes.size());
    EXPECT_EQ(0x41u, unicodes[65]);
    EXPECT_EQ(0x20ACu, unicodes[0x80]); // WinAnsi's Euro
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(code == 66, f.customEncodingFlags[code]) << code;
}

// The base encoding a simple font starts from.
TEST_F(FontText, BaseEncodingNames)
{
    struct Case {
        const char* font;
        const char* base;
        const char* canonical;
        bool unicodeTable;
    };
    const Case cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", "WinAnsi", "WinAnsi",
         false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>", "MacRoman",
         "MacRoman", false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Times-Bold >>", "Standard", "AdobeStandard", false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", "Symbol", "Symbol", false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", "zapfDingbats", "zapfDingbats", false},
        // A TrueType font without Encoding starts from WinAnsi but has no
        // encoding of its own.
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana >>", "WinAnsi", "Built-in", false},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /Encoding /WinAnsiEncoding >>", "WinAnsi", "WinAnsi",
         false},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Unknownface /ToUnicode 6 0 R >>", "Standard", "AdobeStandard",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        open({c.font, "<< /Length 0 >>\nstream\n\nendstream"});
        zorPDFFontFlags f = flags();
        EXPECT_EQ(c.base, f.baseEncodingName);
        EXPECT_EQ(c.canonical, xpdf_fontEncodingName(font.get(), f));
        EXPECT_EQ(c.unicodeTable, f.unicodeTable);
        EXPECT_FALSE(f.customEncoding);
        EXPECT_FALSE(f.widthArrayExists);
    }
}

TEST(FontNameSplit, TypefaceAndStyle)
{
    struct Case {
        const char* name;
        const char* typeface;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {"Times-BoldItalic", "Times", true, true},
        {"Arial,Bold", "Arial", true, false},
        {"Helvetica-Oblique", "Helvetica", false, true},
        {"Courier New Italic", "CourierNew", false, true},
        {"DejaVuSans", "DejaVuSans", false, false},
        {"bold", "bold", false, false}, // the style words keep their case
        {"", "", false, false},
        {nullptr, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        std::string typeface = "x";
        bool bold = true, italic = true;
        zorSplitFontName(c.name, typeface, bold, italic);
        EXPECT_EQ(c.typeface, typeface);
        EXPECT_EQ(c.bold, bold);
        EXPECT_EQ(c.italic, italic);
    }
}

// Header font types by engine font type; Type 1C in OpenType and TrueType
// in OpenType leave the header alone.
TEST(HeaderFontType, ByEngineType)
{
    const std::pair<GfxFontType, int> cases[] = {
        {fontUnknownType, -1}, {fontType1, 3},      {fontType1C, 4},     {fontType1COT, -1},
        {fontType3, 5},        {fontTrueType, 6},   {fontTrueTypeOT, -1}, {fontCIDType0, 10},
        {fontCIDType0C, 11},   {fontCIDType0COT, 13}, {fontCIDType2, 9},  {fontCIDType2OT, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, xpdf_headerFontType(c.first)) << c.first;
}
