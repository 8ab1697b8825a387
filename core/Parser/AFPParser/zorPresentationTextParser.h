// zorPresentationTextParser: the parser of PTOCA presentation text. It reads
// one text object (BPT..EPT), frames the bytes of its text data fields into
// control sequences, keeps the text state they change and makes the text
// and rule objects of the media.
#ifndef ZORPRESENTATIONTEXTPARSER_H
#define ZORPRESENTATIONTEXTPARSER_H

#include <cstdint>
#include <vector>

#include "zorAFPParser.h"
#include "zorFloatPoint.h"

class zorAFPCIDFontData;
class zorPresentationControlSequence;
struct _vmr_text_chunk;

class zorPresentationTextParser : public zorAFPParser {
public:
    zorPresentationTextParser();
    ~zorPresentationTextParser() override;
    zorPresentationTextParser(const zorPresentationTextParser&) = delete;
    zorPresentationTextParser& operator=(const zorPresentationTextParser&) = delete;

    int getLevelToShift() override { return (int)level; }
    int getType() override;
    void noOperation(_NoOperationData** out) override;
    void* open() override { return nullptr; }

    // Reads the text object that begins with begin (already read) into
    // media, starting from the initial text conditions (null: the
    // defaults).
    void readPtocaText(zorStructuredField* begin, zorPtocaMedia* media, textCondition* conditions);
    // Reads one text data field met outside a text object (mixed-mode data
    // carries them among its records) into media, from the default text
    // conditions.
    void readTextData(zorStructuredField* ptx, zorPtocaMedia* media);
    // (inline, baseline) of the last absolute position when both are
    // positive, otherwise (0, 0).
    _zorFloatPoint getLastAbsolutePosition() const;

    // Interprets one complete control sequence: 0, -1 for a null sequence.
    int processControlSequence(zorPresentationControlSequence* sequence);
    // Reads a Set Extended Text Color sequence; remaining is lowered by what
    // its layout says was read.
    void processSetExtendedTextColor(unsigned char& remaining, zorPresentationControlSequence* sequence);
    // A text object of the bytes: 1 when one was added, 0 without media.
    int createTextObject(char* data, int length, bool suppress, int inlineMove, int baselineMove);
    // A rule of the current position: 1.
    int createLineObject(long length, long width, unsigned long color, bool bAxis);
    // The two-byte code points of a CID-keyed font as the single-byte codes
    // of its rearranged font into out (one per mapped code point), and the
    // runs of one font subset as chunks; null without font data or input.
    zorLinkedList<_vmr_text_chunk>* translateCIDKeyedCodePoints(zorAFPCIDFontData* cid, char* data, int length,
                                                                char* out);
    // Writes the chunks to the log (a developer's check of the subsets).
    void logTextChunks(zorLinkedList<_vmr_text_chunk>* chunks);

protected:
    void initialize();
    void initializePTDValues(textCondition* conditions);
    void beginPresentationText();
    void endPresentationText();
    void ptocaTextData();
    void ptocaNoOperation(zorPresentationControlSequence* sequence);
    // Feeds the bytes of one text data field to the framer.
    void frameBytes(const unsigned char* data, long length);

private:
    // Where the framer stands between two bytes; it keeps its place across
    // text data fields, so a sequence may be split at any byte.
    enum FrameState {
        FRAME_LENGTH,   // the next byte is a length byte (or the X'2B' of X'2BD3')
        FRAME_TYPE,     // the next byte is the function type
        FRAME_DATA,     // data bytes of the sequence
        FRAME_FREE,     // text after an unchained sequence
        FRAME_FREE_2B,  // free text that met X'2B'
        FRAME_RESYNC,   // a damaged sequence: look for the next X'2BD3'
        FRAME_RESYNC_2B
    };
    void completeSequence();
    // Warns of a damaged control sequence and drops it: reading goes on at
    // the next X'2BD3'.
    void skipDamagedSequence(const char* what, unsigned int length, unsigned int type);
    void flushFreeText();
    void setOrientation();
    void repeatString(zorPresentationControlSequence* sequence);
    void beginSuppression(zorPresentationControlSequence* sequence);
    void endSuppression(zorPresentationControlSequence* sequence);
    void drawRule(zorPresentationControlSequence* sequence, bool bAxis);
    // The converted text of a run and, in developer test mode, its bytes
    // as read in hexadecimal under it.
    void logText(const unsigned char* text, const unsigned char* raw, int length, bool doubleByte);

    FrameState frameState;
    unsigned char frameLength;
    unsigned char frameType;
    std::vector<unsigned char> frameData;
    // The text of the run being made, as read and as shown, and the bytes
    // of the text field being read: buffers kept across runs and fields.
    std::vector<char> runBytes;
    std::vector<unsigned char> shownText;
    std::vector<unsigned char> fieldBytes;
    std::vector<unsigned char> freeBytes;

    // The text state.
    bool suppressing;
    bool inlineAbsolute;
    bool baselineAbsolute;
    bool inlineRelative;
    bool baselineRelative;
    unsigned char underscore;
    unsigned char overstrike;
    unsigned short overstrikeCharacter;
    unsigned char fontLocalId;
    int16_t inlineMove;
    int16_t baselineMove;
    int32_t iRuleLength;
    int32_t bRuleLength;
    int32_t iRuleWidth;
    int32_t bRuleWidth;
    uint32_t iAxisOrientation;
    uint32_t bAxisOrientation;
    int32_t iAxisDegrees;
    int32_t iAxisMinutes;
    int32_t bAxisDegrees;
    int32_t bAxisMinutes;
    int32_t suppressionId;
    int32_t endSuppressionId;
    int32_t suppressionIdCount;
    int64_t inlinePosition;
    int64_t baselinePosition;
    int64_t currentBaseline;
    int64_t interCharacterAdjustment;
    unsigned char interCharacterDirection;
    int64_t variableSpaceIncrement;
    int64_t inlineMargin;
    int64_t baselineIncrement;
    int64_t textColor;
    unsigned char* suppressionIds; // not owned
    zorPtocaMedia* media;          // not owned
    bool freeText;
};

#endif
