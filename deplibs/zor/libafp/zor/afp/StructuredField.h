// The bases of what the AFP writer writes inside a print stream:
// zor::afp::StructuredField (a MO:DCA structured field: length, identifier,
// flags, data, then its triplets), zor::afp::SelfIdentifyingParameter
// (length-prefixed units inside a field: triplets, control sequences) and
// zor::afp::RepeatingGroup with zor::afp::TripletRepeatingGroup.
//
// A field as written: an optional X'5A' (write flag 1, not counted), the
// 2-byte length of everything from the length bytes to the end of the last
// triplet, X'D3' with type and category, a flag byte and two reserved
// bytes, the data and the triplets in the order they were added. Numbers
// are big-endian; names are 8 EBCDIC bytes, blank-padded.
#ifndef ZOR_AFP_STRUCTUREDFIELD_H
#define ZOR_AFP_STRUCTUREDFIELD_H

#include <cstdint>

#include "Writable.h"

namespace zor {
namespace afp {

class Triplet;

// The largest length a field's 2-byte length may give.
const unsigned int MAX_FIELD_LENGTH = 32767;

class SelfIdentifyingParameter : public Writable {
public:
    ~SelfIdentifyingParameter() override = default;
    // The bytes the parameter writes, its own length byte included; stores
    // the result as the length.
    virtual unsigned char evaluateLength() = 0;
    unsigned char getLength() const { return length; }
    void setLength(unsigned char value) { length = value; }

protected:
    unsigned char length = 255;
};

class StructuredField : public Writable {
public:
    StructuredField() = default;
    ~StructuredField() override;

    // Ready-made field bytes for a plain field; null or 0 bytes keep the
    // data there was.
    void setData(const unsigned char* bytes, unsigned long length);
    // A copy is kept; null leaves the field without a name.
    void setName(const char* name);
    void setTotalLength(unsigned short length) { totalLength = length; }
    const unsigned char* getData() const { return data; }
    const char* getName() const { return name; }
    uint64_t getDataLength() const { return dataLength; }
    unsigned short getTotalLength() const { return totalLength; }
    ContentList* getTripletList() const { return tripletList; }

    // Attaches the triplet (one reference) and adds its length to the
    // field's. A field that would pass 32,767 bytes is refused with a
    // zor::Error* (E001) and stays as it was; the refused triplet is
    // deleted unless something else holds a reference. Null is ignored.
    void addTriplet(Triplet* triplet);

    // A plain field: X'5A' when asked, then the data bytes. Name and
    // triplets are not written. -1 without a stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

    // X'5A' when flag 1 asks for it; 0 when not asked or written.
    static int writeIntroducer(DataStream* stream, unsigned short flags);

    // The field's kind for messages ("Begin Document").
    virtual const char* getTitle() const { return "Structured Field"; }

protected:
    // Raises the total by length, refusing a field past the limit.
    void growTotal(unsigned int length);
    // The first eight characters of the name, blank-padded, in EBCDIC at
    // `at`. Without a name the bytes stay as they are.
    void putName(unsigned char* at) const;
    // The attached triplets, each set and not suppressed, with the flags;
    // -1 when none was written.
    int writeTriplets(DataStream* stream, unsigned short flags);
    bool hasTriplets() const;
    // The list that holds the field's triplets or repeating groups, for
    // fields that add their own kinds of entry.
    ContentList*& tripletListRef() { return tripletList; }

private:
    char* name = nullptr;
    unsigned char* data = nullptr;
    uint64_t dataLength = 0;
    unsigned short totalLength = 0;
    ContentList* tripletList = nullptr;
};

class RepeatingGroup : public Writable {
public:
    ~RepeatingGroup() override;
    virtual unsigned short evaluateLength() { return length; }
    unsigned short getLength() const { return length; }

protected:
    unsigned short length = 2; // the group's own 2-byte length field
    ContentList* list = nullptr;
};

// A 2-byte length followed by triplets.
class TripletRepeatingGroup : public RepeatingGroup {
public:
    // As StructuredField::addTriplet, on the group's own length.
    void addTriplet(Triplet* triplet);
    // -1 and nothing written without a stream or without triplets.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// Big-endian stores of the writers.
inline void put16(unsigned char* at, unsigned int value)
{
    at[0] = (unsigned char)(value >> 8);
    at[1] = (unsigned char)value;
}

inline void put24(unsigned char* at, unsigned long value)
{
    at[0] = (unsigned char)(value >> 16);
    at[1] = (unsigned char)(value >> 8);
    at[2] = (unsigned char)value;
}

inline void put32(unsigned char* at, unsigned long value)
{
    at[0] = (unsigned char)(value >> 24);
    at[1] = (unsigned char)(value >> 16);
    at[2] = (unsigned char)(value >> 8);
    at[3] = (unsigned char)value;
}

} // namespace afp
} // namespace zor

#endif
