// A script's letters, through the program as a user runs it (the installed
// settings and HTML writer, an empty folder): a text a script adds keeps
// every letter in AFP output whatever font it is set in and whether the
// script gives a character string or a byte string, read back as text and
// as PDF (pdftotext); getText gives a text's letters as characters, and the
// HTML the installed writer makes holds them in UTF-8.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

class velmoraScriptLettersTest : public vmrTempDirTest
{
protected:
    int velmora(const std::string& arguments, std::string* console)
    {
        return zpdfRunIn(dir, VMR_VELMORA_PROGRAM, arguments, console);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(vmrWriteFile(path(name), std::vector<unsigned char>(bytes.begin(), bytes.end())));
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
    // The installed settings with the input-side script switched on.
    void writeSettings()
    {
        const std::string program = VMR_VELMORA_PROGRAM;
        std::string ini = vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini");
        const size_t settings = ini.find("[Settings]\n");
        ASSERT_NE(std::string::npos, settings);
        ini.insert(settings + 11, "FileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=" + path("add.pm") + "\n");
        write("script.ini", ini);
    }
};

std::string sample(const char* name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/afp/" + name;
}

// A text the script adds to each page, in the page's own font (one the run
// does not hold, named with code page 500: the printer's resident font), in
// a font the script makes (character set C0H20000 with code page 500), or
// in the page's TrueType font that the print file carries; given as a
// Perl character string or as Windows-1252 bytes. AFP output writes it in
// the font where the font's code page holds every letter, else in a
// TrueType font it carries: read back, every letter is there.
TEST_F(velmoraScriptLettersTest, AScriptsTextKeepsEveryLetterInAfpOutput)
{
    writeSettings();
    struct Font {
        const char* name;
        const char* input; // the print file
        const char* set;   // how the script sets the font
    } fonts[] = {
        {"the page's font, not held", "fop-twopages.afp", "$t->setFont($p->getFirstText->getFont);"},
        {"a font the script makes", "fop-twopages.afp", "$t->setFont(vmr::Font->new(1, 'C0H20000', 'T1V10500'));"},
        {"the page's carried TrueType font", "fop-twopages-ttf.afp", "$t->setFont($p->getFirstText->getFont);"},
    };
    struct Text {
        const char* name;
        const char* perl;  // the expression setText is given
        const char* words; // what the page reads
        bool ownFont;      // code page 500 holds the letters: the font the script set
    } texts[] = {
        {"characters beyond code page 500", "do { use utf8; 'S1 Łódź Ωμέγα €' }", "S1 Łódź Ωμέγα €", false},
        {"characters of code page 500", "do { use utf8; 'S2 Größe café' }", "S2 Größe café", true},
        {"Windows-1252 bytes", "\"S3 caf\\xe9 \\x80uro\"", "S3 café €uro", false},
    };
    int n = 0;
    for (const Font& f : fonts)
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(f.name) + ", " + t.name);
            write("add.pm", std::string("sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; "
                                        "vmr::Font->bootstrap; 0 }\n"
                                        "sub initializeDoc { 0 } sub initializePage { $main::page = shift; 0 } "
                                        "sub velmora { 0 }\n"
                                        "sub finalizePage { my $p = $main::page; my $t = vmr::Text->new; $t->setText(") +
                                t.perl + "); $t->setXPos(240); $t->setYPos(2160); " + f.set +
                                " $p->addText($t); 0 }\nsub finalizeDoc { 0 } sub finalize { 0 }\n");
            const std::string folder = "out" + std::to_string(++n);
            ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
            std::string console;
            ASSERT_EQ(0, velmora("-if:" + path("script.ini") + " -AFP -op:" + folder + " " + sample(f.input), &console))
                << console;
            const std::vector<std::string> afp = filesOf(folder, ".afp");
            const std::vector<std::string> groups = filesOf(folder, ".rgp");
            ASSERT_EQ(1u, afp.size());
            // Set in a font of code page 500 the text needs no font of its
            // own: the resource file carries only the print file's fonts.
            if (std::string(f.input) == "fop-twopages.afp")
                EXPECT_EQ(t.ownFont ? 0u : 1u, groups.size());
            const std::string resources = groups.empty() ? "" : "-rf:" + groups[0] + " ";
            ASSERT_EQ(0, velmora("-q -ASCII -so " + resources + afp[0], &console)) << console;
            // Once on each of the two pages.
            EXPECT_EQ(2u, zpdfCount(console, t.words)) << console;
            ASSERT_EQ(0, velmora("-q -PDF -op:" + folder + " " + resources + afp[0], &console)) << console;
            const std::vector<std::string> pdfs = filesOf(folder, ".pdf");
            ASSERT_EQ(1u, pdfs.size());
            const std::string text = zpdfRun("pdftotext '" + path(pdfs[0]) + "' -");
            EXPECT_EQ(2u, zpdfCount(text, t.words)) << text;
        }
}

// getText gives a text's letters as a character string: the input's Greek
// (a print file's UTF-16 text) and a script's own, whether it gave them as
// characters or as Windows-1252 bytes; a script that writes them in UTF-8
// reads them as they are.
TEST_F(velmoraScriptLettersTest, GetTextGivesTheLettersAsCharacters)
{
    writeSettings();
    write("add.pm", "my $out;\n"
                    "sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; "
                    "open($out, '>:encoding(UTF-8)', '" + path("letters.txt") + "') or die; 0 }\n"
                    "sub initializeDoc { 0 } sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
                    "sub finalizePage { my $p = $main::page; my @w;\n"
                    "  for (my $t = $p->getFirstText; $t; $t = $p->getNextText) { push @w, $t->getText }\n"
                    "  print $out join('', @w), \"\\n\";\n"
                    "  my $t = vmr::Text->new; $t->setText(do { use utf8; 'Λόγος Łódź' }); print $out $t->getText, \"\\n\";\n"
                    "  $t->setText(\"caf\\xe9 \\x80uro\"); print $out $t->getText, \"\\n\"; 0 }\n"
                    "sub finalizeDoc { 0 } sub finalize { close $out; 0 }\n");
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    std::string console;
    ASSERT_EQ(0, velmora("-if:" + path("script.ini") + " -PDF -op:out " + sample("omega-named.afp"), &console))
        << console;
    const std::string letters = vmrReadFile(path("letters.txt"));
    EXPECT_THAT(letters, HasSubstr("Ωμέγα")) << letters;
    EXPECT_THAT(letters, HasSubstr("Łódź")) << letters;
    EXPECT_THAT(letters, HasSubstr("Λόγος Łódź\ncafé €uro\n")) << letters;
    EXPECT_THAT(letters, ::testing::Not(HasSubstr("?"))) << letters;
}

// The installed HTML writer says UTF-8 and writes it: Greek, Polish and
// Cyrillic letters of a print file and of UTF-8 line data are all there.
TEST_F(velmoraScriptLettersTest, TheHtmlWriterWritesUtf8)
{
    write("lines.txt", "1Greek \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 Polish \xc5\x81\xc3\xb3\x64\xc5\xba "
                       "Russian \xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c\n");
    struct Case {
        const char* input;
        const char* switches;
        std::vector<std::string> words;
    } cases[] = {
        {"omega", "", {"Ω", "μ", "έ", "γ", "α"}},
        {"lines", "-lpdin", {"Ωμέγα", "Łódź", "Съешь"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string folder = std::string("html-") + c.input;
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        const std::string input = std::string(c.input) == "omega" ? sample("omega-named.afp") : path("lines.txt");
        std::string console;
        ASSERT_EQ(0, velmora(std::string(c.switches) + " -html -op:" + folder + " " + input, &console)) << console;
        const std::vector<std::string> pages = filesOf(folder, ".html");
        ASSERT_EQ(1u, pages.size());
        const std::string html = vmrReadFile(path(pages[0]));
        EXPECT_THAT(html, HasSubstr("<meta charset=\"utf-8\">"));
        for (const std::string& w : c.words)
            EXPECT_THAT(html, HasSubstr(w)) << html;
        EXPECT_THAT(html, ::testing::Not(HasSubstr(">?<"))) << html;
        // The whole file is UTF-8 (iconv refuses anything else).
        EXPECT_EQ("", zpdfRun("iconv -f UTF-8 -t UTF-16 '" + path(pages[0]) + "' > /dev/null 2>&1 || echo refused"));
    }
}

} // namespace
