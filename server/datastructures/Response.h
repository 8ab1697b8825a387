// The result of one request: outcome, properties, statistics properties and,
// for a document answer, the document. Values are stored ready for JSON:
// texts carry their own double quotes, numbers and arrays are bare.
#ifndef SVR_RESPONSE_H
#define SVR_RESPONSE_H

#include <string>

class svrPropertyList;
struct svrBuffer;

class Response {
public:
    // How the document's bytes are released: delete[] (the service's own
    // arrays) or free() (the library's memory output).
    enum Release { RELEASE_DELETE = 0, RELEASE_FREE = 1 };
    enum Status { STATUS_UNSET = 0, STATUS_SUCCESS = 1, STATUS_ERROR = 2 };

    Response() = default;
    ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    int getStatus() const { return status; }
    void setStatus(int value) { status = value; }
    int getReturnCode() const { return returnCode; }
    void setReturnCode(int value) { returnCode = value; }
    // A request by a method the route does not take: answered 405 with the
    // methods it takes in the Allow header (RFC 9110 asks for one there).
    void refuseMethod(const char* allowed)
    {
        returnCode = 405;
        allow = allowed != nullptr ? allowed : "";
    }
    const char* getAllow() const { return allow.c_str(); }

    svrPropertyList* getProperties() const { return properties; }
    void setProperties(svrPropertyList* list);
    svrPropertyList* getStatProperties() const { return statProperties; }
    void setStatProperties(svrPropertyList* list);

    char* getProperty(const char* name) const;
    char* getStatProperty(const char* name) const;
    // -1 missing name or value, -2 no list or no entry, 0 added.
    int addProperty(const char* name, const char* value);
    int addStatProperty(const char* name, const char* value);

    svrBuffer* getBuffer() const { return buffer; }
    // Takes over data (released as release says); ignored for no data.
    void setBuffer(unsigned char* data, unsigned long length, const char* name, const char* fileName,
                   const char* dataType, Release release = RELEASE_DELETE);

private:
    int status = 0;
    int returnCode = 0;
    svrPropertyList* properties = nullptr;
    svrBuffer* buffer = nullptr;
    Release bufferRelease = RELEASE_DELETE;
    void releaseBuffer();
    svrPropertyList* statProperties = nullptr;
    std::string allow;
};

#endif
