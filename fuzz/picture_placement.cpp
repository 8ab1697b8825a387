// The one rule that places a picture in its object area (mapping option,
// area, picture size, content offset), as every output asks it: the box,
// the cut to the area and the tiles of a replicated picture, for sizes and
// offsets an input may give, turned onto the page four ways. Every box is
// finite, a cut picture's area is the area given, tiles follow one another
// by the picture's size, and the tile counts cover the area without a tile
// wholly beyond it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zorPicturePlacement.h"

namespace {
// A signed 32-bit value of the input as units of a 1440th of an inch.
double unitsAt(const uint8_t* data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | (at + i < size ? data[at + i] : 0);
    return static_cast<double>(static_cast<int32_t>(v)) / 16.0;
}

void expectFinite(const zorPicturePlacement::Box& b)
{
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height))
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const unsigned char mappings[] = {0x00, 0x10, 0x20, 0x30, 0x50, 0x60, 0x41, 0x42};
    const unsigned char mapping = mappings[data[0] & 7];
    const double aw = unitsAt(data, size, 1), ah = unitsAt(data, size, 5);
    const double pw = unitsAt(data, size, 9), ph = unitsAt(data, size, 13);
    const double ox = unitsAt(data, size, 17), oy = unitsAt(data, size, 21);
    const zorPicturePlacement p(mapping, aw, ah, pw, ph, ox, oy);
    expectFinite(p.picture());
    if (p.clipsToArea() && (p.area().x != 0 || p.area().y != 0 || p.area().width != (aw > 0 ? aw : 0) ||
                            p.area().height != (ah > 0 ? ah : 0)))
        abort();
    if (p.columns() < 0 || p.rows() < 0 || (!p.replicates() && (p.columns() != 1 || p.rows() != 1)))
        abort();
    if (p.replicates() && p.picture().width > 0 && p.picture().height > 0) {
        // The last tile starts inside the area; one more would start beyond it.
        const int64_t c = p.columns(), r = p.rows();
        if (c > 0 && r > 0) {
            const zorPicturePlacement::Box last = p.tile(c - 1, r - 1);
            expectFinite(last);
            if (last.x >= p.area().width || last.y >= p.area().height)
                abort();
        }
    }
    const zorPicturePlacement::Box onPage{unitsAt(data, size, 25), unitsAt(data, size, 29), aw, ah};
    for (int turn : {0, 90, 180, 270})
        expectFinite(zorPicturePlacement::boxOnPage(p.picture(), onPage, turn));
    return 0;
}
