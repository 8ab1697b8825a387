/*
 * Pins down how zorException turns a type, a code and arguments into a message, and where that
 * message goes. The text comes from one of the message tables, is formatted and printed during
 * construction, and may also go to the log stream. Quiet modes, the exception logging level and
 * the log mask are read from the objects in zorGlobalDSPool, so a test sets them before it
 * constructs the exception. Console output is captured and compared byte for byte, line ends
 * included. The folding of repeated warnings is tested on its own through begin, fold and end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMessageTable.h"
#include "zorRepeatedWarnings.h"

namespace
{
const char* const kE074 = "E074: SFI does not begin with 5A. in.afp Offset=0x1f.";
// Row 17 filled with the number 300, the text used for a code that has no row.
const char* const kE017For300 =
    "E017: Message id 300 define into ErrorCode enum structure, but Error message missing "
    "within achErrorMsg[]. Check code.";

// Every test starts from a fresh registry, as every exported API call does,
// and has a temporary folder.
class zorExceptionTest : public vmrTempDirTest
{
protected:
    // Goes through the pool at each call instead of keeping a pointer, so it stays right after a
    // test resets the registry.
    static zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
};

} // namespace

TEST(zorMessageTableTest, RowsAreNumberedAndByteExact)
{
    char prefix[16];
    for (int i = 0; i < ZOR_ERROR_MSG_COUNT; ++i)
    {
        // The prefix is six characters, such as "E074: " for row 74. A code serves as the row
        // index, so a row inserted or dropped in the middle would shift the messages after it.
        std::snprintf(prefix, sizeof(prefix), "E%03d: ", i);
        EXPECT_EQ(0, std::strncmp(prefix, achErrorMsg[i], 6)) << achErrorMsg[i];
    }
    for (int i = 0; i < ZOR_WARN_MSG_COUNT; ++i)
    {
        std::snprintf(prefix, sizeof(prefix), "W%03d: ", i);
        EXPECT_EQ(0, std::strncmp(prefix, achWarnMsg[i], 6)) << achWarnMsg[i];
    }
    for (int i = 0; i < ZOR_INFO_MSG_COUNT; ++i)
    {
        std::snprintf(prefix, sizeof(prefix), "I%03d: ", i);
        EXPECT_EQ(0, std::strncmp(prefix, achInfoMsg[i], 6)) << achInfoMsg[i];
    }
    // Row 32 runs two messages together, so from 33 on the text's number is
    // one more than the row.
    EXPECT_STREQ("", RZILErrorMsg[0]);
    for (int i = 1; i < ZOR_RZIL_MSG_COUNT; ++i)
    {
        // Row 33 has to start with RM34 and the row at 37 with RM38.
        std::snprintf(prefix, sizeof(prefix), "RM%02d: ", i <= 32 ? i : i + 1);
        EXPECT_EQ(0, std::strncmp(prefix, RZILErrorMsg[i], 6)) << RZILErrorMsg[i];
    }

    // The rows are printf formats, so the kind and order of their conversions have to match the
    // arguments passed with the code: for this one a string, then a number.
    EXPECT_STREQ("E074: SFI does not begin with 5A. %s Offset=0x%x.", achErrorMsg[74]);
    EXPECT_STREQ("E065: [CHARSET] Section: Missing or Invalid Font Height\n\t\t (%s) \n"
                 "      in \"mapping.def\" ",
                 achErrorMsg[65]);
    EXPECT_STREQ("E100: Memory allocation error: %s", achErrorMsg[100]);
    EXPECT_STREQ("W060: Invalid SFI. %s Offset=0x%X SF ID=X'D3%X'.", achWarnMsg[60]);
    EXPECT_STREQ("W007: NOT_USED", achWarnMsg[7]);
    EXPECT_STREQ("I199: Reading bytes beyond the bounds.", achInfoMsg[199]);
    EXPECT_STREQ("I007: NOT_USED", achInfoMsg[7]);
    EXPECT_STREQ("RM25: format will not support on the fly decompression ", RZILErrorMsg[25]);
    EXPECT_STREQ("RM32: not recognized as a .tiff tiled imageRM33: not supported in this version",
                 RZILErrorMsg[32]);
    EXPECT_STREQ("RM38: Image library exception error", RZILErrorMsg[37]);
}

TEST_F(zorExceptionTest, ErrorIsFormattedAndPrintedWhateverQuietSays)
{
    ini()->setQuiet(true);
    ini()->setQuiet2(true);
    vmrConsoleCapture console;
    // The named code SFI_NOT_5A is 74. The offset 31 appears as 0x1f, and the folder is dropped
    // from the source file's path.
    std::unique_ptr<zorException> e(new zorException(
        "/src/core/zorIOStream.cpp", 12, zorException::SFI_NOT_5A, zorException::SEVERITY_ERROR,
        false, "in.afp", 31));
    EXPECT_STREQ(kE074, e->getExcMsg());
    EXPECT_EQ(74, e->getErrorCode());
    EXPECT_EQ(zorException::TYPE_ERROR, e->getExceptionType());
    EXPECT_STREQ("zorIOStream.cpp", e->getFileOfException());
    EXPECT_EQ(12, e->getLineOfException());
    // The line end belongs to the console output only; getExcMsg returns the text without it.
    EXPECT_EQ(std::string(kE074) + "\r\n", console.text());
}

TEST_F(zorExceptionTest, LongDisplayTextWithExceptionLoggingLevel2)
{
    ini()->setExceptionLogLevel(2);
    vmrConsoleCapture console;
    std::unique_ptr<zorException> e(new zorException(
        "/build/dir/zorSFReader.cpp", 7, 74, zorException::SEVERITY_ERROR, false, "in.afp", 31));
    // The line number is padded to two digits, so 7 appears as 07.
    EXPECT_EQ(std::string("Exception occurred: File:zorSFReader.cpp Line:07 Msg:") + kE074 + "\r\n",
              console.text());
    // The message itself stays undecorated for the caller's error callback.
    EXPECT_STREQ(kE074, e->getExcMsg());
}

TEST_F(zorExceptionTest, ConsolePrintRules)
{
    struct Case
    {
        const char* name;
        // Selects the constructor: 2 takes no console flag, 3 does.
        int form;
        zorException::Type type;
        int code;
        // Used by form 3 only; for form 2 the value has no effect.
        bool console;
        bool quiet2;
        const char* printed; // null: nothing
    };
    // Infos 0 and 1 stay silent as ordinary ends of a run, and Quiet2Mode silences info 2 but not
    // a warning. A type outside the enum prints nothing, yet its code is still stored.
    const Case cases[] = {
        {"info 1 is an ordinary end", 2, zorException::TYPE_INFO, 1, true, false, nullptr},
        {"info 0 is the normal completion", 2, zorException::TYPE_INFO, 0, true, false, nullptr},
        {"info 2 printed", 2, zorException::TYPE_INFO, 2, true, false,
         "I002: Process completed. Unsupported objects occurred in input spool are ignored.\r\n"},
        {"info 2 silenced by Quiet2Mode", 2, zorException::TYPE_INFO, 2, true, true, nullptr},
        {"warning ignores Quiet2Mode", 2, zorException::TYPE_WARNING, 16, true, true,
         "W016: Missing mandatory value: x.\r\n"},
        {"form 3 without console", 3, zorException::TYPE_WARNING, 16, false, false, nullptr},
        {"form 3 with console", 3, zorException::TYPE_WARNING, 16, true, false,
         "W016: Missing mandatory value: x.\r\n"},
        {"unknown type", 2, static_cast<zorException::Type>(5), 3, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // Clears what the previous row left behind. The flag has to be set after this, or it would
        // be lost with the old registry.
        vmrResetRegistry();
        ini()->setQuiet2(c.quiet2);
        vmrConsoleCapture console;
        std::unique_ptr<zorException> e(
            c.form == 2 ? new zorException(__FILE__, __LINE__, c.type, c.code,
                                           zorException::SEVERITY_WARNING, false, "x")
                        : new zorException(__FILE__, __LINE__, c.type, c.code, false, c.console,
                                           zorException::SEVERITY_WARNING, "x"));
        EXPECT_EQ(c.printed != nullptr ? c.printed : "", console.text()) << c.name;
        EXPECT_EQ(c.code, e->getErrorCode()) << c.name;
    }
}

// Warnings of many numbers with long texts fill no log: past the bytes a
// conversion writes in full every warning is counted, and the line of its
// number at the end says how many were not written.
TEST_F(zorExceptionTest, WarningsOfAConversionHoldToItsBytes)
{
    vmrConsoleCapture console;
    zorRepeatedWarnings::begin();
    unsigned long written = 0, folded = 0;
    const int numbers = 300;
    for (int code = 1; code <= numbers; ++code)
        for (char c : {'a', 'b', 'c'}) {
            const std::string text = "W" + std::to_string(code) + ": " + std::string(1000, c);
            // True means the warning was only counted; false leaves the writing to the caller.
            // This loop writes nothing and just adds up the bytes.
            if (zorRepeatedWarnings::fold(code, text.c_str()))
                ++folded;
            else
                written += text.size();
        }
    // Prints the closing lines, so the console text is complete only after this call.
    zorRepeatedWarnings::end();
    EXPECT_LE(written, zorRepeatedWarnings::BYTES_WRITTEN);
    // Together with the check above, the budget is neither exceeded nor left with room for two
    // more of these texts.
    EXPECT_GT(written, zorRepeatedWarnings::BYTES_WRITTEN - 2000);
    // About a quarter of the 900 texts (of 1,004 to 1,006 bytes) are written.
    EXPECT_GT(folded, 600UL);
    const std::string said = console.text();
    // Codes run upwards, so the budget is spent long before 300 and all three of its texts are
    // counted. The line quotes the last one, made of c's.
    EXPECT_NE(std::string::npos, said.find("W300: 3 more warning(s) W300 not written; the last: ccc"))
        << said.substr(0, 300);
    // The texts of number 1 were written in full, so it gets no closing line. They start with "W1:
    // ", unpadded, and cannot be mistaken for one.
    EXPECT_EQ(std::string::npos, said.find("W001: ")) << said.substr(0, 300);
    // The next conversion starts with its bytes unspent.
    zorRepeatedWarnings::begin();
    // Number 300 was folded before; after a new begin it is written again.
    EXPECT_FALSE(zorRepeatedWarnings::fold(300, "W300: ddd"));
    zorRepeatedWarnings::end();
}

TEST_F(zorExceptionTest, UnknownTypeHasEmptyMessage)
{
    vmrConsoleCapture console;
    std::unique_ptr<zorException> e(new zorException(
        __FILE__, __LINE__, static_cast<zorException::Type>(5), 3, zorException::SEVERITY_ERROR, false));
    // The result is an empty string, not null, so a caller can print it without a check.
    EXPECT_STREQ("", e->getExcMsg());
    EXPECT_STREQ("", e->getMessage(3));
}

TEST_F(zorExceptionTest, CodesWithoutRowFallBackToE017)
{
    struct Case
    {
        zorException::Type type;
        int code;
        // The code as getErrorCode returns it, without the sign.
        int stored;
        // Null stands for row 17 filled with the stored number.
        const char* message;
    };
    const std::string e017 = kE017For300;
    // Negative codes look in RZILErrorMsg whatever the type, by their absolute value: -3 gives
    // RM03 even for an error and -1 gives RM01 for an info. There is no row for 40, so -40 ends at
    // E017 with the number 40, like the positive codes past their tables.
    const Case cases[] = {
        {zorException::TYPE_ERROR, 300, 300, kE017For300},
        {zorException::TYPE_ERROR, 238, 238, nullptr},
        {zorException::TYPE_WARNING, 155, 155, nullptr},
        {zorException::TYPE_INFO, 200, 200, nullptr},
        {zorException::TYPE_ERROR, -40, 40, nullptr},
        {zorException::TYPE_ERROR, -3, 3, "RM03: Bad Or Corrupted File"},
        {zorException::TYPE_INFO, -1, 1, "RM01: Out Of Memory"},
    };
    for (const Case& c : cases)
    {
        vmrConsoleCapture console;
        // The argument looks like a format on purpose. Were it used as one, %s and %n would reach
        // for arguments that do not exist.
        std::unique_ptr<zorException> e(new zorException(
            __FILE__, __LINE__, c.type, c.code, zorException::SEVERITY_ERROR, false, "%s%s%n"));
        std::string expected;
        if (c.message != nullptr)
        {
            expected = c.message;
        }
        else
        {
            char buf[512];
            std::snprintf(buf, sizeof(buf), achErrorMsg[17], c.stored);
            expected = buf;
        }
        EXPECT_EQ(expected, e->getExcMsg()) << c.code;
        EXPECT_EQ(c.stored, e->getErrorCode()) << c.code;
        EXPECT_EQ(c.type, e->getExceptionType()) << c.code;
    }
}

TEST_F(zorExceptionTest, AppendedTextReachesMessageButNotDisplayText)
{
    vmrConsoleCapture console;
    std::unique_ptr<zorException> e(
        new zorException(__FILE__, __LINE__, 68, zorException::SEVERITY_ERROR, false));
    e->appendExceptionMessage(" (disk)");
    EXPECT_STREQ("E068: File read error (disk)", e->getExcMsg());
    // The display text made at construction keeps its line end and lacks the addition.
    EXPECT_STREQ("E068: File read error\r\n", e->getExceptionMessage());
    e->setFunctionOfException("readRecord");
    // With a function name the display text is the bare message.
    EXPECT_STREQ("E068: File read error (disk)", e->getExceptionMessage());
}

TEST_F(zorExceptionTest, OverLongMessageIsCutToBuffer)
{
    vmrConsoleCapture console;
    std::string huge(5000, 'x');
    std::unique_ptr<zorException> e(
        new zorException(__FILE__, __LINE__, 13, zorException::SEVERITY_ERROR, false, huge.c_str()));
    ASSERT_NE(nullptr, e->getExcMsg());
    // 2047 characters and the terminator fill a buffer of 2048. The cut falls at the end, so the
    // number and the start of the text survive.
    EXPECT_EQ(2047u, std::strlen(e->getExcMsg()));
    EXPECT_EQ(0, std::strncmp("E013: xxx", e->getExcMsg(), 9));
}

TEST_F(zorExceptionTest, LogEntryFollowsMaskAndIsNotAFormat)
{
    // The qualification is needed: inside its own initializer the plain name path would already
    // mean this variable.
    std::string path = vmrTempDirTest::path("run.log");

    ini()->setLogLevel("2");
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    ASSERT_NE(nullptr, log);
    log->open(path.c_str());
    ASSERT_NE(nullptr, log->getOutStreamHandle());
    {
        vmrConsoleCapture console;
        // The flag before the argument asks for a log entry. The %s in the argument has to arrive
        // in the file as it stands, so the finished message must not be formatted a second time.
        delete new zorException(__FILE__, __LINE__, 13, zorException::SEVERITY_ERROR, true,
                                "100%s done");
        delete new zorException(__FILE__, __LINE__, 13, zorException::SEVERITY_ERROR, false,
                                "not logged");
        log->setLogLevel("ASCII"); // no bit of the exception mask
        delete new zorException(__FILE__, __LINE__, 13, zorException::SEVERITY_ERROR, true,
                                "masked");
    }
    // Closed before the file is read, so that buffered output is in it.
    log->close();
    // One entry for three exceptions: the second did not ask for logging, and the third asked but
    // was held back by the mask.
    EXPECT_EQ("\r\n                      E013: 100%s done\r\n", vmrReadFile(path));
}
