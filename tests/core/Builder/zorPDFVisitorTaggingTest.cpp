// Tagged output and bookmarks of the PDF engine on pages built here: marked
// content around tagged and untagged objects, the structure elements the
// content blocks make, and the outline of bookmark lists. Read back from
// the uncompressed file, with pdfinfo and qpdf.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrTestSupport.h"
#include "vmrType3Pdf.h"
#include "zorContentBlock.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFBMImpl.h"
#include "zorPDFBookMark.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"
#include "zorTiffObject.h"
#include "zpdfTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Tag classification ids: block kind, tag mark and tag element.
unsigned classification(unsigned kind, unsigned mark, unsigned element) { return kind << 24 | mark << 8 | element; }

// Each test has the engine write pages built from a few objects and compares the raw bytes of the
// PDF, or what outside tools read from it, with the expected tags. The texts and the tagged record
// belong to the fixture and not to the pages: pages and content blocks are handed plain pointers
// to them, which have to stay valid until the document is finished.
class PdfTaggingTest : public vmrTempDirTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // Memory output is what lets write fetch the document from the engine's buffer. Compression
    // has to be off because marks and the expressions for structure elements search the bytes as
    // text and would find nothing in compressed streams.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setMemoryOutputStream(true);
        ini()->setPDFCompression(false);
    }

    // A text of the page at sequence id n, tagged when id is not -1.
    zorTextObject* text(const char* chars, int n, long id = -1, unsigned tagClass = 0)
    {
        // The vector holds pointers, so the address returned here stays good when a later call
        // makes the vector grow.
        texts.emplace_back(new zorTextObject());
        zorTextObject* t = texts.back().get();
        t->setText(reinterpret_cast<const unsigned char*>(chars));
        t->setTextLen(static_cast<unsigned short>(std::strlen(chars)));
        t->setUnitsPerInch(240);
        t->setAbsoluteXPos(240);
        // The sequence id also sets the line: 60 units at 240 per inch are a quarter inch, so id 1
        // lies at 300 and id 2 at 360. A test that wants two runs on one line has to set the
        // position again.
        t->setAbsoluteYPos(240 + 60 * n);
        t->setSequenceId(n);
        t->setTagId(id);
        t->setTagClassificationId(tagClass);
        return t;
    }

    // A page of the given texts with a content block of kind holding the
    // tagged ones; then draw writes the structure. The PDF's bytes.
    std::string write(zorPDFVisitor& engine, int pages,
                      const std::function<void(zorPDFVisitor&, zorPage&, int)>& draw, zorDocument* document = nullptr)
    {
        zorDocument own("DOC", zorDocument::DOC_AFP);
        EXPECT_EQ(1, engine.initializeDoc(document != nullptr ? document : &own));
        // The page lives for one turn of the loop. A draw function therefore has to open the page
        // and finalize it itself before it returns.
        for (int i = 0; i < pages; ++i) {
            zorPtocaPage page;
            page.setWidth(1984);
            page.setHeight(2806);
            page.setResolution(240);
            draw(engine, page, i);
        }
        engine.finalizeDoc();
        engine.cleanup();
        // The buffer is fetched after cleanup and is then the caller's to delete. A null buffer
        // becomes an empty string, which the qpdf check below then rejects.
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        const std::string pdf = bytes ? std::string(bytes.get(), static_cast<size_t>(engine.getOutputBufferLength()))
                                      : std::string();
        EXPECT_TRUE(vmrWriteFile(path("out.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        EXPECT_TRUE(vmrQpdfCheck(path("out.pdf")));
        return pdf;
    }

    // Writes the texts on an open page, then the block.
    static void drawBlock(zorPDFVisitor& engine, zorPage& page, const std::vector<zorTextObject*>& objects,
                          uint32_t kind)
    {
        auto* block = new zorContentBlock();
        block->setType(kind);
        // Id -1 marks an untagged text. It is still written to the page below, but the block does
        // not learn of it, so it has to come out as an artifact.
        for (zorTextObject* t : objects)
            if (t->getTagId() != -1)
                block->addObject(t, static_cast<uint64_t>(t->getSequenceId()));
        page.addContentBlock(block);
        engine.initializePage(&page);
        for (zorTextObject* t : objects)
            engine.writeTextObject(t);
        // The block writes its structure after the texts, once their marked content exists, and
        // before the page is finalized.
        block->write(&engine);
        engine.finalizePage();
    }

    // The page's tagged objects, through a content block of their kind.
    static void tagged(zorPage& page, const std::vector<zorTextObject*>& objects)
    {
        auto* block = new zorContentBlock();
        // The kind sits in the top byte of the classification, so shifting by 24 undoes what
        // classification did. The first object decides for the whole block, and the list must not
        // be empty.
        block->setType(objects.front()->getTagClassificationId() >> 24);
        for (zorTextObject* t : objects)
            block->addObject(t, static_cast<uint64_t>(t->getSequenceId()));
        page.addContentBlock(block);
    }

    // The marked-content operators of the page content in order.
    static std::vector<std::string> marks(const std::string& pdf)
    {
        std::vector<std::string> found;
        // Three forms are matched: a tag with an MCID gives "P 1", a tag without one gives
        // "Artifact", and the end operator leaves the first group unmatched and gives "EMC". The
        // result lists them in file order, so a test can also see that sequences are not nested.
        static const std::regex op(R"(/(\w+) (?:<</MCID (\d+)>> BDC|BMC)|\nEMC)");
        for (std::sregex_iterator it(pdf.begin(), pdf.end(), op), end; it != end; ++it)
            found.push_back((*it)[1].matched ? (*it)[1].str() + ((*it)[2].matched ? " " + (*it)[2].str() : "")
                                             : "EMC");
        return found;
    }

    std::vector<std::unique_ptr<zorTextObject>> texts;
    // The page's tagged object map gets the address of this record, so it must outlive the page.
    // As a member it does.
    TaggedObject taggedRecord;
};

} // namespace

// Five texts give four sequences. "one" and "two" are untagged neighbours and share an artifact;
// the two tagged texts have a sequence each; "three" cannot rejoin the first artifact and opens
// another, which is closed by the end of the page.
TEST_F(PdfTaggingTest, UntaggedContentSharesArtifactSequencesBetweenTaggedOnes)
{
    zorPDFVisitor engine;
    engine.setUniversalAccessibility(true);
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, zorPage& page, int) {
        // Both classifications differ in the element only: 1 comes out as P, 8 as H2.
        const unsigned p = classification(zorContentBlock::CB_PARAGRAPH, 0x1, 1);
        const unsigned h2 = classification(zorContentBlock::CB_PARAGRAPH, 0x1, 8);
        drawBlock(e, page, {text("one", 1), text("two", 2), text("Heading", 3, 0, h2), text("Body", 4, 1, p),
                            text("three", 5)},
                  zorContentBlock::CB_PARAGRAPH);
    });
    EXPECT_THAT(marks(pdf), ElementsAre("Artifact", "EMC", "H2 0", "EMC", "P 1", "EMC", "Artifact", "EMC"));
    EXPECT_THAT(zpdfRun("pdfinfo '" + path("out.pdf") + "'"), ::testing::ContainsRegex("Tagged: +yes"));
    const std::string tree = zpdfRun("pdfinfo -struct '" + path("out.pdf") + "'");
    EXPECT_THAT(tree, HasSubstr("H2"));
    EXPECT_THAT(tree, HasSubstr("P"));
}

// TIFF objects are artifacts when untagged; a tagged one ends the open
// sequence and stays outside marked content.
TEST_F(PdfTaggingTest, TiffObjectsAreArtifactsOrOutsideMarkedContent)
{
    // The objects name their image as plain "g4.tif"; the resource path is where it is looked up.
    ini()->setAttribute("ResPath", VMR_TEST_DATA_DIR "/images/", false);
    zorTiffObject untagged, tagged;
    for (zorTiffObject* o : {&untagged, &tagged}) {
        o->setFilename("g4.tif");
        o->setAbsolutePos(240, 960);
        o->setSize(tagSIZE{72, 72});
    }
    untagged.setSequenceId(3);
    tagged.setSequenceId(4);
    tagged.setTagId(2);
    zorPDFVisitor engine;
    engine.setUniversalAccessibility(true);
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, zorPage& page, int) {
        const unsigned p = classification(zorContentBlock::CB_PARAGRAPH, 0x1, 1);
        zorTextObject* body = text("Body", 1, 0, p);
        zorTextObject* more = text("More", 2, 1, p);
        zorTextObject* tail = text("tail", 5);
        auto* block = new zorContentBlock();
        block->setType(zorContentBlock::CB_PARAGRAPH);
        block->addObject(body, 1);
        block->addObject(more, 2);
        page.addContentBlock(block);
        // The tagged image is not in the content block. The engine can know of it through this map
        // alone, whose key joins the sequence id of the container with that of the object.
        page.getTaggedObjectMap()[zorTaggedObjectKey(tagged.getContainerSequenceId(), tagged.getSequenceId())] =
            &taggedRecord;
        taggedRecord.tagId = 2;
        taggedRecord.object = &tagged;
        e.initializePage(&page);
        e.writeTextObject(body);
        e.writeTiffObject(&untagged);
        e.writeTextObject(more);
        e.writeTiffObject(&tagged);
        e.writeTextObject(tail);
        block->write(&e);
        e.finalizePage();
    });
    // Body, untagged image, More, tagged image, tail, in this order. The tagged image leaves no
    // mark of its own, yet it is drawn: the count of two Do operators below covers both images.
    EXPECT_THAT(marks(pdf), ElementsAre("P 0", "EMC", "Artifact", "EMC", "P 1", "EMC", "Artifact", "EMC"));
    EXPECT_EQ(2, zpdfCount(pdf, " Do"));
}

// A page whose model tags nothing tags its own text: the runs of one line
// are one paragraph, even where a picture between them ends the sequence
// (two MCIDs), the next line another; the picture is an artifact. The
// paragraphs hang in a section of the page and the parent tree leads from
// each MCID back to its paragraph.
TEST_F(PdfTaggingTest, AnUntaggedPageTagsItsTextLineByLine)
{
    ini()->setAttribute("ResPath", VMR_TEST_DATA_DIR "/images/", false);
    zorTiffObject picture;
    picture.setFilename("g4.tif");
    picture.setAbsolutePos(960, 960);
    picture.setSize(tagSIZE{72, 72});
    picture.setSequenceId(9);
    zorPDFVisitor engine;
    engine.setUniversalAccessibility(true);
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, zorPage& page, int) {
        zorTextObject* left = text("Left", 1);
        zorTextObject* right = text("Right", 2);
        // Same height as "Left" but further to the right, so both runs are on one line although
        // the picture is written between them.
        right->setAbsoluteXPos(720);
        right->setAbsoluteYPos(left->getAbsoluteYPos());
        zorTextObject* below = text("Below", 3);
        for (zorTextObject* t : {left, right, below}) {
            t->setIAbsolute(true);
            t->setBAbsolute(true);
        }
        e.initializePage(&page);
        e.writeTextObject(left);
        e.writeTiffObject(&picture);
        e.writeTextObject(right);
        e.writeTextObject(below);
        e.finalizePage();
    });
    EXPECT_THAT(marks(pdf), ElementsAre("P 0", "EMC", "Artifact", "EMC", "P 1", "EMC", "P 2", "EMC"));
    // A paragraph of two sequences lists its MCIDs in an array, here 0 for "Left" and 1 for
    // "Right"; the one-sequence paragraph of "Below" holds the bare number 2.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("<</S/P/P \\d+ 0 R/Pg \\d+ 0 R /K \\[0 1\\]>>")));
    EXPECT_TRUE(std::regex_search(pdf, std::regex("<</S/P/P \\d+ 0 R/Pg \\d+ 0 R /K 2>>")));
    std::smatch m;
    // Entry 0 of the parent tree has one reference for each MCID in order. The first two must be
    // the same paragraph object, the third another one.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/Nums\\[\\n0\\[(\\d+) 0 R (\\d+) 0 R (\\d+) 0 R\\]")));
    EXPECT_EQ(m[1], m[2]);
    EXPECT_NE(m[2], m[3]);
    const std::string tree = zpdfRun("pdfinfo -struct-text '" + path("out.pdf") + "'");
    EXPECT_THAT(tree, ::testing::HasSubstr("Sect\n    P (block)\n      \"Left\"\n      \"Right\"\n    P (block)\n      \"Below\""))
        << tree;
}

// The tag of a text follows from the bits of its own mark. A label or header begun in one text and
// ended in the next still gives two sequences, each with its own MCID, since every text here
// carries a tag id of its own.
TEST_F(PdfTaggingTest, ListLabelsAndTableHeadersFollowTheirMarks)
{
    zorPDFVisitor engine;
    engine.setUniversalAccessibility(true);
    const unsigned labelBegin = classification(zorContentBlock::CB_LIST, 0x01 | 0x04, 0x04);
    const unsigned labelEnd = classification(zorContentBlock::CB_LIST, 0x08, 0x04);
    const unsigned body = classification(zorContentBlock::CB_LIST, 0x02, 0x01);
    const unsigned headerBegin = classification(zorContentBlock::CB_TABLE, 0x10 | 0x100, 0x04);
    const unsigned headerEnd = classification(zorContentBlock::CB_TABLE, 0x20 | 0x100, 0x04);
    const unsigned cell = classification(zorContentBlock::CB_TABLE, 0x100, 0x01);
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, zorPage& page, int) {
        const std::vector<zorTextObject*> all = {text("1.", 1, 0, labelBegin),  text(")", 2, 1, labelEnd),
                                                 text("Item", 3, 2, body),       text("Name", 4, 3, headerBegin),
                                                 text("Sum", 5, 4, headerEnd),   text("Ann", 6, 5, cell)};
        // The block gets the kind of the first text, a list, although three of the texts are table
        // content. The TH and TD marks expected below show that the classification of the text
        // decides, not the kind of the block.
        tagged(page, all);
        e.initializePage(&page);
        for (zorTextObject* t : all)
            e.writeTextObject(t);
        e.finalizePage();
    });
    EXPECT_THAT(marks(pdf), ElementsAre("Lbl 0", "EMC", "Lbl 1", "EMC", "LBody 2", "EMC", "TH 3", "EMC", "TH 4", "EMC",
                                        "TD 5", "EMC"));
}

// The structure is made here by calling the engine's table methods directly, without writing the
// block. The MCIDs passed in are those the four texts received in writing order, 0 to 3, so the
// texts must be written first.
TEST_F(PdfTaggingTest, TableCellsReferenceTheirContentDirectlyOrThroughParagraphs)
{
    zorPDFVisitor engine;
    engine.setUniversalAccessibility(true);
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, zorPage& page, int) {
        zorTextObject* first = text("A", 1, 0, classification(zorContentBlock::CB_TABLE, 0x100, 1));
        const std::vector<zorTextObject*> all = {first, text("B", 2, 1, classification(zorContentBlock::CB_TABLE, 0x100, 1)),
                                                 text("C", 3, 2, classification(zorContentBlock::CB_TABLE, 0, 1)),
                                                 text("D", 4, 3, classification(zorContentBlock::CB_TABLE, 0, 1))};
        tagged(page, all);
        e.initializePage(&page);
        for (zorTextObject* t : all)
            e.writeTextObject(t);
        zorGraphicObject* objects[] = {first};
        int three[] = {0, 1, 2};
        int one[] = {3};
        e.tagBeginTable();
        e.tagBeginTableRow(false);
        // Three MCIDs in one cell make a paragraph for each below the cell, and the cell itself
        // names no page. The next call passes a single MCID, which the cell refers to directly and
        // so has to name its page.
        e.tagTableCellObjects(false, objects, 1, three, 3);
        e.tagTableCellObjects(false, objects, 1, one, 1);
        e.tagEndTableRow(false);
        e.tagEndTable();
        e.finalizePage();
    });
    // Cells and paragraphs as the file holds them: "/S/TD" elements, and
    // the "/S/P" elements below the first.
    std::vector<std::string> cells, paragraphs;
    // Group 2 keeps the rest of the element up to the line end, so that the checks below can look
    // for the page and the MCID in it.
    static const std::regex element(R"(<</S/(TD|P)(/P \d+ 0 R[^\n]*)>>\n)");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), element), end; it != end; ++it)
        ((*it)[1] == "TD" ? cells : paragraphs).push_back((*it)[2]);
    ASSERT_EQ(2u, cells.size()) << pdf;
    EXPECT_EQ(3u, paragraphs.size());
    EXPECT_THAT(cells[0], ::testing::Not(HasSubstr("/Pg ")));
    EXPECT_THAT(cells[1], HasSubstr("/Pg "));
    EXPECT_THAT(cells[1], ::testing::ContainsRegex("/K \\[?\\s*3\\b"));
    for (const std::string& p : paragraphs)
        EXPECT_THAT(p, HasSubstr("/Pg "));
}

TEST_F(PdfTaggingTest, BookmarksOfPagesAndDocumentsBecomeOneOutline)
{
    zorPDFVisitor engine;
    zorDocument document("DOC", zorDocument::DOC_AFP);
    document.addBookmark("Document", nullptr);
    write(
        engine, 2,
        [&](zorPDFVisitor& e, zorPage& page, int i) {
            // Both pages use the same top title with a different child. The outline must hold that
            // title once, with the two children below it.
            page.addBookmark("Statement", i == 0 ? "First page" : "Second page");
            e.initializePage(&page);
            e.finalizePage();
        },
        &document);
    const std::string outline = zpdfRun("qpdf --json --json-key=outlines '" + path("out.pdf") + "'");
    // One "Statement" with both children, each on its own page; the
    // document's bookmark on the document's first page.
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"Statement\""));
    std::smatch m;
    // The gap in the expression excludes braces, so the page number and the title it finds belong
    // to the same JSON object and not to neighbouring bookmarks.
    ASSERT_TRUE(std::regex_search(outline, m, std::regex(R"("destpageposfrom1": (\d+),[^{}]*"title": "First page")")))
        << outline;
    EXPECT_EQ("1", m[1]);
    ASSERT_TRUE(std::regex_search(outline, m, std::regex(R"("destpageposfrom1": (\d+),[^{}]*"title": "Second page")")));
    EXPECT_EQ("2", m[1]);
    ASSERT_TRUE(std::regex_search(outline, m, std::regex(R"("destpageposfrom1": (\d+),[^{}]*"title": "Document")")));
    EXPECT_EQ("1", m[1]);
}

// Two lists with one title in common are merged by the writer. The common bookmark keeps its first
// place and collects the children of both lists, while the others are appended in the order they
// come, giving three top-level entries from four.
TEST(zorPDFBMImplTest, MergedListsKeepOneTopLevelBookmarkPerTitle)
{
    zorPDFBMImpl writer;
    for (int page : {1, 2}) {
        auto* list = new zorLinkedList<zorPDFBookMark>(true);
        auto* top = new zorPDFBookMark("Statement", 0);
        // The children of both lists are made with the same numbers, yet they come back with pages
        // 1 and 2. Their page is the one passed to addBookmark.
        top->addSubBookMark(page == 1 ? "One" : "Two", 0, 1);
        list->add(top);
        list->add(new zorPDFBookMark(page == 1 ? "Only first" : "Only second", 0));
        writer.addBookmark(list, page);
    }
    zorLinkedList<zorPDFBookMark>* all = writer.getBookmarkList();
    ASSERT_NE(nullptr, all);
    std::vector<std::string> titles;
    for (zorNode<zorPDFBookMark>* n = all->getFirst(); n != nullptr; n = n->getNextNodePtr())
        titles.push_back(n->getInfo()->getName());
    EXPECT_THAT(titles, ElementsAre("Statement", "Only first", "Only second"));
    zorPDFBookMark* statement = writer.getPDFBookMark("Statement");
    ASSERT_NE(nullptr, statement);
    std::vector<std::pair<std::string, int>> children;
    for (zorNode<zorPDFBookMark>* n = statement->getSubBookMarkList()->getFirst(); n != nullptr;
         n = n->getNextNodePtr())
        children.emplace_back(n->getInfo()->getName(), n->getInfo()->getPageNr());
    EXPECT_THAT(children, ElementsAre(std::make_pair(std::string("One"), 1), std::make_pair(std::string("Two"), 2)));
    // Titles are compared with regard to case, so a lower-case lookup finds nothing.
    EXPECT_EQ(nullptr, writer.getPDFBookMark("statement"));
}
