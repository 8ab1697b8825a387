// Data too long for one structured field, written as a run of fields of
// the same kind (Image Picture Data, IM Image Raster Data).
#ifndef ZOR_AFP_CHUNKEDFIELDS_H
#define ZOR_AFP_CHUNKEDFIELDS_H

#include <cstdint>

#include "StructuredField.h"

namespace zor {
namespace afp {

// Data cut into consecutive fields of the 8-byte introducer (length set
// to 8 plus the chunk) and at most `chunk` bytes each; a length that is a
// multiple of the chunk has no empty last field. The data are written
// from where they are. The last result; -1 without a stream or data.
int writeInChunks(DataStream* stream, unsigned short flags, const unsigned char* introducer,
                  const unsigned char* data, uint64_t length, unsigned int chunk);

} // namespace afp
} // namespace zor

#endif
