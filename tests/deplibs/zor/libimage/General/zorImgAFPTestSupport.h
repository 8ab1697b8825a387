#ifndef ZORIMGAFPTESTSUPPORT_H
#define ZORIMGAFPTESTSUPPORT_H

// Helpers of the AFP image output tests: AFP bytes walked with the core's
// structured-field reader, the IOCA segment of an image object taken
// apart, and Group 4 data decoded by the TIFF library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

#include "vmrConsoleCapture.h"
#include "zorException.h"
#include "zorIOStream.h"
#include "zorSFIBlock.h"

// Bytes of hexadecimal text; blanks are skipped.
inline std::vector<unsigned char> afpHex(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

struct afpField {
    unsigned id; // the two bytes after the class, as D3 A8 FB gives A8FB
    std::vector<unsigned char> data;
};

// Every structured field of AFP bytes (each behind its 0x5A), read as the
// core reads documents.
inline std::vector<afpField> afpFields(std::vector<unsigned char> bytes)
{
    std::vector<afpField> fields;
    vmrConsoleCapture console; // the reader reports the end of the input
    zorIOStream reader;
    reader.open(bytes.data(), static_cast<long>(bytes.size()));
    for (;;) {
        try {
            zorStructuredField* sf = reader.getSFIBlock();
            afpField field{sf->getSFTypeID(), {}};
            if (sf->getSFDataLength() > 0)
                field.data.assign(sf->getSFData(), sf->getSFData() + sf->getSFDataLength());
            fields.push_back(field);
        } catch (zorException* e) {
            // Fields to the last byte: the reader ends at the end of memory.
            EXPECT_EQ(199, e->getErrorCode()) << e->getExcMsg();
            delete e;
            return fields;
        }
    }
}

inline const afpField* afpFirst(const std::vector<afpField>& fields, unsigned id)
{
    for (const afpField& f : fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

// An IOCA segment taken apart: its parameters (every self-defining field
// but Image Data, id and length included, in order) and its Image Data
// joined.
struct iocaParts {
    std::vector<unsigned char> parameters;
    std::vector<unsigned char> imageData;
    bool complete = false; // ended by End Segment (71 00)
};

inline iocaParts iocaSplit(const std::vector<unsigned char>& segment)
{
    iocaParts parts;
    for (size_t i = 0; i < segment.size();) {
        bool extended = segment[i] == 0xFE;
        size_t head = extended ? 4 : 2;
        if (i + head > segment.size())
            break;
        size_t length = extended ? (segment[i + 2] << 8 | segment[i + 3]) : segment[i + 1];
        if (i + head + length > segment.size())
            break;
        if (extended && segment[i + 1] == 0x92)
            parts.imageData.insert(parts.imageData.end(), segment.begin() + static_cast<long>(i + head),
                                   segment.begin() + static_cast<long>(i + head + length));
        else
            parts.parameters.insert(parts.parameters.end(), segment.begin() + static_cast<long>(i),
                                    segment.begin() + static_cast<long>(i + head + length));
        if (!extended && segment[i] == 0x71)
            parts.complete = true;
        i += head + length;
    }
    return parts;
}

// The IOCA segment of the Image Picture Data fields of an image object.
inline iocaParts iocaOfObject(const std::vector<afpField>& fields)
{
    std::vector<unsigned char> segment;
    for (const afpField& f : fields)
        if (f.id == 0xEEFB)
            segment.insert(segment.end(), f.data.begin(), f.data.end());
    return iocaSplit(segment);
}

inline bool afpContains(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Rows (1 bit a pixel, 0 white, whole bytes) of bare Group 4 data, decoded
// through a TIFF written at path; empty when the data does not decode.
inline std::vector<unsigned char> afpDecodeG4(const std::string& path, const std::vector<unsigned char>& data,
                                              uint32_t width, uint32_t height)
{
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    TIFFWriteRawStrip(out, 0, const_cast<unsigned char*>(data.data()), static_cast<tmsize_t>(data.size()));
    TIFFClose(out);
    std::vector<unsigned char> rows;
    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (in == nullptr)
        return rows;
    std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(in)));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(in, row.data(), y, 0) < 0) {
            rows.clear();
            break;
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    TIFFClose(in);
    return rows;
}

#endif
