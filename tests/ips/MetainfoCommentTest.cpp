#include <gtest/gtest.h>

#include <string>

#include "DLinkedList.h"
#include "MetainfoComment.h"

using de::tovi::ips::metainfo::Comment;
using de::tovi::utils::DLinkedList;

namespace {

std::string ebcdicOf(const Comment& c)
{
    return c.getEBCDICValue() ? std::string(reinterpret_cast<char*>(c.getEBCDICValue()),
                                            static_cast<size_t>(c.getLength()))
                              : "(none)";
}

const unsigned char kABC[] = {0xC1, 0xC2, 0xC3};

TEST(MetainfoCommentTest, BothFormsAndTheirTranslations)
{
    Comment ascii("ABC");
    EXPECT_EQ(3, ascii.getLength());
    EXPECT_STREQ("ABC", ascii.getValue());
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
    EXPECT_EQ("\x88\x85\x93\x93\x96", ebcdicOf(ebcdic));
}

TEST(MetainfoCommentTest, EmptyArgumentsEmptyTheirFormAndKeepTheOther)
{
    Comment c;
    EXPECT_EQ(0, c.getLength());
    c.setValueAll("ABC");
    c.setValue(nullptr);
    EXPECT_EQ(nullptr, c.getValue());
    EXPECT_EQ(3, c.getLength());
    EXPECT_EQ("\xC1\xC2\xC3", ebcdicOf(c));

    c.setValueAll("ABC");
    c.setValueAll("");
    EXPECT_EQ(nullptr, c.getValue());
    EXPECT_EQ("\xC1\xC2\xC3", ebcdicOf(c));

    c.setEBCDICValueAll(kABC, 3);
    c.setEBCDICValueAll(kABC, 0);
    EXPECT_EQ(nullptr, c.getEBCDICValue());
    EXPECT_STREQ("ABC", c.getValue());
    c.setEBCDICValue(nullptr, 3);
    EXPECT_STREQ("ABC", c.getValue());
}

TEST(MetainfoCommentTest, ParentsAnswerOnlyForTheirKind)
{
    zorDocument* document = reinterpret_cast<zorDocument*>(0x1000);
    zorPage* page = reinterpret_cast<zorPage*>(0x2000);
    Comment c;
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

    c.setParent(page);
    c.getParent(&d);
    c.getParent(&p);
    EXPECT_EQ(nullptr, d);
    EXPECT_EQ(page, p);
    EXPECT_EQ(Comment::PARENT_PAGE, c.getParentType());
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
        c->setNode(comments.getLast());
    }
    comments.remove(dropped->getNode());
    ASSERT_EQ(1, comments.getCount());
    EXPECT_EQ(kept, comments.getFirst()->getInfo());
    EXPECT_EQ(comments.getFirst(), kept->getNode());
}

} // namespace
