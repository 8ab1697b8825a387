/*
 * Writes page position and copy count fields, and builds the two of them that carry repeating
 * groups. Adding a group fixes its length, adds that to the field's running total and puts the
 * group in the field's triplet list. Writing sends the introducer, then the header with the total
 * patched in, then the groups from the list. The total must therefore be complete before the
 * write, since the header goes out ahead of the groups it counts.
 */
#include "PagePosition.h"

#include <cstring>

#include "DataStream.h"
#include "Logger.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// X'00' and the two bytes of a 16-bit offset (negative ones keep their
// two's-complement bytes).
void putOffset(unsigned char* at, unsigned int value)
{
    at[0] = 0;
    put16(at + 1, value & 0xFFFF);
}

// The header of PGP-2 and MCC with the total length, then the groups.
int writeWithGroups(StructuredField& field, DataStream* stream, unsigned short flags, const unsigned char* header,
                    int size, int (*introducer)(DataStream*, unsigned short))
{
    // The introducer comes in as a plain function pointer because this helper is not a member of
    // the field. A negative result from it or from the header write ends the job with that same
    // code.
    int result = introducer(stream, flags);
    if (result < 0)
        return result;
    unsigned char bytes[16];
    // The header must fit the 16-byte buffer; size is not checked here.
    std::memcpy(bytes, header, size);
    // Replaces the template's first two bytes. Two PGP-2 groups of 10 and 12 bytes give the header
    // size plus 22.
    put16(bytes, field.getTotalLength());
    result = stream->write(bytes, size);
    if (result < 0)
        return result;
    if (field.getTripletList() == nullptr) {
        _ao_logDebugInfo("\tRepeating group list is empty");
        return -2;
    }
    return writeContent(field.getTripletList(), stream, flags);
}

} // namespace

void GroupedField::appendGroup(RepeatingGroup* group)
{
    // The length is added before the group joins the list, so a refused group never becomes part
    // of the content. evaluateLength() also stores the length in the group, which
    // PGP2RepeatingGroup::write() depends on later.
    try {
        growTotal(group->evaluateLength());
    } catch (...) {
        delete group;
        throw;
    }
    addToContent(tripletListRef(), group);
}

int PagePosition1::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PagePosition1::write");
    if (stream == nullptr)
        return -1;
    writeIntroducer(stream, flags);
    _ao_logInfo("Page Position - 1");
    unsigned char bytes[sizeof SFI_PGP1];
    // The template supplies bytes 0 to 7; the offsets fill 8 to 10 and 11 to 13.
    std::memcpy(bytes, SFI_PGP1, sizeof bytes);
    putOffset(bytes + 8, xOffset);
    putOffset(bytes + 11, yOffset);
    return stream->write(bytes, sizeof bytes);
}

unsigned short PGP2RepeatingGroup::evaluateLength()
{
    // The template has room for both optional bytes, and each zero value takes one off: 12 with
    // both set, 10 with neither.
    length = (unsigned short)(sizeof SFI_PGP2_RG - (flags == 0 ? 1 : 0) - (pmcId == 0 ? 1 : 0));
    return length;
}

int PGP2RepeatingGroup::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PGP2RepeatingGroup::write");
    if (stream == nullptr)
        return -1;
    _ao_logInfo("Page Position 2 - Repeating Group");
    unsigned char bytes[sizeof SFI_PGP2_RG];
    std::memcpy(bytes, SFI_PGP2_RG, sizeof bytes);
    bytes[0] = (unsigned char)length;
    putOffset(bytes + 1, (unsigned short)xOffset);
    putOffset(bytes + 4, (unsigned short)yOffset);
    put16(bytes + 7, orientation);
    bytes[9] = sheetSide;
    // The fixed part ends at byte 9; from here at counts the bytes actually filled.
    int at = 10;
    if (flags != 0)
        bytes[at++] = flags;
    if (pmcId != 0)
        bytes[at++] = pmcId;
    // Never sends more than the length fixed when the group was added. If flags are set
    // afterwards, at reaches 11 while length is still 10, and 10 bytes go out, as the field's
    // total counted.
    return stream->write(bytes, length < at ? length : at);
}

// The total starts at the header's size, so each added group only has to add its own length.
PagePosition2::PagePosition2() { setTotalLength(sizeof SFI_PGP2); }

void PagePosition2::addRepeatingGroup(short x, short y, ePageOrientation orientation, eSheetSide sheetSide,
                                      unsigned char flags, unsigned char pmcId)
{
    PGP2RepeatingGroup* group = new PGP2RepeatingGroup();
    group->setXOffset(x);
    group->setYOffset(y);
    group->setOrientation(orientation);
    group->setSheetSide(sheetSide);
    if (flags != 0)
        group->setFlags(flags);
    if (pmcId != 0)
        group->setPMCId(pmcId);
    // Must come after the setters, because flags and pmcId decide the length evaluated there. The
    // group belongs to the field from here on.
    appendGroup(group);
}

int PagePosition2::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::PagePosition2::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream is (null)");
        return -1;
    }
    _ao_logInfo("Page Position - 2");
    return writeWithGroups(*this, stream, flags, SFI_PGP2, sizeof SFI_PGP2, &StructuredField::writeIntroducer);
}

int MCCRepeatingGroup::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::MCCRepeatingGroup::write");
    if (stream == nullptr)
        return -1;
    _ao_logInfo("Medium Copy Count - Repeating Group");
    unsigned char bytes[sizeof SFI_MCC_RG];
    std::memcpy(bytes, SFI_MCC_RG, sizeof bytes);
    // Byte 0 of the template holds the group's length and is not written.
    put16(bytes + 1, startCopy);
    put16(bytes + 3, endCopy);
    bytes[5] = 0;
    bytes[6] = mmcId;
    // Six bytes, matching evaluateLength(). Copies 1 to 3 with id 2 go out as the 16-bit values 1
    // and 3, X'00' and X'02'.
    return stream->write(bytes + 1, 6);
}

MediumCopyCount::MediumCopyCount() { setTotalLength(sizeof SFI_MCC); }

int MediumCopyCount::addRepeatingGroup(unsigned short startCopy, unsigned short endCopy, unsigned char mmcId)
{
    ContentList* list = getTripletList();
    // Tested before a group is created, so a refusal has nothing to undo. A null list counts as
    // empty; with 127 groups one more is accepted, with 128 it is refused.
    if (list != nullptr && list->getCount() >= MAX_GROUPS) {
        _ao_logInfo("\tMore than 128 repeating groups are not allowed in MCC");
        return -1;
    }
    MCCRepeatingGroup* group = new MCCRepeatingGroup(startCopy, endCopy, mmcId);
    appendGroup(group);
    return 0;
}

int MediumCopyCount::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::MediumCopyCount::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream is (null)");
        return -1;
    }
    _ao_logInfo("Medium Copy Count");
    return writeWithGroups(*this, stream, flags, SFI_MCC, sizeof SFI_MCC, &StructuredField::writeIntroducer);
}

} // namespace afp
} // namespace zor
