// The text path of the PDF page device: every shown string becomes one
// text object with its font, size, position, rotation, spacing, colour,
// Unicode and ANSI text.
#include "zorIPSOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

#include "FontResource.h"
#include "zorAFPFont.h"
#include "zorFontRepresentation.h"
#include "zorCodePage.h"
#include "zorControlObjects.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSFontRepresentation.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorPDFFontText.h"
#include "zorPDFPage.h"
#include "zorPDFTextFonts.h"
#include "zorString.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

const int DEFAULT_PAGE_RESOLUTION = 2880;
const unsigned int LOG_ALL = 0x0800EFFF;
const double DEGREES = 57.29578;

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

int pageResolution()
{
    zorIni* ini = settings();
    const int r = ini != nullptr ? ini->getIPSPageResolution() : 0;
    return r > 0 ? r : DEFAULT_PAGE_RESOLUTION;
}

zorGlobalRes* globalRes() { return zorGlobalDSPool::getSingleton()->getGlobalRes(); }

// The glyph space box of a Type 3 font's glyphs, its FontBBox; false for
// other fonts and for an empty box (made fonts write zeros), which leaves
// the font's ascent and descent.
bool type3GlyphBox(GfxFont* font, double box[4])
{
    if (font == nullptr || font->getType() != fontType3)
        return false;
    const double* b = font->getFontBBox();
    if (!(b[3] > b[1]) || !(b[2] >= b[0]))
        return false;
    std::memcpy(box, b, 4 * sizeof(double));
    return true;
}

// The device point where a shown string's glyphs start: the current text
// point moved by the text rise, as the engine draws them (a superscript set
// with Ts stands above its line, a subscript below).
void shownPoint(GfxState* state, double* x, double* y)
{
    double riseX = 0, riseY = 0;
    state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
    state->transform(state->getCurX() + riseX, state->getCurY() + riseY, x, y);
}

// The box of a font's glyphs in text space at size 1, as far as ink may
// reach from a glyph's origin: its FontBBox (a Type 3 font's through its
// matrix). False for a box that is empty (fonts that write zeros) or not a
// number. Sides beyond four ems (a broken box) are taken at four: a raster
// block is no better for reaching further.
bool fontInkBox(GfxFont* font, double box[4])
{
    const double* b = font->getFontBBox();
    double x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
    if (font->getType() == fontType3) {
        // Glyph space to text space: the glyphs of a font set at size 1
        // with its size in the matrix are as large as the matrix makes them.
        const double* m = font->getFontMatrix();
        for (int i = 0; i < 4; ++i) {
            const double x = b[(i & 1) != 0 ? 2 : 0], y = b[(i & 2) != 0 ? 3 : 1];
            const double tx = x * m[0] + y * m[2] + m[4], ty = x * m[1] + y * m[3] + m[5];
            x0 = i == 0 ? tx : std::min(x0, tx), x1 = i == 0 ? tx : std::max(x1, tx);
            y0 = i == 0 ? ty : std::min(y0, ty), y1 = i == 0 ? ty : std::max(y1, ty);
        }
        if (!(x1 - x0 < 1e4) || !(y1 - y0 < 1e4))
            return false;
    } else {
        const double limit = 4;
        x0 = std::max(x0, -limit), y0 = std::max(y0, -limit), x1 = std::min(x1, limit), y1 = std::min(y1, limit);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !(x1 > x0) ||
        !(y1 > y0))
        return false;
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return true;
}

// The device box a shown string covers: its advance along the baseline (the
// engine's own spacing rules), and every glyph's own width from where it
// stands (character spacing that sets glyphs back over each other, as eqn
// draws a radical and its bar, moves the pen less far than they reach),
// and the font's descent to ascent across it, through the text and current
// matrices. The characters of s as the font decodes them (chars, when
// given, holds them) give its advance.
// inkBox, when given, gets the box their ink may cover: the font's box at
// every glyph's origin besides the box above. The glyphs of a big delimiter
// or an italic reach past their advance, an accent over a capital above
// the ascent; the page's raster blocks are cut to this box, so that none of
// their ink is cut off with it.
_BBox shownStringBox(GfxState* state, GfxFont* font, const GooString* s, const zorShownChars* chars,
                     _BBox* inkBox = nullptr)
{
    const double size = state->getFontSize(), charSpace = state->getCharSpace(), wordSpace = state->getWordSpace();
    const double scaling = state->getHorizScaling();
    const bool vertical = font->getWMode() == 1;
    double glyphInk[4] = {0, 0, 0, 0};
    const bool inked = inkBox != nullptr && !vertical && fontInkBox(font, glyphInk);
    double advance = 0, from = 0, to = 0, inkFrom = 0, inkTo = 0;
    auto advanceBy = [&](double along, bool spaced) {
        const double extra = charSpace + (spaced ? wordSpace : 0);
        const double own = vertical ? along * size : along * size * scaling;
        from = std::min({from, advance, advance + own});
        to = std::max({to, advance, advance + own});
        if (inked) {
            const double left = advance + glyphInk[0] * size * scaling, right = advance + glyphInk[2] * size * scaling;
            inkFrom = std::min({inkFrom, left, right});
            inkTo = std::max({inkTo, left, right});
        }
        advance += vertical ? along * size + extra : (along * size + extra) * scaling;
    };
    const char* p = s->c_str();
    int left = chars != nullptr ? 0 : s->getLength();
    for (size_t i = 0; chars != nullptr && i < chars->size(); ++i)
        advanceBy(chars->advances[i], chars->spacedByWords[i]);
    while (left > 0) {
        CharCode code;
        const Unicode* u = nullptr;
        int uLen = 0;
        double dx = 0, dy = 0, ox = 0, oy = 0;
        const int n = font->getNextChar(p, left, &code, &u, &uLen, &dx, &dy, &ox, &oy);
        if (n <= 0)
            break;
        advanceBy(vertical ? dy : dx, n == 1 && *p == ' ');
        p += n;
        left -= n;
    }
    from = std::min(from, advance);
    to = std::max(to, advance);
    double ascent = font->getAscent(), descent = font->getDescent();
    if (ascent <= descent)
        ascent = 1, descent = 0;
    double glyphBox[4];
    if (type3GlyphBox(font, glyphBox)) {
        // A Type 3 glyph is as tall as its font matrix makes it, however
        // small its size (bitmap fonts shown at size 1 with the size in the
        // matrix): the font's box through the matrix. The box keeps the
        // advance across, which the text output measures runs by.
        const double* m = font->getFontMatrix();
        double low = 0, high = 0;
        for (int i = 0; i < 4; ++i) {
            const double x = glyphBox[(i & 1) != 0 ? 2 : 0], y = glyphBox[(i & 2) != 0 ? 3 : 1];
            const double ty = x * m[1] + y * m[3] + m[5];
            low = i == 0 ? ty : std::min(low, ty);
            high = i == 0 ? ty : std::max(high, ty);
        }
        if (std::isfinite(low) && std::isfinite(high) && high > low && high - low < 1e4)
            ascent = high, descent = low;
    }
    const double rise = state->getRise();
    // Corners as offsets from the current point.
    double originX, originY;
    state->transform(state->getCurX(), state->getCurY(), &originX, &originY);
    auto deviceBox = [&](const double (&corners)[4][2]) {
        _BBox box{};
        for (int i = 0; i < 4; ++i) {
            double ux, uy, x, y;
            state->textTransformDelta(corners[i][0], corners[i][1], &ux, &uy);
            state->transformDelta(ux, uy, &x, &y);
            x += originX, y += originY;
            const _zorFloatPoint point{static_cast<float>(x), static_cast<float>(y)};
            if (i == 0) {
                box.topLeft = box.bottomRight = point;
                continue;
            }
            box.topLeft.x = std::min(box.topLeft.x, point.x), box.topLeft.y = std::min(box.topLeft.y, point.y);
            box.bottomRight.x = std::max(box.bottomRight.x, point.x),
            box.bottomRight.y = std::max(box.bottomRight.y, point.y);
        }
        return box;
    };
    _BBox box{};
    if (vertical) {
        const double half = size / 2;
        const double c[4][2] = {{-half, from}, {half, from}, {-half, to}, {half, to}};
        box = deviceBox(c);
    } else {
        const double c[4][2] = {
            {from, rise + descent * size}, {to, rise + descent * size}, {from, rise + ascent * size}, {to, rise + ascent * size}};
        box = deviceBox(c);
    }
    if (inkBox != nullptr) {
        *inkBox = box;
        if (inked) {
            const double low = rise + std::min(descent, glyphInk[1]) * size,
                         high = rise + std::max(ascent, glyphInk[3]) * size;
            const double x0 = std::min(from, inkFrom), x1 = std::max(to, inkTo);
            const double c[4][2] = {{x0, low}, {x1, low}, {x0, high}, {x1, high}};
            const _BBox ink = deviceBox(c);
            inkBox->topLeft.x = std::min(box.topLeft.x, ink.topLeft.x);
            inkBox->topLeft.y = std::min(box.topLeft.y, ink.topLeft.y);
            inkBox->bottomRight.x = std::max(box.bottomRight.x, ink.bottomRight.x);
            inkBox->bottomRight.y = std::max(box.bottomRight.y, ink.bottomRight.y);
        }
    }
    return box;
}

bool isStandardEncoding(const char* e)
{
    return zorSameText(e, "AdobeStandard") || zorSameText(e, "MacRoman") || zorSameText(e, "MacExpert") || zorSameText(e, "WinAnsi") ||
           zorSameText(e, "Symbol") || zorSameText(e, "zapfDingbats");
}

bool isCIDIdentityEncoding(const char* e) { return zorSameText(e, "identity-h") || zorSameText(e, "identity-v"); }


// The advance of the space character in text space: code 0x20, or the
// two-byte 0x0020 of an Identity CMap.
double spaceAdvance(const GfxFont* font, bool identity)
{
    const char one[1] = {' '};
    const char two[2] = {0, ' '};
    CharCode code = 0;
    const Unicode* u = nullptr;
    int uLen = 0;
    double dx = 0, dy = 0, ox, oy;
    if (identity)
        font->getNextChar(two, 2, &code, &u, &uLen, &dx, &dy, &ox, &oy);
    else
        font->getNextChar(one, 1, &code, &u, &uLen, &dx, &dy, &ox, &oy);
    return dx;
}

// Output drawn as pictures of the page: GIF, JPEG, PNG, TIFF and PCX.
bool rasterOutput(zorIni* ini)
{
    if (ini == nullptr)
        return false;
    switch (ini->getOutputFormat()) {
    case zorIni::OUT_GIF:
    case zorIni::OUT_JPEG:
    case zorIni::OUT_PNG:
    case zorIni::OUT_TIFF:
    case zorIni::OUT_PCX:
        return true;
    default:
        return false;
    }
}

// Raster output draws a text whose font embeds a Type 1 or CFF program from
// the page, where the renderer draws it with that program: its glyphs, their
// advances, its ligatures and its weight. A substitute font would set the
// text at its own advances. Other output keeps the text as text, and so does
// a font without a program of its own (its substitute is what every output
// draws). The page rendered whole (non-coded output) needs no mark.
bool drawnFromOwnProgram(zorIni* ini, GfxFont* font)
{
    if (ini == nullptr || font == nullptr || !ini->isCodedOutput() || !rasterOutput(ini))
        return false;
    switch (font->getType()) {
    case fontType1:
    case fontType1C:
    case fontType1COT:
    case fontCIDType0:
    case fontCIDType0C:
    case fontCIDType0COT:
        break;
    default:
        return false;
    }
    Ref program;
    return font->getEmbeddedFontID(&program);
}

const char* typeText(const GfxFont* font, char* buffer, size_t size)
{
    const char* cid = nullptr;
    switch (font->getType()) {
    case fontType1: return "Type 1";
    case fontType1C: return "Type 1C";
    case fontType3: return "Type3";
    case fontTrueType: return "TrueType";
    case fontCIDType0: cid = "CIDType0(%s)"; break;
    case fontCIDType0C: cid = "CIDType0C(%s)"; break;
    case fontCIDType0COT: cid = "CIDType0COT(%s)"; break;
    case fontCIDType2: cid = "CIDType2(%s)"; break;
    case fontCIDType2OT: cid = "CIDType2OT(%s)"; break;
    default: return "(unknown)";
    }
    const GooString* collection = static_cast<const GfxCIDFont*>(font)->getCollection();
    std::snprintf(buffer, size, cid, collection != nullptr ? collection->c_str() : "null");
    return buffer;
}

// Hexadecimal rows of values, one row per digit from the most significant.
void logHexRows(zorLogStream* log, const char* tag, const std::vector<unsigned int>& values, int digits)
{
    const size_t n = std::min<size_t>(values.size(), 1023);
    std::string row;
    for (int d = digits - 1; d >= 0; --d) {
        row.assign(n, ' ');
        for (size_t i = 0; i < n; ++i)
            row[i] = "0123456789ABCDEF"[(values[i] >> (4 * d)) & 0xF];
        log->log("%20s%s>%s<\r\n", " ", tag, row.c_str());
    }
}

} // namespace

zorPDFTextFonts& zorIPSOutputDev::textRun()
{
    if (textFonts == nullptr)
        textFonts = new zorPDFTextFonts();
    return *textFonts;
}

void zorIPSOutputDev::freeTextFonts()
{
    if (textFonts != nullptr && !textFonts->folder.empty() && !textFonts->keepFolder)
        zorUtils::removeDirectory(textFonts->folder.c_str(), true);
    delete textFonts;
    textFonts = nullptr;
    forgetLastResource();
}

// ================================================================ handled fonts

bool zorIPSOutputDev::chkFontHandled(GfxFont* font)
{
    if (font == nullptr)
        return false;
    switch (font->getType()) {
    case fontType1:
    case fontType1C:
    case fontType3:
    case fontTrueType: return true;
    case fontCIDType0:
    case fontCIDType0C:
    case fontCIDType0COT:
    case fontCIDType2:
    case fontCIDType2OT: {
        const GooString* collection = static_cast<GfxCIDFont*>(font)->getCollection();
        if (collection != nullptr && (zorSameText(collection->c_str(), "Adobe-UCS") || zorSameText(collection->c_str(), "Adobe-Identity")))
            return true;
        return isCIDIdentityEncoding(font->getEncodingName().c_str());
    }
    default: return false;
    }
}

// ================================================================ rotation

float zorIPSOutputDev::textRotation(const double* tm, const double* ctm)
{
    // The direction of the text's baseline on the device (y down), whatever
    // the sizes and whichever of the text matrix and the CTM turns it; the
    // CTM holds the page's own rotation.
    const double dx = tm[0] * ctm[0] + tm[1] * ctm[2];
    const double dy = tm[0] * ctm[1] + tm[1] * ctm[3];
    if (dx == 0 && dy == 0)
        return 0;
    double rotation = std::atan2(-dy, dx) * DEGREES;
    // Right angles exactly, the rest to a thousandth of a degree.
    rotation = std::round(rotation * 1000) / 1000;
    // [0, 360), and no negative zero.
    if (rotation <= 0)
        rotation += 360;
    if (rotation >= 360)
        rotation -= 360;
    return static_cast<float>(rotation);
}

namespace {

// The text matrix as the glyphs are drawn: a negative font size turns them
// half round (both axes of text space reversed), a negative horizontal
// scaling mirrors them along the baseline. Folded into the matrix, the
// size and the scaling the outputs take are positive, and the matrix gives
// the baseline's direction, the glyphs' up and their mirroring.
void shownTextMatrix(GfxState* state, double out[6])
{
    const double* tm = state->getTextMat();
    const double up = state->getFontSize() < 0 ? -1 : 1;
    const double along = state->getHorizScaling() < 0 ? -up : up;
    out[0] = tm[0] * along;
    out[1] = tm[1] * along;
    out[2] = tm[2] * up;
    out[3] = tm[3] * up;
    out[4] = tm[4];
    out[5] = tm[5];
}

} // namespace

float zorIPSOutputDev::getTextRotation(GfxState* state)
{
    double tm[6];
    shownTextMatrix(state, tm);
    return textRotation(tm, state->getCTM());
}

double zorIPSOutputDev::matrixStretch(GfxState* state)
{
    // A text matrix may widen or narrow the glyphs by itself (a width unlike
    // its height, as cairo writes a scaled font): that is horizontal scaling
    // as much as Tz is, the length of the baseline's unit against the
    // text's height on the page.
    const double* tm = state->getTextMat();
    const double* ctm = state->getCTM();
    // Squared lengths (hypot's guard against overflow costs more than the
    // rest of a string's set-up): an overflowing ratio is not finite.
    const double ux = tm[0] * ctm[0] + tm[1] * ctm[2], uy = tm[0] * ctm[1] + tm[1] * ctm[3];
    const double vx = tm[2] * ctm[0] + tm[3] * ctm[2], vy = tm[2] * ctm[1] + tm[3] * ctm[3];
    const double stretch = std::sqrt((ux * ux + uy * uy) / (vx * vx + vy * vy));
    if (!std::isfinite(stretch) || stretch < 1e-3 || stretch > 1e3 || std::fabs(stretch - 1) < 1e-4)
        return 1;
    return stretch;
}

// ================================================================ text object

zorTextObject* zorIPSOutputDev::createTextObject(const char* text, int len, int height, int fontId, zorAFPFont* font,
                                                 float x, float y, int resolution, float rotation,
                                                 zorGraphicObject::zorColorSpace space, unsigned long colour,
                                                 double wordSpace, double charSpace, double fontSize,
                                                 const double* ctm, const double* textMatrix,
                                                 const double* fontMatrix)
{
    auto* object = new (std::nothrow) zorTextObject();
    if (object == nullptr)
        throw "Unable to allocate text object";
    object->setTextLen(static_cast<unsigned short>(len));
    object->setText(reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""));
    object->setCodedFontLocalId(static_cast<unsigned char>(fontId & 0xFF));
    object->setAfpFont(font);
    object->setAbsolutePos(x, y);
    object->setIAbsolute(true);
    object->setBAbsolute(true);
    object->setUnitsPerInch(static_cast<unsigned short>(resolution));
    object->setCurrentFontHeight(height);
    object->setForeColor(static_cast<long>(colour));
    object->setFGColorSpace(space);
    object->setPageInk(true);
    // The I axis runs along the text, the B axis a right angle clockwise.
    if (rotation >= 0 && rotation < 90) {
        object->setIAxisRot(0);
        object->setBAxisRot(90);
    } else if (rotation >= 90 && rotation < 180) {
        object->setIAxisRot(270);
        object->setBAxisRot(0);
    } else if (rotation >= 180 && rotation < 270) {
        object->setIAxisRot(180);
        object->setBAxisRot(270);
    } else if (rotation >= 270 && rotation < 360) {
        object->setIAxisRot(90);
        object->setBAxisRot(180);
    }
    object->setRotation(rotation, 1);
    // The position is kept in I and B coordinates, as AFP text has it and as
    // the outputs read it: with turned axes the page point becomes the
    // distances along them (90 from the top, 180 from the right edge, 270
    // from the bottom).
    const unsigned short iAxis = object->getIAxisRot();
    if (page != nullptr && iAxis != 0) {
        const tagSIZE size = page->getSize();
        auto along = [&](unsigned short axis) {
            switch (axis) {
            case 90: return y;
            case 180: return static_cast<float>(size.cx) - x;
            case 270: return static_cast<float>(size.cy) - y;
            default: return x;
            }
        };
        object->setAbsolutePos(along(iAxis), along(object->getBAxisRot()));
    }
    object->setVariableSpaceIncrement(static_cast<float>(wordSpace));
    object->setInterCharacterIncrement(static_cast<float>(charSpace));
    object->setFontSize(fontSize);
    object->setCTM(ctm);
    object->setTextMatrix(textMatrix);
    object->setFontMatrix(fontMatrix);
    return object;
}

// ================================================================ fonts met

zorPDFTextFont& zorIPSOutputDev::textFont(GfxFont* font, Dict* fontDict)
{
    textRun();
    if (textFonts->document != pdfDocument) {
        textFonts->fonts.clear();
        textFonts->setUp.clear();
        textFonts->document = pdfDocument;
    }
    const Ref* id = font->getID();
    const auto key = std::make_pair(id->num, id->gen);
    auto found = textFonts->fonts.find(key);
    if (found != textFonts->fonts.end())
        return found->second;
    zorPDFTextFont& info = textFonts->fonts[key];
    info.key = zorPDFFontKey(font);
    info.plainName = xpdf_plainFontName(font);
    info.name = info.plainName.empty() ? info.key : info.plainName;
    zorSplitFontName(info.name.c_str(), info.typeface, info.bold, info.italic);
    XRef* xref = pdfDocument != nullptr ? pdfDocument->getXRef() : nullptr;
    if (fontDict != nullptr)
        info.inlineDict = Object(fontDict->copy(xref));
    xpdf_readFontFlags(xref, font, info.flags, fontDict);
    info.encoding = xpdf_fontEncodingName(font, info.flags);
    info.identity = font->isCIDFont() && isCIDIdentityEncoding(info.encoding.c_str());
    const char* encoding = info.encoding.c_str();
    info.standardEncoding = isStandardEncoding(encoding);
    info.blankControls = zorSameText(encoding, "WinAnsi") || zorSameText(encoding, "MacRoman") ||
                         zorSameText(encoding, "MacExpert") || zorSameText(encoding, "AdobeStandard");
    info.handled = chkFontHandled(font);
    // Symbol and Dingbats text keeps its glyph names; a CID font's map is
    // a table only when a ToUnicode stream made it.
    if (!zorSameText(info.encoding.c_str(), "zapfDingbats") && !zorSameText(info.encoding.c_str(), "Symbol"))
        info.unicodeTable = font->getToUnicode() != nullptr && (!font->isCIDFont() || info.flags.unicodeTable);
    info.spaceWidth = spaceAdvance(font, info.identity);
    return info;
}

// ================================================================ Unicode and ANSI

namespace {

// Unicode and ANSI values of glyph names through a code page; the number
// of names mapped, 0 without the code page.
int unicodeANSIOfNames(const char* codePage, std::vector<char*>& names, std::vector<int>& unicode, std::string& ansi)
{
    zorCodePage* cp = globalRes()->getCodePage(codePage);
    if (cp == nullptr || names.empty())
        return 0;
    int* values = nullptr;
    unsigned short count = 0;
    char* bytes = nullptr;
    unsigned short byteCount = 0;
    const int mapped = cp->mapCharNameToUnicodeANSI(names.data(), static_cast<int>(names.size()), &values, &count,
                                                    &bytes, &byteCount);
    if (values != nullptr)
        unicode.assign(values, values + count);
    if (bytes != nullptr)
        ansi.assign(bytes, names.size());
    delete[] values;
    delete[] bytes;
    return mapped;
}

// The Windows ANSI (code page 1252) byte of a Unicode value; 0 for none.
unsigned char winAnsiByte(int u)
{
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    static const struct {
        int unicode;
        unsigned char byte;
    } upper[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
                 {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
                 {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
                 {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
                 {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& e : upper)
        if (e.unicode == u)
            return e.byte;
    return 0;
}

// The character a text in Windows ANSI writes for one it lacks that has a
// plain look-alike: the minus sign and the other hyphens and dashes as a
// hyphen, fraction slashes as a slash, primes as quotes; '?' for others.
char ansiStandIn(int u)
{
    switch (u) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2043: case 0x2212: return '-';
    case 0x2044: case 0x2215: return '/';
    case 0x2032: return '\'';
    case 0x2033: return '"';
    default: return '?';
    }
}

// ANSI bytes of Unicode values through a code page; none without it.
void ansiOfUnicode(const char* codePage, const std::vector<int>& unicode, std::string& ansi)
{
    ansi.clear();
    zorCodePage* cp = globalRes()->getCodePage(codePage);
    if (cp == nullptr || unicode.empty())
        return;
    unsigned char* out = nullptr;
    unsigned short n = 0;
    const size_t count = std::min<size_t>(unicode.size(), 0xFFFF);
    cp->mapUnicodeToASCII(unicode.data(), static_cast<unsigned short>(count), &out, &n);
    if (out != nullptr)
        ansi.assign(reinterpret_cast<char*>(out), n);
    delete[] out;
    // A character the code page's file does not map (or a code page
    // without file) keeps its Windows ANSI byte, so that the text stays
    // whole; a look-alike or '?' when it has none.
    for (size_t i = 0; i < ansi.size(); ++i)
        if (ansi[i] == '\0') {
            const unsigned char b = winAnsiByte(unicode[i]);
            ansi[i] = b != 0 ? static_cast<char>(b) : ansiStandIn(unicode[i]);
        }
}

// The text of a string as the reader maps its codes (its ToUnicode map,
// else its heuristics over the glyph names); false, and nothing changed,
// when a code has no value.
bool unicodeOfReader(const zorShownChars& chars, std::vector<int>& unicode, std::string& ansi)
{
    if (chars.unicodes.empty())
        return false;
    for (unsigned int u : chars.unicodes)
        if (u == 0)
            return false;
    std::vector<int> values(chars.unicodes.begin(), chars.unicodes.end());
    std::string bytes;
    ansiOfUnicode("WinAnsi", values, bytes);
    if (bytes.size() != values.size())
        return false;
    unicode.swap(values);
    ansi.swap(bytes);
    return true;
}

// White space other than the blank itself: the C0 tab and line ends, the
// next-line control, and the typographic spaces of General Punctuation and
// CJK. The no-break space stays itself (Windows ANSI has it).
bool isBlankCodePoint(int u)
{
    return (u >= 0x09 && u <= 0x0D) || u == 0x85 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x205F || u == 0x3000;
}

// The letters of a ligature, by its Unicode value or its glyph name; null
// for other characters.
const char* ligatureLetters(unsigned int unicode, const char* name)
{
    static const char* const byValue[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (unicode >= 0xFB00 && unicode <= 0xFB06)
        return byValue[unicode - 0xFB00];
    // Every name below begins with "f" or "u".
    if (name == nullptr || (name[0] != 'f' && name[0] != 'u'))
        return nullptr;
    static const struct {
        const char* name;
        const char* letters;
    } byName[] = {{"ff", "ff"},     {"fi", "fi"},       {"fl", "fl"},       {"ffi", "ffi"},   {"ffl", "ffl"},
                  {"f_f", "ff"},    {"f_i", "fi"},      {"f_l", "fl"},      {"f_f_i", "ffi"}, {"f_f_l", "ffl"},
                  {"uniFB00", "ff"}, {"uniFB01", "fi"}, {"uniFB02", "fl"}, {"uniFB03", "ffi"}, {"uniFB04", "ffl"}};
    for (const auto& l : byName)
        if (std::strcmp(name, l.name) == 0)
            return l.letters;
    return nullptr;
}

// The text a reader extracts from a string whose converted text has one
// byte a character, into reading: ligatures spelled out, the further
// Unicode values of a character added after it, and a blank at each word
// gap the spacing sets (before the characters words.breaks names), without
// the blanks that read as nothing (words.dropped). differs tells whether it
// differs from the converted text; spelled receives each character that
// reads as other letters than its converted byte, with those letters;
// readingAt where each character's letters start in the text, and its
// length last. The lists are emptied first, keeping their room.
void readingTextOf(GfxFont* font, const zorShownChars& chars, const std::vector<int>& unicode,
                   const std::string& ansi, const zorReadersWords& words, bool& differs,
                   std::vector<std::pair<unsigned short, std::string>>& spelled, std::vector<int>& breakAt,
                   std::vector<int>& readingAt, std::string& reading)
{
    breakAt.clear();
    readingAt.clear();
    reading.clear();
    differs = false;
    spelled.clear();
    if (ansi.size() != chars.size())
        return;
    reading.reserve(chars.size() + words.breaks.size());
    readingAt.reserve(chars.size() + 1);
    const bool cid = font->isCIDFont();
    size_t more = 0, nextBreak = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        readingAt.push_back(static_cast<int>(reading.size()));
        if (i < words.dropped.size() && words.dropped[i]) {
            differs = true;
            continue;
        }
        // A gap that no blank fills reads as one.
        if (nextBreak < words.breaks.size() && words.breaks[nextBreak] == i) {
            ++nextBreak;
            breakAt.push_back(static_cast<int>(reading.size()));
            reading += ' ';
            differs = true;
        }
        const size_t start = reading.size();
        const unsigned int value = i < unicode.size() ? static_cast<unsigned int>(unicode[i]) : chars.unicodes[i];
        const char* name = cid ? nullptr
                               : static_cast<Gfx8BitFont*>(font)->getCharName(
                                                   static_cast<int>(chars.charIDs[i] & 0xFF));
        const char* letters = ligatureLetters(value, name);
        bool extra = more < chars.moreUnicodes.size() && chars.moreUnicodes[more].first == i;
        if (letters != nullptr && !extra) {
            reading += letters;
            differs = true;
        } else if (ansi[i] != '\0') {
            reading += ansi[i];
        } else if (extra) {
            // A character whose first value has no byte: its letters come
            // from all of its values.
            const unsigned char b = winAnsiByte(static_cast<int>(value));
            if (b != 0)
                reading += static_cast<char>(b);
            differs = true;
        }
        for (; more < chars.moreUnicodes.size() && chars.moreUnicodes[more].first == i; ++more) {
            const unsigned char b = winAnsiByte(static_cast<int>(chars.moreUnicodes[more].second));
            if (b != 0) {
                reading += static_cast<char>(b);
                differs = true;
            }
        }
        if (reading.size() != start + 1 || reading[start] != ansi[i])
            spelled.emplace_back(static_cast<unsigned short>(std::min<size_t>(i, 0xFFFF)), reading.substr(start));
    }
    readingAt.push_back(static_cast<int>(reading.size()));
}

bool encodingFileExists(const char* codePage)
{
    zorCodePage* cp = globalRes()->getCodePage(codePage);
    return cp != nullptr && cp->getMapFileName() != nullptr && cp->getMapFileName()[0] != '\0';
}

} // namespace

bool zorIPSOutputDev::unicodeANSIText(GfxFont* font, zorAFPFont* afpFont, zorPDFTextFont& info, const GooString* s,
                                      const zorShownChars& chars, std::vector<int>& unicode, std::string& ansi)
{
    const bool named = unicodeANSIOfGlyphNames(font, afpFont, info, s, chars, unicode, ansi);
    if (named && (!ansi.empty() || chars.size() == 0))
        return true;
    // Names no code page here holds (Symbol and Dingbats glyphs, a font's
    // own names), a CID font without a map or an encoding of no known kind:
    // the text is what the reader makes of the codes (the font's ToUnicode
    // map, else its table of glyph names), as a PDF reader gives it. The
    // outputs that draw glyphs still draw this text from the page.
    std::vector<int> values;
    std::string bytes;
    if (!unicodeOfReader(chars, values, bytes))
        return named;
    unicode.swap(values);
    ansi.swap(bytes);
    info.readersText = true;
    if (logStream != nullptr && logMask == LOG_ALL)
        logStream->log("Glyph names of the text not known here: its text is the reader's map of its codes\n");
    // Raster output draws such text from the page, as the rasteriser
    // draws it: the Symbol and Dingbats sets have substitutes of their own
    // there, and an embedded program its own glyphs. Elsewhere a font that
    // embeds no program is set in a substitute: its text stays text (AFP
    // output writes it as text, in a font that holds its letters).
    Ref program;
    return named || (!rasterOutput(settings()) && !font->getEmbeddedFontID(&program));
}

bool zorIPSOutputDev::unicodeANSIOfGlyphNames(GfxFont* font, zorAFPFont* afpFont, zorPDFTextFont& info,
                                              const GooString* s, const zorShownChars& chars,
                                              std::vector<int>& unicode, std::string& ansi)
{
    const char* encoding = info.encoding.c_str();
    const bool custom = info.flags.customEncoding;
    const bool standard = info.standardEncoding;
    const bool all = logStream != nullptr && logMask == LOG_ALL;
    const char* namesPage = standard ? encoding : "nostdencoding";
    // The names of the string's codes and their copies, in lists that keep
    // their room from string to string.
    std::vector<std::string>& owned = shownNameCopies;
    std::vector<char*>& names = shownNames;
    owned.clear();
    names.clear();
    // Glyph names of the string's codes, one a byte, as nameOf gives them
    // (null for a code without name).
    auto namesOfBytes = [&](auto nameOf) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s->c_str());
        owned.assign(s->getLength(), std::string());
        names.assign(s->getLength(), nullptr);
        for (int i = 0; i < s->getLength(); ++i) {
            const char* n = nameOf(bytes[i]);
            if (n != nullptr) {
                owned[i] = n;
                names[i] = &owned[i][0];
            }
        }
    };
    // Bitmap fonts name their glyphs by code (pdfTeX's /a97 and /a115, and
    // the copies Ghostscript and the optimisers make of them): no code page
    // holds such names, and the reader's map of the codes gives their text.
    auto bitmapFontText = [&]() {
        if (font->getType() != fontType3 || !unicodeOfReader(chars, unicode, ansi))
            return false;
        if (all)
            logStream->log("Glyph names of Type 3 font without a character: its text is read by their codes\n");
        return true;
    };
    // The font's own encoding names.
    auto encodingNames = [&]() {
        namesOfBytes([&](unsigned char code) -> const char* {
            return font->isCIDFont() ? nullptr : static_cast<Gfx8BitFont*>(font)->getCharName(code);
        });
    };
    if (!font->isCIDFont() && custom && !info.flags.unicodeTable && info.flags.nonStdGlyphs) {
        if (!encodingFileExists(namesPage)) {
            if (all)
                logStream->log("Mapping file for \"%s\" does not exist, rasterizing the text\n", namesPage);
            return bitmapFontText();
        }
        encodingNames();
        const int mapped = unicodeANSIOfNames(namesPage, names, unicode, ansi);
        if (mapped < s->getLength()) {
            if (bitmapFontText())
                return true;
            if (all)
                logStream->log("\nUnicode table not present. Non standard glyphnames used in text are not found in "
                               "mapping file for encoding(%s), rasterizing the text >%s<\n",
                               namesPage, ansi.c_str());
            return false;
        }
        return true;
    }
    if (info.unicodeTable) {
        unicode.assign(chars.unicodes.begin(), chars.unicodes.end());
        // A font that maps its blank to a tab, a line end or one of the
        // typographic spaces (Qt's PDFs map theirs to U+0009) shows a blank.
        for (int& u : unicode)
            if (isBlankCodePoint(u))
                u = ' ';
        const char* page = "WinAnsi";
        if (!custom && (zorSameText(encoding, "Symbol") || zorSameText(encoding, "zapfDingbats")))
            page = encoding;
        else if (!custom && !standard && !isCIDIdentityEncoding(encoding) && !zorSameText(encoding, "Built-in") &&
                 font->getType() != fontType3 && !(font->isCIDFont() && *encoding != '\0')) {
            page = "nostdencoding";
            if (pdfInfo())
                logStream->log("Warning! Unknown Encoding Type\n");
        }
        ansiOfUnicode(page, unicode, ansi);
        return true;
    }
    if (font->isCIDFont()) {
        // Without a Unicode map a CID is its own glyph name, in hexadecimal.
        owned.assign(chars.size(), std::string());
        names.assign(chars.size(), nullptr);
        char hex[16];
        for (size_t i = 0; i < chars.size(); ++i) {
            std::snprintf(hex, sizeof hex, "%04X", chars.charIDs[i]);
            owned[i] = hex;
            names[i] = &owned[i][0];
        }
        unicodeANSIOfNames(namesPage, names, unicode, ansi);
        return false;
    }
    if (!custom && !standard && !zorSameText(encoding, "Built-in") && font->getType() != fontType3) {
        if (pdfInfo())
            logStream->log("Warning! Unknown Encoding Type\n");
        return true;
    }
    const GfxFontType type = font->getType();
    if (!custom && !standard && (type == fontTrueType || type == fontTrueTypeOT)) {
        // A TrueType font's built-in encoding is its own character map: the
        // names come from its font file.
        if (!info.builtInNamesRead) {
            info.builtInNamesRead = true;
            // Text output looks for the file only here, where its names are
            // read; the other outputs did at the page's start.
            if (afpFont != nullptr && !drawsFromFontFiles() && fontFileOf(afpFont) == nullptr)
                prepareFontFile(font, afpFont);
            charNamesFromFreeType(afpFont != nullptr ? fontFileOf(afpFont) : nullptr, info.builtInNames);
        }
        if (info.builtInNames.empty())
            return false;
        namesOfBytes([&](unsigned char code) -> const char* {
            const std::string& name = info.builtInNames[code];
            return name.empty() ? nullptr : name.c_str();
        });
    } else if (!custom && !standard && type == fontType3 && !zorSameText(encoding, "Built-in")) {
        // A Type 3 font's codes are named by the code page its glyphs were
        // mapped into; without that code page they have no names.
        zorCodePage* mappedPage = afpFont != nullptr ? afpFont->getMappedCodePage() : nullptr;
        namesOfBytes([&](unsigned char code) -> const char* {
            return mappedPage != nullptr ? mappedPage->getCharName(code) : nullptr;
        });
    } else {
        encodingNames();
    }
    const int mapped = unicodeANSIOfNames(namesPage, names, unicode, ansi);
    return mapped >= static_cast<int>(names.size()) || bitmapFontText();
}

// ================================================================ word gaps

namespace {

// Readers part the glyphs of a line into words as pdftotext does: at blank
// characters, at a gap wider than a tenth of the font size, and where the
// font size changes; two words parted so read with a blank between
// them only where the gap between their glyphs is at least three
// hundredths of the font size (a blank that spacing cancels reads as
// nothing).
const double WORD_GAP = 0.1;
// Points a baseline moves by that part two words.
const double BASELINE_MOVE = 0.5;
const double BLANK_GAP = 0.03;
// A letter-spaced line's glyphs are one word below this many times its
// narrowest gap, and never at this share of the font size or more.
const double LETTER_SPACED_JOIN = 1.3;
const double LETTER_SPACED_MOST = 0.4;
// A gap of this many times the font size parts a line into stretches that
// are judged on their own.
const double LETTER_SPACED_APART = 1.0;
// Runs further apart on their line, or further back, than this many font
// sizes are placed by their positions alone: columns, tab stops, text set
// over text. A run set back by just half its size (a kern of 500
// thousandths) still goes on its word, as pdftotext joins it.
const double FAR_ALONG = 4.0;
const double FAR_BACK = 0.5;
// Baselines no further apart than this share of the font size are one
// line, as pdftotext reads them: a footnote number raised half the size of
// its word stays with it.
const double SAME_BASELINE = 0.5;

bool isReadersBlank(unsigned int u) { return u == ' ' || u == 0xA0 || isBlankCodePoint(static_cast<int>(u)); }

// A matrix entry back on the page's own grid: the sums of decimal
// operands land a bit beside the value those operands make.
double onDecimalGrid(double v)
{
    const double grid = std::round(v * 1e6) / 1e6;
    return std::isfinite(grid) && std::fabs(grid - v) <= 1e-9 * std::max(1.0, std::fabs(v)) ? grid : v;
}

// A string's glyphs as readers of PDFs place them: on the page at 72 units
// an inch, each from where the glyph before left the text point, its end
// its own advance past its start (without the spacing after it). Lines set
// with character spacing and scaling (1.5 points at 80 % apart at 12
// points) leave gaps of just a tenth of the font size, which part words or
// not by the last bits of these sums: they are taken as readers take them.
class ReadersPen
{
public:
    // scale: device units per point of the page.
    ReadersPen(GfxState* state, double scale)
    {
        const double* ctm = state->getCTM();
        for (int i = 0; i < 6; ++i)
            c[i] = onDecimalGrid(ctm[i] / scale);
        const double* tm = state->getTextMat();
        std::memcpy(t, tm, 4 * sizeof(double));
        size = state->getFontSize();
        scaling = state->getHorizScaling();
        charSpace = state->getCharSpace();
        wordSpace = state->getWordSpace();
        riseX = t[0] * 0 + t[2] * state->getRise();
        riseY = t[1] * 0 + t[3] * state->getRise();
        curX = state->getCurX();
        curY = state->getCurY();
        // The baseline's axis and direction on the page, as readers turn
        // words: from the font's matrix on the page.
        const double m0 = (t[0] * c[0] + t[1] * c[2]) * size, m1 = (t[0] * c[1] + t[1] * c[3]) * size;
        const double m2 = (t[2] * c[0] + t[3] * c[2]) * size, m3 = (t[2] * c[1] + t[3] * c[3]) * size;
        if (std::fabs(m0 * m3) > std::fabs(m1 * m2))
            rot = m0 > 0 || m3 < 0 ? 0 : 2;
        else
            rot = m2 > 0 ? 1 : 3;
        const double x1 = t[2] * size, y1 = t[3] * size;
        const double x2 = c[0] * x1 + c[2] * y1, y2 = c[1] * x1 + c[3] * y1;
        fontSize = std::sqrt(x2 * x2 + y2 * y2);
        // Glyphs that advance against the way the words are read (text
        // mirrored by its matrix or its scaling) stand in reading order
        // from their last to their first: the gap between two is measured
        // from the start of the one before to the end of the next.
        const double advanceX = (t[0] * c[0] + t[1] * c[2]) * size * scaling;
        const double advanceY = (t[0] * c[1] + t[1] * c[3]) * size * scaling;
        const double forward = rot == 0 ? advanceX : rot == 2 ? -advanceX : rot == 1 ? advanceY : -advanceY;
        backward = forward < 0;
    }
    // The next glyph (its advance per unit of font size, its code, whether
    // word spacing widens it): where it starts and ends along the baseline.
    void place(double advance, unsigned int code, bool spacedByWords, double* from, double* to)
    {
        double dx = advance * size + charSpace;
        if (spacedByWords)
            dx += wordSpace;
        dx *= scaling;
        const double dy = 0;
        const double tdx = t[0] * dx + t[2] * dy, tdy = t[1] * dx + t[3] * dy;
        const double x = c[0] * (curX + riseX) + c[2] * (curY + riseY) + c[4];
        const double y = c[1] * (curX + riseX) + c[3] * (curY + riseY) + c[5];
        double spacing = charSpace;
        if (code == 0x20)
            spacing += wordSpace;
        const double sx = t[0] * (spacing * scaling) + t[2] * 0, sy = t[1] * (spacing * scaling) + t[3] * 0;
        const double ownX = tdx - sx, ownY = tdy - sy;
        const double w = c[0] * ownX + c[2] * ownY, h = c[1] * ownX + c[3] * ownY;
        const bool across = rot == 1 || rot == 3;
        *from = across ? y : x;
        *to = across ? y + h : x + w;
        curX += tdx;
        curY += tdy;
    }
    // The gap from the end of one glyph to the start of the next.
    double gap(double end, double start) const
    {
        const double g = rot < 2 ? start - end : end - start;
        return backward ? -g : g;
    }
    // The font size on the readers' page.
    double fontSize = 0;
    // Which way the baseline runs on the readers' page: gaps measured on
    // pens of one way compare.
    int way() const { return rot * 2 + (backward ? 1 : 0); }
    // The pen set where the readers' glyphs left it (x, y), moved on by the
    // move of the text point from there, taken at its decimal value.
    void goOnFrom(double x, double y)
    {
        curX = x + onDecimalGrid(curX - x);
        curY = y + onDecimalGrid(curY - y);
    }
    double penX() const { return curX; }
    double penY() const { return curY; }

private:
    double c[6] = {}, t[4] = {};
    double size = 0, scaling = 1, charSpace = 0, wordSpace = 0, riseX = 0, riseY = 0, curX = 0, curY = 0;
    int rot = 0;
    bool backward = false;
};

// Text without the blanks it ends with.
std::string withoutTrailingBlanks(const char* text)
{
    std::string out = text != nullptr ? text : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The text a reader extracts from a run: its reading text, else its
// converted text.
std::string readingOf(const zorTextObject* text)
{
    const char* reading = text->getReadingText() != nullptr ? text->getReadingText()
                                                            : reinterpret_cast<const char*>(text->getText());
    return reading != nullptr ? reading : "";
}

} // namespace

zorTextObject::Seam zorIPSOutputDev::judgeWordGaps(GfxState* state, GfxFont* font, const zorShownChars& chars,
                                                   const std::vector<int>& unicode, zorReadersWords& words)
{
    // Emptied, keeping the room of the lists that stay here.
    words.breaks.clear();
    words.dropped.clear();
    words.wordStarts.clear();
    words.places.clear();
    words.pieces.clear();
    words.glyphStarts.clear();
    const size_t n = chars.size();
    words.dropped.assign(n, 0);
    // An empty string shows nothing (cairo opens a TJ array with one to
    // move before its first glyph): the line is judged on from the glyph
    // before it.
    if (n == 0)
        return zorTextObject::SEAM_UNJUDGED;
    const double fontSize = state->getTransformedFontSize();
    // The device length of one unit of text space along the baseline.
    double ux, uy, dx, dy;
    state->textTransformDelta(1, 0, &ux, &uy);
    state->transformDelta(ux, uy, &dx, &dy);
    const double unit = std::hypot(dx, dy);
    if (font->getWMode() == 1 || !(unit > 0) || !(fontSize > 0) || !std::isfinite(unit) ||
        !std::isfinite(fontSize) || chars.advances.size() != n) {
        endLetterSpacedLine();
        lastShown = ShownEnd();
        return zorTextObject::SEAM_UNJUDGED;
    }
    auto blank = [&](size_t i) {
        const unsigned int u = i < unicode.size() ? static_cast<unsigned int>(unicode[i]) : chars.unicodes[i];
        return isReadersBlank(u);
    };
    double x, y;
    shownPoint(state, &x, &y);
    // A negative size or scaling sets the glyphs back along the text
    // matrix's axis: the baseline runs the other way, as the outputs draw
    // it, and the places along it count that way.
    const double flip = (state->getFontSize() < 0) != (state->getHorizScaling() < 0) ? -1 : 1;
    dx *= flip;
    dy *= flip;
    const double dirX = dx / unit, dirY = dy / unit;
    // Where each glyph starts and where its own width ends, along the
    // baseline in text space.
    const double size = std::fabs(state->getFontSize()), scaling = std::fabs(state->getHorizScaling());
    const double spacing = state->getFontSize() < 0 ? -1 : 1;
    const double charSpace = state->getCharSpace() * spacing, wordSpace = state->getWordSpace() * spacing;
    double at = 0, end = 0;
    ReadersPen pen(state, pageScale);
    // Strings of one TJ array or one line go on where the readers' glyphs
    // left their pen, by the moves between them.
    if (lastShown.valid && lastShown.moves == shownMoves && lastShown.readersWay == pen.way())
        pen.goOnFrom(lastShown.readersCurX, lastShown.readersCurY);
    double readersEnd = 0;
    long glyphBefore = -1;
    size_t firstBlank = 0;
    bool blanksBefore = false;
    zorTextObject::Seam seam = zorTextObject::SEAM_UNJUDGED;
    words.glyphStarts.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double width = chars.advances[i] * size * scaling;
        words.glyphStarts.push_back(static_cast<float>(at * unit));
        double readersFrom = 0, readersTo = 0;
        pen.place(chars.advances[i], chars.charIDs[i], chars.spacedByWords[i], &readersFrom, &readersTo);
        if (blank(i)) {
            if (!blanksBefore)
                firstBlank = i;
            blanksBefore = true;
        } else {
            bool readerBlank = true;
            zorReadersWords::Piece piece = {0, false, true, -1};
            if (glyphBefore >= 0) {
                const double gap = (at - end) * unit;
                // Letters set apart one by one are judged with their whole
                // line (endLetterSpacedLine): Ghostscript sets word gaps of
                // a justified line as character spacing inside a string.
                // A glyph set back over the one before it further than
                // runs are (a radical's bar drawn back over its sign) starts
                // a word, as a run set so far back does.
                const double readersGap = pen.gap(readersEnd, readersFrom);
                readerBlank = readersGap > WORD_GAP * pen.fontSize ||
                              readersGap < -FAR_BACK * pen.fontSize * (1 + 1e-6) ||
                              (blanksBefore && readersGap >= BLANK_GAP * pen.fontSize);
                const auto index = static_cast<unsigned short>(std::min<size_t>(i, 0xFFFF));
                if (readerBlank && !blanksBefore)
                    words.breaks.push_back(index);
                if (readerBlank)
                    words.wordStarts.push_back(index);
                const int parting = readerBlank && !blanksBefore ? static_cast<int>(words.breaks.size()) - 1 : -1;
                piece = {gap, blanksBefore, true, parting};
            } else {
                const bool blanksAfter = lastShown.valid && lastShown.blanksAfter;
                double along = 0;
                // A gap of just a tenth of the size between two strings
                // parts the word or not by the last bits of the readers'
                // sums, as inside a string.
                const double readersGap = lastShown.valid && lastShown.readersWay == pen.way()
                                              ? pen.gap(lastShown.readersEnd, readersFrom)
                                              : NAN;
                seam = seamTo(x + dx * at, y + dy * at, dirX, dirY, fontSize, blanksBefore, readersGap, pen.fontSize,
                              &along);
                readerBlank = seam != zorTextObject::SEAM_JOINED;
                piece = {along, blanksBefore || blanksAfter, true, -1};
            }
            if (blanksBefore && !readerBlank)
                for (size_t k = firstBlank; k < i; ++k)
                    words.dropped[k] = 1;
            // The run's first glyph starts its first word, whatever joins
            // it to the run before.
            if (n < 0xFFFF) {
                const auto to = static_cast<float>((at + width) * unit);
                if (glyphBefore < 0 || readerBlank) {
                    words.places.push_back({static_cast<unsigned short>(i), static_cast<unsigned short>(i + 1),
                                            static_cast<float>(at * unit), to});
                    words.pieces.push_back(piece);
                } else {
                    words.places.back() = {words.places.back().first, static_cast<unsigned short>(i + 1),
                                           words.places.back().from, to};
                    words.pieces.back().single = false;
                }
            }
            glyphBefore = static_cast<long>(i);
            blanksBefore = false;
            end = at + width;
            readersEnd = readersTo;
        }
        at += (chars.advances[i] * size + charSpace + (chars.spacedByWords[i] ? wordSpace : 0)) * scaling;
    }
    if (glyphBefore < 0) {
        // Blanks alone: the glyph before them stays the one to measure from.
        if (lastShown.valid)
            lastShown.blanksAfter = true;
        return zorTextObject::SEAM_UNJUDGED;
    }
    lastShown.valid = true;
    lastShown.x = x + dx * end;
    lastShown.y = y + dy * end;
    lastShown.dirX = dirX;
    lastShown.dirY = dirY;
    lastShown.size = fontSize;
    lastShown.blanksAfter = blanksBefore;
    lastShown.readersEnd = readersEnd;
    lastShown.readersWay = pen.way();
    lastShown.readersCurX = pen.penX();
    lastShown.readersCurY = pen.penY();
    lastShown.moves = shownMoves;
    return seam;
}

zorTextObject::Seam zorIPSOutputDev::seamTo(double x, double y, double dirX, double dirY, double fontSize,
                                            bool blanksBefore, double readersGap, double readersSize,
                                            double* alongOut)
{
    if (!lastShown.valid || dirX * lastShown.dirX + dirY * lastShown.dirY < 0.99)
        return zorTextObject::SEAM_UNJUDGED;
    const double along = (x - lastShown.x) * dirX + (y - lastShown.y) * dirY;
    *alongOut = along;
    const double across = std::fabs((x - lastShown.x) * -dirY + (y - lastShown.y) * dirX);
    const double before = lastShown.size;
    // A glyph set lower or higher in a larger size (groff's caret, a
    // 12-point sign lowered among 10-point words) is on the line as much
    // as the line's next word is on its own: the larger size measures.
    if (across > SAME_BASELINE * std::max(before, fontSize) * (1 + 1e-9) || along < -FAR_BACK * before * (1 + 1e-6) ||
        along >= FAR_ALONG * before)
        return zorTextObject::SEAM_UNJUDGED;
    const bool sameSize = std::fabs(before - fontSize) < 0.01 * fontSize;
    // A baseline moved by more than half a point parts words too, whatever
    // the size: a letter raised a little further than the gap before it is
    // a word of its own (under three hundredths of the size it still
    // reads joined).
    const bool moved = across > BASELINE_MOVE * pageScale;
    const bool wide = std::isnan(readersGap) ? along > WORD_GAP * before : readersGap > WORD_GAP * readersSize;
    const bool parted = !sameSize || moved || blanksBefore || lastShown.blanksAfter || wide;
    const zorTextObject::Seam seam =
        parted && along >= BLANK_GAP * before ? zorTextObject::SEAM_BLANK : zorTextObject::SEAM_JOINED;
    // Blanks the run before ends with that read as nothing go.
    if (seam == zorTextObject::SEAM_JOINED && lastShown.blanksAfter && lastShown.text != nullptr) {
        zorTextObject* before = lastShown.text;
        before->setReadingText(withoutTrailingBlanks(readingOf(before).c_str()).c_str());
    }
    return seam;
}

void zorIPSOutputDev::endLetterSpacedLine(bool forget)
{
    // The line judged now; the pieces' list keeps its room.
    judgedLine.clear();
    judgedLine.swap(linePieces);
    const std::vector<LinePiece>& line = judgedLine;
    if (forget || line.size() < 2)
        return;
    // A gap of a font size or more parts a line into stretches that readers
    // take as lines of their own (the words of a heading set far apart, a
    // manual's letters set apart before the column of their description),
    // each judged by its own letter spacing.
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t from = 0;
    for (size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && !(line[i].gap >= LETTER_SPACED_APART * line[i].size))
            continue;
        stretches.emplace_back(from, i);
        from = i;
    }
    // From the last stretch: joining moves the places and offsets of what
    // follows in the same run, and a run can span several stretches.
    for (auto it = stretches.rbegin(); it != stretches.rend(); ++it)
        joinLetterSpaced(line, it->first, it->second);
}

void zorIPSOutputDev::joinLetterSpaced(const std::vector<LinePiece>& line, size_t from, size_t to)
{
    if (to - from < 2)
        return;
    // Every word one glyph: letters set apart one by one, by spacing or by
    // blanks ("g G", "x = a + b"). Readers judge such a line whole: its
    // glyphs are one word below 1.3 times the line's narrowest gap (and
    // never at 0.4 of its first glyph's size or more), so two letters set
    // apart are one word as well. Sizes may differ along it: a
    // subscript set after a sum sign and its letter, smaller and raised,
    // is a letter of its word.
    const double size = line[from].size;
    double narrowest = -1;
    for (size_t i = from; i < to; ++i) {
        if (!line[i].single)
            return;
        if (i > from)
            narrowest = narrowest < 0 ? line[i].gap : std::min(narrowest, line[i].gap);
    }
    if (!(narrowest > 0))
        return;
    const double joinBelow = std::min(LETTER_SPACED_JOIN * narrowest, LETTER_SPACED_MOST * size);
    // The words of each run that go on from the word before it.
    std::vector<std::pair<zorTextObject*, std::vector<const LinePiece*>>> joined;
    for (size_t i = from + 1; i < to; ++i) {
        const LinePiece& p = line[i];
        if (!(p.gap < joinBelow) || (p.blanks && p.blanksFrom < 0))
            continue;
        if (p.place == 0) {
            p.text->setSeamBefore(zorTextObject::SEAM_JOINED);
            lettersJoined.push_back(p.text);
            // Blanks the run before ends with read as nothing.
            zorTextObject* before = line[i - 1].text;
            if (p.blanks && before != p.text) {
                const std::string reading = readingOf(before);
                const std::string kept = withoutTrailingBlanks(reading.c_str());
                if (kept != reading)
                    before->setReadingText(kept.c_str());
            }
            if (p.blanksTo <= p.blanksFrom)
                continue;
        }
        if (joined.empty() || joined.back().first != p.text)
            joined.emplace_back(p.text, std::vector<const LinePiece*>());
        joined.back().second.push_back(&p);
    }
    // Each run in one pass over its words and its reading, however many of
    // its letters join.
    for (const auto& run : joined) {
        zorTextObject* text = run.first;
        const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
        const bool ownReading = text->getReadingText() != nullptr;
        const std::string reading = readingOf(text);
        // The words that go on from the word before, and the stretches of the
        // reading that go: the blank a gap put there, or the blanks between
        // two letters, which read as nothing (each letter keeps its place,
        // where the page draws it).
        std::vector<bool> goesOn(placed.size(), false);
        std::vector<std::pair<size_t, size_t>> cuts;
        bool blanksGone = false;
        for (const LinePiece* piece : run.second) {
            const LinePiece& p = *piece;
            if (p.blanks) {
                const auto at = static_cast<size_t>(p.blanksFrom), end = static_cast<size_t>(p.blanksTo);
                if (end <= reading.size() && reading.find_first_not_of(' ', at) >= end) {
                    cuts.emplace_back(at, end);
                    blanksGone = true;
                }
                continue;
            }
            if (p.place == 0 || p.place >= placed.size())
                continue;
            goesOn[p.place] = true;
            const auto blank = static_cast<size_t>(p.readingBlank);
            if (p.readingBlank >= 0 && blank < reading.size() && reading[blank] == ' ')
                cuts.emplace_back(blank, blank + 1);
        }
        std::vector<zorTextObject::PlacedWord> places;
        places.reserve(placed.size());
        std::vector<unsigned short> joinedStarts;
        for (size_t k = 0; k < placed.size(); ++k) {
            if (!goesOn[k] || places.empty()) {
                places.push_back(placed[k]);
                continue;
            }
            places.back().end = placed[k].end;
            places.back().to = placed[k].to;
            joinedStarts.push_back(placed[k].first);
        }
        std::sort(joinedStarts.begin(), joinedStarts.end());
        std::vector<unsigned short> starts = text->getWordBreaks();
        starts.erase(std::remove_if(starts.begin(), starts.end(),
                                    [&](unsigned short s) {
                                        return std::binary_search(joinedStarts.begin(), joinedStarts.end(), s);
                                    }),
                     starts.end());
        std::sort(cuts.begin(), cuts.end());
        std::string kept;
        kept.reserve(reading.size());
        size_t from = 0;
        for (const auto& cut : cuts) {
            if (cut.first < from)
                continue;
            kept.append(reading, from, cut.first - from);
            from = cut.second;
        }
        kept.append(reading, std::min(from, reading.size()), std::string::npos);
        text->setPlacedWords(std::move(places));
        text->setWordBreaks(std::move(starts));
        if (ownReading || blanksGone)
            text->setReadingText(kept.c_str());
    }
}

namespace {

// Words whose baselines lie within this share of the first one's font size
// are on one line for readers.
const double LINE_BASELINES = 0.5;
// A word set back over the one before it by more than this share of its
// font size overlaps it.
const double WORDS_OVERLAP = 0.01;
// The most words of a page kept for judging its lines: a page's cost stays
// bounded.
const size_t PAGE_WORDS_MOST = 1 << 18;

} // namespace

void zorIPSOutputDev::keepPageWords(GfxState* state, zorTextObject* text, double x, double y,
                                    const zorReadersWords& words)
{
    const int ordinal = pageRuns++;
    double ux, uy, dx, dy;
    state->textTransformDelta(1, 0, &ux, &uy);
    state->transformDelta(ux, uy, &dx, &dy);
    const double unit = std::hypot(dx, dy);
    const double size = state->getTransformedFontSize();
    // Upright runs only: the lines of the page's own direction.
    if (!(unit > 0) || !std::isfinite(unit) || dx / unit < 0.999 || !(size > 0) || !std::isfinite(size) ||
        !std::isfinite(x) || !std::isfinite(y) || pageWords.size() + words.places.size() > PAGE_WORDS_MOST)
        return;
    for (const zorTextObject::PlacedWord& place : words.places) {
        const bool single = place.end == place.first + 1;
        pageWords.push_back({text, x + place.from, x + place.to, y, size, ordinal, single,
                             single && words.places.size() == 1, &place == &words.places.front()});
    }
}

void zorIPSOutputDev::joinLettersBesidePieces(bool forget)
{
    std::vector<PageWord>& words = pageWords;
    pageRuns = 0;
    if (forget || words.size() < 2) {
        words.clear();
        lettersJoined.clear();
        return;
    }
    std::sort(lettersJoined.begin(), lettersJoined.end());
    std::stable_sort(words.begin(), words.end(),
                     [](const PageWord& a, const PageWord& b) { return a.baseline < b.baseline; });
    std::vector<const PageWord*> line;
    for (size_t from = 0; from < words.size();) {
        size_t to = from + 1;
        while (to < words.size() && words[to].baseline - words[from].baseline <= LINE_BASELINES * words[from].size)
            ++to;
        line.clear();
        for (size_t i = from; i < to; ++i)
            line.push_back(&words[i]);
        from = to;
        std::stable_sort(line.begin(), line.end(),
                         [](const PageWord* a, const PageWord* b) { return a->from < b->from; });
        // Stretches a font size apart are judged on their own, as readers
        // take them for lines of their own.
        for (size_t start = 0; start < line.size();) {
            size_t end = start + 1;
            while (end < line.size() && line[end]->from - line[end - 1]->to < LETTER_SPACED_APART * line[end]->size)
                ++end;
            // Every word one glyph: such a line is judged whole, its glyphs
            // one word below 1.3 times its narrowest gap (and below 0.4 of
            // its first glyph's size), as the letters of a letter-spaced
            // line are.
            double narrowest = -1;
            bool singles = end - start >= 2;
            for (size_t i = start; i < end && singles; ++i) {
                singles = line[i]->single;
                if (i > start) {
                    const double gap = line[i]->from - line[i - 1]->to;
                    narrowest = narrowest < 0 ? gap : std::min(narrowest, gap);
                }
            }
            auto overlaps = [&](size_t i) {
                return line[i]->from - line[i - 1]->to < -WORDS_OVERLAP * line[i]->size;
            };
            if (!singles) {
                // A run joined to the glyph before it as a letter of a
                // letter-spaced line, though a word of several glyphs stands
                // before it on the page (drawn before a line of other
                // glyphs): its gap is judged as any word gap of such a line.
                // Words set over each other between the two (a radical's bar
                // over its letters) leave it to the order they were drawn
                // in. Whether such a word stands before is carried along the
                // line, so that a line of many letters costs a step a word.
                bool wordBefore = false;
                for (size_t i = start + 1; i < end; ++i) {
                    const PageWord& w = *line[i];
                    wordBefore = !overlaps(i) && (!line[i - 1]->single || wordBefore);
                    if (!wordBefore || !w.first || !(w.from - line[i - 1]->to >= BLANK_GAP * line[start]->size) ||
                        w.text->getSeamBefore() != zorTextObject::SEAM_JOINED ||
                        !std::binary_search(lettersJoined.begin(), lettersJoined.end(), w.text))
                        continue;
                    w.text->setSeamBefore(zorTextObject::SEAM_BLANK);
                }
            } else if (narrowest > 0) {
                const double joinBelow =
                    std::min(LETTER_SPACED_JOIN * narrowest, LETTER_SPACED_MOST * line[start]->size);
                for (size_t i = start + 1; i < end; ++i) {
                    const PageWord& left = *line[i - 1];
                    const PageWord& right = *line[i];
                    if (!(right.from - left.to < joinBelow) || !left.wholeRun || !right.wholeRun ||
                        left.text == right.text)
                        continue;
                    // The one drawn later is placed beside the other, when
                    // nothing else placed it already.
                    zorTextObject* later = right.ordinal > left.ordinal ? right.text : left.text;
                    if (later->getSeamBefore() != zorTextObject::SEAM_UNJUDGED)
                        continue;
                    const PageWord& other = later == right.text ? left : right;
                    const PageWord& self = later == right.text ? right : left;
                    unsigned char sides = later == right.text ? zorTextObject::JOINS_LEFT : zorTextObject::JOINS_RIGHT;
                    if (other.baseline < self.baseline)
                        sides |= zorTextObject::JOINS_ABOVE;
                    else if (other.baseline > self.baseline)
                        sides |= zorTextObject::JOINS_BELOW;
                    later->setJoinsAside(static_cast<unsigned char>(later->getJoinsAside() | sides));
                }
            }
            start = end;
        }
    }
    words.clear();
    lettersJoined.clear();
}

// ================================================================ drawString

// ================================================================ glyphs placed one by one

namespace {

// A glyph goes on from the glyphs held when it starts where their advances
// end within this share of the font size, on their baseline: far less than
// a gap readers part words at, and the glyphs of the joined run stand
// where the page placed them within it (makers that place every glyph
// round each advance to a small fraction of a pixel).
const double GLYPH_JOIN = 0.01;
// The most glyphs one run joins.
const size_t GLYPHS_JOINED_MOST = 512;

bool sameMatrix(const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Whether a one-glyph string decodes alike whatever bytes follow it: a
// CID font's one-byte string may be the start of a longer code.
bool decodesAlone(GfxFont* font, const GooString* s) { return !font->isCIDFont() || s->getLength() > 1; }

// The device step of a text-space advance along the baseline.
void deviceStep(GfxState* state, double advance, double* x, double* y)
{
    double ux = 0, uy = 0;
    state->textTransformDelta(advance, 0, &ux, &uy);
    state->transformDelta(ux, uy, x, y);
}

} // namespace

const zorIPSOutputDev::GlyphDecoding* zorIPSOutputDev::decodeGlyph(GfxState* state, const GooString* s)
{
    const int length = s->getLength();
    const std::shared_ptr<GfxFont>& font = state->getFont();
    if (length < 1 || length > 4 || !font)
        return nullptr;
    if (glyphDecodings.empty())
        glyphDecodings.resize(GLYPH_DECODINGS);
    const auto* b = reinterpret_cast<const unsigned char*>(s->c_str());
    unsigned int key = 0;
    for (int i = 0; i < length; ++i)
        key = (key << 8) | b[i];
    const auto fontBits = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(font.get()) >> 4);
    GlyphDecoding& kept = glyphDecodings[(key * 2654435761u + fontBits) & (GLYPH_DECODINGS - 1)];
    if (kept.font == font.get() && kept.key == key && kept.length == length)
        return &kept;
    GlyphDecoding made;
    CharCode code = 0;
    const Unicode* u = nullptr;
    double ox = 0, oy = 0;
    made.n = font->getNextChar(s->c_str(), length, &code, &u, &made.uLen, &made.dx, &made.dy, &ox, &oy);
    made.code = code;
    if (u == nullptr || made.uLen < 0)
        made.uLen = 0;
    if (made.uLen > 4)
        return nullptr;
    std::copy(u, u + made.uLen, made.u);
    made.font = font.get();
    made.key = key;
    made.length = length;
    if (std::find(decodedFonts.begin(), decodedFonts.end(), font) == decodedFonts.end()) {
        if (decodedFonts.size() >= DECODED_FONTS_MOST) {
            std::fill(glyphDecodings.begin(), glyphDecodings.end(), GlyphDecoding());
            decodedFonts.clear();
        }
        decodedFonts.push_back(font);
    }
    kept = made;
    return &kept;
}

bool zorIPSOutputDev::oneGlyph(GfxState* state, GfxFont* font, const GooString* s, zorShownChars& chars,
                               double* advance)
{
    CharCode code = 0;
    const Unicode* u = nullptr;
    int uLen = 0, n = 0;
    double dx = 0, dy = 0;
    const char* p = s->c_str();
    if (const GlyphDecoding* kept = font == state->getFont().get() ? decodeGlyph(state, s) : nullptr) {
        n = kept->n, code = kept->code, u = kept->u, uLen = kept->uLen, dx = kept->dx, dy = kept->dy;
    } else {
        double ox = 0, oy = 0;
        n = font->getNextChar(p, s->getLength(), &code, &u, &uLen, &dx, &dy, &ox, &oy);
    }
    if (n <= 0 || n != s->getLength())
        return false;
    // A ligature without an advance of its own advances by its letters'.
    if (dx == 0 && code < 256 && font->getWMode() == 0)
        dx = textFont(font).flags.ligatureWidths[code];
    const double wordSpace = n == 1 && *p == ' ' ? state->getWordSpace() : 0;
    *advance = (dx * state->getFontSize() + state->getCharSpace() + wordSpace) * state->getHorizScaling();
    xpdf_appendShownChar(font, chars, p, n, code, u, uLen, dx, dy);
    return true;
}

bool zorIPSOutputDev::holdGlyph(GfxState* state, GfxFont* font, const GooString* s, int ordinal)
{
    // Only text output reads runs without drawing their glyphs: the
    // outputs that draw them set a run's glyphs at its font's advances in
    // the run's size, where the page placed each of them.
    zorIni* ini = settings();
    if (ini == nullptr || ini->getOutputFormat() != zorIni::OUT_ASCII || heldApart >= HELD_APART_MOST)
        return false;
    // A baseline along the page's axes: text set at another angle is
    // read glyph by glyph, as the page places it.
    const double* tm = state->getTextMat();
    const double* ctm = state->getCTM();
    const double alongX = tm[0] * ctm[0] + tm[1] * ctm[2], alongY = tm[0] * ctm[1] + tm[1] * ctm[3];
    if ((alongX == 0) == (alongY == 0))
        return false;
    const int render = state->getRender();
    if (font->getType() == fontType3 || font->getWMode() == 1 || (render != 0 && render != 3) ||
        state->getFillColorSpace() == nullptr || state->getFillColorSpace()->getMode() == csPattern)
        return false;
    held.chars.clear();
    double advance = 0;
    if (!oneGlyph(state, font, s, held.chars, &advance))
        return false;
    double x = 0, y = 0, stepX = 0, stepY = 0;
    state->transform(state->getCurX(), state->getCurY(), &x, &y);
    deviceStep(state, advance, &stepX, &stepY);
    if (!std::isfinite(x + y + stepX + stepY))
        return false;
    // With its own path: a copy without shares the page's.
    held.state.reset(state->copy(true));
    held.bytes.assign(s->c_str(), static_cast<size_t>(s->getLength()));
    held.strings.clear();
    held.strings.push_back({ordinal, held.bytes.size()});
    held.charsAlike = decodesAlone(font, s);
    held.tolerance = GLYPH_JOIN * state->getTransformedFontSize();
    held.endX = x + stepX;
    held.endY = y + stepY;
    held.moves = textMoves;
    ++heldApart;
    return true;
}

bool zorIPSOutputDev::joinGlyph(GfxState* state, GfxFont* font, const GooString* s, int ordinal)
{
    GfxState* first = held.state.get();
    if (first == nullptr || held.strings.size() >= GLYPHS_JOINED_MOST || first->getFont().get() != font ||
        first->getFontSize() != state->getFontSize() || !sameMatrix(first->getTextMat(), state->getTextMat(), 4) ||
        !sameMatrix(first->getCTM(), state->getCTM(), 6) || first->getCharSpace() != state->getCharSpace() ||
        first->getWordSpace() != state->getWordSpace() || first->getHorizScaling() != state->getHorizScaling() ||
        first->getRise() != state->getRise() || first->getRender() != state->getRender())
        return false;
    GfxColorSpace* space = state->getFillColorSpace();
    GfxColorSpace* firstSpace = first->getFillColorSpace();
    if (space == nullptr)
        return false;
    const int comps = space->getNComps();
    if (space != firstSpace) {
        const GfxColorSpaceMode mode = space->getMode();
        if (firstSpace == nullptr || mode != firstSpace->getMode() || comps != firstSpace->getNComps() ||
            mode == csPattern || mode == csICCBased || mode == csIndexed || mode == csSeparation || mode == csDeviceN)
            return false;
    }
    const GfxColor* colour = state->getFillColor();
    const GfxColor* firstColour = first->getFillColor();
    for (int i = 0; i < comps && i < gfxColorMaxComps; ++i)
        if (colour->c[i] != firstColour->c[i])
            return false;
    double x = 0, y = 0;
    state->transform(state->getCurX(), state->getCurY(), &x, &y);
    // The same size and matrices as the first glyph's: its tolerance. The
    // squares decide a distance clear of it by more than their rounding;
    // the exact length decides the rest.
    const double offX = x - held.endX, offY = y - held.endY;
    const double square = offX * offX + offY * offY, most = held.tolerance * held.tolerance;
    const bool squares = held.tolerance > 0 && std::isfinite(most);
    if (squares && square < most * (1 - 1e-9)) {
        // Near enough.
    } else if (squares && square > most * (1 + 1e-9)) {
        return false;
    } else if (!(std::hypot(offX, offY) <= held.tolerance)) {
        return false;
    }
    double advance = 0;
    if (!oneGlyph(state, font, s, held.chars, &advance))
        return false;
    double stepX = 0, stepY = 0;
    deviceStep(state, advance, &stepX, &stepY);
    // Measured from where the held glyphs' own advances end, not from
    // where this glyph stands: the run places its glyphs by the advances.
    held.endX += stepX;
    held.endY += stepY;
    held.bytes.append(s->c_str(), static_cast<size_t>(s->getLength()));
    held.strings.push_back({ordinal, held.bytes.size()});
    held.charsAlike = held.charsAlike && decodesAlone(font, s);
    heldApart = 0;
    return true;
}

void zorIPSOutputDev::flushGlyphs()
{
    if (!held.state)
        return;
    std::unique_ptr<GfxState> state = std::move(held.state);
    const GooString joined(held.bytes);
    showString(state.get(), &joined, held.strings.front().ordinal, &held);
}

double zorIPSOutputDev::ligatureCarryFor(GfxState* state)
{
    const double* tm = state->getTextMat();
    const double line[8] = {state->getLineX(), state->getLineY(), tm[0], tm[1], tm[2], tm[3], tm[4], tm[5]};
    if (!std::equal(line, line + 8, ligatureCarryLine)) {
        std::copy(line, line + 8, ligatureCarryLine);
        ligatureCarry = 0;
    }
    return ligatureCarry;
}

void zorIPSOutputDev::carryLigatures(GfxState* state, GfxFont* font, const GooString* s)
{
    if (font->isCIDFont() || font->getType() == fontType3)
        return;
    const zorPDFTextFont& info = textFont(font);
    if (!info.flags.ligatureWidthsGiven)
        return;
    double extra = 0;
    for (int i = 0; i < s->getLength(); ++i)
        extra += info.flags.ligatureWidths[static_cast<unsigned char>(s->getChar(i))];
    if (extra > 0 && std::isfinite(extra * state->getFontSize() * state->getHorizScaling()))
        ligatureCarry += extra * state->getFontSize() * state->getHorizScaling();
}

void zorIPSOutputDev::drawString(GfxState* state, const GooString* s)
{
    // Each string counts, shown or not: the renderer of raster blocks
    // counts the same strings to find those it leaves out.
    const int ordinal = shownStrings++;
    if (leftOutOfSoftMask())
        return;
    // A long string weighs by its bytes: each is walked and kept below.
    if (state == nullptr || s == nullptr || page == nullptr ||
        !spend(1 + s->getLength() / zorPageBudget::OPERAND_BYTES)) {
        flushGlyphs();
        return;
    }
    zorIni* ini = settings();
    if (ini != nullptr && ini->isDevTest() && (ini->getDevTestLevel() & 0x10) != 0)
        return;
    GfxFont* font = state->getFont().get();
    if (font == nullptr) {
        flushGlyphs();
        return;
    }
    // Shown where the ligatures before it on its line end, and the
    // engine's own point given back after, which it moves on from.
    struct ShiftedBack {
        GfxState* state;
        double by;
        ~ShiftedBack()
        {
            if (by != 0)
                state->textShift(-by, 0);
        }
    } shifted{state, ligatureCarryFor(state)};
    if (shifted.by != 0)
        state->textShift(shifted.by, 0);
    carryLigatures(state, font, s);
    if ((state->getRender() & 4) != 0)
        keepGlyphClip(state, s);
    // A glyph joined to those held is stroked with them; any other string
    // after the held run is shown, not with it.
    if (joinGlyph(state, font, s, ordinal)) {
        keepStrokedGlyphs(state, s);
        return;
    }
    flushGlyphs();
    keepStrokedGlyphs(state, s);
    // A code is at most four bytes: a longer string is more than one glyph.
    if (s->getLength() <= 4 && holdGlyph(state, font, s, ordinal))
        return;
    showString(state, s, ordinal, nullptr);
}

void zorIPSOutputDev::showString(GfxState* state, const GooString* s, int ordinal, const HeldGlyphs* joined)
{
    zorIni* ini = settings();
    GfxFont* font = state->getFont().get();

    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_RGB;
    unsigned long colour = 0;
    getColorInfo(state, &space, &colour, true, false);
    const bool is2 = ini != nullptr && zorSameText(ini->getAFPComplianceLevel(), "modcais2");
    // Only the strictest AFP level asks whether the colour is one of its own.
    const bool socaColour = is2 && zorUtils::doesAFPSOCAColorExist(colour, space, nullptr);

    zorPDFTextFont& info = textFont(font);
    const char* encoding = info.encoding.c_str();
    const GfxFontType type = font->getType();
    const bool handled = info.handled;
    const int resolution = pageResolution();
    const double size = state->getTransformedFontSize() * 72.0 / resolution;
    // A string whose size no page can hold (a damaged or hostile font
    // matrix: infinite, not a number, or millions of points) shows nothing
    // on any page; it is left out rather than given a height that no
    // integer holds.
    if (!std::isfinite(size) || std::fabs(size) > 1e7) {
        strokeKeptGlyphs(state, nullptr);
        return;
    }
    const float points = static_cast<float>(size);
    // The letters' size, decided here once for every output: in tenths of
    // a point, the fraction the page gives kept (10.5 pt is 105, not the
    // 100 of a whole point), so that PDF, raster and AFP output draw the
    // size the page shows.
    const int height = static_cast<int>(std::lround(std::fabs(size) * 10.0));
    const float rotation = getTextRotation(state);

    const char* key = info.key.c_str();
    const std::string& name = info.name;
    const std::string& typeface = info.typeface;
    const bool bold = info.bold, italic = info.italic;
    zorAFPFont* afpFont = nullptr;
    if (type != fontType3 && lastResourceFont == &info && lastResourceHeight == static_cast<float>(height)) {
        afpFont = lastResource;
    } else {
        afpFont = pdfFontResource(font, static_cast<float>(height));
        lastResourceFont = &info;
        lastResourceHeight = static_cast<float>(height);
        lastResource = afpFont;
    }
    if (afpFont != nullptr && type != fontType3) {
        afpFont->setOutlineFont(true);
        const int headerType = xpdf_headerFontType(type);
        afpFont->setFontType(headerType >= 0 ? headerType : type);
        afpFont->setBold(bold);
        afpFont->setItalic(italic);
        // Its descriptor's flags: a font of fixed pitch whose name says
        // nothing of it (TeX Gyre Cursor) is one all the same; one whose
        // widths differ is none, whatever its flags say.
        const uint64_t fixedPitch = 1;
        afpFont->setFontFlags(static_cast<uint64_t>(font->getFlags()) & ~(info.flags.widthsVary ? fixedPitch : 0));
        // The outputs treat a PDF font as an outline font.
        zorFontRepresentation* representation = afpFont->getIPFontRepresentation();
        if (representation != nullptr && representation->getType() == ZOR_REP_PDF)
            static_cast<zorIPSFontRepresentation*>(representation)
                ->setPatTechId(zorIPSFontRepresentation::PATTECH_OUTLINE);
    }
    const float pdfFontSize = static_cast<float>(height) / 10.0f;
    tagZOR_PDFFONT* pdfFont = page->getPDFFont(key, pdfFontSize);
    if (pdfFont == nullptr)
        pdfFont = page->createPDFFont(key, pdfFontSize, afpFont);
    const int fontId = pdfFont != nullptr ? pdfFont->id : 0;
    const bool fontChanged = handled ? fontId != lastFontId : font != lastFont;
    lastFontId = fontId;
    if (fontChanged && pdfInfo())
        logFont(font, info, static_cast<float>(height), handled);
    if (afpFont != nullptr && !info.widthsRead) {
        de::tovi::ips::FontResource* resource = afpFont->getFontResource();
        if (resource == nullptr || resource->getHeader() == nullptr ||
            resource->getHeader()->getWidthExceptCount() == 0)
            readAndStoreGlyphWidths(font, afpFont);
        info.widthsRead = true;
    }
    if (type == fontType3 && afpFont != nullptr) {
        // A font whose glyphs give nothing to measure keeps the output
        // resolution; its text stays.
        try {
            manipulateFontMetrics(afpFont, font, points);
        } catch (zorException* e) {
            if (logStream != nullptr) {
                const char* message = e->getExceptionMessage();
                logStream->log("%s\r\n", message != nullptr ? message : "E040");
            }
            delete e;
        }
        zorFontRepresentation* representation = afpFont->getIPFontRepresentation();
        if (representation != nullptr && representation->getFontResolution() < 1 && ini != nullptr)
            representation->setFontResolution(ini->getPageResolution());
    }
    if (handled && type != fontType3 && afpFont != nullptr) {
        zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
        const bool clipped = clipBegin != nullptr;
        const bool unmapped =
            mapping != nullptr &&
            mapping->getAFPFontName(name.c_str(), typeface.c_str(), bold ? 2 : 0, italic, static_cast<float>(height)) ==
                nullptr &&
            zorPDFPage::isRenderedTypeface("*");
        if (clipped || unmapped || (is2 && !socaColour)) {
            if (devTest()) {
                if (clipped)
                    logStream->log("\tPrepare font for Rasterization since clipping on.\n");
                else if (unmapped)
                    logStream->log("\tMapping def entry not found(%s, B=%s, I=%s HT=%d %f). Prepare font for "
                                   "Rasterization.\n",
                                   typeface.c_str(), bold ? "y" : "n", italic ? "y" : "n", height,
                                   static_cast<double>(height));
                else
                    logStream->log("\tColor is not a SOCA Color. Prepare font for Rasterization.\n");
            }
            chkAndProcessFontForRasterization(font, afpFont);
        }
    }
    lastFont = font;
    double x = 0, y = 0;
    shownPoint(state, &x, &y);

    // The string as shown; control blanks of a standard encoding print as
    // blanks.
    std::string& bytes = shownBytes;
    bytes.assign(s->c_str(), static_cast<size_t>(s->getLength()));
    bool customText = false;
    // Whether blanks replaced bytes of the string.
    bool replaced = false;
    if (afpFont != nullptr) {
        if (afpFont->getEncoding() == nullptr || std::strcmp(afpFont->getEncoding(), encoding) != 0)
            afpFont->setEncoding(encoding);
        for (unsigned char b : bytes)
            if (info.flags.customEncodingFlags[b]) {
                customText = true;
                break;
            }
        if (!customText && info.blankControls) {
            zorString::replaceWhiteSpaceChars(reinterpret_cast<unsigned char*>(&bytes[0]),
                                              static_cast<int>(bytes.size()), ' ');
            replaced = std::memcmp(bytes.data(), s->c_str(), bytes.size()) != 0;
        }
    }
    std::unique_ptr<GooString> changed(replaced ? new GooString(bytes) : nullptr);
    const GooString& shownString = replaced ? *changed : *s;
    const GooString* shownText = &shownString;
    // Glyphs joined are decoded already, each as it was shown.
    const bool decoded = joined != nullptr && joined->charsAlike && !replaced;
    if (!decoded && !shownChars)
        shownChars = std::make_unique<zorShownChars>();
    if (!decoded)
        xpdf_decodeShownString(font, shownText, *shownChars, &info.flags);
    const zorShownChars& chars = decoded ? joined->chars : *shownChars;
    // Emptied, keeping its room from string to string.
    std::vector<int>& unicode = shownUnicode;
    unicode.clear();
    std::string& ansi = shownAnsi;
    ansi.clear();
    const bool glyphNamesExist = unicodeANSIText(font, afpFont, info, shownText, chars, unicode, ansi);
    // A font whose text the reader gave is written as any text is, not in
    // the encoding of its own bytes (the Symbol or Dingbats set).
    if (afpFont != nullptr && info.readersText && info.standardEncoding && !zorSameText(encoding, "WinAnsi"))
        afpFont->setEncoding("WinAnsi");

    // Spacing, in device units.
    const double* tm = state->getTextMat();
    const double* ctm = state->getCTM();
    const double a = tm[0] * ctm[0] + tm[1] * ctm[2], b = tm[0] * ctm[1] + tm[1] * ctm[3];
    const double c = tm[2] * ctm[0] + tm[3] * ctm[2], d = tm[2] * ctm[1] + tm[3] * ctm[3];
    const double scale = std::sqrt(0.5 * ((a + c) * (a + c) + (b + d) * (b + d)));
    const double charSpace = state->getCharSpace() * scale;
    double wordSpace = 0;
    std::string trace;
    if (charSpaceChanged) {
        if (pdfInfo()) {
            char item[64];
            std::snprintf(item, sizeof item, " CS=%.2f", charSpace);
            trace += item;
        }
        charSpaceChanged = false;
    }
    if (state->getWordSpace() != 0) {
        const double spaceWidth = info.spaceWidth * state->getHorizScaling() * points * resolution / 72.0;
        wordSpace = state->getWordSpace() * scale + spaceWidth;
        if (wordSpaceChanged) {
            if (pdfInfo()) {
                char item[96];
                if (logMask == LOG_ALL)
                    std::snprintf(item, sizeof item, "%s SW=%.4f, WS=%.4f", trace.empty() ? "" : ",", spaceWidth,
                                  wordSpace);
                else
                    std::snprintf(item, sizeof item, "%s WS=%.2f", trace.empty() ? "" : ",", wordSpace);
                trace += item;
            }
            wordSpaceChanged = false;
        }
    }
    const int render = state->getRender();
    // Modes 3 and 7 show nothing (7 only clips).
    const bool invisible = render == 3 || render == 7;
    if (render > 0 && pdfInfo()) {
        static const char* const modes[] = {"", "S", "F,S", "Inv", "F,C", "S,C", "F,S,C", "C"};
        trace += trace.empty() ? " R=" : ", R=";
        trace += modes[render & 7];
    }
    if (!trace.empty())
        logStream->log("tct>%s\r\n", trace.c_str());

    // Under a soft mask PDF output draws the glyphs as a picture through
    // the mask; the words stay, unseen, to be read and searched.
    const bool pictured = !invisible && drawMaskedText(state, s);
    double shownMatrix[6];
    shownTextMatrix(state, shownMatrix);
    zorTextObject* text = createTextObject(ansi.c_str(), static_cast<int>(bytes.size()), height, fontId, afpFont,
                                           static_cast<float>(x), static_cast<float>(y), resolution, rotation, space,
                                           colour, wordSpace, charSpace, std::fabs(state->getFontSize()), ctm,
                                           shownMatrix, font->getFontMatrix());
    if (!unicode.empty())
        text->setUnicodeText(unicode.data(), static_cast<int>(unicode.size()));
    zorReadersWords& words = shownWords;
    zorTextObject* const shownBefore = lastShown.text;
    lastShown.text = nullptr;
    shownMoves = joined != nullptr ? joined->moves : textMoves;
    text->setSeamBefore(judgeWordGaps(state, font, chars, unicode, words));
    lastShown.text = chars.size() != 0 ? text : shownBefore;
    bool differs = false;
    std::vector<std::pair<unsigned short, std::string>> spelled;
    std::vector<int>& breakAt = shownBreakAt;
    std::vector<int>& readingAt = shownReadingAt;
    const std::string& reading = shownReading;
    readingTextOf(font, chars, unicode, ansi, words, differs, spelled, breakAt, readingAt, shownReading);
    if (differs)
        text->setReadingText(reading.c_str());
    if (words.pieces.size() == words.places.size() && !words.pieces.empty()) {
        const zorTextObject::Seam seam = text->getSeamBefore();
        if (seam == zorTextObject::SEAM_UNJUDGED)
            endLetterSpacedLine();
        for (size_t k = 0; k < words.pieces.size(); ++k) {
            const zorReadersWords::Piece& p = words.pieces[k];
            const int blankAt = differs && p.breakIndex >= 0 && static_cast<size_t>(p.breakIndex) < breakAt.size()
                                    ? breakAt[static_cast<size_t>(p.breakIndex)]
                                    : -1;
            // The blanks of the gap before it in the reading text: the
            // run's first ones before its first word.
            int blanksFrom = -1, blanksTo = -1;
            const size_t gapFrom = k > 0 ? words.places[k - 1].end : 0, gapTo = words.places[k].first;
            if (p.blanks && readingAt.size() == chars.size() + 1 && gapFrom <= gapTo && gapTo < readingAt.size())
                blanksFrom = readingAt[gapFrom], blanksTo = readingAt[gapTo];
            LinePiece piece = {text, static_cast<unsigned short>(k), blankAt, blanksFrom, blanksTo, p.gap,
                               state->getTransformedFontSize(), p.blanks, p.single};
            // A run joined to the one before goes on with its last word.
            if (k == 0 && seam == zorTextObject::SEAM_JOINED && !linePieces.empty()) {
                linePieces.back().single = false;
                piece.single = false;
            }
            linePieces.push_back(piece);
        }
        keepPageWords(state, text, x, y, words);
    }
    text->setSpelledChars(std::move(spelled));
    if (!chars.moreUnicodes.empty()) {
        std::vector<std::pair<unsigned short, int>> further;
        for (const auto& more : chars.moreUnicodes)
            if (more.first <= 0xFFFF)
                further.emplace_back(static_cast<unsigned short>(more.first), static_cast<int>(more.second));
        text->setFurtherUnicodes(std::move(further));
    }
    // Copies: the lists keep their room for the next string.
    text->setWordBreaks(words.wordStarts);
    text->setPlacedWords(words.places);
    if (words.glyphStarts.size() == chars.size())
        text->setGlyphStarts(words.glyphStarts);
    text->setOrgText(bytes.data());
    // Render mode 3 shows nothing: the text layer of a scanned page, which
    // readers search and copy from.
    text->setInvisible(invisible || pictured);
    // The widths of a text the reader gave stay those of its own codes.
    text->setUsesCustomEnc(customText || info.readersText);
    if (state->getHorizScaling() != 0)
        text->setHScaleFactor(static_cast<float>(std::fabs(state->getHorizScaling()) * matrixStretch(state)));
    text->setGlyphNamesExist(glyphNamesExist);
    if (chars.size() > 0)
        text->setCIDs(chars.charIDs.data(), static_cast<int>(chars.size()));
    text->setFontBBox(font->getFontBBox());
    // The characters decoded from the string's own bytes give its advances.
    _BBox inkBox{};
    text->setBBox(shownStringBox(state, font, s, replaced ? nullptr : &chars, &inkBox));
    text->setInkBox(inkBox);
    keepTextStroke(state, text);
    if (joined != nullptr)
        text->setShownStrings(joined->strings.front(), std::string(s->c_str(), static_cast<size_t>(s->getLength())),
                              std::vector<zorTextObject::ShownString>(joined->strings.begin() + 1, joined->strings.end()));
    else
        text->setShowOrdinal(ordinal, std::string(s->c_str(), static_cast<size_t>(s->getLength())));
    flushShadings();
    page->addObject(text);
    // Text in a font that cannot stay text (other font types, other CMaps)
    // is drawn from the page.
    if (invisible) {
        // Nothing of it is drawn, so nothing of it goes into a raster block.
    } else if (!handled || page->hasTextTobeRasterized(text)) {
        text->setRasterize(true);
        text->setRasterizedItself(true);
        if (afpFont != nullptr && type != fontType3)
            chkAndProcessFontForRasterization(font, afpFont);
    } else if (drawnFromOwnProgram(ini, font)) {
        text->setRasterize(true);
        text->setRasterizedItself(true);
    }
    // Outlined or clipping glyphs are never taken out of a rendering.
    if (render != 0)
        text->setRasterizedItself(true);
    // Glyphs painted through a constant alpha are drawn from the page where
    // the output draws from the page (raster output, AFP's raster blocks):
    // over what lies under them, not hiding it, and by no block of their
    // colour; so are glyphs a group or a soft mask composes.
    const double fillAlpha = (render & 3) == 1 ? 1.0 : state->getFillOpacity();
    const double strokeAlpha = (render & 3) == 1 || (render & 3) == 2 ? state->getStrokeOpacity() : 1.0;
    if (!invisible && !pictured &&
        ((std::min(fillAlpha, strokeAlpha) < 1.0 && drawsFromPage()) || composedFromPage())) {
        text->setRasterize(true);
        text->setRasterizedItself(true);
        text->setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
        text->setForeColor(0);
        if (afpFont != nullptr && type != fontType3)
            chkAndProcessFontForRasterization(font, afpFont);
    }
    if (clipBegin != nullptr)
        clipBegin->removeFlags(0x800);
    strokeKeptGlyphs(state, text);
    if (pdfInfo())
        logText(font, bytes, ansi, chars, x, y, rotation);
}

// ================================================================ glyph clips

zorSplashOutputDev* zorIPSOutputDev::outlineDevice()
{
    if (pdfDocument == nullptr || pageNumber < 1)
        return nullptr;
    if (outlines == nullptr) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 255;
        outlines.reset(new (std::nothrow) zorSplashOutputDev(splashModeRGB8, 1, false, paper, true, false));
        if (outlines == nullptr)
            return nullptr;
        outlines->startDoc(pdfDocument);
    }
    if (!outlinePageBegun) {
        // The outlines come in the state's own device space: the page the
        // device draws on is never drawn, so one pel of it does.
        const PDFRectangle box(0, 0, 1, 1);
        GfxState tiny(72, 72, &box, 0, true);
        outlines->startPage(pageNumber, &tiny, pageXRef);
        outlinePageBegun = true;
    }
    return outlines.get();
}

void zorIPSOutputDev::keepGlyphClip(GfxState* state, const GooString* s)
{
    textClipShown = true;
    if (textClipLost)
        return;
    zorSplashOutputDev* device = outlineDevice();
    const size_t before = textClip.xy.size() / 2;
    if (device == nullptr || !device->glyphOutlines(state, s, TEXT_CLIP_POINTS, &textClip)) {
        textClipLost = true;
        textClip = zorSplashOutputDev::PelPath();
        return;
    }
    // The outlines are kept as a path's points are.
    if (!spend(static_cast<long>(textClip.xy.size() / 2 - before))) {
        textClipLost = true;
        textClip = zorSplashOutputDev::PelPath();
    }
}

void zorIPSOutputDev::textClipNotKept()
{
    if (clippingTexts++ != 0 || page == nullptr)
        return;
    zorIni* ini = settings();
    // Text output draws nothing that a clip could cut.
    if (ini != nullptr && ini->getOutputFormat() != zorIni::OUT_ASCII)
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, 40, zorException::SEVERITY_WARNING,
                                true, static_cast<long>(page->getParseId()));
}

void zorIPSOutputDev::endTextObject(GfxState* state)
{
    ligatureCarry = 0;
    if (!textClipShown)
        return;
    zorSplashOutputDev::PelPath glyphs;
    std::swap(glyphs, textClip);
    const bool lost = textClipLost;
    textClipShown = textClipLost = false;
    if (state == nullptr || leftOutOfSoftMask())
        return;
    if (lost) {
        textClipNotKept();
        return;
    }
    // Glyphs without outlines (a string of blanks) leave a path of no
    // area, one point where the text ends: everything after them is cut
    // away, as viewers cut it.
    if (glyphs.ops.empty()) {
        glyphs.ops = {'m', 'l', 'h'};
        double x = 0, y = 0;
        state->transform(state->getCurX(), state->getCurY(), &x, &y);
        glyphs.xy = {x, y, x, y};
    }
    // The outlines back in user space, where the state keeps its path.
    GfxPath* path = userPathOf(state, glyphs);
    if (path == nullptr) {
        textClipNotKept();
        return;
    }
    // The state's path is given back as it was (a text object has none).
    std::unique_ptr<GfxPath> saved(state->getPath()->copy());
    state->setPath(path);
    state->clip();
    clip(state);
    state->setPath(saved.release());
}

GfxPath* zorIPSOutputDev::userPathOf(GfxState* state, const zorSplashOutputDev::PelPath& glyphs)
{
    const double* m = state->getCTM();
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return nullptr;
    auto user = [&](size_t i, double* x, double* y) {
        const double dx = glyphs.xy[2 * i] - m[4], dy = glyphs.xy[2 * i + 1] - m[5];
        *x = (m[3] * dx - m[2] * dy) / det;
        *y = (m[0] * dy - m[1] * dx) / det;
    };
    auto* path = new GfxPath();
    size_t point = 0;
    for (char op : glyphs.ops) {
        double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
        if (op == 'h') {
            path->close();
        } else if (op == 'c' && point + 3 <= glyphs.xy.size() / 2) {
            for (int k = 0; k < 3; ++k)
                user(point++, &x[k], &y[k]);
            path->curveTo(x[0], y[0], x[1], y[1], x[2], y[2]);
        } else if (point < glyphs.xy.size() / 2) {
            user(point++, &x[0], &y[0]);
            if (op == 'm')
                path->moveTo(x[0], y[0]);
            else
                path->lineTo(x[0], y[0]);
        }
    }
    return path;
}

void zorIPSOutputDev::keepStrokedGlyphs(GfxState* state, const GooString* s)
{
    const int render = state->getRender() & 7;
    zorIni* ini = settings();
    if ((render != 1 && render != 2 && render != 5 && render != 6) || ini == nullptr ||
        ini->getOutputFormat() != zorIni::OUT_AFP || strokedGlyphsLost)
        return;
    zorSplashOutputDev* device = outlineDevice();
    const size_t before = strokedGlyphs.xy.size() / 2;
    // As many points as a text object's clip may hold, and spent as a
    // path's points are.
    if (device == nullptr || !device->glyphOutlines(state, s, TEXT_CLIP_POINTS, &strokedGlyphs) ||
        !spend(static_cast<long>(strokedGlyphs.xy.size() / 2 - before))) {
        strokedGlyphsLost = true;
        strokedGlyphs = zorSplashOutputDev::PelPath();
    }
}

void zorIPSOutputDev::strokeKeptGlyphs(GfxState* state, zorTextObject* text)
{
    zorSplashOutputDev::PelPath glyphs;
    std::swap(glyphs, strokedGlyphs);
    const bool lost = strokedGlyphsLost;
    strokedGlyphsLost = false;
    // Text drawn from the page is drawn with its outlines; lost outlines
    // leave the letters filled (W042).
    if (lost || glyphs.ops.empty() || text == nullptr || !text->isStroked() || text->isInvisible() ||
        text->hasTobeRasterized())
        return;
    GfxPath* path = userPathOf(state, glyphs);
    if (path == nullptr)
        return;
    std::unique_ptr<GfxPath> saved(state->getPath()->copy());
    state->setPath(path);
    stroke(state);
    state->setPath(saved.release());
    text->setStrokeDrawnApart(true);
}

// Outlines stroked (rendering modes 1, 2, 5, 6): the stroke colour and the
// pen, in device units as a path's are, go with the text.
void zorIPSOutputDev::keepTextStroke(GfxState* state, zorTextObject* text)
{
    const int render = state->getRender() & 7;
    if (render != 1 && render != 2 && render != 5 && render != 6)
        return;
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_RGB;
    unsigned long colour = 0;
    getColorInfo(state, &space, &colour, false, false);
    const double width = strokeWidthOf(state);
    text->setStroke(render, space, static_cast<long>(colour),
                    static_cast<float>(std::isfinite(width) ? std::min(std::fabs(width), 1e6) : 0));
}

// ================================================================ traces

void zorIPSOutputDev::logFont(GfxFont* font, const zorPDFTextFont& info, float size, bool handled)
{
    std::string line;
    char piece[512];
    std::snprintf(piece, sizeof piece, "fnt> OID=%d", font->getID()->num);
    line += piece;
    const std::string& tag = font->getTag();
    const std::string name = font->getName() ? *font->getName() : std::string();
    std::snprintf(piece, sizeof piece, ",%s%s%sTF=%s, S=%.2f", tag.empty() ? "" : "Tag: ", tag.c_str(),
                  tag.empty() ? "" : ", ", name.c_str(), size);
    line += piece;
    const bool bold = font->isBold() || name.find("bold") != std::string::npos;
    const bool italic = font->isItalic() || name.find("italic") != std::string::npos ||
                        name.find("oblique") != std::string::npos;
    if (bold || italic)
        line += std::string(", W=") + (bold ? "B" : "") + (italic ? "I" : "");
    if (font->isCIDFont())
        line += ", CID";
    char type[128];
    std::snprintf(piece, sizeof piece, ", %s%s, Enc=%s%s,%s UnicodeTable=%s", typeText(font, type, sizeof type),
                  handled ? "" : " <Not Supported>", info.encoding.c_str(), "",
                  info.flags.customEncoding ? " (custom encoding)," : "", info.flags.unicodeTable ? "Y" : "N");
    line += piece;
    if (!font->isCIDFont())
        line += std::string(", NonStdGlyphs=") + (info.flags.nonStdGlyphs ? "Y" : "N");
    logStream->log("%s\r\n", line.c_str());
}

void zorIPSOutputDev::logText(GfxFont* font, const std::string& bytes, const std::string& ansi,
                              const zorShownChars& chars, double x, double y, float rotation)
{
    if (bytes.empty())
        return;
    logStream->log("  @(%07.2f, %07.2f) >%s<, Rot=%f\r\n", x, y, ansi.c_str(), static_cast<double>(rotation));
    if (logMask != LOG_ALL)
        return;
    std::vector<unsigned int> values(bytes.begin(), bytes.end());
    for (unsigned int& v : values)
        v &= 0xFF;
    logHexRows(logStream, "OT", values, 2);
    logHexRows(logStream, "CP", chars.codePoints, 4);
    logHexRows(logStream, "UC", chars.unicodes, 4);
    if (devTest() && font->isCIDFont())
        logHexRows(logStream, "ID", chars.charIDs, 4);
}

