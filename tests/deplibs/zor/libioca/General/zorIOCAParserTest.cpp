/*
 * Feeds small hand-built segments and sample files to the parser and checks the contents, tiles,
 * bands and trace lines it builds. Segment just opens a handle; a test then calls
 * zioca_readHeader, which builds the structure, and zioca_readTileImageData, which gathers the
 * bytes of each band. Errors can surface at either step, so the two results are checked
 * separately. The helpers imageData, bandData and content assemble fields with correct lengths,
 * and raw hex is used where a segment has to be malformed.
 */
#include "iocaTestSupport.h"
#include "zorIOCAInternal.h"

#include <memory>

namespace {

// A handle over bytes it keeps alive; finalized at the end.
struct Segment {
    Bytes bytes;
    _zorIOCA* handle = nullptr;
    // Does not read the header, so that each test can check that result itself.
    explicit Segment(Bytes data, int trace = 0) : bytes(std::move(data))
    {
        zioca_initialize(bytes.data(), bytes.size(), trace, &handle);
    }
    ~Segment() { zioca_finalize(&handle); }
    _zorTile* firstTile()
    {
        _zorTile* tile = nullptr;
        zioca_getFirstTile(handle, &tile);
        return tile;
    }
    // Lines come in the order they were written, oldest first. Without tracing the handle has no
    // list, and the result is empty.
    std::vector<std::string> trace() const
    {
        std::vector<std::string> lines;
        for (_zorTraceNode* node = handle->traceList ? handle->traceList->head : nullptr; node; node = node->next)
            lines.push_back(node->text);
        return lines;
    }
};

Bytes filled(size_t n, unsigned char value)
{
    return Bytes(n, value);
}

// The length is two bytes, high byte first: 100 data bytes give 00 64. Data must stay within
// 65,535 bytes, since higher bits of the size are dropped.
Bytes imageData(const Bytes& data)
{
    Bytes out = {0xFE, 0x92, static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size())};
    iocaAppend(out, data);
    return out;
}

Bytes bandData(int band, const Bytes& data)
{
    // The length also covers the band number and the two zero bytes after it, so 3 bytes of data
    // give a length of 6.
    size_t n = data.size() + 3;
    Bytes out = {0xFE, 0x9C, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n),
                 static_cast<unsigned char>(band), 0, 0};
    iocaAppend(out, data);
    return out;
}

// Puts the fields inside one image content of one segment. The closing fields are included, so
// this suits segments that are meant to be complete.
Bytes content(std::initializer_list<Bytes> fields)
{
    Bytes out = iocaHex("70 00 91 01 FF");
    for (const Bytes& field : fields)
        iocaAppend(out, field);
    iocaAppend(out, iocaHex("93 00 71 00"));
    return out;
}

} // namespace

// The parser's results over small segments, one case per row.
TEST(zorIOCAParser, FieldsBuildContentsTilesAndBands)
{
    Bytes toc40 = iocaHex("70 00 91 01 FF FE BB 00 28 00 00");
    iocaAppend(toc40, filled(38, 0x01));

    // A bandCount of 0 ends a case after the header check. Bands 2 and 4 alone still give a count
    // of 4, the highest number seen; the gap is found when the data is read, with -14. In the case
    // of unknown fields, 01 2C is a length of 300, and the skipped bytes are 0x92, so a wrong skip
    // would land among bytes that resemble field codes. The overlong band list announces 4 bands
    // in a field with one byte left for them.
    struct Case {
        const char* name;
        Bytes segment;
        int readHeader;
        int bandCount;
        int readTile;
        std::vector<size_t> bandLengths;
    } cases[] = {
        {"Tile TOC of 40", toc40, -11, 0, 0, {}},
        {"Image Data of 100 and 50", content({imageData(filled(100, 1)), imageData(filled(50, 2))}), 0, 1, 0, {150}},
        {"bands 1 to 4", content({bandData(1, filled(3, 1)), bandData(2, filled(4, 2)), bandData(3, filled(5, 3)),
                                  bandData(4, filled(6, 4))}),
         0, 4, 0, {3, 4, 5, 6}},
        {"bands 2 and 4 only", content({bandData(2, filled(3, 1)), bandData(4, filled(3, 1))}), 0, 4, -14, {}},
        {"band 5", content({bandData(5, filled(3, 1))}), -19, 0, 0, {}},
        {"band 0", content({bandData(0, filled(3, 1))}), -19, 0, 0, {}},
        {"unknown fields skipped", content({iocaHex("5A 03 01 02 03"), iocaHex("FE 41 01 2C"), filled(300, 0x92),
                                            imageData(filled(7, 1))}),
         0, 1, 0, {7}},
        {"ends after a length byte", iocaHex("70 00 91 01 FF 94"), -8, 0, 0, {}},
        {"Image Data past the end", iocaHex("70 00 91 01 FF FE 92 00 10 01 02"), -8, 0, 0, {}},
        {"band list longer than Band Image", content({iocaHex("98 02 04 08 08")}), -8, 0, 0, {}},
        {"parameter before any content", iocaHex("70 00 94 09 00 0B B8 0B B8 00 10 00 10"), -10, 0, 0, {}},
        {"Image Data before any content", iocaHex("FE 92 00 01 00"), -13, 0, 0, {}},
        {"not an image object", iocaHex("70 00 91 01 FE"), -1, 0, 0, {}},
        {"Begin Tile outside a content", iocaHex("8C 00"), -12, 0, 0, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment s(c.segment);
        EXPECT_EQ(c.readHeader, zioca_readHeader(s.handle));
        // Also called after a failed read, where the tile it returns is not looked at.
        _zorTile* tile = s.firstTile();
        if (c.bandCount == 0)
            continue;
        ASSERT_NE(nullptr, tile);
        EXPECT_EQ(c.bandCount, tile->bandCount);
        EXPECT_EQ(c.readTile, zioca_readTileImageData(s.handle, tile));
        for (size_t i = 0; i < c.bandLengths.size(); i++) {
            ASSERT_NE(nullptr, tile->bandData[i]);
            // Several Image Data fields of one tile add up in a single band: 100 + 50 gives 150.
            EXPECT_EQ(c.bandLengths[i], tile->bandData[i]->length);
        }
    }
}

TEST(zorIOCAParser, TileTocRemainderIsTraced)
{
    // The length 0x28 is 40. Two bytes come first, and of the 38 left one repeating group of 26
    // fits, leaving the 12 that the trace reports.
    Bytes segment = iocaHex("70 00 91 01 FF FE BB 00 28 00 00");
    iocaAppend(segment, filled(38, 0));
    Segment s(segment, 1);
    EXPECT_EQ(-11, zioca_readHeader(s.handle));
    std::vector<std::string> trace = s.trace();
    EXPECT_EQ("\t\t\tTile TOC repeating group length invalid.Length:12", trace.back());
    EXPECT_EQ("\tzioca_initialize()", trace.front());
}

TEST(zorIOCAParser, DataIsGatheredInFieldOrderAndReversedOnce)
{
    Bytes first = filled(100, 0x01), second = filled(50, 0x03);
    // The last 01 of the encoding field asks for least significant bit first. The data is mirrored
    // while it is gathered, 0x01 to 0x80 and 0x03 to 0xC0, and offsets 99 and 100 are the seam
    // between the two fields.
    Segment s(content({iocaHex("95 03 03 01 01"), imageData(first), imageData(second)}));
    ASSERT_EQ(0, zioca_readHeader(s.handle));
    _zorTile* tile = s.firstTile();
    ASSERT_EQ(0, zioca_readTileImageData(s.handle, tile));
    _zorImageData* band = tile->bandData[0];
    EXPECT_EQ(0x80, band->data[0]);
    EXPECT_EQ(0x80, band->data[99]);
    EXPECT_EQ(0xC0, band->data[100]);
    // The order is set back to 0 because the bytes are now most significant bit first. That keeps
    // the second read below from mirroring them again, which would give 0x01.
    EXPECT_EQ(0, tile->props->fillBitOrder);
    ASSERT_EQ(0, zioca_readTileImageData(s.handle, tile));
    EXPECT_EQ(0x80, tile->bandData[0]->data[0]);
}

TEST(zorIOCAParser, TiledContentsStartLaterTilesFromDefaults)
{
    // The first tile sets its own size and compression, and the two after it are empty. They must
    // show the defaults, compression 3 and width 0, and not the values of the tile before.
    Segment s(iocaHex("70 00 91 01 FF FE BB 00 02 00 00"
                      "8C 00 B6 09 00 00 00 10 00 00 00 08 02 95 02 83 01 8D 00"
                      "8C 00 8D 00 8C 00 8D 00 93 00 71 00"));
    ASSERT_EQ(0, zioca_readHeader(s.handle));
    _zorImageContent* first = nullptr;
    zioca_getFirstImageContent(s.handle, &first);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(3u, first->tileCount);
    EXPECT_TRUE(first->hasTileToc);
    _zorTile* tile = s.firstTile();
    EXPECT_EQ(16u, tile->props->width);
    EXPECT_EQ(2, tile->props->relativeResolution);
    EXPECT_EQ(0x83, tile->props->compression);
    int tiles = 1;
    // After the last tile the call returns non-zero and sets tile to null, which ends the loop.
    // The count starts at 1 for the tile already fetched.
    while (zioca_getNextTile(s.handle, &tile) == 0) {
        EXPECT_EQ(3, tile->props->compression);
        EXPECT_EQ(0u, tile->props->width);
        tiles++;
    }
    EXPECT_EQ(3, tiles);
    EXPECT_EQ(nullptr, tile);
}

TEST(zorIOCAParser, SampleSegments)
{
    Segment bim(iocaSegmentOf("bim.afp"));
    ASSERT_EQ(0, zioca_readHeader(bim.handle));
    int count = 0;
    zioca_getImageContentCount(bim.handle, &count);
    EXPECT_EQ(1, count);
    _zorImageContent* content = nullptr;
    zioca_getFirstImageContent(bim.handle, &content);
    EXPECT_TRUE(content->hasTileToc);
    _zorTile* tile = bim.firstTile();
    ASSERT_NE(nullptr, tile);
    _zorImageProps* props = tile->props;
    EXPECT_EQ(711u, props->width);
    EXPECT_EQ(497u, props->height);
    EXPECT_EQ(2, props->relativeResolution);
    EXPECT_EQ(0x83, props->compression);
    EXPECT_EQ(4, tile->bandCount);
    ASSERT_EQ(0, zioca_readTileImageData(bim.handle, tile));
    // Three of these lengths exceed 65,535, more than one field with a two-byte length can carry,
    // so the bands have to be joined from several fields.
    const uint64_t lengths[] = {13233, 75823, 102383, 68823};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(lengths[i], tile->bandData[i]->length) << "band " << i + 1;

    Segment oneBit(iocaSegmentOf("resource_name_match.afp"));
    ASSERT_EQ(0, zioca_readHeader(oneBit.handle));
    tile = oneBit.firstTile();
    EXPECT_EQ(1, tile->props->ideSize);
    EXPECT_EQ(3, tile->props->compression);

    Segment eightBit(iocaSegmentOf("expected_resource.afp"));
    ASSERT_EQ(0, zioca_readHeader(eightBit.handle));
    EXPECT_EQ(8, eightBit.firstTile()->props->ideSize);

    // An Image Data of length 0 followed by loose bytes: the bytes are read
    // as fields until one runs past the end.
    Segment span(iocaSegmentOf("IPDSpan.afp"));
    EXPECT_EQ(-8, zioca_readHeader(span.handle));
}
