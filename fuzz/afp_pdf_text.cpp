// A whole conversion of a memory input to PDF in memory: the PDF engine's
// pages and text runs (font selection, spacing, placement, scores) on
// whatever text the parsers make of the input.
#include <cstdlib>
#include <vector>

#include "vmrFuzz.h"
#include "zorIni.h"
#include "zorVelmora.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> input(data, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOutputFormat("PDF");
        ini->setMemoryOutputStream(true);
        zorVelmora kernel;
        struct End {
            zorVelmora& k;
            ~End()
            {
                vmrFuzz::step([&] { k.finalizeBufferProcess(); });
                vmrFuzz::step([&] { k.finalize(); });
            }
        } end{kernel};
        kernel.initialize();
        if (kernel.initializeBufferProcess(input.empty() ? nullptr : input.data(), input.size(), "BufferInput") == 0)
            kernel.process();
    });
    return 0;
}
