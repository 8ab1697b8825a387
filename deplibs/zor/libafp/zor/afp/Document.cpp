/*
 * Builds the content lists of documents, page groups and document indexes and writes them out as
 * structured fields. Children enter the lists through the add methods, most of which first ask
 * refuses whether the container is finalized or still has an unfinished child. initialize puts the
 * begin field at the front and finalize adds the end field; state bits make a second call of
 * either do nothing. write sends the content in one go, while flush can send it in steps as it
 * grows. A document also tracks whether an index can still go at its beginning.
 */
#include "Document.h"

#include <algorithm>
#include <cstring>

#include "BeginEnd.h"
#include "DataPool.h"
#include "DataStream.h"
#include "DocumentFields.h"
#include "Image.h"
#include "Logger.h"
#include "SFIList.h"
#include "SFITemplates.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// A plain field of 16 bytes: the template with the name (the first eight
// characters, blank-padded, in EBCDIC) in bytes 8 to 15.
StructuredField* namedTemplate(const unsigned char* bytes, const char* name)
{
    unsigned char image[16];
    std::memcpy(image, bytes, sizeof image);
    // INDEX gives five letters and three ASCII blanks; the padding goes in before the translation,
    // so all eight bytes pass through the table. Without a name the template's own bytes 8 to 15
    // stay.
    if (name != nullptr) {
        size_t n = std::min<size_t>(8, std::strlen(name));
        std::memset(image + 8, ' ', 8);
        std::memcpy(image + 8, name, n);
        // Uses the table held by the pool at this moment, so a table set later does not change
        // fields already built.
        DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(image + 8), 8);
    }
    StructuredField* field = new StructuredField();
    field->setData(image, sizeof image);
    return field;
}

// Adds an Invoke Medium Map (the given one, or a new one of the name)
// unless its name repeats the container's last one, which is dropped;
// otherwise the last name becomes this one (none for a nameless IMM).
void addImmUnlessRepeated(ContentList*& content, char*& last, InvokeMediumMap* field, const char* name)
{
    if (field != nullptr)
        name = field->getName();
    // Names A, A, B, A add three fields: the second A is dropped, but the last one is kept because
    // only the latest name is compared. Pages or groups added in between do not reset that name.
    if (last != nullptr && name != nullptr && std::strcmp(last, name) == 0) {
        // Answered as added: the caller cannot tell a dropped repeat, so the
        // container disposes of an IMM that nobody else holds.
        if (field != nullptr && field->getReferenceCount() == 0)
            delete field;
        return;
    }
    // A nameless field clears the last name, so A, nameless, A adds all three.
    last = Utils::setMutator(last, name, 0);
    addToContent(content, field != nullptr ? field : new InvokeMediumMap(name));
    _ao_logDebugInfoVA("\tInvokeMediumMap = %s", orEmpty(name));
}

} // namespace

// ---------------------------------------------------------------- DocumentIndex

DocumentIndex::DocumentIndex(const char* text) { setName(text); }

DocumentIndex::~DocumentIndex()
{
    delete[] name;
    delete content;
}

void DocumentIndex::setName(const char* text)
{
    _ao_logDebugInfo("zor::afp::DocumentIndex::setName");
    if (text == nullptr)
        _ao_logDebugInfo("\tName = (NULL)");
    name = Utils::setMutator(name, text, 0);
}

// The begin field takes the name as it is now and the end field the one at finalize, so a setName
// between the two gives them different names.
int DocumentIndex::initialize()
{
    if (isInitialized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::DocumentIndex::initialize : %s", orEmpty(name));
    state |= STATE_INITIALIZED;
    StructuredField* field = namedTemplate(SFI_BDI, name);
    // Position 0 puts the begin field ahead of entries added earlier, even an end field from
    // finalize, which does not call initialize itself.
    addToContent(content, field, 0);
    return 0;
}

int DocumentIndex::finalize()
{
    if (isFinalized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::DocumentIndex::finalize : %s", orEmpty(name));
    addToContent(content, namedTemplate(SFI_EDI, name));
    state |= STATE_FINALIZED;
    return 0;
}

int DocumentIndex::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::afp::DocumentIndex::write");
    // Checked before initialize, so an index without content answers -1 instead of writing a lone
    // begin field.
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    initialize();
    _ao_logInfoVA("Begin Document Index : %s", orEmpty(name));
    int result = writeContent(content, stream, flags, from);
    _ao_logInfoVA("End Document Index : %s", orEmpty(name));
    return result;
}

// ---------------------------------------------------------------- PageGroup

PageGroup::PageGroup(const char* text) { name = Utils::setMutator(nullptr, text, 0); }

PageGroup::~PageGroup()
{
    // currentGroup is a member and outlives this body, so the content list goes before the hold on
    // the last nested group.
    delete content;
    content = nullptr;
    delete[] name;
    delete[] lastImmName;
}

void PageGroup::setName(const char* text)
{
    _ao_logDebugInfo("zor::afp::PageGroup::setName");
    if (text != nullptr)
        _ao_logDebugInfoVA("\tName = %s", text);
    else
        _ao_logDebugInfo("\tName = (NULL)");
    name = Utils::setMutator(name, text, 0);
}

int PageGroup::initialize()
{
    if (isInitialized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::PageGroup::initialize  : %s", orEmpty(name));
    // Set even when the begin field is skipped, so a later call cannot add one after the switch
    // has changed.
    state |= STATE_INITIALIZED;
    if (isBNGSkipped())
        _ao_logInfo("Begin Named Page Group skipped");
    else
        addToContent(content, new BeginPageGroup(name), 0);
    return 0;
}

int PageGroup::finalize()
{
    if (isFinalized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::PageGroup::finalize: %s", orEmpty(name));
    // Makes sure that a group nobody initialized still gets its begin field, unless skipped,
    // before the end field. An open nested group is finalized next; its end field goes into its
    // own content and so comes before the one added here.
    initialize();
    if (currentGroup.isOpen())
        currentGroup.get()->finalize();
    if (isENGSkipped())
        _ao_logInfo("End Named Page Group skipped");
    else
        addToContent(content, new EndPageGroup(name));
    state |= STATE_FINALIZED;
    return 0;
}

// Supplies this group's finalized state and whether the nested group added last is still open.
// Callers take any result but 0 as a refusal and return -1 with the content unchanged.
int PageGroup::refuses(const void* child, const char* nullLine, const char* finalizedWarning,
                       const char* openWarning)
{
    return refuseChild(child, nullLine, isFinalized(), finalizedWarning, currentGroup.isOpen(), openWarning);
}

int PageGroup::addNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addNoOperation");
    if (refuses(field, "\tNoOperation = (NULL)",
                "zor::afp::PageGroup::addNoOperation = AFP PageGroup is finalized, unable to add given no operation",
                "zor::afp::PageGroup::addNoOperation = Previous page group is not yet finalized, unable to add given "
                "no operation") != 0)
        return -1;
    addToContent(content, field);
    return 0;
}

// Shared by both overloads, one passing a null name and the other a null field. The null test gets
// whichever is set, so only a call with neither counts as a missing child.
int PageGroup::addImm(InvokeMediumMap* field, const char* immName)
{
    if (refuses(field != nullptr ? (const void*)field : (const void*)immName, "\tInvokeMediumMap = (null)",
                "zor::afp::PageGroup::addInvokeMediumMap = AFP page group is finalized, unable to add given invoke "
                "medium map",
                "zor::afp::PageGroup::addInvokeMediumMap = Previous page group is not yet finalized, unable to add "
                "given invoke medium map") != 0)
        return -1;
    addImmUnlessRepeated(content, lastImmName, field, immName);
    return 0;
}

int PageGroup::addInvokeMediumMap(InvokeMediumMap* field)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addInvokeMediumMap");
    return addImm(field, nullptr);
}

int PageGroup::addInvokeMediumMap(const char* immName)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addInvokeMediumMap_2");
    return addImm(nullptr, immName);
}

int PageGroup::addTagLogicalElement(TagLogicalElement* field)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addTagLogicalElement");
    if (refuses(field, "\tTagLogicalElement = (NULL)",
                "zor::afp::PageGroup::addTagLogicalElement = AFP PageGroup is finalized, unable to add given tag "
                "logical element",
                "zor::afp::PageGroup::addTagLogicalElement = Previous page group is not yet finalized, unable to add "
                "given tag logical element") != 0)
        return -1;
    addToContent(content, field);
    return 0;
}

int PageGroup::addPage(Page* page)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addPage");
    if (refuses(page, "\tPage = (NULL)",
                "zor::afp::PageGroup::addPage = AFP PageGroup is finalized, unable to add given page",
                "zor::afp::PageGroup::addPage = Previous page group is not yet finalized, unable to add given page") !=
        0)
        return -1;
    // The page is not tracked, so another page can follow while this one is unfinished; only a
    // nested group blocks.
    addToContent(content, page);
    return 0;
}

int PageGroup::addPageGroup(PageGroup* group)
{
    _ao_logDebugInfo("zor::afp::PageGroup::addPageGroup");
    if (refuses(group, "\tPageGroup = (NULL)",
                "zor::afp::PageGroup::addPageGroup = AFP PageGroup is finalized, unable to add given page group",
                "zor::afp::PageGroup::addPageGroup = Previous page group is not yet finalized, unable to add given "
                "page group") != 0)
        return -1;
    addToContent(content, group);
    // While this nested group is open, addPage on the outer group returns -1; once the nested
    // group is finalized, it is accepted again.
    currentGroup.reset(group);
    return 0;
}

int PageGroup::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (refuses(field, nullptr,
                "zor::afp::PageGroup::addStructuredField = AFP page group is finalized, unable to add given "
                "structured field",
                "zor::afp::PageGroup::addStructuredField = Previous page group is not yet finalized, unable to add "
                "given structured field") != 0)
        return -1;
    // Placement 2 hands on position -1; any other value, such as 0 or 1, hands on 0, the front of
    // the list.
    addToContent(content, field, placement == 2 ? -1 : 0);
    return 0;
}

void PageGroup::addFileObject(FileObject* object)
{
    _ao_logDebugInfo("zor::afp::PageGroup::add");
    if (object == nullptr) {
        _ao_logDebugInfo("\tWritable = (NULL)");
        return;
    }
    addToContent(content, object);
}

int PageGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::afp::PageGroup::write");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    initialize();
    return writeContent(content, stream, flags, from);
}

// Unlike write, this does not call initialize, so the caller has to do that before the first flush
// if the begin field is to come first. The result 1 means that the group is still open and more
// may follow, 0 that it is finalized.
int PageGroup::flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node)
{
    _ao_logDebugInfo("zor::afp::PageGroup::flush");
    if (stream == nullptr || content == nullptr) {
        _ao_logDebugInfo("\tStream or pLstWritableContext = (NULL)");
        return -1;
    }
    streamContent(content, stream, flags, false, node);
    return isFinalized() ? 0 : 1;
}

// ---------------------------------------------------------------- Document

Document::Document(const char* text) { setName(text); }

Document::~Document()
{
    // The content goes first, so that the held records release last.
    delete contentRef();
    // Cleared so that nothing run later in the destruction finds the deleted list.
    contentRef() = nullptr;
    delete[] lastImmName;
}

int Document::initialize()
{
    if (isInitialized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::Document::initialize  : %s", orEmpty(getName()));
    setState(STATE_INITIALIZED);
    // Without a begin field INDEX_BEHIND_FIRST stays off, so an index goes to position 0 instead
    // of 1.
    if (isBDTSkipped()) {
        _ao_logInfo("Begin Document skipped");
        return 0;
    }
    BeginDocument* field = new BeginDocument(getName());
    field->setCPGID(cpgid);
    addToContent(contentRef(), field, 0);
    // An index added before this call sat at position 0 and has just been pushed to 1 by the begin
    // field; one added later is placed at 1 directly. Either way it follows the begin field.
    indexPlacement |= INDEX_BEHIND_FIRST;
    return 0;
}

int Document::finalize()
{
    if (isFinalized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::Document::finalize: %s", orEmpty(getName()));
    initialize();
    // An open page group is finalized here, but an open document index is not; the caller has to
    // finalize that.
    if (currentGroup.isOpen())
        currentGroup.get()->finalize();
    // Both paths set the finalized bit, so skipping the end field still closes the document to
    // further children.
    if (isEDTSkipped()) {
        setState(STATE_FINALIZED);
        _ao_logInfo("End Document skipped");
        return 0;
    }
    addToContent(contentRef(), new EndDocument(getName()));
    setState(STATE_FINALIZED);
    return 0;
}

// With onlyIndex an open page group does not count, because an index goes to the beginning of the
// document and not behind that group. An open index blocks in either case.
int Document::refuses(const void* child, const char* nullLine, const char* finalizedWarning,
                      const char* openWarning, bool onlyIndex)
{
    return refuseChild(child, nullLine, isFinalized(), finalizedWarning,
                       (!onlyIndex && currentGroup.isOpen()) || currentIndex.isOpen(), openWarning);
}

int Document::addDocumentIndex(DocumentIndex* index)
{
    _ao_logDebugInfo("zor::afp::Document::addDocumentIndex");
    if (refuses(index, "\tDocumentIndex = (NULL)",
                "zor::afp::Document::addDocumentIndex = AFP Document is finalized, unable to add given document index",
                "zor::afp::Document::addDocumentIndex = Previous document index is not yet finalized, unable to add "
                "given document index",
                true) != 0)
        return -1;
    if ((indexPlacement & INDEX_TOO_LATE) != 0) {
        _ao_logWarning("zor::afp::Document::addDocumentIndex = AFP Document has already flushed some objects, unable "
                       "to flush given document index at beginning");
        return -1;
    }
    addToContent(contentRef(), index, (indexPlacement & INDEX_BEHIND_FIRST) != 0 ? 1 : 0);
    currentIndex.reset(index);
    _ao_logDebugInfoVA("\tDocumentIndex = %s", orEmpty(index->getName()));
    return 0;
}

int Document::addPageGroup(PageGroup* group)
{
    _ao_logDebugInfo("zor::afp::Document::addPageGroup");
    if (refuses(group, "\tPageGroup = (NULL)",
                "zor::afp::Document::addPageGroup = AFP Document is finalized, unable to add given page group",
                "zor::afp::Document::addPageGroup = Previous page group or document index is not yet finalized, "
                "unable to add given page group") != 0)
        return -1;
    addToContent(contentRef(), group);
    // With no index open, a second group is refused until this one is finalized, and accepted
    // after that.
    currentGroup.reset(group);
    _ao_logDebugInfoVA("PageGroup = %s", orEmpty(group->getName()));
    return 0;
}

int Document::addNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::Document::addNoOperation");
    if (refuses(field, "\tNoOperation = (NULL)",
                "zor::afp::Document::addNoOperation = AFP Document is finalized, unable to add given no operation",
                "zor::afp::Document::addNoOperation = Previous page group or document index is not yet finalized, "
                "unable to add given no operation") != 0)
        return -1;
    addToContent(contentRef(), field);
    return 0;
}

int Document::addImm(InvokeMediumMap* field, const char* immName)
{
    if (refuses(field != nullptr ? (const void*)field : (const void*)immName, "\tInvokeMediumMap = (null)",
                "zor::afp::Document::addInvokeMediumMap = AFP Document is finalized, unable to add given invoke "
                "medium map",
                "zor::afp::Document::addInvokeMediumMap = Previous page group or document index is not yet "
                "finalized, unable to add given invoke medium map") != 0)
        return -1;
    // The document and each group keep their own last name, so a group may start with the map name
    // the document used last.
    addImmUnlessRepeated(contentRef(), lastImmName, field, immName);
    return 0;
}

int Document::addInvokeMediumMap(InvokeMediumMap* field)
{
    _ao_logDebugInfo("zor::afp::Document::addInvokeMediumMap_1");
    return addImm(field, nullptr);
}

int Document::addInvokeMediumMap(const char* immName)
{
    _ao_logDebugInfo("zor::afp::Document::addInvokeMediumMap_2");
    return addImm(nullptr, immName);
}

int Document::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (refuses(field, nullptr,
                "zor::afp::Document::addStructuredField = AFP Document is finalized, unable to add given structured "
                "field",
                "zor::afp::Document::addStructuredField = Previous page group or document index is not yet "
                "finalized, unable to add given structured field") != 0)
        return -1;
    addToContent(contentRef(), field, placement == 2 ? -1 : 0);
    return 0;
}

// Returns nothing, so the caller is not told of a refusal; the list then stays out of the content.
void Document::addSFIList(SFIList* list)
{
    if (list == nullptr)
        return;
    if (refuses(list, nullptr, "zor::afp::Document::addSFIList = AFP Document is finalized, unable to add given SFI list",
                "zor::afp::Document::addSFIList = Previous page group or document index is not yet finalized, unable "
                "to add given SFI List") != 0)
        return;
    addToContent(contentRef(), list);
}

int Document::flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node)
{
    // Any result but -1 counts as flushed and bars addDocumentIndex from then on, since the
    // beginning, where an index belongs, may already have been sent. After -1 the bit is left as
    // it was.
    int result = zor::Document::flush(stream, flags, node);
    if (result != -1)
        indexPlacement |= INDEX_TOO_LATE;
    return result;
}

} // namespace afp
} // namespace zor
