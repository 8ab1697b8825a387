// zor::Error: the AFP writer library's one error, thrown as a pointer. Its
// message is a row of the message table filled with the arguments.
#ifndef ZOR_ERROR_H
#define ZOR_ERROR_H

namespace zor {

class Throwable {
};

class Error : public Throwable {
public:
    enum Code { UNDEFINED = 0, WRITE_FAILED = 1, PTOCA_ADD_FAILED = 2 };

    // Formats the row of the code (row 0 for a code outside the table) with
    // the arguments, keeps it and logs it at error level. The source file
    // and line are not kept.
    Error(const char* file, int line, int code, ...);
    ~Error();
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    static const char* getMessage(int code);
    void setErrorMsg(const char* text);
    const char* getErrorMsg() const { return message; }
    int getErrorCode() const { return code; }

private:
    int code;
    char* message = nullptr;
};

} // namespace zor

#endif
