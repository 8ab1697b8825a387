/*
 * Builds and writes the active environment group of an AFP page: the descriptors of the page and
 * of its text, and the maps that tie the local ids used in the text to fonts and overlays. While a
 * page is composed, its fonts and overlays are registered in tables and given their ids;
 * ActiveEnvironmentGroup::write later turns the tables into map fields, adds the descriptors and
 * writes the whole field list. Whatever the page uses must therefore be registered before write. A
 * map field adds up its length as repeating groups come in, and writes its head with that length
 * ahead of the groups.
 */
#include "ActiveEnvironmentGroup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "DataPool.h"
#include "DataStream.h"
#include "FontColorTriplets.h"
#include "IncludeObject.h"
#include "ObjectTriplets.h"
#include "Logger.h"
#include "PresentationText.h"
#include "ResFont.h"
#include "SFITemplates.h"
#include "Triplet.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// ---------------------------------------------------------------- PGD

PageDescriptor::PageDescriptor(unsigned char xBase, unsigned char yBase, unsigned short xUnits,
                               unsigned short yUnits, unsigned short xExtent, unsigned short yExtent)
    : Descriptor(xBase, yBase, xUnits, yUnits, xExtent, yExtent)
{
    // The descriptor has no variable part, so the size of its template is its length.
    setTotalLength(sizeof SFI_PGD);
}

// Works on a copy of the template, since SFI_PGD is the shared pattern for every page descriptor,
// and fills in the units and extents there. The introducer has to reach the stream before the
// bytes of the field.
int PageDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PageDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_PGD];
    std::memcpy(bytes, SFI_PGD, sizeof bytes);
    putUnitsAndExtents(bytes);
    _ao_logInfo("Page Descriptor");
    logUnitBase("Page unit base for X axis (XpgBase):", getXUnitBase());
    logUnitBase("Page unit base for Y axis (YpgBase):", getYUnitBase());
    _ao_logInfoVA("Page units per unit base for X axis (XpgUnits): %d ", getXUnits());
    _ao_logInfoVA("Page units per unit base for Y axis (YpgUnits): %d ", getYUnits());
    _ao_logInfoVA("Page extents for X axis (XpgSize): %d ", getXExtent());
    _ao_logInfoVA("Page extents for Y axis (YpgSize): %d ", getYExtent());
    writeIntroducer(stream, flags);
    return stream->write(bytes, (int)sizeof bytes);
}

// ---------------------------------------------------------------- MCF, MPO

TripletGroupField::TripletGroupField(const unsigned char* templateBytes, const char* line)
    : templateBytes(templateBytes), line(line)
{
    // The length starts with the 8 bytes of the head that write takes from the template;
    // addRepeatingGroup adds the size of each group.
    setTotalLength(8);
}

// The length of the group is taken at this moment, so a group must have all its triplets before it
// is added, or the length in the head will not match the bytes that follow. The sum is kept in 16
// bits, which limits how much one field can hold.
void TripletGroupField::addRepeatingGroup(TripletRepeatingGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tRepeatingGroup = (NULL)");
        return;
    }
    addToContent(tripletListRef(), group);
    setTotalLength((unsigned short)(getTotalLength() + group->evaluateLength()));
}

// Without a stream or a list of groups nothing is written, not even the introducer. The head is
// copied from the template and its first two bytes are replaced by the length collected so far, so
// no group may be added once writing has begun.
int TripletGroupField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr || getTripletList() == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    writeIntroducer(stream, flags);
    unsigned char head[8];
    std::memcpy(head, templateBytes, sizeof head);
    put16(head, getTotalLength());
    int result = stream->write(head, (int)sizeof head);
    for (DNode<WritableContext>* node = getTripletList()->getFirst(); node != nullptr; node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        _ao_logInfo(line);
        if (context->getWritable() != nullptr && !context->isSuppressed())
            result = context->getWritable()->write(stream, flags, nullptr);
    }
    return result;
}

MapCodedFont::MapCodedFont() : TripletGroupField(SFI_MCF, "Map Coded Font Format 2") {}

MapDataResource::MapDataResource() : TripletGroupField(SFI_MDR, "Map Data Resource") {}

MapPageOverlay::MapPageOverlay() : TripletGroupField(SFI_MPO, "Map Page Overaly") {}

// ---------------------------------------------------------------- MCF1

MCF1RepeatingGroup::~MCF1RepeatingGroup()
{
    delete[] codedFontName;
    delete[] characterSetName;
    delete[] codePageName;
}

// Each setter passes the old buffer to setMutator and keeps the result in its place. The
// destructor releases these buffers with delete[], so a pointer from elsewhere must not be stored
// in them directly.
void MCF1RepeatingGroup::setCodedFontName(const char* text) { codedFontName = Utils::setMutator(codedFontName, text, 0); }
void MCF1RepeatingGroup::setCharacterSetName(const char* text)
{
    characterSetName = Utils::setMutator(characterSetName, text, 0);
}
void MCF1RepeatingGroup::setCodePageName(const char* text) { codePageName = Utils::setMutator(codePageName, text, 0); }

namespace {

// The first eight characters, blank-padded, in EBCDIC.
void putName8(unsigned char* at, const char* name)
{
    // The name must not be null; write checks that before each call. The blanks are set before the
    // translation so that they become EBCDIC blanks together with the text: "ABC" is translated as
    // "ABC" and five blanks, and a name of ten characters loses its last two.
    size_t n = std::strlen(name);
    std::memset(at, ' ', 8);
    std::memcpy(at, name, n < 8 ? n : 8);
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(at), 8);
}

} // namespace

// Lays the group out at fixed offsets: local id at 0, section id at 2, coded font name at 4, code
// page name at 12, character set name at 20 and rotation at 28. A name that is not set leaves its
// eight bytes zero rather than blank.
int MCF1RepeatingGroup::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream is (null)");
        return -1;
    }
    unsigned char bytes[30] = {};
    bytes[0] = localId;
    bytes[2] = sectionId;
    if (codedFontName != nullptr)
        putName8(bytes + 4, codedFontName);
    if (codePageName != nullptr)
        putName8(bytes + 12, codePageName);
    if (characterSetName != nullptr)
        putName8(bytes + 20, characterSetName);
    // The rotation belongs only to the 30-byte form of the group; the 28-byte form ends with the
    // character set name.
    if (groupLength == 30)
        put16(bytes + 28, rotation);
    _ao_logInfoVA("Coded Font Name: %s", codedFontName != nullptr ? codedFontName : "(null)");
    _ao_logInfoVA("Character Set Name: %s", characterSetName != nullptr ? characterSetName : "(null)");
    _ao_logInfoVA("Code Page Name: %s", codePageName != nullptr ? codePageName : "(null)");
    // The length is capped at the size of the buffer, so a larger groupLength cannot read past it.
    return stream->write(bytes, groupLength <= 30 ? groupLength : 30);
}

MapCodedFont1::MapCodedFont1() { setTotalLength(sizeof SFI_MCF1); }

// Accepts local ids 0x01 to 0x7F and 0xFE and silently drops a group with any other id. A rotation
// of 0xFFFF means that none is given and makes the group 28 bytes long instead of 30. The length
// has to be set before the group is added to the total of the field.
void MapCodedFont1::addRepeatingGroup(unsigned char localId, unsigned char sectionId, const char* codedFontName,
                                      const char* characterSetName, const char* codePageName, unsigned short rotation)
{
    if (localId == 0x00 || (localId >= 0x80 && localId != 0xFE))
        return;
    MCF1RepeatingGroup* group = new MCF1RepeatingGroup();
    group->setFontLocalId(localId);
    group->setSectionId(sectionId);
    group->setCodedFontName(codedFontName);
    group->setCharacterSetName(characterSetName);
    group->setCodePageName(codePageName);
    group->setLength(rotation == 0xFFFF ? 28 : 30);
    if (rotation != 0xFFFF)
        group->setCharacterRotation(rotation);
    // A second group with the same local id takes over this slot, so lookups by id find the later
    // one, while the earlier one stays in the list and is still written.
    byId[localId] = group;
    addToContent(tripletListRef(), group);
    setTotalLength((unsigned short)(getTotalLength() + group->evaluateLength()));
}

// Searches by ascending local id, not in the order of adding: with ids 5 and then 2 added, the
// group of id 2 is returned. The result is null when no group was accepted.
MCF1RepeatingGroup* MapCodedFont1::getFirstValidRepeatingGroup() const
{
    for (MCF1RepeatingGroup* group : byId)
        if (group != nullptr)
            return group;
    return nullptr;
}

int MapCodedFont1::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr || getTripletList() == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    _ao_logInfo("Map Coded Font Format 1");
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    unsigned char head[sizeof SFI_MCF1];
    std::memcpy(head, SFI_MCF1, sizeof head);
    put16(head, getTotalLength());
    head[8] = groupLength;
    result = stream->write(head, (int)sizeof head);
    // The first result other than 0 ends the loop and is returned, so no group follows one that
    // failed.
    for (DNode<WritableContext>* node = getTripletList()->getFirst(); node != nullptr && result == 0;
         node = node->getNextNode())
        result = node->getInfo()->getWritable()->write(stream, flags, nullptr);
    return result;
}

// ---------------------------------------------------------------- group

ActiveEnvironmentGroup::ActiveEnvironmentGroup() { _ao_logDebugInfo("zor::afp::ActiveEnvironmentGroup::ActiveEnvironmentGroup"); }

// Both descriptors are created here but not yet put in the field list. They join it when they are
// passed to their add method, which write does at the latest, and until then the group has to
// delete them itself.
ActiveEnvironmentGroup::ActiveEnvironmentGroup(unsigned char pgdXBase, unsigned char pgdYBase,
                                               unsigned short pgdXUnits, unsigned short pgdYUnits,
                                               unsigned short pgdXExtent, unsigned short pgdYExtent,
                                               unsigned char ptdXBase, unsigned char ptdYBase,
                                               unsigned short ptdXUnits, unsigned short ptdYUnits,
                                               unsigned short ptdXExtent, unsigned short ptdYExtent)
    : pageDescriptor(new PageDescriptor(pgdXBase, pgdYBase, pgdXUnits, pgdYUnits, pgdXExtent, pgdYExtent)),
      textDescriptor(new PresentationTextDescriptor(ptdXBase, ptdYBase, ptdXUnits, ptdYUnits, ptdXExtent, ptdYExtent))
{
    _ao_logDebugInfo("zor::afp::ActiveEnvironmentGroup::ActiveEnvironmentGroup");
}

ActiveEnvironmentGroup::~ActiveEnvironmentGroup()
{
    // Descriptors that never entered the field list are the group's own.
    if (!pageDescriptorListed)
        delete pageDescriptor;
    if (!textDescriptorListed)
        delete textDescriptor;
    delete fields;
}

// Makes the descriptor the current one and puts it in the field list. A previous descriptor is
// deleted only if it never entered the list and is not the one passed in; write passes the group's
// own descriptor here, which must survive the call. Null changes nothing and is returned.
PageDescriptor* ActiveEnvironmentGroup::addPageDescriptor(PageDescriptor* descriptor)
{
    if (descriptor != nullptr) {
        if (!pageDescriptorListed && descriptor != pageDescriptor)
            delete pageDescriptor;
        addToContent(fields, descriptor);
        pageDescriptor = descriptor;
        pageDescriptorListed = true;
    }
    return descriptor;
}

PresentationTextDescriptor* ActiveEnvironmentGroup::addPresentationTextDescriptor(PresentationTextDescriptor* descriptor)
{
    if (descriptor != nullptr) {
        if (!textDescriptorListed && descriptor != textDescriptor)
            delete textDescriptor;
        addToContent(fields, descriptor);
        textDescriptor = descriptor;
        textDescriptorListed = true;
    }
    return descriptor;
}

void ActiveEnvironmentGroup::addBeginActiveEnvironmentGroup(StructuredField* field)
{
    if (field != nullptr)
        addToContent(fields, field);
}

namespace {

// Makes a field out of a constant template alone. It serves the begin and end fields, to which
// nothing is added, so the template's size is also the total length.
StructuredField* plainField(const unsigned char* bytes, unsigned long n)
{
    StructuredField* field = new StructuredField();
    field->setData(bytes, n);
    field->setTotalLength((unsigned short)n);
    return field;
}

} // namespace

// Position 0 is given because other fields, such as those from addMapCodedFont1, may already be in
// the list when write adds the begin field.
void ActiveEnvironmentGroup::addBeginActiveEnvironmentGroup() { addToContent(fields, plainField(SFI_BAG, sizeof SFI_BAG), 0); }

void ActiveEnvironmentGroup::addEndActiveEnvironmentGroup(StructuredField* field)
{
    if (field != nullptr)
        addToContent(fields, field);
}

void ActiveEnvironmentGroup::addEndActiveEnvironmentGroup() { addToContent(fields, plainField(SFI_EAG, sizeof SFI_EAG)); }

// Placement 2 is passed on as position -1 and every other value as position 0, the same position
// that write later uses for the begin field.
void ActiveEnvironmentGroup::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (field != nullptr)
        addToContent(fields, field, placement == 2 ? -1 : 0);
}

// The field is kept twice: in the field list, through which it is written, and in mcf1Fields,
// which getNthMappedRes searches.
void ActiveEnvironmentGroup::addMapCodedFont1(MapCodedFont1* field)
{
    if (field == nullptr)
        return;
    addToContent(fields, field);
    mcf1Fields.push_back(field);
}

// Despite its name, this looks up a local id and not a position. The fields are searched in the
// order they were added and the first with a group for the id wins. The caller owns the returned
// record, but its names come from the group, so they are to be used only while the group exists.
// An id that no field maps gives null.
_MappedResInfo* ActiveEnvironmentGroup::getNthMappedRes(unsigned char localId) const
{
    for (MapCodedFont1* field : mcf1Fields) {
        MCF1RepeatingGroup* group = field->getRepeatingGroup(localId);
        if (group == nullptr)
            continue;
        _MappedResInfo* info = new _MappedResInfo();
        std::memset(info, 0, sizeof *info);
        info->localId = group->getFontLocalId();
        info->codedFontName = group->getCodedFontName();
        info->characterSetName = group->getCharacterSetName();
        info->codePageName = group->getCodePageName();
        info->characterRotation = group->getCharacterRotation();
        return info;
    }
    return nullptr;
}

// ---------------------------------------------------------------- fonts

namespace {

bool isDefault(const char* name) { return std::strcmp(name, "DEFAULT") == 0; }

// The sizes are compared exactly, so 10 and 10.5 are two different fonts even where a generated
// name would give both the same size character.
bool sameStyle(const _MappedFontEntry& entry, const ResFont& font)
{
    return entry.size == font.getSize() && entry.bold == (font.getWeight() == ResFont::WEIGHT_BOLD) &&
           entry.italic == font.getItalic();
}

// A null name matches only an entry without that name. An empty name is not the same as an absent
// one.
bool sameText(bool has, const std::string& text, const char* name)
{
    return name == nullptr ? !has : (has && text == name);
}

} // namespace

// Returns the entry whose local id the text has to use, making one when no entry fits. The search
// compares the name, style, scale and rotation first and the AFP names after that. The result
// points into the fonts table and belongs to the group; it is null for a null font and when a full
// table has nothing suitable.
_MappedFontEntry* ActiveEnvironmentGroup::generateFontLocalId(ResFont* font)
{
    _ao_logDebugInfo("zor::afp::ActiveEnvironmentGroup::generateFontLocalId");
    if (font == nullptr) {
        _ao_logDebugInfo("\tResFont = (NULL)");
        return nullptr;
    }
    if (font->getType() == ResFont::TYPE_DATA_OBJECT)
        return dataObjectEntry(font);
    const char* coded = font->getCodedFontName();
    const char* charset = font->getCharacterSetName();
    const char* codePage = font->getCodePageName();
    const char* name = font->getName();
    bool noAfpNames = coded == nullptr && charset == nullptr && codePage == nullptr;
    for (_MappedFontEntry& entry : fonts) {
        if (name == nullptr || entry.dataObject || entry.fontName != name || !sameStyle(entry, *font) ||
            entry.horizontalScale != font->getHorizontalScale() ||
            entry.characterRotation != font->getCharacterRotation())
            continue;
        // Three ways to match: the font has no AFP names, so what was compared above is enough;
        // the coded font names agree; or the character set and code page names both agree. The
        // name DEFAULT never counts as agreement, because it does not tell one font from another.
        bool names = noAfpNames ||
                     (coded != nullptr && !isDefault(coded) && entry.hasCodedFontName && entry.codedFontName == coded) ||
                     (charset != nullptr && codePage != nullptr && !isDefault(charset) && !isDefault(codePage) &&
                      entry.hasCharacterSetName && entry.characterSetName == charset && entry.hasCodePageName &&
                      entry.codePageName == codePage);
        if (!names)
            continue;
        // The font takes over the coded name of its entry, so that both stand for the same
        // resource from here on.
        if (noAfpNames && entry.hasCodedFontName)
            font->setCodedFontName(entry.codedFontName.c_str());
        _ao_logDebugInfoVA("Local id = %d", entry.localId);
        return &entry;
    }
    // This check also keeps the table within the capacity reserved below. Growing beyond it would
    // move the entries and leave the pointers already handed out dangling.
    if ((int)fonts.size() >= TABLE_SIZE)
        return sharedEntry(font);
    if (fonts.empty())
        fonts.reserve(TABLE_SIZE); // entries are handed out by address
    fonts.emplace_back();
    _MappedFontEntry& entry = fonts.back();
    // The size is read after the new entry was added, so ids start at 1 and entry i of the table
    // has id i + 1.
    entry.localId = (unsigned char)fonts.size();
    entry.bold = font->getWeight() == ResFont::WEIGHT_BOLD;
    entry.italic = font->getItalic();
    entry.size = font->getSize();
    entry.characterRotation = font->getCharacterRotation();
    entry.horizontalScale = font->getHorizontalScale();
    entry.font = font;
    if (name != nullptr)
        entry.fontName = name;
    if (!noAfpNames) {
        entry.hasCodedFontName = coded != nullptr;
        entry.hasCharacterSetName = charset != nullptr;
        entry.hasCodePageName = codePage != nullptr;
        if (coded != nullptr)
            entry.codedFontName = coded;
        if (charset != nullptr)
            entry.characterSetName = charset;
        if (codePage != nullptr)
            entry.codePageName = codePage;
        font->setTranslationEncoding(ResFont::EBCDIC_TRANSLATION);
    } else {
        // A font without any AFP name gets a character set name derived from its typeface, size
        // and style, and the code page of its configuration. Both are stored in the entry, for the
        // map field, and in the font.
        char* generated = buildCharacterSetName(name, entry.size, entry.bold, entry.italic);
        if (generated != nullptr) {
            entry.hasCharacterSetName = true;
            entry.characterSetName = generated;
            font->setCharacterSetName(generated);
            delete[] generated;
        }
        const char* iniCodePage = font->getINICodePageName();
        if (iniCodePage != nullptr) {
            entry.hasCodePageName = true;
            entry.codePageName = iniCodePage;
            font->setCodePageName(iniCodePage);
        }
    }
    ResFont::Type type = font->getType();
    // The flag decides whether addMapCodedFont2 writes a size and scale for the entry. sharedEntry
    // works it out by the same rule and compares it, so the two expressions must change together.
    entry.outline = type == ResFont::TYPE_OUTLINE || type == ResFont::TYPE_TYPE1 || type == ResFont::TYPE_CID;
    _ao_logDebugInfoVA("Local id = %d", entry.localId);
    return &entry;
}

_MappedFontEntry* ActiveEnvironmentGroup::dataObjectEntry(ResFont* font)
{
    // A data-object font is known by its full name, size, rotation and
    // horizontal scale. With every local id in use, a scale of its own
    // gives way to the closest one mapped for the font (the widest that is
    // not wider, else the narrowest), so that its text is not drawn in
    // another font; a font not mapped at all cannot be on this page.
    const char* name = font->getName();
    if (name == nullptr)
        return nullptr;
    auto sameFont = [&](const _MappedFontEntry& entry) {
        return entry.dataObject && entry.fontName == name && entry.size == font->getSize() &&
               entry.characterRotation == font->getCharacterRotation();
    };
    for (_MappedFontEntry& entry : fonts)
        if (sameFont(entry) && entry.horizontalScale == font->getHorizontalScale())
            return &entry;
    if ((int)fonts.size() >= TABLE_SIZE) {
        // A scale of 0 is the font's own proportions: as wide as it is high.
        auto widthOf = [&](unsigned short scale) { return scale != 0 ? (float)scale : font->getSize() * 20.0f; };
        const float wanted = widthOf(font->getHorizontalScale());
        _MappedFontEntry* closest = nullptr;
        for (_MappedFontEntry& entry : fonts) {
            if (!sameFont(entry))
                continue;
            const float width = widthOf(entry.horizontalScale);
            const float best = closest != nullptr ? widthOf(closest->horizontalScale) : 0;
            // Example for a size of 10 and a wanted scale of 0, which counts as 200: of entries
            // 150, 180 and 240 the first is taken as a start, 180 replaces it as wider but still
            // not above 200, and 240 is refused because a fitting one is already held.
            if (closest == nullptr || (width <= wanted && (best > wanted || width > best)) ||
                (width > wanted && best > wanted && width < best))
                closest = &entry;
        }
        // Counted even when no entry is found and null is returned, so the counter covers both
        // substituted and unmapped fonts.
        ++fontsGivenWay;
        return closest;
    }
    if (fonts.empty())
        fonts.reserve(TABLE_SIZE); // entries are handed out by address
    fonts.emplace_back();
    _MappedFontEntry& entry = fonts.back();
    // As for the other fonts, the id is the new size of the table: both kinds share one table and
    // one range of ids.
    entry.localId = (unsigned char)fonts.size();
    entry.dataObject = true;
    entry.fontName = name;
    entry.size = font->getSize();
    entry.characterRotation = font->getCharacterRotation();
    entry.horizontalScale = font->getHorizontalScale();
    entry.font = font;
    // The text is UTF-16BE as it stands.
    font->setTranslationEncoding(ResFont::NO_TRANSLATION);
    _ao_logDebugInfoVA("Local id = %d", entry.localId);
    return &entry;
}

_MappedFontEntry* ActiveEnvironmentGroup::sharedEntry(ResFont* font)
{
    // Every local id is in use: a font with the names, size, style,
    // rotation, horizontal scale and kind of an entry shares it, for the
    // entry draws all of them alike. Else the text takes the entry of its
    // names, size, style and rotation whose scale is closest (the widest
    // not wider, else the narrowest), and is counted as given way; a font
    // whose names no entry has cannot be mapped on this page. A font
    // without AFP names is compared by the names it would be given.
    const char* coded = font->getCodedFontName();
    const char* charset = font->getCharacterSetName();
    const char* codePage = font->getCodePageName();
    // Holds the generated name until the function returns, since charset points into it during the
    // comparisons and when the font is given its names.
    std::unique_ptr<char[]> generated;
    if (coded == nullptr && charset == nullptr && codePage == nullptr) {
        generated.reset(buildCharacterSetName(font->getName(), font->getSize(),
                                              font->getWeight() == ResFont::WEIGHT_BOLD, font->getItalic()));
        charset = generated.get();
        codePage = font->getINICodePageName();
    }
    const ResFont::Type type = font->getType();
    const bool outline = type == ResFont::TYPE_OUTLINE || type == ResFont::TYPE_TYPE1 || type == ResFont::TYPE_CID;
    // Here the names have to agree exactly, absent ones included, but the font's full name is not
    // compared. Two fonts whose names contain none of the listed typefaces both generate C0H20000
    // at size 10, plain, and can share an entry.
    auto sameNames = [&](const _MappedFontEntry& entry) {
        return (coded != nullptr || charset != nullptr || codePage != nullptr) && !entry.dataObject &&
               entry.outline == outline && entry.characterRotation == font->getCharacterRotation() &&
               sameStyle(entry, *font) && sameText(entry.hasCodedFontName, entry.codedFontName, coded) &&
               sameText(entry.hasCharacterSetName, entry.characterSetName, charset) &&
               sameText(entry.hasCodePageName, entry.codePageName, codePage);
    };
    // A scale of 0 is the font's own proportions: as wide as it is high.
    auto widthOf = [&](unsigned short scale) { return scale != 0 ? (float)scale : font->getSize() * 20.0f; };
    const float wanted = widthOf(font->getHorizontalScale());
    _MappedFontEntry* closest = nullptr;
    for (_MappedFontEntry& entry : fonts) {
        if (!sameNames(entry))
            continue;
        if (entry.horizontalScale == font->getHorizontalScale()) {
            closest = &entry;
            break;
        }
        const float width = widthOf(entry.horizontalScale);
        const float best = closest != nullptr ? widthOf(closest->horizontalScale) : 0;
        // Example for a wanted 160 with entries 200, 180, 240 and 150 in turn: 200 is taken, 180
        // replaces it as the narrower of two too wide ones, 240 is refused, and 150 replaces 180
        // because it is not wider than wanted.
        if (closest == nullptr || (width <= wanted && (best > wanted || width > best)) ||
            (width > wanted && best > wanted && width < best))
            closest = &entry;
    }
    if (closest != nullptr) {
        // An entry of the same scale draws the text exactly as asked, so only a different scale is
        // counted.
        if (closest->horizontalScale != font->getHorizontalScale())
            ++fontsGivenWay;
        if (generated) {
            font->setCharacterSetName(charset);
            font->setCodePageName(codePage);
        }
        return closest;
    }
    ++fontsGivenWay;
    const char* name = font->getName();
    _ao_logWarningVA("zor::afp::ActiveEnvironmentGroup::generateFontLocalId = All %d font local ids of the page are "
                     "used, unable to map font \"%s\"",
                     TABLE_SIZE, name != nullptr ? name : (coded != nullptr ? coded : ""));
    return nullptr;
}

// Returns the index of the overlay in the table, one less than the local id that addMapPageOverlay
// writes for it: the first overlay returns 0 and is mapped as 1. Names are not looked up, so the
// same overlay given twice takes two places. A null overlay, a missing or empty name and a full
// table give -1.
int ActiveEnvironmentGroup::generateOlyLocalId(IncludePageOverlay* overlay)
{
    _ao_logDebugInfo("zor::afp::ActiveEnvironmentGroup::generateOlyLocalId");
    if (overlay == nullptr) {
        _ao_logDebugInfo("\tOverlay = (NULL)");
        return -1;
    }
    const char* name = overlay->getName();
    if (name == nullptr || name[0] == '\0' || (int)overlays.size() >= TABLE_SIZE)
        return -1;
    overlays.emplace_back(name);
    return (int)overlays.size() - 1;
}

namespace {

struct Typeface {
    const char* text;
    char code;
};

// Tested in this order; the first contained in the font's name decides.
const Typeface typefaces[] = {
    {"Courier", '4'},  {"Letter Gothic", '5'}, {"Gothic Text", '6'}, {"Prestige", '7'},  {"Boldface", '8'},
    {"OCR", '9'},      {"BookMaster", 'B'},    {"HELVETICA", 'H'},   {"IBM Logo", 'I'},  {"Times New Roman", 'N'},
};

} // namespace

// Builds the part common to character set and coded font names: typeface at index 2, style at 3
// and size at 6. The callers fill in the remaining places that differ. The result is a new array
// that the caller releases with delete[], or null for a null name or a size that is not positive.
char* ActiveEnvironmentGroup::buildName(const char* fontName, float size, bool bold, bool italic)
{
    if (fontName == nullptr || size <= 0) {
        _ao_logDebugInfoVA("\tNull font name or invalid font height (%f)", (double)size);
        return nullptr;
    }
    char name[9] = "00000000";
    name[2] = 'H';
    for (const Typeface& t : typefaces)
        if (String::subString(fontName, t.text, true) != nullptr) {
            name[2] = t.code;
            break;
        }
    name[3] = bold && italic ? '5' : bold ? '4' : italic ? '3' : '2';
    // The fraction is dropped, so 9.8 counts as 9. Sizes up to 5 share the character of 6, 10 is
    // '0', 11 to 36 run from 'A' to 'Z', and anything larger stays at 'Z'.
    int n = (int)size;
    if (n <= 5)
        name[6] = '6';
    else if (n <= 9)
        name[6] = (char)('0' + n);
    else if (n == 10)
        name[6] = '0';
    else if (n <= 36)
        name[6] = (char)('A' + (n - 11));
    else
        name[6] = 'Z';
    return Utils::setMutator(nullptr, name, 0);
}

// Courier, bold, at size 12 gives C04400B0: '4' for the typeface, '4' for bold and 'B' for the
// size.
char* ActiveEnvironmentGroup::buildCharacterSetName(const char* fontName, float size, bool bold, bool italic)
{
    char* name = buildName(fontName, size, bold, italic);
    if (name != nullptr) {
        name[0] = 'C';
        name[4] = name[5] = name[7] = '0';
    }
    return name;
}

// The same Courier, bold, at size 12 gives X0441EB2 here; only the places that buildName leaves to
// its callers differ from the character set name.
char* ActiveEnvironmentGroup::buildCodedFontName(const char* fontName, float size, bool bold, bool italic)
{
    char* name = buildName(fontName, size, bold, italic);
    if (name != nullptr) {
        name[0] = 'X';
        name[4] = '1';
        name[5] = 'E';
        name[7] = '2';
    }
    return name;
}

int ActiveEnvironmentGroup::detectCodePageType(char c1, char c2)
{
    // This also protects the strchr calls below, which find the terminating null of their string:
    // '7' followed by a null would otherwise give 1.
    if (c1 == '\0' || c2 == '\0')
        return 2;
    switch (c1) {
    case '3':
    case '8':
        return 1;
    case '5':
        return std::strchr("1239D", c2) != nullptr ? 2 : 1;
    case '6':
        return c2 == 'C' || c2 == 'E' ? 2 : 1;
    case '7':
        return std::strchr("068CDE", c2) != nullptr ? 1 : 2;
    default:
        return 2;
    }
}

namespace {

// A name of fewer than eight characters is blank-padded to eight.
FQNTriplet* nameTriplet(unsigned char type, const std::string& name)
{
    // The buffer bounds the name: snprintf cuts it after 255 characters and always terminates it.
    char padded[256];
    std::snprintf(padded, sizeof padded, "%-8s", name.c_str());
    return new FQNTriplet(type, padded);
}

} // namespace

void ActiveEnvironmentGroup::addMapCodedFont2()
{
    if (fonts.empty()) {
        _ao_logDebugInfo("\tNone of the resource has been mapped");
        return;
    }
    bool any = false;
    for (const _MappedFontEntry& entry : fonts)
        any = any || !entry.dataObject;
    // With nothing but data-object fonts there is no coded font to map, and a field without groups
    // must not enter the list. addMapDataResource maps those fonts.
    if (!any)
        return;
    MapCodedFont* field = new MapCodedFont();
    for (const _MappedFontEntry& entry : fonts) {
        if (entry.dataObject)
            continue;
        TripletRepeatingGroup* group = new TripletRepeatingGroup();
        // A coded font name stands for a character set and code page together, so those two are
        // written only when there is none.
        if (entry.hasCodedFontName) {
            group->addTriplet(nameTriplet(0x8E, entry.codedFontName));
        } else {
            if (entry.hasCharacterSetName)
                group->addTriplet(nameTriplet(0x86, entry.characterSetName));
            if (entry.hasCodePageName)
                group->addTriplet(nameTriplet(0x85, entry.codePageName));
        }
        // An outline font can be drawn at any size, so its group has to state one: 12 points
        // become 240. A horizontal scale of 0 means the font's own proportions and is left out.
        if (entry.outline) {
            // The point size in 1440ths of an inch.
            FDSTriplet* fds = new FDSTriplet((unsigned short)(entry.size / 72.0f * 1440.0f), 0, entry.italic, false,
                                             false, false, false, false,
                                             entry.bold ? FDSTriplet::WEIGHT_BOLD : FDSTriplet::WEIGHT_MEDIUM,
                                             FDSTriplet::WIDTH_MEDIUM);
            fds->setOutlineFont(true);
            fds->setTransForm(true);
            group->addTriplet(fds);
            if (entry.horizontalScale != 0)
                group->addTriplet(new FHSFTriplet(entry.horizontalScale));
        }
        group->addTriplet(new RLITriplet(5, entry.localId));
        // Added last, because addRepeatingGroup measures the group as it stands.
        field->addRepeatingGroup(group);
    }
    addToContent(fields, field);
}

void ActiveEnvironmentGroup::addMapDataResource()
{
    // Per font: the text's encoding (UTF-16, CCSID 1200), the font's full
    // name as the external reference its resource carries, the local id
    // the text selects it by, the TrueType classification and the size.
    MapDataResource* field = nullptr;
    for (const _MappedFontEntry& entry : fonts) {
        if (!entry.dataObject)
            continue;
        if (field == nullptr)
            field = new MapDataResource();
        TripletRepeatingGroup* group = new TripletRepeatingGroup();
        group->addTriplet(new CGCSGIDTriplet(0, 0, 1200));
        FQNTriplet* name = new FQNTriplet(0xDE, entry.fontName.c_str());
        name->setUTF16(true);
        group->addTriplet(name);
        // The local id travels as a one-byte string. Ids start at 1, so the byte is never the
        // terminator, and translation to EBCDIC is turned off below because it would change the
        // number.
        const char local[2] = {(char)entry.localId, '\0'};
        FQNTriplet* id = new FQNTriplet(0xBE, local);
        id->setEBCDICTranslationEncoding(false);
        group->addTriplet(id);
        ObjectClassificationTriplet* classification =
            new ObjectClassificationTriplet(ObjectClassificationTriplet::OT_TRUETYPE);
        classification->setObjectClass(0x41);
        classification->setStructureFlags(0x5400);
        group->addTriplet(classification);
        // The size and the horizontal scale in 1440ths of an inch; the
        // rotation as X'0000', X'2D00', X'5A00' or X'8700'.
        unsigned short rotation = (unsigned short)(((entry.characterRotation % 360 + 360) % 360 / 90) * 0x2D00);
        // Adding 0.5 rounds the size to the nearest unit: 10.5 points give 210. The scale is
        // passed on as it is, 0 included.
        group->addTriplet(
            new DOFDTriplet((unsigned short)(entry.size * 20.0f + 0.5f), rotation, entry.horizontalScale));
        field->addRepeatingGroup(group);
    }
    if (field != nullptr)
        addToContent(fields, field);
}

void ActiveEnvironmentGroup::addMapPageOverlay()
{
    if (overlays.empty()) {
        _ao_logDebugInfo("\tNone of the overlay resource has been mapped");
        return;
    }
    MapPageOverlay* field = new MapPageOverlay();
    for (size_t i = 0; i < overlays.size(); i++) {
        TripletRepeatingGroup* group = new TripletRepeatingGroup();
        group->addTriplet(nameTriplet(0x84, overlays[i]));
        // Must stay one above the index that generateOlyLocalId returned for this overlay.
        group->addTriplet(new RLITriplet(2, (unsigned char)(i + 1)));
        field->addRepeatingGroup(group);
    }
    addToContent(fields, field);
}

// Completes the field list and then writes it: the begin field at position 0, the maps built from
// the tables, the descriptors not yet listed, and the end field. Since it adds to the list, it is
// meant to run once per group, after the last font and overlay has been registered.
int ActiveEnvironmentGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ActiveEnvironmentGroup::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream = (NULL)");
        return -1;
    }
    addBeginActiveEnvironmentGroup();
    addMapCodedFont2();
    addMapDataResource();
    addMapPageOverlay();
    if (pageDescriptor != nullptr && !pageDescriptorListed)
        addPageDescriptor(pageDescriptor);
    if (writeTextDescriptor) {
        if (textDescriptor != nullptr && !textDescriptorListed)
            addPresentationTextDescriptor(textDescriptor);
    } else if (!textDescriptorListed) {
        // A page without a text descriptor drops the one made by the constructor. The pointer is
        // cleared because the destructor deletes an unlisted descriptor again.
        delete textDescriptor;
        textDescriptor = nullptr;
    }
    addEndActiveEnvironmentGroup();
    _ao_logInfo("Begin Active Environment Group");
    int result = writeContent(fields, stream, flags);
    _ao_logInfo("End Active Environment Group");
    return result;
}

} // namespace afp
} // namespace zor
