// zorAFPCSBuilder: turns a Type 3 font with raster glyphs (a font of PDF
// input) into an AFP raster character set for the AFP output's resource
// group, wrapped in a zorAFPCSRepresentation. Metric values (floating point
// glyph units) are rounded and cut to 16 bits; the font's height counts in
// tenths of a point.
#ifndef ZORAFPCSBUILDER_H
#define ZORAFPCSBUILDER_H

#include <cstdint>

#include "zorFontBuilder.h"

class zorType3FontRepresentation;
class zorType3FontMetrics;
namespace zor {
namespace afp {
class ResCharacterSet;
} // namespace afp
} // namespace zor

class zorAFPCSBuilder : public zorFontBuilder {
public:
    zorAFPCSBuilder();
    ~zorAFPCSBuilder() override;

    // A new zorAFPCSRepresentation owned by the caller, or null for null.
    // Throws E039 for a representation that is not a Type 3 font and E040
    // for one that cannot be converted; nothing made is kept then.
    zorRepresentation* build(zorRepresentation* input) override;
    // Resets what addFontIndex collects.
    void initialize();

    // Each does nothing when one of the three is null.
    void addFontDescriptor(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                           zor::afp::ResCharacterSet* charSet);
    void addFontControl(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                        zor::afp::ResCharacterSet* charSet);
    void addFontIndex(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                      zor::afp::ResCharacterSet* charSet);
    void addFontOrientation(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                            zor::afp::ResCharacterSet* charSet);
    void addFontPosition(zorType3FontRepresentation* font, zorType3FontMetrics* metrics,
                         zor::afp::ResCharacterSet* charSet);

    // qsort order of two pointers to character metrics pointers: null first,
    // then by alias identifier when both have one, else by identifier
    // (byte-wise).
    static int compare(const void* a, const void* b);

private:
    bool logsDetails() const;

    uint16_t maxCharIncrement;
    int16_t maxAscender;
    int16_t maxDescender;
    int16_t minASpace;
    int16_t maxBaselineOffset;
};

#endif
