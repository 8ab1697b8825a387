#include "zorInterpreterEngine.h"

#include "vmrsfState.h"
#include "zorString.h"

zorInterpreterEngine::~zorInterpreterEngine()
{
    delete filename;
}

void zorInterpreterEngine::setFilename(const char* name)
{
    delete filename;
    filename = name != nullptr ? new zorString(name) : nullptr;
}

const char* zorInterpreterEngine::getFilename() const
{
    return filename != nullptr ? filename->getValue() : nullptr;
}

namespace {
// Each script works in its own unit: the one it chose with ScriptUnitBase,
// or the run's until it chooses. The unit a script sets while one of its
// subs runs is kept for its later calls and never reaches the other script.
class zorUnitScope {
public:
    explicit zorUnitScope(int& own) : own(own), saved(vmrsf_getUnitBase())
    {
        if (own != 0)
            vmrsf_setUnitBase(own);
    }
    ~zorUnitScope()
    {
        int now = vmrsf_getUnitBase();
        if (own != 0 || now != saved)
            own = now;
        vmrsf_setUnitBase(saved);
    }
    zorUnitScope(const zorUnitScope&) = delete;
    zorUnitScope& operator=(const zorUnitScope&) = delete;

private:
    int& own;
    int saved;
};
} // namespace

int zorMethodsFactory::callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters)
{
    if (name == nullptr || engine == nullptr)
        return -1;
    zorUnitScope unit(unitBase);
    return engine->callMethod(name, parameters);
}

namespace {
// Puts the phase back to none when the call ends, however it ends.
class zorPhaseScope {
public:
    explicit zorPhaseScope(int phase) { vmrsf_setProcessLevel(phase); }
    ~zorPhaseScope() { vmrsf_setProcessLevel(VMRSF_PHASE_NONE); }
    zorPhaseScope(const zorPhaseScope&) = delete;
    zorPhaseScope& operator=(const zorPhaseScope&) = delete;
};
} // namespace

int zorMethodsFactory::callInPhase(int phase, const char* name, zorLinkedList<zorInterpreterParameter>* parameters)
{
    if (engine == nullptr)
        return 0;
    zorPhaseScope scope(phase);
    zorUnitScope unit(unitBase);
    return engine->callMethod(name, parameters);
}

int zorMethodsFactory::callInPhase(int phase, const char* name, zorInterpreterParameter::eParamType type, void* object)
{
    if (engine == nullptr)
        return 0;
    // The argument lives on this frame: the list only points at it.
    zorInterpreterParameter parameter(type);
    parameter.setObjectValue(object);
    zorLinkedList<zorInterpreterParameter> parameters(false);
    parameters.add(&parameter);
    return callInPhase(phase, name, &parameters);
}

int zorMethodsFactory::callInitialize(zorIni* settings, zorVelmora* kernel)
{
    zorInterpreterParameter config(zorInterpreterParameter::PARAM_CONFIG);
    config.setObjectValue(settings);
    zorInterpreterParameter velmora(zorInterpreterParameter::PARAM_KERNEL);
    velmora.setObjectValue(kernel);
    zorLinkedList<zorInterpreterParameter> parameters(false);
    parameters.add(&config);
    parameters.add(&velmora);
    return callInPhase(VMRSF_PHASE_INITIALIZE, "initialize", &parameters);
}
