#include "zorPtocaPage.h"

#include <cstring>

zorPtocaPage::zorPtocaPage()
    : zorPage(PAGE_AFP), zorPtocaMedia(MEDIA_AFPPAGE), activeMediumMapName{}, indexed(false), tleCount(0)
{
}

zorPtocaPage::zorPtocaPage(const zorPtocaPage& o)
    : zorPage(PAGE_AFP), zorPtocaMedia(MEDIA_AFPPAGE), activeMediumMapName{}, indexed(o.indexed),
      tleCount(o.tleCount)
{
    copyFieldsFrom(o);
    std::memcpy(activeMediumMapName, o.activeMediumMapName, sizeof activeMediumMapName);
    setUnitBase(o.getUnitBase());
    setResolution(o.getResolution());
    setSize(o.getWidth(), o.getHeight());
    setCopyPage(o);
}

zorPtocaPage::~zorPtocaPage()
{
}

void zorPtocaPage::setActiveMediumMapName(const char* n)
{
    std::memset(activeMediumMapName, 0, sizeof activeMediumMapName);
    if (n != nullptr)
        std::strncpy(activeMediumMapName, n, sizeof activeMediumMapName - 1);
}
