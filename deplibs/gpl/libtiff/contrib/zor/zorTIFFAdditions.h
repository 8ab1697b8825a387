// Additions to the TIFF library, built on its public interface: the
// padded-data test of Group 3 data, the two scan-line hooks that learn of
// rows of the wrong length and of data ending inside a row, and the openers
// through which the system opens every TIFF handle.
//
// Every handle carries its own message handlers (the caller's record, given
// to the opener), so conversions running side by side in one process never
// see each other's messages and the library's process-wide handlers stay as
// the program set them. The fax codec reports its row events only as
// warnings: the handle's warning handler recognises the codec's two
// warnings and calls the hooks with their numbers before the warning goes
// on to the record's own handler. The options also cap the library's single
// allocations, so a crafted directory cannot ask for more memory than an
// image may take.
#ifndef ZORTIFFADDITIONS_H
#define ZORTIFFADDITIONS_H

#include <cstdint>
#include <tiffio.h>

typedef void (*TIFFScanlineBadLengthHandler)(TIFF* tif, const char* module, uint32_t row, uint32_t decodedWidth,
                                             uint32_t expectedWidth);
typedef void (*TIFFScanlinePrematureEOFHandler)(TIFF* tif, const char* module, uint32_t row, uint32_t position);

// The largest single allocation the TIFF library may make for a handle.
const tmsize_t ZOR_TIFF_MAX_SINGLE_ALLOC = static_cast<tmsize_t>(256) * 1024 * 1024;

// Store a hook (null allowed) and return the previous one.
TIFFScanlineBadLengthHandler TIFFSetScanlineBadLengthHandler(TIFFScanlineBadLengthHandler handler);
TIFFScanlinePrematureEOFHandler TIFFSetScanlinePrematureEOFHandler(TIFFScanlinePrematureEOFHandler handler);
// Call the hook when one is set.
void TIFFScanlineBadLength(TIFF* tif, const char* module, uint32_t row, uint32_t decodedWidth,
                           uint32_t expectedWidth);
void TIFFScanlinePrematureEOF(TIFF* tif, const char* module, uint32_t row, uint32_t position);

// -1 cannot tell (null handle, not readable, tiled, no Group 3 data, data
// unreadable), 1 when the Group 3 rows are padded (an end-of-line code that
// the previous row did not come to introduces each row), else 0.
int TIFFIsDataPadded(TIFF* tif);

// Where the library's messages about one handle go. Each member may be
// null: a message without a handler of its kind goes to the library's
// process-wide handler; a row event without a hook of its kind reaches only
// the process-wide hook. The record must outlive every handle opened with
// it (a static record, or one owned with the handle's user).
struct zorTIFFHandlers {
    TIFFErrorHandlerExtR error;   // its result: 1 when handled
    TIFFErrorHandlerExtR warning; // called after the row hooks
    void (*badLength)(void* userData, TIFF* tif, const char* module, uint32_t row, uint32_t decodedWidth,
                      uint32_t expectedWidth);
    void (*prematureEOF)(void* userData, TIFF* tif, const char* module, uint32_t row, uint32_t position);
    void* userData; // handed to every member
};

// Open a handle with the handlers of the record (null: none of its own).
TIFF* zorTIFFOpen(const char* name, const char* mode, const zorTIFFHandlers* handlers);
// Open a file for reading, unmapped, as zorTIFFOpen(name, "rm", handlers)
// does, through a small read-ahead buffer: the library reads a directory
// in many small pieces, each a seek and a read of the file, which the
// buffer turns into about one read per directory. Reads as large as the
// buffer go straight to the file. A file that cannot be opened is left to
// zorTIFFOpen, so its messages stay the library's own.
TIFF* zorTIFFOpenForReading(const char* name, const zorTIFFHandlers* handlers);
TIFF* zorTIFFClientOpen(const char* name, const char* mode, thandle_t clientData, TIFFReadWriteProc readProc,
                        TIFFReadWriteProc writeProc, TIFFSeekProc seekProc, TIFFCloseProc closeProc,
                        TIFFSizeProc sizeProc, TIFFMapFileProc mapProc, TIFFUnmapFileProc unmapProc,
                        const zorTIFFHandlers* handlers);

// TIFFReadScanline for decoders of G3 and G4 data: the library answers 1
// for rows read after a strip's data ended (it fills them white), so a row
// reported with a premature end, or with a bad length of 0 decoded pixels,
// counts as failed here: -1. Otherwise TIFFReadScanline's own result.
int zorTIFFReadScanline(TIFF* tif, void* buffer, uint32_t row, uint16_t sample);

#endif
