// zorOutlineTrueType: a TrueType font made from an outline program that
// FreeType reads (a Type 1 program, a bare or CID-keyed CFF program, an
// OpenType font with CFF outlines, a TrueType program), so that a writer
// whose readers take TrueType only can carry the program's glyphs. Only the
// glyphs asked for go into the font; cubic curves are split into quadratic
// ones, quadratic ones copied as they are, advances kept, and each glyph is
// mapped from the code points given for it (a glyph without one gets a
// private code point of its own).
#ifndef ZOR_OUTLINE_TRUETYPE_H
#define ZOR_OUTLINE_TRUETYPE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class zorOutlineTrueType {
public:
    // Bounds on what one program may cost: glyphs a font (.notdef
    // included), points of one glyph as written, halvings of one cubic
    // curve, the program read and the font written.
    static const size_t MAX_GLYPHS = 4096;
    static const size_t MAX_POINTS = 8000;
    static const int MAX_DEPTH = 8;
    static const size_t MAX_PROGRAM = 16u << 20;
    static const size_t MAX_OUTPUT = 16u << 20;

    // Why a glyph is not in the font.
    enum GlyphFailure {
        GLYPH_MISSING = -1,
        TOO_MANY_GLYPHS = -2,
        TOO_MANY_POINTS = -3,
        TOO_LARGE = -4,
        // A point, or the step from one point to the next, past the 16 bits
        // a glyph table holds it in.
        OUT_OF_RANGE = -5
    };

    zorOutlineTrueType();
    ~zorOutlineTrueType();
    zorOutlineTrueType(const zorOutlineTrueType&) = delete;
    zorOutlineTrueType& operator=(const zorOutlineTrueType&) = delete;

    // Reads the program (its bytes are copied); false when FreeType cannot
    // read it, when it is too large, or when it is a font collection.
    bool load(const unsigned char* data, size_t length);
    bool isLoaded() const { return face != nullptr; }
    // A TrueType program: its glyphs are asked for by glyph index, never by
    // CID or by name.
    bool isTrueType() const { return trueType; }

    // The program's glyph of a name (0 for none); of a code of its own
    // encoding (a Type 1 program's built-in one; 0 for none).
    unsigned int glyphOfName(const char* name) const;
    unsigned int glyphOfCode(unsigned int code) const;
    // The glyph of the font for the program's glyph (an index, or a CID of
    // a bare CID-keyed program, as FreeType numbers them), converted on
    // first use: from 1, or a GlyphFailure. Its advance is the program's,
    // or `advance` font units where one is given (the width a document
    // gives the glyph, which its readers place it by): a glyph asked for at
    // two advances is two glyphs of the font.
    int glyph(unsigned int index, int advance = -1);
    // The code point a glyph of the font is written with: `wanted` when it
    // is a character no other glyph has taken, else the glyph's own private
    // code point (U+E000 upwards, past those taken); 0 when none is left.
    uint32_t codePointFor(int glyph, uint32_t wanted);

    // The font, named by the full name (the family, unique and PostScript
    // names are made from it); empty when it would exceed MAX_OUTPUT.
    std::vector<unsigned char> build(const std::string& fullName) const;

    // The program's PostScript name ("" for none) and units an em.
    const std::string& programName() const { return postScriptName; }
    int unitsPerEm() const { return upem; }
    size_t glyphCount() const { return glyphs.size(); }
    // Whether the program's glyph is in the font already; the bytes the
    // font holds, the program's and its glyphs' as encoded.
    bool hasGlyph(unsigned int index, int advance = -1) const
    {
        return byProgramGlyph.count({index, advance < 0 ? -1 : advance}) != 0;
    }
    size_t heldBytes() const { return program.size() + glyphBytes; }
    // Whether the program read is these bytes.
    bool isProgram(const unsigned char* data, size_t length) const
    {
        return length == program.size() && (length == 0 || std::memcmp(data, program.data(), length) == 0);
    }
    // The glyph's advance (0 for .notdef and failures), in font units.
    int advanceOf(int glyph) const;

    // One point of a quadratic outline.
    struct Point {
        int x, y;
        bool onCurve;
    };
    // A cubic curve from p0 to p3 as quadratic pieces appended to `out`
    // (control point, end point, ...), each within `tolerance` of the
    // curve, split at most `depth` times; false when that is not enough.
    static bool cubicToQuadratic(const double p0[2], const double c1[2], const double c2[2], const double p3[2],
                                 double tolerance, int depth, std::vector<Point>* out);

private:
    // The contours of a glyph go once it is encoded: the font keeps their
    // counts only.
    struct Glyph {
        int advance = 0;
        std::vector<std::vector<Point>> contours;
        std::vector<unsigned char> data; // as the glyph table holds it
        int box[4] = {0, 0, 0, 0};
        size_t points = 0, contourCount = 0;
    };
    static void encodeGlyph(Glyph* g);

    std::vector<unsigned char> program;
    struct FT_LibraryRec_* library = nullptr;
    struct FT_FaceRec_* face = nullptr;
    int upem = 1000;
    std::string postScriptName;
    bool bold = false, italic = false, fixed = false, trueType = false;
    int ascender = 800, descender = -200;
    // The font's glyphs after .notdef, and the program's glyph each is, at
    // the advance asked for (-1: the program's own).
    std::vector<Glyph> glyphs;
    std::map<std::pair<unsigned int, int>, int> byProgramGlyph;
    size_t glyphBytes = 0;
    std::map<uint32_t, int> cmap;
    std::map<int, uint32_t> privateOf;
    uint32_t nextPrivate = 0xE000;
};

#endif
