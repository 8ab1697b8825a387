// The raster visitor's images and object containers. Each path works out
// the area an image covers in page units and its top-left corner under the
// image's rotation; the back end scales, turns and draws the bitmap there.
// Images are decoded into their output image once and drawn again from it.
#include "zorRasterVisitor.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zorCell.h"
#include "zorColor.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorPicturePlacement.h"
#include "zorRasterImplementor.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {
// Masks passed to logs(). The object mask 0x10F has the bit 0x2 set too, so the two groups
// overlap.
const uint32_t RASTER_IMAGE_LOG_OBJECTS = 0x10F;
const uint32_t RASTER_IMAGE_LOG_WARNINGS = 0x2;
// Every image is handed over with this colour mix.
const ColorMixType IMAGE_MIX = static_cast<ColorMixType>(5);
// The values compared with getImageType(). createDIB also casts KIND_IOCA straight to the image
// library's ZORIMG_IMGTYPE, so that number has to agree with the library's own list.
enum { KIND_IM = 0, KIND_GOCA = 1, KIND_JPEG = 2, KIND_TIFF = 3, KIND_IOCA = 4, KIND_DIB = 5 };
// The getType() value that createDIB checks before it casts a graphic object down to
// zorImageObject.
const int IMAGE_OBJECT = 2;
// Bytes of a BITMAPINFOHEADER. Buffers are measured against it before a header is copied out of
// them, and a colour table is looked for right behind it.
const int RASTER_IMAGE_DIB_HEADER_SIZE = 40;

// Gives the mapping its short label for the log lines only; drawing works with the number itself.
const char* mappingLabel(unsigned char mapping)
{
    switch (mapping) {
    case 0: return "P";
    case 16: return "PT";
    case 32: return "SF";
    case 80: return "RT";
    case 96: return "SL";
    default: return "Unhandled";
    }
}

// The object area's clip held while one picture is drawn, lifted on every
// way out.
class RasterAreaClip
{
public:
    // A null pointer stands for "no clip was set", so the destructor needs no second flag to know
    // whether there is one to lift.
    RasterAreaClip(zorRasterImplementor* backEnd, bool clips, const zorPicturePlacement::Box& area)
        : to(clips ? backEnd : nullptr)
    {
        // The clip is set by two corners, not by corner and size: an area at (100, 50) of 200 by
        // 80 becomes 100, 50, 300, 130.
        if (to != nullptr)
            to->setImageClip(static_cast<float>(area.x), static_cast<float>(area.y),
                             static_cast<float>(area.x + area.width), static_cast<float>(area.y + area.height));
    }
    // Runs as well when a draw throws, for instance on too many tiles, so the clip does not stay
    // on for the next object.
    ~RasterAreaClip()
    {
        if (to != nullptr)
            to->clearImageClip();
    }
    // A copy would lift the clip at its own end, while the first holder still draws under it.
    RasterAreaClip(const RasterAreaClip&) = delete;
    RasterAreaClip& operator=(const RasterAreaClip&) = delete;

private:
    // Not owned; null when the placement does not clip to its area.
    zorRasterImplementor* to;
};

// A placement on the page: the area's box between the two corners the
// position walk reached, and each picture's box turned with the area. The
// back end draws a box at (x, y), its top left corner on the page, with the
// picture's own width and height before the turn.
class PlacedBoxes
{
public:
    // Keeps a reference to the placement, so the placement has to outlive this object. The callers
    // hold both as locals, the placement declared first.
    PlacedBoxes(const zorPicturePlacement& placed, _zorFloatPoint start, _zorFloatPoint end, int turn, float scale)
        : placed(placed), turn(turn), scale(scale)
    {
        // For a turned area the walk may end left of its start or above it, hence the smaller
        // coordinate and the absolute difference: from (500, 100) to (300, 400) the box is at
        // (300, 100), 200 wide and 300 high.
        onPage.x = std::min(start.x, end.x);
        onPage.y = std::min(start.y, end.y);
        onPage.width = std::fabs(end.x - start.x);
        onPage.height = std::fabs(end.y - start.y);
    }
    // The whole area on the page in upright page coordinates, which the callers use as the clip
    // rectangle.
    const zorPicturePlacement::Box& area() const { return onPage; }
    // The part of the pictures that shows: from the first tile's box to the
    // last one's, cut to the area where the placement trims. Two opposite
    // corners; none (false) when nothing shows.
    bool shown(_zorFloatPoint* a, _zorFloatPoint* b) const
    {
        // Without a tile there is no last one to ask for: the index below would be -1.
        if (placed.columns() < 1 || placed.rows() < 1)
            return false;
        // The two opposite tiles of the grid are enough to span all of it. After a turn the first
        // tile need not be the top left one, so both ends are taken as the minimum and maximum
        // over the two boxes.
        const zorPicturePlacement::Box first = boxOf(placed.tile(0, 0));
        const zorPicturePlacement::Box last = boxOf(placed.tile(placed.columns() - 1, placed.rows() - 1));
        double l = std::min(first.x, last.x), t = std::min(first.y, last.y);
        double r = std::max(first.x + first.width, last.x + last.width);
        double d = std::max(first.y + first.height, last.y + last.height);
        // Tiles at the edge may reach past the area. Where the placement trims, the clip hides
        // that part, so it must not count as shown either.
        if (placed.clipsToArea()) {
            l = std::max(l, onPage.x), t = std::max(t, onPage.y);
            r = std::min(r, onPage.x + onPage.width), d = std::min(d, onPage.y + onPage.height);
        }
        // Written as negated comparisons so that an empty box, a box cut away entirely and a NaN
        // all end here. The two output points are then left unwritten, so callers use them only
        // after a true result.
        if (!(r > l) || !(d > t))
            return false;
        *a = _zorFloatPoint{static_cast<float>(l), static_cast<float>(t)};
        *b = _zorFloatPoint{static_cast<float>(r), static_cast<float>(d)};
        return true;
    }
    // Calls draw(width, height, x, y, mapping) for each picture: an upright
    // replicated picture as one call that the back end tiles over the area
    // from its corner (where it can), every other picture box by box at its
    // own place.
    template <typename Draw> void draw(Draw draw, bool backEndTiles = true) const
    {
        // A full turn counts as upright, so 0 and 360 both qualify.
        const bool upright = turn % 360 == 0;
        // The single call passes the whole area's size and REPLICATE_AND_TRIM. The loop below
        // passes one tile's size and SCALE_TO_FILL instead, so the callback must forward the
        // mapping it is given, or turn this way off with backEndTiles as the container path does.
        if (placed.replicates() && upright && backEndTiles) {
            draw(static_cast<float>(onPage.width), static_cast<float>(onPage.height), static_cast<float>(onPage.x),
                 static_cast<float>(onPage.y), zorPicturePlacement::REPLICATE_AND_TRIM);
            return;
        }
        // Multiplied as doubles because the product of two large 64-bit counts could overflow. 256
        // by 256 tiles (65536) still pass, 257 by 256 (65792) throw, and the check stands before
        // the loop so that no tile is drawn by then.
        if (static_cast<double>(placed.columns()) * static_cast<double>(placed.rows()) > maxTiles)
            throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR,
                                   true, "Too many tiles to replicate a picture over its turned area.");
        for (int64_t r = 0; r < placed.rows(); ++r)
            for (int64_t c = 0; c < placed.columns(); ++c) {
                // The size is taken from the unturned tile and the corner from its turned box.
                // Taking the size from the turned box would apply the turn twice, as the back end
                // turns the bitmap itself.
                const zorPicturePlacement::Box tile = placed.tile(c, r);
                const zorPicturePlacement::Box box = boxOf(tile);
                draw(static_cast<float>(tile.width * scale), static_cast<float>(tile.height * scale),
                     static_cast<float>(box.x), static_cast<float>(box.y), zorPicturePlacement::SCALE_TO_FILL);
            }
    }

private:
    // A box of the area (in area units) on the page.
    zorPicturePlacement::Box boxOf(zorPicturePlacement::Box local) const
    {
        // Scaling comes before the turn because onPage, which the box is turned within, is already
        // in page units.
        local.x *= scale;
        local.y *= scale;
        local.width *= scale;
        local.height *= scale;
        return zorPicturePlacement::boxOnPage(local, onPage, turn);
    }

    // Tiles drawn one by one at most: a picture far smaller than its turned
    // area ends the page by number rather than without end.
    static constexpr double maxTiles = 65536;
    // Held by reference, in area units; boxOf brings its tiles to the page.
    const zorPicturePlacement& placed;
    zorPicturePlacement::Box onPage;
    int turn;
    float scale;
};

// Null and empty names both give the fallback, so the result can go to a %s format as long as the
// fallback is not null.
const char* nameOf(const char* name, const char* fallback)
{
    return name != nullptr && name[0] != '\0' ? name : fallback;
}

// The out-of-page check takes its name as unsigned bytes; the text itself is not changed.
const unsigned char* bytesOf(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Entry 0 white, entry 1 the foreground colour: a bilevel image paints its
// set pels in the object's colour.
void bilevelTable(zorGraphicObject* object, _zorRGBQuad table[2])
{
    // The colour is taken apart with red in the lowest byte: 0x336699 gives red 0x99, green 0x66
    // and blue 0x33.
    const unsigned long rgb = object->drawnRGB(object->getFGColorSpace(), object->getForeColor());
    table[0] = {0xFF, 0xFF, 0xFF, 0xFF};
    table[1].Red = static_cast<unsigned char>(rgb & 0xFF);
    table[1].Green = static_cast<unsigned char>((rgb >> 8) & 0xFF);
    table[1].Blue = static_cast<unsigned char>((rgb >> 16) & 0xFF);
    table[1].Reserved = 0;
}

// A one-bit raster block that is the rendering's black and white pels as
// they stand (its set bits white, as the renderer stores them) rather than
// the mask of one colour: it covers what lies under it, as a grey block
// does.
bool bilevelPicture(const unsigned char* dib, uint64_t length)
{
    // The test needs the 40-byte header and two table entries of four bytes, 48 bytes in all.
    // Anything shorter is treated as a mask.
    if (length < RASTER_IMAGE_DIB_HEADER_SIZE + 8)
        return false;
    const unsigned char* black = dib + RASTER_IMAGE_DIB_HEADER_SIZE;
    const unsigned char* white = black + 4;
    // Only an exact black first entry and white second entry make a picture. The fourth byte of
    // each entry is not compared, and any other pair leaves the block a mask painted in the
    // object's colour.
    return black[0] == 0 && black[1] == 0 && black[2] == 0 && white[0] == 255 && white[1] == 255 && white[2] == 255;
}

// The image's full size in object units; an image that names none takes
// its picture's pixels at the picture's resolution.
tagSIZE fullSizeOf(zorImageObject* image)
{
    // A named size counts only when both directions are positive; with one missing, both are
    // worked out from the picture.
    const tagSIZE size = image->getFullImageSize();
    if (size.cx > 0 && size.cy > 0)
        return size;
    // This is the output description, which decoding sets. An image that names no size therefore
    // has to be decoded before its size is asked for, as displayIOCAImage does.
    const _zorImgInfo* info = image->getOPImgInfo();
    const int64_t units = image->getUnitsPerInch();
    // Guards the divisions below. The size is then returned as the image gave it, possibly zero.
    if (info == nullptr || info->Width <= 0 || info->Height <= 0 || info->XResolution <= 0 ||
        info->YResolution <= 0 || units <= 0)
        return size;
    // Pixels over resolution are inches, times units per inch: 600 pixels at 300 per inch with
    // 1440 units per inch give 2880 units. The product is formed in 64 bits before the division,
    // so no precision is lost early.
    return tagSIZE{info->Width * units / info->XResolution, info->Height * units / info->YResolution};
}

// The output description of decoded bitmap rows.
void describeRows(_zorImgInfo* info, const tagBITMAPINFOHEADER& h)
{
    // The rows are already decoded, so whatever compression the input description carried no
    // longer applies.
    info->Compression = static_cast<ZORIMG_COMPRESSION>(0);
    info->Width = static_cast<int32_t>(h.biWidth);
    // A negative height marks a bitmap stored from the top row down; the description keeps the
    // number of rows without the sign.
    info->Height = static_cast<int32_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    info->BitsPerPixel = h.biBitCount;
    // Below 8 bits the division gives 0, so one sample is set. 24 bits become 3 samples of 8, 8
    // bits one sample of 8, and 1 bit one sample of 1.
    info->SamplesPerPixel = h.biBitCount / 8 > 0 ? h.biBitCount / 8 : 1;
    info->BitsPerSample = h.biBitCount / info->SamplesPerPixel;
}

// The pels of an IM image gathered from its cells into one bilevel
// picture of its full size, rows padded to whole bytes; each cell's
// pattern repeats over its fill rectangle. Pels outside the picture or
// beyond a cell's data are left clear.
std::vector<unsigned char> gatherCells(zorImageObject* image)
{
    std::vector<unsigned char> rows;
    const tagSIZE full = image->getFullImageSize();
    zorLinkedList<zorCell>* cells = image->getCellList();
    // An empty vector tells createDIB that there is nothing to draw.
    if (cells == nullptr || full.cx <= 0 || full.cy <= 0)
        return rows;
    // Rounded up to whole bytes: 10 pels take (10 + 7) / 8 = 2 bytes.
    const uint64_t stride = (static_cast<uint64_t>(full.cx) + 7) / 8;
    rows.assign(stride * static_cast<uint64_t>(full.cy), 0);
    for (zorNode<zorCell>* node = cells->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        zorCell* cell = node->getInfo();
        if (cell == nullptr)
            continue;
        // A cell may point to another one for its pels. The data and its length then come from
        // that cell, while size, fill rectangle and position remain the cell's own.
        const zorCell* source = cell->getRefCell() != nullptr ? cell->getRefCell() : cell;
        const unsigned char* data = source->getCellData();
        const uint64_t length = source->getDataLength();
        const tagSIZE size = cell->getCellSize();
        if (data == nullptr || size.cx <= 0 || size.cy <= 0)
            continue;
        const uint64_t cellStride = (static_cast<uint64_t>(size.cx) + 7) / 8;
        // Without a fill rectangle the pattern is laid down once, at the cell's own size.
        const int64_t fillW = cell->getFillRectWidth() > 0 ? cell->getFillRectWidth() : size.cx;
        const int64_t fillH = cell->getFillRectHeight() > 0 ? cell->getFillRectHeight() : size.cy;
        const int64_t ox = static_cast<int64_t>(cell->getAbsoluteXPos());
        const int64_t oy = static_cast<int64_t>(cell->getAbsoluteYPos());
        for (int64_t y = 0; y < fillH; ++y) {
            // The position is signed, so a cell may begin before the picture's edge; only its part
            // inside is written.
            const int64_t ty = oy + y;
            if (ty < 0 || ty >= full.cy)
                continue;
            // The modulo repeats the pattern downwards: in a cell 8 pels high, fill row 19 reads
            // pattern row 3.
            const uint64_t rowAt = static_cast<uint64_t>(y % size.cy) * cellStride;
            for (int64_t x = 0; x < fillW; ++x) {
                const int64_t tx = ox + x;
                if (tx < 0 || tx >= full.cx)
                    continue;
                const uint64_t sx = static_cast<uint64_t>(x % size.cx);
                const uint64_t at = rowAt + sx / 8;
                // The leftmost pel is the highest bit of its byte. The length is tested first, so
                // a cell whose data stops early reads nothing past its end.
                if (at >= length || ((data[at] >> (7 - sx % 8)) & 1) == 0)
                    continue;
                // Set pels are added with OR, so a clear pel of a later cell does not erase what
                // an earlier one set. Column 10 sets bit 0x20 of the row's second byte.
                rows[static_cast<uint64_t>(ty) * stride + static_cast<uint64_t>(tx) / 8] |=
                    static_cast<unsigned char>(0x80 >> (tx % 8));
            }
        }
    }
    return rows;
}
} // namespace

// ================================================================ placing

void zorRasterVisitor::writeImageObject(zorImageObject* image)
{
    // Nothing is touched on this way out, neither the image nor the coordinate system.
    if (!initialized || image == nullptr || passThrough)
        return;
    // A raster block works from its own absolute position, so it leaves before the coordinate
    // system is set up for an image.
    if (image->isRasterizedBlock()) {
        drawRasterBlock(image);
        return;
    }
    if (passesOver(image))
        return;
    image->setRotation(static_cast<float>(image->getIAxisRot()), 0);
    // The axes are set upright whatever the image's rotation. moveToFarCorner expresses the
    // rotation through the signs of its steps, and turned axes would add it a second time.
    coordinateSystem->setIAxisOrientation(0);
    coordinateSystem->setBAxisOrientation(90);
    coordinateSystem->setNativePos(coordinateSystem->translatePoint(image->getNativeAbsPos()));
    // Added after the position is set, as steps along the upright axes, so the offset shifts the
    // image without turning with it.
    if (pageOffset.cx != 0 || pageOffset.cy != 0) {
        coordinateSystem->incrementIValue(static_cast<float>(pageOffset.cx));
        coordinateSystem->incrementBValue(static_cast<float>(pageOffset.cy));
    }
    switch (image->getImageType()) {
    case KIND_IM:
        // An IM image's pels come from its cells; with no list at all there is nothing to place,
        // and the image's position flag stays as it was.
        if (image->getCellList() == nullptr)
            return;
        displayIMImage(image);
        break;
    case KIND_GOCA: displayGOCAImage(image); break;
    case KIND_JPEG:
    case KIND_TIFF:
    case KIND_DIB: displayTIFFImage(image); break;
    case KIND_IOCA: displayIOCAImage(image); break;
    default: break;
    }
    // Reached after drawing and also for a type the switch does not know, which draws nothing.
    image->setInAbsPosition(false);
}

// The factor from an object's units to page units. displayTIFFImage is the exception for the drawn
// size, which it takes from pixels and resolutions instead.
float zorRasterVisitor::imageScale(zorGraphicObject* object) const { return figureScale(object, false); }

// Draws a block that was rasterized beforehand. It computes its place by itself and neither reads
// nor moves the coordinate system's position.
void zorRasterVisitor::drawRasterBlock(zorImageObject* image)
{
    // The length is checked before the header is copied, so a block shorter than a header is
    // skipped instead of being read past its end.
    const unsigned char* dib = image->getImageBuffer();
    if (dib == nullptr || image->getImageDataLength() < RASTER_IMAGE_DIB_HEADER_SIZE || image->getUnitsPerInch() == 0)
        return;
    // Position and size are pels of the rendering; page units here.
    const float scale = imageScale(image);
    // The page offset is added by hand here, because writeImageObject has not yet applied it to
    // the coordinate system at this point.
    const float x = image->getAbsoluteXPos() * scale + static_cast<float>(pageOffset.cx);
    const float y = image->getAbsoluteYPos() * scale + static_cast<float>(pageOffset.cy);
    tagBITMAPINFOHEADER header;
    // Copied rather than cast, as the bytes of the buffer need not be aligned for the structure.
    std::memcpy(&header, dib, sizeof header);
    const float w = static_cast<float>(header.biWidth) * scale;
    const float h = static_cast<float>(header.biHeight < 0 ? -header.biHeight : header.biHeight) * scale;
    // Decoded on the first draw only; a later draw finds the output buffer set.
    if (image->getOPImageBuffer() == nullptr)
        decodeRasterImage(image);
    // Decoding can return without an output, for example when the library yields no bitmap, so the
    // buffer is asked for again.
    if (image->getOPImageBuffer() == nullptr)
        return;
    // -1 means that no table entry is left out. It stays so for grey and colour blocks and for a
    // black and white picture, which then covers the page with its white pels too.
    int transparentIndex = -1;
    if (header.biBitCount == 1 && !bilevelPicture(dib, image->getImageDataLength())) {
        // The set pels are the block's colour; the others leave the page.
        _zorRGBQuad table[2];
        bilevelTable(image, table);
        image->setColorTable(reinterpret_cast<const unsigned char*>(table), 2);
        transparentIndex = 0;
    }
    logImage(image, "Raster Block", w, h, x, y);
    backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), w, h, x, y, image,
                        transparentIndex, IMAGE_MIX, image->getMappingOption());
}

// Besides giving the top left corner, this moves the current position to the corner opposite the
// start. Callers read the position before and after the call to get both corners.
void zorRasterVisitor::calculateIOCAImagePosition(zorImageObject* image, float* x, float* y)
{
    const tagSIZE full = fullSizeOf(image);
    const float scale = imageScale(image);
    moveToFarCorner(image->getIAxisRot(), static_cast<float>(full.cx) * scale, static_cast<float>(full.cy) * scale, x,
                    y);
}

// Expects upright axes. From (500, 500) with w 300 and h 100, rotation 90 ends at (400, 800) with
// the top left corner at (400, 500); 180 ends at (200, 400), which is the corner itself; 270 ends
// at (600, 200) with the corner at (500, 200).
void zorRasterVisitor::moveToFarCorner(int rotation, float w, float h, float* x, float* y)
{
    // Read before any step: the start supplies those coordinates of the corner that the cases
    // below do not replace.
    const _zorFloatPoint at = coordinateSystem->getNativePos();
    *x = at.x;
    *y = at.y;
    switch (rotation) {
    case 0:
        coordinateSystem->incrementIValue(w);
        coordinateSystem->incrementBValue(h);
        break;
    // At 90 degrees the picture's height runs to the left and its width downwards, so only x has
    // to be read again after the steps.
    case 90:
        coordinateSystem->incrementIValue(-h);
        coordinateSystem->incrementBValue(w);
        *x = coordinateSystem->getNativeXPos();
        break;
    // Both directions run backwards, so the far corner is the top left one.
    case 180:
        coordinateSystem->incrementIValue(-w);
        coordinateSystem->incrementBValue(-h);
        *x = coordinateSystem->getNativeXPos();
        *y = coordinateSystem->getNativeYPos();
        break;
    // The height runs to the right and the width upwards, so only y is read again.
    case 270:
        coordinateSystem->incrementIValue(h);
        coordinateSystem->incrementBValue(-w);
        *y = coordinateSystem->getNativeYPos();
        break;
    // Another angle takes no step: start and end coincide, and the corner is the position itself.
    default: break;
    }
}

const char* zorRasterVisitor::logName(zorImageObject* image, const char* fallback)
{
    char* name = image->getImgName();
    if (name != nullptr && name[0] != '\0') {
        // Trimmed in place, then tested again: a name made of spaces alone is empty by now and
        // gives way to the unique name, and that in turn to the fallback.
        zorString::stripSpaces(name);
        if (name[0] != '\0')
            return name;
    }
    return nameOf(image->getUniqueImgName(), fallback);
}

void zorRasterVisitor::logImage(zorImageObject* image, const char* kind, float w, float h, float x, float y)
{
    // Leaves before logName, which would trim the image's name.
    if (!logs(RASTER_IMAGE_LOG_OBJECTS))
        return;
    const char* name = logName(image, "NoName");
    // Either description may be absent, for instance for a bitmap without an input description;
    // zeros are then logged.
    const _zorImgInfo* in = image->getIPImgInfo();
    const _zorImgInfo* out = image->getOPImgInfo();
    const float xRes = out != nullptr ? static_cast<float>(out->XResolution) : 0.0f;
    const float yRes = out != nullptr ? static_cast<float>(out->YResolution) : 0.0f;
    logIPImageDetails(name, static_cast<float>(image->getFullImageSize().cx),
                      static_cast<float>(image->getFullImageSize().cy), kind, x, y, xRes, yRes,
                      zorImgUtils::getCompressionName(in != nullptr ? static_cast<int>(in->Compression) : 0));
    // The input line carries the full size in object units, the output line the pixels of the
    // decoded picture together with its size in page units.
    logOPImageDetails(name, out != nullptr ? static_cast<float>(out->Width) : 0.0f,
                      out != nullptr ? static_cast<float>(out->Height) : 0.0f, x, y, w, h, xRes, yRes,
                      zorImgUtils::getCompressionName(out != nullptr ? static_cast<int>(out->Compression) : 0),
                      out != nullptr ? out->BitsPerPixel : 0);
}

void zorRasterVisitor::displayIMImage(zorImageObject* image)
{
    const tagSIZE full = image->getFullImageSize();
    const float scale = imageScale(image);
    const float w = static_cast<float>(full.cx) * scale, h = static_cast<float>(full.cy) * scale;
    // Taken before calculateIOCAImagePosition, which moves the position on to the far corner.
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    float x, y;
    calculateIOCAImagePosition(image, &x, &y);
    const _zorFloatPoint end = coordinateSystem->getNativePos();
    // Fills the output buffer and description from the cells on the first draw; on later ones the
    // buffer already there is kept.
    createDIB(image);
    logImage(image, "IM Raster", w, h, x, y);
    // Entry 0 (white) does not paint: only the set pels mark the page.
    backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), w, h, x, y, image,
                        0, IMAGE_MIX, 0);
    // The check gets the two walked corners, not the top left corner the image was drawn at.
    outOfPageBounds(start, end, static_cast<unsigned short>(image->getRotation()), bytesOf(logName(image, "")),
                    static_cast<GraphObjectType>(image->getType()));
}

void zorRasterVisitor::displayGOCAImage(zorImageObject* image)
{
    if (image == nullptr)
        return;
    // No pels means a plain area in the object's colour, drawn as a rectangle.
    if (image->getImageBuffer() == nullptr) {
        displaySolidRect(image);
        return;
    }
    const tagSIZE full = image->getFullImageSize();
    const float scale = imageScale(image);
    const float w = static_cast<float>(full.cx) * scale, h = static_cast<float>(full.cy) * scale;
    // The corner is the current position as it stands: this path does not work the rotation into
    // the corner as the IM and IOCA paths do.
    const _zorFloatPoint pos = coordinateSystem->getNativePos();
    createDIB(image);
    logImage(image, "GOCA", w, h, pos.x, pos.y);
    // Entry 0 is left out, so the unset pels let the page show through.
    backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), w, h, pos.x,
                        pos.y, image, 0, IMAGE_MIX, 0);
    // The position is stepped on only to find the far corner for the check and is put back
    // afterwards. The other display methods that walk leave it at the far corner.
    coordinateSystem->incrementIValue(w);
    coordinateSystem->incrementBValue(h);
    const _zorFloatPoint end = coordinateSystem->getNativePos();
    coordinateSystem->setNativePos(pos);
    outOfPageBounds(pos, end, static_cast<unsigned short>(image->getRotation()), bytesOf(logName(image, "")),
                    static_cast<GraphObjectType>(image->getType()));
}

void zorRasterVisitor::displaySolidRect(zorImageObject* image)
{
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    float x, y;
    // Called for its move to the far corner; start and end describe the rectangle, so no top left
    // corner is needed here.
    calculateIOCAImagePosition(image, &x, &y);
    const _zorFloatPoint end = coordinateSystem->getNativePos();
    if (logs(RASTER_IMAGE_LOG_OBJECTS))
        logEmptyImageBuffer(logName(image, "NoName"), image->getFullImageSize(), start.x, start.y);
    backEnd->writeRectangle(start, end, image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()),
                            true);
    outOfPageBounds(start, end, static_cast<unsigned short>(image->getRotation()), bytesOf(logName(image, "")),
                    static_cast<GraphObjectType>(image->getType()));
}

void zorRasterVisitor::displayIOCAImage(zorImageObject* image)
{
    if (image == nullptr)
        return;
    if (image->getImageBuffer() == nullptr) {
        displaySolidRect(image);
        return;
    }
    // Has to come before the size and the output description are read below, since decoding sets
    // that description. An image that already has output rows or band data is not decoded again.
    if (image->getOPImageBuffer() == nullptr && image->getImgBandData() == nullptr)
        createDIB(image);
    const unsigned char mapping = image->getMappingOption();
    const float resolution = static_cast<float>(coordinateSystem->getResolution());
    const tagSIZE full = fullSizeOf(image);
    const float scale = imageScale(image);
    const _zorImgInfo* out = image->getOPImgInfo();
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    float x, y;
    calculateIOCAImagePosition(image, &x, &y);
    const _zorFloatPoint end = coordinateSystem->getNativePos();
    // The picture's own size in area units, each direction at its own
    // resolution; without a description it is the area's.
    double ownW = static_cast<double>(full.cx), ownH = static_cast<double>(full.cy);
    // Without a positive resolution in both directions, or without a scale, the divisions are not
    // possible and the picture keeps the area's size.
    if (out != nullptr && out->XResolution > 0 && out->YResolution > 0 && scale > 0) {
        // From pixels to page units and then to area units: 1200 pixels at 600 per inch on a 300
        // per inch page cover 600 page units, which at a scale of 0.5 are 1200 area units.
        ownW = static_cast<double>(out->Width) * resolution / out->XResolution / scale;
        ownH = static_cast<double>(out->Height) * resolution / out->YResolution / scale;
    }
    // Works entirely in area units, offsets included; PlacedBoxes applies the scale afterwards.
    const zorPicturePlacement placed(mapping, static_cast<double>(full.cx), static_cast<double>(full.cy), ownW, ownH,
                                     image->getXocaOset(), image->getYocaOset());
    const PlacedBoxes boxes(placed, start, end, image->getIAxisRot(), scale);
    // The placed picture's size in page units, for the log lines. The sizes actually drawn come
    // from the boxes.
    const float w = static_cast<float>(placed.picture().width * scale);
    const float h = static_cast<float>(placed.picture().height * scale);
    if (logs(RASTER_IMAGE_LOG_OBJECTS)) {
        const char* name = nameOf(image->getImgName(), "NoName");
        logInputImageDetails(name, static_cast<float>(full.cx), static_cast<float>(full.cy), w, h, x, y,
                             mappingLabel(mapping), image->getIPImgInfo(), resolution, resolution, "IOCA", 0,
                             image->getIAxisRot());
        logOutputImageDetails(name, out != nullptr ? static_cast<float>(out->Width) : 0.0f,
                              out != nullptr ? static_cast<float>(out->Height) : 0.0f, w, h, x, y,
                              mappingLabel(mapping), image->getOPImgInfo(), resolution, resolution,
                              zorImgUtils::getCompressionName(0), out != nullptr ? out->BitsPerPixel : 0, 0,
                              image->getIAxisRot());
    }
    _zorFloatPoint shownFrom, shownTo;
    // Only the visible part is noted, so a picture trimmed away or without tiles notes nothing.
    if (boxes.shown(&shownFrom, &shownTo))
        notePictureBox(image, shownFrom, shownTo);
    // Lives until the method returns, so it covers every tile drawn below.
    RasterAreaClip clip(backEnd, placed.clipsToArea(), boxes.area());
    // The mapping comes from the boxes and not from the image: one call tiles the area, or each
    // call fills its own box. The index -1 draws the picture opaque.
    boxes.draw([&](float tw, float th, float tx, float ty, unsigned char drawn) {
        backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), tw, th, tx,
                            ty, image, -1, IMAGE_MIX, drawn);
    });
    outOfPageBounds(start, end, static_cast<unsigned short>(image->getRotation()), bytesOf(logName(image, "")),
                    static_cast<GraphObjectType>(image->getType()));
}

// Draws JPEG, TIFF and bitmap images. The size comes from the picture's pixels and its resolution,
// while the corner is worked out from the image's full size through calculateIOCAImagePosition.
void zorRasterVisitor::displayTIFFImage(zorImageObject* image)
{
    if (image == nullptr)
        return;
    const float resolution = static_cast<float>(coordinateSystem->getResolution());
    _zorImgInfo* in = image->getIPImgInfo();
    const tagSIZE size = image->getSize();
    // Page units per pixel: 850 pixels at 100 per inch on a 600 per inch page give 850 * 6 = 5100.
    // Without a resolution one pixel counts as one page unit.
    const float xFactor = in != nullptr && in->XResolution > 0 ? resolution / static_cast<float>(in->XResolution) : 1.0f;
    const float yFactor = in != nullptr && in->YResolution > 0 ? resolution / static_cast<float>(in->YResolution) : 1.0f;
    const float w = static_cast<float>(size.cx) * xFactor, h = static_cast<float>(size.cy) * yFactor;
    float x, y;
    calculateIOCAImagePosition(image, &x, &y);
    // Tested after the walk, so the position has moved on even when the object is not drawn.
    if (image->getType() != IMAGE_OBJECT)
        return;
    if (image->getOPImageBuffer() == nullptr)
        decodeRasterImage(image);
    int transparentIndex = image->isTransparent() ? image->getTransparentIndex() : -1;
    // Read after decoding, which is what sets it. The mask test depends on the depth of the
    // decoded rows, not on that of the input.
    const _zorImgInfo* drawn = image->getOPImgInfo();
    if (image->isMask() && drawn != nullptr && drawn->BitsPerPixel == 1) {
        // A stencil mask paints its set pels in the fill colour it was
        // drawn with and leaves the page seen through the others.
        _zorRGBQuad table[2];
        bilevelTable(image, table);
        image->setColorTable(reinterpret_cast<const unsigned char*>(table), 2);
        transparentIndex = 0;
    }
    logImage(image, "Raster", w, h, x, y);
    backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), w, h, x, y, image,
                        transparentIndex, IMAGE_MIX, image->getMappingOption());
}

// Decodes the image into its output buffer, description and colour table, turning the bitmap step
// by step: ink to RGB, colour to grey, then the flip. On an early return the output stays unset,
// which the callers have to expect.
void zorRasterVisitor::decodeRasterImage(zorImageObject* image)
{
    unsigned char* data = image->getImageBuffer();
    const unsigned long length = static_cast<unsigned long>(image->getImageDataLength());
    _zorImgInfo* in = image->getIPImgInfo();
    // A packed bitmap describes itself in its header; the other types need the input description
    // to be read.
    if (data == nullptr || length == 0 || (image->getImageType() != KIND_DIB && in == nullptr))
        return;
    try {
        std::unique_ptr<zorImgProcessor> processor(
            image->getImageType() == KIND_DIB
                ? new zorImgProcessor(data, length)
                : new zorImgProcessor(in, data, length, reinterpret_cast<_zorRGBQuad*>(image->getColorTable())));
        _zorImgDIB* dib = processor->getDIBData();
        if (dib == nullptr || dib->Header == nullptr)
            return;
        // Ink is drawn as the red, green and blue it prints as.
        std::unique_ptr<_zorImgDIB> rgb;
        // Without an input description the library's own reading of the bitmap is used to tell
        // whether it holds ink.
        _zorImgInfo* decoded = in != nullptr ? in : processor->getInfo();
        // A PDF page's CMYK picture comes as a DIB of four samples a pel
        // (where its header keeps the plane count), its inks stored as they
        // read, unless its decode array turns them round (photometric 0).
        const bool pageCMYK = image->getImageType() == KIND_DIB && length > 14 && dib->Header->biBitCount == 32 &&
                              (data[12] | data[13] << 8) == 4;
        // Bytes 12 and 13 are the header's plane count, low byte first. It is 1 in an ordinary
        // bitmap, so a usual 32-bit picture is not taken for ink by that test.
        if (dib->Header->biBitCount == 32 && (pageCMYK || zorImageConversion::isCMYK(decoded))) {
            rgb.reset(zorImageConversion::rgbOfCMYK(
                dib, pageCMYK ? image->getPhotometric() == 0 : zorImageConversion::isInvertedCMYK(decoded), pageCMYK));
            // From here on dib may point into rgb or, further down, into grey. Both holders last
            // to the end of the try block, so the pointer holds until the rows are handed over.
            dib = rgb.get();
        }
        std::unique_ptr<_zorImgDIB> grey;
        // Comes after the ink conversion, so the grey is made from red, green and blue samples.
        // Pictures of 8 bits or fewer are left as they are, and without settings the picture keeps
        // its colours.
        if (settings != nullptr && !settings->isColor() && dib->Header->biBitCount > 8) {
            grey.reset(processor->convertToGrayscale(dib, processor->getParameters()));
            // If the conversion gives nothing, the coloured bitmap is drawn.
            if (grey)
                dib = grey.get();
        }
        // Comes last so that it acts on the bitmap that is really handed over, not on one a
        // conversion has replaced.
        if (image->getFlip() != 0) {
            processor->setParameter(ZORIMG_PARAM_FLIP_IMAGE, image->getFlip());
            if (processor->flip(dib) < 0) {
                char page[24];
                std::snprintf(page, sizeof page, "%d", currentPageNo);
                char text[512];
                std::snprintf(text, sizeof text, "Error while flipping the image. Image Name:%s  Page Nr:%s",
                              nameOf(image->getImgName(), ""), page);
                throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR,
                                       zorException::SEVERITY_ERROR, true, text);
            }
        }
        const tagBITMAPINFOHEADER& h = *dib->Header;
        // Taken from the final bitmap's depth. Depths without a table give no colours, and the
        // image's table is then left alone.
        const int colours = zorImgDIBUtils::getDIBNumColors(h.biBitCount);
        if (colours > 0)
            image->setColorTable(reinterpret_cast<const unsigned char*>(dib->ColorTable), colours);
        // Starts from the input description so that fields such as the resolution carry over;
        // describeRows then replaces those that decoding changed.
        _zorImgInfo out = in != nullptr ? *in : _zorImgInfo();
        describeRows(&out, h);
        // 2 is RGB in the TIFF numbering. It is set only if the ink conversion's result is what is
        // drawn; once made grey, the picture is no longer RGB.
        if (rgb != nullptr && grey == nullptr)
            out.Photometric = 2;
        image->setOPImgInfo(&out);
        const uint64_t rows = static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(out.Width, out.BitsPerPixel)) *
                              static_cast<uint64_t>(out.Height);
        // The header's size is used only when it is set and smaller than the computed one: with
        // 3200 computed, 3000 is taken, while 0 or 4000 gives 3200.
        image->setOPImageBuffer(dib->Bits, h.biSizeImage != 0 && h.biSizeImage < rows ? h.biSizeImage : rows);
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
}

// Draws the picture opaque at its full size with mapping 0, without the placement step of the IOCA
// path, and leaves the position at the far corner.
void zorRasterVisitor::displayDIBImage(zorImageObject* image)
{
    if (image == nullptr)
        return;
    if (image->getOPImageBuffer() == nullptr && image->getImgBandData() == nullptr)
        decodeRasterImage(image);
    const tagSIZE full = image->getFullImageSize();
    const float scale = imageScale(image);
    const float w = static_cast<float>(full.cx) * scale, h = static_cast<float>(full.cy) * scale;
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    float x, y;
    calculateIOCAImagePosition(image, &x, &y);
    const _zorFloatPoint end = coordinateSystem->getNativePos();
    backEnd->writeImage(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()), w, h, x, y, image,
                        -1, IMAGE_MIX, 0);
    outOfPageBounds(start, end, static_cast<unsigned short>(image->getRotation()), bytesOf(logName(image, "")),
                    static_cast<GraphObjectType>(image->getType()));
}

// ================================================================ decoding

void zorRasterVisitor::createDIB(zorGraphicObject* object)
{
    // The type check is what makes the cast below valid.
    if (object == nullptr || object->getType() != IMAGE_OBJECT)
        return;
    auto* image = static_cast<zorImageObject*>(object);
    const bool ignoreErrors = settings != nullptr && (settings->isCustomer("IgnoreImageError") ||
                                                      settings->isIgnoreImageDecompErrorEnabled());
    const int kind = image->getImageType();
    unsigned char* input = image->getImageBuffer();
    uint64_t inputLength = image->getImageDataLength();
    // Declared out here because input may point into it until the end of the method.
    std::vector<unsigned char> gathered;
    if (image->isSimpleImage() && image->isPtocaImage()) {
        zorLinkedList<zorCell>* cells = image->getCellList();
        zorNode<zorCell>* first = cells != nullptr ? cells->getFirst() : nullptr;
        // The conditions are tested in this order so that each pointer is used only once it is
        // known not to be null.
        const char* missing = cells == nullptr   ? "Warning! AFP IM Raster simple image does not have single cell to write"
                              : first == nullptr ? "Warning! AFP IM Raster simple image's first cell is not found, skip writing"
                              : first->getInfo() == nullptr
                                  ? "Warning! AFP IM Raster simple image's first cell is null, skip writing"
                                  : nullptr;
        if (missing != nullptr) {
            if (logs(RASTER_IMAGE_LOG_OBJECTS))
                log->logInfo("\n%s", missing);
            return;
        }
        // A simple image takes its pels from the first cell's fill rectangle, so nothing has to be
        // gathered.
        input = first->getInfo()->getFillRectData();
        inputLength = first->getInfo()->getFillRectDataLength();
    } else if (kind == KIND_IM && input == nullptr) {
        // IM pels live in the image's cells.
        gathered = gatherCells(image);
        input = gathered.empty() ? nullptr : gathered.data();
        inputLength = gathered.size();
    }
    // Stands after the choice of input because for an IM image only the cells can tell whether
    // there are pels at all.
    if (image->getOPImageBuffer() != nullptr || input == nullptr)
        return;

    _zorRGBQuad bilevel[2];
    bilevelTable(image, bilevel);
    try {
        // These pels are already plain one-bit rows, so no processor is needed and the description
        // is written by hand.
        if (kind == KIND_IM || kind == KIND_GOCA) {
            const tagSIZE full = image->getFullImageSize();
            _zorImgInfo out;
            // Fields not named below have to read as zero, compression among them.
            std::memset(static_cast<void*>(&out), 0, sizeof out);
            out.BitsPerPixel = 1;
            out.BitsPerSample = 1;
            out.SamplesPerPixel = 1;
            out.ColorCount = 2;
            out.FillOrder = 1;
            out.Photometric = 0;
            out.Width = static_cast<int32_t>(full.cx);
            out.Height = static_cast<int32_t>(full.cy);
            // One pel per object unit: the full size serves as the pixel count above, so the
            // resolution has to be the units per inch.
            out.XResolution = out.YResolution = image->getUnitsPerInch();
            image->setOPImgInfo(&out);
            image->setOPImageBuffer(input, inputLength);
            image->setColorTable(reinterpret_cast<const unsigned char*>(bilevel), 2);
            return;
        }
        _zorImgInfo* in = image->getIPImgInfo();
        if (in == nullptr)
            return;
        if (kind == KIND_DIB) {
            // A packed bitmap: the rows follow the header and its table.
            if (inputLength < RASTER_IMAGE_DIB_HEADER_SIZE)
                return;
            tagBITMAPINFOHEADER h;
            std::memcpy(&h, input, sizeof h);
            // The rows begin behind the header and four bytes per table entry: a 40-byte header
            // with two colours puts them at byte 48. The 64-bit sum cannot wrap round before it is
            // compared with the length.
            const uint64_t at = h.biSize + 4ULL * static_cast<uint64_t>(zorImgDIBUtils::getDIBNumColors(h.biBitCount));
            if (at >= inputLength)
                return;
            _zorImgInfo out = *in;
            image->setOPImgInfo(&out);
            // Limited to the bytes that really follow the table, whatever size the header claims.
            image->setOPImageBuffer(input + at, std::min<uint64_t>(h.biSizeImage, inputLength - at));
            return;
        }
        // Outlives the processor that may decode it.
        std::unique_ptr<unsigned char[]> jpegData;
        // IOCA data carries its own description, so its type is enough; the other kinds are read
        // by the input description and get the bilevel table along.
        std::unique_ptr<zorImgProcessor> processor(
            kind == KIND_IOCA ? new zorImgProcessor(static_cast<ZORIMG_IMGTYPE>(kind), input,
                                                    static_cast<unsigned long>(inputLength))
                              : new zorImgProcessor(in, input, static_cast<unsigned long>(inputLength), bilevel));
        // A copy, because the processor it comes from may be replaced below while the description
        // is still needed.
        _zorImgInfo out = kind == KIND_IOCA && processor->getInfo() != nullptr ? *processor->getInfo() : *in;
        processor->setParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, ignoreErrors ? 1 : 0);
        if (kind == KIND_IOCA) {
            // Data without a resolution takes it from the image's units: with 600 units per inch
            // that is 600 when RelativeResolution is 1 and 300 otherwise. It is filled in before
            // the processor is told the resolutions below.
            if (out.XResolution == 0) {
                const int units = image->getUnitsPerInch();
                out.XResolution = out.YResolution = out.RelativeResolution == 1 ? units : units / 2;
            }
            processor->setParameter(ZORIMG_PARAM_X_RESOLUTION, static_cast<int>(out.XResolution));
            processor->setParameter(ZORIMG_PARAM_Y_RESOLUTION, static_cast<int>(out.YResolution));
            processor->setParameter(ZORIMG_PARAM_PHOTOMETRIC, image->getPhotometric());
            processor->setParameter(ZORIMG_PARAM_COLOR_SPACE, settings != nullptr && settings->isColor() ? 1 : 0);
        }
        if (kind == KIND_IOCA && out.BandCount > 1 && processor->getSegmentCount() <= 1) {
            // Colour bands (CMYK or RGB planes) are joined into the RGB JPEG
            // the image library makes of them, and that is drawn: their
            // samples are no RGB rows.
            unsigned char* encoded = nullptr;
            unsigned long encodedLength = 0;
            _zorImgInfo* record = nullptr;
            // The segment has to be read before it can be encoded.
            processor->readNextSegment();
            processor->encode(&encoded, &encodedLength, &record, ZORIMG_ENCODETYPE_JPEG);
            delete record;
            // Takes ownership at once, so the buffer is released even if building the new
            // processor throws.
            jpegData.reset(encoded);
            // If no JPEG came out, the first processor stays and decodes the data itself below.
            if (encoded != nullptr && encodedLength != 0)
                processor.reset(new zorImgProcessor(ZORIMG_IMGTYPE_JPEG, encoded, encodedLength));
        } else if (kind == KIND_IOCA && out.Compression == ZORIMG_COMPRESSION_JPEG && !out.Tiled &&
                   processor->getSegmentCount() <= 1) {
            // JPEG inside IOCA is decoded as the JPEG it carries.
            unsigned char* encoded = nullptr;
            unsigned long encodedLength = 0;
            processor->readNextSegment();
            processor->getEncodedData(&encoded, &encodedLength);
            jpegData.reset(encoded);
            if (encoded != nullptr && encodedLength != 0)
                processor.reset(new zorImgProcessor(ZORIMG_IMGTYPE_JPEG, encoded, encodedLength));
        }
        // From whichever processor is in place now, the first one or the one reading the JPEG.
        _zorImgDIB* dib = processor->getDIBData();
        if (dib == nullptr || dib->Header == nullptr || dib->Bits == nullptr)
            return;
        const tagBITMAPINFOHEADER& h = *dib->Header;
        if (kind == KIND_IOCA) {
            out.ColorCount = zorImgDIBUtils::getDIBNumColors(h.biBitCount);
            // A one-bit picture is painted in the object's colour whatever table the library gave
            // it, so both the bitmap's table and the image's are replaced.
            if (h.biBitCount == 1) {
                std::memcpy(dib->ColorTable, bilevel, sizeof bilevel);
                image->setColorTable(reinterpret_cast<const unsigned char*>(bilevel), 2);
            } else if (out.ColorCount > 0) {
                image->setColorTable(reinterpret_cast<const unsigned char*>(dib->ColorTable), out.ColorCount);
            }
        }
        describeRows(&out, h);
        const uint64_t rows = static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(out.Width, out.BitsPerPixel)) *
                              static_cast<uint64_t>(out.Height);
        image->setOPImgInfo(&out);
        // The smaller of the header's size and the computed one, as in decodeRasterImage, with 0
        // in the header read as not given.
        image->setOPImageBuffer(dib->Bits, h.biSizeImage != 0 && h.biSizeImage < rows ? h.biSizeImage : rows);
    } catch (zorImgException* e) {
        // Cleared so that the image does not pass for a decoded one: a later call tests just this
        // buffer.
        image->setOPImageBuffer(nullptr, 0);
        image->setOPImgInfo(nullptr);
        // The library's text and the image it failed on.
        char text[640];
        // The library's text is cut at 511 characters so that the name still finds room: with the
        // 12 characters between them, 116 of the 639 are left for it.
        std::snprintf(text, sizeof text, "%.511s Image Name:%s",
                      e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "",
                      nameOf(image->getImgName(), "NoName"));
        // Deleted only now, since the message was read from it just above.
        delete e;
        throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true,
                               text);
    }
}

// ================================================================ containers

void zorRasterVisitor::writeIntContainerObject(zorContainerObject* container)
{
    if (container == nullptr || passThrough)
        return;
    if (container->getOPImageBuffer() == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_IOCA_OUTPUT, zorException::SEVERITY_ERROR, true,
                               nameOf(container->getName(), "(NoName)"));
    writeIntExtContainerObject(container);
}

// An external container is known by its file. Without a file name it is passed over without an
// error.
void zorRasterVisitor::writeExtContainerObject(zorContainerObject* container)
{
    if (container != nullptr && container->getFileName() != nullptr && !passThrough)
        writeIntExtContainerObject(container);
}

// Shared by both container kinds: places the picture in its area, finds the data unless the back
// end holds a handle, and draws it box by box. The coordinate system is left at the container's
// start with upright axes.
void zorRasterVisitor::writeIntExtContainerObject(zorContainerObject* container)
{
    if (container == nullptr || passThrough)
        return;
    const _zorImgInfo* out = container->getOPImgInfo();
    if (out == nullptr)
        return;
    const bool sf = container->isSFObject();
    // Zero units per inch would divide by zero below, so 1 stands in.
    const float units = container->getUnitsPerInch() != 0 ? static_cast<float>(container->getUnitsPerInch()) : 1.0f;
    const float page = static_cast<float>(pageResolution);
    const float resolution = static_cast<float>(coordinateSystem->getResolution());
    const float scale = imageScale(container);
    const tagSIZE size = container->getSize();
    // Size at the page's resolution, used for the log lines; dw and dh, at the drawing scale, span
    // the area. A size of 1440 at 1440 units per inch on a 300 per inch page gives 300.
    const float pw = static_cast<float>(size.cx) / units * page, ph = static_cast<float>(size.cy) / units * page;
    const float dw = static_cast<float>(size.cx) * scale, dh = static_cast<float>(size.cy) * scale;
    // A script's picture fills its box; every other container's picture is
    // placed in its area by its mapping.
    const unsigned char mapping =
        sf ? static_cast<unsigned char>(zorPicturePlacement::SCALE_TO_FILL) : container->getMappingOption();
    double ownW = static_cast<double>(size.cx), ownH = static_cast<double>(size.cy);
    // The same conversion as in displayIOCAImage. A script's picture keeps the area's size as its
    // own.
    if (!sf && out->XResolution > 0 && out->YResolution > 0 && scale > 0) {
        ownW = static_cast<double>(out->Width) * resolution / out->XResolution / scale;
        ownH = static_cast<double>(out->Height) * resolution / out->YResolution / scale;
    }
    // 0xFFFF stands for an offset that was not given and counts as 0; taken as a number it would
    // push the picture 65535 units away.
    const auto offset = [sf](unsigned short o) { return sf || o == 0xFFFF ? 0.0 : static_cast<double>(o); };
    const zorPicturePlacement placed(mapping, static_cast<double>(size.cx), static_cast<double>(size.cy), ownW, ownH,
                                     offset(container->getXOriginOfObjectContent()),
                                     offset(container->getYOriginOfObjectContent()));
    // A script's position is used as it stands; the others are translated to the page first.
    const _zorFloatPoint pos = sf ? container->getNativeAbsPos()
                                  : coordinateSystem->translatePoint(container->getNativeAbsPos());
    coordinateSystem->setNativePos(pos);
    container->setRotation(static_cast<float>(container->getIAxisRot()), 0);
    // These orientations hold for the walk to the far corner only, and a script's box is walked
    // along its own axes.
    coordinateSystem->setIAxisOrientation(sf ? container->getIAxisRot() : 0);
    coordinateSystem->setBAxisOrientation(sf ? container->getBAxisRot() : 90);
    float x, y;
    moveToFarCorner(container->getIAxisRot(), dw, dh, &x, &y);
    const _zorFloatPoint areaEnd = coordinateSystem->getNativePos();
    // Position and axes are put back once the far corner is known, so nothing drawn later starts
    // from there or inherits a script's axes.
    coordinateSystem->setNativePos(pos);
    coordinateSystem->setIAxisOrientation(0);
    coordinateSystem->setBAxisOrientation(90);
    const PlacedBoxes boxes(placed, pos, areaEnd, container->getIAxisRot(), scale);

    // A handle of the back end's draws without the data; data kept on disk
    // is read only when there is none yet.
    std::unique_ptr<unsigned char[]> read;
    unsigned char* data = nullptr;
    if (container->getHandle() == nullptr) {
        if (container->isDataSavedToDisk()) {
            unsigned char* bytes = nullptr;
            unsigned long length = 0;
            const zorString* file = container->getFileName();
            // Only a result of 1 counts as read. Otherwise the container is left out without an
            // error.
            if (file == nullptr || zorUtils::readFile(file->getValue(), &bytes, &length) != 1 || bytes == nullptr)
                return;
            // Owns the file's bytes to the end of the method, past the last draw; data merely
            // points to them.
            read.reset(bytes);
            data = bytes;
        } else {
            data = container->getOPImageBuffer();
        }
    }
    if (logs(RASTER_IMAGE_LOG_WARNINGS) && container->getIPImgInfo() != nullptr) {
        const char* name = nameOf(container->getName(), "NoName");
        logInputImageDetails(name, static_cast<float>(size.cx), static_cast<float>(size.cy), pw, ph, x, y,
                             mappingLabel(mapping), container->getIPImgInfo(), resolution, page, "Container Object",
                             0, container->getIAxisRot());
        logOutputImageDetails(name, static_cast<float>(out->Width), static_cast<float>(out->Height), pw, ph, x, y,
                              mappingLabel(mapping), container->getOPImgInfo(), resolution, page,
                              zorImgUtils::getCompressionName(static_cast<int>(out->Compression)), out->BitsPerPixel,
                              0, container->getIAxisRot());
    }
    // Only a script's container can leave an entry out; the others are drawn opaque.
    const int transparentIndex = sf && container->isTransparent() ? container->getTransparentIndex() : -1;
    _zorFloatPoint shownFrom, shownTo;
    if (boxes.shown(&shownFrom, &shownTo))
        notePictureBox(container, shownFrom, shownTo);
    RasterAreaClip clip(backEnd, placed.clipsToArea(), boxes.area());
    // The back end takes the drawn size at the page's resolution.
    const float toPage = resolution > 0 ? page / resolution : 1.0f;
    // The false makes even an upright replicated picture go tile by tile, because the call below
    // passes mapping 0 and not the box's own. Sizes are converted and positions are not: at
    // resolution 1200 on a 300 page, a width of 2400 is passed as 600 while bx and by stay as they
    // are.
    boxes.draw(
        [&](float w, float h, float bx, float by, unsigned char) {
            backEnd->writeImage(data, static_cast<float>(out->Width), static_cast<float>(out->Height),
                                container->getFGColorSpace(), static_cast<unsigned long>(container->getForeColor()),
                                w * toPage, h * toPage, bx, by, container, transparentIndex, IMAGE_MIX, 0);
        },
        false);
}
