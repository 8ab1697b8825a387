/*
 * Keeps the parser's name as its own copy and picks the log stream for a message: one test accepts
 * any shared level bit, the other only the exact ALL mask.
 */
#include "zorFontParser.h"

#include "zorLogStream.h"
#include "zorUtils.h"

zorFontParser::zorFontParser() : quietMode(false), name(nullptr), parseWidth(true) {}

zorFontParser::~zorFontParser()
{
    delete[] name;
}

void zorFontParser::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

zorLogStream* zorFontParser::logWith(unsigned int mask) const
{
    return pmLogStream != nullptr && (pmLogStream->logLevel & mask) != 0 ? pmLogStream : nullptr;
}

zorLogStream* zorFontParser::dumpLog() const
{
    return pmLogStream != nullptr && pmLogStream->logLevel == ZOR_LOG_ALL ? pmLogStream : nullptr;
}
