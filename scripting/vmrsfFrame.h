// The frame every method of the script packages shares: the argument count
// against the usage text, the refused callbacks, the test of script objects,
// and the conversions of arguments and results. A package is a table of
// vmrsfMethod; one native sub (vmrsfDispatch) runs the checks of an entry and
// then its operation. Included only by the package sources, after their own
// headers: the interpreter's macros rewrite common names.
#ifndef VMRSFFRAME_H
#define VMRSFFRAME_H

#include <cstdint>

#include "zorLinkedList.h"
#include "zorLiveObjects.h"
#include "zorPerlPackages.h"

#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>
#include "zorLazyPerl.h"

// The callbacks a method refuses, one bit per callback number.
#define VMRSF_IN(phase) (1u << (phase))
#define VMRSF_NEVER 0u
// finalizeDoc and finalize: the document's objects are being written.
#define VMRSF_END_OF_DOCUMENT (VMRSF_IN(13) | VMRSF_IN(14))

struct vmrsfCall;

// The operation of a method. It returns the number of results it left on
// the stack (0 or 1), or -1 after vmrsfCall::fail, which croaks for it once
// its own scope has ended.
typedef int (*vmrsfOperation)(vmrsfCall& call);

struct vmrsfMethod {
    const char* name;      // "setAttribute"
    const char* usage;     // "Usage: vmr::Config::setAttribute(THIS, pcAttributeNamePar, ...)"
    int minArgs;           // THIS or CLASS included
    int maxArgs;
    unsigned refused;      // VMRSF_IN bits
    const char* shortName; // "Config->setAttribute", as the phase message writes it
    vmrsfOperation operation;
};

// One running call: the interpreter's stack frame of the method.
struct vmrsfCall {
    PerlInterpreter* my_perl;
    const vmrsfMethod* method;
    const char* package; // "vmr::Config"
    I32 ax;
    I32 items;
    char error[512];

    SV* arg(int i) const { return PL_stack_base[ax + i]; }
    bool has(int i) const { return i < items; }

    // Conversions of plain arguments.
    const char* argText(int i) const;
    // The bytes of a byte string and its usable length: the given length,
    // clamped to the string; a negative length fails the call.
    const char* argBytes(int i, int lengthArg, int64_t& length);
    bool argFlag(int i) const;
    int64_t argInteger(int i) const;
    uint64_t argUnsigned(int i) const;
    double argNumber(int i) const;

    // The model object a script object refers to, or null after the
    // warning "<package>::<method>() -- <name> is not a blessed SV reference":
    // the value must be a blessed reference to a magical scalar whose address
    // is a live object of the kind the method takes.
    void* argObject(int i, const char* parameterName, zorLiveKind kind);
    // An object the script hands over to a holder: as argObject, and it must
    // be one the script made with new and has not handed over yet (a second
    // holder would delete it a second time). Null after a warning otherwise.
    // The caller claims it (zorLiveClaim) once the holder has taken it.
    void* argUnowned(int i, const char* parameterName, zorLiveKind kind);
    // The warning "<package>::<method>() -- <parameter> <why>"; then the
    // single undef.
    int refuse(const char* parameterName, const char* why);

    // Results: each sets the single result and returns 1.
    int none() { return 0; }
    int undef();
    int text(const char* value);
    int bytes(const char* value, int64_t length);
    // A Perl character string of the letters given (Unicode code points).
    int characters(const int* codes, size_t count);
    int integer(int64_t value);
    int unsignedInteger(uint64_t value);
    int number(double value);
    int flag(bool value);
    int object(const void* value, const char* package);

    // Ends the call with a croak of this message (formed now, raised after
    // the operation's scope).
    int fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A new mortal script object for a model object: a reference blessed into
// the package to a scalar whose integer value is the object's address. It
// also carries the object's identity, so the handle stops working when the
// object is deleted, even if a later object takes the same address.
SV* vmrsfNewHandle(const void* value, const char* package);

template <class T> void vmrsfDelete(void* object)
{
    delete static_cast<T*>(object);
}

// new: a model object made with its default constructor, blessed into CLASS.
// Nobody owns it until the script hands it to a holder (argUnowned); if it
// never does, the object is deleted when the input ends (vmrsf_freeUnowned).
// Without a kind the object is not marked and lives on.
template <class T, int kind = -1> int vmrsfNew(vmrsfCall& call)
{
    const char* className = call.argText(0);
    T* object = new T();
    if (kind >= 0)
        zorLiveMarkUnowned(static_cast<zorLiveKind>(kind), object, vmrsfDelete<T>);
    return call.object(object, className);
}

// The node of element in list and the node before it (null for the first),
// found by walking the list rather than trusting nodes recorded when it was
// added: an earlier walk's nodes may be gone. False when it is not there.
template <class T>
bool vmrsfLocate(zorLinkedList<T>* list, const T* element, zorNode<T>*& prev, zorNode<T>*& node)
{
    prev = nullptr;
    for (node = list != nullptr ? list->getFirst() : nullptr; node != nullptr; node = node->getNextNodePtr()) {
        if (node->getInfo() == element)
            return true;
        prev = node;
    }
    return false;
}

// The native sub of every method; its entry is the sub's any_ptr.
void vmrsfDispatch(pTHX_ CV* cv);

// The name of a callback number for the phase message ("" for none).
const char* vmrsfPhaseName(int phase);

#endif
