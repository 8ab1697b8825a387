// zorZFMParser: reads a font-metric record back from its ".zfm" file in the
// ZFMFontPath folder (layout in zorToviFontMetric.h).
#ifndef ZORZFMPARSER_H
#define ZORZFMPARSER_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "zorParser.h"

class zorToviFontMetric;

class zorZFMParser : public zorParser {
public:
    zorZFMParser();
    // Closes a file left open.
    ~zorZFMParser() override;
    zorZFMParser(const zorZFMParser&) = delete;
    zorZFMParser& operator=(const zorZFMParser&) = delete;

    // Nothing to open without a name.
    void* open() override { return nullptr; }
    int getType() override { return 3; }
    // Opens the file of a character set for reading: 0 when open; -1 null
    // name; -2 no file name can be made of it; -3 no such file (also under
    // the name with its second character swapped between '0' and '1');
    // -4 the file cannot be opened (reported).
    int open(const char* name);
    // -1 when no file is open, else closes it and gives 0.
    int close();
    bool isOpen() const { return file != nullptr; }

    // A new record named after name ('?' in second place read as '0'), or
    // null: null or "DEFAULT" name, a name that is no plain file name, no
    // file (also under the name with its second character swapped between
    // '0' and '1'), a file that cannot be opened or a code page count below
    // 1. A file shorter than its header and width arrays say raises E073.
    zorToviFontMetric* parse(const char* name);
    // The same from bytes in memory; path only names the source in messages.
    static zorToviFontMetric* parse(const char* name, const unsigned char* data, size_t length,
                                    const char* path);
    // The name under which a character set's record is read and kept:
    // '?' in second place (any rotation family) becomes '0'.
    static std::string fileNameOf(const char* name);

private:
    FILE* file = nullptr;
    std::string fileName; // the full path of the open file
    std::string usedName; // the name asked for, '?' in second place read as '0'
};

#endif
