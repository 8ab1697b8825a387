/*
 * Gives the font builders their shared ground: the copied output font name, the E114 failures, the
 * lookup of AFP character metrics, warnings to the log and the way from double to int. roundToInt
 * rounds and leaves the cut to truncateToInt, so both hold extreme values at the same ends.
 */
#include "zorFontBuilder.h"

#include <climits>
#include <cmath>

#include "zorException.h"
#include "zorFontMetrics.h"
#include "zorLogStream.h"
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

void zorFontBuilder::failFontSet(const char* charSetName, const char* reason)
{
    // Thrown as a pointer, so a handler has to catch a zorException pointer.
    throw new zorException(__FILE__, __LINE__, zorException::FONT_SET_ERROR, zorException::SEVERITY_ERROR, true,
                           charSetName != nullptr ? charSetName : "(null)", reason);
}

void zorFontBuilder::checkSingleByteRange(const char* charSetName, int32_t first, int32_t last)
{
    if (last < first)
        failFontSet(charSetName, "Code point of last character is less than the code point of first character");
    // As last is not below first here, these two tests bound both ends.
    if (first < 0 || last > 255)
        failFontSet(charSetName, "Code point of a used character lies outside 0 to 255");
}

const char* zorFontBuilder::orNull(const char* text)
{
    return text != nullptr ? text : "(null)";
}

zorAFPCharMetrics* zorFontBuilder::afpCharMetrics(zorFontMetrics* metrics, const char* gcgid)
{
    return gcgid != nullptr ? dynamic_cast<zorAFPCharMetrics*>(metrics->getCharMetrics(gcgid)) : nullptr;
}

void zorFontBuilder::logWarning(const char* text) const
{
    // Bit 2 of the log level: warnings.
    if (logStream != nullptr && (logStream->logLevel & 0x2) != 0)
        logStream->log("\n%s", text);
}

int zorFontBuilder::truncateToInt(double v)
{
    // NaN compares false with both limits and would reach the cast, which is undefined for it.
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
