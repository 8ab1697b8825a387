/*
 * Holds what a medium map says about placing and modifying pages, and resolves the ids that link
 * its parts. A copy number leads to a copy subgroup, the subgroup's modification id to a
 * zorMediumModifications, and the overlay ids there to names in the medium overlay list. Lookups
 * scan their list from the front and return the first match, or null. Overlays have to be mapped
 * before formMMCOverlayList runs, because it resolves ids against the list as it stands at that
 * moment.
 */
#include "zorMediumMap.h"

#include <cstdio>
#include <string>

#include "velmora.h"
#include "zorAFPParserRecords.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

// --------------------------------------------------- zorMediumModifications

zorMediumModifications::zorMediumModifications(unsigned char mmId, unsigned char)
    : id(mmId), duplex(1), constantForms(0), nUp(1), overlayCount(0), overlayIds{},
      textSuppressionCount(0), textSuppressionIds{}, overlayNames(nullptr)
{
}

zorMediumModifications::~zorMediumModifications()
{
    delete overlayNames; // not owning: the names belong to the mapped overlays
}

// Returns 1 when the id was stored and -1 when MAX_IDS are already held; the id is then dropped.
// Duplicates are stored again, in call order.
int zorMediumModifications::addOverlayID(unsigned char localId)
{
    if (overlayCount >= MAX_IDS)
        return -1;
    overlayIds[overlayCount++] = localId;
    return 1;
}

void zorMediumModifications::addTextSuppressionID(unsigned char tsId)
{
    // A full list drops the id; the caller gets no result, so the log line is the only sign of it.
    if (textSuppressionCount >= MAX_IDS) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x2))
            log->logInfo("Warning! Text suppression id list exceeds Maximum Limit");
        return;
    }
    textSuppressionIds[textSuppressionCount++] = tsId;
}

void zorMediumModifications::addOverlayResource(char* name)
{
    if (name == nullptr)
        return;
    // The list is made with the first real name, so a null list means that no name has been
    // resolved yet. formResourceList relies on this.
    if (overlayNames == nullptr)
        overlayNames = new zorLinkedList<char>(false);
    overlayNames->add(name);
}

// ----------------------------------------------- zorPageModificationControl

zorPageModificationControl::zorPageModificationControl() : id(255), includes(nullptr)
{
}

zorPageModificationControl::~zorPageModificationControl()
{
    delete includes;
}

void zorPageModificationControl::setResObjectIncludeList(zorLinkedList<_zorResourceObjectInclude>* list)
{
    zorUtils::takeOver(includes, list);
}

// --------------------------------------------------------------- zorFORMDEF

zorFORMDEF::zorFORMDEF()
{
    setType(RES_FORMDEF);
}

zorFORMDEF::~zorFORMDEF()
{
}

char* zorFORMDEF::toString()
{
    std::string row;
    appendListingRow(row);
    row += "\r\n";
    return zorUtils::newText(row);
}

// ------------------------------------------------------------- zorMediumMap

zorMediumMap::zorMediumMap(const char* n)
    : mediumOverlayLocalId(0), offsetX(0), offsetY(0), copySubgroups(nullptr), mediumOverlays(nullptr),
      pageOverlays(nullptr), mediumMods(nullptr), currentSubgroup(nullptr), pagePositions(nullptr),
      pmcs(nullptr), appliedPages(0), xmBase(255), ymBase(255), xmUnits(0), ymUnits(0), xmSize(0),
      ymSize(0), mddFlags(0), formDefParent(nullptr), pageMedMod(nullptr)
{
    setType(RES_MEDIUMMAP);
    setName(n);
}

zorMediumMap::~zorMediumMap()
{
    currentSubgroup = nullptr;
    // The modifications go before the mapped overlays, since their name lists point at names those
    // overlays hold.
    delete copySubgroups;
    delete mediumMods;
    delete mediumOverlays;
    delete pageOverlays;
    delete pagePositions;
    delete pmcs;
}

void zorMediumMap::setPageOffsetPosition(int x, int y)
{
    offsetX = x;
    offsetY = y;
}

void zorMediumMap::getPageOffsetPosition(int& x, int& y) const
{
    x = offsetX;
    y = offsetY;
}

void zorMediumMap::addCopySubgroup(int start, int stop, int mmcId)
{
    zorAppendOwned(copySubgroups, new zorCopySubgroup(start, stop, mmcId));
}

void zorMediumMap::addCopySubgroup(zorCopySubgroup* subgroup) { zorAppendOwned(copySubgroups, subgroup); }

// The id is cut to one byte, the width fetchOverlayName compares: 0x101 is stored as 1.
void zorMediumMap::addMappedOverlay(int localId, const char* n)
{
    zorAppendOwned(mediumOverlays,
             new zorMappedRes(static_cast<unsigned char>(localId), RES_OVERLAY, n));
}

void zorMediumMap::addMappedPageOverlay(int localId, const char* n)
{
    // An id outside 0 to 254 is accepted only with a name: -1 with a name is stored as 255, while
    // 255 without one adds nothing.
    if ((localId >= 0 && localId <= 254) || n != nullptr)
        zorAppendOwned(pageOverlays, new zorMappedRes(static_cast<unsigned char>(localId), RES_OVERLAY, n));
}

void zorMediumMap::addMediumModification(zorMediumModifications* mm) { zorAppendOwned(mediumMods, mm); }
void zorMediumMap::addPagePosition(zorPagePosition* p) { zorAppendOwned(pagePositions, p); }
void zorMediumMap::addPageModificationControl(zorPageModificationControl* p) { zorAppendOwned(pmcs, p); }

void zorMediumMap::setPagePositionList(zorLinkedList<zorPagePosition>* list)
{
    zorUtils::takeOver(pagePositions, list);
}

void zorMediumMap::setPageModificationControlList(zorLinkedList<zorPageModificationControl>* list)
{
    zorUtils::takeOver(pmcs, list);
}

// Turns the overlay ids of one modification into names, once: an existing name list is left alone,
// so overlays mapped later are not picked up. If no id could be resolved the list stays null, and
// another call tries again and repeats the warnings.
void zorMediumMap::formResourceList(zorMediumModifications* mm)
{
    if (mm == nullptr || mm->getOverlayResourceList() != nullptr)
        return;
    for (int i = 0; i < mm->getOverlayCount(); ++i) {
        unsigned char id = mm->getOverlayIDArray()[i];
        const char* n = fetchOverlayName(id);
        if (n == nullptr) {
            // Quiet mode silences only the console; the log still gets the warning.
            if (!zorGlobalDSPool::isQuietMode())
                std::fprintf(pSTDERR, "Warning! Overlay name not found in medium map for id 0x%x\n", id);
            if (zorLogStream* log = zorGlobalDSPool::logWith(0x2))
                log->logInfo("Warning! Overlay name not found in medium map for id 0x%x", id);
            // An unresolved id leaves no gap, so positions in the name list need not match
            // positions in the id array.
            continue;
        }
        mm->addOverlayResource(const_cast<char*>(n));
    }
}

void zorMediumMap::formMMCOverlayList()
{
    if (mediumMods == nullptr)
        return;
    for (zorNode<zorMediumModifications>* n = mediumMods->getFirst(); n; n = mediumMods->getNext(n))
        formResourceList(n->getInfo());
}

zorMediumModifications* zorMediumMap::fetchMedModifications(int id) const
{
    if (id < 0 || mediumMods == nullptr)
        return nullptr;
    for (zorNode<zorMediumModifications>* n = mediumMods->getFirst(); n; n = mediumMods->getNext(n))
        if (n->getInfo() && n->getInfo()->getID() == id)
            return n->getInfo();
    return nullptr;
}

// Null means either that the id is not mapped or that its entry has no name; formResourceList
// treats both as not found.
const char* zorMediumMap::fetchOverlayName(unsigned char localId) const
{
    if (mediumOverlays == nullptr)
        return nullptr;
    for (zorNode<zorMappedRes>* n = mediumOverlays->getFirst(); n; n = mediumOverlays->getNext(n))
        if (n->getInfo() && n->getInfo()->getLocalID() == localId)
            return n->getInfo()->getMappedResName();
    return nullptr;
}

// A new control starts with id 255, so looking up 255 can find one whose id was never set.
zorPageModificationControl* zorMediumMap::fetchPageModificationControl(unsigned char id) const
{
    if (pmcs == nullptr)
        return nullptr;
    for (zorNode<zorPageModificationControl>* n = pmcs->getFirst(); n; n = pmcs->getNext(n))
        if (n->getInfo() && n->getInfo()->getId() == id)
            return n->getInfo();
    return nullptr;
}

// Returns the list node, not just the subgroup, so that nextSubgroup can go on from it.
zorNode<zorCopySubgroup>* zorMediumMap::fetchCopySubgroup(int copyNumber) const
{
    if (copySubgroups == nullptr || copySubgroups->getCount() == 0 || copyNumber < 0)
        return nullptr;
    int count = copySubgroups->getCount();
    // Copy numbers wrap around the number of subgroups. With three subgroups, copy 4 becomes 1,
    // and copy 6 gives 0, which is raised to 3 below. With a single subgroup every positive copy
    // becomes 1. Copy 0 stays 0 and matches only a subgroup whose range includes 0.
    int k = copyNumber == 0 ? 0 : count == 1 ? 1 : copyNumber % count;
    if (k == 0 && copyNumber != 0)
        k = count;
    for (zorNode<zorCopySubgroup>* n = copySubgroups->getFirst(); n; n = copySubgroups->getNext(n)) {
        zorCopySubgroup* s = n->getInfo();
        // Each end matches by itself, so a range with start above stop still matches at its two
        // ends, but not in between.
        if (s && (s->getStartCopyNum() == k || s->getStopCopyNum() == k ||
                  (s->getStartCopyNum() < k && s->getStopCopyNum() > k)))
            return n;
    }
    return nullptr;
}

// Looks only at the first copy subgroup. When there is no subgroup or no matching modification,
// ids is left untouched, so callers must test the returned count before using it.
int zorMediumMap::getTextSuppressionID(unsigned char*& ids) const
{
    if (copySubgroups == nullptr || copySubgroups->getFirst() == nullptr)
        return 0;
    zorCopySubgroup* first = copySubgroups->getFirst()->getInfo();
    zorMediumModifications* mm = first ? fetchMedModifications(first->getMMCid()) : nullptr;
    if (mm == nullptr)
        return 0;
    ids = mm->getTextSuppressionIDArray();
    return mm->getTextSuppressionIDCount();
}

unsigned short zorMediumMap::getResolution() const
{
    return resolutionOf(xmBase, xmUnits);
}

unsigned short zorMediumMap::getYResolution() const
{
    return resolutionOf(ymBase, ymUnits);
}

unsigned short zorMediumMap::resolutionOf(unsigned char base, short unitsPerBase)
{
    // Read as unsigned, since large unit counts do not fit a short: 40000 is held as -25536 and
    // becomes 40000 again here.
    unsigned short units = static_cast<unsigned short>(unitsPerBase);
    switch (base) {
    // Units per ten inches: 2400 gives 240 per inch.
    case 0: return static_cast<unsigned short>(units / 10);
    // Units per ten centimetres, brought to inches. The whole-number division comes first and
    // drops its remainder: 945 gives 94, then 238.76, returned as 238.
    case 1: return static_cast<unsigned short>((units / 10) * 2.54);
    // Covers the initial base 255 too: the units come back unscaled, which is 0 for a new map.
    default: return units;
    }
}

// 0 stands for no page modification being set; a zorMediumModifications itself starts with duplex
// and n-up at 1.
unsigned char zorMediumMap::getDuplexControl() const { return pageMedMod ? pageMedMod->getDuplexControl() : 0; }
unsigned char zorMediumMap::getNupControl() const { return pageMedMod ? pageMedMod->getNUpFormatControl() : 0; }
char* zorMediumMap::getFormdefName() const { return formDefParent ? formDefParent->getName() : nullptr; }

// Steps round in a circle: the last node, like a null one, leads to the first, so a loop over the
// subgroups needs its own end test.
zorNode<zorCopySubgroup>* zorMediumMap::nextSubgroup(zorNode<zorCopySubgroup>* node) const
{
    if (copySubgroups == nullptr)
        return nullptr;
    zorNode<zorCopySubgroup>* next = node ? copySubgroups->getNext(node) : nullptr;
    return next ? next : copySubgroups->getFirst();
}

char* zorMediumMap::toString()
{
    std::string row;
    appendListingRow(row);
    zorTextFields::appendf(row, "PageOffset=(XOffset=%d YOffset=%d)\r\n", offsetX, offsetY);
    bool mapped = mediumOverlays != nullptr && mediumOverlays->getCount() > 0;
    zorTextFields::appendf(row, "%28sMappedOverlays=%s", "", mapped ? "" : "None");
    // Starting from null when nothing is mapped keeps the loop from touching a null overlay list.
    for (zorNode<zorMappedRes>* n = mapped ? mediumOverlays->getFirst() : nullptr; n; n = mediumOverlays->getNext(n))
        if (n->getInfo())
            n->getInfo()->appendListingEntry(row);
    row += "\r\n";
    return zorUtils::newText(row);
}
