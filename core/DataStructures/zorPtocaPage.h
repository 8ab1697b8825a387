// zorPtocaPage: a page of AFP input (page type 1) with AFP content (media
// type 5).
#ifndef ZORPTOCAPAGE_H
#define ZORPTOCAPAGE_H

#include "zorPage.h"
#include "zorPtocaMedia.h"

class zorPtocaPage : public zorPage, public zorPtocaMedia {
public:
    zorPtocaPage();
    // A copy that shares the original's object and resource lists; the
    // original keeps them and must outlive the copy.
    zorPtocaPage(const zorPtocaPage& other);
    zorPtocaPage& operator=(const zorPtocaPage&) = delete;
    ~zorPtocaPage() override;

    int getType() override { return PAGE_AFP; }
    char* getPtocaMediaName() override { return getName(); }
    // Fixes the native positions of the page's own images, then writes the
    // page's frame.
    void write(zorVisitor* visitor) override;

    // The medium map the page itself invokes, which AFP output uses. It is
    // kept apart from zorPage's name and hides it for callers holding a
    // zorPtocaPage; at most 8 characters are kept.
    void setActiveMediumMapName(const char* n);
    const char* getActiveMediumMapName() const { return activeMediumMapName[0] != '\0' ? activeMediumMapName : nullptr; }

    void setIndexed(bool b) { indexed = b; }
    bool isIndexed() const { return indexed; }
    void incrementTLECount(int n = 1) { tleCount += n; }
    int getTLECount() const { return tleCount; }

private:
    char activeMediumMapName[9];
    bool indexed;
    int tleCount;
};

#endif
