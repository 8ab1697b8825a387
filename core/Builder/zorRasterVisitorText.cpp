// zorRasterVisitor: text in AFP raster character sets, placed glyph by glyph
// from the set's own bitmaps, each character by its own metrics.

#include "zorSystemFonts.h"
#include "zorRasterVisitor.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FontResource.h"
#include "GlyphCollection.h"
#include "velmora.h"
#include "zorAFPFont.h"
#include "zorAFPTextMetrics.h"
#include "zorCodePage.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorFontConverter.h"
#include "zorFontMetrics.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSFontRepresentation.h"
#include "zorImageHandle.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorRasterImplementor.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

namespace {

// A bit tested with & in the log level: it turns on the lines that show each text with its
// position, and the warnings about glyphs that failed to draw. LOG_FONT_CHECKS below is compared
// with the whole level instead, so adding another bit to the level switches those checks off.
const uint32_t RASTER_TEXT_LOG_FONT = 0x10;
// The character set checks are written only for this exact mask.
const uint32_t LOG_FONT_CHECKS = 0x800EFFF;
// Stands in, per inch, when the coordinate system reports a resolution of zero or less, so the
// scales worked out from it never become zero.
const int RASTER_TEXT_DEFAULT_RESOLUTION = 240;
// Font kinds that are drawn from their own font file.
bool isFontFileKind(int kind)
{
    // The CID kinds are tested as a range, so this relies on their order in the enum: a kind
    // inserted between the two ends is taken as having a font file.
    return kind == zorAFPFont::FONT_TYPE_TYPE1 || kind == zorAFPFont::FONT_TYPE_TRUETYPE ||
           kind == zorAFPFont::FONT_TYPE_OPENTYPE ||
           (kind >= zorAFPFont::FONT_TYPE_TRUETYPE_CID && kind <= zorAFPFont::FONT_TYPE_OPENTYPE_T1_CID);
}

// The DevTestLevel trace of a text path: its begin and end lines.
bool traceTextPath(const char* path, const char* edge)
{
    // The result tells the caller whether the line was printed. Callers keep it from their begin
    // line and print the end line only then; a path left early prints no end line.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini == nullptr || (ini->getDevTestLevel() & 0x1) == 0)
        return false;
    std::fprintf(stderr, "[RasterVisitor]: (%s): %s\n", edge, path);
    return true;
}

// The character set of a coded font, looked up in the run's resources.
zorAFPFont* characterSetOf(zorAFPFont* font)
{
    // A font that lacks either name is taken as its own character set and comes back as it is. The
    // result is null for a null font, when there are no global resources, or when the resource
    // found is not a zorAFPFont, so callers test it before use.
    if (font == nullptr || font->getCodedFontName() == nullptr || font->getCharacterSetName() == nullptr)
        return font;
    zorGlobalRes* res = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (res == nullptr)
        return nullptr;
    return dynamic_cast<zorAFPFont*>(res->findFontResource(font->getCharacterSetName(), font->isSFResource()));
}

// A file name made of a character set and code page name as the print file
// gives them: only letters, digits, '-' and '_' stay.
std::string fileNameOf(const std::string& name)
{
    // For example "C0.X/1-T1" becomes "C0_X_1-T1". The cast to unsigned char matters: isalnum is
    // undefined for negative values, which bytes above 127 are where char is signed.
    std::string out = name;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return out;
}

} // namespace

// Picks the drawing path from the kind of font. Fonts with a file go to the Type 1/TrueType path,
// Type 3 fonts to their own glyph path, and the rest, a missing font included, to the AFP path,
// which ends in the substitute font when nothing better works. Text from the scripting facility
// never takes the first two paths.
void zorRasterVisitor::writeTextObject(zorTextObject* text)
{
    // Marked text is drawn here, unless a block rendered from the PDF
    // carries it.
    if (!initialized || text == nullptr || passThrough || inRasterizedArea || inRasterizedClip || leftToBlock(text))
        return;
    // Position and rotation are set before the suppression test, so a suppressed text still moves
    // the current position to its own place. The paths below start from that position.
    moveAbsolutePosition(text);
    text->setRotation(static_cast<float>(text->getIAxisRot()), 1);
    if (isTextSuppresed(text))
        return;
    zorAFPFont* font = text->getAfpFont();
    if (font == nullptr && text->getMappedFont() != nullptr)
        font = dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes());
    // Only record text without a font is drawn here. Other text without one goes on with a null
    // font and reaches the substitute through writeTextObjectUsingAFPFont.
    if (font == nullptr && text->isRecordText()) {
        writeRecordText(text);
        return;
    }
    // Fonts with a font file of their own draw from it; a text the
    // scripting facility added in such a font takes the substitute font.
    if (font != nullptr && isFontFileKind(font->getFontType())) {
        if (text->isSFObject())
            writeTextUsingSubFont(text);
        else
            writeTextObjectUsingType1TTFont(text);
    } else if (font != nullptr && font->getFontType() == zorAFPFont::FONT_TYPE_TYPE3 && !text->isSFObject()) {
        writeTextObjectUsingType3Font(text);
    } else {
        writeTextObjectUsingAFPFont(text);
    }
}

// Draws a record's text without its leading control bytes by changing the text object for the time
// of the draw and then putting it back. The Courier file is looked up once; without one, the whole
// text goes to the substitute font path unchanged.
void zorRasterVisitor::writeRecordText(zorTextObject* text)
{
    const char* converted = reinterpret_cast<const char*>(text->getText());
    const size_t length = converted != nullptr ? std::strlen(converted) : 0;
    const size_t skip = text->getRecordControlBytes();
    // A record of nothing but control bytes draws nothing and leaves the position alone. With one
    // control byte, "1" stops here while "1TOTAL" goes on to draw "TOTAL".
    if (length <= skip)
        return;
    // recordFontFile has three states: empty means not searched yet, "-" means searched without
    // success, and anything else is the file to draw from. The "-" keeps a failed search from
    // being repeated for each record.
    if (recordFontFile.empty()) {
        char file[1024] = "";
        recordFontFile = zorSystemFonts::find("Courier", false, false, file, sizeof file) ? file : "-";
    }
    if (recordFontFile == "-") {
        writeTextUsingSubFont(text);
        return;
    }
    // The back end draws the text object's text: the record's printable
    // part stands in for it while it is drawn, at the record's size.
    // So do its letters, which the record keeps one a column.
    const std::string whole(converted);
    // Both the bytes and the letters are copied before the object is changed, so the originals can
    // be put back without relying on what the setters do with the object's own buffers.
    const std::vector<int> letters(text->getUnicodeText(), text->getUnicodeText() + text->getUnicodeTextLen());
    // Bytes and letters are cut by the same count so that they stay in step. The letters are
    // replaced only if there are more of them than skipped bytes, and the restore below uses the
    // same test, so it undoes exactly what was done here.
    text->setText(reinterpret_cast<const unsigned char*>(whole.c_str() + skip));
    if (letters.size() > skip)
        text->setUnicodeText(letters.data() + skip, static_cast<int>(letters.size() - skip));
    // The next line gives the back end another font, so the substitute font must no longer count
    // as set there.
    subFontSet = false;
    backEnd->setFont(&recordFontFile[0]);
    long colour = 0;
    const float width = backEnd->writeText(text, nullptr, &colour);
    text->setText(reinterpret_cast<const unsigned char*>(whole.c_str()));
    if (letters.size() > skip)
        text->setUnicodeText(letters.data(), static_cast<int>(letters.size()));
    // Only a positive width moves the position; zero or a negative result leaves it at the start
    // of the text.
    if (width > 0 && coordinateSystem != nullptr)
        coordinateSystem->incrementIValue(width);
}

// Tries the character set's own raster or outline form first and falls back to the substitute
// font. Both attempts report false when they could not draw the text, and control then drops
// through to the last line, so a text is not left out because its character set is unusable.
void zorRasterVisitor::writeTextObjectUsingAFPFont(zorTextObject* text)
{
    zorAFPFont* font = text->getAfpFont();
    // The font found through the mapping is stored in the text because the methods called below
    // fetch it again with getAfpFont() instead of taking it as a parameter.
    if (font == nullptr && text->getMappedFont() != nullptr) {
        font = dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes());
        if (font != nullptr)
            text->setAfpFont(font);
    }
    zorAFPFont* set = characterSetOf(font);
    if (font != nullptr && set != nullptr && !font->doesFontMetricExist()) {
        const char* cs = set->getCharacterSetName();
        zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
        // Modes 1 and 2 both rule out the character set's own patterns. A set without a name
        // counts as 1 and so gets the substitute; a missing mapping definition counts as 0, which
        // leaves the set in use.
        const int mode = cs == nullptr ? 1 : mapping != nullptr ? mapping->getProcessFlag(cs) : 0;
        zorFontRepresentation* rep = set->getIPFontRepresentation();
        const int technology = rep != nullptr && rep->getType() == ZOR_REP_AFP
                                   ? static_cast<zorIPSFontRepresentation*>(rep)->getPatTechId()
                                   : 0;
        // The order of the tests matters: the resources are checked only once mode and technology
        // fit, and drawing is tried only after that check succeeds.
        if (mode != 1 && mode != 2 && technology == zorIPSFontRepresentation::PATTECH_RASTER &&
            checkAFPResources(text, font) && writeTextUsingRF(text))
            return;
        if (mode != 1 && mode != 2 && technology == zorIPSFontRepresentation::PATTECH_OUTLINE &&
            checkAFPResources(text, font) && writeTextUsingOF(text))
            return;
    }
    writeTextUsingSubFont(text);
}

// Draws raster text one glyph at a time from a strip of bitmaps. True means the text is dealt
// with, also when there was nothing to draw. False is returned only before the first glyph, so the
// caller can draw the whole text in the substitute font without doubling part of it.
bool zorRasterVisitor::writeTextUsingRF(zorTextObject* text)
{
    const bool trace = traceTextPath("writeTextUsingRF", "Begin");
    const char* read = text->getOrgText();
    const int length = text->getTextLen();
    if (read == nullptr || length <= 0 || isTextNULL(text, read, length))
        return true;
    zorAFPFont* font = text->getAfpFont();
    assertTextForOutline(text, font);
    zorAFPTextMetrics metrics(text);
    zorIPSFontRepresentation* rep = metrics.getRepresentation();
    zorAFPFontMetrics* fontMetrics = metrics.getFontMetrics();
    // Without metrics the substitute font draws the text.
    if (!metrics.isValid() || rep == nullptr)
        return false;
    const char* csName = metrics.getCharacterSet()->getCharacterSetName();
    // Relative metrics do not depend on a resolution, so for them a missing font resolution is
    // made up for by the shape resolution. Fixed metrics cannot be scaled without one, hence the
    // exception.
    const bool relative = rep->isRelativeMetricUnitBase();
    int fontResolution = rep->getFontResolution();
    if (!relative && fontResolution < 1)
        throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                               csName != nullptr ? csName : "(null)", "Font Resolution is zero");
    if (fontResolution < 1)
        fontResolution = rep->getShapeResolution();
    if (fontResolution < 1)
        return false;
    // The glyph strip is drawn once a font, by the back end's image maker.
    if (rep->getImageHandle() == nullptr) {
        // A back end that is not a zorImageMaker leaves the image handle null, and the test after
        // this sends the text to the substitute font.
        if (auto* maker = dynamic_cast<zorImageMaker*>(backEnd))
            rep->createBMP(maker, log);
    }
    if (rep->getImageHandle() == nullptr)
        return false;

    // The record may be null; the text is drawn all the same. Kind 5 is what both glyph-by-glyph
    // paths store, while setOutlineFont stores 6 for a converted font.
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, true);
    if (record != nullptr) {
        record->fontKind = 5;
        const char* face = font->getFontTypeFaceName();
        std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s", face != nullptr ? face : "");
    }

    zorCoordinateSystem* cs = coordinateSystem;
    const float R = cs->getResolution() > 0 ? static_cast<float>(cs->getResolution()) : RASTER_TEXT_DEFAULT_RESOLUTION;
    const int spaceCode = metrics.getSpaceCodePoint();
    // Converts the variable space from the text's units to the coordinate system's: an increment
    // of 144 at 1440 units per inch and a resolution of 240 gives 24. Zero means not set and lets
    // the loop choose another space width.
    const float V = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) && text->getUnitsPerInch() > 0
                        ? text->getVariableSpaceIncrement() * R / text->getUnitsPerInch()
                        : 0;
    // Two scales are at work: S turns the set's metrics into output units, while pelScale turns
    // bitmap pels into them. With a resolution of 240 and a font of 300, pelScale is 0.8, so a
    // glyph 30 pels wide is drawn 24 wide. Mixing them up misplaces or distorts glyphs.
    const float S = static_cast<float>(metrics.getMetricScale(R));
    const float pelScale = R / static_cast<float>(fontResolution);
    const int spaceIncrement = metrics.getBlankIncrement();
    const int minimumASpace = fontMetrics->getASpace(0);
    const bool uniformASpace = fontMetrics->isUniformASpace(0);
    const int maxY = fontMetrics->getMaximumYBoundary();
    const long colour =
        static_cast<long>(text->drawnRGB(text->getFGColorSpace(), text->getForeColor()));
    // The modulo brings a full turn back to 0, and 450 to 90. The switch below places glyphs for
    // the four right angles only.
    const int rotation = text->getIAxisRot() % 360;
    const bool checks = log != nullptr && log->getLogLevel() == LOG_FONT_CHECKS;

    // Kept for the whole text: turned glyphs take their distance from the baseline from it, and
    // endGlyphText uses it as the first corner of the bounds check.
    const _zorFloatPoint start = cs->getNativePos();
    float x = start.x, y = start.y, width = 0, height = 0;
    // The loop needs unsigned bytes: as plain char, codes above 127 could turn negative and
    // neither match the space code nor find their metrics.
    const auto* bytes = reinterpret_cast<const unsigned char*>(read);
    for (int i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        zorAFPCharMetrics* m = metrics.getCharMetrics(b);
        if (b == spaceCode) {
            // A space moves by the text's variable space, else by the
            // blank's increment in the set, else by its own increment.
            const float advance = V > 0 ? V
                                  : spaceIncrement != 0 ? spaceIncrement * S
                                  : m != nullptr ? metrics.getCharIncrement(b) * S
                                                 : 0;
            if (advance != 0)
                cs->incrementIValue(advance);
            // incrementIValue moves along the text's own direction, so the pen is read back from
            // the coordinate system rather than worked out here. That keeps this step the same for
            // all rotations.
            x = cs->getNativeXPos();
            y = cs->getNativeYPos();
            continue;
        }
        // A character the set lacks is drawn as its default character; one
        // without a pattern still moves the pen by its increment.
        if (m == nullptr)
            m = metrics.getShownCharMetrics(b);
        zorFontGlyph* glyph = m != nullptr ? m->getFontGlyph() : nullptr;
        if (glyph == nullptr) {
            cs->incrementIValue(metrics.getShownCharIncrement(b) * S);
            x = cs->getNativeXPos();
            y = cs->getNativeYPos();
            continue;
        }
        // The strip stacks its cells vertically, each maxY rows high: index 3 with cells of 40
        // rows starts at row 120.
        const int rowOffset = m->getBMPIndex() * maxY;
        const int gw = glyph->getWidth();
        const int gh = glyph->getHeight();
        float A = m->getASpace(0);
        const float B = m->getBSpace(0);
        const float ascender = m->getAscender(0);
        const float descender = m->getDescender(0);
        // A uniform A-space replaces the character's own value. Otherwise only a negative value
        // below the set's minimum is raised to it: with a minimum of -2, an A-space of -5 becomes
        // -2 and -1 stays. A positive value is kept even if it is less than the minimum.
        if (uniformASpace) {
            A = static_cast<float>(minimumASpace);
        } else if (A < 0 && A < minimumASpace) {
            if (checks)
                log->logInfo("\n==>CS=%s, Font Index(FNI) ASpace is less than Minimum ASpace given in Font "
                             "Orientation(FNO). GCGID=%s, FNIValue=%0.2f, FNOValue=%d",
                             csName != nullptr ? csName : "", m->getId() != nullptr ? m->getId() : "", A,
                             minimumASpace);
            A = static_cast<float>(minimumASpace);
        }
        const int W = metrics.getShownCharIncrement(b);
        if (checks && W < m->getWidth(0))
            log->logInfo("\n==>CS=%s, Font Index(FNI) Character Increment is greater than Maximum Character "
                         "Increment given in Font Orientation(FNO). GCGID=%s, FNIValue=%0.2f, FNOValue=%d",
                         csName != nullptr ? csName : "", m->getId() != nullptr ? m->getId() : "",
                         static_cast<float>(m->getWidth(0)), W);
        // The back end wants the top left corner of the box as it lies on the page, with y growing
        // downwards. Unturned, a pen at (100, 200) with A-space 2, ascender 30 and S of 1 gives
        // (102, 170). At 90 and 180 degrees the glyph's foot is the left or top edge, so the
        // descender counts; at 180 and 270 the text runs towards smaller values, so A and B are
        // both taken off. A quarter turn swaps width and height.
        switch (rotation) {
        case 0:
            y = y - ascender * S;
            x = x + A * S;
            width = gw * pelScale;
            height = gh * pelScale;
            break;
        case 90:
            x = start.x - descender * S;
            y = y + A * S;
            width = gh * pelScale;
            height = gw * pelScale;
            break;
        case 180:
            y = start.y - descender * S;
            x = x - (A + B) * S;
            width = gw * pelScale;
            height = gh * pelScale;
            break;
        case 270:
            x = start.x - ascender * S;
            y = y - (A + B) * S;
            width = gh * pelScale;
            height = gw * pelScale;
            break;
        default:
            break;
        }
        drawGlyph(text, colour, x, y, width, height, rowOffset, gw, gh, rep);
        // The increment already includes the A-space, so it is applied to the untouched pen in the
        // coordinate system. Reading x and y back drops the offsets added for this glyph; without
        // that, the next one would start from the bitmap's corner instead of the baseline.
        cs->incrementIValue(W * S);
        x = cs->getNativeXPos();
        y = cs->getNativeYPos();
    }

    endGlyphText(text, font, start);
    if (trace)
        traceTextPath("writeTextUsingRF", "End");
    return true;
}

// Draws Type 3 text from a strip of its glyphs, much like writeTextUsingRF but with A-, B- and
// C-spaces in place of a single increment. Unturned text moves the coordinate system glyph by
// glyph; turned text keeps its pen in x and y and hands it over after the loop. There is no
// fallback: a font that cannot be prepared draws nothing.
void zorRasterVisitor::writeTextObjectUsingType3Font(zorTextObject* text)
{
    const bool trace = traceTextPath("writeTextObjectUsingType3Font", "Begin");
    const char* read = text->getOrgText();
    const int length = text->getTextLen();
    if (read == nullptr || length <= 0 || isTextNULL(text, read, length))
        return;
    zorAFPFont* font = text->getAfpFont();
    assertTextForOutline(text, font);
    zorFontRepresentation* base = font->getIPFontRepresentation();
    // This test is what makes the static_cast below valid.
    if (base == nullptr || base->getType() != ZOR_REP_TYPE3)
        return;
    auto* rep = static_cast<zorType3FontRepresentation*>(base);
    const char* face = font->getFontTypeFaceName();
    const int fontResolution = rep->getFontResolution();
    if (fontResolution < 1)
        throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                               face != nullptr ? face : "(null)", "Font Resolution is zero");
    // PDF input counts no used characters: the glyphs are the font's own,
    // found by code, so a text goes on without a record.
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, false);
    zorFontMetrics* fontMetrics = rep->getFontMetrics();
    if (fontMetrics == nullptr)
        return;
    if (record != nullptr) {
        record->fontKind = 5;
        std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s", face != nullptr ? face : "");
    }
    // Must come before the maximum Y boundary is read below, since preparing the strip can raise
    // that boundary. A value read earlier would give row offsets that do not fit the strip's
    // cells.
    if (!prepareType3Strip(rep))
        return;

    zorCoordinateSystem* cs = coordinateSystem;
    const float R = cs->getResolution() > 0 ? static_cast<float>(cs->getResolution()) : RASTER_TEXT_DEFAULT_RESOLUTION;
    // The font's metrics and glyphs are pels at the size it was first
    // shown in (its height); a text in another size scales them.
    const float size = font->getHeight() > 0 && text->getCurrentFontHeight() > 0
                           ? static_cast<float>(text->getCurrentFontHeight()) / static_cast<float>(font->getHeight())
                           : 1.0f;
    // One scale serves metrics and bitmaps alike, as both are in pels. At resolution 240, a font
    // of 300 and a text of height 120 in a font of height 100 give 0.8 * 1.2 = 0.96, so a glyph 50
    // pels high is drawn 48 high.
    const float S = R / static_cast<float>(fontResolution) * size;
    const int maxY = fontMetrics->getMaximumYBoundary();
    const long colour =
        static_cast<long>(text->drawnRGB(text->getFGColorSpace(), text->getForeColor()));
    const int rotation = text->getIAxisRot() % 360;
    // A first code of zero or less counts as 0, so the table is then indexed by the character code
    // itself.
    const int first = rep->getFirstUsedChar() > 0 ? rep->getFirstUsedChar() : 0;
    const int count = fontMetrics->getCharMetricsCount();
    zorCharMetrics** chars = fontMetrics->getCharMetricsArr();

    const _zorFloatPoint start = cs->getNativePos();
    float x = start.x, y = start.y;
    const auto* bytes = reinterpret_cast<const unsigned char*>(read);
    for (int i = 0; i < length; ++i) {
        // The font's characters stand from its first code on, one a code.
        const int slot = bytes[i] - first;
        auto* m = slot >= 0 && slot < count && chars != nullptr ? dynamic_cast<zorType3CharMetrics*>(chars[slot])
                                                                : nullptr;
        // A code without a Type 3 character is passed over without moving the pen, and so is one
        // without a glyph below. This differs from writeTextUsingRF, where a character without a
        // pattern still advances.
        if (m == nullptr)
            continue;
        zorFontGlyph* glyph = m->getFontGlyph();
        if (glyph == nullptr) {
            if (log != nullptr && (log->getLogLevel() & 0x2) != 0)
                log->logInfo("Warning! TF=%s Character Glyph is null for character %s", face != nullptr ? face : "",
                             m->getId() != nullptr ? m->getId() : "");
            continue;
        }
        const int rowOffset = m->getBMPIndex() * maxY;
        const int gw = glyph->getWidth();
        const int gh = glyph->getHeight();
        const float A = m->getASpace(), B = m->getBSpace(), C = m->getCSpace();
        float width = gw * S, height = gh * S;
        switch (rotation) {
        case 0:
            // The coordinate system itself is raised by the ascender here, so the case after the
            // draw has to set y back to the baseline before the next glyph.
            cs->incrementBValue(-m->getAscender() * S);
            cs->incrementIValue(A * S);
            x = cs->getNativeXPos();
            y = cs->getNativeYPos();
            break;
        case 90:
            x = start.x - m->getDescender() * S;
            y = y + A * S;
            // Lying on its side, the glyph covers its height across the page and its width down
            // it.
            std::swap(width, height);
            break;
        case 180:
            y = start.y - m->getDescender() * S;
            x = x - A * S - B * S;
            break;
        case 270:
            x = start.x - m->getAscender() * S;
            y = y - A * S - B * S;
            std::swap(width, height);
            break;
        default:
            break;
        }
        drawGlyph(text, colour, x, y, width, height, rowOffset, gw, gh, rep);
        // What remains of the advance depends on what was used before the draw. At 90 degrees only
        // A was, so B and C follow; at 180 and 270 the box's far edge already took A and B, so C
        // alone is left. With A 2, B 10, C 1 and S of 1, y goes 100, 102, 113 at 90 degrees and
        // 100, 88, 87 at 270: 13 either way.
        switch (rotation) {
        case 0:
            // The baseline comes back after every glyph.
            cs->incrementIValue(B * S);
            cs->incrementIValue(C * S);
            cs->setNativeYPos(start.y);
            x = cs->getNativeXPos();
            y = cs->getNativeYPos();
            break;
        case 90:
            y += B * S + C * S;
            break;
        case 180:
            x -= C * S;
            break;
        case 270:
            y -= C * S;
            break;
        default:
            break;
        }
    }
    // Turned text moves the position once, to where its last glyph ended.
    if (rotation != 0)
        cs->setNativePos(_zorFloatPoint{x, y});

    endGlyphText(text, font, start);
    if (trace)
        traceTextPath("writeTextObjectUsingType3Font", "End");
}

// Hands one glyph's cell of the strip to the back end. A negative result is only logged, so one
// failed glyph does not stop the rest of the text.
void zorRasterVisitor::drawGlyph(zorTextObject* text, long colour, float x, float y, float width, float height,
                                 int rowOffset, int glyphWidth, int glyphHeight, zorFontRepresentation* rep)
{
    long used = 0;
    const long rc = backEnd->writeTextUsingRasterFont(text, colour, x, y, width, height, 0, rowOffset, glyphWidth,
                                                      glyphHeight, rep, &used);
    if (rc < 0 && log != nullptr && (log->getLogLevel() & RASTER_TEXT_LOG_FONT) != 0)
        log->logInfo("Warning! Text out failed while rasterization (rc=%ld)\n", rc);
}

// Shared end of both glyph paths, called after the pen has reached the end of the text, since the
// end corner is read from the coordinate system. It checks the page bounds and logs the text.
void zorRasterVisitor::endGlyphText(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start)
{
    // The end box: the text's position with its font height below it.
    _zorFloatPoint end = coordinateSystem->getNativePos();
    // A missing font or a height of zero or less counts as 100. A tenth of the height is added to
    // y, so 100 gives 10 and 120 gives 12.
    const int fontHeight = font != nullptr && font->getHeight() > 0 ? font->getHeight() : 100;
    end.y += static_cast<float>(fontHeight / 10);
    outOfPageBounds(start, end, static_cast<unsigned short>(text->getIAxisRot()), nullptr, GOT_TEXT);
    if (log != nullptr && (log->getLogLevel() & RASTER_TEXT_LOG_FONT) != 0) {
        const char* shown = reinterpret_cast<const char*>(text->getText());
        log->logInfo("\n  @(%.2f,%.2f)>%s<", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                     shown != nullptr ? shown : "(null)");
    }
}

// Makes the font's glyph strip on first use and reports whether there is one. An existing strip is
// kept, and the boundaries it was built with are then left as they are.
bool zorRasterVisitor::prepareType3Strip(zorType3FontRepresentation* rep)
{
    if (rep->getImageHandle() != nullptr)
        return true;
    zorFontMetrics* metrics = rep->getFontMetrics();
    auto* maker = dynamic_cast<zorImageMaker*>(backEnd);
    if (metrics == nullptr || maker == nullptr)
        return false;
    // The strip's cells come from the font's boundaries, which a font box
    // of zeros (common in made fonts) leaves too small: each cell takes at
    // least the largest glyph.
    int32_t wide = metrics->getMaximumXBoundary(), tall = metrics->getMaximumYBoundary();
    zorCharMetrics** chars = metrics->getCharMetricsArr();
    for (int i = 0; chars != nullptr && i < metrics->getCharMetricsCount(); ++i) {
        zorFontGlyph* glyph = chars[i] != nullptr ? chars[i]->getFontGlyph() : nullptr;
        if (glyph == nullptr)
            continue;
        // With a font box of zeros and glyphs of 20 by 30 and 25 by 28, the cell becomes 25 by 30:
        // width and height may come from different glyphs.
        wide = std::max<int32_t>(wide, glyph->getWidth());
        tall = std::max<int32_t>(tall, glyph->getHeight());
    }
    // The boundaries are stored before createBMP so that the strip is built with them. They stay
    // in the font's metrics, where the drawing loop reads the same cell height for its row
    // offsets.
    metrics->setMaximumXBoundary(wide);
    metrics->setMaximumYBoundary(tall);
    rep->createBMP(maker, log);
    return rep->getImageHandle() != nullptr;
}

// Gives the back end a Type 1 form of an outline character set, converting it first if the record
// has no usable file yet. The record serves as the cache: kind 6, a file name and a file that
// still exists mean no new conversion. False leaves the text to the substitute font.
bool zorRasterVisitor::setOutlineFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record)
{
    zorAFPFont* set = characterSetOf(font);
    if (!initialized || text == nullptr || record == nullptr || set == nullptr)
        return false;
    struct stat st;
    // Converted once a record; again only when its file went with an
    // earlier run's folder.
    if (record->fontKind != 6 || record->fontFileName[0] == '\0' || stat(record->fontFileName, &st) != 0) {
        zorFontRepresentation* rep = set->getIPFontRepresentation();
        if (rep == nullptr || rep->getType() != ZOR_REP_AFP)
            return false;
        // The folder is fetched before any conversion work, which would be wasted without a place
        // to write the files.
        const char* folder = outlineFontFolder();
        if (folder == nullptr)
            return false;
        zorCodePage* codePage = zorAFPTextMetrics::codePageOf(text, font);
        if (codePage != nullptr) {
            rep->setSpaceCharCodePoint(codePage->getSpaceCharCodePoint());
            rep->setSpaceCharGCGID(codePage->getSpaceCharName());
            rep->setDefCharGCGID(codePage->getDefaultCharName());
        }
        // The converter gets the representation alone, so the characters the record has gathered
        // are passed through it. The name array still belongs to the record and is taken out again
        // after both conversions.
        rep->setUsedCharCount(record->usedCharCount);
        rep->setUsedCharIdArray(record->gcgidName);
        rep->setFirstUsedChar(record->firstUsedChar);
        rep->setLastUsedChar(record->lastUsedChar);
        const char* cs = set->getCharacterSetName();
        // Joins the set and code page names, as in "C0X-T1Y". The same set used with two code
        // pages thus gets a file pair for each.
        const std::string name = std::string(cs != nullptr ? cs : "(null)") + "-" + record->codePageName;
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        zorFontConverter converter;
        converter.setQuiet(ini != nullptr && ini->isQuiet());
        converter.setLogStream(log);
        converter.setOPFontName(name.c_str());
        // The unique_ptrs own both results, so they are freed on each way out, including the early
        // return when a file cannot be written.
        std::unique_ptr<zorRepresentation> pfm(converter.convert(rep, ZOR_REP_PFM));
        std::unique_ptr<zorRepresentation> pfb(converter.convert(rep, ZOR_REP_PFB));
        // The record's GCGID names are its own: the representation only
        // borrowed them for the conversion.
        rep->setUsedCharIdArray(nullptr);
        // The name is the character set's and code page's, whose
        // characters the file names cannot escape the folder with.
        const std::string pfmPath = std::string(folder) + "/" + fileNameOf(name) + ".pfm";
        const std::string pfbPath = std::string(folder) + "/" + fileNameOf(name) + ".pfb";
        // The casts also catch a failed conversion, since dynamic_cast of null gives null. On a
        // failure here the record is still unchanged, so the next text in this font tries the
        // conversion again.
        auto* pfmRep = dynamic_cast<zorFontRepresentation*>(pfm.get());
        auto* pfbRep = dynamic_cast<zorFontRepresentation*>(pfb.get());
        if (pfmRep == nullptr || pfbRep == nullptr || pfmRep->writeToFile(pfmPath.c_str()) < 0 ||
            pfbRep->writeToFile(pfbPath.c_str()) < 0)
            return false;
        // The record is filled only now that both files are written, because its kind and file
        // name are what later calls go by to skip the conversion.
        std::snprintf(record->fontFileName, sizeof record->fontFileName, "%s", pfbPath.c_str());
        char styled[ZOR_STYLED_NAME_SIZE] = {};
        pfbRep->getNameWithStyle(styled, sizeof styled);
        std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s", styled);
        // The two paths go in as one string, metrics file first and font program second, with "|"
        // between them.
        set->addOFFilename((pfmPath + "|" + pfbPath).c_str());
        record->fontKind = 6;
        ++outlineConversions;
    }
    return backEnd->setOutlineFont(text, font, record);
}

// Creates the folder on first need and then returns the same one. Null means it could not be
// created; nothing is remembered in that case, so a later call tries again.
const char* zorRasterVisitor::outlineFontFolder()
{
    if (!outlineFolder.empty())
        return outlineFolder.c_str();
    // A private folder of this run under TempPath: processes that share the
    // path never meet each other's files.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* temp = ini != nullptr && ini->getTempPath() != nullptr ? ini->getTempPath() : "/tmp/";
    // The path is joined without a separator, so TempPath has to end in a slash as the default
    // does. "/tmp/" gives "/tmp/vmrfonts_" and six characters filled in by mkdtemp.
    std::string pattern = std::string(temp) + "vmrfonts_XXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a writable copy with a
    // terminating zero, which the vector's range copy does not include.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return nullptr;
    outlineFolder = buffer.data();
    return outlineFolder.c_str();
}

// Draws the text in one call with the converted outline font. Like writeTextUsingRF, it returns
// true when there is nothing to draw, and false sends the text to the substitute font.
bool zorRasterVisitor::writeTextUsingOF(zorTextObject* text)
{
    const char* read = text->getOrgText();
    const int length = text->getTextLen();
    const unsigned char* converted = text->getText();
    if (read == nullptr || length <= 0 || converted == nullptr || isTextNULL(text, read, length))
        return true;
    zorAFPFont* font = text->getAfpFont();
    assertTextForOutline(text, font);
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, true);
    if (!setOutlineFont(text, font, record))
        return false;
    // Without a mapped code page the space code becomes 0xFFFF, a value that no single byte of the
    // text can equal.
    const int spaceCode = text->getMappedFont() != nullptr && text->getMappedFont()->getMappedCodePage() != nullptr
                              ? text->getMappedFont()->getMappedCodePage()->getSpaceCharCodePoint()
                              : 0xFFFF;
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    long colour = 0;
    // The converted file is encoded by the record's codes, the converted
    // text's; the bytes as read find the metrics.
    const float width =
        backEnd->writeText(text, font, record, reinterpret_cast<char*>(const_cast<unsigned char*>(converted)),
                           static_cast<int>(std::strlen(reinterpret_cast<const char*>(converted))), spaceCode,
                           &colour, true);
    // A negative width is a failure and returns before the position is moved, so the substitute
    // font starts from the same place.
    if (width < 0)
        return false;
    coordinateSystem->incrementIValue(width);
    checkTextBounds(text, font, start);
    if (log != nullptr && (log->getLogLevel() & RASTER_TEXT_LOG_FONT) != 0)
        log->logInfo("\n  @(%.2f,%.2f)>%s< ", text->getAbsoluteXPos(), text->getAbsoluteYPos(),
                     reinterpret_cast<const char*>(converted));
    return true;
}

// Sets the back end's font and tells the caller how to draw with it: 1 for the font's own file, 2
// for a substitute that must be drawn by characters, -1 for no font at all. The record is filled
// only for the font's own file.
int zorRasterVisitor::setType1TTFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* record)
{
    if (text == nullptr || font == nullptr)
        return -1;
    de::tovi::ips::FontResource* resource = font->getFontResource();
    auto* files = resource != nullptr
                      ? dynamic_cast<de::tovi::ips::FileGlyphCollection*>(resource->getGlyphCollection())
                      : nullptr;
    // Only a glyph collection kept in a file has a name to give. For other collections, or no font
    // resource, the name stays null and the substitute search below takes over.
    const char* file = files != nullptr ? files->getFilename() : nullptr;
    // A composite font of PDF input the file names without carrying it:
    // its CIDs are no glyph ids of the system's font that stands in, so
    // it is drawn by characters too.
    const int type = font->getFontType();
    const bool namedComposite = font->isPDFFont() && !font->isFontEmbeded() &&
                                type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
    if (file == nullptr || *file == '\0' || namedComposite) {
        // Not embedded: the font is drawn in its substitute, as in every
        // other output, rather than left out.
        auto known = substituteFiles.find(font);
        // The result is remembered by font, an empty one too, so neither a successful nor a failed
        // search is repeated for later texts in the same font.
        if (known == substituteFiles.end()) {
            char metrics[FONT_FILE_NAME_SIZE] = "";
            char program[FONT_FILE_NAME_SIZE] = "";
            ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
            // A PDF page's standard font is drawn from the free program of
            // its own glyphs, as PDF engines draw it, unless the settings'
            // font places or the mapping definition give a file for it: a
            // stand-in of its widths (Liberation Mono for Courier) inks
            // its letters much heavier.
            std::string drawn;
            if (font->isPDFFont() &&
                findFontFileInPlaces(font, font->getAfpFontName(), font->isBold(), font->isItalic(),
                                     font->getAliasNamesList(), metrics, program, true, true, &type, false) != 1)
                drawn = zorSystemFonts::standardProgram(font->getAfpFontName(), font->isBold(), font->isItalic());
            // This wider search runs only if no standard program was chosen above. A result counts
            // only with a program file of one of the listed kinds; otherwise the empty string is
            // stored, which means no substitute.
            if (drawn.empty() &&
                findExternalFontFile(font, font->getAfpFontName(), font->isBold(), font->isItalic(),
                                     font->getAliasNamesList(), metrics, program, true, true, &type, false) == 1 &&
                program[0] != '\0' &&
                (type == ZOR_FONT_TRUETYPE || type == ZOR_FONT_OPENTYPE || type == ZOR_FONT_TYPE1 ||
                 type == ZOR_FONT_PFB))
                drawn = program;
            known = substituteFiles.emplace(font, drawn).first;
        }
        if (!known->second.empty()) {
            backEnd->setFont(&known->second[0]);
            return 2;
        }
        char line[512];
        std::snprintf(line, sizeof line, "Warning! Font filename is null. Font=%s, Text=%s",
                      font->getAfpFontName() != nullptr ? font->getAfpFontName() : "null",
                      text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "");
        if (log != nullptr && (log->getLogLevel() & 0x2) != 0)
            log->logInfo("%s", line);
        // Noted whatever the log level is, while the warning line above depends on its bit.
        noteTextWithoutFont(font, nullptr);
        return -1;
    }
    backEnd->setFont(const_cast<char*>(file));
    if (record != nullptr) {
        std::snprintf(record->fontFileName, sizeof record->fontFileName, "%s", file);
        std::snprintf(record->usedFontName, sizeof record->usedFontName, "%s",
                      font->getAfpFontName() != nullptr ? font->getAfpFontName() : "");
    }
    return 1;
}

// Draws text from a font file: setType1TTFont chooses the file, and its result decides which
// writeText overload is used. The record may be null here, and setType1TTFont allows for that.
void zorRasterVisitor::writeTextObjectUsingType1TTFont(zorTextObject* text)
{
    zorAFPFont* font = text->getAfpFont();
    const char* read = text->getOrgText();
    if (font == nullptr || read == nullptr || text->getTextLen() <= 0)
        return;
    const char* encoding = font->getEncoding() != nullptr ? font->getEncoding() : "";
    // In these encodings a code that looks blank can stand for a visible glyph: under Identity-H
    // the codes are CIDs, not characters. Blank text may therefore be skipped only in the other
    // encodings.
    const bool drawsBlanks = strcasecmp(encoding, "identity-h") == 0 || strcasecmp(encoding, "identity-v") == 0 ||
                             strcasecmp(encoding, "Built-in") == 0 || text->isUsesCustomEnc();
    if (!drawsBlanks && text->isBlank())
        return;
    assertTextForOutline(text, font);
    tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, font, false);
    const int set = setType1TTFont(text, font, record);
    if (set < 0)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // Used for the font's own file only; 300 applies when the settings are missing or give no
    // positive page resolution.
    const int resolution = ini != nullptr && ini->getPageResolution() > 0 ? ini->getPageResolution() : 300;
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    long colour = 0;
    // The back end gives the advance in the coordinate system's units. A
    // substitute has glyph ids of its own: its text is drawn by characters.
    const float width =
        set == 2 ? backEnd->writeText(text, font, &colour) : backEnd->writeText(text, font, resolution, &colour);
    if (width > 0)
        coordinateSystem->incrementIValue(width);
    // Comes after the advance, because checkTextBounds reads the end of the text from the current
    // position.
    checkTextBounds(text, font, start);
    if (log != nullptr && (log->getLogLevel() & RASTER_TEXT_LOG_FONT) != 0)
        log->logInfo("\n  @(%.2f,%.2f)>%s<", text->getAbsoluteXPos(), text->getAbsoluteYPos(), read);
}

// Checks the box of a text drawn in one call, from its start to the current position. It differs
// from endGlyphText in taking the height above the baseline and scaling it to the coordinate
// system's resolution.
void zorRasterVisitor::checkTextBounds(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start)
{
    // The text's end with its font's height above the baseline, in the
    // text's own direction.
    _zorFloatPoint end = coordinateSystem->getNativePos();
    // The height counts in 720ths of an inch: 120 at a resolution of 240 gives 40. A missing or
    // non-positive height counts as 100.
    const float h = (font != nullptr && font->getHeight() > 0 ? font->getHeight() : 100) *
                    static_cast<float>(coordinateSystem->getResolution()) / 720;
    const int rotation = text->getIAxisRot() % 360;
    // With y growing downwards, above the baseline is a smaller y for upright text, a larger x at
    // 90 degrees, a larger y at 180 and a smaller x at 270. At other angles the end point stays as
    // it is.
    if (rotation == 0)
        end.y -= h;
    else if (rotation == 90)
        end.x += h;
    else if (rotation == 180)
        end.y += h;
    else if (rotation == 270)
        end.x -= h;
    outOfPageBounds(start, end, static_cast<unsigned short>(text->getIAxisRot()), nullptr, GOT_TEXT);
}
