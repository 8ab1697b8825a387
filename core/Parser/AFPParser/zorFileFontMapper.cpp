/*
 * Builds zorAFPFont objects, or fills existing ones, by following names through the sections of
 * the font mapping definition. A coded font leads to a character set and code page, the character
 * set to a font group id, the group to an AFP font name, and that name to the output's font
 * section. Each step stores on the font the key that the next one looks up, so the order of the
 * steps matters. The font carries all state between steps; the mapper itself holds only a pointer
 * to the shared definition. Further methods answer single code page and character set lookups
 * without a font.
 */
#include "zorFileFontMapper.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorString.h"

namespace {

// The code page file used when neither the code page nor DEFAULT has one.
const char* const kFallbackCodePageID = "382";

// A warning on the console (unless quiet) and, with log bit 0x2, in the log.
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is formatted once for both outputs and cut at 511 characters.
void warn(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
    if (zorLogStream* log = zorGlobalDSPool::logWith(0x2))
        log->logInfo("%s", text);
}

bool isDefault(const char* name)
{
    return zorString::compare(name, "DEFAULT", true);
}

bool isEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// A copy of a name the next step may replace on the font.
std::string copyOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

// strncpy pads with zeros up to size - 1, so the whole of size is written even for a short text:
// out must really have that many bytes, and size must be at least 1.
void copyField(char* out, const char* text, size_t size)
{
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

// Family, style and size from the font's own name, the typeface defaulting
// to the AFP font name.
void completeFromName(zorAFPFont* font)
{
    // This has to come first, as the typeface default below is taken from the AFP font name.
    zorAFPFont::fillAttrUsingName(font);
    if (isEmpty(font->getFontTypeFaceName()))
        font->setFontTypeFaceName(font->getAfpFontName());
}

} // namespace

zorFileFontMapper::zorFileFontMapper()
{
    pmMappingDef = zorGlobalDSPool::getSingleton()->getMappingDef();
}

zorFileFontMapper::~zorFileFontMapper()
{
    // The definition belongs to the registry, so the pointer is only cleared.
    pmMappingDef = nullptr;
}

bool zorFileFontMapper::isOpen() const
{
    return pmMappingDef && pmMappingDef->isOpen();
}

// ------------------------------------------------------------------ fetch

zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* codedFontName)
{
    if (!isOpen() || codedFontName == nullptr)
        return nullptr;
    // Names that start with neither x nor X are refused before the lookup; otherwise the DEFAULT
    // fallback below would accept them. DEFAULT itself may be asked for.
    if (codedFontName[0] != 'x' && codedFontName[0] != 'X' && !isDefault(codedFontName)) {
        warn("Warning! Invalid Coded Font Name (%s), using array font mapping.", codedFontName);
        return nullptr;
    }
    FOCA_CODEDFONTMAP* entry = pmMappingDef->getCodedFont(codedFontName, true);
    if (entry == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(codedFontName);
    font->setName(codedFontName);
    font->setCharacterSetName(entry->charSetName);
    font->setCodePageName(entry->codePageName);
    completeFromName(font);
    // The new font passes to the caller, unless a step raises; then it is already deleted and the
    // result is null.
    return completeFromSections(font);
}

zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* characterSetName, const char* codePageName)
{
    if (!isOpen() || characterSetName == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(characterSetName, codePageName);
    font->setName(characterSetName);
    // DEFAULT is a placeholder that says nothing about family, style or size, so these are left to
    // the sections.
    if (!isDefault(characterSetName))
        completeFromName(font);
    return completeFromSections(font);
}

// The [CHARSET] step is left out because no character set is given; the sizes come from the
// arguments instead.
zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* fgid, const char* codePageName, int width, int height)
{
    if (!isOpen() || fgid == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont();
    font->setName(fgid);
    font->setFGIDName(fgid);
    font->setCodePageName(codePageName);
    try {
        // The group supplies the AFP font name for the next step and the family that the height
        // rule reads, so it must come first.
        fillFromSectionFGID(fgid, font);
        fillFromSectionFONT(copyOf(font->getAfpFontName()).c_str(), font);
        if (height <= 0) {
            // Average character width to height by the family's proportions:
            // fixed pitch (MODERN) fonts are 600/1000 of an em wide.
            const char* family = font->getStyle();
            // Multiplying before dividing keeps the integer result right: width 60 gives 60000 /
            // 600 = 100, or 10 points. The proportional families take three times the width, so 33
            // gives 99, and an unknown family gets a flat 100.
            if (zorString::compare(family, "MODERN", true))
                height = width * 1000 / 600;
            else if (zorString::compare(family, "ROMAN", true) || zorString::compare(family, "SWISS", true) ||
                     zorString::compare(family, "SCRIPT", true))
                height = width * 3;
            else
                height = 100;
        }
        font->setWidth(width);
        font->setHeight(height);
    } catch (zorException* e) {
        // Exceptions are thrown as pointers, so the catcher must delete them. The font has not
        // reached the caller yet and has to go too.
        delete e;
        delete font;
        return nullptr;
    }
    return font;
}

zorAFPFont* zorFileFontMapper::completeFromSections(zorAFPFont* font)
{
    try {
        // The copies are temporaries that live until the call ends, so a step may replace the very
        // name it was given. A null name becomes an empty text and is still looked up. Each copy
        // is taken just before its step and so sees what the step before it stored.
        fillFromSectionCHARSET(copyOf(font->getCharacterSetName()).c_str(), font);
        fillFromSectionFGID(copyOf(font->getFGIDName()).c_str(), font);
        fillFromSectionFONT(copyOf(font->getAfpFontName()).c_str(), font);
    } catch (zorException* e) {
        delete e;
        delete font;
        return nullptr;
    }
    return font;
}

// ------------------------------------------------------------------- fill

void zorFileFontMapper::fillFromMappingDef(zorAFPFont* font, unsigned char mask)
{
    if (font == nullptr)
        return;
    try {
        // Bits combine: 0x0E runs [CHARSET], [FGID] and the font section, while 0x10 selects
        // nothing. If a step raises, the values stored by earlier steps stay on the font.
        if (mask & 0x01)
            fillFromSectionXFONT(copyOf(font->getCodedFontName()).c_str(), font);
        if (mask & 0x02)
            fillFromSectionCHARSET(copyOf(font->getCharacterSetName()).c_str(), font);
        if (mask & 0x04)
            fillFromSectionFGID(copyOf(font->getFGIDName()).c_str(), font);
        if (mask & 0x08)
            fillFromSectionFONT(copyOf(font->getAfpFontName()).c_str(), font);
        if (mask & 0x20)
            fillFromCodedInputFont(copyOf(font->getAfpFontName()).c_str(), font);
    } catch (zorException* e) {
        delete e;
    }
}

void zorFileFontMapper::fillFromSectionXFONT(const char* name, zorAFPFont* font)
{
    if (!isOpen() || font == nullptr || isEmpty(name) || (name[0] != 'x' && name[0] != 'X'))
        return;
    // DEFAULT may stand in only for a font not yet marked as found. A found font without an entry
    // of its own keeps the names it has. The other section steps follow the same rule.
    if (FOCA_CODEDFONTMAP* entry = pmMappingDef->getCodedFont(name, !font->isFound())) {
        font->setCharacterSetName(entry->charSetName);
        font->setCodePageName(entry->codePageName);
    }
}

void zorFileFontMapper::fillFromSectionCHARSET(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    // When DEFAULT is what was asked for, its entry is the proper answer and not a substitute, so
    // its sizes are taken in full.
    bool askedDefault = std::strcmp(name, "DEFAULT") == 0;
    FOCA_CHARACTERSET* entry = pmMappingDef->getCharSet(name, !font->isFound());
    if (entry == nullptr)
        return;
    // An entry of the set's own overrides the sizes on the font. A substitute does not: a font
    // with height 100 keeps it even if DEFAULT says 120, and negative sizes in the entry are
    // ignored.
    if (askedDefault || !isDefault(entry->charSetName)) {
        font->setHeight(entry->height);
        font->setOriginalFontHeight(entry->height);
        font->setWidth(entry->width);
    } else {
        warn("Warning! Character set %s not found in mapping.def, using DEFAULT CS.", name);
        // DEFAULT only completes what the font does not know yet.
        if (font->getHeight() < 1 && entry->height >= 0) {
            font->setHeight(entry->height);
            font->setOriginalFontHeight(entry->height);
        }
        if (font->getWidth() < 1 && entry->width >= 0)
            font->setWidth(entry->width);
    }
    // These come from the entry in both cases, DEFAULT included. The font group id is the key for
    // the [FGID] step.
    font->setStrikeOver(entry->strikeOver != 0);
    font->setUnderline(entry->underline != 0);
    font->setFGIDName(entry->fgid);
}

void zorFileFontMapper::fillFromSectionFGID(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    // With the character set DEFAULT, a fallback to the DEFAULT group is taken as a full answer
    // and may overwrite the font's attributes.
    const char* cs = font->getCharacterSetName();
    bool defaultCharSet = cs != nullptr && std::strcmp(cs, "DEFAULT") == 0;
    tagFOCA_FONTGROUP* entry = pmMappingDef->getFontGroup(name, !font->isFound());
    if (entry == nullptr)
        return;
    bool defaultEntry = std::strcmp(entry->fgid, "DEFAULT") == 0;
    if (defaultCharSet || !defaultEntry) {
        // The id stored is the one asked for, even where the DEFAULT entry supplied the
        // attributes.
        font->setFGIDName(name);
        font->setStyle(entry->style);
        font->setFontWeight(entry->weight);
        // Bold and light are both derived from the one weight value, so the three calls belong
        // together.
        font->setBold(entry->weight);
        font->setLight(entry->weight);
        font->setItalic(entry->italic != 0);
        font->setAfpFontName(entry->logicalName);
        // The font section later replaces the AFP font name but not the typeface name, which
        // therefore keeps the logical name that fillFromSectionAFPFONT searches by.
        font->setFontTypeFaceName(entry->logicalName);
        return;
    }
    // Another font group fell back to DEFAULT: fill only the gaps.
    if (isEmpty(font->getFGIDName()))
        font->setFGIDName(name);
    // Weight and italic stay as they are on this path, since only empty names are filled.
    if (isEmpty(font->getStyle()))
        font->setStyle(entry->style);
    if (isEmpty(font->getAfpFontName())) {
        font->setAfpFontName(entry->logicalName);
        font->setFontTypeFaceName(entry->logicalName);
    }
}

void zorFileFontMapper::fillFromSectionFONT(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Coded AFP output needs names of AFP resources instead of an output font name, so it takes
    // its own path. Without an ini the ordinary section is used.
    if (ini != nullptr && ini->getOutputFormat() == 1 && ini->isCodedOutput()) {
        fillFromSectionAFPFONT(name, font);
        return;
    }
    tagFOCA_FONTNAME* entry = pmMappingDef->getFontName(name, !font->isFound());
    if (entry == nullptr)
        return;
    font->setAfpFontName(entry->fontName);
    font->setAliasNamesList(entry->aliasList);
}

// The name argument is unused; the keys come from the font itself. The sources are tried in turn
// and the first that applies ends the search: a matching entry, the print file's own resources,
// the names of a Type 3 font, the DEFAULT entry, and last a fixed set and code page.
void zorFileFontMapper::fillFromSectionAFPFONT(const char*, zorAFPFont* font)
{
    if (font == nullptr || pmMappingDef == nullptr)
        return;
    bool italic = font->isItalic();
    float size = static_cast<float>(font->getHeight());
    std::string typeface = copyOf(font->getFontTypeFaceName());
    // A PDF font is searched by typeface and AFP font name; for other fonts both keys are the
    // typeface.
    std::string lookup = copyOf(font->isPDFFont() ? font->getAfpFontName() : font->getFontTypeFaceName());
    // Only two weights are asked for, 2 for bold and 0 for the rest.
    int weight = font->isBold() ? 2 : 0;
    std::string coded = copyOf(font->getCodedFontName());
    std::string cs = copyOf(font->getCharacterSetName());
    std::string cp = copyOf(font->getCodePageName());

    tagAFP_FONTNAME* entry = pmMappingDef->getAFPFontName(typeface.c_str(), lookup.c_str(), weight, italic, size);
    // A coded font name wins over a character set and code page in the same entry, and only the
    // coded font is then marked as found.
    if (entry != nullptr && entry->codedFontName[0] != '\0') {
        font->setPhysicalFileName(size, entry->codedFontName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, 0, false);
        font->setCodedFontFound(true);
        return;
    }
    if (entry != nullptr) {
        font->setPhysicalFileName(size, nullptr, entry->charSetName, entry->codePageName, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, 0, false);
        font->setCharSetFound(true);
        font->setCodePageFound(true);
        return;
    }
    if (font->isSFResource() && (font->getFontType() == 0 || font->getFontType() == 1)) {
        // A font of the print file: its own resources and their files.
        zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
        // The global list is searched before the document's; an empty name gives null without a
        // search.
        auto resource = [pool](const std::string& name, zorRes::ResType kind) -> zorRes* {
            if (name.empty())
                return nullptr;
            zorRes* r = pool->getResourceFromSFGlobalList(name.c_str(), kind);
            return r ? r : pool->getResourceFromSFDocumentList(name.c_str(), kind);
        };
        zorRes* csRes = resource(cs, zorRes::RES_FONT);
        zorRes* cpRes = resource(cp, zorRes::RES_CODEPAGE);
        // The font's physical name is the file of whatever it was read from: the coded font if it
        // has a coded name, otherwise the character set. In the first case the character set's
        // file must come from its own resource.
        const char* codedFile = coded.empty() ? nullptr : font->getPhysicalName();
        const char* csFile = coded.empty() ? font->getPhysicalName() : (csRes ? csRes->getPhysicalName() : nullptr);
        const char* cpFile = cpRes ? cpRes->getPhysicalName() : nullptr;
        // dynamic_cast gives null both for a missing resource and for one of another class, so the
        // font may receive null for either object.
        font->setPhysicalFileName(size, coded.empty() ? nullptr : coded.c_str(), cs.empty() ? nullptr : cs.c_str(),
                                  cp.empty() ? nullptr : cp.c_str(), codedFile, csFile, cpFile,
                                  dynamic_cast<zorCodePage*>(cpRes), dynamic_cast<zorAFPFont*>(csRes), 0, false);
        return;
    }
    // Only the names are passed on here, with no files, and empty names go in as null.
    if (font->getFontType() == zorAFPFont::FONT_TYPE_TYPE3) {
        font->setPhysicalFileName(size, coded.empty() ? nullptr : coded.c_str(), cs.empty() ? nullptr : cs.c_str(),
                                  cp.empty() ? nullptr : cp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                  false);
        return;
    }
    // The lookup is repeated for DEFAULT with the same weight, slant and size. The number passed
    // before the final false records the source: 0 for the font's own match, 1 for this entry, 2
    // for the fixed names.
    entry = pmMappingDef->getAFPFontName("DEFAULT", "DEFAULT", weight, italic, size);
    if (entry != nullptr) {
        font->setPhysicalFileName(size, entry->codedFontName[0] ? entry->codedFontName : nullptr,
                                  entry->charSetName, entry->codePageName, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  1, false);
    } else {
        // The outline Helvetica sets in the Latin code page with the euro.
        const char* fallback = font->isBold() ? (italic ? "CZH500" : "CZH400") : (italic ? "CZH300" : "CZH200");
        font->setPhysicalFileName(size, nullptr, fallback, "T1001141", nullptr, nullptr, nullptr, nullptr, nullptr, 2,
                                  false);
    }
    font->setCharSetFound(true);
    font->setCodePageFound(true);
}

// In fillFromMappingDef this runs last, so it looks up the AFP font name as the font section left
// it.
void zorFileFontMapper::fillFromCodedInputFont(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    if (tagInputFontAlias* entry = pmMappingDef->getInputFontAlias(name, !font->isFound()))
        font->setAliasNamesList(entry->aliasList);
}

// ------------------------------------------------------------- code pages

FOCA_CODEPAGEMAP* zorFileFontMapper::getCodePage(const char* name, bool withDefault)
{
    if (!isOpen() || name == nullptr)
        return nullptr;
    return pmMappingDef->getCodePage(name, withDefault);
}

void zorFileFontMapper::getCodePageName(const char* codedFont, char* destination, bool withDefault)
{
    if (!isOpen() || destination == nullptr)
        return;
    FOCA_CODEDFONTMAP* entry = codedFont ? pmMappingDef->getCodedFont(codedFont, withDefault) : nullptr;
    // The size comes from the entry's field, so destination must be as large as that field. A null
    // coded font gives the empty text.
    copyField(destination, entry ? entry->codePageName : "", sizeof(FOCA_CODEDFONTMAP::codePageName));
}

void zorFileFontMapper::getCharSetName(const char* codedFont, char* characterSetOut)
{
    getCSAndCPNames(codedFont, characterSetOut, nullptr);
}

void zorFileFontMapper::getCSAndCPNames(const char* codedFont, char* characterSetOut, char* codePageOut)
{
    if (!isOpen())
        return;
    // Unlike getCodePageName, no fallback can be asked for, so an empty text tells the caller that
    // the font has no entry of its own. Either output may be null if it is not wanted.
    FOCA_CODEDFONTMAP* entry = codedFont ? pmMappingDef->getCodedFont(codedFont, false) : nullptr;
    if (characterSetOut != nullptr)
        copyField(characterSetOut, entry ? entry->charSetName : "", sizeof(FOCA_CODEDFONTMAP::charSetName));
    if (codePageOut != nullptr)
        copyField(codePageOut, entry ? entry->codePageName : "", sizeof(FOCA_CODEDFONTMAP::codePageName));
}

void zorFileFontMapper::getCodePageID(const char* codePageName, char* out)
{
    if (out == nullptr)
        return;
    const size_t size = sizeof(FOCA_CODEPAGEMAP::fileBaseName);
    // Without a loaded definition the fallback is used silently; the warnings are for lookups that
    // were really made.
    if (!isOpen() || codePageName == nullptr) {
        copyField(out, kFallbackCodePageID, size);
        return;
    }
    FOCA_CODEPAGEMAP* entry = pmMappingDef->getCodePage(codePageName, true);
    if (entry == nullptr) {
        warn("Warning! Neither requested codepage (%s) nor DEFAULT found, using %s", codePageName,
             kFallbackCodePageID);
        copyField(out, kFallbackCodePageID, size);
        return;
    }
    // The warning is for a substitution only: asking for DEFAULT by name and getting it is no
    // surprise.
    if (isDefault(entry->codePageName) && !isDefault(codePageName))
        warn("Warning! Codepage (%s) not found, using DEFAULT (%s).", codePageName, entry->fileBaseName);
    copyField(out, entry->fileBaseName, size);
}

char* zorFileFontMapper::getCodePageNameFromCPGID(const char* cpgid, char* out)
{
    // The text belongs to the definition, so this form copies it for callers that need it longer.
    // out is written only once a name is found.
    const char* name = getCodePageNameFromCPGID(cpgid);
    if (name == nullptr || out == nullptr)
        return nullptr;
    copyField(out, name, sizeof(FOCA_CODEPAGEMAP::codePageName));
    return out;
}

const char* zorFileFontMapper::getCodePageNameFromCPGID(const char* cpgid)
{
    // Answers from whatever entries the definition holds, loaded or not.
    if (pmMappingDef == nullptr || cpgid == nullptr)
        return nullptr;
    FOCA_CODEPAGEMAP* entry = pmMappingDef->getCodePageUsingGID(cpgid);
    // An entry with an empty name counts as no entry, so a result that is not null has at least
    // one character.
    return entry != nullptr && entry->codePageName[0] != '\0' ? entry->codePageName : nullptr;
}
