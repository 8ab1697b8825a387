// Libraries that only some runs use, loaded on the first use of one of
// their functions instead of at every start: the cryptography of encrypted
// and signed PDF and of passwords (libcrypto), the XML writer of indexes and
// PDF/A metadata (libxml2, with the Unicode tables it brings), and the Perl
// interpreter of user scripts. Loading them, and binding their names, at
// start cost every plain conversion as much as a short one takes.
//
// A source that calls such a library includes the library's own headers,
// then its list below (zorLazyCrypto.h, zorLazyXml.h, zorLazyPerl.h): each
// name of the list then stands for the library's function (or variable)
// found on its first use, the library loaded then. A library that cannot be
// loaded, or lacks the name, is the run's error, with the message of the
// facility that needed it.
#ifndef ZORLAZYLIBRARY_H
#define ZORLAZYLIBRARY_H

enum zorLazyLibraryId { LAZY_CRYPTO = 0, LAZY_XML = 1, LAZY_PERL = 2 };

// The address of a name of the library, loading the library on first use;
// throws the library's numbered error when either cannot be had.
void* zorLazySymbol(zorLazyLibraryId library, const char* name);

// Whether the library has been loaded by this process (for tests).
bool zorLazyLoaded(zorLazyLibraryId library);

// The function or variable NAME of the library, looked up once per place
// of use. NAME inside its own macro's expansion stays the declared name.
#define VMR_LAZY_ADDRESS(library, name)                                                                                \
    ([]() {                                                                                                            \
        static const auto address = reinterpret_cast<decltype(&::name)>(zorLazySymbol(library, #name));                \
        return address;                                                                                                \
    }())

#define VMR_LAZY_FUNCTION(library, name) (VMR_LAZY_ADDRESS(library, name))
#define VMR_LAZY_VARIABLE(library, name) (*VMR_LAZY_ADDRESS(library, name))

#endif
