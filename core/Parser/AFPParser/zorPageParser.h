// zorPageParser: reads one AFP page, from its Begin Page to its End Page,
// into a new zorPtocaPage: the page's name, offset and page group, its Tag
// Logical Elements (into the global AFP index) and the No Operation fields
// before and inside it. The objects of the page are read over here.
#ifndef ZORPAGEPARSER_H
#define ZORPAGEPARSER_H

#include "zorAFPParser.h"

class zorPtocaPage;
class zorSFMethodsFactory;
class zorModcaParser;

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
    void parseTagLogicalElement();

private:
    zorModcaParser* documentParser();

    int pageCount;
    zorPtocaPage* currentPage;
    zorSFMethodsFactory* sfMethodsFactory; // not owned
};

#endif
