// What the PDF page device keeps of the fonts it meets during one run: per
// engine font its flags, encoding and space width (read once), and the
// private folder that holds the run's embedded font programs.
#ifndef ZORPDFTEXTFONTS_H
#define ZORPDFTEXTFONTS_H

#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include <poppler/Object.h>

#include "zorPDFFontText.h"

class GfxFont;
class PDFDoc;

// A PDF font's key among the output fonts: its object number, "%d".
std::string zorPDFFontKey(const GfxFont* font);
// The five characters of the AFP character set and code page names of the
// Type 3 font of that object ("C0" and "T1", the five, "A"): one a number.
std::string zorPDFType3NameId(int objectNumber);

// Texts equal but for case; false when either is missing.
inline bool zorSameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

struct zorPDFTextFont {
    // Its names, taken once: the key, the name without subset tag (empty
    // when the font has none), the name text looks for (that name, else the
    // key) and the name's typeface, weight and style.
    std::string key;
    std::string plainName;
    std::string name;
    std::string typeface;
    bool bold = false;
    bool italic = false;
    zorPDFFontFlags flags;
    std::string encoding;      // canonical encoding name
    // The encoding is one of the standard ones (isStandardEncoding), and
    // one whose control codes show blanks (WinAnsi, MacRoman, MacExpert,
    // AdobeStandard).
    bool standardEncoding = false;
    bool blankControls = false;
    // Its text can stay text (chkFontHandled), judged once.
    bool handled = false;
    bool unicodeTable = false; // the engine's map has a direct table
    double spaceWidth = 0;     // advance of the space character, text space
    bool identity = false;     // CID font with an Identity-H/V CMap
    bool widthsRead = false;   // the widths went to the output font once
    // Its text has come from the reader's map of its codes, in Windows
    // ANSI and Unicode: no longer the bytes of its own encoding.
    bool readersText = false;
    // A TrueType font on its built-in encoding: the glyph names of its 256
    // codes from its font file, read once (none when the file gives none).
    bool builtInNamesRead = false;
    std::vector<std::string> builtInNames;
    // The dictionary of a font written inline in a resource dictionary.
    Object inlineDict;
};

struct zorPDFTextFonts {
    const PDFDoc* document = nullptr;
    std::map<std::pair<int, int>, zorPDFTextFont> fonts;
    // The fonts, by reference, whose page set-up is done: a later page
    // that names only these needs none (making its fonts again, their
    // programs read and parsed, would be most of its time).
    std::set<std::pair<int, int>> setUp;
    std::string folder;      // made on first use; empty until then
    bool keepFolder = false; // DevTest keeps the files
    // The SpaceGlyphNames option between commas, made on first use.
    std::string spaceGlyphNames;
};

#endif
