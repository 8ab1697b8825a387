#ifndef VMRBDFFIXTURE_H
#define VMRBDFFIXTURE_H

// Raster AFP character sets made from real glyphs: an X11 bitmap font in
// BDF form is read and laid into FOCA structured fields (BFN, FND, FNC, FNM,
// FNO, FNP, FNI, FNN, FNG, EFN). The options choose the pattern alignment,
// how the pattern data is split over FNG fields, the character rotations and
// No Operation fields between the records, so a test can hold the glyphs a
// parser returns against the BDF bitmaps bit for bit.
//
//   vmrBdfFont font = vmrReadBdf(vmrBdfPath("courR08.bdf"));
//   vmrFocaOptions o;  o.alignment = 8;  o.fngSizes = {13, 7};
//   vmrBytes set = vmrFocaFromBdf(font, o);        // in memory
//   vmrWriteFoca("/tmp/C0COUR08.fnt", set);       // or to a file
//
// Every pattern of the set is vmrFocaPattern(glyph, rotation): the BDF
// bitmap turned by the rotation, rows padded to whole bytes, leftmost pel in
// the high bit. Character i of the set (FNI order) is glyph i % glyphs of
// the font, named vmrFocaGcgid(i); its pattern for the k-th rotation is FNM
// index k * characters + i.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"

struct vmrBdfGlyph
{
    std::string name;   // the glyph's PostScript name (STARTCHAR)
    int encoding = -1;
    int advance = 0;    // DWIDTH x, pels
    int width = 1;      // BBX, pels; an empty bitmap is one blank pel
    int height = 1;
    int xOffset = 0;    // left side bearing, pels
    int yOffset = 0;    // bottom of the box from the baseline, pels
    vmrBytes bits;      // height rows of (width + 7) / 8 bytes
};

struct vmrBdfFont
{
    std::string family;     // FAMILY_NAME
    std::string weight;     // WEIGHT_NAME
    int pointSize = 0;      // POINT_SIZE, tenths of a point
    int ascent = 0;         // FONT_ASCENT, pels
    int descent = 0;        // FONT_DESCENT, pels
    std::vector<vmrBdfGlyph> glyphs;
};

inline std::string vmrBdfPath(const char* file)
{
    return std::string(VMR_TEST_DATA_DIR) + "/fonts/bdf/" + file;
}

// Reads a BDF file; throws std::runtime_error on a file it cannot read.
inline vmrBdfFont vmrReadBdf(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    vmrBdfFont font;
    std::string line;
    vmrBdfGlyph g;
    auto unquote = [](std::string s) {
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
            s = s.substr(1, s.size() - 2);
        return s;
    };
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (key == "FAMILY_NAME")
            font.family = unquote(rest);
        else if (key == "WEIGHT_NAME")
            font.weight = unquote(rest);
        else if (key == "POINT_SIZE")
            font.pointSize = std::stoi(rest);
        else if (key == "FONT_ASCENT")
            font.ascent = std::stoi(rest);
        else if (key == "FONT_DESCENT")
            font.descent = std::stoi(rest);
        else if (key == "STARTCHAR")
        {
            g = vmrBdfGlyph();
            g.name = rest;
        }
        else if (key == "ENCODING")
            g.encoding = std::stoi(rest);
        else if (key == "DWIDTH")
            g.advance = std::stoi(rest);
        else if (key == "BBX")
        {
            std::istringstream(rest) >> g.width >> g.height >> g.xOffset >> g.yOffset;
        }
        else if (key == "BITMAP")
        {
            const int rowBytes = (g.width + 7) / 8;
            for (int r = 0; r < g.height; ++r)
            {
                if (!std::getline(in, line))
                    throw std::runtime_error("bitmap cut short in " + path);
                for (int b = 0; b < rowBytes; ++b)
                    g.bits.push_back((unsigned char)std::stoul(line.substr((size_t)b * 2, 2), nullptr, 16));
            }
        }
        else if (key == "ENDCHAR")
        {
            if (g.width <= 0 || g.height <= 0)
            {
                g.width = g.height = 1;
                g.bits.assign(1, 0);
            }
            font.glyphs.push_back(g);
        }
    }
    if (font.glyphs.empty())
        throw std::runtime_error("no glyphs in " + path);
    return font;
}

// A pattern: its box in pels and its bits, rows padded to whole bytes.
struct vmrFocaBitmap
{
    int width = 0, height = 0;
    vmrBytes bits;
};

// The glyph's bitmap turned clockwise by rotation (0, 90, 180 or 270).
inline vmrFocaBitmap vmrFocaPattern(const vmrBdfGlyph& g, int rotation)
{
    const bool turned = rotation == 90 || rotation == 270;
    vmrFocaBitmap out;
    out.width = turned ? g.height : g.width;
    out.height = turned ? g.width : g.height;
    const int inRow = (g.width + 7) / 8, outRow = (out.width + 7) / 8;
    out.bits.assign((size_t)outRow * (size_t)out.height, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
        {
            if (!(g.bits[(size_t)y * inRow + (size_t)x / 8] & (0x80 >> (x % 8))))
                continue;
            int nx = x, ny = y;
            if (rotation == 90)
                nx = g.height - 1 - y, ny = x;
            else if (rotation == 180)
                nx = g.width - 1 - x, ny = g.height - 1 - y;
            else if (rotation == 270)
                nx = y, ny = g.width - 1 - x;
            out.bits[(size_t)ny * outRow + (size_t)nx / 8] |= (unsigned char)(0x80 >> (nx % 8));
        }
    return out;
}

// The GCGID of character i of a generated set.
inline std::string vmrFocaGcgid(size_t i)
{
    char id[16];
    std::snprintf(id, sizeof id, "BD%06u", (unsigned)(i % 1000000));
    return id;
}

struct vmrFocaOptions
{
    std::string name = "C0BDF000";      // character set name in BFN and EFN
    int alignment = 1;                  // pattern alignment in bytes: 1, 4 or 8
    // Lengths of the FNG fields' data, used in turn; the last field takes
    // what is left. Empty: fields of at most 32,000 bytes.
    std::vector<size_t> fngSizes;
    std::vector<int> rotations = {0};   // FNO order: 0, 90, 180, 270
    bool nops = false;                  // NOPs between records and inside the FNN run
    bool names = true;                  // an FNN map with the PostScript names
    size_t characters = 0;              // 0: each glyph once; more cycle the glyphs
};

namespace vmrFocaDetail
{
inline vmrBytes be16(unsigned v)
{
    return {(unsigned char)(v >> 8), (unsigned char)v};
}
inline vmrBytes be32(uint32_t v)
{
    return {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
}
inline void add(vmrBytes& to, const vmrBytes& b)
{
    to.insert(to.end(), b.begin(), b.end());
}
inline vmrBytes text(std::string s, size_t n)
{
    s.resize(n, ' ');
    return vmrEbcdic(s);
}
inline unsigned rotationCode(int degrees)
{
    return degrees == 90 ? 0x2D00 : degrees == 180 ? 0x5A00 : degrees == 270 ? 0x8700 : 0x0000;
}
} // namespace vmrFocaDetail

// The character set as one run of structured fields, BFN to EFN.
inline vmrBytes vmrFocaFromBdf(const vmrBdfFont& font, const vmrFocaOptions& o)
{
    using namespace vmrFocaDetail;
    const unsigned BFN = 0xA889, FND = 0xA689, FNC = 0xA789, FNM = 0xA289, FNO = 0xAE89, FNP = 0xAC89,
                   FNI = 0x8C89, FNN = 0xAB89, FNG = 0xEE89, EFN = 0xA989, NOP = 0xEEEE;
    if (o.alignment != 1 && o.alignment != 4 && o.alignment != 8)
        throw std::invalid_argument("alignment must be 1, 4 or 8");
    const size_t n = o.characters != 0 ? o.characters : font.glyphs.size();
    const vmrBytes nop = vmrField(NOP, vmrEbcdic("BDF NOP"));
    vmrBytes out;
    auto field = [&](unsigned id, const vmrBytes& data) {
        if (data.size() > 0xFFFF - 8)
            throw std::length_error("field data too long for one structured field");
        add(out, vmrField(id, data));
    };
    auto maybeNop = [&] {
        if (o.nops)
            add(out, nop);
    };

    // Patterns, FNM order: every rotation's patterns for all characters.
    vmrBytes map, patterns;
    int maxW = 1, maxH = 1;
    for (int rotation : o.rotations)
        for (size_t i = 0; i < n; ++i)
        {
            const vmrFocaBitmap p = vmrFocaPattern(font.glyphs[i % font.glyphs.size()], rotation);
            maxW = std::max(maxW, p.width);
            maxH = std::max(maxH, p.height);
            add(map, be16((unsigned)p.width - 1));
            add(map, be16((unsigned)p.height - 1));
            add(map, be32((uint32_t)(patterns.size() / (size_t)o.alignment)));
            add(patterns, p.bits);
            // The padding up to the next aligned offset belongs to this pattern.
            patterns.resize((patterns.size() + (size_t)o.alignment - 1) / (size_t)o.alignment * (size_t)o.alignment, 0);
        }
    if (patterns.size() > 0xFFFFFF)
        throw std::length_error("pattern data beyond the 24-bit count");
    if (n * o.rotations.size() > 0xFFFF)
        throw std::length_error("more patterns than a 16-bit FNM index reaches");

    // Name map: ID types 2 (GCGID) and 3 (ASCII name), groups, then entries.
    vmrBytes names = {0x02, 0x03};
    const size_t entriesAt = 2 + 12 * n;
    vmrBytes entries;
    for (size_t i = 0; i < n; ++i)
    {
        const std::string& ps = font.glyphs[i % font.glyphs.size()].name;
        add(names, text(vmrFocaGcgid(i), 8));
        add(names, be32((uint32_t)(entriesAt + entries.size())));
        entries.push_back((unsigned char)(ps.size() + 1));
        entries.insert(entries.end(), ps.begin(), ps.end());
    }
    add(names, entries);

    const char alignCode = o.alignment == 1 ? 0 : o.alignment == 4 ? 2 : 3;
    const int weight = font.weight == "Bold" ? 7 : 5;

    maybeNop();
    field(BFN, text(o.name, 8));
    maybeNop();
    field(FND, [&] {
        vmrBytes d = text(font.family, 32);
        add(d, {(unsigned char)weight, 0x05});
        for (int i = 0; i < 6; ++i)
            add(d, be16((unsigned)font.pointSize));
        add(d, {0x00, 0x00, 0x00});
        add(d, vmrBytes(15, 0));
        add(d, be16(0));
        add(d, vmrBytes(10, 0));
        add(d, be16(0xFFFF));
        add(d, be16(0xFFFF));
        return d;
    }());
    // 2400 units per 10 inches; FNO 26, FNI 28, FNP 22, FNM 8 and FNN 12
    // bytes a group.
    field(FNC, [&] {
        vmrBytes d = {0x01, 0x05, 0x00, 0x00, 0x00, 0x00};
        add(d, be16(2400));
        add(d, be16(2400));
        add(d, be16((unsigned)maxW - 1));
        add(d, be16((unsigned)maxH - 1));
        add(d, {0x1A, 0x1C, (unsigned char)alignCode, (unsigned char)(patterns.size() >> 16)});
        add(d, be16((unsigned)(patterns.size() & 0xFFFF)));
        add(d, {0x16, 0x08, 0x00, 0x00});
        add(d, be16(2400));
        add(d, be16(2400));
        add(d, be32(0));
        add(d, {0x00, 0x00, 0x00, 0x0C});
        add(d, be32(o.names ? (uint32_t)names.size() : 0));
        add(d, be16(o.names ? (unsigned)n : 0));
        return d;
    }());
    maybeNop();
    field(FNM, map);
    vmrBytes fno, fnp;
    for (int rotation : o.rotations)
    {
        add(fno, be16(0));
        add(fno, be16(rotationCode(rotation)));
        add(fno, be16((unsigned)font.ascent));
        add(fno, be16((unsigned)maxW));
        add(fno, be16((unsigned)maxW / 2));
        add(fno, be16((unsigned)(font.ascent + font.descent)));
        add(fno, {0x00, 0x00});
        add(fno, be16((unsigned)maxW));
        add(fno, be16(0));
        add(fno, be16((unsigned)maxW / 2));
        add(fno, be16((unsigned)maxW));
        add(fno, be16((unsigned)(font.ascent + font.descent)));
        add(fno, be16(0));
        add(fnp, be16(0));
        add(fnp, be16((unsigned)font.ascent * 2 / 3));
        add(fnp, be16((unsigned)font.ascent));
        add(fnp, be16((unsigned)font.ascent));
        add(fnp, be16((unsigned)font.descent));
        add(fnp, vmrBytes(5, 0));
        add(fnp, {0x00, 0x00});
        add(fnp, be16(1));
        add(fnp, {0x00});
        add(fnp, be16((unsigned)font.descent));
    }
    field(FNO, fno);
    field(FNP, fnp);
    for (size_t k = 0; k < o.rotations.size(); ++k)
    {
        vmrBytes fni;
        for (size_t i = 0; i < n; ++i)
        {
            const vmrBdfGlyph& g = font.glyphs[i % font.glyphs.size()];
            add(fni, text(vmrFocaGcgid(i), 8));
            add(fni, be16((unsigned)g.advance));
            add(fni, be16((unsigned)(g.yOffset + g.height)));
            add(fni, be16((unsigned)-g.yOffset));
            add(fni, be16(0));
            add(fni, be16((unsigned)(k * n + i)));
            add(fni, be16((unsigned)g.xOffset));
            add(fni, be16((unsigned)g.width));
            add(fni, be16((unsigned)(g.advance - g.xOffset - g.width)));
            add(fni, be16(0));
            add(fni, be16((unsigned)(g.yOffset + g.height)));
        }
        field(FNI, fni);
    }
    if (o.names)
    {
        // Fields of at most 32,000 bytes; with NOPs the map is cut in two
        // at an odd place as well, a NOP between the halves.
        std::vector<size_t> cuts;
        if (o.nops)
            cuts.push_back(names.size() / 2 | 1);
        for (size_t at = 0; at < names.size();)
        {
            size_t end = std::min(names.size(), at + 32000);
            for (size_t c : cuts)
                if (c > at && c < end)
                    end = c;
            if (at != 0)
                maybeNop();
            field(FNN, vmrBytes(names.begin() + (long)at, names.begin() + (long)end));
            at = end;
        }
    }
    for (size_t at = 0, turn = 0; at < patterns.size(); ++turn)
    {
        size_t size = o.fngSizes.empty() ? 32000 : o.fngSizes[turn % o.fngSizes.size()];
        size = std::min(std::max<size_t>(size, 1), patterns.size() - at);
        if (turn != 0)
            maybeNop();
        field(FNG, vmrBytes(patterns.begin() + (long)at, patterns.begin() + (long)(at + size)));
        at += size;
    }
    maybeNop();
    field(EFN, text(o.name, 8));
    return out;
}

inline void vmrWriteFoca(const std::string& path, const vmrBytes& set)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    const size_t written = std::fwrite(set.data(), 1, set.size(), f);
    if (std::fclose(f) != 0 || written != set.size())
        throw std::runtime_error("cannot write " + path);
}

#endif
