/*
 * Turns the PTX fields of a text object into text and line objects on a zorPtocaMedia.
 * ptocaTextData hands each field's bytes to frameBytes, a state machine that cuts them into
 * control sequences and free text and keeps its state between fields, so a sequence may straddle
 * two of them. processControlSequence applies each sequence to the current position, font, color
 * and axes. createTextObject and createLineObject copy that state into a new object and then clear
 * the pending moves. initialize must run before each text object, with the page's initial
 * conditions applied after it.
 */
#include "zorPresentationTextParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParserRecords.h"
#include "zorCodePage.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalNOP.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMMDDataParser.h"
#include "zorMediumMap.h"
#include "zorModcaParser.h"
#include "zorNOP.h"
#include "zorPresentationControlSequence.h"
#include "zorPtocaMedia.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorTextObject.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
const unsigned char kIntroducer1 = 0x2B;
const unsigned char kIntroducer2 = 0xD3;
const unsigned char kTransparentData = 0xDA;
// Free text longer than this goes out in runs of it: a Transparent Data
// sequence holds at most 253 data bytes.
const size_t kMaxRun = 253;

zorLogStream* logAt(uint32_t bits)
{
    return zorGlobalDSPool::logWith(bits);
}

// The data of a control sequence as the bytes of a Set Extended Text Color.
struct SequenceBytes : zorAFPParser::ColorByteSource {
    zorPresentationControlSequence* sequence;
    explicit SequenceBytes(zorPresentationControlSequence* s) : sequence(s) {}
    long left() override { return sequence->getAvailableBytesLength(); }
    unsigned int next() override { return sequence->getByte(); }
};

// Text and rules are placed along right angles only; processControlSequence replaces other angles
// with the defaults.
bool validAxis(int degrees)
{
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}
} // namespace

zorPresentationTextParser::zorPresentationTextParser()
    : frameState(FRAME_LENGTH), frameLength(0), frameType(0), suppressionIds(nullptr), media(nullptr)
{
    initialize();
}

zorPresentationTextParser::~zorPresentationTextParser()
{
}

int zorPresentationTextParser::getType()
{
    return 9;
}

// Both coordinates must be above zero to count: inline 1440 with baseline 0 gives (0, 0), not
// (1440, 0).
_zorFloatPoint zorPresentationTextParser::getLastAbsolutePosition() const
{
    if (inlinePosition > 0 && baselinePosition > 0)
        return _zorFloatPoint{(float)inlinePosition, (float)baselinePosition};
    return _zorFloatPoint{0, 0};
}

// ------------------------------------------------------------ object

void zorPresentationTextParser::initialize()
{
    // Everything up to the frame buffers is per text object. media is left alone here, so
    // readPtocaText and readTextData set it themselves.
    suppressing = false;
    // The absolute flags start as set, so the first object carries the starting position even when
    // no move comes before it.
    inlineAbsolute = true;
    baselineAbsolute = true;
    inlineRelative = false;
    baselineRelative = false;
    underscore = 0;
    overstrike = 0;
    overstrikeCharacter = 0;
    fontLocalId = 0;
    inlineMove = 0;
    baselineMove = 0;
    iRuleLength = bRuleLength = iRuleWidth = bRuleWidth = 0;
    iAxisOrientation = 0;
    bAxisOrientation = 90;
    iAxisDegrees = 0;
    iAxisMinutes = 0;
    bAxisDegrees = 90;
    bAxisMinutes = 0;
    // -1 means that no suppression is open; it cannot clash with an id from the data, as those are
    // single bytes from 0 to 255.
    suppressionId = -1;
    endSuppressionId = -1;
    suppressionIdCount = 0;
    suppressionIds = nullptr;
    inlinePosition = baselinePosition = currentBaseline = 0;
    interCharacterAdjustment = 0;
    interCharacterDirection = 0;
    variableSpaceIncrement = 0;
    inlineMargin = 0;
    baselineIncrement = 0;
    textColor = 0xFFFF;
    freeText = false;
    colorSpecSpace = 5;
    frameState = FRAME_LENGTH;
    frameLength = frameType = 0;
    frameData.clear();
    freeBytes.clear();

    // Text suppressions come from the medium map of the document parser
    // that is reading, the MO:DCA one or else the mixed-mode one.
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The parsers are asked for only after checking that they exist, so a document type not in use
    // is left out. Without an active medium map the list of ids stays empty and no text is
    // suppressed.
    zorRes* active = nullptr;
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER))
        active = pool->getModcaParser()->getActiveMediumMap();
    else if (pool->isInstanceCreated(zorGlobalDSPool::DS_MMDDOCUMENTPARSER))
        active = pool->getMMDDocumentParser()->getActiveMediumMap();
    if (auto* map = dynamic_cast<zorMediumMap*>(active))
        suppressionIdCount = map->getTextSuppressionID(suppressionIds);
    // This keeps count and array in step: a count above zero means there is an array to search.
    if (suppressionIds == nullptr)
        suppressionIdCount = 0;
}

// Overrides the defaults of initialize with the page's initial text conditions. It has to run
// after initialize, which would wipe them, and after media is set, or the initial font is not
// activated.
void zorPresentationTextParser::initializePTDValues(textCondition* c)
{
    textColor = (int64_t)c->textColor;
    iAxisOrientation = c->iAxisRaw;
    bAxisOrientation = c->bAxisRaw;
    iAxisDegrees = c->iAxisDegrees;
    iAxisMinutes = c->iAxisMinutes;
    bAxisDegrees = c->bAxisDegrees;
    bAxisMinutes = c->bAxisMinutes;
    baselineIncrement = c->baselineIncrement;
    // The absolute flags are still set from initialize, so the first object is placed at this
    // initial position. currentBaseline starts equal to it, as Begin Line counts on from there.
    inlinePosition = c->initialInline;
    baselinePosition = currentBaseline = c->initialBaseline;
    inlineMargin = c->inlineMargin;
    interCharacterAdjustment = c->intercharAdjust;
    if (media != nullptr)
        media->setActiveMappedRes(c->fontLocalId);
    colorSpecSpace = (unsigned int)c->colorSpace;
}

void zorPresentationTextParser::readPtocaText(zorStructuredField* begin, zorPtocaMedia* target,
                                              textCondition* conditions)
{
    if (begin == nullptr)
        return;
    initialize();
    currentField = begin;
    media = target;
    if (conditions != nullptr)
        initializePTDValues(conditions);
    beginPresentationText();
    // The loop ends only at the EPT or by an exception. Fields other than PTX are reported and
    // skipped, and a field whose data ends early costs only itself.
    for (;;) {
        zorStructuredField* field = getSFIBlock(nullptr);
        unsigned int id = field->getSFTypeID();
        try {
            if (id == kPTX) {
                ptocaTextData();
            } else if (id == kEPT) {
                endPresentationText();
                break;
            } else {
                unknownSFIId((int)id);
            }
        } catch (zorException* e) {
            if (isFieldCutShort(e)) {
                delete e;
                continue;
            }
            throw;
        }
    }
}

// Shows one PTX field that stands outside BPT and EPT, as zorPageParser::dispatch meets it. State
// is reset for each field and no initial conditions are applied, so neither position nor font nor
// a half-read sequence carries over from one such field to the next.
void zorPresentationTextParser::readTextData(zorStructuredField* ptx, zorPtocaMedia* target)
{
    if (ptx == nullptr || target == nullptr)
        return;
    initialize();
    currentField = ptx;
    media = target;
    ptocaTextData();
    // The field is a text object of its own: open text is shown.
    flushFreeText();
    // A sequence still open at the end of the field is dropped; there is no following field that
    // could complete it.
    frameState = FRAME_LENGTH;
    frameData.clear();
    media = nullptr;
}

void zorPresentationTextParser::beginPresentationText()
{
    beginOrEndField("BPT", "Begin Presentation Text", 0x183);
}

void zorPresentationTextParser::endPresentationText()
{
    // Text still open at the end of the object is shown; a sequence cut
    // short is dropped.
    flushFreeText();
    if (frameState == FRAME_FREE_2B) {
        // An X'2B' held back at the very end had no second byte to make it an introducer, so it
        // was text and goes out as a run of its own.
        freeBytes.push_back(kIntroducer1);
        flushFreeText();
    }
    frameState = FRAME_LENGTH;
    frameData.clear();
    beginOrEndField("EPT", "End Presentation Text", 2);
}

// ------------------------------------------------------------ framing

void zorPresentationTextParser::ptocaTextData()
{
    // Reads the whole field into fieldBytes, decides whether a sequence left open by the previous
    // field can still be completed, and then frames the bytes. An empty field returns early and
    // leaves the open state for the next one.
    logStructuredField("PTX", "Presentation Text Data", nullptr);
    long n = bytesLeft(currentField);
    if (n <= 0)
        return;
    // The field's bytes go into a buffer kept across fields.
    fieldBytes.resize((size_t)n);
    currentField->getChars(reinterpret_cast<char*>(fieldBytes.data()), (int)n);
    unsigned char* data = fieldBytes.data();
    // A sequence cut at the end of the previous field is completed from this
    // field alone. When this field cannot hold the rest, the sequence is
    // damaged: taking this field's bytes as its data would swallow the text
    // of this field and of the ones after it.
    long missing = 0;
    // The length byte counts itself and the type byte. With length 10 and three data bytes held,
    // 10 - 2 - 3 = 5 are missing; with only the length byte read, 9 are missing. If this field has
    // just 4 bytes, the sequence is given up in either case.
    if (frameState == FRAME_DATA)
        missing = (long)frameLength - 2 - (long)frameData.size();
    else if (frameState == FRAME_TYPE && !(frameLength == kIntroducer1 && data[0] == kIntroducer2))
        missing = (long)frameLength - 1;
    if (missing > n)
        skipDamagedSequence("Control sequence runs past its text field", frameLength,
                            frameState == FRAME_DATA ? frameType : 0);
    else if (frameState == FRAME_TYPE && frameLength == kIntroducer1 && data[0] == kIntroducer1)
        // A field that ended on a lone X'2B' before a field that begins a
        // new chain: the X'2B' was no length byte.
        skipDamagedSequence("Control sequence introducer cut short", frameLength, data[0]);
    // This runs after a skip too: the state is then FRAME_RESYNC, and the same bytes are searched
    // for the next introducer, so the rest of the field is not lost.
    frameBytes(data, n);
}

// Reports a sequence that cannot be framed, drops its data and makes frameBytes ignore everything
// up to the next X'2BD3'. It neither throws nor moves the read position, so the caller simply
// carries on with its next byte.
void zorPresentationTextParser::skipDamagedSequence(const char* what, unsigned int length, unsigned int type)
{
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
        log->logInfo("Warning! %s (length %u, type 0x%x), skipped to the next control sequence introducer", what,
                     length, type);
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "Warning! %s (length %u, type 0x%x)\n", what, length, type);
    frameData.clear();
    frameState = FRAME_RESYNC;
}

// Consumes the bytes one state at a time. Example: 2B D3 04 C6 00 64. 2B is first taken as a
// length, D3 reveals the introducer, 04 is the real length, C6 the type, and 00 64 the 4 - 2 = 2
// data bytes. The sequence is then complete and moves the inline position to 100. C6 is even, so
// what follows is free text.
void zorPresentationTextParser::frameBytes(const unsigned char* data, long length)
{
    for (long i = 0; i < length; ++i) {
        const unsigned char b = data[i];
        switch (frameState) {
        case FRAME_LENGTH:
            // The byte may also be the first half of an introducer. That shows only with the next
            // byte, so it is kept as a length for now.
            frameLength = b;
            frameState = FRAME_TYPE;
            break;
        case FRAME_TYPE:
            // 2B D3 at the place of a length and type is an introducer, not a sequence of length
            // 43. This is how the first introducer of a text object is recognized, since framing
            // starts in FRAME_LENGTH.
            if (frameLength == kIntroducer1 && b == kIntroducer2) {
                if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
                    log->logInfo("Unchained control sequence introducer (%02X%02X)", kIntroducer1, kIntroducer2);
                frameState = FRAME_LENGTH;
                break;
            }
            frameType = b;
            frameData.clear();
            // Lengths 0 and 1 end up here. A length of exactly 2 is a sequence without data and is
            // complete at once.
            if (frameLength < 2) {
                // A length below the two bytes it counts cannot frame the
                // sequence: what follows is unknown up to the next chain.
                skipDamagedSequence("Invalid control sequence length", frameLength, frameType);
                break;
            }
            if (frameLength == 2)
                completeSequence();
            else
                frameState = FRAME_DATA;
            break;
        case FRAME_DATA: {
            // The rest of the sequence's data at once, as far as this
            // piece holds it.
            const long wanted = static_cast<long>(frameLength) - 2 - static_cast<long>(frameData.size());
            // If 6 bytes are wanted but the field has 4 left, 4 are taken and the state stays
            // FRAME_DATA; the other 2 come from the next field.
            const long taken = std::min(wanted, length - i);
            frameData.insert(frameData.end(), data + i, data + i + taken);
            // One less than was taken, as the loop's own increment adds the last step.
            i += taken - 1;
            if (frameData.size() + 2 == frameLength)
                completeSequence();
            break;
        }
        case FRAME_FREE:
            // The byte is held back, not stored: only the next one tells whether it starts an
            // introducer or is text.
            if (b == kIntroducer1) {
                frameState = FRAME_FREE_2B;
                break;
            }
            freeBytes.push_back(b);
            if (freeBytes.size() == kMaxRun)
                flushFreeText();
            break;
        case FRAME_FREE_2B:
            if (b == kIntroducer2) {
                // Text before the introducer has to go out first, so that it is placed with the
                // position, font and color that held when it was read, not with those the coming
                // sequences set.
                flushFreeText();
                if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
                    log->logInfo("Unchained control sequence introducer (%02X%02X)", kIntroducer1, kIntroducer2);
                frameState = FRAME_LENGTH;
                break;
            }
            // A X'2B' that starts no introducer is text.
            freeBytes.push_back(kIntroducer1);
            // The size is tested after each single byte. The tests ask for equality, so adding two
            // bytes to 252 without a test between them would jump past 253 and miss the limit.
            if (freeBytes.size() == kMaxRun)
                flushFreeText();
            // In 2B 2B D3 the first 2B is text and the second may begin the introducer, so the
            // state stays FRAME_FREE_2B.
            if (b == kIntroducer1)
                break;
            freeBytes.push_back(b);
            if (freeBytes.size() == kMaxRun)
                flushFreeText();
            frameState = FRAME_FREE;
            break;
        case FRAME_RESYNC:
            // Bytes passed over while searching are dropped, not shown as text, because they may
            // be the data of the damaged sequence.
            if (b == kIntroducer1)
                frameState = FRAME_RESYNC_2B;
            break;
        case FRAME_RESYNC_2B:
            // On a repeated 2B the state stays as it is, so 2B 2B D3 is still found.
            if (b == kIntroducer2)
                frameState = FRAME_LENGTH;
            else if (b != kIntroducer1)
                frameState = FRAME_RESYNC;
            break;
        }
    }
}

// Packs the framed bytes into a control sequence, has it processed and sets the next state. The
// type's lowest bit says whether another sequence is chained: after C7 the next byte is a length,
// after C6 it is free text.
void zorPresentationTextParser::completeSequence()
{
    zorPresentationControlSequence sequence;
    sequence.setFunctionType(frameType);
    sequence.setLength(frameLength);
    sequence.setBytesRead(frameLength);
    if (!frameData.empty())
        sequence.copyData(frameData.data(), (unsigned char)frameData.size());
    frameData.clear();
    processControlSequence(&sequence);
    if (frameType & 1) {
        if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
            log->logInfo("Chained control sequence introducer");
        frameState = FRAME_LENGTH;
    } else {
        frameState = FRAME_FREE;
    }
}

// Sends the collected free text through processControlSequence as a Transparent Data sequence, so
// free text and explicit text take the same path. The run is at most 253 bytes, so its length of
// 253 + 2 = 255 still fits in one byte.
void zorPresentationTextParser::flushFreeText()
{
    if (freeBytes.empty())
        return;
    zorPresentationControlSequence sequence;
    sequence.setFunctionType(kTransparentData);
    sequence.setLength((unsigned char)(freeBytes.size() + 2));
    sequence.setBytesRead((unsigned char)(freeBytes.size() + 2));
    sequence.copyData(freeBytes.data(), (unsigned char)freeBytes.size());
    freeBytes.clear();
    // The flag only changes the label and indent that logText writes. It is taken back on an
    // exception as well, or later text would be logged as free text.
    freeText = true;
    try {
        processControlSequence(&sequence);
    } catch (...) {
        freeText = false;
        throw;
    }
    freeText = false;
}

// ------------------------------------------------------------ control sequences

int zorPresentationTextParser::processControlSequence(zorPresentationControlSequence* s)
{
    // Applies one sequence to the parser's state, or draws with it. Most values are read only if
    // enough data bytes are left, so a sequence cut short keeps the old value instead of setting a
    // wrong one. The result is -1 for a null sequence and 0 otherwise, even for an unknown type.
    if (s == nullptr)
        return -1;
    s->setProcess(true);
    zorLogStream* log = logAt(ZOR_LOG_DETAIL2);
    auto has = [s](int n) { return s->getAvailableBytesLength() >= n; };
    // The chain bit is masked out, so C6 and C7 reach the same case.
    const unsigned int type = s->getFunctionType() & 0xFE;
    switch (type) {
    case 0x72: // Overstrike
        if (has(1))
            overstrike = s->getByte();
        if (has(2))
            overstrikeCharacter = s->getShort();
        if (zorGlobalDSPool::getSingleton()->getIni()->getOutputFormat() == 1) {
            if (zorLogStream* all = zorGlobalDSPool::getSingleton()->getLogStream())
                all->logInfo("Over Strike Value %d", overstrike);
        } else if (log != nullptr) {
            log->logInfo("Warning! Overstrike: not processed");
        }
        break;
    case 0x74: // Set Text Color
        if (has(2)) {
            textColor = s->getShort();
            // The color space is set back too; otherwise a space chosen by an earlier extended
            // color would be applied to this plain one.
            colorSpecSpace = 5;
        }
        if (has(1))
            s->getByte(); // precision: not used
        if (log != nullptr)
            log->logInfo("Set Text Color: 0x%x", (unsigned int)textColor);
        break;
    case 0x76: // Underscore
        if (has(1))
            underscore = s->getByte();
        if (log != nullptr)
            log->logInfo("UnderScore: 0x%x", underscore);
        break;
    case 0x78:
        if (log != nullptr)
            log->logInfo("Warning! Temporary Baseline: not processed");
        break;
    case 0x80: {
        unsigned char remaining = (unsigned char)s->getAvailableBytesLength();
        processSetExtendedTextColor(remaining, s);
        // The decoding in the base class leaves its result in ppDefColor. Copying it to textColor
        // makes it the color of later text and rules.
        textColor = (int64_t)ppDefColor;
        break;
    }
    // The margin has no effect on the current line; Begin Line uses it as the next starting
    // position.
    case 0xC0:
        if (has(2))
            inlineMargin = s->getShort();
        if (log != nullptr)
            log->logInfo("Set Inline Margin: %d", (int)inlineMargin);
        break;
    case 0xC2: {
        if (!has(2))
            break;
        int64_t adjustment = s->getShort();
        interCharacterDirection = has(1) ? s->getByte() : 0;
        // The sign carries the direction: an adjustment of 5 with direction 1 is stored as -5. The
        // direction is kept separately as well and also goes to the text object.
        interCharacterAdjustment = interCharacterDirection == 1 ? -adjustment : adjustment;
        if (log != nullptr)
            log->logInfo(interCharacterDirection == 0 ? "Set Intercharacter Adjustment: %d (Positive Direction)"
                                                      : "Set Intercharacter Adjustment: %d (Negative direction)",
                         (int)adjustment);
        break;
    }
    case 0xC4:
        if (has(2))
            variableSpaceIncrement = s->getShort();
        if (log != nullptr)
            log->logInfo("Variable Space Character Increment: %d", (int)variableSpaceIncrement);
        break;
    case 0xC6:
        if (has(2)) {
            // An absolute move overrides relative moves that no object has used yet, so both the
            // pending sum and its flag are cleared.
            inlinePosition = s->getShort();
            inlineAbsolute = true;
            inlineMove = 0;
            inlineRelative = false;
        }
        if (log != nullptr)
            log->logInfo("Absolute Move Inline: %d", (int)inlinePosition);
        break;
    case 0xC8:
        if (has(2)) {
            int16_t move = (int16_t)s->getShort();
            // Relative moves add up until an object takes them: +100 and then -30 leave 70.
            // inlinePosition stays unchanged; the object receives position and move separately.
            inlineMove = (int16_t)(inlineMove + move);
            inlineRelative = true;
            if (log != nullptr)
                log->logInfo("Relative Move Inline: %d", move);
        }
        break;
    case 0xD0:
        if (has(2))
            baselineIncrement = s->getShort();
        if (log != nullptr)
            log->logInfo("Set BaseLine Increment: %d ", (int)baselineIncrement);
        break;
    case 0xD2:
        if (has(2)) {
            baselinePosition = s->getShort();
            baselineAbsolute = true;
            baselineMove = 0;
            baselineRelative = false;
            // currentBaseline follows each baseline move so that Begin Line knows where the
            // current line stands.
            currentBaseline = baselinePosition;
        }
        if (log != nullptr)
            log->logInfo("Absolute Move Baseline: %d", (int)baselinePosition);
        break;
    case 0xD4:
        if (has(2)) {
            int16_t move = (int16_t)s->getShort();
            baselineMove = (int16_t)(baselineMove + move);
            baselineRelative = true;
            // baselinePosition keeps its value while currentBaseline takes the move in. From 200,
            // a move of 50 leaves baselinePosition at 200, baselineMove at 50 and currentBaseline
            // at 250.
            currentBaseline += move;
            if (log != nullptr)
                log->logInfo("Relative Move Baseline: %d", move);
        }
        break;
    case 0xD8:
        // The new line becomes an absolute position: with currentBaseline 250, increment 20 and
        // margin 100 the next object stands at inline 100, baseline 270. Relative moves made
        // before this are already contained in currentBaseline.
        currentBaseline += baselineIncrement;
        baselinePosition = currentBaseline;
        inlinePosition = inlineMargin;
        inlineAbsolute = baselineAbsolute = true;
        inlineRelative = baselineRelative = false;
        inlineMove = 0;
        if (log != nullptr)
            log->logInfo("Begin Line");
        break;
    case 0xDA: {
        int n = s->getAvailableBytesLength();
        if (n > 0) {
            // A buffer kept across runs avoids an allocation for each piece of text; its content
            // counts only until the next run.
            std::vector<char>& text = runBytes;
            text.resize((size_t)n);
            s->getBytes(reinterpret_cast<unsigned char*>(text.data()), n);
            createTextObject(text.data(), n, suppressing, inlineMove, baselineMove);
        }
        break;
    }
    case 0xE4:
        drawRule(s, false);
        break;
    case 0xE6:
        drawRule(s, true);
        break;
    case 0xEE:
        repeatString(s);
        break;
    case 0xF0:
        if (has(1)) {
            fontLocalId = s->getByte();
            // The mapped resource is switched on the media, and createTextObject asks the media
            // for it. fontLocalId is only passed on when no mapped resource is found.
            if (media != nullptr)
                media->setActiveMappedRes(fontLocalId);
        }
        if (log != nullptr)
            log->logInfo("Set coded font Local: %d", fontLocalId);
        break;
    case 0xF2:
        beginSuppression(s);
        break;
    case 0xF4:
        endSuppression(s);
        break;
    case 0xF6:
        // This must come before the new axes are read, because the pending position has to be
        // recorded under the old ones.
        setOrientation();
        if (has(2))
            iAxisOrientation = s->getShort();
        if (has(2))
            bAxisOrientation = s->getShort();
        // The top nine bits hold the degrees and the six bits below them the minutes; the lowest
        // bit is ignored. 0x2D3C gives 0x2D00 >> 7 = 90 degrees and 0x3C >> 1 = 30 minutes.
        iAxisDegrees = (int32_t)((iAxisOrientation & 0xFF80) >> 7);
        iAxisMinutes = (int32_t)((iAxisOrientation & 0x007E) >> 1);
        bAxisDegrees = (int32_t)((bAxisOrientation & 0xFF80) >> 7);
        bAxisMinutes = (int32_t)((bAxisOrientation & 0x007E) >> 1);
        if (log != nullptr)
            log->logInfo("Set Text Orientation");
        // The axes must be perpendicular: a parallel pair in either order
        // cannot place text.
        {
            // The difference is brought into 0 to 359 first, since % keeps the sign: for axes at
            // 90 and 270, -180 becomes 180 and is rejected, while 0 and 90 give 270 and pass.
            int difference = ((iAxisDegrees - bAxisDegrees) % 360 + 360) % 360;
            if (difference == 0 || difference == 180) {
                if (log != nullptr)
                    log->logInfo("Invalid: I-Axis and B-Axis ( %d, %d)Degrees. Set to Default Value (0, 90)",
                                 iAxisDegrees, bAxisDegrees);
                iAxisDegrees = 0;
                bAxisDegrees = 90;
            }
        }
        if (!validAxis(iAxisDegrees)) {
            if (log != nullptr)
                log->logInfo("Invalid: I-Axis Degrees: %d --> Set to Default Value 0", iAxisDegrees);
            iAxisDegrees = 0;
        } else if (log != nullptr) {
            log->logInfo("I-Axis Degrees: %d", iAxisDegrees);
        }
        if (!validAxis(bAxisDegrees)) {
            if (log != nullptr)
                log->logInfo("Invalid: B-Axis Degrees: %d --> Set to Default Value 90", bAxisDegrees);
            bAxisDegrees = 90;
        } else if (log != nullptr) {
            log->logInfo("B-Axis Degrees: %d", bAxisDegrees);
        }
        // Six bits can hold values up to 63, so 60 to 63 have to be caught here.
        if (iAxisMinutes > 59) {
            if (log != nullptr)
                log->logInfo("Invalid: I-Axis Minutes: %d --> Set to Default Value 0", iAxisMinutes);
            iAxisMinutes = 0;
        } else if (log != nullptr) {
            log->logInfo("I-Axis Minutes: %d", iAxisMinutes);
        }
        if (bAxisMinutes > 59) {
            if (log != nullptr)
                log->logInfo("Invalid: B-Axis Minutes: %d --> Set to Default Value 0", bAxisMinutes);
            bAxisMinutes = 0;
        } else if (log != nullptr) {
            log->logInfo("B-Axis Minutes: %d", bAxisMinutes);
        }
        // No position is pending under the new axes until the next move; the old one has gone out
        // with the empty rule.
        inlineAbsolute = baselineAbsolute = inlineRelative = baselineRelative = false;
        break;
    case 0xF8:
        if (log != nullptr)
            log->logInfo("PTOCA No Operation");
        ptocaNoOperation(s);
        break;
    default:
        // An unknown sequence does no harm to those after it: its data has already been framed by
        // its length and is simply not used.
        if (log != nullptr)
            log->logInfo("Warning! Unknown Presentation Text attribute: 0x%x", type);
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! Unknown Presentation Text attribute: 0x%x\n", type);
        break;
    }
    return 0;
}

// createLineObject clears the flags once the rule is added, so a second orientation change right
// after the first adds no further rule.
void zorPresentationTextParser::setOrientation()
{
    // A pending position goes into the object sequence under the old
    // orientation, carried by an empty rule.
    if (inlineAbsolute || baselineAbsolute || inlineRelative || baselineRelative)
        createLineObject(0, 0, (unsigned long)textColor, true);
}

void zorPresentationTextParser::processSetExtendedTextColor(unsigned char& remaining,
                                                            zorPresentationControlSequence* s)
{
    if (s == nullptr)
        return;
    // The adapter lets the base class read color bytes from a control sequence in the same way as
    // from other byte sources.
    SequenceBytes source(s);
    setExtendedTextColor(remaining, source, "Set Extended Text Color");
}

void zorPresentationTextParser::drawRule(zorPresentationControlSequence* s, bool bAxis)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL2);
    // References to the members, one pair for each axis: a sequence without length or width data
    // draws with the last values used for that axis.
    int32_t& length = bAxis ? bRuleLength : iRuleLength;
    int32_t& width = bAxis ? bRuleWidth : iRuleWidth;
    // The value is signed: 0xFFCE is a length of -50, which createLineObject marks as negative.
    if (s->getAvailableBytesLength() >= 2)
        length = (int16_t)s->getShort();
    if (s->getAvailableBytesLength() >= 2)
        width = (int16_t)s->getShort();
    // The factor is only logged; the rule is drawn from the whole units of length and width.
    int factor = s->getAvailableBytesLength() >= 1 ? s->getByte() : 0;
    if (log != nullptr) {
        if (bAxis && length > 32000)
            log->logInfo("B Axis Rule - Hyper length value: %d", length);
        if (bAxis && width > 32000)
            log->logInfo("B Axis Rule - Hyper width value: %d", width);
        log->logInfo(bAxis ? "DRAW B AXIS RULE at (%d, %d)" : "DRAW I AXIS RULE at (%d, %d)", (int)inlinePosition,
                     (int)baselinePosition);
        log->logInfo(bAxis ? "Length of B Line: %d" : "Length of I Line: %d", length);
        log->logInfo(bAxis ? "Width of B Line: %d" : "Width of I Line: %d", width);
        log->logInfo("Measurement unit factor: %d", factor);
    }
    createLineObject(length, width, (unsigned long)textColor, bAxis);
}

void zorPresentationTextParser::repeatString(zorPresentationControlSequence* s)
{
    // The count is the total number of bytes to produce, not the number of copies: the string AB
    // with a count of 5 gives ABABA. A count of 0 draws nothing.
    unsigned int repeat = s->getAvailableBytesLength() >= 2 ? s->getShort() : 0;
    int n = s->getAvailableBytesLength();
    std::vector<unsigned char> string(n > 0 ? n : 0);
    if (n > 0)
        s->getBytes(string.data(), n);
    if (repeat == 0)
        return;
    if (zorLogStream* log = logAt(ZOR_LOG_DETAIL2))
        log->logInfo("Repeat Length: %d", repeat);
    // Nothing to repeat: no text can fill the length.
    if (string.empty())
        return;
    std::vector<char> text(repeat);
    // The index wraps around at the end of the string, so the last copy may be cut off. The empty
    // string has been sorted out above, which keeps the modulo from dividing by zero.
    for (unsigned int i = 0; i < repeat; ++i)
        text[i] = (char)string[i % string.size()];
    createTextObject(text.data(), (int)repeat, suppressing, inlineMove, baselineMove);
}

void zorPresentationTextParser::beginSuppression(zorPresentationControlSequence* s)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL2);
    // Only one suppression can be open. A Begin inside another is ignored, and the first id stays
    // in force until its own End.
    if (suppressionId != -1) {
        if (log != nullptr)
            log->logInfo("Warning! Recursive Begin suppression not allowed 0x%d", s->getByte());
        return;
    }
    suppressionId = s->getByte();
    if (log != nullptr)
        log->logInfo("Begin Suppression: %d", suppressionId);
    // The id counts as open even when the medium map does not list it; its text is then shown.
    // Suppressed text is not dropped either: createTextObject still adds the object and marks it
    // as suppressed.
    for (int i = 0; i < suppressionIdCount && suppressionIds != nullptr; ++i)
        if (suppressionIds[i] == suppressionId)
            suppressing = true;
}

void zorPresentationTextParser::endSuppression(zorPresentationControlSequence* s)
{
    zorLogStream* log = logAt(ZOR_LOG_DETAIL2);
    if (suppressionId == -1) {
        if (log != nullptr)
            log->logInfo("Warning! Illegal End Suppression 0x%d", s->getByte());
        return;
    }
    endSuppressionId = s->getByte();
    // Only the End with the id that was opened closes the suppression: after Begin 3, an End 5 is
    // reported and text stays as it was until End 3.
    if (endSuppressionId == suppressionId) {
        if (log != nullptr)
            log->logInfo("End Suppression: %d", endSuppressionId);
        suppressing = false;
        suppressionId = -1;
    } else if (log != nullptr) {
        log->logInfo("Warning! Recursive End suppression not allowed 0x%d", endSuppressionId);
    }
}

// ------------------------------------------------------------ No Operation

void zorPresentationTextParser::ptocaNoOperation(zorPresentationControlSequence* s)
{
    if (s == nullptr) {
        if (zorLogStream* log = logAt(ZOR_LOG_SF))
            log->logInfo("PTOCA NOP: NULL No Operation control sequence to process");
        return;
    }
    int n = s->getAvailableBytesLength();
    if (n <= 0) {
        if (zorLogStream* log = logAt(ZOR_LOG_DETAIL))
            log->logInfo("PTOCA NOP: no data found");
        return;
    }
    // Two copies are made because both forms are needed: raw keeps the bytes as read, while text
    // is translated in place. The extra byte ends both as strings.
    std::unique_ptr<char[]> raw(new char[n + 1]);
    s->getBytes(reinterpret_cast<unsigned char*>(raw.get()), n);
    raw[n] = 0;
    std::unique_ptr<char[]> text(new char[n + 1]);
    memcpy(text.get(), raw.get(), (size_t)n + 1);
    zorUtils::XlateData(text.get(), n);
    if (logAt(ZOR_LOG_HEXDUMP) != nullptr)
        dumpBytes(reinterpret_cast<unsigned char*>(raw.get()), n, text.get());
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The NOP is kept only in this creation mode; in the others it is just logged.
    if (pool->getIni()->getOPFileCreationMode() == 4) {
        zorNOP* nop = new zorNOP(text.get());
        // release gives the raw buffer to the NOP, whereas text remains owned here and is freed on
        // return.
        nop->setEBCDICValue(raw.release(), n);
        pool->getGlobalNOP()->add(nop);
    }
}

// A No Operation field met while text is being read goes to the global list even inside a page,
// unlike in zorPageParser::noOperation. readPage attaches that list to the page it starts next.
void zorPresentationTextParser::noOperation(_NoOperationData**)
{
    _NoOperationData* data = nullptr;
    zorAFPParser::noOperation(&data);
    if (data == nullptr)
        return;
    std::unique_ptr<_NoOperationData> owned(data);
    zorNOP* nop = new zorNOP(data->text);
    nop->setEBCDICValue(reinterpret_cast<char*>(data->raw), data->length);
    // Detached because the NOP has the buffer now; otherwise owned would release it together with
    // data on return.
    data->raw = nullptr;
    zorGlobalDSPool::getSingleton()->getGlobalNOP()->add(nop);
}

// ------------------------------------------------------------ objects

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// Rows of single hexadecimal digits of the bytes of a double-byte run:
// high and low digits of the bytes at even positions, then of those at odd
// positions.
std::vector<std::string> doubleByteHexRows(const unsigned char* raw, int length)
{
    // The bytes 41 C1 42 C2 give the rows 44, 12, CC and 12. Read downwards, each column is one
    // code point: 41C1, then 42C2. There are four rows even for empty input, which logTextChunks
    // relies on when it takes rows[0].
    std::vector<std::string> rows(4);
    for (int parity = 0; parity < 2; ++parity)
        for (int i = parity; i < length; i += 2) {
            rows[(size_t)parity * 2] += kHexDigits[raw[i] >> 4];
            rows[(size_t)parity * 2 + 1] += kHexDigits[raw[i] & 0xF];
        }
    return rows;
}
} // namespace

namespace {
// The CID font data of a CID-keyed outline font: its representation is the
// character set's (the coded font's own is empty) and must be an AFP one of
// pattern technology X'1E'; the text's encoding must be UCS (high nibble 8).
zorAFPCIDFontData* cidFontDataOf(zorAFPFont* font, bool ucs)
{
    if (font == nullptr || !ucs)
        return nullptr;
    // With both names set, the font is a coded font and its character set is looked up in the
    // global resources. If that is not found, the null result sends createTextObject to its
    // ordinary double-byte conversion.
    zorAFPFont* charSet = font;
    if (font->getCodedFontName() != nullptr && font->getCharacterSetName() != nullptr)
        charSet = dynamic_cast<zorAFPFont*>(
            zorGlobalDSPool::getSingleton()->getGlobalRes()->get(font->getCharacterSetName(), zorRes::RES_FONT));
    if (charSet == nullptr)
        return nullptr;
    auto* rep = dynamic_cast<zorAFPFontRepresentation*>(charSet->getIPFontRepresentation());
    if (rep == nullptr || rep->getPatTechId() != zorIPSFontRepresentation::PATTECH_CID_OUTLINE)
        return nullptr;
    return rep->getCIDFontData();
}
} // namespace

// Writes the converted text to the log, and below it the hexadecimal digits of the bytes as read
// when the development test is on. text must end in a NUL, as it is logged as a string.
void zorPresentationTextParser::logText(const unsigned char* text, const unsigned char* raw, int length,
                                        bool doubleByte)
{
    const char* shown = reinterpret_cast<const char*>(text);
    zorLogStream* log = logAt(ZOR_LOG_DETAIL2);
    size_t indent = 0;
    if (log != nullptr) {
        log->logInfo(freeText ? "Free Transparent Data : %s" : "Transparent Data : %s", shown);
        // The digits stand under the text they belong to.
        indent = freeText ? 24 : 19;
    } else if ((log = logAt(ZOR_LOG_ASCII)) != nullptr) {
        log->logInfo("%s", shown);
    }
    if (log == nullptr || !zorGlobalDSPool::getSingleton()->getIni()->isDevTest())
        return;
    const std::string pad(indent, ' ');
    std::vector<std::string> rows;
    if (doubleByte) {
        rows = doubleByteHexRows(raw, length);
    } else {
        rows.resize(2);
        const int shownLength = (int)std::strlen(shown);
        // Digits are written only for characters that were shown, so a NUL inside the text ends
        // both rows at the same column.
        for (int i = 0; i < shownLength && i < length; ++i) {
            rows[0] += kHexDigits[raw[i] >> 4];
            rows[1] += kHexDigits[raw[i] & 0xF];
        }
    }
    for (const std::string& row : rows)
        log->logInfo("%s%s", pad.c_str(), row.c_str());
}

// Maps double-byte code points to single-byte codes and groups neighbors from the same font subset
// into chunks. Three code points in subsets 0, 0 and 1 give two chunks: 4 bytes with 2 codes, then
// 2 bytes with 1 code. out needs room for half of length plus the final NUL. The list is the
// caller's; it is null when there was no full code point.
zorLinkedList<_vmr_text_chunk>* zorPresentationTextParser::translateCIDKeyedCodePoints(zorAFPCIDFontData* cid,
                                                                                       char* data, int length,
                                                                                       char* out)
{
    if (cid == nullptr || data == nullptr || length <= 0 || out == nullptr)
        return nullptr;
    auto* in = reinterpret_cast<const unsigned char*>(data);
    std::unique_ptr<zorLinkedList<_vmr_text_chunk>> chunks;
    // A run's text is the codes it wrote: every code point of a font with a
    // rearranged-font table maps, and without one none does (one chunk of
    // all code points, subset -1, no text).
    int runStart = 0, runBytes = 0, runText = 0, runSubset = -1, written = 0;
    _cid_font_entity* runEntity = nullptr;
    auto close = [&] {
        if (!chunks)
            chunks.reset(new zorLinkedList<_vmr_text_chunk>(true));
        chunks->add(new _vmr_text_chunk(in + runStart, runBytes, out + runText, written - runText, runSubset,
                                        runEntity));
    };
    // Code points are two bytes each; a single byte left over at the end is ignored.
    for (int i = 0; i + 1 < length; i += 2) {
        if (_dbcp2sbcp* mapped = cid->mapCodePoint(in[i], in[i + 1])) {
            if (mapped->rangeIndex != runSubset) {
                // For the first code point no bytes have been counted yet, so no empty chunk is
                // closed; the run only takes on its subset and font entity.
                if (runBytes > 0) {
                    close();
                    runStart = i;
                    runText = written;
                    runBytes = 0;
                }
                runSubset = mapped->rangeIndex;
                runEntity = mapped->entity;
            }
            out[written++] = (char)mapped->sbCode;
        }
        // Counted for unmapped code points too, so the chunks together cover the input without
        // gaps.
        runBytes += 2;
    }
    out[written] = '\0';
    if (runBytes > 0)
        close();
    return chunks.release();
}

void zorPresentationTextParser::logTextChunks(zorLinkedList<_vmr_text_chunk>* chunks)
{
    zorLogStream* log = logAt(~0u);
    if (log == nullptr)
        return;
    if (chunks == nullptr || chunks->getFirst() == nullptr) {
        log->logInfo("No text chunk to log");
        return;
    }
    static const char* const kEntityTypes[] = {"Font Type: None",
                                               "Font Type: CID Font",
                                               "Font Type: CMAP",
                                               "Font Type: Rearranged Font",
                                               "Font Type: PFB data (aka font subset)",
                                               "Font Type: AFM data (aka font subset metrics)",
                                               "Font Type: Filename Map File"};
    for (zorNode<_vmr_text_chunk>* n = chunks->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const _vmr_text_chunk* chunk = n->getInfo();
        if (chunk == nullptr)
            continue;
        log->logInfo("Font Subset Id: %d", chunk->fontSubsetId);
        if (const _cid_font_entity* entity = chunk->fontEntity) {
            log->logInfo("Font Name: %s", entity->name != nullptr ? entity->name : "null");
            // The type comes from font data and is used as an index, so it is checked against the
            // seven entries of the table.
            if ((int)entity->type >= 0 && (int)entity->type <= 6)
                log->logInfo("%s", kEntityTypes[(int)entity->type]);
            log->logInfo("Font Data Length: %d (0x%X)", (int)entity->length, (unsigned)entity->length);
        }
        log->logInfo("Translated Text: %s, Len=%d", chunk->text != nullptr ? chunk->text : "", chunk->textLength);
        log->logInfo("%s", "");
        std::vector<std::string> rows = doubleByteHexRows(chunk->codePoints, chunk->codePointsLength);
        log->logInfo("Original Text  : %s", rows[0].c_str());
        for (size_t r = 1; r < rows.size(); ++r)
            log->logInfo("                 %s", rows[r].c_str());
    }
}

// Converts one run of text, adds a zorTextObject with the current state to the media and uses up
// the pending moves. Conversion tries the CID font's own mapping first, then Unicode to CP1252,
// then the code page or the general byte translation. The result is 1 when an object was added and
// 0 when there is no media or no data.
int zorPresentationTextParser::createTextObject(char* data, int length, bool suppress, int relativeInline,
                                                int relativeBaseline)
{
    if (media == nullptr || data == nullptr || length <= 0)
        return 0;
    // The text as shown is built in a buffer kept across runs; the text
    // object keeps its own copy.
    std::vector<unsigned char>& converted = shownText;
    // One byte longer than the run and all zero, so the text ends in a NUL whichever conversion
    // fills it.
    converted.assign((size_t)length + 1, 0);
    zorMappedRes* mapped = media->getActiveMappedRes();
    zorAFPFont* font = nullptr;
    zorCodePage* codePage = nullptr;
    zorMapCodedFont* mcf = nullptr;
    if (mapped != nullptr) {
        font = dynamic_cast<zorAFPFont*>(mapped->getMappedRes());
        codePage = mapped->getMappedCodePage();
        mcf = mapped->getMapCodedFont();
    }
    // The topmost hex digit of a scheme names the encoding and the next one the code width. 0x8200
    // is thus UCS with two bytes for each character. It is enough for one of the two schemes to
    // say double-byte.
    unsigned int userScheme = mcf != nullptr ? mcf->getEncodingSchemeForUserData() : 0;
    unsigned int pageScheme = mcf != nullptr ? mcf->getEncodingSchemeForCodePage() : 0;
    auto high = [](unsigned int s) { return (s >> 12) & 0xF; };
    auto second = [](unsigned int s) { return (s >> 8) & 0xF; };
    const bool doubleByte = second(userScheme) == 2 || second(pageScheme) == 2;
    bool done = false;
    zorLinkedList<_vmr_text_chunk>* chunks = nullptr;
    if (doubleByte) {
        if (zorAFPCIDFontData* cid = cidFontDataOf(font, high(userScheme) == 8 || high(pageScheme) == 8)) {
            chunks = translateCIDKeyedCodePoints(cid, data, length, reinterpret_cast<char*>(converted.data()));
            // This counts as converted even if no chunk came out, so the CP1252 and code page
            // steps are left out for CID fonts.
            done = true;
            if (zorGlobalDSPool::getSingleton()->getIni()->isDevTest())
                logTextChunks(chunks);
        }
    }
    if (doubleByte && !done) {
        int result = 0;
        bool tried = true;
        auto* in = reinterpret_cast<unsigned char*>(data);
        auto* out = reinterpret_cast<char*>(converted.data());
        int (*translate)(unsigned char*, int, char*, int) = nullptr;
        if (high(userScheme) == 7 || high(pageScheme) == 7)
            translate = zorUtils::translateUTF16BEtoCP1252;
        else if (high(userScheme) == 8 || high(pageScheme) == 8)
            translate = zorUtils::translateUCS2toCP1252;
        // Double-byte text in neither Unicode form has no translator here; it stays not done and
        // goes through the byte-by-byte conversion further down.
        tried = translate != nullptr;
        if (tried)
            result = translate(in, length, out, length);
        if (tried && result == -84) {
            // One character CP1252 lacks must not cost the whole run: the
            // characters are converted one by one and the missing ones
            // become '?'.
            std::fill(converted.begin(), converted.end(), 0);
            int written = 0;
            for (int i = 0; i + 1 < length;) {
                // A first byte from D8 to DB begins a surrogate pair, so all four bytes are one
                // character and give one '?' rather than two. If fewer than four bytes are left,
                // two are taken.
                int width = translate == zorUtils::translateUTF16BEtoCP1252 && (in[i] & 0xFC) == 0xD8 &&
                                    i + 3 < length
                                ? 4
                                : 2;
                char one[4] = {0, 0, 0, 0};
                int r = translate(in + i, width, one, (int)sizeof one);
                converted[(size_t)written++] = (unsigned char)(r >= 0 && one[0] != 0 ? one[0] : '?');
                i += width;
            }
            if (zorLogStream* log = logAt(0x10F))
                log->logInfo("Warning! Double byte text in PTX holds characters CP1252 lacks; shown as '?'");
            result = 0;
        }
        if (tried && result >= 0) {
            done = true;
        } else if (tried) {
            // Whatever the failed attempt wrote is erased, because the single-byte conversion
            // below starts again from the bytes as read.
            std::fill(converted.begin(), converted.end(), 0);
            if (zorLogStream* log = logAt(0x10F)) {
                const char* reason = nullptr;
                switch (-result) {
                case 22: reason = "Incomplete multibyte sequence has been encountered in the input"; break;
                case 7: reason = "Insufficient space on output buffer"; break;
                case 84: reason = "Invalid multibyte sequence has been encountered in the input"; break;
                default: break;
                }
                if (reason != nullptr)
                    log->logInfo("Warning! Unable to translate double byte text in PTX. Reason: %s", reason);
                else
                    log->logInfo("Warning! Unable to translate double byte text in PTX. Translation returned %d",
                                 result);
            }
        }
    }
    if (!done) {
        if (codePage != nullptr) {
            // A byte the code page has no character for shows as its
            // default character (else a blank) rather than a NUL that would
            // cut the text short.
            const unsigned char fallback = codePage->getDefaultSingleByte();
            // The last byte is left out of the fill, so that the NUL behind the text survives.
            std::fill(converted.begin(), converted.end() - 1, fallback);
            codePage->mapData(reinterpret_cast<unsigned char*>(data), converted.data(), (unsigned long)length);
            for (int i = 0; i < length; ++i)
                if (converted[i] == 0)
                    converted[i] = fallback;
        } else {
            // Without a code page the bytes are copied and translated in place, so that data keeps
            // the original bytes for the log and for the text object.
            memcpy(converted.data(), data, (size_t)length);
            zorUtils::XlateData(reinterpret_cast<char*>(converted.data()), length);
        }
    }
    logText(converted.data(), reinterpret_cast<const unsigned char*>(data), length, doubleByte);

    // The object copies the bytes as read, as many as its length counts.
    auto* text = new zorTextObject(_zorFloatPoint{0, 0}, mapped, data,
                                   converted[0] != 0 ? converted.data() : nullptr, (unsigned short)length,
                                   (unsigned short)iAxisDegrees, (unsigned short)bAxisDegrees, (long)textColor, 1);
    // Position, moves and the four flags are all handed over; the flags tell which of the values
    // apply to this object.
    text->setAbsoluteXPos((float)inlinePosition);
    text->setAbsoluteYPos((float)baselinePosition);
    text->setRelativeXPos(relativeInline);
    text->setRelativeYPos(relativeBaseline);
    text->setIAbsolute(inlineAbsolute);
    text->setBAbsolute(baselineAbsolute);
    text->setIRelative(inlineRelative);
    text->setBRelative(baselineRelative);
    text->setVariableSpaceIncrement((float)variableSpaceIncrement);
    text->setInterCharacterIncrement((float)interCharacterAdjustment);
    text->setUnderScore(underscore != 0);
    text->setOverStrike(overstrike != 0);
    text->setOverStrikeCharacter(overstrikeCharacter);
    text->setInterCharIncrementDirection(interCharacterDirection);
    text->setUnitsPerInch(media->getResolution());
    // Setters go on being called after this, so the media must leave the object alive and in place
    // when it is added.
    media->addObject(text);
    if (suppress)
        text->setSuppress(true);
    if (doubleByte) {
        text->setCodePointLength(2);
        if (chunks != nullptr)
            text->setTextChunks(chunks);
    }
    // Moves apply to one object only. If they stayed set, the next run on the same line would be
    // moved by the same amount again.
    inlineAbsolute = baselineAbsolute = inlineRelative = baselineRelative = false;
    inlineMove = baselineMove = 0;
    text->setFGColorSpace((zorGraphicObject::zorColorSpace)colorSpecSpace);
    // Without a mapped resource the object has no font of its own, so the local id is the only
    // trace of the font the data asked for.
    if (mapped == nullptr)
        text->setCodedFontLocalId(fontLocalId);
    // mcf can be set only when mapped is, so mapped needs no null test of its own in this block.
    if (mcf != nullptr) {
        text->setCodePageName(mcf->getCodePageNameReference());
        text->setCurrentFontWidth(mcf->getFontWidth());
        if (!mapped->isFGIDFont())
            text->setCurrentFontHeight(mcf->getFontHeight());
        text->setCharRotation(mcf->getCharRotation());
    }
    if (font != nullptr) {
        text->setAfpFont(font);
        text->fillCodePageUsedChar();
    }
    return 1;
}

// Adds a rule at the current position and uses up the pending moves just as a text object does.
// setOrientation calls it with length and width 0 merely to carry a position. The result is 0 when
// there is no media to add to.
int zorPresentationTextParser::createLineObject(long length, long width, unsigned long color, bool bAxis)
{
    if (media == nullptr)
        return 0;
    auto* line = new zorLineObject();
    line->setBLine(bAxis);
    line->setLineLength((float)length);
    line->setLineWidth((float)width);
    line->setForeColor((long)color);
    line->setUnitsPerInch(media->getResolution());
    line->setFGColorSpace((zorGraphicObject::zorColorSpace)colorSpecSpace);
    line->setIAxisRot((unsigned short)iAxisDegrees);
    line->setBAxisRot((unsigned short)bAxisDegrees);
    line->setRotation((float)iAxisDegrees, 0);
    // The signed length was stored as it is above; this flag marks the rule in addition as running
    // against its axis.
    if (length < 0)
        line->setNegative(true);
    line->setAbsoluteXPos((float)inlinePosition);
    line->setAbsoluteYPos((float)baselinePosition);
    line->setRelativeXPos((int)inlineMove);
    line->setRelativeYPos((int)baselineMove);
    line->setIAbsolute(inlineAbsolute);
    line->setBAbsolute(baselineAbsolute);
    line->setIRelative(inlineRelative);
    line->setBRelative(baselineRelative);
    media->addObject(line);
    inlineAbsolute = baselineAbsolute = inlineRelative = baselineRelative = false;
    inlineMove = baselineMove = 0;
    return 1;
}
