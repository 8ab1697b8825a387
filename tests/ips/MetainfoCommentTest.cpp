/*
 * Checks a comment that can hold its text as ASCII, as EBCDIC or as both, with a single length for
 * the two. The plain setters change one form and leave the other, while the setters ending in All
 * also translate, so that both forms agree. An empty or null input through any of them clears both
 * forms and the length. The remaining tests cover the parent link and the list node through which
 * a list can drop a comment.
 */
#include <gtest/gtest.h>

#include <string>

#include "DLinkedList.h"
#include "MetainfoComment.h"

using de::tovi::ips::metainfo::Comment;
using de::tovi::utils::DLinkedList;

namespace {

// EBCDIC bytes are measured by the length and not by a terminator. The marker text keeps a missing
// form apart from an empty one.
std::string ebcdicOf(const Comment& c)
{
    return c.getEBCDICValue() ? std::string(reinterpret_cast<char*>(c.getEBCDICValue()),
                                            static_cast<size_t>(c.getLength()))
                              : "(none)";
}

// The letters A, B and C in EBCDIC, with no zero at the end, so the length must always go along.
const unsigned char kABC[] = {0xC1, 0xC2, 0xC3};

TEST(MetainfoCommentTest, BothFormsAndTheirTranslations)
{
    Comment ascii("ABC");
    EXPECT_EQ(3, ascii.getLength());
    EXPECT_STREQ("ABC", ascii.getValue());
    // The constructor stores just the form it was given; a translation appears only after a setter
    // ending in All.
    EXPECT_EQ(nullptr, ascii.getEBCDICValue());

    ascii.setValueAll("ABC");
    EXPECT_EQ("\xC1\xC2\xC3", ebcdicOf(ascii));

    Comment ebcdic(kABC, 3);
    EXPECT_EQ(nullptr, ebcdic.getValue());
    ebcdic.setEBCDICValueAll(kABC, 3);
    EXPECT_STREQ("ABC", ebcdic.getValue());
    EXPECT_EQ(3, ebcdic.getLength());

    // Replacing both forms frees the old ones (ASan watches).
    ebcdic.setValueAll("hello");
    EXPECT_STREQ("hello", ebcdic.getValue());
    // Five bytes take the place of three, so the buffer has to be allocated anew and not
    // overwritten.
    EXPECT_EQ("\x88\x85\x93\x93\x96", ebcdicOf(ebcdic));
}

// A writer emits a comment from its length and either form; an emptied
// comment must leave it nothing to emit, whichever setter emptied it and
// whichever forms it held before.
TEST(MetainfoCommentTest, AnEmptyValueEmptiesTheWholeComment)
{
    // Lambdas without captures convert to plain function pointers, which lets the table hold
    // calls. Each of the 8 ways to empty a comment runs against each of the 3 starting states
    // below, 24 combinations in all.
    const struct {
        const char* name;
        void (*empty)(Comment&);
    } setters[] = {
        {"setValue(null)", [](Comment& c) { c.setValue(nullptr); }},
        {"setValue(\"\")", [](Comment& c) { c.setValue(""); }},
        {"setValueAll(\"\")", [](Comment& c) { c.setValueAll(""); }},
        {"setValueAll(null)", [](Comment& c) { c.setValueAll(nullptr); }},
        {"setEBCDICValue(bytes, 0)", [](Comment& c) { c.setEBCDICValue(kABC, 0); }},
        {"setEBCDICValue(null, 3)", [](Comment& c) { c.setEBCDICValue(nullptr, 3); }},
        {"setEBCDICValueAll(bytes, 0)", [](Comment& c) { c.setEBCDICValueAll(kABC, 0); }},
        {"setEBCDICValueAll(bytes, -1)", [](Comment& c) { c.setEBCDICValueAll(kABC, -1); }},
    };
    const struct {
        const char* name;
        void (*fill)(Comment&);
    } before[] = {
        {"both forms", [](Comment& c) { c.setValueAll("ABC"); }},
        {"ASCII only", [](Comment& c) { c.setValue("ABCDEF"); }},
        {"EBCDIC only", [](Comment& c) { c.setEBCDICValue(kABC, 3); }},
    };
    for (const auto& s : setters) {
        for (const auto& b : before) {
            SCOPED_TRACE(std::string(s.name) + " on " + b.name);
            Comment c;
            b.fill(c);
            s.empty(c);
            EXPECT_EQ(nullptr, c.getValue());
            EXPECT_EQ(nullptr, c.getEBCDICValue());
            EXPECT_EQ(0, c.getLength());
            // Filled again afterwards, only the new text is there.
            c.setValue("Z");
            EXPECT_STREQ("Z", c.getValue());
            // setValue does not translate, so a non-null pointer here could only be left over from
            // before the comment was emptied.
            EXPECT_EQ(nullptr, c.getEBCDICValue());
            EXPECT_EQ(1, c.getLength());
        }
    }
}

// Setting one form keeps the other one.
TEST(MetainfoCommentTest, OneFormSettersKeepTheOtherForm)
{
    Comment c;
    c.setValueAll("ABC");
    // The new text has three characters like the old one, so the shared length still fits the
    // three EBCDIC bytes read below.
    c.setValue("xyz");
    EXPECT_STREQ("xyz", c.getValue());
    EXPECT_EQ("\xC1\xC2\xC3", ebcdicOf(c));

    // The shared length is now 2 although the ASCII text still has three characters; it follows
    // the form that was set last.
    c.setEBCDICValue(kABC, 2);
    EXPECT_STREQ("xyz", c.getValue());
    EXPECT_EQ("\xC1\xC2", ebcdicOf(c));
}

TEST(MetainfoCommentTest, ParentsAnswerOnlyForTheirKind)
{
    // Made-up addresses that are only compared. The comment must store a parent without reading or
    // deleting it.
    zorDocument* document = reinterpret_cast<zorDocument*>(0x1000);
    zorPage* page = reinterpret_cast<zorPage*>(0x2000);
    Comment c;
    // Both start out non-null, so the checks below prove that getParent writes null when the
    // parent is of another kind or there is none.
    zorDocument* d = document;
    zorPage* p = page;
    c.getParent(&d);
    c.getParent(&p);
    EXPECT_EQ(nullptr, d);
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(Comment::PARENT_NONE, c.getParentType());

    c.setParent(document);
    c.getParent(&d);
    c.getParent(&p);
    EXPECT_EQ(document, d);
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(Comment::PARENT_DOCUMENT, c.getParentType());

    // A comment has one parent at a time: setting the page makes the document query answer null.
    c.setParent(page);
    c.getParent(&d);
    c.getParent(&p);
    EXPECT_EQ(nullptr, d);
    EXPECT_EQ(page, p);
    EXPECT_EQ(Comment::PARENT_PAGE, c.getParentType());
    // A null output pointer must be tolerated and not written through.
    c.getParent(static_cast<zorPage**>(nullptr));
    EXPECT_EQ(nullptr, c.toString());
}

TEST(MetainfoCommentTest, AParentListRemovesACommentByItsNode)
{
    DLinkedList<Comment> comments(true);
    Comment* kept = new Comment("kept");
    Comment* dropped = new Comment("dropped");
    for (Comment* c : {kept, dropped}) {
        comments.add(c);
        // The node exists only after add, and getLast names it only until the next add, so it has
        // to be recorded right here.
        c->setNode(comments.getLast());
    }
    // The test deletes neither comment, so both are left to the list. After this call dropped must
    // not be used any more.
    comments.remove(dropped->getNode());
    ASSERT_EQ(1, comments.getCount());
    EXPECT_EQ(kept, comments.getFirst()->getInfo());
    EXPECT_EQ(comments.getFirst(), kept->getNode());
}

} // namespace
