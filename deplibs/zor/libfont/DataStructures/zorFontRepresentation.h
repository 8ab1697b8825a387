// zorFontRepresentation: the base of every font representation (AFP fonts,
// TrueType and OpenType fonts, Type 1 fonts, PDF Type 3 fonts, fonts of PDF
// input, AFP character sets built for AFP output). It carries what all
// outputs ask of a font: names, style flags, size and resolutions, the font
// metrics, the used range of code points with their widths, the raw font
// program, and the glyph strip image of the raster output. Representations
// are registered with the registry by unique id and found again by the
// outputs.
#ifndef ZORFONTREPRESENTATION_H
#define ZORFONTREPRESENTATION_H

#include <cstddef>
#include <cstdint>

#include "zorRepresentation.h"

class zorFontMetrics;
class zorImageHandle;
class zorImageMaker;
class zorLogStream;

// Room for a styled name: a base name of at most 511 bytes, "-" and a suffix
// of at most 255 bytes, and the terminating zero.
const size_t ZOR_STYLED_NAME_SIZE = 768;

class zorFontRepresentation : public zorRepresentation {
public:
    zorFontRepresentation();
    ~zorFontRepresentation() override;
    zorFontRepresentation(const zorFontRepresentation&) = delete;
    zorFontRepresentation& operator=(const zorFontRepresentation&) = delete;

    // Owned; the old metrics are deleted.
    void setFontMetrics(zorFontMetrics* metrics);
    zorFontMetrics* getFontMetrics() const { return fontMetrics; }

    // Texts: setters keep a copy (null clears), getters return it or null.
    // The registry compares unique ids ignoring case.
    void setUniqueId(const char* id);
    char* getUniqueId() const { return uniqueId; }
    void setName(const char* text);
    virtual char* getName();
    void setSpaceCharGCGID(const char* text);
    char* getSpaceCharGCGID() const { return spaceCharGCGID; }
    void setDefCharGCGID(const char* text);
    char* getDefCharGCGID() const { return defCharGCGID; }
    void setFontTypeFaceName(const char* text);
    char* getFontTypeFaceName() const { return fontTypeFaceName; }

    // The used range of code points; -1 while unset.
    void setFirstUsedChar(int32_t c) { firstUsedChar = c; }
    int32_t getFirstUsedChar() const { return firstUsedChar; }
    void setLastUsedChar(int32_t c) { lastUsedChar = c; }
    int32_t getLastUsedChar() const { return lastUsedChar; }
    // Glyph name of each code point of the used range; borrowed.
    void setUsedCharIdArray(char** ids) { usedCharIdArray = ids; }
    char** getUsedCharIdArray() const { return usedCharIdArray; }
    void setUsedCharCount(int32_t n) { usedCharCount = n; }
    int32_t getUsedCharCount() const { return usedCharCount; }
    // Width of each code point from the first to the last used one; owned
    // (new[]), the old array is freed.
    void setUsedCharWidthArray(int16_t* widths);
    int16_t* getUsedCharWidthArray() const { return usedCharWidthArray; }
    // A new array (delete[] by the caller) of the widths of first..last, or
    // null when the range is empty or leaves the used range.
    virtual int16_t* getWidthArray(int32_t first, int32_t last);

    void setSpaceCharCodePoint(int32_t c) { spaceCharCodePoint = c; }
    int32_t getSpaceCharCodePoint() const { return spaceCharCodePoint; }

    void setUniformCharIncrement(bool b) { uniformCharIncrement = b; }
    bool isUniformCharIncrement() const { return uniformCharIncrement; }
    // Every glyph name is exactly 8 characters (GCGID form).
    void setUniform8CharGlyphName(bool b) { uniform8CharGlyphName = b; }
    bool isUniform8CharGlyphName() const { return uniform8CharGlyphName; }

    void setItalic(bool b) { italic = b; }
    bool isItalic() const { return italic; }
    void setBold(bool b) { bold = b; }
    bool isBold() const { return bold; }
    void setLight(bool b) { light = b; }
    bool isLight() const { return light; }
    void setFixedPitch(bool b) { fixedPitch = b; }
    bool isFixedPitch() const { return fixedPitch; }
    void setUnderLine(bool b) { underLine = b; }
    bool isUnderLine() const { return underLine; }
    void setHollow(bool b) { hollow = b; }
    bool isHollow() const { return hollow; }
    void setStrikeOver(bool b) { strikeOver = b; }
    bool isStrikeOver() const { return strikeOver; }

    // The font program (Type 1 PFB data of an outline AFP font). setData
    // frees the old bytes; with bytes and a length it copies them (copy) or
    // takes over the caller's new[] buffer. addData appends a copy.
    void setData(unsigned char* bytes, uint64_t len, bool copy);
    void addData(const unsigned char* bytes, uint64_t len);
    unsigned char* getData() const { return data; }
    void setDataLen(uint64_t n) { dataLen = n; }
    uint64_t getDataLen() const { return dataLen; }

    // Pel and metric resolutions per inch (1000: relative metrics).
    void setFontResolution(int32_t r) { fontResolution = r; }
    int32_t getFontResolution() const { return fontResolution; }
    void setMetricResolution(int32_t r) { metricResolution = r; }
    int32_t getMetricResolution() const { return metricResolution; }
    void setShapeResolution(int32_t r) { shapeResolution = r; }
    int32_t getShapeResolution() const { return shapeResolution; }
    // Font size in tenths of a point; -1 while unset.
    void setHeight(int32_t h) { height = h; }
    int32_t getHeight() const { return height; }
    void setWidth(int32_t w) { width = w; }
    int32_t getWidth() const { return width; }

    // The base name with blanks turned into "-", then "-" and the style words
    // the base name does not already hold ("Bold", "Italic", "Underline",
    // "StrikeOver", "Hollow"), into out (outSize bytes, cut to fit; a room of
    // ZOR_STYLED_NAME_SIZE holds every styled name); returns out.
    virtual char* getNameWithStyle(char* out, size_t outSize);
    // Only the Type 1 file representations write themselves: -1 here.
    virtual int writeToFile(const char* path);

    // The glyph strip image: owned; a handle already held is not deleted.
    void setImageHandle(zorImageHandle* handle) { imageHandle = handle; }
    zorImageHandle* getImageHandle() const { return imageHandle; }
    // Draws every raster glyph side by side through drawing: character i in
    // cell i, each cell the maximum X boundary (rounded up to 32 pels) wide
    // and the maximum Y boundary high, ink black on transparent white. Once
    // only. A strip beyond what the drawing library holds is not built (a
    // warning line in log). With devTest the packed bitmap is also written to
    // tempPath followed by the font name (reduced to a plain file name) and
    // ".dib".
    void createBMP(zorImageMaker* drawing, zorLogStream* log = nullptr, bool devTest = false,
                   const char* tempPath = nullptr);

protected:
    // Formats base name and style suffix as getNameWithStyle describes.
    char* styledName(const char* base, char* out, size_t outSize);

private:
    zorFontMetrics* fontMetrics;
    char* uniqueId;
    char* name;
    int32_t firstUsedChar;
    int32_t lastUsedChar;
    char** usedCharIdArray;
    int32_t usedCharCount;
    int16_t* usedCharWidthArray;
    int32_t spaceCharCodePoint;
    char* spaceCharGCGID;
    char* defCharGCGID;
    bool uniformCharIncrement;
    bool uniform8CharGlyphName;
    char* fontTypeFaceName;
    bool italic;
    bool bold;
    bool light;
    bool fixedPitch;
    unsigned char* data;
    uint64_t dataLen;
    bool underLine;
    bool hollow;
    bool strikeOver;
    int32_t fontResolution;
    int32_t metricResolution;
    int32_t shapeResolution;
    int32_t height;
    int32_t width;
    zorImageHandle* imageHandle;
};

#endif
