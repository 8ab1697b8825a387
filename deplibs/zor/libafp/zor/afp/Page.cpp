/*
 * Collects the content of one AFP page in order and writes it once. Construction enters the active
 * environment group, and the add methods then extend the content list. Text, lines and PTX
 * no-operations go into the current presentation text, which is opened on demand; images,
 * includes, graphics and SFI lists end it by clearing the pointer, so later text starts a new one
 * behind them. write calls initialize and finalize, which add the begin and end page fields, and
 * then puts out the list.
 */
#include "Page.h"

#include <cstring>

#include "ActiveEnvironmentGroup.h"
#include "DataPool.h"
#include "DocumentFields.h"
#include "Image.h"
#include "IncludeObject.h"
#include "Logger.h"
#include "PresentationText.h"
#include "PtocaText.h"
#include "SFIList.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// One unit base, one units value and one pair of extents serve both the page and the text values
// of the group; the longer constructor sets them apart.
Page::Page(const char* name, unsigned char unitBase, unsigned short units, unsigned short xExtent,
           unsigned short yExtent)
    : zor::Page(xExtent, yExtent)
{
    init(name, unitBase, unitBase, units, units, xExtent, yExtent, unitBase, unitBase, units, units, xExtent, yExtent);
}

Page::Page(const char* name, unsigned char pgdXBase, unsigned char pgdYBase, unsigned short pgdXUnits,
           unsigned short pgdYUnits, unsigned short pgdXExtent, unsigned short pgdYExtent, unsigned char ptdXBase,
           unsigned char ptdYBase, unsigned short ptdXUnits, unsigned short ptdYUnits, unsigned short ptdXExtent,
           unsigned short ptdYExtent)
    : zor::Page(pgdXExtent, pgdYExtent)
{
    init(name, pgdXBase, pgdYBase, pgdXUnits, pgdYUnits, pgdXExtent, pgdYExtent, ptdXBase, ptdYBase, ptdXUnits,
         ptdYUnits, ptdXExtent, ptdYExtent);
}

void Page::init(const char* name, unsigned char pgdXBase, unsigned char pgdYBase, unsigned short pgdXUnits,
                unsigned short pgdYUnits, unsigned short pgdXExtent, unsigned short pgdYExtent,
                unsigned char ptdXBase, unsigned char ptdYBase, unsigned short ptdXUnits, unsigned short ptdYUnits,
                unsigned short ptdXExtent, unsigned short ptdYExtent)
{
    setName(name);
    setActiveEnvironmentGroup(new ActiveEnvironmentGroup(pgdXBase, pgdYBase, pgdXUnits, pgdYUnits, pgdXExtent,
                                                         pgdYExtent, ptdXBase, ptdYBase, ptdXUnits, ptdYUnits,
                                                         ptdXExtent, ptdYExtent));
}

void Page::setActiveEnvironmentGroup(ActiveEnvironmentGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tActiveEnvironmentGroup = (NULL)");
        return;
    }
    // A second group is neither stored nor deleted here, so it stays with the caller.
    if (environmentGroup != nullptr)
        return; // a page has one group, entered at its construction
    environmentGroup = group;
    addToContent(contentRef(), group, 0);
}

void Page::setPresentationText(PresentationText* text)
{
    if (text == nullptr) {
        _ao_logDebugInfo("\tPresentationText = (NULL)");
        return;
    }
    // The pointer marks only the block that takes new text. A block it pointed to before stays in
    // the content list and is still part of the page.
    presentationText = text;
    addToContent(contentRef(), text);
}

// Opens a block only when none is current. Adding text A, text B, an image and text C gives a
// block with A and B, the image, then a second block with C.
void Page::createPresentationText()
{
    if (presentationText != nullptr)
        return;
    setPresentationText(new PresentationText(
        environmentGroup != nullptr ? environmentGroup->getPresentationTextDescriptor() : nullptr));
    // Stays set when an image or include clears presentationText, so write still asks the group
    // for the text descriptor after the last block has ended.
    presentationTextCreated = true;
}

// The object already sits in the presentation text, so its entry in the page's own list is marked
// suppressed to keep it from coming out twice. The object must not be null; callers test that
// first.
void Page::keep(Writable* object) { addToContent(contentRef(), object)->setSuppress(true); }

// Logs the warning and returns true once the page is finalized, when the end page field is already
// in the list and nothing may follow it.
bool Page::refusesFinalized(const char* warning)
{
    if (!isFinalized())
        return false;
    _ao_logWarningVA("%s", warning);
    return true;
}

void Page::addText(zor::Text* text)
{
    _ao_logDebugInfo("zor::afp::Page::addText");
    if (text == nullptr) {
        _ao_logDebugInfo("\tText = (NULL)");
        return;
    }
    _ao_logDebugInfo("zor::Page::addText()");
    createPresentationText();
    if (environmentGroup != nullptr) {
        _MappedFontEntry* entry = environmentGroup->generateFontLocalId(text->getFont());
        // Only an AFP text can carry a local font id; any other kind of text is added without one.
        // The id is set before the text enters the block.
        Text* ptoca = dynamic_cast<Text*>(text);
        if (entry != nullptr && ptoca != nullptr)
            ptoca->setFontLocalId(entry->localId);
    }
    presentationText->addText(text);
    keep(text);
}

void Page::addLine(zor::Line* line)
{
    _ao_logDebugInfo("zor::afp::Page::addLine");
    if (line == nullptr) {
        _ao_logDebugInfo("\tLine = (NULL)");
        return;
    }
    createPresentationText();
    presentationText->addLine(line);
    keep(line);
}

// Puts the field inside the current text block, whereas addNoOperation enters it in the page's
// list beside the blocks.
void Page::addPTXNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::Page::addPTXNoOperation");
    if (field == nullptr) {
        _ao_logDebugInfo("\tPTXNoOperation = (NULL)");
        return;
    }
    createPresentationText();
    presentationText->addNoOperation(field);
    keep(field);
}

void Page::addImage(zor::Image* image)
{
    presentationText = nullptr;
    addImage2(image);
}

void Page::addNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::Page::addNoOperation");
    if (field == nullptr) {
        _ao_logDebugInfo("\tNoOperation = (NULL)");
        return;
    }
    if (refusesFinalized("zor::afp::Page::addNoOperation = AFP Page is finalized, unable to add given no operation"))
        return;
    // The current text block stays open. Text added afterwards joins that block and so comes out
    // ahead of this field.
    addToContent(contentRef(), field);
}

void Page::addTaglogicalElement(TagLogicalElement* element)
{
    _ao_logDebugInfo("zor::afp::Page::addTaglogicalElement");
    if (element == nullptr) {
        _ao_logDebugInfo("\tTaglogicalElement = (NULL)");
        return;
    }
    if (refusesFinalized("zor::afp::Page::addTagLogicalElement = AFP Page is finalized, unable to add given tag "
                         "logical element"))
        return;
    if (levelIsIS2()) {
        _ao_logWarning("Tag Logical Element(TLE) not allowed for MODCA-IS2 AFP Compliance. Ignoring the TLE");
        return;
    }
    addToContent(contentRef(), element);
}

void Page::includeObject(IncludeObject* include)
{
    _ao_logDebugInfo("zor::afp::Page::includeObject()");
    if (include == nullptr) {
        _ao_logDebugInfo("\tIncludeObject is (null)");
        return;
    }
    // Cleared before the checks below, so even a refused include ends the current text block.
    presentationText = nullptr;
    // The page owns the include from here on: a refused one is deleted.
    if (refusesFinalized("zor::afp::Page::IncludeObject = AFP Page is finalized, unable to add given include Object")) {
        // A count of 1 or more means somebody else still holds the include, and then it must not
        // be deleted here.
        if (include->getReferenceCount() < 1)
            delete include;
        return;
    }
    int type = include->getType();
    // At the IS/2 level only page overlays pass; the other kinds are logged by type and dropped.
    if (levelIsIS2() && type != IncludeObject::INCLUDE_PAGE_OVERLAY) {
        if (type == IncludeObject::INCLUDE_PAGE_SEGMENT)
            _ao_logWarning("Include PageSegment(IPS) is not allowed for MODCA-IS2 AFP Compliance. Ignoring the "
                           "Include PageSegment");
        else if (type == IncludeObject::INCLUDE_OBJECT)
            _ao_logWarning("Include Object(Containter Object) is not allowed for MODCA-IS2 AFP Compliance. Ignoring "
                           "the Include Object");
        else
            _ao_logWarning("Unknown Include Object type. Ignoring the Include Object");
        if (include->getReferenceCount() < 1)
            delete include;
        return;
    }
    // The overlay gets its local id from the group before it is entered. The cast relies on
    // getType matching the real class, since nothing checks it at run time.
    if (type == IncludeObject::INCLUDE_PAGE_OVERLAY && environmentGroup != nullptr)
        environmentGroup->generateOlyLocalId(static_cast<IncludePageOverlay*>(include));
    addToContent(contentRef(), include);
}

void Page::addGraphicObject(Writable* graphics)
{
    _ao_logDebugInfo("zor::afp::Page::addGraphicObject");
    if (graphics == nullptr) {
        _ao_logDebugInfo("\nGOCA = (NULL)");
        return;
    }
    if (refusesFinalized("zor::afp::Page::addGraphicObject = AFP Page is finalized, unable to add given Graphics "
                         "Object"))
        return;
    // Comes after the finalized test, so unlike in includeObject a refused call leaves the current
    // text block as it was.
    presentationText = nullptr;
    addToContent(contentRef(), graphics);
}

void Page::addStructuredField(StructuredField* field, unsigned char position)
{
    if (field == nullptr)
        return;
    if (refusesFinalized("zor::afp::Page::addStructuredField = AFP Page is finalized, unable to add given structured "
                         "field"))
        return;
    // Position 2 puts the field at the end, any other value at the front, ahead of the environment
    // group. Fields put at the front end up in reverse order: adding A and then B gives B, A.
    addToContent(contentRef(), field, position == 2 ? -1 : 0);
}

void Page::addSFIList(SFIList* list)
{
    _ao_logDebugInfo("zor::afp::Page::addSFIList");
    if (list == nullptr)
        return;
    if (refusesFinalized("zor::afp::Page::addSFIList = AFP Page is finalized, unable to add given SFI list"))
        return;
    presentationText = nullptr;
    addToContent(contentRef(), list);
}

namespace {

// BPG or EPG with the page's name (eight X'40' without one).
StructuredField* pageField(const unsigned char* templateBytes, const char* name)
{
    unsigned char bytes[16];
    std::memcpy(bytes, templateBytes, sizeof bytes);
    std::memset(bytes + 8, 0x40, 8);
    StructuredField* field = new StructuredField();
    field->setName(name);
    if (name != nullptr) {
        size_t n = std::strlen(name);
        // These are ASCII spaces because all eight bytes go through the translation below. The
        // X'40' fill above is already an EBCDIC space and serves only the page without a name;
        // translated as ASCII it would be an at sign.
        std::memset(bytes + 8, ' ', 8);
        // Longer names are cut and shorter ones keep the padding: INVOICE01 becomes INVOICE0, and
        // PAGE1 is followed by three spaces. No terminator is needed, as the field has a fixed
        // width.
        std::memcpy(bytes + 8, name, n < 8 ? n : 8);
        DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(bytes + 8), 8);
    }
    field->setData(bytes, sizeof bytes);
    field->setTotalLength(sizeof bytes);
    return field;
}

} // namespace

int Page::initialize()
{
    // write calls this too, so a page initialized earlier by its owner must not get a second begin
    // field.
    if (isInitialized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::Page::initialize : %s", getName() != nullptr ? getName() : "");
    setState(STATE_INITIALIZED);
    // Ahead of the active environment group: a field put first goes behind
    // the BPG.
    addToContent(contentRef(), pageField(SFI_BPG, getName()), 0);
    return 0;
}

int Page::finalize()
{
    if (isFinalized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::Page::finalize : %s", getName() != nullptr ? getName() : "");
    // Must be the last entry added, so the state changes right after it and the add methods that
    // test for it refuse further content.
    addToContent(contentRef(), pageField(SFI_EPG, getName()));
    setState(STATE_FINALIZED);
    return 0;
}

int Page::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::afp::Page::write");
    if (environmentGroup != nullptr)
        environmentGroup->setWritePresentationTextDescriptor(presentationTextCreated);
    // A finalized page puts out nothing and returns 0, which makes a repeated write harmless.
    // Calling finalize by hand first has the same effect, so leave that step to write.
    if (isFinalized())
        return 0;
    initialize();
    finalize();
    if (stream == nullptr || getContent() == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (NULL)");
        return -1;
    }
    _ao_logInfoVA("Begin Page: %s", getName() != nullptr ? getName() : "");
    // The begin field, the content and the end field are all entries of the one list, so this
    // single call puts out the whole page in list order.
    int result = writeContent(getContent(), stream, flags, from);
    _ao_logInfoVA("End Page: %s", getName() != nullptr ? getName() : "");
    return result;
}

} // namespace afp
} // namespace zor
