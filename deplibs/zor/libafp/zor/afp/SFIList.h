// zor::afp::SFIList: structured fields handed over as they were read
// (an AFP page's stored fields, say), written unchanged where the list
// stands in its document or page.
#ifndef ZOR_AFP_SFILIST_H
#define ZOR_AFP_SFILIST_H

#include "Writable.h"

namespace zor {
namespace afp {

class SFIList : public Writable {
public:
    SFIList() = default;
    ~SFIList() override;
    SFIList(const SFIList&) = delete;
    SFIList& operator=(const SFIList&) = delete;

    // One field as stored: it starts with its two-byte big-endian length,
    // which counts the whole field (X'5A' not included) and must lie
    // between 8 and `available`. The bytes are copied. 0 taken, -1 refused
    // (null, too short, or a length the block does not hold).
    int addField(const unsigned char* field, unsigned long available);
    unsigned long getFieldCount() const;

    // Each field in order, X'5A' first when the flags ask for it; the
    // result of the last write, -1 when the list is empty or without stream.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ContentList* fields = nullptr;
};

} // namespace afp
} // namespace zor

#endif
