// Tests of the EXIF reader, the image list and the image record.
#include "zorImgMetaUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgImage.h"
#include "zorImgLList.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Checks the EXIF reader, the linked list and the image record. The EXIF tests load a fixture,
// patch or shorten copies of it and pass them to the reader through exifOf, which expects either a
// full record or null; the file test reads by path and also looks at the log and the exception for
// a missing file. The list tests count destructor calls to tell owning lists from borrowing ones.
// The last test follows one pixel block by its address as the image takes it over.
Bytes fixture(const char* name)
{
    std::string text = vmrReadFile(imgDataPath(name));
    return Bytes(text.begin(), text.end());
}

// Reads from an exact-size heap copy, so a read past the end shows (ASan).
std::unique_ptr<_zil_exif> exifOf(const Bytes& data)
{
    std::unique_ptr<unsigned char[]> exact(new unsigned char[data.size()]);
    std::memcpy(exact.get(), data.data(), data.size());
    // The reader returns a heap record that the caller must delete.
    return std::unique_ptr<_zil_exif>(zorImgMetaUtils::readEXIF(exact.get(), static_cast<unsigned>(data.size())));
}

} // namespace

// exif72.jpg: a 4x4 JPEG whose EXIF segment exiftool wrote (big-endian):
// Make, Orientation 6, 72 x 72 per inch, FNumber 2.8, flash fired, a
// comment segment "tiny".
TEST(zorImgMetaUtilsTest, ReadsTheExifSegmentOfAJPEG)
{
    std::unique_ptr<_zil_exif> exif = exifOf(fixture("exif72.jpg"));
    ASSERT_NE(nullptr, exif);
    EXPECT_TRUE(exif->HasExif);
    EXPECT_FLOAT_EQ(72.0f, exif->XResolution);
    EXPECT_FLOAT_EQ(72.0f, exif->YResolution);
    EXPECT_FLOAT_EQ(1.0f, exif->ResolutionUnit);
    EXPECT_STREQ("Velmora", exif->Make);
    EXPECT_EQ(6, exif->Orientation);
    EXPECT_STREQ("0232", exif->ExifVersion);
    EXPECT_STREQ("2026:12:13 10:00:00", exif->DateTimeOriginal);
    EXPECT_FLOAT_EQ(2.8f, exif->FNumber);
    EXPECT_TRUE(exif->FlashFired);
    EXPECT_EQ(4, exif->ImageWidth);
    EXPECT_EQ(4, exif->ImageHeight);
    // 0xC0 is the JPEG marker of a baseline frame.
    EXPECT_EQ(0xC0, exif->JpegProcess);
    EXPECT_TRUE(exif->ColorImage);
    EXPECT_STREQ("tiny", exif->Comment);
    EXPECT_EQ(nullptr, exif->Thumbnail);

    // Centimetres: the unit is the factor to pixels per inch.
    std::unique_ptr<_zil_exif> cm = exifOf(fixture("exif-cm.jpg"));
    ASSERT_NE(nullptr, cm);
    // 0.3937008 is 1 / 2.54. XResolution stays as stored, per centimetre, so 118 / 0.3937008 gives
    // about 299.7 pixels per inch.
    EXPECT_FLOAT_EQ(0.3937008f, cm->ResolutionUnit);
    EXPECT_FLOAT_EQ(118.0f, cm->XResolution);
}

TEST(zorImgMetaUtilsTest, NoRecordForOtherImagesOrDamagedSegments)
{
    EXPECT_EQ(nullptr, exifOf(fixture("tiny.png")));
    EXPECT_EQ(nullptr, exifOf(fixture("tiny.jpg"))); // no EXIF segment
    EXPECT_EQ(nullptr, zorImgMetaUtils::readEXIF(static_cast<const unsigned char*>(nullptr), 10));

    // Offsets in the fixture: the segment's length at 0x16, the TIFF data at
    // 0x1E, the first directory's entry count at 0x26, the Make count at
    // 0x2C, the XResolution offset at 0x48, the EXIF directory pointer at 0x78.
    const Bytes good = fixture("exif72.jpg");
    // Keeps the patches and cuts below inside the data.
    ASSERT_GT(good.size(), 0x120u);
    // Directory offsets count from the TIFF data at 0x1E, so a pointer of 8 leads to 0x1E + 8 =
    // 0x26, the first directory again, and following it blindly would not end. A segment length of
    // 0x20 counts from 0x16 and ends at 0x36, inside the second 12-byte entry, which starts at
    // 0x34.
    struct Case {
        const char* what;
        size_t at;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"EXIF directory pointing at the first one", 0x78, {0, 0, 0, 8}},
        {"EXIF directory outside the segment", 0x78, {0x7F, 0xFF, 0xFF, 0xF0}},
        {"value offset outside the segment", 0x48, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"value past the segment's end", 0x48, {0, 0, 0, 0xEC}},
        {"huge entry count", 0x26, {0xFF, 0xFF}},
        {"huge value count", 0x2C, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"segment shorter than its directories", 0x16, {0x00, 0x20}},
        {"bad byte order", 0x1E, {'X', 'X'}},
    };
    for (const Case& c : cases) {
        // A new copy for each case keeps the damage from adding up; overwriting in place leaves
        // the other offsets valid.
        Bytes damaged = good;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + static_cast<long>(c.at));
        // One bad value discards the whole record; no half-filled one comes back.
        EXPECT_EQ(nullptr, exifOf(damaged)) << c.what;
    }
    // The cuts fall inside the second marker, before the EXIF segment, inside the first directory
    // entry (0x28 to 0x34), and twice further on.
    for (size_t cut : {3u, 0x10u, 0x30u, 0x90u, 0x10Du}) {
        Bytes shortened(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(nullptr, exifOf(shortened)) << "cut at " << cut;
    }
}

class zorImgMetaUtilsFileTest : public vmrTempDirTest {};

TEST_F(zorImgMetaUtilsFileTest, ReadsFilesAndLogsItsSteps)
{
    // Level 3 is needed to capture debug lines as well.
    imgCaptureLogger log(3);
    std::unique_ptr<_zil_exif> exif(zorImgMetaUtils::readEXIF(imgDataPath("exif72.jpg").c_str()));
    ASSERT_NE(nullptr, exif);
    EXPECT_FLOAT_EQ(72.0f, exif->XResolution);
    EXPECT_NE(std::string::npos, log.all().find("readExif( " + imgDataPath("exif72.jpg") + " ): Extracting EXIF done\n"));
    EXPECT_EQ(nullptr, zorImgMetaUtils::readEXIF(imgDataPath("tiny.png").c_str()));
    // An empty name gives null, while a name that cannot be opened throws error 18.
    EXPECT_EQ(nullptr, zorImgMetaUtils::readEXIF(""));
    zorImgException* e = imgThrown([&] { zorImgMetaUtils::readEXIF(path("missing.jpg").c_str()); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(18, e->getErrorCode());
    // Exceptions are thrown as pointers, so whoever catches one deletes it.
    delete e;
}

namespace {
// Reports its destruction through a counter that outlives it, so a test can see whether a list
// deleted its elements.
struct Counted {
    explicit Counted(int v, int* deaths) : value(v), deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int value;
    int* deaths;
};

std::vector<int> valuesOf(zorImgLList<Counted>& list)
{
    std::vector<int> values;
    for (auto* node = list.getFirst(); node != nullptr; node = list.getNext(node))
        values.push_back(node->getInfo()->value);
    return values;
}
} // namespace

TEST(zorImgLListTest, RemovalsKeepCountFirstAndLast)
{
    int deaths = 0;
    // Positions start at 0. Removing at 3, the count, takes the last element, while 4 is out of
    // range and does nothing. The second argument of removeFromList is an exclusive end, with 0
    // meaning up to the end: (1, 2) removes only the value 2, (1, 0) removes 2 and 3.
    struct Case {
        const char* what;
        void (*change)(zorImgLList<Counted>&);
        std::vector<int> left;
    } cases[] = {
        {"remove(3) removes the last", [](zorImgLList<Counted>& l) { l.remove(3); }, {1, 2}},
        {"remove(4) removes nothing", [](zorImgLList<Counted>& l) { l.remove(4); }, {1, 2, 3}},
        {"remove(0)", [](zorImgLList<Counted>& l) { l.remove(0); }, {2, 3}},
        {"removeFromList(1, 0)", [](zorImgLList<Counted>& l) { l.removeFromList(1, 0); }, {1}},
        {"removeFromList(1, 2)", [](zorImgLList<Counted>& l) { l.removeFromList(1, 2); }, {1, 3}},
        {"removeAllAfter(first)", [](zorImgLList<Counted>& l) { l.removeAllAfter(l.getFirst()); }, {1}},
        {"remove(previous, last)",
         [](zorImgLList<Counted>& l) { l.remove(l.getFirst()->getNextNodePtr(), l.getLast()); }, {1, 2}},
        {"removeAll", [](zorImgLList<Counted>& l) { l.removeAll(); }, {}},
    };
    for (const Case& c : cases) {
        // The previous list deleted its remaining elements when it went out of scope, so the
        // counter starts again here.
        deaths = 0;
        zorImgLList<Counted> list(true);
        for (int v = 1; v <= 3; ++v)
            list.add(new Counted(v, &deaths));
        c.change(list);
        EXPECT_EQ(c.left, valuesOf(list)) << c.what;
        EXPECT_EQ(static_cast<int>(c.left.size()), list.getCount()) << c.what;
        // Each removed element must be deleted exactly once, and the ones still listed not yet.
        EXPECT_EQ(3 - static_cast<int>(c.left.size()), deaths) << c.what;
        if (c.left.empty()) {
            EXPECT_EQ(nullptr, list.getFirst());
            EXPECT_EQ(nullptr, list.getLast());
        } else {
            // Removing at the tail must move the last pointer back and end the chain there, or a
            // later add would hang on to a deleted node.
            EXPECT_EQ(c.left.back(), list.getLast()->getInfo()->value) << c.what;
            EXPECT_EQ(nullptr, list.getLast()->getNextNodePtr());
        }
    }
}

TEST(zorImgLListTest, InsertionsAndLookups)
{
    int deaths = 0;
    // A list that does not own its elements is required here: they live on the stack, and d is
    // inserted twice.
    zorImgLList<Counted> list(false);
    Counted a(1, &deaths), b(2, &deaths), c(3, &deaths), d(4, &deaths);
    list.add(&a);
    list.add(&b);
    // A position past the end appends, a negative one is ignored.
    list.insert(&c, 10);
    list.insert(&d, -1);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), valuesOf(list));
    // Inserting at 0 gives 4, 1, 2, 3; inserting at 2 then puts the new node before the 2, giving
    // 4, 1, 4, 2, 3.
    list.insert(&d, 0);
    list.insert(&d, 2);
    EXPECT_EQ((std::vector<int>{4, 1, 4, 2, 3}), valuesOf(list));
    EXPECT_EQ(&c, list.getElementAt(4));
    EXPECT_EQ(nullptr, list.getElementAt(5));
    EXPECT_EQ(nullptr, list.getElementAt(-1));
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(0, deaths); // not owned
}

TEST(zorImgImageTest, OwnsItsPartsAndTakesBitmapsOver)
{
    zorImgImage image("page1");
    EXPECT_STREQ("page1", image.getName());
    image.setInfo(new _zorImgInfo());
    _zorRGBQuad table[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    image.setColorTable(table, 2);
    table[0].Blue = 9;
    EXPECT_EQ(1, image.getColorTable()[0].Blue); // a copy
    _zorImgDIB* dib = zorImgDIBUtils::createDIB(4, 4, 8, 300, 300, 0, nullptr, 0);
    // Remembered now, because the take-over empties the structure that holds it.
    unsigned char* block = dib->Buffer;
    image.setDIB(dib);
    delete dib; // emptied by the take-over: the block stays the image's
    EXPECT_EQ(block, image.getDIB()->Buffer);
    // Handing the image its own bitmap must not free the block it is about to keep.
    image.setDIB(image.getDIB());
    EXPECT_EQ(block, image.getDIB()->Buffer);
}
