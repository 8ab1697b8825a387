// zorResGroupParser: the parser of resource groups.
#ifndef ZORRESGROUPPARSER_H
#define ZORRESGROUPPARSER_H

#include "zorAFPParser.h"

class zorResGroupParser : public zorAFPParser {
public:
    zorResGroupParser();
    ~zorResGroupParser() override;

    // The MO:DCA object type of the resource being read, from the Resource
    // Object Type triplet of its Begin Resource.
    void setResObjectType(unsigned char type) { resObjectType = type; }
    unsigned char getResObjectType() const { return resObjectType; }
    // On while a font character set, code page or coded font is read.
    void setFoca(bool on) { foca = on; }
    bool isFoca() const { return foca; }

private:
    unsigned char resObjectType;
    bool foca;
};

#endif
