#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"

namespace {

// An element that counts how many of its kind are alive, so a test can see
// whether a list deleted it.
struct Tracked {
    static int alive;
    int value;
    explicit Tracked(int v = 0) : value(v) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

char* newText(const char* s)
{
    char* t = new char[std::strlen(s) + 1];
    std::strcpy(t, s);
    return t;
}

// Every list test starts from a fresh registry (the warnings read its option
// model and log) and deletes it again, as the end of an API call does.
class zorLinkedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete zorGlobalDSPool::getSingleton();
        Tracked::alive = 0;
    }
    void TearDown() override { delete zorGlobalDSPool::getSingleton(); }

    // The elements from the first node on, by following next pointers, and a
    // check that the list's bookkeeping agrees with the chain.
    template <class T>
    static std::vector<T*> walk(zorLinkedList<T>& list)
    {
        std::vector<T*> out;
        zorNode<T>* lastSeen = nullptr;
        for (zorNode<T>* n = list.getFirst(); n != nullptr; n = list.getNext(n)) {
            out.push_back(n->getInfo());
            lastSeen = n;
        }
        EXPECT_EQ(lastSeen, list.getLast());
        EXPECT_EQ(static_cast<int>(out.size()), list.getCount());
        return out;
    }
};

TEST_F(zorLinkedListTest, EmptyListAnswersNullAndZero)
{
    zorLinkedList<Tracked> list(true);
    zorNode<Tracked> stray;
    EXPECT_EQ(nullptr, list.getFirst());
    EXPECT_EQ(nullptr, list.getLast());
    EXPECT_EQ(nullptr, list.getNext(&stray));
    EXPECT_EQ(nullptr, list.getElementAt(0));
    EXPECT_EQ(nullptr, list.getElementAt(-1));
    EXPECT_EQ(0, list.getCount());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.isInfoDeleteMode());
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(zorLinkedListTest, AddAppendsInOrderAndIgnoresNull)
{
    Tracked a(1), b(2);
    zorLinkedList<Tracked> list(false);
    list.add(&a);
    list.add(nullptr);
    list.add(&b);
    list.add(&a); // the same element may be added twice
    EXPECT_EQ((std::vector<Tracked*>{&a, &b, &a}), walk(list));
    EXPECT_EQ(&b, list.getElementAt(1));
    EXPECT_EQ(nullptr, list.getElementAt(3));
}

TEST_F(zorLinkedListTest, RemoveByPositionWarnsOnEmptyListAndBadPositions)
{
    vmrConsoleCapture console;
    zorLinkedList<Tracked> list(true);
    list.remove(0);
    list.remove(1);
    EXPECT_EQ("Warning! No element to delete from the list!\n"
              "Warning! Invalid element position to delete!\n",
              console.text());

    list.add(new Tracked(1));
    list.add(new Tracked(2));
    list.add(new Tracked(3));
    list.remove(4);
    list.remove(-1);
    EXPECT_EQ(3, list.getCount());
    EXPECT_EQ(3, Tracked::alive);

    // The count itself is accepted and removes the last element.
    list.remove(3);
    std::vector<Tracked*> left = walk(list);
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ(2, left[1]->value);
    EXPECT_EQ(2, Tracked::alive);
    list.add(new Tracked(4));
    EXPECT_EQ(4, list.getLast()->getInfo()->value);
    EXPECT_EQ(2, walk(list)[1]->value);
}

TEST_F(zorLinkedListTest, RemovingTheOnlyElementEmptiesTheList)
{
    zorLinkedList<Tracked> list(true);
    list.add(new Tracked(1));
    list.remove(0);
    EXPECT_EQ(nullptr, list.getFirst());
    EXPECT_EQ(nullptr, list.getLast());
    EXPECT_EQ(0, Tracked::alive);

    list.add(new Tracked(2));
    list.remove(nullptr, list.getFirst());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(nullptr, list.getLast());

    Tracked* fresh = new Tracked(3);
    list.add(fresh);
    EXPECT_EQ(list.getFirst(), list.getLast());
    EXPECT_EQ(fresh, list.getFirst()->getInfo());
}

TEST_F(zorLinkedListTest, RemoveByNodeKeepsTheLastNodeRight)
{
    Tracked a(1), b(2), c(3), d(4);
    zorLinkedList<Tracked> list(false);
    list.add(&a);
    list.add(&b);
    list.add(&c);
    // Middle node: last stays as it was.
    list.remove(list.getFirst(), list.getNext(list.getFirst()));
    EXPECT_EQ((std::vector<Tracked*>{&a, &c}), walk(list));
    // Last node: its predecessor becomes last and a new add follows it.
    list.remove(list.getFirst(), list.getLast());
    EXPECT_EQ(list.getFirst(), list.getLast());
    list.add(&d);
    EXPECT_EQ((std::vector<Tracked*>{&a, &d}), walk(list));
    list.remove(list.getFirst(), nullptr); // null node: nothing happens
    EXPECT_EQ(2, list.getCount());
}

TEST_F(zorLinkedListTest, InsertByPosition)
{
    struct Case {
        int startCount;
        int position;
        int expectedIndex; // where the new element lands
        const char* console;
    };
    const Case cases[] = {
        {3, 3, 3, "Warning! Pos - 3  out of bounds. Adding at the end of the list...\n"},
        {3, 7, 3, "Warning! Pos - 7  out of bounds. Adding at the end of the list...\n"},
        {3, 2, 2, ""},
        {3, 1, 1, ""},
        {3, 0, 0, ""},
        {0, 5, 0, "Warning! Pos: 5 out of bounds. List is empty. Adding at the beginning of the list...\n"},
        {0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.startCount << " position " << c.position);
        vmrConsoleCapture console;
        std::vector<Tracked> items(c.startCount);
        Tracked e(99);
        zorLinkedList<Tracked> list(false);
        for (Tracked& t : items)
            list.add(&t);
        list.insert(&e, c.position);
        std::vector<Tracked*> all = walk(list);
        ASSERT_EQ(static_cast<size_t>(c.startCount + 1), all.size());
        EXPECT_EQ(&e, all[c.expectedIndex]);
        EXPECT_EQ(c.console, console.text());
    }
}

TEST_F(zorLinkedListTest, InsertAtNegativePositionWarnsAndInsertsNothing)
{
    vmrConsoleCapture console;
    Tracked a(1), e(2);
    zorLinkedList<Tracked> list(false);
    list.add(&a);
    list.insert(&e, -1);
    EXPECT_EQ("Warning! Invalid Index: -1 \n", console.text());
    EXPECT_EQ((std::vector<Tracked*>{&a}), walk(list));
}

TEST_F(zorLinkedListTest, NullElementsByInsertAreKeptAndSkipped)
{
    Tracked a(1);
    zorLinkedList<Tracked> list(true);
    list.add(new Tracked(5));
    list.insert(nullptr, 0); // a node with a null element goes in front
    EXPECT_EQ(2, list.getCount());
    EXPECT_EQ(nullptr, list.getFirst()->getInfo());
    list.insert(nullptr, list.getFirst()); // null element at a node: nothing
    list.insert(&a, static_cast<zorNode<Tracked>*>(nullptr));
    EXPECT_EQ(2, list.getCount());
    EXPECT_FALSE(list.doesExist(nullptr));
    list.removeAll(); // the null element is skipped, the other deleted
    EXPECT_EQ(1, Tracked::alive); // only the stack element a
}

TEST_F(zorLinkedListTest, InsertAtNodeTakesThatNodesPlace)
{
    Tracked a(1), b(2), c(3), e(9);
    zorLinkedList<Tracked> list(false);
    list.add(&a);
    list.add(&b);
    list.add(&c);
    zorNode<Tracked>* oldLast = list.getLast();
    list.insert(&e, oldLast);
    EXPECT_EQ((std::vector<Tracked*>{&a, &b, &e, &c}), walk(list));
    EXPECT_EQ(&e, oldLast->getInfo());
    EXPECT_NE(oldLast, list.getLast());
    EXPECT_EQ(&c, list.getLast()->getInfo());
}

TEST_F(zorLinkedListTest, DoesExistComparesPointersOnly)
{
    Tracked a(1), twin(1);
    zorLinkedList<Tracked> list(false);
    list.add(&a);
    EXPECT_TRUE(list.doesExist(&a));
    EXPECT_FALSE(list.doesExist(&twin));
    EXPECT_FALSE(list.doesExist(nullptr));
}

TEST_F(zorLinkedListTest, DeleteModeDecidesAtEachRemoval)
{
    Tracked* kept = new Tracked(1);
    {
        zorLinkedList<Tracked> owning(true);
        owning.add(kept);
        owning.setDeleteInfoMode(false); // hand the element over
        EXPECT_FALSE(owning.isInfoDeleteMode());
    }
    EXPECT_EQ(1, Tracked::alive);
    delete kept;

    zorLinkedList<Tracked> referring(false);
    referring.add(new Tracked(2));
    referring.add(new Tracked(3));
    referring.setDeleteInfoMode(true);
    referring.removeAll();
    EXPECT_EQ(0, Tracked::alive);
    EXPECT_TRUE(referring.isInfoDeleteMode()); // mode survives removeAll
    referring.add(new Tracked(4));             // and the list can be refilled
    EXPECT_EQ(1, referring.getCount());
}

TEST_F(zorLinkedListTest, RemoveFromListDropsNodesButNeverElements)
{
    Tracked items[5] = {Tracked(0), Tracked(1), Tracked(2), Tracked(3), Tracked(4)};
    zorLinkedList<Tracked> list(true);
    for (Tracked& t : items)
        list.add(&t);
    list.removeFromList(2, 0);
    EXPECT_EQ((std::vector<Tracked*>{&items[0], &items[1]}), walk(list));
    EXPECT_EQ(5, Tracked::alive);
    list.setDeleteInfoMode(false); // the stack elements are not the list's
}

TEST_F(zorLinkedListTest, RemoveFromListOutsideItsRangeStaysWithinTheChain)
{
    Tracked items[4];
    zorLinkedList<Tracked> list(false);
    for (Tracked& t : items)
        list.add(&t);
    list.removeFromList(0, 0);  // from below 1: nothing
    list.removeFromList(5, 0);  // from above count: nothing
    list.removeFromList(3, 2);  // to before from: nothing
    EXPECT_EQ(4u, walk(list).size());
    list.removeFromList(2, 40); // to beyond the count: up to the end only
    EXPECT_EQ((std::vector<Tracked*>{&items[0], &items[1]}), walk(list));
    Tracked more;
    list.add(&more);
    EXPECT_EQ(&more, list.getElementAt(2));
}

TEST_F(zorLinkedListTest, RemoveAllAfterDeletesTheTailInDeleteMode)
{
    zorLinkedList<Tracked> list(true);
    list.add(new Tracked(1));
    list.add(new Tracked(2));
    list.add(new Tracked(3));
    list.removeAllAfter(list.getFirst());
    EXPECT_EQ(1, list.getCount());
    EXPECT_EQ(list.getFirst(), list.getLast());
    EXPECT_EQ(1, Tracked::alive);
    list.removeAllAfter(nullptr);
    EXPECT_EQ(1, list.getCount());
}

TEST_F(zorLinkedListTest, OwningListOfTextListsFreesAsEachInnerModeSays)
{
    // Texts are character arrays and must be released as arrays; the sanitizer
    // build reports a mismatch or a leak here.
    char* keptText = newText("kept");
    {
        zorLinkedList<zorLinkedList<char> > outer(true);
        zorLinkedList<char>* owningInner = new zorLinkedList<char>(true);
        owningInner->add(newText("alpha"));
        owningInner->add(newText("beta"));
        zorLinkedList<char>* referringInner = new zorLinkedList<char>(false);
        referringInner->add(keptText);
        outer.add(owningInner);
        outer.add(referringInner);
        outer.remove(0);
        EXPECT_EQ(1, outer.getCount());
    }
    EXPECT_STREQ("kept", keptText);
    delete[] keptText;
}

TEST_F(zorLinkedListTest, WarningsGoToConsoleUnlessQuietAndToLogWhenBitOneIsSet)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    FILE* logFile = std::tmpfile();
    ASSERT_NE(nullptr, logFile);
    zorLogStream* log = pool->getLogStream();
    log->setOutStreamHandle(logFile);

    auto logText = [&]() {
        std::fflush(logFile);
        std::string out;
        long end = std::ftell(logFile);
        std::rewind(logFile);
        out.resize(static_cast<size_t>(end));
        out.resize(std::fread(&out[0], 1, out.size(), logFile));
        std::fseek(logFile, 0, SEEK_END);
        return out;
    };

    zorLinkedList<Tracked> list(true);
    {
        // Mask bit clear, console on: console only.
        log->logLevel = 0x1;
        vmrConsoleCapture console;
        list.remove(0);
        EXPECT_EQ("Warning! No element to delete from the list!\n", console.text());
        EXPECT_EQ(std::string::npos, logText().find("Warning!"));
    }
    {
        // Quiet with bit 1 set: the log still gets it.
        pool->getIni()->setQuiet(true);
        log->logLevel = 0x2;
        vmrConsoleCapture console;
        list.remove(-2);
        list.insert(new Tracked(1), 4);
        EXPECT_EQ("", console.text());
        std::string text = logText();
        EXPECT_NE(std::string::npos, text.find("Warning! Invalid element position to delete!"));
        EXPECT_NE(std::string::npos,
                  text.find("Warning! Pos: 4 out of bounds. List is empty. Adding at the beginning of the list..."));
    }
    // The log owns the handle from here on and closes it with the registry.
}

} // namespace
