// zorCodePage: an AFP code page resource with its EBCDIC-to-Unicode mapping.
// First shape: where the mapping came from, as the font logging reports it.
#ifndef ZORCODEPAGE_H
#define ZORCODEPAGE_H

#include "zorRes.h"

class zorCodePage : public zorRes {
public:
    // Where the code page's mapping file was found.
    enum MapFileLocation {
        MAP_PAGEDEF_DEFAULT = 0, // "PG-DEF": the program default
        MAP_NAMED = 1,           // "NC": named by the code page
        MAP_MAPPINGDEF = 2,      // "MD": the font mapping definition
        MAP_CPGID = 3,           // "CP-DSC": the code page descriptor
        MAP_MAPPINGDEF_DEFAULT = 4, // "MD-DEF": the DEFAULT entry of the mapping definition
        MAP_INI = 5,             // "INI": the settings
        MAP_HARDCODED = 6        // "HC": built in
    };

    zorCodePage();
    ~zorCodePage() override;

    // Texts: copies; null clears.
    void setMapFileName(const char* name);
    char* getMapFileName() const { return mapFileName; }
    void setMapFileLocation(int location) { mapFileLocation = location; }
    int getMapFileLocation() const { return mapFileLocation; }
    void setEncoding(const char* encoding);
    char* getEncoding() const { return encoding; }

private:
    char* mapFileName;
    int mapFileLocation;
    char* encoding;
};

#endif
