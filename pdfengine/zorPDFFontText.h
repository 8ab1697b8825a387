// zorPDFFontText: what the PDF engine knows per character of a shown string
// and per font, which its output devices (drawing whole strings) are not
// told: the characters' codes as they stand in the string, the ids the
// font's decoder gives and their Unicode values; and the font dictionary's
// widths, encoding differences, ToUnicode map and base encoding.
#ifndef ZORPDFFONTTEXT_H
#define ZORPDFFONTTEXT_H

#include <string>
#include <utility>
#include <vector>

class Dict;
class GfxFont;
class GooString;
class XRef;

// One entry per character of a shown string (not per byte).
struct zorShownChars {
    // The bytes of the character's code as they stand, big-endian: 1 byte
    // b0 gives b0, 2 bytes b0 << 8 | b1 and so on up to 4 bytes; a code of
    // more bytes keeps its first byte.
    std::vector<unsigned int> codePoints;
    // The code the font's decoder returned (the CID for CID fonts).
    std::vector<unsigned int> charIDs;
    // The first Unicode value of the character's mapping, 0 when none.
    std::vector<unsigned int> unicodes;
    // The further Unicode values of characters that map to several (a
    // ligature's ToUnicode entry "f" "i"): the character's index and the
    // value, in order.
    std::vector<std::pair<size_t, unsigned int>> moreUnicodes;
    // The character's advance in text space per unit of font size, without
    // character or word spacing (the glyph's own width).
    std::vector<double> advances;
    // True (1) for a character the PDF's word spacing widens: the single
    // byte 32, whatever the font maps it to. A byte each, not packed bits:
    // every shown character appends one and the word gaps read each.
    std::vector<unsigned char> spacedByWords;

    size_t size() const { return codePoints.size(); }
    // Empties every list, keeping its room.
    void clear()
    {
        codePoints.clear();
        charIDs.clear();
        unicodes.clear();
        moreUnicodes.clear();
        advances.clear();
        spacedByWords.clear();
    }
};

// Decodes text with font into its characters; any length.
struct zorPDFFontFlags;

// A ligature glyph that flags (when given) gives an advance of its own
// advances by that.
void xpdf_decodeShownString(const GfxFont* font, const GooString* text, zorShownChars& out,
                            const zorPDFFontFlags* flags = nullptr);
// Appends to out the character that font's decoder read from the n bytes
// at p (n at least 1): its code, its Unicode values and its advances, as
// xpdf_decodeShownString keeps each character.
void xpdf_appendShownChar(const GfxFont* font, zorShownChars& out, const char* p, int n, unsigned int code,
                          const unsigned int* u, int uLen, double dx, double dy,
                          const zorPDFFontFlags* flags = nullptr);

// What a font's dictionary says about its widths and encoding.
struct zorPDFFontFlags {
    bool widthArrayExists = false; // Widths, or W of the descendant font
    bool described = false;        // a FontDescriptor of its own
    bool customEncoding = false;   // Encoding dictionary with Differences
    bool unicodeTable = false;     // ToUnicode stream
    bool nonStdGlyphs = false;     // a glyph name without a Unicode value
    // The widths listed differ: whatever its descriptor's flags say, the
    // font is of no fixed pitch (FOP flags every TrueType font so).
    bool widthsVary = false;
    // Per code, true when Differences redefines it (simple fonts).
    bool customEncodingFlags[256] = {};
    // "MacRoman", "MacExpert", "WinAnsi", "Standard", "Symbol",
    // "zapfDingbats" or "Built-in"; empty for CID fonts.
    std::string baseEncodingName;
    // Per code of a simple font without Widths, the advance (text space)
    // of a ligature glyph its metrics give none (the standard Times has no
    // ff): the sum of its letters' advances; 0 for every other code.
    double ligatureWidths[256] = {};
    bool ligatureWidthsGiven = false; // any of them above 0
};

// Reads the flags of font from its dictionary in xref, or from fontDict
// when given (a font written inline has no object to fetch); false when
// there is no dictionary (the flags then stay false).
bool xpdf_readFontFlags(XRef* xref, GfxFont* font, zorPDFFontFlags& out, Dict* fontDict = nullptr);

// Horizontal widths of a CID font from its descendant's DW and W entries,
// in text space (glyph units / 1000).
struct zorCIDWidthExcept {
    unsigned int first;
    unsigned int last;
    double width;
};
struct zorCIDWidths {
    double defaultWidth = 1.0;
    std::vector<zorCIDWidthExcept> exceptions;
};

// Reads the widths of a CID font, in the order of their first CIDs; false
// for other fonts or without its dictionary (fontDict as above). Malformed
// entries of W are skipped.
bool xpdf_readCIDWidths(XRef* xref, GfxFont* font, zorCIDWidths& out, Dict* fontDict = nullptr);

// The font's direct code-to-Unicode table, one first Unicode value (0 for
// none) per code: from its ToUnicode stream, or for a simple font from its
// encoding; empty for a CID font without ToUnicode (its identity mapping is
// no table).
std::vector<unsigned int> xpdf_unicodeTable(const GfxFont* font, const zorPDFFontFlags& flags);

// The font type an intermediate font header records for an engine font
// type: Type 1 3, Type 1C 4, Type 3 5, TrueType 6, CID Type 0 10, CID Type
// 0C 11, CID Type 0C in OpenType 13, CID Type 2 9, CID Type 2 in OpenType
// 12; -1 (header left as it is) for the other types.
int xpdf_headerFontType(int engineType);

// The canonical name of font's encoding for the output fonts: for simple
// fonts (not Type 3) "WinAnsi", "MacRoman", "MacExpert", "AdobeStandard",
// "Symbol", "zapfDingbats" or "Built-in" (also for a TrueType font without
// an Encoding entry, and for any base name not among these); for CID fonts
// the CMap name; empty for Type 3 and unknown fonts.
std::string xpdf_fontEncodingName(const GfxFont* font, const zorPDFFontFlags& flags);

// Splits a font name (subset tag already removed) into its typeface, bold
// and italic: blanks are dropped; "Bold", and "Italic" or else "Oblique",
// mark the style (case kept); the typeface ends before the earlier of them
// and before a '-' or ',' right in front of it.
void zorSplitFontName(const char* name, std::string& typeface, bool& bold, bool& italic);

// The font's name without a subset tag (six letters and '+'); empty when
// the font has no name.
std::string xpdf_plainFontName(const GfxFont* font);

#endif
