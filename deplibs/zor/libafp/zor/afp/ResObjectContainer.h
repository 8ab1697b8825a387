// zor::afp::ResObjectContainer: an object container as a resource (a
// TrueType font, a TIFF or JPEG picture): Begin Object Container with the
// object's classification, the object's data in Object Container Data
// fields, End Object Container. The container keeps its own copy of the
// data, so it can be written after the object it came from is gone.
#ifndef ZOR_AFP_RESOBJECTCONTAINER_H
#define ZOR_AFP_RESOBJECTCONTAINER_H

#include <cstddef>
#include <vector>

#include "ObjectTriplets.h"
#include "Resource.h"

namespace zor {
namespace afp {

class ResObjectContainer : public Resource {
public:
    // Object Container Data fields carry at most this many data bytes each.
    static const int DATA_BLOCK = 8192;

    // name: the container's eight-character name; objectClass as the Object
    // Classification triplet takes it (X'41' for a font, X'01' otherwise).
    ResObjectContainer(const char* name, const unsigned char* data, size_t length,
                       ObjectClassificationTriplet::ObjectType type, unsigned char objectClass);
    ~ResObjectContainer() override = default;

    size_t getDataLength() const { return data.size(); }
    int initialize() override { return 0; }
    int finalize() override { return 0; }
    // -1 without a stream; otherwise the first failure of a field, or 0.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    std::vector<unsigned char> data;
    ObjectClassificationTriplet::ObjectType type;
    unsigned char objectClass;
};

} // namespace afp
} // namespace zor

#endif
