#include "zorModcaParser.h"
#include "zorGlobalDSPool.h"

zorModcaParser::zorModcaParser()
{
}

zorModcaParser::~zorModcaParser()
{
    if (!zorGlobalDSPool::hasSingleton())
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The AFP index, the NOP store, the page offset and the AFP parsers belong
    // to one input; never this parser's own kind, nor the document index
    // parser, which the kernel deletes itself.
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX))
        pool->deleteInstance(zorGlobalDSPool::DS_GLOBALAFPINDEX);
    static const zorGlobalDSPool::zorDSType kinds[] = {
        zorGlobalDSPool::DS_GLOBALNOP,
        zorGlobalDSPool::DS_PAGEOFFSET,
        zorGlobalDSPool::DS_AEGPARSER,
        zorGlobalDSPool::DS_CHARSETPARSER,
        zorGlobalDSPool::DS_CODEPAGEPARSER,
        zorGlobalDSPool::DS_CODEDFONTPARSER,
        zorGlobalDSPool::DS_FORMDEFPARSER,
        zorGlobalDSPool::DS_IMIMAGEPARSER,
        zorGlobalDSPool::DS_IOCAPARSER,
        zorGlobalDSPool::DS_GOCAPARSER,
        zorGlobalDSPool::DS_OBJECTCONTAINERPARSER,
        zorGlobalDSPool::DS_OVERLAYPARSER,
        zorGlobalDSPool::DS_PSEGPARSER,
        zorGlobalDSPool::DS_PAGEPARSER,
        zorGlobalDSPool::DS_PRESENTATIONTEXTPARSER,
        zorGlobalDSPool::DS_RESGROUPPARSER,
    };
    for (zorGlobalDSPool::zorDSType kind : kinds)
        pool->deleteInstance(kind);
}

void* zorModcaParser::open()
{
    return nullptr;
}

int zorModcaParser::getType()
{
    return 25;
}
