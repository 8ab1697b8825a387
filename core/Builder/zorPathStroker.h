// zorPathStroker: the pieces a stroked path covers, for outputs that paint
// areas rather than stroke paths (raster output): each dash of the path's
// pattern, its line ends and its corners, as small convex outlines whose
// union is the stroke.
#ifndef ZORPATHSTROKER_H
#define ZORPATHSTROKER_H

#include <cstddef>
#include <vector>

#include "zorFloatPoint.h"
#include "zorStrokeStyle.h"

namespace zorPathStroker {

// The convex outlines covering the stroke of the polylines (open[i] says
// whether polyline i is left open; a closed one joins its last point to its
// first) with a pen of width (the units of the points; below 1 a line of
// width 1, the thinnest one drawn) and the style's dashes, ends and
// corners, the pen's shape the style's. At most maxPieces outlines: a pattern finer than that is drawn
// solid, so that the cost of a path stays that of its points.
std::vector<std::vector<_zorFloatPoint>> strokeOutlines(const std::vector<std::vector<_zorFloatPoint>>& lines,
                                                        const std::vector<bool>& open, float width,
                                                        const zorStrokeStyle& style, size_t maxPieces);

} // namespace zorPathStroker

#endif
