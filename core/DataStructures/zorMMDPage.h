// zorMMDPage: a page of mixed-mode data (sub-type 12, media type 9).
#ifndef ZORMMDPAGE_H
#define ZORMMDPAGE_H

#include "zorIPSPage.h"

class zorMMDPage : public zorIPSPage {
public:
    zorMMDPage() : zorIPSPage(SUB_MIXEDMODE, MEDIA_MIXEDMODE) {}
    // A copy that shares the original's lists; the original must outlive it.
    zorMMDPage(const zorMMDPage& other) : zorIPSPage(other, true) {}
    zorMMDPage& operator=(const zorMMDPage&) = delete;
    ~zorMMDPage() override {}
};

#endif
