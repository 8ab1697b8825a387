// Page definitions: data maps, line descriptors, fixed text and conditional
// processing controls, from a file, a caller's stream, a resource group and
// mixed-mode data.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "PageDefinitionFields.h"
#include "ResPageDefinition.h"
#include "vmrSharedStreamTest.h"
#include "zorBufferStream.h"
#include "zorGlobalRes.h"
#include "zorPageDefParser.h"
#include "zorResGroupParser.h"
#include "zorResPageDef.h"

using ::testing::HasSubstr;
using zor::afp::DataMap;
using zor::afp::LineDescriptor;

namespace {

// A line descriptor of n data bytes: flags X'8000', inline 10, baseline -2,
// orientation X'00002D00', font 3, channel 1, next 2/3/4, token "TOK",
// shift-out font 5, data start 6, length 7, colour X'0708', next CCP 9,
// subpage 10, control 11; bytes beyond 40 are a triplet.
vmrBytes lnd(size_t n)
{
    // The parts add up to 40 bytes: 18 before the token, 8 of token and 14 after it. Data length
    // ends at byte 33, so a cut there loses colour, next CCP, subpage and control together.
    vmrBytes all = vmrJoin({vmrHex("8000 000A FFFE 00002D00 03 01 0002 0003 0004"), vmrEbcdic("TOK     "),
                            vmrHex("05 00000006 0007 0708 0009 0A 000B")});
    // The triplet brings two bytes of its own, so an n above 40 has to be 42 or more. For 44 the
    // string holds 2 * (44 - 40 - 2) = 4 digits, which is two zero bytes of content.
    if (n > all.size())
        all = vmrJoin({all, vmrTriplet(0x02, vmrHex(std::string(2 * (n - all.size() - 2), '0').c_str()))});
    // Shorter descriptors are made by cutting the full one, so a cut may fall inside a value; the
    // field is built afterwards around the bytes that are left.
    all.resize(n);
    return vmrField(0xA6E7, all);
}

// Names are passed already padded with blanks to eight characters, because whatever is in more
// follows directly and would otherwise slide into the name.
vmrBytes named(unsigned int id, const char* name, const vmrBytes& more = {})
{
    return vmrField(id, vmrJoin({vmrEbcdic(name), more}));
}

// A page definition P1 with one data map D1 around the given fields.
vmrBytes pageDef(const vmrBytes& inDataMap, const vmrBytes& atTop = {})
{
    // Begin and end fields nest, with atTop between the start of P1 and the start of D1. The byte
    // X'00' after the map's name is its line format.
    return vmrJoin({named(0xA8CB, "P1      "), atTop, named(0xA8CA, "D1      ", vmrHex("00")), inDataMap,
                    named(0xA9CA, "D1      "), named(0xA9CB, "P1      ")});
}

// Holds the last parsed resource, so tests can work with plain pointers into it. The next parse()
// replaces that resource, so pointers from an earlier call must not be used after it.
class PageDefParserTest : public vmrSharedStreamTest
{
protected:
    std::unique_ptr<zorResPageDef> result;
    // The registry's parser, made after the registry of the test.
    zorPageDefParser* parser() { return zorGlobalDSPool::getSingleton()->getPageDefParser(); }
    void TearDown() override
    {
        // Members of the fixture are destroyed only after TearDown has returned, so without this
        // the resource would outlive what the base class takes down.
        result.reset();
        vmrSharedStreamTest::TearDown();
    }

    // Parses the fields as a definition inline in the shared stream.
    zor::afp::ResPageDefinition* parse(const vmrBytes& fields)
    {
        feed(fields);
        // The cast is unchecked and relies on this parser making page definition resources; a null
        // result passes through it and is returned as null.
        result.reset(static_cast<zorResPageDef*>(parser()->parse("P1", zorResParser::SPOOL_LEVEL, nullptr)));
        return result != nullptr ? result->getResPageDefinition() : nullptr;
    }
    // Null means either that the definition was not parsed or that it has no map D1. The lookup
    // uses the name without the blanks it has in the data.
    DataMap* dataMap(const vmrBytes& fields)
    {
        zor::afp::ResPageDefinition* def = parse(pageDef(fields));
        return def != nullptr ? def->getDataMap("D1") : nullptr;
    }
};

TEST_F(PageDefParserTest, DataMapFieldsAndTheirLog)
{
    const std::string log = vmrOpenLog(path("p.log"), "2");
    // The data map announces two descriptors and 256 bytes of fixed text (X'0100'), but just three
    // bytes of text follow, split over two fields, so joining them is tested too.
    DataMap* map = dataMap(vmrJoin({vmrField(0xAAE7, vmrHex("0002")), lnd(40), lnd(33), vmrField(0xAAEC, vmrHex("0100")),
                                    vmrField(0xEEEC, vmrEbcdic("AB")), vmrField(0xEEEC, vmrEbcdic("C"))}));
    // Closed before the file is read below, so that the log's text is complete on disk.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    ASSERT_NE(nullptr, map);
    LineDescriptor* first = map->getLineDescriptor(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0x8000, first->getFlags());
    EXPECT_EQ(10, first->getInlinePosition());
    EXPECT_EQ(-2, first->getBaselinePosition());
    EXPECT_EQ(0x2D00u, first->getTextOrientation());
    EXPECT_EQ(3, first->getFontLocalId());
    EXPECT_EQ(1, first->getChannelCode());
    EXPECT_EQ(2, first->getNextSkipLND());
    EXPECT_EQ(3, first->getNextSpaceLND());
    EXPECT_EQ(4, first->getNextReuseDataLND());
    EXPECT_STREQ("TOK", first->getSuppressionTokenName());
    EXPECT_EQ(5, first->getShiftOutFontLocalId());
    EXPECT_EQ(6u, first->getDataStart());
    EXPECT_EQ(7, first->getDataLength());
    EXPECT_EQ(0x0708, first->getTextColor());
    EXPECT_EQ(9, first->getNextCCPLND());
    EXPECT_EQ(10, first->getSuppageId());
    EXPECT_EQ(11, first->getCCPId());
    // 33 bytes: the required part only.
    LineDescriptor* second = map->getLineDescriptor(2);
    ASSERT_NE(nullptr, second);
    // Colour and control lie beyond byte 33, so they must read as 0 and not keep the first
    // descriptor's values.
    EXPECT_EQ(0, second->getTextColor());
    EXPECT_EQ(0, second->getCCPId());
    // The size is the one declared by the map, not the three bytes that arrived.
    EXPECT_EQ(256, map->getFDSize());
    unsigned char fixed[8] = {0};
    ASSERT_EQ(3, map->getFixedData(fixed, 0, 3));
    EXPECT_EQ(vmrEbcdic("ABC"), vmrBytes(fixed, fixed + 3)); // untranslated, in order
    const std::string text = vmrReadFile(log);
    EXPECT_THAT(text, HasSubstr("Line Descriptor Count: 0x0002"));
    EXPECT_THAT(text, HasSubstr("LND Number: 1"));
    EXPECT_THAT(text, HasSubstr("Data Size: 0x0100"));
    EXPECT_THAT(text, HasSubstr("Suppression Token Name: >TOK<"));
}

TEST_F(PageDefParserTest, ShortLineDescriptors)
{
    struct Case {
        size_t length;
        bool kept;
        int subpage;
    };
    // At 34 bytes the one byte after the required part is taken as the subpage. Here that is
    // X'07', the first half of the full layout's colour X'0708', hence 7 and not 10.
    const Case cases[] = {{32, false, 0}, {33, true, 0}, {34, true, 7}, {35, false, 0}, {37, false, 0},
                          {39, false, 0}, {40, true, 10}, {44, true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The descriptor after a dropped one takes its number.
        DataMap* map = dataMap(vmrJoin({lnd(c.length), lnd(40)}));
        ASSERT_NE(nullptr, map);
        LineDescriptor* first = map->getLineDescriptor(1);
        ASSERT_NE(nullptr, first);
        // Numbers start at 1 and the array length counts one slot more than there are descriptors:
        // two kept give a length of 3, one kept gives 2.
        EXPECT_EQ(c.kept ? 2 : 1, map->getLNDArrLen() - 1);
        if (c.kept) {
            EXPECT_EQ(c.subpage, first->getSuppageId());
        } else {
            // Subpage 10 shows that number 1 is now the full 40-byte descriptor.
            EXPECT_EQ(10, first->getSuppageId());
            EXPECT_EQ(nullptr, map->getLineDescriptor(2));
        }
    }
}

TEST_F(PageDefParserTest, LineFormats)
{
    struct Case {
        vmrBytes data;
        int format;
        const char* line;
    };
    // An unknown format is logged as invalid but does not reject the definition: the data map is
    // still expected in all three cases.
    const Case cases[] = {
        {vmrEbcdic("D1      "), 0, "Line format not given. Using default value: 0x00 (Traditional Line Data)"},
        {vmrJoin({vmrEbcdic("D1      "), vmrHex("01")}), 1, "Line format: 0x01 (Record Line Data)"},
        {vmrJoin({vmrEbcdic("D1      "), vmrHex("02")}), 255, "Line format: 0x02 (Invalid)"},
    };
    for (const Case& c : cases) {
        const std::string log = vmrOpenLog(path("f.log"), "2");
        zor::afp::ResPageDefinition* def = parse(vmrJoin({named(0xA8CB, "P1      "), vmrField(0xA8CA, c.data),
                                                          named(0xA9CA, "D1      "), named(0xA9CB, "P1      ")}));
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        ASSERT_NE(nullptr, def);
        DataMap* map = def->getDataMap("D1");
        ASSERT_NE(nullptr, map);
        EXPECT_THAT(vmrReadFile(log), HasSubstr(c.line));
    }
}

TEST_F(PageDefParserTest, ConditionalProcessingControls)
{
    // Header: id 7, next 0, flags X'80', reserved, 1 group, length, comparison length.
    auto ccp = [](const char* header, const vmrBytes& groups) {
        return vmrField(0xA7CA, vmrJoin({vmrHex(header), groups}));
    };
    // Timing 1, medium map action 2 "MM1", data map action 3 "DM1", comparison.
    auto group = [](const char* comparison, const vmrBytes& text) {
        // Without text a group is 1 + 1 + 8 + 1 + 8 + 1 = 20 bytes, the X'0014' of the first two
        // headers; three bytes of text make it 23, X'0017'.
        return vmrJoin({vmrHex("01 02"), vmrEbcdic("MM1     "), vmrHex("03"), vmrEbcdic("DM1     "),
                        vmrHex(comparison), text});
    };
    const std::string log = vmrOpenLog(path("c.log"), "2");
    zor::afp::ResPageDefinition* def = parse(pageDef(
        {}, vmrJoin({ccp("0007 0000 80 00 0001 0014 0000", {}),
                     ccp("0008 0000 00 00 0001 0014 0000", group("07", {})),
                     // The group leaves 3 bytes of comparison string, the header says 5.
                     ccp("0009 0000 00 00 0002 0017 0005", vmrJoin({group("01", vmrEbcdic("ABC")),
                                                                     group("01", vmrEbcdic("XYZ"))})),
                     // Surplus bytes of a group are read over.
                     ccp("000A 0000 00 00 0002 0017 0001", vmrJoin({group("01", vmrEbcdic("QRS")),
                                                                     group("01", vmrEbcdic("TUV"))}))})));
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    ASSERT_NE(nullptr, def);
    zor::afp::ConditionalProcessingControl* empty = def->getConditionalProcessingControl(7);
    ASSERT_NE(nullptr, empty);
    // The header of control 7 promises a group that never comes. The control is still made, and
    // matches nothing.
    EXPECT_EQ(nullptr, empty->doesConditionMatch("A", 1, nullptr, 0));
    zor::afp::ConditionalProcessingControl* always = def->getConditionalProcessingControl(8);
    ASSERT_NE(nullptr, always);
    zor::afp::CCPRepeatingGroup* g = always->doesConditionMatch("A", 1, nullptr, 0);
    ASSERT_NE(nullptr, g);
    EXPECT_STREQ("MM1", g->getMediumMapName());
    EXPECT_STREQ("DM1", g->getDataMapName());
    EXPECT_EQ(zor::afp::CCPRepeatingGroup::IMM, g->getMediumMapAction());
    EXPECT_EQ(zor::afp::CCPRepeatingGroup::IFD, g->getDataMapAction());
    EXPECT_EQ(zor::afp::CCPRepeatingGroup::AIBPCL, g->getTimingOfAction());

    zor::afp::ConditionalProcessingControl* cut = def->getConditionalProcessingControl(9);
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(3, cut->getComparisonStringLength());
    // XYZ stands in the second group, so this also proves that the first was stepped over by its
    // full 23 bytes.
    g = cut->doesConditionMatch("XYZ", 3, nullptr, 0);
    ASSERT_NE(nullptr, g);
    EXPECT_STREQ("XYZ", g->getComparisonString());
    // A group keeps its comparison text twice: translated for comparing with strings, and as the
    // EBCDIC bytes that were read.
    EXPECT_EQ(vmrEbcdic("XYZ"), vmrBytes(g->getOriginalComparisonString(), g->getOriginalComparisonString() + 3));
    EXPECT_THAT(vmrReadFile(log), HasSubstr("Warning! Mismatching comparison string length (5) and repeating group "
                                            "remaining bytes length (3), using later"));

    zor::afp::ConditionalProcessingControl* surplus = def->getConditionalProcessingControl(10);
    ASSERT_NE(nullptr, surplus);
    // With a comparison length of 1 the groups compare Q and T. Finding T shows that R and S were
    // skipped and the second group was read from its proper start.
    EXPECT_NE(nullptr, surplus->doesConditionMatch("T", 1, nullptr, 0));
    EXPECT_EQ(nullptr, surplus->doesConditionMatch("R", 1, nullptr, 0));
}

TEST_F(PageDefParserTest, CutShortDefinitionIsNull)
{
    // The data stop inside D1, with neither the map nor the page definition ended.
    feed(vmrJoin({named(0xA8CB, "P1      "), named(0xA8CA, "D1      "), lnd(40)}));
    zorIOStream* before = zorParser::pmIOStream;
    zorRes* res = parser()->parse("P1", zorResParser::SPOOL_LEVEL, nullptr);
    EXPECT_EQ(nullptr, res);
    // The current stream is shared by the parsers, so a failed parse must leave it as it was too.
    EXPECT_EQ(before, zorParser::pmIOStream);
}

TEST_F(PageDefParserTest, ResourceFileMissingFileAndCallersStream)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The file is found as path, name, dot and extension, here P1.PDE in the test's folder, so the
    // path needs its closing slash.
    ini->setResourcePath((std::string(dir) + "/").c_str());
    ini->setPageDefExtension("PDE");
    const vmrBytes def = pageDef(lnd(40));
    ASSERT_TRUE(vmrWriteFile(path("P1.PDE"), def));
    feed(vmrField(0xA8CB)); // the caller's input, which must come back
    zorIOStream* before = zorParser::pmIOStream;

    std::unique_ptr<zorRes> found(parser()->parse("P1", zorResParser::PROCESS_LEVEL, nullptr));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(before, zorParser::pmIOStream);
    zorResPageDef* res = dynamic_cast<zorResPageDef*>(found.get());
    ASSERT_NE(nullptr, res);
    ASSERT_NE(nullptr, res->getDataMap("D1"));

    EXPECT_EQ(nullptr, parser()->parse("P1X", zorResParser::PROCESS_LEVEL, nullptr));
    EXPECT_EQ(before, zorParser::pmIOStream);
    const std::string printed = console.text();
    const size_t at = printed.find("E058: Resource (P1X) not found");
    ASSERT_NE(std::string::npos, at);
    // Searching again from one character further on shows that the message was printed just once.
    EXPECT_EQ(std::string::npos, printed.find("E058: Resource (P1X) not found", at + 1));

    // The stream takes a pointer to writable bytes, and def is const. The copy is declared before
    // the stream so that it is destroyed after it.
    std::vector<unsigned char> copy(def);
    zorBufferStream stream(copy.data(), static_cast<long>(copy.size()), true);
    std::unique_ptr<zorRes> fromStream(parser()->parse(&stream, zorResParser::PROCESS_LEVEL, nullptr));
    EXPECT_EQ(before, zorParser::pmIOStream);
    ASSERT_NE(nullptr, fromStream);
    // No name is passed with a stream, so the resource takes the stream's.
    EXPECT_STREQ(stream.getName(), fromStream->getName());
    EXPECT_NE(nullptr, static_cast<zorResPageDef*>(fromStream.get())->getDataMap("D1"));
}

TEST_F(PageDefParserTest, InlineInResourceGroupBecomesActive)
{
    const vmrBytes group = vmrJoin({named(0xA8C6, "G1      "), pageDef(lnd(40)), named(0xA9C6, "G1      ")});
    ASSERT_TRUE(vmrWriteFile(path("g.afp"), group));
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    pool->getResGroupParser()->parse(path("g.afp").c_str());
    // The resource is looked up in the pool, not returned by the parser, and the test does not
    // delete it.
    zorResPageDef* active = pool->getGlobalRes()->getResPageDef();
    ASSERT_NE(nullptr, active);
    EXPECT_NE(nullptr, active->getDataMap("D1"));
    EXPECT_TRUE(active->isInline());
}

TEST_F(PageDefParserTest, InsideMixedModeData)
{
    // The begin field of P1 is left out, as it is handed over separately below; the stream starts
    // with what follows it.
    feed(vmrJoin({named(0xA8CA, "D1      "), named(0xA9CA, "D1      "), named(0xA9CB, "P1      ")}));
    zorStructuredField bpm;
    parser()->parse(&bpm, zorParser::pmIOStream);
    // This form of parse leaves its result in the parser, and the test takes it over and deletes
    // it.
    std::unique_ptr<zor::afp::ResPageDefinition> def(parser()->getCurrentPageDefinition());
    ASSERT_NE(nullptr, def);
    EXPECT_NE(nullptr, def->getDataMap("D1"));
}

} // namespace
