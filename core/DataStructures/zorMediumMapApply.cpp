// Applying a medium map to the pages it governs: copy subgroups in turn,
// constant back sides, page positions and page modification controls.
#include "zorMediumMap.h"

#include <vector>

#include "zorAFPParserRecords.h"
#include "zorIPSPage.h"
#include "zorLinkedList.h"
#include "zorMMDPage.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorPtocaPage.h"

namespace {

zorMedia* contentOf(zorPage* page) { return dynamic_cast<zorMedia*>(page); }

// Medium units to the content's units, truncated; f is the medium units per
// tenth of the unit base.
void placeAt(zorMedia* media, int x, int y, float f)
{
    if (media == nullptr || f <= 0)
        return;
    float scale = media->getResolution() / f;
    media->setMediumOffsetPosition(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// One medium include at (0, 0) per overlay name, bound later by name.
void addOverlayNames(zorMedia* media, zorLinkedList<char>* names)
{
    if (media == nullptr || names == nullptr)
        return;
    std::vector<const char*> list;
    for (zorNode<char>* n = names->getFirst(); n; n = names->getNext(n))
        list.push_back(n->getInfo());
    media->addMediumOverlays(list.data(), static_cast<int>(list.size()));
}

void setActiveName(zorPage* page, const char* name)
{
    page->setActiveMediumMapName(name);
    if (zorPtocaPage* afp = dynamic_cast<zorPtocaPage*>(page))
        afp->setActiveMediumMapName(name);
}

} // namespace

void zorMediumMap::apply(zorPage* page, zorLinkedList<zorPage>* extraPages)
{
    if (page == nullptr || copySubgroups == nullptr || copySubgroups->getCount() == 0)
        return;
    int type = page->getType();
    if (type != zorPage::PAGE_AFP && type != zorPage::PAGE_IPS)
        return;
    setActiveName(page, getName());
    zorMedia* media = contentOf(page);
    if (media == nullptr)
        return;
    zorNode<zorCopySubgroup>* chosen = nextSubgroup(currentSubgroup);
    if (chosen == nullptr)
        return;
    ++appliedPages;
    currentSubgroup = chosen;

    zorMediumModifications* mm = fetchMedModifications(chosen->getInfo()->getMMCid());
    // Positions per sheet; a duplex or N-up control of 0 from the data
    // counts as one position rather than dividing by zero.
    int perSheet = mm ? mm->getDuplexControl() * mm->getNUpFormatControl() : 1;
    if (perSheet < 1)
        perSheet = 1;

    zorMediumModifications* back = nullptr;
    if (mm && (mm->getDuplexControl() == 2 || mm->getDuplexControl() == 3)) {
        zorNode<zorCopySubgroup>* after = nextSubgroup(currentSubgroup);
        zorMediumModifications* b = after ? fetchMedModifications(after->getInfo()->getMMCid()) : nullptr;
        if (b && b->getConstantFormsControl() == 1) {
            back = b;
            currentSubgroup = after;
        }
    }
    page->setAppliedMediumMap(this);
    page->setAppliedMedMod(mm);

    const float f = xmUnits / 10.0f;
    placeAt(media, offsetX, offsetY, f);
    if (mm && mm->getOverlayResourceList())
        addOverlayNames(media, mm->getOverlayResourceList());

    if (back != nullptr) {
        zorPage* backPage = createNewPage(page, true);
        if (backPage != nullptr) {
            backPage->setConstantBack(true);
            int backType = backPage->getType();
            if ((backType == zorPage::PAGE_AFP || backType == zorPage::PAGE_IPS) && back->getOverlayResourceList())
                addOverlayNames(contentOf(backPage), back->getOverlayResourceList());
            backPage->setAppliedMedMod(back);
            backPage->setAppliedMediumMap(this);
            if (extraPages != nullptr)
                extraPages->add(backPage);
            else
                delete backPage;
        }
    }

    if (pagePositions == nullptr || pagePositions->getCount() == 0)
        return;
    int k = appliedPages % perSheet;
    if (k == 0)
        k = perSheet;
    zorPagePosition* position = pagePositions->getElementAt(k - 1);
    if (position == nullptr)
        return;
    placeAt(media, position->getXOrigin(), position->getYOrigin(), f);
    if (position->getPageFlags() & zorPagePosition::FLAG_NO_PMC)
        return;
    unsigned char id = position->getPageModificationControlId();
    if (id < 0x80) {
        applyPMC(media, fetchPageModificationControl(id));
        return;
    }
    for (zorNode<zorPageModificationControl>* n = pmcs ? pmcs->getFirst() : nullptr; n; n = pmcs->getNext(n))
        applyPMC(media, n->getInfo());
}

zorPage* zorMediumMap::createNewPage(zorPage* page, bool constantBack)
{
    if (page == nullptr)
        return nullptr;
    zorPage* copy = nullptr;
    if (zorPtocaPage* afp = dynamic_cast<zorPtocaPage*>(page)) {
        zorPtocaPage* c = new zorPtocaPage(*afp);
        c->setActiveMediumMapName(getName());
        copy = c;
    } else if (zorMMDPage* mmd = dynamic_cast<zorMMDPage*>(page)) {
        copy = new zorMMDPage(*mmd);
    }
    if (copy == nullptr)
        return nullptr;
    zorMedia* media = contentOf(copy);
    placeAt(media, offsetX, offsetY, xmUnits / 10.0f);
    if (constantBack) {
        // The back side carries only the medium overlays apply adds, in
        // lists of its own: nothing of the front page is shared.
        media->dropSharedLists();
    }
    return copy;
}

void zorMediumMap::applyPMC(zorMedia* media, zorPageModificationControl* pmc)
{
    if (media == nullptr || pmc == nullptr || pmc->getResObjectIncludeList() == nullptr)
        return;
    // Overlay records become medium includes at their offsets.
    media->addMediumOverlays(pmc->getResObjectIncludeList());
}
