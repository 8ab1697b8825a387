/*
 * Reads an AFP resource group field by field, from its begin field to ERG, and hands the resources
 * that the kind parsers return to the global resource pool. The group loop takes type and name
 * either from a BRS wrapper or, for a bare object, from its own begin field, and passes other
 * fields to unknownSFIId. The typed parseResource puts a cache file around the read for kinds that
 * have an extension, parseNamedResource picks the parser, and registerResource settles names and
 * flags before pooling. These steps share resourceName, currentField and the stream pointer
 * pmIOStream, so the name and the stream must be set before a resource is parsed.
 */
#include "zorResGroupParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "velmora.h"
#include "zorTripletParser.h"
#include "zorException.h"
#include "zorCharSetParser.h"
#include "zorCodePageParser.h"
#include "zorCodedFontParser.h"
#include "zorFormDefParser.h"
#include "zorPageDefParser.h"
#include "zorResPageDef.h"
#include "zorGlobalDSPool.h"
#include "zorGocaParser.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorIocaParser.h"
#include "zorLogStream.h"
#include "zorObjectContainerParser.h"
#include "zorOverlayParser.h"
#include "zorPSEGParser.h"
#include "zorRes.h"
#include "zorResObjectContainer.h"
#include "zorSFIBlock.h"
#include "zorUtils.h"
#include "zorSFIds.h"

namespace {
// Begin fields of resources that stand in a group without a wrapper.
struct ResourceKind {
    unsigned int begin;
    unsigned int type;
};
// BGR and BBC are not listed because the group loop tests for them first and leaves their begin
// field as the current one, while the kinds here have it read again.
const ResourceKind kKinds[] = {
    {0xA85F, 251}, // page segment
    {0xA887, 65},  // code page
    {0xA889, 64},  // font character set
    {0xA88A, 66},  // coded font
    {0xA892, 146}, // object container
    {0xA8CB, 253}, // page definition
    {0xA8CD, 254}, // form definition
    {0xA8DF, 252}, // overlay
    {0xA8FB, 6},   // IOCA image
};

// A null result also means that the kind is not cached: parseResource opens a cache file only when
// there is an extension. Types 146 and 6 from the table above get null, so object containers and
// IOCA images are read without one.
const char* cacheExtension(unsigned int type)
{
    switch (type) {
    case 64: return ".chs";
    case 65: return ".cdp";
    case 66: return ".cdf";
    case 251: return ".psg";
    case 252: return ".oly";
    case 253: return ".pde";
    case 254: return ".fde";
    default: return nullptr;
    }
}

zorIni* resourceSettings()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}
} // namespace

zorResGroupParser::zorResGroupParser() : resObjectType(0), resourceName{}, foca(false), dumper(nullptr) {}

zorResGroupParser::~zorResGroupParser()
{
    // The stream keeps a plain pointer to the dumper, so it is taken back before the delete;
    // otherwise the stream would go on holding a deleted object.
    if (dumper != nullptr && pmIOStream != nullptr && pmIOStream->getSegmentDumper() == dumper)
        pmIOStream->setSegmentDumper(nullptr);
    delete dumper;
    // The cache lives as long as the run; resource logging keeps it for
    // inspection.
    if (!cachePath.empty() && zorGlobalDSPool::logWith(0xFF0000) == nullptr)
        zorUtils::removeDirectory(cachePath.c_str(), true);
}

void zorResGroupParser::trace(const char* edge, const char* routine)
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[ResGroupParser]: (%s): %s\n", edge, routine);
}

// Takes ownership of d and deletes the dumper held before. The early return for the same pointer
// matters: without it the object would be deleted and then kept.
void zorResGroupParser::setResDumper(zorIOStream* d)
{
    if (d == dumper)
        return;
    if (dumper != nullptr && pmIOStream != nullptr && pmIOStream->getSegmentDumper() == dumper)
        pmIOStream->setSegmentDumper(nullptr);
    delete dumper;
    dumper = d;
}

// Turns a resource name into one that can stand as a single path component. Bytes outside letters,
// digits and @#$-_ become a percent sign and two hex digits, so "A/B" gives "A%2FB" and a dot
// gives "%2E". The percent sign is itself encoded, as "%25", which keeps two different names from
// giving the same file name. A null name gives an empty string.
std::string zorResGroupParser::cacheFileName(const char* name)
{
    std::string out;
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
        unsigned char c = (unsigned char)*p;
        if (std::isalnum(c) || std::strchr("@#$-_", c) != nullptr) {
            out += (char)c;
        } else {
            // Room for the percent sign, two hex digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void zorResGroupParser::initialize()
{
    resObjectType = 0;
    resourceName[0] = '\0';
    foca = false;
}

void zorResGroupParser::parse(zorStructuredField* brg)
{
    parse(brg, pmIOStream);
}

// brg must already have been read from stream, because the loop starts with the field after it.
// Reading ends only at ERG or by an exception.
void zorResGroupParser::parse(zorStructuredField* brg, zorIOStream* stream)
{
    if (brg == nullptr || stream == nullptr) {
        trace("End1", "parse");
        return;
    }
    trace("Begin", "parse");
    // The group's parsers read the shared stream: it is this stream while
    // the group is read.
    zorIOStream* previous = pmIOStream;
    pmIOStream = stream;
    // The destructor puts the previous stream back on every way out, including an exception thrown
    // by one of the parsers.
    struct Restore {
        zorIOStream* previous;
        ~Restore() { pmIOStream = previous; }
    } restore{previous};
    initialize();
    // Must come before beginResourceGroup, which is given no field of its own.
    currentField = brg;
    beginResourceGroup();
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        if (id == kERG) {
            endResourceGroup();
            break;
        }
        if (id == kBRS) {
            parseResource();
            continue;
        }
        // No revert here: the begin field stays current, and resourceBegin recognises it there for
        // graphics. The barcode branch goes on with the fields after it.
        if (id == kBGR || id == kBBC) {
            fillSFIName(currentField);
            parseResource(id == kBGR ? RES_OBJ_GOCA : RES_OBJ_BARCODE);
            continue;
        }
        const ResourceKind* kind = nullptr;
        for (const ResourceKind& k : kKinds)
            if (k.begin == id)
                kind = &k;
        // A bare object has no BRS, so its name comes from its own begin field and its type from
        // the table.
        if (kind != nullptr) {
            // The kind's parser reads the object from its begin field.
            pmIOStream->setRevertLastReadSFIBlock(true);
            fillSFIName(currentField);
            parseResource(kind->type);
            continue;
        }
        unknownSFIId((int)id);
    }
    listResources();
    trace("End", "parse");
}

// The shared stream is switched before the first getSFIBlock, since that read already has to come
// from the file. The inner parse restores only what it found, which is this local stream, so the
// caller's stream has to be put back here before the local one goes out of scope.
void zorResGroupParser::parse(const char* fileName)
{
    if (fileName == nullptr)
        return;
    zorIOStream stream;
    stream.open(const_cast<char*>(fileName), false);
    zorIOStream* previous = pmIOStream;
    pmIOStream = &stream;
    try {
        zorStructuredField* first = getSFIBlock();
        parse(first, &stream);
    } catch (...) {
        pmIOStream = previous;
        stream.close();
        throw;
    }
    pmIOStream = previous;
    stream.close();
}

// Reads the group from a stream just opened, the shared stream restored and
// the opened one closed afterwards, also when reading fails.
void zorResGroupParser::parseOpened(zorIOStream& stream)
{
    zorIOStream* previous = pmIOStream;
    pmIOStream = &stream;
    try {
        parse(getSFIBlock(), &stream);
    } catch (...) {
        pmIOStream = previous;
        stream.close();
        // Detaches the source after the close, so that the local zorIOStream is destroyed with no
        // stream attached.
        stream.setStream(nullptr);
        throw;
    }
    pmIOStream = previous;
    stream.close();
    stream.setStream(nullptr);
}

void zorResGroupParser::parse(zorLogicalLocation* location, const char* fileName)
{
    if (location == nullptr || fileName == nullptr)
        return;
    zorIOStream stream;
    stream.open(location, const_cast<char*>(fileName));
    parseOpened(stream);
}

void zorResGroupParser::parse(zorStream* source)
{
    if (source == nullptr)
        return;
    zorIOStream stream;
    stream.open(source);
    parseOpened(stream);
}

// Does nothing unless logging is on for the mask 0x7F0000. The underlines are as long as their
// headings, 66 and 68 characters, so a changed heading needs a changed count.
void zorResGroupParser::listResources()
{
    if (zorGlobalDSPool::logWith(0x7F0000) == nullptr)
        return;
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    pool->printShortForms();
    log->log("\r\nList of Spool Level Global Resources at the end of resource group:");
    log->log("\r\n%s", std::string(66, '=').c_str());
    const char* spool = pmIOStream != nullptr ? pmIOStream->getName() : nullptr;
    log->log("\r\nSpoolName: %s", spool != nullptr ? spool : "");
    pool->printSpoolResourceInfo();
    log->log("\r\nList of Process Level Global Resources at the end of resource group:");
    log->log("\r\n%s", std::string(68, '=').c_str());
    pool->printProcessResourceInfo();
}

// Fills the same buffer that beginResource fills for wrapped resources, so caching and
// registration need not know which way the name came.
void zorResGroupParser::fillSFIName(zorStructuredField* field)
{
    readFieldName(field, resourceName);
}

void zorResGroupParser::beginResourceGroup()
{
    beginOrEndField("BRG", "Begin Resource Group", 0x183);
}

void zorResGroupParser::endResourceGroup()
{
    beginOrEndField("ERG", "End Resource Group", 0x2);
}

// The field is consumed in order: the name, two reserved bytes, then the triplets. Each part is
// read only if enough bytes are left, so a short BRS leaves the object type 0, which parseResource
// reports as unknown.
void zorResGroupParser::beginResource()
{
    readFieldName(currentField, resourceName);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BRS", "Begin Resource", resourceName);
    if (bytesLeft(currentField) >= 2) {
        unsigned char reserved[2];
        currentField->getChars(reinterpret_cast<char*>(reserved), 2);
        if (reserved[0] != 0 || reserved[1] != 0)
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
                log->logInfo((unsigned long)currentField->getOffsetInFile(),
                             "Warning! Reserved Bytes Not Equal to 0x00");
    }
    // The Resource Object Type triplet sets the resource's object type; a
    // full name (Fully Qualified Name of type X'01', e.g. a TrueType font's
    // name in UTF-16) replaces the eight-character name for references.
    resObjectType = 0;
    // Cleared for every wrapper, so that a resource without a full name does not take over that of
    // the one before it.
    resourceFullName.clear();
    if (bytesLeft(currentField) > 0) {
        zorTripletParser* decoder = tripletDecoder();
        long mandatory = 0x4000000, optional = 0x8000103;
        decoder->parse(mandatory, optional, currentField);
        // The name is copied into the string before the decoder's pointer is cleared; the two
        // resets leave neither name behind in the decoder.
        if (decoder->getReplaceFirstGID() != nullptr)
            resourceFullName = decoder->getReplaceFirstGID();
        decoder->setReplaceFirstGID(nullptr);
        decoder->setResourceName(nullptr);
    }
}

void zorResGroupParser::endResource()
{
    beginOrEndField("ERS", "End Resource", 0x2);
}

// After the content has been parsed, whatever still stands before ERS is passed to unknownSFIId.
// For a type that is not handled this covers the whole content, because the typed parseResource
// returns without reading a field.
void zorResGroupParser::parseResource()
{
    beginResource();
    parseResource(resObjectType);
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        if (id == kERS)
            break;
        unknownSFIId((int)id);
    }
    endResource();
}

// The dumper is made on the first resource and kept for the later ones. An unhandled type returns
// before any cache file is opened.
void zorResGroupParser::parseResource(unsigned int type)
{
    if (dumper == nullptr)
        chkAndCreateResDumper();
    bool cached = cacheExtension(type) != nullptr;
    switch (type) {
    case RES_OBJ_FONT_CHARSET:
    case RES_OBJ_CODEPAGE:
    case RES_OBJ_CODEDFONT:
    case RES_OBJ_PAGE_SEGMENT:
    case RES_OBJ_OVERLAY:
    case RES_OBJ_PAGEDEF:
    case RES_OBJ_FORMDEF:
    case RES_OBJ_GOCA:
    case RES_OBJ_BARCODE:
    case RES_OBJ_IOCA:
    case RES_OBJ_OBJECT_CONTAINER: break;
    default: {
        unsigned int id = currentField != nullptr ? currentField->getSFTypeID() : 0;
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("Warning! Unknown SF TYPE ID : 0x%x", id);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Unknown SF TYPE ID : 0x%x\n", id);
        return;
    }
    }
    bool font = type == RES_OBJ_FONT_CHARSET || type == RES_OBJ_CODEPAGE || type == RES_OBJ_CODEDFONT;
    // The cache file has to be open and attached to the stream before the kind's parser reads its
    // first field.
    if (cached && dumper != nullptr)
        openTempResFile(type);
    // foca is true only while a font resource is being read, so it is reset on the exception path
    // as well.
    foca = font;
    try {
        parseNamedResource(type);
    } catch (...) {
        foca = false;
        if (cached && dumper != nullptr)
            closeTempResFile();
        throw;
    }
    foca = false;
    if (cached && dumper != nullptr)
        closeTempResFile();
}

// The two flags given to registerResource follow the kind. Fonts pass false for the first, so
// their names stay as their parsers set them; object containers pass false for the second, as they
// have no cache file to name.
void zorResGroupParser::parseNamedResource(unsigned int type)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    switch (type) {
    case RES_OBJ_OVERLAY:
        registerResource(pool->getOverlayParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), true,
                         true);
        break;
    case RES_OBJ_PAGE_SEGMENT:
        registerResource(pool->getPSEGParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), true, true);
        break;
    case RES_OBJ_FORMDEF:
        registerResource(pool->getFormDefParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), true,
                         true);
        break;
    case RES_OBJ_FONT_CHARSET:
        registerResource(pool->getCharSetParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), false,
                         true);
        break;
    case RES_OBJ_CODEPAGE:
        registerResource(pool->getCodePageParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), false,
                         true);
        break;
    case RES_OBJ_CODEDFONT:
        registerResource(pool->getCodedFontParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr),
                         false, true);
        break;
    case RES_OBJ_OBJECT_CONTAINER: {
        // This read yields the begin field in both cases: inside a wrapper it is the field after
        // BRS, and for a bare container the revert set by the group loop gives it again.
        zorStructuredField* begin = getSFIBlock();
        zorObjectContainerParser* parser = pool->getObjectContainerParser();
        registerResource(parser->parse(zorResParser::SPOOL_LEVEL, begin), true, false);
        break;
    }
    case RES_OBJ_PAGEDEF: {
        // An inline page definition replaces the active one of the run.
        zorRes* res = pool->getPageDefParser()->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr);
        // The cast also covers a null result. Anything that is not a page definition is deleted
        // here, since it is handed to nobody else.
        if (zorResPageDef* definition = dynamic_cast<zorResPageDef*>(res)) {
            definition->setFound(true);
            definition->setInline(true);
            pool->getGlobalRes()->setResPageDef(definition);
        } else {
            delete res;
        }
        break;
    }
    case RES_OBJ_GOCA: readGraphicsResource(); break;
    case RES_OBJ_IOCA: parseIocaResource(); break;
    case RES_OBJ_BARCODE:
        countUnsupportedObject(kBBC);
        parseAndWarnIgnoredResources(kEBC);
        break;
    default: break;
    }
}

// Returns the id of the object's begin field, or 0 when there is none, with currentField standing
// on the field examined. The id may differ from expectedBegin, so callers compare it before
// choosing a parser.
unsigned int zorResGroupParser::resourceBegin(unsigned int expectedBegin)
{
    // The object begins with the current field when it stood in the group
    // without a wrapper, else with the next one.
    unsigned int id = currentField != nullptr ? currentField->getSFTypeID() : 0;
    // Both tests are needed: the id must match, and the field must still be the one the stream
    // read last. Inside a wrapper currentField is the BRS, so the next field is read.
    if (id != expectedBegin || pmIOStream->getCurrentSFIBlock() != currentField)
        id = getSFIBlock()->getSFTypeID();
    // The begin ids in the table above all have 0xA8 as their high byte. For example 0xA8FB masks
    // to 0xA800 and passes, while 0xA9FB gives 0xA900 and is handed back to the stream.
    if ((id & 0xFF00) != 0xA800) {
        // No object here: the wrapper's loop reads the field again.
        pmIOStream->setRevertLastReadSFIBlock(true);
        return 0;
    }
    return id;
}

void zorResGroupParser::readUnsupported(unsigned int expectedBegin)
{
    if (unsigned int id = resourceBegin(expectedBegin))
        skipUnsupportedObject(id);
}

void zorResGroupParser::readGraphicsResource()
{
    unsigned int id = resourceBegin(kBGR);
    if (id == 0)
        return;
    if (id != kBGR) {
        skipUnsupportedObject(id);
        return;
    }
    zorGocaParser* parser = zorGlobalDSPool::getSingleton()->getGOCAParser();
    // The begin field has already been read, so it is handed over to the parser instead of being
    // read again.
    parser->setSFIBlock(currentField);
    registerResource(parser->parse(resourceName, zorResParser::SPOOL_LEVEL, nullptr), true, false);
}

// Unlike the other kinds, the parser returns a bare image here, which needs a named container
// before it can be pooled. A null image means that nothing is registered.
void zorResGroupParser::parseIocaResource()
{
    unsigned int id = resourceBegin(kBIM);
    if (id == 0)
        return;
    if (id != kBIM) {
        skipUnsupportedObject(id);
        return;
    }
    zorImageObject* image = zorGlobalDSPool::getSingleton()->getIocaParser()->parseFor(this, currentField);
    if (image == nullptr)
        return;
    image->setInline(false);
    // The image is pooled as an object container of the resource's name.
    zorResObjectContainer* res = new zorResObjectContainer(resourceName);
    // The container goes by the resource's name; the image's own name, if it has one, becomes the
    // alias so that both are recorded.
    if (image->getImgName() != nullptr && image->getImgName()[0] != '\0')
        res->setAliasName(image->getImgName());
    res->setType(zorRes::RES_OBJECTCONTAINER);
    res->addObject(image);
    // No name adjustment, because the constructor has already set the name, and no physical name,
    // because images are not cached.
    registerResource(res, false, false);
}

// Completes a parsed resource and adds it to the global pool; null is ignored. With adjustName, a
// resource without a name takes the wrapper's, and one with a different name keeps its own and
// gets the wrapper's as alias: own name "LOGO1" in wrapper "LOGO2" stays "LOGO1" with alias
// "LOGO2". The full name, when present, stands in for the eight-character one.
void zorResGroupParser::registerResource(zorRes* res, bool adjustName, bool withPhysicalName)
{
    if (res == nullptr)
        return;
    if (adjustName) {
        const char* wrapper = resourceFullName.empty() ? resourceName : resourceFullName.c_str();
        const char* own = res->getName();
        if (own == nullptr || *own == '\0')
            res->setName(wrapper);
        else if (wrapper[0] != '\0' && !zorUtils::areStringsEqual(own, wrapper))
            res->setAliasName(wrapper);
    }
    res->setFound(true);
    // Inline depends on the stream being read now: a group read from a stream that is not the
    // spool gives resources that are not inline.
    res->setInline(pmIOStream != nullptr && pmIOStream->isSpoolStream());
    if (withPhysicalName && dumper != nullptr && dumper->getName() != nullptr)
        res->setPhysicalName(dumper->getName());
    zorGlobalDSPool::getSingleton()->getGlobalRes()->add(res);
}

// Reads up to and including the field endId. The test comes after the warning, so the end field is
// reported as well.
void zorResGroupParser::parseAndWarnIgnoredResources(unsigned short endId)
{
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL2))
            log->logInfo("Warning! Ignoring SF TYPE ID : 0x%x", id);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Ignoring SF TYPE ID : 0x%x\n", id);
        if (id == endId)
            break;
    }
}

// Caching is on unless the resource group setting is "0"; a missing setting leaves it on. The
// dumper is created only once the folder exists, so a non-null dumper made here implies a valid
// cachePath.
void zorResGroupParser::chkAndCreateResDumper()
{
    trace("Begin", "chkAndCreateResDumper");
    const char* setting = resourceSettings()->getResourceGroup();
    if ((setting != nullptr && zorUtils::areStringsEqual(setting, "0")) || dumper != nullptr) {
        trace("End", "chkAndCreateResDumper");
        return;
    }
    // A private folder per run: the start time names it for the reader of
    // a kept cache, the random suffix keeps runs of the same second apart.
    char stamp[32] = "";
    time_t start = (time_t)zorGlobalDSPool::getSingleton()->getStartTime();
    struct tm local;
    if (localtime_r(&start, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%d%m%Y_%H%M%S", &local);
    const char* temp = resourceSettings()->getTempPath();
    // Nothing is put between the temp path and "vmr", so the path has to bring its own trailing
    // slash.
    std::string pattern = std::string(temp != nullptr ? temp : "") + "vmr" + stamp + "_XXXXXX";
    // mkdtemp writes the chosen suffix over the six X characters, so it needs a writable,
    // terminated copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        trace("End", "chkAndCreateResDumper");
        return; // no cache this time; tried again for the next resource
    }
    cachePath = buffer.data();
    dumper = new zorIOStream();
    trace("End", "chkAndCreateResDumper");
}

int zorResGroupParser::openTempResFile()
{
    return openTempResFile(resObjectType);
}

// Opens the cache file for resourceName and attaches the dumper to the shared stream. Type 252
// with the name "FORM1" gives FORM1.oly in the cache folder. Returns 0, or -1 without a dumper, -2
// without a stream, -3 when the file cannot be made or opened, and -4 for a kind that is not
// cached.
int zorResGroupParser::openTempResFile(unsigned int type)
{
    if (dumper == nullptr)
        return -1;
    if (pmIOStream == nullptr)
        return -2;
    const char* extension = cacheExtension(type);
    if (extension == nullptr)
        return -4;
    std::string file = cachePath + "/" + cacheFileName(resourceName) + extension;
    // A resource of the same name and kind replaces the earlier copy. The
    // file is made afresh and exclusively, never through a link.
    ::unlink(file.c_str());
    // O_EXCL fails on an existing file, which is why the earlier copy is removed first. If that
    // removal failed, it shows here as -3.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -3;
    ::close(fd);
    try {
        // zorException is thrown as a pointer, so the handler owns it and deletes it.
        dumper->open(const_cast<char*>(file.c_str()), true);
    } catch (zorException* e) {
        delete e;
        return -3;
    }
    // Attached only after the open has succeeded, so a failure above leaves the stream's dumper
    // setting as it was.
    pmIOStream->setSegmentDumper(dumper);
    return 0;
}

// A zorException from the close is swallowed and 0 is still returned. parseResource calls this
// while handling another exception, and one escaping from here would replace the original.
int zorResGroupParser::closeTempResFile()
{
    if (dumper == nullptr)
        return -1;
    try {
        dumper->close();
    } catch (zorException* e) {
        delete e;
    }
    return 0;
}
