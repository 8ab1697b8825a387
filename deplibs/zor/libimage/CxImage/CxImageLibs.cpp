// The kit's formats read and written through libraries: GIF (giflib), PNG
// (libpng) and JPEG (libjpeg). giflib reports errors by return codes. libpng
// and libjpeg report them by a long jump: each call sequence runs inside one
// function that holds only plain data (no object with a destructor lives
// between the jump and its target) and returns false with the library's
// text, which the C++ side then throws.
#include "CxImageCodecs.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBUtils.h"

namespace {
// Matches the std::malloc in pngReadRaw and jpegReadRaw. Those functions can't hold a C++ owner
// across a jump, so their pixel block is handed to a unique_ptr with this deleter afterwards.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// ---------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------

int gifRead(GifFileType* gif, GifByteType* buffer, int length)
{
    // An item size of 1 makes the result a byte count, which is what giflib compares with the
    // length it asked for. A short count is how it learns of the end of the file.
    return length <= 0 ? 0 : static_cast<int>(static_cast<CxFile*>(gif->UserData)->Read(buffer, 1, length));
}

int gifWrite(GifFileType* gif, const GifByteType* buffer, int length)
{
    // As in gifRead, the count is in bytes, so a partial write reaches giflib as a smaller number
    // than it asked for and becomes its write error.
    return length <= 0 ? 0 : static_cast<int>(static_cast<CxFile*>(gif->UserData)->Write(buffer, 1, length));
}

// Lets decodeGIF leave by throw, by early return or at its end with the decoder closed in the same
// way. The close error is dropped, since by then the outcome is already settled.
struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// GifErrorString gives null for a code it doesn't know, hence the fallback. The texts are
// constants, so the pointer stays valid after the GIF is closed while the throw unwinds.
const char* gifText(int error)
{
    const char* text = GifErrorString(error);
    return text != nullptr ? text : "GIF: unknown error";
}
} // namespace

// Walks the records once up to the terminator. One frame is decoded, the others are skipped but
// counted. With image.frame 2 in a file of five, frames 0 and 1 are skipped, 2 is drawn, 3 and 4
// are skipped, and numFrames becomes 5.
void CxImageCodecs::decodeGIF(CxImage& image, CxFile* file)
{
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(file, gifRead, &error));
    if (!gif)
        throw gifText(error);
    // A negative frame number means the first frame.
    long target = image.frame < 0 ? 0 : image.frame;
    long frames = 0;
    // The transparent index announced by a graphics control block for the image that follows it,
    // or -1. It is reset after each image, decoded or skipped, so it can't leak into the next one.
    long pendingTrans = -1;
    bool done = false;
    bool decoded = false;
    while (!done) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            // Damage after the frame wanted ends the count, not the image.
            if (decoded)
                break;
            throw gifText(gif->Error);
        }
        switch (record) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                // The wanted frame is already drawn, so damage here ends the count: the image is
                // kept with the frames found so far. The same exit is used for the other records
                // below.
                if (decoded)
                    return void(image.numFrames = frames);
                throw gifText(gif->Error);
            }
            const GifImageDesc& desc = gif->Image;
            // Empty frames take this path too and aren't counted, so frame numbers run over frames
            // that have an area. If the target number falls on an empty one, the next frame with
            // an area is decoded.
            if (frames != target || desc.Width <= 0 || desc.Height <= 0) {
                int codeSize = 0;
                GifByteType* code = nullptr;
                // The compressed blocks must be read through to their end, where code becomes
                // null. Otherwise the next DGifGetRecordType would take picture data for a record
                // type.
                bool ok = DGifGetCode(gif.get(), &codeSize, &code) != GIF_ERROR;
                while (ok && code != nullptr)
                    ok = DGifGetCodeNext(gif.get(), &code) != GIF_ERROR;
                if (!ok) {
                    if (decoded)
                        return void(image.numFrames = frames);
                    throw gifText(gif->Error);
                }
                if (desc.Width > 0 && desc.Height > 0)
                    ++frames;
                pendingTrans = -1;
                break;
            }
            // The canvas is the logical screen, not the frame. If the screen has no size, it
            // reaches as far as the frame does: Left 10 and Width 50 give a width of 60.
            long width = gif->SWidth > 0 ? gif->SWidth : desc.Left + desc.Width;
            long height = gif->SHeight > 0 ? gif->SHeight : desc.Top + desc.Height;
            // An escape value of -1 asks for the size alone. The answer is left in width and
            // height, and the text thrown is how the decoder stops before any pixels are made.
            if (image.GetEscape() == -1) {
                image.width = static_cast<unsigned long>(width);
                image.height = static_cast<unsigned long>(height);
                throw "output dimensions returned";
            }
            // The frame's own colour map goes before the global one. With neither, count is 256
            // and the palette stays as create left it.
            const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
            int count = map != nullptr ? map->ColorCount : 256;
            // Rounds up to the next depth in use: 2 colours give 1 bit, 3 to 16 give 4 bits, and
            // 17 or more give 8 bits.
            int depth = count <= 2 ? 1 : count <= 16 ? 4 : 8;
            create(image, width, height, depth, CxImage::FORMAT_GIF);
            _zorRGBQuad* palette = image.GetPalette();
            for (int i = 0; map != nullptr && i < count && i < static_cast<int>(image.numColors); ++i)
                palette[i] = _zorRGBQuad{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
            // Set even when it is -1, so an image object that is used again doesn't keep an
            // earlier transparent index.
            image.transIndex = pendingTrans;
            // A frame may cover just part of the canvas. The rest shows the transparent index if
            // there is one, else the screen's background index.
            long fill = pendingTrans >= 0 ? pendingTrans : gif->SBackGroundColor;
            // One row of the fill index, copied to every row.
            for (long x = 0; x < width; ++x)
                image.SetPixelIndex(x, 0, static_cast<unsigned char>(fill));
            // Starts at 1 because row 0 is the source. Copying effWidth bytes takes the packed row
            // whole, so this works at 1, 4 and 8 bits alike.
            for (long y = 1; y < height; ++y)
                std::memcpy(image.GetBits(static_cast<unsigned int>(y)), image.GetBits(0), image.effWidth);
            checkEscape(image);
            // giflib delivers one byte per pixel whatever the depth. SetPixelIndex does the
            // packing when the row is stored.
            std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
            // Interlaced rows come in four passes.
            static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
            // For an interlaced frame 10 rows high the passes bring rows 0 and 8, then 4, then 2
            // and 6, then 1, 3, 5, 7 and 9. A plain frame is one pass with step 1.
            int passes = desc.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                int first = desc.Interlace ? offsets[pass] : 0, step = desc.Interlace ? jumps[pass] : 1;
                for (int row = first; row < desc.Height; row += step) {
                    // Rows come in file order, so a row is read before it is known whether it
                    // falls on the canvas. Damage inside the wanted frame is an error, unlike
                    // damage after it.
                    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                        throw gifText(gif->Error);
                    long y = desc.Top + row;
                    // Must go on rather than leave the loop: a later pass of an interlaced frame
                    // returns to rows that are visible, and the frame's data has to be used up
                    // before the next record is read.
                    if (y >= height)
                        continue;
                    // The image keeps its bottom row first, so canvas row 0 of a picture 100 high
                    // is stored as row 99. Columns beyond the canvas are cut off.
                    for (int x = 0; x < desc.Width && desc.Left + x < width; ++x)
                        image.SetPixelIndex(desc.Left + x, height - 1 - y, line[x]);
                }
            }
            decoded = true;
            ++frames;
            pendingTrans = -1;
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                if (decoded)
                    return void(image.numFrames = frames);
                throw gifText(gif->Error);
            }
            // ext[0] is the block's length and the data starts at ext + 1. When the block has no
            // transparent colour, giflib reports -1, the same "none" that pendingTrans uses.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) != GIF_ERROR)
                    pendingTrans = gcb.TransparentColor;
            }
            // Reads the remaining sub-blocks until ext is null, for extensions of no interest as
            // well, so that the next record type is read from the right place.
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    if (decoded)
                        return void(image.numFrames = frames);
                    throw gifText(gif->Error);
                }
            break;
        }
        case TERMINATE_RECORD_TYPE: done = true; break;
        default: break;
        }
    }
    // The terminator came before the target number was reached, so the frame asked for lies past
    // the last one.
    if (!decoded)
        throw "GIF: no such frame";
    image.numFrames = frames;
}

namespace {
// The palette of a true-colour picture, built from its own colours: each of
// them when there are 256 or fewer; else its most frequent colours exactly
// (the page's white and the text's black among them) and the rest
// quantised into the remaining entries. Returns the map's size.
int gifPalette(CxImage& image, long width, long height, std::vector<GifByteType>& indices,
               std::vector<GifColorType>& colours)
{
    // Takes y from the top and turns it into the image's bottom-up row. The stored order is blue,
    // green, red, so the bytes 0x10, 0x20, 0x30 give 0x302010, with red highest.
    auto pixel = [&](long x, long y) {
        const unsigned char* p = image.GetBits(static_cast<unsigned int>(height - 1 - y)) + 3 * x;
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    };
    std::unordered_map<uint32_t, size_t> counts;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            counts[pixel(x, y)]++;
    std::vector<std::pair<size_t, uint32_t>> byCount;
    byCount.reserve(counts.size());
    for (const auto& entry : counts)
        byCount.emplace_back(entry.second, entry.first);
    // Most frequent first; equal counts by colour, so the palette is the
    // same on every run.
    std::sort(byCount.begin(), byCount.end(), [](const std::pair<size_t, uint32_t>& a,
                                                 const std::pair<size_t, uint32_t>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // With 257 colours or more, the 16 most frequent are kept exactly and 240 entries remain for
    // the quantiser. With 256 or fewer, each colour gets its own entry.
    const size_t kept = byCount.size() <= 256 ? byCount.size() : 16;
    std::unordered_map<uint32_t, int> exact;
    for (size_t i = 0; i < kept; ++i) {
        uint32_t c = byCount[i].second;
        colours[i] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                  static_cast<GifByteType>(c)};
        exact[c] = static_cast<int>(i);
    }
    // The quantiser wants three separate planes. Pixels without an exact entry are gathered here
    // from the top row down, left to right, and the last loop depends on that order.
    std::vector<GifByteType> red, green, blue;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            auto found = exact.find(c);
            if (found != exact.end()) {
                indices[static_cast<size_t>(y) * width + x] = static_cast<GifByteType>(found->second);
                continue;
            }
            red.push_back(static_cast<GifByteType>(c >> 16));
            green.push_back(static_cast<GifByteType>(c >> 8));
            blue.push_back(static_cast<GifByteType>(c));
        }
    // A colour map holds a power of two entries: 256, the unused ones black.
    if (red.empty())
        return 256;
    // Passed by pointer because giflib also writes back the number of entries it used. The pixels
    // form one line, so the height is 1. The result goes behind the kept colours: with 16 kept, at
    // entries 16 to 255.
    int rest = 256 - static_cast<int>(kept);
    std::vector<GifByteType> restIndices(red.size());
    if (GifQuantizeBuffer(static_cast<unsigned>(red.size()), 1, &rest, red.data(), green.data(), blue.data(),
                          restIndices.data(), colours.data() + kept) == GIF_ERROR)
        throw "GIF: colour quantisation failed";
    // This scan must visit the pixels in the same order as the gathering loop, as next is the sole
    // link between a pixel and its quantised index. With 16 colours kept, a quantised index of 5
    // becomes 21.
    size_t next = 0;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            if (exact.find(pixel(x, y)) == exact.end())
                indices[static_cast<size_t>(y) * width + x] = static_cast<GifByteType>(kept + restIndices[next++]);
    return 256;
}
} // namespace

// Brings the picture to one index per pixel, top row first, then writes screen, optional
// transparency, image and rows. Once the file is open, failures are carried in ok, and the throw
// waits until the map is freed and the file closed.
void CxImageCodecs::encodeGIF(CxImage& image, CxFile* file)
{
    long width = static_cast<long>(image.width), height = static_cast<long>(image.height);
    // GIF stores widths and heights in 16 bits.
    if (width > 0xFFFF || height > 0xFFFF)
        throw "GIF: image too large";
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<GifByteType> indices(pixels);
    int mapSize = 256;
    std::vector<GifColorType> colours(256);
    if (image.bpp == 24) {
        mapSize = gifPalette(image, width, height, indices, colours);
    } else {
        // An image with a palette keeps its entries in place, so transIndex still fits. giflib
        // makes a map just for a power of two entries, such as 2, 16 or 256, and colours has room
        // for 256.
        mapSize = static_cast<int>(image.numColors);
        const _zorRGBQuad* palette = image.GetPalette();
        for (int i = 0; i < mapSize; ++i)
            colours[i] = GifColorType{palette[i].Red, palette[i].Green, palette[i].Blue};
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                indices[static_cast<size_t>(y) * width + x] = image.GetPixelIndex(x, height - 1 - y);
    }
    int error = 0;
    // gif is a plain pointer with no owner, so nothing may throw between here and EGifCloseFile.
    GifFileType* gif = EGifOpen(file, gifWrite, &error);
    if (gif == nullptr)
        throw gifText(error);
    ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
    bool ok = map != nullptr;
    // An index outside the map is treated as no transparency. The version must be set before the
    // screen descriptor, since giflib writes the file's signature together with it, and control
    // blocks belong to GIF89a.
    if (ok && image.transIndex >= 0 && image.transIndex < mapSize) {
        EGifSetGifVersion(gif, true);
        GraphicsControlBlock gcb = {DISPOSAL_UNSPECIFIED, false, 0, static_cast<int>(image.transIndex)};
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) != GIF_ERROR &&
             EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_ERROR;
    } else if (ok) {
        ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) != GIF_ERROR;
    }
    // The null map makes the frame use the global one written with the screen descriptor. The
    // transparency block has to come before this call, because it applies to the image that
    // follows it.
    ok = ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) !=
                   GIF_ERROR;
    for (long y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * width, static_cast<int>(width)) != GIF_ERROR;
    // Read now, because EGifCloseFile frees gif along with its error code.
    int code = gif->Error;
    GifFreeMapObject(map);
    // Closing runs after a failure as well, to release the encoder. It also writes the terminator,
    // so it can fail by itself. That error is reported just when nothing failed earlier, so the
    // first cause is kept.
    if (EGifCloseFile(gif, &error) == GIF_ERROR && ok) {
        ok = false;
        code = error;
    }
    if (!ok)
        throw gifText(code);
}

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------

namespace {
// Carries a picture between the C++ side and the raw libpng functions, in both directions, and
// serves libpng as both error and I/O pointer. It must stay plain data: it is cleared with memset
// and used across long jumps.
struct PngState {
    CxFile* file;
    char message[CxImage::LAST_ERROR_SIZE];
    // Upper limit for the decoded pixels in bytes. It is used when reading.
    uint64_t maxBytes;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth; // as stored
    int colorType;
    png_color palette[256];
    int paletteCount;
    png_byte trnsAlpha[256];
    // Number of entries of trnsAlpha in use. Palette entries from this number on are opaque.
    int trnsCount;
    png_color_16 trnsColor;
    int hasTrnsColor;
    // Pixels per metre in both directions. 0 means that no resolution is known.
    png_uint_32 xPpm;
    png_uint_32 yPpm;
    int channels;
    size_t rowBytes;
    unsigned char* pixels; // malloc, the caller frees
    // When reading, a malloc block that pngReadRaw makes and frees itself. When writing, borrowed
    // from a vector in encodePNG.
    png_bytep* rows;
};

// libpng requires that an error handler doesn't return. The text is copied into the state first,
// and the jump lands at the setjmp of pngReadRaw or pngWriteRaw.
void pngError(png_structp png, png_const_charp text)
{
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text != nullptr ? text : "PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped and the work goes on. Without a handler libpng would print them to stderr.
void pngWarning(png_structp, png_const_charp) {}

// libpng's read callback has no return value, so a short read has to be reported through
// png_error, which jumps and does not come back here.
void pngReadData(png_structp png, png_bytep data, size_t length)
{
    PngState* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->file->Read(data, 1, length) != length)
        png_error(png, "Read Error: file is truncated");
}

void pngWriteData(png_structp png, png_bytep data, size_t length)
{
    PngState* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->file->Write(data, 1, length) != length)
        png_error(png, "Write Error");
}

// Needed although it is empty: given a null flush function, libpng may fall back on its own, which
// treats the I/O pointer as a FILE*.
void pngFlush(png_structp) {}

// Every libpng call of a read; holds nothing with a destructor.
bool pngReadRaw(PngState* s)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, pngError, pngWarning);
    if (png == nullptr) {
        std::snprintf(s->message, sizeof s->message, "%s", "PNG: can't create the reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(s->message, sizeof s->message, "%s", "PNG: can't create the reader");
        return false;
    }
    // Any libpng error below continues here. The two blocks are reached through s and not through
    // locals, whose values could be lost if they changed after setjmp. The caller zeroed the
    // state, so freeing is harmless before they exist.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(s->rows);
        s->rows = nullptr;
        std::free(s->pixels);
        s->pixels = nullptr;
        return false;
    }
    png_set_read_fn(png, s, pngReadData);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &s->width, &s->height, &s->bitDepth, &s->colorType, &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    // The palette libpng returns belongs to info, which is destroyed before this function returns,
    // so the entries are copied.
    if (png_get_PLTE(png, info, &palette, &s->paletteCount) != 0 && palette != nullptr) {
        if (s->paletteCount > 256)
            s->paletteCount = 256;
        std::memcpy(s->palette, palette, sizeof(png_color) * static_cast<size_t>(s->paletteCount));
    }
    png_bytep alpha = nullptr;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alpha, &s->trnsCount, &colour) != 0) {
        // For palette images tRNS is a list of alphas by index. For the other types it is one
        // colour, so the count is set to 0 and cannot be taken for a list.
        if (alpha != nullptr && s->colorType == PNG_COLOR_TYPE_PALETTE) {
            if (s->trnsCount > 256)
                s->trnsCount = 256;
            std::memcpy(s->trnsAlpha, alpha, static_cast<size_t>(s->trnsCount));
        } else {
            s->trnsCount = 0;
        }
        if (colour != nullptr && s->colorType != PNG_COLOR_TYPE_PALETTE) {
            s->trnsColor = *colour;
            s->hasTrnsColor = 1;
        }
    }
    // Without the metre unit the two numbers are just a pixel aspect ratio, so they are cleared
    // instead of being taken for a resolution.
    int unit = 0;
    if (png_get_pHYs(png, info, &s->xPpm, &s->yPpm, &unit) == 0 || unit != PNG_RESOLUTION_METER)
        s->xPpm = s->yPpm = 0;
    if (s->bitDepth == 16)
        png_set_strip_16(png);
    // Unpacks to one byte per sample without scaling: a 4-bit sample 5 stays 5, so it still serves
    // as a palette index.
    if (s->bitDepth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    // Must follow the transformations set above, so that the row size and channel count describe
    // the converted rows. A 4-bit palette row of 10 pixels takes 5 bytes in the file and 10 here.
    png_read_update_info(png, info);
    s->rowBytes = png_get_rowbytes(png, info);
    s->channels = png_get_channels(png, info);
    // Refused before allocation: a header may claim any size.
    if (s->width == 0 || s->height == 0 || s->rowBytes == 0 ||
        static_cast<uint64_t>(s->rowBytes) * s->height > s->maxBytes) {
        std::snprintf(s->message, sizeof s->message, "%s", "PNG: image too large");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    s->pixels = static_cast<unsigned char*>(std::malloc(s->rowBytes * s->height));
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * s->height));
    // Jumps to the handler above, which frees whichever of the two blocks was obtained.
    if (s->pixels == nullptr || s->rows == nullptr)
        png_error(png, "Can't allocate memory");
    for (png_uint_32 y = 0; y < s->height; ++y)
        s->rows[y] = s->pixels + s->rowBytes * y;
    png_read_image(png, s->rows);
    // Reads the chunks behind the picture up to the end mark. An error here still fails the whole
    // read and frees the pixels.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(s->rows);
    s->rows = nullptr;
    return true;
}

// Every libpng call of a write of s->rows (already in PNG order).
bool pngWriteRaw(PngState* s)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, pngError, pngWarning);
    if (png == nullptr) {
        std::snprintf(s->message, sizeof s->message, "%s", "PNG: can't create the writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(s->message, sizeof s->message, "%s", "PNG: can't create the writer");
        return false;
    }
    // Just libpng's own structures are released here. The rows and pixels belong to encodePNG's
    // vectors, which live outside this function and are destroyed there as usual.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, s, pngWriteData, pngFlush);
    // The header goes first, because libpng checks the palette and the transparency against the
    // colour type set here.
    png_set_IHDR(png, info, s->width, s->height, s->bitDepth, s->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, s->palette, s->paletteCount);
    if (s->trnsCount > 0)
        png_set_tRNS(png, info, s->trnsAlpha, s->trnsCount, nullptr);
    if (s->xPpm > 0 && s->yPpm > 0)
        png_set_pHYs(png, info, s->xPpm, s->yPpm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, s->rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

unsigned char scaleSample(unsigned value, int bitDepth)
{
    // Gray samples of 1, 2 and 4 bits spread over 0..255.
    int max = (1 << (bitDepth > 8 ? 8 : bitDepth)) - 1;
    // A 4-bit 5 gives 5 * 255 / 15 = 85, a 2-bit 2 gives 170 and a 1-bit 1 gives 255. At 8 bits
    // the value is unchanged.
    return static_cast<unsigned char>(value * 255u / static_cast<unsigned>(max));
}
} // namespace

void CxImageCodecs::decodePNG(CxImage& image, CxFile* file)
{
    unsigned char signature[8];
    if (file->Read(signature, 8, 1) != 1 || png_sig_cmp(signature, 0, 8) != 0)
        throw "Not a PNG";
    // libpng checks the signature itself, so the file has to stand in front of it again.
    file->Seek(-8, SEEK_CUR);
    std::unique_ptr<PngState> state(new PngState());
    std::memset(state.get(), 0, sizeof(PngState));
    state->file = file;
    state->maxBytes = zorImgDIBUtils::getMaxDIBSize();
    bool ok = pngReadRaw(state.get());
    // Takes ownership before anything below can throw. After a failure the pointer is null, as
    // pngReadRaw has already freed the block.
    std::unique_ptr<unsigned char, FreeDeleter> pixels(state->pixels);
    if (!ok) {
        // The state holding the message dies while the throw unwinds, so the text moves to storage
        // that outlives it. Being per thread, it stays as it is until the next failure here on the
        // same thread.
        static thread_local char text[CxImage::LAST_ERROR_SIZE];
        std::snprintf(text, sizeof text, "%s", state->message);
        throw static_cast<const char*>(text);
    }
    const PngState& s = *state;
    long width = static_cast<long>(s.width), height = static_cast<long>(s.height);
    // pngReadRaw has read the whole picture by this point, so for a PNG with damaged data a
    // request for the size ends with that error.
    if (image.GetEscape() == -1) {
        image.width = static_cast<unsigned long>(width);
        image.height = static_cast<unsigned long>(height);
        throw "output dimensions returned";
    }
    // One inch is 0.0254 m: 3780 pixels per metre give 96.012, which rounds to 96. An unknown
    // resolution of 0 gives 0.
    image.xDpi = static_cast<long>(s.xPpm * 254.0 / 10000.0 + 0.5);
    image.yDpi = static_cast<long>(s.yPpm * 254.0 / 10000.0 + 0.5);
    int stored = s.bitDepth > 8 ? 8 : s.bitDepth;
    bool palette = s.colorType == PNG_COLOR_TYPE_PALETTE;
    bool gray = (s.colorType & PNG_COLOR_MASK_COLOR) == 0;
    bool hasAlpha = (s.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // Palette and gray pictures stay indexed, gray with alpha included. A stored depth of 2 bits
    // goes into a 4-bit image, and the remaining colour types become 24 bits.
    int depth = palette || gray ? (stored == 1 ? 1 : stored <= 4 ? 4 : 8) : 24;
    create(image, width, height, depth, CxImage::FORMAT_PNG);
    _zorRGBQuad* table = image.GetPalette();
    if (palette) {
        for (int i = 0; i < s.paletteCount && i < static_cast<int>(image.numColors); ++i)
            table[i] = _zorRGBQuad{s.palette[i].blue, s.palette[i].green, s.palette[i].red, 0};
    } else if (gray) {
        // A 2-bit gray picture has 4 levels in a 16-entry palette: entries 0 to 3 become 0, 85,
        // 170 and 255, and the other 12 are black.
        int levels = 1 << stored;
        for (unsigned i = 0; i < image.numColors; ++i) {
            unsigned char v = static_cast<int>(i) < levels ? scaleSample(i, stored) : 0;
            table[i] = _zorRGBQuad{v, v, v, 0};
        }
    }
    // Transparency: one fully transparent palette entry is a transparent
    // index; any other use of alpha becomes an alpha plane.
    bool alphaPlane = hasAlpha;
    if (palette && s.trnsCount > 0) {
        // Alphas 255, 0, 255 give clear 1 and partial 0, so index 1 becomes the transparent one. A
        // second entry with alpha 0 counts as partial, since the image can name a single index,
        // and the alpha plane is used instead.
        int clear = -1, partial = 0;
        for (int i = 0; i < s.trnsCount; ++i) {
            if (s.trnsAlpha[i] == 0 && clear < 0)
                clear = i;
            else if (s.trnsAlpha[i] != 255)
                ++partial;
        }
        if (partial == 0 && clear >= 0)
            image.transIndex = clear;
        else
            alphaPlane = true;
    }
    if (gray && !hasAlpha && s.hasTrnsColor)
        image.transIndex = s.trnsColor.gray & ((1 << stored) - 1);
    // A true-colour picture has no index to mark, so its transparent colour is turned into an
    // alpha plane holding 0 or 255.
    bool colourKey = !gray && !palette && !hasAlpha && s.hasTrnsColor;
    if (colourKey)
        alphaPlane = true;
    if (alphaPlane)
        image.AlphaCreate();
    int channels = s.channels;
    for (long y = 0; y < height; ++y) {
        const unsigned char* src = s.pixels + s.rowBytes * static_cast<size_t>(y);
        long row = height - 1 - y;
        unsigned char* dst = image.GetBits(static_cast<unsigned int>(row));
        for (long x = 0; x < width; ++x) {
            const unsigned char* p = src + static_cast<size_t>(x) * channels;
            // After unpacking, p[0] is the palette index or gray level, and for gray with alpha
            // p[1] is the alpha. Palette entries beyond the tRNS list count as opaque.
            if (depth <= 8) {
                image.SetPixelIndex(x, row, p[0]);
                if (hasAlpha)
                    image.AlphaSet(x, row, p[1]);
                else if (alphaPlane && palette)
                    image.AlphaSet(x, row, p[0] < s.trnsCount ? s.trnsAlpha[p[0]] : 255);
                continue;
            }
            dst[3 * x] = p[2];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[0];
            if (hasAlpha)
                image.AlphaSet(x, row, p[3]);
            else if (colourKey)
                image.AlphaSet(x, row,
                               p[0] == (s.trnsColor.red & 0xFF) && p[1] == (s.trnsColor.green & 0xFF) &&
                                       p[2] == (s.trnsColor.blue & 0xFF)
                                   ? 0
                                   : 255);
        }
    }
}

// Copies the picture into rows in PNG order, top row first, and passes them to pngWriteRaw. Up to
// 8 bits without alpha it stays a palette picture. Otherwise the pixels are expanded to RGB or
// RGBA, as PNG's palette type has no alpha for single pixels.
void CxImageCodecs::encodePNG(CxImage& image, CxFile* file)
{
    std::unique_ptr<PngState> state(new PngState());
    std::memset(state.get(), 0, sizeof(PngState));
    PngState& s = *state;
    s.file = file;
    s.width = static_cast<png_uint_32>(image.width);
    s.height = static_cast<png_uint_32>(image.height);
    bool alpha = image.AlphaIsValid();
    size_t rowBytes;
    if (image.bpp <= 8 && !alpha) {
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = static_cast<int>(image.bpp);
        s.paletteCount = static_cast<int>(image.numColors);
        const _zorRGBQuad* palette = image.GetPalette();
        for (int i = 0; i < s.paletteCount; ++i)
            s.palette[i] = png_color{palette[i].Red, palette[i].Green, palette[i].Blue};
        // The alpha list ends at the transparent entry: for index 3 it is 255, 255, 255, 0 with a
        // count of 4. PNG takes the entries after it as opaque.
        if (image.transIndex >= 0 && image.transIndex < s.paletteCount) {
            s.trnsCount = static_cast<int>(image.transIndex) + 1;
            std::memset(s.trnsAlpha, 255, sizeof s.trnsAlpha);
            s.trnsAlpha[image.transIndex] = 0;
        }
        // Rounds up to whole bytes: 10 pixels at 1 bit take 2 bytes. Any padding at the end of the
        // image's own rows is left out of the copy.
        rowBytes = (static_cast<size_t>(image.width) * image.bpp + 7) / 8;
    } else {
        s.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        s.bitDepth = 8;
        rowBytes = static_cast<size_t>(image.width) * (alpha ? 4 : 3);
    }
    // The reverse of the conversion in decodePNG: 96 dpi give 3780 per metre. Zero, negative and
    // too large values become 0, which makes pngWriteRaw leave the resolution out. The limit is
    // the largest number PNG allows in a four-byte field.
    auto perMetre = [](long dpi) {
        double v = dpi * 10000.0 / 254.0 + 0.5;
        return v <= 0 || v > 2147483647.0 ? png_uint_32{0} : static_cast<png_uint_32>(v);
    };
    s.xPpm = perMetre(image.xDpi);
    s.yPpm = perMetre(image.yDpi);
    // rows will point into this block, so it must keep its size until pngWriteRaw has returned.
    std::vector<unsigned char> pixels(rowBytes * image.height);
    std::vector<png_bytep> rows(image.height);
    for (unsigned long y = 0; y < image.height; ++y) {
        long row = static_cast<long>(image.height - 1 - y);
        unsigned char* dst = pixels.data() + rowBytes * y;
        rows[y] = dst;
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            std::memcpy(dst, image.GetBits(static_cast<unsigned int>(row)), rowBytes);
            continue;
        }
        for (unsigned long x = 0; x < image.width; ++x) {
            // Asks for the colour instead of reading three bytes, because an indexed image that
            // has an alpha plane comes through here too.
            _zorRGBQuad c = image.GetPixelColor(static_cast<long>(x), row);
            unsigned char* p = dst + x * (alpha ? 4 : 3);
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
            if (alpha)
                p[3] = image.AlphaGet(static_cast<long>(x), row);
        }
    }
    s.rows = rows.data();
    if (!pngWriteRaw(&s)) {
        static thread_local char text[CxImage::LAST_ERROR_SIZE];
        std::snprintf(text, sizeof text, "%s", s.message);
        throw static_cast<const char*>(text);
    }
}

// ---------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------

namespace {
// Plain data shared by decodeJPG, jpegReadRaw and jpegError. Clearing it with memset matters:
// pixels must be null for a jump that comes before the allocation.
struct JpegState {
    struct jpeg_error_mgr manager; // first: the library hands back this pointer
    jmp_buf jump;
    char message[CxImage::LAST_ERROR_SIZE];
    // Borrowed from the vector in decodeJPG, which has to outlive the call of jpegReadRaw.
    const unsigned char* data;
    unsigned long length;
    uint64_t maxBytes;
    // Non-zero to stop after the header, with the size filled in and no pixels.
    int escapeDimensions;
    JDIMENSION width;
    JDIMENSION height;
    int components;
    int colorSpace;
    // As in the JFIF header: 1 is dots per inch, 2 is dots per centimetre, and 0 is just an aspect
    // ratio.
    int densityUnit;
    unsigned xDensity;
    unsigned yDensity;
    unsigned char* pixels; // malloc, the caller frees
};

// libjpeg's error_exit must not return. info->err points to the manager, the first member, so the
// cast yields the whole state. The text is formatted before the jump, while info still holds the
// error's details.
void jpegError(j_common_ptr info)
{
    JpegState* state = reinterpret_cast<JpegState*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::snprintf(state->message, sizeof state->message, "%s", text);
    longjmp(state->jump, 1);
}

// Replaces the standard output to stderr. Damage that libjpeg can pass over is such a message too:
// a file cut short in its picture data still gives a picture, not an error.
void jpegSilent(j_common_ptr, int) {}

bool jpegReadRaw(JpegState* s)
{
    struct jpeg_decompress_struct info;
    info.err = jpeg_std_error(&s->manager);
    s->manager.error_exit = jpegError;
    s->manager.emit_message = jpegSilent;
    if (setjmp(s->jump)) {
        jpeg_destroy_decompress(&info);
        std::free(s->pixels);
        s->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(s->maxBytes);
    jpeg_mem_src(&info, s->data, s->length);
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but not into RGB, so four-channel pictures are taken as CMYK
    // and decodeJPG does the last step.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else if (info.num_components == 1)
        info.out_color_space = JCS_GRAYSCALE;
    else
        info.out_color_space = JCS_RGB;
    // Gives the output size without starting the decompression, so the limit is checked before the
    // large buffers are made.
    jpeg_calc_output_dimensions(&info);
    s->width = info.output_width;
    s->height = info.output_height;
    s->components = info.output_components;
    s->colorSpace = info.out_color_space;
    s->densityUnit = info.density_unit;
    s->xDensity = info.X_density;
    s->yDensity = info.Y_density;
    uint64_t bytes = static_cast<uint64_t>(s->width) * s->height * static_cast<uint64_t>(s->components);
    // Serves two outcomes with one clean-up: a request for the size returns true with pixels still
    // null, while an empty or too large picture returns false with a message.
    if (s->escapeDimensions || bytes == 0 || bytes > s->maxBytes) {
        if (!s->escapeDimensions)
            std::snprintf(s->message, sizeof s->message, "%s", "JPEG: image too large");
        jpeg_destroy_decompress(&info);
        return s->escapeDimensions != 0;
    }
    jpeg_start_decompress(&info);
    // Kept in the state and not in a local, so that the handler above can free it if a later
    // libjpeg call jumps.
    s->pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
    if (s->pixels == nullptr) {
        std::snprintf(s->message, sizeof s->message, "%s", "Can't allocate memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    size_t stride = static_cast<size_t>(s->width) * static_cast<size_t>(s->components);
    // jpeg_read_scanlines advances output_scanline itself, which moves both the loop and the
    // target row. jpeg_finish_decompress expects that the last line has been read.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = s->pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

// Loads the file from its current position to its end, has jpegReadRaw decode it in memory, then
// copies the rows bottom-up into a gray or 24-bit image.
void CxImageCodecs::decodeJPG(CxImage& image, CxFile* file)
{
    unsigned char soi[3];
    // The first two bytes are JPEG's start marker, and the third begins the marker that must
    // follow. The step back afterwards lets libjpeg see the start marker as well.
    if (file->Read(soi, 3, 1) != 1 || soi[0] != 0xFF || soi[1] != 0xD8 || soi[2] != 0xFF)
        throw "Not a JPEG";
    file->Seek(-3, SEEK_CUR);
    long start = file->Tell(), size = file->Size();
    if (size <= start)
        throw "Not a JPEG";
    std::vector<unsigned char> data(static_cast<size_t>(size - start));
    if (file->Read(data.data(), 1, data.size()) != data.size())
        throw "JPEG: read error";
    std::unique_ptr<JpegState> state(new JpegState());
    std::memset(state.get(), 0, sizeof(JpegState));
    state->data = data.data();
    state->length = static_cast<unsigned long>(data.size());
    state->maxBytes = zorImgDIBUtils::getMaxDIBSize();
    state->escapeDimensions = image.GetEscape() == -1;
    bool ok = jpegReadRaw(state.get());
    std::unique_ptr<unsigned char, FreeDeleter> pixels(state->pixels);
    if (!ok) {
        static thread_local char text[CxImage::LAST_ERROR_SIZE];
        std::snprintf(text, sizeof text, "%s", state->message);
        throw static_cast<const char*>(text);
    }
    const JpegState& s = *state;
    if (s.escapeDimensions) {
        image.width = s.width;
        image.height = s.height;
        throw "output dimensions returned";
    }
    // With any other unit the image's resolution stays as it was. 118 dots per centimetre give
    // 299.72, which rounds to 300 dpi.
    if (s.densityUnit == 1) {
        image.xDpi = static_cast<long>(s.xDensity);
        image.yDpi = static_cast<long>(s.yDensity);
    } else if (s.densityUnit == 2) {
        image.xDpi = static_cast<long>(s.xDensity * 2.54 + 0.5);
        image.yDpi = static_cast<long>(s.yDensity * 2.54 + 0.5);
    }
    // A gray picture becomes 8-bit indexed with the level as index. No palette is written here, so
    // its look rests on the one create supplies.
    bool gray = s.components == 1;
    long width = static_cast<long>(s.width), height = static_cast<long>(s.height);
    create(image, width, height, gray ? 8 : 24, CxImage::FORMAT_JPG);
    for (long y = 0; y < height; ++y) {
        const unsigned char* src = s.pixels + static_cast<size_t>(y) * width * s.components;
        unsigned char* dst = image.GetBits(static_cast<unsigned int>(height - 1 - y));
        if (gray) {
            std::memcpy(dst, src, static_cast<size_t>(width));
            continue;
        }
        for (long x = 0; x < width; ++x) {
            const unsigned char* p = src + static_cast<size_t>(x) * s.components;
            if (s.components == 4) {
                // Adobe CMYK is stored inverted: the value is what remains.
                unsigned k = p[3];
                // The black value scales the other three: 200 with k 128 gives 200 * 128 / 255 =
                // 100. With k 255 the value is unchanged, and with k 0 it is black.
                dst[3 * x + 2] = static_cast<unsigned char>(p[0] * k / 255);
                dst[3 * x + 1] = static_cast<unsigned char>(p[1] * k / 255);
                dst[3 * x] = static_cast<unsigned char>(p[2] * k / 255);
            } else {
                // libjpeg delivers red first, while the image stores blue first.
                dst[3 * x + 2] = p[0];
                dst[3 * x + 1] = p[1];
                dst[3 * x] = p[2];
            }
        }
    }
}
