// The measured side of a font: one record per character, one per font, and
// the raster bitmap of a glyph. AFP fonts carry their values for each of the
// four character rotations; the records only store and look up.
//
// Per-orientation slots: every "4 x" value below is an array indexed by the
// orientation (0-3) with an unset value. Three rules hold unless a setter
// says otherwise:
//  1. Writing an orientation other than 0 also writes slot 0 while slot 0 is
//     still unset: the first rotation a font brings stands for rotation 0.
//  2. The value then goes into the orientation's own slot when it is 0-3.
//  3. Reading an orientation outside 0-3 reads slot 0.
#ifndef ZORFONTMETRICS_H
#define ZORFONTMETRICS_H

#include <cstdint>
#include <string>
#include <unordered_map>

// The four character rotations of an AFP font (FOCA X'0000', X'2D00',
// X'5A00', X'8700'); NONE is an unknown rotation or a free sequence entry.
enum ZOR_FONTLIB_ORIENTATION
{
    ZOR_FONTLIB_ORN_0 = 0,
    ZOR_FONTLIB_ORN_90 = 1,
    ZOR_FONTLIB_ORN_180 = 2,
    ZOR_FONTLIB_ORN_270 = 3,
    ZOR_FONTLIB_ORN_NONE = 4
};

// Unset values of the 16-bit metrics.
const int16_t ZOR_FONTLIB_UNSET_SIGNED = -32768;
const uint16_t ZOR_FONTLIB_UNSET_UNSIGNED = 0xFFFF;

// One value for each of the four rotations, with the slot rules above.
template <class T> class zorOrnSlots {
public:
    explicit zorOrnSlots(T unset) : unset(unset), slots{unset, unset, unset, unset} {}
    void set(int orientation, T value)
    {
        if (orientation != ZOR_FONTLIB_ORN_0 && slots[0] == unset)
            slots[0] = value;
        if (inRange(orientation))
            slots[orientation] = value;
    }
    // Rule 2 alone: flags and values that do not stand in for rotation 0.
    void setOwn(int orientation, T value)
    {
        if (inRange(orientation))
            slots[orientation] = value;
    }
    T get(int orientation) const { return slots[inRange(orientation) ? orientation : 0]; }
    static bool inRange(int orientation) { return orientation >= 0 && orientation <= 3; }

private:
    T unset;
    T slots[4];
};

// Root of all metric classes.
class zorMetrics {
public:
    virtual ~zorMetrics();
};

// One raster glyph: height rows of ceil(width / 8) bytes, most significant
// bit leftmost, 1 = ink.
class zorFontGlyph {
public:
    zorFontGlyph();
    virtual ~zorFontGlyph();
    zorFontGlyph(const zorFontGlyph&) = delete;
    zorFontGlyph& operator=(const zorFontGlyph&) = delete;

    void setName(const char* text);
    char* getName() const { return name; }
    void setWidth(uint16_t w) { width = w; }
    uint16_t getWidth() const { return width; }
    void setHeight(uint16_t h) { height = h; }
    uint16_t getHeight() const { return height; }
    void setDataLen(int32_t n) { dataLen = n; }
    int32_t getDataLen() const { return dataLen; }
    // Frees the old bitmap; copies len bytes when bytes are given (and sets
    // the length), else leaves no bitmap and the length as it was.
    void setData(const unsigned char* bytes, int32_t len);
    unsigned char* getData() const { return data; }

private:
    char* name;
    uint16_t width;
    uint16_t height;
    int32_t dataLen;
    unsigned char* data;
};

// One character of a font.
class zorCharMetrics : public zorMetrics {
public:
    zorCharMetrics();
    ~zorCharMetrics() override;
    zorCharMetrics(const zorCharMetrics&) = delete;
    zorCharMetrics& operator=(const zorCharMetrics&) = delete;

    // The glyph name (for AFP fonts the GCGID); copies, null clears.
    void setId(const char* text);
    char* getId() const { return id; }
    // Identifiers set so far in the process: the name index of the font
    // metrics is rebuilt when this moves.
    static uint64_t getIdChanges() { return idChanges; }
    void setAliasId(const char* text);
    char* getAliasId() const { return aliasId; }
    void setGlyphIndex(int32_t i) { glyphIndex = i; }
    int32_t getGlyphIndex() const { return glyphIndex; }
    // Borrowed from the font metrics' glyph array; never deleted here.
    void setFontGlyph(zorFontGlyph* g) { fontGlyph = g; }
    zorFontGlyph* getFontGlyph() const { return fontGlyph; }
    // Cell of the character in the font's glyph strip image.
    void setBMPIndex(int32_t i) { bmpIndex = i; }
    int32_t getBMPIndex() const { return bmpIndex; }

private:
    static uint64_t idChanges;
    char* id;
    char* aliasId;
    int32_t glyphIndex;
    zorFontGlyph* fontGlyph;
    int32_t bmpIndex;
};

// One character of an AFP font, in the font's metric units.
class zorAFPCharMetrics : public zorCharMetrics {
public:
    zorAFPCharMetrics();
    ~zorAFPCharMetrics() override;

    using zorCharMetrics::setId;
    // Rotation 0 replaces the identifier (null clears it); another rotation
    // only gives one to a character that has none.
    void setId(int orientation, const char* text);

    void setWidth(int orientation, uint16_t v) { width.set(orientation, v); }
    uint16_t getWidth(int orientation) const { return width.get(orientation); }
    void setAscender(int orientation, int16_t v) { ascender.set(orientation, v); }
    int16_t getAscender(int orientation) const { return ascender.get(orientation); }
    void setDescender(int orientation, int16_t v) { descender.set(orientation, v); }
    int16_t getDescender(int orientation) const { return descender.get(orientation); }
    void setASpace(int orientation, int16_t v) { aSpace.set(orientation, v); }
    int16_t getASpace(int orientation) const { return aSpace.get(orientation); }
    void setBSpace(int orientation, uint16_t v) { bSpace.set(orientation, v); }
    uint16_t getBSpace(int orientation) const { return bSpace.get(orientation); }
    void setCSpace(int orientation, int16_t v) { cSpace.set(orientation, v); }
    int16_t getCSpace(int orientation) const { return cSpace.get(orientation); }
    void setBaselineOffset(int orientation, int16_t v) { baselineOffset.set(orientation, v); }
    int16_t getBaselineOffset(int orientation) const { return baselineOffset.get(orientation); }

    void setPSName(const char* text);
    char* getPSName() const { return psName; }

private:
    zorOrnSlots<uint16_t> width;
    zorOrnSlots<int16_t> ascender;
    zorOrnSlots<int16_t> descender;
    zorOrnSlots<int16_t> aSpace;
    zorOrnSlots<uint16_t> bSpace;
    zorOrnSlots<int16_t> cSpace;
    zorOrnSlots<int16_t> baselineOffset;
    char* psName;
};

// Metrics of a whole font. Owns its character and glyph arrays (arrays made
// with new[], elements with new) and every non-null element in them.
class zorFontMetrics : public zorMetrics {
public:
    zorFontMetrics();
    ~zorFontMetrics() override;
    zorFontMetrics(const zorFontMetrics&) = delete;
    zorFontMetrics& operator=(const zorFontMetrics&) = delete;

    void setMaximumXBoundary(int32_t v) { maximumXBoundary = v; }
    int32_t getMaximumXBoundary() const { return maximumXBoundary; }
    void setMaximumYBoundary(int32_t v) { maximumYBoundary = v; }
    int32_t getMaximumYBoundary() const { return maximumYBoundary; }
    void setMinimumXBoundary(int32_t v) { minimumXBoundary = v; }
    int32_t getMinimumXBoundary() const { return minimumXBoundary; }
    void setMinimumYBoundary(int32_t v) { minimumYBoundary = v; }
    int32_t getMinimumYBoundary() const { return minimumYBoundary; }

    void setCapHeight(int orientation, int16_t v) { capHeight.set(orientation, v); }
    int16_t getCapHeight(int orientation) const { return capHeight.get(orientation); }
    void setXHeight(int orientation, int16_t v) { xHeight.set(orientation, v); }
    int16_t getXHeight(int orientation) const { return xHeight.get(orientation); }
    void setUnderscoreWidth(int orientation, int16_t v) { underscoreWidth.set(orientation, v); }
    int16_t getUnderscoreWidth(int orientation) const { return underscoreWidth.get(orientation); }
    void setUnderscorePosition(int orientation, int16_t v) { underscorePosition.set(orientation, v); }
    int16_t getUnderscorePosition(int orientation) const { return underscorePosition.get(orientation); }
    void setCharacterIncrement(int orientation, uint16_t v) { characterIncrement.set(orientation, v); }
    uint16_t getCharacterIncrement(int orientation) const { return characterIncrement.get(orientation); }
    // Flags stand for their own rotation only (no slot-0 rule).
    void setUniformCharIncrement(int orientation, bool b) { uniformCharIncrement.setOwn(orientation, b); }
    bool isUniformCharIncrement(int orientation) const { return uniformCharIncrement.get(orientation); }
    void setKern(int orientation, bool b) { kern.setOwn(orientation, b); }
    bool isKerned(int orientation) const { return kern.get(orientation); }

    // Replaces the characters (the old ones are deleted) and takes over
    // array; with a null array none are left.
    void setCharMetricsArr(zorCharMetrics** array, int32_t count);
    zorCharMetrics** getCharMetricsArr() const { return charMetricsArr; }
    void setCharMetricsCount(int32_t n);
    int32_t getCharMetricsCount() const { return charMetricsCount; }
    void setFontGlyphArr(zorFontGlyph** array, int32_t count);
    zorFontGlyph** getFontGlyphArr() const { return fontGlyphArr; }
    void setFontGlyphCount(int32_t n) { fontGlyphCount = n; }
    int32_t getFontGlyphCount() const { return fontGlyphCount; }

    // The first character whose identifier equals id (ignoring letter case
    // when asked), or null. Builders ask once per used code point and the
    // AFP parser once per name, so an index beside the array answers. It is dropped when the
    // array or its count is replaced or an identifier is set; while lookups
    // and identifier changes alternate, lookups scan the array instead, and
    // the index is made again at the second lookup in a row. Elements
    // written straight into the array are seen once the array is set again.
    zorCharMetrics* getCharMetrics(const char* id, bool ignoreCase = false);
    // The first character whose glyph index equals glyphIndex, or null.
    zorCharMetrics* getCharMetrics(int32_t glyphIndex) const;
    // The glyph at index, or null outside the array.
    zorFontGlyph* getFontGlyph(int32_t index) const;

    void deleteCharMetricArr();
    void deleteFontGlyphArr();

private:
    void dropCharIndex();

    int32_t maximumXBoundary;
    int32_t maximumYBoundary;
    int32_t minimumXBoundary;
    int32_t minimumYBoundary;
    zorOrnSlots<int16_t> capHeight;
    zorOrnSlots<int16_t> xHeight;
    zorOrnSlots<int16_t> underscoreWidth;
    zorOrnSlots<int16_t> underscorePosition;
    zorCharMetrics** charMetricsArr;
    int32_t charMetricsCount;
    zorFontGlyph** fontGlyphArr;
    int32_t fontGlyphCount;
    zorOrnSlots<uint16_t> characterIncrement;
    zorOrnSlots<bool> uniformCharIncrement;
    zorOrnSlots<bool> kern;

    // Identifier -> first array position holding it; valid while charIndexOk
    // and no identifier was set since indexedChanges.
    std::unordered_map<std::string, int32_t> charIndex;
    bool charIndexOk;
    bool charIndexFolded; // keyed by upper-cased identifiers
    uint64_t indexedChanges;
    uint64_t lookupChanges; // identifier count at the last lookup
};

// The orientation part of an AFP font (FOCA font orientation and index data).
class zorAFPFontMetrics : public zorFontMetrics {
public:
    zorAFPFontMetrics();
    ~zorAFPFontMetrics() override;

    void setOrientationCount(int32_t n) { orientationCount = n; }
    int32_t getOrientationCount() const { return orientationCount; }
    const ZOR_FONTLIB_ORIENTATION* getOrnSequence() const { return ornSequence; }
    // Appends while fewer than four orientations are held.
    void addOrnSequence(ZOR_FONTLIB_ORIENTATION orientation);
    bool isOrnExists(int orientation) const;

    void setMaxAscender(int orientation, int16_t v) { maxAscender.set(orientation, v); }
    int16_t getMaxAscender(int orientation) const { return maxAscender.get(orientation); }
    void setMaxDescender(int orientation, int16_t v) { maxDescender.set(orientation, v); }
    int16_t getMaxDescender(int orientation) const { return maxDescender.get(orientation); }
    // An unknown rotation changes nothing here, not even slot 0.
    void setMaxCharInc(int orientation, uint16_t v)
    {
        if (orientation != ZOR_FONTLIB_ORN_NONE)
            maxCharInc.set(orientation, v);
    }
    uint16_t getMaxCharInc(int orientation) const { return maxCharInc.get(orientation); }
    // 0: the font gives no space increment.
    void setSpaceCharacterIncrement(int orientation, uint16_t v) { spaceCharacterIncrement.set(orientation, v); }
    uint16_t getSpaceCharacterIncrement(int orientation) const { return spaceCharacterIncrement.get(orientation); }
    // Minimum A-space of the rotation.
    void setASpace(int orientation, int32_t v) { aSpace.set(orientation, v); }
    int32_t getASpace(int orientation) const { return aSpace.get(orientation); }
    void setUniformASpace(int orientation, bool b) { uniformASpace.setOwn(orientation, b); }
    bool isUniformASpace(int orientation) const { return uniformASpace.get(orientation); }

private:
    int32_t orientationCount;
    ZOR_FONTLIB_ORIENTATION ornSequence[4];
    zorOrnSlots<int16_t> maxAscender;
    zorOrnSlots<int16_t> maxDescender;
    zorOrnSlots<uint16_t> maxCharInc;
    zorOrnSlots<uint16_t> spaceCharacterIncrement;
    zorOrnSlots<int32_t> aSpace;
    zorOrnSlots<bool> uniformASpace;
};

#endif
