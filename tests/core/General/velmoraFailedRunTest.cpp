// Runs of the velmora program that cannot end well, in every output format:
// a full disk, a print file cut short, texts no font can draw and a broken
// line-data record. A run that fails ends with its numbered message as its
// exit status and leaves nothing in its output folder; a run that ends well
// leaves whole files. And the names a run gives its files are the same on
// every run.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vmrAfpFixture.h"
#include "vmrAfpRepeat.h"
#include "vmrTestSupport.h"

using ::testing::HasSubstr;

namespace
{

std::string sample(const std::string& name) { return vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + name); }

// A record in EBCDIC behind its four-byte descriptor word, whose length
// counts the word itself.
std::string record(const std::string& text)
{
    const vmrBytes data = vmrEbcdic(text);
    const size_t n = data.size() + 4;
    const std::string word{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0};
    return word + std::string(data.begin(), data.end());
}

class FailedRunTest : public vmrTempDirTest
{
protected:
    void TearDown() override
    {
        if (mounted)
            std::system(("umount " + path("full")).c_str());
        vmrTempDirTest::TearDown();
    }
    void write(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(vmrWriteFile(path(name), std::vector<unsigned char>(bytes.begin(), bytes.end())));
    }
    // The command in bash in the test's folder ("velmora" is the program);
    // its exit status, standard error in *err.
    int run(const std::string& command, std::string* err)
    {
        const std::string line = std::regex_replace(command, std::regex("\\bvelmora\\b"), VMR_VELMORA_PROGRAM);
        write("command.sh", "cd " + std::string(dir) + " || exit 99\n" + line + "\n");
        const int status = std::system(("bash " + path("command.sh") + " >/dev/null 2>" + path("run.err")).c_str());
        *err = vmrReadFile(path("run.err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (struct dirent* entry = readdir(d))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // An output folder, emptied.
    void empty(const std::string& folder)
    {
        for (const std::string& name : namesIn(path(folder)))
            std::remove((path(folder) + "/" + name).c_str());
    }
    bool mounted = false;
};

} // namespace

TEST_F(FailedRunTest, EveryFormatEndsWholeOrWithItsNumberAndNoFile)
{
    // A full disk: a small file system where this machine lets the test
    // mount one, else a limit of 12 KB a file. Every output of FOP's
    // 40-page statement is larger, page files from the first pages on.
    ASSERT_EQ(0, mkdir(path("full").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    mounted = geteuid() == 0 &&
              std::system(("mount -t tmpfs -o size=16k tmpfs " + path("full") + " 2>/dev/null").c_str()) == 0;
    const std::string fullDisk = mounted ? "" : "ulimit -f 12; ";
    write("statement.afp", sample("fop-statement40.afp"));
    // Cut in its fourth page.
    write("cut.afp", sample("fop-statement5.afp").substr(0, 1900));
    // A whole print file with an image in its resource group (AFP output
    // has written its resource file by then), then the cut one.
    write("cutlate.afp", sample("fop-image.afp") + sample("fop-statement5.afp").substr(0, 1900));
    // Two pages that carry their TrueType font, then five that need one of
    // the system, where the system has none.
    write("fonts.afp", sample("fop-twopages-ttf.afp") + sample("fop-statement5.afp"));
    write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    // Two whole pages, then a record descriptor word of length 2.
    write("report.dat", record("1PAGE ONE") + record(" LINE TWO") + record("1PAGE TWO") +
                            std::string("\x00\x02\x00\x00", 4) + record(" LOST"));
    write("500.cp", vmrReadFile(VMR_TEST_DATA_DIR "/codepages/500.cp"));

    struct Condition {
        const char* what;
        std::string command; // before the format option
        std::string input;
        const char* output;  // the output folder
        bool needsFonts;     // fails only in formats that draw the text
    };
    const Condition conditions[] = {
        {"full disk", fullDisk + "velmora -q -op:full", "statement.afp", "full", false},
        {"cut print file", "velmora -q -op:out", "cut.afp", "out", false},
        {"cut after a resource file", "velmora -q -op:out", "cutlate.afp", "out", false},
        {"no font", "FONTCONFIG_FILE=$PWD/fonts.conf velmora -q -op:out", "fonts.afp", "out", true},
        {"broken record", "velmora -lpdin -sft:ASA_500_RDW -q -op:out", "report.dat", "out", false},
    };
    struct Format {
        const char* option;
        bool drawsText; // needs a font file for every text
    };
    const Format formats[] = {{"-PDF", false},  {"-PDFA:B", true}, {"-AFP", false}, {"-TIFF", true},
                              {"-PNG", true},   {"-JPEG", true},   {"-GIF", true},  {"-PCX", true},
                              {"-ASCII", false}, {"-html", false}};
    for (const Condition& c : conditions) {
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(c.what) + " " + f.option);
            empty(c.output);
            std::string err;
            const int status = run(c.command + " " + f.option + " " + c.input, &err);
            const std::vector<std::string> left = namesIn(path(c.output));
            if (c.needsFonts && !f.drawsText) {
                // PDF names the standard fonts, AFP the printer's, text and
                // HTML need none: the run ends well, with whole files.
                EXPECT_EQ(0, status) << err;
                EXPECT_FALSE(left.empty());
                for (const std::string& name : left)
                    EXPECT_FALSE(vmrReadFile(path(c.output) + "/" + name).empty()) << name;
                continue;
            }
            EXPECT_NE(0, status);
            char number[8];
            std::snprintf(number, sizeof number, "E%03d: ", status);
            EXPECT_THAT(err, HasSubstr(number)) << err;
            EXPECT_TRUE(left.empty()) << left.front();
        }
    }
}

// Two runs of each file creation mode give the same names, which say the
// input and a number; the names of a second input follow its own.
TEST_F(FailedRunTest, EveryFileCreationModeNamesTheSameFilesOnEveryRun)
{
    write("two.afp", sample("fop-twopages.afp") + sample("fop-threepages.afp"));
    write("three.pdf", vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf"));
    struct Case {
        std::string options;
        std::vector<std::string> names; // empty: any, the same twice
    } cases[] = {
        {"-PDF two.afp", {"two.pdf"}},
        {"-PDF -DOC two.afp", {"two.1.pdf", "two.2.pdf"}},
        {"-PDF -PAGE two.afp", {}},
        {"-PDF -DOC_INDEX two.afp", {}},
        {"-PDFA:B -DOC_MERGE two.afp", {"Merge.1.pdf"}},
        {"-TIFF -PAGE two.afp", {"two.1.tif", "two.2.tif", "two.3.tif", "two.4.tif", "two.5.tif"}},
        {"-pdfin -PDF -DOC three.pdf", {"three.1.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::vector<std::string> runs[2];
        for (int i = 0; i < 2; ++i) {
            const std::string folder = "out" + std::to_string(i);
            ASSERT_EQ(0, mkdir(path(folder).c_str(), 0755));
            std::string err;
            ASSERT_EQ(0, run("velmora -q -op:" + folder + " " + c.options, &err)) << err;
            runs[i] = namesIn(path(folder));
            vmrRemoveTree(path(folder));
        }
        ASSERT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0], runs[1]);
        if (!c.names.empty())
            EXPECT_EQ(c.names, runs[0]);
        for (const std::string& name : runs[0])
            EXPECT_TRUE(std::regex_match(name, std::regex("(two|three|Merge)(\\.[0-9]+)*\\.(pdf|tif)"))) << name;
    }
}

// Standard output that cannot take the output ends the run with its number:
// HTML, written by a script into files of its own, is refused; a reader
// that stops reading leaves the run a broken pipe.
TEST_F(FailedRunTest, StandardOutputThatCannotTakeTheOutputIsANumberedFailure)
{
    write("in.afp", sample("fop-twopages.afp"));
    // More text than a pipe holds.
    write("long.afp", vmrRepeatFirstPage(sample("fop-statement.afp"), 200));
    std::string err;
    EXPECT_EQ(50, run("velmora -html -q -so in.afp", &err));
    EXPECT_THAT(err, HasSubstr("E050: Standard output (-so command line option or IOMode INI parameter) not allowed "
                               "for HTML output"));
    // Each format says so once: the stream that failed a write does not
    // fail again when it is closed.
    const struct {
        const char* option;
        int status;
        const char* message;
    } pipes[] = {
        {"-ASCII", 75, "E075: Unable to write data into the stream: File standard output, ErrorMsg: Broken pipe"},
        {"-AFP", 75, "E075: Unable to write data into the stream: File standard output, ErrorMsg: Broken pipe"},
        {"-PDF", 86, "Msg: Cannot write - for PDF output: Broken pipe."},
    };
    for (const auto& p : pipes) {
        SCOPED_TRACE(p.option);
        EXPECT_EQ(p.status, run(std::string("velmora ") + p.option +
                                    " -q -so long.afp | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}",
                                &err));
        EXPECT_THAT(err, HasSubstr(p.message));
        const std::regex numbered("(^|\n)E[0-9]{3}: ");
        EXPECT_EQ(1, std::distance(std::sregex_iterator(err.begin(), err.end(), numbered), std::sregex_iterator()))
            << err;
    }
}

// A run that SIGTERM, SIGINT or SIGHUP ends while it writes stops between
// pages with its numbered message and leaves none of its files, in every
// format (each signal meets several of them).
TEST_F(FailedRunTest, EndingSignalsLeaveNoFileAndANumberedMessage)
{
    // Long enough to be caught writing.
    std::string big;
    const std::string one = sample("fop-statement40.afp");
    for (int i = 0; i < 100; ++i)
        big += one;
    write("big.afp", big);
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    struct Case {
        int signal;
        const char* name;
        const char* option;
    } cases[] = {{SIGTERM, "SIGTERM", "-PDF"}, {SIGINT, "SIGINT", "-TIFF"},  {SIGHUP, "SIGHUP", "-AFP"},
                 {SIGTERM, "SIGTERM", "-PNG"}, {SIGINT, "SIGINT", "-ASCII"}, {SIGHUP, "SIGHUP", "-PDF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.option);
        empty("out");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(dir) != 0 || freopen(path("run.err").c_str(), "w", stderr) == nullptr ||
                freopen("/dev/null", "w", stdout) == nullptr)
                _exit(127);
            execl(VMR_VELMORA_PROGRAM, "velmora", "-q", "-op:out", c.option, "big.afp", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Signalled once its first file is there.
        int status = 0;
        pid_t ended = 0;
        for (int wait = 0; wait < 6000 && namesIn(path("out")).empty(); ++wait) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended != 0)
                break;
            usleep(10000);
        }
        ASSERT_EQ(0, ended) << "the run ended before it was signalled";
        ASSERT_EQ(0, kill(child, c.signal));
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string err = vmrReadFile(path("run.err"));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(13, WEXITSTATUS(status)) << err;
        EXPECT_THAT(err, HasSubstr(std::string("E013: The run was ended by ") + c.name)) << err;
        const std::vector<std::string> left = namesIn(path("out"));
        EXPECT_TRUE(left.empty()) << left.front();
    }
}
