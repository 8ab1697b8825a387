// zorImgTIFFIOStreamProcessor: TIFF library handles over image streams. A
// read handle takes its bytes from any stream, a write handle puts the TIFF
// file it produces into a stream. Open handles hold slots of their own
// process-wide table of 256 contexts; the handle's file number is the
// complement of the slot.
#ifndef ZORIMGTIFFIOSTREAMPROCESSOR_H
#define ZORIMGTIFFIOSTREAMPROCESSOR_H

#include <cstdint>
#include <tiffio.h>

class zorImgIOStream;

struct _zorTIFFStreamContext {
    uint8_t initialized;    // every callback but map and unmap refuses 0
    uint8_t mode;           // 0 new, 1 read, 2 write
    zorImgIOStream* stream; // borrowed: closed by the handle, never deleted
    int32_t index;
};

// Throws message 63 ("TIFF Stream") when all 256 slots are taken.
_zorTIFFStreamContext* createTIFFStreamContext();
void initTIFFStreamReadContext(_zorTIFFStreamContext* context, zorImgIOStream* stream);
void initTIFFStreamWriteContext(_zorTIFFStreamContext* context, zorImgIOStream* stream);
void deleteTIFFStreamContext(_zorTIFFStreamContext* context);
// Reports every slot still in use on the SDK's error stream and empties the
// table (the contexts are not freed).
void resetTIFFStreamContextArray();
int getTIFFStreamContextCount();

// A handle, or null (a null stream, or the TIFF library refused it).
TIFF* zorImg_iosrm_openTIFFIOStreamToRead(zorImgIOStream* stream);
TIFF* zorImg_iosrm_openTIFFIOStreamToWrite(zorImgIOStream* stream);

tmsize_t zorImg_iosrm_TIFF_IOSRM_R_Read(thandle_t context, void* buffer, tmsize_t count);
tmsize_t zorImg_iosrm_TIFF_IOSRM_R_Write(thandle_t context, void* buffer, tmsize_t count);
tmsize_t zorImg_iosrm_TIFF_IOSRM_W_Write(thandle_t context, void* buffer, tmsize_t count);
toff_t zorImg_iosrm_TIFF_IOSRM_Seek(thandle_t context, toff_t offset, int whence);
int zorImg_iosrm_TIFF_IOSRM_Close(thandle_t context);
toff_t zorImg_iosrm_TIFF_IOSRM_Size(thandle_t context);

#endif
