/*
 * Gathers what a Type 3 font's glyph procedures state and paint, turning it into a font
 * representation with metrics and one-bit glyph pictures. The calls are bracketed: beginType3Font
 * opens the tables, beginType3Char fixes the current code, type3D0 or type3D1 records the widths,
 * the image calls add the picture, and endType3Char and endType3Font close the glyph and the font.
 * The steps meet only in member state: codePoint minus firstChar is the slot in both the metrics
 * and the glyph table. Metrics have to come before the picture, because the picture corrects the
 * metrics already in its slot. Drawing other than a one-bit picture leaves no outline here, only
 * the vector mark that endType3Font turns into a resolution.
 */
#include "zorType3OutputDev.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/Stream.h>

#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorFontMetrics.h"
#include "zorJpegStream.h"
#include "zorLogStream.h"
#include "zorPDFPage.h"
#include "zorPDFTextFonts.h"
#include "zorString.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"
#include "zorXPDFEngine.h"

namespace {
const char* const INDENT = "    ";

// A font without a tag is named by its key instead, so the representation does not start out with
// an empty name.
std::string tagOf(GfxFont* font)
{
    if (!font->getTag().empty())
        return font->getTag();
    return zorPDFFontKey(font);
}
} // namespace

zorType3OutputDev::zorType3OutputDev() { resetFontVars(); }

zorType3OutputDev::~zorType3OutputDev() { resetFontVars(); }

// Puts the state back to "no font open". Only glyphName is freed; the representation, its arrays
// and the box are merely let go, as they were handed on in beginType3Font. With charCount at 0 the
// slot range tests fail for every code.
void zorType3OutputDev::resetFontVars()
{
    currentFont = nullptr;
    codePoint = -1;
    firstChar = lastChar = charCount = 0;
    delete glyphName;
    glyphName = nullptr;
    glyphWX = glyphWY = glyphLLX = glyphLLY = glyphURX = glyphURY = 0;
    // Both uniform flags start true and are only ever cleared, by the first glyph that breaks the
    // rule.
    uniformIncrement = true;
    uniform8CharNames = true;
    // -1 stands for "no width seen yet", so the first glyph is not compared with anything.
    lastIncrement = -1.0f;
    outputFont = nullptr;
    fontRepresentation = nullptr;
    charMetricsArray = nullptr;
    glyphArray = nullptr;
    outputCodePage = nullptr;
    vectorGlyph = false;
    fontBBox = nullptr;
}

void zorType3OutputDev::setLogStreamReference(zorLogStream* log)
{
    // A null log leaves logMask at its former value.
    logStream = log;
    if (log != nullptr)
        logMask = log->getLogLevel();
}

void zorType3OutputDev::trace(const char* line)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    if (pdfInfo())
        logStream->log("%s", line);
}

void zorType3OutputDev::vectorTrace(const char* line)
{
    trace(line);
    // The mark belongs to the font rather than the glyph: it is cleared in beginType3Font and
    // resetFontVars, not between characters.
    vectorGlyph = true;
}

// ================================================================ font and glyph bracket

void zorType3OutputDev::beginType3Font(GfxFont* font, int first, int last)
{
    if (font == nullptr)
        return;
    const std::string name = tagOf(font);
    if (pdfInfo())
        logStream->log("%sType3Font: Name=%s FirstChar=%d LastChar=%d\r\n", INDENT, name.c_str(), first, last);
    currentFont = font;
    fontRepresentation = new zorType3FontRepresentation();
    fontRepresentation->setName(name.c_str());
    if (outputFont != nullptr)
        outputFont->setIPFontRepresentation(fontRepresentation);
    auto* metrics = new zorType3FontMetrics();
    fontRepresentation->setFontMetrics(metrics);
    firstChar = first;
    lastChar = last;
    // Both ends count: first 32 and last 126 give 95 slots, and code 65 lands in slot 33.
    charCount = last - first + 1;
    // The trailing () sets every slot to null, which later means "nothing recorded for this code"
    // and makes the delete before each store harmless. A failed allocation leaves as a thrown
    // string literal, so a handler for std::exception does not catch it.
    charMetricsArray = new (std::nothrow) zorCharMetrics*[charCount]();
    if (charMetricsArray == nullptr)
        throw "Unable to allocate memory for Character Metrics for Type3 Font";
    glyphArray = new (std::nothrow) zorFontGlyph*[charCount]();
    if (glyphArray == nullptr)
        throw "Unable to allocate memory for Character Glyphs for Type3 Font";
    // The arrays are handed over while still empty; the glyph calls fill them afterwards through
    // the members.
    metrics->setCharMetricsArr(charMetricsArray, charCount);
    metrics->setCharMetricsCount(charCount);
    metrics->setFontGlyphArr(glyphArray, charCount);
    metrics->setFontGlyphCount(charCount);
    fontRepresentation->setFirstUsedChar(first);
    fontRepresentation->setLastUsedChar(last);
    // The box is used twice: the representation gets it, and the member is still read by type3D0
    // and endType3Font, so it must stay valid until the font is closed.
    fontBBox = new (std::nothrow) double[4];
    if (fontBBox == nullptr)
        throw "Memory allocation error at zorType3OutputDev\n";
    const double* box = font->getFontBBox();
    for (int i = 0; i < 4; ++i)
        fontBBox[i] = box[i];
    fontRepresentation->setFontBBox(fontBBox);
    // A negative vertical scale in the font matrix means that y runs downwards in glyph space.
    fontRepresentation->setGlyphSpaceFlipped(font->getFontMatrix()[3] < 0);
    vectorGlyph = false;
}

void zorType3OutputDev::endType3Font(GfxFont* font)
{
    if (font == nullptr)
        return;
    if (all())
        logStream->log("%sEndType3Font: Name=%s\n", INDENT, font->getTag().empty() ? "(null)" : font->getTag().c_str());
    if (fontRepresentation != nullptr) {
        fontRepresentation->setUniformCharIncrement(uniformIncrement);
        fontRepresentation->setUniform8CharGlyphName(uniform8CharNames);
        const bool converted = zorPDFPage::isConvertedType1Name(fontRepresentation->getName());
        // The sign only tells the direction, which beginType3Font has already noted, so the size
        // alone counts here. The test for more than 0 below also keeps the division from meeting a
        // zero.
        const double fm3 = std::fabs(font->getFontMatrix()[3]);
        if ((fontRepresentation->hasVectorGlyph() || converted) && fm3 > 0) {
            // Vector glyphs are drawn at the resolution of the font's own
            // units.
            fontRepresentation->setFontResolution(static_cast<int32_t>(zorUtils::round(72.0 / fm3)));
            zorFontMetrics* metrics = fontRepresentation->getFontMetrics();
            if (metrics != nullptr && fontBBox != nullptr) {
                // The limits become extents counted from zero: a box of -100 -200 900 800 gives
                // maxima of 1000 and 1000 with minima of 0.
                metrics->setMaximumXBoundary(
                    static_cast<int32_t>(zorUtils::round(static_cast<float>(fontBBox[2] - fontBBox[0]))));
                metrics->setMaximumYBoundary(
                    static_cast<int32_t>(zorUtils::round(static_cast<float>(fontBBox[3] - fontBBox[1]))));
                metrics->setMinimumXBoundary(0);
                metrics->setMinimumYBoundary(0);
            }
        }
    }
    zorLogStream* log = logStream;
    const unsigned int mask = logMask;
    resetFontVars();
    logStream = log;
    logMask = mask;
}

bool zorType3OutputDev::beginType3Char(GfxState*, double, double, double, double, CharCode code, const Unicode*,
                                       int)
{
    if (currentFont == nullptr)
        return false;
    // A Type 3 font is an 8-bit font, which the cast relies on, and its names are looked up by the
    // low byte. codePoint keeps the whole code, so a larger one is turned away by the later slot
    // tests rather than folded onto another glyph.
    const char* name = static_cast<Gfx8BitFont*>(currentFont)->getCharName(static_cast<int>(code & 0xFF));
    delete glyphName;
    glyphName = name != nullptr ? new zorString(name) : nullptr;
    codePoint = static_cast<int>(code);
    if (all())
        logStream->log("%s%sBeginType3Char: Name=%s, CodePoint=%d \r\n", INDENT, INDENT, name != nullptr ? name : "(null)",
                       codePoint);
    return true;
}

void zorType3OutputDev::endType3Char(GfxState*)
{
    if (all())
        logStream->log("%s%sEndType3Char: Name=%s, CodePoint=%d\r\n", INDENT, INDENT,
                       glyphName != nullptr && glyphName->getValue() != nullptr ? glyphName->getValue() : "(null)",
                       codePoint);
    // Once one glyph has marked the font as vector, later glyphs cannot take the mark back.
    if (fontRepresentation != nullptr && !fontRepresentation->hasVectorGlyph())
        fontRepresentation->setVectorGlyph(vectorGlyph);
    delete glyphName;
    glyphName = nullptr;
    codePoint = -1;
}

// ================================================================ metrics

void zorType3OutputDev::type3D0(GfxState* state, double wx, double wy)
{
    if (all())
        logStream->log("%s%s%s\"d0\" operator: %f %f\r\n", INDENT, INDENT, INDENT, wx, wy);
    const double box[4] = {fontBBox != nullptr ? fontBBox[0] : 0, fontBBox != nullptr ? fontBBox[1] : 0,
                           fontBBox != nullptr ? fontBBox[2] : 0, fontBBox != nullptr ? fontBBox[3] : 0};
    const float urx = static_cast<float>(box[0]) + static_cast<float>(wx);
    glyphWX = static_cast<float>(wx);
    glyphWY = static_cast<float>(wy);
    glyphLLX = static_cast<float>(box[0]);
    glyphLLY = static_cast<float>(box[1]);
    glyphURX = urx;
    glyphURY = static_cast<float>(box[3]);
    createCharmetrics(state, wx, wy, box[0], box[1], urx, box[3]);
    // The range test comes before the array is read, which matters when no font is open: charCount
    // is then 0 and the array null. A slot can still be empty here because createCharmetrics does
    // nothing without a state.
    const int idx = codePoint - firstChar;
    if (pdfInfo() && idx >= 0 && idx < charCount && charMetricsArray[idx] == nullptr)
        logStream->log("%s%sCharmetrics not created for code point %02d\r\n", INDENT, INDENT, codePoint);
}

void zorType3OutputDev::type3D1(GfxState* state, double wx, double wy, double llx, double lly, double urx, double ury)
{
    if (all())
        logStream->log("%s%s%s\"d1\" operator: %f %f [%f %f %f %f] \r\n", INDENT, INDENT, INDENT, wx, wy, llx, lly,
                       urx, ury);
    glyphWX = static_cast<float>(wx);
    glyphWY = static_cast<float>(wy);
    glyphLLX = static_cast<float>(llx);
    glyphLLY = static_cast<float>(lly);
    glyphURX = static_cast<float>(urx);
    glyphURY = static_cast<float>(ury);
    createCharmetrics(state, wx, wy, llx, lly, urx, ury);
    const int idx = codePoint - firstChar;
    if (pdfInfo() && idx >= 0 && idx < charCount && charMetricsArray[idx] == nullptr)
        logStream->log("%s%sCharmetrics not created for code point %02d\r\n", INDENT, INDENT, codePoint);
}

// Fills the slot of the current code from the advance and box. The matrix is the one in force at
// d0 or d1, so the values taken from it are provisional: addGlyphData sets them again from the
// matrix under which the picture is painted.
void zorType3OutputDev::createCharmetrics(GfxState* state, double wx, double wy, double llx, double lly, double urx,
                                          double ury)
{
    if (state == nullptr)
        return;
    const double* m = state->getCTM();
    if (all())
        logStream->log("%s%s%s\"cm\" operator: %f %f %f %f %f %f\r\n", INDENT, INDENT, INDENT, m[0], m[1], m[2], m[3],
                       m[4], m[5]);
    const int idx = codePoint - firstChar;
    if (idx < 0 || idx >= charCount || charMetricsArray == nullptr) {
        if (pdfInfo())
            logStream->log("%s%sInvalid CodePoint: %d\r\n", INDENT, INDENT, codePoint);
        return;
    }
    // Compared as floats because lastIncrement is stored as one; a double such as 0.1 would
    // otherwise differ from its own stored copy.
    if (lastIncrement != -1.0f && uniformIncrement && static_cast<float>(wx) != lastIncrement)
        uniformIncrement = false;
    lastIncrement = static_cast<float>(wx);
    auto* metrics = new zorType3CharMetrics();
    metrics->setWidth(static_cast<float>(wx));
    metrics->setAscender(static_cast<float>(ury));
    // The descender is kept as a distance below the baseline: a bottom edge of -200 becomes 200.
    metrics->setDescender(static_cast<float>(-lly));
    metrics->setASpace(static_cast<float>(llx));
    metrics->setBSpace(static_cast<float>(m[0]));
    metrics->setCSpace(static_cast<float>(wx - (m[0] + llx)));
    metrics->setBaselineOffset(static_cast<float>(ury));
    metrics->setPresentationHeight(static_cast<float>(m[3]));
    metrics->setPresentationWidth(static_cast<float>(m[0]));
    metrics->setGlyphIndex(idx);
    // The picture, if there is one, is linked later by addGlyphData.
    metrics->setFontGlyph(nullptr);
    metrics->setId(glyphName != nullptr ? glyphName->getValue() : nullptr);
    const double values[6] = {wx, wy, llx, lly, urx, ury};
    metrics->setCharmetrics(values);
    if (outputCodePage != nullptr && glyphName != nullptr)
        outputCodePage->setCharName(codePoint, glyphName->getValue());
    // A procedure run again for the same code replaces its earlier metrics.
    delete charMetricsArray[idx];
    charMetricsArray[idx] = metrics;
}

// ================================================================ glyph images

bool zorType3OutputDev::getImgInvertFlag(GfxImageColorMap* colorMap)
{
    if (colorMap == nullptr || colorMap->getColorSpace() == nullptr)
        return false;
    const GfxColorSpaceMode mode = colorMap->getColorSpace()->getMode();
    if (mode != csDeviceGray && mode != csDeviceRGB && mode != csDeviceCMYK)
        return false;
    // A Decode array that starts at 1 swaps the samples' meaning. For one-bit gray, 0 is normally
    // black and so ink; with Decode [1 0] the 1 samples are black, and the bits can be taken over
    // unchanged.
    return colorMap->getDecodeLow(0) == 1.0;
}

// A glyph procedure's picture is read here only, not where the page draws
// the glyph: damage in its data is named for the page as any picture's.
void zorType3OutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                  GfxImageColorMap* colorMap, bool, const int* maskColors, bool inlineImg)
{
    // The object lives until the method returns, so it spans the judging and all reading of the
    // stream below.
    zorUndecodableData::Picture reading;
    zorUndecodableData::judgePicture(str, width, height);
    // An inline picture's data are read once, from the procedure itself: a
    // JPEG's go through our own decoder, which notes their damage, as the
    // page's inline pictures do (a glyph keeps one bit a pel only, so no
    // sample is kept of them).
    if (inlineImg) {
        if (std::unique_ptr<Stream> own = zorJpegStream::replacing(str)) {
            own->reset();
            unsigned char rows[4096];
            // The decoded rows are thrown away; the loop runs only so that the decoder goes
            // through all the data.
            while (own->doGetChars(static_cast<int>(sizeof rows), rows) > 0) {
            }
            own->close();
            return;
        }
    }
    addGlyphData(state, ref, str, width, height, colorMap, maskColors, getImgInvertFlag(colorMap), false);
}

void zorType3OutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                                      bool, bool)
{
    zorUndecodableData::Picture reading;
    zorUndecodableData::judgePicture(str, width, height);
    // A mask has no colour map, which addGlyphData takes as one bit and one component a pel.
    addGlyphData(state, ref, str, width, height, nullptr, nullptr, invert, true);
}

// Stores a one-bit picture as the glyph of the current code and brings that code's metrics into
// line with it. Pictures of more bits a pel, empty sizes and codes outside the font are dropped
// without an error.
void zorType3OutputDev::addGlyphData(GfxState* state, Object*, Stream* str, int width, int height,
                                     GfxImageColorMap* colorMap, const int*, bool invert, bool isMask)
{
    if (state == nullptr || str == nullptr || width < 1 || height < 1)
        return;
    const double* m = state->getCTM();
    const int idx = codePoint - firstChar;
    const int bpc = colorMap != nullptr ? colorMap->getBits() : 1;
    const int cpp = colorMap != nullptr ? colorMap->getNumPixelComps() : 1;
    const int bpp = bpc * cpp;
    if (all())
        logStream->log("%s%s%sGlyph: Width=%d, Height=%d, BPC=%d, CPP=%d BPP=%d%s%s\r\n", INDENT, INDENT, INDENT,
                       width, height, bpc, cpp, bpp, invert ? ", Inv" : "", isMask ? ", Mask" : "");
    if (bpp != 1) {
        if (pdfInfo())
            logStream->log("%s%sGlyph Images with \"%d\" Bits/pixel not yet supported", INDENT, INDENT, bpp);
        return;
    }
    if (idx < 0 || idx >= charCount || glyphArray == nullptr)
        return;
    // Rows are padded to whole bytes: a width of 12 takes 2 bytes with 4 padding bits, a width of
    // 16 takes 2 with none.
    const int rowBytes = width / 8 + (width % 8 != 0 ? 1 : 0);
    const int padBits = width % 8 != 0 ? 8 - width % 8 : 0;
    const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    std::vector<unsigned char> bits;
    try {
        bits.assign(size, 0);
    } catch (const std::bad_alloc&) {
        throw "Unable to allocate buffer for Type3 Font Glyphs in zorType3OutputDev";
    }
    // A set bit always means ink: image masks paint their 0 samples unless
    // decoded inverted.
    str->reset();
    for (size_t i = 0; i < size; ++i) {
        const int c = str->getChar();
        const unsigned char b = c == EOF ? 0xFF : static_cast<unsigned char>(c);
        bits[i] = invert ? b : static_cast<unsigned char>(~b);
        // At the last byte of a row the padding is cleared, after the inversion, since inverting
        // zero padding would turn it into ink. For a width of 12 the mask is 0xF0; with no padding
        // it is 0xFF and changes nothing.
        if ((i + 1) % static_cast<size_t>(rowBytes) == 0)
            bits[i] &= static_cast<unsigned char>(0xFF << padBits);
    }
    str->close();
    auto* glyph = new zorFontGlyph();
    glyph->setWidth(static_cast<uint16_t>(width));
    glyph->setHeight(static_cast<uint16_t>(height));
    glyph->setData(bits.data(), static_cast<int32_t>(size));
    // One slot holds one picture, so when a procedure paints several the last one stays. The
    // metrics' link is renewed just below, away from the deleted glyph.
    delete glyphArray[idx];
    glyphArray[idx] = glyph;
    const char* name = glyphName != nullptr ? glyphName->getValue() : nullptr;
    // Only glyphs that bring a picture are judged; a missing name counts against the rule as much
    // as one of another length.
    if (uniform8CharNames && (name == nullptr || std::strlen(name) != 8))
        uniform8CharNames = false;
    // A picture painted before any d0 or d1 finds no metrics here and is kept in the glyph table
    // alone.
    if (charMetricsArray != nullptr && charMetricsArray[idx] != nullptr) {
        auto* metrics = static_cast<zorType3CharMetrics*>(charMetricsArray[idx]);
        metrics->setFontGlyph(glyph);
        // An image fills the unit square, so without rotation m[0] is its painted width and m[3]
        // its height. The space after it is what remains of the advance: with width 500, left
        // space 50 and m[0] 400 that is 50.
        metrics->setBSpace(static_cast<float>(m[0]));
        metrics->setCSpace(static_cast<float>(metrics->getWidth() - (m[0] + metrics->getASpace())));
        metrics->setPresentationHeight(static_cast<float>(m[3]));
        metrics->setPresentationWidth(static_cast<float>(m[0]));
    }
    if (all()) {
        logStream->log("%s%s%sGlyphData:", INDENT, INDENT, INDENT);
        std::string line;
        char hex[64];
        // The dump shows 40 bytes a line and stops after 65536 bytes, which bounds the string
        // built for a large picture.
        for (size_t i = 0; i < size && i < 65536; ++i) {
            if (i % 40 == 0)
                std::snprintf(hex, sizeof hex, "\r\n%s%s%s%02X ", INDENT, INDENT, INDENT, bits[i]);
            else
                std::snprintf(hex, sizeof hex, "%02X ", bits[i]);
            line += hex;
        }
        logStream->log("%s\r\n", line.c_str());
    }
}
