// zorPDFVisitor: JPEG, TIFF and DIB image objects. Each image reaches the PDF
// either as its own compressed data (pass-through: nothing is decoded) or as
// the output image the object builds once and keeps. Images are placed under
// the object's unique image name: the library writes one image per name, so a
// repeated image is drawn again without a second copy.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorException.h"
#include "zorImageConversion.h"
#include "zorGOCAObjects.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorPDFPlacement.h"
#include "zorPDFVisitor.h"
#include "zorPicturePlacement.h"
#include "zorPage.h"
#include "zorString.h"
#include "zorTiffObject.h"
#include "zorTiffPage.h"

using namespace zorPDFPlacement;

namespace {

// Image kinds of zorImageObject::getImageType.
const int IMAGE_JPEG = 2;
const int IMAGE_TIFF = 3;
const int IMAGE_DIB = 5;
// Image type of converted CCITT G4 output data.
const int IMAGE_G4_DATA = 8;

// File kind of a TIFF file given to the library's import.
const int IMPORT_TIFF = 3;

// JPEGQuality's bit among the settings the user gave.
const unsigned USER_JPEG_QUALITY = 16;

const int PHOTOMETRIC_WHITE_IS_ZERO = 0;
const int PHOTOMETRIC_BLACK_IS_ZERO = 1;

bool isJpegDepth(int bits) { return bits == 8 || bits == 24 || bits == 32; }

[[noreturn]] void unsupportedCompression(int compression, int imageType)
{
    throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_IMAGE_COMPRESSION, zorException::SEVERITY_ERROR,
                           true, zorImgProcessor::getCompressionName(static_cast<ZORIMG_COMPRESSION>(compression)),
                           imageType == IMAGE_JPEG ? "" : "TIFF");
}

[[noreturn]] void unsupportedDepth(int bits, const char* kind)
{
    throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_BITS_PER_PIXEL, zorException::SEVERITY_ERROR,
                           true, bits, kind);
}

const char* jpegKind(int imageType) { return imageType == IMAGE_JPEG ? "JPEG" : "TIFF JPEG"; }

// Pixels per inch of a record; a resolution of 0 takes the object's units
// per inch so that no size divides by zero.
// Tiles of a replicated container drawn one by one at most: a picture
// far smaller than its area ends the page by number rather than without end.
constexpr double maxContainerTiles = 65536;

float resolutionOf(int32_t resolution, float units) { return resolution > 0 ? static_cast<float>(resolution) : units; }

// The library's arguments beyond position and size, filled by a path.
struct Placement {
    int components = 1;
    int bits = 1;
    int flags = PLACE_SAVE_RESTORE;
    int kind = DATA_JPEG;
    int compression = COMPRESS_LIBRARY_CHOICE;
    int colorKey[2][3] = {{-1, -1, -2}, {-1, -1, 0}};
    int64_t colorKeyIndex = -1;
    std::unique_ptr<unsigned char[]> tableEntries;
    _zpdf_color_table table{};
    bool hasTable = false;
    char decodeParms[1024] = {0};
};

// An object's colour table as RGB entries (objects keep blue first).
void takeColorTable(const unsigned char* in, int count, Placement& p)
{
    if (in == nullptr || count < 1)
        return;
    p.tableEntries.reset(new unsigned char[static_cast<size_t>(count) * 4]);
    for (int i = 0; i < count; ++i) {
        p.tableEntries[i * 4] = in[i * 4 + 2];
        p.tableEntries[i * 4 + 1] = in[i * 4 + 1];
        p.tableEntries[i * 4 + 2] = in[i * 4];
        p.tableEntries[i * 4 + 3] = in[i * 4 + 3];
    }
    p.table.entries = p.tableEntries.get();
    p.table.type = 2;
    p.table.count = count;
    p.hasTable = true;
}

// Each entry of a placement's table as its grey, weighed as the image
// library greys a picture.
void greyColorTable(Placement& p)
{
    if (!p.hasTable || p.table.entries == nullptr)
        return;
    for (int i = 0; i < p.table.count; ++i) {
        unsigned char* e = &p.tableEntries[static_cast<size_t>(i) * 4];
        unsigned char y = 0;
        zorImgUtils::rgb2gs(e[0], e[1], e[2], &y);
        e[0] = e[1] = e[2] = y;
    }
}

// A binary transparent colour becomes a colour key: index and the colour's
// own range. Alpha gives neither. Images and script containers alike.
template <class T> void takeTransparency(T* object, Placement& p)
{
    if (!object->isTransparent() || object->getTransparencyType() != zorImageObject::TRANSPARENCY_BINARY)
        return;
    const long color = object->getTransparentColor();
    const int rgb[3] = {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                        static_cast<int>(color & 0xFF)};
    for (int i = 0; i < 3; ++i)
        p.colorKey[0][i] = p.colorKey[1][i] = rgb[i];
    p.colorKeyIndex = object->getTransparentIndex();
}

// The predictor of the data rides on the colour table record (made now
// with no entries when there is none).
void takePredictor(const _zorImgInfo* info, Placement& p)
{
    if (info->Predictor <= 1)
        return;
    if (!p.hasTable) {
        p.table = _zpdf_color_table{};
        p.hasTable = true;
    }
    p.table.predictor = info->Predictor;
}

// Uncompressed 1-bit input goes in as Flate with "ENC_FLATE".
// A picture placed with its colour table is an indexed image whose samples
// pick the table's entries as the picture's own samples do. Fax-coded rows
// decode white runs to 1 where the picture's samples hold 0 for them, so
// they take the inverted decode; other data decode to the samples as they
// are.
void keySamplesToTable(const _zorImgInfo* info, Placement& p)
{
    p.flags &= ~(PLACE_STENCIL | PLACE_INVERT);
    if (info->Compression == 1 || info->Compression == 2 || info->Compression == 3)
        p.flags |= PLACE_INVERT;
}

void takeFlateChoice(zorIni* ini, const _zorImgInfo* input, Placement& p)
{
    if (ini != nullptr && ini->isCustomer("ENC_FLATE") && input != nullptr && input->Compression == 0 &&
        input->BitsPerPixel == 1) {
        p.compression = COMPRESS_FLATE;
        p.flags |= PLACE_INVERT;
    }
}

// Samples decoded from a lossless picture (PNG, GIF, BMP, TIFF) stay
// lossless: Flate, where the library's own choice would take JPEG for 8-bit
// samples. Bilevel samples keep the library's fax coding.
void keepLossless(const _zorImgInfo* input, Placement& p)
{
    if (p.kind != DATA_RAW || p.bits * p.components <= 1 || p.compression != COMPRESS_LIBRARY_CHOICE)
        return;
    if (input != nullptr && (input->Compression == 9 || input->Compression == 10))
        return;
    p.compression = COMPRESS_FLATE;
}

// "<</Predictor 2 /Columns 8>>" from the decode parameters present, in the
// given order; empty when none is.
void buildDecodeParms(_zorImgInfo* info, bool earlyChange, char (&out)[1024])
{
    static const struct {
        ZORIMG_PARAM id;
        const char* key;
    } keys[] = {{ZORIMG_PARAM_PREDICTOR, "Predictor"},
                {ZORIMG_PARAM_COLUMNS, "Columns"},
                {ZORIMG_PARAM_COLORS, "Colors"},
                {ZORIMG_PARAM_BITS_PER_COMPONENT, "BitsPerComponent"},
                {ZORIMG_PARAM_EARLY_CHANGE, "EarlyChange"}};
    out[0] = 0;
    size_t used = 0;
    for (const auto& k : keys) {
        if (k.id == ZORIMG_PARAM_EARLY_CHANGE && !earlyChange)
            continue;
        zorImgParamValue* value = info->getDecodeParm(k.id);
        if (value == nullptr)
            continue;
        int n = std::snprintf(out + used, sizeof(out) - used, "%s/%s %d", used == 0 ? "<<" : " ", k.key,
                              static_cast<int>(value->IntValue));
        if (n > 0)
            used += static_cast<size_t>(n);
        if (used >= sizeof(out) - 3)
            break;
    }
    if (used > 0)
        std::snprintf(out + used, sizeof(out) - used, ">>");
}

// Components, bits, data kind, flags and decode parameters of data the
// PDF takes as it stands. Image objects (passThrough) also take old JPEG,
// Deflate and Adobe Deflate, and write LZW's decode parameters; containers
// raise E018 for those.
void describeData(Placement& p, _zorImgInfo* info, bool color, int imageType, bool passThrough)
{
    const int b = info->BitsPerPixel;
    const int samples = info->SamplesPerPixel > 0 ? info->SamplesPerPixel : 1;
    const bool blackIsZero = info->Photometric == PHOTOMETRIC_BLACK_IS_ZERO;
    const int stencil = PLACE_SAVE_RESTORE | PLACE_STENCIL | (blackIsZero ? PLACE_INVERT : 0);
    p.components = samples;
    p.bits = b / samples;
    const int compression = static_cast<int>(info->Compression);
    switch (compression) {
    case 0:
        // White-is-zero samples stay an image; black-is-zero ones paint as a
        // stencil in the fill colour.
        p.kind = DATA_RAW;
        if (b == 1 && blackIsZero)
            p.flags = 7;
        return;
    case 1:
    case 2:
    case 3:
        p.kind = compression == 1 ? DATA_G3_1D : compression == 2 ? DATA_G3_2D : DATA_G4;
        p.flags = stencil;
        return;
    case 11:
        p.kind = DATA_LZW;
        if (b == 1 && blackIsZero)
            p.flags = passThrough ? 3 : 7;
        if (passThrough)
            buildDecodeParms(info, true, p.decodeParms);
        return;
    default:
        break;
    }
    if (compression == 9 || (passThrough && compression == 10)) {
        if (!isJpegDepth(b))
            unsupportedDepth(b, jpegKind(imageType));
        p.kind = DATA_JPEG;
        p.bits = 8;
        p.components = color ? (b == 32 ? 4 : 3) : 1;
        // The frame's own four components decide: JPEG data placed as it
        // stands keeps them whatever the Color setting, and Adobe's
        // inverted ink needs the inverted decode.
        if (b == 32 && blackIsZero)
            p.flags |= PLACE_INVERT;
    } else if (passThrough && compression == 28) {
        p.kind = DATA_FLATE;
        p.flags = b == 1 && blackIsZero ? 7 : 3;
    } else if (passThrough && compression == 29) {
        p.kind = DATA_FLATE;
        if (b == 1 && info->Photometric == PHOTOMETRIC_WHITE_IS_ZERO)
            p.flags = PLACE_SAVE_RESTORE | PLACE_INVERT;
        buildDecodeParms(info, false, p.decodeParms);
    } else {
        unsupportedCompression(compression, imageType);
    }
}


// Plain samples of the processor's decoded bitmap, whose colour table the
// object takes when it has none of its own (a palette or a white-is-zero
// grey ramp drawn without it comes out wrong).
void takeDecodedSamples(zorImgProcessor& processor, zorImageObject* image, zorImageConversion::Output& out,
                        bool replaceTable)
{
    _zorImgDIB* dib = processor.getDIBData();
    if (dib == nullptr || dib->Header == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, "");
    _zorImgInfo description = out.info;
    out = zorImageConversion::samplesOf(dib, &description);
    const long entries = (dib->Bits - reinterpret_cast<unsigned char*>(dib->ColorTable)) / 4;
    if (entries > 0 && (replaceTable || image->getColorTable() == nullptr))
        image->setColorTable(reinterpret_cast<const unsigned char*>(dib->ColorTable), static_cast<int>(entries));
}

void encodeInto(zorImgProcessor& processor, _zorImgDIB* dib, ZORIMG_ENCODETYPE type, zorImageConversion::Output& out)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    if (dib != nullptr)
        processor.encode(&data, &length, dib, type);
    else
        processor.encode(&data, &length, type);
    out.data.reset(data);
    out.length = data != nullptr ? length : 0;
}

// JPEG at the run's quality, RGB with Color on, grey without.
void encodeJpeg(zorImgProcessor& processor, _zorImgDIB* dib, int quality, bool rgb, zorImageConversion::Output& out)
{
    processor.setParameter(ZORIMG_PARAM_JPEG_QUALITY, quality);
    processor.setParameter(ZORIMG_PARAM_COLOR_SPACE, rgb ? 1 : 0);
    encodeInto(processor, dib, ZORIMG_ENCODETYPE_JPEG, out);
    out.info.Type = static_cast<ZORIMG_IMGTYPE>(IMAGE_JPEG);
    out.info.Compression = ZORIMG_COMPRESSION_JPEG;
    out.info.BitsPerPixel = rgb ? 24 : 8;
    out.info.BitsPerSample = 8;
    out.info.SamplesPerPixel = rgb ? 3 : 1;
}

void encodeG4(zorImgProcessor& processor, zorImageConversion::Output& out)
{
    encodeInto(processor, nullptr, ZORIMG_ENCODETYPE_CCITT_G4, out);
    out.info.Type = static_cast<ZORIMG_IMGTYPE>(IMAGE_G4_DATA);
    out.info.Compression = ZORIMG_COMPRESSION_G4;
}

// The one conversion of an image the PDF cannot take as read, chosen by its
// compression, depth, photometric interpretation and the Color setting. The
// output goes to the object, which keeps it for every later placement.
void convertForPDF(zorImageObject* image, zorIni* ini)
{
    const bool color = ini != nullptr && ini->isColor();
    const bool userQuality = ini != nullptr && !ini->isDefault(USER_JPEG_QUALITY);
    const int quality = ini != nullptr ? ini->getJPEGQuality() : 50;
    const int imageType = image->getImageType();
    std::unique_ptr<zorImgProcessor> processor;
    zorImageConversion::Output out;
    try {
        if (imageType == IMAGE_DIB)
            processor.reset(new zorImgProcessor(image->getImageBuffer(), (unsigned long)image->getImageDataLength()));
        else
            processor.reset(new zorImgProcessor(image->getIPImgInfo(), image->getImageBuffer(),
                                                (unsigned long)image->getImageDataLength(),
                                                reinterpret_cast<_zorRGBQuad*>(image->getColorTable())));
        if (processor->getInfo() == nullptr)
            throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                      zorImgException::ZORIMG_SEVERITY_ERROR, true, "");
        out.info = *processor->getInfo();
        const int b = out.info.BitsPerPixel;
        const int p = out.info.Photometric;
        const int c = static_cast<int>(out.info.Compression);
        // Samples of 24 bits and more are colour whatever the record says.
        const bool colourData = p == 2 || p == 3 || p == 5 || b >= 24;
        const bool deep = b == 4 || b == 8 || b == 24 || b == 32;
        // A page's inks are encoded as the red, green and blue they print
        // as: the JPEG library makes neither grey nor colour of four
        // samples.
        std::unique_ptr<_zorImgDIB> inks;
        const _zorImgInfo* asRead = image->getCompressedData() != nullptr ? image->getCompressedDataInfo() : nullptr;
        const bool jpegSource = c == 9 || c == 10 || (asRead != nullptr && (asRead->Compression == 9 ||
                                                                            asRead->Compression == 10));
        if (image->isPageCMYK() && b == 32) {
            _zorImgDIB* inked = processor->getDIBData();
            if (inked != nullptr && inked->Header != nullptr && inked->Header->biBitCount == 32)
                inks.reset(zorImageConversion::rgbOfCMYK(inked, image->hasInvertedInks(), true));
        }
        if (c == 9 || c == 10) {
            if (!isJpegDepth(b))
                unsupportedDepth(b, jpegKind(imageType));
            if (!color || userQuality) {
                // Ink is encoded again as the red, green and blue it
                // prints as (the JPEG library turns no CMYK into either).
                std::unique_ptr<_zorImgDIB> rgb;
                if (zorImageConversion::isCMYK(&out.info)) {
                    _zorImgDIB* inked = processor->getDIBData();
                    if (inked != nullptr && inked->Header != nullptr && inked->Header->biBitCount == 32)
                        rgb.reset(zorImageConversion::rgbOfCMYK(inked, zorImageConversion::isInvertedCMYK(&out.info)));
                }
                encodeJpeg(*processor, rgb.get(), quality, color, out);
            }
        } else if (c == 0 || c == 11 || c == 12 || (c >= 20 && c <= 36)) {
            const bool tiffOther = c >= 20;
            if (b == 1) {
                if (!tiffOther)
                    processor->setParameter(ZORIMG_PARAM_PHOTOMETRIC, p);
                encodeG4(*processor, out);
            } else if (color && (b == 4 || b == 8)) {
                takeDecodedSamples(*processor, image, out, tiffOther);
                if (!tiffOther)
                    out.info.Type = ZORIMG_IMGTYPE_RAW;
            } else if (inks && !jpegSource) {
                // A page's inks read from samples stay samples: their red,
                // green and blue (or greys) as plain samples, which the
                // placement keeps lossless, as the page's other pictures;
                // inks read from JPEG data go on as JPEG.
                std::unique_ptr<_zorImgDIB> grey;
                if (!color)
                    grey.reset(processor->convertToGrayscale(inks.get(), nullptr));
                _zorImgDIB* shown = color ? inks.get() : grey.get();
                if (shown == nullptr || shown->Header == nullptr)
                    throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                              zorImgException::ZORIMG_SEVERITY_ERROR, true, "");
                _zorImgInfo description = out.info;
                description.Photometric = color ? 2 : 1;
                out = zorImageConversion::samplesOf(shown, &description);
                out.info.Type = ZORIMG_IMGTYPE_RAW;
            } else if (color && (b == 24 || b == 32)) {
                encodeJpeg(*processor, inks.get(), quality, true, out);
            } else if (color && b == 48 && c == 0) {
                // No dithering: the 16-bit samples are cut to 8.
                std::unique_ptr<_zorImgDIB> reduced(processor->bitDemote(24, 0));
                if (reduced != nullptr)
                    encodeJpeg(*processor, reduced.get(), quality, true, out);
            } else if (!color && colourData && deep) {
                encodeJpeg(*processor, inks.get(), quality, false, out);
            } else if (!color && (p == 0 || p == 1)) {
                takeDecodedSamples(*processor, image, out, tiffOther);
                out.info.Type = static_cast<ZORIMG_IMGTYPE>(tiffOther ? IMAGE_DIB : ZORIMG_IMGTYPE_RAW);
            }
        } else if (c != 1 && c != 2 && c != 3) {
            unsupportedCompression(c, imageType);
        }
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
    // What the table leaves without data cannot be placed: say so rather
    // than draw nothing.
    if (out.data == nullptr || out.length == 0)
        unsupportedDepth(out.info.BitsPerPixel,
                         zorImgProcessor::getCompressionName(static_cast<ZORIMG_COMPRESSION>(out.info.Compression)));
    image->setOPImgInfo(&out.info);
    image->setOPImageBuffer(out.data.get(), out.length);
}

// A container's output data placed from the file that keeps it or from
// memory, with the placement's colour key; the library's return code.
long placeContainerData(_zpdf_doc* doc, zorContainerObject* container, const _zorImgInfo* info,
                        const unsigned char* data, uint64_t length, const float box[5], Placement& p)
{
    _zpdf_color_table* table = p.hasTable ? &p.table : nullptr;
    if (container->isDataSavedToDisk())
        return zpdf_placeImageFile(doc, container->getFileName()->getValue(), info->Width, info->Height,
                                   p.components, p.bits, box[0], box[1], box[4], box[2], box[3], p.flags, table,
                                   p.kind, p.compression, p.colorKey, p.colorKeyIndex);
    const char* name = container->getUniqueImgName() != nullptr ? container->getUniqueImgName() : container->getName();
    return zpdf_placeImageData(doc, name, data, static_cast<int64_t>(length), info->Width, info->Height, box[0],
                               box[1], box[4], box[2], box[3], p.components, p.bits, p.flags, table, p.kind,
                               p.compression, nullptr, p.colorKey, p.colorKeyIndex, nullptr);
}

} // namespace

// ---- Image objects ---------------------------------------------------------

namespace {
// The clip of a trimmed mapping held while one image is drawn: the state
// is restored on every way out, a thrown error too.
class TrimmedAreaClip
{
public:
    TrimmedAreaClip(zorPDFVisitor& engine, zorGraphicObject* object)
        : doc(engine.clipToObjectArea(object) ? engine.getPDFDoc() : nullptr)
    {
    }
    ~TrimmedAreaClip()
    {
        if (doc != nullptr)
            zpdf_grestore(doc);
    }
    TrimmedAreaClip(const TrimmedAreaClip&) = delete;
    TrimmedAreaClip& operator=(const TrimmedAreaClip&) = delete;

private:
    _zpdf_doc* doc;
};
} // namespace

void zorPDFVisitor::writeImageObject(zorImageObject* image)
{
    // Removed and suppressed images are not drawn, also where an include
    // of a resource reaches them rather than the page's own list.
    if (isPresentable(image) < 1)
        return;
    markContent(image, MARK_EACH);
    image->setRotation(image->getIAxisRot(), 0);
    const int type = image->getImageType();
    if (type != IMAGE_JPEG && type != IMAGE_TIFF && type != IMAGE_DIB) {
        // IOCA, GOCA and IM raster images have their own displays, which
        // start from the object's translated position.
        if (type != zorImageObject::IMG_IOCA && type != zorImageObject::IMG_GOCA && image->getCellList() == nullptr)
            return;
        setZPDFColor(image);
        TrimmedAreaClip clip(*this, image);
        startAtObject(image);
        zorIni* ini = getSettings();
        if (type == zorImageObject::IMG_IOCA)
            displayIOCAImage(image);
        else if (type == zorImageObject::IMG_GOCA)
            displayRasterImage2(image);
        else if ((ini != nullptr && ini->isCustomer("CELLS")) || image->isSimpleImage())
            displayRasterImage(image);
        else
            displayRasterImage2(image);
        image->setInAbsPosition(false);
        return;
    }
    if (type != IMAGE_DIB) {
        setZPDFColor(image);
    } else {
        // A 1-bit bitmap paints in its foreground colour.
        _zorImgInfo* info = image->getIPImgInfo();
        const bool shown = pdfDoc != nullptr && pdfDoc->pdfaEnabled;
        if (info != nullptr && info->BitsPerPixel == 1)
            setZPDFColor(shown ? image->getShownColorSpace() : image->getFGColorSpace(),
                         static_cast<unsigned long>(shown ? image->getShownColor() : image->getForeColor()), 1, 0,
                         0);
        else
            setZPDFColor(image);
    }
    TrimmedAreaClip clip(*this, image);
    placeImage(image);
    image->setInAbsPosition(false);
}

// ---- Position and size -----------------------------------------------------

bool zorPDFVisitor::findImagePosAndSize(zorGraphicObject* object, float* x, float* y, float* width, float* height,
                                        int64_t column, int64_t row)
{
    if (object == nullptr)
        return false;
    _zorImgInfo* out = nullptr;
    _zorImgInfo* trimmed = nullptr;
    tagSIZE area{0, 0};
    tagSIZE trimSize{0, 0};
    float ox = 0, oy = 0;
    unsigned char mapping = 0;
    if (object->getType() == GOT_IMAGE) {
        auto* image = static_cast<zorImageObject*>(object);
        out = image->getOPImgInfo() != nullptr ? image->getOPImgInfo() : image->getIPImgInfo();
        trimmed = image->getTrimImgInfo();
        area = image->getFullImageSize();
        ox = image->getXocaOset();
        oy = image->getYocaOset();
        mapping = image->getMappingOption();
        // An image trims by its own trimmed record when it has one.
        if (trimmed != nullptr)
            trimSize = tagSIZE{1, 1};
    } else if (object->getType() == GOT_OBJECTCONTAINER) {
        auto* box = static_cast<zorContainerObject*>(object);
        out = box->getOPImgInfo() != nullptr ? box->getOPImgInfo() : box->getIPImgInfo();
        trimmed = box->getTrimImgInfo();
        area = box->getSize();
        // The content origin X'FFFF' names none.
        const auto origin = [](unsigned short o) { return o == 0xFFFF ? 0.0f : static_cast<float>(o); };
        ox = box->isSFObject() ? 0.0f : origin(box->getXOriginOfObjectContent());
        oy = box->isSFObject() ? 0.0f : origin(box->getYOriginOfObjectContent());
        // A script's picture fills the box the script gives it.
        mapping = box->isSFObject() ? 0x60 : box->getMappingOption();
        trimSize = box->getTrimSize();
    } else {
        return false;
    }
    zorCoordinateSystem* cs = getCoordinateSystem();
    // Device units of the page: the page's plot domain when the coordinate
    // system carries no resolution.
    const float R = cs->getResolution() > 0 ? cs->getResolution() : static_cast<float>(pageResolution);
    const float U = object->getUnitsPerInch() > 0 ? object->getUnitsPerInch() : R;
    const float Ux = object->getXUnitsPerInch() > 0 ? object->getXUnitsPerInch() : U;
    const float Uy = object->getYUnitsPerInch() > 0 ? object->getYUnitsPerInch() : Ux;
    const float S = U > 0 ? R / U : 1.0f;
    // Device units per X and per Y unit: S for objects of square units.
    const float Sx = Ux > 0 ? R / Ux : S;
    const float Sy = Uy > 0 ? R / Uy : Sx;
    const float Wo = static_cast<float>(area.cx);
    const float Ho = static_cast<float>(area.cy);
    const unsigned short I = object->getIAxisRot();
    object->setRotation(I, 0);
    const bool trimming = mapping == 0x10 && (trimSize.cx != 0 || trimSize.cy != 0);
    if (trimming && trimmed == nullptr)
        return false;

    float wp = 0, hp = 0, Wd = 0, Hd = 0, cx = 0, cy = 0;
    bool clips = mapping == 0x50;
    if (mapping == 0x50 && out != nullptr && column < 0) {
        // Replicated tiles are laid by their display from the area's
        // corner: the box is the area, each tile its own size.
        const float xr = resolutionOf(out->XResolution, U);
        const float yr = resolutionOf(out->YResolution, xr);
        wp = 72.0f * out->Width / xr;
        hp = 72.0f * out->Height / yr;
        Wd = Wo * S;
        Hd = Ho * S;
    } else {
        // The picture's own size in area units: widths in X units and
        // heights in Y units (a fax of 204 by 98 pels per inch keeps its
        // shape); a picture trimmed ahead is its trimmed part.
        _zorImgInfo* own = trimming ? trimmed : out;
        double ownX = Wo, ownY = Ho;
        if (own != nullptr) {
            const float xr = resolutionOf(own->XResolution, U);
            const float yr = resolutionOf(own->YResolution, xr);
            ownX = static_cast<double>(own->Width) * Ux / xr;
            ownY = static_cast<double>(own->Height) * Uy / yr;
        }
        const unsigned char rule = own != nullptr ? mapping : static_cast<unsigned char>(zorPicturePlacement::SCALE_TO_FILL);
        const zorPicturePlacement placed(rule, Wo, Ho, ownX, ownY, ox, oy);
        const zorPicturePlacement::Box b =
            column >= 0 ? placed.tile(column, std::max<int64_t>(row, 0)) : placed.picture();
        wp = static_cast<float>(72.0 * b.width / Ux);
        hp = static_cast<float>(72.0 * b.height / Uy);
        Wd = static_cast<float>(b.width * Sx);
        Hd = static_cast<float>(b.height * Sy);
        cx = static_cast<float>(b.x * Sx);
        cy = static_cast<float>(b.y * Sy);
        clips = placed.clipsToArea();
    }

    const _zorFloatPoint p0 = startAtObject(object);

    const _zorFloatPoint corner = imageAreaCorner(I, cx, cy, 0, 0, Wd, Hd);
    // What of the picture shows, along the area's axes from its origin as
    // the corner above was walked: against the page's edge.
    const auto pointAt = [&](float u, float v) {
        cs->setNativePos(p0);
        switch (I) {
        case 90: cs->incrementBValue(u), cs->incrementIValue(-v); break;
        case 180: cs->incrementIValue(-u), cs->incrementBValue(-v); break;
        case 270: cs->incrementBValue(-u), cs->incrementIValue(v); break;
        default: cs->incrementIValue(u), cs->incrementBValue(v); break;
        }
        return cs->getNativePos();
    };
    float u0 = cx, v0 = cy, u1 = cx + Wd, v1 = cy + Hd;
    if (clips) {
        u0 = std::max(u0, 0.0f), v0 = std::max(v0, 0.0f);
        u1 = std::min(u1, Wo * Sx), v1 = std::min(v1, Ho * Sy);
    }
    if (u1 > u0 && v1 > v0)
        notePictureBox(object, pointAt(u0, v0), pointAt(u1, v1));
    cs->setNativePos(p0);
    *x = corner.x;
    *y = corner.y;
    *width = wp;
    *height = hp;
    return true;
}

bool zorPDFVisitor::clipToObjectArea(zorGraphicObject* object)
{
    if (object == nullptr || pdfDoc == nullptr)
        return false;
    float areaWidth = 0, areaHeight = 0;
    unsigned char mapping = 0;
    if (object->getType() == GOT_IMAGE) {
        auto* image = static_cast<zorImageObject*>(object);
        areaWidth = static_cast<float>(image->getFullImageSize().cx);
        areaHeight = static_cast<float>(image->getFullImageSize().cy);
        mapping = image->getMappingOption();
    } else if (object->getType() == GOT_OBJECTCONTAINER) {
        auto* box = static_cast<zorContainerObject*>(object);
        areaWidth = static_cast<float>(box->getSize().cx);
        areaHeight = static_cast<float>(box->getSize().cy);
        mapping = box->getMappingOption();
    } else if (object->getType() == GOT_GOCA) {
        // A drawing's bracket: its figures follow until the other bracket.
        auto* drawing = static_cast<zorGOCAObject*>(object);
        if (!drawing->clipsToArea())
            return false;
        areaWidth = drawing->getAreaWidth();
        areaHeight = drawing->getAreaHeight();
        mapping = drawing->getMappingOption();
    } else {
        return false;
    }
    // Position and trim, centre and trim, replicate and trim: the image
    // keeps its own size and only the part inside its object area is shown.
    if (!zorPicturePlacement(mapping, areaWidth, areaHeight, 0, 0).clipsToArea() || !(areaWidth > 0) ||
        !(areaHeight > 0))
        return false;
    zorCoordinateSystem* cs = getCoordinateSystem();
    const float R = cs->getResolution() > 0 ? cs->getResolution() : static_cast<float>(pageResolution);
    const float U = object->getUnitsPerInch() > 0 ? object->getUnitsPerInch() : R;
    const float Ux = object->getXUnitsPerInch() > 0 ? object->getXUnitsPerInch() : U;
    const float Uy = object->getYUnitsPerInch() > 0 ? object->getYUnitsPerInch() : Ux;
    if (Ux <= 0 || Uy <= 0)
        return false;
    const float Wd = areaWidth * R / Ux, Hd = areaHeight * R / Uy;
    const _zorFloatPoint before = cs->getNativePos();
    const unsigned short I = object->getIAxisRot() % 360;
    // The area's origin on the page, the page offset included.
    startAtObject(object);
    const _zorFloatPoint origin = cs->getNativePos();
    // The far corner of the area as its axes turn with I: the I axis along
    // the page's across, down, back or up.
    switch (I) {
    case 90:
        cs->incrementBValue(Wd);
        cs->incrementIValue(-Hd);
        break;
    case 180:
        cs->incrementIValue(-Wd);
        cs->incrementBValue(-Hd);
        break;
    case 270:
        cs->incrementBValue(-Wd);
        cs->incrementIValue(Hd);
        break;
    default:
        cs->incrementIValue(Wd);
        cs->incrementBValue(Hd);
        break;
    }
    const _zorFloatPoint far = cs->getNativePos();
    cs->setNativePos(before);
    const float x0 = std::min(origin.x, far.x), y0 = std::min(origin.y, far.y);
    const float w = std::max(origin.x, far.x) - x0, h = std::max(origin.y, far.y) - y0;
    if (figureBoxOpen) {
        // A figure's box ends where its area's clip does.
        const float a = x_Domain2Points(pdfDoc, x0), b = y_Domain2Points(pdfDoc, y0);
        const float c = x_Domain2Points(pdfDoc, x0 + w), d = y_Domain2Points(pdfDoc, y0 + h);
        figureClip[0] = std::min(a, c);
        figureClip[1] = std::min(b, d);
        figureClip[2] = std::max(a, c);
        figureClip[3] = std::max(b, d);
        figureClipSet = true;
    }
    zpdf_gsave(pdfDoc);
    zpdf_newpath(pdfDoc);
    zpdf_rect(pdfDoc, x0, y0, w, h);
    zpdf_clip(pdfDoc);
    zpdf_newpath(pdfDoc);
    return true;
}

// ---- Pass-through test and data kinds ---------------------------------------

bool zorPDFVisitor::isProcessable(_zorImgInfo* info) { return isProcessable(info, IMAGE_TIFF); }

bool zorPDFVisitor::isProcessable(_zorImgInfo* info, int imageType)
{
    if (info == nullptr)
        return false;
    zorIni* ini = getSettings();
    const bool color = ini != nullptr && ini->isColor();
    const int bits = info->BitsPerPixel;
    switch (static_cast<int>(info->Compression)) {
    case 0:
        return ini != nullptr && ini->isCustomer("ENC_FLATE") && bits == 1;
    case 1:
    case 2:
    case 3:
        return true;
    case 9:
    case 10:
        if (!isJpegDepth(bits))
            unsupportedDepth(bits, jpegKind(imageType));
        return color && ini->isDefault(USER_JPEG_QUALITY);
    case 11:
        return info->StripCount <= 1 && color;
    case 29:
        if (bits != 1 && !isJpegDepth(bits))
            unsupportedDepth(bits, "Adobe Flate");
        return true;
    case 12:
        return false;
    default:
        if ((info->Compression >= 20 && info->Compression <= 28) ||
            (info->Compression >= 30 && info->Compression <= 36))
            return false;
        unsupportedCompression(info->Compression, imageType);
    }
}

int zorPDFVisitor::getZPDFImgTypeAndFlags(_zorImgInfo* info, int* kind, int* flags, int imageType)
{
    zorIni* ini = getSettings();
    const int b = info->BitsPerPixel;
    const bool blackIsZero = info->Photometric == PHOTOMETRIC_BLACK_IS_ZERO;
    const int stencil = PLACE_SAVE_RESTORE | PLACE_STENCIL | (blackIsZero ? PLACE_INVERT : 0);
    *flags = PLACE_SAVE_RESTORE;
    switch (static_cast<int>(info->Compression)) {
    case 0:
        *kind = DATA_RAW;
        if (b == 1)
            *flags = ini != nullptr && ini->isCustomer("ENC_FLATE") ? 7 : 3;
        if (blackIsZero)
            *flags |= PLACE_INVERT;
        break;
    case 1:
        *kind = DATA_G3_1D;
        *flags = stencil;
        break;
    case 2:
        *kind = DATA_G3_2D;
        *flags = stencil;
        break;
    case 3:
        *kind = DATA_G4;
        *flags = stencil;
        break;
    case 9:
        *kind = DATA_JPEG;
        break;
    case 11:
        *kind = DATA_LZW;
        *flags = b == 1 && blackIsZero ? 7 : PLACE_SAVE_RESTORE;
        break;
    case 28:
        *kind = DATA_FLATE;
        *flags = b == 1 && blackIsZero ? 7 : 3;
        break;
    default:
        unsupportedCompression(info->Compression, imageType);
    }
    return *kind;
}

// ---- Placement -------------------------------------------------------------

namespace {

// E090 naming the image whose threshold failed.
[[noreturn]] void thresholdFailed(zorImageObject* image)
{
    char text[512];
    std::snprintf(text, sizeof text, "Could not apply threshold on %s image",
                  image->getImgName() != nullptr ? image->getImgName() : "(NoName)");
    throw new zorException(__FILE__, __LINE__, zorException::IMAGE_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                           text);
}

} // namespace

// The thresholded bitmap of a packed DIB image in place of its input data,
// for one placement; the destructor gives the object its own data back.
class zorPDFVisitor::ThresholdedInput {
public:
    explicit ThresholdedInput(zorImageObject* image) : image(image) {}
    ~ThresholdedInput()
    {
        if (!active)
            return;
        image->setImageBuffer(saved.data(), saved.size());
        image->setIPImgInfo(&savedInfo);
    }
    ThresholdedInput(const ThresholdedInput&) = delete;
    ThresholdedInput& operator=(const ThresholdedInput&) = delete;

    // The header and colour table are read from the input: their sizes are
    // checked against the data before anything is read through them.
    void apply(zorVisitor* visitor)
    {
        const unsigned char* data = image->getImageBuffer();
        const uint64_t length = image->getImageDataLength();
        if (data == nullptr || length < sizeof(tagBITMAPINFOHEADER))
            thresholdFailed(image);
        tagBITMAPINFOHEADER header;
        std::memcpy(&header, data, sizeof header);
        const uint64_t tableBytes = 4ull * static_cast<uint64_t>(zorImgDIBUtils::getDIBNumColors(header.biBitCount));
        const int64_t width = header.biWidth;
        const int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
        // Rows are padded to whole bytes only.
        const uint64_t rowBytes = (static_cast<uint64_t>(width > 0 ? width : 0) * header.biBitCount + 7) / 8;
        if (header.biSize < sizeof header || header.biBitCount < 1 || header.biBitCount > 32 || width <= 0 ||
            height <= 0 || header.biSize + tableBytes > length ||
            rowBytes * static_cast<uint64_t>(height) > length - header.biSize - tableBytes)
            thresholdFailed(image);
        _zorImgDIB bitmap;
        bitmap.Buffer = new unsigned char[length];
        std::memcpy(bitmap.Buffer, data, length);
        bitmap.Header = reinterpret_cast<tagBITMAPINFOHEADER*>(bitmap.Buffer);
        bitmap.ColorTable = reinterpret_cast<_zorRGBQuad*>(bitmap.Buffer + header.biSize);
        bitmap.Bits = bitmap.Buffer + header.biSize + tableBytes;
        std::unique_ptr<_zorImgDIB> result(visitor->thresholdPageBitmap(&bitmap));
        if (!result || result->Buffer == nullptr)
            thresholdFailed(image);
        const unsigned long packed = zorImgDIBUtils::getDIBDataLength(result.get());
        zorImgProcessor processor(result->Buffer, packed);
        _zorImgInfo* info = processor.getInfo();
        if (info == nullptr)
            thresholdFailed(image);
        saved.assign(data, data + length);
        savedInfo = *image->getIPImgInfo();
        active = true;
        image->setImageBuffer(result->Buffer, packed);
        image->setIPImgInfo(info);
    }

private:
    zorImageObject* image;
    std::vector<unsigned char> saved;
    _zorImgInfo savedInfo;
    bool active = false;
};

void zorPDFVisitor::placeImage(zorGraphicObject* object)
{
    if (object == nullptr || object->getType() != GOT_IMAGE)
        return;
    auto* image = static_cast<zorImageObject*>(object);
    if (image->getImageBuffer() == nullptr || image->getImageDataLength() < 1)
        throw new zorException(__FILE__, __LINE__, zorException::EMPTY_IMAGE_BUFFER, zorException::SEVERITY_ERROR,
                               true);
    zorCoordinateSystem* cs = getCoordinateSystem();
    const _zorFloatPoint p0 = cs->getNativePos();
    zorIni* ini = getSettings();
    // Inks go in as they are only where the file may hold them: an
    // archival file's output intent is RGB, and its pictures are too.
    const bool archival = ini != nullptr && ini->getOutputFormat() == zorIni::OUT_PDFA;
    // A page's inks are encoded again as the red, green and blue they print
    // as, or their greys, where the file may hold no inks or the page shows
    // no colour; whatever data they were read from (JPEG too).
    const bool inksConverted = (archival || ini == nullptr || !ini->isColor());
    // A bitmap whose compressed data as read can go into the PDF passes
    // that data, unless the page thresholds a deep image.
    if (image->getImageType() == IMAGE_DIB && !(inksConverted && image->isPageCMYK()) &&
        image->getCompressedData() != nullptr &&
        image->getCompressedDataLen() > 0 && image->getCompressedDataInfo() != nullptr) {
        _zorImgInfo* compressed = image->getCompressedDataInfo();
        const bool threshold = getCurrentPage() != nullptr && getCurrentPage()->getThreshold();
        const int bits = compressed->BitsPerPixel;
        // The pass-through depths (1 bit, which no option changes) are
        // made for fax and bitmap data; JPEG data goes in as it is
        // whenever the PDF takes it (colour, no JPEGQuality of the user)
        // and ImagePassThrough is unset or "all" (its list has no name
        // for JPEG). Flate data of a picture's own samples goes in as it is
        // likewise, where the page shows those samples (colour, or one
        // sample a pel): decoding and encoding them again gives the same
        // pels at the cost of further whole copies of the picture.
        _zorImgInfo asListed = *compressed;
        _ImagePassThrough* depths = ini != nullptr ? ini->getImagePassThrough() : nullptr;
        const bool color = ini != nullptr && ini->isColor();
        const bool ownSamples = compressed->Compression == ZORIMG_COMPRESSION_ADOBE_DEFLATE &&
                                (color || bits <= 8) && !(archival && bits == 32);
        if ((compressed->Compression == 9 || compressed->Compression == 10 || ownSamples) && depths != nullptr &&
            depths->count > 0)
            asListed.BitsPerPixel = depths->depths[0];
        if (isProcessable(compressed, IMAGE_DIB) && (bits == 1 || !threshold || !isJpegDepth(bits)) &&
            isImagePassable(&asListed)) {
            placeImageData(image, image->getCompressedData(), image->getCompressedDataLen(), compressed,
                           "placePassThroughImage()->zpdf_placeImageData()");
            cs->setNativePos(p0);
            return;
        }
    }
    // A deep bitmap on a page that thresholds is placed as its 1-bit
    // threshold; the object gets its own data back on every way out.
    ThresholdedInput thresholded(image);
    const bool threshold = image->getImageType() == IMAGE_DIB && getCurrentPage() != nullptr &&
                           getCurrentPage()->getThreshold() && image->getIPImgInfo() != nullptr &&
                           image->getIPImgInfo()->BitsPerPixel != 1;
    if (threshold)
        thresholded.apply(this);
    try {
        const bool convertedInks = inksConverted && image->isPageCMYK();
        if (isProcessable(image->getIPImgInfo(), image->getImageType()) && !convertedInks) {
            placePassThroughImage(image);
        } else {
            // The best-compression build keeps a JPEG as read, which would
            // drop the user's JPEGQuality, and picks the smallest encoding
            // whatever the Color setting: JPEG data, also a bitmap decoded
            // from JPEG data as read, takes the table (grey with Color off).
            auto isJpeg = [](const _zorImgInfo* info) {
                return info != nullptr && (info->Compression == 9 || info->Compression == 10);
            };
            const bool jpegData = isJpeg(image->getIPImgInfo()) ||
                                  (image->getCompressedData() != nullptr && isJpeg(image->getCompressedDataInfo()));
            if (ini != nullptr && ini->isIPFBestMatchAlgorithmEnabled() && !jpegData && !convertedInks) {
                image->createOPImageForPDFWithBestCompression();
                placeImageData(image, image->getOPImageBuffer(), image->getOPImageLength(), image->getOPImgInfo(),
                               "placeOptimizedImageforBestCompression()->zpdf_placeImageData()");
            } else {
                placeOptimizedImage(image);
            }
        }
    } catch (zorImgException* e) {
        std::string text = e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "";
        delete e;
        throw new zorException(__FILE__, __LINE__, zorException::IMAGE_LIBRARY_ERROR, zorException::SEVERITY_ERROR,
                               true, text.c_str());
    }
    cs->setNativePos(p0);
}

void zorPDFVisitor::placeImageData(zorImageObject* image, const unsigned char* data, uint64_t length,
                                   _zorImgInfo* info, const char* label)
{
    if (info == nullptr || data == nullptr || length == 0)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_IOCA_OUTPUT, zorException::SEVERITY_ERROR, true,
                               image->getImgName() != nullptr ? image->getImgName() : "(NoName)");
    auto p = std::make_unique<Placement>();
    float x = 0, y = 0, width = 0, height = 0;
    findImagePosAndSize(image, &x, &y, &width, &height);
    zorIni* ini = getSettings();
    const bool color = ini != nullptr && ini->isColor();
    const int imageType = image->getImageType();
    describeData(*p, info, color, imageType, true);
    if (info->Compression == 0 || info->Compression == 11 || info->Compression == 28 || info->Compression == 29) {
        takeColorTable(image->getColorTable(), image->getColorTableSize(), *p);
        // A palette keeps its indices and shows the grey of each colour.
        if (!color)
            greyColorTable(*p);
    }
    takePredictor(info, *p);
    takeFlateChoice(ini, image->getIPImgInfo(), *p);
    // A page's inks converted from samples read losslessly stay lossless.
    if (image->isPageCMYK())
        keepLossless(image->getIPImgInfo(), *p);
    takeTransparency(image, *p);
    std::unique_ptr<_zpdf_image_mask> mask;
    if (image->isTransparent() && image->getTransparencyType() == zorImageObject::TRANSPARENCY_MASK)
        mask.reset(createImageMaskInfo(info, image->getMaskInfo(), image->getMaskBuffer(),
                                       static_cast<unsigned long>(image->getMaskLength())));
    // A 1-bit bitmap that is not a mask keeps its own colours. A mask's
    // Flate data as read paint the fill colour where the page paints it
    // (samples of 0, or of 1 when its decode is turned round) and leave the
    // rest of the page seen.
    if (imageType == IMAGE_DIB && p->bits == 1 && !image->isMask())
        p->flags &= ~PLACE_STENCIL;
    if (imageType == IMAGE_DIB && p->bits == 1 && image->isMask() &&
        info->Compression == ZORIMG_COMPRESSION_ADOBE_DEFLATE)
        p->flags = PLACE_SAVE_RESTORE | PLACE_STENCIL |
                   (info->Photometric == PHOTOMETRIC_BLACK_IS_ZERO ? 0 : PLACE_INVERT);
    const char* name = image->getUniqueImgName() != nullptr ? image->getUniqueImgName() : image->getImgName();
    long rc = zpdf_placeImageData(pdfDoc, name, data, static_cast<int64_t>(length), info->Width, info->Height, x, y,
                                  image->getRotation(), width, height, p->components, p->bits, p->flags,
                                  p->hasTable ? &p->table : nullptr, p->kind, p->compression, mask.get(), p->colorKey,
                                  p->colorKeyIndex, p->decodeParms[0] != 0 ? p->decodeParms : nullptr);
    checkLibraryCall(label, rc);
}

void zorPDFVisitor::placePassThroughImage(zorGraphicObject* object)
{
    if (object == nullptr || object->getType() != GOT_IMAGE)
        return;
    auto* image = static_cast<zorImageObject*>(object);
    placeImageData(image, image->getImageBuffer(), image->getImageDataLength(), image->getIPImgInfo(),
                   "placePassThroughImage()->zpdf_placeImageData()");
}

void zorPDFVisitor::placeOptimizedImage(zorGraphicObject* object)
{
    if (object == nullptr || object->getType() != GOT_IMAGE)
        return;
    auto* image = static_cast<zorImageObject*>(object);
    if (image->getIPImgInfo() == nullptr)
        return;
    // Converted once: a later placement finds the output on the object.
    if (image->getOPImageBuffer() == nullptr)
        convertForPDF(image, getSettings());
    placeImageData(image, image->getOPImageBuffer(), image->getOPImageLength(), image->getOPImgInfo(),
                   "placeOptimizedImage()->zpdf_placeImageData()");
}

// ---- Object containers -----------------------------------------------------

void zorPDFVisitor::writeIntContainerObject(zorContainerObject* container)
{
    if (container == nullptr)
        return;
    markContent(container, MARK_EACH);
    if (container->getOPImageBuffer() == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_IOCA_OUTPUT, zorException::SEVERITY_ERROR, true,
                               container->getName() != nullptr ? container->getName() : "(NoName)");
    writeIntExtContainerObject(container);
}

void zorPDFVisitor::writeExtContainerObject(zorContainerObject* container)
{
    if (container == nullptr || container->getFileName() == nullptr)
        return;
    markContent(container, MARK_EACH);
    writeIntExtContainerObject(container);
}

void zorPDFVisitor::writeIntExtContainerObject(zorContainerObject* container)
{
    if (container == nullptr)
        return;
    TrimmedAreaClip clip(*this, container);
    if (container->isSFObject()) {
        writeSFContainerObject(container);
        return;
    }
    // x, y, width, height and the rotation the position leaves.
    float box[5] = {};
    findImagePosAndSize(container, &box[0], &box[1], &box[2], &box[3]);
    box[4] = container->getRotation();
    zorIni* ini = getSettings();
    const bool color = ini != nullptr && ini->isColor();
    const bool trimmed = container->getMappingOption() == 0x10 &&
                         (container->getTrimSize().cx != 0 || container->getTrimSize().cy != 0);
    _zorImgInfo* info = trimmed ? container->getTrimImgInfo() : container->getOPImgInfo();
    const unsigned char* data = trimmed ? container->getTrimImageBuffer() : container->getOPImageBuffer();
    const uint64_t length = trimmed ? container->getTrimImageLength() : container->getOPImageLength();
    if (info == nullptr || (data == nullptr && !container->isDataSavedToDisk()))
        return;
    auto p = std::make_unique<Placement>();
    describeData(*p, info, color, info->Type, false);
    takeFlateChoice(ini, container->getIPImgInfo(), *p);
    keepLossless(container->getIPImgInfo(), *p);
    // The container's colour table says which sample value is ink: a 1-bit
    // picture painted as a stencil instead can come out as its negative.
    takeColorTable(container->getColorTable(), container->getColorTableSize(), *p);
    if (p->hasTable)
        keySamplesToTable(info, *p);
    // A replicated picture is drawn tile by tile, each where the placement
    // puts it; the area's clip cuts the last column and row.
    int64_t columns = 1, rows = 1;
    if (container->getMappingOption() == 0x50) {
        const float R = getCoordinateSystem()->getResolution() > 0 ? getCoordinateSystem()->getResolution()
                                                                   : static_cast<float>(pageResolution);
        const float U = container->getUnitsPerInch() > 0 ? container->getUnitsPerInch() : R;
        const float Ux = container->getXUnitsPerInch() > 0 ? container->getXUnitsPerInch() : U;
        const float Uy = container->getYUnitsPerInch() > 0 ? container->getYUnitsPerInch() : Ux;
        const float xr = resolutionOf(info->XResolution, U), yr = resolutionOf(info->YResolution, xr);
        const zorPicturePlacement placed(0x50, static_cast<double>(container->getSize().cx),
                                         static_cast<double>(container->getSize().cy),
                                         static_cast<double>(info->Width) * Ux / xr,
                                         static_cast<double>(info->Height) * Uy / yr);
        columns = placed.columns();
        rows = placed.rows();
        if (static_cast<double>(columns) * static_cast<double>(rows) > maxContainerTiles)
            throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR,
                                   true, "Too many tiles to replicate a container's picture over its area.");
    }
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < columns; ++c) {
            if (container->getMappingOption() == 0x50) {
                const _zorFloatPoint before = getCoordinateSystem()->getNativePos();
                findImagePosAndSize(container, &box[0], &box[1], &box[2], &box[3], c, r);
                getCoordinateSystem()->setNativePos(before);
            }
            // Containers get no colour key.
            const long rc = placeContainerData(pdfDoc, container, info, data, length, box, *p);
            checkLibraryCall(container->isDataSavedToDisk() ? "writeIntExtContainerObject()->zpdf_placeImageFile()"
                                                            : "writeIntExtContainerObject()->zpdf_placeImageData()",
                             rc);
        }
}

void zorPDFVisitor::writeSFContainerObject(zorContainerObject* container)
{
    if (container == nullptr || container->getOPImgInfo() == nullptr)
        return;
    // x, y, width, height and the rotation the position leaves.
    float box[5] = {};
    findImagePosAndSize(container, &box[0], &box[1], &box[2], &box[3]);
    box[4] = container->getRotation();
    zorIni* ini = getSettings();
    const bool color = ini != nullptr && ini->isColor();
    // The output image as a whole: a script's picture is placed untrimmed.
    _zorImgInfo* info = container->getOPImgInfo();
    const unsigned char* data = container->getOPImageBuffer();
    const uint64_t length = container->getOPImageLength();
    if (container->isDataSavedToDisk() ? container->getFileName() == nullptr : data == nullptr)
        return;
    auto p = std::make_unique<Placement>();
    describeData(*p, info, color, info->Type, false);
    // Black-is-zero 1-bit LZW paints as a stencil without inverting.
    if (info->Compression == 11 && info->BitsPerPixel == 1 && info->Photometric == PHOTOMETRIC_BLACK_IS_ZERO)
        p->flags = PLACE_SAVE_RESTORE | PLACE_STENCIL;
    // A palette picture keeps its colours: an image, not a stencil.
    takeColorTable(container->getColorTable(), container->getColorTableSize(), *p);
    if (p->hasTable)
        p->flags &= ~PLACE_STENCIL;
    takePredictor(info, *p);
    takeFlateChoice(ini, container->getIPImgInfo(), *p);
    keepLossless(container->getIPImgInfo(), *p);
    // A picture with one transparent colour keeps it see-through.
    takeTransparency(container, *p);
    const long rc = placeContainerData(pdfDoc, container, info, data, length, box, *p);
    // An error the library reports for a file is raised by the page's next
    // library-call check.
    if (!container->isDataSavedToDisk())
        checkLibraryCall("writeIntExtContainerObject()->zpdf_placeImageData()", rc);
}

_zpdf_image_mask* zorPDFVisitor::createImageMaskInfo(_zorImgInfo* image, _zorImgInfo* mask, unsigned char* data,
                                                     unsigned long length)
{
    // A stencil of one bit a pel, or a soft mask of a byte of alpha.
    if (image == nullptr || mask == nullptr || data == nullptr || length == 0 ||
        (mask->BitsPerPixel != 1 && mask->BitsPerPixel != 8))
        return nullptr;
    int kind = 0, flags = 0;
    getZPDFImgTypeAndFlags(mask, &kind, &flags, IMAGE_TIFF);
    auto* record = new _zpdf_image_mask{};
    record->width = static_cast<uint32_t>(mask->Width);
    record->height = static_cast<uint32_t>(mask->Height);
    record->bitsPerComponent = static_cast<uint16_t>(mask->BitsPerPixel);
    record->components = 1;
    record->resolution = static_cast<float>(mask->XResolution);
    record->sourceCompression = static_cast<int>(mask->Compression);
    record->data = data;
    record->length = static_cast<int64_t>(length);
    record->kind = kind;
    record->flags = mask->BitsPerPixel == 1 ? flags | PLACE_STENCIL : flags;
    return record;
}

void zorPDFVisitor::displaySolidRect(zorImageObject* image)
{
    if (image == nullptr || pdfDoc == nullptr)
        return;
    zorCoordinateSystem* cs = getCoordinateSystem();
    const tagSIZE size = image->getFullImageSize();
    const _zorFloatPoint at = cs != nullptr ? cs->getNativePos() : _zorFloatPoint{0, 0};
    const float units = image->getUnitsPerInch();
    const float resolution = cs != nullptr && cs->getResolution() != 0 ? cs->getResolution() : units;
    // Object units to device units; units of 0 take the device's own.
    const float scale = units > 0 ? resolution / units : 1.0f;
    setLineWidthPoints(1, "writeSolidRect()->zpdf_setlinewidth()");
    setZPDFColor(image);
    const float x = at.x, y = at.y - size.cy * scale;
    zpdf_rect(pdfDoc, x, y, size.cx * scale, size.cy * scale);
    checkLibraryCall("writeSolidRect()->zpdf_rect()");
    zpdf_fillAndStroke(pdfDoc);
    if (zorGlobalDSPool::logWith(0x10F) != nullptr)
        logEmptyImageBuffer(image->getImgName(), size, x, y);
}

// ---- TIFF objects and TIFF input pages ------------------------------------

void zorPDFVisitor::writeTiffObject(zorTiffObject* object)
{
    if (pdfDoc == nullptr)
        return;
    // Untagged TIFF content is an artifact; a tagged TIFF object (or page)
    // only ends the open sequence and is drawn outside marked content.
    markContent(object, MARK_ARTIFACT_ONLY);
    // The library keys a TIFF file's image by its path and the selected
    // directory, so a page drawn twice is one image.
    std::string path;
    float width = 0, height = 0, x = 0, y = 0, rotation = 0;
    int flags = 0;
    if (object != nullptr) {
        // The resource path and the name join as they stand: a path meant
        // as a folder ends in its separator.
        zorIni* ini = getSettings();
        const char* folder = ini != nullptr ? ini->getResourcePath() : nullptr;
        path = std::string(folder != nullptr ? folder : "") + (object->getFilename() != nullptr ? object->getFilename() : "");
        x = object->getAbsoluteXPos();
        y = object->getAbsoluteYPos();
        width = static_cast<float>(object->getSize().cx);
        height = static_cast<float>(object->getSize().cy);
        rotation = object->getRotation();
        flags = PLACE_SAVE_RESTORE | PLACE_STENCIL;
    } else {
        path = tiffInputFileName;
        width = tiffPageWidthPoints;
        height = tiffPageHeightPoints;
        if (width < 0 || height < 0)
            return;
        // The page's own directory: the visitor's page count runs on across
        // the documents of a merged file and past a starting page.
        zorTiffPage* page = dynamic_cast<zorTiffPage*>(getCurrentPage());
        const int directory = page != nullptr ? page->getPageNumber() - 1 : currentPageNo - 1;
        zpdf_selectImage(pdfDoc, directory < 0 ? 0 : directory);
        flags = PLACE_SAVE_RESTORE;
    }
    float xScale = 0, yScale = 0;
    long rc = zpdf_importImage(pdfDoc, path.c_str(), IMPORT_TIFF, &width, &height, &xScale, x, y, rotation, &yScale,
                               flags);
    checkLibraryCall("writeTiffObject()->zpdf_ImportImage()", rc);
}

// ---- TIFF library messages -------------------------------------------------

namespace {
// The TIFF library's message with ".\n" appended.
void tiffMessage(char (&out)[512], const char* format, va_list args)
{
    int n = std::vsnprintf(out, sizeof out - 2, format != nullptr ? format : "", args);
    size_t used = n < 0 ? 0 : std::strlen(out);
    std::snprintf(out + used, sizeof out - used, ".\n");
}
} // namespace

void zorPDFVisitor::zorTiff2PdfWarningHandler(const char* module, const char* format, va_list args)
{
    char message[512];
    tiffMessage(message, format, args);
    char text[1024];
    std::snprintf(text, sizeof text, "\nWarning! Module Name: %s\nLibTiffMsg: %s", module != nullptr ? module : "",
                  message);
    if (zorLogStream* out = zorGlobalDSPool::logWith(0x2))
        out->log("%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fputs(text, pSTDERR != nullptr ? pSTDERR : stderr);
}

void zorPDFVisitor::zorTiff2PdfErrorHandler(const char* module, const char* format, va_list args)
{
    char message[512];
    tiffMessage(message, format, args);
    char text[1024];
    std::snprintf(text, sizeof text, "\nModule Name: %s\nLibTiffMsg: %s", module != nullptr ? module : "", message);
    // The check after the running library call throws it.
    if (pmvParentVisitor != nullptr)
        pmvParentVisitor->setCurrentException(new zorException(
            __FILE__, __LINE__, zorException::LIBTIFF_ERROR, zorException::SEVERITY_ERROR, true, text));
}
