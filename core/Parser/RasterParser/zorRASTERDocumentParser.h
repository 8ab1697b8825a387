// zorRASTERDocumentParser: the document parser of raster image input (TIFF,
// JPEG, GIF, BMP, PCX, PNG). The image library reads the input; this parser
// groups its image pages into documents by the file creation mode: one
// document per call holding the next page (immediate page write), all pages
// in one document, one document per page, or documents cut by the script.
#ifndef ZORRASTERDOCUMENTPARSER_H
#define ZORRASTERDOCUMENTPARSER_H

#include "zorDocumentParser.h"

class zorDocument;
class zorImgProcessor;
class zorPage;
class zorRASTERPageParser;
class zorRasterPage;

class zorRASTERDocumentParser : public zorDocumentParser {
public:
    zorRASTERDocumentParser();
    ~zorRASTERDocumentParser() override;

    // The next document (the caller's), or null once the input has ended,
    // a limit was reached or an error ended it. An image the library cannot
    // read ends in E013 with the library's message.
    zorDocument* parseFirst(zorVelmora* kernel) override;
    zorDocument* parseNext(zorVelmora* kernel) override;
    void* open() override;
    int getType() override;

    // The image processor over the input and the page parser; the input's
    // page count becomes the parser's.
    void initialize();
    // Frees the document in the making, the processor, the page parser and
    // a buffer this parser filled from a caller's stream.
    void finalize();

    void setImageProcessor(zorImgProcessor* processor) { imageProcessor = processor; }
    zorImgProcessor* getImageProcessor() const { return imageProcessor; }

    zorDocument* parse();
    void parseAsOneDocument();
    void parseSinglePageDocument();
    void parseSFDocument();
    // The page of the index within the user's page limits; null for a page
    // before StartingPage.
    zorPage* parsePage(long index, zorDocument* document);
    // The script's decision on the page: 0 go on, 2 the page starts the
    // next document (or was dropped and the document ends), 4 the document
    // ends with the page, -1 no page.
    int addSFPage(zorDocument* document, zorRasterPage* page);

private:
    zorDocument* newDocument();
    // True while documents are read only to be dropped (StartingDocument).
    bool isSkippedDocument() const;
    void writeAtOnce(zorDocument* document, zorPage* page);

    bool initialised;
    bool moreDocuments;
    zorImgProcessor* imageProcessor; // owned
    zorRASTERPageParser* pageParser; // owned
    zorDocument* currentDocument;
    zorPage* heldPage; // owned until it joins a document
    long pageIndex;
    long documentCount;
    bool ownsParseBuffer;
};

#endif
