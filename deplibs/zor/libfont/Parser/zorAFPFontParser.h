// zorAFPFontParser: reads one AFP font character set (BFN..EFN) from the
// shared MO:DCA input stream into a zorAFPFontRepresentation.
//
// It reads the font-wide records (BFN, FND, FNC), the orientations with
// their metrics (FNO, FNP), one character per FNI group filled in every
// orientation, the PostScript names of the FNN, and the raster glyphs cut
// from the pattern data (FNM, FNG) however the FNG fields split it, and
// the font programs of outline sets: a Type 1 program as the font's data,
// the objects of a CID-keyed font as its CID font data.
#ifndef ZORAFPFONTPARSER_H
#define ZORAFPFONTPARSER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zorAFPOutlineObject.h"
#include "zorFontParser.h"

class zorAFPFontMetrics;
class zorAFPFontRepresentation;
class zorFontGlyph;
class zorStructuredField;

class zorAFPFontParser : public zorFontParser {
public:
    zorAFPFontParser();
    ~zorAFPFontParser() override;

    void* open() override { return nullptr; }
    int getType() override { return 37; }
    // The character set that starts at the stream's next field (BFN), or
    // null when it does not start with one. The stream becomes the shared
    // input stream and is left after the EFN. Errors of the stream (input
    // ending before the EFN) pass on as zorException; what was built is
    // dropped. The caller owns the result.
    zorFontRepresentation* parse(zorIOStream* stream) override;
    // Character sets come only from a stream.
    zorFontRepresentation* parse(char*) override { return nullptr; }

    void initialize();
    void beginFont();
    void fontDescriptor();
    void fontControl();
    void endFont();
    void fontOrientation();
    void fontPosition();
    // The k-th FNI field of the set (from 0) fills the k-th orientation.
    void fontIndex(int k);
    void fontNameMap();
    void parseFNNData();
    void fontPatternsMap();
    void fontGraphicPatterns();
    void parseRasterData();
    // Outline sets: collects the current FNG field into the object record
    // (the FNG ordinal is not used), and hands whole objects on: a Type 1
    // program becomes the font data, a CID-keyed object an entity of the
    // CID font data.
    void parseOFData(int fngIndex, _afp_fng_result* r);
    void processPFBData(_afp_fng_result* r);
    void processCIDData(_afp_fng_result* r);
    // Developer tests: every object handed on is also written into this
    // folder (empty: none).
    void setDevTestFolder(const char* folder) { devTestFolder = folder != nullptr ? folder : ""; }

    // What the FNC announced for the records after it; kept after a parse.
    uint8_t getFNMRGLength() const { return FNMRGLength; }
    uint8_t getFNNRGLength() const { return FNNRGLength; }
    uint8_t getFNIRGLength() const { return FNIRGLength; }
    uint16_t getFNNNameCount() const { return FNNNameCount; }
    void setFNMRGLength(uint8_t v) { FNMRGLength = v; }
    void setFNNRGLength(uint8_t v) { FNNRGLength = v; }
    void setFNIRGLength(uint8_t v) { FNIRGLength = v; }
    void setFNNNameCount(uint16_t v) { FNNNameCount = v; }
    // Raster pattern alignment in bytes (1, 4 or 8), -1 for an illegal code.
    int getPatternAlignment() const { return patternAlignment; }
    uint32_t getRasterPatternDataCount() const { return rasterPatternDataCount; }

private:
    class FieldReader;

    void parseCharacterSet();
    zorLogStream* detail() const;

    std::unique_ptr<FieldReader> reader;
    zorAFPFontRepresentation* representation; // being built
    zorAFPFontMetrics* fontMetrics;           // the representation's
    zorStructuredField* currentField;         // the stream's
    bool detailLog;
    uint32_t rasterPatternDataCount;
    int patternAlignment;
    uint8_t FNMRGLength;
    uint8_t FNNRGLength;
    uint8_t FNIRGLength;
    uint16_t FNNNameCount;
    int orientationCount;
    int orientations[4]; // 0..3 in FNO order; 4 marks an empty slot
    std::vector<unsigned char> fnnData; // the FNN fields of one run

    std::vector<uint64_t> patternOffsets;       // FNM offsets, alignment units
    std::vector<unsigned char> pendingPattern;  // a pattern's part from earlier FNG data
    uint64_t patternBytesRead;                  // pattern bytes of earlier FNG fields
    uint32_t nextPatternIndex;                  // the pattern the next FNG data continues

    void endOfSet(int fniCount);

    // Outline objects (zorAFPFontParserOutline.cpp).
    void outlinePatterns();
    void endOfOutline();
    int64_t readCIDDescriptor(_afp_fng_result* r);
    void writeDevTestFile(const _afp_fng_result* r, const char* objectId, const char* extension);
    _afp_fng_result fngResult;
    int fngCount;
    std::string devTestFolder;
    void logBitmap(zorFontGlyph* g);
};

#endif
