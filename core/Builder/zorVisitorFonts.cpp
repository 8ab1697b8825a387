// zorVisitor: font and text services shared by the engines that write text:
// the used-characters record of a text, the external font file search, font
// file parsing, and the log lines of empty and hidden texts.
#include "zorVisitor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "FontResource.h"
#include "velmora.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalRes.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorToviFontMetric.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorString.h"
#include "zorSystemFonts.h"
#include "zorTTFParser.h"
#include "zorType1PFMParser.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {
// The size, in tenths of a point, of an outline font its map gives none.
const int kUnsizedOutlineHeight = 100;

// A NOP font name of "P" and 32 more characters names a font program itself,
// so no bold or italic suffix is added to it.
const size_t NOP_PROGRAM_NAME_LENGTH = 33;

// Asks the pool on each call and may return null. Callers either test the pointer or go through
// logHas first.
zorLogStream* fontLog() { return zorGlobalDSPool::getSingleton()->getLogStream(); }

// True if at least one of the given bits is set in the log level. It is false without a log, so
// code guarded by it can use fontLog() without a null test of its own.
bool logHas(uint32_t bits)
{
    zorLogStream* log = fontLog();
    return log != nullptr && (log->logLevel & bits) != 0;
}

// Null has two meanings here: a plain face was asked for, or there is no list for the style.
// findFontFileInPlaces tells them apart by looking at the style flags again.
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

// Returns 0 without a coordinate system. calculateAFPStringWidth then works with a scale and
// increments of 0, so its width comes out as 0 and not as -1.
float systemResolutionOf()
{
    zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
    return cs ? static_cast<float>(cs->getResolution()) : 0.0f;
}

void fontMessage(const char* text)
{
    if (zorLogStream* log = fontLog())
        log->logInfo("%s", text);
}

// The target must hold FONT_FILE_NAME_SIZE bytes, whatever the length of the path. A longer path
// is cut and still terminated, and a null path becomes an empty string.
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
    const char* name = nullptr;
    text->getUsedCharCodePage(font, &name);
    // Texts carry no font subset of their own: the record without one.
    tagCODEPAGE_USEDCHAR* record = font->getCodePageUsedChar(name, -1);
    // With mustExist a missing record ends in an exception thrown as a pointer, which the catching
    // code has to delete. Without it the caller gets null and must test for it.
    if (record == nullptr && mustExist) {
        const char* cs = font->getCharacterSetName();
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_CODE_POINTS, zorException::SEVERITY_ERROR,
                               true, cs ? cs : "(null)", name);
    }
    return record;
}

// Copies the size and rotation of the text into the font object. The font thus holds the state of
// the last text passed here, so this has to run again for each text before the font's size is
// used.
void zorVisitor::assertTextForOutline(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return;
    if (font->isOutlineFont()) {
        int height = text->getCurrentFontHeight();
        int width = text->getCurrentFontWidth();
        if (height <= 0) {
            // An outline font has no size of its own: its map names one in
            // the Font Descriptor Specification. Without it the font is
            // drawn at 10 points, with a warning the first time.
            height = kUnsizedOutlineHeight;
            // A positive width is kept, and any other becomes the height: a text of 0 by 0 is
            // drawn at 100 by 100, in tenths of a point.
            width = width > 0 ? width : height;
            // The font's own height serves as the memory of the warning. The first unsized text
            // finds another height, warns, and setHeight(100) below silences the next one. A text
            // of 120 in between changes the height, so an unsized text after it warns again.
            if (font->getHeight() != height) {
                const char* name = font->getCharacterSetName() != nullptr ? font->getCharacterSetName()
                                                                          : font->getName();
                char message[256];
                std::snprintf(message, sizeof message,
                              "Warning! Outline font %s is mapped without a size (no Font Descriptor "
                              "Specification): it is drawn at %d points.",
                              name != nullptr ? name : "(null)", height / 10);
                if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_FONT))
                    log->logInfo("%s", message);
                if (!zorGlobalDSPool::isQuietMode())
                    std::fprintf(pSTDERR, "%s\n", message);
            }
        }
        font->setHeight(height);
        font->setWidth(width);
    }
    // The rotation is set for raster fonts too; only the size is limited to outline fonts.
    font->setCharRotation(text->getCharRotation());
}

// ---- empty and hidden texts

namespace {

// The local id of a text's font: its coded font's, else its mapped font's.
int fontIdOf(zorTextObject* text)
{
    // Id 0 counts as no coded font. If there is no mapped font either, 0 is what the callers get
    // and compare.
    int id = text->getCodedFontLocalId();
    if (id == 0 && text->getMappedFont() != nullptr)
        id = text->getMappedFont()->getLocalID();
    return id;
}

} // namespace

// Judges the data and length passed in, not the text object's own characters. A null text is
// answered without a log line, since there is no position to print; a null pointer and a length of
// 0 get different wording.
bool zorVisitor::isTextNULL(zorTextObject* text, const char* data, int length)
{
    if (text == nullptr)
        return true;
    if (data != nullptr && length > 0)
        return false;
    if (logHas(ZOR_LOG_FONT))
        fontLog()->log("\n\n  @(%.2f,%.2f)>< (%s)\n", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                      data == nullptr ? "Text is null" : "Text is empty");
    return true;
}

// Tells the caller whether to skip drawing. Being removed, suppressed or invisible is enough, and
// a null text counts as suppressed. The log line knows two reasons only, so invisible text is
// written as "Suppressed".
bool zorVisitor::isTextSuppresed(zorTextObject* text)
{
    if (text == nullptr)
        return true;
    const bool removed = text->isRemoved();
    // Invisible text is not drawn; the outputs that keep it as text unseen
    // (text and PDF) do not ask here.
    if (!removed && !text->isSuppressed() && !text->isInvisible())
        return false;
    if (logHas(ZOR_LOG_FONT)) {
        int id = fontIdOf(text);
        // Font details are written when the font id differs from the last one logged here, so a
        // run of hidden texts in one font gets them once. Texts that are SF objects get them each
        // time.
        if (id != getETCurrentFontLocalMapId() || text->isSFObject())
            logFontDetails(text, text->getMappedFont(), text->getAfpFont(), false);
        // The id is stored inside the log branch, so it follows the logged texts only and does not
        // move while the font bit is off.
        setETCurrentFontLocalMapId(id);
        const char* shown = reinterpret_cast<const char*>(text->getText());
        fontLog()->log("\n  @(%.2f,%.2f)>%s< (%s)", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                      shown ? shown : "", removed ? "Removed" : "Suppressed");
    }
    return true;
}

// ---- font files

zorFontRepresentation* zorVisitor::parseFontFile(char* file, ZOR_FONT_TYPE type, bool parseWidth)
{
    // Type 1 fonts are read through their metrics file (PFM).
    if (file == nullptr || (type != ZOR_FONT_TRUETYPE && type != ZOR_FONT_OPENTYPE && type != ZOR_FONT_TYPE1))
        return nullptr;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorTTFParser trueType;
    zorType1PFMParser type1;
    // The cast gives both arms of the choice the base type, so the reference binds to one of the
    // two local parsers itself and not to a sliced copy. The settings below are then made once for
    // either kind.
    zorFontParser& parser = type == ZOR_FONT_TYPE1 ? static_cast<zorFontParser&>(type1) : trueType;
    parser.setName(file);
    zorIni* ini = pool->getIni();
    parser.setQuietMode(ini != nullptr && ini->isQuiet());
    parser.setLogStream(fontLog());
    parser.setParseWidth(parseWidth);
    zorFontRepresentation* rep = nullptr;
    try {
        // The parser reports a bad file by throwing an exception pointer, which is deleted below
        // and turned into null, the same answer as for an unsupported type.
        rep = parser.parse(file);
    } catch (zorException* e) {
        // A damaged font file is reported by the parser; the text falls back.
        delete e;
        return nullptr;
    }
    // Only a successful parse is registered with the pool. The caller receives the same object
    // that the pool was given, not a copy.
    if (rep != nullptr)
        pool->addFontRep(rep);
    return rep;
}

// The common end of the searches by name. The character set is used only for the log prefix, such
// as "CS=C0H200 ", and does not narrow the search. The callers read 1 as found and -1 as not
// found.
int zorVisitor::findExternalFontFile(const char* dir, const char* name, const char* suffix, char* metricFileName,
                                     char* fontFileName, bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type,
                                     const char* charSet, zorLogStream* log)
{
    std::string prefix = charSet ? std::string("CS=") + charSet + " " : std::string();
    return zorUtils::searchFontFile(dir, name, suffix, metricFileName, fontFileName, wantMetrics, wantData, type,
                                    prefix.c_str(), log);
}

// Tries the suffixes in list order and stops at the first result that is not -1, so a result other
// than found or not found also ends the search. An empty list returns -1 without looking for the
// plain name; a null list does look for it.
int zorVisitor::findExternalFontFile(const char* dir, const char* name, zorLinkedList<char>* suffixes,
                                     char* metricFileName, char* fontFileName, bool wantMetrics, bool wantData,
                                     ZOR_FONT_TYPE* type, const char* charSet, zorLogStream* log)
{
    if (name == nullptr)
        return -1;
    // The cast picks the overload with a single suffix. A bare nullptr would fit the list overload
    // just as well, and the call would be ambiguous.
    if (suffixes == nullptr)
        return findExternalFontFile(dir, name, static_cast<const char*>(nullptr), metricFileName, fontFileName,
                                    wantMetrics, wantData, type, charSet, log);
    int result = -1;
    for (zorNode<char>* n = suffixes->getFirst(); n != nullptr && result == -1; n = suffixes->getNext(n))
        result = findExternalFontFile(dir, name, static_cast<const char*>(n->getInfo()), metricFileName,
                                      fontFileName, wantMetrics, wantData, type, charSet, log);
    return result;
}

// Searches in three steps: the configured places with the wanted style, the system fonts, then the
// places again as a plain face. The order matters, because a styled system font is preferred to a
// regular file from the font directory.
int zorVisitor::findExternalFontFile(zorAFPFont* font, const char* name, bool bold, bool italic,
                                     zorLinkedList<zorAliasFont>* aliases, char* metricFileName, char* fontFileName,
                                     bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type, bool aliasesOnly)
{
    int result = findFontFileInPlaces(font, name, bold, italic, aliases, metricFileName, fontFileName, wantMetrics,
                                      wantData, type, aliasesOnly);
    // A caller that asked for aliases only gets that answer as it stands; neither the system fonts
    // nor the plain face stand in for it.
    if (result == 1 || aliasesOnly || metricFileName == nullptr || fontFileName == nullptr)
        return result;
    // The font's own name goes before the name passed in, and the typeface name is used only if
    // both are empty.
    const char* wanted = font != nullptr && !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : name;
    if (zorUtils::isEmpty(wanted) && font != nullptr)
        wanted = font->getFontTypeFaceName();
    result = findSystemFontFile(wanted, bold, italic, metricFileName, fontFileName, type);
    // Without the style anywhere, the plain face of the places draws the
    // text rather than none.
    if (result != 1 && (bold || italic))
        result = findFontFileInPlaces(font, name, false, false, aliases, metricFileName, fontFileName, wantMetrics,
                                      wantData, type, aliasesOnly);
    return result;
}

// Writes to the caller's buffers and type only on success, so a -1 leaves them as they were.
int zorVisitor::findSystemFontFile(const char* name, bool bold, bool italic, char* metricFileName,
                                   char* fontFileName, ZOR_FONT_TYPE* type)
{
    if (metricFileName == nullptr || fontFileName == nullptr || zorUtils::isEmpty(name))
        return -1;
    char file[FONT_FILE_NAME_SIZE] = "";
    if (!zorSystemFonts::find(name, bold, italic, file, sizeof file)) {
        if (logHas(ZOR_LOG_FONT))
            fontLog()->log("\n==>TF=%s Warning! No system font found.", name);
        return -1;
    }
    if (logHas(ZOR_LOG_FONT))
        fontLog()->log("\n==>TF=%s%s%s System font file=\"%s\".", name, bold ? " bold" : "", italic ? " italic" : "",
                      file);
    // One system file serves as both metrics and font data, so both buffers get the same path and
    // the type is reported as TrueType.
    copyPath(metricFileName, file);
    copyPath(fontFileName, file);
    if (type != nullptr)
        *type = ZOR_FONT_TRUETYPE;
    return 1;
}

int zorVisitor::findFontFileInPlaces(zorAFPFont* font, const char* name, bool bold, bool italic,
                                     zorLinkedList<zorAliasFont>* aliases, char* metricFileName, char* fontFileName,
                                     bool wantMetrics, bool wantData, ZOR_FONT_TYPE* type, bool aliasesOnly)
{
    if (metricFileName == nullptr || fontFileName == nullptr)
        return -1;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    // In this mode the whole search is handed over, and none of the places below are tried
    // afterwards. The aliasesOnly flag plays no part in it.
    if (ini != nullptr && ini->isZORNOP())
        return findExternalFontFileForNOP(font, name, bold, italic, aliases, metricFileName, fontFileName,
                                          wantMetrics, wantData, type);
    // An empty name counts as none. The font's own name, if it has one, replaces the argument in
    // either case.
    if (zorUtils::isEmpty(name))
        name = nullptr;
    const char* typeface = name;
    const char* charSet = nullptr;
    zorFontRepresentation* rep = nullptr;
    if (font != nullptr) {
        if (font->getAfpFontName() != nullptr)
            typeface = font->getAfpFontName();
        charSet = font->getCharacterSetName();
        rep = font->getIPFontRepresentation();
    }
    zorLogStream* log = fontLog();

    // A font resource of the document names its file itself. A font the
    // document does not embed has none: it is looked for by its name below,
    // as a substitute font is.
    de::tovi::ips::FontResource* res =
        rep != nullptr && rep->getType() == ZOR_REP_PDF ? font->getFontResource() : nullptr;
    // The cast yields null for a glyph collection that is not kept in a file, and the search then
    // goes on by name like that of a font without a resource.
    auto* glyphs =
        res != nullptr ? dynamic_cast<de::tovi::ips::FileGlyphCollection*>(res->getGlyphCollection()) : nullptr;
    if (glyphs != nullptr && glyphs->getFilename() != nullptr) {
        char* file = glyphs->getFilename();
        ZOR_FONT_TYPE kind = ZOR_FONT_UNKNOWN;
        int rc = zorFontUtils::getFontType(file, &kind);
        if (type != nullptr)
            *type = kind;
        // A positive code is read as a system error number, while -1 and -2 are the reader's own
        // codes. None of them ends the search: after the log line the font is looked for by name.
        if (rc != 0) {
            if (logHas(ZOR_LOG_FONT))
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". %s.", charSet ? charSet : "",
                         typeface ? typeface : "", file,
                         rc == -2 ? "File Size is zero" : rc == -1 ? "Unexpected EOF" : std::strerror(rc));
        } else if (kind == ZOR_FONT_TYPE1 || kind == ZOR_FONT_PFB || kind == ZOR_FONT_TRUETYPE ||
                   kind == ZOR_FONT_OPENTYPE) {
            // The embedded file stands for both metrics and data, whichever of them was asked for,
            // and no suffix or alias is tried after it.
            copyPath(metricFileName, file);
            copyPath(fontFileName, file);
            return 1;
        } else if (logHas(ZOR_LOG_FONT)) {
            log->logInfo("Warning! CS=%s: TF=%s: Unsupported type (%s) for font (%s).", charSet ? charSet : "null",
                          typeface ? typeface : "null", zorFontUtils::getFontTypeAsString(kind), file);
        }
        // A program the output cannot carry (a CFF program, say): the
        // font is looked for by its name, as one the document does not
        // embed.
    }

    const char* dir = extFontDir();
    zorLinkedList<char>* suffixes = suffixesFor(bold, italic);
    // A bold or italic face asked for without the mapping definition's
    // suffixes is looked for under the usual ones, never as the plain face:
    // a regular file would turn every bold or italic run regular.
    const char* usual = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : nullptr;
    // Uses the mapping definition's list if there is one, and also the list overload, with a null
    // list, for a plain face. Only a styled face without a list takes the usual suffix: bold alone
    // gives "-Bold", bold with italic gives "-BoldItalic".
    auto search = [&](const char* face) {
        if (suffixes != nullptr || usual == nullptr)
            return findExternalFontFile(dir, face, suffixes, metricFileName, fontFileName, wantMetrics, wantData,
                                        type, charSet, log);
        return findExternalFontFile(dir, face, usual, metricFileName, fontFileName, wantMetrics, wantData, type,
                                    charSet, log);
    };
    int result = -1;
    // With aliasesOnly the font's own name is skipped, and the result stays -1 if there are no
    // aliases.
    if (!aliasesOnly) {
        result = search(typeface);
        if (result == 1)
            return 1;
    }
    // Aliases are tried in list order with the same style as the font itself, and the first file
    // found wins. The result of the last try is what remains if all fail.
    for (zorNode<zorAliasFont>* n = aliases ? aliases->getFirst() : nullptr; n; n = aliases->getNext(n)) {
        if (n->getInfo() == nullptr)
            continue;
        result = search(n->getInfo()->getName());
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
    zorLogStream* log = fontLog();
    const char* charSet = font->getCharacterSetName();
    // Paths are gathered in local buffers and copied out only at the end, so a try that finds the
    // metrics but not the program leaves nothing in the caller's buffers.
    char metric[FONT_FILE_NAME_SIZE] = "";
    char data[FONT_FILE_NAME_SIZE] = "";

    auto search = [&](const char* fontName, const char* pfbName) {
        if (zorUtils::isEmpty(fontName))
            return false;
        // Each name starts again from the styled list, so a program name met on one try does not
        // take the suffixes away from the next alias.
        zorLinkedList<char>* suffixes = styled;
        if ((fontName[0] == 'P' || fontName[0] == 'p') && std::strlen(fontName) == NOP_PROGRAM_NAME_LENGTH &&
            std::strchr(fontName, ' ') == nullptr)
            suffixes = nullptr;
        // Takes the path that a search for one kind of file must have a buffer for but that is not
        // wanted.
        char unused[FONT_FILE_NAME_SIZE];
        // With a PFB name the metrics are searched under the font name and the program under the
        // PFB name, and both must be found. Without one a single search has to deliver both paths.
        if (wantMetrics && wantData) {
            if (!zorUtils::isEmpty(pfbName))
                return findExternalFontFile(dir, fontName, suffixes, metric, unused, true, false, type, charSet,
                                            log) == 1 &&
                       findExternalFontFile(dir, pfbName, suffixes, unused, data, false, true, type, charSet,
                                            log) == 1;
            return findExternalFontFile(dir, fontName, suffixes, metric, data, true, true, type, charSet, log) == 1;
        }
        if (wantMetrics)
            return findExternalFontFile(dir, fontName, suffixes, metric, data, true, false, type, charSet, log) == 1;
        // A request for data without metrics is not searched for and counts as not found.
        return false;
    };

    const char* fontName = zorUtils::isEmpty(name) ? font->getAfpFontName() : name;
    zorNode<zorAliasFont>* first = aliases ? aliases->getFirst() : nullptr;
    // The first alias lends its PFB name to the font's own name. The loop below still begins at
    // that alias, which is then tried under its alias name too.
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

// ---- AFP font resources

namespace {

// FOCA pattern technologies of the font representations.
const int PATTERN_RASTER = 5;
// Raster patterns pass checkAFPResources as they are; the two outline technologies, 30 (0x1E) and
// 31 (0x1F), pass only if the representation really holds their data.
const int PATTERN_CID_OUTLINE = 30;
const int PATTERN_TYPE1_OUTLINE = 31;
// Used-character record kinds that are settled: drawn from a font of the
// output's own, or (kind 6, while not embedded) a font file.
bool isSettledKind(const tagCODEPAGE_USEDCHAR* record)
{
    // Kind 6 with an embedding mode other than 0 is not settled. As its kind is not 0 either,
    // checkAFPResources answers false for it.
    return record->fontKind == 4 || record->fontKind == 5 || record->fontKind == 10 ||
           (record->fontKind == 6 && record->embeddingMode == 0);
}

// Does not look at the font bit; whether the line is wanted is up to the caller. The text is
// printed as given, so callers pass "(null)" in place of a null pointer.
void substituted(const char* codedFont, const char* cs, const char* cp, const char* text, const char* reason)
{
    std::string prefix = codedFont ? std::string("CF=") + codedFont + ", " : std::string();
    fontLog()->log("\n==>%sCS=%s, CP=%s, Text=>%s< Warning! Rasterization not done, font is subsituted. %s",
                  prefix.c_str(), cs ? cs : "(null)", cp ? cp : "(null)", text, reason);
}

// Unlike substituted, it tests the font bit itself, so callers need no guard.
void notDone(const char* codedFont, const char* cs, const char* cp, const char* text, const char* reason)
{
    if (!logHas(ZOR_LOG_FONT))
        return;
    std::string prefix = codedFont ? std::string("CF=") + codedFont + ", " : std::string();
    fontLog()->log("\n==>%sCS=%s, CP=%s, Text=>%s< Warning! Rasterization not done. %s", prefix.c_str(),
                  cs ? cs : "(null)", cp ? cp : "(null)", text, reason);
}

} // namespace

// Answers whether the text can be drawn from its AFP resources, or is settled already. The checks
// build on each other: the font behind a coded font, the used-character record, the presence of
// all resources, and last the pattern data. False sends the text to another font.
bool zorVisitor::checkAFPResources(zorTextObject* text, zorAFPFont* font)
{
    if (font == nullptr)
        return false;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    const char* codedFont = font->getCodedFontName();
    bool codedFontFound = true;
    if (codedFont != nullptr) {
        // Has to be read before font is replaced below, since it belongs to the coded font and not
        // to its character set.
        codedFontFound = font->isCodedFontFound();
        const char* cs = font->getCharacterSetName();
        zorGlobalRes* res = pool->getGlobalRes();
        zorRes* found = nullptr;
        if (res != nullptr && cs != nullptr)
            found = res->findFontResource(cs, font->isSFResource());
        // From here on font is the character set's resource, or null if it was not found, which
        // the next test turns into false. The codedFont name from before is kept for the log
        // lines.
        font = static_cast<zorAFPFont*>(found);
    }
    if (font == nullptr || font->getCharacterSetName() == nullptr ||
        zorString::compare(font->getCharacterSetName(), "DEFAULT", true))
        return false;
    // A missing record throws here, so a null record can only come from a null text.
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, true);
    if (record == nullptr)
        return false;
    if (isSettledKind(record))
        return true;
    // Kind 0 is the one value still open to a decision; a record with another unsettled kind is
    // refused without looking at the resources.
    if (record->fontKind != 0)
        return false;

    // The code page comes from the text's mapped font, else from the font itself if it is an SF
    // resource. In the last case only the default name is known and cp stays null, so the test of
    // all resources fails and the name just fills the log line.
    const char* cpName = nullptr;
    zorCodePage* cp = nullptr;
    if (text != nullptr && text->getMappedFont() != nullptr) {
        cpName = text->getMappedFont()->getCodePageName();
        cp = text->getMappedFont()->getMappedCodePage();
    } else if (font->isSFResource()) {
        cpName = font->getCodePageName();
        cp = font->getMappedCodePage();
    } else {
        zorIni* ini = pool->getIni();
        cpName = ini ? ini->getDefaultAFPCodePage() : nullptr;
    }
    const char* cs = font->getCharacterSetName();
    const bool allFound = codedFontFound && font->isCharSetFound() && cp != nullptr && cp->isFound();
    const char* shown = text && text->getText() ? reinterpret_cast<const char*>(text->getText()) : "(null)";
    if (font->isSFResource() && codedFont == nullptr && cs == nullptr && cpName == nullptr)
        return false;
    if (!allFound) {
        if (logHas(ZOR_LOG_FONT)) {
            char reason[256];
            // Names the first missing resource in the order coded font, character set, code page.
            // If two are missing, the second shows up only after the first is supplied.
            if (!codedFontFound)
                std::snprintf(reason, sizeof reason, "Coded Font %s not found.", codedFont);
            else if (!font->isCharSetFound())
                std::snprintf(reason, sizeof reason, "Character Set %s not found.", cs);
            else
                std::snprintf(reason, sizeof reason, "Code page %s not found.", cpName ? cpName : "(null)");
            substituted(codedFont, cs, cpName, shown, reason);
        }
        return false;
    }
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    // The type must be tested before the static cast below, which has no check of its own.
    if (rep == nullptr || rep->getType() != ZOR_REP_AFP)
        return false;
    auto* ips = static_cast<zorAFPFontRepresentation*>(rep);
    const int technology = ips->getPatTechId();
    const bool hasData = technology == PATTERN_RASTER ||
                         (technology == PATTERN_TYPE1_OUTLINE && ips->getDataLen() != 0) ||
                         (technology == PATTERN_CID_OUTLINE && ips->getCIDFontData() != nullptr);
    if (hasData) {
        // A text without characters needs no glyphs, so it passes. For "ABC" the record must list
        // at least one used character, or the glyphs cannot be chosen.
        if (text == nullptr || text->getText() == nullptr || text->getText()[0] == 0 || record->usedCharCount > 0)
            return true;
        // Written whatever the font bit says: the text is drawn in another font.
        substituted(codedFont, cs, cpName, shown, "GCCID information for characters not available.");
        return false;
    }
    // Raster fonts never get this far, so these lines tell an outline font without data from a
    // technology that is not handled.
    if (technology == PATTERN_TYPE1_OUTLINE)
        notDone(codedFont, cs, cpName, shown, "Outline Font Data not found.");
    else if (technology == PATTERN_CID_OUTLINE)
        notDone(codedFont, cs, cpName, shown, "Outline CID Font Data not found.");
    else
        notDone(codedFont, cs, cpName, shown, "Font is not a Raster font.");
    return false;
}

void zorVisitor::logTextObject(zorTextObject* text)
{
    if (text == nullptr)
        return fontMessage("Warning! Invalid Text info to log");
    // Colour lines are written only on a change. Space and value are both compared, because the
    // same number is another colour in another colour space.
    if (text->getFGColorSpace() != lastLoggedColorSpace || text->getForeColor() != lastLoggedColor) {
        logIPColorSpace(text);
        lastLoggedColorSpace = text->getFGColorSpace();
        lastLoggedColor = text->getForeColor();
        logOPColorSpace(lastLoggedColorSpace, static_cast<unsigned long>(lastLoggedColor));
    }
    zorAFPFont* font = text->getAfpFont();
    // Runs before the font details are logged, so that they show the size and rotation of this
    // text and not those of the previous one.
    assertTextForOutline(text, font);
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, true);
    // A record exists only if text and font are both present, which is why font is used here
    // without a test.
    if (record != nullptr) {
        // Kind 9 is neither 0 nor settled, so checkAFPResources answers false for this record
        // afterwards.
        record->fontKind = 9;
        record->embeddingMode = 0;
        record->fontOrigin = 1;
        de::tovi::ips::FontResource* res = font->getFontResource();
        auto* glyphs = res ? dynamic_cast<de::tovi::ips::FileGlyphCollection*>(res->getGlyphCollection()) : nullptr;
        if (glyphs != nullptr && glyphs->getFilename() != nullptr)
            std::snprintf(record->fontFileName, sizeof record->fontFileName, "%s", glyphs->getFilename());
        if (font->getAfpFontName() != nullptr)
            std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s", font->getAfpFontName());
    }
    const int id = fontIdOf(text);
    zorLogStream* log = fontLog();
    // Input and output details are written once per run of texts in the same font, not for each
    // text.
    if (id != getCurrentFontLocalMapId() && log != nullptr) {
        log->logInputFontDetails(text, text->getMappedFont(), font);
        log->logOutputFontDetails(false, text, text->getMappedFont(), font, 0, nullptr, nullptr, nullptr, record);
    }
    // Must follow the comparison above; set earlier, the font details would never be written.
    fontLocalMapId = id;
    const float resolution = static_cast<float>(pageResolution);
    // A text without units is taken to be in page resolution already, which makes the factor 1.
    const float units = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : resolution;
    // Converts to page resolution and drops the fraction: 721 at 1440 units per inch becomes 120
    // on a page of 240. With no usable units the position is logged as 0.
    const int16_t x = static_cast<int16_t>(units > 0 ? text->getAbsoluteXPos() * resolution / units : 0);
    const int16_t y = static_cast<int16_t>(units > 0 ? text->getAbsoluteYPos() * resolution / units : 0);
    const char* shown = text->getText() ? reinterpret_cast<const char*>(text->getText()) : "(null)";
    if (log != nullptr)
        log->log("\n  @(%d,%d)>%s<", x, y, shown);
}

// ---- .zfm widths

void zorVisitor::loadZFMWidth(zorAFPFont* font, zorMappedRes* mapped)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    if (font == nullptr || mapped == nullptr || ini == nullptr || !ini->isZFM())
        return;
    const char* cs = font->getCharacterSetName();
    if (cs == nullptr)
        return;
    // A coded font only points to its character set, so the metrics are taken from the font
    // resource of that name. If it is not loaded, nothing changes.
    if (font->getCodedFontName() != nullptr) {
        zorGlobalRes* res = pool->getGlobalRes();
        font = res ? static_cast<zorAFPFont*>(res->get(cs, zorRes::RES_FONT)) : nullptr;
        if (font == nullptr)
            return;
    }
    const char* cp = mapped->getCodePageName();
    if (cp == nullptr || mapped->getMappedCodePage() == nullptr || zorString::compare(cs, "DEFAULT", true) ||
        zorString::compare(cp, "DEFAULT", true))
        return;
    // Leaves early if the metrics already set belong to the same character set and code page, so a
    // run of texts in one font does not set them again.
    if (fontMetricHeader != nullptr && fontMetricCodePageNames != nullptr) {
        // The header's name is blank-padded.
        std::string loaded(fontMetricHeader->charSetName,
                           strnlen(fontMetricHeader->charSetName, sizeof fontMetricHeader->charSetName));
        // Cuts the padding, so "C0H200  " compares as "C0H200". For a name of blanks only,
        // find_last_not_of returns npos, and adding 1 wraps to 0, which erases the whole string.
        loaded.erase(loaded.find_last_not_of(' ') + 1);
        // Reads at most 9 characters, since the name need not end in a zero byte within its field.
        std::string firstCodePage(fontMetricCodePageNames, strnlen(fontMetricCodePageNames, 9));
        if (zorString::compare(loaded.c_str(), cs, true) && zorString::compare(firstCodePage.c_str(), cp, true))
            return;
    }
    if (zorToviFontMetric* metric = font->getFontMetricRef()) {
        // Header and code page name are set together, because the early return above compares
        // both. Only the first code page name of the metric is kept.
        fontMetricHeader = metric->getHeader();
        fontMetricCodePageNames = metric->getMCPNameArray10() ? metric->getMCPNameArray10()[0] : nullptr;
    }
}

// Adds up the widths of the text's original bytes, in units of the system resolution. It returns
// -1 if an input is missing, the text is empty or the setting is off, and then leaves
// characterWidths untouched.
float zorVisitor::calculateAFPStringWidth(zorTextObject* text, unsigned short* widths, _zorFontMetricHeader* header,
                                          float** characterWidths, float factor)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (text == nullptr || widths == nullptr || header == nullptr || ini == nullptr || !ini->isZFM() ||
        text->getOrgText() == nullptr || text->getTextLen() == 0)
        return -1;
    const float r = systemResolutionOf();
    const float u = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : r;
    // 65535 and negative values stand for no increment. Others are converted from the text's
    // units: 60 at 1440 per inch becomes 10 at a resolution of 240.
    auto increment = [&](float value) { return value == 65535 || value < 0 || u <= 0 ? 0.0f : r / u * value; };
    const float space = increment(text->getVariableSpaceIncrement());
    const float inter = increment(text->getInterCharacterIncrement());
    const float metricResolution = header->resolution != 0 ? header->resolution : 240;
    float scale;
    if (header->relativeMetric != 0) {
        // Relative widths are thousandths of the font size, and the metric resolution cancels out.
        // A height of 100 is 10 points, so at a resolution of 240 the scale is 0.0333 and a width
        // of 500 gives 16.7. The header's height steps in if the text has none.
        const float size = (text->getCurrentFontHeight() != 0 ? text->getCurrentFontHeight() : header->height) / 10.0f;
        scale = size * metricResolution / 72000 * r / metricResolution;
    } else {
        // Fixed widths only change resolution: 20 at 240 becomes 50 at 600.
        scale = r / metricResolution;
    }
    if (factor > 0)
        scale *= factor;
    const int n = text->getTextLen();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
    float* each = new float[n];
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        // 0x40 is the EBCDIC blank. A variable space increment replaces its whole width, and the
        // gap between characters is not added to it.
        if (b == 0x40 && space != 0)
            each[i] = space;
        else
            each[i] = (widths[b] != 0 ? widths[b] : widths[0x40]) * scale + inter;
        sum += each[i];
    }
    // The gap belongs between characters, so it is taken off after the last one, here and in the
    // returned sum. The index is valid because an empty text has returned already.
    each[n - 1] -= inter;
    // The array passes to the caller, who must free it with delete[]; if nobody wants it, it is
    // freed here.
    if (characterWidths != nullptr)
        *characterWidths = each;
    else
        delete[] each;
    return sum - inter;
}

// Gives the width of a code in thousandths of the font size, or -1 if the font's header has none
// for it. Callers must keep 0 apart from -1, because 0 can be a real width.
double zorVisitor::inputWidthOf(zorAFPFont* font, unsigned int code, float upi)
{
    de::tovi::ips::FontHeader* header =
        font != nullptr && font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    // Written as !(upi > 0) so that a NaN is refused along with 0 and negative values.
    if (header == nullptr || header->getWidthExcept() == nullptr || header->getWidthExceptCount() <= 0 || !(upi > 0))
        return -1;
    // Kept per point of the size in the text's units: by code for a simple
    // font, by ranges of CIDs for a composite one.
    const int type = font->getFontType();
    // Composite fonts are recognised by a range of type constants, so the test depends on their
    // order: a new constant placed between the two counts as composite.
    const bool composite = type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
    const double kept = composite ? header->getWidthExceptByBSearch(static_cast<int>(code))
                                  : header->getWidthExceptAt(static_cast<int>(code));
    // At 1440 units per inch a point is 20 units, so a kept value of 10 is half the font size: 10
    // * 72 / 1440 * 1000 gives 500.
    const double w = kept * 72 / upi * 1000;
    // A simple font's code kept at 0 has that width (its Widths array left
    // it out, and no MissingWidth gave it another): readers place the next
    // glyph on it. Codes not kept have none.
    const bool kept0 = !composite && kept == 0 && code < static_cast<unsigned int>(header->getWidthExceptCount()) &&
                       header->getWidthExcept()[code] != nullptr;
    // A width of 0 passes only through kept0, that is, for a simple font whose code lies inside
    // the table and has an entry. Negative or infinite values and those from 65535 up become -1.
    return std::isfinite(w) && (w > 0 || kept0) && w < 65535 ? w : -1;
}
