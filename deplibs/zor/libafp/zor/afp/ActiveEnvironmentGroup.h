// The active environment group of a page (BAG ... EAG) with what it maps:
// the fonts of the page's text as coded-font local ids (Map Coded Font,
// format 2), the overlays the page includes (Map Page Overlay), and the
// Page Descriptor (PGD) and Presentation Text Descriptor (PTD). Groups read
// from page definitions hold Map Coded Font format 1 fields instead, which
// the line-data formatters look fonts up in.
#ifndef ZOR_AFP_ACTIVEENVIRONMENTGROUP_H
#define ZOR_AFP_ACTIVEENVIRONMENTGROUP_H

#include <string>
#include <vector>

#include "Descriptor.h"
#include "GenericSpool.h"

namespace zor {

class ResFont;

namespace afp {

class PresentationTextDescriptor;
class IncludePageOverlay;

// X'D3A6AF', 23 bytes: unit bases, units per unit base and page extents.
class PageDescriptor : public Descriptor {
public:
    PageDescriptor(unsigned char xBase, unsigned char yBase, unsigned short xUnits, unsigned short yUnits,
                   unsigned short xExtent, unsigned short yExtent);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Page Descriptor"; }
};

// Map Coded Font format 2 (X'D3AB8A') and Map Page Overlay (X'D3ABD8'): the
// header, then one triplet repeating group per mapped resource.
class TripletGroupField : public StructuredField {
public:
    // Null is ignored; otherwise appended with one reference.
    void addRepeatingGroup(TripletRepeatingGroup* group);
    // -1 without stream or groups.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    TripletGroupField(const unsigned char* templateBytes, const char* line);

private:
    const unsigned char* templateBytes;
    const char* line;
};

class MapCodedFont : public TripletGroupField {
public:
    MapCodedFont();
    const char* getTitle() const override { return "Map Coded Font"; }
};

// Map Data Resource (X'D3ABC3'): one group per data-object font.
class MapDataResource : public TripletGroupField {
public:
    MapDataResource();
    const char* getTitle() const override { return "Map Data Resource"; }
};

class MapPageOverlay : public TripletGroupField {
public:
    MapPageOverlay();
    const char* getTitle() const override { return "Map Page Overlay"; }
};

// One font of a Map Coded Font format 1: 28 bytes, 30 with the character
// rotation.
class MCF1RepeatingGroup : public RepeatingGroup {
public:
    MCF1RepeatingGroup() = default;
    ~MCF1RepeatingGroup() override;
    void setLength(unsigned char value) { groupLength = value; }
    void setFontLocalId(unsigned char value) { localId = value; }
    void setSectionId(unsigned char value) { sectionId = value; }
    void setCodedFontName(const char* text);
    void setCharacterSetName(const char* text);
    void setCodePageName(const char* text);
    void setCharacterRotation(unsigned short value) { rotation = value; }
    unsigned char getGroupLength() const { return groupLength; }
    unsigned char getFontLocalId() const { return localId; }
    unsigned char getSectionId() const { return sectionId; }
    const char* getCodedFontName() const { return codedFontName; }
    const char* getCharacterSetName() const { return characterSetName; }
    const char* getCodePageName() const { return codePageName; }
    unsigned short getCharacterRotation() const { return rotation; }
    unsigned short evaluateLength() override { return length = groupLength; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char groupLength = 0;
    unsigned char localId = 0;
    unsigned char sectionId = 0;
    char* codedFontName = nullptr;
    char* characterSetName = nullptr;
    char* codePageName = nullptr;
    unsigned short rotation = 0;
};

// X'D3B18A': fonts by local id. Ids X'01'-X'7F' and X'FE' are taken; a
// later group of the same id is the one found.
class MapCodedFont1 : public StructuredField {
public:
    MapCodedFont1();
    void setRepeatingGroupLength(unsigned char value) { groupLength = value; }
    unsigned char getRepeatingGroupLength() const { return groupLength; }
    // Rotation X'FFFF': a 28-byte group without rotation.
    void addRepeatingGroup(unsigned char localId, unsigned char sectionId, const char* codedFontName,
                           const char* characterSetName, const char* codePageName, unsigned short rotation);
    MCF1RepeatingGroup* getRepeatingGroup(unsigned char localId) const { return byId[localId]; }
    MCF1RepeatingGroup* getFirstValidRepeatingGroup() const;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Map Coded Font Format 1"; }

private:
    unsigned char groupLength = 0;
    MCF1RepeatingGroup* byId[256] = {};
};

// One font of the page's table.
struct _MappedFontEntry {
    unsigned char localId = 0; // 1 to 254; 0 a free entry
    std::string codedFontName;
    std::string characterSetName;
    std::string codePageName;
    std::string fontName;
    bool hasCodedFontName = false;
    bool hasCharacterSetName = false;
    bool hasCodePageName = false;
    bool bold = false;
    bool italic = false;
    bool outline = false;
    bool dataObject = false; // mapped by Map Data Resource, not Map Coded Font
    float size = 0;
    short characterRotation = 0;
    unsigned short horizontalScale = 0; // 1440ths; 0 none
    ResFont* font = nullptr; // not owned
};

// What getNthMappedRes answers; the names belong to the group.
struct _MappedResInfo {
    unsigned char localId;
    const char* codedFontName;
    const char* characterSetName;
    const char* codePageName;
    unsigned short characterRotation;
};

class ActiveEnvironmentGroup : public EnvironmentGroup {
public:
    // The number of font local ids and overlay slots.
    static const int TABLE_SIZE = 254;

    ActiveEnvironmentGroup();
    // The page's PGD from the first six values, its PTD from the last six.
    ActiveEnvironmentGroup(unsigned char pgdXBase, unsigned char pgdYBase, unsigned short pgdXUnits,
                           unsigned short pgdYUnits, unsigned short pgdXExtent, unsigned short pgdYExtent,
                           unsigned char ptdXBase, unsigned char ptdYBase, unsigned short ptdXUnits,
                           unsigned short ptdYUnits, unsigned short ptdXExtent, unsigned short ptdYExtent);
    ~ActiveEnvironmentGroup() override;

    PageDescriptor* getPageDescriptor() const { return pageDescriptor; }
    PresentationTextDescriptor* getPresentationTextDescriptor() const { return textDescriptor; }
    void setWritePresentationTextDescriptor(bool on) { writeTextDescriptor = on; }
    bool isPresentationTextDescriptor() const { return writeTextDescriptor; }

    // Reading side: the fields as they are read.
    PageDescriptor* addPageDescriptor(PageDescriptor* descriptor);
    PresentationTextDescriptor* addPresentationTextDescriptor(PresentationTextDescriptor* descriptor);
    void addBeginActiveEnvironmentGroup(StructuredField* field);
    void addBeginActiveEnvironmentGroup();
    void addEndActiveEnvironmentGroup(StructuredField* field);
    void addEndActiveEnvironmentGroup();
    // Placement 2 appends, any other value puts the field first.
    void addStructuredField(StructuredField* field, unsigned char placement);
    void addMapCodedFont1(MapCodedFont1* field);
    // The fields in the order they were added; null before the first.
    ContentList* getFieldList() const { return fields; }
    // The first format-1 group of that local id, or null; the caller
    // deletes the record.
    _MappedResInfo* getNthMappedRes(unsigned char localId) const;

    // The font's entry, made when the font is new; null for no font or
    // when the table is full and no entry has the font's names.
    _MappedFontEntry* generateFontLocalId(ResFont* font);
    // The overlay's slot (its local id less one), or -1.
    int generateOlyLocalId(IncludePageOverlay* overlay);
    int getMappedFontCount() const { return (int)fonts.size(); }
    // The fonts asked for, with every local id in use, that got no entry of
    // their own: drawn at another entry's horizontal scale, or unmapped.
    long getFontsGivenWay() const { return fontsGivenWay; }

    // Eight-character names for fonts without AFP names; the caller owns
    // the result (new[]). Null without a name or for a size of 0 or less.
    static char* buildName(const char* fontName, float size, bool bold, bool italic);
    static char* buildCharacterSetName(const char* fontName, float size, bool bold, bool italic);
    static char* buildCodedFontName(const char* fontName, float size, bool bold, bool italic);
    // 1 or 2, from the code page name's characters.
    static int detectCodePageType(char c1, char c2);

    void addMapCodedFont2();
    void addMapDataResource();
    void addMapPageOverlay();

    // BAG, MCF, MDR, MPO, PGD, PTD (when asked), EAG; the result of the last
    // field written, -1 without a stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    _MappedFontEntry* sharedEntry(ResFont* font);
    _MappedFontEntry* dataObjectEntry(ResFont* font);

    PageDescriptor* pageDescriptor = nullptr;
    PresentationTextDescriptor* textDescriptor = nullptr;
    bool pageDescriptorListed = false;
    bool textDescriptorListed = false;
    std::vector<MapCodedFont1*> mcf1Fields; // held by the field list
    ContentList* fields = nullptr;
    std::vector<_MappedFontEntry> fonts;
    long fontsGivenWay = 0;
    std::vector<std::string> overlays;
    bool writeTextDescriptor = true;
};

} // namespace afp
} // namespace zor

#endif
