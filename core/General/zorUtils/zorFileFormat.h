// Input format codes: the kernel picks its parser by them, the option
// InputFormat stores one of them, and format detection returns one (or 0 when
// the first bytes match nothing). They are bit values so that callers can keep
// sets of formats in one number.
#ifndef ZORFILEFORMAT_H
#define ZORFILEFORMAT_H

enum _zorFileFormat {
    FILE_FORMAT_UNKNOWN = 0,
    FILE_FORMAT_AFP = 1,
    FILE_FORMAT_ASCII = 2,
    FILE_FORMAT_LPD = 4,
    FILE_FORMAT_TIFF = 8,
    FILE_FORMAT_PDF = 16,
    FILE_FORMAT_JPEG = 32,
    FILE_FORMAT_GIF = 64,
    FILE_FORMAT_BMP = 128,
    FILE_FORMAT_PCX = 256,
    FILE_FORMAT_MMD = 512,
    FILE_FORMAT_PNG = 1024,
    FILE_FORMAT_HTML = 2048,
    FILE_FORMAT_XML = 4096
};

#endif
