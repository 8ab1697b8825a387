// zorVMRIniParser: reads the product INI file ("velmora.ini" by default) into
// the option model: [Settings], [FORMDEF], [AFPColorTable], [PDFOutput] and
// the logical-location sections (first entry "Type=FTP"), walking the file
// once from top to bottom; and applies one named section, a transformation
// profile, over the settings already loaded.
#ifndef ZORVMRINIPARSER_H
#define ZORVMRINIPARSER_H

#include "zorIniParser.h"

class zorIni;
class zorException;

class zorVMRIniParser : public zorIniParser {
public:
    zorVMRIniParser();
    ~zorVMRIniParser() override;

    // Reads the whole file; 0, or -1 without an option model. Errors (104
    // file not found, 105 no [Settings] section, 68 read error) are thrown
    // after the warning "Unable to read INI file".
    int parse();
    // Applies the named section over the settings; 0, or -1 for a null name
    // or no option model. A missing section throws error 105.
    int parseSection(const char* section);

    // Section readers: each reads up to the next section head (left as the
    // current line) or the end of the file and returns 0.
    int parseSettings();
    int parseFormDef();
    int parseAFPColorTable();
    int parsePDFOutput();
    int parseLogicalLocation(const char* section);
    int parseFTPLogicalLocation(const char* section);
    int processSection(const char* section);

private:
    // Reads over the lines up to the next section head.
    void skipSection();
    void reportUnreadable(zorException* e);

    zorIni* ini;
};

#endif
