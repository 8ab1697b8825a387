// zorPageTextList: the texts that the caller asks to print on pages (held by the registry).
#ifndef ZORPAGETEXTLIST_H
#define ZORPAGETEXTLIST_H

class zorPageTextList {
public:
    zorPageTextList();
    ~zorPageTextList();
    zorPageTextList(const zorPageTextList&) = delete;
    zorPageTextList& operator=(const zorPageTextList&) = delete;
};

#endif
