// zorPageTextList: the texts that the caller asks to print on pages (held by
// the registry), filed by page key: 0 every page, -1 every odd page, -2
// every even page, n page n.
#ifndef ZORPAGETEXTLIST_H
#define ZORPAGETEXTLIST_H

#include <map>

#include "zorLinkedList.h"

struct _zorUserText;
class zorGraphicObject;

class zorPageTextList {
public:
    enum { EVERY_PAGE = 0, EVERY_ODD_PAGE = -1, EVERY_EVEN_PAGE = -2 };

    zorPageTextList();
    ~zorPageTextList();
    zorPageTextList(const zorPageTextList&) = delete;
    zorPageTextList& operator=(const zorPageTextList&) = delete;

    // Files a page object under a page key (the entry owns it). A null
    // object or a key below -2 is ignored (and the object stays the caller's).
    bool addText(int page, zorGraphicObject* object);
    // The entry of a page key, whose object list the caller may take; null when none.
    _zorUserText* getUserText(int key);
    // Objects of every page followed by those of every odd (even) page; the
    // lists refer to the entries' objects, are built on first use and live
    // as long as this store.
    zorLinkedList<zorGraphicObject>* getEveryPageAndEveryOddPageObjectsList();
    zorLinkedList<zorGraphicObject>* getEveryPageAndEveryEvenPageObjectsList();

private:
    zorLinkedList<zorGraphicObject>* merged(zorLinkedList<zorGraphicObject>*& cache, int key);

    std::map<int, _zorUserText*> texts; // owned entries
    zorLinkedList<zorGraphicObject>* oddList;  // not owning
    zorLinkedList<zorGraphicObject>* evenList; // not owning
};

#endif
