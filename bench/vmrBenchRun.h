#ifndef VMRBENCHRUN_H
#define VMRBENCHRUN_H

// One transformation of an input in memory through the kernel, as the memory
// front end runs it, with the registry's present settings; the registry is
// deleted afterwards.

#include <cstdint>
#include <string>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorVelmora.h"

// The failure's message, empty on success; *bytes gets the length of the
// memory output.
inline std::string vmrBenchRunBuffer(unsigned char* input, uint64_t length, const char* name, uint64_t* bytes)
{
    std::string failure;
    {
        zorVelmora kernel;
        kernel.initialize();
        try {
            if (kernel.initializeBufferProcess(input, length, name) == 0)
                kernel.process();
        } catch (zorException* e) {
            failure = e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "error";
            delete e;
            kernel.setAbortProcess(true);
        }
        kernel.finalizeBufferProcess();
        kernel.finalize();
        if (bytes != nullptr)
            *bytes = kernel.getDocumentBufferLength();
    }
    delete zorGlobalDSPool::getSingleton();
    return failure;
}

#endif
