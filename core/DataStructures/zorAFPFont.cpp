#include "zorAFPFont.h"

#include <cstring>

#include "FontResource.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorLinkedList.h"
#include "zorUtils.h"

zorAFPFont::zorAFPFont()
    : codedFontName(nullptr), characterSetName(nullptr), codePageName(nullptr),
      fontTypeFaceName(nullptr), afpFontName(nullptr), fgidName(nullptr), encoding(nullptr),
      codedFontFound(false), charSetFound(false), codePageFound(false), bold(false),
      light(false), italic(false), embedded(false), height(0), originalHeight(0),
      fontType(FONT_TYPE_UNKNOWN), fontResource(nullptr), representation(nullptr),
      physicalFileNames(nullptr)
{
    setType(RES_FONT);
}

zorAFPFont::~zorAFPFont()
{
    delete[] codedFontName;
    delete[] characterSetName;
    delete[] codePageName;
    delete[] fontTypeFaceName;
    delete[] afpFontName;
    delete[] fgidName;
    delete[] encoding;
    delete fontResource;
    delete representation;
    delete physicalFileNames;
}

void zorAFPFont::setCodedFontName(const char* t) { codedFontName = zorUtils::copyText(codedFontName, t); }
void zorAFPFont::setCharacterSetName(const char* t) { characterSetName = zorUtils::copyText(characterSetName, t); }
void zorAFPFont::setCodePageName(const char* t) { codePageName = zorUtils::copyText(codePageName, t); }
void zorAFPFont::setFontTypeFaceName(const char* t) { fontTypeFaceName = zorUtils::copyText(fontTypeFaceName, t); }
void zorAFPFont::setAfpFontName(const char* t) { afpFontName = zorUtils::copyText(afpFontName, t); }
void zorAFPFont::setFGIDName(const char* t) { fgidName = zorUtils::copyText(fgidName, t); }
void zorAFPFont::setEncoding(const char* t) { encoding = zorUtils::copyText(encoding, t); }

void zorAFPFont::setFontResource(de::tovi::ips::FontResource* r)
{
    zorUtils::takeOver(fontResource, r);
}

void zorAFPFont::setIPFontRepresentation(zorFontRepresentation* r)
{
    zorUtils::takeOver(representation, r);
}

void zorAFPFont::addPhysicalFileName(tagZOR_PHYSICAL_FONT_FILE_NAME* entry)
{
    if (!entry)
        return;
    if (!physicalFileNames)
        physicalFileNames = new zorLinkedList<tagZOR_PHYSICAL_FONT_FILE_NAME>(true);
    physicalFileNames->add(entry);
}

tagZOR_PHYSICAL_FONT_FILE_NAME* zorAFPFont::getPhysicalFileName(float h) const
{
    if (!physicalFileNames)
        return nullptr;
    for (zorNode<tagZOR_PHYSICAL_FONT_FILE_NAME>* n = physicalFileNames->getFirst(); n;
         n = physicalFileNames->getNext(n)) {
        tagZOR_PHYSICAL_FONT_FILE_NAME* e = n->getInfo();
        if (e && e->size == h)
            return e;
    }
    return nullptr;
}
