/*
 * Converts a 256-entry character mapping into an AFP code page resource. The entries are copied,
 * sorted by identifier if the use flags ask for it, and added one by one as code points between
 * the descriptor and the control details. The control details come last because they need the
 * default character, which is known only after the entries have been walked.
 */
#include "zorAFPCPBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ResCodePage.h"
#include "zorAFPResourceRepresentation.h"
#include "zorCodePage.h"
#include "zorString.h"

namespace {

const char* nameOf(const zorString* s)
{
    return s ? s->getValue() : nullptr;
}

// The name an entry contributes: its different name, else its character
// name.
const char* identifierOf(const tagCPMapping* e)
{
    const char* different = nameOf(e->differenceName);
    return different ? different : nameOf(e->glyphName);
}

} // namespace

int zorAFPCPBuilder::compare(const void* a, const void* b)
{
    const tagCPMapping* x = *static_cast<const tagCPMapping* const*>(a);
    const tagCPMapping* y = *static_cast<const tagCPMapping* const*>(b);
    if (!x || !y)
        return x == y ? 0 : (!x ? -1 : 1);
    const char* nx = nameOf(x->differenceName);
    const char* ny = nameOf(y->differenceName);
    // Different names are compared only when both entries have one.
    if (!nx || !ny) {
        // If either different name is missing, both sides fall back to their character names; an
        // entry without a character name keeps what it had.
        if (x->glyphName)
            nx = nameOf(x->glyphName);
        if (y->glyphName)
            ny = nameOf(y->glyphName);
    }
    if (!nx || !ny)
        return nx == ny ? 0 : (!nx ? -1 : 1);
    return std::strcmp(nx, ny);
}

zorRepresentation* zorAFPCPBuilder::build(zorCodePage* page)
{
    if (!page)
        return nullptr;
    const char* name = page->getCodePageName() ? page->getCodePageName() : "(null)";
    std::unique_ptr<zor::afp::ResCodePage> codePage(new zor::afp::ResCodePage(name));
    codePage->initialize();

    const int spaceCodePoint = page->getSpaceCharCodePoint();
    // A working copy of pointers, so sorting leaves the page's own table in order. A mapping that
    // is present must have 256 slots, of which unused ones may be null.
    std::vector<tagCPMapping*> entries(256, nullptr);
    if (tagCPMapping** mapping = page->getCPMapping())
        std::copy(mapping, mapping + 256, entries.begin());
    const unsigned char useFlags = page->getUseFlags();
    // Forced flags without bit 0x80 list the characters by identifier.
    if (page->isForceUseFlags() && !(useFlags & 0x80))
        std::stable_sort(entries.begin(), entries.end(), [](tagCPMapping* a, tagCPMapping* b) {
            return compare(&a, &b) < 0;
        });

    // Single-byte EBCDIC.
    codePage->addDescriptorDetails(name, 0, 0, zor::afp::CodePageDescriptor::SINGLE_BYTE_EBCDIC);
    std::string defaultId;
    bool haveDefault = false;
    for (tagCPMapping* e : entries) {
        const char* id = e ? identifierOf(e) : nullptr;
        if (!id)
            continue;
        // The code point comes from the entry and not from its place in the vector, so sorting
        // does not change which character it belongs to.
        codePage->addCodePoint(id, 0, e->codePoint);
        // The first named entry in the final order becomes the default character; after a sort
        // that is the lowest identifier, since null entries come first and are skipped.
        if (!haveDefault) {
            defaultId = id;
            haveDefault = true;
        }
    }
    // Only the low byte is kept, as codes here are single bytes: 0x140 becomes 0x40.
    const unsigned char s = (unsigned char)(spaceCodePoint & 0xFF);
    codePage->addControlDetails(haveDefault ? defaultId.c_str() : nullptr, 0, s, s, useFlags,
                                zor::afp::CodePageControl::SINGLE_BYTE);

    zorAFPCPRepresentation* result = new zorAFPCPRepresentation();
    result->setResCodePage(codePage.release());
    return result;
}
