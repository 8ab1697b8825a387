#include "zorPDFDocumentParser.h"

#include <memory>

#include <poppler/goo/GooString.h>
#include <poppler/PDFDoc.h>

#include "zorSplashOutputDev.h"

zorPDFDocumentParser::zorPDFDocumentParser()
{
}

zorPDFDocumentParser::~zorPDFDocumentParser()
{
}

void* zorPDFDocumentParser::open()
{
    return nullptr;
}

int zorPDFDocumentParser::getType()
{
    return 31;
}

bool zorPDFDocumentParser::checkAndAbortProcessingPage(void*)
{
    return false;
}

PDFDoc* zorPDFDocumentParser::openEngineDocument(const char* path)
{
    if (path == nullptr)
        return nullptr;
    xpdf_initialize();
    std::unique_ptr<PDFDoc> document(new PDFDoc(std::make_unique<GooString>(path)));
    return document->isOk() ? document.release() : nullptr;
}

void zorPDFDocumentParser::closeEngineDocument(PDFDoc* document) { delete document; }

int zorPDFDocumentParser::getEnginePageCount(PDFDoc* document) { return document != nullptr ? document->getNumPages() : 0; }
