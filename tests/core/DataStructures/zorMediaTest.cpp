/*
 * Exercises the page classes, which are both zorPage and zorMedia: their object lists, walks,
 * copies, script objects and the binding to pool resources. A test fills a page through calls such
 * as addObject(), which takes over the object, binds it where names have to be resolved, and reads
 * it back with getFirst and getNext pairs. The page holds the position of such a walk, so a
 * getNext call depends on the calls before it. Pool resources come from the registry singleton and
 * have to be there before the page is bound.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAFPParserRecords.h"
#include "zorCodePage.h"
#include "zorContainerObject.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorIPSLPDPage.h"
#include "zorMMDPage.h"
#include "zorRasterPage.h"
#include "zorMappedRes.h"
#include "zorNOP.h"
#include "zorPtocaPage.h"
#include "zorReferenceObject.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorResPSEG.h"
#include "zorReferenceObjectList.h"
#include "zorTextObject.h"
#include "zorTiffPage.h"

namespace {

class zorMediaTest : public vmrRegistryTest {};

TEST_F(zorMediaTest, AddObjectNumbersAndCountsByType)
{
    zorPtocaPage page;
    // A null object is ignored and uses up no number, so the text added next still gets 1.
    page.addObject(nullptr);
    zorTextObject* t = new zorTextObject();
    zorGOCAObject* g = new zorGOCAObject();
    zorLineObject* l = new zorLineObject();
    page.addObject(t);
    page.addObject(g);
    page.addObject(l);
    EXPECT_EQ(t->getSequenceId(), 1);
    EXPECT_EQ(g->getSequenceId(), 2);
    EXPECT_EQ(l->getSequenceId(), 3);
    EXPECT_EQ(page.getObjectCount(GOT_TEXT), 1);
    EXPECT_EQ(page.getObjectCount(GOT_LINE), 1);
    EXPECT_EQ(page.getObjectCount(GOT_GOCA), 0); // GOCA brackets are not counted
    // An unknown type is answered with 0 instead of reading past the counters.
    EXPECT_EQ(page.getObjectCount(99), 0);
    zorImageObject* deep = new zorImageObject();
    deep->setIOCABitsPerPixel(24);
    page.addObject(deep);
    zorImageObject* flat = new zorImageObject();
    flat->setIOCABitsPerPixel(1);
    page.addObject(flat);
    EXPECT_EQ(page.getColorDepth(), 24); // the larger depth stays
}

TEST_F(zorMediaTest, ImageWalkFollowsReferencesAndSkipsRemovedObjects)
{
    zorPtocaPage page;
    zorImageObject* pooled = new zorImageObject(); // kept by the run, placed by reference
    zorImageObject* removed = new zorImageObject();
    removed->setRemove(true);
    zorImageObject* plain = new zorImageObject();
    zorReferenceObject* ref = new zorReferenceObject();
    ref->setObject(pooled);
    // A reference with no object set has nothing to offer, and the image walk has to step over it
    // without touching the null pointer.
    zorReferenceObject* dangling = new zorReferenceObject();
    page.addObject(new zorTextObject());
    page.addObject(ref);
    page.addObject(removed);
    page.addObject(dangling);
    page.addObject(plain);
    // The objects lie as text, reference, removed image, empty reference, image. The walk passes
    // the text, answers the reference with the image behind it, then skips two more objects and
    // ends at the plain image.
    EXPECT_EQ(page.getFirstImage(), pooled);
    EXPECT_EQ(page.getNextImage(), plain);
    EXPECT_EQ(page.getNextImage(), nullptr);
    // Asking again after the end stays null and does not start the walk anew.
    EXPECT_EQ(page.getNextImage(), nullptr);
    // The page deletes its reference object but not the image it refers to, so the test frees that
    // one.
    delete pooled;
}

TEST_F(zorMediaTest, LineWalkTestsTheLinesOwnRemovedFlag)
{
    zorPtocaPage page;
    zorLineObject* own = new zorLineObject();
    own->setRemove(true); // the line's flag
    zorLineObject* general = new zorLineObject();
    // The cast selects the setRemove() of the base class. The line class hides that member with
    // its own, so the two calls set two different flags.
    static_cast<zorGraphicObject*>(general)->setRemove(true); // the general mark only
    zorLineObject* live = new zorLineObject();
    page.addObject(own);
    page.addObject(general);
    page.addObject(live);
    // The first line is skipped by its own flag, while the second is still returned because the
    // walk does not ask the general mark.
    EXPECT_EQ(page.getFirstLine(), general);
    EXPECT_EQ(page.getNextLine(), live);
    EXPECT_EQ(page.getNextLine(), nullptr);

    zorTextObject* gone = new zorTextObject();
    gone->setRemove(true);
    page.addObject(gone);
    EXPECT_EQ(page.getFirstText(), nullptr);
}

TEST_F(zorMediaTest, HidingMembersAnswerThroughEachPointer)
{
    zorLineObject line;
    // One object seen through two types. The members are hidden, not overridden, so the type of
    // the expression decides which flag is read or written.
    zorGraphicObject& base = line;
    line.setRemove(true);
    EXPECT_TRUE(line.isRemoved());
    EXPECT_FALSE(base.isRemoved());
    base.setRemove(true);
    line.setRemove(false);
    EXPECT_FALSE(line.isRemoved());
    EXPECT_TRUE(base.isRemoved());

    zorTiffPage tiff(2, 300, 300, 2550, 3300, 0, 1);
    zorMedia& media = tiff;
    zorPage& tiffPage = tiff;
    EXPECT_EQ(tiff.getWidth(), 2550);
    // Page and container each have a width field. The constructor's 2550 reaches the page's one,
    // and code holding a zorMedia pointer still reads 1975.
    EXPECT_EQ(media.getWidth(), 1975); // the container keeps its default
    EXPECT_EQ(media.getMediaType(), zorMedia::MEDIA_TIFF);
    EXPECT_EQ(tiffPage.getType(), zorPage::PAGE_TIFF);
    tiff.setHeight(10);
    // The same holds for the setter: 10 goes into the page's height and leaves the container's
    // 2806.
    EXPECT_EQ(media.getHeight(), 2806);

    zorPtocaPage afp;
    zorPage& page = afp;
    // The names are kept apart as well, so setting one through zorPage does not change what the
    // AFP page answers.
    afp.setActiveMediumMapName("OWNMAP");
    page.setActiveMediumMapName("PAGEMAP");
    EXPECT_STREQ(afp.getActiveMediumMapName(), "OWNMAP");
    EXPECT_STREQ(page.getActiveMediumMapName(), "PAGEMAP");
    // Both fields keep at most 8 characters.
    page.setActiveMediumMapName("ABCDEFGHIJKLMNOP");
    afp.setActiveMediumMapName("QRSTUVWXYZ");
    EXPECT_STREQ(page.getActiveMediumMapName(), "ABCDEFGH");
    EXPECT_STREQ(afp.getActiveMediumMapName(), "QRSTUVWX");
    page.setActiveMediumMapName(nullptr);
    // A null name is handed back as null, not as an empty string, so a caller must test it before
    // use.
    EXPECT_EQ(page.getActiveMediumMapName(), nullptr);
}

TEST_F(zorMediaTest, PageClassesReachTheirContainerByCast)
{
    struct Case {
        const char* what;
        zorPage* page;
        int pageType;
        int mediaType;
    };
    // Line data, mixed mode and raster pages share the page type 11; the media type 2, 9 or 8
    // tells them apart.
    Case cases[] = {
        {"AFP", new zorPtocaPage(), 1, 5},
        {"TIFF", new zorTiffPage(), 3, 3},
        {"line data", new zorIPSLPDPage(), 11, 2},
        {"mixed mode", new zorMMDPage(), 11, 9},
        {"raster", new zorRasterPage(300, 200, 100, 50, 0, 1), 11, 8},
    };
    for (Case& c : cases) {
        // Owns the page for this round, so it is freed even if the ASSERT below leaves the test
        // early.
        std::unique_ptr<zorPage> page(c.page);
        // A cast from one base to the other across the same object. It needs the real object to be
        // both, and the check at the end of the loop makes the way back.
        zorMedia* media = dynamic_cast<zorMedia*>(page.get());
        ASSERT_NE(media, nullptr) << c.what;
        EXPECT_EQ(page->getType(), c.pageType) << c.what;
        EXPECT_EQ(media->getMediaType(), c.mediaType) << c.what;
        EXPECT_EQ(page->getScope(), zorPage::SCOPE_DOCUMENT) << c.what;
        // A new page has the rotation -1, a value that setRotation() does not store.
        EXPECT_EQ(page->getRotation(), -1) << c.what;
        EXPECT_EQ(dynamic_cast<zorPage*>(media), page.get()) << c.what;
    }
    zorRasterPage raster(300, 200, 100, 50, 0, 1);
    EXPECT_EQ(raster.getResolution(), 300);
    EXPECT_EQ(raster.getResolutionY(), 200);
    EXPECT_EQ(raster.getWidth(), 100);
    zorPtocaPage afp;
    EXPECT_EQ(afp.getResolution(), 240);
    EXPECT_EQ(afp.getUnitBase(), 1);
    EXPECT_EQ(afp.getHeight(), 2806);
    EXPECT_TRUE(afp.isMODCA());
    EXPECT_EQ(afp.getMediumOffsetPosition().cx, 0x8000);
    EXPECT_TRUE(afp.isEmpty());
}

TEST_F(zorMediaTest, CopiesShareListsAndEverythingIsFreedOnce)
{
    auto* original = new zorPtocaPage();
    original->setName("P1");
    original->addObject(new zorTextObject());
    original->addMappedRes(new zorMappedRes(1, zorRes::RES_FONT, "C0H20000"));
    original->addInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, "O1", zorRes::RES_OVERLAY));
    {
        // The inner scope ends the copy while the original still lives. Both point at the same
        // lists, so the copy's destructor has to leave them alone.
        zorPtocaPage copy(*original);
        EXPECT_EQ(copy.getObjectList(), original->getObjectList());
        EXPECT_EQ(copy.getMappedResList(), original->getMappedResList());
        EXPECT_STREQ(copy.getName(), "P1");
        EXPECT_TRUE(copy.isCopyPage());
    }
    // Reading the list after the copy is gone shows that it is still alive; the original then
    // frees it, once.
    EXPECT_EQ(original->getObjectList()->getCount(), 1); // the copy freed nothing
    delete original;

    auto* mmd = new zorMMDPage();
    mmd->addObject(new zorLineObject());
    mmd->addSFObject(new zorTextObject(), true);
    auto* mmdCopy = new zorMMDPage(*mmd);
    // The list of objects below the page content is shared too. The copy is again deleted first,
    // since it would be left with dangling lists otherwise.
    EXPECT_EQ(mmdCopy->getBelowSFObjectsList(), mmd->getBelowSFObjectsList());
    delete mmdCopy;
    delete mmd;
}

TEST_F(zorMediaTest, ActiveMappedResourceChangesOnlyForAKnownId)
{
    zorPtocaPage page;
    page.setActiveMappedRes(static_cast<unsigned char>(1)); // no list yet
    EXPECT_EQ(page.getActiveMappedRes(), nullptr);
    auto* f1 = new zorMappedRes(1, zorRes::RES_FONT, "F1");
    auto* f2 = new zorMappedRes(2, zorRes::RES_FONT, "F2");
    page.addMappedRes(f1);
    page.addMappedRes(f2);
    page.setActiveMappedRes(static_cast<unsigned char>(2));
    EXPECT_EQ(page.getActiveMappedRes(), f2);
    page.setActiveMappedRes(static_cast<unsigned char>(9));
    // The unknown id 9 leaves F2 active instead of clearing it.
    EXPECT_EQ(page.getActiveMappedRes(), f2);
}

// Script texts meet their fonts when the page binds: a font of the page's
// environment is recorded in the text and its code page translates it, a
// script font translates with its own code page, and a script font named by
// coded font gets that code page bound to its character set.
TEST_F(zorMediaTest, ScriptTextsBindToTheirFontsAndCodePages)
{
    zorCodePage keeps; // an empty table keeps every byte: "A" stays 0x41
    keeps.createAndInitMappingTable(256);
    // Two constructor arguments give a character set and a code page, one gives a coded font.
    // C0H20001 is left out of the page's mapped resources on purpose, to show a text without a
    // mapped font.
    zorAFPFont mapped("C0H20000", nullptr);
    zorAFPFont named("X0NAMED");
    zorAFPFont unmapped("C0H20001", nullptr);
    zorAFPFont script("C0H20000", "T1V10500");
    script.setSFResource(true);
    script.setMappedCodePage(&keeps);
    zorAFPFont coded("X0CODED");
    coded.setSFResource(true);
    coded.setCharacterSetName("C0H2CODE");
    coded.setCodePageName("T1V10500");
    coded.setMappedCodePage(&keeps);
    keeps.setFound(true);
    // This is the character set that the coded font names. It has no code page yet, and binding
    // has to give it the one of the coded font.
    auto* charSet = new zorAFPFont("C0H2CODE", nullptr); // the pool's script list owns it
    charSet->setSFResource(true);
    charSet->setCharSetFound(true);
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    pool->addResourceToSFDocumentList(charSet);

    zorPtocaPage page;
    // One mapping holds the font itself, the other just a name in lower case, which must still
    // match X0NAMED.
    auto* byObject = new zorMappedRes(1, &mapped);
    byObject->setMappedCodePage(&keeps);
    auto* byName = new zorMappedRes(2, zorRes::RES_FONT, "x0named");
    page.addMappedRes(byObject);
    page.addMappedRes(byName);
    // Adds a one-letter text in the given font below or above the page content. The page owns the
    // text; the returned pointer serves the checks after binding.
    auto add = [&page](zorAFPFont* font, bool below) {
        auto* text = new zorTextObject();
        text->setTextLen(1);
        text->setText(reinterpret_cast<const unsigned char*>("A"));
        text->setAfpFont(font);
        page.addSFObject(text, below);
        return text;
    };
    zorTextObject* inMapped = add(&mapped, true);
    zorTextObject* inNamed = add(&named, false);
    zorTextObject* inUnmapped = add(&unmapped, false);
    zorTextObject* inScript = add(&script, true);
    zorTextObject* inCoded = add(&coded, false);
    // Fonts are matched and texts translated in this call, so the checks on mapped fonts and
    // stored bytes have to follow it.
    page.bindScriptIncludedRes();

    const struct {
        zorTextObject* text;
        zorMappedRes* mappedFont;
        // The byte expected for "A". 0xC1 is its EBCDIC code, got where no code page is bound to
        // the font; the other three go through the table that keeps each byte and stay 0x41.
        unsigned char stored;
    } cases[] = {
        {inMapped, byObject, 0x41}, {inNamed, byName, 0xC1},  {inUnmapped, nullptr, 0xC1},
        {inScript, nullptr, 0x41},  {inCoded, nullptr, 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text->getAfpFont()->getName());
        EXPECT_EQ(c.text->getMappedFont(), c.mappedFont);
        ASSERT_NE(c.text->getOrgText(), nullptr);
        EXPECT_EQ(static_cast<unsigned char>(c.text->getOrgText()[0]), c.stored);
    }
    EXPECT_EQ(charSet->getMappedCodePage(), &keeps);
    // Empties the script list while "keeps" still exists. The character set on it points at that
    // local code page, which goes away when the test ends.
    pool->resetSFDocumentList();
}

TEST_F(zorMediaTest, IncludeObjectMakesScriptIncludes)
{
    // Names are compared without regard to case. An unknown, empty or null name gives 32.
    const struct {
        const char* typeName;
        int expected;
    } types[] = {
        {"jpg", 13}, {"JPEG", 13}, {"tif", 5}, {"Win DIB", 8}, {"os/2 dib", 9}, {"png", 30},
        {"jpx", 29}, {"IOCAFS45TILE", 20}, {"pdf", 15}, {"pdfresobject", 16}, {"cmr", 28},
        {"webp", 32}, {"", 32}, {nullptr, 32},
    };
    for (const auto& t : types)
        EXPECT_EQ(zorMedia::getIncludeObjectType(t.typeName), t.expected) << (t.typeName ? t.typeName : "null");

    zorPtocaPage page;
    // No type name is given, so the extension decides: "jpg" gives type 13. The resource name
    // becomes "logo", without path and extension.
    page.includeObject(0x92, "/img/logo.jpg", 10, 20, 300, 100, 50, 270, nullptr, true);
    // Here the path has no extension, and the type name "png" supplies type 30.
    page.includeObject(0x92, "/img/chart", 0, 0, 240, 10, 10, 0, "png", false);
    page.includeObject(0xDF, "O1OVL", 0, 0, 240, 0, 0, 90, nullptr, false);
    // Type 0xEB adds no include and prints nothing, and neither does a null name in the next call.
    // Only the type 0x42, 66 in decimal, is reported. Of the six calls three leave an include.
    page.includeObject(0xEB, "ignored", 0, 0, 240, 0, 0, 0, nullptr, false);
    page.includeObject(0x5F, nullptr, 0, 0, 240, 0, 0, 0, nullptr, false);
    vmrConsoleCapture console;
    page.includeObject(0x42, "bad", 0, 0, 240, 0, 0, 0, nullptr, false);
    EXPECT_EQ(console.text(), "Error! Invalid include object type (66), Ignoring ...\n");

    zorLinkedList<zorIncludedRes>* incs = page.getScriptIncludedResList();
    ASSERT_NE(incs, nullptr);
    ASSERT_EQ(incs->getCount(), 3);
    zorIncludedRes* logo = incs->getElementAt(0);
    EXPECT_STREQ(logo->getResName(), "logo");
    EXPECT_STREQ(logo->getResExt(), "jpg");
    EXPECT_EQ(logo->getObjectType(), 13);
    EXPECT_EQ(logo->getResType(), zorRes::RES_OBJECTCONTAINER);
    EXPECT_EQ(logo->getYOrientation(), 0); // 270 + 90 wraps
    // The resolution of 300 is kept as units per ten inches: 300 times 10 gives 3000.
    EXPECT_EQ(logo->getXoaUnits(), 3000);
    EXPECT_EQ(logo->getMappingOption(), 0x60);
    ASSERT_NE(logo->getMediaReferenceObject(), nullptr);
    // The last argument of includeObject() was true for the logo, so its reference lies in the
    // list below the page content. The chart, with false, is the one object above it.
    EXPECT_EQ(page.getBelowSFObjectsList()->getFirst()->getInfo(), logo->getMediaReferenceObject());
    EXPECT_EQ(incs->getElementAt(1)->getObjectType(), 30);
    EXPECT_EQ(page.getAboveSFObjectsList()->getCount(), 1);
    EXPECT_EQ(incs->getElementAt(2)->getResType(), zorRes::RES_OVERLAY);
    // The overlay was placed with 90, and its Y orientation is again 90 more.
    EXPECT_EQ(incs->getElementAt(2)->getYOrientation(), 180);
}

TEST_F(zorMediaTest, OverlayWalksReadBoundIncludes)
{
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    auto* o1 = new zorResOverlay("O1");
    auto* s1 = new zorResPSEG("S1");
    pool->add(o1);
    pool->add(s1);

    zorPtocaPage page;
    // The three includes get the numbers 1, 2 and 3 in the order they are added. Two are overlays,
    // one of them with a name that the pool does not know.
    page.addInclRes(new zorIncludedRes(_zorFloatPoint{1, 2}, nullptr, "S1", zorRes::RES_PAGESEGMENT));
    page.addInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, "MISSING", zorRes::RES_OVERLAY));
    page.addInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, "o1", zorRes::RES_OVERLAY));
    zorLinkedList<_zorResourceObjectInclude> records(true);
    auto* overlay = new _zorResourceObjectInclude();
    overlay->objectType = 0xDF;
    overlay->setName("O1");
    auto* segment = new _zorResourceObjectInclude();
    segment->objectType = 0x5F;
    segment->setName("S1");
    records.add(overlay);
    records.add(segment);
    page.addMediumOverlays(&records);
    EXPECT_EQ(page.getInclResList()->getElementAt(2)->getSequenceId(), 3);
    // Of the two records just the overlay becomes a medium include; the page segment record is
    // left out.
    ASSERT_EQ(page.getMediumInclResList()->getCount(), 1);

    // Includes hold names until bind() looks them up in the pool, so a walk before that finds
    // nothing.
    EXPECT_EQ(page.getFirstOverlay(), nullptr); // nothing bound yet
    EXPECT_FALSE(page.isOverlayFound("O1"));
    page.bind();
    EXPECT_TRUE(page.isBounded());
    // The pool answers a missing overlay with a placeholder marked not found.
    zorRes* missing = page.getFirstOverlay();
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->getName(), "MISSING");
    EXPECT_FALSE(missing->isFound());
    // The include asked for "o1" and got the resource O1, so the pool's lookup ignores case.
    EXPECT_EQ(page.getNextOverlay(), o1);
    // The resource carries the include it was found through.
    EXPECT_EQ(o1->getSequenceId(), 3);
    EXPECT_EQ(page.getNextOverlay(), nullptr);
    EXPECT_EQ(page.getFirstPageSegment(), s1);
    EXPECT_EQ(page.getFirstMediumOverlay(), o1);
    EXPECT_TRUE(page.isOverlayFound("o1"));
    EXPECT_FALSE(page.isOverlayFound(nullptr));
}

TEST_F(zorMediaTest, ContainerWalkTakesIncludedContainersFirst)
{
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    // Has no container object inside, so the walk must pass over it and go on with the next
    // include.
    auto* empty = new zorResObjectContainer("EMPTY");
    auto* res = new zorResObjectContainer("C1");
    auto* included = new zorContainerObject();
    res->addObject(included);
    pool->add(empty);
    pool->add(res);

    zorPtocaPage page;
    page.addInclRes(new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, "EMPTY", zorRes::RES_OBJECTCONTAINER));
    page.addInclRes(new zorIncludedRes(_zorFloatPoint{30, 40}, nullptr, "C1", zorRes::RES_OBJECTCONTAINER));
    auto* own = new zorContainerObject();
    auto* gone = new zorContainerObject();
    gone->setRemove(true);
    page.addObject(gone);
    page.addObject(own);
    page.bind();
    // Containers from included resources come first, then the page's own, whose removed one is
    // skipped. The object takes its position (30, 40) and its number 2 from the include that led
    // to it.
    EXPECT_EQ(page.getFirstContainer(), included);
    EXPECT_EQ(included->getIncludePos().x, 30);
    EXPECT_EQ(included->getSequenceId(), 2);
    EXPECT_EQ(page.getNextContainer(), own);
    EXPECT_EQ(page.getNextContainer(), nullptr);
    EXPECT_EQ(page.getFirstContainer(), included); // a new walk starts over
}

TEST_F(zorMediaTest, PageNopWalkSurvivesRemovalUnderTheCursor)
{
    zorPtocaPage page;
    // Handed to the page and not freed here. Its NOPs come first in the walk, ahead of those added
    // with addNOP().
    auto* before = new zorLinkedList<zorNOP>(true);
    before->add(new zorNOP("before"));
    page.setBeforePageNopList(before);
    zorNOP* a = new zorNOP("a");
    zorNOP* b = new zorNOP("b");
    zorNOP* c = new zorNOP("c");
    for (zorNOP* n : {a, b, c})
        EXPECT_EQ(page.addNOP(n), 0);
    EXPECT_EQ(a->getParentType(), zorNOP::PARENT_PAGE);

    EXPECT_STREQ(page.getFirstNOP()->getValue(), "before");
    EXPECT_EQ(page.getNextNOP(), a);
    // Removing the NOP under the cursor: the walk goes on with the next one.
    page.removeNOP(a->getPreviousNode(), a->getCurrentNode());
    EXPECT_EQ(page.getNextNOP(), b);
    // The previous node is asked for after "a" has gone, so it must already reflect the shortened
    // list.
    page.removeNOP(b->getPreviousNode(), b->getCurrentNode());
    EXPECT_EQ(page.getNextNOP(), c);
    EXPECT_EQ(page.getNextNOP(), nullptr);
    // Only "c" is left. The NOP from before the page lies in a list of its own and is not counted.
    EXPECT_EQ(page.getNOPList()->getCount(), 1);
}

TEST_F(zorMediaTest, PageFieldsKeepTheirRules)
{
    zorPtocaPage page;
    // Pairs of the value set and the value kept. Just 90, 180 and 270 survive; others become 0 and
    // are not wrapped, so -90 does not turn into 270. The 45 follows 270, which shows that a bad
    // value resets the rotation.
    const int rotations[][2] = {{90, 90}, {180, 180}, {270, 270}, {45, 0}, {-90, 0}, {360, 0}};
    for (const auto& r : rotations) {
        page.setRotation(r[0]);
        EXPECT_EQ(page.getRotation(), r[1]) << r[0];
        page.setRotationFromSF(r[0]);
        EXPECT_EQ(page.getRotationFromSF(), r[1]) << r[0];
    }
    zorPtocaPage fresh;
    EXPECT_EQ(fresh.getRotation2(), 0);
    // The color space 3 is refused with -1, and neither the space nor the color is taken.
    EXPECT_EQ(page.setBackgroundColor(3, 5), -1);
    EXPECT_EQ(page.getBackgroundColorSpace(), 0);
    EXPECT_EQ(page.setBackgroundColor(2, 0xFF000000u), 0);
    EXPECT_EQ(page.getBackgroundColor(), 0xFF000000u);
    // Zero does not count as a size, so the width stays 100 while the height becomes 50.
    page.setMinFontValues(0, 50);
    EXPECT_EQ(page.getMinFontWidth(), 100);
    EXPECT_EQ(page.getMinFontHeight(), 50);
    // Values can go down but not up: 200 is above the width of 100 and is ignored, 20 is below 50
    // and replaces it.
    page.setMinFontValues(200, 20);
    EXPECT_EQ(page.getMinFontWidth(), 100);
    EXPECT_EQ(page.getMinFontHeight(), 20);
}

} // namespace
