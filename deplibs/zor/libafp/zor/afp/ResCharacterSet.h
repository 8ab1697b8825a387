// zor::afp::ResCharacterSet: an AFP font character set resource as it is
// built: descriptor, control, the orientation and position groups of each
// rotation, the index entries of each rotation and the raster patterns.
// Finalizing lays out Begin Font, Font Descriptor, Font Control, Font
// Patterns Map, Font Orientation, Font Position, the Font Index fields (0,
// 90, 180 and 270 degrees), the Font Patterns fields and End Font, which
// the resource's write then writes.
#ifndef ZOR_AFP_RESCHARACTERSET_H
#define ZOR_AFP_RESCHARACTERSET_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "FontColorTriplets.h"
#include "FontFields.h"
#include "Resource.h"

namespace zor {
namespace afp {

// One glyph's metrics in one rotation, in the font's metric units. The
// identifier is borrowed; the character set keeps its own copy.
struct _CharacterDetails {
    const char* gcgid;
    int16_t aSpace;
    uint16_t bSpace;
    int16_t cSpace;
    uint16_t charIncrement;
    int16_t ascender;
    int16_t descender;
    int16_t baselineOffset;
};

// The Font Descriptor field: 88 bytes, then the family and typeface name
// triplets.
class FontDescriptor : public StructuredField {
public:
    enum WeightClass : unsigned char {
        WEIGHT_ULTRALIGHT = 1,
        WEIGHT_EXTRALIGHT = 2,
        WEIGHT_LIGHT = 3,
        WEIGHT_SEMILIGHT = 4,
        WEIGHT_MEDIUM = 5,
        WEIGHT_SEMIBOLD = 6,
        WEIGHT_BOLD = 7,
        WEIGHT_EXTRABOLD = 8,
        WEIGHT_ULTRABOLD = 9
    };
    enum WidthClass : unsigned char {
        WIDTH_ULTRACONDENSED = 1,
        WIDTH_EXTRACONDENSED = 2,
        WIDTH_CONDENSED = 3,
        WIDTH_SEMICONDENSED = 4,
        WIDTH_MEDIUM = 5,
        WIDTH_SEMIEXPANDED = 6,
        WIDTH_EXPANDED = 7,
        WIDTH_EXTRAEXPANDED = 8,
        WIDTH_ULTRAEXPANDED = 9
    };

    std::string typefaceDescription; // at most 32 characters
    WeightClass weightClass = WEIGHT_MEDIUM;
    WidthClass widthClass = WIDTH_MEDIUM;
    unsigned short maxVerticalSize = 0;
    unsigned short nominalVerticalSize = 0;
    unsigned short minVerticalSize = 0;
    unsigned short maxHorizontalSize = 0;
    unsigned short nominalHorizontalSize = 0;
    unsigned short minHorizontalSize = 0;
    unsigned char designGeneralClass = 0;
    unsigned char designSubclass = 0;
    unsigned char designSpecificGroup = 0;
    unsigned short fontDesignFlags = 0;
    unsigned short gcsgid = 0;
    unsigned short fgid = 0;
    bool hasFamilyName = false; // a fully qualified name triplet of type 7
    std::string familyName;
    bool hasTypefaceName = false; // a fully qualified name triplet of type 8
    std::string typefaceName;

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    bool attached = false;
};

// The Font Control field: 36 bytes, then an extension font triplet when
// the extension is not 0.
class FontControl : public StructuredField {
public:
    // X'00': fixed metrics in units per ten inches; X'02': relative metrics.
    enum MetricsUnitBase : unsigned char {
        UNIT_BASE_TEN_INCHES = 0,
        UNIT_BASE_RELATIVE = 2
    };
    enum PatternDataAlign : unsigned char {
        ALIGN_1_BYTE = 0,
        ALIGN_4_BYTE = 2,
        ALIGN_8_BYTE = 3
    };
    // Font use flag: every character box has the same size.
    enum { USE_UNIFORM_CHAR_BOX = 0x02 };

    FontControl(unsigned char flags, int xUnits, int yUnits, MetricsUnitBase xUnitBase,
                MetricsUnitBase yUnitBase, unsigned short maxBoxWidth, unsigned short maxBoxHeight,
                PatternDataAlign alignment, unsigned short extension, int xShapeResolution,
                int yShapeResolution);

    unsigned char getFontUseFlags() const { return fontUseFlags; }
    void setFontUseFlags(unsigned char flags) { fontUseFlags = flags; }
    unsigned short getMaxCharBoxWidth() const { return maxBoxWidth; }
    void setMaxCharBoxWidth(unsigned short w) { maxBoxWidth = w; }
    unsigned short getMaxCharBoxHeight() const { return maxBoxHeight; }
    void setMaxCharBoxHeight(unsigned short h) { maxBoxHeight = h; }
    // As given; the field carries ten times these (units per ten inches).
    int getXUnitsPerUnitBase() const { return xUnits; }
    int getYUnitsPerUnitBase() const { return yUnits; }
    MetricsUnitBase getXUnitBase() const { return xUnitBase; }
    MetricsUnitBase getYUnitBase() const { return yUnitBase; }
    PatternDataAlign getPatternDataAlignment() const { return alignment; }
    // Not 0: an extension triplet is written.
    unsigned short getExtension() const { return extension; }
    int getXShapeResolution() const { return xShapeResolution; }
    int getYShapeResolution() const { return yShapeResolution; }
    // Set when the character set lays its fields out.
    void setFNIRGLen(unsigned char value) { fniGroupLength = value; }
    void setFNMRGLen(unsigned char value) { fnmGroupLength = value; }
    // The bytes of all patterns; the field keeps the low 24 bits.
    void setRasPatternDataCount(int64_t value) { patternDataCount = value; }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char fniGroupLength = 0;
    unsigned char fnmGroupLength = 0;
    int64_t patternDataCount = 0;
    bool attached = false;
    unsigned char fontUseFlags;
    int xUnits;
    int yUnits;
    MetricsUnitBase xUnitBase;
    MetricsUnitBase yUnitBase;
    unsigned short maxBoxWidth;
    unsigned short maxBoxHeight;
    PatternDataAlign alignment;
    unsigned short extension;
    int xShapeResolution;
    int yShapeResolution;
};

// One Font Orientation repeating group.
struct FNORepeatingGroup {
    enum CharacterRotation : unsigned short {
        ROTATION_0 = 0x0000,
        ROTATION_90 = 0x2D00,
        ROTATION_180 = 0x5A00,
        ROTATION_270 = 0x8700
    };

    unsigned short maxBaselineOffset;
    unsigned short maxCharIncrement;
    unsigned short spaceCharIncrement;
    unsigned short maxBaselineExtent;
    unsigned char orientationFlags;
    unsigned short emSpaceIncrement;
    unsigned short figureSpaceIncrement;
    unsigned short nominalCharIncrement;
    unsigned short defaultBaselineIncrement;
    unsigned short minASpace;
    CharacterRotation rotation;
};

// One Font Position repeating group.
struct FNPRepeatingGroup {
    typedef FNORepeatingGroup::CharacterRotation CharacterRotation;

    unsigned short xHeight;
    unsigned short capMHeight;
    unsigned short maxAscender;
    unsigned short maxDescender;
    unsigned short underscoreWidth;
    unsigned short underscorePosition;
    CharacterRotation rotation;
};

// One Font Index entry: the metrics of one rotation and the pattern (Font
// Patterns Map entry) it points at.
struct FNIEntry {
    std::string gcgid;
    _CharacterDetails details; // details.gcgid points into gcgid
    size_t patternIndex;
};

// One raster pattern: height rows of ceil(width / 8) bytes.
struct FontPattern {
    unsigned short width;
    unsigned short height;
    std::vector<unsigned char> data;
};

class ResCharacterSet : public Resource {
public:
    // fontType 2: a raster character set, each index entry with its own
    // pattern map entry.
    ResCharacterSet(const char* name, unsigned short fontType);
    ~ResCharacterSet() override;

    // Opens the resource with its Begin Font field; the resource's write
    // finalises it.
    int initialize() override;
    // Lays the fields out in the content list, once.
    int finalize() override;

    // The triplets of the Begin Font field; nothing before initialize.
    void setTimeStamp(const long* time, LDTSTriplet::TimeStampType type);
    void setResourceManagementInfo(RMTTriplet::ResClassFlag flag);
    void setFontResourceManagementInfo(int engChange, unsigned char thouHund, unsigned short tenUnit,
                                       int dayOfYear, unsigned short hour, unsigned short minute,
                                       unsigned short second, unsigned short hundredths);
    void setOriginIdentifier(const char* host, const char* media, const char* dataSet,
                             OOITriplet::FormatQualifier qualifier);

    // The eight-character identifier of a glyph name into a buffer of at
    // least nine bytes: a name of 8 or more characters by its first 8; a
    // shorter one right-aligned after a class digit (3 upper- and
    // lower-case letters, 2 upper-case only, 1 lower-case only, 0 none) and
    // the digit 0 in between. A null or empty name leaves the buffer as it
    // is.
    static void fillGlyphNameForGCGIDValidity(const char* glyphName, char* gcgid);

    unsigned short getFontType() const { return fontType; }

    // Creates or replaces the descriptor; a null family or typeface name
    // adds no name triplet.
    void addFontDescriptor(const char* typefaceDescription, FontDescriptor::WeightClass weightClass,
                           FontDescriptor::WidthClass widthClass, unsigned short maxVerticalSize,
                           unsigned short nominalVerticalSize, unsigned short minVerticalSize,
                           unsigned short maxHorizontalSize, unsigned short nominalHorizontalSize,
                           unsigned short minHorizontalSize, unsigned char designGeneralClass,
                           unsigned char designSubclass, unsigned char designSpecificGroup,
                           unsigned short fontDesignFlags, unsigned short gcsgid,
                           unsigned short fgid, const char* familyName, const char* typefaceName);
    const FontDescriptor* getFontDescriptor() const { return descriptor.get(); }

    // Creates or replaces the control; flags are its first font use flags.
    void addFontControl(unsigned char flags, int xUnits, int yUnits,
                        FontControl::MetricsUnitBase xUnitBase,
                        FontControl::MetricsUnitBase yUnitBase, unsigned short maxBoxWidth,
                        unsigned short maxBoxHeight, FontControl::PatternDataAlign alignment,
                        unsigned short extension, int xShapeResolution, int yShapeResolution);
    // Null before addFontControl.
    FontControl* getFontControl() const { return control.get(); }

    // A later group for a rotation replaces the earlier one.
    void addFontOrientation(unsigned short maxBaselineOffset, unsigned short maxCharIncrement,
                            unsigned short spaceCharIncrement, unsigned short maxBaselineExtent,
                            unsigned char orientationFlags, unsigned short emSpaceIncrement,
                            unsigned short figureSpaceIncrement,
                            unsigned short nominalCharIncrement,
                            unsigned short defaultBaselineIncrement, unsigned short minASpace,
                            FNORepeatingGroup::CharacterRotation rotation);
    const std::vector<FNORepeatingGroup>& getFontOrientations() const { return orientations; }

    // A later group for a rotation replaces the earlier one.
    void addFontPosition(unsigned short xHeight, unsigned short capMHeight,
                         unsigned short maxAscender, unsigned short maxDescender,
                         unsigned short underscoreWidth, unsigned short underscorePosition,
                         FNPRepeatingGroup::CharacterRotation rotation);
    const std::vector<FNPRepeatingGroup>& getFontPositions() const { return positions; }

    // One glyph: an index entry for each rotation whose details are given,
    // and one pattern of patternLength bytes (copied). A glyph whose
    // pattern is missing, or could not fit one Font Patterns field, is
    // refused with a warning and adds nothing: the pattern map offsets of
    // every later glyph depend on it.
    void addGlyph(const _CharacterDetails* rotation0, const _CharacterDetails* rotation90,
                  const _CharacterDetails* rotation180, const _CharacterDetails* rotation270,
                  const unsigned char* patternData, unsigned short patternLength,
                  unsigned short width, unsigned short height);
    // rotation: 0 to 3 for 0, 90, 180 and 270 degrees; another value gives
    // the entries of 0 degrees.
    const std::deque<FNIEntry>& getFontIndex(int rotation) const;
    const std::vector<FontPattern>& getPatterns() const { return patterns; }

private:
    unsigned short fontType;
    Held<BeginFont> beginFont;
    Held<FontDescriptor> descriptor;
    Held<FontControl> control;
    bool laidOut = false;
    std::vector<FNORepeatingGroup> orientations;
    std::vector<FNPRepeatingGroup> positions;
    // A deque keeps each entry in place, so details.gcgid stays valid.
    std::deque<FNIEntry> index[4];
    std::vector<FontPattern> patterns;
};

} // namespace afp
} // namespace zor

#endif
