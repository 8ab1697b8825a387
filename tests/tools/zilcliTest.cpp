// Tests of the zilcli test driver, run as the shell runs it; netpbm reads
// what it decodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
// Holds the outcome of one shell command. The tests write small bitmaps into a scratch folder,
// start the driver on them through run and shell, and compare exit status, printed text and the
// bytes of the written files. Tools such as pamfile and zlib-flate go through shell directly, as
// an independent reading of the results.
struct CliRun {
    int status;
    std::string out;
};

// The command's exit status and what it printed on both streams.
CliRun shell(const std::string& line)
{
    // The redirection lands at the end of the line, so in a pipeline it covers only the last
    // command.
    std::string command = line + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    CliRun r{-1, ""};
    if (pipe == nullptr)
        return r;
    char buf[4096];
    size_t n;
    // Reads to the end of the output before pclose waits for the command, so a long output can't
    // block it.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        r.out.append(buf, n);
    int status = pclose(pipe);
    // A command ended by a signal gives -1, as a failed popen does, and so matches no expected
    // status.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The arguments are pasted in unquoted; the shell splits them at blanks.
CliRun run(const std::string& arguments)
{
    return shell(std::string(ZILCLI) + " " + arguments);
}
} // namespace

class zilcliTest : public vmrTempDirTest {};

TEST_F(zilcliTest, InfoDecodeEncodeBest)
{
    std::string dib = path("in.dib");
    ASSERT_TRUE(vmrWriteFile(dib, imgDIBBlock(10, 2, 1, imgBlackFirst(), {0xFF, 0xC0, 0x00, 0x00})));
    CliRun info = run("info " + dib);
    EXPECT_EQ(0, info.status);
    // Position 0 means the output must begin with these lines.
    EXPECT_EQ(0u, info.out.find("Type=5\nWidth=10\nHeight=2\nCompression=0\nBitsPerPixel=1\n"));
    EXPECT_NE(std::string::npos, info.out.find("XResolution=300\n"));
    EXPECT_NE(std::string::npos, info.out.find("PageCount=1\nSegmentCount=1\nDecoder=DIB Image Decoder\n"));

    // Black first: set bits are white, so the PBM's first row is clear.
    std::string pbm = path("out.pbm");
    EXPECT_EQ(0, run("decode " + dib + " " + pbm).status);
    // The second row is ten clear bits, black here, which PBM stores as ten ones and six spare
    // zeros: FF C0.
    EXPECT_EQ(std::string("P4\n10 2\n") + '\0' + '\0' + '\xff' + '\xc0', vmrReadFile(pbm));
    EXPECT_NE(std::string::npos, shell("pamfile " + pbm).out.find("PBM raw, 10 by 2"));

    std::string zlib = path("out.zlib");
    EXPECT_EQ(0, run("encode " + dib + " " + zlib + " --as 30").status);
    // The list names type 30 twice; the driver passes it on as given, and 30 is still the one
    // reported.
    CliRun best = run("best " + dib + " " + path("best.bin") + " --as 30,30,8");
    EXPECT_EQ(0, best.status);
    EXPECT_NE(std::string::npos, best.out.find("Chosen=30\nSize="));
}

TEST_F(zilcliTest, GreyPagesAndPictures)
{
    std::string dib = path("gray.dib");
    ASSERT_TRUE(vmrWriteFile(dib, imgDIBBlock(3, 2, 8, imgGrayTable(), {0, 128, 255, 1, 2, 3})));
    std::string pgm = path("gray.pgm");
    EXPECT_EQ(0, run("decode " + dib + " " + pgm).status);
    // The grey table maps each index to itself, so the six samples come back unchanged, with no
    // padding between rows of 3 bytes.
    EXPECT_EQ(std::string("P5\n3 2\n255\n") + '\0' + '\x80' + '\xff' + '\x01' + '\x02' + '\x03', vmrReadFile(pgm));
    CliRun pam = shell("pamfile " + pgm);
    EXPECT_NE(std::string::npos, pam.out.find("PGM raw, 3 by 2"));

    std::string zlib = path("pages.zlib");
    EXPECT_EQ(0, run("pages " + dib + " " + zlib + " --as 30").status);
    // Inflating must give just the six samples; od prints each as a decimal in four columns.
    CliRun inflated = shell("zlib-flate -uncompress < " + zlib + " | od -An -tu1");
    EXPECT_EQ("   0 128 255   1   2   3\n", inflated.out);
}

TEST_F(zilcliTest, FailuresExitWithTheMessage)
{
    std::string junk = path("junk.bin");
    ASSERT_TRUE(vmrWriteFile(junk, {1, 2, 3}));
    CliRun r = run("info " + junk);
    // Status 1 comes from the library's exception; a thrown text would give 2.
    EXPECT_EQ(1, r.status);
    // The driver adds only the newline, so the blank before it belongs to the library's message.
    EXPECT_EQ("ZIL009: Unsupported image type \n", r.out);
    std::string dib = path("in.dib");
    ASSERT_TRUE(vmrWriteFile(dib, imgDIBBlock(2, 1, 24, {}, Bytes(6, 0))));
    EXPECT_EQ(0, run("encode " + dib + " " + path("x.png") + " --as 27").status);
    r = run("encode " + dib + " " + path("x.bin") + " --as 31");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ZIL050: Unknown compression is not supported\n", r.out);
    // The value 0 counts as a number and is passed as an int parameter.
    EXPECT_EQ(0, run("decode " + dib + " " + path("rgb.ppm") + " --param 2=0").status);
}
