// Content operators of the graphics state, colour and path construction,
// blend modes, separation colour spaces and output intents. Each operator
// formats one short line into the document's format buffer and appends it
// to the current content target: no allocation per operator.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

// Indexed by the blend mode code itself, so the order is the meaning: 0 is Normal, 1 Multiply, 15
// Luminosity. zpdf_setBlendMode refuses codes above 15, which keeps the lookup in
// zpdfWriteBlendModes inside the table.
const char* const blendModeArr[16] = {
    "Normal",    "Multiply",   "Screen", "Overlay",    "Darken", "Lighten",
    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",       "Saturation", "Color",  "Luminosity"};

// Degrees to radians with the library's constant, in single precision.
float singleRadians(float degrees)
{
    // The product is formed in double and rounded once, so 90 degrees gives the float nearest to
    // half of pi.
    return static_cast<float>(degrees * 0.017453292522222223);
}

double d(float v)
{
    return static_cast<double>(v);
}

// The built-in ICC profiles by kind. Black-point compensation is the colour
// engine's choice when it renders, not part of the profile's data, so both
// sRGB kinds hand out the same published profile under their own names.
struct Profile {
    // Null for a kind that has no profile; zpdf_color_getProfileBuffer answers -2 for such an
    // entry.
    const unsigned char* data;
    long length;
    const char* name;
    int components;
};
// Indexed by kind. The callers admit only 1 and 2, and the empty entry at 0 lets the kind serve as
// the index without an offset.
const Profile profiles[4] = {
    {nullptr, 0, nullptr, 0},
    {zpdfSRGBProfile, zpdfSRGBProfileLength, "sRGB IEC61966-2-1 noBPC", 3},
    {zpdfSRGBProfile, zpdfSRGBProfileLength, "sRGB IEC61966-2-1 withBPC", 3},
    {nullptr, 0, nullptr, 0},
};

// Indexed by plane, as are the two tables below; the three must stay in the same order.
const char* const colorantNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};
// Type 4 functions leaving the tint in the plane's CMYK component.
const char* const tintFunctions[4] = {
    "{ 0 0 add 0 0 add 0 0 add }",
    "{ 0 0 add exch 0 0 add 0 0 add }",
    "{ 0 0 add exch 0 0 add exch 0 0 add }",
    "{ 0 0 add exch 0 0 add exch 0 0 add exch }",
};
// Four pairs for the four results of the function, with every component but the plane's own held
// at zero. For plane 1 the function turns the stack from t into t 0, then 0 t, then 0 t 0 0, which
// is magenta alone.
const char* const tintRanges[4] = {
    "0.0 1.0 0.0 0.0 0.0 0.0 0.0 0.0",
    "0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 0.0 0.0 1.0",
};

// A point of the path being built, while a paint box is collected.
void pathPoint(_zpdf_doc* doc, float x, float y)
{
    // A coordinate that is not finite is left out, since one NaN or infinity would spoil the box
    // for all later points.
    if (doc == nullptr || doc->paintBoxCollecting == 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The flag, not the values, tells an empty box from one lying at the origin; the first point
    // makes a box of no size.
    if (doc->pathBoxSet == 0) {
        doc->pathBox[0] = doc->pathBox[2] = x;
        doc->pathBox[1] = doc->pathBox[3] = y;
        doc->pathBoxSet = 1;
        return;
    }
    // The order is left, bottom, right, top: the first two only shrink and the last two only grow.
    doc->pathBox[0] = std::min(doc->pathBox[0], x);
    doc->pathBox[1] = std::min(doc->pathBox[1], y);
    doc->pathBox[2] = std::max(doc->pathBox[2], x);
    doc->pathBox[3] = std::max(doc->pathBox[3], y);
}

// The path is painted: its box joins the paint box. A path that clips or
// is dropped paints nothing.
void paintPath(_zpdf_doc* doc, bool painted)
{
    if (doc == nullptr)
        return;
    // A path without a usable point has no box, and joining the stale one would widen the result.
    if (painted && doc->paintBoxCollecting != 0 && doc->pathBoxSet != 0) {
        if (doc->paintBoxSet == 0) {
            // The first painted path is copied, later ones are united with it: 0 0 10 10 and then
            // 5 5 20 8 give 0 0 20 10. The boxes hold path points only, so the line width of a
            // stroke is not added.
            std::copy(doc->pathBox, doc->pathBox + 4, doc->paintBox);
            doc->paintBoxSet = 1;
        } else {
            doc->paintBox[0] = std::min(doc->paintBox[0], doc->pathBox[0]);
            doc->paintBox[1] = std::min(doc->paintBox[1], doc->pathBox[1]);
            doc->paintBox[2] = std::max(doc->paintBox[2], doc->pathBox[2]);
            doc->paintBox[3] = std::max(doc->paintBox[3], doc->pathBox[3]);
        }
    }
    // Cleared whether or not the path was painted, so the next path starts with no points of this
    // one.
    doc->pathBoxSet = 0;
}

// One segment of at most 90 degrees around the origin-centred middle angle
// m, half-width h; start 1 moves to its start, -1 draws a line to it, 0
// continues from the previous segment.
void arcSmall(_zpdf_doc* doc, float x, float y, float r, float m, float h, int direction, int start)
{
    // The segment is first built around the x axis, from -h to h, and s mirrors it for a clockwise
    // arc. h carries the sign of the step, so the angle below takes its absolute value and leaves
    // the direction to s alone.
    const float s = direction == -1 ? -1.0f : 1.0f;
    const float theta = static_cast<float>(std::fabs(d(h)) * 3.141592654 / 180.0);
    const float c = static_cast<float>(std::cos(d(theta)));
    const float n = static_cast<float>(std::sin(d(theta)));
    // The start point lies at half the angle below the axis, or above it when clockwise; turning
    // by m brings it into place.
    float sx = r * c, sy = -s * r * n;
    _zpdf_rotate_xyCoordinate(&sx, &sy, m);
    if (start == 1)
        zpdf_rawMoveto(doc, x + sx, y + sy);
    else if (start == -1)
        zpdf_rawLineto(doc, x + sx, y + sy);
    // These control points make the curve touch the circle at both ends and at its middle. For a
    // quarter turn c and n are 0.7071, giving x1 = 1.0976 r and y1 = -0.3166 r; turned by 45
    // degrees that is r, 0.552 r, the usual control point of a quarter circle.
    float x1 = static_cast<float>(d(r) * (4.0 - d(c)) / 3.0);
    float y1 = static_cast<float>(d(s) * d(r) * (1.0 - d(c)) * (d(c) - 3.0) / (3.0 * d(n)));
    if (n == 0.0f)
        y1 = 0.0f; // a segment of no width has its control points on its ends
    // The second control point and the end mirror the first control point and the start across the
    // axis. They must be taken before the rotations below overwrite x1 and y1.
    float x2 = x1, y2 = -y1;
    float x3 = r * c, y3 = s * r * n;
    _zpdf_rotate_xyCoordinate(&x1, &y1, m);
    _zpdf_rotate_xyCoordinate(&x2, &y2, m);
    _zpdf_rotate_xyCoordinate(&x3, &y3, m);
    zpdf_rawCurveto(doc, x + x1, y + y1, x + x2, y + y2, x + x3, y + y3);
}

} // namespace

// Null when the current page is not an initialised one. The document itself is dereferenced, so it
// must not be null.
_zpdf_page_info* zpdfCurrentPageInfo(_zpdf_doc* doc)
{
    return zpdfInitialisedPage(doc, doc->currentPage) != nullptr ? zpdfPage(doc, doc->currentPage)
                                                                 : nullptr;
}

// Keeps a list free of duplicates, in order of first use: adding 3 to 1, 3 changes nothing and
// still returns true. False means only that no node could be allocated.
bool zpdfAddIndexOnce(_zpdf_index_node** list, int value)
{
    // Walking the links instead of the nodes lets an empty list and the end of a long one be
    // filled by the same assignment.
    _zpdf_index_node** link = list;
    for (; *link != nullptr; link = &(*link)->next)
        if ((*link)->index == value)
            return true;
    // The zeroed memory leaves next null, which ends the list once the node is linked.
    _zpdf_index_node* node = static_cast<_zpdf_index_node*>(std::calloc(1, sizeof(_zpdf_index_node)));
    _zpdf_malloc_check(node);
    if (node == nullptr)
        return false;
    node->index = value;
    *link = node;
    return true;
}

extern "C" {

// ---------------------------------------------------------- graphics state

void zpdf_gsave(_zpdf_doc* doc)
{
    // The leading line feed keeps the operator apart from whatever the content ended with.
    zpdfContentWrite(doc, "\nq\n", 3);
}

// Only the viewer's state is restored. The document's own tracking, such as the current point and
// the pen flag, stays as it is, which is why zpdf_endPen clears the flag itself.
void zpdf_grestore(_zpdf_doc* doc)
{
    zpdfContentWrite(doc, "Q\n", 2);
}

// Starts a fresh collection and drops whatever an earlier one had gathered, so collections do not
// nest.
void zpdf_beginPaintBox(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    doc->paintBoxCollecting = 1;
    doc->paintBoxSet = 0;
    doc->pathBoxSet = 0;
}

// Returns 1 and fills box when something was painted since zpdf_beginPaintBox. Otherwise it
// returns 0 and leaves box untouched. Collecting ends in both cases, and box may be null when only
// the answer matters.
int zpdf_endPaintBox(_zpdf_doc* doc, float box[4])
{
    if (doc == nullptr)
        return 0;
    // Taken before the flags are cleared below.
    const int set = doc->paintBoxCollecting != 0 && doc->paintBoxSet != 0;
    if (set != 0 && box != nullptr)
        for (int i = 0; i < 4; ++i)
            box[i] = doc->paintBox[i];
    doc->paintBoxCollecting = 0;
    doc->paintBoxSet = 0;
    doc->pathBoxSet = 0;
    return set;
}

void zpdf_setgrayFill(_zpdf_doc* doc, float gray)
{
    // Widened to double because zpdfContentReals takes an array of doubles; the count passed with
    // it must match the array.
    const double v[] = {d(gray)};
    zpdfContentReals(doc, v, 1, 4, "g");
}

void zpdf_setgrayStroke(_zpdf_doc* doc, float gray)
{
    const double v[] = {d(gray)};
    zpdfContentReals(doc, v, 1, 4, "G");
}

// PDF keeps the fill and the stroke colour apart, so setting both takes two operators; the RGB and
// CMYK setters do the same.
void zpdf_setgray(_zpdf_doc* doc, float gray)
{
    zpdf_setgrayFill(doc, gray);
    zpdf_setgrayStroke(doc, gray);
}

void zpdf_setrgbcolorFill(_zpdf_doc* doc, float red, float green, float blue)
{
    const double v[] = {d(red), d(green), d(blue)};
    zpdfContentReals(doc, v, 3, 4, "rg");
}

void zpdf_setrgbcolorStroke(_zpdf_doc* doc, float red, float green, float blue)
{
    const double v[] = {d(red), d(green), d(blue)};
    zpdfContentReals(doc, v, 3, 4, "RG");
}

void zpdf_setrgbcolor(_zpdf_doc* doc, float red, float green, float blue)
{
    zpdf_setrgbcolorFill(doc, red, green, blue);
    zpdf_setrgbcolorStroke(doc, red, green, blue);
}

void zpdf_setcmykcolorFill(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black)
{
    const double v[] = {d(cyan), d(magenta), d(yellow), d(black)};
    zpdfContentReals(doc, v, 4, 4, "k");
}

void zpdf_setcmykcolorStroke(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black)
{
    const double v[] = {d(cyan), d(magenta), d(yellow), d(black)};
    zpdfContentReals(doc, v, 4, 4, "K");
}

void zpdf_setcmykcolor(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black)
{
    zpdf_setcmykcolorFill(doc, cyan, magenta, yellow, black);
    zpdf_setcmykcolorStroke(doc, cyan, magenta, yellow, black);
}

// The text holds both the array and the phase: "[3 2] 0" is written as "[3 2] 0 d". Nothing checks
// it, so the caller must supply that form.
void zpdf_setdash(_zpdf_doc* doc, const char* dash)
{
    // Written as it comes: a long pattern outgrows the line buffer.
    if (doc == nullptr || dash == nullptr)
        return;
    zpdfContentWrite(doc, dash, std::strlen(dash));
    zpdfContentWrite(doc, " d\n", 3);
}

// An empty dash array with phase 0 is PDF's solid line.
void zpdf_nodash(_zpdf_doc* doc)
{
    zpdf_setdash(doc, "[] 0");
}

// Stroke adjustment is a graphics-state parameter of its own; the content
// stream carries nothing for it.
void zpdf_setstrokeadjust(_zpdf_doc*, int) {}

void zpdf_setflat(_zpdf_doc* doc, int flatness)
{
    zpdfContentPrintf(doc, "%d i\n", flatness);
}

// Written unchecked, like the flatness and the cap; the operators for join and cap know the values
// 0, 1 and 2.
void zpdf_setlinejoin(_zpdf_doc* doc, int join)
{
    zpdfContentPrintf(doc, "%d j\n", join);
}

void zpdf_setlinecap(_zpdf_doc* doc, int cap)
{
    zpdfContentPrintf(doc, "%d J\n", cap);
}

void zpdf_setmiterlimit(_zpdf_doc* doc, float limit)
{
    const double v[] = {d(limit)};
    zpdfContentReals(doc, v, 1, 4, "M");
}

void zpdf_setlinewidth(_zpdf_doc* doc, float width)
{
    const double v[] = {d(width)};
    zpdfContentReals(doc, v, 1, 4, "w");
}

// The cm operator multiplies onto the matrix in force, so calls add up until the enclosing
// zpdf_grestore. The fourth number is called dd because d is the conversion helper used in the
// body.
void zpdf_rawConcat(_zpdf_doc* doc, float a, float b, float c, float dd, float e, float f)
{
    const double v[] = {d(a), d(b), d(c), d(dd), d(e), d(f)};
    zpdfContentReals(doc, v, 6, 4, "cm");
}

// Only e and f are positions and need converting to points; the other four are plain factors.
void zpdf_concat(_zpdf_doc* doc, float a, float b, float c, float dd, float e, float f)
{
    zpdf_rawConcat(doc, a, b, c, dd, x_Domain2Points(doc, e), y_Domain2Points(doc, f));
}

void zpdf_rotate(_zpdf_doc* doc, float degrees)
{
    const float t = singleRadians(degrees);
    const float c = static_cast<float>(std::cos(d(t)));
    const float s = static_cast<float>(std::sin(d(t)));
    // A positive angle turns counter-clockwise about the current origin: 90 degrees gives about 0
    // 1 -1 0.
    zpdf_rawConcat(doc, c, s, -s, c, 0, 0);
}

void zpdf_rawTranslate(_zpdf_doc* doc, float tx, float ty)
{
    zpdf_rawConcat(doc, 1, 0, 0, 1, tx, ty);
}

void zpdf_translate(_zpdf_doc* doc, float x, float y)
{
    zpdf_rawTranslate(doc, x_Domain2Points(doc, x), y_Domain2Points(doc, y));
}

void zpdf_scale(_zpdf_doc* doc, float sx, float sy)
{
    zpdf_rawConcat(doc, sx, 0, 0, sy, 0, 0);
}

// The position in the document's table, or -1. The same index forms the resource name and is what
// a page records as its reference.
int _zpdf_getBlendModeIdx(_zpdf_doc* doc, int code)
{
    if (doc == nullptr)
        return -1;
    for (int i = 0; i < doc->blendModeCount; ++i)
        if (doc->blendModes[i].code == code)
            return i;
    return -1;
}

// Each mode gets one table entry per document, made on first use; the page then records the entry
// and the content selects it by name. A refused call writes no operator.
void zpdf_setBlendMode(_zpdf_doc* doc, unsigned code)
{
    if (doc == nullptr)
        return;
    // The code is unsigned, so a negative argument arrives as a huge value and is refused here
    // too; the later casts to int therefore cannot overflow.
    if (code > 15) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid BlendMode: %u.", code);
        return;
    }
    int index = _zpdf_getBlendModeIdx(doc, static_cast<int>(code));
    if (index < 0) {
        // Tested only for a mode not seen before: modes already in a full table remain usable.
        if (doc->blendModeCount >= doc->maxBlendModes) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "Too many Blend Modes in this PDF.Maximum is %d",
                       doc->maxBlendModes);
            return;
        }
        index = doc->blendModeCount++;
        _zpdf_blend_mode& entry = doc->blendModes[index];
        // Zero until zpdfNumberGraphics hands out the numbers when the document is written.
        entry.objectNumber = 0;
        entry.code = static_cast<int>(code);
        // The name follows from the index, so the third distinct mode of a document is GS2.
        std::snprintf(entry.name, sizeof entry.name, "GS%d", index);
    }
    // The name in the gs operator is looked up in the page's resources, so the page has to list
    // the entry; repeated use on one page lists it once.
    if (_zpdf_page_info* page = zpdfCurrentPageInfo(doc))
        zpdfAddIndexOnce(&page->extGStateRefs, index);
    // Blend modes belong to the transparency features that came with PDF 1.4.
    zpdf_setPDFLevel(doc, 1, 4);
    zpdfContentPrintf(doc, "/%s gs\n", doc->blendModes[index].name);
}

// Both plane and colour space must match; -1 when the pair has no entry.
int _zpdf_getSeparationCSIdx(_zpdf_doc* doc, int plane, int colorSpace)
{
    if (doc == nullptr)
        return -1;
    for (int i = 0; i < doc->separationCount; ++i)
        if (doc->separations[i].plane == plane && doc->separations[i].colorSpace == colorSpace)
            return i;
    return -1;
}

void _zpdf_checkAndCreateSeparationCS(_zpdf_doc* doc, int plane, int colorSpace)
{
    if (doc == nullptr)
        return;
    // A negative plane names no colorant either.
    if (plane < 0 || plane >= 4) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Color Plane passed to _zpdf_checkAndCreateSeparationCS() is invalid");
        return;
    }
    // The one space accepted is 3, which zpdfWriteSeparations writes as DeviceCMYK; the tint
    // functions yield four components to fit it.
    if (colorSpace != 3) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Color space value passed to _zpdf_checkAndCreateSeparationCS() is invalid. Value is %d",
                   colorSpace);
        return;
    }
    // An existing entry counts as done, and is looked for before the limit so that a full table
    // raises no error for it.
    if (_zpdf_getSeparationCSIdx(doc, plane, colorSpace) >= 0)
        return;
    if (doc->separationCount >= doc->maxSeparations) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many Separation color spaces in this PDF.Maximum is %d",
                   doc->maxSeparations);
        return;
    }
    // The entry gets its object numbers later, from zpdfNumberGraphics.
    _zpdf_separation& entry = doc->separations[doc->separationCount++];
    entry = _zpdf_separation{0, plane, colorSpace, 0};
}

// ---------------------------------------------------- profiles and intents

long zpdf_color_getProfileBuffer(_zpdf_doc* doc, int kind, const unsigned char** buffer)
{
    // -1 stands for a bad argument and -2, below, for a kind without data; in both cases the
    // caller's buffer pointer is left alone.
    if (doc == nullptr || buffer == nullptr || (kind != 1 && kind != 2))
        return -1;
    if (profiles[kind].data == nullptr || profiles[kind].length == 0)
        return -2;
    *buffer = profiles[kind].data;
    // The caller receives a pointer to the library's own bytes, not a copy, and must not free it.
    return profiles[kind].length;
}

const char* zpdf_color_getProfileName(_zpdf_doc* doc, int kind)
{
    if (doc == nullptr || (kind != 1 && kind != 2))
        return nullptr;
    return profiles[kind].name;
}

int zpdf_color_getProfileComponentCount(_zpdf_doc* doc, int kind)
{
    if (doc == nullptr || (kind != 1 && kind != 2))
        return 0;
    return profiles[kind].components;
}

// Appends an intent, in call order and without looking for an equal one. Returns 1, or -1 for a
// bad argument or when no node can be allocated.
int zpdf_addOutputIntent(_zpdf_doc* doc, int kind, const char* subtype)
{
    if (doc == nullptr || subtype == nullptr || (kind != 1 && kind != 2))
        return -1;
    _zpdf_output_intent* node = static_cast<_zpdf_output_intent*>(std::calloc(1, sizeof(_zpdf_output_intent)));
    _zpdf_malloc_check(node);
    if (node == nullptr)
        return -1;
    node->kind = kind;
    // An empty subtype is accepted and leaves the field null from calloc.
    if (subtype[0] != '\0')
        node->subtype = zpdfCopy(subtype);
    if (profiles[kind].name != nullptr && profiles[kind].name[0] != '\0')
        node->identifier = zpdfCopy(profiles[kind].name);
    // A null tail means an empty list, so head and tail must be set and cleared together, as
    // zpdfFreeGraphics does.
    if (doc->outputIntentsTail != nullptr)
        doc->outputIntentsTail->next = node;
    else
        doc->outputIntentsHead = node;
    doc->outputIntentsTail = node;
    return 1;
}

// ------------------------------------------------------------------ paths

namespace {

// A path point as written: page space, or the pen's space under a pen.
struct PenPoint {
    double x, y;
};

PenPoint penPoint(const _zpdf_doc* doc, float x, float y)
{
    if (doc->penSet == 0)
        return PenPoint{d(x), d(y)};
    // The pen's matrix has no offset, so four numbers undo it. With a pen of 2 0 0 1 the inverse
    // is 0.5 0 0 1: the point 10, 5 is written as 5, 5 and the pen's matrix brings it back to 10,
    // 5.
    const double* m = doc->penInverse;
    return PenPoint{m[0] * x + m[2] * y, m[1] * x + m[3] * y};
}

// Points under a pen keep more places: the pen's matrix multiplies what
// rounding leaves of them back into page space.
int pointDecimals(const _zpdf_doc* doc) { return doc->penSet != 0 ? 4 : 3; }

} // namespace

// Puts a matrix in force that shapes the stroke while the path keeps its place, because each point
// is written through the inverse. Returns 1 when the pen is open, and zpdf_endPen must then follow
// once the path is painted. Returns 0, with nothing written, when a pen is already open or the
// matrix cannot be used.
int zpdf_beginPen(_zpdf_doc* doc, double a, double b, double c, double dd)
{
    if (doc == nullptr || doc->penSet != 0)
        return 0;
    const double det = a * dd - b * c;
    // A matrix such as 1 2 2 4 has determinant 0 and flattens the plane onto a line, so no inverse
    // exists; a tiny determinant would blow the inverse up.
    if (!std::isfinite(det) || std::fabs(det) < 1e-9 || !std::isfinite(a) || !std::isfinite(b) ||
        !std::isfinite(c) || !std::isfinite(dd))
        return 0;
    // Saves the state so that the restore in zpdf_endPen takes the pen's matrix off again.
    zpdf_gsave(doc);
    const double v[] = {a, b, c, dd, 0, 0};
    // Six places instead of the usual four, since an error in the matrix scales with every
    // coordinate drawn through it.
    zpdfContentReals(doc, v, 6, 6, "cm");
    doc->penInverse[0] = dd / det;
    doc->penInverse[1] = -b / det;
    doc->penInverse[2] = -c / det;
    doc->penInverse[3] = a / det;
    doc->penSet = 1;
    return 1;
}

void zpdf_endPen(_zpdf_doc* doc)
{
    // Without an open pen nothing may be written: a lone Q would undo a save made by someone else.
    if (doc == nullptr || doc->penSet == 0)
        return;
    doc->penSet = 0;
    zpdf_grestore(doc);
}

void zpdf_rawMoveto(_zpdf_doc* doc, float x, float y)
{
    if (doc == nullptr)
        return;
    // The tracked point stays in page space even under a pen; only the written numbers go through
    // the inverse.
    doc->currentX = x;
    doc->currentY = y;
    pathPoint(doc, x, y);
    const PenPoint p = penPoint(doc, x, y);
    const double v[] = {p.x, p.y};
    zpdfContentReals(doc, v, 2, pointDecimals(doc), "m");
}

void zpdf_rawRmoveto(_zpdf_doc* doc, float dx, float dy)
{
    // Relative moves are written as absolute ones from the tracked point: from 10, 20 a step of 5,
    // -5 becomes a move to 15, 15.
    if (doc != nullptr)
        zpdf_rawMoveto(doc, doc->currentX + dx, doc->currentY + dy);
}

void zpdf_rawLineto(_zpdf_doc* doc, float x, float y)
{
    if (doc == nullptr)
        return;
    // The start of the line is added too, and before the current point changes: collecting may
    // have begun after the move that set it.
    pathPoint(doc, doc->currentX, doc->currentY);
    doc->currentX = x;
    doc->currentY = y;
    pathPoint(doc, x, y);
    const PenPoint p = penPoint(doc, x, y);
    const double v[] = {p.x, p.y};
    zpdfContentReals(doc, v, 2, pointDecimals(doc), "l");
}

void zpdf_rawRlineto(_zpdf_doc* doc, float dx, float dy)
{
    if (doc != nullptr)
        zpdf_rawLineto(doc, doc->currentX + dx, doc->currentY + dy);
}

void zpdf_rawCurveto(_zpdf_doc* doc, float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (doc == nullptr)
        return;
    if (doc->paintBoxCollecting != 0) {
        // The curve's own extent, by points along it: its control points
        // may lie well outside it.
        const double x0 = doc->currentX, y0 = doc->currentY;
        // Seventeen points, with t = 0 and t = 1 giving the exact ends. At the middle the weights
        // are 1/8, 3/8, 3/8, 1/8, so control points 4 above a level chord lift the curve by only
        // 3. The extent between samples is an approximation.
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
            pathPoint(doc, static_cast<float>(a * x0 + b * x1 + c * x2 + e * x3),
                      static_cast<float>(a * y0 + b * y1 + c * y2 + e * y3));
        }
    }
    // Moved only now, because the sampling above starts from the old current point.
    doc->currentX = x3;
    doc->currentY = y3;
    // Mapping the control points maps the whole curve, since a Bezier curve follows any linear
    // change of its points.
    const PenPoint p1 = penPoint(doc, x1, y1), p2 = penPoint(doc, x2, y2), p3 = penPoint(doc, x3, y3);
    const double v[] = {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y};
    zpdfContentReals(doc, v, 6, pointDecimals(doc), "c");
}

void zpdf_rawRect(_zpdf_doc* doc, float x, float y, float width, float height)
{
    if (doc == nullptr)
        return;
    doc->currentX = x;
    doc->currentY = y;
    pathPoint(doc, x, y);
    // The opposite corner is enough for the box, also with a negative width or height, because
    // pathPoint sorts by minimum and maximum.
    pathPoint(doc, x + width, y + height);
    if (doc->penSet != 0) {
        // Under a pen that turns or shears the box is no box any more: its
        // corners one by one, as re builds them.
        zpdf_rawMoveto(doc, x, y);
        zpdf_rawLineto(doc, x + width, y);
        zpdf_rawLineto(doc, x + width, y + height);
        zpdf_rawLineto(doc, x, y + height);
        zpdf_closepath(doc);
        // The last corner left the tracked point at x, y + height; it goes back to the start, as
        // in the case without a pen.
        doc->currentX = x;
        doc->currentY = y;
        return;
    }
    const double v[] = {d(x), d(y), d(width), d(height)};
    zpdfContentReals(doc, v, 4, 3, "re");
}

void zpdf_rawQuickCircle(_zpdf_doc* doc, float x, float y, float radius)
{
    if (doc == nullptr)
        return;
    // Each half circle is a single curve. Its middle reaches 3/4 of the control height, so 4/3 of
    // the radius makes it pass exactly through the top: radius 3 gives k = 4 and a height of 3.
    // Between those points the shape is only roughly round.
    const float k = 1.3333333f * radius;
    zpdf_rawMoveto(doc, x - radius, y);
    zpdf_rawCurveto(doc, x - radius, y + k, x + radius, y + k, x + radius, y);
    zpdf_rawCurveto(doc, x + radius, y - k, x - radius, y - k, x - radius, y);
    zpdf_closepath(doc);
    // The tracked point becomes the centre, whereas zpdf_rawCircle leaves it at x + r, y.
    doc->currentX = x;
    doc->currentY = y;
}

void _zpdf_rotate_xyCoordinate(float* x, float* y, float degrees)
{
    if (x == nullptr || y == nullptr)
        return;
    const float t = singleRadians(degrees);
    const float c = static_cast<float>(std::cos(d(t)));
    const float s = static_cast<float>(std::sin(d(t)));
    // Both old values are kept first, since the new y still needs the old x.
    const float u = *x, v = *y;
    *x = c * u - s * v;
    *y = s * u + c * v;
}

// Turns counter-clockwise about the corner x, y, which stays fixed. The helper rotates about the
// origin, so the offsets are turned before x and y are added: 100 by 50 at 90 degrees puts the
// corners at offsets 0, 100, then -50, 100, then -50, 0.
void zpdf_rawRectRotated(_zpdf_doc* doc, float x, float y, float width, float height, float degrees)
{
    const float offsets[3][2] = {{width, 0}, {width, height}, {0, height}};
    zpdf_rawMoveto(doc, x, y);
    for (const auto& o : offsets) {
        float u = o[0], v = o[1];
        _zpdf_rotate_xyCoordinate(&u, &v, degrees);
        zpdf_rawLineto(doc, x + u, y + v);
    }
    zpdf_closepath(doc);
}

void zpdf_rawCircle(_zpdf_doc* doc, float x, float y, float r)
{
    // Four quarter curves, with controls at about 4/3 (sqrt(2) - 1) of the radius; a radius of 100
    // gives 55.2.
    const float k = 0.552f * r;
    zpdf_rawMoveto(doc, x + r, y);
    zpdf_rawCurveto(doc, x + r, y + k, x + k, y + r, x, y + r);
    zpdf_rawCurveto(doc, x - k, y + r, x - r, y + k, x - r, y);
    zpdf_rawCurveto(doc, x - r, y - k, x - k, y - r, x, y - r);
    zpdf_rawCurveto(doc, x + k, y - r, x + r, y - k, x + r, y);
    zpdf_closepath(doc);
}

// A non-zero connect begins with a move to the start of the arc, and zero draws a line there from
// the current point. The arc runs clockwise when start is greater than end, and the path is left
// open.
void zpdf_rawArc(_zpdf_doc* doc, int connect, float x, float y, float radius, float start, float end)
{
    if (doc == nullptr)
        return;
    const float sweep = end - start;
    const int direction = start > end ? -1 : 1;
    // A sweep that is not a number, or of more than a thousand turns, would
    // write without end: it is reported and draws nothing.
    if (!std::isfinite(sweep) || std::fabs(sweep) > 360000.0f) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Arc from %g to %g degrees is not drawn", d(start), d(end));
        return;
    }
    // The fewest segments of at most 90 degrees: a sweep of 200 needs 3, of about 66.7 each.
    int n = static_cast<int>(std::ceil(std::fabs(d(sweep)) / 90.0));
    // An arc of no sweep still takes one segment, so its start point is written.
    if (n < 1)
        n = 1;
    while (std::fabs(d(sweep)) / n > 90.0)
        ++n;
    // Step and half step keep the sign of the sweep. From 0 to 180 there are two steps of 90 with
    // middles 45 and 135; from 90 to 0 there is one of -90, whose middle is again 45.
    const float step = sweep / static_cast<float>(n);
    const float h = step * 0.5f;
    float m = start + h;
    for (int j = 0; j < n; ++j) {
        // Only the first segment writes a start; the others go on from the end of the one before.
        arcSmall(doc, x, y, radius, m, h, direction, j == 0 ? (connect != 0 ? 1 : -1) : 0);
        m += step;
    }
}

// Here and in the functions below, positions are converted to points and the raw counterpart does
// the work.
void zpdf_moveto(_zpdf_doc* doc, float x, float y)
{
    zpdf_rawMoveto(doc, x_Domain2Points(doc, x), y_Domain2Points(doc, y));
}

void zpdf_lineto(_zpdf_doc* doc, float x, float y)
{
    zpdf_rawLineto(doc, x_Domain2Points(doc, x), y_Domain2Points(doc, y));
}

void zpdf_rmoveto(_zpdf_doc* doc, float dx, float dy)
{
    zpdf_rawRmoveto(doc, x_Domain2Points(doc, dx), y_Domain2Points(doc, dy));
}

void zpdf_rlineto(_zpdf_doc* doc, float dx, float dy)
{
    zpdf_rawRlineto(doc, x_Domain2Points(doc, dx), y_Domain2Points(doc, dy));
}

void zpdf_curveto(_zpdf_doc* doc, float x1, float y1, float x2, float y2, float x3, float y3)
{
    zpdf_rawCurveto(doc, x_Domain2Points(doc, x1), y_Domain2Points(doc, y1), x_Domain2Points(doc, x2),
                    y_Domain2Points(doc, y2), x_Domain2Points(doc, x3), y_Domain2Points(doc, y3));
}

void zpdf_rect(_zpdf_doc* doc, float x, float y, float width, float height)
{
    const float px = x_Domain2Points(doc, x), py = y_Domain2Points(doc, y);
    // The size is the difference of two converted edges, so a constant offset in the conversion
    // cancels out.
    zpdf_rawRect(doc, px, py, x_Domain2Points(doc, x + width) - px, y_Domain2Points(doc, y + height) - py);
}

void zpdf_rectRotated(_zpdf_doc* doc, float x, float y, float width, float height, float degrees)
{
    const float px = x_Domain2Points(doc, x), py = y_Domain2Points(doc, y);
    zpdf_rawRectRotated(doc, px, py, x_Domain2Points(doc, x + width) - px,
                        y_Domain2Points(doc, y + height) - py, degrees);
}

void zpdf_quickCircle(_zpdf_doc* doc, float x, float y, float radius)
{
    const float px = x_Domain2Points(doc, x);
    // The radius is measured along x alone, which keeps the circle round even if the two axes are
    // scaled differently.
    zpdf_rawQuickCircle(doc, px, y_Domain2Points(doc, y), x_Domain2Points(doc, x + radius) - px);
}

void zpdf_circle(_zpdf_doc* doc, float x, float y, float radius)
{
    const float px = x_Domain2Points(doc, x);
    zpdf_rawCircle(doc, px, y_Domain2Points(doc, y), x_Domain2Points(doc, x + radius) - px);
}

void zpdf_arc(_zpdf_doc* doc, int connect, float x, float y, float radius, float start, float end)
{
    const float px = x_Domain2Points(doc, x);
    zpdf_rawArc(doc, connect, px, y_Domain2Points(doc, y), x_Domain2Points(doc, x + radius) - px, start,
                end);
}

void zpdf_closepath(_zpdf_doc* doc)
{
    zpdfContentWrite(doc, "h\n", 2);
}

void zpdf_stroke(_zpdf_doc* doc)
{
    // Joins the path's box to the paint box and clears it, which every operator that ends a path
    // has to do.
    paintPath(doc, true);
    zpdfContentWrite(doc, "S\n", 2);
}

void zpdf_fill(_zpdf_doc* doc)
{
    paintPath(doc, true);
    zpdfContentWrite(doc, "f\n", 2);
}

void zpdf_eofill(_zpdf_doc* doc)
{
    paintPath(doc, true);
    zpdfContentWrite(doc, "f*\n", 3);
}

void zpdf_fillAndStroke(_zpdf_doc* doc)
{
    paintPath(doc, true);
    zpdfContentWrite(doc, "B\n", 2);
}

void zpdf_eofillAndStroke(_zpdf_doc* doc)
{
    paintPath(doc, true);
    zpdfContentWrite(doc, "B*\n", 3);
}

// The W operator only marks the path for clipping; a call that ends the path, such as
// zpdf_newpath, must follow for it to take effect.
void zpdf_clip(_zpdf_doc* doc)
{
    paintPath(doc, false);
    zpdfContentWrite(doc, "W\n", 2);
}

void zpdf_eoclip(_zpdf_doc* doc)
{
    paintPath(doc, false);
    zpdfContentWrite(doc, "W*\n", 3);
}

void zpdf_newpath(_zpdf_doc* doc)
{
    paintPath(doc, false);
    zpdfContentWrite(doc, "n\n", 2);
}

} // extern "C"

// ------------------------------------------------------------- the writer

void zpdfNumberGraphics(_zpdf_doc* doc, int* next)
{
    // Has to run before the writers below, which use the stored numbers. With next at 10, two
    // blend modes take 10 and 11, and one separation takes 12 for its function and 13 for its
    // colour space, leaving 14.
    for (int i = 0; i < doc->blendModeCount; ++i)
        doc->blendModes[i].objectNumber = (*next)++;
    for (int i = 0; i < doc->separationCount; ++i) {
        _zpdf_separation& s = doc->separations[i];
        // zpdfWriteSeparations skips under the same condition; the two must agree, or a number
        // would be given out with no object behind it.
        if (s.colorSpace == 1)
            continue;
        s.functionObject = (*next)++;
        s.objectNumber = (*next)++;
    }
}

int zpdfWriteBlendModes(_zpdf_doc* doc)
{
    for (int i = 0; i < doc->blendModeCount; ++i) {
        const _zpdf_blend_mode& b = doc->blendModes[i];
        _zpdf_FillAndWriteIndirectObjectBegin(doc, b.objectNumber);
        _zpdf_pdfWrite(doc, "<<\n/Type /ExtGState ");
        zpdfPrintf(doc, "/BM /%s \n", blendModeArr[b.code]);
        _zpdf_pdfWrite(doc, ">>\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    return 0;
}

int zpdfWriteSeparations(_zpdf_doc* doc)
{
    for (int i = 0; i < doc->separationCount; ++i) {
        const _zpdf_separation& s = doc->separations[i];
        if (s.colorSpace == 1)
            continue;
        // Only planes 0 to 3 are ever stored, so every function is written.
        const char* text = tintFunctions[s.plane];
        _zpdf_FillAndWriteIndirectObjectBegin(doc, s.functionObject);
        _zpdf_pdfWrite(doc, "<<\n");
        // The length is that of the text handed to the stream below, 27 bytes for plane 0; both
        // come from the same string, so they stay equal if it is edited.
        zpdfPrintf(doc, "/FunctionType 4 /Domain [0.0 1.0] /Range [%s] /Length %d", tintRanges[s.plane],
                   static_cast<int>(std::strlen(text)));
        _zpdf_pdfWrite(doc, ">>");
        _zpdf_WriteStream(doc, reinterpret_cast<unsigned char*>(const_cast<char*>(text)), std::strlen(text),
                          s.functionObject, 0);
        _zpdf_pdfWrite(doc, "\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);

        _zpdf_FillAndWriteIndirectObjectBegin(doc, s.objectNumber);
        // The array names the colorant, the space to fall back on and the function between them,
        // for example [/Separation /Magenta /DeviceCMYK 12 0 R].
        zpdfPrintf(doc, "[/Separation /%s /%s %d 0 R] \n", colorantNames[s.plane],
                   s.colorSpace == 1 ? "DeviceGray" : s.colorSpace == 3 ? "DeviceCMYK" : "DeviceRGB",
                   s.functionObject);
        _zpdf_pdfWrite(doc, "\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    return 0;
}

// Releases the output intents and the patterns and resets their fields, so a second call finds
// nothing to free.
void zpdfFreeGraphics(_zpdf_doc* doc)
{
    for (_zpdf_output_intent* node = doc->outputIntentsHead; node != nullptr;) {
        // Read before the node is freed, as in the loops over patterns and image references.
        _zpdf_output_intent* next = node->next;
        std::free(node->subtype);
        std::free(node->identifier);
        std::free(node);
        node = next;
    }
    doc->outputIntentsHead = doc->outputIntentsTail = nullptr;
    for (_zpdf_pattern* p = doc->patterns; p != nullptr;) {
        _zpdf_pattern* next = p->next;
        // A pattern owns its stream, its lookup name and its list of image references, so these go
        // before the pattern itself.
        zpdf_closeMemoryStream(p->stream);
        std::free(p->lookupName);
        for (_zpdf_index_node* n = p->imageRefs; n != nullptr;) {
            _zpdf_index_node* following = n->next;
            std::free(n);
            n = following;
        }
        std::free(p);
        p = next;
    }
    // Only the lookup array is freed here; the patterns were released through their list above.
    std::free(doc->patternById);
    doc->patternById = nullptr;
    doc->patterns = doc->patternsTail = nullptr;
    doc->patternCount = doc->patternCapacity = 0;
}
