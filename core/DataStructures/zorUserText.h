// _zorUserText: a text that the caller asks to print on pages, with the page
// objects built for it.
#ifndef ZORUSERTEXT_H
#define ZORUSERTEXT_H

#include "zorLinkedList.h"

class zorGraphicObject;

struct _zorUserText {
    // Owned; the list's own mode decides whether the objects go with it.
    zorLinkedList<zorGraphicObject>* objectList;

    _zorUserText();
    ~_zorUserText();
    _zorUserText(const _zorUserText&) = delete;
    _zorUserText& operator=(const _zorUserText&) = delete;
};

#endif
