// zorPDFVisitor: AFP fonts drawn as themselves. A text rendered with its AFP
// character set becomes a PDF font of the set's own glyphs, chosen by the
// set's FOCA pattern technology: raster glyphs (5) a Type 3 font of glyph
// procedures, an outline set (31) a Type 1 font with the set's program
// embedded, a CID-keyed set (30) one Type 1 font per font subset. Each PDF
// font holds the characters the run has used so far in its code page (the
// used-characters record of the font, code page and subset); the record
// keeps the built glyphs and tables and they are rebuilt only when more
// characters have been used. The library keeps one font object per name
// and refreshes it in place, so a rebuilt font keeps its name.
//
// The text bytes are shown as they are: the AFP code points are the codes
// of the PDF font.

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontConverter.h"
#include "zorFontMetrics.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorPDFVisitor.h"
#include "zorString.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

namespace {

// Output font kinds of a used-characters record.
enum { KIND_TYPE3 = 4, KIND_OUTLINE = 6, KIND_CID = 10 };

zorAFPFontRepresentation* afpRepOf(zorAFPFont* font)
{
    zorFontRepresentation* rep = font != nullptr ? font->getIPFontRepresentation() : nullptr;
    return rep != nullptr && rep->getType() == ZOR_REP_AFP ? static_cast<zorAFPFontRepresentation*>(rep) : nullptr;
}

// The character-set name of an outline or CID set for its PDF font and
// messages: "(null)" when it has none, or no representation to hold one.
const char* charSetNameOf(zorAFPFont* font)
{
    const char* name = font->getIPFontRepresentation() != nullptr ? font->getCharacterSetName() : nullptr;
    return zorUtils::isEmpty(name) ? "(null)" : name;
}

// The local id of a text's font: its coded font's, else its mapped font's.
int localIdOf(zorTextObject* text)
{
    int id = text->getCodedFontLocalId();
    if (id == 0 && text->getMappedFont() != nullptr)
        id = text->getMappedFont()->getLocalID();
    return id;
}

// The code page a text's characters were counted in: the mapped font's, a
// scripting-facility font's own, else the configured default (no object).
struct CodePageOf {
    std::string name;
    zorCodePage* page = nullptr;
};

CodePageOf codePageOf(zorTextObject* text, zorAFPFont* font, zorIni* settings)
{
    CodePageOf cp;
    const char* name = nullptr;
    if (text != nullptr && text->getMappedFont() != nullptr) {
        name = text->getMappedFont()->getCodePageName();
        cp.page = text->getMappedFont()->getMappedCodePage();
    } else if (font->isSFResource()) {
        name = font->getCodePageName();
        cp.page = font->getMappedCodePage();
    } else if (settings != nullptr) {
        name = settings->getDefaultAFPCodePage();
    }
    cp.name = name != nullptr ? name : "";
    return cp;
}

// The used-characters record of the code page and subset; a text counted
// under another name (a character set or code page that was not found)
// finds the record it was counted in.
tagCODEPAGE_USEDCHAR* usedRecordOf(zorTextObject* text, zorAFPFont* font, const std::string& codePage, int subset)
{
    if (tagCODEPAGE_USEDCHAR* used = font->getCodePageUsedChar(codePage.c_str(), subset))
        return used;
    const char* counted = nullptr;
    text->getUsedCharCodePage(font, &counted);
    return counted != nullptr ? font->getCodePageUsedChar(counted, subset) : nullptr;
}

// The Map Coded Font's horizontal scale in percent; 100 without one.
float scalingOf(zorTextObject* text) { return static_cast<float>(text->mappedFontScale() * 100); }

// The encoding name a text's font is set with: the mapped font's, else the
// font's own.
const char* encodingOf(zorTextObject* text, zorAFPFont* font)
{
    const char* name = text->getMappedFont() != nullptr ? text->getMappedFont()->getEncoding() : nullptr;
    return name != nullptr ? name : font->getEncoding();
}

[[noreturn]] void fail(int code, const char* first, const char* second = nullptr)
{
    if (second != nullptr)
        throw new zorException(__FILE__, __LINE__, code, zorException::SEVERITY_ERROR, true, first, second);
    throw new zorException(__FILE__, __LINE__, code, zorException::SEVERITY_ERROR, true, first);
}

// The record of an outline font set as itself (kind 6 or 10, embedded) and
// the descriptor of its metrics; symbolic adds the flag 4 for a symbol
// encoding (CID fonts always are), else 32.
void recordOutlineFont(tagCODEPAGE_USEDCHAR* used, zorAFPFontRepresentation* rep, zorAFPFont* font, int kind,
                       bool symbolic, _zpdf_font_desc* desc)
{
    used->fontKind = kind;
    used->embeddingMode = 0;
    char styled[ZOR_STYLED_NAME_SIZE] = {};
    rep->getNameWithStyle(styled, sizeof styled);
    std::snprintf(used->usedFontName, sizeof used->usedFontName, "%s", styled);
    used->bold = font->isBold();
    used->italic = font->isItalic();
    used->light = font->isLight();
    zorPDFVisitor::fillFontDesc(nullptr, desc);
    zorPDFVisitor::describeAFPMetrics(rep, font, desc);
    desc->flags = (symbolic ? 4 : 32) + (rep->isFixedPitch() ? 1 : 0) + (font->isItalic() ? 64 : 0);
    desc->fontName = used->usedFontName;
}

// The record a raster set's Type 3 font is built from: with its code page
// at hand, the one that counts the print file's own code points, so that
// every letter the code page names has a code of the font (the converted
// bytes give all letters Windows-1252 lacks one); else the converted bytes'.
int type3SubsetOf(const zorCodePage* page)
{
    return page != nullptr && page->isFound() ? ZOR_OWN_CODES_SUBSET : -1;
}

} // namespace

bool zorPDFVisitor::showsOwnCodes(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr || font != currentAFPFont || text->getCodePointLength() != 1 ||
        text->getOrgText() == nullptr)
        return false;
    const CodePageOf cp = codePageOf(text, font, settings);
    if (type3SubsetOf(cp.page) != ZOR_OWN_CODES_SUBSET)
        return false;
    const tagCODEPAGE_USEDCHAR* used = usedRecordOf(text, font, cp.name, ZOR_OWN_CODES_SUBSET);
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    return used != nullptr && used->fontKind == KIND_TYPE3 && current != nullptr &&
           std::strcmp(current, used->usedFontName) == 0;
}

void zorPDFVisitor::describeAFPMetrics(zorAFPFontRepresentation* rep, zorAFPFont* font, _zpdf_font_desc* desc)
{
    auto* metrics = dynamic_cast<zorAFPFontMetrics*>(rep->getFontMetrics());
    const bool relative = rep->isRelativeMetricUnitBase();
    const int height = font->getHeight();
    const double size = height == 0 ? 10 : height == -1 ? 10 : height / 10.0;
    const int resolution = rep->getFontResolution() > 0 ? rep->getFontResolution() : rep->getShapeResolution();
    const double s = relative || resolution <= 0 ? 1 : 72000.0 / (resolution * size);
    if (metrics != nullptr) {
        desc->ascent = static_cast<int>(metrics->getMaxAscender(0) * s);
        desc->descent = static_cast<int>(metrics->getMaxDescender(0) * s);
        desc->capHeight = static_cast<int>(metrics->getCapHeight(0) * s);
    }
    desc->bbox[0] = desc->bbox[1] = 0;
    if (relative || metrics == nullptr) {
        desc->bbox[2] = desc->bbox[3] = 1000;
    } else {
        desc->bbox[2] = static_cast<int>(metrics->getMaximumXBoundary() * s);
        desc->bbox[3] = static_cast<int>(metrics->getMaximumYBoundary() * s);
    }
}

void zorPDFVisitor::setType3Font(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return;
    const char* cs = zorUtils::isEmpty(font->getCharacterSetName()) ? "NULL" : font->getCharacterSetName();
    const CodePageOf cp = codePageOf(text, font, settings);
    const int localId = localIdOf(text);
    if (text->isSFObject() ? font == currentAFPFont && currentAFPFont != nullptr : localId == fontLocalMapId)
        return;
    fontLocalMapId = etFontLocalMapId = localId;
    currentFontHeight = font->getHeight();
    zorAFPFontRepresentation* rep = afpRepOf(font);
    if (rep == nullptr)
        return;
    tagCODEPAGE_USEDCHAR* used = usedRecordOf(text, font, cp.name, type3SubsetOf(cp.page));
    if (used == nullptr)
        fail(zorException::MISSING_CODE_POINTS, cs, cp.name.c_str());
    prepareType3OPFont(font, text);
    auto* type3 = dynamic_cast<zorType3FontRepresentation*>(used->fontRep);
    if (type3 == nullptr)
        fail(zorException::TYPE3_FONT_FAILED, cs, cp.name.c_str());

    _zpdf_font_desc desc;
    fillFontDesc(nullptr, &desc);
    desc.stemH = desc.missingWidth = desc.leading = desc.maxWidth = desc.avgWidth = 0;
    describeAFPMetrics(rep, font, &desc);
    desc.flags = 0;

    _zorFontCharInfo** glyphs = type3->getCharInfoArr();
    if (glyphs == nullptr)
        fail(zorException::NULL_TYPE3_BITMAPS, cs, cp.name.c_str());
    zorString* encoding = type3->getEncodeStream();
    if (encoding == nullptr || encoding->getValue() == nullptr)
        fail(zorException::NULL_TYPE3_ENCODING, cs, cp.name.c_str());
    std::vector<_zpdf_char_entry> procedures;
    procedures.reserve(static_cast<size_t>(type3->getCharInfoCount()));
    // Codes that show one character (the default character standing in
    // for several) share its procedure: a glyph name is one entry.
    std::set<std::string> named;
    for (int i = 0; i < type3->getCharInfoCount(); ++i)
        if (glyphs[i] != nullptr && (glyphs[i]->glyphName == nullptr || named.insert(glyphs[i]->glyphName).second))
            procedures.push_back({glyphs[i]->glyphName, glyphs[i]->procedure,
                                  static_cast<int64_t>(glyphs[i]->procedureLength)});

    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    const std::string name = std::string(cs) + "_" + cp.name;
    const char* differences = encoding->getValue();
    std::vector<int32_t> unicodes;
    const int32_t* letters = nullptr;
    if (type3SubsetOf(cp.page) == ZOR_OWN_CODES_SUBSET) {
        // Codes of the print file read as the letters their code page
        // names; one it names by a GCGID of no known letter as the
        // Windows-1252 byte the text was converted to (the converted bytes'
        // record keeps the print file's byte of each).
        const tagCODEPAGE_USEDCHAR* converted = usedRecordOf(text, font, cp.name, -1);
        unicodes.assign(static_cast<size_t>(used->lastUsedChar - used->firstUsedChar + 1), -1);
        for (int code = used->firstUsedChar; code <= used->lastUsedChar; ++code) {
            if (used->usage[code] == -1)
                continue;
            int32_t& u = unicodes[static_cast<size_t>(code - used->firstUsedChar)];
            u = used->unicodes != nullptr ? used->unicodes[code - used->firstUsedChar] : -1;
            for (int c = 0x20; u < 0 && converted != nullptr && c < 0x100; ++c)
                if (c != 0x7F && converted->usage[c] != -1 && converted->afpCodePoint[c] == code)
                    u = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(c));
            if (u < 0 && unicodeRequired)
                u = 0xFFFD;
        }
        letters = unicodes.data();
    } else {
        letters = fontUnicodes(used, used->firstUsedChar, used->lastUsedChar, unicodes);
    }
    int rc = zpdf_setFontUsingType3Stream(
        pdfDoc, 3, name.c_str(), cs, cp.name.c_str(), used->firstUsedChar, fontSizeOf(font->getHeight()),
        used->lastUsedChar, reinterpret_cast<const uint16_t*>(type3->getUsedCharWidthArray()), &desc,
        procedures.data(), differences, static_cast<int64_t>(std::strlen(differences)), letters,
        static_cast<int>(procedures.size()));
    checkLibraryCall("setType3Font()->zpdf_setFontUsingType3Stream()", rc);

    currentCodePageName = cp.name;
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    std::snprintf(used->usedFontName, sizeof used->usedFontName, "%s", zorUtils::isEmpty(current) ? "NULL" : current);
    used->embeddingMode = 0;
    used->fontKind = KIND_TYPE3;
    currentAFPFont = font;
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logFontDetails(text, text->getMappedFont(), text->getAfpFont(), true);
}

void zorPDFVisitor::prepareType3OPFont(zorAFPFont* font, zorTextObject* text)
{
    zorAFPFontRepresentation* rep = text != nullptr ? afpRepOf(font) : nullptr;
    if (rep == nullptr)
        return;
    auto* metrics = dynamic_cast<zorAFPFontMetrics*>(rep->getFontMetrics());
    if (metrics == nullptr)
        fail(zorException::FONT_SET_ERROR, zorUtils::isEmpty(font->getCharacterSetName()) ? "" : font->getCharacterSetName(),
             "Font Metrics Object is NULL");
    const CodePageOf cp = codePageOf(text, font, settings);
    tagCODEPAGE_USEDCHAR* used = usedRecordOf(text, font, cp.name, type3SubsetOf(cp.page));
    if (used == nullptr)
        return;
    // The built glyphs hold every character used so far: nothing to add.
    if (used->fontRep != nullptr && used->fontKind == KIND_TYPE3 &&
        used->fontRep->getUsedCharCount() >= used->usedCharCount)
        return;
    if (used->fontKind == KIND_TYPE3)
        delete used->fontRep;
    used->fontRep = nullptr;
    if (cp.page != nullptr) {
        delete[] used->unicodes;
        used->unicodes = getUnicodeArray(font, cp.page, used);
        rep->setSpaceCharCodePoint(cp.page->getSpaceCharCodePoint());
        rep->setSpaceCharGCGID(cp.page->getSpaceCharName());
        rep->setDefCharGCGID(cp.page->getDefaultCharName());
    }
    if (settings != nullptr && settings->isStrict() && !metrics->isOrnExists(font->getCharRotation() / 90))
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_CHAR_METRICS, zorException::SEVERITY_ERROR,
                               true, static_cast<int>(font->getCharRotation()),
                               zorUtils::isEmpty(font->getCharacterSetName()) ? "" : font->getCharacterSetName());
    rep->setUsedCharCount(used->usedCharCount);
    rep->setUsedCharIdArray(used->gcgidName);
    rep->setFirstUsedChar(used->firstUsedChar);
    rep->setLastUsedChar(used->lastUsedChar);
    zorFontConverter converter;
    converter.setQuiet(settings != nullptr && settings->isQuiet());
    converter.setLogStream(log);
    zorRepresentation* built = converter.convert(rep, ZOR_REP_TYPE3);
    // The record's GCGID names are its own: the representation only
    // borrowed them for the conversion.
    rep->setUsedCharIdArray(nullptr);
    auto* type3 = dynamic_cast<zorType3FontRepresentation*>(built);
    if (type3 == nullptr) {
        delete built;
        return;
    }
    // The count of used characters the glyphs were built for: a record
    // whose count has not grown beyond it is not built again.
    type3->setUsedCharCount(used->usedCharCount);
    used->fontRep = type3;
    used->fontKind = KIND_TYPE3;
    used->bold = rep->isBold();
    used->italic = rep->isItalic();
    used->light = rep->isLight();
}

void zorPDFVisitor::setOutlineFont(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return;
    const char* cs = charSetNameOf(font);
    const CodePageOf cp = codePageOf(text, font, settings);
    const char* encoding = encodingOf(text, font);
    const float scaling = scalingOf(text);
    const int localId = localIdOf(text);
    if (localId == fontLocalMapId)
        return;
    fontLocalMapId = etFontLocalMapId = localId;
    if (font->getIPFontRepresentation() == nullptr)
        fail(zorException::NULL_CHARSET_FONT, cs);
    zorAFPFontRepresentation* rep = afpRepOf(font);
    if (rep == nullptr)
        return;
    tagCODEPAGE_USEDCHAR* used = usedRecordOf(text, font, cp.name, -1);
    if (used == nullptr)
        fail(zorException::MISSING_CODE_POINTS, cs, cp.name.c_str());
    prepareOutlineFont(font, text, used);

    const char* repName = zorUtils::isEmpty(rep->getCharacterSetName()) ? "(null)" : rep->getCharacterSetName();
    const std::string name = std::string(repName) + "_" + used->codePageName;
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    if (currentFontHeight == font->getHeight() && current != nullptr && strcasecmp(name.c_str(), current) == 0)
        return;
    _zpdf_font_desc desc;
    recordOutlineFont(used, rep, font, KIND_OUTLINE, encoding != nullptr && strcasecmp(encoding, "Symbol") == 0,
                      &desc);
    if (used->encoding == nullptr || used->encoding->getValue() == nullptr)
        fail(zorException::NULL_TYPE3_ENCODING, cs, cp.name.c_str());
    if (horizontalScaling != 100 || scaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, scaling);
        horizontalScaling = scaling;
    }
    const char* differences = used->encoding->getValue();
    std::vector<int32_t> unicodes;
    int rc = zpdf_setFontUsingStream(pdfDoc, 0, name.c_str(), used->usedFontName, nullptr, used->firstUsedChar,
                                     fontSizeOf(font->getHeight()), used->lastUsedChar, used->widths, &desc, cs,
                                     rep->getData(), static_cast<int64_t>(rep->getDataLen()), nullptr, differences,
                                     static_cast<int64_t>(std::strlen(differences)),
                                     fontUnicodes(used, used->firstUsedChar, used->lastUsedChar, unicodes),
                                     used->usedCharCount);
    checkLibraryCall("setOutlineFont()->zpdf_setFontUsingStream()", rc);
    currentFontHeight = font->getHeight();
    currentCodePageName = cp.name;
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logFontDetails(text, text->getMappedFont(), text->getAfpFont(), true);
}

void zorPDFVisitor::prepareOutlineFont(zorAFPFont* font, zorTextObject* text, tagCODEPAGE_USEDCHAR* used)
{
    if (text == nullptr || font == nullptr || used == nullptr)
        return;
    if (used->widths != nullptr && used->widthCount == used->usedCharCount && used->encoding != nullptr)
        return;
    used->widthCount = 0;
    delete[] used->widths;
    used->widths = nullptr;
    // Drawn as itself: the widths come from the set's own metrics.
    used->embeddingMode = 0;
    prepareWidthArray(text, font, used);
    const CodePageOf cp = codePageOf(text, font, settings);
    if (cp.page != nullptr) {
        delete[] used->unicodes;
        used->unicodes = getUnicodeArray(font, cp.page, used);
    }
    zorString* encoding = getEncodeStream(text, font, used);
    delete used->encoding;
    used->encoding = encoding;
    used->bold = font->isBold();
    used->italic = font->isItalic();
    used->light = font->isLight();
}

void zorPDFVisitor::setCIDFont(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return;
    const CodePageOf cp = codePageOf(text, font, settings);
    const float scaling = scalingOf(text);
    const int localId = localIdOf(text);
    const int subset = text->getFontSubsetId();
    if (localId == fontLocalMapId && subset == currentFontSubsetId)
        return;
    fontLocalMapId = etFontLocalMapId = localId;
    currentFontSubsetId = subset;
    const char* cs = charSetNameOf(font);
    if (font->getIPFontRepresentation() == nullptr)
        fail(zorException::NULL_CHARSET_FONT, cs);
    zorAFPFontRepresentation* rep = afpRepOf(font);
    if (rep == nullptr)
        return;
    tagCODEPAGE_USEDCHAR* used = usedRecordOf(text, font, cp.name, subset);
    if (used == nullptr)
        fail(zorException::MISSING_CODE_POINTS, cs, cp.name.c_str());
    // Drawn as itself: the widths come from the set's own metrics.
    used->embeddingMode = 0;
    prepareWidthArray(text, font, used);

    const char* repName = zorUtils::isEmpty(rep->getCharacterSetName()) ? "(null)" : rep->getCharacterSetName();
    const std::string name = std::string(repName) + "_" + used->codePageName + "_" + std::to_string(subset);
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    if (currentFontHeight == font->getHeight() && current != nullptr && strcasecmp(name.c_str(), current) == 0)
        return;
    _cid_raf_bfrange* range =
        rep->getCIDFontData() != nullptr ? rep->getCIDFontData()->getFontRangeCollection(subset) : nullptr;
    if (range == nullptr)
        fail(zorException::FONT_SET_ERROR, cs, "Unable to find font range collection");
    _zpdf_font_desc desc;
    recordOutlineFont(used, rep, font, KIND_CID, true, &desc);
    if (horizontalScaling != 100 || scaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, scaling);
        horizontalScaling = scaling;
    }
    // The widths of the subset's whole code range: the record's where it
    // has them, so the array the library reads is never shorter than the
    // range it is given.
    const int first = range->sbMin;
    const int last = range->sbMax < range->sbMin ? range->sbMin : range->sbMax;
    std::vector<uint16_t> widths(static_cast<size_t>(last - first + 1), 0);
    for (int c = first; c <= last && used->widths != nullptr; ++c)
        if (c >= used->firstUsedChar && c <= used->lastUsedChar)
            widths[static_cast<size_t>(c - first)] = used->widths[c - used->firstUsedChar];
    // The text of a CID-keyed font is UCS-2: the two-byte code behind each
    // single-byte code of the subset is its Unicode value, which lets the
    // text be extracted from the file.
    std::vector<int32_t> unicodes(widths.size(), -1);
    bool anyUnicode = false;
    for (int c = first; c <= last; ++c) {
        const uint16_t code = range->getDoubleByteCodePoint(static_cast<uint8_t>(c));
        if (code != 0) {
            unicodes[static_cast<size_t>(c - first)] = code;
            anyUnicode = true;
        }
    }
    const unsigned char* program = range->entity != nullptr ? range->entity->data : nullptr;
    const int64_t programLength = range->entity != nullptr ? static_cast<int64_t>(range->entity->length) : 0;
    if (settings != nullptr && settings->isDevTest() && log != nullptr) {
        log->logInfo("zpdf_setFontUsingStream Params: FontType=%d, FontName=%s, DevFontName=%s, Encoding=%s, "
                     "Height=%f, FirstChar=%d, LastChar=%d, FontDataLen=%d",
                     6, name.c_str(), used->usedFontName, "null", static_cast<double>(fontSizeOf(font->getHeight())),
                     used->firstUsedChar, used->lastUsedChar,
                     range->entity != nullptr ? static_cast<int>(range->entity->length) : -1);
        log->logInfo("Width Array:");
        std::string row;
        for (size_t i = 0; i < widths.size(); ++i) {
            char one[32];
            std::snprintf(one, sizeof one, "%d(0x%X) ", widths[i], widths[i]);
            row += one;
            if (i % 10 == 0) {
                log->logInfo("%s", row.c_str());
                row.clear();
            }
        }
        if (!row.empty())
            log->logInfo("%s", row.c_str());
        log->logInfo("%s", "");
    }
    int rc = zpdf_setFontUsingStream(pdfDoc, 6, name.c_str(), used->usedFontName, nullptr, first,
                                     fontSizeOf(font->getHeight()), last, widths.data(), &desc, name.c_str(), program,
                                     programLength, nullptr, nullptr, 0, anyUnicode ? unicodes.data() : nullptr,
                                     used->usedCharCount);
    checkLibraryCall("setCIDFont()->zpdf_setFontUsingStream()", rc);
    currentFontHeight = font->getHeight();
    currentCodePageName = cp.name;
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logFontDetails(text, text->getMappedFont(), text->getAfpFont(), true);
}

bool zorPDFVisitor::setAFPFontItself(zorTextObject* text, zorAFPFont* font, bool othersAsRaster)
{
    zorAFPFontRepresentation* rep = afpRepOf(font);
    if (rep == nullptr)
        return false;
    switch (rep->getPatTechId()) {
    case zorIPSFontRepresentation::PATTECH_CID_OUTLINE:
        setCIDFont(text, font);
        currentAFPFont = font;
        return true;
    case zorIPSFontRepresentation::PATTECH_OUTLINE:
        setOutlineFont(text, font);
        currentAFPFont = font;
        return true;
    case zorIPSFontRepresentation::PATTECH_RASTER:
        setType3Font(text, font);
        return true;
    default:
        if (!othersAsRaster)
            return false;
        setType3Font(text, font);
        return true;
    }
}
