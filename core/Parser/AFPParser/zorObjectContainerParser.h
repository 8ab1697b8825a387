// zorObjectContainerParser: turns one object container into an object
// container resource holding one container object with its registered type,
// name, object area and data: the Object Container Data fields of a
// container in the print file (Begin to End Object Container), or the whole
// file of a container from the resource library. Only the processable types
// keep their data; a container of another type is read to its end, counted
// as unsupported and dropped. Image data stays in memory up to
// ImageMaxCacheSize, beyond it (and any other data from its first byte) it
// goes to a private spill file, which no path leaves behind.
#ifndef ZOROBJECTCONTAINERPARSER_H
#define ZOROBJECTCONTAINERPARSER_H

#include <cstdint>
#include <memory>

#include "zorResParser.h"

class zorContainerObject;
class zorDataBufferList;
class zorResObjectContainer;

class zorObjectContainerParser : public zorResParser {
public:
    zorObjectContainerParser();
    ~zorObjectContainerParser() override;

    int getLevelToShift() override { return (int)level; }
    bool isSFTypeMatching(unsigned int id) override;

    // The container that begins with begin, already read from the shared
    // stream (when begin is not a Begin Object Container, the next field
    // is taken). A new resource, or null when the container was dropped or
    // could not be read.
    zorResObjectContainer* parse(ResLocation location, zorStructuredField* begin);
    // A container by name: at spool level the next fields of the shared
    // stream, at process level the file found in the resource library.
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;
    void initialize();

    // The type classes: containers whose data is kept, and the image types
    // whose data may stay in memory.
    static bool isProcessable(const zorContainerObject* container);
    static bool isImage(const zorContainerObject* container);

private:
    void processSFIs();
    void beginObjectContainer();
    // False when the container ended inside the group.
    bool objectEnvironmentGroup(bool skip);
    void objectAreaDescriptor();
    void objectAreaPosition();
    void mapContainerData();
    void mapDataResource();
    void containerDataDescriptor();
    void objectContainerData();
    void endObjectContainer(bool discard);
    void parseAsExternalResource();
    void reset();
    // Runs read; the resource made, or null after a numbered error.
    template <class Read> zorResObjectContainer* readContainer(Read read);

    std::unique_ptr<zorDataBufferList> data;
    uint64_t memoryLimit;
    std::unique_ptr<zorContainerObject> container;
    std::unique_ptr<zorResObjectContainer> result;
};

#endif
