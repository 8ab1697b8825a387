/*
 * Compares the bytes that structured fields and triplet repeating groups write with hex tables.
 * Each test builds its object, hands it triplets through addTriplet, writes into a memory stream
 * and checks the hex text. Length bytes cover the triplets, so the size limit shows up when a
 * triplet is added, before anything is written.
 */
#include <gtest/gtest.h>

#include <string>

#include "BeginEnd.h"
#include "Error.h"
#include "StructuredField.h"
#include "Triplet.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

class StructuredFieldTest : public afpWriterTest
{
};

TEST_F(StructuredFieldTest, APlainFieldWritesItsDataOnly)
{
    StructuredField field;
    // A complete field by itself: its first two bytes, 00 08, already give its length of 8. The
    // name and triplet set below leave no trace in the output, and a null pointer or a size of 0
    // leaves the earlier data in place.
    vmrBytes ready = vmrHex("00 08 D3 EE EE 00 00 00");
    field.setData(ready.data(), ready.size());
    field.setData(nullptr, 4); // keeps the data
    field.setData(ready.data(), 0);
    field.setName("IGNORED");
    field.addTriplet(new FQNTriplet(1, "NOT WRITTEN"));
    struct Case
    {
        // Of the values tried, only 1 puts X'5A' in front; 2 writes the same bytes as 0.
        unsigned short flags;
        const char* hex;
    } cases[] = {{0, "00 08 D3 EE EE 00 00 00"}, {1, "5A 00 08 D3 EE EE 00 00 00"}, {2, "00 08 D3 EE EE 00 00 00"}};
    for (const Case& c : cases)
    {
        afpMemoryOut out;
        EXPECT_EQ(0, field.write(&out.stream, c.flags, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
    }
    EXPECT_EQ(-1, field.write(nullptr, 1, nullptr));
}

TEST_F(StructuredFieldTest, TripletsCountInTheLengthInTheOrderAdded)
{
    // An 18-byte template, its own 10-byte triplet and one of 12 bytes.
    BeginResource field("RES1", 0xFB);
    field.addTriplet(new FQNTriplet(0x01, "ABCDEFGH"));
    field.addTriplet(nullptr);
    afpMemoryOut out;
    EXPECT_EQ(0, field.write(&out.stream, 0, nullptr));
    // 18 + 12 + 10 = 40 bytes, X'28'. The added triplet comes before the field's own one, and the
    // null triplet adds nothing.
    EXPECT_EQ(afpHexOf("00 28 D3 A8 CE 00 00 00 D9 C5 E2 F1 40 40 40 40 00 00"
                       " 0C 02 01 00 C1 C2 C3 C4 C5 C6 C7 C8"
                       " 0A 21 FB 00 00 00 00 00 00 00"),
              afpHexText(out.bytes()));
}

TEST_F(StructuredFieldTest, AFieldPastTheLengthLimitIsRefused)
{
    BeginResource field("BIG", 0xFB);
    std::string name(250, 'N');
    int added = 0;
    zor::Error* refused = nullptr;
    try
    {
        // A 250-character name makes a triplet of 254 bytes. After 128 of them the field has 18 +
        // 32512 = 32530 bytes, and one more would make 32784. The throw skips the increment, so
        // added counts accepted triplets only.
        for (; added < 200; added++)
            field.addTriplet(new FQNTriplet(0x01, name.c_str()));
    }
    catch (zor::Error* e)
    {
        refused = e;
    }
    ASSERT_NE(nullptr, refused);
    EXPECT_STREQ("E001: Error while writing file \"Begin Resource BIG: 32784 bytes, past the field limit of 32767\"",
                 refused->getErrorMsg());
    delete refused;
    EXPECT_EQ(128, added);
    EXPECT_EQ(18 + 128 * 254, field.getTotalLength());
    // With its own 10-byte triplet the field stays below the limit, and its
    // length bytes say so without wrapping.
    afpMemoryOut out;
    EXPECT_EQ(0, field.write(&out.stream, 0, nullptr));
    vmrBytes written = out.bytes();
    ASSERT_EQ(18u + 128 * 254 + 10, written.size());
    // 32530 + 10 = 32540, which is X'7F1C'.
    EXPECT_EQ("7F 1C", afpHexText(vmrBytes(written.begin(), written.begin() + 2)));
    EXPECT_EQ(afpHexOf("0A 21 FB 00 00 00 00 00 00 00"), afpHexText(vmrBytes(written.end() - 10, written.end())));

    TripletRepeatingGroup group;
    zor::Error* groupRefused = nullptr;
    try
    {
        for (int i = 0; i < 200; i++)
            group.addTriplet(new FQNTriplet(0x01, name.c_str()));
    }
    catch (zor::Error* e)
    {
        groupRefused = e;
    }
    ASSERT_NE(nullptr, groupRefused);
    delete groupRefused;
    // 2 + 32512 = 32514; another triplet would make 32768, more than a signed 16-bit number holds.
    EXPECT_EQ(2 + 128 * 254, group.getLength());
}

TEST_F(StructuredFieldTest, ATripletRepeatingGroupIsALengthAndItsTriplets)
{
    TripletRepeatingGroup group;
    afpMemoryOut empty;
    EXPECT_EQ(-1, group.write(&empty.stream, 1, nullptr));
    EXPECT_TRUE(empty.bytes().empty());
    group.addTriplet(new RLITriplet(5, 1));
    group.addTriplet(new RLITriplet(5, 2));
    group.addTriplet(new RLITriplet(2, 3));
    group.addTriplet(nullptr);
    afpMemoryOut out;
    EXPECT_EQ(0, group.write(&out.stream, 1, nullptr)); // no X'5A' in a group
    // Two length bytes and three triplets of 4 bytes make 14, X'0E'; the null triplet is not
    // counted.
    EXPECT_EQ(afpHexOf("00 0E 04 24 05 01 04 24 05 02 04 24 02 03"), afpHexText(out.bytes()));
    EXPECT_EQ(-1, group.write(nullptr, 0, nullptr));
}

} // namespace
