// The image classifier over a buffer and its name for the type found.
#include "vmrFuzz.h"
#include "zorImgUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        ZORIMG_IMGTYPE type = zorImgUtils::getImageType(data, (unsigned long)size);
        (void)zorImgUtils::getImageTypeName(type);
    });
    return 0;
}
