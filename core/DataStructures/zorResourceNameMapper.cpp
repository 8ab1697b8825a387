/*
 * Translates between resource names and their aliases, with one list of entries per resource kind.
 * Records read from text or from NOPs are parsed into entries, and addAliasName() files each under
 * the list that listFor() picks. Lookups by resource name go through the same listFor(), so both
 * sides agree on where an entry lives, while lookups by alias choose the list from the alias's
 * first letter. The mapper owns its lists.
 */
#include "zorResourceNameMapper.h"

#include <cstring>
#include <string>

#include "zorAliasFont.h"
#include "zorLinkedList.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Takes the new list over. The comparison matters when a caller sets the list already held:
// deleting it would leave the slot pointing at freed memory.
void replaceList(zorResourceNameMapper::AliasList*& slot, zorResourceNameMapper::AliasList* list)
{
    if (slot != list)
        delete slot;
    slot = list;
}

// Changes the letters a to z alone and does not depend on the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

// ------------------------------------------------------ zorResourceAliasName

zorResourceAliasName::zorResourceAliasName() : used(false), resourceName(nullptr), aliasName(nullptr)
{
}

zorResourceAliasName::~zorResourceAliasName()
{
    delete resourceName;
    delete aliasName;
}

void zorResourceAliasName::setResourceName(const char* name) { resourceName = zorUtils::copyText(resourceName, name); }
char* zorResourceAliasName::getResourceName() const
{
    return resourceName ? resourceName->getValue() : nullptr;
}
void zorResourceAliasName::setAliasName(const char* name) { aliasName = zorUtils::copyText(aliasName, name); }
char* zorResourceAliasName::getAliasName() const
{
    return aliasName ? aliasName->getValue() : nullptr;
}

// ------------------------------------------------------ zorCharSetAliasName

zorCharSetAliasName::zorCharSetAliasName() : aliasFonts(nullptr) {}

zorCharSetAliasName::~zorCharSetAliasName() { delete aliasFonts; }

// A null name adds nothing, while a null pfbName is passed on to the new entry.
void zorCharSetAliasName::addAliasFont(const char* name, const char* pfbName)
{
    if (name)
        zorAppendOwned(aliasFonts, new zorAliasFont(name, pfbName));
}

void zorCharSetAliasName::setAliasFontList(zorLinkedList<zorAliasFont>* list)
{
    // Setting the list already held must not delete it.
    if (aliasFonts != list)
        delete aliasFonts;
    aliasFonts = list;
}

// ------------------------------------------------------ zorResourceNameMapper

zorResourceNameMapper::zorResourceNameMapper()
    : formDefs(nullptr), overlays(nullptr), pageSegments(nullptr), codedFonts(nullptr),
      charSets(nullptr), codePages(nullptr), objects(nullptr)
{
}

zorResourceNameMapper::~zorResourceNameMapper()
{
    delete formDefs;
    delete overlays;
    delete pageSegments;
    delete codedFonts;
    delete charSets;
    delete codePages;
    delete objects;
}

void zorResourceNameMapper::setFormDefAliasNameList(AliasList* l) { replaceList(formDefs, l); }
void zorResourceNameMapper::setOverlayAliasNameList(AliasList* l) { replaceList(overlays, l); }
void zorResourceNameMapper::setPageSegmentAliasNameList(AliasList* l) { replaceList(pageSegments, l); }
void zorResourceNameMapper::setCodedFontAliasNameList(AliasList* l) { replaceList(codedFonts, l); }
void zorResourceNameMapper::setCharacterSetAliasNameList(AliasList* l) { replaceList(charSets, l); }
void zorResourceNameMapper::setCodePageAliasNameList(AliasList* l) { replaceList(codePages, l); }
void zorResourceNameMapper::setObjectAliasNameList(AliasList* l) { replaceList(objects, l); }

// Returns the address of the member rather than the list, so that addAliasName() can have the
// first entry create the list in a slot that is still null. Null means that the kind has no list.
zorResourceNameMapper::AliasList** zorResourceNameMapper::listFor(zorRes::ResType kind,
                                                                  const char* name)
{
    switch (kind) {
    case zorRes::RES_OVERLAY: return &overlays;
    case zorRes::RES_PAGESEGMENT: return &pageSegments;
    case zorRes::RES_FONT: {
        // Fonts share one kind but have two lists, told apart by the first letter of the name in
        // either case: "x0ab" leads to the coded fonts and "C0EX" to the character sets. A null or
        // empty name, or another letter, has no list.
        char first = name ? upper(name[0]) : 0;
        return first == 'X' ? &codedFonts : first == 'C' ? &charSets : nullptr;
    }
    case zorRes::RES_CODEPAGE: return &codePages;
    case zorRes::RES_MEDIUMMAP: // a medium map is found among the form definitions
    case zorRes::RES_FORMDEF: return &formDefs;
    case zorRes::RES_OBJECTCONTAINER: return &objects;
    default: return nullptr;
    }
}

// Takes the entry over in every case: it is either appended or deleted, so the caller must not use
// it afterwards unless it knows the entry was filed.
void zorResourceNameMapper::addAliasName(zorResourceAliasName* entry)
{
    if (!entry)
        return;
    zorRes::ResType kind = entry->getType();
    // Medium maps can be looked up among the form definitions but are not stored under their own
    // kind, so such an entry is dropped here.
    AliasList** list = kind == zorRes::RES_MEDIUMMAP ? nullptr : listFor(kind, entry->getResourceName());
    if (!list) {
        delete entry;
        return;
    }
    zorAppendOwned(*list, entry);
}

// Parses name, separator, alias and, for character sets, a font name and a pfb name.
// "C0EX=C12AB,MyFont,my.pfb" gives the name "C0EX", the alias "C12AB" and one alias font "MyFont"
// with "my.pfb". The result is true once the alias's first letter is known, even if addAliasName()
// then drops the entry.
bool zorResourceNameMapper::addAliasRecord(const char* text)
{
    if (!text)
        return false;
    std::string record(text);
    size_t sep = record.find_first_of("=#");
    // Something must follow the separator: "X0AB=" has it at index 4 of 5 characters and is
    // refused. This also ensures that rest[0] below exists.
    if (sep == std::string::npos || sep + 1 >= record.size())
        return false;
    std::string name = record.substr(0, sep);
    std::string rest = record.substr(sep + 1);
    size_t comma = rest.find(',');
    // Without a comma the count is npos, and the whole rest becomes the alias.
    std::string hash = rest.substr(0, comma);
    zorResourceAliasName* entry = nullptr;
    zorCharSetAliasName* charSet = nullptr;
    // The first letter of the alias, not of the resource name, decides which entry class is
    // created.
    switch (upper(rest[0])) {
    case 'B': entry = new zorObjectAliasName(); break;
    case 'C': entry = charSet = new zorCharSetAliasName(); break;
    case 'F': entry = new zorFormDefAliasName(); break;
    case 'G': entry = new zorGOCAAliasName(); break;
    case 'O': entry = new zorOverlayAliasName(); break;
    case 'S': entry = new zorPageSegmentAliasName(); break;
    case 'T': entry = new zorCodePageAliasName(); break;
    case 'X': entry = new zorCodedFontAliasName(); break;
    default: return false;
    }
    // "=" marks the entry as used and "#" as not used; whichever comes first in the record is the
    // separator.
    entry->setUsed(record[sep] == '=');
    entry->setResourceName(name.c_str());
    entry->setAliasName(hash.c_str());
    if (charSet && comma != std::string::npos) {
        std::string fonts = rest.substr(comma + 1);
        size_t second = fonts.find(',');
        std::string font = fonts.substr(0, second);
        std::string pfb = second == std::string::npos ? std::string() : fonts.substr(second + 1);
        // Anything after a further comma is cut off, so the pfb name ends there.
        size_t third = pfb.find(',');
        if (third != std::string::npos)
            pfb.erase(third);
        // A missing pfb field is passed as null, while a trailing comma, as in "MyFont,", gives an
        // empty string instead.
        charSet->addAliasFont(font.c_str(), second == std::string::npos ? nullptr : pfb.c_str());
    }
    addAliasName(entry);
    return true;
}

// True tells the caller that the text was an alias record, not that an entry was stored.
bool zorResourceNameMapper::addNOPAliasRecord(const char* nopText)
{
    if (!nopText || !zorString::subString(nopText, "ZOR,M", false))
        return false;
    // An alias record is taken even when its entry is dropped (another kind
    // letter): it is never a comment.
    if (std::strlen(nopText) > 6)
        addAliasRecord(nopText + 6);
    return true;
}

// Returns the first entry, in list order, that matches the name or, for fonts, its alternate
// spelling. Both are compared in the same pass, so an earlier entry with the alternate spelling
// wins over a later exact one.
zorResourceAliasName* zorResourceNameMapper::getAliasNameObject(const char* name,
                                                                zorRes::ResType kind)
{
    if (!name || kind == zorRes::RES_NONE)
        return nullptr;
    AliasList** slot = listFor(kind, name);
    if (!slot || !*slot)
        return nullptr;
    // Fonts: a name with "?" as second character is searched with "0" there,
    // and a name of "0" answers to entries of "1" and the other way round.
    std::string wanted(name);
    std::string other;
    if (kind == zorRes::RES_FONT && wanted.size() >= 2) {
        // The alternate spelling is cut to eight characters; the name itself is compared at full
        // length.
        other = wanted.substr(0, 8);
        if (wanted[1] == '?') {
            // "C?EX" is searched as "C0EX" and "C1EX".
            wanted[1] = '0';
            other[1] = '1';
        } else {
            // Any second character other than "0" gets "0" as its alternate, so "C1EX" and "CZEX"
            // both also match an entry "C0EX".
            other[1] = wanted[1] == '0' ? '1' : '0';
        }
    }
    for (zorNode<zorResourceAliasName>* n = (*slot)->getFirst(); n; n = n->getNextNodePtr()) {
        zorResourceAliasName* e = n->getInfo();
        if (!e || !e->getResourceName())
            continue;
        if (zorString::compare(e->getResourceName(), wanted.c_str(), true) ||
            (!other.empty() && zorString::compare(e->getResourceName(), other.c_str(), true)))
            return e;
    }
    return nullptr;
}

char* zorResourceNameMapper::getAliasName(const char* name, zorRes::ResType kind)
{
    zorResourceAliasName* e = getAliasNameObject(name, kind);
    return e ? e->getAliasName() : nullptr;
}

// Goes the other way, from alias to resource name. The alias is compared without the 0/1
// alternates used for font names, and the first match wins when several entries share an alias.
char* zorResourceNameMapper::getActualName(const char* alias)
{
    if (!alias)
        return nullptr;
    AliasList* list = nullptr;
    // The letters match those that addAliasRecord() reads, except that "G" has no list here. An
    // empty alias falls to the default and gives null.
    switch (upper(alias[0])) {
    case 'B': list = objects; break;
    case 'C': list = charSets; break;
    case 'F': list = formDefs; break;
    case 'O': list = overlays; break;
    case 'S': list = pageSegments; break;
    case 'T': list = codePages; break;
    case 'X': list = codedFonts; break;
    default: return nullptr;
    }
    if (!list)
        return nullptr;
    for (zorNode<zorResourceAliasName>* n = list->getFirst(); n; n = n->getNextNodePtr()) {
        zorResourceAliasName* e = n->getInfo();
        if (e && zorString::compare(e->getAliasName(), alias, true))
            return e->getResourceName();
    }
    return nullptr;
}
