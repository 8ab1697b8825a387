// zorPicturePlacement: where a picture lies in its object area, decided once
// for every output. From the area's size, the mapping option, the
// picture's own size and the object content offset it gives the box the
// picture is drawn in, whether what falls outside the area is cut off, and
// how often a replicated picture repeats across and down. Boxes are in the
// area's units, measured from the area's origin along the area's own X and
// Y axes (before the area is turned on its page); boxOnPage turns one onto
// the page's axes. The PDF, raster and AFP writers draw this answer rather
// than reading the mapping option themselves.
#ifndef ZORPICTUREPLACEMENT_H
#define ZORPICTUREPLACEMENT_H

#include <cstdint>

class zorPicturePlacement {
public:
    // Mapping options of a data object in its object area.
    enum Mapping : unsigned char {
        POSITION = 0x00,          // own size at the content offset
        POSITION_AND_TRIM = 0x10, // own size at the content offset, cut to the area
        SCALE_TO_FIT = 0x20,      // as large as fits keeping its shape, centred
        CENTER_AND_TRIM = 0x30,   // own size, centred, cut to the area
        REPLICATE_AND_TRIM = 0x50, // own size, repeated from the area's origin, cut to the area
        SCALE_TO_FILL = 0x60      // stretched over the whole area
    };

    struct Box {
        double x = 0, y = 0, width = 0, height = 0;
    };

    // areaWidth x areaHeight: the object area; pictureWidth x
    // pictureHeight: the picture at its own size (its pels at its own
    // resolution), in the same units; offsetX, offsetY: the object content
    // offset, which the positioning mappings honour. Options that are not
    // one of the above (migration mappings, values the input left unknown)
    // fill the area.
    zorPicturePlacement(unsigned char mapping, double areaWidth, double areaHeight, double pictureWidth,
                        double pictureHeight, double offsetX = 0, double offsetY = 0);

    // The picture's box; for a replicated picture the first tile's.
    const Box& picture() const { return box; }
    // Only what lies inside the area (0, 0, areaWidth, areaHeight) shows.
    bool clipsToArea() const { return clip; }
    const Box& area() const { return areaBox; }
    // The pictures drawn across and down: 1 x 1 but for a replicated
    // picture, whose last column and row may be cut by the area.
    int64_t columns() const { return across; }
    int64_t rows() const { return down; }
    bool replicates() const { return mapping == REPLICATE_AND_TRIM; }
    // The box of the tile in the given column and row.
    Box tile(int64_t column, int64_t row) const;
    // True when the picture keeps its own size (it is not scaled).
    bool keepsOwnSize() const;

    // A box of an area (in area units along the area's axes) on the page:
    // the area covers `onPage` (left, top, width, height on a page whose y
    // grows downwards) and its X axis is turned clockwise by `turn` degrees
    // (0, 90, 180 or 270; others count as 0).
    static Box boxOnPage(const Box& local, const Box& onPage, int turn);

private:
    unsigned char mapping;
    Box areaBox;
    Box box;
    bool clip = false;
    int64_t across = 1, down = 1;
};

#endif
