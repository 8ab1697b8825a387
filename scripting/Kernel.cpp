// vmr::Kernel: the state of the run (zorVelmora) as a script reads it. Scripts
// get the one object as the second argument of initialize; every method
// works in every callback.
#include "velmora.h"
#include "zorVelmora.h"
#include "vmrsfFrame.h"

namespace {

// Every method here goes through this check, including the two version getters that need nothing
// from the object.
zorVelmora* kernel(vmrsfCall& call)
{
    return static_cast<zorVelmora*>(call.argObject(0, "THIS", ZOR_LIVE_KERNEL));
}

// The spool file of the script's view is the input file of the run.
int getSpoolFilename(vmrsfCall& call)
{
    zorVelmora* k = kernel(call);
    return k == nullptr ? call.undef() : call.text(k->getInputFilename());
}

int getIndexFilename(vmrsfCall& call)
{
    zorVelmora* k = kernel(call);
    return k == nullptr ? call.undef() : call.text(k->getIndexFilename());
}

int getResourceFilename(vmrsfCall& call)
{
    zorVelmora* k = kernel(call);
    return k == nullptr ? call.undef() : call.text(k->getResourceFilename());
}

// The version is asked of the class, not of the object, so the lookup serves only to validate
// THIS.
int getVersion(vmrsfCall& call)
{
    return kernel(call) == nullptr ? call.undef() : call.text(zorVelmora::getVersion());
}

int getVersionAll(vmrsfCall& call)
{
    // The object is not used, but it must be one.
    return kernel(call) == nullptr ? call.undef() : call.text(velmora_getVersionAll());
}

// Reads the status held at the moment of the call, so a later call in the same run may give
// another value.
int getExitStatus(vmrsfCall& call)
{
    zorVelmora* k = kernel(call);
    return k == nullptr ? call.undef() : call.integer(k->getExitStatus());
}

int getLastErrorMessage(vmrsfCall& call)
{
    // The message is passed on untested, whether or not an error has occurred.
    zorVelmora* k = kernel(call);
    return k == nullptr ? call.undef() : call.text(k->getLastErrorMessage());
}

} // namespace

// VMRSF_NEVER is the refusal mask that excludes no callback, and the label is left empty in these
// rows. The counts are 1 and 1 because THIS is the only argument.
const vmrsfMethod vmrsfKernelMethods[] = {
    {"getSpoolFilename", "Usage: vmr::Kernel::getSpoolFilename(THIS)", 1, 1, VMRSF_NEVER, "", getSpoolFilename},
    {"getIndexFilename", "Usage: vmr::Kernel::getIndexFilename(THIS)", 1, 1, VMRSF_NEVER, "", getIndexFilename},
    {"getResourceFilename", "Usage: vmr::Kernel::getResourceFilename(THIS)", 1, 1, VMRSF_NEVER, "",
     getResourceFilename},
    {"getVersion", "Usage: vmr::Kernel::getVersion(THIS)", 1, 1, VMRSF_NEVER, "", getVersion},
    {"getVersionAll", "Usage: vmr::Kernel::getVersionAll(THIS)", 1, 1, VMRSF_NEVER, "", getVersionAll},
    {"getExitStatus", "Usage: vmr::Kernel::getExitStatus(THIS)", 1, 1, VMRSF_NEVER, "", getExitStatus},
    {"getLastErrorMessage", "Usage: vmr::Kernel::getLastErrorMessage(THIS)", 1, 1, VMRSF_NEVER, "",
     getLastErrorMessage},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
