// zorPDFVisitor: text of PDF input in the TrueType program the input
// embeds. Such a program is often a subset without a character map (its
// glyphs renumbered, reached only through the input's CIDs), so the text
// cannot be shown through an encoding: it is shown by glyph ids. Each block
// of 256 glyph ids becomes one simple symbolic TrueType font whose codes are
// the low bytes of the ids: the program goes in with a character map that
// takes code c (and 0xF000 + c, for a symbolic font) to glyph
// block * 256 + c, the widths come from the program's horizontal metrics and
// the Unicode values the input gave each glyph make the font's ToUnicode
// map, so the text can be extracted. The character map covers the whole
// block from the start, so the program never changes as more glyphs are
// used; only the Unicode values grow.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorPDFVisitor.h"
#include "zorTextObject.h"

namespace {

// Above this a file is no font program the output would carry.
const size_t MAX_PROGRAM_SIZE = 64u << 20;

uint16_t be16(const std::vector<unsigned char>& d, size_t at)
{
    return at + 2 <= d.size() ? static_cast<uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}

uint32_t be32(const std::vector<unsigned char>& d, size_t at)
{
    return at + 4 <= d.size() ? static_cast<uint32_t>(be16(d, at)) << 16 | be16(d, at + 2) : 0;
}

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
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | (i + k < length ? p[i + k] : 0);
        sum += v;
    }
    return sum;
}

struct Table {
    uint32_t tag;
    size_t offset;
    size_t length;
};

uint32_t tagOf(const char* t)
{
    return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 | static_cast<uint32_t>(t[2]) << 8 |
           static_cast<uint32_t>(t[3]);
}

bool isEmpty(const char* s) { return s == nullptr || *s == '\0'; }

} // namespace

// One TrueType program of the input and the fonts made of its glyph
// blocks.
struct zorPDFGlyphProgram {
    std::vector<unsigned char> data;
    std::vector<Table> tables;
    int glyphCount = 0;
    int unitsPerEm = 1000;
    std::vector<uint16_t> advances; // per glyph, 1000 units an em
    int ascent = 0, descent = 0;
    int bbox[4] = {0, 0, 1000, 1000};
    // The name the fonts are set under (the file's own name) and the
    // font's name in the output.
    std::string name;
    std::string baseName;
    // Per block: the Unicode value of each code (-1 unknown) and how many
    // are known.
    std::map<int, std::vector<int32_t>> unicodes;
    std::map<int, int> knownUnicodes;
    // Per block: the program with its character map, made once.
    std::map<int, std::vector<unsigned char>> blockPrograms;

    const Table* find(const char* tag) const
    {
        const uint32_t t = tagOf(tag);
        for (const Table& table : tables)
            if (table.tag == t)
                return &table;
        return nullptr;
    }

    // Reads the table directory and the metrics; false for anything but a
    // TrueType program with its head, hhea, maxp and hmtx tables.
    bool parse()
    {
        const uint32_t version = be32(data, 0);
        if (version != 0x00010000 && version != tagOf("true"))
            return false;
        const int count = be16(data, 4);
        for (int i = 0; i < count; ++i) {
            const size_t entry = 12 + 16 * static_cast<size_t>(i);
            if (entry + 16 > data.size())
                return false;
            Table t{be32(data, entry), be32(data, entry + 8), be32(data, entry + 12)};
            if (t.offset > data.size() || t.length > data.size() - t.offset)
                return false;
            tables.push_back(t);
        }
        const Table* head = find("head");
        const Table* hhea = find("hhea");
        const Table* maxp = find("maxp");
        const Table* hmtx = find("hmtx");
        if (head == nullptr || hhea == nullptr || maxp == nullptr || hmtx == nullptr || head->length < 54 ||
            hhea->length < 36 || maxp->length < 6)
            return false;
        unitsPerEm = be16(data, head->offset + 18);
        if (unitsPerEm < 16)
            return false;
        auto perMille = [this](int v) { return static_cast<int>(std::floor(0.5 + v * 1000.0 / unitsPerEm)); };
        for (int i = 0; i < 4; ++i)
            bbox[i] = perMille(static_cast<int16_t>(be16(data, head->offset + 36 + 2 * static_cast<size_t>(i))));
        ascent = perMille(static_cast<int16_t>(be16(data, hhea->offset + 4)));
        descent = perMille(static_cast<int16_t>(be16(data, hhea->offset + 6)));
        glyphCount = be16(data, maxp->offset + 4);
        const size_t metrics = std::min<size_t>(be16(data, hhea->offset + 34), hmtx->length / 4);
        if (glyphCount == 0 || metrics == 0)
            return false;
        advances.resize(static_cast<size_t>(glyphCount));
        uint16_t last = 0;
        for (size_t g = 0; g < advances.size(); ++g) {
            if (g < metrics)
                last = be16(data, hmtx->offset + 4 * g);
            advances[g] = static_cast<uint16_t>(std::min(65535.0, std::floor(0.5 + last * 1000.0 / unitsPerEm)));
        }
        return true;
    }

    // The program with a character map for the block in place of its own.
    std::vector<unsigned char> programOf(int block) const
    {
        std::vector<unsigned char> cmap;
        put16(cmap, 0); // version
        put16(cmap, 2); // subtables: (1, 0) then (3, 0)
        put16(cmap, 1);
        put16(cmap, 0);
        put32(cmap, 20);
        put16(cmap, 3);
        put16(cmap, 0);
        put32(cmap, 20 + 10 + 2 * 256);
        // Format 6 for Macintosh Roman: code c to the block's glyph c.
        put16(cmap, 6);
        put16(cmap, 10 + 2 * 256);
        put16(cmap, 0); // language
        put16(cmap, 0); // first code
        put16(cmap, 256);
        for (int c = 0; c < 256; ++c) {
            const int glyph = block * 256 + c;
            put16(cmap, glyph < glyphCount ? static_cast<uint32_t>(glyph) : 0);
        }
        // Format 4 for the symbol encoding: 0xF000 + c by one delta.
        put16(cmap, 4);
        put16(cmap, 32);
        put16(cmap, 0);     // language
        put16(cmap, 4);     // two segments
        put16(cmap, 4);     // search range
        put16(cmap, 1);     // entry selector
        put16(cmap, 0);     // range shift
        put16(cmap, 0xF0FF); // end codes
        put16(cmap, 0xFFFF);
        put16(cmap, 0); // reserved
        put16(cmap, 0xF000); // start codes
        put16(cmap, 0xFFFF);
        put16(cmap, static_cast<uint32_t>(block * 256 - 0xF000) & 0xFFFF); // deltas
        put16(cmap, 1);
        put16(cmap, 0); // range offsets
        put16(cmap, 0);

        std::vector<Table> kept;
        for (const Table& t : tables)
            if (t.tag != tagOf("cmap"))
                kept.push_back(t);
        struct Out {
            uint32_t tag;
            const unsigned char* bytes;
            size_t length;
        };
        std::vector<Out> out;
        for (const Table& t : kept)
            out.push_back({t.tag, data.data() + t.offset, t.length});
        out.push_back({tagOf("cmap"), cmap.data(), cmap.size()});
        std::sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.tag < b.tag; });

        const uint32_t n = static_cast<uint32_t>(out.size());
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
        size_t offset = 12 + 16 * static_cast<size_t>(n);
        size_t headAt = 0;
        for (const Out& o : out) {
            put32(font, o.tag);
            put32(font, checksum(o.bytes, o.length));
            put32(font, static_cast<uint32_t>(offset));
            put32(font, static_cast<uint32_t>(o.length));
            if (o.tag == tagOf("head"))
                headAt = offset;
            offset += (o.length + 3) & ~static_cast<size_t>(3);
        }
        for (const Out& o : out) {
            font.insert(font.end(), o.bytes, o.bytes + o.length);
            font.resize((font.size() + 3) & ~static_cast<size_t>(3), 0);
        }
        if (headAt != 0 && headAt + 12 <= font.size()) {
            // The whole-font checksum is figured with the adjustment at 0.
            set32(font, headAt + 8, 0);
            set32(font, headAt + 8, 0xB1B0AFBAu - checksum(font.data(), font.size()));
        }
        return font;
    }
};

class zorPDFGlyphPrograms {
public:
    std::map<std::string, std::unique_ptr<zorPDFGlyphProgram>> byFile;
};

namespace {

// The file of the program the input embeds for the font, or null.
const char* embeddedProgramOf(zorAFPFont* font)
{
    if (font == nullptr || !font->isPDFFont() || !font->isFontEmbeded() || font->getFontResource() == nullptr)
        return nullptr;
    auto* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(font->getFontResource()->getGlyphCollection());
    return files != nullptr && !isEmpty(files->getFilename()) ? files->getFilename() : nullptr;
}

bool isCIDKeyed(zorAFPFont* font)
{
    const int type = font->getFontType();
    return type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
}

// The glyph ids of the text: its CIDs (two-byte codes) or its single-byte
// codes, through the font's encoding table where it has one (a CID font
// without one maps each CID to the glyph of that number).
std::vector<int> glyphIdsOf(zorTextObject* text, zorAFPFont* font)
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
        return codes;
    }
    std::vector<int> ids;
    for (int code : codes)
        if (code >= 0 && code < table->getEncondingTableLength() && entries[code] != nullptr)
            ids.push_back(entries[code]->glyphId);
    return ids;
}

} // namespace

bool zorPDFVisitor::writeTextUsingGlyphIds(zorTextObject* text, zorAFPFont* font)
{
    const char* file = embeddedProgramOf(font);
    if (text == nullptr || file == nullptr || pdfDoc == nullptr)
        return false;
    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    std::unique_ptr<zorPDFGlyphProgram>& slot = glyphPrograms->byFile[file];
    if (!slot) {
        auto program = std::make_unique<zorPDFGlyphProgram>();
        if (FILE* in = std::fopen(file, "rb")) {
            unsigned char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0 &&
                           program->data.size() <= MAX_PROGRAM_SIZE;)
                program->data.insert(program->data.end(), buffer, buffer + n);
            std::fclose(in);
        }
        if (program->data.size() > MAX_PROGRAM_SIZE || !program->parse())
            program->data.clear();
        const char* base = std::strrchr(file, '/');
        program->name = base != nullptr ? base + 1 : file;
        program->baseName = !isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : program->name;
        slot = std::move(program);
    }
    zorPDFGlyphProgram* program = slot.get();
    // Not a TrueType program the output can carry: the font's substitute.
    if (program->data.empty())
        return false;
    const std::vector<int> ids = glyphIdsOf(text, font);
    if (ids.empty())
        return false;

    assertTextForOutline(text, font);
    // The Unicode values the input gave the characters, one a glyph when
    // they pair up.
    const int* unicode = text->getUnicodeText();
    const bool paired = unicode != nullptr && text->getUnicodeTextLen() == static_cast<int>(ids.size());
    const float size = fontSizeOf(font->getHeight());
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    const bool shown = isPresentable(text) > 0;
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }

    for (size_t from = 0; from < ids.size();) {
        const int block = ids[from] >> 8;
        size_t to = from;
        std::string bytes;
        std::vector<int32_t>& unicodes = program->unicodes[block];
        if (unicodes.empty())
            unicodes.assign(256, -1);
        for (; to < ids.size() && ids[to] >> 8 == block; ++to) {
            const int code = ids[to] & 0xFF;
            bytes.push_back(static_cast<char>(code));
            if (paired && unicode[to] > 0 && unicodes[static_cast<size_t>(code)] < 0) {
                unicodes[static_cast<size_t>(code)] = unicode[to];
                ++program->knownUnicodes[block];
            }
        }
        from = to;

        uint16_t widths[256] = {};
        for (int c = 0; c < 256; ++c)
            if (block * 256 + c < program->glyphCount)
                widths[c] = program->advances[static_cast<size_t>(block * 256 + c)];
        _zpdf_font_desc desc;
        fillFontDesc(nullptr, &desc);
        desc.ascent = program->ascent;
        desc.descent = program->descent;
        desc.capHeight = program->ascent;
        std::copy(program->bbox, program->bbox + 4, desc.bbox);
        desc.stemV = 80;
        desc.flags = 4 + (font->isItalic() ? 64 : 0);
        std::string baseName = program->baseName;
        desc.fontName = &baseName[0];
        const std::string name = program->name + "_G" + std::to_string(block);

        zpdf_beginText(pdfDoc, 0);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_beginText()");
        // The library takes the program the first time the font is set in
        // a document and only refers to it afterwards.
        std::vector<unsigned char>& data = program->blockPrograms[block];
        if (data.empty())
            data = program->programOf(block);
        int rc = zpdf_setFontUsingStream(pdfDoc, 1, name.c_str(), baseName.c_str(), nullptr, 0, size, 255, widths,
                                         &desc, name.c_str(), data.data(),
                                         static_cast<int64_t>(data.size()), nullptr, nullptr, 0, unicodes.data(),
                                         program->knownUnicodes[block]);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_setFontUsingStream()", rc);
        const bool spaced = zorTextObject::isIncrementSet(text->getInterCharacterIncrement());
        if (spaced)
            zpdf_setCharacterSpacing(pdfDoc, text->getInterCharacterIncrement() * 72 / upi);
        const float width = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size())) / 72 * resolution;
        if (shown) {
            zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()),
                             coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingGlyphIds()->zpdf_textAligned()");
        }
        coordinateSystem->incrementIValue(width);
        endText(spaced ? 2ul : 0ul);
    }
    // The library's current font is none the visitor chose: the next text
    // sets its own.
    currentAFPFont = nullptr;
    currentFontHeight = -2;
    fontLocalMapId = etFontLocalMapId = 256;
    currentCodePageName.clear();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}
