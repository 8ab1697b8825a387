// zorAliasFont: a font name with the name of the Type 1 font file (PFB) that
// renders it. Character-set entries of the font mapping definition, input
// font aliases and AFP fonts keep lists of them.
#ifndef ZORALIASFONT_H
#define ZORALIASFONT_H

class zorAliasFont {
public:
    zorAliasFont();
    // Both texts are copied without one leading and one trailing double
    // quote; null leaves a text unset. The setters do the same.
    zorAliasFont(const char* name, const char* pfbName);
    ~zorAliasFont();
    zorAliasFont(const zorAliasFont&) = delete;
    zorAliasFont& operator=(const zorAliasFont&) = delete;

    char* getName() { return name; }
    char* getPFBName() { return pfbName; }
    void setName(const char* text);
    void setPFBName(const char* text);

private:
    char* name;
    char* pfbName;
};

#endif
