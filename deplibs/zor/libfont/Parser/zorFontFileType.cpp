// The kind of a font file, told from its leading bytes rather than its name:
// the TrueType probe of the TrueType parser first, then the Type 1 probe for
// printer font metrics (PFM) and font programs (PFB).
#include "zorFontUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "zorTTFParser.h"

namespace {

// A PFM file carries a 147-byte header, the extended text metrics and the
// device name "PostScript" at offset 199; a PFB program begins with "%!PS",
// bare or behind the 6-byte segment header 0x80 0x01.
const long TYPE1_PROBE_SIZE = 250;
const long PFM_DEVICE_OFFSET = 199;
const long PFM_DRIVER_INFO_OFFSET = 139;

unsigned readLE16(const unsigned char* p) { return p[0] | (p[1] << 8); }

unsigned long readLE32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

int probeType1(const char* path, ZOR_FONT_TYPE* type)
{
    *type = ZOR_FONT_UNKNOWN;
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0 || info.st_size <= 0)
        return -2;
    const long size = static_cast<long>(info.st_size);
    if (size < TYPE1_PROBE_SIZE)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return errno;
    unsigned char head[TYPE1_PROBE_SIZE];
    size_t got = std::fread(head, 1, sizeof head, f);
    if (got < sizeof head) {
        int err = std::ferror(f) ? errno : -1;
        std::fclose(f);
        return err;
    }
    std::fclose(f);
    unsigned version = readLE16(head);
    if ((version == 0x0100 || version == 0x0200) && size > 198 &&
        readLE32(head + PFM_DRIVER_INFO_OFFSET) <= static_cast<unsigned long>(size) &&
        std::memcmp(head + PFM_DEVICE_OFFSET, "PostScript", 10) == 0)
        *type = ZOR_FONT_PFM;
    else if (std::memcmp(head, "%!PS", 4) == 0 ||
             (head[0] == 0x80 && head[1] == 0x01 && std::memcmp(head + 6, "%!PS", 4) == 0))
        *type = ZOR_FONT_PFB;
    return 0;
}

// OpenType files with PostScript outlines carry the tag "OTTO" where
// TrueType files carry the version 1.0; the TrueType probe passes them by.
bool isOpenType(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    unsigned char head[6];
    size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return got == sizeof head && std::memcmp(head, "OTTO", 4) == 0 && ((head[4] << 8) | head[5]) > 0;
}

} // namespace

int zorFontUtils::getFontType(char* path, ZOR_FONT_TYPE* type)
{
    ZOR_FONT_TYPE ignored;
    if (type == nullptr)
        type = &ignored;
    *type = ZOR_FONT_UNKNOWN;
    // A missing, empty or owner-unreadable file has no bytes to tell from.
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0 || info.st_size <= 0 || (info.st_mode & S_IRUSR) == 0)
        return -2;
    int rc = zorTTFParser::getFontType(path, type);
    if (rc != 0)
        return rc;
    if (*type == ZOR_FONT_TRUETYPE || *type == ZOR_FONT_OPENTYPE)
        return 0;
    if (isOpenType(path)) {
        *type = ZOR_FONT_OPENTYPE;
        return 0;
    }
    return probeType1(path, type);
}
