// zorGlobalAFPIndex: the process-wide store of index entries that no page or
// document has claimed yet (announced by Index Elements, or made for Tag
// Logical Elements whose object has not been reached), and the document
// index list of the document being built. Held by the registry.
//
// Lookups by byte offset and by name and kind are hashed; each gives the
// first matching entry in the order the entries were added. Taking the found
// entry out is constant time too: every entry keeps its list node and the
// node before it, and the hash buckets drop taken entries when they reach
// their front.
#ifndef ZORGLOBALAFPINDEX_H
#define ZORGLOBALAFPINDEX_H

#include <deque>
#include <string>
#include <unordered_map>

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
    // Ends the entries nobody claimed (deleted) and empties the store.
    void resetGlobalAFPIndex();
    zorLinkedList<zorPagePageGroupIndex>* getIndexList() const { return indexList; }
    int getCount() const { return indexList != nullptr ? indexList->getCount() : 0; }

    // The document index list, searched like the store (first match in
    // list order). It is short (the entries of one document), so a walk.
    zorPagePageGroupIndex* getDocIndex(long offset);
    zorPagePageGroupIndex* getDocIndex(const char* name, ObjectType type);
    // Appends an entry that has attributes to the document index list
    // (owning, made on first use); others are ignored.
    void addDocIndex(zorPagePageGroupIndex* entry);
    // Deletes the document index list with its entries and takes list.
    void setDocIndexList(zorLinkedList<zorPagePageGroupIndex>* list);
    // Deletes the entries of the document index list that index the object
    // of that name (compared ignoring case) and kind; the walk starts anew.
    void dropDocIndex(const char* name, ObjectType type);
    // Forgets the document index list (its new holder owns it).
    void setDocIndexListToNull() { docIndexList = nullptr; docCursor = nullptr; }
    zorLinkedList<zorPagePageGroupIndex>* getDocIndexList() const { return docIndexList; }
    // Null at the end and without entries; next without a cursor starts at
    // the first entry.
    zorPagePageGroupIndex* getFirstDocIndex();
    zorPagePageGroupIndex* getNextDocIndex();
    // Makes the store own its entries (they are deleted with it).
    void setIndexListOwning() { owning = true; }

private:
    // One entry as it went in: its node and the node before it (kept
    // current as neighbours leave); live until it is taken out.
    struct Slot {
        zorPagePageGroupIndex* entry;
        zorNode<zorPagePageGroupIndex>* node;
        zorNode<zorPagePageGroupIndex>* prev;
        bool live;
    };
    typedef std::deque<Slot*> Bucket;

    static std::string nameKey(const char* name, ObjectType type);
    zorPagePageGroupIndex* lookUp(Bucket* bucket);
    void dropAll();

    zorLinkedList<zorPagePageGroupIndex>* indexList;
    zorPagePageGroupIndex* current;
    Slot* found;
    zorLinkedList<zorPagePageGroupIndex>* docIndexList;
    zorNode<zorPagePageGroupIndex>* docCursor;
    bool owning;
    std::deque<Slot> slots;
    std::unordered_map<zorNode<zorPagePageGroupIndex>*, Slot*> slotOfNode;
    std::unordered_map<long, Bucket> byOffset;
    std::unordered_map<std::string, Bucket> byName;
};

#endif
