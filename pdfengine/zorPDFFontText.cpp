/*
 * Decodes the strings a page shows into arrays that run in parallel, one entry a character, and
 * reads from a font's dictionary what the engine does not hand over directly: encoding, widths and
 * Unicode coverage. xpdf_readFontFlags comes first for a font, since the encoding name and the
 * Unicode table are worked out from the flags it fills; the decoding takes them too, for ligature
 * advances, but does without when they are null. Both readers of the dictionary find it the same
 * way, and start by resetting their result, so a false return leaves defaults and not an earlier
 * font's values.
 */
#include "zorPDFFontText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

#include <poppler/CharCodeToUnicode.h>
#include <poppler/CharTypes.h>
#include <poppler/GfxFont.h>
#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>
#include <poppler/Object.h>
#include <poppler/XRef.h>

namespace {
// One character into out; vertical tells which of its advances counts.
inline void appendChar(zorShownChars& out, bool vertical, const char* p, int n, unsigned int code,
                       const unsigned int* u, int uLen, double dx, double dy)
{
    // Read as unsigned, or bytes above 127 would spread their sign over the packed value. The
    // first byte is read unasked, so n must be at least 1.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    unsigned int packed = b[0];
    // Packs the bytes with the first one highest: 81 40 becomes 0x8140. A code longer than four
    // bytes would not fit and keeps its first byte alone.
    if (n <= 4)
        for (int i = 1; i < n; ++i)
            packed = (packed << 8) | b[i];
    // This and the four other arrays below grow by one entry a call, which is what lets one index
    // name the same character in all of them.
    out.codePoints.push_back(packed);
    out.charIDs.push_back(code);
    out.unicodes.push_back(uLen > 0 && u != nullptr ? u[0] : 0u);
    // Further Unicode values go aside with the character's index. If the third character stands
    // for "ffi", unicodes[2] is f and the pairs (2, f) and (2, i) follow. The index relies on
    // unicodes having been extended just above.
    for (int i = 1; u != nullptr && i < uLen; ++i)
        out.moreUnicodes.emplace_back(out.unicodes.size() - 1, u[i]);
    out.advances.push_back(vertical ? dy : dx);
    // Word spacing in PDF applies to the single-byte code 32, so a longer code that contains a
    // 0x20 byte is not marked.
    out.spacedByWords.push_back(n == 1 && *p == ' ' ? 1 : 0);
}
} // namespace

namespace {
// The advance of a character: a ligature the font's metrics give none
// takes the one its flags give.
inline double ownAdvance(const zorPDFFontFlags* flags, bool vertical, unsigned int code, double dx)
{
    // The test of code comes before the lookup, as there are 256 ligature widths. For a code that
    // is no such ligature the entry is 0, and the advance stays 0.
    return flags != nullptr && !vertical && dx == 0 && code < 256 ? flags->ligatureWidths[code] : dx;
}
} // namespace

// Empties out before checking its arguments, so a missing font or text gives no characters rather
// than those of the previous string.
void xpdf_decodeShownString(const GfxFont* font, const GooString* text, zorShownChars& out,
                            const zorPDFFontFlags* flags)
{
    out.clear();
    if (font == nullptr || text == nullptr)
        return;
    const char* p = text->c_str();
    int left = text->getLength();
    // A character takes a byte at least.
    const size_t most = static_cast<size_t>(std::max(left, 0));
    out.codePoints.reserve(most);
    out.charIDs.reserve(most);
    out.unicodes.reserve(most);
    out.advances.reserve(most);
    out.spacedByWords.reserve(most);
    // The writing mode is the font's: asked once, not once a character.
    const bool vertical = font->getWMode() == 1;
    while (left > 0) {
        CharCode code = 0;
        const Unicode* u = nullptr;
        int uLen = 0;
        double dx = 0, dy = 0, ox, oy;
        int n = font->getNextChar(p, left, &code, &u, &uLen, &dx, &dy, &ox, &oy);
        if (n <= 0)
            n = 1; // never stall on a decoder that consumed nothing
        // A character cut off by the end of the string may report more bytes than are left; 2 with
        // 1 left becomes 1, so the packing stays inside the text and the loop ends at exactly 0.
        if (n > left)
            n = left;
        appendChar(out, vertical, p, n, code, u, uLen, ownAdvance(flags, vertical, code, dx), dy);
        p += n;
        left -= n;
    }
}

// Adds one character the caller has already decoded, under the same rules as a whole string. It
// does not clear out, and it needs a font and n of at least 1.
void xpdf_appendShownChar(const GfxFont* font, zorShownChars& out, const char* p, int n, unsigned int code,
                          const unsigned int* u, int uLen, double dx, double dy, const zorPDFFontFlags* flags)
{
    const bool vertical = font->getWMode() == 1;
    appendChar(out, vertical, p, n, code, u, uLen, ownAdvance(flags, vertical, code, dx), dy);
}

namespace {

// The base encoding an embedded Type 1 program brings: its clear-text
// part says "/Encoding StandardEncoding def" for the standard encoding and
// builds an array otherwise; empty when the program cannot be read.
std::string programEncoding(XRef* xref, GfxFont* font)
{
    std::optional<std::vector<unsigned char>> program = font->readEmbFontFile(xref);
    if (!program || program->empty())
        return std::string();
    const std::string text(program->begin(), program->end());
    const size_t at = text.find("/Encoding");
    if (at == std::string::npos)
        return std::string();
    // The 30 characters compared are the whole phrase with single spaces. Only the first
    // "/Encoding" in the program is looked at, and any other wording after it counts as Built-in.
    return text.compare(at, 30, "/Encoding StandardEncoding def") == 0 ? "Standard" : "Built-in";
}

// The encoding of one of the standard 14 fonts by its base name, subset
// tag and style suffix ignored; empty for other names.
std::string builtinEncoding(const std::string& n)
{
    static const char* const base14[] = {"Courier", "Helvetica", "Times", "Arial"};
    if (n.rfind("Symbol", 0) == 0)
        return "Symbol";
    if (n.rfind("ZapfDingbats", 0) == 0)
        return "zapfDingbats";
    // Searching backwards from position 0 tests for a prefix, so "Helvetica-Bold" and "ArialMT"
    // both match. A subset tag in front would defeat it, so the caller strips the tag first.
    for (const char* b : base14)
        if (n.rfind(b, 0) == 0)
            return "Standard";
    return std::string();
}

// Null also for an object that is no name, such as a missing BaseEncoding, which sends the caller
// on to its other sources.
const char* namedEncoding(const Object& name)
{
    if (name.isName("MacRomanEncoding"))
        return "MacRoman";
    if (name.isName("MacExpertEncoding"))
        return "MacExpert";
    if (name.isName("WinAnsiEncoding"))
        return "WinAnsi";
    return nullptr;
}

// A number sets the code and each name takes the next one: [39 /quotesingle 96 /grave /a] flags
// 39, 96 and 97. Names at codes outside 0 to 255 set no flag but still count, which keeps the
// numbering right.
void readDifferences(const Object& differences, zorPDFFontFlags& out)
{
    int code = 0;
    for (int i = 0; i < differences.arrayGetLength(); ++i) {
        Object item = differences.arrayGet(i);
        if (item.isInt()) {
            code = item.getInt();
        } else if (item.isName()) {
            if (code >= 0 && code < 256)
                out.customEncodingFlags[code] = true;
            ++code;
        }
    }
}

// The font's dictionary in the file. A font given inline in a resource
// dictionary has no object of its own: the engine makes its id up, and a
// lookup of that number would fail the page.
Object fontDictOf(XRef* xref, GfxFont* font, Dict* given)
{
    // The object returned holds a copy, so the dictionary given stays the caller's.
    if (given != nullptr)
        return Object(given->copy(xref));
    const Ref* id = font->getID();
    if (id == nullptr || id->num < 0 || id->num >= xref->getNumObjects())
        return Object(objNull);
    return xref->fetch(*id);
}

// Whether the widths above 0 among those given differ by more than a
// hundredth.
bool widthsDiffer(const std::vector<double>& widths)
{
    double low = 0, high = 0;
    for (double w : widths)
        if (w > 0) {
            // While high is still 0 this is the first width above 0 and becomes low, so low has to
            // be set before high. Widths 500 and 504 differ by 4, within 5.04, and count as equal;
            // 500 and 600 do not.
            low = high == 0 ? w : std::min(low, w);
            high = std::max(high, w);
        }
    return high > 0 && high - low > high / 100;
}

// The letters a ligature glyph's name spells ("ffi", "f_f_i"); empty for
// any other name.
std::vector<std::string> ligatureLetters(const char* name)
{
    static const char* const plain[] = {"ff", "fi", "fl", "ffi", "ffl"};
    std::vector<std::string> letters;
    const std::string n = name;
    for (const char* p : plain)
        if (n == p) {
            for (const char* c = p; *c != '\0'; ++c)
                letters.emplace_back(1, *c);
            return letters;
        }
    // Names with a dot, such as "f_i.alt", are not split.
    if (n.find('_') == std::string::npos || n.find('.') != std::string::npos)
        return letters;
    size_t from = 0;
    // Cuts at the underscores, and the last piece is added after the loop: "f_f_i" gives f, f and
    // i. An empty piece, as in "f__i", makes the name no ligature.
    for (size_t at; (at = n.find('_', from)) != std::string::npos; from = at + 1)
        letters.push_back(n.substr(from, at - from));
    letters.push_back(n.substr(from));
    for (const std::string& l : letters)
        if (l.empty())
            return {};
    return letters;
}

// Per code of a simple font without Widths whose metrics give a ligature
// glyph no advance, the sum of its letters' advances (each letter a code
// of the same encoding with an advance of its own); 0 for the others.
void ligatureWidths(Gfx8BitFont* font, char** names, double widths[256])
{
    if (names == nullptr)
        return;
    // Takes the first code of that glyph name with an advance above 0, since a name may stand at
    // several codes; 0 means the letter cannot be measured.
    const auto advanceOf = [&](const std::string& letter) {
        for (int code = 0; code < 256; ++code)
            if (names[code] != nullptr && letter == names[code] && font->getWidth(static_cast<unsigned char>(code)) > 0)
                return font->getWidth(static_cast<unsigned char>(code));
        return 0.0;
    };
    for (int code = 0; code < 256; ++code) {
        if (names[code] == nullptr || font->getWidth(static_cast<unsigned char>(code)) != 0)
            continue;
        double sum = 0;
        const std::vector<std::string> letters = ligatureLetters(names[code]);
        for (const std::string& l : letters) {
            const double w = advanceOf(l);
            // One letter without an advance voids the sum, as a partial one would be too narrow.
            // With f at 0.3 and i at 0.25, "fi" gets 0.55.
            if (!(w > 0)) {
                sum = 0;
                break;
            }
            sum += w;
        }
        widths[code] = letters.size() > 1 ? sum : 0;
    }
}

} // namespace

// Returns false when the font's dictionary cannot be found. A CID font returns early with its
// width flags, without encoding or ligature data; a simple font goes on through Widths, Encoding
// and glyph names.
bool xpdf_readFontFlags(XRef* xref, GfxFont* font, zorPDFFontFlags& out, Dict* fontDict)
{
    out = zorPDFFontFlags();
    if (xref == nullptr || font == nullptr)
        return false;
    Object dict = fontDictOf(xref, font, fontDict);
    if (!dict.isDict())
        return false;
    // ToUnicode counts when it is a stream; a predefined map given by name does not.
    out.unicodeTable = dict.dictLookup("ToUnicode").isStream();
    out.described = dict.dictLookup("FontDescriptor").isDict();
    if (font->isCIDFont()) {
        Object descendants = dict.dictLookup("DescendantFonts");
        if (descendants.isArray() && descendants.arrayGetLength() > 0) {
            Object descendant = descendants.arrayGet(0);
            // The W array of a composite font belongs to its descendant, not to the font
            // dictionary itself.
            out.widthArrayExists = descendant.isDict() && descendant.dictLookup("W").isArray();
        }
        zorCIDWidths cid;
        if (out.widthArrayExists && xpdf_readCIDWidths(xref, font, cid, fontDict)) {
            std::vector<double> widths;
            for (const zorCIDWidthExcept& e : cid.exceptions)
                widths.push_back(e.width);
            // These widths are already scaled by 0.001 while those of a simple font below are raw,
            // which is no matter because widthsDiffer compares in proportion. A range counts once
            // whatever its length, and the default width takes no part.
            out.widthsVary = widthsDiffer(widths);
        }
        return true;
    }
    Object widths = dict.dictLookup("Widths");
    out.widthArrayExists = widths.isArray();
    if (out.widthArrayExists) {
        std::vector<double> listed;
        for (int i = 0; i < widths.arrayGetLength() && i < 256; ++i) {
            Object w = widths.arrayGet(i);
            if (w.isNum())
                listed.push_back(w.getNum());
        }
        out.widthsVary = widthsDiffer(listed);
    }

    const char* base = nullptr;
    Object encoding = dict.dictLookup("Encoding");
    // An encoding name that is not known leaves base null and is then treated like a missing one.
    // A Differences array sets customEncoding whether or not a BaseEncoding comes with it.
    if (encoding.isName()) {
        base = namedEncoding(encoding);
    } else if (encoding.isDict()) {
        base = namedEncoding(encoding.dictLookup("BaseEncoding"));
        Object differences = encoding.dictLookup("Differences");
        if (differences.isArray()) {
            out.customEncoding = true;
            readDifferences(differences, out);
        }
    }
    // Falls back in order: the embedded Type 1 program, the standard font names when nothing is
    // embedded, then the font type. So "ABCDEF+Symbol" without a program gives Symbol, while an
    // embedded TrueType font gives WinAnsi.
    if (base != nullptr) {
        out.baseEncodingName = base;
    } else {
        Ref embedded;
        if (font->getType() == fontType1 && font->getEmbeddedFontID(&embedded))
            out.baseEncodingName = programEncoding(xref, font);
        if (out.baseEncodingName.empty() && !font->getEmbeddedFontID(&embedded))
            out.baseEncodingName = builtinEncoding(xpdf_plainFontName(font));
        if (out.baseEncodingName.empty())
            out.baseEncodingName = font->getType() == fontTrueType || font->getType() == fontTrueTypeOT ? "WinAnsi"
                                                                                                        : "Standard";
    }

    // Names the engine cannot turn into Unicode text (other than .notdef).
    char** names = static_cast<Gfx8BitFont*>(font)->getEncoding();
    // With a Widths array an advance of 0 is what the file asked for and must stand, so ligature
    // widths are worked out without one. CID fonts have returned above, which makes the cast to
    // Gfx8BitFont valid.
    if (!out.widthArrayExists) {
        ligatureWidths(static_cast<Gfx8BitFont*>(font), names, out.ligatureWidths);
        out.ligatureWidthsGiven =
            std::any_of(std::begin(out.ligatureWidths), std::end(out.ligatureWidths), [](double w) { return w > 0; });
    }
    for (int code = 0; code < 256 && names != nullptr && globalParams; ++code) {
        const char* n = names[code];
        if (n != nullptr && std::strcmp(n, ".notdef") != 0 && globalParams->mapNameToUnicodeText(n) == 0) {
            out.nonStdGlyphs = true;
            break;
        }
    }
    return true;
}

// Gives the encoding as it is reported, which is not always the one in the flags. CID fonts answer
// with the engine's own name, and types outside the list, such as Type 3, with an empty text.
std::string xpdf_fontEncodingName(const GfxFont* font, const zorPDFFontFlags& flags)
{
    if (font == nullptr)
        return std::string();
    const GfxFontType type = font->getType();
    if (font->isCIDFont())
        return font->getEncodingName();
    if (type != fontType1 && type != fontType1C && type != fontType1COT && type != fontTrueType &&
        type != fontTrueTypeOT)
        return std::string();
    // Comes before the table because the flags hold the fallback "WinAnsi" for such a font, which
    // would otherwise be reported as if the file had named it.
    if ((type == fontTrueType || type == fontTrueTypeOT) && !static_cast<const Gfx8BitFont*>(font)->getHasEncoding())
        return "Built-in";
    static const char* const known[][2] = {{"WinAnsi", "WinAnsi"},     {"MacRoman", "MacRoman"},
                                           {"MacExpert", "MacExpert"}, {"Standard", "AdobeStandard"},
                                           {"Symbol", "Symbol"},       {"zapfDingbats", "zapfDingbats"}};
    for (const auto& k : known)
        if (strcasecmp(flags.baseEncodingName.c_str(), k[0]) == 0)
            return k[1];
    return "Built-in";
}

// Traced for "Arial-BoldItalicMT": Bold is at 6 and Italic at 10, the cut falls at 6 and moves to
// 5 to take the hyphen along, leaving "Arial" with both flags set. All that follows the first
// style word goes too. The search minds case.
void zorSplitFontName(const char* name, std::string& typeface, bool& bold, bool& italic)
{
    typeface.clear();
    bold = italic = false;
    if (name == nullptr)
        return;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p != ' ')
            typeface += *p;
    size_t boldAt = typeface.find("Bold");
    size_t italicAt = typeface.find("Italic");
    if (italicAt == std::string::npos)
        italicAt = typeface.find("Oblique");
    bold = boldAt != std::string::npos;
    italic = italicAt != std::string::npos;
    // npos is the largest value, so the minimum is the style word that was found, or npos when
    // there is neither.
    size_t end = std::min(boldAt, italicAt);
    if (end == std::string::npos)
        return;
    if (end > 0 && (typeface[end - 1] == '-' || typeface[end - 1] == ','))
        --end;
    typeface.resize(end);
}

std::string xpdf_plainFontName(const GfxFont* font)
{
    if (font == nullptr || !font->getName())
        return std::string();
    const std::string& name = *font->getName();
    // A subset tag is six characters and a plus: "ABCDEF+Arial" gives "Arial". A name whose first
    // plus stands elsewhere is kept whole.
    if (name.find('+') == 6)
        return name.substr(7);
    return name;
}

// True without a W array as well: the default width then holds for all CIDs. File values are
// thousandths, so 500 is stored as 0.5.
bool xpdf_readCIDWidths(XRef* xref, GfxFont* font, zorCIDWidths& out, Dict* fontDict)
{
    out = zorCIDWidths();
    if (xref == nullptr || font == nullptr || !font->isCIDFont())
        return false;
    Object dict = fontDictOf(xref, font, fontDict);
    if (!dict.isDict())
        return false;
    Object descendants = dict.dictLookup("DescendantFonts");
    if (!descendants.isArray() || descendants.arrayGetLength() < 1)
        return false;
    Object descendant = descendants.arrayGet(0);
    if (!descendant.isDict())
        return false;
    Object dw = descendant.dictLookup("DW");
    if (dw.isNum())
        out.defaultWidth = dw.getNum() * 0.001;
    Object w = descendant.dictLookup("W");
    if (!w.isArray())
        return true;
    // W holds "first [w1 w2 ...]" and "first last w" groups.
    const int n = w.arrayGetLength();
    // Traced for [10 [500 600] 20 30 250]: the list gives CID 10 0.5 and CID 11 0.6 and moves i by
    // 2, then 20 to 30 get 0.25 and i moves by 3 to the end.
    for (int i = 0; i + 1 < n;) {
        Object first = w.arrayGet(i);
        Object second = w.arrayGet(i + 1);
        // An entry that cannot start a group is stepped over singly, to pick up again at the next
        // usable number.
        if (!first.isInt() || first.getInt() < 0) {
            ++i;
            continue;
        }
        const unsigned int cid = static_cast<unsigned int>(first.getInt());
        if (second.isArray()) {
            for (int k = 0; k < second.arrayGetLength(); ++k) {
                Object width = second.arrayGet(k);
                // An item that is no number adds no exception, but k still counts it, so the
                // widths after it keep their CIDs.
                if (width.isNum())
                    out.exceptions.push_back({cid + k, cid + k, width.getNum() * 0.001});
            }
            i += 2;
        } else if (second.isInt() && i + 2 < n) {
            Object width = w.arrayGet(i + 2);
            // A range that runs backwards or has no numeric width is dropped, yet its three
            // entries are consumed.
            if (width.isNum() && second.getInt() >= first.getInt())
                out.exceptions.push_back({cid, static_cast<unsigned int>(second.getInt()), width.getNum() * 0.001});
            i += 3;
        } else {
            // Neither a list nor a complete range follows, so reading ends here with the groups
            // found so far.
            break;
        }
    }
    // W may list its groups in any order; they are looked up by halving.
    std::stable_sort(out.exceptions.begin(), out.exceptions.end(),
                     [](const zorCIDWidthExcept& a, const zorCIDWidthExcept& b) { return a.first < b.first; });
    return true;
}

// Engine types without a number here, such as fontType1COT and fontTrueTypeOT, give -1.
int xpdf_headerFontType(int engineType)
{
    switch (engineType) {
    case fontType1:
        return 3;
    case fontType1C:
        return 4;
    case fontType3:
        return 5;
    case fontTrueType:
        return 6;
    case fontCIDType0:
        return 10;
    case fontCIDType0C:
        return 11;
    case fontCIDType0COT:
        return 13;
    case fontCIDType2:
        return 9;
    case fontCIDType2OT:
        return 12;
    default:
        return -1;
    }
}

// The table is indexed by character code and holds the first Unicode value, 0 where there is none.
// It is empty for a CID font whose flags show no ToUnicode stream.
std::vector<unsigned int> xpdf_unicodeTable(const GfxFont* font, const zorPDFFontFlags& flags)
{
    std::vector<unsigned int> table;
    if (font == nullptr || (font->isCIDFont() && !flags.unicodeTable))
        return table;
    const CharCodeToUnicode* map = font->getToUnicode();
    if (map == nullptr)
        return table;
    // Each code decoded on its own: one byte for simple fonts, two for CID
    // fonts (at most 65,536 codes).
    const CharCode length = font->isCIDFont() ? std::min<CharCode>(map->getLength(), 0x10000) : 256;
    table.resize(length);
    for (CharCode code = 0; code < length; ++code) {
        // High byte first, as the decoder reads two-byte codes: 0x1234 becomes 12 34. A simple
        // font is given the second byte alone.
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        CharCode decoded = 0;
        const Unicode* u = nullptr;
        int uLen = 0;
        double dx, dy, ox, oy;
        if (font->isCIDFont())
            font->getNextChar(bytes, 2, &decoded, &u, &uLen, &dx, &dy, &ox, &oy);
        else
            font->getNextChar(bytes + 1, 1, &decoded, &u, &uLen, &dx, &dy, &ox, &oy);
        if (uLen > 0 && u != nullptr)
            table[code] = u[0];
    }
    return table;
}
