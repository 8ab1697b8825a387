// vmr::NOP: the NOP records of documents and pages. Each setter keeps the
// text and its EBCDIC bytes in step through the built-in code pages.
#include <cstring>
#include <memory>

#include "zorDocument.h"
#include "zorNOP.h"
#include "zorPage.h"
#include "zorUtils.h"
#include "vmrsfFrame.h"

namespace {


// The record comes from argument 0; a null result makes each method here return undef without
// touching anything.
zorNOP* record(vmrsfCall& call)
{
    return static_cast<zorNOP*>(call.argObject(0, "THIS", ZOR_LIVE_NOP));
}

// Stores n EBCDIC bytes and their text; no bytes clear both forms.
void store(zorNOP* nop, const char* ebcdic, int64_t n)
{
    // A count of zero or less takes this path before the bytes are read, so a null pointer is fine
    // with a count of 0.
    if (n <= 0) {
        nop->clear();
        nop->setValue("");
        return;
    }
    // This copy stays with the record and is not freed here. The second copy below is scratch
    // space, translated in place and freed on return, so the EBCDIC bytes stay as given.
    nop->setEBCDICValue(zorUtils::newText(ebcdic, static_cast<size_t>(n)), static_cast<long>(n));
    // The text ends at the first byte the code page makes zero.
    std::unique_ptr<char[]> text(zorUtils::newText(ebcdic, static_cast<size_t>(n)));
    zorUtils::XlateData(text.get(), static_cast<int>(n));
    nop->setValue(text.get());
}

int setValue(vmrsfCall& call)
{
    const char* text = call.argText(1);
    zorNOP* nop = record(call);
    if (nop == nullptr)
        return call.undef();
    size_t n = strlen(text);
    // Empty text goes through store with a count of 0, which clears the bytes and sets the text to
    // "".
    if (n == 0) {
        store(nop, nullptr, 0);
        return call.none();
    }
    // The translation works in place, so it runs on a copy; the script's own text is stored
    // unchanged as the readable form.
    char* ebcdic = zorUtils::newText(text, n);
    zorUtils::reverseXlateData(reinterpret_cast<unsigned char*>(ebcdic), static_cast<int>(n));
    nop->setEBCDICValue(ebcdic, static_cast<long>(n));
    nop->setValue(text);
    return call.none();
}

int setEBCDICValue(vmrsfCall& call)
{
    // Arguments 1 and 2 are read together as bytes and their length, and n receives the count that
    // store uses.
    int64_t n = 0;
    const char* bytes = call.argBytes(1, 2, n);
    if (bytes == nullptr)
        return -1;
    zorNOP* nop = record(call);
    if (nop == nullptr)
        return call.undef();
    store(nop, bytes, n);
    return call.none();
}

int getValue(vmrsfCall& call)
{
    zorNOP* nop = record(call);
    return nop == nullptr ? call.undef() : call.text(nop->getValue());
}

int getLength(vmrsfCall& call)
{
    zorNOP* nop = record(call);
    return nop == nullptr ? call.undef() : call.integer(nop->getLength());
}

int getEBCDICValue(vmrsfCall& call)
{
    zorNOP* nop = record(call);
    return nop == nullptr ? call.undef() : call.bytes(nop->getEBCDICValue(), nop->getLength());
}

// Takes the record out of the list of the document or page that holds it. The parent type decides
// which class the parent pointer is cast to, so it must be tested before the cast.
int remove(vmrsfCall& call)
{
    zorNOP* nop = record(call);
    if (nop == nullptr)
        return call.undef();
    zorNode<zorNOP>* prev = nullptr;
    zorNode<zorNOP>* node = nullptr;
    if (nop->getParentType() == zorNOP::PARENT_DOCUMENT) {
        auto* document = static_cast<zorDocument*>(nop->getParent());
        // vmrsfLocate fills in the node and its predecessor, which removeNOP needs to unlink it; a
        // record not found in the list is left alone.
        if (vmrsfLocate(document->getNOPList(), nop, prev, node))
            document->removeNOP(prev, node);
    } else if (nop->getParentType() == zorNOP::PARENT_PAGE) {
        auto* page = static_cast<zorPage*>(nop->getParent());
        if (vmrsfLocate(page->getNOPList(), nop, prev, node))
            page->removeNOP(prev, node);
    }
    // A NOP read from the input, or never added, stays as it is.
    return call.none();
}

} // namespace

const vmrsfMethod vmrsfNOPMethods[] = {
    {"new", "Usage: vmr::NOP::new(CLASS)", 1, 1, VMRSF_END_OF_DOCUMENT, "NOP->new", vmrsfNew<zorNOP, ZOR_LIVE_NOP>},
    {"setValue", "Usage: vmr::NOP::setValue(THIS, pcValuePar)", 2, 2, VMRSF_END_OF_DOCUMENT, "NOP->setValue", setValue},
    {"setEBCDICValue", "Usage: vmr::NOP::setEBCDICValue(THIS, pcEBCDICValuePar, lLengthPar)", 3, 3,
     VMRSF_IN(1) | VMRSF_END_OF_DOCUMENT, "NOP->setEBCDICValue", setEBCDICValue},
    {"getValue", "Usage: vmr::NOP::getValue(THIS)", 1, 1, VMRSF_IN(14), "NOP->getValue", getValue},
    {"getLength", "Usage: vmr::NOP::getLength(THIS)", 1, 1, VMRSF_IN(14), "NOP->getLength", getLength},
    {"getEBCDICValue", "Usage: vmr::NOP::getEBCDICValue(THIS)", 1, 1, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14),
     "NOP->getEBCDICValue", getEBCDICValue},
    {"remove", "Usage: vmr::NOP::remove(THIS)", 1, 1, VMRSF_END_OF_DOCUMENT, "NOP->remove", remove},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
