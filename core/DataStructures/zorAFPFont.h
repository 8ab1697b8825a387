// zorAFPFont: a font as the resource pool holds it: an AFP coded font, a
// character set with its code page, a font of the font mapping definition or
// of a script, a data-object (TrueType container) font, or a font of PDF
// input. It keeps its names, which of its parts were found, its character
// maps and widths, the physical font files chosen per size, its alias fonts,
// used-character records and handles, the link to its font-metric record and
// the intermediate font resource of PDF input.
//
// Attributes belong to the font's representation: a font without one raises
// E008 when they are read; a setter first gives it an AFP representation.
// Of the FOCA attributes (character set name, style, weight, sizes, FGID,
// flags, rotation...) only AFP (kind 0) and PDF (kind 9) representations
// give any: on other kinds their setters do nothing and their getters answer
// null, 0 or false.
#ifndef ZORAFPFONT_H
#define ZORAFPFONT_H

#include <cstdint>
#include <string>

#include "zorFontUtils.h"
#include "zorRepresentation.h"
#include "zorRes.h"

template <class T> class zorLinkedList;
class zorAliasFont;
class zorCodePage;
class zorFontHandle;
class zorFontRepresentation;
class zorIPSFontRepresentation;
class zorToviFontMetric;
struct _zorCharacterMap;
struct _zorCharWidthArray;
struct tagCODEPAGE_USEDCHAR;
struct tagZOR_PHYSICAL_FONT_FILE_NAME;
namespace zor {
class ResFont;
}
namespace de {
namespace tovi {
namespace ips {
class FontResource;
class EncodingTableResource;
}
}
}

class zorAFPFont : public zorRes {
public:
    // Font types of the intermediate font model.
    enum FontType {
        FONT_TYPE_UNKNOWN = 0,
        FONT_TYPE_OUTLINE = 1,
        FONT_TYPE_TYPE1 = 3,
        FONT_TYPE_TYPE1C = 4,
        FONT_TYPE_TYPE3 = 5,
        FONT_TYPE_TRUETYPE = 6,
        FONT_TYPE_OPENTYPE = 7,
        FONT_TYPE_TRUETYPE_CID = 9,
        FONT_TYPE_TYPE1_CID = 10,
        FONT_TYPE_TYPE1C_CID = 11,
        FONT_TYPE_OPENTYPE_TT_CID = 12,
        FONT_TYPE_OPENTYPE_T1_CID = 13
    };

    zorAFPFont();
    explicit zorAFPFont(const char* codedFontName);
    zorAFPFont(const char* characterSetName, const char* codePageName);
    // An AFP representation for ZOR_REP_AFP, a PDF one for ZOR_REP_PDF,
    // none for other kinds.
    explicit zorAFPFont(ZOR_REP_TYPE repType);
    ~zorAFPFont() override;

    // The listing row of the resource listing; the caller frees it (delete[]).
    char* toString() override;
    // A font draws nothing of its own: text objects use it.
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}

    // --- representation
    // Owned; the previous one is deleted.
    void setIPFontRepresentation(zorFontRepresentation* r);
    zorFontRepresentation* getIPFontRepresentation() const { return representation; }
    bool isAFPFont() const;
    bool isPDFFont() const;

    // Attributes of any representation.
    void setFontTypeFaceName(const char* t);
    char* getFontTypeFaceName() const;
    void setItalic(bool b);
    bool isItalic() const;
    void setBold(bool b);
    bool isBold() const;
    void setLight(bool b);
    bool isLight() const;
    void setUnderline(bool b);
    bool isUnderline() const;
    void setHollow(bool b);
    bool isHollow() const;
    void setStrikeOver(bool b);
    bool isStrikeOver() const;
    void setFontResolution(int r);
    int getFontResolution() const;
    // Heights and widths in tenths of a point.
    void setHeight(int h);
    int getHeight() const;
    void setWidth(int w);
    int getWidth() const;

    // FOCA attributes (AFP and PDF representations only).
    void setCharacterSetName(const char* t);
    char* getCharacterSetName() const;
    void setAfpFontName(const char* t);
    char* getAfpFontName() const;
    void setStyle(const char* t);
    char* getStyle() const;
    void setFontWeight(const char* t);
    char* getFontWeight() const;
    // Bold and light from a weight text ("BOLD", "LIGHT", ... in any case).
    void setBold(const char* weight);
    // Light from a weight text ("LIGHT", "SEMILIGHT", ... in any case).
    void setLight(const char* weight);
    void setFontWidth(const char* t);
    char* getFontWidth() const;
    void setNominalVerticalSize(unsigned short v);
    unsigned short getNominalVerticalSize() const;
    void setNominalHorizontalSize(unsigned short v);
    unsigned short getNominalHorizontalSize() const;
    void setFGID(unsigned short v);
    unsigned short getFGID() const;
    void setFGIDName(const char* t);
    char* getFGIDName() const;
    void setRelativeMetricUnitBase(bool b);
    bool isRelativeMetricUnitBase() const;
    void setOutlineFont(bool b);
    bool isOutlineFont() const;
    void setFigureSpaceIncrement(int v);
    int getFigureSpaceIncrement() const;
    void setCharRotation(unsigned short v);
    unsigned short getCharRotation() const;

    // --- names and plain values (texts: copies; null clears)
    void setCodedFontName(const char* t);
    char* getCodedFontName() const { return codedFontName; }
    void setCodePageName(const char* t);
    char* getCodePageName() const { return codePageName; }
    void setPCFontName(const char* t);
    char* getPCFontName() const { return pcFontName; }
    void setFamilyName(const char* t);
    char* getFamilyName() const { return familyName; }
    void setPFBFileName(const char* t);
    char* getPFBFileName() const { return pfbFileName; }
    void setEncoding(const char* t);
    char* getEncoding() const { return encoding; }

    void setMergable(bool b) { mergable = b; }
    bool isMergable() const { return mergable; }
    void setMappingDefFilled(bool b) { mappingDefFilled = b; }
    bool isMappingDefFilled() const { return mappingDefFilled; }
    // Whether the named parts were found in the resource libraries.
    void setCodedFontFound(bool b) { codedFontFound = b; }
    bool isCodedFontFound() const { return codedFontFound; }
    void setCharSetFound(bool b) { charSetFound = b; }
    bool isCharSetFound() const { return charSetFound; }
    void setCodePageFound(bool b) { codePageFound = b; }
    bool isCodePageFound() const { return codePageFound; }
    void setFontMetricExist(bool b) { fontMetricExist = b; }
    bool doesFontMetricExist() const { return fontMetricExist; }
    void setFontEmbeded(bool b) { embedded = b; }
    bool isFontEmbeded() const { return embedded; }
    void setFontReferenced(bool b) { referenced = b; }
    bool isFontReferenced() const { return referenced; }
    void setDataObject(bool b) { dataObject = b; }
    bool isDataObject() const { return dataObject; }
    void setPCFontFound(int v) { pcFontFound = v; }
    int getPCFontFound() const { return pcFontFound; }
    void setOriginalFontHeight(int h) { originalHeight = h; }
    int getOriginalFontHeight() const { return originalHeight; }
    void setFontType(int t) { fontType = t; }
    int getFontType() const { return fontType; }
    void setFontFlags(uint64_t f) { fontFlags = f; }
    uint64_t getFontFlags() const { return fontFlags; }
    // Not owned: the global font-metric store owns the record.
    void setFontMetricRef(zorToviFontMetric* r) { fontMetricRef = r; }
    zorToviFontMetric* getFontMetricRef() const { return fontMetricRef; }
    // Owned; deleted with the font.
    void setResFont(zor::ResFont* f);
    zor::ResFont* getResFont() const { return resFont; }
    // Not owned: the object container holding a data-object font's program.
    void setFontData(zorRes* r) { fontData = r; }
    zorRes* getFontData() const { return fontData; }
    // The file of the TrueType program a data-object font's object container
    // holds (data held in memory is first written to a cache file removed
    // with the container). Null when there is none: *reason is then -2 when
    // the font data holds no object container, -3 when the container holds
    // no TrueType font or no data.
    const char* getDataFontFile(int* reason = nullptr) const;
    // The TrueType file of a data-object font the page names but does not
    // carry: the font of that name in the font folder of the settings, or
    // the system's. getDataFontFile gives it when no container was found.
    void setResidentFontFile(const char* file) { residentFontFile = file != nullptr ? file : ""; }
    // The file of the program a font of PDF input embeds; null when it
    // embeds none.
    const char* getEmbeddedProgramFile() const;
    // Whether that program is one whose outlines AFP output can carry (a
    // Type 1 program, a bare, CID-keyed or OpenType CFF program, a TrueType
    // program), judged by its first bytes and read once.
    bool hasEmbeddedOutlineProgram() const;

    // Owned; the previous one is deleted.
    void setFontResource(de::tovi::ips::FontResource* r);
    de::tovi::ips::FontResource* getFontResource() const { return fontResource; }
    void setFontHandleList(zorLinkedList<zorFontHandle>* list);
    zorLinkedList<zorFontHandle>* getFontHandleList() const { return handles; }
    void addFontHandle(zorFontHandle* handle);
    // The first handle of this font's size and rotation for the typeface and
    // code page (names ignoring case); null when none.
    zorFontHandle* getFontHandle(unsigned short rotation, bool underline, const char* codePageName,
                                 const char* typeFaceName);
    // The AFP font name a script gives, completed from the font section of
    // the font mapping definition.
    void setSFFontName(const char* name);

    // --- code page (not owned: the pool holds it)
    void setMappedCodePage(zorCodePage* cp) { mappedCodePage = cp; }
    // The pool's code page of that name.
    void setMappedCodePage(const char* name);
    // Asks the pool for the font's code page name on first use.
    zorCodePage* getMappedCodePage();

    // --- character maps (not owned) and widths (owned), per orientation
    // 0, 90, 180 or 270
    void setCharacterMap(_zorCharacterMap* map, int orientation);
    _zorCharacterMap* getCharacterMap(int orientation) const;
    void setCharacterWidth(unsigned short* widths, int orientation, bool copy);
    unsigned short* getCharacterWidth(int orientation) const;

    // --- aliases: copies of the entries of the given list
    void setAliasNamesList(zorLinkedList<zorAliasFont>* list);
    void addAliasName(const char* name, const char* pfbName);
    zorLinkedList<zorAliasFont>* getAliasNamesList() const { return aliases; }

    // --- physical font files by size
    tagZOR_PHYSICAL_FONT_FILE_NAME* setPhysicalFileName(float size, const char* codedFont,
                                                         const char* characterSet,
                                                         const char* codePage,
                                                         const char* codedFontPhysical,
                                                         const char* characterSetPhysical,
                                                         const char* codePagePhysical,
                                                         zorCodePage* codePageResource,
                                                         zorAFPFont* characterSetFont,
                                                         unsigned char mappingKind, bool flag);
    // Takes the entry over (first shape kept for callers that build one).
    void addPhysicalFileName(tagZOR_PHYSICAL_FONT_FILE_NAME* entry);
    // The entry whose size equals the size as whole numbers; a Type 3 font's
    // first entry whatever the size; null without entries.
    tagZOR_PHYSICAL_FONT_FILE_NAME* getPhysicalFileName(float size) const;
    zorLinkedList<tagZOR_PHYSICAL_FONT_FILE_NAME>* getPhysicalFileNameList() const { return physicalFileNames; }

    // --- used characters
    void addCodePageUsedChar(tagCODEPAGE_USEDCHAR* record);
    tagCODEPAGE_USEDCHAR* getCodePageUsedChar(const char* codePageName, int key) const;

    // --- temporary outline font files ("a|b" names two files)
    void addOFFilename(const char* text);
    void deleteTempFontFiles();

    // --- widths, glyph ids, external files
    // The widths of the font's character maps for each code point of the
    // code page, or null; the caller owns the result.
    _zorCharWidthArray* buildCharWidthArray(zorCodePage* codePage);
    // Takes the widths of the character set and code page pair from the
    // font-metric store, building and writing them when missing: 0, -1 no
    // name or code page, -2 the code page has no usable name.
    int checkAndWriteZFM(const char* characterSetName, zorCodePage* codePage, const char* versionText);
    // Two-byte glyph ids of text through the font's encoding table; the
    // buffer is new[] and the caller's; null and 0 when nothing was built.
    void getTextGID(const unsigned char* text, int length, unsigned char** glyphIds, int* glyphIdLength);
    // The same for big-endian two-byte CIDs; the length is what was written.
    void getTextGIDFromCID(const unsigned char* cids, int length, unsigned char** glyphIds,
                           int* glyphIdLength);
    de::tovi::ips::EncodingTableResource* getEncodingTableResource(const char* encodingName);
    // An external font file for a font: the typeface, then the family with
    // the style and aliases, then the mapping definition's DEFAULT aliases
    // (2). 1 or 2 with the names written (zorVisitor::FONT_FILE_NAME_SIZE
    // bytes each), else -1.
    static int findExtFontFile(const char* typeFaceName, const char* familyName, bool bold, bool italic,
                               zorLinkedList<zorAliasFont>* aliases, char* fontFileName,
                               char* metricFileName, ZOR_FONT_TYPE* type);
    // Family, style, weight and size from the font's coded font or character
    // set name; for PDF output "Times New Roman" becomes "Times-Roman".
    static void fillAttrUsingName(zorAFPFont* font);

private:
    void init();
    void glyphIdsOf(const unsigned char* in, int length, bool cids, unsigned char** glyphIds,
                    int* glyphIdLength);
    // The representation; E008 without one.
    zorFontRepresentation* rep() const;
    // The representation, given an AFP one first when there is none.
    zorFontRepresentation* writableRep();
    // The representation when it holds FOCA attributes (AFP or PDF), else
    // null; the first raises E008 without representation.
    zorIPSFontRepresentation* focaRep() const;
    zorIPSFontRepresentation* writableFocaRep();
    const char* getCharacterSetNameText() const;
    const char* getStyleText() const;
    const char* getFontWeightText() const;
    const char* getFontWidthText() const;
    const char* getFGIDNameText() const;

    char* codedFontName;
    zor::ResFont* resFont;
    char* codePageName;
    zorFontRepresentation* representation;
    zorLinkedList<tagCODEPAGE_USEDCHAR>* usedChars;
    // The records found last, one per subset key: every text run asks for
    // its record and the record of its own codes, over and over. Records
    // are only added, and live as long as the font.
    mutable tagCODEPAGE_USEDCHAR* lastUsedChars[2] = {nullptr, nullptr};
    zorLinkedList<zorAliasFont>* aliases;
    bool mergable;
    bool mappingDefFilled;
    bool charSetFound;
    bool codePageFound;
    bool codedFontFound;
    int originalHeight;
    int pcFontFound;
    bool fontMetricExist;
    char* pcFontName;
    char* familyName;
    bool embedded;
    zorCodePage* mappedCodePage;
    _zorCharacterMap* charMaps[4];
    unsigned short* charWidths[4];
    zorLinkedList<zorFontHandle>* handles;
    zorToviFontMetric* fontMetricRef;
    char* pfbFileName;
    bool referenced;
    int fontType;
    uint64_t fontFlags;
    char* encoding;
    zorLinkedList<tagZOR_PHYSICAL_FONT_FILE_NAME>* physicalFileNames;
    zorLinkedList<char>* tempFiles;
    de::tovi::ips::FontResource* fontResource;
    bool dataObject;
    zorRes* fontData;
    std::string residentFontFile;
    // hasEmbeddedOutlineProgram's answer: -1 not asked yet.
    mutable int outlineProgram = -1;
};

#endif
