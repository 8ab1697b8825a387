// zorPDFBMImpl: the bookmarks of one PDF output file, gathered into one tree
// of zorPDFBookMark entries and written as the file's outline when it is
// finished. They come from bookmark lists that documents and pages hand
// over and, with PDFBookMark on, from the index entries (tagged logical
// elements) of pages and page groups: index names with their values below.
// Top-level bookmarks are unique by title.
#ifndef ZORPDFBMIMPL_H
#define ZORPDFBMIMPL_H

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorCommentList.h"
#include "zorLinkedList.h"

struct _zpdf_doc;
struct _zpdf_outline;
class zorAttributeElement;
class zorDocument;
class zorPage;
class zorPagePageGroupIndex;
class zorPDFBookMark;

class zorPDFBMImpl {
public:
    zorPDFBMImpl();
    // Over a library document, with an empty list.
    explicit zorPDFBMImpl(_zpdf_doc* doc);
    ~zorPDFBMImpl();
    zorPDFBMImpl(const zorPDFBMImpl&) = delete;
    zorPDFBMImpl& operator=(const zorPDFBMImpl&) = delete;

    void setPDFDocument(_zpdf_doc* doc) { pdfDoc = doc; }
    // Deletes the current list (and its bookmarks) and takes the given one.
    void setBookmarkList(zorLinkedList<zorPDFBookMark>* list);
    zorLinkedList<zorPDFBookMark>* getBookmarkList() const { return bookmarks; }
    // The top-level bookmark of exactly that title, or null.
    zorPDFBookMark* getPDFBookMark(const char* title) const;

    // Merges a handed-over list: a title already at the top level takes the
    // new one's children; the others join with their direct children, all
    // on page (a negative page counts as 0). The list itself is deleted,
    // its bookmarks are the writer's.
    void addBookmark(zorLinkedList<zorPDFBookMark>* list, int page);
    // The element's name at the top level, its value below at its level.
    void addBookmark(zorAttributeElement* element, int page);
    // Every attribute element of the entry.
    void addBookmark(zorPagePageGroupIndex* entry, int page);
    // The index bookmarks of a page on output page pageNumber: its group's
    // once per group (names compared ignoring case), then its own.
    void addBookmark(zorPage* page, int pageNumber);
    void addBookmark(zorPage* page);
    void addBookmark(zorDocument* document);
    // The outline a PDF input document carries as content tags: each tag
    // that targets a page becomes an entry on that page, with its children
    // below it in their order. Entries are appended, never merged by title.
    // The input's pages are those that pagesWritten names from now until the
    // next outline; an entry whose page is not written (a page range, a
    // page the page tree cannot give) is left out, its children taking its
    // place. pagesBefore is no longer needed and kept for callers.
    void addOutline(const zorTagList* tags, int pagesBefore);
    // Input page inputPage is written as page outputPage of the file.
    void pageWritten(long inputPage, int outputPage);

    // The whole tree as the outline; every entry closed with a /Fit
    // destination on its page.
    void write();
    void write(zorLinkedList<zorPDFBookMark>* list, _zpdf_outline* parent);

private:
    // The top-level bookmark of the title, made and appended when missing.
    zorPDFBookMark* topLevel(const char* title, int page);
    void remember(zorPDFBookMark* bookmark);
    // Writes the entries of list after previous below parent.
    void writeLevel(zorLinkedList<zorPDFBookMark>* list, _zpdf_outline* parent, _zpdf_outline*& previous);
    // The output page of an entry; 0 for an outline entry whose page is
    // not written.
    int outputPageOf(const zorPDFBookMark* bookmark) const;

    _zpdf_doc* pdfDoc;
    zorLinkedList<zorPDFBookMark>* bookmarks;
    // The first top-level bookmark of each title: merging thousands of
    // pages' bookmarks stays linear.
    std::unordered_map<std::string, zorPDFBookMark*> byTitle;
    std::string lastPageGroupName;
    bool pageGroupSeen;
    // Per outline added: the output page of each input page written after
    // it (input page 0 stands for the first page written).
    std::vector<std::map<long, int>> outlinePages;
    // The outline and input page of each outline entry.
    std::unordered_map<const zorPDFBookMark*, std::pair<size_t, long>> outlineTargets;
};

#endif
