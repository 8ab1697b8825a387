/*
 * Splits one long buffer into consecutive fields, giving each piece its own patched copy of the
 * caller's introducer.
 */
#include "ChunkedFields.h"

#include <cstring>

#include "DataStream.h"

namespace zor {
namespace afp {

int writeInChunks(DataStream* stream, unsigned short flags, const unsigned char* introducer,
                  const unsigned char* data, uint64_t length, unsigned int chunk)
{
    if (stream == nullptr || data == nullptr || length == 0)
        return -1;
    int result = 0;
    // Counted in 64 bits: no picture is too large for its fields.
    for (uint64_t at = 0; at < length; at += chunk) {
        // A length of 20 with chunk 8 gives 8, 8 and 4 bytes, announced as 16, 16 and 12. The
        // chunk must be at least 1 to advance, and at most 65527 to fit the 16-bit length.
        const unsigned int n = (unsigned int)(length - at < chunk ? length - at : chunk);
        unsigned char head[8];
        std::memcpy(head, introducer, sizeof head);
        put16(head, 8 + n);
        StructuredField::writeIntroducer(stream, flags);
        stream->write(head, (int)sizeof head);
        result = stream->write(data + at, (int)n);
    }
    return result;
}

} // namespace afp
} // namespace zor
