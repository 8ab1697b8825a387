// vmr::Config: the run's options (zorIni) as a script reads and sets them.
// Scripts get the one object as the first argument of initialize.
#include <strings.h>

#include "zorIni.h"
#include "vmrsfFrame.h"

namespace {

// Both setters share this mask, so an option cannot be changed in these callbacks. The getters use
// VMRSF_NEVER instead and stay usable throughout the run.
const unsigned lateCallbacks = VMRSF_IN(12) | VMRSF_IN(13) | VMRSF_IN(14);

// Looks up THIS as the options object for all methods of the table. Null means the argument did
// not resolve, and each caller then answers undef without touching the options.
zorIni* settings(vmrsfCall& call)
{
    return static_cast<zorIni*>(call.argObject(0, "THIS", ZOR_LIVE_INI));
}

int setAutoSplit(vmrsfCall& call)
{
    bool on = call.argFlag(1);
    zorIni* ini = settings(call);
    if (ini == nullptr)
        return call.undef();
    ini->setAutoSplit(on);
    return call.none();
}

int getIndexFilePath(vmrsfCall& call)
{
    zorIni* ini = settings(call);
    return ini == nullptr ? call.undef() : call.text(ini->getIndexFilePath());
}

int getOutputFilePath(vmrsfCall& call)
{
    zorIni* ini = settings(call);
    return ini == nullptr ? call.undef() : call.text(ini->getOutputFilePath());
}

int getScriptArgs(vmrsfCall& call)
{
    zorIni* ini = settings(call);
    return ini == nullptr ? call.undef() : call.text(ini->getScriptArgs());
}

int getLogicalLocationAsString(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorIni* ini = settings(call);
    if (ini == nullptr)
        return call.undef();
    // The location keeps its text; the result is a copy.
    return call.text(ini->getLogicalLocationAsString(name));
}

// The name is compared without regard to case, so "scriptprocedure" is turned down just like
// "ScriptProcedure". The test stands before the call into zorIni, which means a refused call
// changes nothing.
int setAttribute(vmrsfCall& call)
{
    const char* name = call.argText(1);
    const char* value = call.argText(2);
    zorIni* ini = settings(call);
    if (ini == nullptr)
        return call.undef();
    // A script cannot replace the script that is running.
    if (strcasecmp(name, "ScriptProcedure") == 0)
        return call.fail("Error! \"Config->setAttribute\" call is invalid for attrubute \"%s\"", "ScriptProcedure");
    ini->setAttribute(name, value, false);
    return call.none();
}

// There is no name check here as there is in setAttribute: a script may read ScriptProcedure
// although it may not set it.
int getAttribute(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorIni* ini = settings(call);
    return ini == nullptr ? call.undef() : call.text(ini->getAttribute(name));
}

} // namespace

// Rows that can be refused carry a display name such as Config->setAttribute, while rows marked
// VMRSF_NEVER leave it empty; keep the two in step when a mask changes. The argument counts
// include THIS, so setAttribute with a name and a value has 3, 3.
const vmrsfMethod vmrsfConfigMethods[] = {
    {"setAutoSplit", "Usage: vmr::Config::setAutoSplit(THIS, bAutoSplitPar)", 2, 2, lateCallbacks,
     "Config->setAutoSplit", setAutoSplit},
    {"getIndexFilePath", "Usage: vmr::Config::getIndexFilePath(THIS)", 1, 1, VMRSF_NEVER, "", getIndexFilePath},
    {"getOutputFilePath", "Usage: vmr::Config::getOutputFilePath(THIS)", 1, 1, VMRSF_NEVER, "", getOutputFilePath},
    {"getScriptArgs", "Usage: vmr::Config::getScriptArgs(THIS)", 1, 1, VMRSF_NEVER, "", getScriptArgs},
    {"getLogicalLocationAsString", "Usage: vmr::Config::getLogicalLocationAsString(THIS, pcLogicalLocationNamePar)",
     2, 2, VMRSF_NEVER, "", getLogicalLocationAsString},
    {"setAttribute", "Usage: vmr::Config::setAttribute(THIS, pcAttributeNamePar, pcAttributeValuePar)", 3, 3,
     lateCallbacks, "Config->setAttribute", setAttribute},
    {"getAttribute", "Usage: vmr::Config::getAttribute(THIS, pcAttributeNamePar)", 2, 2, VMRSF_NEVER, "",
     getAttribute},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
