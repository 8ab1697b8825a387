#include "zorPERLEngine.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorPerlPackages.h"
#include "vmrsfFrame.h"

// The interpreter's headers come last: their macros (list, do_open, ...)
// would rewrite names of our own headers.
#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

#include "zorLazyPerl.h"


namespace {

// The folder of the script being compiled, appended to @INC while the
// interpreter starts (the current folder is no longer on it).
thread_local const char* scriptFolder = nullptr;

void xs_init(pTHX)
{
    newXS("DynaLoader::boot_DynaLoader", boot_DynaLoader, __FILE__);
    zorRegisterPerlPackages(my_perl);
    if (scriptFolder != nullptr)
        av_push(GvAVn(PL_incgv), newSVpv(scriptFolder, 0));
}

// Once per process, before the first interpreter. The compiled modules of
// the Perl installation resolve the interpreter's functions globally: the
// interpreter library is loaded with global symbols (zorLazyLibrary).
void initializePerlProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static int argc = 1;
        static char programArg[] = "velmora";
        static char* argvStore[] = {programArg, nullptr};
        static char* envStore[] = {nullptr};
        char** argv = argvStore;
        char** env = envStore;
        // The first call loads the interpreter, with global symbols.
        PERL_SYS_INIT3(&argc, &argv, &env);
    });
}

[[noreturn]] void throwScriptError(int rc, const char* text)
{
    throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true, rc,
                           text);
}

// Whether the die text is the croak of the method's error: its message (as
// far as the croak's text holds it), then the interpreter's " at FILE line
// N." at most.
bool diedOf(const std::string& errorText, zorException* e)
{
    const char* message = e->getExceptionMessage();
    if (message == nullptr || message[0] == '\0')
        return false;
    const size_t length = std::min<size_t>(std::strlen(message), 500);
    return errorText.compare(0, length, message, length) == 0;
}

} // namespace

// What a script may change of the process and must not keep: the signal
// dispositions (a %SIG handler would outlive its interpreter) and the locale
// (the interpreter takes LANG's, the writers need numeric "C"). Saved before
// every entry into the interpreter, given back after it.
class zorPerlHostState {
public:
    // Every signal: around the interpreter's start, compile and end, which
    // may touch any of them.
    void save()
    {
        for (int sig = 1; sig < NSIG; ++sig)
            saved[sig] = sigaction(sig, nullptr, &actions[sig]) == 0;
        saveLocale();
    }
    void restore()
    {
        for (int sig = 1; sig < NSIG; ++sig)
            if (saved[sig])
                putBack(sig, actions[sig]);
        restoreLocale();
    }

    // Around one call, which may run per input line: a disposition is a
    // system call to read, so only the signals the interpreter has ever
    // handled (their %SIG entry was set, directly or through
    // POSIX::sigaction) are read and given back. A signal first handled
    // during the call goes back to what the full save `host` found.
    void saveForCall(PerlInterpreter* my_perl)
    {
        for (int sig = 1; sig < signalLimit; ++sig)
            saved[sig] = isHandled(my_perl, sig) && sigaction(sig, nullptr, &actions[sig]) == 0;
        saveLocale();
    }
    void restoreAfterCall(PerlInterpreter* my_perl, const zorPerlHostState* host)
    {
        for (int sig = 1; sig < signalLimit; ++sig) {
            if (!isHandled(my_perl, sig))
                continue;
            if (saved[sig])
                putBack(sig, actions[sig]);
            else if (host != nullptr && host->saved[sig])
                putBack(sig, host->actions[sig]);
        }
        restoreLocale();
    }

private:
    static constexpr int signalLimit = NSIG < SIG_SIZE ? NSIG : SIG_SIZE;

    // The interpreter's own record, read from the interpreter given (not
    // the one current for the thread).
    static bool isHandled(PerlInterpreter* perl, int sig)
    {
        return perl->Ipsig_name != nullptr && perl->Ipsig_name[sig] != nullptr;
    }
    static void putBack(int sig, const struct sigaction& action)
    {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) != 0)
            return;
        if (now.sa_handler != action.sa_handler || now.sa_flags != action.sa_flags)
            sigaction(sig, &action, nullptr);
    }
    void saveLocale()
    {
        threadLocale = uselocale(static_cast<locale_t>(0));
        const char* global = setlocale(LC_ALL, nullptr);
        std::snprintf(globalLocale, sizeof globalLocale, "%s", global != nullptr ? global : "C");
    }
    void restoreLocale()
    {
        const char* global = setlocale(LC_ALL, nullptr);
        if (global == nullptr || std::strcmp(global, globalLocale) != 0)
            setlocale(LC_ALL, globalLocale);
        if (uselocale(static_cast<locale_t>(0)) != threadLocale)
            uselocale(threadLocale);
    }

    struct sigaction actions[NSIG];
    bool saved[NSIG] = {false};
    locale_t threadLocale = LC_GLOBAL_LOCALE;
    char globalLocale[1024] = {0};
};


zorPERLEngine::~zorPERLEngine()
{
    // An engine dropped without finalize (its script failed to compile, or
    // its owner unwound) is destructed too: freeing alone would leak all the
    // interpreter holds.
    finalize();
    if (perlInterpreter != nullptr) {
        PERL_SET_CONTEXT(perlInterpreter);
        perl_free(perlInterpreter);
        perlInterpreter = nullptr;
    }
    delete hostSignals;
}

int zorPERLEngine::initialize()
{
    initializePerlProcess();
    zorPerlHostState host;
    host.save();
    PerlInterpreter* my_perl = perl_alloc();
    if (my_perl == nullptr)
        throwScriptError(-997, "Unable to allocate PERL interpreter instance");
    perlInterpreter = my_perl;
    PERL_SET_CONTEXT(my_perl);
    perl_construct(my_perl);
    // Per interpreter: set with it current.
    PL_perl_destruct_level = 1;
    // The interpreter made a locale of its own current for this thread; it
    // frees the one current when it is destructed, so it gets it back then.
    interpreterLocale = uselocale(static_cast<locale_t>(0));
    host.restore();
    setInitialized(true);
    return 0;
}

int zorPERLEngine::parse()
{
    if (perlInterpreter == nullptr || !isInitialized())
        return -1;
    PerlInterpreter* my_perl = perlInterpreter;
    std::snprintf(programName, sizeof programName, "%s_v%s", "Velmora", velmora_getBuildVersion());
    const char* filename = getFilename() != nullptr ? getFilename() : "";
    std::string file(filename);
    std::string folder(".");
    size_t slash = file.rfind('/');
    if (slash != std::string::npos)
        folder = slash == 0 ? "/" : file.substr(0, slash);
    char empty[] = "";
    char* argv[] = {programName, &file[0], empty, nullptr};

    zorPerlHostState host;
    host.save();
    // What the calls give back a signal the script handles for the first
    // time: the host's disposition from before the script existed.
    delete hostSignals;
    hostSignals = new zorPerlHostState(host);
    PL_perl_destruct_level = 1;
    PERL_SET_CONTEXT(my_perl);
    if (interpreterLocale != nullptr)
        uselocale(static_cast<locale_t>(interpreterLocale));
    scriptFolder = folder.c_str();
    int rc = perl_parse(my_perl, xs_init, 3, argv, nullptr);
    scriptFolder = nullptr;
    // END blocks run at destruction although the script is never run.
    PL_exit_flags |= PERL_EXIT_DESTRUCT_END;
    interpreterLocale = uselocale(static_cast<locale_t>(0));
    host.restore();
    if (rc == 0)
        return 0;
    char text[1024];
    std::snprintf(text, sizeof text, "Unable to parse the file %s", filename);
    throwScriptError(-998, text);
}

int zorPERLEngine::callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters)
{
    if (name == nullptr || perlInterpreter == nullptr || !isInitialized())
        return -1;
    if (!isCallable())
        return CALL_DISABLED;
    delete zorTakeMethodError();
    PerlInterpreter* my_perl = perlInterpreter;
    PERL_SET_CONTEXT(my_perl);
    zorPerlHostState host;
    host.saveForCall(my_perl);
    // The interpreter runs in its own locale, the host in its.
    if (interpreterLocale != nullptr)
        uselocale(static_cast<locale_t>(interpreterLocale));

    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(SP);
    I32 flags = G_LIST | G_EVAL;
    if (parameters == nullptr) {
        flags |= G_NOARGS;
    } else {
        for (zorNode<zorInterpreterParameter>* node = parameters->getFirst(); node != nullptr;
             node = node->getNextNodePtr()) {
            zorInterpreterParameter* p = node->getInfo();
            if (p == nullptr)
                continue;
            switch (p->getType()) {
            case zorInterpreterParameter::PARAM_INT:
            case zorInterpreterParameter::PARAM_SHORT:
            case zorInterpreterParameter::PARAM_CHAR:
            case zorInterpreterParameter::PARAM_BOOL:
                XPUSHs(sv_2mortal(newSViv(p->getIntValue())));
                break;
            case zorInterpreterParameter::PARAM_LONG:
                XPUSHs(sv_2mortal(newSViv(static_cast<IV>(p->getLongValue()))));
                break;
            case zorInterpreterParameter::PARAM_FLOAT:
                XPUSHs(sv_2mortal(newSVnv(static_cast<double>(p->getFloatValue()))));
                break;
            case zorInterpreterParameter::PARAM_DOUBLE:
                XPUSHs(sv_2mortal(newSVnv(p->getDoubleValue())));
                break;
            case zorInterpreterParameter::PARAM_STRING:
                // A missing text is passed as undef, so the later arguments
                // keep their places.
                XPUSHs(p->getStringValue() != nullptr ? sv_2mortal(newSVpv(p->getStringValue(), 0))
                                                      : &PL_sv_undef);
                break;
            case zorInterpreterParameter::PARAM_BINARY:
                if (p->getBinaryValue() != nullptr && p->getBinaryValueLength() > 0)
                    XPUSHs(sv_2mortal(newSVpvn(reinterpret_cast<const char*>(p->getBinaryValue()),
                                               static_cast<STRLEN>(p->getBinaryValueLength()))));
                break;
            default:
                if (p->getType() >= zorInterpreterParameter::PARAM_CONFIG &&
                    p->getType() <= zorInterpreterParameter::PARAM_BARCODE && p->getObjectValue() != nullptr) {
                    // Page objects join the live registry as a script first sees them.
                    if (p->getType() >= zorInterpreterParameter::PARAM_TEXT)
                        static_cast<zorGraphicObject*>(p->getObjectValue())->showToScripts();
                    XPUSHs(vmrsfNewHandle(p->getObjectValue(), p->getTypeName()));
                }
                break;
            }
        }
    }
    PUTBACK;

    // `exit` in a sub must end the script, not the process: it unwinds to
    // this frame, which disables the script like a die.
    int count = 0;
    int jumped = 0;
    dJMPENV;
    JMPENV_PUSH(jumped);
    if (jumped == 0)
        count = call_pv(name, flags);
    JMPENV_POP;

    int result = -1;
    bool died = false;
    std::string errorText;
    int errorCode = 0;
    if (jumped != 0) {
        died = true;
        char text[64];
        std::snprintf(text, sizeof text, "exit(%d) called in %s", static_cast<int>(STATUS_EXIT), name);
        errorText = text;
        PL_stack_sp = PL_stack_base;
        FREETMPS;
        LEAVE;
    } else {
        SPAGAIN;
        if (SvTRUE(ERRSV)) {
            died = true;
            errorText = SvPV_nolen(ERRSV);
            SP -= count;
        } else if (count == 1) {
            result = static_cast<int>(POPi);
            // A negative answer ends the run: the message gives the answer
            // (the sub ran; it said no), not a sub that could not run.
            if (result < 0) {
                errorCode = result;
                char text[96];
                std::snprintf(text, sizeof text, "%s answered %d", name, result);
                errorText = text;
            }
        } else if (count == 2) {
            SV* message = POPs;
            int code = static_cast<int>(POPi);
            result = code;
            if (code >= 0) {
                if (!zorGlobalDSPool::isQuietMode())
                    std::fprintf(stderr, "Warning! Unexpected return values (count=%d) from %s, Ignoring ...\n",
                                 count, name);
            } else {
                errorCode = code;
                errorText = SvPV_nolen(message);
            }
        } else {
            SP -= count;
        }
        PUTBACK;
        FREETMPS;
        LEAVE;
    }
    // A script's setlocale replaces the interpreter's locale object.
    interpreterLocale = uselocale(static_cast<locale_t>(0));
    host.restoreAfterCall(my_perl, hostSignals);

    // A sub that died of a method's croak over a model error (an image the
    // library cannot describe) ends the run with that error; one the sub
    // caught with eval is dropped.
    std::unique_ptr<zorException> methodError(zorTakeMethodError());
    if (died) {
        setCallable(false);
        if (methodError != nullptr && diedOf(errorText, methodError.get()))
            throw methodError.release();
        throwScriptError(-999, errorText.c_str());
    }
    if (errorCode < 0)
        throwScriptError(errorCode, errorText.c_str());
    return result;
}

int zorPERLEngine::finalize()
{
    if (!isInitialized())
        return 0;
    setInitialized(false);
    if (perlInterpreter == nullptr)
        return 0;
    PerlInterpreter* my_perl = perlInterpreter;
    zorPerlHostState host;
    host.save();
    PERL_SET_CONTEXT(my_perl);
    PL_perl_destruct_level = 1;
    if (interpreterLocale != nullptr)
        uselocale(static_cast<locale_t>(interpreterLocale));
    perl_destruct(my_perl);
    PERL_SET_CONTEXT(my_perl);
    perl_free(my_perl);
    perlInterpreter = nullptr;
    host.restore();
    return 0;
}

void zorPERLEngine::getLinkedVersion(int& revision, int& version, int& subversion)
{
    // The library's own constants, not the headers' compiled in.
    revision = PL_revision;
    version = PL_version;
    subversion = PL_subversion;
}

// The interpreter's inline helpers (the truth of a value, a code value's
// glob) call these by name, not through the look-ups of zorLazyPerl.h: each
// is defined here to call the interpreter's own once it is loaded.
#undef Perl_cvgv_from_hek
#undef Perl_mg_get
#undef Perl_sv_2bool_flags

GV* Perl_cvgv_from_hek(pTHX_ CV* cv) { return VMR_LAZY_FUNCTION(LAZY_PERL, Perl_cvgv_from_hek)(aTHX_ cv); }

int Perl_mg_get(pTHX_ SV* sv) { return VMR_LAZY_FUNCTION(LAZY_PERL, Perl_mg_get)(aTHX_ sv); }

bool Perl_sv_2bool_flags(pTHX_ SV* sv, I32 flags) { return VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2bool_flags)(aTHX_ sv, flags); }
