// zorPDFVisitor: text of PDF input in the TrueType program the input
// embeds, shown by glyph ids. Such a program is often a subset without a
// character map, its glyphs reached only through the input's CIDs, so the
// text cannot be shown through an encoding. Each block of 256 glyph ids
// becomes one simple symbolic TrueType font whose codes are the low bytes of
// the ids (zorPDFGlyphProgram gives its program a character map for that);
// its widths come from the program's horizontal metrics, and the Unicode
// values the input gave each glyph make its ToUnicode map, so the text can
// be extracted. Only the Unicode values grow as more glyphs are used. A
// simple font's text keeps the input's codes instead, in a font whose
// character map takes each code to the glyph the input's encoding gives it:
// its blank stays the code the page's word spacing widens. Widths are the
// input's, with their fractions, where it gives them.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorPDFGlyphProgram.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalRes.h"
#include "zorMappedRes.h"
#include "zorPDFVisitor.h"
#include "zorSystemFonts.h"
#include "zorTTFRepresentation.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// The size a run in the input's own program is drawn at. The font's height
// is kept in whole points; the program is drawn at the input's own size (a
// 14.35 point heading drawn at 14 points parts its kerned words, a 9.22
// point line drawn at 9 is a fortieth too small), from the size and
// matrices the text keeps, where they agree with the height.
float inputSizeOf(zorTextObject* text, zorAFPFont* font, float upi)
{
    float size = zorPDFVisitor::fontSizeOf(font->getHeight());
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    if (tm != nullptr && ctm != nullptr && text->getFontSize() > 0) {
        const double x1 = tm[2] * text->getFontSize(), y1 = tm[3] * text->getFontSize();
        const double exact = std::hypot(ctm[0] * x1 + ctm[2] * y1, ctm[1] * x1 + ctm[3] * y1) * 72 / upi;
        if (std::isfinite(exact) && exact > 0 && std::fabs(exact - size) <= 0.5 + 1e-6)
            size = static_cast<float>(exact);
    }
    return size;
}

// W036: a letter no font of the system has.
const int LETTER_WITHOUT_GLYPH = 36;

// Above this a file is no font program the output would carry.
const size_t MAX_PROGRAM_SIZE = 64u << 20;

// The fonts of single glyphs a program may add, each a copy of it: past
// these a glyph reads as the first Unicode value it was shown for.
const size_t MAX_GLYPH_FONTS = 64;
const size_t MAX_GLYPH_FONT_BYTES = 16u << 20;

// A program of the input and what the fonts made of its blocks know.
struct GlyphFont {
    zorPDFGlyphProgram program;
    // The name the fonts are set under (the file's own name) and the
    // font's name in the output.
    std::string name;
    std::string baseName;
    // What the font of one block of 256 glyph ids keeps.
    struct Block {
        // The Unicode value of each code (-1 unknown) and how many are known.
        std::vector<int32_t> unicodes = std::vector<int32_t>(256, -1);
        int knownUnicodes = 0;
        // The widths of the codes (whole, and with their fractions, as the
        // output writes them) and the program with the block's character
        // map, made once. A code's width is the input's where it gave one
        // (readers place the glyphs by it), the program's own otherwise.
        uint16_t widths[256] = {};
        float fineWidths[256] = {};
        bool inputWidth[256] = {};
        std::vector<unsigned char> program;
        // The number of a font of a simple font's own codes.
        int serial = 0;
        // A font of one glyph: the code of each Unicode value given so far.
        std::map<int32_t, int> codes;
    };
    std::map<int, Block> blocks;
    // The fonts of the glyphs the input shows as more than one Unicode
    // value, by glyph id; every code of such a font shows its glyph.
    std::map<int, Block> glyphFonts;
    // Fonts that keep a simple font's codes as the input encodes them, by
    // the glyph and width of each code.
    std::map<std::string, Block> codeFonts;
    // PDF/A, which holds a font's widths to its program's: the fonts of a
    // glyph the input gives another width than the program's, each code a
    // Unicode value it reads as, the program's advance of the glyph that
    // width (by number, and by glyph and width in hundredths).
    std::map<int, Block> widthFonts;
    std::map<std::pair<int, long>, int> widthFontOf;

    // The font (its number as a block: WIDTH_FONTS - n) and code that show
    // a glyph at the input's width w read as u; false past the limits.
    static const int WIDTH_FONTS = -65537;
    bool placeAtWidth(int glyph, double w, int32_t u, std::pair<int, int>* place)
    {
        const std::pair<int, long> key(glyph, std::lround(w * 100));
        auto found = widthFontOf.find(key);
        if (found == widthFontOf.end()) {
            if (widthFonts.size() >= MAX_GLYPH_FONTS ||
                (widthFonts.size() + 1) * program.getSize() > MAX_GLYPH_FONT_BYTES)
                return false;
            const int n = static_cast<int>(widthFonts.size());
            Block& made = widthFonts[n];
            uint16_t glyphs[256];
            double widths[256];
            for (int c = 0; c < 256; ++c) {
                glyphs[c] = static_cast<uint16_t>(glyph);
                widths[c] = w;
            }
            made.program = program.programOfCodes(glyphs, widths);
            for (int c = 0; c < 256; ++c)
                setWidth(made, c, w, glyph, program);
            found = widthFontOf.emplace(key, n).first;
        }
        Block& state = widthFonts[found->second];
        auto code = state.codes.find(u);
        if (code == state.codes.end()) {
            // Codes from 1, leaving out the blank the page's word spacing
            // widens.
            int next = static_cast<int>(state.codes.size()) + 1;
            next += next >= 32 ? 1 : 0;
            if (next > 255)
                return false;
            code = state.codes.emplace(u, next).first;
            if (u > 0 || u == ZPDF_NO_LETTER) {
                state.unicodes[static_cast<size_t>(next)] = u;
                ++state.knownUnicodes;
            }
        }
        *place = {WIDTH_FONTS - found->second, code->second};
        return true;
    }

    // A code's width from the input (in thousandths of the size), else
    // from the program.
    static void setWidth(Block& state, int code, double input, int glyph, const zorPDFGlyphProgram& program)
    {
        const double w = input >= 0 ? input : program.getFineAdvance(glyph);
        state.fineWidths[code] = static_cast<float>(w);
        state.widths[code] = static_cast<uint16_t>(std::min(65535.0, std::floor(0.5 + w)));
        state.inputWidth[code] = input >= 0;
    }

    // The font (a block, or -1 - glyph for a glyph's own font) and code that
    // show a glyph read as the Unicode value u (-1 unknown, ZPDF_NO_LETTER
    // none): the block's code, unless that code reads as another value
    // already. A code of no letter reads as nothing until the glyph is
    // shown for one.
    std::pair<int, int> placeOf(int glyph, int32_t u)
    {
        const int block = glyph >> 8, code = glyph & 0xFF;
        Block& state = blocks[block];
        int32_t& known = state.unicodes[static_cast<size_t>(code)];
        if (u == ZPDF_NO_LETTER && known == -1) {
            known = u;
            ++state.knownUnicodes;
        }
        if (u <= 0 || known == u)
            return {block, code};
        if (known < 0) {
            known = u;
            ++state.knownUnicodes;
            return {block, code};
        }
        auto own = glyphFonts.find(glyph);
        if (own == glyphFonts.end()) {
            if (glyphFonts.size() >= MAX_GLYPH_FONTS ||
                (glyphFonts.size() + 1) * program.getSize() > MAX_GLYPH_FONT_BYTES)
                return {block, code};
            own = glyphFonts.emplace(glyph, Block()).first;
        }
        Block& alone = own->second;
        auto found = alone.codes.find(u);
        if (found != alone.codes.end())
            return {-1 - glyph, found->second};
        // Codes from 1, leaving out the blank the page's word spacing widens.
        int next = static_cast<int>(alone.codes.size()) + 1;
        next += next >= 32 ? 1 : 0;
        if (next > 255)
            return {block, code};
        alone.codes.emplace(u, next);
        alone.unicodes[static_cast<size_t>(next)] = u;
        ++alone.knownUnicodes;
        return {-1 - glyph, next};
    }
};

} // namespace

namespace {

// A TrueType program that shows text by Unicode, and the glyphs its font
// has shown so far with their Unicode values (-1 for none).
struct UnicodeFont {
    zorPDFGlyphProgram program;
    std::string name;
    std::string baseName;
    _zpdf_font_desc descriptor = {};
    std::string file;
    bool bold = false, italic = false;
    std::map<uint16_t, int32_t> glyphs;
};

} // namespace

namespace {

// A Type 1 or compact (CFF) program of the input, carried as it is, and
// what its font in the output knows. Glyphs are placed by the widths the
// input gives their codes (its readers place them so, whatever the
// program's own metrics say; the program's own, read through FreeType,
// where it gives none). The font's widths are those, but in PDF/A, which
// holds them to the program's: there the glyphs whose widths differ end
// the string shown, and the rest goes on where the input's widths put it.
struct CarriedFont {
    enum Kind { NONE, TYPE1, CFF, CID_CFF };
    Kind kind = NONE;
    // The program as the output embeds it: PFB segments for a Type 1
    // program (its clear, encrypted and trailing parts), the bare CFF
    // otherwise (taken out of an OpenType wrapper).
    std::vector<unsigned char> program;
    std::string name;
    std::string baseName;
    _zpdf_font_desc descriptor = {};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int unitsPerEm = 1000;
    // A simple font: every code of the input's encoding at once.
    bool codesSet = false;
    uint16_t widths[256] = {};
    float fineWidths[256] = {};
    // Where each code's glyph is placed: its width as the input gives it.
    float placed[256] = {};
    std::string differences;
    std::vector<int32_t> unicodes = std::vector<int32_t>(256, -1);
    int knownUnicodes = 0;
    // The ligature each code's glyph is by its name (0 for none): the
    // input's reading of it gives only its first letter.
    int32_t ligatures[256] = {};
    // Whether the program has the glyph each code's name gives.
    bool drawn[256] = {};
    // A Type 1 program's glyph names as its descriptor lists them.
    std::string charSet;
    // A CID-keyed program: the CIDs shown, with their widths and Unicode
    // values, sorted, and the widths they are placed by.
    std::map<uint16_t, std::pair<uint16_t, int32_t>> cids;
    std::map<uint16_t, float> cidsPlaced;
    ~CarriedFont()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    // The advance of a glyph (an index, or a CID of a CID-keyed program) in
    // 1000 units an em; 0 for one the program lacks.
    uint16_t advance(unsigned int glyph) const
    {
        if (face == nullptr || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return 0;
        const double w = static_cast<double>(face->glyph->metrics.horiAdvance) * 1000 / unitsPerEm;
        return w > 0 && w < 65535 ? static_cast<uint16_t>(std::lround(w)) : 0;
    }
};

// The Unicode value a glyph of the text reads as: the input's value for
// its character, or, where the input reads that character as several
// values (a ligature's letters), the document's value for the string.
int32_t readingValueOf(_zpdf_doc* doc, zorTextObject* text, size_t at, int32_t first)
{
    const std::vector<std::pair<unsigned short, int>>& further = text->getFurtherUnicodes();
    if (further.empty() || at > 0xFFFF)
        return first;
    auto from = std::lower_bound(further.begin(), further.end(), at,
                                 [](const std::pair<unsigned short, int>& v, size_t i) { return v.first < i; });
    if (from == further.end() || from->first != at)
        return first;
    std::vector<int32_t> values{first};
    for (; from != further.end() && from->first == at; ++from)
        values.push_back(from->second);
    return zpdf_unicodeString(doc, values.data(), static_cast<int>(values.size()));
}

// What the glyph at a text's character reads as in the output: the input's
// letter, ZPDF_NO_LETTER where the input gives the glyph none (a code its
// ToUnicode map leaves out), -1 unknown where the input's values do not
// pair with the glyphs (unicode null).
int32_t readingOfGlyph(_zpdf_doc* doc, zorTextObject* text, size_t at, const int* unicode)
{
    if (unicode == nullptr || unicode[at] < 0)
        return -1;
    return unicode[at] == 0 ? ZPDF_NO_LETTER : readingValueOf(doc, text, at, unicode[at]);
}

// A program the library hands over (free()) as bytes; empty for none.
std::vector<unsigned char> takeProgram(int result, unsigned char* out, int64_t length)
{
    std::vector<unsigned char> program;
    if (result == 0 && out != nullptr)
        program.assign(out, out + length);
    std::free(out);
    return program;
}

// A Type 1 program as a PDF embeds it in the three PFB segments the
// library takes; empty when it is none.
std::vector<unsigned char> type1Segments(const std::vector<unsigned char>& raw)
{
    unsigned char* out = nullptr;
    int64_t length = 0;
    const int result = zpdf_type1Segments(raw.data(), static_cast<int64_t>(raw.size()), &out, &length);
    return takeProgram(result, out, length);
}

uint32_t be(const std::vector<unsigned char>& p, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[at + static_cast<size_t>(i)];
    return v;
}

// A Type 1 program in the three PFB segments type1Segments makes, its
// glyphs of the names given advancing by the widths given (in units of its
// em, whole); empty where the library cannot rewrite it so.
std::vector<unsigned char> type1WithAdvances(const std::vector<unsigned char>& segments,
                                             const std::map<std::string, int32_t>& advances)
{
    std::vector<const char*> names;
    std::vector<int32_t> widths;
    for (const auto& advance : advances) {
        names.push_back(advance.first.c_str());
        widths.push_back(advance.second);
    }
    unsigned char* out = nullptr;
    int64_t length = 0;
    const int result = zpdf_type1WithAdvances(segments.data(), static_cast<int64_t>(segments.size()), names.data(),
                                              widths.data(), static_cast<int>(names.size()), &out, &length);
    return takeProgram(result, out, length);
}

// The offset after a CFF INDEX at `at`, 0 when it runs past the end.
size_t skipIndex(const std::vector<unsigned char>& p, size_t at, size_t* first = nullptr, size_t* firstEnd = nullptr)
{
    if (at + 2 > p.size())
        return 0;
    const uint32_t count = be(p, at, 2);
    if (count == 0)
        return at + 2;
    if (at + 3 > p.size())
        return 0;
    const int size = p[at + 2];
    if (size < 1 || size > 4 || at + 3 + (static_cast<size_t>(count) + 1) * static_cast<size_t>(size) > p.size())
        return 0;
    const size_t offsets = at + 3;
    const size_t data = offsets + (static_cast<size_t>(count) + 1) * static_cast<size_t>(size) - 1;
    const size_t end = data + be(p, offsets + static_cast<size_t>(count) * static_cast<size_t>(size), size);
    if (end > p.size())
        return 0;
    if (first != nullptr && firstEnd != nullptr) {
        *first = data + be(p, offsets, size);
        *firstEnd = data + be(p, offsets + static_cast<size_t>(size), size);
    }
    return end;
}

// A bare CFF program: -1 not one, 1 CID-keyed (its top dictionary begins
// with the ROS operator), 0 a simple one.
int cffKind(const std::vector<unsigned char>& p)
{
    if (p.size() < 8 || p[0] != 1 || p[2] < 4)
        return -1;
    const size_t names = p[2];
    const size_t top = skipIndex(p, names);
    size_t first = 0, firstEnd = 0;
    if (top == 0 || skipIndex(p, top, &first, &firstEnd) == 0 || first >= firstEnd || firstEnd > p.size())
        return -1;
    // The operands before the first operator, then the operator.
    for (size_t i = first; i < firstEnd;) {
        const unsigned char b = p[i];
        if (b == 12)
            return i + 1 < firstEnd && p[i + 1] == 30 ? 1 : 0;
        if (b <= 21)
            return 0;
        if (b == 30) {
            // A real number: nibbles up to the one that ends it.
            for (++i; i < firstEnd;) {
                const unsigned char n = p[i++];
                if ((n >> 4) == 0x0F || (n & 0x0F) == 0x0F)
                    break;
            }
            continue;
        }
        i += b == 28 ? 3 : b == 29 ? 5 : b >= 247 && b <= 254 ? 2 : 1;
    }
    return 0;
}

// The CFF table of an OpenType program, empty when it has none.
std::vector<unsigned char> cffTableOf(const std::vector<unsigned char>& p)
{
    if (p.size() < 12 || std::memcmp(p.data(), "OTTO", 4) != 0)
        return {};
    const size_t count = be(p, 4, 2);
    for (size_t i = 0; i < count && 12 + 16 * i + 16 <= p.size(); ++i) {
        const size_t entry = 12 + 16 * i;
        if (std::memcmp(&p[entry], "CFF ", 4) != 0)
            continue;
        const size_t offset = be(p, entry + 8, 4), length = be(p, entry + 12, 4);
        if (offset <= p.size() && length <= p.size() - offset)
            return std::vector<unsigned char>(p.begin() + static_cast<std::ptrdiff_t>(offset),
                                              p.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    return {};
}

std::string pdfName(const char* name) { return zorType3Procedures::nameText(name); }

// A Type 3 font of PDF input as the output shows it: one procedure a code
// that paints the glyph image the input's procedure painted, in thousandths
// of the font size.
struct PaintedType3Font {
    std::string name;
    int first = 0;
    int last = -1;
    std::vector<uint16_t> widths;
    std::vector<int32_t> unicodes;
    std::vector<std::string> glyphNames;
    std::vector<std::string> procedures;
    std::string differences;
    int bbox[4] = {0, 0, 0, 0};
    int ascent = 0;
    int descent = 0;
};

void appendFormatted(std::string& out, const char* format, double a, double b, double c, double d, double e)
{
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e);
    if (n > 0)
        out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Whether the letters of a text are ones no reader knows: the input gave
// U+FFFD for them.
bool readsAsReplacementCharacters(zorTextObject* text)
{
    const int* unicode = text->getUnicodeText();
    for (int i = 0; unicode != nullptr && i < text->getUnicodeTextLen(); ++i)
        if (unicode[i] == 0xFFFD)
            return true;
    const char* reading = text->getReadingText();
    return reading != nullptr && std::strstr(reading, "\xEF\xBF\xBD") != nullptr;
}

} // namespace

class zorPDFGlyphPrograms {
public:
    // The Type 3 fonts of the input drawn from their glyph images, by font
    // representation and its unique name.
    std::map<std::pair<const void*, std::string>, std::unique_ptr<PaintedType3Font>> paintedType3;
    std::map<std::string, std::unique_ptr<GlyphFont>> byFile;
    // The Type 1 and CFF programs of the input, by file; NONE for a file
    // that holds none the output can carry.
    std::map<std::string, std::unique_ptr<CarriedFont>> carriedByFile;
    // The system's program of each standard symbolic font name asked for
    // (empty when none is installed).
    std::map<std::string, std::string> symbolicPrograms;
    // The system's Type 1 program standing in for each standard font name
    // and face asked for in PDF/A (empty for none).
    std::map<std::string, std::string> standInPrograms;
    // Programs that show text by Unicode, by file; null for a file that
    // holds no usable TrueType program.
    std::map<std::string, std::unique_ptr<UnicodeFont>> unicodeByFile;
    // The file of the system's font that shows a letter a font's program
    // lacks, by program and letter ("" for none), and the letters no font
    // has that were reported.
    std::map<std::pair<std::string, int>, std::string> fallbackFiles;
    std::set<std::pair<std::string, int>> reported;
};

namespace {

// The file of the program the input embeds for the font, or null.
const char* embeddedProgramOf(zorAFPFont* font)
{
    if (font == nullptr || !font->isPDFFont() || !font->isFontEmbeded() || font->getFontResource() == nullptr)
        return nullptr;
    auto* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(font->getFontResource()->getGlyphCollection());
    return files != nullptr && !zorUtils::isEmpty(files->getFilename()) ? files->getFilename() : nullptr;
}

// Text of a standard symbolic font of the input (Symbol, Dingbats) that it
// does not embed: its readers draw it from the system's program of that
// font (Greek letters in Symbol's own design, the pieces of big delimiters
// that no other font has), and so does the output.
bool isOfUnembeddedSymbolicFont(zorTextObject* text, zorAFPFont* font)
{
    return text != nullptr && font != nullptr && font->isPDFFont() && !font->isFontEmbeded() &&
           zorSystemFonts::isStandardSymbolic(font->getAfpFontName());
}

// The Unicode value of a WinAnsi code; 0 for a code without a character.
uint32_t winAnsiUnicodeOf(int code)
{
    static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code < 0x20 || code == 0x7F || code > 0xFF)
        return 0;
    return code >= 0x80 && code < 0xA0 ? high[code - 0x80] : static_cast<uint32_t>(code);
}

// Text of Helvetica, Times or Courier (in any face) that the input names
// without embedding it.
bool isOfUnembeddedStandardFont(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr || !font->isPDFFont() || font->isFontEmbeded() ||
        zorUtils::isEmpty(font->getAfpFontName()))
        return false;
    bool bold = false, italic = false;
    const std::string family = zorSystemFonts::familyOf(font->getAfpFontName(), &bold, &italic);
    return family == "Courier" || family == "Helvetica" || family == "Times";
}

// The glyph names of a simple font's encoding, code by code: fonts that
// share one program but not their encoding are carried apart.
std::string encodingNamesOf(zorAFPFont* font)
{
    std::string names;
    de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
    de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
    for (int code = 0; entries != nullptr && code < 256 && code < table->getEncondingTableLength(); ++code)
        names.append(entries[code] != nullptr ? entries[code]->glyphName : "").push_back('/');
    return names;
}

bool isCIDKeyed(zorAFPFont* font)
{
    const int type = font->getFontType();
    return type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
}

// The glyph ids of the text: its CIDs (two-byte codes) or its single-byte
// codes, through the font's encoding table where it has one (a CID font
// without one maps each CID to the glyph of that number).
std::vector<int> glyphIdsOf(zorTextObject* text, zorAFPFont* font, std::vector<bool>* blanks = nullptr,
                            std::vector<int>* kept = nullptr)
{
    std::vector<int> codes;
    if (isCIDKeyed(font)) {
        for (int i = 0; i < text->getCIDCount(); ++i)
            codes.push_back(static_cast<int>(text->getCIDs()[i]));
    } else {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
        for (int i = 0; bytes != nullptr && i < text->getOrgTextStored(); ++i)
            codes.push_back(bytes[i]);
    }
    de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
    de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
    if (entries == nullptr) {
        // A simple font's codes are no glyph ids without its table.
        if (!isCIDKeyed(font))
            codes.clear();
        if (kept != nullptr)
            *kept = codes;
        return codes;
    }
    std::vector<int> ids;
    for (int code : codes)
        if (code >= 0 && code < table->getEncondingTableLength() && entries[code] != nullptr) {
            ids.push_back(entries[code]->glyphId);
            if (kept != nullptr)
                kept->push_back(code);
            // Word spacing applies to a simple font's single-byte code 32.
            if (blanks != nullptr)
                blanks->push_back(code == ' ' && !isCIDKeyed(font));
        }
    return ids;
}

// The font of a simple font's own codes (each showing the glyph the input's
// encoding gives it, at the input's width) that shows the text, the text's
// Unicode values added to it, and the text's codes in bytes; null where a
// code has no glyph or reads as another value than it did in that font.
GlyphFont::Block* codeFontOf(_zpdf_doc* doc, GlyphFont& held, zorAFPFont* font, zorTextObject* text, float upi,
                             std::string& bytes)
{
    de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
    de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
    const auto* codes = reinterpret_cast<const unsigned char*>(text->getOrgText());
    const int count = text->getOrgTextStored();
    if (entries == nullptr || codes == nullptr || count <= 0)
        return nullptr;
    uint16_t glyphs[256] = {};
    double widths[256];
    std::string key;
    for (int c = 0; c < 256; ++c) {
        const int glyph = c < table->getEncondingTableLength() && entries[c] != nullptr ? entries[c]->glyphId : -1;
        glyphs[c] = glyph > 0 && glyph < held.program.getGlyphCount() ? static_cast<uint16_t>(glyph) : 0;
        widths[c] = zorVisitor::inputWidthOf(font, static_cast<unsigned int>(c), upi);
        char part[40];
        const int n = std::snprintf(part, sizeof part, "%d:%.4f/", glyph, widths[c]);
        key.append(part, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof part) - 1))));
    }
    const int* unicode = text->getUnicodeText();
    const bool paired = unicode != nullptr && text->getUnicodeTextLen() == count;
    std::vector<int32_t> readings(static_cast<size_t>(count), -1);
    for (int i = 0; paired && i < count; ++i)
        if (unicode[i] > 0)
            readings[static_cast<size_t>(i)] = readingValueOf(doc, text, static_cast<size_t>(i), unicode[i]);
    auto found = held.codeFonts.find(key);
    GlyphFont::Block* state = found != held.codeFonts.end() ? &found->second : nullptr;
    // Every code shows a glyph, and reads as no other value than before.
    for (int i = 0; i < count; ++i) {
        if (codes[i] >= table->getEncondingTableLength() || entries[codes[i]] == nullptr)
            return nullptr;
        const int32_t u = readings[static_cast<size_t>(i)];
        if (state != nullptr && u > 0 && state->unicodes[codes[i]] > 0 && state->unicodes[codes[i]] != u)
            return nullptr;
    }
    if (state == nullptr) {
        GlyphFont::Block made;
        made.serial = static_cast<int>(held.codeFonts.size());
        // PDF/A holds the program's advances to the font's widths.
        made.program = held.program.programOfCodes(glyphs, doc->pdfaEnabled != 0 ? widths : nullptr);
        for (int c = 0; c < 256; ++c)
            GlyphFont::setWidth(made, c, widths[c], glyphs[c], held.program);
        state = &held.codeFonts.emplace(key, std::move(made)).first->second;
    }
    bytes.assign(reinterpret_cast<const char*>(codes), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int32_t u = readings[static_cast<size_t>(i)];
        int32_t& known = state->unicodes[codes[i]];
        if (u > 0 && known < 0) {
            known = u;
            ++state->knownUnicodes;
        }
    }
    return state;
}

} // namespace

void zorPDFVisitor::forgetCurrentFont()
{
    // The library's current font is none the font setters chose: the next
    // text sets its own.
    currentAFPFont = nullptr;
    currentFontHeight = -2;
    fontLocalMapId = etFontLocalMapId = 256;
    currentCodePageName.clear();
}

bool zorPDFVisitor::writeTextUsingGlyphIds(zorTextObject* text, zorAFPFont* font)
{
    const char* file = embeddedProgramOf(font);
    const bool standIn = file == nullptr && isOfUnembeddedStandardFont(text, font) && pdfDoc != nullptr &&
                         pdfDoc->pdfaEnabled != 0;
    if (text == nullptr || pdfDoc == nullptr ||
        (file == nullptr && !standIn && !isOfUnembeddedSymbolicFont(text, font)))
        return false;
    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    if (standIn) {
        // A standard font, named and not embedded, that PDF/A embeds: drawn
        // in the Type 1 program viewers draw it with (Nimbus Sans, Nimbus
        // Roman, Nimbus Mono PS; Liberation Mono drew Courier half as heavy
        // again), its glyphs advancing by the input's widths, unless the
        // font folder or the mapping gives a font of that name, which the
        // other stand-ins take, as they take text the program cannot show.
        const std::string name = font->getAfpFontName();
        const std::string key = name + (font->isBold() ? "\nB" : "\n") + (font->isItalic() ? "I" : "");
        auto found = glyphPrograms->standInPrograms.find(key);
        if (found == glyphPrograms->standInPrograms.end()) {
            char metrics[FONT_FILE_NAME_SIZE] = {};
            char program[FONT_FILE_NAME_SIZE] = {};
            ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
            const bool given = findFontFileInPlaces(font, name.c_str(), font->isBold(), font->isItalic(),
                                                    font->getAliasNamesList(), metrics, program, true, true, &type,
                                                    false) == 1;
            found = glyphPrograms->standInPrograms
                        .emplace(key, given ? std::string()
                                            : zorSystemFonts::standardType1Program(name.c_str(), font->isBold(),
                                                                                   font->isItalic()))
                        .first;
        }
        return !found->second.empty() && writeTextUsingCarriedProgram(text, font, found->second, true);
    }
    if (file == nullptr) {
        // Text of the standard Symbol or Dingbats font, named and not
        // embedded: the system's own program of that font is carried as an
        // embedded one is (a sign without a letter of its own, a piece of a
        // big delimiter, no other font has at all).
        const std::string name = font->getAfpFontName() != nullptr ? font->getAfpFontName() : "";
        auto found = glyphPrograms->symbolicPrograms.find(name);
        if (found == glyphPrograms->symbolicPrograms.end())
            found = glyphPrograms->symbolicPrograms.emplace(name, zorSystemFonts::symbolicProgram(name.c_str())).first;
        return !found->second.empty() && writeTextUsingCarriedProgram(text, font, found->second);
    }
    std::unique_ptr<GlyphFont>& slot = glyphPrograms->byFile[file];
    if (!slot) {
        auto loaded = std::make_unique<GlyphFont>();
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        if (zorUtils::getFileSize(file) <= static_cast<int64_t>(MAX_PROGRAM_SIZE) &&
            zorUtils::readFile(file, &bytes, &length) == 1)
            loaded->program.load(bytes, length);
        delete[] bytes;
        const char* base = std::strrchr(file, '/');
        loaded->name = base != nullptr ? base + 1 : file;
        loaded->baseName = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : loaded->name;
        slot = std::move(loaded);
    }
    GlyphFont* held = slot.get();
    // Not a TrueType program: a Type 1 or CFF one is carried as it is,
    // anything else takes the font's substitute.
    if (!held->program.isLoaded())
        return writeTextUsingCarriedProgram(text, font, file);
    std::vector<bool> blanks;
    std::vector<int> inputCodes;
    const std::vector<int> ids = glyphIdsOf(text, font, &blanks, &inputCodes);
    if (ids.empty())
        return false;
    blanks.resize(ids.size(), false);
    inputCodes.resize(ids.size(), -1);

    assertTextForOutline(text, font);
    // The Unicode values the input gave the characters, one a glyph when
    // they pair up.
    const int* unicode = text->getUnicodeText();
    const bool paired = unicode != nullptr && text->getUnicodeTextLen() == static_cast<int>(ids.size());
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const float size = inputSizeOf(text, font, upi);
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    const bool shown = isPresentable(text) > 0;
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    const auto descriptorOf = [&](_zpdf_font_desc& desc, std::string& baseName) {
        fillFontDesc(nullptr, &desc);
        desc.ascent = held->program.getAscent();
        desc.descent = held->program.getDescent();
        desc.capHeight = desc.ascent;
        std::copy(held->program.getBBox(), held->program.getBBox() + 4, desc.bbox);
        desc.stemV = 80;
        desc.flags = 4 + (font->isItalic() ? 64 : 0);
        baseName = held->baseName;
        desc.fontName = &baseName[0];
    };
    const bool wordSpaced = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement());

    // A simple font's text keeps its codes, in a font whose codes show the
    // glyphs the input's encoding gives them: the blank stays code 32, which
    // the page's word spacing widens, and the string is one, each glyph
    // placed from the one before as the input places it.
    std::string kept;
    GlyphFont::Block* own = isCIDKeyed(font) ? nullptr : codeFontOf(pdfDoc, *held, font, text, upi, kept);
    if (own != nullptr) {
        _zpdf_font_desc desc;
        std::string baseName;
        descriptorOf(desc, baseName);
        const std::string name = held->name + "_C" + std::to_string(own->serial);
        zpdf_beginText(pdfDoc, 0);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_beginText()");
        int rc = zpdf_setFontUsingStream(pdfDoc, 1, name.c_str(), baseName.c_str(), nullptr, 0, size, 255,
                                         own->widths, &desc, name.c_str(), own->program.data(),
                                         static_cast<int64_t>(own->program.size()), nullptr, nullptr, 0,
                                         own->unicodes.data(), own->knownUnicodes);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_setFontUsingStream()", rc);
        zpdf_setFontFineWidths(pdfDoc, own->fineWidths);
        const unsigned long flags = setSpacing(text, upi, wordSpaced && kept.find(' ') != std::string::npos);
        const float width = zpdf_stringWidth(pdfDoc, kept.data(), static_cast<int64_t>(kept.size())) / 72 * resolution;
        endTextPiece(text, font, kept, shown, text->getRotation(), width, flags, "writeTextUsingGlyphIds()", &start);
        return true;
    }

    // The page's word spacing widens its code 32, which the glyph ids here
    // are not: the pen steps over it after each blank (in points, as the
    // font's width of the blank and the character spacing leave it of the
    // variable space; scaled, as both are, by the horizontal scaling).
    const float pageScaling = pageScalingOf(text);
    std::vector<std::pair<int, int>> places(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const int32_t u = readingOfGlyph(pdfDoc, text, i, paired ? unicode : nullptr);
        // PDF/A holds the font's widths to the program's: a glyph the
        // input gives another width is shown from a copy of the program
        // whose advance is that width, so that it ends where the input
        // ends it and its word goes on (past the limits, the piece ends
        // there and the next starts where the input's width puts it).
        const double input = pdfDoc->pdfaEnabled != 0 && inputCodes[i] >= 0
                                 ? inputWidthOf(font, static_cast<unsigned int>(inputCodes[i]), upi)
                                 : -1;
        if (input >= 0 && std::fabs(input - held->program.getFineAdvance(ids[i])) >= 1 &&
            held->placeAtWidth(ids[i], input, u, &places[i]))
            continue;
        places[i] = held->placeOf(ids[i], u);
    }
    for (size_t from = 0; from < ids.size();) {
        const int block = places[from].first;
        size_t to = from;
        std::string bytes;
        const bool atWidth = block <= GlyphFont::WIDTH_FONTS;
        GlyphFont::Block& state = block >= 0 ? held->blocks[block]
                                  : atWidth   ? held->widthFonts[GlyphFont::WIDTH_FONTS - block]
                                              : held->glyphFonts[-1 - block];
        // The library takes the program the first time the font is set in
        // a document and only refers to it afterwards.
        if (state.program.empty()) {
            state.program = block >= 0 ? held->program.programOf(block) : held->program.programOfGlyph(-1 - block);
            for (int c = 0; c < 256; ++c)
                GlyphFont::setWidth(state, c, -1, block >= 0 ? block * 256 + c : -1 - block, held->program);
        }
        // PDF/A holds the font's widths to the program's: a glyph the input
        // gives another width ends the piece, and the next starts where the
        // input's width puts it.
        const bool ownWidths = pdfDoc->pdfaEnabled != 0;
        float more = 0;
        for (; to < ids.size() && places[to].first == block; ++to) {
            // The first width the input gives a code's glyph stays its own.
            const int code = places[to].second;
            const double input =
                block >= 0 && inputCodes[to] >= 0 ? inputWidthOf(font, static_cast<unsigned int>(inputCodes[to]), upi) : -1;
            // Within a unit of the program's the font keeps the input's
            // width (PDF/A allows it).
            const bool differs = ownWidths && input >= 0 && std::fabs(input - held->program.getFineAdvance(ids[to])) >= 1;
            if (!state.inputWidth[code] && input >= 0 && !differs)
                GlyphFont::setWidth(state, code, input, ids[to], held->program);
            bytes.push_back(static_cast<char>(code));
            if (wordSpaced && blanks[to]) {
                ++to;
                break;
            }
            if (differs && std::fabs(input - state.fineWidths[code]) >= 0.05) {
                more = static_cast<float>(input - state.fineWidths[code]);
                ++to;
                break;
            }
        }
        const bool blankEnds = wordSpaced && blanks[to - 1];
        const bool last = to == ids.size();
        from = to;

        _zpdf_font_desc desc;
        std::string baseName;
        descriptorOf(desc, baseName);
        const std::string name =
            held->name + (block >= 0 ? "_G" + std::to_string(block)
                          : atWidth  ? "_W" + std::to_string(GlyphFont::WIDTH_FONTS - block)
                                     : "_U" + std::to_string(-1 - block));

        zpdf_beginText(pdfDoc, 0);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_beginText()");
        int rc = zpdf_setFontUsingStream(pdfDoc, 1, name.c_str(), baseName.c_str(), nullptr, 0, size, 255,
                                         state.widths, &desc, name.c_str(), state.program.data(),
                                         static_cast<int64_t>(state.program.size()), nullptr, nullptr, 0,
                                         state.unicodes.data(), state.knownUnicodes);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_setFontUsingStream()", rc);
        zpdf_setFontFineWidths(pdfDoc, state.fineWidths);
        const unsigned long flags = setSpacing(text, upi, false);
        // The library leaves out the character spacing after the piece's
        // last glyph, which the next piece, or a blank's spacing, follows.
        const float tz = pdfDoc->horizontalScaling / 100;
        float width = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size())) + more * size / 1000 * tz;
        if (!last)
            width += pdfDoc->characterSpacing * tz;
        if (blankEnds) {
            const float blank = state.fineWidths[static_cast<unsigned char>(bytes.back())] * size / 1000;
            width += (text->getVariableSpaceAdvance() * 72 / upi - blank * pageScaling - pdfDoc->characterSpacing) * tz;
        }
        width = width / 72 * resolution;
        endTextPiece(text, font, bytes, shown, text->getRotation(), width, flags, "writeTextUsingGlyphIds()",
                     last ? &start : nullptr);
    }
    return true;
}

bool zorPDFVisitor::writeTextUsingType3Glyphs(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr || pdfDoc == nullptr || text->getOrgText() == nullptr ||
        text->getTextLen() == 0 || !readsAsReplacementCharacters(text))
        return false;
    zorFontRepresentation* base = font->getIPFontRepresentation();
    if (base == nullptr || base->getType() != ZOR_REP_TYPE3)
        return false;
    auto* rep = static_cast<zorType3FontRepresentation*>(base);
    zorFontMetrics* metrics = rep->getFontMetrics();
    zorCharMetrics** chars = metrics != nullptr ? metrics->getCharMetricsArr() : nullptr;
    const int resolution = rep->getFontResolution();
    if (chars == nullptr || resolution < 1 || font->getHeight() <= 0)
        return false;

    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    // The unique name pads short object numbers with blanks, which a PDF
    // name does not hold.
    std::string unique;
    for (const char* c = rep->getUniqueId(); c != nullptr && *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            unique += *c;
    std::unique_ptr<PaintedType3Font>& slot = glyphPrograms->paintedType3[{rep, unique}];
    if (!slot) {
        // The glyph images are pels at the font's resolution for its height:
        // one pel is this many thousandths of the size.
        const double unit = 72.0 / resolution / (font->getHeight() / 10.0) * 1000.0;
        auto made = std::make_unique<PaintedType3Font>();
        made->name = "T3G" + unique + "_" + std::to_string(glyphPrograms->paintedType3.size());
        const int first = rep->getFirstUsedChar() > 0 ? rep->getFirstUsedChar() : 0;
        const int count = metrics->getCharMetricsCount();
        made->first = first;
        made->last = std::min(255, first + count - 1);
        const int span = made->last - made->first + 1;
        if (span <= 0)
            return false;
        made->widths.assign(static_cast<size_t>(span), 0);
        made->unicodes.assign(static_cast<size_t>(span), -1);
        double box[4] = {0, 0, 0, 0};
        int lastCode = -2;
        for (int code = made->first; code <= made->last; ++code) {
            auto* m = dynamic_cast<zorType3CharMetrics*>(chars[code - first]);
            if (m == nullptr)
                continue;
            // Whole units, so that the procedure's advance is the width the
            // font's Widths array gives.
            const double advance = static_cast<double>(std::lround(std::max(0.0, std::min(65535.0, m->getWidth() * unit))));
            made->widths[static_cast<size_t>(code - first)] = static_cast<uint16_t>(advance);
            // The text layer the input gave these letters.
            made->unicodes[static_cast<size_t>(code - first)] = 0xFFFD;
            const std::string glyphName = "g" + std::to_string(code);
            std::string procedure;
            zorFontGlyph* glyph = m->getFontGlyph();
            const int w = glyph != nullptr ? glyph->getWidth() : 0;
            const int h = glyph != nullptr ? glyph->getHeight() : 0;
            const size_t rowBytes = static_cast<size_t>((w + 7) / 8);
            if (glyph == nullptr || w <= 0 || h <= 0 || glyph->getData() == nullptr ||
                static_cast<size_t>(glyph->getDataLen()) < rowBytes * static_cast<size_t>(h)) {
                appendFormatted(procedure, "%.0f 0 0 0 0 0 d1\n", advance, 0, 0, 0, 0);
            } else {
                // Left of the image at the glyph's left side bearing, its top
                // at the glyph's visual top: the top of its box, or the
                // bottom where the font matrix turns glyph space upside down.
                const double left = m->getASpace() * unit;
                const double top = (rep->isGlyphSpaceFlipped() ? m->getDescender() : m->getAscender()) * unit;
                const double width = w * unit, height = h * unit;
                appendFormatted(procedure, "%.0f 0 %.3f %.3f %.3f ", advance, left, top - height, left + width, 0);
                appendFormatted(procedure, "%.3f d1\nq %.3f 0 0 %.3f %.3f ", top, width, height, left, 0);
                appendFormatted(procedure, "%.3f cm\nBI\n/IM true\n/W %.0f\n/H %.0f\n/BPC 1\n/D [1 0]\nID ",
                                top - height, w, h, 0, 0);
                procedure.append(reinterpret_cast<const char*>(glyph->getData()), rowBytes * static_cast<size_t>(h));
                procedure += "\nEI\nQ\n";
                box[0] = std::min(box[0], left);
                box[1] = std::min(box[1], top - height);
                box[2] = std::max(box[2], left + width);
                box[3] = std::max(box[3], top);
            }
            made->glyphNames.push_back(glyphName);
            made->procedures.push_back(std::move(procedure));
            if (code != lastCode + 1)
                made->differences += " " + std::to_string(code);
            made->differences += " /" + glyphName;
            lastCode = code;
        }
        if (made->procedures.empty())
            return false;
        made->bbox[0] = static_cast<int>(std::floor(box[0]));
        made->bbox[1] = static_cast<int>(std::floor(box[1]));
        made->bbox[2] = static_cast<int>(std::ceil(box[2]));
        made->bbox[3] = static_cast<int>(std::ceil(box[3]));
        made->ascent = made->bbox[3];
        made->descent = made->bbox[1];
        slot = std::move(made);
    }
    PaintedType3Font* painted = slot.get();
    if (painted == nullptr || painted->procedures.empty())
        return false;

    std::vector<_zpdf_char_entry> procedures;
    procedures.reserve(painted->procedures.size());
    for (size_t i = 0; i < painted->procedures.size(); ++i)
        procedures.push_back({const_cast<char*>(painted->glyphNames[i].c_str()),
                              reinterpret_cast<unsigned char*>(const_cast<char*>(painted->procedures[i].data())),
                              static_cast<int64_t>(painted->procedures[i].size())});
    _zpdf_font_desc desc;
    fillFontDesc(nullptr, &desc);
    desc.stemH = desc.missingWidth = desc.leading = desc.maxWidth = desc.avgWidth = 0;
    std::copy(painted->bbox, painted->bbox + 4, desc.bbox);
    desc.ascent = painted->ascent;
    desc.descent = painted->descent;
    desc.capHeight = painted->ascent;
    desc.flags = 4;

    const float size = fontSizeOf(font->getHeight());
    return writeType3Run(text, font, text->getRotation(), "writeTextUsingType3Glyphs()",
                         "zpdf_setFontUsingType3Stream()", [&]() {
        return zpdf_setFontUsingType3Stream(pdfDoc, 3, painted->name.c_str(), painted->name.c_str(), nullptr,
                                            painted->first, size, painted->last, painted->widths.data(), &desc,
                                            procedures.data(), painted->differences.c_str(),
                                            static_cast<int64_t>(painted->differences.size()),
                                            painted->unicodes.data(), static_cast<int>(procedures.size()));
    });
}

bool zorPDFVisitor::writeTextUsingCarriedProgram(zorTextObject* text, zorAFPFont* font, const std::string& file,
                                                 bool standIn)
{
    // The system's program of a font the input does not embed serves every
    // font of that name, each with the input's own encoding. A simple
    // font's widths are the input's: fonts of one program and other widths
    // are fonts of their own.
    const bool systems = embeddedProgramOf(font) == nullptr;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const bool ownWidths = pdfDoc->pdfaEnabled != 0;
    double inputWidths[256];
    std::string key = systems ? file + '\n' + encodingNamesOf(font) : file;
    if (standIn && font->getEncoding() != nullptr)
        key += std::string("\n") + font->getEncoding();
    if (!isCIDKeyed(font)) {
        key += '\n';
        for (unsigned int code = 0; code < 256; ++code) {
            inputWidths[code] = inputWidthOf(font, code, upi);
            char part[24];
            const int n = std::snprintf(part, sizeof part, "%.4f/", inputWidths[code]);
            key.append(part, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof part) - 1))));
        }
    }
    std::unique_ptr<CarriedFont>& slot = glyphPrograms->carriedByFile[key];
    if (!slot) {
        slot = std::make_unique<CarriedFont>();
        CarriedFont& c = *slot;
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        std::vector<unsigned char> raw;
        if (zorUtils::getFileSize(file.c_str()) <= static_cast<int64_t>(MAX_PROGRAM_SIZE) &&
            zorUtils::readFile(file.c_str(), &bytes, &length) == 1 && bytes != nullptr)
            raw.assign(bytes, bytes + length);
        delete[] bytes;
        const bool composite = isCIDKeyed(font);
        std::vector<unsigned char> cff = raw.size() >= 4 && std::memcmp(raw.data(), "OTTO", 4) == 0 ? cffTableOf(raw) : raw;
        const int cffIs = cffKind(cff);
        if (cffIs == 1 && composite) {
            c.kind = CarriedFont::CID_CFF;
            c.program.swap(cff);
        } else if (cffIs == 0 && !composite) {
            c.kind = CarriedFont::CFF;
            c.program.swap(cff);
        } else if (!composite) {
            c.program = type1Segments(raw);
            c.kind = c.program.empty() ? CarriedFont::NONE : CarriedFont::TYPE1;
        }
        // FreeType reads the program as the output embeds it: what it
        // cannot read no reader would draw either.
        if (c.kind != CarriedFont::NONE &&
            (FT_Init_FreeType(&c.library) != 0 ||
             FT_New_Memory_Face(c.library, c.program.data(), static_cast<FT_Long>(c.program.size()), 0, &c.face) != 0)) {
            c.face = nullptr;
            c.kind = CarriedFont::NONE;
        }
        if (c.kind != CarriedFont::NONE) {
            c.unitsPerEm = c.face->units_per_EM > 0 ? c.face->units_per_EM : 1000;
            auto perMille = [&c](long v) { return static_cast<int>(std::lround(static_cast<double>(v) * 1000 / c.unitsPerEm)); };
            const char* base = std::strrchr(file.c_str(), '/');
            c.name = base != nullptr ? base + 1 : file;
            // Fonts of one program each have a name of their own.
            bool shared = systems;
            for (const auto& other : glyphPrograms->carriedByFile)
                shared = shared || (other.second != nullptr && other.second.get() != &c &&
                                    other.first.compare(0, file.size() + 1, file + '\n') == 0);
            if (shared)
                c.name += "_" + std::to_string(glyphPrograms->carriedByFile.size());
            // The font's own name, as a PDF name holds it.
            const char* own = !zorUtils::isEmpty(FT_Get_Postscript_Name(c.face)) ? FT_Get_Postscript_Name(c.face)
                              : !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName()
                                                                           : c.name.c_str();
            for (const char* p = own; *p != '\0'; ++p)
                if (std::isalnum(static_cast<unsigned char>(*p)) || std::strchr("+-_.", *p) != nullptr)
                    c.baseName.push_back(*p);
            if (c.baseName.empty())
                c.baseName = "Carried";
            fillFontDesc(nullptr, &c.descriptor);
            c.descriptor.ascent = perMille(c.face->ascender);
            c.descriptor.descent = perMille(c.face->descender);
            c.descriptor.capHeight = c.descriptor.ascent;
            // A stand-in's ascent and descent are its letters' (the top of
            // "d", the foot of "p"), as the standard fonts' metrics give
            // them, not its bounding box's: readers set lines by them.
            const auto edge = [&c](const char* glyphName, bool top, int* at) {
                const FT_UInt g = FT_Get_Name_Index(c.face, const_cast<char*>(glyphName));
                if (g == 0 || FT_Load_Glyph(c.face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
                    return;
                const FT_Glyph_Metrics& m = c.face->glyph->metrics;
                const long v = top ? m.horiBearingY : m.horiBearingY - m.height;
                *at = static_cast<int>(std::lround(static_cast<double>(v) * 1000 / c.unitsPerEm));
            };
            if (standIn) {
                edge("d", true, &c.descriptor.ascent);
                edge("p", false, &c.descriptor.descent);
                edge("H", true, &c.descriptor.capHeight);
            }
            c.descriptor.bbox[0] = perMille(c.face->bbox.xMin);
            c.descriptor.bbox[1] = perMille(c.face->bbox.yMin);
            c.descriptor.bbox[2] = perMille(c.face->bbox.xMax);
            c.descriptor.bbox[3] = perMille(c.face->bbox.yMax);
            c.descriptor.stemV = 80;
            // Symbolic: the glyphs are named by the font's own encoding.
            c.descriptor.flags = 4 + ((c.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? 64 : 0) +
                                 (FT_IS_FIXED_WIDTH(c.face) ? 1 : 0);
            if (c.kind == CarriedFont::TYPE1 && FT_HAS_GLYPH_NAMES(c.face)) {
                char glyph[128];
                for (FT_Long g = 1; g < c.face->num_glyphs; ++g) {
                    if (FT_Get_Glyph_Name(c.face, static_cast<FT_UInt>(g), glyph, sizeof glyph) != 0 ||
                        std::strcmp(glyph, ".notdef") == 0)
                        continue;
                    c.charSet += '/';
                    for (const char* p = glyph; *p != '\0'; ++p) {
                        if (*p == '(' || *p == ')' || *p == '\\')
                            c.charSet += '\\';
                        c.charSet += *p;
                    }
                }
            }
        }
    }
    CarriedFont& c = *slot;
    if (c.kind == CarriedFont::NONE)
        return false;

    // The codes as the input has them: CIDs of a composite font, bytes of
    // a simple one.
    std::vector<unsigned int> codes;
    if (c.kind == CarriedFont::CID_CFF) {
        for (int i = 0; i < text->getCIDCount(); ++i)
            codes.push_back(text->getCIDs()[i]);
    } else {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
        for (int i = 0; bytes != nullptr && i < text->getOrgTextStored(); ++i)
            codes.push_back(bytes[i]);
    }
    if (codes.empty())
        return false;
    // A stand-in's glyphs go where the input's widths put them: a code
    // that widths given leave out (or set at nothing) is left to the other
    // stand-ins.
    const bool widthsGiven = !isCIDKeyed(font) && std::any_of(std::begin(inputWidths), std::end(inputWidths),
                                                              [](double w) { return w >= 0; });
    if (standIn && widthsGiven &&
        std::any_of(codes.begin(), codes.end(),
                    [&inputWidths](unsigned int code) { return code > 255 || !(inputWidths[code] > 0); }))
        return false;
    // A stand-in's codes read as the input's encoding has them: WinAnsi's
    // by their Unicode values, the standard encoding's by the program's own.
    const char* named = standIn && font->getEncoding() != nullptr ? font->getEncoding() : "";
    const bool winAnsi = std::strcmp(named, "WinAnsi") == 0;
    if (standIn && !winAnsi && std::strcmp(named, "AdobeStandard") != 0)
        return false;
    if (c.kind != CarriedFont::CID_CFF && !c.codesSet) {
        // The encoding: each code of the input's table by its glyph's name.
        de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
        de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
        int previous = -2;
        // A stand-in's glyphs by name, each advancing by the input's width
        // of its code; a name two codes of other widths give is torn.
        std::map<std::string, int32_t> advances;
        std::set<std::string> torn;
        const auto encode = [&](int code, const char* glyphName) {
            if (glyphName == nullptr || glyphName[0] == '\0' || std::strcmp(glyphName, ".notdef") == 0)
                return;
            const FT_UInt glyph = FT_Get_Name_Index(c.face, const_cast<char*>(glyphName));
            const double input = inputWidths[code];
            if (standIn && glyph != 0 && input > 0 && input < 65535) {
                const auto width = static_cast<int32_t>(std::lround(input));
                const auto made = advances.emplace(glyphName, width);
                if (!made.second && made.first->second != width)
                    torn.insert(glyphName);
            }
            const uint16_t own = glyph != 0 ? c.advance(glyph) : 0;
            const bool kept = input > 0 && (!ownWidths || std::fabs(input - own) < 1);
            c.placed[code] = input > 0 ? static_cast<float>(input) : own;
            c.widths[code] = kept ? static_cast<uint16_t>(std::lround(input)) : own;
            c.fineWidths[code] = kept ? c.placed[code] : own;
            c.drawn[code] = glyph != 0;
            if (code != previous + 1)
                c.differences += (c.differences.empty() ? "" : " ") + std::to_string(code);
            c.differences += " /" + pdfName(glyphName);
            static const char* const ligatureNames[] = {"ff", "fi", "fl", "ffi", "ffl"};
            for (int l = 0; l < 5; ++l)
                if (std::strcmp(glyphName, ligatureNames[l]) == 0)
                    c.ligatures[code] = 0xFB00 + l;
            previous = code;
        };
        const auto assign = [&]() {
            previous = -2;
            c.differences.clear();
            std::fill(std::begin(c.drawn), std::end(c.drawn), false);
            std::fill(std::begin(c.ligatures), std::end(c.ligatures), 0);
            if (entries != nullptr) {
                for (int code = 0; code < 256 && code < table->getEncondingTableLength(); ++code)
                    if (entries[code] != nullptr)
                        encode(code, entries[code]->glyphName);
                return true;
            }
            if (!systems)
                return true;
            // A standard symbolic font of its built-in encoding: the codes
            // are the system program's own, as its readers take them; so
            // are a stand-in's of the standard encoding. WinAnsi's codes
            // are their Unicode values' glyphs.
            FT_CharMap own = nullptr;
            for (int m = 0; m < c.face->num_charmaps && own == nullptr; ++m)
                if (winAnsi ? c.face->charmaps[m]->encoding == FT_ENCODING_UNICODE
                            : (c.face->charmaps[m]->encoding == FT_ENCODING_ADOBE_CUSTOM ||
                               c.face->charmaps[m]->encoding == FT_ENCODING_ADOBE_STANDARD))
                    own = c.face->charmaps[m];
            if (own == nullptr || FT_Set_Charmap(c.face, own) != 0 || !FT_HAS_GLYPH_NAMES(c.face))
                return false;
            char glyphName[128];
            for (int code = 0; code < 256; ++code) {
                const uint32_t wanted = winAnsi ? winAnsiUnicodeOf(code) : static_cast<uint32_t>(code);
                const FT_UInt glyph = wanted != 0 ? FT_Get_Char_Index(c.face, static_cast<FT_ULong>(wanted)) : 0;
                if (glyph != 0 && FT_Get_Glyph_Name(c.face, glyph, glyphName, sizeof glyphName) == 0)
                    encode(code, glyphName);
            }
            return true;
        };
        if (!assign())
            return false;
        // Viewers draw a font given no descriptor narrower as a whole where
        // its "m" is set far narrower than their program's (by more than a
        // tenth): such a stand-in is left to the stand-ins that narrow it.
        de::tovi::ips::FontHeader* header =
            font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
        const FT_UInt m = FT_Get_Name_Index(c.face, const_cast<char*>("m"));
        const double ownM = m != 0 ? c.advance(m) : 0, inputM = inputWidths[static_cast<unsigned char>('m')];
        if (standIn && (header == nullptr || !header->isDescribed()) && inputM > 10 && ownM > 0 &&
            inputM < 0.9 * ownM) {
            c.kind = CarriedFont::NONE;
            return false;
        }
        // PDF/A holds a font's widths to its program's: a stand-in's glyphs
        // are made to advance as the input's widths say (read again from
        // the program so written), so that its text goes out as one string
        // placed as the input places it.
        for (const std::string& name : torn)
            advances.erase(name);
        std::vector<unsigned char> rewritten;
        if (standIn && ownWidths && c.kind == CarriedFont::TYPE1 && !advances.empty())
            rewritten = type1WithAdvances(c.program, advances);
        FT_Face again = nullptr;
        if (!rewritten.empty() &&
            FT_New_Memory_Face(c.library, rewritten.data(), static_cast<FT_Long>(rewritten.size()), 0, &again) == 0) {
            FT_Done_Face(c.face);
            c.face = again;
            c.program.swap(rewritten);
            if (!assign())
                return false;
        }
        if (c.differences.empty())
            return false;
        c.codesSet = true;
    }
    // A stand-in's text reads as its encoding says: a code the input reads
    // otherwise (an encoding of its own) is drawn by the other stand-ins.
    const int* readings = text->getUnicodeText();
    if (standIn && readings != nullptr && text->getUnicodeTextLen() == static_cast<int>(codes.size()))
        for (size_t i = 0; i < codes.size(); ++i) {
            const uint32_t expected = winAnsi ? winAnsiUnicodeOf(static_cast<int>(codes[i]))
                                      : codes[i] == 0x27  ? 0x2019u
                                      : codes[i] == 0x60  ? 0x2018u
                                      : codes[i] >= 0x20 && codes[i] < 0x7F ? codes[i]
                                                                           : 0u;
            if (expected == 0 || (readings[i] > 0 && static_cast<uint32_t>(readings[i]) != expected))
                return false;
        }
    // The system's program stands in for the font only where it has every
    // glyph the text shows; else the font's other stand-ins draw it.
    if (systems && c.kind != CarriedFont::CID_CFF &&
        std::any_of(codes.begin(), codes.end(), [&c](unsigned int code) { return code > 255 || !c.drawn[code]; }))
        return false;

    assertTextForOutline(text, font);
    // The Unicode values the input gave the codes, one a code where they
    // pair up (a ligature spelled out in its letters does not: then the
    // text's own characters, which keep it whole).
    const int* unicode = text->getUnicodeText();
    const std::vector<int> own = text->getCodePoints();
    const bool paired = unicode != nullptr && text->getUnicodeTextLen() == static_cast<int>(codes.size());
    const bool ownPaired = own.size() == codes.size();
    for (size_t i = 0; i < codes.size(); ++i) {
        int32_t u = paired && unicode[i] > 0 ? readingValueOf(pdfDoc, text, i, unicode[i])
                    : ownPaired && own[i] > 0  ? own[i]
                                               : -1;
        if (c.kind != CarriedFont::CID_CFF && c.ligatures[codes[i]] != 0)
            u = c.ligatures[codes[i]];
        if (c.kind == CarriedFont::CID_CFF) {
            if (codes[i] > 0xFFFF)
                return false;
            // A CID the input's map gives no letter reads as none.
            if (paired && unicode[i] == 0)
                u = ZPDF_NO_LETTER;
            const double input = inputWidthOf(font, codes[i], upi);
            const uint16_t own = c.advance(codes[i]);
            const bool kept = input > 0 && (!ownWidths || std::fabs(input - own) < 1);
            const uint16_t advance = kept ? static_cast<uint16_t>(std::lround(input)) : own;
            c.cidsPlaced.emplace(static_cast<uint16_t>(codes[i]), input > 0 ? static_cast<float>(input) : own);
            auto at = c.cids.emplace(static_cast<uint16_t>(codes[i]), std::make_pair(advance, u)).first;
            if (at->second.second < 0)
                at->second.second = u;
        } else if (u >= 0 && c.unicodes[codes[i]] < 0) {
            c.unicodes[codes[i]] = u;
            ++c.knownUnicodes;
        }
    }
    const float size = inputSizeOf(text, font, upi);
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    zpdf_beginText(pdfDoc, 0);
    checkLibraryCall("writeTextUsingCarriedProgram()->zpdf_beginText()");
    _zpdf_font_desc desc = c.descriptor;
    std::string baseName = c.baseName;
    desc.fontName = &baseName[0];
    std::string bytes;
    int rc;
    if (c.kind == CarriedFont::CID_CFF) {
        std::vector<uint16_t> ids, widths;
        std::vector<int32_t> unicodes;
        for (const auto& g : c.cids) {
            ids.push_back(g.first);
            widths.push_back(g.second.first);
            unicodes.push_back(g.second.second);
        }
        rc = zpdf_setCIDFontUsingStream(pdfDoc, c.name.c_str(), baseName.c_str(), size, &desc, c.name.c_str(),
                                        c.program.data(), static_cast<int64_t>(c.program.size()),
                                        static_cast<int>(ids.size()), ids.data(), widths.data(), unicodes.data());
        for (unsigned int code : codes) {
            bytes.push_back(static_cast<char>(code >> 8));
            bytes.push_back(static_cast<char>(code & 0xFF));
        }
    } else {
        rc = zpdf_setFontUsingStream(pdfDoc, c.kind == CarriedFont::CFF ? 7 : 0, c.name.c_str(), baseName.c_str(),
                                     nullptr, 0, size, 255, c.widths, &desc, c.name.c_str(), c.program.data(),
                                     static_cast<int64_t>(c.program.size()), nullptr, c.differences.data(),
                                     static_cast<int64_t>(c.differences.size()), c.unicodes.data(),
                                     c.knownUnicodes + 1);
        for (unsigned int code : codes)
            bytes.push_back(static_cast<char>(code));
        if (rc == 0)
            zpdf_setFontFineWidths(pdfDoc, c.fineWidths);
        if (rc == 0 && !c.charSet.empty())
            zpdf_setFontCharSet(pdfDoc, c.name.c_str(), c.charSet.c_str());
    }
    checkLibraryCall("writeTextUsingCarriedProgram()->zpdf_setFontUsingStream()", rc);
    // The input's word spacing widens its code 32 as it did there; a
    // CID-keyed font's two-byte codes take no word spacing.
    const unsigned long flags =
        setSpacing(text, upi,
                   c.kind != CarriedFont::CID_CFF && zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) &&
                       bytes.find(' ') != std::string::npos);
    // In thousandths of the size: what the input's width of each glyph
    // adds to the font's.
    const size_t unit = c.kind == CarriedFont::CID_CFF ? 2 : 1;
    std::vector<float> more(codes.size(), 0.0f);
    for (size_t i = 0; ownWidths && i < codes.size(); ++i) {
        if (c.kind == CarriedFont::CID_CFF)
            more[i] = c.cidsPlaced[static_cast<uint16_t>(codes[i])] - c.cids[static_cast<uint16_t>(codes[i])].first;
        else
            more[i] = c.placed[codes[i]] - c.fineWidths[codes[i]];
        // Within a unit the font keeps the input's width (PDF/A allows it).
        if (std::fabs(more[i]) < 1)
            more[i] = 0;
    }
    // Pieces of the string, each ending at a glyph the font's width
    // places otherwise than the input's, shown where the input places them.
    const _zorFloatPoint from = coordinateSystem->getNativePos();
    float along = 0; // points
    for (size_t first = 0; first < codes.size();) {
        size_t last = first;
        while (last + 1 < codes.size() && more[last] == 0)
            ++last;
        const char* piece = bytes.data() + first * unit;
        const auto length = static_cast<int64_t>((last - first + 1) * unit);
        if (isPresentable(text) > 0) {
            coordinateSystem->setNativePos(from);
            coordinateSystem->incrementIValue(along / 72 * resolution);
            zpdf_textAligned(pdfDoc, 0, piece, length, coordinateSystem->getNativeXPos(),
                             coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingCarriedProgram()->zpdf_textAligned()");
        }
        // The library leaves out the character spacing after the piece's
        // last glyph, which the next piece follows.
        along += zpdf_stringWidth(pdfDoc, piece, length) + more[last] * size / 1000;
        if (last + 1 < codes.size())
            along += pdfDoc->characterSpacing;
        first = last + 1;
    }
    coordinateSystem->setNativePos(from);
    coordinateSystem->incrementIValue(along / 72 * resolution);
    endText(flags);
    forgetCurrentFont();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}

namespace {

// True when a character has no Windows ANSI code (WinAnsiEncoding).
inline bool outsideWinAnsi(int u)
{
    return !zorUtils::hasWindows1252Code(u);
}

// Whether any of the characters has no Windows ANSI code.
bool anyOutsideWinAnsi(const std::vector<int>& characters)
{
    for (int u : characters)
        if (u >= 0x80 && outsideWinAnsi(u))
            return true;
    return false;
}

// The characters a text shows (spelled out where a reader spells them).
std::vector<int> shownCharacters(zorTextObject* text, const std::vector<int>& own)
{
    return zorTextObject::readingCharacters(text->getReadingText(), own);
}

} // namespace

std::string zorPDFVisitor::trueTypeProgramOf(zorTextObject* text, zorAFPFont* font)
{
    if (font != nullptr && font->isDataObject()) {
        const char* file = font->getDataFontFile();
        return file != nullptr ? file : "";
    }
    tagCODEPAGE_USEDCHAR* used = font != nullptr ? getCodePageUsedCharObj(text, font, false) : nullptr;
    if (used != nullptr && used->fontRep != nullptr && used->fontRep->getType() == ZOR_REP_TRUETYPE &&
        !zorUtils::isEmpty(used->fontRep->getName()))
        return used->fontRep->getName();
    // A standard or attribute face (or a Type 1 file): the system's
    // TrueType font of the face's name and style.
    const char* name = used != nullptr && used->usedFontName[0] != '\0' ? used->usedFontName
                       : font != nullptr && !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName()
                                                                                        : "Helvetica";
    char file[FONT_FILE_NAME_SIZE] = {};
    const bool bold = font != nullptr && font->isBold();
    const bool italic = font != nullptr && font->isItalic();
    return zorSystemFonts::find(name, bold, italic, file, sizeof file) ? file : "";
}

bool zorPDFVisitor::writeTextUsingUnicodeFont(zorTextObject* text, zorAFPFont* font, int mode, const char* face,
                                              float points, int skip)
{
    if (text == nullptr || pdfDoc == nullptr)
        return false;
    // A font of the Symbol encoding, or one whose code page renames its
    // codes, shows its own characters.
    const char* encoding = text->getMappedFont() != nullptr ? text->getMappedFont()->getEncoding()
                           : font != nullptr                ? font->getEncoding()
                                                            : nullptr;
    if (!zorUtils::isEmpty(encoding) && strcasecmp(encoding, "SYMBOL") == 0)
        return false;
    zorCodePage* page = text->getTextCodePage();
    if (page != nullptr && page->isDifferencesExist() && !zorUtils::isEmpty(page->getDifferences()))
        return false;
    // The Symbol and Dingbats faces show their own codes alone: a text in
    // Windows ANSI set in one of them (PDF input's text of such a font, as
    // the reader maps it) is shown by Unicode, whatever its characters.
    const char* fontFace = font != nullptr ? font->getAfpFontName() : nullptr;
    const bool ownCodes =
        fontFace != nullptr && (strcasecmp(fontFace, "Symbol") == 0 || strcasecmp(fontFace, "ZapfDingbats") == 0);
    // Most texts show Windows ANSI alone: without a reading text those
    // need no list of shown characters to know it.
    std::vector<int> own = text->getCodePoints();
    own.erase(own.begin(), own.begin() + std::min(own.size(), static_cast<size_t>(skip > 0 ? skip : 0)));
    if (!ownCodes && text->getReadingText() == nullptr && !anyOutsideWinAnsi(own))
        return false;
    // PDF input places its words: each is shown where the input has it.
    const std::vector<std::vector<int>> words = placedWordCharacters(text, own, true);
    std::vector<int> characters;
    for (const std::vector<int>& word : words)
        characters.insert(characters.end(), word.begin(), word.end());
    // A ligature the text holds as one character (of UTF-8 line data, of a
    // script's string) is the font's one glyph for it, as wide as the font
    // makes it; its ToUnicode entry spells it out. A text a reader spells
    // otherwise (PDF input) shows its reading.
    if (words.empty())
        characters = text->getReadingText() != nullptr ? shownCharacters(text, own) : own;
    if (!ownCodes && !anyOutsideWinAnsi(characters))
        return false;
    std::string file;
    if (face != nullptr) {
        char found[FONT_FILE_NAME_SIZE] = {};
        if (zorSystemFonts::find(face, false, false, found, sizeof found))
            file = found;
    } else {
        file = trueTypeProgramOf(text, font);
    }
    if (file.empty())
        return false;
    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    // The program of a file, loaded once; null for a file that holds no
    // usable TrueType program.
    auto programOf = [this](const std::string& path) -> UnicodeFont* {
        auto known = glyphPrograms->unicodeByFile.find(path);
        if (known != glyphPrograms->unicodeByFile.end())
            return known->second.get();
        std::unique_ptr<UnicodeFont> loaded(new UnicodeFont);
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorFontRepresentation* rep = pool->getFontRep(path.c_str());
        if (rep == nullptr) {
            std::string copy = path;
            rep = parseFontFile(&copy[0], ZOR_FONT_TRUETYPE, true);
            if (rep != nullptr)
                rep->setUniqueId(path.c_str());
        }
        if (rep != nullptr && rep->getType() == ZOR_REP_TRUETYPE &&
            zorUtils::getFileSize(path.c_str()) <= static_cast<int64_t>(MAX_PROGRAM_SIZE) &&
            zorUtils::readFile(path.c_str(), &bytes, &length) == 1 && loaded->program.load(bytes, length)) {
            auto* ttf = static_cast<zorTTFRepresentation*>(rep);
            loaded->baseName = !zorUtils::isEmpty(ttf->getPSFontName()) ? ttf->getPSFontName() : "NULL";
            loaded->name = loaded->baseName + "-Identity-H/" + path;
            loaded->file = path;
            loaded->bold = rep->isBold();
            loaded->italic = rep->isItalic();
            fillFontDesc(rep, &loaded->descriptor);
            // Symbolic: the glyphs are reached by id, not by a standard
            // character set.
            loaded->descriptor.flags = 4 + (rep->isFixedPitch() ? 1 : 0) + (rep->isItalic() ? 64 : 0);
        } else {
            loaded.reset();
        }
        delete[] bytes;
        return glyphPrograms->unicodeByFile.emplace(path, std::move(loaded)).first->second.get();
    };
    UnicodeFont* held = programOf(file);
    if (held == nullptr)
        return false;
    // A ligature the font has no glyph for is shown in its letters.
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] < 0xFB00 || characters[i] > 0xFB06)
            continue;
        const std::vector<int> letters = zorTextObject::readingCharacters(nullptr, {characters[i]});
        if (letters.size() > 1 && held->program.glyphOf(static_cast<uint32_t>(characters[i])) == 0) {
            characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(i));
            characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(i), letters.begin(), letters.end());
            i += letters.size() - 1;
        }
    }

    // Each character's program and glyph: a letter the font lacks comes
    // from the system's font closest to it that has the letter; one no
    // font has is the font's empty box, noted (refused in PDF/A) before
    // anything of the text is written.
    std::vector<uint16_t> glyphs;
    std::vector<UnicodeFont*> programs;
    for (int u : characters) {
        UnicodeFont* shownIn = held;
        uint16_t g = held->program.glyphOf(static_cast<uint32_t>(u));
        if (g == 0 && u > 0x20) {
            std::string& fallback = glyphPrograms->fallbackFiles[{file, u}];
            if (fallback.empty()) {
                char found[FONT_FILE_NAME_SIZE] = {};
                const std::string family = font != nullptr && !zorUtils::isEmpty(font->getAfpFontName())
                                               ? font->getAfpFontName()
                                               : held->baseName;
                fallback = zorSystemFonts::findForCharacter(family.c_str(), held->bold, held->italic,
                                                            static_cast<unsigned int>(u), found, sizeof found) &&
                                   file != found
                               ? found
                               : "-";
            }
            UnicodeFont* other = fallback != "-" ? programOf(fallback) : nullptr;
            const uint16_t og = other != nullptr ? other->program.glyphOf(static_cast<uint32_t>(u)) : 0;
            if (og != 0) {
                shownIn = other;
                g = og;
            } else {
                letterWithoutGlyph(held->baseName, u);
                if (zorLogStream* l = zorGlobalDSPool::logWith(ZOR_LOG_FONT))
                    l->log("\n==>Font=%s Warning! No glyph for character U+%04X", held->baseName.c_str(), u);
            }
        }
        glyphs.push_back(g);
        programs.push_back(shownIn);
        // The empty box reads as the replacement character: several
        // letters may share it.
        auto at = shownIn->glyphs.emplace(g, g != 0 ? u : u > 0x20 ? 0xFFFD : -1).first;
        if (at->second == 0xFFFD && g != 0)
            at->second = u;
    }
    // The blank that parts placed words.
    std::string parting;
    if (!words.empty()) {
        const uint16_t g = held->program.glyphOf(0x20);
        if (g != 0) {
            auto at = held->glyphs.emplace(g, 0x20).first;
            if (at->second < 0)
                at->second = 0x20;
            parting = {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)};
        }
    }
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    // Placed words carry the input's spacing in their places.
    unsigned long flags = 0;
    if (face != nullptr) {
        beginText(0);
        setRecordFont(points);
    } else if (words.empty()) {
        flags = beginText(text, font, mode);
    } else {
        beginText(0);
        setFont(text, font, mode);
        // Each placed word is fitted with the page's character spacing.
        flags = setSpacing(text, upi, false);
    }
    // Sets the composite font of a program with every glyph it has shown.
    const float size = points > 0 ? points : fontSizeOf(font != nullptr ? font->getHeight() : -1);
    UnicodeFont* current = nullptr;
    auto setProgram = [&](UnicodeFont* program) {
        if (program == current)
            return;
        current = program;
        std::vector<uint16_t> ids, widths;
        std::vector<int32_t> unicodes;
        for (const auto& g : program->glyphs) {
            ids.push_back(g.first);
            widths.push_back(program->program.getAdvance(g.first));
            unicodes.push_back(g.second);
        }
        std::string baseName = program->baseName;
        _zpdf_font_desc desc = program->descriptor;
        desc.fontName = &baseName[0];
        int rc = zpdf_setGlyphFontUsingFile(pdfDoc, program->name.c_str(), baseName.c_str(), size, &desc,
                                            program->file.c_str(), static_cast<int>(ids.size()), ids.data(),
                                            widths.data(), unicodes.data());
        checkLibraryCall("writeTextUsingUnicodeFont()->zpdf_setGlyphFontUsingFile()", rc);
    };
    // Placed words start in the font's own program; other texts set the
    // program of each run.
    if (!words.empty())
        setProgram(held);

    // Word spacing applies to no two-byte code: with a variable space
    // increment the blanks are steps of the pen between the words.
    // The variable space holds the page's horizontal scaling already: the
    // font's own scaling alone applies to it.
    const bool spaced = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement());
    const float blank = text->getVariableSpaceAdvance() * 72 / upi * pdfDoc->horizontalScaling / 100.0f /
                        pageScalingOf(text);
    const bool shown = isPresentable(text) > 0;
    // Each placed word in runs of one program: the font's own (0) and the
    // fallbacks that show the letters it lacks, numbered as first met.
    std::vector<UnicodeFont*> shownIn{held};
    PlacedRuns placed;
    for (size_t k = 0, at = 0; k < words.size(); at += words[k].size(), ++k) {
        placed.emplace_back();
        for (size_t i = at; i < at + words[k].size(); ++i) {
            const int number =
                static_cast<int>(std::find(shownIn.begin(), shownIn.end(), programs[i]) - shownIn.begin());
            if (number == static_cast<int>(shownIn.size()))
                shownIn.push_back(programs[i]);
            if (placed.back().empty() || placed.back().back().first != number)
                placed.back().emplace_back(number, std::string());
            placed.back().back().second.push_back(static_cast<char>(glyphs[i] >> 8));
            placed.back().back().second.push_back(static_cast<char>(glyphs[i] & 0xFF));
        }
    }
    if (!placed.empty())
        writePlacedWords(text, placed, parting, "writeTextUsingUnicodeFont()->zpdf_textAligned()",
                         [&](int number) { setProgram(shownIn[static_cast<size_t>(number)]); });
    // A stand-in font's wider letters, and those of the fonts that show the
    // letters it lacks, are squeezed into the room the page gives the run,
    // as a text of Windows ANSI alone is: they would run over the blank or
    // the word that follows.
    // The glyph ids, two bytes each, of the piece from `from` up to a blank
    // (when blanks are spaced) or a glyph of another program; gives its end.
    auto pieceAt = [&](size_t from, std::string& bytes) {
        size_t to = from;
        bytes.clear();
        for (; to < glyphs.size() && !(spaced && characters[to] == ' ') && programs[to] == programs[from]; ++to) {
            bytes.push_back(static_cast<char>(glyphs[to] >> 8));
            bytes.push_back(static_cast<char>(glyphs[to] & 0xFF));
        }
        return to;
    };
    const float unfitted = pdfDoc->horizontalScaling;
    if (placed.empty() && !glyphs.empty() && text->getRoom() > 0) {
        float total = 0;
        for (size_t from = 0; from < glyphs.size();) {
            if (spaced && characters[from] == ' ') {
                total += blank;
                ++from;
                continue;
            }
            std::string bytes;
            const size_t to = pieceAt(from, bytes);
            setProgram(programs[from]);
            total += zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
            from = to;
        }
        setProgram(held);
        // Only the run's length and whether it ends in a blank count.
        std::string shape(characters.size(), 'x');
        if (characters.back() == ' ')
            shape.back() = ' ';
        const bool fromOthers =
            std::any_of(programs.begin(), programs.end(), [&](const UnicodeFont* p) { return p != held; });
        const float fitted = fittedScaling(text, font, shape.data(), static_cast<int>(shape.size()),
                                           total / 72 * resolution, fromOthers);
        if (fitted < 100)
            zpdf_setHorizontalScaling(pdfDoc, unfitted * fitted / 100);
    }
    for (size_t from = placed.empty() ? 0 : glyphs.size(); from < glyphs.size();) {
        if (spaced && characters[from] == ' ') {
            coordinateSystem->incrementIValue(blank / 72 * resolution);
            ++from;
            continue;
        }
        std::string bytes;
        const size_t to = pieceAt(from, bytes);
        setProgram(programs[from]);
        float width = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
        // The character spacing after a word's last glyph, before a blank.
        if (to < glyphs.size())
            width += pdfDoc->characterSpacing * pdfDoc->horizontalScaling / 100.0f;
        if (shown) {
            zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()),
                             coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingUnicodeFont()->zpdf_textAligned()");
        }
        coordinateSystem->incrementIValue(width / 72 * resolution);
        from = to;
    }
    if (pdfDoc->horizontalScaling != unfitted)
        zpdf_setHorizontalScaling(pdfDoc, unfitted);
    endText(flags);
    forgetCurrentFont();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}

void zorPDFVisitor::letterWithoutGlyph(const std::string& font, int character)
{
    if (!glyphPrograms->reported.insert({font, character}).second)
        return;
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, LETTER_WITHOUT_GLYPH,
                            zorException::SEVERITY_WARNING, true, character, font.c_str());
}
