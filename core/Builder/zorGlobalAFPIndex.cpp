#include "zorGlobalAFPIndex.h"

#include <algorithm>
#include <cctype>

zorGlobalAFPIndex::zorGlobalAFPIndex()
    : indexList(nullptr), current(nullptr), found(nullptr), docIndexList(nullptr), owning(false)
{
}

zorGlobalAFPIndex::~zorGlobalAFPIndex()
{
    if (indexList != nullptr) {
        // Entries nobody claimed end with the store.
        indexList->setDeleteInfoMode(true);
        delete indexList;
    }
    delete docIndexList;
}

std::string zorGlobalAFPIndex::nameKey(const char* name, ObjectType type)
{
    std::string key(1, (char)('0' + (int)type));
    for (const char* p = name; *p != '\0'; ++p)
        key.push_back((char)std::tolower((unsigned char)*p));
    return key;
}

void zorGlobalAFPIndex::addAFPIndex(zorPagePageGroupIndex* entry)
{
    if (entry == nullptr)
        return;
    if (indexList == nullptr)
        indexList = new zorLinkedList<zorPagePageGroupIndex>(owning);
    indexList->add(entry);
    current = entry;
    if (entry->getObjectByteOffset() != 0)
        byOffset[entry->getObjectByteOffset()].push_back(entry);
    if (entry->getIndexedObjectName() != nullptr)
        byName[nameKey(entry->getIndexedObjectName(), entry->getObjectType())].push_back(entry);
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getAFPIndex(long offset)
{
    found = nullptr;
    if (offset == 0 || indexList == nullptr)
        return nullptr;
    auto at = byOffset.find(offset);
    if (at != byOffset.end() && !at->second.empty())
        found = at->second.front();
    return found;
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getAFPIndex(const char* name, ObjectType type)
{
    found = nullptr;
    if (name == nullptr || indexList == nullptr)
        return nullptr;
    auto at = byName.find(nameKey(name, type));
    if (at != byName.end() && !at->second.empty())
        found = at->second.front();
    return found;
}

void zorGlobalAFPIndex::unhash(zorPagePageGroupIndex* entry)
{
    auto drop = [entry](std::vector<zorPagePageGroupIndex*>& v) {
        v.erase(std::remove(v.begin(), v.end(), entry), v.end());
    };
    auto o = byOffset.find(entry->getObjectByteOffset());
    if (o != byOffset.end())
        drop(o->second);
    if (entry->getIndexedObjectName() != nullptr) {
        auto n = byName.find(nameKey(entry->getIndexedObjectName(), entry->getObjectType()));
        if (n != byName.end())
            drop(n->second);
    }
}

void zorGlobalAFPIndex::remove()
{
    if (found == nullptr || indexList == nullptr)
        return;
    zorNode<zorPagePageGroupIndex>* prev = nullptr;
    for (zorNode<zorPagePageGroupIndex>* n = indexList->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        if (n->getInfo() == found) {
            // Unlinked only: the caller keeps the entry.
            bool mode = indexList->isInfoDeleteMode();
            indexList->setDeleteInfoMode(false);
            indexList->remove(prev, n);
            indexList->setDeleteInfoMode(mode);
            break;
        }
        prev = n;
    }
    unhash(found);
    found = nullptr;
    current = indexList->getLast() != nullptr ? indexList->getLast()->getInfo() : nullptr;
}

void zorGlobalAFPIndex::resetGlobalAFPIndex()
{
    if (indexList != nullptr) {
        // Claimed entries have left the list already; the rest (a page's tag
        // logical elements its page never took up) end with the run.
        indexList->setDeleteInfoMode(true);
        delete indexList;
    }
    indexList = nullptr;
    current = nullptr;
    found = nullptr;
    byOffset.clear();
    byName.clear();
}

void zorGlobalAFPIndex::addDocIndex(zorPagePageGroupIndex* entry)
{
    if (entry == nullptr || entry->getAttributeList() == nullptr)
        return;
    zorAppendOwned(docIndexList, entry);
}

void zorGlobalAFPIndex::setDocIndexList(zorLinkedList<zorPagePageGroupIndex>* list)
{
    if (docIndexList != list)
        delete docIndexList;
    docIndexList = list;
}
