// The IOCA decoding library over one IOCA image segment: the header is read,
// then every tile's data and mask are gathered and decoded to bitmaps, the
// width is searched in IBM MMR data and four-band JPEG tiles become one RGB
// JPEG. The library answers bad input with its negative codes.
#include <cstdlib>

#include "vmrFuzz.h"
#include "zioca.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        _zorIOCA* handle = nullptr;
        // The first byte chooses the trace and the partial-bitmap flag.
        int flags = size > 0 ? data[0] : 0;
        zioca_initialize(data, size, flags & 1, &handle);
        zioca_setIgnoreDecompError(handle, flags & 2);
        zioca_readHeader(handle);
        _zorTile* tile = nullptr;
        int tiles = 0;
        for (int r = zioca_getFirstTile(handle, &tile); r == 0 && tile != nullptr && tiles < 64;
             r = zioca_getNextTile(handle, &tile), tiles++) {
            zioca_readTileImageData(handle, tile);
            zioca_readTileTMImageData(handle, tile);
            zioca_getWidthFromData(handle);
            _zorDIB* dib = nullptr;
            zioca_decompress(handle, tile, &dib);
            delete dib;
            dib = nullptr;
            zioca_decompressMask(handle, tile, &dib);
            delete dib;
            unsigned char* jpeg = nullptr;
            uint64_t length = 0;
            zioca_getRGBJpeg(handle, tile, 300, 75, &jpeg, &length);
            free(jpeg);
        }
        zioca_finalize(&handle);
    });
    return 0;
}
