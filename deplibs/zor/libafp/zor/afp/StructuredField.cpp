/*
 * Keeps a running total length for fields and repeating groups, and writes their bytes. Attaching
 * a triplet asks for its length, checks the new total against the limit and only then puts it into
 * the list, so total and list agree even after a refusal. Derived fields build on the protected
 * helpers here for names, triplets and the introducer. A repeating group follows the same pattern
 * but writes its own 2-byte length first.
 */
#include "StructuredField.h"

#include <cstring>
#include <string>

#include "ZorDLinkedList.h"
#include "DataPool.h"
#include "DataStream.h"
#include "Error.h"
#include "Logger.h"
#include "Triplet.h"
#include "Utils.h"

namespace zor {
namespace afp {

namespace {

// E001 for a field or group whose 2-byte length cannot hold its total.
[[noreturn]] void refuseLength(const std::string& what, unsigned int total)
{
    std::string text = what + ": " + std::to_string(total) + " bytes, past the field limit of " +
                       std::to_string(MAX_FIELD_LENGTH);
    // Thrown as a pointer, so a handler must catch Error* and not a reference.
    throw new Error(__FILE__, __LINE__, Error::WRITE_FAILED, text.c_str());
}

} // namespace

StructuredField::~StructuredField()
{
    delete[] data;
    delete[] name;
    delete tripletList;
}

void StructuredField::setData(const unsigned char* bytes, unsigned long length)
{
    if (bytes == nullptr || length == 0)
        return;
    // The copy is made before the old data is deleted. A failed allocation then leaves the field
    // unchanged, and bytes may point into the field's present data.
    unsigned char* copy = new unsigned char[length];
    std::memcpy(copy, bytes, length);
    delete[] data;
    data = copy;
    dataLength = length;
}

void StructuredField::setName(const char* text)
{
    _ao_logDebugInfo("zor::afp::StructuredField::setName");
    _ao_logDebugInfoVA("Name=%s", text != nullptr ? text : "(null)");
    name = Utils::setMutator(name, text, 0);
}

void StructuredField::growTotal(unsigned int length)
{
    // Added up in an unsigned int so the sum can't wrap at 16 bits before the test. With 32760
    // bytes so far, a triplet of 10 gives 32770, which is refused, and totalLength stays at 32760.
    unsigned int total = totalLength + length;
    if (total > MAX_FIELD_LENGTH)
        refuseLength(std::string(getTitle()) + (name != nullptr ? std::string(" ") + name : std::string()), total);
    totalLength = (unsigned short)total;
}

void StructuredField::addTriplet(Triplet* triplet)
{
    _ao_logDebugInfo("zor::afp::StructuredField::addTriplet");
    if (triplet == nullptr) {
        _ao_logDebugInfo("Triplet = (NULL)");
        return;
    }
    try {
        // Inside the try because both calls may throw. The catch takes everything and rethrows the
        // same exception after the cleanup.
        growTotal(triplet->evaluateLength());
    } catch (...) {
        // Refused before anyone held it: the usual addTriplet(new ...)
        // would leave it to nobody.
        if (triplet->getReferenceCount() == 0)
            delete triplet;
        throw;
    }
    addToContent(tripletList, triplet);
}

void StructuredField::putName(unsigned char* at) const
{
    if (name == nullptr)
        return;
    size_t n = std::strlen(name);
    if (n > 8)
        n = 8;
    // Blanks go in before the translation, so the padding becomes EBCDIC too: "AB" is stored as
    // two letters and six blanks. No terminating zero is written, and `at` must have room for 8
    // bytes.
    std::memset(at, ' ', 8);
    std::memcpy(at, name, n);
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(at), 8);
}

bool StructuredField::hasTriplets() const { return tripletList != nullptr && !tripletList->isEmpty(); }

int StructuredField::writeTriplets(DataStream* stream, unsigned short flags)
{
    return writeContent(tripletList, stream, flags);
}

int StructuredField::writeIntroducer(DataStream* stream, unsigned short flags)
{
    static const char introducer = 0x5A;
    return (flags & WRITE_INTRODUCER) != 0 ? stream->write(&introducer, 1) : 0;
}

int StructuredField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    int result = writeIntroducer(stream, flags);
    // With data, the result is that of this write; without, it is the introducer's, which is 0
    // when none was asked for.
    if (data != nullptr)
        result = stream->write(data, (int)dataLength);
    return result;
}

RepeatingGroup::~RepeatingGroup() { delete list; }

void TripletRepeatingGroup::addTriplet(Triplet* triplet)
{
    _ao_logDebugInfo("zor::afp::TripletRepeatingGroup::addTriplet");
    if (triplet == nullptr) {
        _ao_logDebugInfo("\tTriplet = (NULL)");
        return;
    }
    // The group's length starts at 2 for its own length field, so triplets of 4 and 6 bytes bring
    // it to 12. After a refusal the total is already known, and the deleted triplet is not used
    // again.
    unsigned int total = length + triplet->evaluateLength();
    if (total > MAX_FIELD_LENGTH) {
        if (triplet->getReferenceCount() == 0)
            delete triplet;
        refuseLength("Repeating Group", total);
    }
    length = (unsigned short)total;
    addToContent(list, triplet);
}

int TripletRepeatingGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::TripletRepeatingGroup::write");
    if (stream == nullptr || list == nullptr || list->isEmpty() || length == 0) {
        _ao_logDebugInfo("\tStream or pLstWritableContext or TotalLength = (NULL)");
        return -1;
    }
    unsigned char bytes[2];
    put16(bytes, length);
    int result = stream->write(bytes, 2);
    int last = writeContent(list, stream, flags);
    // -1 from writeContent means no triplet was written, so the result of the length bytes is
    // returned instead.
    return last == -1 ? result : last;
}

} // namespace afp
} // namespace zor
