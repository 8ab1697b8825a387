// zorGCGID2UnicodeDef: the Unicode values of graphic character global ids
// (GCGIDs), read from the GCGID-to-Unicode file ("gcgid2unicode.def", lines
// GCGID=hex) in the code page folder; one per registry. The PDF output asks
// it for characters whose code page file gives no Unicode value.
#ifndef ZORGCGID2UNICODEDEF_H
#define ZORGCGID2UNICODEDEF_H

#include <cstdio>
#include <memory>

template <class T> class zorLinkedList;
struct tagGCGID2UNICODE;

class zorGCGID2UnicodeDef {
public:
    zorGCGID2UnicodeDef();
    ~zorGCGID2UnicodeDef();
    zorGCGID2UnicodeDef(const zorGCGID2UnicodeDef&) = delete;
    zorGCGID2UnicodeDef& operator=(const zorGCGID2UnicodeDef&) = delete;

    bool open();
    // Reads the whole file; a missing file leaves the table not loaded. A
    // read error (E068) is passed on, the entries read so far stay.
    void load();
    bool isLoaded() const { return loaded; }
    // The value of the first entry of the GCGID (case ignored); -1 without.
    int getUnicodeValue(const char* gcgid);
    // Appends an entry (a null name is ignored).
    void add(const char* gcgid, int unicode);

    struct Index;

private:
    FILE* file;
    bool loaded;
    zorLinkedList<tagGCGID2UNICODE>* entries;
    std::unique_ptr<Index> index;
};

#endif
