/*
 * Builds an IM image as a content list of structured fields and writes that list in order. Cells
 * join the list as they are added; the first write puts the begin, output control and input
 * descriptor fields in front of them and the end field behind, and later writes reuse the same
 * list. Each fixed field copies its template, overlays its own values and goes out through one
 * shared helper, while raster bytes go out in chunks. A cell is a small list of its own, a
 * position followed by its raster.
 */
#include "ImImage.h"

#include <cstring>

#include "ChunkedFields.h"
#include "DataStream.h"
#include "IncludeObject.h"
#include "Logger.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// The object's Begin and End fields.
const FieldForm formBII = {SFI_BII, sizeof SFI_BII, "zor::afp::BeginImImageObject::write", "Begin IM Image",
                           "BeginImImageObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};
// Paired with the begin form: ImImage::write gives both fields the image's name, so the two match
// in the output.
const FieldForm formEII = {SFI_EII, sizeof SFI_EII, "zor::afp::EndImImageObject::write", "End IM Image",
                           "EndImImageObject : %s", FieldForm::NAME_CUT, false, false, nullptr, false};

// Writes the introducer ahead of the field's bytes and returns the result of writing the bytes.
// The callers have already ruled out a null stream.
int writeImageFixed(DataStream* stream, unsigned short flags, const unsigned char* bytes, int n)
{
    StructuredField::writeIntroducer(stream, flags);
    return stream->write(bytes, n);
}

} // namespace

BeginImImageObject::BeginImImageObject(const char* name) : BeginEndField(formBII, name) {}
EndImImageObject::EndImImageObject(const char* name) : BeginEndField(formEII, name) {}

int ImImageOutputControl::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImageOutputControl::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // A local copy of the template is patched, so bytes not overlaid below keep the template's
    // values and the template itself stays unchanged for the next field.
    unsigned char bytes[sizeof SFI_IOC];
    std::memcpy(bytes, SFI_IOC, sizeof bytes);
    // The values are two bytes wide and start at 9 and 12, so bytes 8 and 11 just before them stay
    // as the template has them.
    put16(bytes + 9, x);
    put16(bytes + 12, y);
    // IM rotations are given in degrees; their encoded forms are not taken.
    put16(bytes + 14, IncludeObject::rotationCode(xRotation));
    // 90 is written as 0x2D00, whereas 11520, which is 0x2D00 already, matches no case and is
    // written as 0.
    put16(bytes + 16, IncludeObject::rotationCode(yRotation));
    put16(bytes + 26, xMap);
    put16(bytes + 28, yMap);
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImImageOutputControl ");
        _ao_logInfoVA("X axis origin of Object area : %d", (int)x);
        _ao_logInfoVA("Y axis origin of Object area : %d", (int)y);
        _ao_logInfoVA("X axis orientaion of Object area : %d", (int)xRotation);
        _ao_logInfoVA("Y axis orientaion of Object area : %d", (int)yRotation);
        _ao_logInfoVA("Image Mapping in X direction : %d", (int)xMap);
        _ao_logInfoVA("Image Mapping in Y direction : %d", (int)yMap);
    }
    return writeImageFixed(stream, flags, bytes, (int)sizeof bytes);
}

int ImImageInputDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImageInputDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_IID];
    std::memcpy(bytes, SFI_IID, sizeof bytes);
    // The unit bases take one byte each and the values after them two. Bytes 30 to 35 and 40 to 41
    // are skipped and keep the template's values.
    bytes[20] = xUnitBase;
    bytes[21] = yUnitBase;
    put16(bytes + 22, xUnits);
    put16(bytes + 24, yUnits);
    put16(bytes + 26, xSize);
    put16(bytes + 28, ySize);
    put16(bytes + 36, xCellSize);
    put16(bytes + 38, yCellSize);
    put16(bytes + 42, color);
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImImageInputDescriptor ");
        _ao_logInfoVA("Unit Base image X-axis : %d", (int)xUnitBase);
        _ao_logInfoVA("Unit Base image Y-axis : %d", (int)yUnitBase);
        _ao_logInfoVA("Image point per unit base for the image X-axis : %d", (int)xUnits);
        _ao_logInfoVA("Image point per unit base for the image Y-axis : %d", (int)yUnits);
        _ao_logInfoVA("Size of Image X direction : %d", (int)xSize);
        _ao_logInfoVA("Size of Image Y direction : %d", (int)ySize);
        _ao_logInfoVA("Default size of image cell X direction : %d", (int)xCellSize);
        _ao_logInfoVA("Default size of image cell Y direction : %d", (int)yCellSize);
        _ao_logInfoVA("Image Color : %d", (int)color);
    }
    return writeImageFixed(stream, flags, bytes, (int)sizeof bytes);
}

int ImImageCellPosition::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImageCellPosition::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_ICP];
    std::memcpy(bytes, SFI_ICP, sizeof bytes);
    // The order here is the order in the field, and the log lines below pick values by index, so
    // moving an entry changes both.
    const unsigned short values[6] = {geometry.xOffset, geometry.yOffset, geometry.xSize,
                                      geometry.ySize,   geometry.xFill,   geometry.yFill};
    // Two bytes per value from byte 8 on: xOffset (i = 0) goes to 8 and 9, yFill (i = 5) to 18 and
    // 19.
    for (int i = 0; i < 6; i++)
        put16(bytes + 8 + 2 * i, values[i]);
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImImageCellPosition ");
        _ao_logInfoVA("Offset of image cell in X direction : %d", (int)values[0]);
        _ao_logInfoVA("Offset of image cell in Y direction : %d", (int)values[1]);
        _ao_logInfoVA("Size of image cell in X direction : %d", (int)values[2]);
        _ao_logInfoVA("Size of image cell in Y direction : %d", (int)values[3]);
        _ao_logInfoVA("Size of fill rectangle in X direction : %d", (int)values[4]);
        _ao_logInfoVA("Size of fill rectangle in Y direction : %d", (int)values[5]);
    }
    return writeImageFixed(stream, flags, bytes, (int)sizeof bytes);
}

int ImImageRasterData::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImageRasterData::write");
    // Lent bytes take precedence over the field's own copy. The image's single raster works with
    // lent bytes, a cell's raster with a copy. Pointer and length are chosen by the same test so
    // that they always belong together.
    const unsigned char* bytes = lent != nullptr ? lent : getData();
    const uint64_t length = lent != nullptr ? lentLength : getDataLength();
    if (stream == nullptr || bytes == nullptr || length == 0) {
        _ao_logDebugInfo("Stream or Data = (NULL)");
        return -1;
    }
    // 70,000 bytes, for example, make three fields of 32,759, 32,759 and 4,482 data bytes.
    const int result = writeInChunks(stream, flags, SFI_IRD, bytes, length, IRD_CHUNK);
    if (_ao_logTakes(LOG_INFO)) {
        _ao_logInfo("ImImageRasterData :");
        _ao_logInfoVA("Length of ImImageRaster Data : %llu", (unsigned long long)length);
    }
    return result;
}

// Must run before addRasterData: the cell's fields are written in list order, and the position has
// to precede the raster it places. The position gets its own copy of the geometry.
void ImImageCell::addImImageCellPosition()
{
    _ao_logDebugInfo("zor::afp::ImImageCell::addImImageCellPosition");
    addToContent(tripletListRef(), new ImImageCellPosition(geometry));
}

// The new field copies the bytes, so the caller may release them once this returns.
void ImImageCell::addRasterData(const unsigned char* bytes, uint64_t length)
{
    _ao_logDebugInfo("zor::afp::ImImageCell::addRasterData");
    addToContent(tripletListRef(), new ImImageRasterData(bytes, length));
}

int ImImageCell::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImageCell::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // No introducer is written for the cell itself; its output is just the fields in its list.
    return writeContent(getTripletList(), stream, flags);
}

// The base class copies the data. Mapping, image size and default cell size are not parameters:
// they start at 0 and have to be set before the first write to reach the output.
ImImage::ImImage(const char* name, const unsigned char* data, uint64_t length, unsigned short x, unsigned short y,
                 unsigned char xUnitBase, unsigned char yUnitBase, unsigned short xUnits, unsigned short yUnits,
                 unsigned short xRotation, unsigned short yRotation)
    : Image(name, data, (unsigned long)length, x, y, xUnitBase, yUnitBase, xUnits, yUnits, xRotation, yRotation)
{
}

// The raster pointer is not deleted here, because that field belongs to the content list.
ImImage::~ImImage() { delete content; }

// Call this before the first write: from then on the end field is in the list, and a cell appended
// later would come after it. The result is always 0.
int ImImage::addCell(const unsigned char* data, uint64_t length, unsigned short xOffset, unsigned short yOffset,
                     unsigned short xCell, unsigned short yCell, unsigned short xFill, unsigned short yFill)
{
    ImImageCell* cell = new ImImageCell(xOffset, yOffset, xCell, yCell, xFill, yFill);
    addToContent(content, cell);
    cell->addImImageCellPosition();
    cell->addRasterData(data, length);
    return 0;
}

int ImImage::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ImImage::write");
    // Checked before the list is completed, so a call without a stream leaves the image as it was
    // and cells can still be added.
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    // The enclosing fields are inserted just once; a second write would otherwise repeat them.
    // With two cells the list grows from C1, C2 to BII, IOC, IID, C1, C2, EII, the positions 0, 1
    // and 2 keeping the first three ahead of the cells.
    if (!completed) {
        completed = true;
        // Before the cells already in the list, or before the raster.
        addToContent(content, new BeginImImageObject(getName()), 0);
        // The field takes the values as they stand at the first write. Setters called on the image
        // afterwards do not reach it, nor the descriptor below.
        addToContent(content,
                     new ImImageOutputControl(getXPosition(), getYPosition(), getXRotation(), getYRotation(), xMap,
                                              yMap),
                     1);
        addToContent(content,
                     new ImImageInputDescriptor(getXUnitBase(), getYUnitBase(), getXUnit(), getYUnit(), xSize, ySize,
                                                xCellSize, yCellSize, (unsigned short)getColor()),
                     2);
        // A celled image has no data here and gets no raster field. Otherwise the field is created
        // empty and lent the image's bytes on each write, since setData or adoptData may have
        // freed the earlier array in between.
        if (getData() != nullptr) {
            raster = new ImImageRasterData();
            addToContent(content, raster);
        }
        addToContent(content, new EndImImageObject(getName()));
    }
    // The image's data as they are now.
    if (raster != nullptr)
        raster->lend(getData(), getDataLength());
    return writeContent(content, stream, flags);
}

} // namespace afp
} // namespace zor
