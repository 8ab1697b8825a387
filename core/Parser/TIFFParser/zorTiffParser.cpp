#include "zorTiffParser.h"

zorTiffParser::zorTiffParser()
{
}

zorTiffParser::~zorTiffParser()
{
}

void* zorTiffParser::open()
{
    return nullptr;
}

int zorTiffParser::getType()
{
    return 26;
}
