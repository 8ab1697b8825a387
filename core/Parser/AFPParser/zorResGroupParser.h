// zorResGroupParser: reads a resource group (BRG..ERG): the inline group of
// a print file, a group met in mixed-mode data, or a resource file of the
// run. Every resource of the group is read by its kind's parser at spool
// level and registered in the resource pool, where it shadows a library
// resource of the same name; overlays, page segments, form and page
// definitions and fonts are copied into a private cache folder of the run
// while they are read.
#ifndef ZORRESGROUPPARSER_H
#define ZORRESGROUPPARSER_H

#include <string>

#include "zorAFPParser.h"

class zorIOStream;
class zorLogicalLocation;
class zorStream;
class zorRes;

class zorResGroupParser : public zorAFPParser {
public:
    // MO:DCA resource object types.
    enum resObjectType {
        RES_OBJ_NONE = 0,
        RES_OBJ_GOCA = 3,
        RES_OBJ_BARCODE = 5,
        RES_OBJ_IOCA = 6,
        RES_OBJ_FONT_CHARSET = 64,
        RES_OBJ_CODEPAGE = 65,
        RES_OBJ_CODEDFONT = 66,
        RES_OBJ_OBJECT_CONTAINER = 146,
        RES_OBJ_PAGE_SEGMENT = 251,
        RES_OBJ_OVERLAY = 252,
        RES_OBJ_PAGEDEF = 253,
        RES_OBJ_FORMDEF = 254
    };

    zorResGroupParser();
    // Removes the run's cache folder unless resource logging asks to keep it.
    ~zorResGroupParser() override;

    int getType() override { return 6; }
    void* open() override { return nullptr; }

    // Reads the group that begins with brg (already read) from the shared
    // stream to its ERG; nothing for a null field.
    void parse(zorStructuredField* brg);
    void parse(zorStructuredField* brg, zorIOStream* stream);
    // A resource file, a logical location's file or a caller's stream: the
    // first field is taken as the group's begin field.
    void parse(const char* fileName);
    void parse(zorLogicalLocation* location, const char* fileName);
    void parse(zorStream* stream);

    // The MO:DCA object type of the resource being read, from the Resource
    // Object Type triplet of its Begin Resource.
    void setResObjectType(unsigned char type) { resObjectType = type; }
    unsigned char getResObjectType() const { return resObjectType; }
    // On while a font character set, code page or coded font is read.
    void setFoca(bool on) { foca = on; }
    bool isFoca() const { return foca; }

    // The run's cache folder, or null.
    const char* getResCachePath() const { return cachePath.empty() ? nullptr : cachePath.c_str(); }
    void setResCachePath(const char* path) { cachePath = path != nullptr ? path : ""; }
    zorIOStream* getResDumper() const { return dumper; }
    void setResDumper(zorIOStream* d);
    // The cache file name of a resource name: letters, digits and "@#$-_"
    // are kept, every other byte becomes '%' and two hexadecimal digits, so
    // no name leaves the folder and different names stay apart.
    static std::string cacheFileName(const char* resourceName);

    void initialize();
    void beginResourceGroup();
    void endResourceGroup();
    void beginResource();
    void endResource();
    void parseResource();
    void parseResource(unsigned int type);
    void chkAndCreateResDumper();
    int openTempResFile();
    // Opens the cache file of the current resource for a kind: 0, -1
    // without dumper, -2 without shared stream, -3 when the file cannot be
    // made, -4 for a kind without cache file.
    int openTempResFile(unsigned int type);
    int closeTempResFile();

private:
    void parseOpened(zorIOStream& stream);
    void trace(const char* edge, const char* routine);
    void fillSFIName(zorStructuredField* field);
    // Registers a resource read from the group.
    void registerResource(zorRes* res, bool adjustName, bool withPhysicalName);
    void parseNamedResource(unsigned int type);
    void parseAndWarnIgnoredResources(unsigned short endId);
    void readUnsupported(unsigned int expectedBegin);
    // An inline graphics object, read into a pooled GOCA resource.
    void readGraphicsResource();
    // The begin field id of the resource object at hand (read when the
    // group wraps it); 0 when none follows.
    unsigned int resourceBegin(unsigned int expectedBegin);
    // An IOCA image resource, pooled as an object container.
    void parseIocaResource();
    void listResources();

    unsigned char resObjectType;
    char resourceName[9];
    // The Begin Resource's full name, when it carries one.
    std::string resourceFullName;
    bool foca;
    zorIOStream* dumper; // owned
    std::string cachePath;
};

#endif
