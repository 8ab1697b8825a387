// zorTTFGlyphParser: a glyph list that gives chosen glyphs of a font new,
// compact numbers, as a subset of the font would carry them, and the builder
// that reads the listed glyphs' advance widths, walks their outlines in
// "glyf" (adding the components of composite glyphs to the list) and records
// in the head, hhea and maxp records what a subset built from the list holds.
#ifndef ZORTTFGLYPHPARSER_H
#define ZORTTFGLYPHPARSER_H

#include <cstdint>
#include <unordered_map>

#include "zorTTFTables.h"

class zorIOStream;
class zorLogStream;

// One listed glyph. newNumber comes first: the entries are sorted by it.
struct tt_glyph_entry
{
    uint16_t newNumber = 0;
    uint16_t fontIndex = 0;   // the glyph index in the font
    uint16_t advanceWidth = 0; // from "hmtx", in font units
    uint64_t dataLength = 0;  // bytes of the glyph in "glyf"
};

struct tt_glyphs
{
    uint16_t count = 0;
    uint32_t capacity = 0; // 256 entries first, then doubled, up to 65,536
    uint16_t maxNumber = 0;
    uint16_t unitsPerEm = 1;
    tt_glyph_entry* entries = nullptr;
    unsigned char* usedNumbers = nullptr; // 65,536 bits, most significant first
    // No number below it is free (numbers are taken, never given back), so
    // the search for a free slot starts there.
    uint32_t firstFree = 0;
    // The first entry of each font index (its new number) and of each new
    // number (its position), so lookups need no scan of the list.
    std::unordered_map<uint16_t, uint16_t> firstByFontIndex;
    std::unordered_map<uint16_t, uint16_t> positionByNumber;
};

class zorTTFGlyphParser {
public:
    zorTTFGlyphParser() : stream(nullptr), directory(nullptr), log(nullptr) {}
    zorTTFGlyphParser(zorIOStream* s, sfnt_table_directory* d, zorLogStream* l)
        : stream(s), directory(d), log(l) {}
    ~zorTTFGlyphParser() { stream = nullptr; directory = nullptr; log = nullptr; }
    zorTTFGlyphParser(const zorTTFGlyphParser&) = delete;
    zorTTFGlyphParser& operator=(const zorTTFGlyphParser&) = delete;

    // A new list holding glyph 0 under number 0.
    tt_glyphs* buildInit();
    uint16_t addGlyph(tt_glyphs* list, unsigned short fontIndex, unsigned short newNumber);
    // The new number of the first entry of fontIndex; 0 when none.
    uint16_t findGlyph(tt_glyphs* list, unsigned short fontIndex);
    // The position of the entry numbered newNumber; 0 when none.
    uint16_t getIndex(tt_glyphs* list, unsigned short newNumber);
    uint16_t findEmptySlot(tt_glyphs* list);
    int buildTables(tt_glyphs* list, tt_head_table* head, tt_hhea_table* hhea, tt_maxp_table* maxp,
                    tt_os2__table* os2, tt_vhea_table* vhea);
    void buildFinish(tt_glyphs* list);

private:
    void needList(tt_glyphs* list);
    [[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Walks one listed glyph (position pos); adds unlisted components.
    // walked holds the font indexes walked before, each with the number of
    // its components that name glyph 0.
    void walkGlyph(tt_glyphs* list, uint16_t pos, const uint64_t* offsets, uint16_t numGlyphs,
                   long glyfPos, long glyfEnd, const tt_longMetrics* const* metrics,
                   std::unordered_map<uint16_t, uint32_t>& walked);

    zorIOStream* stream;
    sfnt_table_directory* directory;
    zorLogStream* log;
};

#endif
