// Plot domains: a page rectangle in points mapped to value ranges, and the
// linear rule that suggests nice ranges and mesh steps for an axis.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

// Places data on a page: a domain ties a rectangle to an x and a y range, and the code converts
// values to points and back, fills or clips the rectangle and strokes mesh lines over it. Creating
// a domain stores ranges and suggested mesh steps. zpdf_setPlotDomain must then make it current,
// which links it to the document and caches the scale factors and log bounds there. The four
// transforms read that cache, while fill, clip and mesh find the document through the link.
// Drawing a mesh makes its domain current for a while and then puts the previous one back.
const char defaultMeshDash[] = "[2 3] 0";

// Normalised upper bound (10 to 100), minor step, major step.
struct LinearStep {
    double bound, minor, major;
};
// Bounds must stay in ascending order: the scan in linearRule takes the first one that reaches the
// value, and the last row doubles as the fallback.
const LinearStep linearSteps[] = {
    {10, 1, 5},   {12, 1, 4},   {15, 1, 5},   {16, 1, 4},   {20, 1, 5},
    {25, 1, 5},   {30, 2, 10},  {35, 5, 10},  {40, 5, 10},  {50, 5, 10},
    {60, 10, 20}, {80, 10, 20}, {90, 10, 30}, {100, 10, 50},
};

// Scales the larger magnitude to 10 to 100, picks a table row and scales the row back. For 0 to
// 370 the value becomes 37 with s = 10, so the row {40, 5, 10} gives an upper bound of 400, a
// major step of 100 and a minor step of 50.
void linearRule(double a, double b, double* outMin, double* outMax, double* major, double* minor)
{
    const double big = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    int e = 0;
    double m = _zpdf_getMantissaExp(&e, static_cast<float>(big));
    // Shifts one digit from the exponent into the mantissa, 3.7 with e = 2 becoming 37 with e = 1,
    // to match the scale of the table. Zero has no digit to shift.
    if (big != 0.0) {
        m *= 10.0;
        e -= 1;
    }
    m = std::ceil(m);
    // Stays selected when no bound reaches m, which includes a NaN m, since its comparisons all
    // fail.
    const LinearStep* row = &linearSteps[sizeof linearSteps / sizeof linearSteps[0] - 1];
    for (const LinearStep& candidate : linearSteps)
        if (candidate.bound >= m) {
            row = &candidate;
            break;
        }
    const double s = std::pow(10.0, e);
    *major = row->major * s;
    *minor = row->minor * s;
    // The loops below walk whole major steps; a range of non-finite values
    // has no nice bounds and keeps the row's.
    if (!std::isfinite(a) || !std::isfinite(b) || *major <= 0.0) {
        *outMin = 0.0;
        *outMax = row->bound * s;
        return;
    }
    // Range at or above zero: the top is the row's bound and the bottom walks down from it. 12 to
    // 37 starts at 40 and passes 30 and 20 to end at 10.
    if (b > 0 && a >= 0) {
        *outMax = row->bound * s;
        *outMin = *outMax;
        while (*outMin > a)
            *outMin -= *major;
    } else if (b >= 0 && a < 0) {
        *outMin = 0;
        // Range across zero: both ends walk outwards from 0, which keeps zero on a major line. -12
        // to 37 gives -20 to 40.
        while (*outMin > a)
            *outMin -= *major;
        *outMax = 0;
        while (*outMax < b)
            *outMax += *major;
    } else {
        *outMin = -row->bound * s;
        *outMax = *outMin;
        // Range below zero, or zero at both ends: the bottom is the negated bound and the top
        // walks up. -37 to -12 gives -40 to -10.
        while (*outMax < b)
            *outMax += *major;
    }
}

_zpdf_domain* newDomain(int xAxisType, int yAxisType, int passThrough, float x0, float y0,
                        float width, float height)
{
    // Zeroed memory matters here: a null document marks a domain that has not been made current
    // yet, the mesh colours start at 0, and the mesh starts and steps of an axis without
    // suggestions stay 0.
    _zpdf_domain* d = static_cast<_zpdf_domain*>(std::calloc(1, sizeof(_zpdf_domain)));
    _zpdf_malloc_check(d);
    if (d == nullptr)
        return nullptr;
    d->magic = ZPDF_DOMAIN_MAGIC;
    d->x0 = x0;
    d->y0 = y0;
    d->width = width;
    d->height = height;
    d->xAxisType = xAxisType;
    d->yAxisType = yAxisType;
    d->passThrough = passThrough;
    d->flag1 = 1;
    d->flag2 = 1;
    std::strcpy(d->majorMeshDash, defaultMeshDash);
    std::strcpy(d->minorMeshDash, defaultMeshDash);
    d->majorMeshWidth = 0.15f;
    d->minorMeshWidth = 0.15f;
    return d;
}

// Keeps the mesh part of the suggestion and drops the nice range, so the domain retains the
// caller's own limits. For 12 to 37 both starts are 10, with a major step of 10 and a minor step
// of 5.
void suggestSteps(float min, float max, float* majorStart, float* majorStep, float* minorStart,
                  float* minorStep)
{
    float outMin, outMax;
    zpdf_suggestLinearDomainParams(&outMin, &outMax, majorStart, majorStep, minorStart, minorStep,
                                   min, max);
}

// The current domain of a document, or a report and null.
_zpdf_domain* current(_zpdf_doc* doc, int level)
{
    // A null document returns quietly, as there is nothing to report the error on.
    if (doc == nullptr)
        return nullptr;
    if (doc->currentPlotDomain == nullptr)
        zpdf_Error(doc, level, ZPDF_MODULE, "Plot domain has not been set. See zpdf_setPlotDomain()");
    return doc->currentPlotDomain;
}

// Interpolates between the logarithms of the range ends. With origin 100, extent 200 and a range
// of 1 to 1000 (logs 0 and 3), the value 10 lands at 100 + 200 * 1 / 3, about 166.7.
float logPosition(double origin, double extent, double logMin, double logMax, float value)
{
    // Zero and negative values have no logarithm, so they are pinned to the origin of the axis.
    if (value <= 0.0f)
        return static_cast<float>(origin);
    return static_cast<float>(origin + extent * (std::log10(value) - logMin) / (logMax - logMin));
}

// Inverse of logPosition: with the same numbers, position 166.7 gives a power of about 1 and so a
// value of about 10.
float logValue(double origin, double extent, double logMin, double logMax, float position)
{
    return static_cast<float>(std::pow(10.0, (logMax - logMin) * (position - origin) / extent + logMin));
}

} // namespace

extern "C" {

// Any of the output pointers may be null to skip that result. Major and minor start both receive
// the nice lower bound, so the two sets of lines begin together.
void zpdf_suggestLinearDomainParams(float* outMin, float* outMax, float* majorStart,
                                    float* majorStep, float* minorStart, float* minorStep,
                                    float min, float max)
{
    double lo, hi, major, minor;
    linearRule(min, max, &lo, &hi, &major, &minor);
    if (outMin != nullptr)
        *outMin = static_cast<float>(lo);
    if (outMax != nullptr)
        *outMax = static_cast<float>(hi);
    if (majorStart != nullptr)
        *majorStart = static_cast<float>(lo);
    if (minorStart != nullptr)
        *minorStart = static_cast<float>(lo);
    if (majorStep != nullptr)
        *majorStep = static_cast<float>(major);
    if (minorStep != nullptr)
        *minorStep = static_cast<float>(minor);
}

void zpdf_suggestMinMaxForLinearDomain(float* outMin, float* outMax, float min, float max)
{
    zpdf_suggestLinearDomainParams(outMin, outMax, nullptr, nullptr, nullptr, nullptr, min, max);
}

_zpdf_domain* zpdf_createPlotDomain(int xAxisType, int yAxisType, int passThrough, float x0,
                                    float y0, float width, float height, float xMin, float xMax,
                                    float yMin, float yMax)
{
    _zpdf_domain* d = newDomain(xAxisType, yAxisType, passThrough, x0, y0, width, height);
    if (d == nullptr)
        return nullptr;
    // Only a linear axis (type 0) gets suggested steps. The range is stored as passed, without a
    // check; a logarithmic axis (type 1) needs limits above 0 by the time zpdf_setPlotDomain takes
    // their logarithms.
    if (xAxisType == 0)
        suggestSteps(xMin, xMax, &d->xMajorStart, &d->xMajorStep, &d->xMinorStart, &d->xMinorStep);
    if (yAxisType == 0)
        suggestSteps(yMin, yMax, &d->yMajorStart, &d->yMajorStep, &d->yMinorStart, &d->yMinorStep);
    d->xMin = xMin;
    d->xMax = xMax;
    d->yMin = yMin;
    d->yMax = yMax;
    return d;
}

_zpdf_domain* zpdf_createTimePlotDomain(struct tm* startTime, struct tm* endTime, int xAxisType,
                                        int yAxisType, int passThrough, float x0, float y0,
                                        float width, float height, float yMin, float yMax)
{
    if (startTime == nullptr || endTime == nullptr)
        return nullptr;
    _zpdf_domain* d = newDomain(xAxisType, yAxisType, passThrough, x0, y0, width, height);
    if (d == nullptr)
        return nullptr;
    // Works on the caller's own structs, before the copies are taken, so whatever it changes in
    // them shows in the caller's data and in the domain alike.
    zpdf_mktime(startTime);
    zpdf_mktime(endTime);
    d->startTime = *startTime;
    d->endTime = *endTime;
    // Scratch copies, because the day count takes its arguments by non-const pointer and the
    // stored times should stay as they are.
    struct tm start = *startTime, end = *endTime;
    // The x axis of a time domain counts days from startTime, so x values given to the transforms
    // are day offsets.
    d->xMin = 0.0f;
    d->xMax = _zpdf_tm_to_NumDays(&start, &end);
    if (yAxisType == 0)
        suggestSteps(yMin, yMax, &d->yMajorStart, &d->yMajorStep, &d->yMinorStart, &d->yMinorStep);
    d->yMin = yMin;
    d->yMax = yMax;
    d->majorMeshWidth = 0.16f;
    d->minorMeshWidth = 0.1f;
    return d;
}

// Leaves the document's currentPlotDomain alone. A domain that is still current must be replaced
// through zpdf_setPlotDomain before it is freed, or the transforms and the restore in
// zpdf_drawMeshForDomain would read released memory.
void zpdf_freePlotDomain(_zpdf_domain* domain)
{
    if (domain == nullptr)
        return;
    domain->magic = 0;
    std::free(domain);
}

// Returns the domain that was current so that the caller can put it back; it may be null.
// Ownership does not change. The values cached below are not refreshed when the domain's fields
// change later, so a new range or rectangle needs another call.
_zpdf_domain* zpdf_setPlotDomain(_zpdf_doc* doc, _zpdf_domain* domain)
{
    if (doc == nullptr || domain == nullptr)
        return nullptr;
    _zpdf_domain* previous = doc->currentPlotDomain;
    doc->currentPlotDomain = domain;
    domain->document = doc;
    // Points per unit: a width of 200 over the range 0 to 40 gives 5. The two ends of the range
    // must differ, or this divides by zero.
    doc->domainScaleX = domain->width / (domain->xMax - domain->xMin);
    doc->domainScaleY = domain->height / (domain->yMax - domain->yMin);
    // Slots 0 and 1 serve x, 2 and 3 serve y. For a linear axis they keep older values, which does
    // no harm because the transforms read them for type 1 alone.
    if (domain->xAxisType == 1) {
        doc->domainLogBounds[0] = std::log10(static_cast<double>(domain->xMin));
        doc->domainLogBounds[1] = std::log10(static_cast<double>(domain->xMax));
    }
    if (domain->yAxisType == 1) {
        doc->domainLogBounds[2] = std::log10(static_cast<double>(domain->yMin));
        doc->domainLogBounds[3] = std::log10(static_cast<double>(domain->yMax));
    }
    return previous;
}

// With x0 = 50, xMin = 10 and a scale of 5, the value 12 maps to 60. Values outside the range are
// not clamped. Without a current domain the result is 0, which can also be a valid position.
float x_Domain2Points(_zpdf_doc* doc, float value)
{
    _zpdf_domain* d = current(doc, 2);
    if (d == nullptr)
        return 0.0f;
    if (d->xAxisType == 1)
        return logPosition(d->x0, d->width, doc->domainLogBounds[0], doc->domainLogBounds[1], value);
    return d->x0 + (value - d->xMin) * doc->domainScaleX;
}

float y_Domain2Points(_zpdf_doc* doc, float value)
{
    _zpdf_domain* d = current(doc, 1);
    if (d == nullptr)
        return 0.0f;
    if (d->yAxisType == 1)
        return logPosition(d->y0, d->height, doc->domainLogBounds[2], doc->domainLogBounds[3], value);
    return d->y0 + (value - d->yMin) * doc->domainScaleY;
}

float x_Points2Domain(_zpdf_doc* doc, float position)
{
    _zpdf_domain* d = current(doc, 1);
    if (d == nullptr)
        return 0.0f;
    if (d->xAxisType == 1)
        return logValue(d->x0, d->width, doc->domainLogBounds[0], doc->domainLogBounds[1], position);
    // Undoes x_Domain2Points: (60 - 50) / 5 + 10 gives 12 again.
    return (position - d->x0) / doc->domainScaleX + d->xMin;
}

float y_Points2Domain(_zpdf_doc* doc, float position)
{
    _zpdf_domain* d = current(doc, 1);
    if (d == nullptr)
        return 0.0f;
    if (d->yAxisType == 1)
        return logValue(d->y0, d->height, doc->domainLogBounds[2], doc->domainLogBounds[3], position);
    return (position - d->y0) / doc->domainScaleY + d->yMin;
}

// Replaces the suggested steps. Axis 0 is x and any other number is y. The steps are stored
// unchecked; linearLines reports one that is not above 0 when the mesh is drawn.
void zpdf_setLinearMeshParams(_zpdf_domain* domain, int axis, float majorStart, float majorStep,
                              float minorStart, float minorStep)
{
    if (domain == nullptr)
        return;
    if (axis == 0) {
        domain->xMajorStart = majorStart;
        domain->xMajorStep = majorStep;
        domain->xMinorStart = minorStart;
        domain->xMinorStep = minorStep;
    } else {
        domain->yMajorStart = majorStart;
        domain->yMajorStep = majorStep;
        domain->yMinorStart = minorStart;
        domain->yMinorStep = minorStep;
    }
}

void zpdf_setMeshColor(_zpdf_domain* domain, float majorRed, float majorGreen, float majorBlue,
                       float minorRed, float minorGreen, float minorBlue)
{
    if (domain == nullptr)
        return;
    domain->majorMeshColor[0] = majorRed;
    domain->majorMeshColor[1] = majorGreen;
    domain->majorMeshColor[2] = majorBlue;
    domain->minorMeshColor[0] = minorRed;
    domain->minorMeshColor[1] = minorGreen;
    domain->minorMeshColor[2] = minorBlue;
}

} // extern "C"

// ------------------------------------------------ filling, clipping, mesh

namespace {

// The document of a domain, or a report and null: a domain learns its
// document when it is first made current.
_zpdf_doc* domainDocument(const _zpdf_domain* domain)
{
    if (domain == nullptr)
        return nullptr;
    // Goes to the global handler because a domain without a document has none to report on.
    if (domain->document == nullptr)
        zpdf_GlobalError(1, ZPDF_MODULE, "Plot domain has not been set. See zpdf_setPlotDomain()");
    return domain->document;
}

// Borrows the dash string and the three colour components from the domain, which must outlive the
// style.
struct MeshStyle {
    float width;
    const char* dash;
    const float* color;
};

void setStyle(_zpdf_doc* doc, const MeshStyle& style)
{
    zpdf_setlinewidth(doc, style.width);
    zpdf_setdash(doc, style.dash);
    zpdf_setrgbcolorStroke(doc, style.color[0], style.color[1], style.color[2]);
}

// Strokes one line across the whole rectangle. The rectangle comes from d but the position comes
// from the document's current domain, so d has to be the current one.
void meshLine(_zpdf_doc* doc, const _zpdf_domain* d, bool xAxis, float value)
{
    if (xAxis) {
        const float x = x_Domain2Points(doc, value);
        zpdf_rawMoveto(doc, x, d->y0);
        zpdf_rawLineto(doc, x, d->y0 + d->height);
    } else {
        const float y = y_Domain2Points(doc, value);
        zpdf_rawMoveto(doc, d->x0, y);
        zpdf_rawLineto(doc, d->x0 + d->width, y);
    }
    zpdf_stroke(doc);
}

// Lines from start in steps up to limit; a step of 0 or less would never
// reach the limit, so it draws nothing and is reported.
void linearLines(_zpdf_doc* doc, const _zpdf_domain* d, bool xAxis, float start, float step, float limit)
{
    // Written as a negation so that a NaN step is refused as well.
    if (!(step > 0.0f)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Mesh step %g of the %s axis is not above 0: no lines drawn",
                   static_cast<double>(step), xAxis ? "x" : "y");
        return;
    }
    for (float v = start; v <= limit; v += step)
        meshLine(doc, d, xAxis, v);
}

void linearMesh(_zpdf_doc* doc, const _zpdf_domain* d, bool xAxis, const MeshStyle& major,
                const MeshStyle& minor)
{
    // The small margin keeps the last line when repeated float additions overshoot slightly: for a
    // maximum of 40 the limit is 40.004.
    const float limit = (xAxis ? d->xMax : d->yMax) * 1.0001f;
    // Minor lines go first so that major lines are painted over them where they coincide.
    setStyle(doc, minor);
    linearLines(doc, d, xAxis, xAxis ? d->xMinorStart : d->yMinorStart, xAxis ? d->xMinorStep : d->yMinorStep,
                limit);
    setStyle(doc, major);
    linearLines(doc, d, xAxis, xAxis ? d->xMajorStart : d->yMajorStart, xAxis ? d->xMajorStep : d->yMajorStep,
                limit);
}

// Draws a line at each digit 1 to 9 of every decade, with the major style at the powers of ten. A
// range of 20 to 300 gives 20, 30 and so on to 90, then 100 as a major line, then 200 and 300.
void logMesh(_zpdf_doc* doc, const _zpdf_domain* d, bool xAxis, const MeshStyle& major, const MeshStyle& minor)
{
    const float min = xAxis ? d->xMin : d->yMin;
    const float limit = (xAxis ? d->xMax : d->yMax) * 1.0001f;
    // The negation also catches a NaN minimum. An infinite or NaN limit could not be exceeded, so
    // the loop below would not end.
    if (!(min > 0.0f) || !std::isfinite(limit))
        return; // no decade to start from
    int e = 0;
    // The cast keeps the leading digit. The slight increase stops a minimum of 2 that is held as
    // 1.9999999 from being cut down to 1.
    int i = static_cast<int>(_zpdf_getMantissaExp(&e, min * 1.0001f));
    if (i < 1)
        i = 1;
    for (;;) {
        // Computed afresh from the integers i and e, so rounding errors do not build up over the
        // decades.
        const float v = static_cast<float>(i * std::pow(10.0, e));
        if (v > limit)
            break;
        setStyle(doc, i == 1 ? major : minor);
        meshLine(doc, d, xAxis, v);
        if (++i > 9) {
            i = 1;
            ++e;
        }
    }
}

void timeMesh(_zpdf_doc* doc, const _zpdf_domain* d, const MeshStyle& major, const MeshStyle& minor)
{
    struct tm start = d->startTime, end = d->endTime;
    const float days = _zpdf_tm_to_NumDays(&start, &end);
    int units[4];
    _setDefaultTimeBumpVar(&units[0], &units[1], &units[2], &units[3], days);
    // Same order as the units: index k selects the style, units[k] and units[2 + k], with minor
    // lines drawn first.
    const MeshStyle* styles[2] = {&minor, &major};
    for (int k = 0; k < 2; ++k) {
        setStyle(doc, *styles[k]);
        // Each pass starts again from the start time; t is the time being advanced and origin the
        // fixed reference.
        struct tm origin = d->startTime, t = d->startTime;
        float v = 0.0f;
        while (v <= days * 1.0001f) {
            meshLine(doc, d, true, v);
            const float next = _bump_tm_Time(&origin, &t, units[k], units[2 + k]);
            if (!(next > v))
                break; // a time that does not advance would never end
            v = next;
        }
    }
}

// The page area in a saved state, filled in the colour the setter writes.
template <typename SetColour>
void fillDomain(_zpdf_domain* domain, SetColour setColour)
{
    _zpdf_doc* doc = domainDocument(domain);
    if (doc == nullptr)
        return;
    // The saved state confines the fill colour to this rectangle, so later drawing keeps its own.
    zpdf_gsave(doc);
    zpdf_rawRect(doc, domain->x0, domain->y0, domain->width, domain->height);
    setColour(doc);
    zpdf_fill(doc);
    zpdf_grestore(doc);
}

} // namespace

extern "C" {

void zpdf_fillDomainWithGray(_zpdf_domain* domain, float gray)
{
    fillDomain(domain, [gray](_zpdf_doc* doc) { zpdf_setgrayFill(doc, gray); });
}

void zpdf_fillDomainWithRGBcolor(_zpdf_domain* domain, float red, float green, float blue)
{
    fillDomain(domain, [=](_zpdf_doc* doc) { zpdf_setrgbcolorFill(doc, red, green, blue); });
}

// Saves no graphics state: the clip stays in force for later drawing until the caller restores a
// state saved beforehand.
void zpdf_clipDomain(_zpdf_domain* domain)
{
    _zpdf_doc* doc = domainDocument(domain);
    if (doc == nullptr)
        return;
    zpdf_newpath(doc);
    zpdf_rawRect(doc, domain->x0, domain->y0, domain->width, domain->height);
    zpdf_clip(doc);
    // Drops the rectangle from the path, so that a later fill or stroke does not paint it.
    zpdf_newpath(doc);
}

void zpdf_drawMeshForDomain(_zpdf_domain* domain)
{
    _zpdf_doc* doc = domainDocument(domain);
    if (doc == nullptr)
        return;
    // The lines are placed through the transforms of the current domain:
    // this one, for the time of the drawing.
    _zpdf_domain* previous = zpdf_setPlotDomain(doc, domain);
    const MeshStyle major{domain->majorMeshWidth, domain->majorMeshDash, domain->majorMeshColor};
    const MeshStyle minor{domain->minorMeshWidth, domain->minorMeshDash, domain->minorMeshColor};
    // Line width, dash, stroke colour and stroke adjustment are all changed below; the matching
    // restore brings the caller's settings back.
    zpdf_gsave(doc);
    zpdf_setstrokeadjust(doc, 1);
    if (domain->xAxisType == 0)
        linearMesh(doc, domain, true, major, minor);
    else if (domain->xAxisType == 1)
        logMesh(doc, domain, true, major, minor);
    else if (domain->xAxisType == 2)
        timeMesh(doc, domain, major, minor);
    // There is no time mesh for y: every type other than 1 is drawn with linear steps, whereas an
    // x type outside 0 to 2 gets no lines.
    if (domain->yAxisType == 1)
        logMesh(doc, domain, false, major, minor);
    else
        linearMesh(doc, domain, false, major, minor);
    zpdf_grestore(doc);
    // Setting the previous domain again also recomputes the cached scales and log bounds, which a
    // plain pointer assignment would leave at this domain's values.
    if (previous != nullptr && previous != domain)
        zpdf_setPlotDomain(doc, previous);
}

} // extern "C"
