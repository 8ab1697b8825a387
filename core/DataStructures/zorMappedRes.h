// zorMappedRes: a resource as a page maps it (Map Coded Font): the font or
// code page behind a local id, with the mapping's own data. First shape: what
// the font logging reads.
#ifndef ZORMAPPEDRES_H
#define ZORMAPPEDRES_H

class zorCodePage;
class zorMapCodedFont;

class zorMappedRes {
public:
    zorMappedRes();
    virtual ~zorMappedRes();
    zorMappedRes(const zorMappedRes&) = delete;
    zorMappedRes& operator=(const zorMappedRes&) = delete;

    // True when the font is mapped by its FGID rather than by name.
    void setFGIDFont(bool b) { fgidFont = b; }
    bool isFGIDFont() const { return fgidFont; }
    // The Map Coded Font entry, owned (the previous one is deleted).
    void setMapCodedFont(zorMapCodedFont* mcf);
    zorMapCodedFont* getMapCodedFont() const { return mapCodedFont; }
    // The mapped code page, not owned (it belongs to the resource pool).
    void setMappedCodePage(zorCodePage* cp) { mappedCodePage = cp; }
    zorCodePage* getMappedCodePage() const { return mappedCodePage; }
    // Copy; null clears.
    void setCodePageName(const char* name);
    char* getCodePageName() const { return codePageName; }

private:
    bool fgidFont;
    zorMapCodedFont* mapCodedFont;
    zorCodePage* mappedCodePage;
    char* codePageName;
};

#endif
