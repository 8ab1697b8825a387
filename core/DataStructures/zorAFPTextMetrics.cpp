/*
 * Finds the metrics behind an AFP font once, at construction, and then answers widths for bytes of
 * text. Both constructors set the code page first and leave the font, representation, metrics and
 * height to resolve. Each later lookup goes from byte to character name through the code page,
 * then from name to metrics through the character set, and getCharMetrics remembers the outcome
 * per byte. Increments stay in metric units until getTextWidth multiplies them by getMetricScale.
 */
#include "zorAFPTextMetrics.h"

#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorFontMetrics.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSFontRepresentation.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"

namespace {

// The code page's space character when it names none.
const int DEFAULT_SPACE_CODE_POINT = 0x40;

// Writes representation only on success, so a failed call leaves the caller's earlier value alone.
// The type check in front is what makes the static_cast below valid.
zorAFPFontMetrics* afpMetricsOf(zorAFPFont* font, zorIPSFontRepresentation** representation)
{
    zorFontRepresentation* rep = font != nullptr ? font->getIPFontRepresentation() : nullptr;
    if (rep == nullptr || rep->getType() != ZOR_REP_AFP)
        return nullptr;
    auto* metrics = dynamic_cast<zorAFPFontMetrics*>(rep->getFontMetrics());
    if (metrics == nullptr || metrics->getCharMetricsCount() <= 0)
        return nullptr;
    *representation = static_cast<zorIPSFontRepresentation*>(rep);
    return metrics;
}

} // namespace

zorAFPTextMetrics::zorAFPTextMetrics(zorTextObject* text)
{
    zorAFPFont* font = text != nullptr ? text->getAfpFont() : nullptr;
    zorMappedRes* mapped = text != nullptr ? text->getMappedFont() : nullptr;
    // The mapped font is asked only when the text has no AFP font of its own; the cast gives null
    // for another kind of resource.
    if (font == nullptr && mapped != nullptr)
        font = dynamic_cast<zorAFPFont*>(mapped->getMappedRes());
    if (font == nullptr)
        return;
    codePage = codePageOf(text, font);
    resolve(font);
    // For a coded font the text's height replaces the font's; otherwise it only fills a gap. With
    // a font height of 100 and a text height of 120, a coded font ends at 120 and any other font
    // stays at 100.
    if (text->getCurrentFontHeight() > 0 && (height <= 0 || font->getCodedFontName() != nullptr))
        height = text->getCurrentFontHeight();
}

zorCodePage* zorAFPTextMetrics::codePageOf(zorTextObject* text, zorAFPFont* font)
{
    // A mapped font decides alone: if it has no code page the result is null, and the font's own
    // page is not tried.
    if (text != nullptr && text->getMappedFont() != nullptr)
        return text->getMappedFont()->getMappedCodePage();
    return font != nullptr && font->isSFResource() ? font->getMappedCodePage() : nullptr;
}

zorAFPTextMetrics::zorAFPTextMetrics(zorAFPFont* font, zorCodePage* page) : codePage(page)
{
    if (font != nullptr)
        resolve(font);
}

void zorAFPTextMetrics::resolve(zorAFPFont* font)
{
    // A .zfm record gives widths of another font, not of these characters.
    if (font->doesFontMetricExist())
        return;
    height = font->getHeight();
    metrics = afpMetricsOf(font, &representation);
    // Stays the font itself unless the character set named below supplies the metrics.
    characterSet = font;
    if (metrics != nullptr || font->getCharacterSetName() == nullptr)
        return;
    // A coded font's metrics are those of its character set.
    zorGlobalRes* res = zorGlobalDSPool::getSingleton()->getGlobalRes();
    auto* set = res != nullptr ? dynamic_cast<zorAFPFont*>(res->get(font->getCharacterSetName(), zorRes::RES_FONT))
                               : nullptr;
    // Meeting the same font again would only repeat the lookup that has just failed.
    if (set == nullptr || set == font || set->doesFontMetricExist())
        return;
    metrics = afpMetricsOf(set, &representation);
    if (metrics != nullptr) {
        characterSet = set;
        // The set's height counts only when the coded font gave none.
        if (height <= 0)
            height = set->getHeight();
    }
}

int zorAFPTextMetrics::getSpaceCodePoint() const
{
    return codePage != nullptr ? codePage->getSpaceCharCodePoint() : DEFAULT_SPACE_CODE_POINT;
}

zorAFPCharMetrics* zorAFPTextMetrics::getCharMetrics(unsigned char code)
{
    if (!isValid())
        return nullptr;
    // A null in chars cannot tell "not looked up" from "looked up, none there", so state keeps
    // them apart and a missing character is not searched for again.
    if (state[code] == 0) {
        const char* gcgid = codePage->getCharName(code);
        chars[code] = gcgid != nullptr ? dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(gcgid)) : nullptr;
        state[code] = chars[code] != nullptr ? 1 : 2;
    }
    return chars[code];
}

void zorAFPTextMetrics::fillUsedChars(tagCODEPAGE_USEDCHAR* record)
{
    if (record == nullptr || !isValid() || record->firstUsedChar < 0)
        return;
    // The record's index and the byte that was read can differ, so the lookup goes by
    // afpCodePoint. The second bound keeps a large lastUsedChar from running past the 256 entries.
    for (int code = record->firstUsedChar; code <= record->lastUsedChar && code < CODE_POINT_COUNT; ++code)
        if (record->usage[code] != -1 && record->charMetrics[code] == nullptr)
            record->charMetrics[code] = getCharMetrics(record->afpCodePoint[code]);
}

double zorAFPTextMetrics::getMetricScale(double resolution) const
{
    if (representation == nullptr)
        return 0;
    // 720000 is 720 tenths of a point per inch times 1000 units per em. At height 100 and
    // resolution 720 the scale is 0.1, so an increment of 500 becomes 50 units.
    if (representation->isRelativeMetricUnitBase())
        return (height > 0 ? height : 100) * resolution / 720000.0;
    const int fontResolution = representation->getFontResolution();
    // A font resolution of 240 and an output resolution of 1440 give a scale of 6; without a font
    // resolution the scale, and so each scaled width, is 0.
    return fontResolution > 0 ? resolution / fontResolution : 0;
}

int zorAFPTextMetrics::getCharIncrement(unsigned char code)
{
    return incrementOf(getCharMetrics(code));
}

int zorAFPTextMetrics::incrementOf(zorAFPCharMetrics* m) const
{
    if (m == nullptr)
        return 0;
    // An unset maximum becomes 0, which switches off both the uniform increment and the upper
    // limit below.
    int maximum = metrics->getMaxCharInc(0);
    if (maximum == ZOR_FONTLIB_UNSET_UNSIGNED)
        maximum = 0;
    if (metrics->isUniformCharIncrement(0) && maximum > 0)
        return maximum;
    const int width = m->getWidth(0) == ZOR_FONTLIB_UNSET_UNSIGNED ? 0 : m->getWidth(0);
    // With a maximum of 600 a width of 750 is cut to 600; with no maximum it stays 750.
    return maximum > 0 && width > maximum ? maximum : width;
}

// Reads metrics without a check, so callers must first make sure that it is not null.
zorAFPCharMetrics* zorAFPTextMetrics::metricsNamed(const char* gcgid) const
{
    return gcgid != nullptr && *gcgid != '\0' ? dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(gcgid))
                                              : nullptr;
}

zorAFPCharMetrics* zorAFPTextMetrics::getShownCharMetrics(unsigned char code)
{
    zorAFPCharMetrics* own = getCharMetrics(code);
    // An invalid object may have no code page, so it must leave before the fallback names are read
    // from it.
    if (own != nullptr || !isValid())
        return own;
    zorAFPCharMetrics* fallback = metricsNamed(codePage->getDefaultCharName());
    return fallback != nullptr ? fallback : metricsNamed(codePage->getSpaceCharName());
}

int zorAFPTextMetrics::getShownCharIncrement(unsigned char code)
{
    zorAFPCharMetrics* m = getShownCharMetrics(code);
    return m != nullptr ? incrementOf(m) : getSpaceIncrement();
}

int zorAFPTextMetrics::getSpaceIncrement() const
{
    if (metrics == nullptr)
        return 0;
    const int increment = metrics->getSpaceCharacterIncrement(0);
    return increment == ZOR_FONTLIB_UNSET_UNSIGNED ? 0 : increment;
}

int zorAFPTextMetrics::getBlankIncrement() const
{
    if (metrics == nullptr || codePage == nullptr)
        return getSpaceIncrement();
    // A code page of the program's own names its blank only by its code.
    const char* name = codePage->getSpaceCharName();
    if (name == nullptr || *name == '\0')
        name = codePage->getCharName(codePage->getSpaceCharCodePoint());
    zorAFPCharMetrics* own = metricsNamed(name);
    int increment = 0;
    if (own != nullptr) {
        // Not held to the font's largest increment: a wide blank is the
        // set's own choice.
        const int maximum = metrics->getMaxCharInc(0);
        if (metrics->isUniformCharIncrement(0) && maximum != ZOR_FONTLIB_UNSET_UNSIGNED && maximum > 0)
            increment = maximum;
        else if (own->getWidth(0) != ZOR_FONTLIB_UNSET_UNSIGNED)
            increment = own->getWidth(0);
    }
    // Zero stands both for a blank that was not found and for one without a width; either way the
    // font's space increment takes over.
    return increment != 0 ? increment : getSpaceIncrement();
}

double zorAFPTextMetrics::getTextWidth(const unsigned char* bytes, int n, double resolution, double variableSpace,
                                       int* missing)
{
    // Reset before the early return, so the caller reads 0 even when nothing is measured.
    if (missing != nullptr)
        *missing = 0;
    if (bytes == nullptr || n <= 0 || !isValid())
        return 0;
    const double scale = getMetricScale(resolution);
    const int space = getSpaceCodePoint();
    const int spaceIncrement = getBlankIncrement();
    double width = 0;
    for (int i = 0; i < n; ++i) {
        // At scale 0.1, a character of 600 and a blank of 250 measure 60 + 25 = 85; with a
        // variable space of 30 they measure 90, as that value is added unscaled. A blank with
        // neither falls through and is treated like any other byte.
        if (bytes[i] == space) {
            if (variableSpace > 0) {
                width += variableSpace;
                continue;
            }
            if (spaceIncrement != 0) {
                width += spaceIncrement * scale;
                continue;
            }
        }
        // Tests the byte's own metrics, not the default character that getShownCharMetrics would
        // substitute, so a total here can be smaller than the sum of the shown increments.
        if (getCharMetrics(bytes[i]) == nullptr) {
            if (missing != nullptr)
                ++*missing;
            continue;
        }
        width += getCharIncrement(bytes[i]) * scale;
    }
    return width;
}
