// zorType3FontBuilder: turns an AFP raster font (an AFP font representation
// with AFP metrics and one bitmap per character, its used range, GCGID array,
// space and default characters set by the PDF output) into the parts of a
// PDF Type 3 font: one glyph procedure per used character (a d1 glyph that
// paints its bitmap as an inline image mask), the inside of the /Differences
// array and one width per code point of the used range. The PDF output
// writes the font with /FontMatrix [0.001 0 0 0.001 0 0], so every glyph
// space value made here is in thousandths of the point size.
// The built font also carries Type 3 font metrics as a reader of its glyph
// procedures would take them (one character metrics and bitmap per glyph,
// the space's increment and code point), so it converts on to an AFP
// character set like a Type 3 font read from a PDF file.
#ifndef ZORTYPE3FONTBUILDER_H
#define ZORTYPE3FONTBUILDER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zorFontBuilder.h"

class zorAFPCharMetrics;
class zorFontGlyph;
class zorType3CharMetrics;
class zorString;
struct _zorFontCharInfo;

class zorType3FontBuilder : public zorFontBuilder {
public:
    zorType3FontBuilder();
    ~zorType3FontBuilder() override;

    // A new zorType3FontRepresentation owned by the caller; failures are
    // thrown (E114, E008) with everything made so far released.
    zorRepresentation* build(zorRepresentation* input) override;

    // The procedure of one character; width in glyph units (1/1000 of the
    // point size). A new record (delete[] its arrays, delete it).
    _zorFontCharInfo* getCharInfo(zorRepresentation* input, zorAFPCharMetrics* metrics,
                                  bool uniformASpace, int fontASpace, int width, float pointSize);
    // The space glyph: it only advances by width.
    _zorFontCharInfo* getSpaceCharInfo(zorRepresentation* input, int width);
    // A glyph that marks nothing and advances by width: the PDF glyph name
    // and the character's own id.
    _zorFontCharInfo* emptyCharInfo(const std::string& name, const char* id, int width);
    // Append one entry to the differences text.
    void buildEncodeStream(int code, zorAFPCharMetrics* metrics);
    void buildEncodeStreamForSpaceChar(int code);

    // A glyph name as the bytes of a PDF name (without the slash): white
    // space, delimiters, '#' and bytes outside 0x21-0x7E become #XX. The
    // differences text and the procedure records share it, so /Differences
    // and /CharProcs agree whatever a print file puts in its GCGIDs.
    static std::string pdfName(const char* name);

private:
    void appendEncoding(int code, const std::string& name);
    // Records one glyph made as the metrics a reader of the Type 3 font
    // takes from it: the d1 operands (wx, wy, llx, lly, urx, ury), the
    // image matrix's horizontal and vertical scales and the bitmap.
    void addGlyphMetrics(const char* id, const double d1[6], float imageWidth, float imageHeight,
                         uint16_t pelWidth, uint16_t pelHeight, const unsigned char* bits);

    // The character metrics and bitmaps of the glyphs made so far, handed to
    // the built representation's Type 3 font metrics.
    std::vector<std::unique_ptr<zorType3CharMetrics>> glyphMetrics;
    std::vector<std::unique_ptr<zorFontGlyph>> glyphBitmaps;

    zorString* encodeStream;
    int lastCode;
    float horizontalScale;
    float verticalScale;
};

#endif
