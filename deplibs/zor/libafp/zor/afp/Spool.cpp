/*
 * Fills and closes one output: each add method asks refuses whether the child may come now, puts
 * it into the content list it shares with the base class, and logs its name where it has one.
 * Documents and page groups are also remembered as current, and refuses tests them before the next
 * child is taken. finalize then closes what is still open, flushes the content, writes the
 * resource group and after it the index, and closes the stream.
 */
#include "Spool.h"

#include "DataStream.h"
#include "DocumentFields.h"
#include "Logger.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

Spool::~Spool()
{
    // Both pointers start as null, and delete accepts null, so a spool that was given neither
    // needs no test.
    delete documentIndex;
    delete resourceGroup;
}

void Spool::set5A(bool on)
{
    introducer = on;
    // The bit is ORed in, so the other write flags stay as they were.
    if (on)
        setWriteControlFlags(getWriteControlFlags() | WRITE_INTRODUCER);
}

void Spool::setResourceGroup(ResourceGroup* group)
{
    if (group != nullptr)
        resourceGroup = group;
}

void Spool::setDocumentIndex(DocumentIndex* index)
{
    if (index != nullptr)
        documentIndex = index;
}

int Spool::refuses(const void* child, const char* nullLine, const char* finalizedWarning, const char* groupWarning,
                   const char* documentWarning)
{
    // Two calls cover three conditions: this one takes null, the finalised state and the open page
    // group, and the next one only the open document. The second passes a null line and false
    // because those cases are already settled. The caller must not touch the child before this
    // answers 0, as it may be null.
    if (refuseChild(child, nullLine, isFinalized(), finalizedWarning, currentGroup.isOpen(), groupWarning) != 0)
        return -1;
    return refuseChild(child, nullptr, false, nullptr, currentDocumentRef().isOpen(), documentWarning);
}

int Spool::add(Writable* child)
{
    addToContent(contentRef(), child)->setLastWritten(nullptr);
    return 0;
}

int Spool::addDocument(zor::Document* document)
{
    _ao_logDebugInfo("zor::afp::Spool::Document");
    if (refuses(document, "Document = (NULL)",
                "zor::afp::Spool::addDocument= AFP Spool is finalized, unable to add given addDocument",
                "zor::Spool::addDocument = Previous page group is not yet finalized, unable to add given document",
                "zor::afp::Spool::addDocument = Previous document is not yet finalized, unable to add given "
                "document") != 0)
        return -1;
    // A null name is replaced by an empty string because %s must not be given a null pointer.
    _ao_logDebugInfoVA("Document = %s", document->getName() != nullptr ? document->getName() : "");
    add(document);
    // Remembered only after it is in the content list. From here on refuses turns away further
    // children for as long as this document is open.
    currentDocumentRef().reset(document);
    return 0;
}

int Spool::addPageGroup(PageGroup* group)
{
    _ao_logDebugInfo("zor::afp::Spool::addPageGroup");
    if (refuses(group, "\tPageGroup = (NULL)",
                "zor::afp::Spool::addPageGroup = AFP Spool is finalized, unable to add given page group",
                "zor::Spool::addPageGroup = Previous page group is not yet finalized, unable to add given page group",
                "zor::Spool::addPageGroup = Previous document is not yet finalized, unable to add given page "
                "group") != 0)
        return -1;
    _ao_logDebugInfoVA("\tPageGroup = %s", group->getName() != nullptr ? group->getName() : "");
    add(group);
    currentGroup.reset(group);
    return 0;
}

int Spool::addPage(zor::Page* page)
{
    _ao_logDebugInfo("zor::afp::Spool::addPage");
    if (refuses(page, "\tPage= (NULL)", "zor::afp::Spool::addPage = AFP Spool is finalized, unable to add given page",
                "zor::Spool::addPage = Previous page group is not yet finalized, unable to add given page",
                "zor::Spool::addPage = Previous document is not yet finalized, unable to add given page") != 0)
        return -1;
    _ao_logDebugInfoVA("\tPage = %s", page->getName() != nullptr ? page->getName() : "");
    // Pages and No Operation fields are not remembered as current, so they don't hold back the
    // child that follows.
    return add(page);
}

int Spool::addNoOperation(NoOperation* field)
{
    _ao_logDebugInfo("zor::afp::Spool::addNoOperation");
    if (refuses(field, "\tNoOperation = (NULL)",
                "zor::afp::Spool::addNoOperation = AFP Spool is finalized, unable to add given no operation",
                "zor::Spool::addNoOperation = Previous page group is not yet finalized, unable to add given no "
                "operation",
                "zor::Spool::addNoOperation = Previous document is not yet finalized, unable to add given no "
                "operation") != 0)
        return -1;
    return add(field);
}

void Spool::flushResourceGroup()
{
    // Nothing here records that the group was written, so a call besides the one in finalize would
    // call its write again.
    if (resourceGroup != nullptr)
        resourceGroup->write(getOutputStream(), getWriteControlFlags(), nullptr);
}

void Spool::flushDocumentIndex()
{
    if (documentIndex != nullptr)
        documentIndex->write(getOutputStream(), getWriteControlFlags(), nullptr);
}

int Spool::finalize()
{
    // The isFinalized tests let a caller finalise the index or the group beforehand without a
    // second finalize here.
    if (documentIndex != nullptr && !documentIndex->isFinalized())
        documentIndex->finalize();
    if (resourceGroup != nullptr && !resourceGroup->isFinalized())
        resourceGroup->finalize();
    if (currentDocumentRef().isOpen())
        currentDocumentRef().get()->finalize();
    if (currentGroup.isOpen())
        currentGroup.get()->finalize();
    DNode<WritableContext>* node = nullptr;
    // Runs after the document and page group are finalised, so their closing state is set before
    // this pass. The resource group and index follow it, and the stream must stay open until both
    // are written.
    flush(getOutputStream(), getWriteControlFlags(), &node);
    flushResourceGroup();
    flushDocumentIndex();
    if (getOutputStream() != nullptr)
        getOutputStream()->close();
    _ao_logDebugInfo("zor::afp::Spool::finalize");
    // Set last, so an exception from a step above leaves the state unchanged.
    setState(STATE_FINALIZED);
    return 0;
}

} // namespace afp
} // namespace zor
