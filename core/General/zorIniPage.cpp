// Option values that carry sizes: OutputSize, SkipImageSize, OutputScale and
// ScaleToSize, and the resolution of paper size names into pixel sizes that
// runs before a transformation.
#include "zorIni.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "velmora.h"
#include "zorColor.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Paper size in inches by its standard name; false for an unknown name.
bool lookupPaperSize(const char* name, float& width, float& height)
{
    // Cleared before the first return, so callers can rely on the outputs even on failure;
    // setOSMacro ignores the result and looks at the sizes alone.
    width = 0;
    height = 0;
    if (name == nullptr || *name == '\0')
        return false;
    zorPaperSize size = zorUtils::getPaperSize(name);
    width = size.width;
    height = size.height;
    return width > 0 && height > 0;
}

// Case is ignored. Unknown text gives MODE_NONE, which setOutputScale stores as it is and
// setScaleToSize turns into MODE_GT.
int scaleModeOf(const char* text)
{
    if (strcasecmp(text, "gt") == 0)
        return _ScaleSize::MODE_GT;
    if (strcasecmp(text, "lt") == 0)
        return _ScaleSize::MODE_LT;
    if (strcasecmp(text, "ne") == 0)
        return _ScaleSize::MODE_NE;
    return _ScaleSize::MODE_NONE;
}

// Copies a paper size name into the record; a name that does not fit is
// refused rather than cut to a different name.
bool setScaleName(_ScaleSize* record, const char* name)
{
    size_t n = strlen(name);
    // A name exactly as long as the array is refused too, since its terminator would no longer
    // fit.
    if (n >= sizeof(record->name))
        return false;
    memcpy(record->name, name, n + 1);
    return true;
}

// A size read back as a whole number: truncated, and held to the range of
// long, since a size given with more digits than a float holds would not
// convert at all.
long wholeNumber(float value)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, is caught here
    // as well. Converting a float outside the range of long is undefined, so both limits have to
    // be tested before the cast.
    if (!(value > -9.2e18f))
        return LONG_MIN;
    if (!(value < 9.2e18f))
        return LONG_MAX;
    return static_cast<long>(value);
}

} // namespace

// MODE_NONE has no text of its own and reads back as "gt", like MODE_GT.
const char* _ScaleSize::getModeText() const
{
    if (mode == MODE_LT)
        return "lt";
    if (mode == MODE_NE)
        return "ne";
    return "gt";
}

// Compares a size with the record's own size plus its tolerance. With a width of 2040 and a
// tolerance of 204 the limit is 2244, so under MODE_GT a width of 2300 matches and 2200 does not,
// unless the height exceeds its own limit.
bool _ScaleSize::assertSize(_zorFloatSize size) const
{
    // One positive side is enough to go on; a size or record with neither never matches.
    if ((size.width <= 0 && size.height <= 0) || (width <= 0 && height <= 0))
        return false;
    double w = size.width;
    double h = size.height;
    double targetW = static_cast<double>(width) + widthTolerance;
    double targetH = static_cast<double>(height) + heightTolerance;
    switch (mode) {
    case MODE_GT:
        return w > targetW || h > targetH;
    case MODE_LT:
        return targetW > w || targetH > h;
    case MODE_NE:
        return !(w == targetW && h == targetH);
    // MODE_NONE ends here, so a record without a valid mode matches no size.
    default:
        return false;
    }
}

// These deleters stand where the record types are complete, so that delete runs the right
// destructors.
void zorIniRecordDeleter::operator()(_ScaleSize* p) const { delete p; }
void zorIniRecordDeleter::operator()(_ImageProcessValues* p) const { delete p; }
void zorIniRecordDeleter::operator()(zorColor* p) const { delete p; }
void zorIniRecordDeleter::operator()(zorLinkedList<zorColor>* p) const { delete p; }

// ---------------------------------------------------------------- OutputSize

void zorIni::setOutputSize(const char* value)
{
    // Takes either "width,height" in whole numbers or, without a comma, a paper size name that
    // resolveOSMacro turns into pixels later.
    if (value == nullptr)
        return;
    const char* comma = strchr(value, ',');
    if (comma == nullptr) {
        setOSMacro(value);
        return;
    }
    std::unique_ptr<char[]> first(zorString::extractString(value, 0, static_cast<int>(comma - value) - 1));
    const char* second = comma + 1;
    // A part that is not an integer leaves its side at the earlier value; the check at the end
    // looks at the resulting pair and only warns, without resetting it.
    if (first && zorUtils::isInt(first.get()))
        outputSize.width = static_cast<float>(atof(first.get()));
    if (zorUtils::isInt(second))
        outputSize.height = static_cast<float>(atof(second));
    if (outputSize.width <= 0 || outputSize.height <= 0)
        reportOptionWarning(true, ZOR_LOG_DETAIL, "Warning! Invalid Output Size: %s\n", value);
}

void zorIni::setOSMacro(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    float width = 0, height = 0;
    lookupPaperSize(name, width, height);
    // Sizes are in inches and cut to whole numbers, so a name is refused only when both sides come
    // out below 1.
    if (static_cast<int>(width) == 0 && static_cast<int>(height) == 0) {
        reportOptionWarning(true, ZOR_LOG_DETAIL,
                            "Warning! Unknown Output Paper Size: %s. Output Paper Size value ignored.\n", name);
        return;
    }
    // Only the name is kept. The pixel size depends on the page resolution at the time
    // resolveOSMacro runs.
    osMacro.reset(strdup(name));
}

void zorIni::resolveOSMacro()
{
    // Without a name, the numbers given to setOutputSize stay; with a known name they are
    // overwritten below.
    if (!osMacro)
        return;
    float width = 0, height = 0;
    if (!lookupPaperSize(osMacro.get(), width, height)) {
        reportOptionWarning(true, ZOR_LOG_DETAIL,
                            "Warning! Unknown Output Paper Size: %s. Output Paper Size value ignored.\n",
                            osMacro.get());
        return;
    }
    int resolution = getPageResolution();
    // Inches times the page resolution: 8.5 by 11 at 300 gives 2550 by 3300.
    outputSize.width = width * resolution;
    outputSize.height = height * resolution;
}

// ------------------------------------------------------------ SkipImageSize

void zorIni::setSkipImageSize(const char* value)
{
    if (value == nullptr)
        return;
    const char* comma = strchr(value, ',');
    // Paper size names are not accepted for this option, so text without a comma changes nothing.
    if (comma == nullptr)
        return;
    std::unique_ptr<char[]> first(zorString::extractString(value, 0, static_cast<int>(comma - value) - 1));
    if (first && zorUtils::isInt(first.get()))
        skipImageSize.width = static_cast<float>(atof(first.get()));
    if (zorUtils::isInt(comma + 1))
        skipImageSize.height = static_cast<float>(atof(comma + 1));
}

// -------------------------------------------------------------- OutputScale

void zorIni::setOutputScale(const char* value)
{
    if (value == nullptr)
        return;
    // A value of the wrong shape leaves no output scale.
    outputScale.reset();
    // Accepted shapes are "name", "name,mode" and "width,height,mode"; the number of items alone
    // decides which one is meant.
    zorIniItems items(value);
    if (items.count < 1 || items.count > 3)
        return;
    std::unique_ptr<_ScaleSize, zorIniRecordDeleter> record(new (std::nothrow) _ScaleSize);
    if (!record)
        throw "Unable to allocate memory for output scale\n";
    if (items.count == 1 || items.count == 2) {
        if (!setScaleName(record.get(), items.item[0])) {
            reportOptionWarning(false, ZOR_LOG_DETAIL,
                                "Warning! Output scale size name too long (%s). Option ignored.\n",
                                items.item[0]);
            // The unfinished record is freed by its unique_ptr, and outputScale stays empty from
            // the reset above.
            return;
        }
        if (items.count == 2)
            record->mode = scaleModeOf(items.item[1]);
    } else {
        if (zorUtils::isInt(items.item[0]))
            record->width = static_cast<float>(atof(items.item[0]));
        if (zorUtils::isInt(items.item[1]))
            record->height = static_cast<float>(atof(items.item[1]));
        record->mode = scaleModeOf(items.item[2]);
    }
    // Stored only when complete, so other code never sees a half-filled record.
    outputScale = std::move(record);
}

void zorIni::evaluateOutputSizeFromOutputScaleMacro()
{
    _ScaleSize* record = outputScale.get();
    // Records given as numbers have no name and keep their sizes.
    if (record == nullptr || record->name[0] == '\0')
        return;
    float width = 0, height = 0;
    if (!lookupPaperSize(record->name, width, height)) {
        reportOptionWarning(true, ZOR_LOG_DETAIL,
                            "Warning! Invalid output size macro on output scale: %s. Using input page size AS IS.\n",
                            record->name);
        return;
    }
    int resolution = getPageResolution();
    record->width = width * resolution;
    record->height = height * resolution;
    // Kept with the sizes because they hold for this resolution only: 8.5 inches is 2040 at 240
    // but 2550 at 300. Calling again after the page resolution changes recomputes all three.
    record->resolution = resolution;
}

// -------------------------------------------------------------- ScaleToSize

void zorIni::setScaleToSize(const char* value)
{
    if (value == nullptr)
        return;
    // Cleared before parsing, so rejected text leaves no scale to size, while null leaves the old
    // one.
    scaleToSize.reset();
    zorIniItems items(value);
    int n = items.count;
    if (n == 0) {
        reportOptionWarning(true, ZOR_LOG_DETAIL, "Warning! Invalid scale to size value (%s) ignored.\n", value);
        return;
    }
    if (n > 5) {
        reportOptionWarning(true, ZOR_LOG_DETAIL,
                            "Warning! Ignored additional (>5) values of scale to size (%s).\n", value);
        n = 5;
    }
    std::unique_ptr<_ScaleSize, zorIniRecordDeleter> record(new (std::nothrow) _ScaleSize);
    if (!record)
        throw "Unable to allocate scale to size configuration object";

    // p is the index of the mode item and r the number of items from there on. "name,gt,10" has n
    // = 3, so p = 1 and r = 2; the five-item form begins with two sizes, so p = 2 and r = 3.
    int p, r;
    if (n == 5) {
        if (zorUtils::isInt(items.item[0]))
            record->width = static_cast<float>(atof(items.item[0]));
        if (zorUtils::isInt(items.item[1]))
            record->height = static_cast<float>(atof(items.item[1]));
        p = 2;
        r = 3;
    } else {
        if (!setScaleName(record.get(), items.item[0])) {
            reportOptionWarning(false, ZOR_LOG_DETAIL,
                                "Warning! Scale to size name too long (%s). Option ignored.\n", items.item[0]);
            return;
        }
        p = 1;
        r = n - 1;
    }
    // r == 3 guarantees that item p + 2 exists. Only "off" clears the flag.
    if (r == 3 && strcasecmp(items.item[p + 2], "off") == 0)
        record->proportional = false;
    if (r >= 2 && zorUtils::isInt(items.item[p + 1])) {
        double percent = atof(items.item[p + 1]);
        // "10" becomes the fraction 0.1, while "150" is reported and becomes 0.
        if (percent > 0 && percent <= 100) {
            record->toleranceFraction = percent / 100.0;
        } else {
            reportOptionWarning(true, ZOR_LOG_DETAIL,
                                "Warning! Ignored invalid tolerance (%s), using default 0.\n", items.item[p + 1]);
            record->toleranceFraction = 0;
        }
    }
    if (r >= 1) {
        int mode = scaleModeOf(items.item[p]);
        // Unknown mode text falls back to MODE_GT here, so a mode item never leaves MODE_NONE in
        // the record.
        record->mode = (mode == _ScaleSize::MODE_LT || mode == _ScaleSize::MODE_NE) ? mode : _ScaleSize::MODE_GT;
    }
    scaleToSize = std::move(record);
}

// Returns -1 with no record, -2 for a record with neither name nor size, and 0 otherwise. An
// unknown name also returns 0: it is warned about and the sizes stay unchanged.
int zorIni::validateScaleToSize()
{
    _ScaleSize* record = scaleToSize.get();
    if (record == nullptr)
        return -1;
    if (record->name[0] == '\0' && record->width <= 0 && record->height <= 0)
        return -2;
    float width = 0, height = 0;
    if (!lookupPaperSize(record->name, width, height)) {
        reportOptionWarning(true, ZOR_LOG_DETAIL,
                            "Warning! Invalid size macro on scale to size: %s. Using input page size AS IS.\n",
                            record->name);
    } else {
        // The record's own resolution, whatever the page resolution is.
        record->width = 240 * width;
        record->height = 240 * height;
        // The tolerances are absolute sizes made from the fraction: 8.5 inches give a width of
        // 2040, and 0.1 of that is 204. assertSize reads them, so for a named size this method has
        // to run first.
        record->widthTolerance = record->width * record->toleranceFraction;
        record->heightTolerance = record->height * record->toleranceFraction;
    }
    return 0;
}

// ---------------------------------------------------------------- read back

char* zorIni::formatOutputScale(char* buf, size_t size) const
{
    if (buf == nullptr || size == 0)
        return buf;
    // Callers get an empty string, not stale buffer content, when no output scale is set.
    buf[0] = '\0';
    const _ScaleSize* record = outputScale.get();
    if (record == nullptr)
        return buf;
    // The name takes precedence even after evaluateOutputSizeFromOutputScaleMacro has filled in
    // the sizes, so the option reads back as it was given. snprintf cuts text that is too long for
    // buf and still terminates it.
    if (record->name[0] != '\0')
        snprintf(buf, size, "%s,%s", record->name, record->getModeText());
    else
        snprintf(buf, size, "%ld,%ld,%s", wholeNumber(record->width), wholeNumber(record->height),
                 record->getModeText());
    return buf;
}

// Writes the items in the order setScaleToSize reads them: four for a named size, five for
// explicit sizes.
char* zorIni::formatScaleToSize(char* buf, size_t size) const
{
    if (buf == nullptr || size == 0)
        return buf;
    buf[0] = '\0';
    const _ScaleSize* record = scaleToSize.get();
    if (record == nullptr)
        return buf;
    // The percentage as given: the fraction was made from it by dividing by
    // 100, so a tiny epsilon keeps 29 from reading back as 28.
    int percent = static_cast<int>(std::floor(record->toleranceFraction * 100.0 + 1e-9));
    const char* proportional = record->proportional ? "on" : "off";
    if (record->name[0] != '\0')
        snprintf(buf, size, "%s,%s,%d,%s", record->name, record->getModeText(), percent, proportional);
    else
        snprintf(buf, size, "%ld,%ld,%s,%d,%s", wholeNumber(record->width), wholeNumber(record->height),
                 record->getModeText(), percent, proportional);
    return buf;
}
