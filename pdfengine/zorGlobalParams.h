// zorGlobalParams: the PDF engine's global parameters as a run of PDF input
// sets them: read from one configuration file in the engine's line format,
// with the names of files and folders in it taken relative to a base
// folder, plus the settings our own stream code reads.
#ifndef ZORGLOBALPARAMS_H
#define ZORGLOBALPARAMS_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>

#include <poppler/GlobalParams.h>
#include <poppler/goo/GooString.h>

// Which filters our own decoders take over from the engine: filterMask bit
// 0 CCITT fax, bit 1 Flate; in force when enabled is not 0.
struct CustomFilterStream {
    int32_t enabled = 0;
    uint16_t filterMask = 0;
};

class zorGlobalParams : public GlobalParams {
public:
    // Reads configFileName as named when it is given and not empty; a file
    // that cannot be opened leaves every setting at its default, without a
    // message. baseDir (the engine's ~/.xpdf/ when null) resolves relative
    // names in the file.
    zorGlobalParams(const char* configFileName, const char* baseDir);
    ~zorGlobalParams();

    CustomFilterStream* getCustomFilterStream() const { return customFilterStream.get(); }
    // Takes the record over.
    void setCustomFilterStream(CustomFilterStream* record) { customFilterStream.reset(record); }
    int getDevTest() const { return devTest; }
    void setDevTest(int on) { devTest = on; }
    // Null until set; a null argument keeps the value.
    const char* getTempPath() const { return tempPath ? tempPath->c_str() : nullptr; }
    void setTempPath(const char* path);
    // A new copy of the base folder (ends with '/'), the caller's.
    GooString* getBaseDir() const { return new GooString(baseDir); }

    // One line of a configuration file (lineNumber for messages).
    void parseLine(const char* line, const GooString* fileName, int lineNumber);
    // Every line of an open file.
    void parseFile(const GooString* fileName, FILE* file);

    // Makes params the engine's global parameters; uninstall deletes them
    // (the engine's pointer deletes as its own class, which would miss
    // what ours adds). current: the installed ones, null when the engine's
    // are not ours.
    static void install(std::unique_ptr<zorGlobalParams> params);
    static void uninstall();
    static zorGlobalParams* current();

    // The font files the configuration registered, name and file, in order.
    const std::vector<std::pair<std::string, std::string>>& getFontFiles() const { return fontFiles; }
    // Why the configuration was given up, empty while it was read whole: a
    // file that includes a file being read (itself, or one that includes
    // it) or includes nested deeper than a few files. Reading stops at the
    // first such include.
    const std::string& getFailure() const { return failure; }

private:
    std::string baseDir;
    std::unique_ptr<CustomFilterStream> customFilterStream;
    int devTest = 0;
    std::unique_ptr<std::string> tempPath;
    std::vector<std::pair<std::string, std::string>> fontFiles;
    // The files being read, the outermost first (device and inode), against
    // include cycles and deep nesting.
    std::vector<std::pair<dev_t, ino_t>> reading;
    std::string failure;
};

// Makes path absolute against the base folder of params: nothing for a
// missing argument, an empty path or one that starts with '/'.
void updatePath(const zorGlobalParams* params, GooString* path);

#endif
