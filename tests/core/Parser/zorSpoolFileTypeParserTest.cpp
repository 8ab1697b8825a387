// The line-data spool file type: its INI section and the "def" phrase.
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
#include "zorLinkedList.h"
#include "zorSpoolFileType.h"
#include "zorSpoolFileTypeParser.h"

using ::testing::HasSubstr;

namespace {

// Each test writes an INI file through writeWithType, then calls parse, which runs a fresh parser
// on section LD1 and hands back three things together: the record, the thrown error code and the
// console text. A refused section therefore shows as a null record with a nonzero code, and the
// tests need no try blocks of their own.
class SpoolFileTypeParserTest : public vmrIniFolderTest {
protected:
    // An INI file whose [Settings] name the spool file type section LD1.
    void writeWithType(const std::string& text) { write("[Settings]\nSpoolFileType=LD1\n" + text); }
    // Parses [LD1]; the record, or null with the error code and console text.
    std::unique_ptr<zorSpoolFileType> parse(int& code, std::string& console)
    {
        // The capture starts before the parser is built, so text printed at any point up to the
        // read of capture.text() is collected.
        vmrConsoleCapture capture;
        code = 0;
        std::unique_ptr<zorSpoolFileType> record;
        zorSpoolFileTypeParser parser;
        try {
            // The unique_ptr takes over the raw pointer that parse returns. When parse throws,
            // reset is not reached and record stays null.
            record.reset(parser.parse("LD1"));
        } catch (zorException* e) {
            // The exception is thrown as a pointer, so this handler owns it: the code has to be
            // read before the delete.
            code = e->getErrorCode();
            delete e;
        }
        console = capture.text();
        return record;
    }
};

// One def phrase with its expected outcome. For a nonzero code the five columns after message are
// not looked at, so those rows fill them with zeros.
struct DefCase {
    const char* def;
    int code;             // 0: parsed
    const char* message;  // the error text, or null
    int type;
    int format;
    int length;
    bool trc;
    bool cc;
};

// The rows fix how the fields after the record format are read. With LF the length may be left
// out: in "ASA,500,LF,on" the fourth field is the TRC switch and the length becomes 512. With
// FIXED it may not, so "ASA,500,FIXED,on" fails on the length instead of taking "on" as TRC. Case
// and blanks around the commas do not matter.
const DefCase kDefCases[] = {
    {"ASA,500,LF", 0, nullptr, 1, 5, 512, false, false},
    {"asa,500,LF,on", 0, nullptr, 1, 5, 512, true, false},
    {"ASA,500,FIXED,133,on,off", 0, nullptr, 1, 1, 133, true, false},
    {"sf, ASCII , crlf", 0, nullptr, 10, 6, 512, false, false},
    {"ASA,500,FIXED,on", 111, "E111: [LD1] Section: DEF phrase: Missing or invalid Record Length parameter", 0, 0, 0,
     false, false},
    {"ASA,500,FIXED", 111, "E111: [LD1] Section: DEF phrase: Missing or invalid Record Length parameter", 0, 0, 0,
     false, false},
    {"0x,500,LF", 111, "Missing or invalid Carriage Control Type parameter", 0, 0, 0, false, false},
    {"0xG1,500,LF", 111, "Missing or invalid Carriage Control Type parameter", 0, 0, 0, false, false},
    {"XYZ,500,LF", 111, "Missing or invalid Carriage Control Type parameter", 0, 0, 0, false, false},
    {"ASA", 111, "Missing or invalid Code page parameter", 0, 0, 0, false, false},
    {"ASA,500,TAPE", 111, "Missing or invalid Record Format parameter", 0, 0, 0, false, false},
    {"ASA,500,LF,yes", 111, "Missing or invalid TRC parameter", 0, 0, 0, false, false},
    {"ASA,500,LF,on,maybe", 111, "Missing or invalid CC parameter", 0, 0, 0, false, false},
    // A length beyond the int range is refused, not cut (4294967429 would be 133).
    {"ASA,500,FIXED,4294967429,on", 111, "Missing or invalid Record Length parameter", 0, 0, 0, false, false},
    {"ASA,500,LF,4294967429", 111, "Missing or invalid Record Length parameter", 0, 0, 0, false, false},
};

TEST_F(SpoolFileTypeParserTest, DefPhrase)
{
    for (const DefCase& c : kDefCases) {
        SCOPED_TRACE(c.def);
        writeWithType(std::string("[LD1]\ndef=") + c.def + "\nbody=INVOICE,LETTER\n");
        int code;
        std::string console;
        std::unique_ptr<zorSpoolFileType> record = parse(code, console);
        EXPECT_EQ(code, c.code);
        // A refused phrase has no record to look at, so the round ends after the code, the null
        // record and the message are checked.
        if (c.code != 0) {
            EXPECT_EQ(record, nullptr);
            EXPECT_THAT(console, HasSubstr(c.message));
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->getName(), "LD1");
        // The argument points into the record's own name. A setter that released the old text
        // before copying the new one would read freed memory here.
        record->setName(record->getName());  // its own text: kept
        EXPECT_STREQ(record->getName(), "LD1");
        EXPECT_EQ(record->getType(), c.type);
        EXPECT_EQ(record->getRecordFormat(), c.format);
        EXPECT_EQ(record->getRecordLength(), c.length);
        EXPECT_EQ(record->hasTRC(), c.trc);
        EXPECT_EQ(record->hasCC(), c.cc);
        ASSERT_NE(record->getDocType(), nullptr);
        EXPECT_EQ(record->getDocType()->getCount(), 2);
    }
}

// An odd number of hex digits is filled with a zero on the right: 0xABC gives the two bytes AB and
// C0, not 0A and BC.
TEST_F(SpoolFileTypeParserTest, HexadecimalIdentifier)
{
    writeWithType("[LD1]\ndef=0xABC,500,RDW\nbody=X\n");
    int code;
    std::string console;
    std::unique_ptr<zorSpoolFileType> record = parse(code, console);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getType(), zorSpoolFileType::CC_HEXID);
    // An assertion that stops the test, because the next lines index both bytes.
    ASSERT_EQ(record->getHexIdCCLength(), 2);
    EXPECT_EQ(record->getHexIdCC()[0], 0xAB);
    EXPECT_EQ(record->getHexIdCC()[1], 0xC0);
}

TEST_F(SpoolFileTypeParserTest, SectionKeys)
{
    struct Case {
        const char* section;
        int code;
        const char* message;
    };
    // The missing [LD1] prints E105, yet the code thrown is 156, the same as for a section without
    // def; the printed number and the thrown one can differ. The last row shows that a delimiter
    // makes indexrecord compulsory.
    const Case cases[] = {
        {"[LD1]\nbody=X\n", 156, "E156: [SPOOLFILETYPE] Section: DEF phrase: Missing Value"},
        {"[Other]\ndef=ASA,500,LF\n", 156, "E105: [LD1] section not found in the INI file (velmora.ini)."},
        {"[LD1]\ndef=ASA,500,LF\n", 110, "E110: [LD1] Section: BODY phrase: Missing value"},
        {"[LD1]\ndef=ASA,500,LF\nbody=X\ndelimiter=\";\"\n", 157,
         "E157: [SPOOLFILETYPE] Section: INDEXRECORD phrase: Missing Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        writeWithType(c.section);
        int code;
        std::string console;
        // This call fills code and console by reference, so it has to come before the two checks
        // that read them.
        EXPECT_EQ(parse(code, console), nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_THAT(console, HasSubstr(c.message));
    }

    // The complete section: the quotes around the delimiter are dropped, leaving ';', and of
    // NAME,ACCOUNT the record structure getter returns the first entry.
    writeWithType("[LD1]\ndef=ASA,500,LF\nbody=X\ndelimiter=\";\"\nindexrecord=NAME,ACCOUNT\npagerule=R1\n");
    int code;
    std::string console;
    std::unique_ptr<zorSpoolFileType> record = parse(code, console);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getRecordDelimiter(), ';');
    EXPECT_STREQ(record->getIndexRecordStructure(), "NAME");
    EXPECT_STREQ(record->getPageRuleSectionName(), "R1");
}

} // namespace
