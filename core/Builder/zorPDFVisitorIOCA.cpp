// zorPDFVisitor: IOCA images (whole, trimmed, replicated over their area,
// or tile by tile with colour bands as separation planes or RGB), IM raster
// images cell by cell or as one image, and GOCA images. Every placement
// goes under a unique name: the library writes one image per name, so an
// image drawn again costs no second copy. A cell repeated over a larger
// rectangle becomes one uncoloured tiling pattern per document, named by
// the SHA-256 digest of its size, units and data.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorCell.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImageSegment.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorModelRecords.h"
#include "zorPDFPlacement.h"
#include "zorPDFVisitor.h"
#include "zorPicturePlacement.h"
#include "zorUtils.h"
#include "zpdfSHA256.h"
#include "zpdflib.h"

using namespace zorPDFPlacement;

namespace {

// Replicated tiles up to this many placements are placed one by one; more
// fill their regions as tiling patterns.
constexpr double maxReplicatedPlacements = 4096;
// A pattern cell of replicated tiles: at least this many points across
// where the tiles reach that far, and at most this many tiles.
constexpr double minCellPoints = 8;
constexpr int64_t maxCellPlacements = 1024;

const uint32_t LOG_DATA = 0x1000000;

const int IOCA_PHOTOMETRIC_BLACK_IS_ZERO = 1;

// Compressions of image records.
const int C_NONE = 0, C_G3_1D = 1, C_G3_2D = 2, C_G4 = 3, C_MMR = 4, C_RL4 = 5, C_JPEG = 9, C_LZW = 11,
          C_DEFLATE = 28, C_ADOBE_DEFLATE = 29;
// Input compression of a tiled image without an input record.
const int C_UNKNOWN = 37;

// A plane name fits the library's name field with its end.
const size_t PLANE_NAME_MAX = sizeof(static_cast<_zpdf_image_plane*>(nullptr)->name) - 1;

const char* iocaOrNoName(const char* name) { return name != nullptr ? name : "(NoName)"; }

FILE* iocaConsole() { return pSTDERR != nullptr ? pSTDERR : stderr; }

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&out[0], out.size() + 1, format, again);
    va_end(again);
    return out;
}

[[noreturn]] void nullOutput(const std::string& name)
{
    throw new zorException(__FILE__, __LINE__, zorException::NULL_IOCA_OUTPUT, zorException::SEVERITY_ERROR, true,
                           name.c_str());
}

[[noreturn]] void unsupportedCompression(int compression)
{
    throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_IMAGE_COMPRESSION,
                           zorException::SEVERITY_ERROR, true,
                           zorImgProcessor::getCompressionName(static_cast<ZORIMG_COMPRESSION>(compression)), "IOCA");
}

[[noreturn]] void unsupportedDepth(int bits)
{
    throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_BITS_PER_PIXEL, zorException::SEVERITY_ERROR,
                           true, bits, "IOCA");
}

// A warning to the log (mask bit 2) and, unless quiet, to the console.
void warning(const std::string& text)
{
    if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        out->log("%s", text.c_str());
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(iocaConsole(), "%s\n", text.c_str());
}

void logOnly(uint32_t bits, const std::string& text)
{
    if (zorLogStream* out = zorGlobalDSPool::logWith(bits))
        out->log("%s", text.c_str());
}

// Gives the coordinate system back its native position on every path.
class NativePositionKeeper
{
public:
    explicit NativePositionKeeper(zorCoordinateSystem* cs) : cs(cs), saved(cs->getNativePos()) {}
    ~NativePositionKeeper() { cs->setNativePos(saved); }
    NativePositionKeeper(const NativePositionKeeper&) = delete;
    NativePositionKeeper& operator=(const NativePositionKeeper&) = delete;
    _zorFloatPoint position() const { return saved; }

private:
    zorCoordinateSystem* cs;
    _zorFloatPoint saved;
};

// Where one placement goes: its corner in device units, its size in points,
// the native position before and the one the computation reached (for the
// out-of-page check). The coordinate system gets its native position back.
struct Where {
    float x = 0, y = 0, width = 0, height = 0;
    _zorFloatPoint start{0, 0}, reached{0, 0};
    bool found = false;
};

template <typename Find> Where whereOf(zorCoordinateSystem* cs, Find find)
{
    Where at;
    NativePositionKeeper keep(cs);
    at.start = keep.position();
    at.found = find(&at.x, &at.y, &at.width, &at.height);
    at.reached = cs->getNativePos();
    return at;
}

Where whereOfImage(zorPDFVisitor& engine, zorImageObject* image)
{
    return whereOf(engine.getCoordinateSystem(), [&](float* x, float* y, float* w, float* h) {
        return engine.findImagePosAndSize(image, x, y, w, h);
    });
}

Where whereOfTile(zorPDFVisitor& engine, zorImageObject* image, zorImageSegment* segment)
{
    return whereOf(engine.getCoordinateSystem(), [&](float* x, float* y, float* w, float* h) {
        return engine.findImagePosAndSizeForTiles(image, segment, x, y, w, h);
    });
}

// An image's colour table (blue, green, red, reserved) as the library's
// record: RGB entries red first, grey and CMYK entries as kept.
struct ColorTable {
    std::unique_ptr<unsigned char[]> entries;
    _zpdf_color_table record{};
    bool present = false;
    const _zpdf_color_table* get() const { return present ? &record : nullptr; }
};

void takeColorTable(zorImageObject* image, int space, ColorTable& table)
{
    const unsigned char* in = image->getColorTable();
    const int count = image->getColorTableSize();
    if (in == nullptr || count < 1)
        return;
    table.entries.reset(new unsigned char[static_cast<size_t>(count) * 4]);
    std::memcpy(table.entries.get(), in, static_cast<size_t>(count) * 4);
    if (space == 2)
        for (int i = 0; i < count; ++i)
            std::swap(table.entries[i * 4], table.entries[i * 4 + 2]);
    table.record.entries = table.entries.get();
    table.record.type = space;
    table.record.count = count;
    table.present = true;
}

// The bytes of the pattern key: width, height and units, two bytes each,
// high byte first, then the cell's data; 32 upper-case hexadecimal digits.
// Where a tiling with the given step starts at or below a coordinate (points):
// 0 when the coordinate lies on the step's grid from the origin.
double patternPhase(float at, float step)
{
    if (!(step > 0))
        return 0;
    double phase = std::fmod(static_cast<double>(at), static_cast<double>(step));
    if (phase < 0)
        phase += step;
    return phase < 0.001 || step - phase < 0.001 ? 0 : phase;
}

std::string patternKey(int64_t width, int64_t height, unsigned short units, const unsigned char* data,
                       uint64_t length)
{
    // SHA-256, not MD5: two different cells with one MD5 can be made, and
    // the second would be drawn with the first one's pattern.
    _zpdf_SHA256Context context;
    zpdf_SHA256_init(&context);
    const unsigned char head[6] = {static_cast<unsigned char>((width >> 8) & 0xFF),
                                   static_cast<unsigned char>(width & 0xFF),
                                   static_cast<unsigned char>((height >> 8) & 0xFF),
                                   static_cast<unsigned char>(height & 0xFF),
                                   static_cast<unsigned char>((units >> 8) & 0xFF),
                                   static_cast<unsigned char>(units & 0xFF)};
    zpdf_SHA256_update(&context, head, sizeof head);
    if (data != nullptr)
        zpdf_SHA256_update(&context, data, length);
    unsigned char digest[32];
    zpdf_SHA256_final(digest, &context);
    static const char digits[] = "0123456789ABCDEF";
    std::string key;
    for (unsigned char b : digest) {
        key += digits[b >> 4];
        key += digits[b & 0xF];
    }
    return key;
}

const char* imageKindText(int type)
{
    switch (type) {
    case zorImageObject::IMG_IM:
        return "IM Raster";
    case zorImageObject::IMG_GOCA:
        return "GOCA";
    case zorImageObject::IMG_IOCA:
        return "IOCA";
    case 2:
    case 3:
    case 5:
        return "Raster";
    default:
        return "";
    }
}

// The number of colour components a JPEG stream's frame header gives; 0
// when the data holds no frame header.
int jpegComponents(const unsigned char* data, uint64_t length)
{
    uint64_t at = 2; // past the start-of-image marker
    while (data != nullptr && at + 4 <= length) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const uint64_t segment = (static_cast<uint64_t>(data[at + 2]) << 8) | data[at + 3];
        // Start-of-frame markers: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return at + 9 < length ? data[at + 9] : 0;
        if (marker == 0xD9 || marker == 0xDA)
            return 0;
        at += 2 + segment;
    }
    return 0;
}

const char* compressionName(const _zorImgInfo* info)
{
    return info != nullptr ? zorImgProcessor::getCompressionName(info->Compression) : "Uncompressed";
}

} // namespace

// ---- Masks and solid rectangles -------------------------------------------------

namespace {
// A stencil mask record for an image from a plain 1-bit mask; null unless
// all of it is there.
std::unique_ptr<_zpdf_image_mask> maskRecord(zorPDFVisitor& engine, _zorImgInfo* image, _zorImgInfo* mask,
                                             const unsigned char* data, uint64_t length)
{
    if (image == nullptr || mask == nullptr || data == nullptr || length == 0 || mask->BitsPerPixel != 1)
        return nullptr;
    std::unique_ptr<_zpdf_image_mask> record(new _zpdf_image_mask());
    record->width = static_cast<uint32_t>(mask->Width);
    record->height = static_cast<uint32_t>(mask->Height);
    record->bitsPerComponent = 1;
    record->components = 1;
    record->resolution = static_cast<float>(mask->XResolution);
    record->sourceCompression = static_cast<int>(mask->Compression);
    record->data = data;
    record->length = static_cast<int64_t>(length);
    int kind = DATA_RAW, flags = PLACE_SAVE_RESTORE;
    engine.getZPDFImgTypeAndFlags(mask, &kind, &flags, zorImageObject::IMG_IOCA);
    record->kind = kind;
    record->flags = flags | PLACE_STENCIL;
    return record;
}
} // namespace

// ---- IOCA images: the choice of display -----------------------------------------

void zorPDFVisitor::displayIOCAImage(zorImageObject* image)
{
    if (image == nullptr || pdfDoc == nullptr)
        return;
    if (image->getImageBuffer() == nullptr) {
        displaySolidRect(image);
        return;
    }
    zorIni* ini = getSettings();
    if (image->getOPImageBuffer() == nullptr && image->getOPImageSegmentList() == nullptr) {
        if (ini != nullptr && ini->isIPFBestMatchAlgorithmEnabled())
            image->createOPImageForPDFWithBestCompression();
        else
            image->createOPImageForPDF();
    }
    const unsigned char mapping = image->getMappingOption();
    const tagSIZE trim = image->getTrimSize();
    if (mapping == 0x50 && image->getTileCount() <= 1 && image->getOPImageSegmentList() == nullptr) {
        displayReplicateTrimIOCA(image);
        return;
    }
    if (mapping == 0x10 && image->getTileCount() <= 1 && (trim.cx != 0 || trim.cy != 0) &&
        image->getOPImageSegmentList() == nullptr) {
        displayPositionTrimIOCA(image);
        return;
    }
    // An image the library cut into segments (tiles or bands) goes tile by
    // tile, whatever its tile count says.
    if (image->getOPImageSegmentList() == nullptr) {
        displayPassThroughIOCA(image);
        return;
    }
    _zorImgInfo* input = image->getIPImgInfo();
    const int compression = input != nullptr ? static_cast<int>(input->Compression) : C_UNKNOWN;
    const int bits = input != nullptr ? input->BitsPerPixel : 0;
    const bool lowDepth = bits == 1 || bits == 4;
    const bool colourData = compression == C_NONE || compression == C_JPEG || compression == C_LZW;
    if (compression == C_NONE && lowDepth) {
        displayIOCATilesWith1And4BPP(image);
    } else if (colourData && bits == 24) {
        displayIOCATilesWith24BPP(image);
    } else if (colourData && bits == 32) {
        displayIOCATilesWith32BPP(image);
    } else if (compression == C_JPEG) {
        // JPEG tiles carry their own components and depth: an image whose
        // data descriptor gives no size (1 bit by default) is still JPEG.
        displayIOCATilesWith24BPP(image);
    } else if (compression == C_G4) {
        if (!planesAsRGB())
            displayIOCATilesWithG4(image);
        if (lowDepth)
            displayIOCATilesWith1And4BPP(image);
    } else if (compression == C_MMR && lowDepth) {
        displayIOCATilesWith1And4BPP(image);
    } else {
        // A depth no tile path draws would leave the image out unseen.
        unsupportedDepth(bits);
    }
}

bool zorPDFVisitor::planesAsRGB()
{
    zorIni* ini = getSettings();
    // Separation planes are combined by the Multiply blend mode, which
    // PDF/A-1 forbids: those documents take the RGB tiles.
    const bool pdfa1 = pdfDoc != nullptr && pdfDoc->pdfaEnabled && pdfDoc->pdfaPart == 1;
    return (ini != nullptr && ini->isCMYKTORGB()) || pdfa1;
}

// ---- Whole IOCA images ----------------------------------------------------------

void zorPDFVisitor::displayPassThroughIOCA(zorImageObject* image)
{
    if (image == nullptr)
        return;
    const std::string name = iocaOrNoName(image->getImgName());
    _zorImgInfo* info = image->getOPImgInfo();
    if (image->getOPImageBuffer() == nullptr || image->getOPImageLength() == 0 || info == nullptr)
        nullOutput(name);
    zorIni* ini = getSettings();
    const bool encFlate = ini != nullptr && ini->isCustomer("ENC_FLATE");
    const bool color = ini != nullptr && ini->isColor();
    const int c = static_cast<int>(info->Compression);
    const int bpp = info->BitsPerPixel;
    const int samples = info->SamplesPerPixel;
    const int bps = info->BitsPerSample;
    int components = 1, bits = 1, kind = DATA_RAW, flags = 3, choice = COMPRESS_LIBRARY_CHOICE;
    std::string decodeParms;
    switch (c) {
    case C_NONE:
    case C_JPEG:
    case C_LZW:
        // The data kind follows the data: plain samples, JPEG or LZW.
        kind = c == C_JPEG ? DATA_JPEG : c == C_LZW ? DATA_LZW : DATA_RAW;
        if (c == C_NONE && bpp == 1) {
            // Plain bilevel rows hold 1 for the foreground: the inverted
            // decode paints them.
            flags = encFlate ? 7 : 3 | (info->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO ? PLACE_INVERT : 0);
            choice = encFlate ? COMPRESS_FLATE : COMPRESS_LIBRARY_CHOICE;
        } else if (bpp == 8) {
            bits = 8;
        } else if (bpp == 24) {
            components = 3;
            bits = 8;
        } else if (samples == 4 && bps == 8) {
            components = color ? 3 : 1;
            bits = 8;
        } else if (c == C_JPEG && (jpegComponents(image->getOPImageBuffer(), image->getOPImageLength()) == 1 ||
                                   jpegComponents(image->getOPImageBuffer(), image->getOPImageLength()) == 3)) {
            // An image whose data descriptor gives no size (1 bit by
            // default) is what its JPEG frame says: grey or RGB.
            components = jpegComponents(image->getOPImageBuffer(), image->getOPImageLength());
            bits = 8;
        } else {
            unsupportedDepth(bpp);
        }
        break;
    case C_G3_1D:
    case C_G3_2D:
    case C_G4:
        if (samples == 4 && bps == 1)
            unsupportedDepth(bpp);
        kind = c == C_G3_1D ? DATA_G3_1D : c == C_G3_2D ? DATA_G3_2D : DATA_G4;
        break;
    case C_MMR:
    case C_RL4:
        kind = DATA_G4;
        break;
    case C_DEFLATE:
    case C_ADOBE_DEFLATE:
        // The image library's Flate output is zlib data as Deflate is.
        components = bpp == 24 ? 3 : samples > 0 ? samples : 1;
        bits = bpp == 24 ? 8 : bpp;
        kind = DATA_FLATE;
        if (bits == 1 && info->Photometric == IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
            flags |= PLACE_INVERT;
        if (info->Predictor > 1)
            decodeParms = formatText("<</Predictor %d /Columns %d /Colors %d /BitsPerComponent %d>>",
                                     info->Predictor, info->Width, components, bpp == 24 ? 8 : bits);
        break;
    default:
        unsupportedCompression(c);
    }
    zorCoordinateSystem* cs = getCoordinateSystem();
    const Where at = whereOfImage(*this, image);
    const float x = at.x, y = at.y, width = at.width, height = at.height;
    const _zorFloatPoint reached = at.reached;
    const long rc = zpdf_placeImageData(pdfDoc, image->getUniqueImgName(), image->getOPImageBuffer(),
                                        static_cast<int64_t>(image->getOPImageLength()), info->Width, info->Height,
                                        x, y, image->getRotation(), width, height, components, bits, flags, nullptr,
                                        kind, choice, nullptr, nullptr, -1,
                                        decodeParms.empty() ? nullptr : decodeParms.c_str());
    checkLibraryCall("displayPassThroughIOCA()->zpdf_placeImageData()", rc);
    outOfPageBounds(cs->getNativePos(), reached, static_cast<unsigned short>(image->getRotation()),
                    reinterpret_cast<const unsigned char*>(name.c_str()), GOT_IMAGE);
}

void zorPDFVisitor::displayPositionTrimIOCA(zorImageObject* image)
{
    if (image == nullptr)
        return;
    const std::string name = iocaOrNoName(image->getImgName());
    _zorImgInfo* trimmed = image->getTrimImgInfo();
    if (image->getTrimImageBuffer() == nullptr || image->getTrimImageLength() == 0 || trimmed == nullptr)
        nullOutput(name);
    zorIni* ini = getSettings();
    int flags = 3, choice = COMPRESS_LIBRARY_CHOICE;
    _zorImgInfo* input = image->getIPImgInfo();
    if (ini != nullptr && ini->isCustomer("ENC_FLATE") && input != nullptr) {
        if (input->Compression == C_NONE && input->BitsPerPixel == 1) {
            choice = COMPRESS_FLATE;
            flags = 7;
        } else if ((input->Compression == C_LZW || input->Compression == C_JPEG) && input->BitsPerPixel == 32) {
            choice = COMPRESS_FLATE;
        }
    }
    // Trimmed rows are plain samples: bilevel ones hold 1 for the
    // foreground, which the inverted decode paints.
    if (trimmed->BitsPerPixel == 1 && trimmed->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
        flags |= PLACE_INVERT;
    std::unique_ptr<_zpdf_image_mask> mask =
        maskRecord(*this, trimmed, image->getTrimMaskInfo(), image->getTrimMaskBuffer(), image->getTrimMaskLen());
    ColorTable table;
    takeColorTable(image, ini != nullptr && ini->isColor() ? 2 : 1, table);
    // A palette's entries are indexed by whole pixels.
    const int bits = table.present ? trimmed->BitsPerPixel : trimmed->BitsPerSample;
    zorCoordinateSystem* cs = getCoordinateSystem();
    const Where at = whereOfImage(*this, image);
    if (!at.found)
        return;
    const float x = at.x, y = at.y, width = at.width, height = at.height;
    const _zorFloatPoint reached = at.reached;
    const long rc = zpdf_placeImageData(pdfDoc, image->getUniqueImgName(), image->getTrimImageBuffer(),
                                        static_cast<int64_t>(image->getTrimImageLength()), trimmed->Width,
                                        trimmed->Height, x, y, image->getRotation(), width, height,
                                        table.present ? 1 : trimmed->SamplesPerPixel, bits, flags, table.get(),
                                        DATA_RAW, choice, mask.get(), nullptr, -1, nullptr);
    checkLibraryCall("displayPositionTrimIOCA()->zpdf_placeImageData()", rc);
    outOfPageBounds(cs->getNativePos(), reached, static_cast<unsigned short>(image->getRotation()),
                    reinterpret_cast<const unsigned char*>(name.c_str()), GOT_IMAGE);
}

void zorPDFVisitor::displayReplicateTrimIOCA(zorImageObject* image)
{
    if (image == nullptr)
        return;
    _zorImgInfo* info = image->getOPImgInfo();
    if (image->getOPImageBuffer() == nullptr || image->getOPImageLength() == 0 || info == nullptr)
        return;
    const std::string name = iocaOrNoName(image->getImgName());
    zorCoordinateSystem* cs = getCoordinateSystem();
    const Where at = whereOfImage(*this, image);
    const float x0 = at.x, y0 = at.y, width = at.width, height = at.height;
    const _zorFloatPoint reached = at.reached;
    const float R = drawingResolution();
    const float U = image->getUnitsPerInch() > 0 ? image->getUnitsPerInch() : R;
    const float S = R / U;
    const float xr = static_cast<float>(info->XResolution);
    const float yr = info->YResolution > 0 ? static_cast<float>(info->YResolution) : xr;
    if (xr <= 0 || info->Width <= 0 || info->Height <= 0) {
        warning(formatText("Warning! Image %s has no size or resolution and is not drawn.", name.c_str()));
        return;
    }
    // A tile's steps in device units, each way at its own resolution, as
    // the placement lays the tiles.
    const float tx = info->Width * (R / xr), ty = info->Height * (R / yr);
    const tagSIZE area = image->getFullImageSize();
    // Whole tiles from the area's top left corner, the last column and row
    // cut at the area's edges by the area's clip (held by the caller).
    const zorPicturePlacement placed(zorPicturePlacement::REPLICATE_AND_TRIM, static_cast<double>(area.cx),
                                     static_cast<double>(area.cy), tx / S, ty / S);
    const int64_t nx = placed.columns();
    const int64_t ny = placed.rows();
    // y grows upwards here, from the area's bottom (y0): the rows stand
    // above the cut row.
    const float yTiles = y0 + static_cast<float>(area.cy * S - static_cast<double>(ny) * ty);

    zorIni* ini = getSettings();
    int flags = 3, choice = COMPRESS_LIBRARY_CHOICE;
    _zorImgInfo* input = image->getIPImgInfo();
    if (ini != nullptr && ini->isCustomer("ENC_FLATE") && input != nullptr && input->Compression == C_NONE &&
        input->BitsPerPixel == 1) {
        choice = COMPRESS_FLATE;
        flags = 7;
    }
    if (info->BitsPerPixel == 1 && info->Compression == C_NONE && info->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
        flags |= PLACE_INVERT;
    std::unique_ptr<_zpdf_image_mask> mask =
        maskRecord(*this, info, image->getMaskInfo(), image->getMaskBuffer(), image->getMaskLength());
    ColorTable table;
    takeColorTable(image, ini != nullptr && ini->isColor() ? 2 : 1, table);
    const int components = table.present ? 1 : info->SamplesPerPixel;
    const int bits = table.present ? info->BitsPerPixel : info->BitsPerSample;
    const float rotation = image->getRotation();

    auto placeTile = [&](float x, float y, float w, float h, const char* label) {
        const long rc = zpdf_placeImageData(pdfDoc, image->getUniqueImgName(), image->getOPImageBuffer(),
                                            static_cast<int64_t>(image->getOPImageLength()), info->Width,
                                            info->Height, x, y, rotation, w, h, components, bits, flags,
                                            table.get(), DATA_RAW, choice, mask.get(), nullptr, -1, nullptr);
        checkLibraryCall(label, rc);
    };
    const double placements = static_cast<double>(nx) * static_cast<double>(ny);
    if (static_cast<int>(rotation) % 360 == 0) {
        // An upright area: whole tiles from its top left corner and the
        // edge cells the image cut for it, placed or as tiling patterns.
        displayReplicatedPattern(image);
        return;
    }
    if (placements <= maxReplicatedPlacements) {
        // Each tile where the placement puts it, turned with its area.
        for (int64_t r = 0; r < ny; ++r)
            for (int64_t c = 0; c < nx; ++c) {
                const Where tile = whereOf(cs, [&](float* x, float* y, float* w, float* h) {
                    return findImagePosAndSize(image, x, y, w, h, c, r);
                });
                if (tile.found)
                    placeTile(tile.x, tile.y, tile.width, tile.height,
                              "displayReplicateTrimIOCA()->zpdf_placeImageData(1)");
            }
    } else {
        // Too many tiles to place one by one: the tiles fill their region as
        // a coloured tiling pattern that draws the tile once, the area's
        // clip cutting the last column and row. Positions in points from
        // here on; the
        // steps follow the device axes, whichever way they run on the page.
        const double px0 = x_Domain2Points(pdfDoc, x0), py0 = y_Domain2Points(pdfDoc, y0);
        const double pyTiles = y_Domain2Points(pdfDoc, yTiles);
        const double spanX = area.cx * S > 0 ? area.cx * S : tx, spanY = area.cy * S > 0 ? area.cy * S : ty;
        const double scaleX = (x_Domain2Points(pdfDoc, static_cast<float>(x0 + spanX)) - px0) / spanX;
        const double scaleY = (y_Domain2Points(pdfDoc, static_cast<float>(y0 + spanY)) - py0) / spanY;
        const double stepX = tx * scaleX, stepY = ty * scaleY;
        // Repeats an image placed at (ox, oy) points across columns and
        // down rows; a count of 1 repeats it the other way only.
        auto fillWith = [&](const char* imageName, const unsigned char* data, uint64_t length, int w, int h,
                            float wPoints, float hPoints, const _zpdf_image_mask* cellMask, double ox, double oy,
                            int64_t columns, int64_t rows, const char* label) {
            if (columns < 1 || rows < 1 || !(wPoints > 0) || !(hPoints > 0))
                return;
            // The placed image's box about its placement point: it turns
            // about that point as a placed tile does.
            const double turn = rotation * 3.14159265358979323846 / 180.0;
            const double cs = std::cos(turn), sn = std::sin(turn);
            const double xs[4] = {0, wPoints * cs, -hPoints * sn, wPoints * cs - hPoints * sn};
            const double ys[4] = {0, wPoints * sn, hPoints * cs, wPoints * sn + hPoints * cs};
            double minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (int i = 1; i < 4; ++i) {
                minX = std::min(minX, xs[i]);
                maxX = std::max(maxX, xs[i]);
                minY = std::min(minY, ys[i]);
                maxY = std::max(maxY, ys[i]);
            }
            const double boxW = maxX - minX, boxH = maxY - minY;
            const double sx = columns > 1 ? std::fabs(stepX) : boxW, sy = rows > 1 ? std::fabs(stepY) : boxH;
            if (!(sx > 0) || !(sy > 0) || !(boxW > 0) || !(boxH > 0)) {
                warning(formatText("Warning! Image %s has no size to replicate and is not drawn.", name.c_str()));
                return;
            }
            // A cell holds a block of images at least a few points across,
            // of a bounded count; its origin is the first image's box
            // corner. Its box is its step: viewers repeat cells that
            // overlap one by one. Images taller or wider than the step are
            // cut at the cell's edge, where the next cell's images cover
            // them.
            const auto reach = [](double step) { return static_cast<int64_t>(std::ceil(minCellPoints / step)); };
            int64_t bx = columns > 1 ? std::min<int64_t>(columns, reach(sx)) : 1;
            int64_t by = rows > 1 ? std::min<int64_t>(rows, reach(sy)) : 1;
            bx = std::max<int64_t>(bx, 1);
            by = std::max<int64_t>(by, 1);
            while (bx * by > maxCellPlacements) {
                if (bx >= by)
                    bx = (bx + 1) / 2;
                else
                    by = (by + 1) / 2;
            }
            const std::string matrix = formatText("1 0 0 1 %.4f %.4f", ox + minX, oy + minY);
            const std::string key = formatText("%s_R_%s_%.4f_%.4f_%.4f_%.4f_%dx%d", imageName, matrix.c_str(), sx,
                                               sy, wPoints, hPoints, static_cast<int>(bx), static_cast<int>(by));
            int id = zpdf_getPattern(pdfDoc, key.c_str());
            if (id < 0) {
                const float cellW = static_cast<float>(bx * sx), cellH = static_cast<float>(by * sy);
                id = zpdf_beginPattern(pdfDoc, 1, 1, matrix.c_str(), key.c_str(), cellW, cellH, cellW, cellH);
                if (id < 0) {
                    warning(formatText("Error! Unable to create pattern out of image %s for replication.",
                                       name.c_str()));
                    return;
                }
                // A 1-bit tile paints in the image's colour, which the
                // cell does not inherit from the page.
                const zorGraphicObject::zorColorSpace space = image->getFGColorSpace();
                setZPDFColor(space, static_cast<unsigned long>(
                                        zorUtils::toRGB(space, static_cast<unsigned long>(image->getForeColor()))),
                             1, static_cast<unsigned char>(image->getColorPercentage()),
                             static_cast<unsigned char>(image->getShadingPercentage()));
                long rc = 0;
                for (int64_t j = 0; j < by && rc == 0; ++j)
                    for (int64_t i = 0; i < bx && rc == 0; ++i)
                        rc = zpdf_rawPlaceImageData(
                            pdfDoc, imageName, data, static_cast<int64_t>(length), w, h,
                            static_cast<float>(i * sx - minX), static_cast<float>(j * sy - minY), rotation, wPoints,
                            hPoints, components, bits, flags, table.get(), DATA_RAW, choice, cellMask, nullptr, -1,
                            nullptr);
                zpdf_endPattern(pdfDoc, id);
                checkLibraryCall(label, rc);
            }
            const double left = ox + std::min(0.0, (columns - 1) * stepX) + minX;
            const double far = ox + std::max(0.0, (columns - 1) * stepX) + maxX;
            const double low = oy + std::min(0.0, (rows - 1) * stepY) + minY;
            const double high = oy + std::max(0.0, (rows - 1) * stepY) + maxY;
            zpdf_gsave(pdfDoc);
            zpdf_setColoredPattern(pdfDoc, id);
            zpdf_rawRect(pdfDoc, static_cast<float>(left), static_cast<float>(low), static_cast<float>(far - left),
                         static_cast<float>(high - low));
            zpdf_fill(pdfDoc);
            zpdf_grestore(pdfDoc);
        };
        fillWith(image->getUniqueImgName(), image->getOPImageBuffer(), image->getOPImageLength(), info->Width,
                 info->Height, width, height, mask.get(), px0, pyTiles, nx, ny,
                 "displayReplicateTrimIOCA()->zpdf_placeImageData(1)");
    }
    outOfPageBounds(cs->getNativePos(), reached, static_cast<unsigned short>(rotation),
                    reinterpret_cast<const unsigned char*>(name.c_str()), GOT_IMAGE);
}

// Replicate and trim over an upright area: whole tiles from the area's top
// left corner, one by one or (beyond a few thousand) as a coloured tiling
// pattern, and the right-edge column and bottom row of the cells the image
// cut for the area.
void zorPDFVisitor::displayReplicatedPattern(zorImageObject* image)
{
    if (image == nullptr)
        return;
    _zorImgInfo* info = image->getOPImgInfo();
    if (image->getOPImageBuffer() == nullptr || image->getOPImageLength() == 0 || info == nullptr)
        return;
    const std::string name = iocaOrNoName(image->getImgName());
    zorCoordinateSystem* cs = getCoordinateSystem();
    const Where at = whereOfImage(*this, image);
    const float x0 = at.x, y0 = at.y, width = at.width, height = at.height;
    const _zorFloatPoint reached = at.reached;
    const float R = drawingResolution();
    const float U = image->getUnitsPerInch() > 0 ? image->getUnitsPerInch() : R;
    const float S = R / U;
    const float xr = static_cast<float>(info->XResolution);
    const float yr = info->YResolution > 0 ? static_cast<float>(info->YResolution) : xr;
    if (xr <= 0 || info->Width <= 0 || info->Height <= 0) {
        warning(formatText("Warning! Image %s has no size or resolution and is not drawn.", name.c_str()));
        return;
    }
    // Device units a pixel: the same step both ways, as the trim cells were
    // cut.
    const float k = R / xr;
    const float tx = info->Width * k, ty = info->Height * k;
    const tagSIZE area = image->getFullImageSize();
    // A tiny tile over a large area gives counts beyond any integer: they
    // are held where a double still counts every tile.
    // A quotient a rounding short of a whole number counts as that number:
    // an area of whole multiples of the tile has no cut cells, and lost its
    // last column or row (or every tile) when it was floored.
    auto count = [](float n) {
        if (n >= 1e15f)
            return static_cast<int64_t>(1e15);
        const double whole = std::floor(static_cast<double>(n) + 1e-4 * std::max(1.0, static_cast<double>(n)));
        return whole >= 1 ? static_cast<int64_t>(whole) : int64_t{0};
    };
    const int64_t nx = count(area.cx * S / tx);
    const int64_t ny = count(area.cy * S / ty);
    // Tiles repeat from the area's top left corner and are cut at its right
    // and bottom edges; y grows upwards here, from the area's bottom (y0):
    // the whole rows stand above the cut row.
    const float yTiles = y0 + static_cast<float>(area.cy * S - static_cast<double>(ny) * ty);

    zorIni* ini = getSettings();
    int flags = 3, choice = COMPRESS_LIBRARY_CHOICE;
    _zorImgInfo* input = image->getIPImgInfo();
    if (ini != nullptr && ini->isCustomer("ENC_FLATE") && input != nullptr && input->Compression == C_NONE &&
        input->BitsPerPixel == 1) {
        choice = COMPRESS_FLATE;
        flags = 7;
    }
    if (info->BitsPerPixel == 1 && info->Compression == C_NONE && info->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
        flags |= PLACE_INVERT;
    std::unique_ptr<_zpdf_image_mask> mask =
        maskRecord(*this, info, image->getMaskInfo(), image->getMaskBuffer(), image->getMaskLength());
    ColorTable table;
    takeColorTable(image, ini != nullptr && ini->isColor() ? 2 : 1, table);
    const int components = table.present ? 1 : info->SamplesPerPixel;
    const int bits = table.present ? info->BitsPerPixel : info->BitsPerSample;
    const float rotation = image->getRotation();

    auto placeTile = [&](float x, float y, const char* label) {
        const long rc = zpdf_placeImageData(pdfDoc, image->getUniqueImgName(), image->getOPImageBuffer(),
                                            static_cast<int64_t>(image->getOPImageLength()), info->Width,
                                            info->Height, x, y, rotation, width, height, components, bits, flags,
                                            table.get(), DATA_RAW, choice, mask.get(), nullptr, -1, nullptr);
        checkLibraryCall(label, rc);
    };
    // Each cell with its own part of the mask, against a record of the
    // cell's size.
    struct Cell {
        _TrimCelltag* cell;
        std::unique_ptr<_zpdf_image_mask> mask;
    };
    auto prepare = [&](_TrimCelltag* cell) {
        Cell out{cell, nullptr};
        if (cell != nullptr && cell->maskInfo != nullptr && cell->mask != nullptr && cell->maskLength > 0) {
            _zorImgInfo own;
            own.Width = static_cast<int32_t>(cell->width);
            own.Height = static_cast<int32_t>(cell->height);
            out.mask = maskRecord(*this, &own, cell->maskInfo, cell->mask, cell->maskLength);
        }
        return out;
    };
    Cell right = prepare(image->getHTrimCell());
    Cell bottom = prepare(image->getVTrimCell());
    Cell corner = prepare(image->getCTrimCell());
    auto placeCell = [&](const Cell& c, float x, float y, const char* label) {
        const int w = zorImageObject::getTrimCellWidth(c.cell), h = zorImageObject::getTrimCellHeight(c.cell);
        const long rc = zpdf_placeImageData(
            pdfDoc, zorImageObject::getTrimCellUniqueName(c.cell), zorImageObject::getTrimCellData(c.cell),
            static_cast<int64_t>(zorImageObject::getTrimCellDataLen(c.cell)), w, h, x, y, rotation, 72.0f * w / xr,
            72.0f * h / yr, components, bits, flags, table.get(), DATA_RAW, choice, c.mask.get(), nullptr, -1,
            nullptr);
        checkLibraryCall(label, rc);
    };
    const double placements = static_cast<double>(nx) * static_cast<double>(ny) +
                              static_cast<double>(right.cell != nullptr ? ny : 0) +
                              static_cast<double>(bottom.cell != nullptr ? nx : 0) + (corner.cell != nullptr ? 1 : 0);
    if (placements <= maxReplicatedPlacements) {
        for (int64_t r = 0; r < ny; ++r) {
            const float y = yTiles + r * ty;
            for (int64_t c = 0; c < nx; ++c)
                placeTile(x0 + c * tx, y, "displayReplicateTrimIOCA()->zpdf_placeImageData(1)");
            if (right.cell != nullptr)
                placeCell(right, x0 + nx * tx, y, "displayReplicateTrimIOCA()->zpdf_placeImageData(2)");
        }
        if (bottom.cell != nullptr)
            for (int64_t c = 0; c < nx; ++c)
                placeCell(bottom, x0 + c * tx, y0, "displayReplicateTrimIOCA()->zpdf_placeImageData(3)");
    } else {
        // Too many tiles to place one by one: the whole tiles fill their
        // region as a coloured tiling pattern that draws the tile once, the
        // right-edge column and the bottom row as patterns of their cells
        // repeated one way only. Positions in points from here on; the
        // steps follow the device axes, whichever way they run on the page.
        const double px0 = x_Domain2Points(pdfDoc, x0), py0 = y_Domain2Points(pdfDoc, y0);
        const double pyTiles = y_Domain2Points(pdfDoc, yTiles);
        const double spanX = area.cx * S > 0 ? area.cx * S : tx, spanY = area.cy * S > 0 ? area.cy * S : ty;
        const double scaleX = (x_Domain2Points(pdfDoc, static_cast<float>(x0 + spanX)) - px0) / spanX;
        const double scaleY = (y_Domain2Points(pdfDoc, static_cast<float>(y0 + spanY)) - py0) / spanY;
        const double stepX = tx * scaleX, stepY = ty * scaleY;
        // Repeats an image placed at (ox, oy) points across columns and
        // down rows; a count of 1 repeats it the other way only.
        auto fillWith = [&](const char* imageName, const unsigned char* data, uint64_t length, int w, int h,
                            float wPoints, float hPoints, const _zpdf_image_mask* cellMask, double ox, double oy,
                            int64_t columns, int64_t rows, const char* label) {
            if (columns < 1 || rows < 1 || !(wPoints > 0) || !(hPoints > 0))
                return;
            // The placed image's box about its placement point: it turns
            // about that point as a placed tile does.
            const double turn = rotation * 3.14159265358979323846 / 180.0;
            const double cs = std::cos(turn), sn = std::sin(turn);
            const double xs[4] = {0, wPoints * cs, -hPoints * sn, wPoints * cs - hPoints * sn};
            const double ys[4] = {0, wPoints * sn, hPoints * cs, wPoints * sn + hPoints * cs};
            double minX = 0, maxX = 0, minY = 0, maxY = 0;
            for (int i = 1; i < 4; ++i) {
                minX = std::min(minX, xs[i]);
                maxX = std::max(maxX, xs[i]);
                minY = std::min(minY, ys[i]);
                maxY = std::max(maxY, ys[i]);
            }
            const double boxW = maxX - minX, boxH = maxY - minY;
            const double sx = columns > 1 ? std::fabs(stepX) : boxW, sy = rows > 1 ? std::fabs(stepY) : boxH;
            if (!(sx > 0) || !(sy > 0) || !(boxW > 0) || !(boxH > 0)) {
                warning(formatText("Warning! Image %s has no size to replicate and is not drawn.", name.c_str()));
                return;
            }
            // A cell holds a block of images at least a few points across,
            // of a bounded count; its origin is the first image's box
            // corner. Its box is its step: viewers repeat cells that
            // overlap one by one. Images taller or wider than the step are
            // cut at the cell's edge, where the next cell's images cover
            // them.
            const auto reach = [](double step) { return static_cast<int64_t>(std::ceil(minCellPoints / step)); };
            int64_t bx = columns > 1 ? std::min<int64_t>(columns, reach(sx)) : 1;
            int64_t by = rows > 1 ? std::min<int64_t>(rows, reach(sy)) : 1;
            bx = std::max<int64_t>(bx, 1);
            by = std::max<int64_t>(by, 1);
            while (bx * by > maxCellPlacements) {
                if (bx >= by)
                    bx = (bx + 1) / 2;
                else
                    by = (by + 1) / 2;
            }
            const std::string matrix = formatText("1 0 0 1 %.4f %.4f", ox + minX, oy + minY);
            const std::string key = formatText("%s_R_%s_%.4f_%.4f_%.4f_%.4f_%dx%d", imageName, matrix.c_str(), sx,
                                               sy, wPoints, hPoints, static_cast<int>(bx), static_cast<int>(by));
            int id = zpdf_getPattern(pdfDoc, key.c_str());
            if (id < 0) {
                const float cellW = static_cast<float>(bx * sx), cellH = static_cast<float>(by * sy);
                id = zpdf_beginPattern(pdfDoc, 1, 1, matrix.c_str(), key.c_str(), cellW, cellH, cellW, cellH);
                if (id < 0) {
                    warning(formatText("Error! Unable to create pattern out of image %s for replication.",
                                       name.c_str()));
                    return;
                }
                // A 1-bit tile paints in the image's colour, which the
                // cell does not inherit from the page.
                const zorGraphicObject::zorColorSpace space = image->getFGColorSpace();
                setZPDFColor(space, static_cast<unsigned long>(
                                        zorUtils::toRGB(space, static_cast<unsigned long>(image->getForeColor()))),
                             1, static_cast<unsigned char>(image->getColorPercentage()),
                             static_cast<unsigned char>(image->getShadingPercentage()));
                long rc = 0;
                for (int64_t j = 0; j < by && rc == 0; ++j)
                    for (int64_t i = 0; i < bx && rc == 0; ++i)
                        rc = zpdf_rawPlaceImageData(
                            pdfDoc, imageName, data, static_cast<int64_t>(length), w, h,
                            static_cast<float>(i * sx - minX), static_cast<float>(j * sy - minY), rotation, wPoints,
                            hPoints, components, bits, flags, table.get(), DATA_RAW, choice, cellMask, nullptr, -1,
                            nullptr);
                zpdf_endPattern(pdfDoc, id);
                checkLibraryCall(label, rc);
            }
            const double left = ox + std::min(0.0, (columns - 1) * stepX) + minX;
            const double far = ox + std::max(0.0, (columns - 1) * stepX) + maxX;
            const double low = oy + std::min(0.0, (rows - 1) * stepY) + minY;
            const double high = oy + std::max(0.0, (rows - 1) * stepY) + maxY;
            zpdf_gsave(pdfDoc);
            zpdf_setColoredPattern(pdfDoc, id);
            zpdf_rawRect(pdfDoc, static_cast<float>(left), static_cast<float>(low), static_cast<float>(far - left),
                         static_cast<float>(high - low));
            zpdf_fill(pdfDoc);
            zpdf_grestore(pdfDoc);
        };
        fillWith(image->getUniqueImgName(), image->getOPImageBuffer(), image->getOPImageLength(), info->Width,
                 info->Height, width, height, mask.get(), px0, pyTiles, nx, ny,
                 "displayReplicateTrimIOCA()->zpdf_placeImageData(1)");
        auto fillWithCell = [&](const Cell& c, double ox, double oy, int64_t columns, int64_t rows,
                                const char* label) {
            const int w = zorImageObject::getTrimCellWidth(c.cell), h = zorImageObject::getTrimCellHeight(c.cell);
            fillWith(zorImageObject::getTrimCellUniqueName(c.cell), zorImageObject::getTrimCellData(c.cell),
                     zorImageObject::getTrimCellDataLen(c.cell), w, h, 72.0f * w / xr, 72.0f * h / yr, c.mask.get(),
                     ox, oy, columns, rows, label);
        };
        if (right.cell != nullptr)
            fillWithCell(right, px0 + nx * stepX, pyTiles, 1, ny,
                         "displayReplicateTrimIOCA()->zpdf_placeImageData(2)");
        if (bottom.cell != nullptr)
            fillWithCell(bottom, px0, py0, nx, 1, "displayReplicateTrimIOCA()->zpdf_placeImageData(3)");
    }
    if (corner.cell != nullptr)
        placeCell(corner, x0 + nx * tx, y0, "displayReplicateTrimIOCA()->zpdf_placeImageData(4)");
    outOfPageBounds(cs->getNativePos(), reached, static_cast<unsigned short>(rotation),
                    reinterpret_cast<const unsigned char*>(name.c_str()), GOT_IMAGE);
}

// ---- Tiled IOCA images -----------------------------------------------------------

bool zorPDFVisitor::findImagePosAndSizeForTiles(zorImageObject* image, zorImageSegment* segment, float* x, float* y,
                                                 float* width, float* height)
{
    if (image == nullptr || segment == nullptr || segment->getIPImgInfo() == nullptr ||
        segment->getOPImgInfo() == nullptr)
        return false;
    _zorImgInfo* in = segment->getIPImgInfo();
    _zorImgInfo* out = segment->getOPImgInfo();
    zorCoordinateSystem* cs = getCoordinateSystem();
    const float R = drawingResolution();
    const float U = image->getUnitsPerInch() > 0 ? image->getUnitsPerInch() : R;
    const float S = R / U;
    const float XR = image->getXResol() / 10.0f;
    const float YR = image->getYResol() / 10.0f;
    const float imageWidth = image->getXSize();
    const float imageHeight = image->getYSize();
    const tagSIZE area = image->getFullImageSize();
    const float Wo = static_cast<float>(area.cx), Ho = static_cast<float>(area.cy);
    const unsigned char mapping = image->getMappingOption();
    // Offsets are signed: an image may start before its area.
    const float ox = image->getXocaOset(), oy = image->getYocaOset();
    const float w = static_cast<float>(out->Width), h = static_cast<float>(out->Height);
    // A tile without a resolution of its own has the one it was read with,
    // else the image's, else the object's (halved for a tile at relative
    // resolution).
    _zorImgInfo* whole = image->getIPImgInfo();
    auto resolutionOf = [&](int32_t _zorImgInfo::*field, unsigned short objectResolution) {
        if (out->*field > 0)
            return out->*field;
        if (in->*field > 0)
            return in->*field;
        if (whole != nullptr && whole->*field > 0)
            return whole->*field;
        const int32_t perInch = image->getUnitBase() == 0 ? objectResolution / 10
                                                           : static_cast<int32_t>(objectResolution * 0.254 + 0.5);
        return in->RelativeResolution == 1 || in->RelativeResolution == 0 ? perInch : perInch / 2;
    };
    const int tileXr = resolutionOf(&_zorImgInfo::XResolution, image->getXResol());
    const int tileYr = resolutionOf(&_zorImgInfo::YResolution, image->getYResol());
    const float xr = static_cast<float>(tileXr);
    const float yr = tileYr > 0 ? static_cast<float>(tileYr) : xr;
    const unsigned short I = image->getIAxisRot();
    image->setRotation(I, 0);
    if (w <= 0 || h <= 0 || xr <= 0) {
        warning(formatText("Warning! Tile %d of image %s has no size or resolution and is not drawn.", segment->getNr(),
                           iocaOrNoName(image->getImgName())));
        return false;
    }
    // The share of the whole image the tile covers.
    const bool wholeKnown = XR > 0 && YR > 0 && imageWidth > 0 && imageHeight > 0;
    const float rx = wholeKnown ? (w * XR / xr) / imageWidth : 0;
    const float ry = wholeKnown ? (h * YR / yr) / imageHeight : 0;

    float wp = 0, hp = 0, Wd = 0, Hd = 0, dx = 0, dy = 0, cx = 0, cy = 0;
    // Scale to fit fills the area as scale to fill does, as the raster
    // outputs draw it and as the print files' makers mean it (their own PDF
    // of the same page fills it).
    if (mapping == 0x30 && wholeKnown) {
        // Centre and trim: every tile at its own size, the whole image's
        // centre on the area's; the area's clip trims it.
        wp = 72.0f * w / xr;
        hp = 72.0f * h / yr;
        Wd = w * R / xr;
        Hd = h * R / yr;
        cx = (Wo * S - imageWidth * R / XR) / 2;
        cy = (Ho * S - imageHeight * R / YR) / 2;
    } else if (mapping == 0x20 || mapping == 0x30 || mapping == 0x60) {
        wp = 72.0f * rx * Wo / U;
        hp = 72.0f * ry * Ho / U;
        Wd = rx * Wo * S;
        Hd = ry * Ho * S;
    } else if (mapping == 0x50 || mapping == 0x00 || mapping == 0x10) {
        // Heights take the Y resolution: non-square pixels keep their aspect.
        wp = 72.0f * w / xr;
        hp = 72.0f * h / yr;
        Wd = w * R / xr;
        Hd = h * R / yr;
        dx = ox * S;
        dy = oy * S;
    }

    const _zorFloatPoint p0 = startAtObject(image);
    if (dx != 0)
        cs->incrementIValue(dx);
    if (dy != 0)
        cs->incrementBValue(dy);
    const float tx = in->TileHorizontalOffset > 0 ? static_cast<float>(in->TileHorizontalOffset) * S : 0;
    const float ty = in->TileVerticalOffset > 0 ? static_cast<float>(in->TileVerticalOffset) * S : 0;

    const _zorFloatPoint corner = imageAreaCorner(I, cx, cy, tx, ty, Wd, Hd);
    cs->setNativePos(p0);
    *x = corner.x;
    *y = corner.y;
    *width = wp;
    *height = hp;
    if (zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr) {
        const std::string tile = formatText("%s_Tile%d", iocaOrNoName(image->getImgName()), segment->getNr());
        logIPImageDetails(tile.c_str(), static_cast<float>(in->Width), static_cast<float>(in->Height), "IOCA",
                          corner.x, corner.y, static_cast<float>(in->XResolution),
                          static_cast<float>(in->YResolution), compressionName(in));
        logOPImageDetails(tile.c_str(), w, h, corner.x, corner.y, wp, hp, xr, yr, compressionName(out),
                          out->BitsPerPixel);
    }
    return true;
}

_zorFloatPoint zorPDFVisitor::startAtObject(zorGraphicObject* object)
{
    zorCoordinateSystem* cs = getCoordinateSystem();
    cs->setIAxisOrientation(0);
    cs->setBAxisOrientation(90);
    cs->setNativePos(cs->translatePoint(object->getNativeAbsPos()));
    const _zorFloatPoint p0 = cs->getNativePos();
    if (pageOffset.cx != 0 || pageOffset.cy != 0) {
        cs->incrementIValue(static_cast<float>(pageOffset.cx));
        cs->incrementBValue(static_cast<float>(pageOffset.cy));
    }
    return p0;
}

_zorFloatPoint zorPDFVisitor::imageAreaCorner(unsigned short I, float cx, float cy, float tx, float ty, float Wd,
                                              float Hd)
{
    zorCoordinateSystem* cs = getCoordinateSystem();
    // Centring and tile moves, then the corner the library places from:
    // the area's lower-left corner as the image turns with I.
    _zorFloatPoint corner{0, 0};
    switch (I) {
    case 0:
        cs->incrementIValue(cx + tx);
        cs->incrementBValue(cy + ty);
        corner = cs->getNativePos();
        cs->incrementIValue(Wd);
        cs->incrementBValue(Hd);
        corner.y = cs->getNativeYPos();
        break;
    case 90:
        cs->incrementBValue(cx + tx);
        cs->incrementIValue(-cy - ty);
        corner = cs->getNativePos();
        cs->incrementIValue(-Hd);
        corner.x = cs->getNativeXPos();
        break;
    case 180:
        cs->incrementIValue(-cx - tx);
        cs->incrementBValue(-cy - ty);
        corner = cs->getNativePos();
        cs->incrementBValue(-Hd);
        corner.y = cs->getNativeYPos();
        break;
    case 270:
        cs->incrementBValue(-cx - tx);
        cs->incrementIValue(cy + ty);
        corner = cs->getNativePos();
        cs->incrementIValue(Hd);
        corner.x = cs->getNativeXPos();
        break;
    default:
        break;
    }
    return corner;
}

namespace {
// Names of one tile: reported and placed.
std::string tileName(zorImageObject* image, zorImageSegment* segment)
{
    return formatText("%s_Tile%d", iocaOrNoName(image->getImgName()), segment->getNr());
}

std::string tilePlacementName(zorImageObject* image, zorImageSegment* segment)
{
    return formatText("%s_%d", iocaOrNoName(image->getUniqueImgName()), segment->getNr());
}

template <typename Fn> void forEachSegment(zorImageObject* image, Fn fn)
{
    if (image == nullptr || image->getOPImageSegmentList() == nullptr)
        return;
    for (zorNode<zorImageSegment>* n = image->getOPImageSegmentList()->getFirst(); n != nullptr;
         n = n->getNextNodePtr())
        if (n->getInfo() != nullptr)
            fn(n->getInfo());
}
} // namespace

void zorPDFVisitor::displayIOCATilesWith1And4BPP(zorImageObject* image)
{
    zorIni* ini = getSettings();
    const bool encFlate = ini != nullptr && ini->isCustomer("ENC_FLATE");
    const bool color = ini != nullptr && ini->isColor();
    forEachSegment(image, [&](zorImageSegment* segment) {
        const std::string tile = tileName(image, segment);
        _zorImgInfo* out = segment->getOPImgInfo();
        const bool masked = segment->getOPMaskInfo() != nullptr && segment->getOPMaskLength() != 0;
        if (segment->getOPImageBuffer() == nullptr || segment->getOPImageLength() == 0 || out == nullptr)
            nullOutput(tile);
        const Where at = whereOfTile(*this, image, segment);
        if (!at.found)
            return;
        const float x = at.x, y = at.y, width = at.width, height = at.height;
        const _zorFloatPoint start = at.start, reached = at.reached;
        // A tile record may leave its samples unset: bilevel data is one.
        int components = out->SamplesPerPixel > 0 ? out->SamplesPerPixel : 1;
        int bits = out->BitsPerPixel > 0 ? out->BitsPerPixel : 1;
        int kind = DATA_G4;
        int choice = COMPRESS_LIBRARY_CHOICE;
        int flags = PLACE_SAVE_RESTORE | (masked ? 0 : PLACE_STENCIL);
        const bool blackIsZero = out->Photometric == IOCA_PHOTOMETRIC_BLACK_IS_ZERO;
        switch (static_cast<int>(out->Compression)) {
        case C_NONE:
            // Plain samples (rows of 1 for the foreground): the inverted
            // decode paints them.
            components = 1;
            bits = 1;
            kind = DATA_RAW;
            if (encFlate) {
                flags |= PLACE_INVERT;
                choice = COMPRESS_FLATE;
            } else if (!blackIsZero) {
                flags |= PLACE_INVERT;
            }
            break;
        case C_G3_1D:
            kind = DATA_G3_1D;
            if (blackIsZero || masked)
                flags |= PLACE_INVERT;
            break;
        case C_G4:
        case C_MMR:
            kind = DATA_G4;
            if (blackIsZero || masked)
                flags |= PLACE_INVERT;
            break;
        case C_DEFLATE:
        case C_ADOBE_DEFLATE:
            kind = DATA_FLATE;
            if (blackIsZero || (components * bits == 1 && masked))
                flags |= PLACE_INVERT;
            break;
        default:
            unsupportedCompression(static_cast<int>(out->Compression));
        }
        std::unique_ptr<_zpdf_image_mask> mask;
        if (masked)
            mask = maskRecord(*this, out, segment->getOPMaskInfo(), segment->getOPMaskBuffer(),
                              segment->getOPMaskLength());
        ColorTable table;
        takeColorTable(image, color ? 3 : 1, table);
        if (table.present) {
            components = 1;
            bits = out->BitsPerPixel;
        }
        const long rc = zpdf_placeImageData(pdfDoc, tilePlacementName(image, segment).c_str(),
                                            segment->getOPImageBuffer(),
                                            static_cast<int64_t>(segment->getOPImageLength()), out->Width, out->Height,
                                            x, y, image->getRotation(), width, height, components, bits, flags,
                                            table.get(), kind, choice, mask.get(), nullptr, -1, nullptr);
        mask.reset();
        checkLibraryCall("displayIOCATilesWith1And4BPP()->zpdf_placeImageData()", rc);
        outOfPageBounds(start, reached, static_cast<unsigned short>(image->getRotation()),
                        reinterpret_cast<const unsigned char*>(tile.c_str()), GOT_IMAGE);
    });
}

void zorPDFVisitor::displayIOCATilesWith24BPP(zorImageObject* image)
{
    forEachSegment(image, [&](zorImageSegment* segment) { displayIOCACMYKPlanesAsRGB(image, segment); });
}

void zorPDFVisitor::displayIOCATilesWith32BPP(zorImageObject* image)
{
    const bool rgb = planesAsRGB();
    forEachSegment(image, [&](zorImageSegment* segment) {
        if (rgb)
            displayIOCACMYKPlanesAsRGB(image, segment);
        else
            displayIOCACMYKPlanes(image, segment);
    });
}

void zorPDFVisitor::displayIOCATilesWithG4(zorImageObject* image)
{
    forEachSegment(image, [&](zorImageSegment* segment) { displayIOCACMYKPlanes(image, segment); });
}

void zorPDFVisitor::displayIOCACMYKPlanesAsRGB(zorImageObject* image, zorImageSegment* segment)
{
    if (image == nullptr || segment == nullptr)
        return;
    const std::string tile = tileName(image, segment);
    _zorImgInfo* out = segment->getOPImgInfo();
    if (segment->getOPImageBuffer() == nullptr || segment->getOPImageLength() == 0 || out == nullptr)
        nullOutput(tile);
    int kind = DATA_JPEG;
    if (out->Compression == C_JPEG)
        kind = DATA_JPEG;
    else if (out->Compression == C_DEFLATE || out->Compression == C_ADOBE_DEFLATE)
        kind = DATA_FLATE;
    else
        unsupportedCompression(static_cast<int>(out->Compression));
    const Where at = whereOfTile(*this, image, segment);
    if (!at.found)
        return;
    const float x = at.x, y = at.y, width = at.width, height = at.height;
    const _zorFloatPoint start = at.start, reached = at.reached;
    std::unique_ptr<_zpdf_image_mask> mask;
    if (segment->getOPMaskInfo() != nullptr && segment->getOPMaskLength() != 0)
        mask = maskRecord(*this, out, segment->getOPMaskInfo(), segment->getOPMaskBuffer(), segment->getOPMaskLength());
    const long rc = zpdf_placeImageData(pdfDoc, tilePlacementName(image, segment).c_str(), segment->getOPImageBuffer(),
                                        static_cast<int64_t>(segment->getOPImageLength()), out->Width, out->Height, x,
                                        y, image->getRotation(), width, height, out->SamplesPerPixel, 8, 3, nullptr,
                                        kind, COMPRESS_LIBRARY_CHOICE, mask.get(), nullptr, -1, nullptr);
    mask.reset();
    checkLibraryCall("displayIOCACMYKPlanesAsRGB()->zpdf_placeImageData()", rc);
    outOfPageBounds(start, reached, static_cast<unsigned short>(image->getRotation()),
                    reinterpret_cast<const unsigned char*>(tile.c_str()), GOT_IMAGE);
}

void zorPDFVisitor::displayIOCACMYKPlanes(zorImageObject* image, zorImageSegment* segment)
{
    if (image == nullptr || segment == nullptr || segment->getImgBandData() == nullptr)
        return;
    _zorImgBandData* bands = segment->getImgBandData();
    const std::string tile = tileName(image, segment);
    if (bands->bandCount < 1)
        nullOutput(tile);
    // Cyan, magenta, yellow and black: a tile without all four is left out.
    if (bands->bandCount < 4 || bands->bands == nullptr || bands->bandLengths == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        if (bands->bands[i] == nullptr)
            return;
    _zorImgInfo* out = segment->getOPImgInfo();
    if (out == nullptr)
        return;
    _zorImgInfo* input = image->getIPImgInfo();
    const int inputCompression = input != nullptr ? static_cast<int>(input->Compression) : C_UNKNOWN;
    // Plane kinds by band compression; another compression is not something
    // a plane can carry, so the tile is left out with a warning.
    int kinds[4] = {0, 0, 0, 0};
    bool inverted[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        const int c = bands->encodings != nullptr ? bands->encodings[i] : C_JPEG;
        switch (c) {
        case C_JPEG:
            kinds[i] = DATA_JPEG;
            inverted[i] = inputCompression == C_NONE || inputCompression == C_LZW;
            break;
        case C_LZW:
            kinds[i] = DATA_LZW;
            inverted[i] = inputCompression == C_NONE;
            break;
        case C_G4:
            kinds[i] = DATA_G4;
            break;
        case C_DEFLATE:
            kinds[i] = DATA_FLATE;
            inverted[i] = inputCompression == C_NONE || inputCompression == C_LZW;
            break;
        default:
            warning(formatText("Warning! %s: band %d is compressed as %s, which a colour plane cannot carry; "
                               "the tile is not drawn.",
                               tile.c_str(), i,
                               zorImgProcessor::getCompressionName(static_cast<ZORIMG_COMPRESSION>(c))));
            return;
        }
    }
    const Where at = whereOfTile(*this, image, segment);
    if (!at.found)
        return;
    const float x = at.x, y = at.y, width = at.width, height = at.height;
    const _zorFloatPoint start = at.start, reached = at.reached;
    zorIni* ini = getSettings();
    const bool color = ini != nullptr && ini->isColor();
    const int flags = PLACE_SAVE_RESTORE | (isTransparent() ? 0 : PLACE_MULTIPLY) | (color ? 0 : PLACE_INVERT);
    const int components = color ? 3 : 1;
    const int model = color ? 4 : 1;
    const std::string base = formatText("%s_%d", iocaOrNoName(image->getUniqueImgName()), segment->getNr());
    static const char suffix[4] = {'c', 'm', 'y', 'k'};
    std::unique_ptr<_zpdf_image_plane[]> planes(new _zpdf_image_plane[4]());
    for (int i = 0; i < 4; ++i) {
        _zpdf_image_plane& p = planes[i];
        // Names longer than the field are cut to it.
        const std::string name = (base + "_" + suffix[i]).substr(0, PLANE_NAME_MAX);
        std::memcpy(p.name, name.c_str(), name.size() + 1);
        p.data = bands->bands[i];
        p.length = bands->bandLengths[i];
        p.plane = i;
        p.colorSpace = components;
        p.compression = kinds[i];
        p.flags = flags | (inverted[i] ? PLACE_INVERT : 0);
        p.next = i < 3 ? &planes[i + 1] : nullptr;
    }
    if (input != nullptr && input->BitsPerPixel == 32) {
        // A white backing: the planes multiply onto what lies below.
        zpdf_gsave(pdfDoc);
        checkLibraryCall("displayIOCACMYKPlanes()->zpdf_gsave()");
        zpdf_rect(pdfDoc, x, y, width * drawingResolution() / 72.0f, height * drawingResolution() / 72.0f);
        checkLibraryCall("displayIOCACMYKPlanes()->zpdf_rect()");
        zpdf_setgray(pdfDoc, 1.0f);
        zpdf_fill(pdfDoc);
        checkLibraryCall("displayIOCACMYKPlanes()->zpdf_fill()");
        zpdf_grestore(pdfDoc);
        checkLibraryCall("displayIOCACMYKPlanes()->zpdf_grestore()");
        // The colour cache no longer matches what the page holds.
        fillColor = strokeColor = static_cast<uint64_t>(-1);
    }
    std::unique_ptr<_zpdf_image_mask> mask;
    if (segment->getOPMaskInfo() != nullptr && segment->getOPMaskLength() != 0)
        mask = maskRecord(*this, out, segment->getOPMaskInfo(), segment->getOPMaskBuffer(), segment->getOPMaskLength());
    const long rc = zpdf_placeImagePlanes(pdfDoc, planes.get(), out->Width, out->Height, model, out->BitsPerSample, x,
                                          y, image->getRotation(), width, height, flags, nullptr, 0, mask.get());
    mask.reset();
    checkLibraryCall("displayIOCACMYKPlanes()->zpdf_placeImagePlanes()", rc == 1 ? 0 : rc);
    outOfPageBounds(start, reached, static_cast<unsigned short>(image->getRotation()),
                    reinterpret_cast<const unsigned char*>(tile.c_str()), GOT_IMAGE);
}

// ---- IM raster images cell by cell ---------------------------------------------------

void zorPDFVisitor::displayRasterImage(zorImageObject* image)
{
    if (image == nullptr || pdfDoc == nullptr || image->getCellList() == nullptr ||
        image->getCellList()->getCount() == 0)
        return;
    zorCoordinateSystem* cs = getCoordinateSystem();
    const _zorFloatPoint p0 = cs->getNativePos();
    const unsigned short I = image->getIAxisRot();
    const float r = image->getRotation();
    const float R = drawingResolution();
    const unsigned short units = image->getUnitsPerInch();
    const float U = units > 0 ? units : R;
    const float S = R / U;
    const float k = 72.0f / U;
    const char* base = iocaOrNoName(image->getUniqueImgName());
    const std::string name = iocaOrNoName(image->getImgName());
    zorIni* ini = getSettings();
    const bool encFlate = ini != nullptr && ini->isCustomer("ENC_FLATE");
    _zorFloatPoint reached{0, 0};
    _zorFloatPoint corner{0, 0};
    int n = 0;
    for (zorNode<zorCell>* node = image->getCellList()->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        ++n;
        zorCell* cell = node->getInfo();
        if (cell == nullptr) {
            cs->setNativePos(p0);
            continue;
        }
        NativePositionKeeper keep(cs);
        const unsigned char* raw = cell->getCellData();
        const uint64_t rawLength = cell->getDataLength();
        const std::string placement = formatText("%sC%03d", base, n);
        const float ax = cell->getAbsoluteXPos() * S, ay = cell->getAbsoluteYPos() * S;
        // A cell without a fill rectangle (an image without cell positions)
        // fills its own size.
        const tagSIZE size = cell->getCellSize();
        const float fillW = cell->getFillRectWidth() > 0 ? cell->getFillRectWidth() : static_cast<float>(size.cx);
        const float fillH = cell->getFillRectHeight() > 0 ? cell->getFillRectHeight() : static_cast<float>(size.cy);
        const float fw = fillW * S, fh = fillH * S;
        // The cell's X offset runs along the image's X axis (I at 0), its Y
        // offset along the image's Y axis (B at 0), turned with the image.
        _zorFloatPoint a{0, 0};
        switch (I) {
        case 0:
        case 360:
            cs->incrementIValue(ax);
            cs->incrementBValue(ay);
            a = cs->getNativePos();
            cs->incrementIValue(fw);
            cs->incrementBValue(fh);
            corner = _zorFloatPoint{a.x, cs->getNativeYPos()};
            break;
        case 90:
            cs->incrementBValue(ax);
            cs->incrementIValue(-ay);
            a = cs->getNativePos();
            cs->incrementIValue(-fh);
            corner = _zorFloatPoint{cs->getNativeXPos(), a.y};
            break;
        case 180:
            cs->incrementIValue(-ax);
            cs->incrementBValue(-ay);
            a = cs->getNativePos();
            cs->incrementBValue(-fh);
            corner = _zorFloatPoint{a.x, cs->getNativeYPos()};
            break;
        case 270:
            cs->incrementBValue(-ax);
            cs->incrementIValue(ay);
            a = cs->getNativePos();
            cs->incrementIValue(fh);
            corner = _zorFloatPoint{cs->getNativeXPos(), a.y};
            break;
        default:
            break;
        }
        reached = cs->getNativePos();
        const unsigned long rgb =
            zorUtils::toRGB(image->getFGColorSpace(), static_cast<unsigned long>(image->getForeColor()));

        if (raw == nullptr) {
            const std::string text = formatText("Warning! data is null for cell %d of image %s. Rendering rectangle "
                                                "with foreground color (%06X) as alternate.",
                                                n, name.c_str(), static_cast<unsigned>(rgb));
            warning(text);
            setZPDFColor(image);
            zpdf_setlinewidth(pdfDoc, 1);
            checkLibraryCall("writeImageObject()->zpdf_setlinewidth()");
            lineWidth = -1;
            zpdf_rect(pdfDoc, a.x, a.y - fh, fw, fh);
            checkLibraryCall("displayRasterImage()->zpdf_rect()");
            zpdf_fillAndStroke(pdfDoc);
            continue;
        }
        const tagSIZE cellSize = cell->getCellSize();
        if (cell->hasToBeTiled()) {
            if (cellSize.cx <= 0 || cellSize.cy <= 0) {
                warning(formatText("Warning! Cell %d of image %s has no size and is not drawn.", n, name.c_str()));
                continue;
            }
            const int Wc = static_cast<int>(cellSize.cx), Hc = static_cast<int>(cellSize.cy);
            // The pattern space is the page's default space, in points: one
            // step is the cell's own size. Tiles repeat from the pattern's
            // origin, so it is moved by the cell's corner modulo the step
            // and the first tile starts where the cell does; equal cells at
            // the same phase share one pattern.
            const float stepX = 72.0f * Wc / U, stepY = 72.0f * Hc / U;
            const double phaseX = patternPhase(x_Domain2Points(pdfDoc, a.x), stepX);
            const double phaseY = patternPhase(y_Domain2Points(pdfDoc, a.y), stepY);
            std::string key = patternKey(Wc, Hc, units, raw, rawLength);
            if (phaseX != 0 || phaseY != 0)
                key += formatText("_%.3f_%.3f", phaseX, phaseY);
            int id = zpdf_getPattern(pdfDoc, key.c_str());
            logOnly(ZOR_LOG_WARNINGS, formatText("\n==>Image=%s Cell %d: Evaluated unique id: %s Pattern Id: %d",
                                            name.c_str(), n, key.c_str(), id));
            if (id < 0) {
                // The cell's data is made ready only for a new pattern: an
                // equal cell drawn before gave it already.
                const unsigned char* tileData = cell->getOPImageBuffer();
                uint64_t tileLength = cell->getOPImageLength();
                int c = cell->getOPImgInfo() != nullptr ? static_cast<int>(cell->getOPImgInfo()->Compression) : C_NONE;
                if (tileData == nullptr || tileLength < 1) {
                    cell->createOPImageForPDF(false);
                    if (cell->getOPImageBuffer() != nullptr && cell->getOPImageLength() > 0) {
                        if (cell->getOPImgInfo() != nullptr) {
                            tileData = cell->getOPImageBuffer();
                            tileLength = cell->getOPImageLength();
                            c = static_cast<int>(cell->getOPImgInfo()->Compression);
                        } else {
                            logOnly(ZOR_LOG_DETAIL,
                                    formatText("\n==>Image=%s Warning! Missing output info for cell %d data, "
                                               "using uncomressed cell data.",
                                               name.c_str(), n));
                            tileData = raw;
                            tileLength = rawLength;
                            c = C_NONE;
                        }
                    } else {
                        logOnly(ZOR_LOG_DETAIL, formatText("\n==>Image=%s Warning! Applying best compression to cell %d "
                                                         "data failed, using uncompressed cell data",
                                                         name.c_str(), n));
                        tileData = raw;
                        tileLength = rawLength;
                        c = C_NONE;
                    }
                }
                std::string filter, parms, decode;
                switch (c) {
                case C_NONE:
                    decode = "/D [1 0]";
                    break;
                case C_G3_1D:
                case C_G3_2D:
                case C_G4:
                    filter = "/F /CCF";
                    parms = formatText("/DP <</K %d/Columns %d>>", c == C_G3_1D ? 0 : c == C_G3_2D ? 1 : -1, Wc);
                    break;
                case C_LZW:
                    filter = "/F /LZW";
                    decode = "/D [1 0]";
                    break;
                case C_DEFLATE:
                case C_ADOBE_DEFLATE:
                    filter = "/F /Fl";
                    decode = "/D [1 0]";
                    break;
                default:
                    logOnly(ZOR_LOG_DETAIL, formatText("\n==>Image=%s Error! Invalid compression %d for cell %d data.",
                                                     name.c_str(), c, n));
                    return;
                }
                const std::string matrix = formatText("1 0 0 1 %.3f %.3f", phaseX, phaseY);
                id = zpdf_beginPattern(pdfDoc, 2, 1, matrix.c_str(), key.c_str(), stepX, stepY, stepX, stepY);
                if (id < 0) {
                    warning(formatText("Error! Unable to create pattern out of cell %d of image %s for replication.",
                                       n, name.c_str()));
                    return;
                }
                const std::string head =
                    formatText("q\n%f 0 0 %f %f %f cm\nBI\n/W %d/H %d/BPC 1/IM true%s%s%s\nID ", stepX, stepY, 0.0,
                               0.0, Wc, Hc, filter.c_str(), parms.c_str(), decode.c_str());
                zpdf_writeMemoryStream(pdfDoc->currentContentStream, head.data(), static_cast<int32_t>(head.size()));
                zpdf_writeMemoryStream(pdfDoc->currentContentStream, tileData, static_cast<int32_t>(tileLength));
                static const char tail[] = "\nEI\nQ";
                zpdf_writeMemoryStream(pdfDoc->currentContentStream, tail, sizeof tail - 1);
                zpdf_endPattern(pdfDoc, id);
            }
            zpdf_gsave(pdfDoc);
            zpdf_setUncoloredPattern(pdfDoc, id, 2, (rgb & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                                     ((rgb >> 16) & 0xFF) / 255.0f, 0);
            zpdf_rect(pdfDoc, a.x, a.y - fh, fw, fh);
            checkLibraryCall("displayRasterImage()->zpdf_rect()");
            if (zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr) {
                _zorImgInfo* out = cell->getOPImgInfo();
                logIPImageDetails(name.c_str(), static_cast<float>(Wc), static_cast<float>(Hc), "IM Raster",
                                  corner.x, corner.y, out != nullptr ? static_cast<float>(out->XResolution) : 0,
                                  out != nullptr ? static_cast<float>(out->YResolution) : 0, "UnCompressed");
                logOnly(ZOR_LOG_WARNINGS,
                        formatText("\n==>Pattern %d: Image=%s Cell=%d Size=(%d, %d) BPP=%d Compression=%s "
                                   "Pos=(%.2f, %.2f) Fill=(%.2f, %.2f)",
                                   id, name.c_str(), n, Wc, Hc, out != nullptr ? out->BitsPerPixel : 1,
                                   compressionName(out), corner.x, corner.y, fw, fh));
            }
            zpdf_fill(pdfDoc);
            zpdf_grestore(pdfDoc);
            // The pattern replaced the fill colour the cache remembers.
            fillColor = strokeColor = static_cast<uint64_t>(-1);
            continue;
        }

        // A cell drawn once at its place.
        const unsigned char* data = raw;
        uint64_t length = rawLength;
        int width = static_cast<int>(fillW), height = static_cast<int>(fillH);
        int kind = DATA_RAW, flags = 3, choice = COMPRESS_LIBRARY_CHOICE;
        if (encFlate) {
            flags = 7;
            choice = COMPRESS_FLATE;
        } else {
            if (cell->getOPImageBuffer() == nullptr) {
                logOnly(LOG_DATA, formatText("\n==>Image=%s CellDataLength=%d\n", name.c_str(),
                                             static_cast<int>(rawLength)));
                cell->createOPImageForPDF(true);
                if (cell->getOPImageBuffer() == nullptr)
                    cell->createOPImageForPDF(false);
                if (cell->getOPImageBuffer() == nullptr) {
                    logOnly(ZOR_LOG_DETAIL,
                            formatText("\n==>Image=%s Warning! Output image buffer is null", name.c_str()));
                    return;
                }
            }
            data = cell->getOPImageBuffer();
            length = cell->getOPImageLength();
            if (_zorImgInfo* out = cell->getOPImgInfo()) {
                getZPDFImgTypeAndFlags(out, &kind, &flags, zorImageObject::IMG_IM);
                // IM rows hold 1 for the foreground: the inverted decode
                // paints them.
                if (out->Compression == C_NONE && out->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
                    flags |= PLACE_INVERT;
                width = out->Width;
                height = out->Height;
            } else {
                kind = 0;
                flags = 0;
            }
        }
        if (width <= 0 || height <= 0) {
            warning(formatText("Warning! Cell %d of image %s has no size and is not drawn.", n, name.c_str()));
            continue;
        }
        if (zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr) {
            logIPImageDetails(name.c_str(), static_cast<float>(width), static_cast<float>(height), "IM Raster",
                              corner.x, corner.y, U, U, "UnCompressed");
            logOPImageDetails(placement.c_str(), static_cast<float>(width), static_cast<float>(height), corner.x,
                              corner.y, width * k, height * k, U, U, compressionName(cell->getOPImgInfo()), 1);
        }
        const long rc = zpdf_placeImageData(pdfDoc, placement.c_str(), data, static_cast<int64_t>(length), width,
                                            height, corner.x, corner.y, r, width * k, height * k, 1, 1, flags,
                                            nullptr, kind, choice, nullptr, nullptr, -1, nullptr);
        checkLibraryCall("displayRasterImage()->zpdf_placeImageData()", rc);
    }
    cs->setNativePos(p0);
    outOfPageBounds(p0, reached, static_cast<unsigned short>(r), reinterpret_cast<const unsigned char*>(name.c_str()),
                    GOT_IMAGE);
}

// ---- IM raster and GOCA images as one image ----------------------------------------

void zorPDFVisitor::displayRasterImage2(zorImageObject* image)
{
    if (image == nullptr || pdfDoc == nullptr)
        return;
    zorCoordinateSystem* cs = getCoordinateSystem();
    const float r = image->getRotation();
    const _zorFloatPoint p0 = cs->getNativePos();
    zorIni* ini = getSettings();
    const bool best = ini != nullptr && ini->isIPFBestMatchAlgorithmEnabled();
    const bool encFlate = ini != nullptr && ini->isCustomer("ENC_FLATE");
    const float R = drawingResolution();
    const float U = image->getUnitsPerInch() > 0 ? image->getUnitsPerInch() : R;
    const float S = R / U;
    const std::string placement = iocaOrNoName(image->getUniqueImgName());
    std::string name;
    int flags = 3;
    // Rows are whole bytes: the width counts to the next multiple of 8.
    int W = static_cast<int>((image->getFullImageWidth() + 7) / 8 * 8);
    int H = static_cast<int>(image->getFullImageHeight());
    const float Wd = W * S, Hd = H * S;
    _zorFloatPoint reached{0, 0};
    if (image->getImageBuffer() != nullptr) {
        _zorFloatPoint at = p0;
        switch (image->getIAxisRot()) {
        case 0:
        case 360:
            cs->incrementIValue(Wd);
            cs->incrementBValue(Hd);
            at = _zorFloatPoint{p0.x, cs->getNativeYPos()};
            break;
        case 90:
            cs->incrementIValue(-Hd);
            at = _zorFloatPoint{cs->getNativeXPos(), p0.y};
            break;
        case 180:
            cs->incrementBValue(-Hd);
            at = _zorFloatPoint{p0.x, cs->getNativeYPos()};
            break;
        case 270:
            cs->incrementIValue(Hd);
            at = _zorFloatPoint{cs->getNativeXPos(), p0.y};
            break;
        default:
            break;
        }
        reached = cs->getNativePos();
        cs->setNativePos(p0);
        const float wp = W * 72.0f / U, hp = H * 72.0f / U;
        const unsigned char* data = image->getImageBuffer();
        uint64_t length = image->getImageDataLength();
        int kind = DATA_RAW, choice = COMPRESS_LIBRARY_CHOICE;
        int width = W, height = H;
        const bool inlineIM = image->getImageType() == zorImageObject::IMG_IM && image->isInline();
        if (encFlate) {
            kind = DATA_RAW;
            choice = COMPRESS_FLATE;
            flags = 7;
        } else {
            if (image->getOPImageBuffer() == nullptr) {
                name = iocaOrNoName(image->getImgName());
                logOnly(LOG_DATA, formatText("\n==>Image=%s Size=%d\n", name.c_str(), static_cast<int>(length)));
                if (best)
                    image->createOPImageForPDFWithBestCompression();
                else
                    image->createOPImageForPDF();
                if (inlineIM && image->getOPImageBuffer() != nullptr)
                    image->setImageBuffer(nullptr, 0);
            }
            if (image->getOPImageBuffer() == nullptr) {
                logOnly(ZOR_LOG_DETAIL, formatText("\n==>Image=%s Warning! Output Image Buffer is null", name.c_str()));
                return;
            }
            data = image->getOPImageBuffer();
            length = image->getOPImageLength();
            if (_zorImgInfo* out = image->getOPImgInfo()) {
                width = out->Width;
                height = out->Height;
                getZPDFImgTypeAndFlags(out, &kind, &flags, image->getImageType());
                // Bilevel rows hold 1 for the foreground: the inverted
                // decode paints them.
                if (out->Compression == C_NONE && out->BitsPerPixel == 1 &&
                    out->Photometric != IOCA_PHOTOMETRIC_BLACK_IS_ZERO)
                    flags |= PLACE_INVERT;
            }
        }
        if (zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS) != nullptr) {
            const char* kindText = imageKindText(image->getImageType());
            logIPImageDetails(placement.c_str(), static_cast<float>(W), static_cast<float>(H), kindText, at.x, at.y,
                              U, U, "UnCompressed");
            logOPImageDetails(placement.c_str(), static_cast<float>(width), static_cast<float>(height), at.x, at.y,
                              wp, hp, U, U, compressionName(image->getOPImgInfo()), 1);
        }
        const long rc = zpdf_placeImageData(pdfDoc, placement.c_str(), data, static_cast<int64_t>(length), width,
                                            height, at.x, at.y, r, wp, hp, 1, 1, flags, nullptr, kind, choice,
                                            nullptr, nullptr, -1, nullptr);
        checkLibraryCall("displayRasterImage()->zpdf_placeImageData()", rc);
        if (encFlate && inlineIM)
            image->setImageBuffer(nullptr, 0);
    } else {
        setZPDFColor(image);
        zpdf_setlinewidth(pdfDoc, 1);
        checkLibraryCall("writeImageObject()->zpdf_setlinewidth()");
        lineWidth = -1;
        zpdf_rect(pdfDoc, p0.x, p0.y - Hd, Wd, Hd);
        checkLibraryCall("displayRasterImage2()->zpdf_rect()");
        zpdf_fillAndStroke(pdfDoc);
        if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            out->log("Warning! NULL Cell Buffer in File %s, Line %d", __FILE__, __LINE__);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(iocaConsole(), "Warning! NULL Cell Buffer \n");
    }
    cs->setNativePos(p0);
    outOfPageBounds(p0, reached, static_cast<unsigned short>(r), reinterpret_cast<const unsigned char*>(name.c_str()),
                    GOT_IMAGE);
}
