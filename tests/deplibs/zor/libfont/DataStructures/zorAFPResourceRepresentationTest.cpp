// Who owns the AFP resource object a representation carries: the
// representation until the object is detached, the caller after.

#include <gtest/gtest.h>

#include "ResCharacterSet.h"
#include "ResCodePage.h"
#include "zorAFPResourceRepresentation.h"

namespace
{

// Counts its own deletions.
template <class Base> struct Counted : Base
{
    explicit Counted(int* deleted) : Base("X0000001"), deleted(deleted) {}
    ~Counted() override { ++*deleted; }
    int* deleted;
};

struct CountedCharSet : zor::afp::ResCharacterSet
{
    explicit CountedCharSet(int* deleted) : zor::afp::ResCharacterSet("C0000001", 2), deleted(deleted) {}
    ~CountedCharSet() override { ++*deleted; }
    int* deleted;
};

// The same checks for both representations.
template <class Rep, class Object> void checkOwnership(Object* (*make)(int*))
{
    int first = 0, second = 0, detached = 0;
    {
        Rep rep;
        Object* a = make(&first);
        Object* b = make(&second);
        EXPECT_EQ(a, rep.set(a));
        EXPECT_EQ(a, rep.set(a)); // the same object again is kept
        EXPECT_EQ(0, first);
        EXPECT_EQ(b, rep.set(b)); // a second object deletes the first
        EXPECT_EQ(1, first);
        EXPECT_EQ(b, rep.get());
    }
    EXPECT_EQ(1, second); // the representation deletes what it holds

    Object* kept = nullptr;
    {
        Rep rep;
        rep.set(make(&detached));
        kept = rep.get();
        rep.detach();
        EXPECT_EQ(nullptr, rep.get());
    }
    EXPECT_EQ(0, detached); // a detached object outlives the representation
    delete kept;
    EXPECT_EQ(1, detached);
}

struct CodePageRep : zorAFPCPRepresentation
{
    zor::afp::ResCodePage* set(zor::afp::ResCodePage* o) { return setResCodePage(o); }
    zor::afp::ResCodePage* get() { return getResCodePage(); }
    void detach() { setResCodePageToNULL(); }
};

struct CharSetRep : zorAFPCSRepresentation
{
    zor::afp::ResCharacterSet* set(zor::afp::ResCharacterSet* o) { return setResCharacterSet(o); }
    zor::afp::ResCharacterSet* get() { return getResCharacterSet(); }
    void detach() { setResCharacterSetToNULL(); }
};

} // namespace

TEST(zorAFPResourceRepresentationTest, RepresentationOwnsItsObjectUntilDetached)
{
    EXPECT_EQ(ZOR_REP_AFP_CODEPAGE, CodePageRep().getType());
    EXPECT_EQ(ZOR_REP_AFP_CHARSET, CharSetRep().getType());
    checkOwnership<CodePageRep, zor::afp::ResCodePage>(
        [](int* deleted) -> zor::afp::ResCodePage* { return new Counted<zor::afp::ResCodePage>(deleted); });
    checkOwnership<CharSetRep, zor::afp::ResCharacterSet>(
        [](int* deleted) -> zor::afp::ResCharacterSet* { return new CountedCharSet(deleted); });
}
