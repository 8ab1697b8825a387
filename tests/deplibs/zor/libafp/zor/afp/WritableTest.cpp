/*
 * Tests reference counting and content lists of writables with small leaves whose letters show the
 * order of writing and whose counter shows when they are deleted. A list holds contexts, each
 * bound to a writable that several lists may share. Walking the list writes the children in order,
 * and deleting it gives up its references.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZorDLinkedList.h"
#include "Writable.h"
#include "afpWriterTest.h"

namespace {

// A leaf that writes its letter and counts its deaths.
struct Leaf : zor::Writable
{
    char letter;
    int result;
    // Points to a counter of the test, which must outlive the leaf because the destructor still
    // writes to it.
    int* deaths;
    Leaf(char letter, int* deaths, int result = 0) : letter(letter), result(result), deaths(deaths) {}
    ~Leaf() override { ++*deaths; }
    int write(zor::DataStream* stream, unsigned short, zor::DNode<zor::WritableContext>*) override
    {
        if (stream == nullptr)
            return -1;
        stream->write(&letter, 1);
        return result;
    }
    using zor::Writable::write;
};

TEST(WritableTest, ContextsCountReferencesAndTheLastOneDeletes)
{
    int deaths = 0;
    Leaf* shared = new Leaf('S', &deaths);
    zor::ContentList* first = nullptr;
    zor::ContentList* second = nullptr;
    // The list pointer starts out null and addToContent creates the list. Each call adds one
    // reference to the leaf.
    zor::addToContent(first, shared);
    zor::addToContent(second, shared);
    EXPECT_EQ(2, shared->getReferenceCount());
    delete first;
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1, shared->getReferenceCount());
    delete second;
    EXPECT_EQ(1, deaths);

    // Bound without an add step: 0 - 1 is below 1, the writable goes.
    zor::WritableContext* loose = new zor::WritableContext();
    loose->setWritable(new Leaf('L', &deaths));
    delete loose;
    EXPECT_EQ(2, deaths);
    // Without a writable nothing is released.
    delete new zor::WritableContext();
    EXPECT_EQ(2, deaths);
}

TEST(WritableTest, AContentWalkSkipsSuppressedAndEmptyEntriesAndReturnsTheLastResult)
{
    int deaths = 0;
    afpMemoryOut out;
    zor::ContentList* list = nullptr;
    zor::addToContent(list, new Leaf('B', &deaths));
    zor::addToContent(list, new Leaf('C', &deaths, 7));
    zor::addToContent(list, new Leaf('A', &deaths), 0); // a Begin field goes to the head
    zor::addToContent(list, new Leaf('X', &deaths))->setSuppress(true);
    list->add(new zor::WritableContext()); // no writable

    // The list is now A, B, C, X and an entry without a writable. The 7 comes from C: the two
    // skipped entries after it do not replace the result.
    EXPECT_EQ(7, zor::writeContent(list, &out.stream, 0));
    EXPECT_EQ("ABC", out.text());
    // From a resume node to the end.
    EXPECT_EQ(7, zor::writeContent(list, &out.stream, 0, list->getFirst()->getNextNode()->getNextNode()));
    EXPECT_EQ("ABCC", out.text());
    EXPECT_EQ(-1, zor::writeContent(nullptr, &out.stream, 0));
    EXPECT_EQ(-1, zor::writeContent(list, nullptr, 0)); // the children refuse
    delete list;
    // The suppressed leaf was never written but is released with the others.
    EXPECT_EQ(4, deaths);
}

TEST(WritableTest, TheDefaultsWriteNothingAndAreComplete)
{
    struct Plain : zor::Writable
    {
    } plain;
    afpMemoryOut out;
    zor::DNode<zor::WritableContext>* node = nullptr;
    EXPECT_EQ(0, plain.write(&out.stream, 1, node));
    // flush takes the address of the node pointer, while write takes the pointer itself.
    EXPECT_EQ(0, plain.flush(&out.stream, 1, &node));
    EXPECT_EQ(&plain, plain.build());
    EXPECT_TRUE(out.bytes().empty());
}

} // namespace
