/*
 * Keeps glyph entries in slots addressed directly by code, and chains such tables into a list for
 * readers. setInfo puts a fresh entry into a slot; unfilled slots stay null, so readers of the raw
 * array must test for that. The collection has a single cursor, so a walk starts with
 * getFirstEncodingTableResource and a second walk begun meanwhile disturbs the first.
 */
#include "EncodingTableResource.h"

#include <cstring>

#include "ipsText.h"
#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {

using de::tovi::utils::DLinkedList;

// ---------------------------------------------------------------------------
// EncodingTableResource
// ---------------------------------------------------------------------------

EncodingTableResource::EncodingTableResource(int length)
    : name(nullptr), baseEncoding(nullptr), table(nullptr), length(length)
{
    // The trailing parentheses null the slots; setInfo and the destructor delete slot contents and
    // rely on it.
    if (length > 0)
        table = new _EncTable*[length]();
}

EncodingTableResource::~EncodingTableResource()
{
    delete name;
    delete baseEncoding;
    if (table != nullptr) {
        for (int i = 0; i < length; ++i)
            delete table[i];
        delete[] table;
    }
}

void EncodingTableResource::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

char* EncodingTableResource::getName() const
{
    return textOf(name);
}

void EncodingTableResource::setBaseEnconding(const char* text)
{
    baseEncoding = zorUtils::copyText(baseEncoding, text);
}

char* EncodingTableResource::getBaseEnconding() const
{
    return textOf(baseEncoding);
}

int EncodingTableResource::setInfo(unsigned char code, int unused, const char* glyphName,
                                   unsigned short glyphId, bool custom)
{
    // The cast selects the unsigned int overload; without it the call would resolve to this same
    // method and recurse without end.
    return setInfo(static_cast<unsigned int>(code), unused, glyphName, glyphId, custom);
}

int EncodingTableResource::setInfo(unsigned int code, int, const char* glyphName,
                                   unsigned short glyphId, bool custom)
{
    // A table exists only for a length above 0, so the cast never sees a negative length. With
    // length 256, code 255 is stored and code 256 gives -1.
    if (table == nullptr || code >= static_cast<unsigned int>(length))
        return -1;
    _EncTable* entry = new _EncTable();
    entry->code = code;
    if (glyphName != nullptr)
        zorString::copyString(entry->glyphName, glyphName, sizeof entry->glyphName - 1);
    entry->glyphId = glyphId;
    entry->custom = custom;
    // The old entry goes only once the new one is complete, so a failed allocation leaves the slot
    // unchanged.
    delete table[code];
    table[code] = entry;
    return 0;
}

// ---------------------------------------------------------------------------
// EncodingCollection
// ---------------------------------------------------------------------------

EncodingCollection::EncodingCollection() : tables(nullptr), cursor(nullptr)
{
}

EncodingCollection::~EncodingCollection()
{
    cursor = nullptr;
    delete tables;
}

void EncodingCollection::addEncodingTableResource(EncodingTableResource* table)
{
    if (table == nullptr)
        return;
    if (tables == nullptr)
        tables = new DLinkedList<EncodingTableResource>(true);
    tables->add(table);
}

EncodingTableResource* EncodingCollection::getFirstEncodingTableResource()
{
    if (tables == nullptr || tables->isEmpty())
        return nullptr;
    // With tables A, B and C this returns A and leaves the cursor on B; the following calls give
    // B, C and then null.
    cursor = tables->getFirst()->getNextNode();
    return tables->getFirst()->getInfo();
}

EncodingTableResource* EncodingCollection::getNextEncodingTableResource()
{
    if (tables == nullptr || cursor == nullptr)
        return nullptr;
    EncodingTableResource* table = cursor->getInfo();
    cursor = cursor->getNextNode();
    return table;
}

} // namespace ips
} // namespace tovi
} // namespace de
