/*
 * Checks the bytes that begin and end structured fields write, against one table of hex rows. Each
 * row pairs a compliance level and a factory with the expected bytes and return value. The first
 * test writes every row twice, with and without the introducer; the last puts all rows into two
 * streams and has separate readers find the same fields again. A test between them covers triplets
 * added by the caller. The level sits in a process-wide singleton, so both loops set it before
 * they create and write a field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "BeginEnd.h"
#include "FontColorTriplets.h"
#include "ObjectTriplets.h"
#include "Triplet.h"
#include "afpWriterTest.h"
#include "vmrAfpWalk.h"
#include "vmrTestSupport.h"

namespace {

using namespace zor::afp;

// make is a factory rather than a ready object, so every pass starts from a new field with no
// triplets left from an earlier write. The caller owns the result.
struct Case
{
    const char* what;
    int level;
    std::function<StructuredField*()> make;
    // Leaves out the introducer. The first two bytes are the length, which counts itself: 00 18
    // for 24 bytes.
    const char* hex;
    // The rows with -2 still expect a complete 16-byte field, so this result does not mean that
    // nothing was written.
    int result;
};

// Zeros are passed on as they are, and the field decides: with all three zero, Begin Document
// still writes its triplet as FF FF 00 00, while Begin Document Environment Group writes none.
template <class T> StructuredField* coded(const char* name, unsigned short gcsgid, unsigned short cpgid, unsigned short ccsid)
{
    T* field = new T(name);
    field->setGCSGID(gcsgid);
    field->setCPGID(cpgid);
    field->setCCSID(ccsid);
    return field;
}


// Names are padded with X'40' or cut to eight bytes. Begin Document also keeps a twelve-character
// name whole in a 16-byte triplet: 24 + 16 = 40, X'28'. A CCSID of 1208 ends the triplet in 00 00
// 04 B8, code page 500 in FF FF 01 F4.
const Case cases[] = {
    {"Begin Document, level 2", 2, [] { return coded<BeginDocument>("DOC1", 0, 0, 0); },
     "00 18 D3 A8 A8 00 00 00 C4 D6 C3 F1 40 40 40 40 00 00 06 01 FF FF 00 00", 0},
    {"Begin Document, level 4", 4, [] { return coded<BeginDocument>("DOC1", 0, 0, 0); },
     "00 1D D3 A8 A8 00 00 00 C4 D6 C3 F1 40 40 40 40 00 00 06 01 FF FF 00 00 05 18 01 0C 00", 0},
    {"Begin Document, long name", 3, [] { return coded<BeginDocument>("ABCDEFGHIJKL", 0, 500, 0); },
     "00 28 D3 A8 A8 00 00 00 C1 C2 C3 C4 C5 C6 C7 C8 00 00 06 01 FF FF 01 F4"
     " 10 02 01 00 C1 C2 C3 C4 C5 C6 C7 C8 C9 D1 D2 D3", 0},
    {"Begin Document, no name", 2, [] { return coded<BeginDocument>(nullptr, 1, 2, 0); },
     "00 18 D3 A8 A8 00 00 00 40 40 40 40 40 40 40 40 00 00 06 01 00 01 00 02", 0},
    {"Begin Document Environment Group", 2, [] { return coded<BeginDocumentEnvironmentGroup>("ENV", 0, 0, 1208); },
     "00 16 D3 A8 C4 00 00 00 C5 D5 E5 40 40 40 40 40 06 01 00 00 04 B8", 0},
    {"Begin Document Environment Group, no triplet", 2,
     [] { return coded<BeginDocumentEnvironmentGroup>("ENV", 0, 0, 0); },
     "00 10 D3 A8 C4 00 00 00 C5 D5 E5 40 40 40 40 40", -2},
    {"Begin Form Map, no triplet", 2, [] { return coded<BeginFormMap>(nullptr, 0, 0, 0); },
     "00 10 D3 A8 CD 00 00 00 40 40 40 40 40 40 40 40", -2},
    {"Begin Medium Map", 2, [] { return coded<BeginMediumMap>("MEDIUMMAPX", 0, 500, 0); },
     "00 16 D3 A8 CC 00 00 00 D4 C5 C4 C9 E4 D4 D4 C1 06 01 FF FF 01 F4", 0},
    {"Begin Resource, page segment", 2, [] { return new BeginResource("S1", 0xFB); },
     "00 1C D3 A8 CE 00 00 00 E2 F1 40 40 40 40 40 40 00 00 0A 21 FB 00 00 00 00 00 00 00", 0},
    {"Begin Object Environment Group", 2, [] { return new BeginObjectEnvironmentGroup(); },
     "00 08 D3 A8 C7 00 00 00", 0},
    {"End Object Environment Group", 2, [] { return new EndObjectEnvironmentGroup(); }, "00 08 D3 A9 C7 00 00 00", 0},
    {"Begin Page Group, long name", 2, [] { return new BeginPageGroup("GROUPNAME123"); },
     "00 10 D3 A8 AD 00 00 00 C7 D9 D6 E4 D7 D5 C1 D4", 0},
    {"End Page Group", 2, [] { return new EndPageGroup("G"); }, "00 10 D3 A9 AD 00 00 00 C7 40 40 40 40 40 40 40", 0},
    {"Begin Page Segment", 2, [] { return new BeginPageSegment("S1"); },
     "00 10 D3 A8 5F 00 00 00 E2 F1 40 40 40 40 40 40", 0},
    {"End Page Segment", 2, [] { return new EndPageSegment(); }, "00 10 D3 A9 5F 00 00 00 40 40 40 40 40 40 40 40", 0},
    {"End Resource", 2, [] { return new EndResource("S1"); }, "00 10 D3 A9 CE 00 00 00 E2 F1 40 40 40 40 40 40", 0},
    {"Begin Resource Group", 2, [] { return new BeginResourceGroup(); },
     "00 10 D3 A8 C6 00 00 00 40 40 40 40 40 40 40 40", 0},
    {"End Resource Group", 2, [] { return new EndResourceGroup("RG"); },
     "00 10 D3 A9 C6 00 00 00 D9 C7 40 40 40 40 40 40", 0},
    {"End Form Map, no name", 2, [] { return new EndFormMap(); }, "00 08 D3 A9 CD 00 00 00", 0},
    {"End Form Map", 2, [] { return new EndFormMap("F1"); }, "00 10 D3 A9 CD 00 00 00 C6 F1 40 40 40 40 40 40", 0},
    {"End Medium Map, no name", 2, [] { return new EndMediumMap(); }, "00 08 D3 A9 CC 00 00 00", 0},
    {"End Medium Map", 2, [] { return new EndMediumMap("M1"); }, "00 10 D3 A9 CC 00 00 00 D4 F1 40 40 40 40 40 40", 0},
};

class BeginEndTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zor::finalizeLibrary();
    }
    void TearDown() override
    {
        zor::finalizeLibrary();
        vmrTempDirTest::TearDown();
    }
    // The level stays set until the next call, across rows.
    static void setLevel(int level)
    {
        zor::DataPool::getSingleton()->getOutputProfile()->setActiveComplianceLevel(
            (zor::OutputProfile::eComplianceLevel)level);
    }
};

TEST_F(BeginEndTest, EachFieldWritesItsBytesWithAndWithoutTheIntroducer)
{
    for (const Case& c : cases)
    {
        for (unsigned short flags : {0, 1})
        {
            setLevel(c.level);
            std::unique_ptr<StructuredField> field(c.make());
            afpMemoryOut out;
            EXPECT_EQ(c.result, field->write(&out.stream, flags, nullptr)) << c.what;
            // A copy, because out.bytes() is needed whole for the comparison with the second
            // write.
            vmrBytes written = out.bytes();
            // Drops the introducer, which the table's hex lacks. Erasing at begin() of an empty
            // vector would be undefined.
            if (flags != 0 && !written.empty())
                written.erase(written.begin());
            EXPECT_EQ(afpHexOf(c.hex), afpHexText(written)) << c.what;
            // flags doubles as the expected count of introducers.
            EXPECT_EQ(flags, out.introducers()) << c.what;
            // A second write gives the same field: its own triplets are attached once.
            afpMemoryOut again;
            field->write(&again.stream, flags, nullptr);
            EXPECT_EQ(out.bytes(), again.bytes()) << c.what;
            // A null stream gives -1 even for the rows whose usual result is -2.
            EXPECT_EQ(-1, field->write(nullptr, flags, nullptr)) << c.what;
        }
    }
}

TEST_F(BeginEndTest, CallersTripletsFollowTheFieldsWhichCarryTriplets)
{
    BeginMediumMap map("M");
    map.addTriplet(new MediumOrientationTriplet(MediumOrientationTriplet::LANDSCAPE));
    BeginPageGroup group("G");
    // Accepted but not written: write still returns 0 and the length stays X'10', whereas the
    // medium map grows by three bytes to X'13'.
    group.addTriplet(new FQNTriplet(0x0D, "NOT WRITTEN"));
    afpMemoryOut out;
    EXPECT_EQ(0, map.write(&out.stream, 0, nullptr));
    EXPECT_EQ(0, group.write(&out.stream, 0, nullptr));
    EXPECT_EQ(afpHexOf("00 13 D3 A8 CC 00 00 00 D4 40 40 40 40 40 40 40 03 68 01"
                       " 00 10 D3 A8 AD 00 00 00 C7 40 40 40 40 40 40 40"),
              afpHexText(out.bytes()));
}

// The fields read back, field for field, with the core's reader and with
// FOP's parser; without the introducer no X'5A' is written at all.
TEST_F(BeginEndTest, IndependentReadersWalkTheWrittenStreams)
{
    std::vector<vmrWalkedField> meant;
    afpMemoryOut with, without;
    for (const Case& c : cases)
    {
        setLevel(c.level);
        std::unique_ptr<StructuredField> field(c.make());
        // One object serves both streams, which relies on a repeated write giving the same field.
        field->write(&with.stream, 1, nullptr);
        field->write(&without.stream, 0, nullptr);
        vmrBytes bytes = vmrHex(c.hex);
        // Identifier first, then length: 00 18 D3 A8 A8 becomes {0xD3A8A8, 24}.
        meant.push_back({(unsigned)(bytes[2] << 16 | bytes[3] << 8 | bytes[4]), (unsigned)(bytes[0] << 8 | bytes[1])});
    }
    EXPECT_EQ((long)meant.size(), with.introducers());
    EXPECT_EQ(0, without.introducers());

    std::vector<vmrWalk> fop = vmrWalkWithFop({with.bytes()}, dir);
    EXPECT_EQ("", fop[0].error);
    EXPECT_EQ(meant, fop[0].fields);
    // The core's reader must find the same fields whether or not introducers separate them.
    for (const vmrBytes& stream : {with.bytes(), without.bytes()})
    {
        vmrWalk core = vmrWalkWithReader(stream);
        EXPECT_EQ("", core.error);
        EXPECT_EQ(meant, core.fields);
    }
}

} // namespace
