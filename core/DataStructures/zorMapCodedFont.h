// zorMapCodedFont: one entry of a Map Coded Font structured field as the
// mapped resource keeps it (GCSGID, CPGID, font height). First shape: the
// fields the core services read.
#ifndef ZORMAPCODEDFONT_H
#define ZORMAPCODEDFONT_H

class zorMapCodedFont {
public:
    zorMapCodedFont();
    ~zorMapCodedFont();
    zorMapCodedFont(const zorMapCodedFont&) = delete;
    zorMapCodedFont& operator=(const zorMapCodedFont&) = delete;

    // Texts: copies; null clears.
    void setGCSGID(const char* text);
    char* getGCSGID() const { return gcsgid; }
    void setCPGID(const char* text);
    char* getCPGID() const { return cpgid; }
    // Font height in tenths of a point.
    void setFontHeight(int h) { fontHeight = h; }
    int getFontHeight() const { return fontHeight; }

private:
    char* gcsgid;
    char* cpgid;
    int fontHeight;
};

#endif
