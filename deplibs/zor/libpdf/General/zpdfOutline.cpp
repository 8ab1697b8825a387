// Outlines (bookmarks): a tree of entries, each with a title and either a
// destination in a page or an action. Entries are numbered and written depth
// first (an entry, its children, its next sibling) after the Outlines
// dictionary, and freed with the document.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zpdfPrivate.h"

namespace {

// Links a new entry into the tree by its reference entry and raises the
// visible counts.
void place(_zpdf_doc* doc, _zpdf_outline* entry, _zpdf_outline* reference, int asChild)
{
    if (reference == nullptr) {
        // A top-level entry after the last one there is.
        if (doc->lastOutline != nullptr) {
            entry->prev = doc->lastOutline;
            doc->lastOutline->next = entry;
        } else {
            doc->firstOutline = entry;
        }
    } else if (asChild) {
        // The new last child; a parent that has children already keeps them
        // linked in front of it.
        entry->parent = reference;
        if (reference->last != nullptr) {
            entry->prev = reference->last;
            reference->last->next = entry;
        } else {
            reference->first = entry;
        }
        reference->last = entry;
    } else {
        entry->parent = reference->parent;
        entry->prev = reference;
        entry->next = reference->next;
        if (reference->next != nullptr)
            reference->next->prev = entry;
        reference->next = entry;
        if (entry->parent != nullptr) {
            if (entry->parent->last == reference)
                entry->parent->last = entry;
        } else if (doc->lastOutline == reference) {
            doc->lastOutline = entry;
        }
    }
    if (entry->parent == nullptr && entry->next == nullptr)
        doc->lastOutline = entry;

    // The entry is visible when its parent is open (or it has none); each
    // ancestor counts it up to and including the first closed one.
    _zpdf_outline* p = entry->parent;
    if (p == nullptr || p->open)
        ++doc->outlineCount;
    for (; p != nullptr; p = p->parent) {
        ++p->count;
        if (!p->open)
            break;
    }
}

// The title as it will be written: the text itself, or in hexStringMode the
// bytes its hexadecimal digits stand for (the string writer escapes them).
bool setTitle(_zpdf_doc* doc, _zpdf_outline* entry, const char* title)
{
    if (title == nullptr)
        title = "";
    if (!doc->hexStringMode) {
        entry->title = zpdfCopy(title);
        entry->titleLength = static_cast<int64_t>(std::strlen(title));
        return entry->title != nullptr;
    }
    const size_t size = std::strlen(title) / 2 + 3;
    unsigned char* bytes = static_cast<unsigned char*>(std::calloc(size, 1));
    _zpdf_malloc_check(bytes);
    if (bytes == nullptr)
        return false;
    int count = 0;
    zpdf_convertHexToBinary(title, bytes, &count);
    entry->title = reinterpret_cast<char*>(bytes);
    entry->titleLength = count;
    return true;
}

_zpdf_outline* newEntry(_zpdf_doc* doc, _zpdf_outline* reference, int asChild, int open, int page,
                        char* destination, const char* title)
{
    _zpdf_outline* entry = static_cast<_zpdf_outline*>(std::calloc(1, sizeof(_zpdf_outline)));
    _zpdf_malloc_check(entry);
    if (entry == nullptr || destination == nullptr || !setTitle(doc, entry, title)) {
        if (entry != nullptr)
            std::free(entry->title);
        std::free(entry);
        std::free(destination);
        return nullptr;
    }
    entry->page = page;
    entry->open = open ? 1 : 0;
    entry->destination = destination;
    place(doc, entry, reference, asChild);
    return entry;
}

// Depth first without recursion, so deep trees cannot exhaust the stack.
template <class Visit> void walk(_zpdf_outline* first, Visit visit)
{
    std::vector<_zpdf_outline*> pending;
    for (_zpdf_outline* e = first; e != nullptr;) {
        visit(e);
        if (e->first != nullptr) {
            pending.push_back(e->next);
            e = e->first;
            continue;
        }
        e = e->next;
        while (e == nullptr && !pending.empty()) {
            e = pending.back();
            pending.pop_back();
        }
    }
}

} // namespace

extern "C" {

char* _zpdf_copy_string_with_malloc(const char* text)
{
    return zpdfCopy(text);
}

char* _zpdf_dest_attribute(int kind, float d1, float d2, float d3, float d4)
{
    char text[256];
    const double a = d1, b = d2, c = d3, d = d4;
    switch (kind) {
    case 1: std::snprintf(text, sizeof text, "/XYZ %.0f %.0f %.3f", a, b, c); break;
    case 2: std::snprintf(text, sizeof text, "/Fit"); break;
    case 3: std::snprintf(text, sizeof text, "/FitH %.0f", a); break;
    case 4: std::snprintf(text, sizeof text, "/FitV %.0f", a); break;
    case 5: std::snprintf(text, sizeof text, "/FitR %.0f %.0f %.0f %.0f", a, b, c, d); break;
    case 6: std::snprintf(text, sizeof text, "/FitB"); break;
    case 7: std::snprintf(text, sizeof text, "/FitBH %.0f", a); break;
    case 8: std::snprintf(text, sizeof text, "/FitBV %.0f", a); break;
    case 9: std::snprintf(text, sizeof text, "/XYZ null %.0f null", a); break;
    default: std::snprintf(text, sizeof text, "/XYZ null null null"); break;
    }
    return zpdfCopy(text);
}

_zpdf_outline* zpdf_addOutlineEntry(_zpdf_doc* doc, _zpdf_outline* reference, int asChild,
                                    int open, int page, const char* title, float d1, float d2,
                                    float d3, float d4, int kind)
{
    if (doc == nullptr)
        return nullptr;
    if (page > doc->highestPage) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d has not yet been created for outline (book mark).", page);
        return nullptr;
    }
    if (page < 1) {
        // Only action entries go without a page.
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d has not yet been created for outline (book mark).", page);
        return nullptr;
    }
    return newEntry(doc, reference, asChild, open, page, _zpdf_dest_attribute(kind, d1, d2, d3, d4), title);
}

_zpdf_outline* zpdf_addOutlineAction(_zpdf_doc* doc, _zpdf_outline* reference, int asChild,
                                     int open, const char* action, const char* title)
{
    if (doc == nullptr)
        return nullptr;
    return newEntry(doc, reference, asChild, open, -1, zpdfCopy(action != nullptr ? action : ""), title);
}

void _zpdf_serializeOutlineEntries(int* counter, _zpdf_outline* first, _zpdf_outline*)
{
    if (counter == nullptr)
        return;
    walk(first, [counter](_zpdf_outline* e) { e->objectNumber = (*counter)++; });
}

void _zpdf_WriteOneOutlineEntry(_zpdf_doc* doc, _zpdf_outline* e)
{
    if (doc == nullptr || e == nullptr)
        return;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, e->objectNumber);
    _zpdf_pdfWrite(doc, "<<\n");
    zpdfPrintf(doc, "/Parent %d 0 R\n",
               e->parent != nullptr ? e->parent->objectNumber : doc->roleObjects[ZPDF_ROLE_OUTLINES]);
    if (e->page < 0) {
        _zpdf_pdfWrite(doc, "/A <<\n");
        _zpdf_pdfWrite(doc, e->destination);
        _zpdf_pdfWrite(doc, "\n>>\n");
    } else if (const int target = zpdfPageObjectNumber(doc, e->page)) {
        zpdfPrintf(doc, "/Dest [%d 0 R ", target);
        _zpdf_pdfWrite(doc, e->destination);
        _zpdf_pdfWrite(doc, "]\n");
    } else {
        // A page number skipped by the document: the entry stays, without a
        // destination, rather than pointing at an object that is not there.
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d of outline (book mark) was never created; no destination written",
                   e->page);
    }
    _zpdf_pdfWrite(doc, "/Title ");
    zpdfWriteString(doc, e->title, static_cast<size_t>(e->titleLength), e->objectNumber);
    _zpdf_pdfWrite(doc, "\n");
    if (e->next != nullptr)
        zpdfPrintf(doc, "/Next %d 0 R\n", e->next->objectNumber);
    if (e->prev != nullptr)
        zpdfPrintf(doc, "/Prev %d 0 R\n", e->prev->objectNumber);
    if (e->first != nullptr)
        zpdfPrintf(doc, "/First %d 0 R\n", e->first->objectNumber);
    if (e->last != nullptr)
        zpdfPrintf(doc, "/Last %d 0 R\n", e->last->objectNumber);
    if (e->count != 0)
        zpdfPrintf(doc, e->open ? "/Count %d\n" : "/Count -%d\n", e->count);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

void _zpdf_WriteOutlineEntries(_zpdf_doc* doc, _zpdf_outline* first, _zpdf_outline*)
{
    if (doc == nullptr)
        return;
    walk(first, [doc](_zpdf_outline* e) { _zpdf_WriteOneOutlineEntry(doc, e); });
}

void _zpdf_freeAllOutlineEntries(_zpdf_outline* first, _zpdf_outline*)
{
    std::vector<_zpdf_outline*> all;
    walk(first, [&all](_zpdf_outline* e) { all.push_back(e); });
    for (_zpdf_outline* e : all) {
        std::free(e->title);
        std::free(e->destination);
        std::free(e);
    }
}

} // extern "C"

void zpdfNumberOutlineRoot(_zpdf_doc* doc, int* next)
{
    if (doc->outlineCount != 0 && doc->firstOutline != nullptr)
        doc->roleObjects[ZPDF_ROLE_OUTLINES] = (*next)++;
}

int zpdfWriteOutlineRoot(_zpdf_doc* doc)
{
    const int number = doc->roleObjects[ZPDF_ROLE_OUTLINES];
    if (number <= 0)
        return 0;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    zpdfPrintf(doc, "<<\n/Type /Outlines\n/Count %d\n", doc->outlineCount);
    zpdfPrintf(doc, "/First %d 0 R\n/Last %d 0 R\n", doc->firstOutline->objectNumber,
               doc->lastOutline->objectNumber);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return 0;
}

void zpdfNumberOutlineEntries(_zpdf_doc* doc, int* next)
{
    if (doc->roleObjects[ZPDF_ROLE_OUTLINES] > 0)
        _zpdf_serializeOutlineEntries(next, doc->firstOutline, doc->lastOutline);
}

int zpdfWriteOutlineEntries(_zpdf_doc* doc)
{
    if (doc->roleObjects[ZPDF_ROLE_OUTLINES] > 0)
        _zpdf_WriteOutlineEntries(doc, doc->firstOutline, doc->lastOutline);
    return 0;
}
