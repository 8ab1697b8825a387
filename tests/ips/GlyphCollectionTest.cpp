/*
 * Checks how glyphs are built from raster data and metrics, and who frees them. addGlyph copies
 * the caller's raster into a new glyph and appends it to a list that exists only once a glyph has
 * been added, so a null list means that nothing got in. The file-backed collection adds one more
 * owned thing, a font file that its destructor may remove from disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "GlyphCollection.h"
#include "vmrTestSupport.h"

using namespace de::tovi::ips;

namespace {

// Returned by the metric getters when there is no value for the rotation.
const int32_t kNotSet = 2147483647;

// The getters with the values of the details record {10, 11, ..., 16}.
struct Metric {
    int32_t (GlyphMetrics::*get)(ORIENTATION) const;
    int32_t value;
};
// Every value differs, so a getter that reads a neighbour's field is caught.
const Metric kMetrics[] = {
    {&GlyphMetrics::getWidth, 10},  {&GlyphMetrics::getAscender, 11},
    {&GlyphMetrics::getDescender, 12}, {&GlyphMetrics::getASpace, 13},
    {&GlyphMetrics::getBSpace, 14}, {&GlyphMetrics::getCSpace, 15},
    {&GlyphMetrics::getBaselineOffset, 16},
};

TEST(GlyphCollectionTest, ARasterGlyphTakesItsDataAndFillsRotationZeroFromTheFirstDetails)
{
    GlyphCollection collection;
    const unsigned char raster[] = {1, 2, 3, 4};
    // Passed below as the second of the four details arguments, which stands for rotation 90.
    const _GlyphMetricsDetails at1 = {10, 11, 12, 13, 14, 15, 16};
    collection.addGlyph("A", "/A", 7, 9, raster, 4, nullptr, &at1, nullptr, nullptr);
    ASSERT_NE(nullptr, collection.getGlyphList());
    ASSERT_EQ(1, collection.getGlyphList()->getCount());

    Glyph* glyph = collection.getGlyphList()->getElementAt(0);
    EXPECT_STREQ("A", glyph->getName());
    EXPECT_STREQ("/A", glyph->getPostScriptName());
    // The cast succeeds only if addGlyph made a raster definition and not a plain GlyphDefinition.
    RasterGlyphDefinition* def = dynamic_cast<RasterGlyphDefinition*>(glyph->getGlyphDefinition());
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(7, def->getWidth());
    EXPECT_EQ(9, def->getHeight());
    EXPECT_EQ(4, def->getRasterDataLen());
    EXPECT_EQ(0, memcmp(raster, def->getRasterData(), 4));
    // A different address means a copy was taken, so the caller may release its raster after the
    // call.
    EXPECT_NE(raster, def->getRasterData());

    const GlyphMetrics* m = glyph->getGlyphMetrics();
    for (const Metric& metric : kMetrics) {
        SCOPED_TRACE(metric.value);
        // Rotation 0 got no details of its own and takes those of rotation 90: the width is 10 for
        // both. Rotations 180 and 270 are not filled in this way.
        EXPECT_EQ(metric.value, (m->*metric.get)(ORIENTATION_0));
        EXPECT_EQ(metric.value, (m->*metric.get)(ORIENTATION_90));
        EXPECT_EQ(kNotSet, (m->*metric.get)(ORIENTATION_180));
        EXPECT_EQ(kNotSet, (m->*metric.get)(ORIENTATION_270));
    }
}

TEST(GlyphCollectionTest, RefusedAndFailedGlyphsAddNothing)
{
    GlyphCollection collection;
    // A glyph without a name is refused quietly, even though its PostScript name is given.
    collection.addGlyph(nullptr, "/A", 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    collection.addGlyph(static_cast<Glyph*>(nullptr));
    EXPECT_EQ(nullptr, collection.getGlyphList());

    // A raster length no buffer can have is an allocation failure; what was
    // built is freed again.
    const unsigned char raster[] = {1};
    std::string thrown;
    try {
        // The length -1 turns into a huge unsigned size, which no allocation can satisfy. The
        // failure is thrown as a plain C string, so a handler for std::exception would not catch
        // it.
        collection.addGlyph("A", nullptr, 1, 1, raster, -1, nullptr, nullptr, nullptr, nullptr);
    } catch (const char* text) {
        thrown = text;
    }
    EXPECT_EQ("Memory allocation for de::tovi::ips::GlyphCollection::addGlyph failed", thrown);
    EXPECT_EQ(nullptr, collection.getGlyphList());

    // Without raster data the glyph has no buffer.
    collection.addGlyph("B", nullptr, 1, 1, nullptr, 5, nullptr, nullptr, nullptr, nullptr);
    Glyph* glyph = collection.getGlyphList()->getElementAt(0);
    // The length 5 passed without data allocates nothing, so a reader must look at the pointer
    // before it trusts a length.
    EXPECT_EQ(nullptr, static_cast<RasterGlyphDefinition*>(glyph->getGlyphDefinition())->getRasterData());
    EXPECT_EQ(kNotSet, glyph->getGlyphMetrics()->getWidth(ORIENTATION_0));
}

TEST(GlyphCollectionTest, ReplacedMembersAreFreed)
{
    Glyph glyph;
    glyph.setGlyphDefinition(new RasterGlyphDefinition());
    // A raster definition is replaced by a plain one, so the glyph must free the old object
    // completely whichever kind it holds.
    glyph.setGlyphDefinition(new GlyphDefinition());
    glyph.setGlyphMetrics(new GlyphMetrics());
    glyph.setGlyphMetrics(new GlyphMetrics());
    glyph.setName("x");
    glyph.setName(nullptr);
    EXPECT_EQ(nullptr, glyph.getName());

    RasterGlyphDefinition def;
    const unsigned char raster[] = {1, 2};
    def.setRasterData(raster, 2);
    def.setRasterData(nullptr, 0);
    EXPECT_EQ(nullptr, def.getRasterData());
    // Clearing the data drops the buffer but leaves the length at 2; only the null pointer tells
    // that there is no data.
    EXPECT_EQ(2, def.getRasterDataLen());

    GlyphMetrics m;
    m.setWidth(ORIENTATION_0, 5);
    m.setWidth(static_cast<ORIENTATION>(4), 6);
    // Rotation 4 is out of range: the set stores nothing, so 6 is lost, and the get falls back to
    // rotation 0 with 5.
    EXPECT_EQ(5, m.getWidth(static_cast<ORIENTATION>(4)));
}

class FileGlyphCollectionTest : public vmrTempDirTest {};

TEST_F(FileGlyphCollectionTest, TheFileGoesWithTheCollectionOnlyWhenToldSo)
{
    // The file goes only if the flag is set and the collection knows a name. In the third case the
    // flag is set without a name, so the file stays.
    struct Case {
        bool deleteFile;
        bool named;
        bool remains;
    } cases[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        const std::string file = path("font.pfb");
        ASSERT_TRUE(vmrWriteFile(file, {1, 2, 3}));
        FileGlyphCollection* collection = new FileGlyphCollection();
        EXPECT_FALSE(collection->isDeleteFile());
        if (c.named)
            collection->setFilename(file.c_str());
        collection->setDeleteFile(c.deleteFile);
        // Deleting through the base pointer works only with a virtual destructor; the file removal
        // belongs to the derived class.
        GlyphCollection* base = collection;
        delete base;
        EXPECT_EQ(c.remains, access(file.c_str(), F_OK) == 0) << c.deleteFile << c.named;
    }
    // A file that is already gone is only logged.
    FileGlyphCollection* collection = new FileGlyphCollection();
    // The temporary path string dies at the end of this statement, so the collection needs its own
    // copy for its destructor to use.
    collection->setFilename(path("missing.pfb").c_str());
    collection->setDeleteFile(true);
    delete collection;
}

} // namespace
