// zorSystemFonts: the fonts installed on the system, found through
// fontconfig, the library the desktop and the PDF engine find fonts with.
// It is the last place a font is looked for, after the font folder of the
// settings, the mapping definition and the fonts a document carries: a page
// that names a font it does not carry still gets its text drawn.
#ifndef ZOR_SYSTEM_FONTS_H
#define ZOR_SYSTEM_FONTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class zorSystemFonts
{
public:
    // A font name as documents write it ("Times-BoldItalic", "Arial,Bold",
    // "ABCDEF+Helvetica-Oblique", "TimesNewRomanPS-BoldMT", "Courier New
    // Bold") split into the family the system knows it by and its style.
    // The style found in the name is added to the bold and italic given.
    static std::string familyOf(const char* name, bool* bold, bool* italic);

    // The file of the installed TrueType font that best stands for the font
    // name with the weight and slant asked: the font itself, else its
    // metric-compatible free font (Helvetica, Arial: Liberation Sans; Times:
    // Liberation Serif; Courier: Liberation Mono), else the system's closest
    // font. TrueType, because every output (PDF and PDF/A embedding, the
    // AFP outline font, the rasteriser) takes it. False, with file empty,
    // when the system has no TrueType font at all or the name is empty.
    static bool find(const char* name, bool bold, bool italic, char* file, size_t size);
    // The file of the installed TrueType font closest to the font name,
    // weight and slant that has a glyph for the character: the fallback for
    // a letter a font lacks (Vietnamese in a Latin font). False, with file
    // empty, when no such font is installed.
    static bool findForCharacter(const char* name, bool bold, bool italic, unsigned int character, char* file,
                                 size_t size);
    // The standard family ("Times", "Helvetica", "Courier", "Arial", "Times
    // New Roman", "Courier New") the system's aliases give for a font name:
    // its metric-compatible one where the system knows one (NimbusRoman:
    // Times). Empty when none: a face only of the same kind is no stand-in.
    static std::string standardFamilyOf(const char* name);
    // True when the font drawn (a font name, "ABCDEF+" subset tag or file
    // name extension aside) sets the widths of the font named: the same
    // standard family, or two of one set of widths (Helvetica and Arial,
    // Times and Times New Roman, Courier and Courier New), by the system's
    // aliases (Liberation Sans: Arial).
    static bool setsTheWidthsOf(const char* named, const char* drawn);
    // True when the font drawn (a name or a file, as above) stands in for
    // the font named: of another family, and not of its widths.
    static bool standsIn(const char* named, const char* drawn);
    // The file of an installed TrueType font (one font a file) whose
    // character map holds every character given (blanks and controls
    // aside), the closest to the family asked first; false, with file
    // empty, when none does.
    static bool findCovering(const std::vector<uint32_t>& characters, const char* family, char* file, size_t size);
    // "Symbol" or "ZapfDingbats" (a subset tag aside): the standard fonts
    // whose glyphs no text font has.
    static bool isStandardSymbolic(const char* name);
    // The installed Type 1 program (a ".t1" file with its ".afm" beside
    // it) of the standard symbolic font the name gives: Standard Symbols PS
    // for Symbol, D050000L for ZapfDingbats, through fontconfig or their
    // known place. Empty for other names or when none is installed.
    static std::string symbolicProgram(const char* name);
    // The installed program of the free font drawn with the glyphs of the
    // standard font a name gives (Helvetica, Times, Courier, Symbol,
    // ZapfDingbats, their styles and their aliases: Arial, Times New Roman,
    // Courier New), the face of the weight and slant asked (and those the
    // name carries): Nimbus Sans, Nimbus Roman, Nimbus Mono PS, Standard
    // Symbols PS, D050000L, the fonts the desktop's PDF engine draws them
    // with, found through fontconfig. Empty for other names, or when that
    // family is not installed: a font of another family is no stand-in.
    static std::string standardProgram(const char* name, bool bold, bool italic);
    // The same, a Type 1 program only (".t1", ".pfb" or ".pfa"): the kind
    // whose glyphs' advances an output can set to widths of its own.
    static std::string standardType1Program(const char* name, bool bold, bool italic);

private:
    static std::string standardProgramOf(const char* name, bool bold, bool italic, bool type1Only);
};

#endif
