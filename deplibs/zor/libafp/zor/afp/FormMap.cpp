/*
 * Builds and writes an AFP form definition: the begin and end fields, with one document
 * environment group and the medium maps between them. ResFormMap gathers these as content, with
 * initialize() setting up the head, addMediumMap() appending and finalize() closing the list. The
 * group and the map both draw on MediumFields, whose create calls put a field in a content list
 * and keep a pointer to it for later changes; writeFields() then sends that list between a begin
 * and an end field. A create call therefore has to come before the call that adds a repeating
 * group to what it made.
 */
#include "FormMap.h"

#include <cstring>
#include <memory>

#include "BeginEnd.h"
#include "DataStream.h"
#include "Logger.h"
#include "SFITemplates.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// ---------------------------------------------------------------- MediumDescriptor

MediumDescriptor::MediumDescriptor() { setTotalLength(sizeof SFI_MDD); }

MediumDescriptor::MediumDescriptor(unsigned char xBase, unsigned char yBase, unsigned short xPerBase,
                                   unsigned short yPerBase, unsigned short xExt, unsigned short yExt,
                                   unsigned char mediumFlags, MediumOrientationTriplet::eOrientation orientation)
    : xUnitBase(xBase), yUnitBase(yBase), xUnits(xPerBase), yUnits(yPerBase), xExtent(xExt), yExtent(yExt),
      flags(mediumFlags), rotation(orientation)
{
    setTotalLength(sizeof SFI_MDD);
}

int MediumDescriptor::write(DataStream* stream, unsigned short writeFlags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    int result = writeIntroducer(stream, writeFlags);
    if (result < 0)
        return result;
    _ao_logInfo("Medium Descriptor");
    unsigned char bytes[sizeof SFI_MDD];
    std::memcpy(bytes, SFI_MDD, sizeof bytes);
    bytes[8] = xUnitBase;
    bytes[9] = yUnitBase;
    put16(bytes + 10, xUnits);
    put16(bytes + 12, yUnits);
    put24(bytes + 14, xExtent);
    put24(bytes + 17, yExtent);
    bytes[20] = flags;
    // Attached once, so that a second write does not grow the field.
    if (rotation != 0 && !orientationAttached) {
        addTriplet(new MediumOrientationTriplet(rotation));
        orientationAttached = true;
    }
    // Read only now, because the triplet attached above adds to the total, and the length field
    // has to cover it as well as these fixed bytes.
    put16(bytes, getTotalLength());
    result = stream->write(bytes, sizeof bytes);
    if (result < 0)
        return result;
    // The fixed bytes have already gone out here, so -2 means that no triplet followed them, not
    // that the stream refused the write.
    if (!hasTriplets())
        return -2;
    return writeTriplets(stream, writeFlags);
}

// ---------------------------------------------------------------- MediumModificationControl

int MediumModificationControl::setKeyword(eKeyword code, unsigned char value)
{
    if (code < FIRST_KEYWORD || code > LAST_KEYWORD)
        return -1;
    // Presence is kept apart from the value, so a keyword set to 0 is still written. Setting a
    // code again replaces its value without counting it twice.
    if (!set[code]) {
        set[code] = true;
        count++;
    }
    values[code] = value;
    return 0;
}

int MediumModificationControl::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    writeIntroducer(stream, flags);
    _ao_logInfo("Medium Modification Control");
    // The codes from 0x0E to 0xFC are 239 in number, so their pairs take at most 478 bytes and fit
    // in the 512 added to the template.
    unsigned char bytes[sizeof SFI_MMC + 2 * 256];
    std::memcpy(bytes, SFI_MMC, sizeof SFI_MMC);
    bytes[8] = id;
    int n = sizeof SFI_MMC;
    // n is both the next free position and the final length: two keywords set add four bytes to
    // the template.
    for (int code = FIRST_KEYWORD; code <= LAST_KEYWORD; code++) {
        if (set[code]) {
            bytes[n++] = (unsigned char)code;
            bytes[n++] = values[code];
        }
    }
    // The length is known only after the loop, so the object's total and the first two bytes are
    // both set here.
    setTotalLength((unsigned short)n);
    put16(bytes, (unsigned int)n);
    return stream->write(bytes, n);
}

// ---------------------------------------------------------------- EndDocumentEnvironmentGroup

int EndDocumentEnvironmentGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    writeIntroducer(stream, flags);
    _ao_logInfo("End Document Environment Group");
    unsigned char bytes[sizeof SFI_EDG];
    std::memcpy(bytes, SFI_EDG, sizeof bytes);
    // Without a name only the first 8 bytes of the template are sent, and the length field is
    // changed to match them.
    if (getName() == nullptr) {
        put16(bytes, 8);
        return stream->write(bytes, 8);
    }
    putName(bytes + 8);
    return stream->write(bytes, sizeof bytes);
}

// ---------------------------------------------------------------- MediumFields

MediumFields::~MediumFields() { delete content; }

// A repeated call returns 0 but keeps the first x and y and ignores the new ones.
int MediumFields::createAndSetPagePosition1(unsigned short x, unsigned short y)
{
    if (pagePosition2 != nullptr)
        return -1;
    if (pagePosition1 == nullptr)
        addToContent(content, pagePosition1 = new PagePosition1(x, y));
    return 0;
}

// Whichever format is created first bars the other for the life of the object, since neither
// pointer is ever reset.
int MediumFields::createAndSetPagePosition2()
{
    if (pagePosition1 != nullptr)
        return -1;
    if (pagePosition2 == nullptr)
        addToContent(content, pagePosition2 = new PagePosition2());
    return 0;
}

int MediumFields::addPGP2RepeatingGroup(short x, short y, PagePosition2::ePageOrientation orientation,
                                        PagePosition2::eSheetSide sheetSide, unsigned char flags, unsigned char pmcId)
{
    if (pagePosition2 == nullptr) {
        _ao_logDebugInfo("\tNo Page Position (Format 2) exist to add repeating group");
        return -1;
    }
    pagePosition2->addRepeatingGroup(x, y, orientation, sheetSide, flags, pmcId);
    return 0;
}

// The arguments count only on the first call. Later calls also return 0, and changes then go
// through getMediumDescriptor() and its setters.
int MediumFields::createAndSetMediumDescriptor(unsigned char xUnitBase, unsigned char yUnitBase,
                                               unsigned short xUnits, unsigned short yUnits, unsigned short xExtent,
                                               unsigned short yExtent, unsigned char flags,
                                               MediumOrientationTriplet::eOrientation rotation)
{
    if (mediumDescriptor == nullptr)
        addToContent(content, mediumDescriptor = new MediumDescriptor(xUnitBase, yUnitBase, xUnits, yUnits,
                                                                      xExtent, yExtent, flags, rotation));
    return 0;
}

int MediumFields::writeFields(DataStream* stream, unsigned short flags, StructuredField* begin,
                              StructuredField* end, const char* infoLine)
{
    // Takes ownership of both fields ahead of the stream check, so that they are freed on the
    // early return as well as after a write.
    std::unique_ptr<StructuredField> beginField(begin), endField(end);
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    _ao_logInfo(infoLine);
    beginField->write(stream, flags, nullptr);
    writeContent(content, stream, flags);
    // The caller sees the result of the end field alone; those of the begin field and the content
    // are not passed on.
    return endField->write(stream, flags, nullptr);
}

// ---------------------------------------------------------------- containers

int DocumentEnvironmentGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::DocumentEnvironmentGroup::write");
    return writeFields(stream, flags, new BeginDocumentEnvironmentGroup(), new EndDocumentEnvironmentGroup(),
                       "Document Environment Group");
}

MediumMap::MediumMap(const char* text) { name = Utils::setMutator(nullptr, text, 0); }

MediumMap::~MediumMap() { delete[] name; }

void MediumMap::setName(const char* text)
{
    _ao_logDebugInfo("zor::afp::MediumMap::setName");
    if (text == nullptr)
        _ao_logDebugInfo("Name=(null)");
    // A null text is only logged above and still reaches this call. The returned pointer replaces
    // the old one and is what the destructor releases with delete[].
    name = Utils::setMutator(name, text, 0);
}

int MediumMap::createAndSetMediumCopyCount()
{
    if (mediumCopyCount == nullptr)
        addToContent(fieldList(), mediumCopyCount = new MediumCopyCount());
    return 0;
}

int MediumMap::addMCCRepeatingGroup(unsigned short startCopy, unsigned short endCopy, unsigned char mmcId)
{
    if (mediumCopyCount == nullptr) {
        _ao_logDebugInfo("\tNo Medium Copy Count exist to add repeating group");
        return -1;
    }
    mediumCopyCount->addRepeatingGroup(startCopy, endCopy, mmcId);
    return 0;
}

// The caller and the content list hold the same control, so keywords set after this call still
// reach the output, because its bytes are built in write().
MediumModificationControl* MediumMap::createAndAddMediumModificationControl(unsigned char id)
{
    MediumModificationControl* control = new MediumModificationControl(id);
    addToContent(fieldList(), control);
    return control;
}

int MediumMap::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::MediumMap::write");
    // Both fields are made afresh from the current name, so a rename before the write shows in the
    // begin and the end alike.
    return writeFields(stream, flags, new BeginMediumMap(name), new EndMediumMap(name), "Medium Map");
}

// ---------------------------------------------------------------- ResFormMap

int ResFormMap::initialize()
{
    // Callers test isInitialized() first, as finalize() does, because each call adds a begin
    // field.
    setInitialize(true);
    _ao_logDebugInfoVA("zor::afp::ResFormMap::initialize: %s", getName() != nullptr ? getName() : "");
    createAndSetDocumentEnvironmentGroup();
    addStructuredField(new BeginFormMap(getName()), 1);
    return 0;
}

int ResFormMap::createAndSetDocumentEnvironmentGroup()
{
    _ao_logDebugInfo("zor::afp::ResFormMap::createAndSetDocumentEnvironmentGroup");
    // One group, held once at the head: a repeated call adds no second
    // entry of the same group.
    if (environmentGroup == nullptr) {
        environmentGroup = new DocumentEnvironmentGroup();
        // Position 0 matters when medium maps were added first: finalize() may run initialize()
        // late, and the group still has to stand before them.
        addToContent(contentRef(), environmentGroup, 0);
    }
    return 0;
}

int ResFormMap::addMediumMap(MediumMap* map)
{
    _ao_logDebugInfo("zor::afp::ResFormMap::addMediumMap");
    if (map == nullptr)
        return -1;
    add(map);
    return 0;
}

int ResFormMap::finalize()
{
    // The End Form Map goes in once, however often the form map is written.
    if (ended)
        return 0;
    if (!isInitialized())
        initialize();
    // With the flag cleared, it is the ended check above that keeps a later call from building the
    // head a second time.
    setInitialize(false);
    addStructuredField(new EndFormMap(getName()), 2);
    ended = true;
    return 0;
}

} // namespace afp
} // namespace zor
