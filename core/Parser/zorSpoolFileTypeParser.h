// zorSpoolFileTypeParser: builds the line-data spool file type from the INI
// section that the option SpoolFileType names. Keys: "def" (required),
// "body" (required), "pagerule", "delimiter" and, with a delimiter,
// "indexrecord".
#ifndef ZORSPOOLFILETYPEPARSER_H
#define ZORSPOOLFILETYPEPARSER_H

#include "zorIniParser.h"

class zorSpoolFileType;

class zorSpoolFileTypeParser : public zorIniParser {
public:
    zorSpoolFileTypeParser();
    ~zorSpoolFileTypeParser() override;

    // A new record (the caller owns it), or null for a null name. Throws
    // error 104 (no INI file), 156 (no "def"), 111 (bad "def" field), 110 (no
    // "body") or 157 ("delimiter" without "indexrecord").
    zorSpoolFileType* parse(const char* sectionName);
    // Opens the INI file of the option model; 0.
    int initialize();
    // Closes it; 0.
    int finalize();
    void setInitialize(bool b) { initialized = b; }
    bool isInitialized() const { return initialized; }

private:
    bool initialized; // the INI file is open for this reader
};

#endif
