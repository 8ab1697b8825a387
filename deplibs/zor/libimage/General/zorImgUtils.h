// zorImgUtils: static helpers shared by the image library and its callers:
// display names, parameter defaults, type detection, the encoder factory,
// the description of a bitmap, colour conversions and small file, path,
// text and date utilities. Texts and buffers it returns are new arrays the
// caller frees with delete[]; names are constant texts never freed.
#ifndef ZORIMGUTILS_H
#define ZORIMGUTILS_H

#include <cstdio>
#include <sys/timeb.h>

#include "zorImgRecords.h"

class zorImgEncoder;
class zorImgIOStream;
class zorString;

class zorImgUtils {
public:
    // --- names (every value outside a table gets the table's fallback)
    static const char* getImageTypeName(ZORIMG_IMGTYPE type);       // "Unhandled"
    static const char* getEncodeTypeName(int type);                 // "Unhandled"
    static const char* getCompressionName(int compression);         // "Unhandled"
    static const char* getPhotometricName(int photometric);         // "Unknown"
    static const char* getColorSpaceName(int colorSpace);           // "Unknown"
    static const char* getFilterName(int filter);                   // upper case; ""
    static const char* getResizeFilterName(int filter);             // up to "End"; ""
    static const char* getTransparencyName(int type);               // "none"
    static const char* getParameterName(int id);                    // "Unknown parameter"

    // Writes the defaults of the parameters 0 to 37 into a table of
    // ZORIMG_PARAM_COUNT cells. infoTexts, when given, holds the seven
    // library-wide texts copyright, producer, creator, keywords, subject,
    // author and title for the cells 8 to 14; a null text leaves its cell as
    // it is, a longer text is cut to 1,023 characters.
    static void fillDefaultParamValue(zorImgParamValue* table, const char* const* infoTexts = nullptr);

    // --- type detection
    // Reads only the first length bytes; the first matching test of TIFF,
    // JPEG, IOCA, DIB, GIF, BMP, PCX, PNG decides, else UNKNOWN.
    static ZORIMG_IMGTYPE getImageType(const unsigned char* data, unsigned long length);
    // From the first bytes of a file. Throws message 18 when it cannot be
    // opened and message 7 when nothing can be read (an empty file, a
    // folder); the file is closed in every case.
    static ZORIMG_IMGTYPE getImageType(const char* path);
    // Not available: throws message 26.
    static ZORIMG_IMGTYPE getImageType(int fileDescriptor);

    // --- header probe: a new description (caller deletes) of a TIFF, JPEG,
    // PNG, GIF, BMP, DIB or PCX picture read from its header alone: kind,
    // width, height, bits per sample, colour samples (alpha left out) and
    // bits per pixel. Null for other data and for a cut or corrupt header.
    static _zorImgInfo* readHeaderInfo(const unsigned char* data, unsigned long length);
    // The same from a file, reading only the header's bytes; null when the
    // file cannot be read.
    static _zorImgInfo* readHeaderInfo(const char* path);
    // True when JPEG data runs whole from its start-of-image marker through
    // its marker segments and entropy-coded scans to an end-of-image marker;
    // false for a stream cut short or broken in its segment structure.
    static bool isJPEGComplete(const unsigned char* data, unsigned long length);

    // A new encoder writing to stream; throws message 50 for a type without
    // an encoder.
    static zorImgEncoder* getEncoder(int type, zorImgIOStream* stream);

    // A new description of the bitmap of header (caller deletes); null for
    // a null header.
    static _zorImgInfo* getImgInfo(const tagBITMAPINFOHEADER* header);

    // --- colours; packed colours hold red in bits 0-7, green 8-15, blue
    // 16-23, packed CMYK C in 24-31 down to K in 0-7.
    static void cmyk2rgb(unsigned char c, unsigned char m, unsigned char y, unsigned char k, unsigned char* red,
                         unsigned char* green, unsigned char* blue);
    static long cmyk2rgb(long cmyk);
    static void rgb2gs(unsigned char red, unsigned char green, unsigned char blue, unsigned char* gray);
    static unsigned char rgb2gs(long color);
    static void cmyk2gs(unsigned char c, unsigned char m, unsigned char y, unsigned char k, unsigned char* gray);

    // ceil(x) when the fraction of x (taken toward zero) is at least 0.5,
    // else floor(x).
    static int roundOff(float x);
    static unsigned char reverseByte(unsigned char b);
    static unsigned long inverseBytes(unsigned char* data, unsigned long length);
    // strlen(text) bytes, no terminator; null for a null or empty text.
    static unsigned char* asciiToEBCDIC(const unsigned char* text);
    static const unsigned char toEbcdic[256];

    // --- files and paths
    static char* getFileNameOnly(const char* path, bool keepExtension);
    static char* convertPath(char* path);
    static unsigned long getFileSize(const char* path);
    static int readFile(const char* path, unsigned char** data, unsigned long* length);
    static int writeFile(const char* path, const unsigned char* data, unsigned long length);
    static unsigned int getFileMode(const char* path);
    static bool isDirectory(const char* path);
    static bool isFile(const char* path);
    static bool isPathValid(const char* path);
    static bool isWritable(const char* path);
    // Appends "/" when missing; the caller leaves room for it.
    static char* checkAndAddSlash(char* path);
    static zorString* checkAndAddSlash(zorString* path);
    // TMP, then TMPDIR, then /tmp: the first owner-writable folder, ending
    // in "/"; null when none qualifies.
    static char* getSystemTempPath();
    // Creates a new empty file (owner read and write only) in the temporary
    // folder and copies its path into buffer (size bytes); the caller uses
    // and removes it. Null when it cannot be made or does not fit.
    static char* getUniqueTempFileName(char* buffer, size_t size);
    // Where the debug files of log level 3 go: a folder of this process's
    // own (owner only) below the temporary folder, made at the first call.
    // Returns a new path of the last component of name in it, or null.
    static char* getDebugFilePath(const char* name);

    // --- texts
    static char* setMutator(char* old, const char* text, int extra);
    static char* removeDelimiters(const char* text, char delimiter);
    static char* getDate();
    static void getDateTime(char* buffer, int size);
    static long getTimeDifference(timeb start, timeb end);
    static int charToHex(char c);
    static int strToHex(const char* text);
    static bool isInt(const char* text);
    static bool isFloat(const char* text);
    static char* stripLeadingSpaces(char* text);
    static char* stripTrailingSpaces(char* text);
    static char* stripSpaces(char* text);
    static char* readLine(FILE* file, char* buffer, int size, bool skipComments);
    static bool areStringsEqual(const char* a, const char* b);
    static bool goToSection(const char* name, FILE* file);
    static char* subStringByPos(const char* text, int start, int end);
    static char* subString(const char* text, const char* from, const char* to);
    static char* fetchKeyOfLine(char* line);
    static bool isKeyFound(char* line, const char* key);
    static char* fetchValue(const char* line, int n, char separator);
};

#endif
