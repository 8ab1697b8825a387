// The command-line reader: flags, value options, input files, usage and the
// encrypted password.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrConsoleCapture.h"
#include "vmrIniTest.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorOptionsParser.h"
#include "zorPDFOutConfig.h"

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Most tests go through run, which hands a word list to a new parser and returns the result of
// parse. Settings land in the shared ini object, so a second run in the same test starts from what
// the first one left.
class OptionsParserTest : public vmrIniTest {
protected:
    // Runs parse over "prog" and the given words.
    int run(std::vector<std::string> words, std::string* console = nullptr)
    {
        // The program name takes the first position, as in a real argument list, and shows up in
        // the usage line as "Usage : prog".
        words.insert(words.begin(), "prog");
        // parse needs writable char pointers, so these point into the strings of words. The vector
        // must not grow from here on, or they would dangle.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        // Created before the parser so that output from its constructor would be captured as well.
        vmrConsoleCapture capture;
        zorOptionsParser parser(static_cast<int>(argv.size()), argv.data());
        int result = parser.parse();
        if (console != nullptr)
            *console = capture.text();
        return result;
    }
};

TEST_F(OptionsParserTest, UnknownFlagStopsWithUsage)
{
    std::string console;
    // Arguments are applied from left to right until the unknown one: -q takes effect, while -PDF
    // and the input file after -zz do not.
    EXPECT_EQ(run({"-q", "-zz", "-PDF", "in.afp"}, &console), zorOptionsParser::RESULT_STOP);
    EXPECT_THAT(console, StartsWith("\n ==> Unknown or wrong use of Option: -zz\n\n\nRunning "));
    EXPECT_THAT(console, HasSubstr("\nUsage : prog [Options] AFP-File"));
    EXPECT_TRUE(ini()->isQuiet());                 // applied before the unknown flag
    EXPECT_EQ(get("OutputFormat"), "PDF");         // the default, not set by -PDF
    EXPECT_EQ(ini()->getInputFilenameList(), nullptr);
}

TEST_F(OptionsParserTest, HelpPrintsTheUsage)
{
    std::string console;
    EXPECT_EQ(run({"-h"}, &console), zorOptionsParser::RESULT_HELP);
    EXPECT_THAT(console, HasSubstr("\n  Options:\n  -pr:200/240/300              --> Set page resolution"));
    EXPECT_THAT(console, HasSubstr("\n  -ip:C:\\velmora               --> Set ini path"));
    EXPECT_THAT(console, HasSubstr("\n  -fnpt:\"'%s',SPOOLNAME\"       --> Filename pattern"));
    EXPECT_THAT(console, HasSubstr("\n  -r:90,180,270,portrait,landscape --> Page Rotation"));
    EXPECT_THAT(console, HasSubstr("\n  -vall                        --> Display version product and its sub components\n\n"));
    EXPECT_EQ(run({"-?"}), zorOptionsParser::RESULT_HELP);
}

TEST_F(OptionsParserTest, EncryptedPasswordOnly)
{
    std::string console;
    // The encrypted password is printed and parsing ends with RESULT_STOP, although -PDF follows.
    EXPECT_EQ(run({"-devtest", "-epwd:secret", "-PDF"}, &console), zorOptionsParser::RESULT_STOP);
    EXPECT_THAT(console, StartsWith("Encrypted Password: "));
    EXPECT_THAT(console, Not(HasSubstr("secret")));
    std::string hex = console.substr(strlen("Encrypted Password: "));
    ASSERT_FALSE(hex.empty());
    hex.pop_back();  // the line end
    EXPECT_EQ(hex.size(), 12u + 1u);  // 6 bytes: 8 digits, '-', 4 digits
    // Decrypting the printed digits must give the password back. The result is released with free,
    // not delete.
    char* plain = velmora_decryptPassword(&hex[0]);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain, "secret");
    free(plain);
}

TEST_F(OptionsParserTest, UnknownValueOptionMasksAPassword)
{
    std::string console;
    // An unknown option with a value ends in RESULT_HELP, whereas the unknown flag -zz gave
    // RESULT_STOP. The nine characters of the value are shown as eight asterisks, so the mask does
    // not tell the length.
    EXPECT_EQ(run({"-xyzpwd:topsecret"}, &console), zorOptionsParser::RESULT_HELP);
    EXPECT_THAT(console, StartsWith("\n ==> Unknown or wrong use of Option: -xyzpwd:********\n\n"));
    EXPECT_THAT(console, Not(HasSubstr("topsecret")));
}

TEST_F(OptionsParserTest, RecordedArgumentsHideSecrets)
{
    std::vector<std::string> words = {"prog", "-ps:owner,user,128,1", "-spwd:ABCD", "-q", "in.afp",
                                      "-epwd:two words"};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // Built directly instead of through run, because this test calls parsePrimaryConfigOptions
    // alone.
    zorOptionsParser parser(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parser.parsePrimaryConfigOptions(), 0);
    std::string recorded = ini()->getCommandLineArguments();
    // The record begins with the first option, so the program name is left out.
    EXPECT_THAT(recorded, StartsWith("-ps:*"));
    // The four characters ABCD also become eight asterisks, while arguments that hold no secret
    // are recorded as given.
    EXPECT_THAT(recorded, HasSubstr(" -spwd:******** -q in.afp "));
    EXPECT_THAT(recorded, Not(HasSubstr("owner")));
    EXPECT_THAT(recorded, Not(HasSubstr("user")));
    EXPECT_THAT(recorded, Not(HasSubstr("ABCD")));
    // One argument is one value, blanks and all.
    EXPECT_THAT(recorded, HasSubstr(" -epwd:******** "));
    EXPECT_THAT(recorded, Not(HasSubstr("words")));
}

TEST_F(OptionsParserTest, ValueOptionsAndNumbers)
{
    std::string console;
    // Option names are matched without regard to case: -Q and -JQ work like -q and -jq.
    EXPECT_EQ(run({"-Q", "-JQ:80", "-pr:0", "-pp:5-", "-TIFF:jpeg", "-xft:csv", "-DOC_INDEX", "-xft:csv", "-clr:Navy,0,0,128",
                   "-sign", "-spwd:00AA", "a.afp", "b.afp"},
                  &console),
              0);
    EXPECT_TRUE(ini()->isQuiet());
    EXPECT_EQ(get("JPEGQuality"), "80");
    // A resolution of 0 is not taken over, and 240 is used.
    EXPECT_EQ(get("Resolution"), "240");
    // "5-" is an open stretch: it starts at page 5, and the ending page becomes -1, meaning no
    // end.
    EXPECT_EQ(get("StartingPage"), "5");
    EXPECT_EQ(get("EndingPage"), "-1");
    EXPECT_EQ(get("OutputFormat"), "TIFF");
    EXPECT_EQ(get("FormatType"), "JPG");
    EXPECT_EQ(get("IndexFormat"), "csv");
    EXPECT_NE(ini()->getAFPColor("navy"), nullptr);
    EXPECT_TRUE(ini()->getPDFOutConfig()->isSign());
    EXPECT_STREQ(ini()->getPDFOutConfig()->getSignEncryptedPassword(), "00AA");
    // Several input files are joined with one blank between them.
    EXPECT_STREQ(ini()->getFilenameList(), "a.afp b.afp");
    EXPECT_EQ(console, "");

    EXPECT_EQ(run({"-jq:101", "-sd:0", "-mgp:x", "-pp:abc"}, &console), 0);
    EXPECT_THAT(console, HasSubstr("Warning! Invalid JPEG Quality (101)\n"));
    EXPECT_THAT(console, HasSubstr("Warning! Start Document ID Value is Zero. Option is ignored.\n"));
    EXPECT_THAT(console, HasSubstr("Warning! Invalid Max Graphic Primitives Value:(x). Using default(100).\n"));
    EXPECT_THAT(console, HasSubstr("Warning! Invalid parse from page value, Using default(1).\n"));
    // 101 is refused, so the 80 set by the first run stays.
    EXPECT_EQ(get("JPEGQuality"), "80");
    // QuietMode (still on) silences only the warnings of the "unless quiet"
    // rows; numbers at or below 0 for ct are passed over without a word.
    EXPECT_EQ(run({"-pr:abc", "-ct:-5", "-dst:x", "-glwf:x", "-rt:x", "-mvsr:0"}, &console), 0);
    // Compared as a whole, so the other four options must print nothing.
    EXPECT_EQ(console, "Warning! Invalid DST Bias Value:(x). Using default(-60).\n"
                       "Warning! Invalid Rectangle Thickness Value:(x). Using default(5.0).\n");
    EXPECT_EQ(get("DSTBias"), "-60");
    EXPECT_EQ(get("MaxValueForSOCAResolve"), "145");
}

TEST_F(OptionsParserTest, FrontEndCompletesAfterAllArguments)
{
    // The expected format is AFP although -PDF comes later in the list, because the settings of
    // the front end are applied once all arguments have been read.
    EXPECT_EQ(run({"-sdk:checkout", "-PDF"}), 0);
    EXPECT_EQ(get("OutputFormat"), "AFP");
    EXPECT_EQ(get("FileCreationMode"), "DOC_MERGE");
    // The quotation marks are part of the stored pattern.
    EXPECT_STREQ(ini()->getFilenamePattern(), "\"build\"");
}

} // namespace

// A page range of pages and stretches apart by commas: the pages it names
// are written and no others; StartingPage and EndingPage hold its first and
// last page. A list with an item that is no page says so and changes
// nothing.
TEST_F(OptionsParserTest, APageListNamesItsPagesOnly)
{
    const struct {
        const char* value;
        // The lowest page named, whatever the order: "7,2-3" starts at 2 and ends at 7. A backward
        // stretch such as 4-2 names no page, so "4-2,6" starts and ends at 6. If the list holds
        // nothing but backward stretches, start 4 and end 2 remain and no page is written.
        const char* start;
        const char* end;
        std::vector<int> written; // of pages 1 to 9
        // A word or an empty item refuses the whole list: "2,,5" leaves both settings at -1, and
        // all nine pages are written.
        bool warned;
    } cases[] = {
        {"2-3,5", "2", "5", {2, 3, 5}, false},
        {"7,2-3", "2", "7", {2, 3, 7}, false},
        {"1,8-", "1", "-1", {1, 8, 9}, false},
        {"4-2,6", "6", "6", {6}, false},
        {"4-2,8-6", "4", "2", {}, false},
        {"3-5", "3", "5", {3, 4, 5}, false},
        {"2-3,x", "-1", "-1", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        {"2,,5", "-1", "-1", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Without the reset, a refused list would show the range of the case before it instead of
        // -1.
        vmrResetRegistry();
        std::string console;
        EXPECT_EQ(run({std::string("-pp:") + c.value}, &console), 0);
        EXPECT_EQ(c.warned, console.find("Warning! Invalid parse from page value") != std::string::npos) << console;
        EXPECT_EQ(get("StartingPage"), c.start);
        EXPECT_EQ(get("EndingPage"), c.end);
        std::vector<int> written;
        // Both checks have to let a page through: with "2-3,5" page 4 falls in a gap and page 6
        // lies behind the end. Nine pages are enough to show that "8-" has no end.
        for (int page = 1; page <= 9; ++page)
            if (!ini()->isPageLeftOut(page) && !ini()->isPastPageRange(page))
                written.push_back(page);
        EXPECT_EQ(c.written, written);
    }
}
