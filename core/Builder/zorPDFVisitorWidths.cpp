// zorPDFVisitor: the per-character tables of the PDF font made for an AFP
// font: glyph widths, the differences of its encoding and the Unicode value
// of each code point for text extraction. Widths are one per used code point
// from the first to the last used one, in 1000-unit glyph space. They come from the font's .zfm record for substitute fonts that
// have one, from the character set's own metrics otherwise, or from the PC
// font file of an "ALLCDEPG" record. The used-characters record keeps them
// until its used count grows.

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "velmora.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPTextMetrics.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorFontMetrics.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSFontRepresentation.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorPDFVisitor.h"
#include "zorResourceNameMapper.h"
#include "zorString.h"
#include "zorTextObject.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"

namespace {

const char* widthsOrNull(const char* s) { return s != nullptr ? s : "(null)"; }

FILE* widthsConsole() { return pSTDERR != nullptr ? pSTDERR : stderr; }

// A character whose metrics (or, without metrics, its PostScript name) the
// font lacks: a console line unless quiet, and a log line when the log asks
// for details; the space's stands in when there is one.
void warnGlyph(const char* cs, const char* gcgid, const char* spaceName, bool metrics)
{
    char what[96];
    if (metrics)
        std::snprintf(what, sizeof what, "Char Metrics is not found for GCCID %s", gcgid);
    else
        std::snprintf(what, sizeof what, "Postscript name for GCCID %s is not found", gcgid);
    char text[320];
    if (spaceName != nullptr)
        std::snprintf(text, sizeof text, "==>CS=%s, Warning! %s. Using %s of SpaceChar GCGID %s.", widthsOrNull(cs), what,
                      metrics ? "Metrics" : "Postscript name", spaceName);
    else
        std::snprintf(text, sizeof text, "==>CS=%s, Warning! %s.", widthsOrNull(cs), what);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(widthsConsole(), "%s\n", text);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->log("\n%s", text);
}

[[noreturn]] void failFontSet(const char* charSetName, const char* reason)
{
    throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                           charSetName, reason);
}

// Metric units to 1000-unit glyph space: relative metrics are already
// there; absolute ones are in units per inch at the font's size, the height
// in tenths of a point (0 counts as 1 point, -1 as 10 points).
double metricScale(bool relative, int resolution, int height)
{
    if (relative)
        return 1;
    const double size = height == 0 ? 1 : height == -1 ? 10 : height / 10.0;
    return 72000.0 / (resolution * size);
}

// A width in glyph space as the width array holds it: truncated, and held
// within 16 bits (a font of a tiny height scales its metrics far up).
short toWidth(double value)
{
    if (value >= 32767)
        return 32767;
    if (value <= -32768)
        return -32768;
    return static_cast<short>(value);
}

// The metrics slot of a character rotation: 0, 90, 180 and 270 degrees are
// 0 to 3, anything else reads the 0 degree slot.
int widthsOrientationOf(int rotation)
{
    return rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0;
}

// The metrics of an AFP font's representation; null without font or record
// or for a font that is not an AFP one, E114 when they are missing.
zorAFPFontMetrics* afpMetricsOf(zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    zorFontRepresentation* rep = font != nullptr && used != nullptr ? font->getIPFontRepresentation() : nullptr;
    if (rep == nullptr || rep->getType() != ZOR_REP_AFP)
        return nullptr;
    auto* metrics = dynamic_cast<zorAFPFontMetrics*>(rep->getFontMetrics());
    if (metrics == nullptr)
        failFontSet(widthsOrNull(font->getCharacterSetName()), "Font Metrics Object is NULL");
    return metrics;
}

} // namespace

void zorPDFVisitor::prepareWidthArray(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    if (font == nullptr || used == nullptr)
        return;
    if (used->widths != nullptr && used->widthCount == used->usedCharCount)
        return;
    used->widthCount = 0;
    delete[] used->widths;
    used->widths = nullptr;
    if (used->firstUsedChar < 0 || used->lastUsedChar < used->firstUsedChar)
        return;

    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (font->getCodedFontName() != nullptr) {
        // A coded font's metrics are those of its character set.
        zorGlobalRes* res = pool->getGlobalRes();
        const char* cs = font->getCharacterSetName();
        font = res != nullptr && cs != nullptr ? dynamic_cast<zorAFPFont*>(res->get(cs, zorRes::RES_FONT)) : nullptr;
        if (font == nullptr)
            return;
    }

    short* widths = nullptr;
    if (used->embeddingMode != 0 && font->doesFontMetricExist()) {
        const char* cs = font->getCharacterSetName() != nullptr ? font->getCharacterSetName() : "";
        zorToviFontMetric* metric = font->getFontMetricRef();
        if (metric == nullptr)
            failFontSet(cs, "Tovi font metric object is null");
        const bool relative = font->isRelativeMetricUnitBase();
        if (!relative && font->getFontResolution() < 1)
            failFontSet(cs, "Font resolution is zero for fixed metric unit base");
        const double scale = metricScale(relative, font->getFontResolution(), font->getHeight());
        const char* codePage = text != nullptr && text->getMappedFont() != nullptr
                                   ? text->getMappedFont()->getCodePageName()
                                   : nullptr;
        _zorCharWidthArray* sets = codePage != nullptr ? metric->getCharWidthArray(codePage) : nullptr;
        zorIni* ini = pool->getIni();
        if (sets == nullptr && codePage != nullptr && ini != nullptr && ini->isZORNOP()) {
            // The print file may name its code page by an alias.
            zorResourceNameMapper* mapper = pool->getResourceNameMapper();
            if (mapper != nullptr && mapper->getAliasNameObject(codePage, zorRes::RES_CODEPAGE) != nullptr) {
                const char* alias = mapper->getAliasName(codePage, zorRes::RES_CODEPAGE);
                if (alias != nullptr)
                    sets = metric->getCharWidthArray(alias);
            }
        }
        if (sets == nullptr) {
            char reason[128];
            std::snprintf(reason, sizeof reason, "ZFM doesn't exist for %s code page combination", widthsOrNull(codePage));
            failFontSet(cs, reason);
        }
        const unsigned short* row = sets->widths[widthsOrientationOf(font->getCharRotation())];
        widths = new short[used->lastUsedChar - used->firstUsedChar + 1]();
        for (int j = used->firstUsedChar; j <= used->lastUsedChar; ++j)
            widths[j - used->firstUsedChar] =
                row != nullptr ? toWidth(row[used->afpCodePoint[j]] * scale) : 0;
    } else if (std::strcmp(used->codePageName, "ALLCDEPG") == 0 && used->embeddingMode != 0) {
        // A substitute of a font whose code page is unknown measures with
        // its PC font file; a font drawn as itself always with its own
        // metrics.
        widths = getWidthFromExtFile(text, font, used);
    } else {
        widths = getWidthFromAFP(text, font, used);
    }
    if (widths != nullptr) {
        used->widths = reinterpret_cast<unsigned short*>(widths);
        used->widthCount = used->usedCharCount;
    }
}

short* zorPDFVisitor::getWidthFromExtFile(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    if (text == nullptr || font == nullptr || used == nullptr || used->fontRep == nullptr)
        return nullptr;
    return used->fontRep->getWidthArray(used->firstUsedChar, used->lastUsedChar);
}

short* zorPDFVisitor::getWidthFromAFP(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    zorAFPFontMetrics* metrics = afpMetricsOf(font, used);
    if (metrics == nullptr)
        return nullptr;
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    const char* cs = font->getCharacterSetName();
    const int rotation = font->getCharRotation();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && ini->isStrict() && !metrics->isOrnExists(widthsOrientationOf(rotation)))
        throw new zorException(__FILE__, __LINE__, zorException::MISSING_CHAR_METRICS, zorException::SEVERITY_ERROR,
                               true, rotation, widthsOrNull(cs));
    auto* ips = static_cast<zorIPSFontRepresentation*>(rep);
    const bool relative = ips->isRelativeMetricUnitBase();
    if (!relative && rep->getFontResolution() <= 0)
        failFontSet(widthsOrNull(cs), "Font Resolution is zero");

    zorCodePage* codePage = zorAFPTextMetrics::codePageOf(text, font);
    // A CID-keyed set shows the single-byte codes of a font subset: the
    // subset's code range gives the two-byte code each one stands for.
    const bool cid = ips->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE;
    const _cid_raf_bfrange* range = nullptr;
    if (cid) {
        zorAFPCIDFontData* cidData = static_cast<zorAFPFontRepresentation*>(rep)->getCIDFontData();
        range = cidData != nullptr ? cidData->getFontRangeCollection(currentFontSubsetId) : nullptr;
        if (cidData != nullptr && range == nullptr)
            failFontSet(widthsOrNull(cs), "Unable to find font range collection");
    } else {
        zorAFPTextMetrics(font, codePage).fillUsedChars(used);
    }
    const char* spaceName = nullptr;
    zorAFPCharMetrics* spaceMetrics = nullptr;
    int spaceCodePoint = -1;
    if (codePage != nullptr) {
        spaceName = codePage->getSpaceCharName();
        if (spaceName != nullptr)
            spaceMetrics = dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(spaceName));
        spaceCodePoint = codePage->getSpaceCharCodePoint();
    }
    // A character the set lacks is measured as the code page's default
    // character, else as its blank.
    zorAFPCharMetrics* stand = codePage != nullptr && codePage->getDefaultCharName() != nullptr
                                   ? dynamic_cast<zorAFPCharMetrics*>(
                                         metrics->getCharMetrics(codePage->getDefaultCharName()))
                                   : nullptr;
    const char* standName = stand != nullptr ? codePage->getDefaultCharName() : spaceName;
    if (stand == nullptr)
        stand = spaceMetrics;
    // An outline set has no height of its own: it is drawn at the height
    // its text gives the font.
    const int height = rep->getHeight() != 0 ? rep->getHeight() : font->getHeight();
    const double scale = metricScale(relative, rep->getFontResolution(), height);
    // Characters are measured in the upright slot; the space increment too.
    const int spaceIncrement = metrics->getSpaceCharacterIncrement(0);
    const int count = used->lastUsedChar - used->firstUsedChar + 1;
    std::unique_ptr<short[]> widths(new short[count]());
    // A CID character that no code page names advances by the set's
    // character increment (uniform in such sets), its largest one when it
    // gives none: a width of 0 would draw the text's characters over each
    // other.
    const int cidIncrement =
        metrics->getCharacterIncrement(0) != 0 ? metrics->getCharacterIncrement(0) : metrics->getMaxCharInc(0);
    for (int j = used->firstUsedChar; j <= used->lastUsedChar; ++j) {
        short& width = widths[j - used->firstUsedChar];
        const char* name = nullptr;
        zorAFPCharMetrics* charMetrics = nullptr;
        if (cid) {
            // The double-byte code page names the character behind the
            // two-byte code; a code it leaves out shows its default
            // character.
            const uint16_t code = range != nullptr ? range->getDoubleByteCodePoint(static_cast<uint8_t>(j)) : 0;
            if (code != 0 && codePage != nullptr)
                name = codePage->getCharName(code);
            if (name == nullptr && codePage != nullptr)
                name = codePage->getDefaultCharName();
            if (name == nullptr) {
                width = toWidth(cidIncrement * scale);
                continue;
            }
            charMetrics = dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(name));
        } else {
            name = used->gcgidName[j];
            // The record names the character; its metrics are looked up
            // once and kept beside the name.
            if (used->charMetrics[j] == nullptr && name != nullptr)
                used->charMetrics[j] = dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(name));
            charMetrics = static_cast<zorAFPCharMetrics*>(used->charMetrics[j]);
            // The blank moves by its own increment where the set has it,
            // else by the set's space increment.
            if (used->afpCodePoint[j] == spaceCodePoint && spaceMetrics == nullptr && spaceIncrement != 0) {
                width = toWidth(spaceIncrement * scale);
                name = nullptr;
            } else if (name == nullptr && charMetrics == nullptr && used->usage[j] != -1) {
                charMetrics = stand;
            }
        }
        if (name != nullptr && charMetrics == nullptr) {
            warnGlyph(cs, name, stand != nullptr ? standName : nullptr, true);
            charMetrics = stand;
        }
        if (charMetrics != nullptr)
            width = toWidth(charMetrics->getWidth(0) * scale);
    }
    return widths.release();
}

zorString* zorPDFVisitor::getEncodeStream(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    zorAFPFontMetrics* metrics = afpMetricsOf(font, used);
    if (metrics == nullptr)
        return nullptr;
    const char* cs = font->getCharacterSetName();
    zorCodePage* codePage = zorAFPTextMetrics::codePageOf(text, font);
    const char* spaceName = codePage != nullptr ? codePage->getSpaceCharName() : nullptr;
    const char* defaultName = codePage != nullptr ? codePage->getDefaultCharName() : nullptr;
    auto* stand =
        defaultName != nullptr ? dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(defaultName)) : nullptr;
    const char* standName = stand != nullptr ? defaultName : spaceName;
    if (stand == nullptr && spaceName != nullptr)
        stand = dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(spaceName));

    std::unique_ptr<zorString> stream(new zorString());
    int lastWritten = -2;
    char item[80];
    for (int j = used->firstUsedChar; j >= 0 && j <= used->lastUsedChar; ++j) {
        const char* gcgid = used->gcgidName[j];
        if (gcgid == nullptr && used->usage[j] == -1)
            continue;
        auto* charMetrics =
            gcgid != nullptr ? dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(gcgid)) : stand;
        if (charMetrics == nullptr && gcgid != nullptr) {
            warnGlyph(cs, gcgid, stand != nullptr ? standName : nullptr, false);
            charMetrics = stand;
        }
        const char* psName = charMetrics != nullptr ? charMetrics->getPSName() : nullptr;
        if (psName == nullptr || *psName == '\0')
            continue;
        // A differences array names a code only where the run of
        // consecutive codes breaks.
        if (j != lastWritten + 1) {
            std::snprintf(item, sizeof item, " %d", j);
            stream->append(item);
        }
        stream->append(" /");
        stream->append(psName);
        lastWritten = j;
    }
    return stream.release();
}

int* zorPDFVisitor::getUnicodeArray(zorAFPFont* font, zorCodePage* codePage, tagCODEPAGE_USEDCHAR* used)
{
    if (font == nullptr || codePage == nullptr || used == nullptr || used->firstUsedChar < 0 ||
        used->lastUsedChar < used->firstUsedChar)
        return nullptr;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // These lines only go to a log of every level.
    zorLogStream* log = pool->getLogStream() != nullptr && pool->getLogStream()->logLevel == ZOR_LOG_ALL ? pool->getLogStream() : nullptr;
    const char* mapFile = codePage->getMapFileName() != nullptr ? codePage->getMapFileName() : "NULL";
    const char* cs = font->getCharacterSetName() != nullptr ? font->getCharacterSetName() : "NULL";
    const char* cp = codePage->getName() != nullptr ? codePage->getName() : "NULL";
    zorGCGID2UnicodeDef* table = pool->getGCGID2UnicodeDef();
    const bool tableLoaded = table != nullptr && table->isLoaded();
    if (!codePage->isCPUnicode() && !tableLoaded) {
        if (log != nullptr)
            log->log("\n==>CS=%s, CP=%s Warning! Unicode information not availabel.", cs, cp);
        return nullptr;
    }
    const int count = used->lastUsedChar - used->firstUsedChar + 1;
    std::unique_ptr<int[]> unicodes(new int[count]);
    // The code page maps the bytes of the print file, which the record
    // keeps beside each code point it counts.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[count]);
    for (int i = 0; i < count; ++i)
        bytes[i] = used->afpCodePoint[used->firstUsedChar + i];
    int* mapped = nullptr;
    int mappedCount = 0;
    codePage->mapDataToUnicode(bytes.get(), static_cast<unsigned short>(count), &mapped, &mappedCount);
    std::unique_ptr<int[]> fromCodePage(mapped);
    const char* defaultName = codePage->getDefaultCharName();
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const int j = used->firstUsedChar + i;
        int& value = unicodes[i];
        value = -1;
        if (used->usage[j] == -1)
            continue;
        const char* gcgid = used->gcgidName[j];
        // A code point the code page file leaves out maps to 0 there.
        if (fromCodePage != nullptr && i < mappedCount && fromCodePage[i] > 0) {
            value = fromCodePage[i];
        } else if (gcgid != nullptr && defaultName != nullptr && strcasecmp(gcgid, defaultName) == 0 &&
                   codePage->getDefGCGIDUniCode() != -1) {
            value = codePage->getDefGCGIDUniCode();
        } else if (gcgid != nullptr && tableLoaded) {
            value = table->getUnicodeValue(gcgid);
            if (log != nullptr) {
                log->log("\n==>CS=%s, CP=%s(%s) Warning! Unicode not found for GCGID \"%s\" ", cs, cp, mapFile, gcgid);
                if (value != -1)
                    log->log("\n==>CS=%s, CP=%s Warning! Unicode obtained for GCGID \"%s\" from %s", cs, cp, gcgid,
                             "gcgid2unicode.def");
                else
                    log->log("\n==>CS=%s, CP=%s Warning! Unicode not found for GCGID \"%s\" in %s", cs, cp, gcgid,
                             "gcgid2unicode.def");
            }
        }
        any = any || value != -1;
    }
    if (!any) {
        if (log != nullptr)
            log->log("\n==>CS=%s, CP=%s Warning! No valid unicode entries found. Unicode information not passed to "
                     "PDF document",
                     cs, cp);
        return nullptr;
    }
    return unicodes.release();
}

namespace {

// The Unicode value of a Windows ANSI (code page 1252) byte; -1 for the
// five bytes it leaves out and the control bytes.
int32_t winAnsiUnicode(int byte)
{
    if (byte < 0x20 || byte > 0xFF || byte == 0x7F)
        return -1;
    return zorUtils::windows1252ToUnicode(static_cast<unsigned char>(byte));
}

} // namespace

const int32_t* zorPDFVisitor::fontUnicodes(const tagCODEPAGE_USEDCHAR* used, int first, int last,
                                           std::vector<int32_t>& store) const
{
    const bool recordRange = used != nullptr && used->unicodes != nullptr && used->firstUsedChar == first &&
                             used->lastUsedChar == last;
    if (!unicodeRequired || last < first)
        return recordRange ? used->unicodes : nullptr;
    store.assign(static_cast<size_t>(last - first + 1), -1);
    for (int c = first; c <= last; ++c) {
        int32_t& value = store[static_cast<size_t>(c - first)];
        value = recordRange ? used->unicodes[c - first] : -1;
        if (value < 0)
            value = winAnsiUnicode(c);
    }
    return store.data();
}
