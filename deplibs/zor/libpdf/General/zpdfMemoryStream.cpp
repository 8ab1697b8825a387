// Growable in-memory byte streams. Every stream carries a magic word so that
// a pointer that is not a live stream is reported and left alone.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zpdfPrivate.h"

namespace {

const int32_t initialCapacity = 256;

// A large stream (a whole PDF held in memory) is made writable ahead in
// steps of this size (a power of two): one call maps the pages of a step, where the first
// write to each page would stop at a page fault of its own, a cost that
// dominates writing a PDF of scanned pages into memory.
const int64_t prefaultStep = 4 << 20;

// Maps the fresh pages of [from, to) of a stream's block for writing
// before they are written. The block stays the malloc'd block it is; only
// the whole pages inside the range are touched. Kernels without the
// request (or memory it does not apply to) answer an error, and the
// writes then fault the pages in one by one as before.
void prefault(unsigned char* buffer, int64_t from, int64_t to)
{
#ifdef MADV_POPULATE_WRITE
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(from) + mask) & ~mask;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(to)) & ~mask;
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)buffer;
    (void)from;
    (void)to;
#endif
}

// From this capacity on a stream grows by a quarter of its size, not by
// doubling.
const int64_t largeStream = 1 << 20;

// Blocks of this size or more are mappings of their own (the C library
// maps every block from 32 MiB on by itself), which may be asked for huge
// pages as a whole.
const int64_t hugeFloor = 32 << 20;

// Asks for huge pages for a large block: writing fresh memory costs per
// page, and a huge page stands for 512 of them. The whole mapping is
// asked, its first and last page included: a part asked alone would split
// the mapping, and growing the block could then no longer move it in one
// piece but would copy it. An error leaves the block as it was.
void adviseHugePages(unsigned char* buffer, int64_t capacity)
{
#ifdef MADV_HUGEPAGE
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer) & ~mask;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(capacity) + mask) & ~mask;
    (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)buffer;
    (void)capacity;
#endif
}

// Reports a dead or foreign stream; true when the stream may be used.
bool isLive(_zpdf_memoryStream* stream)
{
    if (stream->magic == ZPDF_MEMORY_STREAM_MAGIC)
        return true;
    zpdf_GlobalError(3, ZPDF_MODULE, "Corrupted memory stream: 0x%lx (%lu)",
                     reinterpret_cast<unsigned long>(stream),
                     reinterpret_cast<unsigned long>(stream));
    return false;
}

// Writes all bytes to a descriptor, across short writes and interrupts.
bool writeAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        ssize_t done = ::write(fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        length -= static_cast<size_t>(done);
    }
    return true;
}

} // namespace

extern "C" {

_zpdf_memoryStream* zpdf_openMemoryStream(void)
{
    _zpdf_memoryStream* stream =
        static_cast<_zpdf_memoryStream*>(std::calloc(1, sizeof(_zpdf_memoryStream)));
    _zpdf_malloc_check(stream);
    if (stream == nullptr)
        return nullptr;
    stream->buffer = static_cast<unsigned char*>(std::malloc(initialCapacity));
    _zpdf_malloc_check(stream->buffer);
    if (stream->buffer == nullptr) {
        std::free(stream);
        return nullptr;
    }
    stream->buffer[0] = 0; // readable as an empty text from the start
    stream->magic = ZPDF_MEMORY_STREAM_MAGIC;
    stream->capacity = initialCapacity;
    return stream;
}

void zpdf_clearMemoryStream(_zpdf_memoryStream* stream)
{
    if (stream == nullptr || !isLive(stream))
        return;
    stream->length = 0;
    if (stream->buffer != nullptr)
        stream->buffer[0] = 0;
}

void zpdf_closeMemoryStream(_zpdf_memoryStream* stream)
{
    if (stream == nullptr || !isLive(stream))
        return;
    std::free(stream->buffer);
    stream->magic = 0;
    std::free(stream);
}

int zpdf_writeMemoryStream(_zpdf_memoryStream* stream, const void* data, int32_t count)
{
    if (stream == nullptr || !isLive(stream) || count < 0 || (data == nullptr && count > 0))
        return -1;
    // Lengths are 32-bit: a stream holds less than 2 GiB, and a write that
    // would pass it is refused rather than wrapped.
    const int64_t needed = static_cast<int64_t>(stream->length) + count + 1;
    if (needed > INT32_MAX) {
        zpdf_GlobalError(1, ZPDF_MODULE,
                         "Memory stream is full: %d bytes cannot be added to %d (2 GiB at most)",
                         count, stream->length);
        return -1;
    }
    if (stream->buffer == nullptr) {
        stream->buffer = static_cast<unsigned char*>(std::malloc(initialCapacity));
        _zpdf_malloc_check(stream->buffer);
        if (stream->buffer == nullptr)
            return -1;
        stream->capacity = initialCapacity;
        stream->length = 0;
    }
    if (needed > stream->capacity) {
        // Geometric growth keeps appending linear in total, also for a whole
        // PDF held in memory; the last step stops at the 32-bit limit. A
        // large stream grows by a quarter of its size: where the block has to
        // move, the old and the new block together are then 2.25 times the
        // data rather than 3 times.
        int64_t capacity = stream->capacity > 0 ? stream->capacity : initialCapacity;
        while (capacity < needed)
            capacity = capacity < largeStream ? capacity * 2 : capacity + capacity / 4;
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        void* grown = std::realloc(stream->buffer, static_cast<size_t>(capacity));
        _zpdf_malloc_check(grown);
        if (grown == nullptr)
            return -1;
        stream->buffer = static_cast<unsigned char*>(grown);
        stream->capacity = static_cast<int32_t>(capacity);
        if (capacity >= hugeFloor)
            adviseHugePages(stream->buffer, capacity);
    }
    // A write that reaches into a new step of a large stream maps the
    // steps it reaches first (each step once: later writes start past it).
    // A smaller stream faults its few pages in as they are written: mapped
    // a step ahead, they would add a step to what a small document costs.
    const int64_t from = (static_cast<int64_t>(stream->length) + prefaultStep - 1) & ~(prefaultStep - 1);
    if (stream->capacity >= hugeFloor && from > 0 && from < needed) {
        const int64_t to = std::min<int64_t>((needed + prefaultStep - 1) & ~(prefaultStep - 1), stream->capacity);
        prefault(stream->buffer, from, to);
    }
    if (count > 0)
        std::memcpy(stream->buffer + stream->length, data, static_cast<size_t>(count));
    stream->length += count;
    stream->buffer[stream->length] = 0;
    return 0;
}

int zpdf_memPutc(int character, _zpdf_memoryStream* stream)
{
    unsigned char byte = static_cast<unsigned char>(character);
    zpdf_writeMemoryStream(stream, &byte, 1);
    return 1;
}

int zpdf_memPuts(const char* text, _zpdf_memoryStream* stream)
{
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    if (length > INT32_MAX)
        length = INT32_MAX;
    zpdf_writeMemoryStream(stream, text, static_cast<int32_t>(length));
    return static_cast<int>(length);
}

void zpdf_getMemoryBuffer(_zpdf_memoryStream* stream, unsigned char** buffer, int32_t* length,
                          int32_t* capacity)
{
    if (stream == nullptr || !isLive(stream))
        return;
    if (buffer != nullptr)
        *buffer = stream->buffer;
    if (length != nullptr)
        *length = stream->length;
    if (capacity != nullptr)
        *capacity = stream->capacity;
}

int zpdf_saveMemoryStreamToFile(_zpdf_memoryStream* stream, const char* path)
{
    if (stream == nullptr || path == nullptr || !isLive(stream))
        return -1;
    const size_t length = stream->buffer != nullptr ? static_cast<size_t>(stream->length) : 0;
    if (std::strcmp(path, "-") == 0) {
        // Standard output belongs to the process: written, never closed.
        if (!writeAll(STDOUT_FILENO, stream->buffer, length)) {
            zpdf_GlobalError(1, ZPDF_MODULE, "Cannot write output file: %s (%s)", path,
                             std::strerror(errno));
            return -1;
        }
        return 0;
    }
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Cannot open output file: %s", path);
        return -1;
    }
    bool written = writeAll(fd, stream->buffer, length);
    int savedErrno = errno;
    bool closed = ::close(fd) == 0;
    if (!closed)
        savedErrno = errno;
    if (!written || !closed) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Cannot write output file: %s (%s)", path,
                         std::strerror(savedErrno));
        return -1;
    }
    return 0;
}

void _checkMemMagic(const char* module, _zpdf_memoryStream* stream)
{
    if (stream == nullptr || stream->magic == ZPDF_MEMORY_STREAM_MAGIC)
        return;
    zpdf_GlobalError(3, module, "stream=%lu, magic= %lu, buffer= %lu, count= %d, bufSize=%d",
                     reinterpret_cast<unsigned long>(stream),
                     static_cast<unsigned long>(stream->magic),
                     reinterpret_cast<unsigned long>(stream->buffer), stream->length,
                     stream->capacity);
}

} // extern "C"
