// zorVisitor: the contract between the document model and the output
// engines. Pages, resources and page objects write themselves by calling its
// operations; each engine turns the calls into its output. Operations are in
// their fixed order; the pure ones every engine implements, the others have
// a default here. (This is the part that the resources call.)
#ifndef ZORVISITOR_H
#define ZORVISITOR_H

#include "zorFloatPoint.h"
#include "zorFontUtils.h"

class zorAFPFont;
class zorAliasFont;
class zorIncludedRes;
template <class T> class zorLinkedList;
class zorMappedRes;
class zorRes;

class zorVisitor {
public:
    zorVisitor();
    virtual ~zorVisitor();
    zorVisitor(const zorVisitor&) = delete;
    zorVisitor& operator=(const zorVisitor&) = delete;

    // --- set-up and state
    // Forgets the font selected so far; 256 means that no font is selected.
    virtual void setCurrentFontLocalMapId(int id);
    int getCurrentFontLocalMapId() const { return fontLocalMapId; }

    // --- logging of included resources
    virtual void logContainerBegin(zorRes* res, _zorFloatPoint position, float resolution,
                                   bool medium);
    virtual void logContainerEnd(zorRes* res);

    // --- resources
    // 2 asks the caller to draw the resource's objects in place through this
    // visitor; any other value means the engine referenced it itself.
    virtual int writeObjectReference(zorIncludedRes* placement, bool medium) = 0;
    // The engine records a reference to a resource it does not expand.
    virtual int writeIndirectObjectReference(zorIncludedRes* placement) = 0;
    virtual int writeIndirectObjectReference(zorMappedRes* mapped) = 0;

    // --- external font files
    // Size of the file name buffers the font file search writes.
    enum { FONT_FILE_NAME_SIZE = 1024 };
    // Looks in the external font folder for a Type 1 (".pfb" with its
    // ".pfm"), TrueType (".ttf") or OpenType (".otf") file of the name, with
    // the mapping definition's bold, italic or bold-italic suffixes, then of
    // each alias (only of the aliases with aliasesOnly). 1 with the file
    // names (FONT_FILE_NAME_SIZE bytes each) and type, else -1. Names that
    // are no plain file names are not looked for.
    static int findExternalFontFile(zorAFPFont* font, const char* name, bool bold, bool italic,
                                    zorLinkedList<zorAliasFont>* aliases, char* fontFileName,
                                    char* metricFileName, bool, bool, ZOR_FONT_TYPE* type,
                                    bool aliasesOnly);

protected:
    int fontLocalMapId;
    int etFontLocalMapId;
};

#endif
