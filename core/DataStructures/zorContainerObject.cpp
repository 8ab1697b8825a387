/*
 * Holds an embedded object's bytes in memory or in a file and prepares the pictures among them for
 * output. getIPImgInfo describes the picture as received, and createOPImage turns it into output
 * samples, plus a trimmed copy where one is asked for. compress then writes the result to a cache
 * file that belongs to the container. Each of these steps runs on demand and keeps its result, so
 * setting new data or a new file name has to drop the old description. openPicture is the one
 * place that chooses between memory and file as the source for the image library.
 */
#include "zorContainerObject.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zorGlobalDSPool.h"
#include "zorImageConversion.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorLogStream.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVisitor.h"

namespace {
// Display name and file extension of each object type, code 0 first.
struct ObjectTypeRow {
    const char* name;
    const char* extension; // null where the type has none
};
// A row's position is the object type code that looks it up, so a new type goes at the end and no
// row may be moved or removed.
const ObjectTypeRow kObjectTypes[] = {
    {"Unknown", nullptr}, // 0
    {"IOCA FS 10", "ica"}, // 1
    {"IOCA FS 11", "ica"}, // 2
    {"IOCA FS 45", "ica"}, // 3
    {"EPS", "eps"}, // 4
    {"TIFF", "tif"}, // 5
    {"COM Setup File", nullptr}, // 6
    {"Tape Label Setup File", nullptr}, // 7
    {"Windows DIB", "dib"}, // 8
    {"OS/2 DIB", "dib"}, // 9
    {"PCX", "pcx"}, // 10
    {"Color Mapping Table", nullptr}, // 11
    {"GIF", "gif"}, // 12
    {"JPEG", "jpg"}, // 13
    {"AnaStack Control Record", nullptr}, // 14
    {"PDF Single Page Object", "pdf"}, // 15
    {"PDF Resource Object", "pdf"}, // 16
    {"PCL", "pcl"}, // 17
    {"IOCA FS 42", "ica"}, // 18
    {"Resident Color Profile", nullptr}, // 19
    {"IOCA FS 45 Tile", "ica"}, // 20
    {"EPS With Transparency", "eps"}, // 21
    {"PDF With Transparency", "pdf"}, // 22
    {"TrueType/OpenType Font", "ttf"}, // 23
    {"TrueType/OpenType Font Collection", "ttc"}, // 24
    {"Resource Access Table", nullptr}, // 25
    {"IOCA FS 40", "ica"}, // 26
    {"UP3i Print Data", nullptr}, // 27
    {"Color Management Resource", nullptr}, // 28
    {"JPEG 2000", "jp2"}, // 29
    {"PNG", "png"}, // 30
    {"BMP", "bmp"}, // 31
};

const int kObjectTypeCount = static_cast<int>(sizeof kObjectTypes / sizeof kObjectTypes[0]);
} // namespace

zorContainerObject::zorContainerObject()
    : name(nullptr), uniqueImgName(nullptr), objectType(IOB_UNKNOWN), data(nullptr),
      dataLength(0), fileName(nullptr), deleteCacheFile(false), ocdOrigin(OCD_MEMORY),
      size{0, 0}, xOrigin(0), yOrigin(0), refCoordinateSystem(0xFF), mappingOption(32),
      transparent(false), imageHandle(nullptr), transparentIndex(-1)
{
}

// The file is removed before the members are freed, because dataFileName reads its path from
// fileName. The buffers go with delete[], so arrays handed to the container must come from new[].
zorContainerObject::~zorContainerObject()
{
    // A cache file of the container's own goes with it.
    if (deleteCacheFile && dataFileName() != nullptr)
        std::remove(dataFileName());
    delete[] name;
    delete[] uniqueImgName;
    delete[] data;
    delete fileName;
    delete ipImgInfo;
    delete opImgInfo;
    delete[] opBuffer;
    delete trimImgInfo;
    delete[] trimBuffer;
}

// Codes below 1 or past the table's end give "Unknown", so the result is never null.
const char* zorContainerObject::getObjectTypeAsString(int type)
{
    if (type <= 0 || type >= kObjectTypeCount)
        return kObjectTypes[0].name;
    return kObjectTypes[type].name;
}

// Null has two causes: a code outside the table, or a known type without an extension. Callers
// must be ready for it.
const char* zorContainerObject::getTypeBasedExt(int type)
{
    if (type <= 0 || type >= kObjectTypeCount)
        return nullptr;
    return kObjectTypes[type].extension;
}

// The image steps below rely on this as their gate. IOCA, EPS, PDF and JPEG 2000 objects are not
// counted as images here, so they get no description, header or output samples.
bool zorContainerObject::isImage() const
{
    switch (objectType) {
    case 5:  // TIFF
    case 8:  // Windows DIB
    case 9:  // OS/2 DIB
    case 10: // PCX
    case 12: // GIF
    case 13: // JPEG
    case 30: // PNG
    case 31: // BMP
        return true;
    default:
        return false;
    }
}

// The id takes its extension from objectType, so the type has to be set before the name. A named
// object gets the name, an underscore and the id; without a name the id stands alone.
void zorContainerObject::setName(const char* aName)
{
    name = zorUtils::copyText(name, aName);
    char id[64];
    zorUtils::getUniqueImageId(id, sizeof id, getTypeBasedExt(objectType));
    if (aName == nullptr || *aName == '\0') {
        uniqueImgName = zorUtils::copyText(uniqueImgName, id);
        return;
    }
    std::string unique = std::string(aName) + "_" + id;
    uniqueImgName = zorUtils::copyText(uniqueImgName, unique.c_str());
}

// The container takes over the array and frees it later, so the caller must not delete it. A
// negative length is stored as 0.
void zorContainerObject::setData(unsigned char* d, int64_t length)
{
    zorUtils::takeOverArray(data, dataLength, d, length > 0 ? length : 0);
    forgetIPImgInfo();
}

// Writes nothing itself: the file must already hold the data, since the copy in memory is given up
// here.
void zorContainerObject::moveDataToFile(const char* path)
{
    setFileName(path);
    setData(nullptr, 0);
    ocdOrigin = OCD_FILE;
}

// On failure the container is unchanged and still holds its data in memory.
bool zorContainerObject::moveDataToCacheFile(const char* ext)
{
    const std::string path = newCacheFilePath(ext);
    if (path.empty())
        return false;
    // writeFile gives 1 once every byte is written; a part-written file is
    // not left behind.
    if (zorUtils::writeFile(path.c_str(), data, static_cast<unsigned long>(dataLength)) != 1) {
        std::remove(path.c_str());
        return false;
    }
    moveDataToFile(path.c_str());
    // Marks the file as the container's own, so the destructor removes it.
    setDeleteCacheFile(true);
    return true;
}

void zorContainerObject::fillBuffer(const char* path)
{
    if (path == nullptr)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // In this mode only the path is recorded and the file is not opened, so a missing file shows
    // up only when the data is used.
    if (ini != nullptr && ini->isSaveOCDataOnDisk()) {
        setFileName(path);
        return;
    }
    // The whole file into memory; a file that cannot be read whole leaves
    // the container without data.
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // The error flag has to be read before fclose, after which the stream may not be used.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || bytes.empty())
        return;
    // A vector cannot give up its storage, so the bytes are copied into a new[] array that setData
    // can take over.
    unsigned char* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    setData(copy, (int64_t)bytes.size());
}

void zorContainerObject::setFileName(const char* path)
{
    fileName = zorUtils::copyText(fileName, path);
    forgetIPImgInfo();
}

// Both results were derived from the old source and are built again on the next request. Pointers
// that getIPImgInfo or getBitmapInfoHdr returned earlier are invalid after this.
void zorContainerObject::forgetIPImgInfo()
{
    delete ipImgInfo;
    ipImgInfo = nullptr;
    bitmapHeader.reset();
}

// An empty path counts as none, so callers need only one null test.
const char* zorContainerObject::dataFileName() const
{
    if (fileName == nullptr || fileName->getValue() == nullptr || fileName->getValue()[0] == '\0')
        return nullptr;
    return fileName->getValue();
}

// The caller owns the processor. Memory is used only when the object is not kept on disk;
// otherwise the file name must be set, which getIPImgInfo checks beforehand.
zorImgProcessor* zorContainerObject::openPicture()
{
    if (data != nullptr && !isDataSavedToDisk())
        return new zorImgProcessor(data, (unsigned long)dataLength);
    return new zorImgProcessor(dataFileName());
}

// The description is read once and then kept. A failed attempt stores nothing, so the next call
// tries again.
_zorImgInfo* zorContainerObject::getIPImgInfo()
{
    if (ipImgInfo != nullptr || !isImage())
        return ipImgInfo;
    const char* label = name != nullptr ? name : "";
    if (isDataSavedToDisk() && dataFileName() == nullptr) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Container Object <%s> Filename is null", label);
        return nullptr;
    }
    if (data == nullptr && dataFileName() == nullptr) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! Container Object <%s> data is null", label);
        return nullptr;
    }
    // The image library's own description: strips, predictor and
    // resolution as well as the size and depth.
    try {
        std::unique_ptr<zorImgProcessor> processor(openPicture());
        _zorImgInfo* info = processor->getInfo();
        if (info != nullptr) {
            // A copy is kept because the processor that supplied the description is destroyed at
            // the end of this block.
            ipImgInfo = new _zorImgInfo(*info);
            takeTransparency(*info);
        }
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
    return ipImgInfo;
}

// The index goes back to -1 and the colour to 0 first, so values from an earlier picture cannot
// remain when the new one has no binary transparency.
void zorContainerObject::takeTransparency(const _zorImgInfo& info)
{
    transparent = info.Transparent && info.TransparencyType != ZORIMG_TRANSPARENCY_NONE;
    transparencyType = transparent ? static_cast<int>(info.TransparencyType) : 0;
    transparentIndex = -1;
    transparentColor = 0;
    if (transparencyType == ZORIMG_TRANSPARENCY_BINARY) {
        transparentIndex = static_cast<int>(info.TransparentColorIndex);
        const _zorRGBQuad& c = info.TransparentColor;
        // Red is in the highest of the three bytes here, the reverse of zorColor's packed RGB: red
        // 255, green 128, blue 0 gives 0xFF8000.
        transparentColor = static_cast<long>(c.Red) << 16 | static_cast<long>(c.Green) << 8 | c.Blue;
    }
}

// The container owns the header, which stays valid until the data or file name changes. Null means
// there is no readable picture or its size is not positive.
const tagBITMAPINFOHEADER* zorContainerObject::getBitmapInfoHdr()
{
    if (bitmapHeader != nullptr)
        return bitmapHeader.get();
    _zorImgInfo* info = getIPImgInfo();
    if (info == nullptr || info->Width <= 0 || info->Height <= 0)
        return nullptr;
    bitmapHeader.reset(new tagBITMAPINFOHEADER());
    tagBITMAPINFOHEADER& h = *bitmapHeader;
    h.biSize = sizeof(tagBITMAPINFOHEADER);
    h.biWidth = info->Width;
    h.biHeight = info->Height;
    h.biPlanes = 1;
    h.biBitCount = (uint16_t)(info->BitsPerPixel > 0 ? info->BitsPerPixel : 0);
    // Pels per metre, as the header's fields hold them; 0 when unknown.
    h.biXPelsPerMeter = info->XResolution > 0 ? (int32_t)(info->XResolution / 0.0254 + 0.5) : 0;
    // Dividing by 0.0254 turns pels per inch into pels per metre: 300 / 0.0254 = 11811.02, stored
    // as 11811.
    h.biYPelsPerMeter = info->YResolution > 0 ? (int32_t)(info->YResolution / 0.0254 + 0.5) : 0;
    return bitmapHeader.get();
}

// Works only on pictures kept on disk and only until it has succeeded once. The visitor is tested
// for null but not otherwise used.
void zorContainerObject::compress(zorVisitor* visitor)
{
    if (visitor == nullptr || !isImage() || !isDataSavedToDisk() || dataFileName() == nullptr || compressedToDisk)
        return;
    createOPImage();
    // The trimmed picture is preferred; without one the whole picture is written.
    bool trim = trimBuffer != nullptr && trimImgInfo != nullptr;
    _zorImgInfo* info = trim ? trimImgInfo : opImgInfo;
    unsigned char* bytes = trim ? trimBuffer : opBuffer;
    uint64_t length = trim ? trimLength : opLength;
    if (info == nullptr || bytes == nullptr || length == 0)
        return;
    // Bilevel samples go to the file as Group 4: the placement takes it as
    // it stands, at a fraction of the size. JPEG is compressed already;
    // deeper samples stay plain, which the placement compresses itself.
    std::unique_ptr<unsigned char[]> coded;
    // Changes go into a copy, so the stored description still fits the buffer in memory if a later
    // step fails.
    _zorImgInfo written = *info;
    if (info->Compression == ZORIMG_COMPRESSION_UNCOMPRESSED && info->BitsPerPixel == 1) {
        try {
            _zorImgInfo raw = *info;
            raw.Type = ZORIMG_IMGTYPE_RAW;
            zorImgProcessor processor(&raw, bytes, (unsigned long)length, nullptr);
            unsigned char* g4 = nullptr;
            unsigned long g4Length = 0;
            processor.encode(&g4, &g4Length, ZORIMG_ENCODETYPE_CCITT_G4);
            // Owned at once, so the early returns below free it.
            coded.reset(g4);
            // An empty result leaves bytes and length alone, and the plain samples are written
            // instead.
            if (coded != nullptr && g4Length > 0) {
                bytes = coded.get();
                length = g4Length;
                written.Compression = ZORIMG_COMPRESSION_G4;
            }
        } catch (zorImgException* e) {
            zorImageConversion::raiseImageError(e);
        }
    }
    // The placed picture goes into a new cache file of the container's own:
    // a file the container was given (a resource library's) is
    // left alone, and an earlier cache file goes only once the new one is
    // whole.
    std::string target = newCacheFilePath("img");
    if (target.empty())
        return;
    if (zorUtils::writeFile(target.c_str(), bytes, (unsigned long)length) != 1) {
        std::remove(target.c_str());
        return;
    }
    // Must come before fileName is replaced, or dataFileName would name the new file and that one
    // would be removed.
    if (deleteCacheFile)
        std::remove(dataFileName());
    // Set directly, because setFileName would drop ipImgInfo, which describes the picture as
    // received and not the converted file.
    fileName = zorUtils::copyText(fileName, target.c_str());
    deleteCacheFile = true;
    // What is held in memory is what the file holds.
    *(trim ? trimImgInfo : opImgInfo) = written;
    if (coded != nullptr) {
        if (trim)
            zorUtils::takeOverArray(trimBuffer, trimLength, coded.release(), length);
        else
            zorUtils::takeOverArray(opBuffer, opLength, coded.release(), length);
    }
    // Set only at the very end, so a call that failed earlier can be repeated.
    compressedToDisk = true;
}

void zorContainerObject::createOPImage()
{
    // An existing buffer is not built again. The last test also fills ipImgInfo, which the JPEG
    // branch below copies.
    if (opBuffer != nullptr || !isImage() || getIPImgInfo() == nullptr)
        return;
    zorImageConversion::Output out;
    zorImageConversion::Output trimmed;
    bool trim = mappingOption == 0x10 && trimSize.cx > 0 && trimSize.cy > 0;
    try {
        std::unique_ptr<zorImgProcessor> processor(openPicture());
        zorImageConversion::Output samples;
        if (objectType == IOB_JPEG) {
            // JPEG goes into every placement as it stands.
            if (data != nullptr && !isDataSavedToDisk()) {
                // opBuffer and data are freed separately, so the output needs its own copy of the
                // bytes.
                out.data.reset(new unsigned char[dataLength]);
                std::memcpy(out.data.get(), data, dataLength);
                out.length = (uint64_t)dataLength;
            } else {
                unsigned char* bytes = nullptr;
                unsigned long length = 0;
                if (zorUtils::readFile(dataFileName(), &bytes, &length) != 1)
                    return;
                out.data.reset(bytes);
                out.length = length;
            }
            out.info = *ipImgInfo;
            // A JPEG is decoded only when it must be trimmed, since cropping works on samples; the
            // untrimmed output keeps the original bytes.
            if (trim)
                samples = zorImageConversion::convert(*processor, false);
        } else {
            samples = zorImageConversion::convert(*processor, false);
            if (trim)
                out.info = samples.info;
        }
        if (trim) {
            int64_t x = leftTrim > 0 ? leftTrim : 0;
            int64_t y = topTrim > 0 ? topTrim : 0;
            // The cut is limited to what lies right of the left edge: for a width of 1000, a
            // leftTrim of 900 and a trim width of 200, w is 100. An offset past the picture makes
            // w zero or negative, and no trimmed copy is made.
            int64_t w = std::min<int64_t>(trimSize.cx, samples.info.Width - x);
            int64_t h = std::min<int64_t>(trimSize.cy, samples.info.Height - y);
            if (w > 0 && h > 0)
                trimmed = zorImageConversion::cropSamples(samples, x, y, w, h);
        }
        if (objectType != IOB_JPEG) {
            // Moved only after the crop, which still reads samples.
            out = std::move(samples);
            // Samples of a palette picture are indices into its table.
            _zorRGBQuad* table = nullptr;
            int entries = 0;
            if (out.info.BitsPerPixel <= 8)
                processor->getColorTable(&table, &entries);
            if (table != nullptr && entries > 0) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(table);
                // The table is copied as raw bytes, entries times the size of one entry, because
                // the processor goes away at the end of the block.
                colorTable.assign(bytes, bytes + static_cast<size_t>(entries) * sizeof(_zorRGBQuad));
            }
        }
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
    // Nothing has been stored at this point, so a failed conversion leaves the container as it was
    // and a later call can try again.
    if (out.data == nullptr)
        return;
    opImgInfo = new _zorImgInfo(out.info);
    zorUtils::takeOverArray(opBuffer, opLength, out.data.release(), out.length);
    if (trimmed.data != nullptr) {
        trimImgInfo = new _zorImgInfo(trimmed.info);
        zorUtils::takeOverArray(trimBuffer, trimLength, trimmed.data.release(), trimmed.length);
    }
}

// The visitor decides how the object is output; a null visitor writes nothing.
void zorContainerObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeContainerObject(this);
}

// Only makes up a name and creates no file. Process 4711 with the counter at 3 and ext "img" gets
// a name ending in _4711_3.img. The result is empty when there is no temporary folder, which
// callers treat as failure.
std::string zorContainerObject::newCacheFilePath(const char* ext)
{
    char* folder = zorUtils::getSystemTempPath();
    if (folder == nullptr)
        return std::string();
    std::string path = folder;
    // The folder text is the caller's to free, and path already holds a copy.
    delete[] folder;
    char id[64];
    zorUtils::getUniqueImageId(id, sizeof id, "oc");
    // The process id keeps the caches of processes sharing the folder apart.
    path += std::string(id) + "_" + std::to_string(static_cast<long>(getpid())) + "_" +
            std::to_string(++zorUtils::uiUniqueFileCount);
    if (ext != nullptr)
        path += std::string(".") + ext;
    return path;
}
