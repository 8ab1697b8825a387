// zorMappingDef: the loaded font mapping definition ("mapping.def"), one per
// registry. It tells which character set and code page make up a coded font,
// the attributes of character sets and font groups, the font files of the
// outputs, the code page files, the rendering of character sets, the aliases
// of input fonts and the character set of a graphic character set id.
//
// Lookups compare names without regard to case and never change the caller's
// text. Coded fonts, character sets, font groups, font names and code pages
// are indexed by name, so a lookup does not walk the section; the indexes keep
// the file-order rules (the first match wins, the first "DEFAULT" entry ends a
// search with default).
#ifndef ZORMAPPINGDEF_H
#define ZORMAPPINGDEF_H

#include <cstdio>
#include <memory>

#include "zorFontRecords.h"

class zorLogStream;
class zorString;
template <class T> class zorLinkedList;

// [XFONT] entry: a coded font made of a character set and a code page.
struct FOCA_CODEDFONTMAP {
    char codedFontName[9];
    char charSetName[9];
    char codePageName[9];
};

// [CHARSET] entry: attributes of a character set.
struct FOCA_CHARACTERSET {
    char charSetName[9];
    char fgid[11];
    int height;
    int width;
    unsigned char strikeOver; // 1 or 0
    unsigned char underline;  // 1 or 0
};

// [FGID] entry: a font group (typeface).
struct tagFOCA_FONTGROUP {
    char fgid[9];
    char logicalName[128]; // the typeface
    char style[12];
    char weight[20];
    unsigned char italic; // 1 or 0
};

// [CODEPG] entry: the code page file (base name + ".cp") and its encoding.
struct FOCA_CODEPAGEMAP {
    char codePageName[9];  // up to 8 characters
    char fileBaseName[10]; // the code page file's base name (the CPGID)
    char encoding[10];     // the Windows code page
};

class zorMappingDef {
public:
    // Rendering mode of a character set ([CHARSET RENDERING]): 0 the AFP
    // font's own glyphs, 1 and 2 the outputs' substitution modes.
    enum ZOR_MD_CSR_FLAG { CSR_AFP_GLYPHS = 0, CSR_SUBSTITUTE_1 = 1, CSR_SUBSTITUTE_2 = 2 };

    zorMappingDef();
    ~zorMappingDef();
    zorMappingDef(const zorMappingDef&) = delete;
    zorMappingDef& operator=(const zorMappingDef&) = delete;

    // --- loading
    // Opens the file of the setting MappingDefFilename: in the folder it
    // names, else in the code page folder (CpPath).
    bool open();
    // Opens and reads the file: 1 when it was read (the definition is then
    // loaded), 0 when it cannot be opened. A bad line throws its zorException
    // (E065, E112, E113, E121, E122) after "Warning! Unable to read
    // MappingDef file"; what was read before stays, the definition is not
    // loaded.
    int load();
    bool isOpen() const { return loaded; }
    void setFOCALogged(bool b) { focaLogged = b; }
    bool isFOCALogged() const { return focaLogged; }

    // --- lookups; null when nothing matches. "withDefault": the first
    // "DEFAULT" entry ends the search and answers when nothing matched
    // before it; without default such entries are passed over.
    // [XFONT] and [CHARSET] also accept an entry whose second character is
    // "?" (unless the name's second character is "Z"/"z" or it is DEFAULT).
    FOCA_CODEDFONTMAP* getCodedFont(const char* name, bool withDefault);
    FOCA_CHARACTERSET* getCharSet(const char* name, bool withDefault);
    tagFOCA_FONTGROUP* getFontGroup(const char* fgid, bool withDefault);
    tagFOCA_FONTNAME* getFontName(const char* name, bool withDefault);
    FOCA_CODEPAGEMAP* getCodePage(const char* name, bool withDefault);
    // The first [CODEPG] entry whose file base name is cpgid.
    FOCA_CODEPAGEMAP* getCodePageUsingGID(const char* cpgid);
    // The first [CHARSET RENDERING] entry whose pattern ("*", "?") matches.
    tagCHARSET_RENDERING* getCSRendering(const char* charset);
    // Its rendering mode; 0 without entry, 1 for a null name.
    int getProcessFlag(const char* charset);
    // The first [INPUT FONT ALIASES] entry whose pattern matches; with
    // default, failing that, the last entry named DEFAULT.
    tagInputFontAlias* getInputFontAlias(const char* name, bool withDefault);
    // [GCSGID]: the character set of the first entry with both ids, or null.
    // 255 stands for DEFAULT (and for a CPGID that is absent or no number).
    char* getCharSetNamefromGCSGID(int gcsgid, int cpgid);
    char* getCharSetNamefromGCSGID(const char* gcsgid, const char* cpgid);
    // [AFPFONT]: the first entry with the key (when key is not empty), or
    // with the typeface, weight and italic flag and a fitting size (size 0
    // takes any, else equal when both are cut to integers, or an outline
    // font).
    tagAFP_FONTNAME* getAFPFontName(const char* key, const char* typeface, int weight, bool italic,
                                    float size);
    zorLinkedList<char>* getBoldSuffixList() { return boldSuffixes; }
    zorLinkedList<char>* getItalicSuffixList() { return italicSuffixes; }
    zorLinkedList<char>* getBoldItalicSuffixList() { return boldItalicSuffixes; }

    // --- adding; the definition owns what it is given. A null entry only
    // creates the list (nothing for the GCSGID and alias forms).
    void addCodedFont(FOCA_CODEDFONTMAP* entry);
    void addCharSet(FOCA_CHARACTERSET* entry);
    void addFontGroup(tagFOCA_FONTGROUP* entry);
    void addFontName(tagFOCA_FONTNAME* entry);
    void addCodePage(FOCA_CODEPAGEMAP* entry);
    void addAFPFontName(tagAFP_FONTNAME* entry);
    void addCSRendering(tagCHARSET_RENDERING* entry);
    void addInputFontAlias(tagInputFontAlias* entry);
    void addGCSGIDEntry(tagGCSGID* entry);
    // Parses one [GCSGID] line (see load) and appends its entry.
    void addGCSGIDEntry(const char* line);
    // Append only when the lookup without default finds no entry of the
    // name; true when appended (the caller keeps a refused entry).
    bool checkAndAddCodedFont(FOCA_CODEDFONTMAP* entry);
    bool checkAndAddCharacterSet(FOCA_CHARACTERSET* entry);
    bool checkAndAddFontGroup(tagFOCA_FONTGROUP* entry);
    bool checkAndAddCodePage(FOCA_CODEPAGEMAP* entry);
    bool checkAndAddInputFontAlias(tagInputFontAlias* entry);

    // Logs the [AFPFONT] entries (with the setting DevTest on).
    void printAFPFontSection();

    struct Indexes; // the name indexes, one per indexed section

private:
    enum Section {
        SEC_NONE,
        SEC_XFONT,
        SEC_CHARSET,
        SEC_FGID,
        SEC_FONTFILE,
        SEC_AFPFONT,
        SEC_CODEPG,
        SEC_CSRENDERING,
        SEC_FONTSUFFIX,
        SEC_INPUTALIASES,
        SEC_GCSGID
    };
    Section sectionOf(const char* line) const;
    // Reads the lines of one section into line until the end of the file
    // (false) or the next header-like line (true, left in line).
    bool readSection(Section section, zorString* line);
    void addLine(Section section, char* line);
    void addXFontLine(char* line);
    void addCharSetLine(char* line);
    void addFGIDLine(char* line);
    void addFontFileLine(char* line);
    void addCodePageLine(char* line);
    void addAFPFontLine(char* line);
    void addCSRenderingLine(char* line);
    void addFontSuffixLine(char* line);
    void addInputAliasLine(char* line);
    void applySuffixDefaults();

    FILE* file;
    bool loaded;
    bool focaLogged;
    zorLinkedList<FOCA_CODEDFONTMAP>* codedFonts;
    zorLinkedList<FOCA_CHARACTERSET>* charSets;
    zorLinkedList<tagFOCA_FONTGROUP>* fontGroups;
    zorLinkedList<tagFOCA_FONTNAME>* fontNames;
    zorLinkedList<FOCA_CODEPAGEMAP>* codePages;
    zorLinkedList<tagAFP_FONTNAME>* afpFontNames;
    zorLinkedList<tagGCSGID>* gcsgids;
    zorLinkedList<tagCHARSET_RENDERING>* csRenderings;
    zorLinkedList<char>* boldSuffixes;
    zorLinkedList<char>* italicSuffixes;
    zorLinkedList<char>* boldItalicSuffixes;
    zorLinkedList<tagInputFontAlias>* inputFontAliases;
    zorLogStream* pmLogStream; // the run's log, not owned
    // The font-file headers of the output format at load time.
    const char* fontFileHeaders[2];
    std::unique_ptr<Indexes> index;
};

#endif
