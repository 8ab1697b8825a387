// Resource kinds: short forms, listing rows, and how includes write
// resources through a visitor.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorReferenceObjectList.h"
#include "zorResGOCA.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorResPSEG.h"
#include "zorResPageDef.h"
#include "ResPageDefinition.h"
#include "vmrRecordingVisitor.h"
#include "zorVisitor.h"

namespace {

// Prints one line per call; answers writeObjectReference with `answer`.
class TraceVisitor : public vmrRecordingVisitor {
public:
    // The answer steers zorIncludedRes::write. With 2 the resource is drawn in place, with 1 only
    // indirect references are written.
    explicit TraceVisitor(int a) : answer(a) {}
    int writeObjectReference(zorIncludedRes* inc, bool medium) override
    {
        add("ref " + name(inc->getResName()) + (medium ? " medium" : ""));
        return answer;
    }
    int writeIndirectObjectReference(zorIncludedRes* inc) override
    {
        add("indirect " + name(inc->getResName()));
        return 0;
    }
    // Called for resources that are mapped and not included. The prefix "mapped" keeps the two
    // overloads apart in the trace.
    int writeIndirectObjectReference(zorMappedRes* mapped) override
    {
        add("indirect mapped " + name(mapped->getMappedResName()));
        return 0;
    }
    void setCurrentFontLocalMapId(int id) override
    {
        // The base version is called too, so that the visitor really holds the id and the trace
        // line is only an addition.
        zorVisitor::setCurrentFontLocalMapId(id);
        add("font " + std::to_string(id));
    }
    // Building a std::string from a null pointer is undefined, so a missing name becomes the text
    // NULL.
    static std::string name(const char* n) { return n ? n : "NULL"; }

    int answer;
};

// A page object that reports where and under which resource it is drawn.
class TraceObject : public zorGraphicObject {
public:
    // Only the pointer is kept, so the tag must outlive the object. The tests pass string
    // literals.
    explicit TraceObject(const char* t) : tag(t) {}
    int getType() override { return GOT_TEXT; }
    void write(zorVisitor* v) override
    {
        char line[160];
        // The parent is read at drawing time, because the include sets it on the objects just for
        // the draw. Without a parent the line shows NULL and a rotation of -1.
        zorRes* p = getParent();
        snprintf(line, sizeof line, "draw %s at %.0f,%.0f in %s rot %d media %d", tag,
                 getIncludePos().x, getIncludePos().y, p ? p->getName() : "NULL",
                 p ? p->getIncludedRotation() : -1, getPresentationMedia());
        // The cast is unchecked: a TraceObject may only be written through a TraceVisitor.
        static_cast<TraceVisitor*>(v)->add(line);
    }
    const char* tag;
};

// Only fonts look at the name. An x in either case gives XFNT, a C gives CFNT, and so do "default"
// and a null name, while "Arial" is unknown. The other kinds ignore the name, and a value outside
// the handled kinds, such as 9, gives None.
TEST(zorResKinds, ShortFormsOfTypes)
{
    struct Case {
        zorRes::ResType type;
        const char* name;
        const char* form;
    } cases[] = {
        {zorRes::RES_FONT, "x0abc", "XFNT"},  {zorRes::RES_FONT, "C0H20000", "CFNT"},
        {zorRes::RES_FONT, "default", "CFNT"}, {zorRes::RES_FONT, "Arial", "Unknown Type"},
        {zorRes::RES_FONT, nullptr, "CFNT"},  {zorRes::RES_NONE, "X0", "None"},
        {static_cast<zorRes::ResType>(9), "X0", "None"}, {zorRes::RES_OVERLAY, nullptr, "OLY"},
        {zorRes::RES_CODEPAGE, nullptr, "CDP"}, {zorRes::RES_OBJECTCONTAINER, nullptr, "IOB"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.form, zorRes::getTypeAsString(c.type, c.name)) << c.type;
}

class zorResTest : public vmrRegistryTest {};

TEST_F(zorResTest, ListingRowsOfOverlaysAndSegments)
{
    zorResOverlay missing("O1MISS");
    // toString returns an array made with new[], which the caller must delete, hence
    // unique_ptr<char[]> and not a plain pointer.
    std::unique_ptr<char[]> row(missing.toString());
    // The name and its (*) mark share a column of 13 characters: O1MISS(*) has 9 and gets 4
    // blanks. The overlay is neither found nor inline, which gives the mark and the No.
    EXPECT_EQ(std::string("\r\n       O1MISS(*)    No      Mapped Resources=None\r\n") +
                  std::string(28, ' ') + "Medium Included Resources=None\r\n" +
                  std::string(28, ' ') + "Included Resources=None\r\n",
              row.get());

    // A name longer than its column runs straight into the Yes that follows it. A fixed row buffer
    // would overflow or cut it.
    zorResOverlay overlay(std::string(300, 'O').c_str()); // never cut
    overlay.setFound(true);
    overlay.setInline(true);
    zorMappedRes* font = new zorMappedRes(1, zorRes::RES_FONT, "C0H20000");
    font->setCodePageName("T1V10500");
    zorMapCodedFont* mcf = new zorMapCodedFont();
    mcf->setFontHeight(120);
    font->setMapCodedFont(mcf);
    overlay.addMappedRes(font);
    zorResPSEG segment("S1LOGO");
    // Bound to a segment object, this entry lists Bounded=Yes. The font above is known by name
    // only and lists Bounded=No.
    overlay.addMappedRes(new zorMappedRes(2, &segment));
    // The coordinates are printed with two decimals and padded to seven characters, so 1.5 becomes
    // "1.50" and three blanks. The include is listed without a bound resource, by its name and
    // type.
    overlay.addInclRes(new zorIncludedRes(_zorFloatPoint{1.5f, 20}, nullptr, "S1LOGO",
                                          zorRes::RES_PAGESEGMENT));
    row.reset(overlay.toString());
    EXPECT_EQ("\r\n       " + std::string(300, 'O') +
                  "Yes     Mapped Resources="
                  "{Type=CFNT Id=1 CHS=C0H20000 CDP=T1V10500 FontHeight=120 Bounded=No} "
                  "{Type=PSEG Id=2 Name=S1LOGO Bounded=Yes} \r\n" +
                  std::string(28, ' ') + "Medium Included Resources=None\r\n" +
                  std::string(28, ' ') +
                  "Included Resources= {Type=PSEG Name=S1LOGO   Position=(1.50   ,20.00  ) }\r\n",
              row.get());
    // A segment row ends after the inline column, with no lists of mapped or included resources.
    row.reset(segment.toString());
    EXPECT_STREQ("\r\n       S1LOGO(*)    No      ", row.get());
    // A font without a name prints NULL, directly followed by Bounded with no blank between them.
    zorMappedRes unnamed(3, zorRes::RES_FONT, nullptr);
    std::string entry;
    unnamed.appendListingEntry(entry);
    EXPECT_EQ("{Type=CFNT Id=3 Name=NULLBounded=No} ", entry);
}

// An overlay O1 that includes the page segment S1 and holds one object.
class zorResIncludeTest : public zorResTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so what it prepares is in place before any resource is
        // created.
        zorResTest::SetUp();
        segment.reset(new zorResPSEG("S1"));
        segment->addObject(new TraceObject("segment"));
        overlay.reset(new zorResOverlay("O1"));
        overlay->addObject(new TraceObject("overlay"));
        // Placed at 10,20 and bound to the segment, so writing the overlay also reaches the
        // segment's object.
        zorIncludedRes* inc = new zorIncludedRes(_zorFloatPoint{10, 20}, segment.get(), "S1",
                                                 zorRes::RES_PAGESEGMENT);
        overlay->addInclRes(inc);
        // Known by name only. It leaves no line when the overlay is drawn in place and shows up
        // only among the indirect references.
        overlay->addMappedRes(new zorMappedRes(1, zorRes::RES_FONT, "C0H20000"));
        include.reset(new zorIncludedRes(_zorFloatPoint{100, 200}, overlay.get(), "O1",
                                         zorRes::RES_OVERLAY));
        include->setXOrientation(90);
    }
    // Members are destroyed in reverse order: first the include, then the overlay, then the
    // segment. Each one goes before the resource it points to, so keep this order.
    std::unique_ptr<zorResPSEG> segment;
    std::unique_ptr<zorResOverlay> overlay;
    std::unique_ptr<zorIncludedRes> include;
};

TEST_F(zorResIncludeTest, DrawnInPlaceIncludesFirstThenObjects)
{
    TraceVisitor visitor(2);
    include->write(&visitor, false);
    // The segment appears at its own 10,20, not added to the overlay's 100,200, and comes before
    // the overlay's object. Media 3 marks the segment and 2 the overlay. The test never calls
    // fixAbsPosition itself, so writing the include has to position the resources first.
    std::vector<std::string> want = {
        "ref O1",
        "font 256",
        "ref S1",
        "font 256",
        "draw segment at 10,20 in S1 rot 0 media 3",
        "draw overlay at 100,200 in O1 rot 90 media 2",
    };
    EXPECT_EQ(want, visitor.lines);
    // Rotation, position and parent were set for this draw only. They must be back at their
    // defaults afterwards, because another include may use the same overlay elsewhere.
    EXPECT_EQ(0, overlay->getIncludedRotation());
    EXPECT_EQ(0, overlay->getIncludePos().x);
    EXPECT_EQ(nullptr, overlay->getParent());
    // This static position outlives the draw and still holds the overlay's 100, although the
    // nested segment was placed at 10 in between.
    EXPECT_EQ(100, zorResOverlay::fptInclResPos.x);
}

TEST_F(zorResIncludeTest, DeclinedIncludeWritesReferencesOnly)
{
    // With the answer 1 nothing is drawn and no font id is set. The second argument of write is
    // passed on as the medium flag of the first reference.
    TraceVisitor visitor(1);
    include->write(&visitor, true);
    // The order is fixed: the overlay itself, then its mapped resources, then its included ones.
    std::vector<std::string> want = {"ref O1 medium", "indirect O1", "indirect mapped C0H20000",
                                     "indirect S1"};
    EXPECT_EQ(want, visitor.lines);
}

TEST_F(zorResIncludeTest, EmptyAndUnboundIncludesDrawNothing)
{
    vmrConsoleCapture console;
    // Without a name and type the constructor warns but still builds a usable object of type
    // RES_NONE.
    zorIncludedRes empty(_zorFloatPoint{1, 1}, nullptr);
    EXPECT_EQ("Warning! Include Resource cannot be empty.\n", console.text());
    EXPECT_EQ(zorRes::RES_NONE, empty.getResType());
    TraceVisitor visitor(2);
    // The visitor is asked even though there is no resource. Its answer 2 then has nothing to
    // draw, so the reference line stays alone.
    empty.write(&visitor, false);
    EXPECT_EQ(std::vector<std::string>{"ref NULL"}, visitor.lines);
    zorResOverlay bare("O2");
    // Adds two lines to the one already recorded, since the visitor is not cleared in between.
    zorIncludedRes inc(_zorFloatPoint{0, 0}, &bare, "O2", zorRes::RES_OVERLAY);
    inc.write(&visitor, false);
    EXPECT_EQ(3u, visitor.lines.size()); // ref, font; an overlay without content draws nothing
}

TEST_F(zorResIncludeTest, ReferenceListStandsForTheResourceObjects)
{
    // The overlay's own includes are written at filling time; its objects
    // are left to the list, which the page draws among its objects.
    zorReferenceObjectList list;
    // Once a list is attached, the include fills it instead of drawing the overlay's own objects.
    include->setMediaReferenceObject(&list);
    include->setSequenceId(4);
    overlay->setResolution(1440);
    TraceVisitor visitor(2);
    include->write(&visitor, false);
    // Compared with drawing in place, only the line "draw overlay" is missing. The nested segment
    // has no list of its own and is drawn at once.
    std::vector<std::string> want = {"ref O1", "font 256", "ref S1", "font 256",
                                     "draw segment at 10,20 in S1 rot 0 media 3"};
    EXPECT_EQ(want, visitor.lines);
    // The list points to the overlay's own object list and holds no copy, so the overlay must live
    // as long as the list is used.
    EXPECT_EQ(overlay->getObjectList(), list.getObjectList());
    EXPECT_EQ(overlay.get(), list.getParent());
    EXPECT_EQ(zorGraphicObject::MEDIA_OVERLAY, list.getPresentationMedia());
    // The resolution comes from the overlay, while rotation, position and sequence id come from
    // the include.
    EXPECT_EQ(1440, list.getUnitsPerInch());
    EXPECT_EQ(90, list.getIncludedRotation());
    EXPECT_EQ(100, list.getIncludePos().x);
    EXPECT_EQ(4, list.getSequenceId());

    // A segment gives its container resolution; a container inside an
    // overlay gives the overlay's sequence id.
    zorReferenceObjectList segmentList;
    segment->setContainerResolution(300);
    include->setObjectList(segment.get(), &segmentList, &visitor);
    EXPECT_EQ(zorGraphicObject::MEDIA_PAGESEGMENT, segmentList.getPresentationMedia());
    EXPECT_EQ(300, segmentList.getUnitsPerInch());
    zorResObjectContainer container("B1");
    zorContainerObject* object = new zorContainerObject();
    object->setUnitsPerInch(600);
    container.addObject(object);
    // The parent decides the sequence id here: the list gets 9 from the overlay and not 4 from the
    // include.
    container.setParent(overlay.get());
    // The qualified name calls the version of zorRes itself, whatever zorResOverlay declares under
    // the same name.
    overlay->zorRes::setSequenceId(9);
    zorReferenceObjectList containerList;
    include->setObjectList(&container, &containerList, &visitor);
    EXPECT_EQ(zorGraphicObject::MEDIA_OBJECTCONTAINER, containerList.getPresentationMedia());
    // A container has its resolution taken from the object it holds, here 600.
    EXPECT_EQ(600, containerList.getUnitsPerInch());
    EXPECT_EQ(9, containerList.getSequenceId());
    include->setObjectList(nullptr, &containerList, &visitor); // nothing happens
}

TEST_F(zorResTest, IncludeDetailsReachTheContainersFirstObject)
{
    // Each case includes a container holding one object of the given kind.
    struct Case {
        bool image;
        tagSIZE size;
        // 0xFF stands for no mapping option, so the object keeps its own. The size is passed only
        // when both extents are set: {400, 0} and {0, 250} each leave 11 by 22 in place.
        unsigned char mapping;
        tagSIZE wantSize;
        unsigned char wantMapping;
    } cases[] = {
        {false, {400, 300}, 0x20, {400, 300}, 0x20},
        {false, {400, 0}, 0xFF, {11, 22}, 0x30}, // one extent 0, mapping 0xFF: not passed
        {true, {500, 250}, 0x10, {500, 250}, 0x10},
        {true, {0, 250}, 0xFF, {11, 22}, 0x30},
    };
    for (const Case& c : cases) {
        zorResObjectContainer container("B1");
        // Of the two kinds only a container object takes over this flag; the image still answers
        // false to isSFObject below.
        container.setSFResource(true);
        zorGraphicObject* first;
        if (c.image) {
            zorImageObject* image = new zorImageObject();
            // The start values 11, 22 and 0x30 differ from all values passed on, so a result shows
            // whether the include replaced them or left them alone.
            image->setSize(11, 22);
            image->setMappingOption(0x30);
            first = image;
        } else {
            zorContainerObject* object = new zorContainerObject();
            object->setSize(11, 22);
            object->setMappingOption(0x30);
            first = object;
        }
        container.addObject(first);
        zorIncludedRes inc(_zorFloatPoint{7, 8}, &container, "B1", zorRes::RES_OBJECTCONTAINER);
        inc.setObjectType(13);
        inc.setObjectSize(c.size);
        inc.setMappingOption(c.mapping);
        inc.setResolution(1440);
        inc.setXoaBase(1);
        inc.setXoaUnits(14400);
        inc.setRefCoordinateSystem(1);
        inc.setXOrientation(90);
        inc.setYOrientation(180);
        inc.setContainerType(zorGraphicObject::MEDIA_PAGE);
        // getIncludeRes does more than return the container: it also copies the include's details
        // to the first object. The second call must give the same result, so nothing may add up
        // from call to call.
        for (int call = 0; call < 2; ++call) // the same each time
            ASSERT_EQ(&container, inc.getIncludeRes());
        tagSIZE size;
        int mapping, reference;
        // Size, mapping and reference system are read through the concrete type, so the branch has
        // to follow c.image just as the creation above did.
        if (c.image) {
            zorImageObject* image = static_cast<zorImageObject*>(first);
            size = image->getSize();
            mapping = image->getMappingOption();
            reference = image->getRefCoordinateSystem();
            EXPECT_FALSE(first->isSFObject());
        } else {
            zorContainerObject* object = static_cast<zorContainerObject*>(first);
            size = object->getSize();
            mapping = object->getMappingOption();
            reference = object->getRefCoordinateSystem();
            EXPECT_EQ(13, object->getObjectType());
            EXPECT_TRUE(first->isSFObject());
        }
        EXPECT_EQ(c.wantSize.cx, size.cx) << c.size.cx;
        EXPECT_EQ(c.wantSize.cy, size.cy) << c.size.cx;
        EXPECT_EQ(c.wantMapping, mapping);
        EXPECT_EQ(1, reference);
        // The values from here on are read through the common base, so one set of checks covers
        // both kinds.
        EXPECT_EQ(1440, first->getUnitsPerInch());
        EXPECT_EQ(1, first->getXUnitBase());
        EXPECT_EQ(14400, first->getXUnit());
        EXPECT_EQ(7, first->getIncludePos().x);
        EXPECT_EQ(90, first->getIAxisRot());
        EXPECT_EQ(180, first->getBAxisRot());
    }
}

TEST_F(zorResTest, ContainerRowsNameTheObjectType)
{
    zorResObjectContainer container("B1");
    std::unique_ptr<char[]> row(container.toString());
    // With no object to describe, the row ends after the inline column.
    EXPECT_STREQ("\r\n       B1(*)        No      ", row.get()); // no container object
    zorContainerObject* object = new zorContainerObject();
    object->setObjectType(13);
    object->setSize(640, 480);
    object->setData(new unsigned char[5](), 5);
    container.addObject(object);
    row.reset(container.toString());
    // The height is listed before the width, the reverse of the order in setSize. Type 13 prints
    // as JPEG, and DataSize repeats the length given to setData.
    EXPECT_EQ("\r\n       B1(*)        No      PresentationAttributes=(Height=480 Width=640)\r\n" +
                  std::string(28, ' ') + "ObjectType=JPEG\r\n" + std::string(28, ' ') +
                  "DataSize=5\r\n",
              std::string(row.get()));

    zorResOverlay overlay("O1");
    zorIncludedRes* inc = new zorIncludedRes(_zorFloatPoint{0, 0}, nullptr, "B1",
                                             zorRes::RES_OBJECTCONTAINER);
    // The include carries the type itself, so the listing can name it although no container is
    // bound.
    inc->setObjectType(13);
    overlay.addInclRes(inc);
    row.reset(overlay.toString());
    EXPECT_NE(std::string::npos, std::string(row.get()).find(" ObjectType=JPEG }")) << row.get();

    // A segment takes the deepest colour of its images.
    zorResPSEG segment("S1");
    zorImageObject* image = new zorImageObject();
    image->setIOCABitsPerPixel(24);
    segment.addObject(image);
    // This image has no depth set and must not pull the result below 24.
    segment.addObject(new zorImageObject());
    EXPECT_EQ(24, segment.getColorDepth());
}

TEST_F(zorResTest, SegmentsNeedPositioningAndGocaNeedsAnOutputThatDrawsIt)
{
    vmrConsoleCapture console;
    zorResPSEG segment("S2");
    segment.addObject(new TraceObject("a"));
    segment.addObject(new TraceObject("b"));
    // addObject numbers the objects from 1 in the order they are added, so the second one has 2.
    EXPECT_EQ(2, segment.getObjectList()->getElementAt(1)->getSequenceId());
    TraceVisitor visitor(2);
    // Before fixAbsPosition the segment refuses to draw: the visitor gets no line and the console
    // a single warning.
    segment.write(&visitor, _zorFloatPoint{0, 0});
    EXPECT_TRUE(visitor.lines.empty());
    EXPECT_EQ("Warning! fixAbsPosition() not called. Not able to display PSEG.", console.text());
    segment.fixAbsPosition();
    segment.write(&visitor, _zorFloatPoint{5, 6});
    EXPECT_EQ(2u, visitor.lines.size());
    segment.setColorDepth(8);
    // A lower depth never replaces a higher one, so 8 remains. This is the same rule as for images
    // added to a segment.
    segment.setColorDepth(1);
    EXPECT_EQ(8, segment.getColorDepth());

    zorGlobalDSPool::getSingleton()->getIni()->setOutputFormat(1); // AFP
    zorResGOCA goca("G1");
    TraceObject* shape = new TraceObject("shape");
    // Unlike a segment, a GOCA resource leaves the number of an added object as it is.
    shape->setSequenceId(7);
    goca.addObject(shape);
    EXPECT_EQ(7, shape->getSequenceId());
    visitor.lines.clear();
    // The output format alone decides: with AFP the call draws nothing, with PDF the same resource
    // is drawn. No fixAbsPosition is needed here.
    goca.write(&visitor, _zorFloatPoint{0, 0});
    EXPECT_TRUE(visitor.lines.empty());
    zorGlobalDSPool::getSingleton()->getIni()->setOutputFormat(32); // PDF
    goca.write(&visitor, _zorFloatPoint{3, 4});
    // The shape reports the position passed to write and G1 as its parent. Media 0 shows that a
    // GOCA resource gives its objects no medium of its own.
    EXPECT_EQ(std::vector<std::string>{"draw shape at 3,4 in G1 rot 0 media 0"}, visitor.lines);
}

TEST_F(zorResTest, ReferenceCountsAndMappedNames)
{
    zorResObjectContainer container("B1");
    // The count starts at 0 and has no lower limit, so it goes to -1.
    container.decrementReferenceCount(1);
    EXPECT_EQ(-1, container.getReferenceCount());
    EXPECT_EQ(nullptr, container.getFirstContainer());
    EXPECT_EQ(nullptr, container.getNextContainer());
    zorMappedRes mapped(4, zorRes::RES_OVERLAY, "O1");
    // Hands the setter the text it already stores. A setter that freed the old name before copying
    // the new one would read freed memory.
    mapped.setMappedResName(mapped.getMappedResName());
    EXPECT_STREQ("O1", mapped.getMappedResName());
    EXPECT_EQ(nullptr, mapped.getEncoding());

    zorMapCodedFont mcf;
    mcf.setGCSGID("1269");
    // The copy needs its own text: changing it to 337 must leave 1269 in the source, and clearing
    // it must not free the source's string.
    zorMapCodedFont copy(mcf);
    copy.setGCSGID("337");
    EXPECT_STREQ("1269", mcf.getGCSGID());
    copy.clear();
    EXPECT_EQ(nullptr, copy.getGCSGID());
    zorFontHandle handle;
    handle.setTypeFaceName("Times");
    handle.setCodePageName("T1V10500");
    // Typeface and code page names are compared without regard to case.
    EXPECT_TRUE(handle.isMatching(true, 0, 0, 0, 0, "TIMES", "t1v10500"));
    // Two things differ from the call above, the flag and the missing code page, so this line does
    // not tell which of them prevents the match.
    EXPECT_FALSE(handle.isMatching(false, 0, 0, 0, 0, "Times", nullptr));
}

TEST_F(zorResIncludeTest, OverlayIsPositionedOnceAndTracedWhenAsked)
{
    overlay->setResolution(1440);
    overlay->fixAbsPosition();
    // Positioning the overlay passes its resolution down to the included segment and to its own
    // objects.
    EXPECT_EQ(1440, segment->getContainerResolution());
    EXPECT_EQ(1440, overlay->getObjectList()->getElementAt(0)->getContainerResolution());
    // The new value must not get through: the second call returns early, and the objects keep
    // 1440.
    overlay->setResolution(300);
    overlay->fixAbsPosition(); // once in its lifetime
    EXPECT_EQ(1440, overlay->getObjectList()->getElementAt(0)->getContainerResolution());

    // Level 1 turns on the tracing of overlay calls, which goes to stderr.
    zorGlobalDSPool::getSingleton()->getIni()->setDevTestLevel("1,");
    TraceVisitor visitor(2);
    zorResOverlay empty("O9");
    testing::internal::CaptureStderr();
    // An overlay without content returns before its closing trace line, so write(O9) shows a Begin
    // and no End. The reference call below runs through and shows both.
    empty.write(&visitor, _zorFloatPoint{0, 0});
    overlay->writeObjectReference(&visitor);
    EXPECT_EQ("[ResOverlay]: (Begin): write(O9)\n"
              "[ResOverlay]: (Begin): writeObjectReference(O1)\n"
              "[ResOverlay]: (End): writeObjectReference(O1)\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(zorResTest, MapCodedFontClassWarnings)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    char dir[] = "/tmp/vmrMcfXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    // The warnings go to the log, so the level has to be set and the file opened before the checks
    // run.
    log->setLogLevel("2,");
    log->open("mcf.log", dir);
    zorMapCodedFont mcf;
    // Tests both edges of the valid range 1 to 9: 0 and 10 must warn, 1 and 9 must stay silent.
    for (unsigned char value : {0, 1, 9, 10}) {
        mcf.setFontThickness(value);
        mcf.setWidthToHeightRatio(value);
        mcf.checkFontStrokeWidth();
        mcf.checkFontRatio();
    }
    // Closing the log first makes sure that all its text is on disk before it is read back.
    log->close();
    std::string text = vmrReadFile(std::string(dir) + "/mcf.log");
    // The directory is removed before the text is checked, so a failed check leaves no files
    // behind.
    vmrRemoveTree(dir);
    for (const char* line : {"Warning! Illegal value  0 for Font class Width",
                             "Warning! Illegal value  10 for Font class Width",
                             "Warning! Illegal value 0 for Font Width to Height Ratio",
                             "Warning! Illegal value 10 for Font Width to Height Ratio"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // The blank after the 1 matters, because without it the warning for 10 would match too. The
    // width message has two blanks before its number and the ratio message one, so this line
    // covers the width and the next one the ratio.
    EXPECT_EQ(std::string::npos, text.find("value  1 ")) << text;
    EXPECT_EQ(std::string::npos, text.find("value 9 ")) << text;
}

TEST_F(zorResTest, PageDefinitionPassesToItsDefinition)
{
    zorResPageDef pageDef;
    // Without a definition the page definition answers each of these calls with null or RES_NONE
    // instead of failing.
    EXPECT_EQ(nullptr, pageDef.toString());
    EXPECT_EQ(nullptr, pageDef.getFirstDataMap());
    EXPECT_EQ(zorRes::RES_NONE, pageDef.getType());
    zor::afp::ResPageDefinition* definition = new zor::afp::ResPageDefinition();
    definition->addDataMap(new zor::afp::DataMap("DM1"));
    definition->addDataMap(new zor::afp::DataMap("DM2"));
    zor::afp::ConditionalProcessingControl* control = new zor::afp::ConditionalProcessingControl(7);
    control->setTriggered(true);
    definition->addConditionalProcessingControl(control);
    pageDef.setResPageDefinition(definition);
    // Data maps are found by name without regard to case, and a null name finds nothing.
    EXPECT_STREQ("DM2", pageDef.getDataMap("dm2")->getName());
    EXPECT_EQ(nullptr, pageDef.getDataMap(nullptr));
    EXPECT_STREQ("DM1", pageDef.getNextDataMap()->getName()); // no walk yet: from the first
    EXPECT_STREQ("DM2", pageDef.getNextDataMap()->getName());
    // The walk ends with null after the last map. getFirstDataMap then starts again from DM1.
    EXPECT_EQ(nullptr, pageDef.getNextDataMap());
    EXPECT_STREQ("DM1", pageDef.getFirstDataMap()->getName());
    // Takes back the triggered state of the conditional processing controls, so they can fire
    // again. The control itself stays in the definition.
    pageDef.reset();
    EXPECT_FALSE(pageDef.getConditionalProcessingControl(7)->isTriggered());
    // From here on the pointers definition and control are dangling and must not be used. DM1 is
    // gone because lookups go to the new, empty definition.
    pageDef.setResPageDefinition(new zor::afp::ResPageDefinition()); // the old one is deleted
    EXPECT_EQ(nullptr, pageDef.getDataMap("DM1"));
}

} // namespace
