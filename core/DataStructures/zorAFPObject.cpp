#include "zorAFPObject.h"

zorAFPObject::zorAFPObject(zorLinkedList<char>* aRecords, unsigned total)
    : records(aRecords), totalLength(aRecords != nullptr ? total : 0)
{
}

zorAFPObject::~zorAFPObject()
{
    delete records;
}
