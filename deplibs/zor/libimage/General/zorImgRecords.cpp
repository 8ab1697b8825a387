/*
 * Sets the starting state of an image description and releases a bitmap's block. Decode parameters
 * sit in a table indexed directly by parameter id, and a zeroed cell stands for a parameter that
 * was not set.
 */
#include "zorImgRecords.h"

#include <cstring>

_zorImgInfo::_zorImgInfo()
    : Type(ZORIMG_IMGTYPE_UNKNOWN), Width(0), Height(0), Compression(ZORIMG_COMPRESSION_UNCOMPRESSED),
      BitsPerPixel(1), BitsPerSample(1), SamplesPerPixel(1), BandCount(1), XResolution(300), YResolution(300),
      ColorCount(0), Photometric(0), FillOrder(1), RelativeResolution(1), StripCount(0), Predictor(-1),
      TileHorizontalOffset(-1), TileVerticalOffset(-1), DataPadded(false), Tiled(false), TileCount(0), TileWidth(0),
      TileHeight(0), TileAcross(0), TileDown(0), EdgeTileWidth(0), EdgeTileHeight(0), Transparent(false),
      TransparencyType(ZORIMG_TRANSPARENCY_NONE), TransparentColor{0, 0, 0, 0}, TransparentColorIndex(-1),
      Orientation(0), ExtraSamples(0), UnspecifiedExtraSamples(0), ExtraSampleBits(0), AlphaBitsPerPixel(0),
      AssociatedAlpha(false)
{
    // getDecodeParm tells set cells from unset ones by their bytes, so without this clearing
    // leftover memory would read as parameters.
    std::memset(DecodeParms, 0, sizeof DecodeParms);
}

namespace {
bool isDecodeParm(int id)
{
    return id >= ZORIMG_PARAM_PREDICTOR && id <= ZORIMG_PARAM_RESERVED_50;
}
} // namespace

void _zorImgInfo::addDecodeParm(ZORIMG_PARAM id, zorImgParamValue& value)
{
    // The whole 1,024-byte cell is copied, so the caller must pass a full union, not just the
    // member it filled.
    if (isDecodeParm(id))
        std::memcpy(&DecodeParms[id], &value, sizeof value);
}

zorImgParamValue* _zorImgInfo::getDecodeParm(ZORIMG_PARAM id)
{
    if (!isDecodeParm(id))
        return nullptr;
    static const unsigned char zero[8] = {0};
    if (std::memcmp(DecodeParms[id].StringValue, zero, sizeof zero) == 0)
        return nullptr;
    return &DecodeParms[id];
}

_zorImgDIB::_zorImgDIB()
    : Buffer(nullptr), Header(nullptr), ColorTable(nullptr), Bits(nullptr)
{
}

_zorImgDIB::~_zorImgDIB()
{
    // The other three pointers point into this block, so only Buffer is freed.
    delete[] Buffer;
    Buffer = nullptr;
    Header = nullptr;
    ColorTable = nullptr;
    Bits = nullptr;
}
