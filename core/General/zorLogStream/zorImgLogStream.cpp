/*
 * Routes image library messages into the log held by the registry; the level is taken once at
 * construction, but the log is looked up again for each message.
 */
#include "zorImgLogStream.h"

#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace {
ZORIMG_LOGLEVEL levelOfMask(uint32_t mask)
{
    if (mask & ZOR_LOG_INFO)
        return 1;
    if (mask & ZOR_LOG_WARN)
        return 2;
    if (mask & ZOR_LOG_DEBUG)
        return 3;
    return 0;
}
} // namespace

zorImgLogStream::zorImgLogStream()
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    // A log with WARN and DEBUG but not INFO gives level 2.
    setLogLevel(log != nullptr ? levelOfMask(log->logLevel) : 0);
}

zorImgLogStream::zorImgLogStream(ZORIMG_LOGLEVEL level)
    : zorImgLogger(level)
{
}

zorImgLogStream::~zorImgLogStream()
{
}

void zorImgLogStream::writeMsg(char* message)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    if (log != nullptr && message != nullptr)
        log->log("%s", message);
}
