/*
 * Composes shapes from GD's own line, arc, polygon and rectangle calls. Each function works alone
 * and keeps nothing between calls. The rectangle and marker return at once on a null image, while
 * the curve still answers its point count. Fractional positions are cut to whole pixels only when
 * handed to GD.
 */
#include "gd_ext.h"

#include <utility>

void gdImageRoundedRectangle(gdImagePtr image, int x1, int y1, int x2, int y2, int rx, int ry, int colour)
{
    if (image == nullptr)
        return;
    // The insets below add the radii to x1 and y1 and take them from x2 and y2, so the corners
    // must be in order.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // Edges and quarter arcs clockwise from the top edge; GD counts arc
    // angles clockwise from the positive x axis.
    gdImageLine(image, x1 + rx, y1, x2 - rx, y1, colour);
    // GD takes an arc's centre and full width and height, hence the doubled radii: with x2 = 100
    // and rx = 10 the centre is 90 and the arc reaches 100, where the right edge runs.
    gdImageArc(image, x2 - rx, y1 + ry, 2 * rx, 2 * ry, 270, 360, colour);
    gdImageLine(image, x2, y1 + ry, x2, y2 - ry, colour);
    gdImageArc(image, x2 - rx, y2 - ry, 2 * rx, 2 * ry, 0, 90, colour);
    gdImageLine(image, x1 + rx, y2, x2 - rx, y2, colour);
    gdImageArc(image, x1 + rx, y2 - ry, 2 * rx, 2 * ry, 90, 180, colour);
    gdImageLine(image, x1, y1 + ry, x1, y2 - ry, colour);
    gdImageArc(image, x1 + rx, y1 + ry, 2 * rx, 2 * ry, 180, 270, colour);
}

void gdImageMarker(gdImagePtr image, int symbol, int x, int y, int width, int height, int colour)
{
    if (image == nullptr)
        return;
    // Halved as floats so an odd size keeps its half: x = 10 and width = 5 give left 7 and right
    // 12.
    const float hw = width / 2.0f;
    const float hh = height / 2.0f;
    const int left = static_cast<int>(x - hw);
    const int top = static_cast<int>(y - hh);
    const int right = static_cast<int>(x + hw);
    const int bottom = static_cast<int>(y + hh);
    gdPoint diamond[4] = {{x, top}, {right, y}, {x, bottom}, {left, y}};
    auto diagonals = [&] {
        gdImageLine(image, left, top, right, bottom, colour);
        gdImageLine(image, right, top, left, bottom, colour);
    };
    switch (symbol) {
    case 1:
        diagonals();
        break;
    case 2:
        gdImageLine(image, x, top, x, bottom, colour);
        gdImageLine(image, left, y, right, y, colour);
        break;
    case 3:
        gdImagePolygon(image, diamond, 4, colour);
        break;
    case 4:
        gdImageRectangle(image, left, top, right, bottom, colour);
        break;
    case 5:
        diagonals();
        gdImageLine(image, x, top, x, bottom, colour);
        break;
    case 6:
        diagonals();
        gdImageLine(image, x, top, x, bottom, colour);
        gdImageLine(image, left, y, right, y, colour);
        break;
    case 7:
        gdImageFilledPolygon(image, diamond, 4, colour);
        break;
    case 8:
        gdImageFilledRectangle(image, left, top, right, bottom, colour);
        break;
    case 9:
        // The dot is half the cell across.
        gdImageFilledArc(image, x, y, static_cast<int>(hw), static_cast<int>(hh), 0, 360, colour, gdArc);
        break;
    case 10:
        gdImageArc(image, x, y, width, height, 0, 360, colour);
        break;
    default:
        break;
    }
}

int gdImageBezierCurve(gdImagePtr image, int count, int colour, float x0, float y0, float x1, float y1, float x2,
                       float y2, float x3, float y3)
{
    // Returning here also keeps the division by count - 1 from meeting zero.
    if (count <= 1)
        return count < 0 ? 0 : count;
    // Polynomial coefficients of the curve: x values 0, 0, 10, 10 give cx = 0, bx = 30, ax = -20,
    // and so 5 at t = 0.5.
    const float cx = 3 * (x1 - x0), bx = 3 * (x2 - x1) - cx, ax = x3 - x0 - cx - bx;
    const float cy = 3 * (y1 - y0), by = 3 * (y2 - y1) - cy, ay = y3 - y0 - cy - by;
    const float step = 1.0f / static_cast<float>(count - 1);
    float px = 0, py = 0;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * step;
        const float qx = ((ax * t + bx) * t + cx) * t + x0;
        const float qy = ((ay * t + by) * t + cy) * t + y0;
        // The first point has no predecessor, so it only sets the start of the first line.
        if (i > 0 && image != nullptr)
            gdImageLine(image, static_cast<int>(px), static_cast<int>(py), static_cast<int>(qx),
                        static_cast<int>(qy), colour);
        px = qx;
        py = qy;
    }
    return count;
}
