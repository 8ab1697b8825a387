// Page definitions as the line-data input queries them: data maps and their
// cursor, line descriptors and their chains, fixed text, conditional
// processing, and the bytes of the fields and triplets.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "FontColorTriplets.h"
#include "PageDefinitionFields.h"
#include "PageMapTriplets.h"
#include "ResPageDefinition.h"
#include "afpWriterTest.h"

namespace
{
using namespace zor::afp;

class PageDefinitionTest : public afpWriterTest
{
};

// A data map of `links.size()` descriptors; links[i] = {channel, next skip,
// next space} of descriptor i + 1.
struct Link
{
    unsigned char channel;
    // Links are descriptor numbers counted from 1, and 0 means that the chain ends here.
    unsigned short skip;
    unsigned short space;
};
std::unique_ptr<DataMap> mapOf(const std::vector<Link>& links)
{
    std::unique_ptr<DataMap> map(new DataMap("DM1"));
    // The count goes in first, as it gives the size of the table; the descriptors then get their
    // numbers in the order they are added.
    LineDescriptorCount* count = new LineDescriptorCount();
    count->setLNDCount((unsigned short)links.size());
    map->addLineDescriptorCount(count);
    for (const Link& l : links)
    {
        LineDescriptor* d = new LineDescriptor();
        d->setChannelCode(l.channel);
        d->setNextSkipLND(l.skip);
        d->setNextSpaceLND(l.space);
        map->addLineDescriptor(d);
    }
    return map;
}

// Turns "nothing found" into 0. Numbers start at 1, so 0 cannot be mistaken for a real descriptor.
int numberOf(LineDescriptor* d) { return d != nullptr ? d->getLineNumber() : 0; }

// One cursor serves both calls: getFirstDataMap puts it on the first map, and getNextDataMap moves
// it on and returns null once after the last one.
TEST_F(PageDefinitionTest, DataMapsByCursorAndByName)
{
    ResPageDefinition definition;
    EXPECT_EQ(nullptr, definition.getFirstDataMap());
    EXPECT_EQ(nullptr, definition.getNextDataMap());
    for (const char* name : {"M1", "M2", "M3", "M1"})
        definition.addDataMap(new DataMap(name));
    // A null map is ignored; otherwise the walk below would show a fifth entry.
    definition.addDataMap(nullptr);
    std::vector<std::string> walk;
    for (int i = 0; i < 5; i++)
    {
        DataMap* m = definition.getNextDataMap();
        walk.push_back(m != nullptr ? m->getName() : "null");
    }
    EXPECT_EQ((std::vector<std::string>{"M1", "M2", "M3", "M1", "null"}), walk);
    // The null at the end also put the cursor back, so the next call starts over with the first
    // map.
    EXPECT_STREQ("M1", definition.getNextDataMap()->getName());

    // A lookup by name leaves the cursor where it was.
    DataMap* first = definition.getFirstDataMap();
    EXPECT_NE(nullptr, definition.getDataMap("M3"));
    EXPECT_STREQ("M2", definition.getNextDataMap()->getName());
    // Names are compared without regard to case, and the first of two equal names wins.
    EXPECT_EQ(first, definition.getDataMap("m1")); // the first of two
    // Whole names are compared: "M1" does not answer for "M12", and a null name finds nothing.
    EXPECT_EQ(nullptr, definition.getDataMap("M12"));
    EXPECT_EQ(nullptr, definition.getDataMap(nullptr));

    // Controls by id; reset forgets what they remembered.
    definition.resetCCP();
    ConditionalProcessingControl* seven = new ConditionalProcessingControl(7);
    definition.addConditionalProcessingControl(new ConditionalProcessingControl(3));
    definition.addConditionalProcessingControl(seven);
    // The id finds the control, whatever its place in the order of adding.
    EXPECT_EQ(seven, definition.getConditionalProcessingControl(7));
    EXPECT_EQ(nullptr, definition.getConditionalProcessingControl(4));
    seven->setTriggered(true);
    definition.resetCCP();
    EXPECT_FALSE(seven->isTriggered());

    // Never written.
    afpMemoryOut out;
    definition.addBeginPageMap(new BeginPageMap("P1"));
    definition.addEndPageMap(new EndPageMap("P1"));
    // Definitions and data maps are there to be queried. Both refuse to be written with -1 and
    // leave the stream empty, even when the begin and end fields of a page map are present.
    EXPECT_EQ(-1, definition.write(&out.stream, 1, nullptr));
    EXPECT_EQ(-1, definition.getFirstDataMap()->write(&out.stream, 1, nullptr));
    EXPECT_TRUE(out.bytes().empty());
}

TEST_F(PageDefinitionTest, LineDescriptorsAreNumberedFromTheCount)
{
    std::unique_ptr<DataMap> map = mapOf({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Numbers run from 1 to the count; 0 and anything past the last one give null.
    EXPECT_EQ(nullptr, map->getLineDescriptor(0));
    EXPECT_EQ(3, map->getLineDescriptor(3)->getChannelCode());
    EXPECT_EQ(nullptr, map->getLineDescriptor(4));
    // One more than the count, because entry 0 of the table stays unused.
    EXPECT_EQ(4, map->getLNDArrLen());

    // Past the count the table grows; the numbers go on.
    LineDescriptor* fourth = map->addLineDescriptor(new LineDescriptor());
    // The number continues after the three counted ones, and the lookup must find the new
    // descriptor in the grown table.
    EXPECT_EQ(4, fourth->getLineNumber());
    EXPECT_EQ(fourth, map->getLineDescriptor(4));
    // Before any count as well.
    DataMap bare;
    EXPECT_EQ(1, bare.addLineDescriptor(new LineDescriptor())->getLineNumber());
    EXPECT_NE(nullptr, bare.getLineDescriptor(1));
}

// Both searches follow links that come from the input, so they have to end on links that point at
// themselves, go in circles or leave the table.
TEST_F(PageDefinitionTest, SkipAndSpaceChains)
{
    struct
    {
        const char* what;
        std::vector<Link> links;
        // With a limit of 0 the search is free to go as far as the links lead. With limit 2, the
        // link from 1 to 3 goes past it and nothing is found, although descriptor 3 has the
        // channel.
        int channel, from, limit; // limit < 0: the form from the current line, retrying
        int expected;
    } cases[] = {
        {"found on the way", {{0, 2, 0}, {0, 3, 0}, {5, 0, 0}}, 5, 1, 0, 3},
        {"1 to 2 to 1 without the channel", {{0, 2, 0}, {0, 1, 0}}, 5, 1, 0, 0},
        {"a descriptor pointing at itself", {{0, 2, 0}, {0, 2, 0}}, 5, 1, 0, 0},
        {"1 to 2 to 3 to 2 ends", {{0, 2, 0}, {0, 3, 0}, {0, 2, 0}}, 5, 1, 0, 0},
        {"beyond the limit", {{0, 3, 0}, {0, 0, 0}, {5, 0, 0}}, 5, 1, 2, 0},
        {"a link out of range", {{0, 9, 0}}, 5, 1, 0, 0},
        {"no next skip: the current one", {{0, 0, 0}, {0, 0, 0}}, 5, 2, -1, 2},
        {"from the next skip", {{0, 0, 0}, {0, 3, 0}, {5, 0, 0}}, 5, 2, -1, 3},
        {"again from the first", {{5, 0, 0}, {0, 3, 0}, {0, 2, 0}}, 5, 2, -1, 1},
    };
    // In the last case the search from descriptor 2 runs 3, 2 without meeting channel 5; it then
    // tries again from descriptor 1, which has it. Without any next skip the current descriptor
    // itself is the answer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<DataMap> map = mapOf(c.links);
        // The type of the third argument picks the overload: a bool asks for the form that
        // retries, an int is the limit. Changing the type of `limit` could silently call the other
        // one.
        LineDescriptor* found = c.limit < 0 ? map->getSkipLineDescriptorByChannelCode(c.channel, c.from, true)
                                            : map->getSkipLineDescriptorByChannelCode(c.channel, c.from, c.limit);
        EXPECT_EQ(c.expected, numberOf(found));
    }

    // The count is the number of links to follow: 2 from descriptor 3 goes over 4 to 5. If the
    // chain ends earlier the answer is none, and a descriptor that points at itself counts as such
    // an end.
    struct
    {
        const char* what;
        std::vector<Link> links;
        int count, from, expected;
    } spaces[] = {
        {"count 0: the current one", {{0, 0, 2}, {0, 0, 0}}, 0, 1, 1},
        {"2 along 3, 4, 5", {{0, 0, 0}, {0, 0, 0}, {0, 0, 4}, {0, 0, 5}, {0, 0, 0}}, 2, 3, 5},
        {"the chain ends first", {{0, 0, 2}, {0, 0, 0}}, 2, 1, 0},
        {"a descriptor pointing at itself", {{0, 0, 1}}, 2, 1, 0},
        // A cycle with a huge count answers at once, from the round.
        {"a cycle 1, 2, 1 ...", {{0, 0, 2}, {0, 0, 1}}, 1000000001, 1, 2},
        {"a cycle behind a lead-in", {{0, 0, 2}, {0, 0, 3}, {0, 0, 2}}, 1000000000, 1, 3},
    };
    // The large counts are worked out from the length of the circle. In 1, 2, 1 an odd number of
    // steps from 1 ends on 2. With the lead-in, one step reaches 2 and the remaining 999,999,999
    // are odd, so the walk ends on 3.
    for (const auto& c : spaces)
    {
        SCOPED_TRACE(c.what);
        // The temporary map lives until the end of this whole expression, so numberOf still reads
        // a valid descriptor. Keeping the pointer for a later line would not work.
        EXPECT_EQ(c.expected, numberOf(mapOf(c.links)->getSpaceLineDescriptorBySpaceCount(c.count, c.from)));
    }
}

TEST_F(PageDefinitionTest, FixedData)
{
    unsigned char destination[16];
    DataMap map("DM1");
    // Before any size or text has been added there is nothing to read, and the call returns -1.
    EXPECT_EQ(-1, map.getFixedData(destination, 0, 4));
    FixedDataSize* size = new FixedDataSize();
    size->setFDXLength(10);
    map.addFixedDataSize(size);
    FixedDataText* text = new FixedDataText();
    text->setOriginalText("0123456789", 10);
    map.addFixedDataText(text);
    // Ten bytes of text and one zero filler make 11 readable bytes. Position 8 therefore yields 3
    // of the 5 bytes asked for, position 11 is just the end and yields 0, and position 12 is past
    // it with -2. A negative position gives -1.
    struct
    {
        int position, length, result;
        const char* copied;
    } cases[] = {
        {8, 5, 3, "89"}, // the third byte is the zero filler
        {0, 4, 4, "0123"},
        {11, 2, 0, ""},
        {12, 1, -2, ""},
        {-1, 1, -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        // Filled with a known letter on every turn, so that a byte written past the result can be
        // seen.
        std::memset(destination, 'x', sizeof destination);
        EXPECT_EQ(c.result, map.getFixedData(destination, c.position, c.length));
        EXPECT_EQ(c.copied, std::string((const char*)destination, std::strlen(c.copied)));
        if (c.result > 0)
            EXPECT_EQ('x', destination[c.result]); // nothing after the bytes copied
    }
    // A second text follows the first, past the size.
    FixedDataText* more = new FixedDataText();
    more->setOriginalText("ABCD", 4);
    map.addFixedDataText(more);
    // The new text starts at position 10, where the filler was read before, although the size
    // field still says 10.
    EXPECT_EQ(4, map.getFixedData(destination, 10, 4));
    EXPECT_EQ("ABCD", std::string((const char*)destination, 4));
}

// The formatter reads fonts and page size from the group set last; one it
// replaced may still be in a formatter's hands.
TEST_F(PageDefinitionTest, DataMapKeepsEveryEnvironmentGroupSet)
{
    DataMap map("DM1");
    EXPECT_EQ(nullptr, map.getActiveEnvironmentGroup());
    // Null is ignored, here with no group set and again below, where it must not take away the
    // current one.
    map.setActiveEnvironmentGroup(nullptr);
    EXPECT_EQ(nullptr, map.getActiveEnvironmentGroup());
    ActiveEnvironmentGroup* first = new ActiveEnvironmentGroup();
    first->addPageDescriptor(new PageDescriptor(0, 0, 2400, 2400, 100, 200));
    map.setActiveEnvironmentGroup(first);
    // The map must not hold the group twice, or it would release it twice at its own end.
    map.setActiveEnvironmentGroup(first); // the same group twice is one group
    ActiveEnvironmentGroup* second = new ActiveEnvironmentGroup();
    map.setActiveEnvironmentGroup(second);
    map.setActiveEnvironmentGroup(nullptr);
    // The last group that is not null is the current one.
    EXPECT_EQ(second, map.getActiveEnvironmentGroup());
    EXPECT_EQ(2400, first->getPageDescriptor()->getXUnits()); // still alive
}

// Makes a condition of length 1 with "B" as its text and X'C2' as its EBCDIC form, leading to data
// map DM2. The caller owns it until it is added to a control.
CCPRepeatingGroup* condition(CCPRepeatingGroup::Comparison comparison, const char* text = "B")
{
    return new CCPRepeatingGroup(1, nullptr, "DM2", text, (const unsigned char*)"\xC2", CCPRepeatingGroup::DEF,
                                 CCPRepeatingGroup::MM_IGN, CCPRepeatingGroup::IDM, comparison);
}

// The comparison is read from the side of the comparison string: for data "A", GT matches because
// "B" is greater than "A", and for "Z" it is LT. NC matches any data here that is not empty, even
// when it is too long for the other comparisons. Empty data match nothing.
TEST_F(PageDefinitionTest, ConditionsAgainstTheComparisonString)
{
    using C = CCPRepeatingGroup;
    struct
    {
        const char* data;
        std::vector<C::Comparison> matching;
    } cases[] = {
        {"A", {C::GT, C::GE, C::NE, C::NC}},
        {"B", {C::EQ, C::LE, C::GE, C::NC}},
        {"Z", {C::LT, C::LE, C::NE, C::NC}},
        {"BB", {C::NC}}, // longer than the comparison string
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        std::vector<C::Comparison> matching;
        for (C::Comparison k : {C::AC, C::EQ, C::LT, C::LE, C::GT, C::GE, C::NE, C::NC})
        {
            std::unique_ptr<C> group(condition(k));
            group->evaluateLength();
            // No earlier data are given, so AC, which looks for a change, never matches in this
            // loop.
            if (group->doesConditionMatch(c.data, (int)std::strlen(c.data), nullptr, 0))
                matching.push_back(k);
        }
        EXPECT_EQ(c.matching, matching);
    }
    std::unique_ptr<C> change(condition(C::AC));
    // AC ignores the comparison string and sets the data against the earlier data: "Y" after "X"
    // is a change, "X" after "X" is not.
    EXPECT_TRUE(change->doesConditionMatch("Y", 1, "X", 1));
    EXPECT_FALSE(change->doesConditionMatch("X", 1, "X", 1));
}

TEST_F(PageDefinitionTest, ControlFindsTheFirstMatchAndRemembersTheData)
{
    ConditionalProcessingControl control(3);
    control.setComparisonStringLength(1);
    // A control without conditions has nothing to match.
    EXPECT_EQ(nullptr, control.doesConditionMatch("A", 1));
    control.addRepeatingGroup(condition(CCPRepeatingGroup::AC));
    // Any change: A, A, B matches the third time only.
    std::vector<bool> seen;
    // The first "A" has no earlier data to differ from. The control remembers it all the same, so
    // the second "A" is equal and "B" is the change.
    for (const char* data : {"A", "A", "B"})
        seen.push_back(control.doesConditionMatch(data, 1) != nullptr);
    EXPECT_EQ((std::vector<bool>{false, false, true}), seen);
    // After "B", the "C" below would count as a change; the reset makes it the first data again.
    control.reset();
    EXPECT_EQ(nullptr, control.doesConditionMatch("C", 1));

    // Conditions are tried in the order they were added. With null as earlier data the first one,
    // AC, cannot match, so the answer has to be this one.
    control.addRepeatingGroup(condition(CCPRepeatingGroup::EQ, "D"));
    CCPRepeatingGroup* match = control.doesConditionMatch("D", 1, nullptr, 0);
    ASSERT_NE(nullptr, match);
    EXPECT_EQ(CCPRepeatingGroup::EQ, match->getComparison());
    EXPECT_EQ(CCPRepeatingGroup::IDM, match->getDataMapAction());
    EXPECT_STREQ("DM2", match->getDataMapName());
    EXPECT_EQ(2, control.getRGCount());

    // All conditions have one length: 25 refuses one of 24.
    ConditionalProcessingControl fixed(4);
    // A condition takes 20 bytes besides its comparison string, so a string length of 4 needs 24.
    // The length set here disagrees, so the condition is not taken in and the count stays 0.
    fixed.setRGLength(25);
    fixed.setComparisonStringLength(4);
    fixed.addRepeatingGroup(condition(CCPRepeatingGroup::NC));
    EXPECT_EQ(0, fixed.getRGCount());
    EXPECT_EQ(nullptr, fixed.doesConditionMatch("A", 1, nullptr, 0));
}

TEST_F(PageDefinitionTest, LineDescriptorValuesColourAndIncludes)
{
    LineDescriptor d;
    // Flags are set as a whole, so the second call turns SKIP off again, while addFlags keeps what
    // is there: 0x4000 and the fixed data bit 0x0100 give 0x4100.
    d.setFlags(0x8040);
    EXPECT_TRUE(d.isFlagTurnedOn(LineDescriptor::SKIP));
    d.setFlags(0x4000);
    EXPECT_FALSE(d.isFlagTurnedOn(LineDescriptor::SKIP));
    d.addFlags(LineDescriptor::FIXED_DATA);
    EXPECT_EQ(0x4100, d.getFlags());

    zor::Drawable::ColorSpace space = zor::Drawable::NO_COLOR;
    unsigned long value = 0;
    // Without a colour triplet the colour comes from this field and is reported as a named one.
    d.setTextColor(7);
    d.getColorInfo(&space, &value);
    EXPECT_EQ(zor::Drawable::NAMED, space);
    EXPECT_EQ(7UL, value);

    const char* name = "x";
    // Started at values other than 0, so that the zeros expected after the last include must have
    // been written by the call.
    short i = 1, b = 1;
    unsigned short orientation = 1;
    unsigned char type = 1;
    d.getFirstResourceInfo(&name, &i, &b, &orientation, &type);
    EXPECT_EQ(nullptr, name);

    const char* names[] = {"OVL1", "SEG1"};
    // Two includes, an overlay (X'DF') and a segment (X'5F'), with different offsets, so that the
    // cursor below shows which one it stands on.
    for (int k = 0; k < 2; k++)
    {
        ROITriplet* include = new ROITriplet();
        include->setObjectType(k == 0 ? 0xDF : 0x5F);
        std::string buffer = names[k]; // the reader's buffer, gone after the add
        include->setObjectName(buffer.c_str());
        include->setRelativeIAxisOffset((short)(10 * (k + 1)));
        include->setRelativeBAxisOffset((short)-(k + 1));
        d.addTriplet(include);
    }
    // A colour triplet takes precedence over the text colour 7 set before. It is not an include,
    // so the resource calls pass over it.
    d.addTriplet(new ColorSpecificationTriplet(ColorSpecificationTriplet::CS_CMYK, 0x11223344));
    // Null is ignored.
    d.addTriplet(nullptr);
    d.getFirstResourceInfo(&name, &i, &b, &orientation, &type);
    EXPECT_STREQ("OVL1", name);
    EXPECT_EQ(10, i);
    EXPECT_EQ(-1, b);
    EXPECT_EQ(0xDF, type);
    d.getNextResourceInfo(&name, &i, &b, &orientation, &type);
    EXPECT_STREQ("SEG1", name);
    EXPECT_EQ(20, i);
    EXPECT_EQ(0x5F, type);
    // After the last include the call clears all five results, and the null name is how a caller
    // sees the end.
    d.getNextResourceInfo(&name, &i, &b, &orientation, &type);
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(0, i);
    EXPECT_EQ(0, b);
    EXPECT_EQ(0, orientation);
    EXPECT_EQ(0, type);
    d.getColorInfo(&space, &value);
    EXPECT_EQ(zor::Drawable::CMYK, space);
    EXPECT_EQ(0x11223344UL, value);
    // X'6C' is the id of the include triplets added above; no triplet with the id X'24' was added.
    EXPECT_NE(nullptr, d.findFirstTriplet(0x6C));
    EXPECT_EQ(nullptr, d.findNextTriplet(0x24));
}

TEST_F(PageDefinitionTest, LineDescriptorBytes)
{
    LineDescriptor d;
    // Nearly every value differs from its neighbours, so that two fields swapped in the output
    // would show. The negative baseline position has to come out as X'FFFE'.
    d.setFlags(0xC000);
    d.setInlinePosition(300);
    d.setBaselinePosition(-2);
    d.setTextOrientation(0x00002D00);
    d.setFontLocalId(1);
    d.setChannelCode(12);
    d.setNextSkipLND(2);
    d.setNextSpaceLND(3);
    d.setNextReuseDataLND(4);
    d.setSuppressionTokenName("SUP1");
    d.setShiftOutFontLocalId(5);
    d.setDataStart(0x01020304);
    d.setDataLength(80);
    d.setTextColor(0xFF07);
    d.setNextCCPLND(6);
    d.setSuppageId(7);
    d.setCCPId(8);
    // X'0030' is 48 bytes: 8 of header and 40 of values. The token name takes the eight bytes from
    // offset 26, in EBCDIC and padded with X'40'.
    std::string expected = afpHexOf("0030 D3A6E7 00 0000 C000 012C FFFE 00002D00 01 0C 0002 0003 0004"
                                    " E2E4D7F140404040 05 01020304 0050 FF07 0006 07 0008");
    afpMemoryOut plain, introduced;
    EXPECT_EQ(0, d.write(&plain.stream, 0, nullptr));
    EXPECT_EQ(expected, afpHexText(plain.bytes()));
    EXPECT_EQ(0, d.write(&introduced.stream, 1, nullptr));
    // The flag 1 puts one X'5A' in front, which the length bytes do not count.
    EXPECT_EQ(49u, introduced.bytes().size());
    EXPECT_EQ(0x5A, introduced.bytes()[0]);

    // A descriptor without a token has eight EBCDIC blanks there.
    LineDescriptor empty;
    afpMemoryOut out;
    empty.write(&out.stream, 0, nullptr);
    vmrBytes written = out.bytes();
    // Has to stop the test if the field is shorter, because the range below reads up to byte 34.
    ASSERT_EQ(48u, written.size());
    EXPECT_EQ(vmrBytes(8, 0x40), vmrBytes(written.begin() + 26, written.begin() + 34));
}

// The first byte of a triplet is its own length. The names here are filled up with X'00', unlike
// those in fields, which are filled up with X'40'.
TEST_F(PageDefinitionTest, TripletBytes)
{
    struct
    {
        const char* what;
        std::function<Triplet*()> make;
        const char* hex;
    } cases[] = {
        {"ROI without orientation",
         [] {
             ROITriplet* t = new ROITriplet();
             t->setObjectType(ROITriplet::OBJECT_OVERLAY);
             t->setObjectName("OVLAY");
             t->setRelativeIAxisOffset(100);
             t->setRelativeBAxisOffset(-50);
             return t;
         },
         "11 6C DF D6 E5 D3 C1 E8 00 00 00 00 64 FF CE 00 00"},
        {"ROI with orientation 90",
         [] {
             // An orientation adds two bytes, 17 becoming 19 (X'13'). It is written as the plain
             // number 90, X'005A', and not in the coded form X'2D00' that the margin triplet below
             // carries.
             ROITriplet* t = new ROITriplet();
             t->setObjectType(ROITriplet::OBJECT_OVERLAY);
             t->setObjectName("OVLAY");
             t->setRelativeIAxisOffset(100);
             t->setRelativeBAxisOffset(-50);
             t->setObjectOrientation(90);
             return t;
         },
         "13 6C DF D6 E5 D3 C1 E8 00 00 00 00 64 FF CE 00 5A 00 00"},
        {"ROI with a 12-character name",
         [] {
             ROITriplet* t = new ROITriplet();
             // Cut to the first eight characters; the type and offsets that were not set come out
             // as 0.
             t->setObjectName("ABCDEFGHIJKL");
             return t;
         },
         "11 6C 00 C1 C2 C3 C4 C5 C6 C7 C8 00 00 00 00 00 00"},
        {"MD",
         [] {
             // Four bytes of orientation and four margins of two bytes make 14 with length and id.
             MDTriplet* t = new MDTriplet();
             t->setTextOrientation(0x2D00);
             t->setLeftMargin(10);
             t->setTopMargin(20);
             t->setRightMargin(30);
             t->setBottomMargin(40);
             return t;
         },
         "0E 7F 00 00 2D 00 00 0A 00 14 00 1E 00 28"},
        {"PCC",
         [] {
             PCCTriplet* t = new PCCTriplet();
             t->setPageNumber(7);
             t->setCountControl(PCCTriplet::CC_RESET);
             t->setCountFlags(0x80);
             return t;
         },
         "07 7C 00 07 00 03 80"},
        {"POCP type 2 without level", [] { return new POCPTriplet(POCPTriplet::OVERLAY_REDACTION); }, "04 46 02 00"},
        {"RUA high", [] { return new RUATriplet(RUATriplet::FREQUENCY_HIGH); }, "03 47 FF"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Triplet> t(c.make());
        t->evaluateLength();
        afpMemoryOut out;
        // The flag 1 has no effect on a triplet: the X'5A' belongs to whole fields, and the output
        // still starts with the length.
        EXPECT_EQ(0, t->write(&out.stream, 1, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
        // Without a stream the write returns -1.
        EXPECT_EQ(-1, t->write(nullptr, 0, nullptr));
    }
    // The level of one write does not stay for the next.
    POCPTriplet leveled(POCPTriplet::OVERLAY_REDACTION);
    // The level takes the fourth byte, which is 0 in the case without one, so the length is 4
    // either way.
    leveled.setLevel(5);
    afpMemoryOut first;
    leveled.write(&first.stream, 0, nullptr);
    EXPECT_EQ(afpHexOf("04 46 02 05"), afpHexText(first.bytes()));
}

// Optional parts are left out and not written as zeros: the unnamed end field is just its 8 header
// bytes, and a data map without a line format ends after the name. With the record format the same
// field is one byte longer, X'0011'.
TEST_F(PageDefinitionTest, PageMapFieldBytes)
{
    struct
    {
        const char* what;
        std::function<StructuredField*()> make;
        const char* hex;
    } cases[] = {
        {"BPM", [] { return new BeginPageMap("P1"); }, "0010 D3A8CB 00 0000 D7F1404040404040"},
        {"EPM unnamed", [] { return new EndPageMap(); }, "0008 D3A9CB 00 0000"},
        {"BDM without line format", [] { return new BeginDataMap("DM1"); }, "0010 D3A8CA 00 0000 C4D4F14040404040"},
        {"BDM record format",
         [] {
             BeginDataMap* f = new BeginDataMap("DM1");
             f->setLineFormat(BeginDataMap::LF_RECORD);
             return f;
         },
         "0011 D3A8CA 00 0000 C4D4F14040404040 01"},
        {"DXD", [] { return new DataMapTransmissionSubcaseDescriptor(); }, "000C D3A6E3 00 0000 00 0100 FF"},
        {"LNC",
         [] {
             LineDescriptorCount* f = new LineDescriptorCount();
             f->setLNDCount(300);
             return f;
         },
         "000A D3AAE7 00 0000 012C"},
        {"FDS",
         [] {
             FixedDataSize* f = new FixedDataSize();
             f->setFDXLength(10);
             return f;
         },
         "000A D3AAEC 00 0000 000A"},
        {"FDX",
         [] {
             FixedDataText* f = new FixedDataText();
             // Given as ASCII and written as EBCDIC: "AB1" becomes X'C1C2F1', which makes 8 + 3 =
             // 11 bytes.
             f->setOriginalText("AB1", 3);
             return f;
         },
         "000B D3EEEC 00 0000 C1C2F1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<StructuredField> f(c.make());
        afpMemoryOut out;
        EXPECT_EQ(0, f->write(&out.stream, 0, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
    }
    FixedDataText empty;
    afpMemoryOut out;
    // A text field to which no text was given refuses to be written, with a code of its own.
    EXPECT_EQ(-2, empty.write(&out.stream, 0, nullptr));
}

TEST_F(PageDefinitionTest, ConditionalProcessingControlBytes)
{
    ConditionalProcessingControl control(9);
    control.setNextCCPId(10);
    control.setCCPFlags(0x80);
    // This length also decides the group length in the output: 20 bytes and a string of 2 give 22,
    // X'0016'.
    control.setComparisonStringLength(2);
    control.addRepeatingGroup(new CCPRepeatingGroup(2, "MM1", "DM2", "AB", (const unsigned char*)"\xC1\xC2",
                                                    CCPRepeatingGroup::AIBPCL, CCPRepeatingGroup::IMM,
                                                    CCPRepeatingGroup::IDM, CCPRepeatingGroup::EQ));
    afpMemoryOut out;
    EXPECT_EQ(0, control.write(&out.stream, 1, nullptr));
    // X'002A' is 42: header 8, fixed part 12 and one condition of 22. The fixed part holds id 9,
    // next id 10, the flags, a zero byte, the number of conditions, their length and the string
    // length. The comparison string is written in its EBCDIC form, X'C1C2'.
    EXPECT_EQ(afpHexOf("5A 002A D3A7CA 00 0000 0009 000A 80 00 0001 0016 0002"
                       " 01 02 D4D4F14040404040 02 C4D4F24040404040 01 C1C2"),
              afpHexText(out.bytes()));
}

} // namespace
