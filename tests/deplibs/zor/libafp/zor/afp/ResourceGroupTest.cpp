/*
 * Builds resource groups, writes them to memory streams and checks the structured fields that come
 * out, byte by byte where it matters. A resource is filled first, then handed to a group under a
 * kind, and the group's write puts a Begin and End Resource around it between Begin and End
 * Resource Group. A group accepts or refuses a resource when it is added, while output appears
 * only at write, or at the spool's finalize when a spool holds the group. File objects supply raw
 * content for the wrappers and are also tested alone. Input files are made in the fixture's
 * directory, apart from two samples read from the test data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DataStream.h"
#include "Error.h"
#include "FormMap.h"
#include "Image.h"
#include "ResFont.h"
#include "ObjectTriplets.h"
#include "ResObjectContainer.h"
#include "ResPageSegment.h"
#include "Resource.h"
#include "ResourceGroup.h"
#include "Spool.h"
#include "Triplet.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;
// Pairs of field identifier and field length. The length is the one stored in the field, so it
// includes the eight introducer bytes but not a leading X'5A': a BRG of 16 takes 17 bytes in a
// stream with X'5A'.
typedef std::vector<std::pair<unsigned, unsigned>> Fields;

// Three-byte field identifiers read as one number. A begin field and its end differ only in the
// middle byte, A8 against A9, as in D3A8C6 and D3A9C6.
const unsigned BRG = 0xD3A8C6, ERG = 0xD3A9C6, BRS = 0xD3A8CE, ERS = 0xD3A9CE, BFM = 0xD3A8CD, EFM = 0xD3A9CD,
               BDG = 0xD3A8C4, EDG = 0xD3A9C4, BPS = 0xD3A85F, EPS = 0xD3A95F;

class ResourceGroupTest : public afpStreamTest
{
protected:
    // Creates the file even for size 0, which several tests use to get a resource with no content
    // of its own. The stream is closed on return, so the file is complete before the caller reads
    // it.
    std::string writeFile(const std::string& name, size_t size)
    {
        std::string file = path(name);
        std::ofstream out(file, std::ios::binary);
        // The pattern repeats every 251 bytes, which does not divide a 4,096-byte block. The
        // second block starts with 4096 * 7 % 251 = 58 rather than 0, so swapped or repeated
        // blocks show up in a comparison.
        for (size_t i = 0; i < size; i++)
            out.put((char)(i * 7 % 251));
        return file;
    }
};

// A resource that carries a file's bytes.
Resource* fileResource(const char* name, const std::string& file)
{
    // The false leaves the file on disk when the object goes, so several resources can share one
    // file within a test.
    Resource* resource = new Resource(name);
    resource->add(new zor::FileObject(file.c_str(), false));
    return resource;
}

// The kinds come out in the group's fixed order, each wrapped once; the
// duplicate test is per kind and exact name.
TEST_F(ResourceGroupTest, KindsAreWrittenInTheFixedOrderAndRepeatsAreRefused)
{
    std::string file = writeFile("r.afp", 0);
    ResourceGroup group;
    afpMemoryOut out;
    // An empty group answers -2 and writes nothing, not even an empty BRG and ERG pair.
    EXPECT_EQ(-2, group.write(&out.stream, 0, nullptr));
    EXPECT_TRUE(out.bytes().empty());

    // The order of adding is deliberately unlike the order expected in the output: the coded font
    // goes in first, yet the form map must come out first.
    EXPECT_EQ(0, group.addResource(fileResource("CF", file), ResourceGroup::CODED_FONT, true));
    ResFormMap* form = new ResFormMap("F1");
    form->initialize();
    EXPECT_EQ(0, group.addResource(form, ResourceGroup::FORM_MAP, true));
    Resource* characterSet = fileResource("CS", file);
    // The page ID is kept with the resource and handed back by isResourceFound through its last
    // argument.
    characterSet->setLastIncludedPageID(7);
    EXPECT_EQ(0, group.addResource(characterSet, ResourceGroup::CHARACTER_SET, true));
    EXPECT_EQ(0, group.addResource(fileResource("O1", file), ResourceGroup::OVERLAY, true));
    EXPECT_EQ(0, group.addResource(fileResource("O1", file), ResourceGroup::PAGE_SEGMENT, true));
    // Accepted because the name test is case-sensitive: o1 and O1 are two overlays. The page
    // segment O1 above is accepted too, since its kind differs.
    EXPECT_EQ(0, group.addResource(fileResource("o1", file), ResourceGroup::OVERLAY, true));

    // Refused: a second overlay O1, an unnamed resource to wrap, an unknown
    // kind. The caller keeps each.
    for (auto add : {std::make_pair(std::string("O1"), ResourceGroup::OVERLAY),
                     std::make_pair(std::string(), ResourceGroup::OVERLAY),
                     std::make_pair(std::string("X"), (ResourceGroup::ResType)9)})
    {
        // The resource lives on the stack, so the group must not keep it after a refusal. The
        // reference count of 0 checked below shows that no hold was taken.
        Resource refused(add.first.empty() ? nullptr : add.first.c_str());
        EXPECT_EQ(-1, group.addResource(&refused, add.second, true)) << add.first;
        EXPECT_EQ(0, refused.getReferenceCount());
    }
    int page = 0;
    EXPECT_TRUE(group.isResourceFound("CS", ResourceGroup::CHARACTER_SET, &page));
    EXPECT_EQ(7, page);
    EXPECT_FALSE(group.isResourceFound("cs", ResourceGroup::CHARACTER_SET, &page));

    afpMemoryOut with;
    EXPECT_EQ(0, group.write(&with.stream, 1, nullptr));
    Fields fields = afpFieldsOf(with.bytes(), true);
    std::vector<std::string> kinds;
    for (size_t i = 0; i < fields.size(); i++)
        if (fields[i].first == BRS)
        {
            // The type byte of the Resource Object Type triplet.
            size_t at = 0;
            // Adds up the fields before this one, each with one byte for its X'5A'. The first BRS
            // follows a BRG of 16, so it starts at 17.
            for (size_t j = 0; j < i; j++)
                at += 1 + fields[j].second;
            char type[8];
            // Past the X'5A' come the introducer (8), the name (8), two reserved bytes and the
            // triplet's length and identifier (2), so the type is at offset 20. For the first BRS
            // that is byte 17 + 1 + 20 = 38.
            std::snprintf(type, sizeof type, "%02X", with.bytes()[at + 1 + 20]);
            kinds.push_back(type);
        }
    // Six resources were accepted and six wrappers appear; the two equal entries in a row are the
    // overlays O1 and o1. None of the refused ones left a trace.
    EXPECT_EQ((std::vector<std::string>{"FE", "FC", "FC", "FB", "42", "40"}), kinds);
    EXPECT_EQ(BRG, fields.front().first);
    EXPECT_EQ(ERG, fields.back().first);
}

TEST_F(ResourceGroupTest, AFormMapAloneIsWrappedInBeginAndEndResource)
{
    ResourceGroup group;
    ResFormMap* form = new ResFormMap("F1");
    form->initialize();
    // The page position must exist before a repeating group can be put into it. It becomes the
    // only field between BDG and EDG.
    form->getDocumentEnvironmentGroup()->createAndSetPagePosition2();
    form->getDocumentEnvironmentGroup()->addPGP2RepeatingGroup(0, 0, PagePosition2::ORIENTATION_0,
                                                                PagePosition2::FRONT_SIDE, 0, 0);
    form->addMediumMap(new MediumMap("M1"));
    form->addMediumMap(new MediumMap("M2"));
    ASSERT_EQ(0, group.addResource(form, ResourceGroup::FORM_MAP, true));
    afpMemoryOut out;
    EXPECT_EQ(0, group.write(&out.stream, 1, nullptr));
    // Most fields here are 16 long: eight bytes of introducer and an eight-byte name. EDG is 8, an
    // introducer with no data, and BRS is 28 because two reserved bytes and a ten-byte triplet
    // follow its name. Each empty medium map still gives a begin and end pair.
    const Fields meant = {{BRG, 16},      {BRS, 0x1C}, {BFM, 16},  {BDG, 16}, {0xD3B1AF, 19},
                          {EDG, 8},       {0xD3A8CC, 16}, {0xD3A9CC, 16}, {0xD3A8CC, 16}, {0xD3A9CC, 16},
                          {EFM, 16},      {ERS, 16},   {ERG, 16}};
    EXPECT_EQ(meant, afpFieldsOf(out.bytes(), true));
    expectWalks(out.bytes(), meant);
}

// A group with a stream of its own writes there whatever the spool
// passes, once, when the spool is finalized.
TEST_F(ResourceGroupTest, TheSpoolWritesItsGroupAtFinalizeToTheGroupsOwnStream)
{
    // Two separate buffers let the test tell which stream received the group.
    zorBufferStream* spoolCore = new zorBufferStream(16L);
    zorBufferStream* groupCore = new zorBufferStream(16L);
    {
        Spool spool;
        spool.attachOutputStream(new zor::DataStream(spoolCore));
        ResourceGroup* group = new ResourceGroup(new zor::DataStream(groupCore));
        EXPECT_EQ(0, group->open());
        spool.setResourceGroup(group);
        // A null group is ignored and does not clear the one just set: finalize below still writes
        // it.
        spool.setResourceGroup(nullptr);
        spool.initialize();
        ResPageSegment* segment = new ResPageSegment("S1A", 1);
        segment->addImage(new afpProbeImage("IMAGE1"));
        // A null image is skipped, so only two image fields stand between BPS and EPS.
        segment->addImage(nullptr);
        segment->addImage(new afpProbeImage("IMAGE2"));
        group->addResource(segment, ResourceGroup::PAGE_SEGMENT, true);
        // Adding a resource writes nothing, even though the group's stream is already open.
        EXPECT_EQ(0L, groupCore->getDataLen());
        spool.finalize();
        EXPECT_TRUE(group->isFinalized());
        group->close();
        EXPECT_EQ(0L, spoolCore->getDataLen());
        vmrBytes bytes(groupCore->getData(), groupCore->getData() + groupCore->getDataLen());
        // Read without X'5A', since this spool was never told to write it. Each probe image is one
        // field of 14: eight introducer bytes and the six letters of its name.
        EXPECT_EQ((Fields{{BRG, 16}, {BRS, 0x1C}, {BPS, 16}, {0xD3EEEE, 14}, {0xD3EEEE, 14}, {EPS, 16}, {ERS, 16},
                          {ERG, 16}}),
                  afpFieldsOf(bytes, false));
        EXPECT_NE(std::string::npos, std::string(bytes.begin(), bytes.end()).find("IMAGE1"));
    }
    ResourceGroup unopened;
    // Without a stream of its own a group has nothing to open, and open reports -1.
    EXPECT_EQ(-1, unopened.open());
}

// File objects copy their file unchanged in blocks of 4,096 bytes, never
// with an introducer; a file that cannot be read raises E001.
TEST_F(ResourceGroupTest, FileObjectsCopyTheirFileInBlocksOrRaiseE001)
{
    std::string big = writeFile("big.afp", 10000);
    {
        afpCountingBuffer* core = new afpCountingBuffer();
        zor::DataStream stream(core);
        // True makes the object own its file: the file is still there after the write and is
        // removed when the object is deleted.
        zor::FileObject* object = new zor::FileObject(big.c_str(), true);
        EXPECT_EQ(0, object->write(&stream, 1, nullptr));
        // 10,000 bytes are two full blocks and a rest: 4096 + 4096 + 1808. The flag 1 passed to
        // write adds no X'5A' here, unlike for structured fields.
        EXPECT_EQ((std::vector<unsigned long>{4096, 4096, 1808}), core->writes);
        EXPECT_EQ(vmrReadFile(big), std::string((const char*)core->getData(), (size_t)core->getDataLen()));
        struct stat info;
        EXPECT_EQ(0, stat(big.c_str(), &info));
        delete object;
        EXPECT_NE(0, stat(big.c_str(), &info));
    }

    std::string empty = writeFile("empty.afp", 0);
    afpMemoryOut out;
    zor::FileObject kept(empty.c_str(), false);
    EXPECT_EQ(0, kept.write(&out.stream, 1, nullptr));
    EXPECT_TRUE(out.bytes().empty());
    // A null stream is answered with -1, whereas an unreadable file is raised as an exception.
    EXPECT_EQ(-1, kept.write(nullptr, 0, nullptr));

    std::string missing = path("missing.afp");
    // Two ways to fail: a name that does not exist, and a directory, which exists but cannot be
    // read as a file. Both must end in the same message.
    for (const char* file : {missing.c_str(), (const char*)dir})
    {
        zor::FileObject object(file, false);
        zor::Error* error = nullptr;
        try
        {
            object.write(&out.stream, 0, nullptr);
        }
        catch (zor::Error* e)
        {
            error = e;
        }
        ASSERT_NE(nullptr, error) << file;
        EXPECT_EQ(std::string("E001: Error while writing file \"") + file + "\"", error->getErrorMsg());
        // The error is thrown as a pointer, so whoever catches it has to delete it.
        delete error;
    }
    EXPECT_TRUE(out.bytes().empty());
}

// Real resource files come out byte for byte between their Begin and End
// Resource.
TEST_F(ResourceGroupTest, ResourceFilesComeOutByteIdenticalInsideTheirWrapper)
{
    for (const char* sample : {"expected_resource.afp", "resource_name_match.afp"})
    {
        std::string file = std::string(VMR_TEST_DATA_DIR) + "/afp/" + sample;
        std::string original = vmrReadFile(file);
        // An empty sample would let the comparison below pass without proving anything.
        ASSERT_FALSE(original.empty()) << sample;
        ResourceGroup group;
        ASSERT_EQ(0, group.addResource(fileResource("S1", file), ResourceGroup::PAGE_SEGMENT, true));
        afpMemoryOut out;
        EXPECT_EQ(0, group.write(&out.stream, 1, nullptr));
        std::string written = out.text();
        // X'5A' BRG (16), X'5A' BRS (28), the file, X'5A' ERS, X'5A' ERG.
        ASSERT_EQ(17 + 29 + original.size() + 17 + 17, written.size()) << sample;
        EXPECT_EQ(original, written.substr(17 + 29, original.size())) << sample;
        EXPECT_EQ('\x5A', written[17 + 29 + original.size()]);
        // Skips the X'5A' and the two length bytes to reach the three identifier bytes of End
        // Resource, directly behind the copied file.
        EXPECT_EQ(vmrHex("D3 A9 CE"), vmrBytes(written.begin() + 17 + 29 + original.size() + 3,
                                               written.begin() + 17 + 29 + original.size() + 6));
    }
}

} // namespace

namespace {

// A TrueType font's object container: first in the group, its Begin Resource
// naming it in full (UTF-16) beside its eight-character name, the data in
// Object Container Data fields of at most 8,192 bytes, byte for byte.
TEST_F(ResourceGroupTest, AnObjectContainerGoesFirstWithItsClassificationAndFullName)
{
    // One full block and 808 bytes more, 9,000 in all, so that the data has to be split over two
    // fields.
    std::vector<unsigned char> data(ResObjectContainer::DATA_BLOCK + 808);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)(i * 13 % 256);
    std::string file = writeFile("o.afp", 0);
    ResourceGroup group;
    // The overlay is added first so that the container's place at the head must come from the
    // group's ordering.
    ASSERT_EQ(0, group.addResource(fileResource("O1", file), ResourceGroup::OVERLAY, true));
    auto* full = new FQNTriplet(0x01, "Font A");
    // Each character then takes two bytes, so the triplet is 4 + 6 * 2 = 16 long. The CCSID
    // triplet is passed ahead of it and is written in that order.
    full->setUTF16(true);
    ASSERT_EQ(0, group.addResource(new ResObjectContainer("OC000001", data.data(), data.size(),
                                                          ObjectClassificationTriplet::OT_TRUETYPE, 0x41),
                                   ResourceGroup::OBJECT_CONTAINER, true,
                                   {new CGCSGIDTriplet(0, 0, 1200), full}));
    EXPECT_TRUE(group.isResourceFound("OC000001", ResourceGroup::OBJECT_CONTAINER, nullptr));
    // Refused as a repeat: the triplets are released with it unused.
    ResObjectContainer again("OC000001", data.data(), 1, ObjectClassificationTriplet::OT_TRUETYPE, 0x41);
    EXPECT_EQ(-1, group.addResource(&again, ResourceGroup::OBJECT_CONTAINER, true, {new CGCSGIDTriplet(0, 0, 1200)}));

    afpMemoryOut out;
    EXPECT_EQ(0, group.write(&out.stream, 1, nullptr));
    const vmrBytes bytes = out.bytes();
    // The first BRS is 50: 18 up to the end of the reserved bytes, then triplets of 6, 16 and 10.
    // The data fields are 8 + 8192 and 8 + 808. The overlay's file is empty, so its ERS follows
    // its BRS at once.
    const Fields meant = {{BRG, 16},       {BRS, 18 + 6 + 16 + 10}, {0xD3A892, 16 + 24}, {0xD3EE92, 8 + 8192},
                          {0xD3EE92, 816}, {0xD3A992, 16},          {ERS, 16},          {BRS, 28},
                          {ERS, 16},       {ERG, 16}};
    EXPECT_EQ(meant, afpFieldsOf(bytes, true));
    expectWalks(bytes, meant);
    // Begin Resource: name, reserved, CCSID 1200, the full name, then the
    // Resource Object Type X'92'.
    const size_t brs = 17;
    EXPECT_EQ(afpHexOf("D6 C3 F0 F0 F0 F0 F0 F1 00 00 06 01 00 00 04 B0 10 02 01 00 00 46 00 6F 00 6E 00 74 00 20 00 41"
                       " 0A 21 92 00 00 00 00 00 00 00"),
              afpHexText(vmrBytes(bytes.begin() + brs + 9, bytes.begin() + brs + 1 + 50)));
    // Begin Object Container: the name, then at once the classification:
    // a data-object font (X'41'), data in OCD fields, TrueType's identifier.
    const size_t boc = brs + 51;
    EXPECT_EQ(afpHexOf("D6 C3 F0 F0 F0 F0 F0 F1 18 10 00 41 00 00 DC 00 06 07 2B 12 00 04 01 01 33 00 00 00 00 00 00 00"),
              afpHexText(vmrBytes(bytes.begin() + boc + 9, bytes.begin() + boc + 1 + 40)));
    vmrBytes carried;
    size_t at = boc + 41;
    for (int i = 0; i < 2; i++) {
        // The length is stored high byte first, right after the X'5A', and includes the eight
        // introducer bytes. The data therefore runs from at + 9 to at + 1 + length: 8,192 bytes in
        // the first round and 808 in the second.
        size_t length = (bytes[at + 1] << 8) | bytes[at + 2];
        carried.insert(carried.end(), bytes.begin() + at + 9, bytes.begin() + at + 1 + length);
        at += 1 + length;
    }
    EXPECT_TRUE(carried == vmrBytes(data.begin(), data.end()));
}

} // namespace
