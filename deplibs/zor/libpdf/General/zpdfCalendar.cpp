// The calendar rule: tick units and steps (seconds to years) for a span of
// time, stepping a broken-down time by such a unit, and widening a time
// range to whole units.
#include <cstring>
#include <ctime>

#include "zpdfPrivate.h"

namespace {

// Chooses tick units and steps that suit a span of time, and steps or widens broken-down times by
// them. _setDefaultTimeBumpVar() looks a span up in the table; zpdf_suggestTimeDomainParams()
// rounds a range by the major unit it gets back and looks again until the answer holds;
// _bump_tm_Time() moves a time on by one unit and step. No state is kept between calls.
struct CalendarStep {
    float upTo;
    int minorUnit, majorUnit, minorStep, majorStep;
};
// Callers pass and receive these as plain int values, 0 for SECOND to 5 for YEAR, so reordering
// them changes what callers mean.
enum { SECOND, MINUTE, HOUR, DAY, MONTH, YEAR };
// Rows must stay in rising order of upTo, given in days, because the lookup takes the first row
// that reaches the span. A span of 7 days stops at 8.0: minor ticks every 6 hours, major ticks
// every day.
const CalendarStep calendarSteps[] = {
    {0.042f, MINUTE, MINUTE, 1, 10}, {0.084f, MINUTE, HOUR, 10, 1}, {0.51f, MINUTE, HOUR, 30, 1},
    {1.1f, HOUR, HOUR, 1, 6},        {8.0f, HOUR, DAY, 6, 1},       {12.5f, HOUR, DAY, 12, 1},
    {21.5f, HOUR, DAY, 12, 5},       {42.0f, DAY, DAY, 1, 10},      {190.0f, DAY, MONTH, 10, 1},
    {367.0f, MONTH, MONTH, 1, 3},    {735.0f, MONTH, MONTH, 1, 6},  {2193.0f, MONTH, YEAR, 6, 1},
    {7306.0f, YEAR, YEAR, 1, 5},     {21916.0f, YEAR, YEAR, 1, 10}, {54788.0f, YEAR, YEAR, 5, 10},
    {99999.0f, YEAR, YEAR, 10, 100},
};

const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Works on copies, since _zpdf_tm_to_NumDays() takes pointers it could write through and the
// caller's times are const.
float span(const struct tm* a, const struct tm* b)
{
    struct tm x = *a, y = *b;
    return _zpdf_tm_to_NumDays(&x, &y);
}

} // namespace

extern "C" {

void _setDefaultTimeBumpVar(int* minorUnit, int* majorUnit, int* minorStep, int* majorStep, float days)
{
    int values[4] = {MINUTE, HOUR, 10, 1};
    bool found = false;
    for (const CalendarStep& row : calendarSteps)
        if (row.upTo >= days) {
            values[0] = row.minorUnit;
            values[1] = row.majorUnit;
            values[2] = row.minorStep;
            values[3] = row.majorStep;
            found = true;
            break;
        }
    if (!found) {
        values[0] = YEAR;
        values[1] = YEAR;
        values[2] = 10;
        values[3] = 100;
    }
    if (minorUnit != nullptr)
        *minorUnit = values[0];
    if (majorUnit != nullptr)
        *majorUnit = values[1];
    if (minorStep != nullptr)
        *minorStep = values[2];
    if (majorStep != nullptr)
        *majorStep = values[3];
}

float _bump_tm_Time(struct tm* start, struct tm* t, int unit, int step)
{
    if (start == nullptr || t == nullptr)
        return 0.0f;
    zpdf_mktime(t);
    const bool leap = _zpdf_isLeapYear(t->tm_year + 1900) != 0;
    switch (unit) {
    case SECOND: t->tm_sec += step; break;
    case MINUTE: t->tm_min += step; break;
    case HOUR: t->tm_hour += step; break;
    // From day 1 with step 10 the days run 1, 10, 20, 30 and then 1 of the next month: 11 is
    // pulled back to 10, and 40 lies past the month's end.
    case DAY: {
        // The index needs tm_mon from 0 to 11, which is why zpdf_mktime() runs first: an earlier
        // step may have left month 12.
        const int days = t->tm_mon == 1 && leap ? 29 : monthDays[t->tm_mon];
        t->tm_mday += step;
        // Steps of 5 and 10 days keep to the same days of every month.
        if (t->tm_mday > days) {
            t->tm_mday = 1;
            t->tm_mon += 1;
        } else if (((step == 5 && t->tm_mday % 5 == 1) || (step == 10 && t->tm_mday % 10 == 1)) &&
                   t->tm_mday > 5) {
            t->tm_mday -= 1;
        }
        break;
    }
    case MONTH: t->tm_mon += step; break;
    default: t->tm_year += step; break;
    }
    return _zpdf_tm_to_NumDays(start, t);
}

void zpdf_suggestTimeDomainParams(struct tm* start, struct tm* end, struct tm* outStart, struct tm* outEnd)
{
    if (start == nullptr || end == nullptr || outStart == nullptr || outEnd == nullptr)
        return;
    // Copied before the outputs are written, so outStart and outEnd may be the same objects as
    // start and end.
    struct tm from = *start, to = *end;
    // Each round may only coarsen the units; a few rounds always settle.
    for (int round = 0; round < 16; ++round) {
        *outStart = from;
        *outEnd = to;
        int units[4];
        _setDefaultTimeBumpVar(&units[0], &units[1], &units[2], &units[3], span(&from, &to));
        const int m = units[3] > 0 ? units[3] : 1;
        struct tm& s = *outStart;
        struct tm& e = *outEnd;
        switch (units[1]) {
        case MINUTE:
            s.tm_min = (from.tm_min / m) * m;
            s.tm_sec = 0;
            if (e.tm_sec != 0) {
                e.tm_sec = 0;
                e.tm_min = (to.tm_min / m + 1) * m;
            }
            break;
        case HOUR:
            s.tm_hour = (from.tm_hour / m) * m;
            if (s.tm_min != 0)
                s.tm_sec = s.tm_min = 0;
            if (e.tm_min != 0) {
                e.tm_sec = e.tm_min = 0;
                e.tm_hour = (to.tm_hour / m + 1) * m;
            }
            break;
        case DAY: {
            const int k = (from.tm_mday - 1) / m;
            s.tm_mday = k != 0 ? k * m : 1;
            if (s.tm_hour != 0)
                s.tm_sec = s.tm_min = s.tm_hour = 0;
            if (e.tm_hour != 0) {
                e.tm_sec = e.tm_min = e.tm_hour = 0;
                e.tm_mday = ((to.tm_mday - 1) / m + 1) * m + 1;
            }
            break;
        }
        case MONTH:
            s.tm_mon = (from.tm_mon / m) * m;
            if (s.tm_mday != 1) {
                s.tm_sec = s.tm_min = s.tm_hour = 0;
                s.tm_mday = 1;
            }
            if (e.tm_mday != 1) {
                e.tm_sec = e.tm_min = e.tm_hour = 0;
                e.tm_mday = 1;
                e.tm_mon = (to.tm_mon / m + 1) * m;
            }
            break;
        case YEAR:
            s.tm_year = (from.tm_year / m) * m;
            if (s.tm_mon != 0) {
                s.tm_sec = s.tm_min = s.tm_hour = 0;
                s.tm_mday = 1;
                s.tm_mon = 0;
            }
            if (e.tm_mon != 0) {
                e.tm_sec = e.tm_min = e.tm_hour = 0;
                e.tm_mday = 1;
                e.tm_mon = 0;
                e.tm_year = (to.tm_year / m + 1) * m;
            }
            break;
        default: break;
        }
        // Rounding up can leave a field out of range, such as tm_hour 24 or tm_mon 12, so both
        // ends are normalised before the span is measured again.
        zpdf_mktime(outStart);
        zpdf_mktime(outEnd);
        int again[4];
        _setDefaultTimeBumpVar(&again[0], &again[1], &again[2], &again[3], span(outStart, outEnd));
        // Widening can push the span into a coarser row. 10:05:30 to 11:04:30 first rounds by 10
        // minutes to 10:00 and 11:10; those 70 minutes select whole hours, the next round gives
        // 10:00 to 12:00, and the same row comes back, so it ends.
        if (std::memcmp(units, again, sizeof units) == 0)
            return;
        from = *outStart;
        to = *outEnd;
    }
}

} // extern "C"
