// zorImageObject: the work that needs the image library: the input
// description, the output images of PDF, AFP and raster output, the
// pass-through test and the unique id.
#include "zorImageObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageConversion.h"
#include "zorImageSegment.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorModelRecords.h"
#include "zorSpillFile.h"
#include "zorUtils.h"

namespace {
// A copy of a description; a 1-bit image is one sample of one bit.
void replaceInfo(_zorImgInfo*& slot, const _zorImgInfo* info)
{
    _zorImgInfo* copy = nullptr;
    if (info != nullptr) {
        copy = new _zorImgInfo(*info);
        if (copy->BitsPerPixel == 1) {
            copy->BitsPerSample = 1;
            copy->SamplesPerPixel = 1;
        }
    }
    delete slot;
    slot = copy;
}

// A fixed permutation of 0 to 255 for the Pearson hash of image ids.
struct PearsonTable {
    unsigned char t[256];
    PearsonTable()
    {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>(i);
        uint32_t state = 0x9E3779B9u;
        for (int i = 255; i > 0; --i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            int j = static_cast<int>(state % static_cast<uint32_t>(i + 1));
            std::swap(t[i], t[j]);
        }
    }
};

const PearsonTable& pearson()
{
    static const PearsonTable table;
    return table;
}

// A whole TIFF file begins with its byte order and the number 42.
bool isTIFFFile(const unsigned char* data, uint64_t length)
{
    return length >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                           (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}
} // namespace

// ---------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------

_TrimCelltag::~_TrimCelltag()
{
    delete[] data;
    delete maskInfo;
    delete[] mask;
}

void zorImageObject::setIPImgInfo(const _zorImgInfo* info) { replaceInfo(ipInfo, info); }
void zorImageObject::setMaskInfo(const _zorImgInfo* info) { replaceInfo(maskInfo, info); }
void zorImageObject::setTrimImgInfo(const _zorImgInfo* info) { replaceInfo(trimInfo, info); }

void zorImageObject::setOPImgInfo(const _zorImgInfo* info)
{
    replaceInfo(opInfo, info);
    if (opInfo != nullptr)
        setOPImageDescription(opInfo->BitsPerPixel, opInfo->SamplesPerPixel, opInfo->BitsPerSample);
}

void zorImageObject::setTrimImageBuffer(const unsigned char* d, uint64_t length)
{
    unsigned char* copy = nullptr;
    if (d != nullptr && length > 0) {
        copy = new unsigned char[length];
        std::memcpy(copy, d, length);
    }
    zorUtils::takeOverArray(trimBuffer, trimLength, copy, copy != nullptr ? length : 0);
}

void zorImageObject::setImgBandData(_zorImgBandData* bands)
{
    zorUtils::takeOver(bandData, bands);
}

_zorImgInfo* zorImageObject::keepInputInfo(zorImgProcessor& processor)
{
    _zorImgInfo* info = processor.getInfo();
    if (ipInfo == nullptr)
        setIPImgInfo(info);
    return info;
}

_zorImgInfo* zorImageObject::getIPImgInfo()
{
    if (ipInfo != nullptr || (imageType != IMG_IOCA && imageType != IMG_DIB) || data == nullptr || dataLength == 0)
        return ipInfo;
    try {
        zorImgProcessor processor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
        setIPImgInfo(processor.getInfo());
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
    return ipInfo;
}

// ---------------------------------------------------------------------------
// PDF output
// ---------------------------------------------------------------------------

void zorImageObject::createOPImageForPDF()
{
    buildPDFOutput(false);
}

void zorImageObject::createOPImageForPDFWithBestCompression()
{
    buildPDFOutput(true);
}

// A bitmap's samples are indices into its palette: an object without a
// table of its own takes the bitmap's, unless it is the plain grey ramp
// the samples already are.
void zorImageObject::keepPaletteOf(zorImgProcessor& processor)
{
    // Grey levels read from a colour block stand behind no palette.
    if (imageType != IMG_DIB || colorTable != nullptr || processor.readsRowsAsGrey())
        return;
    _zorImgDIB* dib = processor.getDIBData();
    if (dib == nullptr || dib->Header == nullptr || dib->ColorTable == nullptr || dib->Header->biBitCount > 8)
        return;
    const int entries = zorImgDIBUtils::getDIBNumColors(dib->Header->biBitCount);
    bool ramp = true;
    for (int i = 0; i < entries && ramp; ++i) {
        const int level = entries > 1 ? i * 255 / (entries - 1) : 0;
        const _zorRGBQuad& e = dib->ColorTable[i];
        ramp = e.Red == level && e.Green == level && e.Blue == level;
    }
    if (entries > 0 && !ramp)
        setColorTable(reinterpret_cast<const unsigned char*>(dib->ColorTable), entries);
}

// Pictures of TIFF, JPEG and bitmap data (raster input, PDF input) follow
// the Color setting in PDF output as the page's other colours do: without
// it they are grey. IOCA images of a print file keep their colours.
bool zorImageObject::greyForPDF() const
{
    if (imageType != IMG_JPEG && imageType != IMG_TIFF && imageType != IMG_DIB)
        return false;
    zorIni* ini = zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getIni() : nullptr;
    return ini != nullptr && !ini->isColor();
}

void zorImageObject::buildPDFOutput(bool bestCompression)
{
    if (output != nullptr || segments != nullptr || data == nullptr || dataLength == 0)
        return;
    zorImageConversion::Output out;
    if (imageType == IMG_IM || imageType == IMG_GOCA) {
        // One bit per pel as read, rows padded to whole bytes.
        out.data.reset(new unsigned char[dataLength]);
        std::memcpy(out.data.get(), data, dataLength);
        out.length = dataLength;
        out.info.Width = (int32_t)(fullSize.cx > 0 ? fullSize.cx : xSize);
        out.info.Height = (int32_t)(fullSize.cy > 0 ? fullSize.cy : ySize);
        out.info.BitsPerPixel = 1;
        out.info.BitsPerSample = 1;
        out.info.SamplesPerPixel = 1;
        out.info.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
        out.info.XResolution = out.info.YResolution = unitBase == 0 ? xResol / 10 : (int32_t)(xResol * 0.254 + 0.5);
    } else if (imageType == IMG_JPEG) {
        // JPEG goes into PDF unchanged.
        _zorImgInfo* header = zorImgUtils::readHeaderInfo(data, (unsigned long)dataLength);
        if (header == nullptr)
            zorImageConversion::raiseImageError(new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                                zorImgException::ZORIMG_SEVERITY_ERROR, true, ""));
        out.info = *header;
        delete header;
        out.data.reset(new unsigned char[dataLength]);
        std::memcpy(out.data.get(), data, dataLength);
        out.length = dataLength;
    } else {
        std::unique_ptr<zorLinkedList<zorImageSegment>> list;
        try {
            // A TIFF page taken over as read is its strips without the file
            // around them: its description says what they hold.
            const bool strips = imageType == IMG_TIFF && ipInfo != nullptr && !isTIFFFile(data, dataLength);
            std::unique_ptr<zorImgProcessor> opened(
                strips ? new zorImgProcessor(ipInfo, data, (unsigned long)dataLength,
                                             reinterpret_cast<_zorRGBQuad*>(colorTable))
                       : new zorImgProcessor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength));
            zorImgProcessor& processor = *opened;
            _zorImgInfo* info = keepInputInfo(processor);
            bool tiled = imageType == IMG_IOCA && info != nullptr && (info->Tiled || processor.getSegmentCount() > 1);
            bool banded = imageType == IMG_IOCA && info != nullptr && info->BandCount > 1;
            if (!tiled && !banded) {
                if (imageType == IMG_IOCA && info != nullptr && zorImageConversion::isPlacedAsRead(info->Compression)) {
                    unsigned char* encoded = nullptr;
                    unsigned long length = 0;
                    processor.readNextSegment();
                    processor.getEncodedData(&encoded, &length);
                    out.data.reset(encoded);
                    out.length = length;
                    out.info = *processor.getInfo();
                } else {
                    out = zorImageConversion::convert(processor, bestCompression, greyForPDF());
                    keepPaletteOf(processor);
                }
                // The source's mask (an alpha or transparency mask), once
                // the image is decoded, as plain samples.
                if (maskBuffer == nullptr && processor.hasMask()) {
                    if (_zorImgDIB* m = processor.getMaskDIBData()) {
                        zorImageConversion::Output mask = zorImageConversion::samplesOf(m, processor.getMaskInfo());
                        setMaskInfo(&mask.info);
                        setMaskBuffer(mask.data.get(), mask.length);
                        setMask(true);
                    }
                }
            } else {
                list.reset(new zorLinkedList<zorImageSegment>(true));
                int nr = 0;
                while (processor.hasMoreSegments()) {
                    processor.readNextSegment();
                    _zorImgInfo* tile = processor.getInfo();
                    if (tile == nullptr)
                        break;
                    zorImageSegment* segment = new zorImageSegment(nr++);
                    list->add(segment);
                    segment->setIPImgInfo(tile);
                    if (processor.hasMask()) {
                        // The tile's mask as read, and as plain 1-bit rows.
                        segment->setIPMaskInfo(processor.getMaskInfo());
                        if (_zorImgDIB* m = processor.getMaskDIBData()) {
                            zorImageConversion::Output mask =
                                zorImageConversion::samplesOf(m, processor.getMaskInfo());
                            segment->setOPMaskInfo(&mask.info);
                            segment->setOPMaskBuffer(mask.data.release(), mask.length);
                        }
                    }
                    if (tile->BandCount > 1) {
                        // The bands as read, and one RGB JPEG of the tile.
                        _zorImgBandData* bands = new _zorImgBandData();
                        segment->setImgBandData(bands);
                        processor.getEncodedBandData(bands);
                        unsigned char* jpeg = nullptr;
                        unsigned long length = 0;
                        _zorImgInfo* record = nullptr;
                        processor.encode(&jpeg, &length, &record, ZORIMG_ENCODETYPE_JPEG);
                        segment->setOPImageBuffer(jpeg, length);
                        segment->setOPImgInfo(record);
                        delete record;
                    } else if (zorImageConversion::isPlacedAsRead(tile->Compression)) {
                        unsigned char* encoded = nullptr;
                        unsigned long length = 0;
                        processor.getEncodedData(&encoded, &length);
                        segment->setOPImageBuffer(encoded, length);
                        segment->setOPImgInfo(tile);
                    } else {
                        zorImageConversion::Output converted = zorImageConversion::convert(processor, bestCompression);
                        segment->setOPImgInfo(&converted.info);
                        segment->setOPImageBuffer(converted.data.release(), converted.length);
                    }
                }
            }
        } catch (zorImgException* e) {
            zorImageConversion::raiseImageError(e);
        }
        if (list != nullptr) {
            segments = list.release();
            return;
        }
    }
    if (out.data == nullptr)
        return;
    bool trim = mappingOption == 0x10 && trimSize.cx > 0 && trimSize.cy > 0;
    bool replicate = mappingOption == 0x50 && tileCount <= 1;
    if (trim || replicate) {
        // Trims and cells are cut from plain samples: encoded output is
        // decoded for them once.
        bool plain = out.info.Compression == ZORIMG_COMPRESSION_UNCOMPRESSED && out.info.BitsPerPixel > 0;
        if (plain) {
            buildTrims(out);
        } else {
            try {
                zorImgProcessor processor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
                zorImageConversion::Output samples = zorImageConversion::convert(processor, false);
                // The cells keep the output's resolution.
                samples.info.XResolution = out.info.XResolution;
                samples.info.YResolution = out.info.YResolution;
                buildTrims(samples);
                // A replicated tile is placed as plain samples beside its
                // cells, in their polarity: coded data read as samples
                // drew noise.
                if (replicate && samples.data != nullptr && samples.length > 0)
                    out = std::move(samples);
            } catch (zorImgException* e) {
                zorImageConversion::raiseImageError(e);
            }
        }
    }
    setOPImgInfo(&out.info);
    zorUtils::takeOverArray(output, outputLength, out.data.release(), out.length);
}

namespace {
// A plain picture held elsewhere (data not owned) as a conversion output.
zorImageConversion::Output plainView(const unsigned char* bytes, uint64_t length, const _zorImgInfo& info)
{
    zorImageConversion::Output view;
    view.data.reset(new unsigned char[length > 0 ? length : 1]);
    std::memcpy(view.data.get(), bytes, length);
    view.length = length;
    view.info = info;
    return view;
}

// Rows of 1-bit or whole-byte samples hold the picture's full size.
bool holdsPicture(const zorImageConversion::Output& p)
{
    int64_t row = ((int64_t)p.info.Width * p.info.BitsPerPixel + 7) / 8;
    return p.info.Width > 0 && p.info.Height > 0 && p.info.BitsPerPixel > 0 &&
           (uint64_t)(row * p.info.Height) <= p.length;
}
} // namespace

void zorImageObject::buildTrims(const zorImageConversion::Output& samples)
{
    if (!holdsPicture(samples))
        return;
    // The image's mask, when it has a plain one of the image's size (1 bit
    // or whole bytes a pel, as alpha masks come).
    std::unique_ptr<zorImageConversion::Output> maskSamples;
    if (maskBuffer != nullptr && maskInfo != nullptr &&
        (maskInfo->BitsPerPixel == 1 || maskInfo->BitsPerPixel % 8 == 0) &&
        maskInfo->Compression == ZORIMG_COMPRESSION_UNCOMPRESSED) {
        maskSamples.reset(new zorImageConversion::Output(plainView(maskBuffer, maskLength, *maskInfo)));
        if (!holdsPicture(*maskSamples) || maskInfo->Width < samples.info.Width ||
            maskInfo->Height < samples.info.Height)
            maskSamples.reset();
    }
    if (mappingOption == 0x10) {
        // Position and trim keeps the part inside the object area.
        int64_t x = leftTrim > 0 ? leftTrim : 0;
        int64_t y = topTrim > 0 ? topTrim : 0;
        int64_t w = std::min<int64_t>(trimSize.cx, samples.info.Width - x);
        int64_t h = std::min<int64_t>(trimSize.cy, samples.info.Height - y);
        if (w <= 0 || h <= 0)
            return;
        zorImageConversion::Output trimmed = zorImageConversion::cropSamples(samples, x, y, w, h);
        setTrimImgInfo(&trimmed.info);
        zorUtils::takeOverArray(trimBuffer, trimLength, trimmed.data.release(), trimmed.length);
        if (maskSamples != nullptr) {
            zorImageConversion::Output mask = zorImageConversion::cropSamples(*maskSamples, x, y, w, h);
            replaceInfo(trimMaskInfo, &mask.info);
            zorUtils::takeOverArray(trimMask, trimMaskLength, mask.data.release(), mask.length);
        }
        return;
    }
    // Replicate and trim: the area in pels at the output's resolution (the
    // placement steps by the horizontal resolution both ways), then what
    // is left beyond the whole cells.
    int64_t w = samples.info.Width, h = samples.info.Height;
    int xr = samples.info.XResolution > 0 ? samples.info.XResolution : 0;
    unsigned short units = getUnitsPerInch();
    int64_t areaW = units > 0 && xr > 0 ? fullSize.cx * xr / units : fullSize.cx;
    int64_t areaH = units > 0 && xr > 0 ? fullSize.cy * xr / units : fullSize.cy;
    if (areaW <= 0 || areaH <= 0)
        return;
    int64_t restW = areaW % w, restH = areaH % h;
    std::string base = uniqueImgName != nullptr ? uniqueImgName : getUniqueId();
    auto makeCell = [&](int64_t cw, int64_t ch, const char* suffix) {
        std::unique_ptr<_TrimCelltag> cell(new _TrimCelltag());
        cell->width = cw;
        cell->height = ch;
        zorImageConversion::Output part = zorImageConversion::cropSamples(samples, 0, 0, cw, ch);
        cell->data = part.data.release();
        cell->dataLength = part.length;
        std::snprintf(cell->uniqueName, sizeof cell->uniqueName, "%.56s_%s", base.c_str(), suffix);
        if (maskSamples != nullptr) {
            zorImageConversion::Output mask = zorImageConversion::cropSamples(*maskSamples, 0, 0, cw, ch);
            replaceInfo(cell->maskInfo, &mask.info);
            cell->mask = mask.data.release();
            cell->maskLength = mask.length;
        }
        return cell.release();
    };
    if (restW > 0)
        zorUtils::takeOver(hTrimCell, makeCell(restW, h, "H"));
    if (restH > 0)
        zorUtils::takeOver(vTrimCell, makeCell(w, restH, "V"));
    if (restW > 0 && restH > 0)
        zorUtils::takeOver(cTrimCell, makeCell(restW, restH, "C"));
}

// ---------------------------------------------------------------------------
// AFP and raster output
// ---------------------------------------------------------------------------

namespace {
// The JPEG quality of a PDF page's JPEG picture in AFP output where the
// settings give none.
const int PAGE_JPEG_QUALITY = 90;

// The most pels a side of an image in AFP output: IOCA's size fields hold
// 16 bits, and the JPEG coder takes no more.
const int64_t MAX_IOCA_SIDE = 65500;

// What AFP output asks of an image's data, read once from the options.
struct AfpImageRule {
    int complianceLevel = 2;    // 2 plain MO:DCA, 3 IS/1, 4 IS/2
    bool color = false;         // Color: keep colour; else grey
    bool bilevelFormat = false; // FormatType set to a fax or black-and-white encoding
    unsigned colorSpace = 6;    // IOCAColorSpace: 1 RGB, 2 CMYK, 4 CIELAB, 6 YCbCr, 7 YCrCb
    bool forceBilevel = false;  // switch ForceAFPBilevelColor
    bool byteAlign = false;     // switch FORCEIOCABYTEALIGN
    bool noResize = false;      // switch NoImageResize
    bool autoRotate = false;    // AutoRotateImage
    bool devTest = false;
    int jpegQuality = -1;
    int ditherMethod = 2;
    int stretchFilter = ZORIMG_IPM_MITCHELL;
    int shrinkFilter = ZORIMG_IPM_MITCHELL;
};

AfpImageRule afpImageRule()
{
    AfpImageRule rule;
    zorIni* ini = zorGlobalDSPool::hasSingleton() ? zorGlobalDSPool::getSingleton()->getIni() : nullptr;
    if (ini == nullptr)
        return rule;
    const char* level = ini->getAFPComplianceLevel();
    if (level != nullptr && strcasecmp(level, "modcais1") == 0)
        rule.complianceLevel = 3;
    else if (level != nullptr && strcasecmp(level, "modcais2") == 0)
        rule.complianceLevel = 4;
    rule.color = ini->isColor();
    if (!ini->isDefault(128)) {
        switch (ini->getFormatType()) {
        case 1: // Huffman
        case ZORIMG_ENC_G3:
        case ZORIMG_ENC_G3_2D:
        case ZORIMG_ENC_G4:
        case 33: // black and white
            rule.bilevelFormat = true;
            break;
        default:
            break;
        }
    }
    rule.colorSpace = ini->getIOCAColorSpace();
    rule.forceBilevel = ini->isCustomer("ForceAFPBilevelColor");
    rule.byteAlign = ini->isCustomer("FORCEIOCABYTEALIGN");
    rule.noResize = ini->isCustomer("NoImageResize");
    rule.autoRotate = ini->isAutoRotateImage();
    rule.devTest = ini->isDevTest();
    if (!ini->isDefault(16))
        rule.jpegQuality = ini->getJPEGQuality();
    rule.ditherMethod = ini->getDitherMethodId();
    rule.stretchFilter = ini->getStretchResizeFilter();
    rule.shrinkFilter = ini->getShrinkResizeFilter();
    return rule;
}

// The bitmaps an image goes through on its way to AFP: each step's result
// is opened again through the image library, so that the last one is
// encoded like any source.
class AfpSteps {
public:
    AfpSteps(ZORIMG_IMGTYPE type, unsigned char* data, unsigned long length)
        : first(new zorImgProcessor(type, data, length))
    {
    }
    // Data the description explains: the strips of a TIFF page as read,
    // without the file around them.
    AfpSteps(_zorImgInfo* info, unsigned char* data, unsigned long length, _zorRGBQuad* table)
        : first(new zorImgProcessor(info, data, length, table))
    {
    }
    zorImgProcessor& current() { return opened.empty() ? *first : *opened.back(); }
    bool changed() const { return !opened.empty(); }
    _zorImgDIB* bitmap()
    {
        _zorImgDIB* dib = current().getDIBData();
        if (dib == nullptr || dib->Header == nullptr)
            throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL,
                                      zorImgException::ZORIMG_SEVERITY_ERROR, true, "");
        return dib;
    }
    // Takes a step's new bitmap over; null (nothing done) changes nothing.
    void take(_zorImgDIB* made)
    {
        if (made == nullptr)
            return;
        std::unique_ptr<_zorImgDIB> owned(made);
        std::unique_ptr<zorImgProcessor> next(new zorImgProcessor(
            ZORIMG_IMGTYPE_DIB, owned->Buffer, zorImgDIBUtils::getDIBDataLength(owned.get())));
        bitmaps.push_back(std::move(owned));
        opened.push_back(std::move(next));
    }

private:
    std::unique_ptr<zorImgProcessor> first;
    std::vector<std::unique_ptr<_zorImgDIB>> bitmaps;
    std::vector<std::unique_ptr<zorImgProcessor>> opened;
};

// True when every entry of the current image's colour table is a grey.
bool hasGreyTable(zorImgProcessor& processor)
{
    _zorRGBQuad* table = nullptr;
    int size = 0;
    processor.getColorTable(&table, &size);
    if (table == nullptr || size <= 0)
        return false;
    for (int i = 0; i < size; ++i)
        if (table[i].Red != table[i].Green || table[i].Green != table[i].Blue)
            return false;
    return true;
}

// A colour table with a colour that is not a grey.
bool hasColourTable(zorImgProcessor& processor)
{
    _zorRGBQuad* table = nullptr;
    int size = 0;
    processor.getColorTable(&table, &size);
    return table != nullptr && size > 0 && !hasGreyTable(processor);
}

// The rows of a bitmap (1, 4 or 8 bits through its colour table, or 24 bits
// in the imaging kit's red, green, blue order; rows top first, each padded
// to a whole byte) where they lie: in a decoded bitmap or in a bitmap block
// as read (header, colour table, rows), so that a picture's levels are made
// from its own block without a decoded copy of it.
struct PelRows {
    const unsigned char* first = nullptr; // the top row
    const _zorRGBQuad* palette = nullptr;
    int64_t colours = 0;
    int bits = 0;
    int64_t width = 0;
    int64_t rows = 0;
    int64_t stride = 0;
};

// Whether a bitmap of this header holds levels pelRowsOf can read, and
// its rows' size; colours, the entries of its table.
bool levelLayout(const tagBITMAPINFOHEADER* h, PelRows& r)
{
    if (h == nullptr)
        return false;
    r.bits = h->biBitCount;
    r.width = h->biWidth;
    r.rows = h->biHeight < 0 ? -int64_t(h->biHeight) : h->biHeight;
    const bool table = r.bits == 1 || r.bits == 4 || r.bits == 8;
    if (r.width <= 0 || r.width > 0xFFFF || r.rows <= 0 || r.rows > 0xFFFF || (!table && r.bits != 24))
        return false;
    r.stride = zorImgDIBUtils::getScanlineSize(static_cast<int>(r.width), r.bits);
    return true;
}

// A colour table given stands for the bitmap's own: a reader may keep a
// picture's palette beside a bitmap it made bilevel. False for other depths
// or a bitmap shorter than its rows.
bool pelRowsOf(const _zorImgDIB* dib, PelRows& r, const _zorRGBQuad* ownTable = nullptr, int ownSize = 0)
{
    if (dib == nullptr || dib->Header == nullptr || dib->Bits == nullptr || !levelLayout(dib->Header, r))
        return false;
    if (r.stride * r.rows > static_cast<int64_t>(dib->Header->biSizeImage))
        return false;
    const bool table = r.bits != 24;
    r.first = dib->Bits;
    r.palette = ownTable != nullptr && ownSize > 0 ? ownTable : dib->ColorTable;
    r.colours = !table || r.palette == nullptr ? 0
                : r.palette == ownTable ? std::min<int64_t>(ownSize, zorImgDIBUtils::getDIBNumColors(r.bits))
                                        : zorImgDIBUtils::getDIBNumColors(r.bits);
    return true;
}

// The same of a bitmap block as a page reader keeps it: the 40-byte header,
// the table of every entry of its depth, the rows.
bool pelRowsOfBlock(const unsigned char* block, uint64_t length, PelRows& r)
{
    const uint64_t headerSize = 40;
    if (block == nullptr || length < headerSize)
        return false;
    tagBITMAPINFOHEADER h{};
    std::memcpy(&h, block, std::min<size_t>(sizeof h, headerSize));
    // A block's rows are read in their order, as a decode reads them.
    if (h.biHeight <= 0 || !levelLayout(&h, r))
        return false;
    const uint64_t colours = r.bits == 24 ? 0 : static_cast<uint64_t>(zorImgDIBUtils::getDIBNumColors(r.bits));
    const uint64_t offset = headerSize + 4 * colours;
    if (offset + static_cast<uint64_t>(r.stride * r.rows) > length)
        return false;
    r.first = block + offset;
    r.palette = colours > 0 ? reinterpret_cast<const _zorRGBQuad*>(block + headerSize) : nullptr;
    r.colours = static_cast<int64_t>(colours);
    return true;
}

// Where a segment's bytes go: a block of the segment's own size, or a
// temporary file through a buffer of a few pages.
class SegmentOut {
public:
    SegmentOut(uint64_t length, zorSpillFile* file) : spill(file)
    {
        if (spill == nullptr) {
            block.reset(new unsigned char[length]);
            at = block.get();
        } else {
            buffer.resize(size_t(1) << 16);
            at = buffer.data();
            end = at + buffer.size();
        }
    }
    void put(unsigned char b)
    {
        if (at == end)
            flush();
        *at++ = b;
    }
    // The block made, or null once the file holds every byte.
    std::unique_ptr<unsigned char[]> finish()
    {
        if (spill != nullptr)
            flush();
        return std::move(block);
    }

private:
    void flush()
    {
        spill->write(buffer.data(), static_cast<uint64_t>(at - buffer.data()));
        at = buffer.data();
    }

    zorSpillFile* spill;
    std::unique_ptr<unsigned char[]> block;
    std::vector<unsigned char> buffer;
    unsigned char* at = nullptr;
    unsigned char* end = nullptr; // of the buffer
};

// Pels are written in chunks of this many bytes, each headed by its length.
const size_t SEGMENT_CHUNK = 0x7FF8;

// The bytes of a segment whose image data are this many bytes long.
uint64_t segmentLength(uint64_t dataBytes)
{
    const uint64_t chunks = (dataBytes + SEGMENT_CHUNK - 1) / SEGMENT_CHUNK;
    return 8 + 8 + 17 + 4 * chunks + dataBytes + 4;
}

uint64_t pelBytes(const PelRows& r, bool colour) { return static_cast<uint64_t>(r.width * r.rows) * (colour ? 3 : 1); }

// Each pel of the rows as grey levels, a byte a pel (black 0), or with
// colour as red, green and blue bytes, handed to put in turn.
template <class Put> void eachPelByte(const PelRows& r, bool colour, Put&& put)
{
    auto level = [&](int red, int green, int blue) {
        if (colour) {
            put(static_cast<unsigned char>(red));
            put(static_cast<unsigned char>(green));
            put(static_cast<unsigned char>(blue));
        } else {
            put(static_cast<unsigned char>((299 * red + 587 * green + 114 * blue + 500) / 1000));
        }
    };
    const bool table = r.bits != 24;
    for (int64_t y = 0; y < r.rows; ++y) {
        const unsigned char* row = r.first + r.stride * y;
        for (int64_t x = 0; x < r.width; ++x) {
            if (table) {
                const int index = (row[x * r.bits / 8] >> (8 - r.bits - (x * r.bits) % 8)) & ((1 << r.bits) - 1);
                const _zorRGBQuad c = index < r.colours ? r.palette[index] : _zorRGBQuad{0, 0, 0, 0};
                level(c.Red, c.Green, c.Blue);
            } else {
                const unsigned char* p = row + x * 3;
                level(p[0], p[1], p[2]);
            }
        }
    }
}

// The rows' pels (as eachPelByte gives them) coded as TIFF's LZW codes
// them, which IOCA's compression 0x0D holds: codes of 9 to 12 bits, first
// bit first, a clear code first and whenever the table fills, the width
// growing one code early, an end code last. Empty when the codes would
// take at least as many bytes as the pels, or more than most.
std::vector<unsigned char> lzwCoded(const PelRows& r, bool colour, uint64_t most)
{
    const int clear = 256, end = 257, first = 258, full = 4094;
    std::vector<unsigned char> out;
    // Strings of the table by their prefix's code and last byte: open
    // addressing at most half full.
    const size_t slots = 8192;
    std::vector<int32_t> keys(slots, -1);
    std::vector<uint16_t> codes(slots, 0);
    uint32_t bits = 0;
    int held = 0, width = 9, next = first, prefix = -1;
    bool over = false;
    auto put = [&](int code) {
        bits = (bits << width) | static_cast<uint32_t>(code);
        held += width;
        while (held >= 8) {
            held -= 8;
            out.push_back(static_cast<unsigned char>(bits >> held));
        }
        bits &= (1u << held) - 1;
        over = over || out.size() >= most;
    };
    // After a code the reader adds a string: the width grows with the
    // table, which starts again at the clear code when full.
    auto added = [&] {
        if (++next == full) {
            put(clear);
            std::fill(keys.begin(), keys.end(), -1);
            width = 9, next = first;
        } else if (next > (1 << width) - 1) {
            ++width;
        }
    };
    put(clear);
    eachPelByte(r, colour, [&](unsigned char byte) {
        if (over)
            return;
        if (prefix < 0) {
            prefix = byte;
            return;
        }
        const int32_t key = (prefix << 8) | byte;
        size_t at = (static_cast<size_t>(key) * 2654435761u) & (slots - 1);
        while (keys[at] != -1 && keys[at] != key)
            at = (at + 1) & (slots - 1);
        if (keys[at] == key) {
            prefix = codes[at];
            return;
        }
        put(prefix);
        keys[at] = key;
        codes[at] = static_cast<uint16_t>(next);
        added();
        prefix = byte;
    });
    if (prefix >= 0) {
        put(prefix);
        added();
    }
    put(end);
    if (held > 0)
        out.push_back(static_cast<unsigned char>(bits << (8 - held)));
    if (over || out.size() >= most)
        return {};
    return out;
}

// An IOCA image segment of the rows' pels (as eachPelByte gives them),
// uncompressed or with the LZW codes given (lzwCoded); the resolutions in
// pels per ten inches. Made in one block of its own size (segmentLength),
// or into the file given, each pel written once from its row: no copy of
// the pels is held beside the rows.
std::unique_ptr<unsigned char[]> pelSegment(const PelRows& r, int xUnits, int yUnits, bool colour,
                                            const std::vector<unsigned char>& lzw, zorSpillFile* spill)
{
    // No compression (or LZW), pels recorded row by row: 8 bits each, the
    // one component of YCbCr, its luminance (0 black), as grey JPEG says;
    // or 24 bits each, red, green and blue.
    static const unsigned char rgb[] = {0x95, 0x02, 0x03, 0x01, 0x96, 0x01, 0x18, 0x9B, 0x08,
                                        0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08};
    static const unsigned char grey[] = {0x95, 0x02, 0x03, 0x01, 0x96, 0x01, 0x08, 0x9B, 0x08,
                                         0x00, 0x12, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00};
    static_assert(sizeof rgb == 17 && sizeof grey == 17, "segmentLength counts 17 bytes of description");
    const size_t chunk = SEGMENT_CHUNK;
    const uint64_t data = lzw.empty() ? pelBytes(r, colour) : lzw.size();
    SegmentOut out(segmentLength(data), spill);
    auto put = [&out](std::initializer_list<unsigned char> bytes) {
        for (unsigned char b : bytes)
            out.put(b);
    };
    auto put16 = [&out](int value) {
        out.put(static_cast<unsigned char>(value >> 8));
        out.put(static_cast<unsigned char>(value));
    };
    put({0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00});
    put16(xUnits);
    put16(yUnits);
    put16(static_cast<int>(r.width));
    put16(static_cast<int>(r.rows));
    const unsigned char* description = colour ? rgb : grey;
    for (size_t i = 0; i < sizeof rgb; ++i)
        out.put(i == 2 && !lzw.empty() ? static_cast<unsigned char>(0x0D) : description[i]);
    // Each chunk of data is headed by its length.
    uint64_t left = 0, written = 0;
    auto byte = [&](unsigned char value) {
        if (left == 0) {
            left = std::min<uint64_t>(chunk, data - written);
            put({0xFE, 0x92});
            put16(static_cast<int>(left));
        }
        out.put(value);
        --left;
        ++written;
    };
    if (lzw.empty())
        eachPelByte(r, colour, byte);
    else
        for (unsigned char value : lzw)
            byte(value);
    put({0x93, 0x00, 0x71, 0x00});
    return out.finish();
}

// Right-angle turns clockwise, as the I axis turns on the page.
_zorImgDIB* turnClockwise(zorImgProcessor& processor, _zorImgDIB* dib, int degrees)
{
    // The imaging kit counts rows from the bottom: its turn to the left is
    // a turn to the right of rows stored top first.
    return processor.rotateDIB(dib, degrees, ZORIMG_IPM_NONE);
}
} // namespace

void zorImageObject::createOPImageForAFP(const char* spillFolder, uint64_t spillAbove)
{
    if (output != nullptr || outputSpill != nullptr || isTiled() || data == nullptr || dataLength == 0)
        return;
    const AfpImageRule rule = afpImageRule();
    try {
        // A TIFF page passes its strips on as read; only a whole file opens
        // by its own header.
        const bool tiffFile = dataLength >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                                                  (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
        const bool strips = imageType == ZORIMG_IMGTYPE_TIFF && !tiffFile && ipInfo != nullptr;
        std::unique_ptr<AfpSteps> opened(
            strips ? new AfpSteps(ipInfo, data, (unsigned long)dataLength, reinterpret_cast<_zorRGBQuad*>(colorTable))
                   : new AfpSteps(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength));
        AfpSteps& steps = *opened;
        _zorImgInfo* info = keepInputInfo(steps.current());
        if (info == nullptr)
            return;
        const _zorImgInfo source = *info;
        // A page's inks go out as the red, green and blue they print as,
        // as raster output draws them: no IOCA encoding here takes a
        // bitmap of four samples a pel.
        if (isPageCMYK())
            steps.take(zorImageConversion::rgbOfCMYK(steps.bitmap(), hasInvertedInks(), true));
        // Trimmed to the object area, shaped for IS/2, turned, or made
        // bilevel: else an IOCA image needs no change.
        auto passesAsRead = [&]() {
            if (imageType != IMG_IOCA || source.Tiled || source.BandCount > 1 || source.Width <= 0 ||
                source.Height <= 0)
                return false;
            if (mappingOption == 0x10 && trimSize.cx > 0 && trimSize.cy > 0 &&
                (leftTrim > 0 || topTrim > 0 || trimSize.cx < source.Width || trimSize.cy < source.Height))
                return false;
            unsigned short turn = getIAxisRot() % 360;
            if (rule.complianceLevel == 4 || (rule.autoRotate && turn % 90 == 0 && turn != 0))
                return false;
            if (source.BitsPerPixel == 1)
                return !(rule.byteAlign && source.Width % 8 != 0);
            if (rule.forceBilevel || rule.complianceLevel == 3 || rule.bilevelFormat)
                return false;
            // A colour image is written grey without colour output.
            bool colour = source.BitsPerPixel == 24 || source.BitsPerPixel == 32 || source.SamplesPerPixel > 1;
            return rule.color || !colour;
        };
        if (passesAsRead()) {
            // Nothing to change: the image data goes out as read, so that a
            // bilevel image keeps its width and a lossless one its pixels.
            std::unique_ptr<unsigned char[]> copy(new unsigned char[dataLength]);
            std::memcpy(copy.get(), data, (size_t)dataLength);
            setOPImgInfo(info);
            zorUtils::takeOverArray(output, outputLength, copy.release(), dataLength);
            // The function set the image was read with, else one for its
            // depth.
            if (functionSet == 0 || functionSet == 0xFF)
                functionSet = (unsigned char)(source.BitsPerPixel == 1 ? 10 : (source.BitsPerPixel == 32 ? 45 : 11));
            return;
        }

        // Mapping 0x10 keeps only the part inside the object area.
        if (mappingOption == 0x10 && trimSize.cx > 0 && trimSize.cy > 0) {
            int64_t x = leftTrim > 0 ? leftTrim : 0;
            int64_t y = topTrim > 0 ? topTrim : 0;
            int64_t w = std::min<int64_t>(trimSize.cx, source.Width - x);
            int64_t h = std::min<int64_t>(trimSize.cy, source.Height - y);
            if (w > 0 && h > 0 && (w < source.Width || h < source.Height))
                steps.take(steps.current().crop(steps.bitmap(), (long)x, (long)y, (long)(x + w), (long)(y + h)));
        }

        // IS/2 has no scale to fill: an image whose shape differs from its
        // object area's by more than 1 % is brought to the area's shape.
        if (rule.complianceLevel == 4 && size.cx > 0 && size.cy > 0) {
            _zorImgDIB* dib = steps.bitmap();
            int iw = dib->Header->biWidth;
            int ih = dib->Header->biHeight < 0 ? -dib->Header->biHeight : dib->Header->biHeight;
            if (iw > 0 && ih > 0) {
                int iRatio = (int)((int64_t)iw * 100 / ih);
                int pRatio = (int)(size.cx * 100 / size.cy);
                if (std::abs(iRatio - pRatio) * 100 > iRatio && !rule.noResize) {
                    // The short side grows, so no pel of the image is lost.
                    int nw = iw, nh = ih;
                    if (pRatio > iRatio)
                        nw = (int)std::max<int64_t>(1, (int64_t)ih * size.cx / size.cy);
                    else
                        nh = (int)std::max<int64_t>(1, (int64_t)iw * size.cy / size.cx);
                    if (rule.devTest) {
                        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
                        if (zorLogStream* log = pool->getLogStream())
                            log->log("\nResize Image: Name=%s IW=%d IH=%d PW=%d PH=%d IRatio=%d(%.2f) PRatio=%d(%.2f) "
                                     "SymmetricalScale=%c\r\n",
                                     imgName != nullptr ? imgName : "", iw, ih, (int)size.cx, (int)size.cy, iRatio,
                                     iRatio / 100.0, pRatio, pRatio / 100.0, mappingOption == 0x20 ? 'Y' : 'N');
                    }
                    int filter = (int64_t)nw * nh < (int64_t)iw * ih ? rule.shrinkFilter : rule.stretchFilter;
                    steps.take(steps.current().resize(imgName, dib, nw, nh, static_cast<ZORIMG_IPM>(filter)));
                }
            }
        }

        // The data turned as the I axis turns, so that it is placed upright.
        unsigned short rotation = getIAxisRot() % 360;
        if (rule.autoRotate && rotation % 90 == 0 && rotation != 0)
            steps.take(turnClockwise(steps.current(), steps.bitmap(), rotation));

        // IOCA says an image's size in 16 bits, and JPEG takes at most
        // 65,500 pels a side: a larger picture is brought down to that, its
        // shape kept. It stays finer than any AFP page (32,767 units a
        // side) can place its pels.
        double shrunk = 1;
        {
            // An image no step changed is measured by its description: its
            // pels are decoded only where they must be (a bitmap block is
            // read where it lies).
            _zorImgDIB* dib = steps.changed() ? steps.bitmap() : nullptr;
            const int64_t iw = dib != nullptr ? dib->Header->biWidth : source.Width;
            const int64_t ih = dib == nullptr ? source.Height
                                              : (dib->Header->biHeight < 0 ? -(int64_t)dib->Header->biHeight
                                                                           : dib->Header->biHeight);
            if (iw > MAX_IOCA_SIDE || ih > MAX_IOCA_SIDE) {
                dib = steps.bitmap();
                shrunk = static_cast<double>(MAX_IOCA_SIDE) / static_cast<double>(std::max(iw, ih));
                const int nw = static_cast<int>(std::min<int64_t>(
                    MAX_IOCA_SIDE, std::max<int64_t>(1, std::llround(static_cast<double>(iw) * shrunk))));
                const int nh = static_cast<int>(std::min<int64_t>(
                    MAX_IOCA_SIDE, std::max<int64_t>(1, std::llround(static_cast<double>(ih) * shrunk))));
                steps.take(
                    steps.current().resize(imgName, dib, nw, nh, static_cast<ZORIMG_IPM>(rule.shrinkFilter)));
            }
        }
        // Resolutions brought down with the pels, so that the picture keeps
        // its size.
        auto shrunkResolution = [shrunk](int resolution) {
            return shrunk < 1 ? std::max(1, static_cast<int>(std::lround(resolution * shrunk))) : resolution;
        };

        // Bilevel, grey or colour.
        // The image as read decides: a resized bilevel image may come back
        // with grey levels.
        _zorImgInfo* now = steps.current().getInfo();
        int depth = now != nullptr ? now->BitsPerPixel : source.BitsPerPixel;
        bool colorTable = now != nullptr && now->Photometric == 3 && !hasGreyTable(steps.current());
        // One bit a pel through a palette of colours (red and white, say) is
        // a colour picture: with colour output it keeps its colours.
        const bool forcedBilevel = rule.forceBilevel || rule.complianceLevel == 3 || rule.bilevelFormat;
        // An image mask is bilevel whatever its colour: its colour goes
        // as the picture's named colour, and its unset pels leave what lies
        // under them.
        const bool twoColours = source.BitsPerPixel == 1 && depth == 1 && rule.color && !forcedBilevel &&
                                !isMask() && hasColourTable(steps.current());
        bool bilevel = (source.BitsPerPixel == 1 && !twoColours) || forcedBilevel;
        if (bilevel && depth != 1) {
            steps.take(steps.current().bitDemote(1, rule.ditherMethod));
            depth = 1;
        }
        // A grey page of a picture that was not JPEG: its grey levels as
        // they are, never re-encoded as JPEG.
        const bool colourOutput = rule.color && (depth == 24 || depth == 32 || colorTable);
        // Two colours at one bit a pel go out as their red, green and blue,
        // which no JPEG coder takes from one bit. A PDF page's colour
        // picture whose data were not JPEG does too, uncompressed as FOP's
        // AFP holds colour: a JPEG of it at the coder's own quality moved a
        // picture that changes colour every pel by up to 105 a channel. A
        // quality the settings give still asks for JPEG. A raster block
        // drawn from a PDF page goes out uncompressed too: JPEG's ringing
        // about its drawings' edges showed a faint box of near-white pels
        // where the page is white.
        const bool jpegSource = compressed != nullptr && compressedInfo != nullptr &&
                                compressedInfo->Compression == ZORIMG_COMPRESSION_JPEG;
        const bool pageColours =
            (isPageInk() || rasterizedBlock) && colourOutput && !bilevel && rule.jpegQuality < 0 && !jpegSource;
        // A palette picture of four bits a pel (a PNG or GIF of a few
        // colours) goes out as the colours of its table: no IOCA coder here
        // takes four bits a pel.
        const bool paletteColours = depth == 4 && colourOutput && !bilevel && !isMask();
        const bool colourPels = twoColours || pageColours || paletteColours;
        if (colourPels || (!bilevel && !colourOutput && source.Compression != ZORIMG_COMPRESSION_JPEG)) {
            // A bitmap block nothing changed is read where it lies.
            PelRows rows;
            bool readable = false;
            if (twoColours) {
                _zorRGBQuad* table = nullptr;
                int tableSize = 0;
                steps.current().getColorTable(&table, &tableSize);
                readable = pelRowsOf(steps.bitmap(), rows, table, tableSize);
            } else if (imageType == IMG_DIB && !steps.changed()) {
                readable = pelRowsOfBlock(data, dataLength, rows);
            } else {
                readable = pelRowsOf(steps.bitmap(), rows);
            }
            const int width = static_cast<int>(rows.width);
            const int height = static_cast<int>(rows.rows);
            const size_t samples = colourPels ? 3 : 1;
            if (readable) {
                _zorImgInfo result = source;
                result.XResolution = source.XResolution > 0 ? source.XResolution : 240;
                result.YResolution = source.YResolution > 0 ? source.YResolution : result.XResolution;
                result.XResolution = shrunkResolution(result.XResolution);
                result.YResolution = shrunkResolution(result.YResolution);
                // A block drawn from the page is mostly runs of a few
                // colours: as LZW codes it keeps every pel in a part of
                // the room.
                const std::vector<unsigned char> lzw =
                    rasterizedBlock ? lzwCoded(rows, colourPels, pelBytes(rows, colourPels))
                                    : std::vector<unsigned char>();
                const uint64_t length = segmentLength(lzw.empty() ? pelBytes(rows, colourPels) : lzw.size());
                // A segment larger than a picture may keep in memory waits
                // for its resource group in a file of its own.
                std::unique_ptr<zorSpillFile> spill;
                if (spillFolder != nullptr && length > spillAbove) {
                    spill.reset(new zorSpillFile());
                    spill->create(spillFolder, "ioca");
                }
                std::unique_ptr<unsigned char[]> segment =
                    pelSegment(rows, result.XResolution * 10, result.YResolution * 10, colourPels, lzw, spill.get());
                // Written whole, it waits without a descriptor of its own.
                if (spill)
                    spill->park();
                result.Type = ZORIMG_IMGTYPE_IOCA;
                result.Width = width;
                result.Height = height;
                result.Compression = lzw.empty() ? ZORIMG_COMPRESSION_UNCOMPRESSED : ZORIMG_COMPRESSION_LZW;
                result.BitsPerPixel = colourPels ? 24 : 8;
                result.SamplesPerPixel = static_cast<int>(samples);
                result.BitsPerSample = 8;
                result.Photometric = colourPels ? 2 : 1;
                setOPImgInfo(&result);
                if (spill) {
                    delete outputSpill;
                    outputSpill = spill.release();
                } else {
                    zorUtils::takeOverArray(output, outputLength, segment.release(), length);
                }
                functionSet = 11;
                return;
            }
        }
        zorImgProcessor& encoder = steps.current();
        // Image data only: the caller writes the structured fields.
        encoder.setParameter(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS, (unsigned char)0);
        if (rule.byteAlign)
            encoder.setParameter(ZORIMG_PARAM_BYTE_ALIGN_DATA, 1);
        if (rule.jpegQuality >= 0)
            encoder.setParameter(ZORIMG_PARAM_JPEG_QUALITY, rule.jpegQuality);
        else if (isPageInk())
            // A PDF page's JPEG picture, coded again: near what it was, not
            // a second loss as large as the first.
            encoder.setParameter(ZORIMG_PARAM_JPEG_QUALITY, PAGE_JPEG_QUALITY);
        int outDepth = 1;
        if (!bilevel) {
            int space = ZORIMG_COLORSPACE_GRAYSCALE;
            outDepth = 8;
            bool colorSource = depth == 24 || depth == 32 || colorTable;
            if (rule.color && colorSource) {
                if (rule.colorSpace == 2 && depth == 32) {
                    space = ZORIMG_COLORSPACE_CMYK;
                    outDepth = 32;
                } else {
                    // JPEG holds RGB as it stands or as YCbCr: CIELAB and
                    // YCrCb take the YCbCr form.
                    space = rule.colorSpace == 1 ? ZORIMG_COLORSPACE_RGB : 3;
                    outDepth = 24;
                }
            }
            encoder.setParameter(ZORIMG_PARAM_COLOR_SPACE, space);
        }
        unsigned char* encoded = nullptr;
        unsigned long length = 0;
        _zorImgInfo* record = nullptr;
        // Bilevel through the general IOCA encoding: Group 3 or Group 4 data
        // as read passes unchanged (rows not whole bytes only without the
        // byte-align switch), anything else becomes Group 4.
        encoder.encode(&encoded, &length, &record, bilevel ? ZORIMG_ENCODETYPE_IOCA : ZORIMG_ENCODETYPE_IOCA_JPEG);
        std::unique_ptr<unsigned char[]> owned(encoded);
        std::unique_ptr<_zorImgInfo> description(record);
        if (owned == nullptr || length == 0)
            return;
        // The written image says what it holds (a Group 4 width rounded to
        // whole bytes among it); the rest comes from the last bitmap.
        _zorImgInfo result = description != nullptr ? *description : source;
        try {
            zorImgProcessor written(ZORIMG_IMGTYPE_IOCA, owned.get(), length);
            if (_zorImgInfo* read = written.getInfo()) {
                result.Width = read->Width;
                result.Height = read->Height;
                result.Compression = read->Compression;
            }
        } catch (zorImgException* unread) {
            delete unread;
        }
        result.Type = ZORIMG_IMGTYPE_IOCA;
        result.BitsPerPixel = outDepth;
        result.SamplesPerPixel = outDepth == 24 ? 3 : (outDepth == 32 ? 4 : 1);
        result.BitsPerSample = outDepth == 1 ? 1 : 8;
        if (result.XResolution <= 0)
            result.XResolution = source.XResolution;
        if (result.YResolution <= 0)
            result.YResolution = source.YResolution;
        result.XResolution = shrunkResolution(result.XResolution);
        result.YResolution = shrunkResolution(result.YResolution);
        setOPImgInfo(&result);
        zorUtils::takeOverArray(output, outputLength, owned.release(), (uint64_t)length);
        functionSet = (unsigned char)(outDepth == 8 || outDepth == 24 ? 11 : (outDepth == 32 ? 45 : 10));
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
}

void zorImageObject::createOPImageForTIFF()
{
    if (output != nullptr || data == nullptr || dataLength == 0)
        return;
    try {
        zorImgProcessor processor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
        _zorImgInfo* info = keepInputInfo(processor);
        _zorImgDIB* dib = processor.getDIBData();
        unsigned long length = processor.getDIBDataLength();
        if (dib == nullptr || dib->Buffer == nullptr || length == 0)
            return;
        setOPImgInfo(info);
        setOPImageBuffer(dib->Buffer, length);
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
}

bool zorImageObject::isPassable(unsigned outputFormat, int formatType, bool color)
{
    const _zorImgInfo* info = compressedInfo;
    if (compressed == nullptr || compressedLength == 0 || info == nullptr || flip != 0 || transparent || mask)
        return false;
    int bpp = info->BitsPerPixel;
    switch (outputFormat) {
    case zorIni::OUT_JPEG:
        // A JPEG file holds the JPEG data as it stands: colour output takes
        // three samples, grey output one.
        return formatType == ZORIMG_ENC_JPEG && info->Compression == ZORIMG_COMPRESSION_JPEG &&
               (color ? bpp == 24 : bpp == 8);
    case zorIni::OUT_TIFF:
        // Bilevel fax encodings are written into the strips unchanged.
        if (bpp != 1)
            return false;
        if (formatType == ZORIMG_ENC_G4)
            return info->Compression == ZORIMG_COMPRESSION_G4;
        if (formatType == ZORIMG_ENC_G3)
            return info->Compression == ZORIMG_COMPRESSION_G3_1D;
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Unique id
// ---------------------------------------------------------------------------

void zorImageObject::setUniqueId(const char* id)
{
    std::snprintf(uniqueId, sizeof uniqueId, "%s", id != nullptr ? id : "");
}

const char* zorImageObject::getUniqueId()
{
    if (uniqueId[0] == '\0')
        generateUniqueId();
    return uniqueId;
}

void zorImageObject::generateUniqueId()
{
    if (md5Id == nullptr)
        generateMD5Id();
    if (md5Id != nullptr) {
        // Three Pearson hashes of the digest, each started from another byte.
        const PearsonTable& table = pearson();
        size_t n = std::strlen(md5Id);
        unsigned char h[3];
        for (int j = 0; j < 3; ++j) {
            unsigned char v = table.t[(static_cast<unsigned char>(md5Id[0]) + j) & 0xFF];
            for (size_t i = 1; i < n; ++i)
                v = table.t[v ^ static_cast<unsigned char>(md5Id[i])];
            h[j] = v;
        }
        std::snprintf(uniqueId, sizeof uniqueId, "%02X%02X%02X", h[0], h[1], h[2]);
        return;
    }
    if (objectId >= 0) {
        std::snprintf(uniqueId, sizeof uniqueId, "%06u", static_cast<unsigned>(objectId % 1000000) % 1000000u);
        return;
    }
    // "I" and five characters of the unique image name from its fourth; a
    // shorter name is padded with '0', never read past its end.
    char tail[6] = {'0', '0', '0', '0', '0', 0};
    if (uniqueImgName != nullptr) {
        size_t n = std::strlen(uniqueImgName);
        for (size_t i = 0; i < 5 && 3 + i < n; ++i)
            tail[i] = uniqueImgName[3 + i];
    }
    std::snprintf(uniqueId, sizeof uniqueId, "I%s", tail);
}
