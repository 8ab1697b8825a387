#ifndef ZOREXCEPTION_H
#define ZOREXCEPTION_H

// zorException: the library's one exception type for its own errors,
// warnings and information messages. Raising is reporting: the constructor
// formats the message from its numbered table row and the raise site's printf
// arguments, prints it on the console stream and, when asked, writes it to the
// log, all before anything is thrown. Raise sites make it with new and throw
// the pointer; the catcher deletes it.
//
//   throw new zorException(__FILE__, __LINE__, zorException::SFI_NOT_5A,
//                          zorException::SEVERITY_ERROR, true, name, offset);

#include <cstddef>
#include <cstdio>

class zorString;

class zorException
{
public:
    // Which message table the code refers to. A negative code takes its text
    // from RZILErrorMsg whatever the type.
    enum Type : int
    {
        TYPE_ERROR = 0,    // achErrorMsg
        TYPE_WARNING = 1,  // achWarnMsg
        TYPE_INFO = 2      // achInfoMsg
    };

    // Stored only; raise sites pass 0 or 1.
    enum Severity : int
    {
        SEVERITY_ERROR = 0,
        SEVERITY_WARNING = 1
    };

    // Error codes by name; each value is the row of its text in achErrorMsg.
    enum ErrorCode
    {
        RESERVED = 0,
        UNKNOWN_ERROR = 1,
        UNKNOWN_EXCEPTION = 2,
        FILE_NOT_FOUND = 4,
        MISSING_END_PAGE_GROUP = 5,
        MISSING_END_DOCUMENT = 6,
        ILLEGAL_RESERVED_VALUE = 7,
        NULL_AFP_FONT = 8,
        MISSING_MANDATORY_TRIPLET = 9,
        NO_VALID_SPOOL_BEGIN = 10,
        MISSING_CHAR_METRICS = 11,
        NOT_BUILT_FOR = 12,
        GENERIC_ERROR = 13,
        MISSING_END_PAGE = 14,
        MISSING_END_OVERLAY = 15,
        UNSUPPORTED_IMAGE_MASK = 16,
        MESSAGE_MISSING = 17,
        UNSUPPORTED_IMAGE_COMPRESSION = 18,
        UNSUPPORTED_BITS_PER_PIXEL = 19,
        NO_SUBSTITUTE_FONT = 20,
        JAVA_STREAM_EXCEPTION = 21,
        INLINE_IMAGE_LIMIT = 22,
        INPUT_FILE_NOT_FOUND = 23,
        INVALID_OUTPUT_FORMAT = 24,
        NO_DISPLAY_DC = 25,
        NO_MEMORY_DC = 26,
        NO_BITMAP_MEMORY = 27,
        PAGE_BITMAP_FAILED = 28,
        OUTLINE_FONT_INSTALL_FAILED = 29,
        BAD_TIFF_HEADER = 30,
        EXTERNAL_FONT_INSTALL_FAILED = 31,
        NOT_A_TIFF_FILE = 32,
        UNKNOWN_IMAGE_COMPRESSION = 33,
        COLOR_IMAGE_NOT_SUPPORTED = 34,
        NULL_JAVA_STREAM = 35,
        NULL_JAVA_METHOD = 36,
        NO_RANDOM_ACCESS = 37,
        FONT_BITMAP_FAILED = 38,
        FONT_CONVERSION_UNSUPPORTED = 39,
        FONT_CONVERSION_FAILED = 40,
        SF_TRUNCATED = 41,        // structured fields and triplets (zorIOStream)
        SF_INVALID_HEADER = 42,
        DATA_OVERRUN = 43,
        PREVIEW_FAILED = 44,
        EMPTY_IMAGE_BUFFER = 45,
        UNKNOWN_INPUT_FORMAT = 46,
        INPUT_FORMAT_MISMATCH = 47,
        INVALID_PARAMETER = 48,
        CRYPT_LIBRARY_ERROR = 49,
        OPTION_NOT_ALLOWED = 50,
        REPEATED_TRIPLETS_ERROR = 52,
        NULL_MAP_CODED_FONT = 53,
        ILLEGAL_MCF_RESOURCE_TYPE = 54,
        ILLEGAL_MCF_LOCAL_ID = 55,
        ILLEGAL_PAGE_OVERLAY_TYPE = 56,
        NO_PDF_DOC_HANDLE = 57,
        RESOURCE_NOT_FOUND = 58,
        NULL_DATA_BUFFER = 59,
        INPUT_STREAM_OPEN_FAILED = 61,
        NULL_SFI_DATA = 63,
        INVALID_FONT_HEIGHT = 65,
        INVALID_INTERCHANGE_SET = 67,
        FILE_READ_ERROR = 68,
        FILE_WRITE_ERROR = 69,
        FILE_SEEK_ERROR = 70,
        EMPTY_FILE = 72,
        STREAM_READ_ERROR = 73,
        SFI_NOT_5A = 74,
        STREAM_WRITE_ERROR = 75,
        NO_VALID_SFI = 76,
        INVALID_TRIPLET = 77,
        FONT_LOAD_FAILED = 78,
        PIXMAP_FAILED = 79,
        IMAGE_STRETCH_ERROR = 80,
        INTERMEDIATE_FILE_NO_MEMORY = 81,
        INTERMEDIATE_FILE_WRITE_ERROR = 82,
        REQUIRED_RESOURCE_NOT_FOUND = 84,
        X_WINDOW_ERROR = 85,
        PDF_LIBRARY_ERROR = 86,
        LIBTIFF_ERROR = 87,
        SCRIPTING_ERROR = 88,
        IMAGE_LIBRARY_ERROR = 90,
        NULL_IOCA_OUTPUT = 91,
        UNSUPPORTED_CONTAINER_IMAGE = 92,
        NULL_CHARSET_FONT = 94,
        MISSING_CODE_POINTS = 95,
        TYPE3_FONT_FAILED = 96,
        NULL_TYPE3_BITMAPS = 97,
        FILE_OPEN_FAILED = 98,
        INVALID_AFP_FILE = 99,
        MEMORY_ALLOCATION_ERROR = 100,
        INVALID_INI_PATH = 101,
        STATISTICS_FILE_OPEN_FAILED = 102,
        INVALID_OUTPUT_PATH = 103,
        INI_FILE_NOT_FOUND = 104,
        INI_SECTION_NOT_FOUND = 105,
        NULL_TYPE3_ENCODING = 106,
        INVALID_SPOOL_FILE_TYPE = 107,
        MISSING_INPUT_FILE = 108,
        INVALID_PATH = 109,
        PHRASE_MISSING_VALUE = 110,
        PHRASE_INVALID_PARAMETER = 111,
        MAPPING_INVALID_VALUE = 112,
        MAPPING_DUPLICATE_VALUE = 113,
        FONT_SET_ERROR = 114,
        INVALID_RECORD_FORMAT = 116,
        NEGATIVE_BYTE_COUNT = 117,
        NULL_OUTPUT_FONT = 118,
        INVALID_PFM_FILE = 119,
        TRUETYPE_PARSE_ERROR = 120,
        INVALID_GCSGID = 121,
        INVALID_GCSGID_ENTRY = 122,
        MISSING_PAGE_DESCRIPTIONS = 126,
        RULE_INVALID_LINE = 127,
        RULE_INVALID_COLUMN = 128,
        RULE_INVALID_DOC_ID = 129,
        MISSING_RULES = 130,
        FORMSOURCE_MISSING_FIELD_ID = 131,
        FORMSOURCE_INVALID_LINE = 132,
        FORMSOURCE_INVALID_COLUMN = 133,
        FORMSOURCE_INVALID_LENGTH = 134,
        SECTION_INVALID_VALUE = 135,
        FORMTYPE_MISSING_FORM_NAME = 136,
        FORMTYPE_MISSING_IMAGE_NAME = 137,
        FORMTYPE_INVALID_XOFFSET = 138,
        FORMTYPE_INVALID_YOFFSET = 139,
        FORMTYPE_INVALID_WIDTH = 140,
        FORMTYPE_INVALID_HEIGHT = 141,
        KEY_NOT_FOUND = 142,
        FORMDEF_MISSING_FIELD_ID = 143,
        FORMDEF_INVALID_XSTART = 144,
        FORMDEF_INVALID_YSTART = 145,
        FORMDEF_MISSING_FONT_ID = 146,
        INDEXFIELDS_MISSING_FIELD_ID = 147,
        INDEXFIELDS_INVALID_START = 148,
        INDEXFIELDS_INVALID_LENGTH = 149,
        FONT_MISSING_NAME = 150,
        FONT_INVALID_SIZE = 151,
        PDFIMG_IMPORT_ERROR = 152,
        FONT_SET_RC_ERROR = 153,
        INDEX_FILE_OPEN_FAILED = 155,
        SPOOLFILETYPE_DEF_MISSING = 156,
        SPOOLFILETYPE_INDEXRECORD_MISSING = 157,
        NULL_FILE_POINTER = 158,
        UNSUPPORTED_CONVERSION = 167,
        OUTPUT_NAME_REPEATED = 173,
        OUTPUT_NAME_FAILED = 174,
        NEGATIVE_ALLOCATION = 188,
        GENERAL_ERROR = 189,
        INTERNET_CONNECTION_FAILED = 190,
        FTP_CONNECTION_FAILED = 191,
        FTP_OPEN_FAILED = 192,
        FTP_READ_FAILED = 193,
        NULL_FTP_CONNECTION = 198,
        NULL_INPUT_BUFFER = 200,
        AFP_LIBRARY_ERROR = 201,
        NULL_OUTPUT_FILE_NAME = 207,
        NULL_DOC_LIST = 208,
        NULL_FILE_LIST = 209,
        MQ_QUEUE_ERROR = 221,
        XPDF_ERROR = 231,
        TEXT_WIDTH_ERROR = 232,
        PDF_PAGE_LIMIT = 233,
        PDF_DOCUMENT_LIMIT = 234,
        CONVERSION_MEMORY_LIMIT = 235,
        ENDED_BY_SIGNAL = 236
    };

    // The printf arguments of the message row follow the named parameters.
    // They are taken as a parameter pack and handed to the bounded formatter
    // unchanged (the same promotions as a C variadic call), so no va_start
    // runs on a parameter that promotes (bool, enum).

    // Form 1: an error (type 0); always printed on the console.
    template <class... Args>
    zorException(const char* file, int line, int code, Severity severity, bool log, Args... args)
        : zorException(Init(), file, line, TYPE_ERROR, severity)
    {
        raise(code, log, true, args...);
    }
    // Form 2: a message of the given type; printed by the type rule.
    template <class... Args>
    zorException(const char* file, int line, Type type, int code, Severity severity, bool log,
                 Args... args)
        : zorException(Init(), file, line, type, severity)
    {
        raise(code, log, true, args...);
    }
    // Form 3: as form 2, printed only when console is true.
    template <class... Args>
    zorException(const char* file, int line, Type type, int code, bool log, bool console,
                 Severity severity, Args... args)
        : zorException(Init(), file, line, type, severity)
    {
        raise(code, log, console, args...);
    }
    ~zorException();

    zorException(const zorException&) = delete;
    zorException& operator=(const zorException&) = delete;

    // The text written to the console and the log (built on first request,
    // then kept).
    char* getExceptionMessage();
    // The table row for this exception's type; error row 17 for a code
    // beyond the table, the empty text for an unknown type.
    const char* getMessage(int code);
    const char* getRZILMessage(int code);
    void appendExceptionMessage(const char* text);

    Severity getSeverity() const { return severity; }
    void setSeverity(Severity s) { severity = s; }
    Type getExceptionType() const { return exceptionType; }
    void setExceptionType(Type t) { exceptionType = t; }
    int getLineOfException() const { return lineOfException; }
    void setLineOfException(int l) { lineOfException = l; }
    int getErrorCode() const { return errorCode; }
    void setErrorCode(int c) { errorCode = c; }
    char* getFileOfException() const;
    void setFileOfException(const char* path);
    char* getFunctionOfException() const;
    void setFunctionOfException(const char* name);
    char* getExcMsg() const;
    void setExcMsg(const char* text);
    // Prints the message of an error that QuietMode kept off the console
    // when it was raised (the run frame calls it when that error ends the
    // run); nothing for any other.
    void showHeldMessage();

private:
    enum
    {
        MESSAGE_BUFFER_SIZE = 2048 // a longer message is cut to 2047 bytes
    };
    struct Init
    {
    };
    zorException(Init, const char* file, int line, Type type, Severity severity);

    template <class... Args>
    void raise(int code, bool log, bool console, Args... args)
    {
        char buffer[MESSAGE_BUFFER_SIZE] = {0};
        const char* row = prepareMessage(code, buffer, sizeof(buffer));
        // The trailing 0 is never consumed by a row; it keeps the call
        // well-formed when the raise site passes no arguments.
        if (row != nullptr)
            std::snprintf(buffer, sizeof(buffer), row, args..., 0);
        report(code, buffer, log, console);
    }
    // The row to format with the raise site's arguments, or null when the
    // finished message (image-library row, or error 17 for a code without a
    // row) has been written to buffer.
    const char* prepareMessage(int code, char* buffer, size_t size);
    // Stores the message and code, prints and logs it.
    void report(int code, const char* message, bool log, bool console);

    Severity severity;
    Type exceptionType;
    int lineOfException;
    int errorCode;
    zorString* fileOfException;
    zorString* functionOfException;
    zorString* exceptionMessage;
    zorString* displayText;
    bool heldByQuietMode = false;
};

#endif
