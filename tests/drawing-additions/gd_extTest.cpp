/*
 * Draws small shapes on palette images and checks the pixels, either as the width of the inked
 * span or as rows of text. The images come from blank(), where index 0 is white and index 1 black,
 * so the drawing calls pass colour 1 and any non-zero pixel counts as ink. Each test draws on
 * images of its own, so nothing carries over between them.
 */
#include "gd_ext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ImageDeleter {
    void operator()(gdImagePtr im) const { gdImageDestroy(im); }
};
using Image = std::unique_ptr<gdImageStruct, ImageDeleter>;

Image blank(int w, int h)
{
    // The first colour allocated in a palette image is its background, so white must come before
    // black; swapped, a blank image would still read as empty but its ink would be white.
    Image im(gdImageCreate(w, h));
    gdImageColorAllocate(im.get(), 255, 255, 255);
    gdImageColorAllocate(im.get(), 0, 0, 0);
    return im;
}

// The inked pixels of an image as rows of '#' and '.'.
std::string picture(gdImagePtr im)
{
    std::string s;
    for (int y = 0; y < gdImageSY(im); ++y) {
        for (int x = 0; x < gdImageSX(im); ++x)
            s += gdImageGetPixel(im, x, y) != 0 ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Counts from the first inked column to the last, gaps included, so an outline measures as wide as
// a filled shape. A blank image gives 0.
int inkedColumns(gdImagePtr im)
{
    int first = -1, last = -1;
    for (int x = 0; x < gdImageSX(im); ++x)
        for (int y = 0; y < gdImageSY(im); ++y)
            if (gdImageGetPixel(im, x, y) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST(gd_extTest, MarkersDotIsHalfTheCellAndCircleTheWholeCell)
{
    Image dot = blank(16, 16);
    gdImageMarker(dot.get(), 9, 8, 8, 8, 8, 1);
    // Half the cell: GD's ellipse 4 across reaches 2 pixels to either side
    // of the centre column.
    EXPECT_EQ(5, inkedColumns(dot.get())) << picture(dot.get());
    EXPECT_NE(0, gdImageGetPixel(dot.get(), 8, 8)) << "the dot is filled";

    Image circle = blank(16, 16);
    // The full cell of 8 reaches 4 pixels either side of column 8: columns 4 to 12, which are 9.
    gdImageMarker(circle.get(), 10, 8, 8, 8, 8, 1);
    EXPECT_EQ(9, inkedColumns(circle.get())) << picture(circle.get());
    EXPECT_EQ(0, gdImageGetPixel(circle.get(), 8, 8)) << "the circle is an outline";

    Image none = blank(16, 16);
    gdImageMarker(none.get(), 11, 8, 8, 8, 8, 1);
    EXPECT_EQ(0, inkedColumns(none.get()));
}

TEST(gd_extTest, MarkerShapes)
{
    struct Case {
        int symbol;
        const char* expected;
    } cases[] = {
        {1, "#...#\n.#.#.\n..#..\n.#.#.\n#...#\n"},
        {2, "..#..\n..#..\n#####\n..#..\n..#..\n"},
        {4, "#####\n#...#\n#...#\n#...#\n#####\n"},
        {8, "#####\n#####\n#####\n#####\n#####\n"},
        {6, "#.#.#\n.###.\n#####\n.###.\n#.#.#\n"},
    };
    for (const Case& c : cases) {
        Image im = blank(5, 5);
        // A cell of 4 centred on (2, 2) covers 0 to 4 both ways and so fills the 5 by 5 image
        // exactly.
        gdImageMarker(im.get(), c.symbol, 2, 2, 4, 4, 1);
        EXPECT_EQ(c.expected, picture(im.get())) << "symbol " << c.symbol;
    }
}

TEST(gd_extTest, RoundedRectangleIgnoresCornerOrder)
{
    Image a = blank(20, 20), b = blank(20, 20);
    gdImageRoundedRectangle(a.get(), 2, 3, 17, 15, 4, 3, 1);
    gdImageRoundedRectangle(b.get(), 17, 15, 2, 3, 4, 3, 1);
    EXPECT_EQ(picture(a.get()), picture(b.get()));
    EXPECT_EQ(0, gdImageGetPixel(a.get(), 2, 3)) << "the corner is rounded off";
    EXPECT_NE(0, gdImageGetPixel(a.get(), 10, 3));

    Image square = blank(8, 8);
    gdImageRoundedRectangle(square.get(), 1, 1, 6, 6, 0, 0, 1);
    EXPECT_NE(0, gdImageGetPixel(square.get(), 1, 1)) << "radii 0 keep straight corners";
}

TEST(gd_extTest, BezierOfTwoPointsIsAStraightLine)
{
    Image curve = blank(12, 12), line = blank(12, 12);
    // With a count of 2 the line joins (1, 1) and (10, 10); the points between, (5, 9) and (7, 0),
    // leave no trace.
    EXPECT_EQ(2, gdImageBezierCurve(curve.get(), 2, 1, 1, 1, 5, 9, 7, 0, 10, 10));
    gdImageLine(line.get(), 1, 1, 10, 10, 1);
    EXPECT_EQ(picture(line.get()), picture(curve.get()));

    Image nothing = blank(12, 12);
    EXPECT_EQ(1, gdImageBezierCurve(nothing.get(), 1, 1, 1, 1, 5, 9, 7, 0, 10, 10));
    EXPECT_EQ(0, inkedColumns(nothing.get()));
}
