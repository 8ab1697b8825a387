/*
 * Follows log lines from the free logging functions, through the logger composition of the data
 * pool, to a file or console logger. The fixture attaches a file logger on a temporary file; a
 * test sets the level mask, logs, and compares the whole content of the file. The mask starts at
 * 0, so a test has to set a level before it can expect a line. Errors are covered too, as creating
 * one already logs its message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DataPool.h"
#include "Error.h"
#include "Library.h"
#include "Logger.h"
#include "afpWriterTest.h"
#include "vmrConsoleCapture.h"

namespace {

// What a stream got since it was opened.
std::string contentOf(FILE* file)
{
    std::fflush(file);
    std::string out;
    std::rewind(file);
    // The character is kept as an int so that a byte X'FF' is not taken for the end of the file.
    for (int c; (c = std::fgetc(file)) != EOF;)
        out += (char)c;
    std::fseek(file, 0, SEEK_END); // the next line is written after a seek
    return out;
}

class LoggerTest : public afpWriterTest
{
protected:
    // Declared before the logger, which is initialised with it. A file from tmpfile disappears
    // when it is closed.
    FILE* file = std::tmpfile();
    zor::FileLogger logger{file};

    void SetUp() override
    {
        afpWriterTest::SetUp();
        zor::DataPool::getSingleton()->attachLogger(&logger);
        zor::initializeLibrary();
    }
    // The file is closed last, because the logger still points to it while the base class shuts
    // down.
    void TearDown() override
    {
        afpWriterTest::TearDown();
        std::fclose(file);
    }
};

// A call returns a positive number when its line was written and -1 when its level is not in the
// mask.
TEST_F(LoggerTest, ALineIsPrefixTextAndCrLfForTheLevelsOfTheMask)
{
    logger.setLogLevel(zor::LOG_INFO);
    EXPECT_GT(zor::_ao_logInfoVA("hi %d", 5), 0);
    EXPECT_EQ(-1, zor::_ao_logDebugInfoVA("hi %d", 5));
    EXPECT_EQ(-1, zor::_ao_logWarning("no"));
    zor::_ao_logInfo("100%d"); // unformatted: as it stands
    EXPECT_EQ("[AFPout] INFO    : hi 5\r\n[AFPout] INFO    : 100%d\r\n", contentOf(file));

    struct Case
    {
        unsigned int bit;
        int (*log)(const char*);
        const char* line;
    } cases[] = {
        {zor::LOG_WARNING, zor::_ao_logWarning, "[AFPout] WARNING : w\r\n"},
        {zor::LOG_ERROR, zor::_ao_logError, "[AFPout] ERROR   : w\r\n"},
        {zor::LOG_FATAL, zor::_ao_logFatal, "[AFPout] FATAL   : w\r\n"},
        {zor::LOG_DEBUG, zor::_ao_logDebugInfo, "[AFPout] DEBUG   : w\r\n"},
    };
    // Each turn sets the mask to a single level. The text already in the file is measured first,
    // so that only the new line is compared.
    for (const Case& c : cases)
    {
        std::rewind(file);
        logger.setLogLevel(c.bit);
        std::string before = contentOf(file);
        c.log("w");
        EXPECT_EQ(c.line, contentOf(file).substr(before.size()));
    }
}

TEST_F(LoggerTest, MaskZeroAndNoCompositionWriteNothing)
{
    EXPECT_TRUE(logger.isEnabled(zor::LOG_INFO)); // true means switched off
    EXPECT_EQ(-1, logger.logInfo("x"));
    EXPECT_EQ(-1, logger.logCRLF("x"));
    logger.setLogLevel(zor::LOG_INFO);
    EXPECT_FALSE(logger.isEnabled(zor::LOG_INFO));
    EXPECT_EQ(-1, logger.logInfo(nullptr));
    // With the library closed there is no composition to log to, so both forms return -1 although
    // the level is still on.
    zor::finalizeLibrary();
    EXPECT_EQ(-1, zor::_ao_logInfoVA("gone %d", 1));
    EXPECT_EQ(-1, zor::_ao_logInfo("gone"));
    EXPECT_EQ("", contentOf(file));
}

TEST_F(LoggerTest, ALongTextIsCutWithOneWarningAndOnlyWhenItIsLogged)
{
    std::string text(3000, 'a');
    testing::internal::CaptureStderr();
    zor::_ao_logInfoVA("%s", text.c_str()); // level off: not even formatted
    logger.setLogLevel(zor::LOG_INFO);
    zor::_ao_logInfoVA("%s", text.c_str());
    // The capture spans both calls, so the exact comparison also proves that the call with the
    // level off gave no warning.
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Warning! Number of bytes to log exceeds buffer size (2048). Copied only (2048) bytes\n", warning);
    // The buffer of 2048 bytes holds 2047 characters and the closing zero; prefix and line end are
    // not part of that count.
    EXPECT_EQ("[AFPout] INFO    : " + std::string(2047, 'a') + "\r\n", contentOf(file));
}

TEST_F(LoggerTest, TheConsoleLoggerWritesToTheProgramsErrorOutput)
{
    vmrConsoleCapture console;
    zor::ConsoleLogger screen;
    screen.setLogLevel(zor::LOG_WARNING);
    zor::LoggerComposition* composition = zor::DataPool::getSingleton()->getLoggerComposition();
    composition->setConsoleLogger(&screen);
    composition->setFileLogger(nullptr);
    EXPECT_EQ(0, zor::_ao_logWarningVA("left %s", "margin")); // no file logger: 0
    // INFO is not in the console's mask, so this text must be missing from the captured output.
    EXPECT_EQ(0, zor::_ao_logInfo("quiet"));
    EXPECT_EQ("[AFPout] WARNING : left margin\r\n", console.text());
}

TEST_F(LoggerTest, AnErrorCarriesItsRowAndLogsIt)
{
    logger.setLogLevel(zor::LOG_ERROR);
    // Codes 7 and -1 have no message of their own and fall back to the text of E000, yet the error
    // still reports the code it was given.
    struct Case
    {
        int code;
        const char* argument;
        const char* message;
    } cases[] = {
        {2, "Bad value", "E002: Error while adding text/line to Page as PTOCA object. Msg: \"Bad value\""},
        {1, "out.afp", "E001: Error while writing file \"out.afp\""},
        {7, "x", "E000: Undefined Message"},
        {-1, "x", "E000: Undefined Message"},
    };
    std::string expected;
    for (const Case& c : cases)
    {
        zor::Error* error = new zor::Error(__FILE__, __LINE__, c.code, c.argument);
        EXPECT_STREQ(c.message, error->getErrorMsg());
        EXPECT_EQ(c.code, error->getErrorCode());
        delete error;
        expected += std::string("[AFPout] ERROR   : ") + c.message + "\r\n";
    }
    EXPECT_EQ(expected, contentOf(file));
}

} // namespace
