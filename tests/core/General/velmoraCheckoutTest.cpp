// The check-out family: stored documents fetched by id through the reader
// and merged into one file or one buffer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velmoraCheckout.h"
#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{

// The documents of the store, by id; the reader hands out a malloc'd copy
// for every fetch, as the library releases each one after use.
std::map<std::string, std::string>& store()
{
    // Static because the reader receives only an id. Tests change the entries, so SetUp clears and
    // refills the store each time.
    static std::map<std::string, std::string> documents;
    return documents;
}
// Counts every call of storeReader, including those for an id the store does not hold.
int fetches = 0;

std::vector<std::string> filesIn(const std::string& folder)
{
    // Names that begin with a dot are left out, "." and ".." among them. A folder that cannot be
    // opened gives an empty list, and the order is whatever readdir returns.
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(d))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

vmrDocument* storeReader(char* id)
{
    ++fetches;
    // A null id is looked up as the empty string, which no test stores, so it ends as not found.
    auto found = store().find(id != nullptr ? id : "");
    if (found == store().end())
        return nullptr;
    // The zeroed record leaves the name and the lists null. Record and buffer are two separate
    // allocations, and the buffer has no terminator: its length alone says where it ends.
    vmrDocument* doc = static_cast<vmrDocument*>(calloc(1, sizeof(vmrDocument)));
    doc->length = static_cast<long>(found->second.size());
    doc->buffer = static_cast<unsigned char*>(malloc(found->second.size()));
    memcpy(doc->buffer, found->second.data(), found->second.size());
    return doc;
}

class CheckOutTest : public vmrApiTest
{
protected:
    void SetUp() override
    {
        vmrApiTest::SetUp();
        store().clear();
        fetches = 0;
        store()["a"] = vmrReadFile(sample("fop-twopages.afp"));
        store()["b"] = vmrReadFile(sample("fop-statement.afp"));
    }

    // velmora_Mem_Reader's buffer as text, released with free().
    int toMemory(vmrPropertyList* attrs, vmrFilenameList* ids, std::string* text, vmrDocumentReader reader)
    {
        // Starts as null, so a run that sets no buffer gives an empty text, and the free below
        // then does nothing.
        char* out = nullptr;
        long length = 0;
        int rc = velmora_Mem_Reader(attrs, ids, reader, &out, &length);
        text->assign(out != nullptr ? out : "", out != nullptr ? static_cast<size_t>(length) : 0);
        free(out);
        return rc;
    }
};

// a, missing, b
struct ThreeIds {
    // Arrays, not literals, as the list takes writable pointers; the sizes count the terminator, 7
    // + 1 for "missing".
    char a[2] = "a";
    char missing[8] = "missing";
    char b[2] = "b";
    // The nodes point to one another inside the same object, so a copy of ThreeIds would still
    // point into the original. Pass on the address of first and keep the object alive for the
    // whole run.
    vmrFilenameList last = {b, nullptr};
    vmrFilenameList middle = {missing, &last};
    vmrFilenameList first = {a, &middle};
};

} // namespace

TEST_F(CheckOutTest, FileReaderMergesTheDocumentsIntoTheNamedFile)
{
    writeIni("QuietMode=off\n");
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    ThreeIds ids;
    char output[] = "out/merged.pdf";
    std::string console;
    {
        // The text has to be read inside the block, because the capture ends with it.
        vmrConsoleCapture capture;
        EXPECT_EQ(0, velmora_File_Reader(attributes(), &ids.first, storeReader, output));
        console = capture.text();
    }
    // The missing id is fetched like the others and also counts in the total of 3 files processed,
    // though it only leaves a warning behind.
    EXPECT_EQ(3, fetches);
    EXPECT_EQ(std::vector<std::string>{"merged.pdf"}, filesIn(path("out")));
    std::string merged = vmrReadFile(path("out/merged.pdf"));
    EXPECT_THAT(merged, HasSubstr("Page two."));
    EXPECT_THAT(merged, HasSubstr("Account statement"));
    EXPECT_THAT(console, HasSubstr("Warning! Unable to retrieve document data for ID: missing\n"));
    EXPECT_THAT(console, HasSubstr("\nTotal number of files processed: 3 \n"));
    EXPECT_THAT(console, HasSubstr("\n\nCheckOut finished at : "));
    // Setting a null reader returns the one installed until then, so null here shows that the slot
    // was already empty.
    EXPECT_EQ(nullptr, velmora_setDocumentReader(nullptr)) << "the reader is forgotten after the call";
}

// The output name is the caller's text, taken literally: no pattern
// conversion runs on it.
TEST_F(CheckOutTest, OutputNamesAreTakenLiterally)
{
    // The percent signs would show a name used as a format string: "%%" would shrink to "%", and
    // the file would not be found under the expected name.
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    const struct {
        const char* output;
        const char* file;  // in the folder
    } cases[] = {
        {"out/100%d.pdf", "out/100%d.pdf"},
        {"out/50%.afp", "out/50%.afp"},
        {"out/%s%n%%x.txt", "out/%s%n%%x.txt"},
        {"out/a,\"b\".txt", "out/a,\"b\".txt"},
        {"out.dir/name", "out.dir/name.txt"},  // a dot of a folder is no extension
        {"plain", "plain.txt"},                // the configured folder and extension
    };
    ASSERT_EQ(0, mkdir(path("out.dir").c_str(), 0700));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        char a[] = "a";
        vmrFilenameList ids = {a, nullptr};
        // A fresh writable copy for each case, since the call takes a char pointer and not a const
        // one.
        std::string output = c.output;
        EXPECT_EQ(0, velmora_File_Reader(attributes(), &ids, storeReader, &output[0]));
        EXPECT_THAT(vmrReadFile(path(c.file)), HasSubstr("Page two."));
        // Removing the expected file after each case is what gives the last check its meaning:
        // anything still in the folder then was written under another name.
        unlink(path(c.file).c_str());
    }
    EXPECT_TRUE(filesIn(path("out")).empty()) << "no other file was written";
}

TEST_F(CheckOutTest, MemReaderMergesEachDocumentsOutputIntoOneBuffer)
{
    writeIni("QuietMode=off\n");
    ThreeIds ids;
    std::string text;
    std::string console;
    {
        vmrConsoleCapture capture;
        EXPECT_EQ(0, toMemory(attributes(), &ids.first, &text, storeReader));
        console = capture.text();
    }
    const size_t first = text.find("Page two.");
    EXPECT_NE(std::string::npos, first);
    // The search starts where the text of the first document was found, so it proves the order of
    // the two and not just their presence.
    EXPECT_NE(std::string::npos, text.find("Account statement", first)) << "a, then b";
    EXPECT_THAT(console, HasSubstr("Warning! There is no document object corresponding to the Doc Id:missing\n"));
    EXPECT_THAT(console, HasSubstr("\nTotal number of files processed: 3 \n"));

    // The reader slot is empty afterwards: the default reader (a path) serves.
    EXPECT_EQ(nullptr, velmora_setDocumentReader(nullptr));
    // With no reader installed, the id is taken as the path of a file. The test is the caller
    // here, so it releases the buffer and then the record itself.
    std::string file = sample("fop-twopages.afp");
    vmrDocument* doc = invokeDocumentReaderCallback(&file[0]);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(static_cast<long>(store()["a"].size()), doc->length);
    free(doc->buffer);
    free(doc);
}

TEST_F(CheckOutTest, BadCallsGiveTheirResultAndMessage)
{
    velmora_setErrorHandler(recordError);
    ThreeIds ids;
    // Any non-null address serves as a marker; it is compared but not read through. A null list
    // must leave it as it is, while build2mem without ids sets the pointer to null and the length
    // to 0.
    char* out = reinterpret_cast<char*>(&ids);
    long length = 5;
    EXPECT_EQ(-1, velmora_File_Reader(attributes(), nullptr, storeReader, nullptr));
    EXPECT_EQ(-1, velmora_Mem_Reader(attributes(), nullptr, storeReader, &out, &length));
    EXPECT_EQ(reinterpret_cast<char*>(&ids), out) << "untouched before a run";
    // The result -1 for a null list comes without a callback, unlike the cases below, which each
    // give exactly one.
    EXPECT_TRUE(calls().empty());

    const struct {
        const char* what;
        int rc;
        const char* message;
    } cases[] = {
        {"build2file without output name", -207, "E207: Output file name is null"},
        {"build2file without ids", -208, "E208: Null DocList."},
        {"build2mem without ids", -208, "E208: Null DocList."},
        {"output format not built", -12, "E012: Velmora is not built for XML"},
    };
    char name[] = "out.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls().clear();
        velmora_setErrorHandler(recordError);
        int rc = 0;
        std::string what = c.what;
        if (what == "build2file without output name") {
            // The ids are valid here and the name is valid in the next case, so each call has a
            // single thing wrong with it.
            rc = build2file(&ids.first, nullptr);
        } else if (what == "build2file without ids") {
            rc = build2file(nullptr, name);
        } else if (what == "build2mem without ids") {
            rc = build2mem(nullptr, &out, &length);
            EXPECT_EQ(nullptr, out);
            EXPECT_EQ(0, length);
        } else {
            rc = velmora_File_Reader(attributes({{"OutputFormat", "XML"}}), &ids.first, storeReader, name);
        }
        // The build2 cases enter below velmora_File_Reader and velmora_Mem_Reader, so the test
        // makes the cleanup call itself before the next case starts.
        cleanCheckOut();
        EXPECT_EQ(c.rc, rc);
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(c.rc, calls()[0].number);
        EXPECT_THAT(calls()[0].message, StartsWith(c.message));
    }
}

// The two-page sample with a bar code included on its first page, which
// this build does not draw: an unsupported object.
std::string withUnsupportedObject(const std::string& afp)
{
    // Include Object: name, object type X'EB', offsets, orientations.
    vmrBytes include = vmrField(
        0xAFC3, vmrJoin({vmrEbcdic("OBJ1    "), vmrHex("00 EB 000000 000000 0000 2D00 000000 000000 01")}));
    const std::string endPage("\xD3\xA9\xAF", 3);
    // Finds the first end of a page, so the object lands on page one. The match lies 3 bytes into
    // its field, and the insertion has to come before the whole field: a match at 903 inserts at
    // 900. Without a match the input is returned unchanged.
    size_t at = afp.find(endPage);
    if (at == std::string::npos || at < 3)
        return afp;
    at -= 3;
    return afp.substr(0, at) + std::string(include.begin(), include.end()) + afp.substr(at);
}

TEST_F(CheckOutTest, UnsupportedObjectsGiveResultTwoAndTheirMessage)
{
    writeIni("QuietMode=off\n");
    store()["u"] = withUnsupportedObject(store()["a"]);
    char u[] = "u";
    char a[] = "a";
    vmrFilenameList second = {a, nullptr};
    // The document with the unsupported object comes first, so the test also shows that the run
    // goes on to the next document and that the clean one does not reset the result to 0.
    vmrFilenameList ids = {u, &second};
    std::string text;
    std::string console;
    {
        vmrConsoleCapture capture;
        EXPECT_EQ(2, toMemory(attributes(), &ids, &text, storeReader));
        console = capture.text();
    }
    const size_t first = text.find("Page two.");
    ASSERT_NE(std::string::npos, first);
    // Both documents contain the same words, so the second search starts one character after the
    // first hit; from the hit itself it would find the same place again.
    EXPECT_NE(std::string::npos, text.find("Page two.", first + 1)) << "both documents merged";
    EXPECT_THAT(console,
                HasSubstr("I002: Process completed. Unsupported objects occurred in input spool are ignored."));
}

// A stored document that is cut short ends the run with the reader's
// error; the fetched document is released (the leak check sees it).
TEST_F(CheckOutTest, CorruptStoredDocumentGivesTheReadersError)
{
    // The copy is taken before the entry is overwritten. Half of the bytes remain, so the data
    // stops before the document is complete.
    std::string whole = store()["a"];
    store()["a"] = whole.substr(0, whole.size() / 2);
    velmora_setErrorHandler(recordError);
    char a[] = "a";
    vmrFilenameList ids = {a, nullptr};
    std::string text;
    EXPECT_EQ(-41, toMemory(attributes(), &ids, &text, storeReader));
    // No partial output is handed back: toMemory gives an empty text for a null buffer or a length
    // of 0.
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(1u, calls().size());
    EXPECT_THAT(calls()[0].message, StartsWith("E041: "));

    // Cleared so that the one callback expected next belongs to the file run alone, which must
    // give the same result as the memory run.
    calls().clear();
    velmora_setErrorHandler(recordError);
    char output[] = "cut.txt";
    EXPECT_EQ(-41, velmora_File_Reader(attributes(), &ids, storeReader, output));
    ASSERT_EQ(1u, calls().size());
    EXPECT_THAT(calls()[0].message, StartsWith("E041: "));
}
