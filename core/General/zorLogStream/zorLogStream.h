#ifndef ZORLOGSTREAM_H
#define ZORLOGSTREAM_H

// zorLogStream: the log of a run, one text file per input, written only while
// its level mask is not zero. There is one log per process, held by the
// registry (zorGlobalDSPool::getLogStream()).
//
// The level mask is the FIRST member and an unsigned 32-bit word: code all
// over the library reads it through the log pointer and tests its bits before
// it builds a message, so a disabled log costs one test per site:
//
//   zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
//   if (log->logLevel & ZOR_LOG_DETAIL) log->logInfo("...", ...);
//
// Lines begin with "\r\n" (they do not end with it), so the last line of a
// log file has no line break. Message lines are indented by 22 blanks, the
// width of "0x%08X : D3 %02X %02X " of a trace line, plus two blanks per
// nesting level of the last structured-field trace line.
//
// Writes must not nest: the arguments of the write in progress live in the
// object.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

class zorString;
// Used by the font logging.
class zorTextObject;
class zorMappedRes;
class zorAFPFont;
struct tagCODEPAGE_USEDCHAR;

// Level mask bits, as set by setLogLevel from the LoggingLevel list.
enum : uint32_t
{
    ZOR_LOG_SF = 0x1,             // "1,": structured-field trace lines and decoded fields
    ZOR_LOG_DETAIL = 0x2,         // "2,": triplets, repeating groups, parser warnings
    ZOR_LOG_DETAIL2 = 0x4,        // "3,": repeating-group lengths, text conditions
    ZOR_LOG_HEXDUMP = 0x8,        // "4,": hexadecimal dumps
    ZOR_LOG_FONT = 0x10,          // "FONT": font blocks and text positions
    ZOR_LOG_GCGID = 0x20,         // "5,": code points without GCGID
    ZOR_LOG_FOCA = 0x40,          // "6,": FOCA tables of the font mapping
    ZOR_LOG_8 = 0x80,             // "8,"
    ZOR_LOG_PDFINFO = 0x100,      // "PDFINFO,"
    ZOR_LOG_PDFDATA = 0x200,      // "PDFDATA,"
    ZOR_LOG_ASCII = 0x400,        // "ASCII": text of presentation-text runs
    ZOR_LOG_7 = 0x800,            // "7,"
    ZOR_LOG_OLY = 0x10000,        // "OLY,": overlay listing
    ZOR_LOG_PSEG = 0x20000,       // "PSEG,": page segment listing
    ZOR_LOG_FNTR = 0x40000,       // "FNTR,": font listing
    ZOR_LOG_CDP = 0x80000,        // "CDP,": code page listing
    ZOR_LOG_MMAP = 0x100000,      // "MMAP,": medium map listing
    ZOR_LOG_FDEF = 0x200000,      // "FDEF,": form definition listing
    ZOR_LOG_IOB = 0x400000,       // "IOB,": object container listing
    ZOR_LOG_INFO = 0x1000000,     // ",INFO,": image library information level
    ZOR_LOG_WARN = 0x2000000,     // ",WARN,": image library warning level
    ZOR_LOG_DEBUG = 0x4000000,    // "DEBUG,": image library debug level
    ZOR_LOG_INWARN = 0x8000000,   // "INWARN,": input-side warnings
    ZOR_LOG_OUTWARN = 0x10000000, // "OUTWARN,": output-side warnings

    ZOR_LOG_ALL = 0x0800EFFF,         // what "ALL" assigns
    ZOR_LOG_LOGGING = 0x11F,          // what "LOGGING" assigns
    ZOR_LOG_RES = 0xFF0000,           // what "RES," adds
    ZOR_LOG_WARNINGS = 0x10F,         // most warning and information lines
    ZOR_LOG_EXCEPTION = 0x1800013F,   // the exception's log entry
    ZOR_LOG_HEADER = 0x187F01BF,      // the header written when the log is opened
    ZOR_LOG_RES_LISTING = 0x7F0000    // resource listings
};

// One row of the structured-field table: the two bytes after X'D3' of the
// identifier (first in the high byte), the abbreviation and the name that the
// trace lines print.
struct zorSFLogInfo
{
    unsigned short code;
    char abbreviation[6];
    char name[128];
};

class zorLogStream
{
public:
    enum
    {
        VA_BUFFER_SIZE = 2048,  // formatting buffer of one write
        SF_LOG_INFO_COUNT = 68  // rows of aLogInfo
    };

    // Level mask; must stay the first member (read directly by callers).
    uint32_t logLevel;

    static const zorSFLogInfo aLogInfo[SF_LOG_INFO_COUNT];

    zorLogStream();
    ~zorLogStream();

    zorLogStream(const zorLogStream&) = delete;
    zorLogStream& operator=(const zorLogStream&) = delete;

    // --- set-up and state
    void initialize();
    void setLogLevel(const char* list);
    uint32_t getLogLevel() const { return logLevel; }
    void open(const char* path);
    void open(const char* fileName, const char* directory);
    void setFullPath();
    void openLogStream();
    void close();

    void setFullPath(const char* path);
    void setFileName(const char* name);
    void setLogDirectory(const char* directory);
    void setSpaceBuffer(const char* spaces);
    char* getFullPath() const;
    char* getFileName() const;
    char* getLogDirectory() const;
    const char* getSpaceBuffer() const;
    FILE* getOutStreamHandle() const { return outStreamHandle; }
    void setOutStreamHandle(FILE* file);
    int getLevelToShift() const { return levelToShift; }
    void setLevelToShift(int level) { levelToShift = level; }
    void setInputFont(bool on) { inputFont = on; }
    bool isInputFont() const { return inputFont; }
    bool isFlushLog() const { return flushLog; }
    void setVaArgBuffer(const char* text);
    char* getVaArgBuffer() { return vaArgBuffer; }

    // --- writing
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logInfo(unsigned long offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logServer(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logSFInfo(int level, unsigned long offset, unsigned short code, const char* abbreviation,
                   const char* name, const char* text);
    void logSFInfo(int level, unsigned long offset, unsigned short code, const char* text);
    void logRaw(const char* text);
    void writeVariableArgumentList(va_list args, const char* format);

    // --- run parameters
    // Writes "List of Parameters : %s\r\n" for the log header, secrets masked
    // by zorUtils::maskPasswords.
    void logParameterList(const char* parameters);

    // BEGIN font logging (owned by the font logging work)
    // Source: zorFontLog.cpp. An output engine that writes a text object in
    // another font than the last one logs the input font block ("\n==>": how
    // the input named the font and how it was resolved) and, for outputs that
    // carry fonts, the output font block ("\n-->": the font the output uses).
    // Callers test ZOR_LOG_FONT first; the blocks only need a mask other than
    // 0. Null pointers end a block or leave items out.
    void logInputFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font);
    void logOutputFontDetails(bool flag, zorTextObject* text, zorMappedRes* mapped,
                              zorAFPFont* font, int defaultSize, const char* defaultFontName,
                              const char* defaultTypeFace, const char* defaultKind,
                              tagCODEPAGE_USEDCHAR* used);
    void logInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                      tagCODEPAGE_USEDCHAR* used, bool details);
    void logAFPInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                         tagCODEPAGE_USEDCHAR* used, bool details);
    void logPDFInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                         bool details);
    void logLPDInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                         tagCODEPAGE_USEDCHAR* used, bool details);
    void logOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                       int defaultSize, const char* defaultFontName, const char* defaultTypeFace,
                       const char* defaultKind, tagCODEPAGE_USEDCHAR* used);
    void logAFPOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                          tagCODEPAGE_USEDCHAR* used);
    void logPDFOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                          int defaultSize, const char* defaultFontName,
                          const char* defaultTypeFace, const char* defaultKind,
                          tagCODEPAGE_USEDCHAR* used);
    void logRasterOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                             int defaultSize, const char* defaultFontName,
                             const char* defaultTypeFace, const char* defaultKind,
                             tagCODEPAGE_USEDCHAR* used);
    // ", W=<weight>, S=<size>" of a font; nothing for null.
    void logFontWeightAndSlant(zorAFPFont* font);
    // For the output engines: when the mask has ZOR_LOG_FONT, writes the
    // input font block and the output font block of a text object and returns
    // true; otherwise writes nothing and returns false.
    bool logTextObjectFonts(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                            int defaultSize, const char* defaultFontName,
                            const char* defaultTypeFace, const char* defaultKind,
                            tagCODEPAGE_USEDCHAR* used);
    // END font logging

private:
    void writeFormatted(const char* format, va_list args);
    void writeChecked(const char* text);

    bool inputFont;
    bool flushLog;
    zorString* spaceBuffer;
    int levelToShift;
    FILE* outStreamHandle;
    zorString* fileName;
    zorString* logDirectory;
    zorString* fullPath;
    va_list argList;
    char vaArgBuffer[VA_BUFFER_SIZE];
};

#endif
