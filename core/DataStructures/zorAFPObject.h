// zorAFPObject: structured fields passed through to AFP output unchanged
// (kind 6). Each record starts with its field's two-byte big-endian length.
#ifndef ZORAFPOBJECT_H
#define ZORAFPOBJECT_H

#include "zorGraphicObject.h"
#include "zorLinkedList.h"

class zorAFPObject : public zorGraphicObject {
public:
    // Takes the record list over (the list decides whether the records go
    // with it); total is the byte count of all records.
    zorAFPObject(zorLinkedList<char>* records, unsigned totalLength);
    ~zorAFPObject() override;
    zorAFPObject(const zorAFPObject&) = delete;
    zorAFPObject& operator=(const zorAFPObject&) = delete;

    int getType() override { return GOT_AFP; }
    void write(zorVisitor* visitor) override;
    zorLinkedList<char>* getSFIList() const { return records; }
    unsigned getTotalLength() const { return totalLength; }

private:
    zorLinkedList<char>* records;
    unsigned totalLength;
};

#endif
