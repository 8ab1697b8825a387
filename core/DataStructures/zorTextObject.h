// zorTextObject: a positioned run of text on a page (kind 0), from
// presentation text, GOCA character strings, line data, bar code HRI or PDF
// input: the bytes as read, the converted text, Unicode code points, font,
// code page, increments, rotation and direction.
#ifndef ZORTEXTOBJECT_H
#define ZORTEXTOBJECT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zorGraphicObject.h"
#include "zorLinkedList.h"

class zorMappedRes;
class zorAFPFont;
class zorCodePage;
struct _vmr_text_chunk;

class zorTextObject : public zorGraphicObject {
public:
    zorTextObject();
    // A text run: the bytes as read (length bytes) and the converted text
    // are copied; the rotation angle follows the I axis rotation.
    zorTextObject(_zorFloatPoint position, zorMappedRes* font, const char* originalText,
                  const unsigned char* text, unsigned short length, unsigned short iAxisRotation,
                  unsigned short bAxisRotation, long foreColor, long backColor);
    // A GOCA character string.
    zorTextObject(_zorFloatPoint position, zorMappedRes* font, const char* originalText,
                  const unsigned char* text, unsigned short length, float cellWidth,
                  float cellHeight, unsigned short angle, CharacterDirection direction,
                  CharacterPrecision precision, long color, ColorMixType foreMix,
                  ColorMixType backMix);
    ~zorTextObject() override;
    zorTextObject(const zorTextObject&) = delete;
    zorTextObject& operator=(const zorTextObject&) = delete;

    int getType() override { return GOT_TEXT; }
    void write(zorVisitor* visitor) override;

    // ---- Text -----------------------------------------------------------
    // Length in bytes of the text as read; set it before setOrgText.
    void setTextLen(unsigned short n) { textLen = n; }
    unsigned short getTextLen() const { return textLen; }
    // The converted text (zero-terminated copy; null clears).
    void setText(const unsigned char* text);
    unsigned char* getText() const { return text; }
    // The bytes as read: a copy of text-length bytes (null clears).
    void setOrgText(const char* bytes);
    char* getOrgText() const { return orgText; }
    // How many bytes the last setOrgText stored (the length may be raised since).
    unsigned short getOrgTextStored() const { return orgText != nullptr ? orgTextStored : 0; }
    // Unicode code points and CIDs (copies of n values).
    void setUnicodeText(const int* codes, int n);
    // The text as a reader extracts it, where that differs from the
    // converted text: a ligature glyph spelled out in its letters (copy;
    // null clears, and the converted text reads as it is).
    void setReadingText(const char* t);
    const char* getReadingText() const { return readingText; }
    // Where a reader of the page sees words start inside the run, whether
    // blank characters or a gap that spacing sets (PDF character or word
    // spacing, a move inside a TJ array) part them: the indexes of the
    // words' first characters after the run's first word, ascending. Blank
    // characters elsewhere read as nothing (spacing cancels them). Empty
    // when the input does not judge the run's words.
    void setWordBreaks(std::vector<unsigned short> at) { wordBreaks = std::move(at); }
    const std::vector<unsigned short>& getWordBreaks() const { return wordBreaks; }
    // Characters that read as other letters than their converted byte (a
    // ligature glyph spelled out, a character of several Unicode values):
    // the character's index and its letters, one byte each, ascending.
    void setSpelledChars(std::vector<std::pair<unsigned short, std::string>> chars) { spelledChars = std::move(chars); }
    const std::vector<std::pair<unsigned short, std::string>>& getSpelledChars() const { return spelledChars; }
    // Characters the input reads as several Unicode values (one glyph for
    // the letters of a ligature, a shaped cluster): the character's index
    // and each value after its first, ascending.
    void setFurtherUnicodes(std::vector<std::pair<unsigned short, int>> values) { furtherUnicodes = std::move(values); }
    const std::vector<std::pair<unsigned short, int>>& getFurtherUnicodes() const { return furtherUnicodes; }
    // How this run meets the run before it on its line: not judged (its
    // position alone places it), as part of the same word, or a word apart
    // though no blank stands between the two.
    enum Seam : unsigned char { SEAM_UNJUDGED = 0, SEAM_JOINED = 1, SEAM_BLANK = 2 };
    // Where its string stands among the strings its page shows, counted
    // from 0 in drawing order (-1: not shown from a page's content).
    void setShowOrdinal(int n, std::string bytes)
    {
        showOrdinal = n;
        shownBytes = std::move(bytes);
        shownFirstEnd = shownBytes.size();
        joinedStrings.clear();
    }
    int getShowOrdinal() const { return showOrdinal; }
    // The string's bytes as the page shows them.
    std::string getShownBytes() const { return shownBytes.substr(0, shownFirstEnd); }
    // A run that joins glyphs a page placed one string each: the bytes of
    // all its strings one after another, the first string's place and where
    // its bytes end, and the same of each further string.
    struct ShownString {
        int ordinal;
        size_t end;
    };
    void setShownStrings(ShownString first, std::string bytes, std::vector<ShownString> joined);
    // The further strings of such a run: each one's place among the page's
    // strings and its bytes.
    std::vector<std::pair<int, std::string>> getJoinedStrings() const;
    // Put in a raster block only by what lies around it: the block leaves
    // its glyphs out and the text is written over the block.
    void setOverRaster(bool b) { overRaster = b; }
    bool isOverRaster() const { return overRaster; }
    // Drawn from the page for what it is itself (its font, colour or
    // turn), not only for a raster block around it.
    void setRasterizedItself(bool b) { rasterizedItself = b; }
    bool isRasterizedItself() const { return rasterizedItself; }
    // Text the page does not show (the text layer over a scanned page):
    // kept as text where an output can hold it unseen, never drawn.
    void setInvisible(bool b) { invisible = b; }
    bool isInvisible() const { return invisible; }
    // Glyph outlines stroked as well as (or instead of) filled: the page's
    // rendering mode (1, 2, 5 and 6 stroke; 0 fills only), the colour they
    // are stroked with and the pen's width in the text's units.
    void setStroke(int mode, zorColorSpace space, long colour, float width)
    {
        strokeMode = mode;
        strokeSpace = space;
        strokeColour = colour;
        strokeWidth = width;
    }
    int getStrokeMode() const { return strokeMode; }
    bool isStroked() const { return strokeMode == 1 || strokeMode == 2 || strokeMode == 5 || strokeMode == 6; }
    // Filled too (modes 2 and 6) or outlines alone (modes 1 and 5).
    bool isStrokeFilled() const { return strokeMode == 2 || strokeMode == 6; }
    zorColorSpace getStrokeColorSpace() const { return strokeSpace; }
    long getStrokeColour() const { return strokeColour; }
    float getStrokeWidth() const { return strokeWidth; }
    // Its outlines stroked by a path of their own after it (for AFP, whose
    // text cannot outline its letters): the text fills them.
    void setStrokeDrawnApart(bool b) { strokeDrawnApart = b; }
    bool isStrokeDrawnApart() const { return strokeDrawnApart; }
    // The box its glyphs' ink may cover, which reaches past the box of
    // their advances (an italic's overhang, a big delimiter's stem, an
    // accent over a capital): what the page's raster blocks must hold of
    // it. Its own box until one is set.
    void setInkBox(const _BBox& box)
    {
        inkBox = box;
        hasInkBox = true;
    }
    const _BBox* getInkBox() const { return hasInkBox ? &inkBox : getBBox(); }
    void setSeamBefore(Seam s) { seamBefore = s; }
    Seam getSeamBefore() const { return seamBefore; }
    // A run of one glyph that readers join to the text just left or right
    // of it on its line, though other runs were drawn between the two (a
    // letter and the piece of a bracket beside it, drawn a column at a
    // time): the sides it joins, JOINS_LEFT and JOINS_RIGHT, and where the
    // baseline of the glyph it joins lies, JOINS_ABOVE or JOINS_BELOW its
    // own.
    enum : unsigned char { JOINS_LEFT = 1, JOINS_RIGHT = 2, JOINS_ABOVE = 4, JOINS_BELOW = 8 };
    void setJoinsAside(unsigned char sides) { joinsAside = sides; }
    unsigned char getJoinsAside() const { return joinsAside; }
    // Where the input placed the words a reader sees in the run: each
    // word's characters (its first, and one past its last glyph; blank
    // characters among them read as nothing) and where its first glyph
    // starts and its last glyph's own width ends (without character or
    // word spacing), along the baseline from the run's position, in the
    // run's units. Ascending; empty when the input does not place the run's
    // words.
    struct PlacedWord {
        unsigned short first;
        unsigned short end;
        float from;
        float to;
    };
    // The room the page gives the run along its line: from its position to
    // where the next run on the same line starts, in the run's units; 0
    // when no run follows on the line. A font that stands in for the one
    // the page names is fitted into it.
    void setRoom(float r) { room = r; }
    float getRoom() const { return room; }
    // The share of its width a run keeps to fit its room, the width and a
    // blank's (kept after a word of several letters; 0 for none) in pels of
    // the resolution given: 1 where it fits within a hundredth (widths are
    // rounded to the page's units) or has no room, else the share, never
    // below a tenth.
    double roomShare(double width, double blank, double resolution) const;
    // The width its mapped font draws the run's characters at, as a share of
    // their own (the Map Coded Font's or Map Data Resource's horizontal
    // scale): 1 where the font sets none.
    double mappedFontScale() const;
    void setPlacedWords(std::vector<PlacedWord> words) { placedWords = std::move(words); }
    const std::vector<PlacedWord>& getPlacedWords() const { return placedWords; }
    // Where each character starts along the baseline from the run's
    // position, as the input's widths place it, in the run's units (as
    // the placed words count): a font that stands in for the page's sets
    // each glyph there, whatever its own widths.
    void setGlyphStarts(std::vector<float> starts) { glyphStarts = std::move(starts); }
    const std::vector<float>& getGlyphStarts() const { return glyphStarts; }
    int* getUnicodeText() const { return unicodeText; }
    int getUnicodeTextLen() const { return unicodeTextLen; }
    // The characters the text shows, as Unicode values, one a character:
    // the values PDF input gave it; else the bytes as read, for UTF-16
    // (and UCS-2) text; else each byte's character in the text's code page
    // where the converted text still holds it; else the converted text read
    // as Windows-1252. Lost characters of the converted text ('?' for one
    // Windows-1252 lacks) are found again this way.
    std::vector<int> getCodePoints() const;
    // The same into out (cleared first), whose storage a caller that reads
    // run after run keeps.
    void getCodePoints(std::vector<int>& out) const;
    // The characters a reader extracts from a run whose own characters are
    // own (its code points, or a part of them): a ligature character
    // (U+FB00 to U+FB06) spelled out in its letters; where the run has a
    // reading text and no character beyond Windows-1252 but ligatures, the
    // reading text's.
    static std::vector<int> readingCharacters(const char* reading, const std::vector<int>& own);
    void setCIDs(const unsigned int* cids, int n);
    unsigned int* getCIDs() const { return cids; }
    int getCIDCount() const { return cidCount; }
    // True when the text holds nothing but blanks (or nothing).
    bool isBlank() const;
    // An identifier of the run (copy; null clears).
    void setId(const char* id);
    char* getId() const { return id; }
    // Bytes per code point (1, or 2 for double-byte fonts).
    void setCodePointLength(int n) { codePointLength = n; }
    int getCodePointLength() const { return codePointLength; }
    // Text chunks of a CID-keyed font: the list is taken over and the old one deleted.
    void setTextChunks(zorLinkedList<_vmr_text_chunk>* list);
    zorLinkedList<_vmr_text_chunk>* getTextChunks() const { return textChunks; }
    // True when the readable text was changed from the bytes as read.
    void setAsciiTextChange(bool b) { asciiTextChange = b; }
    bool isAsciiTextChange() const { return asciiTextChange; }
    void setOrgTextChange(bool b) { orgTextChange = b; }
    bool isOrgTextChange() const { return orgTextChange; }
    // The code page between the bytes as read and the converted text: the
    // mapped font's, else the line-data one, else the AFP font's; null for none.
    zorCodePage* getTextCodePage() const;
    // The bytes as read rebuilt from the converted text, text-length bytes
    // of it, through that code page or the built-in table without one.
    void rebuildOrgText();
    // The converted text rebuilt from the bytes as read: bytes the code page
    // maps become their character, the others (all, without a code page) stay.
    void rebuildText();

    // ---- Fonts (not owned) ------------------------------------------------
    void setMappedFont(zorMappedRes* m) { mappedFont = m; }
    zorMappedRes* getMappedFont() const { return mappedFont; }
    void setAfpFont(zorAFPFont* f) { afpFont = f; }
    zorAFPFont* getAfpFont() const { return afpFont; }
    // The code page whose used-character record of font this text's
    // characters go into, or null; recordName receives the record's name:
    // that code page's, or "ALLCDEPG" when the character set or the code
    // page was not found.
    zorCodePage* getUsedCharCodePage(zorAFPFont* font, const char** recordName) const;
    // Records the characters of a single-byte text in its font's
    // used-character record: per output code the AFP byte, the usage mark
    // and the GCGID, the first and last code and the count of codes used.
    // A double-byte text of a CID-keyed font counts the codes of each text
    // chunk in the record of the chunk's font subset, and takes the first
    // chunk's subset as its own.
    void fillCodePageUsedChar();
    void setCodedFontLocalId(unsigned char id) { codedFontLocalId = id; }
    unsigned char getCodedFontLocalId() const { return codedFontLocalId; }
    // The font subset of a CID-keyed font this text's single-byte codes
    // belong to; -1 for other fonts.
    void setFontSubsetId(int id) { fontSubsetId = id; }
    int getFontSubsetId() const { return fontSubsetId; }
    void setCodePageName(const char* name);
    char* getCodePageName() const { return codePageName; }
    // The code page line data was read with.
    void setLPDCodePage(zorCodePage* cp) { lpdCodePage = cp; }
    zorCodePage* getLPDCodePage() const { return lpdCodePage; }
    // A line-data record laid out on the default page: the number of bytes
    // at the start of its text that are carriage control (and table
    // reference character) and are not printed, and the size in points of
    // the Courier it prints in (0 for any other text).
    void setRecordControlBytes(unsigned char n) { recordControlBytes = n; }
    unsigned char getRecordControlBytes() const { return recordControlBytes; }
    void setRecordPointSize(float points) { recordPointSize = points; }
    float getRecordPointSize() const { return recordPointSize; }
    bool isRecordText() const { return recordPointSize > 0; }
    // Current font height in tenths of a point (the log prints it / 10).
    int getCurrentFontHeight() const { return currentFontHeight; }
    void setCurrentFontHeight(int h) { currentFontHeight = h; }
    void setCurrentFontWidth(int w) { currentFontWidth = w; }
    int getCurrentFontWidth() const { return currentFontWidth; }
    void setFontSize(double s) { fontSize = s; }
    double getFontSize() const { return fontSize; }
    void setUsesCustomEnc(bool b) { usesCustomEnc = b; }
    bool isUsesCustomEnc() const { return usesCustomEnc; }
    void setGlyphNamesExist(bool b) { glyphNamesExist = b; }
    bool doesGlyphNamesExist() const { return glyphNamesExist; }

    // ---- Spacing and decoration ---------------------------------------------
    // Increments in object units; 0 and 65535 mean "not set".
    void setVariableSpaceIncrement(float v) { variableSpaceIncrement = v; }
    float getVariableSpaceIncrement() const { return variableSpaceIncrement; }
    void setInterCharacterIncrement(float v) { interCharacterIncrement = v; }
    float getInterCharacterIncrement() const { return interCharacterIncrement; }
    static bool isIncrementSet(float v) { return v != 0.0f && v != 65535.0f; }
    // True where a blank takes the inter-character increment besides its
    // variable space increment: a PDF page's text, whose increment is the
    // blank's own width with the page's word spacing. A print file's
    // variable space is the blank's whole advance (its makers fold letter
    // spacing into it), and its blanks take no inter-character increment.
    bool blankTakesCharacterSpacing() const;
    // The advance of a blank by the variable space increment, in the
    // text's units (0 where no increment is set).
    float getVariableSpaceAdvance() const
    {
        if (!isIncrementSet(variableSpaceIncrement))
            return 0;
        return variableSpaceIncrement +
               (blankTakesCharacterSpacing() && isIncrementSet(interCharacterIncrement) ? interCharacterIncrement : 0);
    }
    void setInterCharIncrementDirection(int d) { interCharIncrementDirection = d; }
    int getInterCharIncrementDirection() const { return interCharIncrementDirection; }
    void setUnderScore(bool b) { underScore = b; }
    bool getUnderScore() const { return underScore; }
    void setOverStrike(bool b) { overStrike = b; }
    bool getOverStrike() const { return overStrike; }
    void setOverStrikeCharacter(unsigned short c) { overStrikeCharacter = c; }
    unsigned short getOverStrikeCharacter() const { return overStrikeCharacter; }
    void setCharRotation(unsigned short r) { charRotation = r; }
    unsigned short getCharRotation() const { return charRotation; }

    // ---- Matrices of PDF input (a b c d e f) ----------------------------------
    // Each copies six values (null resets to the identity).
    void setCTM(const double* m);
    const double* getCTM() const { return ctm; }
    void setTextMatrix(const double* m);
    const double* getTextMatrix() const { return textMatrix; }
    void setFontMatrix(const double* m);
    const double* getFontMatrix() const { return fontMatrix; }
    // Four values (null clears to zeros).
    void setFontBBox(const double* box);
    const double* getFontBBox() const { return fontBBox; }
    void setHScaleFactor(float s) { hScaleFactor = s; }
    float getHScaleFactor() const { return hScaleFactor; }

    // ---- GOCA character strings ---------------------------------------------
    float getCellWidth() const { return cellWidth; }
    float getCellHeight() const { return cellHeight; }
    unsigned short getCharAngle() const { return charAngle; }
    CharacterDirection getCharDirection() const { return charDirection; }
    CharacterPrecision getCharPrecision() const { return charPrecision; }
    bool isGOCAText() const { return gocaText; }

private:
    void fillSubsetUsedChar();
    void init();
    void initRun(zorMappedRes* font, const char* originalText, const unsigned char* text,
                 unsigned short length);

    unsigned short textLen;
    unsigned char* text;
    char* orgText;
    char* readingText;
    std::vector<unsigned short> wordBreaks;
    std::vector<std::pair<unsigned short, std::string>> spelledChars;
    std::vector<std::pair<unsigned short, int>> furtherUnicodes;
    Seam seamBefore = SEAM_UNJUDGED;
    unsigned char joinsAside = 0;
    int showOrdinal = -1;
    std::string shownBytes;
    size_t shownFirstEnd = 0;
    std::vector<ShownString> joinedStrings;
    bool overRaster = false;
    bool rasterizedItself = false;
    bool invisible = false;
    int strokeMode = 0;
    zorColorSpace strokeSpace = COLOR_SPACE_RGB;
    long strokeColour = 0;
    float strokeWidth = 0;
    bool strokeDrawnApart = false;
    _BBox inkBox{};
    bool hasInkBox = false;
    std::vector<PlacedWord> placedWords;
    std::vector<float> glyphStarts;
    float room = 0;
    int* unicodeText;
    int unicodeTextLen;
    unsigned int* cids;
    int cidCount;
    char* id;
    int codePointLength;
    zorLinkedList<_vmr_text_chunk>* textChunks;
    bool asciiTextChange;
    bool orgTextChange = false;
    unsigned short orgTextStored = 0;
    zorMappedRes* mappedFont;
    zorAFPFont* afpFont;
    unsigned char codedFontLocalId;
    int fontSubsetId = -1;
    char* codePageName;
    zorCodePage* lpdCodePage;
    unsigned char recordControlBytes = 0;
    float recordPointSize = 0;
    int currentFontHeight;
    int currentFontWidth;
    double fontSize;
    bool usesCustomEnc;
    bool glyphNamesExist;
    float variableSpaceIncrement;
    float interCharacterIncrement;
    int interCharIncrementDirection;
    bool underScore;
    bool overStrike;
    unsigned short overStrikeCharacter;
    unsigned short charRotation;
    double ctm[6];
    double textMatrix[6];
    double fontMatrix[6];
    double fontBBox[4];
    float hScaleFactor;
    float cellWidth;
    float cellHeight;
    unsigned short charAngle;
    CharacterDirection charDirection;
    CharacterPrecision charPrecision;
    bool gocaText;
};

#endif
