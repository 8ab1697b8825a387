// Font resolution of the resource pool (character set and code page pairs,
// FGID fonts, fonts of PDF input and of TrueType object containers) and the
// resource lists of scripts.
#include "zorGlobalRes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "zorAFPFont.h"
#include "zorArrayFontMapper.h"
#include "zorCodePage.h"
#include "zorFileFontMapper.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalZFM.h"
#include "zorIPSFontRepresentation.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorMappingDef.h"
#include "zorPage.h"
#include "zorResourceNameMapper.h"
#include "zorString.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {

zorIni* fontIni() { return zorGlobalDSPool::getSingleton()->getIni(); }
zorResourceNameMapper* mapper() { return zorGlobalDSPool::getSingleton()->getResourceNameMapper(); }

// A null name gives false. Only the name is upper-cased, so c must be passed as a capital letter.
// The cast keeps toupper defined for characters above 127.
bool fontNameStartsWith(const char* name, char c)
{
    return name != nullptr && std::toupper(static_cast<unsigned char>(name[0])) == c;
}

// The first eight characters with the second one as a wildcard.
std::string fontPattern(const char* name)
{
    // strnlen stops at the terminator, so shorter names are copied whole: "ABCDEFGHIJ" gives
    // "A?CDEFGH", "ABC" gives "A?C".
    std::string pattern(name, strnlen(name, 8));
    // A one-character name has no second character to replace and stays an exact pattern.
    if (pattern.size() >= 2)
        pattern[1] = '?';
    return pattern;
}

} // namespace

// ------------------------------------------------- character set and code page

bool zorGlobalRes::recordRoute(const char* cs, const char* cp, const char* csAlias, const char* cpAlias,
                               zorToviFontMetric** record)
{
    // True means that the font can be built from a stored metric record instead of a parsed
    // resource. Callers set the record to null beforehand, because it is written only once every
    // check here has passed.
    if (!fontIni()->isZFM())
        return false;
    // With ZORNOP the store is asked by alias names, otherwise by the names of the request. The
    // process flag below is read by the requested name in both cases.
    const char* metricName = fontIni()->isZORNOP() ? csAlias : cs;
    const char* metricCp = fontIni()->isZORNOP() ? cpAlias : cp;
    zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
    zorGlobalZFM* store = zorGlobalDSPool::getSingleton()->getGlobalZFM();
    // The null check has to come first: with ZORNOP a character set without an alias entry has no
    // metric name, and the route ends here.
    if (metricName == nullptr || def->getProcessFlag(cs) != 1 ||
        !store->doesFontMetricExist(metricName, metricCp))
        return false;
    *record = store->get(metricName);
    // The store can still return null here, so the pointer decides. A true result therefore
    // promises a usable record, which fontFromRecord dereferences unchecked.
    return *record != nullptr;
}

void zorGlobalRes::addToScriptList(zorRes* res, bool global)
{
    if (global)
        addResourceToSFGlobalList(res);
    else
        addResourceToSFDocumentList(res);
}

// Builds a font from its metric record alone, without parsing a resource. The pool or a script
// list takes the font over before it is filled, so the caller gets a pointer it must not delete.
zorAFPFont* zorGlobalRes::fontFromRecord(const char* cs, const char* cp, const char* csAlias,
                                         zorResourceAliasName* csEntry, zorToviFontMetric* record,
                                         bool script, bool global)
{
    zorAFPFont* font = new zorAFPFont(cs, cp);
    font->setFound(true);
    font->setCharSetFound(true);
    // Tells completeFont that a record exists already, so that it does not write one again for
    // this font.
    font->setFontMetricExist(true);
    font->setFontMetricRef(record);
    if (csAlias != nullptr) {
        font->setPhysicalName(csAlias);
        // Only a character set alias entry carries a list of alias fonts. For another kind of
        // entry the cast gives null and the list is left unset.
        if (auto* entry = dynamic_cast<zorCharSetAliasName*>(csEntry))
            font->setAliasNamesList(entry->getAliasFontList());
    }
    font->setInline(false);
    if (script)
        addToScriptList(font, global);
    else
        add(font);

    // Without a header the font is still returned and marked found, but it keeps its default
    // attributes and nothing is registered in the mapping definition.
    if (_zorFontMetricHeader* h = record->getHeader()) {
        font->setFontTypeFaceName(h->typeFaceName);
        font->setAfpFontName(h->typeFaceName);
        // The field has a fixed size and may fill it without a terminator, so the copy is bounded
        // by the field's length.
        std::string fgid(h->fgidName, strnlen(h->fgidName, sizeof h->fgidName));
        font->setFGIDName(fgid.c_str());
        font->setFontWeight(h->fontWeight);
        font->setBold(h->fontWeight);
        // The record keeps italic as text. Anything other than "on" leaves the font's flag as it
        // was constructed.
        if (zorString::compare(h->italic, "on", true))
            font->setItalic(true);
        font->setFontWidth(h->fontWidth);
        font->setRelativeMetricUnitBase(h->relativeMetric != 0);
        font->setNominalVerticalSize(h->height);
        font->setHeight(h->height);
        font->setFontResolution(h->resolution);
        font->setFigureSpaceIncrement(static_cast<uint16_t>(h->figureSpaceIncrement));
        if (auto* rep = dynamic_cast<zorIPSFontRepresentation*>(font->getIPFontRepresentation())) {
            // Only a representation of type 0 is adjusted: relative metrics mark it as an outline
            // font, fixed ones set the pattern technology id.
            if (rep->getType() == 0) {
                if (h->relativeMetric)
                    rep->setOutlineFont(true);
                else
                    rep->setPatTechId(5);
            }
        }
        zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
        // The entry is zeroed and each copy leaves out the last byte, so names that are too long
        // are cut but stay terminated.
        FOCA_CHARACTERSET* entry = new FOCA_CHARACTERSET();
        std::memset(entry, 0, sizeof *entry);
        std::strncpy(entry->charSetName, cs, sizeof entry->charSetName - 1);
        std::strncpy(entry->fgid, fgid.c_str(), sizeof entry->fgid - 1);
        entry->height = h->height;
        // A true result means the mapping definition has taken the entry over. On false it is
        // still ours and has to be deleted here.
        if (!def->checkAndAddCharacterSet(entry))
            delete entry;
        // The first font with an FGID defines its group. Later fonts with the same FGID find that
        // group and leave it unchanged.
        if (def->getFontGroup(fgid.c_str(), false) == nullptr) {
            tagFOCA_FONTGROUP* group = new tagFOCA_FONTGROUP();
            std::memset(group, 0, sizeof *group);
            std::strncpy(group->fgid, fgid.c_str(), sizeof group->fgid - 1);
            std::strncpy(group->logicalName, h->typeFaceName, sizeof group->logicalName - 1);
            // Style and weight may be null, which strncpy must not be given. The zeroed group then
            // keeps empty texts.
            if (font->getStyle())
                std::strncpy(group->style, font->getStyle(), sizeof group->style - 1);
            if (font->getFontWeight())
                std::strncpy(group->weight, font->getFontWeight(), sizeof group->weight - 1);
            group->italic = font->isItalic() ? 1 : 0;
            def->addFontGroup(group);
        }
    }
    // Runs after the registration above, so the mapping definition already knows this character
    // set and its group when the font is filled from it.
    fillFromMappingDef(font, 14);
    return font;
}

// Counterpart of fontFromRecord for code pages: the page is made from its name and the code page
// folder of the settings and marked found. The list it is added to takes it over.
zorCodePage* zorGlobalRes::recordCodePage(const char* cp, const char* cpAlias, bool script, bool global)
{
    zorCodePage* page = new zorCodePage(cp, fontIni()->getCodePagePath());
    page->setFound(true);
    page->setFontMetricExist(true);
    if (cpAlias != nullptr)
        page->setPhysicalName(cpAlias);
    page->setInline(false);
    if (script)
        addToScriptList(page, global);
    else
        add(page);
    fillAttrUsingName(page);
    page->mapCodePage(true);
    // Marks the page as done, so that fillSFGlobalResourcesWithMappingInfo does not map it a
    // second time.
    page->setMappingDefFilled(true);
    return page;
}

// Last step of both pair resolutions: it ties the code page to the font. With a null code page the
// font is marked as having none found and keeps its encoding.
void zorGlobalRes::completeFont(zorAFPFont* font, const char* cp, zorCodePage* codePage)
{
    font->setCodePageName(cp);
    font->setCodePageFound(codePage != nullptr && codePage->isFound());
    font->setMappedCodePage(codePage);
    if (codePage != nullptr)
        font->setEncoding(codePage->getEncoding());
    // Writes a metric record for a font that was really found but has no record yet. Placeholders
    // and FGID substitutes are not marked found, and fonts built from a record carry the flag, so
    // they are passed over.
    if (fontIni()->isZFM() && font->isFound() && !font->doesFontMetricExist() && codePage != nullptr) {
        // The name has to match the one recordRoute asks the store for: the physical name with
        // ZORNOP, the plain name otherwise.
        if (fontIni()->isZORNOP())
            font->checkAndWriteZFM(font->getPhysicalName(), codePage, "ZOR V1.1");
        else
            font->checkAndWriteZFM(font->getName(), codePage, nullptr);
    }
}

bool zorGlobalRes::startPair(const char* cs, const char* cp, _zorCSAndCPReference* pair, unsigned short flags,
                             zorResourceAliasName*& csEntry, const char*& csAlias)
{
    // Bit 1 of the flags asks for a font by FGID, and only then may the names be null. On a false
    // result the pair has not been touched.
    if (pair == nullptr || (!(flags & 1) && (cs == nullptr || cp == nullptr)))
        return false;
    // Cleared before any search, so that a caller returning early without a font leaves a pair of
    // nulls and not old pointers.
    pair->charSet = nullptr;
    pair->codePage = nullptr;
    csEntry = fontIni()->isZORNOP() ? mapper()->getAliasNameObject(cs, zorRes::RES_FONT) : nullptr;
    csAlias = csEntry ? csEntry->getAliasName() : nullptr;
    return true;
}

// Resolves the pair from the pool in a fixed order: a font already kept, then an FGID font if the
// flags ask for one, then a metric record, then the ordinary lookup. The code page follows by a
// path that depends on how the font was made.
void zorGlobalRes::getCharSetAndCodePage(const char* cs, const char* cp, _zorCSAndCPReference* pair,
                                         unsigned short flags, const char* fgid, int height, int width)
{
    zorResourceAliasName* csEntry = nullptr;
    const char* csAlias = nullptr;
    const char* cpAlias = nullptr;
    if (!startPair(cs, cp, pair, flags, csEntry, csAlias))
        return;
    zorAFPFont* font = dynamic_cast<zorAFPFont*>(getResource(cs, zorRes::RES_FONT, csAlias));
    bool fromRecord = false;
    if (font == nullptr) {
        zorToviFontMetric* record = nullptr;
        if (flags & 1) {
            font = dynamic_cast<zorAFPFont*>(createFGIDFont(cs, flags, fgid, height, width));
        } else {
            if (fontIni()->isZORNOP())
                cpAlias = mapper()->getAliasName(cp, zorRes::RES_CODEPAGE);
            if (recordRoute(cs, cp, csAlias, cpAlias, &record)) {
                font = fontFromRecord(cs, cp, csAlias, csEntry, record, false, false);
                // Remembered because the code page of such a font is not parsed either but built
                // from its name.
                fromRecord = true;
            } else {
                // The ordinary lookup may parse the resource or answer with a placeholder, so a
                // font that is not null need not be a found one.
                font = dynamic_cast<zorAFPFont*>(get(cs, zorRes::RES_FONT));
            }
        }
    }
    // Fonts that were filled on an earlier request are not filled again. Mask 255 has all eight
    // bits set, while fonts from a record were filled with 14 only.
    if (font != nullptr && !font->isMappingDefFilled())
        fillFromMappingDef(font, 255);
    if (font == nullptr)
        return;
    zorCodePage* codePage = nullptr;
    if (!fromRecord) {
        codePage = dynamic_cast<zorCodePage*>(get(cp, zorRes::RES_CODEPAGE));
    } else {
        if (fontIni()->isZORNOP() && cpAlias == nullptr)
            cpAlias = mapper()->getAliasName(cp, zorRes::RES_CODEPAGE);
        // The pool is asked before a page is built, so fonts that name the same code page share
        // one object.
        codePage = dynamic_cast<zorCodePage*>(getResource(cp, zorRes::RES_CODEPAGE, cpAlias));
        if (codePage == nullptr)
            codePage = recordCodePage(cp, cpAlias, false, false);
    }
    completeFont(font, cp, codePage);
    pair->charSet = font;
    pair->codePage = codePage;
}

// Without bit 1 this is the plain lookup. With it, only resources already kept are asked for,
// nothing is parsed under the name, and an FGID font is made when there is none.
zorRes* zorGlobalRes::getFont(const char* name, unsigned short flags, const char* fgid, int height, int width)
{
    if (!(flags & 1))
        return get(name, zorRes::RES_FONT);
    if (zorRes* r = getResource(name, zorRes::RES_FONT, nullptr))
        return r;
    return createFGIDFont(name, flags, fgid, height, width);
}

zorRes* zorGlobalRes::createFGIDFont(const char* name, unsigned short, const char* fgid, int height, int width)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorAFPFont* font = nullptr;
    // The mapper is fetched only if it exists already and has its file open. Otherwise, or if it
    // knows no font for the FGID, the built-in default font is used.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_FILEFONTMAPPER) && pool->getFileFontMapper()->isOpen())
        font = pool->getFileFontMapper()->fetchAfpFont(fgid, nullptr, width, height);
    if (font == nullptr)
        font = pool->getArrayFontMapper()->fetchAfpFont("DEFAULT", "DEFAULT");
    if (font == nullptr)
        return nullptr;
    // The substitute takes the requested name but is marked not found, which also keeps
    // completeFont from writing a metric record for it.
    font->setName(name);
    font->setFound(false);
    font->setInline(false);
    // Fonts are keyed by their name, so the fixed name selects the list here, whatever the font
    // itself is called. The list owns the font from then on.
    zorLinkedList<zorRes>* list = getResourceList(zorRes::RES_FONT, zorResParser::PROCESS_LEVEL, "C0000000");
    list->add(font);
    return font;
}

zorAFPFont* zorGlobalRes::getFontResource(const char* name, const char* typeface, const char* family,
                                          bool bold, bool italic, float size, bool addIt)
{
    zorLinkedList<zorRes>* list = getResourceList(zorRes::RES_FONT, zorResParser::SPOOL_LEVEL, name);
    zorRes* hit = getResourceFromList(name, zorRes::RES_FONT, list, nullptr);
    // The list search may also answer with a wildcard match: "ABCDEFGH" could return "AXCDEFGH".
    // Only a font of exactly this name is accepted.
    zorAFPFont* font = hit && zorString::compare(hit->getName(), name, true) ? dynamic_cast<zorAFPFont*>(hit) : nullptr;

    auto sizeAndSections = [size](zorAFPFont* f) {
        // The cast cuts the fraction: a size of 10.9 is stored as 10.
        f->setHeight(static_cast<int>(size));
        f->setOriginalFontHeight(static_cast<int>(size));
        zorGlobalDSPool::getSingleton()->getMappingDef();
        zorFileFontMapper* file = zorGlobalDSPool::getSingleton()->getFileFontMapper();
        // Without an open mapping file the font is not marked as filled, so a later step can still
        // do it.
        if (file->isOpen()) {
            file->fillFromMappingDef(f, 8);
            f->setMappingDefFilled(true);
        }
    };
    if (font != nullptr) {
        // A kept font is sized and mapped again only if it has no physical file for this size. A
        // size of zero or less leaves it unchanged.
        if (size > 0 && font->getPhysicalFileName(size) == nullptr)
            sizeAndSections(font);
        return font;
    }
    font = new zorAFPFont(ZOR_REP_PDF);
    font->setName(name);
    font->setAfpFontName(family);
    font->setFamilyName(family);
    font->setFontTypeFaceName(typeface);
    font->setBold(bold);
    font->setItalic(italic);
    sizeAndSections(font);
    // Inline fonts belong to the spool level, the level that is searched at the start of this
    // method.
    font->setInline(true);
    font->setType(zorRes::RES_FONT);
    font->setFound(true);
    // Without addIt no list holds the font, so the next call with the same name does not find it
    // and the caller is left with the only pointer.
    if (addIt)
        add(font);
    return font;
}

zorRes* zorGlobalRes::getDataObjectFont(const char* typeface, unsigned char kind, unsigned short height,
                                        unsigned short width)
{
    if (typeface == nullptr || (kind != 1 && kind != 2))
        return nullptr;
    char fontName[16];
    // Kind 1 with height 12 gives "F1TT000C", kind 2 with height 10 gives "F1TC000A". Four hex
    // digits hold any unsigned short, so the name has eight characters.
    std::snprintf(fontName, sizeof fontName, "F1T%c%04X", kind == 1 ? 'T' : 'C', height);
    zorRes* container = get(typeface, zorRes::RES_OBJECTCONTAINER);
    if (container == nullptr) {
        // The exception carries only a pointer, so the text must outlive this call. It lasts until
        // the next such error in the same thread, and a handler has to catch const char*.
        static thread_local char message[512];
        std::snprintf(message, sizeof message, "Data is not defined as object container for %s font (type=%s)",
                      typeface, kind == 1 ? "TTF" : "TTC");
        throw static_cast<const char*>(message);
    }
    // A TrueType font the page names but does not carry is a resident one:
    // its file in the font folder of the settings, else the system's font
    // of its name ("Arial Bold": the family's bold face, or the family that
    // stands for it).
    std::string resident;
    if (!container->isFound()) {
        char metrics[zorVisitor::FONT_FILE_NAME_SIZE] = "";
        char program[zorVisitor::FONT_FILE_NAME_SIZE] = "";
        ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
        // The system fonts are searched only if the first search finds nothing or finds a file
        // that is not TrueType. If both fail, the resident name stays empty.
        if ((zorVisitor::findFontFileInPlaces(nullptr, typeface, false, false, nullptr, metrics, program, true, true,
                                              &type, false) == 1 &&
             type == ZOR_FONT_TRUETYPE) ||
            zorVisitor::findSystemFontFile(typeface, false, false, metrics, program, &type) == 1)
            resident = program;
    }
    // The font goes to the level of its container: spool for an inline one, process otherwise.
    zorLinkedList<zorRes>* list = getResourceList(
        zorRes::RES_FONT, container->isInline() ? zorResParser::SPOOL_LEVEL : zorResParser::PROCESS_LEVEL,
        "C0000000");
    // The font name holds only the kind and the height: the container tells
    // the fonts of two containers apart, so each gets its own program.
    zorAFPFont* patternHit = nullptr;
    std::string pattern = fontPattern(fontName);
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n)) {
        zorAFPFont* f = dynamic_cast<zorAFPFont*>(n->getInfo());
        if (f == nullptr || f->getFontData() != container || f->getName() == nullptr)
            continue;
        // An exact name ends the search at once. A pattern match is only noted, and a later one
        // replaces it, so the last one wins, as in the pool's other font lookups.
        if (zorString::compare(f->getName(), fontName, true))
            return f;
        if (zorString::isLike(f->getName(), pattern.c_str(), '*', '?', true))
            patternHit = f;
    }
    if (patternHit != nullptr)
        return patternHit;
    zorAFPFont* font = new zorAFPFont();
    font->setName(fontName);
    font->setFontTypeFaceName(typeface);
    // Sizes arrive in points and are stored in tenths: 12 becomes 120.
    font->setHeight(height * 10);
    font->setWidth(width * 10);
    // The flag follows the container. A resident file found above does not turn the font into a
    // found one.
    font->setFound(container->isFound());
    font->setInline(container->isInline());
    font->setDataObject(true);
    font->setFontData(container);
    font->setResidentFontFile(resident.c_str());
    list->add(font);
    return font;
}

// ---------------------------------------------------------- script lists

zorRes* zorGlobalRes::findInSFList(zorLinkedList<zorRes>* list, const char* name, ResType kind)
{
    if (name == nullptr || kind == zorRes::RES_NONE || list == nullptr || list->getCount() == 0)
        return nullptr;
    // Other kinds are not searched for in script lists. As only the name decides below, callers
    // must cast the result and expect null when it is of another class.
    if (kind != zorRes::RES_FONT && kind != zorRes::RES_CODEPAGE)
        return nullptr;
    // The kind of the listed resources is not compared.
    return findByRule(list, name, kind == zorRes::RES_FONT);
}

zorRes* zorGlobalRes::getResourceFromSFGlobalList(const char* name, ResType kind)
{
    return findInSFList(sfGlobalList, name, kind);
}

zorRes* zorGlobalRes::getResourceFromSFDocumentList(const char* name, ResType kind)
{
    return findInSFList(sfDocumentList, name, kind);
}

zorRes* zorGlobalRes::findFontResource(const char* name, bool fromScriptLists)
{
    if (!fromScriptLists)
        return get(name, zorRes::RES_FONT);
    // Unlike the pool lookup, this path neither parses nor creates a placeholder, so null is a
    // normal answer.
    zorRes* found = getResourceFromSFGlobalList(name, zorRes::RES_FONT);
    return found != nullptr ? found : getResourceFromSFDocumentList(name, zorRes::RES_FONT);
}

namespace {

void appendWithId(zorLinkedList<zorRes>*& list, zorRes* res, int idBase)
{
    // Null is ignored, so a creation that failed can be passed on without a check by the caller.
    if (res == nullptr)
        return;
    res->setInline(false);
    // The id is the length of the list before the append plus the base: the first global resource
    // gets 1001, the fourth 1004. A list that does not exist yet counts as empty.
    res->setId((list ? list->getCount() : 0) + idBase);
    zorAppendOwned(list, res);
}

} // namespace

void zorGlobalRes::addResourceToSFGlobalList(zorRes* res) { appendWithId(sfGlobalList, res, 1001); }
void zorGlobalRes::addResourceToSFDocumentList(zorRes* res) { appendWithId(sfDocumentList, res, 501); }

void zorGlobalRes::addPageToSFGlobalList(zorPage* page) { zorAppendOwned(sfPageList, page); }

zorPage* zorGlobalRes::getPageFromSFGlobalList(unsigned int, const char*)
{
    return nullptr;
}

void zorGlobalRes::resetSFDocumentList()
{
    if (sfDocumentList == nullptr)
        return;
    zorNode<zorRes>* prev = nullptr;
    zorNode<zorRes>* n = sfDocumentList->getFirst();
    while (n != nullptr) {
        // Fetched before the removal, because the node may be gone afterwards.
        zorNode<zorRes>* next = sfDocumentList->getNext(n);
        // Resources with a reference count below one go, as do empty nodes. The predecessor moves
        // on only past kept nodes: with counts 0, 2, 0 the first is removed with no predecessor
        // and the third with the second as its predecessor.
        if (n->getInfo() == nullptr || n->getInfo()->getReferenceCount() < 1)
            sfDocumentList->remove(prev, n);
        else
            prev = n;
        n = next;
    }
}

zorAFPFont* zorGlobalRes::getCodedFont(const char* name, _zorCSAndCPReference* pair, bool global)
{
    if (name == nullptr)
        return nullptr;
    if (pair != nullptr) {
        pair->charSet = nullptr;
        pair->codePage = nullptr;
    }
    zorLinkedList<zorRes>* list = global ? sfGlobalList : sfDocumentList;
    zorAFPFont* font = dynamic_cast<zorAFPFont*>(findInSFList(list, name, zorRes::RES_FONT));
    if (font != nullptr) {
        if (pair != nullptr) {
            // For a listed font the pair is only looked up, in the same list. A part that is not
            // there stays null and is not created.
            pair->charSet = dynamic_cast<zorAFPFont*>(findInSFList(list, font->getCharacterSetName(), zorRes::RES_FONT));
            pair->codePage = dynamic_cast<zorCodePage*>(findInSFList(list, font->getCodePageName(), zorRes::RES_FONT));
        }
        return font;
    }
    // Passing false keeps the font out of the pool, because the script list is to own it. The same
    // holds for the placeholder made when parsing fails.
    font = dynamic_cast<zorAFPFont*>(parseExternalResource(name, zorRes::RES_FONT, false));
    if (font == nullptr)
        font = dynamic_cast<zorAFPFont*>(createResource(name, zorRes::RES_FONT, nullptr, false));
    if (font == nullptr)
        return nullptr;
    addToScriptList(font, global);
    // The pair is optional for the caller, but the code page is needed below in any case, so a
    // local pair stands in.
    _zorCSAndCPReference local = {nullptr, nullptr};
    _zorCSAndCPReference* target = pair ? pair : &local;
    // With flags 0 both names are required. If the font lacks one, the call returns at once, and
    // the cleared pair gives a null mapped code page.
    getCharSetAndCodePage2(font->getCharacterSetName(), font->getCodePageName(), target, 0, nullptr, 0, 0, global);
    font->setMappedCodePage(target->codePage);
    return font;
}

// Same resolution as getCharSetAndCodePage, but on a script list: what is missing is parsed or
// created without the pool and added to that list. No FGID font is made here.
void zorGlobalRes::getCharSetAndCodePage2(const char* cs, const char* cp, _zorCSAndCPReference* pair,
                                          unsigned short flags, const char*, int, int, bool global)
{
    zorResourceAliasName* csEntry = nullptr;
    const char* csAlias = nullptr;
    if (!startPair(cs, cp, pair, flags, csEntry, csAlias))
        return;
    const char* cpAlias = fontIni()->isZORNOP() ? mapper()->getAliasName(cp, zorRes::RES_CODEPAGE) : nullptr;
    // Has to be a reference: the list may still be null here and come into being when the font is
    // added, and the code page search below must see it.
    zorLinkedList<zorRes>*& list = global ? sfGlobalList : sfDocumentList;
    zorAFPFont* font = dynamic_cast<zorAFPFont*>(findInSFList(list, cs, zorRes::RES_FONT));
    bool fromRecord = false;
    if (font == nullptr && cs != nullptr) {
        zorToviFontMetric* record = nullptr;
        if (recordRoute(cs, cp, csAlias, cpAlias, &record)) {
            font = fontFromRecord(cs, cp, csAlias, csEntry, record, true, global);
            fromRecord = true;
        } else {
            font = dynamic_cast<zorAFPFont*>(parseExternalResource(cs, zorRes::RES_FONT, false));
            if (font == nullptr)
                font = dynamic_cast<zorAFPFont*>(createResource(cs, zorRes::RES_FONT, csAlias, false));
            if (font != nullptr)
                addToScriptList(font, global);
        }
    }
    // The pair was cleared by startPair, so the caller sees null for both parts, even if the code
    // page could have been found.
    if (font == nullptr)
        return;
    if (!font->isMappingDefFilled())
        fillFromMappingDef(font, 255);
    zorCodePage* codePage = dynamic_cast<zorCodePage*>(findInSFList(list, cp, zorRes::RES_CODEPAGE));
    if (codePage == nullptr && cp != nullptr) {
        if (fromRecord) {
            codePage = recordCodePage(cp, cpAlias, true, global);
        } else {
            codePage = dynamic_cast<zorCodePage*>(parseExternalResource(cp, zorRes::RES_CODEPAGE, false));
            if (codePage != nullptr) {
                fillAttrUsingName(codePage);
                // With no mapping file open the page stays unmarked, so
                // fillSFGlobalResourcesWithMappingInfo can still map one in the global list later.
                if (zorGlobalDSPool::getSingleton()->getFileFontMapper()->isOpen()) {
                    codePage->mapCodePage(true);
                    codePage->setMappingDefFilled(true);
                }
            } else {
                codePage = dynamic_cast<zorCodePage*>(createResource(cp, zorRes::RES_CODEPAGE, cpAlias, false));
            }
            // Only parsed or created pages are added here, since recordCodePage has already added
            // its own.
            addToScriptList(codePage, global);
        }
    }
    completeFont(font, cp, codePage);
    pair->charSet = font;
    pair->codePage = codePage;
}

// Catches up on global script resources that were made while no mapping file was open. Resources
// already marked are skipped, so repeated calls do no work twice.
void zorGlobalRes::fillSFGlobalResourcesWithMappingInfo()
{
    zorFileFontMapper* file = zorGlobalDSPool::getSingleton()->getFileFontMapper();
    if (sfGlobalList == nullptr || !file->isOpen())
        return;
    for (zorNode<zorRes>* n = sfGlobalList->getFirst(); n; n = sfGlobalList->getNext(n)) {
        zorRes* r = n->getInfo();
        if (r == nullptr)
            continue;
        if (r->getType() == zorRes::RES_FONT) {
            zorAFPFont* font = dynamic_cast<zorAFPFont*>(r);
            if (font == nullptr || r->getName() == nullptr || font->isMappingDefFilled())
                continue;
            // The first letter selects what is filled: mask 1 for names with X, 14 for names with
            // C, the mask fontFromRecord uses too.
            if (fontNameStartsWith(r->getName(), 'X'))
                file->fillFromMappingDef(font, 1);
            else if (fontNameStartsWith(r->getName(), 'C'))
                file->fillFromMappingDef(font, 14);
            // Also set for names with another first letter, which get nothing from the file, so
            // that they are not looked at again.
            font->setMappingDefFilled(true);
        } else if (r->getType() == zorRes::RES_CODEPAGE) {
            zorCodePage* cp = dynamic_cast<zorCodePage*>(r);
            if (cp && !cp->isMappingDefFilled()) {
                cp->mapCodePage(true);
                cp->setMappingDefFilled(true);
            }
        }
    }
}
