// Presentation text objects read into text and rule objects: framing of the
// text data fields (chains, free text, sequences split between fields,
// damaged lengths), the text state the control sequences change and what
// each object takes from it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPParserRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"
#include "zorTextObject.h"

namespace
{
class zorPresentationTextParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIOStream in;
    vmrBytes bytes;
    zorPtocaPage page;
    zorIOStream* shared = nullptr;

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        shared = zorParser::pmIOStream;
    }
    void TearDown() override
    {
        zorParser::pmIOStream = shared;
        vmrTempDirTest::TearDown();
    }

    // Reads BPT, one PTX per entry of texts, and EPT into the page.
    void read(const std::vector<vmrBytes>& texts, textCondition* conditions = nullptr)
    {
        bytes = vmrField(0xA89B);
        for (const vmrBytes& t : texts)
            bytes = vmrJoin({bytes, vmrField(0xEE9B, t)});
        bytes = vmrJoin({bytes, vmrField(0xA99B)});
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
        zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
        zorException* e = vmrThrown([&] { parser->readPtocaText(parser->getSFIBlock(), &page, conditions); });
        EXPECT_EQ(nullptr, e) << vmrMessageOf(e);
        delete e;
    }

    // Empties the page for the next case.
    void clear()
    {
        delete page.getObjectList();
        page.setObjectList(nullptr);
    }

    std::vector<zorGraphicObject*> objects()
    {
        std::vector<zorGraphicObject*> out;
        if (page.getObjectList() == nullptr)
            return out;
        for (auto* n = page.getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            out.push_back(n->getInfo());
        return out;
    }
    std::vector<zorTextObject*> texts()
    {
        std::vector<zorTextObject*> out;
        for (zorGraphicObject* o : objects())
            if (auto* t = dynamic_cast<zorTextObject*>(o))
                out.push_back(t);
        return out;
    }
    // The converted texts of the text objects, "|" between them.
    std::string runs()
    {
        std::string out;
        for (zorTextObject* t : texts()) {
            if (!out.empty())
                out += "|";
            out += t->getText() != nullptr ? reinterpret_cast<const char*>(t->getText()) : "";
        }
        return out;
    }
};
} // namespace

TEST_F(zorPresentationTextParserTest, FramingOfChainsFreeTextAndDamage)
{
    struct
    {
        const char* name;
        const char* hex;
        const char* runs;
    } cases[] = {
        {"unchained, free text, begin line", "2BD304DAC1C240402BD302D8", "AB|  "},
        {"chained sequences need no introducer", "2BD303F10104DBC1C2", "AB"},
        {"X'2B' without X'D3' stays text (a blank in the table)", "2BD302D8C12BC2", "A B"},
        {"length below 2 resumes at the next introducer", "2BD301DAC1C22BD303DAC3", "C"},
        {"length 0 also", "2BD300DA2BD303DAC3", "C"},
        {"a lone byte", "2B", ""},
        {"no introducer at the start reads a chain", "03DAC1", "A"},
    };
    for (const auto& c : cases) {
        clear();
        read({vmrHex(c.hex)});
        EXPECT_EQ(c.runs, runs()) << c.name;
    }
}

TEST_F(zorPresentationTextParserTest, SplitAtAnyByteGivesTheSameObjects)
{
    vmrBytes all = vmrHex("2BD304DAC1C240402BD302D82BD306EE0005C1C22BD3");
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        clear();
        read({vmrBytes(all.begin(), all.begin() + (long)cut), vmrBytes(all.begin() + (long)cut, all.end())});
        EXPECT_EQ("AB|  |ABABA", runs()) << "cut at " << cut;
    }
}

TEST_F(zorPresentationTextParserTest, LongFreeTextGoesOutInRunsOf253)
{
    vmrBytes data = vmrHex("2BD302D8");
    data.insert(data.end(), 300, 0xC1);
    read({data});
    std::vector<zorTextObject*> t = texts();
    ASSERT_EQ(2u, t.size());
    EXPECT_EQ(253, t[0]->getTextLen());
    EXPECT_EQ(47, t[1]->getTextLen());
}

TEST_F(zorPresentationTextParserTest, ControlSequencesAreLoggedInTheirWords)
{
    std::string log = vmrOpenLog(path("run.log"), "3");
    read({vmrHex("2BD304DAC1C240402BD302D8")});
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Transparent Data : AB")) << text;
    EXPECT_NE(std::string::npos, text.find("Free Transparent Data :   ")) << text;
    EXPECT_NE(std::string::npos, text.find("Begin Line")) << text;
}

TEST_F(zorPresentationTextParserTest, MovesAndLinesSetThePositionOfTheNextObject)
{
    // AMI 100, RMI 20, RMI -5, text; then text without moves.
    read({vmrHex("2BD304C70064 04C90014 04C9FFFB 03DBC1 03DAC2")});
    std::vector<zorTextObject*> t = texts();
    ASSERT_EQ(2u, t.size());
    EXPECT_EQ(100.0f, t[0]->getAbsoluteXPos());
    EXPECT_EQ(15.0f, t[0]->getRelativeXPos());
    EXPECT_TRUE(t[0]->isIAbsolute());
    EXPECT_TRUE(t[0]->isIRelative());
    EXPECT_EQ(0.0f, t[1]->getRelativeXPos());
    EXPECT_FALSE(t[1]->isIAbsolute());
    EXPECT_FALSE(t[1]->isIRelative());

    // SIM 7, SBI 40, AMB 500, BLN, BLN.
    clear();
    read({vmrHex("2BD304C10007 04D10028 04D301F4 02D9 02D9 03DAC1")});
    ASSERT_EQ(1u, texts().size());
    EXPECT_EQ(580.0f, texts()[0]->getAbsoluteYPos());
    EXPECT_EQ(7.0f, texts()[0]->getAbsoluteXPos());
}

TEST_F(zorPresentationTextParserTest, RepeatStringAndIntercharacterAdjustment)
{
    read({vmrHex("2BD306EF0005C1C2 04EF0005 05C3000C01 03DAC1")});
    EXPECT_EQ("ABABA|A", runs()); // a repeat length without a string makes nothing
    EXPECT_EQ(-12.0f, texts()[1]->getInterCharacterIncrement());
}

TEST_F(zorPresentationTextParserTest, TextOrientationFallsBackForParallelOrInvalidAxes)
{
    struct
    {
        const char* sto;
        int i, b;
    } cases[] = {
        {"2D00 5A00", 90, 180}, {"2D00 8700", 0, 90}, {"0000 5A00", 0, 90}, {"5A00 0000", 0, 90},
        {"1680 2D00", 0, 90},   {"0000 2D00", 0, 90}, {"8700 0000", 270, 0},
    };
    for (const auto& c : cases) {
        clear();
        read({vmrJoin({vmrHex("2BD306F7"), vmrHex(c.sto), vmrHex("03DAC1")})});
        ASSERT_EQ(1u, texts().size()) << c.sto;
        EXPECT_EQ(c.i, texts()[0]->getIAxisRot()) << c.sto;
        EXPECT_EQ(c.b, texts()[0]->getBAxisRot()) << c.sto;
    }
    std::string log = vmrOpenLog(path("run.log"), "3");
    clear();
    read({vmrHex("2BD306F72D008700")});
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_NE(std::string::npos,
              vmrReadFile(log).find("Invalid: I-Axis and B-Axis ( 90, 270)Degrees. Set to Default Value (0, 90)"));
}

TEST_F(zorPresentationTextParserTest, ColoursOfTextAndRules)
{
    struct
    {
        const char* sec;
        long colour;
    } cases[] = {
        {"0001 00000000 08080800 102030", 0x302010},
        {"0001 00000000 04080800 1F2030", 0x30200F},
        {"0040 00000000 08000000 0007", 0},
        {"0040 00000000 10000000 0007", 7},
    };
    for (const auto& c : cases) {
        clear();
        vmrBytes sec = vmrHex(c.sec);
        vmrBytes seq = {(unsigned char)(sec.size() + 2), 0x81};
        read({vmrJoin({vmrHex("2BD3"), seq, sec, vmrHex("03DAC1")})});
        ASSERT_EQ(1u, texts().size()) << c.sec;
        EXPECT_EQ(c.colour, texts()[0]->getForeColor()) << c.sec;
    }

    // STC red, then an I-axis rule of -100 by 3.
    clear();
    read({vmrHex("2BD305750002 00 07E5FF9C000300")});
    std::vector<zorGraphicObject*> all = objects();
    ASSERT_EQ(1u, all.size());
    auto* rule = dynamic_cast<zorLineObject*>(all[0]);
    ASSERT_NE(nullptr, rule);
    EXPECT_TRUE(rule->isILine());
    EXPECT_EQ(-100.0f, rule->getLineLength());
    EXPECT_TRUE(rule->isNegative());
    EXPECT_EQ(2, rule->getForeColor());
}

TEST_F(zorPresentationTextParserTest, DefaultsAndInitialTextConditions)
{
    read({vmrHex("2BD303DAC1")});
    ASSERT_EQ(1u, texts().size());
    EXPECT_EQ(0xFFFF, texts()[0]->getForeColor());
    EXPECT_EQ(0.0f, texts()[0]->getAbsoluteXPos());
    EXPECT_EQ(90, texts()[0]->getBAxisRot());
    zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
    EXPECT_EQ(0.0f, parser->getLastAbsolutePosition().x);

    textCondition c;
    c.initialInline = 30;
    c.initialBaseline = 40;
    c.textColor = 2;
    c.iAxisDegrees = 90;
    c.bAxisDegrees = 180;
    c.colorSpace = 5;
    clear();
    read({vmrHex("2BD303DAC1")}, &c);
    ASSERT_EQ(1u, texts().size());
    EXPECT_EQ(30.0f, texts()[0]->getAbsoluteXPos());
    EXPECT_EQ(40.0f, texts()[0]->getAbsoluteYPos());
    EXPECT_EQ(2, texts()[0]->getForeColor());
    EXPECT_EQ(90, texts()[0]->getIAxisRot());
    EXPECT_EQ(40.0f, parser->getLastAbsolutePosition().y);
}

TEST_F(zorPresentationTextParserTest, DoubleByteFontsConvertThroughTheirEncoding)
{
    struct
    {
        unsigned short scheme;
        const char* text;
        const char* runs;
        int codePointLength;
    } cases[] = {
        {0x7200, "00410042", "AB", 2},
        {0x7200, "0041 2603 0042", "A?B", 2},      // one character CP1252 lacks keeps the rest
        {0x7200, "0041 D83DDE00 0042", "A?B", 2},  // a surrogate pair is one character
        {0x8200, "004100E9", "A\xE9", 2},
        {0x0000, "C1C2", "AB", 1},                   // single-byte: the EBCDIC table
    };
    for (const auto& c : cases) {
        clear();
        page.setMappedResList(nullptr);
        auto* mapped = new zorMappedRes(1);
        auto* mcf = new zorMapCodedFont();
        mcf->setEncodingSchemeForUserData(c.scheme);
        mapped->setMapCodedFont(mcf);
        page.addMappedRes(mapped);
        vmrBytes text = vmrHex(c.text);
        vmrBytes trn = {(unsigned char)(text.size() + 2), 0xDA};
        read({vmrJoin({vmrHex("2BD303F101"), trn, text})});
        ASSERT_EQ(1u, texts().size()) << c.text;
        EXPECT_EQ(c.runs, runs()) << c.text;
        EXPECT_EQ(c.codePointLength, texts()[0]->getCodePointLength()) << c.text;
        EXPECT_EQ(mapped, texts()[0]->getMappedFont()) << c.text;
        page.setActiveMappedRes(nullptr);
        delete page.getMappedResList();
    }
    page.setMappedResList(nullptr);
}
