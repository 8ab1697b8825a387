#include "zorColor.h"

#include <cstring>

#include "zorString.h"
#include "zorUtils.h"

namespace {

unsigned char clampByte(long v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One channel of the CMYK -> RGB conversion, rounded to the nearest byte.
unsigned char cmykChannel(unsigned char ch, unsigned char k)
{
    const double c = ch / 255.0;
    const double kk = k / 255.0;
    const double v = 255.0 * (1.0 - (c * (1.0 - kk) + kk));
    return clampByte(static_cast<long>(v + 0.5));
}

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
    return (static_cast<unsigned long>(r) << 8) | (static_cast<unsigned long>(g) << 16) |
           (static_cast<unsigned long>(b) << 24);
}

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
    return r >= lower[0] && r <= upper[0] && g >= lower[1] && g <= upper[1] &&
           b >= lower[2] && b <= upper[2];
}

bool zorColor::doesCMYKMatch(unsigned char c, unsigned char m, unsigned char y,
                             unsigned char k, bool tolerant) const
{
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

unsigned char zorColor::RGB2GS(long rgb)
{
    const double r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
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
    const long g = clampByte(static_cast<long>(255.0 * (1.0 - percentage / 100.0) + 0.5));
    return g | (g << 8) | (g << 16);
}

unsigned char zorColor::HIGHLIGHT2GS(long value, int percentage)
{
    return RGB2GS(HIGHLIGHT2RGB(value, percentage));
}

long zorColor::CIELAB2RGB(long value)
{
    const long l = (value >> 16) & 0xFF;
    return l | (l << 8) | (l << 16);
}

unsigned char zorColor::CIELAB2GS(long value)
{
    return static_cast<unsigned char>((value >> 16) & 0xFF);
}
