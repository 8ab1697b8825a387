// Small value records of the option model: the scaling record of the options
// OutputScale and ScaleToSize, the image process values, the image
// pass-through setting, and the ownership helpers the option model uses for
// the records and texts it holds.
#ifndef ZORINIVALUES_H
#define ZORINIVALUES_H

#include <cstdlib>
#include <memory>

class zorColor;
class zorPDFOutConfig;
template <class T> class zorLinkedList;

// Width and height in pixels, 32-bit floating point.
struct _zorFloatSize {
    float width;
    float height;
};

// Scaling record of OutputScale and ScaleToSize: the target size, the
// comparison under which scaling applies, and the tolerance around the target.
struct _ScaleSize {
    enum { NAME_SIZE = 24 };
    enum Mode { MODE_NONE = 0, MODE_GT = 1, MODE_LT = 2, MODE_NE = 3 };

    float width = 0;               // target width in pixels at `resolution`
    float height = 0;              // target height in pixels
    char name[NAME_SIZE] = {0};    // paper size name when given by name
    int mode = MODE_NONE;
    double widthTolerance = 0;     // width * toleranceFraction, pixels
    double heightTolerance = 0;    // height * toleranceFraction, pixels
    double toleranceFraction = 0.2;
    bool proportional = true;      // scale both directions by the smaller factor
    int resolution = 240;          // units per inch of width and height

    ~_ScaleSize() { name[0] = '\0'; }

    // "lt" for 2, "ne" for 3 and "gt" for every other mode (0 included).
    const char* getModeText() const;
    // True when a size (width, height) violates the target under the mode:
    // larger than target plus tolerance (1), smaller (2), different (3).
    // False when either the given or the target size is empty.
    bool assertSize(_zorFloatSize size) const;
};

// Default input image resolution (0 when unset).
struct _ImageProcessValues {
    float defaultInputImageResolution = 0;
};

// Which images an output may pass through unchanged.
struct _ImagePassThrough {
    unsigned char count = 1;                       // depths in use
    unsigned char depths[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    char* text = nullptr;                          // the option's value (malloc)
    char* normalised = nullptr;                    // ",g4,lzw," form, built on first use

    _ImagePassThrough() = default;
    _ImagePassThrough(const _ImagePassThrough&) = delete;
    _ImagePassThrough& operator=(const _ImagePassThrough&) = delete;
    ~_ImagePassThrough()
    {
        free(text);
        free(normalised);
    }
};

// Ownership helpers for members of the option model. The deleters are defined
// out of line so that the option model's header needs no complete types.
struct zorIniFreeText {
    void operator()(char* p) const { free(p); }
};
typedef std::unique_ptr<char, zorIniFreeText> zorIniText;

// A malloc'ed copy of text (null for null), for zorIniText members.
// The items of a comma list, empty items dropped (two adjacent commas count
// as one separator), as the compound option values split them.
struct zorIniItems {
    char** item = nullptr;
    int count = 0;
    explicit zorIniItems(const char* text);
    ~zorIniItems();
    zorIniItems(const zorIniItems&) = delete;
    zorIniItems& operator=(const zorIniItems&) = delete;
};

// A numeric option text (zorUtils::isInt) as an int: its leading integer
// part, held to the int range.
int zorIniToInt(const char* text);

struct zorIniRecordDeleter {
    void operator()(_ScaleSize* p) const;
    void operator()(_ImageProcessValues* p) const;
    void operator()(zorColor* p) const;
    void operator()(zorLinkedList<zorColor>* p) const;
    void operator()(zorPDFOutConfig* p) const;
};

#endif
