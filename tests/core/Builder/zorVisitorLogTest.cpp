// Object log lines of the visitor base, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "vmrPageVisitor.h"
#include "vmrTestSupport.h"
#include "zorBarcodeObject.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImgRecords.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorPage.h"
#include "zorResOverlay.h"
#include "zorTextObject.h"

namespace {

// Fixture for the log tests. SetUp opens a log in the temporary directory and sets up a visitor at
// 254 units an inch; a test then calls the visitor's log methods and compares written() with the
// text it expects.
class zorVisitorLogTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        // The base runs first because the next line opens the log in dir, which the base fixture
        // provides.
        vmrTempDirTest::SetUp();
        log.open(dir, "object.log");
        // At 254 units an inch one unit is 0.1 mm, so the expected millimetres can be checked by
        // eye: 508 units print as 50.80.
        zorGlobalDSPool::getSingleton()->getCoordinateSystem()->setResolution(254);
        // These numbers come back as the size in the page's begin line, and they are the edges
        // that PageBounds tests against.
        v.setPage(2540, 1270, 254);
    }
    // What the log got since the test began.
    std::string written() { return log.written(); }
    vmrLogCapture log;
    vmrPageVisitor v;
};

TEST_F(zorVisitorLogTest, PageAndContainerLines)
{
    zorPage page;
    v.logContainerBegin(&page);
    // Named only between the two calls, so one page shows both forms: the begin line falls back to
    // "No Name" and the end line has P1.
    page.setName("P1");
    v.logContainerEnd(&page);
    zorContainerObject container;
    container.setIncludePos(254, 508);
    v.logContainerBegin(&container);
    v.logContainerEnd(&container);
    zorResOverlay overlay("O1");
    overlay.setPresentationSize(tagSIZE{254, 127});
    // The position is an argument here and does not come from the overlay: 25.4 units print as
    // 2.54mm. The size is the one set on the overlay above.
    v.logContainerBegin(&overlay, _zorFloatPoint{25.4f, 0}, 254, false);
    // The cast selects the overload for resources, which still has to write the overlay's own end
    // tag, EMO.
    v.logContainerEnd(static_cast<zorRes*>(&overlay));
    zorAreaObject area;
    // Areas are logged in bare units without millimetres, so 1.5 prints as 1.50 and nothing more.
    area.setIncludePos(1.5f, 2);
    v.logContainerBegin(&area);
    v.logContainerEnd(&area);
    EXPECT_EQ("\n==>BPG Name=No Name, Size=(W:2540[254.00mm], H:1270[127.00mm])"
              "\n==>EPG Name=P1"
              "\n==>BOC Name=null Pos=(X:254.00[25.40mm], Y=508.00[50.80fmm]), Type=SF"
              "\n==>EOC Name=null "
              "\n==>BMO Name=O1, Size=(W:254[25.40mm], H=127[12.70mm]), Pos=(X:25.40[2.54mm], Y=0.00[0.00mm]), Type=I"
              "\n==>EMO Name=O1"
              "\n==>BGR Pos=(X:1.50, Y=2.00)"
              "\n==>EGR",
              written());
}

TEST_F(zorVisitorLogTest, IncludedResourcesByType)
{
    zorIncludedRes segment(_zorFloatPoint{254, 0}, nullptr, "S1", zorRes::RES_PAGESEGMENT);
    // The medium map encloses the segment, yet neither its begin nor its end may leave a line; the
    // expected text holds the segment's two lines alone.
    zorIncludedRes map(_zorFloatPoint{0, 0}, nullptr, "M1", zorRes::RES_MEDIUMMAP);
    v.logContainerBegin(&map);
    v.logContainerBegin(&segment);
    v.logContainerEnd(&segment);
    v.logContainerEnd(&map);
    EXPECT_EQ("\n==>BPS Name=S1 Pos=(X:254.00[25.40mm], Y=0.00[0.00fmm]), Type=I"
              "\n==>EPS Name=S1 ",
              written());
}

TEST_F(zorVisitorLogTest, NullArgumentsWarn)
{
    // The casts choose the overload, since a bare nullptr would fit several. Nine calls follow,
    // one for each warning in the list below.
    v.logContainerBegin(static_cast<zorPage*>(nullptr));
    v.logContainerEnd(static_cast<zorIncludedRes*>(nullptr));
    v.logContainerBegin(static_cast<zorContainerObject*>(nullptr));
    v.logContainerBegin(static_cast<zorBarcodeObject*>(nullptr), _zorFloatPoint{0, 0});
    v.logContainerEnd(static_cast<zorAreaObject*>(nullptr));
    v.logIPLineDetails(nullptr, _zorFloatPoint{0, 0});
    v.logIPColorSpace(nullptr);
    v.logOPColorSpace(static_cast<const char*>(nullptr), 0);
    v.logInputImageDetails("I", 1, 1, 1, 1, 0, 0, nullptr, nullptr, 240, 240, "IOCA", 0, 0);
    std::string text = written();
    // The texts are searched for anywhere in the log, so their order does not matter, and a
    // missing one is named in the failure message.
    for (const char* warning :
         {"Warning! Invalid page to log", "Warning! Invalid Include Resource info to log",
          "Warning! Invalid Container object info to log", "Warning! Invalid Barcode object to log",
          "Warning! Invalid GOCA object to log", "Warning! Invalid Line object to log",
          "Warning! Invalid Object info to log", "Warning! Invalid Colorspace info to log",
          "Warning! Invalid output image info to log"})
        EXPECT_NE(std::string::npos, text.find(warning)) << warning;
    // A null argument must not leave a begun "==>" record behind its warning.
    EXPECT_EQ(std::string::npos, text.find("==>"));
}

TEST_F(zorVisitorLogTest, DrawingLines)
{
    zorLineObject rule(_zorFloatPoint{0, 0}, 2, 254, 0, true);
    rule.setFGColorSpace(zorGraphicObject::COLOR_SPACE_NONE);
    // The start is the position passed in, not the rule's own 0,0. A horizontal rule grows by its
    // length in X, 10 + 254 = 264, and by its width in Y, 20 + 2 = 22.
    v.logIPLineDetails(&rule, _zorFloatPoint{10, 20});
    // For a vertical line the two swap: X ends at 10 + 2 = 12 and Y at 20 + 254 = 274.
    v.logOPLineDetails("vline", 2, 254, 10, 20);
    v.logIPBoxDetails({0, 0}, {254, 254}, 254, LT_SOLID, true, 25.4f, 25.4f);
    // The flag decides between T=R and T=S. With false the radii are left out of the line although
    // 25.4 is passed for both, as in the call above.
    v.logOPBoxDetails({0, 0}, {254, 254}, 254, LT_DOTTED, false, 25.4f, 25.4f);
    // A full arc drops its angles, here 0 and 90; the partial one below prints them.
    v.logIPArcDetails("Full", {254, 254}, 254, LT_PTOCA_RULE, 254, 127, 0, 90);
    // 42 is no known line type and must come out as "Unknown".
    v.logOPArcDetails("Partial", {0, 0}, 254, static_cast<LineType>(42), 1, 1, 10, 90);
    v.logIPMarkerDetails(64, {0, 0}, 1, 1, 254);
    v.logIPColorSpace(&rule);
    // The literal 0 selects the numeric overload, not the one for names that warns on null. The
    // name stays blank, and the colour is written in decimal and hex, 255[0xFF].
    v.logOPColorSpace(0, 255);
    EXPECT_EQ("\n==>Line Orn=HLine, Width=2.00[0.20mm], Length=254.00[25.40mm], StartPos=(X:10.00[1.00mm], "
              "Y:20.00[2.00mm]), EndPos=(X:264.00[26.40mm], Y:22.00[2.20mm])"
              "\n-->Line Orn=vline, Width=2.00[0.20mm], Length=254[25.40mm], StartPos=(X:10.00[1.00mm], "
              "Y:20.00[2.00mm]), EndPos=(X:12.00[1.20mm], Y:274.00[27.40mm])"
              "\n==>Box T=R, FP=(0.00[0.00mm], 0.00[0.00mm]), DP=(254.00[25.40mm],254.00[25.40mm]), LT=Solid"
              ", XR=(25.40[2.54mm]), YR=(25.40[2.54mm])"
              "\n-->Box T=S, FP=(0.00[0.00mm], 0.00[0.00mm]), DP=(254.00[25.40mm],254.00[25.40mm]), LT=Dotted"
              "\n==>Arc T=Full, CP=(254.00[25.40mm],254.00[25.40mm]), Hr=254[25.40mm], Vr=127[12.70mm], "
              "LT=Not Applicable"
              "\n-->Arc T=Partial, CP=(0.00[0.00mm],0.00[0.00mm]), Hr=1[0.10mm], Vr=1[0.10mm], LT=Unknown"
              ", Start Angle = 10, End Angle = 90"
              "\n==>Marker, Name=Blank, Pos=(0.00[0.00mm], 0.00[0.00mm]), CW=1.00[0.10mm], CH=1.00[0.10mm]"
              "\n==>ColorSpace=NONE, Color=0[0x0]"
              "\n-->ColorSpace=, Color=255[0xFF]",
              written());
}

TEST_F(zorVisitorLogTest, ImageLines)
{
    _zorImgInfo info;
    info.XResolution = 254;
    // The two resolutions differ so that a mix-up shows: 254 pixels at 254 an inch and 127 pixels
    // at 127 an inch are both 25.40 mm.
    info.YResolution = 127;
    info.BitsPerPixel = 1;
    v.logOutputImageDetails(nullptr, 254, 127, 254, 254, 0, 0, nullptr, &info, 254, 254, nullptr, 1, 2, 90);
    // The height uses the image's own 127 an inch, so 254 pixels are 50.80 mm, while the position
    // Y of 254 uses the page's units and is 25.40 mm.
    v.logIPImageDetails("I1", 254, 254, nullptr, 0, 254, 254, 127, "G4");
    EXPECT_EQ("\n-->Image=No Name, ImgSize=(W:254.00[25.40mm], H:127.00[25.40mm]), BPP=1, Compression=Unknown, "
              "Pos=(X:0.00[0.00mm], Y:0.00[0.00mm]), PresentationSize=(W:254.00[25.40mm], H:254.00[25.40mm]), "
              "Unknown, Rot=90, TileNr=2"
              "\n==>Image=I1, ImgSize=(W:254.00[25.40mm], H:254.00[50.80mm]), Type=Unknown, Compression=G4, "
              "Pos=(X:0.00[0.00mm], Y:254.00[25.40mm])",
              written());
}

TEST_F(zorVisitorLogTest, PageBounds)
{
    // The page is 2540 x 1270. At 180 and 90 degrees the larger coordinates are in start, so the
    // corner that leaves the page changes ends with the rotation; 360 is checked like 0.
    const struct {
        _zorFloatPoint start, end;
        unsigned short rotation;
        bool warns;
    } cases[] = {
        {{0, 0}, {2540, 1270}, 0, false},   // on the edge is inside
        {{0, 0}, {2541, 10}, 0, true},
        {{-1, 0}, {10, 10}, 360, true},
        {{0, 0}, {10, 1271}, 270, true},
        {{2540, 1270}, {0, 0}, 180, false},
        {{2541, 10}, {0, 0}, 90, true},
        {{-500, -500}, {9000, 9000}, 45, false}, // other rotations are never out
    };
    for (const auto& c : cases) {
        // Reopened for each case, so that the text read back belongs to one call.
        log.get()->close();
        log.get()->open("object.log", dir);
        log.get()->logLevel = ZOR_LOG_DETAIL;
        // Measured after opening, so that what the file already holds is not taken for output of
        // this case.
        size_t before = vmrReadFile(path("object.log")).size();
        v.outOfPageBounds(c.start, c.end, c.rotation, reinterpret_cast<const unsigned char*>("B1"), GOT_BARCODE);
        // Closed before reading, so that buffered text has reached the file.
        log.get()->close();
        std::string text = vmrReadFile(path("object.log")).substr(before);
        EXPECT_EQ(c.warns, text.find("Warning! B1 BarcodeObject is Out Of Page Bounds St.pos:") != std::string::npos)
            << c.rotation << " " << c.end.x;
    }
    // Without the warning bit nothing is written.
    log.get()->open("object.log", dir);
    log.get()->logLevel = ZOR_LOG_FONT;
    size_t before = vmrReadFile(path("object.log")).size();
    // This start lies off the page on both axes, so the silence comes from the log level and not
    // from the position.
    v.outOfPageBounds({-1, -1}, {0, 0}, 0, nullptr, GOT_TEXT);
    log.get()->close();
    EXPECT_EQ(before, vmrReadFile(path("object.log")).size());
}

TEST(zorVisitorLogNames, Tables)
{
    EXPECT_STREQ("Default", zorVisitor::fetchLineTypeAsString(LT_DEFAULT));
    // 9 is the last line type with a name and 10 the first without one; for markers the same edge
    // lies between 10 and 11.
    EXPECT_STREQ("Extended WithStart Pos", zorVisitor::fetchLineTypeAsString(static_cast<LineType>(9)));
    EXPECT_STREQ("Unknown", zorVisitor::fetchLineTypeAsString(static_cast<LineType>(10)));
    EXPECT_STREQ("Cross", zorVisitor::fetchMarkerSymbolAsString(0));
    EXPECT_STREQ("Circle", zorVisitor::fetchMarkerSymbolAsString(10));
    EXPECT_STREQ("Unknown", zorVisitor::fetchMarkerSymbolAsString(11));
}

} // namespace
