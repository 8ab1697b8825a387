/*
 * Adds to the engine's PDF document what our input reads besides the pages. Both constructors let
 * the base class open the document and then read its open action; the information record and the
 * metadata are read when processInfo and processMetaDataStream are called, and a further call
 * replaces what the earlier one stored. The information texts are malloc'ed copies the document
 * owns, so a text got from the record ends with the next processInfo or with the document. Pages a
 * reader is done with can also be dropped from the catalogue's cache.
 */
#include "zorPDFDoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/Page.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDocEncoding.h>
#include <poppler/UnicodeMap.h>
#include <poppler/XRef.h>

namespace {
// Information keys by slot, compared without regard to case.
const char* const INFO_KEYS[] = {"title",   "author",   "subject",      "keywords",
                                 "creator", "producer", "creationdate", "moddate"};

// Allocates with malloc, as the texts are given back with std::free; null when the allocation
// fails.
char* copyText(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}
} // namespace

zorPDFDoc::zorPDFDoc(std::unique_ptr<GooString> fileName, const std::optional<GooString>& ownerPassword,
                     const std::optional<GooString>& userPassword)
    : PDFDoc(std::move(fileName), ownerPassword, userPassword)
{
    readDocOpenAction();
}

zorPDFDoc::zorPDFDoc(BaseStream* stream, const std::optional<GooString>& ownerPassword,
                     const std::optional<GooString>& userPassword)
    : PDFDoc(stream, ownerPassword, userPassword)
{
    readDocOpenAction();
}

namespace {
// The catalogue's page cache, which it offers no way to trim: reached
// through an explicit instantiation, which may name a private member (and
// fails to compile, rather than misbehave, when the engine's layout moves).
using PageCache = std::vector<std::pair<std::unique_ptr<Page>, Ref>>;
// Declared here without a body: instantiating the template below defines it, with the member
// pointer given there.
PageCache Catalog::*pageCacheOf();
template <PageCache Catalog::*Member>
struct PageCacheAccess {
    friend PageCache Catalog::*pageCacheOf() { return Member; }
};
template struct PageCacheAccess<&Catalog::pages>;
} // namespace

// Page n sits in slot n - 1, so n = 5 lets slots 0 to 3 go, and a later call with n = 8 starts at
// slot 4. Pointers to the released pages are dead afterwards.
int zorPDFDoc::releasePagesBefore(int n)
{
    Catalog* catalog = getCatalog();
    if (catalog == nullptr || n < 2)
        return 0;
    PageCache& pages = catalog->*pageCacheOf();
    int released = 0;
    // The page references stay: finding a page by reference still works.
    for (size_t i = releasedPages; i + 1 < static_cast<size_t>(n) && i < pages.size(); ++i)
        if (pages[i].first) {
            pages[i].first.reset();
            ++released;
        }
    // The maximum keeps a smaller n from moving the mark back; the minimum keeps it within the
    // cache, so slots added later are still looked at: with 10 slots and n = 20 the mark is 10,
    // not 19.
    releasedPages = std::max(releasedPages, std::min(pages.size(), static_cast<size_t>(n - 1)));
    return released;
}

zorPDFDoc::~zorPDFDoc() { freeInfo(); }

// Nulls the slots as it frees them, so that calling it again, as processInfo and then the
// destructor do, frees nothing twice.
void zorPDFDoc::freeInfo()
{
    for (char*& text : infoProperties) {
        std::free(text);
        text = nullptr;
    }
    hasInfo = false;
}

// Needs the cross-reference table the base class has read, hence the call from the constructor
// bodies. A document that did not open keeps a null action.
void zorPDFDoc::readDocOpenAction()
{
    if (!isOk() || getXRef() == nullptr)
        return;
    Object catalog = getXRef()->getCatalog();
    if (!catalog.isDict())
        return;
    // A destination array opens a page: it is no action.
    Object action = catalog.dictLookup("OpenAction");
    if (action.isDict())
        docOpenAction = LinkAction::parseAction(&action);
}

const char* zorPDFDoc::getInfoProperty(int property) const
{
    if (!hasInfo || property < 0 || property >= INFO_COUNT)
        return nullptr;
    return infoProperties[property];
}

// Collects into a local array and hands it to the record at the end. The old record goes first, so
// a document that is not usable or has no dictionary leaves none.
void zorPDFDoc::processInfo()
{
    freeInfo();
    if (!isOk())
        return;
    Object info = getDocInfo();
    if (!info.isDict())
        return;
    char* found[INFO_COUNT] = {};
    bool any = false;
    for (int i = 0; i < info.dictGetLength(); ++i) {
        const char* key = info.dictGetKey(i);
        Object value = info.dictGetVal(i);
        if (key == nullptr)
            continue;
        if (value.isString()) {
            char* text = fetchStringCValue(value.getString());
            // An entry that converts to nothing is passed over before its slot is looked up, so it
            // does not wipe out an earlier one of the same key.
            if (text == nullptr)
                continue;
            int slot = -1;
            // Stops before INFO_TRAPPED because INFO_KEYS has texts for the eight slots before it,
            // in the order of the enum: "Author" matches at k = 1, which is INFO_AUTHOR.
            for (int k = 0; k < INFO_TRAPPED; ++k)
                if (strcasecmp(key, INFO_KEYS[k]) == 0)
                    slot = k;
            if (slot < 0) {
                std::free(text);
                continue;
            }
            // A later entry of the same key replaces the earlier one.
            std::free(found[slot]);
            found[slot] = text;
            any = true;
        } else if (value.isName() && strcasecmp(key, "trapped") == 0) {
            // Trapped counts when its value is a name; given as a string it takes the branch
            // above, matches no key there and is dropped.
            std::free(found[INFO_TRAPPED]);
            found[INFO_TRAPPED] = copyText(value.getName());
            any = any || found[INFO_TRAPPED] != nullptr;
        }
    }
    if (!any) {
        for (char* text : found)
            std::free(text);
        return;
    }
    // Copies the pointers, not the texts: ownership passes to the record, whose slots freeInfo has
    // emptied.
    std::memcpy(infoProperties, found, sizeof found);
    hasInfo = true;
}

char* zorPDFDoc::fetchStringCValue(const GooString* text)
{
    if (text == nullptr || text->getLength() == 0 || !globalParams)
        return nullptr;
    const UnicodeMap* map = globalParams->getTextEncoding();
    if (map == nullptr)
        return nullptr;
    const int length = text->getLength();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text->c_str());
    std::string out;
    char encoded[8];
    auto append = [&](Unicode u) {
        const int n = map->mapUnicode(u, encoded, sizeof encoded);
        if (n > 0)
            out.append(encoded, static_cast<size_t>(n));
    };
    // FE FF marks two-byte values, high byte first: FE FF 00 E9 gives the one value 0x00E9.
    // Without the mark each byte is looked up in PDFDocEncoding.
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        // Two bytes a value; an odd last byte is no value.
        for (int i = 2; i + 1 < length; i += 2)
            append(static_cast<Unicode>(bytes[i] << 8 | bytes[i + 1]));
    } else {
        for (int i = 0; i < length; ++i)
            append(pdfDocEncoding[bytes[i]]);
    }
    if (out.empty())
        return nullptr;
    return copyText(out.c_str());
}

void zorPDFDoc::processMetaDataStream()
{
    metaDataStream.reset();
    if (isOk())
        metaDataStream = readMetadata();
}

int zorPDFDoc::getActionKind(const LinkAction* action)
{
    if (action == nullptr)
        return ACTION_UNKNOWN;
    switch (action->getKind()) {
    case actionGoTo: return ACTION_GOTO;
    case actionGoToR: return ACTION_GOTOR;
    case actionLaunch: return ACTION_LAUNCH;
    case actionURI: return ACTION_URI;
    case actionNamed: return ACTION_NAMED;
    case actionMovie: return ACTION_MOVIE;
    case actionRendition: return ACTION_RENDITION;
    case actionSound: return ACTION_SOUND;
    case actionJavaScript: return ACTION_JAVASCRIPT;
    case actionOCGState: return ACTION_SET_OCG_STATE;
    case actionHide: return ACTION_HIDE;
    case actionResetForm: return ACTION_UNKNOWN;
    case actionUnknown: break;
    }
    // The engine keeps the action type of the ones it does not know.
    static const struct {
        const char* name;
        int kind;
    } byName[] = {{"SubmitForm", ACTION_SUBMIT_FORM},
                  {"Thread", ACTION_THREAD},
                  {"Trans", ACTION_TRANSITION},
                  {"GoTo3DView", ACTION_GOTO_3D_VIEW},
                  {"GoToE", ACTION_EMBEDDED_GOTO}};
    // The cast holds because actionUnknown alone leaves the switch without returning; a kind
    // handled by break there must also be a LinkUnknown.
    const std::string& name = static_cast<const LinkUnknown*>(action)->getAction();
    for (const auto& entry : byName)
        if (name == entry.name)
            return entry.kind;
    return ACTION_UNKNOWN;
}
