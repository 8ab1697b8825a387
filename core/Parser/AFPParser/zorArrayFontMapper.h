// zorArrayFontMapper: the font mapper over the built-in font tables, used
// while no font mapping definition is loaded. Coded fonts map to character
// sets, character sets to their attributes (height, family, weight, italic,
// strike-over, underline) and to a typeface with two substitute names. Names
// are looked up by hash; the tables themselves live in
// zorArrayFontMapperTables.cpp, written by scripts/gen_builtin_fonts.py.
#ifndef ZORARRAYFONTMAPPER_H
#define ZORARRAYFONTMAPPER_H

#include "zorFontMapper.h"

class zorArrayFontMapper : public zorFontMapper {
public:
    struct FontListRow {
        const char* typeFace;
        const char* firstSubstitute;  // may be empty
        const char* secondSubstitute; // may be empty
    };
    struct AFPFontRow {
        const char* characterSetName; // '?' in second place, "CZ..." outline, or DEFAULT
        unsigned short typeFaceRow;   // into aFontList
        int height;                   // tenths of a point; 0 size-independent
        int strikeOver;
        int underline;
        const char* familyName; // MODERN, ROMAN, SWISS, DECORATIVE, SCRIPT
        const char* weight;     // MED, BOLD, LIGHT
        int italic;
    };
    struct CodedFontRow {
        const char* codedFontName; // '?' in second place
        int characterSetRow;       // into aAFPFontMap
    };
    static const FontListRow aFontList[];
    static const AFPFontRow aAFPFontMap[];
    static const CodedFontRow aCODEDFontMap[];
    static const int FONT_LIST_ROWS;
    static const int AFP_FONT_ROWS; // the last row is the default font
    static const int CODED_FONT_ROWS;
    // Size of the output texts of getCharSetName.
    enum { NAME_SIZE = 10 };

    // True for a resource a printer holds resident and files need not
    // carry: an outline character set of the table ("CZ...") or the
    // international code page T1V10500 that goes with them. AFP output
    // names these for text whose fonts it cannot carry.
    static bool isResidentFont(const char* name);

    zorArrayFontMapper();
    ~zorArrayFontMapper() override;

    // A new font for a coded font (code page T1DABASE) or a character set
    // with a code page; null for a null name.
    zorAFPFont* fetchAfpFont(const char* codedFontName) override;
    zorAFPFont* fetchAfpFont(const char* characterSetName, const char* codePageName) override;

    // The character set name of a coded font into out (NAME_SIZE bytes);
    // the empty text when the table has none. Returns out.
    char* getCharSetName(const char* codedFontName, char* out);
    // The character set name of a row into out (NAME_SIZE bytes); the empty
    // text for a row outside the table.
    char* getCharSetName(int row, char* out);
    // The row of a character set; the default row when there is none.
    int getIndexOfCSFromAFPFonts(const char* characterSetName);
    // Copies the attributes of the font's character set (or of a row).
    void fillFont(zorAFPFont* font);
    void fillFont(zorAFPFont* font, int row);
};

#endif
