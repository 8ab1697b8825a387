/*
 * Keeps the orientation and font values of presentation text runs and rules. The constructors hand
 * position and content to the drawable base and the angles to the orientation base, whose setters
 * log under the owner's name and store the value unchecked. A line passes its degrees through
 * those setters, so they show in the debug log; a text run's go straight to the base constructor.
 */
#include "PtocaText.h"

#include "Logger.h"

namespace zor {
namespace afp {

void PtocaOrientation::setIOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("%s::setIOrientationDegrees %d", owner, value);
    iDegrees = value;
}

void PtocaOrientation::setIOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("%s::setIOrientationMinutes %d", owner, value);
    iMinutes = value;
}

void PtocaOrientation::setBOrientationDegrees(short value)
{
    _ao_logDebugInfoVA("%s::setBOrientationDegrees %d", owner, value);
    bDegrees = value;
}

void PtocaOrientation::setBOrientationMinutes(unsigned char value)
{
    _ao_logDebugInfoVA("%s::setBOrientationMinutes %d", owner, value);
    bMinutes = value;
}

// The orientation base takes degrees and minutes axis by axis, while this constructor takes both
// degrees first, so the arguments change places here. The casts keep the low byte: 300 minutes
// become 44.
Text::Text(const char* text, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative,
           short iDegrees, short bDegrees, short iMinutes, short bMinutes)
    : zor::Text(text, x, y, xAbsolute, yAbsolute, xRelative, yRelative),
      PtocaOrientation("zor::afp::Text", iDegrees, (unsigned char)iMinutes, bDegrees, (unsigned char)bMinutes)
{
}

Text::Text(const unsigned char* bytes, unsigned short length, short x, short y, bool xAbsolute, bool yAbsolute,
           bool xRelative, bool yRelative, short iDegrees, short bDegrees, short iMinutes, short bMinutes)
    : zor::Text(reinterpret_cast<const char*>(bytes), length, x, y, xAbsolute, yAbsolute, xRelative, yRelative),
      PtocaOrientation("zor::afp::Text", iDegrees, (unsigned char)iMinutes, bDegrees, (unsigned char)bMinutes)
{
}

void Text::setFontLocalId(unsigned char value)
{
    _ao_logDebugInfoVA("zor::afp::Text::setFontLocalId %d", value);
    fontLocalId = value;
}

Line::Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
           bool yRelative, short iDegrees, short bDegrees, Direction direction)
    : zor::Line(width, length, x, y, xAbsolute, yAbsolute, xRelative, yRelative),
      PtocaOrientation("zor::afp::Line", 0, 0, 90, 0)
{
    // Only the degrees replace the starting values, so the minutes stay 0 until set separately.
    setIOrientationDegrees(iDegrees);
    setBOrientationDegrees(bDegrees);
    setDirection(direction);
}

int Line::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::Line::write");
    return 0;
}

} // namespace afp
} // namespace zor
