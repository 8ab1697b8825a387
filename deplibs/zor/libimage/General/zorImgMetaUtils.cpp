/*
 * Pulls camera and frame details out of a JPEG held in memory or in a file. Both public readers
 * check the image type first, then hand the bytes to parseJPEG, which walks the marker segments,
 * takes the frame size and comment itself and passes the Exif payload to readTIFF. That function
 * drives one ExifReader over up to three directories: the first, the EXIF one it points to and the
 * thumbnail one chained after it. The byte order must be set by header() before a directory is
 * read. Damage found by the reader sets a lasting flag that makes the whole result null.
 */
#include "zorImgMetaUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "zorImgLogger.h"
#include "zorImgUtils.h"

// Clearing the raw bytes works only while the members are plain numbers, arrays and raw pointers;
// a member with its own constructor, such as std::string, would be overwritten after it was built.
// The two owned pointers must start out null because the destructor deletes them whether or not
// they were filled.
_zil_exif::_zil_exif()
{
    // Every field 0, false or null, the texts empty.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

_zil_exif::~_zil_exif()
{
    // Both buffers must come from new[], as they do in readTIFF, newText and parseJPEG. Deleting
    // null does nothing, so a record without a thumbnail or comment needs no test.
    delete[] Thumbnail;
    delete[] Comment;
}

namespace {

// EXIF values are read as doubles; one that does not fit the field's integer
// type is clamped (NaN reads 0), since the conversion is otherwise undefined.
template <class T> T clampTo(double v)
{
    // NaN is the one value that differs from itself. It has to be caught first, because both range
    // tests below are false for it and it would reach the cast.
    if (!(v == v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // For example 3000000000 read for an int32_t field becomes 2147483647, and -5 read for a
    // uint32_t becomes 0 through the test above.
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// JPEG markers.
const unsigned char M_SOI = 0xD8;
const unsigned char M_EOI = 0xD9;
const unsigned char M_SOS = 0xDA;
// APP1 also carries other payloads, such as XMP, so the marker alone does not identify EXIF;
// parseJPEG checks the signature as well.
const unsigned char M_APP1 = 0xE1;
const unsigned char M_COM = 0xFE;

// Tags of the first directory.
const uint16_t TAG_MAKE = 0x010F;
const uint16_t TAG_MODEL = 0x0110;
const uint16_t TAG_ORIENTATION = 0x0112;
const uint16_t TAG_X_RESOLUTION = 0x011A;
const uint16_t TAG_Y_RESOLUTION = 0x011B;
const uint16_t TAG_RESOLUTION_UNIT = 0x0128;
// The value of this entry is not a setting but the offset of a further directory, counted from the
// start of the TIFF data.
const uint16_t TAG_EXIF_IFD = 0x8769;
// Tags of the EXIF directory.
const uint16_t TAG_EXPOSURE_TIME = 0x829A;
const uint16_t TAG_FNUMBER = 0x829D;
const uint16_t TAG_EXPOSURE_PROGRAM = 0x8822;
const uint16_t TAG_ISO_SPEED = 0x8827;
const uint16_t TAG_EXIF_VERSION = 0x9000;
const uint16_t TAG_DATETIME_ORIGINAL = 0x9003;
const uint16_t TAG_COMPRESSED_BPP = 0x9102;
const uint16_t TAG_BRIGHTNESS = 0x9203;
const uint16_t TAG_EXPOSURE_BIAS = 0x9204;
const uint16_t TAG_SUBJECT_DISTANCE = 0x9206;
const uint16_t TAG_METERING_MODE = 0x9207;
const uint16_t TAG_LIGHT_SOURCE = 0x9208;
const uint16_t TAG_FLASH = 0x9209;
const uint16_t TAG_FOCAL_LENGTH = 0x920A;
const uint16_t TAG_USER_COMMENT = 0x9286;
const uint16_t TAG_EXIF_IMAGE_WIDTH = 0xA002;
const uint16_t TAG_FOCAL_PLANE_X_RES = 0xA20E;
const uint16_t TAG_FOCAL_PLANE_Y_RES = 0xA20F;
const uint16_t TAG_FOCAL_PLANE_UNIT = 0xA210;
// Tags of the thumbnail directory.
const uint16_t TAG_THUMBNAIL_OFFSET = 0x0201;
// Offset and length are separate entries that may come in either order, so readTIFF collects both
// before it copies anything.
const uint16_t TAG_THUMBNAIL_LENGTH = 0x0202;

// The EXIF user comment starts with an 8-byte character-code field.
const uint32_t USER_COMMENT_CODE = 8;

// Bytes per value of the TIFF field types 1 to 12; 0 for unknown types.
uint32_t typeSize(uint16_t type)
{
    // Indexed by the type code: type 3 takes 2 bytes and type 5, a pair of 32-bit numbers, takes
    // 8. Type 0 shares the result 0 with the codes above 12, and directory() skips such entries.
    static const uint32_t sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 0;
}

// A resolution unit code as the factor that turns a resolution into
// pixels per inch; 0 for an unknown code.
float unitFactor(double code)
{
    switch (clampTo<int32_t>(code)) {
    case 1:
    // Code 1 means no absolute unit in TIFF; it is treated like inches here.
    case 2: return 1.0f;
    // The resolution is divided by the factor: 100 pixels per centimetre / 0.3937008 gives about
    // 254 pixels per inch.
    case 3: return 0.3937008f;
    case 4: return 0.03937008f;
    case 5: return 0.00003937008f;
    default: return 0.0f;
    }
}

// One entry of a directory, with its value located inside the segment.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    // Either a place inside the directory entry itself or an offset read from it; directory()
    // settles which, so the users of an Entry need not care.
    uint32_t at;   // offset of the value in the TIFF data
    uint32_t size; // bytes of the value
};

// The TIFF data of the EXIF segment. Every read checks its bounds; a
// damaged structure sets bad and reads as 0.
class ExifReader {
public:
    // The bytes are neither copied nor owned and must outlive the reader.
    ExifReader(const unsigned char* data, uint32_t length) : d(data), n(length) {}

    // Never reset once set, so a caller can run several reads and test the flag once at the end.
    bool bad = false;

    bool header(uint32_t* firstIFD)
    {
        // A TIFF header is 8 bytes: two for the byte order, two for the number 42 and four for the
        // offset of the first directory.
        if (n < 8)
            return false;
        if (d[0] == 'I' && d[1] == 'I')
            motorola = false;
        else if (d[0] == 'M' && d[1] == 'M')
            motorola = true;
        else
            return false;
        // This read already depends on the byte order chosen above. The bytes 49 49 2A 00 give 42
        // in little-endian order; read the other way they would give 10752 and be refused.
        if (u16(2) != 42)
            return false;
        *firstIFD = u32(4);
        return !bad;
    }

    // Reads the entries of the directory at offset; next receives the
    // offset of the next directory. A directory seen before (a loop) or
    // lying outside the data is damage.
    template <class F> void directory(uint32_t offset, F onEntry, uint32_t* next = nullptr)
    {
        // The set of visited offsets is shared by all directories of one reader, so an EXIF or
        // thumbnail offset that points back to the first directory also counts as damage. The
        // insert runs before the bounds test, but a failure of either ends the reading anyway.
        if (bad || !seen.insert(offset).second || !fits(offset, 2)) {
            bad = true;
            return;
        }
        uint32_t count = u16(offset);
        // Two bytes of count, then 12 per entry: a directory at 8 with 10 entries ends at 8 + 2 +
        // 120 = 130. The sum is made in 64 bits so that a large offset cannot wrap round and pass
        // the test below.
        uint64_t end = static_cast<uint64_t>(offset) + 2 + 12ULL * count;
        if (end > n) {
            bad = true;
            return;
        }
        for (uint32_t i = 0; i < count && !bad; ++i) {
            uint32_t at = offset + 2 + 12 * i;
            Entry e;
            e.tag = u16(at);
            e.type = u16(at + 2);
            e.count = u32(at + 4);
            // A count near 4294967295 times 8 bytes does not fit 32 bits, so the product is kept
            // in 64 bits until it has been checked.
            uint64_t size = static_cast<uint64_t>(typeSize(e.type)) * e.count;
            if (typeSize(e.type) == 0)
                continue; // a type this reader does not know: skipped
            if (size > 0xFFFFFFFFULL) {
                bad = true;
                return;
            }
            e.size = static_cast<uint32_t>(size);
            // A value of up to 4 bytes is stored in the entry's last field; a larger one is
            // elsewhere and that field holds its offset. One 16-bit number is therefore read at at
            // + 8, while a 20-byte date is read where the field points.
            e.at = size <= 4 ? at + 8 : u32(at + 8);
            // Once this holds, number() and text() can reach the whole value without leaving the
            // data.
            if (!fits(e.at, e.size)) {
                bad = true;
                return;
            }
            onEntry(e);
        }
        // The link to the next directory follows the last entry. When the data ends before those 4
        // bytes, the result is 0, meaning no further directory, and this is not treated as damage.
        if (next != nullptr)
            *next = end + 4 <= n ? u32(static_cast<uint32_t>(end)) : 0;
    }

    // The first value of a numeric entry.
    double number(const Entry& e)
    {
        // An entry without values has no bytes to read, although its type is valid and it passed
        // the bounds test.
        if (e.count == 0)
            return 0;
        switch (e.type) {
        case 1: case 7: return d[e.at];
        // The signed types 6, 8 and 9 are cast so that the top bit counts as a sign: the byte FF
        // reads as -1, not 255.
        case 6: return static_cast<signed char>(d[e.at]);
        case 3: return u16(e.at);
        case 8: return static_cast<int16_t>(u16(e.at));
        case 4: return u32(e.at);
        case 9: return static_cast<int32_t>(u32(e.at));
        // A fraction is stored as numerator, then denominator: 1 and 125 read as 0.008. A zero
        // denominator gives 0 instead of infinity.
        case 5: {
            uint32_t den = u32(e.at + 4);
            return den == 0 ? 0 : static_cast<double>(u32(e.at)) / den;
        }
        case 10: {
            int32_t den = static_cast<int32_t>(u32(e.at + 4));
            return den == 0 ? 0 : static_cast<double>(static_cast<int32_t>(u32(e.at))) / den;
        }
        // The bits are copied into the float, since reading them through a pointer of another type
        // is undefined in C++.
        case 11: {
            uint32_t bits = u32(e.at);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case 12: {
            // u32 corrects the order only within 4 bytes, so the order of the two halves is chosen
            // here: the high half comes first in big-endian data and second in little-endian data.
            uint64_t bits = static_cast<uint64_t>(u32(e.at + (motorola ? 0 : 4))) << 32 | u32(e.at + (motorola ? 4 : 0));
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        // Text entries, type 2, end up here and read as 0.
        default: return 0;
        }
    }

    // The value's bytes as a text of at most size - 1 characters.
    void text(const Entry& e, char* out, size_t size, uint32_t skip = 0)
    {
        if (size == 0)
            return;
        out[0] = 0;
        // Also keeps the subtraction below from wrapping when the value is shorter than the part
        // to skip.
        if (e.size <= skip)
            return;
        size_t len = e.size - skip;
        const char* from = reinterpret_cast<const char*>(d + e.at + skip);
        // The text ends at the first zero byte, or at the end of the value when it has none. The
        // EXIF version, 4 characters without a terminator, therefore still fits its 5-byte field
        // whole.
        const void* zero = std::memchr(from, 0, len);
        if (zero != nullptr)
            len = static_cast<size_t>(static_cast<const char*>(zero) - from);
        // One byte stays reserved for the terminator: a 50-character maker name is cut to 31 in
        // the 32-byte field.
        if (len > size - 1)
            len = size - 1;
        std::memcpy(out, from, len);
        out[len] = 0;
    }

    const unsigned char* bytes(uint32_t at) const { return d + at; }
    // The second test subtracts only after the first has shown that at is not past the end, so
    // nothing wraps. With n = 100, 4 bytes at 98 fail because only 2 are left.
    bool fits(uint64_t at, uint64_t size) const { return at <= n && size <= n - at; }

private:
    uint16_t u16(uint32_t at)
    {
        if (!fits(at, 2)) {
            bad = true;
            return 0;
        }
        return motorola ? static_cast<uint16_t>(d[at] << 8 | d[at + 1]) : static_cast<uint16_t>(d[at + 1] << 8 | d[at]);
    }

    uint32_t u32(uint32_t at)
    {
        if (!fits(at, 4)) {
            bad = true;
            return 0;
        }
        if (motorola)
            return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
                   static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
        // Each byte is widened to unsigned before the shift, since a byte of 80 hex or more
        // shifted left by 24 would overflow a signed int.
        return static_cast<uint32_t>(d[at + 3]) << 24 | static_cast<uint32_t>(d[at + 2]) << 16 |
               static_cast<uint32_t>(d[at + 1]) << 8 | d[at];
    }

    const unsigned char* d;
    // Length of the TIFF data alone; offsets count from its first byte, not from the start of the
    // JPEG.
    uint32_t n;
    bool motorola = false;
    std::set<uint32_t> seen;
};

char* newText(const char* text)
{
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Fills exif from the TIFF data of the EXIF segment; false when damaged.
bool readTIFF(const unsigned char* tiff, uint32_t length, _zil_exif* exif)
{
    ExifReader r(tiff, length);
    uint32_t ifd0 = 0;
    if (!r.header(&ifd0))
        return false;
    uint32_t exifIFD = 0, ifd1 = 0;
    // The offsets of the other two directories are only noted during this pass and followed after
    // it, so directory reads are never nested.
    r.directory(ifd0, [&](const Entry& e) {
        switch (e.tag) {
        case TAG_MAKE: r.text(e, exif->Make, sizeof exif->Make); break;
        case TAG_MODEL: r.text(e, exif->Model, sizeof exif->Model); break;
        case TAG_ORIENTATION: {
            double v = r.number(e);
            // The range is tested on the double before the cast. NaN fails both comparisons and so
            // also gives 0.
            exif->Orientation = v >= 1 && v <= 8 ? static_cast<int32_t>(v) : 0;
            break;
        }
        case TAG_X_RESOLUTION: exif->XResolution = static_cast<float>(r.number(e)); break;
        case TAG_Y_RESOLUTION: exif->YResolution = static_cast<float>(r.number(e)); break;
        case TAG_RESOLUTION_UNIT: exif->ResolutionUnit = unitFactor(r.number(e)); break;
        case TAG_EXIF_IFD: exifIFD = clampTo<uint32_t>(r.number(e)); break;
        default: break;
        }
    }, &ifd1);
    double exifImageWidth = 0;
    if (exifIFD != 0) {
        char comment[256] = {0};
        r.directory(exifIFD, [&](const Entry& e) {
            switch (e.tag) {
            case TAG_EXPOSURE_TIME: exif->ExposureTime = static_cast<float>(r.number(e)); break;
            case TAG_FNUMBER: exif->FNumber = static_cast<float>(r.number(e)); break;
            case TAG_EXPOSURE_PROGRAM: exif->ExposureProgram = clampTo<int32_t>(r.number(e)); break;
            case TAG_ISO_SPEED: exif->ISOSpeedRatings = clampTo<int32_t>(r.number(e)); break;
            case TAG_EXIF_VERSION: r.text(e, exif->ExifVersion, sizeof exif->ExifVersion); break;
            case TAG_DATETIME_ORIGINAL: r.text(e, exif->DateTimeOriginal, sizeof exif->DateTimeOriginal); break;
            case TAG_COMPRESSED_BPP: exif->CompressedBitsPerPixel = clampTo<int32_t>(r.number(e)); break;
            case TAG_BRIGHTNESS: exif->BrightnessValue = static_cast<float>(r.number(e)); break;
            case TAG_EXPOSURE_BIAS: exif->ExposureBiasValue = static_cast<float>(r.number(e)); break;
            case TAG_SUBJECT_DISTANCE: exif->SubjectDistance = static_cast<float>(r.number(e)); break;
            case TAG_METERING_MODE: exif->MeteringMode = clampTo<int32_t>(r.number(e)); break;
            case TAG_LIGHT_SOURCE: exif->LightSource = clampTo<int32_t>(r.number(e)); break;
            // Only the lowest bit tells whether the flash fired; the higher bits hold other
            // details. 25 gives true and 16 gives false.
            case TAG_FLASH: exif->FlashFired = (clampTo<int32_t>(r.number(e)) & 1) != 0; break;
            case TAG_FOCAL_LENGTH: exif->FocalLength = static_cast<float>(r.number(e)); break;
            case TAG_USER_COMMENT: r.text(e, comment, sizeof comment, USER_COMMENT_CODE); break;
            // Kept apart from ImageWidth, which comes from the frame header; this width only
            // serves the sensor calculation at the end.
            case TAG_EXIF_IMAGE_WIDTH: exifImageWidth = r.number(e); break;
            case TAG_FOCAL_PLANE_X_RES: exif->FocalPlaneXResolution = static_cast<float>(r.number(e)); break;
            case TAG_FOCAL_PLANE_Y_RES: exif->FocalPlaneYResolution = static_cast<float>(r.number(e)); break;
            case TAG_FOCAL_PLANE_UNIT: exif->FocalPlaneResolutionUnit = unitFactor(r.number(e)); break;
            default: break;
            }
        });
        // The text is at most 255 characters here. The record owns the copy at once, so it is
        // freed with the record even if damage is found later.
        if (comment[0] != 0 && exif->Comment == nullptr)
            exif->Comment = newText(comment);
    }
    if (ifd1 != 0 && !r.bad) {
        uint32_t thumbAt = 0, thumbLength = 0;
        r.directory(ifd1, [&](const Entry& e) {
            if (e.tag == TAG_THUMBNAIL_OFFSET)
                thumbAt = clampTo<uint32_t>(r.number(e));
            else if (e.tag == TAG_THUMBNAIL_LENGTH)
                thumbLength = clampTo<uint32_t>(r.number(e));
        });
        if (!r.bad && thumbAt != 0 && thumbLength != 0) {
            // Tested before the allocation, so a false length cannot ask for more memory than the
            // segment holds, which is less than 64 KiB.
            if (!r.fits(thumbAt, thumbLength))
                return false;
            exif->Thumbnail = new unsigned char[thumbLength];
            std::memcpy(exif->Thumbnail, r.bytes(thumbAt), thumbLength);
            exif->ThumbnailLength = thumbLength;
        }
    }
    // Covers all three directories. Fields filled up to this point stay in the record, but
    // parseJPEG throws it away on false.
    if (r.bad)
        return false;
    // The sensor width in millimetres from the focal-plane pixels per unit.
    if (exifImageWidth > 0 && exif->FocalPlaneXResolution > 0 && exif->FocalPlaneResolutionUnit > 0)
        exif->SensorWidth = static_cast<float>(exifImageWidth * 25.4 * exif->FocalPlaneResolutionUnit /
                                               exif->FocalPlaneXResolution);
    return true;
}

bool isStartOfFrame(unsigned char m)
{
    // C4, C8 and CC lie in the same range but do not start a frame: they are the Huffman tables, a
    // reserved code and the arithmetic coding conditions.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments up to the scan; null unless an intact EXIF
// segment was found.
_zil_exif* parseJPEG(const unsigned char* d, uint32_t n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != M_SOI)
        return nullptr;
    // Held by a smart pointer so that each early return, and an exception from an allocation,
    // frees the record with its buffers.
    std::unique_ptr<_zil_exif> exif(new _zil_exif());
    std::unique_ptr<char[]> comment;
    bool found = false;
    uint32_t at = 2;
    // Four bytes are the marker and its length field, so both can be read in the loop without
    // another test.
    while (at + 4 <= n) {
        if (d[at] != 0xFF)
            return nullptr; // not a marker where one must be
        unsigned char marker = d[at + 1];
        // Moves on by one byte only, because the second FF may itself be the start of the real
        // marker.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == M_EOI || marker == M_SOS)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        uint32_t length = static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
        // The length counts its own 2 bytes but not the marker, so less than 2 is impossible.
        // Unlike a missing marker, which returns null, a cut segment keeps what was found before
        // it.
        if (length < 2 || length > n - at - 2)
            break; // a cut segment ends the walk
        const unsigned char* seg = d + at + 4;
        uint32_t segLength = length - 2;
        // The signature's 6 bytes are removed before readTIFF, since offsets inside the TIFF data
        // count from the byte after them. Once one segment has been read, later ones are passed
        // over.
        if (marker == M_APP1 && !found && segLength >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            if (!readTIFF(seg + 6, segLength - 6, exif.get()))
                return nullptr;
            found = true;
        } else if (marker == M_COM && !comment) {
            comment.reset(new char[segLength + 1]);
            std::memcpy(comment.get(), seg, segLength);
            comment[segLength] = 0;
        } else if (isStartOfFrame(marker) && segLength >= 6 && exif->JpegProcess == 0) {
            exif->JpegProcess = marker;
            exif->ImageHeight = static_cast<int32_t>(seg[1] << 8 | seg[2]);
            exif->ImageWidth = static_cast<int32_t>(seg[3] << 8 | seg[4]);
            exif->ColorImage = seg[5] == 3;
        }
        // Two bytes of marker plus the length: a segment at 2 with length 16 leads to the next
        // marker at 20.
        at += 2 + length;
    }
    if (!found)
        return nullptr;
    exif->HasExif = true;
    if (comment) { // the comment segment wins over the user comment
        delete[] exif->Comment;
        exif->Comment = comment.release();
    }
    return exif.release();
}

zorImgLogger* metaLogger()
{
    return zorImgLogger::getLibraryLogger();
}

// How much of a file the reader looks at: its marker segments come before
// the image data, each at most 64 KiB.
const size_t HEAD_LIMIT = 16u * 1024u * 1024u;

} // namespace

_zil_exif* zorImgMetaUtils::readEXIF(const unsigned char* data, unsigned int length)
{
    zorImgLogger::traceCall("zorImgMetaUtils", "readEXIF");
    if (data == nullptr || length == 0)
        return nullptr;
    ZORIMG_IMGTYPE type = zorImgUtils::getImageType(data, length);
    zorImgLogger* log = metaLogger();
    if (log != nullptr)
        log->logDebug("readExif( buffer ): Length=%ld Type=>%s", static_cast<long>(length),
                      zorImgUtils::getImageTypeName(type));
    if (type != ZORIMG_IMGTYPE_JPEG) {
        if (log != nullptr)
            log->logDebug("readExif( buffer ): Extracting EXIF failed, since image is not JPEG");
        return nullptr;
    }
    if (log != nullptr)
        log->logDebug("readExif( buffer ): JPEG image found, extracting EXIF");
    _zil_exif* exif = parseJPEG(data, length);
    if (log != nullptr)
        log->logDebug(exif != nullptr ? "readExif( buffer ): Extracting EXIF done"
                                      : "readExif( buffer ): EXIF not found in JPEG");
    return exif;
}

_zil_exif* zorImgMetaUtils::readEXIF(const char* path)
{
    zorImgLogger::traceCall("zorImgMetaUtils", "readEXIF");
    if (path == nullptr || path[0] == 0)
        return nullptr;
    ZORIMG_IMGTYPE type = zorImgUtils::getImageType(path);
    zorImgLogger* log = metaLogger();
    if (log != nullptr)
        log->logDebug("readExif( %s ): Type=>%s", path, zorImgUtils::getImageTypeName(type));
    if (type != ZORIMG_IMGTYPE_JPEG) {
        if (log != nullptr)
            log->logDebug("readExif( %s ): Extracting EXIF failed, since image is not JPEG", path);
        return nullptr;
    }
    if (log != nullptr)
        log->logDebug("readExif( %s ): JPEG image found, extracting EXIF", path);
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        // Saved at once, because the logging calls below may change errno.
        int error = errno;
        if (log != nullptr)
            log->logDebug("readExif( %s ): Opening file to read EXIF failed, rc=%d, reason=%s", path, error,
                          std::strerror(error));
        return nullptr;
    }
    // The segments before the image data are all the reader needs.
    std::vector<unsigned char> head;
    unsigned char chunk[65536];
    size_t n;
    // The limit is tested before each read, so the buffer can pass it by less than one chunk. A
    // read error looks like the end of the file, and the bytes gathered so far are still parsed.
    while (head.size() < HEAD_LIMIT && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        head.insert(head.end(), chunk, chunk + n);
    std::fclose(file);
    // The limit keeps the size far below 32 bits, so the cast loses nothing. An empty file gives
    // length 0, which parseJPEG rejects before it touches the pointer.
    _zil_exif* exif = parseJPEG(head.data(), static_cast<uint32_t>(head.size()));
    if (log != nullptr) {
        if (exif != nullptr)
            log->logDebug("readExif( %s ): Extracting EXIF done", path);
        else
            log->logDebug("readExif( %s ): EXIF not found in JPEG", path);
    }
    return exif;
}
