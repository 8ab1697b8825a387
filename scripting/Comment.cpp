// vmr::Comment: free texts attached to documents and pages, held as text and
// as EBCDIC bytes.
#include "MetainfoComment.h"
#include "zorDocument.h"
#include "zorPage.h"
#include "vmrsfFrame.h"

using de::tovi::ips::metainfo::Comment;

namespace {


// Every method below except new resolves THIS here. The static_cast relies on ZOR_LIVE_COMMENT
// standing for this very type, so the two must change together. Callers test the result for null
// and answer undef before they touch it.
Comment* comment(vmrsfCall& call)
{
    return static_cast<Comment*>(call.argObject(0, "THIS", ZOR_LIVE_COMMENT));
}

int setValue(vmrsfCall& call)
{
    const char* text = call.argText(1);
    Comment* c = comment(call);
    if (c == nullptr)
        return call.undef();
    c->setValueAll(text);
    if (text[0] == '\0') {
        // An empty value clears both forms; the old bytes must not outlive
        // the text they stood for.
        c->setEBCDICValueAll(nullptr, 0);
        // getEBCDICValue takes its byte count from getLength, so the count has to be zero once the
        // bytes are gone.
        c->setLength(0);
    }
    return call.none();
}

// Index 1 is the byte argument and index 2 its length; argBytes puts the count to use into n. The
// bytes are fetched and tested before the comment is looked up, so a failed fetch leaves the
// comment unchanged.
int setEBCDICValue(vmrsfCall& call)
{
    int64_t n = 0;
    const char* bytes = call.argBytes(1, 2, n);
    if (bytes == nullptr)
        return -1;
    Comment* c = comment(call);
    if (c == nullptr)
        return call.undef();
    c->setEBCDICValueAll(reinterpret_cast<const unsigned char*>(bytes), static_cast<long>(n));
    return call.none();
}

int getValue(vmrsfCall& call)
{
    Comment* c = comment(call);
    return c == nullptr ? call.undef() : call.text(c->getValue());
}

int getLength(vmrsfCall& call)
{
    Comment* c = comment(call);
    return c == nullptr ? call.undef() : call.integer(c->getLength());
}

int getEBCDICValue(vmrsfCall& call)
{
    Comment* c = comment(call);
    if (c == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(c->getEBCDICValue()), c->getLength());
}

// Removal goes through the comment's list node. A comment without one is left alone and the call
// still ends normally.
int remove(vmrsfCall& call)
{
    Comment* c = comment(call);
    if (c == nullptr)
        return call.undef();
    if (c->getNode() == nullptr)
        return call.none();
    // The parent type has to be tested first, because it decides whether getParent fills a
    // document or a page pointer. Each pointer starts as null, so a parent that is not filled in
    // skips the removal.
    if (c->getParentType() == Comment::PARENT_DOCUMENT) {
        zorDocument* document = nullptr;
        c->getParent(&document);
        if (document != nullptr)
            document->removeComment(c->getNode());
    } else if (c->getParentType() == Comment::PARENT_PAGE) {
        zorPage* page = nullptr;
        c->getParent(&page);
        if (page != nullptr)
            page->removeComment(c->getNode());
    }
    return call.none();
}

} // namespace

// The two numbers are the least and greatest argument counts, THIS included: setEBCDICValue has 3,
// 3 for THIS, bytes and length. The mask holds the callbacks that refuse the call. The all-null
// row closes the table and must stay last.
const vmrsfMethod vmrsfCommentMethods[] = {
    {"new", "Usage: vmr::Comment::new(CLASS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Comment->new", vmrsfNew<Comment, ZOR_LIVE_COMMENT>},
    {"setValue", "Usage: vmr::Comment::setValue(THIS, pcValuePar)", 2, 2, VMRSF_END_OF_DOCUMENT, "Comment->setValue",
     setValue},
    {"setEBCDICValue", "Usage: vmr::Comment::setEBCDICValue(THIS, pbyEBCDICValuePar, lLengthPar)", 3, 3,
     VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT, "Comment->setEBCDICValue", setEBCDICValue},
    {"getValue", "Usage: vmr::Comment::getValue(THIS)", 1, 1, VMRSF_IN(14), "Comment->getValue", getValue},
    {"getLength", "Usage: vmr::Comment::getLength(THIS)", 1, 1, VMRSF_IN(14), "Comment->getLength", getLength},
    {"getEBCDICValue", "Usage: vmr::Comment::getEBCDICValue(THIS)", 1, 1, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14),
     "Comment->getEBCDICValue", getEBCDICValue},
    {"remove", "Usage: vmr::Comment::remove(THIS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Comment->remove", remove},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
