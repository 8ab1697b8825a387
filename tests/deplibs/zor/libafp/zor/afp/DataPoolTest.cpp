/*
 * Tests the shared DataPool and the small helpers around it: code page translation in place,
 * filling of tables, output profile defaults, logger slots, string functions and stream results.
 * The pool is a singleton whose settings last until finalizeLibrary, after which getSingleton
 * gives a new pool with defaults. Pointers taken from the pool before that call must be fetched
 * again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DataPool.h"
#include "DataStream.h"
#include "Library.h"
#include "Logger.h"
#include "Utils.h"
#include "afpWriterTest.h"

namespace {

using zor::DataPool;
using zor::TranslationTable;

class DataPoolTest : public afpWriterTest
{
};

TEST_F(DataPoolTest, TheDefaultTablesTranslateBothWays)
{
    TranslationTable* table = DataPool::getSingleton()->getTranslationTable();
    struct Case
    {
        const char* ascii;
        const char* ebcdic;
    } cases[] = {
        {"41 42 20 31", "C1 C2 40 F1"}, // A, B, blank, 1
        {"61 7A 30 39", "81 A9 F0 F9"},
        {"E9 FC 40 5B", "51 DC 7C 4A"}, // code page 500: e acute, u umlaut, @, [
        {"B7", "27"}, // middle dot
    };
    for (const Case& c : cases)
    {
        // Translation overwrites this buffer, and the way back starts from its result, so a pair
        // must be right in both directions to pass.
        vmrBytes bytes = vmrHex(c.ascii);
        ASSERT_NE(nullptr, table->asciiToEBCDIC((char*)bytes.data(), (int)bytes.size()));
        EXPECT_EQ(afpHexOf(c.ebcdic), afpHexText(bytes)) << c.ascii;
        ASSERT_NE(nullptr, table->ebcdicToASCII((char*)bytes.data(), (int)bytes.size()));
        EXPECT_EQ(afpHexOf(c.ascii), afpHexText(bytes)) << c.ebcdic;
    }
    // Every byte has an entry; controls go to the blank of the other side.
    char one[] = {(char)0xFF, 0x0A, (char)0x85, 0x00};
    // The length counts the final 0x00, so translation does not stop at a null. Here it stays 00,
    // but in the other direction 0x00 becomes the blank 20, so a null does not survive a round
    // trip.
    table->asciiToEBCDIC(one, 4);
    EXPECT_EQ("DF 40 40 00", afpHexText(vmrBytes(one, one + 4)));
    char back[] = {(char)0xFF, 0x15, 0x27, (char)0xB3, 0x00};
    table->ebcdicToASCII(back, 5);
    EXPECT_EQ("20 20 B7 00 20", afpHexText(vmrBytes(back, back + 5)));
    // A null result means nothing was translated, here for a zero length and for a missing buffer.
    EXPECT_EQ(nullptr, table->asciiToEBCDIC(one, 0));
    EXPECT_EQ(nullptr, table->ebcdicToASCII(nullptr, 3));
    EXPECT_EQ(500, table->getActiveCPGID());
}

TEST_F(DataPoolTest, FillingATableTakesOneTo255Bytes)
{
    TranslationTable table;
    std::string ones(255, 'x');
    // Fills the table that asciiToEBCDIC reads. The 255 bytes cover entries 0 to 254, so FE gives
    // 78 and FF the blank 40.
    table.fillEBCDICTable(ones.data(), 255);
    char probe[] = {(char)0x00, (char)0xFE, (char)0xFF};
    table.asciiToEBCDIC(probe, 3);
    EXPECT_EQ("78 78 40", afpHexText(vmrBytes(probe, probe + 3))); // entry 255 the blank

    std::string many(256, 'y');
    table.fillASCIITable(many.data(), 256); // refused: unchanged
    table.fillASCIITable(nullptr, 10);
    char c1 = (char)0xC1;
    // C1 still gives 'A': a new table starts with the default mapping, and neither refused fill
    // touched it.
    table.ebcdicToASCII(&c1, 1);
    EXPECT_EQ('A', c1);
}

TEST_F(DataPoolTest, FinalizeGivesAFreshPoolWithDefaults)
{
    DataPool* pool = DataPool::getSingleton();
    // Three settings are moved off their defaults, so a pool that survived finalizeLibrary would
    // show below.
    pool->getOutputProfile()->setActiveComplianceLevel(zor::OutputProfile::MODCA_IS2);
    pool->getOutputProfile()->setSOCAColorEnabled(false);
    pool->getOutputProfile()->setAllowFullRangeOfColorsForGOCA(true);
    zor::initializeLibrary();
    // The global pointer and the pool share one composition; finalizeLibrary resets the global to
    // null.
    EXPECT_EQ(pool->getLoggerComposition(), zor::pmLogComposition);
    zor::finalizeLibrary();
    EXPECT_EQ(nullptr, zor::pmLogComposition);

    // Fetched again, because the old pool pointer must not be used after finalizeLibrary.
    zor::OutputProfile* profile = DataPool::getSingleton()->getOutputProfile();
    EXPECT_EQ(zor::OutputProfile::LEVEL_UNSET, profile->getActiveComplianceLevel());
    EXPECT_TRUE(profile->isSOCAColorEnabled());
    EXPECT_FALSE(profile->isForcePTIValueControlEnabled());
    EXPECT_FALSE(profile->isAllowFullRangeOfColorsForPTOCA());
    EXPECT_FALSE(profile->isAllowFullRangeOfColorsForGOCA());
    EXPECT_STREQ("Tovi AFP Library V1.1", zor::getVersion());
}

TEST_F(DataPoolTest, AttachedLoggersTakeTheirSlotByType)
{
    zor::FileLogger file1, file2;
    zor::ConsoleLogger console;
    DataPool* pool = DataPool::getSingleton();
    pool->attachLogger(&file1);
    // Attaching null changes neither slot.
    pool->attachLogger(nullptr);
    EXPECT_EQ(&file1, pool->getLoggerComposition()->getFileLogger());
    EXPECT_EQ(nullptr, pool->getLoggerComposition()->getConsoleLogger());
    // The same type takes the same slot, so file2 replaces file1, while the console logger goes
    // beside it.
    pool->attachLogger(&file2);
    pool->attachLogger(&console);
    EXPECT_EQ(&file2, pool->getLoggerComposition()->getFileLogger());
    EXPECT_EQ(&console, pool->getLoggerComposition()->getConsoleLogger());
    // Called while the three local loggers still exist, so the pool is gone before they are.
    zor::finalizeLibrary(); // the loggers stay their owner's
}

TEST_F(DataPoolTest, TextHelpers)
{
    char* old = zor::Utils::setMutator(nullptr, "XYZ", 0);
    // Copies at most the given length, 3 of the 6 characters, and ends the copy with a null.
    char* copy = zor::Utils::setMutator(old, "ABCDEF", 3); // frees old
    EXPECT_STREQ("ABC", copy);
    // A null source still frees the old text, which makes this the way to clear a member.
    EXPECT_EQ(nullptr, zor::Utils::setMutator(copy, nullptr, 0)); // frees copy
    EXPECT_EQ(nullptr, zor::Utils::setMutator(nullptr, "A", -1));

    const char* text = "Courier New";
    // The result points into the searched text and is no copy: "New" starts after the 8 characters
    // of "Courier ".
    EXPECT_EQ(text + 8, zor::String::subString(text, "New", true));
    const char* courier = "Courier";
    // The last argument asks for a match by case; with false, "courier" finds "Courier".
    EXPECT_EQ(courier, zor::String::subString(courier, "courier", false));
    EXPECT_EQ(nullptr, zor::String::subString(courier, "courier", true));
    EXPECT_EQ(text, zor::String::subString(text, "", true));
    EXPECT_EQ(nullptr, zor::String::subString("", "a", true));
    EXPECT_EQ(nullptr, zor::String::subString("ab", "abc", false));
}

TEST_F(DataPoolTest, AStreamWithoutCoreOrBytesWritesNothing)
{
    zor::DataStream none;
    EXPECT_EQ(-1, none.open());
    EXPECT_EQ(-1, none.write("ab", 2));
    afpMemoryOut out;
    EXPECT_EQ(0, out.stream.open());
    // The cast selects the overload for char data.
    EXPECT_EQ(-1, out.stream.write((const char*)nullptr, 2));
    EXPECT_EQ(-1, out.stream.write("ab", 0));
    EXPECT_EQ(0, out.stream.write("ab", 2));
    EXPECT_EQ(0, out.stream.close());
    // Only the accepted write left bytes; the two refused ones added nothing.
    EXPECT_EQ("61 62", afpHexText(out.bytes()));
}

} // namespace
