// zorType3OutputDev: the device through which the glyph procedures of a
// PDF Type 3 font are run once, when the page device sets up the page's
// fonts. Per glyph it records the metrics of its d0 or d1 operator and the
// 1-bit image the procedure paints, and builds from them the font's Type 3
// representation (metrics, character metrics, glyphs) for the outputs; a
// procedure that paints paths marks the font as a vector font.
#ifndef ZORTYPE3OUTPUTDEV_H
#define ZORTYPE3OUTPUTDEV_H

#include <poppler/OutputDev.h>

class GfxFont;
class GfxImageColorMap;
class zorAFPFont;
class zorCharMetrics;
class zorCodePage;
class zorFontGlyph;
class zorLogStream;
class zorString;
class zorType3FontRepresentation;

class zorType3OutputDev : public OutputDev {
public:
    zorType3OutputDev();
    // What was handed to the output font stays there.
    ~zorType3OutputDev() override;
    zorType3OutputDev(const zorType3OutputDev&) = delete;
    zorType3OutputDev& operator=(const zorType3OutputDev&) = delete;

    void resetFontVars();
    void setLogStreamReference(zorLogStream* log);
    void setOutputFontAndCP(zorAFPFont* font, zorCodePage* codePage)
    {
        outputFont = font;
        outputCodePage = codePage;
    }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }
    void startPage(int, GfxState*, XRef*) override {}
    void endPage() override {}

    void updateFillColor(GfxState*) override { trace("updateFillColor\r\n"); }
    void updateStrokeColor(GfxState*) override { trace("updateStrokeColor\r\n"); }
    void updateFont(GfxState*) override { trace("updateFont\r\n"); }
    void updateCharSpace(GfxState*) override { trace("updateCharSpace\r\n"); }
    void updateWordSpace(GfxState*) override { trace("updateWordSpace\r\n"); }
    void updateLineWidth(GfxState*) override { trace("updateLineWidth\r\n"); }
    void drawString(GfxState*, const GooString*) override { trace("drawString\r\n"); }

    // Paths make the glyph a vector glyph; nothing is drawn.
    void fill(GfxState*) override { vectorTrace("fill\r\n"); }
    void eoFill(GfxState*) override { vectorTrace("eoFill\r\n"); }
    void stroke(GfxState*) override { vectorTrace("stroke\r\n"); }
    void clip(GfxState*) override { vectorTrace("clip\r\n"); }
    void eoClip(GfxState*) override { vectorTrace("eoclip\r\n"); }

    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override;
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;

    // The font bracket: codes first to last (both within 0 to 255).
    void beginType3Font(GfxFont* font, int first, int last);
    void endType3Font(GfxFont* font);
    bool beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code, const Unicode* u,
                        int uLen) override;
    void endType3Char(GfxState* state) override;
    void type3D0(GfxState* state, double wx, double wy) override;
    void type3D1(GfxState* state, double wx, double wy, double llx, double lly, double urx, double ury) override;

    // Bright-on-dark decoding of a device colour map.
    static bool getImgInvertFlag(GfxImageColorMap* colorMap);
    void addGlyphData(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                      const int* maskColors, bool invert, bool isMask);
    void createCharmetrics(GfxState* state, double wx, double wy, double llx, double lly, double urx, double ury);

    // With the d0/d1 metrics the glyph had in the last font processed.
    bool hasVectorGlyph() const { return vectorGlyph; }

private:
    bool pdfInfo() const { return logStream != nullptr && (logMask & 0x100) != 0; }
    bool all() const { return logStream != nullptr && logMask == 0x0800EFFF; }
    void trace(const char* line);
    void vectorTrace(const char* line);

    GfxFont* currentFont = nullptr;
    int codePoint = -1;
    int firstChar = 0;
    int lastChar = 0;
    int charCount = 0;
    zorString* glyphName = nullptr;
    float glyphWX = 0, glyphWY = 0, glyphLLX = 0, glyphLLY = 0, glyphURX = 0, glyphURY = 0;
    bool uniformIncrement = true;
    bool uniform8CharNames = true;
    float lastIncrement = -1.0f;
    zorAFPFont* outputFont = nullptr;
    zorType3FontRepresentation* fontRepresentation = nullptr;
    zorCharMetrics** charMetricsArray = nullptr;
    zorFontGlyph** glyphArray = nullptr;
    zorCodePage* outputCodePage = nullptr;
    zorLogStream* logStream = nullptr;
    unsigned int logMask = 0;
    bool vectorGlyph = false;
    double* fontBBox = nullptr;
};

#endif
