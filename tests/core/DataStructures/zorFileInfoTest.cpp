// Tests of zorFileInfo, the expansion of input file patterns.
#include "zorFileInfo.h"

#include "vmrTestSupport.h"
#include "zorLinkedList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes a heap copy including the closing zero. The tests put these copies into a list and do not
// free them themselves.
char* newText(const std::string& s)
{
    char* r = new char[s.size() + 1];
    memcpy(r, s.c_str(), s.size() + 1);
    return r;
}

class zorFileInfoTest : public ::testing::Test {
protected:
    // Builds a fresh tree with three files and one directory whose name looks like a file. The
    // template must be a writable array because mkdtemp puts the final name into it.
    void SetUp() override
    {
        char tmpl[] = "/tmp/zorFileInfoTest.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(mkdir((dir + "/in").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/in/sub.afp").c_str(), 0755), 0);   // a directory that matches *.afp
        for (const char* name : {"in/a.AFP", "in/b.afp", "in/c.txt"})
            std::ofstream(dir + "/" + name) << "x";
    }
    void TearDown() override { vmrRemoveTree(dir); }

    // Collects one complete walk. getFirst starts over each time, so the same object can be walked
    // again.
    std::vector<std::string> walk(zorFileInfo& info)
    {
        std::vector<std::string> names;
        for (char* n = info.getFirst(); n != nullptr; n = info.getNext())
            names.push_back(n);
        return names;
    }

    std::string dir;
};

} // namespace

TEST_F(zorFileInfoTest, ExpandsWildcardsToRegularFiles)
{
    // The pattern is in lower case but must also find a.AFP, and it must pass over the directory
    // sub.afp.
    zorFileInfo info((dir + "/in/*.afp").c_str(), true);
    std::vector<std::string> got = walk(info);
    // Directory order is the system's; compare as a set, and nothing else.
    std::set<std::string> want = {dir + "/in/a.AFP", dir + "/in/b.afp"};
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want);
    // The set above would hide a name listed twice; the plain count does not.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(info.getMissingFiles(), nullptr);

    // "*" lists the regular files only: no ".", ".." or sub-directory.
    zorFileInfo all((dir + "/in/*").c_str(), true);
    std::vector<std::string> every = walk(all);
    EXPECT_EQ(std::set<std::string>(every.begin(), every.end()),
              (std::set<std::string>{dir + "/in/a.AFP", dir + "/in/b.afp", dir + "/in/c.txt"}));

    // The question mark stands for one character and case is ignored, so only c.txt fits. With a
    // single result, order does not matter and the vectors can be compared.
    zorFileInfo one((dir + "/in/?.TXT").c_str(), true);
    EXPECT_EQ(walk(one), std::vector<std::string>{dir + "/in/c.txt"});
}

TEST_F(zorFileInfoTest, BareNamesAreLookedUpInTheCurrentDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The current directory belongs to the whole process, so it is put back before the result is
    // compared. The names come back with a leading "./".
    ASSERT_EQ(chdir((dir + "/in").c_str()), 0);
    zorFileInfo info("*.txt", false);
    std::vector<std::string> got = walk(info);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(got, std::vector<std::string>{"./c.txt"});
}

TEST_F(zorFileInfoTest, StrictModeFailsOnAnyMissingName)
{
    auto* list = new zorLinkedList<char>(true);
    list->add(newText(dir + "/in/*.afp"));
    list->add(newText(dir + "/in/*.pdf"));
    // In strict mode a single pattern without a match empties the whole result, even though *.afp
    // matches two files. The pattern that failed is kept for the message.
    zorFileInfo strict(list, true);
    EXPECT_EQ(strict.getFirst(), nullptr);
    EXPECT_STREQ(strict.getMissingFiles(), (dir + "/in/*.pdf").c_str());

    auto* list2 = new zorLinkedList<char>(true);
    list2->add(newText("x"));
    list2->add(newText(dir + "/nodir/y"));
    // With the flag off, missing names are gathered and joined with a comma and a space. Both are
    // missing here, so the walk is empty as well.
    zorFileInfo loose(list2, false);
    EXPECT_EQ(loose.getFirst(), nullptr);
    EXPECT_STREQ(loose.getMissingFiles(), ("x, " + dir + "/nodir/y").c_str());

    auto* list3 = new zorLinkedList<char>(true);
    list3->add(newText(dir + "/in/b.afp"));
    list3->add(newText(dir + "/in/none"));
    // One name exists and one does not: the walk yields the first and the missing list holds the
    // second.
    zorFileInfo partial(list3, false);
    EXPECT_EQ(walk(partial), std::vector<std::string>{dir + "/in/b.afp"});
    EXPECT_STREQ(partial.getMissingFiles(), (dir + "/in/none").c_str());
}

TEST_F(zorFileInfoTest, WalkEndsAndStaysEnded)
{
    zorFileInfo info((dir + "/in/b.afp").c_str(), true);
    // Without a getFirst call there is no position to move on from, so the answer is null and not
    // the first name.
    EXPECT_EQ(info.getNext(), nullptr);   // before getFirst
    ASSERT_NE(info.getFirst(), nullptr);
    EXPECT_EQ(info.getNext(), nullptr);
    EXPECT_EQ(info.getNext(), nullptr);
    EXPECT_STREQ(info.getFirst(), (dir + "/in/b.afp").c_str());   // walking again

    // The cast picks the constructor for a single pattern; a bare nullptr would fit the one that
    // takes a list just as well.
    zorFileInfo empty(static_cast<const char*>(nullptr), true);
    EXPECT_EQ(empty.getFirst(), nullptr);
    EXPECT_EQ(empty.getNext(), nullptr);
    zorFileInfo none;
    EXPECT_EQ(none.getFirst(), nullptr);
}

TEST_F(zorFileInfoTest, FetchesAFileWhateverItsCase)
{
    // The result is an array the caller must free. It carries the spelling found on disk, so
    // asking for A.afp returns a.AFP.
    std::unique_ptr<char[]> found(zorFileInfo::fetchFileUponCase((dir + "/in/A.afp").c_str()));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found.get(), (dir + "/in/a.AFP").c_str());
    // The whole name has to match: a.afpx is not satisfied by a.AFP, although the two agree up to
    // the last letter.
    EXPECT_EQ(zorFileInfo::fetchFileUponCase((dir + "/in/a.afpx").c_str()), nullptr);
    EXPECT_EQ(zorFileInfo::fetchFileUponCase((dir + "/nodir/a.afp").c_str()), nullptr);
    EXPECT_EQ(zorFileInfo::fetchFileUponCase(nullptr), nullptr);
}
