// zorGlobalRes: the process-wide pool and cache of AFP resources (one per
// exported API call, held by the registry). Every part of the library asks it
// for overlays, page segments, fonts, code pages, medium maps, form
// definitions, GOCA objects and object containers by name and kind.
//
// Resources live in eighteen owning lists, one per list key and level:
// level 0 holds the print file's inline resources (spool level), level 1 the
// resources of the libraries (process level). Names compare ignoring case; a
// font without an exact match is found by its first eight characters with the
// second one as a wildcard, the last such resource winning. Level 0 is asked
// before level 1. A resource that no list holds is parsed on demand through
// the registry's parser of its kind; what cannot be found becomes a pooled
// placeholder marked not found, or E084 with the option Strict.
//
// Each list has an index by upper-cased name and by name with its second
// character wildcarded, so lookups do not walk the lists.
#ifndef ZORGLOBALRES_H
#define ZORGLOBALRES_H

#include <memory>
#include <vector>

#include "zorRes.h"
#include "zorResParser.h"

template <class T> class zorLinkedList;
template <class T> class zorNode;
class zorAFPFont;
class zorCodePage;
class zorResPageDef;
class zorCell;
class zorImageObject;
class zorPage;
struct tagSIZE;
class zorResourceAliasName;
class zorToviFontMetric;
namespace de {
namespace tovi {
namespace utils {
template <class T> class DLinkedList;
}
namespace ips {
namespace metainfo {
class Tag;
}
}
}
}

// The pair a font resolution gives: character set and code page, both
// pooled (not owned by the pair).
struct _zorCSAndCPReference {
    zorAFPFont* charSet;
    zorCodePage* codePage;
};

class zorGlobalRes {
public:
    // The list keys of the pool.
    enum ListKey {
        KEY_NONE = -1,
        KEY_OVERLAY = 0,
        KEY_PAGESEGMENT,
        KEY_CODEDFONT,
        KEY_CHARSET,
        KEY_CODEPAGE,
        KEY_MEDIUMMAP,
        KEY_FORMDEF,
        KEY_GOCA,
        KEY_OBJECTCONTAINER,
        KEY_COUNT
    };
    typedef zorResParser::ResLocation ResLocation;
    typedef zorRes::ResType ResType;

    zorGlobalRes();
    ~zorGlobalRes();
    zorGlobalRes(const zorGlobalRes&) = delete;
    zorGlobalRes& operator=(const zorGlobalRes&) = delete;

    // The list key of a kind and name (fonts are keyed by their name).
    static ListKey getListKey(ResType kind, const char* name);

    // --- lookup and pool maintenance
    zorRes* get(const char* name, ResType kind);
    // As get, the resource read from the library file named fileName (a
    // plain name) when none is kept under name yet.
    zorRes* get(const char* name, ResType kind, const char* fileName);
    zorRes* getResource(const char* name, ResType kind, const char* alias);
    zorRes* getResourceFromList(const char* name, ResType kind, zorLinkedList<zorRes>* list,
                                const char* alias);
    // The list of a key and level, created empty on first use; null where
    // the kind and name have no list.
    zorLinkedList<zorRes>* getResourceList(ResType kind, ResLocation level, const char* name);
    void add(zorRes* res);
    bool remove(zorRes* res);
    zorRes* createResource(const char* name, ResType kind, const char* alias, bool add);
    zorRes* createMappingDefDEFAULT(ResType kind);
    // The CPGID of a code page from its name ("T1001141" gives "1141").
    void fillAttrUsingName(zorRes* res);
    void fillFromMappingDef(zorAFPFont* font, unsigned char mask);
    zorResParser* getResourceParser(ResType kind, const char* name);
    zorRes* parseResource(zorResParser* parser, const char* name, const char* alias);
    zorRes* parseExternalResource(const char* name, ResType kind, bool add);
    int getCount();
    void setResCount(int n) { resCount = static_cast<unsigned int>(n); }
    unsigned int getResCount() const { return resCount; }
    zorRes* getNotUsed(int index, ResType kind);
    // Iteration over the process-level medium maps (kind 5, level 1 only).
    zorRes* getFirstRes(ResType kind, ResLocation level);
    zorRes* getNextRes(ResType kind, ResLocation level);

    // --- code pages: the cache (mapped once per call) and the standard PDF
    // code pages
    zorCodePage* getCodePage(const char* name);
    zorCodePage* getMacRomanCP();
    zorCodePage* getMacExpertCP();
    zorCodePage* getWinAnsiCP();
    zorCodePage* getAdobeStdCP();
    zorCodePage* getSymbolCP();
    zorCodePage* getZapfDingbatsCP();
    void setMacRomanCP(zorCodePage* cp);
    void setMacExpertCP(zorCodePage* cp);
    void setWinAnsiCP(zorCodePage* cp);
    void setAdobeStdCP(zorCodePage* cp);
    void setSymbolCP(zorCodePage* cp);
    void setZapfDingbatsCP(zorCodePage* cp);

    // --- caches that let pages share one image or cell (owned)
    zorImageObject* getImage(const char* uniqueName);
    void addImage(zorImageObject* image);
    // The first stored cell of these sizes and data length; with data also
    // of these bytes (cells of equal sizes but other bytes are not shared).
    zorCell* getCell(tagSIZE cellSize, tagSIZE fillRectSize, unsigned long dataLength,
                     const unsigned char* data = nullptr);
    void addCell(zorCell* cell);

    // --- single slots (owned unless said otherwise)
    void setDefaultFont(zorAFPFont* font);
    zorAFPFont* getDefaultFont() const { return defaultFont; }
    // The active page definition; a new one does not delete the one held
    // before (line-data input keeps its own), the pool deletes the last.
    // The active page definition of the run; the pool owns it and deletes
    // the one it replaces.
    void setResPageDef(zorResPageDef* def);
    zorResPageDef* getResPageDef() const { return pageDef; }
    // The current list; the one it replaces is kept until the input ends.
    void setMetainfoTagList(de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* list);
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* getMetainfoTagList() const { return tags; }

    // --- end of an input file: every resource list and per-file cache goes,
    // and with them the resource aliases of the file
    void deleteSpoolGlobalResList();
    // --- end of a print file: its inline overlays, page segments, graphics
    // and object containers (the images of its resource group) go, so that
    // memory stays flat over concatenated print files. Its fonts, code pages,
    // form definitions and medium maps stay: writers hold on to fonts until
    // their output ends, and a print file without a form definition of its
    // own goes on with the one before.
    void releasePrintFileResources();

    // --- global resource listing in the log
    void printShortForms();
    void printSpoolResourceInfo();
    void printProcessResourceInfo();
    void printResourceInfo(ResLocation level);
    void printResourceInfo(ResType kind, ResLocation level, const char* name);

    // --- fonts
    void getCharSetAndCodePage(const char* charSetName, const char* codePageName,
                               _zorCSAndCPReference* pair, unsigned short flags, const char* fgid,
                               int height, int width);
    zorRes* getFont(const char* name, unsigned short flags, const char* fgid, int height, int width);
    zorRes* createFGIDFont(const char* name, unsigned short flags, const char* fgid, int height, int width);
    zorAFPFont* getFontResource(const char* name, const char* typeface, const char* family, bool bold,
                                bool italic, float size, bool add);
    // The font of a TrueType (kind 1) or TrueType collection (kind 2) object
    // container; heights and widths in points.
    zorRes* getDataObjectFont(const char* typeface, unsigned char kind, unsigned short height,
                              unsigned short width);
    zorResParser* getCharsetParser();

    // --- resources of scripts: the global list (ids from 1001) lives for the
    // input file, the document list (ids from 501) is thinned after every
    // document
    zorRes* getResourceFromSFGlobalList(const char* name, ResType kind);
    zorRes* getResourceFromSFDocumentList(const char* name, ResType kind);
    // A font resource by name: from the script lists (global first, then the
    // document's) for fonts a script made, else from the pool.
    zorRes* findFontResource(const char* name, bool fromScriptLists);
    void addResourceToSFGlobalList(zorRes* res);
    void addResourceToSFDocumentList(zorRes* res);
    void resetSFDocumentList();
    zorAFPFont* getCodedFont(const char* name, _zorCSAndCPReference* pair, bool global);
    void getCharSetAndCodePage2(const char* charSetName, const char* codePageName,
                                _zorCSAndCPReference* pair, unsigned short flags, const char* fgid,
                                int height, int width, bool global);
    void fillSFGlobalResourcesWithMappingInfo();
    // Pages a script makes (owned; kept for the whole call).
    void addPageToSFGlobalList(zorPage* page);
    zorPage* getPageFromSFGlobalList(unsigned int id, const char* name);
    zorLinkedList<zorRes>* getSFGlobalList() const { return sfGlobalList; }
    zorLinkedList<zorRes>* getSFDocumentList() const { return sfDocumentList; }

    struct Index;

private:
    Index* indexOf(zorLinkedList<zorRes>* list);
    zorRes* findInSFList(zorLinkedList<zorRes>* list, const char* name, ResType kind);
    zorCodePage* standardCodePage(zorCodePage*& slot, const char* name);
    bool recordRoute(const char* cs, const char* cp, const char* csAlias, const char* cpAlias,
                     zorToviFontMetric** record);
    zorAFPFont* fontFromRecord(const char* cs, const char* cp, const char* csAlias,
                               zorResourceAliasName* csEntry, zorToviFontMetric* record, bool script,
                               bool global);
    // A code page of a font built from its font-metric record, added to the
    // pool or a script list, mapped and filled.
    zorCodePage* recordCodePage(const char* cp, const char* cpAlias, bool script, bool global);
    bool startPair(const char* cs, const char* cp, _zorCSAndCPReference* pair, unsigned short flags,
                   zorResourceAliasName*& csEntry, const char*& csAlias);
    // The matching rule walked over a list: first exact name, else for fonts
    // the last name matching the second-character pattern.
    static zorRes* findByRule(zorLinkedList<zorRes>* list, const char* name, bool fonts);
    void completeFont(zorAFPFont* font, const char* cp, zorCodePage* codePage);
    void addToScriptList(zorRes* res, bool global);

    zorAFPFont* defaultFont;
    zorLinkedList<zorRes>* lists[KEY_COUNT][2];
    std::unique_ptr<Index> indexes[KEY_COUNT][2];
    zorLinkedList<zorCodePage>* codePageCache;
    bool legendPrinted;
    zorLinkedList<zorRes>* sfGlobalList;
    zorLinkedList<zorRes>* sfDocumentList;
    zorLinkedList<zorPage>* sfPageList;
    zorLinkedList<zorCell>* cells;
    zorLinkedList<zorImageObject>* images;
    zorCodePage* macRoman;
    zorCodePage* macExpert;
    zorCodePage* winAnsi;
    zorCodePage* adobeStandard;
    zorCodePage* symbol;
    zorCodePage* zapfDingbats;
    zorResPageDef* pageDef;
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* tags;
    // Lists replaced by a later one: documents and pages of the input may
    // still walk them, so they go with the input's other resources.
    std::vector<de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>*> earlierTags;
    void deleteTagLists();
    zorNode<zorRes>* mediumMapCursor;
    unsigned int resCount;
};

#endif
