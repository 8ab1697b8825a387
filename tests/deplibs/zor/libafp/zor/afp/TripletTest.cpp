/*
 * Runs one table of triplets through the same checks: the bytes written, the evaluated length, the
 * result, the type and a repeated write. Each row holds a factory rather than an object, because
 * the compliance level has to be set before the triplet is made and measured. Two further tests
 * cover what the table cannot show: a stream that refuses its bytes, and the state a triplet is
 * left in after a write.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FontColorTriplets.h"
#include "ObjectTriplets.h"
#include "Triplet.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

struct Case
{
    const char* what;
    // Compliance level active while the triplet is made and written; the same font descriptor
    // gives different bytes at different levels.
    int level;
    std::function<Triplet*()> make;
    // An empty text also means an evaluated length of 0 and a write result of -1.
    const char* hex; // what is written; empty: nothing
    int type;        // getType
};

std::string repeat(const char* hex, int n)
{
    // Every copy starts with a blank, so the result can be appended directly to a head such as "FE
    // 02 07 00".
    std::string out;
    for (int i = 0; i < n; i++)
        out += std::string(" ") + hex;
    return out;
}

// These strings have to stand above the table: its rows keep their c_str() pointers, and objects
// in one source file are initialised from top to bottom. The name of 300 characters is cut to 250,
// so the length byte is 4 + 250 = 254, X'FE'.
const std::string fqn250 = "FE 02 07 00" + repeat("81", 250);
const std::string oc12 = "18 10 00 01 00 00 00 00 06 07 2B 12 00 04 01 01 19" + repeat("00", 7);
const std::string fds12pt = "14 1F 07 05 00 F0 00 00 80" + repeat("00", 10) + " 60";
// Differs from the level 4 text in one byte only, 81 instead of 80.
const std::string fds12ptLevel2 = "14 1F 07 05 00 F0 00 00 81" + repeat("00", 10) + " 60";
// 61 bytes, X'3D'. Names are filled up with zeros, not with EBCDIC blanks, and the null second
// argument leaves zeros too.
const std::string ooi = "3D 64 01 C8 D6 E2 E3 00 00 00 00" + repeat("00", 6) + " C4 E2 F1" + repeat("00", 41);

// The Map Coded Font's descriptor of a 12-point font, weight 7, italic.
FDSTriplet* fontDescriptor()
{
    // The size 240 is written as 00 F0. The caller owns the new triplet.
    FDSTriplet* fds = new FDSTriplet(240, 0, true, false, false, false, false, false, FDSTriplet::WEIGHT_BOLD,
                                     FDSTriplet::WIDTH_MEDIUM);
    fds->setOutlineFont(true);
    fds->setTransForm(true);
    return fds;
}

// Some rows pin down choices that are easy to break. A CGCSGID without its first value writes FF
// FF there, but with a CCSID it writes 00 00. Both IS2 identifiers write 0C, and an IS type
// outside the known ones becomes 00. RGB 0x336699 goes out lowest byte first, 99 66 33, while CMYK
// 0x11223344 goes out highest byte first. A highlight colour and an unclassified object write
// nothing. The byte-flags font descriptor has 9 bytes at level 3 and 20 at level 4.
const Case cases[] = {
    {"CGCSGID GCSGID/CPGID", 2, [] { return new CGCSGIDTriplet(500, 37, 0); }, "06 01 01 F4 00 25", 1},
    {"CGCSGID CCSID", 2, [] { return new CGCSGIDTriplet(0, 0, 1208); }, "06 01 00 00 04 B8", 1},
    {"CGCSGID CPGID only", 2, [] { return new CGCSGIDTriplet(0, 37, 0); }, "06 01 FF FF 00 25", 1},
    {"FQN of 300 characters", 2, [] { return new FQNTriplet(0x07, std::string(300, 'a').c_str()); }, fqn250.c_str(), 2},
    {"FQN without name", 2, [] { return new FQNTriplet(0x8E, nullptr); }, "04 02 8E 00", 2},
    {"FQN untranslated", 2,
     [] {
         FQNTriplet* t = new FQNTriplet(0x0B, "ab");
         // Without translation the name stays in ASCII, 61 62; the AV row shows the same letters
         // in EBCDIC, 81 82.
         t->setEBCDICTranslationEncoding(false);
         return t;
     },
     "06 02 0B 00 61 62", 2},
    {"FQN of an unknown type", 2, [] { return new FQNTriplet(0x55, "A"); }, "05 02 55 00 C1", 2},
    {"IS 1 1", 2, [] { return new ISTriplet(ISTriplet::IS_TYPE_PRESENTATION, ISTriplet::IS_ID_IS2); }, "05 18 01 0C 00", 24},
    {"IS 1 2", 2, [] { return new ISTriplet(ISTriplet::IS_TYPE_PRESENTATION, ISTriplet::IS_ID_IS2_ALSO); }, "05 18 01 0C 00", 24},
    {"IS 1 0", 2, [] { return new ISTriplet(ISTriplet::IS_TYPE_PRESENTATION, ISTriplet::IS_ID_IS1); }, "05 18 01 09 00", 24},
    {"IS 2 0", 2, [] { return new ISTriplet((ISTriplet::ISType)2, ISTriplet::IS_ID_IS1); }, "05 18 00 09 00", 24},
    {"IS unset", 2, [] { return new ISTriplet(); }, "05 18 00 00 00", 24},
    {"AV", 2, [] { return new AVTriplet("ab"); }, "06 36 00 00 81 82", 54},
    {"RLI coded font", 2, [] { return new RLITriplet(5, 3); }, "04 24 05 03", 36},
    {"ERLI 258", 2,
     [] {
         ERLITriplet* t = new ERLITriplet();
         t->setLocalId(258);
         return t;
     },
     "07 22 30 00 00 01 02", 34},
    {"ERLI past 32 bits", 2,
     [] {
         // Only the low 32 bits reach the output: 0x100000102 gives 00 00 01 02, as 258 does in
         // the row before. Where unsigned long has 32 bits, the cast already cuts the value.
         ERLITriplet* t = new ERLITriplet();
         t->setLocalId((unsigned long)0x100000102ULL);
         return t;
     },
     "07 22 30 00 00 01 02", 34},
    {"MEU", 2, [] { return new MeasurementUnitsTriplet(0, 0, 14400, 14400); }, "08 4B 00 00 38 40 38 40", 75},
    {"OAS", 2, [] { return new ObjectAreaSizeTriplet(2, 1700, 2200); }, "09 4C 02 00 06 A4 00 08 98", 76},
    {"DP", 2, [] { return new DescriptorPositionTriplet(1); }, "03 43 01", 67},
    {"MO", 2, [] { return new MappingOptionTriplet(0x30); }, "03 04 30", 4},
    {"OC PDF page", 2, [] { return new ObjectClassificationTriplet(ObjectClassificationTriplet::OT_PDF_PAGE); }, oc12.c_str(), 16},
    {"OC unclassified", 2, [] { return new ObjectClassificationTriplet(); }, "", 16},
    {"MOT", 2, [] { return new MediumOrientationTriplet(MediumOrientationTriplet::LANDSCAPE); }, "03 68 01", 104},
    {"ROT overlay", 2, [] { return new ROTTriplet(0xFC); }, "0A 21 FC 00 00 00 00 00 00 00", 33},
    {"FDS 12 points level 4", 4, fontDescriptor, fds12pt.c_str(), 31},
    {"FDS 12 points level 2", 2, fontDescriptor, fds12ptLevel2.c_str(), 31},
    {"FDS short form", 3,
     [] { return new FDSTriplet(240, 120, 0x80, FDSTriplet::WEIGHT_LIGHT, FDSTriplet::WIDTH_CONDENSED); },
     "09 1F 03 03 00 F0 00 78 80", 31},
    {"FDS byte flags level 4", 4,
     [] { return new FDSTriplet(240, 120, 0x80, FDSTriplet::WEIGHT_LIGHT, FDSTriplet::WIDTH_CONDENSED); },
     "14 1F 03 03 00 F0 00 78 80 00 00 00 00 00 00 00 00 00 00 00", 31},
    {"FDS italic level 3", 3,
     [] {
         return new FDSTriplet(100, 0, true, false, false, false, false, false, FDSTriplet::WEIGHT_MEDIUM,
                               FDSTriplet::WIDTH_MEDIUM);
     },
     "09 1F 05 05 00 64 00 00 80", 31},
    {"CS RGB", 2, [] { return new ColorSpecificationTriplet(ColorSpecificationTriplet::CS_RGB, 0x336699); },
     "10 4E 00 01 00 00 00 00 08 08 08 00 99 66 33 00", 78},
    {"CS CMYK", 2, [] { return new ColorSpecificationTriplet(ColorSpecificationTriplet::CS_CMYK, 0x11223344); },
     "10 4E 00 04 00 00 00 00 08 08 08 08 11 22 33 44", 78},
    {"CS highlight", 2, [] { return new ColorSpecificationTriplet(ColorSpecificationTriplet::CS_HIGHLIGHT, 1); }, "", 78},
    {"EFT", 2, [] { return new EFTTriplet(0x1234); }, "04 6D 12 34", 152},
    {"RMT", 2, [] { return new RMTTriplet(RMTTriplet::RES_CLASS_PRIVATE); }, "06 63 01 00 00 80", 148},
    {"FRMT", 2, [] { return new FRMTTriplet(1, 0x40, 0x0506, 123, 14, 30, 0, 0); },
     "15 63 02 00 00 00 01 40 05 06 00 00 7B 00 0E 00 1E 00 00 00 00", 132},
    {"LDTS of time 0", 2,
     [] {
         // The time is passed by pointer, so 0 is a real time here and differs from a null
         // pointer.
         long zero = 0;
         return new LDTSTriplet(&zero, LDTSTriplet::TS_CREATION);
     },
     "11 62 00 40 00 00 00 00 00 00 00 00 00 00 00 00 00", 151},
    {"OOI", 2, [] { return new OOITriplet("HOST", nullptr, "DS1", OOITriplet::FQ_SYSTEM_MEDIA_DATASET); }, ooi.c_str(), 150},
};

class TripletTest : public afpWriterTest
{
};

TEST_F(TripletTest, EachTripletWritesItsBytes)
{
    for (const Case& c : cases)
    {
        // The level stays set from row to row, so each row sets its own before its triplet is
        // made.
        setLevel(c.level);
        std::unique_ptr<Triplet> triplet(c.make());
        afpMemoryOut out;
        // An unsigned char is enough because a triplet states its length in one byte; the longest
        // row has 254.
        unsigned char length = triplet->evaluateLength();
        int result = triplet->write(&out.stream, 1, nullptr); // never an X'5A'
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes())) << c.what;
        EXPECT_EQ(out.bytes().size(), (size_t)length) << c.what;
        EXPECT_EQ(out.bytes().empty() ? -1 : 0, result) << c.what;
        EXPECT_EQ(c.type, triplet->getType()) << c.what;
        // Written again: the same bytes (nothing left patched).
        afpMemoryOut again;
        // The result is not compared here, since rows that write nothing return -1 again; equal
        // bytes are what counts.
        triplet->write(&again.stream, 0, nullptr);
        EXPECT_EQ(out.bytes(), again.bytes()) << c.what;
        EXPECT_EQ(-1, triplet->write(nullptr, 0, nullptr)) << c.what;
    }
}

TEST_F(TripletTest, TheFontDescriptorReportsARefusedWrite)
{
    // A stream without a core refuses every byte.
    zor::DataStream refusing;
    std::unique_ptr<FDSTriplet> fds(fontDescriptor());
    // The length is evaluated first, as in the table test, so that the refusing stream is what
    // makes the write fail.
    fds->evaluateLength();
    EXPECT_EQ(-1, fds->write(&refusing, 0, nullptr));
}

TEST_F(TripletTest, ACGCSGIDWithoutGCSGIDKeepsEveryCharacterForLaterWrites)
{
    CGCSGIDTriplet triplet(0, 37, 0);
    afpMemoryOut out;
    triplet.write(&out.stream, 0, nullptr);
    // The constructor was given 0, yet after a write the triplet itself holds X'FFFF', so later
    // writes start from that value.
    EXPECT_EQ(0xFFFF, triplet.getGCSGID());
}

} // namespace
