/*
 * Writes an already encoded IOCA image as an AFP image object. The setters only store values; the
 * first IOCAImage::write turns them into a list of fields by running four steps that each append
 * to the list, so their order is the order in the output. The picture bytes stay with the image or
 * its data source and are lent to the picture data field before each write, which cuts them into
 * fields of limited size. A picture that cannot be read back from its source stops the output with
 * an exception.
 */
#include "IOCAImage.h"

#include <cstring>
#include <memory>

#include "ChunkedFields.h"
#include "DataStream.h"
#include "Error.h"
#include "Logger.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// The object's Begin and End fields.
const FieldForm formBIM = {SFI_BIM, sizeof SFI_BIM, "zor::afp::BeginImageObject::write", "Begin Image Object",
                           "BeginImageObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};
const FieldForm formEIM = {SFI_EIM, sizeof SFI_EIM, "zor::afp::EndImageObject::write", "End Image Object",
                           "EndImageObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};

} // namespace

BeginImageObject::BeginImageObject(const char* name) : BeginEndField(formBIM, name) {}
EndImageObject::EndImageObject(const char* name) : BeginEndField(formEIM, name) {}

// Builds the whole field in a local buffer and sends it in one call. Which optional parts follow
// the fixed 17 bytes depends on functionSet and color; functionSetFlag affects only the log.
int ImageDataDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImageDataDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or Data = (NULL)");
        return -1;
    }
    // 0xFF stands for no function set and leaves the identification out.
    const bool withFunctionSet = functionSet != 0xFF;
    // Bilevel images name their colour unless it is the default.
    const bool withColor = functionSet == 10 && color != 0 && color != 0xFF00 && color != 0xFFFF;
    // Sized for the longest form, 17 + 4 + 6 = 27 bytes. As the colour requires function set 10,
    // it never appears without the identification, so the field has 17, 21 or 27 bytes.
    unsigned char bytes[sizeof SFI_IDD + 4 + 6];
    std::memcpy(bytes, SFI_IDD, sizeof SFI_IDD);
    int n = (int)sizeof SFI_IDD;
    bytes[8] = unitBase;
    put16(bytes + 9, xResolution);
    put16(bytes + 11, yResolution);
    put16(bytes + 13, xSize);
    put16(bytes + 15, ySize);
    if (withFunctionSet) {
        const unsigned char set[4] = {0xF7, 0x02, 0x01, functionSet};
        std::memcpy(bytes + n, set, sizeof set);
        n += 4;
    }
    // Only the low 16 bits of the colour are sent, high byte first: 0x0102 becomes 0x01, 0x02.
    if (withColor) {
        const unsigned char bilevel[6] = {0xF6, 0x04, 0x00, 0x00, (unsigned char)(color >> 8), (unsigned char)color};
        std::memcpy(bytes + n, bilevel, sizeof bilevel);
        n += 6;
    }
    // The length can be filled in only now that the optional parts are settled; n is also the
    // count of bytes sent, as the rest of the buffer is not initialised.
    put16(bytes, (unsigned int)n);
    writeIntroducer(stream, flags);
    const int result = stream->write(bytes, n);
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImageDataDescriptor :");
        _ao_logInfoVA("Unit Base : %d", (int)unitBase);
        _ao_logInfoVA("Horizontal resolution in image points per unit base : %d", (int)xResolution);
        _ao_logInfoVA("Vertical resolution in image points per unit base : %d", (int)yResolution);
        _ao_logInfoVA("Horizontal size of the image presentation space in image points : %d", (int)xSize);
        _ao_logInfoVA("Vertical size of the image presentation space in image points : %d", (int)ySize);
        if (functionSetFlag) {
            _ao_logInfo("Set Bilevel image color ");
            _ao_logInfoVA("Name color : %ld ", color);
        }
        if (withFunctionSet) {
            _ao_logInfo("IOCA function set identification ");
            _ao_logInfoVA("Function set identifier : %d ", (int)functionSet);
        }
    }
    return result;
}

ImagePictureData::ImagePictureData(const unsigned char* bytes, uint64_t length) { setData(bytes, (unsigned long)length); }

// Picks the data in a fixed order: a lent source that is not empty, then lent bytes, then the
// field's own copy. A source of size 0 falls through to the bytes, and so does a null stream,
// which then ends in the -1 below.
int ImagePictureData::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImagePictureData::write");
    if (lentSource != nullptr && stream != nullptr && lentSource->size() > 0)
        return writeSource(stream, flags);
    const unsigned char* bytes = lent != nullptr ? lent : getData();
    const uint64_t length = lent != nullptr ? lentLength : getDataLength();
    if (stream == nullptr || bytes == nullptr || length == 0) {
        _ao_logDebugInfo("Stream or Data = (NULL)");
        return -1;
    }
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImagePictureData :");
        _ao_logInfoVA("Length of Picture Data : %llu", (unsigned long long)length);
    }
    return writeInChunks(stream, flags, SFI_IPD, bytes, length, IPD_CHUNK);
}

// Holds one piece of the picture in memory at a time, so a large image need not be loaded whole.
// The caller has checked that source and stream are present and that the size is not 0.
int ImagePictureData::writeSource(DataStream* stream, unsigned short flags)
{
    const uint64_t length = lentSource->size();
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImagePictureData :");
        _ao_logInfoVA("Length of Picture Data : %llu", (unsigned long long)length);
    }
    // Owned by a smart pointer so that the buffer is released when the throw below leaves the
    // loop.
    std::unique_ptr<unsigned char[]> piece(new unsigned char[IPD_CHUNK]);
    int result = 0;
    for (uint64_t at = 0; at < length; at += IPD_CHUNK) {
        // The last piece is what remains: 20,000 bytes are read as 8,192, 8,192 and 3,616. Since
        // at is below length, the subtraction cannot wrap.
        const size_t n = (size_t)(length - at < IPD_CHUNK ? length - at : IPD_CHUNK);
        // A picture that cannot be read back ends the output rather than
        // leave it without its pels.
        if (!lentSource->read(at, piece.get(), n))
            throw new Error(__FILE__, __LINE__, Error::WRITE_FAILED, lentSource->where());
        // A piece is never longer than the chunk size, so each call has at most one field's worth
        // of data.
        result = writeInChunks(stream, flags, SFI_IPD, piece.get(), n, IPD_CHUNK);
    }
    return result;
}

// Hands everything to the base class. The members declared here keep their defaults until the
// setters are called; with functionSet at 0xFF, for example, the descriptor carries no function
// set identification.
IOCAImage::IOCAImage(const char* name, const unsigned char* data, uint64_t length, unsigned short x,
                     unsigned short y, unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits,
                     unsigned short yUnits, unsigned short xRotation, unsigned short yRotation)
    : Image(name, data, (unsigned long)length, x, y, xUnitBase, yUnitBase, xUnits, yUnits, xRotation, yRotation)
{
}

// The environment group and the picture data field were added to the content list and are released
// through it, so they are not deleted separately.
IOCAImage::~IOCAImage() { delete content; }

int IOCAImage::initialize()
{
    _ao_logDebugInfo("zor::afp::IOCAImage::initialize");
    addToContent(content, new BeginImageObject(getName()));
    return 0;
}

// Copies the current settings into the group, so setters called after the first write do not alter
// it. The image's colour is used twice, for the object area and for the image data descriptor.
int IOCAImage::addObjectEnvironmentGroup()
{
    _ao_logDebugInfo("zor::afp::IOCAImage::addObjectEnvironmentGroup");
    if (environment == nullptr)
        environment = new ObjectEnvironmentGroup();
    environment->addObjectAreaDescriptor(descriptorPositionId, getXUnitBase(), getYUnitBase(), getXUnit(),
                                         getYUnit(), sizeType, xoaSize, yoaSize, getColor(), colorSpace);
    environment->addObjectAreaPosition(areaPositionId, (short)getXPosition(), (short)getYPosition(), getXRotation(),
                                       getYRotation(), (short)xocPos, (short)yocPos, (short)xocRot, (short)yocRot,
                                       refCSys);
    environment->addMapImageObject(mappingOption);
    environment->addImageDataDescriptor(unitBase, xResolution, yResolution, xSize, ySize, functionSet,
                                        functionSetFlag, getColor());
    addToContent(content, environment);
    return 0;
}

// Adds the field while it is still empty; the pointer is kept so that write can lend it the data.
int IOCAImage::addImagePictureData()
{
    _ao_logDebugInfo("zor::afp::IOCAImage::addImagePictureData");
    if (pictureData == nullptr)
        pictureData = new ImagePictureData();
    addToContent(content, pictureData);
    return 0;
}

int IOCAImage::finalize()
{
    _ao_logDebugInfo("zor::afp::IOCAImage::finalize");
    addToContent(content, new EndImageObject(getName()));
    return 0;
}

// Runs the four building steps itself, once, and in the order in which the fields must appear. A
// caller that also ran them by hand would get each entry in the list twice.
int IOCAImage::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::IOCAImage::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    if (!completed) {
        completed = true;
        initialize();
        addObjectEnvironmentGroup();
        addImagePictureData();
        finalize();
    }
    // The image's data as they are now.
    pictureData->lend(getData(), getDataLength());
    // Both loans are renewed on each write, because the field keeps bare pointers that would go
    // stale if the image's data or source were replaced in between. Without a source, the field
    // uses the bytes lent just before.
    pictureData->lendSource(getSource());
    return writeContent(content, stream, flags);
}

} // namespace afp
} // namespace zor
