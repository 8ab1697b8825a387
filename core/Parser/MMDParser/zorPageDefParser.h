// zorPageDefParser: the parser of page definitions (Begin Page Map to End
// Page Map). It builds the AFP writer library's page-definition model: data
// maps with their line descriptors, fixed text and active environment
// groups, and the conditional processing controls. Values are stored as
// read; the mixed-mode formatter gives them their meaning.
//
// A page definition comes from the resource folders (PageDefPath, then
// ResPath), from a caller's stream, from an inline resource group, or from
// inside mixed-mode data; the first three return a zorResPageDef that owns
// the definition.
#ifndef ZORPAGEDEFPARSER_H
#define ZORPAGEDEFPARSER_H

#include "zorResParser.h"

class zorAFPAEGParser;
class zorAFPTripletParser;
class zorStream;

namespace zor {
namespace afp {
class ResPageDefinition;
class DataMap;
class StructuredField;
}
}

class zorPageDefParser : public zorResParser {
public:
    zorPageDefParser();
    ~zorPageDefParser() override;

    // A new zorResPageDef, or null when the definition was not found or
    // could not be read (E058 for a missing one; the run goes on).
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;
    // The same from a caller's stream, named after the stream.
    zorRes* parse(zorStream* stream, ResLocation location, const char* physical);
    // A page definition whose Begin Page Map was just read from input;
    // the definition stays with the parser (getCurrentPageDefinition).
    void parse(zorStructuredField* bpm, zorIOStream* input);
    bool isSFTypeMatching(unsigned int id) override { return id == 0xA8CB; }

    void initialize();
    // The definition built by the last mixed-mode entry (the caller's to
    // take); null after a resource entry, whose resource owns its own.
    zor::afp::ResPageDefinition* getCurrentPageDefinition() const { return pageDefinition; }

    // Attaches the triplets left in field to target, up to the first one
    // the triplet reader does not convert.
    void parseTriplets(zorStructuredField* field, zor::afp::StructuredField* target);

private:
    // The page-definition loop from the current field (a Begin Page Map);
    // fields come from input, or the shared stream when it is null.
    void parsePageDefinition(zorIOStream* input);
    void parseDataMap(zorIOStream* input);
    void processBeginPageMap();
    void processEndPageMap();
    void processBeginDataMap();
    void processEndDataMap();
    void processBeginDataMapTransmissionSubcase();
    void processEndDataMapTransmissionSubcase();
    void processDataMapTransmissionSubcaseDescriptor();
    void processLineDescriptorCount();
    void processLineDescriptor();
    void processFixedDataSize();
    void processFixedDataText();
    void parseActiveEnvironmentGroup();
    void processConditionalProcessControl();
    // The name of the current field, its trace line.
    std::string fieldName(const char* shortName, const char* longName);
    // Runs a field's handler; a field cut short is lost alone.
    template <class F> void handle(F handler);

    zorAFPAEGParser* aegParser;         // owned, made on first use
    zorAFPTripletParser* tripletParser; // owned, made on first use
    zor::afp::ResPageDefinition* pageDefinition; // not owned once handed on
    zor::afp::DataMap* dataMap;                  // owned until its End Data Map
    unsigned int lndCounter;
};

#endif
