// zorAFPTextMetrics: the character metrics of an AFP character set as the
// text of one code page meets them. A byte of the text as read names a
// GCGID through the code page, and the character set holds the metrics of
// that GCGID: its increment, A-space, B-space and glyph. A coded font's
// metrics are those of its character set, found in the run's resources.
// The outputs that measure or place text by the font's own characters (the
// text grid, the raster output) share this lookup.
#ifndef ZORAFPTEXTMETRICS_H
#define ZORAFPTEXTMETRICS_H

class zorAFPCharMetrics;
class zorAFPFont;
class zorAFPFontMetrics;
class zorCodePage;
class zorIPSFontRepresentation;
class zorTextObject;
struct tagCODEPAGE_USEDCHAR;

class zorAFPTextMetrics {
public:
    enum { CODE_POINT_COUNT = 256 };

    // The metrics of the text's font in the code page of its mapped font
    // (a scripting-facility font's own code page when there is no mapped
    // font). Nothing is found for a .zfm record or a font without AFP
    // character metrics.
    explicit zorAFPTextMetrics(zorTextObject* text);
    zorAFPTextMetrics(zorAFPFont* font, zorCodePage* codePage);
    zorAFPTextMetrics(const zorAFPTextMetrics&) = delete;
    // The code page a text's bytes are read in: its mapped font's, else a
    // scripting-facility font's own; null otherwise.
    static zorCodePage* codePageOf(zorTextObject* text, zorAFPFont* font);
    zorAFPTextMetrics& operator=(const zorAFPTextMetrics&) = delete;

    // Both the character set's metrics and the code page were found.
    bool isValid() const { return metrics != nullptr && codePage != nullptr; }
    // The font that holds the metrics: the character set of a coded font.
    zorAFPFont* getCharacterSet() const { return characterSet; }
    zorIPSFontRepresentation* getRepresentation() const { return representation; }
    zorAFPFontMetrics* getFontMetrics() const { return metrics; }
    zorCodePage* getCodePage() const { return codePage; }
    // The code page's space character, 0x40 when it names none.
    int getSpaceCodePoint() const;

    // The metrics of a byte of the text as read; null when the code page
    // has no GCGID for it or the character set no metrics for the GCGID.
    zorAFPCharMetrics* getCharMetrics(unsigned char code);
    // The metrics a byte is drawn and measured with: its own, else those of
    // the code page's default character, else those of its blank; null
    // when the set has none of them. A character the set lacks then takes
    // the default character's place instead of collapsing to nothing.
    zorAFPCharMetrics* getShownCharMetrics(unsigned char code);
    // The increment getShownCharMetrics gives a byte in metric units; the
    // font's space increment when it gives none.
    int getShownCharIncrement(unsigned char code);

    // Gives each code the record counts as used the metrics of the byte it
    // was read as, where the record has none yet.
    void fillUsedChars(tagCODEPAGE_USEDCHAR* record);

    // Metric units to units of a resolution: relative metrics are in
    // thousandths of the em, so they scale by the font height (tenths of a
    // point; 10 points when it is not set); absolute ones are in units of
    // the font resolution.
    double getMetricScale(double resolution) const;
    // The increment of a character at rotation 0 in metric units: the
    // font's uniform increment, else the character's own, never more than
    // the font's maximum; 0 for a byte without metrics.
    int getCharIncrement(unsigned char code);
    // The font's space character increment in metric units, 0 when it
    // gives none.
    int getSpaceIncrement() const;
    // How far the blank moves in metric units: its own increment where the
    // set's index has the blank (the font's uniform one in a uniform font),
    // else the font's space increment.
    int getBlankIncrement() const;
    // The width of n bytes in units of the resolution. A space code point
    // advances by the variable space (already in those units) when it is
    // positive, else by the blank's increment, else by its own.
    // Bytes without metrics add nothing and are counted in missing.
    double getTextWidth(const unsigned char* bytes, int n, double resolution, double variableSpace,
                        int* missing = nullptr);

private:
    void resolve(zorAFPFont* font);
    int incrementOf(zorAFPCharMetrics* m) const;
    zorAFPCharMetrics* metricsNamed(const char* gcgid) const;

    zorAFPFont* characterSet = nullptr;
    zorIPSFontRepresentation* representation = nullptr;
    zorAFPFontMetrics* metrics = nullptr;
    zorCodePage* codePage = nullptr;
    int height = 0;
    // Looked up once a byte: 0 not yet, 1 found, 2 none.
    unsigned char state[CODE_POINT_COUNT] = {};
    zorAFPCharMetrics* chars[CODE_POINT_COUNT] = {};
};

#endif
