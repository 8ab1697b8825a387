/*
 * Opens each optional library at most once per process and resolves names in it on request. A
 * look-up first passes the library's once_flag, then uses the stored handle for dlsym; either
 * failure ends in failed(), which picks the error number by library. A failed load is remembered
 * and not tried again, so later look-ups throw with the same reason.
 */
#include "zorLazyLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "zorException.h"

#ifndef VMR_CRYPTO_SONAME
#define VMR_CRYPTO_SONAME "libcrypto.so.3"
#endif
#ifndef VMR_XML_SONAME
#define VMR_XML_SONAME "libxml2.so.2"
#endif
#ifndef VMR_PERL_SONAME
#define VMR_PERL_SONAME "libperl.so.5.36"
#endif

namespace {

struct LazyLibrary {
    const char* soname;
    // Perl's own extension modules, loaded by the interpreter, find its
    // names in the global scope.
    int mode;
    std::once_flag once;
    void* handle;
    std::string failure;
    // Atomic because zorLazyLoaded reads it without passing through `once`; the handle needs no
    // such care, since call_once orders its write before the reads that follow.
    std::atomic<bool> loaded;
};

// Indexed by zorLazyLibraryId, so the rows must keep the enum's order: crypto 0, XML 1, Perl 2.
LazyLibrary libraries[] = {
    {VMR_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL, {}, nullptr, {}, {false}},
    {VMR_XML_SONAME, RTLD_NOW | RTLD_LOCAL, {}, nullptr, {}, {false}},
    {VMR_PERL_SONAME, RTLD_NOW | RTLD_GLOBAL, {}, nullptr, {}, {false}},
};

[[noreturn]] void failed(zorLazyLibraryId id, const std::string& reason)
{
    switch (id) {
    case LAZY_CRYPTO:
        throw new zorException(__FILE__, __LINE__, zorException::CRYPT_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               libraries[id].soname, reason.c_str());
    case LAZY_PERL:
        throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true, -1,
                               reason.c_str());
    default:
        throw new zorException(__FILE__, __LINE__, zorException::PDF_LIBRARY_ERROR, zorException::SEVERITY_ERROR, true,
                               reason.c_str());
    }
}

} // namespace

void* zorLazySymbol(zorLazyLibraryId id, const char* name)
{
    LazyLibrary& library = libraries[id];
    std::call_once(library.once, [&library] {
        library.handle = dlopen(library.soname, library.mode);
        if (library.handle == nullptr) {
            const char* text = dlerror();
            // Copied at once, because dlerror's text may be overwritten by a later dl call.
            library.failure = text != nullptr ? text : library.soname;
        }
        library.loaded = library.handle != nullptr;
    });
    if (library.handle == nullptr)
        failed(id, library.failure);
    void* address = dlsym(library.handle, name);
    if (address == nullptr)
        failed(id, std::string(library.soname) + " has no " + name);
    return address;
}

bool zorLazyLoaded(zorLazyLibraryId id) { return libraries[id].loaded; }
