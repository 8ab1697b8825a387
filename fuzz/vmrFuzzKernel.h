#ifndef VMRFUZZKERNEL_H
#define VMRFUZZKERNEL_H

// A whole conversion of a memory input into memory through the kernel, as
// the memory front end drives it, in the output format given, with an
// output folder of the harness's own.
#include <cstdint>
#include <vector>

#include "vmrFuzz.h"
#include "zorIni.h"
#include "zorVelmora.h"

// The conversion of the input after settings of the harness's own (called
// with the option model, once the memory output and the scratch folder are
// set).
template <class Setup>
void vmrFuzzConvertInMemory(std::vector<unsigned char>& input, size_t size, const char* outputFormat, Setup setup)
{
    vmrFuzz::run(size, [&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        // The kernel checks its output folder even when the output goes to
        // memory; the default one is relative to the working folder, where
        // it need not exist. The process's own scratch folder serves.
        ini->setOutputFilePath((vmrFuzz::scratch() + "/").c_str());
        ini->setOutputFormat(outputFormat);
        ini->setMemoryOutputStream(true);
        setup(ini);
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
}

inline void vmrFuzzConvertInMemory(const uint8_t* data, size_t size, const char* outputFormat)
{
    std::vector<unsigned char> input(data, data + size);
    vmrFuzzConvertInMemory(input, size, outputFormat, [](zorIni*) {});
}

#endif
