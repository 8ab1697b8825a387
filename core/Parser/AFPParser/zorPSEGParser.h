// zorPSEGParser: reads one page segment (BPS..EPS) into a zorResPSEG, from
// the resource library (process level) or an inline resource group. Its
// objects are the images and graphics of the segment; text, bar codes,
// object containers and includes have no place in a segment and are
// reported and skipped.
#ifndef ZORPSEGPARSER_H
#define ZORPSEGPARSER_H

#include "zorResParser.h"

class zorResPSEG;
class zorImageObject;

class zorPSEGParser : public zorResParser {
public:
    zorPSEGParser();
    ~zorPSEGParser() override;

    bool isSFTypeMatching(unsigned int id) override;
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;

    void initialize();
    void parsePSEG();
    void beginPageSegment();
    void endPageSegment();
    void addImageList(zorLinkedList<zorImageObject>* list);
    void beginGraphicObject();

private:
    zorResPSEG* segment; // handed to the caller
};

#endif
