#include "zorDocumentParser.h"
#include "zorGlobalDSPool.h"

zorDocumentParser::zorDocumentParser()
{
}

zorDocumentParser::~zorDocumentParser()
{
    // The coordinate system and the font mappers live as long as the input
    // that the document parser reads; the next input starts with fresh ones.
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        pool->deleteInstance(zorGlobalDSPool::DS_COORDINATESYSTEM);
        pool->deleteInstance(zorGlobalDSPool::DS_ARRAYFONTMAPPER);
        pool->deleteInstance(zorGlobalDSPool::DS_FILEFONTMAPPER);
    }
}

zorDocument* zorDocumentParser::parseFirst(zorVelmora*)
{
    return nullptr;
}

zorDocument* zorDocumentParser::parseNext(zorVelmora*)
{
    return nullptr;
}
