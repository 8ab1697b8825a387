/*
 * Sends a response to a stream as an HTML page, a JSON text or the raw bytes of its document.
 * write() checks for a null response and a null stream, then picks writeBinary when the response's
 * buffer holds data and writeText otherwise. Both call the virtual writeHeader first, and a
 * negative result from it ends the answer before the body. The plain writers inherit a header that
 * writes nothing, while the FCGI ones override it to write the CGI lines and send documents
 * through their FCgiIO. The steps shared by the two formats are helpers in the unnamed namespace.
 */
#include "ResponseWriter.h"

#include "FCgiIO.h"
#include "JSONBuilder.h"
#include "Request.h"
#include "Response.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorUtils.h"

#include <cctype>


#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/timeb.h>
#include <vector>

#define WRT_DEBUG(expr) SVR_DEBUG("writer", expr)

namespace {
// A 16 by 16 two-colour PNG: the page's icon.
const char* const iconLink =
    "<link rel=\"shortcut icon\" href=\"data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQAQMAAAAlPW0iAAAABlBMVEX///8fTnkFm5wgAAAAHElEQVR4AWP4/5+hgRGEJnCCUIcgCEFEMMn//wEZCAtr1Eyp0QAAAABJRU5ErkJggg==\">";

// A null request gives 0. That value must stay apart from the types compared here, as
// documentDisposition dereferences the request once its type is TRANSFORM.
int requestType(Request* request) { return request != nullptr ? request->getType() : 0; }

// Client text goes into the page: <, >, & and " become entities, and bytes
// that are no UTF-8 stand as U+FFFD. A stored text value keeps its own
// enclosing quotes.
std::string htmlEscaped(const char* raw)
{
    std::string out;
    if (raw == nullptr)
        return out;
    // The checked copy is kept in a local because text points into it until the end of the
    // function.
    const std::string valid = svrValidUTF8(raw);
    const char* text = valid.c_str();
    size_t n = valid.size();
    // Only a pair counts as enclosing quotes: "a"b" keeps its outer two and just the middle one
    // becomes an entity. A lone quote has length 1, fails n >= 2 and is escaped like any other
    // character.
    bool quoted = n >= 2 && text[0] == '"' && text[n - 1] == '"';
    size_t from = quoted ? 1 : 0;
    size_t to = quoted ? n - 1 : n;
    if (quoted)
        out += '"';
    for (size_t i = from; i < to; ++i) {
        switch (text[i]) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += text[i];
        }
    }
    if (quoted)
        out += '"';
    return out;
}

// The time is stored as a property of the response, so it has to be added before the property
// lists are turned into text; both writeText methods therefore call this first. It covers the time
// up to this call, not the writing that follows.
void addResponseTime(ResponseWriter& writer, Request* request, Response* response)
{
    int type = requestType(request);
    if (type == Request::TRANSFORM || type == Request::GET_STATUS) {
        char text[32];
        snprintf(text, sizeof(text), "%ld", writer.evalRequestTime(request));
        response->addProperty("ResponseTime", text);
    }
}

// A file name as the Content-Disposition carries it: as it stands when made
// of [A-Za-z0-9._-] only, otherwise quoted with " and \ escaped and control
// bytes dropped, so no client-sent name can end the header line.
std::string dispositionFileName(const std::string& name)
{
    // An empty name is not plain and comes out as a pair of quotes. The loops use unsigned char
    // because isalnum is undefined for the negative values that bytes from 0x80 up have where char
    // is signed.
    bool plain = !name.empty();
    for (unsigned char c : name)
        plain = plain && (isalnum(c) || c == '.' || c == '_' || c == '-');
    if (plain)
        return name;
    std::string quoted = "\"";
    for (unsigned char c : name) {
        // CR and LF fall under 0x20, so the name a, CR, LF, b comes out as "ab". Bytes from 0x80
        // up are kept.
        if (c < 0x20 || c == 0x7f)
            continue;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += static_cast<char>(c);
    }
    return quoted + "\"";
}

// The Content-Disposition of a transform's document (and its MIME type):
// named after the upload's file name or the first input URL, with the output
// format as extension; empty without a name.
std::string documentDisposition(Request* request, Response* response, std::string& mimeType)
{
    mimeType.clear();
    // The cast holds only for a TRANSFORM request; writeFCGIHeader calls this for no other type.
    TransformRequest* transform = static_cast<TransformRequest*>(request);
    const char* source = nullptr;
    svrBuffer* input = transform->getInputBuffer();
    // A buffer with data wins over the input URLs even when it has no file name; the name then
    // stays empty.
    if (input != nullptr && input->data != nullptr && input->length != 0)
        source = input->fileName;
    else
        source = transform->getInputURLs();
    std::string base;
    if (source != nullptr) {
        std::string text(source);
        // Leading commas are skipped and the first entry is taken: in ",a.html,b.html" from is 1
        // and the next comma is at 7, so base gets the 6 characters "a.html". Without a further
        // comma, npos minus from still exceeds what is left, and substr takes the rest.
        size_t from = text.find_first_not_of(',');
        if (from != std::string::npos)
            base = text.substr(from, text.find(',', from) - from);
    }
    if (base.empty())
        return std::string();
    const char* format = response->getProperty("OutputFormat");
    if (format == nullptr)
        return "inline; filename=" + dispositionFileName(base);
    const char* mime = zorUtils::getMimeType(format);
    mimeType = mime != nullptr ? mime : "";
    // The format is added after the old extension, so a.html converted to pdf is offered as
    // a.html.pdf. It is joined before the call so that it goes through the same quoting as the
    // name.
    return "inline; filename=" + dispositionFileName(base + "." + format);
}

// The CGI header of an answer; -3 when a document is asked of a request
// kind that has none.
int writeFCGIHeader(std::ostream* out, const char* kind, const char* contentType, Request* request,
                    Response* response, bool forDocument)
{
    WRT_DEBUG("Writing FCGI " << kind << " response header");
    int type = requestType(request);
    // A usage request gets the text header even when a document is asked for. Past the next check
    // a document header can only belong to a TRANSFORM request, which the cast in
    // documentDisposition needs.
    bool textHeader = !forDocument || type == Request::USAGE;
    if (!textHeader && type != Request::TRANSFORM)
        return -3;
    // A wrong method has a reason phrase clients know (405 Method Not
    // Allowed); the others keep the service's own words.
    const char* reason = response->getStatus() == Response::STATUS_SUCCESS ? "OK" : "ERROR";
    // Tested after the status, so 405 replaces both OK and ERROR.
    if (response->getReturnCode() == 405)
        reason = "Method Not Allowed";
    // HTTP dates are given in GMT, hence gmtime_r and not local time.
    char date[128];
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    strftime(date, sizeof(date), "%a, %d %b %Y %H:%M:%S GMT", &utc);

    // The lines are collected first so that the same text goes to the stream and then to the debug
    // log. The empty line written after them ends the CGI header, so the body has to follow
    // directly.
    std::vector<std::string> lines;
    lines.push_back(std::string("Status: ") + std::to_string(response->getReturnCode()) + " " + reason);
    lines.push_back(std::string("Date: ") + date);
    lines.push_back(std::string("Server: ") + SVR_SERVER_TEXT);
    if (*response->getAllow() != '\0')
        lines.push_back(std::string("Allow: ") + response->getAllow());
    if (textHeader) {
        lines.push_back(std::string("Content-Type: ") + contentType);
    } else {
        std::string mimeType;
        std::string disposition = documentDisposition(request, response, mimeType);
        lines.push_back("Content-Type: " + mimeType);
        // Whoever asks for a document header must have checked the buffer before, as writeAnswer
        // does with hasDocument.
        lines.push_back("Content-Length: " + std::to_string(response->getBuffer()->length));
        lines.push_back("Content-Disposition: " + disposition);
        lines.push_back("Content-Transfer-Encoding: binary");
        lines.push_back("Connection: close");
    }
    for (const std::string& line : lines)
        *out << line << '\n';
    *out << '\n';
    WRT_DEBUG("Response Header Properties");
    for (const std::string& line : lines)
        WRT_DEBUG(line);
    WRT_DEBUG("Writing FCGI " << kind << " response header done");
    return 0;
}

// The header goes to the writer's responseStream and the bytes to io, so both have to be the same
// stream; setFCgiIO sees to that.
int writeDocument(ResponseWriter& writer, cgicc::FCgiIO* io, const char* kind, Request* request,
                  Response* response)
{
    WRT_DEBUG("Writing Binary " << kind << " response");
    int rc = writer.writeHeader(request, response, true);
    if (rc < 0)
        return rc;
    if (io == nullptr) {
        SVR_ERROR("writer", "Invalid response stream to write output buffer");
        return -1;
    }
    svrBuffer* buffer = response->getBuffer();
    if (!io->writeBytes(buffer->data, buffer->length))
        return -1;
    WRT_DEBUG("Writing Binary " << kind << " response done, rc=0");
    return 0;
}

// A null buffer, null data and zero length all count as no document, so an empty result is
// answered as text.
bool hasDocument(Response* response)
{
    svrBuffer* buffer = response->getBuffer();
    return buffer != nullptr && buffer->data != nullptr && buffer->length != 0;
}

// The whole answer: the document when the response holds one, else the text.
template <class Writer>
int writeAnswer(Writer& writer, std::ostream* stream, const char* kind, Request* request, Response* response)
{
    // Writer is a template parameter because writeText and writeBinary are declared separately in
    // the HTML and JSON writers, not in their common base. The calls stay virtual, so an FCGI
    // writer's own writeBinary is reached from here.
    WRT_DEBUG("Writing " << kind << " response");
    if (response == nullptr) {
        SVR_INFO("writer", "NULL response to write " << kind << " response");
        return -1;
    }
    if (stream == nullptr) {
        SVR_INFO("writer", "NULL response stream to write " << kind << " response");
        return -2;
    }
    int rc = hasDocument(response) ? writer.writeBinary(request, response) : writer.writeText(request, response);
    WRT_DEBUG("Writing " << kind << " response done");
    return rc;
}

// A document answer written to the plain output stream.
template <class Writer>
int writeStreamDocument(Writer& writer, std::ostream* stream, const char* kind, Request* request, Response* response)
{
    WRT_DEBUG("Writing Binary " << kind << " response");
    // With the inherited writeHeader, which writes nothing and returns 0, the stream receives just
    // the document's bytes.
    int rc = writer.writeHeader(request, response, true);
    if (rc < 0)
        return rc;
    svrBuffer* buffer = response->getBuffer();
    stream->write(reinterpret_cast<const char*>(buffer->data), static_cast<std::streamsize>(buffer->length));
    WRT_DEBUG("Writing Binary " << kind << " response done, rc=0");
    return 0;
}
} // namespace

// ---- ResponseWriter ----

int ResponseWriter::writeHeader(Request*, Response*, bool) { return 0; }

int ResponseWriter::writeFooter(Request*, Response*, bool) { return 0; }

long ResponseWriter::evalRequestTime(Request* request)
{
    WRT_DEBUG("Evaluating request time");
    if (request == nullptr)
        return -1;
    timeb now = svrNow();
    const timeb& start = request->getStartTime();
    // The millisecond difference may be negative and then borrows from the seconds: from 10 s 900
    // ms to 12 s 100 ms gives 2 * 1000 + (100 - 900) = 1200.
    long elapsed = static_cast<long>(now.time - start.time) * 1000 + (now.millitm - start.millitm);
    WRT_DEBUG("Evaluating request time done, time elapsed: " << elapsed);
    return elapsed;
}

// ---- HTML ----

int HTMLResponseWriter::write(Request* request, Response* response)
{
    return writeAnswer(*this, responseStream, "HTML", request, response);
}

int HTMLResponseWriter::writeText(Request* request, Response* response)
{
    WRT_DEBUG("Writing TEXT HTML response");
    addResponseTime(*this, request, response);
    int rc = writeHeader(request, response, false);
    if (rc < 0)
        return rc;
    std::vector<std::string> lines = {
        "<html>",
        "<head>",
        std::string("<title>") + SVR_APPLICATION_NAME + "</title>",
        iconLink,
        "</head>",
        "<body>",
        std::string("<h1>") + SVR_APPLICATION_NAME + "</h1>",
        "<pre>",
    };
    // Serves both lists. A null list adds no line, an entry without a name is skipped, and a null
    // value shows as empty text because htmlEscaped returns an empty string for it.
    auto addList = [&lines](svrPropertyList* list) {
        for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
            const svrProperty& p = list->at(i);
            if (p.name != nullptr)
                lines.push_back(htmlEscaped(p.name) + ": " + htmlEscaped(p.value));
        }
    };
    addList(response->getProperties());
    lines.push_back("</pre>");
    // The heading depends on the list being there, not on its size: an empty list still gets its
    // heading and an empty block.
    if (response->getStatProperties() != nullptr) {
        lines.push_back("<h2>Statistics</h2>");
        lines.push_back("<pre>");
        addList(response->getStatProperties());
        lines.push_back("</pre>");
    }
    lines.push_back("</body>");
    lines.push_back("</html>");
    for (const std::string& line : lines) {
        *responseStream << line << '\n';
        WRT_DEBUG(line);
    }
    responseStream->flush();
    WRT_DEBUG("Writing TEXT HTML response done, rc=0");
    return 0;
}

int HTMLResponseWriter::writeBinary(Request* request, Response* response)
{
    return writeStreamDocument(*this, responseStream, "HTML", request, response);
}

// ---- JSON ----

int JSONResponseWriter::write(Request* request, Response* response)
{
    return writeAnswer(*this, responseStream, "JSON", request, response);
}

int JSONResponseWriter::writeText(Request* request, Response* response)
{
    WRT_DEBUG("Writing TEXT JSON response");
    addResponseTime(*this, request, response);
    int rc = writeHeader(request, response, false);
    if (rc < 0)
        return rc;
    JSONBuilder builder;
    char* text = builder.build(response);
    if (text == nullptr) {
        SVR_ERROR("writer", "Unable to build JSON object from response for request "
                                << (request != nullptr ? request->getRequestNumber() : 0));
        responseStream->flush();
        return -3;
    }
    *responseStream << text << '\n';
    responseStream->flush();
    WRT_DEBUG(text);
    WRT_DEBUG("Writing TEXT JSON response done, rc=0");
    // The array belongs to this method once build returns it; the debug line above still reads it,
    // so it is released last.
    delete[] text;
    return 0;
}

int JSONResponseWriter::writeBinary(Request* request, Response* response)
{
    return writeStreamDocument(*this, responseStream, "JSON", request, response);
}

// ---- FastCGI ----

void FCGIHTMLResponseWriter::setFCgiIO(cgicc::FCgiIO* io)
{
    // One object is kept under two types: text goes out through the ostream pointer, document
    // bytes through fcgiIO. Calling setResponseStream alone would leave fcgiIO null, and
    // writeBinary would return -1.
    fcgiIO = io;
    responseStream = io;
}

int FCGIHTMLResponseWriter::writeHeader(Request* request, Response* response, bool forDocument)
{
    return writeFCGIHeader(responseStream, "HTML", "text/html", request, response, forDocument);
}

int FCGIHTMLResponseWriter::writeFooter(Request*, Response*, bool)
{
    WRT_DEBUG("Writing FCGI HTML response footer");
    WRT_DEBUG("Writing FCGI HTML response footer done");
    return 0;
}

int FCGIHTMLResponseWriter::writeBinary(Request* request, Response* response)
{
    // Replaces the inherited stream version so that the bytes go through writeBytes, whose result
    // turns a failed write into -1.
    return writeDocument(*this, fcgiIO, "HTML", request, response);
}

void FCGIJSONResponseWriter::setFCgiIO(cgicc::FCgiIO* io)
{
    // Both pointers are set together for the same reason as in the HTML writer: writeText uses
    // one, writeBinary the other.
    fcgiIO = io;
    responseStream = io;
}

int FCGIJSONResponseWriter::writeHeader(Request* request, Response* response, bool forDocument)
{
    // Only the content type and the word used in the log differ from the HTML header.
    return writeFCGIHeader(responseStream, "JSON", "application/json", request, response, forDocument);
}

int FCGIJSONResponseWriter::writeFooter(Request*, Response*, bool)
{
    WRT_DEBUG("Writing FCGI JSON response footer");
    WRT_DEBUG("Writing FCGI JSON response footer done");
    return 0;
}

int FCGIJSONResponseWriter::writeBinary(Request* request, Response* response)
{
    return writeDocument(*this, fcgiIO, "JSON", request, response);
}
