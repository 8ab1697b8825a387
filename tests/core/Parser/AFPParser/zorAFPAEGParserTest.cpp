// The active environment group of a page-definition data map read into a
// writer-library group: which fields reach it, the font groups of a Map
// Coded Font format 1, the descriptors' values, and damaged input.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "PresentationText.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPAEGParser.h"
#include "zorAFPTripletParser.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace
{
using zor::afp::ActiveEnvironmentGroup;

// Every test hand-builds the bytes of an environment group, feeds them to the shared stream and
// reads the begin field itself, because parse takes that field as an argument and reads on from
// there to the end field. The group that comes back is then compared by field titles, descriptor
// values and font lookups by local id.
class zorAFPAEGParserTest : public vmrSharedStreamTest
{
protected:
    // Made after the registry is reset: a parser keeps the registry's log.
    std::unique_ptr<zorAFPAEGParser> made;
    // Handed to parse by address. The last test relies on the parser still using it after parse
    // has returned, so it has to outlive that use.
    zorAFPTripletParser triplets;

    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        made.reset(new zorAFPAEGParser());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the parser goes before the base class takes its state down,
        // because it holds on to the registry's log.
        made.reset();
        vmrSharedStreamTest::TearDown();
    }
    zorAFPAEGParser& parser() { return *made; }

    // Reads BAG, the fields and EAG; the group (the caller's).
    std::unique_ptr<ActiveEnvironmentGroup> readGroup(const vmrBytes& fields)
    {
        // The begin and end fields carry the same name and frame whatever the caller passes, so a
        // test that needs its own begin field or no end field calls readFields or feed instead.
        return readFields(vmrJoin({vmrField(0xA8C9, vmrEbcdic("AEG1    ")), fields,
                                   vmrField(0xA9C9, vmrEbcdic("AEG1    "))}));
    }
    std::unique_ptr<ActiveEnvironmentGroup> readFields(const vmrBytes& all)
    {
        feed(all);
        // getSFIBlock runs first and consumes the begin field; parse gets that field and reads the
        // following ones. Ownership of the group passes to the caller through the unique_ptr.
        return std::unique_ptr<ActiveEnvironmentGroup>(parser().parse(parser().getSFIBlock(), &triplets));
    }

    // The titles of the group's fields, in order.
    static std::vector<std::string> titlesOf(const ActiveEnvironmentGroup& group)
    {
        std::vector<std::string> titles;
        // A group without a list gives no titles, so the comparison in the test fails instead of
        // following a null pointer.
        if (group.getFieldList() == nullptr)
            return titles;
        for (auto* n = group.getFieldList()->getFirst(); n != nullptr; n = n->getNextNode())
            titles.push_back(static_cast<zor::afp::StructuredField*>(n->getInfo()->getWritable())->getTitle());
        return titles;
    }
    static zor::afp::StructuredField* fieldAt(const ActiveEnvironmentGroup& group, int index)
    {
        // The index counts from 0. Neither a missing list nor an index past the last field is
        // checked here, so ask only for a field the group is known to have.
        auto* n = group.getFieldList()->getFirst();
        for (; index > 0; --index)
            n = n->getNextNode();
        return static_cast<zor::afp::StructuredField*>(n->getInfo()->getWritable());
    }

    // A Map Coded Font format 1 of the group length and the groups' bytes.
    static vmrBytes mapCodedFont1(unsigned char groupLength, const vmrBytes& groups)
    {
        // The header is four bytes, the group length and three zeros. The length is taken as given
        // and not computed from the groups, which lets a case announce 31 bytes or more groups
        // than it delivers.
        return vmrField(0xB18A, vmrJoin({vmrBytes{groupLength, 0, 0, 0}, groups}));
    }
    // One group: local id, section 0, the three names, the rotation when
    // given (a 30-byte group).
    static vmrBytes fontGroup(unsigned char id, const char* rotation = nullptr)
    {
        // 4 bytes of id and section plus three names of 8 make 28; the two rotation bytes make 30.
        // The caller has to announce the matching length in mapCodedFont1.
        return vmrJoin({vmrBytes{id, 0, 0, 0}, vmrEbcdic("X0GT10  "), vmrEbcdic("C0GT10  "), vmrEbcdic("T1V10500"),
                        rotation != nullptr ? vmrHex(rotation) : vmrBytes{}});
    }
};

// The begin and the end field both report this general title, so an expected list starts and ends
// with it.
const char* const kBegin = "Structured Field";
const char* const kFonts = "Map Coded Font Format 1";
const char* const kPage = "Page Descriptor";
const char* const kText = "Presentation Text Descriptor";

TEST_F(zorAFPAEGParserTest, GroupKeepsItsFieldsInOrder)
{
    // The two descriptors encode extents differently: three bytes each in the page descriptor
    // (002FD0 is 12240, 003DE0 is 15840), two bytes each in the text descriptor (1000 is 4096,
    // 2000 is 8192).
    auto group = readFields(vmrJoin({
        vmrField(0xA8C9, vmrJoin({vmrEbcdic("AEG1    "), vmrTriplet(0x24, vmrHex("05 01"))})),
        mapCodedFont1(28, vmrJoin({fontGroup(1), fontGroup(2)})),
        vmrField(0xA6AF, vmrJoin({vmrHex("0000 0960 0960 002FD0 003DE0 000000"), vmrTriplet(0x47, vmrHex("FF"))})),
        vmrField(0xA69B, vmrHex("0101 03F0 03F0 1000 2000 0000")),
        vmrField(0xA9C9, vmrEbcdic("AEG1    ")),
    }));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ((std::vector<std::string>{kBegin, kFonts, kPage, kText, kBegin}), titlesOf(*group));
    // The name was written in EBCDIC and padded to eight characters; it comes back translated and
    // without its padding.
    EXPECT_STREQ("AEG1", fieldAt(*group, 0)->getName());
    EXPECT_STREQ("AEG1", fieldAt(*group, 4)->getName());
    ASSERT_NE(nullptr, fieldAt(*group, 0)->getTripletList());
    EXPECT_EQ(1, fieldAt(*group, 0)->getTripletList()->getCount());

    auto* mcf = static_cast<zor::afp::MapCodedFont1*>(fieldAt(*group, 1));
    EXPECT_EQ(28, mcf->getRepeatingGroupLength());
    // Ids 1 and 2 are also the positions of the two groups, so this loop cannot tell a lookup by
    // id from one by position. The 30-byte case of the next test can: its only group has id 5.
    for (unsigned char id : {1, 2}) {
        SCOPED_TRACE(id);
        // getNthMappedRes hands out a record the caller has to delete, or null when the id is not
        // found.
        std::unique_ptr<zor::afp::_MappedResInfo> info(group->getNthMappedRes(id));
        ASSERT_NE(nullptr, info);
        EXPECT_STREQ("X0GT10", info->codedFontName);
        EXPECT_STREQ("C0GT10", info->characterSetName);
        EXPECT_STREQ("T1V10500", info->codePageName);
        EXPECT_EQ(28, mcf->getRepeatingGroup(id)->getGroupLength()); // no rotation
    }

    zor::afp::PageDescriptor* page = group->getPageDescriptor();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ((std::vector<int>{0, 0, 2400, 2400, 12240, 15840}),
              (std::vector<int>{page->getXUnitBase(), page->getYUnitBase(), page->getXUnits(), page->getYUnits(),
                                page->getXExtent(), page->getYExtent()}));
    ASSERT_NE(nullptr, page->getTripletList());
    EXPECT_EQ(1, page->getTripletList()->getCount());

    zor::afp::PresentationTextDescriptor* text = group->getPresentationTextDescriptor();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ((std::vector<int>{1, 1, 1008, 1008, 4096, 8192}),
              (std::vector<int>{text->getXUnitBase(), text->getYUnitBase(), text->getXUnits(), text->getYUnits(),
                                text->getXExtent(), text->getYExtent()}));
}

TEST_F(zorAFPAEGParserTest, FontGroupsByLengthAndLocalId)
{
    std::string log = vmrOpenLog(path("run.log"), "2,");
    struct
    {
        const char* what;
        vmrBytes field;
        std::vector<unsigned char> found, notFound;
        // 0 means the rotation is not checked. A case with a rotation must list at least one found
        // id, since the check looks up found[0].
        unsigned short rotation; // of the first found
    } cases[] = {
        {"28 bytes", mapCodedFont1(28, vmrJoin({fontGroup(1), fontGroup(2)})), {1, 2}, {3}, 0},
        {"30 bytes with rotation", mapCodedFont1(30, fontGroup(5, "2D00")), {5}, {}, 0x2D00},
        {"31 bytes: invalid", mapCodedFont1(31, vmrJoin({fontGroup(1), vmrHex("000000")})), {}, {1}, 0},
        {"a group cut short", mapCodedFont1(28, vmrJoin({fontGroup(1), vmrHex("02 00 00")})), {1}, {2}, 0},
        {"ids the table takes and refuses",
         mapCodedFont1(28, vmrJoin({fontGroup(0x7F), fontGroup(0xFE), fontGroup(0x00), fontGroup(0x80),
                                    fontGroup(0xFF)})),
         {0x7F, 0xFE},
         {0x00, 0x80, 0xFF},
         0},
    };
    // The 31-byte case really supplies 31 bytes (28 and 3 zeros), so it is the length itself that
    // is refused, not a shortage of data. In the cut-short case 3 of the 28 bytes of group 2 are
    // there: group 1 stays usable and group 2 is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = readGroup(c.field);
        ASSERT_NE(nullptr, group);
        // Even with an invalid length or a broken group the Map Coded Font field stays in the
        // group's list; only its fonts cannot be looked up.
        EXPECT_EQ((std::vector<std::string>{kBegin, kFonts, kBegin}), titlesOf(*group));
        for (unsigned char id : c.found) {
            std::unique_ptr<zor::afp::_MappedResInfo> info(group->getNthMappedRes(id));
            EXPECT_NE(nullptr, info) << (int)id;
        }
        for (unsigned char id : c.notFound) {
            std::unique_ptr<zor::afp::_MappedResInfo> info(group->getNthMappedRes(id));
            EXPECT_EQ(nullptr, info) << (int)id;
        }
        if (c.rotation != 0) {
            std::unique_ptr<zor::afp::_MappedResInfo> info(group->getNthMappedRes(c.found[0]));
            EXPECT_EQ(c.rotation, info->characterRotation);
        }
    }
    // Closed before the file is read back, so that everything logged has reached it.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Repeating Group Length: 0x1F (31) <Invalid>")) << text;
    EXPECT_NE(std::string::npos, text.find("Character Rotation: 0x2D00 (11520)")) << text;
}

// Overlays and text control are read for the log only; a field the group
// does not take is skipped, and reading goes on to the EAG.
TEST_F(zorAFPAEGParserTest, FieldsReadAndDropped)
{
    // Each repeating group starts with a two-byte length that counts itself: X'0012' is 2 + 4 + 12
    // = 18 and X'0006' is 2 + 4. The cut-short case below announces X'0040', 64 bytes, and
    // supplies only three more.
    const vmrBytes overlays = vmrField(
        0xABD8, vmrJoin({vmrHex("0012"), vmrTriplet(0x24, vmrHex("02 01")),
                         vmrTriplet(0x02, vmrJoin({vmrHex("84 00"), vmrEbcdic("O1OVL   ")})), vmrHex("0006"),
                         vmrTriplet(0x24, vmrHex("02 02"))}));
    struct
    {
        const char* what;
        vmrBytes fields;
    } cases[] = {
        {"nothing", {}},
        {"map page overlay", overlays},
        {"overlay groups cut short", vmrField(0xABD8, vmrHex("0040 04 24 02"))},
        {"composed text control", vmrField(0xA79B, vmrHex("0000 0000 0000 0000 2D00"))},
        {"a damaged text control", vmrField(0xA79B, vmrHex("0001 0000 0000 0000 2D00"))},
        {"a format 2 map coded font", vmrField(0xAB8A, vmrHex("000C 0C02 8600 C3F0C7E3F1F0"))},
        {"a format 2 text descriptor", vmrField(0xB19B, vmrHex("0000 0960 0960 000960 000960 0000"))},
    };
    vmrOpenLog(path("run.log"), "1,2,3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = readGroup(c.fields);
        ASSERT_NE(nullptr, group);
        // Just the begin and the end field remain, which also shows that reading went on to the
        // end field after the dropped one.
        EXPECT_EQ((std::vector<std::string>{kBegin, kBegin}), titlesOf(*group));
        EXPECT_EQ(nullptr, group->getPageDescriptor());
    }
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
}

// Values a short descriptor lacks: unit bases X'FF', the rest 0.
TEST_F(zorAFPAEGParserTest, ShortDescriptorsTakeTheirDefaults)
{
    struct
    {
        const char* data;
        // In the order X and Y unit base, X and Y units, X and Y extent.
        std::vector<int> values;
    } cases[] = {
        {"", {0xFF, 0xFF, 0, 0, 0, 0}},
        {"00 01 09", {0, 1, 0, 0, 0, 0}},
        {"00 00 0960 0960 00 2F", {0, 0, 2400, 2400, 0, 0}},
        {"00 00 0960 0960 002FD0 003DE0 00", {0, 0, 2400, 2400, 12240, 15840}},
    };
    // A value that is only partly there counts as missing: the lone 09 is half of the X units and
    // gives 0, and 00 2F is two of the three bytes of the X extent and gives 0 too. The last case
    // has a thirteenth byte after the complete twelve, which changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        auto group = readGroup(vmrField(0xA6AF, vmrHex(c.data)));
        ASSERT_NE(nullptr, group);
        zor::afp::PageDescriptor* page = group->getPageDescriptor();
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(c.values, (std::vector<int>{page->getXUnitBase(), page->getYUnitBase(), page->getXUnits(),
                                              page->getYUnits(), page->getXExtent(), page->getYExtent()}));
    }
}

TEST_F(zorAFPAEGParserTest, NoGroupWithoutArgumentsOrEnd)
{
    feed(vmrJoin({vmrField(0xA8C9), vmrField(0xA9C9)}));
    zorStructuredField* bag = parser().getSFIBlock();
    EXPECT_EQ(nullptr, parser().parse(nullptr, &triplets));
    EXPECT_EQ(nullptr, parser().parse(bag, nullptr));
    // Nothing was read: the EAG is still next.
    EXPECT_EQ(0xA9C9u, parser().getSFIBlock()->getSFTypeID());

    // The input ends before the EAG: the end of the input goes to the
    // caller, with no group.
    feed(vmrJoin({vmrField(0xA8C9), mapCodedFont1(28, fontGroup(1))}));
    bag = parser().getSFIBlock();
    // Declared outside the try so that a group returned against expectation is still freed below;
    // deleting null does nothing.
    ActiveEnvironmentGroup* group = nullptr;
    try {
        group = parser().parse(bag, &triplets);
        ADD_FAILURE() << "the input ended before the EAG";
    } catch (zorException* e) {
        // Exceptions are thrown as pointers, so whoever catches one deletes it.
        delete e;
    }
    delete group;
}

TEST_F(zorAFPAEGParserTest, RepeatingGroupTripletsOfTheCurrentField)
{
    feed(vmrField(0xABD8, vmrJoin({vmrHex("0006"), vmrTriplet(0x24, vmrHex("02 01"))})));
    parser().getSFIBlock();
    // Without a triplet parser (none before the first parse): nothing.
    EXPECT_EQ(nullptr, parser().parseAndGetRepeatingGroupTriplets());

    feed(vmrJoin({vmrField(0xA8C9), vmrField(0xA9C9)}));
    // This parse is what gives the parser its triplet parser; the call below has no argument to
    // pass one.
    std::unique_ptr<ActiveEnvironmentGroup> group(parser().parse(parser().getSFIBlock(), &triplets));
    // Three groups: X'0009' is 2 + 4 + 3 with two triplets, X'0002' holds nothing but its own
    // length, X'0006' is 2 + 4 with one. The empty group must be stepped over without ending the
    // walk, and the triplets of all groups come back in one flat list.
    feed(vmrField(0xABD8, vmrJoin({vmrHex("0009"), vmrTriplet(0x24, vmrHex("02 01")), vmrTriplet(0x47, vmrHex("FF")),
                                   vmrHex("0002"), vmrHex("0006"), vmrTriplet(0x24, vmrHex("02 02"))})));
    // Makes the overlay field the current one, which is where parseAndGetRepeatingGroupTriplets
    // reads from.
    parser().getSFIBlock();
    std::unique_ptr<zor::DLinkedList<zor::afp::Triplet>> list(parser().parseAndGetRepeatingGroupTriplets());
    ASSERT_NE(nullptr, list);
    std::vector<int> types;
    for (auto* n = list->getFirst(); n != nullptr; n = n->getNextNode()) {
        types.push_back(n->getInfo()->getType());
        // The triplets are freed one by one here, after their type is read; the unique_ptr looks
        // after the list itself.
        delete n->getInfo();
    }
    EXPECT_EQ((std::vector<int>{0x24, 0x47, 0x24}), types);
}

} // namespace
