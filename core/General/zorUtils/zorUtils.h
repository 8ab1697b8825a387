// zorUtils: the library's small general-purpose routines, all static. No
// object of this class is ever made. The class is grouped by topic; each
// section below says which source file holds it.
//
// Ownership: a routine that "makes a new text" returns an array allocated with
// new[] that the caller frees with delete[]. Search routines return pointers
// into the text they were given. A null text argument never fails: each
// routine answers null, false, 0 or -1 as its comment says.
#ifndef ZORUTILS_H
#define ZORUTILS_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/timeb.h>

#include "zorFileFormat.h"
#include "zorFontUtils.h" // ZOR_FONT_TYPE
#include "zorSize.h"   // tagSIZE, zorPaperSize

class zorString;
class zorStream;
class zorColor;
class zorLogStream;
struct _vmr_NameElement;

class zorUtils {
public:
    zorUtils() = delete;

    // =====================================================================
    // EBCDIC translation (zorUtilsText.cpp)
    // =====================================================================
    // toAscii: EBCDIC byte -> ISO 8859-1 byte (code page 500 for 0x40..0xFE,
    // blanks for the control range). toEbcdic: ISO 8859-1 byte -> EBCDIC byte
    // (code page 1047 for 0x00..0x7F, line feed to NL 0x15, 0xFF above).
    // The two tables are not inverse to each other; AFP data relies on both.
    static unsigned char toAscii[256];
    static unsigned char toEbcdic[256];

    static unsigned char* getASCIICodePage() { return toAscii; }
    static unsigned char* getEBCDICCodePage() { return toEbcdic; }
    // The contents the two tables have before any code page file is loaded
    // into them (zorUtilsCodePages.cpp).
    static const unsigned char* getBuiltInASCIICodePage();
    static const unsigned char* getBuiltInEBCDICCodePage();
    // The Unicode value of a Windows-1252 byte (the code page converted
    // text is held in, and that WinAnsiEncoding names); -1 for the five
    // bytes it leaves undefined (zorUtilsCodePages.cpp).
    static int windows1252ToUnicode(unsigned char byte);
    // Whether Windows-1252 has a code for the Unicode value.
    static bool hasWindows1252Code(int unicode);
    // The Mac OS Roman code of a Unicode value, or -1 when it has none.
    static int unicodeToMacRoman(int unicode);
    // In-place translations; return len, -1 for a null buffer.
    static int XlateData(char* buf, int len);
    static int reverseXlateData(unsigned char* buf, int len);
    // 0 stays 0 (a terminator), anything else goes through toAscii.
    static char toAsciiChar(char c);
    // A new array of strlen(text) EBCDIC bytes, NOT zero-terminated.
    static char* asciiToEBCDIC(const char* text);

    // =====================================================================
    // Character-set conversion to Windows-1252 (zorUtilsText.cpp)
    // =====================================================================
    // Converters are opened on first use and kept until
    // closeEncodingConverters(), which the kernel calls at the start of every
    // run. Return 0 on success, -1 for bad arguments, -errno on failure.
    // out is not terminated: callers pass a zero-filled buffer.
    static void* iconvUTF16BEtoCP1252;
    static void* iconvUCS2toCP1252;
    static int translateUTF16BEtoCP1252(unsigned char* in, int inLen, char* out, int outLen);
    static int translateUCS2toCP1252(unsigned char* in, int inLen, char* out, int outLen);
    static int closeEncodingConverters();

    // =====================================================================
    // Text routines (zorUtilsText.cpp)
    // =====================================================================
    // Null or no character.
    static bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }
    static bool areStringsEqual(const char* a, const char* b);   // ignoring case
    // White space: tab, LF, VT, FF, CR, blank. In place; return text.
    static char* stripLeadingSpaces(char* text);
    static char* stripTrailingSpaces(char* text);
    static char* stripSpaces(char* text);
    static int charIndex(const char* text, char c);
    // New texts: [start, end of text]; [start, end] inclusive; [from, to].
    static char* subString(const char* text, int start);
    static char* subString(const char* text, int start, int end);
    static char* subString(const char* text, const char* from, const char* to);
    // New text without one leading and one trailing d.
    static char* removeDelimiters(const char* text, char d);
    // Frees old; returns value without one pair of surrounding double quotes
    // in an array of its length + extra bytes (null for a null value).
    static char* setMutator(char* old, const char* value, int extra);
    static bool isConstantString(const char* text);
    static bool isSubString(const char* prefix, const char* text);  // prefix test, ignoring case
    static char* replace(char* text, char a, char b);               // in place
    static bool isInt(const char* text);   // [-]digits with at most one '.'
    static bool isElementExist(const unsigned char* bytes, unsigned char v, int n);
    // New text: len bytes (all when len is 0) from ISO 8859-1 to UTF-8.
    static char* asciiToUTF8(const char* text, int len);
    // Appends a Unicode value in UTF-8; a value that is none (a surrogate,
    // beyond U+10FFFF, negative) as U+FFFD.
    static void appendUTF8(std::string& out, int unicode);
    // The precomposed letter a letter and the combining mark after it make
    // (e and U+0301: U+00E9), as Unicode composes them; -1 for none.
    // (zorUtilsCompositions.cpp)
    static int composedLetter(int letter, int mark);

    // =====================================================================
    // Hexadecimal routines (zorUtilsText.cpp)
    // =====================================================================
    static int charToHex(char c);
    static int64_t strToHex(const char* text);   // only the last four digits count
    static int32_t hexToInt(const char* text);
    // out must hold 2*len + 1 bytes (+ len/4 + 1 for the dashes when grouped).
    static int bin2hex(const char* bytes, char* out, int len, bool grouped);
    // Skips blanks, dashes and other non-digits; terminates out with 0.
    static int hex2bin(const char* text, char* out, int len);
    static bool isBlankChar(char c);
    static bool isValidHexChar(char c);
    static int binValue(char c);

    // =====================================================================
    // Numbers, bits and time (zorUtilsText.cpp)
    // =====================================================================
    // Nearest whole number; an exact half goes towards minus infinity.
    static double round(double x);
    // Bit positions count from the most significant bit (0 = 0x80).
    static void clearBits(unsigned char* p, int bit, int count);
    static void copyBits(unsigned char* dst, int dstBit, unsigned char src, int srcBit, int count);
    // Milliseconds from `from` to `to`.
    static int64_t getTimeDifference(struct timeb from, struct timeb to);

    // =====================================================================
    // Identifiers (zorUtilsText.cpp)
    // =====================================================================
    static uint32_t uiResGlobalID;   // running number of getUniqueGlobalID
    static int32_t iLastImgNrThe;    // running image number, reset every run
    static int32_t iSpoolCount;      // runs started in this process
    // New text: a version 1 UUID in the 36-character form; null on failure.
    static char* generateMACUUID();
    // New text "MF<n>" (font) or "MC<n>".
    static char* getUniqueGlobalID(bool font);
    // Writes prefix ("Img" when null or empty), the run number as %04d and
    // the image number as %06d into buf, never more than bufSize bytes with
    // the terminating zero; returns buf (null for a null buf or size < 1).
    static char* getUniqueImageId(char* buf, int bufSize, const char* prefix);

    // =====================================================================
    // Path texts (zorUtilsFile.cpp). Paths use "/"; a path that starts
    // with "@" names a logical location of the settings.
    // =====================================================================
    static uint32_t uiUniqueFileCount;   // running number for unique file names
    static char sTempFileName[24];       // per-process name, see getProcessId

    // Pointer into path after its last '.', or null.
    static char* getFileExtension(char* path);
    static const char* getFileExtension(const char* path);
    static char* getPathString(const char* path);                      // new text up to the last '/'
    static char* getFileNameOnly(const char* path, bool keepExtension); // new text
    static char* getFileWithExtension(const char* dir, const char* name, const char* ext);
    static char* getLastSubDirectory(const char* path);
    // Appends '/' in place (the array needs one spare byte); returns path.
    static char* checkAndAddSlash(char* path);
    static zorString* checkAndAddSlash(zorString* path);
    static void convertPath(char* path);   // backslashes to '/' in place
    static bool isAbsolutePath(const char* path);
    static bool hasWildcards(const char* path);
    static bool isFTPPath(const char* path);
    static bool isFTPPathValid(const char* path);

    // =====================================================================
    // File system queries (zorUtilsFile.cpp). Modes are stat st_mode values;
    // only the owner bits are tested.
    // =====================================================================
    static long getFileMode(const char* path);
    static bool isDirectory(const char* path);
    static bool isFile(const char* path);
    static bool isSocket(const char* path);
    static bool isReadable(const char* path);
    static bool isWritable(const char* path);
    static bool isDirectory(long mode);
    static bool isFile(long mode);
    static bool isSocket(long mode);
    static bool isReadable(long mode);
    static bool isWritable(long mode);
    static bool isPathValid(const char* path);
    // True for a non-empty name without "/", "\\" or "..": a name taken from
    // input that may be joined to a folder without leading out of it.
    static bool isPlainFileName(const char* name);
    static bool isFileExists(const char* name, const char* dir);
    static int64_t getFileSize(const char* path);
    static char* getFileDate(const char* path);   // new "%Y-%m-%d", UTC
    static char* getFileTime(const char* path);   // new "%H:%M:%S", local time

    // =====================================================================
    // Font files (zorUtilsFontFile.cpp)
    // =====================================================================
    enum { FONT_PATH_SIZE = 1024 }; // size of the caller's path arrays
    // Looks in dir (ending in "/") for a file named name (blanks trimmed) +
    // suffix + "." + any extension, ignoring case; its kind comes from its
    // bytes. A Type 1 pair needs a PFM and a PFB of one name when both are
    // wanted. 1 with the paths, else -1 with both paths empty (untouched
    // for a null name). Names holding '/', "..", or wildcards match nothing.
    static int findExternalFontFile(const char* dir, const char* name, const char* suffix, char* pfmPath,
                                    char* pfbPath, bool wantPfm, bool wantPfb, ZOR_FONT_TYPE* type,
                                    const char* charSet, zorLogStream* log);
    // The same with the log lines' prefix given whole (such as "CS=X1 ").
    static int searchFontFile(const char* dir, const char* name, const char* suffix, char* pfmPath,
                              char* pfbPath, bool wantPfm, bool wantPfb, ZOR_FONT_TYPE* type,
                              const char* logPrefix, zorLogStream* log);

    // =====================================================================
    // Opening, reading, writing, deleting (zorUtilsFile.cpp)
    // =====================================================================
    static FILE* openASCII(const char* path, const char* mode);
    static FILE* openEBCDIC(const char* path);
    // mode 'r'/'R' binary read, 'w'/'W' binary write; warns and returns
    // null when the file cannot be opened.
    static FILE* openFile(const char* path, char mode);
    static FILE* openFile(const char* dir, const char* name, char mode);
    static void closeFile(FILE* file);
    // 1 on success, -1 on failure. *data belongs to the caller once set.
    static int readFile(const char* path, unsigned char** data, unsigned long* len);
    static int writeFile(const char* path, const unsigned char* data, unsigned long len);
    // Read up to *len bytes; throw zorException 73 on a read error.
    static unsigned char* getBytes(const char* name, FILE* file, int* len);
    static char* getBytes(const char* name, FILE* file, char* buf, int* len);
    static bool deleteFile(const char* path);

    // =====================================================================
    // Directories, temporary and unique names (zorUtilsFile.cpp)
    // =====================================================================
    // 0 on success; -1 mkdir failed, -2 path too long, -3 not a directory.
    static int makePath(const char* path);
    static int makeDirectory(const char* path);
    // Never follows symbolic links: a link is removed, not its target.
    static int removeDirectory(const char* path, bool recursive);
    static char* getSystemTempPath();   // new text ending in '/', or null
    static char* getProcessId();        // sTempFileName; do not free
    // Between pages: an ending signal the program took, or a limit the
    // watchdog met, ends the run with its numbered error, so the run
    // removes what it wrote (zorWatchdog).
    static void checkStopSignal();
    static char* generateUniqueFileName(const char* prefix, const char* ext, unsigned int n);

    // =====================================================================
    // Host and viewer (zorUtilsFile.cpp)
    // =====================================================================
    static const char* getOperatingSystemName();
    static const char* getIPAddress();
    // Starts the PDF viewer on file in the background. The file name goes to
    // the program as one argument; no shell sees it.
    static void preview(const char* file);

    // =====================================================================
    // File-name lists of the exported API (zorUtilsFile.cpp)
    // Nodes are malloc'ed, names new[]'ed: deleteFilenameList relies on it.
    // =====================================================================
    static _vmr_NameElement* getFilenameList(const char* names);
    static void deleteFilenameList(_vmr_NameElement* list);
    // buf must hold size + 2 bytes.
    static char* getFilenameAsString(_vmr_NameElement* list, char* buf, int size);

    // =====================================================================
    // Input format detection (zorUtilsDetect.cpp). A set InputFormat option
    // wins over the bytes (except for a path that is no readable file).
    // =====================================================================
    static int getFileFormat(const unsigned char* data, long len);
    static int getFileFormat(const char* path);
    static int getFileFormat(zorStream* stream);
    static const char* getFileFormatAsString(_zorFileFormat code);
    static const char* getFileFormatAsString(const char* path);
    static const char* getFileFormatAsString(const unsigned char* data, long len);

    // =====================================================================
    // INI lines, colours, MIME types and other helpers
    // (reserved for its own source file; add declarations below this line)
    // =====================================================================
    // Source: zorUtilsIni.cpp. Colour spaces are zorGraphicObject::zorColorSpace
    // values (1 RGB, 2 CMYK, 5 standard OCA); rotations are degrees.

    // Next line (at most size - 1 bytes, line end kept) into buf; with
    // skipComments, lines starting with ';' are read over. A longer line is
    // cut and its rest read over. Null (buf[0] = 0) at the end of the file;
    // a read error throws zorException 68.
    static char* readLine(FILE*& file, char* buf, int size, bool skipComments);
    // The same for a whole line of any length; false at the end of the file.
    static bool readLine(FILE*& file, zorString* line, bool skipComments);
    // Positions file after the header "[name]" (case ignored, blanks around
    // the brackets allowed); false when there is none. Throws 70 when the file
    // cannot be rewound.
    static bool goToSection(const char* name, FILE* file, const char* fileName);
    // Strip line in place; new text with the key (text before the first '=').
    static char* fetchKeyOfLine(char* line);
    static bool isKeyFound(char* line, const char* key);
    // New text with field n (from 1) of the value after '=', split at sep;
    // "a,,c" gives an empty field 2. Null when there is none.
    static char* fetchValue(char* line, int n, char sep);
    // The same for a line without key; an empty field gives null.
    static char* fetchValueWithoutKey(char* line, int n, char sep);
    static void getValue(char* line, int n, char* buf, int size, char sep);
    static void getValueWithoutKey(char* line, int n, char* buf, int size, char sep);

    // Packed RGB (red | green << 8 | blue << 16) of a value; only space 5 (OCA
    // code) is converted, through the settings' [AFPColorTable] when it names
    // the colour.
    static unsigned long toRGB(int space, unsigned long value);
    static bool doesAFPSOCAColorExist(unsigned long value, int space, unsigned long* code);
    static bool isWhite(int space, unsigned long value);
    static bool isMediumColor(int space, unsigned long value);
    static bool isSOCAColor(int space, unsigned long value, bool tolerant);
    // table: the 18 slots of zorIni::getAFPColorTable (null slots skipped).
    static zorColor* getSpotColorFromRGB(zorColor** table, unsigned char r, unsigned char g,
                                         unsigned char b, bool tolerant);
    static zorColor* getSpotColorFromCMYK(zorColor** table, unsigned char c, unsigned char m,
                                          unsigned char y, unsigned char k, bool tolerant);
    // *distance is always set when an entry is returned.
    static zorColor* getNearestSOCAColorFromRGB(zorColor** table, unsigned char r,
                                                unsigned char g, unsigned char b,
                                                double* distance);
    static zorColor* getNearestSOCAColorFromCMYK(zorColor** table, unsigned char c,
                                                 unsigned char m, unsigned char y,
                                                 unsigned char k, double* distance);

    // Registered MIME type of an output format name (static text; "" when
    // unknown, "application/pdf" for null or empty).
    static const char* getMimeType(const char* format);
    // Standard paper size in inches (zorSize.h); 0 x 0 when unknown.
    static zorPaperSize getPaperSize(const char* name);
    // Pixel size of the part of an image inside its object area; (0, 0) when
    // nothing has to be cut.
    static tagSIZE getTrimSize(tagSIZE image, int resolution, tagSIZE area, int unitsPerInch,
                               int rotation, unsigned short xOffset, unsigned short yOffset);
    // New array with the top-left part of a bit-packed image; *size updated.
    static unsigned char* trimDIBImage(unsigned char* data, int bitsPerPixel, tagSIZE* size,
                                       tagSIZE trim);

    // A new zero-terminated array (delete[]) holding the first n bytes of text.
    static char* newText(const char* text, size_t n);
    static char* newText(const std::string& text) { return newText(text.data(), text.size()); }
    // Owned texts of records: frees old (delete[]) and returns a new copy of
    // text, or null for null. Use: member = copyText(member, text).
    static char* copyText(char* old, const char* text);
    // Owned objects: deletes the held one and takes over value; handing in
    // the held pointer again changes nothing.
    template <class T>
    static void takeOver(T*& member, T* value)
    {
        if (value == member)
            return;
        delete member;
        member = value;
    }
    // Owned arrays (new[]) with their length: frees the held one unless it is
    // handed in again, and keeps value with n (0 for a null value).
    template <class T, class L>
    static void takeOverArray(T*& member, L& length, T* value, L n)
    {
        if (value != member)
            delete[] member;
        member = value;
        length = value != nullptr ? n : L(0);
    }
    // The same for zorString members (delete, new zorString).
    static zorString* copyText(zorString* old, const char* text);
    // The same for a secret: old's characters are overwritten before it is
    // freed, so no copy of a replaced or dropped password stays in memory.
    static zorString* copySecret(zorString* old, const char* text);

    // The text that stands for a secret wherever one is shown or recorded.
    static const char* const MASKED_SECRET;
    // New text: a parameter list ("-name:value" / "name=value" words between
    // white space, ";" or "&") with its secrets replaced by MASKED_SECRET:
    // the two passwords of PDFSecurity / -ps (key length and permissions
    // kept) and the whole value of every option whose name contains "pwd",
    // "passwd", "password" or "secret" (-spwd, -epwd, SignPassword ...).
    // With oneArgument the text is one command-line argument, blanks and
    // all. Null for null; the caller deletes the result with delete[].
    static char* maskPasswords(const char* parameters, bool oneArgument = false);
};

#endif
