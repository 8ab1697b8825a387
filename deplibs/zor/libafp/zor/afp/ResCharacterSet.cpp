/*
 * Collects the parts of an AFP font character set and turns them into an ordered list of
 * structured fields. The add methods only gather data in members; finalize makes the fields from
 * it once, so parts added after that no longer reach the output. The triplet setters work on the
 * Begin Font field and therefore need initialize first. Glyph patterns, index entries and map
 * offsets depend on each other by position, so their order must stay the same from addGlyph to the
 * end of finalize.
 */
#include "ResCharacterSet.h"

#include <cstring>

#include "Logger.h"
#include "SFITemplates.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// The repeating group lengths and the pattern byte count are not arguments: they start at 0, and
// finalize sets them once the glyphs are known.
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
    // The resource's write finalises only a resource with content.
    contentRef() = new ContentList(true);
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
    FontDescriptor* d = new FontDescriptor();
    descriptor.reset(d);
    // A null description becomes an empty one, and a longer text is cut to its first 32
    // characters.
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
    // The flag keeps a null name apart from an empty one, which the string alone could not do. An
    // empty name that is not null still counts as given.
    d->hasFamilyName = familyName != nullptr;
    d->familyName = familyName ? familyName : "";
    d->hasTypefaceName = typefaceName != nullptr;
    d->typefaceName = typefaceName ? typefaceName : "";
}

void ResCharacterSet::addFontControl(unsigned char flags, int xUnits, int yUnits,
                                     FontControl::MetricsUnitBase xUnitBase,
                                     FontControl::MetricsUnitBase yUnitBase,
                                     unsigned short maxBoxWidth, unsigned short maxBoxHeight,
                                     FontControl::PatternDataAlign alignment,
                                     unsigned short extension, int xShapeResolution,
                                     int yShapeResolution)
{
    _ao_logDebugInfo("zor::afp::ResCharacterSet::addFontControl");
    // The new control replaces the old one whole, including flags or box sizes changed through
    // getFontControl, so such changes must be made again afterwards.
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
    _ao_logDebugInfo("zor::afp::ResCharacterSet::addFontOrientation");
    const FNORepeatingGroup group{maxBaselineOffset, maxCharIncrement, spaceCharIncrement,
                                  maxBaselineExtent, orientationFlags, emSpaceIncrement,
                                  figureSpaceIncrement, nominalCharIncrement,
                                  defaultBaselineIncrement, minASpace, rotation};
    // The group is overwritten in place, so the list keeps at most one group per rotation and the
    // order in which the rotations first came.
    for (FNORepeatingGroup& earlier : orientations)
        if (earlier.rotation == rotation) {
            earlier = group;
            return;
        }
    orientations.push_back(group);
}

void ResCharacterSet::addFontPosition(unsigned short xHeight, unsigned short capMHeight,
                                      unsigned short maxAscender, unsigned short maxDescender,
                                      unsigned short underscoreWidth,
                                      unsigned short underscorePosition,
                                      FNPRepeatingGroup::CharacterRotation rotation)
{
    _ao_logDebugInfo("zor::afp::ResCharacterSet::addFontPosition");
    const FNPRepeatingGroup group{xHeight, capMHeight, maxAscender, maxDescender,
                                  underscoreWidth, underscorePosition, rotation};
    for (FNPRepeatingGroup& earlier : positions)
        if (earlier.rotation == rotation) {
            earlier = group;
            return;
        }
    positions.push_back(group);
}

void ResCharacterSet::addGlyph(const _CharacterDetails* rotation0,
                               const _CharacterDetails* rotation90,
                               const _CharacterDetails* rotation180,
                               const _CharacterDetails* rotation270,
                               const unsigned char* patternData, unsigned short patternLength,
                               unsigned short width, unsigned short height)
{
    // The laid-out fields write the patterns from where they are held.
    if (laidOut) {
        _ao_logDebugInfo("\tCharacter set already laid out, glyph not added");
        return;
    }
    const _CharacterDetails* rotations[4] = {rotation0, rotation90, rotation180, rotation270};
    const char* glyph = nullptr;
    // The first identifier found serves only to name the glyph in the warnings below; each index
    // entry takes the identifier of its own rotation.
    for (const _CharacterDetails* d : rotations)
        if (d != nullptr && d->gcgid != nullptr && glyph == nullptr)
            glyph = d->gcgid;
    // Null data with a length of 0 is accepted: such a glyph gets its index entries and an empty
    // pattern, which takes no room in the pattern bytes.
    if (patternData == nullptr && patternLength > 0) {
        _ao_logWarningVA("Character set %s: glyph %s has no pattern data; the glyph is left out",
                         getName() != nullptr ? getName() : "(null)", glyph != nullptr ? glyph : "(null)");
        return;
    }
    // The 8 bytes are the same overhead that finalize counts when it fills Font Patterns fields. A
    // pattern is never split over two fields, so one that is too long has to be refused here,
    // before anything is stored.
    if (8u + patternLength > MAX_FIELD_LENGTH) {
        _ao_logWarningVA("Character set %s: the pattern of glyph %s (%u bytes) does not fit a Font "
                         "Patterns field; the glyph is left out",
                         getName() != nullptr ? getName() : "(null)", glyph != nullptr ? glyph : "(null)",
                         (unsigned)patternLength);
        return;
    }
    // Taken before the pattern is appended, this is the position the pattern will have, and all
    // rotations of the glyph share it. The third glyph accepted gets 2. Both refusals above return
    // earlier, so a refused glyph uses up no number.
    const size_t patternIndex = patterns.size();
    for (int r = 0; r < 4; ++r) {
        if (!rotations[r])
            continue;
        // The details are copied with the caller's identifier pointer still in them, and a missing
        // identifier becomes an empty string.
        index[r].push_back(FNIEntry{rotations[r]->gcgid ? rotations[r]->gcgid : "",
                                    *rotations[r], patternIndex});
        // The pointer is redirected to the entry's own string only once the entry is in the deque:
        // a short string may keep its characters inside the object, so moving the entry would
        // change their address. Without this step the details would depend on the caller's memory.
        FNIEntry& added = index[r].back();
        added.details.gcgid = added.gcgid.c_str();
    }
    FontPattern p{width, height, {}};
    if (patternData)
        p.data.assign(patternData, patternData + patternLength);
    patterns.push_back(std::move(p));
}

int ResCharacterSet::initialize()
{
    setInitialize(true);
    _ao_logDebugInfo("zor::afp::ResCharacterSet::addBeginFont");
    // A second call puts a new Begin Font field in place of the old one, and the triplets added so
    // far go with it.
    beginFont.reset(new BeginFont(getName()));
    return 0;
}

void ResCharacterSet::setTimeStamp(const long* time, LDTSTriplet::TimeStampType type)
{
    // A time stamp set before initialize is dropped, not kept for later: if finalize has to create
    // the Begin Font field itself, that field starts without the triplets asked for earlier. The
    // other triplet setters behave the same way.
    if (beginFont)
        beginFont->addTriplet(new LDTSTriplet(time, type));
}

void ResCharacterSet::setResourceManagementInfo(RMTTriplet::ResClassFlag flag)
{
    _ao_logDebugInfo("zor::afp::ResCharacterSet::setResourceManagementInfo");
    if (beginFont)
        beginFont->addTriplet(new RMTTriplet(flag));
}

void ResCharacterSet::setFontResourceManagementInfo(int engChange, unsigned char thouHund, unsigned short tenUnit,
                                                    int dayOfYear, unsigned short hour, unsigned short minute,
                                                    unsigned short second, unsigned short hundredths)
{
    _ao_logDebugInfo("zor::afp::ResCharacterSet::setFontResourceManagementInfo");
    if (beginFont)
        beginFont->addTriplet(
            new FRMTTriplet(engChange, thouHund, tenUnit, dayOfYear, hour, minute, second, hundredths));
}

void ResCharacterSet::setOriginIdentifier(const char* host, const char* media, const char* dataSet,
                                          OOITriplet::FormatQualifier qualifier)
{
    _ao_logDebugInfo("zor::afp::ResCharacterSet::setOriginIdentifier");
    if (beginFont)
        beginFont->addTriplet(new OOITriplet(host, media, dataSet, qualifier));
}

void ResCharacterSet::fillGlyphNameForGCGIDValidity(const char* glyphName, char* gcgid)
{
    if (glyphName == nullptr || gcgid == nullptr || glyphName[0] == '\0')
        return;
    const size_t n = std::strlen(glyphName);
    // A long name is only cut and gets no class digit, so two names with the same first 8
    // characters give the same identifier.
    if (n >= 8) {
        std::memcpy(gcgid, glyphName, 8);
        gcgid[8] = '\0';
        return;
    }
    bool upper = false, lower = false;
    for (size_t i = 0; i < n; i++) {
        // Only the ASCII letters count; digits, punctuation and accented characters leave the
        // class as it is.
        upper = upper || (glyphName[i] >= 'A' && glyphName[i] <= 'Z');
        lower = lower || (glyphName[i] >= 'a' && glyphName[i] <= 'z');
    }
    std::memcpy(gcgid, "00000000", 8);
    gcgid[0] = upper && lower ? '3' : upper ? '2' : lower ? '1' : '0';
    // The name has 1 to 7 characters here, so it starts at position 1 or later and never covers
    // the class digit. "Ab" gives "300000Ab", and "abcdefg" gives "1abcdefg" with no 0 in between.
    std::memcpy(gcgid + 8 - n, glyphName, n);
    gcgid[8] = '\0';
}

namespace {

// The slot of a rotation, given as its FOCA code or in degrees; -1 for
// any other value.
int slotOf(unsigned int rotation)
{
    // The codes are the degrees times 128: 90 gives 0x2D00, 180 gives 0x5A00 and 270 gives 0x8700.
    // No code equals another rotation's degrees, so both forms can share one switch.
    switch (rotation) {
    case 0:
        return 0;
    case 0x2D00:
    case 90:
        return 1;
    case 0x5A00:
    case 180:
        return 2;
    case 0x8700:
    case 270:
        return 3;
    default:
        return -1;
    }
}

void renderFNO(unsigned char* g, const FNORepeatingGroup& o)
{
    // Clearing first gives the bytes that no line below sets, such as 0, 1, 13, 16 and 17, a value
    // of 0. The number of the first Font Index field is not known here; finalize adds it through
    // setFNINumber.
    std::memset(g, 0, FNO_GROUP_LENGTH);
    put16(g + 2, o.rotation);
    put16(g + 4, o.maxBaselineOffset);
    put16(g + 6, o.maxCharIncrement);
    put16(g + 8, o.spaceCharIncrement);
    put16(g + 10, o.maxBaselineExtent);
    g[12] = o.orientationFlags;
    put16(g + 14, o.emSpaceIncrement);
    put16(g + 18, o.figureSpaceIncrement);
    put16(g + 20, o.nominalCharIncrement);
    put16(g + 22, o.defaultBaselineIncrement);
    put16(g + 24, o.minASpace);
}

void renderFNP(unsigned char* g, const FNPRepeatingGroup& p)
{
    // The group does not carry its rotation: finalize expresses it only by the slot the group is
    // put in. Bytes 10 to 16 and 19 stay 0.
    std::memset(g, 0, FNP_GROUP_LENGTH);
    put16(g + 2, p.xHeight);
    put16(g + 4, p.capMHeight);
    put16(g + 6, p.maxAscender);
    put16(g + 8, p.maxDescender);
    put16(g + 17, p.underscoreWidth);
    put16(g + 20, p.underscorePosition);
}

// Every metric that fits its 16 bits is written as it is, whatever the
// unit base: a large glyph at a high resolution has metrics past 256.
void renderFNI(unsigned char* g, const FNIEntry& e, unsigned short fnmIndex)
{
    std::memset(g, 0, FNI_GROUP_LENGTH);
    putGCGID(g, e.gcgid.c_str());
    const _CharacterDetails& d = e.details;
    put16(g + 8, d.charIncrement);
    // The casts keep the 16 bits of a negative metric as they are: a descender of -5 goes out as
    // 0xFFFB.
    put16(g + 10, (unsigned short)d.ascender);
    put16(g + 12, (unsigned short)d.descender);
    put16(g + 16, fnmIndex);
    put16(g + 18, (unsigned short)d.aSpace);
    put16(g + 20, d.bSpace);
    put16(g + 22, (unsigned short)d.cSpace);
    put16(g + 26, (unsigned short)d.baselineOffset);
}

} // namespace

int ResCharacterSet::finalize()
{
    // The fields go into the content list once, however often the
    // resource is written.
    if (laidOut)
        return 0;
    // Set before the work starts, this also makes addGlyph refuse glyphs from here on, so the
    // patterns stay as the fields below describe them.
    laidOut = true;
    // A caller that never called initialize still gets a Begin Font field, made here from the
    // resource name.
    if (!isInitialized())
        initialize();
    if (beginFont)
        addStructuredField(beginFont.get(), 1);
    if (descriptor)
        addStructuredField(descriptor.get(), 2);

    // The sum is 64 bits wide, so many large patterns cannot overflow it; the control field does
    // its own narrowing.
    int64_t patternTotal = 0;
    for (const FontPattern& p : patterns)
        patternTotal += (int64_t)p.data.size();
    if (control) {
        if (fontType == 2) {
            control->setFNIRGLen(FNI_GROUP_LENGTH);
            control->setRasPatternDataCount(patternTotal);
            control->setFNMRGLen(FNM_GROUP_LENGTH);
        } else {
            // The index group length and the pattern byte count are left alone here, so they stay
            // 0 unless a caller set them through getFontControl.
            control->setFNMRGLen(0);
        }
        addStructuredField(control.get(), 2);
    }

    // One map entry per glyph; the offsets count the pattern bytes of all
    // Font Patterns fields together.
    if (!patterns.empty()) {
        FontPatternsMap* map = new FontPatternsMap();
        addStructuredField(map, 2);
        // Patterns of 12, 30 and 5 bytes get the offsets 0, 12 and 42.
        uint32_t offset = 0;
        for (const FontPattern& p : patterns) {
            unsigned char g[FNM_GROUP_LENGTH];
            // The map stores the box size less one: a pattern 10 wide and 16 high gives 9 and 15.
            put16(g, (unsigned short)(p.width - 1));
            put16(g + 2, (unsigned short)(p.height - 1));
            put32(g + 4, offset);
            map->addGroup(g, sizeof g);
            offset += (uint32_t)p.data.size();
        }
    }

    // The Font Index fields of each rotation, split at the field limit.
    std::vector<FontIndex*> fields[4];
    // The index fields are built now but added to the content list only later: the Font
    // Orientation goes out ahead of them and must know how many fields each rotation takes.
    for (int r = 0; r < 4; r++) {
        FontIndex* current = nullptr;
        for (const FNIEntry& e : index[r]) {
            // The test comes before the group is added, so an index group is never divided between
            // two fields. A rotation without entries gets no field at all.
            if (current == nullptr || current->getFieldLength() + FNI_GROUP_LENGTH > FOCA_FIELD_LIMIT) {
                current = new FontIndex();
                fields[r].push_back(current);
            }
            unsigned char g[FNI_GROUP_LENGTH];
            // Entries of font type 1 carry 0 instead of a pattern number. For other types the
            // number is the glyph's place in the Font Patterns Map, which is filled in the same
            // order as the patterns.
            renderFNI(g, e, fontType == 1 ? 0 : (unsigned short)e.patternIndex);
            current->addGroup(g, sizeof g);
        }
    }

    if (!orientations.empty()) {
        FontOrientation* fno = new FontOrientation();
        for (const FNORepeatingGroup& o : orientations) {
            const int slot = slotOf(o.rotation);
            // A value outside the four rotations has no slot, so its group is left out without a
            // message.
            if (slot < 0)
                continue;
            unsigned char g[FNO_GROUP_LENGTH];
            renderFNO(g, o);
            fno->setGroup(slot, g);
        }
        // Each rotation's group names its first Font Index field.
        int before = 0;
        // With 2, 1, 0 and 1 index fields for the four rotations, the numbers are 0, 2, 3 and 3. A
        // rotation without fields thus shares its number with the next one. The number is set for
        // all four slots, even where no orientation group was given.
        for (int slot = 0; slot < 4; slot++) {
            fno->setFNINumber(slot, before);
            before += (int)fields[slot].size();
        }
        addStructuredField(fno, 2);
    }
    if (!positions.empty()) {
        FontPosition* fnp = new FontPosition();
        for (const FNPRepeatingGroup& p : positions) {
            const int slot = slotOf(p.rotation);
            if (slot < 0)
                continue;
            unsigned char g[FNP_GROUP_LENGTH];
            renderFNP(g, p);
            fnp->setGroup(slot, g);
        }
        addStructuredField(fnp, 2);
    }
    // This must run in rotation order, 0 to 270 degrees, because the numbers stored in the Font
    // Orientation count the fields that way.
    for (int r = 0; r < 4; r++)
        for (FontIndex* field : fields[r])
            addStructuredField(field, 2);

    FontPatterns* current = nullptr;
    for (const FontPattern& p : patterns) {
        const unsigned int n = (unsigned int)p.data.size();
        // A pattern that would pass the limit starts a new field. One that passes it even alone
        // still gets a field, as the test only chooses where the pattern goes. The patterns must
        // be taken in list order, since the map offsets were summed in that order.
        if (current == nullptr || 8 + current->getCurrentOffset() + n > FOCA_FIELD_LIMIT) {
            current = new FontPatterns();
            addStructuredField(current, 2);
        }
        current->addPattern(p.data.data(), n);
    }
    addStructuredField(new EndFont(getName()), 2);
    // The resource counts as not initialized again, but a later finalize returns at the laidOut
    // test before it could create a second Begin Font field.
    setInitialize(false);
    return 0;
}

const std::deque<FNIEntry>& ResCharacterSet::getFontIndex(int rotation) const
{
    // The reference is to the set's own deque, so it shows glyphs added later and must not outlive
    // the set.
    return index[rotation >= 0 && rotation < 4 ? rotation : 0];
}

} // namespace afp
} // namespace zor
