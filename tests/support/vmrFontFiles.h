// The leading bytes that tell font files apart, for tests that put font
// files into a folder: a TrueType table directory, an OpenType one, a Type 1
// program (PFB) and printer font metrics (PFM). Only the bytes that the kind
// detection reads are real; the rest is padding.
#ifndef VMRFONTFILES_H
#define VMRFONTFILES_H

#include <cstring>
#include <vector>

// TrueType: version 1.0 and the number of tables, big-endian.
inline std::vector<unsigned char> vmrTrueTypeBytes(unsigned tables = 12)
{
    std::vector<unsigned char> b(64, 0);
    b[1] = 1;
    b[4] = static_cast<unsigned char>(tables >> 8);
    b[5] = static_cast<unsigned char>(tables);
    return b;
}

inline std::vector<unsigned char> vmrOpenTypeBytes()
{
    std::vector<unsigned char> b(64, 0);
    std::memcpy(b.data(), "OTTO", 4);
    b[5] = 10;
    return b;
}

// A Type 1 program in its binary segments: 0x80 0x01, a length, "%!PS".
inline std::vector<unsigned char> vmrPfbBytes(bool segmented = true)
{
    std::vector<unsigned char> b(300, ' ');
    if (segmented) {
        b[0] = 0x80;
        b[1] = 0x01;
        std::memcpy(b.data() + 6, "%!PS-AdobeFont-1.0", 18);
    } else {
        std::memcpy(b.data(), "%!PS-AdobeFont-1.0", 18);
    }
    return b;
}

// Printer font metrics: version 0x0100, the driver information offset
// (within the file) and the device name "PostScript" at offset 199.
inline std::vector<unsigned char> vmrPfmBytes()
{
    std::vector<unsigned char> b(300, 0);
    b[1] = 0x01;
    b[139] = 210;
    std::memcpy(b.data() + 199, "PostScript", 10);
    return b;
}

#endif
