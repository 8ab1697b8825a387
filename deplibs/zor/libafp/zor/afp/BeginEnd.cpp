/*
 * Writes the begin and end structured fields of an AFP document. One shared write routine serves
 * the whole family, steered by a constant form per field type that gives the template bytes, the
 * log lines, how the name is placed and whether triplets follow. The classes mostly just bind
 * their form in the constructor; some also supply a hook that creates their own triplets. That
 * hook runs on the first write, before the header's length is filled in; then the header goes to
 * the stream, followed by the triplets.
 */
#include "BeginEnd.h"

#include <cstring>

#include "ZorDLinkedList.h"
#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "ObjectTriplets.h"
#include "SFITemplates.h"
#include "Triplet.h"

namespace zor {
namespace afp {

namespace {

const char* const noData = "Stream or Data = (NULL)";

typedef FieldForm F;

// One line per field: template, debug line, title, info line, name, triplets,
// -2 without triplets, the line without a stream, debug line first.
const F formBDT = {SFI_BDT, sizeof SFI_BDT, "zor::afp::BeginDocument::write", "Begin Document",
                   "Begin Document", F::NAME_FQN, true, false, nullptr, false};
// The second flag changes what write returns: a failed header write is passed back at once, and a
// field that ends up without triplets gives -2.
const F formBDG = {SFI_BDG, sizeof SFI_BDG, "zor::afp::BeginDocumentEnvironmentGroup::write",
                   "Begin Document Environment Group", "Begin Document Environment Group", F::NAME_CUT, true, true,
                   nullptr, false};
// The last flag logs the debug line ahead of the stream check, so for this form and the medium
// map's it appears even when write then returns -1.
const F formBFM = {SFI_BFM, sizeof SFI_BFM, "zor::afp::BeginFormMap::write", "Begin Form Map", "Begin Form Map",
                   F::NAME_CUT, true, true, nullptr, true};
const F formBMM = {SFI_BMM, sizeof SFI_BMM, "zor::afp::BeginMediumMap::write", "Begin Medium Map",
                   "Begin Medium Map", F::NAME_CUT, true, true, nullptr, true};
// With no name to place, any template bytes from offset 8 on go out unchanged.
const F formBOG = {SFI_BOG, sizeof SFI_BOG, "zor::afp::BeginObjectEnvironmentGroup::write",
                   "Begin Object Environment Group", "BeginObjectEnvironmentGroup", F::NAME_NONE, false, false,
                   "\tStream = (NULL)", false};
// Triplets are optional here: with none attached, write returns the header's own result, not -2.
const F formBOC = {SFI_BOC, sizeof SFI_BOC, "zor::afp::BeginObjectContainer::write", "Begin Object Container",
                   "BeginObjectContainer %s", F::NAME_CUT, true, false, noData, false};
const F formEOC = {SFI_EOC, sizeof SFI_EOC, "zor::afp::EndObjectContainer::write", "End Object Container",
                   "EndObjectContainer %s", F::NAME_CUT, false, false, noData, false};
const F formBNG = {SFI_BNG, sizeof SFI_BNG, "zor::afp::BeginPageGroup::write", "Begin Named Page Group",
                   "BeginPageGroup %s", F::NAME_CUT, false, false, nullptr, false};
const F formBPS = {SFI_BPS, sizeof SFI_BPS, "zor::afp::BeginPageSegment::write", "Begin Page Segment",
                   "BeginPageSegment %s", F::NAME_CUT, false, false, noData, false};
const F formBRS = {SFI_BRS, sizeof SFI_BRS, "zor::afp::BeginResource::write", "Begin Resource", "BeginResource",
                   F::NAME_CUT, true, false, noData, false};
const F formBRG = {SFI_BRG, sizeof SFI_BRG, "zor::afp::BeginResourceGroup::write", "Begin Resource Group",
                   "BeginResourceGroup %s", F::NAME_CUT, false, false, noData, false};
// Without a name this field shrinks to its 8-byte introducer.
const F formEFM = {SFI_EFM, sizeof SFI_EFM, "zor::afp::EndFormMap::write", "End Form Map", "End Form Map",
                   F::NAME_CUT_OR_OMIT, false, false, nullptr, false};
const F formEMM = {SFI_EMM, sizeof SFI_EMM, "zor::afp::EndMediumMap::write", "End Medium Map", "End Medium Map",
                   F::NAME_CUT_OR_OMIT, false, false, nullptr, false};
const F formEOG = {SFI_EOG, sizeof SFI_EOG, "zor::afp::EndObjectEnvironmentGroup::write",
                   "End Object Environment Group", "EndObjectEnvironmentGroup", F::NAME_NONE, false, false,
                   "\tStream = (NULL)", false};
const F formENG = {SFI_ENG, sizeof SFI_ENG, "zor::afp::EndPageGroup::write", "End Named Page Group",
                   "EndPageGroup %s", F::NAME_CUT, false, false, nullptr, false};
const F formEPS = {SFI_EPS, sizeof SFI_EPS, "zor::afp::EndPageSegment::write", "End Page Segment",
                   "EndPageSegment %s", F::NAME_CUT, false, false, noData, false};
const F formERS = {SFI_ERS, sizeof SFI_ERS, "zor::afp::EndResource::write", "End Resource", "EndResource",
                   F::NAME_CUT, false, false, noData, false};
const F formERG = {SFI_ERG, sizeof SFI_ERG, "zor::afp::EndResourceGroup::write", "End Resource Group",
                   "EndResourceGroup %s", F::NAME_CUT, false, false, noData, false};

// The largest template of the family.
const int maxHeader = 18;

} // namespace

BeginEndField::BeginEndField(const FieldForm& fieldForm, const char* name) : form(fieldForm)
{
    // The length starts as the template's size alone.
    setTotalLength((unsigned short)form.size);
    if (name != nullptr)
        setName(name);
}

int BeginEndField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (form.debugBeforeCheck)
        _ao_logDebugInfo(form.qualified);
    if (stream == nullptr) {
        if (form.noStreamLine != nullptr)
            _ao_logDebugInfo(form.noStreamLine);
        return -1;
    }
    if (!form.debugBeforeCheck)
        _ao_logDebugInfo(form.qualified);
    int result = writeIntroducer(stream, flags);
    // Info lines without a %s ignore the extra argument; the literal keeps a null pointer away
    // from those that have one.
    _ao_logInfoVA(form.info, getName() != nullptr ? getName() : "(null)");

    unsigned char header[maxHeader];
    // The form's size must not exceed maxHeader, or this copy overruns the buffer. Patching a copy
    // leaves the template intact for the next field of the same type.
    std::memcpy(header, form.bytes, (size_t)form.size);
    int size = form.size;
    // The flag keeps a second write of the same object from adding its triplets again.
    if (form.withTriplets && !ownTripletsAttached) {
        ownTripletsAttached = true;
        attachOwnTriplets();
    }
    if (form.nameMode != FieldForm::NAME_NONE)
        putName(header + 8);
    // Cutting the size to 8 drops whatever was put at offset 8, and the length bytes must be
    // rewritten to agree with it.
    if (form.nameMode == FieldForm::NAME_CUT_OR_OMIT && getName() == nullptr) {
        size = 8;
        put16(header, 8);
    }
    // Read only after the field's own triplets are attached, so that the total can take them in.
    // Forms without triplets keep the template's length, or the 8 set above.
    if (form.withTriplets)
        put16(header, getTotalLength());

    result = stream->write(header, size);
    if (!form.withTriplets)
        return result;
    if (result < 0 && form.minusTwoWithoutTriplets)
        return result;
    // The header is already in the stream at this point, so -2 does not mean that nothing was
    // written.
    if (!hasTriplets())
        return form.minusTwoWithoutTriplets ? -2 : result;
    // For the stricter forms a -1 from the triplets becomes -2, while other results pass through
    // unchanged.
    int last = writeTriplets(stream, flags);
    return last == -1 && form.minusTwoWithoutTriplets ? -2 : last;
}

void CodedBeginField::attachCGCSGID(bool always)
{
    // One nonzero value is enough: with only ccsid set to 500, the triplet carries 0, 0 and 500.
    if (always || gcsgid != 0 || cpgid != 0 || ccsid != 0)
        addTriplet(new CGCSGIDTriplet(gcsgid, cpgid, ccsid));
}

BeginDocument::BeginDocument(const char* name) : CodedBeginField(formBDT, name) {}

void BeginDocument::attachOwnTriplets()
{
    // The document field carries this triplet even when all three values are zero.
    attachCGCSGID(true);
    if (levelIsIS2())
        addTriplet(new ISTriplet(ISTriplet::IS_TYPE_PRESENTATION, ISTriplet::IS_ID_IS2));
    // A name of 8 characters, such as INVOICE1, gets no name triplet; with 9 characters, as in
    // INVOICE10, the full name is added in one.
    if (getName() != nullptr && std::strlen(getName()) > 8)
        addTriplet(new FQNTriplet(0x01, getName()));
}

BeginDocumentEnvironmentGroup::BeginDocumentEnvironmentGroup(const char* name) : CodedBeginField(formBDG, name) {}
BeginFormMap::BeginFormMap(const char* name) : CodedBeginField(formBFM, name) {}
BeginMediumMap::BeginMediumMap(const char* name) : CodedBeginField(formBMM, name) {}

BeginResource::BeginResource() : BeginEndField(formBRS, nullptr) {}
BeginResource::BeginResource(const char* name, unsigned char type) : BeginEndField(formBRS, name), objectType(type)
{
}

// Built at the first write, so the triplet takes objectType as it stands then.
void BeginResource::attachOwnTriplets() { addTriplet(new ROTTriplet(objectType)); }

BeginObjectContainer::BeginObjectContainer(const char* name) : BeginEndField(formBOC, name) {}
EndObjectContainer::EndObjectContainer(const char* name) : BeginEndField(formEOC, name) {}
BeginObjectEnvironmentGroup::BeginObjectEnvironmentGroup() : BeginEndField(formBOG, nullptr) {}
EndObjectEnvironmentGroup::EndObjectEnvironmentGroup() : BeginEndField(formEOG, nullptr) {}
BeginPageGroup::BeginPageGroup(const char* name) : BeginEndField(formBNG, name) {}
EndPageGroup::EndPageGroup(const char* name) : BeginEndField(formENG, name) {}
BeginPageSegment::BeginPageSegment(const char* name) : BeginEndField(formBPS, name) {}
EndPageSegment::EndPageSegment(const char* name) : BeginEndField(formEPS, name) {}
EndResource::EndResource(const char* name) : BeginEndField(formERS, name) {}
BeginResourceGroup::BeginResourceGroup(const char* name) : BeginEndField(formBRG, name) {}
EndResourceGroup::EndResourceGroup(const char* name) : BeginEndField(formERG, name) {}
EndFormMap::EndFormMap(const char* name) : BeginEndField(formEFM, name) {}
EndMediumMap::EndMediumMap(const char* name) : BeginEndField(formEMM, name) {}

} // namespace afp
} // namespace zor
