/*
 * Owns a record list until destruction, counts a null list as zero bytes, and passes itself to a
 * visitor.
 */
#include "zorAFPObject.h"
#include "zorVisitor.h"

zorAFPObject::zorAFPObject(zorLinkedList<char>* aRecords, unsigned total)
    : records(aRecords), totalLength(aRecords != nullptr ? total : 0)
{
}

zorAFPObject::~zorAFPObject()
{
    delete records;
}

void zorAFPObject::write(zorVisitor* visitor)
{
    if (visitor != nullptr)
        visitor->writeAFPObject(this);
}
