// zor::Drawable and its two kinds, zor::Line (a rule) and zor::Text (a run
// of characters in a font): value holders that a page hands to its
// presentation text, which turns them into control sequences. They write no
// bytes themselves.
#ifndef ZOR_DRAWABLE_H
#define ZOR_DRAWABLE_H

#include "Writable.h"

namespace zor {

class ResFont;

class Drawable : public Writable {
public:
    // How the colour value is read; 0 when no colour was found.
    enum ColorSpace : int { NO_COLOR = 0, RGB = 1, CMYK = 2, HIGHLIGHT = 3, CIELAB = 4, NAMED = 5 };

    Drawable() = default;
    // Colour 0 as a named colour, relative position (0, 0).
    Drawable(short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative);
    ~Drawable() override = default;

    void setColor(long color);
    long getColor() const { return color; }
    void setColorSpace(ColorSpace space) { colorSpace = space; }
    ColorSpace getColorSpace() const { return colorSpace; }
    void setAbsXPosition(short x);
    void setAbsYPosition(short y);
    void setRelXPosition(short x);
    void setRelYPosition(short y);
    short getAbsXPosition() const { return absX; }
    short getAbsYPosition() const { return absY; }
    short getRelXPosition() const { return relX; }
    short getRelYPosition() const { return relY; }
    // True sets the flag; false leaves it: a flag once set stays set.
    void setXPositionIsAbsolute(bool on);
    void setYPositionIsAbsolute(bool on);
    void setXPositionIsRelative(bool on);
    void setYPositionIsRelative(bool on);
    bool isAbsoluteXPosition() const { return (positionFlags & 1) != 0; }
    bool isAbsoluteYPosition() const { return (positionFlags & 2) != 0; }
    bool isRelativeXPosition() const { return (positionFlags & 4) != 0; }
    bool isRelativeYPosition() const { return (positionFlags & 8) != 0; }
    // A position made absolute only: the relative flag of the axis goes.
    void clearRelativePosition(bool x, bool y)
    {
        positionFlags = (unsigned char)(positionFlags & ~((x ? 4 : 0) | (y ? 8 : 0)));
    }

private:
    void setFlag(unsigned char bit, bool on, const char* line);

    long color = 0;
    unsigned char positionFlags = 0;
    ColorSpace colorSpace = NAMED;
    short absX = 0;
    short absY = 0;
    short relX = 0;
    short relY = 0;
};

// Warnings recorded while a drawable was converted: an owned copy, none
// for a null or empty text.
class DrawableWarnings {
public:
    DrawableWarnings() = default;
    ~DrawableWarnings();
    DrawableWarnings(const DrawableWarnings&) = delete;
    DrawableWarnings& operator=(const DrawableWarnings&) = delete;
    void set(const char* text);
    const char* get() const { return warnings; }

private:
    char* warnings = nullptr;
};

class Line : public Drawable {
public:
    // 1 along the inline axis, 2 along the baseline; others draw no rule.
    enum Direction : int { NONE = 0, INLINE = 1, BASELINE = 2 };

    Line() = default;
    Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
         bool yRelative);

    void setWidth(short value);
    void setLength(short value);
    void setDirection(Direction value) { direction = value; }
    short getWidth() const { return width; }
    short getLength() const { return length; }
    Direction getDirection() const { return direction; }
    // Above 360 the angle is reduced modulo 360; other values are kept.
    void setAngle(float degrees);
    float getAngle() const { return angle; }
    void setWarnings(const char* text) { warnings.set(text); }
    const char* getWarnings() const { return warnings.get(); }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short width = 0;
    short length = 0;
    Direction direction = NONE;
    float angle = 0;
    DrawableWarnings warnings;
};

class Text : public Drawable {
public:
    Text() = default;
    // A zero-terminated text; its length in characters (cut to 16 bits).
    Text(const char* text, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative);
    // Exactly `length` bytes, zero bytes included; none for null or 0.
    Text(const char* bytes, unsigned short length, short x, short y, bool xAbsolute, bool yAbsolute,
         bool xRelative, bool yRelative);
    ~Text() override;

    // A zero-terminated copy (of the first n bytes); the length is kept.
    void setText(const char* text);
    void setText(const char* text, unsigned short n);
    const char* getText() const { return text; }
    void setLength(unsigned short value);
    unsigned short getLength() const { return length; }
    // Not owned.
    void setFont(ResFont* value) { font = value; }
    ResFont* getFont() const { return font; }
    void setWarnings(const char* value) { warnings.set(value); }
    const char* getWarnings() const { return warnings.get(); }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* text = nullptr;
    unsigned short length = 0;
    ResFont* font = nullptr;
    DrawableWarnings warnings;
};

} // namespace zor

#endif
