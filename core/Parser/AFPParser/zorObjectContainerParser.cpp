/*
 * Builds a resource around one container object, either from structured fields or from a file on
 * disk. Both parse entries store the location, call initialize and run their reading step inside
 * readContainer, which turns an error into a null result or passes it on. For structured fields,
 * beginObjectContainer makes the container, the field loop fills it and gathers its data, and
 * endObjectContainer moves it into the result. The members container, data and result carry this
 * state from field to field. Types and names from triplets come through a decoder that keeps its
 * values between calls, so they are cleared where they must not carry over.
 */
#include "zorObjectContainerParser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "velmora.h"
#include "zorContainerObject.h"
#include "zorDataBufferList.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorResObjectContainer.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorString.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace {
const unsigned int kEOC = 0xA992;
const unsigned int kOCD = 0xEE92;
const unsigned int kMCD = 0xAB92;
const unsigned int kCDD = 0xA692;

// The registered object types by class.
struct TypeClass {
    int type;
    bool processable;
};
// A type listed here counts as an image, and the flag says whether its data is kept: 13 is an
// image and is processed, 1 is an image but is dropped. A new row therefore changes both isImage
// and isProcessable.
const TypeClass kImageTypes[] = {
    {1, false},  // IOCA FS 10
    {2, false},  // IOCA FS 11
    {3, false},  // IOCA FS 45
    {5, true},   // TIFF
    {8, true},   // Windows DIB
    {9, true},   // OS/2 DIB
    {10, true},  // PCX
    {12, true},  // GIF
    {13, true},  // JPEG
    {18, false}, // IOCA FS 42
    {20, false}, // IOCA FS 45 Tile
    {26, false}, // IOCA FS 40
    {29, true},  // JPEG 2000
    {30, true},  // PNG
    {31, true},  // BMP
};
const int kTrueTypeFont = 23;
// Takes its file extension from the decoder in parseAsExternalResource. It is not in kImageTypes,
// so a container of this type met among structured fields is dropped.
const int kNamedByScript = 32;

// Null means that the type is no image type. The pointer leads into the static table, so it stays
// valid and must not be freed.
const TypeClass* imageClassOf(int type)
{
    for (const TypeClass& c : kImageTypes)
        if (c.type == type)
            return &c;
    return nullptr;
}

bool traceOn()
{
    return zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr;
}

zorIni* containerSettings()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}
} // namespace

zorObjectContainerParser::zorObjectContainerParser() : memoryLimit(0)
{
}

zorObjectContainerParser::~zorObjectContainerParser()
{
}

bool zorObjectContainerParser::isSFTypeMatching(unsigned int id)
{
    return id == kBOC;
}

bool zorObjectContainerParser::isProcessable(const zorContainerObject* c)
{
    if (c == nullptr)
        return false;
    // The font is tested apart from the table: a row there would make it an image, and
    // objectContainerData would then let its data stay in memory.
    if (c->getObjectType() == kTrueTypeFont)
        return true;
    const TypeClass* k = imageClassOf(c->getObjectType());
    return k != nullptr && k->processable;
}

bool zorObjectContainerParser::isImage(const zorContainerObject* c)
{
    return c != nullptr && imageClassOf(c->getObjectType()) != nullptr;
}

template <class Read> zorResObjectContainer* zorObjectContainerParser::readContainer(Read read)
{
    // An error of the container itself ends it without a resource; whatever
    // was collected goes, spill file included. A print file that is cut or
    // damaged under the container ends the whole run: that error goes on to
    // the caller, or a cut file would end as a success.
    try {
        // The step leaves its outcome in result. If it returns with result empty, the caller gets
        // null, just as after an error that was handled here.
        read();
    } catch (zorException* e) {
        reset();
        // Both conditions count: at another level even a damaged input only gives null. The
        // rethrow passes on the same pointer, so e must not be deleted on this path.
        if (getResLocation() == SPOOL_LEVEL && isInputCut(e))
            throw;
        delete e;
    } catch (...) {
        reset();
        throw;
    }
    // Ownership has to leave result before reset runs, or reset would delete the finished
    // resource. From here on it belongs to the caller.
    zorResObjectContainer* made = result.release();
    reset();
    if (made != nullptr) {
        // The colour depth of a picture comes from its header. Bits per
        // pixel rather than per sample: an RGB picture must count as 24
        // bits, or a page holding it would be drawn with a palette.
        auto* object = static_cast<zorContainerObject*>(made->getFirstObject());
        // A picture the image library cannot open has no depth here: its
        // placement reports it.
        _zorImgInfo* info = nullptr;
        // The cast above holds because both places that fill result add exactly one
        // zorContainerObject. An object that is no image is not asked for its header.
        try {
            info = isImage(object) ? object->getIPImgInfo() : nullptr;
        } catch (zorException* unread) {
            delete unread;
        }
        if (info != nullptr)
            made->setColorDepth(info->BitsPerPixel);
    }
    return made;
}

// Frees the unfinished container, the result and the collected data, but leaves the names, the
// level and the memory limit as they are.
void zorObjectContainerParser::reset()
{
    container.reset();
    result.reset();
    data.reset();
}

// Clears both names, so a caller has to set them afterwards. The memory limit is fetched anew for
// each parse; without settings it is 0, which treats image data like font data in
// objectContainerData.
void zorObjectContainerParser::initialize()
{
    level = 0;
    reset();
    setObjectType(OBJ_OBJECT_CONTAINER);
    setResName(nullptr);
    setResPhysicalName(nullptr);
    memoryLimit = containerSettings() != nullptr ? containerSettings()->getImageMaxCacheSize() : 0;
    setUpPathList(4, "Object Container", "Object Container");
}

// A null begin returns before any state is touched. No name is set after initialize, so
// beginObjectContainer takes the one in the Begin field.
zorResObjectContainer* zorObjectContainerParser::parse(ResLocation where, zorStructuredField* begin)
{
    if (begin == nullptr)
        return nullptr;
    const bool trace = devTrace(2);
    if (trace)
        std::fprintf(pSTDERR, "[ObjectContainerParser]: (Begin): parse\n");
    setResLocation(where);
    initialize();
    currentField = begin;
    zorResObjectContainer* made = readContainer([this] { processSFIs(); });
    if (trace)
        std::fprintf(pSTDERR, "[ObjectContainerParser]: (End): parse\n");
    return made;
}

zorRes* zorObjectContainerParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    // The names come after initialize, which would clear them. A name set here keeps
    // beginObjectContainer from using the one in the Begin field, but a name found in the triplets
    // still replaces it.
    setResName(name);
    setResPhysicalName(physical != nullptr ? physical : name);
    return readContainer([this, where] {
        // At other levels one field is read here, and beginObjectContainer then finds it in
        // currentField without reading a second. A field of another type is only reported, so
        // result stays empty and the caller gets null.
        if (where == PROCESS_LEVEL)
            parseAsExternalResource();
        else if (getSFIBlock()->getSFTypeID() == kBOC)
            processSFIs();
        else
            unknownSFIId((int)currentField->getSFTypeID());
    });
}

void zorObjectContainerParser::processSFIs()
{
    beginObjectContainer();
    if (!container)
        return;
    // Decided once, from the type known after the Begin field. A type that the environment group
    // sets later does not change it.
    const bool processable = isProcessable(container.get());
    if (container && !processable) {
        char text[160];
        std::snprintf(text, sizeof text, "Skipping object container due to unsupported type: %s",
                      zorContainerObject::getObjectTypeAsString(container->getObjectType()));
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
            log->logInfo("%s", text);
        countDroppedObject(text);
    }
    // The fields of a dropped container must be read to its end as well, or they would be left in
    // the stream for whoever reads next. Unknown fields are reported and passed over.
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        switch (id) {
        case kBOG:
            // False means that the group met the container's end and has already finished it;
            // reading on would take fields of the next object.
            if (!objectEnvironmentGroup(!processable))
                return;
            break;
        case kOCD:
            if (traceOn())
                logStructuredField("OCD", "Object Container Data", nullptr);
            if (processable)
                objectContainerData();
            break;
        case kEOC: endObjectContainer(!processable); return;
        default: unknownSFIId((int)id); break;
        }
    }
}

void zorObjectContainerParser::beginObjectContainer()
{
    container.reset();
    result.reset();
    // One field that is no BOC is passed over. If the next is none either, container stays empty,
    // which tells processSFIs to stop.
    if (currentField->getSFTypeID() != kBOC)
        getSFIBlock();
    if (currentField->getSFTypeID() != kBOC) {
        // No container here: nothing is read past the field.
        unknownSFIId((int)currentField->getSFTypeID());
        return;
    }
    char name[9];
    readFieldName(currentField, name);
    if (traceOn())
        logStructuredField("BOC", "Begin Object Container", name);
    if (getResName() == nullptr || getResName()[0] == '\0')
        setResName(name);
    ++level;
    zorTripletParser* decoder = tripletDecoder();
    // Cleared first because the decoder keeps its values: a container without a type triplet would
    // otherwise take over the type of an earlier object.
    decoder->setIOBObjIdentifier(IOB_UNKNOWN);
    if (bytesLeft(currentField) > 0) {
        long mandatory = 0x8000000, optional = 0x20000183;
        decoder->parse(mandatory, optional, currentField);
        // A name in the triplets wins over both the requested name and the name in the field.
        if (decoder->getReplaceFirstGID() != nullptr)
            setResName(decoder->getReplaceFirstGID());
        // Cleared once used, so that the names do not pass to the next object that is decoded.
        decoder->setReplaceFirstGID(nullptr);
        decoder->setResourceName(nullptr);
    }
    container.reset(new zorContainerObject());
    container->setObjectType((int)decoder->getIOBObjIdentifier());
    container->setName(getResName());
    container->setOCDOrigin(OCD_MEMORY);
}

bool zorObjectContainerParser::objectEnvironmentGroup(bool skip)
{
    struct Known {
        unsigned int id;
        const char* shortName;
        const char* longName;
    };
    static const Known kKnown[] = {
        {kBOG, "BOG", "Begin Object Environment Group"}, {kOBD, "OBD", "Object Area Descriptor"},
        {kOBP, "OBP", "Object Area Position"},           {kMCD, "MCD", "Map Container Data"},
        {kMDR, "MDR", "Map Data Resource"},              {kCDD, "CDD", "Container Data Descriptor"},
        {kEOG, "EOG", "End Object Environment Group"},
    };
    // Wraps a handler in readFieldOrSkip. The two end fields do not go through it, since they
    // change the level or finish the container and decide how this method returns.
    auto handle = [this](void (zorObjectContainerParser::*handler)()) { readFieldOrSkip([&] { (this->*handler)(); }); };
    if (skip) {
        // Begins with the BOG field already read, which is why BOG is in the table. Nothing is
        // decoded or stored. The level is not raised for a skipped group, so it is not lowered at
        // EOG either.
        for (unsigned int id = currentField->getSFTypeID();; id = getSFIBlock()->getSFTypeID()) {
            const Known* known = nullptr;
            for (const Known& k : kKnown)
                if (k.id == id)
                    known = &k;
            if (known == nullptr)
                unknownSFIId((int)id);
            else if (traceOn())
                logStructuredField(known->shortName, known->longName, nullptr);
            if (id == kEOG)
                return true;
            if (id == kEOC) {
                endObjectContainer(true);
                return false;
            }
        }
    }
    char name[9];
    readFieldName(currentField, name);
    if (traceOn()) {
        std::string text = std::string("Begin Object Environment Group : ") + name;
        logStructuredField("BOG", text.c_str(), nullptr);
    }
    ++level;
    if (bytesLeft(currentField) > 0) {
        zorTripletParser* decoder = tripletDecoder();
        // Cleared so that a value still unknown after parsing means the group gives no type; the
        // one from the Begin field then stands.
        decoder->setIOBObjIdentifier(IOB_UNKNOWN);
        long mandatory = 0, optional = 0x101;
        decoder->parse(mandatory, optional, currentField);
        if (decoder->getIOBObjIdentifier() != IOB_UNKNOWN)
            container->setObjectType((int)decoder->getIOBObjIdentifier());
    }
    for (;;) {
        unsigned int id = getSFIBlock()->getSFTypeID();
        switch (id) {
        case kOBD: handle(&zorObjectContainerParser::objectAreaDescriptor); break;
        case kOBP: handle(&zorObjectContainerParser::objectAreaPosition); break;
        case kMCD: handle(&zorObjectContainerParser::mapContainerData); break;
        case kMDR: handle(&zorObjectContainerParser::mapDataResource); break;
        case kCDD: handle(&zorObjectContainerParser::containerDataDescriptor); break;
        case kEOG: {
            readFieldName(currentField, name);
            if (level > 0)
                --level;
            if (traceOn()) {
                std::string text = std::string("End Object Environment Group : ") + name;
                logStructuredField("EOG", text.c_str(), nullptr);
            }
            return true;
        }
        case kEOC:
            // A group left open ends with its container rather than taking
            // the fields of the objects after it.
            endObjectContainer(false);
            return false;
        default: unknownSFIId((int)id); break;
        }
    }
}

void zorObjectContainerParser::objectAreaDescriptor()
{
    if (traceOn())
        logStructuredField("OBD", "Object Area Descriptor", nullptr);
    // Without triplets the container keeps the resolution and size it had, and parsing goes on
    // with the next field.
    if (bytesLeft(currentField) == 0) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            log->logInfo("Warning! Missing Mandatory Triplet.");
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Missing Mandatory Triplet.\n");
        return;
    }
    zorTripletParser* decoder = tripletDecoder();
    long mandatory = 0x70, optional = 0x20000200;
    decoder->parse(mandatory, optional, currentField);
    container->setUnitsPerInch((unsigned short)decoder->getObjectResolution());
    container->setSize(decoder->getObjectSize());
}

void zorObjectContainerParser::objectAreaPosition()
{
    ObjectAreaPosition p;
    readObjectAreaPosition(p);
    container->setAbsolutePos((float)p.xOffset, (float)p.yOffset);
    if (p.xRotation >= 0) {
        container->setIAxisRot((unsigned short)p.xRotation);
        container->setRotation((float)p.xRotation, 0);
    }
    if (p.yRotation >= 0)
        container->setBAxisRot((unsigned short)p.yRotation);
    container->setXOriginOfObjectContent((unsigned short)p.xContentOffset);
    container->setYOriginOfObjectContent((unsigned short)p.yContentOffset);
}

void zorObjectContainerParser::mapContainerData()
{
    if (traceOn())
        logStructuredField("MCD", "Map Container Data", nullptr);
    // Read only to move past these two bytes, so that decoding starts at the first triplet.
    readShortOr0(currentField);
    long mandatory = 0x800000, optional = 0;
    zorTripletParser* decoder = tripletDecoder();
    decoder->parse(mandatory, optional, currentField);
    // The container's picture sits in its area as the mapping says; none
    // given (255) leaves the container's own.
    if (decoder->getMappingOption() != 0xFF)
        container->setMappingOption(decoder->getMappingOption());
}

void zorObjectContainerParser::mapDataResource()
{
    if (traceOn())
        logStructuredField("MDR", "Map Data Resource", nullptr);
    // The length counts its own two bytes, which are already read: a value of 30 leaves 28 bytes
    // of triplets.
    long length = (long)readShortOr0(currentField);
    zorTripletParser* decoder = tripletDecoder();
    decoder->repeatedTriplets(0x8001002, 3, (int)(length - 2), currentField);
    // The names mapped here are not kept. Left in the decoder, they could be taken by
    // beginObjectContainer as the name of a later container.
    decoder->setReplaceFirstGID(nullptr);
    decoder->setResourceName(nullptr);
}

// Moves past two one-byte and four two-byte values, 2 + 4 * 2 = 10 bytes, and stores none of them.
void zorObjectContainerParser::containerDataDescriptor()
{
    if (traceOn())
        logStructuredField("CDD", "Container Data Descriptor", nullptr);
    // Unit bases, resolutions and sizes of the data: the data tells them.
    readByteOr0(currentField);
    readByteOr0(currentField);
    for (int i = 0; i < 4; ++i)
        readShortOr0(currentField);
}

// Adds the unread rest of the field to data, so that data split over several OCD fields comes
// together in stream order. The list is made at the first field that has bytes.
void zorObjectContainerParser::objectContainerData()
{
    long n = bytesLeft(currentField);
    if (n <= 0)
        return;
    if (!data)
        data.reset(new zorDataBufferList());
    // Image data may stay in memory up to the cache size; any other data
    // (a font) goes to the spill file from its first byte.
    uint64_t limit = isImage(container.get()) ? memoryLimit : 0;
    const unsigned char* bytes = currentField->getSFData() + currentField->getSFDataIndex();
    data->append(bytes, (uint64_t)n, limit, containerSettings() != nullptr ? containerSettings()->getTempPath() : nullptr);
    // append gets only a pointer and a length, so the field's read position has to be moved here.
    currentField->skipBytes((int)n);
}

// Called from the field loop and from a group that the container's end cuts short. With discard
// set everything is freed and result stays empty, which readContainer returns as null.
void zorObjectContainerParser::endObjectContainer(bool discard)
{
    if (level > 0)
        --level;
    char name[9];
    readFieldName(currentField, name);
    if (traceOn())
        logStructuredField("EOC", "End Object Container", name);
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 0x2);
    if (discard || !container) {
        reset();
        return;
    }
    // A container without data still becomes a resource; it just gets no setData call. The merged
    // bytes must be taken before the list is freed.
    if (data) {
        uint64_t length = 0;
        unsigned char* merged = data->takeMerged(length);
        container->setData(merged, (int64_t)length);
        data.reset();
    }
    result.reset(new zorResObjectContainer(getResName() != nullptr ? getResName() : ""));
    result->setType(zorRes::RES_OBJECTCONTAINER);
    result->setFound(true);
    result->setPhysicalName(getResPhysicalName());
    // release empties the member, so the reset in readContainer cannot delete the object that the
    // resource now holds.
    result->addObject(container.release());
}

// Reads no structured fields: the type, and the folder and extension if given, must already be in
// the decoder when parse is called. That is why the type is not cleared here as it is in
// beginObjectContainer.
void zorObjectContainerParser::parseAsExternalResource()
{
    zorTripletParser* decoder = tripletDecoder();
    container.reset(new zorContainerObject());
    container->setObjectType((int)decoder->getIOBObjIdentifier());
    container->setName(getResName());
    const char* extension = zorContainerObject::getTypeBasedExt(container->getObjectType());
    if (container->getObjectType() == kNamedByScript)
        extension = decoder->getResExt() != nullptr ? decoder->getResExt() : "*";
    if (extension != nullptr)
        setResExtension(extension);
    std::unique_ptr<zorString> file;
    // The decoder's folder is tried first, and getResFile is asked only when that gives no file.
    if (const char* folder = decoder->getResFolder()) {
        if (char* hit = findFileExt(folder, getResPhysicalName(), extension)) {
            file.reset(new zorString(hit));
            delete[] hit;
        }
    }
    if (!file)
        file.reset(getResFile());
    // The extension is meant for this one search. initialize does not clear it, so it would
    // otherwise stay set for the next parse.
    if (extension != nullptr)
        setResExtension(nullptr);
    const char* path = file ? file->getValue() : nullptr;
    if (path == nullptr || !zorUtils::isFile(path)) {
        zorException* e = new zorException(__FILE__, __LINE__, zorException::RESOURCE_NOT_FOUND,
                                           zorException::SEVERITY_WARNING, true,
                                           getResName() != nullptr ? getResName() : "");
        // Ends in readContainer, which deletes the exception at this level and returns null.
        throw e;
    }
    container->fillBuffer(path);
    // With neither a file name nor a buffer there is nothing to hand on: result stays empty and
    // the caller gets null without an exception.
    if (container->getFileName() == nullptr && container->getBuffer() == nullptr) {
        container.reset();
        return;
    }
    result.reset(new zorResObjectContainer(getResName() != nullptr ? getResName() : ""));
    if (container->getFileName() != nullptr)
        result->setFileName(container->getFileName()->getValue());
    result->setType(zorRes::RES_OBJECTCONTAINER);
    result->setFound(true);
    result->setPhysicalName(getResPhysicalName());
    result->addObject(container.release());
}
