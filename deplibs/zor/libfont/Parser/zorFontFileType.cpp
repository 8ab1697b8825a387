// The kind of a font file, told from its leading bytes rather than its name:
// the TrueType probe of the TrueType parser first, then the Type 1 probe for
// printer font metrics (PFM) and font programs (PFB).
#include "zorFontUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "zorTTFParser.h"
#include "zorType1PFMParser.h"

namespace {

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
    return zorType1PFMParser::getFontType(path, type);
}
