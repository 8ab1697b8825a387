// zorFormDefParser: the parser of form definitions (Begin Form Map to End
// Form Map). Every medium map read joins the resource pool with the form
// definition as its parent; the first one of a form definition becomes the
// active medium map of the AFP parser, or else of the mixed-mode parser.
//
// It also keeps the medium description of the form definition's document
// environment group and its page offset, which size and place the pages
// that no medium map sizes.
#ifndef ZORFORMDEFPARSER_H
#define ZORFORMDEFPARSER_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zorResParser.h"

class zorMediumMap;
class zorMediumModifications;
class zorStream;

class zorFormDefParser : public zorResParser {
public:
    // A medium offset or size of 0x8000 is "not set".
    enum { NOT_SET = 0x8000 };

    zorFormDefParser();
    ~zorFormDefParser() override;

    // A new zorFORMDEF, or null when it was not found or could not be read.
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;
    // The same from a caller's stream, named after the stream.
    zorRes* parse(zorStream* stream, ResLocation location, const char* physical);
    // A form map whose Begin Form Map was just read from input; what ends
    // the reading passes to the caller.
    void parse(zorStructuredField* bfm, zorIOStream* input);
    bool isSFTypeMatching(unsigned int id) override { return id == 0xA8CD; }
    void initialize();

    void setPageOffset(int x, int y) { offsetX = x; offsetY = y; }
    void getPageOffset(int& x, int& y) const { x = offsetX; y = offsetY; }
    // Medium Descriptor of the document environment group of the last form
    // definition: unit bases (0 ten inches, 1 ten centimetres, 255 none),
    // units per unit base (14400: 1440 per inch), extents, flags.
    void setXmBase(unsigned char b) { xmBase = b; }
    unsigned char getXmBase() const { return xmBase; }
    void setYmBase(unsigned char b) { ymBase = b; }
    unsigned char getYmBase() const { return ymBase; }
    void setXmUnits(short units) { xmUnits = units; }
    short getXmUnits() const { return xmUnits; }
    void setYmUnits(short units) { ymUnits = units; }
    short getYmUnits() const { return ymUnits; }
    void setXmSize(unsigned short size) { xmSize = size; }
    unsigned short getXmSize() const { return xmSize; }
    void setYmSize(unsigned short size) { ymSize = size; }
    unsigned short getYmSize() const { return ymSize; }
    void setMDDFlags(unsigned char flags) { mddFlags = flags; }
    unsigned char getMDDFlags() const { return mddFlags; }

private:
    // The form map from the current field (a Begin Form Map); fields come
    // from input.
    void parseFormMap(zorIOStream* input);
    void documentEnvironmentGroup(zorIOStream* input);
    void mediumMap(zorIOStream* input);
    // Reads fields up to endId, handing each to read(id); a field cut short
    // is lost alone.
    template <class Read> void readUntil(zorIOStream* input, unsigned int endId, Read read);
    void mediumDescriptor();
    void pagePositionFormat1();
    void pagePositionFormat2();
    void mapMediumOverlay();
    void mapSuppression();
    void mediumCopyCount();
    void mediumModificationControl();
    void pageModificationControl();
    void mapPageOverlay();
    void obsoleteField(const char* shortName, const char* longName);
    // The medium map just finished joins the pool.
    void finishMediumMap();
    void forgetParent();

    zorMediumModifications* currentModification; // handed to the medium map
    zorMediumMap* currentMediumMap;               // handed to the pool
    bool firstMediumMap;
    int pagePositionX;
    int pagePositionY;
    int offsetX;
    int offsetY;
    unsigned char xmBase;
    unsigned char ymBase;
    short xmUnits;
    short ymUnits;
    unsigned short xmSize;
    unsigned short ymSize;
    unsigned char mddFlags;
    // Overlays mapped in the document environment group, before any medium
    // map: every medium map of the form definition gets them.
    std::vector<std::pair<int, std::string>> groupOverlays;
    // The medium maps pooled by the parse under way.
    std::vector<zorMediumMap*> mapsRead;
};

#endif
