// zorPDFDocumentParser: the document parser of PDF input.
#ifndef ZORPDFDOCUMENTPARSER_H
#define ZORPDFDOCUMENTPARSER_H

#include "zorDocumentParser.h"

class PDFDoc;

class zorPDFDocumentParser : public zorDocumentParser {
public:
    zorPDFDocumentParser();
    ~zorPDFDocumentParser() override;

    void* open() override;
    int getType() override;

    // The PDF engine asks between drawing operations whether to stop the
    // page; a page is always drawn to its end.
    static bool checkAndAbortProcessingPage(void* data);

    // The PDF engine's document of a file (the caller's, closed with
    // closeEngineDocument); null when the file does not open as PDF.
    static PDFDoc* openEngineDocument(const char* path);
    static void closeEngineDocument(PDFDoc* document);
    static int getEnginePageCount(PDFDoc* document);
};

#endif
