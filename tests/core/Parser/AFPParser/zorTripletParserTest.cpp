// The triplet decoder: the walks with their masks and messages, and the
// name, reference, resource, index and tag logical element triplets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPParserRecords.h"
#include "zorIndexEntries.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"

namespace
{
class zorTripletParserTest : public vmrRegistryTest
{
protected:
    vmrConsoleCapture console;
    zorStructuredField field;
    zorTripletParser decoder;

    zorStructuredField* fieldOf(const vmrBytes& data, unsigned int id = 0xA090)
    {
        unsigned char* copy = new unsigned char[data.size() + 1];
        std::memcpy(copy, data.data(), data.size());
        field.setSFTypeID(id);
        field.setSFData(copy, (unsigned short)data.size());
        return &field;
    }
};

const vmrBytes kCGCSGID = vmrTriplet(0x01, vmrHex("0000 04B0")); // CCSID 1200
const vmrBytes kGCSGID = vmrTriplet(0x01, vmrHex("0123 01F4"));
} // namespace

TEST_F(zorTripletParserTest, WalkMessagesAndMasks)
{
    struct
    {
        const char* name;
        vmrBytes data;
        long mandatory;
        long optional;
        const char* console; // what the walk prints
        int error;           // 0: none
        uint16_t gcsgid;     // decoded after the walk
    } cases[] = {
        {"one byte left after the triplets", vmrJoin({kGCSGID, vmrHex("07")}), 0x2, 0x1,
         "Invalid Triplet to process in zorTripletParser::parse()\n", 0, 0x123},
        {"triplet of length 2", vmrHex("0201"), 0x1, 0, "Invalid Triplet to process in zorTripletParser::parse()\n", 0, 0},
        {"identifier outside the table is skipped", vmrJoin({vmrTriplet(0x03, vmrHex("AA")), kGCSGID}), 0x1, 0,
         "Invalid Triplet (0x3) to process in zorTripletParser::parse()\n", 0, 0x123},
        {"valid identifier without handler", vmrJoin({vmrTriplet(0x82, vmrHex("0000")), kGCSGID}), 0, 0x1,
         "Warning! Illegal Triplet: 0x82\n", 0, 0x123},
        {"nothing expected", vmrJoin({kGCSGID, vmrTriplet(0x47, vmrHex("00"))}), 0, 0,
         "Warning! Unexpected Triplet: 0x1\nWarning! Unexpected Triplet: 0x47\n", 0, 0x123},
        {"required triplet missing", kGCSGID, 0x2, 0x1, "", 9, 0x123},
        {"shared bit: X'68' allowed by either", vmrTriplet(0x68, vmrHex("00")), 0, 1L << 22, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        long mandatory = c.mandatory, optional = c.optional;
        zorException* e = vmrThrown([&] { decoder.parse(mandatory, optional, fieldOf(c.data)); });
        EXPECT_EQ(c.error, e != nullptr ? e->getErrorCode() : 0) << c.name;
        delete e;
        std::string printed = out.text();
        if (c.error == 0)
        {
            EXPECT_EQ(c.console, printed) << c.name;
        }
        EXPECT_EQ(c.gcsgid, decoder.getGCSGID()) << c.name;
    }
    long mandatory = 0, optional = 0;
    decoder.parse(mandatory, optional, fieldOf(vmrJoin({vmrTriplet(0x03, vmrHex("AABB")), kGCSGID})));
    EXPECT_EQ(std::string("\xAA\xBB"), decoder.getInvalidTripletData());
}

TEST_F(zorTripletParserTest, FullyQualifiedNames)
{
    zorIndexElement* element = decoder.createIndexElement();
    long m = 0, o = 0x3;
    vmrBytes medium = vmrTriplet(0x02, vmrJoin({vmrHex("8D00"), vmrEbcdic("MEDIUMMAP123")}));
    decoder.parse(m, o, fieldOf(medium));
    EXPECT_STREQ("MEDIUMMA", decoder.getMediumMapName());
    EXPECT_STREQ("MEDIUMMAP123", element->getMediumMapName());

    // Only blanks: no name for the types that need one.
    vmrBytes blank = vmrTriplet(0x02, vmrJoin({vmrHex("0100"), vmrEbcdic("    ")}));
    m = 0, o = 0x3;
    decoder.parse(m, o, fieldOf(blank));
    EXPECT_EQ(nullptr, decoder.getReplaceFirstGID());

    vmrBytes page = vmrTriplet(0x02, vmrJoin({vmrHex("8700"), vmrEbcdic("P1")}));
    m = 0, o = 0x3;
    decoder.parse(m, o, fieldOf(page));
    EXPECT_STREQ("P1", element->getIndexedObjectName());
    EXPECT_EQ(OBJECT_PAGE, element->getIndexedObjectType());
    decoder.resetIndexElement();
    delete element;
}

TEST_F(zorTripletParserTest, UnicodeNamesUnderCCSID1200)
{
    struct
    {
        const char* name;
        vmrBytes triplets;
        const char* replaceFirstGID;
        bool warned;
    } cases[] = {
        {"UTF-16BE with the euro sign", vmrJoin({kCGCSGID, vmrTriplet(0x02, vmrHex("0100 0041 0042 20AC"))}), "AB\x80", false},
        {"a character outside Windows-1252", vmrJoin({kCGCSGID, vmrTriplet(0x02, vmrHex("0100 0041 4E2D 0042"))}), "A?B", true},
        {"a format other than 0 reads EBCDIC", vmrJoin({kCGCSGID, vmrTriplet(0x02, vmrJoin({vmrHex("0110"), vmrEbcdic("AB")}))}), "AB", false},
        {"without CCSID 1200 EBCDIC", vmrTriplet(0x02, vmrJoin({vmrHex("0100"), vmrEbcdic("AB")})), "AB", false},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        long m = 0, o = 0x3;
        decoder.parse(m, o, fieldOf(c.triplets));
        EXPECT_STREQ(c.replaceFirstGID, decoder.getReplaceFirstGID()) << c.name;
        EXPECT_EQ(c.warned, out.text().find("Windows-1252") != std::string::npos) << c.name;
    }
}

TEST_F(zorTripletParserTest, ResourceTriplets)
{
    long m = 0, o = -1;
    vmrConsoleCapture out;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x24, vmrHex("0905")), vmrTriplet(0x04, vmrHex("70"))})));
    EXPECT_EQ(9, decoder.getResourceType());
    EXPECT_EQ(5, decoder.getResourceLocalId());
    EXPECT_EQ(0x70, decoder.getMappingOption());
    EXPECT_EQ("Warning! Illegal Resource Type - 0x9\n"
              "Warning! Illegal Value for Map Value in Mapping Option Triplet: 0x70\n",
              out.text());

    // Resource Object Include: an overlay is recorded, another type is not.
    vmrBytes overlay = vmrTriplet(0x6C, vmrJoin({vmrHex("DF"), vmrEbcdic("O1FORM  "), vmrHex("00 0010 00 FFF0 2D00")}));
    vmrBytes other = vmrTriplet(0x6C, vmrJoin({vmrHex("01"), vmrEbcdic("O1OTHER "), vmrHex("00 0000 00 0000 0000")}));
    m = 0, o = -1;
    decoder.parse(m, o, fieldOf(vmrJoin({overlay, other})));
    zorLinkedList<_zorResourceObjectInclude>* includes = decoder.getResObjectIncludeList();
    ASSERT_NE(nullptr, includes);
    ASSERT_EQ(1, includes->getCount());
    _zorResourceObjectInclude* inc = includes->getFirst()->getInfo();
    EXPECT_STREQ("O1FORM", inc->name);
    EXPECT_EQ(0x10, inc->xOrigin);
    EXPECT_EQ(-16, inc->yOrigin);
    EXPECT_EQ(0x2D00, inc->orientation);
}

TEST_F(zorTripletParserTest, IndexAndTagLogicalElementTriplets)
{
    zorAttributeElement* attribute = decoder.createAttributeElement();
    zorIndexElement* element = decoder.createIndexElement();
    vmrBytes value = vmrJoin({vmrHex("0000"), vmrEbcdic("DE"), vmrHex("00"), vmrEbcdic("01")});
    long m = 0x2002, o = 0x4003;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                         vmrTriplet(0x36, value), vmrTriplet(0x80, vmrHex("00000007 00000002"))})));
    EXPECT_STREQ("ACCOUNT", attribute->getAttributeName());
    EXPECT_STREQ("DE 01", attribute->getAttributeValue());
    ASSERT_EQ(5, attribute->getValueLength());
    EXPECT_EQ(0, attribute->getEBCDICValue()[2]);
    EXPECT_EQ(7, attribute->getSequenceNumber());
    EXPECT_EQ(2, attribute->getLevelNumber());

    m = 0, o = -1;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x2D, vmrHex("00001000")), vmrTriplet(0x5E, vmrHex("A800 00000003"))})));
    EXPECT_EQ(0x1000, element->getObjectByteOffset());
    EXPECT_EQ(3, element->getSubObjectsCount());
    m = 0, o = -1;
    decoder.parse(m, o, fieldOf(vmrTriplet(0x2D, vmrHex("FFFFFFFF"))));
    EXPECT_EQ(0x1000, element->getObjectByteOffset());
    decoder.resetAttributeElement();
    decoder.resetIndexElement();
    delete attribute;
    delete element;
}

TEST_F(zorTripletParserTest, RepeatingGroupLeavesTheFieldAtItsEnd)
{
    // A group of 10 bytes whose second triplet is not one a group may hold,
    // followed by one more byte of the field.
    vmrBytes data = vmrJoin({kGCSGID, vmrTriplet(0x04, vmrHex("00")), vmrHex("AA"), vmrHex("55")});
    zorStructuredField* f = fieldOf(data);
    vmrConsoleCapture out;
    decoder.repeatedTriplets(0, 0x1, 10, f);
    EXPECT_EQ(10u, f->getSFDataIndex());
    EXPECT_EQ("Warning! Illegal Triplet: 0x4\n", out.text());

    f = fieldOf(kGCSGID);
    EXPECT_EQ(9, vmrCodeOf(vmrThrown([&] { decoder.repeatedTriplets(0x2, 0x1, 6, f); })));
    f = fieldOf(vmrHex("02"));
    EXPECT_EQ(52, vmrCodeOf(vmrThrown([&] { decoder.repeatedTriplets(0, 0, 1, f); })));
}
