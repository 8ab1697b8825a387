// zorStrokeStyle: how a path read from a page is stroked beyond its width
// and colour: its dash pattern, line ends, corners and miter limit. Lengths
// are in the units of the object that carries it (device units of the page).
#ifndef ZORSTROKESTYLE_H
#define ZORSTROKESTYLE_H

#include <memory>
#include <vector>

struct zorStrokeStyle {
    // Line ends: butt, round, projecting square.
    enum Cap { CAP_BUTT = 0, CAP_ROUND = 1, CAP_SQUARE = 2 };
    // Corners: miter, round, bevel.
    enum Join { JOIN_MITER = 0, JOIN_ROUND = 1, JOIN_BEVEL = 2 };

    // Dashes and gaps in turn; none (or empty) for a solid line. Shared,
    // never changed: every stroke of a page drawn with one pattern holds
    // the same one, however long it is.
    std::shared_ptr<const std::vector<float>> dashes;
    // Distance into the pattern where every subpath starts.
    float phase = 0;
    int cap = CAP_BUTT;
    int join = JOIN_MITER;
    float miterLimit = 10;
    // Read from a page that says how its paths are stroked (every corner
    // joined, every end capped as these fields say), not a default.
    bool given = false;
    // The pen's shape (a, b, c, d: x' = a x + c y, y' = b x + d y) where
    // the page's matrix stretches one direction more than another: what
    // takes a round pen of the width (and the dashes) given to the pen the
    // page strokes with. The identity for a round pen.
    float pen[4] = {1, 0, 0, 1};

    bool isRoundPen() const { return pen[0] == 1 && pen[1] == 0 && pen[2] == 0 && pen[3] == 1; }

    // A pattern whose lengths are all 0 (or negative) draws solid.
    bool isDashed() const
    {
        if (dashes != nullptr)
            for (float d : *dashes)
                if (d > 0)
                    return true;
        return false;
    }
    // Drawn as a rule draws it: solid, butt ends, square right-angled
    // corners (a miter limit below the square root of 2 bevels them),
    // a round pen.
    bool isPlain() const
    {
        return !isDashed() && cap == CAP_BUTT && join == JOIN_MITER && miterLimit >= 1.5f && isRoundPen();
    }
};

#endif
