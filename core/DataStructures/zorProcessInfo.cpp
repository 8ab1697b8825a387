/*
 * Writes text records of a run: an error report and a protocol of the documents processed. Both
 * use the base's times, texts and single open file; open names the file after the start time, so
 * setTimeStamp has to come first, and kind decides what happens when the file cannot be opened.
 * The error report is opened, filled and closed in one write call. The protocol grows in steps:
 * writeHeader opens it, the file header and document lines follow, and writeFooter closes it.
 */
#include "zorProcessInfo.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Log mask bit for warnings about the record files.
const unsigned kLogDetails = 0x2;

zorLogStream* detailLog()
{
    return zorGlobalDSPool::logWith(kLogDetails);
}

// A warning to the log (mask bit 0x2) and, unless QuietMode, the console.
void warn(const char* format, const char* arg)
{
    // The same format serves the log and the console, so it must hold exactly one %s, for arg.
    // Quiet mode silences only the console.
    if (zorLogStream* log = detailLog())
        log->log(format, arg);
    if (!zorGlobalDSPool::isQuietMode()) {
        fprintf(pSTDERR, format, arg);
        fflush(pSTDERR);
    }
}

// Opens path for writing only when no file of that name exists yet, so that a
// record of another run started in the same second is never truncated.
// Returns null with errno set on failure.
FILE* createExclusive(const char* path)
{
    // The x flag makes the existence check and the creation one step, so two runs cannot both get
    // the same name.
    return fopen(path, "wbx");
}

void formatLocalTime(time_t t, const char* format, char* buf, size_t size)
{
    // buf is emptied first, so a time that localtime_r cannot convert comes out as an empty text.
    struct tm tmv;
    buf[0] = 0;
    if (localtime_r(&t, &tmv))
        strftime(buf, size, format, &tmv);
}

} // namespace

// ---------------------------------------------------------------------------
// zorProcessInfo
// ---------------------------------------------------------------------------

zorProcessInfo::zorProcessInfo()
    : startTime(0), endTime(0), elapsed(0), file(nullptr), kind(PROCESS_INFO_NONE),
      version(nullptr), parmList(nullptr), inputFileName(nullptr), copyRight(nullptr),
      support(nullptr), additionalProcessInfo(nullptr), fileNamePrefix(nullptr),
      fileNameSuffix(nullptr), fileName(nullptr), outputFileName(nullptr)
{
}

zorProcessInfo::~zorProcessInfo()
{
    // Closes a record that is still open, such as a protocol whose writeFooter was not reached.
    closeRecordFile();
    delete version;
    delete parmList;
    delete inputFileName;
    delete copyRight;
    delete support;
    delete additionalProcessInfo;
    delete fileNamePrefix;
    delete fileNameSuffix;
    delete fileName;
    // This member is a plain char array and needs delete[], unlike the zorString members above.
    delete[] outputFileName;
}

char* zorProcessInfo::textOf(const zorString* member)
{
    // Lets the getters return null for a text that was not set; callers test for that before
    // printing.
    return member ? member->getValue() : nullptr;
}

void zorProcessInfo::setTimeStamp(time_t start, time_t end)
{
    startTime = start;
    endTime = end;
    // Negative when end lies before start; formatElapsed then prints a minus sign.
    elapsed = static_cast<long long>(end) - static_cast<long long>(start);
}

void zorProcessInfo::setVersion(const char* t) { version = zorUtils::copyText(version, t); }
char* zorProcessInfo::getVersion() const { return textOf(version); }

void zorProcessInfo::setParmList(const char* t)
{
    // Masking happens on the way in, so the header of the protocol and the error report print the
    // masked list without further care. The masked copy belongs to this method and is freed once
    // copyText has used it.
    char* masked = zorUtils::maskPasswords(t);
    parmList = zorUtils::copyText(parmList, masked);
    delete[] masked;
}
char* zorProcessInfo::getParmList() const { return textOf(parmList); }

void zorProcessInfo::setInputFileName(const char* t) { inputFileName = zorUtils::copyText(inputFileName, t); }
char* zorProcessInfo::getInputFileName() const { return textOf(inputFileName); }
void zorProcessInfo::setCopyRight(const char* t) { copyRight = zorUtils::copyText(copyRight, t); }
char* zorProcessInfo::getCopyRight() const { return textOf(copyRight); }
void zorProcessInfo::setSupport(const char* t) { support = zorUtils::copyText(support, t); }
char* zorProcessInfo::getSupport() const { return textOf(support); }
void zorProcessInfo::setAdditionalProcessInfo(const char* t) { additionalProcessInfo = zorUtils::copyText(additionalProcessInfo, t); }
char* zorProcessInfo::getAdditionalProcessInfo() const { return textOf(additionalProcessInfo); }
void zorProcessInfo::setFileNamePrefix(const char* t) { fileNamePrefix = zorUtils::copyText(fileNamePrefix, t); }
char* zorProcessInfo::getFileNamePrefix() const { return textOf(fileNamePrefix); }
void zorProcessInfo::setFileNameSuffix(const char* t) { fileNameSuffix = zorUtils::copyText(fileNameSuffix, t); }
char* zorProcessInfo::getFileNameSuffix() const { return textOf(fileNameSuffix); }
void zorProcessInfo::setFileName(const char* t) { fileName = zorUtils::copyText(fileName, t); }
char* zorProcessInfo::getFileName() const { return textOf(fileName); }

void zorProcessInfo::setOutputFilename(const char* t)
{
    outputFileName = zorUtils::copyText(outputFileName, t);
}

void zorProcessInfo::formatElapsed(long long seconds, char* buf, size_t size)
{
    // Hours are not wrapped into days: 3725 seconds give 01:02:05, 360000 give 100:00:00, and -65
    // give -00:01:05. The sign is taken off first because each part of a negative number would
    // otherwise carry its own minus.
    const char* sign = "";
    if (seconds < 0) {
        sign = "-";
        seconds = -seconds;
    }
    snprintf(buf, size, "%s%02lld:%02lld:%02lld", sign, seconds / 3600, (seconds / 60) % 60,
             seconds % 60);
}

FILE* zorProcessInfo::createRecordFile(const std::string& stem, std::string& chosen)
{
    // Only a name that is already taken moves on to the next.
    for (int n = 0; n < 10000; ++n) {
        // Names run from stem.txt through stem_1.txt up to stem_9999.txt. chosen keeps the last
        // name tried even on failure, because open goes on to use it.
        chosen = stem;
        if (n > 0)
            chosen += "_" + std::to_string(n);
        chosen += ".txt";
        FILE* f = createExclusive(chosen.c_str());
        // An error such as a missing directory would hit each further number too, so it ends the
        // search at once.
        if (f || errno != EEXIST)
            return f;
    }
    return nullptr;
}

void zorProcessInfo::print(const char* format, ...)
{
    // With no file open this does nothing, so a record that could not be opened is skipped without
    // an error.
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
}

void zorProcessInfo::closeRecordFile()
{
    if (file) {
        zorUtils::closeFile(file);
        // The null tells print and the write steps that no record is open, and makes a second
        // close harmless.
        file = nullptr;
    }
}

void zorProcessInfo::open(const char* kindName, const char* directory)
{
    // A null directory, as writeHeader passes when there is no ini object, leaves the current file
    // and file name untouched.
    if (!kindName || !directory)
        return;

    // Directory with exactly one trailing "/".
    std::string dir(directory);
    // empty() has to be tested first, since back() on an empty string is undefined.
    if (dir.empty() || dir.back() != '/')
        dir += '/';

    struct tm tmv;
    // Zeroed so that the stamp is still defined if localtime_r fails; it would then read
    // _19000100_000000.
    memset(&tmv, 0, sizeof tmv);
    localtime_r(&startTime, &tmv);

    std::string base;
    if (fileNamePrefix && fileNamePrefix->getValue()) {
        base = fileNamePrefix->getValue();
        base += '_';
    }
    base += kindName;
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become 202403. With prefix A and
    // suffix B an error record is named A_error_, then day and time, then _B.
    snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", tmv.tm_year + 1900,
             tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    base += stamp;
    if (fileNameSuffix && fileNameSuffix->getValue()) {
        base += '_';
        base += fileNameSuffix->getValue();
    }

    // A record still open is closed here, or its handle would be lost when file is overwritten.
    closeRecordFile();
    std::string chosen;
    file = createRecordFile(dir + base, chosen);
    // Any other failure goes through zorUtils::openFile, which reports it.
    if (!file)
        file = zorUtils::openFile(chosen.c_str(), 'w');
    setFileName(chosen.c_str());
    if (file)
        return;

    // A statistics record that cannot be opened ends in an exception, thrown as a pointer. An
    // error record gets a second try in the current directory. Other kinds, the protocol among
    // them, go on with file null, and their write steps then do nothing.
    switch (kind) {
    case PROCESS_INFO_STATISTIC:
        throw new zorException(__FILE__, __LINE__, zorException::STATISTICS_FILE_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true, chosen.c_str());
    case PROCESS_INFO_ERROR: {
        warn("Warning! Unable to open the ERROR File in Path %s\n", directory);
        std::string bare;
        // base has no directory part, so the file lands in the current directory. The second
        // warning follows this call because the final name, with any number added, is known only
        // now.
        file = createRecordFile(base, bare);
        warn("Writing the error file (%s) in the current directory\n", bare.c_str());
        if (!file)
            file = zorUtils::openFile(bare.c_str(), 'w');
        setFileName(bare.c_str());
        break;
    }
    default:
        break;
    }
}

void zorProcessInfo::write()
{
    // Only these two kinds share this common block; the protocol has its own line layout.
    if (!file || (kind != PROCESS_INFO_STATISTIC && kind != PROCESS_INFO_ERROR))
        return;
    if (getVersion())
        print("Version:                     %s\r\n\r\n", getVersion());
    if (getCopyRight())
        print("Copyright:                   %s\r\n", getCopyRight());
    if (getSupport())
        print("                             %s\r\n", getSupport());
    char buf[64];
    formatLocalTime(startTime, "%d.%m.%Y %H:%M:%S", buf, sizeof buf);
    print("Started at:                  %s\r\n\r\n", buf);
    formatLocalTime(endTime, "%d.%m.%Y %H:%M:%S", buf, sizeof buf);
    print("Ended at:                    %s\r\n\r\n", buf);
    formatElapsed(elapsed, buf, sizeof buf);
    print("Elapsed time:                %s\r\n\r\n", buf);
    print("List of Parameters:          %s\r\n\r\n", getParmList() ? getParmList() : "");
}

// ---------------------------------------------------------------------------
// zorError
// ---------------------------------------------------------------------------

zorError::zorError() : errorString(nullptr), errorFilePath(nullptr)
{
    // kind is a base class member, so it is set here rather than in the initializer list. It gives
    // open its fallback to the current directory and lets the base write run.
    kind = PROCESS_INFO_ERROR;
}

zorError::~zorError()
{
    delete errorString;
    delete errorFilePath;
}

void zorError::setErrorString(const char* t) { errorString = zorUtils::copyText(errorString, t); }
char* zorError::getErrorString() const { return textOf(errorString); }
void zorError::setErrorFilePath(const char* t) { errorFilePath = zorUtils::copyText(errorFilePath, t); }
char* zorError::getErrorFilePath() const { return textOf(errorFilePath); }

void zorError::write()
{
    // Without a path for error files no report is written at all.
    if (!getErrorFilePath())
        return;
    open("error", getErrorFilePath());
    if (!file)
        return;
    // The qualified call runs the base version, which prints the common block before the error's
    // own lines.
    zorProcessInfo::write();
    // Additional information takes the place of the input file line.
    if (getAdditionalProcessInfo())
        print("%s\r\n", getAdditionalProcessInfo());
    else
        print("Input File:                  %s\r\n\r\n",
              getInputFileName() ? getInputFileName() : "no input filename available!");
    // Verbatim: a "%" in the message is an ordinary character.
    fputs(getErrorString() ? getErrorString() : "no error message available!", file);
    // Each call makes a file of its own: a second write with the same start time finds the first
    // name taken and moves on to _1.
    closeRecordFile();
}

// ---------------------------------------------------------------------------
// zorProtocol
// ---------------------------------------------------------------------------

zorProtocol::zorProtocol()
    : documentId(0), status(DOC_STATUS_NONE), fqOutputFileName(nullptr), requestId(nullptr)
{
    // With this kind a failed open raises no exception, so a run can go on without a protocol.
    kind = PROCESS_INFO_PROTOCOL;
}

zorProtocol::~zorProtocol()
{
    delete fqOutputFileName;
    delete requestId;
}

void zorProtocol::setFQOPFileName(const char* t) { fqOutputFileName = zorUtils::copyText(fqOutputFileName, t); }
char* zorProtocol::getFQOPFileName() const { return textOf(fqOutputFileName); }
void zorProtocol::setRequestId(const char* t) { requestId = zorUtils::copyText(requestId, t); }
char* zorProtocol::getRequestId() const { return textOf(requestId); }

const char* zorProtocol::statusWord(DocumentStatus s)
{
    switch (s) {
    case DOC_STATUS_OK:
        return "Ok";
    case DOC_STATUS_ERROR:
        return "Error";
    default:
        // A document without a result yet prints nothing after the colon.
        return "";
    }
}

void zorProtocol::writeHeader()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool ? pool->getIni() : nullptr;
    // This has to come before the other protocol steps, which write only while file is open.
    open("protocol", ini ? ini->getOutputFilePath() : nullptr);
    if (!file)
        return;
    char buf[128];
    formatLocalTime(startTime, "%H:%M:%S on %d %B %Y", buf, sizeof buf);
    print("Running %s at %s using : %s\r\n", getVersion() ? getVersion() : "", buf,
          getParmList() ? getParmList() : "");
}

void zorProtocol::writeFileHeader()
{
    if (!file)
        return;
    print("\r\n");
    if (getRequestId())
        print("Process Spool Request Id: %s\r\n", getRequestId());
    print("Processing Spool File: %s\r\n", getInputFileName() ? getInputFileName() : "");
}

void zorProtocol::write()
{
    if (!file)
        return;
    char buf[32];
    formatLocalTime(endTime, "%H:%M:%S", buf, sizeof buf);
    // The line is left without an end for writeProcessStatus to complete: "Processing Document Id
    // : 7" becomes "Processing Document Id : 7, out.pdf : Ok". The time shown is endTime, so it
    // has to be set before this call.
    print("[%s] Processing Document Id : %d", buf, static_cast<int>(documentId));
}

void zorProtocol::writeProcessStatus()
{
    if (!file)
        return;
    if (getFQOPFileName())
        print(", %s", getFQOPFileName());
    print(" : %s\r\n", statusWord(status));
}

void zorProtocol::writeVMRSProcessStatus(int id, time_t time, const char* name, DocumentStatus s)
{
    if (!file)
        return;
    char buf[32];
    formatLocalTime(time, "%H:%M:%S", buf, sizeof buf);
    // Writes the whole document line at once from its arguments, leaving the id, status and times
    // held by the object as they are.
    print("[%s] Processing Document Id : %d, %s : %s\r\n", buf, id, name ? name : "",
          statusWord(s));
}

void zorProtocol::writeFooter()
{
    if (!file)
        return;
    char when[128], span[64];
    // End time and elapsed time come from the last setTimeStamp call, so the run's final times
    // have to be set before the footer.
    formatLocalTime(endTime, "%H:%M:%S on %d %B %Y", when, sizeof when);
    formatElapsed(elapsed, span, sizeof span);
    print("\r\n%s ended at %s, Elapsed Time %s\r\n", getVersion() ? getVersion() : "", when,
          span);
    closeRecordFile();
}
