// FOCA coded fonts read from an inline resource group: the name asked for
// and the BCF's name, the character set and code page of the index, the
// specified vertical size, and fields that are not a coded font.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorCodedFontParser.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorParser.h"

namespace
{
const unsigned int BCF = 0xA88A, ECF = 0xA98A, CFC = 0xA78A, CFI = 0x8C8A;

class zorCodedFontParserTest : public vmrSharedStreamTest
{
protected:
    std::unique_ptr<zorAFPFont> parse(const char* name, const vmrBytes& fields)
    {
        feed(fields);
        zorCodedFontParser* parser = zorGlobalDSPool::getSingleton()->getCodedFontParser();
        zorRes* r = parser->parse(name, zorResParser::SPOOL_LEVEL, nullptr);
        return std::unique_ptr<zorAFPFont>(static_cast<zorAFPFont*>(r));
    }
    static std::string text(const char* t) { return t != nullptr ? t : ""; }
    // One CFI repeating group: character set, code page, SVSize, SHScale,
    // retired byte, reserved bytes, section number.
    static vmrBytes group(const char* charSet, const char* codePage, unsigned size, unsigned char section = 0)
    {
        vmrBytes g = vmrJoin({vmrEbcdic(charSet), vmrEbcdic(codePage)});
        vmrBytes rest = {(unsigned char)(size >> 8), (unsigned char)size, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, section};
        g.insert(g.end(), rest.begin(), rest.end());
        return g;
    }
};
} // namespace

TEST_F(zorCodedFontParserTest, NamesAndSizeFromTheIndex)
{
    auto font = parse("X0T05500", vmrJoin({vmrField(BCF, vmrEbcdic("X1T05500")), vmrField(CFC, vmrHex("1900")),
                                           vmrField(CFI, group("C0T05500", "T1V10500", 240)),
                                           vmrField(ECF, vmrEbcdic("X1T05500"))}));
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("X0T05500", font->getCodedFontName());
    EXPECT_STREQ("X0T05500", font->getName());
    EXPECT_STREQ("X1T05500", font->getAliasName());
    EXPECT_STREQ("C0T05500", font->getCharacterSetName());
    EXPECT_STREQ("T1V10500", font->getCodePageName());
    EXPECT_EQ(120, font->getNominalVerticalSize()); // 1440ths to 720ths
    EXPECT_EQ(120, font->getHeight());
    EXPECT_TRUE(font->isOutlineFont());
    EXPECT_TRUE(font->isCodedFontFound());
    // The character set's metrics come later: until then an empty AFP
    // representation without CID data.
    auto* rep = dynamic_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation());
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ(nullptr, rep->getCIDFontData());
}

TEST_F(zorCodedFontParserTest, IndexForms)
{
    struct
    {
        const char* what;
        vmrBytes index;
        const char* charSet;
        const char* codePage;
        bool outline;
    } cases[] = {
        {"no size", group("C0H20000", "T1V10500", 0xFFFF), "C0H20000", "T1V10500", false},
        {"names only", vmrJoin({vmrEbcdic("C0H20000"), vmrEbcdic("T1V10500")}), "C0H20000", "T1V10500", false},
        {"three sections: the first counts",
         vmrJoin({group("CZJHMNC0", "T1120000", 0, 0x00), group("CZJHMN45", "T1120045", 200, 0x45),
                  group("CZJHMN46", "T1120046", 200, 0x46)}),
         "CZJHMNC0", "T1120000", false},
        {"cut short", vmrEbcdic("C0H2"), "", "", false},
    };
    for (const auto& c : cases)
    {
        auto font = parse("X0H20000", vmrJoin({vmrField(BCF, vmrEbcdic("X0H20000")), vmrField(CFI, c.index), vmrField(ECF)}));
        ASSERT_NE(nullptr, font) << c.what;
        EXPECT_EQ(std::string(c.charSet), text(font->getCharacterSetName())) << c.what;
        EXPECT_EQ(std::string(c.codePage), text(font->getCodePageName())) << c.what;
        EXPECT_EQ(c.outline, font->isOutlineFont()) << c.what;
    }

    // A second index sets the names again.
    auto font = parse("X0H20000", vmrJoin({vmrField(BCF), vmrField(CFI, group("C0H20000", "T1V10500", 0)),
                                           vmrField(CFI, group("C0H20001", "T1V10037", 0)), vmrField(ECF)}));
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("C0H20001", font->getCharacterSetName());
    EXPECT_STREQ("T1V10037", font->getCodePageName());
}

TEST_F(zorCodedFontParserTest, NotACodedFont)
{
    // A code page where a coded font is expected; a font cut before ECF.
    EXPECT_EQ(nullptr, parse("X0H20000", vmrJoin({vmrField(0xA887, vmrEbcdic("T1V10500")), vmrField(0xA987)})));
    EXPECT_EQ(nullptr, parse("X0H20000", vmrJoin({vmrField(BCF), vmrField(CFI, group("C0H20000", "T1V10500", 240))})));
    // A print file of one byte is cut inside the font: the reader's error
    // ends the run.
    zorException* cut = vmrThrown([&] { parse("X0H20000", vmrHex("5A")); });
    EXPECT_TRUE(zorAFPParser::isInputCut(cut)) << vmrMessageOf(cut);
    delete cut;
}
