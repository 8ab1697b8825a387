/*
 * Finds, loads, keeps and lists print resources such as overlays, fonts, code pages and form
 * definitions. Each kind has a level 0 list for inline resources and a level 1 list for the
 * others, and level 0 is searched first. The main path is get(): it looks in the lists through a
 * name index, then parses a library file, then falls back to a placeholder that is listed too, so
 * the next request ends at the lookup. Lists own their resources while indexes only point at them,
 * so an index must be reset or rebuilt along with its list or node.
 */
#include "zorGlobalRes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "DLinkedList.h"
#include "MetainfoTag.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorCell.h"
#include "zorImageObject.h"
#include "zorPage.h"
#include "zorArrayFontMapper.h"
#include "zorCharSetParser.h"
#include "zorCodePage.h"
#include "zorCodePageParser.h"
#include "zorCodedFontParser.h"
#include "zorException.h"
#include "zorFileFontMapper.h"
#include "zorFormDefParser.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalZFM.h"
#include "zorGocaParser.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorMediumMap.h"
#include "zorObjectContainerParser.h"
#include "zorOverlayParser.h"
#include "zorPSEGParser.h"
#include "zorResGOCA.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorResPageDef.h"
#include "zorResPSEG.h"
#include "zorResourceNameMapper.h"
#include "zorString.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"

// ------------------------------------------------------------------ indexes

// The index of one list: the first resource of every upper-cased name, and
// for font lists the last resource of every name of up to eight characters
// with its second character replaced by '?'. It follows the list by its
// count and last node: appends are indexed incrementally, anything else
// rebuilds it.
struct zorGlobalRes::Index {
    zorLinkedList<zorRes>* list = nullptr;
    int count = 0;
    // Last node already indexed. catchUp() resumes behind it, so it must not stay set once that
    // node has left the list.
    zorNode<zorRes>* last = nullptr;
    bool fonts = false;
    // Both maps borrow their resources from the list; neither deletes anything.
    std::unordered_map<std::string, zorRes*> exact;
    std::unordered_map<std::string, zorRes*> wild;

    static std::string upper(const char* name, size_t n)
    {
        std::string s(name, n);
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // Upper-cases the name and blanks its second character: "x0gt10" and "X1GT10" both give
    // "X?GT10", so the two fonts can stand in for each other.
    static std::string wildKey(const char* name, size_t n)
    {
        std::string s = upper(name, n);
        if (s.size() >= 2)
            s[1] = '?';
        return s;
    }
    void enter(zorRes* r)
    {
        const char* n = r ? r->getName() : nullptr;
        if (n == nullptr)
            return;
        size_t len = std::strlen(n);
        // emplace leaves an existing key alone, so with duplicate names the earliest resource in
        // the list keeps answering.
        exact.emplace(upper(n, len), r);
        // Assignment overwrites, so here the latest resource wins, the opposite of exact. Both
        // follow the order that findByRule() gives by walking.
        if (fonts && len <= 8)
            wild[wildKey(n, len)] = r;
        // A resource wrapped under another name (Begin Resource) is asked
        // for by that name.
        if (const char* alias = r->getAliasName(); alias != nullptr && *alias != '\0')
            exact.emplace(upper(alias, std::strlen(alias)), r);
    }
    void rebuild()
    {
        exact.clear();
        wild.clear();
        count = 0;
        last = nullptr;
        catchUp();
    }
    void catchUp()
    {
        if (list == nullptr)
            return;
        // The list shrank, or entries were counted without a node to resume from. What was indexed
        // can't be trusted to match, so start from an empty index.
        if (list->getCount() < count || (count > 0 && last == nullptr)) {
            exact.clear();
            wild.clear();
            count = 0;
            last = nullptr;
        }
        // Resume behind the last indexed node, or at the head when nothing is indexed yet. With 5
        // nodes indexed and 2 appended, the loop enters just those 2.
        zorNode<zorRes>* n = last ? list->getNext(last) : (count == 0 ? list->getFirst() : nullptr);
        for (; n; n = list->getNext(n)) {
            enter(n->getInfo());
            last = n;
            ++count;
        }
        // Catches changes that were not appends. If 3 nodes were indexed and one was then put in
        // front, the walk from last finds nothing new, count stays 3 against 4, and the full
        // rebuild picks it up. After a rebuild both values agree, which ends the recursion.
        if (count != list->getCount() || last != list->getLast())
            rebuild();
    }
};

namespace {

bool isDefaultName(const char* name) { return zorString::compare(name, "DEFAULT", true); }
// Expects c in upper case, since only the name's character is converted. A null name matches
// nothing.
bool startsWith(const char* name, char c)
{
    return name != nullptr && std::toupper(static_cast<unsigned char>(name[0])) == c;
}

zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

} // namespace

// Lists without an index, and names that carry wildcards of their own.
zorRes* zorGlobalRes::findByRule(zorLinkedList<zorRes>* list, const char* name, bool fonts)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    // A full pass for the exact name comes first, so a wildcard match can't hide an exact one
    // further down the list.
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n))
        if (n->getInfo() && zorString::compare(n->getInfo()->getName(), name, true))
            return n->getInfo();
    if (!fonts)
        return nullptr;
    // Only the first eight characters count, and the second is left open: "C0H200A0" becomes
    // "C?H200A0".
    std::string pattern(name, strnlen(name, 8));
    if (pattern.size() >= 2)
        pattern[1] = '?';
    // No early exit: the last match wins, as it does in the index's wild map.
    zorRes* last = nullptr;
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n))
        if (n->getInfo() && n->getInfo()->getName() &&
            zorString::isLike(n->getInfo()->getName(), pattern.c_str(), '*', '?', true))
            last = n->getInfo();
    return last;
}

namespace {

// Wording for the exception thrown by get(). Fonts are told apart by the first letter of their
// name, as in getListKey().
const char* kindText(zorRes::ResType kind, const char* name)
{
    switch (kind) {
    case zorRes::RES_OVERLAY: return "Overlay";
    case zorRes::RES_PAGESEGMENT: return "Page Segment";
    case zorRes::RES_FONT:
        return startsWith(name, 'X') ? "Coded Font" : startsWith(name, 'C') ? "Character Set" : "FONT";
    case zorRes::RES_CODEPAGE: return "CodePage";
    case zorRes::RES_MEDIUMMAP: return "MediumMap";
    case zorRes::RES_FORMDEF: return "FormMap";
    case zorRes::RES_GOCA: return "Goca";
    case zorRes::RES_OBJECTCONTAINER: return "ObjectContainer";
    default: return "None";
    }
}

} // namespace

// ------------------------------------------------------------ construction

zorGlobalRes::zorGlobalRes()
    : defaultFont(nullptr), codePageCache(nullptr), legendPrinted(false), sfGlobalList(nullptr),
      sfDocumentList(nullptr), sfPageList(nullptr), cells(nullptr), images(nullptr), macRoman(nullptr), macExpert(nullptr), winAnsi(nullptr),
      adobeStandard(nullptr), symbol(nullptr), zapfDingbats(nullptr), pageDef(nullptr), tags(nullptr),
      mediumMapCursor(nullptr), resCount(0)
{
    // The list slots are raw pointers, and getResourceList() takes null to mean not made yet, so
    // they have to be cleared here.
    for (auto& key : lists)
        key[0] = key[1] = nullptr;
}

zorGlobalRes::~zorGlobalRes()
{
    delete defaultFont;
    defaultFont = nullptr;
    // Overlays and page segments of both levels first, then level 0 and
    // level 1 of the others.
    const ListKey order[] = {KEY_CODEDFONT, KEY_CHARSET, KEY_CODEPAGE, KEY_MEDIUMMAP, KEY_FORMDEF,
                             KEY_GOCA, KEY_OBJECTCONTAINER};
    for (int level = 0; level < 2; ++level)
        for (ListKey k : {KEY_OVERLAY, KEY_PAGESEGMENT}) {
            delete lists[k][level];
            lists[k][level] = nullptr;
        }
    for (int level = 0; level < 2; ++level)
        for (ListKey k : order) {
            delete lists[k][level];
            lists[k][level] = nullptr;
        }
    delete cells;
    delete sfGlobalList;
    delete sfDocumentList;
    delete sfPageList;
    for (zorCodePage* cp : {macRoman, macExpert, winAnsi, adobeStandard, symbol, zapfDingbats})
        delete cp;
    delete pageDef;
    delete images;
    deleteTagLists();
    delete codePageCache;
    mediumMapCursor = nullptr;
}

// Fonts are split over two lists by their name: X goes to the coded fonts, while C, DEFAULT and
// whole numbers go to the character sets. Since add() and remove() both derive the list from the
// resource's current name, a listed font must not be renamed across that split.
zorGlobalRes::ListKey zorGlobalRes::getListKey(ResType kind, const char* name)
{
    switch (kind) {
    case zorRes::RES_OVERLAY: return KEY_OVERLAY;
    case zorRes::RES_PAGESEGMENT: return KEY_PAGESEGMENT;
    case zorRes::RES_FONT:
        if (startsWith(name, 'X'))
            return KEY_CODEDFONT;
        if (startsWith(name, 'C') || isDefaultName(name) || (name && *name && zorUtils::isInt(name)))
            return KEY_CHARSET;
        return KEY_NONE;
    case zorRes::RES_CODEPAGE: return KEY_CODEPAGE;
    case zorRes::RES_MEDIUMMAP: return KEY_MEDIUMMAP;
    case zorRes::RES_FORMDEF: return KEY_FORMDEF;
    case zorRes::RES_GOCA: return KEY_GOCA;
    case zorRes::RES_OBJECTCONTAINER: return KEY_OBJECTCONTAINER;
    default: return KEY_NONE;
    }
}

// Makes the list and its index together on the first request, so even a listing of an empty kind
// creates them. The name matters for fonts only. Null comes back when the kind, name or level has
// no list.
zorLinkedList<zorRes>* zorGlobalRes::getResourceList(ResType kind, ResLocation level, const char* name)
{
    ListKey key = getListKey(kind, name);
    if (key == KEY_NONE || (level != 0 && level != 1))
        return nullptr;
    if (lists[key][level] == nullptr) {
        // The list is created as owner of its resources; what add() puts in must not be deleted
        // elsewhere.
        lists[key][level] = new zorLinkedList<zorRes>(true);
        indexes[key][level].reset(new Index());
        indexes[key][level]->list = lists[key][level];
        // Only the two font lists get the wildcard map.
        indexes[key][level]->fonts = key == KEY_CODEDFONT || key == KEY_CHARSET;
    }
    return lists[key][level];
}

// Recognises a list by its address. A list that is not one of the slots has no index, and
// getResourceFromList() then walks it instead.
zorGlobalRes::Index* zorGlobalRes::indexOf(zorLinkedList<zorRes>* list)
{
    if (list == nullptr)
        return nullptr;
    for (int k = 0; k < KEY_COUNT; ++k)
        for (int level = 0; level < 2; ++level)
            if (lists[k][level] == list)
                return indexes[k][level].get();
    return nullptr;
}

// ------------------------------------------------------------------ lookup

zorRes* zorGlobalRes::getResourceFromList(const char* name, ResType kind, zorLinkedList<zorRes>* list,
                                          const char*)
{
    if (list == nullptr || list->getCount() == 0 || name == nullptr || kind == zorRes::RES_NONE)
        return nullptr;
    bool fonts = kind == zorRes::RES_FONT;
    Index* index = indexOf(list);
    size_t len = std::strlen(name);
    // A requested name with wildcards of its own is matched by walking.
    bool plain = std::strpbrk(name, "*?") == nullptr || (len >= 2 && name[1] == '?' &&
                                                         std::strpbrk(name + 2, "*?") == nullptr &&
                                                         name[0] != '*' && name[0] != '?');
    // A single '?' in second place does not force a walk, because wildKey() puts one there anyway:
    // "C?H200" can be answered from the wild map, while "C0H2*" has to be walked.
    if (index == nullptr || !plain)
        return findByRule(list, name, fonts);
    // add() appends to the list without telling the index, so it has to be brought up to date
    // before each use.
    index->catchUp();
    auto hit = index->exact.find(Index::upper(name, len));
    if (hit != index->exact.end())
        return hit->second;
    if (!fonts)
        return nullptr;
    // The exact search used the whole name, this one just its first eight characters: "C0H200A0B"
    // is looked up as "C?H200A0".
    auto w = index->wild.find(Index::wildKey(name, strnlen(name, 8)));
    return w != index->wild.end() ? w->second : nullptr;
}

// Searches the lists only and never loads anything. An inline resource at level 0 hides one of the
// same name at level 1, and even a wildcard font match at level 0 comes before an exact one at
// level 1.
zorRes* zorGlobalRes::getResource(const char* name, ResType kind, const char* alias)
{
    if (name == nullptr || kind == zorRes::RES_NONE)
        return nullptr;
    ListKey key = getListKey(kind, name);
    if (key == KEY_NONE)
        return nullptr;
    if (zorRes* r = getResourceFromList(name, kind, lists[key][0], alias))
        return r;
    return getResourceFromList(name, kind, lists[key][1], alias);
}

// Hands the resource to the list chosen by its type, inline flag and name, so those must be set
// before the call. Duplicates are not refused; an exact lookup goes on answering with the earlier
// one.
void zorGlobalRes::add(zorRes* res)
{
    if (res == nullptr)
        return;
    zorLinkedList<zorRes>* list =
        getResourceList(res->getType(), res->isInline() ? zorResParser::SPOOL_LEVEL : zorResParser::PROCESS_LEVEL,
                        res->getName());
    // No list takes it: it stays the caller's.
    if (list != nullptr)
        list->add(res);
}

// Looks for the name, not the pointer: the first entry whose name or alias equals res's name is
// the one that goes. Only the list for res's own level is searched.
bool zorGlobalRes::remove(zorRes* res)
{
    if (res == nullptr || res->getType() == zorRes::RES_NONE)
        return false;
    ListKey key = getListKey(res->getType(), res->getName());
    if (key == KEY_NONE)
        return false;
    int level = res->isInline() ? 0 : 1;
    zorLinkedList<zorRes>* list = lists[key][level];
    if (list == nullptr || list->getCount() == 0)
        return false;
    // prev trails one node behind n because the list needs the predecessor to unlink a node; it is
    // null for the first.
    zorNode<zorRes>* prev = nullptr;
    for (zorNode<zorRes>* n = list->getFirst(); n; prev = n, n = list->getNext(n)) {
        zorRes* r = n->getInfo();
        if (r && (zorString::compare(r->getName(), res->getName(), true) ||
                  zorString::compare(r->getAliasName(), res->getName(), true))) {
            // The medium map walk may stand on this node. With the cursor cleared, the next
            // getNextRes() starts from the front instead of stepping from a removed node.
            if (n == mediumMapCursor)
                mediumMapCursor = nullptr;
            list->remove(prev, n);
            // The index may still point at the removed resource, and its last at the removed node,
            // so it can't wait for catchUp().
            indexes[key][level]->rebuild();
            return true;
        }
    }
    return false;
}

// Counts level 1 only; inline resources are left out.
int zorGlobalRes::getCount()
{
    int n = 0;
    for (auto& key : lists)
        if (key[1])
            n += key[1]->getCount();
    return n;
}

// Answers by position in the level 0 list and does not create that list when it is absent.
zorRes* zorGlobalRes::getNotUsed(int index, ResType kind)
{
    if (index < 0 || kind == zorRes::RES_NONE)
        return nullptr;
    ListKey key = getListKey(kind, nullptr);
    if (key == KEY_NONE || lists[key][0] == nullptr)
        return nullptr;
    return lists[key][0]->getElementAt(index);
}

// Only medium maps of the process level can be walked. There is one cursor for all callers, so a
// second walk started inside a first one moves the first as well.
zorRes* zorGlobalRes::getFirstRes(ResType kind, ResLocation level)
{
    if (kind != zorRes::RES_MEDIUMMAP || level != zorResParser::PROCESS_LEVEL)
        return nullptr;
    zorLinkedList<zorRes>* list = lists[KEY_MEDIUMMAP][1];
    if (list == nullptr)
        return nullptr;
    mediumMapCursor = list->getFirst();
    return mediumMapCursor ? mediumMapCursor->getInfo() : nullptr;
}

zorRes* zorGlobalRes::getNextRes(ResType kind, ResLocation level)
{
    if (kind != zorRes::RES_MEDIUMMAP || level != zorResParser::PROCESS_LEVEL)
        return nullptr;
    zorLinkedList<zorRes>* list = lists[KEY_MEDIUMMAP][1];
    if (list == nullptr)
        return nullptr;
    // No cursor means not started or already past the end, so the walk begins again. With maps A
    // and B, getFirstRes() gives A, then getNextRes() gives B, null and A again; callers must stop
    // at the null.
    if (mediumMapCursor == nullptr)
        return getFirstRes(kind, level);
    mediumMapCursor = list->getNext(mediumMapCursor);
    return mediumMapCursor ? mediumMapCursor->getInfo() : nullptr;
}

// ------------------------------------------------------------- parsing

zorResParser* zorGlobalRes::getResourceParser(ResType kind, const char* name)
{
    // The parsers belong to the pool. Font names other than X and C have no parser, though DEFAULT
    // and numeric names do have a list. Medium maps share the form definition parser, since get()
    // loads a map by way of its form definition.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    switch (kind) {
    case zorRes::RES_OVERLAY: return pool->getOverlayParser();
    case zorRes::RES_PAGESEGMENT: return pool->getPSEGParser();
    case zorRes::RES_FONT:
        if (startsWith(name, 'X'))
            return pool->getCodedFontParser();
        if (startsWith(name, 'C'))
            return pool->getCharSetParser();
        return nullptr;
    case zorRes::RES_CODEPAGE: return pool->getCodePageParser();
    case zorRes::RES_MEDIUMMAP:
    case zorRes::RES_FORMDEF: return pool->getFormDefParser();
    case zorRes::RES_GOCA: return pool->getGOCAParser();
    case zorRes::RES_OBJECTCONTAINER: return pool->getObjectContainerParser();
    default: return nullptr;
    }
}

zorResParser* zorGlobalRes::getCharsetParser()
{
    // Only the leading C of this name counts; it selects the character set parser.
    return getResourceParser(zorRes::RES_FONT, "C0000000");
}

zorRes* zorGlobalRes::parseResource(zorResParser* parser, const char* name, const char* alias)
{
    // A null parser is accepted, so callers can pass on the answer of getResourceParser()
    // unchecked.
    if (parser == nullptr || name == nullptr || *name == '\0')
        return nullptr;
    // A name from the print file (resource or hash id) with "/" or ".." never
    // becomes a library file name.
    const char* fileName = alias ? alias : name;
    // The check is made on the alias when there is one, because that is then the name used for the
    // file.
    if (!zorUtils::isPlainFileName(fileName))
        return nullptr;
    return parser->parse(name, zorResParser::PROCESS_LEVEL, alias);
}

// Parses without looking in the lists first, so repeated calls with addIt produce duplicates. With
// addIt false the resource belongs to the caller.
zorRes* zorGlobalRes::parseExternalResource(const char* name, ResType kind, bool addIt)
{
    zorRes* r = parseResource(getResourceParser(kind, name), name, nullptr);
    if (r == nullptr)
        return nullptr;
    r->setFound(true);
    r->setInline(false);
    if (addIt)
        add(r);
    return r;
}

zorRes* zorGlobalRes::get(const char* name, ResType kind)
{
    return get(name, kind, nullptr);
}

zorRes* zorGlobalRes::get(const char* name, ResType kind, const char* fileName)
{
    if (name == nullptr || *name == '\0' || kind == zorRes::RES_NONE)
        return nullptr;
    const char* alias = fileName;
    // A file name given by the caller takes precedence; the name mapper is asked only without one.
    // When the mapper has no entry, alias stays null and the library is searched by the resource
    // name itself.
    if (alias == nullptr && ini()->isZORNOP()) {
        zorResourceAliasName* entry =
            zorGlobalDSPool::getSingleton()->getResourceNameMapper()->getAliasNameObject(name, kind);
        alias = entry ? entry->getAliasName() : nullptr;
    }
    zorRes* res = getResource(name, kind, alias);
    // Logged only when the lists had no answer, that is, when a library is about to be searched
    // under one of these names.
    if (res == nullptr && fileName == nullptr && ini()->isZORNOP()) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F)) {
            if (alias)
                log->logInfo("Hash Id %s found for given resource %s", alias, name);
            else
                log->logInfo("Warning! Hash Id not found for given resource %s, using resource name itself", name);
        }
    }
    // DEFAULT is built from the font mapping or code page settings instead of a library file,
    // hence found is false. It is listed at level 1 like the others. If no default can be made,
    // the normal loading below goes on.
    if (res == nullptr && isDefaultName(name) && (kind == zorRes::RES_FONT || kind == zorRes::RES_CODEPAGE)) {
        if (zorRes* d = createMappingDefDEFAULT(kind)) {
            d->setFound(false);
            d->setInline(false);
            add(d);
            return d;
        }
    }
    if (res == nullptr) {
        ResType parseKind = kind;
        const char* parseName = name;
        char* formDefName = nullptr;
        bool skip = false;
        // A medium map is loaded through the form definition that holds it. The settings may name
        // that form definition; otherwise the map's own name is used as the form definition's
        // name.
        if (kind == zorRes::RES_MEDIUMMAP) {
            parseKind = zorRes::RES_FORMDEF;
            formDefName = ini()->getFormDefName(name);
            if (formDefName != nullptr) {
                if (getResource(formDefName, zorRes::RES_FORMDEF, alias) != nullptr)
                    skip = true; // loaded, and it has no such medium map
                else
                    parseName = formDefName;
            }
        }
        // Parsing the same form definition again could not bring up the map, so the request ends
        // here, before the strict check and without a placeholder.
        if (skip) {
            std::free(formDefName); // the settings hand out malloc'ed texts
            return nullptr;
        }
        zorResParser* parser = getResourceParser(parseKind, name);
        // Reached for fonts whose name starts with neither X nor C. They end with null here, ahead
        // of the strict check.
        if (parser == nullptr) {
            std::free(formDefName); // the settings hand out malloc'ed texts
            return nullptr;
        }
        res = parseResource(parser, parseName, alias);
        if (res != nullptr) {
            res->setFound(true);
            // Must be set before add(), which picks level 1 by this flag.
            res->setInline(false);
            add(res);
        }
        if (kind == zorRes::RES_MEDIUMMAP) {
            std::free(formDefName); // the settings hand out malloc'ed texts
            // At this point res is the form definition, which the list now holds. The caller asked
            // for the map, so look again under the map's name; a null result goes on to the strict
            // check and the placeholder.
            res = getResource(name, zorRes::RES_MEDIUMMAP, nullptr);
        }
    }
    // In strict mode a listed placeholder counts as missing too, which is why the found flag is
    // tested as well as the pointer. Resident fonts and code pages known by their number are
    // exempt. The exception is thrown as a pointer, so a handler must catch zorException*.
    if ((res == nullptr || !res->isFound()) && ini()->isStrict() &&
        !((kind == zorRes::RES_FONT || kind == zorRes::RES_CODEPAGE) && zorArrayFontMapper::isResidentFont(name)) &&
        !(kind == zorRes::RES_CODEPAGE && zorCodePageParser::isKnownByNumber(name)))
        throw new zorException(__FILE__, __LINE__, zorException::REQUIRED_RESOURCE_NOT_FOUND,
                               zorException::SEVERITY_ERROR, true, name, kindText(kind, name));
    // The placeholder is listed, so later requests for this name find it and don't search the
    // library again.
    if (res == nullptr)
        return createResource(name, kind, alias, true);

    if (kind == zorRes::RES_FONT) {
        zorAFPFont* font = dynamic_cast<zorAFPFont*>(res);
        // Runs once per font: the flag stays set on the listed object, so later requests skip the
        // mapping. Fonts from createResource() arrive with it set.
        if (font && !font->isMappingDefFilled()) {
            if (startsWith(name, 'C') && ini()->isZORNOP()) {
                auto* entry = dynamic_cast<zorCharSetAliasName*>(
                    zorGlobalDSPool::getSingleton()->getResourceNameMapper()->getAliasNameObject(name, kind));
                if (entry)
                    font->setAliasNamesList(entry->getAliasFontList());
            }
            fillFromMappingDef(font, startsWith(name, 'X') ? 1 : startsWith(name, 'C') ? 14 : 0);
        }
    } else if (kind == zorRes::RES_CODEPAGE) {
        zorCodePage* cp = dynamic_cast<zorCodePage*>(res);
        // Same rule as for fonts: a parsed code page is mapped on its first request, while
        // placeholders and DEFAULT were mapped when they were made.
        if (cp && !cp->isMappingDefFilled()) {
            cp->mapCodePage(true);
            cp->setMappingDefFilled(true);
        }
    }
    return res;
}

// --------------------------------------------------------- placeholders

namespace {

// An open mapping file takes precedence over the built-in font table. Coded fonts and character
// sets go through different overloads of fetchAfpFont().
zorAFPFont* mapperFont(const char* name, bool coded)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorFileFontMapper* file = pool->getFileFontMapper();
    zorFontMapper* mapper = file->isOpen() ? static_cast<zorFontMapper*>(file) : pool->getArrayFontMapper();
    return coded ? mapper->fetchAfpFont(name) : mapper->fetchAfpFont(name, nullptr);
}

} // namespace

zorRes* zorGlobalRes::createResource(const char* name, ResType kind, const char* alias, bool addIt)
{
    zorRes* r = nullptr;
    switch (kind) {
    case zorRes::RES_OVERLAY: r = new zorResOverlay(name); break;
    case zorRes::RES_PAGESEGMENT: r = new zorResPSEG(name); break;
    case zorRes::RES_FONT:
        if (startsWith(name, 'X') || startsWith(name, 'C')) {
            zorAFPFont* font = mapperFont(name, startsWith(name, 'X'));
            if (font) {
                // Keeps get() from filling the font from the mapping a second time.
                font->setMappingDefFilled(true);
                // The mapper may answer with its default font: the
                // placeholder stands for the name that was asked.
                font->setName(name);
            }
            r = font;
        }
        break;
    case zorRes::RES_CODEPAGE: {
        zorCodePage* cp = new zorCodePage(name, ini()->getCodePagePath());
        // The id taken from the name has to be in place before the page is mapped.
        fillAttrUsingName(cp);
        cp->mapCodePage(true);
        cp->setMappingDefFilled(true);
        r = cp;
        break;
    }
    case zorRes::RES_MEDIUMMAP: r = new zorMediumMap(name); break;
    case zorRes::RES_FORMDEF:
        r = new zorFORMDEF();
        r->setName(name);
        break;
    case zorRes::RES_GOCA: r = new zorResGOCA(name); break;
    case zorRes::RES_OBJECTCONTAINER: r = new zorResObjectContainer(name); break;
    default: break;
    }
    if (r == nullptr)
        return nullptr;
    // Records the name under which the file was looked for, which is the alias where there was
    // one.
    r->setPhysicalName(alias ? alias : name);
    // A code page no library holds but IBM's of its number is as good as
    // found: it names every code point's character, so a raster set draws
    // the text with it.
    const zorCodePage* cp = kind == zorRes::RES_CODEPAGE ? dynamic_cast<zorCodePage*>(r) : nullptr;
    // get() reads this flag in strict mode when the listed object is requested again: a page
    // marked found is returned, one marked not found raises the exception unless it is exempt.
    r->setFound(cp != nullptr && cp->getMapFileLocation() == zorCodePage::MAP_IBM);
    r->setInline(false);
    if (addIt)
        add(r);
    return r;
}

// Only creates the object; get() sets its flags and lists it. The font needs an open mapping file,
// the code page does not.
zorRes* zorGlobalRes::createMappingDefDEFAULT(ResType kind)
{
    if (kind == zorRes::RES_FONT) {
        zorFileFontMapper* file = zorGlobalDSPool::getSingleton()->getFileFontMapper();
        if (!file->isOpen())
            return nullptr;
        zorAFPFont* font = file->fetchAfpFont("DEFAULT", nullptr);
        if (font == nullptr)
            return nullptr;
        font->setMappingDefFilled(true);
        font->setPhysicalName("DEFAULT");
        return font;
    }
    if (kind == zorRes::RES_CODEPAGE) {
        zorCodePage* cp = new zorCodePage("DEFAULT", ini()->getCodePagePath());
        cp->mapCodePage(true);
        cp->setMappingDefFilled(true);
        cp->setPhysicalName("DEFAULT");
        return cp;
    }
    return nullptr;
}

// Derives the code page id from the digits in the name. Resources that are not code pages are left
// untouched.
void zorGlobalRes::fillAttrUsingName(zorRes* res)
{
    zorCodePage* cp = dynamic_cast<zorCodePage*>(res);
    if (cp == nullptr || res->getType() != zorRes::RES_CODEPAGE || res->getName() == nullptr)
        return;
    const char* name = res->getName();
    size_t len = std::strlen(name);
    // DEFAULT and names of up to six characters leave here, which also keeps the subtraction below
    // from going under zero.
    if (isDefaultName(name) || len <= 6) {
        cp->setCPGID("");
        return;
    }
    bool ss = len >= 8 && std::toupper(static_cast<unsigned char>(name[6])) == 'S' &&
              std::toupper(static_cast<unsigned char>(name[7])) == 'S';
    // Names with SS in the seventh and eighth place carry the id from the third character, others
    // from the fifth. "T1V10500" and "T10500SS" both yield "0500". A seven-character name gives
    // three digits: "T1V1037" yields "037".
    std::string id(name + (ss ? 2 : 4), std::min<size_t>(4, len - (ss ? 2 : 4)));
    // Leading zeros are dropped, so "0500" becomes "500" and "037" becomes "37". An id of zeros
    // only has no such position and is handled apart.
    size_t zeros = id.find_first_not_of('0');
    cp->setCPGID(zeros == std::string::npos ? "" : id.c_str() + zeros);
}

void zorGlobalRes::fillFromMappingDef(zorAFPFont* font, unsigned char mask)
{
    zorFileFontMapper* file = zorGlobalDSPool::getSingleton()->getFileFontMapper();
    // With the mapping file closed the filled flag stays unset, so the next get() for this font
    // tries again.
    if (font == nullptr || !file->isOpen())
        return;
    file->fillFromMappingDef(font, mask);
    font->setMappingDefFilled(true);
}

// ------------------------------------------------------------- code pages

zorCodePage* zorGlobalRes::getCodePage(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // This cache is separate from the resource lists and is searched by code page name. It lasts
    // until the destructor, also across deleteSpoolGlobalResList(), and the pages handed out
    // remain its property.
    if (codePageCache != nullptr)
        for (zorNode<zorCodePage>* n = codePageCache->getFirst(); n; n = codePageCache->getNext(n))
            if (n->getInfo() && zorString::compare(n->getInfo()->getCodePageName(), name, true))
                return n->getInfo();
    zorCodePage* cp = new zorCodePage(name, ini()->getCodePagePath());
    // The encoding is set before the mapping is built, so that it is already known then.
    cp->setEncoding(name);
    cp->mapCodePage(false);
    zorAppendOwned(codePageCache, cp);
    return cp;
}

// Loads the page into its slot on first use and returns the same object afterwards. The slot is
// passed by reference because it is the member itself that gets filled.
zorCodePage* zorGlobalRes::standardCodePage(zorCodePage*& slot, const char* name)
{
    if (slot == nullptr) {
        slot = new zorCodePage(name, ini()->getCodePagePath());
        slot->mapCodePage(false);
    }
    return slot;
}

zorCodePage* zorGlobalRes::getMacRomanCP() { return standardCodePage(macRoman, "macroman"); }
zorCodePage* zorGlobalRes::getMacExpertCP() { return standardCodePage(macExpert, "macexpert"); }
zorCodePage* zorGlobalRes::getWinAnsiCP() { return standardCodePage(winAnsi, "winansi"); }
zorCodePage* zorGlobalRes::getAdobeStdCP() { return standardCodePage(adobeStandard, "pdfstandard"); }
zorCodePage* zorGlobalRes::getSymbolCP() { return standardCodePage(symbol, "symbol"); }
zorCodePage* zorGlobalRes::getZapfDingbatsCP() { return standardCodePage(zapfDingbats, "zapfdingbats"); }
// The slot owns what it is given and the destructor deletes it. A page set here before the first
// get takes the place of the standard one, since standardCodePage() fills only an empty slot.
void zorGlobalRes::setMacRomanCP(zorCodePage* cp) { zorUtils::takeOver(macRoman, cp); }
void zorGlobalRes::setMacExpertCP(zorCodePage* cp) { zorUtils::takeOver(macExpert, cp); }
void zorGlobalRes::setWinAnsiCP(zorCodePage* cp) { zorUtils::takeOver(winAnsi, cp); }
void zorGlobalRes::setAdobeStdCP(zorCodePage* cp) { zorUtils::takeOver(adobeStandard, cp); }
void zorGlobalRes::setSymbolCP(zorCodePage* cp) { zorUtils::takeOver(symbol, cp); }
void zorGlobalRes::setZapfDingbatsCP(zorCodePage* cp) { zorUtils::takeOver(zapfDingbats, cp); }

zorImageObject* zorGlobalRes::getImage(const char* uniqueName)
{
    if (uniqueName == nullptr || images == nullptr)
        return nullptr;
    for (zorNode<zorImageObject>* n = images->getFirst(); n; n = images->getNext(n))
        if (n->getInfo() && zorString::compare(n->getInfo()->getUniqueImgName(), uniqueName, true))
            return n->getInfo();
    return nullptr;
}

// The list takes the image over and does not look for duplicates; getImage() returns the first one
// with a given name, so ask it before adding.
void zorGlobalRes::addImage(zorImageObject* image) { zorAppendOwned(images, image); }

// Looks for an equal cell to reuse. Cell size, filled rectangle and data length must agree, and
// then the bytes; without data or with length 0 the bytes are not compared. The length test comes
// before memcmp, so both buffers are compared over a length they share.
zorCell* zorGlobalRes::getCell(tagSIZE cellSize, tagSIZE fillRectSize, unsigned long dataLength,
                               const unsigned char* data)
{
    if (cells == nullptr)
        return nullptr;
    for (zorNode<zorCell>* n = cells->getFirst(); n; n = cells->getNext(n)) {
        zorCell* c = n->getInfo();
        if (c && c->getCellSize().cx == cellSize.cx && c->getCellSize().cy == cellSize.cy &&
            c->getFillRectWidth() == fillRectSize.cx && c->getFillRectHeight() == fillRectSize.cy &&
            c->getDataLength() == dataLength &&
            (data == nullptr || dataLength == 0 ||
             (c->getCellData() != nullptr && std::memcmp(c->getCellData(), data, dataLength) == 0)))
            return c;
    }
    return nullptr;
}

void zorGlobalRes::addCell(zorCell* cell) { zorAppendOwned(cells, cell); }

void zorGlobalRes::setDefaultFont(zorAFPFont* font) { zorUtils::takeOver(defaultFont, font); }

void zorGlobalRes::setMetainfoTagList(de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* list)
{
    // The replaced list is kept, not deleted, so pointers to its tags stay usable until
    // deleteTagLists(). Setting the current list again must not file it as an earlier one, or it
    // would be deleted twice.
    if (tags != nullptr && tags != list)
        earlierTags.push_back(tags);
    tags = list;
}

// Leaves both holders empty, so the destructor can call it again after deleteSpoolGlobalResList().
void zorGlobalRes::deleteTagLists()
{
    for (auto* list : earlierTags)
        delete list;
    earlierTags.clear();
    delete tags;
    tags = nullptr;
}

// --------------------------------------------------------------- lifecycle

void zorGlobalRes::releasePrintFileResources()
{
    // Only inline resources of these four kinds go. Fonts, code pages, medium maps and form
    // definitions stay, so the medium map cursor needs no reset.
    static const ListKey kinds[] = {KEY_OVERLAY, KEY_PAGESEGMENT, KEY_GOCA, KEY_OBJECTCONTAINER};
    for (ListKey k : kinds) {
        delete lists[k][zorResParser::SPOOL_LEVEL];
        lists[k][zorResParser::SPOOL_LEVEL] = nullptr;
        // The index points at the deleted list and must go with it; getResourceList() makes both
        // anew when needed.
        indexes[k][zorResParser::SPOOL_LEVEL].reset();
    }
}

// Empties both levels of every kind, not just the inline one, and invalidates resource pointers
// handed out earlier. The default font, the page definition and the code pages outside the lists
// are kept.
void zorGlobalRes::deleteSpoolGlobalResList()
{
    // The cursor points into a medium map list that is about to be deleted.
    mediumMapCursor = nullptr;
    for (int k = 0; k < KEY_COUNT; ++k)
        for (int level = 0; level < 2; ++level) {
            delete lists[k][level];
            lists[k][level] = nullptr;
            indexes[k][level].reset();
        }
    delete sfGlobalList;
    sfGlobalList = nullptr;
    delete cells;
    cells = nullptr;
    deleteTagLists();
    delete images;
    images = nullptr;
    // The aliases of the NOP records belong to the file that carried them.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Asking first avoids creating the mapper just to delete it.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_RESOURCENAMEMAPPER))
        pool->deleteInstance(zorGlobalDSPool::DS_RESOURCENAMEMAPPER);
}

// ------------------------------------------------------------------ listing

void zorGlobalRes::printShortForms()
{
    // The legend is written once in the life of this object, however many listings follow.
    if (legendPrinted)
        return;
    legendPrinted = true;
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    static const char* const kLegend[] = {
        "\r\n\r\nExpansion of shortforms used in Global Resource Listing:",
        "\r\n========================================================",
        "\r\nOLY:Overlay", "\r\nPSEG:Page Segment", "\r\nCDP:Code Page", "\r\nFDEF:Form Def",
        "\r\nMMAP:Medium Map", "\r\nIOB:Object Container", "\r\nCDF:Coded Font Name",
        "\r\nCHS:CharacterSet Name", "\r\nCFNT:Characterset Font", "\r\nXFNT:Coded Font",
        "\r\nFGID:Font Group Id", "\r\n(*):Resource not found\r\n"};
    for (const char* line : kLegend)
        log->log("%s", line);
}

void zorGlobalRes::printSpoolResourceInfo() { printResourceInfo(zorResParser::SPOOL_LEVEL); }
void zorGlobalRes::printProcessResourceInfo() { printResourceInfo(zorResParser::PROCESS_LEVEL); }

void zorGlobalRes::printResourceInfo(ResLocation level)
{
    // The upper 16 bits of the log level choose the kinds to list, one bit each. A mask of 0x50000
    // is 0x40000 plus 0x10000 and lists overlays and fonts.
    uint32_t mask = zorGlobalDSPool::getSingleton()->getLogStream()->getLogLevel();
    if ((mask & 0xFFFF0000u) == 0)
        return;
    if (mask & 0x10000)
        printResourceInfo(zorRes::RES_OVERLAY, level, nullptr);
    if (mask & 0x20000)
        printResourceInfo(zorRes::RES_PAGESEGMENT, level, nullptr);
    if (mask & 0x40000) {
        // Fonts live in two lists, and only the first letter of these names matters: C picks the
        // character sets, X the coded fonts.
        printResourceInfo(zorRes::RES_FONT, level, "C00001");
        printResourceInfo(zorRes::RES_FONT, level, "X00001");
    }
    if (mask & 0x80000)
        printResourceInfo(zorRes::RES_CODEPAGE, level, nullptr);
    if (mask & 0x100000)
        printResourceInfo(zorRes::RES_MEDIUMMAP, level, nullptr);
    if (mask & 0x200000)
        printResourceInfo(zorRes::RES_FORMDEF, level, nullptr);
    if (mask & 0x400000)
        printResourceInfo(zorRes::RES_OBJECTCONTAINER, level, nullptr);
}

void zorGlobalRes::printResourceInfo(ResType kind, ResLocation level, const char* name)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    if (kind == zorRes::RES_NONE) {
        log->logInfo("%s", "\r\nInvalid Resource Type \r\n");
        return;
    }
    zorLinkedList<zorRes>* list = getResourceList(kind, level, name);
    const char* label = zorRes::getTypeAsString(kind, name);
    // An absent kind is still reported, as "None", so the log shows that it was asked for.
    if (list == nullptr || list->getCount() == 0) {
        log->logInfo("\r\n%s:None", label);
        return;
    }
    std::string head = std::string(label) + ":";
    // The widths 7, 13 and 8 are left-aligned columns for the label, the name and the inline flag.
    log->logInfo("\r\n%-7s%-13s%-8s%s", head.c_str(), "Name", "Inline", "Attributes");
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n)) {
        char* text = n->getInfo() ? n->getInfo()->toString() : nullptr;
        if (text == nullptr)
            continue;
        log->log("%s", text);
        // toString() hands over an array, so each line is released here with delete[].
        delete[] text;
    }
}

void zorGlobalRes::setResPageDef(zorResPageDef* def)
{
    // Without this test, setting the current definition again would delete the very object that is
    // kept.
    if (def == pageDef)
        return;
    delete pageDef;
    pageDef = def;
}
