// zorInterpreterEngine: runs one user script in an embedded interpreter and
// calls its subs by name with typed arguments. zorMethodsFactory is the base
// of the callback factories that hand an engine the run's phases.
#ifndef ZORINTERPRETERENGINE_H
#define ZORINTERPRETERENGINE_H

#include "zorInterpreterParameter.h"
#include "zorLinkedList.h"

class zorIni;
class zorString;
class zorVelmora;

class zorInterpreterEngine {
public:
    enum : int { ENGINE_PERL = 1 };
    // What callMethod answers once a script error disabled the engine.
    enum : int { CALL_DISABLED = 65535 };

    zorInterpreterEngine() {}
    virtual ~zorInterpreterEngine();
    zorInterpreterEngine(const zorInterpreterEngine&) = delete;
    zorInterpreterEngine& operator=(const zorInterpreterEngine&) = delete;

    virtual int getType() = 0;
    // Creates the interpreter; throws E088 when it cannot.
    virtual int initialize() = 0;
    // Compiles the script of the file name; -1 when not initialised, throws
    // E088 when the script does not compile.
    virtual int parse() = 0;
    // Calls the sub of that name; parameters may be null (no arguments).
    virtual int callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters) = 0;
    // Destroys the interpreter (END blocks run); a second call does nothing.
    virtual int finalize() = 0;

    void setFilename(const char* name);
    const char* getFilename() const;
    void setInitialized(bool value) { initialized = value; }
    bool isInitialized() const { return initialized; }

protected:
    bool isCallable() const { return callable; }
    void setCallable(bool value) { callable = value; }

private:
    zorString* filename = nullptr;
    bool initialized = false;
    // Cleared for good when a call raised a script error.
    bool callable = true;
};

class zorMethodsFactory {
public:
    zorMethodsFactory() {}
    virtual ~zorMethodsFactory() { engine = nullptr; }
    zorMethodsFactory(const zorMethodsFactory&) = delete;
    zorMethodsFactory& operator=(const zorMethodsFactory&) = delete;

    zorInterpreterEngine* getInterpreterEngine() const { return engine; }
    void setInterpreterEngine(zorInterpreterEngine* value) { engine = value; }

    // The engine's answer, or -1 without a sub name or an engine.
    int callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters);

protected:
    // Calls the sub with the process-wide phase set for the call; the phase
    // is back to none on every way out, a thrown script error included, so
    // code running after a failed call never sees a stale phase. Without an
    // engine nothing runs and the answer is 0.
    int callInPhase(int phase, const char* name, zorLinkedList<zorInterpreterParameter>* parameters);
    // The same with one object argument of that parameter type.
    int callInPhase(int phase, const char* name, zorInterpreterParameter::eParamType type, void* object);
    // The sub initialize, handed the options and the kernel.
    int callInitialize(zorIni* settings, zorVelmora* kernel);

private:
    zorInterpreterEngine* engine = nullptr;
    // The unit this script chose for its coordinates (vmrsfUnitBase); 0
    // while it works in the run's.
    int unitBase = 0;
};

#endif
