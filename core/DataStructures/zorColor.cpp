/*
 * Keeps one colour as component bytes, matches input colours against it and converts between CMYK,
 * RGB and grey. An entry needs its colour space and bytes set first and evaluateToleranceRange
 * after that, because the ranges do not follow later changes to the bytes. The static conversions
 * keep no state and build on each other: packed forms unpack to bytes, and the CMYK, ink and
 * highlight greys pass through RGB2GS. CMYK reaches RGB by two separate routes with different
 * results, a formula per channel and a blend of sixteen corner colours.
 */
#include "zorColor.h"

#include <cstring>

#include "zorString.h"
#include "zorUtils.h"

namespace {

// Limits the value before narrowing it, since a plain cast would wrap: 5 - 10 = -5 would become
// 251 instead of 0.
unsigned char clampByte(long v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One channel of the CMYK -> RGB conversion, rounded to the nearest byte.
unsigned char cmykChannel(unsigned char ch, unsigned char k)
{
    const double c = ch / 255.0;
    const double kk = k / 255.0;
    // Black takes its share first and the ink covers part of what is left, so the sum cannot pass
    // 1. With ch = 51 and k = 51 both fractions are 0.2: 0.2 * 0.8 + 0.2 = 0.36, and 255 * 0.64 =
    // 163.2 gives 163.
    const double v = 255.0 * (1.0 - (c * (1.0 - kk) + kk));
    return clampByte(static_cast<long>(v + 0.5));
}

// The red, green and blue that each corner of the ink cube prints as, cyan
// the highest bit of the index, black the lowest: the colours a page's
// DeviceCMYK inks take on screen where no profile describes them, as PDF
// viewers show them. Between the corners a mix is weighed by its share of
// each ink, so a mix of inks darkens as printed inks do.
const unsigned char INK_CORNERS[16][3] = {
    {255, 255, 255}, {35, 31, 32}, {255, 242, 0}, {28, 26, 0}, {236, 0, 140}, {36, 0, 0},
    {237, 28, 36},   {34, 0, 0},   {0, 173, 239}, {0, 15, 36}, {0, 166, 80},  {0, 19, 0},
    {46, 49, 146},   {0, 0, 2},    {54, 54, 57},  {0, 0, 0},
};

// Standard OCA colour numbers by name. Code 3 is called "Pink" in the colour
// table and "magenta" by the AFP output; both names are accepted.
struct SpotName {
    const char* name;
    unsigned code;
};
const SpotName kSpotNames[] = {
    {"blue", 1},       {"red", 2},       {"magenta", 3},   {"pink", 3},
    {"green", 4},      {"cyan", 5},      {"yellow", 6},    {"white", 7},
    {"black", 8},      {"darkblue", 9},  {"orange", 10},   {"purple", 11},
    {"darkgreen", 12}, {"darkcyan", 13}, {"mustard", 14},  {"gray", 15},
    {"brown", 16},     {"medium", 0xFF08},
};

} // namespace

// Colour space 0 is neither RGB nor CMYK, so a new entry matches nothing until setColorSpace is
// called.
zorColor::zorColor()
    : name(nullptr), colorSpace(0), value{0, 0, 0, 0}, tolerance(0), minShading(0),
      maxShading(0), lower{0, 0, 0, 0}, upper{0, 0, 0, 0}
{
}

zorColor::~zorColor()
{
    delete[] name;
    name = nullptr;
}

void zorColor::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

// The fourth byte is cleared so that no black from an earlier setCMYK remains.
void zorColor::setRGB(unsigned char red, unsigned char green, unsigned char blue)
{
    value[0] = red;
    value[1] = green;
    value[2] = blue;
    value[3] = 0;
}

void zorColor::setCMYK(unsigned char cyan, unsigned char magenta, unsigned char yellow,
                       unsigned char black)
{
    value[0] = cyan;
    value[1] = magenta;
    value[2] = yellow;
    value[3] = black;
}

unsigned long zorColor::getRGB() const
{
    unsigned char r = value[0], g = value[1], b = value[2];
    if (colorSpace == SPACE_CMYK)
        CMYK2RGB(value[0], value[1], value[2], value[3], &r, &g, &b);
    // The lowest byte stays 0: red 255 alone gives 0x0000FF00, where the packed conversions give
    // 0x000000FF.
    return (static_cast<unsigned long>(r) << 8) | (static_cast<unsigned long>(g) << 16) |
           (static_cast<unsigned long>(b) << 24);
}

// Works from the argument t, not from the stored tolerance. With t = 10 a value of 250 gets the
// range 240..255 and a value of 5 gets 0..15.
void zorColor::evaluateToleranceRange(int t)
{
    const int n = (colorSpace == SPACE_CMYK) ? 4 : 3;
    for (int i = 0; i < 4; ++i) {
        if (i < n) {
            lower[i] = clampByte(static_cast<long>(value[i]) - t);
            upper[i] = clampByte(static_cast<long>(value[i]) + t);
        } else {
            lower[i] = upper[i] = value[i];
        }
    }
}

bool zorColor::doesRGBMatch(unsigned char r, unsigned char g, unsigned char b,
                            bool tolerant) const
{
    if (colorSpace != SPACE_RGB)
        return false;
    if (!tolerant)
        return r == value[0] && g == value[1] && b == value[2];
    // Both bounds are inclusive. They start as 0..0, so before evaluateToleranceRange has run only
    // black matches here.
    return r >= lower[0] && r <= upper[0] && g >= lower[1] && g <= upper[1] &&
           b >= lower[2] && b <= upper[2];
}

bool zorColor::doesCMYKMatch(unsigned char c, unsigned char m, unsigned char y,
                             unsigned char k, bool tolerant) const
{
    // tolerant has no effect for an RGB entry; an exact comparison with CMYK input needs ranges
    // evaluated with t = 0.
    if (colorSpace == SPACE_RGB) {
        unsigned char r, g, b;
        CMYK2RGB(c, m, y, k, &r, &g, &b);
        return doesRGBMatch(r, g, b, true);
    }
    if (colorSpace != SPACE_CMYK)
        return false;
    const unsigned char in[4] = {c, m, y, k};
    for (int i = 0; i < 4; ++i) {
        if (tolerant ? (in[i] < lower[i] || in[i] > upper[i]) : in[i] != value[i])
            return false;
    }
    return true;
}

unsigned zorColor::getSpotColorValue() const
{
    if (!name)
        return 0;
    for (const SpotName& s : kSpotNames)
        if (zorString::compare(name, s.name, true))
            return s.code;
    return 0;
}

// The inks come in by value, so the outputs may point at the bytes they were read from. A null
// output skips that channel.
void zorColor::CMYK2RGB(unsigned char c, unsigned char m, unsigned char y, unsigned char k,
                        unsigned char* r, unsigned char* g, unsigned char* b)
{
    if (r)
        *r = cmykChannel(c, k);
    if (g)
        *g = cmykChannel(m, k);
    if (b)
        *b = cmykChannel(y, k);
}

long zorColor::CMYK2RGB(long cmyk)
{
    unsigned char r, g, b;
    CMYK2RGB(static_cast<unsigned char>((cmyk >> 24) & 0xFF),
             static_cast<unsigned char>((cmyk >> 16) & 0xFF),
             static_cast<unsigned char>((cmyk >> 8) & 0xFF),
             static_cast<unsigned char>(cmyk & 0xFF), &r, &g, &b);
    return static_cast<long>(r) | (static_cast<long>(g) << 8) | (static_cast<long>(b) << 16);
}

void zorColor::inksToRGB(const unsigned char* cmyk, unsigned char* rgb, int count)
{
    for (int i = 0; i < count; ++i, cmyk += 4, rgb += 3) {
        // Index 1 is the part the ink covers and index 0 the part it leaves bare. The two add up
        // to 1 for each ink, so the sixteen corner weights do as well.
        double share[4][2];
        for (int ink = 0; ink < 4; ++ink) {
            share[ink][1] = cmyk[ink] / 255.0;
            share[ink][0] = 1.0 - share[ink][1];
        }
        double sum[3] = {0, 0, 0};
        for (int corner = 0; corner < 16; ++corner) {
            // Each bit of corner picks the covered or the bare share of one ink. Cyan 128 alone
            // weighs corner 8 with 0.502 and corner 0 with 0.498, which gives 127, 214, 247.
            const double weight = share[0][corner >> 3] * share[1][(corner >> 2) & 1] *
                                  share[2][(corner >> 1) & 1] * share[3][corner & 1];
            if (weight == 0.0)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += weight * INK_CORNERS[corner][c];
        }
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<unsigned char>(sum[c] >= 255.0 ? 255 : static_cast<int>(sum[c] + 0.5));
    }
}

long zorColor::INK2RGB(long cmyk)
{
    const unsigned char inks[4] = {static_cast<unsigned char>((cmyk >> 24) & 0xFF),
                                   static_cast<unsigned char>((cmyk >> 16) & 0xFF),
                                   static_cast<unsigned char>((cmyk >> 8) & 0xFF),
                                   static_cast<unsigned char>(cmyk & 0xFF)};
    unsigned char rgb[3];
    inksToRGB(inks, rgb, 1);
    return static_cast<long>(rgb[0]) | (static_cast<long>(rgb[1]) << 8) | (static_cast<long>(rgb[2]) << 16);
}

unsigned char zorColor::INK2GS(long cmyk)
{
    return RGB2GS(INK2RGB(cmyk));
}

unsigned char zorColor::RGB2GS(long rgb)
{
    const double r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // The weights add up to 1 and the fraction is cut off: pure red gives 76.5, stored as 76.
    return clampByte(static_cast<long>(0.3 * r + 0.59 * g + 0.11 * b));
}

unsigned char zorColor::CMYK2GS(long cmyk)
{
    return RGB2GS(CMYK2RGB(cmyk));
}

long zorColor::HIGHLIGHT2RGB(long /*value*/, int percentage)
{
    if (percentage < 0)
        percentage = 0;
    if (percentage > 100)
        percentage = 100;
    // 0 percent gives white and 100 percent black; 50 percent gives 127.5 + 0.5 = 128, so
    // 0x808080.
    const long g = clampByte(static_cast<long>(255.0 * (1.0 - percentage / 100.0) + 0.5));
    return g | (g << 8) | (g << 16);
}

unsigned char zorColor::HIGHLIGHT2GS(long value, int percentage)
{
    return RGB2GS(HIGHLIGHT2RGB(value, percentage));
}

// The L byte is copied to all three channels: 128 gives 0x808080.
long zorColor::CIELAB2RGB(long value)
{
    const long l = (value >> 16) & 0xFF;
    return l | (l << 8) | (l << 16);
}

unsigned char zorColor::CIELAB2GS(long value)
{
    return static_cast<unsigned char>((value >> 16) & 0xFF);
}
