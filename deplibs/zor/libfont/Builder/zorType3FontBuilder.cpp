/*
 * Makes Type 3 glyph procedures, a differences text and a width table from the used characters of
 * an AFP raster font. build checks the input, fixes the two scales and walks the code points from
 * first to last; for each mapped one it picks metrics, makes a glyph record and adds the glyph
 * name to the text. Making a record also leaves one metrics object and one bitmap in two parallel
 * vectors, which build moves into the result at the end. The scales, the last code written and the
 * text are members, so the record makers depend on what build set before calling them.
 */
#include "zorType3FontBuilder.h"

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "velmora.h"
#include "zorAFPFontRepresentation.h"
#include "zorException.h"
#include "zorFontMetrics.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

namespace {

// Both the glyph record and the differences entry of the space code point take this name, so the
// two agree without reading a GCGID.
const char* const SPACE_GLYPH_NAME = "ZORSPACE";
// The GCGID under which a font keeps its space character's metrics.
const char* const SPACE_GCGID = "SP010000";

// Stands in for null arguments of %s, for which printf-style formatting has no defined result.
const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

// Throws a pointer to a new exception, so a handler must catch it by pointer. Being noreturn, it
// lets callers go on using what they have just checked without an else branch.
[[noreturn]] void fontFailed(const char* charsetName, const char* reason)
{
    throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR,
                           zorException::SEVERITY_ERROR, true, orNull(charsetName), reason);
}

// Metric slots never set by the font count as 0.
float signedOr0(int16_t v)
{
    // The unset marker is an ordinary int16_t value, so without this test it would enter the
    // arithmetic as a real distance.
    return v == ZOR_FONTLIB_UNSET_SIGNED ? 0.0f : (float)v;
}

int unsignedOr0(uint16_t v)
{
    return v == ZOR_FONTLIB_UNSET_UNSIGNED ? 0 : v;
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed buffer and cuts the text at 255 characters, so each call should write a
// short piece. Bitmap bytes may hold zeros and are added to the string directly, not through here.
void append(std::string& out, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, which can exceed the buffer; the
    // cap keeps the copy inside it. A negative return, an encoding error, adds nothing.
    if (n > 0)
        out.append(buffer, (size_t)n < sizeof buffer ? (size_t)n : sizeof buffer - 1);
}

// A record owning copies of name and procedure.
_zorFontCharInfo* newCharInfo(const std::string& name, const std::string& procedure)
{
    std::unique_ptr<_zorFontCharInfo> info(new _zorFontCharInfo{nullptr, nullptr, 0});
    info->glyphName = zorUtils::newText(name);
    // The procedure holds raw image bytes, zeros among them, so it is copied by size with no
    // terminator. procedureLength is the one way to know where it ends.
    info->procedure = new unsigned char[procedure.size()];
    std::memcpy(info->procedure, procedure.data(), procedure.size());
    info->procedureLength = procedure.size();
    return info.release();
}

// Frees a record together with its two arrays, which a plain delete of the struct would leave
// behind.
struct CharInfoDeleter {
    void operator()(_zorFontCharInfo* info) const
    {
        delete[] info->glyphName;
        delete[] info->procedure;
        delete info;
    }
};
typedef std::unique_ptr<_zorFontCharInfo, CharInfoDeleter> CharInfoPtr;

// Tests one bit of the level, while logsDetails wants the level to equal ZOR_LOG_ALL exactly. Both
// accept a null stream and answer false.
bool logsWarnings(zorLogStream* log)
{
    return log && (log->logLevel & ZOR_LOG_DETAIL);
}

bool logsDetails(zorLogStream* log)
{
    return log && log->logLevel == ZOR_LOG_ALL;
}

// Gives null both when the lookup finds nothing and when what it finds is not AFP character
// metrics, so callers need a single test.
zorAFPCharMetrics* afpMetricsOf(zorFontMetrics* metrics, const char* id)
{
    return dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(id));
}

} // namespace

zorType3FontBuilder::zorType3FontBuilder()
    : encodeStream(nullptr), lastCode(-1), horizontalScale(1.0f), verticalScale(1.0f)
{
}

zorType3FontBuilder::~zorType3FontBuilder()
{
    // The stream is still held here if a build threw before handing it over, or if an encode
    // method was called outside build.
    delete encodeStream;
}

std::string zorType3FontBuilder::pdfName(const char* name)
{
    std::string out;
    // Reading the bytes as unsigned makes those from 0x80 up compare above 0x7E instead of as
    // negative numbers. The id "A#1 " comes out as "A#231#20"; a null name gives an empty string.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        if (*p < 0x21 || *p > 0x7E || std::strchr("#()<>[]{}/%", *p) != nullptr)
            append(out, "#%02X", *p);
        else
            out += static_cast<char>(*p);
    }
    return out;
}

zorRepresentation* zorType3FontBuilder::build(zorRepresentation* input)
{
    zorAFPFontRepresentation* font = dynamic_cast<zorAFPFontRepresentation*>(input);
    // A null input makes the cast null, so the test stops before getType is called on it. The
    // second cast serves just to find a name for the message.
    if (!font || input->getType() != ZOR_REP_AFP) {
        zorFontRepresentation* named = dynamic_cast<zorFontRepresentation*>(input);
        fontFailed(named ? named->getName() : nullptr, "Invalid input font representation");
    }

    // Drops what an earlier build may have left when it threw, so one builder can be used again.
    // lastCode goes back to -1 to force a number in front of the first name.
    delete encodeStream;
    encodeStream = new zorString();
    lastCode = -1;
    glyphMetrics.clear();
    glyphBitmaps.clear();

    const char* charsetName = font->getCharacterSetName();
    const int32_t usedCount = font->getUsedCharCount();
    char** ids = font->getUsedCharIdArray();
    zorAFPFontMetrics* metrics = dynamic_cast<zorAFPFontMetrics*>(font->getFontMetrics());
    if (!ids)
        fontFailed(charsetName, "GCGID array is empty");
    if (usedCount < 1)
        fontFailed(charsetName, "GCGID array count is zero or negative");
    if (!metrics)
        fontFailed(charsetName, "Font metrics is null");

    char reason[1024];
    // The range is checked before the width table is allocated, since its size is last - first + 1
    // and its index is the code point minus first.
    const int first = font->getFirstUsedChar();
    const int last = font->getLastUsedChar();
    if (last < first) {
        std::snprintf(reason, sizeof reason,
                      "Code point of last character (%d) is less than the code point of first "
                      "character (%d)",
                      last, first);
        fontFailed(charsetName, reason);
    }
    // The GCGID array is indexed by code point: a range reaching below 0
    // has nothing to index.
    if (first < 0) {
        std::snprintf(reason, sizeof reason, "Invalid code point of first character (%d)", first);
        fontFailed(charsetName, reason);
    }

    const bool relative = font->isRelativeMetricUnitBase();
    // With relative metrics there is no fallback: the resolution must be that of the bitmaps, and
    // a shape resolution of 0 ends in the failure below.
    int resolution = font->getShapeResolution();
    if (resolution == 0 && !relative)
        resolution = font->getMetricResolution();
    // The height is taken in tenths of a point: 100 means 10 points.
    const float pointSize = (float)(font->getHeight() / 10.0);
    const int spaceCodePoint = font->getSpaceCharCodePoint();
    const char* spaceGCGID = font->getSpaceCharGCGID();
    const char* defaultGCGID = font->getDefCharGCGID();
    if (resolution < 1) {
        std::snprintf(reason, sizeof reason, "Invalid resolution (%d)", resolution);
        fontFailed(charsetName, reason);
    }
    // A nominal height of 0 or less would make both scales infinite.
    if (!(pointSize > 0)) {
        std::snprintf(reason, sizeof reason, "Invalid nominal height (%d)", font->getHeight());
        fontFailed(charsetName, reason);
    }

    // The vector owns the records until the result takes them, so a failure at a later character
    // frees those already made.
    std::vector<CharInfoPtr> records;
    records.reserve((size_t)usedCount);
    // The trailing parentheses zero the table, and code points without a GCGID keep a width of 0.
    std::unique_ptr<int16_t[]> widths(new int16_t[(size_t)(last - first) + 1]());

    // Thousandths of the point size per pel. At 240 pels per inch and 10 points it is 72000 / 2400
    // = 30, so a character 20 pels wide becomes 600.
    const float fontScale = 72000.0f / ((float)resolution * pointSize);
    // Relative metrics are used as they stand and only the bitmap's pels need scaling, so the
    // factor goes to the vertical scale. Otherwise metrics and bitmap are both in pels, and
    // getCharInfo multiplies them all by the horizontal scale as its last step.
    horizontalScale = relative ? 1.0f : fontScale;
    verticalScale = relative ? fontScale : 1.0f;

    const int32_t rawASpace = metrics->getASpace(ZOR_FONTLIB_ORN_0);
    const int fontASpace = rawASpace == ZOR_FONTLIB_UNSET_SIGNED ? 0 : (int)rawASpace;
    const bool uniformASpace = metrics->isUniformASpace(ZOR_FONTLIB_ORN_0);
    const uint16_t charIncrement = metrics->getCharacterIncrement(ZOR_FONTLIB_ORN_0);
    const bool uniformIncrement = metrics->isUniformCharIncrement(ZOR_FONTLIB_ORN_0);
    zorLogStream* log = logStream;

    for (int c = first; c <= last; ++c) {
        int w = 0;
        const char* name = nullptr;
        zorAFPCharMetrics* chosen = nullptr;
        // The space code point is looked up under the fixed GCGID first and under its own mapped
        // GCGID only if that finds nothing.
        if (c == spaceCodePoint && ids[c]) {
            name = SPACE_GCGID;
            chosen = afpMetricsOf(metrics, SPACE_GCGID);
            if (!chosen)
                name = ids[c];
        } else {
            name = ids[c];
        }
        // An unmapped code point makes no glyph and leaves lastCode alone. The gap then makes the
        // next mapped code write its number.
        if (name) {
            if (!chosen) {
                chosen = afpMetricsOf(metrics, name);
                if (!chosen && logsWarnings(log))
                    log->logInfo("Warning! CS=%s, Metrics not found for character (GCGID=%s)",
                                 orNull(charsetName), name);
            }
            // The blank the set's index has moves by its own increment, a
            // wide one too; the set's space increment is for a blank it
            // lacks.
            const bool own = chosen != nullptr;
            // For a code point other than the space one, this is true when it maps to the space
            // GCGID as well, and it decides below whether the width limit applies.
            const bool blank = c == spaceCodePoint || (spaceGCGID && zorString::compare(spaceGCGID, name, true));
            // A character the set lacks shows the code page's default
            // character, else the blank.
            if (!chosen && defaultGCGID && !zorString::compare(defaultGCGID, name, true)) {
                chosen = afpMetricsOf(metrics, defaultGCGID);
                if (chosen && logsWarnings(log))
                    log->logInfo("Using default character (GCGID=%s) metrics", defaultGCGID);
            }
            if (!chosen && spaceGCGID && !zorString::compare(spaceGCGID, name, true)) {
                chosen = afpMetricsOf(metrics, spaceGCGID);
                if (chosen && logsWarnings(log))
                    log->logInfo("Using space character (GCGID=%s) metrics", spaceGCGID);
            }
            // The blank of many raster sets has no character of its own:
            // its width is the set's space increment and it marks nothing.
            // So does any other character when the set has neither: a
            // character missing is never a failure of the whole text.
            if (!chosen) {
                // With a space increment of 10 and a scale of 30 the character advances by 300. An
                // increment that rounds to 0 or less gives no usable blank and leads to the
                // failure below.
                w = roundToInt((float)(metrics->getSpaceCharacterIncrement(ZOR_FONTLIB_ORN_0) * horizontalScale));
                if (w > 0) {
                    records.emplace_back(emptyCharInfo(pdfName(name), name, w));
                    // This path leaves the loop body early, so it must do what the normal path
                    // does at its end: add the entry, set lastCode and store the width. The entry
                    // goes first because appendEncoding compares the code with the previous
                    // lastCode.
                    appendEncoding(c, pdfName(name));
                    lastCode = c;
                    widths[c - first] = (int16_t)w;
                    continue;
                }
            }
            if (!chosen) {
                std::snprintf(reason, sizeof reason,
                              "Type3 generation: CS=%s, Metrics not found for character "
                              "(GCCID=%s). Also for space (GCGID=%s) and default (GCGID=%s) "
                              "characters",
                              orNull(charsetName), name, orNull(spaceGCGID), orNull(defaultGCGID));
                fontFailed(charsetName, reason);
            }

            if (c == spaceCodePoint) {
                // The width of the space comes from the font's uniform increment or the
                // character's own, if the set has that character and the value is above 0.
                // Otherwise the set's space increment is used, and if that rounds to 0, the width
                // of the metrics chosen.
                const int ownIncrement = uniformIncrement ? (int)charIncrement
                                                          : unsignedOr0(chosen->getWidth(ZOR_FONTLIB_ORN_0));
                w = roundToInt((float)((own && ownIncrement > 0
                                            ? ownIncrement
                                            : metrics->getSpaceCharacterIncrement(ZOR_FONTLIB_ORN_0)) *
                                       horizontalScale));
                if (w == 0)
                    w = roundToInt(
                        (float)(unsignedOr0(chosen->getWidth(ZOR_FONTLIB_ORN_0)) * horizontalScale));
                records.emplace_back(getSpaceCharInfo(input, w));
                buildEncodeStreamForSpaceChar(c);
            } else {
                int width = unsignedOr0(chosen->getWidth(ZOR_FONTLIB_ORN_0));
                // A uniform increment overrides the character's own. Otherwise the font's
                // increment is an upper limit: 40 against a limit of 30 becomes 30, but a blank
                // found under its own GCGID keeps its 40.
                if (uniformIncrement) {
                    width = charIncrement;
                } else if (width > (int)charIncrement && !(blank && own)) {
                    if (logsWarnings(log))
                        log->log("\n==>CS=%s, Font Index(FNI) Character Increment is greater than "
                                 "Maximum Character Increment given in Font Orientation(FNO). "
                                 "Using FNO value. GCGID=%s, FNIValue=%df, FNOValue=%d",
                                 orNull(charsetName), chosen->getId() ? chosen->getId() : "",
                                 width, (int)charIncrement);
                    width = charIncrement;
                }
                w = roundToInt((float)(width * horizontalScale));
                records.emplace_back(
                    getCharInfo(input, chosen, uniformASpace, fontASpace, w, pointSize));
                // Uses the id of the chosen metrics, as getCharInfo does for the record. A
                // substituted character is thus named after its replacement in both places.
                buildEncodeStream(c, chosen);
            }
            // Set after the entry is written, and only for mapped codes, so that it marks the end
            // of the current run.
            lastCode = c;
        }
        widths[c - first] = (int16_t)w;
    }

    // One slot per used character, or per glyph made when the caller's
    // count is short of the code points its GCGID array maps.
    const int glyphCount = (int)records.size();
    // Slots beyond the glyphs made stay null. Both counts given to the result are the number of
    // glyphs, not of slots.
    const size_t slots = (size_t)(usedCount > glyphCount ? usedCount : glyphCount);
    _zorFontCharInfo** array = new _zorFontCharInfo*[slots]();
    for (size_t i = 0; i < records.size(); ++i)
        array[i] = records[i].release();

    zorType3FontRepresentation* result = new zorType3FontRepresentation();
    result->setCharInfoArr(array);
    result->setCharInfoCount(glyphCount);
    result->setUsedCharCount(glyphCount);
    // release() empties the smart pointer, so the address is kept to read the space's width from
    // the table further down.
    const int16_t* widthArray = widths.get();
    result->setUsedCharWidthArray(widths.release());
    result->setEncodeStream(encodeStream);
    // Cleared so that neither the destructor nor the next build deletes the stream just handed
    // over.
    encodeStream = nullptr;

    // The metrics a reader of the Type 3 font would take from it, so that the
    // representation also builds an AFP character set.
    zorType3FontMetrics* type3Metrics = new zorType3FontMetrics();
    result->setFontMetrics(type3Metrics);
    // The space must lie in the used range, since its index into the GCGID array and the width
    // table is valid only there.
    if (spaceCodePoint >= first && spaceCodePoint <= last && ids[spaceCodePoint]) {
        type3Metrics->setSpaceCharCodePoint(spaceCodePoint);
        type3Metrics->setSpaceCharIncrement(widthArray[spaceCodePoint - first]);
    }
    const size_t made = glyphMetrics.size();
    // At least one slot is allocated, so the array is never of zero length.
    zorFontGlyph** glyphArray = new zorFontGlyph*[made ? made : 1]();
    zorCharMetrics** charArray = new zorCharMetrics*[made ? made : 1]();
    // Entry i of one vector belongs to entry i of the other: the metrics hold a plain pointer to
    // that bitmap, so both must go to the same owner.
    for (size_t i = 0; i < made; ++i) {
        glyphArray[i] = glyphBitmaps[i].release();
        charArray[i] = glyphMetrics[i].release();
    }
    glyphMetrics.clear();
    glyphBitmaps.clear();
    type3Metrics->setFontGlyphArr(glyphArray, (int32_t)made);
    type3Metrics->setCharMetricsArr(charArray, (int32_t)made);
    return result;
}

// Works out the glyph's box and image matrix from the metrics and the bitmap size, then writes
// them around the raw bits. width is already scaled by the caller and goes out unchanged.
// pointSize is used only with relative metrics.
_zorFontCharInfo* zorType3FontBuilder::getCharInfo(zorRepresentation* input,
                                                   zorAFPCharMetrics* metrics, bool uniformASpace,
                                                   int fontASpace, int width, float pointSize)
{
    zorAFPFontRepresentation* font = dynamic_cast<zorAFPFontRepresentation*>(input);
    if (!font)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_AFP_FONT,
                               zorException::SEVERITY_ERROR, true);
    const char* charsetName = font->getCharacterSetName();
    const char* id = metrics->getId() ? metrics->getId() : "";
    char reason[1024];

    zorFontGlyph* glyph = metrics->getFontGlyph();
    // A character with metrics and no pattern at all (a blank of many raster
    // sets) is an empty glyph of its width: it moves the pen and marks
    // nothing.
    if (!glyph || !glyph->getData() || glyph->getDataLen() == 0)
        return emptyCharInfo(pdfName(metrics->getId()), metrics->getId(), width);
    const uint16_t W = glyph->getWidth();
    const uint16_t H = glyph->getHeight();
    // Each bitmap row is padded to whole bytes: 10 by 20 pels needs 2 * 20 = 40 bytes. Fewer bytes
    // are a failure; of a longer pattern, only this many are written.
    const int64_t expected = (int64_t)((W + 7) / 8) * H;
    const int64_t dataLen = glyph->getData() ? glyph->getDataLen() : 0;
    zorLogStream* log = logStream;
    const bool detailed = logsDetails(log);

    if (dataLen < expected) {
        if (detailed)
            log->log("\n==>CS=%s, Warning! Pattern data length (%d) for GCCID %s is less than "
                     "expected data length (%d)",
                     orNull(charsetName), (int)dataLen, id, (int)expected);
        if (!quiet && pSTDERR)
            std::fprintf(pSTDERR,
                         "==>CS=%s, Warning! Pattern data length (%d) for GCCID %s is less than "
                         "expected data length (%d)\n",
                         orNull(charsetName), (int)dataLen, id, (int)expected);
        std::snprintf(reason, sizeof reason,
                      "Type3 font creation failed. Pattern data length (%d) for GCCID %s is less "
                      "than expected data length (%d)",
                      (int)dataLen, id, (int)expected);
        fontFailed(charsetName, reason);
    }

    zorAFPFontMetrics* fontMetrics = dynamic_cast<zorAFPFontMetrics*>(font->getFontMetrics());
    float A = signedOr0(metrics->getASpace(ZOR_FONTLIB_ORN_0));
    float C = signedOr0(metrics->getCSpace(ZOR_FONTLIB_ORN_0));
    float asc = signedOr0(metrics->getAscender(ZOR_FONTLIB_ORN_0));
    float desc = signedOr0(metrics->getDescender(ZOR_FONTLIB_ORN_0));
    // Zeros stand for the font's maxima, but an ascender of 0 with a
    // descender is real: the character hangs from the baseline (an
    // underscore) and taking the font's ascender would lift it to the top.
    if (asc == 0 && desc == 0 && fontMetrics)
        asc = signedOr0(fontMetrics->getMaxAscender(ZOR_FONTLIB_ORN_0));
    // Fills in the descender alone, so a character with a real ascender and no descender gets the
    // font's maximum. It stays 0 only if the font gives none either.
    if (desc == 0 && fontMetrics)
        desc = signedOr0(fontMetrics->getMaxDescender(ZOR_FONTLIB_ORN_0));

    const bool relative = font->isRelativeMetricUnitBase();
    float pelScale = 1.0f;
    // The same factor build puts in verticalScale for relative metrics, here applied to the
    // bitmap's width so that both directions scale alike.
    if (relative)
        pelScale = 72000.0f / ((float)font->getShapeResolution() * pointSize);
    // The character's own B-space is not used: the bitmap's width is.
    float B = (float)W * pelScale;

    // A uniform A-space replaces the character's own without a comparison. Otherwise only a
    // negative value is held against the font's: with a font minimum of -4, -6 becomes -4 and -3
    // stays.
    if (uniformASpace) {
        A = (float)fontASpace;
    } else if (A < 0) {
        // The font orientation's A-space is the smallest the font allows.
        const bool kerned = fontMetrics && fontMetrics->isKerned(ZOR_FONTLIB_ORN_0);
        bool replace;
        if (kerned && fontASpace > 0)
            replace = std::abs((int)A) > fontASpace;
        else if (kerned)
            replace = (float)fontASpace > A;
        else
            replace = fontASpace < 0 && (float)fontASpace > A;
        if (replace) {
            if (detailed)
                log->log("\n==>CS=%s, Font Index(FNI) ASpace is less than Minimum ASpace given in "
                         "Font Orientation (FNO). Using FNO value. GCGID=%s, FNIValue=%0.2f, "
                         "FNOValue=%d",
                         orNull(charsetName), id, (double)A, fontASpace);
            A = (float)fontASpace;
        }
    }

    // A zero horizontal scale would make the image matrix singular, so the C-space stands in for
    // it, and 1 if that is 0 too.
    if (B == 0) {
        B = C;
        if (detailed)
            log->log("\n==>CS=%s, Warning! Type3 Font conversion: BSpace is zero for GCCID %s. "
                     "Using CSpace value",
                     orNull(charsetName), id);
        if (B == 0) {
            B = 1;
            if (detailed)
                log->log("\n==>CS=%s, Warning! Type3 Font conversion: BSpace is zero for GCCID %s. "
                         "Using a value of 1",
                         orNull(charsetName), id);
        }
    }

    // Image height h and bottom y, in metric units.
    float h = relative ? (float)H * verticalScale : (float)H;
    float y = 0;
    if (!relative && desc == 0) {
        y = asc >= 0 ? asc - (float)H : asc;
    } else if (asc >= 0) {
        // The top of the image sits at the ascender. The descender is worked out again from the
        // height, so the box ends where the image does: ascender 20 and height 26 give y = -6 and
        // descender 6, whatever the font said.
        y = asc - h;
        desc = h - asc;
    } else if (desc >= 0) {
        // The whole character lies below the baseline, so its bottom is placed by the descender:
        // 10 gives y = -10.
        y = -desc;
    } else {
        y = -asc;
    }
    // Done after y is known, so the replacement keeps the matrix usable without moving the image.
    if (h == 0)
        h = 1;

    // Turns pels into glyph units; with relative metrics the factor is 1. At a scale of 30, A 2, B
    // 20, ascender 20, descender 6 and height 26 become 60, 600, 600, 180 and 780, which gives the
    // box 60 -180 660 600.
    A *= horizontalScale;
    B *= horizontalScale;
    C *= horizontalScale;
    asc *= horizontalScale;
    desc *= horizontalScale;
    h *= horizontalScale;
    y *= horizontalScale;

    std::string procedure;
    procedure.reserve((size_t)expected + 256);
    // The operands are the advance in x and y, then the box as left, bottom, right and top. The
    // descender counts downwards, hence its minus sign.
    append(procedure, "%d 0 %f %f %f %f d1\n", width, (double)A, (double)-desc, (double)(A + B),
           (double)asc);
    procedure += "q\n";
    // An image fills the unit square, so this matrix stretches it to B by h and puts its lower
    // left corner at A, y.
    append(procedure, "%f 0 0 %f %f %f cm\n", (double)B, (double)h, (double)A, (double)y);
    // As an image mask it paints in the current text colour, and /D [1 0] makes the 1 bits the
    // painted ones.
    append(procedure, "BI\n/BPC 1\n/IM true\n/D [1 0]\n/W %d\n/H %d\nID ", (int)W, (int)H);
    procedure.append(reinterpret_cast<const char*>(glyph->getData()), (size_t)expected);
    // The line feed ends the image data: a last data byte that is a regular
    // character would otherwise run into the EI operator.
    procedure += "\nEI\nQ";
    // The smart pointer holds the record while addGlyphMetrics allocates, so an exception there
    // does not lose it.
    CharInfoPtr record(newCharInfo(pdfName(metrics->getId()), procedure));
    // The same six values as in the d1 line above. Keep the two in step, or the metrics will no
    // longer match the procedure.
    const double d1[6] = {(double)width, 0, (double)A, (double)-desc, (double)(A + B), (double)asc};
    addGlyphMetrics(metrics->getId(), d1, B, h, W, H, glyph->getData());
    return record.release();
}

_zorFontCharInfo* zorType3FontBuilder::getSpaceCharInfo(zorRepresentation* input, int width)
{
    zorAFPFontRepresentation* font = dynamic_cast<zorAFPFontRepresentation*>(input);
    if (!font)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_AFP_FONT,
                               zorException::SEVERITY_ERROR, true);
    // A width of 0 is accepted and gives a space that does not advance.
    if (width < 0) {
        char reason[256];
        std::snprintf(reason, sizeof reason,
                      "Type3 font creation failed. Space character increment is less then zero "
                      "(%d)",
                      width);
        fontFailed(font->getCharacterSetName(), reason);
    }
    return emptyCharInfo(SPACE_GLYPH_NAME, SPACE_GLYPH_NAME, width);
}

// Writes a mask of one pel whose bit is 0, which under /D [1 0] paints nothing, so the glyph only
// moves the pen. Its box has no area.
_zorFontCharInfo* zorType3FontBuilder::emptyCharInfo(const std::string& name, const char* id, int width)
{
    std::string procedure;
    append(procedure, "%d 0 1 1 1 1 d1\n", width);
    procedure += "q\n1 0 0 1 0 0 cm\nBI\n/BPC 1\n/IM true\n/D [1 0]\n/W 1\n/H 1\nID ";
    // Added as a single character: inside a C string the zero byte would end the text and the
    // image would have no data.
    procedure += '\0';
    procedure += "\nEI\nQ";
    CharInfoPtr record(newCharInfo(name, procedure));
    const double d1[6] = {(double)width, 0, 1, 1, 1, 1};
    const unsigned char blank = 0;
    addGlyphMetrics(id, d1, 1, 1, 1, 1, &blank);
    return record.release();
}

// Runs once for each glyph record, which keeps the two vectors as long as the list of records.
void zorType3FontBuilder::addGlyphMetrics(const char* id, const double d1[6], float imageWidth,
                                          float imageHeight, uint16_t pelWidth, uint16_t pelHeight,
                                          const unsigned char* bits)
{
    std::unique_ptr<zorFontGlyph> glyph(new zorFontGlyph());
    glyph->setName(id);
    glyph->setWidth(pelWidth);
    glyph->setHeight(pelHeight);
    glyph->setData(bits, (int32_t)((pelWidth + 7) / 8) * pelHeight);

    std::unique_ptr<zorType3CharMetrics> m(new zorType3CharMetrics());
    m->setId(id);
    // Taken before the push below, so it is the position this bitmap is about to get.
    m->setGlyphIndex((int32_t)glyphBitmaps.size());
    // A plain pointer that stays valid after the move into the vector, because only ownership
    // moves and not the glyph itself.
    m->setFontGlyph(glyph.get());
    m->setWidth((float)d1[0]);
    m->setASpace((float)d1[2]);
    // Turns the bottom of the box back into a distance below the baseline: -180 becomes 180.
    m->setDescender((float)-d1[3]);
    m->setAscender((float)d1[5]);
    m->setBaselineOffset((float)d1[5]);
    m->setBSpace(imageWidth);
    // What is left of the advance after the left space and the image. A blank of width 300 gives
    // 300 - (1 + 1) = 298; an image reaching past the advance gives a negative value.
    m->setCSpace((float)d1[0] - (imageWidth + (float)d1[2]));
    m->setPresentationWidth(imageWidth);
    m->setPresentationHeight(imageHeight);
    m->setCharmetrics(d1);

    glyphBitmaps.push_back(std::move(glyph));
    glyphMetrics.push_back(std::move(m));
}

void zorType3FontBuilder::buildEncodeStream(int code, zorAFPCharMetrics* metrics)
{
    // Null metrics are written as an empty name.
    appendEncoding(code, pdfName(metrics ? metrics->getId() : nullptr));
}

void zorType3FontBuilder::buildEncodeStreamForSpaceChar(int code)
{
    appendEncoding(code, SPACE_GLYPH_NAME);
}

// Builds text such as " 65 /A /B 70 /F" for the codes 65, 66 and 70. It reads lastCode but does
// not change it; the caller must do that after each entry.
void zorType3FontBuilder::appendEncoding(int code, const std::string& name)
{
    if (!encodeStream)
        encodeStream = new zorString();
    // A code point is written only where the run of consecutive codes breaks.
    std::string entry;
    // The test for -1 matters when the first code is 0: it equals lastCode + 1 and would otherwise
    // be written without its number.
    if (lastCode == -1 || code != lastCode + 1)
        append(entry, " %d", code);
    entry += " /";
    entry += name;
    encodeStream->append(entry.c_str());
}
