// zorPERLEngine: the interpreter engine over the embedded Perl library. The
// script is compiled, never run: its top level does not execute, BEGIN blocks
// and `use` do while it compiles, END blocks when the engine is finalised.
#ifndef ZORPERLENGINE_H
#define ZORPERLENGINE_H

#include "zorInterpreterEngine.h"

struct interpreter;
class zorPerlHostState;

class zorPERLEngine : public zorInterpreterEngine {
public:
    zorPERLEngine() {}
    ~zorPERLEngine() override;

    int getType() override { return ENGINE_PERL; }
    int initialize() override;
    int parse() override;
    int callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters) override;
    int finalize() override;

    // Version of the interpreter library linked at run time.
    static void getLinkedVersion(int& revision, int& version, int& subversion);

private:
    struct interpreter* perlInterpreter = nullptr;
    // The host's signal dispositions from before the script was compiled.
    zorPerlHostState* hostSignals = nullptr;
    // The thread locale the interpreter made for itself.
    void* interpreterLocale = nullptr;
    // The interpreter keeps a pointer to its program name for its lifetime.
    char programName[128] = {0};
};

#endif
