// AFP output runs through the exported API: generated fonts, the resource
// group of the run, memory output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "vmrAfpWalk.h"
#include "vmrApiTest.h"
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
