// The tagged structure tree: structure elements whose leaves are the
// marked-content ids of the page contents, the structure tree root and its
// parent tree, which maps each page's /StructParents key to an array that
// names, at the index of each marked-content id of the page, the element
// that holds it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "zpdfPrivate.h"

// Per page: the elements tagged on it, its parent-tree key (-1 none yet)
// and, while the tree is written, the object number of the element of each
// marked-content id (0 where the page has no such id).
struct _zpdf_struct_pages {
    // The three vectors are indexed directly by page number. Pages start at 1, so slot 0 stays
    // unused, and the three always have the same length.
    std::vector<int> counts;
    std::vector<int> keys;
    std::vector<std::vector<int>> entries;

    // Makes the slot of a page exist and never shrinks: page 7 on empty vectors gives eight slots.
    // New keys start at -1, since 0 is a valid parent-tree key.
    void grow(size_t page)
    {
        if (page >= counts.size()) {
            counts.resize(page + 1, 0);
            keys.resize(page + 1, -1);
            entries.resize(page + 1);
        }
    }
};

namespace {

const char module[] = "StructElement";

// Marked-content ids at or above this are left out of the parent tree: its
// array holds one entry for every id below the highest.
const int MCID_LIMIT = 1 << 20;

// Without a document there is nothing to report through, so the message goes to the global error
// handler instead of zpdf_Error.
void nullDocument(const char* operation)
{
    zpdf_GlobalError(-1, module, "NULL PDF document parameter passed to %s()", operation);
}

// A page that holds content: in range and begun.
bool pageInUse(_zpdf_doc* doc, int page)
{
    // The range test comes first, so the lookup is reached only for pages from 1 to highestPage.
    // An element whose iPageId was left at 0 by calloc therefore counts as being on no page.
    return page > 0 && page <= doc->highestPage && zpdfInitialisedPage(doc, page) != nullptr;
}

// Appends a kid that is either a marked-content id (element null) or a child element (mcid then
// has no meaning). It reports nothing itself: -4 means no node and -5 no list, and each caller
// turns the code into its own message.
int appendKid(ZPDFkList** list, int mcid, _zpdf_struct_element* element, bool* noNode)
{
    ZPDFkNode* node = static_cast<ZPDFkNode*>(std::calloc(1, sizeof(ZPDFkNode)));
    if (node == nullptr) {
        *noNode = true;
        return -4;
    }
    // The list is made with the first kid, so an element without kids keeps a null pK and is
    // written without /K.
    if (*list == nullptr) {
        *list = static_cast<ZPDFkList*>(std::calloc(1, sizeof(ZPDFkList)));
        // The node is not linked yet and has to be freed here; the element is left as it was.
        if (*list == nullptr) {
            std::free(node);
            return -5;
        }
    }
    node->iMCID = mcid;
    node->pElement = element;
    // A new list is all zero, so a null pLast marks the first node, which becomes the head as well
    // as the tail.
    if ((*list)->pLast != nullptr)
        (*list)->pLast->pNext = node;
    else
        (*list)->pFirst = node;
    (*list)->pLast = node;
    ++(*list)->iCount;
    return 0;
}

// "/key" and the text through the string writer of the element's object.
void writeText(_zpdf_doc* doc, const char* key, const char* text, int objectNumber)
{
    // A null text leaves the key out altogether, while an empty text is still written, as "()" or
    // "<>".
    if (text == nullptr)
        return;
    _zpdf_pdfWrite(doc, key);
    // The object number must be that of the enclosing object, because the string writer encrypts
    // with that object's key.
    zpdfWriteString(doc, text, std::strlen(text), objectNumber);
}

// Formats without a %d get the default value as a surplus argument, which fprintf ignores.
void trace(_zpdf_doc* doc, const char* format, int value = 0)
{
    if (doc->devTest)
        std::fprintf(stderr, format, value);
}

} // namespace

extern "C" {

// Returns a zeroed element: no page, no parent, no kids. The tagging code relies on the null
// pParent to tell a new element from a tagged one. Until it is tagged, the element is not reached
// by _zpdf_freeStructElements.
_zpdf_struct_element* zpdf_createElement(_zpdf_doc* doc)
{
    if (doc == nullptr) {
        nullDocument("zpdf_createElement");
        return nullptr;
    }
    auto* element = static_cast<_zpdf_struct_element*>(std::calloc(1, sizeof(_zpdf_struct_element)));
    if (element == nullptr)
        zpdf_Error(doc, -2, module, "Unable to allocate struct element in zpdf_createElement()");
    return element;
}

// Returns a zeroed node, which as it stands means marked-content id 0. Setting pElement turns it
// into a reference to an element.
ZPDFkNode* zpdf_createChild(_zpdf_doc* doc)
{
    if (doc == nullptr) {
        nullDocument("zpdf_createChild");
        return nullptr;
    }
    auto* node = static_cast<ZPDFkNode*>(std::calloc(1, sizeof(ZPDFkNode)));
    if (node == nullptr)
        zpdf_Error(doc, -2, module, "Unable to allocate ZPDFkNode in zpdf_createChild()");
    return node;
}

// Adds the contents of a kid to an element. Marked-content ids reach the tree this way, while
// child elements are normally linked by zpdf_tagElement.
int zpdf_addChildToElement(_zpdf_doc* doc, _zpdf_struct_element* element, const ZPDFkNode* kid)
{
    if (doc == nullptr) {
        nullDocument("zpdf_addChildToElement");
        return -1;
    }
    if (element == nullptr) {
        zpdf_Error(doc, -2, module, "NULL Element parameter passed to zpdf_addChildToElement()");
        return -2;
    }
    if (kid == nullptr) {
        zpdf_Error(doc, -3, module, "NULL Element node parameter passed to zpdf_addChildToElement()");
        return -3;
    }
    bool noNode = false;
    // Only the two fields are copied into a new node. The caller's node is never linked, so it
    // remains the caller's to free and may be used again.
    const int rc = appendKid(&element->pK, kid->iMCID, kid->pElement, &noNode);
    if (rc == -4)
        zpdf_Error(doc, -4, module, "Unable to allocate node of struct element object in zpdf_addChildToElement()");
    else if (rc == -5)
        zpdf_Error(doc, -5, module, "Unable to allocate node list in struct element object in zpdf_addChildToElement()");
    return rc;
}

// Makes an empty root with its page table; the element list follows with the first tagged element.
// The caller stores the result in the document.
_zpdf_struct_tree_root* _zpdf_create_struct_tree_root(_zpdf_doc* doc)
{
    if (doc == nullptr) {
        nullDocument("_zpdf_create_struct_tree_root");
        return nullptr;
    }
    auto* root = static_cast<_zpdf_struct_tree_root*>(std::calloc(1, sizeof(_zpdf_struct_tree_root)));
    // The page table holds vectors and needs its constructors run, so it comes from new, unlike
    // the calloc'ed root, and must be released with delete.
    if (root != nullptr)
        root->pages = new (std::nothrow) _zpdf_struct_pages;
    if (root == nullptr || root->pages == nullptr) {
        // Reached when either allocation failed; free accepts the null root of the first case.
        std::free(root);
        zpdf_Error(doc, -2, module, "Unable to allocate struct tree root object in _zpdf_create_struct_tree_root()");
        return nullptr;
    }
    return root;
}

// Appends an element to the flat list of the document, creating the root and the Document element
// when needed. The list order fixes both the object numbers and the order of writing; the
// hierarchy is kept apart from it, in pParent and the kid lists.
int _zpdf_add_struct_element(_zpdf_doc* doc, _zpdf_struct_element* element)
{
    if (doc == nullptr) {
        nullDocument("_zpdf_add_struct_element");
        return -1;
    }
    if (element == nullptr) {
        zpdf_Error(doc, -2, module, "NULL Element parameter passed to _zpdf_add_struct_element()");
        return -2;
    }
    if (doc->pStructTreeRoot == nullptr)
        doc->pStructTreeRoot = _zpdf_create_struct_tree_root(doc);
    _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr)
        return -3;
    if (root->pstrK == nullptr) {
        // The list starts with the Document element, parent of every element
        // tagged without one.
        root->pstrK = static_cast<ZPDFElementList*>(std::calloc(1, sizeof(ZPDFElementList)));
        if (root->pstrK == nullptr) {
            zpdf_Error(doc, -4, module, "Unable to allocate struct element list in struct tree root object");
            return -4;
        }
        auto* top = static_cast<_zpdf_struct_element*>(std::calloc(1, sizeof(_zpdf_struct_element)));
        if (top == nullptr)
            return -3;
        // The type string of the Document element belongs to the root, because pcS is not freed
        // with an element.
        root->documentType = zpdfCopy("Document");
        if (root->documentType == nullptr) {
            std::free(top);
            zpdf_Error(doc, -5, module, "Unable to allocate memory for struct element attribute(pcS)");
            return -5;
        }
        top->pcS = root->documentType;
        // The title is copied when the first element is tagged, so a title set later does not
        // reach the tree.
        if (doc->title != nullptr) {
            top->pcT = zpdfCopy(doc->title);
            if (top->pcT == nullptr) {
                std::free(top);
                zpdf_Error(doc, -6, module, "Unable to allocate memory for struct element attribute(pcT)");
                return -6;
            }
        }
        // The Document element is counted too: after the first tagged element iCount is 2.
        root->pstrK->pFirst = root->pstrK->pLast = top;
        root->pstrK->iCount = 1;
    }
    root->pstrK->pLast->pNext = element;
    root->pstrK->pLast = element;
    // Clears whatever the caller left there, since each walk of the list ends at a null pNext.
    element->pNext = nullptr;
    ++root->pstrK->iCount;
    // The count goes up only if the page has already begun. The writer takes no ids into the
    // parent tree for a page whose count is 0, so begin the page before tagging its elements.
    if (pageInUse(doc, element->iPageId)) {
        root->pages->grow(static_cast<size_t>(element->iPageId));
        ++root->pages->counts[static_cast<size_t>(element->iPageId)];
    }
    return 0;
}

// Links both ways: pParent gives the /P entry, and the kid node gives the reference in the
// parent's /K.
int _zpdf_add_struct_element_to_parent(_zpdf_doc* doc, _zpdf_struct_element* element,
                                       _zpdf_struct_element* parent)
{
    if (doc == nullptr) {
        nullDocument("_zpdf_add_struct_element_to_parent");
        return -1;
    }
    if (element == nullptr) {
        zpdf_Error(doc, -2, module, "NULL Element parameter passed to _zpdf_add_struct_element_to_parent()");
        return -2;
    }
    if (parent == nullptr) {
        zpdf_Error(doc, -3, module, "NULL Parent Element parameter passed to _zpdf_add_struct_element_to_parent()");
        return -3;
    }
    element->pParent = parent;
    bool noNode = false;
    // The id 0 is a filler; a node with pElement set is read as an element reference.
    const int rc = appendKid(&parent->pK, 0, element, &noNode);
    if (rc == -4)
        zpdf_Error(doc, -4, module,
                   "Unable to allocate struct element node of struct element object in _zpdf_add_struct_element_to_parent()");
    else if (rc == -5)
        zpdf_Error(doc, -5, module, "Unable to allocate struct element node list in struct element object");
    return rc;
}

// Puts an element into the document: first into the flat list, then under its parent. Codes of the
// two steps are passed on, and -7 means the element was tagged before. On success the document
// owns the element.
int zpdf_tagElement(_zpdf_doc* doc, _zpdf_struct_element* element, _zpdf_struct_element* parent)
{
    if (doc == nullptr) {
        nullDocument("zpdf_tagElement");
        return -1;
    }
    if (element == nullptr) {
        zpdf_Error(doc, -2, module, "NULL Element parameter passed to zpdf_tagElement()");
        return -2;
    }
    // An element is in the list once: tagging it again would cut the list
    // behind it.
    const _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    // A tagged element has a parent. The comparison with the list ends also catches the Document
    // element, which has none, and an element appended last without a parent.
    if (element->pParent != nullptr ||
        (root != nullptr && root->pstrK != nullptr && (element == root->pstrK->pLast || element == root->pstrK->pFirst))) {
        zpdf_Error(doc, 1, module, "Element already tagged passed to zpdf_tagElement()");
        return -7;
    }
    // This must come first: it creates the root and the Document element that the default parent
    // below is read from.
    int rc = _zpdf_add_struct_element(doc, element);
    if (rc != 0)
        return rc;
    if (parent == nullptr)
        parent = doc->pStructTreeRoot->pstrK->pFirst;
    return _zpdf_add_struct_element_to_parent(doc, element, parent);
}

// Writes each element as an object and, in the same pass, collects the parent tree: page keys and,
// per page, the object number for each marked-content id. Object numbers must have been given by
// zpdfNumberStructTree. Returns the bytes written so far, 0 when there is no tree, or -1 for a
// null document.
int64_t _zpdf_write_struct_elements(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    trace(doc, "-->_zpdf_write_struct_elements: Started writing struct elements...\n");
    _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr || root->pstrK == nullptr || root->pstrK->pFirst == nullptr)
        return 0;
    _zpdf_struct_pages& pages = *root->pages;
    // From here every page in use can index the table, even one on which no element was counted.
    pages.grow(static_cast<size_t>(doc->highestPage));
    int nextKey = 0;
    int index = 0;
    for (_zpdf_struct_element* e = root->pstrK->pFirst; e != nullptr; e = e->pNext, ++index) {
        trace(doc, "-->_zpdf_write_struct_elements: Started writing struct element with index %d\n", index);
        const bool onPage = pageInUse(doc, e->iPageId);
        if (onPage && pages.counts[static_cast<size_t>(e->iPageId)] > 0 && e->pK != nullptr) {
            const size_t p = static_cast<size_t>(e->iPageId);
            for (const ZPDFkNode* k = e->pK->pFirst; k != nullptr; k = k->pNext) {
                // Only marked-content ids belong in the parent tree; child elements are skipped
                // here and appear in /K alone.
                if (k->pElement != nullptr || k->iMCID < 0)
                    continue;
                if (k->iMCID >= MCID_LIMIT) {
                    zpdf_Error(doc, 1, module, "Marked-content id %d of page %d left out of the parent tree",
                               k->iMCID, e->iPageId);
                    continue;
                }
                // A page gets its key with its first usable id, so keys have no gaps and pages
                // without ids get none.
                if (pages.keys[p] < 0) {
                    pages.keys[p] = nextKey++;
                    // The page object carries its key as /StructParents.
                    if (_zpdf_page_info* info = zpdfPage(doc, e->iPageId))
                        info->structParents = pages.keys[p];
                }
                std::vector<int>& byId = pages.entries[p];
                // The array is indexed by id: a first id of 5 makes six entries, with 0 to 4 left
                // at 0 until an element claims them.
                if (static_cast<size_t>(k->iMCID) >= byId.size())
                    byId.resize(static_cast<size_t>(k->iMCID) + 1, 0);
                // If two elements name the same id of a page, the one earlier in the list keeps
                // it.
                if (byId[static_cast<size_t>(k->iMCID)] == 0)
                    byId[static_cast<size_t>(k->iMCID)] = e->iObjIndex;
            }
        }
        _zpdf_FillAndWriteIndirectObjectBegin(doc, e->iObjIndex);
        _zpdf_pdfWrite(doc, "<<");
        if (e->pcS != nullptr) {
            _zpdf_pdfWrite(doc, "/S/");
            // The type is written as it stands, without escapes, so it must already be a valid PDF
            // name without its slash.
            _zpdf_pdfWrite(doc, e->pcS);
        }
        // The Document element has no pParent; its /P is the structure tree root, which ends the
        // chain of parents.
        if (e->pcS != nullptr && strcasecmp(e->pcS, "Document") == 0)
            zpdfPrintf(doc, "/P %d 0 R", root->iObjIndex);
        else if (e->pParent != nullptr)
            zpdfPrintf(doc, "/P %d 0 R", e->pParent->iObjIndex);
        if (onPage)
            zpdfPrintf(doc, "/Pg %d 0 R ", zpdfPageObjectNumber(doc, e->iPageId));
        if (e->pK != nullptr && e->pK->pFirst != nullptr) {
            const ZPDFkNode* k = e->pK->pFirst;
            // A lone id is written as a plain number, anything else as an array: id 3 gives "/K
            // 3", while id 3 followed by element object 12 gives "/K [3 12 0 R]".
            if (k->pNext == nullptr && k->pElement == nullptr) {
                zpdfPrintf(doc, "/K %d", k->iMCID);
            } else {
                _zpdf_pdfWrite(doc, "/K [");
                for (; k != nullptr; k = k->pNext) {
                    if (k->pElement != nullptr)
                        zpdfPrintf(doc, "%d 0 R", k->pElement->iObjIndex);
                    else
                        zpdfPrintf(doc, "%d", k->iMCID);
                    if (k->pNext != nullptr)
                        _zpdf_pdfWrite(doc, " ");
                }
                _zpdf_pdfWrite(doc, "]");
            }
        }
        // The attributes depend on the type, compared without case. A figure with its own box must
        // be tested before the general figure case, which writes a fixed box.
        if (e->pcS != nullptr && strcasecmp(e->pcS, "TH") == 0)
            _zpdf_pdfWrite(doc, "/A[<</O/Table/Scope/Column>>]");
        else if (e->pcS != nullptr && strcasecmp(e->pcS, "Figure") == 0 && e->iHasBBox != 0)
            zpdfPrintf(doc, "/A[<</O/Layout/BBox[%.2f %.2f %.2f %.2f]/Placement/Block>>]",
                       static_cast<double>(e->afBBox[0]), static_cast<double>(e->afBBox[1]),
                       static_cast<double>(e->afBBox[2]), static_cast<double>(e->afBBox[3]));
        else if (e->pcS != nullptr && strcasecmp(e->pcS, "Figure") == 0)
            _zpdf_pdfWrite(doc, "/A[<</O/Layout/BBox[10 10 10 10]/Placement/Block>>]");
        if (e->iR != 0)
            zpdfPrintf(doc, "/R %d", e->iR);
        writeText(doc, "/T", e->pcT, e->iObjIndex);
        writeText(doc, "/Lang", e->pcLang, e->iObjIndex);
        writeText(doc, "/Alt", e->pcAlt, e->iObjIndex);
        writeText(doc, "/E", e->pcE, e->iObjIndex);
        writeText(doc, "/ActualText", e->pcActualText, e->iObjIndex);
        _zpdf_pdfWrite(doc, ">>\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
        trace(doc, "-->_zpdf_write_struct_elements: Finished writing struct element with index %d\n", index);
    }
    // Handed to the root writer, which sizes its key table by it; the elements therefore have to
    // be written before the root.
    root->iParentTreeNextKey = nextKey;
    trace(doc, "-->_zpdf_write_struct_elements: Finished writing struct elements\n");
    return static_cast<int64_t>(doc->bytesWritten);
}

// Writes the root object with the parent tree, using the keys and entries that
// _zpdf_write_struct_elements left in the page table. Return values are as for that function.
int64_t _zpdf_write_struct_tree_root(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr || root->pstrK == nullptr || root->pstrK->pFirst == nullptr)
        return 0;
    trace(doc, "-->_zpdf_write_struct_tree_root: Started writing struct tree root...\n");
    _zpdf_FillAndWriteIndirectObjectBegin(doc, root->iObjIndex);
    // Only the Document element is named here; elements tagged through zpdf_tagElement are reached
    // from it through the /K entries.
    zpdfPrintf(doc, "<<\n/Type/StructTreeRoot\n/K %d 0 R", root->pstrK->pFirst->iObjIndex);
    _zpdf_pdfWrite(doc, "\n/ParentTree<</Nums[");
    // A number tree lists its keys in ascending order; keys were given in the
    // order pages were met, which need not be page order.
    _zpdf_struct_pages& pages = *root->pages;
    // Inverts the page-to-key table, 0 meaning no page. If page 5 was met first and page 2 next,
    // they have keys 0 and 1; the table becomes {5, 2} and the keys come out ascending.
    std::vector<size_t> pageOfKey(static_cast<size_t>(root->iParentTreeNextKey), 0);
    for (int p = 1; p <= doc->highestPage && static_cast<size_t>(p) < pages.keys.size(); ++p) {
        const size_t i = static_cast<size_t>(p);
        if (pages.keys[i] >= 0 && pages.keys[i] < root->iParentTreeNextKey && !pages.entries[i].empty() &&
            pageInUse(doc, p))
            pageOfKey[static_cast<size_t>(pages.keys[i])] = i;
    }
    for (const size_t i : pageOfKey) {
        if (i == 0)
            continue;
        zpdfPrintf(doc, "\n%d[", pages.keys[i]);
        bool first = true;
        // Position in the array is the marked-content id, so unused ids must still be written:
        // entries {0, 14, 15} become "null 14 0 R 15 0 R".
        for (int number : pages.entries[i]) {
            if (!first)
                _zpdf_pdfWrite(doc, " ");
            if (number == 0)
                _zpdf_pdfWrite(doc, "null");
            else
                zpdfPrintf(doc, "%d 0 R", number);
            first = false;
        }
        _zpdf_pdfWrite(doc, "]");
    }
    // Keys run from 0 without gaps, so their number is also the next free key.
    zpdfPrintf(doc, "\n]>>\n/ParentTreeNextKey %d\n>>\n", root->iParentTreeNextKey);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    trace(doc, "-->_zpdf_write_struct_tree_root: Finished writing struct tree root\n");
    return static_cast<int64_t>(doc->bytesWritten);
}

// Prints the tree to stderr for diagnosis and changes nothing. Object numbers and page keys exist
// only after numbering and writing; before that, those parts are left out.
int zpdf_print_struct_elements(_zpdf_doc* doc)
{
    if (doc == nullptr) {
        nullDocument("zpdf_print_struct_elements");
        return -1;
    }
    const _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr) {
        // A document without a tree is not an error, so this and the next two cases return 0.
        std::fprintf(stderr, "-->_zpdf_print_struct_elements: pPDFDocPar->pStructTreeRoot is NULL");
        return 0;
    }
    if (root->pstrK == nullptr) {
        std::fprintf(stderr, "-->_zpdf_print_struct_elements: pPDFDocPar->pStructTreeRoot->pstrK  is NULL");
        return 0;
    }
    if (root->pstrK->pFirst == nullptr) {
        std::fprintf(stderr, "-->_zpdf_print_struct_elements: pPDFDocPar->pStructTreeRoot->pstrK->pFirst is NULL");
        return 0;
    }
    std::fprintf(stderr, "Struct Tree Root:\n");
    if (root->iObjIndex != 0)
        std::fprintf(stderr, "\tObjIndex:%d\n", root->iObjIndex);
    std::fprintf(stderr, "\tChildType:%s\n", root->pstrK->pFirst->pcS != nullptr ? root->pstrK->pFirst->pcS : "");
    std::fprintf(stderr, "\tSECount:%d\n", root->pstrK->iCount);
    for (const _zpdf_struct_element* e = root->pstrK->pFirst; e != nullptr; e = e->pNext) {
        std::fprintf(stderr, "Struct Element:\n");
        if (e->iObjIndex != 0)
            std::fprintf(stderr, "\tObjIndex:%d\n", e->iObjIndex);
        std::fprintf(stderr, "\tType:%s\n", e->pcS != nullptr ? e->pcS : "");
        std::fprintf(stderr, "\tPageId:%d\n", e->iPageId);
        if (e->pParent != nullptr && e->pParent->iObjIndex != 0)
            std::fprintf(stderr, "\tParentIndex:%d\n", e->pParent->iObjIndex);
        if (e->pK != nullptr && e->pK->pFirst != nullptr) {
            std::fprintf(stderr, "\tK: [");
            for (const ZPDFkNode* k = e->pK->pFirst; k != nullptr; k = k->pNext) {
                // A child element not numbered yet has no reference to show and is passed over.
                if (k->pElement == nullptr)
                    std::fprintf(stderr, "%d ", k->iMCID);
                else if (k->pElement->iObjIndex != 0)
                    std::fprintf(stderr, "%d 0 R ", k->pElement->iObjIndex);
            }
            std::fprintf(stderr, "]\n");
        }
    }
    std::fprintf(stderr, "Struct Elements in Page:\n");
    const _zpdf_struct_pages& pages = *root->pages;
    for (int p = 1; p <= doc->highestPage; ++p) {
        std::fprintf(stderr, "PageId:%d\n", p);
        const size_t i = static_cast<size_t>(p);
        // The size test must come first: before writing, the table reaches only as far as the
        // highest page with a counted element.
        if (i >= pages.keys.size() || pages.keys[i] < 0 || pages.entries[i].empty() || !pageInUse(doc, p))
            continue;
        std::fprintf(stderr, "\tStructParents: %d\n", pages.keys[i]);
        std::fprintf(stderr, "\tStructElement Count: %d\n", pages.counts[i]);
        std::fprintf(stderr, "\tElements:");
        for (int number : pages.entries[i])
            if (number != 0)
                std::fprintf(stderr, "%d ", number);
        std::fprintf(stderr, "\n");
    }
    return 0;
}

// Frees the whole tree. The text fields are released with free, so callers must set them to
// malloc'ed strings and must not use a tagged element afterwards. Elements that were never tagged
// are not in the list and are not freed.
int _zpdf_freeStructElements(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr)
        return 0;
    // Elements come from zpdf_createElement: once tagged they belong to the
    // document and go with it, kids and texts included (the type is the
    // caller's and stays).
    _zpdf_struct_element* top = root->pstrK != nullptr ? root->pstrK->pFirst : nullptr;
    for (_zpdf_struct_element* e = top; e != nullptr;) {
        // The link is read before the element is freed; the kid loop does the same. Child elements
        // are not freed through their nodes, since each has its own place in the list.
        _zpdf_struct_element* next = e->pNext;
        if (e->pK != nullptr) {
            for (ZPDFkNode* k = e->pK->pFirst; k != nullptr;) {
                ZPDFkNode* kn = k->pNext;
                std::free(k);
                k = kn;
            }
            std::free(e->pK);
            e->pK = nullptr;
        }
        std::free(e->pcT);
        std::free(e->pcLang);
        std::free(e->pcAlt);
        std::free(e->pcE);
        std::free(e->pcActualText);
        e->pcT = e->pcLang = e->pcAlt = e->pcE = e->pcActualText = nullptr;
        e->pcS = nullptr;
        e->pNext = nullptr;
        std::free(e);
        e = next;
    }
    std::free(root->pstrK);
    // The Document element's pcS points at this string, so it goes only after the elements.
    std::free(root->documentType);
    delete root->pages;
    std::free(root);
    // A second call then finds no root and returns 0, and tagging a new element would start a
    // fresh tree.
    doc->pStructTreeRoot = nullptr;
    return 0;
}

} // extern "C"

// Gives every element, then the root, the next object numbers. With *next at 10 and three
// elements, Document included, they get 10 to 12, the root 13, and *next ends at 14. This must
// precede writing, because /P and /K refer to objects that may be written later.
void zpdfNumberStructTree(_zpdf_doc* doc, int* next)
{
    _zpdf_struct_tree_root* root = doc->pStructTreeRoot;
    if (root == nullptr || root->pstrK == nullptr || root->pstrK->pFirst == nullptr)
        return;
    for (_zpdf_struct_element* e = root->pstrK->pFirst; e != nullptr; e = e->pNext)
        e->iObjIndex = (*next)++;
    root->iObjIndex = (*next)++;
    // This slot also tells zpdfWriteStructTree that there is a tree to write.
    doc->roleObjects[ZPDF_ROLE_STRUCT_TREE] = root->iObjIndex;
}

// Writes the numbered tree and returns 0, or -1 on failure. A document whose tree was never
// numbered is skipped.
int zpdfWriteStructTree(_zpdf_doc* doc)
{
    if (doc->roleObjects[ZPDF_ROLE_STRUCT_TREE] <= 0)
        return 0;
    // The elements go first, as this pass fills the page keys and entries the root's parent tree
    // is made from.
    if (_zpdf_write_struct_elements(doc) < 0)
        return -1;
    // The root writer returns a byte position; only its sign matters here.
    return _zpdf_write_struct_tree_root(doc) < 0 ? -1 : 0;
}
