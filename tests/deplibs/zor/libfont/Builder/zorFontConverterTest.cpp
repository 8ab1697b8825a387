// The font converter hands each wanted representation type to its builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrBdfFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrType1Input.h"
#include "zorAFPFontParser.h"
#include "zorAFPResourceRepresentation.h"
#include "zorCodePage.h"
#include "zorFontConverter.h"
#include "zorType1PFBRepresentation.h"
#include "zorType1PFMRepresentation.h"
#include "zorType3FontRepresentation.h"
#include "ResCharacterSet.h"

namespace {

std::string clearText(zorRepresentation* rep)
{
    zorType1PFBRepresentation* pfb = static_cast<zorType1PFBRepresentation*>(rep);
    return std::string((const char*)pfb->getASCII1Data(), pfb->getASCII1DataLen());
}

TEST(zorFontConverterTest, EachTypeGoesToItsBuilder)
{
    vmrType1Input input;
    zorFontConverter converter;
    EXPECT_TRUE(converter.isQuiet());
    converter.setOPFontName("C0H200A0-T1V10500");

    std::unique_ptr<zorRepresentation> pfb(converter.convert(input.rep.get(), ZOR_REP_PFB));
    ASSERT_NE(nullptr, pfb);
    EXPECT_EQ(ZOR_REP_PFB, pfb->getType());
    EXPECT_NE(std::string::npos, clearText(pfb.get()).find("/FontName /C0H200A0-T1V10500 def\n"));

    std::unique_ptr<zorRepresentation> pfm(converter.convert(input.rep.get(), ZOR_REP_PFM));
    ASSERT_NE(nullptr, pfm);
    EXPECT_EQ(ZOR_REP_PFM, pfm->getType());
    EXPECT_STREQ("C0H200A0-T1V10500", static_cast<zorType1PFMRepresentation*>(pfm.get())->getPFMPSInfo()->faceName);

    for (ZOR_REP_TYPE none : {ZOR_REP_AFP, ZOR_REP_TYPE1, ZOR_REP_TRUETYPE, ZOR_REP_OPENTYPE, ZOR_REP_AFP_CODEPAGE,
                              ZOR_REP_PDF})
        EXPECT_EQ(nullptr, converter.convert(input.rep.get(), none)) << none;

    // A cleared name hands the builders none: the character set names the font.
    converter.setOPFontName(nullptr);
    EXPECT_EQ(nullptr, converter.getOPFontName());
    pfb.reset(converter.convert(input.rep.get(), ZOR_REP_PFB));
    EXPECT_NE(std::string::npos, clearText(pfb.get()).find("/FontName /C0H200A0 def\n"));
}

TEST(zorFontConverterTest, BuilderFailuresReachTheCaller)
{
    zorFontConverter converter;
    zorException* e = vmrThrown([&] { converter.convert(nullptr, ZOR_REP_PFM); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(114, vmrCodeOf(e));
    // The converter stays usable after a failed conversion.
    vmrType1Input input;
    std::unique_ptr<zorRepresentation> pfm(converter.convert(input.rep.get(), ZOR_REP_PFM));
    EXPECT_NE(nullptr, pfm);
}

TEST(zorFontConverterTest, CodePagesGoToAfpCodePagesOnly)
{
    zorCodePage page;
    page.setCodePageName("CP000001");
    page.createAndInitMappingTable(256);
    page.setCharName(0xC1, "LA010000");
    zorCodePageConverter converter;
    EXPECT_TRUE(converter.isQuiet());
    std::unique_ptr<zorRepresentation> rep(converter.convert(&page, ZOR_REP_AFP_CODEPAGE));
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ(ZOR_REP_AFP_CODEPAGE, rep->getType());
    EXPECT_NE(nullptr, static_cast<zorAFPCPRepresentation*>(rep.get())->getResCodePage());
    for (ZOR_REP_TYPE none : {ZOR_REP_AFP, ZOR_REP_PFM, ZOR_REP_PFB, ZOR_REP_TYPE3, ZOR_REP_AFP_CHARSET})
        EXPECT_EQ(nullptr, converter.convert(&page, none)) << none;
    // The representation form has nothing to build from.
    vmrType1Input input;
    EXPECT_EQ(nullptr, converter.convert(input.rep.get(), ZOR_REP_AFP_CODEPAGE));
}

// A raster character set made from the BDF fixture, read by the AFP font
// parser: code point c uses character c - 33 of the set (BDF glyph c - 33).
class zorFontConverterRasterTest : public vmrSharedStreamTest {
protected:
    void SetUp() override
    {
        bdf = vmrReadBdf(vmrBdfPath("courR08.bdf"));
        vmrFocaOptions options;
        options.names = false;
        feed(vmrFocaFromBdf(bdf, options));
        zorAFPFontParser parser;
        parser.setName("C0BDF000");
        parser.setQuietMode(true);
        font.reset(static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
        ASSERT_NE(nullptr, font);
    }

    // Uses code points first..last; space, when in the range, is the space.
    void use(int first, int last, int space)
    {
        for (int c = first; c <= last; ++c) {
            names[c] = vmrFocaGcgid((size_t)(c - 33));
            ids[c] = &names[c][0];
        }
        font->setUsedCharIdArray(ids.data());
        font->setUsedCharCount(last - first + 1);
        font->setFirstUsedChar(first);
        font->setLastUsedChar(last);
        font->setSpaceCharCodePoint(space);
    }

    vmrBdfFont bdf;
    std::unique_ptr<zorAFPFontRepresentation> font;
    std::vector<std::string> names = std::vector<std::string>(256);
    std::vector<char*> ids = std::vector<char*>(256, nullptr);
};

TEST_F(zorFontConverterRasterTest, RasterFontToType3)
{
    use(65, 70, -1);

    zorFontConverter converter;
    std::unique_ptr<zorRepresentation> type3(converter.convert(font.get(), ZOR_REP_TYPE3));
    ASSERT_NE(nullptr, type3);
    EXPECT_EQ(ZOR_REP_TYPE3, type3->getType());
    // What is not a Type 3 font does not become an AFP character set.
    zorException* e = vmrThrown([&] { converter.convert(font.get(), ZOR_REP_AFP_CHARSET); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(39, vmrCodeOf(e));
}

// Converted to Type 3 and then to an AFP character set, the raster font keeps
// its bitmaps; each character's increment is its Type 3 width.
TEST_F(zorFontConverterRasterTest, RasterFontThroughType3ToCharacterSet)
{
    // Code 34 is the space: BDF glyph 1, which has no ink.
    use(34, 70, 34);
    zorFontConverter converter;
    std::unique_ptr<zorRepresentation> type3(converter.convert(font.get(), ZOR_REP_TYPE3));
    ASSERT_NE(nullptr, type3);
    const int16_t* widths = static_cast<zorType3FontRepresentation*>(type3.get())->getUsedCharWidthArray();
    ASSERT_NE(nullptr, widths);

    std::unique_ptr<zorRepresentation> rep(converter.convert(type3.get(), ZOR_REP_AFP_CHARSET));
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ(ZOR_REP_AFP_CHARSET, rep->getType());
    const zor::afp::ResCharacterSet* set = static_cast<zorAFPCSRepresentation*>(rep.get())->getResCharacterSet();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(2, set->getFontType());

    // One entry per glyph made: the characters under their GCGIDs, the
    // space under the name of its Type 3 glyph, in name order.
    const auto& index = set->getFontIndex(0);
    ASSERT_EQ(37u, index.size());
    for (int c = 35; c <= 70; ++c) {
        const zor::afp::FNIEntry& entry = index[(size_t)(c - 35)];
        SCOPED_TRACE(c);
        EXPECT_EQ(names[c], entry.gcgid);
        ASSERT_LT(entry.patternIndex, set->getPatterns().size());
        const zor::afp::FontPattern& pattern = set->getPatterns()[entry.patternIndex];
        const vmrFocaBitmap expected = vmrFocaPattern(bdf.glyphs[(size_t)(c - 33)], 0);
        EXPECT_EQ(expected.width, pattern.width);
        EXPECT_EQ(expected.height, pattern.height);
        EXPECT_EQ(expected.bits, pattern.data);
        EXPECT_EQ(widths[c - 34], entry.details.charIncrement);
    }
    EXPECT_EQ("ZORSPACE", index.back().gcgid);
    ASSERT_EQ(1u, set->getFontOrientations().size());
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ((unsigned short)widths[0], set->getFontOrientations()[0].spaceCharIncrement);
}

} // namespace
