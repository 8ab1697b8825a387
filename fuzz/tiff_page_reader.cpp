// The TIFF page reader over a file: every directory read into a page of
// one document (no pixels), with and without a starting page; the reader's
// numbered messages are the expected answer to bad input.
#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorTiffParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        const std::string path = vmrFuzz::writeFile("in.tif", data, size);
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        for (int starting = 0; starting < 4; starting += 3) {
            ini->setStartPageId(starting);
            zorTiffParser parser;
            parser.setFileName(path.c_str());
            try {
                delete parser.parseFirst(nullptr);
            } catch (zorException* e) {
                delete e;
            }
        }
    });
    return 0;
}
