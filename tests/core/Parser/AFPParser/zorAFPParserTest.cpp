// The structured-field reader of the AFP parsers: field names, recovery after
// damaged fields, No Operation fields and the reports of the log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPParser.h"
#include "zorAFPParserRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace
{
// Keeps the text of every No Operation field it is handed.
class NopRecorder : public zorAFPParser
{
public:
    std::vector<std::string> texts;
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
        zorIOStream in;
        in.open(const_cast<unsigned char*>(bytes.data()), (long)bytes.size());
        std::vector<unsigned int> ids;
        zorException* end = vmrThrown([&] {
            for (;;)
                ids.push_back(parser.getSFIBlock(&in)->getSFTypeID());
        });
        *endCode = end != nullptr ? end->getErrorCode() : -1;
        delete end;
        return ids;
    }

    std::string openLog(const char* levels)
    {
        zorGlobalDSPool::getSingleton()->getIni()->setLogLevel(levels);
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel(levels);
        log->open(path("run.log").c_str());
        return path("run.log");
    }
};
} // namespace

TEST_F(zorAFPParserTest, FieldNames)
{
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
    EXPECT_EQ(std::vector<unsigned int>{0xA8AF}, readAll(parser, bytes, &end));
    EXPECT_EQ(199, end);
    // The empty NOP is logged, not handed out as a record.
    EXPECT_EQ((std::vector<std::string>{"FIRST", "", "THIRD", "LAST"}), parser.texts);
}

TEST_F(zorAFPParserTest, NoOperationDumpUnderHexLogging)
{
    std::string log = openLog("4");
    vmrBytes text = vmrEbcdic(std::string(85, 'A'));
    vmrBytes bytes = vmrField(0xEEEE, text);
    zorAFPParser parser;
    int end = 0;
    readAll(parser, bytes, &end);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    std::vector<std::string> lines;
    size_t at = 0;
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
    EXPECT_NE(std::string::npos, written.find(std::string(85, 'A')));
}

TEST_F(zorAFPParserTest, UnknownFieldIsReportedAndConsumed)
{
    std::string log = openLog("2");
    zorIOStream in;
    vmrBytes bytes = vmrJoin({vmrField(0xA6AF, vmrEbcdic("PGD")), vmrField(0xA8AF)});
    in.open(bytes.data(), (long)bytes.size());
    zorAFPParser parser;
    zorStructuredField* f = parser.getSFIBlock(&in);
    parser.unknownSFIId((int)f->getSFTypeID());
    EXPECT_EQ(0, f->getAvailableBytes());
    EXPECT_EQ(0xA8AFu, parser.getSFIBlock(&in)->getSFTypeID());
    EXPECT_EQ("Warning! Unexpected SFType ID : 0xa6af\n", console.text());
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string written = vmrReadFile(log);
    EXPECT_NE(std::string::npos, written.find("Warning! Unexpected SFType ID : 0xa6af==>Page Descriptor"));
    EXPECT_NE(std::string::npos, written.find("D7 C7 C4 "));
    EXPECT_NE(std::string::npos, written.find("PGD"));
}

TEST_F(zorAFPParserTest, SmallServices)
{
    EXPECT_EQ(0, zorAFPParser::getAngleInDegress(0x0000));
    EXPECT_EQ(90, zorAFPParser::getAngleInDegress(0x2D00));
    EXPECT_EQ(180, zorAFPParser::getAngleInDegress(0x5A00));
    EXPECT_EQ(270, zorAFPParser::getAngleInDegress(0x8700));
    EXPECT_EQ(-1, zorAFPParser::getAngleInDegress(0x2D01));

    zorAFPParser::iLastOvlNrThe = 0;
    char name[16];
    EXPECT_STREQ("Ovl1", zorAFPParser::getUniqueOvlId(name));
    EXPECT_STREQ("Ovl2", zorAFPParser::getUniqueOvlId(name));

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
