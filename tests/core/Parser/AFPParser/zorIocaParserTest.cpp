// IOCA image objects read into image objects: the object area and image
// descriptor values, the picture data joined unchanged (in memory up to the
// cache size, beyond it through a private spill file that never outlives
// the object), and the damage a real print file can carry.

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorIocaParser.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace
{
// Object area descriptor with position, measurement units (2400 per ten
// inches) and size 1200 x 600.
vmrBytes obdTriplets()
{
    // Triplet 0x4B gives 0x0960 = 2400 units per ten inches on both axes, and 0x4C gives the size,
    // 0x0004B0 = 1200 by 0x000258 = 600. Both are mandatory: the E009 case below sends 0x43 alone.
    return vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("0000 0960 0960")),
                    vmrTriplet(0x4C, vmrHex("02 0004B0 000258"))});
}

// Eight blanks are appended and the result is cut to eight characters, so "ONE" gets five blanks
// and a longer name loses its end. A separate name for the end field lets a test build a mismatch.
vmrBytes bim(const std::string& name = "IMG1") { return vmrField(0xA8FB, vmrEbcdic((name + "        ").substr(0, 8))); }
vmrBytes eim(const std::string& name = "IMG1") { return vmrField(0xA9FB, vmrEbcdic((name + "        ").substr(0, 8))); }

// Fixture for the IOCA parser of the pool. Each parse hands its image to the test, which has to
// delete it, so several images can be checked in turn without the fixture holding on to one.
class zorIocaParserTest : public vmrSharedStreamTest
{
protected:
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // Points spilling at the folder leftOver() lists; tests that change this path depend on it
        // being set anew for each test.
        ini()->setTempPath(dir);
    }
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    zorIocaParser* parser() { return zorGlobalDSPool::getSingleton()->getIocaParser(); }

    // Parses the fields; the image (owned by the caller) or null with the
    // exception in *error.
    zorImageObject* parse(const std::vector<vmrBytes>& fields, zorException** error = nullptr)
    {
        vmrBytes joined;
        for (const vmrBytes& f : fields)
            joined.insert(joined.end(), f.begin(), f.end());
        feed(joined);
        zorImageObject* image = nullptr;
        // When the parse throws, the assignment never happens and the caller gets null. Reading
        // the begin field is inside the lambda too, so its exceptions are caught the same way.
        zorException* e = vmrThrown([&] { image = parser()->parse(parser()->getSFIBlock()); });
        // A test that expects a failure passes error and takes over the exception. Without it an
        // exception becomes a test failure carrying its message, and the null image is still
        // returned.
        if (error != nullptr)
            *error = e;
        else if (e != nullptr)
            ADD_FAILURE() << vmrMessageOf(e);
        return image;
    }
    std::string data(zorImageObject* image)
    {
        // The length is passed explicitly because picture data contains zero bytes, which would
        // end a string built from the pointer alone.
        return std::string(reinterpret_cast<char*>(image->getImageBuffer()), image->getImageDataLength());
    }
    // Names left in the temporary folder.
    std::vector<std::string> leftOver()
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            // Dot names are skipped so that the folder's own two entries do not make an empty
            // folder look used.
            while (dirent* entry = readdir(d))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    }
};
} // namespace

TEST_F(zorIocaParserTest, EmptyObjectAndNames)
{
    std::unique_ptr<zorImageObject> image(parse({bim(), eim()}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(zorImageObject::IMG_IOCA, image->getImageType());
    EXPECT_STREQ("IMG1", image->getImgName());
    std::string unique = image->getUniqueImgName();
    // Three letters and ten digits make the 13 characters; the search below starts at offset 3 to
    // check that nothing but digits follows "Img".
    EXPECT_EQ(13u, unique.size());
    EXPECT_EQ("Img", unique.substr(0, 3));
    EXPECT_EQ(std::string::npos, unique.find_first_not_of("0123456789", 3)) << unique;
    EXPECT_EQ(nullptr, image->getImageBuffer());
    // 255 is the value seen when no descriptor parameter has given a function set; other tests
    // below expect it for the same reason.
    EXPECT_EQ(255, image->getIOCA_FCNSET());

    // A begin field without a name leaves the image unnamed.
    image.reset(parse({vmrField(0xA8FB), vmrField(0xA9FB)}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(nullptr, image->getImgName());
    // The unique name does not depend on the object's own name, so it must exist even when the
    // begin field carries none.
    EXPECT_NE(nullptr, image->getUniqueImgName());
}

TEST_F(zorIocaParserTest, EnvironmentGroupValuesAndJoinedPictureData)
{
    // The repeating group's length byte 0x17 = 23 counts itself and all that follows. The first
    // 2D00 and 5A00 turn the area by 90 and 180 degrees, while the 2D00 near the end is the Y
    // orientation of the content, 90.
    vmrBytes obp = vmrHex("01 17 FFFFF6 000064 2D00 5A00 00 000000 000000 0000 2D00 00");
    // The leading 0005 counts its own two bytes and the three of the triplet.
    vmrBytes mio = vmrJoin({vmrHex("0005"), vmrTriplet(0x04, vmrHex("20"))});
    // After the units base come both resolutions, 2400, then the size 0x64 = 100 by 0x32 = 50
    // points. The parameter F7 follows with length 2, category 1 and function set 1.
    vmrBytes idd = vmrHex("00 0960 0960 0064 0032 F7020101");
    // The descriptors have to stand between the begin and end of the environment group; the same
    // descriptor field outside it is only reported, as ShortAndDamagedFields shows. Picture data
    // comes after the group.
    std::unique_ptr<zorImageObject> image(parse({bim(), vmrField(0xA8C7, vmrEbcdic("OEG1    ")),
                                                 vmrField(0xA66B, obdTriplets()), vmrField(0xAC6B, obp),
                                                 vmrField(0xABFB, mio), vmrField(0xA6FB, idd),
                                                 vmrField(0xA9C7, vmrEbcdic("OEG1    ")),
                                                 vmrField(0xEEFB, vmrHex("70009101FF")),
                                                 vmrField(0xEEFB, vmrHex("93007100")), eim()}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(240, image->getUnitsPerInch());
    EXPECT_EQ(1200, image->getSize().cx);
    EXPECT_EQ(600, image->getSize().cy);
    // The area is the size the picture is presented in.
    EXPECT_EQ(1200, image->getFullImageSize().cx);
    EXPECT_EQ(600, image->getFullImageSize().cy);
    EXPECT_EQ(-10.0f, image->getAbsoluteXPos()); // all three offset bytes count
    EXPECT_EQ(100.0f, image->getAbsoluteYPos());
    EXPECT_EQ(90, image->getIAxisRot());
    EXPECT_EQ(180, image->getBAxisRot());
    EXPECT_EQ(90, image->getYocaOrent());
    EXPECT_EQ(0x20, image->getMappingOption());
    // The resolution keeps the descriptor's raw value per ten inches, whereas the 240 above has
    // been reduced to one inch.
    EXPECT_EQ(2400, image->getXResol());
    EXPECT_EQ(100, image->getXSize());
    EXPECT_EQ(50, image->getYSize());
    EXPECT_EQ(1, image->getIOCA_FCNSET());
    // Five bytes from the first field and four from the second, joined with nothing between them
    // and nothing removed.
    EXPECT_EQ(std::string("\x70\x00\x91\x01\xFF\x93\x00\x71\x00", 9), data(image.get()));
}

TEST_F(zorIocaParserTest, ImageDescriptorParameters)
{
    // Each row's parameters follow the nine fixed descriptor bytes as code, length and data. In
    // the first, F7 02 01 0B gives set 11 and F6 04 0000 0008 gives colour 8. In the third, 97 has
    // length 3, so F6 00 00 is its data and not a colour, and reading resumes at F7 with 0x14 =
    // 20.
    struct {
        const char* name;
        const char* parameters;
        int functionSet;
        long colour;
        bool colourSet;
        const char* console;
    } cases[] = {
        {"function set and bilevel colour", "F702010B F6040000 0008", 11, 8, true, ""},
        {"tiled sets are taken like the others", "F7020128", 40, 0, false, ""},
        {"an unknown parameter is passed over by its length, F6 inside it too", "9703F60000 F7020114", 20, 0, false,
         ""},
        {"a cut-off colour reads as 0", "F6040000", 255, 0, true, ""},
        {"wrong length and category are reported, the set kept", "F703022A00", 42, 0, false,
         "Error! Illegal IOCA_LENGTH 3 (00000003) in function\nError! Illegal IOCA_CATEGORY 00000002 in function\n"},
        {"an unlisted set is reported and kept", "F7020163", 99, 0, false,
         "Warning! Illegal IOCA Function Set Value : 99\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The console text keeps growing over the loop, so its length is noted here and only what
        // this case adds is compared. An empty expectation therefore proves that the case printed
        // nothing.
        std::string before = console.text();
        vmrBytes idd = vmrJoin({vmrHex("00 0960 0960 0064 0032"), vmrHex(c.parameters)});
        std::unique_ptr<zorImageObject> image(
            parse({bim(), vmrField(0xA8C7), vmrField(0xA6FB, idd), vmrField(0xA9C7), eim()}));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(c.functionSet, image->getIOCA_FCNSET());
        // Despite its name this flag follows the colour parameter F6: it is expected false in the
        // rows that give only a function set, and true for the cut-off colour.
        EXPECT_EQ(c.colourSet, image->isIDDFunctinSet());
        // Without a colour parameter the row's colour is only a filler, so neither it nor the
        // colour space is checked.
        if (c.colourSet) {
            EXPECT_EQ(c.colour, image->getForeColor());
            EXPECT_EQ(zorGraphicObject::COLOR_SPACE_SOCA, image->getFGColorSpace());
        }
        EXPECT_EQ(c.console, console.text().substr(before.size()));
    }
}

TEST_F(zorIocaParserTest, ShortAndDamagedFields)
{
    // A descriptor cut short reads its missing values as 0; an object area
    // position without data changes nothing; an unexpected field is
    // reported and skipped.
    std::unique_ptr<zorImageObject> image(
        parse({bim(), vmrField(0xA8C7), vmrField(0xA6FB, vmrHex("00 0960 09")), vmrField(0xAC6B),
               vmrField(0xA9C7), vmrField(0xA6FB, vmrHex("00")), vmrField(0xEEFB, vmrHex("AB")), eim()}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2400, image->getXResol());
    // Only one of the two bytes of the Y resolution is there. The value reads as 0, not as 0x0900
    // put together from half a number.
    EXPECT_EQ(0, image->getYResol());
    EXPECT_EQ(0, image->getXSize());
    EXPECT_EQ(std::string("\xAB"), data(image.get()));
    // The second 0xA6FB comes after the end of the group, where it is not expected. The picture
    // data behind it still arrives, which shows that reading goes on.
    EXPECT_NE(std::string::npos, console.text().find("Warning! Unexpected SFType ID : 0xa6fb")) << console.text();

    // An illegal area orientation keeps the rotation; an illegal content
    // orientation is kept as 65535.
    vmrBytes obp = vmrHex("01 17 000000 000000 1000 2D00 00 000000 000000 1000 0000 00");
    // 1000 is not one of the quarter turns. As the area's first rotation it leaves 0 in place
    // while the valid 2D00 beside it still gives 90; as the content's X orientation it turns into
    // 65535.
    image.reset(parse({bim(), vmrField(0xA8C7), vmrField(0xAC6B, obp), vmrField(0xA9C7), eim()}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0, image->getIAxisRot());
    EXPECT_EQ(90, image->getBAxisRot());
    EXPECT_EQ(65535, image->getXocaOrent());

    // An object area descriptor without its mandatory triplets is E009.
    zorException* e = nullptr;
    image.reset(parse({bim(), vmrField(0xA8C7), vmrField(0xA66B, vmrTriplet(0x43, vmrHex("01"))), vmrField(0xA9C7),
                       eim()},
                      &e));
    // The error is fatal for the object: no partly filled image is handed out along with the
    // exception.
    EXPECT_EQ(nullptr, image);
    EXPECT_EQ(9, vmrCodeOf(e));
}

TEST_F(zorIocaParserTest, InputEndingInsideTheObjectIsAnError)
{
    ini()->setImageMaxCacheSize(1.0f / 1024); // 1024 bytes
    vmrBytes big(1500, 0x5A);
    // The input stops at three different points: with data in memory, with data already in the
    // spill file (1500 bytes against a limit of 1024), and inside the environment group before its
    // end field.
    for (const auto& fields : std::vector<std::vector<vmrBytes>>{
             {bim(), vmrField(0xEEFB, vmrHex("0102"))},
             {bim(), vmrField(0xEEFB, big)}, // spilled when the input ends
             {bim(), vmrField(0xA8C7), vmrField(0xA6FB, vmrHex("00"))},
         }) {
        zorException* e = nullptr;
        EXPECT_EQ(nullptr, parse(fields, &e));
        ASSERT_NE(nullptr, e);
        delete e;
        // On this path the parse leaves by an exception, so the spill file has to be removed there
        // as well and not only on normal completion.
        EXPECT_TRUE(leftOver().empty());
    }
}

TEST_F(zorIocaParserTest, PictureDataSpillsBeyondTheCacheSize)
{
    ini()->setImageMaxCacheSize(1.0f / 1024); // 1024 bytes
    // The limit is inclusive: 1000 + 24 = 1024 stays in memory and 1000 + 25 = 1025 spills. With
    // 600, 600, 600 the second field reaches 1200 and starts the spill, and the third has to be
    // added behind it.
    struct {
        const char* name;
        std::vector<size_t> fields;
        bool spills;
    } cases[] = {
        {"exactly the cache size stays in memory", {1000, 24}, false},
        {"one byte more spills", {1000, 25}, true},
        {"one field beyond the size spills from its first byte", {1025}, true},
        {"fields after the spill follow it", {600, 600, 600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vmrBytes> fields = {bim()};
        std::string expected;
        // The counter runs on from one field to the next and wraps after 255, so byte i holds i
        // modulo 256. No field length here is a multiple of 256, so a lost, doubled or swapped
        // field breaks the pattern.
        unsigned char next = 0;
        for (size_t n : c.fields) {
            vmrBytes chunk(n);
            for (unsigned char& b : chunk)
                b = next++;
            expected.append(chunk.begin(), chunk.end());
            fields.push_back(vmrField(0xEEFB, chunk));
        }
        fields.push_back(eim());
        std::unique_ptr<zorImageObject> image(parse(fields));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(expected, data(image.get()));
        EXPECT_TRUE(leftOver().empty());

        // With a temporary path that cannot take a file only the spilling
        // objects fail, with E098 naming the file.
        ini()->setTempPath(path("missing").c_str());
        zorException* e = nullptr;
        // Equal data cannot tell whether a file was used at all. Parsing the same fields with an
        // unusable folder can: an object that stays in memory never touches the path and still
        // succeeds.
        image.reset(parse(fields, &e));
        if (c.spills) {
            EXPECT_EQ(nullptr, image);
            std::string message = vmrMessageOf(e);
            // The text stops after the folder, with no closing bracket, because the name of the
            // file inside it is not fixed.
            EXPECT_NE(std::string::npos, message.find("E098: Unable to open file (" + path("missing"))) << message;
        } else {
            EXPECT_NE(nullptr, image);
            EXPECT_EQ(nullptr, e);
            delete e;
        }
        // The next case first needs a spill that works, so the usable folder is put back.
        ini()->setTempPath(dir);
    }
}

TEST_F(zorIocaParserTest, SpillFileIsPrivateAndOutsideTheNameItsObjectGives)
{
    // The object's name cannot steer where the data goes, and a file the
    // spill's name might be guessed as is left alone.
    ini()->setImageMaxCacheSize(1.0f / 1024);
    vmrBytes decoy = {'k', 'e', 'e', 'p'};
    // "Img" is the start of the generated unique image names, and the file sits in the very folder
    // that the spill uses.
    ASSERT_TRUE(vmrWriteFile(path("Img"), decoy));
    std::unique_ptr<zorImageObject> image(parse({bim("A"), vmrField(0xEEFB, vmrBytes(2000, 1)), eim("A")}));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2000u, image->getImageDataLength());
    // One comparison checks two things: the decoy still exists and the spill file is gone. The
    // line after it checks that the decoy was not written to.
    EXPECT_EQ(std::vector<std::string>{"Img"}, leftOver());
    EXPECT_EQ("keep", vmrReadFile(path("Img")));
}

TEST_F(zorIocaParserTest, LogsTheValuesOfEachField)
{
    std::string log = vmrOpenLog(path("run.log"), "1,2");
    vmrBytes idd = vmrHex("00 0960 0960 0064 0032 F702010B");
    // The object begins as ONE and ends as TWO. The mismatch gives only a warning in the log, and
    // the image is returned as usual.
    std::unique_ptr<zorImageObject> image(parse(
        {bim("ONE"), vmrField(0xA8C7), vmrField(0xA6FB, idd), vmrField(0xA9C7), vmrField(0xEEFB, vmrHex("01")),
         eim("TWO")}));
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    // The numbers come from the fields above: 0x64 is the width of 100, 0x0B is function set 11,
    // and the picture data is a single byte.
    for (const char* line : {"Begin Image Object", "Horizontal size of the Image in image points (XSIZE) : 100 (0x64)",
                             "IOCA Function Set (FS11-Presentation Level, not tiled) : 11",
                             "Length of Picture Data : 1",
                             "Warning! Mismatch between image Begin SFI name (ONE) and End SFI name (TWO)"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

TEST_F(zorIocaParserTest, DefaultColourTravelsThroughTheObjectArea)
{
    // The caller's default colour goes in; an object area with a colour
    // specification hands its colour back.
    zorIocaParser* ioca = parser();
    // Serves only to carry the default colour and its colour space; the fields are read by the
    // pool's parser, which writes the new values back into this one.
    zorIocaParser caller;
    caller.setPPDefColor(7);
    caller.setPPDefColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
    // The second byte selects RGB, 080808 gives eight bits to each component, and FF0000 is full
    // red. The first component goes into the lowest byte, so the bytes FF 00 00 become the value
    // 0x0000FF.
    vmrBytes colour = vmrTriplet(0x4E, vmrHex("00 01 00000000 08080800 FF0000"));
    // The measurement and size triplets are sent along because an object area descriptor without
    // them is refused before any colour could count.
    feed(vmrJoin({bim(), vmrField(0xA8C7), vmrField(0xA66B, vmrJoin({obdTriplets(), colour})), vmrField(0xA9C7),
                     eim()}));
    std::unique_ptr<zorImageObject> image(ioca->parseFor(&caller, ioca->getSFIBlock()));
    ASSERT_NE(nullptr, image);
    // Red, packed red first.
    EXPECT_EQ(0x0000FFu, caller.getPPDefColor());
    EXPECT_EQ((unsigned)zorGraphicObject::COLOR_SPACE_RGB, caller.getPPDefColorSpace());
    // The colour reaches the image's own foreground as well as the caller's default.
    EXPECT_EQ(0x0000FF, image->getForeColor());
}

// The function is static and works on a plain buffer, so neither the stream fixture nor the pool
// is needed.
TEST(zorIocaParserEncoding, InsertsAnEncodingParameterWhereOneIsMissing)
{
    // The four bytes 95 02 03 01 go in directly before the image data (FE 92) or the first tile
    // (8C) of an image content that has no parameter 95 yet. The result is 1 when something was
    // inserted and 0 when the buffer stays as it was; a null out stands for the latter.
    struct {
        const char* name;
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"before the image data", "7000 9101FF 9409 00 0960 0960 0064 0032 FE920002AAAA 9300 7100", 1,
         "7000 9101FF 9409 00 0960 0960 0064 0032 95020301 FE920002AAAA 9300 7100"},
        {"already there", "7000 9101FF 950203 01 FE920001AA 9300", 0, nullptr},
        {"before a tile", "7000 9101FF 8C00 FE920001AA 8D00", 1, "7000 9101FF 95020301 8C00 FE920001AA 8D00"},
        {"every image content of the segment", "9100 FE920000 9100 FE920000", 1,
         "9100 95020301 FE920000 9100 95020301 FE920000"},
        {"a header cut off by the end is not read past", "9100 FE92", 0, nullptr},
        {"a one-byte field at the end", "9100 95", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vmrBytes in = vmrHex(c.in);
        // The buffer has exactly the input's size, so an insertion cannot fit and the function has
        // to swap in a larger one through the pointer's address. Whichever block comes back is
        // released with delete[], so it must come from new[].
        char* buffer = new char[in.size()];
        std::memcpy(buffer, in.data(), in.size());
        int result = zorIocaParser::checkAndAddEncoding(&buffer, (long)in.size());
        EXPECT_EQ(c.result, result);
        vmrBytes expected = c.out != nullptr ? vmrHex(c.out) : in;
        // With an unexpected result the buffer may be shorter than the expected bytes, so the
        // contents are compared only when the result is right.
        if (result == c.result) {
            EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(buffer, expected.size()));
        }
        delete[] buffer;
    }

    // More image contents than the old fixed table of 128 held.
    vmrBytes many;
    for (int i = 0; i < 200; i++)
        many = vmrJoin({many, vmrHex("9100 FE920000")});
    char* buffer = new char[many.size()];
    std::memcpy(buffer, many.data(), many.size());
    EXPECT_EQ(1, zorIocaParser::checkAndAddEncoding(&buffer, (long)many.size()));
    size_t count = 0;
    // 200 contents of 6 bytes make 1200, and 200 insertions of 4 bytes add 800. The bound i + 4 <=
    // 2000 keeps the last comparison inside the enlarged buffer.
    for (size_t i = 0; i + 4 <= many.size() + 800; i++)
        if (std::memcmp(buffer + i, "\x95\x02\x03\x01", 4) == 0)
            count++;
    EXPECT_EQ(200u, count);
    delete[] buffer;
}

TEST_F(zorIocaParserTest, SampleFilesKeepTheirPictureDataWithAndWithoutSpilling)
{
    // Lengths and MD5 sums of the joined Image Picture Data, from an
    // independent field walker.
    struct {
        const char* file;
        uint64_t length;
        const char* md5;
        int width, height, functionSet;
        long colour;
        // Bits per pixel the picture's own parameters give; 0 where the
        // image library cannot read the segment (IPDSpan's Image Data of
        // length 0 is followed by loose bytes).
        int depth;
    } cases[] = {
        {"IPDSpan.afp", 5074, "17D4D476C0A1E9BFE7EA1B8E95B284D3", 1344, 30, 255, 0, 0},
        {"bim.afp", 260404, "C09E4376D71517A06DBB7B58A0043A97", 1422, 994, 255, 0, 32},
        {"expected_resource.afp", 21255, "50A59684243E137FDF712A4E78CF090E", 221, 96, 11, 0, 8},
        {"resource_name_match.afp", 15238, "2FF91C5FCED638F0853384C0C9568F23", 608, 200, 255, 8, 1},
        // A PNG a formatter turned into a bilevel IOCA resource.
        {"fop-image.afp", 44, "5C319AF8EE8CD14BC496FD54A6A44238", 16, 8, 10, 0, 1},
    };
    for (const auto& c : cases) {
        // 5 megabytes hold every sample in memory. 1/64 megabyte is 16384 bytes, which the
        // pictures of 260404 and 21255 bytes exceed; the three smaller ones stay in memory in both
        // rounds. The expected values are the same either way.
        for (float megabytes : {5.0f, 1.0f / 64}) {
            SCOPED_TRACE(std::string(c.file) + (megabytes < 1 ? " spilled" : " in memory"));
            ini()->setImageMaxCacheSize(megabytes);
            std::string content = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + c.file);
            feed(vmrBytes(content.begin(), content.end()));
            // Fields before the first begin image field are read and dropped, and that field
            // itself is handed to parse(). The loop has no other way out, so a sample file must
            // contain such an object.
            zorStructuredField* field = nullptr;
            do
                field = parser()->getSFIBlock();
            while (field->getSFTypeID() != 0xA8FB);
            std::unique_ptr<zorImageObject> image(parser()->parse(field));
            ASSERT_NE(nullptr, image);
            EXPECT_EQ(c.length, image->getImageDataLength());
            // The sum is made on request from the joined data, so it has to be generated before
            // getMD5Id() is compared.
            image->generateMD5Id();
            EXPECT_STREQ(c.md5, image->getMD5Id());
            EXPECT_EQ(c.width, image->getXSize());
            EXPECT_EQ(c.height, image->getYSize());
            EXPECT_EQ(c.functionSet, image->getIOCA_FCNSET());
            EXPECT_EQ(c.colour, image->getForeColor());
            EXPECT_EQ(c.depth, image->getColorDepth());
            EXPECT_TRUE(leftOver().empty());
        }
    }
}
