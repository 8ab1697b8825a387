#ifndef ZORIMGTESTSUPPORT_H
#define ZORIMGTESTSUPPORT_H

// Helpers of the image library's tests: its exceptions, a logger that keeps
// what it is given, the test images.

#include <string>
#include <vector>

#include "zorImgException.h"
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

inline std::string imgDataPath(const std::string& name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/images/" + name;
}

#endif
