// zorZFMParser: reads a font-metric record back from its ".zfm" file in the
// ZFMFontPath folder (layout in zorToviFontMetric.h).
#ifndef ZORZFMPARSER_H
#define ZORZFMPARSER_H

#include <cstddef>
#include <string>

class zorToviFontMetric;

class zorZFMParser {
public:
    zorZFMParser();
    ~zorZFMParser();
    zorZFMParser(const zorZFMParser&) = delete;
    zorZFMParser& operator=(const zorZFMParser&) = delete;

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
};

#endif
