// The stream family: input (and its external files) from the caller's
// streams; every stream set is one run.

#include "velmora.h"
#include "velmoraFrame.h"

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorStream.h"
#include "zorVelmora.h"

namespace
{

bool bIsVelmoraStreamInitialized = false;
const vmrFamily kStreamFamily = {&bIsVelmoraStreamInitialized, nullptr};

int vmrStreamProcess(zorStream* input, zorStream* resource, zorStream* index, zorStream* formdef)
{
    return processOneInput("Buffer Stream", [&] {
        const char* name = input->getName();
        pmVelmora->initializeStreamProcess(input, resource, index, formdef, name != nullptr ? name : "");
    });
}

} // namespace

extern "C" int initVelmora_s(void)
{
    // The document writer needs no default here: an empty slot falls back to
    // the default writer when a document is handed over.
    return initFamily(kStreamFamily);
}

extern "C" int cleanVelmora_s(void)
{
    return cleanFamily(kStreamFamily);
}

extern "C" int velmora_s(zorStream* input, zorStream* resource, zorStream* documentIndex, zorStream* formDefinition)
{
    if (int rc = startFamily(kStreamFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    return guardRun(handling, [&] {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pmIni = pool->getIni();
        pmIni->setVelmora_s(true);
        pmIni->setStartDocumentID(0);
        pmIni->setEndDocumentID(0);
        bool settingsOk = pmIni->validateSelf();
        vmrRunClock clock = beginKernelRun(settingsOk, [&] {
            if (input == nullptr)
                throw new zorException(__FILE__, __LINE__, zorException::NULL_INPUT_BUFFER,
                                       zorException::SEVERITY_ERROR, true);
        });
        initialize();
        pmVelmora->initialize();
        int unsupported = vmrStreamProcess(input, resource, documentIndex, formDefinition);
        return endKernelRun(unsupported, true, clock,
                            {"\n\nVelmora started at : %s\n", "\n\nVelmora finished at : %s\n", nullptr});
    });
}

extern "C" int velmora_Stream(vmrPropertyList* attributes, vmrStreamSet* streams)
{
    if (streams == nullptr)
        return -1;
    int result = 0;
    for (vmrStreamSet* set = streams; set != nullptr; set = set->next) {
        // The set's external streams go in the order velmora_s takes them.
        result = runPublicCall(kStreamFamily, attributes, [&] {
            return velmora_s(set->input, set->resource, set->documentIndex, set->formDefinition);
        });
        if (result < 0)
            return result;
    }
    return result;
}
