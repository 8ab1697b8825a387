// The global AFP index: lookups keep the first match, removal, and the
// document index list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorGlobalAFPIndex.h"
#include "zorIndexEntries.h"

// Three entries share one name up to case, and two of them share offset 100, so each lookup has a
// rival to choose from. Names match without regard to case and the object type is part of the key,
// which is why "PAGE1" asked for as a page group passes over both pages.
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
    // The group was given no offset, yet asking for offset 0 does not find it: 0 is not a position
    // that matches an entry without one.
    EXPECT_EQ(nullptr, index.getAFPIndex(0L));
    EXPECT_EQ(first, index.getAFPIndex("page1", OBJECT_PAGE));
    EXPECT_EQ(group, index.getAFPIndex("PAGE1", OBJECT_PAGE_GROUP));

    // remove() takes no argument and acts on the entry the last lookup found. That was the group,
    // so this repeated lookup moves the choice back to first; without it the wrong entry would
    // leave the index.
    EXPECT_EQ(first, index.getAFPIndex(100));
    index.remove();
    // remove() only unlinks. The entry now belongs to the caller, who has to delete it, while
    // second and group stay with the index.
    delete first;
    EXPECT_EQ(2, index.getCount());
    // With first gone, second becomes the answer for offset 100 and for the name alike, so both
    // kinds of lookup must notice a removal.
    EXPECT_EQ(second, index.getAFPIndex(100));
    EXPECT_EQ(second, index.getAFPIndex("Page1", OBJECT_PAGE));
    EXPECT_EQ(group, index.getLastIndex());
}

// An entry without attributes is refused by addDocIndex: no list is created and the caller still
// owns the entry, hence the delete of bare. An accepted entry passes to the index and is not
// deleted here.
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
    // The flag asks for the duplicate check. Name and value both equal those of the first
    // attribute, so the count stays 1; same is not touched after this call, whereas a stays valid
    // in the list.
    entry->addAttribute(same, true); // a duplicate is dropped
    EXPECT_EQ(1, entry->getAttributeList()->getCount());
    // No object name was set on the attribute itself; it reports the name of the entry it was
    // added to.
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
    // The attribute gives the unclaimed entry something of its own, so the reset has to end the
    // entry together with what hangs on it.
    left->addAttribute(tag, true);
    index.addAFPIndex(claimed);
    index.addAFPIndex(left);
    ASSERT_EQ(claimed, index.getAFPIndex("P1", OBJECT_PAGE));
    // The lookup just above selects P1, so this claims it: from here on the test owns it and the
    // reset must leave it alone.
    index.remove();
    index.resetGlobalAFPIndex();
    EXPECT_EQ(nullptr, index.getAFPIndex("P2", OBJECT_PAGE));
    EXPECT_EQ(nullptr, index.getLastIndex());
    // Reading the name after the reset shows that the claimed entry is still alive. The entry left
    // behind must not be read or deleted here, as the reset has ended it.
    EXPECT_STREQ("P1", claimed->getIndexedObjectName());
    delete claimed;
}

// Taking entries out keeps every later lookup on the first remaining match,
// in whatever order they leave, and the list itself stays linked.
TEST(zorGlobalAFPIndexTest, RemovalInAnyOrderKeepsFirstMatchesAndTheList)
{
    zorGlobalAFPIndex index;
    std::vector<zorPagePageGroupIndex*> entries;
    for (int i = 0; i < 6; ++i) {
        // Offsets 10, 10, 20, 20, 30, 30; names A, B, A, B, A, B.
        zorPagePageGroupIndex* e = new zorPagePageGroupIndex(i % 2 == 0 ? "A" : "B", OBJECT_PAGE);
        e->setObjectByteOffset(10 * (i / 2 + 1));
        index.addAFPIndex(e);
        entries.push_back(e);
    }
    // Worked through: offset 20 takes 2 and "a" takes 0, so offset 10 now gives 1. With 0 and 2
    // gone "A" gives 4, then offset 30 gives 5, and with 1 and 5 gone "B" gives 3. That empties
    // the list, so the last two steps find nothing. Mixing the two kinds of lookup shows that a
    // removal through one is seen by the other.
    struct Step {
        bool byOffset;
        long offset;
        const char* name;
        int expected; // position in entries, -1 for none
    } steps[] = {
        {true, 20, nullptr, 2}, {false, 0, "a", 0},  {true, 10, nullptr, 1}, {false, 0, "A", 4},
        {true, 30, nullptr, 5}, {false, 0, "B", 3},  {true, 10, nullptr, -1}, {false, 0, "a", -1},
    };
    for (const Step& s : steps) {
        zorPagePageGroupIndex* got = s.byOffset ? index.getAFPIndex(s.offset) : index.getAFPIndex(s.name, OBJECT_PAGE);
        EXPECT_EQ(s.expected < 0 ? nullptr : entries[static_cast<size_t>(s.expected)], got);
        // In the last two steps the lookup has missed and the list is empty; remove() must then do
        // nothing.
        index.remove();
        // The list holds exactly the entries not taken, in their order.
        std::vector<zorPagePageGroupIndex*> left;
        // The list object has to outlive its last entry, since getFirst() is still called on it
        // after everything has been taken out.
        for (zorNode<zorPagePageGroupIndex>* n = index.getIndexList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            left.push_back(n->getInfo());
        EXPECT_EQ(static_cast<int>(left.size()), index.getCount());
        EXPECT_EQ(left.empty() ? nullptr : left.back(), index.getLastIndex());
    }
    EXPECT_EQ(0, index.getCount());
    index.addAFPIndex(entries[0]); // the emptied list takes new entries
    EXPECT_EQ(entries[0], index.getAFPIndex(10));
    // The lookup above selected the entry again. It must leave the index before the loop deletes
    // it, or the index would keep a pointer to a deleted entry.
    index.remove();
    for (zorPagePageGroupIndex* e : entries)
        delete e;
}

// Both entries carry an attribute because addDocIndex would refuse them otherwise. They share one
// name, so only the object type tells them apart in a search.
TEST(zorGlobalAFPIndexTest, DocumentIndexSearchAndIteration)
{
    zorGlobalAFPIndex index;
    EXPECT_EQ(nullptr, index.getFirstDocIndex());
    EXPECT_EQ(nullptr, index.getNextDocIndex());
    zorPagePageGroupIndex* group = new zorPagePageGroupIndex("Group1", OBJECT_PAGE_GROUP);
    group->setObjectByteOffset(500);
    group->addAttribute("K", "V");
    zorPagePageGroupIndex* page = new zorPagePageGroupIndex("Group1", OBJECT_PAGE);
    page->addAttribute("K", "W");
    index.addDocIndex(group);
    index.addDocIndex(page);
    EXPECT_EQ(group, index.getDocIndex(500));
    EXPECT_EQ(nullptr, index.getDocIndex(0L));
    EXPECT_EQ(group, index.getDocIndex("GROUP1", OBJECT_PAGE_GROUP));
    EXPECT_EQ(page, index.getDocIndex("group1", OBJECT_PAGE));
    EXPECT_EQ(nullptr, index.getDocIndex(nullptr, OBJECT_PAGE));
    EXPECT_EQ(nullptr, index.getAFPIndex("Group1", OBJECT_PAGE)); // the store is another list

    // The searches above do not move the iteration, which still begins at the head of the list.
    // Once it has run out, getFirstDocIndex() starts it over.
    EXPECT_EQ(group, index.getNextDocIndex()); // without a cursor: the first
    EXPECT_EQ(page, index.getNextDocIndex());
    EXPECT_EQ(nullptr, index.getNextDocIndex());
    EXPECT_EQ(group, index.getFirstDocIndex());
}

TEST(zorGlobalAFPIndexTest, AttributesByNameIterationAndRemoval)
{
    zorPagePageGroupIndex entry("P1", OBJECT_PAGE);
    EXPECT_EQ(nullptr, entry.getFirstAttributeElement());
    // A null name is refused before anything is created, so there is still no attribute list
    // afterwards. A null value is accepted and reads back as an empty string.
    EXPECT_EQ(-1, entry.addAttribute(nullptr, "v"));
    EXPECT_EQ(nullptr, entry.getAttributeList());
    EXPECT_EQ(0, entry.addAttribute("A", nullptr));
    EXPECT_EQ(0, entry.addAttribute("B", "2"));
    EXPECT_EQ(0, entry.addAttribute("C", "3"));
    EXPECT_EQ(0, entry.addAttribute("B", "2")); // no duplicate check here
    zorAttributeElement* a = entry.getFirstAttributeElement();
    EXPECT_STREQ("", a->getAttributeValue());
    EXPECT_EQ(OBJECT_PAGE, a->getIndexedObjectType());
    EXPECT_STREQ("P1", a->getIndexedObjectName());

    // Removing what the iteration just gave: the next call gives the one
    // after it, first, middle and last alike.
    std::string seen;
    // The step asks the entry, not the removed attribute, for the next one, so the entry's cursor
    // has to survive the removal of the element it stands on. A goes, then the first B, C stays,
    // and the last B goes: "ABCB" is seen, with nothing skipped or repeated.
    for (zorAttributeElement* at = entry.getFirstAttributeElement(); at != nullptr; at = entry.getNextAttributeElement()) {
        seen += at->getAttributeName();
        if (std::string(at->getAttributeName()) != "C")
            entry.remove(at->getPreviousNode(), at->getCurrentNode());
    }
    EXPECT_EQ("ABCB", seen);
    ASSERT_EQ(1, entry.getAttributeList()->getCount());
    EXPECT_STREQ("C", entry.getFirstAttributeElement()->getAttributeName());
    entry.remove(nullptr, nullptr);
    // The lookup of C left the cursor on the only attribute remaining, so the next one is null.
    // The call with null nodes in between must be harmless.
    EXPECT_EQ(nullptr, entry.getNextAttributeElement()); // past the end
}

TEST(zorGlobalAFPIndexTest, CopiesOfAttributesAndIndexElements)
{
    zorPagePageGroupIndex entry("Owner", OBJECT_PAGE);
    zorAttributeElement* a = new zorAttributeElement("TLE1");
    a->setAttributeName("N");
    a->setAttributeValue("V");
    a->setSequenceNumber(3);
    a->setLevelNumber(4);
    // The EBCDIC value is two bytes long while the text value has one character, so a copied
    // length of 2 can only come from the EBCDIC form.
    a->setEBCDICName("\xD5", 1);
    a->setEBCDICValue("\xE5\xE5", 2);
    entry.addAttribute(a, false);

    zorAttributeElement copy(*a);
    EXPECT_STREQ("TLE1", copy.getTLEName());
    EXPECT_STREQ("Owner", copy.getIndexedObjectName()); // as the original reports it
    // The copy belongs to no entry. It must therefore hold the owner's name and type itself, where
    // the original could ask its parent.
    EXPECT_EQ(nullptr, copy.getParent());
    EXPECT_EQ(3, copy.getSequenceNumber());
    EXPECT_EQ(4, copy.getLevelNumber());
    EXPECT_EQ(OBJECT_PAGE, copy.getIndexedObjectType());
    ASSERT_EQ(2, copy.getValueLength());
    EXPECT_EQ(0, std::memcmp("\xE5\xE5", copy.getEBCDICValue(), 2));

    // Assignment carries less than the copy constructor: the text value arrives, but the EBCDIC
    // name length stays 0 although the source has a name of one byte.
    zorAttributeElement assigned;
    assigned = *a;
    const zorAttributeElement& itself = assigned;
    assigned = itself; // changes nothing
    EXPECT_STREQ("V", assigned.getAttributeValue());
    EXPECT_EQ(0, assigned.getNameLength()); // EBCDIC forms are not assigned

    zorIndexElement iel("IEL1");
    iel.setIndexedObjectName("G");
    iel.setObjectByteOffset(77);
    iel.setIndexedObjectType(OBJECT_PAGE);
    zorIndexElement other(iel);
    EXPECT_STREQ("IEL1", other.getIELName());
    EXPECT_EQ(77, other.getObjectByteOffset());
    // An index entry can be built from an index element and takes over its object name, type and
    // offset. Here the values have already passed through one copy, from iel to other.
    zorPagePageGroupIndex fromElement(new zorIndexElement(other));
    EXPECT_STREQ("G", fromElement.getIndexedObjectName());
    EXPECT_EQ(OBJECT_PAGE, fromElement.getObjectType());
    EXPECT_EQ(77, zorPagePageGroupIndex(77L).getObjectByteOffset());
}
