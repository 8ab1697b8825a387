// Decoding a TIFF page into a bitmap, row by row, by tile and by single row.
#include "zorImgTIFFDecoder.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"
#include "zorTIFFAdditions.h"

namespace {

// A working buffer of size bytes set to fill; sizes above the bitmap cap
// are refused (message 21) before anything is allocated.
unsigned char* newBuffer(uint64_t size, unsigned char fill, const char* where)
{
    // The size is 64 bits wide, so products of width, rows and bytes per pixel reach this check
    // before they are narrowed for the allocation.
    zorImgDIBUtils::requireDIBSize(size, where);
    // A size of 0 gets one byte, so the callers can own and free the result without a special
    // case.
    unsigned char* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (buffer == nullptr) {
        if (zorImgLogger* log = zorImgTIFFDecoder::logger())
            log->logDebug("%s: Memory allocation failure", where);
        zorImgTIFFDecoder::fail(MSG_NO_MEMORY);
    }
    std::memset(buffer, fill, size > 0 ? size : 1);
    return buffer;
}
} // namespace

// ---------------------------------------------------------------------------
// What can be decoded, and how
// ---------------------------------------------------------------------------

bool zorImgTIFFDecoder::paletteAsRGB() const
{
    // decode() and decodeTileImage() store the parameters. Before either has run with parameters
    // the pointer may be null, and palette pages then keep their indices.
    return parameters != nullptr && parameters[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue == 1;
}

int zorImgTIFFDecoder::getDecodeBPS()
{
    zorImgLogger::traceCall(CLASS_NAME, "getDecodeBPP");
    _zorImgInfo* record = getInfo();
    int bits = record->BitsPerPixel;
    // Despite its name the method returns bits per pixel of the decoded bitmap, not per sample. A
    // palette or CMYK page becomes 24 when the caller asked for RGB; otherwise the page's own
    // depth stands, so a 32-bit CMYK page stays at 32.
    if ((record->Photometric == PHOTOMETRIC_PALETTE || record->Photometric == PHOTOMETRIC_SEPARATED) &&
        paletteAsRGB())
        bits = 24;
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tDecode BPP=>%d", bits);
    return bits;
}

int zorImgTIFFDecoder::getScanLineSize()
{
    zorImgLogger::traceCall(CLASS_NAME, "getScanLineSize");
    if (info == nullptr)
        fail(MSG_NO_INFO);
    // Uses the decoded depth and not the stored one, so the size fits the rows after a palette has
    // been expanded to RGB.
    int size = zorImgDIBUtils::getScanlineSize(info->Width, getDecodeBPS());
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tScanLineSizeTmp=>%d", size);
    return size;
}

void zorImgTIFFDecoder::chkDecodable()
{
    zorImgLogger::traceCall(CLASS_NAME, "chkDecodable");
    _zorImgInfo* record = getInfo();
    // The strip decoders below step through pixels whose samples lie side by side, so pages with
    // separate sample planes are refused first.
    if (planarConfig != PLANARCONFIG_CONTIG)
        fail(MSG_PLANAR);
    int bits = record->BitsPerPixel;
    int compression = record->Compression;
    bool allowed;
    // The range test relies on the numeric order of the compression constants: a new constant
    // placed between CCITTRLE and JP2000 would be accepted here without further notice.
    if (compression == ZORIMG_COMPRESSION_UNCOMPRESSED || compression == ZORIMG_COMPRESSION_LZW ||
        compression == ZORIMG_COMPRESSION_PACKBITS ||
        (compression >= ZORIMG_COMPRESSION_CCITTRLE && compression <= ZORIMG_COMPRESSION_JP2000))
        allowed = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32 || bits == 48;
    else if (compression == ZORIMG_COMPRESSION_G3_1D || compression == ZORIMG_COMPRESSION_G3_2D ||
             compression == ZORIMG_COMPRESSION_G4)
        allowed = bits == 1;
    else if (compression == ZORIMG_COMPRESSION_JPEG || compression == ZORIMG_COMPRESSION_OLD_JPEG)
        allowed = bits == 8 || bits == 24 || bits == 32;
    else
        fail(MSG_DECOMPRESSION_UNSUPPORTED, "TIFF", zorImgUtils::getCompressionName(compression));
    if (!allowed)
        fail(MSG_UNSUPPORTED_DEPTH, bits, "TIFF");
    int photometric = record->Photometric;
    // These are the TIFF values for white-is-zero, black-is-zero, RGB, palette, separated and
    // YCbCr. decodeStrip() chooses its decoder from the same field, so a kind added here needs a
    // branch there as well, or it is treated as gray.
    if (photometric != 0 && photometric != 1 && photometric != 2 && photometric != 3 && photometric != 5 &&
        photometric != 6)
        fail(MSG_UNSUPPORTED_PHOTOMETRIC, "TIFF", zorImgUtils::getPhotometricName(photometric));
    // The decoders below take whole bytes per sample beyond 8 bits.
    if (bits > 8 && record->BitsPerSample % 8 != 0)
        fail(MSG_UNSUPPORTED_DEPTH, bits, "TIFF");
}

uint32_t zorImgTIFFDecoder::rowsInStrip(uint32_t firstRow) const
{
    // The last strip of a page is often shorter than the others. With height 100, 32 rows per
    // strip and first row 96, the result is 4; a first row beyond the page gives 0.
    uint32_t height = static_cast<uint32_t>(info->Height);
    uint32_t left = firstRow < height ? height - firstRow : 0;
    return rowsPerStrip < left ? static_cast<uint32_t>(rowsPerStrip) : left;
}

// ---------------------------------------------------------------------------
// Strips
// ---------------------------------------------------------------------------

unsigned char* zorImgTIFFDecoder::readStrip(uint32_t strip, const char* sizeText, const char* readText,
                                            const char* failText, tmsize_t* stride)
{
    // Returns a buffer the caller has to delete[], holding the decoded strip as the TIFF library
    // lays it out. *stride is the distance between its rows, which may differ from the row size of
    // the bitmap, so the callers step by it.
    TIFF* tif = tiffHandle;
    if (tif == nullptr)
        fail(MSG_NO_TIFF_HANDLE);
    tmsize_t scanline = TIFFScanlineSize(tif);
    check(sizeText, static_cast<int>(scanline));
    *stride = scanline;
    if (scanline <= 0)
        failLibrary(failText);
    // The buffer is filled with white before the library writes to it, so pixels it does not
    // supply on a 1-bit page with black as zero do not come out black.
    unsigned char fill = info->Photometric == PHOTOMETRIC_MINISBLACK && info->BitsPerPixel == 1 ? 0xFF : 0x00;
    if (!info->Tiled) {
        tmsize_t size = TIFFStripSize(tif);
        check(sizeText, static_cast<int>(size));
        if (size <= 0)
            failLibrary(failText);
        std::unique_ptr<unsigned char[]> buffer(newBuffer(static_cast<uint64_t>(size), fill, CLASS_NAME));
        tmsize_t got = TIFFReadEncodedStrip(tif, strip, buffer.get(), size);
        // Line and widths are taken from the error handler directly after the read and before
        // check() runs, so that the log below can tell where the coded data went wrong.
        unsigned line = zorImgErrorHandler::getLine(), actual = zorImgErrorHandler::getActualWidth(),
                 expected = zorImgErrorHandler::getExpected();
        check(readText, static_cast<int>(got));
        if (got < 0) {
            if (zorImgLogger* log = logger())
                log->logDebug("\t\tError at line %d, Width: Actual=%d Expected=%d", static_cast<int>(line),
                              static_cast<int>(actual), static_cast<int>(expected));
            // A JPEG page stays open: its strips are decoded again as one
            // JPEG stream.
            if (tiffCompression == COMPRESSION_JPEG)
                fail(MSG_TIFF_LIBRARY, failText);
            // For other compressions there is no second way to decode the page. The JPEG case
            // above must leave the handle open, since decode() falls back to decodeJPEG() only
            // while it is not null.
            failLibrary(failText);
        }
        return buffer.release();
    }
    // A tiled page is read one row of tiles at a time, laid out as a strip.
    uint32_t tileWidth = static_cast<uint32_t>(info->TileWidth), tileHeight = static_cast<uint32_t>(info->TileHeight);
    tmsize_t tileSize = TIFFTileSize(tif);
    tmsize_t tileRow = TIFFTileRowSize(tif);
    check(sizeText, static_cast<int>(tileSize));
    if (tileSize <= 0 || tileRow <= 0)
        failLibrary(failText);
    // The result has the stride of a full scanline and the rows of one tile, so the strip decoders
    // need not know that the page is tiled.
    uint64_t total = static_cast<uint64_t>(scanline) * tileHeight;
    std::unique_ptr<unsigned char[]> buffer(newBuffer(total, fill, CLASS_NAME));
    std::unique_ptr<unsigned char[]> tile(newBuffer(static_cast<uint64_t>(tileSize), fill, CLASS_NAME));
    // On a tiled page the strip number counts rows of tiles: strip 2 with tiles 256 high starts at
    // pixel row 512.
    uint32_t y = strip * tileHeight;
    // Bits per pixel are derived from the scanline, so extra samples are included. A 1-bit row of
    // 100 pixels has 13 bytes, and 104 / 100 rounds down to 1; an RGB row of 300 bytes gives 24.
    uint64_t pixelBits = static_cast<uint64_t>(scanline) * 8 / static_cast<uint64_t>(info->Width > 0 ? info->Width : 1);
    for (uint32_t x = 0; x < static_cast<uint32_t>(info->Width); x += tileWidth) {
        uint32_t number = TIFFComputeTile(tif, x, y, 0, 0);
        tmsize_t got = TIFFReadEncodedTile(tif, number, tile.get(), tileSize);
        check(readText, static_cast<int>(got));
        if (got < 0)
            failLibrary(failText);
        uint64_t offset = static_cast<uint64_t>(x) * pixelBits / 8;
        // The last tile of a row usually reaches past the page, and its surplus is cut off. For an
        // 8-bit page 300 wide with tiles of 256, the second tile starts at 256 and gives 44 bytes.
        uint64_t copy = static_cast<uint64_t>(scanline) - offset;
        if (copy > static_cast<uint64_t>(tileRow))
            copy = static_cast<uint64_t>(tileRow);
        // The full tile height is copied even in the last row of tiles. The rows below the page
        // stay in this buffer, because the callers take just the number given by rowsInStrip().
        for (uint32_t r = 0; r < tileHeight; ++r)
            std::memcpy(buffer.get() + static_cast<uint64_t>(r) * scanline + offset,
                        tile.get() + static_cast<uint64_t>(r) * tileRow, copy);
    }
    return buffer.release();
}

uint32_t zorImgTIFFDecoder::decodeStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* rowsLength,
                                        unsigned char** alpha, uint64_t* alphaLength, unsigned long* rowBytes)
{
    // Picks the decoder for the page's colour kind and passes its results on. The caller owns
    // *rows and *alpha and frees both with delete[]; *alpha stays null except for RGB pages with
    // extra samples. The result is the number of rows decoded.
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tStrip Number=>%d", static_cast<int>(strip));
    *alpha = nullptr;
    *alphaLength = 0;
    zorImgTIFFHandlerScope scope;
    switch (info->Photometric) {
    case PHOTOMETRIC_RGB: return decodeRGBStrip(strip, firstRow, rows, rowsLength, alpha, alphaLength, rowBytes);
    case PHOTOMETRIC_PALETTE:
        // Palette pages have two forms: indices expanded to 24-bit colour on request, or the
        // indices themselves, copied like gray values.
        if (paletteAsRGB())
            return decodePaletteStripAsRGB(strip, firstRow, rows, rowsLength, rowBytes);
        return decodePaletteGrayStrip(strip, firstRow, rows, rowsLength, rowBytes);
    case PHOTOMETRIC_SEPARATED: return decodeCMYKContigStrip(strip, firstRow, rows, rowsLength, rowBytes);
    case PHOTOMETRIC_YCBCR:
        // JPEG-coded YCbCr comes as RGB rows; other YCbCr is converted by
        // the library's RGBA reader.
        if (tiffCompression != COMPRESSION_JPEG)
            return decodePaletteStripAsRGB(strip, firstRow, rows, rowsLength, rowBytes);
        return decodePaletteGrayStrip(strip, firstRow, rows, rowsLength, rowBytes);
    default: return decodePaletteGrayStrip(strip, firstRow, rows, rowsLength, rowBytes);
    }
}

uint32_t zorImgTIFFDecoder::decodePaletteGrayStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows,
                                                   uint64_t* length, unsigned long* rowBytes)
{
    int depth = getDecodeBPS();
    int width = info->Width;
    uint32_t count = rowsInStrip(firstRow);
    // This is the row size of the output, worked out from the decoded depth. The library's stride
    // is fetched separately below, and the two need not be equal.
    unsigned long bytes = static_cast<unsigned long>(zorImgDIBUtils::getScanlineSize(width, depth));
    // A 1-bit row ends in the middle of a byte unless the width is a multiple of 8. A width of 100
    // leaves 4 unused bits in the 13th byte; for other depths no bits are masked.
    int pad = depth == 1 && width % 8 != 0 ? 8 - width % 8 : 0;
    if (zorImgLogger* log = logger()) {
        log->logDebug("\t\tRowsToRead=>%d", static_cast<int>(count));
        log->logDebug("\t\tScanLineSize=>%d", static_cast<int>(bytes));
    }
    // Pad bits are white: 1 bits when black is zero, else 0 bits.
    unsigned char fill = info->Photometric == PHOTOMETRIC_MINISBLACK ? 0xFF : 0x00;
    unsigned char padMask = 0;
    // With 4 pad bits the mask is 0x0F when white is 1, and is combined by OR to set them. When
    // white is 0 it is 0xF0, combined by AND to clear them. In both cases the 4 image bits are
    // kept.
    if (pad > 0)
        padMask = fill == 0xFF ? static_cast<unsigned char>(0xFF >> (8 - pad)) : static_cast<unsigned char>(0xFF << pad);
    tmsize_t stride = 0;
    std::unique_ptr<unsigned char[]> source(
        readStrip(strip, "decodePaletteGrayStrip()->TIFFStripSize()", "decodePaletteGrayStrip()->TIFFReadEncodedStrip()",
                  "TIFFReadEncodedStrip() Failed. Error while decompressing data strip from the tiff handle", &stride));
    uint64_t total = static_cast<uint64_t>(bytes) * count;
    std::unique_ptr<unsigned char[]> out(newBuffer(total, fill, "zorImgTIFFDecoder::decodePaletteGrayStrip()"));
    // The shorter of the two row sizes is copied, so neither buffer is overrun; output bytes the
    // source does not reach keep the white fill.
    unsigned long copy = static_cast<unsigned long>(stride) < bytes ? static_cast<unsigned long>(stride) : bytes;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char* row = out.get() + static_cast<uint64_t>(i) * bytes;
        std::memcpy(row, source.get() + static_cast<uint64_t>(i) * stride, copy);
        // The pad bits come from the file and may hold anything. They are set after the copy,
        // which would otherwise bring them back.
        if (pad > 0 && bytes > 0) {
            if (fill == 0xFF)
                row[bytes - 1] |= padMask;
            else
                row[bytes - 1] &= padMask;
        }
    }
    *rows = out.release();
    *length = total;
    *rowBytes = bytes;
    return count;
}

uint32_t zorImgTIFFDecoder::decodePaletteStripAsRGB(uint32_t strip, uint32_t firstRow, unsigned char** rows,
                                                    uint64_t* length, unsigned long* rowBytes)
{
    int width = info->Width;
    uint32_t count = rowsInStrip(firstRow);
    // The output has three bytes per pixel with rows directly behind one another, whatever the
    // depth of the source.
    unsigned long bytes = static_cast<unsigned long>(3) * static_cast<unsigned long>(width);
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tRowsToRead=>%d", static_cast<int>(count));
    uint64_t total = static_cast<uint64_t>(bytes) * count;
    std::unique_ptr<unsigned char[]> out(newBuffer(total, 0xFF, "zorImgTIFFDecoder::decodePaletteStripAsRGB()"));
    if (info->Photometric == PHOTOMETRIC_PALETTE) {
        // The indices expanded through the page's colour table, which holds
        // the ColorMap as the TIFF library reads it (8- or 16-bit values).
        tmsize_t stride = 0;
        std::unique_ptr<unsigned char[]> source(readStrip(
            strip, "decodePaletteStripAsRGB->TIFFStripSize()", "decodePaletteStripAsRGB->TIFFReadEncodedStrip()",
            "TIFFReadRGBAStrip() Failed. Error while decompressing data strip from the tiff handle", &stride));
        // The rows are read with the library's stride and written with the output's own.
        // changeDataAsRGB() receives the bits per sample because several small indices can share a
        // byte.
        for (uint32_t i = 0; i < count; ++i)
            zorImgDIBUtils::changeDataAsRGB(source.get() + static_cast<uint64_t>(i) * stride, static_cast<long>(stride),
                                            info->BitsPerSample, width, colorTable, colorTableSize,
                                            out.get() + static_cast<uint64_t>(i) * bytes);
    } else {
        // The raster is sized for a full strip at four bytes per pixel, even for the shorter last
        // one, as TIFFReadRGBAStrip() is specified for rowsPerStrip rows.
        uint64_t rasterSize = static_cast<uint64_t>(width) * rowsPerStrip * 4;
        std::unique_ptr<unsigned char[]> raster(newBuffer(rasterSize, 0, "zorImgTIFFDecoder::decodePaletteStripAsRGB()"));
        uint32_t* pixels = reinterpret_cast<uint32_t*>(raster.get());
        // This call takes a row and not a strip number, and the row must be the first of its
        // strip. decode() and readNextLine() both pass such a row.
        int rc = TIFFReadRGBAStrip(tiffHandle, firstRow, pixels);
        check("decodePaletteStripAsRGB->TIFFGetField(1)", rc);
        if (rc == 0)
            failLibrary("TIFFReadRGBAStrip() Failed. Error while decompressing data strip from the tiff handle");
        // The raster's origin is its bottom row.
        for (uint32_t i = 0; i < count; ++i) {
            // The rows are turned over while copying. In a last strip of 4 rows, output row 0
            // comes from raster row 3 and output row 3 from raster row 0.
            const uint32_t* in = pixels + static_cast<uint64_t>(count - 1 - i) * width;
            unsigned char* o = out.get() + static_cast<uint64_t>(i) * bytes;
            // The library packs each pixel into 32 bits, and its macros take the colours out
            // regardless of the machine's byte order. The fourth value, alpha, is dropped.
            for (int x = 0; x < width; ++x) {
                *o++ = static_cast<unsigned char>(TIFFGetR(in[x]));
                *o++ = static_cast<unsigned char>(TIFFGetG(in[x]));
                *o++ = static_cast<unsigned char>(TIFFGetB(in[x]));
            }
        }
    }
    *rows = out.release();
    *length = total;
    *rowBytes = bytes;
    return count;
}

uint32_t zorImgTIFFDecoder::decodeRGBStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows, uint64_t* length,
                                           unsigned char** alpha, uint64_t* alphaLength, unsigned long* rowBytes)
{
    int depth = getDecodeBPS();
    uint64_t width = static_cast<uint64_t>(info->Width);
    uint32_t count = rowsInStrip(firstRow);
    // The row size is exact, without padding: 100 pixels of 24 bits take 300 bytes. chkDecodable()
    // has already refused samples that are not whole bytes at these depths.
    unsigned long bytes = static_cast<unsigned long>(width * depth / 8);
    int sampleBytes = info->BitsPerSample / 8;
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tRowsToRead=>%d", static_cast<int>(count));
    tmsize_t stride = 0;
    std::unique_ptr<unsigned char[]> source(
        readStrip(strip, "decodeRGBStrip()->TIFFStripSize()", "decodeRGBStrip()->TIFFReadEncodedStrip()",
                  "Error while decompressing RGB strip from the tiff handle. Reason: TIFFReadEncodedStrip failed.",
                  &stride));
    uint64_t total = static_cast<uint64_t>(bytes) * count;
    std::unique_ptr<unsigned char[]> out(newBuffer(total, 0xFF, "zorImgTIFFDecoder::decodeRGBStrip( strip dib buffer )"));
    int colour = info->SamplesPerPixel;
    int extra = info->ExtraSamples;
    // The extra samples follow the colours of the same pixel. RGB with one extra sample takes 4
    // bytes per pixel at 8 bits per sample and 8 bytes at 16 bits.
    uint64_t pixelBytes = static_cast<uint64_t>(colour + extra) * sampleBytes;
    uint64_t colourBytes = 3 * static_cast<uint64_t>(sampleBytes);
    uint64_t extraBytes = static_cast<uint64_t>(extra) * sampleBytes;
    std::unique_ptr<unsigned char[]> alphaRows;
    uint64_t alphaRow = 0;
    // The alpha rows get a buffer of their own, sized from the alpha depth, since the bitmap and
    // the mask are kept as two separate images. It starts out as 0.
    if (extra >= 1) {
        alphaRow = static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(info->Width, info->AlphaBitsPerPixel));
        alphaRows.reset(newBuffer(alphaRow * count, 0, "zorImgTIFFDecoder::decodeRGBStrip( strip alpha buffer )"));
    }
    // Guards the pixel loop against reading past a source row. When the row is too short, or the
    // page has fewer than three colour samples, nothing is copied and the strip is returned in its
    // white fill.
    bool enough = pixelBytes * width <= static_cast<uint64_t>(stride);
    for (uint32_t i = 0; i < count && colour >= 3 && enough; ++i) {
        const unsigned char* in = source.get() + static_cast<uint64_t>(i) * stride;
        unsigned char* o = out.get() + static_cast<uint64_t>(i) * bytes;
        // Without extra samples, source and output pixels have the same layout, so the row goes
        // over in one copy, limited to the shorter of both sizes.
        if (colour == 3 && extra == 0) {
            std::memcpy(o, in, bytes < static_cast<unsigned long>(stride) ? bytes : static_cast<unsigned long>(stride));
            continue;
        }
        unsigned char* a = extra >= 1 ? alphaRows.get() + alphaRow * i : nullptr;
        for (uint64_t x = 0; x < width; ++x) {
            const unsigned char* p = in + x * pixelBytes;
            // The pixel is split in two. For 8-bit RGB with one extra sample, pixel 10 is read at
            // byte 40, its colours go to byte 30 of the row and its alpha to byte 10 of the alpha
            // row.
            std::memcpy(o + x * colourBytes, p, colourBytes);
            if (a != nullptr)
                std::memcpy(a + x * extraBytes, p + static_cast<uint64_t>(colour) * sampleBytes, extraBytes);
        }
    }
    *rows = out.release();
    *length = total;
    // Ownership of the alpha rows passes to the caller here. Without extra samples *alpha keeps
    // the null set by decodeStrip(), and decode() then leaves the mask alone.
    if (extra >= 1) {
        *alpha = alphaRows.release();
        *alphaLength = alphaRow * count;
    }
    *rowBytes = bytes;
    return count;
}

uint32_t zorImgTIFFDecoder::decodeCMYKContigStrip(uint32_t strip, uint32_t firstRow, unsigned char** rows,
                                                  uint64_t* length, unsigned long* rowBytes)
{
    // The depth decides the output: 24 when the caller asked for RGB, else the page's own, which
    // is 32 for CMYK with 8-bit samples.
    int depth = getDecodeBPS();
    uint64_t width = static_cast<uint64_t>(info->Width);
    uint32_t count = rowsInStrip(firstRow);
    unsigned long bytes = static_cast<unsigned long>(width * depth / 8);
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tRowsToRead=>%d", static_cast<int>(count));
    tmsize_t stride = 0;
    std::unique_ptr<unsigned char[]> source(readStrip(
        strip, "decodeCMYKContigStrip()->TIFFStripSize()", "decodeCMYKContigStrip()->TIFFReadEncodedStrip()",
        "TIFFReadEncodedStrip() Failed. Error while decompressing CMYK data strip from the tiff handle", &stride));
    uint64_t total = static_cast<uint64_t>(bytes) * count;
    std::unique_ptr<unsigned char[]> out(newBuffer(total, 0xFF, "zorImgTIFFDecoder::decodeCMYKContigStrip()"));
    // Counts one byte per sample, extra samples included. They are stepped over in the source and
    // do not reach the output.
    uint64_t pixelBytes = static_cast<uint64_t>(info->SamplesPerPixel + info->ExtraSamples);
    // A page with fewer than four inks, or a row shorter than its pixels need, is not read. The
    // strip then keeps its fill of 0xFF.
    bool enough = info->SamplesPerPixel >= 4 && pixelBytes * width <= static_cast<uint64_t>(stride);
    for (uint32_t i = 0; i < count && enough; ++i) {
        const unsigned char* in = source.get() + static_cast<uint64_t>(i) * stride;
        unsigned char* o = out.get() + static_cast<uint64_t>(i) * bytes;
        for (uint64_t x = 0; x < width; ++x) {
            const unsigned char* p = in + x * pixelBytes;
            if (depth == 32) {
                // 32-bit rows keep the page's C, M, Y, K bytes: the rest of
                // the library reads 32-bit pixels as CMYK.
                std::memcpy(o + 4 * x, p, 4);
            } else {
                // The conversion goes pixel by pixel, from four ink bytes to three colour bytes,
                // so pixel 10 is written at bytes 30 to 32 of the row.
                zorImgUtils::cmyk2rgb(p[0], p[1], p[2], p[3], o + 3 * x, o + 3 * x + 1, o + 3 * x + 2);
            }
        }
    }
    *rows = out.release();
    *length = total;
    *rowBytes = bytes;
    return count;
}

// ---------------------------------------------------------------------------
// Whole pages, rows, tiles
// ---------------------------------------------------------------------------

void zorImgTIFFDecoder::decode(zorImgParamValue* params)
{
    zorImgLogger::traceCall(CLASS_NAME, "decode");
    // A decoder holds one decoded image, and a second call keeps it even if it is made with other
    // parameters.
    if (dib != nullptr) {
        if (zorImgLogger* log = logger())
            log->logDebug("Image is already decoded");
        return;
    }
    // Must be stored before the depth is worked out: getDecodeBPS() and decodeStrip() both look up
    // the palette option here, and decodeJPEG() hands the same parameters to the JPEG decoder.
    parameters = params;
    chkDecodable();
    // Old-JPEG pages are not given to the strip decoders. Their stream is assembled by
    // getEncodedData() and decoded as an ordinary JPEG.
    if (info->Compression == ZORIMG_COMPRESSION_OLD_JPEG) {
        decodeJPEG();
        return;
    }
    if (tiffHandle == nullptr)
        fail(MSG_NO_TIFF_HANDLE);
    tagBITMAPINFOHEADER* header = nullptr;
    try {
        createDIBHeader(static_cast<unsigned long>(info->Width), static_cast<unsigned long>(info->Height),
                        getDecodeBPS(), info->XResolution, info->YResolution, &header);
        // The header is still read after createDIB(), for the row and image sizes, so it is owned
        // here and released at the end of the try block or when an exception leaves it.
        std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
        createDIB(header);
        // A mask from an earlier page must not survive, since the code below takes a non-null mask
        // as belonging to this page.
        delete maskDIB;
        maskDIB = nullptr;
        if (info->ExtraSamples >= 1) {
            maskDIB = new _zorImgDIB();
            zorImgDIBUtils::createAlphaData(info, maskDIB);
            // A mask without a buffer is an error just when the alpha is not associated. With
            // associated alpha the page is decoded without insisting on one.
            if (!info->AssociatedAlpha && maskDIB->Buffer == nullptr) {
                if (zorImgLogger* log = logger())
                    log->logDebug("%s: Memory allocation failure", "zorImgTIFFDecoder::decode()");
                fail(MSG_NO_MEMORY);
            }
        }
        uint64_t bitmapRow = static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(header->biWidth, header->biBitCount));
        uint64_t maskRow = maskDIB != nullptr && maskDIB->Header != nullptr
                               ? static_cast<uint64_t>(zorImgDIBUtils::getScanlineSize(
                                     maskDIB->Header->biWidth, maskDIB->Header->biBitCount))
                               : 0;
        uint64_t bitmapSize = header->biSizeImage;
        uint64_t maskSize = maskRow != 0 ? maskDIB->Header->biSizeImage : 0;
        uint32_t height = static_cast<uint32_t>(info->Height > 0 ? info->Height : 0);
        // A row count of 0 would leave the loop below standing on the same row forever, so it is
        // raised to 1.
        uint32_t step = rowsPerStrip > 0 ? static_cast<uint32_t>(rowsPerStrip) : 1;
        for (uint32_t row = 0; row < height; row += step) {
            // On a tiled page the number is the row of tiles, as readStrip() expects it; otherwise
            // the library works out the strip that holds the row.
            uint32_t strip = info->Tiled ? row / step : TIFFComputeStrip(tiffHandle, row, 0);
            unsigned char* rows = nullptr;
            unsigned char* alpha = nullptr;
            uint64_t rowsLength = 0, alphaLength = 0;
            unsigned long rowBytes = 0;
            decodeStrip(strip, row, &rows, &rowsLength, &alpha, &alphaLength, &rowBytes);
            // The raw pointers are taken over at once, so both buffers are freed at the end of the
            // round and also when something later in it throws.
            std::unique_ptr<unsigned char[]> ownedRows(rows), ownedAlpha(alpha);
            uint64_t at = bitmapRow * row;
            // The copy is cut to what is left of the bitmap. With rows of 300 bytes, the strip
            // beginning at row 64 goes to byte 19200, and a strip longer than the space behind it
            // loses its end.
            if (at < bitmapSize)
                std::memcpy(dib->Bits + at, rows, rowsLength < bitmapSize - at ? rowsLength : bitmapSize - at);
            uint64_t maskAt = maskRow * row;
            if (alpha != nullptr && maskAt < maskSize)
                std::memcpy(maskDIB->Bits + maskAt, alpha, alphaLength < maskSize - maskAt ? alphaLength : maskSize - maskAt);
        }
    } catch (zorImgException* e) {
        // A second attempt is made just for JPEG pages whose handle is still open, because
        // decodeJPEG() reads the strips again through it. Other failures go on to the caller
        // unchanged.
        if (info == nullptr || info->Compression != ZORIMG_COMPRESSION_JPEG || tiffHandle == nullptr)
            throw;
        if (zorImgLogger* log = logger())
            log->logInfo("Libtiff gives error on decoding JPEG data on page %d. Trying to decode with JPEG library",
                         pageNumber);
        // Exceptions are thrown as pointers, so whoever stops one has to delete it. The rethrow
        // above passes that duty to the caller.
        delete e;
        // The partly filled bitmap is not reused: decodeJPEG() replaces it. An exception thrown by
        // this second attempt leaves decode(), as the handlers here do not catch it.
        decodeJPEG();
    } catch (const char* text) {
        if (info == nullptr || info->Compression != ZORIMG_COMPRESSION_JPEG || tiffHandle == nullptr)
            throw;
        if (zorImgLogger* log = logger())
            log->logInfo("Libtiff gives error on decoding JPEG data on page %d. Msg:%s. Trying to decode with JPEG "
                         "library",
                         pageNumber, text);
        decodeJPEG();
    }
    zorImgLogger* log = logger();
    if (log != nullptr) {
        log->logDebug("\t\tDecoded successfully");
        // At log level 3 and above the finished bitmap is also written to a debug file with a
        // fixed name, so a later page replaces the one before.
        if (log->getLogLevel() >= 3) {
            std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath("tifdecoded.dib"));
            if (path)
                zorImgDIBUtils::writeDIB(path.get(), dib);
        }
    }
}

int zorImgTIFFDecoder::readNextLine(unsigned char* line)
{
    // Returns 1 for a row delivered, 0 past the last row and -1 on failure. The rows come in
    // order, one per call.
    if (line == nullptr || info == nullptr)
        return -1;
    int row = lastLineRead + 1;
    if (row >= info->Height)
        return 0;
    if (zorImgLogger* log = logger())
        log->logDebug("\tzorImgTIFFDecoder::readNextLine.LineNr=>%d", row);
    unsigned long step = rowsPerStrip > 0 ? rowsPerStrip : 1;
    // A strip is decoded when the reading enters it and kept for its other rows. With 32 rows per
    // strip, rows 0 to 31 come from one decode and row 32 starts the next. The test looks forward
    // only.
    if (currentStrip < static_cast<int>(row / step)) {
        // The old buffer is freed and cleared before anything that can fail, so an exception below
        // does not leave a pointer to freed memory behind.
        delete[] stripBuffer;
        stripBuffer = nullptr;
        stripBufferSize = 0;
        if (tiffHandle == nullptr)
            return -1;
        chkDecodable();
        {
            zorImgTIFFHandlerScope scope;
            currentStrip = static_cast<int>(info->Tiled ? row / step : TIFFComputeStrip(tiffHandle, row, 0));
            check("readNextLine()->TIFFComputeStrip", currentStrip);
        }
        unsigned char* alpha = nullptr;
        uint64_t alphaLength = 0, rowsLength = 0;
        // The decoders want the first row of the strip, not the wanted one: row 70 with 32 rows
        // per strip gives 70 - 6 = 64. lineLength is set by the same call and stays valid for the
        // whole strip.
        decodeStrip(static_cast<uint32_t>(currentStrip), static_cast<uint32_t>(row - row % step), &stripBuffer,
                    &rowsLength, &alpha, &alphaLength, &lineLength);
        // Reading by rows delivers colours only, so alpha rows that came with the strip are
        // dropped. Deleting null is harmless for pages that have none.
        delete[] alpha;
        stripBufferSize = static_cast<unsigned long>(rowsLength);
    }
    if (stripBuffer == nullptr)
        return -1;
    uint64_t at = static_cast<uint64_t>(row % step) * lineLength;
    // The last strip can hold fewer rows than the step. Checking the end of the row against the
    // buffer keeps the copy inside it.
    if (at + lineLength > stripBufferSize)
        return -1;
    // The caller's line has to hold lineLength bytes, as no size is passed in. lastLineRead moves
    // on after the copy, so a row that failed is not counted as read.
    std::memcpy(line, stripBuffer + at, lineLength);
    lastLineRead = row;
    return 1;
}

int zorImgTIFFDecoder::decodeLine(unsigned long row, unsigned char* data)
{
    // Reads one row by number straight into the caller's buffer. Nothing is converted here, and
    // lastLineRead and the strip buffer are not touched, so it does not disturb the state of
    // readNextLine().
    if (data == nullptr || tiffHandle == nullptr || info == nullptr)
        return -1;
    if (row >= static_cast<unsigned long>(info->Height))
        return 0;
    if (zorImgLogger* log = logger())
        log->logDebug("\tzorImgTIFFDecoder::decodeLine.LineNr=>%d", static_cast<int>(row));
    zorImgTIFFHandlerScope scope;
    // The result of the scanline reader is returned as it is. A 0 from this method itself means
    // that the row lies beyond the page.
    int rc = zorTIFFReadScanline(tiffHandle, data, static_cast<uint32_t>(row), 0);
    check("decodeLine()->TIFFReadScanline() ", rc);
    return rc;
}

int zorImgTIFFDecoder::getWidthFromData()
{
    zorImgLogger::traceCall(CLASS_NAME, "getWidthFromData");
    if (tiffHandle == nullptr)
        return -1;
    zorImgTIFFHandlerScope scope;
    tmsize_t size = TIFFScanlineSize(tiffHandle);
    check("getWidthFromData->TIFFScanlineSize() ", static_cast<int>(size));
    std::unique_ptr<unsigned char[]> row(newBuffer(size > 0 ? static_cast<uint64_t>(size) : 1, 0,
                                                   "zorImgTIFFDecoder::getWidthFromData()"));
    // Cleared before the read, so that a value left by an earlier row cannot be taken for a width
    // mismatch in this one.
    zorImgErrorHandler::setExpected(0);
    // The decoded row itself is thrown away. The read is made for what it leaves in the error
    // handler.
    int rc = TIFFReadScanline(tiffHandle, row.get(), 0, 0);
    // Row 0 of fax data that codes another width than ImageWidth reports
    // the width it found.
    unsigned line = zorImgErrorHandler::getLine(), actual = zorImgErrorHandler::getActualWidth(),
             expected = zorImgErrorHandler::getExpected();
    check("getWidthFromData->TIFFReadScanline() ", rc);
    if (rc == -1)
        fail(MSG_DECODE_ROW, "TIFF", 0);
    uint32_t width = 0;
    int got = TIFFGetField(tiffHandle, TIFFTAG_IMAGEWIDTH, &width);
    check("getWidthFromData->TIFFGetField() ", got);
    if (got != 1)
        failLibrary("Error while getting image width from the tiff handle");
    // The width found is used when a mismatch was reported, it concerned row 0 and the found width
    // is positive. If the tag says 1728 and row 0 coded 1700 pixels, the result is 1700; otherwise
    // it is the tag's width.
    if (expected != 0 && line == 0 && actual > 0 && actual != expected)
        return static_cast<int>(actual);
    return static_cast<int>(width);
}

void zorImgTIFFDecoder::decodeTileImage(zorImgParamValue* params, int tile)
{
    zorImgLogger::traceCall(CLASS_NAME, "decodeTileImage");
    parameters = params;
    chkDecodable();
    if (tiffHandle == nullptr)
        fail(MSG_NO_TIFF_HANDLE);
    // The number is checked against the page before it is stored or used, and a page without tiles
    // is refused in the same way.
    if (!info->Tiled || tile < 0 || tile >= info->TileCount)
        failLibrary("Error while reading tile from the tiff handle");
    currentTileNumber = tile;
    tagBITMAPINFOHEADER* header = nullptr;
    // The bitmap has the full size of a tile, also for tiles at the right or bottom edge that
    // reach past the page.
    createDIBHeader(static_cast<unsigned long>(info->TileWidth), static_cast<unsigned long>(info->TileHeight),
                    getDecodeBPS(), info->XResolution, info->YResolution, &header);
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    createDIB(header);
    zorImgTIFFHandlerScope scope;
    tmsize_t size = TIFFTileSize(tiffHandle);
    check("decode()->TIFFTileSize(1) ", static_cast<int>(size));
    if (size <= 0)
        failLibrary("Error while reading tile from the tiff handle");
    std::unique_ptr<unsigned char[]> buffer(newBuffer(static_cast<uint64_t>(size), 0, "zorImgTIFFDecoder::decodeTileImage()"));
    tmsize_t got = TIFFReadEncodedTile(tiffHandle, static_cast<uint32_t>(tile), buffer.get(), size);
    check("decode()->TIFFReadEncodedTile(1) ", static_cast<int>(got));
    if (got < 0) {
        // A tile that cannot be read is an error, not a blank tile.
        char text[128];
        std::snprintf(text, sizeof text, "Error while decompressing tile (%d) from the tiff handle", tile);
        // The tile number stored above is taken back, so the decoder does not name a tile as
        // current that it could not read.
        currentTileNumber = -1;
        failLibrary(text);
    }
    // Copies the smaller of what was decoded and what the bitmap holds, so neither buffer is
    // overrun when the sizes differ.
    uint64_t copy = static_cast<uint64_t>(got) < header->biSizeImage ? static_cast<uint64_t>(got) : header->biSizeImage;
    std::memcpy(dib->Bits, buffer.get(), copy);
    if (zorImgLogger* log = logger())
        log->logDebug("\t\tDecoded Tile Image successfully");
}

void zorImgTIFFDecoder::decodeJPEG()
{
    zorImgLogger::traceCall(CLASS_NAME, "decodeJPEG");
    unsigned char* data = nullptr;
    unsigned long length = 0;
    // Gets the page as one complete JPEG stream. A tiled page is refused inside the call with an
    // exception, so this route serves pages made of strips.
    getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    if (data == nullptr || length == 0)
        fail(MSG_STRIP_EXTRACT, 0);
    // The stream buffer is declared before the decoder and therefore destroyed after it, so the
    // decoder can go on reading from it for as long as it exists.
    zorImgJPEGDecoder jpeg(data, length);
    jpeg.decode(parameters);
    // The bitmap obtained from the JPEG decoder is copied because that decoder is gone at the end
    // of this method.
    _zorImgDIB* copy = zorImgDIBUtils::copyDIB(nullptr, jpeg.getDIBBuffer());
    // When decode() falls back to this method, a bitmap from the failed attempt may still be
    // there. It is deleted once the copy has been made, so an exception before that leaves dib
    // pointing at a live object.
    delete dib;
    dib = copy;
}
