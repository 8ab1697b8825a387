#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "MetainfoComment.h"
#include "MetainfoTag.h"
#include "vmrsfState.h"
#include "zorException.h"
#include "zorIndexEntries.h"
#include "zorNOP.h"
#include "vmrsfFrame.h"

namespace {

const char* const phaseNames[] = {
    "",           "initialize",   "initializeDoc", "isNewPage",   "initializePage",
    "velmora",    "getPresentationOrigin", "writeText", "writeLine", "writeImage",
    "writeVector", "writeBarcode", "finalizePage", "finalizeDoc", "finalize",
};

} // namespace

const char* vmrsfPhaseName(int phase)
{
    if (phase < 0 || phase >= static_cast<int>(sizeof phaseNames / sizeof phaseNames[0]))
        return "";
    return phaseNames[phase];
}

const char* vmrsfCall::argText(int i) const
{
    return SvPV_nolen(arg(i));
}

const char* vmrsfCall::argBytes(int i, int lengthArg, int64_t& length)
{
    STRLEN have = 0;
    const char* buffer = SvPV(arg(i), have);
    length = argInteger(lengthArg);
    if (length < 0) {
        fail("%s::%s() -- negative length %lld", package, method->name, static_cast<long long>(length));
        return nullptr;
    }
    if (static_cast<uint64_t>(length) > have)
        length = static_cast<int64_t>(have);
    return buffer;
}

bool vmrsfCall::argFlag(int i) const
{
    return SvTRUE(arg(i));
}

int64_t vmrsfCall::argInteger(int i) const
{
    return static_cast<int64_t>(SvIV(arg(i)));
}

uint64_t vmrsfCall::argUnsigned(int i) const
{
    return static_cast<uint64_t>(SvUV(arg(i)));
}

double vmrsfCall::argNumber(int i) const
{
    return static_cast<double>(SvNV(arg(i)));
}

namespace {
// The identity a handle carries (ext magic on its referent); no function of
// its table runs, it only marks the magic as this system's.
const MGVTBL handleIdentity = {};

// Only called on a scalar of the magical type, which has a magic chain.
MAGIC* identityOf(pTHX_ SV* referent)
{
    return mg_findext(referent, PERL_MAGIC_ext, &handleIdentity);
}
} // namespace

SV* vmrsfNewHandle(const void* value, const char* package)
{
    dTHX;
    SV* handle = sv_setref_pv(sv_newmortal(), package, const_cast<void*>(value));
    if (uint64_t serial = zorLiveSerial(value))
        sv_magicext(SvRV(handle), nullptr, PERL_MAGIC_ext, &handleIdentity,
                    reinterpret_cast<const char*>(static_cast<uintptr_t>(serial)), 0);
    return handle;
}

void* vmrsfCall::argObject(int i, const char* parameterName, zorLiveKind kind)
{
    SV* value = arg(i);
    if (sv_isobject(value) && SvTYPE(SvRV(value)) == SVt_PVMG) {
        SV* referent = SvRV(value);
        void* address = INT2PTR(void*, SvIV(referent));
        // A handle this system made must still name the same object; a
        // bare address is taken when something of the kind lives there.
        MAGIC* identity = identityOf(aTHX_ referent);
        bool live = identity != nullptr
                        ? zorLiveHasIdentity(kind, address,
                                             static_cast<uint64_t>(reinterpret_cast<uintptr_t>(identity->mg_ptr)))
                        : zorLiveHas(kind, address);
        if (live)
            return address;
    }
    Perl_warn(aTHX_ "%s::%s() -- %s is not a blessed SV reference", package, method->name, parameterName);
    return nullptr;
}

void* vmrsfCall::argUnowned(int i, const char* parameterName, zorLiveKind kind)
{
    void* object = argObject(i, parameterName, kind);
    if (object == nullptr || zorLiveIsUnowned(kind, object))
        return object;
    refuse(parameterName, "already has a holder");
    return nullptr;
}

int vmrsfCall::refuse(const char* parameterName, const char* why)
{
    Perl_warn(aTHX_ "%s::%s() -- %s %s", package, method->name, parameterName, why);
    return undef();
}

int vmrsfCall::undef()
{
    PL_stack_base[ax] = &PL_sv_undef;
    return 1;
}

int vmrsfCall::text(const char* value)
{
    if (value == nullptr)
        return undef();
    PL_stack_base[ax] = sv_2mortal(newSVpv(value, 0));
    return 1;
}

int vmrsfCall::bytes(const char* value, int64_t length)
{
    if (value == nullptr || length < 0)
        return undef();
    PL_stack_base[ax] = sv_2mortal(newSVpvn(value, static_cast<STRLEN>(length)));
    return 1;
}

int vmrsfCall::characters(const int* codes, size_t count)
{
    std::string utf8;
    utf8.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        int c = codes[i];
        if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    SV* value = newSVpvn(utf8.data(), utf8.size());
    SvUTF8_on(value);
    PL_stack_base[ax] = sv_2mortal(value);
    return 1;
}

int vmrsfCall::integer(int64_t value)
{
    PL_stack_base[ax] = sv_2mortal(newSViv(static_cast<IV>(value)));
    return 1;
}

int vmrsfCall::unsignedInteger(uint64_t value)
{
    PL_stack_base[ax] = sv_2mortal(newSVuv(static_cast<UV>(value)));
    return 1;
}

int vmrsfCall::number(double value)
{
    PL_stack_base[ax] = sv_2mortal(newSVnv(value));
    return 1;
}

int vmrsfCall::flag(bool value)
{
    PL_stack_base[ax] = value ? &PL_sv_yes : &PL_sv_no;
    return 1;
}

int vmrsfCall::object(const void* value, const char* className)
{
    if (value == nullptr)
        return undef();
    PL_stack_base[ax] = vmrsfNewHandle(value, className);
    return 1;
}

int vmrsfCall::fail(const char* format, ...)
{
    va_list list;
    va_start(list, format);
    vsnprintf(error, sizeof error, format, list);
    va_end(list);
    return -1;
}

namespace {

// The model's error of the last method that croaked of one, per thread: a
// conversion runs its script on one thread at a time.
thread_local zorException* methodError = nullptr;

void keepMethodError(zorException* e)
{
    delete methodError;
    methodError = e;
}

// Runs the operation; a model exception becomes the call's failure, so it
// never unwinds through the interpreter's frames. The exception is kept
// for the engine, which ends the run with it if the script dies of it.
int runOperation(vmrsfCall& call)
{
    try {
        return call.method->operation(call);
    } catch (zorException* e) {
        const char* message = e->getExceptionMessage();
        call.fail("%s", message != nullptr && message[0] != '\0' ? message : "Error! model exception");
        keepMethodError(e);
    } catch (const char* message) {
        // The model's own texts ("Error while allocating memory ...").
        call.fail("%s", message != nullptr ? message : "Error! model exception");
    } catch (const std::bad_alloc&) {
        call.fail("Error! out of memory in %s::%s()", call.package, call.method->name);
    } catch (const std::exception& e) {
        call.fail("%s", e.what());
    } catch (...) {
        call.fail("Error! unknown exception in %s::%s()", call.package, call.method->name);
    }
    return -1;
}

} // namespace

zorException* zorTakeMethodError()
{
    zorException* e = methodError;
    methodError = nullptr;
    return e;
}

void vmrsfDispatch(pTHX_ CV* cv)
{
    dXSARGS;
    const vmrsfMethod* method = static_cast<const vmrsfMethod*>(CvXSUBANY(cv).any_ptr);
    if (items < method->minArgs || items > method->maxArgs)
        Perl_croak(aTHX_ "%s", method->usage);
    int phase = vmrsf_getProcessLevel();
    if (phase >= 0 && phase < 32 && (method->refused & VMRSF_IN(phase)) != 0)
        Perl_croak(aTHX_ "Error! \"%s\" call is invalid in %s", method->shortName, vmrsfPhaseName(phase));
    // A plain record: nothing on this frame needs a destructor when the
    // croak below leaves it. Each call has its own, as a warning handler may
    // call methods from within an operation.
    vmrsfCall call;
    call.my_perl = my_perl;
    call.method = method;
    call.package = HvNAME(GvSTASH(CvGV(cv)));
    call.ax = ax;
    call.items = items;
    call.error[0] = '\0';
    int results = runOperation(call);
    if (results < 0)
        Perl_croak(aTHX_ "%s", call.error);
    XSRETURN(results);
}

namespace {

// Whether a holder took the object over by a way that did not claim it:
// each holder records itself on what it takes.
bool heldByModel(zorLiveKind kind, void* object)
{
    switch (kind) {
    case ZOR_LIVE_NOP:
        return static_cast<zorNOP*>(object)->getParentType() != zorNOP::PARENT_NONE;
    case ZOR_LIVE_COMMENT:
        return static_cast<de::tovi::ips::metainfo::Comment*>(object)->getParentType() !=
               de::tovi::ips::metainfo::Comment::PARENT_NONE;
    case ZOR_LIVE_INDEX:
        return static_cast<zorAttributeElement*>(object)->getParent() != nullptr;
    case ZOR_LIVE_BOOKMARK:
        return static_cast<de::tovi::ips::metainfo::ContentTag*>(object)->getParentType() !=
               de::tovi::ips::metainfo::Tag::PARENT_NONE;
    default:
        return false;
    }
}

} // namespace

void vmrsf_freeUnowned()
{
    zorLiveFreeUnowned(heldByModel);
}
