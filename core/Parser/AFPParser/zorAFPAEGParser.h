// zorAFPAEGParser: reads the active environment group of a page-definition
// data map (BAG..EAG) into a group of the AFP writer library, so that the
// line-data formatters can look its fonts and page size up and the group can
// be kept. Begin and end fields, Map Coded Font format 1, Page Descriptor and
// Presentation Text Descriptor format 1 reach the group; Map Page Overlay and
// Composed Text Control are read and dropped; other fields are reported as
// unknown and skipped.
#ifndef ZORAFPAEGPARSER_H
#define ZORAFPAEGPARSER_H

#include "zorAFPParser.h"

class zorAFPTripletParser;

namespace zor {
template <class T> class DLinkedList;
namespace afp {
class ActiveEnvironmentGroup;
class StructuredField;
class Triplet;
}
}

class zorAFPAEGParser : public zorAFPParser {
public:
    zorAFPAEGParser();
    ~zorAFPAEGParser() override;

    int getLevelToShift() override { return 2; }
    int getType() override { return 8; }
    void* open() override { return nullptr; }

    // Reads from bag (the field just read) up to its EAG and returns the new
    // group, which the caller owns. Null when either argument is null, and
    // when the input ends before the EAG. A field whose data ends early
    // loses only what was not read of it.
    zor::afp::ActiveEnvironmentGroup* parse(zorStructuredField* bag, zorAFPTripletParser* tripletParser);
    // Converts the triplets left in field and adds them to target.
    void parseTriplets(zorStructuredField* field, zor::afp::StructuredField* target);
    // The triplets of the repeating groups of the current field (two-byte
    // group lengths), in a list that does not own them; null when none was
    // converted or there is no triplet parser.
    zor::DLinkedList<zor::afp::Triplet>* parseAndGetRepeatingGroupTriplets();
    void initialize();

private:
    // A begin or end field's name and trace line, in a new plain field.
    zor::afp::StructuredField* namedField(const char* shortName, const char* longName);
    void beginGroup();
    void mapCodedFontFormat1();
    void pageDescriptor();
    void textDescriptorFormat1();
    void composedTextControl();
    void mapPageOverlay();

    zorAFPTripletParser* triplets;        // not owned
    zor::afp::ActiveEnvironmentGroup* group; // handed to the caller by parse
};

#endif
