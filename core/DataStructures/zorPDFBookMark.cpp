/*
 * Builds a bookmark tree from titles arriving in reading order, each with a level. Placement
 * follows only the chain of last children, so earlier branches are never reopened. Each entry owns
 * its texts and its child list; lastChild merely points into that list.
 */
#include "zorPDFBookMark.h"

#include <strings.h>

#include <cstring>

#include "zorUtils.h"

zorPDFBookMark::zorPDFBookMark(const char* aTitle, int page)
    : title(zorUtils::copyText(static_cast<char*>(nullptr), aTitle)), unicodeTitle(nullptr), pageNr(page), level(0), children(nullptr),
      lastChild(nullptr)
{
}

zorPDFBookMark::~zorPDFBookMark()
{
    delete[] title;
    delete[] unicodeTitle;
    delete children;
}

void zorPDFBookMark::addSubBookMark(zorPDFBookMark* child)
{
    if (child == nullptr)
        return;
    zorAppendOwned(children, child);
    lastChild = child;
}

void zorPDFBookMark::setUnicodeTitle(const char* utf8) { unicodeTitle = zorUtils::copyText(unicodeTitle, utf8); }

zorPDFBookMark* zorPDFBookMark::addSubBookMark(const char* aTitle, int page, int aLevel, const char* aUnicodeTitle)
{
    if (aTitle == nullptr)
        return nullptr;
    // With a level 0 root whose last child has level 1, a level 3 title descends and lands under
    // that childless entry, keeping level 3; a level 2 title after it becomes its sibling.
    bool direct = aLevel <= 1 || aLevel == level + 1 || lastChild == nullptr;
    if (!direct && lastChild->getLevel() < aLevel)
        return lastChild->addSubBookMark(aTitle, page, aLevel, aUnicodeTitle);
    const char* lastLetters = lastChild != nullptr ? lastChild->getUnicodeTitle() : nullptr;
    // Only the last child is compared, so a repeat after a different title is added again. A match
    // keeps its old level.
    if (lastChild != nullptr && lastChild->getPageNr() == page && lastChild->getName() != nullptr &&
        strcasecmp(lastChild->getName(), aTitle) == 0 &&
        (lastLetters == nullptr ? aUnicodeTitle == nullptr
                                : aUnicodeTitle != nullptr && std::strcmp(lastLetters, aUnicodeTitle) == 0))
        return lastChild;
    zorPDFBookMark* child = new zorPDFBookMark(aTitle, page);
    child->setUnicodeTitle(aUnicodeTitle);
    child->setLevel(aLevel);
    addSubBookMark(child);
    return child;
}
