// The generic INI reader: section lookup, single entries, value lists and
// whole sections.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "vmrIniTest.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorIniParser.h"
#include "zorLinkedList.h"

using ::testing::HasSubstr;

namespace {

class IniParserTest : public vmrIniFolderTest {
protected:
    void SetUp() override
    {
        // The base prepares the folder first, because write puts the INI file there.
        vmrIniFolderTest::SetUp();
        write("[Settings]\n"
              "  Key One  =  a , ,b;c  \n"
              "Key One=second\n"
              "Empty=\n"
              "Lead=,x\n"
              "NoValue\n"
              "; Key Two=commented\n"
              "   [Inner]\n"
              "Key Two=after indented head\n"
              "[ Spaced ]\n"
              "x=1\n"
              "[List]\n"
              "a, b ,c\n"
              ";comment\n"
              "   ;indented comment\n"
              ",lead\n"
              "d,,e\n"
              "[last]\n"
              "k=v");
    }
};

// Takes over the array returned by the parser and turns null into "(null)", so a missing value can
// be compared like any text. The returned string is built before owned frees the array.
std::string text(char* t)
{
    std::unique_ptr<char[]> owned(t);
    return owned ? owned.get() : "(null)";
}

TEST_F(IniParserTest, SingleEntriesAndValueLists)
{
    zorIniParser parser;
    EXPECT_EQ(parser.open(), nullptr);
    vmrConsoleCapture console;
    // Section and key match without regard to case, and the first of the two Key One lines wins.
    // The value is cut at the separator and trimmed, so "a , ,b;c" gives "a".
    EXPECT_EQ(text(parser.readSingleEntry("SETTINGS", "key one", ',')), "a");
    EXPECT_EQ(text(parser.readSingleEntry("Settings", "Key One", ';')), "a , ,b");
    EXPECT_EQ(text(parser.readSingleEntry("Settings", "Empty", ',')), "(null)");
    // The first field of ",x" is empty, and an empty field is returned as null, just like an entry
    // with no value.
    EXPECT_EQ(text(parser.readSingleEntry("Settings", "Lead", ',')), "(null)");
    EXPECT_EQ(text(parser.readSingleEntry("Settings", "NoValue", ',')), "(null)");
    // An indented [Inner] does not start a section, so the key after it still belongs to Settings.
    // The commented line with the same key is passed over.
    EXPECT_EQ(text(parser.readSingleEntry("Settings", "Key Two", ',')), "after indented head");
    // The last line of the file has no line end and must still be read.
    EXPECT_EQ(text(parser.readSingleEntry("last", "k", ',')), "v");
    // Blanks inside the brackets are part of the name, so "[ Spaced ]" does not match. This call
    // reports the failure on the console and returns null.
    EXPECT_EQ(text(parser.readSingleEntry("Spaced", "x", ',')), "(null)");
    EXPECT_THAT(console.text(), HasSubstr("E105: [Spaced] section not found in the INI file (velmora.ini)."));

    std::unique_ptr<zorLinkedList<char> > list(parser.getKeyValuesList("Settings", "Key One", ','));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_STREQ(list->getElementAt(0), "a");
    // Unlike a single entry, a list keeps an empty field in the middle as an empty string.
    EXPECT_STREQ(list->getElementAt(1), "");
    EXPECT_STREQ(list->getElementAt(2), "b;c");
    parser.close();
}

TEST_F(IniParserTest, WholeSections)
{
    zorIniParser parser;
    parser.open();
    std::unique_ptr<zorLinkedList<zorLinkedList<char> > > section(parser.getSection("Settings", ','));
    ASSERT_TRUE(section);
    // The five entries are both Key One lines, Empty, Lead and Key Two.
    ASSERT_EQ(section->getCount(), 5);  // the line without '=' adds nothing
    EXPECT_STREQ(section->getElementAt(0)->getElementAt(0), "Key One");
    // Each inner list starts with the key: Key One plus the values "a", "" and "b;c" makes 4.
    EXPECT_EQ(section->getElementAt(0)->getCount(), 4);

    // Returns an array of SECTION_LIST_SLOTS pointers, which the caller frees together with its
    // lists. A comment at the start of a line takes no slot, so "d,,e" lands in slot 3.
    zorLinkedList<char>** lines = parser.getSectionList("List", ',');
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(lines[0], nullptr);
    EXPECT_EQ(lines[0]->getCount(), 3);
    EXPECT_STREQ(lines[0]->getElementAt(1), "b");
    EXPECT_EQ(lines[1], nullptr);  // the indented comment keeps its slot
    EXPECT_EQ(lines[2], nullptr);  // a line starting with ','
    ASSERT_NE(lines[3], nullptr);
    EXPECT_EQ(lines[3]->getCount(), 1);  // an empty field ends the list
    EXPECT_EQ(lines[4], nullptr);
    // Null slots can lie between used ones, so the loop runs over the full array instead of
    // stopping at the first null.
    for (int i = 0; i < zorIniParser::SECTION_LIST_SLOTS; ++i)
        delete lines[i];
    delete[] lines;
}

TEST_F(IniParserTest, LinesInOrderAndSectionErrors)
{
    zorIniParser parser;
    parser.open();
    EXPECT_STREQ(parser.readFirstLine(), "[Settings]");
    // Lines come back trimmed at both ends, with the blanks inside them kept.
    EXPECT_STREQ(parser.readNextLine(), "Key One  =  a , ,b;c");
    EXPECT_STREQ(parser.getCurrentLineBuffer(), "Key One  =  a , ,b;c");
    while (parser.readNextLine() != nullptr) {
    }
    EXPECT_EQ(parser.getCurrentLineBuffer(), nullptr);

    vmrConsoleCapture console;
    try {
        // Here a missing section is thrown as a pointer, which the catcher has to delete.
        parser.isSectionFound("Missing");
        FAIL() << "no exception";
    } catch (zorException* e) {
        EXPECT_EQ(e->getErrorCode(), 105);
        delete e;
    }
    // The search works although the loop above has read to the end of the file. It leaves the
    // reader just after the section head, so readLine gives the first line of the section.
    EXPECT_TRUE(parser.isSectionFound("list"));
    EXPECT_STREQ(parser.readLine(), "a, b ,c");
}

TEST_F(IniParserTest, FileNameWithFolder)
{
    zorIniParser parser;
    // The name is split after the last slash, and the folder part keeps that slash.
    parser.setINIFileName("/opt/x/my.ini");
    EXPECT_STREQ(parser.getINIFileName(), "my.ini");
    EXPECT_STREQ(parser.getINIFilePath(), "/opt/x/");
    // A folder given without a final slash gets one added.
    parser.setINIFilePath("/etc");
    EXPECT_STREQ(parser.getINIFilePath(), "/etc/");
    // Set to their own texts, both stay (the old text goes after the copy).
    parser.setINIFilePath(parser.getINIFilePath());
    parser.setINIFileName(parser.getINIFileName());
    EXPECT_STREQ(parser.getINIFilePath(), "/etc/");
    EXPECT_STREQ(parser.getINIFileName(), "my.ini");
    EXPECT_EQ(parser.getType(), 1);
}

} // namespace
