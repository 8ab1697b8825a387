// Form definitions and medium maps as the form definition parser builds
// them: resolution, medium overlay names, id limits and copy subgroups.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPParserRecords.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorPtocaPage.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMediumMap.h"

namespace {

// The temporary directory of the base class serves the test that writes mm.log and reads it back.
class zorMediumMapTest : public vmrTempDirTest
{
};

// A page position at (x, 0) in medium units with its PMC id.
zorPagePosition* position(int x, unsigned char pmc, unsigned char flags = 0)
{
    // The caller gets a bare pointer; every use here passes it straight to addPagePosition.
    zorPagePosition* p = new zorPagePosition(x, 0);
    p->setPageModificationControlId(pmc);
    p->setPageFlags(flags);
    return p;
}

// A page modification control that adds the overlay name at (10, 20).
zorPageModificationControl* pmc(unsigned char id, const char* overlay)
{
    zorPageModificationControl* c = new zorPageModificationControl();
    c->setId(id);
    _zorResourceObjectInclude* r = new _zorResourceObjectInclude();
    r->objectType = 0xDF;
    // strncpy fills the rest of the eight bytes with zeros, so the six-character names used here
    // end up terminated.
    std::strncpy(r->name, overlay, 8);
    r->xOrigin = 10;
    r->yOrigin = 20;
    zorLinkedList<_zorResourceObjectInclude>* list = new zorLinkedList<_zorResourceObjectInclude>(true);
    list->add(r);
    c->setResObjectIncludeList(list);
    return c;
}

// Joins the names in list order, each followed by a comma. A page without a list gives the same
// empty string as one with an empty list.
std::string mediumOverlays(zorPtocaPage* page)
{
    std::string names;
    zorLinkedList<zorIncludedRes>* list = page->getMediumInclResList();
    for (zorNode<zorIncludedRes>* n = list ? list->getFirst() : nullptr; n; n = list->getNext(n))
        names += std::string(n->getInfo()->getResName()) + ",";
    return names;
}

TEST_F(zorMediumMapTest, DuplexWithConstantBackPositionsAndControls)
{
    // Ten inches of 14,400 units: 1,440 per inch, pages of 240 per inch.
    zorMediumMap m("M1");
    m.setXmBase(0);
    m.setXmUnits(14400);
    m.addMappedOverlay(1, "O1BACK");
    zorMediumModifications* front = new zorMediumModifications(1);
    front->setDuplexControl(2);
    zorMediumModifications* back = new zorMediumModifications(2);
    back->setConstantFormsControl(1);
    back->addOverlayID(1);
    m.addMediumModification(front);
    m.addMediumModification(back);
    // Start copy, stop copy, modification id: copy 1 takes front and copy 2 takes back.
    m.addCopySubgroup(1, 1, 1);
    m.addCopySubgroup(2, 2, 2);
    m.addPagePosition(position(600, 0xFF));
    m.addPagePosition(position(1200, 0x05, zorPagePosition::FLAG_NO_PMC));
    m.addPageModificationControl(pmc(1, "O1PMCA"));
    m.addPageModificationControl(pmc(2, "O1PMCB"));
    // Turns overlay ids into names through the mapped overlays, here 1 into O1BACK, so it follows
    // the adding of overlays and modifications and comes before the first apply.
    m.formMMCOverlayList();

    zorLinkedList<zorPage> backs(true);
    zorPtocaPage pages[3];
    // Medium units become page units: 600 * 240 / 1440 = 100, and 1200 gives 200. The third page
    // wraps round to the first of the two positions.
    const long expectedX[] = {100, 200, 100};
    // The id 0xFF of the first position selects both controls, in the order they were added. The
    // second position carries FLAG_NO_PMC and gets none.
    const char* expectedOverlays[] = {"O1PMCA,O1PMCB,", "", "O1PMCA,O1PMCB,"};
    for (int i = 0; i < 3; ++i) {
        pages[i].addObject(new zorLineObject());
        m.apply(&pages[i], &backs);
        EXPECT_STREQ("M1", pages[i].getActiveMediumMapName());
        EXPECT_EQ(front, pages[i].getAppliedMedMod());
        EXPECT_EQ(expectedX[i], pages[i].getMediumOffsetPosition().cx) << i;
        EXPECT_EQ(expectedOverlays[i], mediumOverlays(&pages[i])) << i;
    }
    // Each applied page adds one constant back to the list, even when two pages share a sheet
    // side.
    ASSERT_EQ(3, backs.getCount());
    for (zorNode<zorPage>* n = backs.getFirst(); n; n = backs.getNext(n)) {
        zorPtocaPage* b = dynamic_cast<zorPtocaPage*>(n->getInfo());
        ASSERT_NE(nullptr, b);
        EXPECT_TRUE(b->isConstantBack());
        EXPECT_EQ(back, b->getAppliedMedMod());
        // The front pages each hold a line object, so a null list shows that a back carries no
        // page content, just its overlay.
        EXPECT_EQ(nullptr, b->getObjectList());
        EXPECT_EQ("O1BACK,", mediumOverlays(b));
    }
}

TEST_F(zorMediumMapTest, ZeroControlsAndEmptyMapsLeavePagesSound)
{
    zorPtocaPage page;
    zorMediumMap empty("M0");
    // With nothing added to the map, apply does not even record the map's name on the page.
    empty.apply(&page, nullptr);
    EXPECT_EQ(nullptr, page.getActiveMediumMapName());

    // Duplex 0 from the data: one position per sheet, no division by zero.
    zorMediumMap m("M1");
    m.setXmBase(0);
    m.setXmUnits(14400);
    zorMediumModifications* odd = new zorMediumModifications(1);
    odd->setDuplexControl(0);
    odd->setNUpFormatControl(0);
    m.addMediumModification(odd);
    m.addCopySubgroup(1, 1, 1);
    m.addPagePosition(position(600, 0x01));
    m.addPagePosition(position(1200, 0x01));
    // The second position would give 200. It is never reached, because each call starts a new
    // sheet at the first one.
    for (int i = 0; i < 3; ++i) {
        m.apply(&page, nullptr);
        EXPECT_EQ(100, page.getMediumOffsetPosition().cx);
    }
    // A control id that no control has applies none.
    EXPECT_EQ(nullptr, page.getMediumInclResList());
}

TEST_F(zorMediumMapTest, ResolutionFromTheMediumDescriptor)
{
    struct Case {
        unsigned char base;
        short units;
        unsigned short resolution;
    };
    // Base 0 counts units per ten inches and base 1 per ten centimetres: 5670 * 0.254 = 1440.18,
    // cut to 1440. Base 255 passes the units through. The units are read as unsigned, so -1 is
    // 65535 and gives 6553.
    const Case cases[] = {{0, 14400, 1440}, {1, 5670, 1440}, {255, 240, 240}, {0, -1, 6553}};
    for (const Case& c : cases) {
        zorMediumMap m("M1");
        m.setXmBase(c.base);
        m.setXmUnits(c.units);
        // The cast prints the base as a number; an unsigned char would be streamed as a character.
        EXPECT_EQ(c.resolution, m.getResolution()) << int(c.base) << " " << c.units;
    }
}

TEST_F(zorMediumMapTest, MediumOverlayNamesAndIdLimits)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("ALL");
    // Opened before the ids are added, since the warning about the suppression limit arises there.
    log->open("mm.log", dir);

    zorMediumMap m("M1");
    m.addMappedOverlay(1, "O1BACK");
    zorMediumModifications* mm = new zorMediumModifications(1);
    // Eight ids fill the list, repeats included. Id 5 has no mapped overlay, yet it is accepted
    // here and only reported when the names are formed.
    for (int id : {1, 5, 1, 1, 1, 1, 1, 1})
        EXPECT_EQ(1, mm->addOverlayID(static_cast<unsigned char>(id)));
    EXPECT_EQ(-1, mm->addOverlayID(9));
    for (int id = 0; id < 9; ++id)
        mm->addTextSuppressionID(static_cast<unsigned char>(id));
    EXPECT_EQ(8, mm->getTextSuppressionIDCount());
    m.addMediumModification(mm);
    m.addCopySubgroup(1, 1, 1);

    // Capturing starts after the limits were exceeded, so the exact comparison below covers only
    // what forming the names prints.
    vmrConsoleCapture console;
    m.formMMCOverlayList();
    m.formMMCOverlayList(); // formed once
    EXPECT_EQ("Warning! Overlay name not found in medium map for id 0x5\n", console.text());
    ASSERT_NE(nullptr, mm->getOverlayResourceList());
    // Eight ids less the unmapped 5. A second forming would have doubled the count and repeated
    // the warning.
    EXPECT_EQ(7, mm->getOverlayResourceList()->getCount());
    EXPECT_STREQ("O1BACK", mm->getOverlayResourceList()->getElementAt(0));

    unsigned char* ids = nullptr;
    EXPECT_EQ(8, m.getTextSuppressionID(ids));
    // The last slot still holds 7: the ninth id, 8, was dropped and did not overwrite an earlier
    // one.
    EXPECT_EQ(7, ids[7]);
    // Without a page modification the map reports 0. Once mm is set it reports 1, although mm was
    // never given a duplex control.
    EXPECT_EQ(0, m.getDuplexControl());
    m.setPageMediumModification(mm);
    EXPECT_EQ(1, m.getDuplexControl());

    // Closed before reading, so that the file holds all that was logged.
    log->close();
    std::string text = vmrReadFile(path("mm.log"));
    EXPECT_NE(std::string::npos, text.find("Warning! Text suppression id list exceeds Maximum Limit"));
    EXPECT_NE(std::string::npos, text.find("Warning! Overlay name not found in medium map for id 0x5"));
}

TEST_F(zorMediumMapTest, CopySubgroupForACopyNumber)
{
    zorMediumMap m("M1");
    // Asked while there are no subgroups, when the count used for the modulo would be zero.
    EXPECT_EQ(nullptr, m.fetchCopySubgroup(1));
    m.addCopySubgroup(1, 1, 1);
    m.addCopySubgroup(2, 4, 2);
    m.addCopySubgroup(5, 5, 3);
    struct Case {
        int copy;
        int mmc; // 0: none
    };
    // The copy number is taken modulo the number of subgroups (0 as that
    // number) and matched against the start and stop copy numbers.
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 1}, {5, 2}, {6, 2}};
    // With three subgroups, copy 4 becomes 1 and finds id 1; copy 6 becomes 0, is taken as 3 and
    // falls in 2 to 4, giving id 2. The matched number never exceeds 3, so the subgroup for copy 5
    // is not chosen. Copies 0 and -1 find none.
    for (const Case& c : cases) {
        zorNode<zorCopySubgroup>* n = m.fetchCopySubgroup(c.copy);
        EXPECT_EQ(c.mmc, n ? n->getInfo()->getMMCid() : 0) << c.copy;
    }
}

TEST_F(zorMediumMapTest, ListingRowAndFormDefinition)
{
    // Declared before the map that points to it, so it is destroyed after the map.
    zorFORMDEF form;
    form.setName("F1FORM");
    zorMediumMap m("M1");
    m.setParent(&form);
    m.setPageOffsetPosition(10, 20);
    EXPECT_STREQ("F1FORM", m.getFormdefName());
    // The caller owns the returned array and frees it with delete[], hence the copy into a string
    // first.
    char* text = m.toString();
    std::string row(text);
    delete[] text;
    EXPECT_NE(std::string::npos, row.find("M1(*)        No      PageOffset=(XOffset=10 YOffset=20)\r\n"));
    EXPECT_NE(std::string::npos, row.find(std::string(28, ' ') + "MappedOverlays=None\r\n"));
}

} // namespace
