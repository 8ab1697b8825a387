// Chart axes: a line with ticks, numbers and a label, drawn in its own frame
// (origin at the axis start, x along the axis) next to a plot domain; linear,
// logarithmic and time axes.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

const char defaultFormat[] = "%g";

void replace(char** field, const char* text)
{
    // Copying before freeing lets text point at the old value itself, and a failed copy leaves the
    // old value in place.
    char* copy = zpdfCopy(text);
    if (text != nullptr && copy == nullptr)
        return;
    std::free(*field);
    *field = copy;
}

// A format reaches printf only when it holds exactly one floating
// conversion for the one double argument; %s, %n, * or a second conversion
// would read what is not there.
bool safeNumberFormat(const char* format)
{
    // "%.2f" and "%5.1f%%" pass. "%d" and "%lf" fail on the letter after the digits, and "100%%"
    // fails at the end because it holds no conversion at all.
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        // strchr also finds the terminating zero, so the end of the text needs its own test. It
        // also makes a lone '%' at the end return here, before the loop could step past the
        // terminator.
        if (*p == '\0' || std::strchr("efgEG", *p) == nullptr)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Gives the span of a tick across the axis, where y = 0 is the axis line. For length 10, position
// 0 gives -10 to 0, position 1 gives -5 to 5 and any other value gives 0 to 10. placeText uses the
// same span to keep numbers clear of the ticks.
void tickExtent(const _zpdf_axis* a, float length, float* low, float* high)
{
    if (a->tickPosition == 0) {
        *low = -length;
        *high = 0;
    } else if (a->tickPosition == 1) {
        *low = -length / 2;
        *high = length / 2;
    } else {
        *low = 0;
        *high = length;
    }
}

// Only adds to the current path; the caller sets the line width and strokes.
void tick(_zpdf_doc* doc, const _zpdf_axis* a, float p, float length)
{
    float low, high;
    tickExtent(a, length, &low, &high);
    zpdf_rawMoveto(doc, p, low);
    zpdf_rawLineto(doc, p, high);
}

// Ticks from start by step up to limit; a step of 0 or less would never
// reach it, so it draws nothing and is reported.
bool usableStep(float step, const char* what)
{
    // Written as "above 0" so that a NaN step is refused as well.
    if (step > 0.0f)
        return true;
    zpdf_GlobalError(1, ZPDF_MODULE, "Axis %s step %g is not above 0: none drawn", what, static_cast<double>(step));
    return false;
}

void linearTicks(_zpdf_doc* doc, const _zpdf_axis* a)
{
    // The small margin keeps the last tick despite rounding: ten float steps of 0.1 add up to
    // slightly more than 1, which a plain comparison with a maximum of 1 would drop.
    const float limit = 1.0001f * a->maximum;
    if (a->minorTicks && usableStep(a->minorStep, "minor tick")) {
        // Ticks of one sort share a width, so they are collected in one path and stroked once.
        // Major ticks come second and are painted over minor ones at the same place.
        zpdf_setlinewidth(doc, a->minorTickWidth);
        for (float v = a->minorStart; v <= limit; v += a->minorStep)
            tick(doc, a, _zpdf_vAxis2Points(doc, v), a->minorTickLength);
        zpdf_stroke(doc);
    }
    if (a->majorTicks && usableStep(a->majorStep, "major tick")) {
        zpdf_setlinewidth(doc, a->majorTickWidth);
        for (float v = a->majorStart; v <= limit; v += a->majorStep)
            tick(doc, a, _zpdf_vAxis2Points(doc, v), a->majorTickLength);
        zpdf_stroke(doc);
    }
}

// Walks i x 10^e from the minimum's decade up to the maximum.
template <typename Visit>
void logWalk(const _zpdf_axis* a, Visit visit)
{
    // Zero or a negative minimum has no logarithm, and with an infinite maximum the loop below
    // might never reach its end. The negated test also turns away NaN.
    if (!(a->minimum > 0.0f) || !std::isfinite(a->maximum))
        return;
    int e = 0;
    // The factor lifts a mantissa that rounding left just under a whole number, such as 2.9999,
    // before the cast cuts off its fraction.
    int i = static_cast<int>(_zpdf_getMantissaExp(&e, 1.0001f * a->minimum));
    if (i < 1)
        i = 1;
    for (;;) {
        // Each value is computed afresh from i and e, so no rounding error builds up over the
        // decades. From 20 to 300 the walk visits 20, 30 and so on to 90, then 100, 200 and 300.
        const float v = static_cast<float>(i * std::pow(10.0, e));
        if (v > 1.0001f * a->maximum)
            return;
        visit(i, v);
        if (++i > 9) {
            i = 1;
            ++e;
        }
    }
}

void logTicks(_zpdf_doc* doc, const _zpdf_axis* a)
{
    // Bit i of the selector decides whether the i-th multiple in each decade gets a tick. Powers
    // of ten (i = 1) use the major width and length, the others the minor ones; as the width can
    // change from tick to tick, each is stroked on its own.
    logWalk(a, [&](int i, float v) {
        if (!_bittest(a->logTickSelector, i))
            return;
        zpdf_setlinewidth(doc, i == 1 ? a->majorTickWidth : a->minorTickWidth);
        tick(doc, a, _zpdf_vAxis2Points(doc, v), i == 1 ? a->majorTickLength : a->minorTickLength);
        zpdf_stroke(doc);
    });
}

// Places one text against a tick at p: numbers are centred on the tick,
// time labels start a quarter of the font size before it.
void placeText(_zpdf_doc* doc, const _zpdf_axis* a, const char* text, float p, float c, float s, bool centred)
{
    // The font has to be set before this call, as the text is measured first. c and s are the
    // cosine and sine of the axis angle. Every call overwrites doc->axisTextEdge, even for an
    // empty text, and label later measures its gap from the value left there.
    const size_t length = std::strlen(text);
    float w = length > 0 ? zpdf_stringWidth(doc, text, static_cast<int64_t>(length)) : 0.0f;
    if (w < 0)
        w = 0;
    const float half = w / 2;
    const float fs = a->numberFontSize;
    float low, high;
    tickExtent(a, a->majorTickLength, &low, &high);
    float x, y, angle;
    if (a->numbersUpright) {
        if (a->numberSide != 0) {
            // Upright text is turned back by the axis angle. On a vertical axis the frame's y
            // points left on the page, so the text starts its full width beyond the gap and ends
            // at the gap: with high 0, gap 7 and width 20 it starts at 27.
            y = high + a->numberGap + w;
            doc->axisTextEdge = y + 4;
        } else {
            y = low - a->numberGap - 0.6f * fs;
            doc->axisTextEdge = y - 2.5f;
        }
        // Blends the two directions: on a horizontal axis (c = 1, s = 0) the text moves back by
        // half its width, on a vertical one (c = 0, s = 1) by 0.3 of the font size, which roughly
        // centres its height on the tick.
        x = centred ? p - (c * half + 0.3f * fs * s) : p - (0.25f * fs + 0.3f * fs * s);
        angle = -a->angle;
    } else {
        if (a->numberSide != 0) {
            y = high + a->numberGap;
            doc->axisTextEdge = y + fs;
        } else {
            y = low - a->numberGap - 0.6f * fs;
            doc->axisTextEdge = y;
        }
        x = centred ? p - half : p - 0.25f * fs;
        angle = 0;
    }
    if (length > 0)
        zpdf_rawText(doc, text, static_cast<int64_t>(length), x, y, angle);
}

void number(_zpdf_doc* doc, const _zpdf_axis* a, float v, float c, float s)
{
    char text[128];
    // The format has passed safeNumberFormat when it was set, so it consumes exactly the one
    // double given here. The size limit cuts off longer output.
    std::snprintf(text, sizeof text, a->numberFormat != nullptr ? a->numberFormat : defaultFormat,
                  static_cast<double>(v));
    if (a->kind == 1)
        fix_trailingZeros(text);
    placeText(doc, a, text, _zpdf_vAxis2Points(doc, v), c, s, true);
}

void linearNumbers(_zpdf_doc* doc, const _zpdf_axis* a, float c, float s)
{
    if (!usableStep(a->majorStep, "number"))
        return;
    // Uses the major start and step, so numbers line up with the major ticks, and appear even when
    // those ticks are switched off.
    for (float v = a->majorStart; v <= 1.0001f * a->maximum; v += a->majorStep)
        number(doc, a, v, c, s);
}

void logNumbers(_zpdf_doc* doc, const _zpdf_axis* a, float c, float s)
{
    logWalk(a, [&](int i, float v) {
        if (_bittest(a->logNumberSelector, i))
            number(doc, a, v, c, s);
    });
}

// Unit codes as timeLabelText receives them from units[1]. The order is significant, and a value
// outside the first five is treated as a year.
enum { UNIT_SECOND, UNIT_MINUTE, UNIT_HOUR, UNIT_DAY, UNIT_MONTH, UNIT_YEAR };

void timeTicks(_zpdf_doc* doc, _zpdf_axis* a)
{
    int units[4];
    const float span = a->maximum;
    // The entries are used in pairs: 0 and 1 are the units for minor and major ticks, 2 and 3 the
    // matching step counts. That is why pass k reads units[k] and units[2 + k].
    _setDefaultTimeBumpVar(&units[0], &units[1], &units[2], &units[3], span);
    const int flags[2] = {a->minorTicks, a->majorTicks};
    const float widths[2] = {a->minorTickWidth, a->majorTickWidth};
    const float lengths[2] = {a->minorTickLength, a->majorTickLength};
    for (int k = 0; k < 2; ++k) {
        if (!flags[k])
            continue;
        zpdf_setlinewidth(doc, widths[k]);
        // Each pass starts from its own copy of the start time, which is then advanced tick by
        // tick. v is the distance from the start on the axis scale, in days, since the minimum of
        // a time axis is 0.
        struct tm t = a->startTime;
        float v = 0;
        while (v <= 1.0001f * span) {
            tick(doc, a, _zpdf_vAxis2Points(doc, v), lengths[k]);
            const float next = _bump_tm_Time(&a->startTime, &t, units[k], units[2 + k]);
            if (!(next > v))
                break; // a time that does not advance would never end
            v = next;
        }
        zpdf_stroke(doc);
    }
}

// Shows the larger unit only when it differs from that of the previous label. At seconds, the
// first label reads "5:30" and the next, still in minute 5, just "40". The last* fields hold the
// previous label's time. t must be normalized, as tm_mon indexes the month names.
void timeLabelText(_zpdf_doc* doc, const _zpdf_axis* a, const struct tm& t, int unit, char* out, size_t size)
{
    char year[16];
    _yearFormat(t.tm_year + 1900, a->twoDigitYears, year);
    const char* month = doc->monthNames != nullptr && doc->monthNames[t.tm_mon] != nullptr ? doc->monthNames[t.tm_mon] : "";
    // Some cases write nothing, and the caller must then find an empty text.
    out[0] = '\0';
    switch (unit) {
    case UNIT_SECOND:
        if (t.tm_min == a->lastMinute)
            std::snprintf(out, size, "%d", t.tm_sec);
        else
            std::snprintf(out, size, "%d:%d", t.tm_min, t.tm_sec);
        break;
    case UNIT_MINUTE:
        if (t.tm_hour == a->lastHour)
            std::snprintf(out, size, "%d", t.tm_min);
        else
            std::snprintf(out, size, "%d:%d", t.tm_hour, t.tm_min);
        break;
    case UNIT_HOUR:
        if (t.tm_mday == a->lastDay)
            std::snprintf(out, size, "%d", t.tm_hour);
        else
            std::snprintf(out, size, "%d [%d]", t.tm_hour, t.tm_mday);
        break;
    case UNIT_DAY:
        if (t.tm_mon != a->lastMonth) {
            if (a->monthNames)
                std::snprintf(out, size, "%s %d", month, t.tm_mday);
            else
                std::snprintf(out, size, "%d/%d", t.tm_mon + 1, t.tm_mday);
        } else if (t.tm_mday <= 29) {
            std::snprintf(out, size, "%d", t.tm_mday);
        }
        break;
    case UNIT_MONTH:
        if (t.tm_year != a->lastYear) {
            if (a->monthNames)
                std::snprintf(out, size, "%s %s", month, year);
            else
                std::snprintf(out, size, "%d/%s", t.tm_mon + 1, year);
        } else if (a->monthNames) {
            std::snprintf(out, size, "%s", month);
        } else {
            std::snprintf(out, size, "%d", t.tm_mon + 1);
        }
        break;
    default: std::snprintf(out, size, "%s", year); break;
    }
}

void timeLabels(_zpdf_doc* doc, _zpdf_axis* a, float c, float s)
{
    // No minute, hour, day or month can be 99, so the first label spells out its larger unit.
    // Resetting here, not just at creation, gives the same labels when the axis is drawn again.
    a->lastMinute = a->lastHour = a->lastDay = a->lastMonth = 99;
    a->lastYear = 0;
    zpdf_beginText(doc, 0);
    zpdf_setFont(doc, a->numberFont, a->numberEncoding, 1, 0, 0, a->numberFontSize, nullptr, nullptr);
    int units[4];
    const float span = a->maximum;
    _setDefaultTimeBumpVar(&units[0], &units[1], &units[2], &units[3], span);
    struct tm t = a->startTime;
    float v = 0;
    while (v <= 1.0001f * span) {
        char text[128];
        // Normalizes the time before its fields are read, so that the month is a valid index and
        // the day belongs to it.
        zpdf_mktime(&t);
        timeLabelText(doc, a, t, units[1], text, sizeof text);
        placeText(doc, a, text, _zpdf_vAxis2Points(doc, v), c, s, false);
        a->lastMinute = t.tm_min;
        a->lastHour = t.tm_hour;
        a->lastDay = t.tm_mday;
        a->lastMonth = t.tm_mon;
        a->lastYear = t.tm_year;
        // The same unit and step as the major ticks in timeTicks, so each label belongs to a major
        // tick.
        const float next = _bump_tm_Time(&a->startTime, &t, units[1], units[3]);
        if (!(next > v))
            break;
        v = next;
    }
    zpdf_endText(doc);
}

// Must run after the numbers or time labels, because its distance from the axis starts at
// doc->axisTextEdge, which placeText sets.
void label(_zpdf_doc* doc, const _zpdf_axis* a, float c, float s)
{
    if (a->labelText == nullptr)
        return;
    zpdf_beginText(doc, 0);
    zpdf_setFont(doc, a->labelFont != nullptr ? a->labelFont : "Helvetica",
                 a->labelEncoding != nullptr ? a->labelEncoding : "MacRomanEncoding", 1, 0, 0, a->labelFontSize,
                 nullptr, nullptr);
    const int64_t length = static_cast<int64_t>(std::strlen(a->labelText));
    float w = length > 0 ? zpdf_stringWidth(doc, a->labelText, length) : 0.0f;
    if (w < 0)
        w = 0;
    const float half = w / 2;
    // The value halfway along the drawn axis. On a logarithmic axis that is the geometric mean:
    // from 1 to 100 it is 1 * sqrt(100) = 10, not 50.5.
    const float middle = a->kind == 1 ? a->minimum * std::sqrt(a->maximum / a->minimum)
                                      : a->minimum + (a->maximum - a->minimum) * 0.5f;
    const float p = _zpdf_vAxis2Points(doc, middle);
    const float fs = a->labelFontSize;
    float x, y;
    if (a->labelUpright) {
        // The same geometry as in placeText: on the far side an upright text needs its own width
        // on top of the gap, on the near side 0.6 of the font size.
        y = a->numberSide != 0 ? doc->axisTextEdge + a->labelGap + w : doc->axisTextEdge - a->labelGap - 0.6f * fs;
        x = p - (c * half + 0.3f * fs * s);
        zpdf_rawText(doc, a->labelText, length, x, y, -a->angle);
    } else {
        y = a->numberSide != 0 ? doc->axisTextEdge + a->labelGap : doc->axisTextEdge - a->labelGap - 0.6f * fs;
        x = p - half;
        zpdf_rawText(doc, a->labelText, length, x, y, 0);
    }
    zpdf_endText(doc);
}

_zpdf_axis* newAxis(int kind, float angle, float length, float minimum, float maximum)
{
    // Fields not set below start as zero or null, so there is no label and no domain yet, and a
    // label set later runs along the axis because labelUpright is 0.
    _zpdf_axis* a = static_cast<_zpdf_axis*>(std::calloc(1, sizeof(_zpdf_axis)));
    _zpdf_malloc_check(a);
    if (a == nullptr)
        return nullptr;
    a->angle = angle;
    a->kind = kind;
    a->length = length;
    a->lineWidth = 1;
    a->minimum = minimum;
    a->maximum = maximum;
    a->majorTicks = a->minorTicks = 1;
    a->majorTickLength = 10;
    a->minorTickLength = 5;
    a->majorTickWidth = 2;
    a->minorTickWidth = 1;
    // The angle is in degrees. On a steep axis the ticks go to the right and the numbers to the
    // left; otherwise ticks go up and numbers sit below. For a plot right of or above the axis,
    // that means ticks inside and numbers outside.
    const bool upright = angle > 60 && angle < 120;
    a->tickPosition = upright ? 0 : 2;
    a->numberSide = upright ? 2 : 0;
    a->numbersEnabled = 1;
    a->numberGap = 7;
    a->numberFontSize = 12;
    a->numbersUpright = 1;
    a->labelGap = 7;
    a->labelFontSize = 18;
    // Bits 1 to 9 are set, so every multiple in a decade gets a tick. The number selector has bit
    // 1 alone, so only powers of ten are numbered.
    a->logTickSelector = 0x3FE;
    a->logNumberSelector = 2;
    return a;
}

} // namespace

extern "C" {

_zpdf_axis* zpdf_createAxis(int kind, float angle, float length, float minimum, float maximum)
{
    _zpdf_axis* a = newAxis(kind, angle, length, minimum, maximum);
    if (a == nullptr)
        return nullptr;
    // Only a linear axis needs starts and steps; a logarithmic one finds its positions in logWalk.
    // The suggested limits lo and hi are dropped, so the axis keeps exactly the range the caller
    // gave.
    if (kind == 0) {
        float lo, hi;
        zpdf_suggestLinearDomainParams(&lo, &hi, &a->majorStart, &a->majorStep, &a->minorStart, &a->minorStep,
                                       minimum, maximum);
    }
    zpdf_setAxisNumberFormat(a, defaultFormat, "Helvetica", 12);
    return a;
}

// The axis runs from 0 to the number of days between the two times. kind is stored as given, and
// zpdf_drawAxis treats only kind 2 as a time axis. Returns null if either time is missing or
// memory runs out.
_zpdf_axis* zpdf_createTimeAxis(int kind, struct tm* startTime, struct tm* endTime, float angle, float length)
{
    if (startTime == nullptr || endTime == nullptr)
        return nullptr;
    zpdf_mktime(startTime);
    zpdf_mktime(endTime);
    // The day count works on copies, so the times stored in the axis below are the normalized ones
    // whatever the call does to its arguments.
    struct tm s = *startTime, e = *endTime;
    _zpdf_axis* a = newAxis(kind, angle, length, 0, _zpdf_tm_to_NumDays(&s, &e));
    if (a == nullptr)
        return nullptr;
    a->startTime = *startTime;
    a->endTime = *endTime;
    a->lastMinute = a->lastHour = a->lastDay = a->lastMonth = 99;
    a->lastYear = 0;
    zpdf_setTimeAxisNumberFormat(a, 1, 1, "Helvetica", 12);
    return a;
}

// Frees the axis and the texts it owns. The domain is only referenced and stays with its owner.
void zpdf_freeAxis(_zpdf_axis* axis)
{
    if (axis == nullptr)
        return;
    std::free(axis->numberFormat);
    std::free(axis->numberFont);
    std::free(axis->numberEncoding);
    std::free(axis->labelFont);
    std::free(axis->labelEncoding);
    std::free(axis->labelText);
    std::free(axis);
}

// The position is relative to the domain's origin, which is added at drawing time. The axis keeps
// just the pointer, so the domain must live until the last zpdf_drawAxis.
void zpdf_attachAxisToDomain(_zpdf_axis* axis, _zpdf_domain* domain, float x, float y)
{
    if (axis == nullptr)
        return;
    axis->domain = domain;
    axis->x = x;
    axis->y = y;
}

void zpdf_setTicNumEnable(_zpdf_axis* axis, int majorTicks, int minorTicks, int numbers)
{
    if (axis == nullptr)
        return;
    axis->majorTicks = majorTicks;
    axis->minorTicks = minorTicks;
    axis->numbersEnabled = numbers;
}

// tickPosition is read as in tickExtent. A numberSide of 0 puts numbers and label below the axis
// line in its own frame, any other value above it. Upright texts stay level with the page; the
// others follow the axis.
void zpdf_setAxisTicNumLabelPosition(_zpdf_axis* axis, int tickPosition, int numberSide, int numbersUpright,
                                     int labelUpright)
{
    if (axis == nullptr)
        return;
    axis->tickPosition = tickPosition;
    axis->numberSide = numberSide;
    axis->numbersUpright = numbersUpright;
    axis->labelUpright = labelUpright;
}

void zpdf_setAxisLineParams(_zpdf_axis* axis, float lineWidth, float majorTickLength, float minorTickLength,
                            float majorTickWidth, float minorTickWidth)
{
    if (axis == nullptr)
        return;
    axis->lineWidth = lineWidth;
    axis->majorTickLength = majorTickLength;
    axis->minorTickLength = minorTickLength;
    axis->majorTickWidth = majorTickWidth;
    axis->minorTickWidth = minorTickWidth;
}

// Replaces the steps suggested by zpdf_createAxis. A step of 0 or less is accepted here but
// reported at drawing, and its ticks are left out; the major step governs the numbers too.
void zpdf_setLinearAxisParams(_zpdf_axis* axis, float majorStart, float majorStep, float minorStart,
                              float minorStep)
{
    if (axis == nullptr)
        return;
    axis->majorStart = majorStart;
    axis->majorStep = majorStep;
    axis->minorStart = minorStart;
    axis->minorStep = minorStep;
}

// Bit i stands for i times a power of ten. For instance 0x26 has bits 1, 2 and 5 set and gives
// ticks at 1, 2, 5, 10, 20, 50 and so on.
void zpdf_setLogAxisTickSelector(_zpdf_axis* axis, int selector)
{
    if (axis != nullptr)
        axis->logTickSelector = selector;
}

void zpdf_setLogAxisNumberSelector(_zpdf_axis* axis, int selector)
{
    if (axis != nullptr)
        axis->logNumberSelector = selector;
}

void zpdf_setAxisNumberFormat(_zpdf_axis* axis, const char* format, const char* font, float size)
{
    zpdf_setAxisNumberFormat2(axis, format, font, nullptr, size);
}

void zpdf_setAxisNumberFormat2(_zpdf_axis* axis, const char* format, const char* font, const char* encoding,
                               float size)
{
    if (axis == nullptr)
        return;
    // A refused format leaves the current one in force, and the default is filled in only if there
    // is none yet. Font, encoding and size are still taken over in either case.
    if (format == nullptr || !safeNumberFormat(format)) {
        zpdf_GlobalError(1, ZPDF_MODULE,
                         "Axis number format \"%s\" refused: it must hold one e, f, g, E or G conversion",
                         format != nullptr ? format : "(null)");
        if (axis->numberFormat == nullptr)
            replace(&axis->numberFormat, defaultFormat);
    } else {
        replace(&axis->numberFormat, format);
    }
    replace(&axis->numberFont, font != nullptr ? font : "Helvetica");
    replace(&axis->numberEncoding, encoding != nullptr ? encoding : "MacRomanEncoding");
    axis->numberFontSize = size;
}

void zpdf_setTimeAxisNumberFormat(_zpdf_axis* axis, int monthNames, int twoDigitYears, const char* font,
                                  float size)
{
    zpdf_setTimeAxisNumberFormat2(axis, monthNames, twoDigitYears, font, nullptr, size);
}

// Leaves numberFormat alone, because time labels are put together in timeLabelText and do not use
// it.
void zpdf_setTimeAxisNumberFormat2(_zpdf_axis* axis, int monthNames, int twoDigitYears, const char* font,
                                   const char* encoding, float size)
{
    if (axis == nullptr)
        return;
    replace(&axis->numberFont, font != nullptr ? font : "Helvetica");
    replace(&axis->numberEncoding, encoding != nullptr ? encoding : "MacRomanEncoding");
    axis->numberFontSize = size;
    axis->twoDigitYears = twoDigitYears;
    axis->monthNames = monthNames;
}

void zpdf_setAxisLabel(_zpdf_axis* axis, const char* text, const char* font, const char* encoding, float size)
{
    if (axis == nullptr)
        return;
    replace(&axis->labelText, text);
    // Font and encoding may be null here; label supplies the defaults when it draws.
    replace(&axis->labelFont, font);
    replace(&axis->labelEncoding, encoding);
    axis->labelFontSize = size;
}

// Works for the axis last passed to zpdf_drawAxis, using the scale and logarithms stored there, so
// that axis must still exist. Returns points along the axis from its start, or 0 when no axis is
// current.
float _zpdf_vAxis2Points(_zpdf_doc* doc, float value)
{
    if (doc == nullptr || doc->currentAxis == nullptr)
        return 0.0f;
    const _zpdf_axis* a = doc->currentAxis;
    // With a range of 0 to 50 on 200 points the scale is 4, so the value 10 lands at 40.
    if (a->kind == 0 || a->kind == 2)
        return (value - a->minimum) * doc->axisScale;
    if (a->kind == 1) {
        if (!(value > 0.0f))
            return 0.0f;
        // The share of the logarithmic range times the length: from 1 to 1000 on 300 points, the
        // value 10 gives 300 * (1 - 0) / (3 - 0) = 100.
        return static_cast<float>(a->length * (std::log10(value) - doc->axisLog10Min) /
                                  (doc->axisLog10Max - doc->axisLog10Min));
    }
    return 0.0f;
}

char* fix_trailingZeros(char* text)
{
    // Without a decimal point the zeros carry value: "100" has to stay, while "0.100" is shortened
    // in place to "0.1".
    if (text == nullptr || std::strchr(text, '.') == nullptr)
        return text;
    // Only a plain number loses its zeros: an exponent's digits stay.
    if (std::strpbrk(text, "eE") != nullptr)
        return text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0')
        text[--n] = '\0';
    return text;
}

int _bittest(int bits, int index)
{
    // Shifting an unsigned value keeps the sign bit from spreading, and the remainder keeps the
    // shift below 32, as a larger one would be undefined.
    return (static_cast<unsigned>(bits) >> (static_cast<unsigned>(index) % 32u)) & 1u;
}

char* _yearFormat(int year, int twoDigits, char* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    // The buffer must hold 16 bytes. Adding 100 before the second remainder keeps the result from
    // 0 to 99 for negative years too: 2005 gives "05" and -5 gives "95".
    if (twoDigits)
        std::snprintf(buffer, 16, "%02d", ((year % 100) + 100) % 100);
    else
        std::snprintf(buffer, 16, "%d", year);
    return buffer;
}

void zpdf_drawAxis(_zpdf_axis* axis)
{
    if (axis == nullptr)
        return;
    if (axis->domain == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Axis is not attached to a plot domain");
        return;
    }
    _zpdf_doc* doc = axis->domain->document;
    if (doc == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Plot domain has not been set. See zpdf_setPlotDomain()");
        return;
    }
    // The helpers convert values through doc->currentAxis, so it has to be set before anything is
    // drawn, and so do the scale and logarithms below.
    doc->currentAxis = axis;
    const float t = static_cast<float>(axis->angle * 0.017453292522222223);
    const float c = static_cast<float>(std::cos(static_cast<double>(t)));
    const float s = static_cast<float>(std::sin(static_cast<double>(t)));
    zpdf_comments(doc, "\n% Axis starts here \n");
    zpdf_gsave(doc);
    // Turns and shifts the coordinates so that the axis starts at the origin and runs along x. All
    // later drawing uses this frame, until zpdf_grestore brings back the caller's.
    zpdf_rawConcat(doc, c, s, -s, c, axis->x + axis->domain->x0, axis->y + axis->domain->y0);
    // The range must not be empty, as its width is the divisor. A logarithmic axis also needs both
    // limits above 0 for the logarithms that follow.
    doc->axisScale = axis->length / (axis->maximum - axis->minimum);
    if (axis->kind == 1) {
        doc->axisLog10Min = std::log10(static_cast<double>(axis->minimum));
        doc->axisLog10Max = std::log10(static_cast<double>(axis->maximum));
    }
    zpdf_setlinewidth(doc, axis->lineWidth);
    // The line extends half a major tick width past each end, so it reaches the outer edges of
    // ticks at the ends: with width 2 it runs from -1 to length + 1.
    zpdf_rawMoveto(doc, -0.5f * axis->majorTickWidth, 0);
    zpdf_rawLineto(doc, axis->length + 0.5f * axis->majorTickWidth, 0);
    zpdf_stroke(doc);
    if (axis->kind == 0 || axis->kind == 1) {
        if (axis->kind == 0)
            linearTicks(doc, axis);
        else
            logTicks(doc, axis);
    }
    // A caller that turned the numbers off gets none.
    if ((axis->kind == 0 || axis->kind == 1) && axis->numbersEnabled) {
        // Ticks are stroked before the text block opens, and the font is set once for all numbers.
        // Time axes take the other branch because timeLabels opens a text block of its own.
        zpdf_beginText(doc, 0);
        zpdf_setFont(doc, axis->numberFont, axis->numberEncoding, 1, 0, 0, axis->numberFontSize, nullptr, nullptr);
        if (axis->kind == 0)
            linearNumbers(doc, axis, c, s);
        else
            logNumbers(doc, axis, c, s);
        zpdf_endText(doc);
    } else if (axis->kind == 2) {
        timeTicks(doc, axis);
        if (axis->numbersEnabled)
            timeLabels(doc, axis, c, s);
    }
    // Comes last because the numbers or time labels decide how far from the axis the label has to
    // stand.
    label(doc, axis, c, s);
    zpdf_grestore(doc);
}

} // extern "C"
