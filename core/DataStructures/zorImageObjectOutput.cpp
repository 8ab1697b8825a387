// zorImageObject: the work that needs the image library: the input
// description, the output images of PDF, AFP and raster output, the
// pass-through test and the unique id.
#include "zorImageObject.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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
#include "zorModelRecords.h"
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
} // namespace

// ---------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------

void zorImageObject::setIPImgInfo(const _zorImgInfo* info) { replaceInfo(ipInfo, info); }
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
            zorImgProcessor processor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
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
                    out = zorImageConversion::convert(processor, bestCompression);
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
    // Mapping 0x10 (position and trim) keeps the part inside the object area.
    if (mappingOption == 0x10 && trimSize.cx > 0 && trimSize.cy > 0 &&
        out.info.Compression == ZORIMG_COMPRESSION_UNCOMPRESSED && out.info.BitsPerPixel > 0) {
        int64_t x = leftTrim > 0 ? leftTrim : 0;
        int64_t y = topTrim > 0 ? topTrim : 0;
        int64_t w = std::min<int64_t>(trimSize.cx, out.info.Width - x);
        int64_t h = std::min<int64_t>(trimSize.cy, out.info.Height - y);
        if (w > 0 && h > 0) {
            zorImageConversion::Output trimmed = zorImageConversion::cropSamples(out, x, y, w, h);
            setTrimImgInfo(&trimmed.info);
            zorUtils::takeOverArray(trimBuffer, trimLength, trimmed.data.release(), trimmed.length);
        }
    }
    setOPImgInfo(&out.info);
    zorUtils::takeOverArray(output, outputLength, out.data.release(), out.length);
}

// ---------------------------------------------------------------------------
// AFP and raster output
// ---------------------------------------------------------------------------

void zorImageObject::createOPImageForAFP()
{
    if (output != nullptr || isTiled() || data == nullptr || dataLength == 0)
        return;
    try {
        zorImgProcessor processor(static_cast<ZORIMG_IMGTYPE>(imageType), data, (unsigned long)dataLength);
        _zorImgInfo* info = keepInputInfo(processor);
        int bpp = info != nullptr ? info->BitsPerPixel : 1;
        ZORIMG_ENCODETYPE type = bpp == 1 ? ZORIMG_ENCODETYPE_IOCA_G4 : ZORIMG_ENCODETYPE_IOCA_JPEG;
        // Image data only: the caller writes the structured fields.
        processor.setParameter(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS, (unsigned char)0);
        unsigned char* encoded = nullptr;
        unsigned long length = 0;
        _zorImgInfo* record = nullptr;
        processor.encode(&encoded, &length, &record, type);
        std::unique_ptr<unsigned char[]> owned(encoded);
        std::unique_ptr<_zorImgInfo> description(record);
        if (owned == nullptr)
            return;
        setOPImgInfo(description != nullptr ? description.get() : info);
        zorUtils::takeOverArray(output, outputLength, owned.release(), (uint64_t)length);
        int outBpp = opInfo != nullptr ? opInfo->BitsPerPixel : bpp;
        functionSet = (unsigned char)(outBpp == 8 || outBpp == 24 ? 11 : (outBpp == 32 ? 45 : 10));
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
