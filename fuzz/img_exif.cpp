// The EXIF reader over a buffer: a JPEG image's EXIF segment, its thumbnail
// and comment. Every read must stay inside the bytes given.
#include <memory>

#include "vmrFuzz.h"
#include "zorImgMetaUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        // An exact copy, so that a read past the end is seen.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[size > 0 ? size : 1]);
        if (size > 0)
            memcpy(exact.get(), data, size);
        std::unique_ptr<_zil_exif> exif(zorImgMetaUtils::readEXIF(exact.get(), (unsigned int)size));
    });
    return 0;
}
