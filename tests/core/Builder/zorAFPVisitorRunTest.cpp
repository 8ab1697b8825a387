// AFP output runs through the exported API: generated fonts, the resource
// group of the run, memory output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "vmrAfpWalk.h"
#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrPicture.h"
#include "vmrType3Pdf.h"
#include "zorUtils.h"

namespace {

class AFPType3FontTest : public vmrApiTest {};

// The EBCDIC bytes of an ASCII name.
std::string ebcdic(const std::string& ascii)
{
    std::string out;
    for (unsigned char c : ascii)
        out += static_cast<char>(zorUtils::toEbcdic[c]);
    return out;
}

int countFields(const vmrWalk& walk, unsigned int id)
{
    int n = 0;
    for (const vmrWalkedField& f : walk.fields)
        n += f.id == id;
    return n;
}

} // namespace

// A Type 3 font of PDF input becomes an AFP character set named by its
// representation's id and a code page in the resource group, once: both
// readers walk the group to its end.
TEST_F(AFPType3FontTest, Type3FontOfPdfInputBecomesCharacterSetAndCodePage)
{
    {
        std::ofstream pdf(path("type3.pdf"), std::ios::binary);
        pdf << vmrType3ImagePdf();
    }
    writeIni("InputFormat=PDF\nOutputFormat=AFP\nResolution=240\n");
    std::string input = path("type3.pdf");
    vmrFilenameList files = {&input[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes(), &files));
    ASSERT_EQ(1u, filesStartingWith("type3.rgp").size());
    const vmrBytes group = bytesOf(path("type3.rgp"));
    const vmrWalk walk = vmrWalkWithReader(group);
    EXPECT_EQ("", walk.error);
    EXPECT_EQ(1, countFields(walk, 0xD3A889)) << "one character set (Begin Font)";
    EXPECT_EQ(1, countFields(walk, 0xD3A887)) << "one code page (Begin Code Page)";
    EXPECT_EQ(1, countFields(walk, 0xD3EE89)) << "the glyphs' patterns";
    const std::string bytes(group.begin(), group.end());
    // The font's object number (5) in the character set's and the code
    // page's names.
    EXPECT_NE(std::string::npos, bytes.find(ebcdic("C0    5A"))) << "character set name";
    EXPECT_NE(std::string::npos, bytes.find(ebcdic("T1    5A"))) << "code page name";
    const std::vector<vmrWalk> fop = vmrWalkWithFop({group}, dir);
    EXPECT_EQ("", fop[0].error);
    EXPECT_EQ(walk.fields, fop[0].fields);
}

namespace {

std::vector<std::string> writtenDocuments;
int keepDocument(vmrDocument* document)
{
    writtenDocuments.emplace_back(reinterpret_cast<char*>(document->buffer), static_cast<size_t>(document->length));
    free(document->buffer);
    return 0;
}

class AFPOutputRunTest : public vmrApiTest {
protected:
    void TearDown() override
    {
        velmora_setDocumentWriter(nullptr);
        vmrApiTest::TearDown();
    }
    int convert(std::vector<std::string> inputs, vmrDocumentWriter writer = nullptr)
    {
        std::vector<vmrFilenameList> nodes(inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            nodes[i] = {&inputs[i][0], i + 1 < inputs.size() ? &nodes[i + 1] : nullptr};
        return writer != nullptr ? velmora_Mem_Writer(attributes(), nodes.data(), writer)
                                 : velmora_File(attributes(), nodes.data());
    }
};

} // namespace

// MemoryOutputStream hands the caller the bytes the file output writes
// (DevTestLevel 32 leaves out the comments that carry the time).
TEST_F(AFPOutputRunTest, MemoryBufferEqualsTheFile)
{
    writeIni("OutputFormat=AFP\nResourceGroup=0\nDevTestLevel=32\n");
    ASSERT_EQ(0, convert({sample("fop-twopages.afp")}));
    const std::string file = vmrReadFile(path("fop-twopages.afp"));
    ASSERT_GT(file.size(), 500u);
    writtenDocuments.clear();
    writeIni("OutputFormat=AFP\nResourceGroup=0\nDevTestLevel=32\nMemoryOutputStream=on\n");
    ASSERT_EQ(0, convert({sample("fop-twopages.afp")}, keepDocument));
    ASSERT_EQ(1u, writtenDocuments.size());
    size_t at = 0;
    while (at < file.size() && at < writtenDocuments[0].size() && file[at] == writtenDocuments[0][at])
        ++at;
    EXPECT_EQ(file.size(), at) << "first difference; " << writtenDocuments[0].size() << " bytes against "
                               << file.size() << ": " << file.substr(at > 8 ? at - 8 : 0, 40);
}

// ResourceGroup "1": one group for the whole run, written by the kernel
// at the run's end and named after its document; velmora_File runs each
// file apart, so each file's run starts a group of its own, holding the
// same resources as the group of mode "n".
TEST_F(AFPOutputRunTest, OneResourceGroupForTheRun)
{
    writeIni("OutputFormat=AFP\n");
    ASSERT_EQ(0, convert({sample("fop-statement.afp")}));
    ASSERT_EQ(1u, filesStartingWith("fop-statement.rgp").size());
    const vmrWalk single = vmrWalkWithReader(bytesOf(path("fop-statement.rgp")));
    ASSERT_GT(single.fields.size(), 2u);
    unlink(path("fop-statement.rgp").c_str());

    // A copy under another name, in a folder of its own.
    mkdir(path("in").c_str(), 0700);
    {
        std::ofstream copy(path("in/second.afp"), std::ios::binary);
        copy << vmrReadFile(sample("fop-statement.afp"));
    }
    writeIni("OutputFormat=AFP\nResourceGroup=1\n");
    ASSERT_EQ(0, convert({sample("fop-statement.afp"), path("in/second.afp")}));
    for (const char* name : {"fop-statement.rgp", "second.rgp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, filesStartingWith(name).size());
        const vmrWalk run = vmrWalkWithReader(bytesOf(path(name)));
        EXPECT_EQ("", run.error);
        EXPECT_EQ(single.fields, run.fields);
    }
    EXPECT_EQ(1u, filesStartingWith("second.afp").size());
}

namespace {

// Pels of the picture that are not white.
long inkOf(const vmrPicture& picture)
{
    long ink = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        ink += picture.rgb[i] < 128 || picture.rgb[i + 1] < 128 || picture.rgb[i + 2] < 128;
    return ink;
}

} // namespace

// An IM raster image of AFP input travels as an IM image: our reader and
// FOP's parser walk it, and the TIFF pages of the input and of the output
// hold the same ink in the same place.
// Disabled: an IM image read from AFP input reaches neither AFP nor TIFF
// output yet (the page's image is logged with a size of 0 and nothing is
// written); enable once that path is mended.
TEST_F(AFPOutputRunTest, IMRasterImageReadsBackAndPrintsTheSameInk)
{
    // 64 x 16 pels at 240 units an inch: a bar pattern, one byte in two set.
    vmrBytes raster;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 8; ++column)
            raster.push_back(column % 2 == 0 ? 0xFF : 0x0F);
    const vmrBytes image = vmrJoin(
        {vmrField(0xA87B, vmrEbcdic("IMG1    ")),
         vmrField(0xA77B, vmrHex("000060 000060 0000 2D00 0000000000000000 03E8 03E8 FFFF")),
         vmrField(0xA67B, vmrHex("0000 0960 0960 0000 0000 0000 0000 0960 0960 0040 0010 0000 0000 2D00 0000 0000 "
                                 "0001 0008")),
         vmrField(0xEE7B, raster), vmrField(0xA97B, vmrEbcdic("IMG1    "))});
    const vmrBytes input =
        vmrJoin({vmrField(0xA8A8, vmrEbcdic("DOC1    ")), vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(0xA8C9),
                 vmrField(0xA6AF, vmrHex("0000 0960 0960 0007F8 000A50 000000")), vmrField(0xA9C9), image,
                 vmrField(0xA9AF, vmrEbcdic("PAGE0001")), vmrField(0xA9A8, vmrEbcdic("DOC1    "))});
    mkdir(path("in").c_str(), 0700);
    vmrWriteFile(path("in/im.afp"), input);
    writeIni("OutputFormat=AFP\nResourceGroup=0\nDevTestLevel=32\n");
    ASSERT_EQ(0, convert({path("in/im.afp")}));
    const vmrBytes output = bytesOf(path("im.afp"));
    const vmrWalk ours = vmrWalkWithReader(output);
    EXPECT_EQ("", ours.error);
    EXPECT_EQ(1, countFields(ours, 0xD3A87B)) << "one Begin IM Image";
    EXPECT_EQ(1, countFields(ours, 0xD3A67B)) << "its descriptor";
    EXPECT_LE(1, countFields(ours, 0xD3EE7B)) << "its raster data";
    const vmrWalk fop = vmrWalkWithFop({output}, folder())[0];
    EXPECT_EQ("", fop.error);
    EXPECT_EQ(ours.fields, fop.fields);

    // Both pages as TIFF: the same picture, ink and all.
    writeIni("OutputFormat=TIFF\n");
    ASSERT_EQ(0, convert({path("in/im.afp")}));
    std::vector<std::string> pictures = filesStartingWith("im.tif");
    ASSERT_EQ(1u, pictures.size());
    ASSERT_EQ(0, rename(path(pictures[0]).c_str(), path("in.tif").c_str()));
    ASSERT_EQ(0, convert({path("im.afp")}));
    pictures = filesStartingWith("im.tif");
    ASSERT_EQ(1u, pictures.size());
    const vmrPicture before = vmrShownByLibtiff(path("in.tif"));
    const vmrPicture after = vmrShownByLibtiff(path(pictures[0]));
    ASSERT_GT(before.width, 0u);
    EXPECT_EQ(before.width, after.width);
    EXPECT_EQ(before.height, after.height);
    // 64 x 16 pels, three quarters of them set.
    EXPECT_EQ(64 * 16 * 3 / 4, inkOf(before));
    EXPECT_EQ(inkOf(before), inkOf(after));
    EXPECT_EQ(99, vmrPSNR(before, after));
}
