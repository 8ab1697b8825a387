/*
 * Keeps index entries in a list in arrival order and hashes the same entries twice, by byte offset
 * and by kind plus name. A Slot ties an entry to its list node and predecessor, and the hash
 * buckets point at these slots. A lookup leaves its hit in found and remove() unlinks that hit, so
 * no other lookup may come between the two. The document index list is separate, with its own
 * cursor, and is searched by walking it.
 */
#include "zorGlobalAFPIndex.h"

#include <cctype>
#include <cstring>
#include <strings.h>

zorGlobalAFPIndex::zorGlobalAFPIndex()
    : indexList(nullptr), current(nullptr), found(nullptr), docIndexList(nullptr), docCursor(nullptr),
      owning(false)
{
}

zorGlobalAFPIndex::~zorGlobalAFPIndex()
{
    dropAll();
    delete docIndexList;
}

std::string zorGlobalAFPIndex::nameKey(const char* name, ObjectType type)
{
    // The kind comes first as a digit, so equal names of different kinds get different keys:
    // "Page1" gives "0page1" as OBJECT_PAGE and "1page1" as OBJECT_PAGE_GROUP.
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
    // Read before add(), while the tail is still the new node's predecessor; null for the first
    // entry.
    zorNode<zorPagePageGroupIndex>* before = indexList->getLast();
    indexList->add(entry);
    // A deque leaves its elements in place on push_back, so the Slot pointers in the maps stay
    // valid as the store grows.
    slots.push_back(Slot{entry, indexList->getLast(), before, true});
    Slot* slot = &slots.back();
    slotOfNode[slot->node] = slot;
    current = entry;
    // Offset and name are hashed as they are now; an entry changed later is still found under its
    // old key. Offset 0 counts as no offset.
    if (entry->getObjectByteOffset() != 0)
        byOffset[entry->getObjectByteOffset()].push_back(slot);
    if (entry->getIndexedObjectName() != nullptr)
        byName[nameKey(entry->getIndexedObjectName(), entry->getObjectType())].push_back(slot);
}

// An entry can sit in an offset bucket and a name bucket at once. Taken out through one, it stays
// in the other with live false until a lookup there reaches it, so its Slot has to outlast the
// removal; slots is emptied in dropAll().
zorPagePageGroupIndex* zorGlobalAFPIndex::lookUp(Bucket* bucket)
{
    if (bucket == nullptr)
        return nullptr;
    // Entries taken out leave their buckets when they come to the front.
    while (!bucket->empty() && !bucket->front()->live)
        bucket->pop_front();
    if (bucket->empty())
        return nullptr;
    found = bucket->front();
    return found->entry;
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getAFPIndex(long offset)
{
    // Cleared first, so that remove() after a failed lookup takes nothing out.
    found = nullptr;
    if (offset == 0 || indexList == nullptr)
        return nullptr;
    auto at = byOffset.find(offset);
    return lookUp(at != byOffset.end() ? &at->second : nullptr);
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getAFPIndex(const char* name, ObjectType type)
{
    found = nullptr;
    if (name == nullptr || indexList == nullptr)
        return nullptr;
    auto at = byName.find(nameKey(name, type));
    return lookUp(at != byName.end() ? &at->second : nullptr);
}

void zorGlobalAFPIndex::remove()
{
    if (indexList == nullptr)
        return;
    if (found != nullptr && found->live) {
        zorNode<zorPagePageGroupIndex>* node = found->node;
        zorNode<zorPagePageGroupIndex>* next = node->getNextNodePtr();
        // With A, B, C in the list, taking out B makes A the predecessor recorded for C. Otherwise
        // a later removal of C would hand the list a node that has already left it.
        if (next != nullptr) {
            auto after = slotOfNode.find(next);
            if (after != slotOfNode.end())
                after->second->prev = found->prev;
        }
        slotOfNode.erase(node);
        // Unlinked only: the caller keeps the entry.
        bool mode = indexList->isInfoDeleteMode();
        indexList->setDeleteInfoMode(false);
        indexList->remove(found->prev, node);
        indexList->setDeleteInfoMode(mode);
        found->live = false;
        found->node = nullptr;
    }
    found = nullptr;
    current = indexList->getLast() != nullptr ? indexList->getLast()->getInfo() : nullptr;
}

void zorGlobalAFPIndex::dropAll()
{
    if (indexList != nullptr) {
        // Claimed entries have left the list already; the rest (a page's tag
        // logical elements its page never took up) end here.
        indexList->setDeleteInfoMode(true);
        delete indexList;
    }
    indexList = nullptr;
    current = nullptr;
    found = nullptr;
    // The buckets point into slots, as found does, so they are all emptied together.
    byOffset.clear();
    byName.clear();
    slotOfNode.clear();
    slots.clear();
}

void zorGlobalAFPIndex::resetGlobalAFPIndex()
{
    dropAll();
}

// ------------------------------------------------------------ document list

zorPagePageGroupIndex* zorGlobalAFPIndex::getDocIndex(long offset)
{
    // Leaves docCursor alone, so a search does not disturb a running walk.
    if (offset == 0 || docIndexList == nullptr)
        return nullptr;
    for (zorNode<zorPagePageGroupIndex>* n = docIndexList->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() != nullptr && n->getInfo()->getObjectByteOffset() == offset)
            return n->getInfo();
    return nullptr;
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getDocIndex(const char* name, ObjectType type)
{
    if (name == nullptr || docIndexList == nullptr)
        return nullptr;
    for (zorNode<zorPagePageGroupIndex>* n = docIndexList->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        zorPagePageGroupIndex* e = n->getInfo();
        if (e != nullptr && e->getIndexedObjectName() != nullptr && e->getObjectType() == type &&
            strcasecmp(e->getIndexedObjectName(), name) == 0)
            return e;
    }
    return nullptr;
}

void zorGlobalAFPIndex::addDocIndex(zorPagePageGroupIndex* entry)
{
    if (entry == nullptr || entry->getAttributeList() == nullptr)
        return;
    zorAppendOwned(docIndexList, entry);
}

void zorGlobalAFPIndex::setDocIndexList(zorLinkedList<zorPagePageGroupIndex>* list)
{
    // Handing in the list already held must not delete it, and the cursor then keeps its place.
    if (docIndexList != list) {
        delete docIndexList;
        docCursor = nullptr;
    }
    docIndexList = list;
}

void zorGlobalAFPIndex::dropDocIndex(const char* name, ObjectType type)
{
    if (name == nullptr || docIndexList == nullptr)
        return;
    zorNode<zorPagePageGroupIndex>* prev = nullptr;
    for (zorNode<zorPagePageGroupIndex>* n = docIndexList->getFirst(); n != nullptr;) {
        // Read before n may be removed. prev moves on only past kept nodes: for X, X, Y with X
        // dropped, both removals run with prev null.
        zorNode<zorPagePageGroupIndex>* next = n->getNextNodePtr();
        zorPagePageGroupIndex* e = n->getInfo();
        if (e != nullptr && e->getIndexedObjectName() != nullptr && e->getObjectType() == type &&
            strcasecmp(e->getIndexedObjectName(), name) == 0) {
            docIndexList->remove(prev, n);
        } else {
            prev = n;
        }
        n = next;
    }
    docCursor = nullptr;
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getFirstDocIndex()
{
    return zorWalkFirst(docIndexList, docCursor);
}

zorPagePageGroupIndex* zorGlobalAFPIndex::getNextDocIndex()
{
    if (docCursor == nullptr)
        return getFirstDocIndex();
    return zorWalkNext(docCursor);
}
