// zor::DataStream: the output byte stream of the AFP writer, a wrapper that
// owns one core stream (a file or a growing memory buffer).
#ifndef ZOR_DATASTREAM_H
#define ZOR_DATASTREAM_H

#include "Writable.h"

class zorStream;

namespace zor {

class DataStream : public Object {
public:
    DataStream() = default;
    // Wraps and owns the stream.
    explicit DataStream(zorStream* stream) : coreStream(stream) {}
    ~DataStream() override;

    // -1 without a core stream; otherwise 0.
    int open();
    int close();
    // Passes the bytes on and returns 0; -1 without a core stream, without
    // bytes or for a length below 1. A failing core stream throws its
    // exception (zorException*), which the writers pass on.
    int write(const char* bytes, int length);
    int write(const unsigned char* bytes, int length) { return write(reinterpret_cast<const char*>(bytes), length); }
    zorStream* getStream() const { return coreStream; }

private:
    zorStream* coreStream = nullptr;
};

} // namespace zor

#endif
