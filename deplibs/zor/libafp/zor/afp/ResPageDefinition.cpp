/*
 * Builds data maps field by field and keeps them in a page definition. Beside its list of fields,
 * a data map has a table of line descriptors numbered from 1 and a buffer of fixed text, so
 * lookups need not search the list. Descriptors refer to each other by number, with 0 ending a
 * chain, and the skip and space searches follow these links even when they form a cycle. The page
 * definition shares maps and controls by reference count and walks its maps with a single cursor,
 * so two walks cannot overlap.
 */
#include "ResPageDefinition.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "ActiveEnvironmentGroup.h"
#include "Logger.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

// ---- data map

DataMap::DataMap(const char* name) { addBeginDataMap(new BeginDataMap(name)); }

DataMap::~DataMap()
{
    delete content;
    delete groups;
}

// Setting the current group again is ignored, as it would enter the list twice. A different group
// is added and becomes the current one.
void DataMap::setActiveEnvironmentGroup(ActiveEnvironmentGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tActiveEnvironmentGroup = (NULL)");
        return;
    }
    if (group == environmentGroup)
        return;
    addToContent(groups, group);
    environmentGroup = group;
}

// Mode 2 passes position -1 and any other mode 0; the data map's own add methods all use 2.
void DataMap::addStructuredField(StructuredField* field, unsigned char mode)
{
    if (field != nullptr)
        addToContent(content, field, mode == 2 ? -1 : 0);
}

void DataMap::addBeginDataMap(BeginDataMap* field)
{
    if (field == nullptr)
        return;
    addStructuredField(field, 2);
    // Kept apart from the content because getName reads the map's name from it.
    begin = field;
}

void DataMap::addBeginDataMapTransmissionSubcase(BeginDataMapTransmissionSubcase* field)
{
    addStructuredField(field, 2);
}

void DataMap::addDataMapTransmissionSubcaseDescriptor(DataMapTransmissionSubcaseDescriptor* field)
{
    addStructuredField(field, 2);
}

void DataMap::addEndDataMapTransmissionSubcase(EndDataMapTransmissionSubcase* field) { addStructuredField(field, 2); }

void DataMap::addEndDataMap(EndDataMap* field) { addStructuredField(field, 2); }

void DataMap::addLineDescriptorCount(LineDescriptorCount* field)
{
    if (field == nullptr)
        return;
    addStructuredField(field, 2);
    lndCount = field->getLNDCount();
    // Slot 0 stays unused because numbering starts at 1: a count of 3 gives four slots.
    table.assign((size_t)lndCount + 1, nullptr);
    nextNumber = 1;
}

LineDescriptor* DataMap::addLineDescriptor(LineDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return nullptr;
    // Before a count, or past it, the table grows with the numbers rather
    // than losing the descriptor; the 16-bit numbering ends at 65,535.
    if (nextNumber == 0)
        nextNumber = 1;
    // The last number handed out is 65,534. A refused descriptor is not added to the content, and
    // the caller sees null.
    if (nextNumber == 0xFFFF)
        return nullptr;
    addStructuredField(descriptor, 2);
    // Without a count the table starts empty, so the first descriptor grows it to two slots, 0 and
    // 1.
    if (table.size() <= nextNumber)
        table.resize((size_t)nextNumber + 1, nullptr);
    descriptor->setLineNumber(nextNumber);
    table[nextNumber] = descriptor;
    nextNumber++;
    return descriptor;
}

void DataMap::addFixedDataSize(FixedDataSize* field)
{
    if (field == nullptr)
        return;
    addStructuredField(field, 2);
    fdSize = field->getFDXLength();
    // The buffer starts zeroed, one byte longer than the declared size, and the text fields then
    // fill it from the front.
    fixedData.assign((size_t)fdSize + 1, 0);
    fixedFill = 0;
    hasFixedData = true;
}

void DataMap::addFixedDataText(FixedDataText* field)
{
    if (field == nullptr)
        return;
    addStructuredField(field, 2);
    hasFixedData = true;
    size_t n = field->getOriginalTextLength();
    if (field->getOriginalText() == nullptr || n == 0)
        return;
    // Texts are joined in the order they arrive: after 4 bytes, a text of 6 goes to offset 4 and
    // the fill becomes 10. The buffer grows if the declared size was too small.
    if (fixedData.size() < fixedFill + n)
        fixedData.resize(fixedFill + n, 0);
    std::memcpy(fixedData.data() + fixedFill, field->getOriginalText(), n);
    fixedFill += n;
}

const char* DataMap::getName() const { return begin != nullptr ? begin->getName() : nullptr; }

LineDescriptor* DataMap::getLineDescriptor(unsigned short number) const
{
    // Number 0 and numbers not yet given out yield null. The chain walks rely on this to stop at a
    // link of 0.
    return number >= 1 && number < nextNumber && number < table.size() ? table[number] : nullptr;
}

// The start descriptor is tested before any link is followed. A limit above 0 ends the search at
// the first link past that number; 0 means no limit.
LineDescriptor* DataMap::getSkipLineDescriptorByChannelCode(int channelCode, int start, int limit) const
{
    if (start < 0 || start > 0xFFFF)
        return nullptr;
    LineDescriptor* descriptor = getLineDescriptor((unsigned short)start);
    // A chain longer than the descriptors there are has cycled without
    // coming back to its start (1, 2, 3, 2 ...).
    for (size_t steps = 0; descriptor != nullptr && steps < table.size(); ++steps) {
        if ((int)descriptor->getChannelCode() == channelCode)
            return descriptor;
        int next = descriptor->getNextSkipLND();
        // Coming back to the start, or a descriptor that links to itself, means the chain holds
        // nothing new.
        if ((limit > 0 && next > limit) || next == start || next == descriptor->getLineNumber())
            return nullptr;
        descriptor = getLineDescriptor((unsigned short)next);
    }
    return nullptr;
}

LineDescriptor* DataMap::getSkipLineDescriptorByChannelCode(int channelCode, int current, bool retryFromFirst) const
{
    if (current < 0 || current > 0xFFFF)
        return nullptr;
    LineDescriptor* descriptor = getLineDescriptor((unsigned short)current);
    if (descriptor == nullptr)
        return nullptr;
    int next = descriptor->getNextSkipLND();
    // With no next skip link the current descriptor is returned as it is, without comparing its
    // channel code.
    if (next == 0)
        return descriptor;
    LineDescriptor* found = getSkipLineDescriptorByChannelCode(channelCode, next, 0);
    // The second search begins at descriptor 1 and stops before the point where the first one
    // began: if the link led to 6, it goes no further than 5.
    if (found == nullptr && retryFromFirst && current > 1)
        found = getSkipLineDescriptorByChannelCode(channelCode, 1, next - 1);
    return found;
}

// Follows the space links count times from the current descriptor. A count of 0 or less returns
// the current one, and a chain that ends too early gives null.
LineDescriptor* DataMap::getSpaceLineDescriptorBySpaceCount(int count, int current) const
{
    if (current < 0 || current > 0xFFFF)
        return nullptr;
    LineDescriptor* descriptor = getLineDescriptor((unsigned short)current);
    if (count <= 0)
        return descriptor;
    for (int steps = 0; descriptor != nullptr;) {
        int next = descriptor->getNextSpaceLND();
        if (next == 0)
            return nullptr;
        if (++steps == count)
            return getLineDescriptor((unsigned short)next);
        if (next == descriptor->getLineNumber())
            return nullptr;
        descriptor = getLineDescriptor((unsigned short)next);
        if (descriptor != nullptr && steps == (int)table.size()) {
            // As many steps as there are descriptors: the walk is inside a
            // cycle by now. Going round it whole changes nothing, so a large
            // count is cut to what is left of its last round.
            int round = 0;
            LineDescriptor* at = descriptor;
            do {
                at = getLineDescriptor(at->getNextSpaceLND());
                ++round;
            } while (at != nullptr && at != descriptor && round <= (int)table.size());
            if (at == descriptor) {
                // With two descriptors linked 1, 2, 1 the table has three slots. From 1 with count
                // 100, the walk is at 2 after 3 steps and a round is 2, so count becomes 3 + 97 %
                // 2 = 4 and one more step gives 1.
                count = steps + (count - steps) % round;
                // No steps are left, so the answer is here; the loop raises steps before comparing
                // and would miss this count.
                if (count == steps)
                    return descriptor;
            }
        }
    }
    return nullptr;
}

int DataMap::getFixedData(unsigned char* destination, int position, int length) const
{
    if (destination == nullptr)
        return -1;
    // Written before the checks, so the destination needs room for at least one byte and starts
    // with 0 even when the call fails.
    destination[0] = 0;
    if (!hasFixedData || fixedData.empty())
        return -1;
    long size = (long)fixedData.size();
    // A position past the end gives -2, while a negative one or missing data gives -1. A position
    // exactly at the end copies nothing and returns 0.
    if (position > size)
        return -2;
    if (position < 0)
        return -1;
    long n = std::max(0, length);
    // The copy is cut at the end of the buffer: with 11 bytes, position 8 and length 5 yield 3.
    if (position + n > size)
        n = size - position;
    if (n > 0)
        std::memcpy(destination, fixedData.data() + position, (size_t)n);
    return (int)n;
}

// ---- page definition

void ResPageDefinition::Release::operator()(Writable* object) const
{
    // Whatever else still holds a reference keeps the object alive.
    if (object != nullptr && object->decrementReferenceCount(1) <= 0)
        delete object;
}

ResPageDefinition::~ResPageDefinition()
{
    // Clearing runs Release on each entry, which gives back one reference and deletes the object
    // only if none remain.
    dataMaps.clear();
    controls.clear();
}

void ResPageDefinition::addDataMap(DataMap* map)
{
    if (map == nullptr)
        return;
    // This reference is the one Release gives back later; without it, dropping the map here could
    // delete it under another holder.
    map->incrementReferenceCount(1);
    dataMaps.emplace_back(map);
}

void ResPageDefinition::addConditionalProcessingControl(ConditionalProcessingControl* control)
{
    if (control == nullptr)
        return;
    control->incrementReferenceCount(1);
    controls.emplace_back(control);
}

void ResPageDefinition::addStructuredField(StructuredField* field, unsigned char placement)
{
    if (field != nullptr)
        addToContent(contentRef(), field, placement == 2 ? -1 : 0);
}

DataMap* ResPageDefinition::getDataMap(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The first map whose name matches, ignoring case, wins. Maps without a name are passed over,
    // since strcasecmp needs two strings.
    for (auto& map : dataMaps)
        if (map->getName() != nullptr && strcasecmp(map->getName(), name) == 0)
            return map.get();
    return nullptr;
}

ConditionalProcessingControl* ResPageDefinition::getConditionalProcessingControl(unsigned short id)
{
    for (auto& control : controls)
        if (control->getId() == id)
            return control.get();
    return nullptr;
}

DataMap* ResPageDefinition::getFirstDataMap()
{
    if (dataMaps.empty())
        return nullptr;
    // The cursor is the index of the map to return next, and the first one is returned right here.
    cursor = 1;
    walking = true;
    return dataMaps.front().get();
}

DataMap* ResPageDefinition::getNextDataMap()
{
    if (!walking)
        return getFirstDataMap();
    // The end is reported once as null, and the call after that starts over: two maps give first,
    // second, null, first.
    if (cursor >= dataMaps.size()) {
        walking = false;
        return nullptr;
    }
    return dataMaps[cursor++].get();
}

void ResPageDefinition::resetCCP()
{
    for (auto& control : controls)
        control->reset();
}

int ResPageDefinition::initialize()
{
    setInitialize(true);
    return 0;
}

// Only the initialized flag changes here; fields entered the content when they were added, and
// maps and controls stay available.
int ResPageDefinition::finalize()
{
    if (!isInitialized())
        initialize();
    setInitialize(false);
    return 0;
}

} // namespace afp
} // namespace zor
