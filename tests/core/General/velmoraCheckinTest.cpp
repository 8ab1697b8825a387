// The check-in family: input files transformed with every output document
// handed to the document writer, with its properties, index and user data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "zorDocumentWriter.h"
#include "zorVelmora.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{

// What a writer saw of one document: it copies, since the record and its
// lists are gone after the call.
struct SeenDocument {
    std::string name;
    std::string bytes;
    // Keyed by name, so the order of the properties is lost and a repeated name keeps its last
    // value.
    std::map<std::string, std::string> properties;
    // A vector of pairs, not a map: DocIndexHandsEachPageGroupWithItsIndex compares the order and
    // expects PAGE KIND twice.
    std::vector<std::pair<std::string, std::string>> index;
    std::vector<std::string> userData;
};

// The writer is a plain function that receives nothing but the document, so what it records goes
// into this static list. The list outlives a test, which is why SetUp empties it.
std::vector<SeenDocument>& seen()
{
    static std::vector<SeenDocument> all;
    return all;
}

int recordingWriter(vmrDocument* doc)
{
    SeenDocument d;
    d.name = doc->name != nullptr ? doc->name : "";
    // The length decides how much is copied, not a terminator, so NUL bytes in the output survive.
    // A null buffer leaves bytes empty.
    if (doc->buffer != nullptr)
        d.bytes.assign(reinterpret_cast<char*>(doc->buffer), static_cast<size_t>(doc->length));
    for (vmrPropertyList* p = doc->properties; p != nullptr; p = p->next)
        d.properties[p->name] = p->value != nullptr ? p->value : "";
    for (vmrPropertyList* p = doc->indexList; p != nullptr; p = p->next)
        d.index.emplace_back(p->name != nullptr ? p->name : "", p->value != nullptr ? p->value : "");
    for (vmrUserDataList* u = doc->userDataList; u != nullptr; u = u->next)
        d.userData.emplace_back(u->id != nullptr ? u->id : "");
    seen().push_back(d);
    // The buffer is the writer's from the call on.
    free(doc->buffer);
    return 0;
}

// Records the document and frees its buffer through recordingWriter before it reports failure, so
// a test can check that the run still handed over everything.
int failingWriter(vmrDocument* doc)
{
    recordingWriter(doc);
    return -7;
}

class CheckInTest : public vmrApiTest
{
protected:
    void SetUp() override
    {
        vmrApiTest::SetUp();
        seen().clear();
    }

    // A copy of a sample in the folder under the given name.
    std::string copyOf(const char* sampleName, const std::string& name, int times = 1)
    {
        std::string bytes = vmrReadFile(sample(sampleName));
        std::ofstream out(path(name), std::ios::binary);
        // The file is read once and written the given number of times back to back. The stream
        // closes on return, so the caller gets the path of a file that is completely written.
        for (int i = 0; i < times; ++i)
            out << bytes;
        return path(name);
    }
};

} // namespace

TEST_F(CheckInTest, NullListInstallsNothingAndANullNameEndsTheList)
{
    EXPECT_EQ(-1, velmora_Mem_Writer(attributes(), nullptr, recordingWriter));
    // Setting a null writer doubles as a probe: the call returns the writer that was installed
    // until then, and leaves the slot empty for what follows.
    EXPECT_EQ(nullptr, velmora_setDocumentWriter(nullptr)) << "the writer is not installed";

    std::string first = copyOf("fop-twopages.afp", "first.afp");
    std::string third = copyOf("fop-twopages.afp", "third.afp");
    // Built from the tail, as each node points to the next: first, then the null name, then third.
    // The nodes hold pointers into the strings, so the strings have to live until the run is over.
    vmrFilenameList last = {&third[0], nullptr};
    vmrFilenameList unnamed = {nullptr, &last};
    vmrFilenameList files = {&first[0], &unnamed};
    // The run works through the list as it goes: first.afp has already reached the writer when the
    // null name gives -2, and third.afp behind it is not read.
    EXPECT_EQ(-2, velmora_Mem_Writer(attributes(), &files, recordingWriter));
    ASSERT_EQ(1u, seen().size()) << "the first file only";
    EXPECT_THAT(seen()[0].bytes, HasSubstr("Page two."));
    EXPECT_EQ(recordingWriter, velmora_setDocumentWriter(nullptr)) << "the writer stays installed";
}

TEST_F(CheckInTest, EachDocumentReachesTheWriterWithItsBytesAndProperties)
{
    // A hundred copies of the sample are a hundred documents; DOC hands
    // over each, and nothing of them stays behind (the leak check).
    std::string input = copyOf("fop-twopages.afp", "hundred.afp", 100);
    vmrFilenameList files = {&input[0], nullptr};
    // The reference for the comparison below: one copy of the sample converted through the memory
    // call. The inner block ends the life of the raw buffer, and only the string remains.
    std::string single;
    {
        unsigned char* out = nullptr;
        long length = 0;
        std::vector<unsigned char> bytes = bytesOf(sample("fop-twopages.afp"));
        ASSERT_EQ(0, velmora_Mem(attributes({{"FileCreationMode", "doc"}}), bytes.data(),
                                 static_cast<long>(bytes.size()), &out, &length));
        single.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length));
        free(out);
    }
    // The writer's result does not change the run's.
    EXPECT_EQ(0, velmora_Mem_Writer(attributes({{"FileCreationMode", "doc"}}), &files, failingWriter));
    ASSERT_EQ(100u, seen().size());
    for (const SeenDocument& d : seen()) {
        EXPECT_EQ(single, d.bytes) << "the same bytes as the memory output";
        EXPECT_FALSE(d.name.empty());
        // Size is the byte count as decimal text, so a document of 1234 bytes must carry "1234".
        EXPECT_EQ(std::to_string(d.bytes.size()), d.properties.at("Size"));
        EXPECT_EQ("txt", d.properties.at("Format"));
        EXPECT_EQ("2", d.properties.at("PageCount"));
        EXPECT_EQ(1u, d.properties.count("Name"));
        EXPECT_EQ(1u, d.properties.count("ID"));
        EXPECT_TRUE(d.index.empty()) << "DOC gives no index list";
    }
}

TEST_F(CheckInTest, BadInputGivesItsResultMessageAndOneCallback)
{
    writeIni("QuietMode=off\n");
    // This file exists, so in the last case only the output format can be at fault.
    std::string input = copyOf("fop-twopages.afp", "in.afp");
    // The name holds a wildcard that matches nothing in the folder. The expected message quotes
    // the pattern as it was given.
    std::string missing = path("nothing*.afp");
    // An empty name is not a null one: it gives -108 and a message, while the null name in the
    // first test gives -2. It is an array because the list takes a writable char pointer.
    char empty[] = "";
    const struct {
        const char* what;
        char* name;
        std::vector<std::pair<std::string, std::string>> attrs;
        int rc;
        std::string message;
    } cases[] = {
        {"empty name", empty, {}, -108, "E108: Missing Input File parameter"},
        {"no such file", &missing[0], {}, -23, "E023: Input file (" + missing + ") not found."},
        {"output not built", &input[0], {{"OutputFormat", "XML"}}, -12, "E012: Velmora is not built for XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen().clear();
        calls().clear();
        // Installed anew for each case, so that no case relies on the handler outlasting the run
        // before it.
        velmora_setErrorHandler(recordError);
        vmrFilenameList files = {c.name, nullptr};
        EXPECT_EQ(c.rc, velmora_Mem_Writer(attributes(c.attrs), &files, recordingWriter));
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(c.rc, calls()[0].number);
        EXPECT_THAT(calls()[0].message, StartsWith(c.message));
        EXPECT_TRUE(seen().empty());
    }
}

TEST_F(CheckInTest, LongDocumentNamesReachTheWriterWhole)
{
    // 1,100 characters, longer than any fixed name buffer; a file name of
    // the system holds at most 255 bytes, so most of it is folders.
    std::string target = path("");
    // Each round adds one folder of at most 200 characters and a slash, and creates it at once,
    // since mkdir makes a single level. From a start of 40 the sizes are 241, 442, 643, 844 and
    // 1045; the last folder then gets 35 characters, and its slash makes 1081.
    while (target.size() < 1080) {
        target += std::string(std::min<size_t>(200, 1080 - target.size()), 'd');
        ASSERT_EQ(0, mkdir(target.c_str(), 0700));
        target += "/";
    }
    // Fills up to exactly 1100: from 1081 it takes 15 letters and the 4 characters of ".txt".
    target += std::string(1100 - target.size() - 4, 'n') + ".txt";
    ASSERT_EQ(1100u, target.size());
    // A static that outlives the test, so each test that relies on the default writer sets it
    // first.
    zorVelmora::sCheckInOutputFilename = target;
    vmrDocument* doc = static_cast<vmrDocument*>(calloc(1, sizeof(vmrDocument)));
    doc->name = &target[0];
    // Allocated with malloc because the buffer passes to the writer with the call. That is why the
    // test frees only the record at the end.
    doc->buffer = static_cast<unsigned char*>(malloc(2));
    memcpy(doc->buffer, "ok", 2);
    doc->length = 2;
    EXPECT_EQ(0, invokeDocumentWriterCallback(doc));
    EXPECT_EQ("ok", vmrReadFile(target));
    free(doc);
}

TEST_F(CheckInTest, DefaultWriterPutsTheIndexBesideEachDocument)
{
    // The dot in the folder name is the point of this test: doc1 has no extension of its own, so
    // ".idx" has to be appended to it. Cutting the path at its last dot would give out.idx
    // instead, which the last check rules out.
    ASSERT_EQ(0, mkdir(path("out.dir").c_str(), 0700));
    zorVelmora::sCheckInOutputFilename = path("out.dir/doc1");
    char name[] = "A";
    char value[] = "1";
    vmrPropertyList index = {name, value, nullptr};
    // Everything but the index list is zero: the document has neither name nor buffer, and the
    // index file is still written.
    vmrDocument doc = {};
    doc.indexList = &index;
    EXPECT_EQ(0, _defaultDocumentWriterMem(&doc));
    EXPECT_EQ("A=1\n", vmrReadFile(path("out.dir/doc1.idx")));
    EXPECT_NE(0, access(path("out.idx").c_str(), F_OK));
}

namespace
{
// The FOP statement with its page group twice in one document; the second
// group is PGP00002 for account 0012-3456-79. Each group carries its tag
// logical elements (ACCOUNT, CUSTOMER) and each page one (PAGE KIND).
std::string twoGroups(const std::string& afp)
{
    const std::string bng("\xD3\xA8\xAD", 3), eng("\xD3\xA9\xAD", 3);
    const size_t begin = afp.find(bng), end = afp.find(eng);
    // If a marker is not found, the input comes back as it was, without a second group.
    if (begin == std::string::npos || end == std::string::npos || begin < 3)
        return afp;
    // The three bytes searched for start 3 bytes into their field, so both positions step back to
    // the start of the field, and the end field is counted as 17 bytes. With begin at 103 and end
    // at 503, the group runs from 100 up to 517, which makes 417 bytes.
    const size_t groupStart = begin - 3, groupEnd = end - 3 + 17;
    std::string second = afp.substr(groupStart, groupEnd - groupStart);
    const std::string firstName("\xD7\xC7\xD7\xF0\xF0\xF0\xF0\xF1", 8);   // PGP00001
    const std::string firstAccount("\xF3\xF4\xF5\xF6\x60\xF7\xF8", 7);   // 3456-78
    for (const std::string* from : {&firstName, &firstAccount}) {
        size_t at = second.find(*from);
        if (at == std::string::npos)
            return afp;
        // Raises only the last digit: X'F1' becomes X'F2' and X'F8' becomes X'F9', so 3456-78
        // turns into 3456-79. The text keeps its length, so no length in the data has to change.
        // Only the first match in the copy is altered.
        second[at + from->size() - 1] = static_cast<char>(second[at + from->size() - 1] + 1);
    }
    return afp.substr(0, groupEnd) + second + afp.substr(groupEnd);
}
} // namespace

TEST_F(CheckInTest, DocIndexHandsEachPageGroupWithItsIndex)
{
    std::string input = path("groups.afp");
    ASSERT_TRUE(vmrWriteFile(input, bytesOf(sample("fop-statement.afp"))));
    {
        std::string both = twoGroups(vmrReadFile(input));
        ASSERT_TRUE(vmrWriteFile(input, std::vector<unsigned char>(both.begin(), both.end())));
    }
    vmrFilenameList files = {&input[0], nullptr};
    EXPECT_EQ(0, velmora_Mem_Writer(attributes({{"FileCreationMode", "DOC_INDEX"}}), &files, recordingWriter));
    ASSERT_EQ(2u, seen().size());
    const std::vector<std::pair<std::string, std::string>> pages = {{"PAGE KIND", "STATEMENT"},
                                                                     {"PAGE KIND", "STATEMENT"}};
    const char* accounts[] = {"0012-3456-78", "0012-3456-79"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The expected order is the entries of the group itself first, then one entry for each of
        // its two pages.
        std::vector<std::pair<std::string, std::string>> index = {{"ACCOUNT", accounts[i]},
                                                                  {"CUSTOMER", "A. Sample"}};
        index.insert(index.end(), pages.begin(), pages.end());
        EXPECT_EQ(index, seen()[i].index);
    }

    // The same run into files: one text file per group, the same bytes.
    ASSERT_EQ(0, mkdir(path("files").c_str(), 0700));
    EXPECT_EQ(0, velmora_File(attributes({{"FileCreationMode", "DOC_INDEX"}, {"OutputFilePath", path("files/")}}),
                              &files));
    std::vector<std::string> written;
    if (DIR* d = opendir(path("files").c_str())) {
        // The filter on ".txt" also drops the "." and ".." entries. If the folder cannot be
        // opened, the list stays empty and the comparison at the end fails.
        while (struct dirent* entry = readdir(d))
            if (std::string(entry->d_name).find(".txt") != std::string::npos)
                written.push_back(vmrReadFile(path("files/") + entry->d_name));
        closedir(d);
    }
    std::vector<std::string> handed = {seen()[0].bytes, seen()[1].bytes};
    // readdir returns names in no defined order, so both lists are sorted and compared by content,
    // not by position.
    std::sort(written.begin(), written.end());
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(written, handed);
}
