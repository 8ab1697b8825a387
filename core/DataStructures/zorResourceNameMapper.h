// zorResourceNameMapper: the names under which the resource libraries store
// a print file's resources (hash ids), from the alias records of the print
// file, one per registry. With the option ZORNOP on, the AFP parser adds an
// entry per alias record; the pool and the font operations ask it for the
// hash id of a resource name and kind.
//
// The entries are the zorResourceAliasName family, one class per kind;
// a character-set entry also carries the alias fonts that may replace it.
#ifndef ZORRESOURCENAMEMAPPER_H
#define ZORRESOURCENAMEMAPPER_H

#include "zorRes.h"

class zorAliasFont;
class zorString;
template <class T> class zorLinkedList;

class zorResourceAliasName {
public:
    zorResourceAliasName();
    virtual ~zorResourceAliasName();
    zorResourceAliasName(const zorResourceAliasName&) = delete;
    zorResourceAliasName& operator=(const zorResourceAliasName&) = delete;

    // The resource kind of the entry.
    virtual zorRes::ResType getType() = 0;

    void setUsed(bool b) { used = b; }
    bool isUsed() const { return used; }
    // Texts: copies; null clears.
    void setResourceName(const char* name);
    char* getResourceName() const;
    void setAliasName(const char* name);
    char* getAliasName() const;

private:
    bool used;
    zorString* resourceName;
    zorString* aliasName; // the hash id
};

class zorOverlayAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_OVERLAY; }
};
class zorPageSegmentAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_PAGESEGMENT; }
};
class zorCodedFontAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_FONT; }
};
class zorCodePageAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_CODEPAGE; }
};
class zorFormDefAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_FORMDEF; }
};
class zorGOCAAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_GOCA; }
};
class zorObjectAliasName : public zorResourceAliasName {
public:
    zorRes::ResType getType() override { return zorRes::RES_OBJECTCONTAINER; }
};

class zorCharSetAliasName : public zorResourceAliasName {
public:
    zorCharSetAliasName();
    ~zorCharSetAliasName() override;
    zorRes::ResType getType() override { return zorRes::RES_FONT; }

    // Appends an alias font (nothing for a null name).
    void addAliasFont(const char* name, const char* pfbName);
    zorLinkedList<zorAliasFont>* getAliasFontList() { return aliasFonts; }
    // Deletes the held list and takes the given one over.
    void setAliasFontList(zorLinkedList<zorAliasFont>* list);

private:
    zorLinkedList<zorAliasFont>* aliasFonts;
};

class zorResourceNameMapper {
public:
    typedef zorLinkedList<zorResourceAliasName> AliasList;

    zorResourceNameMapper();
    ~zorResourceNameMapper();
    zorResourceNameMapper(const zorResourceNameMapper&) = delete;
    zorResourceNameMapper& operator=(const zorResourceNameMapper&) = delete;

    // Takes the entry over and files it by kind (fonts by the first letter
    // of the resource name: X coded fonts, C character sets). An entry that
    // fits no list (GOCA, a font of another letter) is deleted.
    void addAliasName(zorResourceAliasName* entry);
    // Builds the entry of one alias record text ("name=hashid" or
    // "name#hashid", for a character set followed by ",font,pfb"; the first
    // letter of the hash id gives the kind) and adds it. False when the text
    // gives no entry.
    bool addAliasRecord(const char* text);
    // A No Operation text that contains "ZOR,M" (case ignored) is an alias
    // record from its seventh character on: its entry is added and the
    // answer is true. Any other text is no alias record (false).
    bool addNOPAliasRecord(const char* nopText);
    // The first entry of a resource name and kind, or null. Fonts are also
    // found under a name that differs in the second character ("?" and "0"
    // and "1" as the entries were recorded). The name is not changed.
    zorResourceAliasName* getAliasNameObject(const char* name, zorRes::ResType kind);
    char* getAliasName(const char* name, zorRes::ResType kind);
    // The resource name of the first entry with this hash id, or null.
    char* getActualName(const char* alias);

    AliasList* getFormDefAliasNameList() { return formDefs; }
    void setFormDefAliasNameList(AliasList* list);
    AliasList* getOverlayAliasNameList() { return overlays; }
    void setOverlayAliasNameList(AliasList* list);
    AliasList* getPageSegmentAliasNameList() { return pageSegments; }
    void setPageSegmentAliasNameList(AliasList* list);
    AliasList* getCodedFontAliasNameList() { return codedFonts; }
    void setCodedFontAliasNameList(AliasList* list);
    AliasList* getCharacterSetAliasNameList() { return charSets; }
    void setCharacterSetAliasNameList(AliasList* list);
    AliasList* getCodePageAliasNameList() { return codePages; }
    void setCodePageAliasNameList(AliasList* list);
    AliasList* getObjectAliasNameList() { return objects; }
    void setObjectAliasNameList(AliasList* list);

private:
    AliasList** listFor(zorRes::ResType kind, const char* name);

    AliasList* formDefs;
    AliasList* overlays;
    AliasList* pageSegments;
    AliasList* codedFonts;
    AliasList* charSets;
    AliasList* codePages;
    AliasList* objects;
};

#endif
