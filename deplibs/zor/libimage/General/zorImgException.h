// zorImgException: the image library's failure, always created with new and
// thrown as a pointer; the catcher reads it and deletes it. Its message is a
// numbered "ZIL" text formatted with the thrower's arguments.
#ifndef ZORIMGEXCEPTION_H
#define ZORIMGEXCEPTION_H

class zorString;

// Ids of the entries of the message table (zorImgMessages.cpp) the library
// raises.
enum zorImgMessageId : int {
    MSG_NO_INFO = 5,
    MSG_NO_DIB = 6,
    MSG_READ_FAILED = 7,
    MSG_NO_FILE_NAME = 8,
    MSG_UNSUPPORTED_TYPE = 9,
    MSG_RESIZE_FAILED = 11,
    MSG_NO_BUFFER = 12,
    MSG_BAD_PARAMETER = 13,
    MSG_SAMPLES = 16,
    MSG_KIT = 17,
    MSG_OPEN_FAILED = 18,
    MSG_TIFF_HANDLE = 19,
    MSG_TIFF_LIBRARY = 20,
    MSG_NO_MEMORY = 21,
    MSG_COMPRESSION_NOT_SUPPORTED = 22,
    MSG_NO_DECODER = 24,
    MSG_JPEG_FAILED = 25,
    MSG_NOT_IMPLEMENTED = 26,
    MSG_NO_JPEG_HANDLE = 27,
    MSG_NO_PARAMETERS = 28,
    MSG_GRAY_DEPTH = 33,
    MSG_MONO_DEPTH = 34,
    MSG_ZLIB = 35,
    MSG_DECOMPRESSION_UNSUPPORTED = 38,
    MSG_WRITE_FAILED = 39,
    MSG_ROTATION_FAILED = 41,
    MSG_OJPEG_HEADER = 42,
    MSG_STRIP_EXTRACT = 43,
    MSG_JPEG_LIBRARY = 44,
    MSG_CANNOT_CONVERT = 45,
    MSG_NO_TIFF_HANDLE = 46,
    MSG_SFI_WRITE = 47,
    MSG_IMAGE_DATA_NULL = 48,
    MSG_DECODE_ROW = 49,
    MSG_NOT_SUPPORTED = 50,
    MSG_UNSUPPORTED_DEPTH = 52,
    MSG_UNSUPPORTED_PHOTOMETRIC = 53,
    MSG_SHORT_READ = 55,
    MSG_PLANAR = 57,
    MSG_CROP_DEPTH = 58,
    MSG_MIX_DEPTH = 59,
    MSG_ENCODING_FAILED = 60,
    MSG_CONTEXT_LIMIT = 63,
    MSG_NOT_INITIALIZED = 64
};

class zorImgException {
public:
    enum ZORIMG_SEVERITY { ZORIMG_SEVERITY_ERROR = 0, ZORIMG_SEVERITY_WARNING = 1 };
    // Chooses how the exception is logged when it is created.
    enum ZORIMG_EXCP_TYPE { ZORIMG_EXCP_ERROR = 0, ZORIMG_EXCP_WARNING = 1, ZORIMG_EXCP_DEBUG = 2 };
    // Detail of the report of getExceptionMessage.
    enum ZORIMG_EXCEP_LOGLEVEL {
        ZORIMG_EXCEP_LOGLEVEL_MESSAGE = 1,
        ZORIMG_EXCEP_LOGLEVEL_FILE = 2,
        ZORIMG_EXCEP_LOGLEVEL_FILE_AND_LINE = 3
    };
    enum {
        MESSAGE_COUNT = 66,  // 65 messages and the end entry
        MESSAGE_SIZE = 256,  // one formatted message
        REPORT_SIZE = 1024   // the report of getExceptionMessage
    };

    // The trailing arguments (texts and numbers) fill the placeholders of
    // the message, in order.
    template <class... Args>
    zorImgException(const char* sourceFile, int line, int messageId, ZORIMG_SEVERITY severity, bool log,
                    Args... args)
    {
        build(sourceFile, line, ZORIMG_EXCP_ERROR, messageId, severity, log ? 1 : 0, args...);
    }
    template <class... Args>
    zorImgException(const char* sourceFile, int line, ZORIMG_EXCP_TYPE type, int messageId,
                    ZORIMG_SEVERITY severity, bool log, Args... args)
    {
        build(sourceFile, line, type, messageId, severity, log ? 1 : 0, args...);
    }
    ~zorImgException();
    zorImgException(const zorImgException&) = delete;
    zorImgException& operator=(const zorImgException&) = delete;

    // The format text of the id; an id outside the table gives entry 2.
    static const char* getMessage(int messageId);

    // The report, built once at the exception log level of that moment:
    // 1 the message, 2 with the file, 3 with the file and line, else empty.
    const char* getExceptionMessage();

    ZORIMG_SEVERITY getSeverity() const { return Severity; }
    ZORIMG_EXCP_TYPE getExceptionType() const { return ExceptionType; }
    int getLineOfException() const { return Line; }
    int getErrorCode() const { return ErrorCode; }
    const char* getFileOfException() const;
    const char* getFunctionOfException() const;
    const char* getExcMsg() const;

    void setSeverity(ZORIMG_SEVERITY severity) { Severity = severity; }
    void setExceptionType(ZORIMG_EXCP_TYPE type) { ExceptionType = type; }
    void setLineOfException(int line) { Line = line; }
    void setErrorCode(int code) { ErrorCode = code; }
    // Keeps only the last component of the path; null clears it.
    void setFileOfException(const char* path);
    void setFunctionOfException(const char* text);
    void setExcMsg(const char* text);
    void appendExceptionMessage(const char* text);

    static ZORIMG_EXCEP_LOGLEVEL getLogLevel() { return ellLogLevel; }
    static void setLogLevel(ZORIMG_EXCEP_LOGLEVEL level) { ellLogLevel = level; }

    static const char* const achImgLibErrorMsg[MESSAGE_COUNT];
    static ZORIMG_EXCEP_LOGLEVEL ellLogLevel;

private:
    // log is an int: the last argument before "..." must not be promoted.
    void build(const char* sourceFile, int line, ZORIMG_EXCP_TYPE type, int messageId, ZORIMG_SEVERITY severity,
               int log, ...);

    ZORIMG_SEVERITY Severity;
    ZORIMG_EXCP_TYPE ExceptionType;
    int Line;
    int ErrorCode;
    zorString* File;
    zorString* Function;
    zorString* Message;
    char Text[REPORT_SIZE];
};

#endif
