/*
 * Turns text positions, rules, fonts, colours, orientation, spacing and character data into the
 * bytes of a presentation text chain. The sequences hold their parameters as members; a write
 * copies the constant template into a local buffer through start, patches in the parameters
 * big-endian, logs them and hands the buffer to emit. Extended colour, underscore and overstrike
 * first ask for the compliance level, both when counting and when writing, so the level must not
 * change between the two. Transparent data and comments send a two-byte header first and then
 * their data, whose length must already be settled.
 */
#include "ControlSequence.h"

#include <vector>

#include <cstring>

#include "DataPool.h"
#include "DataStream.h"
#include "FontColorTriplets.h"
#include "Logger.h"

namespace zor {
namespace afp {

// A const array at namespace scope is private to its source file by default; the extern
// declarations in the included header are what make these tables visible elsewhere. All the
// function types here are odd, which start relies on.
const unsigned char PTX_AMB[4] = {0x04, 0xD3, 0x00, 0x00};
const unsigned char PTX_AMI[4] = {0x04, 0xC7, 0x00, 0x00};
const unsigned char PTX_RMB[4] = {0x04, 0xD5, 0x00, 0x00};
const unsigned char PTX_RMI[4] = {0x04, 0xC9, 0x00, 0x00};
const unsigned char PTX_DBR[7] = {0x07, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x00};
const unsigned char PTX_DIR[7] = {0x07, 0xE5, 0x00, 0x00, 0x00, 0x00, 0x00};
const unsigned char PTX_SCFL[3] = {0x03, 0xF1, 0x00};
const unsigned char PTX_SEC[16] = {0x10, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const unsigned char PTX_STC[4] = {0x04, 0x75, 0xFF, 0x07};
const unsigned char PTX_STO[6] = {0x06, 0xF7, 0x00, 0x00, 0x00, 0x00};
const unsigned char PTX_SVI[4] = {0x04, 0xC5, 0x00, 0x00};
const unsigned char PTX_SIA[5] = {0x05, 0xC3, 0x00, 0x00, 0x00};
const unsigned char PTX_USC[3] = {0x03, 0x77, 0x00};
const unsigned char PTX_OVS[5] = {0x05, 0x73, 0x00, 0x00, 0x00};
const unsigned char PTX_TRN[2] = {0x02, 0xDB};
const unsigned char PTX_NOP[2] = {0x02, 0xF9};
const unsigned char PTX_BLN[2] = {0x02, 0xD9};

namespace {

// Reads the profile anew on each call, so a changed setting takes effect at once. Counting and
// writing a colour must see the same answer, or the announced length and the bytes written differ.
// The pool must already hold an output profile.
bool fullColorRange()
{
    return DataPool::getSingleton()->getOutputProfile()->isAllowFullRangeOfColorsForPTOCA();
}

} // namespace

// Only the caller's copy is altered, so the template stays chained for the next sequence. Ending a
// chain turns an absolute baseline move from X'D3' into X'D2'. Byte 0 is copied as it stands, and
// n must be at least 2 because byte 1 may be rewritten.
void ControlSequence::start(unsigned char* bytes, const unsigned char* templateBytes, int n) const
{
    std::memcpy(bytes, templateBytes, (size_t)n);
    if (!chained)
        bytes[1] = (unsigned char)(templateBytes[1] - 1);
}

int ControlSequence::emit(DataStream* stream, const unsigned char* bytes, int n)
{
    return stream != nullptr ? stream->write(bytes, n) : -1;
}

// ---------------------------------------------------------------- moves

int MoveControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[4];
    start(bytes, templateBytes, 4);
    // The cast keeps the two's complement pattern of a negative move: -2 goes out as X'FFFE'.
    put16(bytes + 2, (unsigned short)value);
    // The format text comes from the subclass constructor and must take exactly one integer.
    _ao_logInfoVA(line, value);
    return emit(stream, bytes, 4);
}

// Changing the value leaves the length alone, since a move is 4 bytes whatever it holds.
void MoveControlSequence::store(short v, const char* qualified)
{
    _ao_logDebugInfoVA("%s %d", qualified, v);
    value = v;
}

AMBControlSequence::AMBControlSequence(short displacement)
    : MoveControlSequence(PTX_AMB, "Absolute Move Baseline: %d", displacement)
{
}

void AMBControlSequence::setDisplacement(short displacement)
{
    store(displacement, "zor::afp::AMBControlSequence::setDisplacement");
}

AMIControlSequence::AMIControlSequence(short displacement)
    : MoveControlSequence(PTX_AMI, "Absolute Move Inline: %d", displacement)
{
}

void AMIControlSequence::setDisplacement(short displacement)
{
    store(displacement, "zor::afp::AMIControlSequence::setDisplacement");
}

RMBControlSequence::RMBControlSequence(short increment)
    : MoveControlSequence(PTX_RMB, "Relative Move Baseline: %d", increment)
{
}

void RMBControlSequence::setIncrement(short increment) { store(increment, "zor::afp::RMBControlSequence::setIncrement"); }

RMIControlSequence::RMIControlSequence(short increment)
    : MoveControlSequence(PTX_RMI, "Relative Move Inline: %d", increment)
{
}

void RMIControlSequence::setIncrement(short increment) { store(increment, "zor::afp::RMIControlSequence::setIncrement"); }

// ---------------------------------------------------------------- rules

int RuleControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    unsigned char bytes[7];
    start(bytes, templateBytes, 7);
    // Byte 6, the fraction, keeps the template's zero. A chained baseline rule of width 3 and
    // length 300 becomes 07 E7 01 2C 00 03 00.
    put16(bytes + 2, (unsigned short)ruleLength);
    put16(bytes + 4, (unsigned short)width);
    _ao_logInfoVA(line, ruleLength, width);
    return emit(stream, bytes, 7);
}

DBRControlSequence::DBRControlSequence(short width, short length)
    : RuleControlSequence(PTX_DBR, "DRAW B AXIS RULE: Length=%d Width=%d", width, length)
{
    // The base constructor leaves the length unset, so it is fixed at 7 here. A virtual call
    // inside a constructor reaches no further than the class being built, which is enough because
    // the rule base supplies the override.
    evaluateLength();
}

DIRControlSequence::DIRControlSequence(short width, short length)
    : RuleControlSequence(PTX_DIR, "DRAW I AXIS RULE: Length=%d Width=%d", width, length)
{
    evaluateLength();
}

// ---------------------------------------------------------------- SCFL

SCFLControlSequence::SCFLControlSequence(unsigned char localId) : localId(localId) { evaluateLength(); }

void SCFLControlSequence::setLocalFontId(unsigned char id)
{
    _ao_logDebugInfoVA("zor::afp::SCFLControlSequence::setLocalFontId %d", id);
    localId = id;
}

int SCFLControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    // Font id 5 in a chained sequence gives 03 F1 05.
    unsigned char bytes[3];
    start(bytes, PTX_SCFL, 3);
    bytes[2] = localId;
    _ao_logInfoVA("Set coded font Local: %d", localId);
    return emit(stream, bytes, 3);
}

// ---------------------------------------------------------------- SEC

SECControlSequence::SECControlSequence(ColorSpace space, unsigned long value) : colorSpace(space), value(value)
{
    // The length taken here reflects the level and profile at construction time; evaluateLength
    // has to be asked again once either of them or the colour space changes.
    evaluateLength();
}

// The stored length is not refreshed here; the new space counts from the next evaluateLength.
void SECControlSequence::setColorSpace(ColorSpace space)
{
    _ao_logDebugInfoVA("zor::afp::SECControlSequence::setColorSpace %d", (int)space);
    colorSpace = space;
}

void SECControlSequence::setValue(unsigned long color)
{
    _ao_logDebugInfoVA("zor::afp::SECControlSequence::setValue 0x%lX", color);
    value = color;
}

unsigned char SECControlSequence::evaluateLength()
{
    // This path returns 0 without touching the stored length, so a caller adding up sizes has to
    // use the returned value.
    if (levelIsIS2() && !fullColorRange())
        return 0;
    return length = (colorSpace == CS_RGB || colorSpace == CS_CMYK) ? 16 : 0;
}

int SECControlSequence::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    return levelIsIS2() ? writeModcaIS2(stream, flags, from) : writeModcaP(stream, flags, from);
}

// Leaving the colour out is an accepted outcome here: the answer is 0 with no warning, even
// without a stream, whereas underscore and overstrike answer -1 at this level.
int SECControlSequence::writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    return fullColorRange() ? writeModcaP(stream, flags, from) : 0;
}

int SECControlSequence::writeModcaP(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char bytes[16];
    start(bytes, PTX_SEC, 16);
    // The colour is placed before anything is sent, so a refused colour space ends with -1 and no
    // partial sequence in the stream.
    if (!ColorSpecificationTriplet::putColor(bytes, colorSpace, value))
        return -1;
    _ao_logInfo("Set Extended Text Color");
    _ao_logInfoVA("Color Space: %s", colorSpace == CS_RGB ? "RGB" : "CMYK");
    // Logged from the finished buffer rather than the members, so the lines show what is written:
    // component sizes in bytes 8 to 11, the value in bytes 12 to 15.
    for (int i = 0; i < 4; i++)
        _ao_logInfoVA("No. of bits in Component %d: 0x%02X", i + 1, bytes[8 + i]);
    _ao_logInfoVA("Color value: 0x%08X", (unsigned)(bytes[12] << 24 | bytes[13] << 16 | bytes[14] << 8 | bytes[15]));
    return emit(stream, bytes, 16);
}

// ---------------------------------------------------------------- STC

STCControlSequence::STCControlSequence(unsigned short color) : color(color) { length = 4; }

void STCControlSequence::setForeGroundColor(unsigned short value)
{
    _ao_logDebugInfoVA("zor::afp::STCControlSequence::setForeGroundColor 0x%X", value);
    color = value;
}

int STCControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char bytes[4];
    start(bytes, PTX_STC, 4);
    // Overwrites the template's default colour, which equals the constructor's default, so an
    // untouched sequence still writes 04 75 FF 07.
    put16(bytes + 2, color);
    _ao_logInfo("Set Text Color");
    _ao_logInfoVA("Fore Ground Color: 0x%x", color);
    return emit(stream, bytes, 4);
}

// ---------------------------------------------------------------- STO

namespace {

// An angle as 0 to 359 degrees: the rest after whole turns, negative angles
// counted the other way round.
short normalDegrees(short degrees)
{
    // The remainder takes the sign of the dividend in C++, so -450 leaves -90 and becomes 270,
    // while 360 becomes 0.
    int rest = degrees % 360;
    return (short)(rest < 0 ? rest + 360 : rest);
}

} // namespace

// Values are brought into range on the way in, here and in the setters, because write uses them
// unchecked. Extra minutes are dropped without a carry into the degrees: 10 degrees 75 minutes is
// held as 10 degrees 15 minutes.
STOControlSequence::STOControlSequence(short iDeg, unsigned char iMin, short bDeg, unsigned char bMin)
    : iDegrees(normalDegrees(iDeg)), iMinutes((unsigned char)(iMin % 60)), bDegrees(normalDegrees(bDeg)),
      bMinutes((unsigned char)(bMin % 60))
{
    evaluateLength();
}

void STOControlSequence::setInlineDegrees(short degrees)
{
    _ao_logDebugInfoVA("zor::afp::STOControlSequence::setInlineDegrees %d", degrees);
    iDegrees = normalDegrees(degrees);
}

void STOControlSequence::setInlineMinutes(unsigned char minutes)
{
    _ao_logDebugInfoVA("zor::afp::STOControlSequence::setInlineMinutes %d", minutes);
    iMinutes = (unsigned char)(minutes % 60);
}

void STOControlSequence::setBaselineDegrees(short degrees)
{
    _ao_logDebugInfoVA("zor::afp::STOControlSequence::setBaselineDegrees %d", degrees);
    bDegrees = normalDegrees(degrees);
}

void STOControlSequence::setBaselineMinutes(unsigned char minutes)
{
    _ao_logDebugInfoVA("zor::afp::STOControlSequence::setBaselineMinutes %d", minutes);
    bMinutes = (unsigned char)(minutes % 60);
}

// Comparing the stored values is enough because both sides are already normalized: sequences set
// to -90 and to 270 degrees match.
bool STOControlSequence::sameAngles(const STOControlSequence& other) const
{
    return iDegrees == other.iDegrees && iMinutes == other.iMinutes && bDegrees == other.bDegrees &&
           bMinutes == other.bMinutes;
}

int STOControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char bytes[6];
    start(bytes, PTX_STO, 6);
    // An angle of 90 degrees gives 11520, X'2D00'. The largest, 359 degrees 59 minutes, gives
    // 46070 and still fits the 16 bits.
    put16(bytes + 2, (unsigned)(iDegrees * 128 + iMinutes * 2));
    put16(bytes + 4, (unsigned)(bDegrees * 128 + bMinutes * 2));
    _ao_logInfo("Set Text Orientation");
    _ao_logInfoVA("I-Axis Degrees: %d ", iDegrees);
    _ao_logInfoVA("I-Axis Minutes: %d ", iMinutes);
    _ao_logInfoVA("B-Axis Degrees: %d ", bDegrees);
    _ao_logInfoVA("B-Axis Minutes: %d ", bMinutes);
    return emit(stream, bytes, 6);
}

// ---------------------------------------------------------------- SVI, SIA

int SVIControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    unsigned char bytes[4];
    start(bytes, PTX_SVI, 4);
    // The value is unsigned, so X'FFFF' passes through unchanged.
    put16(bytes + 2, increment);
    _ao_logInfoVA("Set Varibale Space Character Increment: Increment value=%d ", increment);
    return emit(stream, bytes, 4);
}

int SIAControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    unsigned char bytes[5];
    start(bytes, PTX_SIA, 5);
    // An adjustment of 5 with direction 1 gives 05 C3 00 05 01 when chained. The sign travels in
    // the direction byte, which is not derived from the adjustment.
    put16(bytes + 2, (unsigned short)adjustment);
    bytes[4] = direction;
    _ao_logInfoVA("Set Inter Character Adjustment: Adjustment value=%d ", adjustment);
    _ao_logInfoVA("Set Inter Character Adjustment Direction : Direction value=%d ", direction);
    return emit(stream, bytes, 5);
}

// ---------------------------------------------------------------- USC, OVS

unsigned char BypassControlSequence::evaluateLength()
{
    // Must agree with write: a sequence refused at this level may not add to the field's length.
    // The stored length stays as it was, so the returned value is the one to count.
    if (levelIsIS2())
        return 0;
    return length = size;
}

// The level is tested at each write, not remembered; outside IS/2 the subclass's writeModcaP
// builds the bytes.
int BypassControlSequence::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    return levelIsIS2() ? writeModcaIS2(stream, flags, from) : writeModcaP(stream, flags, from);
}

// The refusal comes before any look at the stream, so the warning appears and -1 is returned even
// when there is none.
int BypassControlSequence::writeModcaIS2(DataStream*, unsigned short, DNode<WritableContext>*)
{
    _ao_logWarning(refusal);
    return -1;
}

// The size given here must equal the bytes writeModcaP emits, as evaluateLength reports it for the
// field's length.
USCControlSequence::USCControlSequence()
    : BypassControlSequence(3, "PTOCA Underscore control sequence not allowed for MODCA-IS2 AFP Compliance. "
                               "Ignoring the sequence")
{
}

int USCControlSequence::writeModcaP(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char bytes[3];
    start(bytes, PTX_USC, 3);
    bytes[2] = bypass;
    _ao_logInfoVA("UnderScore: BYPSIDEN value=%d ", bypass);
    return emit(stream, bytes, 3);
}

OVSControlSequence::OVSControlSequence()
    : BypassControlSequence(5, "PTOCA Oversrike control sequence not allowed for MODCA-IS2 AFP Compliance. "
                               "Ignoring the sequence")
{
}

int OVSControlSequence::writeModcaP(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char bytes[5];
    start(bytes, PTX_OVS, 5);
    bytes[2] = bypass;
    // The character is a two-byte code placed after the bypass byte: flags 1 and character X'0060'
    // give 05 73 01 00 60 when chained.
    put16(bytes + 3, character);
    _ao_logInfoVA("OverStrike : value=%d ", bypass);
    return emit(stream, bytes, 5);
}

// ---------------------------------------------------------------- TRN, NOP

void DataControlSequence::setData(const unsigned char* bytes, unsigned int n)
{
    if (bytes == nullptr || n == 0) {
        _ao_logDebugInfo("\tData = (null)");
        return;
    }
    // The cut comes before the narrowing cast: 300 bytes are held as 253, where a bare cast would
    // have kept 44. Bytes of an earlier, longer text stay in the buffer past dataLength, so
    // readers must stop there.
    dataLength = (unsigned char)(n > MAX_DATA ? MAX_DATA : n);
    std::memcpy(data, bytes, dataLength);
    // Keeps the length byte in step with the data, since the writers of transparent data and
    // comments put the stored length straight into their header.
    evaluateLength();
}

int TRNControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr || length == 0) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    unsigned char head[2];
    start(head, PTX_TRN, 2);
    // Replaces the template's 2 with the full count: four characters give a length of 6. The
    // header leaves before the data is translated, so translation must not change the number of
    // bytes.
    head[0] = length;
    int result = emit(stream, head, 2);
    if (dataLength == 0)
        return result;
    // Data marked as EBCDIC is never translated, whatever the translation switch says.
    if (!ebcdic && translate) {
        DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(data), dataLength);
        // Translated once: a second field holding the sequence writes the
        // same bytes.
        ebcdic = true;
    }
    result = emit(stream, data, dataLength);
    // The precision bounds the output because the buffer has no terminator; after a translation
    // the line shows the EBCDIC bytes.
    _ao_logInfoVA("Transparent Data: %.*s", (int)dataLength, reinterpret_cast<const char*>(data));
    return result;
}

int PTXNOPControlSequence::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr || length == 0)
        return -1;
    unsigned char head[2];
    start(head, PTX_NOP, 2);
    head[0] = length;
    // Without a comment these two bytes are the whole sequence: 02 F9 while the chain goes on, 02
    // F8 when it ends.
    int result = emit(stream, head, 2);
    if (dataLength == 0)
        return result;
    // The comment is kept in ASCII and translated as it is written, so a
    // sequence written into a second field gives the same bytes again.
    std::vector<unsigned char> text(data, data + dataLength);
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(text.data()), dataLength);
    return emit(stream, text.data(), dataLength);
}

} // namespace afp
} // namespace zor
