/*
 * Turns polylines into filled polygons covering the area a pen marks along them, with its caps,
 * joins and dashes. strokeOutlines undoes an oval pen's matrix and calls itself for the round
 * case, drops unusable points, and has dashesOf cut dashed lines into open polylines. Pieces then
 * turns each polyline into separate, overlapping polygons: a rectangle per segment plus shapes at
 * corners and ends. maxPieces bounds both the dashes and the polygons, and a dashed result that
 * reaches it is replaced by a solid one.
 */
#include "zorPathStroker.h"

#include <algorithm>
#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

struct Vec {
    double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double lengthOf(Vec a) { return std::hypot(a.x, a.y); }

_zorFloatPoint pointOf(Vec v) { return _zorFloatPoint{static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Collects the polygons of one stroke. Once the limit is reached further polygons are dropped
// silently, so a caller has to ask full() before take() to learn whether the result may be cut
// short.
class Pieces {
public:
    Pieces(double halfWidth, const zorStrokeStyle& style, size_t limit)
        : half(halfWidth), style(style), limit(limit)
    {
    }
    bool full() const { return out.size() >= limit; }
    std::vector<std::vector<_zorFloatPoint>> take() { return std::move(out); }

    // A polyline of distinct successive points, closed or not.
    void stroke(const std::vector<Vec>& p, bool closed)
    {
        // The path needs at least one point, since the segment count below is unsigned and would
        // wrap for an empty one.
        if (p.size() == 1) {
            dot(p[0], Vec{1, 0});
            return;
        }
        const size_t segments = closed ? p.size() : p.size() - 1;
        for (size_t i = 0; i < segments && !full(); ++i)
            segment(p[i], p[(i + 1) % p.size()]);
        // An open path has no corner at its two end points; a closed one has a corner at each
        // point, with neighbours found modulo the size.
        const size_t first = closed ? 0 : 1, last = closed ? p.size() : p.size() - 1;
        for (size_t i = first; i < last && !full(); ++i)
            corner(p[(i + p.size() - 1) % p.size()], p[i], p[(i + 1) % p.size()]);
        if (!closed) {
            // The arguments run from the inner point to the end point, so that a square cap
            // extends outwards.
            end(p[1], p[0]);
            end(p[p.size() - 2], p.back());
        }
    }

    // A dash of no length: what its ends make of it, along direction d.
    void dot(Vec at, Vec d)
    {
        const double l = lengthOf(d);
        // A zero direction falls back to the x axis, which decides how a square dot is turned. A
        // cap that is neither round nor square leaves nothing of a dot.
        const Vec u = l > 0 ? d * (1 / l) : Vec{1, 0};
        if (style.cap == zorStrokeStyle::CAP_ROUND) {
            circle(at);
        } else if (style.cap == zorStrokeStyle::CAP_SQUARE) {
            const Vec n{-u.y * half, u.x * half}, a = u * half;
            add({at - a + n, at + a + n, at + a - n, at - a - n});
        }
    }

private:
    void add(const std::vector<Vec>& polygon)
    {
        if (full())
            return;
        std::vector<_zorFloatPoint> piece;
        piece.reserve(polygon.size());
        for (const Vec& v : polygon)
            piece.push_back(pointOf(v));
        out.push_back(std::move(piece));
    }
    // The vector at right angles to a-b, half a pen long: for a horizontal segment to the right
    // and half 2 it is (0, 2). Coinciding points give a zero vector instead of a division by zero.
    Vec normal(Vec a, Vec b) const
    {
        const Vec d = b - a;
        const double l = lengthOf(d);
        return l > 0 ? Vec{-d.y / l * half, d.x / l * half} : Vec{0, 0};
    }
    void segment(Vec a, Vec b)
    {
        const Vec n = normal(a, b);
        add({a + n, b + n, b - n, a - n});
    }
    void circle(Vec c)
    {
        // Sides enough that the polygon stays within a tenth of a unit.
        const int sides = std::max(8, std::min(64, static_cast<int>(std::ceil(PI / std::acos(
                                                        std::max(0.0, 1 - 0.1 / std::max(half, 0.1)))))));
        std::vector<Vec> polygon;
        for (int i = 0; i < sides; ++i) {
            const double t = 2 * PI * i / sides;
            polygon.push_back(Vec{c.x + half * std::cos(t), c.y + half * std::sin(t)});
        }
        add(polygon);
    }
    // The end at b of the segment from a.
    void end(Vec a, Vec b)
    {
        if (style.cap == zorStrokeStyle::CAP_ROUND) {
            circle(b);
        } else if (style.cap == zorStrokeStyle::CAP_SQUARE) {
            const Vec d = b - a;
            const double l = lengthOf(d);
            if (l == 0)
                return;
            // The cap is a rectangle reaching half a pen beyond b, laid against the segment's own
            // rectangle.
            const Vec n = normal(a, b), e = b + d * (half / l);
            add({b + n, e + n, e - n, b - n});
        }
    }
    // The corner at b between the segments a-b and b-c.
    void corner(Vec a, Vec b, Vec c)
    {
        if (style.join == zorStrokeStyle::JOIN_ROUND) {
            circle(b);
            return;
        }
        const Vec n1 = normal(a, b), n2 = normal(b, c);
        // The cross product of both directions; its sign tells which way the path turns. Zero
        // means straight on or straight back, and neither gets a miter or bevel.
        const double turn = (b - a).x * (c - b).y - (b - a).y * (c - b).x;
        if (turn == 0)
            return;
        // The outer side of the turn.
        const Vec o1 = turn > 0 ? b - n1 : b + n1, o2 = turn > 0 ? b - n2 : b + n2;
        if (style.join == zorStrokeStyle::JOIN_MITER) {
            // The miter's length over the pen's is 1 / sin(half the angle
            // between the segments); beyond the limit it is bevelled.
            const Vec u1 = (b - a) * (1 / lengthOf(b - a)), u2 = (c - b) * (1 / lengthOf(c - b));
            const double cosTheta = std::max(-1.0, std::min(1.0, -(u1.x * u2.x + u1.y * u2.y)));
            const double sinHalf = std::sqrt((1 - cosTheta) / 2);
            if (sinHalf > 0 && 1 / sinHalf <= style.miterLimit) {
                const Vec mid = (o1 - b) + (o2 - b);
                const double ml = lengthOf(mid);
                if (ml > 0) {
                    // The tip lies half / sinHalf from b along the bisector. At a right angle
                    // sinHalf is 0.707, the ratio tested against the limit 1.414, and the tip of
                    // the example above is (10+half,-half).
                    const Vec tip = b + mid * (half / sinHalf / ml);
                    add({b, o1, tip, o2});
                    return;
                }
            }
        }
        // The bevel: a triangle that fills the wedge between the two rectangles, also used when
        // the miter is too long.
        add({b, o1, o2});
    }

    double half;
    // Held by reference, so the style must outlive this object.
    const zorStrokeStyle& style;
    size_t limit;
    std::vector<std::vector<_zorFloatPoint>> out;
};

// The dashes of one polyline, each an open polyline of its own; a dash of
// no length is a single point with the direction it lies in.
struct Dash {
    std::vector<Vec> points;
    Vec direction;
};

// Walks the path and appends its dashes to those already in the list; false once the list reaches
// the limit. The pattern has to be non-empty with a sum above zero, because the phase is reduced
// by that sum.
bool dashesOf(const std::vector<Vec>& p, bool closed, const zorStrokeStyle& style, size_t limit,
              std::vector<Dash>* dashes)
{
    std::vector<double> pattern;
    if (style.dashes != nullptr) {
        pattern.reserve(style.dashes->size());
        for (float d : *style.dashes)
            pattern.push_back(std::max(0.0, static_cast<double>(d)));
    }
    // An odd count repeats once more to make pairs.
    if (pattern.size() % 2 == 1)
        pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    double period = 0;
    for (double d : pattern)
        period += d;
    size_t index = 0;
    // With pattern 4 2 and phase 11, fmod leaves 5; the loop passes the 4, and the path starts in
    // the gap with 1 unit of it left.
    double phase = std::fmod(std::max(0.0, static_cast<double>(style.phase)), period);
    // Entries wholly before the phase are passed; a dash of no length where
    // the phase ends is kept (a dot at the start).
    for (size_t guard = 0; phase > 0 && phase >= pattern[index] && guard <= pattern.size(); ++guard) {
        phase -= pattern[index];
        index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - phase;
    // Even entries are dashes and odd ones gaps, which is why the pattern must have an even length
    // before it wraps.
    bool on = index % 2 == 0;
    std::vector<Vec> path = p;
    if (closed)
        path.push_back(p.front());
    Dash current;
    if (on)
        current.points.push_back(path[0]);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Vec a = path[i];
        const Vec b = path[i + 1];
        const Vec d = b - a;
        const double total = lengthOf(d);
        double done = 0;
        // Each pass ends one pattern entry inside this segment. The test is strict, so an entry
        // ending exactly at the segment's end is carried on with nothing left.
        while (total - done > left) {
            done += left;
            const Vec at = path[i] + d * (done / total);
            if (on) {
                current.points.push_back(at);
                current.direction = d;
                dashes->push_back(std::move(current));
                current = Dash();
                if (dashes->size() >= limit)
                    return false;
            } else {
                current.points.assign(1, at);
                current.direction = d;
            }
            index = (index + 1) % pattern.size();
            left = pattern[index];
            on = !on;
        }
        // What remains of the entry continues on the next segment: with pattern 4 2 and two
        // segments of 5, the gap takes 1 unit of each. A dash running on takes the vertex as a
        // point, so it bends and gets a join there.
        left -= total - done;
        if (on) {
            current.points.push_back(b);
            current.direction = d;
        }
    }
    if (on && !current.points.empty())
        dashes->push_back(std::move(current));
    return true;
}

} // namespace

namespace zorPathStroker {

std::vector<std::vector<_zorFloatPoint>> strokeOutlines(const std::vector<std::vector<_zorFloatPoint>>& lines,
                                                        const std::vector<bool>& open, float width,
                                                        const zorStrokeStyle& style, size_t maxPieces)
{
    // An oval pen: the path taken back to where the pen is round, stroked
    // there and its pieces brought forward again, which shapes the ends,
    // corners and dashes as the pen does. A line thinner than a pel stays
    // a pel wide whatever the pen's shape.
    const float* m = style.pen;
    const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
    if (!style.isRoundPen() && std::isfinite(det) && det != 0 && std::isfinite(width) && std::fabs(width) >= 1) {
        // The inverse of the pen matrix, which needs a finite determinant other than zero. For pen
        // 2 0 0 1 the point (10,4) becomes (5,4), and the pieces are doubled in x afterwards.
        const double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
        std::vector<std::vector<_zorFloatPoint>> back;
        back.reserve(lines.size());
        for (const std::vector<_zorFloatPoint>& line : lines) {
            std::vector<_zorFloatPoint> p;
            p.reserve(line.size());
            for (const _zorFloatPoint& q : line)
                p.push_back(_zorFloatPoint{static_cast<float>(ia * q.x + ic * q.y), static_cast<float>(ib * q.x + id * q.y)});
            back.push_back(std::move(p));
        }
        zorStrokeStyle round = style;
        // The identity matrix ends the recursion; with the old one in place the inner call would
        // transform again.
        round.pen[0] = round.pen[3] = 1;
        round.pen[1] = round.pen[2] = 0;
        std::vector<std::vector<_zorFloatPoint>> pieces = strokeOutlines(back, open, width, round, maxPieces);
        for (std::vector<_zorFloatPoint>& piece : pieces)
            for (_zorFloatPoint& q : piece)
                q = _zorFloatPoint{static_cast<float>(m[0] * q.x + m[2] * q.y), static_cast<float>(m[1] * q.x + m[3] * q.y)};
        return pieces;
    }
    // The sign of the width is ignored, and a width that is not finite counts as 1: -3 gives 3,
    // 0.2 gives 1.
    const double pen = std::isfinite(width) ? std::max(1.0, std::fabs(static_cast<double>(width))) : 1.0;
    Pieces pieces(pen / 2, style, maxPieces);
    zorStrokeStyle solid = style;
    solid.dashes.reset();
    // Solid pieces are collected apart, so that an abandoned dashed attempt leaves nothing behind
    // in the result.
    Pieces solidPieces(pen / 2, solid, maxPieces);
    bool dashed = style.isDashed();
    std::vector<std::vector<Vec>> paths;
    for (const std::vector<_zorFloatPoint>& line : lines) {
        std::vector<Vec> p;
        for (const _zorFloatPoint& q : line) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                continue;
            const Vec v{q.x, q.y};
            // Repeated points would make segments without a direction. Lines left empty are still
            // stored, because the index has to keep matching the open flags.
            if (p.empty() || v.x != p.back().x || v.y != p.back().y)
                p.push_back(v);
        }
        paths.push_back(std::move(p));
    }
    std::vector<Dash> dashes;
    for (size_t i = 0; i < paths.size() && dashed; ++i) {
        const bool closed = !(i < open.size() && open[i]);
        std::vector<Vec>& p = paths[i];
        // The closing segment is added later, so a repeated first point at the end must go. A line
        // without an open flag counts as closed.
        if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
            p.pop_back();
        // A closed line of two points is dashed as open, or it would be dashed there and back over
        // itself.
        if (p.size() > 1 && !dashesOf(p, closed && p.size() > 2, style, maxPieces, &dashes))
            dashed = false;
    }
    if (dashed) {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i].size() == 1)
                pieces.dot(paths[i][0], Vec{1, 0});
        for (const Dash& d : dashes) {
            if (pieces.full())
                break;
            // A pattern such as 0 5 yields dashes whose two points coincide; they are drawn as
            // dots turned along the stored direction.
            if (d.points.size() == 1 || (d.points.size() == 2 && d.points[0].x == d.points[1].x &&
                                         d.points[0].y == d.points[1].y))
                pieces.dot(d.points[0], d.direction);
            else
                pieces.stroke(d.points, false);
        }
        // Staying under the limit in dashes does not keep the pieces under it: a straight dash
        // with round caps alone makes three. A full collector is discarded and the lines are
        // stroked solid.
        if (!pieces.full())
            return pieces.take();
    }
    // Solid: each polyline whole (a pattern too fine for the limit too).
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<Vec>& p = paths[i];
        if (p.empty())
            continue;
        bool closed = !(i < open.size() && open[i]);
        if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
            p.pop_back();
        if (p.size() == 2 && closed)
            closed = false;
        if (p.size() == 1)
            solidPieces.dot(p[0], Vec{1, 0});
        else
            solidPieces.stroke(p, closed);
    }
    // This result may itself stop at maxPieces, with the later lines or corners left out.
    return solidPieces.take();
}

} // namespace zorPathStroker
