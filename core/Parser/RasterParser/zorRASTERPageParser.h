// zorRASTERPageParser: builds one page of raster input from one image page
// of the document's image processor: one image object for the page, or one
// per tile of a tiled TIFF page, holding the page's encoded data where an
// output can take it as it is and a decoded bitmap otherwise.
#ifndef ZORRASTERPAGEPARSER_H
#define ZORRASTERPAGEPARSER_H

#include "zorParser.h"

class zorDocument;
class zorImgProcessor;
class zorRasterPage;
class zorSFMethodsFactory;
struct _zorImgInfo;
struct _zorRGBQuad;

class zorRASTERPageParser : public zorParser {
public:
    zorRASTERPageParser();
    ~zorRASTERPageParser() override;

    void* open() override;
    int getType() override;

    // The document whose image processor the pages are read from (not
    // owned).
    void setDocumentReference(zorDocument* document) { documentReference = document; }
    zorDocument* getDocumentReference() const { return documentReference; }
    void setSFMethodsFactory(zorSFMethodsFactory* factory) { sfMethodsFactory = factory; }
    zorSFMethodsFactory* getSFMethodsFactory() const { return sfMethodsFactory; }

    // The page of the index (counted from 1), a new page for the caller;
    // null for a negative index or without a document or image processor.
    // Information I001 once the image has no such page. An image the
    // library cannot read throws its exception; the page is freed.
    zorRasterPage* parse(long pageIndex, unsigned int spoolType, const char* fileName, bool announce);
    // Whether the page's encoded data is taken as it is stored.
    bool isProcessable(_zorImgInfo* info);
    // One image object of the data (copied) on the page; tile is -1 for a
    // page that is not tiled. Nothing without data, page, description or
    // processor.
    void addImageToPage(unsigned char* data, unsigned long length, _zorRGBQuad* colorTable, int colorCount,
                        _zorImgInfo* info, zorRasterPage* page, long pageIndex, zorImgProcessor* processor,
                        int tile);

private:
    void logPageInfo(_zorImgInfo* info, long pageIndex);

    zorDocument* documentReference;        // not owned
    zorSFMethodsFactory* sfMethodsFactory; // not owned
};

#endif
