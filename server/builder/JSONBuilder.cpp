/*
 * Writes a response's properties as one JSON object, a member per line, with the statistics as a
 * nested object. build resets the state and sends one stream through the begin, add and end
 * methods; their order matters because separatorNeeded, inObject and count carry the comma state
 * from one call to the next. A comma leads its line instead of ending the one before, so no member
 * needs to know whether another follows. Whether a value becomes null, a string or a bare literal
 * is decided from its characters alone.
 */
#include "JSONBuilder.h"

#include "Response.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"

#include <cctype>
#include <cstdio>
#include <cstring>

char* JSONBuilder::build(Response* response)
{
    if (response == nullptr)
        return nullptr;
    return build(response->getProperties(), response->getStatProperties());
}

char* JSONBuilder::build(svrResponseProperties* pair)
{
    if (pair == nullptr)
        return nullptr;
    return build(pair->properties, pair->statProperties);
}

char* JSONBuilder::build(svrPropertyList* properties, svrPropertyList* statProperties)
{
    if (properties == nullptr)
        return nullptr;
    // A builder may be used again: a separatorNeeded left over from the last build would put a
    // comma before the first member.
    count = 0;
    inObject = false;
    separatorNeeded = false;
    std::stringstream out(std::ios::in | std::ios::out);
    beginJSON(out);
    for (size_t i = 0; i < properties->size(); ++i)
        addProperty(out, properties->at(i).name, properties->at(i).value);
    if (statProperties != nullptr) {
        beginObject(out, "Statistics");
        for (size_t i = 0; i < statProperties->size(); ++i)
            addProperty(out, statProperties->at(i).name, statProperties->at(i).value);
        endObject(out);
    }
    endJSON(out);
    return zorString::extractString(out.str().c_str(), 0);
}

void JSONBuilder::writeLine(std::stringstream& out, const std::string& line)
{
    out << line << '\n';
    SVR_DEBUG("writer", line);
}

int JSONBuilder::beginJSON(std::stringstream& out)
{
    writeLine(out, "{");
    return 0;
}

int JSONBuilder::endJSON(std::stringstream& out)
{
    writeLine(out, "}");
    return 0;
}

int JSONBuilder::beginObject(std::stringstream& out, const char* name)
{
    if (name == nullptr || *name == '\0')
        return -1;
    writeLine(out, std::string(separatorNeeded ? "  , " : "    ") + "\"" + name + "\": {");
    ++count;
    inObject = true;
    // The first member inside the new braces takes no comma, whatever came before the object.
    separatorNeeded = false;
    return 0;
}

int JSONBuilder::endObject(std::stringstream& out)
{
    writeLine(out, "  }");
    inObject = false;
    // count includes the object itself, so a member that follows gets its comma even when the
    // object was empty.
    separatorNeeded = count > 0;
    return 0;
}

int JSONBuilder::addProperty(std::stringstream& out, const char* name, const char* value)
{
    if (name == nullptr || *name == '\0')
        return -1;
    // Names and values may carry what a client sent (a file name, a job
    // id, a format in an error text): bytes that are no UTF-8 would make the
    // answer no JSON, so they stand as U+FFFD.
    std::string line = std::string(separatorNeeded ? "  , " : "    ") + "\"" + svrValidUTF8(name) + "\":";
    size_t length = value != nullptr ? strlen(value) : 0;
    // The order of the tests decides the type. Null and empty text become null; a value stored
    // with its quotes, such as "12", stays a string; 12 without quotes goes out as a number; and
    // abc matches none of these and gains quotes.
    if (length == 0) {
        line += " null";
    } else if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
        std::string quoted;
        escapeValue(value, quoted);
        line += " " + quoted;
    } else if (isBareValue(value)) {
        line += " " + svrValidUTF8(value);
    } else {
        // A text stored without its quotes (a data type, a word) is still a
        // JSON string.
        std::string quoted;
        escapeValue(("\"" + std::string(value) + "\"").c_str(), quoted);
        line += " " + quoted;
    }
    writeLine(out, line);
    // Members of the nested object are left out, so count covers the top level alone.
    if (!inObject)
        ++count;
    separatorNeeded = true;
    return 0;
}

// Expects a text that is not empty, since length - 1 would wrap round; addProperty has dealt with
// the empty case before it calls this.
bool JSONBuilder::isBareValue(const char* value)
{
    if (strcmp(value, "true") == 0 || strcmp(value, "false") == 0 || strcmp(value, "null") == 0)
        return true;
    // A JSON array made by the service ("[ \"a\",\"b\" ]").
    size_t length = strlen(value);
    // Only the two brackets are looked at. What lies between them is not parsed or escaped, so it
    // has to be valid JSON already.
    if (value[0] == '[' && value[length - 1] == ']')
        return true;
    // A JSON number: -?digits(.digits)?([eE][+-]?digits)?
    const char* c = value;
    if (*c == '-')
        ++c;
    if (!isdigit(static_cast<unsigned char>(*c)))
        return false;
    while (isdigit(static_cast<unsigned char>(*c)))
        ++c;
    if (*c == '.') {
        ++c;
        if (!isdigit(static_cast<unsigned char>(*c)))
            return false;
        while (isdigit(static_cast<unsigned char>(*c)))
            ++c;
    }
    if (*c == 'e' || *c == 'E') {
        ++c;
        if (*c == '+' || *c == '-')
            ++c;
        if (!isdigit(static_cast<unsigned char>(*c)))
            return false;
        while (isdigit(static_cast<unsigned char>(*c)))
            ++c;
    }
    // The whole text must be used up: 1.5e3 reaches the end and stays bare, while 12pt stops at
    // the p and is written as a string.
    return *c == '\0';
}

// Expects a quote at each end and drops the first and last byte by position, without looking at
// them. Quotes further in are content: "a"b" comes out as "a\"b". With fewer than two bytes out is
// left as it was.
void JSONBuilder::escapeValue(const char* value, std::string& out)
{
    size_t n = value != nullptr ? strlen(value) : 0;
    if (n < 2)
        return;
    const std::string text = svrValidUTF8(std::string(value + 1, n - 2));
    out = "\"";
    // The bytes are taken as unsigned: as negative signed values, those of a multi-byte UTF-8
    // character would pass the test for control bytes below.
    for (unsigned char c : text) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                // Other control bytes are not allowed raw in a JSON string.
                char escaped[8];
                snprintf(escaped, sizeof(escaped), "\\u%04X", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += "\"";
}
