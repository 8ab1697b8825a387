// zorMappingDef: the loaded font mapping definition (held by the registry).
#ifndef ZORMAPPINGDEF_H
#define ZORMAPPINGDEF_H

class zorLogStream;
template <class T> class zorLinkedList;
struct tagGCSGID;

// [CODEPG] entry of the font mapping definition: a plain record.
struct FOCA_CODEPAGEMAP {
    char codePageName[9];  // up to 8 characters
    char fileBaseName[10]; // the code page file's base name (the CPGID)
    char encoding[10];     // the Windows code page
};

class zorMappingDef {
public:
    zorMappingDef();
    ~zorMappingDef();
    zorMappingDef(const zorMappingDef&) = delete;
    zorMappingDef& operator=(const zorMappingDef&) = delete;

    // BEGIN code page and character set lookups (first shape; the font
    // logging reads them). The definition owns the entries it is given.
    void addCodePage(FOCA_CODEPAGEMAP* entry);
    // The [CODEPG] entry of name (case ignored); with fallback the DEFAULT
    // entry when there is none; null otherwise.
    FOCA_CODEPAGEMAP* getCodePage(const char* name, bool fallback);
    void addGCSGID(tagGCSGID* entry);
    // [GCSGID]: the character set of the first entry with both ids, or null.
    // 255 stands for DEFAULT (and for a CPGID that is absent or no number).
    char* getCharSetNamefromGCSGID(int gcsgid, int cpgid);
    char* getCharSetNamefromGCSGID(const char* gcsgid, const char* cpgid);
    // END code page and character set lookups

private:
    zorLogStream* pmLogStream; // the run's log, not owned
    zorLinkedList<FOCA_CODEPAGEMAP>* codePages;
    zorLinkedList<tagGCSGID>* gcsgids;
};

#endif
