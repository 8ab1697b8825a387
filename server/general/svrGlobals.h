// The web service's process-wide state and its logging helper.
//
// One process serves one request at a time; these values describe the
// request in progress ("00000" outside requests) and the process.
#ifndef SVRGLOBALS_H
#define SVRGLOBALS_H

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstddef>

extern char sRequestId[64];
extern int iRequestCount;
extern int iPID;
extern char sTempDir[2048];
extern char sServiceDir[1024];
extern char sServiceError[4096];
extern char sServiceVersion[75];
extern bool bTransformRequest;
extern bool bReqBufIn;
extern int iInputFilesCount;
extern char sInputPageCount[24];
extern char sOutputDocumentCount[24];
extern char sOutputFileCount[24];
extern char sOutputPageCount[24];
// libcurl's process-wide initialisation has been done.
extern bool bCURLInitialized;

// The application name that answers carry and the version its header names.
extern const char* const SVR_APPLICATION_NAME;   // "Velmora Server"
extern const char* const SVR_SERVER_TEXT;        // "Velmora Server (v1.5.17)"

// The largest request body taken (CONTENT_LENGTH); the setting
// VMRSERVER_MAX_CONTENT_LENGTH (bytes) replaces the default of 256 MiB.
unsigned long svrMaxContentLength();
// A numeric setting from the environment; the fallback when it is unset or
// not a plain non-negative number.
unsigned long svrNumberSetting(const char* name, unsigned long fallback);

// printf into a text of the length the result needs (nothing is cut).
#include <string>
std::string svrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The request-and-process name ("000012_004711") that a request's files
// carry, so that requests of any process never share one.
std::string svrRequestName(int requestNumber);
// The request-and-process name with an unpredictable part
// ("000012_004711_3f09a1c2"): the name of a request's output files, which
// no other client can foresee from the numbers an answer shows.
std::string svrOutputName(int requestNumber);

// The text with every path from the root that stands as a word of its own
// (after a blank, a quote, a bracket, a comma or "=") cut to its last step:
// "E100: ... File Name: /srv/in/a.afp" gives "E100: ... File Name: a.afp".
// Addresses ("http://host/a") stay whole. Status answers go to any client
// that knows a job id, so they name no folder of the server.
std::string svrWithoutFolders(const std::string& text);

// Gives the file from its name to, only when no file has that name, in one
// step (a file put there in between is seen); false with errno (EEXIST for
// a name taken) when it did not, and the file keeps its first name.
bool svrMoveWithoutReplacing(const std::string& from, const std::string& to);

// True when the text (null counts as empty) is well-formed UTF-8: no
// overlong form, no surrogate, nothing above U+10FFFF.
bool svrIsUTF8(const char* text);
// The text with every byte that does not belong to well-formed UTF-8
// replaced by U+FFFD, so that an answer is valid JSON and HTML whatever a
// client sent; well-formed text comes back unchanged.
std::string svrValidUTF8(const std::string& text);

// Formats into sServiceError (cut to its size, never past it) and answers it,
// ready to be thrown as a modifiable text.
char* svrServiceError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The named component's logger; null or "" is the root logger.
log4cplus::Logger svrLogger(const char* component);

// Logs one message: the request number, a blank, then the streamed text.
#define SVR_LOG(component, level, expr)                                              \
    do {                                                                             \
        log4cplus::Logger svrLogger_ = svrLogger(component);                         \
        if (svrLogger_.isEnabledFor(level)) {                                        \
            log4cplus::tostringstream svrText_;                                      \
            svrText_ << sRequestId << ' ' << expr;                                   \
            svrLogger_.forcedLog(level, svrText_.str(), __FILE__, __LINE__,          \
                                 LOG4CPLUS_MACRO_FUNCTION());                        \
        }                                                                            \
    } while (0)

#define SVR_TRACE(c, e) SVR_LOG(c, log4cplus::TRACE_LOG_LEVEL, e)
#define SVR_DEBUG(c, e) SVR_LOG(c, log4cplus::DEBUG_LOG_LEVEL, e)
#define SVR_INFO(c, e) SVR_LOG(c, log4cplus::INFO_LOG_LEVEL, e)
#define SVR_WARN(c, e) SVR_LOG(c, log4cplus::WARN_LOG_LEVEL, e)
#define SVR_ERROR(c, e) SVR_LOG(c, log4cplus::ERROR_LOG_LEVEL, e)

// A text for logging: "null" for a missing one.
inline const char* svrOrNull(const char* text) { return text != nullptr ? text : "null"; }

// The current time as seconds and milliseconds.
#include <sys/timeb.h>
timeb svrNow();

// Copies text (null counts as empty) into dst of size n, cut to fit.
void svrCopy(char* dst, size_t n, const char* text);

// The value as it may be shown: the masked secret ("********") when the
// name names a password or secret, a proxy with its login masked, the value
// itself otherwise.
std::string svrShownValue(const char* name, const char* value);

#endif
