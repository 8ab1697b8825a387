// tagZOR_PDFFONT: one PDF font at one size on a page of PDF input, with the
// AFP font made for it.
#ifndef ZORPDFFONT_H
#define ZORPDFFONT_H

class zorAFPFont;

struct tagZOR_PDFFONT {
    int id;             // position in the page's font list when created, from 1
    char* name;         // owned copy of the PDF font name
    zorAFPFont* afpFont; // not owned
    float height;       // the font size it was created for

    tagZOR_PDFFONT();
    ~tagZOR_PDFFONT();
    tagZOR_PDFFONT(const tagZOR_PDFFONT&) = delete;
    tagZOR_PDFFONT& operator=(const tagZOR_PDFFONT&) = delete;
};

#endif
