#ifndef VMRAFPREPEAT_H
#define VMRAFPREPEAT_H

// Print files of any length from a small real one: the fields before its
// first page (its resources among them), its first page repeated, and the
// fields after its last page. Empty when the file has no whole page.

#include <string>

inline std::string vmrRepeatFirstPage(const std::string& afp, int pages)
{
    size_t firstBegin = std::string::npos, firstEnd = std::string::npos, lastEnd = std::string::npos;
    for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
        size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
        unsigned id = (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
        if (id == 0xD3A8AF && firstBegin == std::string::npos)
            firstBegin = at;
        at += length + 1;
        if (id == 0xD3A9AF) {
            if (firstEnd == std::string::npos)
                firstEnd = at;
            lastEnd = at;
        }
    }
    if (firstBegin == std::string::npos || lastEnd == std::string::npos)
        return std::string();
    std::string out = afp.substr(0, firstBegin);
    const std::string page = afp.substr(firstBegin, firstEnd - firstBegin);
    out.reserve(out.size() + page.size() * (size_t)pages + afp.size() - lastEnd);
    for (int p = 0; p < pages; ++p)
        out += page;
    out += afp.substr(lastEnd);
    return out;
}

#endif
