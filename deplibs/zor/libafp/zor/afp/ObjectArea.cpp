/*
 * Builds and writes the fields that describe where an object's area lies on the page and how its
 * content is mapped into it, together with the group that frames them. The group collects its
 * fields through the add methods; its first write adds the begin and end fields and gives the area
 * position the area descriptor, whose units set the range for clamping. Each field copies a
 * constant template, fills in its own values and then writes introducer, head and triplets or
 * repeating groups. Content built on a first write is kept, so writing again does not add it
 * twice.
 */
#include "ObjectArea.h"

#include <cstring>

#include "BeginEnd.h"
#include "DataPool.h"
#include "DataStream.h"
#include "Graphics.h"
#include "IOCAImage.h"
#include "IncludeObject.h"
#include "Logger.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// ---------------------------------------------------------------- OBD

ObjectAreaDescriptor::ObjectAreaDescriptor(unsigned char positionId, unsigned char xBase, unsigned char yBase,
                                           unsigned short xUnits, unsigned short yUnits, unsigned char sizeType,
                                           unsigned short xExtent, unsigned short yExtent, long color,
                                           ColorSpecificationTriplet::ColorSpace colorSpace)
    : Descriptor(xBase, yBase, xUnits, yUnits, xExtent, yExtent), positionId(positionId), sizeType(sizeType),
      color(color), colorSpace(colorSpace)
{
    // The length starts with the fixed head alone; write reads the total back after the triplets
    // have been added.
    setTotalLength(sizeof SFI_OBD);
}

int ObjectAreaDescriptor::addDescriptorPositionTriplet()
{
    if (positionTriplet == nullptr)
        positionTriplet = new DescriptorPositionTriplet(positionId);
    addTriplet(positionTriplet);
    return 0;
}

int ObjectAreaDescriptor::addMeasurementUnitsTriplet()
{
    if (unitsTriplet == nullptr)
        unitsTriplet = new MeasurementUnitsTriplet(getXUnitBase(), getYUnitBase(), getXUnits(), getYUnits());
    addTriplet(unitsTriplet);
    return 0;
}

int ObjectAreaDescriptor::addObjectAreaSizeTriplet()
{
    if (sizeTriplet == nullptr)
        sizeTriplet = new ObjectAreaSizeTriplet(sizeType, getXExtent(), getYExtent());
    addTriplet(sizeTriplet);
    return 0;
}

int ObjectAreaDescriptor::addColorSpecificationTriplet()
{
    // A new triplet is made at each call and no pointer to it is kept, unlike the three triplets
    // above, so write must reach this call only once.
    addTriplet(new ColorSpecificationTriplet(colorSpace, (unsigned long)color));
    return 0;
}

int ObjectAreaDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ObjectAreaDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // Attaching the triplets a second time would repeat them in the field. They must be in place
    // before the head is filled, because its length is taken from getTotalLength at that point.
    if (!attached) {
        attached = true;
        addDescriptorPositionTriplet();
        addMeasurementUnitsTriplet();
        addObjectAreaSizeTriplet();
        // For these two colour spaces no colour triplet is added, and the colour value given to
        // the constructor does not reach the output.
        if (colorSpace != ColorSpecificationTriplet::CS_NONE && colorSpace != ColorSpecificationTriplet::CS_STANDARD_OCA)
            addColorSpecificationTriplet();
    }
    _ao_logInfo("ObjectAreaDescriptor");
    writeIntroducer(stream, flags);
    unsigned char head[sizeof SFI_OBD];
    std::memcpy(head, SFI_OBD, sizeof head);
    // The length goes into a local copy, which leaves the shared template unchanged for other
    // descriptors.
    put16(head, getTotalLength());
    stream->write(head, (int)sizeof head);
    return writeTriplets(stream, flags);
}

// ---------------------------------------------------------------- OBP

namespace {

// Rotations given in degrees or as their codes.
unsigned short areaRotation(int value)
{
    // The three codes are far larger than any angle in use, so both forms can share one parameter:
    // 90 is converted to X'2D00', while 0x2D00 (11520 as a number) passes through. Without these
    // cases a code would be taken for an unknown angle and become 0.
    switch (value) {
    case 0x2D00:
        return 0x2D00;
    case 0x5A00:
        return 0x5A00;
    case 0x8700:
        return 0x8700;
    default:
        return IncludeObject::rotationCode(value);
    }
}

} // namespace

// Stores the length as well as returning it. The write below sends that many bytes, so this has to
// run first; addObjectAreaDefinition sees to that.
unsigned char ObjectAreaDefinition::evaluateLength() { return length = SFI_OBP_RG[0]; }

int ObjectAreaDefinition::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    // Starting from the template keeps the bytes that are not set below: byte 0, the group's
    // length, and byte 11, between the area rotations and the content origin.
    unsigned char bytes[sizeof SFI_OBP_RG];
    std::memcpy(bytes, SFI_OBP_RG, sizeof bytes);
    // Offsets take three bytes and rotations two, so the positions step 1, 4, 7, 9 and then 12,
    // 15, 18, 20. An xPos of 100 is written as X'000064' and -1 as X'FFFFFF'.
    IncludeObject::putOffset(bytes + 1, xPos);
    IncludeObject::putOffset(bytes + 4, yPos);
    put16(bytes + 7, areaRotation(xRot));
    put16(bytes + 9, areaRotation(yRot));
    IncludeObject::putOffset(bytes + 12, xocPos);
    IncludeObject::putOffset(bytes + 15, yocPos);
    // The content rotations are held signed: X'8700' comes as a negative.
    put16(bytes + 18, areaRotation((unsigned short)xocRot));
    put16(bytes + 20, areaRotation((unsigned short)yocRot));
    bytes[22] = refCSys;
    // The log shows the values as they are held, not as written: a rotation given as 90 is logged
    // as 90 although the field carries X'2D00'.
    _ao_logInfoVA("X-axis origin of Object area : %d", xPos);
    _ao_logInfoVA("Y-axis origin of Object area : %d", yPos);
    _ao_logInfoVA("Object areas X-axis rotation : %d", xRot);
    _ao_logInfoVA("Object areas Y-axis rotation : %d", yRot);
    _ao_logInfoVA("X-axis origin of Object content : %d", xocPos);
    _ao_logInfoVA("Y-axis origin of Object content : %d", yocPos);
    _ao_logInfoVA("Object contents X-axis rotation : %d", xocRot);
    _ao_logInfoVA("Object contents Y-axis rotation : %d", yocRot);
    _ao_logInfoVA("Reference coordinate system : %d", refCSys);
    return stream->write(bytes, length);
}

void ObjectAreaRepeatingGroup::addObjectAreaDefinition(ObjectAreaDefinition* definition)
{
    if (definition == nullptr) {
        _ao_logDebugInfo("\tTriplet = (NULL)");
        return;
    }
    // The sum is what write tests, so a group without definitions has length 0 and is refused
    // there.
    length = (unsigned short)(length + definition->evaluateLength());
    addToContent(list, definition);
}

int ObjectAreaRepeatingGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr || list == nullptr || length == 0) {
        _ao_logDebugInfo("\tStream or pLstWritableContext or TotalLength = (NULL)");
        return -1;
    }
    return writeContent(list, stream, flags);
}

void ObjectAreaPosition::addRepeatingGroup(ObjectAreaRepeatingGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tRepeatingGroup = (NULL)");
        return;
    }
    // The group's length is read once, at this moment. A definition put into the group afterwards
    // would not be counted in the field's total, so groups have to be complete before they are
    // added.
    setTotalLength((unsigned short)(getTotalLength() + group->evaluateLength()));
    addToContent(tripletListRef(), group);
}

int ObjectAreaPosition::write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    _ao_logDebugInfo("zor::afp::ObjectAreaPosition::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    // The IS2 path only limits the offsets and then joins the other one, so both produce the same
    // layout.
    if (levelIsIS2())
        return writeModcaIS2(stream, flags, from);
    return writeModcaP(stream, flags, from);
}

namespace {

short clampTo(const char* what, short value, int maximum)
{
    // With a maximum of 5461, a value of 6000 becomes 5461, -10 becomes 0, and 5461 itself is kept
    // without a warning.
    if (value >= 0 && value <= maximum)
        return value;
    // The cast loses nothing: the maximum is used only when a short value exceeds it, so it is
    // below 32,767 here.
    short moved = (short)(value < 0 ? 0 : maximum);
    _ao_logWarningVA("Object Area Position(OBP) %s value \"%d\" is not within valid range(%d-%d). Setting it to %d",
                     what, value, 0, maximum, moved);
    return moved;
}

} // namespace

int ObjectAreaPosition::writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength is NULL");
        return -1;
    }
    // The descriptor is set by the environment group's finalize. A position written without one
    // still goes out, with its offsets as given.
    if (descriptor == nullptr) {
        // Without the area's units there is no range to keep to.
        _ao_logError("\tObjectAreaDescriptor is NULL");
        return writeModcaP(stream, flags, from);
    }
    // Each axis by its own units: 32,767 at 1,440 units per inch.
    int xMaximum = (int)(32767 * ((float)descriptor->getXUnits() / 14400.0f));
    // With 2,400 units the limit is 32767 * (2400 / 14400) = 5461.17, cut to 5461. Units of 0 give
    // a limit of 0, which moves each offset on that axis to 0.
    int yMaximum = (int)(32767 * ((float)descriptor->getYUnits() / 14400.0f));
    // The limited values replace the members, so they also hold for later writes and the same
    // warning is not repeated for them.
    xPos = clampTo("X axis origin", xPos, xMaximum);
    yPos = clampTo("Y axis origin", yPos, yMaximum);
    xocPos = clampTo("X axis content origin", xocPos, xMaximum);
    yocPos = clampTo("Y axis content origin", yocPos, yMaximum);
    return writeModcaP(stream, flags, from);
}

int ObjectAreaPosition::writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    // Only the first write builds the group; the kept pointer lets later writes refresh the same
    // definition instead of adding another.
    if (definition == nullptr) {
        ObjectAreaRepeatingGroup* group = new ObjectAreaRepeatingGroup();
        definition = new ObjectAreaDefinition();
        // The definition goes into the group before the group goes into the field, because
        // addRepeatingGroup reads the group's length straight away.
        group->addObjectAreaDefinition(definition);
        addRepeatingGroup(group);
    }
    // The values as they are now: a later write gives the same length.
    static_cast<ObjectAreaPlacement&>(*definition) = *this;
    // The position id is the one byte of the head that is changed, again in a local copy of the
    // template.
    unsigned char head[sizeof SFI_OBP];
    std::memcpy(head, SFI_OBP, sizeof head);
    head[8] = positionId;
    _ao_logInfo("Objectareaposition ");
    // An id above 127 is only reported; the byte is written as it was given.
    if (positionId > 127)
        _ao_logWarningVA("Object area position Id %d is in not in valid range(0-127)", positionId);
    else
        _ao_logInfoVA("Object area position Id : %d", positionId);
    writeIntroducer(stream, flags);
    stream->write(head, (int)sizeof head);
    return writeContent(getTripletList(), stream, flags);
}

// ---------------------------------------------------------------- MIO

MapImageObject::MapImageObject(unsigned char mapValue) : mapValue(mapValue) { setTotalLength(sizeof SFI_MIO); }

void MapImageObject::addRepeatingGroup(TripletRepeatingGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tRepeatingGroup = (NULL)");
        return;
    }
    // As with the area position, the group's length is counted at this moment, so its triplets
    // must already be in it.
    setTotalLength((unsigned short)(getTotalLength() + group->evaluateLength()));
    addToContent(tripletListRef(), group);
}

int MapImageObject::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::MapImageObject::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    // The first write creates the group with its single triplet. Filling the group before adding
    // it makes the field's total include the triplet.
    if (option == nullptr) {
        TripletRepeatingGroup* group = new TripletRepeatingGroup();
        option = new MappingOptionTriplet(mapValue);
        group->addTriplet(option);
        addRepeatingGroup(group);
    }
    // Set again at each write, so a mapping value changed since the last one replaces the old byte
    // in the existing triplet and the length stays the same.
    option->setMappingOption(mapValue);
    _ao_logInfo("MapImageObject");
    writeIntroducer(stream, flags);
    unsigned char head[sizeof SFI_MIO];
    std::memcpy(head, SFI_MIO, sizeof head);
    // Read only now, because building the group above raises the total.
    put16(head, getTotalLength());
    stream->write(head, (int)sizeof head);
    return writeContent(getTripletList(), stream, flags);
}

// ---------------------------------------------------------------- OEG

ObjectEnvironmentGroup::~ObjectEnvironmentGroup() { delete fields; }

int ObjectEnvironmentGroup::initialize()
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::initialize");
    // Runs at the first write, when the content fields are already in the list, which is why the
    // begin field is given the explicit position 0 while the other fields are added without one.
    addToContent(fields, new BeginObjectEnvironmentGroup(), 0);
    return 0;
}

int ObjectEnvironmentGroup::finalize()
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::finalize");
    addToContent(fields, new EndObjectEnvironmentGroup());
    // The link is made this late because position and descriptor may be added in either order, or
    // one of them not at all. Without a descriptor the position cannot limit its offsets to the
    // area's units.
    if (areaPosition != nullptr)
        areaPosition->setObjectAreaDescriptor(areaDescriptor);
    return 0;
}

int ObjectEnvironmentGroup::addObjectAreaDescriptor(unsigned char positionId, unsigned char xBase,
                                                    unsigned char yBase, unsigned short xUnits,
                                                    unsigned short yUnits, unsigned char sizeType,
                                                    unsigned short xSize, unsigned short ySize, long color,
                                                    ColorSpecificationTriplet::ColorSpace colorSpace)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addObjectAreaDescriptor");
    if (areaDescriptor == nullptr)
        areaDescriptor = new ObjectAreaDescriptor(positionId, xBase, yBase, xUnits, yUnits, sizeType, xSize, ySize,
                                                  color, colorSpace);
    addToContent(fields, areaDescriptor);
    return 0;
}

int ObjectEnvironmentGroup::addObjectAreaPosition(unsigned char positionId, short xPos, short yPos,
                                                  unsigned short xRot, unsigned short yRot, short xocPos,
                                                  short yocPos, short xocRot, short yocRot, unsigned char refCSys)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addObjectAreaPosition");
    if (areaPosition == nullptr)
        areaPosition = new ObjectAreaPosition();
    // The values are set on each call, not just when the position is created, so a later call
    // replaces all of them.
    areaPosition->setObjectPositionId(positionId);
    areaPosition->setXPos(xPos);
    areaPosition->setYPos(yPos);
    areaPosition->setXRot(xRot);
    areaPosition->setYRot(yRot);
    areaPosition->setXocPos(xocPos);
    areaPosition->setYocPos(yocPos);
    areaPosition->setXocRot(xocRot);
    areaPosition->setYocRot(yocRot);
    areaPosition->setRefCSys(refCSys);
    addToContent(fields, areaPosition);
    return 0;
}

int ObjectEnvironmentGroup::addMapImageObject(unsigned char mappingOption)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addMapImageObject");
    // 0xFF stands for no mapping: no field is created, and the call still counts as a success.
    if (mappingOption == 0xFF)
        return 0;
    if (mapImageObject == nullptr)
        mapImageObject = new MapImageObject(mappingOption);
    addToContent(fields, mapImageObject);
    return 0;
}

int ObjectEnvironmentGroup::addImageDataDescriptor(unsigned char unitBase, unsigned short xResolution,
                                                   unsigned short yResolution, unsigned short xSize,
                                                   unsigned short ySize, unsigned char functionSet,
                                                   bool functionSetFlag, long color)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addImageDataDescriptor");
    // The field enters the list once, on the first call; later calls change the values of that
    // same descriptor, which keeps its place among the fields.
    if (imageDescriptor == nullptr) {
        imageDescriptor = new ImageDataDescriptor();
        addToContent(fields, imageDescriptor);
    }
    imageDescriptor->setUnitBase(unitBase);
    imageDescriptor->setXResol(xResolution);
    imageDescriptor->setYResol(yResolution);
    imageDescriptor->setXSize(xSize);
    imageDescriptor->setYSize(ySize);
    imageDescriptor->setIOCA_FCNSET(functionSet);
    imageDescriptor->setIDDFunctinSet(functionSetFlag);
    imageDescriptor->setColor(color);
    return 0;
}

int ObjectEnvironmentGroup::addGraphicsDataDesriptor(unsigned char pictureFrameSize, unsigned char unitBase,
                                                     unsigned short xResolution, unsigned short yResolution,
                                                     unsigned short imageXYResolution, short left, short right,
                                                     short bottom, short top, unsigned char windowFlags,
                                                     unsigned char, unsigned char, unsigned char, unsigned char,
                                                     unsigned char)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addGraphicsDataDesriptor");
    // The descriptor and its window instruction are created together, so a descriptor that exists
    // guarantees a valid window pointer for the update further down. The five unnamed parameters
    // at the end are not used.
    if (graphicsDescriptor == nullptr) {
        graphicsDescriptor = new GraphicsDataDescriptor();
        addToContent(fields, graphicsDescriptor);
        // The drawing order instruction comes first and the window second; only the window is
        // remembered, as it alone carries values from the caller.
        graphicsDescriptor->addControlInstruction(new DOSControlInstruction());
        window = new WSControlInstruction(pictureFrameSize, unitBase, xResolution, yResolution, imageXYResolution,
                                          left, right, bottom, top, windowFlags);
        graphicsDescriptor->addControlInstruction(window);
        return 0;
    }
    // A repeated call updates the existing window in place, so the descriptor keeps its two
    // instructions.
    window->setPictureFrameSize(pictureFrameSize);
    window->setUnitBase(unitBase);
    window->setXResolution(xResolution);
    window->setYResolution(yResolution);
    window->setImageXYResolution(imageXYResolution);
    window->setLeftEdgeOfWindow(left);
    window->setRightEdgeOfWindow(right);
    window->setBottomEdgeOfWindow(bottom);
    window->setTopEdgeOfWindow(top);
    window->setFlags(windowFlags);
    return 0;
}

int ObjectEnvironmentGroup::addField(StructuredField* field)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addField");
    // A null field is passed over and the call still returns 0, so the result does not tell
    // whether something was added.
    if (field != nullptr)
        addToContent(fields, field);
    return 0;
}

int ObjectEnvironmentGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // Framing happens once, otherwise a second write would nest further begin and end fields in
    // the list. It also closes the group, so the content fields have to be added before the first
    // write.
    if (!framed) {
        framed = true;
        initialize();
        finalize();
    }
    return writeContent(fields, stream, flags);
}

} // namespace afp
} // namespace zor
