#include "zorTextObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParserRecords.h"
#include "zorCodePage.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorLinkedList.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
template <class T>
T* copyValues(const T* from, int n)
{
    if (from == nullptr || n <= 0)
        return nullptr;
    T* to = new T[n];
    std::memcpy(to, from, sizeof(T) * static_cast<size_t>(n));
    return to;
}

const double kIdentity[6] = {1, 0, 0, 1, 0, 0};

void setMatrix(double (&to)[6], const double* from)
{
    std::memcpy(to, from != nullptr ? from : kIdentity, sizeof to);
}
} // namespace

void zorTextObject::init()
{
    textLen = 0;
    text = nullptr;
    orgText = nullptr;
    readingText = nullptr;
    unicodeText = nullptr;
    unicodeTextLen = 0;
    cids = nullptr;
    cidCount = 0;
    id = nullptr;
    codePointLength = 1;
    textChunks = nullptr;
    asciiTextChange = false;
    mappedFont = nullptr;
    afpFont = nullptr;
    codedFontLocalId = 0;
    codePageName = nullptr;
    lpdCodePage = nullptr;
    currentFontHeight = 0;
    currentFontWidth = 0;
    fontSize = 0;
    usesCustomEnc = false;
    glyphNamesExist = false;
    variableSpaceIncrement = 0;
    interCharacterIncrement = 0;
    interCharIncrementDirection = 0;
    underScore = false;
    overStrike = false;
    overStrikeCharacter = 0;
    charRotation = 0;
    setMatrix(ctm, nullptr);
    setMatrix(textMatrix, nullptr);
    setMatrix(fontMatrix, nullptr);
    std::memset(fontBBox, 0, sizeof fontBBox);
    hScaleFactor = 1.0f;
    cellWidth = 0;
    cellHeight = 0;
    charAngle = 0;
    charDirection = CD_LEFT_TO_RIGHT;
    charPrecision = CP_STRING;
    gocaText = false;
}

zorTextObject::zorTextObject()
{
    init();
}

void zorTextObject::initRun(zorMappedRes* font, const char* originalText, const unsigned char* aText,
                            unsigned short length)
{
    init();
    mappedFont = font;
    textLen = length;
    setOrgText(originalText);
    setText(aText);
}

zorTextObject::zorTextObject(_zorFloatPoint pos, zorMappedRes* font, const char* originalText,
                             const unsigned char* aText, unsigned short length,
                             unsigned short iRot, unsigned short bRot, long fore, long back)
    : zorGraphicObject(pos.x, pos.y)
{
    initRun(font, originalText, aText, length);
    setIAxisRot(iRot);
    setBAxisRot(bRot);
    setRotation(iRot, 1);
    setForeColor(fore);
    setBackColor(back);
}

zorTextObject::zorTextObject(_zorFloatPoint pos, zorMappedRes* font, const char* originalText,
                             const unsigned char* aText, unsigned short length, float cellW,
                             float cellH, unsigned short angle, CharacterDirection direction,
                             CharacterPrecision precision, long color, ColorMixType foreMix,
                             ColorMixType backMix)
    : zorGraphicObject(pos.x, pos.y)
{
    initRun(font, originalText, aText, length);
    cellWidth = cellW;
    cellHeight = cellH;
    charAngle = angle;
    charDirection = direction;
    charPrecision = precision;
    setForeColor(color);
    setForeMix(foreMix);
    setBkgMix(backMix);
    gocaText = true;
}

zorTextObject::~zorTextObject()
{
    delete[] text;
    delete[] orgText;
    delete[] readingText;
    delete[] unicodeText;
    delete[] cids;
    delete[] id;
    delete[] codePageName;
    delete textChunks;
}

void zorTextObject::setText(const unsigned char* t)
{
    const char* chars = reinterpret_cast<const char*>(t);
    unsigned char* copy = reinterpret_cast<unsigned char*>(zorUtils::copyText(static_cast<char*>(nullptr), chars));
    delete[] text;
    text = copy;
}

void zorTextObject::setOrgText(const char* bytes)
{
    char* copy = bytes != nullptr ? zorUtils::newText(bytes, textLen) : nullptr;
    delete[] orgText;
    orgText = copy;
    orgTextStored = copy != nullptr ? textLen : 0;
}

void zorTextObject::setReadingText(const char* t)
{
    char* copy = t != nullptr ? zorUtils::copyText(static_cast<char*>(nullptr), t) : nullptr;
    delete[] readingText;
    readingText = copy;
}

void zorTextObject::setUnicodeText(const int* codes, int n)
{
    int* copy = copyValues(codes, n);
    delete[] unicodeText;
    unicodeText = copy;
    unicodeTextLen = copy != nullptr ? n : 0;
}

void zorTextObject::setCIDs(const unsigned int* c, int n)
{
    unsigned int* copy = copyValues(c, n);
    delete[] cids;
    cids = copy;
    cidCount = copy != nullptr ? n : 0;
}

bool zorTextObject::isBlank() const
{
    if (text == nullptr)
        return true;
    for (const unsigned char* p = text; *p != '\0'; ++p)
        if (*p != ' ')
            return false;
    return true;
}

void zorTextObject::setId(const char* i)
{
    id = zorUtils::copyText(id, i);
}

void zorTextObject::setCodePageName(const char* name)
{
    codePageName = zorUtils::copyText(codePageName, name);
}

void zorTextObject::setTextChunks(zorLinkedList<_vmr_text_chunk>* list)
{
    zorUtils::takeOver(textChunks, list);
}

void zorTextObject::setShownStrings(ShownString first, std::string bytes, std::vector<ShownString> joined)
{
    showOrdinal = first.ordinal;
    shownBytes = std::move(bytes);
    shownFirstEnd = std::min(first.end, shownBytes.size());
    joinedStrings = std::move(joined);
}

std::vector<std::pair<int, std::string>> zorTextObject::getJoinedStrings() const
{
    std::vector<std::pair<int, std::string>> strings;
    strings.reserve(joinedStrings.size());
    size_t from = shownFirstEnd;
    for (const ShownString& s : joinedStrings) {
        const size_t end = std::min(std::max(from, s.end), shownBytes.size());
        strings.emplace_back(s.ordinal, shownBytes.substr(from, end - from));
        from = end;
    }
    return strings;
}

void zorTextObject::setCTM(const double* m) { setMatrix(ctm, m); }
void zorTextObject::setTextMatrix(const double* m) { setMatrix(textMatrix, m); }

bool zorTextObject::blankTakesCharacterSpacing() const { return afpFont != nullptr && afpFont->isPDFFont(); }
void zorTextObject::setFontMatrix(const double* m) { setMatrix(fontMatrix, m); }

void zorTextObject::setFontBBox(const double* box)
{
    if (box == nullptr)
        std::memset(fontBBox, 0, sizeof fontBBox);
    else
        std::memcpy(fontBBox, box, sizeof fontBBox);
}

void zorTextObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeTextObject(this);
}

// ------------------------------------------------------------ used characters

namespace {
// The record of a font whose character set or code page is unknown.
const char* const kAllCodePages = "ALLCDEPG";
// A TrueType font of the scripting facility carries its own code page.
const int kScriptingTrueType = 5;
// The font's record of the code page and subset, made on first use.
tagCODEPAGE_USEDCHAR* usedRecordOf(zorAFPFont* font, const char* codePage, int subset)
{
    tagCODEPAGE_USEDCHAR* record = font->getCodePageUsedChar(codePage, subset);
    if (record == nullptr) {
        record = new tagCODEPAGE_USEDCHAR();
        std::snprintf(record->codePageName, sizeof record->codePageName, "%s", codePage);
        record->subsetId = subset;
        font->addCodePageUsedChar(record);
    }
    return record;
}

// Counts an output code with the AFP byte that produced it; true when the
// code is used for the first time.
bool countCode(tagCODEPAGE_USEDCHAR* record, int code, unsigned char afpByte)
{
    record->afpCodePoint[code] = afpByte;
    if (record->usage[code] != -1)
        return false;
    record->usage[code] = 1;
    ++record->usedCharCount;
    if (record->firstUsedChar == -1 || code < record->firstUsedChar)
        record->firstUsedChar = code;
    if (code > record->lastUsedChar)
        record->lastUsedChar = code;
    return true;
}

// The code range of a font subset of a CID-keyed font: a coded font's
// subsets are those of its character set.
_cid_raf_bfrange* subsetRangeOf(zorAFPFont* font, int subset)
{
    if (font->getCodedFontName() != nullptr && font->getCharacterSetName() != nullptr) {
        zorGlobalRes* res = zorGlobalDSPool::getSingleton()->getGlobalRes();
        zorRes* set = res != nullptr ? res->get(font->getCharacterSetName(), zorRes::RES_FONT) : nullptr;
        font = set != nullptr ? dynamic_cast<zorAFPFont*>(set) : nullptr;
        if (font == nullptr)
            return nullptr;
    }
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    if (rep == nullptr || rep->getType() != ZOR_REP_AFP)
        return nullptr;
    zorAFPCIDFontData* cid = static_cast<zorAFPFontRepresentation*>(rep)->getCIDFontData();
    return cid != nullptr ? cid->getFontRangeCollection(subset) : nullptr;
}
} // namespace

zorCodePage* zorTextObject::getUsedCharCodePage(zorAFPFont* font, const char** recordName) const
{
    zorCodePage* codePage = nullptr;
    if (font->getFontType() == kScriptingTrueType)
        codePage = font->getMappedCodePage();
    else if (mappedFont != nullptr)
        codePage = mappedFont->getMappedCodePage();
    else if (font->isSFResource())
        codePage = font->getMappedCodePage();
    else if (tagZOR_PHYSICAL_FONT_FILE_NAME* entry = font->getPhysicalFileName(static_cast<float>(font->getHeight())))
        codePage = entry->codePage;
    *recordName = kAllCodePages;
    if (font->isCharSetFound() && codePage != nullptr && codePage->isFound() && codePage->getName() != nullptr)
        *recordName = codePage->getName();
    return codePage;
}

void zorTextObject::fillCodePageUsedChar()
{
    if (afpFont == nullptr)
        return;
    if (codePointLength == 2) {
        fillSubsetUsedChar();
        return;
    }
    if (text == nullptr || orgText == nullptr || codePointLength != 1)
        return;
    const char* name = nullptr;
    zorCodePage* codePage = getUsedCharCodePage(afpFont, &name);
    tagCODEPAGE_USEDCHAR* record = usedRecordOf(afpFont, name, -1);
    // The same characters by the print file's own code points, for a font
    // drawn from the set's glyphs: letters the working code page lacks
    // (which all convert to its default byte) keep a code of their own.
    tagCODEPAGE_USEDCHAR* own = usedRecordOf(afpFont, name, ZOR_OWN_CODES_SUBSET);
    // A length raised past the bytes stored reaches no further than them.
    // The bounds and texts are read once: the record's counts are bytes that
    // could otherwise stand for them.
    const unsigned short end = textLen < orgTextStored ? textLen : orgTextStored;
    const unsigned char* shown = text;
    const char* read = orgText;
    auto nameCode = [codePage](tagCODEPAGE_USEDCHAR* r, int code, unsigned char afpByte) {
        if (codePage == nullptr || r->gcgidName[code] != nullptr)
            return;
        // A code the code page does not map shows its default character
        // (a font without it shows a blank of its space increment).
        const char* gcgid = codePage->getCharName(afpByte);
        if (zorUtils::isEmpty(gcgid) && codePage->isFound() && codePage->getCPMapping() != nullptr)
            gcgid = !zorUtils::isEmpty(codePage->getDefaultCharName()) ? codePage->getDefaultCharName()
                                                                      : codePage->getSpaceCharName();
        if (!zorUtils::isEmpty(gcgid))
            r->gcgidName[code] = zorUtils::newText(gcgid, std::strlen(gcgid));
    };
    for (unsigned short i = 0; i < end && shown[i] != 0; ++i) {
        const int code = shown[i];
        const unsigned char afpByte = static_cast<unsigned char>(read[i]);
        if (countCode(own, afpByte, afpByte))
            nameCode(own, afpByte, afpByte);
        if (countCode(record, code, afpByte))
            nameCode(record, code, afpByte);
    }
}

void zorTextObject::fillSubsetUsedChar()
{
    // A double-byte text of a CID-keyed font is shown chunk by chunk, each
    // in the font of its font subset: the single-byte codes of a chunk are
    // counted in the record of its subset. Texts that no subset maps (and
    // other double-byte texts) count nothing.
    if (textChunks == nullptr)
        return;
    const char* name = nullptr;
    getUsedCharCodePage(afpFont, &name);
    bool first = true;
    for (zorNode<_vmr_text_chunk>* n = textChunks->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const _vmr_text_chunk* chunk = n->getInfo();
        if (chunk == nullptr || chunk->fontSubsetId < 0 || chunk->text == nullptr)
            continue;
        if (first)
            fontSubsetId = chunk->fontSubsetId;
        first = false;
        tagCODEPAGE_USEDCHAR* record = usedRecordOf(afpFont, name, chunk->fontSubsetId);
        // A subset's font holds its whole code range from the start: every
        // code of it counts, so its widths and glyphs are built once.
        const _cid_raf_bfrange* range = record->usedCharCount == 0 ? subsetRangeOf(afpFont, chunk->fontSubsetId) : nullptr;
        for (int code = range != nullptr ? range->sbMin : 1; range != nullptr && code <= range->sbMax; ++code)
            countCode(record, code, static_cast<unsigned char>(code));
        for (int i = 0; i < chunk->textLength; ++i) {
            const int code = static_cast<unsigned char>(chunk->text[i]);
            countCode(record, code, static_cast<unsigned char>(code));
        }
    }
}

std::vector<int> zorTextObject::getCodePoints() const
{
    std::vector<int> out;
    getCodePoints(out);
    return out;
}

void zorTextObject::getCodePoints(std::vector<int>& out) const
{
    out.clear();
    if (unicodeText != nullptr && unicodeTextLen > 0) {
        out.reserve(static_cast<size_t>(unicodeTextLen));
        for (int i = 0; i < unicodeTextLen; ++i)
            out.push_back(unicodeText[i] > 0 && unicodeText[i] <= 0x10FFFF ? unicodeText[i] : 0xFFFD);
        return;
    }
    const auto* read = reinterpret_cast<const unsigned char*>(orgText);
    const int stored = getOrgTextStored();
    // Two-byte text of a font mapped with a Unicode encoding scheme: the
    // bytes as read are UTF-16BE (scheme X'7...') or UCS-2 (X'8...').
    const zorMapCodedFont* mcf = mappedFont != nullptr ? mappedFont->getMapCodedFont() : nullptr;
    const unsigned user = mcf != nullptr ? (mcf->getEncodingSchemeForUserData() >> 12) & 0xF : 0;
    const unsigned page = mcf != nullptr ? (mcf->getEncodingSchemeForCodePage() >> 12) & 0xF : 0;
    const bool utf16 = user == 7 || page == 7;
    if (codePointLength == 2 && read != nullptr && textChunks == nullptr && (utf16 || user == 8 || page == 8)) {
        out.reserve(stored > 0 ? static_cast<size_t>(stored / 2) : 0);
        for (int i = 0; i + 1 < stored; i += 2) {
            int u = (read[i] << 8) | read[i + 1];
            if (utf16 && u >= 0xD800 && u <= 0xDBFF && i + 3 < stored) {
                const int low = (read[i + 2] << 8) | read[i + 3];
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            out.push_back(u);
        }
        return;
    }
    if (text == nullptr)
        return;
    zorCodePage* codePage = codePointLength == 1 && read != nullptr ? getTextCodePage() : nullptr;
    tagCPMapping** table = codePage != nullptr ? codePage->getCPMapping() : nullptr;
    const size_t n = strlen(reinterpret_cast<const char*>(text));
    // Every text is read so, once for each output: the bounds are taken
    // once for the run, the code page's default byte (a look-up by name)
    // once where a character asks for it.
    const size_t mapped = table != nullptr && stored > 0 ? std::min(n, static_cast<size_t>(stored)) : 0;
    int defaultByte = -1;
    out.resize(n);
    int* codes = out.data();
    // A byte the code page does not give reads as Windows-1252.
    auto asWindows1252 = [](unsigned char shown) {
        const int u = shown < 0x80 ? shown : zorUtils::windows1252ToUnicode(shown);
        return u < 0 ? static_cast<int>(shown) : u;
    };
    size_t i = 0;
    for (; i < mapped; ++i) {
        const unsigned char shown = text[i];
        // The code page's character where the converted byte is still the
        // one it gives (or, for a character Windows-1252 lacks, the code
        // page's default byte); a text a script changed afterwards reads as
        // it now stands.
        const tagCPMapping* entry = table[read[i]];
        if (entry != nullptr && entry->unicode > 0 &&
            (entry->singleByte == shown ||
             (entry->singleByte == 0 &&
              shown == (defaultByte < 0 ? (defaultByte = codePage->getDefaultSingleByte()) : defaultByte))))
            codes[i] = entry->unicode;
        else
            codes[i] = asWindows1252(shown);
    }
    for (; i < n; ++i)
        codes[i] = asWindows1252(text[i]);
}

std::vector<int> zorTextObject::readingCharacters(const char* reading, const std::vector<int>& own)
{
    static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    auto letters = [](int u) { return u >= 0xFB00 && u <= 0xFB06 ? ligatures[u - 0xFB00] : nullptr; };
    bool others = false;
    for (int u : own)
        others = others || (!zorUtils::hasWindows1252Code(u) && letters(u) == nullptr);
    std::vector<int> shown;
    shown.reserve(own.size());
    if (reading != nullptr && !others) {
        for (const char* p = reading; *p != '\0'; ++p) {
            const int u = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(*p));
            shown.push_back(u < 0 ? static_cast<unsigned char>(*p) : u);
        }
        return shown;
    }
    for (int u : own) {
        if (const char* l = letters(u))
            for (const char* p = l; *p != '\0'; ++p)
                shown.push_back(*p);
        else
            shown.push_back(u);
    }
    return shown;
}

zorCodePage* zorTextObject::getTextCodePage() const
{
    // A script's font names its own code page: that one wins over the page.
    if (afpFont != nullptr && afpFont->isSFResource() && afpFont->getCodePageName() != nullptr &&
        afpFont->getMappedCodePage() != nullptr)
        return afpFont->getMappedCodePage();
    if (mappedFont != nullptr && mappedFont->getMappedCodePage() != nullptr)
        return mappedFont->getMappedCodePage();
    if (lpdCodePage != nullptr)
        return lpdCodePage;
    return afpFont != nullptr ? afpFont->getMappedCodePage() : nullptr;
}

void zorTextObject::rebuildOrgText()
{
    if (text == nullptr) {
        setOrgText(nullptr);
        return;
    }
    // The converted text may be shorter than the length (a raised length):
    // the bytes past its end are zero.
    size_t have = strlen(reinterpret_cast<const char*>(text));
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[textLen + 1u]());
    memcpy(bytes.get(), text, have < textLen ? have : textLen);
    if (zorCodePage* codePage = getTextCodePage())
        codePage->mapDataToEbcdic(bytes.get(), bytes.get(), textLen);
    else
        zorUtils::reverseXlateData(bytes.get(), textLen);
    setOrgText(reinterpret_cast<const char*>(bytes.get()));
}

void zorTextObject::rebuildText()
{
    if (orgText == nullptr) {
        setText(nullptr);
        return;
    }
    std::unique_ptr<unsigned char[]> chars(new unsigned char[textLen + 1u]());
    unsigned short n = orgTextStored < textLen ? orgTextStored : textLen;
    memcpy(chars.get(), orgText, n);
    if (zorCodePage* codePage = getTextCodePage())
        codePage->mapData(chars.get(), chars.get(), n);
    setText(chars.get());
}

double zorTextObject::roomShare(double width, double blank, double resolution) const
{
    const double upi = getUnitsPerInch() != 0 ? getUnitsPerInch() : 1440.0;
    const double wanted = room / upi * resolution - blank;
    if (!(room > 0) || !(width > 0) || !(wanted > 0) || width <= wanted * 1.01)
        return 1;
    return std::max(0.1, wanted / width);
}

double zorTextObject::mappedFontScale() const
{
    const zorMapCodedFont* map = mappedFont != nullptr ? mappedFont->getMapCodedFont() : nullptr;
    const double scale = map != nullptr ? map->getFontHorizontalScaleFactor() : 0;
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}
