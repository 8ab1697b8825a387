// Input-format detection over a buffer, a stream, a file and the image
// classifier; the first byte may set the InputFormat option, which wins over
// the bytes, as a caller's setting does.
#include <string>

#include "vmrFuzz.h"
#include "zorBufferStream.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = vmrFuzz::writeFile("input", data, size);
    vmrFuzz::run([&] {
        if (size > 0 && data[0] == '#')
        {
            // "#<format>\n" sets InputFormat to the text of the first line.
            const char* end = (const char*)memchr(data, '\n', size);
            if (end != nullptr)
            {
                std::string format((const char*)data + 1, end);
                vmrFuzz::step([&] {
                    zorGlobalDSPool::getSingleton()->getIni()->setAttribute("InputFormat", format.c_str(), false);
                });
            }
        }
        const unsigned char* bytes = data;
        long length = (long)size;
        (void)zorUtils::getFileFormat(bytes, length);
        (void)zorUtils::getFileFormatAsString(bytes, length);
        (void)zorImgUtils::getImageType(bytes, length);
        (void)zorUtils::getFileFormat(path.c_str());
        (void)zorUtils::getFileFormatAsString(path.c_str());
        vmrFuzz::step([&] {
            zorBufferStream memory(const_cast<unsigned char*>(bytes), length, false);
            (void)zorUtils::getFileFormat(&memory);
        });
        vmrFuzz::step([&] {
            zorFileStream file(&path[0]);
            (void)zorUtils::getFileFormat(&file);
        });
    });
    return 0;
}
