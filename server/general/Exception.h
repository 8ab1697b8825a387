// The web service's numbered exception. Made with new, thrown as a pointer
// and deleted by whoever catches it; its message is the row of the server
// message table selected by the code, filled with the printf arguments.
#ifndef SVR_EXCEPTION_H
#define SVR_EXCEPTION_H

class Exception {
public:
    enum ErrorCode {
        E_RESERVED = 0,
        E_UNKNOWN = 1,
        E_INVALID_PARAMETER = 2,
        E_INVALID_REQUEST = 3,
        E_MISSING_MESSAGE = 4,
        E_VMR_MODULE = 100,
        E_H2X_MODULE = 101,
        E_LAST = 102
    };

    // file and line of the raising place; with logFlag the message goes to
    // the root logger at error level as it is made.
    Exception(const char* file, int line, int code, int logFlag, ...);
    ~Exception();
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;

    const char* getFile() const { return file; }
    void setFile(const char* value);
    int getLine() const { return line; }
    void setLine(int value) { line = value; }
    int getErrorCode() const { return errorCode; }
    void setErrorCode(int value) { errorCode = value; }
    bool getLogFlag() const { return logFlag; }
    void setLogFlag(bool value) { logFlag = value; }
    const char* getMessage() const { return message; }

    // The printf format of a row of the message table (0 to 102), null outside.
    static const char* rowFormat(int code);

private:
    char* file = nullptr;
    int line = 0;
    int errorCode = 0;
    bool logFlag = false;
    char* message = nullptr;
};

#endif
