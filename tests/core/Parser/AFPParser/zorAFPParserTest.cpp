// The structured-field reader of the AFP parsers: field names, recovery after
// damaged fields, No Operation fields and the reports of the log.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPObject.h"
#include "zorAFPParser.h"
#include "zorAFPParserRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"

namespace
{
// Keeps the text of every No Operation field it is handed.
class NopRecorder : public zorAFPParser
{
public:
    // One entry per field handed in; a field that yields no record adds an empty string, so the
    // positions still match the input.
    std::vector<std::string> texts;
    // Lets the base class read the field, copies the text and frees the record. The caller's
    // pointer is set to null because the record is gone by then.
    void noOperation(_NoOperationData** out) override
    {
        _NoOperationData* data = nullptr;
        zorAFPParser::noOperation(&data);
        texts.push_back(data != nullptr ? data->text : "");
        delete data;
        if (out != nullptr)
            *out = nullptr;
    }
};

class zorAFPParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;

    // Reads every field of the bytes; the ids in order and what ended it.
    std::vector<unsigned int> readAll(zorAFPParser& parser, const vmrBytes& bytes, int* endCode)
    {
        // The stream reads straight from the caller's vector, which therefore has to stay alive
        // until the loop ends.
        zorIOStream in;
        in.open(const_cast<unsigned char*>(bytes.data()), (long)bytes.size());
        std::vector<unsigned int> ids;
        // The loop has no exit of its own: getSFIBlock ends it by throwing, at the end of the
        // input or when recovery fails. The ids collected before that are kept.
        zorException* end = vmrThrown([&] {
            for (;;)
                ids.push_back(parser.getSFIBlock(&in)->getSFTypeID());
        });
        *endCode = end != nullptr ? end->getErrorCode() : -1;
        delete end;
        return ids;
    }
};
} // namespace

TEST_F(zorAFPParserTest, FieldNames)
{
    // Ids are looked up without the class byte, so 0xA8A8 has a name and 0xD3A8A8 has none. -1 and
    // 0xFFFF must stay apart: cutting the id down to 16 bits would give both "Bad SF Type".
    struct
    {
        int id;
        const char* name;
    } cases[] = {
        {0xA8A8, "Begin Document"}, {0xD3A8A8, ""}, {0x80, "Set Extended Text Color"},
        {0xC3, "Character String"}, {0x83, "Character String CP"}, {0x02, ""},
        {0x05, ""}, {0xA8A9, ""}, {-1, ""}, {0xFFFF, "Bad SF Type"}, {0xFEF0, "Character String Extended"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, zorAFPParser::fetchSFINameASString(c.id)) << std::hex << c.id;
}

TEST_F(zorAFPParserTest, DamagedFieldsResynchronise)
{
    // Byte 0 is X'5A', bytes 1 and 2 are the length and byte 3 is the class X'D3', which is
    // overwritten. The data is all zeros so that the search for the next X'D3' cannot stop inside
    // the damaged field.
    vmrBytes damagedWith5A = vmrField(0xA8AF, vmrBytes(8, 0x00));
    damagedWith5A[3] = 0xD4;
    vmrBytes damagedBare(damagedWith5A.begin() + 1, damagedWith5A.end());
    vmrBytes epg = vmrField(0xA9AF);
    vmrBytes epgWithout5A(epg.begin() + 1, epg.end());
    struct
    {
        const char* name;
        vmrBytes bytes;
        std::vector<unsigned int> ids;
        // 199 is the code at the normal end of the input, 76 the one when no further X'D3' turned
        // up. The search gives up after 4,096 bytes, so 5,000 zeros exceed it, while 100 zeros run
        // out before it.
        int end;
    } cases[] = {
        {"damaged X'D3', then a field with its X'5A'", vmrJoin({damagedWith5A, vmrField(0xA9AF)}), {0xA9AF}, 199},
        {"without X'5A': damaged X'D3', then a sound field", vmrJoin({damagedBare, epgWithout5A}), {0xA9AF}, 199},
        {"4,096 bytes without X'D3'", vmrJoin({damagedWith5A, vmrBytes(5000, 0x00)}), {}, 76},
        {"fewer bytes left, none X'D3'", vmrJoin({damagedWith5A, vmrBytes(100, 0x00)}), {}, 76},
        {"unknown class skipped", vmrJoin({vmrField(0x1234), vmrField(0xA8AF)}), {0xA8AF}, 199},
    };
    for (const auto& c : cases)
    {
        zorAFPParser parser;
        int end = 0;
        EXPECT_EQ(c.ids, readAll(parser, c.bytes, &end)) << c.name;
        EXPECT_EQ(c.end, end) << c.name;
    }
}

TEST_F(zorAFPParserTest, NoOperationFieldsGoToTheParserInOrder)
{
    vmrBytes bytes = vmrJoin({vmrField(0xEEEE, vmrEbcdic("FIRST")), vmrField(0xEEEE),
                              vmrField(0xEEEE, vmrEbcdic("THIRD")), vmrField(0xA8AF),
                              vmrField(0xEEEE, vmrEbcdic("LAST"))});
    NopRecorder parser;
    int end = 0;
    // No Operation fields are consumed inside getSFIBlock and never returned, so a single id comes
    // back. The last one is still recorded although only the end of the input follows it.
    EXPECT_EQ(std::vector<unsigned int>{0xA8AF}, readAll(parser, bytes, &end));
    EXPECT_EQ(199, end);
    // The empty NOP is logged, not handed out as a record.
    EXPECT_EQ((std::vector<std::string>{"FIRST", "", "THIRD", "LAST"}), parser.texts);
}

TEST_F(zorAFPParserTest, NoOperationDumpUnderHexLogging)
{
    std::string log = vmrOpenLog(path("run.log"), "4");
    // 85 bytes fill two dump lines of 40 and leave 5 for a third. 'A' is X'C1' in EBCDIC and each
    // byte is dumped as "C1 ", three characters, so the lines are 120, 120 and 15 long.
    vmrBytes text = vmrEbcdic(std::string(85, 'A'));
    vmrBytes bytes = vmrField(0xEEEE, text);
    zorAFPParser parser;
    int end = 0;
    readAll(parser, bytes, &end);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    std::vector<std::string> lines;
    size_t at = 0;
    // Takes everything from the first "C1 " up to the line end as one dump line, then searches on
    // behind it so that no line is counted twice.
    while ((at = written.find("C1 ", at)) != std::string::npos)
    {
        size_t lineEnd = written.find("\r\n", at);
        std::string line = written.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
        lines.push_back(line);
        at += line.size();
    }
    ASSERT_EQ(3u, lines.size()) << written;
    EXPECT_EQ(40u * 3, lines[0].size());
    EXPECT_EQ(40u * 3, lines[1].size());
    EXPECT_EQ(5u * 3, lines[2].size());
    // The translated text stands in the log in one piece, not broken every 40 characters like the
    // hex dump.
    EXPECT_NE(std::string::npos, written.find(std::string(85, 'A')));
}

TEST_F(zorAFPParserTest, UnknownFieldIsReportedAndConsumed)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    zorIOStream in;
    vmrBytes bytes = vmrJoin({vmrField(0xA6AF, vmrEbcdic("PGD")), vmrField(0xA8AF)});
    in.open(bytes.data(), (long)bytes.size());
    zorAFPParser parser;
    zorStructuredField* f = parser.getSFIBlock(&in);
    // Reports the field and also reads what is left of it. Without that the next getSFIBlock would
    // start inside the old data and not at the following field.
    parser.unknownSFIId((int)f->getSFTypeID());
    EXPECT_EQ(0, f->getAvailableBytes());
    EXPECT_EQ(0xA8AFu, parser.getSFIBlock(&in)->getSFTypeID());
    // The console gets only the id; the log adds the field's name and its data, in hex (D7 C7 C4)
    // and as text.
    EXPECT_EQ("Warning! Unexpected SFType ID : 0xa6af\n", console.text());
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    EXPECT_NE(std::string::npos, written.find("Warning! Unexpected SFType ID : 0xa6af==>Page Descriptor"));
    EXPECT_NE(std::string::npos, written.find("D7 C7 C4 "));
    EXPECT_NE(std::string::npos, written.find("PGD"));
}

TEST_F(zorAFPParserTest, SmallServices)
{
    // The angle is the value divided by 128: 0x2D00 is 11520, and 11520 / 128 = 90. Only the four
    // right angles are accepted; one unit more, 0x2D01, gives -1.
    EXPECT_EQ(0, zorAFPParser::getAngleInDegress(0x0000));
    EXPECT_EQ(90, zorAFPParser::getAngleInDegress(0x2D00));
    EXPECT_EQ(180, zorAFPParser::getAngleInDegress(0x5A00));
    EXPECT_EQ(270, zorAFPParser::getAngleInDegress(0x8700));
    EXPECT_EQ(-1, zorAFPParser::getAngleInDegress(0x2D01));

    // The counter is static and shared by all parsers, so it is set back first; otherwise the
    // names would depend on the tests run before. It is raised before use, which makes the first
    // name Ovl1.
    zorAFPParser::iLastOvlNrThe = 0;
    char name[16];
    EXPECT_STREQ("Ovl1", zorAFPParser::getUniqueOvlId(name));
    EXPECT_STREQ("Ovl2", zorAFPParser::getUniqueOvlId(name));

    // Static as well. Each setObjectType saves the kind it replaces: after OVERLAY and then
    // CODE_PAGE the saved kind is OVERLAY.
    zorAFPParser::objTypePrev = 0;
    zorAFPParser a;
    a.setObjectType(zorAFPParser::OBJ_OVERLAY);
    a.setObjectType(zorAFPParser::OBJ_CODE_PAGE);
    EXPECT_EQ(zorAFPParser::OBJ_OVERLAY, zorAFPParser::objTypePrev);
    EXPECT_EQ(zorAFPParser::OBJ_CODE_PAGE, a.getObjectType());
    // A new parser starts with the kind the last change replaced.
    zorAFPParser b;
    EXPECT_EQ(zorAFPParser::OBJ_OVERLAY, b.getObjectType());
}

TEST_F(zorAFPParserTest, SetExtendedTextColor)
{
    // Values no case produces, so that "left alone" can be told from a colour or space that was
    // set to 0. The real spaces here run from 1 to 5.
    const unsigned long kUnset = 0xDEAD;
    const unsigned int kUnsetSpace = 9;
    struct
    {
        const char* name;
        // A zero byte, the colour space, four zero bytes and four component sizes in bits make a
        // header of 10 bytes; the colour value follows.
        const char* data; // the control sequence after its length and type
        // What the sequence's own length still allows, independent of how much the field holds. A
        // complete sequence is 10 plus the value: 13 for RGB, 14 for CMYK, 12 for a two-byte OCA
        // colour.
        uint8_t remaining;
        // RGB puts the first component in the lowest byte, so 12 34 56 becomes 0x563412, and each
        // component is masked to its size: FF with 4 bits gives 0F. CMYK keeps the byte order as
        // it is.
        unsigned long colour;
        unsigned int defSpace;
        unsigned int specSpace;
        // Must not go below 0: with 5 left and a header of 10, an 8-bit subtraction would wrap to
        // 251 and the caller would read on into the next sequence.
        uint8_t remainingAfter;
        // With 12 allowed, the header leaves 2 but RGB needs 3, so the value is not read: 2 stay
        // in the count and 3 bytes in the field. When the field itself is too short, missing bytes
        // count as 0 and 12 34 gives 0x3412.
        long bytesLeftAfter;
    } cases[] = {
        {"RGB 8/8/8", "00 01 00000000 08080800 123456", 13, 0x563412, 1, 1, 0, 0},
        {"RGB 4/4/4 masks", "00 01 00000000 04040400 FFFFFF", 13, 0x0F0F0F, 1, 1, 0, 0},
        {"CMYK", "00 04 00000000 08080808 11223344", 14, 0x11223344, 2, 2, 0, 0},
        {"highlight C1 16", "00 06 00000000 10080800 0005 50 64", 14, 5, 3, 3, 0, 0},
        {"highlight C1 8 masks all", "00 06 00000000 08080800 0005 50 64", 14, 0, 3, 3, 0, 0},
        {"highlight without coverage", "00 06 00000000 10000000 0007 AA", 12, 7, 3, 3, 0, 1},
        {"standard OCA", "00 40 00000000 10000000 0002", 12, 2, 5, 5, 0, 0},
        {"CIELab sets no colour", "00 08 00000000 08080800 010203", 13, kUnset, kUnsetSpace, 4, 0, 0},
        {"illegal space", "00 07 00000000 08080800", 10, kUnset, kUnsetSpace, kUnsetSpace, 0, 0},
        {"remaining below value length", "00 01 00000000 08080800 123456", 12, kUnset, kUnsetSpace, 1, 2, 3},
        {"sequence shorter than its header", "00 40 00000000 10000000 0002", 5, kUnset, kUnsetSpace, 5, 0, 2},
        {"field shorter than the sequence", "00 01 00000000 08080800 1234", 13, 0x3412, 1, 1, 0, 0},
        {"field ends in the header", "00 40 0000", 12, 0, 5, 5, 0, 0},
    };
    for (const auto& c : cases)
    {
        vmrBytes bytes = vmrField(0xA09B, vmrHex(c.data));
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorAFPParser parser;
        zorStructuredField* field = parser.getSFIBlock(&in);
        parser.setPPDefColor(kUnset);
        parser.setPPDefColorSpace(kUnsetSpace);
        parser.setColorSpecSpace(kUnsetSpace);
        // A copy, because setExtendedTextColor takes the count by reference and lowers it by what
        // it consumed.
        uint8_t remaining = c.remaining;
        parser.setExtendedTextColor(remaining);
        EXPECT_EQ(c.colour, parser.getPPDefColor()) << c.name;
        EXPECT_EQ(c.defSpace, parser.getPPDefColorSpace()) << c.name;
        EXPECT_EQ(c.specSpace, parser.getColorSpecSpace()) << c.name;
        EXPECT_EQ(c.remainingAfter, remaining) << c.name;
        EXPECT_EQ(c.bytesLeftAfter, zorAFPParser::bytesLeft(field)) << c.name;
    }
}

TEST_F(zorAFPParserTest, SetExtendedTextColorTrace)
{
    std::string log = vmrOpenLog(path("run.log"), "3");
    vmrBytes bytes = vmrField(0xA09B, vmrHex("00 40 00000000 10000000 0002"));
    zorIOStream in;
    in.open(bytes.data(), (long)bytes.size());
    zorAFPParser parser;
    parser.getSFIBlock(&in);
    uint8_t remaining = 12;
    parser.setExtendedTextColor(remaining);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    size_t at = 0;
    for (const char* line : {"Set Extended Color", "Standard OCA Color Space : 0x40", "No. of bits in Component 1: 0x10",
                             "No. of bits in Component 4: 0x00", "Color value: 0x0002 (2)",
                             "Color value in the defined format and encoding : 0x0002"})
    {
        // Each search starts where the previous line was found, so the lines must appear in this
        // order and not just somewhere in the log.
        at = written.find(line, at);
        ASSERT_NE(std::string::npos, at) << line << "\n" << written;
    }
}

TEST_F(zorAFPParserTest, ImageColourNames)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    // Plain and X'FF' values cannot be folded together: 7 is an error but 0xFF07 the default, 8 is
    // black but 0xFF08 the colour of the medium. -1 is an error while 0xFFFF is a name, so the
    // value must not be cut to 16 bits.
    struct
    {
        long value;
        const char* text;
    } cases[] = {
        {0, "Color of the Image : Presentation-process default"},
        {0xFF07, "Color of the Image : Presentation-process default"},
        {0xFF01, "Color of the Image : Blue"},
        {3, "Color of the Image : Pink/magenta"},
        {0xFF05, "Color of the Image : Turquoise/cyan"},
        {8, "Color of the Image : Black"},
        {15, "Color of the Image : Grey"},
        {16, "Color of the Image : Brown"},
        {0xFF08, "Color of the Image : Color of medium"},
        {0xFFFF, "Color of the Image : Current Default"},
        {7, "Error! Invalid color value In Image object descriptor"},
        {0xFF09, "Error! Invalid color value In Image object descriptor"},
        {-1, "Error! Invalid color value In Image object descriptor"},
    };
    zorAFPParser parser;
    for (const auto& c : cases)
        parser.logImageColor(c.value);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    size_t at = 0;
    for (const auto& c : cases)
    {
        at = written.find(c.text, at);
        ASSERT_NE(std::string::npos, at) << c.value << "\n" << written;
        // Moves past the match so that the repeated texts, such as the two default colours, need
        // an entry each.
        at += std::strlen(c.text);
        // Each name ends its line: no name runs into the next entry.
        EXPECT_TRUE(at == written.size() || written.compare(at, 2, "\r\n") == 0) << c.value;
    }
}

TEST_F(zorAFPParserTest, PassThroughObjectsKeepTheirOwnFields)
{
    // The order is also the index into beginIds below; a new reader needs its begin field's id at
    // the same place there.
    enum Reader { BAR_CODE, GRAPHICS, CONTAINER };
    struct
    {
        const char* name;
        Reader reader;
        vmrBytes fields; // after the begin field
        // Fields that do not belong to the object are read but left out: the bar code case drops
        // 0xA6BB and the No Operation field, the graphics case drops 0xEEEB. When the input ends
        // inside the object, the records read so far are kept and the reader returns without an
        // exception.
        std::vector<unsigned int> kept; // ids of the records, begin field first
        unsigned int nextId;            // the field read after the reader; 0 at the end
    } cases[] = {
        {"bar code", BAR_CODE,
         vmrJoin({vmrField(0xA66B, vmrHex("0102")), vmrField(0xA6BB), vmrField(0xA6EB), vmrField(0xEEEE),
                  vmrField(0xEEEB, vmrHex("C1C2C3")), vmrField(0xA9EB), vmrField(0xA8AF)}),
         {0xA8EB, 0xA66B, 0xA6EB, 0xEEEB, 0xA9EB}, 0xA8AF},
        {"graphics", GRAPHICS,
         vmrJoin({vmrField(0xA8C7), vmrField(0xA6BB), vmrField(0xA9C7), vmrField(0xEEBB, vmrHex("21")),
                  vmrField(0xEEEB), vmrField(0xA9BB)}),
         {0xA8BB, 0xA8C7, 0xA6BB, 0xA9C7, 0xEEBB, 0xA9BB}, 0},
        {"container", CONTAINER,
         vmrJoin({vmrField(0xA692), vmrField(0xAB92), vmrField(0xABBB), vmrField(0xEE92, vmrHex("FFD8")),
                  vmrField(0xA992)}),
         {0xA892, 0xA692, 0xAB92, 0xEE92, 0xA992}, 0},
        {"input ends inside the object", GRAPHICS, vmrJoin({vmrField(0xA6BB), vmrField(0xEEBB, vmrHex("21"))}),
         {0xA8BB, 0xA6BB, 0xEEBB}, 0},
    };
    for (const auto& c : cases)
    {
        const unsigned int beginIds[] = {0xA8EB, 0xA8BB, 0xA892};
        vmrBytes bytes = vmrJoin({vmrField(beginIds[c.reader], vmrEbcdic("OBJ1")), c.fields});
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        // getSFIBlock without an argument, and the three readers with it, take their input from
        // this static stream.
        zorParser::pmIOStream = &in;
        zorAFPParser parser;
        zorPtocaPage page;
        zorStructuredField* begin = parser.getSFIBlock();
        if (c.reader == BAR_CODE)
            parser.readBarCodeObject(&page, begin);
        else if (c.reader == GRAPHICS)
            parser.readGraphicsObject(&page, begin);
        else
            parser.readObjectContainer(&page, begin);
        // Shows that the reader stopped right behind its end field. With 0 nothing is read, since
        // getSFIBlock would throw at the end of the input.
        unsigned int nextId = c.nextId != 0 ? parser.getSFIBlock()->getSFTypeID() : 0;
        // Cleared before the checks: a failing ASSERT leaves the test at once, and the pointer
        // would then refer to a stream that no longer exists.
        zorParser::pmIOStream = nullptr;
        EXPECT_EQ(c.nextId, nextId) << c.name;
        ASSERT_EQ(1, page.getObjectList()->getCount()) << c.name;
        auto* object = static_cast<zorAFPObject*>(page.getObjectList()->getFirst()->getInfo());
        ASSERT_EQ(GOT_AFP, object->getType()) << c.name;
        std::vector<unsigned int> ids;
        unsigned total = 0;
        for (auto* node = object->getSFIList()->getFirst(); node != nullptr; node = object->getSFIList()->getNext(node))
        {
            // A record is the field without its X'5A': a two-byte length with the high byte first,
            // the class X'D3', then the two-byte id.
            const unsigned char* record = reinterpret_cast<const unsigned char*>(node->getInfo());
            ASSERT_EQ(0xD3, record[2]) << c.name;
            ids.push_back((unsigned)(record[3] << 8 | record[4]));
            total += (unsigned)(record[0] << 8 | record[1]);
        }
        EXPECT_EQ(c.kept, ids) << c.name;
        // The total is the sum of the records' own lengths, so dropped fields must not be counted
        // in it.
        EXPECT_EQ(total, object->getTotalLength()) << c.name;
    }
}
