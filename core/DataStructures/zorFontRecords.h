// Plain records of the font mapping definition, the AFP fonts and their
// output: each frees what it owns in its destructor, so an owning
// zorLinkedList (which runs the destructor) and the record's owner release
// them the same way. Pointers documented as "not owned" are only cleared.
#ifndef ZORFONTRECORDS_H
#define ZORFONTRECORDS_H

#include "zorLinkedList.h"

class zorAliasFont;
class zorAFPFont;
class zorCodePage;
class zorFontRepresentation;
class zorString;
namespace zor {
class ResFont;
}

// Character widths of a font, one array of 1,024 widths per character
// rotation (index 0 to 3 for 0, 90, 180, 270 degrees); each owned.
struct _zorCharWidthArray {
    enum { WIDTH_COUNT = 1024 };
    unsigned short* widths[4];

    _zorCharWidthArray();
    ~_zorCharWidthArray();
    // Index above 3 ignored; frees the array held there and stores a copy of
    // the 1,024 widths handed in (null leaves none).
    void setCharWidthArray(int index, const unsigned short* values);
    _zorCharWidthArray(const _zorCharWidthArray&) = delete;
    _zorCharWidthArray& operator=(const _zorCharWidthArray&) = delete;
};

// [CHARSET RENDERING] entry.
struct tagCHARSET_RENDERING {
    char charSetName[128]; // name pattern
    int mode;              // 3 until set
    int subMode;           // 4 until set

    tagCHARSET_RENDERING();
    ~tagCHARSET_RENDERING();
};

// Font-file section entry of the font mapping definition.
struct tagFOCA_FONTNAME {
    char logicalName[128];
    char fontName[128];                    // the font file's base name
    zorLinkedList<zorAliasFont>* aliasList; // owned; its own mode decides for the aliases

    tagFOCA_FONTNAME();
    ~tagFOCA_FONTNAME();
    tagFOCA_FONTNAME(const tagFOCA_FONTNAME&) = delete;
    tagFOCA_FONTNAME& operator=(const tagFOCA_FONTNAME&) = delete;
};

// [AFPFONT] entry.
struct tagAFP_FONTNAME {
    char* key;      // owned: the whole text left of "="
    char* typeFace; // owned
    float size;
    int weight; // 0 plain, 2 bold
    bool italic;
    char codedFontName[9];
    char charSetName[9];
    char codePageName[9];
    bool outline;

    tagAFP_FONTNAME();
    ~tagAFP_FONTNAME();
    tagAFP_FONTNAME(const tagAFP_FONTNAME&) = delete;
    tagAFP_FONTNAME& operator=(const tagAFP_FONTNAME&) = delete;
};

// [INPUT FONT ALIASES] entry.
struct tagInputFontAlias {
    char fontName[128];                    // name pattern
    zorLinkedList<zorAliasFont>* aliasList; // owned; its own mode decides for the aliases

    tagInputFontAlias();
    ~tagInputFontAlias();
    tagInputFontAlias(const tagInputFontAlias&) = delete;
    tagInputFontAlias& operator=(const tagInputFontAlias&) = delete;
};

// [GCSGID] entry.
struct tagGCSGID {
    int gcsgid; // 255 until set
    int cpgid;  // 255 until set: no CPGID given
    char charSetName[9];

    tagGCSGID();
    ~tagGCSGID();
};

// One physical font file entry of an AFP font, one per font size.
struct tagZOR_PHYSICAL_FONT_FILE_NAME {
    float size;
    char* codedFontName; // owned
    char* charSetName;   // owned
    char* codePageName;  // owned
    zorCodePage* codePage; // mapped code page, not owned
    char* codedFontPhysicalName; // owned
    char* charSetPhysicalName;   // owned
    char* codePagePhysicalName;  // owned
    bool flag;
    unsigned char mappingKind; // 0 mapping definition, 1 its DEFAULT entry, 2 built-in fallback
    zorAFPFont* baseFont;      // character set font, not owned
    zor::ResFont* resFont;     // the AFP writer library's font resource, owned

    tagZOR_PHYSICAL_FONT_FILE_NAME();
    ~tagZOR_PHYSICAL_FONT_FILE_NAME();
    tagZOR_PHYSICAL_FONT_FILE_NAME(const tagZOR_PHYSICAL_FONT_FILE_NAME&) = delete;
    tagZOR_PHYSICAL_FONT_FILE_NAME& operator=(const tagZOR_PHYSICAL_FONT_FILE_NAME&) = delete;
};

// Used characters of one font, code page and font subset: what the output
// font must carry.
// The subset key of the record that counts a single-byte text by the print
// file's own code points (the record of subset -1 counts the bytes the text
// is converted to).
enum { ZOR_OWN_CODES_SUBSET = -2 };

struct tagCODEPAGE_USEDCHAR {
    enum { CODE_POINT_COUNT = 256 };
    char codePageName[12];
    int subsetId;      // -1 none
    int firstUsedChar; // -1 none
    int lastUsedChar;  // -1 none
    unsigned char afpCodePoint[CODE_POINT_COUNT];
    short usage[CODE_POINT_COUNT];          // -1 unused
    char* gcgidName[CODE_POINT_COUNT];      // owned
    void* charMetrics[CODE_POINT_COUNT];    // character metrics, not owned
    zorFontRepresentation* fontRep;         // owned only when fontKind is 4
    int usedCharCount;
    int* unicodes;                          // owned buffer
    char usedFontName[256];
    unsigned char bold;
    unsigned char italic;
    unsigned char light;
    char fontFileName[1024];
    int fontKind;                // 0 to 10; 0 until the first use
    unsigned short* widths;      // owned buffer
    int widthCount;
    unsigned int embeddingMode;  // 1 referenced, 2 embedded; 3 until the first use
    unsigned int fontOrigin;     // 1 from the text's font resource file; 4 until set
    zorString* encoding;         // owned

    tagCODEPAGE_USEDCHAR();
    ~tagCODEPAGE_USEDCHAR();
    tagCODEPAGE_USEDCHAR(const tagCODEPAGE_USEDCHAR&) = delete;
    tagCODEPAGE_USEDCHAR& operator=(const tagCODEPAGE_USEDCHAR&) = delete;
};

// One entry of the GCGID-to-Unicode table.
struct tagGCGID2UNICODE {
    char* gcgidName; // owned
    int unicode;     // -1 until set

    tagGCGID2UNICODE();
    ~tagGCGID2UNICODE();
    tagGCGID2UNICODE(const tagGCGID2UNICODE&) = delete;
    tagGCGID2UNICODE& operator=(const tagGCGID2UNICODE&) = delete;
};

#endif
