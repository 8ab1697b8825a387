// The supported-conversion generator: the conversion list of the build's
// configuration, the makefile fragment derived from its template, and the
// failures it reports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "vmrTestSupport.h"
#include "zorSupportedConversion.h"

namespace {

// A template with a dependency and a library line of every module rule, a
// module no rule names, lines that only look like them, and the other
// spellings of an assignment.
const char kTemplate[] =
    "# fragment\n"
    "libvmrs_a_dep_PDFIN = pdfin.lo\n"
    "libvmrs_a_add_libs_PDFIN = -lpdfin\n"
    "libvmrs_a_dep_XML2 = xml.lo\n"
    "libvmrs_a_add_libs_XML2 = -lxml2\n"
    "libvmrs_a_dep_PDFOUT = pdfout.lo\n"
    "libvmrs_a_add_libs_PDFOUT = -lpdf\n"
    "libvmrs_a_dep_FT2 = ft.lo\n"
    "libvmrs_a_add_libs_FT2 = -lfreetype\n"
    "libvmrs_a_dep_GD = gd.lo\n"
    "libvmrs_a_add_libs_GD = -lgd\n"
    "libvmrs_a_dep_AFPOUT = afpout.lo\n"
    "libvmrs_a_add_libs_AFPOUT = -lafp\n"
    "libvmrs_a_dep_SCRIPT = script.lo\n"
    "libvmrs_a_add_libs_SCRIPT = -lperl\n"
    "libvmrs_a_dep_lm_vb_x =\n"
    "libvmrs_a_add_libs_lm_vb_y=-lvb $(EXTRA)\n"
    "libvmrs_a_dep_CORE=core.lo\n"
    "  libvmrs_a_dep_PDFIN = indented.lo\n"
    "all: libvmrs_a_dep_PDFIN\n";

// The makefile of the build's configuration: only the lm_vb_ modules go.
const char kBuildMakefile[] =
    "# fragment\n"
    "libvmrs_a_dep_PDFIN = pdfin.lo\n"
    "libvmrs_a_add_libs_PDFIN = -lpdfin\n"
    "libvmrs_a_dep_XML2 = xml.lo\n"
    "libvmrs_a_add_libs_XML2 = -lxml2\n"
    "libvmrs_a_dep_PDFOUT = pdfout.lo\n"
    "libvmrs_a_add_libs_PDFOUT = -lpdf\n"
    "libvmrs_a_dep_FT2 = ft.lo\n"
    "libvmrs_a_add_libs_FT2 = -lfreetype\n"
    "libvmrs_a_dep_GD = gd.lo\n"
    "libvmrs_a_add_libs_GD = -lgd\n"
    "libvmrs_a_dep_AFPOUT = afpout.lo\n"
    "libvmrs_a_add_libs_AFPOUT = -lafp\n"
    "libvmrs_a_dep_SCRIPT = script.lo\n"
    "libvmrs_a_add_libs_SCRIPT = -lperl\n"
    "libvmrs_a_dep_lm_vb_x =\n"
    "libvmrs_a_add_libs_lm_vb_y =\n"
    "libvmrs_a_dep_CORE=core.lo\n"
    "  libvmrs_a_dep_PDFIN = indented.lo\n"
    "all: libvmrs_a_dep_PDFIN\n";

// The conversions of the build's configuration.
const char kBuildList[] = "AFP    2 AFP/PDF/TIFF/JPEG/ASCII\n"
                          "LPD    2 PDF\n"
                          "MMD    2 PDF\n"
                          "PDF    2 AFP\n"
                          "TIFF   2 AFP/PDF/TIFF/JPEG\n"
                          "BMP    2 AFP/PDF/TIFF/JPEG\n"
                          "JPEG   2 AFP/PDF/TIFF/JPEG\n"
                          "PCX    2 AFP/PDF/TIFF/JPEG\n"
                          "GIF    2 AFP/PDF/TIFF/JPEG\n";

// Moves the process into the fixture's folder for each test, because the generator opens its files
// by bare name in the current folder. The configuration lives in global arrays, so it is filled
// again before each test and a switch turned off in one test does not leak into the next.
class zorSupportedConversionTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since dir is the target of the chdir below.
        vmrTempDirTest::SetUp();
        // The starting folder must be saved before it is left; TearDown returns to it.
        ASSERT_NE(nullptr, getcwd(home, sizeof home));
        ASSERT_EQ(0, chdir(dir));
        processAndFillKernelConf();
    }
    void TearDown() override
    {
        // The process leaves the folder before the base class tears down.
        ASSERT_EQ(0, chdir(home));
        vmrTempDirTest::TearDown();
    }
    // Replaces the template in the current folder, so it relies on the chdir done in SetUp.
    void writeTemplate(const std::string& text)
    {
        ASSERT_TRUE(vmrWriteFile("Makefile.am.tpl", std::vector<unsigned char>(text.begin(), text.end())));
    }
    // The result of the step and what it wrote to standard error.
    static int run(int (*step)(), std::string* err)
    {
        // Capturing starts just before the step and ends just after it, so err holds this step's
        // messages alone. It is assigned, not appended to, so a test can reuse one string.
        testing::internal::CaptureStderr();
        int rc = step();
        *err = testing::internal::GetCapturedStderr();
        return rc;
    }
    static bool exists(const char* name)
    {
        // A folder of that name counts as existing too, not only a regular file.
        struct stat st;
        return stat(name, &st) == 0;
    }

    char home[4096] = {0};
};

TEST_F(zorSupportedConversionTest, BuildConfigurationListsNineConversions)
{
    std::string err;
    EXPECT_EQ(0, run(writeSupportedConversion, &err));
    // The step writes this line in two parts, the head before it opens the file and "Ok" after it
    // closes it.
    EXPECT_EQ("Generating SupportedConversion.txt file: Ok\n", err);
    EXPECT_EQ(kBuildList, vmrReadFile("SupportedConversion.txt"));
}

// Compares the whole file, so lines that should be copied are checked down to their spacing:
// "CORE=core.lo" stays unspaced, while the emptied "lm_vb_y=-lvb $(EXTRA)" comes out in the
// generator's own spelling, "lm_vb_y =".
TEST_F(zorSupportedConversionTest, BuildConfigurationEmptiesOnlyTheLmVbModules)
{
    writeTemplate(kTemplate);
    std::string err;
    EXPECT_EQ(0, run(writeMakefileAM, &err));
    EXPECT_EQ(kBuildMakefile, vmrReadFile("Makefile.am"));
    // There is one note per matching template line, not per module: PDFIN appears twice for its
    // two lines, CORE once, and the indented and "all:" lines give none.
    EXPECT_EQ("Module: PDFIN\nModule: PDFIN\nModule: XML2\nModule: XML2\nModule: PDFOUT\nModule: PDFOUT\n"
              "Module: FT2\nModule: FT2\nModule: GD\nModule: GD\nModule: AFPOUT\nModule: AFPOUT\n"
              "Module: SCRIPT\nModule: SCRIPT\nModule: lm_vb_x <== Skipped\nModule: lm_vb_y <== Skipped\n"
              "Module: CORE\nGenerating Makefile.am file: Ok\n",
              err);
}

// Each case starts from the build's configuration, where the lm_vb_ switch is off. That is why
// both lm_vb_ modules stand in each list but the last, which turns the switch on.
TEST_F(zorSupportedConversionTest, EachSwitchEmptiesItsModules)
{
    const struct {
        const char* what;
        std::function<void()> change;
        const char* skipped;  // the modules emptied, blank-separated
    } cases[] = {
        {"PDF input off", [] { iKernelInput[CONV_PDF] = 0; }, "PDFIN lm_vb_x lm_vb_y"},
        {"PDF output off", [] { iKernelOutput[CONV_PDF] = 0; }, "XML2 PDFOUT lm_vb_x lm_vb_y"},
        {"image outputs off",
         [] {
             // Turns off indexes 5 to 9, the full range that FT2 and GD depend on.
             for (int i = CONV_TIFF; i <= CONV_GIF; ++i)
                 iKernelOutput[i] = 0;
         },
         "FT2 GD lm_vb_x lm_vb_y"},
        {"GIF alone of the image outputs",
         [] {
             // Stops before CONV_GIF, so one image output stays on. That is enough to keep FT2 and
             // GD, and the list is the same as with no change at all.
             for (int i = CONV_TIFF; i < CONV_GIF; ++i)
                 iKernelOutput[i] = 0;
         },
         "lm_vb_x lm_vb_y"},
        {"AFP output off", [] { iKernelOutput[CONV_AFP] = 0; }, "AFPOUT lm_vb_x lm_vb_y"},
        {"scripting off, lm_vb_ on",
         [] {
             iKernelAddons[CONV_ADDON_SCRIPT] = 0;
             iKernelAddons[CONV_ADDON_LM_VB] = 1;
         },
         "SCRIPT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes before the change, so the previous case's switches are gone when this
        // one is applied.
        processAndFillKernelConf();
        c.change();
        writeTemplate(kTemplate);
        std::string err;
        ASSERT_EQ(0, run(writeMakefileAM, &err));
        const std::string made = vmrReadFile("Makefile.am");
        // Blanks at both ends let the first and last names be found as whole words, like those in
        // the middle: " lm_vb_x " is found in " SCRIPT lm_vb_x ", and no part of a longer name
        // matches.
        const std::string skipped = std::string(" ") + c.skipped + " ";
        for (const char* module : {"PDFIN", "XML2", "PDFOUT", "FT2", "GD", "AFPOUT", "SCRIPT", "lm_vb_x", "lm_vb_y"}) {
            bool off = skipped.find(std::string(" ") + module + " ") != std::string::npos;
            // The line break right after "=" makes this match an emptied line only;
            // "libvmrs_a_dep_PDFIN = pdfin.lo" does not contain it.
            const std::string emptied = std::string("libvmrs_a_dep_") + module + " =\n";
            const std::string libraryEmptied = std::string("libvmrs_a_add_libs_") + module + " =\n";
            const std::string note = std::string("Module: ") + module + " <== Skipped\n";
            // Comparing with off checks both directions: the note must be there for a skipped
            // module and absent for a kept one.
            EXPECT_EQ(off, err.find(note) != std::string::npos) << module;
            // The file cannot tell for these two: the template's lm_vb_x line is empty already,
            // and each module has just one of the two lines. Their notes on standard error are the
            // check.
            if (std::string(module) != "lm_vb_x" && std::string(module) != "lm_vb_y") {
                EXPECT_EQ(off, made.find(emptied) != std::string::npos) << module;
                EXPECT_EQ(off, made.find(libraryEmptied) != std::string::npos) << module;
            }
        }
        // Lines that only mention a prefix are never touched.
        EXPECT_NE(std::string::npos, made.find("  libvmrs_a_dep_PDFIN = indented.lo\nall: libvmrs_a_dep_PDFIN\n"));
    }
}

// Takes the two early returns of the makefile step in turn. Both give 0, so only the message and
// the absent file show that nothing was generated.
TEST_F(zorSupportedConversionTest, NothingConfiguredGeneratesNoMakefile)
{
    writeTemplate(kTemplate);
    std::string err;
    for (int i = 0; i < CONV_FORMAT_COUNT; ++i)
        iKernelInput[i] = 0;
    // The list step has no such early return: it opens the file, writes no line and succeeds.
    EXPECT_EQ(0, run(writeSupportedConversion, &err));
    EXPECT_EQ("", vmrReadFile("SupportedConversion.txt"));
    EXPECT_EQ(0, run(writeMakefileAM, &err));
    EXPECT_EQ("Makefile.am not generated as no input format is configured in kernel conf\n", err);
    EXPECT_FALSE(exists("Makefile.am"));

    // Turns the inputs back on; otherwise the input check would return first and the output check
    // would not be reached.
    processAndFillKernelConf();
    for (int i = 0; i < CONV_FORMAT_COUNT; ++i)
        iKernelOutput[i] = 0;
    // With no output on, a line ends right after its "2", because the blank is written only
    // together with the first output.
    EXPECT_EQ(0, run(writeSupportedConversion, &err));
    // An input whose outputs are all off keeps its head.
    EXPECT_EQ(0u, vmrReadFile("SupportedConversion.txt").find("AFP    2\nLPD    2\n"));
    EXPECT_EQ(0, run(writeMakefileAM, &err));
    EXPECT_EQ("Makefile.am not generated as no output format is configured in kernel conf\n", err);
    EXPECT_FALSE(exists("Makefile.am"));
}

TEST_F(zorSupportedConversionTest, FilesThatCannotBeOpenedAreReported)
{
    std::string err;
    // No template.
    EXPECT_EQ(-1, run(writeMakefileAM, &err));
    // The template is opened before the output, so this failure leaves no Makefile.am behind.
    EXPECT_EQ("Error (rc=2, msg=No such file or directory)\n", err);
    EXPECT_FALSE(exists("Makefile.am"));

    // The outputs are folders.
    writeTemplate(kTemplate);
    // A folder in the output's place makes opening for writing fail whatever the user's
    // permissions, even for root.
    ASSERT_EQ(0, mkdir("Makefile.am", 0700));
    EXPECT_EQ(-2, run(writeMakefileAM, &err));
    EXPECT_EQ("Error, Unable to open Makefile.am (rc=21, msg=Is a directory)\n", err);
    ASSERT_EQ(0, mkdir("SupportedConversion.txt", 0700));
    EXPECT_EQ(-1, run(writeSupportedConversion, &err));
    // The error completes the line already begun by the progress message.
    EXPECT_EQ("Generating SupportedConversion.txt file: Error (rc=21, msg=Is a directory)\n", err);
}

// Runs the built program as a child process. It inherits the current folder but fills its own copy
// of the configuration, so switches set in this process would not reach it.
TEST_F(zorSupportedConversionTest, ProgramWritesBothFilesOrStopsAtTheFirstFailure)
{
    const std::string program = VMRCONVGEN;
    writeTemplate(kTemplate);
    int status = std::system((program + " 2>/dev/null").c_str());
    // The exit status can be read only if the child ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(kBuildMakefile, vmrReadFile("Makefile.am"));
    EXPECT_EQ(kBuildList, vmrReadFile("SupportedConversion.txt"));

    // The list cannot be written: the makefile is not touched.
    std::remove("Makefile.am");
    // The first run left both files; the list must go so that mkdir can take its name, and the
    // makefile so that finding none proves the second step did not run.
    std::remove("SupportedConversion.txt");
    ASSERT_EQ(0, mkdir("SupportedConversion.txt", 0700));
    status = std::system((program + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // main returns -1, of which the exit status keeps the low eight bits: 255.
    EXPECT_EQ(255, WEXITSTATUS(status));
    EXPECT_FALSE(exists("Makefile.am"));
}

} // namespace
