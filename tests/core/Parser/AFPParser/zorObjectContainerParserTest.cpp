// Object containers read by the container parser: the data of the
// processable types in memory or through a private spill file, containers of
// other types dropped and counted, names, object areas and damaged
// containers.

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorModcaParser.h"
#include "zorObjectContainerParser.h"
#include "zorResObjectContainer.h"
#include "zorSFIBlock.h"
#include "zorString.h"
#include "zorTripletParser.h"

namespace
{
// These are the last two bytes of the MO:DCA structured field identifiers. The leading X'D3' is
// left out, as it is in the ids the parser reports, so getSFTypeID() can be compared with kBOC
// directly.
const unsigned int kBOC = 0xA892, kEOC = 0xA992, kBOG = 0xA8C7, kEOG = 0xA9C7, kOCD = 0xEE92;
// Each id is a DER object identifier filled up with zeros to the 16 bytes the classification
// triplet takes: tag 06, length 07, seven content bytes, seven zeros. Its last content byte is not
// the object type the parser reports: the JPEG id ends in X'17', while the tests expect type 13.
const char* const kJpegOid = "06072B12000401011700000000000000";
const char* const kTrueTypeOid = "06072B12000401013300000000000000";
const char* const kEpsOid = "06072B12000401010D00000000000000";
const char* const kGifOid = "06072B12000401011600000000000000";
const char* const kTiffOid = "06072B12000401010E00000000000000";

vmrBytes imageFile(const char* name)
{
    std::string text = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/" + name);
    return vmrBytes(text.begin(), text.end());
}

// Fixture for containers read from memory. A test joins fields into one byte string, read() feeds
// it to the stream the parsers share and hands the first field to the container parser, and
// objectOf() takes the data object out of the resource. The temporary folder doubles as the spill
// folder, so entriesLeft() shows whether a spill file was left behind.
class zorObjectContainerParserTest : public vmrSharedStreamTest
{
protected:
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // The document parser's stream (which it deletes) is the one to restore.
        zorGlobalDSPool::getSingleton()->getModcaParser();
        // Saved after the getModcaParser() call above, so that this is the document parser's own
        // stream. Later feed() makes pmIOStream point to the fixture's stream instead.
        shared = zorParser::pmIOStream;
        // Spill files go to the test's own folder, where entriesLeft() can count them without
        // meeting the files of other programs.
        ini()->setTempPath(dir);
    }
    static zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    static zorObjectContainerParser* parser() { return zorGlobalDSPool::getSingleton()->getObjectContainerParser(); }

    // Object Classification triplet: a reserved byte, the object class, two reserved bytes, two
    // bytes of structure flags and then the 16-byte id. The class byte is the same for fonts and
    // pictures here, so the tests tell types apart by the id alone.
    static vmrBytes classification(const char* oid) { return vmrTriplet(0x10, vmrJoin({vmrHex("00 01 0000 0000"), vmrHex(oid)})); }
    // The name takes a fixed 8 EBCDIC bytes, hence the blanks after CONT1. Triplets passed in more
    // follow the classification, which lets a test add a second name that overrides the first.
    static vmrBytes begin(const char* oid, const vmrBytes& more = {})
    {
        return vmrField(kBOC, vmrJoin({vmrEbcdic("CONT1   "), classification(oid), more}));
    }

    // Reads one container from its begin field; the resource (the caller's)
    // or null.
    std::unique_ptr<zorResObjectContainer> read(const vmrBytes& fields)
    {
        feed(fields);
        // Taking the begin field off the stream must come before parse(), which gets that field as
        // an argument and goes on reading behind it.
        zorStructuredField* first = parser()->getSFIBlock();
        return std::unique_ptr<zorResObjectContainer>(parser()->parse(zorResParser::SPOOL_LEVEL, first));
    }

    static zorContainerObject* objectOf(zorResObjectContainer* res)
    {
        // A missing resource gives a missing object, so one null check in a test covers both. The
        // cast is unchecked and holds only for resources whose first object is a container object.
        return res != nullptr ? static_cast<zorContainerObject*>(res->getFirstObject()) : nullptr;
    }

    // Entries of the temporary folder.
    int entriesLeft() const
    {
        int n = 0;
        // A folder that cannot be opened counts as having no entries.
        if (DIR* d = opendir(dir)) {
            while (struct dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    ++n;
            closedir(d);
        }
        return n;
    }

    // Data fields of the given sizes holding the bytes 0, 1, 2, ... in turn.
    static vmrBytes dataFields(const std::vector<size_t>& sizes, vmrBytes& all)
    {
        vmrBytes out;
        for (size_t n : sizes) {
            vmrBytes chunk;
            // all does not grow until the chunk is finished, so all.size() + i is the running
            // position in the whole data, cut to one byte. With sizes 10, 10, 12 the third field
            // starts at 20 and ends at 31; after 255 the values start again at 0.
            for (size_t i = 0; i < n; ++i)
                chunk.push_back((unsigned char)(all.size() + i));
            // Appending to what the caller passed in means that a vector used for a second
            // container continues the count instead of restarting at 0.
            all.insert(all.end(), chunk.begin(), chunk.end());
            out = vmrJoin({out, vmrField(kOCD, chunk)});
        }
        return out;
    }
};
} // namespace

// Looks at both sides of the cache limit and then at a spill folder that does not exist. The
// buffer must hold the same bytes whichever way the data went, so a caller of getBuffer() need not
// know whether a file was used.
TEST_F(zorObjectContainerParserTest, ImageDataInMemoryUpToTheCacheSizeThenSpilled)
{
    // A cache of 32 bytes: 32 stay in memory, 33 go through a spill file.
    ini()->setImageMaxCacheSize(32.0f / 1048576.0f);
    // The setting is given in megabytes and read back in bytes. 32 / 1048576 is a power of two and
    // so exact as a float; this check stops the test if the conversion ever rounds, because the
    // cases below rest on exactly 32.
    ASSERT_EQ(32u, ini()->getImageMaxCacheSize());
    // The sizes add up to 32, 33 and 40. The second case crosses the limit only with its third
    // field, after 20 bytes were already held in memory; the third crosses it with its very first
    // field.
    struct
    {
        std::vector<size_t> sizes;
    } cases[] = {{{10, 10, 12}}, {{10, 10, 13}}, {{40}}};
    for (const auto& c : cases) {
        vmrBytes all;
        std::unique_ptr<zorResObjectContainer> res =
            read(vmrJoin({begin(kJpegOid), dataFields(c.sizes, all), vmrField(kEOC)}));
        // Set after the read because dataFields() fills all during it; before that the size would
        // be 0 in each case.
        SCOPED_TRACE(all.size());
        zorContainerObject* object = objectOf(res.get());
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(13, object->getObjectType());
        // Must be an ASSERT: the comparison below reads all.size() bytes from the object's buffer
        // and would run past a shorter one.
        ASSERT_EQ((int64_t)all.size(), object->getBufferLength());
        EXPECT_EQ(0, std::memcmp(all.data(), object->getBuffer(), all.size()));
        // The resource is still alive here, so the spill file has to be gone once parse() returns
        // and not just when the resource is deleted.
        EXPECT_EQ(0, entriesLeft()); // no spill file stays
    }

    // Where no spill file can be made, only what stays in memory is read.
    ini()->setTempPath(path("missing").c_str());
    vmrBytes all;
    // 32 bytes still fit the cache, so the missing folder does no harm. The 33 bytes of the next
    // read need a file and yield no resource at all, rather than a shortened one.
    EXPECT_NE(nullptr, read(vmrJoin({begin(kJpegOid), dataFields({10, 10, 12}, all), vmrField(kEOC)})));
    EXPECT_EQ(nullptr, read(vmrJoin({begin(kJpegOid), dataFields({10, 10, 13}, all), vmrField(kEOC)})));
    // A font spills from its first byte.
    EXPECT_EQ(nullptr, read(vmrJoin({begin(kTrueTypeOid), dataFields({4}, all), vmrField(kEOC)})));
}

TEST_F(zorObjectContainerParserTest, FontDataKeptWithoutLeavingFiles)
{
    vmrBytes all;
    std::unique_ptr<zorResObjectContainer> res =
        read(vmrJoin({begin(kTrueTypeOid), dataFields({100, 3}, all), vmrField(kEOC)}));
    zorContainerObject* object = objectOf(res.get());
    ASSERT_NE(nullptr, object);
    // The type number for TrueType fonts, again unrelated to the X'33' that ends the object id.
    EXPECT_EQ(23, object->getObjectType());
    ASSERT_EQ(103, object->getBufferLength());
    EXPECT_EQ(0, std::memcmp(all.data(), object->getBuffer(), all.size()));
    EXPECT_EQ(0, entriesLeft());
    // The begin field carries CONT1 with three blanks behind it; the resource's name comes without
    // them.
    EXPECT_STREQ("CONT1", res->getName());
    EXPECT_EQ(zorRes::RES_OBJECTCONTAINER, res->getType());
}

TEST_F(zorObjectContainerParserTest, UnprocessedTypesDroppedAndCounted)
{
    vmrBytes all;
    // An object environment group holding one descriptor. It is there so that skipping has to step
    // over fields other than data before it finds the container's end.
    vmrBytes group = vmrJoin({vmrField(kBOG), vmrField(0xA66B), vmrField(kEOG)});
    EXPECT_EQ(nullptr, read(vmrJoin({begin(kEpsOid), group, dataFields({8}, all), vmrField(kEOC),
                                     vmrField(0xA9AF)})));
    // Read to its end, and no further.
    EXPECT_EQ(0xA9AFu, parser()->getSFIBlock()->getSFTypeID());
    // One for the whole container, not one for each field that was skipped.
    EXPECT_EQ(1u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
    EXPECT_NE(std::string::npos, console.text().find("Skipping object container due to unsupported type: EPS"));
    EXPECT_EQ(0, entriesLeft());
}

// Follows the values of the object environment group and the second name into the container
// object. Both cases share everything but the rotation of the object area.
TEST_F(zorObjectContainerParserTest, NamesAndObjectArea)
{
    // A Fully Qualified Name of type X'01' names resource and container.
    vmrBytes fqn = vmrTriplet(0x02, vmrJoin({vmrHex("01 00"), vmrEbcdic("LOGO")}));
    // X'0960' is 2400 units in 10 inches, which gives the 240 units per inch expected below. The
    // area size is X'000200' by X'000100', or 512 by 256 units.
    vmrBytes obd = vmrField(0xA66B, vmrJoin({vmrTriplet(0x43, vmrHex("00")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                             vmrTriplet(0x4C, vmrHex("02 000200 000100"))}));
    // After the position id and the group length of X'17' = 23 bytes come the signed offsets:
    // X'FFFFF6' is -10, X'000020' is 32. A rotation holds its degrees times 128, so X'2D00' is 90;
    // X'2D01' has an extra low bit and matches no right angle.
    struct
    {
        const char* obp;
        int iAxis;
    } cases[] = {
        {"01 17 FFFFF6 000020 2D00 5A00 00 000000 000000 0000 2D00 01", 90},
        {"01 17 FFFFF6 000020 2D01 5A00 00 000000 000000 0000 2D00 01", 0}, // illegal: the default stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.obp);
        vmrBytes all;
        std::unique_ptr<zorResObjectContainer> res =
            read(vmrJoin({begin(kJpegOid, fqn), vmrField(kBOG), obd, vmrField(0xAC6B, vmrHex(c.obp)), vmrField(kEOG),
                          dataFields({4}, all), vmrField(kEOC)}));
        zorContainerObject* object = objectOf(res.get());
        ASSERT_NE(nullptr, object);
        EXPECT_STREQ("LOGO", res->getName());
        EXPECT_STREQ("LOGO", object->getName());
        // Only the first eight characters are compared, the name and the picture type; what
        // follows them is left open.
        EXPECT_EQ(0, std::strncmp("LOGO_jpg", object->getUniqueImgName(), 8));
        EXPECT_EQ(240, object->getUnitsPerInch());
        EXPECT_EQ(512, object->getSize().cx);
        EXPECT_EQ(256, object->getSize().cy);
        EXPECT_EQ(-10.0f, object->getAbsoluteXPos());
        EXPECT_EQ(32.0f, object->getAbsoluteYPos());
        EXPECT_EQ(c.iAxis, object->getIAxisRot());
    }
}

TEST_F(zorObjectContainerParserTest, DamagedContainers)
{
    vmrBytes all;
    // Without its object classification the container cannot be read.
    EXPECT_EQ(nullptr, read(vmrJoin({vmrField(kBOC, vmrJoin({vmrEbcdic("CONT1   "), vmrTriplet(0x65, vmrHex("00"))})),
                                     dataFields({4}, all), vmrField(kEOC)})));
    // A group left open ends with its container; the field after it is not
    // taken.
    all.clear();
    std::unique_ptr<zorResObjectContainer> res =
        read(vmrJoin({begin(kJpegOid), vmrField(kBOG), vmrField(0xAC6B, vmrHex("01 17 00")), vmrField(kEOC),
                      vmrField(0xA9AF)}));
    // The position field announces 23 bytes but stops after one more, and the container has no
    // data field. It still yields an object.
    EXPECT_NE(nullptr, objectOf(res.get()));
    EXPECT_EQ(0xA9AFu, parser()->getSFIBlock()->getSFTypeID());
    // The input ending inside the container: no resource, no file left.
    ini()->setImageMaxCacheSize(0.0f);
    all.clear();
    // Nothing here catches an exception, so parse() itself has to turn the end of the input into a
    // null result.
    EXPECT_EQ(nullptr, read(vmrJoin({begin(kJpegOid), dataFields({4, 4}, all)})));
    EXPECT_EQ(0, entriesLeft());
    // Not a container at all: nothing read past the field.
    EXPECT_EQ(nullptr, read(vmrJoin({vmrField(0xA8AF), vmrField(0xA9AF)})));
}

TEST_F(zorObjectContainerParserTest, ImageContainersTakeTheColourDepthOfTheirPicture)
{
    // The depth comes from the picture's own header, but only when the container's type says
    // image: the same RGB file gives 24 as JPEG and the default of 1 as TrueType.
    struct
    {
        const char* oid;
        const char* file;
        int depth;
    } cases[] = {
        {kJpegOid, "grey32x16.jpg", 8}, {kJpegOid, "rgb32x16.jpg", 24}, {kGifOid, "tiny.gif", 1},
        {kTiffOid, "tiny-mm.tif", 24},  {kJpegOid, nullptr, 1}, // no picture behind the type: the default
        {kTrueTypeOid, "rgb32x16.jpg", 1},                     // not an image container
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "garbage");
        // The garbage starts like a JPEG file (FF D8 FF) and then breaks off, so it passes for a
        // picture until the header is really read.
        vmrBytes picture = c.file != nullptr ? imageFile(c.file) : vmrHex("FFD8FF 0102030405");
        // A test file that could not be read would otherwise show up as a confusing wrong depth.
        ASSERT_FALSE(picture.empty());
        // Split over two data fields, as printers' files carry them.
        size_t half = picture.size() / 2;
        std::unique_ptr<zorResObjectContainer> res = read(vmrJoin(
            {begin(c.oid), vmrField(kOCD, vmrBytes(picture.begin(), picture.begin() + (long)half)),
             vmrField(kOCD, vmrBytes(picture.begin() + (long)half, picture.end())), vmrField(kEOC)}));
        ASSERT_NE(nullptr, res);
        EXPECT_EQ(c.depth, res->getColorDepth());
    }
    // A picture that went through the spill file has the same depth.
    ini()->setImageMaxCacheSize(0.0f);
    vmrBytes grey = imageFile("grey32x16.jpg");
    std::unique_ptr<zorResObjectContainer> spilled = read(vmrJoin({begin(kJpegOid), vmrField(kOCD, grey), vmrField(kEOC)}));
    ASSERT_NE(nullptr, spilled);
    EXPECT_EQ(8, spilled->getColorDepth());
    EXPECT_EQ(0, entriesLeft());
}

// Here the container is asked for by name and found as a file in a library folder, instead of
// being read from fields. It runs once with the data loaded and once with only the file's path
// kept.
TEST_F(zorObjectContainerParserTest, ContainerFromTheResourceLibrary)
{
    // The slash at the end is needed because the file name is appended directly, here and in the
    // expected path below.
    std::string library = path("lib") + "/";
    mkdir(library.c_str(), 0700);
    vmrBytes rgb = imageFile("rgb32x16.jpg");
    ASSERT_TRUE(vmrWriteFile(library + "LOGO.jpg", rgb));
    ini()->setObjectContainerPathList(library.c_str());
    // The caller's stream, which a library file never replaces.
    feed(vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(0xA9AF)}));
    // There is no begin field with a classification in this case, so the object type is set
    // beforehand: 13, the number the other tests see for JPEG. The name asked for is LOGO, while
    // the file is LOGO.jpg.
    zorGlobalDSPool::getSingleton()->getTripletParser()->setIOBObjIdentifier((IOBObjIdentifier)13);

    for (bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "SaveOCDataOnDisk" : "in memory");
        ini()->setSaveOCDataOnDisk(onDisk);
        parser()->setPathValidityChecked(false);
        std::unique_ptr<zorRes> res(parser()->parse("LOGO", zorResParser::PROCESS_LEVEL, nullptr));
        // This parse() returns the general resource type, so the cast also checks that a container
        // came back.
        auto* container = dynamic_cast<zorResObjectContainer*>(res.get());
        ASSERT_NE(nullptr, container);
        EXPECT_STREQ("LOGO", container->getName());
        EXPECT_EQ(zorRes::RES_OBJECTCONTAINER, container->getType());
        zorContainerObject* object = objectOf(container);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(13, object->getObjectType());
        // With the data left on disk the object carries the path and no buffer; code that uses it
        // must look at the file name before it reads the buffer.
        if (onDisk) {
            ASSERT_NE(nullptr, object->getFileName());
            EXPECT_EQ(library + "LOGO.jpg", object->getFileName()->getValue());
            EXPECT_EQ(nullptr, object->getBuffer());
        } else {
            ASSERT_EQ((int64_t)rgb.size(), object->getBufferLength());
            EXPECT_EQ(0, std::memcmp(rgb.data(), object->getBuffer(), rgb.size()));
        }
        // Expected in both passes, so the depth must be found even when the object holds no data
        // in memory.
        EXPECT_EQ(24, container->getColorDepth());
        EXPECT_EQ(&in, zorParser::pmIOStream);
    }
    // Switched back so that the failed lookup runs with the data-in-memory setting.
    ini()->setSaveOCDataOnDisk(false);
    EXPECT_EQ(nullptr, parser()->parse("NOPE", zorResParser::PROCESS_LEVEL, nullptr));
    EXPECT_NE(std::string::npos, console.text().find("E058: Resource (NOPE) not found"));
}

TEST_F(zorObjectContainerParserTest, JpegContainersOfAFormatter)
{
    // Two JPEG object containers, grey and RGB, as a formatter writes them in
    // its resource group: the pictures come back byte for byte.
    std::string content = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-jpeg-container.afp");
    ASSERT_FALSE(content.empty());
    // Fed once for both cases, which therefore have to stand in the order of the containers in the
    // file.
    feed(vmrBytes(content.begin(), content.end()));
    struct
    {
        const char* name;
        const char* file;
        int depth;
    } cases[] = {{"OC000001", "grey32x16.jpg", 8}, {"OC000002", "rgb32x16.jpg", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorStructuredField* field = nullptr;
        // Skips the fields around the containers. The loop has no check for the end of the input;
        // a file with too few containers leaves it by the exception that reading past the end
        // raises.
        do
            field = parser()->getSFIBlock();
        while (field->getSFTypeID() != kBOC);
        // parse() stops behind the container's end field, which is where the search for the next
        // container starts.
        std::unique_ptr<zorResObjectContainer> res(parser()->parse(zorResParser::SPOOL_LEVEL, field));
        zorContainerObject* object = objectOf(res.get());
        ASSERT_NE(nullptr, object);
        EXPECT_STREQ(c.name, res->getName());
        EXPECT_EQ(13, object->getObjectType());
        vmrBytes picture = imageFile(c.file);
        ASSERT_EQ((int64_t)picture.size(), object->getBufferLength());
        EXPECT_EQ(0, std::memcmp(picture.data(), object->getBuffer(), picture.size()));
        EXPECT_EQ(c.depth, res->getColorDepth());
    }
}
