// zorPicturePlacement: the one rule that places a picture in its object
// area for every output.
#include "zorPicturePlacement.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole pictures needed to cover `span`: a picture that ends within a
// millionth of the area's edge counts as ending on it, so an area of whole
// multiples of the picture gets no sliver of one more.
int64_t coverCount(double span, double step)
{
    if (!(span > 0) || !(step > 0))
        return 0;
    const double n = span / step;
    if (n >= 1e15)
        return static_cast<int64_t>(1e15);
    const double whole = std::floor(n);
    const double nearest = std::round(n);
    if (std::fabs(n - nearest) <= 1e-6 * std::max(1.0, n))
        return static_cast<int64_t>(nearest);
    return static_cast<int64_t>(whole) + 1;
}

} // namespace

zorPicturePlacement::zorPicturePlacement(unsigned char mapping, double areaWidth, double areaHeight,
                                         double pictureWidth, double pictureHeight, double offsetX, double offsetY)
    : mapping(mapping)
{
    areaBox.width = areaWidth > 0 ? areaWidth : 0;
    areaBox.height = areaHeight > 0 ? areaHeight : 0;
    const double pw = pictureWidth > 0 ? pictureWidth : 0, ph = pictureHeight > 0 ? pictureHeight : 0;
    const double aw = areaBox.width, ah = areaBox.height;
    switch (mapping) {
    case POSITION:
    case POSITION_AND_TRIM:
        box = Box{offsetX, offsetY, pw, ph};
        clip = mapping == POSITION_AND_TRIM;
        break;
    case SCALE_TO_FIT: {
        // One scale for both axes, the smaller of the two; the room left
        // over is shared equally on both sides.
        double s = 0;
        if (pw > 0 && ph > 0)
            s = std::min(aw / pw, ah / ph);
        box.width = pw * s;
        box.height = ph * s;
        box.x = (aw - box.width) / 2;
        box.y = (ah - box.height) / 2;
        break;
    }
    case CENTER_AND_TRIM:
        box = Box{(aw - pw) / 2, (ah - ph) / 2, pw, ph};
        clip = true;
        break;
    case REPLICATE_AND_TRIM:
        box = Box{0, 0, pw, ph};
        clip = true;
        across = coverCount(aw, pw);
        down = coverCount(ah, ph);
        break;
    default:
        box = Box{0, 0, aw, ah};
        break;
    }
}

zorPicturePlacement::Box zorPicturePlacement::tile(int64_t column, int64_t row) const
{
    Box t = box;
    t.x += static_cast<double>(column) * box.width;
    t.y += static_cast<double>(row) * box.height;
    return t;
}

bool zorPicturePlacement::keepsOwnSize() const
{
    return mapping == POSITION || mapping == POSITION_AND_TRIM || mapping == CENTER_AND_TRIM ||
           mapping == REPLICATE_AND_TRIM;
}

zorPicturePlacement::Box zorPicturePlacement::boxOnPage(const Box& local, const Box& onPage, int turn)
{
    const double x0 = onPage.x, y0 = onPage.y, x1 = onPage.x + onPage.width, y1 = onPage.y + onPage.height;
    Box b;
    switch (((turn % 360) + 360) % 360) {
    case 90: // X runs down the page, Y to the left: the origin is top right
        b = Box{x1 - local.y - local.height, y0 + local.x, local.height, local.width};
        break;
    case 180: // X runs left, Y up: the origin is bottom right
        b = Box{x1 - local.x - local.width, y1 - local.y - local.height, local.width, local.height};
        break;
    case 270: // X runs up, Y to the right: the origin is bottom left
        b = Box{x0 + local.y, y1 - local.x - local.width, local.height, local.width};
        break;
    default:
        b = Box{x0 + local.x, y0 + local.y, local.width, local.height};
        break;
    }
    return b;
}
