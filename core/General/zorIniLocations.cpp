// zorIni: logical locations and the loaded line-data spool file type.
#include "zorIni.h"

#include <cstring>
#include <strings.h>

#include "zorLinkedList.h"
#include "zorLogicalLocation.h"
#include "zorSpoolFileType.h"

// Keeps the logical locations in a list that is created on the first add, and holds one spool file
// type. Lookup walks the list from its first node and ignores case; adding does not check for
// duplicates, so the first location with a given name is the one found.
// releaseLocationsAndSpoolType drops both and returns the fields to null.
void zorIni::addLogicalLocation(zorLogicalLocation* location)
{
    if (location == nullptr)
        return;
    if (logicalLocations == nullptr)
        logicalLocations = new zorLinkedList<zorLogicalLocation>(true);
    logicalLocations->add(location);
}

zorLogicalLocation* zorIni::getLogicalLocation(const char* name) const
{
    if (name == nullptr || logicalLocations == nullptr)
        return nullptr;
    for (zorNode<zorLogicalLocation>* n = logicalLocations->getFirst(); n != nullptr;
         n = logicalLocations->getNext(n)) {
        zorLogicalLocation* location = n->getInfo();
        if (location != nullptr && location->getName() != nullptr &&
            strcasecmp(location->getName(), name) == 0)
            return location;
    }
    return nullptr;
}

char* zorIni::getLogicalLocationAsString(const char* name) const
{
    zorLogicalLocation* location = getLogicalLocation(name);
    return location ? location->getToString() : nullptr;
}

void zorIni::setSpoolFileType(zorSpoolFileType* type)
{
    // Setting the object already held must not delete it, or the field would keep a dangling
    // pointer.
    if (spoolFileType != type)
        delete spoolFileType;
    spoolFileType = type;
}

void zorIni::releaseLocationsAndSpoolType()
{
    delete logicalLocations;
    // Null lets a later addLogicalLocation start a new list and makes a second release do nothing
    // here.
    logicalLocations = nullptr;
    setSpoolFileType(nullptr);
}
