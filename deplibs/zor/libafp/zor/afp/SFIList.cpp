/*
 * Copies length-prefixed fields from a caller's buffer into a list and writes them in order. Each
 * addField call takes one field; bytes after it are ignored.
 */
#include "SFIList.h"

#include "Logger.h"
#include "StructuredField.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

SFIList::~SFIList() { delete fields; }

int SFIList::addField(const unsigned char* field, unsigned long available)
{
    if (field == nullptr || available < 8)
        return -1;
    // For example, bytes 00 10 give 16: with 20 bytes available the first 16 are copied, with 12
    // the field is refused.
    unsigned long length = ((unsigned long)field[0] << 8) | field[1];
    if (length < 8 || length > available) {
        _ao_logWarningVA("zor::afp::SFIList::addField = Field length %lu does not fit the %lu bytes given", length,
                         available);
        return -1;
    }
    StructuredField* copy = new StructuredField();
    copy->setData(field, length);
    addToContent(fields, copy);
    return 0;
}

unsigned long SFIList::getFieldCount() const { return fields != nullptr ? (unsigned long)fields->getCount() : 0; }

int SFIList::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::SFIList::write");
    if (stream == nullptr || fields == nullptr)
        return -1;
    return writeContent(fields, stream, flags);
}

} // namespace afp
} // namespace zor
