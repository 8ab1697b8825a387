#include "zorDataParser.h"
#include "zorGlobalDSPool.h"

zorDataParser::zorDataParser()
{
}

zorDataParser::~zorDataParser()
{
    // Line data resolves its resources per input; the pool goes with the parser.
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
            pool->deleteInstance(zorGlobalDSPool::DS_GLOBALRES);
    }
}

void* zorDataParser::open()
{
    return nullptr;
}

int zorDataParser::getType()
{
    return 28;
}
