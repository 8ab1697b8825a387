/*
 * Pins the bytes and answers of the AFP form map fields, from single position and copy count
 * fields up to a whole form map. A table pairs a builder with the expected hex and the answer of
 * write, and one test runs each row twice, without and with the X'5A' introducer. The other tests
 * look at state and order: which add and create calls are refused until a field exists or once its
 * rival does, and how a form map arranges its parts even when a medium map was added before
 * initialize.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "DocumentFields.h"
#include "FormMap.h"
#include "PagePosition.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

// One row of the byte table. The test calls make twice and deletes both results, so it has to
// build a fresh object on each call.
struct Case
{
    const char* what;
    std::function<zor::Writable*()> make;
    const char* hex;
    // What write answers, which is separate from what it writes: the rows with -2 still expect
    // bytes, such as the 9 of a PGP-2 without groups.
    int result;
};

PagePosition2* pgp2(short x, unsigned char flags, unsigned char pmcId)
{
    // The group's first byte counts itself: X'0A' when flags and id are both zero, X'0B' when one
    // of them is set, X'0C' with both. A negative X offset is not extended over its three bytes,
    // so -1 comes out as 00 FF FF.
    PagePosition2* field = new PagePosition2();
    field->addRepeatingGroup(x, 0, PagePosition2::ORIENTATION_90, PagePosition2::FRONT_SIDE, flags, pmcId);
    return field;
}

// The rotation medium map of the AFP output.
MediumMap* rotationMap()
{
    MediumMap* map = new MediumMap("PGROT090");
    // The field has to exist before its groups are added; without this call addPGP2RepeatingGroup
    // answers -1. The copy count below follows the same rule.
    map->createAndSetPagePosition2();
    map->addPGP2RepeatingGroup(0, 0, PagePosition2::ORIENTATION_90, PagePosition2::FRONT_SIDE, 0, 0);
    // PORTRAIT adds no triplet, so this field is 21 bytes long. Written alone such a descriptor
    // answers -2, yet the map that holds it answers 0.
    map->createAndSetMediumDescriptor(0, 0, 14400, 14400, 0, 0, 0, MediumOrientationTriplet::PORTRAIT);
    map->createAndSetMediumCopyCount();
    map->addMCCRepeatingGroup(1, 1, 1);
    map->createAndAddMediumModificationControl(1);
    return map;
}

const Case cases[] = {
    {"PGP-1", [] { return new PagePosition1(0x0102, 0x0304); }, "00 0E D3 AC CF 00 00 00 00 01 02 00 03 04", 0},
    {"PGP-2, one group at 90 degrees", [] { return pgp2(0, 0, 0); },
     "00 13 D3 B1 AF 00 00 00 00 0A 00 00 00 00 00 00 2D 00 00", 0},
    {"PGP-2, flags and id", [] { return pgp2(0, 1, 5); },
     "00 15 D3 B1 AF 00 00 00 00 0C 00 00 00 00 00 00 2D 00 00 01 05", 0},
    {"PGP-2, flags only", [] { return pgp2(0, 1, 0); }, "00 14 D3 B1 AF 00 00 00 00 0B 00 00 00 00 00 00 2D 00 00 01",
     0},
    {"PGP-2, id only", [] { return pgp2(0, 0, 5); }, "00 14 D3 B1 AF 00 00 00 00 0B 00 00 00 00 00 00 2D 00 00 05",
     0},
    {"PGP-2, X offset -1", [] { return pgp2(-1, 0, 0); },
     "00 13 D3 B1 AF 00 00 00 00 0A 00 FF FF 00 00 00 2D 00 00", 0},
    {"PGP-2 without groups", [] { return new PagePosition2(); }, "00 09 D3 B1 AF 00 00 00 00", -2},
    {"MCC (1, 1, 1)",
     [] {
         MediumCopyCount* field = new MediumCopyCount();
         field->addRepeatingGroup(1, 1, 1);
         return field;
     },
     "00 0E D3 A2 88 00 00 00 00 01 00 01 00 01", 0},
    {"MCC without groups", [] { return new MediumCopyCount(); }, "00 08 D3 A2 88 00 00 00", -2},
    {"MDD, no rotation",
     [] { return new MediumDescriptor(0, 0, 14400, 14400, 0x0102, 0x0304, 0x80, MediumOrientationTriplet::PORTRAIT); },
     "00 15 D3 A6 88 00 00 00 00 00 38 40 38 40 00 01 02 00 03 04 80", -2},
    {"MDD, landscape",
     [] { return new MediumDescriptor(1, 1, 1440, 1440, 0, 0, 0, MediumOrientationTriplet::LANDSCAPE); },
     "00 18 D3 A6 88 00 00 00 01 01 05 A0 05 A0 00 00 00 00 00 00 00 03 68 01", 0},
    {"MMC without keywords", [] { return new MediumModificationControl(1); }, "00 0A D3 A7 88 00 00 00 01 FF", 0},
    {"MMC, keywords in code order",
     [] {
         MediumModificationControl* field = new MediumModificationControl(2);
         // Keywords come out in code order, not call order, and a repeated code keeps its last
         // value: F1 02, 0E 03, F1 04 is written as 0E 03 F1 04.
         field->setKeyword(0xF1, 0x02);
         field->setKeyword(0x0E, 0x03);
         field->setKeyword(0xF1, 0x04);
         return field;
     },
     "00 0E D3 A7 88 00 00 00 02 FF 0E 03 F1 04", 0},
    {"End Document Environment Group", [] { return new EndDocumentEnvironmentGroup(); }, "00 08 D3 A9 C4 00 00 00", 0},
    {"TLE, bytes as given", [] { return new TagLogicalElement("\xC1\x5A", "\xC2", 1, 9); },
     "00 13 D3 A0 90 00 00 00 06 02 0B 00 C1 5A 05 36 00 00 C2", 0},
    {"Rotation medium map", [] { return rotationMap(); },
     "00 10 D3 A8 CC 00 00 00 D7 C7 D9 D6 E3 F0 F9 F0"
     " 00 13 D3 B1 AF 00 00 00 00 0A 00 00 00 00 00 00 2D 00 00"
     " 00 15 D3 A6 88 00 00 00 00 00 38 40 38 40 00 00 00 00 00 00 00"
     " 00 0E D3 A2 88 00 00 00 00 01 00 01 00 01"
     " 00 0A D3 A7 88 00 00 00 01 FF"
     " 00 10 D3 A9 CC 00 00 00 D7 C7 D9 D6 E3 F0 F9 F0",
     0},
};

class FormMapTest : public afpStreamTest
{
};

// Each field's bytes; with the introducer only the fields (not their
// groups or triplets) get an X'5A' each.
TEST_F(FormMapTest, FieldsWriteTheirBytes)
{
    for (const Case& c : cases)
    {
        std::unique_ptr<zor::Writable> field(c.make());
        afpMemoryOut out, with;
        EXPECT_EQ(c.result, field->write(&out.stream, 0, nullptr)) << c.what;
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes())) << c.what;
        // A second object is built so that nothing the first write left behind can affect the
        // comparison.
        std::unique_ptr<zor::Writable> again(c.make());
        again->write(&with.stream, 1, nullptr);
        EXPECT_EQ(afpFieldsOf(out.bytes(), false), afpFieldsOf(with.bytes(), true)) << c.what;
        // One extra byte per field: the rotation map is 96 bytes in six fields, hence 102 with
        // introducers.
        EXPECT_EQ(with.bytes().size(), out.bytes().size() + afpFieldsOf(out.bytes(), false).size()) << c.what;
    }
}

TEST_F(FormMapTest, RefusalsLeaveTheFieldsAsTheyWere)
{
    MediumMap map("M");
    EXPECT_EQ(-1, map.addPGP2RepeatingGroup(0, 0, PagePosition2::ORIENTATION_0, PagePosition2::FRONT_SIDE, 0, 0));
    EXPECT_EQ(-1, map.addMCCRepeatingGroup(1, 1, 1));
    EXPECT_EQ(0, map.createAndSetPagePosition2());
    // The two page position formats exclude each other: the one created first stays and the other
    // is refused, in either order.
    EXPECT_EQ(-1, map.createAndSetPagePosition1(1, 1));
    DocumentEnvironmentGroup group;
    EXPECT_EQ(0, group.createAndSetPagePosition1(1, 1));
    EXPECT_EQ(-1, group.createAndSetPagePosition2());
    EXPECT_EQ(nullptr, group.getPagePosition2());

    MediumCopyCount count;
    // Each group adds 6 bytes to the 8 of the introducer, so 128 of them make 776, and the refused
    // 129th must not change that length.
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(0, count.addRepeatingGroup(1, 1, 1));
    EXPECT_EQ(-1, count.addRepeatingGroup(1, 1, 1));
    EXPECT_EQ(8 + 6 * 128, count.getTotalLength());
    EXPECT_NE(std::string::npos, log.lines.find("\tMore than 128 repeating groups are not allowed in MCC"));

    ResFormMap form("F");
    EXPECT_EQ(nullptr, form.getDocumentEnvironmentGroup());
    EXPECT_EQ(-1, form.addMediumMap(nullptr));
    afpMemoryOut out;
    // Unlike a field without groups, which writes its introducer and answers -2, a form map with
    // nothing in it answers -1 and writes no byte.
    ResFormMap empty("E");
    EXPECT_EQ(-1, empty.write(&out.stream, 0, nullptr));
    EXPECT_TRUE(out.bytes().empty());
}

// Medium maps added before initialize still follow the environment group.
TEST_F(FormMapTest, AFormMapWritesBeginGroupMapsEnd)
{
    ResFormMap form("F1");
    form.addMediumMap(new MediumMap("A"));
    // The environment group exists only after this call; on a form map not yet initialized the
    // getter answers null.
    form.initialize();
    DocumentEnvironmentGroup* group = form.getDocumentEnvironmentGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(group, form.getDocumentEnvironmentGroup());
    form.addMediumMap(rotationMap());
    afpMemoryOut out;
    EXPECT_EQ(0, form.write(&out.stream, 1, nullptr));
    std::vector<unsigned> ids;
    for (const auto& f : afpFieldsOf(out.bytes(), true))
        ids.push_back(f.first);
    // Twelve fields: the form map's own pair around the environment group's pair, the pair of the
    // empty map A and the six of the rotation map.
    EXPECT_EQ((std::vector<unsigned>{0xD3A8CD, 0xD3A8C4, 0xD3A9C4, 0xD3A8CC, 0xD3A9CC, 0xD3A8CC, 0xD3B1AF, 0xD3A688,
                                     0xD3A288, 0xD3A788, 0xD3A9CC, 0xD3A9CD}),
              ids);
    std::vector<std::pair<unsigned, unsigned>> meant = afpFieldsOf(out.bytes(), true);
    expectWalks(out.bytes(), meant);
}

} // namespace
