// AFP output: images as IOCA and IM image objects, single pels as rules,
// and images of resources as page segments.
#include "zorAFPVisitor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "DataPool.h"
#include "Error.h"
#include "IOCAImage.h"
#include "ImImage.h"
#include "IncludeObject.h"
#include "PtocaText.h"
#include "ResPageSegment.h"
#include "ResourceGroup.h"
#include "zorCell.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorImageContentKey.h"
#include "zorImageObject.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorFileInfo.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorSpillFile.h"
#include "zorUtils.h"

namespace {

// Numbers for the named colour space. monochromeSOCA lets 7 and 15 through and turns other values
// into 8. 0xFF08 stands in for white when a single pel is written as a rule at LEVEL_MODCAIS2.
const int64_t IMAGE_SOCA_WHITE = 7;
const int64_t IMAGE_SOCA_BLACK = 8;
const int64_t IMAGE_SOCA_GREY = 15;
const int64_t IMAGE_SOCA_MEDIUM = 0xFF08;
// Replaces the image's own mapping option when the active output profile is at LEVEL_MODCAIS2.
const unsigned char MAPPING_SCALE_TO_FIT = 0x20;
// IOCA function sets. displayDIBImage picks one by output depth, and createIOCAImage treats FS10
// as bilevel: its colour is a SOCA number, while the other sets take the foreground colour
// unconverted.
const unsigned char FS10 = 10, FS11 = 11, FS45 = 45;
// A device-independent bitmap: its information header, then the colour
// table, then the pixels.
const uint64_t DIB_HEADER_SIZE = 40;

// Positions go through this range check rather than a plain cast, so a value too large for its
// field is reported and not wrapped to another place on the page.
unsigned short u16(float value) { return zorAFPVisitor::toUShort(value); }

// Without colour only white and grey keep their SOCA number.
int64_t monochromeSOCA(int64_t value) { return value == IMAGE_SOCA_WHITE || value == IMAGE_SOCA_GREY ? value : IMAGE_SOCA_BLACK; }

// A picture's segment waiting in a temporary file for its resource group,
// which reads it a field at a time; the file goes with it.
class SpilledPicture : public zor::ImageDataSource {
public:
    // Takes ownership of the file object. The unique_ptr destroys it together with this source, so
    // the caller must have released it first.
    explicit SpilledPicture(zorSpillFile* taken) : file(taken) {}
    uint64_t size() const override { return file->getSize(); }
    bool read(uint64_t at, unsigned char* bytes, size_t n) override { return file->readAt(at, bytes, n); }
    const char* where() const override { return file->getPath().c_str(); }

private:
    std::unique_ptr<zorSpillFile> file;
};

} // namespace

// Has three outcomes, not two. Null information or an uncompressed image of more than one bit
// gives false, the G3 and G4 fax codings give true whatever the stated depth, and other
// compressions throw. The exception is thrown as a pointer, so a handler must catch it as one.
bool zorAFPVisitor::isProcessable(_zorImgInfo* info)
{
    if (info == nullptr)
        return false;
    switch (info->Compression) {
    case ZORIMG_COMPRESSION_UNCOMPRESSED:
        return info->BitsPerPixel == 1;
    case ZORIMG_COMPRESSION_G3_1D:
    case ZORIMG_COMPRESSION_G3_2D:
    case ZORIMG_COMPRESSION_G4:
        return true;
    default:
        throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_IMAGE_COMPRESSION,
                               zorException::SEVERITY_ERROR, true, zorImgProcessor::getCompressionName(info->Compression),
                               info->Type == ZORIMG_IMGTYPE_JPEG ? "" : "TIFF");
    }
}

// An image is skipped when both its sides are within the configured limit. With a limit of 2 by 2,
// an image of 1 by 2 pels is skipped and one of 1 by 3 is drawn. The limits are cut to whole
// numbers first, so 2.9 counts as 2.
bool zorAFPVisitor::hasImageTobeSkipped(zorImageObject* image)
{
    _zorImgInfo* info = image->getIPImgInfo();
    if (info == nullptr || settings == nullptr)
        return false;
    _zorFloatSize limit = settings->getSkipImageSize();
    if (info->Width > static_cast<int>(limit.width) || info->Height > static_cast<int>(limit.height))
        return false;
    if (log != nullptr)
        log->log("\n-->Image has been skipped as forced by 'SkipImageSize' configuration option");
    return true;
}

// Decides how an image reaches the output. The order of the tests matters: suppressed and
// undersized images must leave before anything is built, the single-pel case comes before the
// split into inline and resource images because it serves both, and the image type is looked at
// for inline images alone.
void zorAFPVisitor::writeImageObject(zorImageObject* image)
{
    if (image == nullptr || inRasterizedArea || inRasterizedClip || image->hasTobeRasterized())
        return;
    if (image->isSuppressed()) {
        if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
            log->log("\n @(%.2f,%.2f) Name=\"%s\" Type=\"Image Object\" is Skipped!", image->getAbsoluteXPos(),
                     image->getAbsoluteYPos(), image->getImgName() != nullptr ? image->getImgName() : "null");
        return;
    }
    _zorImgInfo* info = image->getIPImgInfo();
    if (hasImageTobeSkipped(image))
        return;
    // A one-pel image becomes a small filled rule instead of an image object. At LEVEL_MODCAIS2 a
    // rule has to carry a named colour, so the shortcut is taken there if the pel's colour has a
    // SOCA match; otherwise the pel goes on as an ordinary image.
    if (info != nullptr && info->Width == 1 && info->Height == 1 &&
        (complianceLevel != LEVEL_MODCAIS2 || isImgColorSOCA(image))) {
        writeImageAsLineObject(image);
        return;
    }
    if (!image->isInline()) {
        writeResourceImage(image);
        return;
    }
    switch (image->getImageType()) {
    case zorImageObject::IMG_IM:
        displayRasterImage(image);
        break;
    case zorImageObject::IMG_GOCA:
        break;
    case zorImageObject::IMG_IOCA:
        displayIOCAImage(image);
        break;
    // These formats share one path: createOPImageForAFP prepares the output data, and the function
    // set follows from the depth of that output, not from the input type.
    case zorImageObject::IMG_JPEG:
    case zorImageObject::IMG_TIFF:
    case zorImageObject::IMG_DIB:
    case zorImageObject::IMG_BMP:
    case zorImageObject::IMG_PCX:
    case zorImageObject::IMG_GIF:
        displayDIBImage(image);
        break;
    case zorImageObject::IMG_PNG:
        throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_IMAGE_COMPRESSION,
                               zorException::SEVERITY_ERROR, true, "png", "png");
    default:
        throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_IMAGE_COMPRESSION,
                               zorException::SEVERITY_ERROR, true,
                               info != nullptr ? zorImgUtils::getCompressionName(info->Compression) : "unknown",
                               info != nullptr ? zorImgUtils::getImageTypeName(info->Type) : "unknown");
    }
}

// Takes over the object from the caller. While the page is being asked to accept it, the
// unique_ptr frees it if an exception leaves this method. On a normal return the pointer is
// released undeleted, so callers must not use or delete it as their own afterwards.
void zorAFPVisitor::addImageToPage(zor::Image* object)
{
    std::unique_ptr<zor::Image> held(object);
    try {
        afpPage->addImage(object);
    } catch (zor::Error* e) {
        dropPage(e);
    }
    held.release();
}

void zorAFPVisitor::displayIOCAImage(zorImageObject* image)
{
    if (image == nullptr || afpPage == nullptr)
        return;
    // Has to run before the output buffer and length are read in the next statement, since it is
    // the step that produces them.
    image->createOPImageForAFP();
    zor::afp::IOCAImage* object = createIOCAImage(image, image->getOPImageBuffer(), image->getOPImageLength(), true);
    if (object != nullptr)
        addImageToPage(object);
}

void zorAFPVisitor::displayDIBImage(zorImageObject* image)
{
    if (image == nullptr || afpPage == nullptr)
        return;
    image->createOPImageForAFP();
    _zorImgInfo* out = image->getOPImgInfo();
    if (out == nullptr)
        return;
    // The function set must be stored in the image before createIOCAImage, which reads it back to
    // choose the colour handling. An output depth of 8 or 24 gives FS11, 32 gives FS45, and other
    // depths such as 1 give FS10.
    image->setIOCA_FCNSET(out->BitsPerPixel == 8 || out->BitsPerPixel == 24 ? FS11
                          : out->BitsPerPixel == 32                         ? FS45
                                                                            : FS10);
    zor::afp::IOCAImage* object = createIOCAImage(image, image->getOPImageBuffer(), image->getOPImageLength(), true);
    if (object != nullptr)
        addImageToPage(object);
}

// Builds the image object from the geometry, resolution and colour of the image; the caller owns
// the result. Data may be null with length 0, as chkAndAddPageSegmentToResourceGroup does,
// provided the picture is attached to the object afterwards. The output information must already
// have been made, or sizes and resolutions are taken from the input.
zor::afp::IOCAImage* zorAFPVisitor::createIOCAImage(zorImageObject* image, unsigned char* data, unsigned long length,
                                                    bool scaleToPage)
{
    if (image == nullptr)
        return nullptr;
    const char* name = image->getImgName() != nullptr ? image->getImgName() : image->getUniqueImgName();
    bool ioca = image->getImageType() == zorImageObject::IMG_IOCA;
    // Zero units per inch count as 1, which keeps the division for the scale below defined.
    float upi = image->getUnitsPerInch() != 0 ? static_cast<float>(image->getUnitsPerInch()) : 1.0f;
    // The object states its units per ten inches, hence the factor: 300 units per inch are written
    // as 3000. An IOCA image keeps its own units, other images are expressed in those of the page.
    unsigned short units = ioca ? static_cast<unsigned short>(image->getUnitsPerInch() * 10)
                                : static_cast<unsigned short>(pageResolution * 10);
    // The coordinates of an IOCA image stay in its own units, matching the units chosen above, so
    // the caller's wish to scale is overridden here.
    if (ioca)
        scaleToPage = false;
    // With a page resolution of 1440 and an image at 300 units per inch the scale is 4.8, and a
    // position of 100 becomes 480.
    float scale = scaleToPage ? static_cast<float>(pageResolution) / upi : 1.0f;
    float x = image->getAbsoluteXPos() * scale;
    float y = image->getAbsoluteYPos() * scale;
    unsigned short xRotation = image->getIAxisRot();
    unsigned short yRotation = image->getBAxisRot();
    // With AutoRotateImage the image data itself was turned.
    bool rotated = settings != nullptr && settings->isAutoRotateImage() && xRotation != 0 && xRotation != 360;
    // Since the pels are already turned, the object is written with the upright axes 0 and 90.
    // Passing the original angles as well would turn the picture twice.
    if (rotated) {
        xRotation = 0;
        yRotation = 90;
    }
    // Held until it is handed out: a value that does not fit its field ends
    // the run with E201 on the way, and the object (with its copy of the
    // picture) goes with it.
    const unsigned short xPosition = u16(x);
    // Both positions are converted before the object is allocated, so a value that does not fit is
    // detected while there is nothing to free.
    const unsigned short yPosition = u16(y);
    std::unique_ptr<zor::afp::IOCAImage> held(new zor::afp::IOCAImage(
        name, data, length, xPosition, yPosition, image->getXUnitBase(), image->getYUnitBase(), units, units,
        xRotation, yRotation));
    zor::afp::IOCAImage* object = held.get();
    object->setDescriptorPositionId(image->getDescriptorPosition() > 0
                                        ? static_cast<unsigned char>(image->getDescriptorPosition())
                                        : 1);
    object->setSizeType(static_cast<unsigned char>(image->getSizeType()));
    object->setXocPos(u16(image->getXocaOset() * scale));
    object->setYocPos(u16(image->getYocaOset() * scale));
    object->setOAPosID(image->getOAPosID() > 0 ? image->getOAPosID() : 1);

    _zorImgInfo* in = image->getIPImgInfo();
    float areaWidth = static_cast<float>(image->getSize().cx);
    float areaHeight = static_cast<float>(image->getSize().cy);
    // The area is scaled by the input's resolution, not by the units per inch used for the
    // position. 600 units at a resolution of 300 on a 1440 page become 2880. A zero resolution
    // leaves the size as it is and avoids a division by zero.
    if (scaleToPage && in != nullptr && in->XResolution != 0 && in->YResolution != 0) {
        areaWidth *= static_cast<float>(pageResolution) / static_cast<float>(in->XResolution);
        areaHeight *= static_cast<float>(pageResolution) / static_cast<float>(in->YResolution);
    }
    // The rounded sizes are kept in variables because the shift for turned images below must use
    // the very numbers stored in the object.
    auto xArea = toUShort(zorUtils::round(areaWidth));
    auto yArea = toUShort(zorUtils::round(areaHeight));
    object->setXoaSize(xArea);
    object->setYoaSize(yArea);
    // The position is corrected by the area's size according to the original angle. For a position
    // of (1000, 500) and an area of 200 by 100, an angle of 90 gives (800, 500), 180 gives (800,
    // 400) and 270 gives (1000, 400). The results pass the range check again.
    if (rotated) {
        // The object area stays where the unturned image was.
        if (image->getIAxisRot() == 90)
            x -= xArea;
        else if (image->getIAxisRot() == 180) {
            x -= xArea;
            y -= yArea;
        } else if (image->getIAxisRot() == 270)
            y -= yArea;
        object->setXPosition(u16(x));
        object->setYPosition(u16(y));
    }
    // When both content orientations are zero they count as unset, and the upright pair 0 and 90
    // is written in their place.
    bool turned = image->getXocaOrent() != 0 || image->getYocaOrent() != 0;
    object->setXocRot(turned ? image->getXocaOrent() : 0);
    object->setYocRot(turned ? image->getYocaOrent() : 90);
    object->setRefCSys(image->getRefCoordinateSystem());
    object->setUnitBase(image->getUnitBase());

    _zorImgInfo* out = image->getOPImgInfo();
    int width = 0, height = 0;
    // The output information describes the data actually written, so it takes precedence; the
    // input's figures serve when no output was made.
    if (out != nullptr) {
        object->setXResol(static_cast<unsigned short>(out->XResolution * 10));
        object->setYResol(static_cast<unsigned short>(out->YResolution * 10));
        width = out->Width;
        height = out->Height;
    } else if (in != nullptr) {
        object->setXResol(static_cast<unsigned short>(in->XResolution));
        object->setYResol(static_cast<unsigned short>(in->YResolution));
        width = image->getXSize();
        height = image->getYSize();
    }
    // Moves the width of a bilevel block to the next multiple of eight strictly above it, so that
    // rows end on a byte boundary: 100 gives 104, and 104 gives 112.
    if (image->isRasterizedBlock() && image->getIOCA_FCNSET() == FS10)
        width = (width / 8) * 8 + 8;
    object->setXSize(static_cast<unsigned short>(width));
    object->setYSize(static_cast<unsigned short>(height));
    object->setIDDFunctinSet(true);
    object->setIOCA_FCNSET(image->getIOCA_FCNSET());
    zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
    // The level is asked of the active output profile here, with LEVEL_MODCAP assumed if there is
    // none. The other methods use the complianceLevel member.
    int active = profile != nullptr ? static_cast<int>(profile->getActiveComplianceLevel()) : LEVEL_MODCAP;
    object->setMappingOption(active == LEVEL_MODCAIS2 ? MAPPING_SCALE_TO_FIT : image->getMappingOption());

    if (image->getIOCA_FCNSET() == FS10) {
        int64_t color = image->getForeColor();
        bool colorOn = settings == nullptr || settings->isColor();
        if (image->getFGColorSpace() != zorGraphicObject::COLOR_SPACE_SOCA) {
            // nearestSOCA receives the address of the working colour and may replace it. That is
            // why the warning prints the colour fetched afresh from the image. Without a match the
            // object becomes grey, and the warning is left out when colour is off.
            if (!nearestSOCA(image->getFGColorSpace(), color, &color)) {
                if (colorOn && log != nullptr && (log->logLevel & ZOR_LOG_DETAIL) != 0)
                    log->log("Warning! Color (0x%08X) of Bilevel Image object, does not match with any IBM SOCA "
                             "color values. Using gray color. ",
                             static_cast<unsigned>(image->getForeColor()));
                color = IMAGE_SOCA_GREY;
            }
        }
        // Runs after the conversion to SOCA, because monochromeSOCA compares SOCA numbers and
        // would misread an RGB value.
        if (!colorOn)
            color = monochromeSOCA(color);
        object->setColor(static_cast<long>(color));
    } else {
        object->setColor(image->getForeColor());
    }
    return held.release();
}

// Shared by both builders of IM images, so that replication, size and default cell size are filled
// in the same way whichever source the data came from.
void zorAFPVisitor::setIMImageArea(zor::afp::ImImage* object, zorImageObject* image)
{
    object->setXMap(static_cast<unsigned short>(image->getXmap()));
    object->setYMap(static_cast<unsigned short>(image->getYmap()));
    object->setXSize(static_cast<unsigned short>(image->getSize().cx));
    object->setYSize(static_cast<unsigned short>(image->getSize().cy));
    object->setXCSizeD(static_cast<unsigned short>(image->getXCSizeD()));
    object->setYCSizeD(static_cast<unsigned short>(image->getYCSizeD()));
}

// Builds an IM image from the image's cell list and returns null if there is no list or it is
// empty. The caller owns the result and has to allow for null, as displayRasterImage does.
zor::afp::ImImage* zorAFPVisitor::createIMRasterImage(zorImageObject* image)
{
    if (image == nullptr || image->getCellList() == nullptr || image->getCellList()->getFirst() == nullptr)
        return nullptr;
    const char* name = image->getImgName() != nullptr ? image->getImgName() : image->getUniqueImgName();
    zorLinkedList<zorCell>* cells = image->getCellList();
    zorCell* first = cells->getFirst()->getInfo();
    const unsigned char* data = nullptr;
    uint64_t length = 0;
    // An uncelled image keeps its whole raster in the first cell, which is handed to the
    // constructor. For a celled one data stays null and length 0 here, and the raster arrives cell
    // by cell below.
    if (!image->isCelled() && first != nullptr) {
        data = first->getCellData();
        length = first->getDataLength();
    }
    auto* object = new zor::afp::ImImage(name, data, length, u16(image->getAbsoluteXPos()),
                                         u16(image->getAbsoluteYPos()), image->getXUnitBase(), image->getYUnitBase(),
                                         image->getXUnit(), image->getYUnit(), image->getIAxisRot(),
                                         image->getBAxisRot());
    if (image->isCelled()) {
        for (auto* node = cells->getFirst(); node != nullptr; node = cells->getNext(node)) {
            zorCell* cell = node->getInfo();
            if (cell == nullptr)
                continue;
            // Each cell brings its own position, size and fill rectangle. The fill rectangle is
            // passed separately from the cell's size, as a cell can be repeated over a larger
            // area.
            object->addCell(cell->getCellData(), cell->getDataLength(), u16(cell->getAbsoluteXPos()),
                            u16(cell->getAbsoluteYPos()), static_cast<unsigned short>(cell->getCellSize().cx),
                            static_cast<unsigned short>(cell->getCellSize().cy),
                            static_cast<unsigned short>(cell->getFillRectWidth()),
                            static_cast<unsigned short>(cell->getFillRectHeight()));
        }
    }
    setIMImageArea(object, image);
    int64_t color = image->getForeColor();
    if (settings != nullptr && !settings->isColor())
        color = monochromeSOCA(color);
    object->setColor(static_cast<long>(color));
    return object;
}

// Counterpart of createIMRasterImage for an image whose raster is in its image buffer instead of a
// cell list. An empty name is treated like a missing one and replaced by the unique name.
zor::afp::ImImage* zorAFPVisitor::createIMRasterImage2(zorImageObject* image)
{
    if (image == nullptr)
        return nullptr;
    const char* name = image->getImgName() != nullptr && *image->getImgName() != '\0' ? image->getImgName()
                                                                                         : image->getUniqueImgName();
    auto* object = new zor::afp::ImImage(name, image->getImageBuffer(), image->getImageDataLength(),
                                         u16(image->getAbsoluteXPos()), u16(image->getAbsoluteYPos()),
                                         image->getXUnitBase(), image->getYUnitBase(), image->getXUnit(),
                                         image->getYUnit(), image->getIAxisRot(), image->getBAxisRot());
    setIMImageArea(object, image);
    int64_t color = image->getForeColor();
    if (settings != nullptr && !settings->isColor())
        color = monochromeSOCA(color);
    if (image->getFGColorSpace() != zorGraphicObject::COLOR_SPACE_SOCA)
        color = socaOf(zorGraphicObject::COLOR_SPACE_RGB, color, "object");
    object->setColor(static_cast<long>(color));
    return object;
}

void zorAFPVisitor::displayRasterImage(zorImageObject* image)
{
    if (image == nullptr || afpPage == nullptr)
        return;
    zor::afp::ImImage* object = createIMRasterImage(image);
    if (object != nullptr)
        addImageToPage(object);
}

// ---- single pels

bool zorAFPVisitor::pelColor(zorImageObject* image, int bits, int* kind, int64_t* value)
{
    *kind = 0;
    *value = 0;
    const unsigned char* data = image->getImageBuffer();
    uint64_t length = image->getImageDataLength();
    // The pel is read only from bytes the image holds.
    auto has = [&](uint64_t end) { return data != nullptr && end <= length; };
    // Looks a colour up in a table of four-byte entries stored as blue, green, red and a spare
    // byte. The result has red in the lowest byte: an entry starting 10, 20, 30 gives 30 + 20 *
    // 256 + 10 * 65536 = 660510. An index past the table or the data returns false and leaves kind
    // at 0.
    auto fromTable = [&](uint64_t entries, unsigned index) {
        uint64_t entry = DIB_HEADER_SIZE + 4 * static_cast<uint64_t>(index);
        if (index >= entries || !has(entry + 3))
            return false;
        *kind = 1;
        *value = data[entry + 2] + data[entry + 1] * 256 + data[entry] * 65536;
        return true;
    };
    // Each depth finds the first pel in its own way. When the bytes are too few or the depth is
    // not listed, kind stays 0 and the value 0, which the method reports by returning false.
    switch (bits) {
    // A bilevel pel is not read from the data at all; its colour is the image's foreground colour
    // converted to RGB.
    case 1:
        *kind = 1;
        *value = static_cast<int64_t>(
            zorUtils::toRGB(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor())));
        break;
    case 4:
        // Sixteen entries end at offset 40 + 64 = 104, so the pel's byte is number 104 and 105
        // bytes are needed. The leftmost pel is in the high four bits: a byte of 0x5F selects
        // entry 5, at offset 60.
        if (has(DIB_HEADER_SIZE + 16 * 4 + 1))
            fromTable(16, data[DIB_HEADER_SIZE + 16 * 4] >> 4);
        break;
    case 8:
        // Here the table ends at 40 + 1024 = 1064, and the whole byte at that offset is the index.
        if (has(DIB_HEADER_SIZE + 256 * 4 + 1))
            fromTable(256, data[DIB_HEADER_SIZE + 256 * 4]);
        break;
    case 24:
        // At this depth there is no colour table: the pixels follow the header directly, in the
        // order blue, green, red.
        if (has(DIB_HEADER_SIZE + 3)) {
            const unsigned char* p = data + DIB_HEADER_SIZE;
            *kind = 1;
            *value = p[2] + p[1] * 256 + p[0] * 65536;
        }
        break;
    case 32:
        if (has(DIB_HEADER_SIZE + 4)) {
            const unsigned char* p = data + DIB_HEADER_SIZE;
            *kind = 1;
            *value = zorColor::CMYK2RGB((static_cast<long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        }
        break;
    default:
        break;
    }
    // With colour off the value is replaced by its grey level repeated in all three bytes, so a
    // level of 128 becomes 0x808080. kind is not touched by this.
    if (settings != nullptr && !settings->isColor()) {
        unsigned char g = zorColor::RGB2GS(static_cast<long>(*value));
        *value = g + g * 256 + g * 65536;
    }
    return *kind == 1;
}

// Tells whether the single pel can be written as a rule with a named colour. writeImageObject asks
// this at LEVEL_MODCAIS2 before taking the rule path.
bool zorAFPVisitor::isImgColorSOCA(zorImageObject* image)
{
    if (image == nullptr || image->getImageBuffer() == nullptr || image->getIPImgInfo() == nullptr)
        return false;
    int kind = 0;
    int64_t value = 0;
    pelColor(image, image->getIPImgInfo()->BitsPerPixel, &kind, &value);
    // With colour off the value is already a grey, so the match is tried even for a pel whose
    // bytes could not be read.
    if (settings != nullptr && !settings->isColor())
        kind = 1;
    int64_t soca = 0;
    return kind == 1 && nearestSOCA(zorGraphicObject::COLOR_SPACE_RGB, value, &soca);
}

// Draws a one-pel image as a filled rule covering the image's area. It first finds the pel's
// colour, then scales the position and size to page units, turns the position for the rotation,
// clips it, and finally chooses the colour form the compliance level allows.
void zorAFPVisitor::writeImageAsLineObject(zorImageObject* image)
{
    if (image == nullptr || afpPage == nullptr)
        return;
    _zorImgInfo* info = image->getIPImgInfo();
    int kind = 0;
    int64_t value = 0;
    pelColor(image, info != nullptr ? info->BitsPerPixel : 1, &kind, &value);

    float s = pageFactor(image);
    // An inline image has its own place on the page, whereas an image from a resource is placed
    // where the include puts it.
    _zorFloatPoint at = image->isInline() ? _zorFloatPoint{image->getAbsoluteXPos(), image->getAbsoluteYPos()}
                                          : image->getIncludePos();
    // Whole units, as the fields hold them, before the rule is turned and
    // cut to the page's edges.
    const double x = std::trunc(static_cast<double>(at.x) * s);
    const double y = std::trunc(static_cast<double>(at.y) * s);
    // The extent along x comes from the image's width and is called length; the one along y comes
    // from its height and is called width.
    double length = atLeastPrintable(toShort(static_cast<float>(image->getSize().cx) * s));
    double width = atLeastPrintable(toShort(static_cast<float>(image->getSize().cy) * s));
    unsigned short rotation = image->getIAxisRot();
    double rx = x, ry = y;
    // Converts the position into the rotated axes. On a page 1000 wide, a rule at (100, 200) with
    // a width of 10 and a rotation of 90 moves to (200, 890), as 1000 - (100 + 10) is 890.
    if (rotation == 90) {
        rx = y;
        ry = pageWidth - (x + width);
    } else if (rotation == 180) {
        rx = pageWidth - x + length;
        ry = y + width;
    } else if (rotation == 270) {
        rx = pageHeight - y;
        ry = x;
    }
    // Each axis is clipped separately through pointers, so start and extent may both change. If
    // either axis has nothing left, no rule is written.
    if (!clipRuleToField(&rx, &length) || !clipRuleToField(&ry, &width))
        return;
    // The extents are passed through atLeastPrintable once more because clipping may have altered
    // them since the first time.
    std::unique_ptr<zor::afp::Line> rule(new zor::afp::Line(atLeastPrintable(toShort(width)),
                                                            atLeastPrintable(toShort(length)), toShort(rx),
                                                            toShort(ry), true, true, false, false,
                                                            static_cast<short>(rotation),
                                                            static_cast<short>(image->getBAxisRot()),
                                                            zor::Line::INLINE));
    // Outside LEVEL_MODCAIS2 the rule carries the RGB value itself, with kind as its colour space.
    // At that level the colour is reduced to a SOCA number and marked as named.
    if (complianceLevel != LEVEL_MODCAIS2) {
        rule->setColorSpace(static_cast<zor::Drawable::ColorSpace>(kind));
        rule->setColor(static_cast<long>(value));
    } else {
        int64_t soca = socaOf(zorGraphicObject::COLOR_SPACE_RGB, value, "image object");
        if (soca == IMAGE_SOCA_WHITE)
            soca = IMAGE_SOCA_MEDIUM;
        rule->setColorSpace(zor::Drawable::NAMED);
        rule->setColor(static_cast<long>(soca));
    }
    try {
        ++presentationWrites;
        afpPage->addLine(rule.get());
    } catch (zor::Error* e) {
        dropPage(e);
    }
    // From here on the rule is no longer freed by this method; an exception before this point
    // would have destroyed it.
    rule.release();
}

// ---- images of resources

std::string zorAFPVisitor::pageSegmentNameOf(zorImageObject* image)
{
    // The image's identity is made on demand, before its unique id is used for the name below.
    if (image->getMD5Id() == nullptr)
        image->generateMD5Id();
    // A segment holds the image with its object area, position and mapping:
    // the same picture placed at another size is another segment.
    char placement[160];
    // Joins the fields with separators so that neighbouring numbers cannot run together. Size 600
    // by 300 at (10, 20) begins "|600,300|10.00,20.00|". Positions are compared to two decimals,
    // so smaller differences still share a segment.
    std::snprintf(placement, sizeof placement, "|%lld,%lld|%.2f,%.2f|%u|%u|%d,%d|%u",
                  static_cast<long long>(image->getSize().cx), static_cast<long long>(image->getSize().cy),
                  image->getAbsoluteXPos(), image->getAbsoluteYPos(), image->getMappingOption(),
                  image->getIAxisRot(), image->getLeftTrim(), image->getTopTrim(), image->getUnitsPerInch());
    // The picture by its content key, not its MD5 id: a made MD5 collision
    // or the same pels under another palette are another segment.
    std::string key = zorImageContentKey(image) + placement;
    std::string name = std::string("S1") + image->getUniqueId();
    // Two segments must not share a name: a clash takes the next free id
    // of the key's own hash (at most one try more than names taken).
    uint32_t hash = 2166136261u;
    // This is the 32-bit FNV-1a hash. The multiplication is meant to wrap, which unsigned
    // arithmetic defines. The same key gives the same hash, so the ids tried after a clash are
    // repeatable.
    for (unsigned char ch : key)
        hash = (hash ^ ch) * 16777619u;
    // Each round settles one candidate name. A free name is recorded with the key and used, a name
    // held by the same key is reused, and a name held by another key leads to the next id.
    // Candidates are the low 24 bits of hash + next: after FFFFFF comes 000000.
    for (uint32_t next = 0;; next++) {
        auto found = segmentDigests.find(name);
        if (found == segmentDigests.end()) {
            segmentDigests[name] = key;
            break;
        }
        if (found->second == key)
            break;
        char id[8];
        // Six hexadecimal digits plus the terminator fit the buffer, and with the prefix they make
        // a name of eight characters.
        std::snprintf(id, sizeof id, "%06X", static_cast<unsigned>((hash + next) & 0xFFFFFF));
        // The new id is stored in the image because writeResourceImage later rebuilds the segment
        // name from it. Changing only the local name would make the include refer to another
        // segment.
        image->setUniqueId(id);
        name = std::string("S1") + id;
    }
    image->setUniqueImgName(name.c_str());
    return name;
}

// Searches the listed output files for an extension, ignoring case, and returns the first match or
// null. The search moves the list's own cursor. The result points at the listed entry, which
// pageSegmentFileOf copies into a string.
const char* zorAFPVisitor::getResourceFilename(const char* extension)
{
    if (extension == nullptr || outputFolderFiles == nullptr)
        return nullptr;
    for (char* file = outputFolderFiles->getFirst(); file != nullptr; file = outputFolderFiles->getNext()) {
        const char* own = zorUtils::getFileExtension(static_cast<const char*>(file));
        if (own != nullptr && strcasecmp(own, extension) == 0)
            return file;
    }
    return nullptr;
}

std::string zorAFPVisitor::pageSegmentFileOf(zorImageObject* image)
{
    if (image->getMD5Id() == nullptr)
        image->generateMD5Id();
    if (image->getMD5Id() == nullptr)
        return "";
    // The output folder is read once per run: the page segments an earlier
    // run left there, each named by the MD5 id of its image's data.
    if (outputFolderFiles == nullptr) {
        std::string pattern = settings != nullptr && settings->getOutputFilePath() != nullptr
                                  ? settings->getOutputFilePath() : "";
        // The separator is added if it is missing, so "out" is searched as "out/S1*.*". Without a
        // configured path the pattern stays "S1*.*" and is relative to the current directory.
        if (!pattern.empty() && pattern.back() != '/')
            pattern += '/';
        outputFolderFiles.reset(new zorFileInfo((pattern + "S1*.*").c_str(), false));
    }
    const char* file = getResourceFilename(image->getMD5Id());
    return file != nullptr ? file : "";
}

// Makes sure the resource group holds a page segment for the image, and leaves the segment's id in
// the image. Returns 0 if it was added or already present, -1 for no image, -2 for no resource
// group, -3 if adding failed and -4 if no image object was built.
int zorAFPVisitor::chkAndAddPageSegmentToResourceGroup(zorImageObject* image)
{
    if (image == nullptr)
        return -1;
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    if (resourceGroup == nullptr)
        return -2;
    std::string file = pageSegmentFileOf(image);
    if (!file.empty()) {
        // A segment of the same data from an earlier run is copied as it is.
        char* base = zorUtils::getFileNameOnly(file.c_str(), false);
        // The name is cut to eight characters. It has to be copied before the array from
        // getFileNameOnly is deleted in the next statement.
        std::string name = std::string(base != nullptr ? base : "").substr(0, 8);
        delete[] base;
        // Something must remain after the two-character prefix to serve as the id: "S10A1B2C"
        // gives "0A1B2C". A shorter name falls through, and a new segment is built.
        if (name.size() > 2) {
            image->setUniqueId(name.c_str() + 2);
            image->setUniqueImgName(name.c_str());
            // Marks the name as taken, so that pageSegmentNameOf gives a picture with a different
            // key another id instead of this name.
            segmentDigests[name] = image->getMD5Id();
            return addFileResource(name.c_str(), file.c_str(), zor::afp::ResourceGroup::PAGE_SEGMENT) < 0 ? -3 : 0;
        }
    }
    std::string name = pageSegmentNameOf(image);
    // The same picture with the same placement gets the same name, so a repeated include ends here
    // without converting the picture again.
    if (resourceGroup->isResourceFound(name.c_str(), zor::afp::ResourceGroup::PAGE_SEGMENT, nullptr))
        return 0;
    std::unique_ptr<zor::afp::ResPageSegment> segment(new zor::afp::ResPageSegment(name.c_str(), currentPageNo));
    // The resources are written when the document ends: a picture larger
    // than a picture may keep in memory waits for them in a temporary file.
    const char* temp = settings != nullptr && settings->getTempPath() != nullptr ? settings->getTempPath() : "";
    // Without settings the cache limit is the largest possible value, and the temporary path is
    // empty.
    image->createOPImageForAFP(temp, settings != nullptr ? settings->getImageMaxCacheSize() : UINT64_MAX);
    std::unique_ptr<zorSpillFile> spilled(image->takeOPImageSpill());
    // The resource takes the output over rather than a copy of it: it holds
    // the picture until the resources are written, and a later include of
    // the picture finds the resource by its name.
    zor::afp::IOCAImage* object = createIOCAImage(image, nullptr, 0, true);
    if (object == nullptr)
        return -4;
    // The object was built without data, so it gets its picture here: either a source that reads
    // from the temporary file or the memory buffer itself. Exactly one of the two is attached.
    if (spilled) {
        object->adoptSource(new SpilledPicture(spilled.release()));
    } else {
        // The length is read before the buffer is taken away, so it does not depend on what taking
        // does to the image's output.
        const uint64_t length = image->getOPImageLength();
        object->adoptData(image->takeOPImageBuffer(), length);
    }
    segment->addImage(object);
    // If the group refuses the segment, the unique_ptr deletes it on return. Once it is accepted,
    // the release below leaves it to the group.
    if (resourceGroup->addResource(segment.get(), zor::afp::ResourceGroup::PAGE_SEGMENT, true) < 0)
        return -3;
    segment.release();
    return 0;
}

// Places an image that comes from a resource. At LEVEL_MODCAP the picture is stored once as a page
// segment and the page receives a reference to it; at other levels the picture is written into the
// page at each use.
void zorAFPVisitor::writeResourceImage(zorImageObject* image)
{
    float s = static_cast<float>(pageResolution) /
              (image->getUnitsPerInch() != 0 ? static_cast<float>(image->getUnitsPerInch()) : 1.0f);
    _zorFloatPoint at = image->getIncludePos();
    if (complianceLevel != LEVEL_MODCAP) {
        // IS/1 and IS/2 include no page segments: the image goes on the
        // page itself, moved to where the segment would have been placed.
        if (afpPage == nullptr)
            return;
        image->createOPImageForAFP();
        zor::afp::IOCAImage* object =
            createIOCAImage(image, image->getOPImageBuffer(), image->getOPImageLength(), true);
        if (object == nullptr)
            return;
        // createIOCAImage has already set the image's position within the resource, so the include
        // position is added, not assigned. With a scale of 4.8, an include at 50 adds 240, and an
        // image at 480 ends up at 720.
        object->setXPosition(static_cast<unsigned short>(object->getXPosition() + toShort(at.x * s)));
        object->setYPosition(static_cast<unsigned short>(object->getYPosition() + toShort(at.y * s)));
        addImageToPage(object);
        return;
    }
    // The segment is added to the group before the page is checked, so it is stored even when
    // there is no current page to include it on.
    if (chkAndAddPageSegmentToResourceGroup(image) < 0 || afpPage == nullptr)
        return;
    // Must be read after the call above, which may have given the image a new id because of a name
    // clash or an existing file.
    std::string name = std::string("S1") + image->getUniqueId();
    std::unique_ptr<zor::afp::IncludePageSegment> include(
        new zor::afp::IncludePageSegment(name.c_str(), toShort(at.x * s), toShort(at.y * s)));
    try {
        afpPage->includeObject(include.get());
    } catch (zor::Error* e) {
        dropPage(e);
    }
    // Gives up the include after the page has been handed it; until then an exception would have
    // freed it.
    include.release();
}
