/*
 * Owns the names and metrics records of a font and assembles them into a metrics file. The setters
 * replace what is held, and the destructor frees it, so records passed in must be made with new
 * and not be deleted by the caller. Writing builds the whole file in memory, then sends it in one
 * call. Header sizes and offsets go out as held, so they must already match the layout.
 */
#include "zorType1PFMRepresentation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zorException.h"
#include "zorUtils.h"

zorType1PFMRepresentation::zorType1PFMRepresentation()
    : psFontName(nullptr), pfbFilename(nullptr), stemV(80), header(nullptr), extTextMetrics(nullptr),
      psInfo(nullptr)
{
}

zorType1PFMRepresentation::~zorType1PFMRepresentation()
{
    delete[] psFontName;
    delete[] pfbFilename;
    delete header;
    delete extTextMetrics;
    delete psInfo;
}

void zorType1PFMRepresentation::setPSFontName(const char* text)
{
    psFontName = zorUtils::copyText(psFontName, text);
}

void zorType1PFMRepresentation::setPFBFilename(const char* text)
{
    pfbFilename = zorUtils::copyText(pfbFilename, text);
}

void zorType1PFMRepresentation::setPFMHeader(ZOR_FONT_PFM_Header* h)
{
    zorUtils::takeOver(header, h);
}

void zorType1PFMRepresentation::setPFMExtTextMetrics(ZOR_FONT_PFM_ExtTextMetrics* e)
{
    zorUtils::takeOver(extTextMetrics, e);
}

void zorType1PFMRepresentation::setPFMPSInfo(tagZOR_FONT_PFM_PSInfo* p)
{
    zorUtils::takeOver(psInfo, p);
}

int zorType1PFMRepresentation::writeToFile(const char* path)
{
    if (path == nullptr)
        return -1;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR,
                               true, path, std::strerror(errno));
    const int16_t* widths = getUsedCharWidthArray();
    const int32_t first = getFirstUsedChar();
    const int32_t last = getLastUsedChar();
    // The width loop needs a non-negative first code and a range of at least one code.
    if (header == nullptr || extTextMetrics == nullptr || psInfo == nullptr || widths == nullptr || first < 0 ||
        last < first) {
        std::fclose(f);
        return -1;
    }
    // Sized for both fixed records, 147 + 52 = 199 bytes, so the texts appended next start at
    // offset 199.
    std::vector<unsigned char> bytes(ZOR_FONT_PFM_HEADER_SIZE + ZOR_FONT_PFM_ETM_SIZE);
    header->toBytes(bytes.data());
    extTextMetrics->toBytes(bytes.data() + ZOR_FONT_PFM_HEADER_SIZE);
    for (const char* text : {(const char*)psInfo->deviceName, (const char*)psInfo->faceName,
                             (const char*)psInfo->driverInfo}) {
        const char* t = text != nullptr ? text : "";
        // The + 1 takes in the terminating zero, so an empty or null text still adds one byte.
        bytes.insert(bytes.end(), t, t + std::strlen(t) + 1);
    }
    for (int32_t c = first; c <= last; c++) {
        // The array starts at the first used code: with codes 32 to 34, widths[0] to widths[2]
        // give six bytes. A width of 278 (0x116) is stored as 16 01.
        const uint16_t w = (uint16_t)widths[c - first];
        bytes.push_back((unsigned char)w);
        bytes.push_back((unsigned char)(w >> 8));
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closed even after a short write, so the handle is released before the exception.
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, path, "");
    return 0;
}
