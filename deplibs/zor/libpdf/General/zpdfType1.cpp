// Type 1 font files: programs in PFB segments, metrics in PFM files, and the
// font map file that says where a font's files are.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zpdfPrivate.h"

namespace {

// Indexed by the section being read; readSegments returns 4, 5 or 6 along with the matching text.
const char* const sectionErrors[3] = {"ReadPFB - ASCII section-1 read error: %s",
                                      "ReadPFB - BINARY section-2 read error: %s",
                                      "ReadPFB - ASCII section-3 read error: %s"};

// Each byte is widened before its shift, since a top byte of 128 or more would otherwise be
// shifted into the sign bit of an int. The bytes 0, 2, 0, 0 give 512.
uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads the three segments of a PFB program held in memory.
int readSegments(_zpdf_doc* doc, const unsigned char* data, int64_t length, _zpdf_ext_font* record,
                 const char* name)
{
    // The segments are gathered in a stream of their own, and the record is touched only after all
    // three are in; a failure leaves its earlier program in place.
    _zpdf_memoryStream* program = zpdf_openMemoryStream();
    if (program == nullptr)
        return 1;
    // Segment types in file order: text, encrypted binary, text.
    const int expected[3] = {1, 2, 1};
    int64_t at = 0;
    int64_t lengths[3] = {0, 0, 0};
    unsigned char marker = 0, type = 0;
    for (int section = 0; section < 3; ++section) {
        // With fewer than two bytes left, marker and type keep their former values, and the length
        // test below then refuses the section.
        if (length - at > 1) {
            marker = data[at];
            type = data[at + 1];
            at += 2;
        }
        // A wrong mark or type only warns; reading goes on with the length that follows it.
        if (marker != 128)
            zpdf_GlobalWarning(1, ZPDF_MODULE, "ReadPFB - Bad magic number: %d (128 expected) in section %d for %s",
                               marker, section + 1, name);
        else if (type != expected[section])
            zpdf_GlobalWarning(1, ZPDF_MODULE, "ReadPFB - Unexpected type: %d (%d expected) in section %d for %s",
                               type, expected[section], section + 1, name);
        // A segment longer than the bytes left is refused, never read past.
        if (length - at < 4 || static_cast<int64_t>(le32(data + at)) > length - at - 4 ||
            le32(data + at) > static_cast<uint32_t>(INT32_MAX - program->length - 1)) {
            // Reached also when the joined program would outgrow the stream's 32-bit length. The
            // half-filled stream is closed here because nothing else owns it yet.
            zpdf_GlobalError(1, ZPDF_MODULE, sectionErrors[section], name);
            zpdf_closeMemoryStream(program);
            return 4 + section;
        }
        const uint32_t size = le32(data + at);
        at += 4;
        // Only the text just added has its line ends changed. The binary segment must stay as it
        // is, since a byte 13 there is cipher data. One byte replaces one byte, so the segment
        // lengths still hold.
        const int32_t start = program->length;
        zpdf_writeMemoryStream(program, data + at, static_cast<int32_t>(size));
        if (expected[section] == 1)
            for (int32_t i = start; i < program->length; ++i)
                if (program->buffer[i] == '\r')
                    program->buffer[i] = '\n';
        lengths[section] = size;
        at += size;
    }
    zpdf_closeMemoryStream(record->program);
    record->program = program;
    record->length1 = lengths[0];
    record->length2 = lengths[1];
    record->length3 = lengths[2];
    record->length = program->length;
    record->kind = 0;
    // Comes last because the metadata reader needs the record's program and length1, both set just
    // above.
    if (doc != nullptr && doc->pdfaEnabled) {
        _zpdf_font_pfb_readMetadata(record);
        zpdf_setPDFLevel(doc, 1, 4);
    }
    return 0;
}

uint32_t be32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

uint16_t be16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// "dir" + "/" + "file".
void joinPath(char* out, size_t size, const char* dir, const char* file)
{
    std::snprintf(out, size, "%s/%s", dir, file);
}

// The texts of the first two parenthesised items of a line; false when
// there are fewer.
bool twoItems(const char* line, std::string& first, std::string& second)
{
    // Both texts are collected locally, so first and second stay unchanged when the line falls
    // short. An item ends at the first ")" after its "(": "Foo (a.pfm) (b.pfb)" gives a.pfm and
    // b.pfb.
    std::string items[2];
    const char* p = line;
    for (int i = 0; i < 2; ++i) {
        const char* open = std::strchr(p, '(');
        if (open == nullptr)
            return false;
        const char* close = std::strchr(open + 1, ')');
        if (close == nullptr)
            return false;
        items[i].assign(open + 1, close);
        p = close + 1;
    }
    first = items[0];
    second = items[1];
    return true;
}

} // namespace

// Finds a table through the directory at the front of the font. Returns its offset from the start
// of the data, -1 for a tag that is not four characters, -2 for data too short for the header, and
// -3 for a table not found or not inside the data. tableLength is written only on success, and may
// be null.
int64_t _zpdf_font_ttf_fetchTableOffset(const unsigned char* data, int64_t length, const char* tag,
                                        int64_t* tableLength)
{
    if (tag == nullptr || std::strlen(tag) != 4)
        return -1;
    if (data == nullptr || length < 12)
        return -2;
    const int tables = be16(data + 4);
    for (int i = 0; i < tables; ++i) {
        // Directory entries take 16 bytes each after a header of 12, so the third one (i = 2)
        // starts at 44. Its offset field is 8 bytes in and its length field 12 bytes in.
        const int64_t entry = 12 + 16 * static_cast<int64_t>(i);
        if (entry + 16 > length)
            return -3;
        if (std::memcmp(data + entry, tag, 4) != 0)
            continue;
        const int64_t offset = be32(data + entry + 8), size = be32(data + entry + 12);
        // A table that lies outside the data is as good as absent.
        if (offset > length || size > length - offset)
            return -3;
        if (tableLength != nullptr)
            *tableLength = size;
        return offset;
    }
    return -3;
}

void _zpdf_font_ttf_readMetadata(_zpdf_ext_font* record)
{
    if (record == nullptr || record->program == nullptr)
        return;
    const unsigned char* data = record->program->buffer;
    const int64_t length = record->program->length;
    int64_t size = 0;
    const int64_t name = _zpdf_font_ttf_fetchTableOffset(data, length, "name", &size);
    if (name >= 0 && size >= 6) {
        const int count = be16(data + name + 2);
        // Text offsets in the entries count from this string area, which itself is given relative
        // to the start of the table.
        const int64_t strings = name + be16(data + name + 4);
        // The count comes from the font, so the loop also stops where the next 12-byte entry would
        // pass the end of the table.
        for (int i = 0; i < count && 6 + 12 * static_cast<int64_t>(i + 1) <= size; ++i) {
            const unsigned char* r = data + name + 6 + 12 * i;
            const int platform = be16(r), encoding = be16(r + 2), language = be16(r + 4), id = be16(r + 6);
            const int64_t textLength = be16(r + 8), at = strings + be16(r + 10);
            const bool wanted = id == 0 && textLength != 0 &&
                                ((platform == 1 && encoding == 0 && language == 0) ||
                                 (platform == 2 && (encoding == 0 || encoding == 2)));
            if (!wanted)
                continue;
            if (at + textLength > name + size)
                break; // the string runs past its table
            std::free(record->copyright);
            record->copyright = static_cast<char*>(std::malloc(static_cast<size_t>(textLength) + 1));
            _zpdf_malloc_check(record->copyright);
            if (record->copyright != nullptr) {
                // The text is copied byte for byte, with no change of encoding; only the
                // terminator is added.
                std::memcpy(record->copyright, data + at, static_cast<size_t>(textLength));
                record->copyright[textLength] = '\0';
            }
            break;
        }
    }
    // size is set afresh here when the table is found; after a failed lookup it still belongs to
    // the table before, which is why the offset is tested first.
    const int64_t os2 = _zpdf_font_ttf_fetchTableOffset(data, length, "OS/2", &size);
    if (os2 >= 0 && size >= 10) {
        const int fsType = be16(data + os2 + 8);
        // The bits are tested from 8 downwards, so the first one set decides: a value of 12 gives
        // "Edit allowed", although bit 4 is set too. With none of the three set, the last text is
        // taken.
        const char* rights = (fsType & 8) ? "Edit allowed"
                             : (fsType & 4) ? "Preview & Print allowed"
                             : (fsType & 2) ? "Modification/Copying restricted"
                                            : "All operations are allowed";
        std::free(record->rights);
        record->rights = zpdfCopy(rights);
        // The vendor takes bytes 58 to 61, hence a table of at least 62 bytes. The font stores no
        // terminator, so one is added before copying.
        if (size >= 62 && data[os2 + 58] != 0) {
            char vendor[5];
            std::memcpy(vendor, data + os2 + 58, 4);
            vendor[4] = '\0';
            std::free(record->vendor);
            record->vendor = zpdfCopy(vendor);
        }
    }
}

void _zpdf_font_pfb_readMetadata(_zpdf_ext_font* record)
{
    if (record == nullptr || record->program == nullptr || record->length1 <= 0)
        return;
    // Only the clear text segment is searched; length1 limits the copy to it, and the encrypted
    // part is left out.
    const std::string text(reinterpret_cast<char*>(record->program->buffer),
                           static_cast<size_t>(record->length1));
    const size_t notice = text.find("/Notice ");
    if (notice == std::string::npos || notice == 0)
        return;
    const size_t open = text.find('(', notice);
    if (open == std::string::npos)
        return;
    // The notice ends at the second ")" after it, so a "(c)" inside it
    // does not end it; without two, it runs to the first.
    size_t close = text.find(')', open + 1);
    if (close == std::string::npos)
        return;
    const size_t second = text.find(')', close + 1);
    if (second != std::string::npos)
        close = second;
    std::free(record->copyright);
    record->copyright = zpdfCopy(text.substr(open + 1, close - open - 1).c_str());
}

// Reads a program already in memory. Returns 0, 1 for unusable arguments or no stream, or 4 to 6
// for the section that failed. The data stays the caller's.
int _zpdf_readPFBFromBuffer(_zpdf_doc* doc, const unsigned char* data, int64_t length,
                            _zpdf_ext_font* record, const char* name)
{
    if (record == nullptr)
        return 1;
    if (data == nullptr || length <= 0) {
        zpdf_GlobalError(1, ZPDF_MODULE, "ReadPFB - Input buffer is null for %s", name != nullptr ? name : "");
        return 1;
    }
    return readSegments(doc, data, length, record, name != nullptr ? name : "");
}

int _zpdf_readPFB(_zpdf_doc* doc, const char* path, _zpdf_ext_font* record)
{
    unsigned char* data = nullptr;
    uint64_t size = 0;
    // The file is opened once just to tell a path that cannot be opened (1) from a file that
    // cannot be read (4).
    FILE* probe = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (probe == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "ReadPFB - Unable to open PFB file: %s", path != nullptr ? path : "");
        return 1;
    }
    std::fclose(probe);
    if (_zpdf_readFile(path, &data, &size) != 1) {
        zpdf_GlobalError(1, ZPDF_MODULE, sectionErrors[0], path);
        return 4;
    }
    int result = readSegments(doc, data, static_cast<int64_t>(size), record, path);
    std::free(data);
    return result;
}

// Reads the metrics into the font and its descriptor. Returns 1 when an argument is null or the
// file cannot be opened, 2 when its contents are refused, 3 when the width table starts past the
// end of the file, and 4 when it runs past the end or memory is short. Font and descriptor are
// changed only once every check has passed, so a caller may try another path after a failure.
int _zpdf_readPFM(const char* path, _zpdf_font* font, _zpdf_font_desc* descriptor, int symbolic,
                  int64_t descriptorFlags)
{
    unsigned char* data = nullptr;
    uint64_t size = 0;
    if (path == nullptr || font == nullptr || descriptor == nullptr)
        return 1;
    FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr)
        return 1;
    std::fclose(probe);
    // The fixed header fields read below end at byte 142, so this size covers them all. data
    // starts as null, which makes the free valid even when nothing was read.
    if (_zpdf_readFile(path, &data, &size) != 1 || size < 147) {
        std::free(data);
        zpdf_GlobalError(1, ZPDF_MODULE, "ReadPFM - Not a valid Type1 PFM file:  %s", path);
        return 2;
    }
    const unsigned char* h = data;
    const uint32_t dfSize = le32(h + 2);
    const uint16_t dfSizeFields = le16(h + 117);
    const uint32_t dfDriverInfo = le32(h + 139);
    const uint32_t extOffset = le32(h + 119);
    const uint32_t extentTable = le32(h + 123);
    const int first = h[95], last = h[96];
    if (!(dfSize == 0 || dfSizeFields == 30 || dfDriverInfo < 76 || dfDriverInfo > 511) ||
        static_cast<uint64_t>(extOffset) + 36 > size || dfDriverInfo >= size || last < first) {
        std::free(data);
        zpdf_GlobalError(1, ZPDF_MODULE, "ReadPFM - Not a valid Type1 PFM file:  %s", path);
        return 2;
    }
    // The offset was checked with 36 bytes to spare in 64-bit arithmetic, so the reads below, up
    // to byte 23 of this block, stay inside the file.
    const unsigned char* etm = data + extOffset;
    // The face name: the first word at dfDriverInfo, 64 characters at most.
    char name[65];
    size_t n = 0;
    for (uint64_t i = dfDriverInfo; i < size && n < 64 && data[i] != 0 && !std::isspace(data[i]); ++i)
        name[n++] = static_cast<char>(data[i]);
    name[n] = '\0';
    const uint16_t dfAscent = le16(h + 74);
    const uint16_t dfAvgWidth = le16(h + 91);
    const uint16_t dfMaxWidth = le16(h + 93);
    const bool fixedPitch = (h[90] & 1) == 0 || dfAvgWidth == dfMaxWidth;
    const uint16_t capHeight = le16(etm + 14), xHeight = le16(etm + 16);
    const uint16_t descent = le16(etm + 20);
    // Signed, unlike its neighbours, since a slant to the right is negative; it counts tenths of a
    // degree, so -120 becomes an italicAngle of -12.0.
    const int16_t slant = static_cast<int16_t>(le16(etm + 22));
    // At least 1, as last < first was refused, and at most 256, both being single bytes. Codes 32
    // to 255 give 224 widths, or 448 bytes of table.
    const uint64_t count = static_cast<uint64_t>(last - first + 1);
    if (extentTable > size) {
        std::free(data);
        return 3;
    }
    if (extentTable + 2 * count > size) {
        std::free(data);
        return 4;
    }
    uint16_t* widths = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
    _zpdf_malloc_check(widths);
    if (widths == nullptr) {
        std::free(data);
        return 4;
    }
    for (uint64_t i = 0; i < count; ++i)
        widths[i] = le16(data + extentTable + 2 * i);
    descriptor->ascent = dfAscent;
    descriptor->capHeight = capHeight;
    descriptor->descent = descent;
    descriptor->flags = symbolic != 0 ? 6 : descriptorFlags;
    // The box is estimated from the header: a proportional font with ascent 700, descent 200 and
    // greatest width 1000 gets -100, -205, 1010, 705.
    descriptor->bbox[0] = fixedPitch ? -20 : -100;
    descriptor->bbox[1] = -(descent + 5);
    descriptor->bbox[2] = dfMaxWidth + 10;
    descriptor->bbox[3] = dfAscent + 5;
    descriptor->italicAngle = slant / 10.0f;
    descriptor->stemV = 80;
    descriptor->xHeight = xHeight;
    std::free(descriptor->fontName);
    descriptor->fontName = zpdfCopy(name);
    std::free(font->baseFontName);
    font->baseFontName = zpdfCopy(name);
    // The font takes over the new array. ownWidths is the pointer that gets freed, and widths
    // refers to the same memory; entry 0 belongs to firstChar.
    std::free(font->ownWidths);
    font->ownWidths = widths;
    font->widths = widths;
    font->firstChar = first;
    font->lastChar = last;
    std::free(data);
    return 0;
}

// Looks a font up in the map file. Returns 0 with both paths written, -1 when no line names the
// font, 1 when the file cannot be opened, and 2 for a line that lacks its two items. size is the
// room in each of the two buffers. Reading stops at the font's line, so directives work only if
// they come before it.
int _zpdf_readFontPathFromMapFile(const char* mapFile, const char* fontName, char* metricsPath,
                                  char* programPath, size_t size)
{
    FILE* file = mapFile != nullptr ? std::fopen(mapFile, "r") : nullptr;
    if (file == nullptr)
        return 1;
    std::string metricsDir, programDir;
    bool haveDirs = false;
    std::vector<std::string> prefixes;
    char line[2098];
    int result = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#' || line[0] == '%' || std::strlen(line) < 3)
            continue;
        std::string first, second;
        if (std::strncmp(line, "$Font_Directories", 17) == 0) {
            if (!twoItems(line, first, second)) {
                result = 2;
                break;
            }
            // The metrics directory comes first and the program directory second, the same order
            // as in the font lines. A later directive replaces an earlier one.
            metricsDir = first;
            programDir = second;
            haveDirs = true;
            continue;
        }
        if (std::strncmp(line, "$Abs_Path_Prefix", 16) == 0) {
            for (const char* p = std::strchr(line, '('); p != nullptr; p = std::strchr(p + 1, '(')) {
                const char* close = std::strchr(p + 1, ')');
                if (close == nullptr)
                    break;
                const size_t length = static_cast<size_t>(close - p - 1);
                // A prefix counts only with 1 to 7 characters, and only the first ten are kept;
                // others are passed over without an error.
                if (length >= 1 && length <= 7 && prefixes.size() < 10)
                    prefixes.emplace_back(p + 1, length);
                p = close;
            }
            continue;
        }
        if (line[0] == '$')
            continue;
        // The whole first word must match. The length is compared first, so that a line for
        // "Helvetica-Bold" is not taken for "Helvetica", or the other way round.
        const size_t word = std::strcspn(line, " \t\r\n");
        if (word != std::strlen(fontName) || std::strncmp(line, fontName, word) != 0)
            continue;
        if (!twoItems(line, first, second)) {
            result = 2;
            break;
        }
        // Puts the directory before a path only when directories and at least one prefix were
        // given and the path starts with none of the prefixes. With prefix "/" and directory
        // "/fonts", "a.pfm" becomes "/fonts/a.pfm", while "/x/a.pfm" stays as it is.
        auto place = [&](const std::string& path, const std::string& dir, char* out) {
            bool absolute = false;
            for (const std::string& prefix : prefixes)
                absolute = absolute || path.compare(0, prefix.size(), prefix) == 0;
            if (haveDirs && !prefixes.empty() && !absolute)
                std::snprintf(out, size, "%s/%s", dir.c_str(), path.c_str());
            else
                std::snprintf(out, size, "%s", path.c_str());
        };
        place(first, metricsDir, metricsPath);
        place(second, programDir, programPath);
        result = 0;
        break;
    }
    std::fclose(file);
    return result;
}

// Finds a font's metrics, then reads its program if it is to be embedded. Returns 0, -1 when the
// font is found nowhere, or the positive code of the step that failed. The metrics are stored
// before the program is read, so font and descriptor are already filled when the program fails.
int _zpdf_loadExternalFont(_zpdf_doc* doc, const char* fontName, _zpdf_font* font,
                           _zpdf_font_desc* descriptor, _zpdf_ext_font* record, int embed,
                           int64_t descriptorFlags, const char* metricsPath,
                           const char* programPath)
{
    char metrics[ZPDF_PATH_SIZE * 2 + 8];
    char program[ZPDF_PATH_SIZE * 2 + 8];
    const std::string pfm = std::string(fontName) + ".pfm";
    const std::string pfb = std::string(fontName) + ".pfb";
    int place = 0;
    // 1 the working directory, 2 the font directories, 3 the font map file.
    std::snprintf(metrics, sizeof metrics, "%s", metricsPath != nullptr ? metricsPath : pfm.c_str());
    // Any failure here, a damaged file included, just moves the search on to the next place.
    int code = _zpdf_readPFM(metrics, font, descriptor, embed, descriptorFlags);
    if (code == 0) {
        place = 1;
        std::snprintf(program, sizeof program, "%s", programPath != nullptr ? programPath : pfb.c_str());
    } else {
        // Metrics are looked for in fontDirectory1 and the program in fontDirectory2; the
        // program's path is only built here and not tested until it is read.
        joinPath(metrics, sizeof metrics, doc->fontDirectory1, metricsPath != nullptr ? metricsPath : pfm.c_str());
        code = _zpdf_readPFM(metrics, font, descriptor, embed, descriptorFlags);
        if (code == 0) {
            place = 2;
            joinPath(program, sizeof program, doc->fontDirectory2,
                     programPath != nullptr ? programPath : pfb.c_str());
        }
    }
    if (place == 0) {
        // One size serves for both buffers because they are declared alike. On success, both paths
        // come from the map file and replace whatever the earlier tries had put there.
        int map = _zpdf_readFontPathFromMapFile(doc->fontMapFile, fontName, metrics, program, sizeof metrics);
        if (map == -1) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_loadExternalFont() Font not found: %s", fontName);
            return -1;
        }
        if (map == 1) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_loadExternalFont() Fontmap file not found: %s",
                       doc->fontMapFile);
            return 1;
        }
        if (map == 2) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_loadExternalFont() Syntax error in fontmap file: %s",
                       doc->fontMapFile);
            return 2;
        }
        // The last place to look, so a failure here is reported and returned.
        code = _zpdf_readPFM(metrics, font, descriptor, embed, descriptorFlags);
        if (code != 0) {
            zpdf_Error(doc, 1, ZPDF_MODULE,
                       "_zpdf_loadExternalFont() Fontmap file %s or PFM file %s for %s is invalid.",
                       doc->fontMapFile, metrics, fontName);
            return code;
        }
    }
    if (embed == 1 && record != nullptr) {
        code = _zpdf_readPFB(doc, program, record);
        if (code != 0)
            return code;
        record->descriptor = descriptor;
    }
    // The descriptor points at the record without owning a copy, so the record must outlive it.
    // Without embedding, the link is cleared.
    descriptor->extFont = embed == 1 ? record : nullptr;
    return 0;
}

namespace {

// eexec and charstring encryption: each byte of the cipher feeds the key.
const uint16_t kEexecKey = 55665, kCharStringKey = 4330;

// Each byte is XORed with the high byte of a 16-bit key, and the cipher byte then steps the key.
// With key 55665 the first byte meets 217, so a cipher byte of 217 gives 0 and the next key is
// 54849. The random bytes at the front are kept in the result.
std::vector<unsigned char> decrypt(const unsigned char* data, size_t size, uint16_t key)
{
    std::vector<unsigned char> plain(size);
    for (size_t i = 0; i < size; ++i) {
        plain[i] = static_cast<unsigned char>(data[i] ^ (key >> 8));
        key = static_cast<uint16_t>((data[i] + key) * 52845u + 22719u);
    }
    return plain;
}

// The inverse of decrypt with the same key, as the key is stepped by the cipher byte just made and
// not by the plain one. Any changed byte alters the cipher after it, so callers encrypt a whole
// part from its first byte.
std::vector<unsigned char> encrypt(const std::vector<unsigned char>& plain, uint16_t key)
{
    std::vector<unsigned char> cipher(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        cipher[i] = static_cast<unsigned char>(plain[i] ^ (key >> 8));
        key = static_cast<uint16_t>((cipher[i] + key) * 52845u + 22719u);
    }
    return cipher;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// The zero byte is caught by isSpace first; strchr would match it too, against the terminator of
// its list.
bool isDelimiter(unsigned char c) { return isSpace(c) || std::strchr("/[]{}()<>%", c) != nullptr; }

// The next token at at (skipping blanks), its text in token; false at the end.
bool nextToken(const std::vector<unsigned char>& p, size_t& at, std::string& token)
{
    while (at < p.size() && isSpace(p[at]))
        ++at;
    if (at >= p.size())
        return false;
    // The first character is taken untested, so a token has at least one and may begin with a
    // delimiter: "/a/b" gives "/a" and then "/b". at is left directly behind the token.
    const size_t start = at++;
    while (at < p.size() && !isDelimiter(p[at]))
        ++at;
    token.assign(reinterpret_cast<const char*>(&p[start]), at - start);
    return true;
}

// Whether a charstring (decrypted, lenIV bytes skipped) builds its glyph of
// two others (seac), whose names only the standard encoding gives.
bool usesSeac(const unsigned char* s, size_t size)
{
    // Walks whole numbers and commands, so that bytes inside a number are not taken for a command:
    // 247 12 6 is the number 120 followed by command 6, whereas 12 6 on its own is seac. Numbers
    // take one byte up to 246, two up to 254, and five after 255.
    for (size_t i = 0; i < size;) {
        const unsigned char v = s[i];
        if (v == 12) {
            if (i + 1 < size && s[i + 1] == 6)
                return true;
            i += 2;
        } else if (v < 247)
            ++i;
        else if (v < 255)
            i += 2;
        else
            i += 5;
    }
    return false;
}

// The decrypted private part of a Type 1 program (its eexec part, binary)
// and where its CharStrings lie: the lenIV of its Private dictionary (4
// where it gives none), the digits of their count after "/CharStrings" and
// the first entry, after "begin". False where it has none, or a lenIV above
// 8.
struct CharStrings {
    std::vector<unsigned char> plain;
    int lenIV = 4;
    // All three are positions in plain, counted from its first decrypted byte, random bytes
    // included.
    size_t countStart = 0, countEnd = 0, entries = 0;
};

bool findCharStrings(const unsigned char* cipher, size_t size, CharStrings& found)
{
    found.plain = decrypt(cipher, size, kEexecKey);
    const std::vector<unsigned char>& plain = found.plain;
    // Held as a string because find works by length and passes over the zero bytes in the binary
    // data.
    const std::string text(plain.begin(), plain.end());
    const size_t charStrings = text.find("/CharStrings");
    if (charStrings == std::string::npos)
        return false;
    // The Private dictionary's lenIV comes before the charstrings, whose
    // binary bytes may spell anything.
    const size_t lenAt = text.find("/lenIV");
    // Without a "/lenIV", lenAt is npos, the largest value, so this test fails and the default of
    // 4 stays.
    if (lenAt < charStrings)
        found.lenIV = std::atoi(text.c_str() + lenAt + 6);
    if (found.lenIV > 8)
        return false;
    size_t at = charStrings + 12;
    std::string token;
    // "/CharStrings 123 dict dup begin".
    if (!nextToken(plain, at, token) || token.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // nextToken leaves at directly behind the digits, so stepping back by their number gives their
    // start. zpdfType1Subset replaces exactly this range.
    found.countStart = at - token.size();
    found.countEnd = at;
    const size_t begin = text.find("begin", at);
    if (begin == std::string::npos)
        return false;
    // Directly behind "begin", so the first entry's start takes in the blank that follows.
    found.entries = begin + 5;
    return true;
}

// One entry of the CharStrings, "/name length RD <bytes> ND", read from
// at: where it starts (its blanks before included) and its name does, the
// name without its slash, the RD token, and where its bytes lie; at moves
// past its end ("ND", "|-" or "noaccess def"). 1 read, 0 at "end", -1 not
// an entry.
struct CharString {
    size_t start = 0, named = 0, body = 0, length = 0;
    std::string name, rd;
};

int nextCharString(const std::vector<unsigned char>& plain, size_t& at, CharString& entry)
{
    // Taken before the blanks are skipped, so that copying from start to at carries an entry over
    // with its own line break.
    entry.start = at;
    std::string token;
    if (!nextToken(plain, at, token))
        return -1;
    // at now lies directly behind "end"; zpdfType1Subset steps back three characters from there.
    if (token == "end")
        return 0;
    if (token.size() < 2 || token[0] != '/')
        return -1;
    entry.named = at - token.size();
    entry.name = token.substr(1);
    std::string count;
    // Six digits at most keep the length within 999999, so neither atol nor the sum below can
    // overflow.
    if (!nextToken(plain, at, count) || !nextToken(plain, at, entry.rd) ||
        count.find_first_not_of("0123456789") != std::string::npos || count.empty() || count.size() > 6)
        return -1;
    entry.length = static_cast<size_t>(std::atol(count.c_str()));
    entry.body = at + 1; // after the one blank before the binary charstring
    // The length comes from the font; this keeps the charstring inside plain before anything reads
    // it.
    if (entry.body + entry.length > plain.size())
        return -1;
    at = entry.body + entry.length;
    std::string end;
    // "noaccess def" is two tokens, so a second one is read for it. Its end is the end of the
    // entry.
    if (!nextToken(plain, at, end) || (end == "noaccess" && !nextToken(plain, at, end)))
        return -1;
    return 1;
}

// An entry's charstring decrypted (a lenIV of -1: not encrypted).
std::vector<unsigned char> charStringOf(const std::vector<unsigned char>& plain, const CharString& entry, int lenIV)
{
    // The lenIV bytes at the front are still in the result, and callers skip them. A lenIV of 0
    // means encrypted with nothing to skip.
    if (lenIV >= 0)
        return decrypt(&plain[entry.body], entry.length, kCharStringKey);
    return std::vector<unsigned char>(plain.begin() + static_cast<std::ptrdiff_t>(entry.body),
                                      plain.begin() + static_cast<std::ptrdiff_t>(entry.body + entry.length));
}

// A number as a Type 1 charstring holds it.
void putCharStringNumber(std::vector<unsigned char>& out, int32_t v)
{
    // Takes the shortest form for the value: 5 is the byte 144; 500 is 248 136, as 392 = 1 * 256 +
    // 136; -500 is 252 136. Beyond 1131 either way, 255 is followed by four bytes, highest first.
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<unsigned char>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        out.push_back(static_cast<unsigned char>((v - 108) / 256 + 247));
        out.push_back(static_cast<unsigned char>((v - 108) % 256));
    } else if (v <= -108 && v >= -1131) {
        out.push_back(static_cast<unsigned char>((-v - 108) / 256 + 251));
        out.push_back(static_cast<unsigned char>((-v - 108) % 256));
    } else {
        out.push_back(255);
        for (int k = 3; k >= 0; --k)
            out.push_back(static_cast<unsigned char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
    }
}

// A charstring (decrypted, skip bytes of lenIV first) whose glyph advances
// by width: its hsbw or sbw, the first command, written with that width.
// False where it begins otherwise (a width computed, say).
bool withCharStringWidth(const std::vector<unsigned char>& plain, size_t skip, int32_t width,
                         std::vector<unsigned char>& out)
{
    std::vector<int32_t> numbers;
    size_t at = skip;
    // Collects the numbers before the first command; bytes below 32 are commands. Four is the most
    // that sbw takes, so with a fifth number no command is found at this point and the charstring
    // is refused.
    while (at < plain.size() && plain[at] >= 32 && numbers.size() < 4) {
        const unsigned char v = plain[at];
        if (v <= 246) {
            numbers.push_back(v - 139);
            ++at;
        } else if (v <= 254) {
            if (at + 1 >= plain.size())
                return false;
            // Undoes the two-byte form: 248 136 is 1 * 256 + 136 + 108 = 500, and 252 136 is its
            // negative.
            const int32_t w = (v - (v <= 250 ? 247 : 251)) * 256 + plain[at + 1] + 108;
            numbers.push_back(v <= 250 ? w : -w);
            at += 2;
        } else {
            if (at + 4 >= plain.size())
                return false;
            numbers.push_back(static_cast<int32_t>(be32(&plain[at + 1])));
            at += 5;
        }
    }
    // Doubles as the index of the width among the numbers: 1 in "sbx wx", 2 in "sbx sby wx wy". 0
    // means that no usable command was found.
    size_t command = 0;
    if (at < plain.size() && plain[at] == 13 && numbers.size() == 2)
        command = 1; // sbx wx hsbw
    else if (at + 1 < plain.size() && plain[at] == 12 && plain[at + 1] == 7 && numbers.size() == 4)
        command = 2; // sbx sby wx wy sbw
    if (command == 0)
        return false;
    numbers[command] = width;
    // The skipped bytes and everything from the command on are copied, and only the numbers are
    // written anew. The length may change: 139 248 136 13 (0 500 hsbw) with width 50 becomes 139
    // 189 13.
    out.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(skip));
    for (int32_t n : numbers)
        putCharStringNumber(out, n);
    out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end());
    return true;
}

int hexValue(unsigned char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A program handed over in a new buffer (free()): 0, or -1 for none.
int giveProgram(const std::vector<unsigned char>& program, unsigned char** out, int64_t* outLength)
{
    // On success the caller owns the buffer. outLength is not written on failure.
    if (program.empty())
        return -1;
    *out = static_cast<unsigned char*>(std::malloc(program.size()));
    if (*out == nullptr)
        return -1;
    std::memcpy(*out, program.data(), program.size());
    *outLength = static_cast<int64_t>(program.size());
    return 0;
}

// A PFB segment: the mark, its type and its length, then its bytes.
void putSegment(std::vector<unsigned char>& out, int type, const unsigned char* bytes, size_t length)
{
    // The length goes out lowest byte first, as le32 reads it: 300 is written as 44 1 0 0.
    out.push_back(128);
    out.push_back(static_cast<unsigned char>(type));
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((length >> (8 * i)) & 0xFF));
    out.insert(out.end(), bytes, bytes + length);
}

} // namespace

// Cuts a program down to the glyphs in keep plus .notdef. data holds the three parts back to back
// without segment marks, and lengths gives their sizes. An empty result means the program could
// not be cut, in which case subsetLengths and charSet are left unwritten; charSet may be null.
std::vector<unsigned char> zpdfType1Subset(const unsigned char* data, const size_t lengths[3],
                                           const std::set<std::string>& keep, size_t subsetLengths[3],
                                           std::string* charSet)
{
    const size_t clear = lengths[0], encrypted = lengths[1], trailing = lengths[2];
    if (data == nullptr || encrypted < 8)
        return {};
    const unsigned char* cipher = data + clear;
    // A hexadecimal encrypted part is not one this cuts.
    bool hex = true;
    // Four hexadecimal digits at the start mark the hexadecimal form; one other byte among them is
    // enough to take the part as binary.
    for (size_t i = 0; i < 4; ++i)
        hex = hex && std::isxdigit(cipher[i]) != 0;
    if (hex)
        return {};
    CharStrings found;
    if (!findCharStrings(cipher, encrypted, found))
        return {};
    const std::vector<unsigned char>& plain = found.plain;
    const int lenIV = found.lenIV;
    const size_t countStart = found.countStart, countEnd = found.countEnd, entriesStart = found.entries;
    size_t at = entriesStart;
    std::vector<unsigned char> entries;
    std::string names;
    int kept = 0;
    bool notdef = false;
    CharString entry;
    int read;
    while ((read = nextCharString(plain, at, entry)) > 0) {
        const std::string& name = entry.name;
        // .notdef is kept whether asked for or not.
        if (name != ".notdef" && keep.count(name) == 0)
            continue;
        // Decrypted only for this look inside. A seac glyph needs two others that keep may not
        // name, so the whole cut is given up instead of leaving it without its parts.
        const std::vector<unsigned char> glyph = charStringOf(plain, entry, lenIV);
        const size_t skip = lenIV > 0 ? static_cast<size_t>(lenIV) : 0;
        if (glyph.size() < skip || usesSeac(glyph.data() + skip, glyph.size() - skip))
            return {};
        // The entry is copied with its charstring still encrypted, so name, length and bytes go on
        // matching.
        entries.insert(entries.end(), plain.begin() + static_cast<std::ptrdiff_t>(entry.start),
                       plain.begin() + static_cast<std::ptrdiff_t>(at));
        // Counts .notdef too: a keep of A and B needs 3 entries in the end, and a keep of .notdef
        // and A needs 2.
        ++kept;
        if (name == ".notdef")
            notdef = true;
        else
            names += "/" + name;
    }
    if (read < 0)
        return {};
    // Every name asked for found, and the program's .notdef with them.
    if (!notdef || static_cast<size_t>(kept) != keep.size() + (keep.count(".notdef") != 0 ? 0 : 1))
        return {};
    // Only the digits of the count change before the entries: "/CharStrings 228 dict dup begin"
    // becomes "/CharStrings 3 dict dup begin" when three are kept.
    std::vector<unsigned char> cut(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(countStart));
    const std::string newCount = std::to_string(kept);
    cut.insert(cut.end(), newCount.begin(), newCount.end());
    cut.insert(cut.end(), plain.begin() + static_cast<std::ptrdiff_t>(countEnd),
               plain.begin() + static_cast<std::ptrdiff_t>(entriesStart));
    cut.insert(cut.end(), entries.begin(), entries.end());
    // The blank before "end" went with the entry left out last.
    cut.push_back('\n');
    // The loop stopped at "end" with at directly behind it, so at - 3 is its first letter;
    // everything from there on is kept.
    cut.insert(cut.end(), plain.begin() + static_cast<std::ptrdiff_t>(at - 3), plain.end());
    const std::vector<unsigned char> sealed = encrypt(cut, kEexecKey);
    // The clear and trailing parts are copied unchanged around the newly encrypted one, so only
    // the middle length differs.
    std::vector<unsigned char> program(data, data + clear);
    program.insert(program.end(), sealed.begin(), sealed.end());
    program.insert(program.end(), data + clear + encrypted, data + clear + encrypted + trailing);
    subsetLengths[0] = clear;
    subsetLengths[1] = sealed.size();
    subsetLengths[2] = trailing;
    // The names in the order of the program and without .notdef, as in "/A/B".
    if (charSet != nullptr)
        *charSet = names;
    return program;
}

// Rewrites the advance widths of the named glyphs in a PFB program and hands back a new one.
// Returns 0, or -1 with nothing handed over. One named glyph whose width cannot be replaced fails
// the whole call, while a name the program does not hold is ignored.
int zpdf_type1WithAdvances(const unsigned char* program, int64_t length, const char* const* names,
                           const int32_t* widths, int count, unsigned char** out, int64_t* outLength)
{
    if (program == nullptr || length < 0 || out == nullptr || outLength == nullptr || count < 0 ||
        (count > 0 && (names == nullptr || widths == nullptr)))
        return -1;
    // Null names are skipped, and of a name given twice the later width counts.
    std::map<std::string, int32_t> advances;
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr)
            advances[names[i]] = widths[i];
    // The three segments: clear, encrypted, trailing.
    const size_t size = static_cast<size_t>(length);
    // For each segment, the offset of its bytes and their number.
    size_t parts[3][2] = {};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // Stricter than readSegments: a wrong mark or type ends the call. With six header bytes
        // known to be there, the subtraction below cannot wrap.
        if (at + 6 > size || program[at] != 128 || program[at + 1] != (i == 1 ? 2 : 1))
            return -1;
        const size_t part = le32(program + at + 2);
        if (part > size - at - 6)
            return -1;
        parts[i][0] = at + 6;
        parts[i][1] = part;
        at += 6 + part;
    }
    CharStrings found;
    if (!findCharStrings(program + parts[1][0], parts[1][1], found))
        return -1;
    const std::vector<unsigned char>& plain = found.plain;
    const size_t skip = found.lenIV > 0 ? static_cast<size_t>(found.lenIV) : 0;
    std::vector<unsigned char> rewritten(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(found.entries));
    at = found.entries;
    // Everything in plain before this position is already in rewritten. Entries left alone are not
    // copied one by one; they go along with the next changed entry or with the rest at the end.
    size_t copied = at;
    CharString entry;
    int read;
    while ((read = nextCharString(plain, at, entry)) > 0) {
        const auto wanted = advances.find(entry.name);
        if (wanted == advances.end())
            continue;
        std::vector<unsigned char> changed;
        const std::vector<unsigned char> glyph = charStringOf(plain, entry, found.lenIV);
        if (glyph.size() < skip || !withCharStringWidth(glyph, skip, wanted->second, changed))
            return -1;
        // With a negative lenIV the charstrings are held unencrypted, so the new one is written
        // that way as well.
        if (found.lenIV >= 0)
            changed = encrypt(changed, kCharStringKey);
        // What lies before the entry as it was, then the entry anew.
        rewritten.insert(rewritten.end(), plain.begin() + static_cast<std::ptrdiff_t>(copied),
                         plain.begin() + static_cast<std::ptrdiff_t>(entry.named));
        // The length is stated anew because another width may take more or fewer bytes. Exactly
        // one blank follows the RD token, since the bytes are read from directly after it.
        const std::string head = "/" + entry.name + " " + std::to_string(changed.size()) + " " + entry.rd + " ";
        rewritten.insert(rewritten.end(), head.begin(), head.end());
        rewritten.insert(rewritten.end(), changed.begin(), changed.end());
        // Only up to the end of the old bytes, so the closing "ND" is carried over by the next
        // copy. No entry is added or dropped, so the count after "/CharStrings" still holds.
        copied = entry.body + entry.length;
    }
    if (read < 0)
        return -1;
    rewritten.insert(rewritten.end(), plain.begin() + static_cast<std::ptrdiff_t>(copied), plain.end());
    const std::vector<unsigned char> sealed = encrypt(rewritten, kEexecKey);
    std::vector<unsigned char> pfb;
    putSegment(pfb, 1, program + parts[0][0], parts[0][1]);
    putSegment(pfb, 2, sealed.data(), sealed.size());
    putSegment(pfb, 1, program + parts[2][0], parts[2][1]);
    // The end mark has a type but no length, so putSegment is not used for it.
    pfb.push_back(128);
    pfb.push_back(3);
    return giveProgram(pfb, out, outLength);
}

// Brings a Type 1 program into PFB form. One that already starts with a text segment is handed
// back as a copy; one in plain form must begin with "%!" and contain "eexec", and is split there.
// The caller frees the result.
int zpdf_type1Segments(const unsigned char* program, int64_t length, unsigned char** out, int64_t* outLength)
{
    if (program == nullptr || length < 0 || out == nullptr || outLength == nullptr)
        return -1;
    const std::vector<unsigned char> raw(program, program + length);
    if (raw.size() > 6 && raw[0] == 128 && raw[1] == 1)
        return giveProgram(raw, out, outLength);
    static const char mark[] = "eexec";
    auto at = std::search(raw.begin(), raw.end(), mark, mark + 5);
    if (raw.size() < 2 || raw[0] != '%' || raw[1] != '!' || at == raw.end())
        return -1;
    // The blanks after "eexec" stay with the clear part. isSpace also counts a zero byte, but in a
    // binary encrypted part that may be the first cipher byte, so it stops the skipping.
    size_t clear = static_cast<size_t>(at - raw.begin()) + 5;
    while (clear < raw.size() && isSpace(raw[clear]) && raw[clear] != 0)
        ++clear;
    // The trailer: the run of zeros before the last "cleartomark".
    static const char close[] = "cleartomark";
    // Without a "cleartomark" the encrypted part runs to the end of the data and the last segment
    // is empty.
    size_t end = raw.size();
    auto last = std::find_end(raw.begin() + static_cast<std::ptrdiff_t>(clear), raw.end(), close, close + 11);
    if (last != raw.end()) {
        end = static_cast<size_t>(last - raw.begin());
        // Walks back over the zeros and their line breaks, never past the start of the encrypted
        // part.
        while (end > clear && (raw[end - 1] == '0' || isSpace(raw[end - 1])))
            --end;
    }
    std::vector<unsigned char> secret(raw.begin() + static_cast<std::ptrdiff_t>(clear),
                                      raw.begin() + static_cast<std::ptrdiff_t>(end));
    // A hexadecimal encrypted part is written as the bytes it spells.
    bool hex = secret.size() >= 4;
    // The first four bytes decide, the same test that zpdfType1Subset makes; fewer than four are
    // not taken as hexadecimal.
    for (size_t i = 0; i < 4 && i < secret.size(); ++i)
        hex = hex && hexValue(secret[i]) >= 0;
    if (hex) {
        std::vector<unsigned char> bytes;
        int high = -1;
        for (unsigned char c : secret) {
            const int v = hexValue(c);
            // Line breaks and other characters that are not digits are skipped, even between the
            // two digits of a byte: "D9 0", a line break and "A" give 217 and 10. A single digit
            // left over at the end is dropped.
            if (v < 0)
                continue;
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<unsigned char>(high * 16 + v));
                high = -1;
            }
        }
        secret.swap(bytes);
    }
    if (secret.size() < 4)
        return -1;
    std::vector<unsigned char> pfb;
    // The three parts meet without gaps: clear ends where the encrypted part began, and the last
    // starts at end, zeros included. The middle length is that of the bytes after any conversion
    // from hexadecimal.
    putSegment(pfb, 1, raw.data(), clear);
    putSegment(pfb, 2, secret.data(), secret.size());
    putSegment(pfb, 1, raw.data() + end, raw.size() - end);
    pfb.push_back(128);
    pfb.push_back(3);
    return giveProgram(pfb, out, outLength);
}
