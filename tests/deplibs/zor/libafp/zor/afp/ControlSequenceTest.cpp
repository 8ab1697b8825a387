/*
 * Holds PTOCA control sequences, a presentation text field and its descriptor to exact byte
 * images. Sequences are built in code, written to a memory stream and compared as hex text, and
 * most expected images also give the length that evaluateLength must report. That link matters
 * because a field adds up these lengths before its chain is written. Later tests cover repeated
 * writes, the size limit of transparent data, the output level that silences some sequences, and a
 * complete chain inside its field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ControlSequence.h"
#include "PresentationText.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

class ControlSequenceTest : public afpWriterTest
{
protected:
    static std::string bytesOf(zor::Writable& w)
    {
        // A fresh stream for each call, so a second write of the same object can be compared
        // alone.
        afpMemoryOut out;
        w.write(&out.stream, 0, nullptr);
        return afpHexText(out.bytes());
    }
};

} // namespace

// Every sequence as written: the byte images a reader decodes.
TEST_F(ControlSequenceTest, ByteImagesOfTheSequences)
{
    struct Case
    {
        const char* name;
        // The caller owns what this returns; the loop below puts it straight into a unique_ptr.
        std::function<ControlSequence*()> make;
        // The first byte is the length and counts itself, the second is the function code. AMB of
        // 1440 is 04, D3, then 05 A0. STO packs nine bits of degrees and six of minutes: 450
        // degrees 75 minutes become 90 and 15, with no carry into the degrees, giving 2D 1E. SEC
        // writes RGB from the low byte up (0x336699 as 99 66 33) but CMYK from the high byte down.
        const char* hex;
    } cases[] = {
        {"AMB chained", [] { return new AMBControlSequence(1440); }, "04 D3 05 A0"},
        {"AMB unchained",
         [] {
             auto* s = new AMBControlSequence(1440);
             // Sequences start out chained; clearing the flag clears the lowest bit of the
             // function code, D3 to D2.
             s->setChain(false);
             return s;
         },
         "04 D2 05 A0"},
        {"AMI negative", [] { return new AMIControlSequence(-2); }, "04 C7 FF FE"},
        {"RMB", [] { return new RMBControlSequence(10); }, "04 D5 00 0A"},
        {"RMI", [] { return new RMIControlSequence(300); }, "04 C9 01 2C"},
        {"DBR takes the width first, writes the length first", [] { return new DBRControlSequence(3, 200); },
         "07 E7 00 C8 00 03 00"},
        {"DIR", [] { return new DIRControlSequence(5, 1000); }, "07 E5 03 E8 00 05 00"},
        {"SCFL", [] { return new SCFLControlSequence(7); }, "03 F1 07"},
        {"STO reduces degrees and minutes", [] { return new STOControlSequence(450, 75, 90, 0); },
         "06 F7 2D 1E 2D 00"},
        // Negative angles turn the other way round: -90 is 270, -1 is 359.
        {"STO of negative degrees", [] { return new STOControlSequence(-90, 0, -1, 0); }, "06 F7 87 00 B3 80"},
        {"STC without a colour", [] { return new STCControlSequence(); }, "04 75 FF 07"},
        {"SEC RGB", [] { return new SECControlSequence(SECControlSequence::CS_RGB, 0x336699); },
         "10 81 00 01 00 00 00 00 08 08 08 00 99 66 33 00"},
        {"SEC CMYK", [] { return new SECControlSequence(SECControlSequence::CS_CMYK, 0x11223344); },
         "10 81 00 04 00 00 00 00 08 08 08 08 11 22 33 44"},
        {"SEC highlight writes nothing", [] { return new SECControlSequence(SECControlSequence::CS_HIGHLIGHT, 1); },
         ""},
        {"SVI",
         [] {
             auto* s = new SVIControlSequence();
             s->setIncrement(0xFFFF);
             return s;
         },
         "04 C5 FF FF"},
        {"SIA",
         [] {
             auto* s = new SIAControlSequence();
             s->setAdjustment(12);
             s->setDirection(1);
             return s;
         },
         "05 C3 00 0C 01"},
        {"USC",
         [] {
             auto* s = new USCControlSequence();
             s->setUnderScore(1);
             return s;
         },
         "03 77 01"},
        {"OVS",
         [] {
             auto* s = new OVSControlSequence();
             s->setOverStrike(1);
             // The one-byte character is written as two bytes, 00 60.
             s->setOverStrikeCharacter(0x60);
             return s;
         },
         "05 73 01 00 60"},
        {"TRN of ten ASCII bytes, translated",
         [] {
             auto* s = new TRNControlSequence((const unsigned char*)"ABCDEFGHIJ", 10);
             s->setEBCDICTranslationEncoding(true);
             return s;
         },
         "0C DB C1 C2 C3 C4 C5 C6 C7 C8 C9 D1"},
        {"TRN marked EBCDIC is not translated again",
         [] {
             auto* s = new TRNControlSequence((const unsigned char*)"AB", 2);
             s->setEBCDICTranslationEncoding(true);
             // This mark wins over the translation switch, so 41 42 go out unchanged.
             s->setEBCDICData(true);
             return s;
         },
         "04 DB 41 42"},
        {"TRN without translation", [] { return new TRNControlSequence((const unsigned char*)"AB", 2); },
         "04 DB 41 42"},
        {"an empty PTXNOP", [] { return new PTXNOPControlSequence(); }, "02 F9"},
        {"a PTXNOP comment is EBCDIC", [] { return new PTXNOPControlSequence((const unsigned char*)"A", 1); },
         "03 F9 C1"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ControlSequence> s(c.make());
        // Hex text of n bytes has 3n - 1 characters, so the length check below gets 4 from the 11
        // characters of an AMB.
        EXPECT_EQ(afpHexOf(c.hex), bytesOf(*s)) << c.name;
        // The length a field counts is the length written.
        EXPECT_EQ(afpHexOf(c.hex).empty() ? 0u : (afpHexOf(c.hex).size() + 1) / 3, s->evaluateLength()) << c.name;
    }
}

// A comment written into two fields is the same EBCDIC text in both.
TEST_F(ControlSequenceTest, CommentWrittenTwiceIsTranslatedOnce)
{
    // Translating again on the second write would run C1 C2 through the ASCII table and change
    // them.
    PTXNOPControlSequence nop((const unsigned char*)"AB", 2);
    EXPECT_EQ(afpHexOf("04 F9 C1 C2"), bytesOf(nop));
    EXPECT_EQ(afpHexOf("04 F9 C1 C2"), bytesOf(nop));
}

TEST_F(ControlSequenceTest, TransparentDataHoldsAtMost253Bytes)
{
    // Two bytes more than fit: the length byte ends at 255 and also counts itself and the function
    // code, which leaves 253.
    std::string data(255, 'x');
    TRNControlSequence trn((const unsigned char*)data.data(), (unsigned)data.size());
    EXPECT_EQ(253, trn.getDataLength());
    EXPECT_EQ(0xFF, trn.evaluateLength());
    afpMemoryOut out;
    trn.write(&out.stream, 0, nullptr);
    ASSERT_EQ(255u, out.bytes().size());
    EXPECT_EQ(0xFF, out.bytes()[0]);
}

// At MO:DCA IS/2 colour (unless allowed), underscore and overstrike count 0
// bytes and write nothing, so the PTX length stays right.
TEST_F(ControlSequenceTest, IS2DropsColourUnderscoreAndOverstrike)
{
    setLevel(4);
    SECControlSequence sec(SECControlSequence::CS_RGB, 0x336699);
    USCControlSequence usc;
    OVSControlSequence ovs;
    EXPECT_EQ(0, sec.evaluateLength());
    EXPECT_EQ(0, usc.evaluateLength());
    EXPECT_EQ(0, ovs.evaluateLength());
    EXPECT_EQ("", bytesOf(sec));
    EXPECT_EQ("", bytesOf(usc));
    EXPECT_EQ("", bytesOf(ovs));
    // The same sec object now answers 16 instead of 0, so the profile is read at each call and not
    // kept from construction.
    zor::DataPool::getSingleton()->getOutputProfile()->setAllowFullRangeOfColorsForPTOCA(true);
    EXPECT_EQ(16, sec.evaluateLength());
    EXPECT_EQ(afpHexOf("10 81 00 01 00 00 00 00 08 08 08 00 99 66 33 00"), bytesOf(sec));
}

// A PTX: X'2BD3', the chain, and the unchained no-operation that ends it.
TEST_F(ControlSequenceTest, PresentationTextDataAndDescriptor)
{
    PresentationTextData ptx;
    afpMemoryOut none;
    // Without a chain the write reports -1 and puts out nothing, not even an introducer.
    EXPECT_EQ(-1, ptx.write(&none.stream, 0, nullptr));
    EXPECT_TRUE(none.bytes().empty());
    ptx.addControlSequence(new AMBControlSequence(1440));
    ptx.addControlSequence(new TRNControlSequence((const unsigned char*)"\xC1\xC2\xC3", 3));
    afpMemoryOut out;
    EXPECT_EQ(0, ptx.write(&out.stream, zor::WRITE_INTRODUCER, nullptr));
    // Length 15 is 21 bytes, not counting the 5A: 8 of field header, 2 for 2B D3, 4 for AMB, 5 for
    // TRN and 2 for the closing 02 F8.
    EXPECT_EQ(afpHexOf("5A 00 15 D3 EE 9B 00 00 00 2B D3 04 D3 05 A0 05 DB C1 C2 C3 02 F8"), afpHexText(out.bytes()));

    PresentationTextDescriptor ptd(0, 0, 2400, 2400, 20400, 26400);
    // The units 2400 take two bytes each (09 60), the extents three: 20400 is 00 4F B0 and 26400
    // is 00 67 20.
    EXPECT_EQ(afpHexOf("00 16 D3 B1 9B 00 00 00 00 00 09 60 09 60 00 4F B0 00 67 20 00 00"), bytesOf(ptd));
}
