// zorPDFBookMark: one entry of a bookmark tree (title, target page, level)
// with its children.
#ifndef ZORPDFBOOKMARK_H
#define ZORPDFBOOKMARK_H

#include "zorLinkedList.h"

class zorPDFBookMark {
public:
    // A level-0 entry with a copy of the title.
    zorPDFBookMark(const char* title, int page);
    // Not virtual: owning lists run it and release the storage.
    ~zorPDFBookMark();
    zorPDFBookMark(const zorPDFBookMark&) = delete;
    zorPDFBookMark& operator=(const zorPDFBookMark&) = delete;

    char* getName() const { return title; }
    int getPageNr() const { return pageNr; }
    void setPageNr(int p) { pageNr = p; }
    int getLevel() const { return level; }
    void setLevel(int l) { level = l; }
    zorLinkedList<zorPDFBookMark>* getSubBookMarkList() const { return children; }
    zorPDFBookMark* getLastChild() const { return lastChild; }

    // Appends a child (owned).
    void addSubBookMark(zorPDFBookMark* child);
    // Places a title in the tree below this entry: levels 0 and 1 and the
    // level right below this one go directly below (a title that repeats
    // the last child's, case ignored, for the same page is not added again);
    // a deeper level goes below the last child when that child is less deep,
    // and so on down. Returns the entry that holds the title.
    // A title whose letters Latin-1 lacks comes in UTF-8 as unicodeTitle
    // too (title then holds '?' for them); two such titles are the same
    // only when their letters are.
    zorPDFBookMark* addSubBookMark(const char* title, int page, int level, const char* unicodeTitle = nullptr);
    // The title's letters in UTF-8 where Latin-1 lacks some; null otherwise.
    char* getUnicodeTitle() const { return unicodeTitle; }
    void setUnicodeTitle(const char* utf8);

private:
    char* title;
    char* unicodeTitle;
    int pageNr;
    int level;
    zorLinkedList<zorPDFBookMark>* children;
    zorPDFBookMark* lastChild;
};

#endif
