// Form definitions: the medium maps they pool, the document environment
// group's medium values and page offset, and the medium modifications.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "vmrSharedStreamTest.h"
#include "zorBufferStream.h"
#include "zorFormDefParser.h"
#include "zorGlobalRes.h"
#include "zorLinkedList.h"
#include "zorMappedRes.h"
#include "zorMediumMap.h"
#include "zorModcaParser.h"

using ::testing::HasSubstr;

namespace {

// Builds one field whose data starts with the name in EBCDIC, followed by any further bytes. The
// name is not padded here, so callers pass it already blank-filled to eight characters, as in "M1
// ".
vmrBytes named(unsigned int id, const char* name, const vmrBytes& more = {})
{
    return vmrField(id, vmrJoin({vmrEbcdic(name), more}));
}

// Neither the begin nor the end field carries a name, so a form definition built here gets its
// name from elsewhere.
vmrBytes formDef(const vmrBytes& inside)
{
    return vmrJoin({vmrField(0xA8CD), inside, vmrField(0xA9CD)});
}

// The same name goes into the begin and the end field, with the map's own fields between them.
vmrBytes mediumMap(const char* name, const vmrBytes& inside = {})
{
    return vmrJoin({named(0xA8CC, name), inside, named(0xA9CC, name)});
}

class FormDefParserTest : public vmrSharedStreamTest
{
protected:
    zorFormDefParser* parser() { return zorGlobalDSPool::getSingleton()->getFormDefParser(); }
    // Looks a map up by its name without the padding blanks. The cast gives null both when nothing
    // is found and when the entry is of another type, so callers assert before they use the
    // result.
    zorMediumMap* pooled(const char* name)
    {
        return dynamic_cast<zorMediumMap*>(
            zorGlobalDSPool::getSingleton()->getGlobalRes()->get(name, zorRes::RES_MEDIUMMAP));
    }
    // The form definition as read inline from the shared stream.
    std::unique_ptr<zorRes> parse(const vmrBytes& fields)
    {
        // The shared stream has to be filled first, since the parse call is given only a name and
        // the level SPOOL_LEVEL. The caller owns the result.
        feed(fields);
        return std::unique_ptr<zorRes>(parser()->parse("F1", zorResParser::SPOOL_LEVEL, nullptr));
    }
};

TEST_F(FormDefParserTest, SampleFormDefinition)
{
    // With PROCESS_LEVEL the definition comes from a resource file, so path and extension must be
    // set before the parse.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setResourcePath(VMR_TEST_DATA_DIR "/afp/");
    ini->setFormDefExtension("afp");
    // The AFP parser takes the shared stream over; it goes with the parser.
    zorModcaParser* modca = zorGlobalDSPool::getSingleton()->getModcaParser();
    // Clearing the fixture's pointer leaves the parser as the one owner, and deleteInstance at the
    // end of the test releases both.
    shared = nullptr;
    const std::string log = vmrOpenLog(path("f.log"), "2");
    std::unique_ptr<zorRes> res(parser()->parse("F1SAMPLE", zorResParser::PROCESS_LEVEL, nullptr));
    // The log is closed before it is read back, so that buffered lines have reached the file.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    ASSERT_NE(nullptr, dynamic_cast<zorFORMDEF*>(res.get()));
    for (const char* name : {"NOPAR", "BIN2", "BIN3", "DUPNOR", "NUP2"}) {
        SCOPED_TRACE(name);
        zorMediumMap* map = pooled(name);
        ASSERT_NE(nullptr, map);
        EXPECT_STREQ("F1SAMPLE", map->getFormdefName());
        EXPECT_EQ(2400, map->getXmUnits());
    }
    EXPECT_STREQ("NOPAR", modca->getActiveMedMapName());
    EXPECT_EQ(2, pooled("DUPNOR")->getMediumModificationList()->getCount());
    EXPECT_THAT(vmrReadFile(log), HasSubstr("Medium Units per unit base for X axis: 2400"));
    zorGlobalDSPool::getSingleton()->deleteInstance(zorGlobalDSPool::DS_MODCAPARSER);
}

TEST_F(FormDefParserTest, EnvironmentGroupValuesAndPagePositions)
{
    std::unique_ptr<zorRes> res = parse(formDef(vmrJoin({
        vmrField(0xA8C4),
        vmrField(0xA688, vmrHex("00 00 3840 3840 002FD0 003DE0 00")), // 14400 per ten inches, 12240 x 15840
        vmrField(0xACAF, vmrHex("00 0000 00 0000")),
        // An overlay mapped before any medium map goes to every medium map.
        vmrField(0xB1DF, vmrJoin({vmrHex("0C000000 05 00 0000"), vmrEbcdic("O1OVL   ")})),
        vmrField(0xA9C4),
        mediumMap("M1      ", vmrJoin({vmrField(0xACAF, vmrHex("00 0064 00 00C8")),
                                       vmrField(0xA688, vmrHex("01 01 0960 0960 000100 000200 00"))})),
        mediumMap("M2      "),
        mediumMap("M3      ", vmrField(0xB1AF, vmrHex("01 0A 000010 000020 2D00 01 0A 000030 000040 0000 00"))),
    })));
    ASSERT_NE(nullptr, res);
    // M1 has brought its own descriptor by now, yet the parser still gives the group's values:
    // 0x3840 is 14400, 0x2FD0 is 12240 and 0x3DE0 is 15840.
    EXPECT_EQ(14400, parser()->getXmUnits());
    EXPECT_EQ(12240, parser()->getXmSize());
    EXPECT_EQ(15840, parser()->getYmSize());
    // Starting at -1 shows that the zeros below are really written by the call. They are the
    // group's offset, which M1's 100 and 200 must not replace.
    int x = -1, y = -1;
    parser()->getPageOffset(x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    zorMediumMap* m1 = pooled("M1");
    zorMediumMap* m2 = pooled("M2");
    zorMediumMap* m3 = pooled("M3");
    ASSERT_TRUE(m1 && m2 && m3);
    // Its own Medium Descriptor for M1 only.
    EXPECT_EQ(2400, m1->getXmUnits());
    EXPECT_EQ(1, m1->getXmBase());
    EXPECT_EQ(14400, m2->getXmUnits());
    EXPECT_EQ(12240, m2->getXmSize());
    // A medium map without Page Position takes the last one read.
    EXPECT_EQ(100, m2->getPageOffsetX());
    EXPECT_EQ(200, m2->getPageOffsetY());
    zorLinkedList<zorPagePosition>* positions = m3->getPagePositionList();
    ASSERT_NE(nullptr, positions);
    ASSERT_EQ(2, positions->getCount());
    // Each repeating group is ten bytes, counted by its leading 0A: 000010 is the X origin 16 and
    // 2D00 is an orientation of 90 degrees. No byte of the group holds 255, so that is the value
    // for a control id left out.
    zorPagePosition* first = positions->getFirst()->getInfo();
    EXPECT_EQ(16, first->getXOrigin());
    EXPECT_EQ(90, first->getPageOrientation());
    EXPECT_EQ(0, first->getPageFlags());
    EXPECT_EQ(255, first->getPageModificationControlId());
    // With several positions in the list, the map's own offset is that of the last group, not the
    // first group's 0x10 and 0x20.
    EXPECT_EQ(0x30, m3->getPageOffsetX());
    EXPECT_EQ(0x40, m3->getPageOffsetY());
    for (zorMediumMap* map : {m1, m2, m3}) {
        ASSERT_NE(nullptr, map->getMediumOverlayList());
        EXPECT_EQ(5, map->getMediumOverlayList()->getFirst()->getInfo()->getLocalID());
    }
}

TEST_F(FormDefParserTest, MediumModificationKeywords)
{
    // The keywords are pairs of a keyword byte and a parameter byte: F4 sets the duplex value and
    // F2 adds one overlay. In "F402 F205" that gives duplex 2 and one overlay. Nine F2 pairs stop
    // at a count of eight.
    struct Case {
        const char* name;
        const char* keywords;
        int duplex;
        int overlays;
        const char* printed;
    };
    const Case cases[] = {
        {"duplex and overlay", "F402 F205", 2, 1, nullptr},
        {"ninth overlay", "F401 F201 F202 F203 F204 F205 F206 F207 F208 F209", 1, 8,
         "Medium Overlay exceeds the maximum limit \n"},
        // An unknown keyword goes with its parameter; the pair after it is read.
        {"unknown keyword", "77F4 F403", 3, 0, "Warning! Unexpected Keyword 0x77 \n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eight characters and the terminating zero: "MM" and the number left-justified in six
        // places. The number differs for each case, so a lookup cannot return the map of an
        // earlier one.
        char name[9];
        std::snprintf(name, sizeof name, "MM%-6d", n++);
        std::unique_ptr<zorRes> res = parse(
            formDef(mediumMap(name, vmrField(0xA788, vmrJoin({vmrHex("01FF"), vmrHex(c.keywords)})))));
        ASSERT_NE(nullptr, res);
        std::string bare(name);
        // "MM0     " becomes "MM0", the form the pool is asked for. The padding guarantees a blank
        // to find; without one, erase would throw.
        bare.erase(bare.find(' '));
        zorMediumMap* map = pooled(bare.c_str());
        ASSERT_NE(nullptr, map);
        ASSERT_NE(nullptr, map->getMediumModificationList());
        zorMediumModifications* mm = map->getMediumModificationList()->getFirst()->getInfo();
        EXPECT_EQ(c.duplex, mm->getDuplexControl());
        EXPECT_EQ(c.overlays, mm->getOverlayCount());
        // A null text means that no message is checked, and it must not reach HasSubstr, which
        // builds a string from it.
        if (c.printed != nullptr)
            EXPECT_THAT(console.text(), HasSubstr(c.printed));
    }
}

TEST_F(FormDefParserTest, CallersStreamAndCutShortDefinition)
{
    // The shared stream gets only a begin field, so S1 can be found later only if the caller's
    // stream was read.
    feed(vmrField(0xA8CD));
    // The current stream is a static member shared by the parsers. It is remembered here to check
    // that parsing another stream puts it back.
    zorIOStream* before = zorParser::pmIOStream;
    std::vector<unsigned char> bytes = formDef(mediumMap("S1      "));
    zorBufferStream stream(bytes.data(), static_cast<long>(bytes.size()), true);
    std::unique_ptr<zorRes> res(parser()->parse(&stream, zorResParser::PROCESS_LEVEL, nullptr));
    EXPECT_EQ(before, zorParser::pmIOStream);
    ASSERT_NE(nullptr, res);
    // As the begin field has no name and none was passed, the result is named after the stream.
    EXPECT_STREQ(stream.getName(), res->getName());
    EXPECT_NE(nullptr, pooled("S1"));

    // The data stops inside medium map S2, with neither end field present, so the parse must give
    // null.
    std::vector<unsigned char> cut = vmrJoin({vmrField(0xA8CD), named(0xA8CC, "S2      ")});
    zorBufferStream cutStream(cut.data(), static_cast<long>(cut.size()), true);
    EXPECT_EQ(nullptr, parser()->parse(&cutStream, zorResParser::PROCESS_LEVEL, nullptr));
    // The previous stream has to be restored on the failing path too.
    EXPECT_EQ(before, zorParser::pmIOStream);
}

} // namespace
