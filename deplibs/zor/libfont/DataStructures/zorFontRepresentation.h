// zorFontRepresentation: a parsed font in one of its representations (AFP
// font, Type 1 metrics or data, Type 3, TrueType, AFP character set or code
// page, PDF font). Representations are registered with the registry by unique
// id and found again by the outputs.
#ifndef ZORFONTREPRESENTATION_H
#define ZORFONTREPRESENTATION_H

class zorFontRepresentation {
public:
    zorFontRepresentation();
    virtual ~zorFontRepresentation();
    zorFontRepresentation(const zorFontRepresentation&) = delete;
    zorFontRepresentation& operator=(const zorFontRepresentation&) = delete;

    // Representation kind: 0 AFP font, 2 Type 1 PFM, 3 Type 1 PFB, 4 Type 3,
    // 5 TrueType, 7 AFP character set, 8 AFP code page, 9 PDF font.
    virtual int getType();

    // The unique id (owned by the representation), or null when it has none.
    char* getUniqueId() { return uniqueId; }
    // Stores a copy; null clears.
    void setUniqueId(const char* id);

private:
    char* uniqueId;
};

#endif
