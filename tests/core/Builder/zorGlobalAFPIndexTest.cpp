// The global AFP index: lookups keep the first match, removal, and the
// document index list.

#include <gtest/gtest.h>

#include "vmrTestSupport.h"
#include "zorGlobalAFPIndex.h"
#include "zorIndexEntries.h"

TEST(zorGlobalAFPIndexTest, LookupsKeepTheFirstMatchAndRemoveTakesItOut)
{
    zorGlobalAFPIndex index;
    zorPagePageGroupIndex* first = new zorPagePageGroupIndex("Page1", OBJECT_PAGE);
    first->setObjectByteOffset(100);
    zorPagePageGroupIndex* second = new zorPagePageGroupIndex("PAGE1", OBJECT_PAGE);
    second->setObjectByteOffset(100);
    zorPagePageGroupIndex* group = new zorPagePageGroupIndex("page1", OBJECT_PAGE_GROUP);
    index.addAFPIndex(first);
    index.addAFPIndex(second);
    index.addAFPIndex(group);
    EXPECT_EQ(group, index.getLastIndex());
    EXPECT_EQ(first, index.getAFPIndex(100));
    EXPECT_EQ(nullptr, index.getAFPIndex(0L));
    EXPECT_EQ(first, index.getAFPIndex("page1", OBJECT_PAGE));
    EXPECT_EQ(group, index.getAFPIndex("PAGE1", OBJECT_PAGE_GROUP));

    EXPECT_EQ(first, index.getAFPIndex(100));
    index.remove();
    delete first;
    EXPECT_EQ(2, index.getCount());
    EXPECT_EQ(second, index.getAFPIndex(100));
    EXPECT_EQ(second, index.getAFPIndex("Page1", OBJECT_PAGE));
    EXPECT_EQ(group, index.getLastIndex());
}

TEST(zorGlobalAFPIndexTest, DocumentIndexListKeepsEntriesWithAttributes)
{
    zorGlobalAFPIndex index;
    zorPagePageGroupIndex* bare = new zorPagePageGroupIndex("G", OBJECT_PAGE_GROUP);
    index.addDocIndex(bare);
    EXPECT_EQ(nullptr, index.getDocIndexList());
    delete bare;
    zorPagePageGroupIndex* entry = new zorPagePageGroupIndex("G", OBJECT_PAGE_GROUP);
    zorAttributeElement* a = new zorAttributeElement();
    a->setAttributeName("N");
    a->setAttributeValue("V");
    entry->addAttribute(a, false);
    zorAttributeElement* same = new zorAttributeElement();
    same->setAttributeName("N");
    same->setAttributeValue("V");
    entry->addAttribute(same, true); // a duplicate is dropped
    EXPECT_EQ(1, entry->getAttributeList()->getCount());
    EXPECT_STREQ("G", a->getIndexedObjectName());
    index.addDocIndex(entry);
    ASSERT_NE(nullptr, index.getDocIndexList());
    EXPECT_EQ(1, index.getDocIndexList()->getCount());
    index.setDocIndexList(nullptr);
    EXPECT_EQ(nullptr, index.getDocIndexList());
}

// A run's end takes the entries out; those no page or group claimed (a
// page's tag logical elements of a damaged file) end with them, so nothing
// leaks and a claimed entry stays its claimer's.
TEST(zorGlobalAFPIndexTest, ResetEndsTheEntriesNobodyClaimed)
{
    zorGlobalAFPIndex index;
    zorPagePageGroupIndex* claimed = new zorPagePageGroupIndex("P1", OBJECT_PAGE);
    zorPagePageGroupIndex* left = new zorPagePageGroupIndex("P2", OBJECT_PAGE);
    zorAttributeElement* tag = new zorAttributeElement();
    tag->setAttributeName("ACCOUNT");
    tag->setAttributeValue("0012");
    left->addAttribute(tag, true);
    index.addAFPIndex(claimed);
    index.addAFPIndex(left);
    ASSERT_EQ(claimed, index.getAFPIndex("P1", OBJECT_PAGE));
    index.remove();
    index.resetGlobalAFPIndex();
    EXPECT_EQ(nullptr, index.getAFPIndex("P2", OBJECT_PAGE));
    EXPECT_EQ(nullptr, index.getLastIndex());
    EXPECT_STREQ("P1", claimed->getIndexedObjectName());
    delete claimed;
}
