// The records of a printer font metrics (PFM) file: the header (a 117-byte
// font header and its 30-byte extension), the extended text metrics and the
// three texts behind them. Numbers are little-endian in the file, with no
// gaps between fields; the records hold them as plain members and convert
// from and to the file's bytes in one place.
#ifndef ZORTYPE1PFMRECORDS_H
#define ZORTYPE1PFMRECORDS_H

#include <cstdint>

const int ZOR_FONT_PFM_HEADER_SIZE = 147;
const int ZOR_FONT_PFM_ETM_SIZE = 52;

struct ZOR_FONT_PFM_Header {
    uint16_t dfVersion = 0;
    uint32_t dfSize = 0;
    char dfCopyright[60] = {0};
    uint16_t dfType = 0;
    uint16_t dfPoints = 0;
    uint16_t dfVertRes = 0;
    uint16_t dfHorizRes = 0;
    int16_t dfAscent = 0;
    uint16_t dfInternalLeading = 0;
    uint16_t dfExternalLeading = 0;
    uint8_t dfItalic = 0;
    uint8_t dfUnderline = 0;
    uint8_t dfStrikeOut = 0;
    int16_t dfWeight = 0;
    uint8_t dfCharSet = 0;
    uint16_t dfPixWidth = 0;
    uint16_t dfPixHeight = 0;
    uint8_t dfPitchAndFamily = 0;
    uint16_t dfAvgWidth = 0;
    int16_t dfMaxWidth = 0;
    uint8_t dfFirstChar = 0;
    uint8_t dfLastChar = 0;
    uint8_t dfDefaultChar = 0;
    uint8_t dfBreakChar = 0;
    uint16_t dfWidthBytes = 0;
    uint32_t dfDevice = 0;
    uint32_t dfFace = 0;
    uint32_t dfBitsPointer = 0;
    uint32_t dfBitsOffset = 0;
    uint16_t dfSizeFields = 0;
    uint32_t dfExtMetricsOffset = 0;
    uint32_t dfExtentTable = 0;
    uint32_t dfOriginTable = 0;
    uint32_t dfPairKernTable = 0;
    uint32_t dfTrackKernTable = 0;
    uint32_t dfDriverInfo = 0;
    uint32_t dfReserved = 0;

    // From / into the file's 147 bytes.
    void fromBytes(const unsigned char* b);
    void toBytes(unsigned char* b) const;
};

// Twenty-six 16-bit fields; etmLowerCaseDescent is read as unsigned,
// etmSlant (tenths of a degree) and etmSuperScript as signed.
struct ZOR_FONT_PFM_ExtTextMetrics {
    int16_t etmSize = 0;
    int16_t etmPointSize = 0;
    int16_t etmOrientation = 0;
    int16_t etmMasterHeight = 0;
    int16_t etmMinScale = 0;
    int16_t etmMaxScale = 0;
    int16_t etmMasterUnits = 0;
    int16_t etmCapHeight = 0;
    int16_t etmXHeight = 0;
    int16_t etmLowerCaseAscent = 0;
    uint16_t etmLowerCaseDescent = 0;
    int16_t etmSlant = 0;
    int16_t etmSuperScript = 0;
    int16_t etmSubScript = 0;
    int16_t etmSuperScriptSize = 0;
    int16_t etmSubScriptSize = 0;
    int16_t etmUnderlineOffset = 0;
    int16_t etmUnderlineWidth = 0;
    int16_t etmDoubleUpperUnderlineOffset = 0;
    int16_t etmDoubleLowerUnderlineOffset = 0;
    int16_t etmDoubleUpperUnderlineWidth = 0;
    int16_t etmDoubleLowerUnderlineWidth = 0;
    int16_t etmStrikeOutOffset = 0;
    int16_t etmStrikeOutWidth = 0;
    int16_t etmKernPairs = 0;
    int16_t etmKernTracks = 0;

    // From / into the file's 52 bytes.
    void fromBytes(const unsigned char* b);
    void toBytes(unsigned char* b) const;
};

// The device name, the face name and the driver information (the
// PostScript font name) that follow the records.
struct tagZOR_FONT_PFM_PSInfo {
    tagZOR_FONT_PFM_PSInfo();
    ~tagZOR_FONT_PFM_PSInfo();
    tagZOR_FONT_PFM_PSInfo(const tagZOR_FONT_PFM_PSInfo&) = delete;
    tagZOR_FONT_PFM_PSInfo& operator=(const tagZOR_FONT_PFM_PSInfo&) = delete;

    // Copies (cut to 15 bytes for the device name); null empties.
    void setDeviceName(const char* text);
    void setFaceName(const char* text);
    void setDriverInfo(const char* text);

    char deviceName[16];
    char* faceName;
    char* driverInfo;
};

#endif
