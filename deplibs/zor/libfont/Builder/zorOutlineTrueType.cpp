// zorOutlineTrueType: outline programs rewritten as minimal TrueType fonts.
//
// Curves: each cubic piece is replaced by one quadratic piece whose control
// point is the mean of the two the cubic's handles give; where that piece
// strays further from the cubic than the tolerance (1/8 unit at 1000 units
// an em, scaled with the em), the cubic is halved and each half replaced
// the same way. The distance is bounded by sqrt(3)/36 times the length of
// the cubic's third difference, which each halving divides by eight.
#include "zorOutlineTrueType.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_MODULE_H

namespace {

// Big-endian, as TrueType stores its numbers; the bits above the low 16 are dropped. A signed
// value goes in as its two's complement: -2 cast to uint16_t is written as FF FE.
void outlinePut16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

void outlinePut32(std::vector<unsigned char>& out, uint32_t v)
{
    outlinePut16(out, v >> 16);
    outlinePut16(out, v & 0xFFFF);
}

void outlineSet32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<unsigned char>((v >> (24 - 8 * i)) & 0xFF);
}

// Adds the table up as big-endian 32-bit words, wrapping at 32 bits. Bytes past the end count as
// zero, so an unpadded table sums to what it does with its padding: 00 00 00 01 80 gives 1 +
// 0x80000000 = 0x80000001.
uint32_t outlineChecksum(const std::vector<unsigned char>& t)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < t.size() ? t[i + k] : 0);
        sum += word;
    }
    return sum;
}

int16_t clamp16(long v) { return static_cast<int16_t>(std::max(-32768L, std::min(32767L, v))); }

// The outline of one glyph as FreeType gives it, in font units, gathered as
// quadratic contours.
struct OutlineSink {
    std::vector<std::vector<zorOutlineTrueType::Point>>* contours;
    double tolerance;
    // The pen position, kept because FreeType hands a callback the points that follow and not the
    // start of the curve.
    double at[2] = {0, 0};
    size_t points = 0;
    bool failed = false;

    void add(zorOutlineTrueType::Point p)
    {
        if (contours->empty())
            contours->emplace_back();
        contours->back().push_back(p);
        if (++points > zorOutlineTrueType::MAX_POINTS)
            failed = true;
    }
    // Kept as they are, well inside an int: a point past the glyph table's
    // 16 bits refuses the glyph (glyphFits), where clamping it would squash
    // the glyph and shift the points after it.
    static zorOutlineTrueType::Point point(double x, double y, bool on)
    {
        const double bound = 1 << 24;
        return {static_cast<int>(std::lround(std::max(-bound, std::min(bound, x)))),
                static_cast<int>(std::lround(std::max(-bound, std::min(bound, y)))), on};
    }
};

int sinkMove(const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    s->contours->emplace_back();
    s->at[0] = static_cast<double>(to->x);
    s->at[1] = static_cast<double>(to->y);
    s->add(OutlineSink::point(s->at[0], s->at[1], true));
    return s->failed ? 1 : 0;
}

int sinkLine(const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    s->at[0] = static_cast<double>(to->x);
    s->at[1] = static_cast<double>(to->y);
    s->add(OutlineSink::point(s->at[0], s->at[1], true));
    return s->failed ? 1 : 0;
}

int sinkConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    s->add(OutlineSink::point(static_cast<double>(control->x), static_cast<double>(control->y), false));
    return sinkLine(to, user);
}

int sinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    const double a[2] = {static_cast<double>(c1->x), static_cast<double>(c1->y)};
    const double b[2] = {static_cast<double>(c2->x), static_cast<double>(c2->y)};
    const double e[2] = {static_cast<double>(to->x), static_cast<double>(to->y)};
    // Gathered apart from the contour, since cubicToQuadratic may leave pieces of the first half
    // behind when the second fails.
    std::vector<zorOutlineTrueType::Point> pieces;
    if (!zorOutlineTrueType::cubicToQuadratic(s->at, a, b, e, s->tolerance, zorOutlineTrueType::MAX_DEPTH, &pieces)) {
        s->failed = true;
        return 1;
    }
    for (const auto& p : pieces)
        s->add(p);
    s->at[0] = e[0];
    s->at[1] = e[1];
    return s->failed ? 1 : 0;
}

// Whether the glyph table holds the contours: every point and every step
// from one point to the next (the table's coordinates are such steps, from
// the origin on) within 16 bits.
bool glyphFits(const std::vector<std::vector<zorOutlineTrueType::Point>>& contours)
{
    auto within = [](long v) { return v >= -32768 && v <= 32767; };
    // The steps run on from one contour to the next, so these are not reset at a contour's start.
    // 30000 followed by -10000 is refused although both fit, as the step of -40000 does not.
    long lastX = 0, lastY = 0;
    for (const auto& c : contours)
        for (const auto& p : c) {
            if (!within(p.x) || !within(p.y) || !within(p.x - lastX) || !within(p.y - lastY))
                return false;
            lastX = p.x;
            lastY = p.y;
        }
    return true;
}

// A contour as the glyph table takes it: the point that repeats its start
// at its end, and an on-curve point that repeats the one before, dropped.
void tidyContour(std::vector<zorOutlineTrueType::Point>* c)
{
    std::vector<zorOutlineTrueType::Point> out;
    for (const auto& p : *c) {
        // Compared with the last point kept, so a run of equal points shrinks to one. Off-curve
        // points stay even when they repeat, as they shape the curve.
        if (!out.empty() && p.onCurve && out.back().onCurve && p.x == out.back().x && p.y == out.back().y)
            continue;
        out.push_back(p);
    }
    // TrueType closes a contour by itself: a square given as five points, the last equal to the
    // first, keeps four.
    if (out.size() > 1 && out.back().onCurve && out.back().x == out.front().x && out.back().y == out.front().y)
        out.pop_back();
    c->swap(out);
}

// Keeps the printable ASCII characters and, for a PostScript name, drops the space and the
// delimiters listed and cuts at 63 characters: Bold (A) becomes BoldA. A name with nothing left
// becomes Converted, so the result is not empty.
std::string asciiName(const std::string& s, bool postScript)
{
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F || (postScript && std::strchr(" []{}()<>/%", ch) != nullptr))
            continue;
        out.push_back(ch);
    }
    if (out.size() > 63 && postScript)
        out.resize(63);
    return out.empty() ? std::string("Converted") : out;
}

} // namespace

zorOutlineTrueType::zorOutlineTrueType() = default;

zorOutlineTrueType::~zorOutlineTrueType()
{
    // The face goes before its library, which would free it too and leave the pointer dangling.
    // The bytes in program, which the face reads, outlive both, as members are destroyed after
    // this body.
    if (face != nullptr)
        FT_Done_Face(face);
    if (library != nullptr)
        FT_Done_FreeType(library);
}

// Opens one program and takes over its style and metrics. Once a face is open a further call is
// refused, since glyphs already gathered belong to the first program.
bool zorOutlineTrueType::load(const unsigned char* data, size_t length)
{
    if (face != nullptr || data == nullptr || length < 4 || length > MAX_PROGRAM)
        return false;
    // A collection holds more than one program.
    if (std::memcmp(data, "ttcf", 4) == 0)
        return false;
    // FreeType reads a memory face from the caller's bytes without copying them, so program must
    // not change or move while face is open.
    program.assign(data, data + length);
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    if (FT_New_Memory_Face(library, program.data(), static_cast<FT_Long>(program.size()), 0, &face) != 0) {
        face = nullptr;
        return false;
    }
    if (!FT_IS_SCALABLE(face) || face->units_per_EM < 16 || face->units_per_EM > 16384) {
        FT_Done_Face(face);
        face = nullptr;
        return false;
    }
    upem = face->units_per_EM;
    const char* driver = FT_FACE_DRIVER_NAME(face);
    trueType = driver != nullptr && std::strcmp(driver, "truetype") == 0;
    const char* name = FT_Get_Postscript_Name(face);
    postScriptName = name != nullptr ? name : "";
    bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    fixed = FT_IS_FIXED_WIDTH(face);
    if (face->ascender > 0)
        ascender = face->ascender;
    if (face->descender < 0)
        descender = face->descender;
    return true;
}

unsigned int zorOutlineTrueType::glyphOfName(const char* name) const
{
    if (face == nullptr || name == nullptr || *name == '\0' || !FT_HAS_GLYPH_NAMES(face))
        return 0;
    return FT_Get_Name_Index(face, name);
}

unsigned int zorOutlineTrueType::glyphOfCode(unsigned int code) const
{
    if (face == nullptr)
        return 0;
    // The program's own encoding: a Type 1 program's built-in one, or the
    // standard or custom one a CFF program names.
    for (FT_Encoding e : {FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT}) {
        if (FT_Select_Charmap(face, e) != 0)
            continue;
        // Glyph 0 means this map lacks the code, so the next encoding is tried. The selection
        // changes the face's current character map, though the method is const.
        const FT_UInt g = FT_Get_Char_Index(face, code);
        if (g != 0)
            return g;
    }
    return 0;
}

bool zorOutlineTrueType::cubicToQuadratic(const double p0[2], const double c1[2], const double c2[2],
                                          const double p3[2], double tolerance, int depth, std::vector<Point>* out)
{
    double d[2];
    for (int k = 0; k < 2; ++k)
        d[k] = p3[k] - 3 * c2[k] + 3 * c1[k] - p0[k];
    // At 1000 units an em the tolerance is 0.125. A third difference of length 120 gives an error
    // of about 5.77, then 0.72 and 0.09 after one and two halvings, so four quadratic pieces
    // replace the cubic.
    const double error = std::sqrt(3.0) / 36 * std::hypot(d[0], d[1]);
    if (!std::isfinite(error))
        return false;
    if (error <= tolerance) {
        // From (0,0), (10,20), (20,20), (30,0) this gives the control point (15,30). The third
        // difference is zero there, so the one piece matches the cubic exactly.
        const double q[2] = {(3 * (c1[0] + c2[0]) - p0[0] - p3[0]) / 4, (3 * (c1[1] + c2[1]) - p0[1] - p3[1]) / 4};
        out->push_back(OutlineSink::point(q[0], q[1], false));
        out->push_back(OutlineSink::point(p3[0], p3[1], true));
        return true;
    }
    // With 2 to the power depth pieces at most, the recursion stays bounded; false means the curve
    // could not be brought within the tolerance.
    if (depth <= 0)
        return false;
    // De Casteljau at one half.
    double a[2], b[2], c[2], ab[2], bc[2], m[2];
    for (int k = 0; k < 2; ++k) {
        a[k] = (p0[k] + c1[k]) / 2;
        b[k] = (c1[k] + c2[k]) / 2;
        c[k] = (c2[k] + p3[k]) / 2;
        ab[k] = (a[k] + b[k]) / 2;
        bc[k] = (b[k] + c[k]) / 2;
        m[k] = (ab[k] + bc[k]) / 2;
    }
    // The halves share m and work on unrounded values, so rounding does not build up with depth.
    // The left half goes first, which keeps the points in path order.
    return cubicToQuadratic(p0, a, ab, m, tolerance, depth - 1, out) &&
           cubicToQuadratic(m, bc, c, p3, tolerance, depth - 1, out);
}

// Converts a glyph of the program on first use and returns its number in the new font, counted
// from 1 because build puts .notdef at 0, or a status code. A failure is not remembered, so a
// repeated call tries again.
int zorOutlineTrueType::glyph(unsigned int index, int advance)
{
    if (face == nullptr)
        return GLYPH_MISSING;
    // The advance belongs to the key: one outline asked for with two widths becomes two glyphs. A
    // negative advance becomes -1, the program's own width, and widths past 65535 are cut to what
    // hmtx holds.
    const std::pair<unsigned int, int> key(index, advance < 0 ? -1 : std::min(advance, 65535));
    auto known = byProgramGlyph.find(key);
    if (known != byProgramGlyph.end())
        return known->second;
    if (glyphs.size() + 1 >= MAX_GLYPHS)
        return TOO_MANY_GLYPHS;
    // FT_LOAD_NO_SCALE keeps the coordinates and the advance in font units, which the new font
    // takes over with the same units per em.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return GLYPH_MISSING;
    Glyph g;
    g.advance = key.second >= 0 ? key.second
                                : static_cast<int>(std::max<FT_Pos>(0, std::min<FT_Pos>(65535, face->glyph->metrics.horiAdvance)));
    // The tolerance is 0.125 units for 1000 units an em, 0.256 for 2048.
    OutlineSink sink{&g.contours, upem / 1000.0 / 8};
    FT_Outline_Funcs funcs = {sinkMove, sinkLine, sinkConic, sinkCubic, 0, 0};
    if (face->glyph->outline.n_points > static_cast<int>(MAX_POINTS))
        return TOO_MANY_POINTS;
    // A cubic that could not be fitted sets failed as well and so also counts as too many points.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0 || sink.failed)
        return sink.failed ? TOO_MANY_POINTS : GLYPH_MISSING;
    for (auto& c : g.contours)
        tidyContour(&c);
    // A contour of fewer than two points encloses no area. A glyph may lose them all, like a
    // space, and still goes in with its advance.
    g.contours.erase(std::remove_if(g.contours.begin(), g.contours.end(),
                                    [](const std::vector<Point>& c) { return c.size() < 2; }),
                     g.contours.end());
    // This has to follow the tidying, which changes the steps, and precede encodeGlyph, whose
    // clamp16 would otherwise bend the outline.
    if (!glyphFits(g.contours))
        return OUT_OF_RANGE;
    encodeGlyph(&g);
    // The swap gives the memory back, which clear would not; encodeGlyph has stored the counts
    // build needs.
    std::vector<std::vector<Point>>().swap(g.contours);
    if (glyphBytes + g.data.size() > MAX_OUTPUT / 2)
        return TOO_LARGE;
    glyphBytes += g.data.size();
    glyphs.push_back(std::move(g));
    const int id = static_cast<int>(glyphs.size());
    byProgramGlyph[key] = id;
    return id;
}

// Writes the glyph's entry of the glyf table: contour count, box, last point of each contour,
// flags, x steps, y steps. Without points data stays empty, which shows in build as two equal loca
// offsets.
void zorOutlineTrueType::encodeGlyph(Glyph* g)
{
    g->data.clear();
    size_t count = 0;
    for (const auto& c : g->contours)
        count += c.size();
    g->points = count;
    g->contourCount = g->contours.size();
    if (count == 0)
        return;
    // Starts inside out, so the first point sets the four sides. Control points count as well, so
    // the box may exceed the drawn shape.
    int box[4] = {32767, 32767, -32768, -32768};
    for (const auto& c : g->contours)
        for (const auto& p : c) {
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
    std::copy(box, box + 4, g->box);
    std::vector<unsigned char>& out = g->data;
    outlinePut16(out, static_cast<uint16_t>(g->contours.size()));
    for (int v : box)
        outlinePut16(out, static_cast<uint16_t>(v));
    size_t end = 0;
    for (const auto& c : g->contours) {
        end += c.size();
        // Contours of 4 and 3 points are written as 3 and 6.
        outlinePut16(out, static_cast<uint16_t>(end - 1));
    }
    outlinePut16(out, 0); // no instructions
    std::vector<unsigned char> flags, xs, ys;
    int lastX = 0, lastY = 0;
    for (const auto& c : g->contours)
        for (const auto& p : c) {
            unsigned char flag = p.onCurve ? 1 : 0;
            // Step 0 sets sameBit and writes no byte; 200 sets both bits and writes C8; -200 sets
            // shortBit alone and writes C8; 300 sets neither and writes 01 2C.
            auto delta = [&](int d, unsigned char shortBit, unsigned char sameBit, std::vector<unsigned char>& bytes) {
                if (d == 0) {
                    flag |= sameBit;
                } else if (d > -256 && d < 256) {
                    flag |= shortBit;
                    if (d > 0)
                        flag |= sameBit;
                    bytes.push_back(static_cast<unsigned char>(std::abs(d)));
                } else {
                    outlinePut16(bytes, static_cast<uint16_t>(clamp16(d)));
                }
            };
            delta(p.x - lastX, 2, 16, xs);
            delta(p.y - lastY, 4, 32, ys);
            lastX = p.x;
            lastY = p.y;
            flags.push_back(flag);
        }
    out.insert(out.end(), flags.begin(), flags.end());
    out.insert(out.end(), xs.begin(), xs.end());
    out.insert(out.end(), ys.begin(), ys.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Gives a glyph a character to be addressed by: the wanted one when it is free or already this
// glyph's, else a private one. If glyph 1 holds 0x41 and glyph 2 asks for it, glyph 2 gets a
// private code, and the same one when it asks again. 0 means a bad glyph number or no code left.
uint32_t zorOutlineTrueType::codePointFor(int glyph, uint32_t wanted)
{
    if (glyph < 1 || static_cast<size_t>(glyph) > glyphs.size())
        return 0;
    // Surrogates are no characters, and 0xFFFF is kept free for the closing segment of the format
    // 4 map in build.
    const bool letter = wanted >= 0x20 && wanted <= 0x10FFFF && (wanted < 0xD800 || wanted > 0xDFFF) &&
                        wanted != 0xFFFD && wanted != 0xFFFE && wanted != 0xFFFF;
    if (letter) {
        auto at = cmap.find(wanted);
        if (at == cmap.end()) {
            cmap[wanted] = glyph;
            return wanted;
        }
        if (at->second == glyph)
            return wanted;
    }
    auto own = privateOf.find(glyph);
    if (own != privateOf.end())
        return own->second;
    while (nextPrivate <= 0xF8FF && cmap.count(nextPrivate) != 0)
        ++nextPrivate;
    if (nextPrivate > 0xF8FF)
        return 0;
    cmap[nextPrivate] = glyph;
    privateOf[glyph] = nextPrivate;
    return nextPrivate++;
}

int zorOutlineTrueType::advanceOf(int glyph) const
{
    return glyph >= 1 && static_cast<size_t>(glyph) <= glyphs.size() ? glyphs[static_cast<size_t>(glyph) - 1].advance : 0;
}

// Assembles the font from the glyphs and characters gathered so far and changes nothing, so it may
// be called again after more are added. The result is empty without a face or when it would pass
// MAX_OUTPUT.
std::vector<unsigned char> zorOutlineTrueType::build(const std::string& fullName) const
{
    if (face == nullptr)
        return {};
    const size_t numGlyphs = glyphs.size() + 1;
    const int notdefAdvance = upem / 2;
    // Totals over the glyphs.
    int box[4] = {0, 0, 0, 0};
    bool anyBox = false;
    size_t maxPoints = 0, maxContours = 0;
    int advanceMax = notdefAdvance, minLsb = 0, minRsb = 0, maxExtent = 0;
    bool firstMetrics = true;
    for (const Glyph& g : glyphs) {
        advanceMax = std::max(advanceMax, g.advance);
        if (g.data.empty())
            continue;
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contourCount);
        // Copied rather than merged, as the starting zeros would pull the box to the origin.
        if (!anyBox) {
            std::copy(g.box, g.box + 4, box);
            anyBox = true;
        }
        box[0] = std::min(box[0], g.box[0]);
        box[1] = std::min(box[1], g.box[1]);
        box[2] = std::max(box[2], g.box[2]);
        box[3] = std::max(box[3], g.box[3]);
        // An advance of 600 and a box from 50 to 560 give 50, 40 and 560. Glyphs without an
        // outline don't count here.
        const int lsb = g.box[0], rsb = g.advance - g.box[2], extent = g.box[2];
        minLsb = firstMetrics ? lsb : std::min(minLsb, lsb);
        minRsb = firstMetrics ? rsb : std::min(minRsb, rsb);
        maxExtent = firstMetrics ? extent : std::max(maxExtent, extent);
        firstMetrics = false;
    }

    // The map keeps the tags in the byte order the directory needs, and references into it stay
    // valid as more tables are added.
    std::map<std::string, std::vector<unsigned char>> tables;

    // glyf and loca (long offsets); .notdef is empty.
    std::vector<unsigned char>& glyf = tables["glyf"];
    std::vector<unsigned char>& loca = tables["loca"];
    // The first two offsets enclose the empty .notdef; with an end for each glyph, loca has
    // numGlyphs + 1 entries.
    outlinePut32(loca, 0);
    outlinePut32(loca, 0);
    for (const Glyph& g : glyphs) {
        glyf.insert(glyf.end(), g.data.begin(), g.data.end());
        outlinePut32(loca, static_cast<uint32_t>(glyf.size()));
    }

    std::vector<unsigned char>& hmtx = tables["hmtx"];
    // One advance and left bearing for each glyph in loca order; hhea gives numGlyphs as their
    // count, so the two must agree.
    outlinePut16(hmtx, static_cast<uint16_t>(notdefAdvance));
    outlinePut16(hmtx, 0);
    for (const Glyph& g : glyphs) {
        outlinePut16(hmtx, static_cast<uint16_t>(g.advance));
        outlinePut16(hmtx, static_cast<uint16_t>(clamp16(g.data.empty() ? 0 : g.box[0])));
    }

    const uint16_t macStyle = static_cast<uint16_t>((bold ? 1 : 0) | (italic ? 2 : 0));
    std::vector<unsigned char>& head = tables["head"];
    outlinePut32(head, 0x00010000);
    outlinePut32(head, 0x00010000);
    outlinePut32(head, 0); // checksum adjustment, set below
    outlinePut32(head, 0x5F0F3CF5);
    outlinePut16(head, 0x0009);
    outlinePut16(head, static_cast<uint16_t>(upem));
    // Created and modified: a fixed day (2026-01-01), so that the same
    // glyphs make the same font.
    for (int i = 0; i < 2; ++i) {
        outlinePut32(head, 0);
        // Seconds since the start of 1904: 44561 days of 86400.
        outlinePut32(head, 3850070400u);
    }
    for (int v : box)
        outlinePut16(head, static_cast<uint16_t>(clamp16(v)));
    outlinePut16(head, macStyle);
    outlinePut16(head, 8);
    outlinePut16(head, 2);
    outlinePut16(head, 1); // long loca
    outlinePut16(head, 0);

    std::vector<unsigned char>& hhea = tables["hhea"];
    outlinePut32(hhea, 0x00010000);
    outlinePut16(hhea, static_cast<uint16_t>(clamp16(ascender)));
    outlinePut16(hhea, static_cast<uint16_t>(clamp16(descender)));
    outlinePut16(hhea, 0);
    outlinePut16(hhea, static_cast<uint16_t>(advanceMax));
    outlinePut16(hhea, static_cast<uint16_t>(clamp16(minLsb)));
    outlinePut16(hhea, static_cast<uint16_t>(clamp16(minRsb)));
    outlinePut16(hhea, static_cast<uint16_t>(clamp16(maxExtent)));
    outlinePut16(hhea, 1);
    outlinePut16(hhea, 0);
    outlinePut16(hhea, 0);
    for (int i = 0; i < 5; ++i)
        outlinePut16(hhea, 0);
    outlinePut16(hhea, static_cast<uint16_t>(numGlyphs));

    std::vector<unsigned char>& maxp = tables["maxp"];
    outlinePut32(maxp, 0x00010000);
    outlinePut16(maxp, static_cast<uint16_t>(numGlyphs));
    outlinePut16(maxp, static_cast<uint16_t>(std::min<size_t>(maxPoints, 0xFFFF)));
    outlinePut16(maxp, static_cast<uint16_t>(std::min<size_t>(maxContours, 0xFFFF)));
    outlinePut16(maxp, 0);
    outlinePut16(maxp, 0);
    outlinePut16(maxp, 2);
    for (int i = 0; i < 8; ++i)
        outlinePut16(maxp, 0);

    // Character maps: format 4 for the plane of the basic characters, a
    // segment for each run of characters whose glyphs follow one another,
    // and format 12 beside it for every character when any lies beyond that
    // plane or when the basic ones need more segments than a format 4 map's
    // 64 KB hold (it then keeps the first of them, for readers of format 4
    // alone).
    std::vector<std::pair<uint32_t, int>> all(cmap.begin(), cmap.end());
    struct Segment {
        uint32_t first, last;
        int glyph;
    };
    std::vector<Segment> segments;
    for (const auto& m : cmap) {
        if (m.first >= 0xFFFF)
            break;
        // A run goes on while character and glyph both rise by one. 0x41, 0x42 and 0x44 with
        // glyphs 5, 6 and 7 make two segments, the gap at 0x43 ending the first.
        if (!segments.empty() && segments.back().last + 1 == m.first &&
            segments.back().glyph + static_cast<int>(m.first - segments.back().first) == m.second)
            segments.back().last = m.first;
        else
            segments.push_back({m.first, m.first, m.second});
    }
    // 16 bytes of header and 8 a segment, the closing one included.
    const size_t mostSegments = (0xFFFF - 16) / 8 - 1;
    // mostSegments is 8188: with the closing one, 16 + 8189 * 8 = 65528 bytes, which the 16-bit
    // length field holds.
    const bool cut = segments.size() > mostSegments;
    if (cut)
        segments.resize(mostSegments);
    const bool beyond = cut || (!cmap.empty() && cmap.rbegin()->first > 0xFFFF);
    std::vector<unsigned char> format4;
    {
        const size_t count = segments.size() + 1;
        outlinePut16(format4, 4);
        outlinePut16(format4, static_cast<uint32_t>(16 + count * 8));
        outlinePut16(format4, 0);
        outlinePut16(format4, static_cast<uint32_t>(count * 2));
        // Fields for a binary search: a count of 5 gives power 4 and log2 2, written as 8, 2 and
        // 2.
        size_t power = 1, log2 = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log2;
        }
        outlinePut16(format4, static_cast<uint32_t>(power * 2));
        outlinePut16(format4, static_cast<uint32_t>(log2));
        outlinePut16(format4, static_cast<uint32_t>(count * 2 - power * 2));
        for (const auto& g : segments)
            outlinePut16(format4, g.last);
        outlinePut16(format4, 0xFFFF);
        outlinePut16(format4, 0);
        for (const auto& g : segments)
            outlinePut16(format4, g.first);
        outlinePut16(format4, 0xFFFF);
        // The glyph is the character plus this value modulo 65536: glyph 5 at 0x41 stores 0xFFC4.
        // The closing 1 sends 0xFFFF to glyph 0.
        for (const auto& g : segments)
            outlinePut16(format4, static_cast<uint32_t>((static_cast<uint32_t>(g.glyph) - g.first) & 0xFFFF));
        outlinePut16(format4, 1);
        for (size_t i = 0; i < count; ++i)
            outlinePut16(format4, 0);
    }
    std::vector<unsigned char> format12;
    if (beyond) {
        outlinePut16(format12, 12);
        outlinePut16(format12, 0);
        outlinePut32(format12, static_cast<uint32_t>(16 + all.size() * 12));
        outlinePut32(format12, 0);
        outlinePut32(format12, static_cast<uint32_t>(all.size()));
        // A group for each character, runs not joined; the basic characters are repeated here
        // because a reader of format 12 does not consult format 4.
        for (const auto& m : all) {
            outlinePut32(format12, m.first);
            outlinePut32(format12, m.first);
            outlinePut32(format12, static_cast<uint32_t>(m.second));
        }
    }
    std::vector<unsigned char>& cmapTable = tables["cmap"];
    outlinePut16(cmapTable, 0);
    outlinePut16(cmapTable, beyond ? 2 : 1);
    const size_t first = 4 + (beyond ? 16 : 8);
    outlinePut16(cmapTable, 3);
    outlinePut16(cmapTable, 1);
    outlinePut32(cmapTable, static_cast<uint32_t>(first));
    if (beyond) {
        outlinePut16(cmapTable, 3);
        outlinePut16(cmapTable, 10);
        outlinePut32(cmapTable, static_cast<uint32_t>(first + format4.size()));
    }
    cmapTable.insert(cmapTable.end(), format4.begin(), format4.end());
    cmapTable.insert(cmapTable.end(), format12.begin(), format12.end());

    // Names in UTF-16BE for Windows: family, style, unique, full and
    // PostScript names.
    const std::string full = asciiName(fullName, false);
    const std::string style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    const std::string names[] = {full, style, full, full, asciiName(fullName, true)};
    const uint16_t ids[] = {1, 2, 3, 4, 6};
    std::vector<unsigned char>& name = tables["name"];
    outlinePut16(name, 0);
    outlinePut16(name, 5);
    outlinePut16(name, 6 + 5 * 12);
    std::vector<unsigned char> strings;
    // Records must rise by name identifier, as ids does. Lengths are in bytes, two for each
    // character, the upper one zero for ASCII.
    for (int i = 0; i < 5; ++i) {
        outlinePut16(name, 3);
        outlinePut16(name, 1);
        outlinePut16(name, 0x409);
        outlinePut16(name, ids[i]);
        outlinePut16(name, static_cast<uint32_t>(names[i].size() * 2));
        outlinePut16(name, static_cast<uint32_t>(strings.size()));
        for (char c : names[i])
            outlinePut16(strings, static_cast<unsigned char>(c));
    }
    name.insert(name.end(), strings.begin(), strings.end());

    std::vector<unsigned char>& os2 = tables["OS/2"];
    // Average over the glyphs with a width: 600, 0 and 400 give 500.
    long widthSum = 0, widthCount = 0;
    for (const Glyph& g : glyphs)
        if (g.advance > 0) {
            widthSum += g.advance;
            ++widthCount;
        }
    outlinePut16(os2, 4);
    outlinePut16(os2, static_cast<uint32_t>(widthCount > 0 ? widthSum / widthCount : notdefAdvance));
    outlinePut16(os2, bold ? 700 : 400);
    outlinePut16(os2, 5);
    outlinePut16(os2, 0); // installable
    const int16_t sub = clamp16(upem * 65 / 100), subOffset = clamp16(upem * 14 / 100), superOffset = clamp16(upem * 48 / 100);
    outlinePut16(os2, static_cast<uint16_t>(sub));
    outlinePut16(os2, static_cast<uint16_t>(sub));
    outlinePut16(os2, 0);
    outlinePut16(os2, static_cast<uint16_t>(subOffset));
    outlinePut16(os2, static_cast<uint16_t>(sub));
    outlinePut16(os2, static_cast<uint16_t>(sub));
    outlinePut16(os2, 0);
    outlinePut16(os2, static_cast<uint16_t>(superOffset));
    outlinePut16(os2, static_cast<uint16_t>(clamp16(upem / 20)));
    outlinePut16(os2, static_cast<uint16_t>(clamp16(upem * 26 / 100)));
    outlinePut16(os2, 0); // family class
    for (int i = 0; i < 10; ++i)
        os2.push_back(0); // PANOSE
    for (int i = 0; i < 4; ++i)
        outlinePut32(os2, 0);
    os2.insert(os2.end(), {'V', 'M', 'R', ' '});
    // Has to agree with macStyle in head; the regular bit excludes the other two.
    outlinePut16(os2, static_cast<uint16_t>((italic ? 1 : 0) | (bold ? 0x20 : 0) | (!bold && !italic ? 0x40 : 0)));
    outlinePut16(os2, cmap.empty() ? 0 : std::min<uint32_t>(cmap.begin()->first, 0xFFFF));
    outlinePut16(os2, cmap.empty() ? 0 : std::min<uint32_t>(cmap.rbegin()->first, 0xFFFF));
    outlinePut16(os2, static_cast<uint16_t>(clamp16(ascender)));
    outlinePut16(os2, static_cast<uint16_t>(clamp16(descender)));
    outlinePut16(os2, 0);
    // Unsigned distances that cover the real box, so that tall glyphs are not clipped: descender
    // -200 and a box down to -250 give 250 below.
    outlinePut16(os2, static_cast<uint16_t>(std::max(0, std::max(ascender, box[3]))));
    outlinePut16(os2, static_cast<uint16_t>(std::max(0, std::max(-descender, -box[1]))));
    outlinePut32(os2, 1); // Latin 1 code page
    outlinePut32(os2, 0);
    outlinePut16(os2, static_cast<uint16_t>(clamp16(upem / 2)));
    outlinePut16(os2, static_cast<uint16_t>(clamp16(upem * 7 / 10)));
    outlinePut16(os2, 0);
    outlinePut16(os2, 0x20);
    outlinePut16(os2, 0);

    std::vector<unsigned char>& post = tables["post"];
    outlinePut32(post, 0x00030000);
    // A fixed -12 degrees in 16.16 form, not the program's own angle.
    outlinePut32(post, static_cast<uint32_t>(static_cast<int32_t>(face->style_flags & FT_STYLE_FLAG_ITALIC ? -12 * 65536 : 0)));
    outlinePut16(post, static_cast<uint16_t>(clamp16(face->underline_position)));
    outlinePut16(post, static_cast<uint16_t>(clamp16(face->underline_thickness)));
    outlinePut32(post, fixed ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        outlinePut32(post, 0);

    // The file: the table directory, sorted by tag, then the tables, each
    // on a four-byte boundary.
    size_t total = 12 + 16 * tables.size();
    for (const auto& t : tables)
        total += (t.second.size() + 3) / 4 * 4;
    if (total > MAX_OUTPUT)
        return {};
    std::vector<unsigned char> out;
    out.reserve(total);
    const size_t count = tables.size();
    // Ten tables give power 8 and log2 3, written as 128, 3 and 32.
    size_t power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    outlinePut32(out, 0x00010000);
    outlinePut16(out, static_cast<uint32_t>(count));
    outlinePut16(out, static_cast<uint32_t>(power * 16));
    outlinePut16(out, static_cast<uint32_t>(log2));
    outlinePut16(out, static_cast<uint32_t>(count * 16 - power * 16));
    size_t offset = 12 + 16 * count, headAt = 0;
    for (const auto& t : tables) {
        out.insert(out.end(), t.first.begin(), t.first.end());
        outlinePut32(out, outlineChecksum(t.second));
        outlinePut32(out, static_cast<uint32_t>(offset));
        // The length goes in without padding, while the offset moves on by the padded size: 5
        // bytes take 8.
        outlinePut32(out, static_cast<uint32_t>(t.second.size()));
        if (t.first == "head")
            headAt = offset;
        offset += (t.second.size() + 3) / 4 * 4;
    }
    // Same order and padding as in the directory, or the offsets would point elsewhere.
    for (const auto& t : tables) {
        out.insert(out.end(), t.second.begin(), t.second.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    // Comes last, when every other byte is final, and with the field itself still zero; the whole
    // file then sums to 0xB1B0AFBA. The field lies 8 bytes into head.
    outlineSet32(out, headAt + 8, 0xB1B0AFBAu - outlineChecksum(out));
    return out;
}
