// The response writers: the CGI header lines, then an HTML page or a JSON
// object made from the response's properties, or the response's document.
#ifndef SVR_RESPONSEWRITER_H
#define SVR_RESPONSEWRITER_H

#include <ostream>

namespace cgicc {
class FCgiIO;
}
class Request;
class Response;

// Holds the output stream and the header and footer hooks. By default the hooks write nothing and
// return 0, so a subclass overrides them only where its transport needs such lines.
class ResponseWriter {
public:
    ResponseWriter() = default;
    virtual ~ResponseWriter() = default;
    ResponseWriter(const ResponseWriter&) = delete;
    ResponseWriter& operator=(const ResponseWriter&) = delete;

    // 0 or more written; -1 null response, -2 no stream, else the body's result.
    virtual int write(Request* request, Response* response) = 0;
    // A negative result makes the body methods stop before they write anything. forDocument asks
    // for the header of the response's document instead of that of a text.
    virtual int writeHeader(Request* request, Response* response, bool forDocument);
    virtual int writeFooter(Request* request, Response* response, bool forDocument);

    // The stream is borrowed: the writer does not delete it, so it must live until the last write
    // is done.
    void setResponseStream(std::ostream* stream) { responseStream = stream; }
    std::ostream* getResponseStream() const { return responseStream; }
    // Milliseconds since the request's start, -1 for no request.
    long evalRequestTime(Request* request);

protected:
    std::ostream* responseStream = nullptr;
};

// write() chooses between the two virtual body methods, so a subclass can replace one and keep the
// other.
class HTMLResponseWriter : public ResponseWriter {
public:
    int write(Request* request, Response* response) override;
    virtual int writeText(Request* request, Response* response);
    virtual int writeBinary(Request* request, Response* response);
};

class JSONResponseWriter : public ResponseWriter {
public:
    int write(Request* request, Response* response) override;
    virtual int writeText(Request* request, Response* response);
    virtual int writeBinary(Request* request, Response* response);
};

// Inherits the page made by writeText and changes only how the header and a document are sent.
class FCGIHTMLResponseWriter : public HTMLResponseWriter {
public:
    void setFCgiIO(cgicc::FCgiIO* io);
    cgicc::FCgiIO* getFCgiIO() const { return fcgiIO; }
    int writeHeader(Request* request, Response* response, bool forDocument) override;
    int writeFooter(Request* request, Response* response, bool forDocument) override;
    int writeBinary(Request* request, Response* response) override;

private:
    // Null until setFCgiIO, then the same object as responseStream; not deleted here.
    cgicc::FCgiIO* fcgiIO = nullptr;
};

class FCGIJSONResponseWriter : public JSONResponseWriter {
public:
    void setFCgiIO(cgicc::FCgiIO* io);
    cgicc::FCgiIO* getFCgiIO() const { return fcgiIO; }
    int writeHeader(Request* request, Response* response, bool forDocument) override;
    int writeFooter(Request* request, Response* response, bool forDocument) override;
    int writeBinary(Request* request, Response* response) override;

private:
    cgicc::FCgiIO* fcgiIO = nullptr;
};

#endif
