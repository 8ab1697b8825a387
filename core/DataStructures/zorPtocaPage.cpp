#include "zorPtocaPage.h"

#include <cstring>

#include "zorGraphicObject.h"
#include "zorLinkedList.h"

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

void zorPtocaPage::write(zorVisitor* visitor)
{
    // An image object that stands in the page itself (not in a page segment
    // or an overlay) has its object area position on the page as its
    // absolute position; the outputs place it from its native position, so
    // it is fixed against the page's resolution, as an overlay or a page
    // segment fixes the images it holds.
    if (visitor != nullptr)
        for (zorNode<zorGraphicObject>* n = getObjectList() != nullptr ? getObjectList()->getFirst() : nullptr;
             n != nullptr; n = n->getNextNodePtr()) {
            zorGraphicObject* object = n->getInfo();
            if (object == nullptr || object->getType() != GOT_IMAGE)
                continue;
            object->setPresentationMedia(zorGraphicObject::MEDIA_PAGE);
            object->setContainerResolution(getResolution());
            object->fixAbsPosition();
        }
    zorPage::write(visitor);
}
