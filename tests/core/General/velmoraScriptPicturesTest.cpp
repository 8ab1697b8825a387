// Pictures a script adds to its pages, through the program as a user runs
// it (the installed settings, an empty folder): each picture is the file
// the script named (two folders holding one file name, four files of one
// name and four kinds on one page), at the place and size the script gave
// in the page's units, on AFP input and on line data alike. Every row is
// judged by the ink of each picture's colour in PDF (pdftoppm), in PNG and
// in the AFP output read back as PDF (pdftoppm), against the box the
// script asked for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

// The colours the pictures are painted in (a black and a white pel in two
// corners give each file a few colours, as a real picture has).
struct Colour {
    const char* name;
    unsigned char r, g, b;
};
const Colour RED = {"red", 255, 0, 0};
const Colour BLUE = {"blue", 0, 0, 255};
const Colour GREEN = {"green", 0, 160, 0};
const Colour YELLOW = {"yellow", 255, 200, 0};

// An ink box in inches; empty when no pel has the colour.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    if (b.empty)
        return out << "(none)";
    return out << "(" << b.left << ", " << b.top << ") - (" << b.right << ", " << b.bottom << ")";
}

// JPEG moves a colour a little; these ranges hold it and no other.
bool isColour(const unsigned char* p, const Colour& c)
{
    auto near = [](int have, int want) { return std::abs(have - want) <= 50; };
    return near(p[0], c.r) && near(p[1], c.g) && near(p[2], c.b);
}

Box inkBox(const vmrPicture& page, const Colour& c, double dpi)
{
    Box box;
    long x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            if (isColour(&page.rgb[(static_cast<size_t>(y) * page.width + x) * 3], c)) {
                if (x0 < 0 || x < x0)
                    x0 = x;
                if (x1 < 0 || static_cast<long>(x) > x1)
                    x1 = x;
                if (y0 < 0)
                    y0 = y;
                y1 = y;
            }
    if (x0 < 0)
        return box;
    box.empty = false;
    box.left = x0 / dpi;
    box.top = y0 / dpi;
    box.right = (x1 + 1) / dpi;
    box.bottom = (y1 + 1) / dpi;
    return box;
}

// Within two pels at 72 dpi (the coarsest rendering judged).
bool sameBox(const Box& a, const Box& b)
{
    const double pel = 2.0 / 72;
    return !a.empty && !b.empty && std::fabs(a.left - b.left) <= pel && std::fabs(a.top - b.top) <= pel &&
           std::fabs(a.right - b.right) <= pel && std::fabs(a.bottom - b.bottom) <= pel;
}

// One picture a script adds: the file (made in the test from the colour
// and the kind), the page it goes on, and the box it must fill in inches.
struct Picture {
    const char* file;
    const Colour* colour;
    int page;
    Box want;
};

class velmoraScriptPicturesTest : public vmrTempDirTest
{
protected:
    int velmora(const std::string& arguments, std::string* console)
    {
        return zpdfRunIn(dir, VMR_VELMORA_PROGRAM, arguments, console);
    }
    std::vector<std::string> filesOf(const std::string& folder, const std::string& extension)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(path(folder).c_str())) {
            while (struct dirent* entry = readdir(d)) {
                const std::string name = entry->d_name;
                if (name.size() > extension.size() &&
                    name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                    names.push_back(folder + "/" + name);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A 20 x 10 picture of the colour, of the kind its extension names; a
    // PNG of few colours is a palette PNG, as netpbm writes it.
    void makePicture(const std::string& file, const Colour& c)
    {
        std::string ppm = "P6\n20 10\n255\n";
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const unsigned char v = x == 0 && y == 0 ? 0 : 255;
                const bool corner = (x == 0 && y == 0) || (x == 19 && y == 9);
                ppm += corner ? std::string(3, static_cast<char>(v))
                              : std::string{static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
            }
        const std::string source = path(file + ".ppm");
        ASSERT_TRUE(vmrWriteFile(source, std::vector<unsigned char>(ppm.begin(), ppm.end())));
        const std::string ext = file.substr(file.rfind('.') + 1);
        const std::string tool = ext == "png" ? "pnmtopng" : ext == "gif" ? "ppmtogif" : ext == "bmp" ? "ppmtobmp -bpp 24"
                                                                                                      : "pnmtojpeg -quality 100";
        ASSERT_EQ(0, std::system((tool + " '" + source + "' > '" + path(file) + "' 2>/dev/null").c_str())) << file;
    }
    // The installed settings with the script's run switched on.
    void writeSettings(const std::string& unitBase)
    {
        const std::string program = VMR_VELMORA_PROGRAM;
        std::string ini = vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini");
        const size_t settings = ini.find("[Settings]\n");
        ASSERT_NE(std::string::npos, settings);
        ini.insert(settings + 11, "FileCreationMode=DOC_COLD\nAutoSplit=off\nColor=on\nScriptUnitBase=" + unitBase +
                                      "\nScriptProcedure=" + path("add.pm") + "\n");
        ASSERT_TRUE(vmrWriteFile(path("script.ini"), std::vector<unsigned char>(ini.begin(), ini.end())));
    }
    // The script adds each page's pictures with the arguments given
    // (the file's path, x, y, width, height, rotation).
    void writeScript(const std::vector<std::pair<int, std::string>>& adds)
    {
        std::string script = "my $n = 0;\nsub initialize { vmr::Page->bootstrap; 0 }\n"
                             "sub initializeDoc { 0 } sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
                             "sub finalizePage { my $p = $main::page; $n++;\n";
        for (const auto& add : adds)
            script += "  $p->addImage(" + add.second + ") if $n == " + std::to_string(add.first) + ";\n";
        script += "  0 }\nsub finalizeDoc { 0 } sub finalize { 0 }\n";
        ASSERT_TRUE(vmrWriteFile(path("add.pm"), std::vector<unsigned char>(script.begin(), script.end())));
    }
    // Runs the input through PDF, PNG and AFP (read back as PDF) and
    // returns what differs from the pictures' boxes, one line each; the
    // console of the runs in *console.
    std::string judge(const std::string& input, const std::string& inputSwitch, const std::vector<Picture>& pictures,
                      std::string* console)
    {
        std::string faults;
        struct Output {
            const char* format;
            const char* folder;
        } outputs[] = {{"PDF", "pdf"}, {"PNG", "png"}, {"AFP", "afp"}};
        console->clear();
        for (const Output& o : outputs) {
            mkdir(path(o.folder).c_str(), 0700);
            std::string said;
            const int rc = velmora("-if:" + path("script.ini") + " " + inputSwitch + " -" + o.format + " -op:" +
                                       o.folder + " " + input,
                                   &said);
            *console += said;
            if (rc != 0)
                return std::string(o.format) + " exit " + std::to_string(rc) + ": " + said;
        }
        // Each output's pages, as pictures with their resolution.
        std::vector<std::pair<std::string, std::vector<std::pair<vmrPicture, double>>>> pages;
        auto pdfPages = [this](const std::string& pdf) {
            std::vector<std::pair<vmrPicture, double>> out;
            for (int p = 1; p <= 2; ++p)
                out.push_back({vmrReadNetpbm(zpdfRun("pdftoppm -r 72 -f " + std::to_string(p) + " -l " +
                                                     std::to_string(p) + " '" + path(pdf) + "'")),
                               72.0});
            return out;
        };
        const std::vector<std::string> pdf = filesOf("pdf", ".pdf");
        if (pdf.size() != 1)
            return "PDF output: " + std::to_string(pdf.size()) + " files";
        pages.push_back({"PDF", pdfPages(pdf[0])});
        std::vector<std::pair<vmrPicture, double>> png;
        for (const std::string& file : filesOf("png", ".png"))
            png.push_back({vmrReadNetpbm(zpdfRun("pngtopnm '" + path(file) + "'")), 240.0});
        pages.push_back({"PNG", png});
        const std::vector<std::string> afp = filesOf("afp", ".afp");
        const std::vector<std::string> groups = filesOf("afp", ".rgp");
        if (afp.size() != 1)
            return "AFP output: " + std::to_string(afp.size()) + " files";
        mkdir(path("back").c_str(), 0700);
        std::string said;
        if (velmora("-q -PDF -op:back " + (groups.empty() ? std::string() : "-rf:" + groups[0] + " ") + afp[0], &said) != 0)
            return "AFP read back: " + said;
        const std::vector<std::string> back = filesOf("back", ".pdf");
        if (back.size() != 1)
            return "AFP read back: no PDF";
        pages.push_back({"AFP", pdfPages(back[0])});
        for (const auto& output : pages)
            for (const Picture& picture : pictures) {
                if (static_cast<size_t>(picture.page) > output.second.size()) {
                    faults += std::string(output.first) + ": no page " + std::to_string(picture.page) + "\n";
                    continue;
                }
                const auto& page = output.second[static_cast<size_t>(picture.page - 1)];
                const Box have = inkBox(page.first, *picture.colour, page.second);
                if (!sameBox(have, picture.want)) {
                    std::ostringstream line;
                    line << output.first << " page " << picture.page << " " << picture.file << " ("
                         << picture.colour->name << "): " << have << ", want " << picture.want << "\n";
                    faults += line.str();
                }
            }
        return faults;
    }
};

Box inches(double left, double top, double width, double height)
{
    Box b;
    b.left = left, b.top = top, b.right = left + width, b.bottom = top + height, b.empty = false;
    return b;
}

// Every picture prints as the file the script named, however many share
// its name: a/logo.png (red) on page 1 and b/logo.png (blue) on page 2;
// four files named logo of four kinds on one page, each in its own colour.
// A picture of another page's colour, or of another file's, fails the row.
TEST_F(velmoraScriptPicturesTest, EachPictureIsTheFileTheScriptNamed)
{
    ASSERT_EQ(0, mkdir(path("a").c_str(), 0700));
    ASSERT_EQ(0, mkdir(path("b").c_str(), 0700));
    const std::vector<std::pair<const char*, const Colour*>> files = {
        {"a/logo.png", &RED}, {"b/logo.png", &BLUE}, {"logo.png", &GREEN},
        {"logo.bmp", &YELLOW}, {"logo.jpg", &BLUE}, {"logo.gif", &RED}};
    for (const auto& f : files)
        makePicture(f.first, *f.second);
    writeSettings("inch");
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp";
    struct Row {
        const char* name;
        std::vector<std::pair<int, std::string>> adds;
        std::vector<Picture> pictures;
    } rows[] = {
        {"two folders, one name",
         {{1, "'" + path("a/logo.png") + "', 1, 1, 2, 1, 0"}, {2, "'" + path("b/logo.png") + "', 1, 1, 2, 1, 0"}},
         {{"a/logo.png", &RED, 1, inches(1, 1, 2, 1)}, {"b/logo.png", &BLUE, 2, inches(1, 1, 2, 1)}}},
        {"four kinds, one name",
         {{1, "'" + path("logo.png") + "', 1, 0.5, 1, 0.5, 0"},
          {1, "'" + path("logo.bmp") + "', 2.5, 0.5, 1, 0.5, 0"},
          {1, "'" + path("logo.jpg") + "', 4, 0.5, 1, 0.5, 0"},
          {1, "'" + path("logo.gif") + "', 5.5, 0.5, 1, 0.5, 0"}},
         {{"logo.png", &GREEN, 1, inches(1, 0.5, 1, 0.5)},
          {"logo.bmp", &YELLOW, 1, inches(2.5, 0.5, 1, 0.5)},
          {"logo.jpg", &BLUE, 1, inches(4, 0.5, 1, 0.5)},
          {"logo.gif", &RED, 1, inches(5.5, 0.5, 1, 0.5)}}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeScript(row.adds);
        for (const char* folder : {"pdf", "png", "afp", "back"})
            vmrRemoveTree(path(folder));
        std::string console;
        EXPECT_EQ("", judge(input, "", row.pictures, &console)) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("W053"))) << console;
    }
}

// A script's places and sizes are the page's units: in inches one picture
// sits alike on AFP input (240 units an inch) and on line data (72); in
// pixels on line data it is 72 an inch in every output, AFP output too,
// and a picture that reaches beyond its page says so with W053.
TEST_F(velmoraScriptPicturesTest, PlacesAndSizesAreThePagesUnitsOnEveryInput)
{
    makePicture("logo.png", RED);
    makePicture("logo.gif", BLUE);
    ASSERT_TRUE(vmrWriteFile(path("lines.txt"), std::vector<unsigned char>{'1', 'L', 'i', 'n', 'e', 's', '\n', '1',
                                                                           'T', 'w', 'o', '\n'}));
    const std::string afpInput = std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp";
    struct Row {
        const char* name;
        const char* unitBase;
        std::string input, inputSwitch;
        std::vector<std::pair<int, std::string>> adds;
        std::vector<Picture> pictures;
        bool outside; // W053 expected
    } rows[] = {
        {"inches, AFP input", "inch", afpInput, "",
         {{1, "'" + path("logo.png") + "', 1.5, 2, 2, 1, 0"}, {2, "'" + path("logo.gif") + "', 3, 4, 1, 0.5, 0"}},
         {{"logo.png", &RED, 1, inches(1.5, 2, 2, 1)}, {"logo.gif", &BLUE, 2, inches(3, 4, 1, 0.5)}}, false},
        {"inches, line data", "inch", path("lines.txt"), "-lpdin",
         {{1, "'" + path("logo.png") + "', 1.5, 2, 2, 1, 0"}, {2, "'" + path("logo.gif") + "', 3, 4, 1, 0.5, 0"}},
         {{"logo.png", &RED, 1, inches(1.5, 2, 2, 1)}, {"logo.gif", &BLUE, 2, inches(3, 4, 1, 0.5)}}, false},
        {"pixels, line data", "pixel", path("lines.txt"), "-lpdin",
         {{1, "'" + path("logo.png") + "', 108, 144, 144, 72, 0"}, {2, "'" + path("logo.gif") + "', 216, 288, 72, 36, 0"}},
         {{"logo.png", &RED, 1, inches(1.5, 2, 2, 1)}, {"logo.gif", &BLUE, 2, inches(3, 4, 1, 0.5)}}, false},
        // 7 in from the left edge, 2 in wide: an inch beyond an A4 page.
        {"pixels, line data, beyond the page", "pixel", path("lines.txt"), "-lpdin",
         {{1, "'" + path("logo.png") + "', 504, 144, 144, 72, 0"}},
         {{"logo.png", &RED, 1, inches(7, 2, 1.2639, 1)}}, true},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings(row.unitBase);
        writeScript(row.adds);
        for (const char* folder : {"pdf", "png", "afp", "back"})
            vmrRemoveTree(path(folder));
        std::string console;
        EXPECT_EQ("", judge(row.input, row.inputSwitch, row.pictures, &console)) << console;
        if (row.outside)
            EXPECT_THAT(console, HasSubstr("W053: Picture " + path("logo.png") +
                                           " that the script places at 7.00, 2.00 in (2.00 x 1.00 in)"));
        else
            EXPECT_THAT(console, ::testing::Not(HasSubstr("W053"))) << console;
    }
}

} // namespace
