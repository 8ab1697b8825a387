// Graphics objects read into page objects: the object frame and its
// descriptor (window, resolution, centring, defaults), the drawing order
// stream across data fields, the attribute orders, the figures and where
// they land, areas and images with their spill file.

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorDataBufferList.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorResGOCA.h"
#include "zorSFIBlock.h"
#include "zorSpillFile.h"
#include "zorTextObject.h"

namespace
{
// Object area 1440 units per inch, w x h.
vmrBytes obd(int w, int h)
{
    // Each extent takes three bytes, high byte first: 2400 becomes 00 09 60.
    vmrBytes size = {0x02, (unsigned char)(w >> 16), (unsigned char)(w >> 8), (unsigned char)w,
                     (unsigned char)(h >> 16), (unsigned char)(h >> 8), (unsigned char)h};
    // X'3840' is 14400 units in ten inches, so 1440 an inch on both axes.
    return vmrField(0xA66B, vmrJoin({vmrTriplet(0x43, {0x01}), vmrTriplet(0x4B, vmrHex("0000 3840 3840")),
                                     vmrTriplet(0x4C, size)}));
}

// An object area of w x h units of `units` an inch.
vmrBytes obdIn(int units, int w, int h)
{
    vmrBytes size = {0x02, (unsigned char)(w >> 16), (unsigned char)(w >> 8), (unsigned char)w,
                     (unsigned char)(h >> 16), (unsigned char)(h >> 8), (unsigned char)h};
    // The field holds units per ten inches in two bytes: 240 an inch becomes 2400, X'0960'. Above
    // 6553 an inch the value no longer fits.
    const int tenInches = units * 10;
    const vmrBytes perTen = {(unsigned char)(tenInches >> 8), (unsigned char)tenInches};
    return vmrField(0xA66B, vmrJoin({vmrTriplet(0x43, {0x01}),
                                     vmrTriplet(0x4B, vmrJoin({vmrHex("0000"), perTen, perTen})),
                                     vmrTriplet(0x4C, size)}));
}

// Two bytes, high byte first, negative values in two's complement: -10 becomes FF F6. Higher bits
// are cut off without notice.
vmrBytes s16(int v)
{
    return {(unsigned char)((v >> 8) & 0xFF), (unsigned char)(v & 0xFF)};
}

// Window specification with X units per unit base.
vmrBytes window(int left, int right, int bottom, int top, int unitBase = 0, int units = 14400)
{
    // The length X'12' counts the 18 bytes after it: three zeros, the unit base, and seven values
    // of two bytes. The edges go left, right, bottom, top. Unit base 0 counts the units in ten
    // inches, 1 in ten centimetres.
    return vmrJoin({vmrHex("F6 12 00 00 00"), {(unsigned char)unitBase}, s16(units), s16(units), s16(0), s16(left),
                    s16(right), s16(bottom), s16(top)});
}

vmrBytes gdd(const vmrBytes& instructions)
{
    return vmrField(0xA6BB, instructions);
}

// One data field. Several of them in a row carry one continuous order stream, so an order may
// begin in one and end in the next.
vmrBytes gad(const vmrBytes& orders)
{
    return vmrField(0xEEBB, orders);
}

class zorGocaParserTest : public vmrSharedStreamTest
{
protected:
    // The object of the last read. The pointers from objects() and all() lead into it, so they
    // must not be used after another read or draw.
    std::unique_ptr<zorRes> res;

    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
    }
    void TearDown() override
    {
        // The result is released before the base class takes its own state down.
        res.reset();
        vmrSharedStreamTest::TearDown();
    }
    // The pool's own parser. It keeps the window, position, attributes and order count after
    // parse() has returned, and the tests read them there.
    zorGocaParser* parser() { return zorGlobalDSPool::getSingleton()->getGOCAParser(); }

    // BGR, an environment group of env fields, the fields, EGR.
    zorException* read(const std::vector<vmrBytes>& env, const std::vector<vmrBytes>& fields)
    {
        bytes = vmrField(0xA8BB, vmrEbcdic("GOCA1   "));
        bytes = vmrJoin({bytes, vmrField(0xA8C7, vmrEbcdic("ENV1    "))});
        for (const vmrBytes& f : env)
            bytes = vmrJoin({bytes, f});
        bytes = vmrJoin({bytes, vmrField(0xA9C7)});
        for (const vmrBytes& f : fields)
            bytes = vmrJoin({bytes, f});
        bytes = vmrJoin({bytes, vmrField(0xA9BB)});
        return readBytes();
    }
    zorException* readBytes()
    {
        // The stream is opened on the memory of bytes, so bytes must not change until the parser
        // is done.
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
        zorGocaParser* p = parser();
        // The begin field is fetched here and set as the parser's current block before parse() is
        // called.
        zorStructuredField* begin = p->getSFIBlock();
        p->setSFIBlock(begin);
        // The old result goes first. When parse() throws, res stays null, so a failed read cannot
        // be taken for the object of the one before.
        res.reset();
        return vmrThrown([&] { res.reset(p->parse(nullptr, zorResParser::SPOOL_LEVEL, nullptr)); });
    }
    // The usual object: 1000 x 500 at 1440, window (0, 1000, 0, 500).
    void draw(const std::vector<vmrBytes>& gads, const vmrBytes& extraGdd = {})
    {
        // The window comes first, then the defaults under test. Since the window is 500 high and y
        // grows upwards in it, a point's y in the area is 500 minus its own: 100 lands at 400.
        std::vector<vmrBytes> fields = {gdd(vmrJoin({window(0, 1000, 0, 500), extraGdd}))};
        for (const vmrBytes& g : gads)
            fields.push_back(gad(g));
        zorException* e = read({obd(1000, 500)}, fields);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        delete e;
    }
    // Borrowed pointers in drawing order. Without a graphics object or its list the result is
    // empty, so a test can count without checking for null first.
    std::vector<zorGraphicObject*> objects()
    {
        std::vector<zorGraphicObject*> out;
        auto* goca = dynamic_cast<zorResGOCA*>(res.get());
        if (goca == nullptr || goca->getObjectList() == nullptr)
            return out;
        for (auto* n = goca->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            out.push_back(n->getInfo());
        return out;
    }
    // Picks from the top level only. Figures inside an area are in that area's own list and are
    // not found here.
    template <class T> std::vector<T*> all()
    {
        std::vector<T*> out;
        for (zorGraphicObject* o : objects())
            if (auto* t = dynamic_cast<T*>(o))
                out.push_back(t);
        return out;
    }
    std::string logOf(const char* levels, const std::function<void()>& body)
    {
        std::string file = vmrOpenLog(path("run.log"), levels);
        body();
        // Closed before reading, so that the whole log is in the file.
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        return vmrReadFile(file);
    }
};

// ------------------------------------------------------------ coordinates

TEST_F(zorGocaParserTest, WindowPointsMapFromTheWindowsTopLeftCorner)
{
    // The result is x minus left and top minus y. In the window from -500 to 500 and -250 to 250,
    // the point (100, 100) gives 100 + 500 = 600 and 250 - 100 = 150.
    struct Case {
        int left, right, bottom, top;
        float x, y, ax, ay;
    } cases[] = {
        {0, 1000, 0, 500, 100, 100, 100, 400},
        {0, 1000, 0, 500, 0, 0, 0, 500},
        // A window across the axes, origin in the second quadrant.
        {-500, 500, -250, 250, 100, 100, 600, 150},
        {-500, 500, -250, 250, -100, 100, 400, 150},
        {-500, 500, -250, 250, -500, -250, 0, 500},
    };
    for (const Case& c : cases) {
        // The window is set directly, without reading an object, so only the mapping itself is at
        // work.
        parser()->setWindow(c.left, c.right, c.bottom, c.top);
        _zorFloatPoint p = parser()->convertToAFPPoint(_zorFloatPoint{c.x, c.y});
        EXPECT_FLOAT_EQ(c.ax, p.x) << c.left << " " << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(c.ay, p.y) << c.left << " " << c.x << "," << c.y;
    }
}

TEST_F(zorGocaParserTest, WindowSpecificationGivesQuadrantsExtentAndResolution)
{
    // A window within one quadrant gets that number, one that spans several gets 0; the origin
    // quadrant is the one of its top left corner. From -100 to 100 and 10 to 200 this gives 0 and
    // 2, and the size is 200 x 190. The resolution is the units divided by ten for inches; for
    // centimetres 3780 / 10 x 2.54 is 960.12, kept as 960.
    struct Case {
        int left, right, bottom, top, unitBase, units;
        int quadrant, origin, width, height;
        unsigned short resolution;
    } cases[] = {
        {-100, 100, 10, 200, 0, 14400, 0, 2, 200, 190, 1440},
        {0, 1000, 0, 500, 0, 14400, 1, 1, 1000, 500, 1440},
        // Ten centimetres: 3780 units are 960 per inch.
        {0, 1000, 0, 500, 1, 3780, 1, 1, 1000, 500, 960},
        {-300, -100, 50, 400, 0, 2400, 2, 2, 200, 350, 240},
    };
    for (const Case& c : cases) {
        zorException* e =
            read({obd(1000, 500)}, {gdd(window(c.left, c.right, c.bottom, c.top, c.unitBase, c.units))});
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        const zorGocaParser::Window& w = parser()->getWindow();
        EXPECT_EQ(c.quadrant, w.quadrant) << c.left;
        EXPECT_EQ(c.origin, w.originQuadrant) << c.left;
        EXPECT_EQ(c.width, w.width) << c.left;
        EXPECT_EQ(c.height, w.height) << c.left;
        EXPECT_EQ(c.resolution, parser()->getResolution()) << c.left;
    }
}

TEST_F(zorGocaParserTest, CentredWindowPlacesEveryObject)
{
    // Mapping option X'30' (centre): content 2400 x 3000, window 1000 x 500.
    vmrBytes mgo = vmrField(0xABBB, vmrJoin({vmrHex("0005"), vmrTriplet(0x04, {0x30})}));
    zorException* e = read({obd(2400, 3000), mgo},
                           {gdd(window(0, 1000, 0, 500)),
                            // A line outside any area and a box inside one.
                            gad(vmrHex("C108 0000 0000 0064 0064 6800 8006 0000 000A 000A 6000"))});
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    // Half of the room left over on each axis: (2400 - 1000) / 2 = 700 and (3000 - 500) / 2 =
    // 1250.
    EXPECT_EQ(700, parser()->getObjectXPos());
    EXPECT_EQ(1250, parser()->getObjectYPos());
    auto lines = all<zorLineObject>();
    auto areas = all<zorAreaObject>();
    ASSERT_EQ(1u, lines.size());
    ASSERT_EQ(1u, areas.size());
    EXPECT_FLOAT_EQ(700, lines[0]->getIncludePos().x);
    EXPECT_FLOAT_EQ(1250, lines[0]->getIncludePos().y);
    // The box is in the area's list and not in the object's. It has to carry the offset itself,
    // just as the line outside does.
    zorGraphicObject* box = areas[0]->getObjectList()->getFirst()->getInfo();
    EXPECT_FLOAT_EQ(700, box->getIncludePos().x);
    EXPECT_FLOAT_EQ(1250, box->getIncludePos().y);
}

// A window mapped to fit its area (X'20') takes one scale, the smaller of
// the area's to the window's extents, and is centred across the room left
// over; mapped to fill (X'60') each axis takes its own scale; an area
// counted in other units than the window is measured in the window's
// first; positioned (X'00') nothing scales. A full arc's extents scale
// with its axes. Scaled drawings were placed at their own size.
TEST_F(zorGocaParserTest, ScaledWindowsFitOrFillTheirArea)
{
    // Fit: 2400 / 1000 is 2.4 and 3000 / 500 is 6, so 2.4 is used, the drawing is 1200 high and
    // (3000 - 1200) / 2 = 900 is the object's y. Fill keeps 2.4 and 6, which turns the axis point
    // (100, 100) into (240, 600). An area of 400 x 200 at 240 an inch is 2400 x 1200 in the
    // window's 1440.
    struct Case {
        const char* name;
        unsigned char mapping;
        int areaUnits, areaWidth, areaHeight;
        float x, y; // the window's corner (1000, 0) in the area
        int64_t objectX, objectY;
        float arcX, arcY; // a full arc's axis point (100, 100)
    } cases[] = {
        {"fit", 0x20, 1440, 2400, 3000, 2400, 1200, 0, 900, 240, 240},
        {"fit, room across", 0x20, 1440, 3000, 1000, 2000, 1000, 500, 0, 200, 200},
        {"fill", 0x60, 1440, 2400, 3000, 2400, 3000, 0, 0, 240, 600},
        {"fit, area in other units", 0x20, 240, 400, 200, 2400, 1200, 0, 0, 240, 240},
        {"position", 0x00, 1440, 2400, 3000, 1000, 500, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        // Adds the case's name to each failure message below.
        SCOPED_TRACE(c.name);
        vmrBytes mgo = vmrField(0xABBB, vmrJoin({vmrHex("0005"), vmrTriplet(0x04, {c.mapping})}));
        // Arc axes (100, 100) and (100, 100), a full arc at the window's
        // corner.
        zorException* e =
            read({obdIn(c.areaUnits, c.areaWidth, c.areaHeight), mgo},
                 {gdd(window(0, 1000, 0, 500)), gad(vmrHex("2208 0064 0064 0064 0064 C706 03E8 0000 0100"))});
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        EXPECT_EQ(c.objectX, parser()->getObjectXPos());
        EXPECT_EQ(c.objectY, parser()->getObjectYPos());
        // The converted point does not include the object's position: with room across, the corner
        // is at 2000 and not at 2500.
        const _zorFloatPoint corner = parser()->convertToAFPPoint(_zorFloatPoint{1000, 0});
        EXPECT_NEAR(c.x, corner.x, 0.5);
        EXPECT_NEAR(c.y, corner.y, 0.5);
        auto arcs = all<zorFullArcObject>();
        ASSERT_EQ(1u, arcs.size());
        EXPECT_NEAR(c.arcX, arcs[0]->getAxisP().x, 0.5);
        EXPECT_NEAR(c.arcY, arcs[0]->getAxisP().y, 0.5);
        EXPECT_NEAR(c.x, arcs[0]->getCenter().x, 0.5);
    }
}

TEST_F(zorGocaParserTest, ObjectAreaPositionReadsThreeByteOffsets)
{
    // X'FFFFF6' is -10, X'000190' 400.
    vmrBytes obp = vmrField(0xAC6B, vmrHex("01 17 FFFFF6 000190 0000 2D00 00 000000 000000 0000 2D00 00"));
    zorException* e = read({obd(1000, 500), obp}, {gdd(window(0, 1000, 0, 500)), gad(vmrHex("C108 0000 0000 0064 0064"))});
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    // The three bytes are signed. Without extending the sign, X'FFFFF6' would be 16777206.
    EXPECT_EQ(-10, parser()->getObjectXPos());
    EXPECT_EQ(400, parser()->getObjectYPos());
    ASSERT_EQ(1u, objects().size());
    EXPECT_FLOAT_EQ(-10, objects()[0]->getIncludePos().x);
}

TEST_F(zorGocaParserTest, LineEndsOutsideTheWindowAreMovedToItsEdge)
{
    // Quadrant 1 window: (-10, 20) becomes (0, 20).
    std::string log = logOf("2", [&] { draw({vmrHex("C108 FFF6 0014 001E 0028")}); });
    auto lines = all<zorLineObject>();
    ASSERT_EQ(1u, lines.size());
    // Only x is moved to the edge, y keeps its value: the end is (0, 20), so 500 - 20 = 480. The
    // line itself would cross the edge at (0, 25), which means its slope changes; the log message
    // below tells of the slanting line.
    EXPECT_FLOAT_EQ(0, lines[0]->getAbsoluteXPos());
    EXPECT_FLOAT_EQ(480, lines[0]->getAbsoluteYPos());
    EXPECT_FLOAT_EQ(30, lines[0]->getLineTo().x);
    EXPECT_FLOAT_EQ(460, lines[0]->getLineTo().y);
    EXPECT_NE(std::string::npos, log.find("Point1 (-10(0xfffffff6), 20(0x14)) is out of region")) << log;
    EXPECT_NE(std::string::npos, log.find("slanting line")) << log;
}

// ------------------------------------------------------------ order stream

TEST_F(zorGocaParserTest, OrdersSplitAcrossDataFieldsGiveTheUnsplitObjects)
{
    // Set colour, a line with two ends, an extended order, a marker.
    const vmrBytes whole = vmrHex("0A07 C10C 0000 0000 0064 0064 00C8 0000 FEB0 0002 AAAA 8200");
    draw({whole});
    auto reference = all<zorLineObject>();
    // Three points in one order make two lines, the second starting where the first ends.
    ASSERT_EQ(2u, reference.size());
    // Copied by value, because the next draw() replaces the objects that reference points to.
    const _zorFloatPoint end = reference[1]->getLineTo();
    ASSERT_EQ(1u, all<zorMarkerObject>().size());
    const uint32_t orders = parser()->getOrderCount();

    // Cut inside the line's points, after its length byte, after X'FE',
    // and after the value-less code of a fixed two-byte order.
    for (size_t cut : {1u, 3u, 4u, 12u, 17u, 18u, 21u}) {
        // The two fields together hold the same 24 bytes at each cut. Cut 1 parts X'0A' from its
        // value, 3 parts X'C1' from its length, 17 parts the two code bytes X'FE' and X'B0', and
        // 21 halves the data of the extended order.
        draw({vmrBytes(whole.begin(), whole.begin() + (long)cut), vmrBytes(whole.begin() + (long)cut, whole.end())});
        auto lines = all<zorLineObject>();
        ASSERT_EQ(2u, lines.size()) << cut;
        EXPECT_FLOAT_EQ(end.x, lines[1]->getLineTo().x) << cut;
        EXPECT_FLOAT_EQ(end.y, lines[1]->getLineTo().y) << cut;
        EXPECT_EQ(0xFF07, lines[0]->getForeColor()) << cut;
        EXPECT_EQ(1u, all<zorMarkerObject>().size()) << cut;
        // An order in two pieces counts once, so the total is that of the unsplit stream.
        EXPECT_EQ(orders, parser()->getOrderCount()) << cut;
    }
}

TEST_F(zorGocaParserTest, OrderCutInTheLastDataFieldIsReported)
{
    std::string log = logOf("2", [&] { draw({vmrHex("C108 0000 0000 0064 0064 C108 0000 0000 00")}); });
    // The second order announces 8 bytes and has 5. It draws nothing, but the complete line before
    // it stays.
    EXPECT_EQ(1u, all<zorLineObject>().size());
    EXPECT_NE(std::string::npos, log.find("Error! Data missing for order 0xC1")) << log;

    // Here the last field holds just the code, without even a length byte.
    log = logOf("2", [&] { draw({vmrHex("810400640064"), vmrHex("81")}); });
    EXPECT_NE(std::string::npos, log.find("Error! Data missing for order 0x81")) << log;
}

TEST_F(zorGocaParserTest, AttributeOrdersSetTheCurrentAttributes)
{
    // One order for each case, the other values staying at their defaults. The short colour order
    // puts X'FF' before its byte, the two-byte one takes its value as it is. The fractional width
    // adds X'80' / 256 to 1, so 1.5. Character angles come out as quarter turns: (0, -5) is 270,
    // while (3, 4), which lies on no axis, becomes 0. A first component of 4 bits turns X'11' into
    // 1.
    struct Case {
        const char* orders;
        uint64_t color;
        int patternSymbol;
        float lineWidth;
        int32_t angle;
    } cases[] = {
        {"0A07", 0xFF07, 16, 1.0f, 0},
        {"2602 00FF", 0xFF, 16, 1.0f, 0},
        {"2800", 0, 16, 1.0f, 0},
        {"2840", 0, 15, 1.0f, 0},
        {"28 05", 0, 5, 1.0f, 0},
        {"110201 80", 0, 16, 1.5f, 0},
        {"1903 1900", 0, 16, 1.0f, 0},
        {"3404 0000 FFFB", 0, 16, 1.0f, 270},
        {"3404 0003 0004", 0, 16, 1.0f, 0},
        {"3404 0000 0007", 0, 16, 1.0f, 90},
        {"3404 FFF0 0000", 0, 16, 1.0f, 180},
        // RGB 8, 8, 8 bits: the first component is the low byte.
        {"B20D 00 01 00000000 08080800 112233", 0x332211, 16, 1.0f, 0},
        {"B20D 00 01 00000000 04080800 112233", 0x332201, 16, 1.0f, 0},
        {"B20C 00 40 00000000 08080000 0007", 0x0007, 16, 1.0f, 0},
    };
    for (const Case& c : cases) {
        draw({vmrHex(c.orders)});
        // These are the values after the last order, still in the parser once the object has been
        // read.
        const zorGocaParser::Attributes& a = parser()->getCurrent();
        EXPECT_EQ(c.color, a.color) << c.orders;
        EXPECT_EQ(c.patternSymbol, a.patternSymbol) << c.orders;
        EXPECT_FLOAT_EQ(c.lineWidth, a.lineWidth) << c.orders;
        EXPECT_EQ(c.angle, a.charAngle) << c.orders;
    }
}

TEST_F(zorGocaParserTest, SkippedOrdersLeaveTheStreamInStep)
{
    // Each stream ends in X'8104 0000 0064', a line that is found only if the orders before it
    // were passed over by their exact length. Some of the skipped data bytes are X'81' themselves
    // and would start a false line if the parser stopped too early.
    struct Case {
        const char* orders;
        size_t lines;
    } cases[] = {
        // Unknown two-byte codes with their value byte, an unknown long order.
        {"0B81 4E81 0203 818181 8104 0000 0064", 1},
        // Unsupported orders of both forms.
        {"0981 0303 C1C1C1 8104 0000 0064", 1},
        // An unchained segment: its 10 data bytes are not orders.
        {"700C C1C2C3C4 00 80 000A 00000000 C108 0000 0000 0064 0064 8104 0000 0064", 1},
        // A chained segment's orders are read.
        {"700C C1C2C3C4 00 00 000A 00000000 C108 0000 0000 0064 0064 7100 8104 0000 0064", 2},
        // End segment with parameter bytes passes over them.
        {"7102 C104 8104 0000 0064", 1},
        // A comment.
        {"0103 C1C2C3 8104 0000 0064", 1},
    };
    for (const Case& c : cases) {
        draw({vmrHex(c.orders)});
        EXPECT_EQ(c.lines, all<zorLineObject>().size()) << c.orders;
    }
}

TEST_F(zorGocaParserTest, DescriptorDefaultsAreWhatTheOrdersStartWith)
{
    // Line set: type 3, width 2 (value mode).
    draw({vmrHex("8104 0000 0064")}, vmrHex("21 06 01 C000 8F 03 02"));
    auto lines = all<zorLineObject>();
    ASSERT_EQ(1u, lines.size());
    // Type 3 comes from the descriptor alone, as the stream has no order that sets a line type.
    EXPECT_EQ(LT_DASH_DOT, lines[0]->getLineType());
    // 1440 units per inch x 0.01 x 2.
    EXPECT_FLOAT_EQ(1440 * 0.01f * 2, lines[0]->getLineWidth());

    // Standard mode reads no values: 7 and 1; the drawing set's colour.
    draw({vmrHex("8104 0000 0064")}, vmrHex("21 04 01 C000 0F 21 06 00 8000 8F 0008"));
    lines = all<zorLineObject>();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(LT_SOLID, lines[0]->getLineType());
    EXPECT_FLOAT_EQ(1440 * 0.01f, lines[0]->getLineWidth());
    // The drawing set gives the colour in two bytes, so it stays 8, without the X'FF' that the
    // short colour order puts in front.
    EXPECT_EQ(8, lines[0]->getForeColor());
}

TEST_F(zorGocaParserTest, LoggingLevelsShowValuesAndOrderCount)
{
    std::string log = logOf("ALL", [&] { draw({vmrHex("0A07 8104 0000 0064"), vmrHex("8200")}); });
    // Set colour, line and marker: the count runs on over both data fields.
    EXPECT_NE(std::string::npos, log.find("GOCA Order Count=3")) << log;
    EXPECT_NE(std::string::npos, log.find("Set Color (Color index value in OCA Table): 0x7")) << log;
    log = logOf("2", [&] { draw({vmrHex("0A07 8104 0000 0064")}); });
    EXPECT_EQ(std::string::npos, log.find("GOCA Order Count")) << log;
    // The log shows the points as they stand in the order. In the area this line runs from y 500
    // to 400.
    EXPECT_NE(std::string::npos, log.find("Line from ( 0, 0 ) to ( 0, 100 )")) << log;
}

// ------------------------------------------------------------ figures

TEST_F(zorGocaParserTest, FiguresMoveTheCurrentPosition)
{
    // The position moves to the last point of a line, marker or fillet, to the centre of a full
    // arc and to the start of a string, whatever its length. Boxes and empty strings leave it
    // alone. Relative lines add signed bytes to it: from (16, 32), the steps (-1, 1) and (1, 2)
    // end at (16, 35).
    struct Case {
        const char* orders;
        float x, y;
    } cases[] = {
        {"2104 0010 0020 A104 FF01 0102", 0x10 - 1 + 1, 0x20 + 1 + 2},
        {"2104 0010 0020 8204 0030 0040", 0x30, 0x40},
        {"2104 0010 0020 8006 0000 0050 0050", 0x10, 0x20},
        {"2104 0010 0020 8508 0001 0002 0003 0004", 3, 4},
        {"C508 0001 0002 0003 0004", 3, 4},
        {"C706 0040 0050 0100", 0x40, 0x50},
        {"2104 0010 0020 C306 0001 0002 C1C2", 1, 2},
        {"2104 0010 0020 8300", 0x10, 0x20},
    };
    for (const Case& c : cases) {
        draw({vmrHex(c.orders)});
        EXPECT_FLOAT_EQ(c.x, parser()->getCurrentPosition().x) << c.orders;
        EXPECT_FLOAT_EQ(c.y, parser()->getCurrentPosition().y) << c.orders;
    }
}

TEST_F(zorGocaParserTest, BoxesAreOrderedAndRoundedByTheirLength)
{
    // The order's length decides whether a box is rounded, not the values: two lengths of 0 still
    // make it rounded. A single length serves both axes, so 5 gives 5 and 5.
    struct Case {
        const char* orders;
        float h, v;
        bool rounded;
    } cases[] = {
        {"800A 6000 0064 0032 0005 0007", 5, 7, true},
        {"8008 6000 0064 0032 0005", 5, 5, true},
        {"800A 6000 0064 0032 0000 0000", 0, 0, true}, // rounded with lengths 0
        {"8006 6000 0064 0032", 0, 0, false},
    };
    for (const Case& c : cases) {
        draw({vmrHex(c.orders)});
        auto boxes = all<zorBoxObject>();
        ASSERT_EQ(1u, boxes.size()) << c.orders;
        EXPECT_FLOAT_EQ(c.h, boxes[0]->getHRounding()) << c.orders;
        EXPECT_FLOAT_EQ(c.v, boxes[0]->getVRounding()) << c.orders;
        // The control byte X'60' stands for both at once, fill and boundary.
        EXPECT_TRUE(boxes[0]->isFill());
        EXPECT_TRUE(boxes[0]->isBoundary());
        EXPECT_EQ(c.rounded, boxes[0]->isRounded()) << c.orders;
        EXPECT_EQ(0x60, boxes[0]->getControlFlags()) << c.orders;
        // (0, 0) to (100, 50) in a 500 high window: top left (0, 450).
        EXPECT_FLOAT_EQ(0, boxes[0]->getCorner1().x);
        // The corners are put in order after y is turned round: 500 - 50 = 450 is the top, 500 - 0
        // = 500 the bottom.
        EXPECT_FLOAT_EQ(450, boxes[0]->getCorner1().y);
        EXPECT_FLOAT_EQ(100, boxes[0]->getCorner2().x);
        EXPECT_FLOAT_EQ(500, boxes[0]->getCorner2().y);
    }
}

TEST_F(zorGocaParserTest, MarkersCarryTheMarkerAndColourAttributes)
{
    // Symbol 3, precision 1, set 5, overpaint on leave-alone, colour 2;
    // then the same marker order at two points.
    draw({vmrHex("2903 3B01 3C05 0C02 0D05 0A02 C208 0064 0032 00C8 0000")});
    auto markers = all<zorMarkerObject>();
    // One order with two points makes two objects, and both must carry the same attributes.
    ASSERT_EQ(2u, markers.size());
    for (zorMarkerObject* m : markers) {
        EXPECT_EQ(3, m->getSymbol());
        EXPECT_EQ(1, m->getPrecision());
        EXPECT_EQ(5, m->getMarkerSet());
        EXPECT_EQ(MIX_OVERPAINT, m->getForeMix());
        EXPECT_EQ(MIX_LEAVE_ALONE, m->getBkgMix());
        EXPECT_EQ(0xFF02, m->getForeColor());
    }
    // The points (100, 50) and (200, 0), with y taken from 500.
    EXPECT_FLOAT_EQ(100, markers[0]->getAbsoluteXPos());
    EXPECT_FLOAT_EQ(450, markers[0]->getAbsoluteYPos());
    EXPECT_FLOAT_EQ(200, markers[1]->getAbsoluteXPos());
    EXPECT_FLOAT_EQ(500, markers[1]->getAbsoluteYPos());
}

TEST_F(zorGocaParserTest, CharacterStringsBecomeTextObjects)
{
    draw({vmrHex("C306 0064 0064 C1C2 8300 C303 000100")});
    auto texts = all<zorTextObject>();
    // Only the first order leaves an object. The second has no characters, and the third has three
    // bytes where a point alone needs four.
    ASSERT_EQ(1u, texts.size());
    // The EBCDIC bytes C1 C2 have been converted by the time the object holds them.
    EXPECT_STREQ("AB", reinterpret_cast<const char*>(texts[0]->getText()));
    EXPECT_FLOAT_EQ(100, texts[0]->getAbsoluteXPos());
    EXPECT_FLOAT_EQ(400, texts[0]->getAbsoluteYPos());
}

TEST_F(zorGocaParserTest, AreasGroupTheirFiguresAndAreaLeftOpenIsDropped)
{
    draw({vmrHex("2104 0000 0000 6840 8104 0064 0000 8104 0064 0064 8104 0000 0000 6000 8104 0000 0064")});
    auto areas = all<zorAreaObject>();
    ASSERT_EQ(1u, areas.size());
    EXPECT_TRUE(areas[0]->isDrawBoundary());
    // The three lines between begin and end area belong to the area; the one after it stands alone
    // and is the only line on the top level.
    ASSERT_EQ(3, areas[0]->getObjectList()->getCount());
    std::vector<bool> consecutive;
    // The cast is unchecked and holds because this area contains nothing but lines.
    for (auto* n = areas[0]->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        consecutive.push_back(static_cast<zorLineObject*>(n->getInfo())->isConsecutive());
    // The first line has no figure before it in the area to carry on from; the other two start
    // where the last one ended.
    EXPECT_EQ((std::vector<bool>{false, true, true}), consecutive);
    EXPECT_EQ(1u, all<zorLineObject>().size());

    draw({vmrHex("6800 8104 0000 0064")});
    // The line inside goes with its area and does not move up to the top level.
    EXPECT_TRUE(objects().empty());
    EXPECT_NE(std::string::npos, console.text().find("area not ended")) << console.text();
}

// ------------------------------------------------------------ images

class zorGocaImageTest : public zorGocaParserTest
{
protected:
    std::string temp;
    void SetUp() override
    {
        zorGocaParserTest::SetUp();
        // A folder of its own inside the test's folder, so that leftInTemp() counts nothing but
        // what the parser leaves there.
        temp = path("tmp/");
        ASSERT_EQ(0, mkdir(temp.c_str(), 0700));
        zorGlobalDSPool::getSingleton()->getIni()->setTempPath(temp.c_str());
    }
    size_t leftInTemp()
    {
        size_t n = 0;
        if (DIR* d = opendir(temp.c_str())) {
            // Names with a leading dot are not counted, which leaves out the entries for the
            // folder itself and its parent.
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    // An image of 2 rows of n bytes each.
    void drawImage(int n)
    {
        // Every byte is eight pixels, so the width sent is n x 8. The length of a data order is a
        // single byte, so n must not exceed 255.
        vmrBytes row(n, 0xA5);
        vmrBytes order = vmrJoin({vmrHex("D10A 0010 0020 00 00"), s16(n * 8), s16(2)});
        vmrBytes data = vmrJoin({{0x92, (unsigned char)n}, row});
        // Each row travels in its own data field, and the image is complete only with the closing
        // X'9300'.
        draw({order, data, data, vmrHex("9300")});
    }
};

// The image has 200 bytes: a cache of 200 just holds it, 199 is one byte short, and 0 holds
// nothing. Dividing by 1048576, a power of two, is exact in a float, so the step from 200 to 199
// survives the change to megabytes.
TEST_F(zorGocaImageTest, ImageDataSpillsBeyondTheCacheSizeAndNoFileRemains)
{
    for (float cache : {200.0f, 199.0f, 0.0f}) {
        // Bytes, given in megabytes.
        zorGlobalDSPool::getSingleton()->getIni()->setImageMaxCacheSize(cache / 1048576.0f);
        drawImage(100);
        auto images = all<zorImageObject>();
        ASSERT_EQ(1u, images.size()) << cache;
        EXPECT_EQ(zorImageObject::IMG_GOCA, images[0]->getImageType());
        ASSERT_EQ(200u, images[0]->getImageDataLength()) << cache;
        const unsigned char* data = images[0]->getImageBuffer();
        EXPECT_EQ(vmrBytes(200, 0xA5), vmrBytes(data, data + 200)) << cache;
        // Checked while the image still exists: its data must be in memory by now and the spill
        // file gone.
        EXPECT_EQ(0u, leftInTemp()) << cache;
    }
}

TEST_F(zorGocaImageTest, ImageWithoutEndIsDroppedWithItsSpillFile)
{
    // With no cache even the single data byte has to go to a file, so there is one to clean up.
    zorGlobalDSPool::getSingleton()->getIni()->setImageMaxCacheSize(0.0f);
    draw({vmrHex("9106 0000 0008 0002"), vmrHex("9201AA")});
    EXPECT_TRUE(all<zorImageObject>().empty());
    EXPECT_EQ(0u, leftInTemp());
    EXPECT_NE(std::string::npos, console.text().find("image not ended")) << console.text();
}

TEST_F(zorGocaImageTest, UnwritableSpillFolderIsAnError)
{
    // This folder is never made. The cache size of 0 forces the spill file that cannot be opened
    // there.
    zorGlobalDSPool::getSingleton()->getIni()->setTempPath(path("missing/").c_str());
    zorGlobalDSPool::getSingleton()->getIni()->setImageMaxCacheSize(0.0f);
    zorException* e = read({obd(1000, 500)},
                           {gdd(window(0, 1000, 0, 500)), gad(vmrHex("D10A 0000 0000 0000 0008 0001 9201AA 9300"))});
    ASSERT_NE(nullptr, e);
    // The code is read before vmrMessageOf() gets the exception, and e is not used after that.
    const int code = e->getErrorCode();
    const std::string message = vmrMessageOf(e);
    EXPECT_EQ(98, code) << message;
    EXPECT_NE(std::string::npos, message.find("E098: Unable to open file")) << message;
}

// ------------------------------------------------------------ bad input

TEST_F(zorGocaParserTest, InputEndingInsideTheObjectEndsTheRead)
{
    // There is no end field, so the parser asks for another one where the input is already over.
    bytes = vmrJoin({vmrField(0xA8BB), gad(vmrHex("C104 0000 0064"))});
    zorException* e = readBytes();
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(vmrIsEndOfInput(e)) << vmrMessageOf(e);
    delete e;
}

TEST_F(zorGocaParserTest, MissingMandatoryTripletsEndTheObject)
{
    // An object area without its size, and a map without its mapping
    // option: E009, no resource.
    vmrBytes noSize = vmrField(0xA66B, vmrJoin({vmrTriplet(0x43, {0x01}), vmrTriplet(0x4B, vmrHex("0000 3840 3840"))}));
    vmrBytes noOption = vmrField(0xABBB, vmrJoin({vmrHex("0005"), vmrTriplet(0x65, vmrHex("00"))}));
    // Each group lacks one triplet while the drawing is the same and valid, so the error can only
    // come from the environment.
    for (const std::vector<vmrBytes>& env : {std::vector<vmrBytes>{noSize}, std::vector<vmrBytes>{obd(1000, 500), noOption}}) {
        zorException* e = read(env, {gdd(window(0, 1000, 0, 500)), gad(vmrHex("C108 0000 0000 0064 0064"))});
        // Cleared by readBytes() before parsing and left null by the exception.
        EXPECT_EQ(nullptr, res);
        EXPECT_EQ(9, vmrCodeOf(e));
    }
}

TEST_F(zorGocaParserTest, DataBufferListKeepsOrderAndTotals)
{
    tagZOR_DATA_BUFFER_LIST list;
    // The list takes over arrays made with new and frees them in deleteList(). The merged buffer
    // is a separate array that belongs to the caller.
    list.add(new unsigned char[2]{1, 2}, 2);
    list.add(new unsigned char[1]{3}, 1);
    std::unique_ptr<unsigned char[]> merged(list.getMergedBuffer());
    EXPECT_EQ((vmrBytes{1, 2, 3}), vmrBytes(merged.get(), merged.get() + 3));
    list.deleteList();
    // The totals outlive the buffers. A count above 0 therefore does not mean that there is data
    // left; getMergedBuffer() returning null does tell.
    EXPECT_EQ(3u, list.totalSize);
    EXPECT_EQ(2, list.count);
    EXPECT_EQ(nullptr, list.getMergedBuffer());
}
} // namespace

namespace
{
TEST_F(zorGocaParserTest, FopDrawingBecomesFiguresInsideTheObjectArea)
{
    std::string file = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-svg.afp");
    // The search hits the three code bytes of a field, which stand behind X'5A' and a two-byte
    // length, hence the 3 taken off below. The 14 added at the end cover the code, the three bytes
    // after it and an eight-byte name.
    size_t begin = file.find("\xD3\xA8\xBB");
    size_t end = file.find("\xD3\xA9\xBB");
    ASSERT_NE(std::string::npos, begin);
    ASSERT_NE(std::string::npos, end);
    // From the X'5A' before the begin field to the end of the end field.
    bytes.assign(file.begin() + (long)begin - 3, file.begin() + (long)end + 14);
    zorException* e = readBytes();
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    std::vector<zorGraphicObject*> all = objects();
    // Without this an empty list would pass, since the loop below would check nothing.
    ASSERT_FALSE(all.empty());
    auto* goca = dynamic_cast<zorResGOCA*>(res.get());
    const tagSIZE area = goca->getSize();
    for (zorGraphicObject* o : all) {
        // Each figure's position is held against the area, its extent is not: a figure may start
        // inside and still reach beyond the edge.
        EXPECT_GE(o->getAbsoluteXPos(), 0) << o->getType();
        EXPECT_LE(o->getAbsoluteXPos(), (float)area.cx) << o->getType();
        EXPECT_GE(o->getAbsoluteYPos(), 0) << o->getType();
        EXPECT_LE(o->getAbsoluteYPos(), (float)area.cy) << o->getType();
    }
}
} // namespace
