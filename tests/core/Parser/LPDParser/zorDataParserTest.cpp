// The line-data reader: records by record format, pages by the carriage
// control, documents by the user script, and the end of the input.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "vmrLineData.h"
#include "zorCarriageControlKinds.h"
#include "zorException.h"
#include "zorLogStream.h"
#include "zorSFMethodsFactory.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class DataParserTest : public vmrLineDataTest
{
};

struct RecordCase {
    const char* name;
    zorSpoolFileType::RecordFormat format;
    int length;
    std::string bytes;
    std::vector<std::string> records; // each with its zero byte
};

// Each record as read, with the zero byte after it.
std::vector<std::string> readAll(zorDataParser& parser)
{
    std::vector<std::string> records;
    while (_zorDataLine* line = parser.readLine())
        records.emplace_back(reinterpret_cast<const char*>(line->data), static_cast<size_t>(line->length + 1));
    return records;
}

TEST_F(DataParserTest, RecordFormats)
{
    using std::string;
    const RecordCase cases[] = {
        // VAR: every CR becomes a zero byte and the LF counts as one byte.
        {"VAR", zorSpoolFileType::RF_VAR, 512, string("AB\r\nC\n", 6), {string("AB\0\0\0", 5), string("C\0\0", 3)}},
        // CRLF: the pair counts as one byte.
        {"CRLF", zorSpoolFileType::RF_CRLF, 512, string("AB\r\nC\rD\r\n", 9),
         {string("AB\0\0", 4), string("C\rD\0\0", 5)}},
        {"CR", zorSpoolFileType::RF_CR, 512, string("AB\rCD", 5), {string("AB\0\0", 4), string("CD\0", 3)}},
        {"LF", zorSpoolFileType::RF_LF, 512, string("AB\nCD\n", 6), {string("AB\0\0", 4), string("CD\0\0", 4)}},
        // A record of record length bytes is kept whole with its line end.
        {"VAR, whole", zorSpoolFileType::RF_VAR, 3, string("ABC\r\nD\n", 7), {string("ABC\0\0\0", 6), string("D\0\0", 3)}},
        {"CRLF, whole", zorSpoolFileType::RF_CRLF, 3, string("ABC\r\nD\r\n", 8), {string("ABC\0\0", 5), string("D\0\0", 3)}},
        {"CR, whole", zorSpoolFileType::RF_CR, 3, string("ABC\rD\r", 6), {string("ABC\0\0", 5), string("D\0\0", 3)}},
        {"LF, whole", zorSpoolFileType::RF_LF, 3, string("ABC\nD\n", 6), {string("ABC\0\0", 5), string("D\0\0", 3)}},
        // The last record needs no line end.
        {"LF, last without end", zorSpoolFileType::RF_LF, 3, string("ABC\nD", 5), {string("ABC\0\0", 5), string("D\0", 2)}},
        // A record cut by the end of the input is a shorter last record.
        {"FIXED", zorSpoolFileType::RF_FIXED, 4, string("AAAABBBBCC", 10),
         {string("AAAA\0", 5), string("BBBB\0", 5), string("CC\0", 3)}},
        {"RDW", zorSpoolFileType::RF_RDW, 0, string("\x00\x06\x00\x00XY\x00\x05\x00\x00Z\x00\x06\x00\x00QR", 17),
         {string("XY\0", 3), string("Z\0", 2), string("QR\0", 3)}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(c.format, c.length, "ASCII");
        zorS1PDataParser parser;
        attach(parser, c.bytes);
        parser.initialize();
        EXPECT_EQ(c.records, readAll(parser));
        EXPECT_EQ(nullptr, parser.readLine()); // nothing reads after the end
    }
}

// A record longer than the record length is E116, with its line end or at
// the end of the input: not cut into records whose tail's first byte would
// be taken for a carriage control.
TEST_F(DataParserTest, RecordsLongerThanTheRecordLengthAreRefused)
{
    using std::string;
    const std::pair<zorSpoolFileType::RecordFormat, string> ends[] = {{zorSpoolFileType::RF_VAR, "\r\n"},
                                                                     {zorSpoolFileType::RF_CRLF, "\r\n"},
                                                                     {zorSpoolFileType::RF_CR, "\r"},
                                                                     {zorSpoolFileType::RF_LF, "\n"}};
    for (const auto& [format, end] : ends) {
        for (const string& longer : {"ABCD" + end + "E" + end, string("ABCD")}) {
            SCOPED_TRACE(std::to_string(format) + ": " + longer);
            spoolType(format, 3, "ASCII");
            zorS1PDataParser over;
            attach(over, longer);
            over.initialize();
            const std::string message = vmrMessageOf(vmrThrown([&] { readAll(over); }));
            EXPECT_EQ(0u, message.find("E116: Invalid line data record format (record 1 of ")) << message;
            EXPECT_THAT(message, HasSubstr(" is longer than 3 bytes, the record length of spool file type LD1)"));
        }
    }
}

TEST_F(DataParserTest, AsaPagesAndTheirLog)
{
    spoolType(zorSpoolFileType::RF_CRLF, 512, "ASCII");
    vmrLogCapture log;
    log.open(dir, "lpd.log");
    log.get()->setLogLevel("1");
    zorASADataParser parser;
    parser.setFileName(path("in.txt").c_str());
    attach(parser, "1AAA\r\n BBB\r\n1CCC\r\n");
    std::vector<Pages> docs = run(parser);
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ((Pages{{"1AAA", " BBB"}, {"1CCC"}}), docs[0]);
    EXPECT_EQ(static_cast<unsigned>(zorDocumentParser::STATUS_END_OF_INPUT | zorDocumentParser::STATUS_DOC_END),
              parser.getParserStatus());
    const std::string text = log.written();
    EXPECT_THAT(text, HasSubstr("Parsing Page 1"));
    EXPECT_THAT(text, HasSubstr("Line 000001: 1AAA"));
    EXPECT_THAT(text, HasSubstr("Line 000002:  BBB"));
    EXPECT_THAT(text, HasSubstr("Parsing Page 2"));
    EXPECT_THAT(console.text(), HasSubstr("End of File - " + path("in.txt")));
}

TEST_F(DataParserTest, PageMediaAndTextObjects)
{
    spoolType(zorSpoolFileType::RF_FIXED, 3, "500", true);
    zorS1PDataParser parser;
    attach(parser, "\xF1\xF3\xC1\x40\xC2\xC2");
    zorDocument* doc = parser.parseFirst(nullptr);
    ASSERT_NE(nullptr, doc);
    zorIPSLPDPage* page = dynamic_cast<zorIPSLPDPage*>(doc->getPageList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(595, page->getWidth());
    EXPECT_EQ(842, page->getHeight());
    EXPECT_EQ(72, page->getResolution());
    EXPECT_EQ(3, page->getMaxRecordLength());
    zorNode<zorGraphicObject>* first = page->getObjectList()->getFirst();
    zorTextObject* text = dynamic_cast<zorTextObject*>(first->getInfo());
    ASSERT_NE(nullptr, text);
    // The carriage control and the table reference character stay in the text.
    EXPECT_STREQ("13A", reinterpret_cast<const char*>(text->getText()));
    EXPECT_EQ(std::string("\xF1\xF3\xC1"), std::string(text->getOrgText(), 3));
    EXPECT_EQ(3, text->getCodedFontLocalId());
    EXPECT_STREQ("1", text->getId());
    zorTextObject* second = dynamic_cast<zorTextObject*>(first->getNextNodePtr()->getInfo());
    EXPECT_EQ(0, second->getCodedFontLocalId()); // X'40' is no digit
    delete doc;
}

TEST_F(DataParserTest, EndsOfInput)
{
    struct Case {
        const char* name;
        std::string bytes;
        Pages pages;
    };
    using std::string;
    const Case cases[] = {
        // The last record opens a page of its own.
        {"last record opens a page", "1A\n B\n1C\n", {{"1A", " B"}, {"1C"}}},
        // A record that opens a page on an empty page stays on it.
        {"first record opens a page", "1A\n1B\n", {{"1A"}, {"1B"}}},
        {"no line end at the end", "1A\n B", {{"1A", " B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
        zorASADataParser parser;
        attach(parser, c.bytes);
        std::vector<Pages> docs = run(parser);
        ASSERT_EQ(1u, docs.size());
        EXPECT_EQ(c.pages, docs[0]);
    }
}

// A record descriptor word shorter than itself (0 included), a record that
// runs past the end of the input and a word cut by the end are broken
// records: the pages before them are delivered, then E116 names the input
// and the word's offset and ends the run, instead of a cut record, a page
// break no control asked for, or a success.
TEST_F(DataParserTest, BrokenRdwRecordsAreAnErrorAfterThePagesRead)
{
    using std::string;
    struct Case {
        string record;
        const char* detail;
    } cases[] = {
        {string("\x00\x00\x00\x00" "1C", 6), "record descriptor word length 0 below 4"},
        {string("\x00\x01\x00\x00" "1C", 6), "record descriptor word length 1 below 4"},
        {string("\x00\x02\x00\x00" "1C", 6), "record descriptor word length 2 below 4"},
        {string("\x00\x03\x00\x00" "1C", 6), "record descriptor word length 3 below 4"},
        {string("\x00\x07\x00\x00" "1C", 6),
         "record descriptor word length 7 runs past the end of the input (2 bytes left)"},
        {string("\x00\x06", 2), "record descriptor word cut short: 2 of its 4 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        spoolType(zorSpoolFileType::RF_RDW, 0, "ASCII");
        zorASADataParser parser;
        parser.setFileName("in.rdw");
        attach(parser, string("\x00\x06\x00\x00" "1A" "\x00\x06\x00\x00" "1B", 12) + c.record);
        zorDocument* doc = parser.parseFirst(nullptr);
        ASSERT_NE(nullptr, doc);
        EXPECT_EQ((Pages{{"1A"}, {"1B"}}), pagesOf(doc));
        delete doc;
        EXPECT_EQ(static_cast<unsigned>(zorDocumentParser::STATUS_ERROR), parser.getParserStatus());
        zorException* e = vmrThrown([&] { delete parser.parseNext(nullptr); });
        ASSERT_NE(nullptr, e);
        const string message = "E116: Invalid line data record format (" + string(c.detail) + ". in.rdw Offset=0xc)";
        EXPECT_EQ(message, vmrMessageOf(e));
        EXPECT_EQ(nullptr, parser.parseNext(nullptr));
        EXPECT_THAT(console.text(), HasSubstr(message));
    }
}

TEST_F(DataParserTest, StartingPageReadsAndDropsEarlierPages)
{
    spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
    ini()->setStartPageId(2);
    zorASADataParser parser;
    attach(parser, "1A\n1B\n1C\n");
    std::vector<Pages> docs = run(parser);
    ini()->setStartPageId(0);
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ((Pages{{"1B"}, {"1C"}}), docs[0]);
}

// A script that answers the page sub from a list (the last answer repeats)
// and the record sub by the record's first byte.
class ScriptedMethods : public zorSFMethodsFactory
{
public:
    std::vector<int> pageAnswers{0};
    int (*recordAnswer)(unsigned char first) = nullptr;
    int pagesInitialized = 0;
    int documentsInitialized = 0;
    std::vector<std::string> asked;

protected:
    int runVelmora() override
    {
        int answer = pageAnswers[std::min(calls, pageAnswers.size() - 1)];
        ++calls;
        return answer;
    }
    int runInitializeDoc(zorDocument*) override
    {
        ++documentsInitialized;
        return 0;
    }
    int runInitializeLPDPage(zorIPSLPDPage*) override
    {
        ++pagesInitialized;
        return 0;
    }
    int runIsNewPage(const unsigned char* data, long length) override
    {
        asked.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return recordAnswer != nullptr ? recordAnswer(data[0]) : 0;
    }

private:
    size_t calls = 0;
};

TEST_F(DataParserTest, PageProcessingValues)
{
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::vector<std::vector<size_t>> documents; // lines per page per document
    };
    const Case cases[] = {
        {"append", {0}, {{1, 1, 1, 1}}},
        {"skip", {1, 0}, {{1, 1, 1}}},
        {"new document on the first page is append", {2, 0, 2, 0}, {{1, 1}, {1, 1}}},
        {"end document after each page", {4}, {{1}, {1}, {1}, {1}}},
        {"skip and end", {0, 5, 0}, {{1}, {1, 1}}},
        {"skip and new document", {0, 3, 0}, {{1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
        ScriptedMethods script;
        script.pageAnswers = c.answers;
        zorASADataParser parser;
        parser.setSFMethodsFactory(&script);
        attach(parser, "1A\n1B\n1C\n1D\n");
        std::vector<Pages> docs = run(parser);
        std::vector<std::vector<size_t>> got;
        for (const Pages& d : docs)
            got.push_back(sizes(d));
        EXPECT_EQ(c.documents, got);
        EXPECT_EQ(4, script.pagesInitialized);
    }
}

TEST_F(DataParserTest, InvalidPageValueEndsTheRunAndDocumentLimitStopsQuietly)
{
    spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
    // An answer outside 0 to 5 is the script's fault: the run ends with it
    // named, on the first page as on a later one, instead of dropping (7)
    // or keeping (6) pages by bits that mean nothing.
    for (const std::vector<int>& answers : {std::vector<int>{7}, std::vector<int>{0, 6}, std::vector<int>{0, 0, 8}}) {
        ScriptedMethods script;
        script.pageAnswers = answers;
        zorASADataParser parser;
        parser.setSFMethodsFactory(&script);
        attach(parser, "1A\n1B\n1C\n");
        const std::string value = std::to_string(answers.back());
        EXPECT_EQ("E088: Scripting Facility Error (rc=" + value + "): velmora answered " + value +
                      ", which is no page processing value (0 append, 1 skip, 2 new document, 4 end of document, 3 "
                      "and 5 skip with either)",
                  vmrMessageOf(vmrThrown([&] { run(parser); })));
    }

    ini()->setEndDocumentID(1);
    ScriptedMethods script;
    script.pageAnswers = {4};
    zorASADataParser parser;
    parser.setSFMethodsFactory(&script);
    attach(parser, "1A\n1B\n");
    zorDocument* first = parser.parseFirst(nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->getPageCount());
    delete first;
    EXPECT_EQ(nullptr, parser.parseNext(nullptr));
    EXPECT_EQ(static_cast<unsigned>(zorDocumentParser::STATUS_DOC_LIMIT), parser.getParserStatus());
    ini()->setEndDocumentID(0);
}

TEST_F(DataParserTest, ScriptedPageBreaks)
{
    struct Case {
        const char* name;
        int (*answer)(unsigned char);
        Pages pages;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        // 2 on a record: it opens a page.
        {"new page", [](unsigned char b) { return b == 'B' ? 2 : 0; }, {{"A"}, {"B", "C"}}, {"A", "B", "C"}},
        // 5: the record goes and the next one opens a page unasked.
        {"drop and next", [](unsigned char b) { return b == 'B' ? 5 : 0; }, {{"A"}, {"C"}}, {"A", "B"}},
        // 3 on a page with lines: the dropped record opens an empty start.
        {"drop and new page", [](unsigned char b) { return b == 'B' ? 3 : 0; }, {{"A"}, {"C"}}, {"A", "B", "C"}},
        // Bits beyond the three mean nothing.
        {"other bits", [](unsigned char b) { return b == 'B' ? 0x40 : 0; }, {{"A", "B", "C"}}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
        ScriptedMethods script;
        script.recordAnswer = c.answer;
        zorSFDataParser parser;
        parser.setSFMethodsFactory(&script);
        attach(parser, "A\nB\nC\n");
        std::vector<Pages> docs = run(parser);
        ASSERT_EQ(1u, docs.size());
        EXPECT_EQ(c.pages, docs[0]);
        std::vector<std::string> asked;
        for (const std::string& r : script.asked)
            asked.push_back(r.substr(0, 1));
        EXPECT_EQ(c.asked, asked);
    }
}

} // namespace
