#include "zorPDFDocumentParser.h"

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
