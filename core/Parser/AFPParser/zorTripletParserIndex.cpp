// The triplets of document indexes and Tag Logical Elements: they fill the
// index element or the attribute element that the caller bound.
#include <vector>

#include "zorIndexEntries.h"
#include "zorTriplet.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
// Both offset triplets compare against this value, but only directByteOffsetTriplet changes its
// result for it: it returns without storing. objectStructuredFieldOffsetTriplet merely words its
// trace differently.
const uint32_t kOutsideDocument = 0xFFFFFFFFu;
}

// Keeps the value in two forms: a translated, stripped C string and the raw bytes as they arrived.
// The lengths given to validateIDAndLength include two leading bytes and the two reserved ones, so
// a triplet of length 10 carries 6 value bytes.
void zorTripletParser::attributeValueTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x36, 4, 254, "Attribute Value Triplet ");
    trace("Attribute Value Triplet");
    uint16_t reserved = readShort();
    if (reserved != 0)
        trace("Warning! Illegal Reserved Bytes: 0x%x. Should be Zero.", reserved);
    // At the minimum length of 4 nothing is left after the reserved bytes, so the method returns
    // and a bound element keeps whatever value it had.
    int n = (int)left();
    if (n < 1)
        return;
    std::vector<char> raw((size_t)n);
    triplet->getChars(raw.data(), n);
    std::vector<char> text(raw.begin(), raw.end());
    // The terminator lies beyond the n bytes given to XlateData, so it is not translated. The zero
    // test below looks at raw because translation has already overwritten text; a zero left inside
    // text would end the C string early.
    text.push_back('\0');
    zorUtils::XlateData(text.data(), n);
    // Zero bytes inside a value read as blanks.
    for (int i = 0; i < n; ++i)
        if (raw[(size_t)i] == 0)
            text[(size_t)i] = ' ';
    zorUtils::stripSpaces(text.data());
    trace("Attribute Value: %s", text.data());
    if (attributeElement != nullptr) {
        // Both pointers refer to local vectors that are freed when this method returns. The raw
        // form keeps all n bytes, including zeros and padding, so its length can differ from that
        // of the text.
        attributeElement->setAttributeValue(text.data());
        attributeElement->setEBCDICValue(raw.data(), n);
    }
}

void zorTripletParser::attributeQualifierTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x80, 10, "Attribute Qualifier");
    uint32_t sequence = readInt();
    uint32_t levelNumber = readInt();
    trace("Attribute Qualifier Triplet:");
    trace("Sequence Number: %08x", sequence);
    trace("Level Number: %08x", levelNumber);
    // Both numbers are read and traced whether or not an element is bound; only the storing
    // depends on it.
    if (attributeElement != nullptr) {
        attributeElement->setSequenceNumber((long)sequence);
        attributeElement->setLevelNumber((long)levelNumber);
    }
}

void zorTripletParser::directByteOffsetTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x2D, 6, "direct Byte Offset Triplet");
    uint32_t offset = readInt();
    trace("Direct Byte Offset Triplet ");
    if (offset == kOutsideDocument) {
        trace("Offset of the indexed object in bytes: 0x%02x ( Object is Outside Document )", offset);
        return;
    }
    trace("Offset of the indexed object in bytes: 0x%02x", offset);
    // The outside-document marker has returned by now, so it never reaches the index element as an
    // offset.
    if (indexElement != nullptr)
        indexElement->setObjectByteOffset((long)offset);
}

void zorTripletParser::objectCountTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x5E, 8, "Object Count Triplet");
    trace("Object Count Triplet");
    unsigned char type = readByte();
    trace(type == 0xAF ? "The Type of SubOrdinate Object Type is Page" : "Unknown SubOrdinate Object Type");
    if (readByte() != 0)
        trace("Improper Value: Reserved Byte is not Zero");
    uint32_t count = readInt();
    trace("Number of SubOrdinate Objects Count within this Object: 0x%02x", count);
    // The count is stored whatever the type byte said; an unknown type or a nonzero reserved byte
    // only changes the trace.
    if (indexElement != nullptr)
        indexElement->setSubObjectsCount((long)count);
}

void zorTripletParser::mediumMapPageNumberTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x56, 6, "Medium Map Page Number");
    uint32_t number = readInt();
    trace("Medium Map Page Number Triplet");
    // The upper bound is the largest signed 32-bit number. Zero and values from 0x80000000 up are
    // traced as invalid, and neither case stores or throws anything.
    if (number >= 1 && number <= 2147483647u)
        trace("Sequence Number of The Indexed Page: 0x%02x", number);
    else
        trace("Invalid Sequence Number: 0x%02x", number);
}

void zorTripletParser::objectByteExtentTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x57, 6, "ObjectByteExtent");
    uint32_t extent = readInt();
    trace("Object Byte Extent Triplet");
    trace("Byte Extent of Indexed Object: 0x%02x", extent);
}

void zorTripletParser::objectStructuredFieldOffsetTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x58, 6, "Object Structured Field Offset");
    uint32_t offset = readInt();
    trace("Object Structured Field Offset Triplet");
    if (offset == kOutsideDocument)
        trace("Offset, in structured fields, to the indexed object: 0x%02x (Object Is Outside Document) ", offset);
    else
        trace("Offset, in structured fields, to the indexed object: 0x%02x", offset);
}

void zorTripletParser::objectStructuredFieldExtentTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x59, 6, "Object Structured Field Extent");
    uint32_t extent = readInt();
    trace("Object Structured Field Extent Triplet");
    trace("Extent, in structured fields, to the indexed object: 0x%2x", extent);
}

void zorTripletParser::objectOffsetTriplet()
{
    validateIDAndLength(__FILE__, __LINE__, 0x5A, 8, "Object Offset Triplet");
    trace("Object Offset Triplet");
    // Only 0xA8 and 0xAF are told apart, and the result goes to the trace alone.
    unsigned char type = readByte();
    trace(type == 0xA8 ? "The Object Type is Document" : type == 0xAF ? "The Object Type is Page" : "Unknown Object Type");
    if (readByte() != 0)
        trace("Improper Value: Reserved Byte is not Zero");
    trace("Number of Object that Precede this Object: 0x%02x ", readInt());
}
