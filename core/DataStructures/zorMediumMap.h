// Form definitions and medium maps. A form definition tells how pages are
// placed on sheets: each medium map gives the medium size and units, copy
// subgroups with their medium modifications (duplex, N-up, constant forms,
// medium overlays, text suppressions), page positions and page modification
// controls. The form definition parser builds them through the setters and
// adders and pools each; the page parsers apply the active medium map to
// every page it governs.
#ifndef ZORMEDIUMMAP_H
#define ZORMEDIUMMAP_H

#include "zorRes.h"

template <class T> class zorLinkedList;
template <class T> class zorNode;
class zorMappedRes;
class zorMedia;
class zorPage;

// One Medium Modification Control.
class zorMediumModifications {
public:
    enum { MAX_IDS = 8 };
    zorMediumModifications(unsigned char id, unsigned char unused = 0);
    ~zorMediumModifications();
    zorMediumModifications(const zorMediumModifications&) = delete;
    zorMediumModifications& operator=(const zorMediumModifications&) = delete;

    void setID(unsigned char v) { id = v; }
    unsigned char getID() const { return id; }
    // 1 simplex, 2 duplex, 3 tumble duplex.
    void setDuplexControl(unsigned char v) { duplex = v; }
    unsigned char getDuplexControl() const { return duplex; }
    // 1: constant forms on.
    void setConstantFormsControl(unsigned char v) { constantForms = v; }
    unsigned char getConstantFormsControl() const { return constantForms; }
    // 1 to 4 partitions.
    void setNUpFormatControl(unsigned char v) { nUp = v; }
    unsigned char getNUpFormatControl() const { return nUp; }

    // 1, or -1 (id dropped) when eight are held already.
    int addOverlayID(unsigned char localId);
    int getOverlayCount() const { return overlayCount; }
    unsigned char* getOverlayIDArray() { return overlayIds; }
    // A ninth id is dropped with a warning to the log.
    void addTextSuppressionID(unsigned char tsId);
    int getTextSuppressionIDCount() const { return textSuppressionCount; }
    unsigned char* getTextSuppressionIDArray() { return textSuppressionIds; }
    // Names of the medium overlays the ids stand for; the texts belong to the
    // medium map's mapped overlays and are not copied.
    void addOverlayResource(char* name);
    zorLinkedList<char>* getOverlayResourceList() const { return overlayNames; }

private:
    unsigned char id;
    unsigned char duplex;
    unsigned char constantForms;
    unsigned char nUp;
    int overlayCount;
    unsigned char overlayIds[MAX_IDS];
    int textSuppressionCount;
    unsigned char textSuppressionIds[MAX_IDS];
    zorLinkedList<char>* overlayNames;
};

// One copy subgroup of the Medium Copy Count.
class zorCopySubgroup {
public:
    zorCopySubgroup() : start(0), stop(0), mmcId(0) {}
    zorCopySubgroup(int startCopy, int stopCopy, int mmc) : start(startCopy), stop(stopCopy), mmcId(mmc) {}
    void setStartCopyNum(int v) { start = v; }
    int getStartCopyNum() const { return start; }
    void setStopCopyNum(int v) { stop = v; }
    int getStopCopyNum() const { return stop; }
    void setMMCid(int v) { mmcId = v; }
    int getMMCid() const { return mmcId; }

private:
    int start;
    int stop;
    int mmcId;
};

// One repeating group of the page position field (origins in medium units).
class zorPagePosition {
public:
    enum { FLAG_NO_PMC = 0x40 };
    zorPagePosition() : zorPagePosition(0, 0) {}
    zorPagePosition(int x, int y)
        : xOrigin(x), yOrigin(y), orientation(0), sheetSide(0), pageFlags(0), pmcId(0) {}
    void setXOrigin(int v) { xOrigin = v; }
    int getXOrigin() const { return xOrigin; }
    void setYOrigin(int v) { yOrigin = v; }
    int getYOrigin() const { return yOrigin; }
    void setPageOrientation(int v) { orientation = v; }
    int getPageOrientation() const { return orientation; }
    void setSheetSide(unsigned char v) { sheetSide = v; }
    unsigned char getSheetSide() const { return sheetSide; }
    void setPageFlags(unsigned char v) { pageFlags = v; }
    unsigned char getPageFlags() const { return pageFlags; }
    void setPageModificationControlId(unsigned char v) { pmcId = v; }
    unsigned char getPageModificationControlId() const { return pmcId; }

private:
    int xOrigin;
    int yOrigin;
    int orientation;
    unsigned char sheetSide;
    unsigned char pageFlags;
    unsigned char pmcId;
};

// A resource object include of a page modification control.
struct _zorResourceObjectInclude;

class zorPageModificationControl {
public:
    zorPageModificationControl();
    ~zorPageModificationControl();
    zorPageModificationControl(const zorPageModificationControl&) = delete;
    zorPageModificationControl& operator=(const zorPageModificationControl&) = delete;

    void setId(unsigned char v) { id = v; }
    unsigned char getId() const { return id; }
    // Owned; the previous list is deleted.
    void setResObjectIncludeList(zorLinkedList<_zorResourceObjectInclude>* list);
    zorLinkedList<_zorResourceObjectInclude>* getResObjectIncludeList() const { return includes; }

private:
    unsigned char id;
    zorLinkedList<_zorResourceObjectInclude>* includes;
};

class zorFORMDEF : public zorRes {
public:
    zorFORMDEF();
    ~zorFORMDEF() override;
    char* toString() override;
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}
};

class zorMediumMap : public zorRes {
public:
    explicit zorMediumMap(const char* name = nullptr);
    ~zorMediumMap() override;
    char* toString() override;
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}

    // --- Medium Descriptor: unit bases (0 ten inches, 1 ten centimetres,
    // 255 none given), units per base, extents in medium units, flags
    void setXmBase(unsigned char v) { xmBase = v; }
    unsigned char getXmBase() const { return xmBase; }
    void setYmBase(unsigned char v) { ymBase = v; }
    unsigned char getYmBase() const { return ymBase; }
    void setXmUnits(short v) { xmUnits = v; }
    short getXmUnits() const { return xmUnits; }
    void setYmUnits(short v) { ymUnits = v; }
    short getYmUnits() const { return ymUnits; }
    void setXmSize(unsigned short v) { xmSize = v; }
    unsigned short getXmSize() const { return xmSize; }
    void setYmSize(unsigned short v) { ymSize = v; }
    unsigned short getYmSize() const { return ymSize; }
    void setMDDFlags(unsigned char v) { mddFlags = v; }
    unsigned char getMDDFlags() const { return mddFlags; }

    // --- building
    void setPageOffsetPosition(int x, int y);
    void getPageOffsetPosition(int& x, int& y) const;
    int getPageOffsetX() const { return offsetX; }
    int getPageOffsetY() const { return offsetY; }
    void setParent(zorFORMDEF* formDef) { formDefParent = formDef; }
    zorFORMDEF* getParent() const { return formDefParent; }
    void addCopySubgroup(int start, int stop, int mmcId);
    void addCopySubgroup(zorCopySubgroup* subgroup);
    void addMappedOverlay(int localId, const char* name);
    // Only for ids 0 to 254 or with a name.
    void addMappedPageOverlay(int localId, const char* name);
    void addMediumModification(zorMediumModifications* mm);
    void addPagePosition(zorPagePosition* position);
    void addPageModificationControl(zorPageModificationControl* pmc);
    void setPagePositionList(zorLinkedList<zorPagePosition>* list);
    void setPageModificationControlList(zorLinkedList<zorPageModificationControl>* list);
    void setMediumOverlayLocalID(unsigned char v) { mediumOverlayLocalId = v; }
    unsigned char getMediumOverlayLocalID() const { return mediumOverlayLocalId; }

    // --- while pages are read and written
    // Fills every medium modification's overlay names once.
    void formMMCOverlayList();
    void resetMMPageNr() { appliedPages = 0; }
    void resetLastCopyCount() { currentSubgroup = nullptr; }
    int getAppliedPageCount() const { return appliedPages; }
    // Applies the medium map to a page (AFP and non-AFP pages): the next copy
    // subgroup, its medium overlays, a constant back page appended to
    // extraPages, the page position and its page modification controls.
    void apply(zorPage* page, zorLinkedList<zorPage>* extraPages);
    // A copy of the page for a further side (AFP and mixed-mode pages), or
    // null; a constant back carries no objects, includes or mapped resources.
    zorPage* createNewPage(zorPage* page, bool constantBack);
    void applyPMC(zorMedia* media, zorPageModificationControl* pmc);
    zorMediumModifications* fetchMedModifications(int id) const;
    const char* fetchOverlayName(unsigned char localId) const;
    zorPageModificationControl* fetchPageModificationControl(unsigned char id) const;
    zorNode<zorCopySubgroup>* fetchCopySubgroup(int copyNumber) const;
    // The first copy subgroup's text suppression ids: sets ids, gives the
    // count; 0 (ids untouched) without subgroup or medium modification.
    int getTextSuppressionID(unsigned char*& ids) const;
    // Medium units per inch along X, and along Y.
    unsigned short getResolution() const;
    unsigned short getYResolution() const;
    // Units per inch of a unit base (0 ten inches, 1 ten centimetres, any
    // other: the units as they stand) and its units per base.
    static unsigned short resolutionOf(unsigned char base, short unitsPerBase);
    void setPageMediumModification(zorMediumModifications* mm) { pageMedMod = mm; }
    zorMediumModifications* getPageMediumModification() const { return pageMedMod; }
    unsigned char getDuplexControl() const;
    unsigned char getNupControl() const;
    char* getFormdefName() const;
    zorLinkedList<zorCopySubgroup>* getCopySubgroupList() const { return copySubgroups; }
    zorLinkedList<zorMappedRes>* getMediumOverlayList() const { return mediumOverlays; }
    zorLinkedList<zorMappedRes>* getPageOverlayList() const { return pageOverlays; }
    zorLinkedList<zorMediumModifications>* getMediumModificationList() const { return mediumMods; }
    zorLinkedList<zorPagePosition>* getPagePositionList() const { return pagePositions; }
    zorLinkedList<zorPageModificationControl>* getPageModificationControlList() const { return pmcs; }

private:
    void formResourceList(zorMediumModifications* mm);
    // The subgroup after node, the first one after the last.
    zorNode<zorCopySubgroup>* nextSubgroup(zorNode<zorCopySubgroup>* node) const;

    unsigned char mediumOverlayLocalId;
    int offsetX;
    int offsetY;
    zorLinkedList<zorCopySubgroup>* copySubgroups;
    zorLinkedList<zorMappedRes>* mediumOverlays;
    zorLinkedList<zorMappedRes>* pageOverlays;
    zorLinkedList<zorMediumModifications>* mediumMods;
    zorNode<zorCopySubgroup>* currentSubgroup;
    zorLinkedList<zorPagePosition>* pagePositions;
    zorLinkedList<zorPageModificationControl>* pmcs;
    int appliedPages;
    unsigned char xmBase;
    unsigned char ymBase;
    short xmUnits;
    short ymUnits;
    unsigned short xmSize;
    unsigned short ymSize;
    unsigned char mddFlags;
    zorFORMDEF* formDefParent;
    zorMediumModifications* pageMedMod;
};

#endif
