// zorColor: one named colour of the AFP colour table ([AFPColorTable] in the
// settings), with the tolerance ranges used to match input colours against it,
// and the colour-space conversions the outputs share.
//
// Packed colour values used throughout the library:
//   RGB  (colour space 1): red | green << 8 | blue << 16 (0x00BBGGRR)
//   CMYK (colour space 2): cyan << 24 | magenta << 16 | yellow << 8 | black
// getRGB() differs on purpose: it returns the entry's four value bytes as they
// lie in memory (0, red, green, blue), i.e. red << 8 | green << 16 | blue << 24;
// callers shift it right by 8 to get packed RGB.
#ifndef ZORCOLOR_H
#define ZORCOLOR_H

class zorColor {
public:
    enum { SPACE_RGB = 1, SPACE_CMYK = 2 };

    zorColor();
    // Not virtual: owning lists run it and release the storage.
    ~zorColor();
    zorColor(const zorColor&) = delete;
    zorColor& operator=(const zorColor&) = delete;

    // Name: a copy is stored; null clears it.
    void setName(const char* name);
    char* getName() const { return name; }

    // 1 RGB, 2 CMYK.
    void setColorSpace(int space) { colorSpace = space; }
    int getColorSpace() const { return colorSpace; }

    // Component bytes. setRGB and setCMYK store the value bytes only; they do
    // not change the colour space.
    void setRGB(unsigned char red, unsigned char green, unsigned char blue);
    void setCMYK(unsigned char cyan, unsigned char magenta, unsigned char yellow,
                 unsigned char black);
    unsigned char getComponent(int i) const { return (i >= 0 && i < 4) ? value[i] : 0; }

    // The value bytes in memory order 0, red, green, blue (see above). A CMYK
    // entry gives its converted RGB in the same layout.
    unsigned long getRGB() const;

    void setTolerance(int t) { tolerance = t; }
    int getTolerance() const { return tolerance; }
    void setMinShadingValue(int v) { minShading = v; }
    int getMinShadingValue() const { return minShading; }
    void setMaxShadingValue(int v) { maxShading = v; }
    int getMaxShadingValue() const { return maxShading; }

    // Each component's range becomes value - t .. value + t, limited to 0..255.
    void evaluateToleranceRange(int t);
    unsigned char getLowerBound(int i) const { return (i >= 0 && i < 4) ? lower[i] : 0; }
    unsigned char getUpperBound(int i) const { return (i >= 0 && i < 4) ? upper[i] : 0; }

    // RGB entries only: within the tolerance ranges when tolerant, else exact.
    bool doesRGBMatch(unsigned char r, unsigned char g, unsigned char b, bool tolerant) const;
    // An RGB entry compares the converted colour within its ranges; a CMYK
    // entry within its ranges (tolerant) or exactly.
    bool doesCMYKMatch(unsigned char c, unsigned char m, unsigned char y, unsigned char k,
                       bool tolerant) const;

    // Standard OCA code of the entry's name (case ignored): blue 1 ... brown 16,
    // medium 0xFF08; 0 for any other name, "Default" included.
    unsigned getSpotColorValue() const;

    // Conversions. Each channel = 255 * (1 - (ch * (1 - k) + k)) with ch and k
    // as fractions of 255, rounded to the nearest byte.
    static void CMYK2RGB(unsigned char c, unsigned char m, unsigned char y, unsigned char k,
                         unsigned char* r, unsigned char* g, unsigned char* b);
    static long CMYK2RGB(long cmyk);            // packed CMYK -> packed RGB
    // A PDF page's DeviceCMYK inks as PDF viewers show them where no profile
    // describes them: each corner of the ink cube has the red, green and
    // blue it prints as, and a mix is weighed by its share of each ink.
    // Four bytes a pel in, three out.
    static void inksToRGB(const unsigned char* cmyk, unsigned char* rgb, int count);
    static long INK2RGB(long cmyk);             // packed CMYK -> packed RGB
    static unsigned char INK2GS(long cmyk);
    static unsigned char RGB2GS(long rgb);      // 0.3 r + 0.59 g + 0.11 b, truncated
    static unsigned char CMYK2GS(long cmyk);
    // Highlight colours: a black tint of 255 * (1 - percentage / 100); the
    // value itself (the highlight colour number) does not change the grey.
    static long HIGHLIGHT2RGB(long value, int percentage);
    static unsigned char HIGHLIGHT2GS(long value, int percentage);
    // CIELab: L in bits 16-23 (0..255 as 0..100 %), a and b ignored.
    static long CIELAB2RGB(long value);
    static unsigned char CIELAB2GS(long value);

private:
    char* name;
    int colorSpace;
    unsigned char value[4];
    int tolerance;
    int minShading;
    int maxShading;
    unsigned char lower[4];
    unsigned char upper[4];
};

#endif
