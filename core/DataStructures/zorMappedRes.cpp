/*
 * Connects a page's mapped entries, each a local id with a resource or a type and name, to the
 * resources in the global pool. bindAll walks a list, looks up the resource of each entry that has
 * none, and then gives fonts their code page through bindCodePage. Whatever is already bound is
 * kept, so a second run only retries what is still missing. An entry owns its names and its
 * zorMapCodedFont, but merely points to the resource and the code page. appendListingEntry prints
 * the resulting state.
 */
#include "zorMappedRes.h"

#include <cstdio>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"
#include "zorVisitor.h"

using zorTextFields::appendf;

namespace {

// A font the page maps as a TrueType object container (Map Data Resource)
// is the container's font at the mapped size; a container the run does not
// hold is reported and leaves the text in the default font.
zorRes* dataObjectFontOf(zorGlobalRes* pool, zorMapCodedFont* font)
{
    // A failed lookup is thrown as a text. Catching it here limits the failure to this one font,
    // so bindAll goes on with the next entry.
    try {
        // The stored sizes are divided by ten as integers and lose their fraction: a height of 120
        // asks for 12, and so does 125.
        return pool->getDataObjectFont(font->getFontTypeFaceName(), 1, (unsigned short)(font->getFontHeight() / 10),
                                       (unsigned short)(font->getFontWidth() / 10));
    } catch (const char* message) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Warning! %s", message);
        // Quiet mode silences only the copy on the error stream; the log call above is made either
        // way.
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! %s\n", message);
        return nullptr;
    }
}

// The code page a font is mapped with: the one the Map Coded Font names
// with its character set, else the coded font's own. The mapped entry keeps
// it with its name and found flag, so every output translates and draws the
// text with the print file's own code page rather than a substitute.
void bindCodePage(zorGlobalRes* pool, zorMappedRes* m)
{
    if (m->getMappedCodePage() != nullptr)
        return;
    zorMapCodedFont* mcf = m->getMapCodedFont();
    const char* name = mcf != nullptr ? mcf->getCodePageNameReference() : nullptr;
    zorCodePage* codePage = nullptr;
    // An empty name counts as none and falls through to the coded font. That branch needs the
    // entry's resource, and without a bound zorAFPFont the entry is left unchanged.
    if (name != nullptr && *name != '\0') {
        // The cast yields null when the pool returns nothing or a resource of another class. The
        // entry then still gets the name, with the found flag false.
        codePage = dynamic_cast<zorCodePage*>(pool->get(name, zorRes::RES_CODEPAGE));
    } else if (auto* font = dynamic_cast<zorAFPFont*>(m->getMappedRes())) {
        name = font->getCodePageName();
        if (name == nullptr || *name == '\0')
            return;
        codePage = font->getMappedCodePage();
    } else {
        return;
    }
    m->setCodePageName(name);
    m->setMappedCodePage(codePage);
    // Having a code page object is not enough: the object must itself report that it was found.
    m->setCodePageFound(codePage != nullptr && codePage->isFound());
}

} // namespace

zorMappedRes::zorMappedRes(unsigned char id, zorRes* resource)
    : localId(id), fgidFont(false), mappedType(resource ? resource->getType() : zorRes::RES_NONE),
      mappedRes(resource), mappedName(nullptr), mapCodedFont(nullptr), mappedCodePage(nullptr),
      codePageName(nullptr), codePageFound(false)
{
    if (resource)
        setMappedResName(resource->getName());
}

// Creates an unbound entry. The delegated constructor sets the type to RES_NONE for the null
// resource, so the real type has to be assigned afterwards; bindAll later uses it with the name
// for the lookup.
zorMappedRes::zorMappedRes(unsigned char id, zorRes::ResType type, const char* name)
    : zorMappedRes(id, nullptr)
{
    mappedType = type;
    setMappedResName(name);
}

zorMappedRes::~zorMappedRes()
{
    delete mappedName;
    delete mapCodedFont;
    delete codePageName;
    // The code page and the resource are not deleted, since they are only referenced here and the
    // pool may hand the same ones to other entries.
    mappedCodePage = nullptr;
    mappedRes = nullptr;
}

void zorMappedRes::setMappedResName(const char* name) { mappedName = zorUtils::copyText(mappedName, name); }
char* zorMappedRes::getMappedResName() const { return mappedName ? mappedName->getValue() : nullptr; }

// The entry owns mcf from here on and deletes it in its destructor, so the same object must not be
// given to two entries.
void zorMappedRes::setMapCodedFont(zorMapCodedFont* mcf)
{
    zorUtils::takeOver(mapCodedFont, mcf);
}

void zorMappedRes::setCodePageName(const char* name) { codePageName = zorUtils::copyText(codePageName, name); }
char* zorMappedRes::getCodePageName() const
{
    return codePageName ? codePageName->getValue() : nullptr;
}

// Stays null until a code page has been bound, so callers have to allow for a font without an
// encoding.
char* zorMappedRes::getEncoding() const
{
    return mappedCodePage ? mappedCodePage->getEncoding() : nullptr;
}

int zorMappedRes::writeIndirectObjectReference(zorVisitor* visitor)
{
    return visitor ? visitor->writeIndirectObjectReference(this) : 0;
}

void zorMappedRes::appendListingEntry(std::string& out) const
{
    const char* name = getMappedResName();
    appendf(out, "{Type=%s ", zorRes::getTypeAsString(mappedType, nullptr));
    appendf(out, "Id=%d ", localId);
    if (mappedType == zorRes::RES_FONT) {
        if (!name) {
            // The first letter selects the key: a name such as X0ABC is listed as CDF=X0ABC, any
            // other as CHS followed by the code page name, which is NULL until one has been set.
            out += "Name=NULL";
        } else if (name[0] == 'x' || name[0] == 'X') {
            appendf(out, "CDF=%s ", name);
        } else {
            appendf(out, "CHS=%s ", name);
            appendf(out, "CDP=%s ", getCodePageName() ? getCodePageName() : "NULL");
        }
        if (mapCodedFont) {
            // Sizes of zero or less are left out, and the others are printed as stored, so a 12
            // point height reads FontHeight=120.
            if (mapCodedFont->getFontHeight() > 0)
                appendf(out, "FontHeight=%d ", mapCodedFont->getFontHeight());
            if (mapCodedFont->getFontWidth() > 0)
                appendf(out, "FontWidth=%d ", mapCodedFont->getFontWidth());
        }
    } else {
        appendf(out, "Name=%s ", name ? name : "NULL");
    }
    appendf(out, "Bounded=%s} ", mappedRes ? "Yes" : "No");
}

void zorMappedRes::bindAll(zorLinkedList<zorMappedRes>* list)
{
    if (list == nullptr)
        return;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (pool == nullptr)
        return;
    for (zorNode<zorMappedRes>* n = list->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorMappedRes* m = n->getInfo();
        // A data object font is looked up by typeface name and size instead of by the mapped name,
        // and it gets no code page below.
        const bool dataObject = m->getMapCodedFont() != nullptr && m->getMapCodedFont()->isDataObject();
        if (m->getMappedRes() == nullptr) {
            if (dataObject)
                m->setMappedRes(dataObjectFontOf(pool, m->getMapCodedFont()));
            else if (m->getMappedResName() != nullptr)
                m->setMappedRes(pool->get(m->getMappedResName(), m->getMappedResType()));
        }
        // This has to follow the lookup above, because bindCodePage may take the code page from
        // the font resource just bound.
        if (m->getMappedResType() == zorRes::RES_FONT && !dataObject)
            bindCodePage(pool, m);
    }
}
