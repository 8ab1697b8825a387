// The font converter hands each wanted representation type to its builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrType1Input.h"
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

} // namespace
