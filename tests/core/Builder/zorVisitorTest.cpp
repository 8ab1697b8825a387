// The visitor base: document and page start with output file naming and the
// run statistics, the output buffer, and the services driven by settings.
#include <gtest/gtest.h>

#include <string>

#include "vmrConsoleCapture.h"
#include "vmrRecordingVisitor.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorDocument.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorPtocaPage.h"
#include "zorStatistic.h"
#include "zorUtils.h"

namespace {

// The settings belong to the singleton pool, so a value set here reaches a visitor without being
// handed to it. It also stays set until something changes it, which matters for the order of cases
// in a loop.
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// Fixture that starts a test with fresh run statistics, the unique file number at zero and output
// directed to the temporary directory. File names and counts can then be compared exactly.
class VisitorBaseTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorStatistic::reInitialize();
        // The number is raised before it is used, so the first unique name of a test ends in 1.
        zorUtils::uiUniqueFileCount = 0;
        settings()->setOutputFilePath((std::string(dir) + "/").c_str());
        settings()->setOutputFormat(2);
    }
    // Unique names contain the process id, so the expected names have to be built at run time.
    std::string pid() const { return zorUtils::getProcessId(); }
};

TEST_F(VisitorBaseTest, InitializeDocRefusesNoDocumentAndCountsUnnamedOnes)
{
    vmrRecordingVisitor visitor(false);
    // A missing document gives -1 and leaves the counter alone. An unnamed one is accepted and
    // counted, but gets no output name and adds no file.
    EXPECT_EQ(-1, visitor.initializeDoc(nullptr));
    EXPECT_EQ(0, zorStatistic::getDocumentCounter());
    zorDocument unnamed;
    EXPECT_EQ(1, visitor.initializeDoc(&unnamed));
    EXPECT_EQ(1, zorStatistic::getDocumentCounter());
    EXPECT_EQ(nullptr, visitor.getOutputFileName());
    EXPECT_EQ(0, zorStatistic::getTotalOutputFileCount());
}

TEST_F(VisitorBaseTest, OutputFilesAreNamedByFileCreationMode)
{
    // One row per creation mode: whether names are unique, the names expected for two documents in
    // a row, and the number of files counted after both.
    struct Case {
        int mode;
        bool unique;
        std::string first, second;
        int files;
    } cases[] = {
        {0, false, "doc1.txt", "doc2.txt", 2},
        {1, true, "doc1_" + pid() + ".1.txt", "doc2_" + pid() + ".2.txt", 2},
        {3, true, "doc1_" + pid() + ".7.txt", "doc2_" + pid() + ".8.txt", 2},
        // A merged run is one file, named from "Merge" with a new number
        // at every document.
        {5, true, "Merge_" + pid() + ".1.txt", "Merge_" + pid() + ".2.txt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // SetUp runs once for the whole loop, so the counters are reset here. Otherwise the second
        // case would count four documents instead of two.
        zorStatistic::reInitialize();
        zorUtils::uiUniqueFileCount = 0;
        settings()->setOPFileCreationMode(c.mode);
        settings()->setUniqueFileName(c.unique);
        // The pattern the settings supply for unique names.
        settings()->setFilenamePattern(c.unique ? "\"%s_%s.%ld\",SPOOLNAME,PID,DOCID" : "\"%s\",SPOOLNAME");
        vmrRecordingVisitor visitor(false);
        zorDocument first("doc1", zorDocument::DOC_AFP);
        // The ids 7 and 8 differ from the running numbers 1 and 2, so the names show which source
        // a mode uses: mode 1 counts up, mode 3 takes the document's id.
        first.setId(7);
        zorDocument second("doc2", zorDocument::DOC_AFP);
        second.setId(8);
        ASSERT_EQ(1, visitor.initializeDoc(&first));
        EXPECT_EQ(path(c.first), visitor.getOutputFileName());
        ASSERT_EQ(1, visitor.initializeDoc(&second));
        EXPECT_EQ(path(c.second), visitor.getOutputFileName());
        // The document gets the bare file name, while the visitor holds it with the output
        // directory in front.
        EXPECT_EQ(c.second, second.getOutputFilename());
        EXPECT_EQ(2, zorStatistic::getDocumentCounter());
        // In mode 5 the second document gets a new name but no new file: two documents, one file.
        EXPECT_EQ(c.files, zorStatistic::getTotalOutputFileCount());
    }
}

TEST_F(VisitorBaseTest, SinglePageOutputNamesEveryPageAndCountsItsFile)
{
    settings()->setSinglePageOutput(true);
    settings()->setOPFileCreationMode(1);
    settings()->setFilenamePattern("\"%s_%s.%ld.%ld\",SPOOLNAME,PID,DOCID,PAGEID");
    vmrRecordingVisitor visitor(false);
    zorDocument doc("doc", zorDocument::DOC_AFP);
    ASSERT_EQ(1, visitor.initializeDoc(&doc));
    // The name is complete before any page starts: the last two numbers are the document's 1 and
    // the page's 1.
    EXPECT_EQ(path("doc_" + pid() + ".1.1.txt"), visitor.getOutputFileName());
    zorPtocaPage page;
    visitor.initializePage(&page);
    ASSERT_NE(nullptr, page.getOutputFilename());
    // rfind with position 0 tests for a prefix. The page number after it is left open.
    EXPECT_EQ(0, std::string(page.getOutputFilename()).rfind("doc_" + pid() + ".1.", 0));
    EXPECT_EQ(1, zorStatistic::getTotalPageCount());
    // Starting the document and its first page together count one file, not two.
    EXPECT_EQ(1, zorStatistic::getTotalOutputFileCount());
}

TEST_F(VisitorBaseTest, RasterEnginesInsideACompositeCountNothing)
{
    vmrRecordingVisitor visitor(false);
    // The mode has to be set before initializeDoc, which would otherwise count the document.
    visitor.setOperationMode(zorVisitor::OPMODE_RASTER);
    zorDocument doc("doc", zorDocument::DOC_AFP);
    zorPtocaPage page;
    visitor.initializeDoc(&doc);
    visitor.initializePage(&page);
    EXPECT_EQ(0, zorStatistic::getDocumentCounter());
    EXPECT_EQ(0, zorStatistic::getTotalPageCount());
    EXPECT_EQ(0, zorStatistic::getTotalOutputFileCount());
}

TEST_F(VisitorBaseTest, OutputBufferKeepsCopiesAndIgnoresBadLengths)
{
    vmrRecordingVisitor visitor(false);
    visitor.setOutputBuffer("abc", 3);
    // A negative length is ignored, so the 3 from the call before stays.
    visitor.setOutputBufferLength(-5);
    EXPECT_EQ(3, visitor.getOutputBufferLength());
    // A length of 0 drops the earlier "abc", and the getter then returns null.
    visitor.setOutputBuffer("xyz", 0);
    EXPECT_EQ(nullptr, visitor.getOutputBuffer());
    // The length is set first because the call without a length copies as many bytes as were set
    // before: 2 of "xyz" give "xy".
    visitor.setOutputBufferLength(2);
    visitor.setOutputBuffer("xyz");
    char* taken = visitor.getOutputBuffer();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ("xy", std::string(taken, 2));
    // The getter hands the buffer over, so the caller frees it with delete[].
    delete[] taken;
}

TEST_F(VisitorBaseTest, OutputRotationAndSizeFollowThePageOrientation)
{
    vmrRecordingVisitor visitor(false);
    // The words turn a page only when its shape disagrees: 100 x 200 is tall, so "landscape" gives
    // 90 and "portrait" 0. A number is taken as it stands, whatever the shape.
    struct Case {
        const char* rotation;
        float w, h;
        int expected;
    } cases[] = {
        {"landscape", 100, 200, 90}, {"portrait", 100, 200, 0}, {"portrait", 200, 100, 90},
        {"landscape", 200, 100, 0},  {"180", 100, 200, 180},    {"0", 200, 100, 0},
    };
    for (const Case& c : cases) {
        settings()->setPageRotation(c.rotation);
        EXPECT_EQ(c.expected, visitor.getOutputRotation(c.w, c.h)) << c.rotation << " " << c.w;
    }
    settings()->setOutputSize("800,600");
    // The output size is turned to suit the page: 800,600 becomes 600 x 800 for a tall page and
    // stays 800 x 600 for a wide one.
    _zorFloatSize tall = visitor.getResizeInfo(100, 200);
    _zorFloatSize wide = visitor.getResizeInfo(200, 100);
    EXPECT_EQ(600, tall.width);
    EXPECT_EQ(800, tall.height);
    EXPECT_EQ(800, wide.width);
    EXPECT_EQ(600, wide.height);
}

TEST_F(VisitorBaseTest, ImagePassThroughListsCompressionsAndDepths)
{
    vmrRecordingVisitor visitor(false);
    _zorImgInfo info;
    info.BitsPerPixel = 1;
    // The unset case must come first, since the later ones change the setting and nothing puts it
    // back. Names match in either letter case and with blanks around them, and "g3" admits the 2D
    // form as well.
    struct Case {
        const char* text; // null: the setting left alone
        ZORIMG_COMPRESSION compression;
        bool passes;
    } cases[] = {
        {nullptr, ZORIMG_COMPRESSION_JPEG, true},
        {"ALL", ZORIMG_COMPRESSION_JPEG, true},
        {" G4 , lzw", ZORIMG_COMPRESSION_G4, true},
        {" G4 , lzw", ZORIMG_COMPRESSION_LZW, true},
        {" G4 , lzw", ZORIMG_COMPRESSION_G3_1D, false},
        {"g3,flate", ZORIMG_COMPRESSION_G3_2D, true},
        {"g3,flate", ZORIMG_COMPRESSION_ADOBE_DEFLATE, true},
        {"none", ZORIMG_COMPRESSION_G4, false},
        {"\"\"", ZORIMG_COMPRESSION_G4, false},
    };
    for (const Case& c : cases) {
        if (c.text != nullptr)
            settings()->setImagePassThrough(c.text);
        info.Compression = c.compression;
        EXPECT_EQ(c.passes, visitor.isImagePassable(&info)) << (c.text ? c.text : "unset") << " " << c.compression;
    }
    // A depth that is not listed is refused before the text is looked at.
    settings()->setImagePassThrough("all");
    // The compression is still G4 from the last case, which "all" admits, so the refusal is due to
    // the depth.
    info.BitsPerPixel = 8;
    EXPECT_FALSE(visitor.isImagePassable(&info));
    EXPECT_FALSE(visitor.isImagePassable(nullptr));
}

TEST_F(VisitorBaseTest, ContainersAreDrawnOnlyWhenPresentableImages)
{
    vmrRecordingVisitor visitor;
    zorContainerObject image;
    // Type 13 counts as an image and type 6 does not, which decides whether writeContainerObject
    // goes on to writeIntContainerObject.
    image.setObjectType(13);
    zorContainerObject removed;
    removed.setObjectType(13);
    removed.setRemove(true);
    zorContainerObject text;
    text.setObjectType(6);
    // Capturing starts before the calls. One warning is expected in total, so two of the three
    // objects that are not drawn are passed over in silence.
    vmrConsoleCapture console;
    visitor.writeContainerObject(&image);
    visitor.writeContainerObject(&removed);
    visitor.writeContainerObject(&text);
    visitor.writeContainerObject(nullptr);
    // Only the image that is neither removed nor suppressed is drawn.
    EXPECT_EQ((std::vector<std::string>{"writeContainerObject", "writeIntContainerObject", "writeContainerObject",
                                        "writeContainerObject", "writeContainerObject"}),
              visitor.lines);
    EXPECT_EQ("Warning! Object Container Data is not a supported Image Format. Cannot process.\r\n", console.text());
}

TEST(ScaleSizeTest, AssertSizeComparesWithTheTolerance)
{
    _ScaleSize target;
    target.width = 100;
    target.height = 200;
    target.widthTolerance = 10;
    target.heightTolerance = 20;
    // The limits are size plus tolerance: 100 + 10 = 110 and 200 + 20 = 220. Exactly 110 x 220 is
    // accepted in modes 1, 2 and 3, while 111 wide in mode 1 or 221 high in mode 3 violates. Mode
    // 0 accepts even 500 x 500.
    struct Case {
        int mode;
        _zorFloatSize size;
        bool violates;
    } cases[] = {
        {1, {111, 100}, true},  {1, {110, 220}, false}, {2, {109, 300}, true},
        {2, {110, 220}, false}, {3, {110, 220}, false}, {3, {110, 221}, true},
        {0, {500, 500}, false}, {1, {0, 0}, false},
    };
    for (const Case& c : cases) {
        target.mode = c.mode;
        EXPECT_EQ(c.violates, target.assertSize(c.size)) << c.mode << " " << c.size.width << "x" << c.size.height;
    }
    // With a mode but no target size set there is nothing to compare with, so even 500 x 500 is no
    // violation.
    _ScaleSize empty;
    empty.mode = 1;
    EXPECT_FALSE(empty.assertSize(_zorFloatSize{500, 500}));
}

} // namespace
