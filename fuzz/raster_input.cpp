// Raster image input over a memory image: the first pages read through the
// image library into image pages, one document per call, with and without
// a starting page; the parser's numbered messages (E013 for an image the
// library cannot read) are the expected answer to bad input.
#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImgDIBUtils.h"
#include "zorIni.h"
#include "zorRASTERDocumentParser.h"
#include "zorStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bitmaps stay small enough for the fuzzer's memory limit and time; a
    // larger one is refused by the image library with its message.
    zorImgDIBUtils::setMaxDIBSize(1ul * 1024 * 1024);
    vmrFuzz::run([&] {
        std::vector<unsigned char> bytes(data, data + size);
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        for (int starting = 0; starting < 4; starting += 3) {
            ini->setStartPageId(starting);
            zorRASTERDocumentParser parser;
            parser.setStreamType(zorStream::STREAM_BUFFER);
            parser.setParseBuffer(bytes.data(), static_cast<long>(bytes.size()));
            try {
                // The first pages only: a long image would take the run's time.
                zorDocument* doc = parser.parseFirst(nullptr);
                for (int calls = 0; doc != nullptr && calls < 4; ++calls) {
                    delete doc;
                    doc = parser.parseNext(nullptr);
                }
                delete doc;
            } catch (zorException* e) {
                delete e;
            } catch (const char*) {
                // No image processor for an empty input.
            }
        }
    });
    return 0;
}
