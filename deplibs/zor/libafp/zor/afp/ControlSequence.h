// The PTOCA control sequences a presentation text object writes inside its
// Presentation Text Data fields: positions (AMB, AMI, RMB, RMI), rules
// (DBR, DIR), the text state (SCFL, SEC, STC, STO, SVI, SIA, USC, OVS),
// transparent data (TRN) and comments (PTXNOP).
//
// A sequence is its length byte, its function type and its parameters,
// big-endian. The chained (odd) function type continues the chain opened
// by the field's X'2BD3'; the unchained type (one less) ends it. The same
// sequence may stand in two fields at once and writes the same bytes in
// each.
#ifndef ZOR_AFP_CONTROLSEQUENCE_H
#define ZOR_AFP_CONTROLSEQUENCE_H

#include "StructuredField.h"

namespace zor {
namespace afp {

// Default bytes of each sequence: byte 0 the length, byte 1 the chained
// function type. Writers patch private copies.
extern const unsigned char PTX_AMB[4];
extern const unsigned char PTX_AMI[4];
extern const unsigned char PTX_RMB[4];
extern const unsigned char PTX_RMI[4];
extern const unsigned char PTX_DBR[7];
extern const unsigned char PTX_DIR[7];
extern const unsigned char PTX_SCFL[3];
extern const unsigned char PTX_SEC[16];
extern const unsigned char PTX_STC[4];
extern const unsigned char PTX_STO[6];
extern const unsigned char PTX_SVI[4];
extern const unsigned char PTX_SIA[5];
extern const unsigned char PTX_USC[3];
extern const unsigned char PTX_OVS[5];
extern const unsigned char PTX_TRN[2];
extern const unsigned char PTX_NOP[2];
extern const unsigned char PTX_BLN[2];

class ControlSequence : public SelfIdentifyingParameter {
public:
    // The kind codes getType answers.
    enum Kind : int {
        KIND_AMB = 0,
        KIND_AMI = 1,
        KIND_DBR = 4,
        KIND_DIR = 5,
        KIND_OVS = 7,
        KIND_PTXNOP = 8,
        KIND_RMB = 9,
        KIND_RMI = 10,
        KIND_SCFL = 13,
        KIND_SEC = 14,
        KIND_SIA = 16,
        KIND_STC = 17,
        KIND_STO = 18,
        KIND_SVI = 19,
        KIND_TRN = 21,
        KIND_USC = 22
    };

    ~ControlSequence() override = default;
    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return 0; }
    using Writable::write;
    unsigned char evaluateLength() override { return length; }
    virtual int getType() = 0;

    void setChain(bool on) { chained = on; }
    bool isChained() const { return chained; }

protected:
    // The template's bytes with the function type of the chain state, into
    // `bytes` (at least n long).
    void start(unsigned char* bytes, const unsigned char* templateBytes, int n) const;
    // Writes n bytes; -1 without a stream.
    static int emit(DataStream* stream, const unsigned char* bytes, int n);

private:
    bool chained = true;
};

// A signed 16-bit value in bytes 2-3: the two absolute moves and the two
// relative moves share their form.
class MoveControlSequence : public ControlSequence {
public:
    unsigned char evaluateLength() override { return length = 4; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    MoveControlSequence(const unsigned char* templateBytes, const char* line, short value)
        : value(value), templateBytes(templateBytes), line(line)
    {
        length = 4;
    }
    // The setters: stores the value with a debug line naming the setter.
    void store(short v, const char* qualified);
    short value;

private:
    const unsigned char* templateBytes;
    const char* line;
};

class AMBControlSequence : public MoveControlSequence {
public:
    explicit AMBControlSequence(short displacement = 0);
    void setDisplacement(short displacement);
    short getDisplacement() const { return value; }
    int getType() override { return KIND_AMB; }
};

class AMIControlSequence : public MoveControlSequence {
public:
    explicit AMIControlSequence(short displacement = 0);
    void setDisplacement(short displacement);
    short getDisplacement() const { return value; }
    int getType() override { return KIND_AMI; }
};

class RMBControlSequence : public MoveControlSequence {
public:
    explicit RMBControlSequence(short increment = 0);
    void setIncrement(short increment);
    short getIncrement() const { return value; }
    int getType() override { return KIND_RMB; }
};

class RMIControlSequence : public MoveControlSequence {
public:
    explicit RMIControlSequence(short increment = 0);
    void setIncrement(short increment);
    short getIncrement() const { return value; }
    int getType() override { return KIND_RMI; }
};

// A rule: the length in bytes 2-3, the width in 4-5, a width fraction of 0.
// The constructors take the width first.
class RuleControlSequence : public ControlSequence {
public:
    void setWidth(short value) { width = value; }
    void setLength(short value) { ruleLength = value; }
    short getWidth() const { return width; }
    short getLength() const { return ruleLength; }
    unsigned char evaluateLength() override { return length = 7; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    RuleControlSequence(const unsigned char* templateBytes, const char* line, short width, short length)
        : templateBytes(templateBytes), line(line), width(width), ruleLength(length)
    {
    }

private:
    const unsigned char* templateBytes;
    const char* line;
    short width;
    short ruleLength;
};

class DBRControlSequence : public RuleControlSequence {
public:
    DBRControlSequence(short width, short length);
    int getType() override { return KIND_DBR; }
};

class DIRControlSequence : public RuleControlSequence {
public:
    DIRControlSequence(short width, short length);
    int getType() override { return KIND_DIR; }
};

class SCFLControlSequence : public ControlSequence {
public:
    explicit SCFLControlSequence(unsigned char localId = 0);
    void setLocalFontId(unsigned char id);
    unsigned char getLocalFontId() const { return localId; }
    unsigned char evaluateLength() override { return length = 3; }
    int getType() override { return KIND_SCFL; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char localId;
};

// Set Extended Text Color: RGB and CMYK are written (16 bytes); other
// colour spaces count 0 bytes and write nothing. At MO:DCA IS/2 nothing is
// written unless the output profile allows the full range of colours.
class SECControlSequence : public ControlSequence {
public:
    enum ColorSpace : int { CS_NONE = 0, CS_RGB = 1, CS_CMYK = 4, CS_HIGHLIGHT = 6, CS_CIELAB = 8, CS_STANDARD_OCA = 64 };

    SECControlSequence() = default;
    SECControlSequence(ColorSpace space, unsigned long value);
    void setColorSpace(ColorSpace space);
    void setValue(unsigned long value);
    ColorSpace getColorSpace() const { return colorSpace; }
    unsigned long getValue() const { return value; }
    unsigned char evaluateLength() override;
    int getType() override { return KIND_SEC; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    int writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);

private:
    ColorSpace colorSpace = CS_NONE;
    unsigned long value = 0;
};

// Set Text Color with a standard OCA colour; X'FF07' is the device default.
class STCControlSequence : public ControlSequence {
public:
    explicit STCControlSequence(unsigned short color = 0xFF07);
    void setForeGroundColor(unsigned short color);
    unsigned short getForeGroundColor() const { return color; }
    unsigned char evaluateLength() override { return 4; }
    int getType() override { return KIND_STC; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short color;
};

// Set Text Orientation. Each axis goes out as degrees x 128 + minutes x 2.
// Degrees are kept as 0 to 359 (a negative angle turns the other way round
// the circle: -90 is 270) and minutes as 0 to 59.
class STOControlSequence : public ControlSequence {
public:
    // 0 degrees inline, 90 degrees baseline: the orientation of a page.
    STOControlSequence() = default;
    STOControlSequence(short iDegrees, unsigned char iMinutes, short bDegrees, unsigned char bMinutes);
    void setInlineDegrees(short degrees);
    void setInlineMinutes(unsigned char minutes);
    void setBaselineDegrees(short degrees);
    void setBaselineMinutes(unsigned char minutes);
    short getInlineDegrees() const { return iDegrees; }
    unsigned char getInlineMinutes() const { return iMinutes; }
    short getBaselineDegrees() const { return bDegrees; }
    unsigned char getBaselineMinutes() const { return bMinutes; }
    bool sameAngles(const STOControlSequence& other) const;
    unsigned char evaluateLength() override { return length = 6; }
    int getType() override { return KIND_STO; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short iDegrees = 0;
    unsigned char iMinutes = 0;
    short bDegrees = 90;
    unsigned char bMinutes = 0;
};

// Set Variable Space Character Increment; X'FFFF' is the font's own.
class SVIControlSequence : public ControlSequence {
public:
    SVIControlSequence() = default;
    void setIncrement(unsigned short value) { increment = value; }
    unsigned short getIncrement() const { return increment; }
    unsigned char evaluateLength() override { return length = 4; }
    int getType() override { return KIND_SVI; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short increment = 0;
};

// Set Intercharacter Adjustment: direction 0 positive, 1 negative.
class SIAControlSequence : public ControlSequence {
public:
    SIAControlSequence() = default;
    void setAdjustment(short value) { adjustment = value; }
    void setDirection(unsigned char value) { direction = value; }
    short getAdjustment() const { return adjustment; }
    unsigned char getDirection() const { return direction; }
    unsigned char evaluateLength() override { return length = 5; }
    int getType() override { return KIND_SIA; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short adjustment = 0;
    unsigned char direction = 0;
};

// Underscore and overstrike: not allowed at MO:DCA IS/2, where they count 0
// bytes and write nothing. Both carry a bypass byte.
class BypassControlSequence : public ControlSequence {
public:
    unsigned char evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    virtual int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) = 0;
    int writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);

protected:
    // `size` the bytes written outside IS/2; `refusal` the warning at IS/2.
    BypassControlSequence(unsigned char size, const char* refusal) : size(size), refusal(refusal) {}
    unsigned char bypass = 0;

private:
    unsigned char size;
    const char* refusal;
};

class USCControlSequence : public BypassControlSequence {
public:
    USCControlSequence();
    void setUnderScore(unsigned char flags) { bypass = flags; }
    unsigned char getUnderScore() const { return bypass; }
    int getType() override { return KIND_USC; }
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
};

class OVSControlSequence : public BypassControlSequence {
public:
    OVSControlSequence();
    void setOverStrike(unsigned char flags) { bypass = flags; }
    void setOverStrikeCharacter(unsigned short character) { this->character = character; }
    unsigned char getOverStrike() const { return bypass; }
    unsigned short getOverStrikeCharacter() const { return character; }
    int getType() override { return KIND_OVS; }
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;

private:
    unsigned short character = 0;
};

// Up to 253 data bytes after the two header bytes, so that the length byte
// never passes 255.
class DataControlSequence : public ControlSequence {
public:
    static const unsigned int MAX_DATA = 253;

    // Null or 0 bytes keep what is held; more than 253 keep the first 253.
    void setData(const unsigned char* bytes, unsigned int n);
    const unsigned char* getData() const { return data; }
    unsigned char getDataLength() const { return dataLength; }
    unsigned char evaluateLength() override { return length = (unsigned char)(dataLength + 2); }

protected:
    unsigned char data[MAX_DATA] = {};
    unsigned char dataLength = 0;
};

// Transparent Data: the characters of a text run. ASCII data is turned to
// EBCDIC when written if the translation is on.
class TRNControlSequence : public DataControlSequence {
public:
    TRNControlSequence() { evaluateLength(); }
    TRNControlSequence(const unsigned char* bytes, unsigned int n) { setData(bytes, n); }
    void setEBCDICTranslationEncoding(bool on) { translate = on; }
    bool isEBCDICTranslationEncoding() const { return translate; }
    void setEBCDICData(bool on) { ebcdic = on; }
    bool isEBCDICData() const { return ebcdic; }
    int getType() override { return KIND_TRN; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    bool translate = false;
    bool ebcdic = false;
};

// No Operation: a comment, turned to EBCDIC when written. Without data it
// is the two bytes that end a chain.
class PTXNOPControlSequence : public DataControlSequence {
public:
    PTXNOPControlSequence() { evaluateLength(); }
    PTXNOPControlSequence(const unsigned char* bytes, unsigned int n) { setData(bytes, n); }
    int getType() override { return KIND_PTXNOP; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

} // namespace afp
} // namespace zor

#endif
