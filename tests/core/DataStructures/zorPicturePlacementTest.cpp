// zorPicturePlacement: the box, clip and tiles every output draws a picture
// with, for each mapping option, and the box turned onto its page.
#include <gtest/gtest.h>

#include "zorPicturePlacement.h"

namespace
{

using Box = zorPicturePlacement::Box;

void expectBox(const Box& want, const Box& got)
{
    EXPECT_NEAR(want.x, got.x, 1e-9);
    EXPECT_NEAR(want.y, got.y, 1e-9);
    EXPECT_NEAR(want.width, got.width, 1e-9);
    EXPECT_NEAR(want.height, got.height, 1e-9);
}

} // namespace

// A 2 x 1 picture (offset 0.25, 0.5 where the mapping honours it) in areas
// smaller, larger, of whole multiples of it, of one tile and one tile wide.
TEST(zorPicturePlacementTest, EachMappingGivesItsBoxClipAndTiles)
{
    const struct Row {
        const char* name;
        unsigned char mapping;
        double areaWidth, areaHeight;
        Box box;
        bool clip;
        int64_t columns, rows;
    } rows[] = {
        {"position", 0x00, 1, 1, {0.25, 0.5, 2, 1}, false, 1, 1},
        {"position and trim", 0x10, 1, 1, {0.25, 0.5, 2, 1}, true, 1, 1},
        // The shape is kept: a 2:1 picture in a 2 x 3 area is 2 x 1,
        // centred down the area; in a 6 x 1 area 2 x 1 centred along it.
        {"fit, tall area", 0x20, 2, 3, {0, 1, 2, 1}, false, 1, 1},
        {"fit, wide area", 0x20, 6, 1, {2, 0, 2, 1}, false, 1, 1},
        {"fit, smaller area", 0x20, 1, 1, {0, 0.25, 1, 0.5}, false, 1, 1},
        {"centre and trim, smaller", 0x30, 1, 0.5, {-0.5, -0.25, 2, 1}, true, 1, 1},
        {"centre and trim, larger", 0x30, 4, 3, {1, 1, 2, 1}, true, 1, 1},
        {"replicate, whole multiples", 0x50, 4, 3, {0, 0, 2, 1}, true, 2, 3},
        {"replicate, one tile", 0x50, 2, 1, {0, 0, 2, 1}, true, 1, 1},
        {"replicate, one tile wide", 0x50, 2, 2.5, {0, 0, 2, 1}, true, 1, 3},
        {"replicate, cut tiles", 0x50, 3, 1.5, {0, 0, 2, 1}, true, 2, 2},
        {"replicate, smaller area", 0x50, 1, 0.5, {0, 0, 2, 1}, true, 1, 1},
        // Counts of whole tiles survive rounding: 0.1 in at 240 an inch.
        {"replicate, inexact multiples", 0x50, 0.3, 0.7, {0, 0, 0.1, 0.1}, true, 3, 7},
        {"fill", 0x60, 2, 3, {0, 0, 2, 3}, false, 1, 1},
        {"migration mapping fills", 0x41, 2, 3, {0, 0, 2, 3}, false, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const bool small = r.mapping == 0x50 && r.areaWidth < 1;
        const zorPicturePlacement p(r.mapping, r.areaWidth, r.areaHeight, small && r.areaHeight > 0.6 ? 0.1 : 2,
                                    small && r.areaHeight > 0.6 ? 0.1 : 1, 0.25, 0.5);
        expectBox(r.box, p.picture());
        EXPECT_EQ(r.clip, p.clipsToArea());
        EXPECT_EQ(r.columns, p.columns());
        EXPECT_EQ(r.rows, p.rows());
    }
    // Tiles step by the picture's own size from the area's origin.
    const zorPicturePlacement tiles(0x50, 4, 3, 2, 1);
    expectBox({2, 2, 2, 1}, tiles.tile(1, 2));
    // A picture without a size is drawn nowhere, never divided by.
    const zorPicturePlacement none(0x20, 2, 3, 0, 0);
    EXPECT_EQ(0, none.picture().width);
    EXPECT_EQ(0, zorPicturePlacement(0x50, 2, 3, 0, 0).columns());
}

// A 3 x 1 box at (1, 0.5) of a 4 x 2 area, the area lying on the page at
// (10, 20) and turned each way: its box on the page.
TEST(zorPicturePlacementTest, BoxesTurnWithTheirArea)
{
    const Box local{1, 0.5, 3, 1};
    const struct {
        int turn;
        Box onPage; // the area's own box on the page
        Box want;
    } rows[] = {
        {0, {10, 20, 4, 2}, {11, 20.5, 3, 1}},
        {90, {10, 20, 2, 4}, {10.5, 21, 1, 3}},
        {180, {10, 20, 4, 2}, {10, 20.5, 3, 1}},
        {270, {10, 20, 2, 4}, {10.5, 20, 1, 3}},
        {45, {10, 20, 4, 2}, {11, 20.5, 3, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.turn);
        expectBox(r.want, zorPicturePlacement::boxOnPage(local, r.onPage, r.turn));
    }
}
