// The bare bitmap block decoder: the header and colour table, the rows one
// at a time, then the whole bitmap decoded and its encoded data. The image
// library answers bad input with zorImgException messages.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorImgDIBDecoder.h"
#include "zorImgException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        // An exact copy, so that a read past the end is seen.
        std::vector<unsigned char> block(data, data + size);
        try
        {
            zorImgDIBDecoder decoder(block.empty() ? nullptr : block.data(), (unsigned long)block.size());
            long line = decoder.getScanLineSize();
            if (line >= 0 && line < (1L << 24))
            {
                std::vector<unsigned char> row((size_t)line + 8);
                for (int rows = 0; rows < 4096 && decoder.readNextLine(row.data()) == 1; rows++)
                {
                }
            }
            decoder.decode(nullptr);
            unsigned char* encoded = nullptr;
            unsigned long length = 0;
            decoder.getEncodedData(&encoded, &length);
            delete[] encoded;
        }
        catch (zorImgException* e)
        {
            delete e;
        }
    });
    return 0;
}
