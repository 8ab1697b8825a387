// Pictures as the program and the API write them: images of FOP print files
// and of scanned pages through PDF and the raster formats, judged by their
// pixels as pdftoppm, libtiff, djpeg and pngtopnm show them, against the
// source images' own colours, polarity and size.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "vmrApiTest.h"
#include "vmrJpeg.h"
#include "vmrPicture.h"
#include "vmrPdfFixture.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

std::string imageSample(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/images/" + name; }

// Runs a shell command; its exit status and what it printed on standard
// output.
int shell(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    static char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (out != nullptr)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A TIFF file's date and time ("2026:12:15 04:57:40") as a fixed text: two
// runs a second apart write the same picture.
std::string withoutDate(std::string bytes)
{
    static const std::regex date("[0-9]{4}:[0-9]{2}:[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(bytes, date, "YYYY:MM:DD hh:mm:ss");
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The first page of a PDF, PNG, JPEG, GIF, PCX or TIFF file as its outside reader
// shows it; PDF pages at the given resolution.
vmrPicture pictureOf(const std::string& file, int pdfResolution = 72)
{
    if (endsWith(file, ".tif"))
        return vmrShownByLibtiff(file);
    std::string command;
    if (endsWith(file, ".pdf"))
        command = "pdftoppm -r " + std::to_string(pdfResolution) + " -f 1 -l 1 -singlefile '" + file + "' 2>/dev/null";
    else if (endsWith(file, ".png"))
        command = "pngtopnm '" + file + "' 2>/dev/null";
    else if (endsWith(file, ".jpg"))
        command = "djpeg -pnm '" + file + "' 2>/dev/null";
    else if (endsWith(file, ".gif"))
        command = "giftopnm '" + file + "' 2>/dev/null";
    else if (endsWith(file, ".pcx"))
        command = "pcxtoppm '" + file + "' 2>/dev/null";
    std::string bytes;
    if (command.empty() || shell(command, &bytes) != 0)
        return vmrPicture();
    return vmrReadNetpbm(bytes);
}

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const vmrPicture& p, double fx, double fy)
{
    const auto x = static_cast<uint32_t>(fx * p.width);
    const auto y = static_cast<uint32_t>(fy * p.height);
    const size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
    return {p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]};
}

// A place on the page (fractions of its width and height) and the source's
// colour there.
struct Spot {
    double fx, fy;
    Rgb colour;
};

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};
// The four bands of tests/data/images/colors.png and colors.jpg.
const Rgb kBand[4] = {{127, 127, 128}, {242, 229, 128}, {30, 60, 200}, {142, 142, 142}};

// Whether a CMYK picture's place on our page shows the colour of the
// peer's: inks go to red, green and blue by their plain complement, a
// little brighter than pdftoppm's model of printed ink; a grey page
// compares brightness.
void expectInkOf(const vmrPicture& theirs, const vmrPicture& ours, double x, bool colour, int tolerance = 80)
{
    const Rgb want = pixelAt(theirs, x, 0.5), got = pixelAt(ours, x, 0.5);
    const auto lum = [](const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; };
    if (colour) {
        EXPECT_NEAR(want.r, got.r, tolerance) << x;
        EXPECT_NEAR(want.g, got.g, tolerance) << x;
        EXPECT_NEAR(want.b, got.b, tolerance) << x;
    } else {
        EXPECT_NEAR(lum(want), lum(got), 64) << x;
    }
}

// What a colour becomes on a grey page.
Rgb greyOf(Rgb c)
{
    const int y = static_cast<int>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
    return {y, y, y};
}

std::string describe(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The four bands of a CMYK picture (cyan, red as magenta and yellow, half
// black, no ink) and what they print as on screen.
const unsigned char kInkBand[4][4] = {{255, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}};
const Rgb kInkRgb[4] = {{0, 255, 255}, {255, 0, 0}, {127, 127, 127}, {255, 255, 255}};

// A 32 x 16 CMYK JPEG of those bands, its samples stored inverted and
// marked by Adobe's APP14 marker, as Photoshop writes CMYK.
bool writeInkJpeg(const std::string& file)
{
    const std::string jpeg =
        vmrJpeg(32, 16, 4, 95, [](unsigned x, unsigned, int k) { return 255 - kInkBand[x / 8][k]; });
    std::ofstream out(file, std::ios::binary);
    out << jpeg;
    out.close();
    return !out.fail() && jpeg.find("Adobe") != std::string::npos;
}

class PictureTest : public vmrApiTest
{
public:
    // Runs the program with the arguments in a folder of its own under the
    // test's folder; its exit status. The folder's files by name.
    // Writes a PDF as the input file and gives pdftoppm's picture of it
    // (empty where it could not be written or read).
    vmrPicture writeInputPicture(const std::string& input, const std::string& pdf)
    {
        if (!vmrWriteFile(input, std::vector<unsigned char>(pdf.begin(), pdf.end())))
            return {};
        return pictureOf(input);
    }
    // Converts a PDF input with these options into a folder of its own:
    // the first file written, or "" where the run failed (its console in
    // err).
    std::string convertPdf(const std::string& folder, const std::string& options, const std::string& input,
                           std::string* err)
    {
        if (runProgram(folder, "-pdfin " + options + " '" + input + "'", err) != 0)
            return "";
        const std::vector<std::string> names = filesIn(folder);
        return names.empty() ? "" : path(folder + "/" + names[0]);
    }
    // Reads back the AFP a run wrote into a folder (with its resource
    // group, where one was written) with these options into the folder
    // with "b" after its name: the first file written, or "" where the run
    // failed (its console in err).
    std::string readAfpBack(const std::string& folder, const std::string& options, std::string* err)
    {
        std::string afp, group;
        for (const std::string& name : filesIn(folder))
            if (endsWith(name, ".afp"))
                afp = path(folder + "/" + name);
            else if (endsWith(name, ".rgp"))
                group = " -rf:'" + path(folder + "/" + name) + "'";
        if (afp.empty() || runProgram(folder + "b", options + group + " '" + afp + "'", err) != 0)
            return "";
        const std::vector<std::string> names = filesIn(folder + "b");
        return names.empty() ? "" : path(folder + "b/" + names[0]);
    }
    // The picture a conversion drew, judged as a reader sees it: AFP output
    // read back as colour PDF. Empty where either run failed (its console in
    // err).
    vmrPicture drawnPicture(const std::string& folder, const std::string& options, const std::string& input,
                            std::string* err)
    {
        std::string written = convertPdf(folder, options, input, err);
        if (!written.empty() && std::strstr(options.c_str(), "-AFP") != nullptr)
            written = readAfpBack(folder, "-PDF -c", err);
        return written.empty() ? vmrPicture{} : pictureOf(written);
    }
    // Each spot of ours within the tolerance of pdftoppm's, the spots given
    // as fractions of the page's width and height.
    static void expectSpotsAsTheirs(const vmrPicture& theirs, const vmrPicture& ours, const double (*spots)[2],
                                    int count, int tolerance)
    {
        for (int i = 0; i < count; ++i) {
            const Rgb want = pixelAt(theirs, spots[i][0], spots[i][1]);
            const Rgb got = pixelAt(ours, spots[i][0], spots[i][1]);
            EXPECT_TRUE(near(want, got, tolerance)) << i << ": " << describe(got) << " for " << describe(want);
        }
    }
    int runProgram(const std::string& folder, const std::string& arguments, std::string* err = nullptr,
                   bool quiet = true, const std::string& standardOutput = "/dev/null")
    {
        const int rc = shell(commandOf(folder, arguments, quiet, standardOutput));
        if (err != nullptr)
            *err = vmrReadFile(path(folder + ".stderr"));
        return rc;
    }
    // The command that runs the program in a folder of its own, standard
    // error kept beside the folder.
    std::string commandOf(const std::string& folder, const std::string& arguments, bool quiet = true,
                          const std::string& standardOutput = "/dev/null")
    {
        const std::string where = path(folder);
        mkdir(where.c_str(), 0700);
        return "cd '" + where + "' && " + VMR_VELMORA_PROGRAM + (quiet ? " -q " : " ") + arguments + " 2>'" +
               path(folder + ".stderr") + "' >'" + standardOutput + "'";
    }
    std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(path(folder).c_str())) {
            while (struct dirent* entry = readdir(d))
                if (entry->d_name[0] != '.' && std::string(entry->d_name).compare(0, 6, "error_") != 0)
                    names.push_back(entry->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Every image of the print file and the scanned pages, through each output
// format, with and without colour: sampled pixels against the source
// images. Fax and Group 4 pages keep their polarity; colour bands keep
// their colour within a small tolerance (JPEG's own loss included) or
// become their grey on a grey page; non-square fax pels keep the page's
// size.
TEST_F(PictureTest, ImagesKeepTheirPolarityColourAndSize)
{
    // fop-native-images.afp (A5, 14.8 x 21 cm): tests/data/images/g4.tif as
    // a TIFF object container (its bar, columns 40-43, black on white),
    // colors.png as an IOCA resource and as an inline IOCA image, and
    // colors.jpg as a JPEG object container, each 8 cm wide from 1 cm in.
    const double left = 1 / 14.8, cm = 1 / 14.8;
    auto band = [&](int i, double fy) { return Spot{left + (i + 0.5) * 2 * cm, fy, kBand[i]}; };
    std::vector<Spot> fopSpots = {
        {left + 41.5 / 64 * 8 * cm, 44.0 / 595, kBlack},
        {left + 52.5 / 64 * 8 * cm, 44.0 / 595, kWhite},
        {left + 2.5 / 64 * 8 * cm, 53.0 / 595, kWhite},
    };
    for (double fy : {120.0 / 595, 238.0 / 595, 357.0 / 595})
        for (int i = 0; i < 4; ++i)
            fopSpots.push_back(band(i, fy));
    // fax.tif: 1728 x 1100 pels at 204 x 98 per inch, the left quarter and
    // rows 500-599 black; g4-300.tif: 600 x 300 at 300 per inch, the left
    // quarter and rows 100-149 black.
    const std::vector<Spot> faxSpots = {{0.1, 0.2, kBlack}, {0.6, 0.2, kWhite}, {0.6, 0.5, kBlack}, {0.6, 0.8, kWhite}};
    const std::vector<Spot> g4Spots = {{0.1, 0.8, kBlack}, {0.6, 0.15, kWhite}, {0.6, 0.42, kBlack}, {0.6, 0.8, kWhite}};
    // g3.tif and g4.tif: the 64 x 8 black-is-zero rows of g4.tif above.
    const std::vector<Spot> stripSpots = {{41.5 / 64, 0.5, kBlack}, {52.5 / 64, 0.5, kWhite}, {2.5 / 64, 0.8, kWhite}};
    std::vector<Spot> bandSpots;
    for (int i = 0; i < 4; ++i)
        bandSpots.push_back({(i + 0.5) / 4, 0.5, kBand[i]});

    // The bands of colors.png once more as the other raster formats hold
    // colour: RGB samples of PNG, BMP, PCX and LZW TIFF, and a GIF palette.
    const std::string bands = path("bands.ppm");
    ASSERT_EQ(0, shell("pngtopnm '" + imageSample("colors.png") + "' >'" + bands + "' 2>/dev/null && " +
                       "pnmtopng -force '" + bands + "' >'" + path("bands.png") + "' 2>/dev/null && " +
                       "ppmtobmp -bpp=24 '" + bands + "' >'" + path("bands.bmp") + "' 2>/dev/null && " +
                       "ppmtopcx -24bit '" + bands + "' >'" + path("bands.pcx") + "' 2>/dev/null && " +
                       "pnmtotiff -truecolor -lzw '" + bands + "' >'" + path("bands.tif") + "' 2>/dev/null && " +
                       "ppmtogif '" + bands + "' >'" + path("bands.gif") + "' 2>/dev/null"));

    // The CMYK JPEG as raster input, and placed by FOP (10 x 6 cm, the
    // picture 8 x 4 cm from 1 cm in) as a JPEG object container with native
    // colour images; FOP's own PDF of it shows how PDF readers print its
    // ink, which PDF output places as it is.
    ASSERT_TRUE(writeInkJpeg(path("ink.jpg")));
    const std::string fo = "<?xml version=\"1.0\"?>\n"
                           "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
                           "<fo:simple-page-master master-name=\"p\" page-width=\"10cm\" page-height=\"6cm\">"
                           "<fo:region-body margin=\"1cm\"/></fo:simple-page-master></fo:layout-master-set>"
                           "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
                           "<fo:block line-height=\"0\"><fo:external-graphic src=\"ink.jpg\" content-width=\"8cm\" "
                           "content-height=\"4cm\"/></fo:block></fo:flow></fo:page-sequence></fo:root>\n";
    ASSERT_TRUE(vmrWriteFile(path("ink.fo"), std::vector<unsigned char>(fo.begin(), fo.end())));
    // The same page with colors.png: FOP's PDF of it holds the picture as a
    // palette image, PDF input for the table.
    std::string paletteFo = fo;
    paletteFo.replace(paletteFo.find("ink.jpg"), 7, imageSample("colors.png"));
    ASSERT_TRUE(vmrWriteFile(path("palette.fo"), std::vector<unsigned char>(paletteFo.begin(), paletteFo.end())));
    ASSERT_EQ(0, shell("cd '" + path("") + "' && fop -q -c '" + sample("fop-native-images.xconf") +
                       "' -fo ink.fo -afp ink.afp >/dev/null 2>&1 && fop -q -fo ink.fo -pdf ink.pdf >/dev/null 2>&1" +
                       " && fop -q -fo palette.fo -pdf palette.pdf >/dev/null 2>&1"));
    std::string images;
    ASSERT_EQ(0, shell("pdfimages -list '" + path("palette.pdf") + "'", &images));
    ASSERT_THAT(images, HasSubstr(" index "));
    std::vector<Spot> inkSpots, inkOnPage, inkAsPrinted, bandsOnPage;
    const vmrPicture fopInk = pictureOf(path("ink.pdf"));
    ASSERT_FALSE(fopInk.rgb.empty());
    for (int i = 0; i < 4; ++i) {
        inkSpots.push_back({(i + 0.5) / 4, 0.5, kInkRgb[i]});
        inkOnPage.push_back({(2.0 + 2 * i) / 10, 0.5, kInkRgb[i]});
        inkAsPrinted.push_back({(2.0 + 2 * i) / 10, 0.5, pixelAt(fopInk, (2.0 + 2 * i) / 10, 0.5)});
        bandsOnPage.push_back({(2.0 + 2 * i) / 10, 0.5, kBand[i]});
    }
    // FOP's PDF shows the picture, its cyan as a PDF reader prints cyan ink
    // (softer than the plain conversion the raster formats draw).
    ASSERT_TRUE(near(inkAsPrinted[0].colour, Rgb{0, 172, 239}, 24)) << describe(inkAsPrinted[0].colour);

    struct Input {
        std::string file;
        const std::vector<Spot>* spots;
        double inchesWide, inchesHigh;
        int tolerance;
        bool greyPdfWithoutColour; // raster input follows -c in PDF as on every page
        // Ink PDF output places as it is, as FOP's PDF shows it (the page
        // spots of spots otherwise).
        const std::vector<Spot>* pdfInk = nullptr;
    };
    const std::vector<Input> inputs = {
        {sample("fop-native-images.afp"), &fopSpots, 14.8 / 2.54, 21 / 2.54, 8, false},
        {imageSample("fax.tif"), &faxSpots, 1728.0 / 204, 1100.0 / 98, 0, false},
        {imageSample("g4-300.tif"), &g4Spots, 2, 1, 0, false},
        {imageSample("g4.tif"), &stripSpots, 0, 0, 0, false},
        {imageSample("g3.tif"), &stripSpots, 0, 0, 0, false},
        {imageSample("colors.png"), &bandSpots, 0, 0, 2, true},
        {imageSample("colors.jpg"), &bandSpots, 0, 0, 12, true},
        {path("bands.png"), &bandSpots, 0, 0, 2, true},
        {path("bands.bmp"), &bandSpots, 0, 0, 2, true},
        {path("bands.pcx"), &bandSpots, 0, 0, 2, true},
        {path("bands.tif"), &bandSpots, 0, 0, 2, true},
        {path("bands.gif"), &bandSpots, 0, 0, 2, true},
        {path("ink.jpg"), &inkSpots, 0, 0, 8, true, &inkAsPrinted},
        {path("ink.afp"), &inkOnPage, 10 / 2.54, 6 / 2.54, 8, false, &inkAsPrinted},
        {path("palette.pdf"), &bandsOnPage, 10 / 2.54, 6 / 2.54, 8, true},
    };
    struct Output {
        const char* option;
        const char* extension;
        bool colour;    // -c
        bool greyPage;  // colours become grey
        int tolerance;  // the format's own loss
    };
    const std::vector<Output> outputs = {
        {"-PDF", ".pdf", false, false, 2},  {"-PDF", ".pdf", true, false, 2},  {"-PNG", ".png", false, true, 2},
        {"-PNG", ".png", true, false, 0},   {"-TIFF -LZW", ".tif", true, false, 0},
        // Colour TIFF without a compression named: LZW, not black and white.
        {"-TIFF", ".tif", true, false, 0},
        {"-JPEG", ".jpg", true, false, 12},
    };
    // The runs go four at a time; each writes into a folder of its own and
    // leaves its exit status beside it.
    std::string commands;
    int run = 0;
    for (const Input& in : inputs)
        for (const Output& out : outputs) {
            const std::string folder = "run" + std::to_string(++run);
            commands += "(" + commandOf(folder, std::string(out.option) + (out.colour ? " -c " : " ") + in.file) +
                        "; echo $? >'" + path(folder + ".rc") + "')\n";
        }
    ASSERT_TRUE(vmrWriteFile(path("runs.txt"), std::vector<unsigned char>(commands.begin(), commands.end())));
    ASSERT_EQ(0, shell("xargs -P 4 -d '\\n' -n 1 sh -c <'" + path("runs.txt") + "'"));
    run = 0;
    for (const Input& in : inputs) {
        for (const Output& out : outputs) {
            const std::string what = in.file + " " + out.option + (out.colour ? " -c" : "");
            SCOPED_TRACE(what);
            const std::string folder = "run" + std::to_string(++run);
            ASSERT_EQ("0\n", vmrReadFile(path(folder + ".rc"))) << vmrReadFile(path(folder + ".stderr"));
            std::vector<std::string> files = filesIn(folder);
            ASSERT_FALSE(files.empty());
            ASSERT_TRUE(endsWith(files[0], out.extension)) << files[0];
            const vmrPicture picture = pictureOf(path(folder + "/" + files[0]));
            ASSERT_FALSE(picture.rgb.empty()) << files[0];
            // Fax and scan pages are as large as their pels make them.
            if (in.inchesWide > 0) {
                const double ratio = in.inchesWide / in.inchesHigh;
                EXPECT_LE(std::fabs(picture.width - picture.height * ratio), 1 + ratio)
                    << picture.width << " x " << picture.height;
            }
            const bool pdf = std::string(out.extension) == ".pdf";
            const bool grey = out.greyPage || (in.greyPdfWithoutColour && !out.colour && pdf);
            // A raster input's ink in colour PDF output is placed as it is:
            // its bands sit where the picture spots say, in FOP's colours.
            std::vector<Spot> spots = *in.spots;
            if (pdf && !grey && in.pdfInk != nullptr)
                for (size_t i = 0; i < spots.size(); ++i)
                    spots[i].colour = (*in.pdfInk)[i].colour;
            for (const Spot& spot : spots) {
                const Rgb expected = grey ? greyOf(spot.colour) : spot.colour;
                const Rgb seen = pixelAt(picture, spot.fx, spot.fy);
                EXPECT_TRUE(near(seen, expected, in.tolerance + out.tolerance))
                    << "at (" << spot.fx << ", " << spot.fy << "): " << describe(seen) << ", source "
                    << describe(expected);
            }
        }
    }
}

// FOP's small GIF (a JPEG-compressed IOCA image without a data size)
// becomes PDF and AFP in its own red; TIFF pages of the repository and of our own
// TIFF output become AFP, whose PDF shows the source's pels.
TEST_F(PictureTest, EveryImageOfThePrintFilesAndTiffPagesConverts)
{
    std::string err;
    ASSERT_EQ(0, runProgram("gif", "-PDF " + sample("fop-images.afp"), &err)) << err;
    const vmrPicture page = pictureOf(path("gif/fop-images.pdf"));
    ASSERT_FALSE(page.rgb.empty());
    const Rgb red = pixelAt(page, 0.1, 0.12);
    EXPECT_TRUE(near(red, Rgb{255, 0, 0}, 8)) << describe(red);
    // AFP output takes the same image, and its PDF shows it as red.
    ASSERT_EQ(0, runProgram("gifafp", "-AFP " + sample("fop-images.afp"), &err)) << err;
    ASSERT_EQ(0, runProgram("gifback", "-PDF -rf:" + path("gifafp/fop-images.rgp") + " " + path("gifafp/fop-images.afp"),
                            &err))
        << err;
    const vmrPicture back = pictureOf(path("gifback/fop-images.pdf"));
    ASSERT_FALSE(back.rgb.empty());
    const Rgb redAgain = pixelAt(back, 0.1, 0.12);
    EXPECT_TRUE(near(redAgain, Rgb{255, 0, 0}, 8)) << describe(redAgain);

    ASSERT_EQ(0, runProgram("own", "-TIFF -G4 " + sample("fop-twopages.afp"), &err)) << err;
    const std::vector<Spot> stripSpots = {{41.5 / 64, 0.5, kBlack}, {52.5 / 64, 0.5, kWhite}, {2.5 / 64, 0.8, kWhite}};
    struct Case {
        std::string tiff;
        const std::vector<Spot>* spots;
    } cases[] = {
        {imageSample("g4.tif"), &stripSpots},
        {imageSample("g3.tif"), &stripSpots},
        {imageSample("g3-2d.tif"), &stripSpots},
        {path("own/fop-twopages.tif"), nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiff);
        const std::string folder = "afp" + std::to_string(++run);
        ASSERT_EQ(0, runProgram(folder, "-AFP " + c.tiff, &err)) << err;
        std::vector<std::string> files = filesIn(folder);
        ASSERT_EQ(1u, files.size());
        ASSERT_TRUE(endsWith(files[0], ".afp")) << files[0];
        if (c.spots == nullptr)
            continue;
        ASSERT_EQ(0, runProgram(folder + "pdf", "-PDF " + path(folder + "/" + files[0]), &err)) << err;
        std::vector<std::string> pdfs = filesIn(folder + "pdf");
        ASSERT_EQ(1u, pdfs.size());
        const vmrPicture back = pictureOf(path(folder + "pdf/" + pdfs[0]), 300);
        ASSERT_FALSE(back.rgb.empty());
        for (const Spot& spot : *c.spots) {
            const Rgb seen = pixelAt(back, spot.fx, spot.fy);
            EXPECT_TRUE(near(seen, spot.colour, 2)) << "at (" << spot.fx << ", " << spot.fy << "): " << describe(seen);
        }
    }
}

// AFP output keeps every page's pictures: each page of each print file of
// the repository, drawn as PNG, looks as the same page of the AFP output
// drawn again (with the resource group the output wrote). Pictures included
// among rules and text keep their place, a picture of a resource included
// at two sizes keeps each, a 4 x 4 bilevel image keeps its width, and
// colour images their colours.
// A suite of its own, so that ctest runs it beside the other picture tests.
class PictureRoundTripTest : public PictureTest
{
};

TEST_F(PictureRoundTripTest, AfpOutputDrawsEveryPageAsItsInput)
{
    // Print files whose TrueType fonts are only named go too: AFP output
    // carries the fonts the input names (text-named-real's runs in "DejaVu
    // Sans" and "DejaVu Sans Bold" in their own faces, not the resident
    // Helvetica's), and the stand-in of a font the system does not have
    // ("Segoe UI" drawn in DejaVu Sans) narrowed into each run's room, as
    // the input's pages draw it.
    std::vector<std::string> prints;
    for (const std::string folder : {"", "stand-in/"})
        if (DIR* d = opendir(sample(folder.c_str()).c_str())) {
            while (struct dirent* entry = readdir(d))
                if (endsWith(entry->d_name, ".afp"))
                    prints.push_back(folder + entry->d_name);
            closedir(d);
        }
    std::sort(prints.begin(), prints.end());
    ASSERT_GE(prints.size(), 20u);
    // Each file's three runs (its pages as PNG, the AFP output, the output's
    // pages as PNG with the resource group it wrote, if any) are one chain,
    // which ends early when the file has no page; the chains go three at a
    // time, each run's exit status beside its folder.
    auto stemOf = [](const std::string& print) {
        const size_t slash = print.rfind('/');
        const size_t from = slash == std::string::npos ? 0 : slash + 1;
        return print.substr(from, print.size() - 4 - from);
    };
    std::string chains;
    for (const std::string& print : prints) {
        const std::string stem = stemOf(print);
        const std::string group = path(stem + "-afp/" + stem + ".rgp");
        auto status = [&](const std::string& folder) { return "; echo $? >'" + path(folder + ".rc") + "'"; };
        chains += "(" + commandOf(stem + "-in", "-PNG -c -pr:72 " + sample(print.c_str())) + status(stem + "-in") +
                  "; [ -n \"$(ls '" + path(stem + "-in") + "')\" ] || exit 0; " + commandOf(stem + "-afp", "-AFP -c " + sample(print.c_str())) + status(stem + "-afp") +
                  "; rf=; [ -f '" + group + "' ] && rf=-rf:'" + group + "'; " +
                  commandOf(stem + "-out", "-PNG -c -pr:72 $rf " + path(stem + "-afp/" + stem + ".afp")) +
                  status(stem + "-out") + ")\n";
    }
    ASSERT_TRUE(vmrWriteFile(path("chains.txt"), std::vector<unsigned char>(chains.begin(), chains.end())));
    ASSERT_EQ(0, shell("xargs -P 3 -d '\\n' -n 1 sh -c <'" + path("chains.txt") + "'"));
    auto ran = [&](const std::string& folder, std::string* err) {
        *err = vmrReadFile(path(folder + ".stderr"));
        const std::string rc = vmrReadFile(path(folder + ".rc"));
        return rc.empty() ? -1 : std::atoi(rc.c_str());
    };
    int drawn = 0;
    for (const std::string& print : prints) {
        SCOPED_TRACE(print);
        const std::string stem = stemOf(print);
        std::string err;
        const int in = ran(stem + "-in", &err);
        if (in == 10 && (err.find("W023") != std::string::npos || err.find("E010") != std::string::npos))
            continue; // resources, comments or fields only: no page to draw
        ASSERT_EQ(0, in) << err;
        if (filesIn(stem + "-in").empty())
            continue; // an overlay and a font, but no page
        ASSERT_EQ(0, ran(stem + "-afp", &err)) << err;
        ASSERT_EQ(0, ran(stem + "-out", &err)) << err;
        const std::vector<std::string> pages = filesIn(stem + "-in");
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages, filesIn(stem + "-out"));
        for (const std::string& page : pages) {
            SCOPED_TRACE(page);
            const vmrPicture a = pictureOf(path(stem + "-in/" + page));
            const vmrPicture b = pictureOf(path(stem + "-out/" + page));
            ASSERT_FALSE(a.rgb.empty());
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            size_t differing = 0;
            const unsigned char* pa = a.rgb.data();
            const unsigned char* pb = b.rgb.data();
            for (size_t i = 0; i < a.rgb.size(); i += 3)
                differing += std::abs(pa[i] - pb[i]) > 64 || std::abs(pa[i + 1] - pb[i + 1]) > 64 ||
                             std::abs(pa[i + 2] - pb[i + 2]) > 64;
            // Anti-aliased edges of text may differ by a pel here and there.
            EXPECT_LE(differing, a.rgb.size() / 3 / 2000) << differing << " pels differ";
            drawn++;
        }
    }
    EXPECT_GE(drawn, 50);
}

// Without colour a picture that was not JPEG goes into AFP output as its
// grey levels, uncompressed, never as a JPEG: the page of the output draws
// as the input page does, pel for pel: colour bands as the grey page of the
// input; a gradient whose blue grows downwards (so rows keep their order)
// as the grey of the input page in colour, which the grey page of the input
// draws with seams of its own.
TEST_F(PictureTest, AfpOutputWithoutColourKeepsALosslessPictureLossless)
{
    struct Case {
        const char* stem;
        bool colourReference;
    } cases[] = {{"fop-native-images", false}, {"fop-gradient", true}};
    for (const Case& c : cases) {
        const char* stem = c.stem;
        SCOPED_TRACE(stem);
        const std::string input = sample((std::string(stem) + ".afp").c_str());
        const std::string in = std::string(stem) + "-in", afp = std::string(stem) + "-afp";
        const std::string out = std::string(stem) + "-out";
        std::string err;
        ASSERT_EQ(0, runProgram(in, std::string("-PNG -pr:72 ") + (c.colourReference ? "-c " : "") + input, &err))
            << err;
        ASSERT_EQ(0, runProgram(afp, "-AFP " + input, &err)) << err;
        const std::string written = path(afp + "/" + stem);
        ASSERT_EQ(0, runProgram(out, "-PNG -pr:72 -rf:" + written + ".rgp " + written + ".afp", &err)) << err;
        // Image Encoding: no compression, row by row.
        EXPECT_NE(std::string::npos, (vmrReadFile(written + ".afp") + vmrReadFile(written + ".rgp"))
                                         .find(std::string("\x95\x02\x03\x01\x96\x01\x08", 7)));
        const vmrPicture reference = pictureOf(path(in + "/" + stem + ".1.1.png"));
        const vmrPicture grey = pictureOf(path(out + "/" + stem + ".1.1.png"));
        ASSERT_FALSE(reference.rgb.empty());
        ASSERT_EQ(reference.rgb.size(), grey.rgb.size());
        size_t differing = 0;
        for (size_t i = 0; i < reference.rgb.size(); i += 3) {
            const Rgb pel{reference.rgb[i], reference.rgb[i + 1], reference.rgb[i + 2]};
            differing += std::abs(greyOf(pel).r - grey.rgb[i]) > 2;
        }
        // Edges of the text's letters may differ.
        EXPECT_LE(differing, reference.rgb.size() / 3 / 200) << differing << " pels differ";
    }
}

// The palette formats keep a colour picture's colours: a red-to-green
// gradient (blue growing downwards) in PNG, GIF and PCX shows the colours
// of the JPEG output at points across the picture, and the page stays
// white around it.
TEST_F(PictureTest, PaletteFormatsKeepAColourPicturesColours)
{
    std::string err;
    ASSERT_EQ(0, runProgram("jpeg", "-JPEG -c " + sample("fop-gradient.afp"), &err)) << err;
    const vmrPicture reference = pictureOf(path("jpeg/fop-gradient.1.1.jpg"));
    ASSERT_FALSE(reference.rgb.empty());
    // The picture: 6 cm wide from 1 cm of the 10 cm page, below a line of
    // text; its top left corner is red.
    const Rgb corner = pixelAt(reference, 0.12, 0.18);
    ASSERT_TRUE(near(corner, Rgb{255, 0, 0}, 40)) << describe(corner);
    for (const char* format : {"PNG", "GIF", "PCX"}) {
        SCOPED_TRACE(format);
        const std::string folder = format;
        ASSERT_EQ(0, runProgram(folder, std::string("-") + format + " -c " + sample("fop-gradient.afp"), &err)) << err;
        const std::vector<std::string> files = filesIn(folder);
        ASSERT_EQ(1u, files.size());
        const vmrPicture seen = pictureOf(path(folder + "/" + files[0]));
        ASSERT_EQ(reference.width, seen.width);
        ASSERT_EQ(reference.height, seen.height);
        for (double fx = 0.12; fx < 0.68; fx += 0.05)
            for (double fy : {0.18, 0.28, 0.38}) {
                const Rgb want = pixelAt(reference, fx, fy), got = pixelAt(seen, fx, fy);
                EXPECT_TRUE(near(got, want, 40)) << "at (" << fx << ", " << fy << "): " << describe(got) << ", JPEG "
                                                 << describe(want);
            }
        for (double fx : {0.05, 0.5, 0.95})
            EXPECT_TRUE(near(pixelAt(seen, fx, 0.9), kWhite, 0)) << "at (" << fx << ", 0.9)";
    }
}

// A page per file is named by input, document and page, the same on every
// run; standard output takes a format that holds the whole run in one file
// and refuses one that writes a file per page.
TEST_F(PictureTest, PageFilesAreNamedStablyAndStandardOutputHoldsOneFile)
{
    const std::string input = sample("fop-twopages.afp");
    ASSERT_EQ(0, runProgram("first", "-PNG " + input));
    ASSERT_EQ(0, runProgram("second", "-PNG " + input));
    const std::vector<std::string> expected = {"fop-twopages.1.1.png", "fop-twopages.1.2.png"};
    EXPECT_EQ(expected, filesIn("first"));
    EXPECT_EQ(expected, filesIn("second"));

    std::string err;
    ASSERT_EQ(0, runProgram("tiff", "-TIFF -so " + input, &err, true, path("whole.tif"))) << err;
    EXPECT_TRUE(filesIn("tiff").empty());
    std::string pages;
    ASSERT_EQ(0, shell("tiffinfo '" + path("whole.tif") + "' 2>&1 | grep -c 'TIFF Directory'", &pages));
    EXPECT_EQ("2\n", pages);

    for (const char* format : {"-PNG", "-JPEG"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(50, runProgram("pages", std::string(format) + " -so " + input, &err));
        EXPECT_THAT(err, HasSubstr("E050: Standard output (-so command line option or IOMode INI parameter) not "
                                   "allowed for "));
        EXPECT_TRUE(filesIn("pages").empty());
    }
    // A full standard output fails the run.
    EXPECT_EQ(75, runProgram("full", "-TIFF -so " + input, &err, true, "/dev/full"));
    EXPECT_THAT(err, HasSubstr("E075: Unable to write data into the stream: File standard output"));
}

// Standard output's TIFF is written page by page: the run's memory stays
// within 1.3 times from 10 to 60 pages (it held the whole file, growing
// with every page).
TEST_F(PictureTest, TiffToStandardOutputKeepsItsMemoryFlat)
{
    // FOP's two-page document over and over, its pages written
    // uncompressed at 100 pels an inch: about 1 MB a page.
    auto peakOf = [&](int pages) -> long {
        std::string afp;
        std::string all = vmrReadFile(sample("fop-twopages.afp"));
        for (int i = 0; i < pages / 2; ++i)
            afp += all;
        const std::string input = path("p" + std::to_string(pages) + ".afp");
        EXPECT_TRUE(vmrWriteFile(input, std::vector<unsigned char>(afp.begin(), afp.end())));
        std::string out;
        // Memory the sanitiser keeps back after it is freed is not the
        // program's.
        const std::string command = "cd '" + path("") +
                                    "' && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1 "
                                    "/usr/bin/time -f %M " +
                                    VMR_VELMORA_PROGRAM + " -q -TIFF -UNCOMPRESSED -pr:100 -so '" + input + "' 2>&1 >'" +
                                    path("out.tif") + "'";
        EXPECT_EQ(0, shell(command, &out)) << out;
        std::string count;
        shell("tiffinfo '" + path("out.tif") + "' 2>/dev/null | grep -c 'TIFF Directory'", &count);
        EXPECT_EQ(std::to_string(pages) + "\n", count);
        // The last line: the peak resident size in kB.
        const size_t last = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
        return std::atol(out.c_str() + (last == std::string::npos ? 0 : last + 1));
    };
    const long few = peakOf(10), many = peakOf(60);
    ASSERT_GT(few, 0);
    EXPECT_LE(static_cast<double>(many), 1.3 * static_cast<double>(few)) << few << " kB, then " << many << " kB";
}

// Grey raster output gives every colour picture its luminance, as the
// colour page shows it: a progressive JPEG, GIF and PCX pictures of many
// colours and a yellow picture (255, 200, 0) drawn after a grey ramp on the
// same page (FOP's AFP, IOCA and native JPEG container) are on 99 % of
// their pels within 64 levels of the luminance of the same page drawn with
// -c, and the yellow stays light. Pictures were posterised (14 % of a
// progressive JPEG's pels more than 64 levels off) and the yellow was drawn
// at level 76.
TEST_F(PictureTest, GreyOutputKeepsEachPicturesLuminance)
{
    std::string ppm = "P6\n240 160\n255\n";
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            ppm += static_cast<char>(127 + 127 * std::sin(x / 17.0));
            ppm += static_cast<char>(127 + 127 * std::sin(y / 11.0 + x / 29.0));
            ppm += static_cast<char>(127 + 127 * std::cos((x + y) / 23.0));
        }
    std::string ramp = "P5\n256 64\n255\n";
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            ramp += static_cast<char>(x);
    std::string yellow = "P6\n64 64\n255\n";
    for (int i = 0; i < 64 * 64; ++i)
        yellow += std::string("\xff\xc8\x00", 3);
    ASSERT_TRUE(vmrWriteFile(path("photo.ppm"), std::vector<unsigned char>(ppm.begin(), ppm.end())));
    ASSERT_TRUE(vmrWriteFile(path("ramp.pgm"), std::vector<unsigned char>(ramp.begin(), ramp.end())));
    ASSERT_TRUE(vmrWriteFile(path("yellow.ppm"), std::vector<unsigned char>(yellow.begin(), yellow.end())));
    const std::string fo = "<?xml version=\"1.0\"?>\n"
                           "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
                           "<fo:simple-page-master master-name=\"p\" page-width=\"120mm\" page-height=\"160mm\" "
                           "margin=\"10mm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
                           "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
                           "<fo:block line-height=\"0\"><fo:external-graphic src=\"ramp.png\" content-width=\"60mm\" "
                           "content-height=\"15mm\"/></fo:block><fo:block line-height=\"0\"><fo:external-graphic "
                           "src=\"yellow.gif\" content-width=\"40mm\" content-height=\"20mm\"/></fo:block>"
                           "<fo:block line-height=\"0\"><fo:external-graphic src=\"photo.jpg\" content-width=\"80mm\" "
                           "content-height=\"50mm\"/></fo:block></fo:flow></fo:page-sequence></fo:root>\n";
    ASSERT_TRUE(vmrWriteFile(path("pics.fo"), std::vector<unsigned char>(fo.begin(), fo.end())));
    const std::string colour = "<?xml version=\"1.0\"?>\n<fop version=\"1.0\"><renderers><renderer "
                               "mime=\"application/x-afp\"><images mode=\"color\"/></renderer></renderers></fop>\n";
    ASSERT_TRUE(vmrWriteFile(path("colour.xconf"), std::vector<unsigned char>(colour.begin(), colour.end())));
    ASSERT_EQ(0, shell("cd '" + path("") + "' && cjpeg -progressive -quality 90 photo.ppm > photo.jpg && " +
                       "pnmtopng ramp.pgm > ramp.png && ppmtogif yellow.ppm > yellow.gif 2>/dev/null && " +
                       "ppmtopcx yellow.ppm > yellow.pcx 2>/dev/null && ppmtopcx -24bit photo.ppm > photo.pcx " +
                       "2>/dev/null && pnmquant 256 photo.ppm 2>/dev/null | ppmtogif > photo.gif 2>/dev/null && " +
                       "fop -q -c colour.xconf -fo pics.fo -afp ioca.afp >/dev/null 2>&1 && fop -q -c '" +
                       sample("fop-native-images.xconf") + "' -fo pics.fo -afp native.afp >/dev/null 2>&1"));

    int run = 0;
    struct Case {
        const char* input;
        const char* format;
    } cases[] = {{"ioca.afp", "-PNG"},  {"native.afp", "-PNG"}, {"photo.jpg", "-PNG"},
                 {"photo.gif", "-PNG"}, {"photo.pcx", "-PNG"},  {"yellow.pcx", "-PNG"},
                 {"ioca.afp", "-GIF"},  {"ioca.afp", "-PCX"},   {"native.afp", "-JPEG"}};
    for (const Case& c : cases) {
        const char* input = c.input;
        const char* format = c.format;
        {
            SCOPED_TRACE(std::string(input) + " " + format);
            auto shown = [&](bool withColour) {
                const std::string folder = "g" + std::to_string(++run);
                std::string err;
                EXPECT_EQ(0, runProgram(folder, std::string(format) + (withColour ? " -c '" : " '") + path(input) +
                                                     "'", &err))
                    << err;
                std::vector<std::string> files = filesIn(folder);
                return files.empty() ? vmrPicture() : pictureOf(path(folder + "/" + files[0]));
            };
            const vmrPicture grey = shown(false), inColour = shown(true);
            ASSERT_FALSE(grey.rgb.empty());
            ASSERT_EQ(grey.width, inColour.width);
            ASSERT_EQ(grey.height, inColour.height);
            long pels = 0, off = 0, yellowPels = 0, yellowLevels = 0;
            for (size_t i = 0; i + 2 < inColour.rgb.size(); i += 3) {
                const Rgb c{inColour.rgb[i], inColour.rgb[i + 1], inColour.rgb[i + 2]};
                if (c.r > 250 && c.g > 250 && c.b > 250)
                    continue;
                ++pels;
                off += std::abs(grey.rgb[i] - greyOf(c).r) > 64 ? 1 : 0;
                if (c.r > 220 && c.g > 170 && c.g < 230 && c.b < 60) {
                    ++yellowPels;
                    yellowLevels += grey.rgb[i];
                }
            }
            ASSERT_GT(pels, 0);
            EXPECT_LE(static_cast<double>(off), 0.01 * static_cast<double>(pels)) << off << " of " << pels;
            if (yellowPels > 0)
                EXPECT_NEAR(194, static_cast<double>(yellowLevels) / static_cast<double>(yellowPels), 20);
        }
    }
}

// A PDF page's CMYK pictures (inks as stored, and turned round by their
// decode array) are drawn by PNG and TIFF output, grey and in colour, in the
// colours pdftoppm draws them, never failing the page.
TEST_F(PictureTest, CmykPicturesOfAPdfPageAreDrawnInTheirColours)
{
    // Left an orange of C 0, M 50 %, Y 100 %; right a blue of C 100 %,
    // M 60 %, stored inverted under a decode array from 1 to 0.
    std::string orange, blue;
    for (int i = 0; i < 16 * 16; ++i) {
        orange += std::string("\x00\x80\xff\x00", 4);
        blue += std::string("\x00\x66\xff\xff", 4);
    }
    const std::string picture = "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK "
                                "/BitsPerComponent 8 ";
    const std::string pdf = vmrPdfOnePage(
        "0 0 300 200", "/Resources << /XObject << /A 5 0 R /B 6 0 R >> >>",
        "q 100 0 0 100 20 50 cm /A Do Q q 100 0 0 100 180 50 cm /B Do Q",
        {picture + "/Length 1024 >>\nstream\n" + orange + "\nendstream",
         picture + "/Decode [1 0 1 0 1 0 1 0] /Length 1024 >>\nstream\n" + blue + "\nendstream"});
    ASSERT_TRUE(vmrWriteFile(path("cmyk.pdf"), std::vector<unsigned char>(pdf.begin(), pdf.end())));
    const vmrPicture theirs = pictureOf(path("cmyk.pdf"));
    ASSERT_FALSE(theirs.rgb.empty());
    int run = 0;
    for (const char* options : {"-PNG", "-PNG -c", "-TIFF:LZW", "-TIFF:LZW -c"}) {
        SCOPED_TRACE(options);
        const std::string folder = "cmyk" + std::to_string(++run);
        std::string err;
        ASSERT_EQ(0, runProgram(folder, std::string("-pdfin ") + options + " '" + path("cmyk.pdf") + "'", &err))
            << err;
        const std::vector<std::string> files = filesIn(folder);
        ASSERT_EQ(1u, files.size());
        const vmrPicture ours = pictureOf(path(folder + "/" + files[0]));
        ASSERT_FALSE(ours.rgb.empty());
        const bool colour = std::strstr(options, "-c") != nullptr;
        // The inks take the colours pdftoppm gives them.
        for (double x : {70.0 / 300, 230.0 / 300})
            expectInkOf(theirs, ours, x, colour, 24);
    }
}

// A 16 x 16 CMYK JPEG whose left half is the first ink and right half the
// second, its samples stored inverted under Adobe's APP14 marker.
std::string cmykJpeg(const unsigned char (&left)[4], const unsigned char (&right)[4])
{
    return vmrJpeg(16, 16, 4, 95, [&](unsigned x, unsigned, int k) { return 255 - (x < 8 ? left[k] : right[k]); });
}

// Every kind of CMYK picture a PDF page holds (DeviceCMYK as stored, Flate
// encoded, turned round by a decode array, as Adobe's JPEG; ICCBased of four
// components; Indexed over CMYK) goes into PDF output, PDF/A output (valid:
// its JPEG data as read were CMYK) and AFP output, grey and in colour, and
// comes back in the colours pdftoppm draws the page with (a grey page's in
// greys: Flate inks were written as read, in colour), AFP output read back
// through our PDF output.
TEST_F(PictureTest, CmykPicturesOfAPdfPageKeepTheirColoursInPdfAndAfpOutput)
{
    // Left an orange of C 0, M 50 %, Y 100 %; right a blue of C 100 %,
    // M 60 %.
    const unsigned char orange[4] = {0x00, 0x80, 0xff, 0x00}, blue[4] = {0xff, 0x99, 0x00, 0x00};
    std::string inks, turned, indices;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const unsigned char* ink = x < 8 ? orange : blue;
            for (int k = 0; k < 4; ++k) {
                inks += static_cast<char>(ink[k]);
                turned += static_cast<char>(255 - ink[k]);
            }
            indices += static_cast<char>(x < 8 ? 0 : 1);
        }
    std::vector<unsigned char> packed(compressBound(inks.size()));
    uLongf packedLength = packed.size();
    ASSERT_EQ(Z_OK, compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(inks.data()), inks.size(),
                              9));
    const std::string flate(reinterpret_cast<const char*>(packed.data()), packedLength);
    const std::string jpeg = cmykJpeg(orange, blue);
    std::string checkerboard;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            checkerboard += std::string(reinterpret_cast<const char*>((x + y) % 2 == 0 ? orange : blue), 4);
    const std::string head = "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 ";
    const std::string turnedRound = "/Decode [1 0 1 0 1 0 1 0] ";
    auto stream = [](const std::string& entries, const std::string& data) {
        return entries + "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const struct {
        const char* name;
        std::string picture;
    } kinds[] = {
        {"DeviceCMYK", stream(head + "/ColorSpace /DeviceCMYK ", inks)},
        {"DeviceCMYK Flate", stream(head + "/ColorSpace /DeviceCMYK /Filter /FlateDecode ", flate)},
        {"DeviceCMYK turned round", stream(head + "/ColorSpace /DeviceCMYK " + turnedRound, turned)},
        {"DeviceCMYK JPEG", stream(head + "/ColorSpace /DeviceCMYK /Filter /DCTDecode " + turnedRound, jpeg)},
        {"ICCBased", stream(head + "/ColorSpace [/ICCBased 6 0 R] ", inks)},
        {"Indexed", stream(head + "/ColorSpace [/Indexed /DeviceCMYK 1 <0080ff00ff990000>] ", indices)},
        // Inks changing pel by pel (a checkerboard whose pels under the
        // two sample points are orange and blue): samples stay samples,
        // where JPEG would blend neighbouring pels' colours (AFP output
        // wrote them so).
        {"DeviceCMYK pel by pel",
         stream("<< /Type /XObject /Subtype /Image /Width 10 /Height 9 /BitsPerComponent 8 /ColorSpace /DeviceCMYK ",
                checkerboard)},
    };
    int run = 0;
    for (const auto& kind : kinds) {
        const std::string pdf =
            vmrPdfOnePage("0 0 300 200", "/Resources << /XObject << /P 5 0 R >> >>", "q 100 0 0 100 100 50 cm /P Do Q",
                          {kind.picture, stream("<< /N 4 /Alternate /DeviceCMYK ", "")});
        const std::string input = path("cmyk" + std::to_string(run) + ".pdf");
        const vmrPicture theirs = writeInputPicture(input, pdf);
        ASSERT_FALSE(theirs.rgb.empty()) << kind.name;
        for (const char* options : {"-PDF", "-PDF -c", "-PDFA:B -c", "-AFP", "-AFP -c"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + options);
            const std::string folder = "cmyk" + std::to_string(++run);
            std::string err;
            std::string written = convertPdf(folder, options, input, &err);
            ASSERT_NE("", written) << err;
            EXPECT_EQ("", err);
            // An archival file's RGB output intent takes no inks.
            if (std::strstr(options, "-PDFA") != nullptr) {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(written, &status);
                EXPECT_EQ(0, status) << verdict;
            }
            if (std::strstr(options, "-AFP") != nullptr) {
                written = readAfpBack(folder, "-PDF -c", &err);
                ASSERT_NE("", written) << err;
            }
            const vmrPicture ours = pictureOf(written);
            ASSERT_FALSE(ours.rgb.empty());
            const bool colour = std::strstr(options, "-c") != nullptr;
            for (double x : {125.0 / 300, 175.0 / 300}) {
                expectInkOf(theirs, ours, x, colour, 12);
                // Output without colour holds greys only.
                const Rgb got = pixelAt(ours, x, 0.5);
                if (!colour)
                    EXPECT_TRUE(near(got, greyOf(got), 8)) << describe(got);
            }
        }
    }
}

// A page's CMYK fills, strokes and text go into PDF/A output, grey and in
// colour, valid under its RGB output intent (they were written as k and K)
// and in the colours pdftoppm draws the page with.
TEST_F(PictureTest, CmykInksOfAPdfPageAreTheirRgbInPdfAOutput)
{
    // Left an orange fill of C 0, M 50 %, Y 100 %; right a blue stroke of
    // C 100 %, M 60 %; black text between them.
    const std::string pdf = vmrPdfOnePage("0 0 300 200", "/Resources << /Font << /F1 5 0 R >> >>",
                                          "0 0.5 1 0 k 20 50 100 100 re f 1 0.6 0 0 K 40 w 230 40 m 230 160 l S "
                                          "0 0 0 1 k BT /F1 12 Tf 130 30 Td (ink) Tj ET",
                                          {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                                           "/WinAnsiEncoding >>"});
    ASSERT_TRUE(vmrWriteFile(path("inks.pdf"), std::vector<unsigned char>(pdf.begin(), pdf.end())));
    const vmrPicture theirs = pictureOf(path("inks.pdf"));
    ASSERT_FALSE(theirs.rgb.empty());
    int run = 0;
    for (const char* options : {"-PDFA:B -c", "-PDFA:B"}) {
        SCOPED_TRACE(options);
        const std::string folder = "inks" + std::to_string(++run);
        std::string err;
        ASSERT_EQ(0, runProgram(folder, std::string("-pdfin ") + options + " '" + path("inks.pdf") + "'", &err))
            << err;
        const std::string written = path(folder + "/" + filesIn(folder)[0]);
        int status = -1;
        const std::string verdict = zpdfPreflightA1b(written, &status);
        EXPECT_EQ(0, status) << verdict;
        const vmrPicture ours = pictureOf(written);
        ASSERT_FALSE(ours.rgb.empty());
        for (double x : {70.0 / 300, 230.0 / 300})
            expectInkOf(theirs, ours, x, std::strstr(options, "-c") != nullptr);
    }
}

// A PDF page's DeviceCMYK inks (each ink alone, a mix, half greys of black
// and of the three colours, rich black) as fills, strokes, text, image
// masks and an axial shading between two inks show in PNG, TIFF, PDF/A and
// AFP output (read back) in the colours pdftoppm draws the page with: they
// were converted by the plain complement of the inks, up to 115 a channel
// off (magenta), and text in PNG as though its inks were red, green and
// blue. Plain PDF output keeps the inks as given. Letters whose outlines
// are stroked in inks of their own show those inks too (PDF/A wrote the
// pen's inks by their plain complement); AFP, which fills such letters
// (W042), is not asked for them.
TEST_F(PictureTest, CmykInksOfAPdfPageShowAsThePageShowsThemInEveryOutput)
{
    const char* inks[] = {"1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1", "0.2 0.6 0.4 0.2", "0 0 0 0.5",
                          "0.5 0.5 0.5 0", "0.6 0.5 0.4 1"};
    const char* pens[] = {"0.1 0.9 0 0", "0.9 0.1 0.2 0", "0 0.3 0.9 0.1", "0.5 0 0.5 0",
                          "0.3 0.3 0 0.3", "0 0.6 0.6 0",   "0.7 0.2 0 0.2", "0.2 0 0 0.7"};
    const int count = sizeof inks / sizeof inks[0];
    // Each ink a column 40 wide: a fill at the top, a slanting stroke below
    // it, a letter I of 60 points below that and beside it one of 40 points
    // stroked by a pen wider than its stem in the column's pen ink, an
    // image mask under the letters; the shading along the foot.
    std::string content;
    for (int i = 0; i < count; ++i) {
        const int x = 10 + 40 * i;
        content += std::string(inks[i]) + " k " + std::to_string(x) + " 150 30 40 re f ";
        content += std::string(inks[i]) + " K 10 w " + std::to_string(x) + " 125 m " + std::to_string(x + 30) +
                   " 135 l S ";
        content += std::string(inks[i]) + " k BT /F1 60 Tf " + std::to_string(x) + " 60 Td (I) Tj ET ";
        content += "q " + std::string(pens[i]) + " K 7 w BT /F1 40 Tf 1 Tr " + std::to_string(x + 20) +
                   " 60 Td (I) Tj ET Q ";
        content += std::string(inks[i]) + " k q 30 0 0 12 " + std::to_string(x) + " 43 cm /M" + std::to_string(i) +
                   " Do Q ";
    }
    // The masks, one for each ink: 30 by 12 samples, the top left and the
    // bottom right quarters painted.
    std::string mask, masks;
    for (int y = 0; y < 12; ++y)
        mask += y < 6 ? std::string("\x00\x01\xFF\xFC", 4) : std::string("\xFF\xFE\x00\x00", 4);
    std::vector<std::string> objects;
    for (int i = 0; i < count; ++i) {
        masks += "/M" + std::to_string(i) + " " + std::to_string(7 + i) + " 0 R ";
        objects.push_back("<< /Type /XObject /Subtype /Image /ImageMask true /Width 30 /Height 12 /Length 48 >>\n"
                          "stream\n" + mask + "\nendstream");
    }
    content += "q 10 10 320 30 re W n /S sh Q";
    objects.insert(objects.begin(),
                   {
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
                       "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [10 0 330 0] /Extend [true true] "
                       "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 1] /C1 [1 0.5 0 0] /N 1 >> >>",
                   });
    const std::string pdf = vmrPdfOnePage(
        "0 0 340 200", "/Resources << /Font << /F1 5 0 R >> /Shading << /S 6 0 R >> /XObject << " + masks + ">> >>",
        content, objects);
    const vmrPicture theirs = writeInputPicture(path("inks.pdf"), pdf);
    ASSERT_FALSE(theirs.rgb.empty());
    // Where each ink lies: the middle of its fill and of its stroke; points
    // along the shading. And the letters' stems, whose places AFP output
    // does not keep: each letter's colour is looked for along the row of
    // letters, as three pels in a row (an edge of another letter, a blend
    // of its colour and white, is one pel wide).
    std::vector<std::pair<double, double>> points, stems, strokedStems;
    for (int i = 0; i < count; ++i) {
        const double x = 10 + 40 * i;
        points.push_back({x + 15, 30});
        points.push_back({x + 15, 70});
        points.push_back({x + 7, 148});
        stems.push_back({x + 8, 120});
        strokedStems.push_back({x + 25.5, 120});
    }
    for (int i = 0; i < 8; ++i)
        points.push_back({20 + 40 * i, 175});
    int run = 0;
    for (const char* options : {"-PNG -c -pr:72", "-TIFF:LZW -c -pr:72", "-PDFA:B -c", "-AFP -c", "-PDF -c"}) {
        SCOPED_TRACE(options);
        const std::string folder = "inkcolours" + std::to_string(++run);
        std::string err;
        std::string written = convertPdf(folder, options, path("inks.pdf"), &err);
        ASSERT_NE("", written) << err;
        if (std::strstr(options, "-AFP") != nullptr) {
            written = readAfpBack(folder, "-PNG -c -pr:72", &err);
            ASSERT_NE("", written) << err;
        }
        if (std::strstr(options, "-PDF -c") != nullptr) {
            // The inks as given: k and K operators, no RGB of them.
            std::string page;
            ASSERT_EQ(0, shell("qpdf --qdf --object-streams=disable '" + written + "' -", &page));
            EXPECT_THAT(page, HasSubstr("0.2000 0.6000 0.4000 0.2000 k"));
            EXPECT_THAT(page, HasSubstr("0.2000 0.6000 0.4000 0.2000 K"));
        }
        const vmrPicture ours = pictureOf(written);
        ASSERT_EQ(theirs.width, ours.width);
        ASSERT_EQ(theirs.height, ours.height);
        int largest = 0;
        std::string where;
        // AFP output gives an image mask the named colour nearest to it.
        const bool named = std::strstr(options, "-AFP") != nullptr;
        for (const auto& point : points) {
            if (named && point.second == 148)
                continue;
            const Rgb want = pixelAt(theirs, point.first / 340, point.second / 200);
            const Rgb got = pixelAt(ours, point.first / 340, point.second / 200);
            const int off = std::max({std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
            if (off > largest) {
                largest = off;
                where = std::to_string(point.first) + "," + std::to_string(point.second) + ": " + describe(want) +
                        " shown as " + describe(got);
            }
        }
        EXPECT_LE(largest, 3) << where;
        std::vector<std::pair<double, double>> letters = stems;
        if (!named)
            letters.insert(letters.end(), strokedStems.begin(), strokedStems.end());
        for (const auto& stem : letters) {
            const Rgb want = pixelAt(theirs, stem.first / 340, stem.second / 200);
            const uint32_t y = static_cast<uint32_t>(stem.second / 200 * ours.height);
            int inRow = 0, longest = 0;
            for (uint32_t x = 0; x < ours.width; ++x) {
                const size_t at = (static_cast<size_t>(y) * ours.width + x) * 3;
                inRow = near(want, Rgb{ours.rgb[at], ours.rgb[at + 1], ours.rgb[at + 2]}, 3) ? inRow + 1 : 0;
                longest = std::max(longest, inRow);
            }
            EXPECT_GE(longest, 3) << "a letter of " << describe(want);
        }
    }
}

// A JPEG picture of a PDF page whose data end early (a third in, most of
// the way, just before the end marker), grey, RGB and CMYK, baseline and
// progressive, is painted in PNG, TIFF and AFP output (read back) as
// pdftoppm paints it: the rows decoded, and beyond them the picture as
// data that end are taken (white under a plain decode); a progressive
// picture whose scans are cut shows nothing of them. Rows the decoder
// finished from nothing were painted grey. Data whose end marker comes
// early decode as pdftoppm decodes them too. Each is named with W039.
TEST_F(PictureTest, DamagedJpegPicturesArePaintedAsPdftoppmPaintsThem)
{
    const struct {
        const char* name;
        const char* space;
        int components;
    } spaces[] = {{"grey", "/DeviceGray", 1}, {"RGB", "/DeviceRGB", 3}, {"CMYK", "/DeviceCMYK", 4}};
    const struct {
        const char* name;
        double at;      // where the data are cut or marked ended, a share of the scan's
        bool marked;    // an end marker there, the rest kept
    } damages[] = {{"cut a third in", 0.33, false},
                   {"cut most of the way", 0.8, false},
                   {"cut before the end marker", 1.0, false},
                   {"ended early by a marker", 0.5, true}};
    int run = 0;
    for (const auto& space : spaces)
        for (const bool progressive : {false, true})
            for (const auto& damage : damages) {
                SCOPED_TRACE(std::string(space.name) + (progressive ? " progressive " : " baseline ") + damage.name);
                const int components = space.components;
                const std::string jpeg = vmrJpeg(
                    64, 64, components, 90,
                    [components](unsigned x, unsigned y, int k) {
                        const int rgb[3] = {static_cast<int>(x * 4), static_cast<int>(y * 4), 128};
                        return components == 1 ? (rgb[0] + rgb[1]) / 2
                                               : components == 3 ? rgb[k] : 255 - (k < 3 ? rgb[k] : 40);
                    },
                    progressive);
                const size_t scan = jpeg.find("\xFF\xDA");
                ASSERT_NE(std::string::npos, scan);
                const size_t end = jpeg.size() - 2;
                const size_t at = scan + static_cast<size_t>((end - scan) * damage.at);
                const std::string data =
                    damage.marked ? jpeg.substr(0, at) + "\xFF\xD9" + jpeg.substr(at) : jpeg.substr(0, at);
                const std::string decode = components == 4 ? "/Decode [1 0 1 0 1 0 1 0] " : "";
                const std::string input = path("damaged" + std::to_string(++run) + ".pdf");
                const vmrPicture theirs = writeInputPicture(
                    input, vmrPdfOnePage("0 0 64 64", "/Resources << /XObject << /P 5 0 R >> >>",
                                         "0 1 0 rg 0 0 64 64 re f q 64 0 0 64 0 0 cm /P Do Q",
                                         {"<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /BitsPerComponent 8 "
                                          "/ColorSpace " + std::string(space.space) + " /Filter /DCTDecode " + decode +
                                          "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                                          "\nendstream"}));
                ASSERT_EQ(64u, theirs.width);
                for (const char* options : {"-PNG -c -pr:72", "-TIFF:LZW -c -pr:72", "-AFP -c"}) {
                    SCOPED_TRACE(options);
                    const std::string folder = "damaged" + std::to_string(run) + options[1];
                    std::string err;
                    std::string written = convertPdf(folder, options, input, &err);
                    ASSERT_NE("", written) << err;
                    EXPECT_THAT(err, HasSubstr("W039"));
                    if (std::strstr(options, "-AFP") != nullptr) {
                        written = readAfpBack(folder, "-PNG -c -pr:72", &err);
                        ASSERT_NE("", written) << err;
                    }
                    const vmrPicture ours = pictureOf(written);
                    ASSERT_EQ(theirs.width, ours.width);
                    ASSERT_EQ(theirs.height, ours.height);
                    // Row by row, the mean difference of a channel: one
                    // row may differ, where pdftoppm blends the last row
                    // decoded into the first that is not.
                    std::string differing;
                    int count = 0;
                    const size_t row = static_cast<size_t>(ours.width) * 3;
                    for (uint32_t y = 0; y < ours.height; ++y) {
                        double sum = 0;
                        for (size_t i = y * row; i < (y + 1) * row; ++i)
                            sum += std::abs(static_cast<int>(theirs.rgb[i]) - static_cast<int>(ours.rgb[i]));
                        if (sum / row > 12.0 && ++count <= 3)
                            differing += " " + std::to_string(y) + " (" + std::to_string(sum / row) + ")";
                    }
                    EXPECT_LE(count, 1) << "rows" << differing;
                }
            }
}

// Flate pictures whose samples pick colours from a table (Indexed, a
// Separation's tints, grey turned round by a decode array, 4-bit grey), CMYK
// pictures and image masks go into PDF and PDF/A output in the colours
// pdftoppm draws the page with: their data pass as read only where they are
// the colours (indices were written as greys, 4-bit grey ended the run with
// E019, PDF/A took inks its RGB output intent forbids, and a mask hid the
// page under it in black and white). An image mask is painted so in PNG,
// colour TIFF, JPEG and GIF output too (it was painted black there, and
// hid the page under its other pels in white).
TEST_F(PictureTest, FlatePicturesOfAPdfPageKeepTheirColoursInPdfOutput)
{
    // A 16 x 16 picture, left half its first sample, right half its second.
    auto halves = [](const std::string& left, const std::string& right) {
        std::string out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                out += x < 8 ? left : right;
        return out;
    };
    std::string nibbles, stencil;
    for (int i = 0; i < 16 * 8; ++i)
        nibbles += i % 8 < 4 ? '\x33' : '\xCC';
    for (int y = 0; y < 16; ++y)
        stencil += std::string("\x00\xFF", 2);
    const std::string drawn = "q 100 0 0 100 100 50 cm /P Do Q";
    const struct {
        const char* name;
        const char* entries;
        std::string samples;
        std::string content;
        bool raster = false; // judged in raster outputs too
    } kinds[] = {
        {"Indexed", "/ColorSpace [/Indexed /DeviceRGB 1 <C81E1E1428C8>] /BitsPerComponent 8",
         halves(std::string(1, '\0'), "\x01"), drawn},
        {"Separation",
         "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
         "/C1 [0 1 0.5 0] /N 1 >>] /BitsPerComponent 8",
         halves("\x30", "\xE0"), drawn},
        {"grey turned round", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", halves("\x20", "\xD0"),
         drawn},
        {"4-bit grey", "/ColorSpace /DeviceGray /BitsPerComponent 4", nibbles, drawn},
        {"DeviceCMYK", "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
         halves(std::string("\x00\x80\xff\x00", 4), std::string("\xff\x99\x00\x00", 4)), drawn},
        // A mask over red: green at left, the red seen through at right.
        {"image mask", "/ImageMask true", stencil, "1 0 0 rg 100 50 100 100 re f 0 0.6 0 rg " + drawn, true},
    };
    int run = 0;
    for (const auto& kind : kinds) {
        std::vector<unsigned char> packed(compressBound(kind.samples.size()));
        uLongf packedLength = packed.size();
        ASSERT_EQ(Z_OK, compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(kind.samples.data()),
                                  kind.samples.size(), 9));
        const std::string flate(reinterpret_cast<const char*>(packed.data()), packedLength);
        const std::string pdf = vmrPdfOnePage(
            "0 0 300 200", "/Resources << /XObject << /P 5 0 R >> >>", kind.content,
            {std::string("<< /Type /XObject /Subtype /Image /Width 16 /Height 16 ") + kind.entries +
             " /Filter /FlateDecode /Length " + std::to_string(flate.size()) + " >>\nstream\n" + flate +
             "\nendstream"});
        const std::string input = path("flate" + std::to_string(run) + ".pdf");
        const vmrPicture theirs = writeInputPicture(input, pdf);
        ASSERT_FALSE(theirs.rgb.empty()) << kind.name;
        std::vector<const char*> outputs = {"-PDF", "-PDF -c", "-PDFA:B -c"};
        if (kind.raster)
            outputs.insert(outputs.end(), {"-PNG", "-PNG -c", "-TIFF -c", "-JPEG -c", "-GIF -c"});
        for (const char* options : outputs) {
            SCOPED_TRACE(std::string(kind.name) + " " + options);
            const std::string folder = "flate" + std::to_string(++run);
            std::string err;
            const std::string written = convertPdf(folder, options, input, &err);
            ASSERT_NE("", written) << err;
            const vmrPicture ours = pictureOf(written);
            ASSERT_FALSE(ours.rgb.empty());
            const bool colour = std::strstr(options, "-c") != nullptr;
            for (double x : {125.0 / 300, 175.0 / 300})
                expectInkOf(theirs, ours, x, colour);
            if (std::strstr(options, "-PDFA") != nullptr) {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(written, &status);
                EXPECT_EQ(0, status) << verdict;
            }
        }
    }
}

// Pictures that are partly see-through, and 1-bit pictures of two colours,
// through PDF, PDF/A, AFP (read back through our PDF output) and PNG output,
// against pdftoppm of the page. The page is red above its middle; the
// picture's left half is blue, its right half yellow, and its mask leaves
// the left half out (a colour key, a stencil mask, a soft mask of nothing at
// left and half at upper right) or its constant alpha lets half through; a
// key, a stencil mask or an image mask (painted in the fill colour) under
// that alpha leave their half out and let half of the rest through.
// PDF and PDF/A keep colour keys and stencils, PDF soft masks and alpha
// too, so the red shows through; raster and AFP output draw every
// see-through picture from the page, over the red, and name none (AFP
// composed it over white paper); PDF/A (soft masks and alpha) composes the
// picture over white paper: there only the places over white paper and the
// opaque ones are judged.
TEST_F(PictureTest, SeeThroughAndTwoColourPicturesShowWhatThePageShows)
{
    const unsigned char blue[3] = {30, 90, 200}, yellow[3] = {220, 180, 40};
    // Sample rows of a 16 x 16 picture, left half the first value.
    auto halves = [](const std::string& left, const std::string& right) {
        std::string out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                out += x < 8 ? left : right;
        return out;
    };
    const std::string rgb = halves(std::string(reinterpret_cast<const char*>(blue), 3),
                                   std::string(reinterpret_cast<const char*>(yellow), 3));
    std::string ink;
    for (const unsigned char* c : {blue, yellow})
        for (int k = 0; k < 3; ++k)
            ink += static_cast<char>(255 - c[k]);
    ink += '\0';
    const std::string cmyk = halves(ink.substr(0, 3) + '\0', ink.substr(3, 3) + '\0');
    std::string cmykTurned = cmyk;
    for (char& c : cmykTurned)
        c = static_cast<char>(255 - static_cast<unsigned char>(c));
    std::string oneBit, oneBitTurned, fourBit, leftOut;
    for (int y = 0; y < 16; ++y) {
        oneBit += std::string("\x00\xFF", 2);
        oneBitTurned += std::string("\xFF\x00", 2);
        leftOut += std::string("\xFF\x00", 2);
        fourBit += std::string("\x00\x00\x00\x00\x11\x11\x11\x11", 8);
    }
    std::string soft;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            soft += static_cast<char>(x < 8 ? 0 : (y < 8 ? 128 : 255));
    const std::string palette = "<1E5AC8DCB428>", palette4 = "<1E5AC8DCB428" + std::string(14 * 6, '0') + ">";
    const std::string jpeg = vmrJpeg(16, 16, 3, 95, [&](unsigned x, unsigned, int k) { return (x < 8 ? blue : yellow)[k]; });
    // PAINTED: an image mask, painted in the fill colour where it is set,
    // which PDF, PDF/A and AFP output keep as a mask (AFP as a bilevel picture in a
    // named colour, or drawn from the page over what it lies on).
    enum Mask { OPAQUE, KEY, STENCIL, SOFT, ALPHA, PAINTED };
    const struct {
        const char* name;
        std::string entries;
        std::string samples;
        Mask mask;
        std::string paint = ""; // what the page does before it draws the picture
        bool inlined = false;   // drawn as an inline image, else as /P
    } kinds[] = {
        {"1-bit Indexed", "/ColorSpace [/Indexed /DeviceRGB 1 " + palette + "] /BitsPerComponent 1", oneBit, OPAQUE},
        {"1-bit Indexed turned round", "/ColorSpace [/Indexed /DeviceRGB 1 " + palette + "] /BitsPerComponent 1 /Decode [1 0]",
         oneBitTurned, OPAQUE},
        {"RGB keyed", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [28 32 88 92 198 202]", rgb, KEY},
        {"CMYK keyed", "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Mask [223 227 163 167 53 57 0 0]", cmyk, KEY},
        {"1-bit Indexed keyed", "/ColorSpace [/Indexed /DeviceRGB 1 " + palette + "] /BitsPerComponent 1 /Mask [0 0]",
         oneBit, KEY},
        {"4-bit Indexed keyed", "/ColorSpace [/Indexed /DeviceRGB 15 " + palette4 + "] /BitsPerComponent 4 /Mask [0 0]",
         fourBit, KEY},
        {"RGB under a stencil mask", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask 6 0 R", rgb, STENCIL},
        {"JPEG under a stencil mask", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Mask 6 0 R", jpeg,
         STENCIL},
        {"RGB under a soft mask", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 7 0 R", rgb, SOFT},
        {"JPEG under a soft mask", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /SMask 7 0 R", jpeg,
         SOFT},
        {"RGB at half alpha", "/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb, ALPHA},
        {"CMYK turned round under a soft mask",
         "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /SMask 7 0 R", cmykTurned, SOFT},
        {"RGB keyed at half alpha", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [28 32 88 92 198 202]", rgb,
         ALPHA},
        {"1-bit Indexed keyed at half alpha",
         "/ColorSpace [/Indexed /DeviceRGB 1 " + palette + "] /BitsPerComponent 1 /Mask [0 0]", oneBit, ALPHA},
        {"JPEG under a stencil mask at half alpha",
         "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Mask 6 0 R", jpeg, ALPHA},
        {"image mask at half alpha", "/ImageMask true /BitsPerComponent 1", leftOut, ALPHA, "0.86 0.7 0.16 rg "},
        {"CMYK image mask at half alpha", "/ImageMask true /BitsPerComponent 1 /Decode [1 0]", oneBit, ALPHA,
         "0.14 0.3 0.84 0 k "},
        {"image mask in a named colour", "/ImageMask true /BitsPerComponent 1", leftOut, PAINTED, "0 0 1 rg "},
        {"image mask in a colour of its own", "/ImageMask true /BitsPerComponent 1", leftOut, PAINTED,
         "0.86 0.5 0.16 rg "},
        {"CMYK image mask in a colour of its own", "/ImageMask true /BitsPerComponent 1 /Decode [1 0]", oneBit,
         PAINTED, "0.14 0.3 0.84 0 k "},
        {"inline image mask in a colour near no named colour", "/IM true /BPC 1", leftOut, PAINTED, "0.5 0.8 0.7 rg ",
         true},
        // Drawn from the page in AFP output as the inline one is: it took
        // the nearest named colour there, or grey.
        {"image mask in a colour near no named colour", "/ImageMask true /BitsPerComponent 1", leftOut, PAINTED,
         "0.5 0.8 0.7 rg "},
    };
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    // Upper left (over red), upper right, lower left, lower right.
    const double spots[4][2] = {{0.375, 0.375}, {0.625, 0.375}, {0.375, 0.625}, {0.625, 0.625}};
    int run = 0;
    for (const auto& kind : kinds) {
        const std::string pdf = vmrPdfOnePage(
            "0 0 200 200", "/Resources << /XObject << /P 5 0 R >> /ExtGState << /G << /ca 0.5 >> >> >>",
            std::string("1 0 0 rg 0 100 200 100 re f q ") + (kind.mask == ALPHA ? "/G gs " : "") + kind.paint +
                "100 0 0 100 50 50 cm " +
                (kind.inlined ? "BI /W 16 /H 16 " + kind.entries + " ID " + kind.samples + " EI" : "/P Do") + " Q",
            {stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 " + kind.entries, kind.samples),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true /BitsPerComponent 1", leftOut),
             stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8",
                    soft)});
        const std::string input = path("seen" + std::to_string(run) + ".pdf");
        const vmrPicture theirs = writeInputPicture(input, pdf);
        ASSERT_FALSE(theirs.rgb.empty()) << kind.name;
        for (const char* options : {"-PDF -c", "-PDF", "-PDFA:B -c", "-AFP -c", "-PNG -c", "-TIFF:LZW -c"}) {
            const bool raster = std::strstr(options, "-PNG") != nullptr || std::strstr(options, "-TIFF") != nullptr;
            // Raster output draws image masks by a path of its own, not judged here.
            if (kind.mask == PAINTED && raster)
                continue;
            SCOPED_TRACE(std::string(kind.name) + " " + options);
            const std::string folder = "seen" + std::to_string(++run);
            std::string err;
            std::string written = convertPdf(folder, options, input, &err);
            ASSERT_NE("", written) << err;
            const bool afp = std::strstr(options, "-AFP") != nullptr;
            if (afp) {
                ASSERT_TRUE(endsWith(written, ".afp"));
                std::string back;
                written = readAfpBack(folder, "-PDF -c", &back);
                ASSERT_NE("", written) << back;
            }
            const vmrPicture ours = pictureOf(written);
            ASSERT_FALSE(ours.rgb.empty());
            const bool pdfOut = !afp && std::strstr(options, "-P") != nullptr && std::strstr(options, "-PNG") == nullptr;
            const bool archival = std::strstr(options, "-PDFA") != nullptr;
            const bool keeps = kind.mask == OPAQUE || kind.mask == PAINTED || raster || afp ||
                               ((kind.mask == KEY || kind.mask == STENCIL) && pdfOut) ||
                               ((kind.mask == SOFT || kind.mask == ALPHA) && pdfOut && !archival);
            const bool colour = std::strstr(options, "-c") != nullptr;
            for (int i = 0; i < 4; ++i) {
                const bool overRed = i < 2, left = i % 2 == 0;
                const bool opaque =
                    kind.mask == OPAQUE || ((kind.mask == KEY || kind.mask == STENCIL || kind.mask == PAINTED) && !left);
                if (overRed && !keeps && !opaque)
                    continue;
                const Rgb want = pixelAt(theirs, spots[i][0], spots[i][1]);
                const Rgb got = pixelAt(ours, spots[i][0], spots[i][1]);
                // Inks take the colours pdftoppm gives them too; AFP's
                // encodings lose a little more.
                const int tolerance = afp ? 48 : 16;
                if (colour)
                    EXPECT_TRUE(near(want, got, tolerance)) << i << ": " << describe(got) << " for " << describe(want);
                else
                    EXPECT_TRUE(near(greyOf(want), greyOf(got), tolerance))
                        << i << ": " << describe(got) << " for " << describe(want);
            }
            if (archival) {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(written, &status);
                EXPECT_EQ(0, status) << verdict;
            }
            // A see-through picture the output composes over white is named.
            if (!keeps)
                EXPECT_THAT(err, HasSubstr("W046"));
            else
                EXPECT_EQ(std::string::npos, err.find("W046")) << err;
        }
    }
}

// Fills, strokes and text painted through a constant alpha (a blue square
// and a green rule half over the red top of the page, a blue letter I
// below them) let what lies under them show in raster and AFP output, as
// pdftoppm draws them: they were drawn opaque.
TEST_F(PictureTest, PathsUnderConstantAlphaShowWhatLiesUnderThemInRasterAndAfpOutput)
{
    const std::string pdf = vmrPdfOnePage("0 0 200 200",
                                          "/Resources << /ExtGState << /G << /ca 0.4 /CA 0.6 >> >> /Font << /F1 << "
                                          "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                                          "1 0 0 rg 0 100 200 100 re f q /G gs 0 0 1 rg 20 50 80 100 re f "
                                          "0 0.6 0 RG 12 w 150 20 m 150 180 l S BT /F1 40 Tf 10 2 Td (I) Tj ET Q");
    const std::string input = path("alpha-paths.pdf");
    const vmrPicture theirs = writeInputPicture(input, pdf);
    ASSERT_FALSE(theirs.rgb.empty());
    // Over red and over white, in the square and on the rule; in the
    // letter's stem.
    const double spots[5][2] = {{0.3, 0.3}, {0.3, 0.6}, {0.75, 0.2}, {0.75, 0.8}, {0.078, 0.925}};
    int run = 0;
    for (const char* options : {"-PNG -c", "-TIFF:LZW -c", "-GIF -c", "-AFP -c"}) {
        SCOPED_TRACE(options);
        std::string err;
        const vmrPicture ours = drawnPicture("alpha-paths" + std::to_string(++run), options, input, &err);
        ASSERT_FALSE(ours.rgb.empty()) << err;
        expectSpotsAsTheirs(theirs, ours, spots, 5, std::strstr(options, "-AFP") != nullptr ? 48 : 16);
    }
}

// A transparency group painted through a constant alpha or a soft mask
// (a blue square, stroke, letter or picture across the edge of a black bar
// on the left half) lets the bar show through it in raster and AFP output,
// as pdftoppm draws it; a soft mask's own drawing shows nowhere. The
// groups were drawn opaque, and a mask's drawing painted on the page.
TEST_F(PictureTest, GroupsThroughAlphaOrMaskShowWhatLiesUnderThem)
{
    auto form = [](const std::string& group, const std::string& body) {
        std::string stream = vmrPdfStream(body);
        stream.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + group +
                             " /Resources << /ExtGState << /H << /ca 0.5 >> >> /XObject << /Y 6 0 R /Im 7 0 R >> "
                             "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> ");
        return stream;
    };
    const std::string group = "/Group << /S /Transparency >>";
    const std::string square = "0 0 1 rg 50 50 100 100 re f";
    const struct {
        const char* name;
        std::string gs, group, body;
    } kinds[] = {
        {"at half", "/ca 0.5", group, square},
        {"at nothing", "/ca 0", group, square},
        {"isolated, knockout", "/ca 0.5", "/Group << /S /Transparency /I true /K true >>", square},
        {"own colour space", "/ca 0.5", "/Group << /S /Transparency /CS /DeviceRGB >>", square},
        {"nested", "/ca 0.5", group, "/H gs /Y Do"},
        {"strokes", "/ca 0.5 /CA 0.5", group, "0 0 1 RG 40 w 50 100 m 150 100 l S"},
        {"text", "/ca 0.5", group, "0 0 1 rg 0 0 1 RG 60 w 2 Tr BT /F1 150 Tf 80 40 Td (I) Tj ET"},
        {"picture", "/ca 0.5", group, "q 100 0 0 100 50 50 cm /Im Do Q"},
        {"soft mask", "/SMask << /S /Luminosity /G 8 0 R >>", group, square},
    };
    std::string mask = vmrPdfStream("0.5 g 0 0 200 200 re f");
    mask.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >> ");
    std::string picture = vmrPdfStream(std::string("\x00\x00\xff", 3));
    picture.insert(3, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ");
    // Over the bar and over white, in the square; the bar and white alone.
    const double spots[4][2] = {{0.45, 0.5}, {0.55, 0.5}, {0.1, 0.5}, {0.9, 0.5}};
    int run = 0;
    for (const auto& kind : kinds) {
        const std::string pdf = vmrPdfOnePage(
            "0 0 200 200", "/Resources << /ExtGState << /G << " + kind.gs + " >> >> /XObject << /X 5 0 R >> >>",
            "0 g 0 0 100 200 re f /G gs /X Do", {form(kind.group, kind.body), form(group, square), picture, mask});
        const std::string input = path("group" + std::to_string(run) + ".pdf");
        const vmrPicture theirs = writeInputPicture(input, pdf);
        ASSERT_FALSE(theirs.rgb.empty()) << kind.name;
        for (const char* options : {"-PNG -c", "-TIFF:LZW -c", "-AFP -c"}) {
            SCOPED_TRACE(std::string(kind.name) + " " + options);
            std::string err;
            const vmrPicture ours = drawnPicture("group" + std::to_string(++run), options, input, &err);
            ASSERT_FALSE(ours.rgb.empty()) << err;
            expectSpotsAsTheirs(theirs, ours, spots, 4, std::strstr(options, "-AFP") != nullptr ? 48 : 16);
        }
    }
}

// A drawing under a soft mask (a disc fading out to nothing, a stroke
// fading along its length) goes into AFP output as a raster block drawn
// from the page; read back, the page's white and the fills it lies over
// stay as pdftoppm draws them, in colour, grey and one-bit output. Colour
// blocks were JPEG, whose ringing about the drawing's edges left a faint
// box of near-white pels (up to 16 a channel off over the band). Colour and
// grey blocks hold what the page draws, not the drawing's whole box (a
// fill across the page shown through a disc was a block of the page), as
// LZW codes (their levels, uncompressed, were megabytes a page).
TEST_F(PictureTest, MaskedDrawingsInAfpRasterBlocksLeaveThePageAsItIs)
{
    const std::string disc = "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [100 100 0 100 100 60] /Function "
                             "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>";
    const std::string fade = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [20 0 180 0] /Function "
                             "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>";
    auto group = [](const std::string& shading, const char* mask) {
        std::string form = vmrPdfStream("/S sh");
        form.insert(3, std::string("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency "
                                   "/CS /DeviceGray >> /Resources << /Shading << /S ") + shading + " >> >> ");
        return std::make_pair(form, std::string(mask));
    };
    const struct {
        const char* name;
        const char* content;
        std::pair<std::string, std::string> mask;
        // The drawing's box is the page's, most of it masked out.
        bool pageWide = false;
    } cases[] = {
        {"disc on white", "/M gs 0.8 0 0 rg 30 30 140 140 re f", group(disc, "Luminosity")},
        {"disc over a band", "0 0 0.7 rg 0 80 200 40 re f /M gs 0.8 0 0 rg 30 30 140 140 re f",
         group(disc, "Luminosity")},
        {"stroke over a band", "0.2 0.6 0.9 rg 0 60 200 50 re f /M gs 0.5 0 0 RG 10 w 20 30 m 180 150 l S",
         group(fade, "Luminosity")},
        // The fill spans the page, the mask shows a disc of it: the block
        // is cut to the disc (it was the page).
        {"disc of a page-wide fill", "/M gs 0.8 0 0 rg 0 0 200 200 re f", group(disc, "Luminosity"), true},
    };
    // The pels of the IOCA pictures in the files of a folder (as their
    // image size parameters give them) and the files' bytes.
    auto pictures = [this](const std::string& folder, uint64_t* bytes) {
        uint64_t pels = 0;
        *bytes = 0;
        for (const std::string& name : filesIn(folder)) {
            const std::string data = vmrReadFile(path(folder + "/" + name));
            *bytes += data.size();
            const std::string size("\x91\x01\xFF\x94\x09", 5);
            for (size_t at = data.find(size); at != std::string::npos && at + 14 <= data.size();
                 at = data.find(size, at + 1)) {
                auto u16 = [&](size_t k) {
                    return static_cast<uint64_t>(static_cast<unsigned char>(data[at + k]) << 8 |
                                                 static_cast<unsigned char>(data[at + k + 1]));
                };
                pels += u16(10) * u16(12);
            }
        }
        return pels;
    };
    // Pels whose neighbours two pels round are all of one colour in
    // pdftoppm's picture, the page's white or a fill, and whose colour ours
    // misses by more than 4 a channel; one-bit output is judged on white.
    auto offFlat = [](const vmrPicture& ours, const vmrPicture& theirs, bool whiteOnly) {
        size_t off = 0;
        const int w = static_cast<int>(theirs.width), h = static_cast<int>(theirs.height);
        auto at = [](const vmrPicture& p, int x, int y) { return &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3]; };
        for (int y = 2; y + 2 < h; ++y)
            for (int x = 2; x + 2 < w; ++x) {
                const unsigned char* c = at(theirs, x, y);
                bool flat = !whiteOnly || (c[0] == 255 && c[1] == 255 && c[2] == 255);
                for (int dy = -2; dy <= 2 && flat; ++dy)
                    for (int dx = -2; dx <= 2 && flat; ++dx)
                        flat = std::memcmp(at(theirs, x + dx, y + dy), c, 3) == 0;
                const unsigned char* o = at(ours, x, y);
                if (flat && (std::abs(o[0] - c[0]) > 4 || std::abs(o[1] - c[1]) > 4 || std::abs(o[2] - c[2]) > 4))
                    ++off;
            }
        return off;
    };
    int run = 0;
    for (const auto& c : cases) {
        const std::string pdf = vmrPdfOnePage(
            "0 0 200 200", "/Resources << /ExtGState << /M << /SMask << /S /" + c.mask.second + " /G 5 0 R >> >> >> >>",
            c.content, {c.mask.first});
        const std::string input = path("masked" + std::to_string(run) + ".pdf");
        ASSERT_TRUE(vmrWriteFile(input, std::vector<unsigned char>(pdf.begin(), pdf.end())));
        for (const char* options : {"-AFP -c", "-AFP", "-AFP:BW"}) {
            SCOPED_TRACE(std::string(c.name) + " " + options);
            const bool colour = std::strstr(options, "-c") != nullptr;
            const std::string folder = "masked" + std::to_string(++run);
            std::string err;
            ASSERT_NE("", convertPdf(folder, options, input, &err)) << err;
            const std::string back = readAfpBack(folder, "-PNG -c -pr:144", &err);
            ASSERT_NE("", back) << err;
            const vmrPicture ours = pictureOf(back);
            if (std::strstr(options, ":BW") == nullptr) {
                // The blocks keep what the page draws, not the page: fewer
                // pels than the page's 667 x 667 at 240 an inch, in fewer
                // bytes than their levels (LZW).
                uint64_t bytes = 0;
                const uint64_t pels = pictures(folder, &bytes);
                EXPECT_GT(pels, 0u);
                if (c.pageWide)
                    EXPECT_LT(pels, 667u * 667u / 2);
                EXPECT_LT(bytes, pels * (colour ? 3 : 1) / 2);
            }
            std::string drawn;
            ASSERT_EQ(0, shell("pdftoppm -r 144 " + std::string(colour ? "" : "-gray ") + "-singlefile '" + input +
                                   "' 2>/dev/null",
                               &drawn));
            const vmrPicture theirs = vmrReadNetpbm(drawn);
            ASSERT_EQ(theirs.width, ours.width);
            ASSERT_EQ(theirs.height, ours.height);
            EXPECT_EQ(0u, offFlat(ours, theirs, std::strstr(options, ":BW") != nullptr));
        }
    }
}

// Every raster format gives the same bytes through the memory and file
// families as the program writes.
TEST_F(PictureTest, RasterFormatsGiveTheProgramsBytesThroughEveryFamily)
{
    const std::string input = sample("fop-image.afp");
    struct Format {
        const char* option;
        const char* outputFormat;
        const char* extension;
    } formats[] = {
        {"-PNG", "PNG", ".png"}, {"-JPEG", "JPEG", ".jpg"}, {"-GIF", "GIF", ".gif"},
        {"-PCX", "PCX", ".pcx"}, {"-TIFF", "TIFF", ".tif"},
    };
    int run = 0;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.outputFormat);
        const std::string folder = "p" + std::to_string(++run);
        std::string err;
        ASSERT_EQ(0, runProgram(folder, std::string(f.option) + " " + input, &err)) << err;
        std::vector<std::string> written = filesIn(folder);
        ASSERT_EQ(1u, written.size());
        ASSERT_TRUE(endsWith(written[0], f.extension)) << written[0];
        const std::string bytes = withoutDate(vmrReadFile(path(folder + "/" + written[0])));
        ASSERT_FALSE(bytes.empty());

        {
            std::vector<unsigned char> afp = bytesOf(input);
            unsigned char* out = nullptr;
            long length = 0;
            ASSERT_EQ(0, velmora_Mem(attributes({{"OutputFormat", f.outputFormat}}), afp.data(),
                                     static_cast<long>(afp.size()), &out, &length));
            std::string memory(reinterpret_cast<char*>(out), out != nullptr ? static_cast<size_t>(length) : 0);
            free(out);
            EXPECT_EQ(bytes, withoutDate(memory));
        }

        const std::string into = path("f" + std::to_string(run)) + "/";
        mkdir(into.c_str(), 0700);
        std::string name = input;
        vmrFilenameList files = {&name[0], nullptr};
        ASSERT_EQ(0, velmora_File(attributes({{"OutputFormat", f.outputFormat}, {"OutputFilePath", into}}), &files));
        std::vector<std::string> made = filesIn("f" + std::to_string(run));
        ASSERT_EQ(1u, made.size());
        EXPECT_EQ(written[0], made[0]);
        EXPECT_EQ(bytes, withoutDate(vmrReadFile(into + made[0])));
    }
    // The old entry with its format number.
    std::vector<unsigned char> afp = bytesOf(input);
    char* out = nullptr;
    long length = 0;
    ASSERT_EQ(0, velmora(5, reinterpret_cast<char*>(afp.data()), static_cast<long>(afp.size()), &out, &length));
    std::string png(out != nullptr ? out : "", out != nullptr ? static_cast<size_t>(length) : 0);
    free(out);
    EXPECT_EQ(vmrReadFile(path("p1/" + filesIn("p1")[0])), png);
}

// A one-page PDF of a line of text whose MediaBox is as wide as given.
std::string pdfOfWidth(const std::string& points)
{
    return vmrPdfOnePage("0 0 " + points + " 792", "/Resources << /Font << /F1 5 0 R >> >>",
                         "BT /F1 12 Tf 72 72 Td (Hello) Tj ET",
                         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// A PDF page 2,000,000,000 points wide has no picture: rendered by the PDF
// engine (-nco) it fails with the engine's error, drawn in raster output
// with the drawing library's; no file is left. A page of ordinary width
// from the same file converts.
TEST_F(PictureTest, APageTooWideForAPictureFailsByNumber)
{
    for (const char* width : {"2000000000", "612"}) {
        const std::string pdf = pdfOfWidth(width);
        ASSERT_TRUE(vmrWriteFile(path(std::string("w") + width + ".pdf"),
                                 std::vector<unsigned char>(pdf.begin(), pdf.end())));
    }
    const char* const noBitmap =
        "E231: libXPDF Error (rc=-1): \nPage Bitmap creation failed while writing page. PageId:1 ";
    struct Case {
        const char* options;
        int rc;
        const char* message;
    } cases[] = {
        {"-PNG -nco", 231, noBitmap},
        {"-TIFF -nco -c", 231, noBitmap},
        {"-PNG", 13, "E013: Page image of "},
        {"-TIFF -c", 13, "E013: Page image of "},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string err;
        const std::string folder = "wide" + std::to_string(++run);
        EXPECT_EQ(c.rc, runProgram(folder, std::string("-pdfin ") + c.options + " " + path("w2000000000.pdf"), &err));
        EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_THAT(err, ::testing::Not(HasSubstr("Bogus memory allocation")));
        EXPECT_TRUE(filesIn(folder).empty());
        EXPECT_EQ(0, runProgram(folder + "ok", std::string("-pdfin ") + c.options + " " + path("w612.pdf"), &err))
            << err;
        EXPECT_EQ(1u, filesIn(folder + "ok").size());
    }
}

// An input without pages says so with its warning and writes nothing; the
// run does not claim an output.
// Dark pels (each channel below 128) of ours against theirs, as
// tests/support/ink-match.py counts them: our dark pels over theirs, and
// the share of the dark pels of both with no dark pel of the other within
// two pels.
struct Ink {
    double ratio = 0, unmatched = 1;
};

Ink inkAgainst(const vmrPicture& ours, const vmrPicture& theirs)
{
    const auto darkOf = [](const vmrPicture& p) {
        std::vector<char> dark(static_cast<size_t>(p.width) * p.height, 0);
        for (size_t i = 0; i < dark.size() && i * 3 + 2 < p.rgb.size(); ++i)
            dark[i] = p.rgb[i * 3] < 128 && p.rgb[i * 3 + 1] < 128 && p.rgb[i * 3 + 2] < 128;
        return dark;
    };
    const std::vector<char> a = darkOf(ours), b = darkOf(theirs);
    const auto lonely = [](const std::vector<char>& from, const vmrPicture& fp, const std::vector<char>& other,
                           const vmrPicture& op) {
        double count = 0;
        for (int y = 0; y < static_cast<int>(fp.height); ++y)
            for (int x = 0; x < static_cast<int>(fp.width); ++x) {
                if (!from[static_cast<size_t>(y) * fp.width + x])
                    continue;
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < static_cast<int>(op.width) && v < static_cast<int>(op.height) &&
                               other[static_cast<size_t>(v) * op.width + u];
                    }
                count += near ? 0 : 1;
            }
        return count;
    };
    const double darkA = static_cast<double>(std::count(a.begin(), a.end(), 1));
    const double darkB = static_cast<double>(std::count(b.begin(), b.end(), 1));
    Ink ink;
    if (darkB == 0)
        return ink;
    ink.ratio = darkA / darkB;
    ink.unmatched = (lonely(a, ours, b, theirs) + lonely(b, theirs, a, ours)) / (darkA + darkB);
    return ink;
}

// Pictures drawn off the page's axes (turned by 30 or 45 degrees, slanted,
// mirrored, flipped, on a turned page, under a clip), and pictures whose
// width is no whole number of bytes, cover in every output what pdftoppm
// draws of the input: PDF (the picture as the page renderer draws it where
// PDF output cannot place it), PDF/A under Preflight, PNG, one-bit TIFF
// and AFP read back. They were drawn upright, unmirrored or narrowed to the
// bits of their bytes.
// A suite of its own: its sixty runs go beside the other picture suites.
class PicturePlacementTest : public PictureTest
{
};

TEST_F(PicturePlacementTest, PicturesAreDrawnWhereAndAsTheInputPlacesThem)
{
    // 16 x 16 pels in quadrants: dark red, white, dark blue, near black.
    std::string rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            static const unsigned char quadrant[4][3] = {{120, 0, 0}, {255, 255, 255}, {0, 0, 110}, {30, 30, 30}};
            rgb.append(reinterpret_cast<const char*>(quadrant[(x >= 8) + 2 * (y >= 8)]), 3);
        }
    // 16 x 16 one-bit shape: an L and a block beside it; set bits painted.
    std::string shape, shapeTurned;
    for (int y = 0; y < 16; ++y) {
        unsigned row = 0;
        for (int x = 0; x < 16; ++x) {
            const bool on = ((x == 2 || x == 3) && y >= 2 && y <= 13) || ((y == 12 || y == 13) && x >= 2 && x <= 12) ||
                            (x >= 9 && x <= 12 && y >= 3 && y <= 6);
            row = row << 1 | (on ? 1u : 0u);
        }
        shape += static_cast<char>(row >> 8), shape += static_cast<char>(row & 0xFF);
    }
    for (char c : shape)
        shapeTurned += static_cast<char>(~c);
    // 10 x 4 one-bit grey: its right half dark.
    const std::string narrow = std::string("\x07\xC0\x07\xC0\x07\xC0\x07\xC0", 8);
    const std::string turn30 = "86.6025 50 -50 86.6025 100 30 cm", turn45 = "56.5685 56.5685 -56.5685 56.5685 100 20 cm";
    const std::string rgbEntries = "/ColorSpace /DeviceRGB /BitsPerComponent 8";
    const struct {
        const char* name;
        std::string draw;    // what the page does, "/P Do" or an inline image
        std::string entries; // the XObject's entries, "" without one
        std::string samples;
        int rotate = 0;
        bool afp = true;
    } kinds[] = {
        {"picture turned 30 degrees", turn30 + " /P Do", rgbEntries, rgb},
        {"inline picture turned 45 degrees", turn45 + " BI /W 16 /H 16 /CS /RGB /BPC 8 ID " + rgb + " EI", "", ""},
        {"picture slanted", "100 0 40 100 30 50 cm /P Do", rgbEntries, rgb},
        {"picture mirrored and turned", "-86.6025 -50 -50 86.6025 100 30 cm /P Do", rgbEntries, rgb},
        {"picture flipped", "100 0 0 -100 50 150 cm /P Do", rgbEntries, rgb},
        {"picture turned on a turned page", turn30 + " /P Do", rgbEntries, rgb, 90},
        {"picture turned under a clip", "40 40 120 120 re W n " + turn30 + " /P Do", rgbEntries, rgb},
        {"image mask turned, decode turned round, interpolated", "0 0 0.4 rg " + turn30 + " /P Do",
         "/ImageMask true /BitsPerComponent 1 /Decode [1 0] /Interpolate true", shapeTurned},
        {"image mask mirrored", "0.45 0 0 rg -100 0 0 100 150 50 cm /P Do", "/ImageMask true /BitsPerComponent 1",
         shape},
        {"inline image mask flipped", "0.45 0 0 rg 100 0 0 -100 50 150 cm BI /W 16 /H 16 /IM true /BPC 1 ID " +
                                          shape + " EI",
         "", ""},
        // AFP's bilevel pictures are whole bytes wide: these two are drawn
        // narrowed there (reported, not mended here).
        {"inline image mask of 2 x 2 pels", "0 0 0 rg 30 0 0 12 50 100 cm BI /W 2 /H 2 /IM true /BPC 1 ID " +
                                                std::string("\x80\x40", 2) + " EI",
         "", "", 0, false},
        {"one-bit grey picture 10 pels wide", "100 0 0 40 50 80 cm /P Do",
         "/ColorSpace /DeviceGray /BitsPerComponent 1", narrow, 0, false},
    };
    int run = 0;
    for (const auto& kind : kinds) {
        std::vector<std::string> picture;
        if (!kind.entries.empty())
            picture.push_back("<< /Type /XObject /Subtype /Image /Width " +
                              std::string(kind.samples == narrow ? "10 /Height 4 " : "16 /Height 16 ") + kind.entries +
                              " /Length " + std::to_string(kind.samples.size()) + " >>\nstream\n" + kind.samples +
                              "\nendstream");
        const std::string input = path("placed" + std::to_string(run) + ".pdf");
        const std::string pdf = vmrPdfOnePage(
            "0 0 200 200", "/Rotate " + std::to_string(kind.rotate) + " /Resources << /XObject << /P 5 0 R >> >>",
            "q " + kind.draw + " Q", picture);
        ASSERT_TRUE(vmrWriteFile(input, std::vector<unsigned char>(pdf.begin(), pdf.end())));
        const vmrPicture theirs = pictureOf(input, 240);
        ASSERT_FALSE(theirs.rgb.empty()) << kind.name;
        for (const char* options : {"-PDF -c", "-PDFA:B -c", "-PNG -c -pr:240", "-TIFF -pr:240", "-AFP -c"}) {
            const bool afp = std::strstr(options, "-AFP") != nullptr;
            if (afp && !kind.afp)
                continue;
            SCOPED_TRACE(std::string(kind.name) + " " + options);
            const std::string folder = "placed" + std::to_string(++run);
            std::string err;
            // Each kind and output is judged: a failed run is one failure.
            std::string written = convertPdf(folder, options, input, &err);
            if (afp && !written.empty())
                written = readAfpBack(folder, "-PDF -c", &err);
            const vmrPicture ours = written.empty() ? vmrPicture() : pictureOf(written, 240);
            if (ours.width != theirs.width || ours.height != theirs.height) {
                ADD_FAILURE() << "no page of the input's size: " << err;
                continue;
            }
            const Ink ink = inkAgainst(ours, theirs);
            // One-bit TIFF thins the edges a little; every pel stays where
            // the input has it.
            EXPECT_GE(ink.ratio, 0.8);
            EXPECT_LE(ink.ratio, 1.1);
            EXPECT_LE(ink.unmatched, 0.01);
            if (std::strstr(options, "-PDFA") != nullptr) {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(written, &status);
                EXPECT_EQ(0, status) << verdict;
            }
        }
    }
}

// A one-bit picture far wider than a page's pels, a few rows high, on a page
// turned each way: AFP output read back as PNG draws it where pdftoppm draws
// the input. The raster back end turned it by a walk about its centre whose
// reach (the square of its width) outgrew an int past 46,340 pels: turned a
// quarter it came out smeared over the page (ink 3.2, half of it unmatched),
// turned a half not at all.
TEST_F(PictureTest, WideOneBitPicturesOnTurnedPagesReadBackAsTheInputShowsThem)
{
    const int width = 60000, rows = 4;
    // Dark bands 1,500 pels long every 6,000, and the last 3,000 pels dark:
    // where the picture lies and which way it runs both show.
    std::string bits(static_cast<size_t>((width + 7) / 8) * rows, '\xFF');
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (x % 6000 < 1500 || x > width - 3000)
                bits[static_cast<size_t>(y) * ((width + 7) / 8) + x / 8] &= static_cast<char>(~(0x80 >> (x % 8)));
    for (int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE("turned " + std::to_string(rotate));
        const std::string input = path("wide" + std::to_string(rotate) + ".pdf");
        const std::string pdf = vmrPdfFile({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 432 288] /Rotate " + std::to_string(rotate) +
                " /Contents 4 0 R /Resources << /XObject << /P 5 0 R >> >> >>",
            vmrPdfStream("q 400 0 0 30 16 200 cm /P Do Q"),
            "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(rows) +
                " /ColorSpace /DeviceGray /BitsPerComponent 1 /Length " + std::to_string(bits.size()) +
                " >>\nstream\n" + bits + "\nendstream",
        });
        ASSERT_TRUE(vmrWriteFile(input, std::vector<unsigned char>(pdf.begin(), pdf.end())));
        const vmrPicture theirs = pictureOf(input, 100);
        ASSERT_FALSE(theirs.rgb.empty());
        const std::string folder = "wide" + std::to_string(rotate);
        std::string err;
        ASSERT_NE("", convertPdf(folder, "-AFP", input, &err)) << err;
        const std::string written = readAfpBack(folder, "-PNG -pr:100", &err);
        ASSERT_NE("", written) << err;
        const vmrPicture ours = pictureOf(written);
        ASSERT_EQ(theirs.width, ours.width);
        ASSERT_EQ(theirs.height, ours.height);
        const Ink ink = inkAgainst(ours, theirs);
        EXPECT_GE(ink.ratio, 0.9);
        EXPECT_LE(ink.ratio, 1.1);
        EXPECT_LE(ink.unmatched, 0.01);
    }
}

TEST_F(PictureTest, AnInputWithoutPagesIsReported)
{
    std::string err;
    EXPECT_EQ(0, runProgram("none", "-PDF " + sample("hello.afp"), &err, false));
    EXPECT_THAT(err, HasSubstr("W023: No page found in " + sample("hello.afp") + "."));
    EXPECT_THAT(err, ::testing::Not(HasSubstr("Output written to")));
    EXPECT_TRUE(filesIn("none").empty());
}

} // namespace
