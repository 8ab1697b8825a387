// Tests of the file, path and directory helpers of zorUtils.
#include "zorUtils.h"

#include "velmora.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The mask can only be read by setting a new one, so it is set to 0 and put back at once. In
// between, a file created by another thread would get no mask.
mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

struct ArrayDeleter {
    // The helpers return arrays, so delete[] is required; the default deleter for a single char
    // would be wrong.
    void operator()(char* p) const { delete[] p; }
};
using Text = std::unique_ptr<char, ArrayDeleter>;

// Takes ownership of the result and frees it, so a helper call can stand directly inside a check.
// Null becomes "<null>" to keep it apart from an empty text.
std::string str(char* p)
{
    Text t(p);
    return t ? std::string(t.get()) : std::string("<null>");
}

class zorUtilsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/zorUtilsFileTest.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // Ends the capture first, while the directory and the settings are still there.
        console.reset();
        // One test switches the quiet setting on; a fresh settings object keeps that from
        // silencing the warnings others expect.
        zorGlobalDSPool::getSingleton()->deleteInstance(zorGlobalDSPool::DS_INI);
        vmrRemoveTree(dir);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    void writeText(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary and closes at the end of the statement, so the content is in
        // the file before the next call looks at it.
        std::ofstream(path(name), std::ios::binary) << content;
    }

    // lstat looks at the entry itself and does not follow a link. A link whose target is gone
    // still counts as existing, which the removal tests need.
    bool exists(const std::string& p) const
    {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }

    // Points the console stream at a temporary file.
    void captureConsole() { console.reset(new vmrConsoleCapture()); }
    // Works only after captureConsole(), because the pointer is null until then.
    std::string consoleText() { return console->text(); }

    std::string dir;
    std::unique_ptr<vmrConsoleCapture> console;
};

} // namespace

TEST(zorUtilsPath, SplitsAndJoinsPathTexts)
{
    char archive[] = "archive.tar.gz";
    EXPECT_STREQ(zorUtils::getFileExtension(archive), "gz");
    EXPECT_STREQ(zorUtils::getFileExtension("dir.old/file"), "old/file");
    // A dot with nothing behind it counts as no extension and gives null, not an empty text.
    EXPECT_EQ(zorUtils::getFileExtension("name."), nullptr);
    EXPECT_EQ(zorUtils::getFileExtension("name"), nullptr);
    EXPECT_EQ(zorUtils::getFileExtension(static_cast<const char*>(nullptr)), nullptr);

    // The flag decides whether the extension stays on the name.
    EXPECT_EQ(str(zorUtils::getFileNameOnly("/a/b/c.txt", false)), "c");
    EXPECT_EQ(str(zorUtils::getFileNameOnly("/a/b/c.txt", true)), "c.txt");
    EXPECT_EQ(str(zorUtils::getFileNameOnly("c", false)), "c");
    EXPECT_EQ(str(zorUtils::getPathString("/a/b/c.txt")), "/a/b/");
    // Without a slash there is no folder part, and the result is null.
    EXPECT_EQ(str(zorUtils::getPathString("c.txt")), "<null>");
    EXPECT_EQ(str(zorUtils::getFileWithExtension("out/", "doc", "pdf")), "out/doc.pdf");
    // A missing folder or extension is simply left out, along with the dot. The name is required:
    // without it the result is null.
    EXPECT_EQ(str(zorUtils::getFileWithExtension(nullptr, "doc", nullptr)), "doc");
    EXPECT_EQ(str(zorUtils::getFileWithExtension("out/", nullptr, "pdf")), "<null>");

    // The folder is the text between the last two slashes, or from the start up to the only one.
    // For "/c.txt" that text is empty; with no slash at all the result is null.
    EXPECT_EQ(str(zorUtils::getLastSubDirectory("/a/b/c.txt")), "b");
    EXPECT_EQ(str(zorUtils::getLastSubDirectory("a/c.txt")), "a");
    EXPECT_EQ(str(zorUtils::getLastSubDirectory("/c.txt")), "");
    EXPECT_EQ(str(zorUtils::getLastSubDirectory("c.txt")), "<null>");

    // The slash is written into the caller's array, so there must be room for it: "dir/" and its
    // terminator take 5 of the 8 bytes. The second call finds the slash and adds nothing.
    char d1[8] = "dir";
    EXPECT_STREQ(zorUtils::checkAndAddSlash(d1), "dir/");
    EXPECT_STREQ(zorUtils::checkAndAddSlash(d1), "dir/");
    char d2[4] = "";
    EXPECT_STREQ(zorUtils::checkAndAddSlash(d2), "/");

    char win[] = "a\\b\\c";
    zorUtils::convertPath(win);
    EXPECT_STREQ(win, "a/b/c");

    EXPECT_TRUE(zorUtils::isAbsolutePath("/x"));
    // Two leading backslashes, a network share, count as absolute. A drive letter does not, so
    // "C:\\x" is treated as relative.
    EXPECT_TRUE(zorUtils::isAbsolutePath("\\\\server\\share"));
    EXPECT_FALSE(zorUtils::isAbsolutePath("C:\\x"));
    EXPECT_FALSE(zorUtils::isAbsolutePath("x/y"));
    EXPECT_FALSE(zorUtils::isAbsolutePath(""));

    EXPECT_TRUE(zorUtils::hasWildcards("in/*.afp"));
    EXPECT_TRUE(zorUtils::hasWildcards("a?.afp"));
    // Only the part behind the last slash is searched, so a star in a folder name does not count.
    EXPECT_FALSE(zorUtils::hasWildcards("in*/a.afp"));
    // The leading "@" alone makes it an FTP path; to be valid, the location named behind it has to
    // be known as well.
    EXPECT_TRUE(zorUtils::isFTPPath("@remote/x"));
    EXPECT_FALSE(zorUtils::isFTPPath("remote"));
    EXPECT_FALSE(zorUtils::isFTPPathValid("@nosuchlocation"));
}

TEST_F(zorUtilsFileTest, QueriesLeaveTheCallersPathAlone)
{
    writeText("f.txt", "hello");
    // The backslash has to be converted before the file can be found. The check after the call
    // shows that this is done on a copy, so the caller's text keeps it.
    std::string mixed = dir + "\\f.txt";
    std::vector<char> buf(mixed.begin(), mixed.end());
    buf.push_back(0);
    long mode = zorUtils::getFileMode(buf.data());
    EXPECT_TRUE(zorUtils::isFile(mode));
    EXPECT_EQ(std::string(buf.data()), mixed);   // not rewritten in place

    EXPECT_TRUE(zorUtils::isDirectory(dir.c_str()));
    EXPECT_TRUE(zorUtils::isPathValid(dir.c_str()));
    // A valid path means a directory here, so an existing file is refused.
    EXPECT_FALSE(zorUtils::isPathValid(path("f.txt").c_str()));
    EXPECT_TRUE(zorUtils::isFileExists("f.txt", (dir + "/").c_str()));
    EXPECT_FALSE(zorUtils::isFileExists("", (dir + "/").c_str()));   // the directory itself
    // Mode 0 stands for "nothing found" and is also the answer for an empty or null name.
    EXPECT_EQ(zorUtils::getFileMode(""), 0);
    EXPECT_EQ(zorUtils::getFileMode(nullptr), 0);
    EXPECT_EQ(zorUtils::getFileSize(path("f.txt").c_str()), 5);
    EXPECT_EQ(zorUtils::getFileSize(dir.c_str()), 0);

    EXPECT_TRUE(std::regex_match(str(zorUtils::getFileDate(path("f.txt").c_str())),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    EXPECT_TRUE(std::regex_match(str(zorUtils::getFileTime(path("f.txt").c_str())),
                                 std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}")));
    EXPECT_EQ(zorUtils::getFileDate(path("missing").c_str()), nullptr);

    // The owner-read bit decides, whoever runs the test.
    chmod(path("f.txt").c_str(), 0200);
    // Mode 0200 leaves the owner only the right to write, so the size is reported as 0 although
    // the file holds 5 bytes, and readFile fails as well.
    EXPECT_EQ(zorUtils::getFileSize(path("f.txt").c_str()), 0);
    unsigned char* data = nullptr;
    unsigned long len = 0;
    EXPECT_EQ(zorUtils::readFile(path("f.txt").c_str(), &data, &len), -1);
    // On failure no buffer is handed out, so there is nothing for the caller to free.
    EXPECT_EQ(data, nullptr);
}

TEST_F(zorUtilsFileTest, ReadsAndWritesWholeFiles)
{
    // Zero bytes in the middle make sure that the length, and not a terminator, decides how much
    // is written and read.
    const unsigned char bytes[] = {0x5A, 0x00, 0x10, 0xD3, 0x00, 0xFF};
    EXPECT_EQ(zorUtils::writeFile(path("b.bin").c_str(), bytes, sizeof bytes), 1);
    unsigned char* data = nullptr;
    unsigned long len = 0;
    ASSERT_EQ(zorUtils::readFile(path("b.bin").c_str(), &data, &len), 1);
    // readFile returns a new array that the caller must delete. owned keeps its own pointer to it,
    // so data can be passed to the failing reads below without a leak.
    std::unique_ptr<unsigned char[]> owned(data);
    ASSERT_EQ(len, sizeof bytes);
    EXPECT_EQ(0, memcmp(data, bytes, len));

    EXPECT_EQ(zorUtils::writeFile(path("no/such/dir/x").c_str(), bytes, sizeof bytes), -1);
    EXPECT_EQ(zorUtils::readFile(path("missing").c_str(), &data, &len), -1);
    writeText("empty", "");
    // An empty file counts as a failed read, the same as a missing one.
    EXPECT_EQ(zorUtils::readFile(path("empty").c_str(), &data, &len), -1);

    // The folder comes without a trailing slash and is joined to the name, and the mode letter is
    // accepted in upper case.
    FILE* f = zorUtils::openFile(dir.c_str(), "b.bin", 'R');
    ASSERT_NE(f, nullptr);
    // Goes in as the number of bytes wanted and comes back as the number read. The file has 6
    // bytes, so after these 4 two are left.
    int n = 4;
    std::unique_ptr<unsigned char[]> head(zorUtils::getBytes("b.bin", f, &n));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(n, 4);
    char rest[8] = {};
    int m = 8;
    zorUtils::getBytes("b.bin", f, rest, &m);   // short read at the end
    EXPECT_EQ(m, 2);
    // Plain char may be signed, in which case 0xFF would compare as -1; hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(rest[1]), 0xFF);
    m = 8;
    zorUtils::getBytes("b.bin", f, rest, &m);   // nothing left
    EXPECT_EQ(m, 0);
    EXPECT_EQ(rest[0], 0);
    int k = 4;
    // At the end of the file the allocating form gives null, where the form with a caller's buffer
    // reports a count of 0.
    EXPECT_EQ(zorUtils::getBytes("b.bin", f, &k), nullptr);
    zorUtils::closeFile(f);

    // A read error (a directory read as a file) is error 73.
    FILE* d = fopen(dir.c_str(), "rb");
    ASSERT_NE(d, nullptr);
    // The message is printed while the call runs, so the capture has to start before it.
    captureConsole();
    int j = 4;
    try {
        // A result is not expected, but if one came back it would be freed before the test is
        // marked as failed.
        delete[] zorUtils::getBytes("dir", d, &j);
        ADD_FAILURE() << "no exception";
    } catch (zorException* e) {
        EXPECT_EQ(e->getErrorCode(), 73);
        EXPECT_EQ(e->getExceptionType(), zorException::TYPE_ERROR);
        // The exception is thrown as a pointer, so whoever catches it has to delete it.
        delete e;
    }
    fclose(d);
    // The reason comes from strerror, so the check does not depend on the wording of one C
    // library.
    std::string expected = std::string("E073: Unable to read data from the stream: File Name: N/A, ErrorMsg: ") +
                           strerror(EISDIR);
    EXPECT_NE(consoleText().find(expected), std::string::npos) << consoleText();
}

TEST(zorUtilsPath, AddsASlashToAnObject)
{
    zorString dirText("out");
    // The object form changes the given object and returns the same pointer, not a new string.
    EXPECT_EQ(zorUtils::checkAndAddSlash(&dirText), &dirText);
    EXPECT_STREQ(dirText.getValue(), "out/");
    zorUtils::checkAndAddSlash(&dirText);
    EXPECT_STREQ(dirText.getValue(), "out/");
    zorString empty("");
    EXPECT_STREQ(zorUtils::checkAndAddSlash(&empty)->getValue(), "/");
    // An object without a text stays that way, whereas an empty text becomes "/". A null pointer
    // is passed through.
    zorString none(static_cast<const char*>(nullptr));
    EXPECT_EQ(zorUtils::checkAndAddSlash(&none)->getValue(), nullptr);
    EXPECT_EQ(zorUtils::checkAndAddSlash(static_cast<zorString*>(nullptr)), nullptr);
}

TEST_F(zorUtilsFileTest, OpenFileWarnsUnlessQuiet)
{
    captureConsole();
    std::string p = path("a.txt");
    writeText("a.txt", "x");
    // The file exists, so it is the mode letter "a" that makes this fail, and that too is reported
    // as a warning.
    EXPECT_EQ(zorUtils::openFile(p.c_str(), 'a'), nullptr);
    std::string missing = path("missing.txt");
    EXPECT_EQ(zorUtils::openFile(missing.c_str(), 'r'), nullptr);
    std::string expected = "Warning! Unable to open file " + missing + " : " + strerror(ENOENT) + " (rc=" +
                           std::to_string(ENOENT) + ")\n";
    std::string out = consoleText();
    // Position 0 shows that this warning was the first output; the one for the missing file
    // follows it with the error number and text.
    EXPECT_EQ(out.find("Warning! Unable to open file " + p + " : "), 0u) << out;
    EXPECT_NE(out.find(expected), std::string::npos) << out;

    zorGlobalDSPool::getSingleton()->getIni()->setQuiet(true);
    // Remembers how much was printed so far. In quiet mode the same failing call must add nothing,
    // while its result stays null.
    size_t before = consoleText().size();
    EXPECT_EQ(zorUtils::openFile(missing.c_str(), 'r'), nullptr);
    EXPECT_EQ(consoleText().size(), before);

    EXPECT_FALSE(zorUtils::deleteFile(nullptr));
    EXPECT_FALSE(zorUtils::deleteFile(missing.c_str()));
    EXPECT_TRUE(zorUtils::deleteFile(p.c_str()));
    EXPECT_FALSE(exists(p));
}

TEST_F(zorUtilsFileTest, MakesPaths)
{
    std::string deep = path("x/y/z");
    // Creates every missing level on the way, x, x/y and x/y/z. A path that is already complete is
    // a success as well.
    EXPECT_EQ(zorUtils::makePath(deep.c_str()), 0);
    EXPECT_TRUE(zorUtils::isDirectory(deep.c_str()));
    EXPECT_EQ(zorUtils::makePath(deep.c_str()), 0);   // already there

    writeText("x/file", "");
    // A successful call does not clear errno, so it is set to 0 to be sure that the value checked
    // below comes from this call.
    errno = 0;
    // x/file is a regular file, so nothing can be created beneath it.
    EXPECT_EQ(zorUtils::makePath(path("x/file/c").c_str()), -3);
    EXPECT_EQ(errno, ENOTDIR);

    // On Linux the limit of 4096 bytes for a path includes the terminator, so 4096 characters are
    // one too many.
    std::string longPath(4096, 'a');
    errno = 0;
    EXPECT_EQ(zorUtils::makePath(longPath.c_str()), -2);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(zorUtils::makePath(""), 0);

    EXPECT_EQ(zorUtils::makeDirectory(path("one").c_str()), 0);
    EXPECT_TRUE(zorUtils::isDirectory(path("one").c_str()));
    EXPECT_EQ(zorUtils::makeDirectory(path("one").c_str()), 0);
    // makeDirectory creates just the last level. The folder "two" does not exist, so this fails
    // where makePath would succeed.
    EXPECT_EQ(zorUtils::makeDirectory(path("two/three").c_str()), -1);
}

TEST_F(zorUtilsFileTest, NewDirectoryTakesTheModeOfItsParent)
{
    // The file stream hands its output directories over with a trailing
    // "/": the parent is still the folder above, never the new one itself.
    ASSERT_EQ(chmod(dir.c_str(), 0750), 0);
    for (const char* name : {"plain", "slashed/", "twice//"})
    {
        EXPECT_EQ(zorUtils::makeDirectory(path(name).c_str()), 0) << name;
        struct stat st;
        ASSERT_EQ(stat(path(name).c_str(), &st), 0) << name;
        // The process mask still applies to the inherited mode: with a mask of 022 the result
        // stays 0750, with 077 it is 0700.
        EXPECT_EQ(st.st_mode & 07777, 0750u & ~currentUmask()) << name;
    }
}

TEST_F(zorUtilsFileTest, RemovesDirectoriesWithoutFollowingLinks)
{
    zorUtils::makePath(path("t/sub").c_str());
    writeText("t/a", "1");
    writeText("t/sub/b", "2");

    // Without recursion the files directly in the folder are deleted, but the subfolder stays. The
    // folder is then not empty and remains too, which gives -1.
    EXPECT_EQ(zorUtils::removeDirectory(path("t").c_str(), false), -1);
    EXPECT_FALSE(exists(path("t/a")));
    EXPECT_TRUE(exists(path("t/sub/b")));
    EXPECT_TRUE(exists(path("t")));

    // A link inside the tree to a directory outside it: the link goes, the
    // files it points at stay.
    zorUtils::makePath(path("outside").c_str());
    writeText("outside/keep", "3");
    ASSERT_EQ(symlink(path("outside").c_str(), path("t/link").c_str()), 0);
    // A second link one level deeper checks that the recursive step treats links like the top
    // level does.
    ASSERT_EQ(symlink(path("outside").c_str(), path("t/sub/link2").c_str()), 0);
    EXPECT_EQ(zorUtils::removeDirectory(path("t").c_str(), true), 0);
    EXPECT_FALSE(exists(path("t")));
    EXPECT_TRUE(exists(path("outside/keep")));

    // A link given as the directory itself is not entered.
    ASSERT_EQ(symlink(path("outside").c_str(), path("top").c_str()), 0);
    // A link to a directory gets the same code as a path that does not exist, -2, while null gives
    // -1.
    EXPECT_EQ(zorUtils::removeDirectory(path("top").c_str(), true), -2);
    EXPECT_TRUE(exists(path("outside/keep")));

    EXPECT_EQ(zorUtils::removeDirectory(path("nothing").c_str(), true), -2);
    EXPECT_EQ(zorUtils::removeDirectory(nullptr, true), -1);
}

TEST_F(zorUtilsFileTest, FindsTheTemporaryDirectory)
{
    const char* oldTmp = getenv("TMP");
    const char* oldTmpDir = getenv("TMPDIR");
    // The values are copied because setenv may invalidate the pointers from getenv. After that the
    // two pointers serve only to tell whether the variables were set.
    std::string savedTmp = oldTmp ? oldTmp : "", savedTmpDir = oldTmpDir ? oldTmpDir : "";

    zorUtils::makePath(path("ro").c_str());
    // Takes away the right to write, so that this folder is no use as a temporary directory.
    chmod(path("ro").c_str(), 0555);
    unsetenv("TMP");
    setenv("TMPDIR", path("ro").c_str(), 1);
    // TMP is unset and TMPDIR names the read-only folder, so the search falls back to /tmp.
    // Results end with a slash whether or not the variable had one.
    EXPECT_EQ(str(zorUtils::getSystemTempPath()), "/tmp/");
    setenv("TMP", dir.c_str(), 1);
    EXPECT_EQ(str(zorUtils::getSystemTempPath()), dir + "/");

    // A variable that was unset before is removed again, since an empty value would not be the
    // same state for later tests.
    if (oldTmp) setenv("TMP", savedTmp.c_str(), 1); else unsetenv("TMP");
    if (oldTmpDir) setenv("TMPDIR", savedTmpDir.c_str(), 1); else unsetenv("TMPDIR");
}

TEST(zorUtilsNames, MakesUniqueFileNames)
{
    std::string pid = zorUtils::getProcessId();
    EXPECT_FALSE(pid.empty());
    EXPECT_LT(pid.size(), 24u);
    EXPECT_EQ(pid, zorUtils::getProcessId());   // fixed for the process
    // A number other than 0 goes into the name as given and leaves the counter out of it.
    EXPECT_EQ(str(zorUtils::generateUniqueFileName("doc", "pdf", 5)), "doc_" + pid + ".5.pdf");
    // The counter is shared by the whole process, so it is reset to make the next numbers known:
    // with 0 as the argument, the two calls take 1 and 2.
    zorUtils::uiUniqueFileCount = 0;
    EXPECT_EQ(str(zorUtils::generateUniqueFileName("img", "tif", 0)), "img_" + pid + ".1.tif");
    EXPECT_EQ(str(zorUtils::generateUniqueFileName("img", "tif", 0)), "img_" + pid + ".2.tif");
    EXPECT_EQ(zorUtils::generateUniqueFileName(nullptr, "tif", 0), nullptr);
    EXPECT_STREQ(zorUtils::getOperatingSystemName(), "Linux");
}

TEST(zorUtilsNames, SplitsAndJoinsFileNameLists)
{
    // Blanks around a name are cut, the empty entry between the commas is skipped and the
    // backslash becomes a slash, so three entries give two elements.
    _vmr_NameElement* list = zorUtils::getFilenameList(" a.afp ,,b\\c.afp");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->name, "a.afp");
    ASSERT_NE(list->next, nullptr);
    EXPECT_STREQ(list->next->name, "b/c.afp");
    EXPECT_EQ(list->next->next, nullptr);

    char buf[32];
    EXPECT_STREQ(zorUtils::getFilenameAsString(list, buf, 30), "a.afp,b/c.afp");
    // With 6 as the limit, "a.afp" fits with its 5 characters. The comma and the second name would
    // make 13, so that name is left out whole and not cut.
    EXPECT_STREQ(zorUtils::getFilenameAsString(list, buf, 6), "a.afp");   // the second does not fit
    EXPECT_STREQ(zorUtils::getFilenameAsString(nullptr, buf, 30), "");
    // The list belongs to the caller; the joined text is in buf and does not depend on it.
    zorUtils::deleteFilenameList(list);

    EXPECT_EQ(zorUtils::getFilenameList(",,,"), nullptr);
    // Blanks alone are still an entry and give one element with an empty name, whereas commas
    // alone give no list at all.
    _vmr_NameElement* blank = zorUtils::getFilenameList("  ");
    ASSERT_NE(blank, nullptr);
    EXPECT_STREQ(blank->name, "");
    zorUtils::deleteFilenameList(blank);

    try {
        // An empty or null argument is reported by throwing a plain text, not a zorException, so
        // it needs a handler of its own type.
        zorUtils::getFilenameList("");
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Input document name(s) is null or empty");
    }
    EXPECT_THROW(zorUtils::getFilenameList(nullptr), const char*);
}

// The viewer gets the file name as one argument: no shell interprets it.
TEST_F(zorUtilsFileTest, PreviewPassesTheFileNameUnchanged)
{
    std::string bin = path("bin");
    zorUtils::makePath(bin.c_str());
    std::string seen = path("seen");
    std::string script = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen + ".tmp'\nmv '" + seen + ".tmp' '" +
                         seen + "'\n";
    writeText("bin/acroread", script);
    chmod((bin + "/acroread").c_str(), 0755);

    const char* oldPath = getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    // The test folder goes in front of the old path, so this acroread is found before an installed
    // one, while printf and mv stay within reach.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    // A shell would split this name at the blanks, run the touch command behind the semicolon and
    // expand the bracket. The file "pwned" would then show that it had.
    std::string name = dir + "/my file; touch " + dir + "/pwned $(id).pdf";
    zorUtils::preview(name.c_str());
    setenv("PATH", savedPath.c_str(), 1);

    // The viewer runs detached: wait for its answer, long enough for a
    // loaded machine (a passing run waits only as long as the viewer takes).
    for (int i = 0; i < 1200 && !exists(seen); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(seen);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 1 in front is the argument count: the whole name, blanks included, arrived as a single
    // argument.
    EXPECT_EQ(got, "1|" + name);
    EXPECT_FALSE(exists(path("pwned")));

    zorUtils::preview(nullptr);   // nothing happens
}
