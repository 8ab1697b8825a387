// Compact (CFF) programs cut to the glyphs a document shows: the glyphs
// kept keep their charstrings, names and codes (or CIDs and font DICTs),
// under new glyph ids in their old order; the strings and the global and
// local subroutines stay whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "zpdfPrivate.h"

namespace {

// One INDEX of the program: where it starts and ends, and its items.
struct CffIndex {
    size_t start = 0, end = 0;
    std::vector<std::pair<size_t, size_t>> items; // [from, to) of each
};

bool readIndex(const unsigned char* p, size_t size, size_t at, CffIndex& index)
{
    index = CffIndex();
    index.start = at;
    if (at + 2 > size)
        return false;
    const size_t count = (size_t(p[at]) << 8) | p[at + 1];
    if (count == 0) {
        index.end = at + 2;
        return true;
    }
    if (at + 3 > size)
        return false;
    const unsigned offSize = p[at + 2];
    if (offSize < 1 || offSize > 4 || (count + 1) * offSize > size - at - 3)
        return false;
    const size_t offsets = at + 3, base = offsets + (count + 1) * offSize - 1;
    auto offsetAt = [&](size_t i) {
        size_t v = 0;
        for (unsigned k = 0; k < offSize; ++k)
            v = (v << 8) | p[offsets + i * offSize + k];
        return v;
    };
    size_t previous = offsetAt(0);
    if (previous != 1)
        return false;
    index.items.reserve(count);
    for (size_t i = 1; i <= count; ++i) {
        const size_t next = offsetAt(i);
        if (next < previous || next > size - base)
            return false;
        index.items.emplace_back(base + previous, base + next);
        previous = next;
    }
    index.end = base + previous;
    return true;
}

// A DICT entry: its operator (12 x as 1200 + x), the bytes of its operands
// and their values as numbers.
struct DictEntry {
    int op = 0;
    std::vector<unsigned char> operands;
    std::vector<double> values;
};

bool readDict(const unsigned char* p, size_t from, size_t to, std::vector<DictEntry>& entries)
{
    DictEntry entry;
    for (size_t at = from; at < to;) {
        const unsigned char b = p[at];
        const size_t start = at;
        if (b <= 21) {
            if (b == 12) {
                if (at + 1 >= to)
                    return false;
                entry.op = 1200 + p[at + 1];
                at += 2;
            } else {
                entry.op = b;
                ++at;
            }
            entries.push_back(std::move(entry));
            entry = DictEntry();
            continue;
        }
        double value = 0;
        if (b == 28) {
            if (at + 3 > to)
                return false;
            value = static_cast<int16_t>((p[at + 1] << 8) | p[at + 2]);
            at += 3;
        } else if (b == 29) {
            if (at + 5 > to)
                return false;
            value = static_cast<int32_t>((uint32_t(p[at + 1]) << 24) | (uint32_t(p[at + 2]) << 16) |
                                         (uint32_t(p[at + 3]) << 8) | p[at + 4]);
            at += 5;
        } else if (b == 30) {
            // A real: nibbles up to the one of 0xf; its value is not needed
            // by any operator the cut rewrites.
            ++at;
            bool ended = false;
            while (at < to && !ended) {
                ended = (p[at] & 0x0F) == 0x0F || (p[at] >> 4) == 0x0F;
                ++at;
            }
            if (!ended)
                return false;
        } else if (b >= 32 && b <= 246) {
            value = b - 139;
            ++at;
        } else if (b >= 247 && b <= 254) {
            if (at + 2 > to)
                return false;
            value = b <= 250 ? (b - 247) * 256 + p[at + 1] + 108 : -(b - 251) * 256 - p[at + 1] - 108;
            at += 2;
        } else {
            return false;
        }
        entry.operands.insert(entry.operands.end(), p + start, p + at);
        entry.values.push_back(value);
    }
    return entry.operands.empty();
}

void putInt5(std::vector<unsigned char>& out, size_t v)
{
    out.push_back(29);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// The DICT's bytes, the operands of the operators in replaced written as
// five-byte integers (so that its length does not hang on their values).
std::vector<unsigned char> writeDict(const std::vector<DictEntry>& entries,
                                     const std::map<int, std::vector<size_t>>& replaced)
{
    std::vector<unsigned char> out;
    for (const DictEntry& e : entries) {
        auto r = replaced.find(e.op);
        if (r != replaced.end()) {
            for (size_t v : r->second)
                putInt5(out, v);
        } else {
            out.insert(out.end(), e.operands.begin(), e.operands.end());
        }
        if (e.op >= 1200) {
            out.push_back(12);
            out.push_back(static_cast<unsigned char>(e.op - 1200));
        } else {
            out.push_back(static_cast<unsigned char>(e.op));
        }
    }
    return out;
}

void appendIndex(std::vector<unsigned char>& out, const std::vector<std::vector<unsigned char>>& items)
{
    out.push_back(static_cast<unsigned char>(items.size() >> 8));
    out.push_back(static_cast<unsigned char>(items.size()));
    if (items.empty())
        return;
    size_t total = 1;
    for (const auto& item : items)
        total += item.size();
    const unsigned offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    out.push_back(static_cast<unsigned char>(offSize));
    size_t offset = 1;
    auto put = [&](size_t v) {
        for (int k = static_cast<int>(offSize) - 1; k >= 0; --k)
            out.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    put(offset);
    for (const auto& item : items) {
        offset += item.size();
        put(offset);
    }
    for (const auto& item : items)
        out.insert(out.end(), item.begin(), item.end());
}

const DictEntry* findEntry(const std::vector<DictEntry>& entries, int op)
{
    for (const DictEntry& e : entries)
        if (e.op == op)
            return &e;
    return nullptr;
}

// The string id of each glyph by the charset at offset (0: ISOAdobe); empty
// when it cannot be read.
std::vector<uint16_t> readCharset(const unsigned char* p, size_t size, size_t offset, size_t glyphs)
{
    std::vector<uint16_t> sids(1, 0);
    if (offset == 0) {
        for (size_t g = 1; g < glyphs; ++g)
            sids.push_back(static_cast<uint16_t>(g));
        return sids;
    }
    if (offset < 4 || offset >= size)
        return {};
    const unsigned format = p[offset];
    size_t at = offset + 1;
    while (sids.size() < glyphs) {
        if (format == 0) {
            if (at + 2 > size)
                return {};
            sids.push_back(static_cast<uint16_t>((p[at] << 8) | p[at + 1]));
            at += 2;
        } else if (format == 1 || format == 2) {
            const size_t step = format == 1 ? 3 : 4;
            if (at + step > size)
                return {};
            const unsigned first = (p[at] << 8) | p[at + 1];
            const unsigned left = format == 1 ? p[at + 2] : (p[at + 2] << 8) | p[at + 3];
            at += step;
            for (unsigned k = 0; k <= left && sids.size() < glyphs; ++k)
                sids.push_back(static_cast<uint16_t>(first + k));
        } else {
            return {};
        }
    }
    return sids;
}

// The code of each glyph by a custom encoding at offset (its supplements
// not read); false when it cannot be read.
bool readEncoding(const unsigned char* p, size_t size, size_t offset, size_t glyphs, std::vector<int>& codeOf)
{
    codeOf.assign(glyphs, -1);
    if (offset >= size)
        return false;
    const unsigned format = p[offset] & 0x7F;
    size_t at = offset + 1;
    if (at >= size)
        return false;
    const unsigned n = p[at++];
    size_t gid = 1;
    if (format == 0) {
        if (at + n > size)
            return false;
        for (unsigned i = 0; i < n; ++i, ++gid)
            if (gid < glyphs)
                codeOf[gid] = p[at + i];
    } else if (format == 1) {
        if (at + 2 * size_t(n) > size)
            return false;
        for (unsigned i = 0; i < n; ++i) {
            const unsigned first = p[at + 2 * i], left = p[at + 2 * i + 1];
            for (unsigned k = 0; k <= left; ++k, ++gid)
                if (gid < glyphs)
                    codeOf[gid] = static_cast<int>((first + k) & 0xFF);
        }
    } else {
        return false;
    }
    return true;
}


// The parts every program begins with: its header and name, its one top
// DICT, its strings and its global subroutines.
struct CffHead {
    CffIndex names, tops, strings, globals;
    std::vector<DictEntry> top;
};

bool readHead(const unsigned char* data, size_t size, CffHead& h)
{
    if (data == nullptr || size < 4 || data[0] != 1 || data[2] < 4 || data[2] >= size)
        return false;
    return readIndex(data, size, data[2], h.names) && h.names.items.size() == 1 &&
           readIndex(data, size, h.names.end, h.tops) && h.tops.items.size() == 1 &&
           readIndex(data, size, h.tops.end, h.strings) && readIndex(data, size, h.strings.end, h.globals) &&
           readDict(data, h.tops.items[0].first, h.tops.items[0].second, h.top);
}

// A private DICT followed by its local subroutines (whole), their offset
// rewritten to where they now stand.
std::vector<unsigned char> privateWithSubrs(const unsigned char* data, const std::vector<DictEntry>& privateDict,
                                            const CffIndex& locals)
{
    std::map<int, std::vector<size_t>> replaced;
    if (findEntry(privateDict, 19) == nullptr)
        return writeDict(privateDict, replaced);
    replaced[19] = {0};
    replaced[19] = {writeDict(privateDict, replaced).size()};
    std::vector<unsigned char> bytes = writeDict(privateDict, replaced);
    bytes.insert(bytes.end(), data + locals.start, data + locals.end);
    return bytes;
}

// A private DICT at [from, from + length) and its local subroutines;
// false when either cannot be read.
bool readPrivate(const unsigned char* data, size_t size, double length, double from, std::vector<DictEntry>& dict,
                 CffIndex& locals)
{
    dict.clear();
    locals = CffIndex();
    if (!(length >= 0 && from >= 0 && from <= size && length <= size - from))
        return false;
    const auto at = static_cast<size_t>(from);
    if (!readDict(data, at, at + static_cast<size_t>(length), dict))
        return false;
    const DictEntry* subrs = findEntry(dict, 19);
    return subrs == nullptr || (subrs->values.size() == 1 && subrs->values[0] >= 0 && subrs->values[0] < size - at &&
                                readIndex(data, size, at + static_cast<size_t>(subrs->values[0]), locals));
}

} // namespace

std::vector<unsigned char> zpdfCFFSubset(const unsigned char* data, size_t size, const std::set<std::string>& keep,
                                         std::string* charSet)
{
    CffHead h;
    if (!readHead(data, size, h))
        return {};
    const CffIndex &names = h.names, &strings = h.strings, &globals = h.globals;
    const std::vector<DictEntry>& top = h.top;
    CffIndex charStrings, locals;
    const DictEntry* cs = findEntry(top, 17);
    const DictEntry* priv = findEntry(top, 18);
    const DictEntry* type = findEntry(top, 1206);
    // CID-keyed programs (ROS), synthetic ones and Type 1 charstrings are
    // not cut.
    if (findEntry(top, 1230) != nullptr || findEntry(top, 1220) != nullptr || cs == nullptr || cs->values.size() != 1 ||
        (priv != nullptr && priv->values.size() != 2) ||
        (type != nullptr && (type->values.size() != 1 || type->values[0] != 2)))
        return {};
    if (cs->values[0] < 1 || cs->values[0] >= size || !readIndex(data, size, static_cast<size_t>(cs->values[0]), charStrings))
        return {};
    const size_t glyphs = charStrings.items.size();
    if (glyphs < 1)
        return {};
    const DictEntry* charsetEntry = findEntry(top, 15);
    const double charsetAt = charsetEntry != nullptr && charsetEntry->values.size() == 1 ? charsetEntry->values[0] : 0;
    // The predefined expert charsets are not cut.
    if (charsetAt < 0 || charsetAt == 1 || charsetAt == 2 || charsetAt >= size)
        return {};
    const std::vector<uint16_t> sids = readCharset(data, size, static_cast<size_t>(charsetAt), glyphs);
    if (sids.size() != glyphs)
        return {};
    const DictEntry* encodingEntry = findEntry(top, 16);
    const double encodingAt = encodingEntry != nullptr && encodingEntry->values.size() == 1 ? encodingEntry->values[0] : 0;
    std::vector<int> codeOf;
    const bool customEncoding = encodingAt > 1;
    if (encodingAt < 0 || (customEncoding && !readEncoding(data, size, static_cast<size_t>(encodingAt), glyphs, codeOf)))
        return {};
    // The private DICT and its subroutines.
    std::vector<DictEntry> privateDict;
    if (priv != nullptr) {
        if (!readPrivate(data, size, priv->values[0], priv->values[1], privateDict, locals))
            return {};
    }

    // The glyphs named, and the ones those are built of (an accented
    // letter of a base and an accent: FreeType gives them unrecursed).
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    std::vector<bool> kept(glyphs, false);
    kept[0] = true;
    bool ok = FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) == 0 &&
              static_cast<size_t>(face->num_glyphs) == glyphs && FT_HAS_GLYPH_NAMES(face);
    std::vector<size_t> pending;
    for (auto name = keep.begin(); ok && name != keep.end(); ++name) {
        if (*name == ".notdef")
            continue;
        const FT_UInt g = FT_Get_Name_Index(face, const_cast<char*>(name->c_str()));
        char found[128] = "";
        // A name the program lacks: a reader draws whatever it falls back
        // on, which only the whole program keeps.
        if (g == 0 || g >= glyphs || FT_Get_Glyph_Name(face, g, found, sizeof found) != 0 || *name != found)
            ok = false;
        else if (!kept[g])
            pending.push_back(g);
        if (g < glyphs)
            kept[g] = true;
    }
    while (ok && !pending.empty()) {
        const FT_UInt g = static_cast<FT_UInt>(pending.back());
        pending.pop_back();
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) {
            ok = false;
            break;
        }
        if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
            continue;
        for (FT_UInt k = 0; k < face->glyph->num_subglyphs; ++k) {
            FT_Int index = 0, flags = 0, x = 0, y = 0;
            FT_Matrix m;
            if (FT_Get_SubGlyph_Info(face->glyph, k, &index, reinterpret_cast<FT_UInt*>(&flags), &x, &y, &m) != 0 ||
                index < 0 || static_cast<size_t>(index) >= glyphs) {
                ok = false;
                break;
            }
            if (!kept[static_cast<size_t>(index)]) {
                kept[static_cast<size_t>(index)] = true;
                pending.push_back(static_cast<size_t>(index));
            }
        }
    }
    std::vector<std::string> keptNames(glyphs);
    for (size_t g = 1; ok && g < glyphs; ++g) {
        char found[128] = "";
        if (kept[g] && FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), found, sizeof found) == 0)
            keptNames[g] = found;
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return {};

    // New glyph ids in the old order; with a custom encoding the glyphs
    // with a code go first, as the encoding numbers them from glyph 1.
    std::vector<size_t> order;
    for (int pass = customEncoding ? 0 : 1; pass < 2; ++pass)
        for (size_t g = 1; g < glyphs; ++g)
            if (kept[g] && (!customEncoding || (pass == 0) == (codeOf[g] >= 0)))
                order.push_back(g);
    std::vector<std::vector<unsigned char>> newCharStrings;
    newCharStrings.emplace_back(data + charStrings.items[0].first, data + charStrings.items[0].second);
    std::vector<unsigned char> charset(1, 0);
    std::string listed;
    for (size_t g : order) {
        newCharStrings.emplace_back(data + charStrings.items[g].first, data + charStrings.items[g].second);
        charset.push_back(static_cast<unsigned char>(sids[g] >> 8));
        charset.push_back(static_cast<unsigned char>(sids[g]));
        listed += '/';
        for (char c : keptNames[g]) {
            if (c == '(' || c == ')' || c == '\\')
                listed += '\\';
            listed += c;
        }
    }
    std::vector<unsigned char> encoding;
    if (customEncoding) {
        std::vector<unsigned char> codes;
        for (size_t g : order)
            if (codeOf[g] >= 0)
                codes.push_back(static_cast<unsigned char>(codeOf[g]));
        // The supplements (further codes of a glyph) are left out: the
        // document names the glyph of every code it shows, and readers of
        // programs (fontTools) refuse them.
        encoding.push_back(0);
        encoding.push_back(static_cast<unsigned char>(codes.size()));
        encoding.insert(encoding.end(), codes.begin(), codes.end());
    }

    // The private DICT with its subroutines right after it.
    std::vector<unsigned char> privateBytes;
    if (priv != nullptr)
        privateBytes = privateWithSubrs(data, privateDict, locals);

    // Header, names, the top DICT (its offsets of a fixed length), strings
    // and global subroutines, then charset, encoding, charstrings, private.
    std::map<int, std::vector<size_t>> offsets = {{15, {0}}, {17, {0}}};
    if (customEncoding)
        offsets[16] = {0};
    if (priv != nullptr)
        offsets[18] = {0, 0};
    std::vector<DictEntry> newTop = top;
    if (findEntry(newTop, 15) == nullptr) {
        DictEntry e;
        e.op = 15;
        newTop.insert(newTop.begin(), e);
    }
    const size_t topSize = writeDict(newTop, offsets).size();
    std::vector<unsigned char> head(data, data + data[2]);
    head[3] = 4;
    head.insert(head.end(), data + names.start, data + names.end);
    std::vector<unsigned char> sized;
    appendIndex(sized, {std::vector<unsigned char>(topSize, 0)});
    const size_t charsetOffset = head.size() + sized.size() + (strings.end - strings.start) + (globals.end - globals.start);
    const size_t encodingOffset = charsetOffset + charset.size();
    const size_t charStringsOffset = encodingOffset + encoding.size();
    std::vector<unsigned char> charStringsBytes;
    appendIndex(charStringsBytes, newCharStrings);
    const size_t privateOffset = charStringsOffset + charStringsBytes.size();
    offsets[15] = {charsetOffset};
    offsets[17] = {charStringsOffset};
    if (customEncoding)
        offsets[16] = {encodingOffset};
    if (priv != nullptr)
        offsets[18] = {privateBytes.size() - (locals.end - locals.start), privateOffset};
    std::vector<unsigned char> out = head;
    appendIndex(out, {writeDict(newTop, offsets)});
    out.insert(out.end(), data + strings.start, data + strings.end);
    out.insert(out.end(), data + globals.start, data + globals.end);
    out.insert(out.end(), charset.begin(), charset.end());
    out.insert(out.end(), encoding.begin(), encoding.end());
    out.insert(out.end(), charStringsBytes.begin(), charStringsBytes.end());
    out.insert(out.end(), privateBytes.begin(), privateBytes.end());
    // FreeType reads the cut with its glyphs as a reader would, or the
    // program goes whole.
    if (FT_Init_FreeType(&library) != 0)
        return {};
    face = nullptr;
    ok = FT_New_Memory_Face(library, out.data(), static_cast<FT_Long>(out.size()), 0, &face) == 0 &&
         static_cast<size_t>(face->num_glyphs) == order.size() + 1;
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return {};
    if (charSet != nullptr)
        *charSet = listed;
    return out;
}

namespace {

// What the cut of a CID-keyed program needs of it: the CID of each glyph,
// its font DICTs with their private DICTs, and the font DICT of each glyph.
struct CidProgram {
    CffHead head;
    CffIndex charStrings, fdArray;
    std::vector<uint16_t> cids;
    std::vector<unsigned char> fdOf;
    std::vector<std::vector<DictEntry>> fontDicts, privates;
    std::vector<CffIndex> locals;
};

// The font DICT of each of glyphs by the FDSelect at offset (formats 0 and
// 3); empty when it cannot be read or names a DICT past fds.
std::vector<unsigned char> readFDSelect(const unsigned char* p, size_t size, size_t offset, size_t glyphs, size_t fds)
{
    if (offset >= size)
        return {};
    std::vector<unsigned char> fdOf;
    if (p[offset] == 0) {
        if (glyphs > size - offset - 1)
            return {};
        fdOf.assign(p + offset + 1, p + offset + 1 + glyphs);
    } else if (p[offset] == 3) {
        if (offset + 3 > size)
            return {};
        const size_t ranges = (size_t(p[offset + 1]) << 8) | p[offset + 2];
        const size_t at = offset + 3;
        if (ranges == 0 || ranges * 3 + 2 > size - at)
            return {};
        auto firstOf = [&](size_t r) { return (size_t(p[at + 3 * r]) << 8) | p[at + 3 * r + 1]; };
        if (firstOf(0) != 0 || firstOf(ranges) != glyphs)
            return {};
        for (size_t r = 0; r < ranges; ++r) {
            const size_t first = firstOf(r), next = firstOf(r + 1);
            if (next <= first)
                return {};
            fdOf.insert(fdOf.end(), next - first, p[at + 3 * r + 2]);
        }
    } else {
        return {};
    }
    for (unsigned char fd : fdOf)
        if (fd >= fds)
            return {};
    return fdOf;
}

bool readCidProgram(const unsigned char* data, size_t size, CidProgram& cid)
{
    if (!readHead(data, size, cid.head))
        return false;
    const std::vector<DictEntry>& top = cid.head.top;
    auto offsetOf = [&](int op, size_t& at) {
        const DictEntry* e = findEntry(top, op);
        if (e == nullptr || e->values.size() != 1 || !(e->values[0] >= 1 && e->values[0] < size))
            return false;
        at = static_cast<size_t>(e->values[0]);
        return true;
    };
    const DictEntry* type = findEntry(top, 1206);
    size_t charStringsAt = 0, charsetAt = 0, fdArrayAt = 0, fdSelectAt = 0;
    // Keyed by CID (ROS), its charstrings of Type 2, a charset of its own,
    // and no private DICT or encoding of the top DICT's.
    if (findEntry(top, 1230) == nullptr || findEntry(top, 1220) != nullptr || findEntry(top, 18) != nullptr ||
        findEntry(top, 16) != nullptr ||
        (type != nullptr && (type->values.size() != 1 || type->values[0] != 2)) || !offsetOf(17, charStringsAt) ||
        !offsetOf(15, charsetAt) || charsetAt <= 2 || !offsetOf(1236, fdArrayAt) || !offsetOf(1237, fdSelectAt) ||
        !readIndex(data, size, charStringsAt, cid.charStrings) || cid.charStrings.items.empty() ||
        !readIndex(data, size, fdArrayAt, cid.fdArray) || cid.fdArray.items.empty() ||
        cid.fdArray.items.size() > 256)
        return false;
    const size_t glyphs = cid.charStrings.items.size();
    cid.cids = readCharset(data, size, charsetAt, glyphs);
    cid.fdOf = readFDSelect(data, size, fdSelectAt, glyphs, cid.fdArray.items.size());
    if (cid.cids.size() != glyphs || cid.fdOf.size() != glyphs)
        return false;
    for (const auto& item : cid.fdArray.items) {
        cid.fontDicts.emplace_back();
        cid.privates.emplace_back();
        cid.locals.emplace_back();
        if (!readDict(data, item.first, item.second, cid.fontDicts.back()))
            return false;
        const DictEntry* priv = findEntry(cid.fontDicts.back(), 18);
        if (priv == nullptr || priv->values.size() != 2 ||
            !readPrivate(data, size, priv->values[0], priv->values[1], cid.privates.back(), cid.locals.back()))
            return false;
    }
    return true;
}

} // namespace

std::vector<uint16_t> zpdfCIDCFFCids(const unsigned char* data, size_t size)
{
    CidProgram cid;
    if (!readCidProgram(data, size, cid))
        return {};
    std::vector<uint16_t> cids = cid.cids;
    std::sort(cids.begin(), cids.end());
    cids.erase(std::unique(cids.begin(), cids.end()), cids.end());
    return cids;
}

std::vector<unsigned char> zpdfCIDCFFSubset(const unsigned char* data, size_t size, const std::set<uint16_t>& keep,
                                            std::vector<uint16_t>* kept)
{
    CidProgram cid;
    if (!readCidProgram(data, size, cid))
        return {};
    const size_t glyphs = cid.charStrings.items.size();
    // The glyphs of the CIDs asked for (a CID the program lacks is drawn
    // as .notdef, in the cut as in the whole) in their old order, and the
    // font DICTs those use, renumbered in theirs.
    std::vector<size_t> order(1, 0);
    for (size_t g = 1; g < glyphs; ++g)
        if (keep.count(cid.cids[g]) != 0)
            order.push_back(g);
    std::vector<int> newFD(cid.fontDicts.size(), -1);
    for (size_t g : order)
        newFD[cid.fdOf[g]] = 0;
    std::vector<size_t> fds;
    for (size_t fd = 0; fd < newFD.size(); ++fd)
        if (newFD[fd] == 0) {
            newFD[fd] = static_cast<int>(fds.size());
            fds.push_back(fd);
        }

    // charset (format 0), FDSelect (format 3: a range for each run of
    // glyphs of one font DICT), charstrings.
    std::vector<unsigned char> charset(1, 0), fdSelect;
    std::vector<std::vector<unsigned char>> newCharStrings;
    std::vector<std::pair<size_t, int>> ranges;
    for (size_t n = 0; n < order.size(); ++n) {
        const size_t g = order[n];
        if (n > 0) {
            charset.push_back(static_cast<unsigned char>(cid.cids[g] >> 8));
            charset.push_back(static_cast<unsigned char>(cid.cids[g]));
        }
        newCharStrings.emplace_back(data + cid.charStrings.items[g].first, data + cid.charStrings.items[g].second);
        if (ranges.empty() || ranges.back().second != newFD[cid.fdOf[g]])
            ranges.emplace_back(n, newFD[cid.fdOf[g]]);
    }
    ranges.emplace_back(order.size(), -1);
    fdSelect = {3, static_cast<unsigned char>((ranges.size() - 1) >> 8), static_cast<unsigned char>(ranges.size() - 1)};
    for (const auto& [first, fd] : ranges) {
        fdSelect.push_back(static_cast<unsigned char>(first >> 8));
        fdSelect.push_back(static_cast<unsigned char>(first));
        if (fd >= 0)
            fdSelect.push_back(static_cast<unsigned char>(fd));
    }
    std::vector<unsigned char> charStringsBytes;
    appendIndex(charStringsBytes, newCharStrings);

    // The private DICTs (each with its subroutines) of the font DICTs kept.
    std::vector<std::vector<unsigned char>> privates;
    std::vector<size_t> privateSizes;
    for (size_t fd : fds) {
        privates.push_back(privateWithSubrs(data, cid.privates[fd], cid.locals[fd]));
        privateSizes.push_back(privates.back().size() - (cid.locals[fd].end - cid.locals[fd].start));
    }
    auto fontDictsAt = [&](size_t privateAt) {
        std::vector<std::vector<unsigned char>> dicts;
        for (size_t k = 0; k < fds.size(); ++k) {
            dicts.push_back(writeDict(cid.fontDicts[fds[k]], {{18, {privateSizes[k], privateAt}}}));
            privateAt += privates[k].size();
        }
        std::vector<unsigned char> index;
        appendIndex(index, dicts);
        return index;
    };

    // Header, name, the top DICT (its offsets of a fixed length), strings
    // and global subroutines, then charset, FDSelect, charstrings, font
    // DICTs and private DICTs.
    const CffHead& h = cid.head;
    std::map<int, std::vector<size_t>> offsets = {{15, {0}}, {17, {0}}, {1236, {0}}, {1237, {0}}};
    std::vector<unsigned char> out(data, data + data[2]);
    out[3] = 4;
    out.insert(out.end(), data + h.names.start, data + h.names.end);
    std::vector<unsigned char> sized;
    appendIndex(sized, {writeDict(h.top, offsets)});
    const size_t charsetAt = out.size() + sized.size() + (h.strings.end - h.strings.start) +
                             (h.globals.end - h.globals.start);
    const size_t fdSelectAt = charsetAt + charset.size();
    const size_t charStringsAt = fdSelectAt + fdSelect.size();
    const size_t fdArrayAt = charStringsAt + charStringsBytes.size();
    const size_t privateAt = fdArrayAt + fontDictsAt(0).size();
    offsets = {{15, {charsetAt}}, {17, {charStringsAt}}, {1236, {fdArrayAt}}, {1237, {fdSelectAt}}};
    appendIndex(out, {writeDict(h.top, offsets)});
    out.insert(out.end(), data + h.strings.start, data + h.strings.end);
    out.insert(out.end(), data + h.globals.start, data + h.globals.end);
    out.insert(out.end(), charset.begin(), charset.end());
    out.insert(out.end(), fdSelect.begin(), fdSelect.end());
    out.insert(out.end(), charStringsBytes.begin(), charStringsBytes.end());
    const std::vector<unsigned char> fontDicts = fontDictsAt(privateAt);
    out.insert(out.end(), fontDicts.begin(), fontDicts.end());
    for (const auto& bytes : privates)
        out.insert(out.end(), bytes.begin(), bytes.end());

    // FreeType reads the cut, each of its glyphs as a reader would (by
    // CID: a bare CID-keyed program numbers its glyphs so), or the program
    // goes whole.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    FT_Face face = nullptr;
    bool ok = FT_New_Memory_Face(library, out.data(), static_cast<FT_Long>(out.size()), 0, &face) == 0;
    for (size_t n = 1; ok && n < order.size(); ++n)
        ok = cid.cids[order[n]] < face->num_glyphs &&
             FT_Load_Glyph(face, cid.cids[order[n]], FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0 &&
             face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE;
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return {};
    if (kept != nullptr) {
        kept->clear();
        for (size_t g : order)
            kept->push_back(cid.cids[g]);
    }
    return out;
}
