// zorPDFGlyphProgram: a TrueType font program shown by glyph ids in PDF
// output: one that PDF input embeds, made fit to be shown as simple fonts,
// or the program of a text whose characters no simple font's encoding
// holds, its glyphs found through the program's Unicode character map. The program is
// often a subset without a character map (its glyphs renumbered, reached
// only through the input's CIDs): each block of 256 glyph ids becomes a
// program whose character map takes code c, and 0xF000 + c for a symbolic
// font, to glyph block * 256 + c. The map covers the whole block, so the
// program of a block never changes however many of its glyphs are used.
#ifndef ZORPDFGLYPHPROGRAM_H
#define ZORPDFGLYPHPROGRAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

class zorPDFGlyphProgram {
public:
    // Reads the table directory and the metrics; false for anything but a
    // TrueType program with its head, hhea, maxp and hmtx tables (nothing
    // is kept then).
    bool load(const unsigned char* bytes, size_t length);
    bool isLoaded() const { return !data.empty(); }

    int getGlyphCount() const { return glyphCount; }
    size_t getSize() const { return data.size(); }
    // The advance of a glyph in 1000 units an em; 0 past the last glyph.
    uint16_t getAdvance(int glyph) const;
    // The same with its fraction.
    double getFineAdvance(int glyph) const;
    // In 1000 units an em, from the head and hhea tables.
    int getAscent() const { return ascent; }
    int getDescent() const { return descent; }
    const int* getBBox() const { return bbox; }

    // The glyph of a Unicode value in the program's own Unicode character
    // map ((3,10) format 12, else (3,1) or platform 0 format 4); 0 when it
    // has none.
    uint16_t glyphOf(uint32_t unicode) const;

    // The program with the character map of the block in place of its own;
    // the tables in tag order, the checksums and the head's adjustment set.
    std::vector<unsigned char> programOf(int block) const;
    // The program whose every code shows one glyph: the font of a glyph the
    // input gives several Unicode values (an OCR layer's one blank glyph,
    // .notdef for letters a subset lacks), each code one of the values.
    std::vector<unsigned char> programOfGlyph(int glyph) const { return programOf(-1 - glyph); }
    // The program whose code c shows glyphs[c] (256 of them; 0 for one past
    // the last glyph): a simple font's codes kept as the input encodes them.
    // Where widths are given (256, in 1000 units an em; negative for none),
    // each code's glyph advances by its code's width, so that the program
    // agrees with the font's widths (a glyph shown at a second width is
    // copied for it).
    std::vector<unsigned char> programOfCodes(const uint16_t* glyphs, const double* widths = nullptr) const;

private:
    struct Table {
        uint32_t tag;
        size_t offset;
        size_t length;
    };
    const Table* find(const char* tag) const;
    bool parse();
    // The glyphs a program of codes copies (sources, by glyph id) and the
    // tables the copies change.
    struct GlyphCopies {
        std::vector<uint16_t> sources;
        std::vector<unsigned char> glyf, loca, head, maxp, post;
    };
    // Where a glyph's data lie in the glyf table; false without them.
    bool glyphSpan(int glyph, size_t* from, size_t* to) const;
    // Whether glyphs can be copied: the glyf, loca and maxp tables there.
    bool canCopyGlyphs() const;
    void copyGlyphs(GlyphCopies& copies) const;

    std::vector<unsigned char> data;
    std::vector<Table> tables;
    int glyphCount = 0;
    int unitsPerEm = 1000;
    // In the program's units an em.
    std::vector<uint16_t> advances;
    int ascent = 0;
    int descent = 0;
    int bbox[4] = {0, 0, 1000, 1000};
};

#endif
