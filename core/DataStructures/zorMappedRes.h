// zorMappedRes: a resource mapped under a one-byte local id: a font of a Map
// Coded Font (with its code page), an overlay of a Map Page Overlay or Map
// Medium Overlay, or another mapped resource. Text objects and includes find
// their resource through the local id; outputs write indirect references.
// The mapped resource and code page belong to the pool.
#ifndef ZORMAPPEDRES_H
#define ZORMAPPEDRES_H

#include <string>

#include "zorRes.h"

class zorCodePage;
class zorMapCodedFont;
class zorString;
class zorVisitor;
template <class T> class zorLinkedList;

class zorMappedRes {
public:
    // Type and name (copied) from the resource, or type 0 and no name.
    explicit zorMappedRes(unsigned char localId = 0, zorRes* resource = nullptr);
    // Mapped by type and name (copied), unbound.
    zorMappedRes(unsigned char localId, zorRes::ResType type, const char* name);
    virtual ~zorMappedRes();
    zorMappedRes(const zorMappedRes&) = delete;
    zorMappedRes& operator=(const zorMappedRes&) = delete;

    void setLocalID(unsigned char id) { localId = id; }
    unsigned char getLocalID() const { return localId; }
    // True when the font is mapped by its FGID rather than by name.
    void setFGIDFont(bool b) { fgidFont = b; }
    bool isFGIDFont() const { return fgidFont; }
    void setMappedResType(zorRes::ResType t) { mappedType = t; }
    zorRes::ResType getMappedResType() const { return mappedType; }
    void setMappedRes(zorRes* res) { mappedRes = res; }
    zorRes* getMappedRes() const { return mappedRes; }
    // Copy; null clears; the very text that is stored keeps it.
    void setMappedResName(const char* name);
    char* getMappedResName() const;
    // The Map Coded Font entry, owned (the previous one is deleted).
    void setMapCodedFont(zorMapCodedFont* mcf);
    zorMapCodedFont* getMapCodedFont() const { return mapCodedFont; }
    // The mapped code page, not owned (it belongs to the resource pool).
    void setMappedCodePage(zorCodePage* cp) { mappedCodePage = cp; }
    zorCodePage* getMappedCodePage() const { return mappedCodePage; }
    // Copy; null clears.
    void setCodePageName(const char* name);
    char* getCodePageName() const;
    void setCodePageFound(bool b) { codePageFound = b; }
    bool isCodePageFound() const { return codePageFound; }
    // The mapped code page's encoding name; null without a code page.
    char* getEncoding() const;
    int writeIndirectObjectReference(zorVisitor* visitor);
    // Fetches the resource of every unbound entry of the list from the
    // resource pool by its name and type; a null list is left alone.
    static void bindAll(zorLinkedList<zorMappedRes>* list);
    // The entry of the resource listing: "{Type=... Id=... ... Bounded=...} ".
    void appendListingEntry(std::string& out) const;

private:
    unsigned char localId;
    bool fgidFont;
    zorRes::ResType mappedType;
    zorRes* mappedRes;
    zorString* mappedName;
    zorMapCodedFont* mapCodedFont;
    zorCodePage* mappedCodePage;
    zorString* codePageName;
    bool codePageFound;
};

#endif
