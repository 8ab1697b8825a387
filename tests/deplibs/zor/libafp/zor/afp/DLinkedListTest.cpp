/*
 * Exercises a doubly linked list through its contents, its count and the number of elements it
 * deletes. The helper names() walks the list both ways after a change, while Item raises a counter
 * in the fixture when it is destroyed. Lists built with true delete their elements; lists built
 * with false leave them to the fixture. An element must therefore have exactly one of the two as
 * its owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZorDLinkedList.h"

using zor::DLinkedList;
using zor::DNode;

namespace {

// An element that counts its deaths.
struct Item
{
    char name;
    int* deaths;
    // The counter lies outside the item, so it can still be read after the item is gone, and it
    // must outlive the item.
    ~Item() { ++*deaths; }
};

// The names front to back, checked against the names back to front and the
// count, so a broken link in either direction shows.
std::string names(const DLinkedList<Item>& list)
{
    // A node without an element shows as '-', which keeps it apart from a missing node.
    std::string forward, backward;
    for (DNode<Item>* n = list.getFirst(); n != nullptr; n = list.getNext(n))
        forward += n->getInfo() != nullptr ? n->getInfo()->name : '-';
    // Putting each name in front turns the backward walk round: C, B, A gives ABC again.
    for (DNode<Item>* n = list.getLast(); n != nullptr; n = list.getPrevious(n))
        backward.insert(backward.begin(), n->getInfo() != nullptr ? n->getInfo()->name : '-');
    EXPECT_EQ(forward, backward);
    EXPECT_EQ((int)forward.size(), list.getCount());
    EXPECT_EQ(forward.empty(), list.isEmpty());
    return forward;
}

class DLinkedListTest : public ::testing::Test
{
protected:
    int deaths = 0;
    std::vector<Item*> made;
    ~DLinkedListTest() override
    {
        // Runs while deaths still exists, since members go only after the destructor body; the
        // items count into it here.
        for (Item* i : made)
            delete i;
    }
    // The fixture keeps ownership, so these items belong in a list built with false. An owning
    // list would delete them a second time.
    Item* item(char name)
    {
        made.push_back(new Item{name, &deaths});
        return made.back();
    }
    // A list that does not own its elements, holding the names.
    void fill(DLinkedList<Item>& list, const std::string& start)
    {
        for (char c : start)
            list.add(item(c));
    }
};

TEST_F(DLinkedListTest, InsertTakesThePositionOrAppends)
{
    struct Case
    {
        // Position 1 in AB goes before B, giving ACB. The count or anything beyond it appends, so
        // 2 and 7 both give ABC, and an empty list accepts 5.
        const char* start;
        int position;
        const char* after;
    } cases[] = {
        {"AB", 1, "ACB"}, {"AB", 2, "ABC"}, {"AB", 7, "ABC"}, {"AB", 0, "CAB"},
        {"A", 1, "AC"},   {"", 5, "C"},     {"ABD", 2, "ABCD"},
    };
    for (const Case& c : cases)
    {
        DLinkedList<Item> list(false);
        fill(list, c.start);
        list.insert(item('C'), c.position);
        EXPECT_EQ(c.after, names(list)) << c.start << " at " << c.position;
    }
}

TEST_F(DLinkedListTest, BadPositionsThrowTheMessageAndLeaveTheList)
{
    DLinkedList<Item> list(true);
    list.add(new Item{'A', &deaths});
    list.add(new Item{'B', &deaths});
    list.add(new Item{'C', &deaths});
    struct Case
    {
        // Chooses the call: insert or remove. Both report a bad position with the same text,
        // including the word "delete".
        bool insert;
        int position;
        const char* message;
    } cases[] = {
        {true, -1, "Warning! Invalid element position (-1) to delete"},
        {false, -1, "Warning! Invalid element position (-1) to delete"},
        {false, 4, "Warning! Invalid element position (4) to delete"},
    };
    for (const Case& c : cases)
    {
        std::string thrown;
        try
        {
            // The X comes from item(), so the fixture frees it although the list refuses it.
            if (c.insert)
                list.insert(item('X'), c.position);
            else
                list.remove(c.position);
        }
        catch (char* text)
        {
            // The list throws plain text, not an exception object, so a handler for std::exception
            // would miss it.
            thrown = text;
        }
        EXPECT_EQ(c.message, thrown);
        EXPECT_EQ("ABC", names(list));
    }
    EXPECT_EQ(0, deaths);
}

TEST_F(DLinkedListTest, RemovalsKeepBothDirectionsAndDeleteOwnedElements)
{
    DLinkedList<Item> list(true);
    // A std::string, because a loop over the literal would also add its terminating null.
    for (char c : std::string("ABC"))
        list.add(new Item{c, &deaths});
    list.remove(3); // the count stands for the last
    EXPECT_EQ("AB", names(list));
    EXPECT_EQ('B', list.getLast()->getInfo()->name);
    // Adding right after the last node was removed shows that the end of the list moved back to B.
    list.add(new Item{'D', &deaths});
    EXPECT_EQ("ABD", names(list));
    list.remove(0);
    EXPECT_EQ("BD", names(list));
    // C and A so far; D and E below make 4, and B makes 5.
    EXPECT_EQ(2, deaths);

    list.add(new Item{'E', &deaths});
    list.removeAllAfter(list.getFirst());
    EXPECT_EQ("B", names(list));
    EXPECT_EQ(list.getFirst(), list.getLast());
    EXPECT_EQ(4, deaths);

    list.removeAll();
    EXPECT_EQ("", names(list));
    EXPECT_EQ(5, deaths);
    list.remove(0); // empty: nothing, no throw
    EXPECT_EQ(nullptr, list.getElementAt(0));
}

TEST_F(DLinkedListTest, NullsEndsAndAListThatDoesNotOwn)
{
    {
        DLinkedList<Item> list(false);
        // add() drops a null element, while insert() makes a node for it.
        list.add(nullptr);
        EXPECT_EQ("", names(list));
        list.insert(nullptr, 0);
        EXPECT_EQ("-", names(list));
        // The cast names the overload that takes a node, not a position.
        list.remove((DNode<Item>*)nullptr);
        list.removeAllAfter(nullptr);
        EXPECT_EQ(1, list.getCount());
        list.removeAll();

        fill(list, "ABC");
        EXPECT_EQ('C', list.getElementAt(2)->name);
        EXPECT_EQ(nullptr, list.getElementAt(3));
        EXPECT_EQ(nullptr, list.getElementAt(-1));
        // Removing the current node while walking, the next taken first.
        for (DNode<Item>* n = list.getFirst(); n != nullptr;)
        {
            DNode<Item>* next = list.getNext(n);
            if (n->getInfo()->name != 'B')
                list.remove(n);
            n = next;
        }
        EXPECT_EQ("B", names(list));
        fill(list, "CD");
        list.removeFromList(1, 0); // keeps the first element
        EXPECT_EQ("B", names(list));
    }
    // Checked after the inner block, so the list's destructor is covered as well as its removals.
    EXPECT_EQ(0, deaths); // the elements stayed their owners'
}

} // namespace
