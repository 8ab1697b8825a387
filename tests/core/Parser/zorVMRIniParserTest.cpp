// Reading the product INI file into the option model, and the transformation
// profile applied over it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "vmrIniTest.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogicalLocation.h"
#include "zorPDFOutConfig.h"
#include "zorVMRIniParser.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Tests write velmora.ini into the fixture's folder, run parse and then look at the option model
// through ini() and get. Loading and validating are separate steps: parse fills the model, and
// tests that need validateSelf or a profile's parseSection call them afterwards.
class VMRIniParserTest : public vmrIniFolderTest {
protected:
    // Runs parse; the error code thrown, or 0.
    int parse(std::string* console = nullptr)
    {
        // This capture ends with the call. Tests that go on to parseSection or validateSelf set up
        // another one for the later output.
        vmrConsoleCapture capture;
        int code = 0;
        zorVMRIniParser parser;
        try {
            // When parse throws, this comparison is skipped and the code from the handler tells
            // the outcome, so 0 from the helper means that parse returned normally.
            EXPECT_EQ(parser.parse(), 0);
        } catch (zorException* e) {
            code = e->getErrorCode();
            delete e;
        }
        if (console != nullptr)
            *console = capture.text();
        return code;
    }
};

// No file is written here, so the INI folder holds none and the search goes on to the working
// folder before it gives up with 104.
TEST_F(VMRIniParserTest, MissingFileNamesBothPlacesTried)
{
    std::string console;
    EXPECT_EQ(parse(&console), 104);
    EXPECT_THAT(console, HasSubstr("Invalid ini file name (velmora.ini) or path (" + dir +
                                   "), Searching ini on default path (.)\n"));
    // The folders tried are named as the system resolves them: the INI path
    // and the working folder.
    char real[PATH_MAX];
    // The first message shows the path as it was set, the E104 message the resolved one. They
    // differ when the temporary folder is reached through a symbolic link, so the expected text
    // must be resolved too.
    ASSERT_NE(nullptr, realpath(dir.c_str(), real));
    // Copied out because the same buffer takes the working folder next.
    std::string folder = real;
    ASSERT_NE(nullptr, getcwd(real, sizeof real));
    EXPECT_THAT(console,
                HasSubstr("E104: INI file (velmora.ini) not found in path list (" + folder + "," + real + ")"));
}

// The missing [Settings] is reported after the whole file has been read: the error is thrown, yet
// PageMode from [PDFOutput] is already in the model.
TEST_F(VMRIniParserTest, NoSettingsSectionIsError105AfterTheOtherSections)
{
    write("[PDFOutput]\nPageMode=UseOutlines\n");
    std::string console;
    EXPECT_EQ(parse(&console), 105);
    EXPECT_THAT(console, HasSubstr("E105: [Settings] section not found in the INI file (velmora.ini)."));
    EXPECT_THAT(console, HasSubstr("Warning! Unable to read INI file velmora.ini\n"));
    EXPECT_STREQ(ini()->getPDFOutConfig()->getPageMode(), "UseOutlines");
}

TEST_F(VMRIniParserTest, SectionsLoadIntoTheOptionModel)
{
    // The text mixes spellings the parser has to accept: a lower-case section head, blanks around
    // the equals sign and before a key, a comment line and an empty line. JPEGQuality=abc and the
    // two-value colour are bad entries that must not stop the load.
    write("; the product settings\n"
          "[settings]\n"
          "Resolution = 200\n"
          "TransformationProfile=P1\n"
          "JPEGQuality=abc\n"
          "\n"
          "[FORMDEF]\n"
          "F1=M1,M2\n"
          "  F2 = M3  \n"
          "[AFPColorTable]\n"
          "Red = 200, 10, 20\n"
          "Navy=0,,0,128\n"
          "Bad=1,2\n"
          "[PDFOutput]\n"
          "PDFVersion=1.4\n"
          "[FTP1]\n"
          "Type=FTP\n"
          "HostName=files.example:2121\n"
          "UserName=joe\n"
          "Password=secret,more\n"
          "InitCommands=cd a;put b,c;bye\n"
          "[P1]\n"
          "Resolution=300\n"
          "[Settings]\n"
          "Resolution=999\n");
    std::string console;
    ASSERT_EQ(parse(&console), 0);
    EXPECT_THAT(console, HasSubstr("Warning! [Settings] Section: Invalid JPEG Quality (abc) in (velmora.ini)"));
    EXPECT_TRUE(ini()->isSectionLoaded(1 | 2 | 8 | 32));

    EXPECT_EQ(get("Resolution"), "200");  // the second [Settings] is passed over
    // The lookup runs from member to list: M2 stands in F1=M1,M2, so the answer is the key F1. The
    // returned string belongs to the caller and is released with free.
    char* formDef = ini()->getFormDefName("M2");
    ASSERT_NE(formDef, nullptr);
    EXPECT_STREQ(formDef, "F1");
    free(formDef);

    zorColor* red = ini()->getAFPColor("Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getComponent(0), 200);
    EXPECT_EQ(red->getComponent(1), 10);
    EXPECT_EQ(red->getComponent(2), 20);
    // The empty field in "0,,0,128" is dropped rather than counted, which leaves 0, 0, 128 and
    // makes component 2 equal 128. Counted as a field, it would have pushed 128 out of the three
    // components.
    zorColor* navy = ini()->getAFPColor("Navy");
    ASSERT_NE(navy, nullptr);
    EXPECT_EQ(navy->getComponent(2), 128);
    // Two values do not make a colour, so no entry exists under this name.
    EXPECT_EQ(ini()->getAFPColor("Bad"), nullptr);

    EXPECT_STREQ(ini()->getPDFOutConfig()->getVersion(), "1.4");

    // The section is written [FTP1]; location names are found regardless of case.
    zorLogicalLocation* location = ini()->getLogicalLocation("ftp1");
    ASSERT_NE(location, nullptr);
    // The cast is not checked at run time. It rests on Type=FTP in the section.
    zorFTPLogicalLocation* ftp = static_cast<zorFTPLogicalLocation*>(location);
    // HostName=files.example:2121 is split at the colon into host and port.
    EXPECT_STREQ(ftp->getHostName(), "files.example");
    EXPECT_EQ(ftp->getPort(), 2121);
    // The value stops at the comma: "secret,more" gives "secret".
    EXPECT_STREQ(ftp->getPassword(), "secret");
    ASSERT_NE(ftp->getInitCommands(), nullptr);
    // Init commands are split at semicolons and not at commas, so "cd a;put b,c;bye" gives three,
    // with "put b,c" whole at index 1.
    EXPECT_EQ(ftp->getInitCommands()->getCount(), 3);
    EXPECT_STREQ(ftp->getInitCommands()->getElementAt(1), "put b,c");

    // The transformation profile overrides [Settings].
    zorVMRIniParser profile;
    // The profile is laid over the loaded model, so Resolution goes from 200 to 300. The check for
    // 200 has to stand before this call.
    EXPECT_EQ(profile.parseSection(ini()->getAttribute("TransformationProfile")), 0);
    EXPECT_EQ(get("Resolution"), "300");
}

// A signing setup without a password loads without complaint; it is validateSelf that throws code
// 48.
TEST_F(VMRIniParserTest, SigningWithoutPasswordFailsTheValidation)
{
    write("[Settings]\nOutputFormat=PDF\n[PDFOutput]\nSign=on\nSignCertificateFile=cert.p12\n");
    ASSERT_EQ(parse(), 0);
    // Set up after parse has returned, so that it holds the output of the validation alone.
    vmrConsoleCapture console;
    EXPECT_EQ(vmrCodeOf(vmrThrown([&] { (void)ini()->validateSelf(); })), 48);
    EXPECT_THAT(console.text(), HasSubstr("E048: Missing or invalid value for Velmora parameter. Section: PDFOutput, "
                                          "Parameter Name: SignPassword, Value: <null>"));
}

// A failed profile leaves the model as it was: Resolution is still 200 after the exception.
TEST_F(VMRIniParserTest, MissingProfileIsError105)
{
    write("[Settings]\nResolution=200\n");
    ASSERT_EQ(parse(), 0);
    vmrConsoleCapture console;
    zorVMRIniParser parser;
    try {
        parser.parseSection("P9");
        // FAIL leaves the test function, so a parseSection that returns normally cannot pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (zorException* e) {
        EXPECT_EQ(e->getErrorCode(), 105);
        delete e;
    }
    EXPECT_THAT(console.text(), HasSubstr("E105: [P9] section not found in the INI file (velmora.ini)."));
    EXPECT_EQ(get("Resolution"), "200");
}

// With DevTest=on the parser prints the entries it reads. Passwords must be masked there: the
// first two fields of PDFSecurity become asterisks while 128 and 1 stay readable, and SignPassword
// is masked whole.
TEST_F(VMRIniParserTest, ProfileWithSecretsInDevTestModeShowsNoPassword)
{
    write("[Settings]\nDevTest=on\n[P1]\nPDFSecurity=owner1,user1,128,1\nSignPassword=ABCDEF\nPageMode=UseNone\n");
    ASSERT_EQ(parse(), 0);
    vmrConsoleCapture console;
    zorVMRIniParser parser;
    // "p1" finds [P1], and the trace line repeats the name as it was passed, not as the file
    // spells it.
    EXPECT_EQ(parser.parseSection("p1"), 0);
    std::string text = console.text();
    EXPECT_THAT(text, HasSubstr("Parsing Section: p1\n"));
    EXPECT_THAT(text, HasSubstr("  PageMode=UseNone\n"));
    EXPECT_THAT(text, HasSubstr("  PDFSecurity=********,********,128,1\n"));
    EXPECT_THAT(text, HasSubstr("  SignPassword=********\n"));
    EXPECT_THAT(text, Not(HasSubstr("owner1")));
    EXPECT_THAT(text, Not(HasSubstr("ABCDEF")));
}

// None of these sections stops the load. [Empty] holds just a blank line, [Last] ends the file
// without even a line break, and both give the empty-entry warning. A location without UserName is
// not stored, so its lookup returns null.
TEST_F(VMRIniParserTest, UnknownSectionsAndLocationWarnings)
{
    write("[Settings]\n[Empty]\n\n[Odd]\nType=SMB\nHost=x\n[NoUser]\nType=FTP\nHostName=h\n[Last]");
    std::string console;
    ASSERT_EQ(parse(&console), 0);
    EXPECT_THAT(console, HasSubstr("Warning! Empty entry under section (Empty) to process\n"));
    EXPECT_THAT(console, HasSubstr("Warning! Invalid type (SMB) under logical location Odd\n"));
    EXPECT_THAT(console, HasSubstr("Warning! Empty entry under section (Last) to process\n"));
    EXPECT_EQ(ini()->getLogicalLocation("NoUser"), nullptr);
}

// Input that is not an INI file at all gets messages, never a crash.
TEST_F(VMRIniParserTest, EmptyBinaryAndOverlongInput)
{
    struct Case {
        const char* label;
        std::string content;
        int code;
        const char* message;
    };
    std::string binary;
    // 151 is odd, so i * 151 + 7 runs through all 256 byte values before it repeats. The 4096
    // bytes hold each value 16 times, zero bytes and line breaks included, and are the same on
    // every run.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 151 + 7) & 0xFF);
    // The lone "[" opens a section with an empty name, hence the "()" in its warning. It still
    // counts as a file without [Settings], so the code is 105 here too.
    const Case cases[] = {
        {"empty", "", 105, "E105: [Settings] section not found"},
        {"binary", binary, 105, "E105: [Settings] section not found"},
        {"long line", std::string(100000, 'x') + "\n", 105, "Warning! Line longer than 1023 characters"},
        {"head only", "[", 105, "Warning! Empty entry under section () to process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The option model hangs on this singleton. Deleting it keeps settings of one case out of
        // the next, but the INI path goes with it and has to be set again before the parse.
        delete zorGlobalDSPool::getSingleton();
        ini()->setINIFilePath(dir.c_str());
        write(c.content);
        std::string console;
        EXPECT_EQ(parse(&console), c.code);
        EXPECT_THAT(console, HasSubstr(c.message));
    }
}

// "Resolution=1" is the tail of the overlong Title line. A reader that took the line in pieces
// could mistake that tail for an entry of its own; the expected 300 comes from the following line.
TEST_F(VMRIniParserTest, OverlongLineIsRefusedWhole)
{
    write("[Settings]\nTitle=" + std::string(100000, 'y') + "Resolution=1\nResolution=300\n");
    std::string console;
    EXPECT_EQ(parse(&console), 0);
    EXPECT_THAT(console, HasSubstr("Warning! Line longer than 1023 characters in INI file"));
    // Neither a cut title nor the line's tail reach the settings.
    EXPECT_EQ(get("Resolution"), "300");
    const char* title = ini()->getTitle();
    // A null title and a default one are both accepted; what matters is that no part of the long
    // text got through.
    EXPECT_TRUE(title == nullptr || strstr(title, "yyy") == nullptr);
}

// Many small files put together from fragments of real and broken lines:
// every run ends in a result or a numbered error, never in a crash.
TEST_F(VMRIniParserTest, ScrambledFilesNeverCrash)
{
    // The pieces include unclosed section heads, keys without values, runs of bare separators, an
    // oversized port and unfinished attachment lists, next to valid lines that let a file get past
    // the first checks.
    const char* const fragments[] = {
        "[Settings]", "[settings", "[PDFOutput]", "[FORMDEF]", "[AFPColorTable]", "[P1]", "[FTP1]", "[", "]", "=",
        "Type=FTP", "Type=", "HostName=h:99999999", "HostName=:", "UserName=u", "InitCommands=;;;",
        "Resolution=0", "Resolution=-", "TransformationProfile=P1", "ScaleToSize=,,,,,,,", "OutputScale=A4,lt",
        "OutputSize=A0", "ColorTableEntry=a,1,2,3,4,5,6", "Red=1,,,,", "F1=M1,", "Sign=on", "Attachments=[{{{",
        "Attachments={\"filename\":\"", "PDFVersion=1.", "AFPOutputFlags=,,,,,,", "BWSampler=threshold:",
        "ImageResizeFilter=,", "LightColorLimit=;;", "InputResolutions=,", "PKEY=", "; comment", "   ", "\t[Settings]\t",
    };
    const size_t count = sizeof(fragments) / sizeof(fragments[0]);
    // The seed is fixed, so the 200 files are the same on every run and the round number in the
    // trace is enough to find a failing one again.
    unsigned state = 12345;
    auto next = [&state]() {
        // Unsigned arithmetic wraps by definition. The result is taken from bits 16 to 30 because
        // the low bits of such a generator repeat quickly. The first call gives 21468, and 21468 %
        // 12 is 0, so the first file has one line.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 200; ++round) {
        std::string content;
        int lines = 1 + next() % 12;
        for (int i = 0; i < lines; ++i) {
            // Two picks lie past the table: count adds 20 random bytes, count + 1 a long run of z.
            unsigned pick = next() % (count + 2);
            if (pick < count) {
                content += fragments[pick];
            } else if (pick == count) {
                for (int b = 0; b < 20; ++b)
                    content += static_cast<char>(next() & 0xFF);
            } else {
                // Lengths from 1000 to 1099 fall on both sides of the parser's limit of 1023
                // characters.
                content += std::string(1000 + next() % 100, 'z');
            }
            content += (next() % 5 == 0) ? "\r\n" : "\n";
        }
        SCOPED_TRACE(round);
        // Each round starts with a new option model, so a failure depends on its own file and not
        // on earlier rounds.
        delete zorGlobalDSPool::getSingleton();
        ini()->setINIFilePath(dir.c_str());
        write(content);
        vmrConsoleCapture console;
        try {
            zorVMRIniParser parser;
            parser.parse();
            zorVMRIniParser profile;
            // Reached only when the first parse did not throw. Many files have no [P1], which
            // gives the 105 allowed below.
            profile.parseSection("P1");
        } catch (zorException* e) {
            EXPECT_TRUE(e->getErrorCode() == 105 || e->getErrorCode() == 104) << e->getErrorCode();
            delete e;
        }
        // Validation runs even after a failed parse, on whatever part of the model was loaded by
        // then.
        try {
            (void)ini()->validateSelf();
        } catch (zorException* e) {
            EXPECT_TRUE(e->getErrorCode() == 48 || e->getErrorCode() == 4 || e->getErrorCode() == 50)
                << e->getErrorCode();
            delete e;
        }
    }
}

} // namespace
