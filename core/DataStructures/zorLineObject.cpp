/*
 * Builds line objects in two forms and hands them to a visitor for output. A rule is described by
 * start, width, length and direction; a GOCA line by its two end points, a line type and colour
 * mixing. The dash pattern is held by shared pointer, so several segments can use one array
 * without copying it.
 */
#include "zorLineObject.h"

#include <cstring>
#include "zorVisitor.h"

zorLineObject::zorLineObject()
    : zorGraphicObject(0, 0), width(0), length(0), iLine(false), negative(false),
      lineType(LT_PTOCA_RULE), lineTo{0, 0}, widthMultiplier(0), consecutive(false),
      gocaLine(false), lineRemoved(false), dashStartPos(0)
{
}

zorLineObject::zorLineObject(_zorFloatPoint start, float aWidth, float aLength, long color,
                             bool iDirection)
    : zorLineObject()
{
    setAbsolutePos(start);
    width = aWidth;
    length = aLength;
    iLine = iDirection;
    setForeColor(color);
}

zorLineObject::zorLineObject(_zorFloatPoint from, _zorFloatPoint to, LineType type, float aWidth,
                             long color, ColorMixType fgMix, ColorMixType bgMix)
    : zorLineObject()
{
    // The length stays 0 for this form; the extent is given by the start position and lineTo.
    setAbsolutePos(from);
    lineTo = to;
    lineType = type;
    width = aWidth;
    setForeColor(color);
    setForeMix(fgMix);
    setBkgMix(bgMix);
    gocaLine = true;
}

zorLineObject::~zorLineObject() = default;

void zorLineObject::setDashArray(const double* dashes, int n)
{
    if (dashes == nullptr || n < 1) {
        dashArray.reset();
        return;
    }
    // A new array is filled rather than the old one changed, because other segments may share the
    // old one.
    auto copy = std::make_shared<std::vector<float>>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        (*copy)[static_cast<size_t>(i)] = static_cast<float>(dashes[i]);
    dashArray = std::move(copy);
}

void zorLineObject::setDashPattern(std::shared_ptr<const std::vector<float>> pattern)
{
    if (pattern != nullptr && pattern->empty())
        pattern.reset();
    dashArray = std::move(pattern);
}

int zorLineObject::getDashSpec(int type, float* out)
{
    struct Spec {
        int count;
        float values[6];
    };
    static const Spec kSpecs[] = {
        {0, {0}},                  // 0 default (solid)
        {2, {0, 2}},               // 1 dotted
        {2, {3, 3}},               // 2 short dashed
        {4, {6, 4, 0, 4}},         // 3 dash dot
        {4, {0, 3, 0, 7}},         // 4 double dotted
        {2, {8, 3}},               // 5 long dashed
        {6, {6, 3, 0, 3, 0, 3}},   // 6 dash double dot
    };
    // The range test keeps the table index valid. Type 3 copies 6, 4, 0, 4 and returns 4; at a
    // line width of 2 those entries stand for 12, 8, 0 and 8.
    if (type < 1 || type > 6 || out == nullptr)
        return 0;
    const Spec& s = kSpecs[type];
    for (int i = 0; i < s.count; ++i)
        out[i] = s.values[i];
    return s.count;
}

void zorLineObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeLineObject(this);
}
