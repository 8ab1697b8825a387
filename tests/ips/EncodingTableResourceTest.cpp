/*
 * Checks the slot table that maps character codes to glyph entries, together with the two strings
 * kept beside it. The tests fill slots through setInfo, which answers 0 when stored and -1 when
 * refused, and read the entries back through the raw table pointer. Entries belong to the table,
 * so a pointer read from a slot is good only until that slot is filled again.
 */
#include <gtest/gtest.h>

#include <string>

#include "EncodingTableResource.h"

using namespace de::tovi::ips;

namespace {

TEST(EncodingTableResourceTest, SetInfoFillsSlotsInsideTheTableOnly)
{
    EncodingTableResource table(256);
    EXPECT_EQ(256, table.getEncondingTableLength());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(nullptr, table.getEncondingTable()[i]);

    // The cast passes the code as one byte, which can reach slot 255 at most; the refusal of 256
    // below therefore needs an unsigned int.
    EXPECT_EQ(0, table.setInfo(static_cast<unsigned char>(255), 0, "A", 36, false));
    const _EncTable* entry = table.getEncondingTable()[255];
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(255u, entry->code);
    EXPECT_STREQ("A", entry->glyphName);
    EXPECT_EQ(36, entry->glyphId);
    EXPECT_FALSE(entry->custom);
    EXPECT_EQ(-1, entry->reserved);
    EXPECT_EQ(-1, table.setInfo(256u, 0, "B", 37, true));

    // A filled slot takes the new entry; the old one is freed.
    EXPECT_EQ(0, table.setInfo(255u, 0, nullptr, 40, true));
    // Fetched again because the refill freed the entry that the old pointer named.
    entry = table.getEncondingTable()[255];
    EXPECT_STREQ("", entry->glyphName);
    EXPECT_EQ(40, entry->glyphId);
    EXPECT_TRUE(entry->custom);

    // Glyph names keep their first 255 characters.
    const std::string longName(300, 'g');
    EXPECT_EQ(0, table.setInfo(0u, 0, longName.c_str(), 1, false));
    EXPECT_EQ(longName.substr(0, 255), table.getEncondingTable()[0]->glyphName);
}

TEST(EncodingTableResourceTest, TablesOfNoLengthHaveNoSlots)
{
    for (int length : {0, -5}) {
        EncodingTableResource table(length);
        EXPECT_EQ(nullptr, table.getEncondingTable());
        // The length is reported as given, even -5, so code that walks the slots must check the
        // table pointer too.
        EXPECT_EQ(length, table.getEncondingTableLength());
        EXPECT_EQ(-1, table.setInfo(static_cast<unsigned char>(0), 0, "A", 1, false));
        EXPECT_EQ(-1, table.setInfo(0u, 0, "A", 1, false));
    }
}

TEST(EncodingTableResourceTest, NamesAreOwnedCopies)
{
    EncodingTableResource table(1);
    EXPECT_EQ(nullptr, table.getName());
    std::string name = "Custom";
    table.setName(name.c_str());
    table.setBaseEnconding("WinAnsiEncoding");
    // Changing the caller's buffer after the call shows that the table kept its own copy.
    name[0] = 'X';
    EXPECT_STREQ("Custom", table.getName());
    EXPECT_STREQ("WinAnsiEncoding", table.getBaseEnconding());
    table.setBaseEnconding(nullptr);
    EXPECT_EQ(nullptr, table.getBaseEnconding());
}

} // namespace
