/*
 * Turns text runs, rules and comments into PTOCA control sequences, packs them into PTX fields and
 * writes those between a begin and an end field; a separate descriptor field carries units and
 * extents. Texts and rules are first built and checked in a Pending; then makeRoom picks the
 * field, and only after that are the last* pointers updated and the sequences added. Those
 * pointers are the text state in force: new sequences are compared with them, and a new field can
 * be opened with them. They own nothing, as the fields hold the objects. All adding has to be
 * finished before write, because writing a field closes its chain.
 */
#include "PresentationText.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "ControlSequence.h"
#include "DataPool.h"
#include "DataStream.h"
#include "DocumentFields.h"
#include "Error.h"
#include "Logger.h"
#include "PtocaText.h"
#include "ResFont.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// ---------------------------------------------------------------- PTD

void Descriptor::logUnitBase(const char* label, unsigned char base)
{
    if (base == 0)
        _ao_logInfoVA("%s ten inches", label);
    else if (base == 1)
        _ao_logInfoVA("%s ten centimeters", label);
    else
        _ao_logInfoVA("%s invalid value( %d )", label, base);
}

int PresentationTextDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PresentationTextDescriptor::write");
    if (stream == nullptr)
        return -1;
    unsigned char bytes[sizeof SFI_PTD];
    // The template is shared by all descriptors, so the units and extents are patched into a local
    // copy.
    std::memcpy(bytes, SFI_PTD, sizeof bytes);
    putUnitsAndExtents(bytes);
    writeIntroducer(stream, flags);
    _ao_logInfo("Presentation Text Descriptor");
    logUnitBase("Unit base for X axis (XpBase) :", getXUnitBase());
    logUnitBase("Unit base for Y axis (YpBase) :", getYUnitBase());
    _ao_logInfoVA("Units per unit base for X axis (Xpunits) : %d ", getXUnits());
    _ao_logInfoVA("Units per unit base for Y axis (Ypunits) : %d ", getYUnits());
    _ao_logInfoVA("Page extents for X axis (Xpextent) : %d ", getXExtent());
    _ao_logInfoVA("Page extents for Y axis (Ypextent) : %d ", getYExtent());
    return stream->write(bytes, (int)sizeof bytes);
}

// ---------------------------------------------------------------- PTX

PresentationTextData::PresentationTextData() { setTotalLength(sizeof SFI_PTX); }

// Keeps the field's length up to date as sequences arrive: the total starts at the size of the PTX
// template and grows by each sequence's length. makeRoom and addChunks rely on that total to
// decide when a field is full, so sequences must not reach the list by another way.
void PresentationTextData::addControlSequence(ControlSequence* sequence)
{
    if (sequence == nullptr) {
        _ao_logDebugInfo("\tControlSequence = (NULL)");
        return;
    }
    unsigned char n = sequence->evaluateLength();
    // The list takes its own reference, so one sequence object may stand in several fields, as it
    // does when restateInto adds the state in force again.
    addToContent(tripletListRef(), sequence);
    setTotalLength((unsigned short)(getTotalLength() + n));
}

int PresentationTextData::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr || getTripletList() == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // The closing no-operation has to go in before the header is filled, because its length is
    // part of the total stored there. Each call appends one, and a reader stops at the first
    // unchained sequence, which is why a field is written only once.
    PTXNOPControlSequence* end = new PTXNOPControlSequence();
    end->setChain(false);
    addControlSequence(end);
    writeIntroducer(stream, flags);
    unsigned char head[sizeof SFI_PTX];
    std::memcpy(head, SFI_PTX, sizeof head);
    // The template's length is replaced by the real one, counted over the header, the sequences
    // and the closing no-operation.
    put16(head, getTotalLength());
    int result = stream->write(head, (int)sizeof head);
    _ao_logInfo("Presentation Text Data");
    int last = writeContent(getTripletList(), stream, flags);
    return last != -1 ? last : result;
}

// ---------------------------------------------------------------- object

// The sequences made for one text or rule, before they are added. Until
// then nothing of the object has changed, so a refused value leaves it as
// it was.
struct PresentationText::Pending {
    // Each sequence is owned here until take() releases it to a field. If a check throws, the
    // unique_ptrs free whatever had been made so far.
    std::unique_ptr<AMIControlSequence> ami;
    std::unique_ptr<RMIControlSequence> rmi;
    std::unique_ptr<RMBControlSequence> rmb;
    std::unique_ptr<AMBControlSequence> amb;
    std::unique_ptr<STOControlSequence> sto;
    std::unique_ptr<SECControlSequence> sec;
    std::unique_ptr<STCControlSequence> stc;
    std::unique_ptr<SCFLControlSequence> scfl;
    std::unique_ptr<SVIControlSequence> svi;
    std::unique_ptr<SIAControlSequence> sia;
    std::unique_ptr<USCControlSequence> usc;
    std::unique_ptr<OVSControlSequence> ovs;
    std::unique_ptr<RuleControlSequence> rule;
    // Kept apart from sec and stc because the colour to remember is the requested space and value,
    // not the sequence made from them. At most one of sec and stc is set.
    bool colorChanged = false;
    Drawable::ColorSpace space = Drawable::NO_COLOR;
    unsigned long value = 0;

    // Sums the lengths of the sequences that were made. The bytes of the text itself are not in
    // it; addText adds them before it asks for room.
    unsigned int estimate() const
    {
        unsigned int n = 0;
        const ControlSequence* all[] = {ami.get(), rmi.get(), rmb.get(), amb.get(), sto.get(), sec.get(), stc.get(),
                                        scfl.get(), svi.get(), sia.get(), usc.get(), ovs.get(), rule.get()};
        for (const ControlSequence* s : all)
            if (s != nullptr)
                n += const_cast<ControlSequence*>(s)->evaluateLength();
        return n;
    }
};

namespace {

const char* levelName(OutputProfile::eComplianceLevel level)
{
    switch (level) {
    case OutputProfile::MODCA_P:
        return "Modca-P";
    case OutputProfile::MODCA_IS1:
        return "Modca-IS1";
    case OutputProfile::MODCA_IS2:
        return "Modca-IS2";
    default:
        return "";
    }
}

// Hands ownership to the caller. An empty pointer gives null, which add() ignores, so callers need
// not test first.
template <class T> T* take(std::unique_ptr<T>& p) { return p.release(); }

// Rounds up: MAX_DATA bytes make one chunk, MAX_DATA + 1 make two, and 0 bytes make none.
unsigned int chunkCount(unsigned int n) { return (n + DataControlSequence::MAX_DATA - 1) / DataControlSequence::MAX_DATA; }

} // namespace

PresentationText::PresentationText(PresentationTextDescriptor* descriptor) : descriptor(descriptor)
{
    _ao_logDebugInfo("zor::afp::PresentationText::PresentationText");
    // Ranges are stated for 14,400 units per ten inches and scaled to the page's units. With 7,200
    // units the scale is 0.5 and the highest value becomes 16,383, since the conversion to int
    // cuts off the fraction of 16,383.5. Without a descriptor the scale stays 1 and the maximum
    // 32,767.
    if (descriptor != nullptr)
        scale = (float)descriptor->getXUnits() / 14400.0f;
    rangeMaximum = (int)(32767 * scale);
}

// The last* pointers and the descriptor are left alone: the former belong to the fields, the
// latter to the page.
PresentationText::~PresentationText() { delete fields; }

int PresentationText::getFieldCount() const { return fields != nullptr ? (int)fields->getCount() : 0; }

// Appends an empty field and makes it the target of add(). Earlier fields stay in the list in
// order and receive nothing more.
PresentationTextData* PresentationText::newField()
{
    PresentationTextData* field = new PresentationTextData();
    addToContent(fields, field);
    current = field;
    return field;
}

// Compares the current field's total, the estimate and the closing no-operation with the limit.
// With 8,000 bytes in the field an estimate of 190 still fits, as 8,192 is not past the limit,
// while 191 starts a new field. An estimate larger than the limit still gets just one new field;
// addChunks splits the data further if it has to.
bool PresentationText::makeRoom(unsigned int estimate)
{
    if (limit == 0)
        limit = PTX_LIMIT;
    // The 2 bytes of the no-operation that ends each field's chain.
    if (current != nullptr && current->getTotalLength() + estimate + 2 > limit)
        current = nullptr;
    // A null pointer here means either that the field was full or that there has been none yet. On
    // the very first call the caller is therefore told the field is new, and restating does no
    // harm because the last* pointers are still null.
    if (current != nullptr)
        return false;
    newField();
    return true;
}

// Needs a current field, so makeRoom or newField must have run before. Null is let through so that
// callers can pass a state that was never set.
void PresentationText::add(ControlSequence* sequence)
{
    if (sequence != nullptr)
        current->addControlSequence(sequence);
}

// Adds the remembered objects themselves, not copies. Kinds that were never set are null and are
// skipped. Positions are not part of it, as the text goes on from where the previous chunk ended.
void PresentationText::restateInto(bool font)
{
    add(lastSTO);
    add(lastColor);
    if (font)
        add(lastSCFL);
    add(lastSVI);
    add(lastSIA);
    add(lastUSC);
    add(lastOVS);
}

// Cuts the bytes into chunks of at most MAX_DATA and wraps each in its own sequence. The chunk
// size may be lowered inside the loop, and the step uses the lowered size, so no byte is lost or
// repeated.
void PresentationText::addChunks(const unsigned char* bytes, unsigned int n, bool transparent, bool ebcdic,
                                 bool translate, bool restate, bool utf16)
{
    for (unsigned int at = 0, size = 0; at < n; at += size) {
        size = n - at < DataControlSequence::MAX_DATA ? n - at : DataControlSequence::MAX_DATA;
        if (utf16 && at + size < n) {
            // A reader takes each chunk's bytes two at a time: an odd chunk
            // would shift every character after it, a high surrogate at its
            // end part the pair.
            size &= ~1u;
            // High surrogates run from X'D800' to X'DBFF', so masking the leading byte with X'FC'
            // gives X'D8' for every one of them. If a chunk would end in X'D83D' with X'DE00'
            // next, it gives up 2 bytes and the pair opens the following chunk. The test for 4
            // bytes keeps the size from falling to 0, which would stop the loop from advancing.
            if (size >= 4 && (bytes[at + size - 2] & 0xFC) == 0xD8)
                size -= 2;
        }
        // A field may not pass the largest structured field: the rest goes
        // on in a new one.
        if (current->getTotalLength() + size + 2 + 2 > MAX_FIELD_LENGTH) {
            // Of the two 2s in the test above, one stands for the chunk's own length and type
            // bytes, the other for the no-operation that will close the field.
            newField();
            if (restate)
                restateInto(true);
        }
        if (transparent) {
            TRNControlSequence* trn = new TRNControlSequence(bytes + at, size);
            trn->setEBCDICData(ebcdic);
            trn->setEBCDICTranslationEncoding(translate);
            add(trn);
        } else {
            add(new PTXNOPControlSequence(bytes + at, size));
        }
    }
}

// The result of the check is not used. It acts through its side effects: a warning collected, a
// value replaced in the sequence, or an Error thrown. Call it while the sequence is still in the
// Pending, so that a throw leaves the fields untouched.
void PresentationText::validate(ControlSequence* sequence, const char* label)
{
    if (sequence != nullptr && levelAtLeastIS1())
        assertControlSequence(sequence, scale, label);
}

void PresentationText::position(Pending& p, const Drawable& d, const char* label)
{
    if (d.isAbsoluteXPosition()) {
        p.ami.reset(new AMIControlSequence(d.getAbsXPosition()));
        validate(p.ami.get(), label);
    }
    if (d.isRelativeXPosition()) {
        p.rmi.reset(new RMIControlSequence(d.getRelXPosition()));
        validate(p.rmi.get(), label);
    }
    if (d.isRelativeYPosition()) {
        p.rmb.reset(new RMBControlSequence(d.getRelYPosition()));
        validate(p.rmb.get(), label);
    }
    if (d.isAbsoluteYPosition()) {
        p.amb.reset(new AMBControlSequence(d.getAbsYPosition()));
        validate(p.amb.get(), label);
        if (lastAMB != nullptr && lastAMB->getDisplacement() == p.amb->getDisplacement())
            p.amb.reset();
    }
}

void PresentationText::orientation(Pending& p, short iDeg, unsigned char iMin, short bDeg, unsigned char bMin,
                                   const char* label)
{
    // The check comes before the comparison because it may replace an angle. At IS/1 an inline
    // angle of 45 degrees becomes 0, and if the orientation in force is already 0 and 90 degrees
    // with the same minutes, the new sequence is dropped.
    p.sto.reset(new STOControlSequence(iDeg, iMin, bDeg, bMin));
    validate(p.sto.get(), label);
    if (lastSTO != nullptr && lastSTO->sameAngles(*p.sto))
        p.sto.reset();
}

void PresentationText::color(Pending& p, const Drawable& d, const char* label)
{
    Drawable::ColorSpace space = d.getColorSpace();
    unsigned long value = (unsigned long)d.getColor();
    // The remembered colour starts as NO_COLOR with value 0, so a text asking for just that adds
    // no colour sequence.
    if (!isNewColor(space, value))
        return;
    p.colorChanged = true;
    p.space = space;
    // This is the value asked for, even when the check below puts another one into the STC. A
    // second text with the same request then compares equal, and neither a sequence nor another
    // warning is made for it.
    p.value = value;
    switch (space) {
    // These two spaces go into an STC, which holds 16 bits of colour; the four spaces below need
    // an SEC, which carries its colour space with it.
    case Drawable::NO_COLOR:
    case Drawable::NAMED:
        p.stc.reset(new STCControlSequence((unsigned short)value));
        validate(p.stc.get(), label);
        break;
    case Drawable::RGB:
        p.sec.reset(new SECControlSequence(SECControlSequence::CS_RGB, value));
        break;
    case Drawable::CMYK:
        p.sec.reset(new SECControlSequence(SECControlSequence::CS_CMYK, value));
        break;
    case Drawable::HIGHLIGHT:
        p.sec.reset(new SECControlSequence(SECControlSequence::CS_HIGHLIGHT, value));
        break;
    case Drawable::CIELAB:
        p.sec.reset(new SECControlSequence(SECControlSequence::CS_CIELAB, value));
        break;
    default:
        break;
    }
}

// Must run after the last check, since a throw may not change the state, and before take() empties
// the Pending. The plain pointers stay valid because the sequences then pass to a field that keeps
// them.
void PresentationText::rememberPlacement(Pending& p)
{
    if (p.amb)
        lastAMB = p.amb.get();
    if (p.sto)
        lastSTO = p.sto.get();
    if (p.colorChanged) {
        colorSpace = p.space;
        colorValue = p.value;
    }
    if (p.sec || p.stc)
        lastColor = p.sec ? static_cast<ControlSequence*>(p.sec.get()) : p.stc.get();
}

// Each state has three cases: the new sequence if one was made, the one in force if the field is
// new, otherwise none. A new sequence has to go in through take(): it is already the remembered
// one, and adding it by that pointer alone would let the Pending free an object the field holds.
void PresentationText::addOrientationAndColor(Pending& p, bool fresh)
{
    add(p.sto ? take(p.sto) : fresh ? lastSTO : nullptr);
    if (p.sec || p.stc) {
        add(take(p.sec));
        add(take(p.stc));
    } else if (fresh) {
        add(lastColor);
    }
}

int PresentationText::addText(zor::Text* text)
{
    _ao_logDebugInfo("zor::afp::PresentationText::addText");
    if (text == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    if (text->getLength() == 0)
        return -2;
    // Supplies default orientation, font id and spacing for a text that is not a zor::afp::Text.
    static const Text plain;
    const Text* ptoca = dynamic_cast<const Text*>(text);
    if (ptoca == nullptr)
        ptoca = &plain;
    bool strict = levelAtLeastIS1();
    // Warnings are gathered per text or rule, so those of the previous one have to go first.
    if (strict)
        warnings.clear();
    const char* label = text->getText();

    Pending p;
    position(p, *text, label);
    orientation(p, ptoca->getIOrientationDegrees(), ptoca->getIOrientationMinutes(), ptoca->getBOrientationDegrees(),
                ptoca->getBOrientationMinutes(), label);
    color(p, *text, label);

    // Made for every text, then dropped when the same font id is already in force.
    p.scfl.reset(new SCFLControlSequence(ptoca->getFontLocalId()));
    validate(p.scfl.get(), label);
    if (lastSCFL != nullptr && lastSCFL->getLocalFontId() == p.scfl->getLocalFontId())
        p.scfl.reset();

    short v = (short)ptoca->getVariableSpaceIncrement();
    if (lastSVI != nullptr) {
        if (lastSVI->getIncrement() != (unsigned short)v) {
            p.svi.reset(new SVIControlSequence());
            // 0 after a value: back to the font's own increment.
            p.svi->setIncrement(v > 0 ? (unsigned short)v : 0xFFFF);
            validate(p.svi.get(), label);
            // Needed because 0 is translated to 0xFFFF above. For increments of 20, 0 and 0 the
            // first text adds 20 and the second 0xFFFF; the third differs from 0xFFFF as
            // requested, is translated to the same value and is dropped here.
            if (p.svi->getIncrement() == lastSVI->getIncrement())
                p.svi.reset();
        }
    } else if (v > 0) {
        // Without an earlier SVI the font's own increment is in force already, so only a positive
        // value needs a sequence.
        p.svi.reset(new SVIControlSequence());
        p.svi->setIncrement((unsigned short)v);
        validate(p.svi.get(), label);
    }

    short a = ptoca->getInterCharacterIncrement();
    unsigned char direction = ptoca->getDirection();
    if (lastSIA != nullptr) {
        // Adjustment and direction travel in one sequence, so a change in either sends both. An
        // adjustment of 0 after another value is sent too, as it has to cancel the earlier one.
        if (lastSIA->getAdjustment() != a || lastSIA->getDirection() != direction) {
            p.sia.reset(new SIAControlSequence());
            p.sia->setAdjustment(a);
            p.sia->setDirection(direction);
            validate(p.sia.get(), label);
            if (p.sia->getAdjustment() == lastSIA->getAdjustment() &&
                p.sia->getDirection() == lastSIA->getDirection())
                p.sia.reset();
        }
    } else if (a > 0) {
        p.sia.reset(new SIAControlSequence());
        p.sia->setAdjustment(a);
        p.sia->setDirection(direction);
        validate(p.sia.get(), label);
    }

    if (!strict) {
        unsigned char u = ptoca->getUnderScore();
        if ((lastUSC == nullptr && u != 0) || (lastUSC != nullptr && (lastUSC->getUnderScore() != 0) != (u != 0))) {
            p.usc.reset(new USCControlSequence());
            p.usc->setUnderScore(u);
        }
        unsigned char o = ptoca->getOverStrike();
        // A text with overstrike brings its own sequence each time, and one with 0 follows only to
        // switch it off. Overstrike values of 1, 1, 0 and 0 in four texts give sequences of 1, 1
        // and 0, and none for the last.
        if (o != 0 || (lastOVS != nullptr && lastOVS->getOverStrike() != 0)) {
            p.ovs.reset(new OVSControlSequence());
            p.ovs->setOverStrike(o);
            p.ovs->setOverStrikeCharacter(ptoca->getOverStrikeCharacter());
        }
    } else {
        text->setWarnings(warnings.c_str());
    }

    unsigned int n = text->getLength();
    // Every chunk costs 2 bytes besides its data. This is an estimate: UTF-16 chunks may be cut
    // shorter and so be more in number. The hard limit on a field's length is kept by addChunks.
    bool fresh = makeRoom(p.estimate() + n + 2 * chunkCount(n));

    // The state the text sets becomes the state in force.
    rememberPlacement(p);
    if (p.scfl)
        lastSCFL = p.scfl.get();
    if (p.svi)
        lastSVI = p.svi.get();
    if (p.sia)
        lastSIA = p.sia.get();
    if (p.usc)
        lastUSC = p.usc.get();
    if (p.ovs)
        lastOVS = p.ovs.get();

    // A new field starts with the state in force: what the text did not set
    // itself comes from the sequences remembered.
    addOrientationAndColor(p, fresh);
    add(p.scfl ? take(p.scfl) : fresh ? lastSCFL : nullptr);
    add(p.svi ? take(p.svi) : fresh ? lastSVI : nullptr);
    add(p.sia ? take(p.sia) : fresh ? lastSIA : nullptr);
    // Absolute moves go in before relative ones, so that an offset counts from the absolute
    // position given with it. The other order would overwrite the offset.
    add(take(p.ami));
    add(take(p.amb));
    add(take(p.rmi));
    add(take(p.rmb));
    add(p.usc ? take(p.usc) : fresh ? lastUSC : nullptr);
    add(p.ovs ? take(p.ovs) : fresh ? lastOVS : nullptr);

    ResFont* font = text->getFont();
    bool translate = font != nullptr && font->getTranslationEncoding() == ResFont::EBCDIC_TRANSLATION;
    // Text in a data-object font is taken as two-byte code units, and this makes addChunks cut
    // between characters. Without a font the bytes are cut at any place.
    const bool utf16 = font != nullptr && font->getType() == ResFont::TYPE_DATA_OBJECT;
    // Restating is on because a long text can run over into another field, which then needs the
    // orientation, colour, font and spacing again.
    addChunks(reinterpret_cast<const unsigned char*>(text->getText()), n, true, ptoca->isEBCDICData(), translate,
              true, utf16);
    return 0;
}

int PresentationText::addLine(zor::Line* line)
{
    _ao_logDebugInfo("zor::afp::PresentationText::addLine");
    if (line == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    static const Line plain;
    const Line* ptoca = dynamic_cast<const Line*>(line);
    if (ptoca == nullptr)
        ptoca = &plain;
    bool strict = levelAtLeastIS1();
    if (strict) {
        warnings.clear();
        // Has to come before position(), which reads the coordinates this call may change. The
        // caller's own line object is altered.
        assertLineForIS2(line);
    }
    const char* label = "Line";
    Pending p;
    position(p, *line, label);
    orientation(p, ptoca->getIOrientationDegrees(), ptoca->getIOrientationMinutes(), ptoca->getBOrientationDegrees(),
                ptoca->getBOrientationMinutes(), label);
    color(p, *line, label);
    // A direction that is neither of the two gives no rule sequence; position, orientation and
    // colour are still added.
    if (line->getDirection() == zor::Line::INLINE)
        p.rule.reset(new DIRControlSequence(line->getWidth(), line->getLength()));
    else if (line->getDirection() == zor::Line::BASELINE)
        p.rule.reset(new DBRControlSequence(line->getWidth(), line->getLength()));
    if (strict) {
        if (p.rule)
            validate(p.rule.get(), label);
        else
            _ao_logDebugInfo("\tNo rule to check");
        line->setWarnings(warnings.c_str());
    }

    bool fresh = makeRoom(p.estimate());
    rememberPlacement(p);
    if (fresh) {
        // The next text selects its font again in the new field.
        lastSCFL = nullptr;
    }
    addOrientationAndColor(p, fresh);
    add(take(p.ami));
    add(take(p.amb));
    add(take(p.rmi));
    add(take(p.rmb));
    // The rule is drawn from the current position, so it follows the moves.
    add(take(p.rule));
    return 0;
}

int PresentationText::addNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::PresentationText::addNoOperation");
    if (field == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // Comments do not touch the text state, so there is no Pending and no check, only the cutting
    // into chunks. They share the fields with the text and keep their place in the order of
    // adding.
    unsigned int n = (unsigned int)field->getDataLength();
    if (n == 0 || field->getData() == nullptr)
        return -2;
    makeRoom(n + 2 * chunkCount(n));
    addChunks(field->getData(), n, false, false, false, false);
    return 0;
}

int PresentationText::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PresentationText::write");
    // The list of fields is null until the first one is made, so an object to which no text, rule
    // or comment was added writes no empty begin and end pair.
    if (stream == nullptr || fields == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    StructuredField::writeIntroducer(stream, flags);
    stream->write(SFI_BPT, (int)sizeof SFI_BPT);
    _ao_logInfo("Begin Presentation Text");
    writeContent(fields, stream, flags);
    StructuredField::writeIntroducer(stream, flags);
    int result = stream->write(SFI_EPT, (int)sizeof SFI_EPT);
    _ao_logInfo("End Presentation Text");
    return result;
}

// ---------------------------------------------------------------- checks

void PresentationText::report(const char* name, int value, int minimum, int maximum)
{
    OutputProfile* profile = DataPool::getSingleton()->getOutputProfile();
    const char* level = levelName(profile->getActiveComplianceLevel());
    char text[1024];
    // With forced value control the first bad value ends the whole add. The Error is thrown as a
    // pointer, so handlers must catch Error* and not a reference.
    if (profile->isForcePTIValueControlEnabled()) {
        std::snprintf(text, sizeof text, "%s value \"%d\" is not within valid range(%d-%d) for %s compliance", name,
                      value, minimum, maximum, level);
        throw new Error(__FILE__, __LINE__, Error::PTOCA_ADD_FAILED, text);
    }
    std::snprintf(text, sizeof text, "Warning! %s value \"%d\" is not within valid range(%d-%d) for %s compliance.",
                  name, value, minimum, maximum, level);
    // Several warnings for one text or rule share one string, each later one on an indented line
    // of its own.
    if (!warnings.empty())
        warnings += "\n  ";
    warnings += text;
}

namespace {

// 1 when the value was out of range (and reported), else 0.
template <class Report>
int inRange(Report report, const char* name, int value, int minimum, int maximum, bool hasAccepted = false,
            int accepted = 0)
{
    // The accepted value is a special one outside the normal range. For a font id at IS/1 the
    // range is 0 to 127: 100 passes, 200 is reported and 255 passes as the exception.
    if ((hasAccepted && value == accepted) || (value >= minimum && value <= maximum))
        return 0;
    report(name, value, minimum, maximum);
    return 1;
}

bool standardOcaColor(unsigned short c) { return c <= 0x0010 || (c >= 0xFF00 && c <= 0xFF08); }

// Besides the four right angles -1 passes, which is X'FFFF' in the 16-bit field.
bool validAngle(short degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270 || degrees == -1; }

} // namespace

// Checks one sequence against the ranges of the compliance level. Results:
// -2 null; -1 an OVS, SEC or USC at IS/1 or IS/2; 0 in range or a colour
// replaced; 1 out of range (reported) or a kind without a check; 2 an
// orientation replaced.
int PresentationText::assertControlSequence(ControlSequence* sequence, float factor, const char*)
{
    _ao_logDebugInfo("zor::afp::PresentationText::assertControlSequence");
    if (sequence == nullptr) {
        _ao_logDebugInfo("\tStream or pmControlSequencePar = (NULL)");
        return -2;
    }
    OutputProfile* profile = DataPool::getSingleton()->getOutputProfile();
    OutputProfile::eComplianceLevel level = profile->getActiveComplianceLevel();
    bool strict = level == OutputProfile::MODCA_IS1 || level == OutputProfile::MODCA_IS2;
    bool forced = profile->isForcePTIValueControlEnabled();
    // Wraps the private member so that the free function inRange can call it.
    auto rep = [this](const char* name, int value, int minimum, int maximum) { report(name, value, minimum, maximum); };
    // The lowest value where negative ones are allowed: -32,768 at scale 1, -16,384 at scale 0.5.
    int negative = (int)(-32768 * factor);
    switch (sequence->getType()) {
    case ControlSequence::KIND_AMB:
        return inRange(rep, "Absolute Y position (PTOCA AMB displacement)",
                       static_cast<AMBControlSequence*>(sequence)->getDisplacement(), rangeMinimum, rangeMaximum);
    case ControlSequence::KIND_AMI:
        return inRange(rep, "Absolute X position (PTOCA AMI displacement)",
                       static_cast<AMIControlSequence*>(sequence)->getDisplacement(), rangeMinimum, rangeMaximum);
    case ControlSequence::KIND_DBR:
    case ControlSequence::KIND_DIR: {
        auto* rule = static_cast<RuleControlSequence*>(sequence);
        bool b = sequence->getType() == ControlSequence::KIND_DBR;
        // At IS/1 and IS/2 neither length nor width may be negative, which is why addLine first
        // turns negative ones round with assertLineForIS2.
        int minimum = strict ? 0 : negative;
        // The length is reported like the width, but only the width decides the result. Under
        // forced value control a bad length throws before the width is looked at.
        inRange(rep, b ? "Draw B Axis Line(PTOCA DBR) Length" : "Draw I Axis Line(PTOCA DIR) Length",
                rule->getLength(), minimum, rangeMaximum);
        // The strict limit for the width follows the page's units: 192 at scale 1, 96 at scale
        // 0.5.
        return inRange(rep, b ? "Draw B Axis Line(PTOCA DBR) Width" : "Draw I Axis Line(PTOCA DIR) Width",
                       rule->getWidth(), minimum, strict ? (int)(192 * factor) : rangeMaximum);
    }
    case ControlSequence::KIND_RMB:
        // Unlike the inline move below, a baseline move may go backwards, so its range starts
        // below 0.
        return inRange(rep, "Relative Y position (PTOCA RMB displacement)",
                       static_cast<RMBControlSequence*>(sequence)->getIncrement(), negative, rangeMaximum);
    case ControlSequence::KIND_RMI:
        return inRange(rep, "Relative X position (PTOCA RMI displacement)",
                       static_cast<RMIControlSequence*>(sequence)->getIncrement(), 0, rangeMaximum);
    case ControlSequence::KIND_SCFL:
        return inRange(rep, "Coded Font Local(PTOCA SCFL)", static_cast<SCFLControlSequence*>(sequence)->getLocalFontId(),
                       0, strict ? 127 : 254, true, 255);
    case ControlSequence::KIND_SIA: {
        auto* sia = static_cast<SIAControlSequence*>(sequence);
        inRange(rep, "Inter Character Adjustment(PTOCA SIA)", sia->getAdjustment(), rangeMinimum,
                strict ? (int)(4095 * factor) : rangeMaximum);
        return inRange(rep, "Intercharacter Adjustment Direction(PTOCA SIA)", sia->getDirection(), 0, strict ? 0 : 1);
    }
    case ControlSequence::KIND_SVI:
        return inRange(rep, "Variable Space Increment(PTOCA SVI)", static_cast<SVIControlSequence*>(sequence)->getIncrement(),
                       rangeMinimum, strict ? (int)(4095 * factor) : rangeMaximum, true, 0xFFFF);
    case ControlSequence::KIND_STC: {
        auto* stc = static_cast<STCControlSequence*>(sequence);
        unsigned short c = stc->getForeGroundColor();
        bool replace;
        // Where the standard colours are allowed, 0x0010 stays as it is, while 0x0011 lies in
        // neither range and is replaced.
        if (!strict || profile->isSOCAColorEnabled())
            replace = !standardOcaColor(c);
        else
            replace = !(forced && c == 0xFF07);
        if (!replace)
            return 1;
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Warning! Set Text Color(PTOCA STC) value \"%d\" is not valid SOCA Color for %s compliance. "
                      "Using default device color \"0xFF07\"",
                      c, levelName(level));
        if (!warnings.empty())
            warnings += "\n  ";
        warnings += text;
        // A colour is replaced and never refused, even under forced value control, because this
        // case does not go through report(). The change is made in the sequence itself, so the
        // field receives the new value.
        stc->setForeGroundColor(0xFF07);
        return 0;
    }
    case ControlSequence::KIND_STO: {
        if (!strict)
            return 1;
        auto* sto = static_cast<STOControlSequence*>(sequence);
        int result = 1;
        char text[1024];
        // The two axes are checked one after the other, and a bad angle is replaced, not refused.
        // Angles of 45 and 45 degrees come out as 0 and 90, with two warnings.
        if (!validAngle(sto->getInlineDegrees())) {
            std::snprintf(text, sizeof text,
                          "Warning! Text I-Axis Orientation (PTOCA STO) value \"%d\" is not valid. Using default value "
                          "of zero degree",
                          (unsigned short)sto->getInlineDegrees());
            if (!warnings.empty())
                warnings += "\n  ";
            warnings += text;
            sto->setInlineDegrees(0);
            result = 2;
        }
        if (!validAngle(sto->getBaselineDegrees())) {
            std::snprintf(text, sizeof text,
                          "Warning! Text B-Axis Orientation (PTOCA STO) value \"%d\" is not valid. Using default value "
                          "of 90 degrees",
                          (unsigned short)sto->getBaselineDegrees());
            if (!warnings.empty())
                warnings += "\n  ";
            warnings += text;
            sto->setBaselineDegrees(90);
            result = 2;
        }
        return result;
    }
    case ControlSequence::KIND_OVS:
    case ControlSequence::KIND_SEC:
    case ControlSequence::KIND_USC:
        // For these kinds the log entry and the -1 are the whole effect; the sequence is not
        // changed and no warning is collected for the text.
        if (!strict)
            return 1;
        if (sequence->getType() == ControlSequence::KIND_OVS)
            _ao_logWarning("PTOCA Oversrike Control sequence not allowed for MODCA-IS2 AFP compliance. Ignoring the sequence");
        else if (sequence->getType() == ControlSequence::KIND_SEC)
            _ao_logWarning(
                "PTOCA Set Extended Control sequence not allowed for MODCA-IS2 AFP compliance. Ignoring the sequence");
        else
            _ao_logWarning(
                "PTOCA Underscore Control sequence not allowed for MODCA-IS2 AFP compliance. Ignoring the sequence");
        return -1;
    default:
        return 1;
    }
}

int PresentationText::assertLineForIS2(zor::Line* line)
{
    if (line == nullptr) {
        _ao_logDebugInfo("\tLine = (NULL)");
        return -1;
    }
    short width = line->getWidth();
    short length = line->getLength();
    if (width >= 0 && length >= 0)
        return 1;
    // Along the rule a negative length moves its start back by the length;
    // across it a negative width does the same on the other axis.
    auto moveX = [line](short by) {
        // Absolute position and offset are folded into one new start. With X at 100, an offset of
        // 20 and a length of -50 the start becomes 70 and the length 50: the rule still covers 70
        // to 120. The offset is cleared afterwards, or it would be counted twice.
        int x = line->getAbsXPosition() + (line->isRelativeXPosition() ? line->getRelXPosition() : 0) + by;
        line->setAbsXPosition((short)x);
        line->setRelXPosition(0);
        line->clearRelativePosition(true, false);
    };
    auto moveY = [line](short by) {
        int y = line->getAbsYPosition() + (line->isRelativeYPosition() ? line->getRelYPosition() : 0) + by;
        line->setAbsYPosition((short)y);
        line->setRelYPosition(0);
        line->clearRelativePosition(false, true);
    };
    if (line->getDirection() == zor::Line::INLINE) {
        // Only a rule with an absolute position on that axis can be moved, as otherwise its start
        // is not known here. A negative value left in place is then caught by the range check in
        // addLine.
        if (length < 0 && line->isAbsoluteXPosition()) {
            moveX(length);
            line->setLength((short)-length);
        }
        if (width < 0 && line->isAbsoluteYPosition()) {
            moveY(width);
            line->setWidth((short)-width);
        }
    } else if (line->getDirection() == zor::Line::BASELINE) {
        // For a baseline rule the axes change places: the length runs along Y and the width along
        // X. With Y at 300 and a length of -80 the rule starts at 220 and is 80 long.
        if (length < 0 && line->isAbsoluteYPosition()) {
            moveY(length);
            line->setLength((short)-length);
        }
        if (width < 0 && line->isAbsoluteXPosition()) {
            moveX(width);
            line->setWidth((short)-width);
        }
    }
    return 1;
}

} // namespace afp
} // namespace zor
