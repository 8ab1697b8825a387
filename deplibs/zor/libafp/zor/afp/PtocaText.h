// zor::afp::Text and zor::afp::Line: a text run and a rule with the values
// only presentation text has (orientation, coded-font local id, spacing,
// underscore, overstrike). The page's presentation text reads them to make
// control sequences; they write nothing themselves.
#ifndef ZOR_AFP_PTOCATEXT_H
#define ZOR_AFP_PTOCATEXT_H

#include "Drawable.h"

namespace zor {
namespace afp {

// The orientation in force for a text run or rule: the inline (I) and
// baseline (B) axes in degrees and minutes, stored as given.
class PtocaOrientation {
public:
    void setIOrientationDegrees(short value);
    void setIOrientationMinutes(unsigned char value);
    void setBOrientationDegrees(short value);
    void setBOrientationMinutes(unsigned char value);
    short getIOrientationDegrees() const { return iDegrees; }
    unsigned char getIOrientationMinutes() const { return iMinutes; }
    short getBOrientationDegrees() const { return bDegrees; }
    unsigned char getBOrientationMinutes() const { return bMinutes; }

protected:
    // owner names the class in the debug lines of the setters.
    PtocaOrientation(const char* owner, short iDegrees, unsigned char iMinutes, short bDegrees, unsigned char bMinutes)
        : owner(owner), iDegrees(iDegrees), iMinutes(iMinutes), bDegrees(bDegrees), bMinutes(bMinutes)
    {
    }

private:
    const char* owner;
    short iDegrees;
    unsigned char iMinutes;
    short bDegrees;
    unsigned char bMinutes;
};

class Text : public zor::Text, public PtocaOrientation {
public:
    Text() : PtocaOrientation("zor::afp::Text", 0, 0, 0, 0) {}
    // The minutes keep the low byte of their arguments.
    Text(const char* text, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative, bool yRelative,
         short iDegrees, short bDegrees, short iMinutes, short bMinutes);
    Text(const unsigned char* bytes, unsigned short length, short x, short y, bool xAbsolute, bool yAbsolute,
         bool xRelative, bool yRelative, short iDegrees, short bDegrees, short iMinutes, short bMinutes);

    void setFontLocalId(unsigned char value);
    void setEBCDICData(bool on) { ebcdicData = on; }
    void setVariableSpaceIncrement(unsigned short value) { variableSpaceIncrement = value; }
    void setInterCharacterIncrement(short value) { interCharacterIncrement = value; }
    void setDirection(unsigned char value) { direction = value; }
    void setUnderScore(unsigned char value) { underScore = value; }
    void setOverStrikeCharacter(unsigned short value) { overStrikeCharacter = value; }
    void setOverStrike(unsigned char value) { overStrike = value; }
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
    unsigned char fontLocalId = 0;
    bool ebcdicData = false;
    unsigned short variableSpaceIncrement = 0;
    short interCharacterIncrement = 0;
    unsigned char direction = 0;
    unsigned char underScore = 0;
    unsigned short overStrikeCharacter = 0;
    unsigned char overStrike = 0;
};

class Line : public zor::Line, public PtocaOrientation {
public:
    Line() : PtocaOrientation("zor::afp::Line", 0, 0, 90, 0) {}
    Line(short width, short length, short x, short y, bool xAbsolute, bool yAbsolute, bool xRelative,
         bool yRelative, short iDegrees, short bDegrees, Direction direction);

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

} // namespace afp
} // namespace zor

#endif
