#include "zorPerlPackages.h"

#include <string>

// The interpreter's headers come last: their macros would rewrite names of
// our own headers. The version every package checks at bootstrap:
#define XS_VERSION "0.01"
#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

namespace {

// Filled by the package bindings as they come; a package without methods
// still boots (its version check runs).
const zorPerlPackage packages[] = {
    {"vmr::Config", "Config", nullptr},     {"vmr::Container", "Container", nullptr},
    {"vmr::ContentBlock", "ContentBlock", nullptr}, {"vmr::Kernel", "Kernel", nullptr},
    {"vmr::Document", "Document", nullptr}, {"vmr::Page", "Page", nullptr},
    {"vmr::Index", "Index", nullptr},       {"vmr::Resource", "Resource", nullptr},
    {"vmr::Font", "Font", nullptr},         {"vmr::GraphicObject", "GraphicObject", nullptr},
    {"vmr::Line", "Line", nullptr},         {"vmr::Text", "Text", nullptr},
    {"vmr::Bookmark", "Bookmark", nullptr}, {"vmr::UserData", "UserData", nullptr},
    {"vmr::Comment", "Comment", nullptr},   {"vmr::Image", "Image", nullptr},
    {"vmr::Vector", "Vector", nullptr},     {"vmr::MediumMap", "MediumMap", nullptr},
    {"vmr::NOP", "NOP", nullptr},           {"vmr::Overlay", "Overlay", nullptr},
    {"vmr::PSEG", "PSEG", nullptr},
};

// The bootstrap sub of every package: the package comes with the sub. The
// version check croaks on a mismatch before anything is registered, so no
// C++ object lives on this frame.
void bootPackage(pTHX_ CV* cv)
{
    dXSARGS;
    XS_VERSION_BOOTCHECK;
    const zorPerlPackage* package = static_cast<const zorPerlPackage*>(CvXSUBANY(cv).any_ptr);
    if (package->methods != nullptr) {
        char fullName[256];
        for (const zorPerlMethod* m = package->methods; m->name != nullptr; ++m) {
            snprintf(fullName, sizeof fullName, "%s::%s", package->name, m->name);
            newXS(fullName, reinterpret_cast<XSUBADDR_t>(m->function), package->file);
        }
    }
    PERL_UNUSED_VAR(items);
    XSRETURN_YES;
}

} // namespace

const zorPerlPackage* zorPerlPackageTable(int& count)
{
    count = static_cast<int>(sizeof packages / sizeof packages[0]);
    return packages;
}

void zorRegisterPerlPackages(struct interpreter* perl)
{
    // The subs go into the interpreter current for the thread, which the
    // engine made this one.
    PERL_UNUSED_ARG(perl);
    for (const zorPerlPackage& package : packages) {
        std::string name = std::string(package.name) + "::bootstrap";
        CV* sub = newXS(name.c_str(), bootPackage, package.file);
        CvXSUBANY(sub).any_ptr = const_cast<zorPerlPackage*>(&package);
    }
}
