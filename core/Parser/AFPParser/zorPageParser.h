// zorPageParser: reads one AFP page, from its Begin Page to its End Page,
// into a new zorPtocaPage: the page's name, offset and page group, its
// environment group (fonts, size, resolution, initial text conditions), its
// objects in field order, the overlays, segments and objects it includes
// (bound to the pool's resources at the page's end), its Tag Logical
// Elements (into the global AFP index) and the No Operation fields before
// and inside it.
#ifndef ZORPAGEPARSER_H
#define ZORPAGEPARSER_H

#include "zorAFPParser.h"
#include "zorResParser.h"

class zorPtocaPage;
class zorPtocaMedia;
class zorSFMethodsFactory;
class zorModcaParser;
class zorImageObject;
struct textCondition;

class zorPageParser : public zorAFPParser {
public:
    zorPageParser();
    ~zorPageParser() override;

    int getType() override;
    int getLevelToShift() override { return (int)level; }
    void* open() override { return nullptr; }
    // Keeps a NOP met inside or before the page in the global NOP list; the
    // list goes to the next page.
    void noOperation(_NoOperationData** out) override;

    // Reads the page that begins with bpg (already read) up to its EPG; the
    // page is the caller's.
    zorPtocaPage* readPage(zorStructuredField* bpg);
    void setPageCount(int n) { pageCount = n; }
    int getPageCount() const { return pageCount; }
    void setSFMethodsFactory(zorSFMethodsFactory* f) { sfMethodsFactory = f; }
    zorSFMethodsFactory* getSFMethodsFactory() const { return sfMethodsFactory; }

    void initialize();
    void beginPage();
    void endPage();
    void includePageOverlay();
    void includePageSegment();
    void includeObject(zorPtocaMedia* media, zorResParser::ResLocation location);
    void addImageList(zorLinkedList<zorImageObject>* list);
    void parseGraphicsObject();
    void parseTagLogicalElement();

private:
    zorModcaParser* documentParser();
    // One field of the page; false after EPG.
    bool dispatch(unsigned int id, bool afpOutput, bool& scriptCalled);
    void environmentGroup(bool& scriptCalled);

    textCondition* conditions; // owned while the page is read
    int pageCount;
    long looseTextFields = 0; // PTX fields of the page outside BPT ... EPT
    zorPtocaPage* currentPage;
    zorSFMethodsFactory* sfMethodsFactory; // not owned
};

#endif
