// Runs of the velmora program that cannot end well, in every output format:
// a full disk, a print file cut short, texts no font can draw and a broken
// line-data record. A run that fails ends with its numbered message as its
// exit status and leaves nothing in its output folder; a run that ends well
// leaves whole files. And the names a run gives its files are the same on
// every run.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <climits>
#include <unistd.h>
#include <zlib.h>

#include "vmrAfpFixture.h"
#include "vmrAfpRepeat.h"
#include "vmrPdfFixture.h"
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

// Whether the process has a file of this folder open or the folder holds
// a file: an output written into a file without a name shows only as the
// process's open file ("<folder>/#<inode> (deleted)").
bool writingInto(pid_t process, const std::string& folder)
{
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) == nullptr)
        return false;
    const std::string inside = std::string(real) + "/";
    bool found = false;
    for (const std::string& where : {"/proc/" + std::to_string(process) + "/fd", folder}) {
        DIR* d = opendir(where.c_str());
        while (struct dirent* entry = d != nullptr ? readdir(d) : nullptr) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (where == folder) {
                found = true;
                continue;
            }
            char target[PATH_MAX];
            const ssize_t n = readlink((where + "/" + name).c_str(), target, sizeof target - 1);
            found = found || (n > 0 && std::string(target, static_cast<size_t>(n)).compare(0, inside.size(), inside) == 0);
        }
        if (d != nullptr)
            closedir(d);
    }
    return found;
}

// Whether the process has this file open.
bool holdsOpen(pid_t process, const std::string& file)
{
    char real[PATH_MAX];
    if (realpath(file.c_str(), real) == nullptr)
        return false;
    const std::string folder = "/proc/" + std::to_string(process) + "/fd";
    bool found = false;
    DIR* d = opendir(folder.c_str());
    while (struct dirent* entry = d != nullptr ? readdir(d) : nullptr) {
        char target[PATH_MAX];
        const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        found = found || (n > 0 && std::string(target, static_cast<size_t>(n)) == real);
    }
    if (d != nullptr)
        closedir(d);
    return found;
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
    // "big.afp": a 4,000-page statement, long enough for a run to be caught
    // writing.
    void writeBigStatement()
    {
        std::string big;
        const std::string one = sample("fop-statement40.afp");
        for (int i = 0; i < 100; ++i)
            big += one;
        write("big.afp", big);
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

// A run that SIGTERM, SIGINT or SIGHUP ends while it writes stops with its
// own numbered message and leaves none of its files, in every format (each
// signal meets several of them).
TEST_F(FailedRunTest, EndingSignalsLeaveNoFileAndANumberedMessage)
{
    writeBigStatement();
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
        // Signalled once it writes its first file.
        int status = 0;
        pid_t ended = 0;
        for (int wait = 0; wait < 6000 && !writingInto(child, path("out")); ++wait) {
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
        EXPECT_EQ(236, WEXITSTATUS(status)) << err;
        EXPECT_THAT(err, HasSubstr(std::string("E236: The run was ended by ") + c.name)) << err;
        const std::vector<std::string> left = namesIn(path("out"));
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

namespace
{

// Starts velmora in the test's folder with these arguments; its standard
// error goes to the file.
pid_t startVelmora(const char* folder, const std::vector<std::string>& args, const std::string& errFile,
                   const char* preload = nullptr)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (preload != nullptr)
        setenv("LD_PRELOAD", preload, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("velmora"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (chdir(folder) != 0 || freopen(errFile.c_str(), "w", stderr) == nullptr ||
        freopen("/dev/null", "w", stdout) == nullptr)
        _exit(127);
    execv(VMR_VELMORA_PROGRAM, argv.data());
    _exit(127);
}

int exitOf(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> visible(const std::vector<std::string>& names)
{
    std::vector<std::string> shown;
    for (const std::string& n : names)
        if (n[0] != '.')
            shown.push_back(n);
    return shown;
}

// The pages an outside reader finds in a whole output file (qpdf for PDF
// after its check, tiffinfo for TIFF, pngcheck for PNG), 0 for an AFP print
// file that velmora's own reader turns into text, -1 when the reader
// refuses it.
int pagesRead(const std::string& file)
{
    const std::string ext = file.substr(file.rfind('.') + 1);
    std::string command;
    if (ext == "pdf")
        command = "qpdf --check '" + file + "' >/dev/null 2>&1 && qpdf --show-npages '" + file + "'";
    else if (ext == "tif")
        command = "tiffinfo '" + file + "' 2>/dev/null | grep -c 'Image Width'";
    else if (ext == "afp")
        command = std::string(VMR_VELMORA_PROGRAM) + " -q -ASCII -so '" + file + "' >/dev/null 2>&1 && echo 0";
    else if (ext == "png")
        command = "pngcheck -q '" + file + "' >/dev/null 2>&1 && echo 1";
    else if (ext == "xml")
        command = "xmllint --noout '" + file + "' >/dev/null 2>&1 && echo 0";
    else
        return 0;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return -1;
    int pages = -1;
    if (std::fscanf(p, "%d", &pages) != 1)
        pages = -1;
    pclose(p);
    return pages;
}

} // namespace

// While a run writes and after SIGKILL ends it, no file under an output's
// own name is part-written: every output, resource, page and index file is
// written into a file without a name and takes its name when it is whole
// (a file per page or document as each is finished, one file for the run
// at its end); a killed run leaves no part of a file at all.
TEST_F(FailedRunTest, KilledRunsLeaveNoFileUnderAnOutputsName)
{
    writeBigStatement();
    // Statements whose page groups carry index values: an index file
    // beside each document.
    std::string indexed;
    const std::string statement = sample("fop-statement.afp");
    for (int i = 0; i < 200; ++i)
        indexed += statement;
    write("indexed.afp", indexed);
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const char* format : {"-PDF", "-AFP", "-TIFF", "-PNG", "-ASCII", "-PDF -PAGE", "-AFP -PAGE", "-TIFF -u",
                               "-PDF -DOC_INDEX:xml -xp:out/"}) {
        SCOPED_TRACE(format);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::vector<std::string> args{"-q", "-op:out"};
        std::string options = format;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t blank = options.find(' ', at);
            args.push_back(options.substr(at, blank == std::string::npos ? blank : blank - at));
            at = blank == std::string::npos ? blank : blank + 1;
        }
        const bool index = std::string(format).find("-DOC_INDEX") != std::string::npos;
        args.push_back(index ? "indexed.afp" : "big.afp");
        const pid_t child = startVelmora(dir, args, path("run.err"));
        ASSERT_GT(child, 0);
        // Caught writing: its first file is in the folder, and a little
        // more has been written since.
        bool writing = false;
        for (int wait = 0; wait < 6000 && !writing; ++wait) {
            int status = 0;
            ASSERT_EQ(0, waitpid(child, &status, WNOHANG)) << "the run ended before it was killed";
            // (With index files: once the first of them is in the folder.)
            writing = !index && writingInto(child, path("out"));
            for (const std::string& name : namesIn(path("out")))
                writing = writing || (index && std::regex_match(name, std::regex("[^.].*\\.xml")));
            usleep(writing ? 50000 : 10000);
        }
        ASSERT_TRUE(writing);
        // Files per page or document (with their index files) take their
        // names one by one as they are finished.
        const bool pageFiles =
            std::string(format).find("-PAGE") != std::string::npos || index || std::string(format) == "-PNG";
        if (!pageFiles)
            EXPECT_THAT(visible(namesIn(path("out"))), ::testing::IsEmpty());
        ASSERT_EQ(0, kill(child, SIGKILL));
        EXPECT_EQ(128 + SIGKILL, exitOf(child));
        // Files without a name go with the process: what is left is whole
        // files and the claim of a unique name, no part of a file.
        const std::vector<std::string> left = namesIn(path("out"));
        for (const std::string& name : left) {
            if (name[0] == '.')
                EXPECT_TRUE(std::regex_match(name, std::regex("\\.~vmr\\..*\\.claim"))) << name;
            else if (pageFiles)
                EXPECT_GE(pagesRead(path("out/" + name)), 0) << name;
            else
                ADD_FAILURE() << name << " is there before the run ended well";
        }
    }
}

// Two runs writing one output name: a failing run leaves the other's whole
// file alone; two runs at once leave one whole file; with unique names
// (-u) each takes a number of its own, also side by side.
TEST_F(FailedRunTest, TwoRunsOnOneNameLeaveWholeFiles)
{
    const std::string whole = sample("fop-statement5.afp");
    write("medium.afp", whole);
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    for (const char* format : {"-PDF", "-AFP", "-TIFF", "-ASCII"}) {
        SCOPED_TRACE(format);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::string err;
        // A whole file, then a run of the same name whose input is cut.
        write("in/statement.afp", whole);
        ASSERT_EQ(0, run(std::string("velmora -q -op:out ") + format + " in/statement.afp", &err)) << err;
        const std::vector<std::string> first = namesIn(path("out"));
        ASSERT_FALSE(first.empty());
        std::vector<std::string> bytes;
        for (const std::string& name : first)
            bytes.push_back(vmrReadFile(path("out/" + name)));
        write("in/statement.afp", whole.substr(0, 1900));
        EXPECT_NE(0, run(std::string("velmora -q -op:out ") + format + " in/statement.afp", &err));
        EXPECT_EQ(first, namesIn(path("out")));
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(vmrReadFile(path("out/" + first[i])) == bytes[i]) << first[i];

        // Two runs at once on one name, without and with unique names.
        for (bool unique : {false, true}) {
            SCOPED_TRACE(unique ? "-u" : "one name");
            vmrRemoveTree(path("out"));
            ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
            std::vector<std::string> args{"-q", "-op:out", format};
            if (unique)
                args.push_back("-u");
            args.push_back("medium.afp");
            const pid_t a = startVelmora(dir, args, path("a.err"));
            const pid_t b = startVelmora(dir, args, path("b.err"));
            ASSERT_GT(a, 0);
            ASSERT_GT(b, 0);
            EXPECT_EQ(0, exitOf(a)) << vmrReadFile(path("a.err"));
            EXPECT_EQ(0, exitOf(b)) << vmrReadFile(path("b.err"));
            const std::vector<std::string> names = namesIn(path("out"));
            EXPECT_EQ(names, visible(names)) << "hidden files left";
            std::vector<std::string> outputs;
            for (const std::string& name : names)
                if (name.size() < 4 || name.substr(name.size() - 4) != ".rgp")
                    outputs.push_back(name);
            const std::string ext = outputs.empty() ? "" : outputs[0].substr(outputs[0].rfind('.'));
            if (unique)
                EXPECT_EQ((std::vector<std::string>{"medium.1" + ext, "medium.2" + ext}), outputs);
            else
                EXPECT_EQ(std::vector<std::string>{"medium" + ext}, outputs);
            for (const std::string& name : outputs) {
                const int pages = pagesRead(path("out/" + name));
                EXPECT_TRUE(pages == 5 || (pages == 0 && ext != ".pdf" && ext != ".tif")) << name << " " << pages;
            }
            if (std::string(format) == "-ASCII")
                for (const std::string& name : outputs)
                    EXPECT_EQ(vmrReadFile(path("out/" + outputs[0])), vmrReadFile(path("out/" + name)));
        }
    }
}

// Unique names (-u) hold in every file creation mode: three runs of a
// merged or an indexed output give three sets of files, each index file
// beside the document it indexes.
TEST_F(FailedRunTest, UniqueNamesGiveEveryRunItsOwnFilesInEveryMode)
{
    // Statements whose page groups carry index values: an index file
    // beside each document.
    write("three.afp", sample("fop-statement.afp") + sample("fop-statement.afp") + sample("fop-statement.afp"));
    std::string err;
    for (const char* options : {"-PDF -DOC_MERGE", "-PDF -DOC_INDEX:xml -xp:out/"}) {
        SCOPED_TRACE(options);
        const bool index = std::string(options).find("INDEX") != std::string::npos;
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        // The files one run writes in this mode.
        ASSERT_EQ(0, run(std::string("velmora -q -op:out ") + options + " three.afp", &err)) << err;
        const size_t once = namesIn(path("out")).size();
        ASSERT_EQ(index ? 6u : 1u, once);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(0, run(std::string("velmora -q -u -op:out ") + options + " three.afp", &err)) << err;
        const std::vector<std::string> names = namesIn(path("out"));
        ASSERT_EQ(3 * once, names.size()) << ::testing::PrintToString(names);
        if (!index)
            EXPECT_EQ((std::vector<std::string>{"Merge.1.pdf", "Merge.2.pdf", "Merge.3.pdf"}), names);
        for (const std::string& name : names) {
            EXPECT_GE(pagesRead(path("out/" + name)), 0) << name;
            // Each index file beside the document it indexes.
            const std::string stem = name.substr(0, name.rfind('.'));
            if (index)
                EXPECT_TRUE(std::find(names.begin(), names.end(), stem + (name.back() == 'f' ? ".xml" : ".pdf")) !=
                            names.end())
                    << name;
        }
    }
}

// The boot id and process namespace a claim or hidden name of this process
// carries.
std::string bootIdText()
{
    std::string id = vmrReadFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}
std::string pidNamespaceText()
{
    struct stat st;
    return stat("/proc/self/ns/pid", &st) == 0 ? std::to_string(st.st_ino) : "0";
}
// The number of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// What a run killed outright leaves (its hidden files, where the file
// system has no unnamed files, and its claim of a unique name) goes with
// the next run in that folder, which takes the number the killed run had
// claimed; what a run that still works holds stays.
TEST_F(FailedRunTest, TheNextRunRemovesWhatAKilledRunLeft)
{
    writeBigStatement();
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    for (const char* preload : {static_cast<const char*>(nullptr), VMR_NO_UNNAMED_FILES})
    for (const char* format : {"-AFP", "-TIFF", "-PDF"}) {
        SCOPED_TRACE(std::string(format) + (preload != nullptr ? " (no unnamed files)" : ""));
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        ASSERT_EQ(0, std::system(("cp " + path("big.afp") + " " + path("in/small.afp")).c_str()));
        const pid_t child =
            startVelmora(dir, {"-q", "-u", "-op:out", format, "in/small.afp"}, path("run.err"), preload);
        ASSERT_GT(child, 0);
        const std::regex hidden("\\.~vmr\\..*\\.[0-9a-f]{8}-[0-9]+-[0-9]+-[0-9]+\\.tmp");
        bool writing = false;
        for (int wait = 0; wait < 6000 && !writing; ++wait) {
            writing = preload == nullptr && writingInto(child, path("out"));
            for (const std::string& name : namesIn(path("out")))
                writing = writing || std::regex_match(name, hidden);
            usleep(10000);
        }
        ASSERT_TRUE(writing);
        usleep(100000);
        ASSERT_EQ(0, kill(child, SIGKILL));
        EXPECT_EQ(128 + SIGKILL, exitOf(child));
        const std::vector<std::string> left = namesIn(path("out"));
        ASSERT_NE(std::find_if(left.begin(), left.end(),
                               [](const std::string& n) { return n.size() > 6 && n.substr(n.size() - 6) == ".claim"; }),
                  left.end());
        // Hidden files only where the file system has no unnamed files.
        EXPECT_EQ(preload != nullptr, std::any_of(left.begin(), left.end(), [&](const std::string& n) {
                      return std::regex_match(n, hidden);
                  })) << ::testing::PrintToString(left);
        // A claim without its process, as a run killed while it made it
        // left it, an hour old.
        write("out/.~vmr.small.9.pdf.claim", "");
        ASSERT_EQ(0, std::system(("touch -d '1 hour ago' " + path("out/.~vmr.small.9.pdf.claim")).c_str()));
        // A hidden file of a process that runs (this test's) stays.
        const std::string living = ".~vmr.small.pdf." + bootIdText().substr(0, 8) + "-" + pidNamespaceText() + "-" +
                                   std::to_string(getpid()) + "-1.tmp";
        write("out/" + living, "x");

        // The same input name: the killed run's number is free again.
        write("in/small.afp", sample("fop-statement5.afp"));
        std::string err;
        ASSERT_EQ(0, run(std::string("velmora -q -u -op:out ") + format + " in/small.afp", &err)) << err;
        std::vector<std::string> expected{living};
        const std::string ext = std::string(format) == "-AFP" ? "afp" : std::string(format) == "-TIFF" ? "tif" : "pdf";
        expected.push_back("small.1." + ext);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, namesIn(path("out")));
    }
}

// A name given to more than one file of a run (a pattern without the
// document or page number, a script that names every document alike):
// with unique names (-u) the files after the first take a number of their
// own, on every run; without them the run ends with E173 and leaves none
// of its files, never one file of the last document.
TEST_F(FailedRunTest, ANameGivenTwiceIsNumberedWithUniqueNamesAndRefusedWithout)
{
    // Five documents of two pages each.
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += sample("fop-statement.afp");
    write("five.afp", five);
    // Every document named same.pdf, each page a document of its own.
    write("same.pm", "BEGIN { vmr::Document->bootstrap }\n"
                     "our $p = 0;\n"
                     "sub initialize { 0 }\n"
                     "sub initializeDoc { $_[0]->setOutputFilename('same.pdf'); 0 }\n"
                     "sub initializePage { 0 }\n"
                     "sub velmora { return ++$p > 1 ? 2 : 0 }\n"
                     "sub finalizePage { 0 }\n"
                     "sub finalizeDoc { 0 }\n"
                     "sub finalize { 0 }\n"
                     "1;\n");
    auto numbered = [](const std::string& stem, int count, const std::vector<std::string>& exts) {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i)
            for (const std::string& ext : exts)
                names.push_back(stem + (i == 1 ? "" : "." + std::to_string(i)) + "." + ext);
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* what;
        const char* options;
        std::vector<std::string> files; // one run with -u
        int pages;                      // pages of each file
    } cases[] = {
        {"a pattern of the spool name, with index files",
         "-PDF -DOC_INDEX:xml -xp:out/ -fnpt:'\"%s\",SPOOLNAME'", numbered("five", 5, {"pdf", "xml"}), 2},
        {"a script naming every document", "-PDF -DOC_COLD -sp:same.pm", numbered("same", 10, {"pdf"}), 1},
        {"a page pattern without the page number", "-PNG -fnpt:'\"page\"'", numbered("page", 10, {"png"}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::string err;
        // Without unique names: refused, and nothing of the run stays.
        EXPECT_EQ(173, run(std::string("velmora -q -op:out ") + c.options + " five.afp", &err)) << err;
        EXPECT_THAT(err, HasSubstr("E173: The output file name "));
        EXPECT_EQ(std::vector<std::string>{}, namesIn(path("out")));
        // With them: every document or page in a file of its own.
        ASSERT_EQ(0, run(std::string("velmora -q -u -op:out ") + c.options + " five.afp", &err)) << err;
        const std::vector<std::string> first = namesIn(path("out"));
        EXPECT_EQ(c.files, first);
        std::vector<std::string> bytes;
        for (const std::string& name : first) {
            bytes.push_back(vmrReadFile(path("out/" + name)));
            const bool index = name.size() > 4 && name.substr(name.size() - 4) == ".xml";
            EXPECT_EQ(index ? 0 : c.pages, pagesRead(path("out/" + name))) << name;
        }
        // A second run adds as many files and leaves the first run's alone.
        ASSERT_EQ(0, run(std::string("velmora -q -u -op:out ") + c.options + " five.afp", &err)) << err;
        EXPECT_EQ(2 * c.files.size(), namesIn(path("out")).size()) << ::testing::PrintToString(namesIn(path("out")));
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(vmrReadFile(path("out/" + first[i])) == bytes[i]) << first[i];
    }
}

// A form definition the user named and that is nowhere ends the run with
// E084 and no file (not E058 and exit 0 with pages that are not the ones
// asked for); one that is found gives the run its output.
TEST_F(FailedRunTest, ANamedFormDefinitionThatIsNowhereEndsTheRun)
{
    write("five.afp", sample("fop-statement5.afp"));
    write("F1SAMPLE.afp", sample("F1SAMPLE.afp"));
    struct Case {
        const char* option;
        int status;
        const char* message;
        std::vector<std::string> files;
    } cases[] = {
        {"-fd:NOFD", 84, "E084: Required Resource (NOFD) of Type (Form Definition) not Found", {}},
        {"-fd:F1SAMPLE", 0, nullptr, {"five.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::string err;
        EXPECT_EQ(c.status, run(std::string("velmora -q -op:out -PDF ") + c.option + " five.afp", &err)) << err;
        if (c.message != nullptr)
            EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_EQ(c.files, namesIn(path("out")));
    }
}

// A staged file that goes before it takes its name (another program
// removes it from the folder) fails the run with E174, in every format and
// with unique names too: never a run that ends well with no file.
TEST_F(FailedRunTest, AStagedFileThatGoesIsANumberedFailure)
{
    // 80 pages: long enough to be caught before the end.
    std::string input;
    for (int i = 0; i < 2; ++i)
        input += sample("fop-statement40.afp");
    write("big.afp", input);
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    const std::regex hidden("\\.~vmr\\..*\\.tmp");
    for (const char* format : {"-PDF", "-AFP", "-ASCII", "-TIFF", "-PDF -u", "-TIFF -u"}) {
        SCOPED_TRACE(format);
        empty("out");
        std::vector<std::string> args{"-q", "-op:out"};
        std::string options = format;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t blank = options.find(' ', at);
            args.push_back(options.substr(at, blank == std::string::npos ? blank : blank - at));
            at = blank == std::string::npos ? blank : blank + 1;
        }
        args.push_back("big.afp");
        // Where files have no name nothing can go: the file system here
        // has none.
        const pid_t child = startVelmora(dir, args, path("run.err"), VMR_NO_UNNAMED_FILES);
        ASSERT_GT(child, 0);
        // Removed once its writer has it open (a file made for a writer
        // that has not opened it yet is made again by its opening).
        bool removed = false;
        for (int wait = 0; wait < 6000 && !removed; ++wait) {
            for (const std::string& name : namesIn(path("out")))
                if (std::regex_match(name, hidden) && holdsOpen(child, path("out/" + name)))
                    removed = removed || unlink(path("out/" + name).c_str()) == 0;
            usleep(2000);
        }
        ASSERT_TRUE(removed);
        EXPECT_EQ(174, exitOf(child));
        const std::string err = vmrReadFile(path("run.err"));
        EXPECT_THAT(err, HasSubstr("E174: The output file ")) << err;
        EXPECT_THAT(err, HasSubstr("No such file or directory")) << err;
        EXPECT_EQ(std::vector<std::string>{}, visible(namesIn(path("out"))));
    }
}

// The files a run removes from a folder are only those this program made
// and left behind: a user's files with names like them stay, and so do the
// claims of a process this run cannot see (another process namespace, a
// boot of another machine on a shared folder).
TEST_F(FailedRunTest, ARunRemovesOnlyWhatThisProgramLeft)
{
    write("five.afp", sample("fop-statement5.afp"));
    ASSERT_EQ(0, mkdir(path("shared").c_str(), 0755));
    const std::string boot = bootIdText();
    const std::string ns = pidNamespaceText();
    const std::string dead = std::to_string(endedProcess());
    const std::string otherNs = std::to_string(std::stoull(ns) + 1);
    struct Case {
        const char* name;
        std::string text;
        bool stays;
    } cases[] = {
        // The user's own files.
        {".todo.claim", "buy milk", true},
        {".shopping.claim", "", true},
        {".thesis.tex.4000-2.tmp", "x", true},
        {".notes.2023-12.tmp", "x", true},
        {".budget.xlsx.31999-1.tmp", "x", true},
        // What a process of this boot and namespace that ended left.
        {".~vmr.old.pdf.claim", dead + " " + boot + " " + ns + "\n", false},
        {".~vmr.empty.pdf.claim", "", false},
        {".~vmr.old.pdf.{boot8}-{ns}-{dead}-1.tmp", "x", false},
        // What this run cannot tell ended.
        {".~vmr.other.pdf.claim", dead + " " + boot + " " + otherNs + "\n", true},
        {".~vmr.far.pdf.claim", dead + " 00000000-1111-2222-3333-444444444444 " + ns + "\n", true},
        {".~vmr.other.pdf.{boot8}-{otherNs}-{dead}-1.tmp", "x", true},
        {".~vmr.far.pdf.00000000-{ns}-{dead}-1.tmp", "x", true},
    };
    std::vector<std::string> staying;
    for (Case& c : cases) {
        std::string name = c.name;
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"{boot8}", boot.substr(0, 8)}, {"{otherNs}", otherNs}, {"{ns}", ns}, {"{dead}", dead}})
            for (size_t at; (at = name.find(key)) != std::string::npos;)
                name.replace(at, key.size(), value);
        write("shared/" + name, c.text);
        ASSERT_EQ(0, std::system(("touch -d '2 minutes ago' '" + path("shared/" + name) + "'").c_str()));
        if (c.stays)
            staying.push_back(name);
    }
    // A plain text run writing into the current folder.
    std::string err;
    ASSERT_EQ(0, run("cd shared && velmora -q -ASCII ../five.afp", &err)) << err;
    staying.push_back("five.txt");
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(staying, namesIn(path("shared")));
}

// A run in another process namespace sharing the folder (a container on a
// shared volume) cannot see this run's process: it leaves its claim alone
// and takes the next number, and both runs end whole.
TEST_F(FailedRunTest, AClaimOfAnotherProcessNamespaceStays)
{
    if (std::system("unshare -pfm --mount-proc true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no process namespaces here";
    writeBigStatement();
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("in2").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    ASSERT_EQ(0, std::system(("cp " + path("big.afp") + " " + path("in/x.afp")).c_str()));
    write("in2/x.afp", sample("fop-statement5.afp"));
    const pid_t host = startVelmora(dir, {"-q", "-u", "-op:out", "-PDF", "in/x.afp"}, path("host.err"));
    ASSERT_GT(host, 0);
    bool claimed = false;
    for (int wait = 0; wait < 6000 && !claimed; ++wait) {
        claimed = access(path("out/.~vmr.x.1.pdf.claim").c_str(), F_OK) == 0;
        usleep(10000);
    }
    ASSERT_TRUE(claimed);
    std::string err;
    EXPECT_EQ(0, run("unshare -pfm --mount-proc velmora -q -u -op:out -PDF in2/x.afp", &err)) << err;
    ASSERT_EQ(0, waitpid(host, nullptr, WNOHANG)) << "the host's run ended first";
    EXPECT_EQ(0, access(path("out/.~vmr.x.1.pdf.claim").c_str(), F_OK));
    EXPECT_EQ(0, exitOf(host)) << vmrReadFile(path("host.err"));
    EXPECT_EQ((std::vector<std::string>{"x.1.pdf", "x.2.pdf"}), namesIn(path("out")));
    EXPECT_EQ(4000, pagesRead(path("out/x.1.pdf")));
    EXPECT_EQ(5, pagesRead(path("out/x.2.pdf")));
}

// A print file never stands under its name without its resource file: the
// resource file takes its name first, in the folder's order of renames,
// with a resource file of its own and with one shared by the run.
TEST_F(FailedRunTest, TheResourceFileTakesItsNameBeforeItsPrintFile)
{
    // A statement that carries its fonts: they go into the resource file.
    write("in.afp", sample("fop-twopages-ttf.afp"));
    for (const char* options : {"-AFP", "-AFP -rgp:1"}) {
        SCOPED_TRACE(options);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // A file takes its name by a link (IN_CREATE) or a rename (IN_MOVED_TO).
        ASSERT_GE(inotify_add_watch(watch, path("out").c_str(), IN_MOVED_TO | IN_CREATE), 0);
        std::string err;
        ASSERT_EQ(0, run(std::string("velmora -q -op:out ") + options + " in.afp", &err)) << err;
        std::vector<std::string> renamed;
        alignas(struct inotify_event) char events[8192];
        for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                if (event->len > 0 && event->name[0] != '.')
                    renamed.push_back(event->name);
                at += sizeof(struct inotify_event) + event->len;
            }
        close(watch);
        ASSERT_EQ(2u, renamed.size()) << ::testing::PrintToString(renamed);
        EXPECT_THAT(renamed[0], ::testing::EndsWith(".rgp"));
        EXPECT_THAT(renamed[1], ::testing::EndsWith(".afp"));
    }
}

namespace
{

// A PDF of one page whose content is a Flate stream of this many megabytes
// of blanks: the PDF engine reads them in one go, without coming back to ask
// whether to stop, for seconds. Made of one block of 16 MB compressed once
// and repeated (each block is compressed afresh after a full flush).
std::string stuckPagePdf(unsigned megabytes)
{
    const unsigned block = 16u << 20;
    const std::string blanks(block, ' ');
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit(&z, 9));
    auto squeeze = [&](const std::string& in, int flush) {
        std::string out(deflateBound(&z, in.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(&out[0]);
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const std::string first = squeeze(blanks, Z_FULL_FLUSH);
    const std::string next = squeeze(blanks, Z_FULL_FLUSH);
    std::string end = squeeze("", Z_FINISH);
    deflateEnd(&z);
    const unsigned blocks = megabytes / 16;
    const uLong one = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(blanks.data()), block);
    uLong sum = one;
    for (unsigned i = 1; i < blocks; ++i)
        sum = adler32_combine(sum, one, block);
    end.resize(end.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        end += static_cast<char>((sum >> shift) & 0xFF);
    std::string data = first;
    for (unsigned i = 1; i < blocks; ++i)
        data += next;
    data += end;
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                   "<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data +
                       "\nendstream"});
}

// A PDF of this many pages that share one content stream of pairs "q Q":
// each page is under the page limit, the document is not.
std::string sharedContentPdf(int pages, int pairs)
{
    std::string content;
    for (int i = 0; i < pairs; ++i)
        content += "q Q\n";
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(4 + i) + " 0 R ";
        objects.push_back("");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects.insert(objects.begin() + 2,
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    for (int i = 0; i < pages; ++i)
        objects[3 + i] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>";
    return vmrPdfFile(objects);
}

} // namespace

// A suite of its own, so that it runs beside the other failed runs.
class StoppedRunTest : public FailedRunTest
{
};

// Runs stopped from outside and runs that meet a limit of time, operations
// or memory end within seconds wherever their time goes (in the PDF engine
// too), with their numbered message and no file left; a signal the caller
// set to be ignored (nohup, trap "") is ignored and the run writes its
// whole file.
TEST_F(StoppedRunTest, EndWithinSecondsOrWhole)
{
    write("stuck.pdf", stuckPagePdf(2048));
    write("pages.pdf", sharedContentPdf(2000, 20000));
    // A page of 1,500 points square: its colour picture takes half a
    // gigabyte.
    write("poster.pdf", vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1500 1500] /Contents 4 0 R >>",
                                    vmrPdfStream("1 0 0 rg 0 0 1500 1500 re f")}));
    std::string mid;
    const std::string one = sample("fop-statement40.afp");
    for (int i = 0; i < 10; ++i)
        mid += one;
    write("mid.afp", mid);
    // Settings folders, each with one low limit.
    const struct {
        const char* folder;
        const char* setting;
    } limits[] = {{"page", "PDFInputPageSeconds=1"},
                  {"document", "PDFInputDocumentOperations=200000"},
                  {"clock", "PDFInputDocumentSeconds=2"},
                  {"memory", "ConversionMemoryMB=150"}};
    for (const auto& limit : limits) {
        ASSERT_EQ(0, mkdir(path(limit.folder).c_str(), 0755));
        write(std::string(limit.folder) + "/velmora.ini", std::string("[Settings]\nOutputFilePath=.\nLogPath=.\nResPath=.\nCpPath=.\n") +
                                                              limit.setting + "\n");
    }
    // A run signalled while it writes: started in the background, signalled
    // once its first hidden file is in the folder.
    const std::string whileWriting =
        " & pid=$!; for i in $(seq 2000); do ls -A out | grep -q . && break; sleep 0.01; done; ";
    // A run waiting for its input, signalled once it has taken SIGTERM
    // (its handler is in place: the program has loaded).
    const std::string waitingSignalled =
        " & pid=$!; for i in $(seq 200); do (( 0x$(awk '/^SigCgt/ {print $2}' /proc/$pid/status) & 0x4000 )) && "
        "break; sleep 0.05; done; t=$(date +%s%N); kill -TERM $pid; ";
    const std::string timed = "; s=$?; echo $((($(date +%s%N) - t) / 1000000)) >ms; exit $s";
    struct Row {
        const char* name;
        std::string command;
        int status;
        const char* message; // the numbered message, empty: none at all
        double seconds;      // ends within
        const char* whole;   // the file it writes whole, null: it leaves nothing
        int milliseconds = 0; // ends within, from the last signal
    } rows[] = {
        {"timeout on a stuck page", "timeout 5 velmora -q -op:out -PDF stuck.pdf", 124,
         "E236: The run was ended by SIGTERM; the files it was writing are removed.", 8, nullptr},
        {"a stuck page meets its time", "velmora -ip:page -q -op:out -PDF stuck.pdf", 233,
         "E233: Page 1 of the PDF input exceeds its limit of 1 seconds (setting PDFInputPageSeconds): the page is "
         "not converted.",
         12, nullptr},
        {"a stuck document meets its time", "velmora -ip:clock -q -op:out -ASCII stuck.pdf", 234,
         "E234: Page 1 of the PDF input takes its document past its limit of 2 seconds (setting "
         "PDFInputDocumentSeconds): the run is ended.",
         12, nullptr},
        {"pages under their limit add up", "velmora -ip:document -q -op:out -PDF pages.pdf", 234,
         "of the PDF input takes its document past its limit of 200000 drawing operations (setting "
         "PDFInputDocumentOperations): the run is ended.",
         40, nullptr},
        {"a large picture meets the memory limit", "velmora -ip:memory -q -op:out -PNG -c poster.pdf", 235,
         "E235: The conversion exceeds its memory limit of 150 MB (setting ConversionMemoryMB): the run is ended.", 15,
         nullptr},
        {"nohup and a hangup", "nohup velmora -q -op:out -PDF mid.afp 2>run.err" + whileWriting +
                                   "kill -HUP $pid || exit 98; wait $pid",
         0, "", 120, "mid.pdf"},
        {"trap \"\" TERM and a TERM", "(trap '' TERM; exec velmora -q -op:out -PDF mid.afp 2>run.err)" +
                                          whileWriting + "kill -TERM $pid || exit 98; wait $pid",
         0, "", 120, "mid.pdf"},
        // A run waiting for its input does not come back to look: it is
        // given a second, then the process ends; a second signal ends it at
        // once. (The script writes the milliseconds from the last signal to
        // the end in "ms".)
        {"a TERM while waiting for input",
         "mkfifo in; sleep 8 >in & velmora -q -std -op:out -PDF <in" + waitingSignalled + "wait $pid" + timed, 236,
         "E236: The run was ended by SIGTERM; the files it was writing are removed.", 8, nullptr, 1800},
        // A TERM while the program is still loading its library (here: once
        // the library is mapped) is its run's as well: the program holds
        // the ending signals before it loads the library.
        {"a TERM while the program loads",
         "mkfifo in; sleep 8 >in & velmora -q -std -op:out -PDF <in & pid=$!; until grep -qs libvmrsdk50 "
         "/proc/$pid/maps || ! kill -0 $pid 2>/dev/null; do :; done; kill -TERM $pid; wait $pid",
         236, "E236: The run was ended by SIGTERM; the files it was writing are removed.", 8, nullptr},
        {"a second TERM ends at once",
         "mkfifo in; sleep 8 >in & velmora -q -std -op:out -PDF <in" + waitingSignalled +
             "sleep 0.1; t=$(date +%s%N); kill -TERM $pid; wait $pid" + timed,
         236, "E236: The run was ended by SIGTERM", 8, nullptr, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vmrRemoveTree(path("out"));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::remove(path("in").c_str());
        std::string err;
        const auto start = std::chrono::steady_clock::now();
        // Held to a few minutes should the run not end by itself.
        EXPECT_EQ(row.status, run("timeout -s KILL 120 bash -c '" + std::regex_replace(row.command, std::regex("'"),
                                                                                       "'\\''") +
                                      "'",
                                  &err))
            << err;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, row.seconds) << err;
        if (row.milliseconds != 0)
            EXPECT_LT(std::stoi("0" + vmrReadFile(path("ms"))), row.milliseconds) << "after the last signal";
        if (*row.message != '\0') {
            EXPECT_THAT(err, HasSubstr(row.message));
        } else {
            EXPECT_FALSE(std::regex_search(err, std::regex("(^|\n)E[0-9]{3}: "))) << err;
        }
        const std::vector<std::string> left = namesIn(path("out"));
        if (row.whole == nullptr) {
            EXPECT_TRUE(left.empty()) << left.front();
        } else {
            EXPECT_EQ(std::vector<std::string>{row.whole}, left);
            EXPECT_EQ(400, pagesRead(path(std::string("out/") + row.whole)));
        }
    }
}
