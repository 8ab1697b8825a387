// vmr::ContentBlock: the blocks of tagged output a script builds (paragraph,
// list, table, illustration) from page objects, with properties and
// abbreviations, before it hands them to a page.
#include "zorContentBlock.h"
#include "vmrsfObjects.h"

namespace {

// One mask serves the whole table, getters included: the macro below puts it into each row.
const unsigned refused = VMRSF_END_OF_DOCUMENT;

// Resolves THIS for each method except new. The cast holds only while ZOR_LIVE_CONTENTBLOCK stands
// for zorContentBlock, the pairing that the row for new also uses.
zorContentBlock* block(vmrsfCall& call)
{
    return static_cast<zorContentBlock*>(call.argObject(0, "THIS", ZOR_LIVE_CONTENTBLOCK));
}

int setId(vmrsfCall& call)
{
    const char* id = call.argText(1);
    zorContentBlock* b = block(call);
    if (b == nullptr)
        return call.undef();
    b->setId(id);
    return call.none();
}

// The script's integer is reduced to 32 bits, so -1 is passed on as 4294967295. getType returns
// its value as unsigned to match.
int setType(vmrsfCall& call)
{
    auto type = static_cast<uint32_t>(call.argInteger(1));
    zorContentBlock* b = block(call);
    if (b == nullptr)
        return call.undef();
    b->setType(type);
    return call.none();
}

int getId(vmrsfCall& call)
{
    zorContentBlock* b = block(call);
    return b == nullptr ? call.undef() : call.text(b->getId());
}

int getType(vmrsfCall& call)
{
    zorContentBlock* b = block(call);
    return b == nullptr ? call.undef() : call.unsignedInteger(b->getType());
}

// The block is resolved before the object, and both must be valid before anything is added.
// vmrsfGraphicArg accepts only the kinds in VMRSF_KIND_PAGE_OBJECTS. Unlike the adding methods of
// vmr::Document, this one makes no ownership claim on the object.
int addObject(vmrsfCall& call)
{
    uint64_t unique = call.argUnsigned(2);
    zorContentBlock* b = block(call);
    if (b == nullptr)
        return call.undef();
    zorGraphicObject* object = vmrsfGraphicArg(call, 1, "pObjectPar", VMRSF_KIND_PAGE_OBJECTS);
    if (object == nullptr)
        return call.undef();
    b->addObject(object, unique);
    return call.none();
}

// The member to call is a template argument, so each instantiation is a plain function that fits
// the table. It serves properties and abbreviations alike, since both store a name with a text.
template <void (zorContentBlock::*Add)(const char*, const char*)> int addPair(vmrsfCall& call)
{
    const char* name = call.argText(1);
    const char* value = call.argText(2);
    zorContentBlock* b = block(call);
    if (b == nullptr)
        return call.undef();
    (b->*Add)(name, value);
    return call.none();
}

// The counterpart of addPair for reading: getProperty and getExpansion differ only in the member
// they call.
template <const char* (zorContentBlock::*Find)(const char*) const> int lookUp(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorContentBlock* b = block(call);
    return b == nullptr ? call.undef() : call.text((b->*Find)(name));
}

// Gives a plain yes or no, so a script can test for a name without relying on what lookUp yields
// for a missing one.
template <bool (zorContentBlock::*Has)(const char*) const> int has(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorContentBlock* b = block(call);
    return b == nullptr ? call.undef() : call.flag((b->*Has)(name));
}

using B = zorContentBlock;

} // namespace

// Unlike a row macro with a mask parameter, this one fixes the mask to refused; a method with
// other rules needs its row written out.
#define VMRSF_BLOCK(name, args, min, max, op) \
    {#name, "Usage: vmr::ContentBlock::" #name "(" args ")", min, max, refused, "ContentBlock->" #name, op}

// The first macro argument is only turned into text, which is why the keyword new works as a row
// name. The row for new is in parentheses because of the comma in its template arguments.
const vmrsfMethod vmrsfContentBlockMethods[] = {
    // A block belongs to nobody until a page takes it (vmr::Page::addContentBlock).
    VMRSF_BLOCK(new, "CLASS", 1, 1, (vmrsfNew<zorContentBlock, ZOR_LIVE_CONTENTBLOCK>)),
    VMRSF_BLOCK(setId, "THIS, pcIdPar", 2, 2, setId),
    VMRSF_BLOCK(setType, "THIS, eTypePar", 2, 2, setType),
    VMRSF_BLOCK(getId, "THIS", 1, 1, getId),
    VMRSF_BLOCK(getType, "THIS", 1, 1, getType),
    VMRSF_BLOCK(addObject, "THIS, pObjectPar, ulUniqueObjIdPar", 3, 3, addObject),
    VMRSF_BLOCK(addProperty, "THIS, pcPropertyPar, pcValuePar", 3, 3, addPair<&B::addProperty>),
    VMRSF_BLOCK(getProperty, "THIS, pcPropertyPar", 2, 2, lookUp<&B::getProperty>),
    VMRSF_BLOCK(hasProperty, "THIS, pcPropertyPar", 2, 2, has<&B::hasProperty>),
    VMRSF_BLOCK(addAbbreviation, "THIS, pcAbbreviationPar, pcExpansionPar", 3, 3, addPair<&B::addAbbreviation>),
    VMRSF_BLOCK(getExpansion, "THIS, pcAbbreviationPar", 2, 2, lookUp<&B::getExpansion>),
    VMRSF_BLOCK(hasAbbreviation, "THIS, pcAbbreviationPar", 2, 2, has<&B::hasAbbreviation>),
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
