/*
 * Drives a spool through documents, page groups, pages, field lists and indexes, and compares what
 * reaches a memory buffer with the expected fields. Containers are filled from the outside in: a
 * document goes into the spool, a group into the document, content into the group. While an inner
 * container is open, its parent refuses further content. Finalizing the spool closes what is still
 * open and writes it, while a flush writes finished parts earlier and releases them. Refusals are
 * checked by return code, log text or reference count.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "DataStream.h"
#include "Document.h"
#include "DocumentFields.h"
#include "SFIList.h"
#include "Spool.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;
// Field identifier and stored length. A leading X'5A' is not part of the length, so one expected
// list serves output with and without it.
typedef std::vector<std::pair<unsigned, unsigned>> Fields;

const unsigned BDT = 0xD3A8A8, EDT = 0xD3A9A8, BNG = 0xD3A8AD, ENG = 0xD3A9AD, IMM = 0xD3ABCC, NOP = 0xD3EEEE,
               TLE = 0xD3A090, BDI = 0xD3A8A7, EDI = 0xD3A9A7, IEL = 0xD3B2A7;

// A spool over a memory buffer that outlives the spool's stream.
struct MemorySpool
{
    // The spool's stream is built on this buffer, and the pointer is kept only to look at the
    // output. The struct does not delete it.
    zorBufferStream* core = new zorBufferStream(16L);
    Spool spool;
    explicit MemorySpool(bool introducer)
    {
        // The choice of X'5A' is made before the stream is attached and the spool initialized, so
        // it holds from the first field on.
        spool.set5A(introducer);
        spool.attachOutputStream(new zor::DataStream(core));
        spool.initialize();
    }
    // Returns a copy of what has been written so far, so a test can call it between flushes and
    // compare sizes.
    vmrBytes bytes() const { return vmrBytes(core->getData(), core->getData() + core->getDataLen()); }
};

// A page that counts its writes and its end, and can fail its write.
struct ProbePage : zor::Page
{
    // Number of probe pages now in memory, raised in the constructor and lowered in the
    // destructor. It is shared by the whole program, so a test sets it to 0 before counting.
    static int alive;
    bool failWrite = false;
    ProbePage() : zor::Page(0, 0) { alive++; }
    ~ProbePage() override { alive--; }
    int write(zor::DataStream* stream, unsigned short flags, zor::DNode<zor::WritableContext>*) override
    {
        // Throws before anything is written, so a failing page leaves no partial field in the
        // output.
        if (failWrite)
            throw std::bad_alloc();
        // Four bytes of content make a field of 8 + 4 = 12, by which the tests recognise a written
        // page.
        NoOperation nop((const unsigned char*)"PAGE", 4);
        nop.setEBCDICTranslationEncoding(false);
        return nop.write(stream, flags, nullptr);
    }
};
int ProbePage::alive = 0;

// Gives these tests a suite name of their own; the captured log and other helpers come from the
// base fixture.
class SpoolTest : public afpStreamTest
{
};

// Build DOC1 with group G1 (three IMMs, a NOP of 8,193 bytes, a TLE) and
// finalize the spool.
vmrBytes writeDocument(bool introducer, bool skipBeginEnd)
{
    MemorySpool out(introducer);
    Document* doc = new Document("DOC1");
    if (skipBeginEnd)
    {
        // Drops only the document's own begin and end fields; the group inside keeps its BNG and
        // ENG.
        doc->skipBDT();
        doc->skipEDT();
    }
    EXPECT_EQ(0, out.spool.addDocument(doc));
    PageGroup* group = new PageGroup("G1");
    EXPECT_EQ(0, doc->addPageGroup(group));
    EXPECT_EQ(0, group->addInvokeMediumMap("PGROT090"));
    // Reports success although the name repeats the one before. The map is dropped, so only two of
    // the three IMMs are written.
    EXPECT_EQ(0, group->addInvokeMediumMap("PGROT090"));
    EXPECT_EQ(0, group->addInvokeMediumMap(new InvokeMediumMap("PGROT000")));
    // One byte more than fits in a single field's data here, which forces a second NOP.
    std::string text(8193, 'a');
    NoOperation* nop = new NoOperation((const unsigned char*)text.data(), text.size());
    nop->setEBCDICTranslationEncoding(false);
    EXPECT_EQ(0, group->addNoOperation(nop));
    EXPECT_EQ(0, group->addTagLogicalElement(new TagLogicalElement("\xC1", "\xC2", 1, 1)));
    EXPECT_EQ(0, out.spool.finalize());
    EXPECT_TRUE(out.spool.isFinalized());
    return out.bytes();
}

TEST_F(SpoolTest, ADocumentWithAGroupIsWrittenInOrderOneIntroducerPerField)
{
    // The 8,193 bytes are split into 8 + 8192 = 0x2008 and 8 + 1 = 9. The TLE carries two triplets
    // of 5, each with four bytes of header and a one-byte text.
    const Fields meant = {{BDT, 0x18}, {BNG, 16},     {IMM, 16}, {IMM, 16}, {NOP, 0x2008},
                          {NOP, 9},    {TLE, 8 + 5 + 5}, {ENG, 16}, {EDT, 16}};
    vmrBytes with = writeDocument(true, false);
    EXPECT_EQ(meant, afpFieldsOf(with, true));
    expectWalks(with, meant);
    // The same fields with the same lengths must come out when no X'5A' is written.
    EXPECT_EQ(meant, afpFieldsOf(writeDocument(false, false), false));

    // With BDT and EDT skipped only the content is written.
    EXPECT_EQ(Fields(meant.begin() + 1, meant.end() - 1), afpFieldsOf(writeDocument(false, true), false));
}

TEST_F(SpoolTest, ImmNamesRepeatOnlyAgainstTheContainersLastName)
{
    MemorySpool out(false);
    Document* doc = new Document("D");
    out.spool.addDocument(doc);
    EXPECT_EQ(0, doc->addInvokeMediumMap("PGROT000"));
    EXPECT_EQ(0, doc->addInvokeMediumMap("PGROT000")); // dropped
    PageGroup* group = new PageGroup("G");
    doc->addPageGroup(group);
    // The group starts with no last name of its own, so the name the document used just before
    // does not count as a repeat.
    EXPECT_EQ(0, group->addInvokeMediumMap("PGROT000")); // a new group's first IMM
    EXPECT_EQ(0, group->addInvokeMediumMap(new InvokeMediumMap("PGROT000"))); // dropped and released
    EXPECT_EQ(0, group->addInvokeMediumMap(new InvokeMediumMap()));
    // The cast picks the overload that takes a name, as a bare nullptr would fit both. A null name
    // is refused with -1, whereas the nameless object above is accepted.
    EXPECT_EQ(-1, group->addInvokeMediumMap((const char*)nullptr));
    out.spool.finalize();
    vmrBytes bytes = out.bytes();
    Fields fields = afpFieldsOf(bytes, false);
    ASSERT_EQ((Fields{{BDT, 0x18}, {IMM, 16}, {BNG, 16}, {IMM, 16}, {IMM, 16}, {ENG, 16}, {EDT, 16}}), fields);
    // The nameless IMM: eight X'00' for its name.
    size_t nameless = 0x18 + 16 + 16 + 16;
    EXPECT_EQ(afpHexOf("00 10 D3 AB CC 00 00 00 00 00 00 00 00 00 00 00"),
              afpHexText(vmrBytes(bytes.begin() + nameless, bytes.begin() + nameless + 16)));
}

TEST_F(SpoolTest, NestingRefusalsWarnAndChangeNothing)
{
    MemorySpool out(true);
    Document* doc = new Document("D");
    PageGroup* outer = new PageGroup("OUTER");
    PageGroup* inner = new PageGroup("INNER");
    ASSERT_EQ(0, out.spool.addDocument(doc));
    ASSERT_EQ(0, doc->addPageGroup(outer));
    ASSERT_EQ(0, outer->addPageGroup(inner));

    zor::Page* page = new zor::Page(0, 0);
    // Keeps the page alive through both refusals and makes the count readable afterwards: still 1
    // means neither container took a hold.
    page->incrementReferenceCount(1); // the test's own hold
    EXPECT_EQ(-1, outer->addPage(page));
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::PageGroup::addPage = Previous page group is not yet "
                                                "finalized, unable to add given page"));
    EXPECT_EQ(-1, out.spool.addPage(page));
    EXPECT_NE(std::string::npos, log.lines.find("zor::Spool::addPage = Previous document is not yet finalized, "
                                                "unable to add given page"));
    EXPECT_EQ(1, page->getReferenceCount());
    EXPECT_EQ(0, inner->finalize());
    // The same page is accepted once the inner group is closed. After that the test can give up
    // its own hold.
    EXPECT_EQ(0, outer->addPage(page));
    page->decrementReferenceCount(1);

    // Finalizing the outer group closes the inner first; here the inner one
    // was closed already, so open another to see the order.
    PageGroup* second = new PageGroup("SECOND");
    ASSERT_EQ(0, outer->addPageGroup(second));
    EXPECT_EQ(0, outer->finalize());
    EXPECT_TRUE(second->isFinalized());

    // The document was never finalized by the test; the spool closes it here, which is why an EDT
    // ends the output.
    EXPECT_EQ(0, out.spool.finalize());
    Document* late = new Document("LATE");
    EXPECT_EQ(-1, out.spool.addDocument(late));
    EXPECT_NE(std::string::npos,
              log.lines.find("zor::afp::Spool::addDocument= AFP Spool is finalized, unable to add given addDocument"));
    // A refused document stays with the caller, who has to delete it.
    delete late;

    Fields fields = afpFieldsOf(out.bytes(), true);
    std::vector<unsigned> ids;
    for (const auto& f : fields)
        ids.push_back(f.first);
    // Reads as OUTER opened, INNER opened and closed, SECOND opened and closed, OUTER closed. The
    // plain page between the two inner groups adds no field.
    EXPECT_EQ((std::vector<unsigned>{BDT, BNG, BNG, ENG, BNG, ENG, ENG, EDT}), ids);
}

// Each flush writes what is complete and drops it: only the open groups
// stay. A failing page passes its exception through flush and finalize.
TEST_F(SpoolTest, PagesAreWrittenAtTheirFlushAndLeaveMemory)
{
    ProbePage::alive = 0;
    {
        MemorySpool out(true);
        Document* doc = new Document("D");
        out.spool.addDocument(doc);
        PageGroup* group = new PageGroup("G");
        doc->addPageGroup(group);
        size_t before = 0;
        // Starts as null and is passed by address to each flush without being reset in between.
        zor::DNode<zor::WritableContext>* node = nullptr;
        for (int i = 0; i < 3; i++)
        {
            ASSERT_EQ(0, group->addPage(new ProbePage()));
            // Adding only stores the page. It is written and destroyed by the flush that follows,
            // so the count goes from 1 to 0 in each round.
            EXPECT_EQ(1, ProbePage::alive);
            out.spool.flush(out.spool.getOutputStream(), out.spool.getWriteControlFlags(), &node);
            EXPECT_EQ(0, ProbePage::alive);
            EXPECT_GT(out.bytes().size(), before);
            before = out.bytes().size();
        }
        ProbePage* failing = new ProbePage();
        failing->failWrite = true;
        ASSERT_EQ(0, group->addPage(failing));
        // The exception reaches the caller and the spool stays unfinalized. The output keeps the
        // three flushed pages but has no ENG or EDT.
        EXPECT_THROW(out.spool.finalize(), std::bad_alloc);
        EXPECT_FALSE(out.spool.isFinalized());
        EXPECT_EQ((Fields{{BDT, 0x18}, {BNG, 16}, {NOP, 12}, {NOP, 12}, {NOP, 12}}), afpFieldsOf(out.bytes(), true));
    }
    // The page that failed was still held by its group and is released only when the spool goes
    // out of scope.
    EXPECT_EQ(0, ProbePage::alive);
}

// Stored fields go out unchanged where the list stands, each with its own
// X'5A'; a block whose length it cannot hold is refused.
TEST_F(SpoolTest, AnSFIListWritesItsStoredFieldsInPlace)
{
    // The first two bytes give the length, 0x000A = 10: eight bytes of introducer and two of data.
    const unsigned char iel[] = {0x00, 0x0A, 0xD3, 0xB2, 0xA7, 0x00, 0x00, 0x00, 0x12, 0x34};
    SFIList* list = new SFIList();
    EXPECT_EQ(-1, list->addField(nullptr, 10));
    EXPECT_EQ(-1, list->addField(iel, 9)); // says 10 bytes, holds 9
    // States a length of 7, less than the eight bytes an introducer needs, so it is refused
    // although the array itself holds eight.
    const unsigned char tooShort[] = {0x00, 0x07, 0xD3, 0xB2, 0xA7, 0x00, 0x00, 0x00};
    EXPECT_EQ(-1, list->addField(tooShort, sizeof tooShort));
    EXPECT_EQ(0, list->addField(iel, sizeof iel));
    // The same field again is stored a second time; unlike medium map names, repeats are kept.
    EXPECT_EQ(0, list->addField(iel, sizeof iel));
    EXPECT_EQ(2UL, list->getFieldCount());

    MemorySpool out(true);
    Document* doc = new Document("D");
    out.spool.addDocument(doc);
    doc->addSFIList(nullptr); // ignored
    doc->addSFIList(list);
    PageGroup* group = new PageGroup("G");
    doc->addPageGroup(group);
    SFIList* refused = new SFIList();
    doc->addSFIList(refused); // the group is open
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::Document::addSFIList = Previous page group or document "
                                                "index is not yet finalized, unable to add given SFI List"));
    // The refused list was not taken over, so the test deletes it itself.
    EXPECT_EQ(0, refused->getReferenceCount());
    delete refused;
    out.spool.finalize();
    // The list was added before the group, so its fields stand between BDT and BNG.
    const Fields meant = {{BDT, 0x18}, {IEL, 10}, {IEL, 10}, {BNG, 16}, {ENG, 16}, {EDT, 16}};
    vmrBytes bytes = out.bytes();
    EXPECT_EQ(meant, afpFieldsOf(bytes, true));
    expectWalks(bytes, meant);
}

// An index goes at the head of a fresh document, behind the BDT once the
// document placed it, and is refused once a flush wrote the document's
// start (it would never be written).
TEST_F(SpoolTest, ADocumentIndexIsPlacedBehindTheBDTAndRefusedOnceWritten)
{
    MemorySpool out(false);
    Document* doc = new Document("D");
    out.spool.addDocument(doc);
    EXPECT_EQ(0, doc->getIndexPlacementFlags());
    // The flags are 0 until initialize places the BDT. From then on an index has to go behind the
    // first entry rather than at the very front.
    doc->initialize();
    EXPECT_EQ(Document::INDEX_BEHIND_FIRST, doc->getIndexPlacementFlags());
    DocumentIndex* index = new DocumentIndex("IX");
    ASSERT_EQ(0, doc->addDocumentIndex(index));
    // The index is closed before the output starts; an open one would block further additions to
    // the document.
    index->finalize();

    zor::DNode<zor::WritableContext>* node = nullptr;
    out.spool.write(out.spool.getOutputStream(), out.spool.getWriteControlFlags(), nullptr);
    out.spool.flush(out.spool.getOutputStream(), out.spool.getWriteControlFlags(), &node);
    // Tested as a single bit, because the placement flag may be set beside it.
    EXPECT_NE(0, doc->getIndexPlacementFlags() & Document::INDEX_TOO_LATE);
    DocumentIndex* late = new DocumentIndex("LATE");
    EXPECT_EQ(-1, doc->addDocumentIndex(late));
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::Document::addDocumentIndex = AFP Document has already "
                                                "flushed some objects, unable to flush given document index at "
                                                "beginning"));
    delete late;
    out.spool.finalize();
    // The index stands directly behind the BDT, which appears once although initialize was called
    // by hand. LATE is absent.
    EXPECT_EQ((Fields{{BDT, 0x18}, {BDI, 16}, {EDI, 16}, {EDT, 16}}), afpFieldsOf(out.bytes(), false));
}

} // namespace
