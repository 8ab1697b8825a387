// zorResGroupParser: the parser of resource groups (BRG..ERG). The document
// parser hands it the inline resource group of a print file; the resources
// of the group are read over here until their kinds' readers register them.
#ifndef ZORRESGROUPPARSER_H
#define ZORRESGROUPPARSER_H

#include "zorAFPParser.h"

class zorResGroupParser : public zorAFPParser {
public:
    zorResGroupParser();
    ~zorResGroupParser() override;

    int getType() override { return 6; }
    void* open() override { return nullptr; }

    // Reads the group that begins with brg (already read) from the shared
    // stream to its ERG; nothing for a null field.
    void parse(zorStructuredField* brg);

    // The MO:DCA object type of the resource being read, from the Resource
    // Object Type triplet of its Begin Resource.
    void setResObjectType(unsigned char type) { resObjectType = type; }
    unsigned char getResObjectType() const { return resObjectType; }
    // On while a font character set, code page or coded font is read.
    void setFoca(bool on) { foca = on; }
    bool isFoca() const { return foca; }

    void initialize();
    void beginResourceGroup();
    void endResourceGroup();
    void beginResource();
    void endResource();

private:
    void trace(const char* edge, const char* routine);
    // Reads the resource wrapped in the current BRS to its ERS.
    void parseResource();
    // Reads the object that begins with the current field, of the given
    // object type, to its end field.
    void parseResource(unsigned int type);

    unsigned char resObjectType;
    char resourceName[9];
    bool foca;
};

#endif
