// A PDF Type 3 font: the glyph procedures, the inside of its differences
// array and its bounding box, with the metric classes the PDF input fills
// from a glyph's d1 operands.
#ifndef ZORTYPE3FONTREPRESENTATION_H
#define ZORTYPE3FONTREPRESENTATION_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zorFontMetrics.h"
#include "zorFontRepresentation.h"

class zorString;

// One glyph procedure; the record owns both arrays (new[]).
struct _zorFontCharInfo
{
    char* glyphName;           // a GCGID, or "ZORSPACE" for the space glyph
    unsigned char* procedure;  // the glyph's content stream
    uint64_t procedureLength;
};

// A Type 3 font of PDF input as a PDF writer can take it over whole: its
// glyph procedures (content bytes, by glyph name), its matrix, box and
// widths in its own glyph space, and its resources with the objects they
// reach. Names are kept as PDF names are written (without the slash,
// characters outside the regular ones as #xx); in the resources and the
// objects a reference to object i of the list is written "@i@".
struct zorType3Procedures {
    struct Object {
        std::string text;  // the object, or a stream's dictionary without /Length
        bool stream = false;
        std::string data;  // a stream's bytes as the input has them, filters kept
    };
    double matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    double bbox[4] = {0, 0, 0, 0};
    // Every code, 0 to 255: those beyond the input's widths advance by 0.
    int first = 0;
    int last = -1;
    std::vector<double> widths;            // first..last, in glyph space
    std::vector<std::string> glyphNames;   // first..last; "" for a code without procedure
    std::map<std::string, std::string> procedures;
    std::string resources = "<<>>";
    std::vector<Object> objects;
    // The resources hold what a PDF/A file must not hold (transparency,
    // fonts not embedded, LZW, ...). Their strings are written in the clear,
    // in hexadecimal, for an encrypting writer to encrypt.
    bool pdfaUnfit = false;

    // A name as written here (no slash; '@' among the characters written
    // as #xx), and a number as a PDF writes it (no exponent, no trailing
    // zeros).
    static std::string nameText(const char* name)
    {
        std::string out;
        for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
            const unsigned char u = static_cast<unsigned char>(*c);
            if (u > 32 && u < 127 && std::strchr("()<>[]{}/%#@", u) == nullptr) {
                out.push_back(*c);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "#%02X", u);
                out += hex;
            }
        }
        return out;
    }
    static std::string numberText(double v)
    {
        if (!std::isfinite(v) || std::fabs(v) < 1e-10)
            return "0";
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.10f", v);
        std::string s = buffer;
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        return s == "-0" ? "0" : s;
    }
};

class zorType3FontRepresentation : public zorFontRepresentation {
public:
    zorType3FontRepresentation();
    ~zorType3FontRepresentation() override;
    ZOR_REP_TYPE getType() override { return ZOR_REP_TYPE3; }

    // Owned; the old text is deleted.
    void setEncodeStream(zorString* text);
    zorString* getEncodeStream() const { return encodeStream; }
    // Releases the held records (as deleteCharInfoArr) and takes over array
    // (new[], records made with new). The count is set apart, after the array.
    void setCharInfoArr(_zorFontCharInfo** array);
    _zorFontCharInfo** getCharInfoArr() const { return charInfoArr; }
    void setCharInfoCount(int n) { charInfoCount = n; }
    int getCharInfoCount() const { return charInfoCount; }
    // Frees the first count records that are set and the array; the count
    // stays.
    void deleteCharInfoArr();

    // The glyphs are drawn with paths rather than bitmaps.
    void setVectorGlyph(bool b) { vectorGlyph = b; }
    bool hasVectorGlyph() const { return vectorGlyph; }
    // The font matrix turns glyph space upside down (y grows downwards, as
    // cairo writes its fonts): a glyph's visual top is then its lowest y.
    void setGlyphSpaceFlipped(bool b) { glyphSpaceFlipped = b; }
    bool isGlyphSpaceFlipped() const { return glyphSpaceFlipped; }
    // Lower-left x, y, upper-right x, y; takes over a new[] array of four.
    void setFontBBox(double* box);
    double* getFontBBox() const { return fontBBox; }
    // The font as a PDF writer takes it over; null where it cannot be.
    void setProcedures(std::shared_ptr<const zorType3Procedures> p) { procedures = std::move(p); }
    const std::shared_ptr<const zorType3Procedures>& getProcedures() const { return procedures; }

private:
    zorString* encodeStream;
    _zorFontCharInfo** charInfoArr;
    int charInfoCount;
    bool vectorGlyph;
    bool glyphSpaceFlipped = false;
    double* fontBBox;
    std::shared_ptr<const zorType3Procedures> procedures;
};

class zorType3FontMetrics : public zorFontMetrics {
public:
    void setSpaceCharIncrement(float v) { spaceCharIncrement = v; }
    float getSpaceCharIncrement() const { return spaceCharIncrement; }
    void setSpaceCharCodePoint(int c) { spaceCharCodePoint = c; }
    int getSpaceCharCodePoint() const { return spaceCharCodePoint; }

private:
    float spaceCharIncrement = 0;
    int spaceCharCodePoint = 0;
};

// One glyph of a Type 3 font of PDF input, in glyph space.
class zorType3CharMetrics : public zorCharMetrics {
public:
    void setWidth(float v) { width = v; }
    float getWidth() const { return width; }
    void setAscender(float v) { ascender = v; }
    float getAscender() const { return ascender; }
    void setDescender(float v) { descender = v; }
    float getDescender() const { return descender; }
    void setASpace(float v) { aSpace = v; }
    float getASpace() const { return aSpace; }
    void setBSpace(float v) { bSpace = v; }
    float getBSpace() const { return bSpace; }
    void setCSpace(float v) { cSpace = v; }
    float getCSpace() const { return cSpace; }
    void setBaselineOffset(float v) { baselineOffset = v; }
    float getBaselineOffset() const { return baselineOffset; }
    void setPresentationWidth(float v) { presentationWidth = v; }
    float getPresentationWidth() const { return presentationWidth; }
    void setPresentationHeight(float v) { presentationHeight = v; }
    float getPresentationHeight() const { return presentationHeight; }
    // The d1 operands wx, wy, llx, lly, urx, ury; six values are copied.
    void setCharmetrics(const double* values);
    double* getCharmetrics() { return charmetrics; }

private:
    float width = 0;
    float ascender = 0;
    float descender = 0;
    float aSpace = 0;
    float bSpace = 0;
    float cSpace = 0;
    float baselineOffset = 0;
    float presentationWidth = 0;
    float presentationHeight = 0;
    double charmetrics[6] = {0, 0, 0, 0, 0, 0};
};

#endif
