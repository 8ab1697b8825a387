/*
 * Holds one font's names, attributes, widths, used characters and files, and derives widths and
 * glyph ids from them. Style and size live in a representation object, which setters create when
 * absent and getters require; FOCA attributes need an AFP or PDF one. Widths come from joining the
 * font's character maps with a code page, and are shared through the global metric store. Glyph
 * ids come from the font resource's encoding tables. The font deletes its names, lists, width
 * arrays and resources, but not its character maps, mapped code page or metric record.
 */
#include "zorAFPFont.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "ResFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorAliasFont.h"
#include "zorCodePage.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorFileFontMapper.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorGlobalZFM.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappingDef.h"
#include "zorOutlineTrueType.h"
#include "zorResObjectContainer.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"
#include "zorVisitor.h"
#include "zorZFMVisitor.h"

namespace {

// Maps the four right-angle orientations to the array index used by charMaps and charWidths. Any
// other angle, 360 and -90 included, gives -1, which callers must test before indexing.
int slotOf(int orientation)
{
    switch (orientation) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return -1;
    }
}

const char* yesNo(bool b) { return b ? "Yes" : "No"; }
const char* orNull(const char* t) { return t ? t : "NULL"; }
// An empty text becomes null, so entries filled through it have one form of "no name" instead of
// two.
char* nonEmptyCopy(const char* t) { return t && *t ? zorUtils::copyText(static_cast<char*>(nullptr), t) : nullptr; }

} // namespace

// Each constructor calls this first, because the setters that follow free or replace the old
// pointer and so need it to be null or valid. It must not run again on a used font, as it
// overwrites owned pointers without freeing them.
void zorAFPFont::init()
{
    codedFontName = nullptr;
    resFont = nullptr;
    codePageName = nullptr;
    // A font starts with an AFP representation, so attribute getters work before any attribute is
    // set.
    representation = new zorAFPFontRepresentation();
    usedChars = nullptr;
    aliases = nullptr;
    mergable = true;
    mappingDefFilled = false;
    charSetFound = codePageFound = codedFontFound = false;
    originalHeight = 100;
    pcFontFound = 0;
    fontMetricExist = false;
    pcFontName = familyName = nullptr;
    embedded = false;
    mappedCodePage = nullptr;
    for (int i = 0; i < 4; ++i) {
        charMaps[i] = nullptr;
        charWidths[i] = nullptr;
    }
    handles = nullptr;
    fontMetricRef = nullptr;
    pfbFileName = nullptr;
    referenced = false;
    fontType = FONT_TYPE_UNKNOWN;
    fontFlags = 0;
    // The encoding is a heap copy rather than a literal because setEncoding and the destructor
    // treat it as owned memory.
    encoding = zorUtils::copyText(static_cast<char*>(nullptr), "ANSI");
    physicalFileNames = nullptr;
    tempFiles = nullptr;
    fontResource = nullptr;
    dataObject = false;
    fontData = nullptr;
    setType(RES_FONT);
}

zorAFPFont::zorAFPFont()
{
    init();
}

zorAFPFont::zorAFPFont(const char* cf)
{
    init();
    setCodedFontName(cf);
    setName(cf);
}

// The font goes by its character set name. codedFontName stays null, which makes toString leave
// out the CHS and CDP rows.
zorAFPFont::zorAFPFont(const char* cs, const char* cp)
{
    init();
    setCharacterSetName(cs);
    setCodePageName(cp);
    setName(cs);
}

zorAFPFont::zorAFPFont(ZOR_REP_TYPE repType)
{
    init();
    // init has already created an AFP representation, so it is deleted before the requested one
    // takes its place.
    delete representation;
    // The cast gives the branches of the conditional a common type. A type other than AFP or PDF
    // leaves the font without a representation, and attribute getters then throw until a setter
    // creates one or setIPFontRepresentation supplies it.
    representation = repType == ZOR_REP_AFP   ? static_cast<zorFontRepresentation*>(new zorAFPFontRepresentation())
                     : repType == ZOR_REP_PDF ? new zorPDFFontRepresentation()
                                              : nullptr;
}

zorAFPFont::~zorAFPFont()
{
    delete[] codedFontName;
    delete[] codePageName;
    // The slots own their arrays, whether copied or taken over by setCharacterWidth. The character
    // maps are only borrowed and are not released here.
    for (unsigned short*& w : charWidths)
        delete[] w;
    delete usedChars;
    delete[] pcFontName;
    delete[] familyName;
    delete handles;
    delete[] pfbFileName;
    delete representation;
    delete aliases;
    delete[] encoding;
    delete resFont;
    // The files are removed while tempFiles still holds their names; with the list deleted first,
    // nothing would be left to find them by.
    deleteTempFontFiles();
    delete tempFiles;
    delete fontResource;
    delete physicalFileNames;
}

// ---------------------------------------------------------- representation

void zorAFPFont::setIPFontRepresentation(zorFontRepresentation* r)
{
    zorUtils::takeOver(representation, r);
}

bool zorAFPFont::isAFPFont() const { return representation && representation->getType() == ZOR_REP_AFP; }
bool zorAFPFont::isPDFFont() const { return representation && representation->getType() == ZOR_REP_PDF; }

// Used by the getters: reading from a font without a representation raises an exception instead of
// returning a made-up value.
zorFontRepresentation* zorAFPFont::rep() const
{
    if (representation == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_AFP_FONT,
                               zorException::SEVERITY_ERROR, true);
    return representation;
}

// Used by the setters: a missing representation is created as an AFP one, so setting a value does
// not throw for want of one. An existing representation is kept, whatever its type.
zorFontRepresentation* zorAFPFont::writableRep()
{
    if (representation == nullptr)
        representation = new zorAFPFontRepresentation();
    return representation;
}

// The type is tested before the cast, since only the AFP and PDF representations are treated as
// FOCA holders. Another type gives null, while a missing representation still throws through rep.
zorIPSFontRepresentation* zorAFPFont::focaRep() const
{
    zorFontRepresentation* r = rep();
    return r->getType() == ZOR_REP_AFP || r->getType() == ZOR_REP_PDF ? static_cast<zorIPSFontRepresentation*>(r)
                                                                       : nullptr;
}

// Differs from focaRep only when there is no representation: one is created here, and being AFP it
// is accepted. Null therefore means that a representation of another type is in place.
zorIPSFontRepresentation* zorAFPFont::writableFocaRep()
{
    zorFontRepresentation* r = writableRep();
    return r->getType() == ZOR_REP_AFP || r->getType() == ZOR_REP_PDF ? static_cast<zorIPSFontRepresentation*>(r)
                                                                       : nullptr;
}

// Attributes of any representation: a setter makes sure there is one.
#define ANY_ATTRIBUTE(Type, setter, getter, repSetter, repGetter)                                   \
    void zorAFPFont::setter(Type v) { writableRep()->repSetter(v); }                                \
    Type zorAFPFont::getter() const { return rep()->repGetter(); }
// After a setter has run, the getter cannot throw for a missing representation, because the setter
// has created it. The underline pair differs in spelling between the font and its representation,
// which is why the macro takes both sets of names.
ANY_ATTRIBUTE(bool, setItalic, isItalic, setItalic, isItalic)
ANY_ATTRIBUTE(bool, setLight, isLight, setLight, isLight)
ANY_ATTRIBUTE(bool, setUnderline, isUnderline, setUnderLine, isUnderLine)
ANY_ATTRIBUTE(bool, setHollow, isHollow, setHollow, isHollow)
ANY_ATTRIBUTE(bool, setStrikeOver, isStrikeOver, setStrikeOver, isStrikeOver)
ANY_ATTRIBUTE(int, setFontResolution, getFontResolution, setFontResolution, getFontResolution)
ANY_ATTRIBUTE(int, setHeight, getHeight, setHeight, getHeight)
ANY_ATTRIBUTE(int, setWidth, getWidth, setWidth, getWidth)
#undef ANY_ATTRIBUTE

void zorAFPFont::setBold(bool b) { writableRep()->setBold(b); }
bool zorAFPFont::isBold() const { return rep()->isBold(); }
void zorAFPFont::setFontTypeFaceName(const char* t) { writableRep()->setFontTypeFaceName(t); }
char* zorAFPFont::getFontTypeFaceName() const { return rep()->getFontTypeFaceName(); }

// FOCA attributes: only AFP and PDF representations hold them.
template <class T> static T noValue() { return T(); }
// On a representation that is neither AFP nor PDF the setter drops the value and the getter gives
// zero, false or null. Code that sets such an attribute can therefore not count on reading it
// back.
#define FOCA_ATTRIBUTE(Type, setter, getter, repSetter, repGetter)                                  \
    void zorAFPFont::setter(Type v)                                                                \
    {                                                                                               \
        if (zorIPSFontRepresentation* r = writableFocaRep())                                        \
            r->repSetter(v);                                                                        \
    }                                                                                               \
    Type zorAFPFont::getter() const                                                                 \
    {                                                                                               \
        zorIPSFontRepresentation* r = focaRep();                                                    \
        return r ? static_cast<Type>(r->repGetter()) : noValue<Type>();                                      \
    }
// Text attributes are generated with const char* so that setter and getter share one type. The
// functions after the macro give the same pointers as char*.
FOCA_ATTRIBUTE(const char*, setCharacterSetName, getCharacterSetNameText, setCharacterSetName, getCharacterSetName)
FOCA_ATTRIBUTE(const char*, setStyle, getStyleText, setStyle, getStyle)
FOCA_ATTRIBUTE(const char*, setFontWeight, getFontWeightText, setFontWeight, getFontWeight)
FOCA_ATTRIBUTE(const char*, setFontWidth, getFontWidthText, setFontWidth, getFontWidth)
FOCA_ATTRIBUTE(const char*, setFGIDName, getFGIDNameText, setFGIDName, getFGIDName)
FOCA_ATTRIBUTE(uint16_t, setNominalVerticalSize, getNominalVerticalSize, setNominalVerticalSize, getNominalVerticalSize)
FOCA_ATTRIBUTE(uint16_t, setNominalHorizontalSize, getNominalHorizontalSize, setNominalHorizontalSize, getNominalHorizontalSize)
FOCA_ATTRIBUTE(uint16_t, setFGID, getFGID, setFontGlobalId, getFontGlobalId)
FOCA_ATTRIBUTE(bool, setRelativeMetricUnitBase, isRelativeMetricUnitBase, setRelativeMetricUnitBase, isRelativeMetricUnitBase)
FOCA_ATTRIBUTE(bool, setOutlineFont, isOutlineFont, setOutlineFont, isOutlineFont)
FOCA_ATTRIBUTE(int, setFigureSpaceIncrement, getFigureSpaceIncrement, setFigureSpaceIncrement, getFigureSpaceIncrement)
FOCA_ATTRIBUTE(uint16_t, setCharRotation, getCharRotation, setCharRotation, getCharRotation)
#undef FOCA_ATTRIBUTE

char* zorAFPFont::getCharacterSetName() const { return const_cast<char*>(getCharacterSetNameText()); }
// The pointer is the one the representation returns, not a copy made here, so the caller must not
// free it.
char* zorAFPFont::getStyle() const { return const_cast<char*>(getStyleText()); }
char* zorAFPFont::getFontWeight() const { return const_cast<char*>(getFontWeightText()); }
char* zorAFPFont::getFontWidth() const { return const_cast<char*>(getFontWidthText()); }
char* zorAFPFont::getFGIDName() const { return const_cast<char*>(getFGIDNameText()); }

// Other representations keep the AFP font name as their own name.
void zorAFPFont::setAfpFontName(const char* t)
{
    // writableFocaRep has made sure of a representation by the time the else branch runs, so it is
    // used there without a test.
    if (zorIPSFontRepresentation* r = writableFocaRep())
        r->setAfpFontName(t);
    else
        representation->setName(t);
}

char* zorAFPFont::getAfpFontName() const
{
    // focaRep throws when there is no representation, so the fallback to the representation's own
    // name needs no null test.
    zorIPSFontRepresentation* r = focaRep();
    return r ? r->getAfpFontName() : representation->getName();
}

void zorAFPFont::setBold(const char* weight)
{
    // Takes a weight text instead of a flag and leaves its reading to the representation;
    // representations other than AFP and PDF ignore the call.
    if (zorIPSFontRepresentation* r = writableFocaRep())
        r->setBold(weight);
}

void zorAFPFont::setLight(const char* weight)
{
    if (zorIPSFontRepresentation* r = writableFocaRep())
        r->setLight(weight);
}

// ------------------------------------------------------------- plain values

void zorAFPFont::setCodedFontName(const char* t) { codedFontName = zorUtils::copyText(codedFontName, t); }
void zorAFPFont::setCodePageName(const char* t) { codePageName = zorUtils::copyText(codePageName, t); }
void zorAFPFont::setPCFontName(const char* t) { pcFontName = zorUtils::copyText(pcFontName, t); }
void zorAFPFont::setFamilyName(const char* t) { familyName = zorUtils::copyText(familyName, t); }
void zorAFPFont::setPFBFileName(const char* t) { pfbFileName = zorUtils::copyText(pfbFileName, t); }
void zorAFPFont::setEncoding(const char* t) { encoding = zorUtils::copyText(encoding, t); }
// The font becomes the owner of what is passed and deletes it in its destructor, so the caller
// must hand over a heap object and not delete it. The two setters that follow work the same way.
void zorAFPFont::setResFont(zor::ResFont* f) { zorUtils::takeOver(resFont, f); }
void zorAFPFont::setFontResource(de::tovi::ips::FontResource* r) { zorUtils::takeOver(fontResource, r); }
void zorAFPFont::setFontHandleList(zorLinkedList<zorFontHandle>* list) { zorUtils::takeOver(handles, list); }

void zorAFPFont::addFontHandle(zorFontHandle* handle)
{
    zorAppendOwned(handles, handle);
}

// Finds the first handle made for the font's present height, width and character rotation together
// with the given rotation, underline, code page and typeface. After a change of size the older
// handles stay in the list but no longer match. The sizes are read only once a handle exists, so a
// font without handles gives null even when it has no representation.
zorFontHandle* zorAFPFont::getFontHandle(unsigned short rotation, bool underline,
                                         const char* codePageName, const char* typeFaceName)
{
    if (handles == nullptr || handles->getCount() == 0)
        return nullptr;
    int height = getHeight();
    int width = getWidth();
    unsigned short charRotation = getCharRotation();
    for (zorNode<zorFontHandle>* n = handles->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorFontHandle* h = n->getInfo();
        if (h != nullptr &&
            h->isMatching(underline, height, width, rotation, charRotation, typeFaceName, codePageName))
            return h;
    }
    return nullptr;
}

void zorAFPFont::setSFFontName(const char* name)
{
    // The name is stored before the mapper gets the font, so that the mapper works on a font that
    // already carries the new name.
    setAfpFontName(name);
    if (zorFileFontMapper* file = zorGlobalDSPool::getSingleton()->getFileFontMapper())
        file->fillFromMappingDef(this, 8);
}

void zorAFPFont::setMappedCodePage(const char* name)
{
    // A null name keeps the current code page. A name that is not found, or whose resource is not
    // a code page, sets the pointer to null through the dynamic_cast.
    if (name != nullptr)
        mappedCodePage = dynamic_cast<zorCodePage*>(
            zorGlobalDSPool::getSingleton()->getGlobalRes()->get(name, RES_CODEPAGE));
}

// Looks the code page up on first use from codePageName. A failed lookup is repeated at the next
// call, since the pointer is still null; a successful one is held until setMappedCodePage is
// called again.
zorCodePage* zorAFPFont::getMappedCodePage()
{
    if (mappedCodePage == nullptr && codePageName != nullptr)
        setMappedCodePage(codePageName);
    return mappedCodePage;
}

// ----------------------------------------------------- maps and widths

void zorAFPFont::setCharacterMap(_zorCharacterMap* map, int orientation)
{
    // Only the pointer is stored and the destructor does not free it, so the map must outlive its
    // use by this font. Orientations other than 0, 90, 180 and 270 are ignored.
    int slot = slotOf(orientation);
    if (slot >= 0)
        charMaps[slot] = map;
}

_zorCharacterMap* zorAFPFont::getCharacterMap(int orientation) const
{
    int slot = slotOf(orientation);
    return slot >= 0 ? charMaps[slot] : nullptr;
}

// With copy set, the caller keeps its array, which must hold WIDTH_COUNT entries. Without it the
// font takes the array over and later frees it with delete[], so it must come from new[].
void zorAFPFont::setCharacterWidth(unsigned short* widths, int orientation, bool copy)
{
    int slot = slotOf(orientation);
    if (slot < 0)
        return;
    // The slot is emptied before the new widths are looked at, so a null argument clears the
    // orientation. The argument must not be the array that the slot already holds.
    delete[] charWidths[slot];
    charWidths[slot] = nullptr;
    if (widths == nullptr)
        return;
    if (copy) {
        charWidths[slot] = new unsigned short[_zorCharWidthArray::WIDTH_COUNT];
        std::memcpy(charWidths[slot], widths, _zorCharWidthArray::WIDTH_COUNT * sizeof(unsigned short));
    } else {
        charWidths[slot] = widths;
    }
}

unsigned short* zorAFPFont::getCharacterWidth(int orientation) const
{
    int slot = slotOf(orientation);
    return slot >= 0 ? charWidths[slot] : nullptr;
}

// ------------------------------------------------------------------ aliases

void zorAFPFont::setAliasNamesList(zorLinkedList<zorAliasFont>* list)
{
    // Passing the font's own list must change nothing; going on would delete the list and then
    // read it.
    if (list == aliases)
        return;
    delete aliases;
    aliases = nullptr;
    if (list == nullptr || list->getCount() == 0)
        return;
    // Each alias is rebuilt from its name and PFB name into a list of the font's own, so the
    // caller's list stays independent. A null or empty list leaves the font without aliases.
    aliases = new zorLinkedList<zorAliasFont>(true);
    for (zorNode<zorAliasFont>* n = list->getFirst(); n; n = list->getNext(n))
        if (n->getInfo())
            aliases->add(new zorAliasFont(n->getInfo()->getName(), n->getInfo()->getPFBName()));
}

void zorAFPFont::addAliasName(const char* name, const char* pfbName)
{
    if (name != nullptr)
        zorAppendOwned(aliases, new zorAliasFont(name, pfbName));
}

// ----------------------------------------------------- physical font files

tagZOR_PHYSICAL_FONT_FILE_NAME* zorAFPFont::setPhysicalFileName(
    float size, const char* codedFont, const char* characterSet, const char* codePage,
    const char* codedFontPhysical, const char* characterSetPhysical, const char* codePagePhysical,
    zorCodePage* codePageResource, zorAFPFont* characterSetFont, unsigned char mappingKind, bool flag)
{
    // An entry found for this size is overwritten, so a second call for the same size updates it
    // rather than adding another. For Type 3 fonts the first entry is reused whatever the size.
    tagZOR_PHYSICAL_FONT_FILE_NAME* e = getPhysicalFileName(size);
    if (e == nullptr) {
        e = new tagZOR_PHYSICAL_FONT_FILE_NAME();
        addPhysicalFileName(e);
    }
    // The two arrays are matched by position: a name added to one needs its value at the same
    // place in the other, and the loop's count must follow.
    char** texts[] = {&e->codedFontName, &e->charSetName, &e->codePageName,
                      &e->codedFontPhysicalName, &e->charSetPhysicalName, &e->codePagePhysicalName};
    const char* values[] = {codedFont, characterSet, codePage, codedFontPhysical, characterSetPhysical,
                            codePagePhysical};
    for (int i = 0; i < 6; ++i) {
        // The old text is freed before its replacement is stored. A new entry was
        // value-initialised, so its first pass deletes null pointers, which does nothing.
        delete[] *texts[i];
        *texts[i] = nonEmptyCopy(values[i]);
    }
    e->size = size;
    // The code page and base font are stored as plain pointers and nothing is copied, so the
    // objects behind them must outlive the use of the entry.
    e->codePage = codePageResource;
    e->baseFont = characterSetFont;
    e->mappingKind = mappingKind;
    e->flag = flag;
    return e;
}

void zorAFPFont::addPhysicalFileName(tagZOR_PHYSICAL_FONT_FILE_NAME* entry)
{
    zorAppendOwned(physicalFileNames, entry);
}

tagZOR_PHYSICAL_FONT_FILE_NAME* zorAFPFont::getPhysicalFileName(float size) const
{
    if (!physicalFileNames || !physicalFileNames->getFirst())
        return nullptr;
    // A Type 3 font is served by its first entry for each size asked for, so later entries are not
    // reached through this lookup.
    if (fontType == FONT_TYPE_TYPE3)
        return physicalFileNames->getFirst()->getInfo();
    for (zorNode<tagZOR_PHYSICAL_FONT_FILE_NAME>* n = physicalFileNames->getFirst(); n;
         n = physicalFileNames->getNext(n)) {
        tagZOR_PHYSICAL_FONT_FILE_NAME* e = n->getInfo();
        // Sizes are compared after cutting off the fraction: 10.2 and 10.9 share an entry, while
        // 9.9 and 10.0 do not. setPhysicalFileName then leaves the latest exact size in the shared
        // entry.
        if (e && static_cast<long>(e->size) == static_cast<long>(size))
            return e;
    }
    return nullptr;
}

// ------------------------------------------------------- used characters

void zorAFPFont::addCodePageUsedChar(tagCODEPAGE_USEDCHAR* record)
{
    zorAppendOwned(usedChars, record);
}

tagCODEPAGE_USEDCHAR* zorAFPFont::getCodePageUsedChar(const char* cp, int key) const
{
    if (cp == nullptr || usedChars == nullptr)
        return nullptr;
    // A record asked for again by the same name: records differ in name
    // other than by case, so it is the one the search would find.
    tagCODEPAGE_USEDCHAR*& last = lastUsedChars[key & 1];
    // The two slots hold the last hit for even and odd keys. Keys 0 and 2 share a slot, so the
    // stored subsetId is compared as well. A name that differs only in case misses here and is
    // found by the search below, which ignores case.
    if (last != nullptr && last->subsetId == key && std::strcmp(last->codePageName, cp) == 0)
        return last;
    for (zorNode<tagCODEPAGE_USEDCHAR>* n = usedChars->getFirst(); n; n = usedChars->getNext(n))
        if (n->getInfo() && n->getInfo()->subsetId == key &&
            zorString::compare(n->getInfo()->codePageName, cp, true)) {
            // The cached pointer refers to a record owned by usedChars, so code that removes
            // records from that list must also clear lastUsedChars.
            last = n->getInfo();
            return last;
        }
    return nullptr;
}

// ------------------------------------------------ temporary outline files

void zorAFPFont::addOFFilename(const char* text)
{
    // The list gets its own copy of the text, which may hold one file name or two joined by a bar,
    // as deleteTempFontFiles reads them.
    if (text != nullptr)
        zorAppendOwned(tempFiles, zorUtils::copyText(static_cast<char*>(nullptr), text));
}

void zorAFPFont::deleteTempFontFiles()
{
    if (tempFiles == nullptr)
        return;
    for (zorNode<char>* n = tempFiles->getFirst(); n; n = tempFiles->getNext(n)) {
        const char* t = n->getInfo();
        if (t == nullptr)
            continue;
        // The search for the bar starts at the second character, so the first name is never empty.
        // From "a.pfb|a.afm" both a.pfb and a.afm are removed; a text without a bar is removed as
        // a single file.
        const char* bar = *t ? std::strchr(t + 1, '|') : nullptr;
        if (bar != nullptr) {
            // The first name has no end mark of its own and needs a copy, whereas the second runs
            // to the end of the text.
            std::remove(std::string(t, bar).c_str());
            std::remove(bar + 1);
        } else {
            std::remove(t);
        }
    }
    // Emptying the list makes a second call harmless, such as the one from the destructor after an
    // earlier explicit call.
    tempFiles->removeAll();
}

// ----------------------------------------------------------------- listing

char* zorAFPFont::toString()
{
    // The listing never raises: a font without representation lists empty
    // attributes.
    zorFontRepresentation* r = representation;
    zorIPSFontRepresentation* f = r && (r->getType() == ZOR_REP_AFP || r->getType() == ZOR_REP_PDF)
                                      ? static_cast<zorIPSFontRepresentation*>(r)
                                      : nullptr;
    const char* characterSetName = f ? f->getCharacterSetName() : nullptr;
    const char* typeFaceName = r ? r->getFontTypeFaceName() : nullptr;
    const char* fgidName = f ? f->getFGIDName() : nullptr;
    // The same rule as in getAfpFontName, but with a test for a missing representation in place of
    // the exception.
    const char* afpFontName = f ? f->getAfpFontName() : r ? r->getName() : nullptr;
    int height = r ? r->getHeight() : 0;
    int width = r ? r->getWidth() : 0;
    int resolution = r ? r->getFontResolution() : 0;
    int charRotation = f ? f->getCharRotation() : 0;
    bool outlineFont = f && f->isOutlineFont();
    bool bold = r && r->isBold(), italic = r && r->isItalic(), underline = r && r->isUnderLine();
    bool strikeOver = r && r->isStrikeOver(), light = r && r->isLight();
    std::string row;
    appendListingRow(row);
    // Character set and code page rows appear only for fonts with a coded font name. The closing
    // 28 blanks place TypeFaceName below them; without these rows it continues the first row
    // directly.
    if (codedFontName != nullptr) {
        zorTextFields::appendf(row, "CHS=%s (Found=%s)\r\n", orNull(characterSetName), yesNo(charSetFound));
        zorTextFields::appendf(row, "%28sCDP=%s (Found=%s)\r\n", "", orNull(codePageName), yesNo(codePageFound));
        zorTextFields::appendf(row, "%28s", "");
    }
    zorTextFields::appendf(row, "TypeFaceName=%s\r\n", orNull(typeFaceName));
    zorTextFields::appendf(row, "%28sFGID=%s\r\n", "", orNull(fgidName));
    zorTextFields::appendf(row, "%28sPresentationAttributes=", "");
    zorTextFields::appendf(row, "(Height=%d Width=%d Resolution=%d Rotation=%d)\r\n", height, width,
                           resolution, charRotation);
    zorTextFields::appendf(row, "%28sFlags=(", "");
    zorTextFields::appendf(row, "OutlineFont=%s Bold=%s Italic=%s Underline=%s StrikeOver=%s Light=%s)\r\n",
                           yesNo(outlineFont), yesNo(bold), yesNo(italic), yesNo(underline),
                           yesNo(strikeOver), yesNo(light));
    zorTextFields::appendf(row, "%28sFilled from mapping def=%s\r\n", "", yesNo(mappingDefFilled));
    zorTextFields::appendf(row, "%28sAliasNameList=(%s=", "", orNull(afpFontName));
    if (aliases != nullptr) {
        bool any = false;
        for (zorNode<zorAliasFont>* n = aliases->getFirst(); n; n = aliases->getNext(n)) {
            zorAliasFont* a = n->getInfo();
            if (a == nullptr || a->getName() == nullptr)
                continue;
            row += a->getName();
            if (a->getPFBName() != nullptr)
                zorTextFields::appendf(row, ":%s", a->getPFBName());
            row += ',';
            any = true;
        }
        // Only an alias that was written leaves a comma at the end. Without the flag, a list of
        // unnamed aliases would lose the equals sign instead.
        if (any)
            row.pop_back();
    }
    row += ")\r\n";
    // The handles are listed for output format 128 only; in other formats the listing ends after
    // the aliases.
    if (zorGlobalDSPool::getSingleton()->getIni()->getOutputFormat() == 128) {
        zorTextFields::appendf(row, "%28sHandle List=", "");
        if (handles == nullptr)
            row += "None";
        for (zorNode<zorFontHandle>* n = handles ? handles->getFirst() : nullptr; n; n = handles->getNext(n)) {
            zorFontHandle* h = n->getInfo();
            if (h == nullptr)
                continue;
            zorTextFields::appendf(row, "{Underline=%s Height=%d Width=%d Rotation=%d CharRotation=%d "
                                        "TypeFaceName=%s CDP=%s} ",
                                   h->getUnderline() ? "True" : "False", h->getFontHeight(),
                                   h->getFontWidth(), h->getRotation(), h->getCharRotation(),
                                   orNull(h->getTypeFaceName()), orNull(h->getCodePageName()));
        }
    }
    row += "\r\n";
    return zorUtils::newText(row);
}

// ---------------------------------------------------------------- widths

_zorCharWidthArray* zorAFPFont::buildCharWidthArray(zorCodePage* codePage)
{
    // Joins the glyphs of the font with the code points of the code page by GCGID and gives four
    // width tables indexed by code point. Null means that there is no code page map or no usable
    // character map.
    if (codePage == nullptr || codePage->getCharacterMap() == nullptr)
        return nullptr;
    // The gaps are filled in local copies of the pointers, so the font's own charMaps stay as they
    // were set.
    _zorCharacterMap* m[4] = {charMaps[0], charMaps[1], charMaps[2], charMaps[3]};
    if (!m[0] && !m[1] && !m[2] && !m[3])
        return nullptr;
    // A missing orientation first borrows from its opposite: 0 and 180 stand in for each other, as
    // do 90 and 270.
    if (!m[0])
        m[0] = m[2];
    if (!m[2])
        m[2] = m[0];
    if (!m[1])
        m[1] = m[3];
    if (!m[3])
        m[3] = m[1];
    // With neither sideways map present, the upright ones serve for all. A font with only a 180
    // map thus gets that map four times.
    if (!m[1] && !m[3] && m[0] && m[2]) {
        m[1] = m[0];
        m[3] = m[2];
    }
    // There is no fallback from sideways to upright, so a font with only 90 or 270 maps gives no
    // widths.
    if (!m[0])
        return nullptr;

    // Code points by GCGID (upper case), so each glyph finds its code points
    // at once instead of comparing every glyph with every code point.
    const int n = _zorCharacterMap::ENTRY_COUNT;
    _zorCharacterMap* cpMap = codePage->getCharacterMap();
    std::unordered_map<std::string, std::vector<int>> codePoints;
    // The GCGID field may be filled to its last byte without an end mark, so the length is bounded
    // by the field size. Upper case on both sides makes the match independent of case.
    auto key = [](const char* gcgid) {
        std::string k(gcgid, strnlen(gcgid, sizeof(_zorCharacterMap::gcgid)));
        for (char& c : k)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return k;
    };
    // Unused code points have an empty GCGID and are left out. A GCGID may stand at several code
    // points, hence a list for each key.
    for (int j = 0; j < n; ++j)
        if (cpMap[j].gcgid[0] != '\0')
            codePoints[key(cpMap[j].gcgid)].push_back(j);

    // All entries start at zero, so a code point without a matching glyph has width 0. The smart
    // pointers free the tables if a later allocation throws.
    std::unique_ptr<unsigned short[]> widths[4];
    for (auto& w : widths) {
        w.reset(new unsigned short[n]);
        std::memset(w.get(), 0, n * sizeof(unsigned short));
    }
    // Glyphs in map order: of several glyphs with one GCGID the last wins.
    for (int i = 0; i < n; ++i) {
        // Glyph names are read from the 0 degree map alone, and the same index is then used in all
        // four. The maps must therefore list their glyphs in the same order, or widths would go to
        // the wrong characters.
        if (m[0][i].gcgid[0] == '\0')
            continue;
        auto hit = codePoints.find(key(m[0][i].gcgid));
        if (hit == codePoints.end())
            continue;
        for (int j : hit->second)
            for (int r = 0; r < 4; ++r)
                widths[r][j] = static_cast<unsigned short>(m[r][i].value);
    }
    // Ownership passes from the smart pointers to the result only now, when all widths are filled
    // in.
    _zorCharWidthArray* result = new _zorCharWidthArray();
    for (int r = 0; r < 4; ++r)
        result->widths[r] = widths[r].release();
    return result;
}

namespace {

// A fixed field of the file: the text's bytes, the rest zeros, no end mark
// when the text fills it.
void copyInto(char* field, size_t size, const char* text)
{
    // A null text leaves the field as it was, without clearing it.
    if (text == nullptr)
        return;
    size_t n = strnlen(text, size);
    std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

} // namespace

// Makes sure that the metric store has widths for this character set and code page, copies them
// into the font and writes the record when it is marked for it. Gives -1 without a character set
// name or code page, -2 when the code page has no name, and 0 otherwise, even if no widths could
// be built.
int zorAFPFont::checkAndWriteZFM(const char* csName, zorCodePage* codePage, const char* versionText)
{
    if (csName == nullptr || codePage == nullptr)
        return -1;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The chosen name is the key under which the widths are stored and looked up in the record, so
    // both uses must take it from here.
    const char* cpName = ini->isZORNOP() ? codePage->getPhysicalName() : codePage->getName();
    if (cpName == nullptr)
        return -2;
    const char* version = versionText ? versionText : "ZOR V1.0";
    zorGlobalZFM* store = zorGlobalDSPool::getSingleton()->getGlobalZFM();
    zorToviFontMetric* record = store->get(csName);

    // The row number times 90 gives the orientation, so row 3 goes to 270. The widths are copied
    // because the set stays with the record while the font frees its own arrays.
    auto copyToFont = [this](_zorCharWidthArray* set) {
        for (int r = 0; r < 4; ++r)
            setCharacterWidth(set->widths[r], r * 90, true);
    };

    if (record != nullptr) {
        if (_zorCharWidthArray* held = record->getCharWidthArray(cpName)) {
            copyToFont(held);
        } else {
            if (_zorCharWidthArray* built = buildCharWidthArray(codePage)) {
                // The code page name and its widths are added together, as the lookup by name
                // above must find the matching set next time.
                record->addMappedCodePageName(cpName);
                record->addCharWidthArray(built);
                copyToFont(built);
            }
            record->setWrite(true);
        }
    } else {
        // The header is held by a smart pointer until setHeader takes it, so an exception while
        // filling it does not leak it.
        std::unique_ptr<_zorFontMetricHeader> h(new _zorFontMetricHeader());
        // Passing one byte less than the field keeps the last byte out of the copy. The FGID name
        // further down is the exception: it may fill its whole field and then has no end mark.
        copyInto(h->owner, sizeof h->owner - 1, "Velmora\n");
        copyInto(h->notice, sizeof h->notice - 1, "Copyright (c) 2026 Velmora. Font metrics of a character set.\n");
        copyInto(h->charSetName, sizeof h->charSetName - 1, csName);
        copyInto(h->typeFaceName, sizeof h->typeFaceName - 1, getFontTypeFaceName());
        copyInto(h->fgidName, sizeof h->fgidName, getFGIDName());
        copyInto(h->fontWeight, sizeof h->fontWeight - 1, getFontWeight());
        copyInto(h->italic, sizeof h->italic - 1, isItalic() ? "on" : "off");
        copyInto(h->fontWidth, sizeof h->fontWidth - 1, getFontWidth());
        h->relativeMetric = isRelativeMetricUnitBase() ? 1 : 0;
        // With a relative unit base the height comes from the nominal vertical size, otherwise
        // from the font's own height. The flag must be set before this line, which reads it.
        h->height = static_cast<uint16_t>(h->relativeMetric ? getNominalVerticalSize() : getHeight());
        h->resolution = static_cast<uint16_t>(getFontResolution());
        h->figureSpaceIncrement = static_cast<int16_t>(getFigureSpaceIncrement());
        h->codePageCount = 0;
        record = new zorToviFontMetric();
        record->setVersion(version);
        record->setName(csName);
        record->setHeader(h.release());
        if (_zorCharWidthArray* built = buildCharWidthArray(codePage)) {
            record->addMappedCodePageName(cpName);
            record->addCharWidthArray(built);
            copyToFont(built);
        }
        // The record enters the store before it is written, so the next font with this character
        // set name finds it and adds its code page there.
        store->addToviFontMetric(record);
        record->setWrite(true);
        fontMetricExist = true;
    }
    // The mark may also come from an earlier call, so a record can be written although this call
    // added nothing to it.
    if (record->isWrite()) {
        zorZFMVisitor writer;
        writer.write(record);
    }
    // The record is only referenced by the font, not owned.
    fontMetricRef = record;
    return 0;
}

// -------------------------------------------------------------- glyph ids

de::tovi::ips::EncodingTableResource* zorAFPFont::getEncodingTableResource(const char* name)
{
    if (name == nullptr || fontResource == nullptr)
        return nullptr;
    // The first and next calls share a position kept inside the font resource, so the loop must
    // not be nested with another walk over the same tables.
    de::tovi::ips::EncodingTableResource* first = fontResource->getFirstEncodingTableResource();
    for (de::tovi::ips::EncodingTableResource* t = first; t; t = fontResource->getNextEncodingTableResource())
        if (zorString::compare(t->getBaseEnconding(), name, true))
            return t;
    // A name without a match falls back to the first table, which is null only when the resource
    // has none.
    return first;
}

namespace {

// The table's entries, or null (with the warning) when they cannot be used.
de::tovi::ips::_EncTable** usableTable(de::tovi::ips::EncodingTableResource* table, const char* typeFace)
{
    // The table, its array and a positive length are all needed before entries may be indexed. The
    // warning tells a missing table from an empty one.
    if (table != nullptr && table->getEncondingTable() != nullptr && table->getEncondingTableLength() > 0)
        return table->getEncondingTable();
    if (zorLogStream* log = zorGlobalDSPool::logWith(0x10))
        log->log(table ? "\n==>Font=%s Warning! Encoding Table Array is not available to get Glyph Indexes"
                       : "\n==>Font=%s Warning! Encoding Table is not available to get Glyph Indexes",
                 typeFace ? typeFace : "(null)");
    return nullptr;
}

} // namespace

void zorAFPFont::getTextGID(const unsigned char* text, int length, unsigned char** glyphIds, int* glyphIdLength)
{
    glyphIdsOf(text, length, false, glyphIds, glyphIdLength);
}

void zorAFPFont::getTextGIDFromCID(const unsigned char* cids, int length, unsigned char** glyphIds,
                                   int* glyphIdLength)
{
    glyphIdsOf(cids, length, true, glyphIds, glyphIdLength);
}

// Common part of the two conversions above; cids selects two-byte input. On unusable arguments the
// outputs are left untouched, while a missing table sets them to null and 0. The array comes from
// new[] and passes to the caller.
void zorAFPFont::glyphIdsOf(const unsigned char* in, int length, bool cids, unsigned char** glyphIds,
                            int* glyphIdLength)
{
    if (in == nullptr || length <= 0 || glyphIds == nullptr || glyphIdLength == nullptr)
        return;
    *glyphIds = nullptr;
    *glyphIdLength = 0;
    // The font's encoding picks the table, "ANSI" unless setEncoding has changed it.
    de::tovi::ips::EncodingTableResource* table = getEncodingTableResource(encoding);
    const char* typeFaceName = representation ? representation->getFontTypeFaceName() : nullptr;
    de::tovi::ips::_EncTable** entries = usableTable(table, typeFaceName);
    if (entries == nullptr)
        return;
    // Single-byte codes give two bytes each, a missing glyph two zero bytes;
    // two-byte CIDs give their glyph ids one after the other, and a missing
    // one gives nothing, so the length is what was written.
    unsigned char* out = new unsigned char[(cids ? 1 : 2) * static_cast<size_t>(length)]();
    int written = 0;
    const int step = cids ? 2 : 1;
    // The bound requires a complete code, so an odd last byte of CID input is skipped: 5 bytes
    // give two codes.
    for (int i = 0; i + step <= length; i += step) {
        // CIDs are stored high byte first, so the bytes 1 and 2 mean CID 258.
        int code = cids ? (in[i] << 8) | in[i + 1] : in[i];
        // Codes beyond the end of the table count as missing, just like null entries.
        de::tovi::ips::_EncTable* e = code < table->getEncondingTableLength() ? entries[code] : nullptr;
        if (e != nullptr || !cids) {
            // Glyph ids are written high byte first as well: id 300 becomes 1 and 44.
            out[written++] = e ? static_cast<unsigned char>(e->glyphId >> 8) : 0;
            out[written++] = e ? static_cast<unsigned char>(e->glyphId & 0xFF) : 0;
        }
        if (e != nullptr)
            continue;
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10)) {
            const char* face = typeFaceName ? typeFaceName : "(null)";
            if (cids)
                log->log("\n==>Font=%s Warning! Encoding Table Array does not have Glyph Index for CharacterID:%d",
                         face, code);
            else
                log->log("\n==>Font=%s Warning! Encoding Table Array does not have Glyph Index for Character:%d(%c)",
                         face, code, code);
        }
    }
    *glyphIds = out;
    *glyphIdLength = written;
}

// ------------------------------------------------- external files, names

int zorAFPFont::findExtFontFile(const char* typeFaceName, const char* familyName, bool bold, bool italic,
                                zorLinkedList<zorAliasFont>* aliases, char* fontFileName,
                                char* metricFileName, ZOR_FONT_TYPE* type)
{
    // Searches in falling order of precision: the typeface, the family with its style and aliases,
    // the DEFAULT alias, and last the fonts of the system. The first step that succeeds ends the
    // search, so the order decides which file is used.
    if (typeFaceName == nullptr || familyName == nullptr || fontFileName == nullptr || metricFileName == nullptr)
        return -1;
    // The typeface name is searched without style flags or aliases; bold and italic count only
    // from the family step on.
    int found = zorVisitor::findFontFileInPlaces(nullptr, typeFaceName, false, false, nullptr, metricFileName,
                                                 fontFileName, true, true, type, false);
    if (found != -1)
        return found;
    found = zorVisitor::findFontFileInPlaces(nullptr, familyName, bold, italic, aliases, metricFileName,
                                             fontFileName, true, true, type, aliases != nullptr);
    if (found != -1)
        return found;
    // The aliases defined for DEFAULT extend the search when the mapping definition has such an
    // entry; otherwise only the name itself is tried.
    tagInputFontAlias* fallback =
        zorGlobalDSPool::getSingleton()->getMappingDef()->getInputFontAlias("DEFAULT", false);
    zorLinkedList<zorAliasFont>* defaults = fallback ? fallback->aliasList : nullptr;
    // The first pass asks for the wanted style and the second for the plain font, so a plain
    // default is better than none. Success is reported as 2, which lets the caller tell a default
    // font from a direct hit.
    for (bool styled : {true, false})
        if (zorVisitor::findFontFileInPlaces(nullptr, "DEFAULT", styled && bold, styled && italic, defaults,
                                             metricFileName, fontFileName, true, true, type,
                                             defaults != nullptr) == 1)
            return 2;
    // None of the places has it: the system's font of the family, with the
    // weight and slant the document asks for, so widths and glyphs come
    // from one font.
    return zorVisitor::findSystemFontFile(typeFaceName, bold, italic, metricFileName, fontFileName, type);
}

void zorAFPFont::fillAttrUsingName(zorAFPFont* font)
{
    if (font == nullptr)
        return;
    const char* name = font->getCodedFontName();
    // The representation is tested first because getCharacterSetName throws without one.
    if (name == nullptr && font->representation != nullptr)
        name = font->getCharacterSetName();
    if (name == nullptr || zorString::compare(name, "DEFAULT", true))
        return;
    // Attributes are derived from the name for AFP representations only; this test also makes the
    // cast below valid.
    if (font->representation == nullptr || font->representation->getType() != ZOR_REP_AFP)
        return;
    auto* rep = static_cast<zorIPSFontRepresentation*>(font->representation);
    zorIPSFontRepresentation::fillAttrUsingName(rep, name);
    // The height found from the name is kept as the original height, apart from the height
    // attribute, which setHeight can change later.
    font->setOriginalFontHeight(rep->getHeight());
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // PDF rules apply to format 32, and to format 4096 unless its conformance level is 'R'.
    bool pdf = ini->getOutputFormat() == 32 ||
               (ini->getOutputFormat() == 4096 && ini->getPDFUAConformanceLevel() != 'R');
    // Times-Roman is the name PDF gives to this face among its standard fonts.
    if (pdf && zorString::compare(rep->getAfpFontName(), "Times New Roman", true))
        rep->setAfpFontName("Times-Roman");
}

// Gives the file with the font's TrueType data, writing it to a cache file first if it exists only
// in memory. The reason is 0 with a file, -2 when the font data holds no object container first,
// and -3 when the container is of another type or yields no file.
const char* zorAFPFont::getDataFontFile(int* reason) const
{
    // Object types of the containers that carry a TrueType font or collection.
    enum { OBJECT_TRUETYPE = 23, OBJECT_TRUETYPE_COLLECTION = 24 };
    int why = 0;
    if (reason == nullptr)
        reason = &why;
    // The resident file is used only while no font data was found, so data that came with the
    // document takes precedence. The returned pointer belongs to residentFontFile and is valid
    // until that string changes.
    if (!residentFontFile.empty() && (fontData == nullptr || !fontData->isFound())) {
        *reason = 0;
        return residentFontFile.c_str();
    }
    auto* data = dynamic_cast<zorResObjectContainer*>(fontData);
    zorGraphicObject* first = data != nullptr ? data->getFirstObject() : nullptr;
    // The object's type is checked before the static_cast below, which does no check of its own.
    if (first == nullptr || first->getType() != GOT_OBJECTCONTAINER) {
        *reason = -2;
        return nullptr;
    }
    auto* container = static_cast<zorContainerObject*>(first);
    *reason = -3;
    if (container->getObjectType() != OBJECT_TRUETYPE && container->getObjectType() != OBJECT_TRUETYPE_COLLECTION)
        return nullptr;
    zorString* name = container->getFileName();
    if (name == nullptr || name->getValue() == nullptr || name->getValue()[0] == '\0') {
        // Without a file name the content must be in the buffer. The name is read again after the
        // move, as the value fetched before was missing or empty.
        if (container->getBuffer() == nullptr || container->getBufferLength() <= 0 ||
            !container->moveDataToCacheFile("ttf"))
            return nullptr;
        name = container->getFileName();
    }
    if (name == nullptr || name->getValue() == nullptr || name->getValue()[0] == '\0')
        return nullptr;
    *reason = 0;
    return name->getValue();
}

const char* zorAFPFont::getEmbeddedProgramFile() const
{
    // Only a PDF font marked as embedded qualifies; the file of any other font is not reported.
    if (!isPDFFont() || !embedded || fontResource == nullptr)
        return nullptr;
    // The cast gives null for a missing collection or one not kept in a file, so both end as "no
    // file".
    auto* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(fontResource->getGlyphCollection());
    return files != nullptr && files->getFilename() != nullptr && *files->getFilename() != '\0' ? files->getFilename()
                                                                                              : nullptr;
}

bool zorAFPFont::hasEmbeddedOutlineProgram() const
{
    // The answer is worked out once and kept: negative means not yet examined, 0 no, 1 yes. It is
    // set to 0 before the checks, so a failed attempt is remembered too and the file is not read
    // again.
    if (outlineProgram < 0) {
        // Type 1 (as PDF embeds it, or in PFB segments), OpenType CFF, a
        // bare CFF program (major version 1, a header of 4 bytes or more),
        // or TrueType, that the converter reads.
        outlineProgram = 0;
        const char* file = getEmbeddedProgramFile();
        std::ifstream in(file != nullptr ? file : "", std::ios::binary);
        unsigned char head[4] = {0, 0, 0, 0};
        if (in && in.read(reinterpret_cast<char*>(head), sizeof head) &&
            ((head[0] == '%' && head[1] == '!') || (head[0] == 0x80 && head[1] == 1) ||
             std::memcmp(head, "OTTO", 4) == 0 || (head[0] == 1 && head[2] >= 4) ||
             (head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0) || std::memcmp(head, "true", 4) == 0)) {
            // The four bytes read for the signature belong to the program, so reading restarts at
            // the beginning.
            in.seekg(0);
            std::vector<unsigned char> bytes;
            const int64_t size = zorUtils::getFileSize(file);
            // The size is checked before anything is loaded, so an oversized file is turned down
            // without taking memory for it.
            if (size > 0 && static_cast<uint64_t>(size) <= zorOutlineTrueType::MAX_PROGRAM) {
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                zorOutlineTrueType probe;
                // The signature only sorts out files not worth loading; whether the program can be
                // used is decided by the converter's own load.
                outlineProgram = probe.load(bytes.data(), bytes.size()) ? 1 : 0;
            }
        }
    }
    return outlineProgram == 1;
}
