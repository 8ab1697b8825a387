#include <cstring>
#include <string>

#include "vmrsfFrame.h"

// The version every package checks at bootstrap.
#define VMRSF_PACKAGE_VERSION "0.01"

namespace {

// Filled by the package bindings as they come; a package without methods
// still boots (its version check runs).
const zorPerlPackage packages[] = {
    {"vmr::Config", "Config", vmrsfConfigMethods},     {"vmr::Container", "Container", vmrsfContainerMethods},
    {"vmr::ContentBlock", "ContentBlock", vmrsfContentBlockMethods}, {"vmr::Kernel", "Kernel", vmrsfKernelMethods},
    {"vmr::Document", "Document", vmrsfDocumentMethods}, {"vmr::Page", "Page", vmrsfPageMethods},
    {"vmr::Index", "Index", vmrsfIndexMethods},       {"vmr::Resource", "Resource", vmrsfResourceMethods},
    {"vmr::Font", "Font", vmrsfFontMethods},         {"vmr::GraphicObject", "GraphicObject", vmrsfGraphicObjectMethods},
    {"vmr::Line", "Line", vmrsfLineMethods},         {"vmr::Text", "Text", vmrsfTextMethods},
    {"vmr::Bookmark", "Bookmark", vmrsfBookmarkMethods}, {"vmr::UserData", "UserData", vmrsfUserDataMethods},
    {"vmr::Comment", "Comment", vmrsfCommentMethods},   {"vmr::Image", "Image", vmrsfImageMethods},
    {"vmr::Vector", "Vector", vmrsfVectorMethods},     {"vmr::MediumMap", "MediumMap", vmrsfMediumMapMethods},
    {"vmr::NOP", "NOP", vmrsfNOPMethods},           {"vmr::Overlay", "Overlay", vmrsfOverlayMethods},
    {"vmr::PSEG", "PSEG", vmrsfPSEGMethods},
};

// The package version as a script states it: the bootstrap argument, else
// $XS_VERSION, else $VERSION of the module's package. The versions compare
// as texts, so "0.010" is not "0.01". Null when none is stated; variable
// names the package variable that supplied it (null for the argument).
SV* statedVersion(pTHX_ const char* module, SV** arguments, I32 items, const char*& variable)
{
    variable = nullptr;
    if (items >= 2)
        return arguments[1];
    static const char* const names[] = {"XS_VERSION", "VERSION"};
    for (const char* name : names) {
        char full[512];
        snprintf(full, sizeof full, "%s::%s", module, name);
        SV* value = get_sv(full, 0);
        // An undefined $XS_VERSION gives way to $VERSION; an undefined
        // $VERSION is a mismatch.
        if (value != nullptr && (SvOK(value) || strcmp(name, "VERSION") == 0)) {
            variable = name;
            return value;
        }
    }
    return nullptr;
}

// The bootstrap sub of every package: the package comes with the sub. The
// version check croaks on a mismatch before anything is registered, so no
// C++ object lives on this frame.
void bootPackage(pTHX_ CV* cv)
{
    dXSARGS;
    const char* module = items >= 1 ? SvPV_nolen(ST(0)) : "";
    const char* variable = nullptr;
    SV* version = statedVersion(aTHX_ module, &ST(0), items, variable);
    if (version != nullptr && (!SvOK(version) || strcmp(SvPV_nolen(version), VMRSF_PACKAGE_VERSION) != 0))
        Perl_croak(aTHX_ "%s object version %s does not match %s%s%s%s %" SVf, module, VMRSF_PACKAGE_VERSION,
                   variable != nullptr ? "$" : "", variable != nullptr ? module : "",
                   variable != nullptr ? "::" : "", variable != nullptr ? variable : "bootstrap parameter",
                   SVfARG(version));
    const zorPerlPackage* package = static_cast<const zorPerlPackage*>(CvXSUBANY(cv).any_ptr);
    if (package->methods != nullptr) {
        char fullName[256];
        for (const vmrsfMethod* m = package->methods; m->name != nullptr; ++m) {
            snprintf(fullName, sizeof fullName, "%s::%s", package->name, m->name);
            CV* sub = newXS(fullName, vmrsfDispatch, package->file);
            CvXSUBANY(sub).any_ptr = const_cast<vmrsfMethod*>(m);
        }
    }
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
