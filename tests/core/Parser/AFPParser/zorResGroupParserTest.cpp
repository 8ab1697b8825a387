// Inline resource groups: resources registered in the pool under the
// group's names, the private cache folder of a run and its file names.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorMappedRes.h"
#include "zorResGroupParser.h"
#include "zorImageObject.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorSFIBlock.h"

namespace
{
// Runs the resource group parser over a sample file and over small groups built in memory, then
// checks what reached the resource pool and the cache folder on disk. For a built group the bytes
// go onto the shared stream, a block is taken from the parser, and parsing carries on from that
// block; the result is then looked up by name in the pool. The ini, the pool and the shared parser
// hang on one singleton, so an ini setting has to be made before the parse it is meant for.
class zorResGroupParserTest : public vmrSharedStreamTest
{
protected:
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // Set before a test asks for a parser, so that the run works below the test's own
        // directory.
        ini()->setTempPath((std::string(dir) + "/").c_str());
        // The document parser's stream (which it deletes) is the one to restore.
        zorGlobalDSPool::getSingleton()->getModcaParser();
        shared = zorParser::pmIOStream;
    }
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    zorResOverlay* overlay(const char* name)
    {
        // The lookup needs both name and type. The cast gives null for a missing resource as well
        // as for one of another class, so callers assert on the pointer before using it.
        zorRes* r = zorGlobalDSPool::getSingleton()->getGlobalRes()->getResource(name, zorRes::RES_OVERLAY, nullptr);
        return dynamic_cast<zorResOverlay*>(r);
    }
    // Parses the group of the bytes with the given parser.
    void parseGroup(zorResGroupParser* parser, const vmrBytes& group)
    {
        // The bytes have to be on the stream before the parser is asked for its block in the next
        // statement.
        feed(group);
        parser->parse(parser->getSFIBlock());
    }
    static vmrBytes overlayFields(const char* name)
    {
        // The smallest overlay: a begin and an end field with the same name and nothing between
        // them.
        return vmrJoin({vmrField(0xA8DF, vmrEbcdic(name)), vmrField(0xA9DF, vmrEbcdic(name))});
    }
    static bool exists(const std::string& path)
    {
        struct stat st;
        // lstat does not follow links, so a symbolic link counts as existing even when its target
        // is gone.
        return lstat(path.c_str(), &st) == 0;
    }
};
} // namespace

TEST_F(zorResGroupParserTest, GroupOverlayRegisteredAndCached)
{
    std::string file = std::string(VMR_TEST_DATA_DIR) + "/afp/cs.afp";
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parser->parse(file.c_str());
    zorResOverlay* o = overlay("O100C00M");
    ASSERT_NE(nullptr, o);
    EXPECT_TRUE(o->isFound());
    ASSERT_NE(nullptr, o->getMappedResList());
    ASSERT_EQ(4, o->getMappedResList()->getCount());
    // The mapped resources must come in the order of their local ids, 1 to 4.
    int id = 1;
    for (zorNode<zorMappedRes>* n = o->getMappedResList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        EXPECT_EQ(id++, n->getInfo()->getLocalID());
    EXPECT_EQ(300, o->getResolution());
    EXPECT_EQ(791, o->getWidth());
    EXPECT_EQ(1299, o->getHeight());

    ASSERT_NE(nullptr, parser->getResCachePath());
    std::string cached = vmrReadFile(std::string(parser->getResCachePath()) + "/O100C00M.oly");
    std::string input = vmrReadFile(file);
    ASSERT_GE(input.size(), 0x18Fu);
    // The cache holds the overlay byte for byte: offsets 0x26 up to but not including 0x18F, which
    // is 399 - 38 = 361 bytes, without the group's wrapping around it.
    EXPECT_EQ(input.substr(0x26, 0x18F - 0x26), cached);
    EXPECT_STREQ((std::string(parser->getResCachePath()) + "/O100C00M.oly").c_str(), o->getPhysicalName());
}

TEST_F(zorResGroupParserTest, NoCacheWhenResourceGroupIsZero)
{
    // With "0" the overlay still has to reach the pool; only the cache folder is left out, which
    // shows as a null path.
    ini()->setResourceGroup("0");
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parseGroup(parser, vmrJoin({vmrField(0xA8C6), overlayFields("OVLB    "), vmrField(0xA9C6)}));
    EXPECT_NE(nullptr, overlay("OVLB"));
    EXPECT_EQ(nullptr, parser->getResCachePath());
}

TEST_F(zorResGroupParserTest, WrapperNameWinsOverBeginName)
{
    // The wrapper holds an eight-byte name, two more bytes and a triplet whose first data byte
    // gives the resource type. It says OVLA while the overlay inside says OVLB, so the test can
    // tell which name was taken.
    vmrBytes brs = vmrField(0xA8CE, vmrJoin({vmrEbcdic("OVLA    "), vmrHex("0000"),
                                             vmrTriplet(0x21, vmrHex("FC 00000000000000"))}));
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parseGroup(parser, vmrJoin({vmrField(0xA8C6), brs, overlayFields("OVLB    "),
                                vmrField(0xA9CE, vmrEbcdic("OVLA    ")), vmrField(0xA9C6)}));
    EXPECT_NE(nullptr, overlay("OVLA"));
    EXPECT_TRUE(exists(std::string(parser->getResCachePath()) + "/OVLA.oly"));
}

TEST_F(zorResGroupParserTest, CacheFileNamesStayInTheFolder)
{
    // "../../x" in EBCDIC.
    vmrBytes name = vmrHex("4B4B614B4B61A740");
    // The eighth byte of the name is a blank used as padding, and it must not show up in the file
    // name.
    vmrBytes brs = vmrField(0xA8CE, vmrJoin({name, vmrHex("0000"), vmrTriplet(0x21, vmrHex("FC 00000000000000"))}));
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parseGroup(parser, vmrJoin({vmrField(0xA8C6), brs, overlayFields("OVLB    "), vmrField(0xA9CE, name),
                                vmrField(0xA9C6)}));
    ASSERT_NE(nullptr, parser->getResCachePath());
    // Dots and slashes each turn into a percent sign and two hex digits, so "../" becomes
    // "%2E%2E%2F" and can no longer act as a path step.
    EXPECT_TRUE(exists(std::string(parser->getResCachePath()) + "/%2E%2E%2F%2E%2E%2Fx.oly"));
    EXPECT_FALSE(exists(path("x.oly")));
    EXPECT_EQ("A%2Fb", zorResGroupParser::cacheFileName("A/b"));
    // If the slash were merely replaced by an underscore, these two resources would share one
    // cache file and the later would overwrite the earlier.
    EXPECT_NE(zorResGroupParser::cacheFileName("A/b"), zorResGroupParser::cacheFileName("A_b"));
    EXPECT_EQ("@#$-_9z", zorResGroupParser::cacheFileName("@#$-_9z"));
}

TEST_F(zorResGroupParserTest, RunsOfTheSameSecondKeepTheirOwnCache)
{
    // On the heap, so that it can be deleted while the second parser is still alive.
    zorResGroupParser* first = new zorResGroupParser();
    zorResGroupParser second;
    vmrBytes group = vmrJoin({vmrField(0xA8C6), overlayFields("OVLB    "), vmrField(0xA9C6)});
    parseGroup(first, group);
    parseGroup(&second, group);
    ASSERT_NE(nullptr, first->getResCachePath());
    ASSERT_NE(nullptr, second.getResCachePath());
    // Copied, because the name is needed after the parser that returned it has been deleted.
    std::string firstFolder = first->getResCachePath();
    EXPECT_NE(firstFolder, second.getResCachePath());
    delete first; // the end of the first run removes only its own folder
    EXPECT_FALSE(exists(firstFolder));
    EXPECT_TRUE(exists(std::string(second.getResCachePath()) + "/OVLB.oly"));
}

TEST_F(zorResGroupParserTest, BarCodeResourceIgnoredWithWarnings)
{
    vmrBytes brs = vmrField(0xA8CE, vmrJoin({vmrEbcdic("BC1     "), vmrHex("0000"),
                                             vmrTriplet(0x21, vmrHex("05 00000000000000"))}));
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parseGroup(parser, vmrJoin({vmrField(0xA8C6), brs, vmrField(0xA8EB), vmrField(0xA6EB), vmrField(0xA9EB),
                                vmrField(0xA9CE), vmrField(0xA9C6)}));
    std::string text = console.text();
    for (const char* id : {"0xa8eb", "0xa6eb", "0xa9eb"})
        EXPECT_NE(std::string::npos, text.find(std::string("Warning! Ignoring SF TYPE ID : ") + id)) << id;
}

TEST_F(zorResGroupParserTest, OverlaySegmentOffsetsAreSigned)
{
    vmrBytes ips = vmrField(0xAF5F, vmrJoin({vmrEbcdic("S1      "), vmrHex("FFFFF6 000020")}));
    // By the signed rule FFFFFF would be -1. It marks an offset that is not given, so it has to be
    // told apart from a real one; the x position expected further down is 65535.
    vmrBytes unset = vmrField(0xAF5F, vmrJoin({vmrEbcdic("S2      "), vmrHex("FFFFFF FFFFFF")}));
    zorResGroupParser* parser = zorGlobalDSPool::getSingleton()->getResGroupParser();
    parseGroup(parser, vmrJoin({vmrField(0xA8C6), vmrField(0xA8DF, vmrEbcdic("OVLB    ")), ips, unset,
                                vmrField(0xA9DF), vmrField(0xA9C6)}));
    zorResOverlay* o = overlay("OVLB");
    ASSERT_NE(nullptr, o);
    ASSERT_NE(nullptr, o->getInclResList());
    ASSERT_EQ(2, o->getInclResList()->getCount());
    zorIncludedRes* first = o->getInclResList()->getFirst()->getInfo();
    // Three-byte two's complement: FFFFF6 is 0x1000000 - 10, hence -10, while 000020 stays 32.
    EXPECT_FLOAT_EQ(-10, first->getIncludePos().x);
    EXPECT_FLOAT_EQ(32, first->getIncludePos().y);
    // Offsets not given, and no text position to take instead.
    EXPECT_FLOAT_EQ(65535, o->getInclResList()->getLast()->getInfo()->getIncludePos().x);
}

TEST_F(zorResGroupParserTest, ImageResourcePooledAsObjectContainer)
{
    // The sample's group lacks its end field.
    std::string file = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/expected_resource.afp");
    parseGroup(zorGlobalDSPool::getSingleton()->getResGroupParser(),
               vmrJoin({vmrBytes(file.begin(), file.end()), vmrField(0xA9C6)}));
    // The image is pooled under the container type, so a search has to use that type; the image
    // itself is the container's first object.
    zorRes* res =
        zorGlobalDSPool::getSingleton()->getGlobalRes()->getResource("XFEATHER", zorRes::RES_OBJECTCONTAINER, nullptr);
    auto* container = dynamic_cast<zorResObjectContainer*>(res);
    ASSERT_NE(nullptr, container);
    EXPECT_TRUE(container->isFound());
    auto* image = dynamic_cast<zorImageObject*>(container->getFirstObject());
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("IMG00001", image->getImgName());
    EXPECT_EQ(21255u, image->getImageDataLength());
    EXPECT_FALSE(image->isInline());
}
