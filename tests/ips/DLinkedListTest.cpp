/*
 * Exercises the doubly linked list through its positions, its nodes and its ownership of elements.
 * Lists are built by make(), and values() walks them both ways, so each content check also
 * verifies links, ends and count. Items add to a shared counter when they die, which shows whether
 * the list or the test deleted them. Items of a non-owning list are also recorded in kept, and
 * TearDown deletes what is left there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DLinkedList.h"

using de::tovi::utils::DLinkedList;
using de::tovi::utils::DNode;

namespace {

// An element that counts its deletions, so owning and non-owning lists can
// be told apart (and ASan catches a second delete).
struct Item {
    // The counter belongs to the caller and must outlive the item, whose destructor writes to it.
    Item(int v, int* deaths) : value(v), deaths(deaths) {}
    ~Item() { ++*deaths; }
    int value;
    int* deaths;
};

class DLinkedListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An item that a test or the list has already deleted must be taken out of kept first, or
        // it would be deleted twice here.
        for (Item* i : kept)
            delete i;
    }

    // A list of the values given, owning unless told otherwise.
    DLinkedList<Item>* make(std::vector<int> values, bool owning = true)
    {
        DLinkedList<Item>* list = new DLinkedList<Item>(owning);
        for (int v : values) {
            Item* i = new Item(v, &deaths);
            list->add(i);
            if (!owning)
                kept.push_back(i);
        }
        return list;
    }

    // The values front to back, after checking that the walk back gives the
    // same ones and the ends and count agree.
    static std::string values(const DLinkedList<Item>& list)
    {
        std::string forward, backward;
        int n = 0;
        for (DNode<Item>* node = list.getFirst(); node; node = list.getNext(node), ++n)
            forward += (node->getInfo() ? std::to_string(node->getInfo()->value) : "null") + " ";
        // Each value goes in at the front, so a correct walk back builds the same string as the
        // walk forward.
        for (DNode<Item>* node = list.getLast(); node; node = list.getPrevious(node))
            backward.insert(0, (node->getInfo() ? std::to_string(node->getInfo()->value) : "null") + " ");
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(n, list.getCount());
        EXPECT_EQ(list.isEmpty(), list.getFirst() == nullptr);
        EXPECT_EQ(list.isEmpty(), list.getLast() == nullptr);
        if (list.getFirst()) {
            EXPECT_EQ(nullptr, list.getFirst()->getPreviousNode());
            EXPECT_EQ(nullptr, list.getLast()->getNextNode());
        }
        return forward;
    }

    int deaths = 0;
    std::vector<Item*> kept;
};

// Gives the text thrown, or an empty string if nothing was. Only a const char* is caught; an
// exception of another type passes through and fails the test.
std::string thrownText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const char* text) {
        return text;
    }
    return "";
}

TEST_F(DLinkedListTest, RemoveTakesPositionsZeroToCountAndCountMeansTheLast)
{
    struct Case {
        int position;
        const char* left;
    } cases[] = {{0, "2 3 "}, {1, "1 3 "}, {2, "1 2 "}, {3, "1 2 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The counter belongs to the fixture and not to the list, so it has to restart for each
        // case.
        deaths = 0;
        DLinkedList<Item>* list = make({1, 2, 3});
        list->remove(c.position);
        EXPECT_EQ(c.left, values(*list));
        EXPECT_EQ(1, deaths);
        delete list;
        // One item died in the removal and the remaining two die with the list.
        EXPECT_EQ(3, deaths);
    }
}

TEST_F(DLinkedListTest, RefusedPositionsThrowTheirNumberAndChangeNothing)
{
    DLinkedList<Item>* list = make({1, 2, 3});
    // Lives on the stack, so a refused insert must not keep or delete it. It adds its own death
    // when the test ends, after the counter has been checked.
    Item extra(9, &deaths);
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { list->remove(4); }, "Warning! Invalid element position (4) to delete"},
        {[&] { list->remove(-1); }, "Warning! Invalid element position (-1) to delete"},
        {[&] { list->insert(&extra, -1); }, "Warning! Invalid element position (-1) to delete"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, thrownText(c.call));
        EXPECT_EQ("1 2 3 ", values(*list));
    }
    EXPECT_EQ(0, deaths);
    delete list;

    DLinkedList<Item> empty(true);
    // In an empty list position 0 equals the count and is accepted with nothing to remove;
    // position 1 is already out of range.
    EXPECT_EQ("", thrownText([&] { empty.remove(0); }));
    EXPECT_EQ("Warning! Invalid element position (1) to delete",
              thrownText([&] { empty.remove(1); }));
    EXPECT_EQ("", values(empty));
}

TEST_F(DLinkedListTest, InsertPlacesTheElementAtItsPositionAndAppendsFromCountOn)
{
    struct Case {
        std::vector<int> start;
        int position;
        const char* result;
    } cases[] = {
        {{1, 2, 3}, 0, "9 1 2 3 "},   {{1, 2, 3}, 1, "1 9 2 3 "}, {{1, 2, 3}, 2, "1 2 9 3 "},
        {{1, 2, 3}, 3, "1 2 3 9 "},   {{1, 2, 3}, 7, "1 2 3 9 "}, {{1}, 1, "1 9 "},
        {{1}, 0, "9 1 "},             {{}, 5, "9 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        DLinkedList<Item>* list = make(c.start);
        list->insert(new Item(9, &deaths), c.position);
        EXPECT_EQ(c.result, values(*list));
        delete list;
    }
    // A null element is stored like any other.
    DLinkedList<Item>* list = make({1});
    list->insert(nullptr, 0);
    EXPECT_EQ("null 1 ", values(*list));
    EXPECT_EQ(nullptr, list->getElementAt(0));
    delete list;
}

TEST_F(DLinkedListTest, RemovingNodesKeepsEndsAndLinks)
{
    DLinkedList<Item>* list = make({1, 2, 3, 4});
    list->remove(list->getFirst());
    list->remove(list->getLast());
    EXPECT_EQ("2 3 ", values(*list));
    list->remove(list->getLast());
    EXPECT_EQ(list->getFirst(), list->getLast());
    list->add(new Item(5, &deaths));
    EXPECT_EQ("2 5 ", values(*list));
    // The cast selects the overload that takes a node; a null node changes nothing.
    list->remove(static_cast<DNode<Item>*>(nullptr));
    list->remove(list->getFirst());
    list->remove(list->getFirst());
    EXPECT_EQ("", values(*list));
    // Items 1, 4 and 3 went first, then 2 and 5.
    EXPECT_EQ(5, deaths);
    delete list;

    // The counter runs on from 5, so the four items of this list bring it to 9.
    list = make({1, 2, 3, 4});
    list->removeAllAfter(list->getFirst()->getNextNode());
    EXPECT_EQ("1 2 ", values(*list));
    list->removeAllAfter(list->getFirst());
    EXPECT_EQ("1 ", values(*list));
    EXPECT_EQ(list->getFirst(), list->getLast());
    list->removeAllAfter(nullptr);
    EXPECT_EQ("1 ", values(*list));
    delete list;
    EXPECT_EQ(9, deaths);
}

TEST_F(DLinkedListTest, ReadingAtPositionsAndAcrossNullNodes)
{
    DLinkedList<Item>* list = make({1, 2, 3});
    EXPECT_EQ(3, list->getElementAt(2)->value);
    EXPECT_EQ(1, list->getElementAt(0)->value);
    // Reading outside the list gives null instead of throwing, even at the count, which remove()
    // takes as the last element.
    EXPECT_EQ(nullptr, list->getElementAt(3));
    EXPECT_EQ(nullptr, list->getElementAt(-1));
    EXPECT_EQ(nullptr, list->getNext(nullptr));
    EXPECT_EQ(nullptr, list->getPrevious(nullptr));

    // add(null) changes nothing; an added node is the caller's very node.
    list->add(static_cast<Item*>(nullptr));
    list->add(static_cast<DNode<Item>*>(nullptr));
    DNode<Item>* node = new DNode<Item>(new Item(4, &deaths));
    list->add(node);
    EXPECT_EQ(node, list->getLast());
    EXPECT_EQ("1 2 3 4 ", values(*list));
    delete list;
    EXPECT_EQ(4, deaths);
}

TEST_F(DLinkedListTest, ANonOwningListLeavesItsElementsAlive)
{
    DLinkedList<Item>* list = make({1, 2, 3, 4, 5}, false);
    list->remove(0);
    list->remove(list->getFirst());
    list->removeAllAfter(list->getFirst());
    delete list;
    EXPECT_EQ(0, deaths);
    for (Item* i : kept)
        delete i;
    // These items are gone, so TearDown must not find them again.
    kept.clear();
    deaths = 0;

    // The flag counts at the moment of each removal.
    list = make({1, 2, 3}, false);
    list->setDeleteInfoMode(true);
    EXPECT_TRUE(list->isInfoDeleteMode());
    list->remove(0);
    // The list deleted this item itself while the flag was on, so it leaves kept. The other two
    // outlive removeAll() and are freed by TearDown, which leaves one death to count.
    kept.erase(kept.begin());
    list->setDeleteInfoMode(false);
    list->removeAll();
    EXPECT_EQ("", values(*list));
    delete list;
    EXPECT_EQ(1, deaths);
}

} // namespace
