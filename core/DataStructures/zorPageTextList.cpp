/*
 * Keeps page objects in a map from page key to an owned entry and hands out two combined lists,
 * one for odd and one for even pages. Each combined list is built by merged on first use and only
 * points at the entries' objects; from then on addText has to extend it as well, or texts added
 * later would be absent from it.
 */
#include "zorPageTextList.h"

#include "zorGraphicObject.h"
#include "zorUserText.h"

zorPageTextList::zorPageTextList() : oddList(nullptr), evenList(nullptr) {}

zorPageTextList::~zorPageTextList()
{
    delete oddList;
    delete evenList;
    for (auto& entry : texts)
        delete entry.second;
}

bool zorPageTextList::addText(int page, zorGraphicObject* object)
{
    if (object == nullptr || page < EVERY_EVEN_PAGE)
        return false;
    // The reference is the map slot itself: a new key gets a null pointer there, which the next
    // lines fill.
    _zorUserText*& entry = texts[page];
    if (entry == nullptr)
        entry = new _zorUserText();
    zorAppendOwned(entry->objectList, object);
    // Merged lists already handed out stay valid (pages refer to them): a
    // later text joins their end.
    if (oddList != nullptr && (page == EVERY_PAGE || page == EVERY_ODD_PAGE))
        oddList->add(object);
    if (evenList != nullptr && (page == EVERY_PAGE || page == EVERY_EVEN_PAGE))
        evenList->add(object);
    return true;
}

_zorUserText* zorPageTextList::getUserText(int key)
{
    auto it = texts.find(key);
    return it != texts.end() ? it->second : nullptr;
}

zorLinkedList<zorGraphicObject>* zorPageTextList::merged(zorLinkedList<zorGraphicObject>*& cache, int key)
{
    // An empty list is cached too, so texts that arrive later still reach it through addText.
    if (cache != nullptr)
        return cache;
    cache = new zorLinkedList<zorGraphicObject>(false);
    for (int k : {static_cast<int>(EVERY_PAGE), key}) {
        _zorUserText* entry = getUserText(k);
        if (entry == nullptr || entry->objectList == nullptr)
            continue;
        for (zorNode<zorGraphicObject>* n = entry->objectList->getFirst(); n != nullptr; n = n->getNextNodePtr())
            cache->add(n->getInfo());
    }
    return cache;
}

zorLinkedList<zorGraphicObject>* zorPageTextList::getEveryPageAndEveryOddPageObjectsList()
{
    return merged(oddList, EVERY_ODD_PAGE);
}

zorLinkedList<zorGraphicObject>* zorPageTextList::getEveryPageAndEveryEvenPageObjectsList()
{
    return merged(evenList, EVERY_EVEN_PAGE);
}
