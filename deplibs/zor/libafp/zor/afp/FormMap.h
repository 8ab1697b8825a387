// A form definition as a resource: zor::afp::ResFormMap (BFM, one document
// environment group, the medium maps, EFM), its zor::afp::DocumentEnvironmentGroup
// (BDG ... EDG) and zor::afp::MediumMap (BMM ... EMM), and the fields they
// carry beside the page positions: Medium Descriptor (MDD), Medium
// Modification Control (MMC) and End Document Environment Group.
#ifndef ZOR_AFP_FORMMAP_H
#define ZOR_AFP_FORMMAP_H

#include "GenericSpool.h"
#include "ObjectTriplets.h"
#include "PagePosition.h"
#include "Resource.h"

namespace zor {
namespace afp {

// X'D3A688': 21 bytes (unit bases, units per unit base, extents, flags),
// and a Medium Orientation triplet when the rotation is not 0.
class MediumDescriptor : public StructuredField {
public:
    MediumDescriptor();
    MediumDescriptor(unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits, unsigned short yUnits,
                     unsigned short xExtent, unsigned short yExtent, unsigned char flags,
                     MediumOrientationTriplet::eOrientation rotation);
    void setXUnitBase(unsigned char value) { xUnitBase = value; }
    void setYUnitBase(unsigned char value) { yUnitBase = value; }
    void setXResolution(unsigned short value) { xUnits = value; }
    void setYResolution(unsigned short value) { yUnits = value; }
    void setXExtent(unsigned short value) { xExtent = value; }
    void setYExtent(unsigned short value) { yExtent = value; }
    void setFlags(unsigned char value) { flags = value; }
    void setRotation(MediumOrientationTriplet::eOrientation value) { rotation = value; }
    unsigned char getXUnitBase() const { return xUnitBase; }
    unsigned char getYUnitBase() const { return yUnitBase; }
    unsigned short getXResolution() const { return xUnits; }
    unsigned short getYResolution() const { return yUnits; }
    unsigned short getXExtent() const { return xExtent; }
    unsigned short getYExtent() const { return yExtent; }
    unsigned char getFlags() const { return flags; }
    MediumOrientationTriplet::eOrientation getRotation() const { return rotation; }
    // -2 (bytes written) without the orientation triplet.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char xUnitBase = 0;
    unsigned char yUnitBase = 0;
    unsigned short xUnits = 0;
    unsigned short yUnits = 0;
    unsigned short xExtent = 0;
    unsigned short yExtent = 0;
    unsigned char flags = 0;
    MediumOrientationTriplet::eOrientation rotation = MediumOrientationTriplet::PORTRAIT;
    bool orientationAttached = false;
};

// X'D3A788': the id, X'FF', then the keyword pairs set, in ascending code
// order from X'0E' to X'FC'.
class MediumModificationControl : public StructuredField {
public:
    typedef unsigned char eKeyword;
    static const unsigned char FIRST_KEYWORD = 0x0E;
    static const unsigned char LAST_KEYWORD = 0xFC;

    explicit MediumModificationControl(unsigned char id = 0) : id(id) {}
    void setId(unsigned char value) { id = value; }
    unsigned char getId() const { return id; }
    // A code outside X'0E' to X'FC' is not written and so not kept.
    int setKeyword(eKeyword code, unsigned char value);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char id;
    unsigned char values[256] = {};
    bool set[256] = {};
    unsigned char count = 0;
};

// X'D3A9C4': 16 bytes with a name, 8 without (as the group makes it).
class EndDocumentEnvironmentGroup : public StructuredField {
public:
    EndDocumentEnvironmentGroup() = default;
    explicit EndDocumentEnvironmentGroup(const char* name) { setName(name); }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// The fields of a document environment group or a medium map: one page
// position of either format, a medium descriptor, and their content list
// in the order the fields were first created. A repeated create call adds
// nothing, so no field is written twice.
class MediumFields {
public:
    MediumFields() = default;
    ~MediumFields();
    MediumFields(const MediumFields&) = delete;
    MediumFields& operator=(const MediumFields&) = delete;

    // -1 when the page position of the other format exists.
    int createAndSetPagePosition1(unsigned short x, unsigned short y);
    int createAndSetPagePosition2();
    // -1 without a format 2 page position.
    int addPGP2RepeatingGroup(short x, short y, PagePosition2::ePageOrientation orientation,
                              PagePosition2::eSheetSide sheetSide, unsigned char flags, unsigned char pmcId);
    int createAndSetMediumDescriptor(unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits,
                                     unsigned short yUnits, unsigned short xExtent, unsigned short yExtent,
                                     unsigned char flags, MediumOrientationTriplet::eOrientation rotation);
    PagePosition1* getPagePosition1() const { return pagePosition1; }
    PagePosition2* getPagePosition2() const { return pagePosition2; }
    MediumDescriptor* getMediumDescriptor() const { return mediumDescriptor; }

protected:
    // The begin field, the content, the end field; the last child's result.
    int writeFields(DataStream* stream, unsigned short flags, StructuredField* begin, StructuredField* end,
                    const char* infoLine);
    ContentList*& fieldList() { return content; }

private:
    PagePosition1* pagePosition1 = nullptr;
    PagePosition2* pagePosition2 = nullptr;
    MediumDescriptor* mediumDescriptor = nullptr;
    ContentList* content = nullptr;
};

class DocumentEnvironmentGroup : public EnvironmentGroup, public MediumFields {
public:
    DocumentEnvironmentGroup() = default;
    // BDG, the fields in order, EDG (8 bytes, unnamed).
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

class MediumMap : public Writable, public MediumFields {
public:
    explicit MediumMap(const char* name = nullptr);
    ~MediumMap() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    int createAndSetMediumCopyCount();
    // -1 without a copy count; otherwise 0, also when the count refused
    // the group.
    int addMCCRepeatingGroup(unsigned short startCopy, unsigned short endCopy, unsigned char mmcId);
    MediumCopyCount* getMediumCopyCount() const { return mediumCopyCount; }
    // A new control on every call, written in the order made.
    MediumModificationControl* createAndAddMediumModificationControl(unsigned char id);
    // BMM with the name, the fields in order, EMM.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* name = nullptr;
    MediumCopyCount* mediumCopyCount = nullptr;
};

class ResFormMap : public Resource {
public:
    ResFormMap() = default;
    explicit ResFormMap(const char* name) : Resource(name) {}

    DocumentEnvironmentGroup* getDocumentEnvironmentGroup() const { return environmentGroup; }
    // BFM and the document environment group at the head of the content.
    int initialize() override;
    int createAndSetDocumentEnvironmentGroup();
    // Null: -1; otherwise appended, 0.
    int addMediumMap(MediumMap* map);
    // Initialises when needed and appends EFM.
    int finalize() override;

private:
    DocumentEnvironmentGroup* environmentGroup = nullptr;
    bool ended = false;
};

} // namespace afp
} // namespace zor

#endif
