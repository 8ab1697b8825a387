// zorToviFontMetric: the font-metric record of one AFP character set: a fixed
// header of font attributes and, per code page used with the character set,
// four arrays of 1,024 character widths indexed by code point (0, 90, 180 and
// 270 degrees). Records are written to and read from ".zfm" files so that a
// later run finds the widths of a character set and code page pair without
// parsing and matching them again.
//
// ".zfm" layout (all numbers little-endian, no gaps):
//   0    16  version text, zero-padded ("ZOR V1.0" or "ZOR V1.1")
//   16   312 header (_zorFontMetricHeader)
//   328  count x 9 (1.0) or count x 64 (1.1) code page names, zero-padded
//   then 8,192 per code page: the 0, 90, 180 and 270 degree width arrays
#ifndef ZORTOVIFONTMETRIC_H
#define ZORTOVIFONTMETRIC_H

#include <cstdint>
#include <string>

template <class T> class zorLinkedList;
struct _zorCharWidthArray;

// One glyph of a character set's map (GCGID and width in one orientation), or
// one code point of a code page's map (the code point's GCGID).
struct _zorCharacterMap {
    enum { ENTRY_COUNT = 1024 };
    char gcgid[10];
    int16_t value;

    _zorCharacterMap();
};

// The character maps of one character set (four orientations) or code page
// (orientation 0 only), named after the resource's physical name. Owns the
// name and the arrays.
struct _zorCharMapArray {
    char* name;
    _zorCharacterMap* maps[4];

    // Copies the name; the maps start absent.
    explicit _zorCharMapArray(const char* name = nullptr);
    ~_zorCharMapArray();
    _zorCharMapArray(const _zorCharMapArray&) = delete;
    _zorCharMapArray& operator=(const _zorCharMapArray&) = delete;
};

// The 312-byte header exactly as the file holds it.
struct _zorFontMetricHeader {
    enum { SIZE = 312 };
    char owner[32];
    char notice[124];
    char charSetName[24];
    char typeFaceName[64];
    char fgidName[8]; // 8 characters have no terminator
    char fontWeight[20];
    char italic[4];   // "on" or "off"
    char fontWidth[24];
    unsigned char relativeMetric;
    unsigned char padding;
    uint16_t height;
    uint16_t resolution;
    int16_t figureSpaceIncrement;
    int32_t codePageCount;

    _zorFontMetricHeader();
    // The file bytes of the header (little-endian numbers).
    void toBytes(unsigned char out[SIZE]) const;
    void fromBytes(const unsigned char in[SIZE]);
};

class zorToviFontMetric {
public:
    enum { VERSION_SIZE = 16, NAME10_SIZE = 9, NAME11_SIZE = 64 };

    zorToviFontMetric();
    ~zorToviFontMetric();
    zorToviFontMetric(const zorToviFontMetric&) = delete;
    zorToviFontMetric& operator=(const zorToviFontMetric&) = delete;

    // At most 15 characters, trimmed; "1.0" in it makes version 1.0, else
    // "1.1" version 1.1, else the number keeps its value.
    void setVersion(const char* text);
    const char* getVersion() const { return version; }
    float getVersionNumber() const { return versionNumber; }
    // A copy without a leading and a trailing double quote.
    void setName(const char* text);
    char* getName() const { return name; }
    static char* setMutator(char* old, const char* text, int extra);
    // The ".zfm" file of a record name: the ZFMFontPath folder, the name
    // ("0" for a "?" second character in names of up to 8 characters) and
    // ".zfm". Empty for null and for a name that is not a plain file name
    // (a "/" or ".." would lead out of the folder).
    static std::string getFilePath(const char* name);

    // Each takes the object over, deleting what was held (null leaves none).
    void setHeader(_zorFontMetricHeader* header);
    _zorFontMetricHeader* getHeader() const { return header; }
    void setMCPNameArray(char (*names)[NAME10_SIZE]);
    void setMCPNameArray(char (*names)[NAME11_SIZE]);
    // The name array of the record's version (9 or 64 bytes an entry), or
    // null for an unknown version.
    void* getMCPNameArray() const;
    char (*getMCPNameArray10() const)[NAME10_SIZE] { return names10; }
    char (*getMCPNameArray11() const)[NAME11_SIZE] { return names11; }
    void setCharWidthArrayList(zorLinkedList<_zorCharWidthArray>* list);
    zorLinkedList<_zorCharWidthArray>* getCharWidthArrayList() const { return widthSets; }

    char* getCharacterSetName() const;
    void setWrite(bool b) { writeMark = b; }
    bool isWrite() const { return writeMark; }
    void setAddedToGlobalList(bool b) { addedToGlobalList = b; }
    bool isAddedToGlobalList() const { return addedToGlobalList; }

    // Code page names compare ignoring case.
    bool doesCodePageExist(const char* codePageName) const;
    void addCharWidthArray(_zorCharWidthArray* widths);
    _zorCharWidthArray* getCharWidthArray(int index) const;
    _zorCharWidthArray* getCharWidthArray(const char* codePageName) const;
    void addMappedCodePageName(const char* codePageName);

private:
    // Position of the name among the first count names, or -1.
    int codePageIndex(const char* codePageName) const;

    bool writeMark;
    bool addedToGlobalList;
    float versionNumber;
    char version[VERSION_SIZE];
    char* name;
    _zorFontMetricHeader* header;
    char (*names10)[NAME10_SIZE];
    char (*names11)[NAME11_SIZE];
    int nameCount; // entries allocated in the name array of the version
    zorLinkedList<_zorCharWidthArray>* widthSets;
};

#endif
