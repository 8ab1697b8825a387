/*
 * Two holders, one for a code page and one for a character set, share one ownership rule: the
 * setter deletes the object it replaces, and the destructor deletes whatever is still held.
 */
#include "zorAFPResourceRepresentation.h"

#include "ResCharacterSet.h"
#include "ResCodePage.h"

zorAFPCPRepresentation::zorAFPCPRepresentation() : resCodePage(nullptr) {}

zorAFPCPRepresentation::~zorAFPCPRepresentation()
{
    delete resCodePage;
}

zor::afp::ResCodePage* zorAFPCPRepresentation::setResCodePage(zor::afp::ResCodePage* codePage)
{
    // Without this test, setting the held pointer again would return a freed object.
    if (codePage != resCodePage) {
        delete resCodePage;
        resCodePage = codePage;
    }
    return resCodePage;
}

zorAFPCSRepresentation::zorAFPCSRepresentation() : resCharacterSet(nullptr) {}

zorAFPCSRepresentation::~zorAFPCSRepresentation()
{
    delete resCharacterSet;
}

zor::afp::ResCharacterSet* zorAFPCSRepresentation::setResCharacterSet(
    zor::afp::ResCharacterSet* charSet)
{
    // Passing null deletes the held object and leaves the holder empty.
    if (charSet != resCharacterSet) {
        delete resCharacterSet;
        resCharacterSet = charSet;
    }
    return resCharacterSet;
}
