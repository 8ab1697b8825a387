// zor::afp::ResPageDefinition: a page definition as the line-data and
// mixed-mode input queries it: its data maps (by name, or one after the
// other on one cursor), its conditional processing controls (by id) and
// its Begin and End Page Map fields. zor::afp::DataMap: one data map with
// its fields, its line descriptors numbered from 1 in the order added, and
// its fixed text. Page definitions are never written: write returns -1.
#ifndef ZOR_AFP_RESPAGEDEFINITION_H
#define ZOR_AFP_RESPAGEDEFINITION_H

#include <memory>
#include <vector>

#include "PageDefinitionFields.h"
#include "Resource.h"

namespace zor {
namespace afp {

class ActiveEnvironmentGroup;

class DataMap : public Writable {
public:
    DataMap() = default;
    // A data map that begins with a Begin Data Map of the name.
    explicit DataMap(const char* name);
    ~DataMap() override;
    DataMap(const DataMap&) = delete;
    DataMap& operator=(const DataMap&) = delete;

    // Each add appends the field to the data map, which holds it (null is
    // ignored).
    void addBeginDataMap(BeginDataMap* field);
    // Takes the group over; a group it replaces stays alive until the data
    // map goes, since a formatter may still hold it.
    void setActiveEnvironmentGroup(ActiveEnvironmentGroup* group);
    void addBeginDataMapTransmissionSubcase(BeginDataMapTransmissionSubcase* field);
    void addDataMapTransmissionSubcaseDescriptor(DataMapTransmissionSubcaseDescriptor* field);
    void addEndDataMapTransmissionSubcase(EndDataMapTransmissionSubcase* field);
    void addEndDataMap(EndDataMap* field);
    // Starts a new line-descriptor table of the field's count.
    void addLineDescriptorCount(LineDescriptorCount* field);
    // Gives the descriptor the next number; returns it.
    LineDescriptor* addLineDescriptor(LineDescriptor* descriptor);
    // Starts a new fixed text store of the field's size.
    void addFixedDataSize(FixedDataSize* field);
    // Appends the field's bytes, as read, to the fixed text.
    void addFixedDataText(FixedDataText* field);
    // Mode 2 appends, any other puts the field first; one reference.
    void addStructuredField(StructuredField* field, unsigned char mode);

    // The Begin Data Map's name, null without one.
    const char* getName() const;
    // The group set last (fonts by local id, page size), null when none.
    ActiveEnvironmentGroup* getActiveEnvironmentGroup() const { return environmentGroup; }
    // 1 to the number of descriptors added; null for any other number.
    LineDescriptor* getLineDescriptor(unsigned short number) const;
    // Walks the skip chain from `start` to the first descriptor of the
    // channel; null when the chain leaves `limit` (when above 0), comes back
    // to its start or its own descriptor, breaks, or cycles.
    LineDescriptor* getSkipLineDescriptorByChannelCode(int channelCode, int start, int limit) const;
    // The descriptor a skip from `current` leads to: `current` itself when it
    // has no next skip; else the walk from its next skip, and when that
    // finds none and retryFromFirst is set, a walk from descriptor 1 up to
    // the part already walked.
    LineDescriptor* getSkipLineDescriptorByChannelCode(int channelCode, int current, bool retryFromFirst) const;
    // The descriptor reached after spacing `count` lines from `current`
    // (`current` itself for a count of 0 or less); null when the space chain
    // ends, loops on itself or cycles first.
    LineDescriptor* getSpaceLineDescriptorBySpaceCount(int count, int current) const;
    // Copies up to `length` bytes of the fixed text from `position` into
    // destination (which gets a 0 in its first byte first): the number
    // copied, -1 without fixed text or for a negative position, -2 for a
    // position past the end.
    int getFixedData(unsigned char* destination, int position, int length) const;

    unsigned short getFDSize() const { return fdSize; }
    void setFDSize(unsigned short value) { fdSize = value; }
    unsigned short getLNDCount() const { return lndCount; }
    void setLNDCount(unsigned short value) { lndCount = value; }
    // The number the next line descriptor gets.
    unsigned short getLNDArrLen() const { return nextNumber; }
    void setLNDArrLen(unsigned short value) { nextNumber = value; }

    // Data maps are not written: -1.
    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return -1; }
    using Writable::write;

private:
    ActiveEnvironmentGroup* environmentGroup = nullptr;
    ContentList* groups = nullptr; // every group set, one reference each
    ContentList* content = nullptr;
    BeginDataMap* begin = nullptr;
    unsigned short lndCount = 0;
    unsigned short fdSize = 0;
    unsigned short nextNumber = 0;
    // Indexed by line number; slot 0 stays empty. The descriptors are held
    // through the content list.
    std::vector<LineDescriptor*> table;
    std::vector<unsigned char> fixedData;
    size_t fixedFill = 0;
    bool hasFixedData = false;
};

class ResPageDefinition : public zor::Resource {
public:
    ResPageDefinition() = default;
    ~ResPageDefinition() override;
    ResPageDefinition(const ResPageDefinition&) = delete;
    ResPageDefinition& operator=(const ResPageDefinition&) = delete;

    // The definition owns what it is given (null ignored).
    void addDataMap(DataMap* map);
    void addConditionalProcessingControl(ConditionalProcessingControl* control);
    void addBeginPageMap(BeginPageMap* field) { addStructuredField(field, 2); }
    void addEndPageMap(EndPageMap* field) { addStructuredField(field, 2); }
    // Placement 2 appends, any other puts the field first; one reference.
    void addStructuredField(StructuredField* field, unsigned char placement);

    // The first data map of the name, case ignored; null for none or null.
    // The cursor stays.
    DataMap* getDataMap(const char* name);
    // The first control with the id, or null.
    ConditionalProcessingControl* getConditionalProcessingControl(unsigned short id);
    // Walk the data maps with the definition's one cursor; getNextDataMap
    // starts from the first when no walk is under way and gives null past
    // the last, after which the walk starts again.
    DataMap* getFirstDataMap();
    DataMap* getNextDataMap();
    void resetCCP();

    int initialize() override;
    int finalize() override;
    // Page definitions have no written form: -1, nothing written.
    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return -1; }
    using Writable::write;

private:
    struct Release {
        void operator()(Writable* object) const;
    };
    std::vector<std::unique_ptr<DataMap, Release>> dataMaps;
    std::vector<std::unique_ptr<ConditionalProcessingControl, Release>> controls;
    size_t cursor = 0; // index of the next data map
    bool walking = false;
};

} // namespace afp
} // namespace zor

#endif
