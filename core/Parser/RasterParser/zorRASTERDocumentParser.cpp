#include "zorRASTERDocumentParser.h"

zorRASTERDocumentParser::zorRASTERDocumentParser()
{
}

zorRASTERDocumentParser::~zorRASTERDocumentParser()
{
}

void* zorRASTERDocumentParser::open()
{
    return nullptr;
}

int zorRASTERDocumentParser::getType()
{
    return 33;
}
