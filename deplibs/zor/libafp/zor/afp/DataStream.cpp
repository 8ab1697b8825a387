/*
 * Passes open, close and write on to the owned core stream and answers -1 when there is none, so a
 * default-built object can be called without a stream.
 */
#include "DataStream.h"

#include "Logger.h"
#include "zorStream.h"

namespace zor {

DataStream::~DataStream() { delete coreStream; }

int DataStream::open()
{
    _ao_logDebugInfo("zor::DataStream::open");
    if (coreStream == nullptr) {
        _ao_logDebugInfo("\tStream=(null)");
        return -1;
    }
    coreStream->open();
    _ao_logDebugInfo("\tStream = open");
    return 0;
}

int DataStream::close()
{
    if (coreStream != nullptr)
        coreStream->close();
    _ao_logDebugInfo("zor::DataStream::close \t  Stream =  closed");
    return coreStream != nullptr ? 0 : -1;
}

int DataStream::write(const char* bytes, int length)
{
    if (coreStream == nullptr || bytes == nullptr || length <= 0) {
        _ao_logDebugInfo("zor::DataStream::write");
        _ao_logDebugInfo("\tStream or Buffer = (null)");
        return -1;
    }
    // The const is cast away to fit the core stream's parameter type; length is above 0 here, so
    // the conversion cannot wrap.
    coreStream->write(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes)), (unsigned long)length);
    return 0;
}

} // namespace zor
