/*
 * Keeps private copies of a font program's three segments and writes them out as one file. The
 * setters share one helper that swaps the old copy for a new one, and the destructor frees what is
 * left. Writing needs all three segments to have been set first, and sends text, binary, text
 * through a common segment writer.
 */
#include "zorType1PFBRepresentation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zorException.h"

namespace {

// Frees the segment and keeps a copy of the new bytes.
void replaceSegment(unsigned char*& segment, unsigned long& segmentLen, const unsigned char* bytes,
                    unsigned long len)
{
    delete[] segment;
    // Cleared before the allocation below, so if new throws, the destructor does not free the old
    // block again.
    segment = nullptr;
    segmentLen = 0;
    if (bytes == nullptr)
        return;
    // Zero bytes from a non-null pointer still give a non-null block, which writeToFile accepts as
    // an empty segment rather than a missing one.
    segment = new unsigned char[len > 0 ? len : 1];
    if (len > 0)
        std::memcpy(segment, bytes, len);
    segmentLen = len;
}

// A segment header: the marker 0x80, the type and (for types 1 and 2) the
// length, least significant byte first, in its low 32 bits.
bool writeSegment(FILE* f, unsigned char type, const unsigned char* bytes, unsigned long len)
{
    // A length of 300 (0x12C) gives the length bytes 2C 01 00 00.
    const unsigned char head[6] = {0x80, type, (unsigned char)len, (unsigned char)(len >> 8),
                                   (unsigned char)(len >> 16), (unsigned char)(len >> 24)};
    return std::fwrite(head, 1, sizeof head, f) == sizeof head && std::fwrite(bytes, 1, len, f) == len;
}

} // namespace

zorType1PFBRepresentation::zorType1PFBRepresentation()
    : ascii1(nullptr), ascii1Len(0), binary(nullptr), binaryLen(0), ascii2(nullptr), ascii2Len(0)
{
}

zorType1PFBRepresentation::~zorType1PFBRepresentation()
{
    delete[] ascii1;
    delete[] binary;
    delete[] ascii2;
}

void zorType1PFBRepresentation::setASCII1Data(const unsigned char* bytes, unsigned long len)
{
    replaceSegment(ascii1, ascii1Len, bytes, len);
}

void zorType1PFBRepresentation::setBinaryData(const unsigned char* bytes, unsigned long len)
{
    replaceSegment(binary, binaryLen, bytes, len);
}

void zorType1PFBRepresentation::setASCII2Data(const unsigned char* bytes, unsigned long len)
{
    replaceSegment(ascii2, ascii2Len, bytes, len);
}

int zorType1PFBRepresentation::writeToFile(const char* path)
{
    if (path == nullptr || ascii1 == nullptr || binary == nullptr || ascii2 == nullptr)
        return -1;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR,
                               true, path, std::strerror(errno));
    static const unsigned char endOfFile[2] = {0x80, 0x03};
    bool ok = writeSegment(f, 1, ascii1, ascii1Len) && writeSegment(f, 2, binary, binaryLen) &&
              writeSegment(f, 1, ascii2, ascii2Len) && std::fwrite(endOfFile, 1, 2, f) == 2;
    // Taken before fclose, which may change errno.
    const int err = ok ? 0 : errno;
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write,
    // with an empty reason.
    if (std::fclose(f) != 0 && ok)
        ok = false;
    // A font cut short on disk would be taken for a whole one.
    if (!ok)
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, path, err != 0 ? std::strerror(err) : "");
    return 0;
}
