// zorStructuredField: one MO:DCA structured field as the structured-field
// reader read it, or as a parser filled it, with a big-endian cursor over its
// data from which the parsers decode the fixed parameters and cut triplets.
//
// Structured field as read (offsets from the first byte of the length):
//   -1     1      0x5A introducer, only in introducer mode; not in the length
//    0     2      length L, counting from offset 0 to the end of the data
//    2     1      class code 0xD3
//    3     1      type code
//    4     1      category code
//    5     1      flags; bit 0x80: extension present
//    6     2      sequence number
//    8     1      extension length E, counting itself (only with flag 0x80)
//    9     E - 1  extension data
//    8 + E        data (L - 8 - E bytes; L - 8 without extension)
//
// The record owns its byte areas: setters that take a byte array copy it and
// delete the caller's array; getters of byte areas return the record's own
// bytes, valid until the area is next set.
//
// Reading beyond the end of the data is error 43, a fault of the field; it
// is never the end of the input (information 1 or 199), so a corrupt field
// is not taken for a clean end of the spool.
#ifndef ZORSFIBLOCK_H
#define ZORSFIBLOCK_H

class zorBufferStream;
class zorTriplet;

class zorStructuredField
{
public:
    static const unsigned char byMODCAByte;   // the class code 0xD3

    // Type codes (high byte of the identifier).
    static const int COUNT = 0xAA;
    static const int FONT_INDEX = 0x8C;
    static const int ATTRIBUTE = 0xA0;
    static const int COPY_COUNT = 0xA2;
    static const int DESCRIPTOR = 0xA6;
    static const int CONTROL = 0xA7;
    static const int BEGIN = 0xA8;
    static const int END = 0xA9;
    static const int MAP = 0xAB;
    static const int POSITION = 0xAC;
    static const int FONT = 0xAE;
    static const int INCLUDE = 0xAF;
    static const int TABLE = 0xB0;
    static const int MIGRATION = 0xB1;
    static const int VARIABLE = 0xB2;
    static const int LINK = 0xB4;
    static const int DATA = 0xEE;

    // Category codes (low byte of the identifier).
    static const int PAGE_SEGMENT = 0x5F;
    static const int OBJECT_AREA = 0x6B;
    static const int COLOR_ATTRIBUTE_TABLE = 0x77;
    static const int IM_IMAGE = 0x7B;
    static const int CODEPAGE = 0x87;
    static const int MEDIUM = 0x88;
    static const int FONT_TYPE = 0x89;
    static const int CODED_FONT = 0x8A;
    static const int PROCESS_ELEMENT = 0x90;
    static const int OBJECT_CONTAINER = 0x92;
    static const int PRESENTATION_TEXT = 0x9B;
    static const int INDEX = 0xA7;
    static const int DOCUMENT = 0xA8;
    static const int PAGE_GROUP = 0xAD;
    static const int PAGE = 0xAF;
    static const int GRAPHICS = 0xBB;
    static const int DATA_RESOURCE = 0xC3;
    static const int DOCUMENT_ENVIRONMENT_GROUP = 0xC4;
    static const int FORM_ENVIRONMENT_GROUP = 0xC5;
    static const int RESOURCE_GROUP = 0xC6;
    static const int OBJECT_ENVIRONMENT_GROUP = 0xC7;
    static const int ACTIVE_ENVIRONMENT_GROUP = 0xC9;
    static const int DATA_MAP = 0xCA;
    static const int PAGE_MAP = 0xCB;
    static const int MEDIUM_MAP = 0xCC;
    static const int FORM_MAP = 0xCD;
    static const int RESOURCE = 0xCE;
    static const int PAGE_OVERLAY = 0xD8;
    static const int OVERLAY = 0xDF;
    static const int DATA_MAP_TRANS_SUBCASE = 0xE3;
    static const int LINE = 0xE7;
    static const int DATA_SUPPRESSION = 0xEA;
    static const int BAR_CODE = 0xEB;
    static const int FIXED_DATA = 0xEC;
    static const int NOOPERATION = 0xEE;
    static const int IMAGE = 0xFB;

    // Validation tables, in this order.
    static const unsigned char abySFTypeCodes[17];
    static const unsigned char abySFCategoryCodes[37];

    zorStructuredField();
    ~zorStructuredField();

    zorStructuredField(const zorStructuredField&) = delete;
    zorStructuredField& operator=(const zorStructuredField&) = delete;

    // ---- header
    unsigned int getSFLength() const { return length; }
    void setSFLength(unsigned int value) { length = value; }
    // Type code * 256 + category code; the class byte 0xD3 is implied.
    unsigned int getSFTypeID() const { return id; }
    void setSFTypeID(unsigned int value) { id = value; }
    unsigned char getFlag() const { return flag; }
    void setFlag(unsigned char value) { flag = value; }
    short getSeqNo() const { return seqNo; }
    void setSeqNo(short value) { seqNo = value; }
    long getOffsetInFile() const { return offsetInFile; }
    void setOffsetInFile(long value) { offsetInFile = value; }
    bool isAfp() const { return readWithIntroducer; }
    void setAfp(bool value) { readWithIntroducer = value; }

    // ---- extension
    void setExtData(unsigned char* bytes, unsigned char count);
    unsigned char getExtLength() const;
    unsigned char* getExtensionData() const;
    void setExtLength(unsigned char count);
    // For the reader: makes the extension count bytes long and returns it to
    // be filled in place.
    unsigned char* prepareExtData(unsigned char count);

    // ---- data
    // Replaces the data by a copy of count bytes, cursor at 0, and deletes
    // the given array; null or count 0 empties it.
    void setSFData(unsigned char* bytes, unsigned short count);
    unsigned char* getSFData() const;
    unsigned int getSFDataLength() const;
    void setSFDataLength(unsigned int count);
    // The cursor position and its setter keep the full width of the data.
    unsigned int getSFDataIndex();
    void setSFDataIndex(unsigned int index);
    long getLastDataFileOffset();
    // For the reader: makes the data area count bytes long, cursor at 0, and
    // returns it to be filled in place, so field data is copied once.
    unsigned char* prepareSFData(unsigned int count);

    // Resets the header values, the introducer flag, the extension and the
    // data (the data of a previous field never shows through a new one).
    // The offset in file and the triplet record stay.
    void clear();
    bool isValidSFType() const;
    // The same test for an identifier (type code * 256 + category code).
    static bool isValidSFType(unsigned int id);
    // The next triplet at the cursor, or null at the end of the data or on a
    // zero length byte (padding). A triplet whose length runs past the data
    // or is below its own two header bytes is error 77. The returned record
    // is the field's own and is overwritten by the next call.
    zorTriplet* getTriplet();
    // Makes this record an independent copy of another; returns this.
    zorStructuredField* storeSFIBlock(zorStructuredField* source);

    // ---- cursor reads (error 63 without data area)
    unsigned char getByte();
    unsigned short getShort();
    short getSignedShort();
    unsigned int getInt();
    long getLong();
    unsigned char* getBytes(int n);
    unsigned char* getBytes() { return nullptr; }
    unsigned short getChars(char* buffer, int n);
    void skipBytes(int n);
    long getAvailableBytes();

private:
    // The data area; error 63 when there is none.
    zorBufferStream* area()
    {
        if (data == nullptr)
            throwNoData();
        return data;
    }
    [[noreturn]] static void throwNoData();

    unsigned int length;
    unsigned int id;
    unsigned char flag;
    short seqNo;
    zorBufferStream* extension;
    zorBufferStream* data;
    long offsetInFile;
    zorTriplet* triplet;
    bool readWithIntroducer;
};

#endif
