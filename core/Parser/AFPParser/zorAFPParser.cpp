#include "zorAFPParser.h"
#include "zorGlobalDSPool.h"

zorAFPParser::zorAFPParser()
{
}

zorAFPParser::~zorAFPParser()
{
    // The triplet decoder is shared by all AFP parsers and goes with any of
    // them; the next parser that needs it gets a fresh one.
    if (zorGlobalDSPool::hasSingleton())
        zorGlobalDSPool::getSingleton()->deleteInstance(zorGlobalDSPool::DS_TRIPLETPARSER);
}

void* zorAFPParser::open()
{
    return nullptr;
}

int zorAFPParser::getType()
{
    return 5;
}
