// vmr::Document: the document being built, as a script names it, reads it
// and adds to it. Scripts get it as the argument of initializeDoc; the
// package has no new. Objects handed to the adding methods must be ones the
// script made with new and has not handed over yet: the document (or the
// index, or the resource pool) owns them from then on.
#include <cstring>
#include <string>

#include "MetainfoComment.h"
#include "MetainfoTag.h"
#include "zorDocument.h"
#include "zorIndexEntries.h"
#include "zorNOP.h"
#include "zorPage.h"
#include "zorUserData.h"
#include "vmrsfFrame.h"

using de::tovi::ips::metainfo::Comment;
using de::tovi::ips::metainfo::Tag;

namespace {

// Refused where the document is not there yet (initialize) or is being
// written (finalizeDoc, finalize).
const unsigned changes = VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT;
// finalizeDoc is not in this mask, so names, properties and lists can still be read there, next to
// the values that exist only once the document is written.
const unsigned reads = VMRSF_IN(1) | VMRSF_IN(14);
// Page table, size and output buffer exist once the document is written:
// finalizeDoc only.
const unsigned written = ~VMRSF_IN(13) & 0x7fffu;

// Resolves THIS for the whole table. In the adding methods it runs after the argument object has
// been checked, and a null from either one ends the call before the document is changed.
zorDocument* document(vmrsfCall& call)
{
    return static_cast<zorDocument*>(call.argObject(0, "THIS", ZOR_LIVE_DOCUMENT));
}

// A setter of one text.
template <void (zorDocument::*set)(const char*)> int setText(vmrsfCall& call)
{
    // The setter is a template argument, not a runtime value, so each instantiation has the
    // signature the method table needs. A further text setter of this shape takes only a new row.
    const char* text = call.argText(1);
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    (d->*set)(text);
    return call.none();
}

// A getter of one text.
template <char* (zorDocument::*get)() const> int getText(vmrsfCall& call)
{
    // Works like setText, for members that return a char* and are const. Getters with another
    // result type or an argument need a handler of their own.
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.text((d->*get)());
}

// The name should be set before index elements are added: addIndex answers -1 as long as the
// document has none.
int setName(vmrsfCall& call)
{
    const char* text = call.argText(1);
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    d->setDocName(text);
    return call.none();
}

// The output file name, and the simple file name: the text before its last
// "." (wherever it stands), or the whole text.
int setOutputFilename(vmrsfCall& call)
{
    const char* text = call.argText(1);
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    d->setOutputFilename(text);
    // The search covers the whole text, directories included: "out/report.v2.pdf" gives
    // "out/report.v2", "a.b/file" gives "a", and "report" stays as it is.
    const char* dot = strrchr(text, '.');
    // The temporary string lives until the end of this statement, so its c_str() is valid during
    // the call but not after it. setSimpleFilename must therefore not hold on to the pointer.
    d->setSimpleFilename(dot != nullptr ? std::string(text, static_cast<size_t>(dot - text)).c_str() : text);
    return call.none();
}

int getSize(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.unsignedInteger(d->getOutputFileSize());
}

// Bookmarks are the document's tags under their script name. This call starts the walk that
// getNextBookmark continues.
int getFirstBookmark(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getFirstTag(), "vmr::Bookmark");
}

// The script passes no position, so the walk's place is not kept on its side. Two nested loops
// over the bookmarks of one document would disturb each other.
int getNextBookmark(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getNextTag(), "vmr::Bookmark");
}

int getPID(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.text(d->getPID());
}

int getId(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.unsignedInteger(d->getId());
}

int getPageCount(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.unsignedInteger(static_cast<uint64_t>(d->getPageCount()));
}

int getProperty(vmrsfCall& call)
{
    const char* key = call.argText(1);
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.text(d->getProperty(key));
}

// Index elements: the elements of the document's index entries, entry after
// entry.
int getFirstIndex(vmrsfCall& call)
{
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    // Begins a walk over two levels, entries and the elements within each. A document without
    // entries hands a null element to call.object.
    zorPagePageGroupIndex* entry = d->getFirstIndex();
    return call.object(entry != nullptr ? entry->getFirstAttributeElement() : nullptr, "vmr::Index");
}

int getNextIndex(vmrsfCall& call)
{
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    // Picks up at the document's current entry, so getFirstIndex belongs before this call. Without
    // a current entry there is nothing to continue, and the answer is undef.
    zorPagePageGroupIndex* entry = d->getCurrentIndex();
    if (entry == nullptr)
        return call.undef();
    zorAttributeElement* element = entry->getNextAttributeElement();
    // Once an entry runs out, the walk moves on to the first element of the next one. With entry A
    // holding a1 and a2 and entry B holding b1, the script receives a1, a2, b1, and after that the
    // null that ends the walk.
    if (element == nullptr) {
        entry = d->getNextIndex();
        element = entry != nullptr ? entry->getFirstAttributeElement() : nullptr;
    }
    return call.object(element, "vmr::Index");
}

int getFirstUserData(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getFirstUserData(), "vmr::UserData");
}

// Continues the walk begun by getFirstUserData. As with bookmarks, the script holds no position of
// its own; getUserData is the way to reach one item directly by its id.
int getNextUserData(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getNextUserData(), "vmr::UserData");
}

int getUserData(vmrsfCall& call)
{
    const char* id = call.argText(1);
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getUserData(id), "vmr::UserData");
}

// The table lets this and getNextPage run in finalizeDoc only, as the pages can be walked once the
// document is written.
int getFirstPage(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getFirstPage(), "vmr::Page");
}

int getNextPage(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getNextPage(), "vmr::Page");
}

int addIndex(vmrsfCall& call)
{
    // argUnowned accepts only an element that nobody holds yet, so the same one cannot be handed
    // over twice and end up with two owners.
    auto* element = static_cast<zorAttributeElement*>(call.argUnowned(1, "pmIndexPar", ZOR_LIVE_INDEX));
    if (element == nullptr)
        return call.undef();
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    // -1: the document has no name yet, or the run keeps no index; the
    // element stays the script's.
    int rc = d->addIndex(element);
    // The claim records that the script no longer owns the element, so it must follow success
    // only. Claiming after -1 would leave an element that neither the index nor the script is
    // responsible for.
    if (rc == 0)
        zorLiveClaim(ZOR_LIVE_INDEX, element);
    return call.integer(rc);
}

// The result code of the document goes back to the script, but the claim does not depend on it:
// after this call the item counts as handed over, unlike in addIndex.
int addUserData(vmrsfCall& call)
{
    auto* item = static_cast<zorUserData*>(call.argUnowned(1, "pmUserDataPar", ZOR_LIVE_USERDATA));
    if (item == nullptr)
        return call.undef();
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    int rc = d->addUserData(item);
    zorLiveClaim(ZOR_LIVE_USERDATA, item);
    return call.integer(rc);
}

int addBookmark(vmrsfCall& call)
{
    const char* name = call.argText(1);
    // The value is optional. Leaving it out passes null, which the document can tell apart from an
    // empty text; has(2) must be asked first because the argument may not be there.
    const char* value = call.has(2) ? call.argText(2) : nullptr;
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.integer(d->addBookmark(name, value));
}

int addNOP(vmrsfCall& call)
{
    auto* nop = static_cast<zorNOP*>(call.argUnowned(1, "pmNOPPar", ZOR_LIVE_NOP));
    if (nop == nullptr)
        return call.undef();
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    int rc = d->addNOP(nop);
    zorLiveClaim(ZOR_LIVE_NOP, nop);
    return call.integer(rc);
}

// The output is returned by count, not as text, because a finished document may contain zero
// bytes. Pointer and length are read from the same document in one call.
int getOutputBuffer(vmrsfCall& call)
{
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(d->getOutputBuffer()), d->getOutputBufferLength());
}

int getOutputBufferLength(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.unsignedInteger(static_cast<uint64_t>(d->getOutputBufferLength()));
}

// A global page (made in initialize) stays the resource pool's and may join
// every document; any other page becomes the document's.
int addPage(vmrsfCall& call)
{
    uint64_t id = call.argUnsigned(2);
    // Uses argObject, not argUnowned, because a global page may come here again for each document
    // although it has a holder. The ownership test therefore follows separately.
    auto* page = static_cast<zorPage*>(call.argObject(1, "pmPagePar", ZOR_LIVE_PAGE));
    if (page == nullptr)
        return call.undef();
    bool global = page->getScope() == zorPage::SCOPE_GLOBAL;
    // Only pages that are not global must be unowned. Letting through one that is already held
    // would give it two owners.
    if (!global && !zorLiveIsUnowned(ZOR_LIVE_PAGE, page))
        return call.refuse("pmPagePar", "already has a holder");
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    // The claim needs both conditions: the document took the page, and the page is not global. A
    // page that was not taken stays the script's, and a global one stays with the resource pool.
    // The id is narrowed to unsigned int on the way.
    if (d->addPage(page, static_cast<unsigned int>(id)) && !global)
        zorLiveClaim(ZOR_LIVE_PAGE, page);
    return call.none();
}

// Takes a bookmark object the script built itself, whereas addBookmark makes do with a name and a
// value. The claim comes after addTag, when the document has the tag.
int addBookmarkN(vmrsfCall& call)
{
    auto* tag = static_cast<Tag*>(call.argUnowned(1, "pmBookmarkPar", ZOR_LIVE_BOOKMARK));
    if (tag == nullptr)
        return call.undef();
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    d->addTag(tag);
    zorLiveClaim(ZOR_LIVE_BOOKMARK, tag);
    return call.none();
}

int addComment(vmrsfCall& call)
{
    auto* comment = static_cast<Comment*>(call.argUnowned(1, "pmCommentPar", ZOR_LIVE_COMMENT));
    if (comment == nullptr)
        return call.undef();
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    if (d->addComment(comment) != 0) {
        delete comment;
        return call.fail("Error! Unable to add comment to document");
    }
    // Reached only when the document accepted the comment. From here on a second addComment with
    // the same object is turned away by argUnowned.
    zorLiveClaim(ZOR_LIVE_COMMENT, comment);
    return call.none();
}

int getFirstComment(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getFirstComment(), "vmr::Comment");
}

// Continues from the document's own position, as the bookmark and user data walks do, so
// getFirstComment has to come first.
int getNextComment(vmrsfCall& call)
{
    zorDocument* d = document(call);
    return d == nullptr ? call.undef() : call.object(d->getNextComment(), "vmr::Comment");
}

// Relationship and MIME type may be left out and are then passed as null, not as empty text.
// Arguments go by position, so a script that gives a MIME type has to fill the place of the
// relationship too.
int addAttachment(vmrsfCall& call)
{
    const char* file = call.argText(1);
    const char* description = call.argText(2);
    const char* relationship = call.has(3) ? call.argText(3) : nullptr;
    const char* mimeType = call.has(4) ? call.argText(4) : nullptr;
    zorDocument* d = document(call);
    if (d == nullptr)
        return call.undef();
    d->addAttachment(file, description, relationship, mimeType);
    return call.none();
}

using D = zorDocument;

} // namespace

// A new row needs the right one of three masks: changes for methods that alter the document, reads
// for values known while it is being built, written for values that exist only in finalizeDoc. The
// argument counts include THIS, so addAttachment has 3, 5 for two required and two optional
// arguments. The all-null row must stay last.
const vmrsfMethod vmrsfDocumentMethods[] = {
    {"setName", "Usage: vmr::Document::setName(THIS, pcNamePar)", 2, 2, changes, "Document->setName", setName},
    {"setOutputFilename", "Usage: vmr::Document::setOutputFilename(THIS, pcOutputFilenamePar)", 2, 2, changes,
     "Document->setOutputFilename", setOutputFilename},
    {"setSimpleResourceGroupName",
     "Usage: vmr::Document::setSimpleResourceGroupName(THIS, pcSimpleResourceGroupNamePar)", 2, 2, changes,
     "Document->setSimpleResourceGroupName", setText<&D::setSimpleResourceGroupName>},
    {"getName", "Usage: vmr::Document::getName(THIS)", 1, 1, reads, "Document->getName", getText<&D::getDocName>},
    {"getSize", "Usage: vmr::Document::getSize(THIS)", 1, 1, written, "Document->getSize", getSize},
    {"getSimpleFilename", "Usage: vmr::Document::getSimpleFilename(THIS)", 1, 1, reads, "Document->getSimpleFilename",
     getText<&D::getSimpleFilename>},
    {"getOutputFilename", "Usage: vmr::Document::getOutputFilename(THIS)", 1, 1, reads, "Document->getOutputFilename",
     getText<&D::getOutputFilename>},
    {"getSimpleResourceGroupName", "Usage: vmr::Document::getSimpleResourceGroupName(THIS)", 1, 1, reads,
     "Document->getSimpleResourceGroupName", getText<&D::getSimpleResourceGroupName>},
    {"getFirstBookmark", "Usage: vmr::Document::getFirstBookmark(THIS)", 1, 1, reads, "Document->getFirstBookmark",
     getFirstBookmark},
    {"getNextBookmark", "Usage: vmr::Document::getNextBookmark(THIS)", 1, 1, reads, "Document->getNextBookmark",
     getNextBookmark},
    {"getPID", "Usage: vmr::Document::getPID(THIS)", 1, 1, reads, "Document->getPID", getPID},
    {"getId", "Usage: vmr::Document::getId(THIS)", 1, 1, reads, "Document->getId", getId},
    {"getPageCount", "Usage: vmr::Document::getPageCount(THIS)", 1, 1, written, "Document->getPageCount",
     getPageCount},
    {"getProperty", "Usage: vmr::Document::getProperty(THIS, pcPropertyNamePar)", 2, 2, reads,
     "Document->getProperty", getProperty},
    {"getMetaDataStream", "Usage: vmr::Document::getMetaDataStream(THIS)", 1, 1, reads, "Document->getMetaDataStream",
     getText<&D::getMetaDataStream>},
    {"getFirstIndex", "Usage: vmr::Document::getFirstIndex(THIS)", 1, 1, reads, "Document->getFirstIndex",
     getFirstIndex},
    {"getNextIndex", "Usage: vmr::Document::getNextIndex(THIS)", 1, 1, reads, "Document->getNextIndex", getNextIndex},
    {"getFirstUserData", "Usage: vmr::Document::getFirstUserData(THIS)", 1, 1, reads, "Document->getFirstUserData",
     getFirstUserData},
    {"getNextUserData", "Usage: vmr::Document::getNextUserData(THIS)", 1, 1, reads, "Document->getNextUserData",
     getNextUserData},
    {"getUserData", "Usage: vmr::Document::getUserData(THIS, pcIdPar)", 2, 2, reads, "Document->getUserData",
     getUserData},
    {"getFirstPage", "Usage: vmr::Document::getFirstPage(THIS)", 1, 1, written, "Document->getFirstPage",
     getFirstPage},
    {"getNextPage", "Usage: vmr::Document::getNextPage(THIS)", 1, 1, written, "Document->getNextPage", getNextPage},
    {"addIndex", "Usage: vmr::Document::addIndex(THIS, pmIndexPar)", 2, 2, changes, "Document->addIndex", addIndex},
    {"addUserData", "Usage: vmr::Document::addUserData(THIS, pmUserDataPar)", 2, 2, changes, "Document->addUserData",
     addUserData},
    {"addBookmark", "Usage: vmr::Document::addBookmark(THIS, pcNamePar, pcValuePar = NULL)", 2, 3, changes,
     "Document->addBookmark", addBookmark},
    {"addNOP", "Usage: vmr::Document::addNOP(THIS, pmNOPPar)", 2, 2, changes, "Document->addNOP", addNOP},
    {"getOutputBuffer", "Usage: vmr::Document::getOutputBuffer(THIS)", 1, 1, written, "Document->getOutputBuffer",
     getOutputBuffer},
    {"getOutputBufferLength", "Usage: vmr::Document::getOutputBufferLength(THIS)", 1, 1, written,
     "Document->getOutputBufferLength", getOutputBufferLength},
    {"addPage", "Usage: vmr::Document::addPage(THIS, pmPagePar, uiPageIdPar)", 3, 3, changes, "Document->addPage",
     addPage},
    {"addBookmarkN", "Usage: vmr::Document::addBookmarkN(THIS, pmBookmarkPar)", 2, 2, changes,
     "Document->addBookmarkN", addBookmarkN},
    {"addComment", "Usage: vmr::Document::addComment(THIS, pmCommentPar)", 2, 2, changes, "Document->addComment",
     addComment},
    {"getFirstComment", "Usage: vmr::Document::getFirstComment(THIS)", 1, 1, reads, "Document->getFirstComment",
     getFirstComment},
    {"getNextComment", "Usage: vmr::Document::getNextComment(THIS)", 1, 1, reads, "Document->getNextComment",
     getNextComment},
    {"addAttachment",
     "Usage: vmr::Document::addAttachment(THIS, pcFilenamePar, pcDescriptionPar, pcRelationshipPar = NULL, "
     "pcMIMETypePar = NULL)",
     3, 5, changes, "Document->addAttachment", addAttachment},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
