/*
 * Reads a TrueType font program into memory and builds from it new fonts of 256 codes, each code
 * showing a chosen glyph. load() copies the bytes, and parse() checks the table directory and
 * reads the metrics on which the other methods rely; after a failed load there is no data and no
 * glyph. Unicode characters are turned into glyph numbers through the program's own character map.
 * A new font takes over most tables unchanged but gets a fresh character map, directory and
 * checksums. If widths are given, the advances are rewritten too, and a glyph needed at several
 * widths is duplicated.
 */
#include "zorPDFGlyphProgram.h"

#include <algorithm>
#include <cmath>

namespace {

const int MAX_TABLES = 1024;

// A read past the end gives 0 instead of failing, so callers that must tell a missing value from a
// real 0 have to check the length themselves.
uint16_t be16(const std::vector<unsigned char>& d, size_t at)
{
    return at + 2 <= d.size() ? static_cast<uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}

// All four bytes must be there; a value cut off by the end reads as 0, not as its upper half.
uint32_t be32(const std::vector<unsigned char>& d, size_t at)
{
    return at + 4 <= d.size() ? static_cast<uint32_t>(be16(d, at)) << 16 | be16(d, at + 2) : 0;
}

// Keeps the low 16 bits. The parameter is wider so that sums can be passed without a cast.
void put16(std::vector<unsigned char>& d, uint32_t v)
{
    d.push_back(static_cast<unsigned char>(v >> 8));
    d.push_back(static_cast<unsigned char>(v));
}

void put32(std::vector<unsigned char>& d, uint32_t v)
{
    put16(d, v >> 16);
    put16(d, v & 0xFFFF);
}

// Overwrites bytes that must already exist, with no check of the range. The callers patch copies
// of tables whose least length parse() has tested.
void set16(std::vector<unsigned char>& d, size_t at, uint16_t v)
{
    d[at] = static_cast<unsigned char>(v >> 8);
    d[at + 1] = static_cast<unsigned char>(v);
}

void set32(std::vector<unsigned char>& d, size_t at, uint32_t v)
{
    d[at] = static_cast<unsigned char>(v >> 24);
    d[at + 1] = static_cast<unsigned char>(v >> 16);
    d[at + 2] = static_cast<unsigned char>(v >> 8);
    d[at + 3] = static_cast<unsigned char>(v);
}

// The TrueType checksum: the sum of the big-endian longs, the last one
// padded with zeros.
uint32_t checksum(const unsigned char* p, size_t length)
{
    // Sums wrap at 32 bits, as the format wants. The five bytes 01 02 03 04 05 give 0x01020304 +
    // 0x05000000 = 0x06020304.
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | (i + k < length ? p[i + k] : 0);
        sum += v;
    }
    return sum;
}

// The first character lands in the highest byte, so comparing two tags as numbers orders them like
// their letters. The sorting of the table directory relies on this.
uint32_t tagOf(const char* t)
{
    return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 | static_cast<uint32_t>(t[2]) << 8 |
           static_cast<uint32_t>(t[3]);
}

// The character map of a font of 256 codes, each showing the glyph given:
// format 6 for Macintosh Roman and format 4 for the symbol encoding
// (0xF000 + c), one segment reading the glyphs from the map's glyph array.
std::vector<unsigned char> characterMapOf(const uint16_t* glyphs)
{
    // The offsets are fixed by the sizes: 4 bytes of header and two records of 8 put the first
    // subtable at 20, and its 10 + 512 bytes put the second at 542.
    const uint32_t segments = 2; // the codes, and the closing 0xFFFF
    std::vector<unsigned char> cmap;
    put16(cmap, 0); // version
    put16(cmap, 2); // subtables, by platform and encoding: (1, 0), (3, 0)
    put16(cmap, 1);
    put16(cmap, 0);
    put32(cmap, 20);
    put16(cmap, 3);
    put16(cmap, 0);
    put32(cmap, 20 + 10 + 2 * 256);
    put16(cmap, 6);
    put16(cmap, 10 + 2 * 256);
    put16(cmap, 0); // language
    put16(cmap, 0); // first code
    put16(cmap, 256);
    for (int c = 0; c < 256; ++c)
        put16(cmap, glyphs[c]);
    put16(cmap, 4);
    put16(cmap, 16 + 8 * segments + 2 * 256); // length
    put16(cmap, 0);                           // language
    put16(cmap, 2 * segments);
    // The search fields follow from the two segments: twice the largest power of two not above 2
    // is 4, its exponent is 1, and nothing is left for the shift.
    put16(cmap, 2 * segments); // search range
    put16(cmap, 1);            // entry selector
    put16(cmap, 0);            // range shift
    put16(cmap, 0xF0FF);       // ends
    put16(cmap, 0xFFFF);
    put16(cmap, 0); // reserved
    put16(cmap, 0xF000); // starts
    put16(cmap, 0xFFFF);
    // Delta 0 leaves the numbers of the glyph array as they are. The closing segment has delta 1,
    // so 0xFFFF + 1 wraps to glyph 0.
    put16(cmap, 0); // deltas
    put16(cmap, 1);
    // The first segment's glyphs start past the two range offsets.
    put16(cmap, 4);
    put16(cmap, 0);
    // The first range offset plus twice the code's distance from 0xF000 leads into this array:
    // 0xF041 reads entry 0x41, the same glyph that code 0x41 has in the first subtable.
    for (int c = 0; c < 256; ++c)
        put16(cmap, glyphs[c]);
    return cmap;
}

} // namespace

// Replaces whatever was loaded before. The bytes are copied, so the caller may release its buffer
// afterwards.
bool zorPDFGlyphProgram::load(const unsigned char* bytes, size_t length)
{
    data.assign(bytes, bytes + length);
    tables.clear();
    advances.clear();
    if (bytes != nullptr && parse())
        return true;
    // parse() may have stopped halfway. Clearing all of it makes glyph lookups answer 0 and the
    // building of fonts return nothing.
    data.clear();
    tables.clear();
    advances.clear();
    glyphCount = 0;
    return false;
}

// The pointer leads into the tables vector and is valid until the next load(). Should a tag occur
// twice, the first one counts.
const zorPDFGlyphProgram::Table* zorPDFGlyphProgram::find(const char* tag) const
{
    const uint32_t t = tagOf(tag);
    for (const Table& table : tables)
        if (table.tag == t)
            return &table;
    return nullptr;
}

bool zorPDFGlyphProgram::parse()
{
    // Accepts the two version marks of TrueType outlines. OpenType fonts with CFF outlines start
    // with another mark and are refused.
    const uint32_t version = be32(data, 0);
    if (version != 0x00010000 && version != tagOf("true"))
        return false;
    const int count = be16(data, 4);
    // A program's tables are a few dozen; with room for one more table
    // the directory is still counted in 16 bits.
    if (count > MAX_TABLES)
        return false;
    for (int i = 0; i < count; ++i) {
        // The header has 12 bytes and each record 16, so the record of table 2 starts at 44. The
        // checksum at entry + 4 is not read.
        const size_t entry = 12 + 16 * static_cast<size_t>(i);
        if (entry + 16 > data.size())
            return false;
        Table t{be32(data, entry), be32(data, entry + 8), be32(data, entry + 12)};
        // The length is compared with what remains after the offset, because adding the two 32-bit
        // values could wrap. From here on every table lies wholly within data.
        if (t.offset > data.size() || t.length > data.size() - t.offset)
            return false;
        tables.push_back(t);
    }
    const Table* head = find("head");
    const Table* hhea = find("hhea");
    const Table* maxp = find("maxp");
    const Table* hmtx = find("hmtx");
    // The least lengths cover the fixed fields read or patched later, such as the location format
    // at 50 in head, the metric count at 34 in hhea and the glyph count at 4 in maxp.
    if (head == nullptr || hhea == nullptr || maxp == nullptr || hmtx == nullptr || head->length < 54 ||
        hhea->length < 36 || maxp->length < 6)
        return false;
    // Every scaling divides by this value, so it has to be sound before perMille is used.
    unitsPerEm = be16(data, head->offset + 18);
    if (unitsPerEm < 16)
        return false;
    // Scales to 1000 units per em and rounds to the nearest. With 2048 units, 1854 becomes 905 and
    // -434 becomes -212; floor() makes negative values round properly too.
    auto perMille = [this](int v) { return static_cast<int>(std::floor(0.5 + v * 1000.0 / unitsPerEm)); };
    for (int i = 0; i < 4; ++i)
        bbox[i] = perMille(static_cast<int16_t>(be16(data, head->offset + 36 + 2 * static_cast<size_t>(i))));
    ascent = perMille(static_cast<int16_t>(be16(data, hhea->offset + 4)));
    descent = perMille(static_cast<int16_t>(be16(data, hhea->offset + 6)));
    glyphCount = be16(data, maxp->offset + 4);
    // Glyphs past the last long metric advance as it does.
    const size_t metrics = std::min<size_t>(be16(data, hhea->offset + 34), hmtx->length / 4);
    // Without at least one long metric there would be no advance to repeat for the remaining
    // glyphs.
    if (glyphCount == 0 || metrics == 0)
        return false;
    advances.resize(static_cast<size_t>(glyphCount));
    uint16_t last = 0;
    // In a monospaced font with a single long metric, for example, every glyph receives that one
    // advance.
    for (size_t g = 0; g < advances.size(); ++g) {
        if (g < metrics)
            last = be16(data, hmtx->offset + 4 * g);
        advances[g] = last;
    }
    return true;
}

// Returns 0, the glyph for missing characters, whenever the character has no mapping or the map
// cannot be used.
uint16_t zorPDFGlyphProgram::glyphOf(uint32_t unicode) const
{
    const Table* cmap = find("cmap");
    if (cmap == nullptr || cmap->length < 4)
        return 0;
    const size_t base = cmap->offset;
    const size_t end = cmap->offset + cmap->length;
    // The best subtable: the full Unicode one of format 12, else a BMP one.
    size_t chosen = 0;
    int rank = 0;
    const int count = be16(data, base + 2);
    // The record must lie inside the table, so a count that is too large ends the loop early.
    for (int i = 0; i < count && base + 4 + 8 * static_cast<size_t>(i) + 8 <= end; ++i) {
        const size_t record = base + 4 + 8 * static_cast<size_t>(i);
        const int platform = be16(data, record), encoding = be16(data, record + 2);
        // Subtable offsets count from the start of the cmap table, not from that of the file.
        const size_t at = base + be32(data, record + 4);
        if (at + 4 > end)
            continue;
        const int format = be16(data, at);
        int r = 0;
        if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10)))
            r = 3;
        else if (format == 4 && platform == 3 && encoding == 1)
            r = 2;
        else if (format == 4 && platform == 0)
            r = 1;
        // Only a better rank replaces the choice, so among equals the first subtable wins, and
        // rank 0 means that none is usable.
        if (r > rank) {
            rank = r;
            chosen = at;
        }
    }
    if (rank == 3) {
        const uint32_t groups = be32(data, chosen + 12);
        // Each group is 12 bytes: first character, last character, glyph of the first. A group
        // from 0x1F600 with glyph 500 maps 0x1F605 to 505. The test against end bounds the loop
        // whatever the count claims.
        for (uint32_t g = 0; g < groups && chosen + 16 + 12 * static_cast<size_t>(g) + 12 <= end; ++g) {
            const size_t at = chosen + 16 + 12 * static_cast<size_t>(g);
            const uint32_t first = be32(data, at), last = be32(data, at + 4);
            if (unicode >= first && unicode <= last) {
                const uint32_t glyph = be32(data, at + 8) + (unicode - first);
                return glyph < static_cast<uint32_t>(glyphCount) ? static_cast<uint16_t>(glyph) : 0;
            }
        }
        return 0;
    }
    if (rank == 0 || unicode > 0xFFFF)
        return 0;
    // The field holds twice the number of segments. Four parallel arrays follow, with a reserved
    // word of 2 bytes between the ends and the starts.
    const size_t segments = be16(data, chosen + 6) / 2;
    const size_t ends = chosen + 14, starts = ends + 2 * segments + 2;
    const size_t deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
    if (offsets + 2 * segments > end)
        return 0;
    for (size_t k = 0; k < segments; ++k) {
        // Segments are ordered by their end, so the first one that ends at or after the character
        // decides. If it starts later, the character lies in a gap and has no glyph.
        if (unicode > be16(data, ends + 2 * k))
            continue;
        const uint32_t first = be16(data, starts + 2 * k);
        if (unicode < first)
            return 0;
        const uint16_t delta = be16(data, deltas + 2 * k);
        const uint16_t rangeOffset = be16(data, offsets + 2 * k);
        uint32_t glyph = 0;
        if (rangeOffset == 0) {
            // The sum wraps at 16 bits, which lets a delta act as a negative number: 0x41 with
            // delta 0xFFE3 gives 65 + 65507 - 65536 = 36.
            glyph = (unicode + delta) & 0xFFFF;
        } else {
            // The range offset counts from its own position in the file, hence the address of the
            // k-th offset is part of the sum.
            const size_t at = offsets + 2 * k + rangeOffset + 2 * (unicode - first);
            if (at + 2 > end)
                return 0;
            glyph = be16(data, at);
            // An entry of 0 means missing and must stay 0; adding the delta would turn it into
            // some other glyph.
            if (glyph != 0)
                glyph = (glyph + delta) & 0xFFFF;
        }
        return glyph < static_cast<uint32_t>(glyphCount) ? static_cast<uint16_t>(glyph) : 0;
    }
    return 0;
}

// The advance per 1000 units, rounded and capped at what 16 bits hold. An advance of 1139 at 2048
// units is 556 here and about 556.15 from getFineAdvance().
uint16_t zorPDFGlyphProgram::getAdvance(int glyph) const
{
    return static_cast<uint16_t>(std::min(65535.0, std::floor(0.5 + getFineAdvance(glyph))));
}

// A glyph number outside the program has the advance 0.
double zorPDFGlyphProgram::getFineAdvance(int glyph) const
{
    return glyph >= 0 && glyph < glyphCount ? advances[static_cast<size_t>(glyph)] * 1000.0 / unitsPerEm : 0;
}

std::vector<unsigned char> zorPDFGlyphProgram::programOf(int block) const
{
    // A block below 0 is the glyph -1 - block for every code.
    uint16_t glyphs[256];
    // Block 1 gives code 5 the glyph 256 + 5 = 261, and block -6 gives every code glyph 5. Codes
    // past the last glyph show glyph 0.
    for (int c = 0; c < 256; ++c) {
        const int glyph = block < 0 ? -1 - block : block * 256 + c;
        glyphs[c] = glyph >= 0 && glyph < glyphCount ? static_cast<uint16_t>(glyph) : 0;
    }
    return programOfCodes(glyphs);
}

std::vector<unsigned char> zorPDFGlyphProgram::programOfCodes(const uint16_t* glyphs, const double* widths) const
{
    if (data.empty())
        return {};
    uint16_t kept[256];
    // Glyph numbers the program does not have fall back to 0, so kept can index the advances below
    // without further tests.
    for (int c = 0; c < 256; ++c)
        kept[c] = glyphs[c] < glyphCount ? glyphs[c] : 0;
    // The horizontal metrics with a long entry a glyph, the advances the
    // widths give in place of the program's; the header counts them. A
    // glyph two codes show at two widths is copied for the second (the
    // copies follow the program's glyphs), so that each code's glyph
    // advances by its code's width.
    std::vector<unsigned char> hmtx, hhea;
    // Entry i of copies.sources names the glyph that the new glyph glyphCount + i duplicates. The
    // vector own below grows in step with it, so its size is always glyphCount plus the number of
    // copies.
    GlyphCopies copies;
    const Table* metricsTable = find("hmtx");
    const Table* headerTable = find("hhea");
    if (widths != nullptr && metricsTable != nullptr && headerTable != nullptr) {
        std::vector<uint16_t> own(advances);
        std::vector<bool> set(own.size(), false);
        const bool copiable = canCopyGlyphs();
        for (int c = 0; c < 256; ++c) {
            const uint16_t g = kept[c];
            // Glyph 0 keeps its advance, since all codes without a glyph share it. The negated
            // comparison also rejects a width that is not a number, and the upper limit keeps the
            // advance within 16 bits.
            if (g == 0 || !(widths[c] >= 0) || widths[c] > 65535.0 * 1000 / unitsPerEm)
                continue;
            // Turns the width per 1000 back into font units: 500 at 2048 units per em is 1024.
            const auto advance = static_cast<uint16_t>(std::lround(widths[c] * unitsPerEm / 1000));
            // The first code to show a glyph sets the advance in place. With 100 glyphs at 1000
            // units, codes 65, 66 and 67 showing glyph 10 at widths 500, 600 and 600 leave glyph
            // 10 at 500, make copy 100 at 600 for code 66, and let code 67 share that copy.
            if (!set[g]) {
                own[g] = advance;
                set[g] = true;
                continue;
            }
            // Where glyphs cannot be copied, the code keeps the glyph with the advance set by the
            // first code.
            if (own[g] == advance || !copiable)
                continue;
            size_t copy = 0;
            while (copy < copies.sources.size() &&
                   (copies.sources[copy] != g || own[static_cast<size_t>(glyphCount) + copy] != advance))
                ++copy;
            if (copy == copies.sources.size()) {
                // The number of glyphs must fit the 16-bit counts in hhea and maxp. Once it is
                // full, the code stays with the original glyph.
                if (own.size() >= 0xFFFF)
                    continue;
                copies.sources.push_back(g);
                own.push_back(advance);
            }
            kept[c] = static_cast<uint16_t>(static_cast<size_t>(glyphCount) + copy);
        }
        // This is the count of the loaded program, not the new one, because the bearings are still
        // read from the old layout.
        const size_t metrics = std::min<size_t>(be16(data, headerTable->offset + 34), metricsTable->length / 4);
        uint16_t widest = 0;
        for (size_t g = 0; g < own.size(); ++g) {
            // The left side bearing: of the long entry, else of the list
            // after them; a copy's that of its glyph.
            const size_t from = g < static_cast<size_t>(glyphCount)
                                    ? g
                                    : copies.sources[g - static_cast<size_t>(glyphCount)];
            // With 3 long entries, the bearing of glyph 5 is at 4 * 3 + 2 * (5 - 3) = 16 from the
            // start of the table.
            const size_t at = from < metrics ? metricsTable->offset + 4 * from + 2
                                             : metricsTable->offset + 4 * metrics + 2 * (from - metrics);
            const uint16_t bearing = at + 2 <= metricsTable->offset + metricsTable->length ? be16(data, at) : 0;
            put16(hmtx, own[g]);
            put16(hmtx, bearing);
            widest = std::max(widest, own[g]);
        }
        hhea.assign(data.begin() + static_cast<std::ptrdiff_t>(headerTable->offset),
                    data.begin() + static_cast<std::ptrdiff_t>(headerTable->offset + headerTable->length));
        // The largest advance and the number of long entries must match the new metrics, so hhea
        // and hmtx are replaced together.
        set16(hhea, 10, widest);
        set16(hhea, 34, static_cast<uint16_t>(own.size()));
        if (!copies.sources.empty())
            copyGlyphs(copies);
    }
    // Built only now, since giving codes a copied glyph has changed kept.
    const std::vector<unsigned char> cmap = characterMapOf(kept);
    struct Out {
        uint32_t tag;
        const unsigned char* bytes;
        size_t length;
    };
    // The entries point into data, cmap, the new metrics and the copies and own nothing; none of
    // these may change until the font has been put together.
    std::vector<Out> out;
    const bool copied = !copies.sources.empty();
    for (const Table& t : tables)
        if (copied && t.tag == tagOf("glyf"))
            out.push_back({t.tag, copies.glyf.data(), copies.glyf.size()});
        else if (copied && t.tag == tagOf("loca"))
            out.push_back({t.tag, copies.loca.data(), copies.loca.size()});
        else if (copied && t.tag == tagOf("head"))
            out.push_back({t.tag, copies.head.data(), copies.head.size()});
        else if (copied && t.tag == tagOf("maxp"))
            out.push_back({t.tag, copies.maxp.data(), copies.maxp.size()});
        else if (copied && t.tag == tagOf("post"))
            out.push_back({t.tag, copies.post.data(), copies.post.size()});
        else if (copied && (t.tag == tagOf("hdmx") || t.tag == tagOf("LTSH") || t.tag == tagOf("vhea") ||
                            t.tag == tagOf("vmtx")))
            continue; // tables by glyph, which the copies would leave short
        else if (t.tag == tagOf("hmtx") && !hmtx.empty())
            out.push_back({t.tag, hmtx.data(), hmtx.size()});
        else if (t.tag == tagOf("hhea") && !hhea.empty())
            out.push_back({t.tag, hhea.data(), hhea.size()});
        else if (t.tag != tagOf("cmap"))
            out.push_back({t.tag, data.data() + t.offset, t.length});
    // The program's own character map was left out above, so there is exactly one, even for a
    // program that came without any.
    out.push_back({tagOf("cmap"), cmap.data(), cmap.size()});
    // The format wants the directory in the order of the tags, so that readers can search it by
    // halves.
    std::sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.tag < b.tag; });

    const uint32_t n = static_cast<uint32_t>(out.size());
    // Finds the largest power of two not above the number of tables. For 14 tables it is 8 with
    // selector 3, which gives a search range of 128 and a shift of 224 - 128 = 96.
    uint32_t power = 1, selector = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++selector;
    }
    std::vector<unsigned char> font;
    put32(font, 0x00010000);
    put16(font, n);
    put16(font, power * 16);
    put16(font, selector);
    put16(font, n * 16 - power * 16);
    // The first table follows the directory: with 14 tables at 12 + 224 = 236.
    size_t offset = 12 + 16 * static_cast<size_t>(n);
    size_t headAt = 0;
    for (const Out& o : out) {
        put32(font, o.tag);
        put32(font, checksum(o.bytes, o.length));
        put32(font, static_cast<uint32_t>(offset));
        put32(font, static_cast<uint32_t>(o.length));
        if (o.tag == tagOf("head"))
            headAt = offset;
        // Tables start at multiples of 4, so a length of 5 takes up 8 bytes, while the directory
        // keeps the true length.
        offset += (o.length + 3) & ~static_cast<size_t>(3);
    }
    // Order and padding must be the same as in the loop above, or the offsets already written
    // would point to the wrong places.
    for (const Out& o : out) {
        font.insert(font.end(), o.bytes, o.bytes + o.length);
        font.resize((font.size() + 3) & ~static_cast<size_t>(3), 0);
    }
    if (headAt != 0 && headAt + 12 <= font.size()) {
        // The whole-font checksum is figured with the adjustment at 0.
        set32(font, headAt + 8, 0);
        // With this adjustment in place the longs of the finished font add up to 0xB1B0AFBA, the
        // sum the format prescribes. Nothing may be changed in the font after this.
        set32(font, headAt + 8, 0xB1B0AFBAu - checksum(font.data(), font.size()));
    }
    return font;
}

// Gives the range of a glyph's data, counted from the start of glyf. Short locations hold half the
// offset: entries 100 and 130 mean bytes 200 to 260. The results count only if true is returned.
bool zorPDFGlyphProgram::glyphSpan(int glyph, size_t* from, size_t* to) const
{
    const Table* head = find("head");
    const Table* loca = find("loca");
    const Table* glyf = find("glyf");
    if (head == nullptr || loca == nullptr || glyf == nullptr || glyph < 0 || glyph >= glyphCount)
        return false;
    const bool wide = be16(data, head->offset + 50) == 1;
    const size_t step = wide ? 4 : 2;
    const size_t at = loca->offset + step * static_cast<size_t>(glyph);
    // A glyph ends where the next one starts, so two neighbouring locations are needed, even for
    // the last glyph.
    if (at + 2 * step > loca->offset + loca->length)
        return false;
    *from = wide ? be32(data, at) : 2 * static_cast<size_t>(be16(data, at));
    *to = wide ? be32(data, at + step) : 2 * static_cast<size_t>(be16(data, at + step));
    // Equal ends are valid: a glyph without an outline, such as a space, has no data.
    return *from <= *to && *to <= glyf->length;
}

// A valid span for the last glyph shows that head, loca and glyf exist and that loca has a
// location for every glyph. copyGlyphs() relies on this and uses the tables without testing for
// null.
bool zorPDFGlyphProgram::canCopyGlyphs() const
{
    const Table* maxp = find("maxp");
    size_t from = 0, to = 0;
    return maxp != nullptr && maxp->length >= 6 && glyphSpan(glyphCount - 1, &from, &to);
}

// Call it only when canCopyGlyphs() holds and all sources are known. It fills the replacements for
// glyf, loca, head, maxp and post, which have to go into the font together.
void zorPDFGlyphProgram::copyGlyphs(GlyphCopies& copies) const
{
    const Table* head = find("head");
    const Table* glyf = find("glyf");
    const Table* maxp = find("maxp");
    const Table* post = find("post");
    // Every glyph's data as it is, the copies after them; the locations
    // written long, as the copies may reach past what short ones hold.
    copies.glyf.assign(data.begin() + static_cast<std::ptrdiff_t>(glyf->offset),
                       data.begin() + static_cast<std::ptrdiff_t>(glyf->offset + glyf->length));
    copies.loca.clear();
    const bool wide = be16(data, head->offset + 50) == 1;
    const size_t step = wide ? 4 : 2;
    const size_t locations = find("loca")->offset;
    for (int g = 0; g < glyphCount; ++g) {
        const size_t at = locations + step * static_cast<size_t>(g);
        // Short locations are doubled to byte offsets, as long ones are stored undivided.
        put32(copies.loca, wide ? be32(data, at) : 2 * static_cast<uint32_t>(be16(data, at)));
    }
    // The last glyph reaches to the first copy.
    for (uint16_t source : copies.sources) {
        // Each copy starts at a multiple of 4: after 1001 bytes of glyph data the first one begins
        // at 1004. Its location also serves as the end of the last original glyph.
        copies.glyf.resize((copies.glyf.size() + 3) & ~static_cast<size_t>(3), 0);
        put32(copies.loca, static_cast<uint32_t>(copies.glyf.size()));
        size_t from = 0, to = 0;
        // If the span of the source is not valid, the copy stays empty, but it keeps its location
        // so that the later numbers still fit.
        if (glyphSpan(source, &from, &to))
            copies.glyf.insert(copies.glyf.end(), data.begin() + static_cast<std::ptrdiff_t>(glyf->offset + from),
                               data.begin() + static_cast<std::ptrdiff_t>(glyf->offset + to));
    }
    copies.glyf.resize((copies.glyf.size() + 3) & ~static_cast<size_t>(3), 0);
    // The closing location marks the end of the last copy, which makes one location more than
    // there are glyphs.
    put32(copies.loca, static_cast<uint32_t>(copies.glyf.size()));
    copies.head.assign(data.begin() + static_cast<std::ptrdiff_t>(head->offset),
                       data.begin() + static_cast<std::ptrdiff_t>(head->offset + head->length));
    // The header must announce long locations, whatever the program used before, because loca has
    // been rewritten that way.
    set16(copies.head, 50, 1);
    copies.maxp.assign(data.begin() + static_cast<std::ptrdiff_t>(maxp->offset),
                       data.begin() + static_cast<std::ptrdiff_t>(maxp->offset + maxp->length));
    // The glyph count takes in the copies; without it their numbers would lie outside the font.
    set16(copies.maxp, 4, static_cast<uint16_t>(static_cast<size_t>(glyphCount) + copies.sources.size()));
    // Glyph names are listed a glyph each: the copies go without them.
    copies.post.clear();
    if (post != nullptr && post->length >= 32) {
        copies.post.assign(data.begin() + static_cast<std::ptrdiff_t>(post->offset),
                           data.begin() + static_cast<std::ptrdiff_t>(post->offset + 32));
        // Version 3 of the table consists of the 32-byte header alone and states that no glyph
        // names are given. The other header values, such as the italic angle, are kept.
        set32(copies.post, 0, 0x00030000);
    }
}
