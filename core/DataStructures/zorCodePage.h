// zorCodePage: the code page resource. For every code point it knows the
// character's glyph name (a GCGID such as LA010000, or a name such as
// ".notdef"), its Unicode value and the single-byte code the outputs use.
// The table comes from a code page file of the code page folder: "<name>.cp",
// or "nostdencoding.def" for the non-standard encoding whose characters are
// known only by glyph name; a numbered code page without a file of its own
// is IBM's code page of that number as the system's iconv knows it.
// mapCodePage finds the file, fillCodePageArray loads it; the translations
// below read the loaded tables.
//
// Lookups by code point, by single-byte code and by Unicode value are array
// indexing (two-level Unicode pages allocated on demand); glyph names of the
// standard code pages are indexed on first use.
#ifndef ZORCODEPAGE_H
#define ZORCODEPAGE_H

#include <memory>

#include "zorRes.h"

class zorString;
template <class T> class zorLinkedList;
struct _zorCharacterMap;

// One code point's entry.
struct tagCPMapping {
    unsigned char singleByte; // the code a single-byte (ANSI) output uses
    unsigned char codePoint;  // low byte of the code point of the entry
    int unicode;              // -1: none
    zorString* glyphName;     // owned, blanks stripped
    zorString* differenceName; // owned: the name the PDF font encoding uses instead

    tagCPMapping();
    ~tagCPMapping();
    tagCPMapping(const tagCPMapping&) = delete;
    tagCPMapping& operator=(const tagCPMapping&) = delete;
    const char* getGlyphName() const;
};

class zorCodePage : public zorRes {
public:
    // Where the code page file was found.
    enum zorMapFileLocation {
        MAP_PAGEDEF_DEFAULT = 0,    // no file: the built-in table
        MAP_NAMED = 1,              // the file named after the CPGID
        MAP_MAPPINGDEF = 2,         // the code page's own [CODEPG] entry
        MAP_CPGID = 3,              // an AFP code page resource with a CPGID
        MAP_MAPPINGDEF_DEFAULT = 4, // the [CODEPG] entry DEFAULT
        MAP_INI = 5,                // the default code page of the settings
        MAP_HARDCODED = 6,          // the fixed fall-back "382.cp"
        MAP_IBM = 7                 // IBM's code page of the CPGID's number, from iconv
    };
    typedef zorMapFileLocation MapFileLocation;

    enum { GLYPH_LIST_COUNT = 27 };

    zorCodePage();
    // name: a code page name (DEFAULT, T..., the standard PDF encodings,
    // nostdencoding, a number) or a coded font name X... whose [XFONT] entry
    // gives the code page.
    zorCodePage(const char* name, const char* directory);
    zorCodePage(int id, const char* directory);
    // Copies the descriptive members, not the tables.
    zorCodePage(const zorCodePage& other);
    zorCodePage& operator=(const zorCodePage& other);
    ~zorCodePage() override;

    // --- resource operations
    char* toString() override;
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}

    // --- tables
    // Creates the code point and single-byte tables with n entries (at least
    // 256); n below 1 does nothing. Throws the text "Unable to create and
    // initialize mapping table" when the table exists.
    void createAndInitMappingTable(int n);
    // Finds the code page file and loads it (withDefault allows the mapping
    // definition's DEFAULT entry).
    void mapCodePage(bool withDefault);
    int fillCodePageArray();
    // The code page number a name or CPGID carries: "37", "037", "37.cp",
    // "cp500" and "IBM1140" carry 37, 37, 37, 500 and 1140; 0 for none.
    static int numberOf(const char* name);
    // True when the system's iconv knows IBM's single-byte code page of
    // that number (37, 500, 1140, ...).
    static bool isIBMCodePage(int number);
    // The Unicode value of a GCGID: the characters of IBM's EBCDIC code
    // pages (Latin-1, Latin-2 and the other Latin letters, Greek, Cyrillic,
    // the euro), then the GCGID-to-Unicode file's; -1 for one neither
    // knows.
    static int unicodeOfGcgid(const char* gcgid);
    // A code page that names its characters by GCGID (one the print file
    // carries, with or without a CPGID) says by them which letter each code
    // point is; the table loaded for its CPGID, its name or the default
    // only fills in code points it leaves unnamed or names by GCGIDs no
    // table knows. The font draws a code point by its GCGID, so the text
    // (Unicode and single-byte code) follows the same GCGID. Where no table
    // of the code page's own was found (no CPGID, or one neither a file nor
    // the system's IBM code pages give), the default table's letter at a
    // code point says nothing of a GCGID no table knows: such a code point
    // reads U+FFFD, and W038 names those GCGIDs.
    void takeLettersFromGcgids(bool ownTable);
    // Lines of the file in the code page folder (";" lines not counted); 0
    // when it cannot be opened, -1 for null.
    int getLineCount(const char* fileName);
    // The core tables (EBCDIC to single-byte in table, single-byte to EBCDIC
    // in zorUtils::toEbcdic) from the file of the code page's [CODEPG] entry.
    // 1 when the file was opened, else 0 and the built-in tables.
    static int fillCodePageArray(unsigned char* table, const char* codePageName);
    // A bar code table from "<cpgid>.cp" in directory; 1 when the whole file
    // was read, else 0.
    static int fillCodePageArray(unsigned char* table, const char* directory, int cpgid);

    // --- translations
    void mapData(const unsigned char* src, unsigned char* dst, unsigned long len);
    void mapDataToEbcdic(const unsigned char* src, unsigned char* dst, unsigned long len);
    void mapDataToUnicode(const unsigned char* data, unsigned short n, int** out, int* outCount);
    void mapAsciiToUnicode(const unsigned char* data, unsigned short n, int** out, int* outCount);
    void mapUnicodeToASCII(const int* values, unsigned short n, unsigned char** out,
                           unsigned short* outCount);
    void mapUnicodeToEbcdic(const int* values, unsigned short n, unsigned char** out,
                            unsigned short* outCount);
    void mapCharNameToUnicode(char** names, unsigned short n, int** out, unsigned short* outCount);
    int mapCharNameToUnicodeANSI(char** names, int n, int** unicodes, unsigned short* unicodeCount,
                                 char** ansi, unsigned short* ansiCount);
    // " %d /%s" per code point with a difference name; null without any.
    char* getDifferences();

    // --- per code point
    char* getCharName(int codePoint);
    void setCharName(int codePoint, const char* name);
    void setDifferentName(int codePoint, const char* name);
    tagCPMapping** getCPMapping() { return cpTable; }
    // The entry of a Unicode value (0 to 0xFFFF), or null.
    tagCPMapping* getUnicodeEntry(int value) const;

    // --- glyph-name lists
    zorLinkedList<tagCPMapping>* getGlyphNameList(const char* name);
    void addToGlyphNameListArray(tagCPMapping* entry);
    tagCPMapping* getCPMappingForGlyph(const char* name);
    void printGlyphNameList();

    // --- members (texts are copies; null clears)
    void setCodePageName(const char* name);
    char* getCodePageName() const;
    void setCodedFontName(const char* name);
    char* getCodedFontName() const;
    void setCodePagePath(const char* path);
    char* getCodePagePath() const;
    void setMapFileName(const char* name);
    char* getMapFileName() const;
    void setMapFileLocation(zorMapFileLocation location) { mapFileLocation = location; }
    zorMapFileLocation getMapFileLocation() const { return mapFileLocation; }
    void setCPGID(const char* text);
    void setCPGID(int id);
    char* getCPGID() const;
    void setCodePageID(int id) { codePageId = id; }
    int getCodePageID() const { return codePageId; }
    void setEncoding(const char* encoding);
    char* getEncoding() const { return encoding; }
    void setCharacterMap(_zorCharacterMap* map) { characterMap = map; }
    _zorCharacterMap* getCharacterMap() const { return characterMap; }
    void setDifferencesExist(bool b) { differencesExist = b; }
    bool isDifferencesExist() const { return differencesExist; }
    void setDifferences(const char* text);
    void setCPUnicode(bool b) { cpUnicode = b; }
    bool isCPUnicode() const { return cpUnicode; }
    void setMappingDefFilled(bool b) { mappingDefFilled = b; }
    bool isMappingDefFilled() const { return mappingDefFilled; }
    void setFontMetricExist(bool b) { fontMetricExist = b; }
    bool doesFontMetricExist() const { return fontMetricExist; }
    void setUseFlags(unsigned char flags) { useFlags = flags; }
    unsigned char getUseFlags() const { return useFlags; }
    void setForceUseFlags(bool b) { forceUseFlags = b; }
    bool isForceUseFlags() const { return forceUseFlags; }
    void setSpaceCharCodePoint(int cp) { spaceCharCodePoint = cp; }
    int getSpaceCharCodePoint() const { return spaceCharCodePoint; }
    void setSpaceCharName(const char* name);
    char* getSpaceCharName() const;
    void setDefaultCharName(const char* name);
    char* getDefaultCharName() const;
    void setDefGCGIDUniCode(int value) { defGCGIDUniCode = value; }
    int getDefGCGIDUniCode() const { return defGCGIDUniCode; }
    // Takes the entry over.
    void setDefCharValue(tagCPMapping* entry);
    tagCPMapping* GetDefCharValue() const { return defChar; }
    // The single-byte code a code point without a character shows as: the
    // default character's (the default GCGID's entry, else the code page
    // file's .notdef), else a blank.
    unsigned char getDefaultSingleByte();
    void setMaxSize(int n) { size = n; }
    int getMaxSize() const { return size; }

    struct GlyphIndex; // glyph name -> lowest code point, built on demand

private:
    // Forgets the glyph-name index (the code page's letters changed). Defined
    // where GlyphIndex is complete, so files that only see the declaration
    // can drop it.
    void dropGlyphIndex();
    void copyDescription(const zorCodePage& other);
    void deleteTables();
    tagCPMapping* entryAt(int codePoint) const;
    tagCPMapping* standardGlyph(const char* name);
    tagCPMapping* glyphEntry(const char* name);
    void notFound(int value) const;
    void enterUnicode(tagCPMapping* entry, int value);
    void mapUnicode(const int* values, unsigned short n, unsigned char** out,
                    unsigned short* outCount, bool toEbcdic);
    bool findFile(const char* base, const char* extension);
    // The file a code page name or CPGID names: "<text>.cp" (the text as
    // given when it ends in ".cp"), else the file of its number.
    bool findNamedFile(const char* text);
    // IBM's code page of that number through iconv; false when the system
    // has none. The map file name becomes the iconv name.
    bool findIBM(int number);
    int fillFromIBM();
    // Before a load: every code point's entry the default single-byte code
    // and Unicode blank, the single-byte table, Unicode pages and glyph
    // lists empty.
    void presetTables(unsigned char defaultByte);
    // Says that the code page the CPGID names was found nowhere and which
    // table its text is read with instead.
    void warnNotFound(const char* instead) const;

    tagCPMapping** cpTable;
    tagCPMapping* defChar;
    int size;
    tagCPMapping** sbTable;
    tagCPMapping** unicodePages[256];
    zorLinkedList<tagCPMapping>* glyphLists[GLYPH_LIST_COUNT];
    bool differencesExist;
    zorString* differences;
    bool cpUnicode;
    int codePageId;
    zorString* codePagePath;
    zorString* codePageName;
    zorString* codedFontName;
    zorString* mapFileName;
    _zorCharacterMap* characterMap;
    char* encoding;
    zorString* cpgid;
    bool mappingDefFilled;
    bool fontMetricExist;
    unsigned char useFlags;
    bool forceUseFlags;
    zorMapFileLocation mapFileLocation;
    int spaceCharCodePoint;
    zorString* spaceCharName;
    zorString* defaultCharName;
    int defGCGIDUniCode;
    std::unique_ptr<GlyphIndex> glyphIndex;
};

#endif
