#include "PtocaText.h"

#include "Logger.h"

namespace zor {
namespace afp {

Text::Text(const char* text, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative,
           short iDegrees, short bDegrees, short iMinutes, short bMinutes)
    : zor::Text(text, x, y, xAbsolute, yAbsolute, xRelative, yRelative), iDegrees(iDegrees),
      iMinutes((unsigned char)iMinutes), bDegrees(bDegrees), bMinutes((unsigned char)bMinutes)
{
}

Text::Text(const unsigned char* bytes, unsigned short length, short x, short y, bool xAbsolute, bool yAbsolute,
           bool xRelative, bool yRelative, short iDegrees, short bDegrees, short iMinutes, short bMinutes)
    : zor::Text(reinterpret_cast<const char*>(bytes), length, x, y, xAbsolute, yAbsolute, xRelative, yRelative),
      iDegrees(iDegrees), iMinutes((unsigned char)iMinutes), bDegrees(bDegrees), bMinutes((unsigned char)bMinutes)
{
}

void Text::setIOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setIOrientationDegrees %d", value);
    iDegrees = value;
}

void Text::setIOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setIOrientationMinutes %d", value);
    iMinutes = value;
}

void Text::setBOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setBOrientationDegrees %d", value);
    bDegrees = value;
}

void Text::setBOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setBOrientationMinutes %d", value);
    bMinutes = value;
}

void Text::setFontLocalId(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setFontLocalId %d", value);
    fontLocalId = value;
}

Line::Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
           bool yRelative, short iDegrees, short bDegrees, Direction direction)
    : zor::Line(width, length, x, y, xAbsolute, yAbsolute, xRelative, yRelative)
{
    setIOrientationDegrees(iDegrees);
    setBOrientationDegrees(bDegrees);
    setDirection(direction);
}

void Line::setIOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("zor::afp::Line::setIOrientationDegrees %d", value);
    iDegrees = value;
}

void Line::setIOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Line::setIOrientationMinutes %d", value);
    iMinutes = value;
}

void Line::setBOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("zor::afp::Line::setBOrientationDegrees %d", value);
    bDegrees = value;
}

void Line::setBOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Line::setBOrientationMinutes %d", value);
    bMinutes = value;
}

int Line::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::Line::write");
    return 0;
}

} // namespace afp
} // namespace zor
