// Option values that steer image conversion, colours and text rendering:
// resize and rotation filters, image colour space, light colour limit, colour
// map percentage, black-and-white sampler, TrueType interpreter, text
// presentation fidelity, image process values, image pass-through and the
// input resolutions.
#include "zorIni.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "zorColor.h"
#include "zorImgUtils.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Turns option text into fields of zorIni and reads some of them back with fallbacks. Filter names
// pass through setFilter, which searches the ZORIMG_IPM_Names table, while the text form of the
// light colour limit is scanned by scanByte and handed to the three-byte overload. Null input is
// treated in two ways: some setters return and keep the current field, others first store a
// default. Input resolutions take two calls: setInputResolutions stores the text, and
// parseInputResolutions must run afterwards to build the number array from it.
const char* filterName(int value)
{
    if (value < 0 || value > ZORIMG_IPM_LAST)
        return "";
    return ZORIMG_IPM_Names[value];
}

// A decimal number at text (blanks skipped, optional sign) as its low 8 bits;
// sets end past it, or to text when there is none.
bool scanByte(const char* text, const char*& end, unsigned char& value)
{
    char* stop = nullptr;
    errno = 0;
    long n = strtol(text, &stop, 10);
    if (stop == text)
        return false;
    end = stop;
    // Values outside 0-255 wrap instead of failing: 300 gives 44 and -1 gives 255.
    value = static_cast<unsigned char>(static_cast<unsigned long>(n) & 0xFF);
    return true;
}

} // namespace

// ------------------------------------------------------------------ filters

void zorIni::setFilter(const char* kind, char* name, int defaultValue, int* target)
{
    const char* label = kind != nullptr ? kind : "null";
    if (name == nullptr) {
        reportOptionWarning(true, ZOR_LOG_DETAIL, "Warning! %s Filter is null. Using default filter \"%s\"\n", label,
                            filterName(defaultValue));
        return;
    }
    // Trimming happens in place, so name must be a writable buffer; the callers here pass their
    // own copies.
    zorString::stripSpaces(name);
    // ZORIMG_IPM_LAST is itself a valid index, hence <=. Case is ignored, and the index of the
    // first match is the value stored.
    for (int i = 0; i <= ZORIMG_IPM_LAST; ++i) {
        if (strcasecmp(name, ZORIMG_IPM_Names[i]) == 0) {
            // With a null target the name is only checked, and an unknown one still warns.
            if (target != nullptr)
                *target = i;
            return;
        }
    }
    if (target != nullptr)
        *target = defaultValue;
    reportOptionWarning(true, ZOR_LOG_DETAIL, "Invalid %s Filter name=%s. Using default filter \"%s\".\n", label,
                        name, filterName(defaultValue));
}

// Expects two names, "stretch,shrink". Text without a comma changes neither filter.
void zorIni::setResizeFilter(const char* value)
{
    if (value == nullptr)
        return;
    const char* comma = strchr(value, ',');
    if (comma == nullptr)
        return;
    // The last argument is the index of the last character taken, so the comma itself stays out:
    // in "ab,cd" the comma is at 2 and characters 0 to 1 are copied.
    std::unique_ptr<char[]> stretch(zorString::extractString(value, 0, static_cast<int>(comma - value) - 1));
    std::unique_ptr<char[]> shrink(zorString::extractString(comma + 1, 0));
    if (!stretch) {
        // An empty first part: nothing to compare, so the default applies.
        stretch.reset(new char[1]);
        stretch[0] = '\0';
    }
    if (!shrink) {
        shrink.reset(new char[1]);
        shrink[0] = '\0';
    }
    // Each half has its own default, so an unknown stretch name does not disturb a good shrink
    // name.
    setFilter("Stretch", stretch.get(), ZORIMG_IPM_MITCHELL, &stretchFilter);
    setFilter("Shrink", shrink.get(), ZORIMG_IPM_LANCZOS, &shrinkFilter);
}

void zorIni::setRotationFilter(const char* value)
{
    if (value == nullptr)
        return;
    // The name is trimmed in a copy: the caller's text stays as given.
    std::unique_ptr<char[]> name(zorString::extractString(value, 0));
    setFilter("Rotation", name.get(), ZORIMG_IPM_NONE, &rotationFilter);
}

// ----------------------------------------------------------------- colours

void zorIni::setColorspace(const char* value)
{
    // 1 is the result for null and for unmatched text; only "YCbCr", in any case, gives 3.
    colorspace = 1;
    if (value != nullptr && strcasecmp(value, "YCbCr") == 0)
        colorspace = 3;
}

// Null keeps the current limit, but any other text sets one, even an empty text, which gives
// 0,0,0. Scanning stops at the first place without a number: "10,20" gives 10,20,0 and "10,,30"
// gives 10,0,0.
void zorIni::setLightColorLimit(const char* value)
{
    if (value == nullptr)
        return;
    // number, one separator character, number, one separator, number; a
    // missing number counts as 0.
    unsigned char rgb[3] = {0, 0, 0};
    const char* p = value;
    for (int i = 0; i < 3; ++i) {
        const char* end = p;
        if (!scanByte(p, end, rgb[i]))
            break;
        if (i < 2) {
            // Without this test p would step over the terminator and the next scan would read past
            // the string.
            if (*end == '\0')
                break;
            p = end + 1;
        }
    }
    setLightColorLimit(rgb[0], rgb[1], rgb[2]);
}

// The colour object is made on the first call and reused afterwards, so later calls only change
// its components.
void zorIni::setLightColorLimit(unsigned char red, unsigned char green, unsigned char blue)
{
    if (!lightColorLimit) {
        // The nothrow form returns null on failure, so what leaves this method is a const char*
        // and not std::bad_alloc; a handler has to catch that type.
        zorColor* color = new (std::nothrow) zorColor();
        if (color == nullptr)
            throw "Unable to allocate Lightcolorlimit";
        color->setColorSpace(zorColor::SPACE_RGB);
        lightColorLimit.reset(color);
    }
    lightColorLimit->setRGB(red, green, blue);
}

// Stores the percentage as a fraction, 25 becoming 0.25. Both ends, 0 and 100, are accepted.
void zorIni::setColorMapPercentage(int percentage)
{
    if (percentage < 0 || percentage > 100) {
        reportOptionWarning(false, 0,
                            "Warning! Invalid Color map percentage. Color map percentage should be with in the "
                            "range 0-100. Usingthe default value %d\n ",
                            40);
        // This fraction and the 40 passed to the warning are the same default and have to change
        // together.
        colorMapFraction = 0.4f;
        return;
    }
    colorMapFraction = static_cast<float>(percentage) / 100.0f;
}

// ---------------------------------------------------- black-and-white sampler

void zorIni::setBWSampler(const char* value, bool fromIni)
{
    // One field holds both kinds of setting: 1 to 100 is a threshold, while 101 and 102 lie above
    // that range and so cannot be mistaken for one.
    if (value != nullptr) {
        if (strcasecmp(value, "dither") == 0) {
            bwSampler = 102;
            return;
        }
        if (strcasecmp(value, "threshold:adaptive") == 0) {
            bwSampler = 101;
            return;
        }
        // The numeric form needs the prefix in lower case.
        if (strncmp(value, "threshold:", 10) == 0 && zorUtils::isInt(value + 10)) {
            // Skips the ten characters of "threshold:". "threshold:50" stores 50, while
            // "threshold:0" and "threshold:150" fail the range test and fall through to the
            // warning.
            long n = strtol(value + 10, nullptr, 10);
            unsigned char limit = static_cast<unsigned char>(static_cast<unsigned long>(n) & 0xFF);
            if (limit >= 1 && limit <= 100) {
                bwSampler = limit;
                return;
            }
        }
    }
    // Reached only when nothing matched; bwSampler keeps its earlier value. The substitute text
    // avoids handing a null pointer to %s.
    const char* shown = value != nullptr ? value : "(null)";
    if (fromIni) {
        const char* ini = getINIFileName();
        reportOptionWarning(false, 0, "Warning! [Settings] Section: Invalid BWSampler value (%s) in (%s), BWSampler ignored.",
                            shown, ini != nullptr ? ini : "(null)");
    } else {
        reportOptionWarning(false, 0, "Warning! Invalid BWSampler value (%s) to setAttribute API, BWSampler ignored.",
                            shown);
    }
}

// The tests run in order and the first hit decides, so "fldither" wins if several names apply.
// With no hit the answer is the same as for "fldither".
int zorIni::getDitherMethodId() const
{
    if (isCustomer("fldither"))
        return 2;
    if (isCustomer("bayerdither"))
        return 3;
    if (isCustomer("ocdither"))
        return 1;
    return 2;
}

// --------------------------------------------------------- fonts and text

void zorIni::setTTFFontInterpreter(const char* value)
{
    // Set before any test, so null or an unknown name also switches off an interpreter chosen
    // earlier.
    ttfInterpreter = TTF_NONE;
    if (value == nullptr)
        return;
    if (strcasecmp(value, "autohint") == 0)
        ttfInterpreter = TTF_AUTOHINT;
    else if (strcasecmp(value, "bytecode") == 0)
        ttfInterpreter = TTF_BYTECODE;
}

void zorIni::setFontAntiAliasing(const char* value)
{
    // Everything except "on", null included, turns it off.
    fontAntiAliasing = value != nullptr && strcasecmp(value, "on") == 0;
}

void zorIni::setTextPresentationFidelity(const char* value)
{
    if (value == nullptr)
        return;
    // Unknown text matches no branch and leaves the current value, unlike setTTFFontInterpreter,
    // which falls back to a default.
    if (strcasecmp(value, "Text") == 0)
        textPresentationFidelity = 0;
    else if (strcasecmp(value, "Char") == 0)
        textPresentationFidelity = 1;
    else if (strcasecmp(value, "OChar") == 0)
        textPresentationFidelity = 2;
}

// ------------------------------------------------------------ image values

void zorIni::setImageProcessValues(const char* value)
{
    if (value == nullptr || *value == '\0')
        return;
    // Text up to the first '=' is dropped; without one the whole value is used. For "x=300,5" part
    // is "300,5", n is 3 and the stored resolution is 300.
    const char* equals = strchr(value, '=');
    const char* part = equals != nullptr ? equals + 1 : value;
    if (*part == '\0')
        return;
    std::unique_ptr<_ImageProcessValues, zorIniRecordDeleter> record(new _ImageProcessValues);
    const char* comma = strchr(part, ',');
    size_t n = comma != nullptr ? static_cast<size_t>(comma - part) : strlen(part);
    if (n > 0) {
        std::unique_ptr<char[]> field(new char[n + 1]);
        memcpy(field.get(), part, n);
        field[n] = '\0';
        zorString::stripSpaces(field.get());
        // atof gives 0 for text that is not a number, and getDefaultInputImageResolution then
        // answers 72.
        record->defaultInputImageResolution = static_cast<float>(atof(field.get()));
    }
    // The new record replaces the old one only here, so the early returns above keep the earlier
    // values.
    imageProcessValues = std::move(record);
}

float zorIni::getDefaultInputImageResolution() const
{
    if (!imageProcessValues || imageProcessValues->defaultInputImageResolution == 0)
        return 72;
    return imageProcessValues->defaultInputImageResolution;
}

void zorIni::setImagePassThrough(const char* value)
{
    // A null value clears the text; the copy is made before the old text
    // goes, so the stored text may be given again.
    imagePassThrough.text = setMutator(imagePassThrough.text, value, 1);
    // The normalised list belongs to the old text.
    free(imagePassThrough.normalised);
    // Cleared after the free so that a later call does not free the same block again.
    imagePassThrough.normalised = nullptr;
    setUserDefinedIniAttributeFlag(512);
}

void zorIni::setInputResolutions(const char* value)
{
    // The old buffer is released to setMutator before the result is stored, so the smart pointer
    // does not also own the block that setMutator is working on.
    inputResolutions.reset(setMutator(inputResolutions.release(), value, 1));
}

void zorIni::parseInputResolutions()
{
    // A count above 0 marks the list as already parsed, so repeated calls do no work.
    if (!inputResolutions || inputResolutionsCount > 0)
        return;
    zorIniItems items(inputResolutions.get());
    std::unique_ptr<int[]> values(new int[items.count > 0 ? items.count : 1]);
    for (int i = 0; i < items.count; ++i) {
        // A non-numeric item gives 0.
        values[i] = zorUtils::isInt(items.item[i]) ? zorIniToInt(items.item[i]) : 0;
    }
    inputResolutionsArray = std::move(values);
    inputResolutionsCount = items.count;
}
