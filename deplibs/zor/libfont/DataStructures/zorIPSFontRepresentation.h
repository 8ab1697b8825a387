// zorIPSFontRepresentation: a font representation with the attributes of the
// AFP font architecture (FOCA): character set and AFP font names, FGID,
// weight and width classes, nominal sizes, pattern technology, MICR, kerning
// and uniform-metric flags. zorAFPFontRepresentation is what the AFP
// character set parser builds (with the data of a double-byte CID-keyed font
// when it is one); zorPDFFontRepresentation stands for a font met in PDF
// input. A caller holding a zorRepresentation treats it as one of these when
// getType gives ZOR_REP_AFP or ZOR_REP_PDF.
#ifndef ZORIPSFONTREPRESENTATION_H
#define ZORIPSFONTREPRESENTATION_H

#include <cstdint>

#include "zorFontRepresentation.h"

class zorIPSFontRepresentation : public zorFontRepresentation {
public:
    // FOCA pattern technology identifiers by which the outputs choose their
    // font handling.
    enum { PATTECH_RASTER = 5, PATTECH_CID_OUTLINE = 30, PATTECH_OUTLINE = 31 };

    zorIPSFontRepresentation();
    ~zorIPSFontRepresentation() override;

    // The representation's own name (the character set name the parser reads
    // under), apart from the base class's name.
    void setName(const char* text);
    char* getName() override;
    char* getNameWithStyle(char* out, size_t outSize) override;

    // Texts: setters keep a copy (null clears), getters return it or null.
    void setAliasName(const char* text);
    char* getAliasName() const { return aliasName; }
    // An empty text leaves no name.
    void setCharacterSetName(const char* text);
    char* getCharacterSetName() const { return characterSetName; }
    void setFGIDName(const char* text);
    char* getFGIDName() const { return FGIDName; }
    void setAfpFontName(const char* text);
    char* getAfpFontName() const { return afpFontName; }
    void setStyle(const char* text);
    char* getStyle() const { return style; }
    void setAFPTypeFaceName(const char* text);
    char* getAFPTypeFaceName() const { return AFPTypeFaceName; }
    void setFontWeight(const char* text);
    char* getFontWeight() const { return fontWeight; }
    void setFontWidth(const char* text);
    char* getFontWidth() const { return fontWidth; }

    // The weight class sets the flag (BOLD, SEMIBOLD, EXTRABOLD, ULTRABOLD
    // resp. LIGHT, SEMILIGHT, EXTRALIGHT, ULTRALIGHT, any case) or clears it;
    // a null text changes nothing.
    using zorFontRepresentation::setBold;
    using zorFontRepresentation::setLight;
    void setBold(const char* weight);
    void setLight(const char* weight);

    void setFigureSpaceIncrement(int32_t v) { figureSpaceIncrement = v; }
    int32_t getFigureSpaceIncrement() const { return figureSpaceIncrement; }
    void setUnderScorePosition(int16_t v) { underScorePosition = v; }
    int16_t getUnderScorePosition() const { return underScorePosition; }
    void setFontGlobalId(uint16_t v) { fontGlobalId = v; }
    uint16_t getFontGlobalId() const { return fontGlobalId; }
    // Tenths of a point.
    void setNominalVerticalSize(int16_t v) { nominalVerticalSize = v; }
    int16_t getNominalVerticalSize() const { return nominalVerticalSize; }
    void setNominalHorizontalSize(int16_t v) { nominalHorizontalSize = v; }
    int16_t getNominalHorizontalSize() const { return nominalHorizontalSize; }
    void setMICRPrint(bool b) { MICRPrint = b; }
    bool isMICRPrint() const { return MICRPrint; }
    void setExtensionFont(bool b) { extensionFont = b; }
    bool isExtensionFont() const { return extensionFont; }
    void setUniformCharBox(bool b) { uniformCharBox = b; }
    bool isUniformCharBox() const { return uniformCharBox; }
    void setKerning(bool b) { kerning = b; }
    bool isKerning() const { return kerning; }
    void setUniformASpace(bool b) { uniformASpace = b; }
    bool isUniformASpace() const { return uniformASpace; }
    void setUniformBaselineOffset(bool b) { uniformBaselineOffset = b; }
    bool isUniformBaselineOffset() const { return uniformBaselineOffset; }
    // Metrics relative to an em of 1000 units rather than absolute.
    void setRelativeMetricUnitBase(bool b) { relativeMetricUnitBase = b; }
    bool isRelativeMetricUnitBase() const { return relativeMetricUnitBase; }
    void setOutlineFont(bool b) { outlineFont = b; }
    bool isOutlineFont() const { return outlineFont; }
    void setStrikeOverChar(int8_t c) { strikeOverChar = c; }
    int8_t getStrikeOverChar() const { return strikeOverChar; }
    // Degrees: 0, 90, 180, 270.
    void setCharRotation(uint16_t r) { charRotation = r; }
    uint16_t getCharRotation() const { return charRotation; }
    void setPatTechId(uint8_t id) { patTechId = id; }
    uint8_t getPatTechId() const { return patTechId; }

    // Family, style, weight and size from the fixed positions of an AFP
    // character set or coded font name; a name that does not follow them
    // sets nothing.
    static void fillAttrUsingName(zorIPSFontRepresentation* rep, const char* name);

private:
    char* ipsName;
    char* aliasName;
    char* characterSetName;
    char* FGIDName;
    char* afpFontName;
    char* style;
    char* AFPTypeFaceName;
    char* fontWeight;
    char* fontWidth;
    int32_t figureSpaceIncrement;
    int16_t underScorePosition;
    uint16_t fontGlobalId;
    int16_t nominalVerticalSize;
    int16_t nominalHorizontalSize;
    bool MICRPrint;
    bool extensionFont;
    bool uniformCharBox;
    bool kerning;
    bool uniformASpace;
    bool uniformBaselineOffset;
    bool relativeMetricUnitBase;
    bool outlineFont;
    int8_t strikeOverChar;
    uint16_t charRotation;
    uint8_t patTechId;
};

// A font met in PDF input.
class zorPDFFontRepresentation : public zorIPSFontRepresentation {
public:
    ZOR_REP_TYPE getType() override { return ZOR_REP_PDF; }
};

#endif
