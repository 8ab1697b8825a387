// The memory family: one input document in a buffer, one output document in
// a new buffer.

#include "velmora.h"
#include "velmoraFrame.h"

#include <cstdlib>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorVelmora.h"

namespace
{

// Converts one document held in a caller's buffer into a newly allocated output buffer. Both
// public run functions end in memoryRun, which starts the family, forces the settings a memory run
// needs and drives the kernel under guardRun, so that failures come back as result codes. The
// option model and the kernel are reached through process-wide pointers, which allows one run at a
// time. The output passes from the kernel to the run and then, on success, to the caller.
bool bIsVelmoraInitialized = false;
const vmrFamily kMemoryFamily = {&bIsVelmoraInitialized, nullptr};

// The output format (and for the raster formats the image compression) of
// an index of velmora; any other index leaves the configured format.
struct FormatIndex {
    const char* outputFormat;
    const char* formatType;
};
// The position is the public index, so a new entry belongs at the end. Index 4 sets both output
// format and format type to JPEG; index 1 sets PDF and leaves the format type as configured.
const FormatIndex kFormatIndex[] = {
    {"TIFF", nullptr},  // 0
    {"PDF", nullptr},   // 1
    {"PDFA", nullptr},  // 2
    {"ASCII", nullptr}, // 3
    {"JPEG", "JPEG"},   // 4
    {"PNG", "PNG"},     // 5
    {"AFP", nullptr},   // 6
};

const vmrRunLines kMemoryRunLines = {"\n\nVelmora started at : %s\n", "\n\nVelmora finished at : %s\n", nullptr};

int vmrBufferProcess(unsigned char* input, long length, vmrTakenBuffer& output)
{
    int unsupported = processOneInput("Buffer Stream", [&] {
        pmVelmora->initializeBufferProcess(input, static_cast<uint64_t>(length), "velmora");
    });
    // The buffer stays the kernel's until taken: from here it is the run's.
    output.takeFrom(pmVelmora);
    return unsupported;
}

// The run of both public functions; formatIndex < 0 applies no index (and
// then the settings' consistency check runs).
int memoryRun(bool byIndex, int formatIndex, unsigned char* input, long length, unsigned char** output,
              long* outputLength)
{
    // Outside guardRun because a failed initialisation has already done its own teardown.
    if (int rc = startFamily(kMemoryFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    return guardRun(handling, [&] {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pmIni = pool->getIni();
        pmIni->setVelmora(true);
        pmIni->setMemoryOutputStream(true);
        // A configured FCM_DOC_COLD survives; every other mode becomes FCM_ALL.
        if (pmIni->getOPFileCreationMode() != zorIni::FCM_DOC_COLD)
            pmIni->setOPFileCreationMode(zorIni::FCM_ALL);
        pmIni->setStartDocumentID(0);
        pmIni->setEndDocumentID(0);
        bool settingsOk = true;
        // byIndex, not the sign of formatIndex, decides about the consistency check: velmora with
        // index -1 or 7 applies no entry and still skips validateSelf.
        if (byIndex) {
            if (formatIndex >= 0 && formatIndex < static_cast<int>(sizeof kFormatIndex / sizeof kFormatIndex[0])) {
                pmIni->setOutputFormat(kFormatIndex[formatIndex].outputFormat);
                if (kFormatIndex[formatIndex].formatType != nullptr)
                    pmIni->setFormatType(kFormatIndex[formatIndex].formatType);
            }
        } else {
            settingsOk = pmIni->validateSelf();
        }
        // The input check runs inside the guard, so a null or empty buffer given to velmora is
        // reported as an error, and the later cast of length to unsigned never sees a negative
        // value.
        vmrRunClock clock = beginKernelRun(settingsOk, [&] {
            if (input == nullptr || length < 1)
                throw new zorException(__FILE__, __LINE__, zorException::NULL_INPUT_BUFFER,
                                       zorException::SEVERITY_ERROR, true);
        });
        initialize();
        pmVelmora->initialize();
        // Owns the output until the hand-over: if endKernelRun throws, its destructor frees the
        // buffer.
        vmrTakenBuffer taken;
        int unsupported = vmrBufferProcess(input, length, taken);
        // This deletes the kernel, so the buffer must have been taken before. A status of 2, for
        // skipped objects, still delivers the output.
        int status = endKernelRun(unsupported, true, clock, kMemoryRunLines);
        // The caller's parameters change only on success.
        *output = taken.data;
        *outputLength = taken.length;
        // Without this the destructor would free the memory the caller now owns.
        taken.data = nullptr;
        return status;
    });
}

} // namespace

extern "C" int initVelmora(void)
{
    return initFamily(kMemoryFamily);
}

extern "C" int cleanVelmora(void)
{
    return cleanFamily(kMemoryFamily);
}

int velmora_Mem_Low(unsigned char* input, long length, unsigned char** output, long* outputLength)
{
    return memoryRun(false, -1, input, length, output, outputLength);
}

extern "C" int velmora_Mem(vmrPropertyList* attributes, unsigned char* input, long length, unsigned char** output,
                           long* outputLength)
{
    // Refused before the family starts, so no attribute is applied and no error callback runs.
    if (input == nullptr || length <= 0 || output == nullptr || outputLength == nullptr)
        return -1;
    return runPublicCall(kMemoryFamily, attributes,
                         [&] { return velmora_Mem_Low(input, length, output, outputLength); });
}

extern "C" int velmora(int format, char* input, long length, char** output, long* outputLength)
{
    if (output == nullptr || outputLength == nullptr)
        return -1;
    return memoryRun(true, format, reinterpret_cast<unsigned char*>(input), length,
                     reinterpret_cast<unsigned char**>(output), outputLength);
}
