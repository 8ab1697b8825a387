// zorZFMVisitor: writes a font-metric record as its ".zfm" file (layout in
// zorToviFontMetric.h). Made for one write: write() opens, writes and closes.
//
// A file is written whole or not at all: the bytes go to a temporary file in
// the same folder, every write is checked, and only a complete file is
// renamed over the ".zfm" name. A failure raises E075 and leaves whatever file
// was there before untouched.
#ifndef ZORZFMVISITOR_H
#define ZORZFMVISITOR_H

#include <cstdio>
#include <string>

class zorToviFontMetric;

class zorZFMVisitor {
public:
    zorZFMVisitor();
    // Drops an unfinished file.
    ~zorZFMVisitor();
    zorZFMVisitor(const zorZFMVisitor&) = delete;
    zorZFMVisitor& operator=(const zorZFMVisitor&) = delete;

    // 0 opened; -1 null name; -2 no path can be formed from the name; -3 the
    // file cannot be created ("Error! Unable to open ZFM file %s: %s").
    int open(const char* name);
    // 0 written; -1 null record; -2 no header; -3 count below 1; -4 no width
    // sets; -5 the file cannot be opened; -6 a 1.0 or 1.1 record without its
    // names. Throws E075 when a write fails.
    int write(zorToviFontMetric* record);
    // 0 closed (the file takes its ".zfm" name); -1 when nothing was open.
    // Throws E075 when the file cannot be completed.
    int close();

    const char* getFullPath() const { return fullPath.empty() ? nullptr : fullPath.c_str(); }

private:
    // Closes and removes the temporary file.
    void discard();
    // Writes n bytes or raises E075 after discarding the file.
    void put(const void* bytes, size_t n);
    [[noreturn]] void fail(int error);

    bool opened;
    FILE* file;
    std::string fullPath;
    std::string tempPath;
};

#endif
