// The page position and copy-count fields of document environment groups
// and medium maps: Page Position format 1 (PGP-1, X'D3ACCF'), format 2
// (PGP-2, X'D3B1AF') with its repeating groups, and Medium Copy Count
// (MCC, X'D3A288') with at most 128 repeating groups.
#ifndef ZOR_AFP_PAGEPOSITION_H
#define ZOR_AFP_PAGEPOSITION_H

#include "StructuredField.h"

namespace zor {
namespace afp {

// Always 14 bytes: X and Y offset, each as X'00' and two bytes.
class PagePosition1 : public StructuredField {
public:
    PagePosition1() = default;
    PagePosition1(unsigned short x, unsigned short y) : xOffset(x), yOffset(y) {}
    void setXOffset(unsigned short value) { xOffset = value; }
    void setYOffset(unsigned short value) { yOffset = value; }
    unsigned short getXOffset() const { return xOffset; }
    unsigned short getYOffset() const { return yOffset; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short xOffset = 0;
    unsigned short yOffset = 0;
};

// One page placement of a PGP-2: 10 bytes, one more for nonzero flags and
// one more for a nonzero page modification control id.
class PGP2RepeatingGroup : public RepeatingGroup {
public:
    PGP2RepeatingGroup() { length = 0; }
    void setXOffset(short value) { xOffset = value; }
    void setYOffset(short value) { yOffset = value; }
    void setOrientation(unsigned short value) { orientation = value; }
    void setSheetSide(unsigned char value) { sheetSide = value; }
    void setFlags(unsigned char value) { flags = value; }
    void setPMCId(unsigned char value) { pmcId = value; }
    short getXOffset() const { return xOffset; }
    short getYOffset() const { return yOffset; }
    unsigned short getOrientation() const { return orientation; }
    unsigned char getSheetSide() const { return sheetSide; }
    unsigned char getFlags() const { return flags; }
    unsigned char getPMCId() const { return pmcId; }
    unsigned short evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short xOffset = 0;
    short yOffset = 0;
    unsigned short orientation = 0;
    unsigned char sheetSide = 0;
    unsigned char flags = 0;
    unsigned char pmcId = 0;
};

// A field whose data ends in repeating groups held in its triplet list.
class GroupedField : public StructuredField {
protected:
    // Grows the field's length by the group's and appends the group (one
    // reference); a group that would pass the field limit is deleted and
    // the limit's E001 passed on.
    void appendGroup(RepeatingGroup* group);
};

class PagePosition2 : public GroupedField {
public:
    // The page's rotation on the medium.
    enum ePageOrientation : unsigned short {
        ORIENTATION_0 = 0x0000,
        ORIENTATION_90 = 0x2D00,
        ORIENTATION_180 = 0x5A00,
        ORIENTATION_270 = 0x8700
    };
    enum eSheetSide : unsigned char { FRONT_SIDE = 0, BACK_SIDE = 1, BOTH_SIDES_FRONT = 2, BOTH_SIDES_BACK = 3 };

    PagePosition2();
    // The group's length is fixed here: later setter calls on the group do
    // not change the field's length.
    void addRepeatingGroup(short x, short y, ePageOrientation orientation, eSheetSide sheetSide,
                           unsigned char flags, unsigned char pmcId);
    // The header, then the groups; -2 (header written) without groups.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// One copy range of an MCC: start, end, X'00', medium modification control id.
class MCCRepeatingGroup : public RepeatingGroup {
public:
    MCCRepeatingGroup() = default;
    MCCRepeatingGroup(unsigned short start, unsigned short end, unsigned char mmcId)
        : startCopy(start), endCopy(end), mmcId(mmcId)
    {
    }
    void setStartCopyNumber(unsigned short value) { startCopy = value; }
    void setEndCopyNumber(unsigned short value) { endCopy = value; }
    void setMMCId(unsigned char value) { mmcId = value; }
    unsigned short getStartCopyNumber() const { return startCopy; }
    unsigned short getEndCopyNumber() const { return endCopy; }
    unsigned char getMMCId() const { return mmcId; }
    unsigned short evaluateLength() override { return length = 6; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short startCopy = 0;
    unsigned short endCopy = 0;
    unsigned char mmcId = 0;
};

class MediumCopyCount : public GroupedField {
public:
    static const int MAX_GROUPS = 128;

    MediumCopyCount();
    // 0 added; -1 (field unchanged) past 128 groups.
    int addRepeatingGroup(unsigned short startCopy, unsigned short endCopy, unsigned char mmcId);
    // The header, then the groups; -2 (header written) without groups.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

} // namespace afp
} // namespace zor

#endif
