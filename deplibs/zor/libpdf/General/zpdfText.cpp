// Text objects, the text state and the showing of text: every run of text
// becomes a Tm with its position, rotation and alignment and one or more Tj.
// Joined text objects: a text object begun right after another, nothing
// written between them, goes on in it. Text placed glyph by glyph (one run
// for each glyph, as some makers place every glyph on its own) then costs a
// Td and a Tj a glyph instead of a whole text object; the text state a run
// sets stays what BT and ET would have left (they reset only the matrices).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zpdfPrivate.h"

namespace {

// Degrees to radians with the decimal value of pi the output has always used.
double radians(float degrees)
{
    return degrees * 3.141592654 / 180.0;
}

// A value as a reader has it once written with the given decimals.
double asWritten(double value, int decimals)
{
    return zpdfWrittenValue(value, decimals);
}

// The identity matrix BT gives a text object that goes on from another,
// before its first text or line move.
void owedMatrix(_zpdf_doc* doc)
{
    if (doc->textMatrixStale)
        zpdf_setTextMatrix(doc, 1, 0, 0, 1, 0, 0);
}

// The advance a reader gives codes shown in the current font, in text space
// units: only for simple fonts whose widths the library writes itself (a
// standard font's are the reader's own). The spacings and the size are
// taken as written (a spacing's rounding adds up glyph by glyph); a width
// written with four decimals is off by less than a hundred-millionth of the
// size.
bool readerAdvance(_zpdf_doc* doc, const char* bytes, int64_t length, double* advance)
{
    const _zpdf_font* font = zpdfCurrentFont(doc);
    if (font == nullptr || font->widths == nullptr || (font->kind != 2 && font->kind != 4 && font->kind != 5) ||
        (font->fontTypeName != nullptr && std::strcmp(font->fontTypeName, "Type3") == 0))
        return false;
    double widths = 0;
    int64_t blanks = 0;
    for (int64_t i = 0; i < length; ++i) {
        const int code = static_cast<unsigned char>(bytes[i]);
        if (code < font->firstChar || code > font->lastChar)
            return false;
        widths += font->fineWidths != nullptr ? static_cast<double>(font->fineWidths[code - font->firstChar])
                                              : static_cast<double>(font->widths[code - font->firstChar]);
        blanks += code == 32 ? 1 : 0;
    }
    const double size = zpdfWrittenValue(doc->fontSize, 3);
    const double tc = zpdfWrittenValue(doc->characterSpacing, 3), tw = zpdfWrittenValue(doc->wordSpacing, 3);
    *advance = (widths / 1000 * size + tc * static_cast<double>(length) + tw * static_cast<double>(blanks)) *
               zpdfWrittenValue(doc->horizontalScaling, 2) / 100;
    return std::isfinite(*advance);
}

// Collects the bytes of a TJ array rather than writing them.
struct ArrayPart {
    _zpdf_doc* doc;
    explicit ArrayPart(_zpdf_doc* d) : doc(d)
    {
        if (doc->textArray == nullptr)
            doc->textArray = zpdf_openMemoryStream();
        doc->textArrayCollecting = doc->textArray != nullptr;
    }
    ~ArrayPart() { doc->textArrayCollecting = 0; }
    ArrayPart(const ArrayPart&) = delete;
    ArrayPart& operator=(const ArrayPart&) = delete;
};

// A kern as a TJ array holds it: two decimals, the zeros after the last
// figure left out.
size_t kernText(char* out, double kern)
{
    size_t n = zpdfFormatFixed(out, kern, 2);
    if (n < 3 || out[n - 3] != '.')
        return n;
    if (out[n - 1] == '0')
        n = out[n - 2] == '0' ? n - 3 : n - 1;
    return n;
}

bool arrayOpen(const _zpdf_doc* doc)
{
    return doc->textArrayStrings > 0 || doc->textArrayKerned;
}

// Writes the bytes in pieces, each a string followed by the operator text.
// The current font notes the codes it shows: an embedded program is written
// with the glyphs they show.
void showInPieces(_zpdf_doc* doc, const char* bytes, int64_t length, int64_t limit, const char* op)
{
    if (_zpdf_font* font = zpdfCurrentFont(doc))
        for (int64_t i = 0; i < length; ++i) {
            const auto code = static_cast<unsigned char>(bytes[i]);
            font->shownCodes[code >> 3] |= static_cast<unsigned char>(0x80 >> (code & 7));
        }
    double advance = 0;
    const bool measured = doc->joinTexts && readerAdvance(doc, bytes, length, &advance);
    // A string of a joined text object whose advance the reader is known
    // to give goes into the line's TJ, after the kern owed before it.
    if (measured && doc->joinTexts && doc->penKnown && std::strcmp(op, " Tj\n") == 0) {
        ArrayPart part(doc);
        if (doc->textArrayCollecting) {
            if (doc->textArrayKern != 0) {
                char number[ZPDF_FIXED_MAX + 1];
                zpdfContentWrite(doc, number, kernText(number, doc->textArrayKern));
                doc->textArrayKern = 0;
            }
            for (int64_t at = 0; at < length; at += limit) {
                const int64_t piece = length - at < limit ? length - at : limit;
                _zpdf_WriteStringOnContentStream(doc, bytes + at, static_cast<uint32_t>(piece));
                ++doc->textArrayStrings;
            }
            doc->penX += advance;
            return;
        }
    }
    int64_t at = 0;
    while (at < length) {
        const int64_t piece = length - at < limit ? length - at : limit;
        _zpdf_WriteStringOnContentStream(doc, bytes + at, static_cast<uint32_t>(piece));
        zpdfContentWrite(doc, op, std::strlen(op));
        at += piece;
    }
    doc->penX += advance;
    doc->penKnown = doc->penKnown && measured;
}

// Hex digits to bytes, reading no further than the given length.
int64_t hexToBytes(const char* text, int64_t length, unsigned char* out)
{
    int64_t count = 0;
    bool high = true;
    for (int64_t i = 0; i < length && text[i] != '\0'; ++i) {
        const unsigned char v = _zpdf_nibbleValue(text[i]);
        if (v == 255)
            continue;
        if (high) {
            out[count] = static_cast<unsigned char>(v << 4);
        } else {
            out[count] |= v;
            ++count;
        }
        high = !high;
    }
    return count;
}

void show(_zpdf_doc* doc, const char* text, int64_t length, const char* op, bool fontDecides)
{
    if (doc == nullptr || text == nullptr || length <= 0)
        return;
    zpdfTextOperator textOperator(doc);
    owedMatrix(doc);
    // Glyphs shown in a clipping mode (4 to 7) add to a clip that takes
    // effect at ET: the text object may not go on into the next.
    if (doc->textRenderMode >= 4)
        doc->textClipShown = 1;
    if (doc->hexStringMode) {
        unsigned char* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length / 2 + 3)));
        _zpdf_malloc_check(bytes);
        if (bytes == nullptr)
            return;
        const int64_t count = hexToBytes(text, length, bytes);
        showInPieces(doc, reinterpret_cast<char*>(bytes), count, 32000, op);
        std::free(bytes);
        return;
    }
    // Type 3 fonts, fonts with an unnamed encoding dictionary and fonts
    // shown by glyph id take their strings in hex form; text with no font
    // current is a plain font's.
    const int saved = doc->hexStringMode;
    const _zpdf_font* font = fontDecides ? zpdfCurrentFont(doc) : nullptr;
    if (font != nullptr && ((font->fontTypeName != nullptr && std::strcmp(font->fontTypeName, "Type3") == 0) ||
                            (font->encodingDict != nullptr && font->encodingDict->name == nullptr) || font->kind == 6))
        doc->hexStringMode = 1;
    // A code WinAnsiEncoding leaves without a character (a control code,
    // the substitute byte of a code page that lacked the letter) has no
    // glyph in any font: it shows the blank in its place. Most texts have
    // none, and are shown as they stand.
    const auto unassignedIn = [](const char* bytes, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            if (zpdfWinAnsiUnassigned(static_cast<unsigned char>(bytes[i])))
                return true;
        return false;
    };
    if (font != nullptr && !doc->hexStringMode && zpdfShowsBlankForUnassigned(font)) {
        if (!unassignedIn(text, length)) {
            showInPieces(doc, text, length, 32000, op);
            doc->hexStringMode = saved;
            return;
        }
        std::string shown(text, static_cast<size_t>(length));
        for (char& c : shown)
            if (zpdfWinAnsiUnassigned(static_cast<unsigned char>(c)))
                c = ' ';
        showInPieces(doc, shown.data(), length, 32000, op);
    } else if (font != nullptr && zpdfShowsStandIns(font, text, length)) {
        // A code the font has no character for shows the font's blank, of
        // the width it was measured by.
        std::string shown(text, static_cast<size_t>(length));
        for (char& c : shown)
            c = static_cast<char>(zpdfShownCode(font, static_cast<unsigned char>(c)));
        showInPieces(doc, shown.data(), length, doc->hexStringMode ? 16000 : 32000, op);
    } else {
        showInPieces(doc, text, length, doc->hexStringMode ? 16000 : 32000, op);
    }
    doc->hexStringMode = saved;
}

} // namespace

void zpdfFlushTextArray(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->textArrayCollecting || !arrayOpen(doc))
        return;
    // Part of the text object: no ET waiting goes before it.
    zpdfTextOperator textOperator(doc);
    const bool lone = doc->textArrayStrings == 1 && !doc->textArrayKerned;
    std::string kern;
    if (doc->textArrayKern != 0) {
        char number[ZPDF_FIXED_MAX + 1];
        kern.assign(number, kernText(number, doc->textArrayKern));
    }
    doc->textArrayStrings = 0;
    doc->textArrayKerned = 0;
    doc->textArrayKern = 0;
    _zpdf_memoryStream* collected = doc->textArray;
    if (!lone)
        zpdfContentWrite(doc, "[", 1);
    if (collected != nullptr && collected->length > 0)
        zpdfContentWrite(doc, collected->buffer, static_cast<size_t>(collected->length));
    if (collected != nullptr)
        zpdf_clearMemoryStream(collected);
    if (lone) {
        zpdfContentWrite(doc, " Tj\n", 4);
        return;
    }
    zpdfContentWrite(doc, kern.data(), kern.size());
    zpdfContentWrite(doc, "] TJ\n", 5);
}

extern "C" {

void _zpdf_resetTextCTM(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(doc->textMatrix, identity, sizeof identity);
}

void zpdf_joinTextObjects(_zpdf_doc* doc, int on)
{
    if (doc == nullptr)
        return;
    if (!on)
        zpdf_settleText(doc);
    doc->joinTexts = on != 0;
}

void zpdf_settleText(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    zpdfFlushTextArray(doc);
    if (!doc->textEndPending)
        return;
    doc->textEndPending = 0;
    doc->textRejoined = 0;
    doc->textMatrixStale = 0;
    doc->textClipShown = 0;
    doc->chainFont = -1;
    doc->chainLineKnown = 0;
    zpdfContentWrite(doc, "ET\n", 3);
}

void zpdf_beginText(_zpdf_doc* doc, int)
{
    if (doc == nullptr)
        return;
    _zpdf_resetTextCTM(doc);
    // The clip of an object that showed clipping text is set at its ET,
    // and clips the text that follows.
    if (doc->textEndPending && doc->textClipShown)
        zpdf_settleText(doc);
    if (doc->textEndPending) {
        // Nothing since the last ET: the text goes on in that object.
        doc->textEndPending = 0;
        doc->textRejoined = 1;
        doc->textMatrixStale = 1;
        return;
    }
    doc->textRejoined = 0;
    doc->textMatrixStale = 0;
    doc->textClipShown = 0;
    doc->chainFont = -1;
    doc->chainLineKnown = 1;
    doc->penKnown = 1;
    doc->penX = 0;
    doc->chainAxesKnown = 0;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(doc->chainLine, identity, sizeof identity);
    zpdf_clearMemoryStream(doc->textScratchStream);
    zpdf_memPuts("\nBT\n", doc->textScratchStream);
    zpdfContentWrite(doc, doc->textScratchStream->buffer, static_cast<size_t>(doc->textScratchStream->length));
}

void zpdf_endText(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->textEndPending)
        return;
    doc->textMatrixStale = 0;
    if (doc->joinTexts) {
        doc->textEndPending = 1;
        return;
    }
    doc->textRejoined = 0;
    doc->chainFont = -1;
    doc->chainLineKnown = 0;
    zpdf_clearMemoryStream(doc->textScratchStream);
    zpdf_memPuts("ET\n", doc->textScratchStream);
    zpdfContentWrite(doc, doc->textScratchStream->buffer, static_cast<size_t>(doc->textScratchStream->length));
}

void zpdf_setWordSpacing(_zpdf_doc* doc, float spacing)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(spacing)};
    zpdfContentReals(doc, v, 1, 3, "Tw");
    doc->wordSpacing = spacing;
}

void zpdf_setCharacterSpacing(_zpdf_doc* doc, float spacing)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(spacing)};
    zpdfContentReals(doc, v, 1, 3, "Tc");
    doc->characterSpacing = spacing;
}

void zpdf_setHorizontalScaling(_zpdf_doc* doc, float percent)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(percent)};
    zpdfContentReals(doc, v, 1, 2, "Tz");
    doc->horizontalScaling = percent;
}

void zpdf_setTextLeading(_zpdf_doc* doc, float leading)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(leading)};
    zpdfContentReals(doc, v, 1, 2, "TL");
    doc->textLeading = leading;
}

void zpdf_setTextRise(_zpdf_doc* doc, float rise)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(rise)};
    zpdfContentReals(doc, v, 1, 3, "Ts");
    doc->textRise = rise;
}

void zpdf_setTextRenderingMode(_zpdf_doc* doc, int mode)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    zpdfContentPrintf(doc, "%d Tr\n", mode);
    doc->textRenderMode = mode;
}

void zpdf_setTextMatrix(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    const double v[] = {static_cast<double>(a),
                      static_cast<double>(b), static_cast<double>(c), static_cast<double>(d),
                      static_cast<double>(e), static_cast<double>(f)};
    const float m[6] = {a, b, c, d, e, f};
    std::memcpy(doc->textMatrix, m, sizeof m);
    doc->textMatrixStale = 0;
    double* line = doc->chainLine;
    double written[6];
    // Axes given as those of the line the reader is on are written as they
    // were (most runs keep them): only the origin is worked out again.
    const bool sameAxes = doc->chainLineKnown && doc->chainAxesKnown && a == doc->chainAxes[0] &&
                          b == doc->chainAxes[1] && c == doc->chainAxes[2] && d == doc->chainAxes[3];
    for (int i = 0; i < 6; ++i)
        written[i] = sameAxes && i < 4 ? line[i] : asWritten(v[i], 4);
    // In a text object that goes on from another, a matrix that only moves
    // the origin is a Td from the line the reader is on: worked out from
    // the place the reader reaches, so moves of many glyphs never drift.
    if (doc->textRejoined && doc->chainLineKnown && written[0] == line[0] && written[1] == line[1] &&
        written[2] == line[2] && written[3] == line[3]) {
        const double det = line[0] * line[3] - line[1] * line[2];
        if (std::fabs(det) > 1e-6) {
            const double de = written[4] - line[4], df = written[5] - line[5];
            const double move[2] = {asWritten((de * line[3] - df * line[2]) / det, 4),
                                    asWritten((df * line[0] - de * line[1]) / det, 4)};
            if (std::isfinite(move[0]) && std::isfinite(move[1]) && std::fabs(move[0]) < 1e7 &&
                std::fabs(move[1]) < 1e7) {
                // Along the line from a pen the reader is known to have:
                // a kern in the line's TJ, worked out from where the pen
                // stands, so that kerns of many glyphs never drift either.
                const double size = zpdfWrittenValue(doc->fontSize, 3) *
                                    zpdfWrittenValue(doc->horizontalScaling, 2) / 100;
                const double along = (de * line[3] - df * line[2]) / det;
                if (move[1] == 0 && doc->penKnown && arrayOpen(doc) && std::fabs(size) > 1e-6) {
                    const double kern = zpdfWrittenValue(doc->textArrayKern + (doc->penX - along) * 1000 / size, 2);
                    if (std::isfinite(kern) && std::fabs(kern) < 1e7) {
                        doc->penX += (doc->textArrayKern - kern) * size / 1000;
                        doc->textArrayKern = kern;
                        doc->textArrayKerned = 1;
                        return;
                    }
                }
                zpdfContentReals(doc, move, 2, 4, "Td");
                doc->penKnown = 1;
                doc->penX = 0;
                line[4] += move[0] * line[0] + move[1] * line[2];
                line[5] += move[0] * line[1] + move[1] * line[3];
                return;
            }
        }
    }
    zpdfContentReals(doc, v, 6, 4, "Tm");
    std::memcpy(line, written, sizeof written);
    doc->chainLineKnown = 1;
    const float axes[4] = {a, b, c, d};
    std::memcpy(doc->chainAxes, axes, sizeof axes);
    doc->chainAxesKnown = 1;
    doc->penKnown = 1;
    doc->penX = 0;
}

void zpdf_concatTextMatrix(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f)
{
    if (doc == nullptr)
        return;
    float m[6];
    std::memcpy(m, doc->textMatrix, sizeof m);
    const float g[6] = {a, b, c, d, e, f};
    zpdf_multiplyCTM(m, g);
    zpdf_setTextMatrix(doc, m[0], m[1], m[2], m[3], m[4], m[5]);
}

void zpdf_rotateText(_zpdf_doc* doc, float angle)
{
    const float r = static_cast<float>(radians(angle));
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    zpdf_concatTextMatrix(doc, c, s, -s, c, 0, 0);
}

void zpdf_skewText(_zpdf_doc* doc, float alpha, float beta)
{
    zpdf_concatTextMatrix(doc, 1, static_cast<float>(std::tan(radians(alpha))),
                          static_cast<float>(std::tan(radians(beta))), 1, 0, 0);
}

void zpdf_rawSetTextPosition(_zpdf_doc* doc, float x, float y)
{
    if (doc == nullptr)
        return;
    const float* m = doc->textMatrix;
    zpdf_setTextMatrix(doc, m[0], m[1], m[2], m[3], x, y);
}

void zpdf_setTextPosition(_zpdf_doc* doc, float x, float y)
{
    zpdf_rawSetTextPosition(doc, x_Domain2Points(doc, x), y_Domain2Points(doc, y));
}

void zpdf_rawSetNextTextLineOffset(_zpdf_doc* doc, float tx, float ty)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    owedMatrix(doc);
    const double v[] = {static_cast<double>(tx), static_cast<double>(ty)};
    zpdfContentReals(doc, v, 2, 3, "Td");
    doc->penKnown = 1;
    doc->penX = 0;
    double* line = doc->chainLine;
    const double x = asWritten(v[0], 3), y = asWritten(v[1], 3);
    line[4] += x * line[0] + y * line[2];
    line[5] += x * line[1] + y * line[3];
}

void zpdf_setNextTextLineOffset(_zpdf_doc* doc, float tx, float ty)
{
    zpdf_rawSetNextTextLineOffset(doc, x_Domain2Points(doc, tx), y_Domain2Points(doc, ty));
}

void zpdf_textCRLF(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    zpdfTextOperator textOperator(doc);
    owedMatrix(doc);
    zpdfContentWrite(doc, "T*\n", 3);
    doc->chainLineKnown = 0;
    doc->penKnown = 0;
}

void zpdf_textShow(_zpdf_doc* doc, const char* text, int64_t length)
{
    show(doc, text, length, " Tj\n", true);
}

void zpdf_textCRLFshow(_zpdf_doc* doc, const char* text)
{
    if (doc == nullptr || text == nullptr)
        return;
    show(doc, text, static_cast<int64_t>(std::strlen(text)), " '\n", false);
    doc->chainLineKnown = 0;
    doc->penKnown = 0;
}

void zpdf_rawText(_zpdf_doc* doc, const char* text, int64_t length, float x, float y, float angle)
{
    if (doc == nullptr || text == nullptr || length <= 0)
        return;
    const float r = static_cast<float>(radians(angle));
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    zpdf_setTextMatrix(doc, c, s, -s, c, x, y);
    zpdf_textShow(doc, text, length);
}

void zpdf_text(_zpdf_doc* doc, const char* text, int64_t length, float x, float y, float angle)
{
    if (doc == nullptr || text == nullptr || length <= 0)
        return;
    zpdf_rawText(doc, text, length, x_Domain2Points(doc, x), y_Domain2Points(doc, y), angle);
}

void zpdf_rawTextAligned(_zpdf_doc* doc, int code, const char* text, int64_t length, float x,
                         float y, float angle)
{
    if (doc == nullptr || text == nullptr || length <= 0)
        return;
    const float r = static_cast<float>(radians(angle));
    const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
    const int horizontal = code % 3, vertical = code / 3;
    // Text set from its start needs no width, unless measuring it is what
    // reports the characters a font has no width for.
    const _zpdf_font* font = zpdfCurrentFont(doc);
    const bool silent = font == nullptr || font->kind == 0 || font->kind == 1 || font->kind == 3;
    float w = horizontal != 0 || !silent ? zpdf_stringWidth(doc, text, length) : 0.0f;
    if (w < 0)
        w = 0; // no font current: nothing to align by
    const float h = vertical != 0 ? zpdf_capHeight(doc) : 0.0f;
    const float dx = horizontal == 2 ? w : horizontal == 1 ? w * 0.5f : 0.0f;
    const float dy = vertical == 2 ? h : vertical == 1 ? h * 0.5f : 0.0f;
    zpdf_setTextMatrix(doc, c, s, -s, c, x - (dx * c - dy * s), y - (dx * s + dy * c));
    zpdf_textShow(doc, text, length);
}

void zpdf_textAligned(_zpdf_doc* doc, int code, const char* text, int64_t length, float x,
                      float y, float angle)
{
    if (doc == nullptr || text == nullptr || length <= 0)
        return;
    zpdf_rawTextAligned(doc, code, text, length, x_Domain2Points(doc, x), y_Domain2Points(doc, y), angle);
}

} // extern "C"
