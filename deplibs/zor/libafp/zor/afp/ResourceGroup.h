// zor::afp::ResourceGroup: the resources of one output (or of a whole run),
// one list per kind, each resource once per kind and exact name, each
// wrapped in Begin and End Resource. Written whole between Begin and End
// Resource Group, to a data stream of its own (a separate resource file) or
// to the stream it is given, in a fixed order of kinds.
#ifndef ZOR_AFP_RESOURCEGROUP_H
#define ZOR_AFP_RESOURCEGROUP_H

#include <vector>

#include "GenericSpool.h"

namespace zor {
namespace afp {

class Resource;
class Triplet;

class ResourceGroup : public Writable {
public:
    // The kind of a resource; its Begin Resource carries the matching
    // resource object type byte.
    enum ResType : int {
        PAGE_SEGMENT = 1,
        CODED_FONT = 2,
        CODE_PAGE = 3,
        CHARACTER_SET = 4,
        FORM_MAP = 5,
        OVERLAY = 6,
        OBJECT_CONTAINER = 7
    };

    ResourceGroup() = default;
    // The group owns the stream from now on.
    explicit ResourceGroup(DataStream* ownStream) : ownStream(ownStream) {}
    // Releases every resource and wrapper, the name and the own stream.
    ~ResourceGroup() override;
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    void setName(const char* name);
    const char* getName() const { return name; }
    DataStream* getDataStream() const { return ownStream; }
    // Work on the own stream only: open gives -1 without one.
    int open();
    int close();
    // State bits only: the group's fields are made when it is written.
    int initialize();
    int finalize();
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }

    // 0 when the group took the resource (it then holds one reference),
    // -1 when it was refused: null, a kind outside 1 to 7, a repeat of a
    // kind and name, or an unnamed resource to be wrapped (its Begin
    // Resource could not name it). A refused resource stays the caller's.
    int addResource(Resource* resource, ResType type, bool wrap);
    // As above, the Begin Resource carrying the given triplets too (an
    // object container's classification and its full name); the triplets
    // are the group's whatever the answer.
    int addResource(Resource* resource, ResType type, bool wrap, const std::vector<Triplet*>& beginTriplets);
    // A resource of the kind with exactly this name (case counts); its
    // page id goes to *pageId (when set).
    bool isResourceFound(const char* name, ResType type, int* pageId);

    // BRG, the kinds in the order form maps, object containers, overlays,
    // page segments, coded fonts, character sets, code pages, then ERG; to the own stream when
    // there is one. -1 without any stream, -2 (nothing written) when no
    // resource was ever added; otherwise 0 or the first list's failure.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    // The list's entries in order; the last result, -1 when none.
    int writeResourceList(DataStream* stream, unsigned short flags, ContentList* list);
    void addBeginResource(ContentList* list, const char* name, unsigned char type,
                          const std::vector<Triplet*>& triplets = std::vector<Triplet*>());
    void addEndResource(ContentList* list, const char* name);

    // The resource object type byte of a kind, 0 outside 1 to 7.
    static unsigned char typeByteOf(ResType type);

private:
    ContentList** listOf(ResType type);

    unsigned char state = 0;
    char* name = nullptr;
    ContentList* formMaps = nullptr;
    ContentList* overlays = nullptr;
    ContentList* pageSegments = nullptr;
    ContentList* codedFonts = nullptr;
    ContentList* codePages = nullptr;
    ContentList* characterSets = nullptr;
    ContentList* objectContainers = nullptr;
    DataStream* ownStream = nullptr;
};

} // namespace afp
} // namespace zor

#endif
