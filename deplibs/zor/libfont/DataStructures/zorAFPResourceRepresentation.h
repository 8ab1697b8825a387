// The representations that carry AFP resource objects built by the font
// library (a code page, a raster character set) back to the AFP output. The
// output fetches the object, detaches it, deletes the representation and
// writes the object; until it is detached the representation owns it.
#ifndef ZORAFPRESOURCEREPRESENTATION_H
#define ZORAFPRESOURCEREPRESENTATION_H

#include "zorFontRepresentation.h"
#include "zorRepresentation.h"

namespace zor {
namespace afp {
class ResCodePage;
class ResCharacterSet;
} // namespace afp
} // namespace zor

// The root of the code page representations.
class zorCodePageRepresentation : public zorRepresentation {
public:
    zorCodePageRepresentation() {}
    ~zorCodePageRepresentation() override {}
    zorCodePageRepresentation(const zorCodePageRepresentation&) = delete;
    zorCodePageRepresentation& operator=(const zorCodePageRepresentation&) = delete;
};

class zorAFPCPRepresentation : public zorCodePageRepresentation {
public:
    zorAFPCPRepresentation();
    ~zorAFPCPRepresentation() override;
    ZOR_REP_TYPE getType() override { return ZOR_REP_AFP_CODEPAGE; }

    // Deletes the object held (unless it is the same) and takes over
    // codePage; returns it.
    zor::afp::ResCodePage* setResCodePage(zor::afp::ResCodePage* codePage);
    zor::afp::ResCodePage* getResCodePage() const { return resCodePage; }
    // Forgets the object without deleting it: whoever fetched it owns it.
    void setResCodePageToNULL() { resCodePage = nullptr; }

private:
    zor::afp::ResCodePage* resCodePage;
};

class zorAFPCSRepresentation : public zorFontRepresentation {
public:
    zorAFPCSRepresentation();
    ~zorAFPCSRepresentation() override;
    ZOR_REP_TYPE getType() override { return ZOR_REP_AFP_CHARSET; }

    zor::afp::ResCharacterSet* setResCharacterSet(zor::afp::ResCharacterSet* charSet);
    zor::afp::ResCharacterSet* getResCharacterSet() const { return resCharacterSet; }
    void setResCharacterSetToNULL() { resCharacterSet = nullptr; }

private:
    zor::afp::ResCharacterSet* resCharacterSet;
};

#endif
