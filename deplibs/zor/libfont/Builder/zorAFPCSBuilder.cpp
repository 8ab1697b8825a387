/*
 * Converts a Type 3 font into an AFP raster character set, one structured part after another. The
 * build step checks the input, resets the running extremes and calls the add steps in a fixed
 * order. The control part must exist before the index step, which fills in its maximum box, and
 * the index step must precede orientation and position, which write the extremes it collected.
 * Because those extremes are members, one builder can serve several fonts in turn but not two at
 * the same time. Failures are thrown as zorException pointers.
 */
#include "zorAFPCSBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ResCharacterSet.h"
#include "zorAFPResourceRepresentation.h"
#include "zorException.h"
#include "zorFontUtils.h"
#include "zorLogStream.h"
#include "zorType3FontRepresentation.h"

namespace {

const char* const TARGET_NAME = "AFP Characterset";

// Throws a heap-allocated exception, so a handler has to catch zorException*. Being noreturn, it
// lets callers go on to use the value they have just checked without a further branch.
[[noreturn]] void conversionFailed(const char* fontName, const char* reason)
{
    throw new zorException(__FILE__, __LINE__, zorException::FONT_CONVERSION_FAILED,
                           zorException::SEVERITY_ERROR, true,
                           zorFontUtils::getFontRepTypeAsString(ZOR_REP_TYPE3), TARGET_NAME,
                           fontName ? fontName : "(null)", reason);
}

// Rounds first and narrows afterwards; the result is meaningful only for values within -32768 to
// 32767.
int16_t rounded16(double v)
{
    return (int16_t)zorFontBuilder::roundToInt(v);
}

// The name a character is written under: its alias, else its identifier.
const char* identifierOf(zorCharMetrics* m)
{
    return m->getAliasId() ? m->getAliasId() : m->getId();
}

} // namespace

zorAFPCSBuilder::zorAFPCSBuilder()
{
    initialize();
}

zorAFPCSBuilder::~zorAFPCSBuilder() {}

// Runs at the start of each conversion as well as on construction, so that no extreme of an
// earlier font carries over. The ascender and descender maxima start at -32767 and not at 0,
// because a set whose characters all lie below the baseline has a negative maximum ascender, which
// a start of 0 would hide. The A-space minimum starts at the top of the range for the same reason.
void zorAFPCSBuilder::initialize()
{
    maxCharIncrement = 0;
    maxAscender = -32767;
    maxDescender = -32767;
    minASpace = 32767;
    maxBaselineOffset = 0;
}

bool zorAFPCSBuilder::logsDetails() const
{
    // The null test comes first, so a true result also guarantees a stream; the logging blocks
    // below use logStream on the strength of it.
    return logStream && logStream->logLevel == ZOR_LOG_ALL;
}

int zorAFPCSBuilder::compare(const void* a, const void* b)
{
    zorCharMetrics* x = *static_cast<zorCharMetrics* const*>(a);
    zorCharMetrics* y = *static_cast<zorCharMetrics* const*>(b);
    if (!x || !y)
        return x == y ? 0 : (!x ? -1 : 1);
    const char* nx = x->getId();
    const char* ny = y->getId();
    // Aliases decide the order only when both entries have one; otherwise both are compared by
    // identifier, even if one of them is later written under its alias.
    if (x->getAliasId() && y->getAliasId()) {
        nx = x->getAliasId();
        ny = y->getAliasId();
    }
    if (!nx || !ny)
        return nx == ny ? 0 : (!nx ? -1 : 1);
    // The comparison is byte-wise, so upper case comes before lower case: "B" (0x42) sorts before
    // "a" (0x61).
    return std::strcmp(nx, ny);
}

zorRepresentation* zorAFPCSBuilder::build(zorRepresentation* input)
{
    if (!input)
        return nullptr;
    zorType3FontRepresentation* font = dynamic_cast<zorType3FontRepresentation*>(input);
    // Both the declared type and the actual class must match, since the code below relies on the
    // cast pointer.
    if (input->getType() != ZOR_REP_TYPE3 || !font)
        throw new zorException(__FILE__, __LINE__, zorException::FONT_CONVERSION_UNSUPPORTED,
                               zorException::SEVERITY_ERROR, true,
                               zorFontUtils::getFontRepTypeAsString(input->getType()), TARGET_NAME);
    initialize();
    const char* fontName = font->getName();
    zorType3FontMetrics* metrics = dynamic_cast<zorType3FontMetrics*>(font->getFontMetrics());
    if (!metrics)
        conversionFailed(fontName, "Font metrics is null");
    // A range of one character is valid: first and last both 65 pass, while first 65 with last 64
    // is refused.
    if (font->getLastUsedChar() < font->getFirstUsedChar()) {
        char reason[256];
        std::snprintf(reason, sizeof reason,
                      "Code point of last character (%d) is less than the code point of first "
                      "character (%d)",
                      font->getLastUsedChar(), font->getFirstUsedChar());
        conversionFailed(fontName, reason);
    }

    const char* id = font->getUniqueId() ? font->getUniqueId() : "(null)";
    // A raster character set: each index entry has its own pattern map entry.
    std::unique_ptr<zor::afp::ResCharacterSet> charSet(new zor::afp::ResCharacterSet(id, 2));
    if (logsDetails())
        logStream->log("\nAFP Characterset Resource: %s", id);
    charSet->initialize();

    // Each step adds to the same character set. If one throws, the unique_ptr frees the partly
    // built set and the caller receives no result.
    addFontDescriptor(font, metrics, charSet.get());
    addFontControl(font, metrics, charSet.get());
    addFontIndex(font, metrics, charSet.get());
    addFontOrientation(font, metrics, charSet.get());
    addFontPosition(font, metrics, charSet.get());

    zorAFPCSRepresentation* result = new zorAFPCSRepresentation();
    // Releasing the pointer ends the builder's ownership; from here the representation is what
    // refers to the character set.
    result->setResCharacterSet(charSet.release());
    return result;
}

void zorAFPCSBuilder::addFontDescriptor(zorType3FontRepresentation* font,
                                        zorType3FontMetrics* metrics,
                                        zor::afp::ResCharacterSet* charSet)
{
    if (!font || !metrics || !charSet)
        return;
    // The height is passed on undivided, whereas addFontOrientation divides it by ten to get
    // points: a height of 120 is a 12 point font there. For a proportional font, 120 also gives a
    // width of 120 * 20 / 30 = 80.
    const int height = roundToInt(font->getHeight());
    int width;
    // With a uniform increment any character would give the width, so the first one is read; if it
    // has no Type 3 metrics the width is 0.
    if (font->isUniformCharIncrement()) {
        zorType3CharMetrics* first = dynamic_cast<zorType3CharMetrics*>(metrics->getCharMetrics((int32_t)0));
        width = first ? roundToInt(first->getWidth()) : 0;
    } else {
        // Two thirds of the height: the usual width of a proportional face.
        width = roundToInt(height * 20.0 / 30.0);
    }
    const unsigned short h = (unsigned short)height;
    const unsigned short w = (unsigned short)width;
    charSet->addFontDescriptor(font->getFontTypeFaceName() ? font->getFontTypeFaceName() : "",
                               zor::afp::FontDescriptor::WEIGHT_MEDIUM,
                               zor::afp::FontDescriptor::WIDTH_MEDIUM, h, h, h, w, w, w, 0, 0, 0,
                               0, 0, 0, nullptr, nullptr);
    if (logsDetails())
        logStream->log("\nFontDescriptor=> Height:%d points, Width:%d points", (int)(int16_t)h,
                       (int)(int16_t)w);
}

void zorAFPCSBuilder::addFontControl(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                                     zor::afp::ResCharacterSet* charSet)
{
    if (!font || !metrics || !charSet)
        return;
    // One resolution serves both axes and is passed again as the shape resolution, so metrics and
    // glyph patterns are measured in the same pels.
    const int r = font->getFontResolution();
    // Fixed metrics in pels at the font's resolution; the maximum box is set
    // once the glyphs are known.
    charSet->addFontControl(0, r, r, zor::afp::FontControl::UNIT_BASE_TEN_INCHES,
                            zor::afp::FontControl::UNIT_BASE_TEN_INCHES, 0, 0,
                            zor::afp::FontControl::ALIGN_1_BYTE, 0, r, r);
    if (logsDetails())
        logStream->log("\nFontControl=> Flags: %02X Resolution: %d Metrics: Fixed MaxHeight: %d "
                       "MaxWidth: %d Alignment: 1 byte Shape resolution: %d",
                       0, r, 0, 0, r);
}

// Writes one index entry with its raster pattern for each usable character, in sorted order, and
// gathers on the way what later parts need: the largest box for the font control, and the member
// extremes for orientation and position. An entry without Type 3 metrics, a glyph or a name is
// skipped, but a font with no metrics or no glyphs at all is refused.
void zorAFPCSBuilder::addFontIndex(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                                   zor::afp::ResCharacterSet* charSet)
{
    if (!font || !metrics || !charSet)
        return;
    const char* fontName = font->getName();
    if (metrics->getCharMetricsCount() <= 0 || !metrics->getCharMetricsArr())
        conversionFailed(fontName, "Character Metrics information not available");
    if (metrics->getFontGlyphCount() <= 0)
        conversionFailed(fontName, "Character Glyphs information not available");

    // The pointers are copied so that sorting does not disturb the font's own array, whose order
    // other lookups by index may depend on.
    std::vector<zorCharMetrics*> sorted(metrics->getCharMetricsArr(),
                                        metrics->getCharMetricsArr() +
                                            metrics->getCharMetricsCount());
    // A stable merge sort: identifiers that compare equal keep their order,
    // and the mixed alias/identifier order cannot lead it astray.
    std::stable_sort(sorted.begin(), sorted.end(), [](zorCharMetrics* a, zorCharMetrics* b) {
        return compare(&a, &b) < 0;
    });

    const bool detailed = logsDetails();
    if (detailed)
        logStream->log("\nFontIndex");
    // Identifiers written so far, in lower case: one that differs from an
    // earlier one in case only is skipped even when others sort between
    // them (upper case sorts before lower case), so no identifier is
    // indexed twice.
    std::unordered_set<std::string> written;
    bool uniform = true;
    uint16_t refWidth = 0, refHeight = 0, maxWidth = 0, maxHeight = 0;
    for (zorCharMetrics* entry : sorted) {
        zorType3CharMetrics* m = dynamic_cast<zorType3CharMetrics*>(entry);
        if (!m)
            continue;
        // The glyph is found through the index stored in the metrics, not through the loop
        // position, which sorting has changed.
        zorFontGlyph* glyph = metrics->getFontGlyph(m->getGlyphIndex());
        const char* id = identifierOf(m);
        if (!glyph || !id)
            continue;
        std::string key(id);
        for (char& ch : key)
            ch = (char)std::tolower((unsigned char)ch);
        // With "A1", "B1" and "a1" the sorted order is the same; "a1" has the key of "A1" and is
        // dropped although "B1" stands between them. The test comes before any measuring, so a
        // dropped character affects neither the maximum box nor the extremes.
        if (!written.insert(key).second)
            continue;

        // Ascender and descender are counted away from the baseline, up and down. Ascender 30 with
        // descender 5 gives offset 30; ascender 0 with descender -4 gives 4; ascender -6 with
        // descender 10, a glyph wholly below the baseline, gives the larger of -6 and -10, which
        // is -6.
        const int16_t a = rounded16(m->getAscender());
        const int16_t d = rounded16(m->getDescender());
        // The baseline offset is the part of the box above the baseline.
        int16_t offset = a > 0 ? a : (a == 0 ? (int16_t)-d : std::max<int16_t>(a, (int16_t)-d));
        zor::afp::_CharacterDetails details{id,
                                            rounded16(m->getASpace()),
                                            (uint16_t)rounded16(m->getBSpace()),
                                            rounded16(m->getCSpace()),
                                            (uint16_t)rounded16(m->getWidth()),
                                            a,
                                            d,
                                            offset};

        const uint16_t gw = glyph->getWidth();
        const uint16_t gh = glyph->getHeight();
        // The maxima and the uniform test are kept apart: boxes of 20x30, 20x30 and 18x30 give a
        // maximum of 20x30, but the third clears uniform because its width differs from the
        // reference.
        maxWidth = std::max(maxWidth, gw);
        maxHeight = std::max(maxHeight, gh);
        if (refWidth == 0)
            refWidth = gw;
        else if (gw != refWidth)
            uniform = false;
        if (refHeight == 0)
            refHeight = gh;
        else if (gh != refHeight)
            uniform = false;

        const unsigned char* data = glyph->getData();
        // A glyph with no data, or with a length of 0 or less, is still indexed with its metrics
        // and box, with a pattern length of 0.
        const int32_t dataLen = data && glyph->getDataLen() > 0 ? glyph->getDataLen() : 0;
        charSet->addGlyph(&details, nullptr, nullptr, nullptr, data, (unsigned short)dataLen, gw, gh);
        if (detailed)
            logStream->log("\nGCGID:%s CharInc:%d AS:%d BS:%d CS:%d AH:%d DD:%d BLOffset:%d GW:%d "
                           "GH:%d",
                           id, (int)details.charIncrement, (int)details.aSpace,
                           (int)details.bSpace, (int)details.cSpace, (int)a, (int)d, (int)offset,
                           (int)gw, (int)gh);

        // These are the values addFontOrientation and addFontPosition read, so both must run after
        // this loop.
        maxCharIncrement = std::max(maxCharIncrement, details.charIncrement);
        maxAscender = std::max(maxAscender, a);
        maxDescender = std::max(maxDescender, d);
        maxBaselineOffset = std::max(maxBaselineOffset, offset);
        minASpace = std::min(minASpace, details.aSpace);
    }

    // Completes the control part that addFontControl created with a 0 by 0 box. The uniform flag
    // is combined with the flags already set, so those are kept.
    if (zor::afp::FontControl* control = charSet->getFontControl()) {
        if (uniform)
            control->setFontUseFlags(control->getFontUseFlags() |
                                     zor::afp::FontControl::USE_UNIFORM_CHAR_BOX);
        control->setMaxCharBoxWidth(maxWidth);
        control->setMaxCharBoxHeight(maxHeight);
    }
}

void zorAFPCSBuilder::addFontOrientation(zorType3FontRepresentation* font,
                                         zorType3FontMetrics* metrics,
                                         zor::afp::ResCharacterSet* charSet)
{
    if (!font || !metrics || !charSet)
        return;
    int16_t extent;
    // The extent is the full depth of the line box, above plus below the baseline: offset 40 and
    // descender 12 give 52. If nothing goes below the baseline, the offset alone counts. The last
    // case has an offset of exactly 0, since that maximum starts at 0 and only grows, and so takes
    // the descender alone.
    if (maxDescender > 0 && maxBaselineOffset > 0)
        extent = (int16_t)(maxDescender + maxBaselineOffset);
    else if (maxDescender <= 0)
        extent = maxBaselineOffset;
    else
        extent = maxDescender;
    // One and a half times the point size, in pels of the font's resolution.
    const float h = (float)font->getHeight() / 10.0f;
    const float r = (float)font->getFontResolution();
    // There are 72 points to the inch, so 72 / (1.5 * h) is the number of lines per inch. For 12
    // points at 300 pels per inch this is 72 / 18 = 4 lines, and 300 / 4 = 75 pels from one
    // baseline to the next.
    const int baselineIncrement = roundToInt(r / (72.0f / (h + h * 0.5f)));
    // The space increment goes through truncateToInt, whereas the character measures in the index
    // go through roundToInt.
    const int spaceIncrement = truncateToInt(metrics->getSpaceCharIncrement());
    charSet->addFontOrientation((unsigned short)maxBaselineOffset, maxCharIncrement,
                                (unsigned short)spaceIncrement, (unsigned short)extent, 0, 0, 0, 0,
                                (unsigned short)baselineIncrement, (unsigned short)minASpace,
                                zor::afp::FNORepeatingGroup::ROTATION_0);
    if (logsDetails())
        logStream->log("\nFontOrientation=> MaxBLOffset:%d, MaxCharInc:%d, SpaceCharInc:%d, "
                       "MaxBLExt=%d, OrientationFlags=%d, EmSpaceInc=%d, FigureSpaceInc=%d, "
                       "DefBLInc=%d, MinASpace=%d",
                       (int)maxBaselineOffset, (int)maxCharIncrement,
                       (int)(unsigned short)spaceIncrement, (int)extent, 0, 0, 0,
                       (int)(unsigned short)baselineIncrement, (int)minASpace);
}

void zorAFPCSBuilder::addFontPosition(zorType3FontRepresentation* font,
                                      zorType3FontMetrics* metrics,
                                      zor::afp::ResCharacterSet* charSet)
{
    if (!font || !metrics || !charSet)
        return;
    // The casts keep the 16-bit pattern, so a negative maximum goes out in two's complement: -5
    // becomes 65531, which reads back as -5 when taken as signed.
    charSet->addFontPosition(0, 0, (unsigned short)maxAscender, (unsigned short)maxDescender, 0, 0,
                             zor::afp::FNPRepeatingGroup::CharacterRotation(
                                 zor::afp::FNORepeatingGroup::ROTATION_0));
    if (logsDetails())
        logStream->log("\nFontPosition=> XHeight:%d, CapMHeight:%d MaxAsecender:%d, "
                       "MaxDescender=%d",
                       0, 0, (int)maxAscender, (int)maxDescender);
}
