#include "zorResGroupParser.h"

#include <cstdio>
#include <cstring>

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace {
const unsigned int kBRS = 0xA8CE;
const unsigned int kERS = 0xA9CE;
const unsigned int kERG = 0xA9C6;

// The resource objects a group holds: begin field and object type.
struct ResourceKind {
    unsigned int begin;
    unsigned int type;
};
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
    {0xA8BB, 3},   // graphics
    {0xA8EB, 5},   // bar code
    {0xA89B, 0},   // presentation text
};

const ResourceKind* kindOfField(unsigned int id)
{
    for (const ResourceKind& k : kKinds)
        if (k.begin == id)
            return &k;
    return nullptr;
}

bool isFont(unsigned int type) { return type == 64 || type == 65 || type == 66; }
} // namespace

zorResGroupParser::zorResGroupParser() : resObjectType(0), resourceName{}, foca(false) {}

zorResGroupParser::~zorResGroupParser() {}

void zorResGroupParser::trace(const char* edge, const char* routine)
{
    if (devTrace(1))
        std::fprintf(pSTDERR, "[ResGroupParser]: (%s): %s\n", edge, routine);
}

void zorResGroupParser::initialize()
{
    resObjectType = 0;
    resourceName[0] = '\0';
    foca = false;
}

void zorResGroupParser::parse(zorStructuredField* brg)
{
    if (brg == nullptr) {
        trace("End1", "parse");
        return;
    }
    trace("Begin", "parse");
    initialize();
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
        if (const ResourceKind* kind = kindOfField(id)) {
            readFieldName(currentField, resourceName);
            parseResource(kind->type);
            continue;
        }
        unknownSFIId((int)id);
    }
    trace("End", "parse");
}

void zorResGroupParser::beginResourceGroup()
{
    beginOrEndField("BRG", "Begin Resource Group", 0x183);
}

void zorResGroupParser::endResourceGroup()
{
    beginOrEndField("ERG", "End Resource Group", 0x2);
}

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
                log->logInfo((unsigned long)currentField->getLastDataFileOffset(),
                             "Warning! Reserved Bytes Not Equal to 0x00");
    }
    // The Resource Object Type triplet sets the resource's object type.
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0x4000000, 0x8000103);
}

void zorResGroupParser::endResource()
{
    beginOrEndField("ERS", "End Resource", 0x2);
}

void zorResGroupParser::parseResource()
{
    beginResource();
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        if (id == kERS)
            break;
        if (const ResourceKind* kind = kindOfField(id))
            parseResource(resObjectType != 0 ? resObjectType : kind->type);
        else
            unknownSFIId((int)id);
    }
    endResource();
}

void zorResGroupParser::parseResource(unsigned int type)
{
    if (kindOfField(currentField->getSFTypeID()) == nullptr)
        return;
    foca = isFont(type);
    readObjectOver(currentField->getSFTypeID());
    foca = false;
}
