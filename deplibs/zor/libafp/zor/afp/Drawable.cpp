/*
 * Keeps the position, colour, size and text of lines and text runs until a page's presentation
 * text reads them. The setters log the new value and store it without checking ranges. Position
 * kinds share one byte of flag bits, which setFlag can only add to. Texts and warnings are held as
 * owned copies that are released on replacement and destruction.
 */
#include "Drawable.h"

#include <cmath>
#include <cstring>

#include "Logger.h"
#include "Utils.h"

namespace zor {

// The coordinates go into the absolute pair whichever flags are passed. With x = 10 and only
// xRelative set, absX is 10 and relX stays 0 until setRelXPosition is called.
Drawable::Drawable(short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative)
    : absX(x), absY(y)
{
    setXPositionIsAbsolute(xAbsolute);
    setYPositionIsAbsolute(yAbsolute);
    setXPositionIsRelative(xRelative);
    setYPositionIsRelative(yRelative);
}

void Drawable::setColor(long value)
{
    _ao_logDebugInfoVA("zor::Drawable::setColoar( %ld )", value);
    color = value;
}

void Drawable::setAbsXPosition(short x)
{
    _ao_logDebugInfoVA("zor::Drawable::setXPosition( %d )", x);
    absX = x;
}

void Drawable::setAbsYPosition(short y)
{
    _ao_logDebugInfoVA("zor::Drawable::setYPosition( %d )", y);
    absY = y;
}

void Drawable::setRelXPosition(short x)
{
    _ao_logDebugInfoVA("zor::Drawable::setRelXPosition( %d )", x);
    relX = x;
}

void Drawable::setRelYPosition(short y)
{
    _ao_logDebugInfoVA("zor::Drawable::setRelYPosition( %d )", y);
    relY = y;
}

// The line is a printf format and must take exactly one int. Bits add up: setting 1 and later 4
// leaves 5, so the x axis counts as both absolute and relative until clearRelativePosition removes
// the 4.
void Drawable::setFlag(unsigned char bit, bool on, const char* line)
{
    _ao_logDebugInfoVA(line, on ? 1 : 0);
    if (on)
        positionFlags |= bit;
}

void Drawable::setXPositionIsAbsolute(bool on) { setFlag(1, on, "zor::Drawable::setXPositionIsAbsolute( %d )"); }
void Drawable::setYPositionIsAbsolute(bool on) { setFlag(2, on, "zor::Drawable::setYPositionIsAbsolute( %d )"); }
void Drawable::setXPositionIsRelative(bool on) { setFlag(4, on, "zor::Drawable::setXPositionIsRelative( %d )"); }
void Drawable::setYPositionIsRelative(bool on) { setFlag(8, on, "zor::Drawable::setYPositionIsRelative( %d )"); }

DrawableWarnings::~DrawableWarnings() { delete[] warnings; }

void DrawableWarnings::set(const char* text)
{
    // The old copy goes first, so a null or empty text clears the warnings and get() returns null,
    // not an empty string. The new text must not point into the held copy.
    delete[] warnings;
    warnings = nullptr;
    if (text != nullptr && text[0] != '\0')
        warnings = Utils::setMutator(nullptr, text, 0);
}

Line::Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
           bool yRelative)
    : Drawable(x, y, xAbsolute, yAbsolute, xRelative, yRelative), width(width), length(length)
{
}

void Line::setWidth(short value)
{
    _ao_logDebugInfoVA("zor::Line::setWidth( %d )", value);
    width = value;
}

void Line::setLength(short value)
{
    _ao_logDebugInfoVA("zor::Line::setLength( %d )", value);
    length = value;
}

void Line::setAngle(float degrees)
{
    // 450 becomes 90 and 720 becomes 0. Exactly 360 stays 360 because the comparison is strict,
    // and a negative angle such as -90 is kept.
    angle = degrees > 360.0f ? std::fmod(degrees, 360.0f) : degrees;
}

int Line::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::Line::write()");
    return 0;
}

Text::Text(const char* value, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative)
    : Drawable(x, y, xAbsolute, yAbsolute, xRelative, yRelative)
{
    setText(value);
    // Needed because setText copies the characters but leaves the length alone.
    setLength(value != nullptr ? (unsigned short)std::strlen(value) : 0);
}

Text::Text(const char* bytes, unsigned short n, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
           bool yRelative)
    : Drawable(x, y, xAbsolute, yAbsolute, xRelative, yRelative)
{
    // No terminator is added here, unlike in setText, so this text must be read together with
    // getLength(). For null or 0 bytes the members keep their defaults, null and 0.
    if (bytes != nullptr && n != 0) {
        text = new char[n];
        std::memcpy(text, bytes, n);
        length = n;
    }
}

Text::~Text() { delete[] text; }

void Text::setText(const char* value)
{
    delete[] text;
    text = nullptr;
    if (value == nullptr) {
        _ao_logDebugInfo("\tpcTextPar=(null)");
        return;
    }
    text = Utils::setMutator(nullptr, value, 0);
}

void Text::setText(const char* value, unsigned short n)
{
    delete[] text;
    text = nullptr;
    if (value == nullptr || n == 0) {
        _ao_logDebugInfo("\tpcTextPar=(null)");
        return;
    }
    // The sum is computed as an int, so n = 65,535 allocates 65,536 bytes instead of wrapping to
    // 0. The caller must supply n readable bytes and set the length separately.
    text = new char[n + 1];
    std::memcpy(text, value, n);
    text[n] = '\0';
}

void Text::setLength(unsigned short value)
{
    _ao_logDebugInfoVA("zor::Text::setLength( %d )", value);
    length = value;
}

int Text::write(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::Text::Write");
    return 0;
}

} // namespace zor
