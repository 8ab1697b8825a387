// The document index parser fills the global AFP index from BDI ... EDI.

#include <gtest/gtest.h>

#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPDocumentIndexParser.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"

namespace
{
// Each test writes index fields to a file in the temporary directory, runs the registry's index
// parser on it and then looks at the global index in the same registry, since parse itself returns
// only a result code.
class zorAFPDocumentIndexParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;

    void TearDown() override
    {
        // The parser leaves its stream in this static pointer. It is deleted and cleared here so
        // that the next test does not start with a dangling one.
        delete zorParser::pmIOStream;
        zorParser::pmIOStream = nullptr;
        vmrTempDirTest::TearDown();
    }

    static vmrBytes fqn(const char* type, const std::string& name)
    {
        return vmrTriplet(0x02, vmrJoin({vmrHex(type), vmrEbcdic(name)}));
    }
    static vmrBytes iel(const std::string& page, const char* offset)
    {
        // The offset is four bytes in hex; "00000100" is the key that finds the entry again as
        // getAFPIndex(0x100).
        return vmrField(0xB2A7, vmrJoin({fqn("8700", page), vmrTriplet(0x2D, vmrHex(offset))}));
    }
    static vmrBytes tle(const std::string& name, const std::string& value, const std::string& page = "")
    {
        // The value triplet has two zero bytes before its text. With a page name given, the name
        // triplet of type 87 goes first and ties the attribute to that page instead of to the
        // latest entry.
        vmrBytes triplets = vmrJoin({fqn("0B00", name), vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic(value)}))});
        if (!page.empty())
            triplets = vmrJoin({fqn("8700", page), triplets});
        return vmrField(0xA090, triplets);
    }
    static vmrBytes bdi() { return vmrField(0xA8A7, vmrEbcdic("INDEX   ")); }
    static vmrBytes edi() { return vmrField(0xA9A7, vmrEbcdic("INDEX   ")); }

    unsigned int parse(const vmrBytes& bytes)
    {
        std::string file = path("index.afp");
        EXPECT_TRUE(vmrWriteFile(file, bytes));
        return zorGlobalDSPool::getSingleton()->getDocumentIndexParser()->parse((char*)file.c_str());
    }
    zorGlobalAFPIndex* index() { return zorGlobalDSPool::getSingleton()->getGlobalAFPIndex(); }
};

int attributeCount(zorPagePageGroupIndex* entry)
{
    // A missing entry or attribute list counts as 0, which is how a page without attributes shows
    // up in the expected vectors.
    return entry != nullptr && entry->getAttributeList() != nullptr ? entry->getAttributeList()->getCount() : 0;
}
} // namespace

TEST_F(zorAFPDocumentIndexParserTest, EntriesAndAttributes)
{
    struct
    {
        const char* name;
        vmrBytes bytes;
        unsigned int result;
        std::vector<int> attributes; // per entry, in order
    } cases[] = {
        {"BDI IEL TLE TLE EDI", vmrJoin({bdi(), iel("P1", "00000100"), tle("A", "1"), tle("B", "2"), edi()}), 0, {2}},
        {"no EDI: the end of the file keeps the entries", vmrJoin({bdi(), iel("P1", "00000100"), tle("A", "1")}), 0, {1}},
        {"no BDI", vmrJoin({iel("P1", "00000100"), tle("A", "1"), edi()}), 0xFFFFFFFF, {1}},
        {"TLEs before any IEL share a new entry", vmrJoin({bdi(), tle("A", "1"), tle("B", "2"), edi()}), 0, {2}},
        {"TLE naming an earlier page", vmrJoin({bdi(), iel("P1", "00000100"), iel("P2", "00000200"), tle("A", "1", "P1"), edi()}), 0, {1, 0}},
        {"a NOP between index fields", vmrJoin({bdi(), iel("P1", "00000100"), vmrField(0xEEEE, vmrEbcdic("X")), tle("A", "1"), edi()}), 0, {1}},
    };
    // Without a begin field the result is 0xFFFFFFFF, yet the entry and its attribute are still
    // stored. In the case of the earlier page P2 is the latest entry, but the TLE names P1, hence
    // {1, 0}.
    for (const auto& c : cases)
    {
        // The index lives in the registry and would otherwise still hold the entries of the case
        // before. index() is asked again after each reset for the same reason.
        vmrResetRegistry();
        EXPECT_EQ(c.result, parse(c.bytes)) << c.name;
        std::vector<int> got;
        zorLinkedList<zorPagePageGroupIndex>* list = index()->getIndexList();
        for (zorNode<zorPagePageGroupIndex>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
             n = n->getNextNodePtr())
            got.push_back(attributeCount(n->getInfo()));
        EXPECT_EQ(c.attributes, got) << c.name;
    }
    vmrResetRegistry();
    parse(vmrJoin({bdi(), iel("P1", "00000100"), tle("ACCOUNT", "DE00000001"), edi()}));
    zorPagePageGroupIndex* entry = index()->getAFPIndex(0x100);
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("P1", entry->getIndexedObjectName());
    EXPECT_EQ(OBJECT_PAGE, entry->getObjectType());
    zorAttributeElement* a = entry->getAttributeList()->getFirst()->getInfo();
    EXPECT_STREQ("ACCOUNT", a->getAttributeName());
    EXPECT_STREQ("DE00000001", a->getAttributeValue());
    // The name lookup ignores case, but the object type has to match: the same name asked for as a
    // page group finds nothing.
    EXPECT_EQ(entry, index()->getAFPIndex("p1", OBJECT_PAGE));
    EXPECT_EQ(nullptr, index()->getAFPIndex("P1", OBJECT_PAGE_GROUP));
}

TEST_F(zorAFPDocumentIndexParserTest, MissingMandatoryTripletIsAnError)
{
    // The field has its page name but no X'2D' offset triplet. The parser throws instead of
    // returning a code, so the error number is taken from the exception.
    vmrBytes noOffset = vmrField(0xB2A7, fqn("8700", "P1"));
    EXPECT_EQ(9, vmrCodeOf(vmrThrown([&] { parse(vmrJoin({bdi(), noOffset, edi()})); })));
}
