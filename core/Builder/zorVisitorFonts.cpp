// zorVisitor: font and text services shared by the engines that write text:
// the used-characters record of a text, the external font file search, font
// file parsing, and the log lines of empty and hidden texts.
#include "zorVisitor.h"

#include <cstring>
#include <string>

#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorString.h"
#include "zorTTFParser.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

const uint32_t LOG_FONT = 0x10;
const int FONT_TYPE_SCRIPTING_FACILITY_TRUETYPE = 5;
// The used characters of a text whose code page is not known are kept
// under this name.
const char* const ALL_CODE_PAGES = "ALLCDEPG";
// No font is current for the text log.
const int NO_FONT = 256;
// A NOP font name of "P" and 32 more characters names a font program itself,
// so no bold or italic suffix is added to it.
const size_t NOP_PROGRAM_NAME_LENGTH = 33;

zorLogStream* theLog() { return zorGlobalDSPool::getSingleton()->getLogStream(); }

bool logHas(uint32_t bits)
{
    zorLogStream* log = theLog();
    return log != nullptr && (log->logLevel & bits) != 0;
}

zorLinkedList<char>* suffixesFor(bool bold, bool italic)
{
    zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
    if (def == nullptr)
        return nullptr;
    return bold && italic ? def->getBoldItalicSuffixList()
           : bold         ? def->getBoldSuffixList()
           : italic       ? def->getItalicSuffixList()
                          : nullptr;
}

const char* extFontDir()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini ? ini->getExtFontDir() : nullptr;
}

bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }

void copyPath(char* out, const char* path)
{
    std::snprintf(out, zorVisitor::FONT_FILE_NAME_SIZE, "%s", path ? path : "");
}

} // namespace

// ---- used characters

tagCODEPAGE_USEDCHAR* zorVisitor::getCodePageUsedCharObj(zorTextObject* text, zorAFPFont* font, bool mustExist)
{
    if (text == nullptr || font == nullptr)
        return nullptr;
    zorCodePage* codePage = nullptr;
    if (font->getFontType() == FONT_TYPE_SCRIPTING_FACILITY_TRUETYPE)
        codePage = font->getMappedCodePage();
    else if (text->getMappedFont() != nullptr)
        codePage = text->getMappedFont()->getMappedCodePage();
    else if (font->isSFResource())
        codePage = font->getMappedCodePage();
    else if (tagZOR_PHYSICAL_FONT_FILE_NAME* entry = font->getPhysicalFileName(static_cast<float>(font->getHeight())))
        codePage = entry->codePage;
    const char* name = ALL_CODE_PAGES;
    if (font->isCharSetFound() && codePage != nullptr && codePage->isFound() && codePage->getName() != nullptr)
        name = codePage->getName();
    // Texts carry no font subset of their own: the record without one.
    tagCODEPAGE_USEDCHAR* record = font->getCodePageUsedChar(name, -1);
    if (record == nullptr && mustExist) {
        const char* cs = font->getCharacterSetName();
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_CODE_POINTS, zorException::SEVERITY_ERROR,
                               true, cs ? cs : "(null)", name);
    }
    return record;
}

void zorVisitor::assertTextForOutline(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return;
    if (font->isOutlineFont()) {
        font->setHeight(text->getCurrentFontHeight());
        font->setWidth(text->getCurrentFontWidth());
    }
    font->setCharRotation(text->getCharRotation());
}

// ---- empty and hidden texts

bool zorVisitor::isTextNULL(zorTextObject* text, const char* data, int length)
{
    if (text == nullptr)
        return true;
    if (data != nullptr && length > 0)
        return false;
    if (logHas(LOG_FONT))
        theLog()->log("\n\n  @(%.2f,%.2f)>< (%s)\n", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                      data == nullptr ? "Text is null" : "Text is empty");
    return true;
}

bool zorVisitor::isTextSuppresed(zorTextObject* text)
{
    if (text == nullptr)
        return true;
    const bool removed = text->isRemoved();
    if (!removed && !text->isSuppressed())
        return false;
    if (logHas(LOG_FONT)) {
        int id = text->getCodedFontLocalId();
        if (id == 0 && text->getMappedFont() != nullptr)
            id = text->getMappedFont()->getLocalID();
        if (id != getETCurrentFontLocalMapId() || text->isSFObject())
            logFontDetails(text, text->getMappedFont(), text->getAfpFont(), false);
        setETCurrentFontLocalMapId(id);
        const unsigned char* chars = text->getText();
        std::string shown = chars ? std::string(reinterpret_cast<const char*>(chars), text->getTextLen()) : "";
        theLog()->log("\n  @(%.2f,%.2f)>%s< (%s)", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                      shown.c_str(), removed ? "Removed" : "Suppressed");
    }
    return true;
}

// ---- font files

zorFontRepresentation* zorVisitor::parseFontFile(char* file, ZOR_FONT_TYPE type, bool parseWidth)
{
    // Type 1 fonts are read through their metrics file by the PFM parser,
    // which the font library does not offer yet.
    if (file == nullptr || (type != ZOR_FONT_TRUETYPE && type != ZOR_FONT_OPENTYPE))
        return nullptr;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorTTFParser parser;
    parser.setName(file);
    zorIni* ini = pool->getIni();
    parser.setQuietMode(ini != nullptr && ini->isQuiet());
    parser.setLogStream(theLog());
    parser.setParseWidth(parseWidth);
    zorFontRepresentation* rep = nullptr;
    try {
        rep = parser.parse(file);
    } catch (zorException* e) {
        // A damaged font file is reported by the parser; the text falls back.
        delete e;
        return nullptr;
    }
    if (rep != nullptr)
        pool->addFontRep(rep);
    return rep;
}

int zorVisitor::findExternalFontFile(const char* dir, const char* name, const char* suffix, char* metricFileName,
                                     char* fontFileName, bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type,
                                     const char* charSet, zorLogStream* log)
{
    std::string prefix = charSet ? std::string("CS=") + charSet + " " : std::string();
    return zorUtils::searchFontFile(dir, name, suffix, metricFileName, fontFileName, wantMetrics, wantData, type,
                                    prefix.c_str(), log);
}

int zorVisitor::findExternalFontFile(const char* dir, const char* name, zorLinkedList<char>* suffixes,
                                     char* metricFileName, char* fontFileName, bool wantMetrics, bool wantData,
                                     ZOR_FONT_TYPE* type, const char* charSet, zorLogStream* log)
{
    if (name == nullptr)
        return -1;
    if (suffixes == nullptr)
        return findExternalFontFile(dir, name, static_cast<const char*>(nullptr), metricFileName, fontFileName,
                                    wantMetrics, wantData, type, charSet, log);
    int result = -1;
    for (zorNode<char>* n = suffixes->getFirst(); n != nullptr && result == -1; n = suffixes->getNext(n))
        result = findExternalFontFile(dir, name, static_cast<const char*>(n->getInfo()), metricFileName,
                                      fontFileName, wantMetrics, wantData, type, charSet, log);
    return result;
}

int zorVisitor::findExternalFontFile(zorAFPFont* font, const char* name, bool bold, bool italic,
                                     zorLinkedList<zorAliasFont>* aliases, char* metricFileName, char* fontFileName,
                                     bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type, bool aliasesOnly)
{
    if (metricFileName == nullptr || fontFileName == nullptr)
        return -1;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    if (ini != nullptr && ini->isZORNOP())
        return findExternalFontFileForNOP(font, name, bold, italic, aliases, metricFileName, fontFileName,
                                          wantMetrics, wantData, type);
    if (isEmpty(name))
        name = nullptr;
    const char* typeface = name;
    const char* charSet = nullptr;
    zorFontRepresentation* rep = nullptr;
    if (font != nullptr) {
        typeface = font->getAfpFontName();
        charSet = font->getCharacterSetName();
        rep = font->getIPFontRepresentation();
    }
    zorLogStream* log = theLog();

    if (rep != nullptr && rep->getType() == ZOR_REP_PDF) {
        // A font resource of the document names its file itself.
        de::tovi::ips::FontResource* res = font->getFontResource();
        if (res == nullptr)
            throw "Null PDF font resource to set font";
        auto* glyphs = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(res->getGlyphCollection());
        char* file = glyphs ? glyphs->getFilename() : nullptr;
        if (file == nullptr)
            throw "Null PDF font file name to set font";
        ZOR_FONT_TYPE kind = ZOR_FONT_UNKNOWN;
        int rc = zorFontUtils::getFontType(file, &kind);
        if (type != nullptr)
            *type = kind;
        if (rc != 0) {
            if (logHas(LOG_FONT))
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". %s.", charSet ? charSet : "",
                         typeface ? typeface : "", file,
                         rc == -2 ? "File Size is zero" : rc == -1 ? "Unexpected EOF" : std::strerror(rc));
            throw "Unable to determine type for PDF font resource";
        }
        if (kind == ZOR_FONT_TYPE1 || kind == ZOR_FONT_PFB || kind == ZOR_FONT_TRUETYPE ||
            kind == ZOR_FONT_OPENTYPE) {
            copyPath(metricFileName, file);
            copyPath(fontFileName, file);
            return 1;
        }
        if (logHas(LOG_FONT))
            log->logInfo("Warning! CS=%s: TF=%s: Unsupported type (%s) for font (%s).", charSet ? charSet : "null",
                          typeface ? typeface : "null", zorFontUtils::getFontTypeAsString(kind), file);
        throw "Unsupported PDF font resource type to set font";
    }

    const char* dir = extFontDir();
    zorLinkedList<char>* suffixes = suffixesFor(bold, italic);
    int result = -1;
    if (!aliasesOnly) {
        result = findExternalFontFile(dir, typeface, suffixes, metricFileName, fontFileName, wantMetrics, wantData,
                                      type, charSet, log);
        if (result == 1)
            return 1;
    }
    for (zorNode<zorAliasFont>* n = aliases ? aliases->getFirst() : nullptr; n; n = aliases->getNext(n)) {
        if (n->getInfo() == nullptr)
            continue;
        result = findExternalFontFile(dir, n->getInfo()->getName(), suffixes, metricFileName, fontFileName,
                                      wantMetrics, wantData, type, charSet, log);
        if (result == 1)
            return 1;
    }
    return result;
}

int zorVisitor::findExternalFontFileForNOP(zorAFPFont* font, const char* name, bool bold, bool italic,
                                           zorLinkedList<zorAliasFont>* aliases, char* metricFileName,
                                           char* fontFileName, bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type)
{
    if (font == nullptr || metricFileName == nullptr || fontFileName == nullptr)
        return -1;
    const char* dir = extFontDir();
    zorLinkedList<char>* styled = suffixesFor(bold, italic);
    zorLogStream* log = theLog();
    const char* charSet = font->getCharacterSetName();
    char metric[FONT_FILE_NAME_SIZE] = "";
    char data[FONT_FILE_NAME_SIZE] = "";

    auto search = [&](const char* fontName, const char* pfbName) {
        if (isEmpty(fontName))
            return false;
        zorLinkedList<char>* suffixes = styled;
        if ((fontName[0] == 'P' || fontName[0] == 'p') && std::strlen(fontName) == NOP_PROGRAM_NAME_LENGTH &&
            std::strchr(fontName, ' ') == nullptr)
            suffixes = nullptr;
        char unused[FONT_FILE_NAME_SIZE];
        if (wantMetrics && wantData) {
            if (!isEmpty(pfbName))
                return findExternalFontFile(dir, fontName, suffixes, metric, unused, true, false, type, charSet,
                                            log) == 1 &&
                       findExternalFontFile(dir, pfbName, suffixes, unused, data, false, true, type, charSet,
                                            log) == 1;
            return findExternalFontFile(dir, fontName, suffixes, metric, data, true, true, type, charSet, log) == 1;
        }
        if (wantMetrics)
            return findExternalFontFile(dir, fontName, suffixes, metric, data, true, false, type, charSet, log) == 1;
        return false;
    };

    const char* fontName = isEmpty(name) ? font->getAfpFontName() : name;
    zorNode<zorAliasFont>* first = aliases ? aliases->getFirst() : nullptr;
    const char* aliasPfb = first && first->getInfo() ? first->getInfo()->getPFBName() : nullptr;
    bool found = search(fontName, aliasPfb);
    for (zorNode<zorAliasFont>* n = first; n != nullptr && !found; n = aliases->getNext(n))
        if (n->getInfo() != nullptr)
            found = search(n->getInfo()->getName(), n->getInfo()->getPFBName());
    if (!found)
        return -1;
    copyPath(metricFileName, metric);
    copyPath(fontFileName, data);
    return 1;
}
