// The base of the document parsers: the per-input log and its header, the
// user's page limits and the input accessors.

#include <gtest/gtest.h>

#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorDocumentParser.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"

namespace
{
// The smallest concrete parser: both overrides return fixed values, so the tests exercise the code
// of the base class.
class Parser : public zorDocumentParser
{
public:
    void* open() override { return nullptr; }
    int getType() override { return 0; }
};

class zorDocumentParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
};
} // namespace

TEST_F(zorDocumentParserTest, LogFileIsNamedAfterTheInput)
{
    struct
    {
        // The log takes the last part of the input path and adds .log, so /data/in/file.afp gives
        // file.afp.log. The header still shows the full path.
        const char* input;
        const char* log;
    } cases[] = {{"/data/in/file.afp", "file.afp.log"}, {"plain", "plain.log"}};
    for (const auto& c : cases)
    {
        // The reset comes before the settings, since path and level must be set on the ini object
        // that this case's log will use.
        vmrResetRegistry();
        ini()->setLogPath(dir);
        ini()->setLogLevel("1");
        Parser parser;
        parser.setFileName(c.input);
        parser.setParmList("-i x -o y");
        parser.initializeLog();
        // Closed before reading, so that everything written has reached the file.
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        std::string header = vmrReadFile(path(c.log));
        EXPECT_NE(std::string::npos, header.find(std::string("Log for file : ") + c.input)) << c.input;
        EXPECT_NE(std::string::npos, header.find("List of Parameters : -i x -o y")) << c.input;
    }
    // A mask of 0 writes no header, but the log is opened.
    vmrResetRegistry();
    ini()->setLogPath(dir);
    Parser quiet;
    quiet.setFileName("silent.afp");
    quiet.initializeLog();
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_EQ("", vmrReadFile(path("silent.afp.log")));
}

TEST_F(zorDocumentParserTest, UserPageLimits)
{
    struct
    {
        int pageParse;
        // A limit of -1 is off. The count has to exceed a limit to trigger it: with 3 allowed,
        // page count 3 passes and 4 throws. A parse count of 0 is a real limit that already stops
        // at page 1.
        int endingPage;
        long pageCount;
        bool limit;
    } cases[] = {
        {3, -1, 3, false}, {3, -1, 4, true}, {0, -1, 1, true}, {-1, 2, 2, false}, {-1, 2, 3, true}, {-1, -1, 1000, false},
    };
    for (const auto& c : cases)
    {
        ini()->setPageParseCount(c.pageParse);
        ini()->setEndPageId(c.endingPage);
        Parser parser;
        parser.setPageCount(c.pageCount);
        zorException* e = vmrThrown([&] { parser.checkUserReqPages(); });
        EXPECT_EQ(c.limit, e != nullptr) << c.pageParse << " " << c.endingPage << " " << c.pageCount;
        if (e != nullptr)
        {
            // Reaching past the limit is reported as information, not as an error, although it
            // travels as an exception.
            EXPECT_EQ(zorException::TYPE_INFO, e->getExceptionType());
            EXPECT_EQ("I022: User requested no. of pages parsed. Ignoring other pages", vmrMessageOf(e));
        }
    }
}

TEST_F(zorDocumentParserTest, Accessors)
{
    Parser parser;
    // A null name is accepted with a warning on the console, and the getter then returns null.
    parser.setFileName(nullptr);
    EXPECT_EQ(nullptr, parser.getFileName());
    EXPECT_EQ("Warning! Null Input File Name", console.text());
    unsigned char bytes[4] = {0};
    parser.setParseBuffer(bytes, 4);
    // A null buffer clears the length too, even though 4 is passed with it.
    parser.setParseBuffer(nullptr, 4);
    EXPECT_EQ(nullptr, parser.getParseBuffer());
    EXPECT_EQ(0, parser.getParseBufferLength());
}
