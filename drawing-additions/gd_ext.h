// gd_ext: shapes the GD graphics library does not draw itself: rounded
// rectangles, the ten GOCA marker symbols and sampled cubic Bezier curves.
#ifndef GD_EXT_H
#define GD_EXT_H

#include <gd.h>

// Corners are swapped into order first; rx and ry are the corner radii.
void gdImageRoundedRectangle(gdImagePtr image, int x1, int y1, int x2, int y2, int rx, int ry, int colour);
// GOCA marker symbols 1 to 10 centred at (x, y) in a width x height cell;
// any other symbol draws nothing.
void gdImageMarker(gdImagePtr image, int symbol, int x, int y, int width, int height, int colour);
// count points of the curve, joined by lines; the number of points sampled
// (nothing is drawn for a count of 1 or less).
int gdImageBezierCurve(gdImagePtr image, int count, int colour, float x0, float y0, float x1, float y1, float x2,
                       float y2, float x3, float y3);

#endif
