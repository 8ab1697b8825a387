// Functions shared by the sources of the PDF writing library and not offered
// to its callers.
#ifndef ZPDFPRIVATE_H
#define ZPDFPRIVATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zpdflib.h"

#define ZPDF_MODULE "zorPDFLib"

extern "C" {

// Output of the PDF body: memory stream or file. Each adds what it wrote to
// bytesWritten and gives the new total; a failed write marks the document.
uint64_t _zpdf_pdfWrite(_zpdf_doc* doc, const char* text);
uint64_t _zpdf_pdfBinaryWrite(_zpdf_doc* doc, const void* bytes, size_t length);
void _zpdf_WriteStream(_zpdf_doc* doc, unsigned char* data, size_t length, int objectNumber,
                       int generation);
int _zpdf_pdfOverwrite(_zpdf_doc* doc, uint64_t offset, const unsigned char* bytes, int length);
int _zpdf_pdfOverwriteHexString(_zpdf_doc* doc, uint64_t offset, const unsigned char* bytes,
                                int length);
int _zpdf_file_open(_zpdf_doc* doc);
// 0 closed (or nothing open); -1 the close failed (reported).
int _zpdf_file_close(_zpdf_doc* doc);
uint64_t _zpdf_getFileSize(const char* path);
int _zpdf_closeContentMemStreamForPage(_zpdf_doc* doc, int pageNumber);
void _zpdf_freeAllPageInfos(_zpdf_doc* doc);
void _zpdf_initDocumentStruct(_zpdf_doc* doc);
void _zpdf_freeMonthNames(_zpdf_doc* doc);
const char* _zpdf_getProducer(void);

void _zpdf_FillAndWriteIndirectObjectBegin(_zpdf_doc* doc, int objectNumber);
void _zpdf_FillAndWriteIndirectObjectEnd(_zpdf_doc* doc);

// Adds a font given in memory, or refreshes the one of the same name and
// encoding, and makes it current, without selecting it on a page (the
// arguments of zpdf_setFontUsingStream). 0; 1 the font table is full
// (reported); -1 bad arguments or a failure; or the Type 1 reader's code.
int _zpdf_createFontUsingStream(_zpdf_doc* doc, int type, const char* fontName,
                                const char* baseFontName, const char* encoding, int firstChar,
                                float size, int lastChar, const uint16_t* widths,
                                const _zpdf_font_desc* descriptor, const char* programName,
                                const unsigned char* program, int64_t programLength,
                                const char* encodingDictName, const char* differences,
                                int64_t differencesLength, const int32_t* unicodes, int charEntries);

} // extern "C"

// Formats into the document's format buffer and writes the result to the PDF
// body. A line that does not fit the buffer is reported and not written.
uint64_t zpdfPrintf(_zpdf_doc* doc, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for the current content target (page stream or content file).
void zpdfContentPrintf(_zpdf_doc* doc, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "v1 v2 ... operator\n" to the current content target, each value written
// as printf's "%.<decimals>f" writes it (the same bytes), without the cost of
// a format string per operator. At most 8 values.
void zpdfContentReals(_zpdf_doc* doc, const double* values, int count, int decimals, const char* op);
// Appends value as "%.<decimals>f" would (decimals 0 to 6); the bytes
// written. out holds ZPDF_FIXED_MAX bytes: the largest double takes 309
// digits before the point.
const size_t ZPDF_FIXED_MAX = 330;
size_t zpdfFormatFixed(char* out, double value, int decimals);
// A value as a reader has it once written with the given decimals by
// zpdfFormatFixed.
double zpdfWrittenValue(double value, int decimals);
// Marks the text operators written while it lives: they leave an ET that
// waits waiting (other content writes it first).
struct zpdfTextOperator {
    _zpdf_doc* doc;
    explicit zpdfTextOperator(_zpdf_doc* d) : doc(d) { ++doc->textOperators; }
    ~zpdfTextOperator() { --doc->textOperators; }
    zpdfTextOperator(const zpdfTextOperator&) = delete;
    zpdfTextOperator& operator=(const zpdfTextOperator&) = delete;
};
// Raw bytes to the current content target; 0, or -1 when nothing can take them.
int zpdfContentWrite(_zpdf_doc* doc, const void* bytes, size_t length);
// Writes the strings and kerns collected for one TJ (a lone string as Tj).
void zpdfFlushTextArray(_zpdf_doc* doc);
// The slot of a page number (0 to maxPages), the table grown to it when
// grow is set; null outside the table.
_zpdf_page_slot* zpdfSlot(_zpdf_doc* doc, int pageNumber, bool grow);
// The full record of a page number, made on first use; null when the number
// is out of range or memory runs out.
_zpdf_page_info* zpdfPage(_zpdf_doc* doc, int pageNumber);
// The page's slot when the page is initialised, else null.
_zpdf_page_slot* zpdfInitialisedPage(_zpdf_doc* doc, int pageNumber);
// The temporary content file name of a page.
void zpdfContentFileName(const _zpdf_doc* doc, int pageNumber, char* out, size_t size);
// Frees the full record of a finished page that carries nothing more than a
// plain page.
void zpdfCompactPage(_zpdf_page_slot* slot);
// Gives a finished page that holds nothing but resource lists the shared
// copy of its lists, so its full record can go; a page with more keeps it.
void zpdfShareResources(_zpdf_doc* doc, _zpdf_page_slot* slot);
// The record a page is written from: its own, or a copy in out that carries
// its shared lists; null for a plain page.
const _zpdf_page_info* zpdfWrittenPage(const _zpdf_page_slot* slot, _zpdf_page_info* out);
// Moves the finished contents of a page (compressed or not) to the end of
// the document's content spool, so a long document holds no contents of
// finished pages; contents that cannot go stay in memory. Nothing moves
// when the whole PDF is kept in memory.
void zpdfSpoolContents(_zpdf_doc* doc, _zpdf_page_slot* slot);
// A spooled page's contents read back into the document's reused buffer;
// null when they cannot be read whole. An empty page gives the buffer with
// length 0.
unsigned char* zpdfSpooledContents(_zpdf_doc* doc, const _zpdf_page_slot* slot);
// The document's reused buffer with room for size bytes; null when memory
// runs out (reported).
unsigned char* zpdfContentBuffer(_zpdf_doc* doc, size_t size);
// Closes the content spool and frees the reused buffer.
void zpdfFreeContentSpool(_zpdf_doc* doc);
// A fatal report for the document: marks it failed.
void zpdfFail(_zpdf_doc* doc);
// Owned copy of a text through the allocation check; null for null.
char* zpdfCopy(const char* text);
// Makes room for one more record in a table that grows on use: its
// capacity doubles from first up to limit. False when memory runs out.
bool zpdfGrowTable(void** table, int* capacity, int count, int limit, size_t recordSize, int first);
// Bounded copy into a fixed field of size bytes (size - 2 characters kept,
// the way the document's name and box fields have always been cut).
void zpdfCopyField(char* field, size_t size, const char* text);

// ------------------------------------------------------------------ fonts

// Frees the fonts, their descriptors, the external-font records and the
// encoding dictionaries of a document.
void zpdfFreeFonts(_zpdf_doc* doc);
/* Frees the strings of zpdf_unicodeString. */
void zpdfFreeUnicodeStrings(_zpdf_doc* doc);
// The font in force, or null.
_zpdf_font* zpdfCurrentFont(_zpdf_doc* doc);
// A code WinAnsiEncoding leaves without a character (controls, 127, 129,
// 141, 143, 144, 157). Asked of every byte a text shows or measures.
inline bool zpdfWinAnsiUnassigned(unsigned char code)
{
    return code < 32 || code == 127 || code == 129 || code == 141 || code == 143 || code == 144 || code == 157;
}
// Whether the font shows such a code as its blank: plain WinAnsiEncoding
// with a blank of its own.
bool zpdfShowsBlankForUnassigned(const _zpdf_font* font);
// The code a font of its own widths (embedded, Type 3, metrics only) shows
// for one outside them: its blank where it has one, else the code itself
// (drawn as nothing, of the descriptor's missing width). A code it has is
// itself.
int zpdfShownCode(const _zpdf_font* font, int code);
// Whether the font shows some code of text in another's place.
bool zpdfShowsStandIns(const _zpdf_font* font, const char* text, int64_t length);
// PDF/A asks of a symbolic TrueType program that its cmap table hold one
// encoding: the program with the others left out ((3,0) kept, else (1,0),
// else the first). Empty when it has one already or is no TrueType program
// that can be read.
std::vector<unsigned char> zpdfTrueTypeWithOneCmap(const unsigned char* data, size_t size);
// The glyph ids a TrueType program's cmap gives the one-byte code: by the
// Windows ANSI letter's Unicode value in its Unicode table, and the code
// itself (and 0xF000 above it) in its symbol and Macintosh tables, as
// readers look a simple TrueType font's codes up. None when the program has
// no cmap that can be read.
std::vector<uint16_t> zpdfTrueTypeGlyphsOfCode(const unsigned char* data, size_t size, unsigned char code);
// The program with the glyphs keep marks (by glyph id) and the components
// of composite ones, every other glyph left empty, glyph ids unchanged, and
// without the tables a PDF reader does not use (glyph substitution and
// positioning, kerning, device metrics, signatures). Empty when it cannot
// be read as TrueType with outlines.
std::vector<unsigned char> zpdfTrueTypeSubset(const unsigned char* data, size_t size, std::vector<bool> keep);
// The program with the glyphs given advancing by the widths given (in
// thousandths of an em), every glyph's metrics written long; empty when the
// program has not the tables for it.
std::vector<unsigned char> zpdfTrueTypeWithAdvances(const unsigned char* data, size_t size,
                                                    const std::map<uint16_t, double>& advances);
// A Type 1 program (its clear, encrypted and trailing parts, of the lengths
// given) with the CharStrings of the glyphs keep names and .notdef, the
// others left out, and its Subrs whole; subsetLengths gets the parts' new
// lengths and charSet the names kept ("/a/b"). Empty when it cannot be cut
// so: an encrypted part in hexadecimal, a name keep asks for that the
// program lacks, or a kept glyph built of others (seac).
std::vector<unsigned char> zpdfType1Subset(const unsigned char* data, const size_t lengths[3],
                                           const std::set<std::string>& keep, size_t subsetLengths[3],
                                           std::string* charSet);
// A compact (CFF) program of a simple font with the charstrings of the
// glyphs keep names, .notdef and the glyphs those are built of, under new
// glyph ids in their old order (charset and encoding cut alike), its
// strings and subroutines whole; charSet gets the names kept ("/a/b").
// Empty when it cannot be cut so: a CID-keyed or synthetic program, Type 1
// charstrings, a predefined expert charset, a name keep asks for that the
// program lacks, tables that cannot be read, or a cut FreeType cannot read.
std::vector<unsigned char> zpdfCFFSubset(const unsigned char* data, size_t size, const std::set<std::string>& keep,
                                         std::string* charSet);
// A CID-keyed compact (CFF) program with the glyphs of the CIDs keep
// lists and .notdef, under new glyph ids in their old order (charset and
// FDSelect cut alike), the font DICTs those glyphs use with their private
// DICTs, its strings and subroutines whole; kept gets the CIDs of its
// glyphs in their order. Empty when it cannot be cut so: not CID-keyed,
// synthetic, Type 1 charstrings, tables that cannot be read, or a cut
// FreeType cannot read.
std::vector<unsigned char> zpdfCIDCFFSubset(const unsigned char* data, size_t size, const std::set<uint16_t>& keep,
                                            std::vector<uint16_t>* kept);
// The CIDs of a CID-keyed compact program's glyphs, sorted; empty when it
// cannot be read as one.
std::vector<uint16_t> zpdfCIDCFFCids(const unsigned char* data, size_t size);
// Index of a predefined font name (0 to 51), or -1.
int zpdfPredefinedIndex(const char* name);
// The next free external-font record, made on use; null when the table is
// full (reported).
_zpdf_ext_font* zpdfNewExtFont(_zpdf_doc* doc);
// The external-font record of a name, or null.
_zpdf_ext_font* zpdfFindExtFont(_zpdf_doc* doc, const char* name);

// The Type 1 readers: 0 or the reader's code (see each).
int _zpdf_readPFB(_zpdf_doc* doc, const char* path, _zpdf_ext_font* record);
int _zpdf_readPFBFromBuffer(_zpdf_doc* doc, const unsigned char* data, int64_t length,
                            _zpdf_ext_font* record, const char* name);
int _zpdf_readPFM(const char* path, _zpdf_font* font, _zpdf_font_desc* descriptor, int symbolic,
                  int64_t descriptorFlags);
// -1 not in the map, 0 found, 1 no map file, 2 syntax error.
int _zpdf_readFontPathFromMapFile(const char* mapFile, const char* fontName, char* metricsPath,
                                  char* programPath, size_t size);
// TrueType table offset of a tag: -1 missing argument, -2 no data, -3 the
// tag is absent or its entry lies outside the data.
int64_t _zpdf_font_ttf_fetchTableOffset(const unsigned char* data, int64_t length, const char* tag,
                                        int64_t* tableLength);
// Reads the copyright, vendor and embedding rights of a TrueType program.
void _zpdf_font_ttf_readMetadata(_zpdf_ext_font* record);
// Reads the /Notice of a Type 1 program's clear-text part.
void _zpdf_font_pfb_readMetadata(_zpdf_ext_font* record);
// Loads an external font's metrics (and program with embed 1) into the
// provisional font and its descriptor; 0 or the failing step's code.
int _zpdf_loadExternalFont(_zpdf_doc* doc, const char* fontName, _zpdf_font* font,
                           _zpdf_font_desc* descriptor, _zpdf_ext_font* record, int embed,
                           int64_t descriptorFlags, const char* metricsPath,
                           const char* programPath);

// The writers of the font objects, for the file writer's two passes.
void zpdfNumberFonts(_zpdf_doc* doc, int* next);
int zpdfWriteFonts(_zpdf_doc* doc);
void zpdfNumberEncodingDicts(_zpdf_doc* doc, int* next);
int zpdfWriteEncodingDicts(_zpdf_doc* doc);
// The page's font resources: "/Font << ... >>".
void zpdfWritePageFonts(_zpdf_doc* doc, const _zpdf_page_info* info);

// ------------------------------------------------- graphics and patterns

// Frees the output intents and the patterns of a document.
void zpdfFreeGraphics(_zpdf_doc* doc);
// The record of pattern id, or null.
_zpdf_pattern* zpdfPatternById(_zpdf_doc* doc, int id);
// The record of the current page when it is initialised, else null.
_zpdf_page_info* zpdfCurrentPageInfo(_zpdf_doc* doc);
// Appends a value to a page's resource list unless it is there; false when
// memory runs out.
bool zpdfAddIndexOnce(_zpdf_index_node** list, int value);
// The writers of blend modes, separations, pattern colour spaces and
// patterns, and the page resources that name them.
void zpdfNumberGraphics(_zpdf_doc* doc, int* next);
int zpdfWriteBlendModes(_zpdf_doc* doc);
int zpdfWriteSeparations(_zpdf_doc* doc);
void zpdfNumberPatterns(_zpdf_doc* doc, int* next);
int zpdfWritePatterns(_zpdf_doc* doc);
void zpdfWritePageGraphicsResources(_zpdf_doc* doc, const _zpdf_page_info* info);

// The built-in sRGB ICC profile bytes (zpdfProfiles.cpp).
extern const unsigned char zpdfSRGBProfile[];
extern const long zpdfSRGBProfileLength;

// ------------------------------------------------------------------ images

struct tiff;
// Memory files served to the TIFF library: the write side for the Group 4
// encoder, the read side (caller data behind a 194-byte header) for readers.
struct tiff* zpdf__zpdf_OpenTIFFMemoryToWrite(void);
// size: three 64-bit values, the second the width, the third the height.
struct tiff* zpdf__zpdf_OpenTIFFMemoryToRead(const unsigned char* header, const int64_t* size,
                                             const unsigned char* data, int64_t length);
// A new copy (free()) of the 194-byte Group 4 header template.
unsigned char* zpdf__zpdf_getG4Header(void);
// Slots of the memory-file table in use (for tests and checks).
int zpdfTIFFMemoryFilesInUse(void);

// zlib at the default level into a new buffer (free()) of exactly the
// compressed length; false when zlib fails (reported under module).
bool zpdfFlate(const unsigned char* data, int64_t length, const char* module,
               unsigned char** out, int64_t* outLength);
// Owned copy of length bytes (one spare zero byte); null for none or no memory.
unsigned char* zpdfCopyBytes(const unsigned char* data, int64_t length);

// TIFF files: the old-style JPEG header built from the tags (0; -1 a null
// argument or a failed write; -2 separate planes; -3/-4 JPEGProc missing or
// neither baseline nor lossless; -5/-6 quantisation tables missing or too
// few; -7/-8 DC/AC tables; -9/-10 lossless predictors/point transforms).
int zpdf_prepareOJPEGHeader(struct tiff* tif, _zpdf_image* image, _zpdf_memoryStream* stream);
// Closes the TIFF file a document keeps open.
void zpdfFreeTIFFFile(_zpdf_doc* doc);
// The handlers every TIFF handle of the document is opened with: they pass
// the library's reports to the document's TIFF handlers (those it has not
// set leave the reports to the library's own). Null without a document or
// memory; the record lives until zpdfFreeTIFFFile.
const struct zorTIFFHandlers* zpdfTIFFHandlers(_zpdf_doc* doc);
// MCUs of one strip: ceil(width / 8h) x ceil(rows / 8v).
uint64_t zpdfRestartInterval(uint64_t width, uint64_t rows, uint64_t h, uint64_t v);
// length bytes of a file from an offset; false when they lie outside it.
bool zpdfReadFileAt(const char* path, uint64_t offset, uint64_t length, std::vector<unsigned char>& bytes);
// The same from a file already open, of size bytes.
bool zpdfReadOpenFileAt(FILE* file, uint64_t size, uint64_t offset, uint64_t length, std::vector<unsigned char>& bytes);
// The unsigned values (at most 16) of a tag of the directory at an offset
// of a TIFF file, read by ourselves for tags the TIFF library keeps to
// itself; false when the tag is absent or unreadable.
bool zpdfReadIFDTag(const char* path, uint64_t directory, uint16_t tag, std::vector<uint64_t>& values);

// The writers of the image objects, and the page resources naming them.
void zpdfNumberImages(_zpdf_doc* doc, int* next);
int zpdfWriteImages(_zpdf_doc* doc);
void zpdfWritePageImages(_zpdf_doc* doc, const _zpdf_page_info* info);
// Moves the data of the records made since the last call to the document's
// image spool file, so a long document holds no image bytes of finished
// pages; a record drawn again later keeps its one object. Nothing moves
// when both the output and the pages' contents are kept in memory.
void zpdfSpoolImages(_zpdf_doc* doc);
// Closes the spool (the records must be gone or written).
void zpdfFreeImageSpool(_zpdf_doc* doc);

// ------------------------------------------------------------- encryption

// Zeroes secrets (passwords, keys) so that no copy stays in freed memory or
// on the stack; the stores are never optimised away.
void zpdfWipe(void* bytes, size_t length);
// True when the document's strings and streams are encrypted.
bool zpdfEncrypting(const _zpdf_doc* doc);
// Computes the identifier and the O and U entries for the options in force,
// once; 0, or -1 when the handler refuses its options.
int zpdfPrepareEncryption(_zpdf_doc* doc);
// A new buffer (free()) with the bytes encrypted with the key of the object,
// or null when the document is not encrypted (or for no bytes).
unsigned char* zpdfEncryptedCopy(_zpdf_doc* doc, const void* data, size_t length, int objectNumber,
                                 int generation);
// ------------------------------------------ output intents and metadata

// Each output intent and then its profile stream take a number.
void zpdfNumberOutputIntents(_zpdf_doc* doc, int* next);
// The catalog's "/OutputIntents [...]" line, when there are intents.
void zpdfWriteOutputIntentRefs(_zpdf_doc* doc);
// Every output intent and its profile stream: 0, or -1 when there is none.
int _zpdf_WriteDocumentOutputIntent(_zpdf_doc* doc);
// The document's XMP stream: 0; -1 bad argument; -2 no packet (reported; an
// empty metadata object is written in its place).
int _zpdf_WriteDocumentMetadata(_zpdf_doc* doc, int objectNumber);
// The XMP stream of an embedded font program: 0; -1 bad argument or no
// number; -2 no packet (an empty metadata object is written).
int _zpdf_WriteFontMetadata(_zpdf_doc* doc, _zpdf_ext_font* font);

// The encryption dictionary: 0; -1 no document, -2 encryption off, -3 no
// handler record.
int _zpdf_WriteEncryption(_zpdf_doc* doc, int objectNumber);

// ------------------------- strings, annotations, outlines, structure tree

// A PDF string of an object through the string writer (encrypted when the
// document encrypts, hexadecimal in hexStringMode), written from a copy so
// stored values stay as they are; no bytes give an empty string.
void zpdfWriteString(_zpdf_doc* doc, const char* bytes, size_t length, int objectNumber);
// Room the Flate encoders give the compressed form of n bytes.
uint64_t zpdfFlateCapacity(uint64_t n);
// A zlib stream of a buffer (zlib's compress() return codes) through the
// document's own libdeflate compressor, made on first use, so its state is
// not set up and released for every stream. Released by zpdfFreeDeflater
// (zpdf_close).
int zpdfCompress(_zpdf_doc* doc, unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                 unsigned long sourceLength);
void zpdfFreeDeflater(_zpdf_doc* doc);
// The page object number of a page that is written, else 0.
int zpdfPageObjectNumber(_zpdf_doc* doc, int pageNumber);

// The writers' two passes over annotations, attachments, outlines and the
// structure tree, and the page's /Annots.
void zpdfNumberAnnotations(_zpdf_doc* doc, int* next);
int zpdfWriteAnnotations(_zpdf_doc* doc);
void zpdfWritePageAnnots(_zpdf_doc* doc, const _zpdf_page_info* info);
void zpdfNumberAttachments(_zpdf_doc* doc, int* next);
int zpdfWriteAttachments(_zpdf_doc* doc);
void zpdfNumberOutlineRoot(_zpdf_doc* doc, int* next);
int zpdfWriteOutlineRoot(_zpdf_doc* doc);
void zpdfNumberOutlineEntries(_zpdf_doc* doc, int* next);
int zpdfWriteOutlineEntries(_zpdf_doc* doc);
void zpdfNumberStructTree(_zpdf_doc* doc, int* next);
int zpdfWriteStructTree(_zpdf_doc* doc);

// ------------------------------------------------ form fields and signing

// The form after every other object: the AcroForm dictionary, then each
// field's value dictionary, widget (listed in its page's /Annots), actions
// and appearance streams. A widget on a page that is not in the file leaves
// the form out and fails the document.
void zpdfNumberForm(_zpdf_doc* doc, int* next);
int zpdfWriteForm(_zpdf_doc* doc);
void zpdfFreeForm(_zpdf_doc* doc);
// True when zpdf_sign asked for a signature that the written file awaits.
bool zpdfSignaturePending(const _zpdf_doc* doc);
// Completes the pending signature in the finished output (memory stream or
// file still open): 0; -1 nothing pending or a failure (reported).
int _zpdf_sign_generateAndAddSignature(_zpdf_doc* doc);

// An image's resolution as the encoders take it: a file's resolution is a
// rational of any size, held to 0..65535 (what JPEG and TIFF headers hold)
// before it becomes an int; NaN and negative values give 0.
inline int zpdfEncoderResolution(float resolution)
{
    return resolution > 0 ? (resolution < 65535.0f ? static_cast<int>(resolution) : 65535) : 0;
}

#endif
