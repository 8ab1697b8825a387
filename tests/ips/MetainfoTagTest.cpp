/*
 * Checks the bookmark tree: its printed text, the list of targets gathered at the top, child
 * iteration with removal, and deletion. Tags own their children, so tests delete only the root. As
 * children are added anywhere below, their targets travel up to the level 0 tag, which keeps them
 * in one comma-delimited text without repeats. Iteration uses a cursor stored in the parent, which
 * getFirstChild and getNextChild move and remove depends on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MetainfoTag.h"

using de::tovi::ips::metainfo::ContentTag;
using de::tovi::ips::metainfo::PropertyTag;
using de::tovi::ips::metainfo::Tag;

namespace {

// The caller owns the returned array and must free it with delete[], which this unique_ptr type
// does. A null result, as a property tag gives, becomes a marker text.
std::string text(const Tag& tag)
{
    std::unique_ptr<char[]> s(tag.toString());
    return s ? s.get() : "(none)";
}

// The caller owns the new tag until it goes to addChild or a smart pointer. The level matters
// beyond printing, since only level 0 tags gather targets.
ContentTag* bookmark(const char* name, const char* target, int level)
{
    ContentTag* t = new ContentTag();
    t->setName(name);
    t->setTargetName(target);
    t->setLevelNr(level);
    return t;
}

// A top-level bookmark as PDF input builds it: its own target recorded
// first, then children one level down.
std::unique_ptr<ContentTag> tree(const char* target, std::initializer_list<const char*> children)
{
    std::unique_ptr<ContentTag> top(bookmark("top", target, 0));
    // Must come before the children so that the top's own target leads the text: target 3 with
    // child 5 gives \",3,5,\".
    top->addChildInfo(top.get());
    for (const char* child : children) {
        ContentTag* c = bookmark(child, child, 1);
        c->setTagParent(top.get());
        // From here on the top tag owns the child and frees it.
        top->addChild(c);
    }
    return top;
}

TEST(MetainfoTagTest, ANewBookmarkPrintsEveryItemAsUnset)
{
    ContentTag tag;
    EXPECT_EQ("Name=(null), Type=None, Parent=None, Level=0, Children=0, Root=(null), "
              "AllTargets=None, Target=(null), TargetType=None",
              text(tag));
    EXPECT_EQ(Tag::TAG_CONTENT, tag.getType());
    EXPECT_EQ(zorGraphicObject::COLOR_SPACE_RGB, tag.getColorSpace());
}

TEST(MetainfoTagTest, TheTextShowsTypeParentRootAndTargets)
{
    std::unique_ptr<ContentTag> top = tree("3", {"5"});
    top->setType(Tag::TAG_CONTENT);
    // Even a null parent sets the parent type, so the text says Document.
    top->setDocumentParent(nullptr);
    ContentTag* child = static_cast<ContentTag*>(top->getFirstChild());
    child->setType(Tag::TAG_PROPERTY);
    child->setTargetType(ContentTag::TARGET_PAGE);
    // The comparison is exact, spaces and equals signs included. The gathered text \",3,5,\"
    // brings its own closing comma, and the separator before Target adds another.
    EXPECT_EQ("Name=top, Type=Content, Parent=Document, Level=0, Children=1, Root=(null), "
              "AllTargets==,3,5,, Target=3, TargetType=None",
              text(*top));
    EXPECT_EQ("Name=5, Type=Property,Parent=Tag, Level=1, Children=0, Root=top, "
              "AllTargets=None, Target=5, TargetType=Page",
              text(*child));

    struct Case {
        void (*set)(Tag&);
        Tag::ParentType type;
        const char* item;
    } cases[] = {
        {[](Tag& t) { t.setDocumentParent(nullptr); }, Tag::PARENT_DOCUMENT, ", Parent=Document"},
        {[](Tag& t) { t.setPageParent(nullptr); }, Tag::PARENT_PAGE, ", Parent=Page"},
        {[](Tag& t) { t.setTagParent(nullptr); }, Tag::PARENT_TAG, ",Parent=Tag"},
        {[](Tag& t) { t.setParentType(Tag::PARENT_NONE); }, Tag::PARENT_NONE, ", Parent=None"},
    };
    // The parent pointers are null throughout, so the type can only come from the setter that was
    // called. Including the following Level item in the search ties the match to the right place
    // in the text.
    for (const Case& c : cases) {
        ContentTag t;
        c.set(t);
        EXPECT_EQ(c.type, t.getParentType());
        EXPECT_NE(std::string::npos, text(t).find(std::string(c.item) + ", Level=")) << c.item;
    }
}

TEST(MetainfoTagTest, ATopTagKnowsEveryTargetOfItsTreeOnce)
{
    std::unique_ptr<ContentTag> top = tree("3", {"5", "3"});
    // The third tag repeats target 3, which is already listed and therefore not appended again.
    EXPECT_STREQ(",3,5,", top->getAllTargets());

    // A grandchild's target reaches the root too.
    Tag* child = top->getFirstChild();
    ContentTag* grandchild = bookmark("g", "8", 2);
    // The child sits at level 1 and keeps no list itself, so the target 8 must be passed on
    // through its parent to the root.
    child->addChild(grandchild);
    EXPECT_EQ(top.get(), grandchild->getRoot());
    EXPECT_STREQ(",3,5,8,", top->getAllTargets());

    // A name is found when it stands between commas in \",3,5,8,\". So \"35\" is not found, while
    // \"3,5\" is, because the search compares text and not single entries. Empty and null names
    // are never found.
    struct Case {
        const char* name;
        bool onTop;
    } cases[] = {{"3", true},  {"5", true},  {"8", true},  {"35", false},
                 {"", false},  {nullptr, false}, {"3,5", true}, {",", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.onTop, top->isTargetExist(c.name)) << (c.name ? c.name : "null");
        EXPECT_FALSE(child->isTargetExist(c.name));
        EXPECT_FALSE(grandchild->isTargetExist(c.name));
    }
}

TEST(MetainfoTagTest, OnlyTopTagsCollectAndOnlyContentTagsCarryTargets)
{
    std::unique_ptr<ContentTag> inner(bookmark("inner", "4", 1));
    inner->addChildInfo(inner.get());
    // A tag at level 1 gathers nothing, not even its own target.
    EXPECT_EQ(nullptr, inner->getAllTargets());

    std::unique_ptr<ContentTag> top(bookmark("top", nullptr, 0));
    PropertyTag property;
    // A property tag has no target to give, so the top's text must stay null and not become an
    // empty list.
    top->addChildInfo(&property);
    top->addChildInfo(top.get()); // no target
    top->addChildInfo(nullptr);
    EXPECT_EQ(nullptr, top->getAllTargets());

    std::unique_ptr<ContentTag> deep(bookmark("deep", "1", 2));
    deep->setAllTargets(",1,");
    // The setter obeys the same rule as gathering: a tag at level 2 ignores the text.
    EXPECT_EQ(nullptr, deep->getAllTargets());

    // A text set from outside answers by its own commas.
    top->setAllTargets("x,7,y");
    // In \"x,7,y\" only 7 has a comma on both sides; x lacks the one in front.
    EXPECT_TRUE(top->isTargetExist("7"));
    EXPECT_FALSE(top->isTargetExist("x"));
    top->setAllTargets(nullptr);
    EXPECT_EQ(nullptr, top->getAllTargets());
}

TEST(MetainfoTagTest, TheTargetsTextGrowsWithTheTreeAndIsPrintedWhole)
{
    std::unique_ptr<ContentTag> top(bookmark("top", "0", 0));
    top->addChildInfo(top.get());
    std::string expected = ",0,";
    for (int i = 1; i < 2000; ++i) {
        const std::string target = std::to_string(i);
        ContentTag* child = bookmark("c", target.c_str(), 1);
        top->addChild(child);
        // The grandchild repeats its parent's target, so each round may lengthen the text by one
        // entry only.
        child->addChild(bookmark("again", target.c_str(), 2));
        expected += target + ",";
    }
    EXPECT_EQ(expected, top->getAllTargets());
    EXPECT_TRUE(top->isTargetExist("1999"));
    EXPECT_TRUE(top->isTargetExist("1000"));
    EXPECT_FALSE(top->isTargetExist("2000"));
    const std::string printed = text(*top);
    // Targets 0 to 1999 make 6890 digits, and with 2001 commas the list is 8891 characters long.
    // The printed text must hold all of it, so toString has to size its buffer by the content.
    EXPECT_NE(std::string::npos, printed.find("AllTargets==" + expected + ", Target=0"));
}

TEST(MetainfoTagTest, ChildIterationRestartsAfterTheEndAndSurvivesRemoval)
{
    std::unique_ptr<ContentTag> top = tree("1", {"a", "b", "c"});
    EXPECT_STREQ("a", top->getNextChild()->getName()); // no cursor yet: the first
    EXPECT_STREQ("b", top->getNextChild()->getName());
    EXPECT_STREQ("c", top->getNextChild()->getName());
    EXPECT_EQ(nullptr, top->getNextChild());
    // The null before this marked the end and also reset the cursor, so the walk starts again at
    // a. A loop must stop at the null or it will run forever.
    EXPECT_STREQ("a", top->getNextChild()->getName());

    // Removing the first child: the walk goes on with the former second.
    top->getFirstChild()->addChild(bookmark("under a", "9", 2));
    // Called for its side effect: it puts the cursor on a, and remove deletes the child under the
    // cursor, here with the child below it.
    top->getFirstChild();
    top->remove();
    EXPECT_STREQ("b", top->getNextChild()->getName());
    // Removing a middle child.
    top->getNextChild();
    // The cursor has moved on from b to c, so c is deleted. Nothing follows it, and the next step
    // reports the end.
    top->remove();
    EXPECT_EQ(nullptr, top->getNextChild());
    EXPECT_STREQ("b", top->getFirstChild()->getName());
    top->remove();
    top->remove(); // cursor gone: nothing more
    EXPECT_EQ(nullptr, top->getFirstChild());
    // An emptied child list still exists and counts as having children; use the list's count to
    // learn whether any are left.
    EXPECT_TRUE(top->hasChildren());
    EXPECT_EQ(0, top->getChildrenList()->getCount());

    ContentTag leaf;
    EXPECT_FALSE(leaf.hasChildren());
    EXPECT_EQ(nullptr, leaf.getNextChild());
    leaf.remove();
    // A null child is ignored and creates no list, so the leaf still reports no children.
    leaf.addChild(nullptr);
    EXPECT_FALSE(leaf.hasChildren());
}

TEST(MetainfoTagTest, DeletingATagDeletesADeepSubtree)
{
    // An outline nested far deeper than any stack would take recursively.
    ContentTag* top = bookmark("top", "1", 0);
    // Each new tag hangs below the one before, which makes a chain of 50000 levels under the top.
    Tag* at = top;
    for (int i = 0; i < 50000; ++i) {
        ContentTag* next = new ContentTag();
        at->addChild(next);
        at = next;
    }
    // One delete has to release the whole chain, as every tag belongs to its parent.
    delete top;
}

TEST(MetainfoTagTest, PropertyAndStyleFields)
{
    PropertyTag property;
    property.setName("Author");
    // The property keeps a name of its own beside the one in Tag. The qualified call reaches the
    // base name, and neither overwrites the other.
    property.Tag::setName("tag");
    property.setValue("me");
    EXPECT_STREQ("Author", property.getName());
    EXPECT_STREQ("tag", property.Tag::getName());
    EXPECT_STREQ("me", property.getValue());
    EXPECT_EQ(Tag::TAG_PROPERTY, property.getType());
    EXPECT_EQ("(none)", text(property));

    ContentTag tag;
    tag.setBoldFont(true);
    tag.setItalicFont(true);
    EXPECT_TRUE(tag.isBoldFont());
    EXPECT_TRUE(tag.isItalicFont());
    // Bold and italic share one flags value, so clearing one must leave the other's bit alone.
    // With both cleared the value is 0.
    tag.setItalicFont(false);
    EXPECT_TRUE(tag.isBoldFont());
    EXPECT_FALSE(tag.isItalicFont());
    tag.setBoldFont(false);
    EXPECT_EQ(0, tag.getFontFlags());
    // Sets the colour space together with the value, replacing the RGB default of a new tag.
    tag.setForeColor(zorGraphicObject::COLOR_SPACE_CMYK, 0x11223344);
    EXPECT_EQ(zorGraphicObject::COLOR_SPACE_CMYK, tag.getColorSpace());
    EXPECT_EQ(0x11223344, tag.getForeColor());
}

} // namespace
