// The TIFF-to-PDF family: every page of every listed TIFF file into one PDF
// in memory, read back with pdfinfo and pdfimages; its refusals through the
// result, the message and the error callback.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "zpdfTestSupport.h"
#include "../../deplibs/zor/libimage/General/zorImgTIFFTestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class TIFF2PDFTest : public vmrApiTest
{
protected:
    // Three pages of the compression, each a little taller than the last.
    std::string writeTiff(const std::string& name, int compression, int bits)
    {
        const std::string file = path(name);
        imgWriteTIFF(
            file, 3,
            [&](TIFF* tif, int p) {
                imgPageTags(tif, 32, 16 + 8 * p, bits, 1, PHOTOMETRIC_MINISWHITE, compression);
                TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
                TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
                TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
            },
            [&](int p) {
                imgBytes rows(32 * bits / 8 * (16 + 8 * p));
                for (size_t i = 0; i < rows.size(); ++i)
                    rows[i] = static_cast<unsigned char>(i * 13 + p);
                return rows;
            },
            32 * bits / 8);
        return file;
    }

    // The chain of records naming the files.
    std::vector<_vmr_TiffFileElement>& list(const std::vector<std::string>& names)
    {
        records.assign(names.size(), _vmr_TiffFileElement{});
        for (size_t i = 0; i < names.size(); ++i) {
            std::snprintf(records[i].fileName, sizeof records[i].fileName, "%s", names[i].c_str());
            records[i].next = i + 1 < names.size() ? &records[i + 1] : nullptr;
        }
        return records;
    }

    std::vector<_vmr_TiffFileElement> records;
};

TEST_F(TIFF2PDFTest, EveryPageOfEveryFileIsOnePdf)
{
    const std::string g4 = writeTiff("g4.tif", COMPRESSION_CCITTFAX4, 1);
    const std::string lzw = writeTiff("lzw.tif", COMPRESSION_LZW, 8);
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        writeIni(quiet ? "" : "QuietMode=off\n");
        char* pdf = nullptr;
        long length = 0;
        std::string console;
        {
            vmrConsoleCapture capture;
            EXPECT_EQ(0, tiff2pdf(list({g4, lzw}).data(), &pdf, &length));
            console = capture.text();
        }
        ASSERT_NE(nullptr, pdf);
        const std::string bytes(pdf, static_cast<size_t>(length));
        free(pdf);
        if (quiet) {
            EXPECT_THAT(console, Not(HasSubstr("Total number of files processed")));
            EXPECT_THAT(console, Not(HasSubstr("TIFF2PDF started at")));
            continue;
        }
        EXPECT_THAT(console, HasSubstr("\nTotal number of files processed: 2 \n"));
        EXPECT_THAT(console, HasSubstr("\n\nTIFF2PDF started at : "));

        int status = -1;
        zpdfToolOn("qpdf --check", bytes, path("out.pdf"), &status);
        EXPECT_EQ(0, status);
        EXPECT_TRUE(std::regex_search(zpdfRun("pdfinfo " + path("out.pdf")), std::regex("Pages: +6\n")));
        // Each page shows its own directory: G4 and single-strip LZW data
        // pass through; the pixels decode to the file's.
        const std::string images = zpdfRun("pdfimages -list " + path("out.pdf"));
        for (int page = 1; page <= 6; ++page) {
            const int height = 16 + 8 * ((page - 1) % 3);
            const std::string row = std::to_string(page) + " +[0-9]+ +image +32 +" + std::to_string(height) + " ";
            EXPECT_TRUE(std::regex_search(images, std::regex(row))) << row << "\n" << images;
        }
        EXPECT_EQ(3, zpdfCount(images, "ccitt"));
        // The LZW page as pdfimages decodes it (grey in each of red, green
        // and blue): the file's white-is-zero samples shown the right way.
        zpdfRun("pdfimages -f 4 -l 4 " + path("out.pdf") + " " + path("p4"));
        const std::string ppm = vmrReadFile(path("p4-000.ppm"));
        imgBytes expected(32 * 16);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<unsigned char>(255 - static_cast<unsigned char>(i * 13));
        ASSERT_GE(ppm.size(), expected.size() * 3);
        std::string pgm;
        for (size_t i = ppm.size() - expected.size() * 3; i < ppm.size(); i += 3)
            pgm += ppm[i];
        EXPECT_EQ(std::string(expected.begin(), expected.end()), pgm);
    }
}

TEST_F(TIFF2PDFTest, RefusalsLeaveTheOutputAlone)
{
    std::vector<unsigned char> broken = {'I', 'I', 42, 0, 0xF0, 0, 0, 0};
    broken.resize(24, 0);
    vmrWriteFile(path("broken.tif"), broken);
    struct Case {
        std::vector<std::string> files; // empty: no list
        int result;
        const char* message;
    } cases[] = {
        {{}, -208, "E208: Null DocList."},
        {{path("none1.tif"), path("none2.tif")}, -23, "none2.tif"},
        // The TIFF library's E087 is shown; the run fails naming the file.
        {{path("broken.tif")}, -30, "E030: Unable to read a TIFF header of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        calls().clear();
        velmora_setErrorHandler(recordError);
        char sentinel = 'x';
        char* pdf = &sentinel;
        long length = -5;
        EXPECT_EQ(c.result, tiff2pdf(c.files.empty() ? nullptr : list(c.files).data(), &pdf, &length));
        EXPECT_EQ(&sentinel, pdf);
        EXPECT_EQ(-5, length);
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(c.result, calls()[0].number);
        EXPECT_THAT(calls()[0].message, HasSubstr(c.message));
    }
}

} // namespace
