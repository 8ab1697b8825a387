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

class zorFontConverterRasterTest : public vmrSharedStreamTest {};

TEST_F(zorFontConverterRasterTest, RasterFontToType3)
{
    const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath("courR08.bdf"));
    vmrFocaOptions options;
    options.names = false;
    feed(vmrFocaFromBdf(bdf, options));
    zorAFPFontParser parser;
    parser.setName("C0BDF000");
    parser.setQuietMode(true);
    std::unique_ptr<zorAFPFontRepresentation> font(static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
    ASSERT_NE(nullptr, font);
    std::vector<std::string> names(256);
    std::vector<char*> ids(256, nullptr);
    for (int c = 65; c <= 70; ++c) {
        names[c] = vmrFocaGcgid((size_t)(c - 33));
        ids[c] = &names[c][0];
    }
    font->setUsedCharIdArray(ids.data());
    font->setUsedCharCount(6);
    font->setFirstUsedChar(65);
    font->setLastUsedChar(70);
    font->setSpaceCharCodePoint(-1);

    zorFontConverter converter;
    std::unique_ptr<zorRepresentation> type3(converter.convert(font.get(), ZOR_REP_TYPE3));
    ASSERT_NE(nullptr, type3);
    EXPECT_EQ(ZOR_REP_TYPE3, type3->getType());
    // What is not a Type 3 font does not become an AFP character set.
    zorException* e = vmrThrown([&] { converter.convert(font.get(), ZOR_REP_AFP_CHARSET); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(39, vmrCodeOf(e));
}

} // namespace
