// Triplets of page-definition fields turned into writer-library triplets:
// which kinds come through, where the conversion stops, and the values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataStream.h"
#include "PageMapTriplets.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPTripletParser.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorBufferStream.h"
#include "zorSFIBlock.h"

namespace
{
using zor::afp::Triplet;

// Turns hand-made triplet bytes into a Begin Data Map field and checks what the triplet parser
// makes of them. The bytes reach the parser through the stream set up by the base fixture. A test
// then either has the whole field converted into a list by parse, or walks it with fetchFirst
// followed by fetchNext, which must be called in the order the triplets stand in the field. Either
// way the triplets belong to the test, which frees them. Besides the types and values, the tests
// check the warnings logged and the bytes a triplet writes back.
class zorAFPTripletParserTest : public vmrSharedStreamTest
{
protected:
    zorAFPTripletParser parser;

    // A Begin Data Map whose data is the given triplets, read by the parser.
    zorStructuredField* fieldOf(const vmrBytes& triplets)
    {
        feed(vmrField(0xA8CA, triplets));
        return parser.getSFIBlock();
    }

    // The types of the triplets parsed (the list and triplets freed).
    std::vector<int> typesOf(const vmrBytes& triplets)
    {
        std::vector<int> types;
        // The unique_ptr frees the list with its nodes but not the triplets they point to, so the
        // loop below deletes those one by one. Nothing may look at a node's triplet after its
        // delete.
        std::unique_ptr<zor::DLinkedList<Triplet>> list(parser.parse(fieldOf(triplets)));
        // A null list and an empty one both come out as an empty vector, so the cases expecting no
        // types accept either.
        if (list == nullptr)
            return types;
        for (zor::DNode<Triplet>* n = list->getFirst(); n != nullptr; n = n->getNextNode())
        {
            types.push_back(n->getInfo()->getType());
            delete n->getInfo();
        }
        return types;
    }
};

// The two bytes before the name are the name's type, X'8E', and a zero byte. The name fills 8
// bytes with trailing blanks, which the parser drops: it is read back as "X0GT10".
const vmrBytes fqn = vmrTriplet(0x02, vmrJoin({vmrHex("8E 00"), vmrEbcdic("X0GT10  ")}));
const vmrBytes rli = vmrTriplet(0x24, vmrHex("05 01"));
const vmrBytes color = vmrTriplet(0x4E, vmrHex("00 01 00 00 08 08 08 00 FF 00 00"));
// Data of 17 bytes: object type, 8-byte name, offsets X'0064' and X'FFCE', orientation X'005A' and
// two reserved bytes. With the length and id bytes that makes 19.
const vmrBytes roi = vmrTriplet(0x6C, vmrJoin({vmrHex("DF"), vmrEbcdic("O1OVL   "), vmrHex("0064 FFCE 005A 0000")}));

TEST_F(zorAFPTripletParserTest, ConversionStopsAtTheFirstTripletNotConverted)
{
    // The parser ends at a triplet it does not convert instead of skipping it. With FQN, colour
    // and RLI only 0x02 is expected, although an RLI alone converts well. A triplet too short for
    // its kind ends the list in the same way: the cut PCC hides the complete RLI behind it.
    struct
    {
        const char* what;
        vmrBytes triplets;
        std::vector<int> types;
    } cases[] = {
        {"FQN and RLI", vmrJoin({fqn, rli}), {0x02, 0x24}},
        {"a comment first", vmrJoin({vmrTriplet(0x65, vmrEbcdic("HI")), fqn}), {}},
        {"colour between", vmrJoin({fqn, color, rli}), {0x02}},
        {"an id never defined", vmrJoin({rli, vmrTriplet(0x99, vmrHex("00")), fqn}), {0x24}},
        // The 19-byte ROI carries two reserved bytes after the orientation:
        // the triplet after it is still found.
        {"ROI of 19 bytes, then RLI", vmrJoin({roi, rli}), {0x6C, 0x24}},
        {"every kind converted",
         vmrJoin({vmrTriplet(0x22, vmrHex("30 00000102")), vmrTriplet(0x46, vmrHex("01 05")),
                  vmrTriplet(0x47, vmrHex("FF")), vmrTriplet(0x7C, vmrHex("0001 00 02 80")),
                  vmrTriplet(0x7F, vmrHex("00002D00 000A 0014 001E 0028"))}),
         {0x22, 0x46, 0x47, 0x7C, 0x7F}},
        {"a short ROI gives none", vmrTriplet(0x6C, vmrHex("DF C1C2")), {}},
        {"a short PCC gives none", vmrJoin({vmrTriplet(0x7C, vmrHex("0001 00")), rli}), {}},
        {"a short MD gives none", vmrTriplet(0x7F, vmrHex("00002D00 000A")), {}},
        {"a length byte of 1", vmrHex("01 24 05 01"), {}},
        // Cut to the 3 bytes left: the RLI is read from them.
        {"a length past the field", vmrHex("20 24 05 01"), {0x24}},
        {"a length byte of 0", vmrHex("00 24 05 01"), {0x24}},
        {"no data", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.types, typesOf(c.triplets));
    }
}

TEST_F(zorAFPTripletParserTest, ColorSpecificationIsLeftUnread)
{
    zorStructuredField* field = fieldOf(vmrJoin({fqn, color}));
    // Fetched only to move the field past the name, so that the next fetch meets the colour
    // triplet.
    delete parser.fetchFirst(field);
    long before = field->getAvailableBytes();
    EXPECT_EQ(nullptr, parser.fetchNext(field));
    // The colour triplet has 13 bytes, so its 11 data bytes are still unread and the field stands
    // in the middle of the triplet. A null from fetchNext therefore ends the walk; it is not a
    // point to go on from.
    EXPECT_EQ(before - 2, field->getAvailableBytes()); // only length and id
}

TEST_F(zorAFPTripletParserTest, ValuesComeThroughAsRead)
{
    zorStructuredField* field =
        fieldOf(vmrJoin({fqn, vmrTriplet(0x24, vmrHex("05 00")), vmrTriplet(0x46, vmrHex("02")), roi,
                         vmrTriplet(0x7C, vmrHex("0007 00 03 80")), vmrTriplet(0x7F, vmrHex("00002D00 000A 0014 001E 0028")),
                         vmrTriplet(0x47, vmrHex("FF"))}));
    std::unique_ptr<Triplet> t(parser.fetchFirst(field));
    // The cast pointer only borrows from t. The next reset deletes the triplet, so the checks on
    // each one must come before the following fetch.
    auto* name = dynamic_cast<zor::afp::FQNTriplet*>(t.get());
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(0x8E, name->getFQNType());
    EXPECT_STREQ("X0GT10", name->getName());
    EXPECT_TRUE(name->isEBCDICTranslationEncoding());

    // An illegal local id is kept.
    t.reset(parser.fetchNext(field));
    auto* local = dynamic_cast<zor::afp::RLITriplet*>(t.get());
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(5, local->getResourceType());
    EXPECT_EQ(0, local->getLocalId());

    // Without a level byte the level is 0.
    t.reset(parser.fetchNext(field));
    auto* overlay = dynamic_cast<zor::afp::POCPTriplet*>(t.get());
    ASSERT_NE(nullptr, overlay);
    EXPECT_EQ(zor::afp::POCPTriplet::OVERLAY_REDACTION, overlay->getOverlayType());
    EXPECT_EQ(0, overlay->getLevel());

    t.reset(parser.fetchNext(field));
    auto* include = dynamic_cast<zor::afp::ROITriplet*>(t.get());
    ASSERT_NE(nullptr, include);
    EXPECT_EQ(0xDF, include->getObjectType());
    EXPECT_STREQ("O1OVL", include->getObjectName());
    EXPECT_EQ(100, include->getRelativeIAxisOffset());
    // Offsets are signed 16-bit values: X'FFCE' is 65486, and less 65536 gives -50.
    EXPECT_EQ(-50, include->getRelativeBAxisOffset());
    EXPECT_EQ(90, include->getObjectOrientation());

    t.reset(parser.fetchNext(field));
    auto* count = dynamic_cast<zor::afp::PCCTriplet*>(t.get());
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(7, count->getPageNumber());
    EXPECT_EQ(zor::afp::PCCTriplet::CC_RESET, count->getCountControl());
    EXPECT_EQ(0x80, count->getCountFlags());

    t.reset(parser.fetchNext(field));
    auto* margins = dynamic_cast<zor::afp::MDTriplet*>(t.get());
    ASSERT_NE(nullptr, margins);
    // The orientation takes four bytes, X'00002D00', and the four margins two bytes each: X'000A'
    // is 10, X'0028' is 40.
    EXPECT_EQ(0x2D00UL, margins->getTextOrientation());
    EXPECT_EQ(10, margins->getLeftMargin());
    EXPECT_EQ(20, margins->getTopMargin());
    EXPECT_EQ(30, margins->getRightMargin());
    EXPECT_EQ(40, margins->getBottomMargin());

    t.reset(parser.fetchNext(field));
    auto* usage = dynamic_cast<zor::afp::RUATriplet*>(t.get());
    ASSERT_NE(nullptr, usage);
    EXPECT_EQ(zor::afp::RUATriplet::FREQUENCY_HIGH, usage->getFrequency());
    // The end of the data gives null, just as a triplet that is not converted does, so the caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(nullptr, parser.fetchNext(field));
}

TEST_F(zorAFPTripletParserTest, WarningsGoToTheLog)
{
    std::string log = vmrOpenLog(path("run.log"), "2,");
    // The illegal local id 0 draws a warning, yet the triplet stays in the list. The two kinds
    // below are warned about as well, and their results do not matter here.
    EXPECT_EQ(std::vector<int>{0x24}, typesOf(vmrTriplet(0x24, vmrHex("05 00"))));
    typesOf(vmrTriplet(0x65, vmrEbcdic("HI")));
    typesOf(vmrTriplet(0xA0, vmrHex("00")));
    // The log is closed before the file is read, so that what was written to it is in the file by
    // then.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Warning! Illegal value: 0x0 for Resource local ID")) << text;
    EXPECT_NE(std::string::npos, text.find("Warning! Triplet 0x65 (101) is not handled")) << text;
    EXPECT_NE(std::string::npos, text.find("Warning! Invalid triplet to process Id=0xA0 (160)")) << text;
}

// A triplet read and written back gives the same bytes.
TEST_F(zorAFPTripletParserTest, TripletsReadAreWrittenBackUnchanged)
{
    std::vector<vmrBytes> triplets = {vmrTriplet(0x7C, vmrHex("0007 00 03 80")),
                                      vmrTriplet(0x7F, vmrHex("00002D00 000A 0014 001E 0028")),
                                      vmrTriplet(0x46, vmrHex("01 05")), vmrTriplet(0x47, vmrHex("FF")),
                                      // A name is written back padded with X'00'.
                                      vmrTriplet(0x6C, vmrJoin({vmrHex("5F"), vmrEbcdic("S1SEG"),
                                                                vmrHex("000000 0064 FFCE 005A 0000")}))};
    for (const vmrBytes& bytes : triplets)
    {
        // Byte 0 of a triplet is its length and byte 1 its id, so the trace names the kind that
        // failed.
        SCOPED_TRACE(bytes[1]);
        std::unique_ptr<Triplet> t(parser.fetchFirst(fieldOf(bytes)));
        ASSERT_NE(nullptr, t);
        zorBufferStream* out = new zorBufferStream(16L);
        zor::DataStream stream(out);
        // The first byte written is the triplet's length, so the length is worked out before the
        // write.
        t->evaluateLength();
        EXPECT_EQ(0, t->write(&stream, 0, nullptr));
        EXPECT_EQ(bytes, vmrBytes(out->getData(), out->getData() + out->getDataLen()));
    }
}

} // namespace
