// Presentation text objects read into text and rule objects: framing of the
// text data fields (chains, free text, sequences split between fields,
// damaged lengths), the text state the control sequences change and what
// each object takes from it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParserRecords.h"
#include "zorCodePage.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMMDDataParser.h"
#include "zorMapCodedFont.h"
#include "zorMediumMap.h"
#include "zorMappedRes.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace
{
// Fixture that reads one text object at a time into a page of its own. read() wraps the given byte
// strings in fields and lets the parser fill the page; objects(), texts() and runs() then look at
// the result from the raw list to the joined text. The page is a member and collects objects over
// several reads, so a test with more than one case calls clear() between them.
class zorPresentationTextParserTest : public vmrSharedStreamTest
{
protected:
    zorPtocaPage page;

    // Reads BPT, one PTX per entry of texts, and EPT into the page.
    void read(const std::vector<vmrBytes>& texts, textCondition* conditions = nullptr)
    {
        // Begin and end field surround one data field per entry, so the way texts is divided
        // decides where a control sequence is cut.
        vmrBytes fields = vmrField(0xA89B);
        for (const vmrBytes& t : texts)
            fields = vmrJoin({fields, vmrField(0xEE9B, t)});
        feed(vmrJoin({fields, vmrField(0xA99B)}));
        zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
        zorException* e = vmrThrown([&] { parser->readPtocaText(parser->getSFIBlock(), &page, conditions); });
        // The message is built only if the check fails, so vmrMessageOf() is not called for a null
        // exception.
        EXPECT_EQ(nullptr, e) << vmrMessageOf(e);
        delete e;
    }

    // Empties the page for the next case.
    void clear()
    {
        delete page.getObjectList();
        // The page must not keep the pointer to the deleted list; null is also what objects()
        // takes for a page without objects.
        page.setObjectList(nullptr);
    }

    std::vector<zorGraphicObject*> objects()
    {
        std::vector<zorGraphicObject*> out;
        if (page.getObjectList() == nullptr)
            return out;
        // Walks the list from its first node, so the result keeps the order in which the parser
        // added the objects.
        for (auto* n = page.getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            out.push_back(n->getInfo());
        return out;
    }
    std::vector<zorTextObject*> texts()
    {
        std::vector<zorTextObject*> out;
        // Rules are in the same list as texts and are passed over here; a test that looks for them
        // uses objects().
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
            // The separator depends on what was collected so far, so an empty run at the start
            // leaves no mark: an empty run and then A gives just A.
            if (!out.empty())
                out += "|";
            // A null text reads as empty, and a NUL inside a text would end it here.
            out += t->getText() != nullptr ? reinterpret_cast<const char*>(t->getText()) : "";
        }
        return out;
    }
};
} // namespace

TEST_F(zorPresentationTextParserTest, FramingOfChainsFreeTextAndDamage)
{
    // A sequence starts with its length, which counts itself and the type byte: 04 DA C1 C2 is
    // four bytes with the text AB. An odd type such as X'DB' means that another sequence follows
    // directly; after an even one such as X'DA' comes free text or a new X'2BD3'. The two blanks
    // of the first case are such free text.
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

TEST_F(zorPresentationTextParserTest, DamagedSequencesDoNotSwallowTheFollowingFields)
{
    // Each field after the first moves to a baseline of its own (AMB 96,
    // 144, 192) and shows one word.
    const char* second = "2BD3 04D30060 08DAE2C5C3D6D5C4";   // SECOND
    const char* third = "2BD3 04D30090 07DAE3C8C9D9C4";      // THIRD
    const char* fourth = "2BD3 04D300C0 08DAC6D6E4D9E3C8";   // FOURTH
    // In the second case X'0C' announces ten text bytes, which arrive as 3, 3 and 4. None of them
    // may appear as text, and neither may the position set before them pass to THIRD, which brings
    // its own.
    struct
    {
        const char* name;
        std::vector<const char*> fields;
        const char* runs;
        std::vector<float> baselines;
    } cases[] = {
        // FIRST, then a sequence declared X'40' long of which 10 bytes came.
        {"a sequence longer than the rest of the field",
         {"2BD3 04D30030 07DBC6C9D9E2E3 40DBC1C1C1C1C1C1C1C1", second, third, fourth},
         "FIRST|SECOND|THIRD|FOURTH",
         {48, 96, 144, 192}},
        // A sound sequence of 10 text bytes spread over three fields is not
        // put together: reading resumes at the next introducer.
        {"a sequence spread over three fields",
         {"2BD3 04D30030 0CDAC1C2C3", "C4C5C6", "C7C8C9D1 2BD3 04D30090 07DAE3C8C9D9C4"},
         "THIRD",
         {144}},
        {"a field of a lone X'2B' before a new chain", {"2BD3 04D30030 07DBC6C9D9E2E3", "2B", second},
         "FIRST|SECOND",
         {48, 96}},
    };
    for (const auto& c : cases) {
        clear();
        std::vector<vmrBytes> fields;
        for (const char* f : c.fields)
            fields.push_back(vmrHex(f));
        // A capture for each case, so that the warnings counted below are those of this read.
        vmrConsoleCapture console;
        read(fields);
        EXPECT_EQ(c.runs, runs()) << c.name;
        std::vector<float> baselines;
        // The positions tell more than the words: a move swallowed with the damaged sequence would
        // leave the right word on the baseline before it.
        for (zorTextObject* t : texts())
            baselines.push_back(t->getAbsoluteYPos());
        EXPECT_EQ(c.baselines, baselines) << c.name;
        std::string printed = console.text();
        size_t first = printed.find("Warning!");
        EXPECT_NE(std::string::npos, first) << c.name;
        // Exactly one warning is wanted, so the search goes on behind the first. If there was
        // none, first + 1 wraps round to 0, the whole text is searched again and only the check
        // above fails.
        EXPECT_EQ(std::string::npos, printed.find("Warning!", first + 1)) << c.name << ": " << printed;
    }
}

TEST_F(zorPresentationTextParserTest, SplitAtAnyByteGivesTheSameObjects)
{
    // Text, two free blanks, a begin line, a repeat string (AB repeated to 5 characters gives
    // ABABA) and, at the end, an introducer with nothing behind it.
    vmrBytes all = vmrHex("2BD304DAC1C240402BD302D82BD306EE0005C1C22BD3");
    // Runs from 0 to the full size inclusive, so the first and the last cut each produce one empty
    // field. Unlike a sequence spread over three fields, one cut in two has to be put together,
    // wherever the cut falls, even between X'2B' and X'D3'.
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        clear();
        read({vmrBytes(all.begin(), all.begin() + (long)cut), vmrBytes(all.begin() + (long)cut, all.end())});
        EXPECT_EQ("AB|  |ABABA", runs()) << "cut at " << cut;
    }
}

TEST_F(zorPresentationTextParserTest, LongFreeTextGoesOutInRunsOf253)
{
    // The even type X'D8' ends the chain, so all the bytes behind it are free text.
    vmrBytes data = vmrHex("2BD302D8");
    data.insert(data.end(), 300, 0xC1);
    read({data});
    std::vector<zorTextObject*> t = texts();
    ASSERT_EQ(2u, t.size());
    // 253 is the most text one sequence can carry: its length byte goes up to 255 and counts the
    // length and type bytes too. The 300 bytes become 253 and 47.
    EXPECT_EQ(253, t[0]->getTextLen());
    EXPECT_EQ(47, t[1]->getTextLen());
}

TEST_F(zorPresentationTextParserTest, ControlSequencesAreLoggedInTheirWords)
{
    std::string log = vmrOpenLog(path("run.log"), "3");
    read({vmrHex("2BD304DAC1C240402BD302D8")});
    // Closed before the file is read back, so that everything logged has been written.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Transparent Data : AB")) << text;
    // The two blanks behind the space after the colon are the free text itself.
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
    // The absolute move and the sum of the relative ones, 20 - 5 = 15, are kept apart and not
    // added up to 115.
    EXPECT_EQ(15.0f, t[0]->getRelativeXPos());
    EXPECT_TRUE(t[0]->isIAbsolute());
    EXPECT_TRUE(t[0]->isIRelative());
    // The first text used the moves up. Without new ones the second must not repeat them, or the
    // shift of 15 would be applied twice.
    EXPECT_EQ(0.0f, t[1]->getRelativeXPos());
    EXPECT_FALSE(t[1]->isIAbsolute());
    EXPECT_FALSE(t[1]->isIRelative());

    // SIM 7, SBI 40, AMB 500, BLN, BLN.
    clear();
    // Each begin line adds the increment of 40 to the baseline: 500 + 2 * 40 = 580. It also
    // returns to the inline margin, here 7.
    read({vmrHex("2BD304C10007 04D10028 04D301F4 02D9 02D9 03DAC1")});
    ASSERT_EQ(1u, texts().size());
    EXPECT_EQ(580.0f, texts()[0]->getAbsoluteYPos());
    EXPECT_EQ(7.0f, texts()[0]->getAbsoluteXPos());

    // AMB 100, SBI 40, RMB 30, BLN: the line begins from the moved baseline,
    // absolutely.
    clear();
    read({vmrHex("2BD304D30064 04D10028 04D5001E 02D9 03DAC1")});
    ASSERT_EQ(1u, texts().size());
    // 100 + 30 + 40 = 170. The relative move is already part of this value, so the object must not
    // be marked relative as well, or the 30 would count twice.
    EXPECT_EQ(170.0f, texts()[0]->getAbsoluteYPos());
    EXPECT_TRUE(texts()[0]->isBAbsolute());
    EXPECT_FALSE(texts()[0]->isBRelative());
}

TEST_F(zorPresentationTextParserTest, RepeatStringAndIntercharacterAdjustment)
{
    // The repeat length counts characters, not repetitions: 5 with the string AB stops in the
    // middle of the third AB. The adjustment is X'000C' = 12 with direction 1, which gives -12.
    read({vmrHex("2BD306EF0005C1C2 04EF0005 05C3000C01 03DAC1")});
    EXPECT_EQ("ABABA|A", runs()); // a repeat length without a string makes nothing
    EXPECT_EQ(-12.0f, texts()[1]->getInterCharacterIncrement());
    // Only direction 1 is negative.
    clear();
    read({vmrHex("2BD305C3000C02 03DAC1")});
    EXPECT_EQ(12.0f, texts()[0]->getInterCharacterIncrement());
    // The direction is kept with the value, so an output can tell direction 2 from one that was
    // not set.
    EXPECT_EQ(2, texts()[0]->getInterCharIncrementDirection());
}

TEST_F(zorPresentationTextParserTest, TextOrientationFallsBackForParallelOrInvalidAxes)
{
    // The angles are degrees times 128. 90 with 270 and 0 with 180 lie on one line, X'1680' is 45
    // degrees, and 90 with 90 or 0 with 0 would be no pair either. A bad pair is replaced as a
    // whole by 0 and 90: the valid half is not kept. 270 with 0 is a right angle and stays.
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
    // Opened after the loop, so that the log holds the message of the one read below.
    std::string log = vmrOpenLog(path("run.log"), "3");
    clear();
    read({vmrHex("2BD306F72D008700")});
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_NE(std::string::npos,
              vmrReadFile(log).find("Invalid: I-Axis and B-Axis ( 90, 270)Degrees. Set to Default Value (0, 90)"));
}

TEST_F(zorPresentationTextParserTest, ColoursOfTextAndRules)
{
    // The bytes are the colour space, four reserved bytes, the bits of each component and then the
    // value. Red ends up in the lowest byte: 10 20 30 becomes 0x302010. With 4 bits for red only
    // the low half of X'1F' counts, giving 0F. For the named colour X'0007', a size of 8 bits
    // takes the first byte, 0, and 16 bits take both, 7.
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
        // The length byte counts itself and the type. The first value has 13 bytes, so its length
        // is 15.
        vmrBytes seq = {(unsigned char)(sec.size() + 2), 0x81};
        read({vmrJoin({vmrHex("2BD3"), seq, sec, vmrHex("03DAC1")})});
        ASSERT_EQ(1u, texts().size()) << c.sec;
        EXPECT_EQ(c.colour, texts()[0]->getForeColor()) << c.sec;
    }

    // STC red, then an I-axis rule of -100 by 3.
    clear();
    // X'FF9C' is -100, the signed length of the rule, and X'0003' its width with a fraction byte
    // behind it.
    read({vmrHex("2BD305750002 00 07E5FF9C000300")});
    std::vector<zorGraphicObject*> all = objects();
    ASSERT_EQ(1u, all.size());
    auto* rule = dynamic_cast<zorLineObject*>(all[0]);
    ASSERT_NE(nullptr, rule);
    EXPECT_TRUE(rule->isILine());
    // The length keeps its sign and isNegative() reports it too, so code that needs the extent of
    // the rule has to take the sign off.
    EXPECT_EQ(-100.0f, rule->getLineLength());
    EXPECT_TRUE(rule->isNegative());
    // The colour set for text also applies to rules.
    EXPECT_EQ(2, rule->getForeColor());
}

TEST_F(zorPresentationTextParserTest, DefaultsAndInitialTextConditions)
{
    // No conditions and no control sequence but the text: what the object shows now is the
    // parser's starting state. That state has to be set up again for each text object, as the
    // other tests use the same parser.
    read({vmrHex("2BD303DAC1")});
    ASSERT_EQ(1u, texts().size());
    EXPECT_EQ(0xFFFF, texts()[0]->getForeColor());
    EXPECT_EQ(0.0f, texts()[0]->getAbsoluteXPos());
    EXPECT_EQ(90, texts()[0]->getBAxisRot());
    zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
    EXPECT_EQ(0.0f, parser->getLastAbsolutePosition().x);

    // Starting values handed in from outside take the place of the defaults, as though control
    // sequences had set them before the first text.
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
    // The parser's last position starts from the conditions too, not from 0.
    EXPECT_EQ(40.0f, parser->getLastAbsolutePosition().y);
}

TEST_F(zorPresentationTextParserTest, BytesWithoutCharacterShowTheDefaultCharacter)
{
    // A byte the code page has no output code for (X'FF' here) becomes the
    // code page's default character (else a blank), never a NUL that cuts
    // the run.
    std::ofstream(path("906.cp"), std::ios::binary)
        << "LA010000 C1 0041 41\nSM560000 6F 003F 3F\nEO000000 FF 0000 00\n";
    // The stream above was a temporary, so the file is written and closed before the code page is
    // looked up in this folder.
    zorGlobalDSPool::getSingleton()->getIni()->setDefaultCodePagePath(dir);
    // The default character's name is looked up in the same code page, where SM560000 has the
    // output code X'3F', a question mark. Without a name the blank is used.
    struct
    {
        const char* defaultName;
        const char* runs;
    } cases[] = {{"SM560000", "A?A"}, {nullptr, "A A"}};
    for (const auto& c : cases) {
        clear();
        // Forgets the list that the pass before has deleted, so that addMappedRes() does not add
        // to freed memory.
        page.setMappedResList(nullptr);
        auto* codePage = new zorCodePage("T1000906", zorGlobalDSPool::getSingleton()->getIni()->getCodePagePath());
        // The id has to be set before mapCodePage(), which reads the file named after it, 906.cp.
        codePage->setCPGID("906");
        codePage->mapCodePage(true);
        codePage->setDefaultCharName(c.defaultName);
        // The 1 is the local font id, which the sequence 03 F1 01 in the text selects.
        auto* mapped = new zorMappedRes(1);
        mapped->setMapCodedFont(new zorMapCodedFont());
        mapped->setMappedCodePage(codePage);
        page.addMappedRes(mapped);
        read({vmrHex("2BD303F101 05DAC1FFC1")});
        EXPECT_EQ(c.runs, runs()) << (c.defaultName ? c.defaultName : "-");
        // The text made this mapping the active one; the page has to let go of it before the list
        // that holds it is deleted. The code page is not deleted with the list and follows on its
        // own.
        page.setActiveMappedRes(nullptr);
        delete page.getMappedResList();
        delete codePage;
    }
    page.setMappedResList(nullptr);
}

TEST_F(zorPresentationTextParserTest, TextsRecordTheCharactersTheirFontUses)
{
    // Output code, AFP byte and GCGID of every character a font's texts
    // use, once each, in the record the outputs read ("ALLCDEPG" while the
    // character set is not found).
    std::ofstream(path("907.cp"), std::ios::binary) << "LA010000 C1 0041 41\nLB010000 C2 0042 42\n";
    zorGlobalDSPool::getSingleton()->getIni()->setDefaultCodePagePath(dir);
    zorCodePage codePage("T1000907", zorGlobalDSPool::getSingleton()->getIni()->getCodePagePath());
    codePage.setCPGID("907");
    codePage.mapCodePage(true);
    // The names are set by hand because the usage record is expected to give a GCGID for each
    // character.
    codePage.setCharName(0xC1, "LA010000");
    codePage.setCharName(0xC2, "LB010000");
    zorAFPFont font("C0H20000", "T1000907");
    page.setMappedResList(nullptr);
    auto* mapped = new zorMappedRes(1, &font);
    mapped->setMapCodedFont(new zorMapCodedFont());
    mapped->setMappedCodePage(&codePage);
    page.addMappedRes(mapped);
    // Two texts in the same font, BABA and AA, so that repeats within one text and across texts
    // both have to be left out of the count.
    read({vmrHex("2BD303F101 06DAC2C1C2C1 2BD3 03F101 04DAC1C1")});
    ASSERT_EQ(2u, texts().size());
    tagCODEPAGE_USEDCHAR* used = font.getCodePageUsedChar("ALLCDEPG", -1);
    ASSERT_NE(nullptr, used);
    EXPECT_EQ(2, used->usedCharCount);
    // First and last go by output code and not by order of use: B comes first in the text, yet A
    // is the first used character.
    EXPECT_EQ('A', used->firstUsedChar);
    EXPECT_EQ('B', used->lastUsedChar);
    EXPECT_EQ(0xC1, used->afpCodePoint[int{'A'}]);
    EXPECT_EQ(0xC2, used->afpCodePoint[int{'B'}]);
    EXPECT_STREQ("LA010000", used->gcgidName[int{'A'}]);
    EXPECT_STREQ("LB010000", used->gcgidName[int{'B'}]);
    // C was not used, and -1 marks such an entry.
    EXPECT_EQ(-1, used->usage[int{'C'}]);
    // The font and the code page are local variables while the page belongs to the fixture. What
    // the page holds of them is taken out here, before they go away.
    page.setActiveMappedRes(nullptr);
    delete page.getMappedResList();
    page.setMappedResList(nullptr);
    clear();
}

TEST_F(zorPresentationTextParserTest, MixedModeMediumMapSuppressesText)
{
    // Without a MO:DCA document parser the text suppressions come from the
    // mixed-mode parser's medium map.
    zorMediumMap map("M1");
    auto* modifications = new zorMediumModifications(1);
    // The id that the text below names in its begin suppression sequences; a second id, 6, is left
    // out of the map on purpose.
    modifications->addTextSuppressionID(5);
    map.addMediumModification(modifications);
    map.addCopySubgroup(1, 1, 1);
    auto* mixed = new zorMMDDataParser();
    shared = zorParser::pmIOStream; // the document parser's, which it deletes
    mixed->setActiveMediumMap(&map);
    zorGlobalDSPool::getSingleton()->setMMDDocumentParser(mixed);
    // X'F3' begins and X'F5' or X'F4' ends a suppression. AB lies inside id 5, CD behind its end
    // and EF inside id 6.
    read({vmrHex("2BD303F305 04DAC1C2 2BD303F505 04DAC3C4 2BD303F306 04DAC5C6 2BD303F406")});
    ASSERT_EQ(3u, texts().size());
    EXPECT_TRUE(texts()[0]->isSuppressed());
    EXPECT_FALSE(texts()[1]->isSuppressed());
    EXPECT_FALSE(texts()[2]->isSuppressed()); // id 6 is not suppressed by the map
    clear();
    // The map is a local variable, whereas the parser was handed to the pool and outlasts it.
    mixed->setActiveMediumMap(nullptr);
}

TEST_F(zorPresentationTextParserTest, CIDKeyedTextSplitsIntoFontSubsets)
{
    // A CID-keyed outline font whose rearranged font puts X'81xx' into
    // subset 1 and X'FFxx' into subset 2.
    const std::string rearranged = "%!PS-Adobe-3.0 Resource-CMap\nStartRearrangedFont\n[\n/F0\n/F1\n/F2\n"
                                   "] beginrearrangedfont\n1 usefont\n1 beginbfrange\n<8140> <81FE> 1\nendbfrange\n"
                                   "2 usefont\n1 beginbfrange\n<FF00> <FFFF> 0\nendbfrange\nendrearrangedfont\n";
    auto* cid = new zorAFPCIDFontData();
    // Makes a heap copy of exactly the given length with no NUL behind it, which is why each call
    // passes the length along.
    auto copy = [](const std::string& t) {
        auto* b = new unsigned char[t.size()];
        memcpy(b, t.data(), t.size());
        return b;
    };
    ASSERT_EQ(0, cid->addCIDFontEntity(CID_FONT_ENTITY_PFB, zorUtils::newText("f1", 2), copy("%!PS"), 4));
    ASSERT_EQ(0, cid->addCIDFontEntity(CID_FONT_ENTITY_RAF, zorUtils::newText("RAF", 3), copy(rearranged),
                                       rearranged.size()));
    // Works on the entities added so far, so the rearranged font data has to be added before this
    // call.
    ASSERT_EQ(0, cid->processRearrangedFont());
    zorAFPFont font("CZJHMNC0", "T1120000");
    auto* rep = new zorAFPFontRepresentation();
    rep->setPatTechId(zorIPSFontRepresentation::PATTECH_CID_OUTLINE);
    rep->setCIDFontData(cid);
    font.setIPFontRepresentation(rep);

    std::string log = vmrOpenLog(path("run.log"), "3");
    zorGlobalDSPool::getSingleton()->getIni()->setDevTest(true);
    page.setMappedResList(nullptr);
    auto* mapped = new zorMappedRes(1, &font);
    auto* mcf = new zorMapCodedFont();
    // An encoding scheme of a double-byte font. Without it the six text bytes would be taken as
    // six characters instead of three.
    mcf->setEncodingSchemeForUserData(0x8200);
    mapped->setMapCodedFont(mcf);
    page.addMappedRes(mapped);
    read({vmrHex("2BD303F101 08DA 8140 8141 FF41")});
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    ASSERT_EQ(1u, texts().size());
    zorTextObject* text = texts()[0];
    // X'8140' is the start of its range, which maps to 1, and X'8141' gives 2. X'FF41' lies X'41'
    // behind a range that starts at 0, which is the letter A. The literal is in two parts because
    // \x02A would be read as a single hex escape.
    EXPECT_STREQ("\x01\x02" "A", reinterpret_cast<const char*>(text->getText()));
    ASSERT_NE(nullptr, text->getTextChunks());
    std::vector<_vmr_text_chunk*> chunks;
    for (auto* n = text->getTextChunks()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        chunks.push_back(n->getInfo());
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ(1, chunks[0]->fontSubsetId);
    // The chunk length in code points counts bytes: two characters of two bytes each make 4, but 2
    // bytes of converted text.
    EXPECT_EQ(4, chunks[0]->codePointsLength);
    EXPECT_EQ(2, chunks[0]->textLength);
    EXPECT_STREQ("f1", chunks[0]->fontEntity->name);
    EXPECT_EQ(2, chunks[1]->fontSubsetId);
    EXPECT_EQ(2, chunks[1]->codePointsLength);
    EXPECT_STREQ("A", chunks[1]->text);

    std::string written = vmrReadFile(log);
    // The dump stands upright: each column is one character, its hex digits read downwards. The
    // columns of 88F, 11F, 444 and 011 are 8140, 8141 and FF41.
    for (const char* line : {"Font Subset Id: 1", "Font Name: f1", "Font Type: PFB data (aka font subset)",
                             "Font Data Length: 4 (0x4)", "Font Subset Id: 2", "Original Text  : 88",
                             "                 11", "                 44", "                 01",
                             // the run's bytes under its text
                             "                   88F", "                   11F", "                   444",
                             "                   011"})
        EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
    // The mapping refers to the local font, so the page is emptied before the font goes away.
    page.setActiveMappedRes(nullptr);
    delete page.getMappedResList();
    page.setMappedResList(nullptr);
    clear();
}

TEST_F(zorPresentationTextParserTest, DeveloperModeDumpsTheBytesUnderTheirText)
{
    std::string log = vmrOpenLog(path("run.log"), "3");
    zorGlobalDSPool::getSingleton()->getIni()->setDevTest(true);
    read({vmrHex("2BD304DAC1C2 2BD302D8 C3F1")});
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    // Two digits per character, the high one above the low one: C1 C2 shows as CC over 12, and the
    // free text C3 F1 as CF over 31.
    for (const char* line : {"Transparent Data : AB", "                   CC", "                   12",
                             "Free Transparent Data : C1", "                        CF", "                        31"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

TEST_F(zorPresentationTextParserTest, PrintFilesOfOtherProducersReadIntoRuns)
{
    // The text objects of an Apache FOP statement (AMB, AMI, SCFL, SIA,
    // chained TRN) and of an overlay, page by page.
    struct
    {
        const char* file;
        std::vector<std::string> pages;
    } cases[] = {
        {"fop-twopages.afp", {"Structured fields, page one.|Second line of text with some words.", "Page two."}},
        {"cs.afp", {"Simplify| your life"}},
    };
    for (const auto& c : cases) {
        std::string file = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + c.file);
        feed(vmrBytes(file.begin(), file.end()));
        zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
        std::vector<std::string> pages;
        zorException* e = vmrThrown([&] {
            // Has no end condition of its own; the exception at the end of the input leaves the
            // loop, and the pages gathered until then remain in the vector.
            for (;;) {
                zorStructuredField* f = parser->getSFIBlock();
                if (f->getSFTypeID() != 0xA89B)
                    continue;
                // Emptied before each text object, so that runs() gives the texts of this one
                // alone.
                clear();
                parser->readPtocaText(f, &page, nullptr);
                pages.push_back(runs());
            }
        });
        delete e; // the end of the input
        // Comparing whole vectors also checks how many text objects the file has.
        EXPECT_EQ(c.pages, pages) << c.file;
        clear();
    }
}

TEST_F(zorPresentationTextParserTest, InputEndingInsideATextObject)
{
    // A memory input that ends at any byte of a text object ends the read
    // with an exception for the page's reader; what was complete stays.
    vmrBytes text = vmrField(0xEE9B, vmrHex("2BD304DAC1C2 2BD303F101"));
    vmrBytes whole = vmrJoin({vmrField(0xA89B), text, vmrField(0xA99B)});
    // 9 is the size of a field without data, here the begin field: X'5A', two length bytes, three
    // id bytes, a flag byte and two more bytes.
    const size_t textEnd = 9 + text.size();
    zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
    // Starts with the begin field complete and stops one byte short of the whole input, so the
    // read has to fail at each cut, even within the end field.
    for (size_t cut = 9; cut < whole.size(); ++cut) {
        clear();
        feed(vmrBytes(whole.begin(), whole.begin() + (long)cut));
        zorException* e = vmrThrown([&] { parser->readPtocaText(parser->getSFIBlock(), &page, nullptr); });
        EXPECT_NE(nullptr, e) << "cut at " << cut;
        delete e;
        // A data field counts only when it has arrived in full: a cut inside it shows no text,
        // although the bytes of AB may already be there.
        EXPECT_EQ(cut >= textEnd ? "AB" : "", runs()) << "cut at " << cut;
    }
}

TEST_F(zorPresentationTextParserTest, DoubleByteFontsConvertThroughTheirEncoding)
{
    // The scheme decides how many bytes make a character. With X'7200' the pair D83D DE00 is one
    // character that has no CP1252 code, so it leaves one question mark and not two. X'0000' falls
    // back to one byte per character.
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
        // The length counts itself and the type as well: the four bytes of 00410042 give 6.
        vmrBytes trn = {(unsigned char)(text.size() + 2), 0xDA};
        read({vmrJoin({vmrHex("2BD303F101"), trn, text})});
        ASSERT_EQ(1u, texts().size()) << c.text;
        EXPECT_EQ(c.runs, runs()) << c.text;
        EXPECT_EQ(c.codePointLength, texts()[0]->getCodePointLength()) << c.text;
        // The text refers to the page's mapping itself and not to a copy, which is why the next
        // case clears the texts and starts a new list.
        EXPECT_EQ(mapped, texts()[0]->getMappedFont()) << c.text;
        page.setActiveMappedRes(nullptr);
        delete page.getMappedResList();
    }
    // The last pass has deleted the list; the page, which lives until the fixture ends, must not
    // keep the pointer.
    page.setMappedResList(nullptr);
}
