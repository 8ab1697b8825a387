#ifndef ZORIMGTESTSUPPORT_H
#define ZORIMGTESTSUPPORT_H

// Helpers of the image library's tests: its exceptions, a logger that keeps
// what it is given, the test images.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <cstring>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"

// Runs body and returns the zorImgException it threw, or null.
template <class F> zorImgException* imgThrown(F body)
{
    try {
        body();
    } catch (zorImgException* e) {
        return e;
    }
    return nullptr;
}

// The message of e ("" for none); deletes e.
inline std::string imgMessageOf(zorImgException* e)
{
    std::string text = e != nullptr && e->getExcMsg() != nullptr ? e->getExcMsg() : "";
    delete e;
    return text;
}

// A logger that keeps every text, installed as the library's logger for its
// lifetime.
class imgCaptureLogger : public zorImgLogger {
public:
    explicit imgCaptureLogger(ZORIMG_LOGLEVEL level) : zorImgLogger(level) { setLibraryLogger(this); }
    ~imgCaptureLogger() { setLibraryLogger(nullptr); }
    void writeMsg(char* message) override { lines.push_back(message); }
    std::string all() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }
    std::vector<std::string> lines;
};

// What a command prints on its standard output (and, with errors, its
// standard error).
inline std::string imgRun(const std::string& command, bool errors = false)
{
    std::string out;
    FILE* pipe = popen((errors ? command + " 2>&1" : command).c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

inline std::string imgDataPath(const std::string& name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/images/" + name;
}

// A bare bitmap block: the 40-byte header (height as given, resolution in
// pixels per metre), the colour table entries (blue, green, red, reserved)
// and the rows, each already padded to whole bytes.
inline std::vector<unsigned char> imgDIBBlock(int32_t width, int32_t height, int bpp,
                                              const std::vector<unsigned char>& table,
                                              const std::vector<unsigned char>& rows, int32_t pelsPerMeter = 11811)
{
    std::vector<unsigned char> b;
    auto put = [&b](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(static_cast<uint32_t>(bpp), 2);
    put(0, 4);
    put(static_cast<uint32_t>(rows.size()), 4);
    put(static_cast<uint32_t>(pelsPerMeter), 4);
    put(static_cast<uint32_t>(pelsPerMeter), 4);
    put(0, 4);
    put(0, 4);
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A new bitmap record owning a copy of block.
inline _zorImgDIB* imgDIB(const std::vector<unsigned char>& block)
{
    unsigned char* copy = new unsigned char[block.size()];
    std::memcpy(copy, block.data(), block.size());
    return zorImgDIBUtils::copyDIB(nullptr, copy);
}

// A copy of what a memory stream holds.
inline std::vector<unsigned char> imgStreamData(zorImgIOStream& stream)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    stream.getData(&data, &length, false);
    std::vector<unsigned char> bytes(data, data + (data != nullptr ? length : 0));
    delete[] data;
    return bytes;
}

// Two-entry tables of a 1-bit bitmap.
inline std::vector<unsigned char> imgWhiteFirst()
{
    return {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
}
inline std::vector<unsigned char> imgBlackFirst()
{
    return {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
}

// 256 grey entries, entry i = i.
inline std::vector<unsigned char> imgGrayTable()
{
    std::vector<unsigned char> t;
    for (int i = 0; i < 256; ++i)
        t.insert(t.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i), static_cast<unsigned char>(i), 0});
    return t;
}

#endif
