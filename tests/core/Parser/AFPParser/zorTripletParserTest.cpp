// The triplet decoder: the walks with their masks and messages, the name,
// reference, resource, index and tag logical element triplets, object
// classification, area, position and medium, colour, the descriptive
// triplets, and the Map Coded Font and Map Data Resource groups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAFPParserRecords.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"

namespace
{
// Hands structured fields, built in memory or cut from samples, to the triplet decoder and checks
// the decoded values, the console text, the exceptions and the log. A test wraps bytes with
// fieldOf, sets a mandatory and an optional mask, runs a walk and then reads the decoder's getters
// or the record the walk filled. Most tests are tables whose cases share one decoder and run in
// order, so a case also shows what a walk clears and what it lets stand from the one before. The
// single field object is shared too: each fieldOf call replaces its data.
class zorTripletParserTest : public vmrTempDirTest
{
protected:
    // Captures a whole test. Tests that compare exact text open a further capture of their own,
    // often one per case, so that messages of different walks do not mix.
    vmrConsoleCapture console;
    zorStructuredField field;
    zorTripletParser decoder;
    std::string logPath;

    // Opens the run's log with every level, so the walks' trace lines land.
    void openLog()
    {
        logPath = path("run.log");
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        // Levels are set before the log is opened, so no line of the first walk is filtered out.
        log->setLogLevel("1,2,3");
        log->open(logPath.c_str());
    }
    std::string logText()
    {
        // Closing first makes sure that buffered lines are in the file. A test therefore calls
        // this after its last walk.
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        return vmrReadFile(logPath);
    }

    // The data of the nth field with the id (type and category) in a sample.
    static vmrBytes sampleField(const char* file, unsigned int id, int nth = 0)
    {
        std::string bytes = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + file);
        size_t at = 0;
        // Nine bytes are the least a field needs here: one for an optional X'5A' and eight for the
        // introducer, so the header reads below stay inside the file.
        while (at + 9 <= bytes.size())
        {
            if ((unsigned char)bytes[at] == 0x5A)
                ++at;
            // Big-endian, and it counts the eight introducer bytes but not the X'5A'. A length of
            // 0x0010 thus means 8 bytes of data, and the next field starts 16 bytes further on.
            size_t length = ((unsigned char)bytes[at] << 8) | (unsigned char)bytes[at + 1];
            // The byte at offset 2, the first of the three identifier bytes, is not compared; type
            // and category are enough.
            unsigned int fieldId = ((unsigned char)bytes[at + 3] << 8) | (unsigned char)bytes[at + 4];
            // A length below 8 cannot hold the introducer, and a length of 0 would keep the loop
            // on the same spot for ever. A field cut off by the end of the file ends the search as
            // well.
            if (length < 8 || at + length > bytes.size())
                break;
            // The counter goes down only on a matching id, because the right side of the && is not
            // evaluated otherwise. With nth = 1 the first match is passed over and the second
            // returned.
            if (fieldId == id && nth-- == 0)
                return vmrBytes(bytes.begin() + (long)at + 8, bytes.begin() + (long)(at + length));
            at += length;
        }
        // Not found gives empty data, not an error, so some tests assert the size they expect
        // before they go on.
        return vmrBytes();
    }

    // Returns the shared field, so a pointer from an earlier call sees the new data. A test that
    // skips fixed parameters sets the data index after this call.
    zorStructuredField* fieldOf(const vmrBytes& data, unsigned int id = 0xA090)
    {
        // A copy, since callers pass temporaries that are gone once the statement ends. The spare
        // last byte is left unset and is not counted in the length given to the field.
        unsigned char* copy = new unsigned char[data.size() + 1];
        std::memcpy(copy, data.data(), data.size());
        field.setSFTypeID(id);
        field.setSFData(copy, (unsigned short)data.size());
        return &field;
    }
};

const vmrBytes kCGCSGID = vmrTriplet(0x01, vmrHex("0000 04B0")); // CCSID 1200
// Six bytes with length and identifier, a size the group tests count on. The first pair is the
// value read back as 0x123.
const vmrBytes kGCSGID = vmrTriplet(0x01, vmrHex("0123 01F4"));
} // namespace

// Covers how a walk reacts to bad, unknown and unexpected triplets, and that it still decodes the
// good ones around them.
TEST_F(zorTripletParserTest, WalkMessagesAndMasks)
{
    struct
    {
        const char* name;
        vmrBytes data;
        // One bit per triplet kind, with a few kinds sharing a bit: bit 0 is X'01' and bit 1 is
        // X'02'. A bit left over in the mandatory mask ends in error 9, but not when the walk
        // broke off at unusable bytes: the first two cases lack a required triplet and expect no
        // error.
        long mandatory;
        long optional;
        const char* console; // what the walk prints
        int error;           // 0: none
        // Each walk starts from 0: the length 2 case expects 0 although the case before it decoded
        // 0x123.
        uint16_t gcsgid;     // decoded after the walk
    } cases[] = {
        {"one byte left after the triplets", vmrJoin({kGCSGID, vmrHex("07")}), 0x2, 0x1,
         "W067: Invalid Triplet to process in zorTripletParser::parse().\r\n", 0, 0x123},
        {"triplet of length 2", vmrHex("0201"), 0x1, 0, "W067: Invalid Triplet to process in zorTripletParser::parse().\r\n", 0, 0},
        {"identifier outside the table is skipped", vmrJoin({vmrTriplet(0x03, vmrHex("AA")), kGCSGID}), 0x1, 0,
         "W067: Invalid Triplet (0x3) to process in zorTripletParser::parse().\r\n", 0, 0x123},
        {"valid identifier without handler", vmrJoin({vmrTriplet(0x82, vmrHex("0000")), kGCSGID}), 0, 0x1,
         "W067: Illegal Triplet: 0x82.\r\n", 0, 0x123},
        {"nothing expected", vmrJoin({kGCSGID, vmrTriplet(0x47, vmrHex("00"))}), 0, 0,
         "W067: Unexpected Triplet: 0x1.\r\nW067: Unexpected Triplet: 0x47.\r\n", 0, 0x123},
        {"required triplet missing", kGCSGID, 0x2, 0x1, "", 9, 0x123},
        {"shared bit: X'68' allowed by either", vmrTriplet(0x68, vmrHex("00")), 0, 1L << 22, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        // The walk works on copies, as the table is const. Elsewhere the masks are set anew before
        // each call, because a walk may use them up.
        long mandatory = c.mandatory, optional = c.optional;
        zorException* e = vmrThrown([&] { decoder.parse(mandatory, optional, fieldOf(c.data)); });
        EXPECT_EQ(c.error, e != nullptr ? e->getErrorCode() : 0) << c.name;
        delete e;
        std::string printed = out.text();
        // When an exception is raised the printed text is left unchecked, because the exception
        // may print a message of its own.
        if (c.error == 0)
        {
            EXPECT_EQ(c.console, printed) << c.name;
        }
        // Checked after an error too: the case with the missing triplet has decoded its X'01'
        // before the masks are judged.
        EXPECT_EQ(c.gcsgid, decoder.getGCSGID()) << c.name;
    }
    long mandatory = 0, optional = 0;
    // Only the data of the skipped triplet is kept, without its length and identifier bytes.
    decoder.parse(mandatory, optional, fieldOf(vmrJoin({vmrTriplet(0x03, vmrHex("AABB")), kGCSGID})));
    EXPECT_EQ(std::string("\xAA\xBB"), decoder.getInvalidTripletData());
}

TEST_F(zorTripletParserTest, FullyQualifiedNames)
{
    // While the element is attached, the walks fill it alongside the decoder's own fields.
    zorIndexElement* element = decoder.createIndexElement();
    long m = 0, o = 0x3;
    vmrBytes medium = vmrTriplet(0x02, vmrJoin({vmrHex("8D00"), vmrEbcdic("MEDIUMMAP123")}));
    decoder.parse(m, o, fieldOf(medium));
    // The same 12 characters end up in two places: the decoder keeps the first eight, the index
    // element the full name.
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
    // Detach before deleting, or the decoder would be left with a pointer to freed memory. The
    // delete that follows shows that the reset itself does not free the element.
    decoder.resetIndexElement();
    delete element;
}

// The X'01' triplet comes ahead of the name it applies to, and its effect ends with the walk: the
// last case has none and reads EBCDIC although the earlier cases set 1200.
TEST_F(zorTripletParserTest, UnicodeNamesUnderCCSID1200)
{
    struct
    {
        const char* name;
        vmrBytes triplets;
        // Expected in Windows-1252. 0041 0042 20AC gives 41 42 80, as the euro sign is 80 there;
        // 4E2D has no place in that set and turns into a question mark, with a warning.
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
    // -1 sets every bit, so no triplet counts as unexpected and the console shows only complaints
    // about values.
    long m = 0, o = -1;
    vmrConsoleCapture out;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x24, vmrHex("0905")), vmrTriplet(0x04, vmrHex("70"))})));
    // An illegal value is reported but still stored, here as well as for the mapping option below.
    EXPECT_EQ(9, decoder.getResourceType());
    EXPECT_EQ(5, decoder.getResourceLocalId());
    EXPECT_EQ(0x70, decoder.getMappingOption());
    EXPECT_EQ("W067: Illegal Resource Type - 0x9.\r\n"
              "W067: Illegal Value for Map Value in Mapping Option Triplet: 0x70.\r\n",
              out.text());

    // Resource Object Include: an overlay is recorded, another type is not.
    vmrBytes overlay = vmrTriplet(0x6C, vmrJoin({vmrHex("DF"), vmrEbcdic("O1FORM  "), vmrHex("00 0010 00 FFF0 2D00")}));
    // Differs from the overlay in its type byte, X'01' in place of X'DF', and must therefore add
    // nothing to the list.
    vmrBytes other = vmrTriplet(0x6C, vmrJoin({vmrHex("01"), vmrEbcdic("O1OTHER "), vmrHex("00 0000 00 0000 0000")}));
    m = 0, o = -1;
    decoder.parse(m, o, fieldOf(vmrJoin({overlay, other})));
    zorLinkedList<_zorResourceObjectInclude>* includes = decoder.getResObjectIncludeList();
    ASSERT_NE(nullptr, includes);
    ASSERT_EQ(1, includes->getCount());
    _zorResourceObjectInclude* inc = includes->getFirst()->getInfo();
    // The padding blanks of the eight-character name are dropped.
    EXPECT_STREQ("O1FORM", inc->name);
    EXPECT_EQ(0x10, inc->xOrigin);
    // The three bytes are 00FFF0. Only the low 16 bits count, taken as signed: FFF0 is -16,
    // whereas a full 24-bit reading would give 65520.
    EXPECT_EQ(-16, inc->yOrigin);
    EXPECT_EQ(0x2D00, inc->orientation);
}

TEST_F(zorTripletParserTest, IndexAndTagLogicalElementTriplets)
{
    // Both elements are attached at once; attribute triplets fill this one and the index triplets
    // the other.
    zorAttributeElement* attribute = decoder.createAttributeElement();
    zorIndexElement* element = decoder.createIndexElement();
    vmrBytes value = vmrJoin({vmrHex("0000"), vmrEbcdic("DE"), vmrHex("00"), vmrEbcdic("01")});
    // Both bits of the mandatory mask must be met by the field, otherwise the walk would end in
    // error 9 and fail the test.
    long m = 0x2002, o = 0x4003;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                         vmrTriplet(0x36, value), vmrTriplet(0x80, vmrHex("00000007 00000002"))})));
    EXPECT_STREQ("ACCOUNT", attribute->getAttributeName());
    // The two leading bytes of the triplet are not part of the value. The zero byte in its middle
    // becomes a blank in the text form, since it would otherwise end the string after "DE".
    EXPECT_STREQ("DE 01", attribute->getAttributeValue());
    ASSERT_EQ(5, attribute->getValueLength());
    // The EBCDIC form keeps the zero byte, so its size has to come from getValueLength, here 5,
    // and not from a search for the terminator.
    EXPECT_EQ(0, attribute->getEBCDICValue()[2]);
    EXPECT_EQ(7, attribute->getSequenceNumber());
    EXPECT_EQ(2, attribute->getLevelNumber());

    m = 0, o = -1;
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x2D, vmrHex("00001000")), vmrTriplet(0x5E, vmrHex("A800 00000003"))})));
    EXPECT_EQ(0x1000, element->getObjectByteOffset());
    EXPECT_EQ(3, element->getSubObjectsCount());
    m = 0, o = -1;
    // All ones mean that no offset is given, so the 0x1000 of the walk before stays. Unlike the
    // decoder's GCSGID, the element is not cleared between walks.
    decoder.parse(m, o, fieldOf(vmrTriplet(0x2D, vmrHex("FFFFFFFF"))));
    EXPECT_EQ(0x1000, element->getObjectByteOffset());
    // As with the index element above, both are detached first and then deleted by the test.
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
    // The group is 6 + 3 + 1 = 10 bytes: X'01', X'04' and one byte too short to be a triplet.
    // X'04' is reported, the odd byte passed over in silence, and the index stops ahead of the
    // X'55' where a next group would begin.
    decoder.repeatedTriplets(0, 0x1, 10, f);
    EXPECT_EQ(10u, f->getSFDataIndex());
    EXPECT_EQ("W067: Illegal Triplet: 0x4.\r\n", out.text());

    f = fieldOf(kGCSGID);
    // The group ends without the X'02' the mandatory mask asks for.
    EXPECT_EQ(9, vmrCodeOf(vmrThrown([&] { decoder.repeatedTriplets(0x2, 0x1, 6, f); })));
    f = fieldOf(vmrHex("02"));
    // One byte cannot hold both a length and an identifier, which is an error when it is all the
    // group has.
    EXPECT_EQ(52, vmrCodeOf(vmrThrown([&] { decoder.repeatedTriplets(0, 0, 1, f); })));
    // A triplet running past its group would read the next group's bytes.
    f = fieldOf(vmrJoin({kGCSGID, vmrHex("0624 05"), vmrHex("01 0624 0501")}));
    // The group is 9 bytes, six for X'01' and three for an X'24' that claims six. Its missing
    // bytes would have to come from the following group, so error 52 is raised.
    EXPECT_EQ(52, vmrCodeOf(vmrThrown([&] { decoder.repeatedTriplets(0, 0x1001, 9, f); })));
    // The index is moved to the group's end even though the walk threw.
    EXPECT_EQ(9u, f->getSFDataIndex());
}

namespace
{
// An Object Classification: class, structure flags, identifier, then the
// optional object type name (32 characters, blank-padded).
vmrBytes classification(const char* oid, const char* typeName = nullptr)
{
    // Six bytes and the 16 of the identifier, with two for length and triplet id, make the 24-byte
    // form; a type name brings it to 56.
    vmrBytes data = vmrJoin({vmrHex("00 01 0000 0000"), vmrHex(oid)});
    if (typeName != nullptr)
    {
        std::string padded(typeName);
        // resize fills a short name with blanks and would also cut one of more than 32 characters.
        padded.resize(32, ' ');
        data = vmrJoin({data, vmrEbcdic(padded)});
    }
    return vmrTriplet(0x10, data);
}
// The identifiers are written out to their full 16 bytes, filled with zeros at the end.
const char* const kJpegOid = "06072B12000401011700000000000000";
const char* const kUnregisteredOid = "06072B1200040101FF00000000000000";
const char* const kTrueTypeOid = "06072B12000401013300000000000000";
} // namespace

// The identifier is looked up first, and the type name only when that gives nothing. A name that
// is present but unknown brings W016, whereas the 24-byte form has no name and stays silent.
TEST_F(zorTripletParserTest, ObjectClassificationGivesTheRegisteredType)
{
    struct
    {
        const char* name;
        vmrBytes triplet;
        IOBObjIdentifier type;
        const char* console;
    } cases[] = {
        {"registered JPEG identifier", classification(kJpegOid), IOB_JPEG, ""},
        {"unregistered identifier, type name PNG", classification(kUnregisteredOid, "PNG"), IOB_PNG, ""},
        {"type name compared without case", classification(kUnregisteredOid, "Jpx"), IOB_JPEG2000, ""},
        {"identifier beats the name", classification(kJpegOid, "png"), IOB_JPEG, ""},
        {"unregistered identifier, type name svg", classification(kUnregisteredOid, "svg"), IOB_UNKNOWN,
         "W016: Missing mandatory value: Object Classification Triplet (X'10') without Object Identifier and "
         "Object Type.\r\n"},
        {"24 bytes, unregistered identifier", classification(kUnregisteredOid), IOB_UNKNOWN, ""},
        {"ends before the identifier", vmrTriplet(0x10, vmrHex("00 01 0000 0000 06072B")), IOB_UNKNOWN,
         "Warning! Missing (Object Classification) Triplet (at 0x13 )\n"},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        // Only the classification's bit is set, so the X'04' added to each case is unexpected.
        long m = 1L << 27, o = 0;
        // The warning is reported and the walk goes on to the next triplet.
        EXPECT_EQ(nullptr, vmrThrown([&] {
            // The added X'04' proves that the walk went on: its value must be decoded whatever
            // became of the classification.
            decoder.parse(m, o, fieldOf(vmrJoin({c.triplet, vmrTriplet(0x04, vmrHex("10"))})));
        })) << c.name;
        EXPECT_EQ(c.type, decoder.getIOBObjIdentifier()) << c.name;
        EXPECT_EQ(0x10, decoder.getMappingOption()) << c.name;
        EXPECT_EQ(std::string(c.console) + "W067: Unexpected Triplet: 0x4.\r\n", out.text()) << c.name;
    }
}

TEST_F(zorTripletParserTest, ObjectAreaAndPosition)
{
    // The Object Area Descriptor of a sample image and the triplets after the
    // fixed parameters of an Include Object written by Apache FOP.
    vmrBytes iob = sampleField("fop-image.afp", 0xAFC3);
    // A missing sample or field would give empty data, and the index of 27 set later would lie
    // beyond it.
    ASSERT_EQ(47u, iob.size());
    struct
    {
        const char* name;
        vmrBytes data;
        // 27 of the 47 bytes are passed over, leaving 20 for the triplets: 9 for X'4C', 8 for
        // X'4B' and 3 for X'04'.
        unsigned int skip; // fixed parameters
        unsigned char position, xBase;
        uint16_t xUnits;
        // Units per ten base units divided by ten: 2400 gives 240. The centimetre base is not
        // converted to inches, so 1000 gives 100.
        int resolution;
        // Each extent is three bytes, but only 16 bits are kept, hence 010000 becomes 0 and 000010
        // becomes 16.
        int64_t cx, cy;
        // 255 stands for no orientation triplet seen, as 0 could be a real value.
        unsigned char orientation, pageGroup;
    } cases[] = {
        {"sample OBD: X'43', X'4B', X'4C'", sampleField("IPDSpan.afp", 0xA66B), 0, 1, 0, 2400, 240, 1344, 30, 255, 0},
        {"FOP IOB: X'4C', X'4B', X'04'", iob, 27, 0, 0, 2400, 240, 189, 95, 255, 0},
        {"14400 units per ten inches", vmrTriplet(0x4B, vmrHex("00 00 3840 3840")), 0, 0, 0, 14400, 1440, 0, 0, 255, 0},
        {"1000 units per ten centimetres", vmrTriplet(0x4B, vmrHex("01 01 03E8 03E8")), 0, 0, 1, 1000, 100, 0, 0, 255, 0},
        {"X extent X'010000' wraps to 0", vmrTriplet(0x4C, vmrHex("02 010000 000010")), 0, 0, 0, 0, 0, 0, 16, 255, 0},
        {"size type 1 keeps the earlier size",
         vmrJoin({vmrTriplet(0x4C, vmrHex("02 000020 000010")), vmrTriplet(0x4C, vmrHex("01 000099 000099"))}), 0, 0,
         0, 0, 0, 32, 16, 255, 0},
        {"a short X'4B' reads 0 for what it lacks", vmrTriplet(0x4B, vmrHex("00 00 0960")), 0, 0, 0, 2400, 240, 0, 0, 255, 0},
        {"temporary orientation 7 and page position 3",
         vmrJoin({vmrTriplet(0x27, vmrHex("07")), vmrTriplet(0x81, vmrHex("03"))}), 0, 0, 0, 0, 0, 0, 0, 7, 3},
    };
    for (const auto& c : cases)
    {
        // Put back by hand, so that the position 1 of the first case does not show in the next,
        // which expects 0. The size and resolution need no such step: later cases expect 0 after a
        // case that set them.
        decoder.setDescriptorPosition(0);
        zorStructuredField* f = fieldOf(c.data);
        // Has to follow fieldOf, which supplies new data.
        f->setSFDataIndex(c.skip);
        long m = 0, o = -1;
        decoder.parse(m, o, f);
        EXPECT_EQ(c.position, decoder.getDescriptorPosition()) << c.name;
        EXPECT_EQ(c.xBase, decoder.getXUnitBase()) << c.name;
        EXPECT_EQ(c.xUnits, decoder.getXUnit()) << c.name;
        EXPECT_EQ(c.resolution, decoder.getObjectResolution()) << c.name;
        EXPECT_EQ(c.cx, decoder.getObjectSize().cx) << c.name;
        EXPECT_EQ(c.cy, decoder.getObjectSize().cy) << c.name;
        EXPECT_EQ(c.orientation, decoder.getTemporaryOrientation()) << c.name;
        EXPECT_EQ(c.pageGroup, decoder.getPGPRGIdentifier()) << c.name;
    }
    zorStructuredField* f = fieldOf(iob);
    f->setSFDataIndex(27);
    long m = 0, o = -1;
    decoder.parse(m, o, f);
    // The mapping option is the last of the three triplets, so the walk has gone through the whole
    // field.
    EXPECT_EQ(0x20, decoder.getMappingOption()); // scale to fit
}

TEST_F(zorTripletParserTest, AreaAndMediumTraceAndErrors)
{
    // Opened before the first walk, because the lines looked for at the end come from all walks of
    // this test.
    openLog();
    long m = 0, o = -1;
    vmrConsoleCapture out;
    // The X axis has a legal base and the Y axis has not, so just one message is due. The X'46'
    // carries a type without a level, which is allowed and only noted in the log.
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x4B, vmrHex("01 07 03E8 03E8")), vmrTriplet(0x68, vmrHex("05")),
                                         vmrTriplet(0x46, vmrHex("02"))})));
    EXPECT_EQ("W067: Invalid value for Y base unit: 0x7.\r\n", out.text());

    struct
    {
        const char* name;
        vmrBytes triplet;
        // The same message serves for types and levels: the first case prints the type 3, the
        // other two the levels 0 and 0xff.
        const char* message;
    } errors[] = {
        {"overlay type 3", vmrTriplet(0x46, vmrHex("03 01")), "E056: Error Illegal Page Overlay Type - 0x3 (at 0x"},
        {"annotation with level 0", vmrTriplet(0x46, vmrHex("01 00")), "E056: Error Illegal Page Overlay Type - 0x0 (at 0x"},
        {"level 255", vmrTriplet(0x46, vmrHex("00 FF")), "E056: Error Illegal Page Overlay Type - 0xff (at 0x"},
    };
    for (const auto& c : errors)
    {
        m = 0, o = -1;
        // What came before the faulty triplet stays decoded.
        std::string message = vmrMessageOf(vmrThrown([&] {
            // The position triplet comes first on purpose: its 9 must be readable after the
            // exception.
            decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x43, vmrHex("09")), c.triplet})));
        }));
        // Position 0 means the message starts with the expected text; the offset that follows is
        // left open.
        EXPECT_EQ(0u, message.find(c.message)) << c.name << ": " << message;
        EXPECT_EQ(9, decoder.getDescriptorPosition()) << c.name;
    }
    std::string log = logText();
    for (const char* line : {"Base unit for X Axis (0x1) : Ten Centimetres", "Orientation : Landscape 90", "Redaction",
                             "Level of Overlay is not defined.", "Annotation", "Descriptor Position ID Value: 9 (0x9)"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST_F(zorTripletParserTest, ColorSpecification)
{
    struct
    {
        const char* name;
        const char* data; // after the reserved byte and the space's four reserved bytes
        unsigned char space;
        // For RGB the first component is the lowest byte: FF 80 00 becomes 0x0080FF. CMYK keeps
        // the order of the data, so 01 02 03 04 becomes 0x01020304. With 4-bit components each FF
        // counts as 0F.
        uint64_t value;
        zorGraphicObject::zorColorSpace stored;
        // These two columns depend on the order of the cases: the last one repeats the values its
        // predecessor left.
        unsigned char coverage, shading;
    } cases[] = {
        {"RGB 8, 8, 8", "08080800 FF8000", 0x01, 0x0080FF, zorGraphicObject::COLOR_SPACE_RGB, 0, 0},
        {"RGB 4, 4, 4", "04040400 FFFFFF", 0x01, 0x0F0F0F, zorGraphicObject::COLOR_SPACE_RGB, 0, 0},
        {"CMYK 8, 8, 8, 8", "08080808 01020304", 0x04, 0x01020304, zorGraphicObject::COLOR_SPACE_CMYK, 0, 0},
        {"OCA with 16 bits", "10000000 0002", 0x40, 2, zorGraphicObject::COLOR_SPACE_SOCA, 0, 0},
        {"OCA with 8 bits", "08000000 0002", 0x40, 0, zorGraphicObject::COLOR_SPACE_SOCA, 0, 0},
        {"highlight, number only", "10080800 0102", 0x06, 0x0102, zorGraphicObject::COLOR_SPACE_HIGHLIGHT, 0, 0},
        {"CIELAB", "08080800 102030", 0x08, 0, zorGraphicObject::COLOR_SPACE_CIELAB, 0, 0},
        {"illegal space", "08080800 FFFFFF", 0x02, 0, zorGraphicObject::COLOR_SPACE_SOCA, 0, 0},
        {"ends after the sizes", "08080800", 0x01, 0, zorGraphicObject::COLOR_SPACE_RGB, 0, 0},
        // The percentages stay until the next highlight colour.
        {"highlight with coverage and shading", "10080800 0102 50 20", 0x06, 0x0102,
         zorGraphicObject::COLOR_SPACE_HIGHLIGHT, 0x50, 0x20},
        {"RGB after a highlight", "08080800 010203", 0x01, 0x030201, zorGraphicObject::COLOR_SPACE_RGB, 0x50, 0x20},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        // Two hex digits and the terminating zero.
        char space[3];
        std::snprintf(space, sizeof space, "%02X", c.space);
        vmrBytes data = vmrJoin({vmrHex("00"), vmrHex(space), vmrHex("00000000"), vmrHex(c.data)});
        // The one bit allowed is that of X'4E'.
        long m = 0, o = 1L << 29;
        decoder.parse(m, o, fieldOf(vmrTriplet(0x4E, data)));
        EXPECT_EQ(c.value, decoder.getColorSpecValue()) << c.name;
        // The illegal space is stored as SOCA with value 0, while CIELAB keeps its own space
        // although its value is 0 as well.
        EXPECT_EQ(c.stored, decoder.getColorSpecSpace()) << c.name;
        EXPECT_EQ(c.coverage, decoder.getColorPercentage()) << c.name;
        EXPECT_EQ(c.shading, decoder.getShadingPercentage()) << c.name;
        if (c.space == 0x02)
        {
            EXPECT_EQ("W067: Illegal Color Space: 2 (0x2).\r\n", out.text());
        }
    }

    vmrConsoleCapture out;
    long m = 0, o = 1L << 9;
    // The first X'71' uses up the shared bit, so both triplets after it are unexpected. The last
    // one is still handled: its illegal mixing value is reported ahead of the message about the
    // triplet itself.
    decoder.parse(m, o, fieldOf(vmrJoin({vmrTriplet(0x71, vmrHex("7001 71FF")), vmrTriplet(0x70, vmrHex("80")),
                                         vmrTriplet(0x71, vmrHex("7401"))})));
    // X'70' and X'71' share one bit: only the first of them is expected.
    EXPECT_EQ("W067: Unexpected Triplet: 0x70.\r\nW067: Illegal Mixing value: 0x74.\r\nW067: Unexpected Triplet: 0x71.\r\n",
              out.text());
    EXPECT_STREQ("Blend", zorTripletParser::getMixingRule(3));
}

TEST_F(zorTripletParserTest, DescriptiveTriplets)
{
    openLog();
    // The comment of a sample Begin Document, after its name and two bytes.
    vmrBytes bdt = sampleField("hello.afp", 0xA8A8);
    zorStructuredField* f = fieldOf(bdt);
    // Steps over the eight-byte name and two more bytes to the first triplet.
    f->setSFDataIndex(10);
    long m = 0, o = 1L << 8;
    decoder.parse(m, o, f);

    struct
    {
        const char* name;
        vmrBytes triplet;
        // The id of the field also decides how a time stamp is read: the font field 0xA887 takes
        // the hundreds as 1, where the document field takes X'F1' or X'F0'.
        unsigned int fieldId;
        const char* console; // printed before an error's own message
        const char* error;   // start of the error message, or null
    } cases[] = {
        {"IS/3 presentation document", vmrTriplet(0x18, vmrHex("01 0D00")), 0xA8A8, "", nullptr},
        {"IS/1 presentation document", vmrTriplet(0x18, vmrHex("01 0900")), 0xA8A8, "", nullptr},
        {"resource document", vmrTriplet(0x18, vmrHex("03 0C00")), 0xA8A8, "", nullptr},
        {"unknown interchange set type", vmrTriplet(0x18, vmrHex("02 0C00")), 0xA8A8,
         "W067: Error! Invalid InterchangeSetTriplet Type 0x2 in function.\r\n", nullptr},
        {"unknown presentation interchange set", vmrTriplet(0x18, vmrHex("01 0B00")), 0xA8A8, "",
         "E067: Error Invalid InterchangeSetTriplet Id 0xb00 (at 0x"},
        {"unknown resource interchange set", vmrTriplet(0x18, vmrHex("03 0900")), 0xA8A8, "",
         "E067: Error Invalid InterchangeSetTriplet Id 0x900 (at 0x"},
        {"time stamp, hundreds X'F1'", vmrTriplet(0x62, vmrJoin({vmrHex("01 F1"), vmrEbcdic("2634710111213")})),
         0xA8A8, "", nullptr},
        {"time stamp, hundreds X'F0'", vmrTriplet(0x62, vmrJoin({vmrHex("00 F0"), vmrEbcdic("2600100000000")})),
         0xA8A8, "", nullptr},
        {"time stamp of type 2", vmrTriplet(0x62, vmrJoin({vmrHex("02 F1"), vmrEbcdic("9900100000000")})), 0xA8A8,
         "W067: Invalid Stamp Type Value: 0x2.\r\n", nullptr},
        {"FOCA time stamp, hundreds 1", vmrTriplet(0x62, vmrJoin({vmrHex("01 01"), vmrEbcdic("2600100000000")})),
         0xA887, "", nullptr},
        {"function set: image, IOCA FS10", vmrTriplet(0x21, vmrHex("06 00 8000 8000 00")), 0xA8A8, "", nullptr},
        {"function set: OCA set X'0001'", vmrTriplet(0x21, vmrHex("06 00 8000 0001 00")), 0xA8A8,
         "W067: Error! Invalid OCA function set Value: 0x1 in objectFunctionSetSpecificationTriplet().\r\n",
         "E007: Illegal reserved value. (at 0x"},
        {"function set: object type 9", vmrTriplet(0x21, vmrHex("09 00 8000 8000 00")), 0xA8A8,
         "W067: Error! Invalid Object Type Value: 0x9 in objectFunctionSetSpecificationTriplet().\r\n",
         "E007: Illegal reserved value. (at 0x"},
        {"checksum and origin", vmrJoin({vmrTriplet(0x63, vmrHex("01 1234 00")), vmrTriplet(0x64, vmrJoin({vmrHex("03"), vmrEbcdic("SYS1    ")}))}),
         0xA8A8, "", nullptr},
    };
    for (const auto& c : cases)
    {
        vmrConsoleCapture out;
        m = 0, o = -1;
        // Errors differ in kind: an unknown interchange set type is only printed and the walk ends
        // normally, while an unknown set within a known type throws.
        zorException* e = vmrThrown([&] { decoder.parse(m, o, fieldOf(c.triplet, c.fieldId)); });
        std::string printed = out.text();
        // No exception and an exception without text both give an empty string, which the next
        // check compares with the case's expectation.
        std::string message = e != nullptr && e->getExcMsg() != nullptr ? e->getExcMsg() : "";
        delete e;
        EXPECT_EQ(c.error != nullptr, !message.empty()) << c.name;
        if (c.error != nullptr)
        {
            EXPECT_EQ(0u, message.find(c.error)) << c.name << ": " << message;
            // A prefix only, because the exception's own message may follow. An empty console
            // entry matches any text here.
            EXPECT_EQ(0u, printed.find(c.console)) << c.name << ": " << printed;
        }
        else
        {
            EXPECT_EQ(c.console, printed) << c.name;
        }
    }
    std::string log = logText();
    // The time stamps show the century rule: X'F1' with 26 gives 2026 and X'F0' with 26 gives
    // 1926. The digits after the year are three for the day and two each for hours, minutes,
    // seconds and hundredths.
    for (const char* line : {"Comment: My first AFPLib Program", "MO:DCA-P IS/3", "MO:DCA-L", "Year: 2026, Day of Year: 347, Time: 10:11:12:13",
                             "Year: 1926, Day of Year: 001", "APSRMARK time stamp type",
                             "OCA function set: IOCA FS10 (0x8000)", "Object CRC check sum: 0x1234",
                             " PC-DOS", "System ID and Serial Number: SYS1"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_STREQ("Name - string", zorTripletParser::getParamSyntax(6));
}

namespace
{
// The masks the Map Coded Font readers pass.
const long kMCFMandatory = 0x2;
// Bit 1 is set here as well as in the mandatory mask: one X'02' is required, and further names are
// allowed.
const long kMCFOptional = 0x101F9003;

// The first argument is two bytes in hex, the type of the name and its format; the name follows in
// EBCDIC.
vmrBytes fqn(const char* typeAndFormat, const std::string& name)
{
    return vmrTriplet(0x02, vmrJoin({vmrHex(typeAndFormat), vmrEbcdic(name)}));
}
} // namespace

TEST_F(zorTripletParserTest, MapCodedFontGroups)
{
    // The ids are 04F5 = 1269, 01F4 = 500, 0900 = 2304 and a size of 00F0 = 240. The first three
    // are stored as decimal text, the size halved as the font width.
    vmrBytes globalIds = vmrTriplet(0x02, vmrHex("8400 04F5 01F4 0900 00F0"));
    struct
    {
        const char* name;
        vmrBytes group;
        int error;
        const char* console;
        unsigned char localId;
        // Descriptor sizes are halved: 00C8 = 200 gives height 100 and 0064 = 100 gives width 50.
        // That width is used only if the global ids have not set one, so the 120 stands in the
        // case with both.
        int width, height;
        // In degrees. The high byte of the triplet is half the angle: 2D is 45 and gives 90, 5A is
        // 90 and gives 180.
        unsigned short rotation;
        const char* codedFont;
        const char* gcsgid;
    } cases[] = {
        {"coded font name and local id 3", vmrJoin({fqn("8E00", "X0T05500"), vmrTriplet(0x24, vmrHex("0503"))}), 0, "",
         3, 0, 0, 0, "X0T05500", nullptr},
        {"global ids: size 240 gives width 120", vmrJoin({globalIds, vmrTriplet(0x24, vmrHex("0501"))}), 0, "", 1, 120,
         0, 0, nullptr, "1269"},
        {"descriptor after the global ids keeps their width",
         vmrJoin({globalIds, vmrTriplet(0x1F, vmrHex("05 05 00C8 0064 00"))}), 0, "", 0, 120, 100, 0, nullptr, "1269"},
        {"descriptor alone gives the width", vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x1F, vmrHex("07 05 00C8 0064 00"))}),
         0, "", 0, 50, 100, 0, "C1", nullptr},
        {"global ids of 6 bytes store nothing", vmrTriplet(0x02, vmrHex("8400 04F5 01F4 0900")), 0, "", 0, 0, 0, 0,
         nullptr, nullptr},
        {"rotation 90", vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x26, vmrHex("2D00"))}), 0, "", 0, 0, 0, 90, "C1",
         nullptr},
        {"rotation X'1234' reads 0", vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x26, vmrHex("1234"))}), 0,
         "W067: Invalid Character Rotation: 0x1234.\r\n", 0, 0, 0, 0, "C1", nullptr},
        {"local id 0", vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x24, vmrHex("0500"))}), 0, "", 0, 0, 0, 0, "C1", nullptr},
        {"X'04' is illegal and unexpected", vmrJoin({vmrTriplet(0x04, vmrHex("00")), fqn("8E00", "C1")}), 0,
         "W067: Illegal Triplet: 0x4.\r\nW067: Unexpected Triplet: 0x4.\r\n", 0, 0, 0, 0, "C1", nullptr},
        {"an invalid identifier is skipped", vmrJoin({vmrTriplet(0x03, vmrHex("00")), fqn("8E00", "C1")}), 0,
         "W067: Invalid Triplet to process in MCF_Triplets().\r\n", 0, 0, 0, 0, "C1", nullptr},
        {"no name: E009 after the rest", vmrJoin({vmrTriplet(0x24, vmrHex("0507")), vmrTriplet(0x26, vmrHex("5A00"))}),
         9, "", 7, 0, 0, 180, nullptr, nullptr},
        {"resource type 9: E054", vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x24, vmrHex("0907"))}), 54, "", 0, 0, 0, 0,
         "C1", nullptr},
    };
    for (const auto& c : cases)
    {
        zorMapCodedFont font;
        // A value no case expects, so a walk that did not clear the width would be noticed.
        font.setFontWidth(999); // cleared by the walk
        vmrConsoleCapture out;
        zorStructuredField* f = fieldOf(c.group);
        zorException* e = vmrThrown(
            [&] { decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, (long)c.group.size(), f, &font); });
        EXPECT_EQ(c.error, e != nullptr ? e->getErrorCode() : 0) << c.name;
        delete e;
        if (c.error == 0)
        {
            EXPECT_EQ(c.console, out.text()) << c.name;
        }
        // Values are compared after errors too. A missing name is found only at the end, so local
        // id 7 and rotation 180 are there; an illegal resource type stops the walk before its
        // local id is stored.
        EXPECT_EQ(c.localId, font.getResourceLocalID()) << c.name;
        EXPECT_EQ(c.width, font.getFontWidth()) << c.name;
        EXPECT_EQ(c.height, font.getFontHeight()) << c.name;
        EXPECT_EQ(c.rotation, font.getCharRotation()) << c.name;
        // EXPECT_STREQ takes two null pointers as equal and a null as different from "", so null
        // here means the name was never set.
        EXPECT_STREQ(c.codedFont, font.getCodedFontNameReference()) << c.name;
        EXPECT_STREQ(c.gcsgid, font.getGCSGID()) << c.name;
    }
    zorMapCodedFont font;
    decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, (long)globalIds.size(), fieldOf(globalIds), &font);
    EXPECT_STREQ("500", font.getCPGID());
    EXPECT_STREQ("2304", font.getFGID());
    // Without a font to fill, the walk is turned down with error 53.
    EXPECT_EQ(53, vmrCodeOf(vmrThrown([&] { decoder.MCF_Triplets(2, 0, 4, fieldOf(globalIds), nullptr); })));
}

TEST_F(zorTripletParserTest, MapCodedFontOfASample)
{
    // Four groups of 43 bytes: code page and character set names, section,
    // local id, rotation and text orientation.
    zorStructuredField* f = fieldOf(sampleField("cs.afp", 0xAB8A));
    // 4 * 43 = 172; a missing field would have length 0 and the loop would not run at all.
    ASSERT_EQ(172u, f->getSFDataLength());
    std::vector<std::string> charSets;
    std::vector<int> localIds;
    vmrConsoleCapture out;
    // Two bytes are needed to read a group's length, so less than that ends the loop.
    while (f->getAvailableBytes() >= 2)
    {
        unsigned short length = f->getShort();
        zorMapCodedFont font;
        // The length includes its own two bytes, already consumed, so 41 of the 43 are left to
        // walk. Each walk has to stop exactly there, or the next length would be read from the
        // wrong place.
        decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, length - 2, f, &font);
        EXPECT_STREQ("T1EX0000", font.getCodePageNameReference());
        charSets.push_back(font.getFontCharacterSetNameReference());
        localIds.push_back(font.getResourceLocalID());
    }
    EXPECT_EQ((std::vector<std::string>{"C0EX0460", "C0EX04U0", "C0EX0420", "C0EX04W0"}), charSets);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), localIds);
    // The masks must cover the triplets of a real font map without a single message.
    EXPECT_EQ("", out.text());
}

TEST_F(zorTripletParserTest, MapCodedFontGroupEndsAndScale)
{
    // A group whose last triplet runs past its end: the walk stops at the
    // group's end, and the next group reads whole.
    vmrBytes first = vmrJoin({fqn("8E00", "C1"), vmrHex("0A 24 05")});
    vmrBytes second = vmrJoin({fqn("8E00", "C2"), vmrTriplet(0x24, vmrHex("0502"))});
    zorStructuredField* f = fieldOf(vmrJoin({first, second}));
    zorMapCodedFont font;
    vmrConsoleCapture out;
    decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, (long)first.size(), f, &font);
    EXPECT_EQ(first.size(), f->getSFDataIndex());
    EXPECT_STREQ("C1", font.getCodedFontNameReference());
    EXPECT_EQ("W067: No Triplet to process in MCF_Triplets().\r\n", out.text());
    // No new fieldOf call: the walk starts where the first one stopped, which is the point of the
    // test.
    decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, (long)second.size(), f, &font);
    EXPECT_STREQ("C2", font.getCodedFontNameReference());
    EXPECT_EQ(2, font.getResourceLocalID());

    // The horizontal scale is the scaled width over the height; no height, no scale.
    struct
    {
        vmrBytes group;
        // 0064 over 00C8 is 100 / 200 = 0.5.
        float scale;
    } scales[] = {
        {vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x1F, vmrHex("05 05 00C8 00C8 00")), vmrTriplet(0x5D, vmrHex("0064"))}), 0.5f},
        {vmrJoin({fqn("8E00", "C1"), vmrTriplet(0x5D, vmrHex("0064"))}), 0.0f},
    };
    for (const auto& c : scales)
    {
        // The font is reused, so the second case also shows that height and scale of the first are
        // cleared by the walk.
        decoder.MCF_Triplets(kMCFMandatory, kMCFOptional, (long)c.group.size(), fieldOf(c.group), &font);
        EXPECT_FLOAT_EQ(c.scale, font.getFontHorizontalScaleFactor());
    }
}

TEST_F(zorTripletParserTest, MapDataResourceGroups)
{
    vmrBytes external = fqn("DE00", "Arial Unicode");
    vmrBytes font = vmrTriplet(0x10, vmrJoin({vmrHex("00 41 0000 0000"), vmrHex(kTrueTypeOid)}));
    // The local name is a single signed byte: 85 is 133 - 256 = -123, kept as text.
    vmrBytes internal = vmrTriplet(0x02, vmrHex("BE00 85"));
    struct
    {
        const char* name;
        vmrBytes group;
        // Context 1 demands an internal name and context 0 does not; the second and third cases
        // have the same bytes and differ only in this.
        unsigned char context;
        int error;
        // The type byte of the X'02' that names the resource. The internal name X'BE' does not
        // count as one, so on its own it leaves 0 and brings error 9.
        unsigned char referenceType;
        const char* localName;
    } cases[] = {
        {"external, font class, internal: context 1", vmrJoin({external, font, internal}), 1, 0, 0xDE, "-123"},
        {"without the internal name: context 1", vmrJoin({external, font}), 1, 9, 0xDE, ""},
        {"without the internal name: context 0", vmrJoin({external, font}), 0, 0, 0xDE, ""},
        {"only a global name", fqn("8400", "R1"), 1, 0, 0x84, ""},
        {"other object data without classification", fqn("CE00", "OBJ1"), 1, 9, 0xCE, ""},
        {"no naming name", internal, 1, 9, 0, "-123"},
        {"X'4E' ends the walk unchecked", vmrJoin({vmrTriplet(0x4E, vmrHex("00 40 00000000 10000000 0002")), external}),
         1, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        _zor_MDRRepeatingGroup group;
        vmrConsoleCapture out;
        // The group is followed by one more byte of the field.
        zorStructuredField* f = fieldOf(vmrJoin({c.group, vmrHex("AA")}));
        zorException* e = vmrThrown(
            [&] { decoder.parseMDRRepeatingTriplets((unsigned short)c.group.size(), f, &group, c.context); });
        EXPECT_EQ(c.error, e != nullptr ? e->getErrorCode() : 0) << c.name;
        delete e;
        // Holds for errors and for the early end at X'4E' alike, so a caller can go on with the
        // next group.
        EXPECT_EQ(c.group.size(), f->getSFDataIndex()) << c.name;
        EXPECT_EQ(c.referenceType, group.referenceType) << c.name;
        EXPECT_STREQ(c.localName, group.localName) << c.name;
    }

    _zor_MDRRepeatingGroup group;
    // The identifier shares its first nine bytes with kTrueTypeOid and differs in the rest, where
    // that one has zeros.
    vmrBytes full = vmrJoin({external, vmrTriplet(0x10, vmrJoin({vmrHex("00 41 0000 0000"), vmrHex("06072B120004010133818283848586FF")})),
                             internal, vmrTriplet(0x20, vmrHex("0000 04B0")), vmrTriplet(0x50, vmrHex("7200 7208")),
                             vmrTriplet(0x8B, vmrHex("40 20 00F0 0078 2D00")), fqn("8500", "T1V10500")});
    decoder.parseMDRRepeatingTriplets((unsigned short)full.size(), fieldOf(full), &group, 1);
    // The later code page name X'85' goes to its own field and must not replace the reference
    // name.
    EXPECT_STREQ("Arial Unicode", group.referenceName);
    EXPECT_STREQ("06072B120004010133818283848586FF", group.objectIdentifier);
    // Recognised by the leading bytes; the differing tail is kept in the stored text but does not
    // affect the type.
    EXPECT_EQ(IOB_TRUETYPE, decoder.getIOBObjIdentifier());
    EXPECT_EQ(0x41, group.objectClass);
    EXPECT_EQ(0, group.gcsgid);
    EXPECT_EQ(1200, group.cpgid);
    EXPECT_EQ(0x7200, group.encodingSchemeCodePage);
    EXPECT_EQ(0x7208, group.encodingSchemeUserData);
    EXPECT_EQ(0x40, group.fontFlags);
    EXPECT_EQ(0x20, group.fontTechnology);
    // Stored as given, without the halving done for coded fonts; the rotation likewise stays 2D00
    // and is not turned into degrees.
    EXPECT_EQ(0xF0, group.verticalFontSize);
    EXPECT_EQ(0x78, group.horizontalScaleFactor);
    EXPECT_EQ(0x2D00, group.characterRotation);
    // No triplet of this group carries an encoding environment or identifier, so both keep 0.
    EXPECT_EQ(0, group.encodingEnvironment);
    EXPECT_EQ(0, group.encodingIdentifier);
    EXPECT_STREQ("T1V10500", group.codePageName);

    // A triplet running past its group, or a group cut short, is E052 with
    // the field left at the group's end.
    vmrBytes cut = vmrJoin({external, vmrHex("10 10 00")});
    // The last triplet claims 16 bytes and has 3. The two bytes behind the group are there to be
    // read by mistake if the limit were not kept.
    zorStructuredField* f = fieldOf(vmrJoin({cut, vmrHex("AA BB")}));
    EXPECT_EQ(52, vmrCodeOf(vmrThrown([&] { decoder.parseMDRRepeatingTriplets((unsigned short)cut.size(), f, &group, 1); })));
    EXPECT_EQ(cut.size(), f->getSFDataIndex());
}
