#include "ObjectArea.h"

#include <cstring>

#include "BeginEnd.h"
#include "DataStream.h"
#include "Graphics.h"
#include "IOCAImage.h"
#include "Logger.h"
#include "ObjectTriplets.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

int writeInChunks(DataStream* stream, unsigned short flags, const unsigned char* introducer,
                  const unsigned char* data, uint64_t length, unsigned int chunk)
{
    if (stream == nullptr || data == nullptr || length == 0)
        return -1;
    int result = 0;
    // Counted in 64 bits: no picture is too large for its fields.
    for (uint64_t at = 0; at < length; at += chunk) {
        const unsigned int n = (unsigned int)(length - at < chunk ? length - at : chunk);
        unsigned char head[8];
        std::memcpy(head, introducer, sizeof head);
        put16(head, 8 + n);
        StructuredField::writeIntroducer(stream, flags);
        stream->write(head, (int)sizeof head);
        result = stream->write(data + at, (int)n);
    }
    return result;
}

int ObjectNameField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    writeIntroducer(stream, flags);
    _ao_logInfoVA(info, getName() != nullptr ? getName() : "(null)");
    unsigned char bytes[16];
    std::memcpy(bytes, fieldTemplate, sizeof bytes);
    putName(bytes + 8);
    return stream->write(bytes, (int)sizeof bytes);
}

ObjectAreaDescriptor::ObjectAreaDescriptor(unsigned char positionId, unsigned char xUnitBase, unsigned char yUnitBase,
                                           unsigned short xUnits, unsigned short yUnits, unsigned char sizeType,
                                           unsigned short xExtent, unsigned short yExtent, long color,
                                           ColorSpecificationTriplet::ColorSpace colorSpace)
    : positionId(positionId), xUnitBase(xUnitBase), yUnitBase(yUnitBase), xUnits(xUnits), yUnits(yUnits),
      sizeType(sizeType), xExtent(xExtent), yExtent(yExtent), color(color), colorSpace(colorSpace)
{
    setTotalLength(sizeof SFI_OBD);
}

int ObjectAreaDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ObjectAreaDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    if (!attached) {
        attached = true;
        addTriplet(new DescriptorPositionTriplet(positionId));
        addTriplet(new MeasurementUnitsTriplet(xUnitBase, yUnitBase, xUnits, yUnits));
        addTriplet(new ObjectAreaSizeTriplet(sizeType, xExtent, yExtent));
        if (colorSpace != ColorSpecificationTriplet::CS_NONE &&
            colorSpace != ColorSpecificationTriplet::CS_STANDARD_OCA)
            addTriplet(new ColorSpecificationTriplet(colorSpace, (unsigned long)color));
    }
    _ao_logInfo("ObjectAreaDescriptor");
    unsigned char head[sizeof SFI_OBD];
    std::memcpy(head, SFI_OBD, sizeof head);
    put16(head, getTotalLength());
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    result = stream->write(head, (int)sizeof head);
    if (result != 0)
        return result;
    return writeTriplets(stream, flags);
}

unsigned char ObjectAreaPosition::rotationCode(unsigned short degrees)
{
    switch (degrees) {
    case 90:
    case 0x2D00:
        return 0x2D;
    case 180:
    case 0x5A00:
        return 0x5A;
    case 270:
    case 0x8700:
        return 0x87;
    default:
        return 0x00;
    }
}

int ObjectAreaPosition::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ObjectAreaPosition::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    _ao_logInfo("Objectareaposition ");
    if (positionId > 127)
        _ao_logWarningVA("Object area position Id %d is in not in valid range(0-127)", (int)positionId);
    else
        _ao_logInfoVA("Object area position Id : %d", (int)positionId);
    unsigned char bytes[sizeof SFI_OBP + sizeof SFI_OBP_RG];
    std::memcpy(bytes, SFI_OBP, sizeof SFI_OBP);
    std::memcpy(bytes + sizeof SFI_OBP, SFI_OBP_RG, sizeof SFI_OBP_RG);
    bytes[8] = positionId;
    unsigned char* group = bytes + sizeof SFI_OBP;
    // Three-byte offsets whose high byte stays 0; the 16-bit value as it is.
    put16(group + 2, (unsigned short)xPos);
    put16(group + 5, (unsigned short)yPos);
    group[7] = rotationCode(xRot);
    group[9] = rotationCode(yRot);
    put16(group + 13, (unsigned short)xocPos);
    put16(group + 16, (unsigned short)yocPos);
    group[18] = rotationCode((unsigned short)xocRot);
    group[20] = rotationCode((unsigned short)yocRot);
    group[22] = refCSys;
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    return stream->write(bytes, (int)sizeof bytes);
}

int MapImageObject::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::MapImageObject::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream or valuelength = (NULL");
        return -1;
    }
    _ao_logInfo("MapImageObject");
    unsigned char bytes[13];
    std::memcpy(bytes, SFI_MIO, sizeof SFI_MIO);
    put16(bytes, sizeof bytes);
    // The repeating group: its length, then the Mapping Option triplet.
    const unsigned char group[5] = {0x00, 0x05, 0x03, 0x04, mapValue};
    std::memcpy(bytes + 8, group, sizeof group);
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    return stream->write(bytes, (int)sizeof bytes);
}

ObjectEnvironmentGroup::~ObjectEnvironmentGroup() { delete content; }

int ObjectEnvironmentGroup::addObjectAreaDescriptor(unsigned char positionId, unsigned char xUnitBase,
                                                    unsigned char yUnitBase, unsigned short xUnits,
                                                    unsigned short yUnits, unsigned char sizeType,
                                                    unsigned short xExtent, unsigned short yExtent, long color,
                                                    ColorSpecificationTriplet::ColorSpace colorSpace)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addObjectAreaDescriptor");
    if (descriptor == nullptr) {
        descriptor = new ObjectAreaDescriptor(positionId, xUnitBase, yUnitBase, xUnits, yUnits, sizeType, xExtent,
                                              yExtent, color, colorSpace);
        addToContent(content, descriptor);
    }
    return 0;
}

int ObjectEnvironmentGroup::addObjectAreaPosition(unsigned char positionId, short x, short y,
                                                  unsigned short xRotation, unsigned short yRotation,
                                                  short xContent, short yContent, short xContentRotation,
                                                  short yContentRotation, unsigned char refCSys)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addObjectAreaPosition");
    if (position == nullptr) {
        position = new ObjectAreaPosition();
        addToContent(content, position);
    }
    position->setObjectPositionId(positionId);
    position->setXPos(x);
    position->setYPos(y);
    position->setXRot(xRotation);
    position->setYRot(yRotation);
    position->setXocPos(xContent);
    position->setYocPos(yContent);
    position->setXocRot(xContentRotation);
    position->setYocRot(yContentRotation);
    position->setRefCSys(refCSys);
    return 0;
}

int ObjectEnvironmentGroup::addMapImageObject(unsigned char mappingOption)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addMapImageObject");
    if (mappingOption == 255 || mapImage != nullptr)
        return 0;
    mapImage = new MapImageObject(mappingOption);
    addToContent(content, mapImage);
    return 0;
}

int ObjectEnvironmentGroup::addImageDataDescriptor(unsigned char unitBase, unsigned short xResolution,
                                                   unsigned short yResolution, unsigned short xSize,
                                                   unsigned short ySize, unsigned char functionSet,
                                                   bool functionSetFlag, long color)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::addImageDataDescriptor");
    if (imageDescriptor == nullptr) {
        imageDescriptor = new ImageDataDescriptor();
        addToContent(content, imageDescriptor);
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
    GraphicsDataDescriptor* gdd = new GraphicsDataDescriptor();
    addToContent(content, gdd);
    gdd->addControlInstruction(new DOSControlInstruction());
    gdd->addControlInstruction(new WSControlInstruction(pictureFrameSize, unitBase, xResolution, yResolution,
                                                        imageXYResolution, left, right, bottom, top, windowFlags));
    return 0;
}

int ObjectEnvironmentGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ObjectEnvironmentGroup::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    BeginObjectEnvironmentGroup begin;
    EndObjectEnvironmentGroup end;
    begin.setReferenceCount(1);
    end.setReferenceCount(1);
    begin.write(stream, flags, nullptr);
    writeContent(content, stream, flags);
    return end.write(stream, flags, nullptr);
}

} // namespace afp
} // namespace zor
