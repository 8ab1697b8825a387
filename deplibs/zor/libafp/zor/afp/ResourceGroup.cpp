/*
 * Collects resources in one list per kind, refuses repeats, and writes everything between a group
 * begin and end field. addResource finds the list through listOf and, when wrapping, puts three
 * entries in a row: Begin Resource, the resource, End Resource. The resource entry alone is marked
 * as a resource, and isResourceFound relies on that mark. write walks the lists in an order of its
 * own, not the order of the kinds' numbers. The state bits do not steer adding or writing.
 */
#include "ResourceGroup.h"

#include <cstring>
#include <memory>

#include "BeginEnd.h"
#include "DataStream.h"
#include "Logger.h"
#include "Resource.h"
#include "Triplet.h"
#include "Utils.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

ResourceGroup::~ResourceGroup()
{
    delete formMaps;
    delete overlays;
    delete pageSegments;
    delete codedFonts;
    delete codePages;
    delete characterSets;
    delete objectContainers;
    delete[] name;
    delete ownStream;
}

void ResourceGroup::setName(const char* text)
{
    if (text != nullptr)
        _ao_logDebugInfoVA("\tName = %s", text);
    else
        _ao_logDebugInfo("\tName = (NULL)");
    name = Utils::setMutator(name, text, 0);
}

int ResourceGroup::open()
{
    if (ownStream == nullptr) {
        _ao_logDebugInfo("\tStream=(null)");
        return -1;
    }
    int result = ownStream->open();
    _ao_logDebugInfo("\tStream = open");
    return result;
}

int ResourceGroup::close()
{
    // Closing without an own stream counts as success, while open reports -1 for it.
    int result = ownStream != nullptr ? ownStream->close() : 0;
    _ao_logDebugInfo("zor::afp::ResourceGroup::close \t  Stream =  closed");
    return result;
}

int ResourceGroup::initialize()
{
    if (!isInitialized()) {
        _ao_logDebugInfoVA("zor::afp::ResourceGroup::initialize  : %s", name != nullptr ? name : "");
        state |= STATE_INITIALIZED;
    }
    return 0;
}

int ResourceGroup::finalize()
{
    if (isFinalized())
        return 0;
    _ao_logDebugInfoVA("zor::afp::ResourceGroup::finalize: %s", name != nullptr ? name : "");
    // Sets the initialised bit as well, so a finalised group also counts as initialised.
    initialize();
    state |= STATE_FINALIZED;
    return 0;
}

unsigned char ResourceGroup::typeByteOf(ResType type)
{
    // Indexed by the kind's number; slot 0 only fills the gap because kinds start at 1. For
    // example, CODE_PAGE is 3 and gives 0x41. A new kind needs an entry here, a wider range check,
    // a case in listOf and a place in the order used by write.
    static const unsigned char bytes[] = {0, 0xFB, 0x42, 0x41, 0x40, 0xFE, 0xFC, 0x92};
    return type >= PAGE_SEGMENT && type <= OBJECT_CONTAINER ? bytes[type] : 0;
}

// Gives the address of the member, not the list, so that addResource can create a list that is
// still null.
ContentList** ResourceGroup::listOf(ResType type)
{
    switch (type) {
    case PAGE_SEGMENT: return &pageSegments;
    case CODED_FONT: return &codedFonts;
    case CODE_PAGE: return &codePages;
    case CHARACTER_SET: return &characterSets;
    case FORM_MAP: return &formMaps;
    case OVERLAY: return &overlays;
    case OBJECT_CONTAINER: return &objectContainers;
    }
    return nullptr;
}

int ResourceGroup::addResource(Resource* resource, ResType type, bool wrap)
{
    return addResource(resource, type, wrap, std::vector<Triplet*>());
}

// All the checks come before the first change to a list, so a refused resource leaves no stray
// Begin Resource behind.
int ResourceGroup::addResource(Resource* resource, ResType type, bool wrap, const std::vector<Triplet*>& beginTriplets)
{
    _ao_logDebugInfo("zor::afp::ResourceGroup::addResource");
    // Triplets that reach no Begin Resource are released here.
    struct Unused {
        // Its destructor runs on every return, including an accepted resource added without
        // wrapping, where the triplets have no field to go to. Triplets with a reference count
        // above 0 are held elsewhere and are left alone.
        const std::vector<Triplet*>& triplets;
        bool taken = false;
        ~Unused()
        {
            if (!taken)
                for (Triplet* t : triplets)
                    if (t != nullptr && t->getReferenceCount() == 0)
                        delete t;
        }
    } unused{beginTriplets};
    if (resource == nullptr) {
        _ao_logDebugInfo("\tResource=(null)");
        return -1;
    }
    const char* resourceName = resource->getName();
    // The check looks only in the list of the given kind: "F1" can be added as a coded font and
    // again as a code page, but a second coded font "F1" is refused. Unnamed resources skip the
    // check.
    if (resourceName != nullptr && isResourceFound(resourceName, type, nullptr)) {
        _ao_logDebugInfoVA("\tResource \"%s\" already added", resourceName);
        return -1;
    }
    ContentList** list = listOf(type);
    if (list == nullptr) {
        _ao_logDebugInfoVA("\tResource type %d unknown", (int)type);
        return -1;
    }
    if (wrap && resourceName == nullptr) {
        // Its End Resource would stand without a Begin Resource.
        _ao_logDebugInfo("\tResource without a name, unable to wrap it");
        return -1;
    }
    if (wrap) {
        // Must be set before the call: addBeginResource either attaches the triplets or deletes
        // them itself, and a second release here would free them twice.
        unused.taken = true;
        // The list is created here because addBeginResource gets the pointer by value; it could
        // not hand a new list back, and it adds nothing to a null one.
        addBeginResource(*list == nullptr ? (*list = new ContentList(true)) : *list, resourceName,
                         typeByteOf(type), beginTriplets);
    }
    // The mark tells this entry from the Begin and End Resource around it, which isResourceFound
    // skips.
    addToContent(*list, resource)->setResource(true);
    if (wrap)
        addEndResource(*list, resourceName);
    return 0;
}

bool ResourceGroup::isResourceFound(const char* text, ResType type, int* pageId)
{
    ContentList** list = listOf(type);
    if (text == nullptr || list == nullptr || *list == nullptr)
        return false;
    for (DNode<WritableContext>* node = (*list)->getFirst(); node != nullptr; node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        if (context == nullptr || !context->isResource() || context->getWritable() == nullptr)
            continue;
        Resource* resource = dynamic_cast<Resource*>(context->getWritable());
        if (resource != nullptr && resource->getName() != nullptr && std::strcmp(resource->getName(), text) == 0) {
            // Set only on a match; otherwise the caller's value stays as it was.
            if (pageId != nullptr)
                *pageId = resource->getLastIncludedPageID();
            return true;
        }
    }
    return false;
}

void ResourceGroup::addBeginResource(ContentList* list, const char* resourceName, unsigned char type,
                                     const std::vector<Triplet*>& triplets)
{
    _ao_logDebugInfo("zor::afp::ResourceGroup::addBeginResource");
    if (list == nullptr || resourceName == nullptr) {
        for (Triplet* t : triplets)
            if (t != nullptr && t->getReferenceCount() == 0)
                delete t;
        return;
    }
    ContentList* held = list;
    auto* begin = new BeginResource(resourceName, type);
    for (Triplet* t : triplets)
        begin->addTriplet(t);
    addToContent(held, begin);
}

void ResourceGroup::addEndResource(ContentList* list, const char* resourceName)
{
    _ao_logDebugInfo("zor::afp::ResourceGroup::addEndResource");
    if (list == nullptr)
        return;
    ContentList* held = list;
    addToContent(held, new EndResource(resourceName));
}

int ResourceGroup::writeResourceList(DataStream* stream, unsigned short flags, ContentList* list)
{
    if (stream == nullptr || list == nullptr)
        return -1;
    return writeContent(list, stream, flags);
}

int ResourceGroup::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::ResourceGroup::write");
    // The own stream wins even when the caller passes another one.
    DataStream* out = ownStream != nullptr ? ownStream : stream;
    if (out == nullptr)
        return -1;
    // Object containers go before the overlays and pages whose Map Data
    // Resource fields name them.
    ContentList* const order[] = {formMaps,   objectContainers, overlays,  pageSegments,
                                  codedFonts, characterSets,    codePages};
    bool any = false;
    // A list exists only once something has gone into it, so a non-null pointer is enough to tell
    // that there is something to write.
    for (ContentList* list : order)
        any = any || list != nullptr;
    if (!any)
        return -2;
    // The first failure (-1) of a field or resource is the group's result;
    // -2 tells of a field written without its optional triplets.
    int result = 0;
    // A failure does not stop the writing: results of 0, -2, -1, 0 give -1 in the end, and the
    // remaining entries and the End Resource Group are still written.
    auto note = [&result](int written) {
        if (written == -1 && result == 0)
            result = written;
    };
    // The group's begin and end fields are made for this write and freed at once. They never enter
    // a list, so writing the group again does not pile them up.
    note(std::unique_ptr<BeginResourceGroup>(new BeginResourceGroup(name))->write(out, flags, nullptr));
    for (ContentList* list : order) {
        if (list == nullptr)
            continue;
        for (DNode<WritableContext>* node = list->getFirst(); node != nullptr; node = node->getNextNode()) {
            WritableContext* context = node->getInfo();
            if (context != nullptr && context->getWritable() != nullptr && !context->isSuppressed())
                note(context->getWritable()->write(out, flags, context->getLastWritten()));
        }
    }
    note(std::unique_ptr<EndResourceGroup>(new EndResourceGroup(name))->write(out, flags, nullptr));
    return result;
}

} // namespace afp
} // namespace zor
