/*
 * Lets the TIFF library read and write through an image stream instead of a file. Opening takes a
 * free slot in a table of contexts, ties the stream to that context and passes it to the library
 * as the client handle; the callbacks turn the handle back into the stream and forward reads,
 * writes and seeks to it. The close callback closes the stream and gives up the slot, so a handle
 * left open keeps its slot taken until the table is reset. The context holds a plain pointer, so
 * the stream must outlive the handle.
 */
#include "zorImgTIFFIOStreamProcessor.h"

#include <cstdio>
#include <cstdlib>

#include "velmora.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorTIFFAdditions.h"

namespace {
const int STREAM_CONTEXTS = 256;

_zorTIFFStreamContext* streamContexts[STREAM_CONTEXTS] = {nullptr};

_zorTIFFStreamContext* streamContextOf(thandle_t handle)
{
    return static_cast<_zorTIFFStreamContext*>(handle);
}

// -2 no context, -3 not set up, -4 no stream, else 0.
int refuseStream(const _zorTIFFStreamContext* c)
{
    if (c == nullptr)
        return -2;
    if (c->initialized == 0)
        return -3;
    if (c->stream == nullptr)
        return -4;
    return 0;
}

// Returning 0 tells libtiff that the file cannot be mapped, so it fetches its data through the
// read callback instead.
int mapFile(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapFile(thandle_t, void*, toff_t) {}

TIFF* open(zorImgIOStream* stream, bool write)
{
    // Checked before a context is created, so a null stream costs no slot.
    if (stream == nullptr)
        return nullptr;
    _zorTIFFStreamContext* c = createTIFFStreamContext();
    if (write)
        initTIFFStreamWriteContext(c, stream);
    else
        initTIFFStreamReadContext(c, stream);
    // The stream's own name, where it has one, is what libtiff's messages
    // name.
    const char* name = stream->getName();
    if (name == nullptr || *name == '\0')
        name = write ? "(zorStreamOutput)" : "(zorStreamInput)";
    TIFF* tif = zorTIFFClientOpen(name, write ? "w" : "r", c,
                                  zorImg_iosrm_TIFF_IOSRM_R_Read,
                                  write ? zorImg_iosrm_TIFF_IOSRM_W_Write : zorImg_iosrm_TIFF_IOSRM_R_Write,
                                  zorImg_iosrm_TIFF_IOSRM_Seek, zorImg_iosrm_TIFF_IOSRM_Close,
                                  zorImg_iosrm_TIFF_IOSRM_Size, mapFile, unmapFile, zorImgErrorHandler::tiffHandlers());
    if (tif == nullptr) {
        // The library does not close what it failed to open: the stream
        // stays as it was.
        deleteTIFFStreamContext(c);
        return nullptr;
    }
    // The complement is negative for every slot (slot 0 gives -1, slot 255 gives -256), so it
    // cannot be mistaken for a real file descriptor.
    TIFFSetFileno(tif, ~c->index);
    return tif;
}
} // namespace

_zorTIFFStreamContext* createTIFFStreamContext()
{
    int slot = 0;
    while (slot < STREAM_CONTEXTS && streamContexts[slot] != nullptr)
        ++slot;
    if (slot == STREAM_CONTEXTS)
        throw new zorImgException(__FILE__, __LINE__, MSG_CONTEXT_LIMIT, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  "TIFF Stream", "TIFF Stream");
    // The zeroed memory leaves initialized at 0, so the callbacks refuse the context until one of
    // the init functions has run. The slot is filled after the null check, so a failed allocation
    // leaves the table unchanged.
    _zorTIFFStreamContext* c = static_cast<_zorTIFFStreamContext*>(std::calloc(1, sizeof(_zorTIFFStreamContext)));
    if (c == nullptr)
        throw "Memory allocation error occured while creating TIFF Stream Context in TIFFIOStreamProcessor class";
    c->index = slot;
    streamContexts[slot] = c;
    return c;
}

void initTIFFStreamReadContext(_zorTIFFStreamContext* c, zorImgIOStream* stream)
{
    if (c == nullptr || stream == nullptr)
        return;
    c->mode = 1;
    c->initialized = 1;
    c->stream = stream;
}

void initTIFFStreamWriteContext(_zorTIFFStreamContext* c, zorImgIOStream* stream)
{
    if (c == nullptr || stream == nullptr)
        return;
    c->mode = 2;
    c->initialized = 1;
    c->stream = stream;
}

void deleteTIFFStreamContext(_zorTIFFStreamContext* c)
{
    if (c == nullptr || c->index < 0 || c->index >= STREAM_CONTEXTS)
        return;
    // After a table reset the slot may already belong to a newer context; the comparison keeps
    // that one registered.
    if (streamContexts[c->index] == c)
        streamContexts[c->index] = nullptr;
    std::free(c);
}

void resetTIFFStreamContextArray()
{
    for (int i = 0; i < STREAM_CONTEXTS; ++i) {
        if (streamContexts[i] == nullptr)
            continue;
        std::fprintf(pSTDERR, "TIFF Stream Context Array entry(%d) is not null.\n", i);
        // The handle still points to its context, so it keeps working and frees the context when
        // it is closed.
        streamContexts[i] = nullptr;
    }
}

int getTIFFStreamContextCount()
{
    int n = 0;
    for (_zorTIFFStreamContext* c : streamContexts)
        n += c != nullptr ? 1 : 0;
    return n;
}

TIFF* zorImg_iosrm_openTIFFIOStreamToRead(zorImgIOStream* stream)
{
    return open(stream, false);
}

TIFF* zorImg_iosrm_openTIFFIOStreamToWrite(zorImgIOStream* stream)
{
    return open(stream, true);
}

tmsize_t zorImg_iosrm_TIFF_IOSRM_R_Read(thandle_t handle, void* buffer, tmsize_t count)
{
    if (buffer == nullptr || count <= 0)
        return -1;
    _zorTIFFStreamContext* c = streamContextOf(handle);
    if (int rc = refuseStream(c))
        return rc;
    long got = c->stream->readBytes(static_cast<unsigned char*>(buffer), static_cast<unsigned long>(count));
    // A negative result from the stream is passed on as 0 bytes, which the library sees as a short
    // read.
    return got < 0 ? 0 : static_cast<tmsize_t>(got);
}

// Claims that all bytes were written but stores none: a read handle leaves its stream unchanged.
tmsize_t zorImg_iosrm_TIFF_IOSRM_R_Write(thandle_t, void*, tmsize_t count)
{
    return count;
}

tmsize_t zorImg_iosrm_TIFF_IOSRM_W_Write(thandle_t handle, void* buffer, tmsize_t count)
{
    _zorTIFFStreamContext* c = streamContextOf(handle);
    if (int rc = refuseStream(c))
        return rc;
    if (buffer == nullptr || count < 0)
        return -1;
    return static_cast<tmsize_t>(
        c->stream->writeBytes(static_cast<const unsigned char*>(buffer), static_cast<unsigned long>(count)));
}

toff_t zorImg_iosrm_TIFF_IOSRM_Seek(thandle_t handle, toff_t offset, int whence)
{
    _zorTIFFStreamContext* c = streamContextOf(handle);
    // toff_t is unsigned, so a refusal comes out as a huge offset: -2 becomes 2^64 - 2. Widening
    // to 64 bits first keeps the sign bits.
    if (int rc = refuseStream(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    // The stream is positioned by absolute offset, so relative seeks are resolved here: at 100,
    // SEEK_CUR with 8 sets 108.
    uint64_t current = static_cast<uint64_t>(c->stream->getOffset());
    uint64_t position;
    if (whence == SEEK_CUR)
        position = current + offset;
    else if (whence == SEEK_END)
        position = c->stream->getDataLength() - offset; // the library only seeks from the end with 0
    else
        position = offset;
    c->stream->setOffset(static_cast<unsigned long>(position));
    return position;
}

int zorImg_iosrm_TIFF_IOSRM_Close(thandle_t handle)
{
    _zorTIFFStreamContext* c = streamContextOf(handle);
    if (int rc = refuseStream(c))
        return rc;
    // The stream has to be closed first, because its pointer is read from the context that the
    // next line frees. The handle is invalid afterwards.
    c->stream->close();
    deleteTIFFStreamContext(c);
    return 0;
}

toff_t zorImg_iosrm_TIFF_IOSRM_Size(thandle_t handle)
{
    _zorTIFFStreamContext* c = streamContextOf(handle);
    if (int rc = refuseStream(c))
        return static_cast<toff_t>(static_cast<int64_t>(rc));
    return c->stream->getDataLength();
}
