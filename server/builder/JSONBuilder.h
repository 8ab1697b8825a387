// Writes the JSON text of a result: the properties in list order, then the
// statistics as a nested "Statistics" object. Values are written as stored;
// a value in double quotes is re-quoted with JSON escapes, an empty one is
// null. Separators lead the line ("  , ") rather than end the previous one.
#ifndef SVR_JSONBUILDER_H
#define SVR_JSONBUILDER_H

#include <sstream>
#include <string>

class Response;
class svrPropertyList;

// The pair of lists a status callback is built from.
struct svrResponseProperties {
    svrPropertyList* properties = nullptr;
    svrPropertyList* statProperties = nullptr;
    void setProperties(svrPropertyList* list) { properties = list; }
    void setStatProperties(svrPropertyList* list) { statProperties = list; }
};

class JSONBuilder {
public:
    // New texts (delete[]), null without a source or a properties list.
    char* build(Response* response);
    char* build(svrResponseProperties* pair);

    int beginJSON(std::stringstream& out);
    int endJSON(std::stringstream& out);
    int beginObject(std::stringstream& out, const char* name);
    int endObject(std::stringstream& out);
    int addProperty(std::stringstream& out, const char* name, const char* value);
    // The value without its own first and last characters (its quotes),
    // escaped and put in double quotes; untouched for values under two
    // characters.
    void escapeValue(const char* value, std::string& out);
    // A value written as it stands: a JSON number, true, false, null or an
    // array the service built.
    static bool isBareValue(const char* value);

private:
    char* build(svrPropertyList* properties, svrPropertyList* statProperties);
    void writeLine(std::stringstream& out, const std::string& line);

    int count = 0;
    bool inObject = false;
    bool separatorNeeded = false;
};

#endif
