// Records, kind codes and enumerations that the document model, the page
// objects, the input parsers and the outputs share.
#ifndef ZORMODELRECORDS_H
#define ZORMODELRECORDS_H

#include <cstdint>
#include <unordered_map>

#include "zorFloatPoint.h"

class zorGraphicObject;

// A box given by its top-left and bottom-right corners.
struct _BBox {
    _zorFloatPoint topLeft;
    _zorFloatPoint bottomRight;
};

// Whether inner lies within outer, compared on whole units (raster blocks
// are cut in whole pels). A coordinate beyond the 64-bit range counts as
// that range's end, one that is not a number as 0.
inline int64_t wholeUnitsOf(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18f)
        return INT64_MAX;
    if (v <= -9.2e18f)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}
inline bool isWithinOnWholeUnits(const _BBox& inner, const _BBox& outer)
{
    return wholeUnitsOf(inner.topLeft.x) >= wholeUnitsOf(outer.topLeft.x) &&
           wholeUnitsOf(inner.topLeft.y) >= wholeUnitsOf(outer.topLeft.y) &&
           wholeUnitsOf(inner.bottomRight.x) <= wholeUnitsOf(outer.bottomRight.x) &&
           wholeUnitsOf(inner.bottomRight.y) <= wholeUnitsOf(outer.bottomRight.y);
}

// A block of objects that the raster engine draws as one image: its box, and
// whether all of it is drawn in one colour.
struct _RBBox {
    _BBox* bbox; // owned
    bool singleColor;
    bool socaColor;
    int colorSpace;
    long color;
    int objectCount;

    _RBBox() : bbox(nullptr), singleColor(false), socaColor(false), colorSpace(0), color(0), objectCount(0) {}
    // Not virtual: owning lists run it and release the storage.
    ~_RBBox() { delete bbox; }
    _RBBox(const _RBBox&) = delete;
    _RBBox& operator=(const _RBBox&) = delete;
};

// The kind code of a page object. There is no code 23.
enum GraphObjectType {
    GOT_TEXT = 0,
    GOT_LINE = 1,
    GOT_IMAGE = 2,
    GOT_CELL = 3,
    GOT_TIFF = 4,
    GOT_PIM = 5,
    GOT_AFP = 6,
    GOT_OBJECTCONTAINER = 7,
    GOT_GOCA = 8,
    GOT_AREA = 9,
    GOT_BOX = 10,
    GOT_CURVEDLINE = 11,
    GOT_FULLARC = 12,
    GOT_PARTIALARC = 13,
    GOT_FILLET = 14,
    GOT_MARKER = 15,
    GOT_BARCODE = 16,
    GOT_ANNOTATION = 17,
    GOT_BEGINCONTROL = 18,
    GOT_ENDCONTROL = 19,
    GOT_REFERENCE = 20,
    GOT_CURVE = 21,
    GOT_LINELIST = 22,
    GOT_REFERENCELIST = 24
};

// Registered MO:DCA object types of object containers and included objects.
enum IOBObjIdentifier {
    IOB_UNKNOWN = 0,
    IOB_IOCA_FS10 = 1,
    IOB_IOCA_FS11 = 2,
    IOB_IOCA_FS45 = 3,
    IOB_EPS = 4,
    IOB_TIFF = 5,
    IOB_COM_SETUP = 6,
    IOB_TAPE_LABEL_SETUP = 7,
    IOB_WIN_DIB = 8,
    IOB_OS2_DIB = 9,
    IOB_PCX = 10,
    IOB_COLOR_MAPPING_TABLE = 11,
    IOB_GIF = 12,
    IOB_JPEG = 13,
    IOB_ANACSTACK = 14,
    IOB_PDF_SINGLE_PAGE = 15,
    IOB_PDF_RESOURCE = 16,
    IOB_PCL = 17,
    IOB_IOCA_FS42 = 18,
    IOB_RESIDENT_COLOR_PROFILE = 19,
    IOB_IOCA_FS45_TILE = 20,
    IOB_EPS_TRANSPARENCY = 21,
    IOB_PDF_TRANSPARENCY = 22,
    IOB_TRUETYPE = 23,
    IOB_TRUETYPE_COLLECTION = 24,
    IOB_RESOURCE_ACCESS_TABLE = 25,
    IOB_IOCA_FS40 = 26,
    IOB_UP3I_PRINT_DATA = 27,
    IOB_COLOR_MANAGEMENT_RESOURCE = 28,
    IOB_JPEG2000 = 29,
    IOB_PNG = 30,
    IOB_BMP = 31,
    IOB_INCLUDE_UNKNOWN = 32 // an included file of a type that has no code
};

// GOCA line types; 153 marks a rule of presentation text.
enum LineType {
    LT_DEFAULT = 0,
    LT_DOTTED = 1,
    LT_SHORT_DASHED = 2,
    LT_DASH_DOT = 3,
    LT_DOUBLE_DOTTED = 4,
    LT_LONG_DASHED = 5,
    LT_DASH_DOUBLE_DOT = 6,
    LT_SOLID = 7,
    LT_INVISIBLE = 8,
    LT_PTOCA_RULE = 153
};

enum eFillType { FILL_NONE = 0, FILL_EVEN_ODD = 1, FILL_NON_ZERO = 2 };
enum CurveType { CURVE_BEZIER = 1 };
enum MaskType { MASK_SOFT = 1, MASK_COLOR_KEY = 2 };
// Where an object container's data lies: 0 in a file, otherwise in memory.
enum OCD_Origin { OCD_FILE = 0, OCD_MEMORY = 1 };

// GOCA colour mixing rules.
enum ColorMixType {
    MIX_DEFAULT = 0,
    MIX_OR = 1,
    MIX_OVERPAINT = 2,
    MIX_UNDERPAINT = 3,
    MIX_EXCLUSIVE_OR = 4,
    MIX_LEAVE_ALONE = 5,
    MIX_AVERAGE = 6
};

// GOCA pattern symbols: 0 default, 1-8 dotted densities, 9-14 hatches,
// 15 no shading, 16 solid.
enum PatternSymbolType {
    PS_DEFAULT = 0,
    PS_DOTTED1 = 1,
    PS_DOTTED2 = 2,
    PS_DOTTED3 = 3,
    PS_DOTTED4 = 4,
    PS_DOTTED5 = 5,
    PS_DOTTED6 = 6,
    PS_DOTTED7 = 7,
    PS_DOTTED8 = 8,
    PS_VERTICAL = 9,
    PS_HORIZONTAL = 10,
    PS_DIAGONAL1 = 11,
    PS_DIAGONAL2 = 12,
    PS_DIAGONAL3 = 13,
    PS_DIAGONAL4 = 14,
    PS_NO_SHADING = 15,
    PS_SOLID = 16
};

// Any int: a direction read from the data that names none of these is kept
// as it came.
enum CharacterDirection : int { CD_LEFT_TO_RIGHT = 0, CD_TOP_TO_BOTTOM = 1, CD_RIGHT_TO_LEFT = 2, CD_BOTTOM_TO_TOP = 3 };
enum CharacterPrecision { CP_STRING = 0, CP_CHARACTER = 1, CP_STROKE = 2 };

// BCOCA bar code types (the type byte of the bar code symbol descriptor).
enum BarcodeType {
    BCT_CODE39 = 1,
    BCT_MSI = 2,
    BCT_UPCA = 3,
    BCT_UPCE = 5,
    BCT_UPC2 = 6,
    BCT_UPC5 = 7,
    BCT_EAN8 = 8,
    BCT_EAN13 = 9,
    BCT_INDUSTRIAL_2OF5 = 10,
    BCT_MATRIX_2OF5 = 11,
    BCT_INTERLEAVED_2OF5 = 12,
    BCT_CODABAR = 13,
    BCT_CODE128 = 17,
    BCT_EAN2 = 22,
    BCT_EAN5 = 23,
    BCT_POSTNET = 24,
    BCT_RM4SCC = 26,
    BCT_JPOSTAL = 27,
    BCT_DATAMATRIX = 28,
    BCT_MAXICODE = 29,
    BCT_PDF417 = 30,
    BCT_AUSTRALIA_POST = 31,
    BCT_QRCODE = 32,
    BCT_CODE93 = 33,
    BCT_USPS_4STATE = 34
};

// Image output parameters of saveAs.
struct _FormatParameters {
    int32_t resolution;
    int32_t quality;
    int32_t width;
    int32_t height;
};

// One object of a tagged-PDF content block, with the tag ids it had when it
// was added.
struct TaggedObject {
    int64_t tagId = -1;
    int32_t pageParseId = 0;
    uint32_t tagClassificationId = 0;
    uint64_t uniqueObjectId = 0;
    zorGraphicObject* object = nullptr; // not owned
};

// Tagged objects of a page by (container sequence id << 16 | sequence id),
// cut to 32 bits. The records belong to their content blocks.
typedef std::unordered_map<uint32_t, TaggedObject*> TaggedObjectMap;

inline uint32_t zorTaggedObjectKey(int64_t containerSequenceId, int64_t sequenceId)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(containerSequenceId) << 16) |
                                 static_cast<uint64_t>(sequenceId));
}

// The colour bands of an image split for separation output: bands 0-3 are
// cyan, magenta, yellow and black.
struct _zorImgBandData {
    int bandCount;
    unsigned char** bands;   // owned, each band owned
    int64_t* bandLengths;    // owned
    unsigned char* encodings; // not owned

    _zorImgBandData() : bandCount(0), bands(nullptr), bandLengths(nullptr), encodings(nullptr) {}
    ~_zorImgBandData()
    {
        delete[] bandLengths;
        if (bands != nullptr)
            for (int i = 0; i < bandCount; ++i)
                delete[] bands[i];
        delete[] bands;
    }
    _zorImgBandData(const _zorImgBandData&) = delete;
    _zorImgBandData& operator=(const _zorImgBandData&) = delete;
};

struct _zorImgInfo;

// A partial cell at the edge of an image replicated over its area (pels):
// where it lies in the cell, its size, its plain samples, the name it is
// placed under, and its part of the image's mask (1 bit, rows padded to
// whole bytes) when the image has one. Owns its data, mask and mask
// description.
struct _TrimCelltag {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    unsigned char* data = nullptr;
    uint64_t dataLength = 0;
    char uniqueName[64] = {0};
    _zorImgInfo* maskInfo = nullptr;
    unsigned char* mask = nullptr;
    uint64_t maskLength = 0;

    _TrimCelltag() = default;
    ~_TrimCelltag();
    _TrimCelltag(const _TrimCelltag&) = delete;
    _TrimCelltag& operator=(const _TrimCelltag&) = delete;
};

#endif
