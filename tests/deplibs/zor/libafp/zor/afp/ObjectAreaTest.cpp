/*
 * Compares the bytes of include fields, and of an object environment group with its area fields,
 * against hex written out in the tests. bytesOf writes one object to a memory stream and returns
 * its hex, without the X'5A' unless the flags ask for it. The group tests add descriptor, position
 * and mapping to one group and look at what its write produces, including the positions it has
 * brought into range.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "IncludeObject.h"
#include "ObjectArea.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

class ObjectAreaTest : public afpStreamTest
{
protected:
    static std::string bytesOf(zor::Writable& w, unsigned short flags = 0)
    {
        afpMemoryOut out;
        w.write(&out.stream, flags, nullptr);
        return afpHexText(out.bytes());
    }
};

const char* const OV1 = "D6 E5 F1 40 40 40 40 40"; // "OV1", blank-padded EBCDIC

} // namespace

// The include fields as written; offsets are signed three-byte numbers.
TEST_F(ObjectAreaTest, IncludeFields)
{
    // Offsets are two's complement: 300 is X'00012C' and -10 is X'FFFFF6'. Of the angles, 270
    // becomes X'8700', while 45 is no quarter turn and comes out as 0. Names are padded with
    // EBCDIC blanks or cut to eight bytes, and a null name gives eight blanks.
    struct Case
    {
        const char* name;
        // A function rather than an object, so that each include is created in its own turn of the
        // loop and freed at the end of it.
        std::function<IncludeObject*()> make;
        const char* hex;
    } cases[] = {
        {"overlay at 270 degrees", [] { return new IncludePageOverlay("OV1", 300, 0, 270); },
         "00 18 D3 AF D8 00 00 00 D6 E5 F1 40 40 40 40 40 00 01 2C 00 00 00 87 00"},
        {"overlay at a negative offset", [] { return new IncludePageOverlay("OV1", -10, 5, 45); },
         "00 18 D3 AF D8 00 00 00 D6 E5 F1 40 40 40 40 40 FF FF F6 00 00 05 00 00"},
        {"segment, name cut to eight", [] { return new IncludePageSegment("S1234567890", 1, -1); },
         "00 16 D3 AF 5F 00 00 00 E2 F1 F2 F3 F4 F5 F6 F7 00 00 01 FF FF FF"},
        {"a nameless segment", [] { return new IncludePageSegment(nullptr, 0, 0); },
         "00 16 D3 AF 5F 00 00 00 40 40 40 40 40 40 40 40 00 00 00 00 00 00"},
        // Units and sizes 0: only the classification and mapping triplets.
        {"object without units or size",
         [] {
             // The length X'3E' is 62: 35 bytes of fixed part, 24 of classification and 3 of
             // mapping. The content origin on X is left unset and written as 0; the one on Y is
             // -1, X'FFFFFF'.
             IncludeObject* o = new IncludeObject("OV1", 300, -10, 0);
             o->setObjectType(zor::afp::ObjectClassificationTriplet::OT_TIFF);
             o->setXOrientation(90);
             o->setYOrientation(45);
             o->setYOriginOfObjectContent(-1);
             o->setRefCoordinateSystem(1);
             return o;
         },
         "00 3E D3 AF C3 00 00 00 D6 E5 F1 40 40 40 40 40 00 92 00 01 2C FF FF F6 2D 00 00 00 00 00 00 FF FF FF 01"
         " 18 10 00 01 00 00 00 00 06 07 2B 12 00 04 01 01 0E 00 00 00 00 00 00 00 03 04 20"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IncludeObject> include(c.make());
        EXPECT_EQ(afpHexOf(c.hex), bytesOf(*include)) << c.name;
    }
    // With units and sizes set, two more triplets appear: 8 bytes of measurement units and 9 of
    // area size.
    IncludeObject sized("OV1", 0, 0, 0);
    sized.setObjectType(zor::afp::ObjectClassificationTriplet::OT_TIFF);
    sized.setXoaUnits(14400);
    sized.setYoaUnits(14400);
    sized.setSizeType(2);
    sized.setXoaSize(100);
    sized.setYoaSize(200);
    afpMemoryOut out;
    sized.write(&out.stream, 0, nullptr);
    EXPECT_EQ(35u + 24 + 8 + 9 + 3, out.bytes().size());
    // The length bytes count themselves, so without an X'5A' they equal the number of bytes
    // written.
    EXPECT_EQ(out.bytes().size(), (size_t)(out.bytes()[0] << 8 | out.bytes()[1]));
    EXPECT_EQ(100, sized.getXoaSize());
    EXPECT_EQ(200, sized.getYoaSize());
    // The type tells the include classes apart: 2 for an object, 1 for an overlay, 0 for a page
    // segment.
    EXPECT_EQ(2, sized.getType());
    EXPECT_EQ(1, IncludePageOverlay("OV1", 0, 0, 0).getType());
    EXPECT_EQ(0, IncludePageSegment("S1", 0, 0).getType());
    (void)OV1;
}

TEST_F(ObjectAreaTest, AreaFields)
{
    // The field is always 32 bytes here. X'17' is 23, the length of the group that follows the 8
    // header bytes and the position id.
    ObjectAreaPosition obp;
    obp.setObjectPositionId(1);
    obp.setXPos(100);
    obp.setYPos(200);
    obp.setYRot(90);
    obp.setYocRot(90);
    obp.setRefCSys(1);
    EXPECT_EQ(afpHexOf("00 20 D3 AC 6B 00 00 00 01 17 00 00 64 00 00 C8 00 00 2D 00 00 00 00 00 00 00 00 00 00 2D 00 01"),
              bytesOf(obp));
    // A rotation may also be given in coded form: 0x2D00 is kept as it is and not turned into
    // something else as degrees would be.
    ObjectAreaPosition negative;
    negative.setXPos(-100);
    negative.setXRot(0x2D00);
    EXPECT_EQ(afpHexOf("00 20 D3 AC 6B 00 00 00 00 17 FF FF 9C 00 00 00 2D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
              bytesOf(negative));

    // Length 13 is the header (8), a group length (2) and the mapping triplet (3). The group
    // length of 5 counts itself, and the X'5A' is not counted.
    MapImageObject mio(0x20);
    EXPECT_EQ(afpHexOf("5A 00 0D D3 AB FB 00 00 00 00 05 03 04 20"), bytesOf(mio, zor::WRITE_INTRODUCER));

    // Only RGB and CMYK add a colour here, 16 bytes on top of the 28; the other colour spaces
    // leave the descriptor as short as with no colour.
    struct
    {
        zor::afp::ColorSpecificationTriplet::ColorSpace space;
        size_t bytes;
    } colours[] = {{zor::afp::ColorSpecificationTriplet::CS_NONE, 28},
                   {zor::afp::ColorSpecificationTriplet::CS_RGB, 44},
                   {zor::afp::ColorSpecificationTriplet::CS_CMYK, 44},
                   {zor::afp::ColorSpecificationTriplet::CS_HIGHLIGHT, 28},
                   {zor::afp::ColorSpecificationTriplet::CS_STANDARD_OCA, 28}};
    for (const auto& c : colours)
    {
        ObjectAreaDescriptor obd(1, 0, 0, 14400, 14400, 2, 1000, 2000, 0x112233, c.space);
        afpMemoryOut out;
        obd.write(&out.stream, 0, nullptr);
        EXPECT_EQ(c.bytes, out.bytes().size()) << c.space;
        EXPECT_EQ(c.bytes, (size_t)(out.bytes()[0] << 8 | out.bytes()[1])) << c.space;
    }
    // The 28 bytes are the header (8) and three triplets of 3, 8 and 9 bytes: position id, units
    // of 14400 (X'3840') and the size 1000 by 2000.
    ObjectAreaDescriptor obd(1, 0, 0, 14400, 14400, 2, 1000, 2000, 0, zor::afp::ColorSpecificationTriplet::CS_NONE);
    EXPECT_EQ(afpHexOf("00 1C D3 A6 6B 00 00 00 03 43 01 08 4B 00 00 38 40 38 40 09 4C 02 00 03 E8 00 07 D0"),
              bytesOf(obd));
}

// At MO:DCA IS/2 positions keep to 0 up to 32,767 at 1,440 units per inch,
// each axis by its own units.
TEST_F(ObjectAreaTest, IS2KeepsPositionsInRangeOfEachAxis)
{
    afpSetComplianceLevel(4);
    ObjectEnvironmentGroup group;
    // The descriptor supplies the units the positions are measured in. X has 14400 per ten inches,
    // which is 1,440 per inch, so its limit stays 32767; Y has 2400, a sixth of that, so its limit
    // is 32767 / 6 = 5461.
    group.addObjectAreaDescriptor(1, 0, 0, 14400, 2400, 2, 100, 100, 0, zor::afp::ColorSpecificationTriplet::CS_NONE);
    group.addObjectAreaPosition(1, -100, 6000, 0, 90, 20000, 20000, 0, 90, 1);
    afpMemoryOut out;
    group.write(&out.stream, 0, nullptr);
    ObjectAreaPosition* obp = group.getObjectAreaPosition();
    // Values are moved to the nearest end of the range: -100 to 0, and both 6000 and 20000 on Y to
    // 5461. The content origin of 20000 on X is within 32767 and stays.
    EXPECT_EQ(0, obp->getXPos());
    EXPECT_EQ(5461, obp->getYPos());
    EXPECT_EQ(20000, obp->getXocPos());
    EXPECT_EQ(5461, obp->getYocPos());
    EXPECT_NE(std::string::npos,
              log.lines.find("Object Area Position(OBP) X axis origin value \"-100\" is not within valid "
                             "range(0-32767). Setting it to 0"));
    EXPECT_NE(std::string::npos, log.lines.find("Object Area Position(OBP) Y axis origin value \"6000\" is not within "
                                                "valid range(0-5461). Setting it to 5461"));
    // A value within range must not cause a message.
    EXPECT_EQ(std::string::npos, log.lines.find("X axis content origin"));
}

// BOG, the fields in the order added, EOG; no MIO for the option X'FF'.
TEST_F(ObjectAreaTest, EnvironmentGroupOrder)
{
    // Both options run through the same steps, so the mapping field is the only difference between
    // the two results.
    for (unsigned char option : {0x20, 0xFF})
    {
        ObjectEnvironmentGroup group;
        group.addObjectAreaDescriptor(1, 0, 0, 14400, 14400, 2, 100, 100, 0,
                                      zor::afp::ColorSpecificationTriplet::CS_NONE);
        group.addObjectAreaPosition(1, 10, 20, 0, 90, 0, 0, 0, 90, 1);
        group.addMapImageObject(option);
        StructuredField* descriptor = new StructuredField();
        descriptor->setData(vmrHex("00 08 D3 A6 FB 00 00 00").data(), 8); // a stand-in data descriptor
        group.addField(descriptor);
        afpMemoryOut out;
        EXPECT_EQ(0, group.write(&out.stream, zor::WRITE_INTRODUCER, nullptr));
        std::vector<std::pair<unsigned, unsigned>> meant = {
            {0xD3A8C7, 8}, {0xD3A66B, 28}, {0xD3AC6B, 32}, {0xD3ABFB, 13}, {0xD3A6FB, 8}, {0xD3A9C7, 8}};
        // Index 3 is the mapping field, X'D3ABFB'.
        if (option == 0xFF)
            meant.erase(meant.begin() + 3);
        EXPECT_EQ(meant, afpFieldsOf(out.bytes(), true)) << (int)option;
    }
}
