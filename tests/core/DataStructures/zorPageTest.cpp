// Writing documents and pages through a visitor: the page frame of each page
// kind, the document's page order, the page walks after writing, and the
// included resources (referenced, drawn in place, including themselves).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrRecordingVisitor.h"
#include "vmrTestSupport.h"
#include "zorContentBlock.h"
#include "zorDocument.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIPSLPDPage.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorNOP.h"
#include "zorPtocaPage.h"
#include "zorReferenceObjectList.h"
#include "zorResOverlay.h"
#include "zorResPSEG.h"
#include "zorTextObject.h"
#include "zorTiffPage.h"

namespace {

// One entry per call the visitor receives, with its main arguments in the text, so that whole call
// sequences can be compared at once.
typedef std::vector<std::string> Lines;

// The resources a filled page includes; they outlive the page's includes.
struct Resources {
    // The names matter: the visitor decides by name whether a resource is drawn in place or just
    // referred to.
    zorResPSEG segment{"S1"};
    zorResOverlay medium{"M1"};
    zorResOverlay overlay{"O1"};
    // Owns its marker and is lent to the page by address, so the page must not free it.
    zorLinkedList<zorGraphicObject> shared{true};
    Resources()
    {
        segment.addObject(new zorTextObject());
        medium.addObject(new zorTextObject());
        overlay.addObject(new zorLineObject());
        shared.add(new zorMarkerObject());
    }
};

// Everything a page frame writes: NOPs before the page and of the page, a
// script's include, objects below and above, a medium overlay, an include,
// three objects (and an empty entry), custom lists and a content block.
void fill(zorPage* page, zorMedia* content, Resources& r)
{
    zorLinkedList<zorNOP>* before = new zorLinkedList<zorNOP>(true);
    before->add(new zorNOP("B1"));
    before->add(new zorNOP("B2"));
    page->setBeforePageNopList(before);
    page->addNOP(new zorNOP("P1"));
    // Makes an include known just by its name; the next line ties it to the segment by hand, so no
    // lookup of S1 is needed.
    content->includeObject(0x5F, "S1", 0, 0, 240, 0, 0, 0, nullptr, false);
    content->getScriptIncludedResList()->getFirst()->getInfo()->setIncludeRes(&r.segment);
    // True puts the object below the page's content. The call further down with false puts its
    // line above it.
    content->addSFObject(new zorTextObject(), true);
    content->addMediumInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, &r.medium, "M1", zorRes::RES_OVERLAY));
    content->addInclRes(new zorIncludedRes(_zorFloatPoint{100, 200}, &r.overlay, "O1", zorRes::RES_OVERLAY));
    zorTextObject* text = new zorTextObject();
    // The tag values are set before the text goes into the content block, because the block
    // records them at that moment. The 7 comes back in the expected paragraph line.
    text->setTagId(7);
    text->setTagClassificationId((1u << 24) | 1u);
    content->addObject(text);
    content->addObject(new zorLineObject());
    // Goes straight into the list to get a null entry there; the writer has to step over it, so
    // the frame shows three objects.
    content->getObjectList()->add(nullptr);
    content->addObject(new zorImageObject());
    content->addSFObject(new zorLineObject(), false);
    zorLinkedList<zorGraphicObject>* custom = new zorLinkedList<zorGraphicObject>(true);
    custom->add(new zorBoxObject());
    // This list is handed over to the page, while the one set on the next line stays with the
    // resources.
    page->setCustomObjectsList(custom);
    page->setCustomMediaObjectsList(&r.shared);
    zorContentBlock* block = new zorContentBlock();
    block->setType(zorContentBlock::CB_PARAGRAPH);
    // The text is now known to both the page and the block. The block just refers to it, and the
    // page's content remains its owner.
    block->addObject(text, 1);
    page->addContentBlock(block);
}

// The exact calls for a page made by fill, written with O1 as the one resource drawn in place. S1
// and M1 get a reference and an indirect reference; O1 gets the reference followed by its own line
// object. A change in the order of the layers, or an additional call, fails the comparison.
const Lines kFrame = {
    "isInitialized",
    "writeNOP B1 comment",
    "writeNOP B2 comment",
    "initializePage 1",
    "writeNOP P1 comment",
    "writeWatermark",
    "setCoordinateSystemAxisOrigin",
    // the script's include, referenced
    "writeObjectReference S1",
    "writeIndirectObjectReference S1",
    // below the content
    "setCurrentFontLocalMapId 256",
    "writeTextObject",
    "setCurrentFontLocalMapId 256",
    // the medium overlay, referenced
    "writeObjectReference M1 medium",
    "writeIndirectObjectReference M1",
    // the include, drawn in place
    "setPageOffset",
    "writeObjectReference O1",
    "setCurrentFontLocalMapId 256",
    "writeLineObject",
    "setCurrentFontLocalMapId 256",
    // the objects
    "getVisitorType",
    "writeTextObject",
    "writeLineObject",
    "writeImageObject",
    "setCurrentFontLocalMapId 256",
    "resetPageOffset",
    // above the content
    "setCurrentFontLocalMapId 256",
    "writeLineObject",
    "setCurrentFontLocalMapId 256",
    // custom lists
    "writeBoxObject",
    "setCurrentFontLocalMapId 256",
    "writeMarkerObject",
    "setCurrentFontLocalMapId 256",
    "writeBeginContentBlock",
    "tagBeginParagraph",
    "tagParagraphObjects P 1 [7]",
    "tagEndParagraph",
    "writeEndContentBlock",
    "finalizePage",
};

// Adds nothing to its base; it names the suite and gives each test the base's set-up.
class zorPageWriteTest : public vmrRegistryTest {};

TEST_F(zorPageWriteTest, EachPageKindWritesItsFrame)
{
    // Holds a function and not a page, because the document takes over the page it is given and
    // each row needs a new one.
    struct Case {
        const char* kind;
        std::function<zorPage*()> make;
        bool filled;
        Lines expected;
    };
    // AFP and line-data pages have to give the same frame. The two unfilled kinds show what is
    // left without content: the TIFF page sets no axis origin, and the plain page still sets the
    // font id twice.
    const Case cases[] = {
        {"AFP page", [] { return new zorPtocaPage(); }, true, kFrame},
        {"line-data page", [] { return new zorIPSLPDPage(); }, true, kFrame},
        {"TIFF page", [] { return new zorTiffPage(); }, false,
         {"isInitialized", "initializePage 1", "writeTiffObject", "writeWatermark", "finalizePage"}},
        {"page without content", [] { return new zorPage(); }, false,
         {"isInitialized", "initializePage 1", "writeWatermark", "setCoordinateSystemAxisOrigin",
          "setCurrentFontLocalMapId 256", "setCurrentFontLocalMapId 256", "finalizePage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the document and so destroyed after it; the page's includes point into
        // these resources until the page is gone.
        Resources r;
        zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
        zorPage* page = c.make();
        // zorPage does not itself offer the content calls, so the cast reaches the media side of
        // the same object. It is done for the filled kinds, which have one.
        if (c.filled)
            fill(page, dynamic_cast<zorMedia*>(page), r);
        ASSERT_TRUE(doc.addPage(page, 1));
        vmrRecordingVisitor visitor;
        visitor.expand.insert("O1");
        doc.writePage(&visitor, page);
        EXPECT_EQ(c.expected, visitor.lines);
        EXPECT_TRUE(page->isWritten());
    }
}

TEST_F(zorPageWriteTest, IncludeDrawnInPlaceCarriesItsPositionAndIsResetAfterwards)
{
    Resources r;
    zorPtocaPage* page = new zorPtocaPage();
    fill(page, page, r);
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    doc.addPage(page, 1);
    vmrRecordingVisitor visitor;
    visitor.expand.insert("O1");
    doc.writePage(&visitor, page);
    // The overlay's own line, not the page's. The visitor keeps object pointers, so the two line
    // objects can be told apart.
    zorGraphicObject* overlayLine = r.overlay.getObjectList()->getFirst()->getInfo();
    // Without this flag the test would pass if the line were never drawn, as the checks in the
    // loop would not run.
    bool seen = false;
    // Objects and positions are filled in step, so one index serves both. 100 and 200 are the
    // position fill gave the include of O1.
    for (size_t i = 0; i < visitor.objects.size(); ++i)
        if (visitor.objects[i] == overlayLine) {
            seen = true;
            EXPECT_EQ(100, visitor.positions[i].x);
            EXPECT_EQ(200, visitor.positions[i].y);
        }
    EXPECT_TRUE(seen);
    // An overlay can be included more than once, so position, parent and the expanding mark must
    // be cleared after drawing, or the next use would start from stale values.
    EXPECT_EQ(0, r.overlay.getIncludePos().x);
    EXPECT_EQ(nullptr, r.overlay.getParent());
    EXPECT_FALSE(r.overlay.isExpanding());
}

TEST_F(zorPageWriteTest, PageOfOtherInputsFixesItsPositionsFirst)
{
    zorIPSLPDPage* page = new zorIPSLPDPage();
    zorTextObject* text = new zorTextObject();
    page->addObject(text);
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    doc.addPage(page, 1);
    vmrRecordingVisitor visitor;
    doc.writePage(&visitor, page);
    // Nobody but the writing could have fixed the position: the test adds the text and never asks
    // for it itself.
    EXPECT_TRUE(text->isInAbsPosition());
}

TEST_F(zorPageWriteTest, PageTheVisitorIsNotReadyForStaysUnwritten)
{
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    zorPtocaPage* page = new zorPtocaPage();
    page->addObject(new zorTextObject());
    doc.addPage(page, 1);
    vmrRecordingVisitor visitor;
    // The document still announces its page count, then asks the visitor and stops at the page.
    // The page is not marked as written, so a later write can pick it up.
    visitor.initialized = false;
    doc.write(&visitor);
    EXPECT_EQ((Lines{"setPageCount 1", "isInitialized"}), visitor.lines);
    EXPECT_FALSE(page->isWritten());
    // Once the visitor is ready the page is written after all.
    visitor.initialized = true;
    visitor.lines.clear();
    doc.write(&visitor);
    EXPECT_TRUE(page->isWritten());
    EXPECT_EQ("finalizePage", visitor.lines.back());
}

TEST_F(zorPageWriteTest, SinglePagesToMemoryKeepTheirOutput)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Both settings are needed for this case: one output per page, and that output kept in memory.
    ini->setSinglePageOutput(true);
    ini->setMemoryOutputStream(true);
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    zorPtocaPage* page = new zorPtocaPage();
    doc.addPage(page, 1);
    vmrRecordingVisitor visitor;
    // Stands in for the bytes a real visitor would have produced for the page.
    visitor.setOutputBuffer("PAGE", 4);
    doc.writePage(&visitor, page);
    ASSERT_EQ(4, page->getOutputBufferLength());
    EXPECT_EQ("PAGE", std::string(reinterpret_cast<char*>(page->getOutputBuffer()), 4));
    // The buffer moves from the visitor to the page, so it has one owner and the visitor starts
    // the next page without it.
    EXPECT_EQ(nullptr, visitor.getOutputBuffer());
}

// Only the lines that tell the pages and comments apart.
Lines pageLines(const Lines& all)
{
    Lines out;
    // Each number is the length of the text beside it, which makes the comparison a test of the
    // line's beginning; the arguments behind it are kept in the result.
    for (const std::string& l : all)
        if (l.compare(0, 14, "initializePage") == 0 || l.compare(0, 8, "writeNOP") == 0 ||
            l.compare(0, 12, "setPageCount") == 0)
            out.push_back(l);
    return out;
}

TEST_F(zorPageWriteTest, DocumentWritesUnwrittenPagesInIdOrderOverGaps)
{
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    // Before writing there is no page table to walk.
    EXPECT_EQ(nullptr, doc.getFirstPage());
    // The pages are added as 4, 1, 2 to show that the ids set the order of writing, not the order
    // of adding. Id 3 is left out on purpose.
    zorPtocaPage* pages[3] = {new zorPtocaPage(), new zorPtocaPage(), new zorPtocaPage()};
    doc.addPage(pages[2], 4);
    doc.addPage(pages[0], 1);
    doc.addPage(pages[1], 2);
    doc.addNOP(new zorNOP("D1"));
    doc.addNOP(new zorNOP("D2"));
    vmrRecordingVisitor visitor;
    doc.write(&visitor);
    // The page count is the number of pages, 3, and not the highest id, 4. The document's NOPs
    // come before the first page.
    EXPECT_EQ((Lines{"setPageCount 3", "writeNOP D1 comment", "writeNOP D2 comment", "initializePage 1",
                     "initializePage 2", "initializePage 4"}),
              pageLines(visitor.lines));
    // The walk stops at the gap; the writing did not.
    EXPECT_EQ(pages[0], doc.getFirstPage());
    EXPECT_EQ(pages[1], doc.getNextPage());
    // Null here means the empty slot 3, not the end. The walk has still moved on, so the next call
    // gives page 4 and the one after it null for the end.
    EXPECT_EQ(nullptr, doc.getNextPage());
    EXPECT_EQ(pages[2], doc.getNextPage());
    EXPECT_EQ(nullptr, doc.getNextPage());
    // A second write writes no page again.
    visitor.lines.clear();
    doc.write(&visitor);
    // The count is announced again, but the document's NOPs are not repeated, and neither are the
    // pages.
    EXPECT_EQ((Lines{"setPageCount 3"}), pageLines(visitor.lines));
}

TEST_F(zorPageWriteTest, DocumentWithoutPagesCallsNothing)
{
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    doc.addNOP(new zorNOP("D1"));
    vmrRecordingVisitor visitor;
    doc.write(&visitor);
    // With no pages the document returns before it uses the visitor, so even a null one is
    // accepted here.
    doc.write(nullptr);
    EXPECT_TRUE(visitor.lines.empty());
    // Index and attachments do not depend on pages and reach the visitor even for an empty
    // document.
    doc.writeIndex(&visitor);
    doc.writeAttachments(&visitor);
    EXPECT_EQ((Lines{"writeIndex", "writeAttachments"}), visitor.lines);
}

TEST_F(zorPageWriteTest, ReferencedResourceDrawsNoObject)
{
    Resources r;
    zorPtocaPage* page = new zorPtocaPage();
    page->addInclRes(new zorIncludedRes(_zorFloatPoint{1, 2}, &r.overlay, "O1", zorRes::RES_OVERLAY));
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    doc.addPage(page, 1);
    // No name is put into expand, so the overlay is just referred to and its line must not reach
    // the visitor.
    vmrRecordingVisitor visitor;
    doc.writePage(&visitor, page);
    EXPECT_TRUE(visitor.objects.empty());
    const Lines& l = visitor.lines;
    auto at = std::find(l.begin(), l.end(), "writeObjectReference O1");
    // Stops the test if the reference is missing, because the next line reads the entry after it.
    ASSERT_NE(l.end(), at);
    EXPECT_EQ("writeIndirectObjectReference O1", *(at + 1));
}

// An include read between a page's objects (a rule, the included picture,
// then text) is written where it stands, whether the output refers to the
// resource or draws its objects in place.
TEST_F(zorPageWriteTest, IncludeWithItsPlaceAmongTheObjectsIsWrittenThere)
{
    struct Case {
        const char* name;
        bool drawn;
        Lines expected;
    } cases[] = {
        {"referenced", false,
         {"writeLineObject", "writeObjectReference O1", "writeIndirectObjectReference O1", "writeTextObject"}},
        {"drawn in place", true,
         {"writeLineObject", "writeObjectReference O1", "writeLineObject", "writeTextObject"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resources r;
        zorPtocaPage* page = new zorPtocaPage();
        page->addObject(new zorLineObject());
        // The include is handed to the page and then tied to a place object that stands between
        // the rule and the text. Without that tie it would be written before the objects, as in
        // the full page frame.
        auto* include = new zorIncludedRes(_zorFloatPoint{1, 2}, &r.overlay, "O1", zorRes::RES_OVERLAY);
        page->addInclRes(include);
        auto* place = new zorReferenceObjectList();
        page->addObject(place);
        include->setMediaReferenceObject(place);
        page->addObject(new zorTextObject());
        zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
        doc.addPage(page, 1);
        vmrRecordingVisitor visitor;
        if (c.drawn)
            visitor.expand.insert("O1");
        doc.writePage(&visitor, page);
        // Keeps the drawing calls and drops the rest of the frame, such as font ids, page calls
        // and the watermark, so that the order is easy to compare. In the drawn row the second
        // writeLineObject is the overlay's own line.
        Lines drawing;
        for (const std::string& line : visitor.lines)
            if (line.rfind("write", 0) == 0 && line != "writeWatermark")
                drawing.push_back(line);
        EXPECT_EQ(c.expected, drawing);
    }
}

TEST_F(zorPageWriteTest, OverlayThatIncludesItselfIsDrawnOnceWithAWarning)
{
    struct Case {
        const char* name;
        int overlays; // a ring of this many overlays, each including the next
    } cases[] = {{"directly", 1}, {"through another", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the overlays and is declared before the document, so they outlive the page that
        // includes one of them.
        std::vector<std::unique_ptr<zorResOverlay>> ring;
        for (int i = 0; i < c.overlays; ++i) {
            ring.emplace_back(new zorResOverlay(("R" + std::to_string(i)).c_str()));
            ring.back()->addObject(new zorTextObject());
        }
        // A second loop, because an overlay can include the next one only when that exists. The
        // remainder closes the ring: with one overlay (0 + 1) % 1 = 0 is itself, with two 0 leads
        // to 1 and 1 back to 0.
        for (int i = 0; i < c.overlays; ++i) {
            zorResOverlay* next = ring[static_cast<size_t>((i + 1) % c.overlays)].get();
            ring[static_cast<size_t>(i)]->addInclRes(
                new zorIncludedRes(_zorFloatPoint{0, 0}, next, next->getName(), zorRes::RES_OVERLAY));
        }
        zorPtocaPage* page = new zorPtocaPage();
        page->addInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, ring[0].get(), "R0", zorRes::RES_OVERLAY));
        zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
        doc.addPage(page, 1);
        vmrRecordingVisitor visitor;
        // The overlays must be drawn in place for the ring to be entered at all; a mere reference
        // would never reach the inner includes.
        for (int i = 0; i < c.overlays; ++i)
            visitor.expand.insert("R" + std::to_string(i));
        vmrConsoleCapture console;
        doc.writePage(&visitor, page);
        // Each overlay of the ring once.
        EXPECT_EQ(static_cast<size_t>(c.overlays), visitor.objects.size());
        // R0 is named in both rows, since the page starts there and the ring comes back to it
        // first.
        EXPECT_NE(std::string::npos, console.text().find("Warning! Resource (R0) includes itself, not drawn again."));
        EXPECT_TRUE(page->isWritten());
        // The mark that stops the second drawing has to be gone afterwards, otherwise a later page
        // could not draw the overlay.
        for (auto& o : ring)
            EXPECT_FALSE(o->isExpanding());
    }
}

} // namespace
