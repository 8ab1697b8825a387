// Character rotations of the intermediate font model and the four-slot
// metric that the font header and the glyph metrics keep per rotation.
#ifndef FONTROTATION_H
#define FONTROTATION_H

#include <cstdint>

namespace de {
namespace tovi {
namespace ips {

// Index of a character rotation. Rotation 0 stands in for a rotation whose
// value was never set. The underlying type is fixed so that any int a caller
// computes is a valid value, also one outside 0 to 3.
enum ORIENTATION : int {
    ORIENTATION_0 = 0,
    ORIENTATION_90 = 1,
    ORIENTATION_180 = 2,
    ORIENTATION_270 = 3
};

// The value of a per-rotation metric that was never set.
const int32_t METRIC_NOT_SET = 2147483647;

// One metric at the four rotations.
class RotationMetric {
public:
    RotationMetric() : values{METRIC_NOT_SET, METRIC_NOT_SET, METRIC_NOT_SET, METRIC_NOT_SET} {}

    // The first value set for any rotation also serves rotation 0 until
    // rotation 0 is set itself. A rotation outside 0 to 3 stores nothing.
    void set(ORIENTATION r, int32_t value)
    {
        if (r < 0 || r > 3)
            return;
        if (r != 0 && values[0] == METRIC_NOT_SET)
            values[0] = value;
        values[r] = value;
    }
    // A rotation outside 0 to 3 answers with rotation 0.
    int32_t get(ORIENTATION r) const { return r < 0 || r > 3 ? values[0] : values[r]; }

private:
    int32_t values[4];
};

} // namespace ips
} // namespace tovi
} // namespace de

#endif
