#include "zorFontBuilder.h"

#include <climits>
#include <cmath>

#include "zorUtils.h"

zorFontBuilder::zorFontBuilder() : logStream(nullptr), quiet(false), opFontName(nullptr) {}

zorFontBuilder::~zorFontBuilder()
{
    delete[] opFontName;
}

void zorFontBuilder::setOPFontName(const char* name)
{
    opFontName = zorUtils::copyText(opFontName, name);
}

int zorFontBuilder::truncateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= (double)INT_MAX)
        return INT_MAX;
    if (v <= (double)INT_MIN)
        return INT_MIN;
    return (int)v;
}

int zorFontBuilder::roundToInt(double v)
{
    return std::isnan(v) ? 0 : truncateToInt(zorUtils::round(v));
}
