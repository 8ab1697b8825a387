#ifndef IOCATESTSUPPORT_H
#define IOCATESTSUPPORT_H

// IOCA segments for the library's tests: cut from the Image Picture Data of
// an AFP file, or built from fields; and a bit writer for CCITT data.

#include "vmrTestSupport.h"

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes iocaFileBytes(const std::string& name)
{
    std::string text = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/" + name);
    return Bytes(text.begin(), text.end());
}

// The IOCA segment of the first image of an AFP file: the contents of its
// Image Picture Data fields up to the first End Image Object.
inline Bytes iocaSegmentOf(const std::string& afpName)
{
    Bytes afp = iocaFileBytes("afp/" + afpName);
    Bytes segment;
    for (size_t i = 0; i + 9 <= afp.size();) {
        size_t length = static_cast<size_t>(afp[i + 1] << 8 | afp[i + 2]);
        unsigned id = static_cast<unsigned>(afp[i + 3] << 16 | afp[i + 4] << 8 | afp[i + 5]);
        if (id == 0xD3EEFB)
            segment.insert(segment.end(), afp.begin() + static_cast<long>(i) + 9,
                           afp.begin() + static_cast<long>(i + 1 + length));
        if (id == 0xD3A9FB)
            break;
        i += 1 + length;
    }
    return segment;
}

// Bytes from hex digits; anything else (spaces, newlines) separates.
inline Bytes iocaHex(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'A' && c <= 'F')             ? c - 'A' + 10
                : (c >= 'a' && c <= 'f')             ? c - 'a' + 10
                                                     : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

inline void iocaAppend(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// An untiled bilevel segment of one image: Image Size (ten inches, the
// resolution per ten inches), Image Encoding, IDE Size 1, the data in Image
// Data fields of at most 8,000 bytes, End Image Content and End Segment.
inline Bytes iocaBilevelSegment(unsigned width, unsigned height, unsigned char compression, const Bytes& data,
                                unsigned resolution = 3000)
{
    Bytes out = iocaHex("70 00 91 01 FF 94 09 00");
    for (unsigned v : {resolution, resolution, width, height}) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }
    iocaAppend(out, {0x95, 0x02, compression, 0x01, 0x96, 0x01, 0x01});
    for (size_t at = 0; at < data.size(); at += 8000) {
        size_t n = data.size() - at < 8000 ? data.size() - at : 8000;
        iocaAppend(out, {0xFE, 0x92, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    iocaAppend(out, iocaHex("93 00 71 00"));
    return out;
}

// Bits written most significant first, as CCITT data is stored.
struct iocaBitWriter {
    std::string bits;
    iocaBitWriter& operator<<(const std::string& more)
    {
        bits += more;
        return *this;
    }
    Bytes bytes() const
    {
        Bytes out((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); i++)
            if (bits[i] == '1')
                out[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        return out;
    }
};

// The rows of a P4 bitmap (1 = black, rows byte-aligned), without its header.
inline Bytes iocaPbmRows(const std::string& name, unsigned* width, unsigned* height)
{
    Bytes pbm = iocaFileBytes(name);
    std::string text(pbm.begin(), pbm.end());
    size_t at = 0;
    int fields = 0;
    unsigned values[2] = {0, 0};
    // "P4", width, height, then one whitespace byte before the rows.
    while (fields < 3) {
        while (isspace(static_cast<unsigned char>(text[at])))
            at++;
        size_t end = at;
        while (!isspace(static_cast<unsigned char>(text[end])))
            end++;
        if (fields > 0)
            values[fields - 1] = static_cast<unsigned>(std::stoul(text.substr(at, end - at)));
        at = end;
        fields++;
    }
    *width = values[0];
    *height = values[1];
    return Bytes(pbm.begin() + static_cast<long>(at + 1), pbm.end());
}

#endif
