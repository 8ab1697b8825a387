#include "zorFileFontMapper.h"

#include <cstring>
#include <string>

#include "zorGlobalDSPool.h"
#include "zorAFPFont.h"
#include "zorException.h"
#include "zorIni.h"
#include "zorMappingDef.h"

zorFileFontMapper::zorFileFontMapper()
{
    pmMappingDef = zorGlobalDSPool::getSingleton()->getMappingDef();
}

zorFileFontMapper::~zorFileFontMapper()
{
    pmMappingDef = nullptr;
}

bool zorFileFontMapper::isOpen() const
{
    return pmMappingDef && pmMappingDef->isOpen();
}

FOCA_CODEPAGEMAP* zorFileFontMapper::getCodePage(const char* name, bool withDefault)
{
    if (!isOpen() || !name)
        return nullptr;
    return pmMappingDef->getCodePage(name, withDefault);
}

const char* zorFileFontMapper::getCodePageNameFromCPGID(const char* cpgid)
{
    if (!isOpen() || cpgid == nullptr)
        return nullptr;
    FOCA_CODEPAGEMAP* e = pmMappingDef->getCodePageUsingGID(cpgid);
    return e != nullptr && e->codePageName[0] != '\0' ? e->codePageName : nullptr;
}

void zorFileFontMapper::getCodePageName(const char* codedFont, char* destination, bool withDefault)
{
    if (!isOpen() || !destination)
        return;
    FOCA_CODEDFONTMAP* e = pmMappingDef->getCodedFont(codedFont, withDefault);
    if (!e) {
        destination[0] = 0;
        return;
    }
    std::strncpy(destination, e->codePageName, 8);
    destination[8] = 0;
}

zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* codedFontName)
{
    if (!isOpen() || codedFontName == nullptr)
        return nullptr;
    FOCA_CODEDFONTMAP* e = pmMappingDef->getCodedFont(codedFontName, true);
    if (e == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(codedFontName);
    font->setCharacterSetName(e->charSetName);
    font->setCodePageName(e->codePageName);
    fillFromMappingDef(font, 6);
    return font;
}

zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* cs, const char* cp)
{
    if (!isOpen() || cs == nullptr)
        return nullptr;
    FOCA_CHARACTERSET* e = pmMappingDef->getCharSet(cs, true);
    if (e == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(cs, cp);
    fillFromMappingDef(font, 6);
    return font;
}

zorAFPFont* zorFileFontMapper::fetchAfpFont(const char* fgid, const char* cp, int width, int height)
{
    if (!isOpen() || fgid == nullptr)
        return nullptr;
    tagFOCA_FONTGROUP* group = pmMappingDef->getFontGroup(fgid, true);
    if (group == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(static_cast<const char*>(nullptr), cp);
    font->setFGIDName(fgid);
    // Without a height, the usual 3:2 ratio of height to average width.
    font->setHeight(height >= 1 ? height : width * 3 / 2);
    font->setWidth(width);
    fillFromMappingDef(font, 4);
    return font;
}

void zorFileFontMapper::fillFromMappingDef(zorAFPFont* font, unsigned char mask)
{
    if (font == nullptr || !isOpen())
        return;
    try {
        if ((mask & 1) && font->getCodedFontName()) {
            if (FOCA_CODEDFONTMAP* e = pmMappingDef->getCodedFont(font->getCodedFontName(), false)) {
                font->setCharacterSetName(e->charSetName);
                if (font->getCodePageName() == nullptr)
                    font->setCodePageName(e->codePageName);
            }
        }
        if ((mask & 2) && font->getCharacterSetName()) {
            if (FOCA_CHARACTERSET* e = pmMappingDef->getCharSet(font->getCharacterSetName(), false)) {
                font->setFGIDName(e->fgid);
                if (e->height > 0) {
                    font->setHeight(e->height);
                    font->setOriginalFontHeight(e->height);
                }
                font->setWidth(e->width);
                font->setUnderline(e->underline != 0);
                font->setStrikeOver(e->strikeOver != 0);
            }
        }
        if ((mask & 4) && font->getFGIDName()) {
            if (tagFOCA_FONTGROUP* g = pmMappingDef->getFontGroup(font->getFGIDName(), false)) {
                font->setFontTypeFaceName(g->logicalName);
                font->setAfpFontName(g->logicalName);
                font->setStyle(g->style);
                font->setFontWeight(g->weight);
                font->setBold(g->weight);
                font->setItalic(g->italic != 0);
            }
        }
        if ((mask & 8) && font->getAfpFontName())
            fillFromSectionFONT(std::string(font->getAfpFontName()).c_str(), font);
        if ((mask & 0x20) && font->getAfpFontName())
            fillFromCodedInputFont(std::string(font->getAfpFontName()).c_str(), font);
    } catch (zorException* e) {
        delete e;
    }
}

void zorFileFontMapper::fillFromSectionFONT(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    // AFP coded output chooses AFP font resources ([AFPFONT]) instead; that
    // choice is made with the AFP output's font resolution.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && ini->getOutputFormat() == 1 && ini->isCodedOutput())
        return;
    tagFOCA_FONTNAME* entry = pmMappingDef->getFontName(name, true);
    if (entry == nullptr)
        return;
    font->setAfpFontName(entry->fontName);
    font->setAliasNamesList(entry->aliasList);
}

void zorFileFontMapper::fillFromCodedInputFont(const char* name, zorAFPFont* font)
{
    if (!isOpen() || name == nullptr || font == nullptr)
        return;
    tagInputFontAlias* entry = pmMappingDef->getInputFontAlias(name, true);
    if (entry != nullptr)
        font->setAliasNamesList(entry->aliasList);
}
