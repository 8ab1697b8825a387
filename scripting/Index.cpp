// vmr::Index: the index entries (named values) of documents and pages. Names
// and values are held as text and as EBCDIC bytes, kept in step.
#include <cstring>
#include <memory>

#include "zorIndexEntries.h"
#include "zorUtils.h"
#include "vmrsfFrame.h"

namespace {

// The EBCDIC getters and the two length getters are refused in more callbacks than the text
// getters, which are refused in 14 alone.
const unsigned ebcdicReads = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | VMRSF_IN(14);

// The cast has no type test behind it. It relies on the index tag being used for
// zorAttributeElement objects, the type that new in the table below pairs with the same tag.
zorAttributeElement* entry(vmrsfCall& call)
{
    return static_cast<zorAttributeElement*>(call.argObject(0, "THIS", ZOR_LIVE_INDEX));
}

// The text, and its bytes translated into EBCDIC.
template <void (zorAttributeElement::*setText)(const char*),
          void (zorAttributeElement::*setBytes)(const char*, long)>
int setFromText(vmrsfCall& call)
{
    // The text is taken before THIS is resolved, and nothing in the entry changes unless both
    // steps are done.
    const char* text = call.argText(1);
    zorAttributeElement* e = entry(call);
    if (e == nullptr)
        return call.undef();
    (e->*setText)(text);
    // The length is counted up to the first zero byte and is the same for both forms, since the
    // translation replaces byte for byte.
    size_t n = strlen(text);
    // The translation works in place, so it runs on a copy and the script's own string stays as it
    // was. The copy is freed on return, so the entry must not hold on to this pointer.
    std::unique_ptr<char[]> ebcdic(zorUtils::newText(text, n));
    // For example, the text "ABC" has n = 3 and becomes the bytes C1 C2 C3. The function with
    // "reverse" in its name goes to EBCDIC; setFromEBCDIC uses its counterpart to come back.
    zorUtils::reverseXlateData(reinterpret_cast<unsigned char*>(ebcdic.get()), static_cast<int>(n));
    (e->*setBytes)(ebcdic.get(), static_cast<long>(n));
    return call.none();
}

// The EBCDIC bytes, and the text they translate to.
template <void (zorAttributeElement::*setText)(const char*),
          void (zorAttributeElement::*setBytes)(const char*, long)>
int setFromEBCDIC(vmrsfCall& call)
{
    int64_t n = 0;
    // Takes the data from argument 1 and its length from argument 2, and hands back the length to
    // use in n.
    const char* bytes = call.argBytes(1, 2, n);
    // Unusable bytes end the call with -1 at once: THIS is not looked up, no undef is returned and
    // the entry keeps both its old forms.
    if (bytes == nullptr)
        return -1;
    zorAttributeElement* e = entry(call);
    if (e == nullptr)
        return call.undef();
    (e->*setBytes)(bytes, static_cast<long>(n));
    // Again a copy, because the translation overwrites its input and these bytes belong to the
    // script.
    std::unique_ptr<char[]> text(zorUtils::newText(bytes, static_cast<size_t>(n)));
    // The text setter takes no length, so it reads up to a zero byte. If the translated data holds
    // one inside, the text form ends there while the EBCDIC form keeps all n bytes.
    zorUtils::XlateData(text.get(), static_cast<int>(n));
    (e->*setText)(text.get());
    return call.none();
}

// Only stores the number; the entry is not moved within its index here.
int setSequenceNumber(vmrsfCall& call)
{
    int64_t n = call.argInteger(1);
    zorAttributeElement* e = entry(call);
    if (e == nullptr)
        return call.undef();
    // A long has 32 bits on Windows, so a larger number from the script does not fit there.
    e->setSequenceNumber(static_cast<long>(n));
    return call.none();
}

int setLevelNumber(vmrsfCall& call)
{
    int64_t n = call.argInteger(1);
    zorAttributeElement* e = entry(call);
    if (e == nullptr)
        return call.undef();
    e->setLevelNumber(static_cast<long>(n));
    return call.none();
}

int getName(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.text(e->getAttributeName());
}

// Passes the stored length along, because EBCDIC bytes are returned as data and not as a string
// that ends at a zero.
int getEBCDICName(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.bytes(e->getEBCDICName(), e->getNameLength());
}

// This is the length that getEBCDICName uses, a count of bytes in the EBCDIC form.
int getNameLength(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.integer(e->getNameLength());
}

int getValue(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.text(e->getAttributeValue());
}

int getEBCDICValue(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.bytes(e->getEBCDICValue(), e->getValueLength());
}

// Counts the bytes of the EBCDIC value, the same number getEBCDICValue returns data for.
int getValueLength(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.integer(e->getValueLength());
}

// Read-only for scripts: the table has no setter for the indexed object's name or for its type.
int getIndexedObjectName(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.text(e->getIndexedObjectName());
}

int getSequenceNumber(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.integer(e->getSequenceNumber());
}

int getLevelNumber(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.integer(e->getLevelNumber());
}

int getIndexedObjectType(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    return e == nullptr ? call.undef() : call.integer(e->getIndexedObjectType());
}

// Takes the entry out of its index.
int remove(vmrsfCall& call)
{
    zorAttributeElement* e = entry(call);
    if (e == nullptr)
        return call.undef();
    zorPagePageGroupIndex* index = e->getParent();
    // An entry that belongs to no index has no list either, so the null is carried into the search
    // instead of being tested separately.
    zorLinkedList<zorAttributeElement>* list = index != nullptr ? index->getAttributeList() : nullptr;
    zorNode<zorAttributeElement>* prev = nullptr;
    zorNode<zorAttributeElement>* node = nullptr;
    // Unlinking needs the node before the entry as well as its own, so the list is searched for
    // both. The index is used only after a hit, which a null list cannot give. An entry that is
    // not found is left alone, and the script gets the same empty result.
    if (vmrsfLocate(list, e, prev, node))
        index->remove(prev, node);
    return call.none();
}

using E = zorAttributeElement;

} // namespace

// The setter templates take the text setter first and the byte setter second. Both must belong to
// the same item: pairing a name setter with a value setter would compile, yet put the two forms
// out of step.
const vmrsfMethod vmrsfIndexMethods[] = {
    {"new", "Usage: vmr::Index::new(CLASS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Index->new", vmrsfNew<zorAttributeElement, ZOR_LIVE_INDEX>},
    {"setName", "Usage: vmr::Index::setName(THIS, pcNamePar)", 2, 2, VMRSF_END_OF_DOCUMENT, "Index->setName",
     setFromText<&E::setAttributeName, &E::setEBCDICName>},
    {"setEBCDICName", "Usage: vmr::Index::setEBCDICName(THIS, pcEBCDICNamePar, lLengthPar)", 3, 3,
     VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT, "Index->setEBCDICName", setFromEBCDIC<&E::setAttributeName, &E::setEBCDICName>},
    {"setValue", "Usage: vmr::Index::setValue(THIS, pcValuePar)", 2, 2, VMRSF_END_OF_DOCUMENT, "Index->setValue",
     setFromText<&E::setAttributeValue, &E::setEBCDICValue>},
    {"setEBCDICValue", "Usage: vmr::Index::setEBCDICValue(THIS, pcEBCDICValuePar, lLengthPar)", 3, 3,
     VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT, "Index->setEBCDICValue", setFromEBCDIC<&E::setAttributeValue, &E::setEBCDICValue>},
    {"setSequenceNumber", "Usage: vmr::Index::setSequenceNumber(THIS, lSequenceNumberPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Index->setSequenceNumber", setSequenceNumber},
    {"setLevelNumber", "Usage: vmr::Index::setLevelNumber(THIS, lLevelNumberPar)", 2, 2, VMRSF_END_OF_DOCUMENT,
     "Index->setLevelNumber", setLevelNumber},
    {"getName", "Usage: vmr::Index::getName(THIS)", 1, 1, VMRSF_IN(14), "Index->getName", getName},
    {"getEBCDICName", "Usage: vmr::Index::getEBCDICName(THIS)", 1, 1, ebcdicReads, "Index->getEBCDICName",
     getEBCDICName},
    {"getNameLength", "Usage: vmr::Index::getNameLength(THIS)", 1, 1, ebcdicReads, "Index->getNameLength",
     getNameLength},
    {"getValue", "Usage: vmr::Index::getValue(THIS)", 1, 1, VMRSF_IN(14), "Index->getValue", getValue},
    {"getEBCDICValue", "Usage: vmr::Index::getEBCDICValue(THIS)", 1, 1, ebcdicReads, "Index->getEBCDICValue",
     getEBCDICValue},
    {"getValueLength", "Usage: vmr::Index::getValueLength(THIS)", 1, 1, ebcdicReads, "Index->getValueLength",
     getValueLength},
    {"getIndexedObjectName", "Usage: vmr::Index::getIndexedObjectName(THIS)", 1, 1, VMRSF_IN(14),
     "Index->getIndexedObjectName", getIndexedObjectName},
    {"getSequenceNumber", "Usage: vmr::Index::getSequenceNumber(THIS)", 1, 1, VMRSF_IN(14), "Index->getSequenceNumber",
     getSequenceNumber},
    {"getLevelNumber", "Usage: vmr::Index::getLevelNumber(THIS)", 1, 1, VMRSF_IN(14), "Index->getLevelNumber",
     getLevelNumber},
    {"getIndexedObjectType", "Usage: vmr::Index::getIndexedObjectType(THIS)", 1, 1, VMRSF_IN(14),
     "Index->getIndexedObjectType", getIndexedObjectType},
    {"remove", "Usage: vmr::Index::remove(THIS)", 1, 1, VMRSF_END_OF_DOCUMENT, "Index->remove", remove},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
