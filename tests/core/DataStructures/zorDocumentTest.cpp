/*
 * Exercises a document container through its public calls, with small in-memory pages, notes and
 * lists. The tests hand in objects made with new and then check two things: how the object is
 * found again (by id, position, key or walk) and which side owns it afterwards. Several walks keep
 * a cursor inside the document or page, so the order of the get-first, get-next and remove calls
 * is part of what is checked. Tag lists are shared with the resource pool and with pages, while
 * the C lists built for the writer point into the document's own data. Messages printed on refused
 * or odd input are compared word for word through a console capture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "velmora.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "MetainfoComment.h"
#include "MetainfoTag.h"
#include "zorGlobalRes.h"
#include "zorIPSPage.h"
#include "zorGlobalDSPool.h"
#include "zorNOP.h"
#include "zorPDFBookMark.h"
#include "zorPDFOutAttachment.h"
#include "zorPtocaPage.h"
#include "zorUserData.h"
#include "zorIPSLPDPage.h"

namespace {

class zorDocumentTest : public vmrRegistryTest {};

// Returns a page on the heap that belongs to the caller until addPage accepts it. The parse id is
// separate from the page id: it is the number that the warnings print, while the page id is given
// by addPage.
zorPage* namedPage(const char* name, unsigned parseId, int scope = zorPage::SCOPE_DOCUMENT)
{
    zorPage* p = new zorPtocaPage();
    p->setName(name);
    p->setParseId(parseId);
    p->setScope(scope);
    return p;
}

// With id 0 the document picks a free id; any other id is taken as it stands or refused when in
// use. Traced: 0 gives 1, 0 gives 2, 5 gives 5, and the second 5 is refused.
TEST_F(zorDocumentTest, AddPageGivesFreeIdsAndRefusesUsedOnes)
{
    zorDocument doc("DOC1", zorDocument::DOC_PAGEWISE);
    doc.setId(7);
    vmrConsoleCapture console;
    const unsigned ids[] = {0, 0, 5, 5};
    std::vector<long> given;
    for (unsigned i = 0; i < 4; ++i) {
        // Parse ids run from 1 to 4, so the refused fourth page appears as (4,P) in the warning,
        // next to the document's own id 7 and name.
        zorPage* p = namedPage("P", i + 1);
        if (doc.addPage(p, ids[i]))
            given.push_back(p->getId());
        else
            delete p; // a refused page stays the caller's
    }
    EXPECT_EQ(given, (std::vector<long>{1, 2, 5}));
    EXPECT_EQ(console.text(),
              "Warning! Duplicate page (4,P), unable to add it to document (7,DOC1) ... Skipping\n");
    EXPECT_EQ(doc.getPageCount(), 3);
    // The highest id is 5 although only three pages are held; ids 3 and 4 are gaps, so the highest
    // id must not be used as a page count.
    EXPECT_EQ(doc.getHighestPageId(), 5);

    // Id 0 after explicit ids never lands on a used one.
    zorDocument ahead("D", 2);
    ASSERT_TRUE(ahead.addPage(namedPage("A", 1), 1));
    ASSERT_TRUE(ahead.addPage(namedPage("B", 2), 2));
    zorPage* c = namedPage("C", 3);
    ASSERT_TRUE(ahead.addPage(c, 0));
    EXPECT_EQ(c->getId(), 3);
}

TEST_F(zorDocumentTest, ScopeDecidesWhetherThePageIsListed)
{
    zorDocument doc("DOC", 2);
    // The unique_ptr stays the owner, since a page of global scope is not the document's to
    // delete. Locals die in reverse order, so this page is gone before the document's destructor
    // runs, which must therefore leave it alone.
    std::unique_ptr<zorPage> global(namedPage("G", 1, zorPage::SCOPE_GLOBAL));
    // Set to true first so that the reset done by addPage can be seen below.
    global->setWritten(true);
    ASSERT_TRUE(doc.addPage(global.get(), 0)); // recorded only: the pool keeps it
    EXPECT_EQ(doc.getPageCount(), 0);
    EXPECT_FALSE(global->isWritten());
    ASSERT_NE(doc.getPageInfoList(), nullptr);
    // The global page is missing from the page count but has an entry in the page info list, and
    // it took id 1, which is why the lookup by id finds it.
    EXPECT_EQ(doc.getPageInfoList()->getCount(), 1);
    EXPECT_EQ(doc.getPage(1, true), global.get());

    vmrConsoleCapture console;
    // Scope 3 is not one addPage accepts. The refusal has to come before id 4 is reserved:
    // afterwards 4 is still free and the highest id is still 1, from the global page.
    zorPage* bad = namedPage("X", 9, 3);
    EXPECT_FALSE(doc.addPage(bad, 4));
    delete bad;
    EXPECT_EQ(console.text(),
              "Warning! Invalid scope (3) of page (9,X), unable to add it to document (0,DOC) ... Skipping\n");
    EXPECT_FALSE(doc.isPageIdUsed(4));
    EXPECT_EQ(doc.getHighestPageId(), 1);
}

// Three ways to reach a page, with different rules. A plain index counts in order of adding, the
// index with true is a page id, and the first/next walk goes by id and needs buildPageTable
// beforehand.
TEST_F(zorDocumentTest, PagesAreFoundByIdAndPositionAndWalkedInIdOrder)
{
    zorDocument doc("D", 2);
    zorPage* p4 = namedPage("four", 1);
    zorPage* p1 = namedPage("one", 2);
    zorPage* p2 = namedPage("two", 3);
    // Added as 4, 1, 2 so that position and id disagree: position 0 holds the page with id 4, and
    // position 2 the page with id 2.
    doc.addPage(p4, 4);
    doc.addPage(p1, 1);
    doc.addPage(p2, 2);
    EXPECT_EQ(doc.getPage(0), p4);
    EXPECT_EQ(doc.getPage(2), p2);
    EXPECT_EQ(doc.getPage(3), nullptr);
    EXPECT_EQ(doc.getPage(-1), nullptr);
    EXPECT_EQ(doc.getPage(4, true), p4);
    EXPECT_EQ(doc.getPage(3, true), nullptr);

    EXPECT_EQ(doc.getFirstPage(), nullptr); // no page table yet
    doc.buildPageTable();
    std::vector<zorPage*> walk{doc.getFirstPage()};
    // Four steps after the first page give id 2, null for the unused id 3, id 4, then null past
    // the end. A null in the middle is only a gap, so a caller can't take the first null as the
    // end of the walk.
    for (int i = 0; i < 4; ++i)
        walk.push_back(doc.getNextPage());
    EXPECT_EQ(walk, (std::vector<zorPage*>{p1, p2, nullptr, p4, nullptr}));

    doc.deleteAllPages();
    EXPECT_EQ(doc.getPageCount(), 0);
    EXPECT_EQ(doc.getPage(1, true), nullptr);
}

TEST_F(zorDocumentTest, NullNameAndNullPageAreHarmless)
{
    zorDocument doc;
    vmrConsoleCapture console;
    // A real name goes in first, so the null that follows is seen to clear it as well as print the
    // error.
    doc.setDocName("A");
    doc.setDocName(nullptr);
    EXPECT_EQ(doc.getDocName(), nullptr);
    EXPECT_EQ(console.text(), "Error! NULL Document Name!\n");
    EXPECT_FALSE(doc.addPage(nullptr, 0));
    EXPECT_EQ(doc.getPageCount(), 0);
}

TEST_F(zorDocumentTest, PropertiesAreFoundByKeyWithoutCase)
{
    zorDocument doc;
    // Each property's value is its own kind number as text, so the table below shows directly
    // which key leads to which kind.
    for (int kind = 0; kind < zorDocument::PROP_COUNT; ++kind)
        doc.addProperty(kind, std::to_string(kind).c_str());
    // The kinds in the table run from 0 to 13, so 14 and -1 sit just outside on both sides and
    // must be dropped without touching a stored value.
    doc.addProperty(14, "ignored");
    doc.addProperty(-1, "ignored");
    // The keys mix upper and lower case on purpose. The modification date answers to ModDate only;
    // the spelled-out form is unknown and gives null.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Title", "0"}, {"AUTHOR", "1"}, {"subject", "2"}, {"keywords", "3"}, {"creator", "4"},
        {"Producer", "5"}, {"creationdate", "6"}, {"ModDate", "7"}, {"trapped", "8"},
        {"documentversion", "9"}, {"pagecount", "10"}, {"tagged", "11"}, {"encrypted", "12"},
        {"optimized", "13"}, {"modificationdate", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = doc.getProperty(c.key);
        if (c.value == nullptr)
            EXPECT_EQ(got, nullptr) << c.key;
        else
            EXPECT_STREQ(got, c.value) << c.key;
    }
    EXPECT_EQ(doc.getProperty(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(doc.getDocumentMFWidth(), 9999);
}

TEST_F(zorDocumentTest, NopsKeepTheirNodesAcrossRemovals)
{
    zorDocument doc;
    EXPECT_EQ(doc.addNOP(nullptr), -1);
    zorNOP* a = new zorNOP("a");
    zorNOP* b = new zorNOP("b");
    zorNOP* c = new zorNOP("c");
    for (zorNOP* n : {a, b, c})
        EXPECT_EQ(doc.addNOP(n), 0);
    EXPECT_EQ(a->getParentType(), zorNOP::PARENT_DOCUMENT);
    EXPECT_EQ(a->getParent(), &doc);
    // Each NOP records the node before its own as well as its own node, and removeNOP is handed
    // both. If a removal left the next NOP's record as it was, that record would point to a node
    // no longer in the list.
    EXPECT_EQ(b->getPreviousNode(), a->getCurrentNode());
    // Removing b hands a's node to c as its previous node.
    doc.removeNOP(b->getPreviousNode(), b->getCurrentNode());
    EXPECT_EQ(doc.getNOPList()->getCount(), 2);
    EXPECT_EQ(c->getPreviousNode(), a->getCurrentNode());
    // Here the last entry goes, so the list's end has to move back to a's node; the getLast check
    // below would catch an end left behind.
    doc.removeNOP(c->getPreviousNode(), c->getCurrentNode());
    doc.removeNOP(nullptr, nullptr);
    EXPECT_EQ(doc.getNOPList()->getLast()->getInfo(), a);
}

TEST_F(zorDocumentTest, CommentWalksSurviveRemovalUnderTheCursor)
{
    using de::tovi::ips::metainfo::Comment;
    zorDocument doc;
    zorPtocaPage page;
    EXPECT_EQ(doc.addComment(nullptr), -1);
    EXPECT_EQ(page.addComment(nullptr), -1);
    Comment* a = new Comment("a");
    Comment* b = new Comment("b");
    Comment* c = new Comment("c");
    for (Comment* x : {a, b, c})
        EXPECT_EQ(doc.addComment(x), 0);
    EXPECT_EQ(a->getParentType(), Comment::PARENT_DOCUMENT);
    // The parent comes back through a pointer argument of the parent's own type.
    zorDocument* parent = nullptr;
    a->getParent(&parent);
    EXPECT_EQ(parent, &doc);

    // Puts the cursor on a. Removing a makes the next step return b, removing b makes it return c,
    // and then the list is exhausted, with c still held.
    EXPECT_EQ(doc.getFirstComment(), a);
    doc.removeComment(a->getNode()); // under the cursor: the walk restarts at the new first
    EXPECT_EQ(doc.getNextComment(), b);
    doc.removeComment(b->getNode());
    EXPECT_EQ(doc.getNextComment(), c);
    EXPECT_EQ(doc.getNextComment(), nullptr);
    doc.removeComment(nullptr);
    EXPECT_EQ(doc.getCommentList()->getCount(), 1);

    Comment* onPage = new Comment("p");
    EXPECT_EQ(page.addComment(onPage), 0);
    EXPECT_EQ(onPage->getParentType(), Comment::PARENT_PAGE);
    EXPECT_EQ(page.getNextComment(), onPage); // no current comment: from the first
}

TEST_F(zorDocumentTest, TagListsBelongToTheResourcePool)
{
    using de::tovi::ips::metainfo::ContentTag;
    zorDocument doc;
    EXPECT_EQ(doc.getNextTag(), nullptr);
    doc.addTag(nullptr);
    // Neither asking for a tag nor adding null may create the list; it first appears with a real
    // tag.
    EXPECT_EQ(doc.getMetainfoTagList(), nullptr);
    ContentTag* t1 = new ContentTag();
    ContentTag* t2 = new ContentTag();
    doc.addTag(t1);
    doc.addTag(t2);
    EXPECT_EQ(zorGlobalDSPool::getSingleton()->getGlobalRes()->getMetainfoTagList(), doc.getMetainfoTagList());
    EXPECT_EQ(doc.getNextTag(), t1); // no cursor: from the first
    EXPECT_EQ(doc.getNextTag(), t2);
    EXPECT_EQ(doc.getNextTag(), nullptr);

    // A page finds the tags that target its id.
    zorIPSLPDPage page;
    page.setId(2);
    page.setMetainfoTagList(doc.getMetainfoTagList());
    // Targets are page ids with a comma on both sides of each. The page has id 2, so its walk
    // passes over t1 with 1 and 3 and stops at t2 with 2 and 4.
    t1->setAllTargets(",1,3,");
    t2->setAllTargets(",2,4,");
    EXPECT_EQ(page.getFirstTag(), t2);
    EXPECT_EQ(page.getNextTag(), nullptr);
    EXPECT_EQ(page.getNextTag(), nullptr); // stays at the end
    // No tag names id 7, so the same shared list yields nothing for this page.
    page.setId(7);
    EXPECT_EQ(page.getFirstTag(), nullptr);
}

TEST_F(zorDocumentTest, RemovingTheTagUnderTheWalk)
{
    using de::tovi::ips::metainfo::ContentTag;
    zorDocument doc;
    doc.removeTag(); // no list: nothing
    ContentTag* t[3] = {new ContentTag(), new ContentTag(), new ContentTag()};
    for (ContentTag* tag : t)
        doc.addTag(tag);
    doc.removeTag(); // no walk yet: nothing
    EXPECT_EQ(3, doc.getMetainfoTagList()->getCount());
    // The walk stands on t[0], then t[1]. Removing t[1] leaves t[0] and t[2], and the next step
    // gives t[2]. Later t[0] is removed while it is current, and one tag remains.
    EXPECT_EQ(doc.getFirstTag(), t[0]);
    EXPECT_EQ(doc.getNextTag(), t[1]);
    doc.removeTag(); // deletes t[1]; the walk goes on with t[2]
    EXPECT_EQ(doc.getNextTag(), t[2]);
    EXPECT_EQ(doc.getFirstTag(), t[0]);
    doc.removeTag(); // the first: the next step starts from the new first
    EXPECT_EQ(doc.getNextTag(), t[2]);
    EXPECT_EQ(1, doc.getMetainfoTagList()->getCount());

    // A page removes among the tags that target it.
    zorIPSLPDPage page;
    page.setId(2);
    page.setMetainfoTagList(doc.getMetainfoTagList());
    t[2]->setAllTargets(",2,");
    EXPECT_EQ(page.getFirstTag(), t[2]);
    // The page removes from the list it shares with the document, so the document's count drops to
    // 0 too.
    page.removeTag();
    EXPECT_EQ(0, doc.getMetainfoTagList()->getCount());
    EXPECT_EQ(page.getNextTag(), nullptr);
}

// Covers copying, replacing and looking up user data. The document takes over both items; nothing
// here deletes them.
TEST_F(zorDocumentTest, UserDataIsOwnedAndFoundByIdentifier)
{
    zorDocument doc;
    EXPECT_EQ(-1, doc.addUserData(nullptr));
    zorUserData* a = new zorUserData();
    a->setId("Invoice");
    const unsigned char bytes[] = {1, 2, 3};
    a->setData(bytes, 3);
    // Copies two bytes starting at the second, so the data becomes 2, 3. The checks below expect
    // length 2 and first byte 2.
    a->setData(bytes + 1, 2); // replaces the first copy
    zorUserData* b = new zorUserData();
    b->setId("Copy");
    b->setData(bytes, 0); // no data
    // Success is 1 here, whereas addNOP, addComment and addBookmark report success with 0.
    EXPECT_EQ(1, doc.addUserData(a));
    EXPECT_EQ(1, doc.addUserData(b));
    EXPECT_EQ(a, doc.getUserData("INVOICE"));
    ASSERT_EQ(2u, a->getDataLength());
    EXPECT_EQ(2, a->getData()[0]);
    EXPECT_EQ(nullptr, b->getData());
    EXPECT_EQ(0u, b->getDataLength());
    EXPECT_EQ(a, doc.getFirstUserData());
    EXPECT_EQ(b, doc.getNextUserData());
    EXPECT_EQ(nullptr, doc.getNextUserData());
    // The item stays listed but loses its identifier. It can then be found neither by the old one
    // nor by a null key, so null does not match null.
    b->setId(nullptr);
    EXPECT_EQ(nullptr, doc.getUserData("Copy"));
    EXPECT_EQ(nullptr, doc.getUserData(nullptr));
}

TEST_F(zorDocumentTest, WriterListsPointIntoTheDocumentInOrder)
{
    zorDocument doc("Stmt", 2);
    EXPECT_EQ(nullptr, doc.createCIndexList());
    EXPECT_EQ(nullptr, doc.createCUserDataList());
    // The result is kept because the expected text depends on it: Account=42 is expected in front
    // of the page entries only if the document accepted the entry.
    const bool documentIndex = doc.addIndex("Account", "42") == 0;
    for (const char* value : {"A", "B"}) {
        zorPtocaPage* page = new zorPtocaPage();
        ASSERT_EQ(0, page->addIndex("Name", value));
        ASSERT_TRUE(doc.addPage(page, 0));
    }
    const unsigned char bytes[] = {7, 8, 9};
    for (const char* id : {"first", "second"}) {
        zorUserData* item = new zorUserData();
        item->setId(id);
        // The first item gets 3 bytes and the second 1, so the two lengths tell the elements apart
        // in the C list.
        item->setData(bytes, id[0] == 'f' ? 3 : 1);
        doc.addUserData(item);
    }

    std::string seen;
    // Expected order is the document's own entry, then the pages' entries in the order the pages
    // were added. The caller has to release the list with freeCList.
    _vmr_AttributeKeyValue* index = doc.createCIndexList();
    for (_vmr_AttributeKeyValue* n = index; n != nullptr; n = n->next)
        seen += std::string(n->name) + "=" + n->value + ";";
    EXPECT_EQ(std::string(documentIndex ? "Account=42;" : "") + "Name=A;Name=B;", seen);
    zorDocument::freeCList(index);

    _vmr_UserDataElement* data = doc.createCUserDataList();
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("first", data->id);
    EXPECT_EQ(doc.getUserData("first")->getData(), data->data); // no copy
    EXPECT_EQ(3, data->length);
    ASSERT_NE(nullptr, data->next);
    EXPECT_EQ(1, data->next->length);
    EXPECT_EQ(nullptr, data->next->next);
    // Releases the list elements while the document still holds the bytes they pointed to; the
    // list must not be used once the document is gone.
    zorDocument::freeCList(data);
}

TEST_F(zorDocumentTest, BookmarksGroupValuesUnderTheirName)
{
    zorDocument doc;
    EXPECT_EQ(doc.addBookmark(nullptr, "x"), -1);
    EXPECT_EQ(doc.addBookmark("Chapter", "One"), 0);
    EXPECT_EQ(doc.addBookmark("Chapter", "one"), 0); // repeats the last child (case ignored)
    EXPECT_EQ(doc.addBookmark("Chapter", "Two"), 0);
    EXPECT_EQ(doc.addBookmark("chapter", nullptr), 0); // case counts for the name
    zorLinkedList<zorPDFBookMark>* list = doc.getBookmarkList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 2);
    zorPDFBookMark* chapter = list->getFirst()->getInfo();
    ASSERT_NE(chapter->getSubBookMarkList(), nullptr);
    // Of One, one and Two, the second counts as a repeat of the first, so two children remain. The
    // lower-case name chapter opened a second top-level bookmark, hence the list count of 2.
    EXPECT_EQ(chapter->getSubBookMarkList()->getCount(), 2);
    EXPECT_EQ(chapter->getLastChild()->getLevel(), 1);
    EXPECT_STREQ(chapter->getLastChild()->getName(), "Two");
}

TEST_F(zorDocumentTest, AttachmentsAreListedAndAnnounced)
{
    zorDocument doc;
    vmrConsoleCapture console;
    // An attachment without a file name is refused before the list is created, and it prints
    // nothing: the text compared below holds the second call's line only.
    doc.addAttachment(nullptr, "d", "r", "m");
    EXPECT_EQ(doc.getAttachmentsList(), nullptr);
    doc.addAttachment("a.xml", nullptr, "Data", nullptr);
    ASSERT_NE(doc.getAttachmentsList(), nullptr);
    EXPECT_EQ(doc.getAttachmentsList()->count, 1);
    EXPECT_EQ(console.text(),
              "zorDocument: addAttachment: Filename=a.xml Description=null Relationship=Data MIMEType=null\n");
}

} // namespace
