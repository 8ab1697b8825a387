/*
 * Collects drawing orders and puts them out as one AFP graphics object. Orders handed to
 * GOCA::addOrder gather in the active Graphics Data field, whose running total length decides when
 * it is closed and the next one opened. Nothing reaches the stream before GOCA::write; its first
 * call places the environment group and the Begin field ahead of the gathered fields and the End
 * field behind them, and later calls send the same list again. Container fields share one writer
 * that sends an introducer and then the children, while the control instructions patch their
 * values into byte templates. All orders must be added before the first write.
 */
#include "Graphics.h"

#include <cstring>

#include "DataStream.h"
#include "GOCAOrders.h"
#include "Logger.h"
#include "ObjectArea.h"
#include "SFITemplates.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// The object's Begin and End fields.
const FieldForm formBGR = {SFI_BGR, sizeof SFI_BGR, "zor::afp::BeginGraphicsObject::write", "Begin Graphics Object",
                           "BeginGraphicsObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};
const FieldForm formEGR = {SFI_EGR, sizeof SFI_EGR, "zor::afp::EndGraphicsObject::write", "End Graphics Object",
                           "EndGraphicsObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};

} // namespace

BeginGraphicsObject::BeginGraphicsObject(const char* name) : BeginEndField(formBGR, name) {}
EndGraphicsObject::EndGraphicsObject(const char* name) : BeginEndField(formEGR, name) {}

const unsigned char G_GDDSFI_DOS[10] = {0x09, 0xF7, 0x07, 0xB0, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00};
// The entries without an initialiser are zero. WSControlInstruction::write overwrites them except
// index 4, its bytes[3], which therefore goes out as zero.
const unsigned char G_GDDSFI_WS[21] = {0x14, 0xF6, 0x12};

namespace {

// The introducer with the field's total length, then its children; -2
// after the introducer when there is none.
int writeWithChildren(StructuredField* field, const unsigned char* introducer, DataStream* stream,
                      unsigned short flags, ContentList* children)
{
    if (stream == nullptr)
        return -1;
    int result = StructuredField::writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    unsigned char head[8];
    std::memcpy(head, introducer, sizeof head);
    // The length replaces the first two bytes of the copied template. It starts at 8 for the
    // introducer and grows with each child: a descriptor holding a window specification (20) and a
    // drawing order subset (9) carries 8 + 20 + 9 = 37.
    put16(head, field->getTotalLength());
    result = stream->write(head, (int)sizeof head);
    if (result != 0)
        return result;
    if (children == nullptr)
        return -2;
    return writeContent(children, stream, flags);
}

} // namespace

// The length is added at the moment of the call, so an order must have its final size before it is
// added; a later change of size would leave the field's length wrong. Values that keep the size,
// such as the segment length set by GOCA::closeField, may still change afterwards. A null order is
// logged and leaves length and count untouched.
void GraphicsData::addOrder(GOCAOrder* order)
{
    _ao_logDebugInfo("zor::afp::GraphicsData::addOrder");
    if (order == nullptr) {
        _ao_logDebugInfo("\tGocaOrder = (NULL)");
        return;
    }
    // The sum is cut to 16 bits, so the caller has to bound it; GOCA::addOrder compares it with
    // its limit before it calls here.
    setTotalLength((unsigned short)(getTotalLength() + order->evaluateLength()));
    addToContent(tripletListRef(), order);
    orderCount++;
}

int GraphicsData::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::GraphicsData::write");
    return writeWithChildren(this, SFI_GAD, stream, flags, getTripletList());
}

// Copies the template from its second byte, since the first holds only the length, and overwrites
// the five settable positions; bytes 3 and 4 keep the template's zeros. The count sent comes from
// evaluateLength, so that value and the array size (both 9) have to change together.
int DOSControlInstruction::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::DOSControlInstruction::write");
    if (stream == nullptr)
        return -1;
    unsigned char bytes[9];
    std::memcpy(bytes, G_GDDSFI_DOS + 1, sizeof bytes);
    bytes[2] = processSpecifier;
    bytes[5] = subsetLevel;
    bytes[6] = version;
    bytes[7] = fieldLength;
    bytes[8] = coordinateFormat;
    return stream->write(bytes, (int)evaluateLength());
}

WSControlInstruction::WSControlInstruction(unsigned char pictureFrameSize, unsigned char unitBase,
                                           unsigned short xResolution, unsigned short yResolution,
                                           unsigned short imageXYResolution, short left, short right, short bottom,
                                           short top, unsigned char flags)
    : pictureFrameSize(pictureFrameSize), unitBase(unitBase), xResolution(xResolution), yResolution(yResolution),
      imageXYResolution(imageXYResolution), left(left), right(right), bottom(bottom), top(top), flags(flags)
{
}

// Works as the drawing order subset does, with 20 bytes: two single bytes at 4 and 5, then seven
// 16-bit values at the even offsets 6 to 18. The window edges are signed, and the casts keep their
// bit pattern, so -1 is passed to put16 as 0xFFFF.
int WSControlInstruction::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::WSControlInstruction::write");
    if (stream == nullptr)
        return -1;
    _ao_logInfo("Windows Specify Control Instruction ");
    unsigned char bytes[20];
    std::memcpy(bytes, G_GDDSFI_WS + 1, sizeof bytes);
    bytes[2] = flags;
    bytes[4] = pictureFrameSize;
    bytes[5] = unitBase;
    put16(bytes + 6, xResolution);
    put16(bytes + 8, yResolution);
    put16(bytes + 10, imageXYResolution);
    put16(bytes + 12, (unsigned short)left);
    put16(bytes + 14, (unsigned short)right);
    put16(bytes + 16, (unsigned short)bottom);
    put16(bytes + 18, (unsigned short)top);
    return stream->write(bytes, (int)evaluateLength());
}

// Instructions are written in the order in which they are added, and each one's length enters the
// field's total here, before anything is written.
void GraphicsDataDescriptor::addControlInstruction(ControlInstruction* instruction)
{
    _ao_logDebugInfo("zor::afp::GraphicsDataDescriptor::addControlInstruction");
    if (instruction == nullptr) {
        _ao_logDebugInfo("\tControlInstruction = (NULL)");
        return;
    }
    setTotalLength((unsigned short)(getTotalLength() + instruction->evaluateLength()));
    addToContent(tripletListRef(), instruction);
}

int GraphicsDataDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::GraphicsDataDescriptor::write");
    // Only logged here; writeWithChildren returns -1 for the null stream before it touches
    // anything.
    if (stream == nullptr)
        _ao_logDebugInfo("\tStream = (NULL)");
    return writeWithChildren(this, SFI_GDD, stream, flags, getTripletList());
}

// The area's position and rotation are copied into the content's origin and rotation here. The
// setters for position and rotation change the area's values alone, so the content keeps what the
// constructor received.
GOCA::GOCA(const char* text, unsigned short xPosition, unsigned short yPosition, unsigned char xBase,
           unsigned char yBase, unsigned short xUnits, unsigned short yUnits, unsigned short xRotation,
           unsigned short yRotation, unsigned char pictureFrameSize, unsigned char unitBase,
           unsigned short xResolution, unsigned short yResolution, unsigned short imageXYResolution, short left,
           short right, short bottom, short top, unsigned char windowFlags, unsigned char processSpecifier,
           unsigned char subsetLevel, unsigned char version, unsigned char fieldLength,
           unsigned char coordinateFormat)
    : xPosition(xPosition), yPosition(yPosition), xBase(xBase), yBase(yBase), xUnits(xUnits), yUnits(yUnits),
      xRotation(xRotation), yRotation(yRotation), xContent((short)xPosition), yContent((short)yPosition),
      xContentRotation((short)xRotation), yContentRotation((short)yRotation), pictureFrameSize(pictureFrameSize),
      unitBase(unitBase), xResolution(xResolution), yResolution(yResolution), imageXYResolution(imageXYResolution),
      left(left), right(right), bottom(bottom), top(top), windowFlags(windowFlags),
      processSpecifier(processSpecifier), subsetLevel(subsetLevel), version(version), fieldLength(fieldLength),
      coordinateFormat(coordinateFormat)
{
    name = Utils::setMutator(nullptr, text, 0);
}

// The environment group, the active field and its Begin Segment order are not deleted here,
// because they are held through the content list; deleting them as well would free them twice.
GOCA::~GOCA()
{
    delete content;
    delete[] name;
}

// Stores values for the environment group, which is filled during the first write, so a call after
// that no longer changes the output. Of these members only unitBase was already set by the
// constructor; the group passes it on with the window specification.
void GOCA::setObjectAreaDescriptorDetails(unsigned char descriptorPositionIdValue, unsigned short xExtentValue,
                                          unsigned short yExtentValue, long colorValue,
                                          unsigned char areaPositionIdValue, unsigned char refCSysValue,
                                          unsigned char, unsigned char sizeTypeValue, unsigned char unitBaseValue,
                                          ColorSpecificationTriplet::ColorSpace colorSpaceValue)
{
    descriptorPositionId = descriptorPositionIdValue;
    xExtent = xExtentValue;
    yExtent = yExtentValue;
    color = colorValue;
    areaPositionId = areaPositionIdValue;
    refCSys = refCSysValue;
    sizeType = sizeTypeValue;
    unitBase = unitBaseValue;
    colorSpace = colorSpaceValue;
}

void GOCA::setName(const char* text)
{
    // A null pointer must not reach %s, hence the substitute text.
    _ao_logDebugInfoVA("Name=%s", text != nullptr ? text : "(null)");
    name = Utils::setMutator(name, text, 0);
}

// The open field's orders are not yet in orderCount. With ten orders added to a first field, since
// closed, and one to the second, this gives 12 + 3 = 15, as each field brings two orders of its
// own.
int GOCA::getOrderCount() const { return orderCount + (activeField != nullptr ? activeField->getOrderCount() : 0); }

// Begin Segment has to be the field's first order, because closeField subtracts its size from the
// front of the field. The pointer is kept since its data length is known only when the field
// closes. The previous field stays in the content list when activeField moves on.
void GOCA::openField(unsigned char flag2)
{
    GraphicsData* field = new GraphicsData();
    addToContent(content, field);
    activeField = field;
    beginSegment = new BeginSegmentOrder();
    beginSegment->setFlag2(flag2);
    field->addOrder(beginSegment);
    SetBackgroundMixOrder* mix = new SetBackgroundMixOrder();
    mix->setMixMode(5);
    field->addOrder(mix);
}

// Needs an open field. A total length of 100 gives 100 - 8 - 14 = 78, the 8 being the field's
// introducer.
void GOCA::closeField()
{
    // The segment counts the bytes after its own 14 in the field.
    beginSegment->setSegmentDataLength((unsigned short)(activeField->getTotalLength() - 8 - 14));
}

// The first order opens the first field, so an object that never receives one has no Graphics Data
// field at all.
void GOCA::addOrder(GOCAOrder* order)
{
    _ao_logDebugInfo("zor::afp::GOCA::addOrder");
    if (order == nullptr) {
        _ao_logDebugInfo("\tGocaOrder = (NULL)");
        return;
    }
    if (activeField == nullptr)
        openField(0x00);
    if (sizeLimit == 0)
        sizeLimit = GRAPHICS_DATA_LIMIT;
    const unsigned int total = activeField->getTotalLength();
    // A field may be filled exactly: at a total of 8,190 an order of 2 bytes still fits, while one
    // of 3 bytes would make 8,193 and goes into a new field.
    if (total + order->evaluateLength() > sizeLimit) {
        closeField();
        // The closing field's count must be added before openField replaces activeField, or its
        // orders would be missing from getOrderCount.
        orderCount += activeField->getOrderCount();
        openField(0x06);
    }
    activeField->addOrder(order);
}

int GOCA::addObjectEnvironmentGroup()
{
    _ao_logDebugInfo("zor::afp::GOCA::addObjectEnvironmentGroup");
    if (environment == nullptr)
        environment = new ObjectEnvironmentGroup();
    environment->addObjectAreaDescriptor(descriptorPositionId, xBase, yBase, xUnits, yUnits, sizeType, xExtent,
                                         yExtent, color, colorSpace);
    environment->addObjectAreaPosition(areaPositionId, (short)xPosition, (short)yPosition, xRotation, yRotation,
                                       xContent, yContent, xContentRotation, yContentRotation, refCSys);
    environment->addGraphicsDataDesriptor(pictureFrameSize, unitBase, xResolution, yResolution, imageXYResolution,
                                          left, right, bottom, top, windowFlags, processSpecifier, subsetLevel,
                                          version, fieldLength, coordinateFormat);
    // Position 0 puts the group ahead of the Graphics Data fields that addOrder has already placed
    // in the list.
    addToContent(content, environment, 0);
    return 0;
}

int GOCA::initialize()
{
    _ao_logDebugInfo("zor::afp::GOCA::initialize");
    // The list is still null when nothing has been added yet.
    if (content == nullptr)
        content = new ContentList(true);
    // The group goes in before the Begin field: both are inserted at the front, so the one
    // inserted last ends up first.
    addObjectEnvironmentGroup();
    addStructuredField(new BeginGraphicsObject(name), 1);
    return 0;
}

int GOCA::finalize()
{
    _ao_logDebugInfo("zor::afp::GOCA::finalize");
    // Without any order there is no segment to close. The last field's orders stay out of
    // orderCount, as getOrderCount still adds them from activeField.
    if (activeField != nullptr && beginSegment != nullptr)
        closeField();
    addStructuredField(new EndGraphicsObject(name), 2);
    return 0;
}

void GOCA::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (field != nullptr)
        addToContent(content, field, placement == 2 ? -1 : 0);
}

int GOCA::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::GOCA::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream is (null)");
        return -1;
    }
    // The page writes each child once; a second write gives the same bytes.
    if (!completed) {
        // Set once so that a repeated write does not insert a second group, Begin and End field.
        // The last segment's length is fixed here as well, so an order added later would not be
        // counted in it.
        completed = true;
        initialize();
        finalize();
    }
    return writeContent(content, stream, flags);
}

} // namespace afp
} // namespace zor
