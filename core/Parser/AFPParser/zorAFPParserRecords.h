// Plain records that the AFP parsers build and lists own: text chunks of
// CID-keyed fonts, the overlay includes of page modification controls and
// the data of one No Operation field, one Map Data Resource repeating group.
#ifndef ZORAFPPARSERRECORDS_H
#define ZORAFPPARSERRECORDS_H

#include <cstdint>

struct _cid_font_entity;

// One run of consecutive double-byte code points of a CID-keyed font that
// fall into the same font subset, with its translated text.
struct _vmr_text_chunk {
    unsigned char* codePoints; // owned copy of the two-byte code points
    int codePointsLength;      // bytes
    char* text;                // owned copy, zero-terminated
    int textLength;            // characters
    _cid_font_entity* fontEntity; // not owned
    int fontSubsetId;             // -1 when no code point could be mapped

    // Copies the code points and the text only when their pointer is set and
    // their length positive; otherwise the member stays null with length 0.
    _vmr_text_chunk(const unsigned char* codePoints, int length, const char* text, int textLength,
                    int fontSubsetId, _cid_font_entity* entity);
    ~_vmr_text_chunk();
    _vmr_text_chunk(const _vmr_text_chunk&) = delete;
    _vmr_text_chunk& operator=(const _vmr_text_chunk&) = delete;
};

// One overlay or page segment include of a page modification control.
struct _zorResourceObjectInclude {
    unsigned char objectType; // X'DF' overlay, X'5F' page segment
    char name[9];             // at most 8 characters and a terminating zero
    short xOrigin;
    short yOrigin;
    unsigned short orientation; // X'0000', X'2D00', X'5A00', X'8700'

    _zorResourceObjectInclude();
    // Copies at most 8 characters of the text (null empties the name), so a
    // longer text never runs past the field.
    void setName(const char* text);
    // Owns nothing: only empties the name.
    ~_zorResourceObjectInclude();
};

// One No Operation field's data, handed from noOperation to its caller,
// which frees both arrays and the record.
struct _NoOperationData {
    long length;          // data bytes
    char* text;           // length + 1: translated from EBCDIC, NUL-terminated
    unsigned char* raw;   // length + 1: as read

    _NoOperationData() : length(0), text(nullptr), raw(nullptr) {}
    ~_NoOperationData()
    {
        delete[] text;
        delete[] raw;
    }
    _NoOperationData(const _NoOperationData&) = delete;
    _NoOperationData& operator=(const _NoOperationData&) = delete;
};

// The initial text conditions of a page or overlay, from the control
// sequences of its environment group's Presentation Text Descriptor. Every
// text object of the page or overlay starts from them.
struct textCondition {
    int64_t initialInline;    // AMI
    int64_t initialBaseline;  // AMB
    int64_t baselineIncrement; // SBI
    unsigned char fontLocalId; // SCFL; 255: no font
    int64_t inlineMargin;     // SIM
    int64_t intercharAdjust;  // SIA
    uint64_t textColor;       // STC, SEC
    uint32_t iAxisRaw;        // STO as read
    uint32_t bAxisRaw;
    int32_t iAxisDegrees;     // STO checked
    int32_t iAxisMinutes;
    int32_t bAxisDegrees;
    int32_t bAxisMinutes;
    int32_t colorSpace;       // 5: standard OCA colour

    textCondition()
        : initialInline(0), initialBaseline(0), baselineIncrement(0), fontLocalId(0), inlineMargin(0),
          intercharAdjust(0), textColor(0), iAxisRaw(0), bAxisRaw(0), iAxisDegrees(0), iAxisMinutes(0),
          bAxisDegrees(0), bAxisMinutes(0), colorSpace(0)
    {
    }
};

// What the triplet decoder found in one Map Data Resource repeating group.
// Texts are zero-terminated and cut to their arrays.
struct _zor_MDRRepeatingGroup {
    unsigned char referenceType; // X'84', X'CE' or X'DE' of the naming name; 0 when none
    char referenceName[253];     // for X'DE' the font's full name
    unsigned char objectClass;   // X'41': a data-object font
    char objectIdentifier[33];   // registered object identifier as hexadecimal text
    char objectTypeName[33];
    char releaseLevel[9];
    char companyName[34];
    uint16_t gcsgid;
    uint16_t cpgid;              // the CCSID when gcsgid is 0
    char localName[253];         // internal reference: the local id as decimal text
    char codePageName[253];
    uint16_t encodingSchemeCodePage;
    uint16_t encodingSchemeUserData;
    // From the Data Object Font Descriptor.
    unsigned char fontFlags;
    unsigned char fontTechnology;
    uint16_t verticalFontSize;
    uint16_t horizontalScaleFactor;
    uint16_t characterRotation;
    uint16_t encodingEnvironment;
    uint16_t encodingIdentifier;

    _zor_MDRRepeatingGroup() { defValue(); }
    ~_zor_MDRRepeatingGroup() { defValue(); }
    void initialize() { defValue(); }
    void finalize() { defValue(); }
    void reset() { defValue(); }
    // Every number 0, every text empty.
    void defValue();
    // Copies text into one of the record's arrays, cut to fit.
    template <unsigned N> static void setText(char (&to)[N], const char* text) { copyText(to, N, text); }

private:
    static void copyText(char* to, unsigned size, const char* text);
};

#endif
