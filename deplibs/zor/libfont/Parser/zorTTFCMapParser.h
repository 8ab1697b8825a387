// zorTTFCMapParser: reads one encoding subtable of a font's "cmap" table into
// memory and maps character codes to glyph indexes through it. Subtable
// formats 0, 2, 4, 6 and 12 are understood; any other format is reported and
// skipped, so the caller can try another subtable. Lookups outside a
// subtable's arrays give glyph 0.
#ifndef ZORTTFCMAPPARSER_H
#define ZORTTFCMAPPARSER_H

#include <cstdint>

#include "zorTTFTables.h"

class zorIOStream;
class zorLogStream;

struct cmap0
{
    unsigned char glyphIdArray[256] = {0};
};

struct cmap2_subHeader
{
    uint16_t firstCode = 0, entryCount = 0, idDelta = 0;
    uint16_t idRangeOffset = 0; // bytes from the start of glyphIndexArray
};

struct cmap2
{
    uint16_t subHeaderKeys[256] = {0}; // sub-header numbers (stored keys / 8)
    cmap2_subHeader* subHeaders = nullptr;
    long subHeaderCount = 0;
    uint16_t* glyphIndexArray = nullptr;
    long glyphCount = 0;
    ~cmap2() { delete[] subHeaders; delete[] glyphIndexArray; }
};

struct cmap4
{
    uint16_t segCountX2 = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
    uint16_t* endCode = nullptr;
    uint16_t reservedPad = 0;
    uint16_t* startCode = nullptr;
    uint16_t* idDelta = nullptr;
    uint16_t* idRangeOffset = nullptr;
    uint16_t* glyphIdArray = nullptr; // null when empty
    long glyphCount = 0;
    ~cmap4()
    {
        delete[] endCode; delete[] startCode; delete[] idDelta;
        delete[] idRangeOffset; delete[] glyphIdArray;
    }
};

struct cmap6
{
    uint16_t firstCode = 0, entryCount = 0;
    uint16_t* glyphIdArray = nullptr;
    ~cmap6() { delete[] glyphIdArray; }
};

struct cmap12_group
{
    uint64_t startCharCode = 0, endCharCode = 0, startGlyphID = 0;
};

struct cmap12
{
    uint64_t nGroups = 0;
    cmap12_group* groups = nullptr;
    ~cmap12() { delete[] groups; }
};

// One subtable read into memory; owned by the caller of cmapRead.
struct tt_cmap
{
    uint16_t format = 0;
    uint16_t platformId = 0, encodingId = 0;
    uint64_t language = 0;
    void* subtable = nullptr; // the record of the format, owned
};

class zorTTFCMapParser {
public:
    zorTTFCMapParser() : stream(nullptr), directory(nullptr), log(nullptr) {}
    zorTTFCMapParser(zorIOStream* s, sfnt_table_directory* d, zorLogStream* l)
        : stream(s), directory(d), log(l) {}
    ~zorTTFCMapParser() { stream = nullptr; directory = nullptr; log = nullptr; }
    zorTTFCMapParser(const zorTTFCMapParser&) = delete;
    zorTTFCMapParser& operator=(const zorTTFCMapParser&) = delete;

    // The first subtable of exactly this pair, or null when the font has
    // none or its format cannot be read.
    tt_cmap* cmapRead(unsigned short platformId, unsigned short encodingId);
    uint16_t cmapLookup(tt_cmap* cmap, long code);
    void cmapRelease(tt_cmap* cmap);

    // Readers continue at the stream's position, after the subtable header.
    cmap0* readCmap0(unsigned long length);
    cmap2* readCmap2(unsigned long length);
    cmap4* readCmap4(unsigned long length);
    cmap6* readCmap6(unsigned long length);
    cmap12* readCmap12(unsigned long length);
    uint16_t lookupCmap0(cmap0* t, long code);
    uint16_t lookupCmap2(cmap2* t, long code);
    uint16_t lookupCmap4(cmap4* t, long code);
    uint16_t lookupCmap6(cmap6* t, long code);
    uint16_t lookupCmap12(cmap12* t, long code);
    void releaseCmap0(cmap0* t) { delete t; }
    void releaseCmap2(cmap2* t) { delete t; }
    void releaseCmap4(cmap4* t) { delete t; }
    void releaseCmap6(cmap6* t) { delete t; }
    void releaseCmap12(cmap12* t) { delete t; }

private:
    void warn(const char* text);
    // count unsigned 16-bit values, bounded by the cmap table.
    uint16_t* readArray(long count);

    zorIOStream* stream;
    sfnt_table_directory* directory;
    zorLogStream* log;
};

#endif
