// The intermediate font model: the neutral description of a font that does
// not come from an AFP resource (above all the fonts of PDF input), shaped
// after the AFP font architecture. A FontResource owns its header, its glyph
// collection and its encoding tables; the AFP font it is given to owns it.
//
// Texts are owned copies: a setter replaces the held text (null empties it),
// a getter gives the characters or null.
#ifndef FONTRESOURCE_H
#define FONTRESOURCE_H

#include <cstdint>

#include "FontRotation.h"

class zorString;

namespace de {
namespace tovi {
namespace ips {

class GlyphCollection;
class EncodingCollection;
class EncodingTableResource;

// Kind of the source font; the same numbering as the AFP font's type. It
// also decides how the header looks up a width.
enum FONT_TYPE : int {
    FONT_TYPE_AFP_RASTER = 0,      // set on AFP fonts only
    FONT_TYPE_AFP_OUTLINE = 1,     // set on AFP fonts only
    FONT_TYPE_TYPE1 = 3,           // simple font, widths by character code
    FONT_TYPE_TYPE1C = 4,
    FONT_TYPE_TYPE3 = 5,
    FONT_TYPE_TRUETYPE = 6,        // simple font, widths by character code
    FONT_TYPE_CID = 8,             // composite font, widths by CID range
    FONT_TYPE_CID_TRUETYPE = 9,
    FONT_TYPE_CID_TYPE0 = 10,
    FONT_TYPE_CID_TYPE0C = 11,
    FONT_TYPE_CID_OT_TRUETYPE = 12,
    FONT_TYPE_CID_OT_TYPE0C = 13,
    FONT_TYPE_UNDETERMINED = 14
};

// One width: the advance of every code or CID from first to last (both
// included), for a font size of one point in units of the page resolution.
struct _WidthExcept {
    uint32_t first;
    uint32_t last;
    double width;
};

class FontHeader {
public:
    FontHeader();
    ~FontHeader();
    FontHeader(const FontHeader&) = delete;
    FontHeader& operator=(const FontHeader&) = delete;

    void setName(const char* text);
    char* getName() const;
    void setAliasName(const char* text);
    char* getAliasName() const;
    void setFontType(FONT_TYPE t) { fontType = t; }
    FONT_TYPE getFontType() const { return fontType; }
    void setFGID(uint16_t v) { fgid = v; }
    uint16_t getFGID() const { return fgid; }
    void setFontTypeFaceName(const char* text);
    char* getFontTypeFaceName() const;
    void setHeight(int32_t v) { height = v; }
    int32_t getHeight() const { return height; }
    void setWidth(int32_t v) { width = v; }
    int32_t getWidth() const { return width; }
    void setItalic(bool b) { italic = b; }
    bool isItalic() const { return italic; }
    void setBold(bool b) { bold = b; }
    bool isBold() const { return bold; }
    void setLight(bool b) { light = b; }
    bool isLight() const { return light; }
    void setUnderLine(bool b) { underLine = b; }
    bool isUnderLine() const { return underLine; }
    void setHollow(bool b) { hollow = b; }
    bool isHollow() const { return hollow; }
    void setStrikeOver(bool b) { strikeOver = b; }
    bool isStrikeOver() const { return strikeOver; }
    void setUniformCharIncrement(bool b) { uniformCharIncrement = b; }
    bool isUniformCharIncrement() const { return uniformCharIncrement; }
    void setShapeResolution(int32_t v) { shapeResolution = v; }
    int32_t getShapeResolution() const { return shapeResolution; }
    void setMetricResolution(int32_t v) { metricResolution = v; }
    int32_t getMetricResolution() const { return metricResolution; }
    void setSpaceCharId(const char* text);
    char* getSpaceCharId() const;
    void setDefCharId(const char* text);
    char* getDefCharId() const;
    void setBrkCharId(const char* text);
    char* getBrkCharId() const;
    void setFigureSpaceIncrement(int32_t v) { figureSpaceIncrement = v; }
    int32_t getFigureSpaceIncrement() const { return figureSpaceIncrement; }
    void setMICRPrint(bool b) { micrPrint = b; }
    bool isMICRPrint() const { return micrPrint; }
    void setExtensionFont(bool b) { extensionFont = b; }
    bool isExtensionFont() const { return extensionFont; }
    void setKerning(bool b) { kerning = b; }
    bool isKerning() const { return kerning; }
    void setUniformASpace(bool b) { uniformASpace = b; }
    bool isUniformASpace() const { return uniformASpace; }
    void setUniformBaselineOffset(bool b) { uniformBaselineOffset = b; }
    bool isUniformBaselineOffset() const { return uniformBaselineOffset; }
    void setStrikeOverChar(char c) { strikeOverChar = c; }
    char getStrikeOverChar() const { return strikeOverChar; }
    void setCharRotation(uint16_t v) { charRotation = v; }
    uint16_t getCharRotation() const { return charRotation; }

    // Per-rotation metrics: see RotationMetric for the rotation-0 fallback.
    void setMaxAscender(ORIENTATION r, int32_t v) { maxAscender.set(r, v); }
    int32_t getMaxAscender(ORIENTATION r) const { return maxAscender.get(r); }
    void setMaxDescender(ORIENTATION r, int32_t v) { maxDescender.set(r, v); }
    int32_t getMaxDescender(ORIENTATION r) const { return maxDescender.get(r); }
    void setMaxCharInc(ORIENTATION r, int32_t v) { maxCharInc.set(r, v); }
    int32_t getMaxCharInc(ORIENTATION r) const { return maxCharInc.get(r); }

    void setAvgWidth(int32_t v) { avgWidth = v; }
    int32_t getAvgWidth() const { return avgWidth; }
    void setMaximumXBoundary(int32_t v) { maximumXBoundary = v; }
    int32_t getMaximumXBoundary() const { return maximumXBoundary; }
    void setMaximumYBoundary(int32_t v) { maximumYBoundary = v; }
    int32_t getMaximumYBoundary() const { return maximumYBoundary; }
    void setMinimumXBoundary(int32_t v) { minimumXBoundary = v; }
    int32_t getMinimumXBoundary() const { return minimumXBoundary; }
    void setMinimumYBoundary(int32_t v) { minimumYBoundary = v; }
    int32_t getMinimumYBoundary() const { return minimumYBoundary; }

    void setCapHeight(ORIENTATION r, int32_t v) { capHeight.set(r, v); }
    int32_t getCapHeight(ORIENTATION r) const { return capHeight.get(r); }
    void setXHeight(ORIENTATION r, int32_t v) { xHeight.set(r, v); }
    int32_t getXHeight(ORIENTATION r) const { return xHeight.get(r); }
    void setUnderscoreWidth(ORIENTATION r, int32_t v) { underscoreWidth.set(r, v); }
    int32_t getUnderscoreWidth(ORIENTATION r) const { return underscoreWidth.get(r); }
    void setUnderscorePosition(ORIENTATION r, int32_t v) { underscorePosition.set(r, v); }
    int32_t getUnderscorePosition(ORIENTATION r) const { return underscorePosition.get(r); }

    void setIntleading(uint16_t v) { intLeading = v; }
    uint16_t getIntleading() const { return intLeading; }
    void setExtleading(uint16_t v) { extLeading = v; }
    uint16_t getExtleading() const { return extLeading; }

    // Width exceptions. Simple fonts (types 3 and 6): an array indexed by
    // character code, null where a code has no width. Composite fonts (type
    // 8): one entry per range, sorted by first, ranges apart, no nulls.
    // The header takes over the array (new[]) and its entries (new), and
    // frees the array it held before.
    void setWidthExcept(_WidthExcept** entries, int count);
    _WidthExcept** getWidthExcept() const { return widthExcept; }
    void setWidthExceptCount(int n) { widthExceptCount = n; }
    int getWidthExceptCount() const { return widthExceptCount; }
    void deleteWidthExcept();

    // The width of a code or CID by the font type: by code for types 3 and
    // 6 (-1.0 for a code without width), by range for type 8; 0.0 when no
    // lookup is possible.
    double getWidthExcept(int id) const;
    double getWidthExceptAt(int id) const;
    double getWidthExceptByBSearch(int id) const;

    // True when the source font supplied its own width array.
    void setWidthArrayExists(bool b) { widthArrayExists = b; }
    bool isWidthArrayExists() const { return widthArrayExists; }
    // True when the source font has a descriptor of its own: viewers draw
    // a font without one that they stand in for narrower where its widths
    // are far narrower than their stand-in's.
    void setDescribed(bool b) { described = b; }
    bool isDescribed() const { return described; }

private:
    void initInstance();

    zorString* name;
    zorString* aliasName;
    FONT_TYPE fontType;
    uint16_t fgid;
    zorString* fontTypeFaceName;
    int32_t height;
    int32_t width;
    bool italic;
    bool bold;
    bool light;
    bool underLine;
    bool hollow;
    bool strikeOver;
    bool uniformCharIncrement;
    int32_t shapeResolution;
    int32_t metricResolution;
    zorString* spaceCharId;
    zorString* defCharId;
    zorString* brkCharId;
    int32_t figureSpaceIncrement;
    bool micrPrint;
    bool extensionFont;
    bool kerning;
    bool uniformASpace;
    bool uniformBaselineOffset;
    char strikeOverChar;
    uint16_t charRotation;
    RotationMetric maxAscender;
    RotationMetric maxDescender;
    RotationMetric maxCharInc;
    int32_t avgWidth;
    int32_t maximumXBoundary;
    int32_t maximumYBoundary;
    int32_t minimumXBoundary;
    int32_t minimumYBoundary;
    RotationMetric capHeight;
    RotationMetric xHeight;
    RotationMetric underscoreWidth;
    RotationMetric underscorePosition;
    uint16_t intLeading;
    uint16_t extLeading;
    _WidthExcept** widthExcept;
    int widthExceptCount;
    bool widthArrayExists;
    bool described;
};

class FontResource {
public:
    FontResource();
    ~FontResource();
    FontResource(const FontResource&) = delete;
    FontResource& operator=(const FontResource&) = delete;

    // Each owned; setting deletes the object held before.
    void setHeader(FontHeader* h);
    FontHeader* getHeader() const { return header; }
    void setGlyphCollection(GlyphCollection* c);
    GlyphCollection* getGlyphCollection() const { return glyphCollection; }
    void setEncodingCollection(EncodingCollection* c);
    EncodingCollection* getEncodingCollection() const { return encodingCollection; }

    // Appends a table (owned from then on); null is ignored.
    void addEncodingTableResource(EncodingTableResource* table);
    // Iteration through the encoding collection's one cursor; null without
    // tables.
    EncodingTableResource* getFirstEncodingTableResource();
    EncodingTableResource* getNextEncodingTableResource();

private:
    void initInstance();

    FontHeader* header;
    GlyphCollection* glyphCollection;
    EncodingCollection* encodingCollection;
};

} // namespace ips
} // namespace tovi
} // namespace de

#endif
