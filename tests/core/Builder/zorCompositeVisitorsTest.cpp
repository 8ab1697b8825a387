// The composite visitors: which engine receives each event and in which
// order, engine ownership, page end with fetched images, and the
// pass-through decision for a PDF page's image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vmrRecordingVisitor.h"
#include "vmrTestSupport.h"
#include "zorCompositeVisitors.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPDFPage.h"
#include "zorPtocaPage.h"

namespace {

// Hands out the process-wide settings object. passThrough takes no settings as arguments, yet its
// answer changes with the values set here, so each test sets the values it depends on before it
// calls the composite.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// An engine that writes the events the routing tests look at into a
// journal shared with the other engine, and hands out one image at page
// end when asked to.
class JournalEngine : public vmrRecordingVisitor {
public:
    // The journal is borrowed and must outlive the engine. The optional gone flag is written by
    // the destructor, so it must outlive the engine as well; a test that doesn't watch for
    // deletion leaves it null.
    JournalEngine(const std::string& n, std::vector<std::string>* j, bool* gone = nullptr)
        : vmrRecordingVisitor(false), name(n), journal(j), deleted(gone)
    {
    }
    ~JournalEngine() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    // Entries take the form engine:event, for example "raster:cleanup", so one shared vector shows
    // both who received an event and the order across the two engines.
    void note(const std::string& event) { journal->push_back(name + ":" + event); }

    void tagBeginParagraph() override { note("tagBeginParagraph"); }
    void writeBeginContentBlock(zorContentBlock*) override { note("writeBeginContentBlock"); }
    void finalizeDoc() override { note("finalizeDoc"); }
    void cleanup() override { note("cleanup"); }
    void writeTextObject(zorTextObject*) override { note("writeTextObject"); }
    // Besides the journal entry, keeps the address of the image it was handed, so a test can tell
    // a page's own image from one that fetched() made.
    void writeImageObject(zorImageObject* image) override
    {
        note("writeImageObject");
        written = image;
    }
    void finalizePage() override { note("finalizePage"); }
    void setCoordinateSystemAxisOrigin() override { note("setCoordinateSystemAxisOrigin"); }
    void initializePage(zorPage* page) override
    {
        // Names zorVisitor's version directly, so the base handling of the page start still runs
        // and this engine adds only its journal entry.
        zorVisitor::initializePage(page);
        note("initializePage");
    }
    // Neither fetch method writes to the journal, so fetches don't show up in the expected event
    // lists. Only the whole-page fetch below is counted.
    zorLinkedList<zorGraphicObject>* processAndFetchRasterBlocksAsImage(zorPage*) override { return fetched(); }
    zorLinkedList<zorGraphicObject>* processAndFetchPageAsImage(zorPage*, bool) override
    {
        ++pageFetches;
        return fetched();
    }
    // Answers both kinds of fetch. With givesImage unset it returns nullptr, the case of nothing
    // to write; otherwise each call builds a new list holding one new image, so its address can't
    // equal that of an image still owned by a page.
    zorLinkedList<zorGraphicObject>* fetched()
    {
        if (!givesImage)
            return nullptr;
        auto* list = new zorLinkedList<zorGraphicObject>(true);
        list->add(new zorImageObject());
        return list;
    }

    std::string name;
    std::vector<std::string>* journal;
    bool* deleted;
    bool givesImage = false;
    // Last image received, null until then. The tests only compare this address and don't read
    // through it, because a fetched image need not live on after the page end.
    zorImageObject* written = nullptr;
    // Counts calls to processAndFetchPageAsImage. Zero after a page end means the page was not
    // rendered to an image.
    int pageFetches = 0;
};

// A composite with both engines in place and one journal between them. The journal is declared
// before the composite, so it is built first and destroyed last and the engines' pointer to it
// stays valid. The output and raster pointers are borrowed: the composite owns the engines, and
// replacing one there ends the use of its pointer here.
template <class Composite> struct Pair {
    std::vector<std::string> journal;
    Composite composite;
    JournalEngine* output;
    JournalEngine* raster;
    Pair()
    {
        output = new JournalEngine("output", &journal);
        raster = new JournalEngine("raster", &journal);
        composite.setOutputEngine(output);
        composite.setRasterEngine(raster);
    }
};

class CompositeVisitorsTest : public vmrRegistryTest {};

// Sends one event at a time to a fresh pair of each composite kind, so the journal holds that
// event alone. The two kinds differ in order and in reach: the coded one sends text to both
// engines, the non-coded one to the raster engine only, and a paragraph tag reaches the raster
// engine only in the non-coded one.
TEST_F(CompositeVisitorsTest, EventsReachTheEnginesInTheirOrder)
{
    struct Case {
        const char* event;
        // The lambdas capture nothing, so they convert to plain function pointers. They pass null
        // objects, which works because the journal engines don't look at those arguments.
        void (*send)(zorVisitor*);
        std::vector<std::string> coded, nonCoded;
    } cases[] = {
        {"tag", [](zorVisitor* v) { v->tagBeginParagraph(); }, {"output:tagBeginParagraph"},
         {"raster:tagBeginParagraph", "output:tagBeginParagraph"}},
        {"block", [](zorVisitor* v) { v->writeBeginContentBlock(nullptr); }, {"output:writeBeginContentBlock"},
         {"raster:writeBeginContentBlock", "output:writeBeginContentBlock"}},
        {"text", [](zorVisitor* v) { v->writeTextObject(nullptr); },
         {"output:writeTextObject", "raster:writeTextObject"}, {"raster:writeTextObject"}},
        {"finalizeDoc", [](zorVisitor* v) { v->finalizeDoc(); }, {"raster:finalizeDoc", "output:finalizeDoc"},
         {"output:finalizeDoc", "raster:finalizeDoc"}},
        {"cleanup", [](zorVisitor* v) { v->cleanup(); }, {"raster:cleanup", "output:cleanup"},
         {"raster:cleanup", "output:cleanup"}},
        {"initializePage", [](zorVisitor* v) { v->initializePage(nullptr); },
         {"output:initializePage", "raster:initializePage"}, {"output:initializePage", "raster:initializePage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Pair<zorCodedVisitor> coded;
        c.send(&coded.composite);
        EXPECT_EQ(c.coded, coded.journal);
        Pair<zorNonCodedVisitor> nonCoded;
        c.send(&nonCoded.composite);
        EXPECT_EQ(c.nonCoded, nonCoded.journal);
    }
}

TEST_F(CompositeVisitorsTest, EnginesBelongToTheComposite)
{
    std::vector<std::string> journal;
    // The journal and both flags live outside the block below, because an engine deleted with the
    // composite at the block's end still writes to its flag.
    bool firstGone = false, secondGone = false;
    {
        zorNonCodedVisitor composite;
        composite.setOutputEngine(new JournalEngine("first", &journal, &firstGone));
        // Setting a second output engine deletes the first at once, while the second stays alive.
        composite.setOutputEngine(new JournalEngine("second", &journal, &secondGone));
        EXPECT_TRUE(firstGone);
        EXPECT_FALSE(secondGone);
        auto* raster = new JournalEngine("raster", &journal);
        composite.setRasterEngine(raster);
        // The composite sets the operating mode of its raster engine: raster mode under the
        // non-coded composite, output mode under the coded one at the end of this test.
        EXPECT_EQ(zorVisitor::OPMODE_RASTER, raster->operatingAs());
        // A null engine deletes the current one and leaves the slot empty. The raster engine is
        // still set, so the checks below show that a missing output engine alone makes the
        // composite uninitialized and makes initializeDoc return -1.
        composite.setOutputEngine(nullptr);
        EXPECT_TRUE(secondGone);
        EXPECT_EQ(nullptr, composite.getOutputEngine());
        EXPECT_FALSE(composite.isInitialized());
        EXPECT_EQ(-1, composite.initializeDoc(nullptr));
    }
    zorCodedVisitor coded;
    auto* raster = new JournalEngine("raster", &journal);
    coded.setRasterEngine(raster);
    EXPECT_EQ(zorVisitor::OPMODE_OUTPUT, raster->operatingAs());
}

TEST_F(CompositeVisitorsTest, AnExceptionHasOneOwner)
{
    Pair<zorCodedVisitor> pair;
    auto* e = new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR, false);
    // The composite passes the exception to the output engine only. If the raster engine held the
    // same pointer too, there would be two owners for one object.
    pair.composite.setCurrentException(e);
    EXPECT_EQ(e, pair.output->getCurrentException());
    EXPECT_EQ(nullptr, pair.raster->getCurrentException());
    // A second one replaces the first at its one owner.
    pair.composite.setCurrentException(
        new zorException(__FILE__, __LINE__, zorException::UNKNOWN_ERROR, zorException::SEVERITY_ERROR, false));
    // Engines only forget their exception when they go: let it go here.
    pair.output->setCurrentException(nullptr);
}

// The raster engine finishes its page first, so its image can be written while the output page is
// still open; the output engine's finalizePage comes after the write. The non-coded composite also
// sets the axis origin on the output engine before the write and on the raster engine at the very
// end.
TEST_F(CompositeVisitorsTest, PageEndWritesTheFetchedImagesIntoTheOutputEngine)
{
    Pair<zorCodedVisitor> coded;
    coded.raster->givesImage = true;
    coded.composite.finalizePage();
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"raster:finalizePage", "output:writeImageObject", "output:finalizePage"}),
              coded.journal);

    Pair<zorNonCodedVisitor> nonCoded;
    nonCoded.raster->givesImage = true;
    nonCoded.composite.finalizePage();
    EXPECT_EQ((std::vector<std::string>{"raster:finalizePage", "output:setCoordinateSystemAxisOrigin",
                                        "output:writeImageObject", "output:finalizePage",
                                        "raster:setCoordinateSystemAxisOrigin"}),
              nonCoded.journal);

    Pair<zorNonCodedVisitor> noRaster;
    // Without a raster engine there is nothing to fetch, but the output engine still gets its axis
    // origin and its page end.
    noRaster.composite.setRasterEngine(nullptr);
    noRaster.composite.finalizePage();
    EXPECT_EQ((std::vector<std::string>{"output:setCoordinateSystemAxisOrigin", "output:finalizePage"}),
              noRaster.journal);
}

TEST_F(CompositeVisitorsTest, PageImagesSnapToStandardResolutions)
{
    settings()->setOutputFormat(32);
    zorNonCodedVisitor composite;
    zorImageObject image;
    struct Case {
        // The page is 2040 wide at 240, which is 8.5 inches. Width 2550 gives exactly 300. Width
        // 1878 gives 220.9 and goes to 200, while 1879 gives 221.06 and goes to 240. Width 10400
        // gives 1223.5, near no standard value, and stays at 1223 with the fraction cut off.
        int width, snapped;
    } cases[] = {{2550, 300}, {1878, 200}, {1879, 240}, {10400, 1223}};
    for (const Case& c : cases) {
        _zorImgInfo info;
        info.Width = c.width;
        info.BitsPerPixel = 1;
        info.Compression = ZORIMG_COMPRESSION_G4;
        // passThrough writes the resolution it found back into info, the same value for both axes,
        // though only the width is given here.
        EXPECT_TRUE(composite.passThrough(&image, &info, 2040, 240));
        EXPECT_EQ(c.snapped, info.XResolution) << c.width;
        EXPECT_EQ(c.snapped, info.YResolution) << c.width;
    }
}

TEST_F(CompositeVisitorsTest, PassThroughDependsOnTheOutputFormat)
{
    struct Case {
        // A row passes only if format, format type, resolution, compression and depth fit
        // together. The image always works out at 300 (2550 over 8.5 inches), so a TIFF row set to
        // 240 fails, while the format 32 and 512 rows pass at 240 without any description.
        uint64_t format;
        int formatType;
        int resolution;
        bool withInfo;
        ZORIMG_COMPRESSION compression;
        int bits;
        bool passes;
    } cases[] = {
        {32, 4, 240, false, ZORIMG_COMPRESSION_G4, 1, true},     // PDF without a description
        {512, 4, 240, false, ZORIMG_COMPRESSION_G4, 1, true},
        {128, 4, 300, false, ZORIMG_COMPRESSION_G4, 1, false},   // TIFF needs one
        {128, 4, 300, true, ZORIMG_COMPRESSION_G4, 1, true},
        {128, 4, 240, true, ZORIMG_COMPRESSION_G4, 1, false},    // resolution differs
        {128, 3, 300, true, ZORIMG_COMPRESSION_G4, 1, false},    // format type differs
        {64, 27, 300, true, ZORIMG_COMPRESSION_PNG, 8, true},
        {64, 27, 300, true, ZORIMG_COMPRESSION_PNG, 1, false},
        {64, 4, 300, true, ZORIMG_COMPRESSION_G4, 1, true},
        {16, 8, 300, true, ZORIMG_COMPRESSION_JPEG, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.compression) + "/" + std::to_string(c.bits));
        settings()->setOutputFormat(c.format);
        settings()->setFormatType(c.formatType);
        settings()->setPageResolution(c.resolution);
        settings()->setColor(false);
        _ImagePassThrough* pass = settings()->getImagePassThrough();
        // Lists depths 1 and 8, the only ones the rows use. The 1-bit PNG row still fails, so a
        // listed depth alone is not enough.
        pass->count = 2;
        pass->depths[0] = 1;
        pass->depths[1] = 8;
        zorNonCodedVisitor composite;
        zorImageObject image;
        _zorImgInfo info;
        info.Width = 2550;
        info.BitsPerPixel = c.bits;
        info.Compression = c.compression;
        EXPECT_EQ(c.passes, composite.passThrough(&image, c.withInfo ? &info : nullptr, 2040, 240));
    }
}

TEST_F(CompositeVisitorsTest, APassedTiffImageTakesTheSnappedResolution)
{
    settings()->setOutputFormat(128);
    settings()->setFormatType(4);
    settings()->setPageResolution(300);
    zorNonCodedVisitor composite;
    zorImageObject image;
    // The trailing parentheses zero the buffer, so the resolution in the header starts at 0 and
    // the values checked below can only come from passThrough. The buffer is deleted right after
    // it is set, so the image has to hold its own copy.
    auto* dib = new unsigned char[sizeof(tagBITMAPINFOHEADER) + 8]();
    image.setImageBuffer(dib, sizeof(tagBITMAPINFOHEADER) + 8);
    delete[] dib;
    _zorImgInfo info;
    info.Width = 2550;
    info.BitsPerPixel = 1;
    info.Compression = ZORIMG_COMPRESSION_G4;
    // Asserted, not just expected, because the header and the image's units are only worth
    // checking once the image has passed.
    ASSERT_TRUE(composite.passThrough(&image, &info, 2040, 240));
    const auto* header = reinterpret_cast<const tagBITMAPINFOHEADER*>(image.getImageBuffer());
    // 300 pixels per inch divided by 0.0254 metres per inch is 11811.02, stored as the whole
    // number 11811.
    EXPECT_EQ(11811, header->biXPelsPerMeter);
    EXPECT_EQ(11811, header->biYPelsPerMeter);
    EXPECT_EQ(300, image.getUnitsPerInch());
    // The resolution and unit fields hold ten times the value per inch: 300 becomes 3000.
    EXPECT_EQ(3000, image.getXResol());
    EXPECT_EQ(3000, image.getXUnit());
    EXPECT_EQ(2, image.getSizeType());
}

// A PDF page of 8.5 x 11 inches at 240 whose one object is a G4 image of
// the page's size at 300, as PDF input gives a scanned page.
class PageImagePassThroughTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        log = zorGlobalDSPool::getSingleton()->getLogStream();
        // The tests look for a message in the log, so nothing may be filtered out by level.
        log->setLogLevel("ALL");
        // Opened and closed once so that the file exists and its length can be taken. That length
        // is where this test's own output begins; the log is then opened again for the run.
        log->open("run.log", dir);
        log->close();
        start = vmrReadFile(path("run.log")).size();
        log->open("run.log", dir);
        settings()->setOutputFormat(128);
        settings()->setFormatType(4);
        image = scannedPage(page);
    }
    // Gives the page its size and its image, which the page owns.
    static zorImageObject* scannedPage(zorIPSPage& to)
    {
        // Page and scan cover the same area: 2040 by 2640 at 240 and 2550 by 3300 at 300 are both
        // 8.5 by 11 inches.
        to.setSize(2040, 2640);
        to.setResolution(240);
        auto* scan = new zorImageObject();
        scan->setXSize(2550);
        scan->setYSize(3300);
        scan->setUnitsPerInch(300);
        scan->setSize(2550, 3300); // placed over the whole page
        // The vector is a temporary that is gone after this statement, so the image must copy the
        // bytes during the call.
        scan->setImageBuffer(std::vector<unsigned char>(sizeof(tagBITMAPINFOHEADER) + 8).data(),
                             sizeof(tagBITMAPINFOHEADER) + 8);
        _zorImgInfo info;
        info.Width = 2550;
        info.Height = 3300;
        info.BitsPerPixel = 1;
        info.Compression = ZORIMG_COMPRESSION_G4;
        scan->setCompressedDataInfo(&info);
        to.addObject(scan);
        return scan;
    }
    // Returns what was logged since start. It closes the log first so that the file is complete
    // when read, and the caller must open it again before logging more. A file shorter than start
    // has been begun anew, so its whole text is returned.
    std::string logged()
    {
        log->close();
        std::string all = vmrReadFile(path("run.log"));
        return all.size() >= start ? all.substr(start) : all;
    }
    zorLogStream* log = nullptr;
    size_t start = 0;
    zorPDFPage page;
    // Borrowed from page, which owns it.
    zorImageObject* image = nullptr;
};

TEST_F(PageImagePassThroughTest, APageSizeImageReplacesTheRenderedPage)
{
    const char* line = "PDF page has only one image of page size, so using the image as page content and "
                       "skipping PDF page rasterization";
    struct Case {
        const char* name;
        // Only the first row passes. The others change one condition each: an output resolution of
        // 240 against the image's 300, and a page turned by 90 with the resolution matching again.
        int resolution, rotation;
        bool passes;
    } cases[] = {
        {"image at the output resolution", 300, 0, true},
        {"output resolution differs", 240, 0, false},
        {"rotated page", 300, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings()->setPageResolution(c.resolution);
        page.setPageRotation(c.rotation);
        Pair<zorNonCodedVisitor> pair;
        // The raster engine must have an image to give, so that the rows that don't pass still
        // write something and the address comparison below has a meaning.
        pair.raster->givesImage = true;
        // finalizePage takes no page, so the composite has to learn it here first.
        pair.composite.initializePage(&page);
        pair.composite.finalizePage();
        EXPECT_EQ(c.passes ? 0 : 1, pair.raster->pageFetches);
        ASSERT_NE(nullptr, pair.output->written);
        EXPECT_EQ(c.passes, pair.output->written == image);
        EXPECT_EQ(c.passes, logged().find(line) != std::string::npos);
        log->open("run.log", dir);
        // Moves the mark past everything logged so far. Otherwise the message from the passing
        // first row would be found again in the rows that must not log it.
        start = vmrReadFile(path("run.log")).size();
    }
    // The passed image went out at 300 and is still the page's.
    const auto* header = reinterpret_cast<const tagBITMAPINFOHEADER*>(image->getImageBuffer());
    EXPECT_EQ(11811, header->biXPelsPerMeter);
    EXPECT_EQ(11811, header->biYPelsPerMeter);
    EXPECT_EQ(1, page.getObjectList()->getCount());
}

TEST_F(PageImagePassThroughTest, OnlyAPdfPageIsPassedThrough)
{
    settings()->setPageResolution(300);
    // The same scan read as raster input is rendered like any page.
    zorIPSPage raster(zorIPSPage::SUB_RASTER, zorMedia::MEDIA_TIFF);
    zorImageObject* scan = scannedPage(raster);
    Pair<zorNonCodedVisitor> pair;
    pair.raster->givesImage = true;
    pair.composite.initializePage(&raster);
    pair.composite.finalizePage();
    EXPECT_EQ(1, pair.raster->pageFetches);
    // The output engine got the image made by the raster engine, not the page's scan.
    EXPECT_NE(scan, pair.output->written);
}

} // namespace
