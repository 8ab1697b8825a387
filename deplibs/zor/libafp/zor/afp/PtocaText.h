// zor::afp::Text and zor::afp::Line: a text run and a rule with the values
// only presentation text has (orientation, coded-font local id, spacing,
// underscore, overstrike). The page's presentation text reads them to make
// control sequences; they write nothing themselves.
#ifndef ZOR_AFP_PTOCATEXT_H
#define ZOR_AFP_PTOCATEXT_H

#include "Drawable.h"

namespace zor {
namespace afp {

class Text : public zor::Text {
public:
    Text() = default;
    // The minutes keep the low byte of their arguments.
    Text(const char* text, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative,
         short iDegrees, short bDegrees, short iMinutes, short bMinutes);
    Text(const unsigned char* bytes, unsigned short length, short x, short y, bool xAbsolute, bool yAbsolute,
         bool xRelative, bool yRelative, short iDegrees, short bDegrees, short iMinutes, short bMinutes);

    void setIOrientationDegrees(short value);
    void setIOrientationMinutes(unsigned char value);
    void setBOrientationDegrees(short value);
    void setBOrientationMinutes(unsigned char value);
    void setFontLocalId(unsigned char value);
    void setEBCDICData(bool on) { ebcdicData = on; }
    void setVariableSpaceIncrement(unsigned short value) { variableSpaceIncrement = value; }
    void setInterCharacterIncrement(short value) { interCharacterIncrement = value; }
    void setDirection(unsigned char value) { direction = value; }
    void setUnderScore(unsigned char value) { underScore = value; }
    void setOverStrikeCharacter(unsigned short value) { overStrikeCharacter = value; }
    void setOverStrike(unsigned char value) { overStrike = value; }
    short getIOrientationDegrees() const { return iDegrees; }
    unsigned char getIOrientationMinutes() const { return iMinutes; }
    short getBOrientationDegrees() const { return bDegrees; }
    unsigned char getBOrientationMinutes() const { return bMinutes; }
    unsigned char getFontLocalId() const { return fontLocalId; }
    bool isEBCDICData() const { return ebcdicData; }
    unsigned short getVariableSpaceIncrement() const { return variableSpaceIncrement; }
    short getInterCharacterIncrement() const { return interCharacterIncrement; }
    unsigned char getDirection() const { return direction; }
    unsigned char getUnderScore() const { return underScore; }
    unsigned short getOverStrikeCharacter() const { return overStrikeCharacter; }
    unsigned char getOverStrike() const { return overStrike; }

    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return 0; }
    using Writable::write;

private:
    short iDegrees = 0;
    unsigned char iMinutes = 0;
    short bDegrees = 0;
    unsigned char bMinutes = 0;
    unsigned char fontLocalId = 0;
    bool ebcdicData = false;
    unsigned short variableSpaceIncrement = 0;
    short interCharacterIncrement = 0;
    unsigned char direction = 0;
    unsigned char underScore = 0;
    unsigned short overStrikeCharacter = 0;
    unsigned char overStrike = 0;
};

class Line : public zor::Line {
public:
    Line() = default;
    Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
         bool yRelative, short iDegrees, short bDegrees, Direction direction);

    void setIOrientationDegrees(short value);
    void setIOrientationMinutes(unsigned char value);
    void setBOrientationDegrees(short value);
    void setBOrientationMinutes(unsigned char value);
    short getIOrientationDegrees() const { return iDegrees; }
    unsigned char getIOrientationMinutes() const { return iMinutes; }
    short getBOrientationDegrees() const { return bDegrees; }
    unsigned char getBOrientationMinutes() const { return bMinutes; }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short iDegrees = 0;
    unsigned char iMinutes = 0;
    short bDegrees = 90;
    unsigned char bMinutes = 0;
};

} // namespace afp
} // namespace zor

#endif
