#include "zorPDFBookMark.h"

#include <strings.h>

#include "zorUtils.h"

zorPDFBookMark::zorPDFBookMark(const char* aTitle, int page)
    : title(zorUtils::copyText(static_cast<char*>(nullptr), aTitle)), pageNr(page), level(0), children(nullptr),
      lastChild(nullptr)
{
}

zorPDFBookMark::~zorPDFBookMark()
{
    delete[] title;
    delete children;
}

void zorPDFBookMark::addSubBookMark(zorPDFBookMark* child)
{
    if (child == nullptr)
        return;
    zorAppendOwned(children, child);
    lastChild = child;
}

zorPDFBookMark* zorPDFBookMark::addSubBookMark(const char* aTitle, int page, int aLevel)
{
    if (aTitle == nullptr)
        return nullptr;
    bool direct = aLevel <= 1 || aLevel == level + 1 || lastChild == nullptr;
    if (!direct && lastChild->getLevel() < aLevel)
        return lastChild->addSubBookMark(aTitle, page, aLevel);
    if (lastChild != nullptr && lastChild->getPageNr() == page && lastChild->getName() != nullptr &&
        strcasecmp(lastChild->getName(), aTitle) == 0)
        return lastChild;
    zorPDFBookMark* child = new zorPDFBookMark(aTitle, page);
    child->setLevel(aLevel);
    addSubBookMark(child);
    return child;
}
