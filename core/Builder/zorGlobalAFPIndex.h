// zorGlobalAFPIndex: the process-wide store of index entries that no page or
// document has claimed yet (announced by Index Elements, or made for Tag
// Logical Elements whose object has not been reached), and the document
// index list of the document being built. Held by the registry.
//
// Lookups by byte offset and by name and kind are hashed; each gives the
// first matching entry in the order the entries were added.
#ifndef ZORGLOBALAFPINDEX_H
#define ZORGLOBALAFPINDEX_H

#include <string>
#include <unordered_map>
#include <vector>

#include "zorIndexEntries.h"
#include "zorLinkedList.h"

class zorGlobalAFPIndex {
public:
    zorGlobalAFPIndex();
    // Deletes the entries still in the store and the document index list.
    ~zorGlobalAFPIndex();
    zorGlobalAFPIndex(const zorGlobalAFPIndex&) = delete;
    zorGlobalAFPIndex& operator=(const zorGlobalAFPIndex&) = delete;

    // Appends (the store does not own the entry while the run goes on) and
    // makes it the last entry.
    void addAFPIndex(zorPagePageGroupIndex* entry);
    zorPagePageGroupIndex* getLastIndex() const { return current; }
    // Null for offset 0 or when none matches.
    zorPagePageGroupIndex* getAFPIndex(long offset);
    // Name compared ignoring case, kind exactly; null when none.
    zorPagePageGroupIndex* getAFPIndex(const char* name, ObjectType type);
    // Takes the entry found by the last successful lookup out of the store
    // (not deleted); the last entry of the store becomes the last entry.
    void remove();
    // Forgets the store's entries (not deleted).
    void resetGlobalAFPIndex();
    zorLinkedList<zorPagePageGroupIndex>* getIndexList() const { return indexList; }
    int getCount() const { return indexList != nullptr ? indexList->getCount() : 0; }

    // Appends an entry that has attributes to the document index list
    // (owning, made on first use); others are ignored.
    void addDocIndex(zorPagePageGroupIndex* entry);
    // Deletes the document index list with its entries and takes list.
    void setDocIndexList(zorLinkedList<zorPagePageGroupIndex>* list);
    // Forgets the document index list (its new holder owns it).
    void setDocIndexListToNull() { docIndexList = nullptr; }
    zorLinkedList<zorPagePageGroupIndex>* getDocIndexList() const { return docIndexList; }
    // Makes the store own its entries (they are deleted with it).
    void setIndexListOwning() { owning = true; }

private:
    static std::string nameKey(const char* name, ObjectType type);
    void unhash(zorPagePageGroupIndex* entry);

    zorLinkedList<zorPagePageGroupIndex>* indexList;
    zorPagePageGroupIndex* current;
    zorPagePageGroupIndex* found;
    zorLinkedList<zorPagePageGroupIndex>* docIndexList;
    bool owning;
    std::unordered_map<long, std::vector<zorPagePageGroupIndex*>> byOffset;
    std::unordered_map<std::string, std::vector<zorPagePageGroupIndex*>> byName;
};

#endif
