// The script packages (vmr::Config, vmr::Page ...) as the interpreter sees
// them: each has a bootstrap sub ("vmr::Page::bootstrap") that a script calls
// before it uses the package; it checks the package version and registers
// the package's methods under their full names.
#ifndef ZORPERLPACKAGES_H
#define ZORPERLPACKAGES_H

struct interpreter;
struct cv;

struct vmrsfMethod; // the method table of a package (vmrsfFrame.h)
class zorException;

struct zorPerlPackage {
    const char* name;            // "vmr::Page"
    const char* file;            // the file label of its methods ("Page")
    const vmrsfMethod* methods;  // ended by an entry without a name; may be null
};

// The method tables of the packages built so far, one source each.
extern const vmrsfMethod vmrsfConfigMethods[];
extern const vmrsfMethod vmrsfKernelMethods[];
extern const vmrsfMethod vmrsfNOPMethods[];
extern const vmrsfMethod vmrsfCommentMethods[];
extern const vmrsfMethod vmrsfIndexMethods[];
extern const vmrsfMethod vmrsfPageMethods[];
extern const vmrsfMethod vmrsfTextMethods[];
extern const vmrsfMethod vmrsfLineMethods[];
extern const vmrsfMethod vmrsfVectorMethods[];
extern const vmrsfMethod vmrsfGraphicObjectMethods[];
extern const vmrsfMethod vmrsfDocumentMethods[];
extern const vmrsfMethod vmrsfBookmarkMethods[];
extern const vmrsfMethod vmrsfUserDataMethods[];
extern const vmrsfMethod vmrsfResourceMethods[];
extern const vmrsfMethod vmrsfPSEGMethods[];
extern const vmrsfMethod vmrsfMediumMapMethods[];
extern const vmrsfMethod vmrsfOverlayMethods[];
extern const vmrsfMethod vmrsfFontMethods[];
extern const vmrsfMethod vmrsfImageMethods[];
extern const vmrsfMethod vmrsfContainerMethods[];
extern const vmrsfMethod vmrsfContentBlockMethods[];

// The packages, in the order their bootstrap subs are registered.
const zorPerlPackage* zorPerlPackageTable(int& count);

// Registers every package's bootstrap sub in the current interpreter; called
// while a script is compiled, before its BEGIN code runs.
void zorRegisterPerlPackages(struct interpreter* perl);

// The model's error behind the last croak of a package method on this
// thread, taken over by the caller (null when there is none). The engine
// takes it after each call of a sub: when the sub died of that croak, the
// run ends with the model's error itself rather than as a script error.
zorException* zorTakeMethodError();

#endif
