#include "ResCharacterSet.h"

namespace zor {
namespace afp {

FontControl::FontControl(unsigned char flags, int xUnits, int yUnits, MetricsUnitBase xUnitBase,
                         MetricsUnitBase yUnitBase, unsigned short maxBoxWidth,
                         unsigned short maxBoxHeight, PatternDataAlign alignment,
                         unsigned short extension, int xShapeResolution, int yShapeResolution)
    : fontUseFlags(flags), xUnits(xUnits), yUnits(yUnits), xUnitBase(xUnitBase),
      yUnitBase(yUnitBase), maxBoxWidth(maxBoxWidth), maxBoxHeight(maxBoxHeight),
      alignment(alignment), extension(extension), xShapeResolution(xShapeResolution),
      yShapeResolution(yShapeResolution)
{
}

ResCharacterSet::ResCharacterSet(const char* name, unsigned short fontType)
    : Resource(name), fontType(fontType)
{
}

ResCharacterSet::~ResCharacterSet()
{
}

void ResCharacterSet::addFontDescriptor(
    const char* typefaceDescription, FontDescriptor::WeightClass weightClass,
    FontDescriptor::WidthClass widthClass, unsigned short maxVerticalSize,
    unsigned short nominalVerticalSize, unsigned short minVerticalSize,
    unsigned short maxHorizontalSize, unsigned short nominalHorizontalSize,
    unsigned short minHorizontalSize, unsigned char designGeneralClass,
    unsigned char designSubclass, unsigned char designSpecificGroup,
    unsigned short fontDesignFlags, unsigned short gcsgid, unsigned short fgid,
    const char* familyName, const char* typefaceName)
{
    std::unique_ptr<FontDescriptor> d(new FontDescriptor());
    d->typefaceDescription = std::string(typefaceDescription ? typefaceDescription : "").substr(0, 32);
    d->weightClass = weightClass;
    d->widthClass = widthClass;
    d->maxVerticalSize = maxVerticalSize;
    d->nominalVerticalSize = nominalVerticalSize;
    d->minVerticalSize = minVerticalSize;
    d->maxHorizontalSize = maxHorizontalSize;
    d->nominalHorizontalSize = nominalHorizontalSize;
    d->minHorizontalSize = minHorizontalSize;
    d->designGeneralClass = designGeneralClass;
    d->designSubclass = designSubclass;
    d->designSpecificGroup = designSpecificGroup;
    d->fontDesignFlags = fontDesignFlags;
    d->gcsgid = gcsgid;
    d->fgid = fgid;
    d->hasFamilyName = familyName != nullptr;
    d->familyName = familyName ? familyName : "";
    d->hasTypefaceName = typefaceName != nullptr;
    d->typefaceName = typefaceName ? typefaceName : "";
    descriptor = std::move(d);
}

void ResCharacterSet::addFontControl(unsigned char flags, int xUnits, int yUnits,
                                     FontControl::MetricsUnitBase xUnitBase,
                                     FontControl::MetricsUnitBase yUnitBase,
                                     unsigned short maxBoxWidth, unsigned short maxBoxHeight,
                                     FontControl::PatternDataAlign alignment,
                                     unsigned short extension, int xShapeResolution,
                                     int yShapeResolution)
{
    control.reset(new FontControl(flags, xUnits, yUnits, xUnitBase, yUnitBase, maxBoxWidth,
                                  maxBoxHeight, alignment, extension, xShapeResolution,
                                  yShapeResolution));
}

void ResCharacterSet::addFontOrientation(
    unsigned short maxBaselineOffset, unsigned short maxCharIncrement,
    unsigned short spaceCharIncrement, unsigned short maxBaselineExtent,
    unsigned char orientationFlags, unsigned short emSpaceIncrement,
    unsigned short figureSpaceIncrement, unsigned short nominalCharIncrement,
    unsigned short defaultBaselineIncrement, unsigned short minASpace,
    FNORepeatingGroup::CharacterRotation rotation)
{
    orientations.push_back(FNORepeatingGroup{maxBaselineOffset, maxCharIncrement,
                                             spaceCharIncrement, maxBaselineExtent,
                                             orientationFlags, emSpaceIncrement,
                                             figureSpaceIncrement, nominalCharIncrement,
                                             defaultBaselineIncrement, minASpace, rotation});
}

void ResCharacterSet::addFontPosition(unsigned short xHeight, unsigned short capMHeight,
                                      unsigned short maxAscender, unsigned short maxDescender,
                                      unsigned short underscoreWidth,
                                      unsigned short underscorePosition,
                                      FNPRepeatingGroup::CharacterRotation rotation)
{
    positions.push_back(FNPRepeatingGroup{xHeight, capMHeight, maxAscender, maxDescender,
                                          underscoreWidth, underscorePosition, rotation});
}

void ResCharacterSet::addGlyph(const _CharacterDetails* rotation0,
                               const _CharacterDetails* rotation90,
                               const _CharacterDetails* rotation180,
                               const _CharacterDetails* rotation270,
                               const unsigned char* patternData, unsigned short patternLength,
                               unsigned short width, unsigned short height)
{
    const _CharacterDetails* rotations[4] = {rotation0, rotation90, rotation180, rotation270};
    const size_t patternIndex = patterns.size();
    for (int r = 0; r < 4; ++r) {
        if (!rotations[r])
            continue;
        index[r].push_back(FNIEntry{rotations[r]->gcgid ? rotations[r]->gcgid : "",
                                    *rotations[r], patternIndex});
        FNIEntry& added = index[r].back();
        added.details.gcgid = added.gcgid.c_str();
    }
    FontPattern p{width, height, {}};
    if (patternData)
        p.data.assign(patternData, patternData + patternLength);
    patterns.push_back(std::move(p));
}

const std::deque<FNIEntry>& ResCharacterSet::getFontIndex(int rotation) const
{
    return index[rotation >= 0 && rotation < 4 ? rotation : 0];
}

} // namespace afp
} // namespace zor
