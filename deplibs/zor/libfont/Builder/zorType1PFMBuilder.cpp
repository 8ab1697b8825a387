/*
 * Builds the parts of a PFM metrics file from an AFP outline font: header, extended text metrics,
 * PostScript names and character widths. build() makes each part with its own method, then fills
 * in the header's offsets and size, which depend on the name lengths and the width count, and
 * finally hands all parts to one representation. The part methods test for null input only and
 * cast without a check, so the test for ZOR_REP_AFP in build() has to come first. As the code uses
 * pointers after failFontSet() has been called for null, that call must not return.
 */
#include "zorType1PFMBuilder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorLogStream.h"
#include "zorType1PFMRepresentation.h"

namespace {

const char* const COPYRIGHT = "Metrics made from an AFP outline font by Velmora";
// The device name follows the header and the extended text metrics.
const uint32_t DEVICE_OFFSET = ZOR_FONT_PFM_HEADER_SIZE + ZOR_FONT_PFM_ETM_SIZE;

// The word is looked for at each position, ignoring case and without regard to word boundaries, so
// "roman" is also found in "TimesRoman". A null text gives false.
bool containsWord(const char* text, const char* word)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; p != nullptr && *p; ++p)
        if (strncasecmp(p, word, n) == 0)
            return true;
    return false;
}

// Roman (serif) family: the typeface name speaks of roman or serif, and
// not of a sans serif.
bool isRomanFamily(const char* typeface)
{
    // "Times Roman" gives true; "Sans Serif" gives false, although it contains "serif", and so
    // does a null name.
    return typeface != nullptr && (containsWord(typeface, "roman") || containsWord(typeface, "serif")) &&
           !containsWord(typeface, "sans");
}

// The cast is unchecked: the input must already be known to be of type ZOR_REP_AFP.
zorAFPFontRepresentation* afpInput(zorRepresentation* input)
{
    return static_cast<zorAFPFontRepresentation*>(input);
}

// The failure function is handed in by the calling method and must not return, or the null pointer
// would reach callers that use the result untested.
zorFontMetrics* metricsOrFail(zorAFPFontRepresentation* rep, void (*fail)(const char*, const char*))
{
    zorFontMetrics* m = rep->getFontMetrics();
    if (m == nullptr)
        fail(zorFontBuilder::orNull(rep->getCharacterSetName()), "Font Metrics is NULL");
    return m;
}

} // namespace

zorRepresentation* zorType1PFMBuilder::build(zorRepresentation* input)
{
    if (input == nullptr)
        failFontSet("(null)", "Input font representation is null");
    if (input->getType() != ZOR_REP_AFP)
        failFontSet(orNull(static_cast<zorFontRepresentation*>(input)->getName()),
                    "Invalid input font representation");
    // Each part has an owner from the moment it is made, so a failure in a later step frees the
    // earlier ones.
    std::unique_ptr<ZOR_FONT_PFM_Header> header(buildHeader(input));
    std::unique_ptr<ZOR_FONT_PFM_ExtTextMetrics> etm(buildExtTextMetrics(input));
    std::unique_ptr<tagZOR_FONT_PFM_PSInfo> info(buildPSInfo(input));
    short* raw = nullptr;
    const int count = buildWidthArray(input, &raw);
    std::unique_ptr<short[]> widths(raw);

    // The three strings follow one another, each with its terminating zero, and the widths come
    // after them at two bytes each. With the device name "PostScript" (10 characters) dfFace is
    // dfDevice + 11; a face name of 8 characters puts dfDriverInfo 9 bytes further on. 186 widths
    // add 372 bytes to dfExtentTable to give dfSize.
    header->dfDevice = DEVICE_OFFSET;
    header->dfFace = header->dfDevice + (uint32_t)std::strlen(info->deviceName) + 1;
    header->dfDriverInfo = header->dfFace + (uint32_t)std::strlen(info->faceName) + 1;
    header->dfExtentTable = header->dfDriverInfo + (uint32_t)std::strlen(info->driverInfo) + 1;
    header->dfSize = header->dfExtentTable + 2 * (uint32_t)count;

    zorAFPFontRepresentation* rep = afpInput(input);
    std::unique_ptr<zorType1PFMRepresentation> built(new zorType1PFMRepresentation);
    built->setFirstUsedChar(rep->getFirstUsedChar());
    built->setLastUsedChar(rep->getLastUsedChar());
    // Ownership is let go only now, after the offsets have been worked out from the names and the
    // new representation exists to take the parts.
    built->setUsedCharWidthArray(widths.release());
    built->setPFMHeader(header.release());
    built->setPFMExtTextMetrics(etm.release());
    built->setPFMPSInfo(info.release());
    return built.release();
}

ZOR_FONT_PFM_Header* zorType1PFMBuilder::buildHeader(zorRepresentation* input)
{
    if (input == nullptr)
        return nullptr;
    zorAFPFontRepresentation* rep = afpInput(input);
    zorFontMetrics* metrics = metricsOrFail(rep, failFontSet);
    // Only the AFP kind of metrics offers the maximum ascender and descender; with another kind
    // both stay 0, and so does the internal leading.
    zorAFPFontMetrics* afp = dynamic_cast<zorAFPFontMetrics*>(metrics);
    const int16_t ascender = afp != nullptr ? afp->getMaxAscender(0) : 0;
    const int16_t descender = afp != nullptr ? afp->getMaxDescender(0) : 0;

    std::unique_ptr<ZOR_FONT_PFM_Header> h(new ZOR_FONT_PFM_Header);
    h->dfVersion = 0x0100;
    // The precision limits the text to 59 characters and a terminating zero.
    std::snprintf(h->dfCopyright, sizeof h->dfCopyright, "%.59s", COPYRIGHT);
    h->dfType = 0x0081;
    h->dfPoints = 10;
    h->dfVertRes = 300;
    h->dfHorizRes = 300;
    h->dfAscent = ascender;
    // A descender below the baseline is negative, so subtracting it adds its depth. Ascender 900
    // and descender -250 give a height of 1150 and a leading of 150; 700 and -200 give 900 and a
    // leading of 0. The test keeps a negative difference from wrapping round in the unsigned
    // field. The 1000 is the same number that buildExtTextMetrics() writes as etmMasterUnits.
    const int height = ascender - descender;
    h->dfInternalLeading = (uint16_t)(height > 999 ? height - 1000 : 0);
    h->dfExternalLeading = 196;
    h->dfItalic = rep->isItalic() ? 1 : 0;
    h->dfUnderline = rep->isUnderLine() ? 1 : 0;
    h->dfStrikeOut = rep->isStrikeOver() ? 1 : 0;
    h->dfWeight = rep->isBold() ? 700 : 400;
    h->dfCharSet = 10;
    h->dfPixWidth = (uint16_t)metrics->getMaximumXBoundary();
    h->dfPixHeight = (uint16_t)metrics->getMaximumYBoundary();
    // The AFP typeface name is preferred, and the font's other typeface name is used when that is
    // null.
    const char* typeface = rep->getAFPTypeFaceName() != nullptr ? rep->getAFPTypeFaceName()
                                                                 : rep->getFontTypeFaceName();
    // A uniform character increment decides first, whatever the typeface is called; the name is
    // looked at only for the remaining fonts.
    h->dfPitchAndFamily = rep->isUniformCharIncrement() ? 0x30 : isRomanFamily(typeface) ? 0x10 : 0x20;
    // No average is worked out: the average and maximum widths both repeat the largest character
    // width.
    h->dfAvgWidth = h->dfPixWidth;
    h->dfMaxWidth = (int16_t)h->dfPixWidth;
    // These casts keep the low eight bits only. The range itself is checked in buildWidthArray(),
    // which build() calls before it puts the representation together.
    h->dfFirstChar = (uint8_t)rep->getFirstUsedChar();
    h->dfLastChar = (uint8_t)rep->getLastUsedChar();
    h->dfDefaultChar = (uint8_t)rep->getSpaceCharCodePoint();
    h->dfBreakChar = (uint8_t)rep->getSpaceCharCodePoint();
    h->dfSizeFields = 30;
    h->dfExtMetricsOffset = ZOR_FONT_PFM_HEADER_SIZE;
    return h.release();
}

ZOR_FONT_PFM_ExtTextMetrics* zorType1PFMBuilder::buildExtTextMetrics(zorRepresentation* input)
{
    if (input == nullptr)
        return nullptr;
    zorAFPFontRepresentation* rep = afpInput(input);
    zorFontMetrics* metrics = metricsOrFail(rep, failFontSet);
    std::unique_ptr<ZOR_FONT_PFM_ExtTextMetrics> e(new ZOR_FONT_PFM_ExtTextMetrics);
    e->etmSize = 52;
    e->etmPointSize = 240;
    e->etmOrientation = 0;
    e->etmMasterHeight = 1000;
    e->etmMinScale = 3;
    e->etmMaxScale = 1000;
    e->etmMasterUnits = 1000;
    // Cap height, x-height and the underline values come from the font's metrics and the slant
    // depends on its italic flag; the other fields are fixed numbers, the same for each font.
    e->etmCapHeight = metrics->getCapHeight(0);
    e->etmXHeight = metrics->getXHeight(0);
    e->etmLowerCaseAscent = 0;
    e->etmLowerCaseDescent = 0;
    e->etmSlant = rep->isItalic() ? 175 : 0;
    e->etmSuperScript = -500;
    e->etmSubScript = 250;
    e->etmSuperScriptSize = 500;
    e->etmSubScriptSize = 500;
    e->etmUnderlineOffset = metrics->getUnderscorePosition(0);
    e->etmUnderlineWidth = metrics->getUnderscoreWidth(0);
    e->etmDoubleUpperUnderlineOffset = 50;
    e->etmDoubleLowerUnderlineOffset = 100;
    e->etmDoubleUpperUnderlineWidth = 25;
    e->etmDoubleLowerUnderlineWidth = 25;
    e->etmStrikeOutOffset = 405;
    e->etmStrikeOutWidth = 50;
    return e.release();
}

tagZOR_FONT_PFM_PSInfo* zorType1PFMBuilder::buildPSInfo(zorRepresentation* input)
{
    if (input == nullptr)
        return nullptr;
    // Without an output font name the character set names the font.
    const char* name = opFontName != nullptr ? opFontName : orNull(afpInput(input)->getCharacterSetName());
    // The face name and the driver name are the same string. build() measures the stored strings
    // to place what follows them, so they must not be changed once the offsets are set.
    tagZOR_FONT_PFM_PSInfo* info = new tagZOR_FONT_PFM_PSInfo;
    info->setDeviceName("PostScript");
    info->setFaceName(name);
    info->setDriverInfo(name);
    return info;
}

int zorType1PFMBuilder::buildWidthArray(zorRepresentation* input, short** widths)
{
    // The null input is reported by the count alone; *widths is left untouched.
    if (input == nullptr)
        return -1;
    zorAFPFontRepresentation* rep = afpInput(input);
    const char* charSet = orNull(rep->getCharacterSetName());
    zorFontMetrics* metrics = metricsOrFail(rep, failFontSet);
    char** ids = rep->getUsedCharIdArray();
    const int32_t first = rep->getFirstUsedChar();
    const int32_t last = rep->getLastUsedChar();
    if (ids == nullptr)
        failFontSet(charSet, "GCGID Array is empty");
    // The range has to be checked before it sizes the array and indexes the ids.
    checkSingleByteRange(charSet, first, last);
    const char* spaceId = rep->getSpaceCharGCGID();
    const char* defaultId = rep->getDefCharGCGID();
    const int count = last - first + 1;
    // The parentheses set the widths to zero, so a code point without a character id keeps width
    // 0.
    std::unique_ptr<short[]> w(new short[count]());
    char buffer[512];
    for (int32_t c = first; c <= last; c++) {
        const char* g = ids[c];
        if (g == nullptr)
            continue;
        zorAFPCharMetrics* m = afpCharMetrics(metrics, g);
        std::string warning;
        if (m == nullptr) {
            std::snprintf(buffer, sizeof buffer,
                          "==>CS=%s, Warning! Type1 Font conversion:Char Metrics is not found for GCCID %s.",
                          charSet, g);
            warning = buffer;
            // The space character is tried first and the default character only if that yields
            // nothing. An id equal to the missing one is passed over, since looking it up again
            // would not help. With both exhausted the whole build fails with the collected text;
            // otherwise that text is logged as a warning.
            if (spaceId != nullptr && strcasecmp(spaceId, g) != 0) {
                m = afpCharMetrics(metrics, spaceId);
                std::snprintf(buffer, sizeof buffer,
                              m != nullptr ? "Using Char Metrics of Space Char GCCID %s."
                                           : "Char Metrics for Space Char GCCID %s is also not found.",
                              spaceId);
                warning += buffer;
            }
            if (m == nullptr && defaultId != nullptr && strcasecmp(defaultId, g) != 0) {
                m = afpCharMetrics(metrics, defaultId);
                std::snprintf(buffer, sizeof buffer,
                              m != nullptr ? "Using Char Metrics of Default Char GCCID %s."
                                           : "Char Metrics for Default Char GCCID %s is also not found.",
                              defaultId);
                warning += buffer;
            }
            if (m == nullptr)
                failFontSet(rep->getCharacterSetName() != nullptr ? charSet : "NULL", warning.c_str());
            logWarning(warning.c_str());
        }
        // Ids are indexed by code point but widths from the first used one: with first 64 and last
        // 249 there are 186 widths, and code point 65 goes into slot 1.
        w[c - first] = (short)m->getWidth(0);
    }
    *widths = w.release();
    return count;
}
