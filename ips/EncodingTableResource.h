// Encoding tables of the intermediate font model: for each code of a text
// (a character code of a simple font, a CID of a composite one) the glyph id
// and whether the font redefines the code. A font keeps its tables in an
// encoding collection; readers pick a table by its base encoding name.
#ifndef ENCODINGTABLERESOURCE_H
#define ENCODINGTABLERESOURCE_H

#include <cstdint>

#include "DLinkedList.h"

class zorString;

namespace de {
namespace tovi {
namespace ips {

// One table entry, stored in the slot of its code.
struct _EncTable {
    uint32_t code = 0;
    int32_t reserved = -1; // never set or read; kept for the record's shape
    char glyphName[256] = {};
    uint16_t glyphId = 0;
    // True when the font's encoding differences name this code, so its glyph
    // does not come from the base encoding.
    bool custom = false;
};

class EncodingTableResource {
public:
    // length slots, all empty; no slots for a length of 0 or below (the
    // length is kept as given).
    explicit EncodingTableResource(int length);
    ~EncodingTableResource();
    EncodingTableResource(const EncodingTableResource&) = delete;
    EncodingTableResource& operator=(const EncodingTableResource&) = delete;

    void setName(const char* text);
    char* getName() const;
    void setBaseEnconding(const char* text);
    char* getBaseEnconding() const;
    _EncTable** getEncondingTable() const { return table; }
    int getEncondingTableLength() const { return length; }

    // Fills slot code with a new entry (replacing the one there) and gives
    // 0; -1 and nothing changed for a code outside the table. The glyph name
    // keeps its first 255 characters; the int argument is not used.
    int setInfo(unsigned char code, int unused, const char* glyphName, unsigned short glyphId,
                bool custom);
    int setInfo(unsigned int code, int unused, const char* glyphName, unsigned short glyphId,
                bool custom);

private:
    zorString* name;
    zorString* baseEncoding;
    _EncTable** table;
    int length;
};

// The encoding tables of one font, with the one cursor through which readers
// walk them.
class EncodingCollection {
public:
    EncodingCollection();
    ~EncodingCollection();
    EncodingCollection(const EncodingCollection&) = delete;
    EncodingCollection& operator=(const EncodingCollection&) = delete;

    // Appends a table (owned from then on); null is ignored.
    void addEncodingTableResource(EncodingTableResource* table);
    // The first table, the cursor then on the one after it; null without
    // tables.
    EncodingTableResource* getFirstEncodingTableResource();
    // The table at the cursor, which moves on; null at the end until the
    // next getFirstEncodingTableResource.
    EncodingTableResource* getNextEncodingTableResource();

private:
    de::tovi::utils::DLinkedList<EncodingTableResource>* tables;
    de::tovi::utils::DNode<EncodingTableResource>* cursor;
};

} // namespace ips
} // namespace tovi
} // namespace de

#endif
