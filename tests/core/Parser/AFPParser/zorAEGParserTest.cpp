// The active environment group of a page: initial text conditions, text
// orientation checks, page size and resolution, font mappings.

#include <gtest/gtest.h>

#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAEGParser.h"
#include "zorAFPParserRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"

namespace
{
class zorAEGParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIOStream in;
    vmrBytes bytes;
    zorPtocaPage page;

    zorIOStream* shared = nullptr; // the document parser's, which it deletes

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalDSPool::getSingleton()->getModcaParser();
        shared = zorParser::pmIOStream;
    }
    void TearDown() override
    {
        zorParser::pmIOStream = shared;
        vmrTempDirTest::TearDown();
    }

    // Reads BAG, the fields and EAG into the page; the text conditions
    // found (the caller's).
    textCondition* readGroup(const vmrBytes& fields)
    {
        bytes = vmrJoin({vmrField(0xA8C9), fields, vmrField(0xA9C9)});
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
        zorAEGParser* parser = zorGlobalDSPool::getSingleton()->getAEGParser();
        zorStructuredField* bag = parser->getSFIBlock();
        parser->parse(&page, bag);
        return parser->getTextCondition();
    }

    // A PTD format 2 with its 14 fixed bytes, then the given bytes.
    static vmrBytes textDescriptor(const char* conditions)
    {
        return vmrField(0xB19B, vmrJoin({vmrHex("0000 0960 0960 000960 000960 0000"), vmrHex(conditions)}));
    }
};
} // namespace

TEST_F(zorAEGParserTest, InitialTextConditionsFromChainedSequences)
{
    textCondition* c = readGroup(textDescriptor("2BD3 04C7 0010 04D2 0020"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(16, c->initialInline);
    EXPECT_EQ(32, c->initialBaseline);
    EXPECT_EQ(255, c->fontLocalId);
    EXPECT_EQ(0xFFFFu, c->textColor);
    EXPECT_EQ(90, c->bAxisDegrees);
    EXPECT_EQ(0, c->iAxisDegrees);
    EXPECT_EQ(5, c->colorSpace);
    delete c;
}

TEST_F(zorAEGParserTest, NoConditionsWithoutControlSequences)
{
    for (const char* tail : {"", "2BD3"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(nullptr, readGroup(textDescriptor(tail)));
    }
    EXPECT_EQ(nullptr, readGroup({}));
}

TEST_F(zorAEGParserTest, ColourAndFontSequences)
{
    // STC with its precision byte, then SCFL: the precision byte is
    // consumed and does not end the chain.
    textCondition* c = readGroup(textDescriptor("2BD3 0575 0002 01 03F1 07"));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(2u, c->textColor);
    EXPECT_EQ(5, c->colorSpace);
    EXPECT_EQ(7, c->fontLocalId);
    delete c;
}

TEST_F(zorAEGParserTest, TextOrientationAxesChecked)
{
    struct
    {
        const char* sequence;
        int i, b;
    } cases[] = {
        {"06F6 2D00 8700", 0, 90},  // parallel axes (90, 270)
        {"06F6 0000 5A00", 0, 90},  // parallel axes (0, 180)
        {"06F6 5A00 0000", 0, 90},  // parallel axes (180, 0)
        {"06F6 2D00 2D00", 0, 90},  // coinciding axes
        {"06F6 1680 2D00", 0, 90},  // 45 degrees is no axis: I only
        {"06F6 2D00 5A00", 90, 180}, // a right angle stays
        {"06F6 5A00 8700", 180, 270},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sequence);
        textCondition* t = readGroup(textDescriptor((std::string("2BD3 ") + c.sequence).c_str()));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.i, t->iAxisDegrees);
        EXPECT_EQ(c.b, t->bAxisDegrees);
        delete t;
    }
}

TEST_F(zorAEGParserTest, PageDescriptorSizesThePage)
{
    struct
    {
        const char* data;
        int resolution;
        int width, height;
    } cases[] = {
        {"0000 0BB8 0BB8 000317 000513 000000", 300, 791, 1299},
        {"0000 3840 3840 010010 000020 000000", 1440, 16, 32},
        {"0000 0000 0000 000010 000020 000000", 240, 16, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        zorPtocaPage target;
        bytes = vmrJoin({vmrField(0xA8C9), vmrField(0xA6AF, vmrHex(c.data)), vmrField(0xA9C9)});
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
        zorAEGParser* parser = zorGlobalDSPool::getSingleton()->getAEGParser();
        parser->parse(&target, parser->getSFIBlock());
        EXPECT_EQ(c.resolution, target.getResolution());
        EXPECT_EQ(c.width, target.getWidth());
        EXPECT_EQ(c.height, target.getHeight());
        EXPECT_EQ(c.width, target.getPresentationSize().cx);
    }
}

TEST_F(zorAEGParserTest, GlobalIdFontGetsDefaultCodePageAndMadeUpCharacterSet)
{
    // One repeating group: a Fully Qualified Name of global ids (GCSGID
    // 0, CPGID 500, FGID 416, width 240/1440) and the local id 1.
    vmrBytes group = vmrJoin({vmrTriplet(0x02, vmrHex("8400 0000 01F4 01A0 00F0")), vmrTriplet(0x24, vmrHex("0501"))});
    vmrBytes data = vmrJoin({{(unsigned char)0, (unsigned char)(group.size() + 2)}, group});
    delete readGroup(vmrField(0xAB8A, data));
    EXPECT_NE(std::string::npos, console.text().find("Using default codepage T1000500"));
    ASSERT_NE(nullptr, page.getMappedResList());
    ASSERT_EQ(1, page.getMappedResList()->getCount());
    zorMappedRes* font = page.getMappedResList()->getFirst()->getInfo();
    EXPECT_EQ(1, font->getLocalID());
    EXPECT_TRUE(font->isFGIDFont());
    EXPECT_STREQ("T1000500", font->getMapCodedFont()->getCodePageNameReference());
    // Width 120: height 120 * 1000 / 600 = 200, whose tenth is 20 ('J').
    std::string name = font->getMappedResName();
    ASSERT_EQ(8u, name.size());
    EXPECT_EQ('J', name[6]);
    EXPECT_EQ('0', name[7]);
}

TEST_F(zorAEGParserTest, FormatOneFontsNamedByCodedFontElseCharacterSet)
{
    vmrBytes one = vmrJoin({vmrHex("01 00 00 00"), vmrEbcdic("X0FONT1 "), vmrEbcdic("T1V10500"), vmrEbcdic("C0H200A0")});
    vmrBytes two = vmrJoin({vmrHex("02 00 00 00"), vmrEbcdic("        "), vmrEbcdic("T1V10500"), vmrEbcdic("C0H200B0")});
    delete readGroup(vmrField(0xB18A, vmrJoin({vmrHex("1C 0000 00"), one, two})));
    ASSERT_NE(nullptr, page.getMappedResList());
    ASSERT_EQ(2, page.getMappedResList()->getCount());
    EXPECT_STREQ("X0FONT1", page.getMappedResList()->getFirst()->getInfo()->getMappedResName());
    EXPECT_STREQ("C0H200B0", page.getMappedResList()->getLast()->getInfo()->getMappedResName());
}

TEST_F(zorAEGParserTest, EndOfMemoryInputInsideGroupEndsTheGroup)
{
    // No EAG: the end of the data must reach the caller, not loop, and the
    // conditions read so far go with the group.
    bytes = vmrJoin({vmrField(0xA8C9), vmrField(0xA6AF, vmrHex("0000 0BB8")), textDescriptor("2BD3 04C7 0010")});
    in.open(bytes.data(), (long)bytes.size());
    zorParser::pmIOStream = &in;
    zorAEGParser* parser = zorGlobalDSPool::getSingleton()->getAEGParser();
    zorStructuredField* bag = parser->getSFIBlock();
    zorException* e = vmrThrown([&] { parser->parse(&page, bag); });
    EXPECT_TRUE(vmrIsEndOfInput(e));
    EXPECT_EQ(nullptr, parser->getTextCondition());
    delete e;
}
