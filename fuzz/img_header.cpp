// The header probe over a buffer and, through a scratch file, over a file:
// both must give the same description or none.
#include "vmrFuzz.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        std::unique_ptr<_zorImgInfo> fromMemory(zorImgUtils::readHeaderInfo(data, (unsigned long)size));
        std::string path = vmrFuzz::scratch() + "/picture";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return;
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::unique_ptr<_zorImgInfo> fromFile(zorImgUtils::readHeaderInfo(path.c_str()));
        if ((fromMemory == nullptr) != (fromFile == nullptr) ||
            (fromMemory && (fromMemory->Width != fromFile->Width || fromMemory->Height != fromFile->Height ||
                            fromMemory->BitsPerPixel != fromFile->BitsPerPixel)))
            std::abort();
    });
    return 0;
}
