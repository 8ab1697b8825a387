/*
 * Looks up font-metric records and character maps by name in linked lists, and fills the record
 * list on demand. A request through get tries the list first, then the parser, and adds what the
 * parser yields so that the next request finds it in memory. Character maps have no such fallback:
 * a caller must have added them. The lists start as null, which the lookups treat as empty.
 */
#include "zorGlobalZFM.h"

#include "zorLinkedList.h"
#include "zorString.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"
#include "zorZFMParser.h"

namespace {

bool isDefault(const char* name)
{
    return zorString::compare(name, "DEFAULT", true);
}

_zorCharMapArray* findMaps(zorLinkedList<_zorCharMapArray>* list, const char* name)
{
    if (name == nullptr || list == nullptr)
        return nullptr;
    // The first match wins, so a later entry of the same name is not reached.
    for (zorNode<_zorCharMapArray>* n = list->getFirst(); n; n = list->getNext(n))
        if (n->getInfo() && zorString::compare(n->getInfo()->name, name, true))
            return n->getInfo();
    return nullptr;
}

} // namespace

zorGlobalZFM::zorGlobalZFM() : parser(nullptr), records(nullptr), csMaps(nullptr), cpMaps(nullptr)
{
}

zorGlobalZFM::~zorGlobalZFM()
{
    delete parser;
    delete records;
    delete csMaps;
    delete cpMaps;
}

zorToviFontMetric* zorGlobalZFM::get(const char* name)
{
    if (name == nullptr || isDefault(name))
        return nullptr;
    // The list is searched under the name fileNameOf makes of the request; the parser gets the
    // request unchanged.
    if (zorToviFontMetric* held = getToviFontMetric(zorZFMParser::fileNameOf(name).c_str()))
        return held;
    if (parser == nullptr)
        parser = new zorZFMParser();
    // A null result is not stored, so a later request for the same name parses again.
    zorToviFontMetric* read = parser->parse(name);
    if (read != nullptr)
        addToviFontMetric(read);
    return read;
}

zorToviFontMetric* zorGlobalZFM::getToviFontMetric(const char* name)
{
    if (name == nullptr || isDefault(name) || records == nullptr)
        return nullptr;
    for (zorNode<zorToviFontMetric>* n = records->getFirst(); n; n = records->getNext(n))
        if (n->getInfo() && zorString::compare(n->getInfo()->getName(), name, true))
            return n->getInfo();
    return nullptr;
}

bool zorGlobalZFM::doesFontMetricExist(const char* cs, const char* cp)
{
    if (cs == nullptr || cp == nullptr || isDefault(cp))
        return false;
    // Through get, this mere check can read a file and add a record to the store.
    zorToviFontMetric* record = get(cs);
    return record != nullptr && record->doesCodePageExist(cp);
}

void zorGlobalZFM::addToviFontMetric(zorToviFontMetric* record)
{
    if (record == nullptr || record->isAddedToGlobalList())
        return;
    // The mark keeps one record from entering the owning list twice and being deleted twice.
    record->setAddedToGlobalList(true);
    zorAppendOwned(records, record);
}

void zorGlobalZFM::addCSCharMap(_zorCharMapArray* maps) { zorAppendOwned(csMaps, maps); }
void zorGlobalZFM::addCPCharMap(_zorCharMapArray* maps) { zorAppendOwned(cpMaps, maps); }
_zorCharMapArray* zorGlobalZFM::getCSCharMap(const char* name) { return findMaps(csMaps, name); }
_zorCharMapArray* zorGlobalZFM::getCPCharMap(const char* name) { return findMaps(cpMaps, name); }

// Records handed out earlier from the old list must not be used after this call.
void zorGlobalZFM::setToviFontMetrictList(zorLinkedList<zorToviFontMetric>* list)
{
    zorUtils::takeOver(records, list);
}

void zorGlobalZFM::setCSCharMapList(zorLinkedList<_zorCharMapArray>* list)
{
    zorUtils::takeOver(csMaps, list);
}

void zorGlobalZFM::setCPCharMapList(zorLinkedList<_zorCharMapArray>* list)
{
    zorUtils::takeOver(cpMaps, list);
}
