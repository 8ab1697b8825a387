// The check-in family: input files transformed with every output document
// handed to the document writer.

#include "velmoraCheckin.h"
#include "velmoraFrame.h"

#include "zorDocumentWriter.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorVelmora.h"

namespace
{

bool bIsCheckInInitialized = false;

void installDefaultWriter()
{
    if (getDocumentWriter() == nullptr)
        velmora_setDocumentWriter(_defaultDocumentWriterMem);
}

const vmrFamily kCheckInFamily = {&bIsCheckInInitialized, installDefaultWriter};

} // namespace

int initCheckIn()
{
    return initFamily(kCheckInFamily);
}

int cleanCheckIn()
{
    return cleanFamily(kCheckInFamily);
}

int checkinProcess()
{
    return vmrf_processFiles();
}

int parse(char* file)
{
    if (int rc = startFamily(kCheckInFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    handling.inputFileName = file;
    return guardRun(handling, [&] {
        pmIni = zorGlobalDSPool::getSingleton()->getIni();
        pmIni->setCheckIn(true);
        // The documents reach the writer as buffers.
        if (!pmIni->isMemoryOutputStream())
            pmIni->setMemoryOutputStream(true);
        bool settingsOk = pmIni->validateSelf();
        vmrRunClock clock = beginKernelRun(settingsOk, [&] {
            if (file == nullptr || *file == '\0')
                throw new zorException(__FILE__, __LINE__, zorException::MISSING_INPUT_FILE,
                                       zorException::SEVERITY_ERROR, true);
        });
        pmIni->addInputFilename(file);
        initialize();
        pmVelmora->initialize();
        int unsupported = checkinProcess();
        return endKernelRun(unsupported, true, clock,
                            {"\n\nCheckIn started at : %s\n", "\n\nCheckIn finished at : %s\n", nullptr});
    });
}

extern "C" int velmora_Mem_Writer(vmrPropertyList* attributes, vmrFilenameList* files, vmrDocumentWriter writer)
{
    if (files == nullptr)
        return -1;
    // A null writer leaves the slot empty: the family puts the default in.
    velmora_setDocumentWriter(writer);
    int result = 0;
    // One whole run per file, each reading the INI file afresh.
    for (vmrFilenameList* node = files; node != nullptr; node = node->next) {
        if (node->name == nullptr)
            return -2;
        result = runPublicCall(kCheckInFamily, attributes, [&] { return parse(node->name); });
        if (result < 0)
            return result;
    }
    return result;
}
