// GOCA graphics: each drawing order's bytes at each compliance level, the
// Graphics Data and Graphics Data Descriptor fields, and whole graphics
// objects packed into Graphics Data fields of at most 8,192 bytes, walked
// by the core's reader and by FOP's parser.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GOCAOrders.h"
#include "Graphics.h"
#include "ObjectArea.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

// One row of the order table. The level and colour range are part of the row because they decide
// whether an order is written at all, so the test puts them in force before it calls make.
struct OrderCase
{
    const char* what;
    int level;
    bool fullRange;
    std::function<GOCAOrder*()> make;
    const char* hex; // empty: nothing written
    // An empty hex does not fix the answer: at level 4 the fractional line width is refused with
    // -1, while a process colour is left out and still answers 0. With fullRange set the RGB
    // colour is written at level 4 too.
    int result;
};

// Builder for rows that test an order just as its constructor leaves it.
template <class T> std::function<GOCAOrder*()> plain()
{
    return [] { return new T(); };
}

// The packing of value depends on the colour space. RGB has red in the lowest byte, so 0x336699 is
// written as 99 66 33, whereas CMYK and CIELab go from the highest byte down. Highlight holds a
// two-byte colour, then coverage, then shading: 0x00016400 gives 00 01 64 and 0x00010032 gives 00
// 01 32, and the part that is zero gets size 0 and no data byte.
GOCAOrder* processColor(SetProcessColorOrder::eColorSpace space, unsigned long value)
{
    SetProcessColorOrder* o = new SetProcessColorOrder();
    o->setColor(space, value);
    return o;
}

// A line carries its own start point, so one end point already makes 8 data bytes. Coordinates are
// signed, two bytes each, high byte first: (100, -50) becomes 00 64 FF CE.
GOCAOrder* line(short x0, short y0, std::initializer_list<_SPOINT> points)
{
    LineOrder* o = new LineOrder();
    o->setFirstLineStartPoint(x0, y0);
    for (const _SPOINT& p : points)
        o->addEndPoint(p);
    return o;
}

const OrderCase orderCases[] = {
    {"Set Line Type solid", 2, false,
     [] {
         SetLineTypeOrder* o = new SetLineTypeOrder();
         o->setLineType(SetLineTypeOrder::SOLID);
         return o;
     },
     "18 07", 0},
    {"Set Current Position", 2, false,
     [] {
         SetCurrentPositionOrder* o = new SetCurrentPositionOrder();
         // Negative and large values show sign and byte order: -1 is FF FF and 300 is 01 2C.
         o->setXPosition(-1);
         o->setYPosition(300);
         return o;
     },
     "21 04 FF FF 01 2C", 0},
    {"Set Extended Color", 2, false,
     [] {
         SetExtendedColorOrder* o = new SetExtendedColorOrder();
         o->setColor(SetExtendedColorOrder::BLACK);
         return o;
     },
     "26 02 FF 08", 0},
    {"Begin Area, default", 2, false, plain<BeginAreaOrder>(), "68 C0", 0},
    {"Begin Area, no boundary", 2, false,
     [] {
         BeginAreaOrder* o = new BeginAreaOrder();
         // Replaces the default flag byte X'C0' rather than adding to it.
         o->setFlags(0x80);
         return o;
     },
     "68 80", 0},
    {"End Area", 2, false, plain<EndAreaOrder>(), "60 00", 0},
    {"End Area with data", 2, false,
     [] {
         EndAreaOrder* o = new EndAreaOrder();
         // This array is gone once the lambda returns, so the expected 01 02 03 relies on the
         // order holding its own copy.
         const unsigned char data[3] = {1, 2, 3};
         o->setData(data, 3);
         return o;
     },
     "60 03 01 02 03", 0},
    {"Set Background Mix", 2, false,
     [] {
         SetBackgroundMixOrder* o = new SetBackgroundMixOrder();
         o->setMixMode(5);
         return o;
     },
     "0D 05", 0},
    {"Set Line Width", 2, false,
     [] {
         SetLineWidthOrder* o = new SetLineWidthOrder();
         o->setIntegralMultiplier(3);
         return o;
     },
     "19 03", 0},
    {"Set Pattern Set", 2, false, plain<SetPatternSetOrder>(), "08 00", 0},
    {"Set Pattern Symbol", 2, false,
     [] {
         SetPatternSymbolOrder* o = new SetPatternSymbolOrder();
         o->setSymbolCodePoint(SetPatternSymbolOrder::SOLID_FILL);
         return o;
     },
     "28 10", 0},
    {"Begin Segment, defaults", 2, false, plain<BeginSegmentOrder>(), "70 0C 00 00 00 00 00 06 00 00 00 00 00 00", 0},
    {"Begin Segment, names cut and translated", 2, false,
     [] {
         BeginSegmentOrder* o = new BeginSegmentOrder();
         // Names have four bytes: this one is cut to SEGM, and the shorter AB is filled up with
         // zero bytes.
         o->setSegmentName("SEGMENT1");
         o->setPredecessorSuccessorName("AB");
         o->setSegmentDataLength(0x1234);
         // Set after the names and still applied to both, so the translation must not depend on
         // the order of these calls.
         o->setEBCDICTranslationEncoding(true);
         return o;
     },
     "70 0C E2 C5 C7 D4 00 06 12 34 C1 C2 00 00", 0},
    {"Set Fractional Line Width", 3, false,
     [] {
         SetFractionalLineWidthOrder* o = new SetFractionalLineWidthOrder();
         o->setIntegralMultiplier(2);
         o->setFractionalMultiplier(128);
         return o;
     },
     "11 02 02 80", 0},
    {"Set Fractional Line Width at IS/2", 4, false, plain<SetFractionalLineWidthOrder>(), "", -1},
    {"Line", 2, false, [] { return line(0, 0, {{100, -50}}); }, "C1 08 00 00 00 00 00 64 FF CE", 0},
    {"Line at current position, no point", 2, false, plain<LineAtCPOrder>(), "81 00", 0},
    {"Line at current position", 2, false,
     [] {
         // There is no start point here, so the data is 4 bytes per point: two points give a
         // length of 8, and an order with none is just 81 00.
         LineAtCPOrder* o = new LineAtCPOrder();
         o->addEndPoint(1, 2);
         o->addEndPoint(-3, 4);
         return o;
     },
     "81 08 00 01 00 02 FF FD 00 04", 0},
    {"Process colour RGB red", 2, false, [] { return processColor(SetProcessColorOrder::RGB, 0xFF); },
     "B2 0D 00 01 00 00 00 00 08 08 08 00 FF 00 00", 0},
    {"Process colour RGB, red lowest", 2, false, [] { return processColor(SetProcessColorOrder::RGB, 0x336699); },
     "B2 0D 00 01 00 00 00 00 08 08 08 00 99 66 33", 0},
    {"Process colour CMYK", 2, false, [] { return processColor(SetProcessColorOrder::CMYK, 0x11223344); },
     "B2 0E 00 04 00 00 00 00 08 08 08 08 11 22 33 44", 0},
    {"Process colour highlight with coverage", 2, false,
     [] { return processColor(SetProcessColorOrder::HIGHLIGHT, 0x00016400); },
     "B2 0D 00 06 00 00 00 00 10 08 00 00 00 01 64", 0},
    {"Process colour highlight with shading", 2, false,
     [] { return processColor(SetProcessColorOrder::HIGHLIGHT, 0x00010032); },
     "B2 0D 00 06 00 00 00 00 10 00 08 00 00 01 32", 0},
    {"Process colour CIELab", 2, false, [] { return processColor(SetProcessColorOrder::CIELAB, 0x508090); },
     "B2 0D 00 08 00 00 00 00 08 08 08 00 50 80 90", 0},
    {"Process colour standard OCA", 2, false, [] { return processColor(SetProcessColorOrder::STANDARD_OCA, 8); },
     "B2 0C 00 40 00 00 00 00 10 00 00 00 00 08", 0},
    {"Process colour RGB at IS/2", 4, false, [] { return processColor(SetProcessColorOrder::RGB, 0xFF); }, "", 0},
    {"Process colour CMYK at IS/2", 4, false, [] { return processColor(SetProcessColorOrder::CMYK, 1); }, "", 0},
    {"Process colour RGB at IS/2, full range", 4, true, [] { return processColor(SetProcessColorOrder::RGB, 0xFF); },
     "B2 0D 00 01 00 00 00 00 08 08 08 00 FF 00 00", 0},
};

class GraphicsTest : public afpStreamTest
{
protected:
    // The profile belongs to a singleton and keeps its values from one row or test to the next, so
    // a test that depends on the level sets it first. The default argument also switches off a
    // full colour range left by an earlier row.
    static void setLevel(int level, bool fullRange = false)
    {
        zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
        profile->setActiveComplianceLevel((zor::OutputProfile::eComplianceLevel)level);
        profile->setAllowFullRangeOfColorsForGOCA(fullRange);
    }

    // The graphics object as the AFP output makes it for a page of 6120 by
    // 7920 units at 14400 units per ten inches.
    static GOCA* pageGraphics(const char* name)
    {
        // The graphics window runs from 0 down to -7920, so drawing coordinates on the page have a
        // negative Y, while the object area below takes the same height as a positive number.
        GOCA* g = new GOCA(name, 0, 0, 0, 0, 14400, 14400, 0, 90, 0, 0, 14400, 14400, 0, 0, 6120, -7920, 0, 0x50,
                           0xB0, 2, 0, 1, 0);
        g->setObjectAreaDescriptorDetails(1, 6120, 7920, 0, 1, 1, 16, 2, 0, ColorSpecificationTriplet::CS_NONE);
        return g;
    }

    // At two bytes, 18 07, this is the smallest step by which the tests can fill a Graphics Data
    // field.
    static SetLineTypeOrder* solid()
    {
        SetLineTypeOrder* o = new SetLineTypeOrder();
        o->setLineType(SetLineTypeOrder::SOLID);
        return o;
    }
};

TEST_F(GraphicsTest, EachOrderWritesItsBytesAtEachLevel)
{
    for (const OrderCase& c : orderCases)
    {
        SCOPED_TRACE(c.what);
        setLevel(c.level, c.fullRange);
        log.lines.clear();
        // Built only after setLevel, so that construction, evaluateLength and write all see the
        // same level.
        std::unique_ptr<GOCAOrder> order(c.make());
        const vmrBytes meant = vmrHex(c.hex);
        // The length a Graphics Data field counts is what the order writes.
        EXPECT_EQ(meant.size(), order->evaluateLength());
        afpMemoryOut out;
        // Orders never write X'5A', whatever the flags.
        EXPECT_EQ(c.result, order->write(&out.stream, 1, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
        // A missing stream is refused with -1 whatever the level, even for orders that would write
        // nothing and answer 0.
        EXPECT_EQ(-1, order->write(nullptr, 0, nullptr));
    }
    setLevel(4);
    // Emptied so that the message looked for below can only come from the order refused here.
    log.lines.clear();
    SetFractionalLineWidthOrder refused;
    afpMemoryOut out;
    refused.write(&out.stream, 0, nullptr);
    EXPECT_NE(std::string::npos, log.lines.find("GOCA Set Fractional line width order not allowed for MODCA-IS2 AFP "
                                                "Compliance. Ignoring the GOCA Order"));
}

TEST_F(GraphicsTest, PointOrdersRefuseThePointPastTheirCapacity)
{
    LineAtCPOrder atCurrent;
    LineOrder line;
    // The order's length is a single byte. At 4 bytes per point, 63 points make 252, and a 64th
    // would make 256, which no longer fits. The Line order spends one of the 63 on its start
    // point, so it takes 62 end points.
    for (short i = 0; i < 63; i++)
        EXPECT_EQ(0, atCurrent.addEndPoint(i, (short)-i));
    for (short i = 0; i < 62; i++)
        EXPECT_EQ(0, line.addEndPoint(i, i));
    // A full order answers 1, not the -1 used for a missing stream.
    EXPECT_EQ(1, atCurrent.addEndPoint(7, 7));
    EXPECT_EQ(1, line.addEndPoint(7, 7));
    for (GOCAOrder* order : {(GOCAOrder*)&atCurrent, (GOCAOrder*)&line})
    {
        // Code byte, length byte and 252 bytes of points.
        EXPECT_EQ(254, order->evaluateLength());
        afpMemoryOut out;
        EXPECT_EQ(0, order->write(&out.stream, 0, nullptr));
        const vmrBytes bytes = out.bytes();
        ASSERT_EQ(254u, bytes.size());
        // The points counted without the two leading bytes: 252 is X'FC'.
        EXPECT_EQ(0xFC, bytes[1]);
        // The last point is the 63rd written, not the refused one.
        EXPECT_EQ(order == &line ? afpHexOf("00 3D 00 3D") : afpHexOf("00 3E FF C2"),
                  afpHexText(vmrBytes(bytes.end() - 4, bytes.end())));
    }
}

TEST_F(GraphicsTest, GraphicsFieldsAndControlInstructions)
{
    setLevel(2);
    GraphicsData data;
    data.addOrder(solid());
    // 8 bytes of field introducer and the 2 of the order; the X'5A' is not counted, as the same 00
    // 0A in both outputs shows.
    EXPECT_EQ(10, data.getTotalLength());
    afpMemoryOut out;
    EXPECT_EQ(0, data.write(&out.stream, 0, nullptr));
    EXPECT_EQ(afpHexOf("00 0A D3 EE BB 00 00 00 18 07"), afpHexText(out.bytes()));
    afpMemoryOut withIntroducer;
    data.write(&withIntroducer.stream, 1, nullptr);
    EXPECT_EQ(afpHexOf("5A 00 0A D3 EE BB 00 00 00 18 07"), afpHexText(withIntroducer.bytes()));

    // A field without orders writes its introducer and answers -2.
    GraphicsData empty;
    afpMemoryOut alone;
    EXPECT_EQ(-2, empty.write(&alone.stream, 0, nullptr));
    EXPECT_EQ(afpHexOf("00 08 D3 EE BB 00 00 00"), afpHexText(alone.bytes()));

    ObjectEnvironmentGroup group;
    // The descriptor has 8 bytes of introducer, 9 for the part opened by F7 and 20 for the window
    // opened by F6, together 37 or X'25'. In the window 14400 is 38 40, 6120 is 17 E8 and -7920 is
    // E1 10. The group adds its own begin and end fields of 8 bytes each.
    group.addGraphicsDataDesriptor(0, 0, 14400, 14400, 0, 0, 6120, -7920, 0, 0x50, 0xB0, 2, 0, 1, 0);
    afpMemoryOut descriptor;
    group.write(&descriptor.stream, 0, nullptr);
    EXPECT_EQ(afpHexOf("00 08 D3 A8 C7 00 00 00"
                       " 00 25 D3 A6 BB 00 00 00 F7 07 B0 00 00 02 00 01 00"
                       " F6 12 50 00 00 00 38 40 38 40 00 00 00 00 17 E8 E1 10 00 00"
                       " 00 08 D3 A9 C7 00 00 00"),
              afpHexText(descriptor.bytes()));

    // The window specification passes the stream's refusal on.
    WSControlInstruction window(0, 0, 1, 1, 0, 0, 1, 0, 1, 0);
    zor::DataStream noCore;
    EXPECT_EQ(-1, window.write(&noCore, 0, nullptr));
    EXPECT_EQ(-1, window.write(nullptr, 0, nullptr));
}

TEST_F(GraphicsTest, ObjectsPackOrdersIntoFieldsOfAtMost8192Bytes)
{
    setLevel(2);
    struct Case
    {
        // Orders of two bytes each. A field spends 8 bytes on its introducer, 14 on Begin Segment
        // and 2 on the mix order, so 4084 orders fill it exactly: 24 + 8168 = 8192. One more opens
        // a second field of 26 bytes.
        int orders;
        std::vector<unsigned> gadLengths;
        // What follows Begin Segment in the field, the mix order included: 2 + 2 = 4 for one order
        // and 2 + 8168 = 8170 for a full field.
        std::vector<unsigned> segmentLengths;
        // The object counts the orders it adds itself, two for each field: 4085 orders in two
        // fields give 4089. Without any order there is no data field and the count stays 0.
        int count;
    } cases[] = {
        {0, {}, {}, 0},
        {1, {26}, {4}, 3},
        {4084, {8192}, {8170}, 4086},
        {4085, {8192, 26}, {8170, 4}, 4089},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orders);
        std::unique_ptr<GOCA> g(pageGraphics("G0001001LONG"));
        for (int i = 0; i < c.orders; i++)
            g->addOrder(solid());
        EXPECT_EQ(c.count, g->getOrderCount());
        afpMemoryOut out;
        EXPECT_EQ(0, g->write(&out.stream, 1, nullptr));
        const vmrBytes bytes = out.bytes();

        // Lengths are those the fields state, without the X'5A'. The data fields go between the
        // environment group and the end field, and an object without orders still writes all the
        // rest.
        std::vector<std::pair<unsigned, unsigned>> meant = {
            {0xD3A8BB, 16}, {0xD3A8C7, 8}, {0xD3A66B, 28}, {0xD3AC6B, 32}, {0xD3A6BB, 37}, {0xD3A9C7, 8}};
        for (unsigned length : c.gadLengths)
            meant.push_back({0xD3EEBB, length});
        meant.push_back({0xD3A9BB, 16});
        EXPECT_EQ(meant, afpFieldsOf(bytes, true));

        // Every field opens with its Begin Segment: X'00' in flag 2 for the
        // first, X'06' for the others, and the length of what follows it.
        size_t at = 0;
        std::vector<unsigned> segments;
        for (const auto& f : afpFieldsOf(bytes, true))
        {
            if (f.first == 0xD3EEBB)
            {
                // Skips the X'5A' and the 8 bytes of introducer to reach the first order.
                const unsigned char* order = &bytes[at + 1 + 8];
                EXPECT_EQ(0x70, order[0]);
                EXPECT_EQ(segments.empty() ? 0x00 : 0x06, order[7]);
                segments.push_back((unsigned)(order[8] << 8 | order[9]));
                // Begin Segment is 14 bytes long, so the mix order comes right behind it, in the
                // second field as in the first.
                EXPECT_EQ(afpHexOf("0D 05"), afpHexText(vmrBytes(order + 14, order + 16)));
            }
            // The stated length leaves out the X'5A', hence the 1; without it every later offset
            // would be wrong.
            at += 1 + f.second;
        }
        EXPECT_EQ(c.segmentLengths, segments);
        // Begin and End carry the name's first eight characters.
        EXPECT_EQ(vmrEbcdic("G0001001"), vmrBytes(bytes.begin() + 9, bytes.begin() + 17));
        EXPECT_EQ(vmrEbcdic("G0001001"), vmrBytes(bytes.end() - 8, bytes.end()));
        // Only this case has two data fields, so it is the one worth walking as a whole.
        if (c.orders == 4085)
            expectWalks(bytes, meant);
    }
}

TEST_F(GraphicsTest, AreaWithLinesAndColourReadsBack)
{
    setLevel(2);
    std::unique_ptr<GOCA> g(pageGraphics("G0001002"));
    // Red, because the lowest byte of an RGB value is the red one.
    g->addOrder(processColor(SetProcessColorOrder::RGB, 0x0000FF));
    SetPatternSetOrder* set = new SetPatternSetOrder();
    g->addOrder(set);
    SetPatternSymbolOrder* symbol = new SetPatternSymbolOrder();
    symbol->setSymbolCodePoint(SetPatternSymbolOrder::SOLID_FILL);
    g->addOrder(symbol);
    g->addOrder(new BeginAreaOrder());
    // The start point is repeated as the last end point, which closes the rectangle. Start and
    // four end points make 2 + 20 = 22 bytes.
    g->addOrder(line(100, -100, {{1000, -100}, {1000, -1000}, {100, -1000}, {100, -100}}));
    g->addOrder(new EndAreaOrder());
    // Six orders added here, and the Begin Segment and mix orders that the object puts in front.
    EXPECT_EQ(8, g->getOrderCount());
    afpMemoryOut out;
    g->write(&out.stream, 1, nullptr);
    const vmrBytes bytes = out.bytes();
    const auto fields = afpFieldsOf(bytes, true);
    ASSERT_EQ(8u, fields.size());
    // 14 + 2 + 15 + 2 + 2 + 2 + 22 + 2 bytes of orders.
    EXPECT_EQ((std::pair<unsigned, unsigned>{0xD3EEBB, 8 + 61}), fields[6]);
    expectWalks(bytes, fields);
}

} // namespace
