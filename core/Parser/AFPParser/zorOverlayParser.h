// zorOverlayParser: reads one overlay (BMO..EMO) into a zorResOverlay, whose
// content container holds the overlay's objects and the page segments and
// objects it includes. The overlay comes from the resource library (process
// level), an inline resource group, or directly from the document
// (parse(field)).
#ifndef ZOROVERLAYPARSER_H
#define ZOROVERLAYPARSER_H

#include "zorResParser.h"

class zorResOverlay;
class zorImageObject;
struct textCondition;

class zorOverlayParser : public zorResParser {
public:
    zorOverlayParser();
    ~zorOverlayParser() override;

    int getLevelToShift() override { return levelToShift; }
    void setLevelToShift(int l) { levelToShift = l; }
    bool isSFTypeMatching(unsigned int id) override;

    // The named overlay: at process level from its library file, at spool
    // level from the shared stream's current position. Null when it cannot
    // be found or read; the shared stream is as it was.
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;
    // The overlay that begins with bmo (already read) at spool level, or
    // null when the field is no BMO or the overlay cannot be read; the
    // overlay is the caller's.
    zorResOverlay* parse(zorStructuredField* bmo);

    void initialize();
    void parseOverlay();
    void beginOverlay();
    void endOverlay();
    void includePageSegment();
    void includeObject(ResLocation location);
    void addImageList(zorLinkedList<zorImageObject>* list, zorResOverlay* target);
    void beginGraphicObject();

private:
    void trace(const char* edge, const char* routine);

    textCondition* conditions; // owned from the overlay's BAG to its EMO
    int levelToShift;
    zorResOverlay* overlay; // handed to the caller
};

#endif
