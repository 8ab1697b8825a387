// zorImageConversion: the steps image objects and object containers share
// when they turn what they read into what an output places: plain samples
// of a bitmap, an encoding chosen by the image library, a trimmed part, and
// the image library's failures as the system's exception.
#ifndef ZORIMAGECONVERSION_H
#define ZORIMAGECONVERSION_H

#include <cstdint>
#include <memory>

#include "zorImgRecords.h"

class zorImgProcessor;
class zorImgException;

class zorImageConversion {
public:
    zorImageConversion() = delete;

    // One image's output: data and its description.
    struct Output {
        std::unique_ptr<unsigned char[]> data;
        uint64_t length = 0;
        _zorImgInfo info;
    };

    // Throws exception 13 ("E013: %s") with the library's text; deletes e.
    [[noreturn]] static void raiseImageError(zorImgException* e);
    // Encodings PDF output places as read: Group 3, Group 4, MMR, RL4, JPEG.
    static bool isPlacedAsRead(int compression);
    // Plain samples of a bitmap: rows top first, each padded to a whole
    // byte, pixels in the decoder's order (red first); source gives the
    // other fields.
    static Output samplesOf(const _zorImgDIB* dib, const _zorImgInfo* source);
    // The processor's current image decoded once: plain samples, or with
    // bestCompression the smallest encoding the library offers its depth.
    // With grey, samples of red, green and blue become their grey first;
    // a palette keeps its indices (its table is the placement's to grey).
    static Output convert(zorImgProcessor& processor, bool bestCompression, bool grey = false);
    // Whether a 32-bit bitmap decoded from data so described holds cyan,
    // magenta, yellow and black (a CMYK JPEG or a separated TIFF), and
    // whether its samples are stored inverted (a JPEG with Adobe's marker,
    // as Photoshop writes them).
    static bool isCMYK(const _zorImgInfo* info);
    static bool isInvertedCMYK(const _zorImgInfo* info);
    // A new 24-bit bitmap of the red, green and blue of a 32-bit CMYK one
    // (caller deletes). A PDF page's inks (pageInks) take the colours a
    // page's DeviceCMYK shows on screen; other inks the image library's.
    static _zorImgDIB* rgbOfCMYK(const _zorImgDIB* dib, bool inverted, bool pageInks = false);
    // Columns [x, x + w) of rows [y, y + h) of plain samples.
    static Output cropSamples(const Output& in, int64_t x, int64_t y, int64_t w, int64_t h);
};

#endif
