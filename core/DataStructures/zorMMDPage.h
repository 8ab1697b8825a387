// zorMMDPage: a page of mixed-mode data (sub-type 12, media type 9).
#ifndef ZORMMDPAGE_H
#define ZORMMDPAGE_H

#include "zorIPSPage.h"

class zorMMDPage : public zorIPSPage {
public:
    zorMMDPage() : zorIPSPage(SUB_MIXEDMODE, MEDIA_MIXEDMODE) {}
    // A copy that shares the original's lists; the original must outlive it.
    zorMMDPage(const zorMMDPage& other) : zorIPSPage(other, true), sizedByDescriptor(other.sizedByDescriptor) {}
    zorMMDPage& operator=(const zorMMDPage&) = delete;
    ~zorMMDPage() override {}

    // Whether the page's size and resolution are those of its page
    // definition's page descriptor (else the A4 page in points of one
    // without).
    void setSizedByDescriptor(bool on) { sizedByDescriptor = on; }
    bool isSizedByDescriptor() const { return sizedByDescriptor; }

private:
    bool sizedByDescriptor = false;
};

#endif
