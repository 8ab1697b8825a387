/*
 * Borrows the pool's log; the destructor drops the pointer without deleting it.
 */
#include "zorParser.h"
#include "zorGlobalDSPool.h"

zorIOStream* zorParser::pmIOStream = nullptr;

zorParser::zorParser()
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorParser::~zorParser()
{
    pmLogStream = nullptr;
}
