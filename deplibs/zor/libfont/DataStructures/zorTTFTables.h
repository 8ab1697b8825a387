// Records of a TrueType/OpenType font file: the table directory at the start
// of the file and the global tables the parsers keep. Every multi-byte value
// of the file is big-endian; 32-bit values are kept zero-extended in 64-bit
// fields, 16-bit values in 16-bit fields of the stated signedness.
#ifndef ZORTTFTABLES_H
#define ZORTTFTABLES_H

#include <cstdint>

// One table record of the directory.
struct sfnt_table
{
    char tag[5] = {0, 0, 0, 0, 0}; // the four tag characters and a zero byte
    uint64_t checkSum = 0;
    uint64_t offset = 0; // from the start of the file
    uint64_t length = 0; // in bytes
};

// The offset table at the start of the file, and where reads may go: the
// readers of zorTTFUtils check every read against the end of the file and
// against the end of the table last located.
struct sfnt_table_directory
{
    uint64_t version = 0; // 0x00010000 for TrueType outlines
    uint16_t numTables = 0;
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;
    sfnt_table* tables = nullptr; // numTables records, in file order

    long fileLength = -1;  // bytes of the font; -1 while unknown
    char windowTag[32] = {0}; // what reads are bounded by, for messages
    long windowEnd = -1;   // first offset past the readable range; -1: none

    sfnt_table_directory() = default;
    ~sfnt_table_directory() { delete[] tables; }
    sfnt_table_directory(const sfnt_table_directory&) = delete;
    sfnt_table_directory& operator=(const sfnt_table_directory&) = delete;
};

struct tt_head_table
{
    uint64_t version = 0, fontRevision = 0, checkSumAdjustment = 0, magicNumber = 0;
    uint16_t flags = 0, unitsPerEm = 0;
    unsigned char created[8] = {0}, modified[8] = {0};
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int16_t macStyle = 0, lowestRecPPEM = 0, fontDirectionHint = 0;
    int16_t indexToLocFormat = 0, glyphDataFormat = 0;
};

struct tt_hhea_table
{
    uint64_t version = 0;
    int16_t ascender = 0, descender = 0, lineGap = 0;
    uint16_t advanceWidthMax = 0;
    int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
    int16_t caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0;
    int16_t reserved[4] = {0, 0, 0, 0};
    int16_t metricDataFormat = 0;
    uint16_t numberOfHMetrics = 0;
};

struct tt_maxp_table
{
    uint64_t version = 0;
    uint16_t numGlyphs = 0, maxPoints = 0, maxContours = 0, maxCompositePoints = 0;
    uint16_t maxCompositeContours = 0, maxZones = 0, maxTwilightPoints = 0, maxStorage = 0;
    uint16_t maxFunctionDefs = 0, maxInstructionDefs = 0, maxStackElements = 0;
    uint16_t maxSizeOfInstructions = 0, maxComponentElements = 0, maxComponentDepth = 0;
};

struct tt_vhea_table
{
    uint64_t version = 0;
    int16_t vertTypoAscender = 0, vertTypoDescender = 0, vertTypoLineGap = 0;
    int16_t advanceHeightMax = 0, minTopSideBearing = 0, minBottomSideBearing = 0;
    int16_t yMaxExtent = 0, caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0;
    int16_t reserved[4] = {0, 0, 0, 0};
    int16_t metricDataFormat = 0;
    uint16_t numOfLongVerMetrics = 0;
};

struct tt_os2__table
{
    uint16_t version = 0;
    int16_t xAvgCharWidth = 0;
    uint16_t usWeightClass = 0, usWidthClass = 0;
    int16_t fsType = 0, ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0;
    int16_t ySubscriptYOffset = 0, ySuperscriptXSize = 0, ySuperscriptYSize = 0;
    int16_t ySuperscriptXOffset = 0, ySuperscriptYOffset = 0, yStrikeoutSize = 0;
    int16_t yStrikeoutPosition = 0, sFamilyClass = 0;
    unsigned char panose[10] = {0};
    uint64_t ulUnicodeRange1 = 0, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
    char achVendID[4] = {0, 0, 0, 0};
    uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
    int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
    uint16_t usWinAscent = 0, usWinDescent = 0;
    uint64_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
    // Read for version 2 only.
    int16_t sxHeight = 0, sCapHeight = 0;
    uint16_t usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
};

// The 258 glyph names of the standard Macintosh glyph order, shared by every
// version 1.0 post table and never freed.
extern const char* const ttMacGlyphNames[258];

struct tt_post_table
{
    uint64_t version = 0;  // the 16.16 version as read
    int64_t italicAngle = 0; // whole degrees
    int16_t underlinePosition = 0, underlineThickness = 0;
    uint64_t isFixedPitch = 0, minMemType42 = 0, maxMemType42 = 0, minMemType1 = 0, maxMemType1 = 0;
    uint16_t numberOfGlyphs = 0;
    const char* const* glyphNames = nullptr; // per glyph index
    bool ownsGlyphNames = false;             // false: the shared standard order
    uint16_t extraNameCount = 0;
    char** extraNames = nullptr; // owned; an empty name is null

    tt_post_table() = default;
    ~tt_post_table();
    tt_post_table(const tt_post_table&) = delete;
    tt_post_table& operator=(const tt_post_table&) = delete;
};

struct tt_VORG_entry
{
    uint16_t glyphIndex = 0;
    int16_t vertOriginY = 0;
};

struct tt_VORG_table
{
    int16_t defaultVertOriginY = 0;
    uint16_t count = 0;
    tt_VORG_entry* entries = nullptr; // count entries, owned

    tt_VORG_table() = default;
    ~tt_VORG_table() { delete[] entries; }
    tt_VORG_table(const tt_VORG_table&) = delete;
    tt_VORG_table& operator=(const tt_VORG_table&) = delete;
};

// One entry of "hmtx" or "vmtx".
struct tt_longMetrics
{
    uint16_t advance = 0;
    int16_t sideBearing = 0;
};

#endif
