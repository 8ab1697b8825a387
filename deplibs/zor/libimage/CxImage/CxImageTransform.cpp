// Geometry and colour operations of the imaging kit: flips, resampling with
// the interpolation kernels, turns by right angles and any angle, fixed and
// adaptive thresholds.
#include "CxImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
const double PI = 3.14159265358979323846;

// Kernels by method, with their support radius.
double kernel(int method, double x)
{
    // The kernels are symmetric, so each branch only has to handle positive x. Their values need
    // not add up to one over the samples, because makeTaps divides by the sum.
    x = std::fabs(x);
    switch (method) {
    case IM_BSPLINE:
        // Cubic B-spline: the centre weighs 4/6 and the neighbours at distance 1 weigh 1/6 each,
        // so it smooths even where a sample lies exactly on the centre.
        if (x < 1)
            return (4 + x * x * (3 * x - 6)) / 6;
        if (x < 2)
            return (2 - x) * (2 - x) * (2 - x) / 6;
        return 0;
    case IM_BICUBIC:
    case IM_CATROM: {
        // Catmull-Rom (a = -0.5).
        const double a = -0.5;
        // The weight is 1 at distance 0 and 0 at distances 1 and 2, so at unchanged size samples
        // pass through as they are. Between 1 and 2 it is negative (-0.0625 at 1.5), which
        // sharpens edges and can push a sum outside 0..255 until clampByte cuts it.
        if (x < 1)
            return (a + 2) * x * x * x - (a + 3) * x * x + 1;
        if (x < 2)
            return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
        return 0;
    }
    case IM_BICUBIC2: {
        const double a = -1.0;
        if (x < 1)
            return (a + 2) * x * x * x - (a + 3) * x * x + 1;
        if (x < 2)
            return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
        return 0;
    }
    case IM_LANCZOS:
        // At zero the formula would divide 0 by 0, so its limit is returned instead. The Hamming,
        // sinc and Bessel branches guard their centre in the same way, Bessel with its own limit
        // PI / 4.
        if (x < 1e-9)
            return 1;
        if (x < 3)
            return 3 * std::sin(PI * x) * std::sin(PI * x / 3) / (PI * PI * x * x);
        return 0;
    // The edge at 0.5 counts as inside, so a centre midway between two samples takes both equally.
    // The default kernel excludes that edge and would take neither.
    case IM_BOX: return x <= 0.5 ? 1 : 0;
    case IM_HERMITE: return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
    case IM_HAMMING:
        if (x >= 1)
            return 0;
        return x < 1e-9 ? 1 : (0.54 + 0.46 * std::cos(PI * x)) * std::sin(PI * x) / (PI * x);
    case IM_SINC:
        if (x >= 4)
            return 0;
        return x < 1e-9 ? 1 : std::sin(PI * x) / (PI * x);
    case IM_BLACKMAN:
        if (x >= 2)
            return 0;
        return 0.42 + 0.5 * std::cos(PI * x / 2) + 0.08 * std::cos(PI * x);
    case IM_BESSEL:
        if (x >= 3.2383)
            return 0;
        return x < 1e-9 ? PI / 4 : std::cyl_bessel_j(1.0, PI * x) / (2 * x);
    case IM_GAUSSIAN: return x < 2 ? std::exp(-2 * x * x) * std::sqrt(2 / PI) : 0;
    case IM_QUADRATIC:
        if (x < 0.5)
            return 0.75 - x * x;
        if (x < 1.5)
            return 0.5 * (x - 1.5) * (x - 1.5);
        return 0;
    case IM_MITCHELL: {
        const double b = 1.0 / 3, c = 1.0 / 3;
        if (x < 1)
            return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
        if (x < 2)
            return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) /
                   6;
        return 0;
    }
    case IM_BILINEAR: return x < 1 ? 1 - x : 0;
    default: return x < 0.5 ? 1 : 0;
    }
}

// Radius beyond which kernel returns 0. makeTaps bounds its search with it, so a value below the
// cut-off in kernel would lose samples. A larger value only costs time: the default of 2 also
// serves the default kernel, whose extra samples weigh 0 and are skipped.
double supportOf(int method)
{
    switch (method) {
    case IM_LANCZOS: return 3;
    case IM_SINC: return 4;
    case IM_BESSEL: return 3.2383;
    case IM_BOX: return 0.5;
    case IM_HERMITE:
    case IM_HAMMING:
    case IM_BILINEAR: return 1;
    case IM_QUADRATIC: return 1.5;
    default: return 2;
    }
}

// Position outside 0..n-1 by the overflow method; -1 when it falls outside.
long overflowIndex(long i, long n, int overflow)
{
    if (i >= 0 && i < n)
        return i;
    switch (overflow) {
    // The remainder of a negative number is not positive in C++, so n is added before the second
    // remainder: for n = 5, i = -1 gives (-1 + 5) % 5 = 4.
    case OM_WRAP: return ((i % n) + n) % n;
    case OM_MIRROR: {
        // The axis followed by its reverse repeats every 2n positions, with the edge sample
        // doubled: for n = 4, i = -1 gives m = 7 and sample 0, while i = 4 gives m = 4 and sample
        // 3.
        long period = 2 * n;
        long m = ((i % period) + period) % period;
        return m < n ? m : period - 1 - m;
    }
    case OM_REPEAT: return i < 0 ? 0 : n - 1;
    default: return -1;
    }
}

// Contributions of source samples to each destination sample of one axis.
struct Taps {
    // Destination sample d owns the entries from start[d] up to, but not including, start[d + 1]
    // in both index and weight.
    std::vector<long> start;    // first entry of each destination sample
    std::vector<long> index;    // source sample
    std::vector<double> weight; // normalised
};

// Finds the centre of each destination sample in source coordinates, gathers the source samples
// under the kernel and scales their weights to a sum of 1. Halving 4 samples with IM_BILINEAR
// gives scale 0.5, stretch 2 and, for d = 0, centre 0.5. Samples -1, 0, 1 and 2 then weigh 0.25,
// 0.75, 0.75 and 0.25, and dividing by their sum 2 gives 0.125, 0.375, 0.375 and 0.125. Both
// lengths must be above zero.
Taps makeTaps(long src, long dst, int method, int overflow, bool averaging)
{
    Taps taps;
    double scale = static_cast<double>(dst) / static_cast<double>(src);
    // Shrinking widens the kernel so that every source sample counts.
    double stretch = averaging && scale < 1 ? 1 / scale : 1;
    double support = supportOf(method) * stretch;
    taps.start.reserve(static_cast<size_t>(dst) + 1);
    for (long d = 0; d < dst; ++d) {
        taps.start.push_back(static_cast<long>(taps.index.size()));
        // Samples sit in the middle of their pixels, hence the half added before scaling and taken
        // off after it. Without it the picture would shift by part of a pixel when resized.
        double centre = (d + 0.5) / scale - 0.5;
        long first = static_cast<long>(std::floor(centre - support)), last = static_cast<long>(std::ceil(centre + support));
        size_t from = taps.index.size();
        double sum = 0;
        for (long s = first; s <= last; ++s) {
            double w = kernel(method, (s - centre) / stretch);
            if (w == 0)
                continue;
            // A sample without a replacement position is dropped, and the division by sum lets the
            // remaining ones make up for it.
            long at = overflowIndex(s, src, overflow);
            if (at < 0)
                continue;
            taps.index.push_back(at);
            taps.weight.push_back(w);
            sum += w;
        }
        // With no usable sample, or weights that cancel out, there is nothing sensible to divide
        // by. The entries gathered so far are removed and the nearest source sample, clamped to
        // the axis, gets full weight, so each destination sample has at least one entry.
        if (taps.index.size() == from || std::fabs(sum) < 1e-12) {
            long nearest = std::min(std::max(static_cast<long>(std::floor(centre + 0.5)), 0L), src - 1);
            taps.index.resize(from);
            taps.weight.resize(from);
            taps.index.push_back(nearest);
            taps.weight.push_back(1);
            continue;
        }
        for (size_t i = from; i < taps.weight.size(); ++i)
            taps.weight[i] /= sum;
    }
    // Closing entry, so that start[d + 1] also exists for the last sample.
    taps.start.push_back(static_cast<long>(taps.index.size()));
    return taps;
}

unsigned char clampByte(double v)
{
    // The limits are tested before the cast, because converting a double that does not fit into
    // int is undefined. Adding 0.5 rounds: 127.5 becomes 128 and 127.4 becomes 127.
    return static_cast<unsigned char>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5));
}
} // namespace

// Swaps rows from both ends towards the middle through one scratch row; with an odd height the
// middle row stays put. Rows move as effWidth raw bytes, so the depth does not matter. The first
// parameter is ignored.
bool CxImage::Flip(bool, bool flipAlpha)
{
    if (block.empty())
        return false;
    std::vector<unsigned char> scratch(effWidth);
    for (unsigned long i = 0; i < height / 2; ++i) {
        unsigned char* a = GetBits(static_cast<unsigned int>(i));
        unsigned char* b = GetBits(static_cast<unsigned int>(height - 1 - i));
        std::memcpy(scratch.data(), a, effWidth);
        std::memcpy(a, b, effWidth);
        std::memcpy(b, scratch.data(), effWidth);
    }
    // The alpha plane is addressed with width entries per row and no padding, unlike the pixel
    // rows. It keeps its old order unless flipAlpha is set.
    if (flipAlpha && !alpha.empty())
        for (unsigned long i = 0; i < height / 2; ++i)
            std::swap_ranges(alpha.begin() + static_cast<long>(i * width), alpha.begin() + static_cast<long>((i + 1) * width),
                             alpha.begin() + static_cast<long>((height - 1 - i) * width));
    return true;
}

// Reads from the untouched image and writes into a copy, since mirroring in place this way would
// read pixels that were already overwritten. Up to 8 bits the palette index is moved, so no colour
// has to be matched again.
bool CxImage::Mirror()
{
    if (block.empty())
        return false;
    CxImage result(*this);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) {
            long sx = static_cast<long>(width - 1 - x), yy = static_cast<long>(y);
            if (bpp <= 8)
                result.SetPixelIndex(static_cast<long>(x), yy, GetPixelIndex(sx, yy));
            else
                result.SetPixelColor(static_cast<long>(x), yy, GetPixelColor(sx, yy));
            result.AlphaSet(static_cast<long>(x), yy, AlphaGet(sx, yy));
        }
    *this = std::move(result);
    return true;
}

// Looks up the colour of each pixel and builds a new image, which replaces this one only when
// complete. If Create fails, the pixels stay as they were and the error text is taken over.
bool CxImage::IncreaseBpp24()
{
    if (block.empty())
        return false;
    if (bpp == 24)
        return true;
    CxImage result;
    result.CopyInfo(*this);
    if (!result.Create(static_cast<long>(width), static_cast<long>(height), 24, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x)
            result.SetPixelColor(static_cast<long>(x), static_cast<long>(y),
                                 GetPixelColor(static_cast<long>(x), static_cast<long>(y)));
    // Width and height are unchanged, so the alpha plane fits as it is. The transparent index
    // referred to the palette and has no meaning for 24-bit pixels.
    result.alpha = alpha;
    result.transIndex = -1;
    *this = std::move(result);
    return true;
}

// Mode 0 filters through Resample2; other modes pick single source pixels and keep depth and
// palette. With dst given, the result goes there and this image keeps its pixels; otherwise it is
// replaced.
bool CxImage::Resample(long newWidth, long newHeight, int mode, CxImage* dst)
{
    if (newWidth <= 0 || newHeight <= 0 || block.empty()) {
        SetLastError("Resample: invalid size or empty image");
        return false;
    }
    if (mode == 0)
        return Resample2(newWidth, newHeight, IM_BILINEAR, OM_REPEAT, dst, false);
    CxImage result;
    result.CopyInfo(*this);
    if (!result.Create(newWidth, newHeight, bpp, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    if (numColors > 0)
        std::memcpy(result.GetPalette(), GetPalette(), 4 * numColors);
    if (AlphaIsValid())
        result.AlphaCreate();
    // The source columns are the same for each row, so they are worked out once. Truncation keeps
    // them inside the image: 2 columns stretched to 4 give 0, 0, 1, 1, and 4 shrunk to 2 give 0,
    // 2.
    std::vector<long> columns(static_cast<size_t>(newWidth));
    for (long x = 0; x < newWidth; ++x)
        columns[x] = static_cast<long>(static_cast<double>(x) * width / newWidth);
    for (long y = 0; y < newHeight; ++y) {
        long sy = static_cast<long>(static_cast<double>(y) * height / newHeight);
        const unsigned char* src = GetBits(static_cast<unsigned int>(sy));
        unsigned char* out = result.GetBits(static_cast<unsigned int>(y));
        for (long x = 0; x < newWidth; ++x) {
            long sx = columns[x];
            if (bpp == 24)
                std::memcpy(out + 3 * x, src + 3 * sx, 3);
            else
                result.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
            if (AlphaIsValid())
                result.AlphaSet(x, y, AlphaGet(sx, sy));
        }
    }
    if (dst != nullptr)
        *dst = std::move(result);
    else
        *this = std::move(result);
    return true;
}

// Filters in two passes, rows and then columns, which takes far fewer multiplications than a
// two-dimensional kernel. The source is first unpacked into samples without row padding, one per
// pixel for gray and three for colour. The finished image goes to dst, or replaces this one when
// dst is null.
bool CxImage::Resample2(long newWidth, long newHeight, CxInterpolationMethod method, CxOverflowMethod overflow,
                        CxImage* dst, bool disableAveraging)
{
    if (newWidth <= 0 || newHeight <= 0 || block.empty()) {
        SetLastError("Resample2: invalid size or empty image");
        return false;
    }
    // An 8-bit image whose palette is the gray ramp stays 8-bit gray; other
    // depths are filtered as colour.
    bool gray = bpp == 8;
    for (unsigned int i = 0; gray && i < numColors; ++i)
        gray = GetPalette()[i].Blue == i && GetPalette()[i].Green == i && GetPalette()[i].Red == i;
    int channels = gray ? 1 : 3;
    long w = static_cast<long>(width), h = static_cast<long>(height);
    std::vector<unsigned char> source(static_cast<size_t>(w) * h * channels);
    for (long y = 0; y < h; ++y) {
        const unsigned char* row = GetBits(static_cast<unsigned int>(y));
        unsigned char* out = source.data() + static_cast<size_t>(y) * w * channels;
        if (bpp == 24 || gray) {
            std::memcpy(out, row, static_cast<size_t>(w) * channels);
            continue;
        }
        for (long x = 0; x < w; ++x) {
            _zorRGBQuad c = GetPixelColor(x, y);
            out[3 * x] = c.Blue;
            out[3 * x + 1] = c.Green;
            out[3 * x + 2] = c.Red;
        }
    }
    bool averaging = !disableAveraging;
    Taps across = makeTaps(w, newWidth, method, overflow, averaging);
    Taps down = makeTaps(h, newHeight, method, overflow, averaging);
    // Rows first into floating point, then columns.
    std::vector<float> middle(static_cast<size_t>(newWidth) * h * channels);
    // Kernels with negative parts can leave 0..255 in this pass. The floats carry such values into
    // the column pass, so clamping and rounding happen only once, at the end.
    for (long y = 0; y < h; ++y) {
        const unsigned char* row = source.data() + static_cast<size_t>(y) * w * channels;
        float* out = middle.data() + static_cast<size_t>(y) * newWidth * channels;
        for (long x = 0; x < newWidth; ++x)
            for (int c = 0; c < channels; ++c) {
                double sum = 0;
                for (long t = across.start[x]; t < across.start[x + 1]; ++t)
                    sum += across.weight[t] * row[across.index[t] * channels + c];
                out[x * channels + c] = static_cast<float>(sum);
            }
    }
    CxImage result;
    result.CopyInfo(*this);
    // Blended pixels no longer stand for one palette entry, so no index is marked transparent.
    result.transIndex = -1;
    if (!result.Create(newWidth, newHeight, gray ? 8 : 24, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    for (long y = 0; y < newHeight; ++y) {
        unsigned char* out = result.GetBits(static_cast<unsigned int>(y));
        // The column pass treats channels as neighbouring columns, so x runs over samples and
        // needs no inner channel loop.
        for (long x = 0; x < newWidth * channels; ++x) {
            double sum = 0;
            for (long t = down.start[y]; t < down.start[y + 1]; ++t)
                sum += down.weight[t] * middle[static_cast<size_t>(down.index[t]) * newWidth * channels + x];
            out[x] = clampByte(sum);
        }
    }
    // Alpha is not filtered: it takes single source pixels with the same truncation as Resample.
    if (AlphaIsValid()) {
        result.AlphaCreate();
        for (long y = 0; y < newHeight; ++y)
            for (long x = 0; x < newWidth; ++x)
                result.AlphaSet(x, y, AlphaGet(static_cast<long>(static_cast<double>(x) * w / newWidth),
                                               static_cast<long>(static_cast<double>(y) * h / newHeight)));
    }
    if (dst != nullptr)
        *dst = std::move(result);
    else
        *this = std::move(result);
    return true;
}

namespace {
// A right-angle turn: destination (x, y) takes source map(x, y).
template <class Map> bool turn(CxImage& image, CxImage* dst, bool swap, Map map)
{
    // Each destination pixel asks map for its source, so it is written exactly once and no gaps
    // can appear. The source image is replaced only in the last step, because it is read until
    // then.
    if (!image.IsValid())
        return false;
    long w = static_cast<long>(image.GetWidth()), h = static_cast<long>(image.GetHeight());
    long nw = swap ? h : w, nh = swap ? w : h;
    CxImage result(image);
    if (!result.Create(nw, nh, image.GetBpp(), image.GetType()))
        return false;
    // A quarter turn exchanges the axes, so the two resolutions change places as well.
    result.SetXDPI(swap ? image.GetYDPI() : image.GetXDPI());
    result.SetYDPI(swap ? image.GetXDPI() : image.GetYDPI());
    if (image.GetNumColors() > 0)
        std::memcpy(result.GetPalette(), image.GetPalette(), 4 * image.GetNumColors());
    bool alpha = image.AlphaIsValid();
    if (alpha)
        result.AlphaCreate();
    for (long y = 0; y < nh; ++y) {
        unsigned char* out = result.GetBits(static_cast<unsigned int>(y));
        for (long x = 0; x < nw; ++x) {
            long sx, sy;
            map(x, y, w, h, sx, sy);
            // A 24-bit pixel is copied as 3 raw bytes. Lower depths go by index, since several
            // pixels can share a byte.
            if (image.GetBpp() == 24)
                std::memcpy(out + 3 * x, image.GetBits(static_cast<unsigned int>(sy)) + 3 * sx, 3);
            else
                result.SetPixelIndex(x, y, image.GetPixelIndex(sx, sy));
            if (alpha)
                result.AlphaSet(x, y, image.AlphaGet(sx, sy));
        }
    }
    if (dst != nullptr)
        *dst = std::move(result);
    else
        image = std::move(result);
    return true;
}
} // namespace

bool CxImage::RotateLeft(CxImage* dst)
{
    // Counter-clockwise, rows counted from the bottom: the new bottom row is
    // the old first column read from the right.
    return turn(*this, dst, true, [](long x, long y, long, long h, long& sx, long& sy) {
        // For w = 3 and h = 2 the result is 2 wide and 3 high, and its (0, 0) takes source (0, 1):
        // the old top left corner ends up at the bottom left.
        sx = y;
        sy = h - 1 - x;
    });
}

// Clockwise, the inverse of RotateLeft. For w = 3 and h = 2, (0, 0) takes source (2, 0), so the
// old bottom right corner ends up at the bottom left.
bool CxImage::RotateRight(CxImage* dst)
{
    return turn(*this, dst, true, [](long x, long y, long w, long, long& sx, long& sy) {
        sx = w - 1 - y;
        sy = x;
    });
}

// Both axes are reversed and the size stays the same, so two calls restore the picture.
bool CxImage::Rotate180(CxImage* dst)
{
    return turn(*this, dst, false, [](long x, long y, long w, long h, long& sx, long& sy) {
        sx = w - 1 - x;
        sy = h - 1 - y;
    });
}

// Turns counter-clockwise for positive angles. Right angles can go to the exact turns above;
// otherwise each destination pixel is mapped back into the source, and pixels without a source get
// the fill colour, white when replace is null.
bool CxImage::Rotate2(float angle, CxImage* dst, CxInterpolationMethod method, CxOverflowMethod overflow,
                      _zorRGBQuad* replace, bool optimizeRightAngles, bool keepOriginalSize)
{
    if (block.empty()) {
        SetLastError("Rotate2: empty image");
        return false;
    }
    // Brings the angle into one turn: 450 becomes 90, and -90 becomes 270, which ends up in
    // RotateRight.
    double turns = std::fmod(static_cast<double>(angle), 360.0);
    if (turns < 0)
        turns += 360;
    long w = static_cast<long>(width), h = static_cast<long>(height);
    // A quarter turn exchanges width and height, so when the size must be kept the shortcut is
    // limited to 0, 180 and square images.
    if (optimizeRightAngles && std::fmod(turns, 90.0) == 0 && (!keepOriginalSize || turns == 0 || turns == 180 || w == h)) {
        CxImage result(*this);
        bool ok = turns == 0 || (turns == 90 ? result.RotateLeft() : turns == 180 ? result.Rotate180() : result.RotateRight());
        if (!ok)
            return false;
        if (dst != nullptr)
            *dst = std::move(result);
        else
            *this = std::move(result);
        return true;
    }
    double rad = turns * PI / 180;
    double cs = std::cos(rad), sn = std::sin(rad);
    long nw = w, nh = h;
    if (!keepOriginalSize) {
        // Bounding box of the turned image: 100 by 100 at 45 degrees needs 141.42, so 142. The
        // small deduction absorbs rounding: 100 by 50 at 90 degrees computes a width a hair above
        // 50, which ceil would raise to 51.
        nw = static_cast<long>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn) - 1e-6));
        nh = static_cast<long>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs) - 1e-6));
    }
    CxImage result;
    result.CopyInfo(*this);
    if (!result.Create(nw, nh, bpp, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    if (numColors > 0)
        std::memcpy(result.GetPalette(), GetPalette(), 4 * numColors);
    _zorRGBQuad fill = replace != nullptr ? *replace : _zorRGBQuad{255, 255, 255, 0};
    unsigned char fillIndex = bpp <= 8 ? GetNearestIndex(fill) : 0;
    // OM_TRANSPARENT needs an alpha plane to mark the uncovered corners, even when the source has
    // none.
    bool alphaPlane = AlphaIsValid() || overflow == OM_TRANSPARENT;
    if (alphaPlane)
        result.AlphaCreate();
    // Palette indices cannot be averaged, so up to 8 bits one pixel is taken whatever the method.
    // Methods not caught here share the two by two blend below.
    bool nearest = bpp <= 8 || method == IM_NEAREST_NEIGHBOUR || method == 17;
    double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, ncx = (nw - 1) / 2.0, ncy = (nh - 1) / 2.0;
    for (long y = 0; y < nh; ++y)
        for (long x = 0; x < nw; ++x) {
            // Inverse mapping into the source, y counted upwards.
            double dx = x - ncx, dy = y - ncy;
            double sx = cs * dx + sn * dy + cx, sy = -sn * dx + cs * dy + cy;
            long ix = static_cast<long>(std::floor(sx + 0.5)), iy = static_cast<long>(std::floor(sy + 0.5));
            // Tested on the rounded position, so a point up to half a pixel past the edge still
            // counts as covered.
            bool inside = ix >= 0 && iy >= 0 && ix < w && iy < h;
            if (!inside) {
                if (bpp <= 8)
                    result.SetPixelIndex(x, y, fillIndex);
                else
                    result.SetPixelColor(x, y, fill);
                if (alphaPlane)
                    result.AlphaSet(x, y, overflow == OM_TRANSPARENT ? 0 : 255);
                continue;
            }
            if (nearest) {
                if (bpp <= 8)
                    result.SetPixelIndex(x, y, GetPixelIndex(ix, iy));
                else
                    result.SetPixelColor(x, y, GetPixelColor(ix, iy));
            } else {
                long x0 = static_cast<long>(std::floor(sx)), y0 = static_cast<long>(std::floor(sy));
                double fx = sx - x0, fy = sy - y0;
                double acc[3] = {0, 0, 0};
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        // Near the border the two by two square sticks out: sx = -0.3 rounds to 0
                        // and is inside, but x0 is -1. Clamping repeats the edge pixel there.
                        long px = std::min(std::max(x0 + i, 0L), w - 1), py = std::min(std::max(y0 + j, 0L), h - 1);
                        // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125,
                        // 0.375 and 0.125.
                        double wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                        _zorRGBQuad c = GetPixelColor(px, py);
                        acc[0] += wgt * c.Blue;
                        acc[1] += wgt * c.Green;
                        acc[2] += wgt * c.Red;
                    }
                result.SetPixelColor(x, y, _zorRGBQuad{clampByte(acc[0]), clampByte(acc[1]), clampByte(acc[2]), 0});
            }
            if (alphaPlane)
                result.AlphaSet(x, y, AlphaGet(ix, iy));
        }
    if (dst != nullptr)
        *dst = std::move(result);
    else
        *this = std::move(result);
    return true;
}

namespace {
unsigned char grayOf(_zorRGBQuad c)
{
    // The weights total 1000, so white stays 255. The division rounds down: pure red gives 76.
    return static_cast<unsigned char>((c.Red * 299 + c.Green * 587 + c.Blue * 114) / 1000);
}
} // namespace

// Pixels with a gray value above level become white, the others black, so level 255 turns the
// whole image black. The 1-bit result replaces this image only when complete.
bool CxImage::Threshold(unsigned char level)
{
    if (block.empty()) {
        SetLastError("Threshold: empty image");
        return false;
    }
    CxImage result;
    result.CopyInfo(*this);
    result.transIndex = -1;
    if (!result.Create(static_cast<long>(width), static_cast<long>(height), 1, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    result.GetPalette()[0] = _zorRGBQuad{0, 0, 0, 0};
    result.GetPalette()[1] = _zorRGBQuad{255, 255, 255, 0};
    // Only white pixels are written; the black ones rely on the new image starting out with index
    // 0.
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x)
            if (grayOf(GetPixelColor(static_cast<long>(x), static_cast<long>(y))) > level)
                result.SetPixelIndex(static_cast<long>(x), static_cast<long>(y), 1);
    *this = std::move(result);
    return true;
}

// Compares each pixel with its own level, mixed from the mean of the box around it and the mean of
// the whole image, which evens out uneven lighting. The first and third parameters are ignored,
// and the result replaces this image.
bool CxImage::AdaptiveThreshold(long, long boxSize, CxImage*, long bias, float balance)
{
    if (block.empty()) {
        SetLastError("AdaptiveThreshold: empty image");
        return false;
    }
    if (boxSize < 1)
        boxSize = 1;
    long w = static_cast<long>(width), h = static_cast<long>(height);
    // Summed-area table of the gray levels.
    std::vector<uint64_t> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
    std::vector<unsigned char> gray(static_cast<size_t>(w) * h);
    uint64_t total = 0;
    for (long y = 0; y < h; ++y) {
        // Each entry is the one a row earlier plus the running sum of this row. For gray rows 1 2
        // and 3 4 the last entry is 3 + 7 = 10. Row 0 and column 0 stay 0, so boxes at the border
        // need no special case.
        uint64_t line = 0;
        for (long x = 0; x < w; ++x) {
            unsigned char g = grayOf(GetPixelColor(x, y));
            gray[static_cast<size_t>(y) * w + x] = g;
            line += g;
            total += g;
            sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sums[static_cast<size_t>(y) * (w + 1) + x + 1] + line;
        }
    }
    double globalMean = static_cast<double>(total) / (static_cast<double>(w) * h);
    CxImage result;
    result.CopyInfo(*this);
    result.transIndex = -1;
    if (!result.Create(w, h, 1, type)) {
        SetLastError(result.GetLastError());
        return false;
    }
    result.GetPalette()[0] = _zorRGBQuad{0, 0, 0, 0};
    result.GetPalette()[1] = _zorRGBQuad{255, 255, 255, 0};
    // The box reaches equally far to both sides, so its side is odd: size 4 gives half 2 and a box
    // of 5, size 1 the pixel alone.
    long half = boxSize / 2;
    for (long y = 0; y < h; ++y) {
        long y0 = std::max(0L, y - half), y1 = std::min(h, y + half + 1);
        for (long x = 0; x < w; ++x) {
            long x0 = std::max(0L, x - half), x1 = std::min(w, x + half + 1);
            // Four corners give the sum over the box, with y1 and x1 exclusive. The unsigned value
            // may wrap midway, but the last addition brings it back to the exact sum. Boxes are
            // cut at the border, so the mean divides by the pixels really covered.
            uint64_t s = sums[static_cast<size_t>(y1) * (w + 1) + x1] - sums[static_cast<size_t>(y0) * (w + 1) + x1] -
                         sums[static_cast<size_t>(y1) * (w + 1) + x0] + sums[static_cast<size_t>(y0) * (w + 1) + x0];
            double local = static_cast<double>(s) / (static_cast<double>(x1 - x0) * (y1 - y0));
            // With local 100, globalMean 140, balance 0.5 and bias 10 the level is 50 + 70 + 10 =
            // 130: gray 130 stays black, 131 turns white.
            double level = balance * local + (1 - balance) * globalMean + bias;
            if (gray[static_cast<size_t>(y) * w + x] > level)
                result.SetPixelIndex(x, y, 1);
        }
    }
    *this = std::move(result);
    return true;
}
