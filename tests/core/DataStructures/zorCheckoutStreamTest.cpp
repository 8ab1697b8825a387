// The check-out stream: documents fetched through the reader callback and
// delivered as one run of bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorCheckoutStream.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorSFIBlock.h"
#include "zorUtils.h"

namespace
{
// The documents the test reader hands out, by id.
std::map<std::string, std::vector<unsigned char>> documents;
// Counts the reader calls per id, found or not, so a test can prove that a document was fetched
// just once.
std::map<std::string, int> fetches;

// Stands in for the document reader. An unknown id gives null, while a known one gives a zeroed
// heap document with its own copy of the bytes, so the map entry is not touched by whoever reads
// the result.
vmrDocument* testReader(char* id)
{
    fetches[id]++;
    auto it = documents.find(id);
    if (it == documents.end())
        return nullptr;
    vmrDocument* doc = (vmrDocument*)calloc(1, sizeof(vmrDocument));
    doc->length = (long)it->second.size();
    // An empty entry still returns a document, with length 0 and a null buffer left by calloc.
    // That keeps "no data" apart from "no document", which is the null return above.
    if (!it->second.empty())
    {
        doc->buffer = (unsigned char*)malloc(it->second.size());
        std::memcpy(doc->buffer, it->second.data(), it->second.size());
    }
    // One index entry naming the document.
    doc->indexList = (_vmr_AttributeKeyValue*)calloc(1, sizeof(_vmr_AttributeKeyValue));
    doc->indexList->name = (char*)"ID";
    // Borrowed, not copied: the pointer goes into the map's key. Map nodes do not move, so it
    // holds until the entry is erased or the map is cleared.
    doc->indexList->value = (char*)it->first.c_str();
    return doc;
}

// A chain of id nodes over the given names (freed by the fixture).
struct IdList
{
    std::vector<_vmr_NameElement> nodes;
    std::vector<std::string> names;
    // The nodes point into both vectors of this object, so it must outlive every use of the chain.
    // A copied IdList would still point into the original.
    explicit IdList(std::initializer_list<const char*> ids) : names(ids.begin(), ids.end())
    {
        // Sized once before linking, because growing the vector later could move the nodes and
        // leave the next pointers dangling.
        nodes.resize(names.size());
        for (size_t i = 0; i < names.size(); i++)
        {
            nodes[i].name = (char*)names[i].c_str();
            nodes[i].next = i + 1 < names.size() ? &nodes[i + 1] : nullptr;
        }
    }
    _vmr_NameElement* first() { return nodes.empty() ? nullptr : &nodes[0]; }
};

class zorCheckoutStreamTest : public vmrRegistryTest
{
protected:
    void SetUp() override
    {
        vmrRegistryTest::SetUp();
        // The maps are globals shared by the tests, so each test starts by emptying them.
        documents.clear();
        fetches.clear();
        // The reader is a process-wide setting. The one replaced here is kept so that TearDown can
        // put it back for other tests.
        previous = velmora_setDocumentReader(testReader);
    }
    void TearDown() override
    {
        velmora_setDocumentReader(previous);
        vmrRegistryTest::TearDown();
    }
    // The stream signals its end by throwing, so the loop has no other exit. Bytes collected
    // before the throw stay in out, and endCode receives the exception's code, or -1 if none was
    // caught.
    std::string readToEnd(zorStream& s, int* endCode)
    {
        std::string out;
        zorException* e = vmrThrown([&] {
            for (;;)
                out += (char)s.getByte();
        });
        *endCode = e != nullptr ? e->getErrorCode() : -1;
        delete e;
        return out;
    }

    vmrDocumentReader previous;
};
}

TEST_F(zorCheckoutStreamTest, SkipsAnIdWithoutDocumentAndWarnsOnce)
{
    documents["a"] = {'A', 'A'};
    documents["c"] = {'C', 'C', 'C'};
    IdList ids({"a", "b", "c"});
    vmrConsoleCapture console;
    zorCheckoutStream s(ids.first());
    s.setProperty(zorStream::PROP_CONSOLE_LOG, (char*)"ON");
    EXPECT_TRUE(s.getConsoleLog());
    s.open();
    s.setIf5A();
    int end;
    // Two bytes from "a" and three from "c" join without a gap; "b" adds nothing and does not end
    // the run.
    EXPECT_EQ("AACCC", readToEnd(s, &end));
    EXPECT_EQ(199, end);
    // One warning; the end of the memory data is no console message.
    EXPECT_EQ("Warning! Unable to retrieve document data for ID: b\n", console.text());

    s.setProperty(zorStream::PROP_CONSOLE_LOG, (char*)"yes");
    EXPECT_FALSE(s.getConsoleLog());
}

TEST_F(zorCheckoutStreamTest, StaysAtTheEndInsteadOfStartingAgain)
{
    documents["a"] = {'A'};
    IdList ids({"a"});
    zorCheckoutStream s(ids.first());
    s.open();
    int end;
    EXPECT_EQ("A", readToEnd(s, &end));
    EXPECT_EQ(199, end);
    EXPECT_EQ("", readToEnd(s, &end));
    EXPECT_EQ(199, end);
    // The second read to the end must not call the reader again, so the count stays at 1.
    EXPECT_EQ(1, fetches["a"]);
}

TEST_F(zorCheckoutStreamTest, EmptyIdListEndsAtTheFirstRead)
{
    zorCheckoutStream s(nullptr);
    s.open();
    int end;
    EXPECT_EQ("", readToEnd(s, &end));
    EXPECT_EQ(199, end);
}

TEST_F(zorCheckoutStreamTest, IntroducerFlagAndIndexListFollowEachDocument)
{
    documents["first"] = {0x5A, 0x00};
    documents["second"] = {0x00, 0x08};
    IdList ids({"first", "second"});
    zorCheckoutStream s(ids.first());
    s.open();
    s.setIf5A();
    EXPECT_TRUE(s.is5A());
    ASSERT_NE(nullptr, s.getState());
    EXPECT_STREQ("first", s.getState()->getIndexList()->value);
    // Bytes left in the current document, for readers that must not move on.
    EXPECT_EQ(2, s.getAvailableBytes());
    s.getByte();
    s.getByte();
    s.getByte(); // the first byte of the second document
    // The flag belongs to the current document: "first" begins with 0x5A, "second" with 0x00, so
    // crossing over turns it false.
    EXPECT_FALSE(s.is5A());
    EXPECT_STREQ("second", s.getState()->getIndexList()->value);
    // The offset counts within the current document: three bytes were read in all, but only one of
    // them from "second".
    EXPECT_EQ(1, s.getOffset());
}

TEST_F(zorCheckoutStreamTest, FieldsSpanDocumentsThroughTheReader)
{
    // One whole structured field: the 0x5A introducer, then length 0x0008, which counts itself but
    // not the introducer (2 length + 3 identifier + 1 flag + 2 reserved bytes).
    documents["1"] = {0x5A, 0x00, 0x08, 0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00};
    documents["2"] = {0x5A, 0x00, 0x08, 0xD3, 0xA9, 0xA8, 0x00, 0x00, 0x00};
    IdList ids({"1", "2"});
    zorIOStream reader;
    reader.open(new zorCheckoutStream(ids.first()));
    EXPECT_EQ(0xA8A8u, reader.getSFIBlock()->getSFTypeID());
    EXPECT_EQ(0xA9A8u, reader.getSFIBlock()->getSFTypeID());
    zorException* e = vmrThrown([&] { reader.getSFIBlock(); });
    EXPECT_EQ(199, e != nullptr ? e->getErrorCode() : -1);
    delete e;
    char info[512] = {0};
    EXPECT_STREQ("", reader.getStreamInfoMsg(info));
}

TEST_F(zorCheckoutStreamTest, DocumentWithoutDataFailsTheIntroducerTest)
{
    documents["a"] = {0x5A};
    documents["empty"] = {};
    IdList ids({"a", "empty"});
    vmrConsoleCapture console;
    zorCheckoutStream s(ids.first());
    s.open();
    s.setIf5A();
    s.getByte();
    zorException* e = vmrThrown([&] { s.getByte(); });
    // Reaching the empty document gives 61, not the 199 that marks the end of the input.
    EXPECT_EQ(61, e != nullptr ? e->getErrorCode() : -1);
    delete e;

    // An empty first document is not taken for the end of the input either,
    // also when it is read without the opener's test.
    IdList emptyFirst({"empty", "a"});
    zorCheckoutStream t(emptyFirst.first());
    EXPECT_EQ(61, vmrCodeOf(vmrThrown([&] { t.getByte(); })));
}

TEST_F(zorCheckoutStreamTest, DefaultReaderReadsTheFileNamedByTheId)
{
    // Null selects the library's own reader, which takes the id as a file path. TearDown still
    // restores the saved reader.
    velmora_setDocumentReader(nullptr);
    std::string file = std::string(VMR_TEST_DATA_DIR) + "/afp/hello.afp";
    IdList ids({file.c_str(), "/no/such/document.afp"});
    vmrConsoleCapture console;
    zorIOStream reader;
    reader.open(new zorCheckoutStream(ids.first()));
    int fields = 0;
    zorException* e = vmrThrown([&] {
        for (;;)
        {
            reader.getSFIBlock();
            fields++;
        }
    });
    EXPECT_EQ(199, e != nullptr ? e->getErrorCode() : -1);
    delete e;
    // Both fields come from hello.afp. The missing file adds none and is only reported on the
    // console, so the run still ends with 199.
    EXPECT_EQ(2, fields);
    EXPECT_NE(std::string::npos, console.text().find("Error! Invalid file size for document /no/such/document.afp"));
}

TEST_F(zorCheckoutStreamTest, DetectionLeavesTheFirstShortDocumentWhole)
{
    // Both documents are shorter than the 80 bytes detection looks at.
    documents["1"] = {0x5A, 0x00, 0x08, 0xD3, 0xA8, 0xA8, 0x00, 0x00, 0x00};
    documents["2"] = {0x5A, 0x00, 0x08, 0xD3, 0xA9, 0xA8, 0x00, 0x00, 0x00};
    IdList ids({"1", "2"});
    zorCheckoutStream* stream = new zorCheckoutStream(ids.first());
    EXPECT_EQ(1, zorUtils::getFileFormat(stream));
    // Detection has to hand the stream back at its first byte, or the reader opened below would
    // miss the start of the first field.
    EXPECT_EQ(0, stream->getOffset());
    zorIOStream reader;
    reader.open(stream);
    EXPECT_EQ(0xA8A8u, reader.getSFIBlock()->getSFTypeID());
    EXPECT_EQ(0xA9A8u, reader.getSFIBlock()->getSFTypeID());
    // Rewinding must reuse the document already held, not fetch it a second time.
    EXPECT_EQ(1, fetches["1"]);
}
