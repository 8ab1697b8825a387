// Flate encoding of a file (streamed through zlib's deflate in 16 KiB
// pieces) or of a buffer (through libdeflate, whole), into a complete zlib
// stream for /FlateDecode. Every failure is
// reported at its own negative level, frees what the call allocated and
// closes the file; the output record then holds no data and status -1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

#include "zpdfPrivate.h"

namespace {

const char fileModule[] = "Zlib Flate Encoder (file)";
const char bufferModule[] = "Zlib Flate Encoder (buffer)";
const size_t chunkSize = 16384;
// The level of every buffer's Flate stream. Page contents are most of what
// a document deflates, and at level 6 deflating them took a quarter of a
// whole AFP to PDF run; level 1 takes under half of that time for content
// streams some 6 % larger (500 pages of a statement's text: 750 KB
// against 708 KB, the whole file some 5 % larger). Any Flate reader reads
// either.
const int flateLevel = 1;

void resetOutput(_zpdf_flate_output* out)
{
    out->data = nullptr;
    out->length = 0;
    out->status = -1;
}

// Hands the collected bytes over in a buffer of their own (one spare byte).
bool handOver(_zpdf_flate_output* out, const unsigned char* bytes, uint64_t length)
{
    unsigned char* data = zpdfCopyBytes(bytes, static_cast<int64_t>(length));
    if (data == nullptr)
        return false;
    out->data = data;
    out->length = static_cast<int64_t>(length);
    out->status = 0;
    return true;
}

} // namespace

// Room for the compressed form of n bytes: n + n/1000 + 16, more than zlib's
// own bound for its default settings.
uint64_t zpdfFlateCapacity(uint64_t n)
{
    return n + static_cast<uint64_t>(static_cast<double>(n) * 0.001 + 16);
}

int zpdfCompress(_zpdf_doc* doc, unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                 unsigned long sourceLength)
{
    auto* compressor = static_cast<libdeflate_compressor*>(doc->deflater);
    if (compressor == nullptr) {
        compressor = libdeflate_alloc_compressor(flateLevel);
        if (compressor == nullptr)
            return Z_MEM_ERROR;
        doc->deflater = compressor;
    }
    const size_t packed = libdeflate_zlib_compress(compressor, source, sourceLength, dest, *destLength);
    if (packed != 0) {
        *destLength = packed;
        return Z_OK;
    }
    // Data that does not shrink may not fit the room its caller gave for
    // zlib's own worst case: zlib's stored blocks do.
    uLongf length = *destLength;
    const int rc = compress2(dest, &length, source, sourceLength, flateLevel);
    if (rc == Z_OK)
        *destLength = length;
    return rc;
}

void zpdfFreeDeflater(_zpdf_doc* doc)
{
    if (auto* compressor = static_cast<libdeflate_compressor*>(doc->deflater)) {
        libdeflate_free_compressor(compressor);
        doc->deflater = nullptr;
    }
}

extern "C" {

int _zpdf_zlib_encodeFile(_zpdf_doc* doc, const char* path, _zpdf_flate_output* out)
{
    if (doc == nullptr || path == nullptr || out == nullptr)
        return -1;
    resetOutput(out);
    const uint64_t size = _zpdf_getPrivateFileSize(path);
    if (size == 0) {
        zpdf_Error(doc, -2, fileModule, "Invalid size %ld for input file %s", static_cast<long>(size), path);
        return -2;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        zpdf_Error(doc, -3, fileModule, "Unable to open file %s, reason: %s", path, std::strerror(errno));
        return -3;
    }
    const uint64_t capacity = zpdfFlateCapacity(size);
    unsigned char* collected = static_cast<unsigned char*>(std::malloc(capacity));
    if (collected == nullptr) {
        std::fclose(file);
        zpdf_Error(doc, -4, fileModule, "Unable to allocate temporary output buffer for encoding file %s", path);
        return -4;
    }
    z_stream z;
    std::memset(&z, 0, sizeof z);
    int rc = deflateInit(&z, Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        std::free(collected);
        std::fclose(file);
        zpdf_Error(doc, -5, fileModule, "Unable to initialize encoder for file %s, rc=%d", path, rc);
        return rc < 0 ? rc : -5;
    }
    // Any failure below ends the same way: encoder, buffer and file released.
    auto fail = [&](int level, int result, const char* format, auto... args) {
        deflateEnd(&z);
        std::free(collected);
        std::fclose(file);
        zpdf_Error(doc, level, fileModule, format, args...);
        return result;
    };
    unsigned char in[chunkSize];
    unsigned char piece[chunkSize];
    uint64_t used = 0;
    int flush = Z_NO_FLUSH;
    do {
        z.avail_in = static_cast<uInt>(std::fread(in, 1, sizeof in, file));
        if (std::ferror(file))
            return fail(-6, -1, "Unable to read from file %s, reason: %s", path, std::strerror(errno));
        z.next_in = in;
        flush = std::feof(file) ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.avail_out = sizeof piece;
            z.next_out = piece;
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                return fail(-7, -1, "Streaming data during compression failed for file %s", path);
            const uint64_t produced = sizeof piece - z.avail_out;
            if (used + produced > capacity)
                return fail(-8, -1, "Compressed data size %ld exceed expected size %ld for file %s",
                            static_cast<long>(used + produced), static_cast<long>(capacity), path);
            std::memcpy(collected + used, piece, produced);
            used += produced;
        } while (z.avail_out == 0);
        if (z.avail_in != 0)
            return fail(-9, -1, "Streaming did not consumed all input data during compression for file %s", path);
    } while (flush != Z_FINISH);
    if (rc != Z_STREAM_END)
        return fail(-10, -1, "Incomplete streaming during compression for file %s", path);
    const uint64_t total = z.total_out;
    deflateEnd(&z);
    std::fclose(file);
    const bool handed = handOver(out, collected, total);
    std::free(collected);
    if (!handed) {
        zpdf_Error(doc, -11, fileModule, "Unable to allocate final output buffer for encoding file %s", path);
        return -11;
    }
    return 0;
}

int _zpdf_zlib_encodeBuffer(_zpdf_doc* doc, const unsigned char* data, int64_t length,
                            _zpdf_flate_output* out)
{
    if (doc == nullptr || data == nullptr || length <= 0 || out == nullptr)
        return -1;
    resetOutput(out);
    uLongf packedLength = static_cast<uLongf>(zpdfFlateCapacity(static_cast<uint64_t>(length)));
    unsigned char* packed = static_cast<unsigned char*>(std::malloc(packedLength));
    if (packed == nullptr) {
        zpdf_Error(doc, -2, bufferModule, "Unable to allocate temporary output buffer");
        return -2;
    }
    const int rc = zpdfCompress(doc, packed, &packedLength, data, static_cast<uLong>(length));
    if (rc != Z_OK) {
        std::free(packed);
        zpdf_Error(doc, -3, bufferModule, "Unable to compress buffer, rc=%d", rc);
        return rc < 0 ? rc : -3;
    }
    const bool handed = handOver(out, packed, packedLength);
    std::free(packed);
    if (!handed) {
        zpdf_Error(doc, -4, bufferModule, "Unable to allocate final output buffer");
        return -4;
    }
    return 0;
}

} // extern "C"
