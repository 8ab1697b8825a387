#include "zorAFPDocumentIndexParser.h"

zorAFPDocumentIndexParser::zorAFPDocumentIndexParser()
{
}

zorAFPDocumentIndexParser::~zorAFPDocumentIndexParser()
{
}
