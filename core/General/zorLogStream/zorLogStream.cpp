/*
 * Writes the run's log: a level mask parsed from a text list decides whether a file is opened, and
 * formatted messages, trace records and raw text then go to that one stream. The formatted calls
 * pass through writeFormatted and writeVariableArgumentList to writeChecked, which also takes raw
 * text and turns a failed write into a thrown exception. While the mask is zero or no stream is
 * open, formatted calls write nothing. The set-up must therefore give the level, and for a bare
 * file name the directory, before open. Trace records also set the indentation that later messages
 * reuse.
 */
#include "zorLogStream.h"

#include <cstring>
#include <string>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"

namespace
{
// A message line starts under the abbreviation of a trace line: the width of
// "0x%08X : D3 %02X %02X ".
const char* const kMessageIndent = "                      "; // 22 blanks
// The offset form writes "0x%08x : " (11 columns) and these 9 blanks.
const char* const kOffsetIndent = "         ";
// A trace text fills the formatting buffer together with its leading blank.
const size_t kMaxTraceText = zorLogStream::VA_BUFFER_SIZE - 2;

const char* const kFormatTooLong =
    "Warning! Number of bytes to log exceeds Buffer size. Copied only (%d) bytes\n";
const char* const kMessageTooLong =
    "Warning! Number of bytes to log exceeds Buffer size. Copied only (%ld) bytes\n";

zorIni* registryIni()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool != nullptr ? pool->getIni() : nullptr;
}

// Tokens of a LoggingLevel list, in the order they are tested. Each is looked
// for as a plain substring of the upper-cased list with "," appended.
enum TokenEffect
{
    ASSIGN,
    ADD
};
struct LevelToken
{
    const char* token;
    TokenEffect effect;
    uint32_t bits;
};
// The row order matters because an ASSIGN row discards the bits gathered by the rows above it.
// "0," comes first, so "0,1" still ends as 0x1. "ASCII,LOGGING" ends as 0x11F, while "LOGGING,5"
// gives 0x11F | 0x20 = 0x13F. The leading comma in ",WARN," keeps it from matching inside
// "INWARN," or "OUTWARN,".
const LevelToken kLevelTokens[] = {
    {"0,", ASSIGN, 0x0},
    {"1,", ADD, 0x1},
    {"2,", ADD, 0x2},
    {"3,", ADD, 0x4},
    {"4,", ADD, 0x8},
    {"FONT", ADD, 0x10},
    {"ALL", ASSIGN, 0x0800EFFF},
    {"ASCII", ADD, 0x400},
    {"LOGGING", ASSIGN, 0x11F},
    {"5,", ADD, 0x20},
    {"6,", ADD, 0x40},
    {"7,", ADD, 0x800},
    {"8,", ADD, 0x80},
    {"PDFINFO,", ADD, 0x100},
    {"PDFDATA,", ADD, 0x200},
    {"RES,", ADD, 0xFF0000},
    {"OLY,", ADD, 0x10000},
    {"PSEG,", ADD, 0x20000},
    {"FNTR,", ADD, 0x40000},
    {"CDP,", ADD, 0x80000},
    {"MMAP,", ADD, 0x100000},
    {"FDEF,", ADD, 0x200000},
    {"IOB,", ADD, 0x400000},
    {"DEBUG,", ADD, 0x4000000},
    {",WARN,", ADD, 0x2000000},
    {",INFO,", ADD, 0x1000000},
    {"INWARN,", ADD, 0x8000000},
    {"OUTWARN,", ADD, 0x10000000},
};

} // namespace

// ---------------------------------------------------------------------------
// Set-up and state

zorLogStream::zorLogStream()
    : logLevel(0), inputFont(false), flushLog(false), spaceBuffer(nullptr), levelToShift(0),
      outStreamHandle(nullptr), fileName(nullptr), logDirectory(nullptr), fullPath(nullptr)
{
    std::memset(vaArgBuffer, 0, sizeof(vaArgBuffer));
    // Without a registry or its settings the mask stays 0, so open does nothing until setLogLevel
    // is called.
    zorIni* ini = registryIni();
    if (ini != nullptr)
    {
        setLogLevel(ini->getLogLevel());
        setLogDirectory(ini->getLogPath());
        flushLog = ini->isCustomer("FlushLog");
    }
}

// The pointers are nulled after each delete because close, called last, replaces fullPath and
// fileName again and would otherwise delete them twice.
zorLogStream::~zorLogStream()
{
    delete fullPath;
    fullPath = nullptr;
    delete fileName;
    fileName = nullptr;
    delete spaceBuffer;
    spaceBuffer = nullptr;
    delete logDirectory;
    logDirectory = nullptr;
    close();
}

void zorLogStream::initialize()
{
    // levelToShift and spaceBuffer are reset together: with the old level kept, the next trace
    // record at that level would skip the rebuild and print without indentation.
    levelToShift = 0;
    setSpaceBuffer(nullptr);
    setFileName(nullptr);
    setLogDirectory(nullptr);
    setFullPath(nullptr);
    std::memset(vaArgBuffer, 0, sizeof(vaArgBuffer));
    setOutStreamHandle(nullptr);
}

void zorLogStream::setLogLevel(const char* list)
{
    logLevel = 0;
    if (list == nullptr)
        return;
    zorString copy(list);
    // The added comma lets the last item match tokens that end in one: "1,3" becomes "1,3," and
    // gives 0x1 | 0x4 = 0x5.
    copy.append(",");
    copy.upperCase();
    // Fixed order, plain substring search: the order of the items in the list
    // does not matter, "ALL" and "LOGGING" replace what was set before them.
    for (const LevelToken& t : kLevelTokens)
    {
        if (zorString::subString(copy.getValue(), t.token, true) == nullptr)
            continue;
        if (t.effect == ASSIGN)
            logLevel = t.bits;
        else
            logLevel |= t.bits;
    }
}

void zorLogStream::open(const char* path)
{
    // A null path or a zero mask returns before close, so a stream that is already open stays in
    // use.
    if (path == nullptr || logLevel == 0)
        return;
    // This has to come before the names are set, since close clears fullPath and fileName. It
    // leaves logDirectory alone, so a bare name can still be combined with it.
    if (outStreamHandle != nullptr)
        close();
    if (std::strchr(path, '/') == nullptr)
    {
        // A bare file name goes into the log directory.
        setFileName(path);
        setFullPath();
    }
    else
    {
        setFullPath(path);
    }
    openLogStream();
}

void zorLogStream::open(const char* name, const char* directory)
{
    if (logLevel == 0)
        return;
    // No close is needed here: openLogStream releases a stream that is still open, and the setters
    // replace the old names.
    setFileName(name);
    setLogDirectory(directory);
    setFullPath();
    openLogStream();
}

void zorLogStream::setFullPath()
{
    // The old path goes first, so a missing name or directory leaves fullPath null and
    // openLogStream reports it instead of opening the previous file again. Directory "logs" and
    // name "run.txt" give "logs/run.txt", as does "logs/".
    setFullPath(nullptr);
    if (fileName == nullptr || fileName->getValue() == nullptr || logDirectory == nullptr ||
        logDirectory->isEmpty())
        return;
    fullPath = new zorString(logDirectory);
    if (!logDirectory->endsWith("/"))
        fullPath->append("/");
    fullPath->append(fileName);
}

void zorLogStream::openLogStream()
{
    if (fullPath == nullptr || fullPath->getValue() == nullptr)
    {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Not able to open log file with null path\n");
        return;
    }
    // The old stream is released before the new file is tried; if that fails, the handle stays
    // null and later writes are skipped.
    if (outStreamHandle != nullptr)
        setOutStreamHandle(nullptr);
    FILE* file = zorUtils::openFile(fullPath->getValue(), 'w');
    if (file == nullptr)
    {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Not able to open log file - %s\n", fullPath->getValue());
        return;
    }
    outStreamHandle = file;
}

void zorLogStream::close()
{
    if (outStreamHandle != nullptr)
    {
        FILE* file = outStreamHandle;
        // The member is cleared before the file is closed, so it never holds a handle that has
        // already been closed.
        outStreamHandle = nullptr;
        zorUtils::closeFile(file);
    }
    setFullPath(nullptr);
    setFileName(nullptr);
}

// Shared by the text setters; null clears the member. The new object is built before the old one
// is deleted, because text may point into the old value, as when a getter's result is passed back
// to its setter.
static void replaceText(zorString*& member, const char* text)
{
    zorString* copy = text != nullptr ? new zorString(text) : nullptr;
    delete member;
    member = copy;
}

void zorLogStream::setFullPath(const char* path)
{
    replaceText(fullPath, path);
}

void zorLogStream::setFileName(const char* name)
{
    replaceText(fileName, name);
}

void zorLogStream::setLogDirectory(const char* directory)
{
    replaceText(logDirectory, directory);
}

void zorLogStream::setSpaceBuffer(const char* spaces)
{
    replaceText(spaceBuffer, spaces);
}

char* zorLogStream::getFullPath() const
{
    return fullPath != nullptr ? fullPath->getValue() : nullptr;
}

char* zorLogStream::getFileName() const
{
    return fileName != nullptr ? fileName->getValue() : nullptr;
}

char* zorLogStream::getLogDirectory() const
{
    return logDirectory != nullptr ? logDirectory->getValue() : nullptr;
}

const char* zorLogStream::getSpaceBuffer() const
{
    if (spaceBuffer == nullptr || spaceBuffer->getValue() == nullptr)
        return "";
    return spaceBuffer->getValue();
}

// The log takes over the handle and closes it later through close or a further call here. Passing
// the current handle again changes nothing; without that test it would be closed and then stored
// as if open.
void zorLogStream::setOutStreamHandle(FILE* file)
{
    if (file == outStreamHandle)
        return;
    if (outStreamHandle != nullptr)
    {
        FILE* old = outStreamHandle;
        outStreamHandle = nullptr;
        zorUtils::closeFile(old);
    }
    outStreamHandle = file;
}

void zorLogStream::setVaArgBuffer(const char* text)
{
    std::memset(vaArgBuffer, 0, sizeof(vaArgBuffer));
    if (text != nullptr)
        std::snprintf(vaArgBuffer, sizeof(vaArgBuffer), "%s", text);
}

// ---------------------------------------------------------------------------
// Writing

void zorLogStream::writeChecked(const char* text)
{
    // The exception is thrown as a pointer, so a handler has to catch zorException*. The methods
    // above this one catch everything only to release what they hold, then rethrow.
    if (std::fputs(text, outStreamHandle) == EOF)
    {
        // The log flag is off: the exception must not write into this log.
        throw new zorException(__FILE__, __LINE__, zorException::FILE_WRITE_ERROR,
                               zorException::SEVERITY_ERROR, false,
                               fullPath != nullptr && fullPath->getValue() != nullptr
                                   ? fullPath->getValue()
                                   : "NULL");
    }
    // Flushing after each piece keeps the text from waiting in the stdio buffer if the program
    // ends abruptly, at the price of slower logging.
    if (flushLog)
        std::fflush(outStreamHandle);
}

void zorLogStream::writeFormatted(const char* format, va_list args)
{
    if (logLevel == 0 || outStreamHandle == nullptr || format == nullptr)
        return;
    // argList is a member holding a copy of the caller's arguments. It has to be ended on every
    // way out, also when a write throws, which is why the writes below sit in try blocks. The
    // caller still ends its own list.
    va_copy(argList, args);
    char shortened[VA_BUFFER_SIZE];
    if (std::strlen(format) > VA_BUFFER_SIZE)
    {
        // Only the first 2047 characters of an over-long format are used;
        // the caller's text stays as it is.
        std::memcpy(shortened, format, VA_BUFFER_SIZE - 1);
        shortened[VA_BUFFER_SIZE - 1] = '\0';
        format = shortened;
        char warning[128];
        std::snprintf(warning, sizeof(warning), kFormatTooLong, static_cast<int>(VA_BUFFER_SIZE));
        if (!zorGlobalDSPool::isQuietMode())
            std::fputs(warning, pSTDERR);
        try
        {
            writeChecked(warning);
        }
        catch (...)
        {
            va_end(argList);
            throw;
        }
    }
    try
    {
        writeVariableArgumentList(argList, format);
    }
    catch (...)
    {
        va_end(argList);
        throw;
    }
    va_end(argList);
}

void zorLogStream::writeVariableArgumentList(va_list args, const char* format)
{
    if (format == nullptr || outStreamHandle == nullptr)
        return;
    char buffer[VA_BUFFER_SIZE] = {0};
    va_list copy;
    va_copy(copy, args);
    int written = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    // vsnprintf returns the length the whole text would need, so 3000 characters give 3000, above
    // the 2048 of the buffer, and the buffer keeps the first 2047 with a terminating zero.
    if (written < 0 || written >= static_cast<int>(sizeof(buffer)))
    {
        // The cut message is still written.
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, kMessageTooLong, static_cast<long>(VA_BUFFER_SIZE));
    }
    writeChecked(buffer);
}

void zorLogStream::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void zorLogStream::write(const char* format, ...)
{
    // An empty format is skipped, but an empty argument is not: write("%s", "") still reaches
    // writeChecked.
    if (format == nullptr || *format == '\0')
        return;
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void zorLogStream::logInfo(const char* format, ...)
{
    if (logLevel == 0 || outStreamHandle == nullptr)
        return;
    // The line break is written before the message, not after it, so each message starts a new
    // line whatever was logged last. The space buffer then puts it at the depth of the latest
    // trace record.
    write("%s%s", "\r\n", kMessageIndent);
    write("%s", getSpaceBuffer());
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void zorLogStream::logInfo(unsigned long offset, const char* format, ...)
{
    if (logLevel == 0 || outStreamHandle == nullptr)
        return;
    // The offset is cut to its low 32 bits to keep the column width fixed: 10 characters for the
    // number and 3 for " : ", then 9 blanks, make the same 22 columns as kMessageIndent.
    write("%s0x%08x : ", "\r\n", static_cast<unsigned int>(offset & 0xFFFFFFFFUL));
    write("%s", kOffsetIndent);
    write("%s", getSpaceBuffer());
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void zorLogStream::logServer(const char* tag, const char* format, ...)
{
    if (logLevel == 0 || outStreamHandle == nullptr)
        return;
    write("%s%s:\t", "\r\n", tag != nullptr ? tag : "");
    va_list args;
    va_start(args, format);
    writeFormatted(format, args);
    va_end(args);
}

void zorLogStream::logSFInfo(int level, unsigned long offset, unsigned short code,
                             const char* abbreviation, const char* name, const char* text)
{
    if (logLevel == 0 || outStreamHandle == nullptr)
        return;
    // levelToShift is the level spaceBuffer was built for. Level 3 gives six blanks, which stay in
    // place for the logInfo messages that follow. At the initial level 0 nothing is built and
    // getSpaceBuffer returns an empty string.
    if (level != levelToShift)
    {
        // Two blanks per nesting level; rebuilt only when the level changes.
        if (spaceBuffer == nullptr)
            spaceBuffer = new zorString();
        spaceBuffer->setValue("");
        for (int i = 0; i < level; ++i)
            spaceBuffer->append("  ");
        levelToShift = level;
    }
    // The code is printed as two bytes, high byte first: 0xA1B2 appears as "D3 A1 B2".
    write("%s0x%08X : D3 %02X %02X %s%s %s", "\r\n",
          static_cast<unsigned int>(offset & 0xFFFFFFFFUL), (code >> 8) & 0xFF, code & 0xFF,
          getSpaceBuffer(), abbreviation != nullptr ? abbreviation : "",
          name != nullptr ? name : "");
    if (text == nullptr)
        return;
    // The precision limits the text to 2046 characters; with the blank before it that is 2047, so
    // the formatting buffer does not overflow and no warning is raised.
    write(" %.*s", static_cast<int>(kMaxTraceText), text);
}

void zorLogStream::logSFInfo(int level, unsigned long offset, unsigned short code, const char* text)
{
    // The table is searched from the start and the first row with this code supplies the
    // abbreviation and name. An unknown code is logged as a plain message, leaving the indentation
    // as it was; its console warning depends only on quiet mode, not on the log being open.
    for (const zorSFLogInfo& row : aLogInfo)
    {
        if (row.code == code)
        {
            logSFInfo(level, offset, code, row.abbreviation, row.name, text);
            return;
        }
    }
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Warning! Unexpected SFType ID : 0x%x\n", code);
    logInfo("Warning! Unexpected SFType ID : 0x%x==>%s", code, text != nullptr ? text : "");
}

void zorLogStream::logRaw(const char* text)
{
    // Unlike the formatted calls, this one does not test logLevel. The text is not used as a
    // format and skips the formatting buffer, so percent signs and long texts pass unchanged.
    if (outStreamHandle == nullptr || text == nullptr)
        return;
    writeChecked(text);
}

// ---------------------------------------------------------------------------
// Run parameters

void zorLogStream::logParameterList(const char* parameters)
{
    if (logLevel == 0 || outStreamHandle == nullptr)
        return;
    // The header must never show a password (-ps, -spwd, SignPassword ...).
    char* masked = zorUtils::maskPasswords(parameters != nullptr ? parameters : "");
    try
    {
        log("List of Parameters : %s\r\n", masked);
    }
    catch (...)
    {
        delete[] masked;
        throw;
    }
    delete[] masked;
}
