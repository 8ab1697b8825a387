/*
 * Keeps the state shared by AFP resources: owned name strings, the include position and the flags
 * that lookup and writing set. Text getters hand out the resource's own buffer, which a later set
 * of the same text may replace, while toString builds a new text for its caller. Each object is
 * entered in a register of live resources on construction and taken out on destruction.
 */
#include "zorRes.h"

#include "zorLiveObjects.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

namespace {

char* valueOf(zorString* s) { return s ? s->getValue() : nullptr; }

} // namespace

zorRes::zorRes()
    : type(RES_NONE), absolutePositionFixed(false), parent(nullptr), includePos{0, 0},
      includedRotation(0), referenceCount(0), sfResource(false), id(0), sequenceId(-1),
      inlineRes(false), name(nullptr), aliasName(nullptr), physicalName(nullptr), found(false),
      fileName(nullptr), expanding(false)
{
    zorLiveAdd(ZOR_LIVE_RESOURCE, this);
}

zorRes::~zorRes()
{
    zorLiveRemove(ZOR_LIVE_RESOURCE, this);
    delete name;
    delete aliasName;
    delete physicalName;
    delete fileName;
}

void zorRes::setName(const char* text) { name = zorUtils::copyText(name, text); }
char* zorRes::getName() const { return valueOf(name); }
void zorRes::setAliasName(const char* text) { aliasName = zorUtils::copyText(aliasName, text); }
char* zorRes::getAliasName() const { return valueOf(aliasName); }
void zorRes::setPhysicalName(const char* text) { physicalName = zorUtils::copyText(physicalName, text); }
char* zorRes::getPhysicalName() const { return valueOf(physicalName); }
void zorRes::setFileName(const char* text) { fileName = zorUtils::copyText(fileName, text); }
char* zorRes::getFileName() const { return valueOf(fileName); }

unsigned short zorRes::getIncludedXPosition() const
{
    // Going through int cuts the fraction and then wraps modulo 65536: 100.9 gives 100 and -1.0
    // gives 65535. Converting a negative floating value straight to an unsigned type would be
    // undefined.
    return static_cast<unsigned short>(static_cast<int>(includePos.x));
}

unsigned short zorRes::getIncludedYPosition() const
{
    return static_cast<unsigned short>(static_cast<int>(includePos.y));
}

const char* zorRes::getTypeAsString(ResType type, const char* name)
{
    switch (type) {
    case RES_OVERLAY: return "OLY";
    case RES_PAGESEGMENT: return "PSEG";
    case RES_FONT:
        // This test comes first because the ones after it read name[0]; a font without a name is
        // listed as CFNT.
        if (!name || !*name)
            return "CFNT";
        if (name[0] == 'x' || name[0] == 'X')
            return "XFNT";
        if (name[0] == 'c' || name[0] == 'C' || zorString::compare(name, "DEFAULT", true))
            return "CFNT";
        return "Unknown Type";
    case RES_CODEPAGE: return "CDP";
    case RES_MEDIUMMAP: return "MMAP";
    case RES_FORMDEF: return "FDEF";
    case RES_GOCA: return "GOCA";
    case RES_OBJECTCONTAINER: return "IOB";
    default: return "None";
    }
}

char* zorRes::toString()
{
    std::string text;
    const char* n = getName();
    const char* a = getAliasName();
    zorTextFields::appendf(text, "Type:%s Name:%s  Alias Name:%s", getTypeAsString(type, n),
                           n ? n : "(null)", a ? a : "(null)");
    return zorUtils::newText(text.c_str(), static_cast<int>(text.size()));
}

void zorRes::appendListingRow(std::string& row) const
{
    const char* n = getName();
    // The marker is joined to the name before padding, so both share the 13 columns: a missing
    // S1ABC becomes "S1ABC(*)" plus five blanks. A longer cell is not cut and pushes the inline
    // column to the right.
    std::string cell = std::string(n ? n : "NULL") + (found ? "" : "(*)");
    zorTextFields::appendf(row, "\r\n%-7s%-13s", "", cell.c_str());
    zorTextFields::appendf(row, "%-8s", inlineRes ? "Yes" : "No");
}
