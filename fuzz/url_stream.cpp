// The URL input stream over transfers whose answers come from the input:
// header-only results and lengths, then per transfer a result code, an HTTP
// status, a Content-Range start (the asked offset or another), a body cut
// into chunks; the reads between them (bytes, bulk reads, moves, reopening)
// come from the input too. Read failures (E073), the end (I001) and the
// missing-address refusal are the expected answers.
#include "URLStream.h"
#include "svrGlobals.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zorException.h"

namespace {
class FuzzedTransfer : public URLTransfer {
public:
    explicit FuzzedTransfer(FuzzedDataProvider& input) : input(input) {}
    bool begin(const char*, URLStream* s) override
    {
        stream = s;
        return input.ConsumeIntegralInRange<int>(0, 15) != 0;
    }
    void end() override {}
    int head(URLAnswer& answer) override
    {
        answer.status = pickStatus();
        answer.length = input.ConsumeIntegralInRange<int64_t>(-1, 70000);
        return input.ConsumeIntegralInRange<int>(0, 7) == 0 ? 28 : 0;
    }
    int get(int64_t offset, URLAnswer& answer) override
    {
        answer.status = pickStatus();
        int64_t first = input.ConsumeBool() ? offset : input.ConsumeIntegralInRange<int64_t>(0, 70000);
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: answer.contentRange = "bytes " + std::to_string(first) + "-"; break;
        case 1: answer.contentRange = input.ConsumeRandomLengthString(24); break;
        default: break;
        }
        int chunks = input.ConsumeIntegralInRange<int>(0, 6);
        for (int i = 0; i < chunks; i++) {
            std::string body = input.ConsumeRandomLengthString(20000);
            unsigned long n = body.size();
            if (URLStream::dataChunk(body.data(), 1, n, input.ConsumeIntegralInRange<int>(0, 31) ? stream : nullptr) !=
                n)
                return STOPPED_BY_SINK;
        }
        int rc = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? input.ConsumeIntegralInRange<int>(1, 99) : 0;
        if (rc != 0)
            answer.reason = "transfer failed";
        return rc;
    }

private:
    long pickStatus()
    {
        static const long statuses[] = {200, 206, 206, 0, 404, 416, 301, 500};
        return input.ConsumeBool() ? statuses[input.ConsumeIntegralInRange<int>(0, 7)]
                                   : input.ConsumeIntegralInRange<long>(-1, 999);
    }
    FuzzedDataProvider& input;
    URLStream* stream = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        // Log lines are formed at debug level (that code runs) and dropped.
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
        root.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        return true;
    }();
    (void)quiet;
    FuzzedDataProvider input(data, size);
    const char* address = input.ConsumeIntegralInRange<int>(0, 15) ? "http://127.0.0.1/a.afp" : nullptr;
    URLStream stream(address, std::unique_ptr<URLTransfer>(new FuzzedTransfer(input)));
    stream.setName(const_cast<char*>("a.afp"));
    std::vector<unsigned char> buffer(40000);
    for (int step = 0; step < 48 && input.remaining_bytes() > 0; step++) {
        try {
            switch (input.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: stream.open(); break;
            case 1: stream.getByte(); break;
            case 2: stream.readBytes(buffer.data(), input.ConsumeIntegralInRange<long>(-1, 40000)); break;
            case 3: stream.setOffset(input.ConsumeIntegralInRange<long>(-100, 70000)); break;
            case 4: stream.setIf5A(); break;
            case 5: stream.close(); break;
            default: stream.read(); break;
            }
        } catch (zorException* e) {
            delete e;
        }
    }
    return 0;
}
