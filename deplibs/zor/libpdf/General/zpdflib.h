/*
 * zorPDFLib: the PDF writing library. Free functions over one document record
 * per PDF file: open a document, set it up, begin pages, write content into
 * them and let zpdf_finalizeAll write the whole file (header, objects,
 * cross-reference table, trailer) to memory, a named file or standard output.
 *
 * Conventions:
 * - Every document function takes the document first; results are 0 (or a
 *   count) for success and small negative codes for refusals.
 * - Problems are reported through the document's error handler, or through
 *   the process-wide error and warning handlers where no document is at hand,
 *   as (level, module name, printf format, arguments). The default handlers
 *   print "module: message.\n" on standard error and return; a negative level
 *   also fails the call and marks the document failed, so zpdf_finalizeAll
 *   then answers with a negative result.
 * - Texts handed to setters are copied; the document owns its copies.
 * - Coordinates of functions without "raw" in their name are in units of the
 *   current plot domain; "raw" functions take points (1/72 inch).
 *
 * This library stands below the rest of the SDK: it includes nothing of it.
 */
#ifndef ZPDFLIB_H
#define ZPDFLIB_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _zpdf_doc;

/* ------------------------------------------------------------------ handlers */

/* Document error handler: (document, level, module, format, arguments). */
typedef int (*zpdf_ErrorHandler)(struct _zpdf_doc* doc, int level, const char* module,
                                 const char* format, va_list args);
/* Process-wide error or warning handler: (level, module, format, arguments). */
typedef int (*zpdf_GlobalHandler)(int level, const char* module, const char* format,
                                  va_list args);
/* Handler of the TIFF library's shape: (module, format, arguments). */
typedef void (*zpdf_TIFFHandler)(const char* module, const char* format, va_list args);

zpdf_ErrorHandler zpdf_setErrorHandler(struct _zpdf_doc* doc, zpdf_ErrorHandler handler);
void zpdf_Error(struct _zpdf_doc* doc, int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int _zpdf_defaultErrorHandler(struct _zpdf_doc* doc, int level, const char* module,
                              const char* format, va_list args);
zpdf_GlobalHandler zpdf_setGlobalErrorHandler(zpdf_GlobalHandler handler);
zpdf_GlobalHandler zpdf_setGlobalWarnHandler(zpdf_GlobalHandler handler);
void zpdf_GlobalError(int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void zpdf_GlobalWarning(int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int _zpdf_defaultGlobalErrorHandler(int level, const char* module, const char* format,
                                    va_list args);
void zpdf_setTIFFErrorHandler(struct _zpdf_doc* doc, zpdf_TIFFHandler handler);
void zpdf_setTIFFWarningHandler(struct _zpdf_doc* doc, zpdf_TIFFHandler handler);
/* Reports "Memory allocation failure" (level -99) when the pointer is null. */
void _zpdf_malloc_check(void* pointer);

/* ------------------------------------------------------------ memory streams */

#define ZPDF_MEMORY_STREAM_MAGIC 0xA5B5CAFEu

/* A growable byte buffer, always zero-terminated after its length bytes. */
typedef struct _zpdf_memoryStream {
    uint64_t magic;         /* ZPDF_MEMORY_STREAM_MAGIC while the stream lives */
    unsigned char* buffer;  /* owned */
    int32_t length;         /* bytes in use */
    int32_t capacity;       /* size of buffer */
} _zpdf_memoryStream;

_zpdf_memoryStream* zpdf_openMemoryStream(void);
void zpdf_clearMemoryStream(_zpdf_memoryStream* stream);
void zpdf_closeMemoryStream(_zpdf_memoryStream* stream);
/* 0, or -1 when the stream is not a live stream, the write would pass 2 GiB
 * or memory runs out (each reported through the global error handler). */
int zpdf_writeMemoryStream(_zpdf_memoryStream* stream, const void* data, int32_t count);
int zpdf_memPutc(int character, _zpdf_memoryStream* stream);
int zpdf_memPuts(const char* text, _zpdf_memoryStream* stream);
void zpdf_getMemoryBuffer(_zpdf_memoryStream* stream, unsigned char** buffer, int32_t* length,
                          int32_t* capacity);
/* "-" writes to standard output (which stays open); 0 done, -1 failed. */
int zpdf_saveMemoryStreamToFile(_zpdf_memoryStream* stream, const char* path);
void _checkMemMagic(const char* module, _zpdf_memoryStream* stream);

/* ----------------------------------------------------------------------- MD5 */

/* MD5 (RFC 1321) state: chaining values, byte count (low word first), the
 * block being filled as 16 words, and whether the host is big-endian. */
typedef struct _zpdf_MD5Context {
    uint32_t buf[4];
    uint32_t bytes[2];
    uint32_t in[16];
    int bigEndian;
} _zpdf_MD5Context;

void zpdf_MD5_init(_zpdf_MD5Context* context);
void zpdf_MD5_update(_zpdf_MD5Context* context, const unsigned char* data, uint32_t length);
void zpdf_MD5_final(unsigned char digest[16], _zpdf_MD5Context* context);
void zpdf_MD5_transform(_zpdf_MD5Context* context, const uint32_t words[16]);
void zpdf_MD5_byteSwap(uint32_t* words, unsigned count, const _zpdf_MD5Context* context);
/* 2 x length upper-case hex digits in a new text (free()); null for none. */
char* zpdf_MD5_convertKeyToHexString(const unsigned char* bytes, int length);

/* ----------------------------------------------------------------------- RC4 */

/* RC4 state: the two indices and the 256-byte permutation. One record serves
 * one key at a time; the caller owns it. */
typedef struct _zpdf_RC4State {
    int x;
    int y;
    unsigned char state[256];
} _zpdf_RC4State;

/* Key schedule over keyLength bytes (1 to 256); a null record, a null key or
 * a length of 0 or less leaves the record unchanged. */
void RC4_prepareKey(_zpdf_RC4State* state, int keyLength, const unsigned char* key);
/* out = in XOR the next length keystream bytes; in and out may be the same
 * buffer, and successive calls continue the same keystream. */
void RC4_encrypt(_zpdf_RC4State* state, size_t length, const unsigned char* in,
                 unsigned char* out);
/* Overwrites at least count bytes of the stack below the caller. */
void _RC4_clearStack(int count);

/* ------------------------------------------------ standard security handler */

/* The standard security handler's options and working state (RC4 only:
 * revision 2 with 40-bit keys, revision 3 with longer keys or extended
 * permissions). Passwords and key are wiped when the record is freed. */
typedef struct _zpdf_encrypt_options {
    char ownerPassword[129];
    char userPassword[129];
    uint64_t permissions;      /* P as an unsigned 32-bit pattern (default 192) */
    uint8_t keyLengthBits;     /* default 40 */
    char filterName[16];       /* "Standard" */
    uint64_t reserved;
    uint8_t V;                 /* 1 or 2 */
    uint8_t R;                 /* 2 or 3 */
    uint8_t keyLength;         /* n, key bytes (default 5) */
    unsigned char key[16];     /* the file key; the first n bytes are used */
    unsigned char fileId[16];  /* first element of the file identifier */
    unsigned char O[32];
    unsigned char U[32];
    _zpdf_RC4State rc4;
    unsigned char paddedPassword[32];
    _zpdf_MD5Context md5;
    unsigned char digest[16];
    unsigned char objectKeyInput[21];
    int prepared;              /* identifier, O and U computed for the options in force */
} _zpdf_encrypt_options;

_zpdf_encrypt_options* _zpdf_encrypt_createEncryptOptions(void);
void _zpdf_encrypt_deleteEncryptOptions(_zpdf_encrypt_options* options);
void _zpdf_encrypt_clearEncryptOptionAttributes(_zpdf_encrypt_options* options);
void _zpdf_encrypt_padPassword(const char* password, unsigned char out[32]);
int _zpdf_encrypt_computeKey(_zpdf_encrypt_options* options);
int _zpdf_encrypt_computeOwnerPassword(_zpdf_encrypt_options* options);
int _zpdf_encrypt_computeUserPassword(_zpdf_encrypt_options* options);
/* Encrypts length bytes in place with the key of object (number, generation):
 * 0, or -1 for no record, no data or a length of 0. */
int _zpdf_encrypt_data(_zpdf_encrypt_options* options, int objectNumber, int generation,
                       unsigned char* data, size_t length);

/* --------------------------------------------------------------- plot domains */

#define ZPDF_DOMAIN_MAGIC 0xdada3333u

/* Maps a page rectangle in points to value ranges on two axes. */
typedef struct _zpdf_domain {
    uint32_t magic;
    int reserved;
    struct _zpdf_doc* document;  /* set when the domain is made current */
    float x0, y0, width, height; /* page area in points */
    float xMin, xMax, yMin, yMax;
    struct tm startTime, endTime; /* time domains: the x range in days */
    int xAxisType, yAxisType;     /* 0 linear, 1 logarithmic, 2 time (x only) */
    int passThrough;
    int flag1, flag2;
    char majorMeshDash[32], minorMeshDash[32];
    float majorMeshWidth, minorMeshWidth;
    float majorMeshColor[3], minorMeshColor[3];
    float xMajorStart, xMinorStart, xMajorStep, xMinorStep;
    float yMajorStart, yMinorStart, yMajorStep, yMinorStep;
} _zpdf_domain;

_zpdf_domain* zpdf_createPlotDomain(int xAxisType, int yAxisType, int passThrough, float x0,
                                    float y0, float width, float height, float xMin, float xMax,
                                    float yMin, float yMax);
_zpdf_domain* zpdf_createTimePlotDomain(struct tm* startTime, struct tm* endTime, int xAxisType,
                                        int yAxisType, int passThrough, float x0, float y0,
                                        float width, float height, float yMin, float yMax);
void zpdf_freePlotDomain(_zpdf_domain* domain);
_zpdf_domain* zpdf_setPlotDomain(struct _zpdf_doc* doc, _zpdf_domain* domain);
float x_Domain2Points(struct _zpdf_doc* doc, float value);
float y_Domain2Points(struct _zpdf_doc* doc, float value);
float x_Points2Domain(struct _zpdf_doc* doc, float position);
float y_Points2Domain(struct _zpdf_doc* doc, float position);
void zpdf_setLinearMeshParams(_zpdf_domain* domain, int axis, float majorStart, float majorStep,
                              float minorStart, float minorStep);
void zpdf_setMeshColor(_zpdf_domain* domain, float majorRed, float majorGreen, float majorBlue,
                       float minorRed, float minorGreen, float minorBlue);

/* Nice bounds and mesh steps for a linear axis over min..max. */
void zpdf_suggestLinearDomainParams(float* outMin, float* outMax, float* majorStart,
                                    float* majorStep, float* minorStart, float* minorStep,
                                    float min, float max);
void zpdf_suggestMinMaxForLinearDomain(float* outMin, float* outMax, float min, float max);
/* Calendar units: 0 second, 1 minute, 2 hour, 3 day, 4 month, 5 year. Tick
 * units and steps for a span in days. */
void _setDefaultTimeBumpVar(int* minorUnit, int* majorUnit, int* minorStep, int* majorStep,
                            float days);
/* Advances t by step units; gives the days from start to the new t. */
float _bump_tm_Time(struct tm* start, struct tm* t, int unit, int step);
/* Widens start..end to whole major units. */
void zpdf_suggestTimeDomainParams(struct tm* start, struct tm* end, struct tm* outStart,
                                  struct tm* outEnd);

/* ------------------------------------------------------------ document record */

/* Optional limits of zpdf_open; a field of 0 takes the process-wide default.
 * Limits are caps: the tables behind them grow as they are used. */
typedef struct _zpdf_limits {
    int64_t maxPages;
    int64_t maxFonts;
    int64_t maxImages;
    int64_t maxAnnotations;
    int64_t maxObjects;
} _zpdf_limits;

/* Viewer preferences written into the catalog. pageMode: 1 outlines, 2
 * thumbnails, 4 attachments; bits 4 to 7 all set select full screen, the
 * lowest byte minus 0xF0 then giving the mode used after leaving it.
 * pageLayout: 1 OneColumn, 2 TwoColumnLeft, 3 TwoColumnRight, 4 SinglePage. */
typedef struct _zpdf_viewer_preferences {
    int pageMode;
    int hideToolbar;
    int hideMenubar;
    int hideWindowUI;
    int fitWindow;
    int centerWindow;
    int displayDocTitle;
    int pageLayout;
    int reserved;
} _zpdf_viewer_preferences;

/* One comment line of a document or a page (owned text). */
typedef struct _zpdf_comment {
    char* text;
    struct _zpdf_comment* next;
} _zpdf_comment;

/* One entry of a page's resource lists: a table index. */
typedef struct _zpdf_index_node {
    int index;
    struct _zpdf_index_node* next;
} _zpdf_index_node;

/* ------------------------------------------------------------------- fonts */

/* A character entry given with a font: a Type 3 glyph procedure (name and
 * content bytes). */
typedef struct _zpdf_char_entry {
    char* name;
    unsigned char* data;
    int64_t length;
} _zpdf_char_entry;

struct _zpdf_font_desc;

/* What a Type 3 font taken over from another document brings beyond its
 * glyph procedures: its own FontMatrix, FontBBox and Widths (the bodies of
 * the arrays, in its glyph space) and its Resources dictionary with the
 * objects that dictionary reaches. In the dictionary and in the objects a
 * reference to object i of the list is written "@i@"; the writer numbers
 * the objects after the glyph procedures. Strings are written in
 * hexadecimal and in the clear: an encrypting document encrypts them, and
 * the streams' bytes, with the key of the object they stand in. */
typedef struct _zpdf_type3_object {
    char* text;          /* the object, or a stream's dictionary without /Length */
    unsigned char* data; /* a stream's bytes as they stand (its filters kept); null for no stream */
    int64_t length;
} _zpdf_type3_object;

typedef struct _zpdf_type3_own {
    char* matrix;
    char* bbox;
    char* widths;
    char* resources;
    _zpdf_type3_object* objects;
    int objectCount;
} _zpdf_type3_own;

/* A loaded font program or Type 3 glyph set, shared by the fonts using it. */
typedef struct _zpdf_ext_font {
    int objectNumber;  /* the font file, or the first glyph procedure */
    int state;         /* 0 not numbered, 1 numbered, 2 written */
    struct _zpdf_font_desc* descriptor;
    int kind;          /* 0 Type 1 program, 1 TrueType, 2 OpenType, 3 Type 3 glyphs,
                          4 CFF of a simple font, 5 CID-keyed CFF */
    char* name;
    int64_t length, length1, length2, length3;
    _zpdf_memoryStream* program;
    _zpdf_char_entry* chars;
    int charCount;
    int metadataObject;
    int cidSetObject; /* PDF/A: the CIDs a CID-keyed program has (CIDSet), or 0 */
    int advancesByWidths; /* a TrueType program written with its shown glyphs advancing by its font's widths */
    char* copyright;  /* PDF/A: the program's notice or copyright */
    char* vendor;     /* PDF/A: TrueType vendor identifier */
    char* rights;     /* PDF/A: TrueType embedding rights */
    char* charSet;    /* the glyph names of a Type 1 program ("/a/b"), or null */
    char subsetTag[8]; /* "ABCDEF" while the program is written as a subset */
    _zpdf_type3_own* own; /* a Type 3 glyph set's own matrix, widths and resources, or null */
} _zpdf_ext_font;

/* A font descriptor; shared descriptors are numbered and written once. */
typedef struct _zpdf_font_desc {
    int objectNumber;
    int state;
    int ascent, capHeight, descent;
    int64_t flags;
    int bbox[4];
    char* fontName;
    float italicAngle;
    int stemV, stemH, xHeight, missingWidth, leading, maxWidth, avgWidth;
    char* style;
    _zpdf_ext_font* extFont;  /* the embedded program, or null */
} _zpdf_font_desc;

/* The descendant of a predefined CJK composite font. */
typedef struct _zpdf_cid_info {
    int objectNumber;
    int state;
    int defaultWidth;
    const char* systemInfo;
    const char* widths;
} _zpdf_cid_info;

/* An encoding dictionary; named ones are shared by the fonts naming them. */
typedef struct _zpdf_encoding_dict {
    int objectNumber;
    char* name;
    char* baseEncoding;
    char* differences;
    int64_t differencesLength;
    struct _zpdf_encoding_dict* next;
} _zpdf_encoding_dict;

/* The glyphs a composite font over a TrueType program shows by id
 * (Identity-H): sorted by glyph id, each with its width in 1000 units an em
 * and its Unicode value (-1 none). */
typedef struct _zpdf_glyph_list {
    int count;
    uint16_t* glyphs;
    uint16_t* widths;
    int32_t* unicodes;
    int descendantObject; /* the CIDFontType2 dictionary */
} _zpdf_glyph_list;

/* The Unicode value of a code whose glyph reads as no letter (a glyph the
 * input's text gives none): its ToUnicode entry maps it to nothing. A code
 * left out of the map (-1) reads as its encoding's letter, which the input
 * never had. */
#define ZPDF_NO_LETTER (-2)

/* One font of the document: a distinct requested name and encoding. */
typedef struct _zpdf_font {
    int objectNumber;
    char* resourceName;   /* "F1", "F2", ... */
    char* baseFontName;
    char* lookupName;     /* the requested name */
    char* encodingName;
    int fontIndex;        /* 0..51 predefined, 999 otherwise */
    int encodingCode;     /* 0 WinAnsi, 1 MacRoman, 2 MacExpert, 3 Standard */
    int kind;             /* 0 standard, 1 predefined Type 1, 2 embedded or Type 3,
                             3 CJK Type 0, 4 external metrics only, 5 stream font,
                             6 Type 0 over an embedded TrueType program by glyph id */
    char* fontTypeName;   /* "Type1", "TrueType", "Type1c", "Type0", "Type3" */
    int firstChar, lastChar;
    const uint16_t* widths; /* first..last; a predefined row or ownWidths */
    uint16_t* ownWidths;
    float* fineWidths;    /* first..last with their fractions, or null: written and measured in place of widths */
    _zpdf_font_desc* descriptor;
    _zpdf_cid_info* cid;
    _zpdf_encoding_dict* encodingDict;
    int32_t* unicodes;    /* first..last, -1 none, ZPDF_NO_LETTER; gives a ToUnicode map */
    int charEntryCount;
    _zpdf_glyph_list* glyphList; /* kind 6 */
    unsigned char widthlessWarned[32]; /* codes without a width already reported, a bit each */
    unsigned char shownCodes[32];      /* one-byte codes shown, a bit each (most significant first) */
} _zpdf_font;

/* Flags of a page slot. */
#define ZPDF_PAGE_FINALIZED 0x1
#define ZPDF_PAGE_COMPRESSED 0x2
#define ZPDF_PAGE_INITIALIZED 0x4
#define ZPDF_PAGE_CONTENT_FILE 0x8 /* contents in a temporary file */
#define ZPDF_PAGE_SPOOLED 0x10     /* finished contents wait in the content spool */

/* What a page holds beyond its slot: everything while it is open, and
 * afterwards only when it carries more than a plain page (contents kept in
 * memory, resources, comments, a transition...). */
typedef struct _zpdf_page_info {
    int64_t compressedLength;
    unsigned char* compressedContents;
    _zpdf_memoryStream* contentStream; /* contents, memory mode */
    _zpdf_domain* plotDomain;          /* lives until the page is finalised */
    int fontRefCount, imageRefCount, annotationRefCount;
    int structParents;  /* -1 none */
    _zpdf_index_node* fontRefs;
    _zpdf_index_node* imageRefs;      /* images drawn on the page, in first-use order */
    _zpdf_index_node* imageRefsTail;
    _zpdf_index_node* annotationRefs;
    _zpdf_index_node* extGStateRefs;
    _zpdf_index_node* patternRefs;
    _zpdf_index_node* colorSpaceRefs;
    _zpdf_index_node* extraAnnotationObjects;
    FILE* contentFile;    /* contents while open, file mode */
    float duration;       /* /Dur in seconds, written when above 0 */
    char* transition;     /* body of /Trans */
    _zpdf_comment* pageCommentsHead;
    _zpdf_comment* pageCommentsTail;
} _zpdf_page_info;

/* The resource lists of finished pages (fonts, images, graphics states,
 * patterns, colour spaces), shared by the pages that use the same ones. */
typedef struct _zpdf_page_resources {
    int fontRefCount, imageRefCount;
    _zpdf_index_node* fontRefs;
    _zpdf_index_node* imageRefs;
    _zpdf_index_node* extGStateRefs;
    _zpdf_index_node* patternRefs;
    _zpdf_index_node* colorSpaceRefs;
    struct _zpdf_page_resources* next;
} _zpdf_page_resources;

/* The media and crop box texts, shared by the pages that use them. */
typedef struct _zpdf_box_pair {
    char* mediaBox;
    char* cropBox;
    struct _zpdf_box_pair* next;
} _zpdf_box_pair;

/* One page number's entry of the page table: what every page keeps, small
 * so that documents of many pages stay small. */
typedef struct _zpdf_page_slot {
    int objectNumber;       /* the page object; its contents take the next number */
    uint8_t flags;          /* ZPDF_PAGE_... */
    uint8_t quarterTurns;   /* /Rotate in quarter turns (270 degrees: 3) */
    const _zpdf_box_pair* boxes;
    _zpdf_page_info* info;  /* null for a finished plain page */
    int64_t spoolOffset;    /* where the spooled contents start */
    int64_t spoolLength;    /* and their length (compressed when the page is) */
    const _zpdf_page_resources* resources; /* a finished page's shared lists, or null */
} _zpdf_page_slot;

/* The page table grows in chunks of this many slots. */
#define ZPDF_PAGE_CHUNK 1024

#define ZPDF_FORMAT_BUFFER_SIZE 8192
#define ZPDF_PATH_SIZE 1024

/* Roles of the document-level objects (index into roleObjects). */
enum {
    ZPDF_ROLE_CATALOG = 1,
    ZPDF_ROLE_OUTLINES = 2,
    ZPDF_ROLE_PAGES = 3,
    ZPDF_ROLE_PROCSET = 6,
    ZPDF_ROLE_ENCRYPT = 8,
    ZPDF_ROLE_METADATA = 9,
    ZPDF_ROLE_INFO = 10,
    ZPDF_ROLE_EMBEDDED_FILES = 11,
    ZPDF_ROLE_ACROFORM = 12,
    ZPDF_ROLE_STRUCT_TREE = 13,
    ZPDF_ROLE_COUNT = 14
};

/* ------------------------------------------------- graphics state and colour */

#define ZPDF_MAX_BLEND_MODES 16
#define ZPDF_MAX_SEPARATIONS 7
#define ZPDF_MAX_PATTERN_COLORSPACES 3

/* A blend mode used in the document: an ExtGState resource "GS<index>". */
typedef struct _zpdf_blend_mode {
    int objectNumber;
    int code;        /* 0..15 */
    char name[256];
} _zpdf_blend_mode;

/* A separation colour space of one CMYK plane. */
typedef struct _zpdf_separation {
    int objectNumber;
    int plane;          /* 0 Cyan, 1 Magenta, 2 Yellow, 3 Black */
    int colorSpace;     /* alternate space: 3 DeviceCMYK */
    int functionObject; /* the tint transform */
} _zpdf_separation;

/* An output intent with one of the built-in profiles. */
typedef struct _zpdf_output_intent {
    int objectNumber;
    int kind;           /* 1 or 2 */
    char* subtype;      /* /S, owned; null when empty */
    char* identifier;   /* the profile name, owned */
    int profileObject;
    struct _zpdf_output_intent* next;
} _zpdf_output_intent;

/* A tiling pattern: a cell of content repeated over an area. */
typedef struct _zpdf_pattern {
    int objectNumber;
    char name[256];     /* "P<id>" */
    int patternType, paintType, tilingType;
    float bboxWidth, bboxHeight;
    float xStep, yStep;
    char matrix[256];
    _zpdf_memoryStream* stream;
    char* lookupName;
    struct _zpdf_pattern* next;
    _zpdf_index_node* imageRefs; /* images the cell draws, for its /XObject resources */
} _zpdf_pattern;

/* A pattern colour space over DeviceGray (1), DeviceRGB (2) or DeviceCMYK (3). */
typedef struct _zpdf_pattern_colorspace {
    int objectNumber;
    int kind;
    char name[256];     /* "Cs<index>" */
} _zpdf_pattern_colorspace;

/* ------------------------------------------------------------------ images */

/* Image kinds: 0 JPEG, 1 CCITT Group 4, 2 Group 3 1-D, 7 Group 3 2-D, 3 TIFF
 * file, 5 private image file, 6 uncompressed samples, 8 LZW, 9 Flate;
 * 101-104 JPEG, 105-108 LZW, 109-112 Group 4, 113-116 Flate planes of cyan,
 * magenta, yellow and black. Placement flags: 1 draw inside q/Q, 2 stencil
 * mask, 4 inverting /Decode array; 8 (planes) the Multiply blend mode. */

/* A palette: count entries of 4 bytes (type 1 gray: first byte, 2 RGB: first
 * three, 3 CMYK: all four); predictor for LZW data (2 or more is written). */
typedef struct _zpdf_color_table {
    unsigned char* entries;
    int type;
    int count;
    int predictor;
} _zpdf_color_table;

/* A stencil mask for an image: 1 component of 1 bit. */
typedef struct _zpdf_image_mask {
    uint32_t width, height;
    uint16_t bitsPerComponent, components;
    float resolution;        /* not used */
    int sourceCompression;   /* not used */
    const unsigned char* data;
    int64_t length;
    int kind;                /* image kind of the mask data */
    int flags;               /* placement flags of the mask record */
} _zpdf_image_mask;

/* Where the one strip of a TIFF page that passes through as stored lies,
   noted when its header is read: writing the page then reads the bytes
   without reading the directory again. bytes 0: nothing noted. */
typedef struct _zpdf_tiff_strip {
    uint64_t offset, bytes;
    int64_t fileSize;        /* the file as it was when noted */
    int64_t changed, changedNanoseconds;
    uint64_t device, inode;
    int reversed;            /* fill order: least significant bit first */
    int predictor;           /* LZW's TIFF predictor */
} _zpdf_tiff_strip;

/* One image of the document, written once as an image XObject. */
typedef struct _zpdf_image {
    int objectNumber;
    char* resourceName;      /* "MA<index>" */
    int kind;
    int isImageMask;
    int inverted;
    int compression;         /* TIFF terms: 1 none, 4 CCITT, 5 LZW, 7 JPEG, 8 Flate;
                                JPEG data: the frame marker 0xC0..0xCF */
    int stripCount;
    int selectedImage;       /* part of the lookup key */
    int photometric;
    int orientation;
    int width, height;
    int resolutionUnit;
    float xResolution, yResolution;
    int components;
    int bitsPerComponent;
    int64_t length;
    char* fileName;          /* read when written; null for data held here */
    char* lookupName;
    unsigned char* data;
    _zpdf_color_table* colorTable;
    int separationIndex;     /* -1 none */
    struct _zpdf_image* mask;
    char hasColorKey;
    int colorKeyRanges[2][3];/* minimum of components 0..2, then maximum; -1 unset */
    int64_t transparentIndex;/* -1 none */
    char* decodeParms;       /* written as /DecodeParms instead of the default */
    int listedPage;          /* the page whose image list last took it, 0 none */
    int spooled;             /* the data wait in the document's image spool */
    int64_t spoolOffset;     /* where, when spooled */
    _zpdf_tiff_strip storedStrip; /* a TIFF page's stored strip, when noted */
} _zpdf_image;

/* One colour plane of an image given as planes. */
typedef struct _zpdf_image_plane {
    char name[256];
    const unsigned char* data;
    int64_t length;
    int plane;               /* 0 cyan, 1 magenta, 2 yellow, 3 black */
    int colorSpace;          /* 3: a separation colour space of the document */
    int compression;         /* 0 JPEG, 1 CCITT Group 4, 8 LZW, 9 Flate */
    int flags;
    struct _zpdf_image_plane* next;
} _zpdf_image_plane;

struct _zpdf_image_index;
struct _zpdf_tiff_file;

/* The document record: one per PDF file, from zpdf_open to zpdf_close. */
typedef struct _zpdf_doc {
    int documentId;  /* 0 or less: zpdf_init takes the next number */
    /* The box images and painted paths cover while a caller collects it
       (zpdf_beginPaintBox), in points: left, bottom, right, top; the path
       being built joins it when it is stroked or filled, not when it
       clips. */
    int paintBoxCollecting, paintBoxSet;
    float paintBox[4];
    int pathBoxSet;
    float pathBox[4];
    int openTag;
    int pdfMajorVersion, pdfMinorVersion;
    uint8_t pdfaEnabled;
    int pdfaPart;
    int pdfaAmendmentMajor, pdfaAmendmentMinor;
    int pdfaCorrigendumMajor, pdfaCorrigendumMinor;
    char pdfaConformance;
    uint8_t pdfuaEnabled;
    int pdfuaPart;
    int pdfuaAmendmentMajor, pdfuaAmendmentMinor;
    int pdfuaCorrigendumMajor, pdfuaCorrigendumMinor;
    char* language;
    int state;  /* 0 closed, 1 opened, 2 initialised */
    char** monthNames;
    float defaultDomainUnit;
    int currentRotation;
    int useStdout;
    int encrypt;
    int compress;
    char* filterProgram;
    char* filterName;
    int outputNameSet;
    int inTextObject;
    int viewerPreferences[9];
    zpdf_ErrorHandler errorHandler;
    _zpdf_domain* pagePlotDomain;
    _zpdf_domain* currentPlotDomain;
    float currentX, currentY;
    /* While a pen is in force (zpdf_beginPen), the inverse of its matrix,
       which takes each path point given in page space to the space the
       path is stroked in. */
    int penSet;
    double penInverse[4];
    float domainScaleX, domainScaleY;
    double domainLogBounds[4];
    int maxFonts;
    int fontCount;
    int fontCapacity;            /* grows on use up to maxFonts */
    _zpdf_font* fonts;
    int externalFontCount;
    _zpdf_ext_font** externalFonts; /* grows on use up to maxFonts */
    _zpdf_encoding_dict* encodingDictsHead;
    _zpdf_encoding_dict* encodingDictsTail;
    int currentFont;
    int maxImages;
    int imageCount;
    uint32_t procSetFlags;
    int currentImage;            /* selection key of the next image registration */
    struct _zpdf_image** images; /* records, each allocated on its own; grows up to maxImages */
    int imageCapacity;
    struct _zpdf_image_index* imageIndex; /* (name, selection) to record index */
    struct _zpdf_tiff_file* tiffFile; /* the TIFF file read last, kept open */
    FILE* imageSpool;            /* image data of finished pages, unlinked; null until used */
    uint64_t imageSpoolSize;
    int imagesSpooled;           /* records below this index have been offered to the spool */
    int outlineCount;
    int hexStringMode;
    float fontSize;
    float wordSpacing, characterSpacing, textRise, horizontalScaling, textLeading;
    float textMatrix[6];
    int textInSavedState;
    /* Text objects joined (set by zpdf_joinTextObjects): an ET waits, and a
       text object begun next on the same content goes on in it, its BT
       left out, a selection of the font already current too, and its
       matrix, where only its origin moves, written as a Td. Anything else
       written first writes the ET. */
    int joinTexts;
    int textEndPending;
    int textOperators;   /* depth of text operators being written */
    int textRejoined;    /* the open text object goes on from an earlier one */
    int textMatrixStale; /* BT's identity matrix owed before the next text */
    int chainFont;       /* font and size the open text object selected; -1 none */
    float chainSize;
    int chainLineKnown;  /* the line matrix as a reader has it */
    double chainLine[6];
    int chainAxesKnown;  /* the axes of chainLine as given, unrounded */
    float chainAxes[4];
    int textRenderMode;  /* the rendering mode last written (Tr) */
    int textClipShown;   /* the open text object showed text that clips */
    /* Strings of a joined text object shown along one line, placed apart by
       moves the library can tell from the widths it writes, go into one TJ
       with their kerns: collected here until anything else is written. */
    struct _zpdf_memoryStream* textArray;
    int textArrayCollecting; /* writes go to the collected array */
    int textArrayStrings;    /* strings collected */
    int textArrayKerned;     /* a kern collected: written as TJ, not Tj */
    double textArrayKern;    /* kern owed before the next string, thousandths */
    int penKnown;            /* the reader's pen along the line is known */
    double penX;             /* from the line's origin, in text space units */
    int outputToMemory;
    _zpdf_memoryStream* outputStream;
    int contentInMemory;
    _zpdf_memoryStream* currentContentStream;
    int currentPage;
    int maxPages;
    int highestPage;
    _zpdf_page_slot** pageChunks; /* page table, indexed by page number, grown on use */
    int pageChunkCount;
    int pageObjectCount;          /* pages written */
    _zpdf_memoryStream* textScratchStream;
    void* deflater;  /* the document's Flate compressor (libdeflate), made on first use */
    struct {
        uint64_t bits;     /* the value's bits; a slot of length 0 is empty */
        int decimals;
        unsigned char length;
        char text[23];
    } recentReals[16]; /* numbers of the content written last, by value (the text matrix's among them) */
    FILE* outputFile;
    FILE* currentContentFile;
    int maxAnnotations;
    int annotationCount;
    char mediaBoxText[64];
    char cropBoxText[64];
    uint64_t bytesWritten;
    char* creator;
    char* title;
    char* subject;
    char* keywords;
    char* author;
    time_t creationTime;
    char documentUuid[37];
    char outputFileName[ZPDF_PATH_SIZE];
    char contentFileName[ZPDF_PATH_SIZE];
    char fontDirectory1[ZPDF_PATH_SIZE];
    char fontDirectory2[ZPDF_PATH_SIZE];
    char fontMapFile[ZPDF_PATH_SIZE];
    char temporaryPath[ZPDF_PATH_SIZE];
    int maxObjects;
    uint64_t* objectOffsets;  /* grows on use up to maxObjects entries */
    int objectCapacity;
    int roleObjects[ZPDF_ROLE_COUNT];
    uint64_t xrefOffset;
    char formatBuffer[ZPDF_FORMAT_BUFFER_SIZE];
    int predefinedPatterns[17]; /* pattern id per predefined pattern 1..16, -1 not made */
    int jpegQuality;
    int devTest;
    unsigned char fileId[16];
    zpdf_TIFFHandler tiffErrorHandler;
    zpdf_TIFFHandler tiffWarningHandler;
    _zpdf_comment* documentCommentsHead;
    _zpdf_comment* documentCommentsTail;
    _zpdf_box_pair* boxPairs;  /* distinct page boxes */
    _zpdf_page_resources* pageResources; /* distinct resource lists of finished pages */
    FILE* contentSpool;          /* contents of finished pages, unlinked; null until used */
    uint64_t contentSpoolSize;
    unsigned char* contentBuffer; /* one page's contents read back for writing, reused */
    size_t contentBufferSize;
    uint64_t contentsFreed; /* bytes of kept contents freed since memory was last given back */
    char* contentFilePrefix;   /* temporaryPath when zpdf_init ran */
    int failed;       /* a fatal report was made for this document */
    int outputFailed; /* a write to the output failed (reported once) */
    int finalized;  /* zpdf_finalizeAll has run */
    _zpdf_blend_mode blendModes[ZPDF_MAX_BLEND_MODES];
    int blendModeCount, maxBlendModes;
    _zpdf_separation separations[ZPDF_MAX_SEPARATIONS];
    int separationCount, maxSeparations;
    _zpdf_output_intent* outputIntentsHead;
    _zpdf_output_intent* outputIntentsTail;
    _zpdf_pattern* patterns;      /* in creation order: the id is the position */
    _zpdf_pattern* patternsTail;
    _zpdf_pattern** patternById;  /* grows with the patterns */
    int patternCapacity;
    int patternCount;
    int patternOpen;
    int savedContentInMemory;
    _zpdf_memoryStream* savedContentStream;
    _zpdf_pattern_colorspace patternColorSpaces[ZPDF_MAX_PATTERN_COLORSPACES];
    int patternColorSpaceCount;
    int currentPattern, currentPatternColorSpace;
    float axisTextEdge;           /* outer edge of the last axis number drawn */
    float axisScale;              /* points per axis unit while an axis is drawn */
    double axisLog10Min, axisLog10Max;
    struct _zpdf_axis* currentAxis;
    struct _zpdf_encrypt_options* encryptOptions; /* made by zpdf_setEncryptOptions */
    _zpdf_memoryStream* rdfDescriptionStream;     /* caller RDF for the document XMP packet */
    /* annotations, attachments, outlines and the structure tree */
    struct _zpdf_annotation* annotations;  /* grows on use up to maxAnnotations */
    int annotationCapacity;
    struct _zpdf_attachment_list* attachments;
    struct _zpdf_outline* firstOutline;    /* top-level outline entries */
    struct _zpdf_outline* lastOutline;
    struct _zpdf_struct_tree_root* pStructTreeRoot; /* null until an element is tagged */
    struct _zpdf_acroform* acroform;       /* the interactive form; null until a field is added */
    struct _zpdf_unicode_strings* unicodeStrings; /* strings glyphs read as (zpdf_unicodeString) */
} _zpdf_doc;

/* -------------------------------------------------------------- lifecycle */

void zpdf_setGlobalDocumentLimits(int maxPages, int maxFonts, int maxImages, int maxAnnotations,
                                  int maxObjects);
_zpdf_doc* zpdf_open(int openTag, const _zpdf_limits* limits);
/* Raises the document's caps by the given amounts (fields of 0 or less
 * leave a cap as it is), for a file that takes on more content than it was
 * opened for; a cap stops at INT_MAX. 0, or -1 without document or limits. */
int zpdf_raiseLimits(_zpdf_doc* doc, const _zpdf_limits* extra);
/* 0, or -1 when the document was not opened or its output cannot be opened. */
int zpdf_init(_zpdf_doc* doc);
/* rotation code: 1 gives 270 degrees, 2 gives 90, 3 gives 180, others 0.
 * 0 done or already initialised; -1 bad page number; -2 no content file. */
int zpdf_pageInit(_zpdf_doc* doc, int pageNumber, int rotationCode, const char* mediaBox,
                  const char* cropBox);
/* 0 switched; -1 not initialised (or out of range); -2 already finalised. */
int zpdf_setCurrentPage(_zpdf_doc* doc, int pageNumber);
/* 0 done or nothing to do; -1 page number out of range; -2 a failure. */
int zpdf_finalizePage(_zpdf_doc* doc, int pageNumber);
/* Writes the whole PDF. 0 done; negative when nothing or only part of the
 * file could be written, or when it was called before; -8 when the signature
 * zpdf_sign asked for could not be completed. */
int zpdf_finalizeAll(_zpdf_doc* doc);
void zpdf_close(_zpdf_doc* doc);

void zpdf_setPageSize(_zpdf_doc* doc, const char* mediaBox, const char* cropBox);
void zpdf_setMediaBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury);
void zpdf_setCropBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury);
void zpdf_setBoundingBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury);
void zpdf_setPageDuration(_zpdf_doc* doc, float seconds);
/* style 1 Split, 2 Blinds, 3 Box, 4 Wipe, 5 Dissolve, 6 Glitter, others R. */
int zpdf_setPageTransition(_zpdf_doc* doc, int style, int horizontal, int inward,
                           float duration, float direction);
void zpdf_setViewerPreferences(_zpdf_doc* doc, const _zpdf_viewer_preferences* preferences);
void zpdf_enableCompression(_zpdf_doc* doc, int on);
void zpdf_setCompressionFilter(_zpdf_doc* doc, const char* program, const char* filterName);
_zpdf_memoryStream* zpdf_setCurrentMemoryStream(_zpdf_doc* doc, _zpdf_memoryStream* stream);
/* The PDF in memory (owned by the document until zpdf_close); null in file mode. */
unsigned char* zpdf_getBufferForPDF(_zpdf_doc* doc, int* length);
/* The PDF in memory handed over whole: a malloc'd block the caller frees;
   the document keeps none. Null in file mode. */
unsigned char* zpdf_takeBufferForPDF(_zpdf_doc* doc, int* length);
int zpdf_savePDFmemoryStreamToFile(_zpdf_doc* doc, const char* fileName);

/* ------------------------------------------------ information and conformance */

void zpdf_setCreator(_zpdf_doc* doc, const char* text);
void zpdf_setTitle(_zpdf_doc* doc, const char* text);
void zpdf_setSubject(_zpdf_doc* doc, const char* text);
void zpdf_setAuthor(_zpdf_doc* doc, const char* text);
void zpdf_setKeywords(_zpdf_doc* doc, const char* text);
void zpdf_setCreationTimeStamp(_zpdf_doc* doc, time_t time);
/* Raises the version to at least major.minor; 0, or -1 when PDF/A forbids it. */
int zpdf_setPDFLevel(_zpdf_doc* doc, int major, int minor);
void zpdf_generatePDFA(_zpdf_doc* doc, uint8_t enable, int part, int amendmentMajor,
                       int amendmentMinor, int corrigendumMajor, int corrigendumMinor,
                       char conformance);
int zpdf_updatePDFAPartNumber(_zpdf_doc* doc, int part);
int zpdf_updatePDFAAmendment(_zpdf_doc* doc, int major, int minor);
int zpdf_updatePDFACorrigendum(_zpdf_doc* doc, int major, int minor);
int zpdf_updatePDFAConformance(_zpdf_doc* doc, char conformance);
void zpdf_generatePDFUA(_zpdf_doc* doc, uint8_t enable, int part, int amendmentMajor,
                        int amendmentMinor, int corrigendumMajor, int corrigendumMinor);
int zpdf_updatePDFUAPartNumber(_zpdf_doc* doc, int part);
int zpdf_updatePDFUAAmendment(_zpdf_doc* doc, int major, int minor);
int zpdf_updatePDFUACorrigendum(_zpdf_doc* doc, int major, int minor);
int zpdf_setLanguage(_zpdf_doc* doc, const char* language);
int zpdf_addDocumentComment(_zpdf_doc* doc, const char* text);
/* page 0: the current page. */
int zpdf_addPageComment(_zpdf_doc* doc, const char* text, int pageNumber);
/* Writes the text as it is into the current page content. */
int zpdf_comments(_zpdf_doc* doc, const char* text);

/* ------------------------------------------------------- output and settings */

_zpdf_doc* zpdf_setOutputFilename(_zpdf_doc* doc, const char* name);
const char* zpdf_getOutputFilename(_zpdf_doc* doc);
int zpdf_useStdout(_zpdf_doc* doc, int flag);
int zpdf_useContentMemStream(_zpdf_doc* doc, int flag);
int zpdf_hexStringMode(_zpdf_doc* doc, int flag);
void zpdf_setTemporaryPath(_zpdf_doc* doc, const char* path);
void zpdf_setDefaultDomainUnit(_zpdf_doc* doc, float unit);
void zpdf_setJPEGQuality(_zpdf_doc* doc, int quality);
void zpdf_setDevTest(_zpdf_doc* doc, int flag);
void zpdf_setMonthNames(_zpdf_doc* doc, const char* const names[12]);

/* ------------------------------------------------- time stamps and identity */

/* UTC "%04d-%02d-%02dT%02d:%02d:%02d" (iso) or the 14 digits; buffer >= 20. */
char* _zpdf_time_generateTimeStamp(time_t time, int iso, char* buffer);
char* _zpdf_timestring(int separators, char* buffer);
/* Diagnostic: the time on standard output as "YYYY-MM-DD hh:mm:ss\n". */
int _printfTime(const struct tm* time);
float _zpdf_tm_to_NumDays(struct tm* first, struct tm* second);
int _zpdf_isLeapYear(int year);
struct tm* zpdf_localtime(const time_t* time, struct tm* record);
struct tm* zpdf_gmtime(const time_t* time, struct tm* record);
time_t zpdf_mktime(struct tm* time);
int _zpdf_inc_docID(_zpdf_doc* doc);
int zpdf_setDocumentID(_zpdf_doc* doc, int number);
void zpdf_setDocumentUUID(_zpdf_doc* doc, const char* uuid);
unsigned char* _zpdf_computeID(_zpdf_doc* doc, const char* producer, const char* extra,
                               _zpdf_MD5Context* context, unsigned char out[16]);

/* ------------------------------------------------- identification, utilities */

const char* zpdf_getVersion(void);
const char* _zpdf_getLibraryName(void);
const char* _zpdf_getVersionNumber(void);
const char* _zpdf_getProducer(void);
const char* zpdf_platform(void);
void _zpdf_setProducer(const char* text);
/* Three lines naming the TIFF, JPEG and XML2 libraries; free() the result. */
char* zpdf_subComponentsVersionList(void);
unsigned char _zpdf_nibbleValue(char character);
unsigned char* zpdf_convertHexToBinary(const char* hex, unsigned char* out, int* count);
char* zpdf_convertBinaryToHex(const unsigned char* bytes, char* out, int count, int mark);
float _zpdf_getMantissaExp(int* exponent, float value);
void zpdf_multiplyCTM(float m[6], const float n[6]);
int _Big_Endian(void);
void str_append_int(char* text, int value);
int _zpdf_isNumeric(const char* text);
char* _zpdf_getUniqueTag(char* buffer, int length);
char* zpdf_convertUpathToOS(char* out, const char* path);
uint64_t _zpdf_getPrivateFileSize(const char* path);
int _zpdf_readFile(const char* path, unsigned char** buffer, uint64_t* size);
int _zpdf_writeFile(const char* path, const unsigned char* bytes, uint64_t length);

/* ------------------------------------------------------------ fonts and text */

/* Selects a predefined font, or an external Type 1 font found through its
 * metrics (and, with embed 1, its program), at the size; writes Tf.
 * 0 selected (Times-Roman for an unknown font), 1 the font table is full,
 * -1 a failure. */
int zpdf_setFont(_zpdf_doc* doc, const char* fontName, const char* encoding, int embed,
                 int trueType, long descriptorFlags, float size, const char* metricsPath,
                 const char* programPath);
/* A font whose program (type 0 or 6 Type 1, 1 TrueType, 2 OpenType, 7 the
 * compact (CFF) program of a simple font, written as FontFile3 of subtype
 * Type1C) and widths the caller hands over; writes Tf. */
int zpdf_setFontUsingStream(_zpdf_doc* doc, int type, const char* fontName,
                            const char* baseFontName, const char* encoding, int firstChar,
                            float size, int lastChar, const uint16_t* widths,
                            const _zpdf_font_desc* descriptor, const char* programName,
                            const unsigned char* program, int64_t programLength,
                            const char* encodingDictName, const char* differences,
                            int64_t differencesLength, const int32_t* unicodes, int charEntries);
/* A Type 1 program as a PDF embeds it (clear text, then after "eexec" the
 * encrypted part, binary or in hexadecimal, then the zeros and
 * "cleartomark" a reader needs not) as PFB segments, into a new buffer
 * (free()); a program in PFB segments already is copied. 0; -1 when it is
 * no Type 1 program. */
int zpdf_type1Segments(const unsigned char* program, int64_t length, unsigned char** out, int64_t* outLength);
/* A Type 1 program in PFB segments (clear, encrypted and trailing, then
 * the end mark) whose glyphs of the names given advance by the widths
 * given (units of its em, whole): each one's hsbw or sbw written with its
 * width, all else as it was; names the program lacks are passed over. Into
 * a new buffer (free()). 0; -1 when it cannot be rewritten so (no
 * CharStrings found, a glyph whose width is no plain hsbw or sbw). */
int zpdf_type1WithAdvances(const unsigned char* program, int64_t length, const char* const* names,
                           const int32_t* widths, int count, unsigned char** out, int64_t* outLength);
/* The current stream font's widths with their fractions, in thousandths of
 * the size, codes firstChar..lastChar as the font was set: written and
 * measured in place of its whole ones (a program of 2048 units an em
 * advances by fractions of a thousandth, and readers place the glyphs by
 * the widths written). 0 set, -1 no stream font is current. */
int zpdf_setFontFineWidths(_zpdf_doc* doc, const float* widths);
/* A font like the current one (a font by name, or one over a TrueType
 * program) under another name, codes firstChar..lastChar (within 0..255)
 * advancing by the widths given, in thousandths of the size: the glyphs of
 * a stand-in placed as the page it stands in for places them. A TrueType
 * program is copied for it, its shown glyphs written advancing by those
 * widths. Made once a name; writes Tf. 0 set, 1 the font table is full, -1
 * no such font is current or the name is taken by another. */
int zpdf_setFontWithWidths(_zpdf_doc* doc, const char* fontName, int firstChar, int lastChar, const uint16_t* widths,
                           float size);
int zpdf_setFontUsingFile(_zpdf_doc* doc, int type, const char* fontName,
                          const char* baseFontName, const char* encoding, int firstChar,
                          float size, int lastChar, const uint16_t* widths,
                          const _zpdf_font_desc* descriptor, const char* programPath,
                          const char* encodingDictName, const char* differences,
                          int64_t differencesLength, const int32_t* unicodes, int charEntries);
/* A composite font (Type 0, Identity-H) over the TrueType program of the
 * file, with text of two bytes a glyph id: the glyphs given (sorted by id,
 * each with its width and Unicode value) make its widths and ToUnicode map,
 * and given again with more glyphs the font takes the new lists. The
 * program is embedded once however many fonts name its file. Writes Tf.
 * 0 selected, 1 the font table is full, -1 a failure. */
int zpdf_setGlyphFontUsingFile(_zpdf_doc* doc, const char* fontName, const char* baseFontName, float size,
                               const _zpdf_font_desc* descriptor, const char* programPath, int glyphCount,
                               const uint16_t* glyphs, const uint16_t* widths, const int32_t* unicodes);
/* As zpdf_setGlyphFontUsingFile over a CID-keyed compact (CFF) program the
 * caller hands over, held under programName (a CIDFontType0 of FontFile3
 * subtype CIDFontType0C): the two-byte codes and the glyphs given are
 * CIDs. The program is written cut to the CIDs its fonts were given (whole
 * where it cannot be cut), with its CIDSet in PDF/A. */
int zpdf_setCIDFontUsingStream(_zpdf_doc* doc, const char* fontName, const char* baseFontName, float size,
                               const _zpdf_font_desc* descriptor, const char* programName,
                               const unsigned char* program, int64_t programLength, int glyphCount,
                               const uint16_t* glyphs, const uint16_t* widths, const int32_t* unicodes);
/* The glyph names a Type 1 program held under programName has ("/a/b..."),
 * written as its descriptor's CharSet: PDF/A-1 asks it of a subset.
 * 0 set, -1 no such program. */
int zpdf_setFontCharSet(_zpdf_doc* doc, const char* programName, const char* charSet);
/* A glyph that reads as several Unicode values (a ligature's letters, a
 * cluster a font shapes into one glyph): the value to give among a font's
 * Unicode values in its place, above U+10FFFF; its ToUnicode map then
 * gives the glyph the whole string. The document keeps the string; the
 * same string gives the same value. A single value is given back as it
 * is; -1 for none or a failure. */
int32_t zpdf_unicodeString(_zpdf_doc* doc, const int32_t* values, int count);
/* A Type 3 font of glyph procedures (type must be 3); writes Tf. */
int zpdf_setFontUsingType3Stream(_zpdf_doc* doc, int type, const char* fontName,
                                 const char* glyphSetName, const char* encoding, int firstChar,
                                 float size, int lastChar, const uint16_t* widths,
                                 const _zpdf_font_desc* descriptor,
                                 const _zpdf_char_entry* procedures, const char* differences,
                                 int64_t differencesLength, const int32_t* unicodes,
                                 int procedureCount);
/* A Type 3 font with its own matrix, widths and resources (copied the
 * first time the font is set; the widths given are those in thousandths of
 * the size the library measures text with). Unicode values known now fill
 * those the font did not know yet. Results as zpdf_setFontUsingType3Stream. */
int zpdf_setOwnType3Font(_zpdf_doc* doc, const char* fontName, float size, int firstChar, int lastChar,
                         const uint16_t* widths, const _zpdf_font_desc* descriptor,
                         const _zpdf_char_entry* procedures, int procedureCount, const char* differences,
                         int64_t differencesLength, const int32_t* unicodes, const _zpdf_type3_own* own);
void zpdf_setFontMapFile(_zpdf_doc* doc, const char* path);
void zpdf_setFontDirectories(_zpdf_doc* doc, const char* metricsDirectory,
                             const char* programDirectory);
/* Metrics of the current font in points at the current size. */
float zpdf_capHeight(_zpdf_doc* doc);
float zpdf_ascent(_zpdf_doc* doc);
float zpdf_descent(_zpdf_doc* doc);
/* Width in points of length bytes in the current font; -1 without a font. */
float zpdf_stringWidth(_zpdf_doc* doc, const char* text, int64_t length);
/* Width in ems of the bytes in a predefined font; 0 for other names. */
float zpdf_stringEMWidth(_zpdf_doc* doc, const char* fontName, const char* text, int64_t length);
const char* zpdf_getCurrentFontName(_zpdf_doc* doc);

void zpdf_beginText(_zpdf_doc* doc, int unused);
void zpdf_endText(_zpdf_doc* doc);
/* Joins text objects written one after another with nothing between them
 * (on 1, off 0; off is the default); off writes a waiting ET. */
void zpdf_joinTextObjects(_zpdf_doc* doc, int on);
/* Writes an ET that waits, so what follows stands outside any text object. */
void zpdf_settleText(_zpdf_doc* doc);
void zpdf_setWordSpacing(_zpdf_doc* doc, float spacing);
void zpdf_setCharacterSpacing(_zpdf_doc* doc, float spacing);
void zpdf_setHorizontalScaling(_zpdf_doc* doc, float percent);
void zpdf_setTextLeading(_zpdf_doc* doc, float leading);
void zpdf_setTextRise(_zpdf_doc* doc, float rise);
void zpdf_setTextRenderingMode(_zpdf_doc* doc, int mode);
void zpdf_setTextMatrix(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f);
void zpdf_concatTextMatrix(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f);
void zpdf_rotateText(_zpdf_doc* doc, float angle);
void zpdf_skewText(_zpdf_doc* doc, float alpha, float beta);
void zpdf_rawSetTextPosition(_zpdf_doc* doc, float x, float y);
void zpdf_setTextPosition(_zpdf_doc* doc, float x, float y);
void zpdf_rawSetNextTextLineOffset(_zpdf_doc* doc, float tx, float ty);
void zpdf_setNextTextLineOffset(_zpdf_doc* doc, float tx, float ty);
void zpdf_textCRLF(_zpdf_doc* doc);
void _zpdf_resetTextCTM(_zpdf_doc* doc);
/* Shows the bytes with Tj, in pieces of at most 32,000 (16,000 in hex form). */
void zpdf_textShow(_zpdf_doc* doc, const char* text, int64_t length);
void zpdf_textCRLFshow(_zpdf_doc* doc, const char* text);
void zpdf_rawText(_zpdf_doc* doc, const char* text, int64_t length, float x, float y, float angle);
void zpdf_text(_zpdf_doc* doc, const char* text, int64_t length, float x, float y, float angle);
/* code % 3: 0 left, 1 middle, 2 right; code / 3: 0 baseline, 1 half, 2 whole
 * cap height: the point given lands on that reference of the text. */
void zpdf_rawTextAligned(_zpdf_doc* doc, int code, const char* text, int64_t length, float x,
                         float y, float angle);
void zpdf_textAligned(_zpdf_doc* doc, int code, const char* text, int64_t length, float x,
                      float y, float angle);

/* ------------------------------------------------- graphics state and colour */

void zpdf_gsave(_zpdf_doc* doc);
/* Collects the box of the images placed and the paths stroked or filled
   from now on (a path's points as given, in page space); the end gives it
   (left, bottom, right, top in points) and 1, or 0 when nothing was
   painted. */
void zpdf_beginPaintBox(_zpdf_doc* doc);
int zpdf_endPaintBox(_zpdf_doc* doc, float box[4]);
void zpdf_grestore(_zpdf_doc* doc);
void zpdf_setgrayFill(_zpdf_doc* doc, float gray);
void zpdf_setgrayStroke(_zpdf_doc* doc, float gray);
void zpdf_setgray(_zpdf_doc* doc, float gray);
void zpdf_setrgbcolorFill(_zpdf_doc* doc, float red, float green, float blue);
void zpdf_setrgbcolorStroke(_zpdf_doc* doc, float red, float green, float blue);
void zpdf_setrgbcolor(_zpdf_doc* doc, float red, float green, float blue);
void zpdf_setcmykcolorFill(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black);
void zpdf_setcmykcolorStroke(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black);
void zpdf_setcmykcolor(_zpdf_doc* doc, float cyan, float magenta, float yellow, float black);
/* The dash array and phase as the d operator takes them, e.g. "[2 3] 0". */
void zpdf_setdash(_zpdf_doc* doc, const char* dash);
void zpdf_nodash(_zpdf_doc* doc);
void zpdf_setstrokeadjust(_zpdf_doc* doc, int flag);
void zpdf_setflat(_zpdf_doc* doc, int flatness);
void zpdf_setlinejoin(_zpdf_doc* doc, int join);
void zpdf_setlinecap(_zpdf_doc* doc, int cap);
void zpdf_setmiterlimit(_zpdf_doc* doc, float limit);
void zpdf_setlinewidth(_zpdf_doc* doc, float width);
void zpdf_rawConcat(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f);
void zpdf_concat(_zpdf_doc* doc, float a, float b, float c, float d, float e, float f);
void zpdf_rotate(_zpdf_doc* doc, float degrees);
void zpdf_rawTranslate(_zpdf_doc* doc, float tx, float ty);
void zpdf_translate(_zpdf_doc* doc, float x, float y);
void zpdf_scale(_zpdf_doc* doc, float sx, float sy);
/* Blend mode 0 Normal .. 15 Luminosity, as an ExtGState of the page. */
void zpdf_setBlendMode(_zpdf_doc* doc, unsigned code);
int _zpdf_getBlendModeIdx(_zpdf_doc* doc, int code);
/* plane 0..3 (C, M, Y, K); colour space 3 (DeviceCMYK) only. */
void _zpdf_checkAndCreateSeparationCS(_zpdf_doc* doc, int plane, int colorSpace);
int _zpdf_getSeparationCSIdx(_zpdf_doc* doc, int plane, int colorSpace);

/* Built-in ICC profiles, kinds 1 (sRGB without black-point compensation)
 * and 2 (with it). 1 appended, -1 refused. */
int zpdf_addOutputIntent(_zpdf_doc* doc, int kind, const char* subtype);
/* Length of the profile with *buffer set to the built-in bytes (not to be
 * freed); -1 bad argument, -2 no profile data. */
long zpdf_color_getProfileBuffer(_zpdf_doc* doc, int kind, const unsigned char** buffer);
const char* zpdf_color_getProfileName(_zpdf_doc* doc, int kind);
int zpdf_color_getProfileComponentCount(_zpdf_doc* doc, int kind);

/* ------------------------------------------------------------------- paths */

/* Strokes the paths built from now on with a pen the matrix (a b c d, in
   points, x' = a x + c y, y' = b x + d y) makes of the round one: writes q
   and the matrix, and takes each path point given in page space back
   through it, so the path stays where it was given and the viewer strokes
   it with the pen the matrix stretches, dashes along it as the matrix
   stretches them. The line width and dashes set are those of the round
   pen. 1 set; 0 for a matrix that cannot be turned back (nothing written).
   zpdf_endPen, after the path is painted, writes Q. */
int zpdf_beginPen(_zpdf_doc* doc, double a, double b, double c, double d);
void zpdf_endPen(_zpdf_doc* doc);
void zpdf_rawMoveto(_zpdf_doc* doc, float x, float y);
void zpdf_rawRmoveto(_zpdf_doc* doc, float dx, float dy);
void zpdf_rawLineto(_zpdf_doc* doc, float x, float y);
void zpdf_rawRlineto(_zpdf_doc* doc, float dx, float dy);
void zpdf_rawCurveto(_zpdf_doc* doc, float x1, float y1, float x2, float y2, float x3, float y3);
void zpdf_rawRect(_zpdf_doc* doc, float x, float y, float width, float height);
void zpdf_rawQuickCircle(_zpdf_doc* doc, float x, float y, float radius);
void zpdf_rawRectRotated(_zpdf_doc* doc, float x, float y, float width, float height, float degrees);
void zpdf_rawCircle(_zpdf_doc* doc, float x, float y, float radius);
/* connect 0 starts with a line from the current point, else with a move. */
void zpdf_rawArc(_zpdf_doc* doc, int connect, float x, float y, float radius, float start, float end);
void zpdf_moveto(_zpdf_doc* doc, float x, float y);
void zpdf_lineto(_zpdf_doc* doc, float x, float y);
void zpdf_rmoveto(_zpdf_doc* doc, float dx, float dy);
void zpdf_rlineto(_zpdf_doc* doc, float dx, float dy);
void zpdf_curveto(_zpdf_doc* doc, float x1, float y1, float x2, float y2, float x3, float y3);
void zpdf_rect(_zpdf_doc* doc, float x, float y, float width, float height);
void zpdf_rectRotated(_zpdf_doc* doc, float x, float y, float width, float height, float degrees);
void zpdf_quickCircle(_zpdf_doc* doc, float x, float y, float radius);
void zpdf_circle(_zpdf_doc* doc, float x, float y, float radius);
void zpdf_arc(_zpdf_doc* doc, int connect, float x, float y, float radius, float start, float end);
void zpdf_closepath(_zpdf_doc* doc);
void zpdf_stroke(_zpdf_doc* doc);
void zpdf_fill(_zpdf_doc* doc);
void zpdf_eofill(_zpdf_doc* doc);
void zpdf_fillAndStroke(_zpdf_doc* doc);
void zpdf_eofillAndStroke(_zpdf_doc* doc);
void zpdf_clip(_zpdf_doc* doc);
void zpdf_eoclip(_zpdf_doc* doc);
void zpdf_newpath(_zpdf_doc* doc);
void _zpdf_rotate_xyCoordinate(float* x, float* y, float degrees);

/* Plot domain drawing, into the document the domain was last made current in. */
void zpdf_fillDomainWithGray(_zpdf_domain* domain, float gray);
void zpdf_fillDomainWithRGBcolor(_zpdf_domain* domain, float red, float green, float blue);
void zpdf_clipDomain(_zpdf_domain* domain);
void zpdf_drawMeshForDomain(_zpdf_domain* domain);

/* ---------------------------------------------------------------- patterns */

/* kind 1 coloured tiling, 2 uncoloured tiling, 3 shading type. The new id;
 * -2 a pattern is open; -1 bad kind. Content goes into the cell until
 * zpdf_endPattern. */
int zpdf_beginPattern(_zpdf_doc* doc, int kind, int tilingType, const char* matrix,
                      const char* lookupName, float xStep, float yStep, float bboxWidth,
                      float bboxHeight);
void zpdf_endPattern(_zpdf_doc* doc, int id);
int zpdf_getPattern(_zpdf_doc* doc, const char* name);
/* Makes a coloured tiling pattern the fill colour. 0; -1 refused. */
int zpdf_setColoredPattern(_zpdf_doc* doc, int id);
/* kind 1 gray, 2 RGB, 3 CMYK; gives the pattern colour-space index, -1 refused. */
int zpdf_setUncoloredPattern(_zpdf_doc* doc, int id, int kind, float c1, float c2, float c3,
                             float c4);
int _zpdf_getCSIdx(_zpdf_doc* doc, int kind);
void _zpdf_createPatternCS(_zpdf_doc* doc, int kind);
/* Patterns 1..16 in a packed colour (CMYK: cyan in the top byte; gray and
 * RGB: the first component in the lowest byte). 0; -1 no document; -2 bad
 * number. */
int zpdf_setPredefinedPattern(_zpdf_doc* doc, int number, int kind, uint32_t color);
int _zpdf_createPredefinedPattern(_zpdf_doc* doc, int number);

/* ------------------------------------------------------------------- axes */

/* A chart axis drawn next to a plot domain: kind 0 linear, 1 logarithmic,
 * 2 time (values in days from startTime). The caller owns it. */
typedef struct _zpdf_axis {
    _zpdf_domain* domain;   /* not owned */
    float angle;            /* degrees, 0 along the page's x axis */
    int kind;
    float x, y;             /* start, from the domain's lower-left corner */
    float length;
    float lineWidth;
    float minimum, maximum;
    struct tm startTime, endTime;
    int majorTicks, minorTicks;
    float majorTickLength, minorTickLength;
    float majorTickWidth, minorTickWidth;
    int tickPosition;       /* 0 below the line, 1 across, other above */
    int numberSide;         /* 0 below the ticks, other above */
    int numbersEnabled;
    float numberGap;
    float numberFontSize;
    int monthNames, twoDigitYears;
    int numbersUpright;
    char* numberFormat;     /* one floating conversion */
    char* numberFont;
    char* numberEncoding;
    float labelGap;
    float labelFontSize;
    int labelUpright;
    char* labelFont;
    char* labelEncoding;
    char* labelText;
    float majorStart, minorStart, majorStep, minorStep;
    int logTickSelector;    /* bit i: a tick at every i x 10^k */
    int logNumberSelector;  /* bit i: a number at every i x 10^k */
    int lastMinute, lastHour, lastDay, lastMonth, lastYear;
} _zpdf_axis;

_zpdf_axis* zpdf_createAxis(int kind, float angle, float length, float minimum, float maximum);
/* Both times are normalised in place. */
_zpdf_axis* zpdf_createTimeAxis(int kind, struct tm* startTime, struct tm* endTime, float angle,
                                float length);
void zpdf_freeAxis(_zpdf_axis* axis);
void zpdf_attachAxisToDomain(_zpdf_axis* axis, _zpdf_domain* domain, float x, float y);
void zpdf_setTicNumEnable(_zpdf_axis* axis, int majorTicks, int minorTicks, int numbers);
void zpdf_setAxisTicNumLabelPosition(_zpdf_axis* axis, int tickPosition, int numberSide,
                                     int numbersUpright, int labelUpright);
void zpdf_setAxisLineParams(_zpdf_axis* axis, float lineWidth, float majorTickLength,
                            float minorTickLength, float majorTickWidth, float minorTickWidth);
void zpdf_setLinearAxisParams(_zpdf_axis* axis, float majorStart, float majorStep,
                              float minorStart, float minorStep);
void zpdf_setLogAxisTickSelector(_zpdf_axis* axis, int selector);
void zpdf_setLogAxisNumberSelector(_zpdf_axis* axis, int selector);
/* The format must hold exactly one e, f, g, E or G conversion (flags, width
 * and precision allowed) and otherwise plain text or %%; any other format
 * is refused with a report and the format in force stays. */
void zpdf_setAxisNumberFormat(_zpdf_axis* axis, const char* format, const char* font, float size);
void zpdf_setAxisNumberFormat2(_zpdf_axis* axis, const char* format, const char* font,
                               const char* encoding, float size);
void zpdf_setTimeAxisNumberFormat(_zpdf_axis* axis, int monthNames, int twoDigitYears,
                                  const char* font, float size);
void zpdf_setTimeAxisNumberFormat2(_zpdf_axis* axis, int monthNames, int twoDigitYears,
                                   const char* font, const char* encoding, float size);
void zpdf_setAxisLabel(_zpdf_axis* axis, const char* text, const char* font, const char* encoding,
                       float size);
void zpdf_drawAxis(_zpdf_axis* axis);
float _zpdf_vAxis2Points(_zpdf_doc* doc, float value);
char* fix_trailingZeros(char* text);
int _bittest(int bits, int index);
char* _yearFormat(int year, int twoDigits, char* buffer);

/* ------------------------------------------------------------------ images */

/* Places image data (x, y in plot-domain units; sizes in points). A name
 * already placed draws the existing image. compression (kind 6, document
 * compressing): -1 the library chooses, 8 Flate. 0 placed; -1 no data,
 * unsupported compression or a bad argument; -2 not a JPEG stream; -3 the
 * image table is full or the JPEG header ends early. */
int zpdf_placeImageData(_zpdf_doc* doc, const char* name, const unsigned char* data,
                        int64_t length, int width, int height, float x, float y, float rotation,
                        float widthPoints, float heightPoints, int components, int bits,
                        int flags, const _zpdf_color_table* colorTable, int kind, int compression,
                        const _zpdf_image_mask* mask, const int colorKey[2][3],
                        int64_t transparentIndex, const char* decodeParms);
int zpdf_rawPlaceImageData(_zpdf_doc* doc, const char* name, const unsigned char* data,
                           int64_t length, int width, int height, float x, float y,
                           float rotation, float widthPoints, float heightPoints, int components,
                           int bits, int flags, const _zpdf_color_table* colorTable, int kind,
                           int compression, const _zpdf_image_mask* mask,
                           const int colorKey[2][3], int64_t transparentIndex,
                           const char* decodeParms);
/* An image file read when the document is written; the file name is the
 * lookup name. compression: the TIFF-style code of a kind 6 file, -1 none
 * given. 0 placed; -1 file not opened, -2 not a JPEG file, -3 table full. */
int zpdf_placeImageFile(_zpdf_doc* doc, const char* fileName, int width, int height,
                        int components, int bits, float x, float y, float rotation,
                        float widthPoints, float heightPoints, int flags,
                        const _zpdf_color_table* colorTable, int kind, int compression,
                        const int colorKey[2][3], int64_t transparentIndex);
int zpdf_rawPlaceImageFile(_zpdf_doc* doc, const char* fileName, int width, int height,
                           int components, int bits, float x, float y, float rotation,
                           float widthPoints, float heightPoints, int flags,
                           const _zpdf_color_table* colorTable, int kind, int compression,
                           const int colorKey[2][3], int64_t transparentIndex);
/* Each plane an image of its own at the same place; 1 placed, -1 failed. */
int zpdf_placeImagePlanes(_zpdf_doc* doc, const _zpdf_image_plane* planes, int width, int height,
                          int components, int bits, float x, float y, float rotation,
                          float widthPoints, float heightPoints, int flags,
                          const _zpdf_color_table* colorTable, int unused,
                          const _zpdf_image_mask* mask);
int zpdf_rawPlaceImagePlanes(_zpdf_doc* doc, const _zpdf_image_plane* planes, int width,
                             int height, int components, int bits, float x, float y,
                             float rotation, float widthPoints, float heightPoints, int flags,
                             const _zpdf_color_table* colorTable, int unused,
                             const _zpdf_image_mask* mask);
/* Registers an image file (kind 0 JPEG, 3 TIFF at the selected directory, 5
 * private image file) and draws it;
 * the sizes and scales not given (magnitude at most 0.00001) are completed
 * and handed back. 0, 1 table full, or the registration's negative code. */
int zpdf_importImage(_zpdf_doc* doc, const char* path, int kind, float* width, float* height,
                     float* xScale, float x, float y, float rotation, float* yScale, int flags);
int zpdf_rawImportImage(_zpdf_doc* doc, const char* path, int kind, float* width, float* height,
                        float* xScale, float x, float y, float rotation, float* yScale,
                        int flags);
/* The previous selection key; a key of 0 or more replaces it. */
int zpdf_selectImage(_zpdf_doc* doc, int key);
/* 1 and *index = imageCount when no record has the name and key; else 0
 * and the first such record's index. */
int _isNewImage(_zpdf_doc* doc, const char* name, int key, int* index);
/* Index of a new record; -1 when the table is full (reported). */
int _zpdf_createRawImage(_zpdf_doc* doc, const char* name, int width, int height, int components,
                         int bits, int flags, const _zpdf_color_table* colorTable, int kind);
void copyColorTable(_zpdf_doc* doc, _zpdf_image* image, const unsigned char* entries, int type,
                    int count);
int _zpdf_createImageMask(_zpdf_doc* doc, const char* name, const _zpdf_image_mask* mask,
                          int compression);
/* Index of the image of a file (new or known); 1 table full; -1 not opened;
 * -2 not JPEG; -4 unsupported kind; or the header reader's negative code. */
int _zpdf_createImage(_zpdf_doc* doc, const char* path, int kind, int flags);
/* Compresses raw samples of an image record as the document asks; 1. */
int compressRawImage(_zpdf_doc* doc, _zpdf_image* image, const unsigned char* raw,
                     unsigned char** outData, int64_t* outLength);
void _zpdf_freeAllImageInfos(_zpdf_doc* doc);
/* The image XObject; negative when its data cannot be read. */
int _zpdf_WriteImage(_zpdf_doc* doc, _zpdf_image* image);
void _zpdf_writeIndexedCS(_zpdf_doc* doc, _zpdf_image* image);

/* JPEG frame values into the record: 0xDA or 0xD9 (the marker that ended the
 * scan); -1 no file or data; -2 not a JPEG stream; -3 the stream is corrupt
 * or ends before its scan. */
int _zpdf_read_JPEG_header(const char* path, _zpdf_image* image);
int _zpdf_read_buffer_JPEG_header(const unsigned char* data, int64_t length, _zpdf_image* image);

/* Baseline JPEG of height rows of width x components bytes (3: RGB, else
 * gray) into a new buffer (free()). 0; -1 a bad argument or short data;
 * -2 libjpeg gave up (reported); the out values stay untouched then. */
int zpdf_dct_compress(_zpdf_doc* doc, int width, int height, int resolution, int components,
                      int quality, const unsigned char* data, int64_t length,
                      unsigned char** outData, int64_t* outLength);

/* CCITT Group 4 (mode 1: Group 3) of height rows of width bits, rows padded
 * to bytes, 0 bits coded white, into a new buffer (free()). 0; -1 a bad
 * argument or short data; -2 no memory file; -3 no buffer; -4 short read. */
int zpdf_ccitt_fax_compress(_zpdf_doc* doc, int width, int height, int resolution, int mode,
                            const unsigned char* data, int64_t length, unsigned char** outData,
                            int64_t* outLength);
int _zpdf_ccitt_fax_compress(_zpdf_doc* doc, int width, int height, int resolution, int mode,
                             const unsigned char* data, int64_t length, unsigned char** outData,
                             int64_t* outLength);

/* The private image file ("%*PDFIMG"): the data offset or -1. */
int64_t zpdf_readPDFimageHeader(const char* path, _zpdf_image* image);
int64_t _zpdf_copyPDFimageHeader(_zpdf_doc* doc, _zpdf_image* image);
/* *out: length bytes from the offset (free()); 0, or -1 when they cannot
 * be read (reported, *out null). */
int zpdf_readPDFimageData(unsigned char** out, _zpdf_image* image, int64_t offset);

/* ------------------------------------------------------------- encryption */

/* Encrypts the document with RC4 under the standard handler. Key length in
 * bits from its low 8 bits, 40 to 128. 0 stored; -1 no document, a missing
 * password or a key length out of range (nothing stored); -2 no memory. */
int zpdf_setEncryptOptions(struct _zpdf_doc* doc, const char* ownerPassword,
                           const char* userPassword, unsigned long permissions,
                           unsigned keyLength);
/* The file identifier of an encrypted document into its record: 0; -1 a
 * missing argument or a first byte of 0; -2 no options record. */
int _zpdf_encrypt_computeID(struct _zpdf_doc* doc, const char* producer, const char* extra);

/* ------------------------------------------------------------ XMP metadata */

/* Packet generators: the packet length and a new buffer (free()) of its
 * bytes, or a negative code (-1 bad argument, -2 and below a failing step)
 * and no buffer. */
int64_t _zpdf_metadata_generateDocumentInfoForPDFA(struct _zpdf_doc* doc, unsigned char** out);
int64_t _zpdf_metadata_generateDocumentInfoForPDFUA(struct _zpdf_doc* doc, unsigned char** out);
int64_t _zpdf_metadata_generateDocumentInfoForPDFA_UA(struct _zpdf_doc* doc, unsigned char** out);
int64_t _zpdf_metadata_generateFontInfo(struct _zpdf_doc* doc, _zpdf_ext_font* font,
                                        unsigned char** out);
/* Appends caller RDF descriptions, as they are, to the document packet: 0,
 * or -1 for no document, no text or a length below 1. */
int zpdf_addRDFDescriptionToDocumentMetadata(struct _zpdf_doc* doc, const char* text,
                                             int64_t length);
/* ISO-8859-1 (or another libxml2 encoding) to UTF-8 in a new text (xmlFree),
 * or null. */
char* _zpdf_metadata_convertEncoding(const char* text, const char* encoding);
/* TIFF files (kind 3), the page being the record's selectedImage. The
 * header reader fills the record: 0, or -1 (reported). The data reader
 * gives the image data in a new buffer (free()) and sets length, and for
 * re-encoded data compression and stripCount: 0, or negative (reported)
 * with *out null. Both route TIFF library reports to the document's TIFF
 * handlers when it has them. */
int zpdf_readTIFFheader(_zpdf_doc* doc, const char* path, _zpdf_image* image);
int _zpdf_readTIFFheader(_zpdf_doc* doc, const char* path, _zpdf_image* image);
int zpdf_readTIFFimageData(_zpdf_doc* doc, unsigned char** out, _zpdf_image* image, int compress);
int _zpdf_readTIFFimageData(_zpdf_doc* doc, unsigned char** out, _zpdf_image* image, int compress);
/* 1 when data of the TIFF compression pass through as they are stored. */
int zpdf_isPassThroughDataFormat(int compression, int strips);
/* Appends the tables, the frame header (strip 0: set to height lines, then
 * DRI) and the scan of one JPEG strip (after RSTn for strip n + 1): 1; 0
 * when the strip holds no scan; -1 the stream took no more. */
int zpdf_processJPEGStrip(const unsigned char* strip, int64_t* length, _zpdf_memoryStream* stream,
                          int index, int height);

/* ------------------------------------------------------------------ strings */

/* New buffer (free()) with ( ) \ and the control characters escaped. */
char* zpdf_escapeSpecialChars(const char* bytes, uint32_t length, uint32_t* outLength);
char* zpdf_escapeSpecialCharsBinary(const char* bytes, int64_t length, uint64_t* outLength);
void _zpdf_WriteLiteralStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length);
void _zpdf_WriteHexStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length);
void _zpdf_WriteStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length);
void _zpdf_WriteLiteralStringOnPDFStream(_zpdf_doc* doc, const char* bytes, uint32_t length);
uint64_t _zpdf_WriteHexStringOnPDFStream(_zpdf_doc* doc, const char* bytes, uint32_t length);
void _zpdf_WriteStringOnPDFStream(_zpdf_doc* doc, char* bytes, uint32_t length,
                                  int objectNumber, int generation);

/* --------------------------------------------------------- marked content */

/* The begin operator of a marked-content sequence: "/tag <</MCID n>> BDC",
 * or "/tag BMC" with the bmc flag (a negative mcid leaves the id out). */
typedef struct _zpdf_marked_content {
    int64_t mcid;
    const char* tag;  /* without the leading slash */
    uint8_t bmc;
} _zpdf_marked_content;

void zpdf_beginMarkedContent(_zpdf_doc* doc, const _zpdf_marked_content* content);
void zpdf_endMarkedContent(_zpdf_doc* doc);

/* ------------------------------------------------------------ annotations */

/* What a caller may give an annotation; none takes the defaults of its kind. */
typedef struct _zpdf_annot_attributes {
    int flags;            /* /F; widgets: 0x40 also turns the highlight scripts off */
    int options;          /* URL links: bit 0 launches the URL from a script */
    const char* border;   /* body after /Border, e.g. "[0 0 2]" */
    const char* borderStyle; /* body of /BS; preferred over border */
    float red, green, blue;
} _zpdf_annot_attributes;

/* What a push button adds to its annotation. */
typedef struct _zpdf_widget_info {
    int appearanceObject;   /* -1 none */
    char* iconPath;         /* owned, or null */
    int iconKind;           /* image kind of the icon file */
    int focusObject, blurObject; /* -1 until numbered */
    int highlight;          /* red bits 0-7, green 8-15, blue 16-23; -1 none */
} _zpdf_widget_info;

/* Annotation kinds: 0 text note, 1 URI link, 2 go-to link, 3 link with an
 * action, 4 push button, 5 push button with a URI, 6 push button going to a
 * page, 10 link launching its URL from a script. */
typedef struct _zpdf_annotation {
    int objectNumber;
    int type;
    int targetPage;         /* kinds 2 and 6; -1 otherwise */
    int flags, options;
    float x1, y1, x2, y2;   /* points */
    float red, green, blue; /* red -1: no colour */
    char* border;           /* owned; at most one of border and borderStyle */
    char* borderStyle;
    char* text;             /* note text, URL, destination or action body (owned) */
    int64_t textLength;
    char* title;            /* note title (owned) */
    int64_t titleLength;
    _zpdf_widget_info* widget; /* kinds 4 to 6 */
} _zpdf_annotation;

void zpdf_setAnnotation(_zpdf_doc* doc, const char* title, const char* text,
                        const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                        float y2);
void zpdf_rawSetAnnotation(_zpdf_doc* doc, const char* title, const char* text,
                           const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                           float y2);
void zpdf_setActionURL(_zpdf_doc* doc, const char* url, const _zpdf_annot_attributes* attributes,
                       float x1, float y1, float x2, float y2);
void zpdf_rawSetActionURL(_zpdf_doc* doc, const char* url,
                          const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                          float y2);
void zpdf_setLinkGoToPage(_zpdf_doc* doc, int page, const char* destination,
                          const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                          float y2);
void zpdf_rawSetLinkGoToPage(_zpdf_doc* doc, int page, const char* destination,
                             const _zpdf_annot_attributes* attributes, float x1, float y1,
                             float x2, float y2);
void zpdf_setLinkAction(_zpdf_doc* doc, const char* action,
                        const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                        float y2);
void zpdf_rawSetLinkAction(_zpdf_doc* doc, const char* action,
                           const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                           float y2);
/* 0, or -1 when the file cannot be opened (reported). */
int zpdf_includeTextFileAsAnnotation(_zpdf_doc* doc, const char* title, const char* path,
                                     const _zpdf_annot_attributes* attributes, float x1, float y1,
                                     float x2, float y2);
int zpdf_rawIncludeTextFileAsAnnotation(_zpdf_doc* doc, const char* title, const char* path,
                                        const _zpdf_annot_attributes* attributes, float x1,
                                        float y1, float x2, float y2);
/* type 4, 5 (action: the URL) or 6 (action: "page;destination"); x2 of -1
 * with an icon takes the icon's size. */
void zpdf_setWidgetAnnotation(_zpdf_doc* doc, int type, const char* action,
                              const _zpdf_annot_attributes* attributes, const char* iconPath,
                              int iconKind, float x1, float y1, float x2, float y2,
                              int highlight);
void zpdf_rawSetWidgetAnnotation(_zpdf_doc* doc, int type, const char* action,
                                 const _zpdf_annot_attributes* attributes, const char* iconPath,
                                 int iconKind, float x1, float y1, float x2, float y2,
                                 int highlight);
_zpdf_widget_info* createWidgetAnnotInfo(void);
void _zpdf_freeAllAnnotInfos(_zpdf_doc* doc);

/* The annotation objects, written by zpdf_finalizeAll: bytesWritten, or -1
 * for a missing record. */
int64_t _zpdf_WriteAnnotation(_zpdf_doc* doc, _zpdf_annotation* annotation);
int64_t _zpdf_WriteWidgetAnnotation(_zpdf_doc* doc, _zpdf_annotation* annotation);
int64_t _zpdf_writeJSAction(_zpdf_doc* doc, _zpdf_annotation* annotation);
int64_t _zpdf_WriteIcon(_zpdf_doc* doc, _zpdf_annotation* annotation);
int64_t _zpdf_WriteRectAS(_zpdf_doc* doc, _zpdf_annotation* annotation);
float _zpdf_getAnnotBorderWidth(const _zpdf_annotation* annotation);

/* ------------------------------------------------------------ attachments */

typedef struct _zpdf_embedded_file {
    char* filter;           /* "FlateDecode" or null, set while writing */
    int64_t length;
    unsigned char* data;    /* while writing */
    int64_t size;           /* of the file */
    time_t creationTime;
    time_t modificationTime;
    unsigned char checksum[16];
    char* mediaType;        /* "type/subtype", owned, or null */
} _zpdf_embedded_file;

/* relationship: 0 source, 1 data, 2 alternative, 3 supplement, other unspecified. */
typedef struct _zpdf_attachment {
    char* name;             /* null: "mef<n>" */
    char* path;
    char* description;
    _zpdf_embedded_file file;
    int relationship;
    struct _zpdf_attachment* next;
} _zpdf_attachment;

typedef struct _zpdf_attachment_list {
    int count;
    _zpdf_attachment* head;
    _zpdf_attachment* tail;
} _zpdf_attachment_list;

/* 0; -1 no document or path; -2 no list; -3 no entry. */
int zpdf_addAttachment(_zpdf_doc* doc, const char* path, const char* description,
                       const char* mediaType, int relationship);
int zpdf_hasAttachments(_zpdf_doc* doc);
int _zpdf_attachment_writePropertiesOnCatalog(_zpdf_doc* doc, int nameTreeObject);
/* The output position after the objects; -1 nothing to write; or the
 * negative code of a file that could not be read or compressed. */
int64_t _zpdf_attachment_writeEmbeddedFiles(_zpdf_doc* doc, _zpdf_attachment_list* list,
                                            int nameTreeObject);
int64_t _zpdf_attachment_writeFileSpec(_zpdf_doc* doc, _zpdf_attachment* entry, int objectNumber,
                                       int embeddedFileObject);
int64_t _zpdf_attachment_writeEmbeddedFile(_zpdf_doc* doc, _zpdf_embedded_file* file,
                                           int objectNumber);
void _zpdf_freeAttachments(_zpdf_doc* doc);

/* ------------------------------------------------------ Flate encoding */

/* data has one spare byte and is the caller's to free; status -1 until done. */
typedef struct _zpdf_flate_output {
    unsigned char* data;
    int64_t length;
    int status;
} _zpdf_flate_output;

/* A complete zlib stream of the file (read in 16 KiB pieces) or the buffer.
 * 0; negative on failure, reported at that level; nothing is left allocated
 * and the file is closed. */
int _zpdf_zlib_encodeFile(_zpdf_doc* doc, const char* path, _zpdf_flate_output* out);
int _zpdf_zlib_encodeBuffer(_zpdf_doc* doc, const unsigned char* data, int64_t length,
                            _zpdf_flate_output* out);

/* --------------------------------------------------------------- outlines */

typedef struct _zpdf_outline {
    int objectNumber;
    int count;              /* descendants counted as visible */
    int page;               /* -1: an action entry */
    int open;
    char* destination;      /* after the page reference, or the action body */
    char* title;            /* bytes as written */
    int64_t titleLength;
    struct _zpdf_outline *parent, *prev, *next, *first, *last;
} _zpdf_outline;

/* kind 0..9 as "/XYZ", "/Fit", "/FitH"... with d1..d4. Null when the page
 * has not been created (reported). */
_zpdf_outline* zpdf_addOutlineEntry(_zpdf_doc* doc, _zpdf_outline* reference, int asChild,
                                    int open, int page, const char* title, float d1, float d2,
                                    float d3, float d4, int kind);
_zpdf_outline* zpdf_addOutlineAction(_zpdf_doc* doc, _zpdf_outline* reference, int asChild,
                                     int open, const char* action, const char* title);
char* _zpdf_dest_attribute(int kind, float d1, float d2, float d3, float d4);
char* _zpdf_copy_string_with_malloc(const char* text);
void _zpdf_serializeOutlineEntries(int* counter, _zpdf_outline* first, _zpdf_outline* last);
void _zpdf_WriteOutlineEntries(_zpdf_doc* doc, _zpdf_outline* first, _zpdf_outline* last);
void _zpdf_WriteOneOutlineEntry(_zpdf_doc* doc, _zpdf_outline* entry);
void _zpdf_freeAllOutlineEntries(_zpdf_outline* first, _zpdf_outline* last);

/* ------------------------------------------------- tagged structure tree */

struct _zpdf_struct_element;

typedef struct ZPDFkNode {
    int iMCID;
    struct _zpdf_struct_element* pElement; /* null: the kid is the MCID */
    struct ZPDFkNode* pNext;
} ZPDFkNode;

typedef struct ZPDFkList {
    ZPDFkNode* pFirst;
    ZPDFkNode* pLast;
    int iCount;
} ZPDFkList;

typedef struct _zpdf_struct_element {
    int iObjIndex;
    const char* pcS;        /* structure type; the caller's */
    struct _zpdf_struct_element* pParent;
    int iPageId;            /* 0 none */
    ZPDFkList* pK;
    int iR;
    char* pcT;              /* owned texts */
    char* pcLang;
    char* pcAlt;
    char* pcE;
    char* pcActualText;
    struct _zpdf_struct_element* pNext;
    int iHasBBox;           /* a Figure's box on its page is known */
    float afBBox[4];        /* left, bottom, right, top in points */
} _zpdf_struct_element;

typedef struct ZPDFElementList {
    _zpdf_struct_element* pFirst;
    _zpdf_struct_element* pLast;
    int iCount;
} ZPDFElementList;

struct _zpdf_struct_pages;

typedef struct _zpdf_struct_tree_root {
    int iObjIndex;
    ZPDFElementList* pstrK;
    int iParentTreeNextKey;
    struct _zpdf_struct_pages* pages; /* per-page element counts and parent-tree entries */
    char* documentType;               /* "Document", owned */
} _zpdf_struct_tree_root;

_zpdf_struct_element* zpdf_createElement(_zpdf_doc* doc);
ZPDFkNode* zpdf_createChild(_zpdf_doc* doc);
int zpdf_addChildToElement(_zpdf_doc* doc, _zpdf_struct_element* element, const ZPDFkNode* kid);
/* parent null: the Document element. 0; -1 no document; -2 no element; -7
 * the element is tagged already; or the negative code of the list steps. */
int zpdf_tagElement(_zpdf_doc* doc, _zpdf_struct_element* element, _zpdf_struct_element* parent);
_zpdf_struct_tree_root* _zpdf_create_struct_tree_root(_zpdf_doc* doc);
int _zpdf_add_struct_element(_zpdf_doc* doc, _zpdf_struct_element* element);
int _zpdf_add_struct_element_to_parent(_zpdf_doc* doc, _zpdf_struct_element* element,
                                       _zpdf_struct_element* parent);
int64_t _zpdf_write_struct_elements(_zpdf_doc* doc);
int64_t _zpdf_write_struct_tree_root(_zpdf_doc* doc);
int zpdf_print_struct_elements(_zpdf_doc* doc);
int _zpdf_freeStructElements(_zpdf_doc* doc);

/* ------------------------------------------------- form fields and signing */

/* The input of a text field: rectangle (lower-left corner and size), name
 * (/T) and description (/TU), both copied; font name and size, colour
 * 0xRRGGBB of the text; alignment 'Z'/'z' centred, 'R'/'r' right, any other
 * left; numeric 1 adds the AFNumber keystroke and format actions with
 * decimals and separatorStyle; the field (/Ff) and widget (/F) flags. */
typedef struct _zpdf_text_field_input {
    float x, y, width, height;
    const char* name;
    const char* description;
    const char* fontName;
    uint32_t color;
    float fontSize;
    char alignment;
    uint8_t numeric;
    uint8_t decimals;
    uint8_t separatorStyle;
    uint32_t fieldFlags;
    uint32_t annotFlags;
} _zpdf_text_field_input;

/* A check box: isOn 1 starts it on. The radio (0x8000) and push-button
 * (0x10000) field flags are refused. */
typedef struct _zpdf_checkbox_field_input {
    float x, y, width, height;
    const char* name;
    const char* description;
    uint8_t isOn;
    uint32_t fieldFlags;
    uint32_t annotFlags;
} _zpdf_checkbox_field_input;

typedef struct _zpdf_signature_field_input {
    float x, y, width, height;
    const char* name;
    const char* description;
    const char* fontName;
    uint32_t color;
    float fontSize;
    uint32_t fieldFlags;
    uint32_t annotFlags;
} _zpdf_signature_field_input;

/* Fields are added to 1-based pages; 0 added, -1 refused (reported). The
 * variants without "raw" convert the rectangle from plot-domain units and
 * store the converted values back into the input. */
int zpdf_acroform_rawAddTextField(_zpdf_doc* doc, int pageNumber, _zpdf_text_field_input* input);
int zpdf_acroform_addTextField(_zpdf_doc* doc, int pageNumber, _zpdf_text_field_input* input);
int zpdf_acroform_rawAddCheckboxField(_zpdf_doc* doc, int pageNumber,
                                      _zpdf_checkbox_field_input* input);
int zpdf_acroform_addCheckboxField(_zpdf_doc* doc, int pageNumber,
                                   _zpdf_checkbox_field_input* input);
int zpdf_acroform_rawAddSignatureField(_zpdf_doc* doc, int pageNumber,
                                       _zpdf_signature_field_input* input);
int zpdf_acroform_addSignatureField(_zpdf_doc* doc, int pageNumber,
                                    _zpdf_signature_field_input* input);

/* A request to sign the document with a detached PKCS#7 signature (SHA-512)
 * made with the key and certificates of a PKCS#12 file. The texts are the
 * caller's and are copied; the password is kept only until the signature is
 * made. */
typedef struct ZPDFSign {
    uint8_t options[2];       /* not read by the library */
    uint8_t sigFlags;         /* /SigFlags of the form (3: signatures exist, append only) */
    void* callerData;         /* carried along, not used */
    uint32_t contentsSize;    /* least signature capacity in bytes */
    const char* certificateFile;
    const char* password;
    const char* signerName;   /* the field's /T and the signature's /Name */
    const char* reason;
    const char* location;
} ZPDFSign;

/* Adds an invisible signature field to page 1; zpdf_finalizeAll then writes
 * the file and signs it. 0, or -1 (reported). */
int zpdf_sign(_zpdf_doc* doc, const ZPDFSign* request);

#ifdef __cplusplus
}
#endif

#endif
