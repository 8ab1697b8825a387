// zorPDFVisitor: substitute fonts from PC font files. An AFP font rendered
// by a substitute is looked for in the external font folder (ExtFontPath)
// as a Type 1 PFM/PFB pair or a TrueType/OpenType file, by its AFP font
// name, bold and italic suffixes and aliases; found, it is set by reference
// (mode 1) or with its program embedded (mode 2), its descriptor filled
// from the font file's metrics. The used-characters record keeps what was
// found, so a font, code page and subset is looked up once per run.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <strings.h>

#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorCodePage.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorPDFVisitor.h"
#include "zorRepresentation.h"
#include "zorResObjectContainer.h"
#include "zorString.h"
#include "zorTTFRepresentation.h"
#include "zorTTFTables.h"
#include "zorTextObject.h"
#include "zorType1PFMRecords.h"
#include "zorType1PFMRepresentation.h"
#include "zorUtils.h"

namespace {

const char* orNull(const char* s) { return s != nullptr ? s : "(null)"; }

// Output font kinds of a used-characters record.
enum { KIND_ATTRIBUTES = 1, KIND_STANDARD = 3, KIND_TYPE1 = 6, KIND_TRUETYPE = 7 };

bool isAFPOrPDF(zorFontRepresentation* rep)
{
    return rep != nullptr && (rep->getType() == ZOR_REP_AFP || rep->getType() == ZOR_REP_PDF);
}

// A TrueType metric in 1000-unit glyph space, rounded.
int perMille(double value, double unitsPerEm)
{
    return static_cast<int>(std::floor(0.5 + value * 1000 / unitsPerEm));
}

} // namespace

float zorPDFVisitor::fillFontDesc(zorFontRepresentation* rep, _zpdf_font_desc* desc)
{
    if (desc == nullptr)
        return 0;
    std::memset(desc, 0, sizeof *desc);
    desc->stemH = desc->missingWidth = desc->leading = desc->maxWidth = desc->avgWidth = -1;
    if (rep == nullptr)
        return 0;
    if (rep->getType() == ZOR_REP_PFM) {
        auto* pfm = static_cast<zorType1PFMRepresentation*>(rep);
        ZOR_FONT_PFM_Header* header = pfm->getPFMHeader();
        ZOR_FONT_PFM_ExtTextMetrics* etm = pfm->getPFMExtTextMetrics();
        if (header != nullptr)
            desc->ascent = header->dfAscent;
        if (etm != nullptr) {
            desc->descent = etm->etmLowerCaseDescent;
            desc->capHeight = etm->etmCapHeight;
            desc->italicAngle = static_cast<float>(etm->etmSlant) / 10;
            desc->xHeight = etm->etmXHeight;
        }
        // The PFM gives no glyph box: the em square up to the ascent.
        desc->bbox[0] = 0;
        desc->bbox[1] = -static_cast<int>(etm != nullptr ? etm->etmLowerCaseDescent : 0);
        desc->bbox[2] = header != nullptr && header->dfMaxWidth > 0 ? header->dfMaxWidth : 1000;
        desc->bbox[3] = desc->ascent;
        desc->stemV = pfm->getStemV();
        return static_cast<float>(desc->xHeight);
    }
    if (rep->getType() == ZOR_REP_TRUETYPE || rep->getType() == ZOR_REP_OPENTYPE) {
        auto* ttf = static_cast<zorTTFRepresentation*>(rep);
        tt_head_table* head = ttf->getHeadTable();
        const double em = head != nullptr && head->unitsPerEm != 0 ? head->unitsPerEm : 1000;
        if (tt_hhea_table* hhea = ttf->getHheaTable()) {
            desc->ascent = perMille(hhea->ascender, em);
            desc->descent = perMille(hhea->descender, em);
        }
        if (head != nullptr) {
            desc->bbox[0] = perMille(head->xMin, em);
            desc->bbox[1] = perMille(head->yMin, em);
            desc->bbox[2] = perMille(head->xMax, em);
            desc->bbox[3] = perMille(head->yMax, em);
        }
        if (tt_post_table* post = ttf->getPostTable())
            desc->italicAngle = static_cast<float>(post->italicAngle);
        if (tt_os2__table* os2 = ttf->getOS2Table()) {
            // The cap height is taken from the x-height field, which only
            // version 2 tables are read for.
            desc->capHeight = perMille(os2->sxHeight, em);
            desc->xHeight = os2->version == 2 ? desc->capHeight : 0;
            const double weight = os2->usWeightClass / 65.0;
            desc->stemV = static_cast<int>(50 + weight * weight);
        }
        return static_cast<float>(desc->xHeight);
    }
    return 0;
}

int zorPDFVisitor::setExternalFont(zorTextObject* text, zorAFPFont* font, int mode)
{
    if (text == nullptr || font == nullptr || zorUtils::isEmpty(font->getAfpFontName()) ||
        font->getIPFontRepresentation() == nullptr || !font->isAFPFont())
        return -1;
    tagCODEPAGE_USEDCHAR* used = getCodePageUsedCharObj(text, font, true);
    if (used->fontKind == KIND_ATTRIBUTES || (mode == 2 && used->fontKind != 0 && used->fontRep == nullptr))
        return -1;
    if (used->fontKind == 0)
        fillPCFont(text, font, used);
    used->embeddingMode = static_cast<unsigned int>(mode);
    const bool standard = used->fontKind == KIND_STANDARD;
    if (used->fontRep == nullptr && (!standard || mode == 2)) {
        char metrics[FONT_FILE_NAME_SIZE] = {};
        char program[FONT_FILE_NAME_SIZE] = {};
        ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
        // Only the places of the settings: a font without a file there is
        // set as the standard face of its name or attributes, which every
        // reader has, rather than as a system font a reader may lack.
        if (findFontFileInPlaces(font, font->getAfpFontName(), font->isBold(), font->isItalic(),
                                 font->getAliasNamesList(), metrics, program, true, mode == 2, &type, false) != 1) {
            if (zorLogStream* l = zorGlobalDSPool::logWith(ZOR_LOG_FONT)) {
                if (!zorUtils::isEmpty(font->getCodedFontName()))
                    l->log("\n==>CF=%s CS=%s TF=%s Warning! External font file not found.", font->getCodedFontName(),
                           orNull(font->getCharacterSetName()), orNull(font->getFontTypeFaceName()));
                else
                    l->log("\n==>CS=%s TF=%s Warning! External font file not found.",
                           orNull(font->getCharacterSetName()), orNull(font->getFontTypeFaceName()));
            }
            return -1;
        }
        std::snprintf(used->fontFileName, sizeof used->fontFileName, "%s", program);
        if (type == ZOR_FONT_PFM || type == ZOR_FONT_PFB)
            type = ZOR_FONT_TYPE1;
        char uniqueId[512] = {};
        font->getIPFontRepresentation()->getNameWithStyle(uniqueId, sizeof uniqueId);
        prepareType1TTOPFont(text, font, used, type, uniqueId, metrics);
    }
    setType1TTFontForRef(text, font, used, standard);
    return 1;
}

void zorPDFVisitor::prepareType1TTOPFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used,
                                         ZOR_FONT_TYPE type, char* uniqueId, char* metricsPath)
{
    if (text == nullptr || used == nullptr || font == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Parsed once per run under the AFP font's styled name; a font without
    // a name is not cached.
    const bool named = !zorUtils::isEmpty(uniqueId);
    zorFontRepresentation* rep = named ? pool->getFontRep(uniqueId) : nullptr;
    // A name shared by fonts found in different files (a regular and a bold
    // face of one typeface) must not hand one file's names and widths to
    // the other.
    if (rep != nullptr && !zorUtils::isEmpty(metricsPath) && !zorUtils::isEmpty(rep->getName()) &&
        std::strcmp(rep->getName(), metricsPath) != 0)
        rep = nullptr;
    if (rep == nullptr) {
        // Widths are always read: an "ALLCDEPG" record takes the file's.
        rep = parseFontFile(metricsPath, type, true);
        if (rep == nullptr)
            return;
        if (named)
            rep->setUniqueId(uniqueId);
    }
    if (rep->getType() == ZOR_REP_PFM) {
        auto* pfm = static_cast<zorType1PFMRepresentation*>(rep);
        std::snprintf(used->usedFontName, sizeof used->usedFontName, "%s", pfm->getPSFontName() ? pfm->getPSFontName() : "");
        used->fontKind = KIND_TYPE1;
        pfm->setPFBFilename(used->fontFileName);
    } else if (rep->getType() == ZOR_REP_TRUETYPE || rep->getType() == ZOR_REP_OPENTYPE) {
        auto* ttf = static_cast<zorTTFRepresentation*>(rep);
        std::snprintf(used->usedFontName, sizeof used->usedFontName, "%s", ttf->getPSFontName() ? ttf->getPSFontName() : "");
        used->fontKind = KIND_TRUETYPE;
    } else {
        return;
    }
    // The registry owns the representation: the record only refers to it.
    used->fontRep = rep;
    used->bold = rep->isBold();
    used->italic = rep->isItalic();
    used->light = rep->isLight();
}

void zorPDFVisitor::setType1TTFontForRef(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used,
                                         bool standard)
{
    if (text == nullptr || used == nullptr || font == nullptr)
        return;
    zorAFPFont* metricsFont = font;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (!zorUtils::isEmpty(font->getCodedFontName()))
        metricsFont = pool != nullptr && !zorUtils::isEmpty(font->getCharacterSetName())
                          ? dynamic_cast<zorAFPFont*>(pool->get(font->getCharacterSetName(), zorRes::RES_FONT))
                          : nullptr;
    if (metricsFont == nullptr || !isAFPOrPDF(metricsFont->getIPFontRepresentation()))
        return;
    const char* cs = metricsFont->getCharacterSetName();
    if (zorUtils::isEmpty(cs))
        cs = "NULL";
    const bool allCodePages = std::strcmp(used->codePageName, "ALLCDEPG") == 0;

    const char* encodingName = nullptr;
    const char* differences = nullptr;
    const char* codePageName = nullptr;
    zorCodePage* page = nullptr;
    if (zorMappedRes* mapped = text->getMappedFont()) {
        encodingName = mapped->getEncoding();
        page = mapped->getMappedCodePage();
        codePageName = mapped->getCodePageName();
    } else {
        encodingName = font->getEncoding();
        if (font->isSFResource()) {
            page = font->getMappedCodePage();
            codePageName = font->getCodePageName();
        }
    }
    if (page != nullptr && page->isDifferencesExist() && !zorUtils::isEmpty(page->getDifferences()))
        differences = page->getDifferences();
    else
        codePageName = nullptr;

    std::string name = differences == nullptr && allCodePages ? std::string(cs) : std::string(cs) + "_" + used->codePageName;
    if (strcasecmp(name.c_str(), "NULL") == 0 && !zorUtils::isEmpty(metricsFont->getFontTypeFaceName()))
        name = metricsFont->getFontTypeFaceName();
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    if (currentFontHeight == metricsFont->getHeight() && current != nullptr && strcasecmp(name.c_str(), current) == 0)
        return;

    // A font without an encoding of its own (no mapping definition entry
    // names one) shows text bytes of the Windows code page: it says so, or
    // a reader takes the font's built-in encoding and loses every accented
    // letter.
    const char* encoding = "WinAnsiEncoding";
    if (!zorUtils::isEmpty(encodingName))
        encoding = strcasecmp(encodingName, "NULL") == 0 ? nullptr
                   : strcasecmp(encodingName, "SYMBOL") == 0 ? "Symbol"
                                                              : "WinAnsiEncoding";
    // PDF/A: a font that is not symbolic names its encoding.
    if (encoding == nullptr && pdfDoc->pdfaEnabled)
        encoding = "WinAnsiEncoding";
    const float size = fontSizeOf(metricsFont->getHeight());
    int libraryKind = used->fontKind == KIND_TYPE1 ? 0 : used->fontKind == KIND_TRUETYPE ? 1 : 2;
    const char* kindName = libraryKind == 0 ? "Type1" : libraryKind == 1 ? "True Type" : "Open Type";

    prepareWidthArray(text, font, used);
    _zpdf_font_desc desc;
    _zpdf_font_desc* descriptor = nullptr;
    // The record's widths stay the record's; a Latin range made here is
    // freed after the call.
    const uint16_t* widths = used->widths;
    std::unique_ptr<int16_t[]> latin;
    if (standard && used->embeddingMode == 1) {
        libraryKind = 0;
    } else {
        if (used->fontRep == nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::NULL_OUTPUT_FONT,
                                   zorException::SEVERITY_ERROR, true, cs, used->codePageName, kindName);
        fillFontDesc(used->fontRep, &desc);
        // The PC font draws the AFP font's characters: its vertical
        // metrics are the character set's, so lines keep the AFP spacing.
        zorFontRepresentation* own = metricsFont->getIPFontRepresentation();
        if (!allCodePages && own->getType() == ZOR_REP_AFP) {
            auto* afp = static_cast<zorAFPFontRepresentation*>(own);
            const char* textCs = zorUtils::isEmpty(font->getCharacterSetName()) ? "" : font->getCharacterSetName();
            if (afp->getFontMetrics() == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR,
                                       zorException::SEVERITY_ERROR, true, textCs, "Font Metrics Object is NULL");
            if (!afp->isRelativeMetricUnitBase() && afp->getFontResolution() < 1)
                throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR,
                                       zorException::SEVERITY_ERROR, true, textCs, "Font resolution is zero");
            describeAFPMetrics(afp, metricsFont, &desc);
        }
        desc.flags = (encoding != nullptr && strcasecmp(encoding, "Symbol") == 0 ? 4 : 32) +
                     (used->fontRep->isFixedPitch() ? 1 : 0) + (used->fontRep->isItalic() ? 64 : 0);
        desc.fontName = used->usedFontName;
        descriptor = &desc;
    }
    int first = used->firstUsedChar;
    int last = used->lastUsedChar;
    if (descriptor != nullptr && widths == nullptr) {
        // No used characters counted: the widths of the whole Latin range.
        first = 32;
        last = 255;
        latin.reset(used->fontRep->getWidthArray(first, last));
        widths = reinterpret_cast<const uint16_t*>(latin.get());
    }
    const char* program = used->embeddingMode == 2 && !zorUtils::isEmpty(used->fontFileName) ? used->fontFileName : nullptr;
    // Codes the code page renames show other characters than their Windows
    // ANSI ones: where every code must map to Unicode, the code page gives
    // their values.
    if (unicodeRequired && differences != nullptr) {
        delete[] used->unicodes;
        used->unicodes = getUnicodeArray(font, page, used);
    }
    std::vector<int32_t> unicodes;
    int rc = zpdf_setFontUsingFile(pdfDoc, libraryKind, name.c_str(), used->usedFontName, encoding, first, size, last,
                                   widths, descriptor, program, codePageName, differences,
                                   differences != nullptr ? static_cast<int64_t>(std::strlen(differences)) : 0,
                                   fontUnicodes(used, first, last, unicodes), used->usedCharCount);
    checkLibraryCall("setType1TTFontForRef()->zpdf_setFontUsingFile()", rc);
}

int zorPDFVisitor::setDataFont(zorTextObject* text, zorAFPFont* font, int)
{
    if (text == nullptr || font == nullptr)
        return -1;
    int reason = 0;
    const char* file = font->getDataFontFile(&reason);
    if (file == nullptr)
        return reason;
    // Parsed once per run, under the file's name.
    zorFontRepresentation* rep = zorGlobalDSPool::getSingleton()->getFontRep(file);
    if (rep == nullptr) {
        std::string path = file;
        rep = parseFontFile(&path[0], ZOR_FONT_TRUETYPE, true);
        if (rep == nullptr)
            return -4;
        rep->setUniqueId(file);
    }
    if (rep->getType() != ZOR_REP_TRUETYPE)
        return -5;
    auto* ttf = static_cast<zorTTFRepresentation*>(rep);
    std::string psName = !zorUtils::isEmpty(ttf->getPSFontName()) ? ttf->getPSFontName() : "NULL";
    std::unique_ptr<short[]> widths(rep->getWidthArray(32, 255));
    const int height = font->getHeight();
    const float size = height == -1 ? 10.0f : static_cast<float>(height) / 10.0f;
    _zpdf_font_desc desc;
    fillFontDesc(rep, &desc);
    desc.flags = 32 + (rep->isFixedPitch() ? 1 : 0) + (rep->isItalic() ? 64 : 0);
    desc.fontName = &psName[0];
    // The characters at the width the font's mapping gives them (a Map Data
    // Resource's horizontal scale), else at their own.
    const float scaling = static_cast<float>(text->mappedFontScale() * 100);
    if (horizontalScaling != scaling) {
        zpdf_setHorizontalScaling(pdfDoc, scaling);
        horizontalScaling = scaling;
    }
    std::vector<int32_t> unicodes;
    int rc = zpdf_setFontUsingFile(pdfDoc, 1, psName.c_str(), psName.c_str(), "WinAnsiEncoding", 32, size, 255,
                                   reinterpret_cast<const uint16_t*>(widths.get()), &desc, file, nullptr, nullptr, 0,
                                   fontUnicodes(nullptr, 32, 255, unicodes), 224);
    checkLibraryCall("setDataFont()->zpdf_setFontUsingFile()", rc);
    return 0;
}
