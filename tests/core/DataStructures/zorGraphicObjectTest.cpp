// Page objects writing themselves: each kind's one operation, the brackets
// of GOCA objects and areas, and the values that reference objects and
// reference object lists lend the objects they write.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vmrRecordingVisitor.h"
#include "vmrTestSupport.h"
#include "zorAFPObject.h"
#include "zorAnnotationObject.h"
#include "zorBarcodeObject.h"
#include "zorCell.h"
#include "zorContainerObject.h"
#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorImageObject.h"
#include "zorLineObject.h"
#include "zorReferenceObject.h"
#include "zorReferenceObjectList.h"
#include "zorTextObject.h"
#include "zorTiffObject.h"

namespace {

// Lets page objects write themselves to a recording visitor and compares the names of the
// operations, in order, with the expected list. Simple kinds make one call, while areas and GOCA
// objects put a begin and an end call around their children. Reference objects and reference lists
// change the target's values for the duration of the write and restore them afterwards, which is
// why visitors that look at the target during the call are needed. The last test stands apart and
// checks how rotation angles are brought into range.
typedef std::vector<std::string> Lines;

class zorGraphicObjectWriteTest : public vmrRegistryTest {};

TEST_F(zorGraphicObjectWriteTest, EachKindCallsItsOperation)
{
    struct Case {
        std::function<zorGraphicObject*()> make;
        const char* operation;
    };
    // Each row holds a factory instead of an object, so the loop gets a fresh object, owns it
    // through unique_ptr and starts with no flags left over from another row.
    const Case cases[] = {
        {[] { return new zorTextObject(); }, "writeTextObject"},
        {[] { return new zorLineObject(); }, "writeLineObject"},
        {[] { return new zorImageObject(); }, "writeImageObject"},
        {[] { return new zorCell(); }, "writeCellObject"},
        {[] { return new zorTiffObject(); }, "writeTiffObject"},
        {[] { return new zorAFPObject(nullptr, 0); }, "writeAFPObject"},
        {[] { return new zorContainerObject(); }, "writeContainerObject"},
        {[] { return new zorBarcodeObject(); }, "writeBarcodeObject"},
        {[] { return new zorAnnotationObject(); }, "writeAnnotationObject"},
        {[] { return new zorBeginControlObject(); }, "beginControlObject"},
        {[] { return new zorEndControlObject(); }, "endControlObject"},
        {[] { return new zorBoxObject(); }, "writeBoxObject"},
        {[] { return new zorFullArcObject(); }, "writeFullArcObject"},
        {[] { return new zorPartialArcObject(); }, "writePartialArcObject"},
        {[] { return new zorFilletObject(); }, "writeFilletObject"},
        {[] { return new zorCurveObject(); }, "writeCurveObject"},
        {[] { return new zorLineListObject(); }, "writeLineListObject"},
        {[] { return new zorMarkerObject(); }, "writeMarkerObject"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<zorGraphicObject> object(c.make());
        // Removed and suppressed objects reach their operation too: the
        // engines decide what they draw (isPresentable).
        object->setRemove(true);
        object->setSuppress(true);
        vmrRecordingVisitor visitor;
        object->write(&visitor);
        // Writing to no visitor must be harmless. The single line expected below also shows that
        // this second call records nothing.
        object->write(nullptr);
        EXPECT_EQ((Lines{c.operation}), visitor.lines) << c.operation;
        ASSERT_EQ(1u, visitor.objects.size());
        EXPECT_EQ(object.get(), visitor.objects[0]);
        // With both flags set the result is -3, which differs from suppressed alone (-1) and
        // removed alone (-2), so a caller can tell the three states apart.
        EXPECT_EQ(-3, zorVisitor::isPresentable(object.get()));
    }
}

TEST_F(zorGraphicObjectWriteTest, PresentableStates)
{
    zorTextObject text;
    EXPECT_EQ(0, zorVisitor::isPresentable(nullptr));
    EXPECT_EQ(1, zorVisitor::isPresentable(&text));
    text.setSuppress(true);
    EXPECT_EQ(-1, zorVisitor::isPresentable(&text));
    text.setSuppress(false);
    text.setRemove(true);
    EXPECT_EQ(-2, zorVisitor::isPresentable(&text));
}

TEST_F(zorGraphicObjectWriteTest, AreaWritesItsChildrenAtItsIncludePosition)
{
    zorAreaObject area;
    for (int i = 0; i < 3; ++i)
        area.addObject(new zorLineObject());
    // A null entry in the child list must be passed over: four entries are stored, but three line
    // calls are expected.
    area.getObjectList()->add(nullptr);
    area.setIncludePos(50, 60);
    vmrRecordingVisitor visitor;
    area.write(&visitor);
    EXPECT_EQ((Lines{"beginAreaObject", "writeLineObject", "writeLineObject", "writeLineObject",
                     "endAreaObject"}),
              visitor.lines);
    // Index 0 is the begin call and index 4 the end call, so 1 to 3 are the children. They were
    // given no position of their own; 50 and 60 come from the area.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(50, visitor.positions[i].x);
        EXPECT_EQ(60, visitor.positions[i].y);
    }
    // Suppressed or empty: nothing at all.
    area.setSuppress(true);
    zorAreaObject empty;
    vmrRecordingVisitor quiet;
    area.write(&quiet);
    empty.write(&quiet);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST_F(zorGraphicObjectWriteTest, GOCAObjectBracketsItsDrawingObjects)
{
    zorGOCAObject goca;
    goca.addObject(new zorBoxObject());
    // The nested area must keep its own brackets inside those of the GOCA object, and the box
    // added before it must be written before it.
    zorAreaObject* area = new zorAreaObject();
    area->addObject(new zorLineObject());
    goca.addObject(area);
    vmrRecordingVisitor visitor;
    goca.write(&visitor);
    EXPECT_EQ((Lines{"beginGOCAObject", "writeBoxObject", "beginAreaObject", "writeLineObject",
                     "endAreaObject", "endGOCAObject"}),
              visitor.lines);
}

// Notes the values the target carries while it is written; throws when asked.
class WatchingVisitor : public vmrRecordingVisitor {
public:
    bool fail = false;
    std::vector<std::string> seen;
    void writeImageObject(zorImageObject* image) override
    {
        // The values are noted before the throw below, so a failing write still leaves its entry;
        // the test counts on three entries for two good writes and one failed one.
        seen.push_back(std::to_string(static_cast<int>(image->getAbsoluteXPos())) + "," +
                       std::to_string(static_cast<int>(image->getAbsoluteYPos())) + " upi " +
                       std::to_string(image->getUnitsPerInch()) + " rot " +
                       std::to_string(image->getIAxisRot()) + " size " +
                       std::to_string(image->getSize().cx) + "x" + std::to_string(image->getSize().cy) +
                       " trim " + std::to_string(image->getLeftTrim()));
        if (fail)
            throw std::runtime_error("engine failed");
    }
};

TEST_F(zorGraphicObjectWriteTest, ReferenceLendsItsPlacementAndGivesItBack)
{
    zorImageObject image;
    image.setAbsolutePos(1, 2);
    image.setUnitsPerInch(240);
    image.setIAxisRot(0);
    image.setSize(10, 20);
    zorReferenceObject ref;
    // The image is on the stack and declared before the reference, so it still exists when the
    // reference is destroyed, and the reference must not delete it.
    ref.setObject(&image);
    ref.setAbsolutePos(300, 400);
    ref.setUnitsPerInch(1440);
    ref.setIAxisRot(90);
    ref.setObjectSize(_zorFloatPoint{30, 40});
    ref.setLeftTrim(5);
    WatchingVisitor visitor;
    ref.write(&visitor);
    ref.write(&visitor);
    visitor.fail = true;
    // The exception has to reach the caller, and the borrowed values must be put back on this path
    // as well. Otherwise the image would keep 300,400 and the other lent values after a failure.
    EXPECT_THROW(ref.write(&visitor), std::runtime_error);
    ASSERT_EQ(3u, visitor.seen.size());
    for (const std::string& s : visitor.seen)
        EXPECT_EQ("300,400 upi 1440 rot 90 size 30x40 trim 5", s);
    // Written twice and failed once: the shared image is where it was.
    EXPECT_EQ(1, image.getAbsoluteXPos());
    EXPECT_EQ(2, image.getAbsoluteYPos());
    EXPECT_EQ(240, image.getUnitsPerInch());
    EXPECT_EQ(0, image.getIAxisRot());
    EXPECT_EQ(10, image.getSize().cx);
    EXPECT_EQ(0, image.getLeftTrim());
}

TEST_F(zorGraphicObjectWriteTest, ReferencesInARingWriteNothingAgain)
{
    zorReferenceObject a;
    zorReferenceObject b;
    // The two objects point at each other, and the third one at itself. A write that simply
    // followed the target would recurse without end, so a reference already being written must
    // stop there.
    a.setObject(&b);
    b.setObject(&a);
    zorReferenceObject self;
    self.setObject(&self);
    zorReferenceObject none;
    vmrRecordingVisitor visitor;
    a.write(&visitor);
    self.write(&visitor);
    // A reference without a target is written too and must neither crash nor record anything.
    none.write(&visitor);
    EXPECT_TRUE(visitor.lines.empty());
}

TEST_F(zorGraphicObjectWriteTest, ReferenceListLendsPositionMediaUnitsAndSequence)
{
    zorTextObject textObject;
    zorLineObject line;
    zorTextObject* text = &textObject;
    text->setIncludePos(1, 1);
    text->setContainerResolution(240);
    // The entries are stack objects, so neither this list nor the reference list may delete them.
    zorLinkedList<zorGraphicObject> objects(false);
    objects.add(text);
    // The null entry between text and line must not end the walk: the line after it is still
    // expected.
    objects.add(nullptr);
    objects.add(&line);
    zorReferenceObjectList list;
    list.setObjectList(&objects);
    list.setIncludePos(5, 6);
    list.setPresentationMedia(zorGraphicObject::MEDIA_OVERLAY);
    list.setUnitsPerInch(1440);
    list.setSequenceId(7);

    class Watch : public vmrRecordingVisitor {
    public:
        std::string seen;
        void writeTextObject(zorTextObject* t) override
        {
            // These values are read during the call because the list takes them back once the
            // write is over; reading them afterwards would show the text's own values.
            seen = std::to_string(static_cast<int>(t->getIncludePos().x)) + " media " +
                   std::to_string(t->getPresentationMedia()) + " res " +
                   std::to_string(t->getContainerResolution()) + " seq " +
                   std::to_string(t->getContainerSequenceId());
            // The base method records the operation name. Without this call the text would be
            // missing from the lines compared below.
            vmrRecordingVisitor::writeTextObject(t);
        }
    } visitor;
    list.write(&visitor);
    EXPECT_EQ((Lines{"writeTextObject", "writeLineObject"}), visitor.lines);
    EXPECT_EQ("5 media 2 res 1440 seq 7", visitor.seen);
    // Position 1 and resolution 240 were set on the text before, and sequence 0 is what it had
    // without being set; 5, 1440 and 7 must be gone again.
    EXPECT_EQ(1, text->getIncludePos().x);
    EXPECT_EQ(240, text->getContainerResolution());
    EXPECT_EQ(0, text->getContainerSequenceId());

    // A list that stands among its own objects writes them once.
    objects.add(&list);
    // The lines of the first write are still in the visitor, so they are cleared before the same
    // two are expected again.
    visitor.lines.clear();
    list.write(&visitor);
    EXPECT_EQ((Lines{"writeTextObject", "writeLineObject"}), visitor.lines);
}

// Rotations are kept within a full turn, whatever the input gave: sense 0
// stores 360 - angle, other senses the angle, and an angle outside 0 to 360
// (a damaged X'FFFF' field, a PDF matrix of no number) is taken modulo 360.
TEST(GraphicObjectRotation, StaysWithinAFullTurn)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float angle;
        int sense;
        float stored;
    } cases[] = {
        {90, 0, 270},         {0, 0, 360},   {360, 0, 0},    {270, 1, 270}, {359.5f, 1, 359.5f},
        {65535, 0, 345},      {450, 0, 270}, {-90, 1, 270},  {720, 1, 0},   {-65175, 1, 345},
        {3.4e38f, 1, 0},      {inf, 1, 0},   {-inf, 0, 0},   {std::nanf(""), 1, 0},
    };
    // Sense 0 with 65535 gives 360 - 65535 = -65175. Taking away whole turns leaves -15, and one
    // more turn makes 345. Angle 0 with sense 0 gives 360, which is kept and not folded to 0, so
    // the range includes both ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " sense " + std::to_string(c.sense));
        zorImageObject image;
        image.setRotation(c.angle, c.sense);
        const float r = image.getRotation();
        // A NaN fails both range checks, since comparisons with it are false, so these two lines
        // also prove that the stored value is a number.
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 360.0f);
        // The condition is false for 3.4e38, plus infinity and NaN, so these get the range check
        // alone. Minus infinity passes it and is compared with its expected 0.
        if (c.angle < 1e30f)
            EXPECT_FLOAT_EQ(c.stored, r);
    }
}

} // namespace
