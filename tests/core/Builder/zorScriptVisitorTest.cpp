// The script and HTML visitors: what of a document walk reaches the output
// script's subs, in which order, the page origin the script chooses, and how
// a failing sub ends the walk.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorBarcodeObject.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorHTMLVisitor.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorPtocaPage.h"
#include "zorResOverlay.h"
#include "zorScriptVisitor.h"
#include "zorTextObject.h"
#include "zorVisitorMethodsFactory.h"

namespace {

typedef std::vector<std::string> Lines;

// Records each sub the visitor calls, with the object it was handed, and
// answers what the test chose for the sub (0 by default).
class RecordingFactory : public zorVisitorMethodsFactory {
public:
    // Runs parallel to arguments: entry i of one belongs to entry i of the other, so a new sub
    // must push to both.
    Lines calls;
    std::vector<const void*> arguments;
    // Keyed by the names passed to answer. getPresentationOrigin does not look here; its result
    // comes from origin.
    std::map<std::string, int> answers;
    int origin = 1;
    // Where each image stood while the script had it.
    std::vector<_zorFloatPoint> imagePositions;

protected:
    // Records before it looks up the result, so a sub that is told to fail still stands last in
    // calls.
    int answer(const std::string& sub, const void* argument)
    {
        calls.push_back(sub);
        arguments.push_back(argument);
        auto a = answers.find(sub);
        return a != answers.end() ? a->second : 0;
    }
    // Bypasses answer because its result is a code for a page corner, not a return status. The
    // null argument keeps the two lists in step.
    int runGetPresentationOrigin() override
    {
        calls.push_back("getPresentationOrigin");
        arguments.push_back(nullptr);
        return origin;
    }
    int runInitializeDoc(zorDocument* d) override { return answer("initializeDoc", d); }
    int runInitializePage(zorPage* p) override { return answer("initializePage", p); }
    int runWriteText(zorTextObject* t) override { return answer("writeText", t); }
    int runWriteLine(zorLineObject* l) override { return answer("writeLine", l); }
    int runWriteImage(zorImageObject* i) override
    {
        // Has to be read during the call: the visitor moves the image only for that time, and
        // afterwards the position is the image's own again.
        imagePositions.push_back(i->getAbsolutePos());
        return answer("writeImage", i);
    }
    int runWriteVector(zorAreaObject* a) override { return answer("writeVector", a); }
    int runFinalizePage() override { return answer("finalizePage", nullptr); }
    int runFinalizeDoc() override { return answer("finalizeDoc", nullptr); }
};

class zorScriptVisitorTest : public vmrTempDirTest {
protected:
    // The base set-up goes first because the log is opened in dir, which the base class provides.
    // The coordinate system outlives a single test, so its resolution is set anew to 240, matching
    // the units of textAt: position 100 then reads back as 100.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        log.open(dir, "script.log");
        cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
        cs->setResolution(240);
    }
    std::string written() { return log.written(); }
    // Returns a heap object that the caller must place, either in a page or in a smart pointer.
    static zorTextObject* textAt(float x, float y)
    {
        zorTextObject* t = new zorTextObject();
        t->setUnitsPerInch(240);
        t->setIAbsolute(true);
        t->setBAbsolute(true);
        t->setAbsolutePos(x, y);
        return t;
    }

    vmrLogCapture log;
    zorCoordinateSystem* cs = nullptr;
};

TEST_F(zorScriptVisitorTest, DocumentWalkReachesTheSubsInObjectOrder)
{
    // An overlay drawn in place before the page's own objects; an area with
    // a box; shapes and a bar code that the script is not handed.
    zorResOverlay overlay("O1");
    zorLineObject* overlayLine = new zorLineObject();
    overlay.addObject(overlayLine);
    zorPtocaPage* page = new zorPtocaPage();
    // The overlay is included rather than added as an object, yet its line is expected ahead of
    // the text, the page's first object.
    page->addInclRes(new zorIncludedRes(_zorFloatPoint{10, 20}, &overlay, "O1", zorRes::RES_OVERLAY));
    zorTextObject* text = textAt(100, 200);
    zorLineObject* line = new zorLineObject();
    zorAreaObject* area = new zorAreaObject();
    // The box inside the area must not show up by itself: the area arrives as one writeVector
    // call.
    area->addObject(new zorBoxObject());
    zorImageObject* image = new zorImageObject();
    page->addObject(text);
    page->addObject(new zorBoxObject());
    page->addObject(line);
    page->addObject(new zorFullArcObject());
    page->addObject(area);
    page->addObject(new zorBarcodeObject());
    page->addObject(image);
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    ASSERT_TRUE(doc.addPage(page, 1));

    RecordingFactory script;
    zorScriptVisitor v;
    EXPECT_STREQ("script", v.getVisitorType());
    v.setScriptHandlerRef(&script);
    EXPECT_EQ(0, v.initializeDoc(&doc));
    EXPECT_TRUE(v.isInitialized());
    doc.writePage(&v, page);
    v.finalizeDoc();
    // The second call must stay silent: the expected list holds finalizeDoc just once.
    v.finalizeDoc();
    EXPECT_FALSE(v.isInitialized());

    // The page's walk begins the page before it sets the origin.
    const Lines expected = {"initializeDoc", "initializePage", "getPresentationOrigin", "writeLine",
                            "writeText",     "writeLine",      "writeVector",           "writeImage",
                            "finalizePage",  "finalizeDoc"};
    EXPECT_EQ(expected, script.calls);
    // Tells apart what the names cannot: of the two writeLine calls the first carries the
    // overlay's line and the second the page's. Nulls stand for the origin query and the two
    // finalize subs, which get no object.
    const std::vector<const void*> handed = {&doc,  page, nullptr, overlayLine, text,
                                             line, area, image,   nullptr,     nullptr};
    EXPECT_EQ(handed, script.arguments);
    const std::string lines = written();
    for (const char* l : {"Info: initializeDoc of script returned 0", "Info: writeImage of script returned 0",
                          "Info: finalizeDoc of script returned 0"})
        EXPECT_NE(std::string::npos, lines.find(l)) << l;
}

TEST_F(zorScriptVisitorTest, WithoutAHandlerPagesAreWalkedWithoutOutput)
{
    zorPtocaPage* page = new zorPtocaPage();
    page->addObject(textAt(100, 200));
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    ASSERT_TRUE(doc.addPage(page, 1));
    zorScriptVisitor v;
    // A missing handler is no error, unlike a null document, which gives -1.
    EXPECT_EQ(0, v.initializeDoc(&doc));
    EXPECT_TRUE(v.isInitialized());
    doc.writePage(&v, page);
    EXPECT_TRUE(page->isWritten());
    EXPECT_EQ(zorCoordinateSystem::ORIGIN_TOP_LEFT, cs->getNativeAxisOrgin());
    v.finalizeDoc();
    EXPECT_FALSE(v.isInitialized());
}

TEST_F(zorScriptVisitorTest, NullDocumentIsRefused)
{
    RecordingFactory script;
    zorScriptVisitor v;
    v.setScriptHandlerRef(&script);
    EXPECT_EQ(-1, v.initializeDoc(nullptr));
    EXPECT_FALSE(v.isInitialized());
    EXPECT_TRUE(script.calls.empty());
    EXPECT_NE(std::string::npos, written().find("Error! NULL document to script visitor initializeDoc"));
}

TEST_F(zorScriptVisitorTest, ScriptChoosesThePageOrigin)
{
    const struct {
        int code;
        int axisOrigin;
        const char* info;
    } cases[] = {
        {1, zorCoordinateSystem::ORIGIN_TOP_LEFT, "TOP-LEFT"},
        {2, zorCoordinateSystem::ORIGIN_BOTTOM_LEFT, "BOTTOM-LEFT"},
        {3, zorCoordinateSystem::ORIGIN_TOP_RIGHT, "TOP-RIGHT"},
        {4, zorCoordinateSystem::ORIGIN_BOTTOM_RIGHT, "LOWER-RIGHT"},
        {7, zorCoordinateSystem::ORIGIN_TOP_LEFT, "TOP-LEFT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        RecordingFactory script;
        script.origin = c.code;
        zorScriptVisitor v;
        v.setScriptHandlerRef(&script);
        // Starts from an origin other than the expected one, so the check cannot pass on a
        // leftover value: code 3 expects top-right and starts at bottom-left, the others start at
        // top-right.
        cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_TOP_RIGHT == c.axisOrigin
                                   ? zorCoordinateSystem::ORIGIN_BOTTOM_LEFT
                                   : zorCoordinateSystem::ORIGIN_TOP_RIGHT);
        v.setCoordinateSystemAxisOrigin();
        EXPECT_EQ(c.axisOrigin, cs->getNativeAxisOrgin());
    }
    // The invalid code warns first, then takes top-left.
    const std::string lines = written();
    const std::string warning = "Warning! Invalid presentation origin (7), using default origin TOP-LEFT\n";
    size_t at = lines.find(warning);
    ASSERT_NE(std::string::npos, at);
    // Searches from the warning onwards, because code 1 has already logged the same TOP-LEFT line
    // earlier.
    EXPECT_NE(std::string::npos, lines.find("Info: Script instruct to use TOP-LEFT as page origin", at));
    EXPECT_NE(std::string::npos, lines.find("Info: Script instruct to use LOWER-RIGHT as page origin"));
}

TEST_F(zorScriptVisitorTest, HTMLVisitorNeverAsksForTheOrigin)
{
    RecordingFactory script;
    script.origin = 2;
    zorHTMLVisitor v;
    EXPECT_STREQ("html", v.getVisitorType());
    v.setScriptHandlerRef(&script);
    // Both the script's answer (2) and the starting state say bottom-left, so top-left can only
    // come from the visitor itself.
    cs->setNativeAxisOrgin(zorCoordinateSystem::ORIGIN_BOTTOM_LEFT);
    v.setCoordinateSystemAxisOrigin();
    EXPECT_EQ(zorCoordinateSystem::ORIGIN_TOP_LEFT, cs->getNativeAxisOrgin());
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(std::string::npos, written().find("page origin"));
}

TEST_F(zorScriptVisitorTest, SuppressedObjectsMoveButOnlyImagesReachTheScript)
{
    RecordingFactory script;
    zorScriptVisitor v;
    v.setScriptHandlerRef(&script);
    v.setCoordinateSystemAxisOrigin();
    // Drops the origin query so that the later comparison sees object calls only. The arguments
    // list keeps its entry, so the two lists no longer pair up in this test.
    script.calls.clear();

    std::unique_ptr<zorTextObject> text(textAt(100, 200));
    text->setSuppress(true);
    v.writeTextObject(text.get());
    EXPECT_FLOAT_EQ(100, cs->getNativeXPos());
    EXPECT_FLOAT_EQ(200, cs->getNativeYPos());

    zorBoxObject box;
    box.setUnitsPerInch(240);
    box.setIAbsolute(true);
    box.setBAbsolute(true);
    box.setAbsolutePos(300, 400);
    v.writeBoxObject(&box);
    EXPECT_FLOAT_EQ(300, cs->getNativeXPos());
    EXPECT_FLOAT_EQ(400, cs->getNativeYPos());

    // The script reads an image at its native position; the image keeps its
    // own afterwards.
    zorImageObject image;
    image.setSuppress(true);
    image.setAbsolutePos(5, 6);
    // Differs from the absolute position so the result is unambiguous: the script must see (70,
    // 80), not (5, 6) or the sum (75, 86).
    image.setIncludePos(70, 80);
    v.writeImageObject(&image);
    EXPECT_EQ(Lines{"writeImage"}, script.calls);
    ASSERT_EQ(1u, script.imagePositions.size());
    EXPECT_FLOAT_EQ(70, script.imagePositions[0].x);
    EXPECT_FLOAT_EQ(80, script.imagePositions[0].y);
    EXPECT_FLOAT_EQ(5, image.getAbsoluteXPos());
    EXPECT_FLOAT_EQ(6, image.getAbsoluteYPos());
}

TEST_F(zorScriptVisitorTest, NegativeAnswerEndsTheWalkWithError88)
{
    // Only subs that this page can reach are listed; with a text and an image on it, writeLine and
    // writeVector would never be called and nothing would be thrown.
    const char* subs[] = {"initializeDoc", "initializePage", "writeText", "writeImage", "finalizePage", "finalizeDoc"};
    for (const char* sub : subs) {
        SCOPED_TRACE(sub);
        zorPtocaPage* page = new zorPtocaPage();
        page->addObject(textAt(100, 200));
        zorImageObject* image = new zorImageObject();
        image->setAbsolutePos(1, 2);
        page->addObject(image);
        zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
        ASSERT_TRUE(doc.addPage(page, 1));
        RecordingFactory script;
        script.answers[sub] = -1;
        zorScriptVisitor v;
        v.setScriptHandlerRef(&script);
        // The whole walk runs inside the lambda, as the exception may come from any of the three
        // calls and skips those after it.
        zorException* e = vmrThrown([&] {
            v.initializeDoc(&doc);
            doc.writePage(&v, page);
            v.finalizeDoc();
        });
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(88, e->getErrorCode());
        EXPECT_EQ(std::string("E088: Scripting Facility Error (rc=-1): Unable to execute ") + sub + " function",
                  vmrMessageOf(e));
        // Nothing may follow the failing sub, not even finalizePage or finalizeDoc.
        EXPECT_EQ(sub, script.calls.back());
        // The image is given its own position back even when the script fails.
        EXPECT_FLOAT_EQ(1, image->getAbsoluteXPos());
        // A document the script refused is not ended again.
        if (std::string(sub) == "initializeDoc") {
            EXPECT_FALSE(v.isInitialized());
            v.finalizeDoc();
            // Still one call, the refused initializeDoc itself.
            EXPECT_EQ(1u, script.calls.size());
        }
    }
}

} // namespace
