// One page read by the page parser: includes recorded in field order,
// Include Object offsets and checks, objects without reader counted, the
// script's page call, the end of the input inside a page.

#include <gtest/gtest.h>

#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIOStream.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorIni.h"
#include "zorModcaParser.h"
#include "zorPageParser.h"
#include "zorPtocaPage.h"
#include "zorReferenceObjectList.h"
#include "zorSFIBlock.h"
#include "zorSFMethodsFactory.h"

namespace
{
// Stands in for a script and counts how often the page parser calls it. The counter is public so
// that a test can compare it after each page.
class CountingScript : public zorSFMethodsFactory
{
public:
    int pages = 0;

protected:
    int runInitializePage(zorPtocaPage*) override
    {
        ++pages;
        return 0;
    }
};

// Fixture that reads one page from memory at a time. readPage() wraps the given fields in a begin
// and an end field, opens the stream over them and makes it the one the parsers share; the test
// then owns the page and deletes it. As the shared stream pointer is static, it has to be put back
// after each test.
class zorPageParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIOStream in;
    // A member, not a local of readPage(), so that the memory given to the stream is still there
    // after the call returns.
    vmrBytes bytes;

    zorIOStream* shared = nullptr; // the document parser's, which it deletes

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // Called for its effect: the stream pointer saved on the next line has to be the document
        // parser's own.
        zorGlobalDSPool::getSingleton()->getModcaParser();
        shared = zorParser::pmIOStream;
    }
    void TearDown() override
    {
        // The static pointer must not keep the address of in, which goes away with the fixture,
        // and the document parser must find its own stream again.
        zorParser::pmIOStream = shared;
        vmrTempDirTest::TearDown();
    }

    // Reads BPG, the fields and EPG; the page (the caller's) or the
    // exception that ended it.
    zorPtocaPage* readPage(const vmrBytes& fields, zorException** error = nullptr, bool withEnd = true)
    {
        bytes = vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), fields});
        // Leaving the end field out makes the input stop inside the page.
        if (withEnd)
            bytes = vmrJoin({bytes, vmrField(0xA9AF)});
        // Opened anew on each call, so a test may read several pages one after the other.
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
        zorPageParser* parser = zorGlobalDSPool::getSingleton()->getPageParser();
        zorPtocaPage* page = nullptr;
        // getSFIBlock() takes the begin field off the stream and readPage() goes on from there. If
        // it throws, page keeps its null, so callers see either a page or an exception.
        zorException* e = vmrThrown([&] { page = parser->readPage(parser->getSFIBlock()); });
        // A caller that passes error gets the exception, or null, and has to delete it. Without
        // error it is dropped here and the null page is the only sign of failure.
        if (error != nullptr)
            *error = e;
        else
            delete e;
        return page;
    }

    // Include Object field: an 8-byte name, a reserved byte, the object type, and the two 3-byte
    // offsets from area. The fixed part sets the rotations to 0 and 90 degrees (X'2D00' = 90 *
    // 128), leaves the content offsets unset (X'FFFFFF') and ends with the reference system.
    static vmrBytes includeObject(const char* area, unsigned char type, const vmrBytes& triplets)
    {
        return vmrField(0xAFC3, vmrJoin({vmrEbcdic("OBJ1    "), vmrHex("00"), {type}, vmrHex(area),
                                         vmrHex("0000 2D00 FFFFFF FFFFFF 01"), triplets}));
    }
};
} // namespace

TEST_F(zorPageParserTest, IncludesKeepTheirPlaceAmongTheObjects)
{
    // The overlay sits at X'000064' = 100 and X'FFFFF6' = -10 and has a rotation; the segment
    // field below has offsets only.
    vmrBytes ipo = vmrField(0xAFD8, vmrJoin({vmrEbcdic("O1      "), vmrHex("000064 FFFFF6 0000")}));
    vmrBytes ips = vmrField(0xAF5F, vmrJoin({vmrEbcdic("S1      "), vmrHex("000010 000020")}));
    zorPtocaPage* page = readPage(vmrJoin({ipo, ips}));
    ASSERT_NE(nullptr, page);
    zorLinkedList<zorIncludedRes>* includes = page->getInclResList();
    ASSERT_NE(nullptr, includes);
    // Checked before getFirst() and getLast() are followed, which would need a node to point to.
    ASSERT_EQ(2, includes->getCount());
    zorIncludedRes* overlay = includes->getFirst()->getInfo();
    zorIncludedRes* segment = includes->getLast()->getInfo();
    EXPECT_STREQ("O1", overlay->getResName());
    EXPECT_EQ(zorRes::RES_OVERLAY, overlay->getResType());
    EXPECT_FLOAT_EQ(100, overlay->getIncludePos().x);
    EXPECT_FLOAT_EQ(-10, overlay->getIncludePos().y);
    EXPECT_EQ(zorRes::RES_PAGESEGMENT, segment->getResType());
    // One reference object per include, in field order.
    zorLinkedList<zorGraphicObject>* objects = page->getObjectList();
    ASSERT_NE(nullptr, objects);
    ASSERT_EQ(2, objects->getCount());
    // The pointers themselves are compared: the page's object list holds the very reference object
    // of the include, so a change to one is seen through the other.
    EXPECT_EQ(overlay->getMediaReferenceObject(), objects->getFirst()->getInfo());
    EXPECT_EQ(segment->getMediaReferenceObject(), objects->getLast()->getInfo());
    EXPECT_NE(nullptr, dynamic_cast<zorReferenceObjectList*>(objects->getFirst()->getInfo()));
    EXPECT_TRUE(page->isIncludedResListBounded());
    delete page;
}

TEST_F(zorPageParserTest, IncludeObjectOffsetsAreSigned)
{
    // X'FFFFF6' read without its sign would be 16777206; as a 3-byte two's complement number it is
    // -10. Type X'5F' is a page segment.
    zorPtocaPage* page = readPage(includeObject("FFFFF6 000020", 0x5F, {}));
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->getInclResList());
    zorIncludedRes* include = page->getInclResList()->getFirst()->getInfo();
    EXPECT_FLOAT_EQ(-10, include->getIncludePos().x);
    EXPECT_FLOAT_EQ(32, include->getIncludePos().y);
    // Y comes from the X'2D00' that includeObject() writes into the field.
    EXPECT_EQ(90, include->getYOrientation());
    delete page;
}

// An illegal object area rotation (logged) leaves the include upright: X
// at 0, Y a right angle from X, never the field's bits as degrees.
TEST_F(zorPageParserTest, IllegalIncludeRotationsStandUpright)
{
    // Legal codes are degrees times 128: X'5A00' is 180 and X'8700' is 270. X has to be settled
    // before Y, since an illegal Y is derived from it: 180 gives 270. The last case has two legal
    // codes and passes through unchanged.
    struct Case {
        const char* rotations;
        unsigned short x, y;
    } cases[] = {{"FFFF 2D00", 0, 90}, {"5A00 FFFF", 180, 270}, {"FFFF 1234", 0, 90}, {"8700 0000", 270, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotations);
        // Built by hand because includeObject() fixes both rotations.
        vmrBytes iob = vmrField(0xAFC3, vmrJoin({vmrEbcdic("OBJ1    "), vmrHex("00 5F 000000 000000"),
                                                 vmrHex(c.rotations), vmrHex("FFFFFF FFFFFF 01")}));
        zorPtocaPage* page = readPage(iob);
        ASSERT_NE(nullptr, page);
        ASSERT_NE(nullptr, page->getInclResList());
        zorIncludedRes* include = page->getInclResList()->getFirst()->getInfo();
        EXPECT_EQ(c.x, include->getXOrientation());
        EXPECT_EQ(c.y, include->getYOrientation());
        delete page;
    }
}

TEST_F(zorPageParserTest, OtherObjectDataWithoutClassificationFails)
{
    zorException* e = nullptr;
    // Type X'92' is other object data, which needs a classification to tell what it is. The field
    // does carry a triplet, a character set id of X'01F4' = 500, so the parser has to look for the
    // right kind and not just for any.
    vmrBytes iob = includeObject("000000 000000", 0x92, vmrTriplet(0x01, vmrHex("0000 01F4")));
    // The empty environment group in front moves the failing field away from the start of the
    // page: 17 + 9 + 9 = 35 = X'23', the offset the message must name.
    EXPECT_EQ(nullptr, readPage(vmrJoin({vmrField(0xA8C9), vmrField(0xA9C9), iob}), &e));
    // The offset of the IOB: BPG (17 bytes with its X'5A'), BAG and EAG (9 each).
    EXPECT_EQ("E009: Missing Mandatory Triplet. (at 0x23)", vmrMessageOf(e));
}

TEST_F(zorPageParserTest, IncludedGraphicsCountedAsUnsupported)
{
    // X'BB' includes a graphics object and X'EB' a bar code object. The last three fields are an
    // image object with a descriptor and no image data.
    zorPtocaPage* page = readPage(vmrJoin({includeObject("000000 000000", 0xBB, {}),
                                           includeObject("000000 000000", 0xEB, {}),
                                           vmrField(0xA8FB), vmrField(0xA6FB), vmrField(0xA9FB)}));
    ASSERT_NE(nullptr, page);
    // Null and not an empty list, so code that walks the includes has to test the pointer first.
    EXPECT_EQ(nullptr, page->getInclResList());
    EXPECT_EQ(2u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
    std::string text = console.text();
    EXPECT_NE(std::string::npos, text.find("graphics (GOCA)"));
    EXPECT_NE(std::string::npos, text.find("bar code (BCOCA)"));
    // The IOCA object between them is read into an image of the page.
    EXPECT_EQ(std::string::npos, text.find("image (IOCA)"));
    ASSERT_NE(nullptr, page->getObjectList());
    // The image is the first object although two includes come before it in the input, so the
    // dropped includes leave no placeholder in the list.
    EXPECT_EQ(GOT_IMAGE, page->getObjectList()->getFirst()->getInfo()->getType());
    delete page;
}

TEST_F(zorPageParserTest, ScriptCalledOncePerPage)
{
    CountingScript script;
    // The parser is the pool's shared one, so what is set on it outlasts this test's local
    // variables.
    zorPageParser* parser = zorGlobalDSPool::getSingleton()->getPageParser();
    parser->setSFMethodsFactory(&script);
    // Even a page without any content calls the script. Only the count matters, so the page is
    // deleted at once.
    delete readPage({});
    EXPECT_EQ(1, script.pages);
    // An environment group inside the page must not cause a second call: the count goes from 1 to
    // 2, not to 3.
    delete readPage(vmrJoin({vmrField(0xA8C9), vmrField(0xA9C9)}));
    EXPECT_EQ(2, script.pages);
    // The script is a local variable, so the parser has to let go of it before the test ends. The
    // checks above are EXPECTs, which do not leave the test early and skip this.
    parser->setSFMethodsFactory(nullptr);
}

TEST_F(zorPageParserTest, EndOfInputInsidePageReachesTheCaller)
{
    zorException* e = nullptr;
    // The overlay field holds just its name, and no end field follows. The half-read page is not
    // handed out: the caller gets null and the exception.
    EXPECT_EQ(nullptr, readPage(vmrField(0xAFD8, vmrEbcdic("O1      ")), &e, false));
    EXPECT_TRUE(vmrIsEndOfInput(e));
    delete e;
}

namespace
{
TEST_F(zorPageParserTest, GraphicsObjectsAddTheirFiguresToThePage)
{
    // Two graphics objects: a line, and an area never ended (dropped, counted).
    vmrBytes goca = vmrJoin({vmrField(0xA8BB), vmrField(0xA6BB, vmrHex("F6 12 00 00 00 00 3840 3840 0000 "
                                                                          "0000 03E8 0000 01F4")),
                             vmrField(0xEEBB, vmrHex("8104 0064 0064")), vmrField(0xA9BB)});
    // X'68' begins an area and the line after it belongs to its outline, but no end order follows.
    // The line must not reach the page on its own.
    vmrBytes open = vmrJoin({vmrField(0xA8BB), vmrField(0xEEBB, vmrHex("6800 8104 0064 0064")), vmrField(0xA9BB)});
    zorPtocaPage* page = readPage(vmrJoin({goca, open}));
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->getObjectList());
    // One object from two graphics objects: the line of the first. The dropped area shows up only
    // in the count checked below.
    ASSERT_EQ(1, page->getObjectList()->getCount());
    auto* line = dynamic_cast<zorLineObject*>(page->getObjectList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, line);
    // The descriptor's window runs up to X'01F4' = 500 in Y and the line ends at X'0064' = 100. Y
    // grows upwards in the drawing and downwards on the page, so the end point is 500 - 100 = 400.
    EXPECT_FLOAT_EQ(400, line->getLineTo().y);
    EXPECT_EQ(1u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
    delete page;
}
} // namespace
TEST_F(zorPageParserTest, ImImagesOfThePageAndTheSwitchThatDropsThem)
{
    // An IM image of 8 x 1 points with one raster byte.
    vmrBytes image = vmrJoin({vmrField(0xA87B), vmrField(0xA67B, vmrHex("0000 0960 0960 0000 0000 0000 0000 0960 0960"
                                                                         "0008 0001 0000 0000 2D00 0000 0000 0001 0008")),
                              vmrField(0xEE7B, vmrHex("FF")), vmrField(0xA97B)});
    // The pass without the switch has to come first: the key is set in the second pass and nothing
    // here takes it away again.
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        if (drop)
            zorGlobalDSPool::getSingleton()->getIni()->setPrivateKey("DropIMImages");
        zorPtocaPage* page = readPage(image);
        ASSERT_NE(nullptr, page);
        if (drop) {
            // A page without objects may have no list or an empty one; both count as dropped.
            EXPECT_TRUE(page->getObjectList() == nullptr || page->getObjectList()->getCount() == 0);
        } else {
            ASSERT_NE(nullptr, page->getObjectList());
            ASSERT_EQ(1, page->getObjectList()->getCount());
            zorGraphicObject* object = page->getObjectList()->getFirst()->getInfo();
            EXPECT_EQ(GOT_IMAGE, object->getType());
            // The page's own image is inline, not a resource image.
            auto* im = dynamic_cast<zorImageObject*>(object);
            ASSERT_NE(nullptr, im);
            EXPECT_TRUE(im->isInline());
        }
        delete page;
    }
}
