/*
 * Writes an object held in memory straight to a stream as a begin field, data fields and an end
 * field. No content list is involved: write creates its fields anew on each call and leaves the
 * stored data unchanged. A failed field does not stop the ones after it.
 */
#include "ResObjectContainer.h"

#include <cstring>
#include <memory>

#include "BeginEnd.h"
#include "DataStream.h"
#include "Logger.h"
#include "SFITemplates.h"

namespace zor {
namespace afp {

ResObjectContainer::ResObjectContainer(const char* name, const unsigned char* bytes, size_t length,
                                       ObjectClassificationTriplet::ObjectType objectType, unsigned char objectClass)
    : Resource(name), type(objectType), objectClass(objectClass)
{
    if (bytes != nullptr && length > 0)
        data.assign(bytes, bytes + length);
}

int ResObjectContainer::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfoVA("zor::afp::ResObjectContainer::write %s", getName() != nullptr ? getName() : "(null)");
    if (stream == nullptr)
        return -1;
    int result = 0;
    // Remembers a failure while the remaining fields are still written; results of 0 or more are
    // ignored.
    auto note = [&result](int written) {
        if (written < 0 && result == 0)
            result = -1;
    };
    std::unique_ptr<BeginObjectContainer> begin(new BeginObjectContainer(getName()));
    auto* classification = new ObjectClassificationTriplet(type);
    classification->setObjectClass(objectClass);
    // The data follows in Object Container Data fields; no object
    // environment group.
    classification->setStructureFlags(0xDC00);
    begin->addTriplet(classification);
    note(begin->write(stream, flags, nullptr));
    unsigned char head[8];
    // 20,000 bytes go out as blocks of 8192, 8192 and 3616; empty data writes no data field.
    for (size_t at = 0; at < data.size(); at += DATA_BLOCK) {
        size_t n = data.size() - at < (size_t)DATA_BLOCK ? data.size() - at : (size_t)DATA_BLOCK;
        // Each block starts from a fresh copy of the template and gets its own length, which
        // includes the 8 header bytes: 8200 for a full block.
        std::memcpy(head, SFI_OCD, sizeof head);
        put16(head, (unsigned int)(sizeof head + n));
        note(StructuredField::writeIntroducer(stream, flags));
        note(stream->write(head, (int)sizeof head));
        note(stream->write(data.data() + at, (int)n));
    }
    note(std::unique_ptr<EndObjectContainer>(new EndObjectContainer(getName()))->write(stream, flags, nullptr));
    return result;
}

} // namespace afp
} // namespace zor
