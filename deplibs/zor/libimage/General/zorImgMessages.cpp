// The image library's numbered messages, by message id. Entry 65 only ends
// the table.
#include "zorImgException.h"

// The position in the array is the message id, so a text may be reworded but never moved or
// removed: id 3 stays as a filler to keep 4 and later in place. The number inside the text repeats
// the id by hand, as in entry 7 with ZIL007, and only the last entry breaks this with ZIL999.
// Placeholders are printf style, so arguments must match in number, type and order; entry 7 needs
// a text, an integer and a text. With more entries than MESSAGE_COUNT the table does not compile,
// but with fewer the tail is silently null.
const char* const zorImgException::achImgLibErrorMsg[zorImgException::MESSAGE_COUNT] = {
    "ZIL000: Reserved. Do not use", // 0
    "ZIL001: Unknown error.", // 1
    "ZIL002: Message id %d define into ErrorCode enum structure, but Error message missing within achImgLibErrorMsg[]. Check code.", // 2
    "ZIL003: NOT USED", // 3
    "ZIL004: Negative value (%d) passed to allocate memory for string using new operator.", // 4
    "ZIL005: Image header information is null", // 5
    "ZIL006: DIB buffer is null", // 6
    "ZIL007: Error while reading file (%s). Rc:%d Msg:%s", // 7
    "ZIL008: File name parameter is null or empty", // 8
    "ZIL009: Unsupported image type %s", // 9
    "ZIL010: Decompression of %d Bits/Pixel \"%s %s\" images is not supported", // 10
    "ZIL011: Image Resize Failed. ImageName=%s NewWidth=%d, NewHeight=%d, ResizeFilter=%s", // 11
    "ZIL012: Source image buffer is null or buffer length parameter is zero", // 12
    "ZIL013: Invalid compression parameter id: %d", // 13
    "ZIL014: IOCA Library handle is null", // 14
    "ZIL015: IOCA Library Error: Rc:%d Msg:%s", // 15
    "ZIL016: Decompression of %d Samples/Pixel \"%s\" images is not supported", // 16
    "ZIL017: CxImage Library Error: %s", // 17
    "ZIL018: Error while opening file (%s). Rc:%d Msg:%s", // 18
    "ZIL019: Error while creating TIFF handle for %s", // 19
    "ZIL020: TIFF Library Error: %s", // 20
    "ZIL021: Memory allocation error", // 21
    "ZIL022: Compression %s is not supported for %s", // 22
    "ZIL023: %s Image encoder is null", // 23
    "ZIL024: %s Image decoder is null", // 24
    "ZIL025: JPEG compression failed: %s", // 25
    "ZIL026: %s not implemented for %s", // 26
    "ZIL027: JPEG Library handle is null", // 27
    "ZIL028: Compression parameter array is null", // 28
    "ZIL029: Cannot convert IOCA %s image planes to color space %s", // 29
    "ZIL030: CMYK image buffer passed to CMYK Converter is null", // 30
    "ZIL031: IOCA RGB image plane buffer is null", // 31
    "ZIL032: Unsupported file format %d", // 32
    "ZIL033: Grayscale conversion of %d Bits/Pixel images is not supported", // 33
    "ZIL034: Black/White conversion of %d Bits/Pixel images is not supported", // 34
    "ZIL035: Zlib Library Error: %s", // 35
    "ZIL036: TIFF image with tiles is not supported", // 36
    "ZIL037: IOCA logical resolution unit not handled", // 37
    "ZIL038: Decompression of \"%s\" \"%s\" images is not supported", // 38
    "ZIL039: Error while writing file (%s)", // 39
    "ZIL040: Incorrect call to buffer access methods", // 40
    "ZIL041: Rotation Failed", // 41
    "ZIL042: Unable to prepare header for OJPEG TIFF data", // 42
    "ZIL043: Error while extracting TIFF image data from strip %d", // 43
    "ZIL044: JPEG Library Error: %s", // 44
    "ZIL045: Images with \"%d\" Bits/Pixel can not converted to %s", // 45
    "ZIL046: TIFF Library handle is null", // 46
    "ZIL047: Error while writing %s SFI", // 47
    "ZIL048: Image data is null", // 48
    "ZIL049: Error while decoding image. Name=%s Linenr=%d", // 49
    "ZIL050: %s compression is not supported", // 50
    "ZIL051: Error while decompressing IOCA %s Image data", // 51
    "ZIL052: Decompression of %d Bits/Pixel \"%s\" images is not supported", // 52
    "ZIL053: Decompression of \"%s\" images having \"%s\" Photometric Interpretation is not supported", // 53
    "ZIL054: Error while creating X Image Object from Pixmap", // 54
    "ZIL055: Insufficient data read from \"%s\". ExpectedBytes=%d ReadBytes=%d", // 55
    "ZIL056: Error while reading header information from image %s.", // 56
    "ZIL057: TIFF Images with Planar format(separate planes of data) are not supported", // 57
    "ZIL058: Image Cropping is not yet supported for images with \"%d\" bits per pixel", // 58
    "ZIL059: Image Mixing is not yet supported for images with \"%d\" bits per pixel", // 59
    "ZIL060: %s Encoding failed. %s", // 60
    "ZIL061: Decompression of %d Bits/Pixel image mask is not supported", // 61
    "ZIL062: Decompression of \"%s %s\" image mask is not supported", // 62
    "ZIL063: Could not create new %s Context for an image. Maximum %s Context limit reached", // 63
    "ZIL064: %s Encoder is not initialized.", // 64
    "ZIL999: End Of Messages.", // 65
};
