/*
 * Drives a log stream through its full sequence and compares what reaches the file and the console
 * byte for byte. The fixture sets a level list in the ini, takes the stream from the shared
 * registry and opens it on run.log; the list becomes a bit mask, and a mask of zero keeps the file
 * from being made. After the writes, contents() closes the stream and reads the file back, so a
 * test that goes on writing must open it again. The last tests put an image logger on top, whose
 * level comes from the same mask.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImgLogStream.h"
#include "zorIni.h"
#include "zorLogStream.h"

namespace
{
// Width of the address and code column: "0x00000010 : " takes 13 characters, "D3 A8 AF" 8 and the
// separating space 1. Messages without an address start with it, so their text lines up with the
// names in the trace lines.
const std::string kIndent22(22, ' ');

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh registry and a fresh temporary folder per test.
class zorLogStreamTest : public vmrTempDirTest
{
protected:
    static zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    static zorLogStream* logStream() { return zorGlobalDSPool::getSingleton()->getLogStream(); }

    // A log with the given level list, opened on <dir>/run.log.
    zorLogStream* openLog(const char* level)
    {
        // The level goes in before the stream is fetched and opened, because open makes no file
        // while the mask is zero and the writes would be dropped.
        ini()->setLogLevel(level);
        zorLogStream* log = logStream();
        log->open(path().c_str());
        return log;
    }
    // Declaring path here hides the base class version, so the call must be qualified; without the
    // qualifier it would call itself forever.
    std::string path(const std::string& name = "run.log") const { return vmrTempDirTest::path(name); }
    // Closes the log and returns what it wrote.
    std::string contents(zorLogStream* log)
    {
        // Closing pushes buffered text out to the file; read earlier, the file could still be
        // incomplete.
        log->close();
        return vmrReadFile(path());
    }
};
} // namespace

TEST(zorLogStreamLevelTest, LevelListsBecomeMasks)
{
    struct Case
    {
        const char* list;
        uint32_t mask;
    };
    // The numbers 1 to 4 give 0x1, 0x2, 0x4 and 0x8 in whatever order they come, but 5 gives 0x20,
    // because 0x10 belongs to font: "LOGGING,5" is 0x11F | 0x20 = 0x13F. LOGGING overrides ALL on
    // either side of it instead of adding to it. INFO alone gives 0, while "1,INFO" gives
    // 0x1000001.
    const Case cases[] = {
        {nullptr, 0},
        {"0", 0},
        {"1,2", 0x3},
        {"font", 0x10},
        {"11", 0x1},
        {"10", 0},
        {"ALL", 0x0800EFFF},
        {"ALL,DEBUG", 0x0800EFFF | 0x4000000},
        {"ALL,LOGGING", 0x11F},
        {"LOGGING,ALL", 0x11F},
        {"LOGGING,5", 0x13F},
        {"INFO", 0},
        {"1,INFO", 0x1000001},
        {"1,INWARN", 0x8000001},
        {"1,warn", 0x2000001},
        {"PDFINFO", 0x100},
        {"RES", 0xFF0000},
        {"RES,OLY", 0xFF0000},
        {"0,3", 0x4},
        {"2,1,4,3", 0xF},
        {"ascii,OUTWARN", 0x10000400},
    };
    zorLogStream log;
    for (const Case& c : cases)
    {
        // One stream serves the whole table, so a new list must replace the old mask, not add to
        // it: "10" has to give 0 right after "11" gave 0x1.
        log.setLogLevel(c.list);
        EXPECT_EQ(c.mask, log.logLevel) << (c.list ? c.list : "null");
        EXPECT_EQ(c.mask, log.getLogLevel());
    }
    // The mask is the first member: callers read it through the pointer.
    log.setLogLevel("1,2");
    EXPECT_EQ(0x3u, *reinterpret_cast<uint32_t*>(&log));
    // This test runs without the fixture, so it removes a registry that came into being here
    // before the next test can see it.
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}

TEST_F(zorLogStreamTest, ZeroMaskWritesNoFile)
{
    zorLogStream* log = logStream(); // LoggingLevel unset
    EXPECT_EQ(0u, log->logLevel);
    log->open(path().c_str());
    // Without a handle the two writes below must simply return, with no error and no file made
    // late.
    EXPECT_EQ(nullptr, log->getOutStreamHandle());
    log->logInfo("dropped");
    log->logRaw("dropped");
    EXPECT_FALSE(fileExists(path()));
}

TEST_F(zorLogStreamTest, TraceLineAndIndentedMessageLines)
{
    zorLogStream* log = openLog("1");
    // The high and low byte of the code are printed after a fixed D3. Each level indents by two
    // spaces, so level 1 puts three before BPG, counting the separator.
    log->logSFInfo(1, 0x10, 0xA8AF, "P1");
    EXPECT_EQ("\r\n0x00000010 : D3 A8 AF   BPG Begin Page P1", contents(log));

    log->open(path().c_str());
    // Only the low 32 bits of the offset are printed, so 0x1ABCDEF01 becomes 0xABCDEF01. Empty
    // text still leaves a space after the name, null text does not.
    log->logSFInfo(2, 0x1ABCDEF01UL, 0xA8FB, "");
    log->logSFInfo(2, 0x20, 0xEEFB, nullptr);
    // A message takes its indent from the last trace line: level 2 there means 22 + 4 spaces here.
    log->logInfo("size %d", 7);
    log->logSFInfo(0, 0x30, 0xA67B, "");
    // The address takes 13 characters and 9 spaces lead to the same column 22. Its hex digits are
    // lower case, unlike those of a trace line.
    log->logInfo(0xABCUL, "at %s", "here");
    log->logServer("SRV", "%d%%", 5);
    log->log("raw %s", "text");
    EXPECT_EQ("\r\n0xABCDEF01 : D3 A8 FB     BIM Begin Image Object "
              "\r\n0x00000020 : D3 EE FB     IPD Image Picture Data"
              "\r\n" + kIndent22 + "    size 7"
              "\r\n0x00000030 : D3 A6 7B  IM Image Object Descriptor "
              "\r\n0x00000abc : " + std::string(9, ' ') + "at here"
              "\r\nSRV:\t5%"
              "raw text",
              contents(log));
}

TEST_F(zorLogStreamTest, DuplicateCodeAnswersWithFirstRowAndUnknownCodeWarns)
{
    zorLogStream* log = openLog("1");
    vmrConsoleCapture console;
    log->logSFInfo(0, 0, 0xABD8, "");
    log->logSFInfo(0, 0, 0x1234, "xyz");
    // The console gets the code alone; the text after "==>" goes only to the log.
    EXPECT_EQ("Warning! Unexpected SFType ID : 0x1234\n", console.text());
    EXPECT_EQ("\r\n0x00000000 : D3 AB D8 MPO Map Page Overlay "
              "\r\n" + kIndent22 + "Warning! Unexpected SFType ID : 0x1234==>xyz",
              contents(log));
}

TEST_F(zorLogStreamTest, OverLongTraceTextIsCut)
{
    zorLogStream* log = openLog("1");
    std::string text(5000, 't');
    log->logSFInfo(0, 0, 0xA8A8, text.c_str());
    // The limit applies to the text, not to the address, code and name before it. 2046 characters
    // remain, one fewer than a plain message keeps.
    EXPECT_EQ("\r\n0x00000000 : D3 A8 A8 BDT Begin Document " + std::string(2046, 't'),
              contents(log));
}

TEST_F(zorLogStreamTest, OverLongFormatAndMessageAreCutWithWarning)
{
    zorLogStream* log = openLog("2");
    vmrConsoleCapture console;
    std::string format(3000, 'f');
    log->log("%s", format.c_str()); // a long message
    const std::string messageWarning =
        "Warning! Number of bytes to log exceeds Buffer size. Copied only (2048) bytes\n";
    EXPECT_EQ(messageWarning, console.text());
    // One of the 2048 bytes holds the terminating zero, so 2047 characters remain. For a long
    // message the warning stays out of the file.
    EXPECT_EQ(std::string(2047, 'f'), contents(log));

    log->open(path().c_str());
    log->log(format.c_str(), 0); // a long format
    // The capture still holds the first warning, hence two. A long format also puts the warning
    // into the file, ahead of the cut text.
    EXPECT_EQ(messageWarning + messageWarning, console.text());
    EXPECT_EQ(messageWarning + std::string(2047, 'f'), contents(log));
}

TEST_F(zorLogStreamTest, FullPathFromDirectoryAndName)
{
    ini()->setLogLevel("1");
    zorLogStream* log = logStream();
    for (const std::string& d : {std::string(dir) + "/logs", std::string(dir) + "/logs/"})
    {
        log->setLogDirectory(d.c_str());
        log->setFileName("a.afp.log");
        log->setFullPath();
        EXPECT_EQ(std::string(dir) + "/logs/a.afp.log", log->getFullPath());
    }

    // Made by hand, since opening a file for writing does not create its folder.
    ASSERT_EQ(0, mkdir((std::string(dir) + "/logs").c_str(), 0700));
    log->open("a.afp.log");
    ASSERT_NE(nullptr, log->getOutStreamHandle());
    log->logInfo("x");
    log->close();
    EXPECT_EQ(nullptr, log->getFullPath());
    EXPECT_EQ(nullptr, log->getFileName());
    EXPECT_EQ("\r\n" + kIndent22 + "x", vmrReadFile(std::string(dir) + "/logs/a.afp.log"));

    vmrConsoleCapture console;
    // A name without a slash needs a directory; with an empty one there is no full path, and open
    // leaves the handle null.
    log->setLogDirectory("");
    log->open("b.afp.log");
    EXPECT_EQ(nullptr, log->getOutStreamHandle());
    EXPECT_EQ("Not able to open log file with null path\n", console.text());
}

TEST_F(zorLogStreamTest, PathWithSlashIsUsedAsIsAndReplacesEarlierFile)
{
    zorLogStream* log = openLog("1");
    log->logInfo("first input");
    log->open(path().c_str()); // closes the first file, then replaces it
    EXPECT_EQ(nullptr, log->getFileName());
    log->logInfo("second");
    EXPECT_EQ("\r\n" + kIndent22 + "second", contents(log));

    vmrConsoleCapture console;
    std::string missing = std::string(dir) + "/no/such/dir/x.log";
    log->open(missing.c_str());
    EXPECT_EQ(nullptr, log->getOutStreamHandle());
    EXPECT_NE(std::string::npos, console.text().find("Not able to open log file - " + missing + "\n"));
}

TEST_F(zorLogStreamTest, QuietModeSilencesConsoleWarnings)
{
    ini()->setQuiet(true);
    zorLogStream* log = openLog("1");
    vmrConsoleCapture console;
    // Without quiet mode both the unknown code and the open without a directory would print a
    // warning.
    log->logSFInfo(0, 0, 0x1234, "");
    log->setLogDirectory(nullptr);
    log->open("c.log");
    EXPECT_EQ("", console.text());
}

TEST_F(zorLogStreamTest, FlushLogSwitchMakesWritesVisibleAtOnce)
{
    ini()->setPrivateKey("flushlog");
    zorLogStream* log = openLog("1");
    EXPECT_TRUE(log->isFlushLog());
    log->logInfo("now");
    // The file is read while the log is still open, so the text can only be there if the write was
    // flushed.
    EXPECT_EQ("\r\n" + kIndent22 + "now", vmrReadFile(path()));
}

TEST_F(zorLogStreamTest, RefusedWriteThrowsError69)
{
    zorLogStream* log = openLog("1");
    // Closing clears the stored path, which is why the error below speaks of a NULL file. The same
    // file reopened for reading gives a handle that refuses writes.
    log->close();
    FILE* readOnly = std::fopen(path().c_str(), "r");
    ASSERT_NE(nullptr, readOnly);
    log->setOutStreamHandle(readOnly);
    vmrConsoleCapture console;
    try
    {
        log->logRaw("text");
        FAIL() << "no exception";
    }
    catch (zorException* e)
    {
        EXPECT_EQ(69, e->getErrorCode());
        EXPECT_STREQ("E069: Error while writing NULL file", e->getExcMsg());
        delete e;
    }
    EXPECT_EQ("E069: Error while writing NULL file\r\n", console.text());
    // A failed write does not drop the handle.
    EXPECT_EQ(readOnly, log->getOutStreamHandle());
}

TEST_F(zorLogStreamTest, InitializeDropsFileAndNamesButKeepsMask)
{
    zorLogStream* log = openLog("1,2");
    // Level 3 leaves an indent behind, so the zero shift and empty space buffer below prove a
    // reset.
    log->logSFInfo(3, 0, 0xA8A8, "");
    log->initialize();
    EXPECT_EQ(nullptr, log->getOutStreamHandle());
    EXPECT_EQ(nullptr, log->getLogDirectory());
    EXPECT_STREQ("", log->getSpaceBuffer());
    EXPECT_EQ(0, log->getLevelToShift());
    EXPECT_EQ(0x3u, log->logLevel);

    log->setVaArgBuffer(std::string(3000, 'v').c_str());
    EXPECT_EQ(2047u, std::strlen(log->getVaArgBuffer()));
}

TEST_F(zorLogStreamTest, HeaderParameterListDoesNotShowPasswords)
{
    zorLogStream* log = openLog("1");
    // The whole -spwd value is masked, but only the first two of the three -ps fields; the 128
    // stays readable.
    log->logParameterList("-spwd:AB12 -ps:own,usr,128 -of:pdf ");
    EXPECT_EQ("List of Parameters : -spwd:******** -ps:********,********,128 -of:pdf \r\n",
              contents(log));
}

TEST_F(zorLogStreamTest, ImageLoggerLevelFollowsTheFirstImageBitOfTheMask)
{
    struct Case
    {
        const char* list;
        ZORIMG_LOGLEVEL level;
    };
    // The lowest image bit wins: INFO gives 1, WARN 2, DEBUG 3, and none of them 0. ALL gives 0
    // because its mask, 0x0800EFFF, holds none of the three bits.
    const Case cases[] = {
        {"1,INFO,DEBUG", 1},
        {"1,WARN", 2},
        {"1,WARN,DEBUG", 2},
        {"DEBUG", 3},
        {"ALL", 0},
        {"0", 0},
    };
    for (const Case& c : cases)
    {
        logStream()->setLogLevel(c.list);
        zorImgLogStream adapter;
        EXPECT_EQ(c.level, adapter.getLogLevel()) << c.list;
    }
}

TEST_F(zorLogStreamTest, ImageLoggerWritesPlainLinesIntoTheLog)
{
    zorLogStream* log = openLog("1,WARN");
    // Level 2 would indent a message of the stream itself by four more spaces; the adapter's lines
    // below show no indent and end in a line feed instead of starting with a line break.
    log->logSFInfo(2, 0, 0xA8A8, "");
    zorImgLogStream adapter;
    adapter.logError("E %d%%", 1);
    // The list names WARN, not INFO, yet this is kept: level 2 lets information and warnings
    // through and drops debug lines.
    adapter.logInfo("info %s", "kept");
    adapter.logWarn("%s", "w");
    adapter.logDebug("debug dropped");
    EXPECT_EQ("\r\n0x00000000 : D3 A8 A8     BDT Begin Document "
              "E 1%\ninfo kept\nWarning! w\n",
              contents(log));
}

TEST(zorImgLoggerTest, BasePrintsOnTheConsoleAndCutsLongMessagesKeepingTheLineEnd)
{
    vmrConsoleCapture console;
    zorImgLogger logger(3);
    logger.logDebug("d%d", 3);
    logger.logWarn("%s", std::string(2000, 'w').c_str());
    std::string text = console.text();
    // "d3" and its line end make 3 characters. The warning fills the buffer up to its terminating
    // zero, with the prefix and the line end counted in MESSAGE_SIZE - 1.
    ASSERT_EQ(3u + zorImgLogger::MESSAGE_SIZE - 1, text.size());
    EXPECT_EQ("d3\nWarning! www", text.substr(0, 15));
    EXPECT_EQ("w\n", text.substr(text.size() - 2));
}
