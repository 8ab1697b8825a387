/*
 * Turns one image of the input into a zorRasterPage that carries image objects. parse takes the
 * image processor from the document reference, which must be set first, and works on a copy of the
 * image's description. isProcessable decides whether the encoded data goes through as it is or is
 * decoded to a bitmap. addImageToPage then makes one image object for the page, or one per tile
 * for a tiled TIFF, and places it. Running out of images is reported as info exception 1, which
 * the document parser takes as the end of the input.
 */
#include "zorRASTERPageParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorRasterPage.h"
#include "zorUtils.h"

namespace {

bool isTiff(const _zorImgInfo* info) { return info->Type == ZORIMG_IMGTYPE_TIFF; }
// The Tiled flag counts only while the description still says TIFF; markDecoded changes the type
// and leaves the flag.
bool isTiled(const _zorImgInfo* info) { return isTiff(info) && info->Tiled; }

// The bitmap as one block (header, colour table, rows): the data of a
// decoded page.
void copyDIB(const _zorImgDIB* dib, std::unique_ptr<unsigned char[]>& data, unsigned long& length)
{
    // The outputs are cleared first, so a missing bitmap gives null data and length 0, which
    // addImageToPage passes over.
    length = 0;
    data.reset();
    if (dib == nullptr || dib->Buffer == nullptr)
        return;
    length = zorImgDIBUtils::getDIBDataLength(dib);
    // At least one byte is allocated. The source bitmap is not freed here.
    data.reset(new unsigned char[length > 0 ? length : 1]);
    std::copy(dib->Buffer, dib->Buffer + length, data.get());
}

// The bitmap's top left width x height pels as one block (header, colour
// table, rows), for an edge tile that the decoder gives at full tile size.
// Rows keep their left part: no pel moves within its row.
void copyDIBCut(const _zorImgDIB* dib, int width, int height, std::unique_ptr<unsigned char[]>& data,
                unsigned long& length)
{
    copyDIB(dib, data, length);
    if (!data || dib->Header == nullptr)
        return;
    // Refers to the source bitmap's header, not the copy's, so the original sizes stay readable
    // while the copy's header is rewritten below.
    const tagBITMAPINFOHEADER& h = *dib->Header;
    // A DIB with a negative height stores its rows from the top down; the row count is the
    // absolute value.
    const int fullHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Returns with the full copy when the wanted size is unusable or already covers the whole
    // bitmap.
    if (width <= 0 || height <= 0 || (width >= h.biWidth && height >= fullHeight))
        return;
    width = std::min(width, static_cast<int>(h.biWidth));
    height = std::min(height, fullHeight);
    // DIB rows are padded to a multiple of 4 bytes. At 24 bits per pel, 256 pels take 768 bytes,
    // while 101 pels take 303, padded to 304.
    const size_t fullRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(h.biWidth, h.biBitCount));
    const size_t row = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, h.biBitCount));
    // The bytes before the pel rows: header and colour table, which the cut leaves in place.
    const size_t head = static_cast<size_t>(dib->Bits - dib->Buffer);
    if (head + fullRow * static_cast<size_t>(fullHeight) > length)
        return; // not the layout the header tells: kept whole
    unsigned char* bits = data.get() + head;
    // Row 0 is already in place. Going upwards is needed: the new row y ends no later than the old
    // row y + 1 begins, so no unread row is overwritten. Source and target of one row can still
    // overlap when little is cut off, hence memmove.
    for (int y = 1; y < height; ++y)
        std::memmove(bits + row * static_cast<size_t>(y), bits + fullRow * static_cast<size_t>(y), row);
    tagBITMAPINFOHEADER* cut = reinterpret_cast<tagBITMAPINFOHEADER*>(data.get());
    cut->biWidth = width;
    // The sign is kept, as it tells the order of the rows.
    cut->biHeight = h.biHeight < 0 ? -height : height;
    cut->biSizeImage = static_cast<uint32_t>(row * static_cast<size_t>(height));
    // Only the reported length shrinks; the allocation keeps its size.
    length = static_cast<unsigned long>(head + row * static_cast<size_t>(height));
}

// A decoded page or tile is a plain bitmap from here on.
void markDecoded(_zorImgInfo* info)
{
    // Tiled and the tile sizes stay as they are, because addImageToPage still needs them to place
    // a decoded tile.
    info->Type = ZORIMG_IMGTYPE_DIB;
    info->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
}
} // namespace

zorRASTERPageParser::zorRASTERPageParser() : documentReference(nullptr), sfMethodsFactory(nullptr)
{
}

zorRASTERPageParser::~zorRASTERPageParser()
{
}

void* zorRASTERPageParser::open()
{
    return nullptr;
}

int zorRASTERPageParser::getType()
{
    return 32;
}

// True means that the encoded data can go through unchanged; false means that parse has the image
// decoded first. The TIFF conditions only rule out, so an image that passes them is still judged
// by its compression.
bool zorRASTERPageParser::isProcessable(_zorImgInfo* info)
{
    if (info == nullptr)
        return false;
    const int compression = static_cast<int>(info->Compression);
    if (isTiff(info)) {
        if (info->Tiled && compression != ZORIMG_COMPRESSION_JPEG && compression != ZORIMG_COMPRESSION_OLD_JPEG)
            return false;
        // Data in several strips, or with extra samples, is not passed on as one encoded block.
        if (info->StripCount > 1 || info->ExtraSamples > 0)
            return false;
    }
    switch (compression) {
    case ZORIMG_COMPRESSION_UNCOMPRESSED:
    case ZORIMG_COMPRESSION_GIF:
    case ZORIMG_COMPRESSION_PCX:
    case ZORIMG_COMPRESSION_BMP:
        return false;
    case ZORIMG_COMPRESSION_LZW:
    case ZORIMG_COMPRESSION_RLE8:
    case ZORIMG_COMPRESSION_RLE4:
        // Several strips of a TIFF were ruled out above, so this mainly catches descriptions that
        // give no strip count, which are then decoded.
        return info->StripCount == 1;
    default:
        // The further TIFF compressions have no reader downstream.
        return compression < ZORIMG_COMPRESSION_CCITTRLE || compression > ZORIMG_COMPRESSION_JP2000;
    }
}

// Page numbers count from 1. The null results for a missing processor or description reach
// parsePage, which reports them as the end of the input.
zorRasterPage* zorRASTERPageParser::parse(long pageIndex, unsigned int, const char* fileName, bool announce)
{
    zorImgProcessor* processor = documentReference != nullptr ? documentReference->getImgProcessor() : nullptr;
    if (pageIndex < 0 || processor == nullptr)
        return nullptr;
    if (!processor->hasMorePages())
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 1, zorException::SEVERITY_WARNING, true,
                               fileName != nullptr ? fileName : "");
    if (announce) {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "Parsing Page %ld\n", pageIndex);
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->log("Parsing Page %ld\n", pageIndex);
    }

    // The description is the processor's: the page works on a copy, which
    // the reads below may change.
    _zorImgInfo* read = processor->readPageInfo(static_cast<int>(pageIndex - 1));
    if (read == nullptr)
        return nullptr;
    std::unique_ptr<_zorImgInfo> info(new _zorImgInfo(*read));
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const int rotation = ini != nullptr ? static_cast<int>(ini->getPageRotation()) : 0;
    std::unique_ptr<zorRasterPage> page(new zorRasterPage(static_cast<unsigned short>(info->XResolution),
                                                          static_cast<unsigned short>(info->YResolution), info->Width,
                                                          info->Height, rotation, static_cast<int>(pageIndex)));
    char name[32];
    // Page 7 becomes Page0007; numbers above 9999 simply get longer.
    std::snprintf(name, sizeof name, "Page%04ld", pageIndex);
    page->setName(name);
    page->setType(7);

    // Decided once, on the description as read: the type and compression it depends on are changed
    // further down.
    const bool passThrough = isProcessable(info.get());
    std::unique_ptr<unsigned char[]> data;
    unsigned long length = 0;
    _zorRGBQuad* table = nullptr;
    int tableSize = 0;
    if (isTiled(info.get())) {
        for (int tile = 0; tile < info->TileCount; ++tile) {
            // Each tile gets its own copy of the description, so one tile's size or decoded type
            // does not leak into the next.
            _zorImgInfo tileInfo(*info);
            tileInfo.Width = info->TileWidth;
            tileInfo.Height = info->TileHeight;
            if (passThrough) {
                // Encoded tiles keep their full size: the page ends them.
                unsigned char* encoded = nullptr;
                processor->readTilePage(&encoded, &length, tile, pageIndex);
                // The array from the processor is owned from here on; the reset also frees the
                // data of the tile before.
                data.reset(encoded);
            } else {
                // The tiles of the last column and row end at the image's
                // edge.
                const bool lastColumn = info->TileAcross > 0 && tile % info->TileAcross == info->TileAcross - 1;
                const bool lastRow = info->TileAcross > 0 && tile / info->TileAcross == info->TileDown - 1;
                // An edge size of 0 leaves the tile at its full size.
                if (lastColumn && info->EdgeTileWidth > 0)
                    tileInfo.Width = info->EdgeTileWidth;
                if (lastRow && info->EdgeTileHeight > 0)
                    tileInfo.Height = info->EdgeTileHeight;
                _zorImgDIB* dib = nullptr;
                processor->readTilePage(&dib, tile, pageIndex);
                copyDIBCut(dib, tileInfo.Width, tileInfo.Height, data, length);
                // Has to follow the size changes only in that the cut uses them; the loop itself
                // tests the page's own description, which stays TIFF.
                markDecoded(&tileInfo);
            }
            processor->getColorTable(&table, &tableSize);
            addImageToPage(data.get(), length, table, tableSize, &tileInfo, page.get(), pageIndex, processor, tile);
        }
    } else {
        if (passThrough) {
            unsigned char* encoded = nullptr;
            processor->readPage(info.get(), &encoded, &length);
            data.reset(encoded);
            // A JPEG passes into the output undecoded: a stream cut short
            // would print as a broken picture, so it must run to its end.
            if (info->Type == ZORIMG_IMGTYPE_JPEG && !zorImgUtils::isJPEGComplete(data.get(), length))
                throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR,
                                       true, "JPEG data ends before its end-of-image marker");
            if (info->Compression == ZORIMG_COMPRESSION_JPEG || info->Compression == ZORIMG_COMPRESSION_OLD_JPEG) {
                // Changed only after readPage, which was given the description with its TIFF type.
                // From here on the page is described by what the data now is.
                if (isTiff(info.get())) {
                    // The strips come back as one JPEG stream.
                    info->Type = ZORIMG_IMGTYPE_JPEG;
                    info->Compression = ZORIMG_COMPRESSION_JPEG;
                }
            }
        } else {
            _zorImgDIB* dib = nullptr;
            processor->readPage(info.get(), &dib);
            copyDIB(dib, data, length);
            markDecoded(info.get());
            const char* producer = zorImgProcessor::getProducer();
            // For this producer name the decoded bitmap is also written to the temporary path. The
            // number in the file name is fixed, so each page uses the same file, pg_0.dib.
            if (dib != nullptr && producer != nullptr && strcasecmp(producer, "devtest") == 0) {
                char file[1100];
                const char* temp = zorImgProcessor::getTempPath();
                std::snprintf(file, sizeof file, "%spg_%d.dib", temp != nullptr ? temp : "", 0);
                zorImgDIBUtils::writeDIB(file, dib);
            }
        }
        processor->getColorTable(&table, &tableSize);
        // Tile -1 marks an image that is the whole page.
        addImageToPage(data.get(), length, table, tableSize, info.get(), page.get(), pageIndex, processor, -1);
    }
    page->setParseId(static_cast<unsigned int>(pageIndex));
    return page.release();
}

void zorRASTERPageParser::logPageInfo(_zorImgInfo* info, long pageIndex)
{
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS);
    if (log == nullptr)
        return;
    // Pairs a label with a pointer to a member, so that one loop can log many fields of the same
    // type. A new 32-bit field needs only a row in a table below.
    struct Field {
        const char* key;
        int32_t _zorImgInfo::*value;
    };
    static const Field sizes[] = {
        {"Width", &_zorImgInfo::Width},
        {"Height", &_zorImgInfo::Height},
        {"BitsPerSample", &_zorImgInfo::BitsPerSample},
        {"SamplesPerPixel", &_zorImgInfo::SamplesPerPixel},
        {"BitsPerPixel", &_zorImgInfo::BitsPerPixel},
        {"XResolution", &_zorImgInfo::XResolution},
        {"YResolution", &_zorImgInfo::YResolution},
        {"ColorCount", &_zorImgInfo::ColorCount},
    };
    static const Field tiles[] = {
        {"TileCount", &_zorImgInfo::TileCount},
        {"TileWidth", &_zorImgInfo::TileWidth},
        {"TileHeight", &_zorImgInfo::TileHeight},
        {"TileAcross", &_zorImgInfo::TileAcross},
        {"TileDown", &_zorImgInfo::TileDown},
        {"EdgeTileWidth", &_zorImgInfo::EdgeTileWidth},
        {"EdgeTileHeight", &_zorImgInfo::EdgeTileHeight},
    };
    auto text = [&](const char* key, const char* value) { log->log("%-20s%-3c%s", key, ':', value); };
    // The value is cast to int because the format uses %d, which must not be given a long.
    auto number = [&](const char* key, long value) { log->log("%-20s%-3c%d", key, ':', static_cast<int>(value)); };
    log->log("Page %08ld Information:", pageIndex);
    log->log("==========================");
    text("Type", zorImgUtils::getImageTypeName(info->Type));
    text("Compression", zorImgUtils::getCompressionName(info->Compression));
    for (const Field& f : sizes)
        number(f.key, info->*f.value);
    // Decoded images and JPEG strips taken from a TIFF no longer have the TIFF type here, so these
    // lines appear only for data that went through as TIFF.
    if (isTiff(info)) {
        text("Photometric", zorImgUtils::getPhotometricName(info->Photometric));
        text("FillOrder", info->FillOrder == 1 ? "Left-to-Right" : "Right-to-Left");
        if (info->Tiled) {
            for (const Field& f : tiles)
                number(f.key, info->*f.value);
        } else {
            number("StripCount", info->StripCount);
        }
    }
    if (info->Transparent) {
        text("Transparent", "Yes");
        text("|_  Type", zorImgUtils::getTransparencyName(info->TransparencyType));
        // The colour index is logged only for binary transparency.
        if (info->TransparencyType == ZORIMG_TRANSPARENCY_BINARY)
            number("|_  ColorIndex", static_cast<long>(info->TransparentColorIndex));
    }
}

void zorRASTERPageParser::addImageToPage(unsigned char* data, unsigned long length, _zorRGBQuad* colorTable,
                                         int colorCount, _zorImgInfo* info, zorRasterPage* page, long pageIndex,
                                         zorImgProcessor* processor, int tile)
{
    // An image without data adds nothing, and the page stays as it was.
    if (data == nullptr || length == 0 || page == nullptr || info == nullptr || processor == nullptr)
        return;
    logPageInfo(info, pageIndex);
    std::unique_ptr<zorImageObject> image(new zorImageObject());
    const unsigned short xResolution = static_cast<unsigned short>(info->XResolution);
    const unsigned short yResolution = static_cast<unsigned short>(info->YResolution);
    image->setUnitsPerInch(xResolution);
    image->setXUnitsPerInch(xResolution);
    image->setYUnitsPerInch(yResolution);

    // A tile's description gives its own size (a decoded tile is described
    // as a bitmap, still tiled); tiles lie in rows from the top left.
    const bool tiled = tile >= 0 && info->Tiled && info->TileAcross > 0;
    const long width = info->Width;
    const long height = info->Height;
    long x = 0, y = 0;
    if (tiled) {
        // Steps by the full tile size, not by the tile's own width, which is smaller at the edge.
        // With 4 tiles across of 256 x 256, tile 6 lands at x = 2 * 256 = 512 and y = 1 * 256 =
        // 256.
        x = static_cast<long>(tile % info->TileAcross) * info->TileWidth;
        y = static_cast<long>(tile / info->TileAcross) * info->TileHeight;
    }
    image->setSize(width, height);
    image->setFullImageSize(tagSIZE{width, height});

    image->setIPImgInfo(info);
    image->setOPImgInfo(info);
    image->setImageType(info->Type);
    image->setPhotometric(info->Photometric);
    image->setImageBuffer(data, length);
    image->setColorTable(reinterpret_cast<unsigned char*>(colorTable), colorCount);

    char name[32];
    // Tile 0 is named 00000001, and page 12 without tiles 00000012. Tile names start again on each
    // page, so the unique name set next has to tell images apart.
    std::snprintf(name, sizeof name, "%08ld", tiled ? static_cast<long>(tile) + 1 : pageIndex);
    image->setImgName(name);
    char unique[64];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, sizeof unique, nullptr));
    image->setXSize(static_cast<unsigned short>(width));
    image->setYSize(static_cast<unsigned short>(height));
    // Positions count in the image's own pels.
    image->setAbsoluteXPos(static_cast<float>(x));
    image->setAbsoluteYPos(static_cast<float>(y));

    // Ten inches as the unit base: resolutions in pels per ten inches.
    image->setUnitBase(0);
    image->setXUnitBase(0);
    image->setYUnitBase(0);
    // 300 pels per inch become 3000. The result is kept in 16 bits, which holds resolutions up to
    // 6553.
    image->setXUnit(static_cast<unsigned short>(xResolution * 10));
    image->setYUnit(static_cast<unsigned short>(yResolution * 10));
    image->setXResol(static_cast<unsigned short>(xResolution * 10));
    image->setYResol(static_cast<unsigned short>(yResolution * 10));
    image->setSizeType(2);
    image->setRefCoordinateSystem(0);

    if (info->Transparent) {
        image->setTransparent(true);
        image->setTransparencyType(info->TransparencyType);
        const _zorRGBQuad& c = info->TransparentColor;
        // Packed with red in the high byte: red 255, green 128 and blue 0 give 0xFF8000.
        image->setTransparentColor(static_cast<long>(c.Red) << 16 | static_cast<long>(c.Green) << 8 | c.Blue);
        image->setTransparentIndex(static_cast<int>(info->TransparentColorIndex));
        // Only these two kinds come with a mask; for others the colour and index set above have to
        // do.
        if (info->TransparencyType == ZORIMG_TRANSPARENCY_ALPHA ||
            info->TransparencyType == ZORIMG_TRANSPARENCY_MASK) {
            image->setMaskInfo(processor->getMaskInfo());
            // The mask's pixel rows, without its header and colour table.
            _zorImgDIB* mask = processor->getMaskDIBData();
            if (mask != nullptr && mask->Buffer != nullptr && mask->Bits != nullptr) {
                const unsigned long whole = zorImgDIBUtils::getDIBDataLength(mask);
                const unsigned long before = static_cast<unsigned long>(mask->Bits - mask->Buffer);
                // Both values are unsigned, so the test keeps the difference from wrapping round
                // to a huge length.
                if (whole > before)
                    image->setMaskBuffer(mask->Bits, whole - before);
            }
        }
    }
    // Read from the image before release gives it up. With tiles this runs once per tile, and the
    // last one sets the page's depth.
    page->setColorDepth(image->getColorDepth());
    // The page takes over the image; until here an exception would free it.
    page->addObject(image.release());
}
