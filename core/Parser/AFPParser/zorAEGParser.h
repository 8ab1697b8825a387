// zorAEGParser: reads the active environment group of a page or overlay
// (BAG..EAG) into the content container of that page or overlay: the font
// mappings (MCF formats 1 and 2, data-object fonts of MDR), the unit base,
// resolution and size (PGD) and the initial text conditions of a PTD
// format 2. The other fields of the group are checked and logged only.
#ifndef ZORAEGPARSER_H
#define ZORAEGPARSER_H

#include "zorAFPParser.h"

class zorMedia;
struct textCondition;

class zorAEGParser : public zorAFPParser {
public:
    zorAEGParser();
    ~zorAEGParser() override;

    int getLevelToShift() override { return 2; }
    int getType() override { return 8; }
    void* open() override { return nullptr; }

    // Reads the group that begins with bag (already read) up to its EAG.
    void parse(zorMedia* media, zorStructuredField* bag);
    // The initial text conditions of the last parse, or null; the caller
    // takes the record over.
    textCondition* getTextCondition() const { return condition; }
    // One MCF format 2 field outside a group (graphics environments).
    void parseMapCodedFont(zorMedia* media, zorStructuredField* mcf);
    void initialize();

private:
    void beginGroup();
    // Deletes the conditions of a group that ends in an exception.
    void dropCondition();
    void mapCodedFontFormat2();
    void mapCodedFontFormat1();
    void pageDescriptor();
    void textDescriptorFormat1();
    void textDescriptorFormat2();
    void initialTextConditions();
    void setTextOrientation(uint16_t iAxis, uint16_t bAxis);
    void mapPageOverlay();
    void mapDataResource();
    void pageSegmentMigration();
    void composedTextControl();
    void objectAreaDescriptor();
    void objectAreaPosition();

    zorMedia* media;           // not owned
    textCondition* condition;  // handed over through getTextCondition
};

#endif
