// User scripts in runs of the exported API: the input-side script of a
// DOC_COLD run, called at every phase, whose page values cut and drop
// pages, and the output script that writes HTML.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrType3Pdf.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

class velmoraScriptTest : public vmrApiTest
{
protected:
    // A script whose subs append their names (and what they were given) to
    // the trace file, followed by the test's own lines.
    void writeScript(const std::string& name, const std::string& body)
    {
        std::ofstream out(path(name), std::ios::binary);
        out << "sub t { open(my $f, '>>', '" << path("trace") << "') or die; print $f join(',', @_), ';'; close $f; }\n"
            << body;
    }
    std::string trace() { return vmrReadFile(path("trace")); }

    // The input-side script: every phase traced; velmora answers the value
    // the table gives for the page number (0 else).
    void writeProcedure(const std::string& answers, const std::string& extra = "")
    {
        // The top level of a script never runs: the table is made while it
        // compiles.
        writeScript("proc.pm", "our (%answer, $page);\nBEGIN { %answer = (" + answers + "); $page = 0 }\n"
                               "sub initialize { t('initialize', ref($_[0]), ref($_[1])); 0 }\n"
                               "sub initializeDoc { t('initializeDoc'); 0 }\n"
                               "sub initializePage { ++$page; t('initializePage'); 0 }\n"
                               "sub velmora { t('velmora'); return $answer{$page} // 0 }\n"
                               "sub finalizePage { t('finalizePage'); 0 }\n"
                               "sub finalizeDoc { t('finalizeDoc'); 0 }\n"
                               "sub finalize { t('finalize'); 0 }\n" +
                                   extra);
    }

    int runFile(const std::string& input)
    {
        std::string name = input;
        vmrFilenameList files = {&name[0], nullptr};
        calls().clear();
        velmora_setErrorHandler(recordError);
        return velmora_File(attributes(), &files);
    }

    // Pages of each PDF written, smallest first.
    std::vector<int> pdfPageCounts()
    {
        std::vector<int> counts;
        for (const std::string& name : filesStartingWith("fop-threepages")) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pdf") != 0)
                continue;
            EXPECT_TRUE(vmrQpdfCheck(path(name))) << name;
            std::string info = zpdfRun("pdfinfo '" + path(name) + "'");
            size_t at = info.find("Pages:");
            counts.push_back(at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6));
        }
        std::sort(counts.begin(), counts.end());
        return counts;
    }
};

const char kCold[] = "OutputFormat=PDF\nFileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=proc.pm\n";

TEST_F(velmoraScriptTest, ColdRunCallsEveryPhaseAndAppliesThePageValues)
{
    const std::string page = "initializePage;velmora;finalizePage;";
    struct Case {
        const char* answers;
        std::string trace;
        std::vector<int> pages;
    } cases[] = {
        {"", "initialize,vmr::Config,vmr::Kernel;initializeDoc;" + page + page + page + "finalizeDoc;finalize;",
         {3}},
        // The second page begins a document: the first ends before it (the
        // script has seen the page by then).
        {"2 => 2", "initialize,vmr::Config,vmr::Kernel;initializeDoc;" + page + page + "finalizeDoc;initializeDoc;" +
                       page + "finalizeDoc;finalize;",
         {1, 2}},
        // The third page is dropped.
        {"3 => 1", "", {2}},
        // A new document asked for on the first page: nothing to end yet.
        {"1 => 2", "", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        for (const std::string& name : filesStartingWith("fop-threepages"))
            unlink(path(name).c_str());
        unlink(path("trace").c_str());
        writeIni(kCold);
        writeProcedure(c.answers);
        ASSERT_EQ(0, runFile(sample("fop-threepages.afp"))) << (calls().empty() ? "" : calls()[0].message);
        if (!c.trace.empty()) {
            EXPECT_EQ(c.trace, trace());
        }
        EXPECT_EQ(c.pages, pdfPageCounts());
    }
}

TEST_F(velmoraScriptTest, ColdRunUnderAGermanLocaleWritesSoundPdf)
{
    // The interpreter takes its locale from the environment; numbers in
    // the PDF stay written with a point.
    const char* saved = getenv("LANG");
    std::string old = saved != nullptr ? saved : "";
    setenv("LANG", "de_DE.UTF-8", 1);
    writeIni(kCold);
    writeProcedure("", "use POSIX qw(setlocale LC_ALL);\nBEGIN { setlocale(LC_ALL, 'de_DE.UTF-8') }\n");
    int rc = runFile(sample("fop-threepages.afp"));
    if (saved != nullptr)
        setenv("LANG", old.c_str(), 1);
    else
        unsetenv("LANG");
    ASSERT_EQ(0, rc);
    EXPECT_EQ(std::vector<int>{3}, pdfPageCounts());
}

TEST_F(velmoraScriptTest, ScriptFailuresEndTheRunWithErrorEightyEight)
{
    struct Case {
        const char* what;
        std::string procedure; // the script's subs; empty: no script file
        const char* message;
    } cases[] = {
        {"no script file", "", "E088: Scripting Facility Error (rc=-998): Unable to parse the file /"},
        {"a die", "sub velmora { die \"broken\\n\" }\n", "E088: Scripting Facility Error (rc=-999): broken\n"},
        {"an exit", "sub velmora { exit 3 }\n", "E088: Scripting Facility Error (rc=-999): exit(3) called in velmora"},
        {"a negative answer with a text", "sub velmora { return (-5, 'bad') }\n",
         "E088: Scripting Facility Error (rc=-5): bad"},
        {"an empty answer", "sub velmora { return; }\n",
         "E088: Scripting Facility Error (rc=-1): Unable to execute velmora function"},
        {"a missing sub", "sub initialize { 0 }\n",
         "E088: Scripting Facility Error (rc=-999): Undefined subroutine &main::initializeDoc called"},
        // Last: the run after it must not find this script kept.
        {"a die at the start of the input", "sub initialize { die \"no start\\n\" }\n",
         "E088: Scripting Facility Error (rc=-999): no start\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(kCold);
        unlink(path("proc.pm").c_str());
        if (!c.procedure.empty()) {
            std::string subs = "sub initialize { 0 }\nsub initializeDoc { 0 }\nsub initializePage { 0 }\n"
                               "sub finalizePage { 0 }\nsub finalizeDoc { 0 }\nsub finalize { 0 }\n";
            // The case's own subs come last and so replace the plain ones;
            // "a missing sub" keeps only initialize.
            writeScript("proc.pm", c.what == std::string("a missing sub") ? c.procedure : subs + c.procedure);
        }
        testing::internal::CaptureStderr();
        int rc = runFile(sample("fop-threepages.afp"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(-88, rc);
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(0u, calls()[0].message.find(c.message)) << calls()[0].message;
    }
    // The process lived through the script's exit, and runs again with the
    // script compiled afresh (a failed one is not kept).
    writeIni(kCold);
    writeProcedure("");
    unlink(path("trace").c_str());
    EXPECT_EQ(0, runFile(sample("fop-threepages.afp")));
    EXPECT_EQ(0u, trace().find("initialize,vmr::Config,vmr::Kernel;initializeDoc;")) << trace();
}

TEST_F(velmoraScriptTest, HtmlIsWrittenByTheOutputScript)
{
    writeIni("OutputFormat=HTML\n");
    writeScript("html.pm", "sub initialize { t('initialize', ref($_[0]), ref($_[1])); 0 }\n"
                           "sub getPresentationOrigin { t('origin'); 1 }\n"
                           "sub initializeDoc { t('initializeDoc', ref($_[0])); 0 }\n"
                           "sub initializePage { t('initializePage', ref($_[0])); 0 }\n"
                           "sub writeText { t(ref($_[0])); 0 }\n"
                           "sub writeLine { t(ref($_[0])); 0 }\n"
                           "sub writeImage { t(ref($_[0])); 0 }\n"
                           "sub writeVector { t(ref($_[0])); 0 }\n"
                           "sub writeBarcode { t('barcode'); 0 }\n"
                           "sub finalizePage { t('finalizePage'); 0 }\n"
                           "sub finalizeDoc { t('finalizeDoc'); 0 }\n"
                           "sub finalize { t('finalize'); 0 }\n");
    ASSERT_EQ(0, runFile(sample("fop-twopages.afp"))) << (calls().empty() ? "" : calls()[0].message);
    std::string order = trace();
    // Every page: its start, one call per text run, its end. HTML pages
    // start at the top-left without asking the script for an origin.
    EXPECT_EQ("initialize,vmr::Config,vmr::Kernel;initializeDoc,vmr::Document;"
              "initializePage,vmr::Page;vmr::Text;vmr::Text;finalizePage;"
              "initializePage,vmr::Page;vmr::Text;finalizePage;finalizeDoc;finalize;",
              order);

    // A writer without a sub it is asked for fails on the first page.
    writeScript("html.pm", "sub initialize { 0 }\nsub initializeDoc { 0 }\nsub initializePage { 0 }\n");
    EXPECT_EQ(-88, runFile(sample("fop-twopages.afp")));
    ASSERT_FALSE(calls().empty());
    EXPECT_THAT(calls()[0].message, HasSubstr("(rc=-999): Undefined subroutine &main::writeText called"));
}

TEST_F(velmoraScriptTest, PageScriptsWalkAndChangeTheInputsTexts)
{
    writeIni(kCold);
    writeScript("proc.pm",
                "BEGIN { vmr::Page::bootstrap('vmr::Page'); vmr::Text::bootstrap('vmr::Text') }\n"
                "our ($n, $p) = (0, undef);\n"
                "sub initialize { 0 }\nsub initializeDoc { 0 }\n"
                "sub finalizePage { 0 }\nsub finalizeDoc { 0 }\nsub finalize { 0 }\n"
                // The page is read by the time velmora is called.
                "sub initializePage { $p = shift; 0 }\n"
                "sub velmora { ++$n; my @s;\n"
                "  $p->addAnnotation(10, 10, 100, 40, 'https://example.com/velmora', 1) if $n == 1;\n"
                "  for (my $t = $p->getFirstText; $t; $t = $p->getNextText) { push @s, $t->getText;\n"
                "    next if $n != 1;\n"
                "    $t->setText('XYZ') if $t->getText =~ /^Please bring/;\n"
                "    $t->remove if $t->getText =~ /^Date of Instruction/ }\n"
                "  t(\"page$n\", join('', @s)); 0 }\n");
    ASSERT_EQ(0, runFile(sample("fop-statement5.afp"))) << (calls().empty() ? "" : calls()[0].message);
    // The first page's runs in the order of the page.
    std::string first = trace().substr(0, trace().find("page2,"));
    EXPECT_THAT(first, HasSubstr("Statement 1 of"));
    EXPECT_THAT(first, HasSubstr("Date of Instruction: 12 March 2026"));
    std::string pdf;
    for (const std::string& name : filesStartingWith("fop-statement5"))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
            pdf = path(name);
    ASSERT_FALSE(pdf.empty());
    std::string words = zpdfRun("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_THAT(words, HasSubstr("XYZ"));
    EXPECT_EQ(std::string::npos, words.find("Please bring"));
    EXPECT_EQ(std::string::npos, words.find("Date of Instruction"));
    EXPECT_THAT(words, HasSubstr("quick brown fox"));
    // The link the script added, to its URL.
    std::string objects = zpdfRun("qpdf --qdf --object-streams=disable '" + pdf + "' -");
    EXPECT_THAT(objects, HasSubstr("/URI (https://example.com/velmora)"));
}

TEST_F(velmoraScriptTest, DefaultHtmlWriterWritesAFilePerDocument)
{
    // The writer the project ships, found as the default output script.
    std::ifstream shipped(std::string(VMR_TEST_DATA_DIR) + "/../../config/html.pm", std::ios::binary);
    ASSERT_TRUE(shipped.good());
    std::ofstream(path("html.pm"), std::ios::binary) << shipped.rdbuf();
    writeIni("OutputFormat=HTML\n");
    ASSERT_EQ(0, runFile(sample("fop-twopages.afp"))) << (calls().empty() ? "" : calls()[0].message);
    std::string html = vmrReadFile(path("fop-twopages_1.html"));
    EXPECT_THAT(html, HasSubstr("position:absolute"));
    for (const char* words : {"Structured fields, page one.", "Second line of text with some words.", "Page two."})
        EXPECT_THAT(html, HasSubstr(words));
    // One block per page.
    size_t pages = 0;
    for (size_t at = html.find("</div>"); at != std::string::npos; at = html.find("</div>", at + 1))
        ++pages;
    EXPECT_EQ(2u, pages);
    EXPECT_TRUE(vmrReadFile(path("fop-twopages_2.html")).empty());
}

TEST_F(velmoraScriptTest, ANewDocumentOnAPageWithAConstantBackTakesBoth)
{
    // A form definition whose medium map prints duplex with a constant
    // back, inline in a resource group before the statement: every page of
    // the input gets a blank back page after it.
    const vmrBytes group = vmrJoin({
        vmrField(0xA8C6),
        vmrField(0xA8CE, vmrJoin({vmrEbcdic("F1CB    "), vmrHex("0000"), vmrTriplet(0x21, vmrHex("FE 00 00 00 00 00 00 00"))})),
        vmrField(0xA8CD),
        vmrField(0xA8CC, vmrEbcdic("DUPCB   ")),
        vmrField(0xA788, vmrHex("01FF F402")),
        vmrField(0xA788, vmrHex("02FF F402 F901")),
        vmrField(0xA288, vmrHex("0001 0001 00 01  0002 0002 00 02")),
        vmrField(0xA9CC, vmrEbcdic("DUPCB   ")),
        vmrField(0xA9CD),
        vmrField(0xA9CE, vmrEbcdic("F1CB    ")),
        vmrField(0xA9C6),
    });
    const std::string input = path("fop-threepages.afp");
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(group.data()), static_cast<std::streamsize>(group.size()));
        out << vmrReadFile(sample("fop-threepages.afp"));
    }
    struct Case {
        const char* answers;
        std::vector<int> pages;
        std::vector<std::string> texts; // of each PDF, smallest first
    } const cases[] = {
        {"", {6}, {"page one|Page two|Page three"}},
        // The second front page (the script's third page) begins a
        // document: its back goes with it, each once.
        {"3 => 2", {2, 4}, {"page one", "Page two|Page three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        for (const std::string& name : filesStartingWith("fop-threepages_"))
            unlink(path(name).c_str());
        writeIni(kCold);
        writeProcedure(c.answers);
        ASSERT_EQ(0, runFile(input)) << (calls().empty() ? "" : calls()[0].message);
        EXPECT_EQ(c.pages, pdfPageCounts());
        std::vector<std::pair<int, std::string>> pdfs;
        for (const std::string& name : filesStartingWith("fop-threepages"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
                std::string info = zpdfRun("pdfinfo '" + path(name) + "'");
                size_t at = info.find("Pages:");
                pdfs.push_back({at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6),
                                zpdfRun("pdftotext -layout '" + path(name) + "' -")});
            }
        std::sort(pdfs.begin(), pdfs.end());
        ASSERT_EQ(c.texts.size(), pdfs.size());
        for (size_t i = 0; i < pdfs.size(); ++i) {
            std::string expected = c.texts[i] + "|";
            for (size_t from = 0, bar; (bar = expected.find('|', from)) != std::string::npos; from = bar + 1)
                EXPECT_EQ(1, zpdfCount(pdfs[i].second, expected.substr(from, bar - from))) << pdfs[i].second;
        }
        // Pages alternate front and blank back.
        for (const auto& pdf : pdfs) {
            std::vector<std::string> pages;
            for (size_t from = 0, end; (end = pdf.second.find('\f', from)) != std::string::npos; from = end + 1)
                pages.push_back(pdf.second.substr(from, end - from));
            ASSERT_EQ(static_cast<size_t>(pdf.first), pages.size());
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_EQ(i % 2 == 1, pages[i].find_first_not_of(" \n") == std::string::npos) << i << pdf.second;
        }
    }
}


// The form definition of a run named in the settings applies to AFP input
// from its first page, as an inline one does; an inline form definition read
// later in the input replaces it.
class velmoraFormDefTest : public velmoraScriptTest
{
protected:
    // A form map of one medium map: duplex with a constant back (every page
    // followed by a blank back) or simplex.
    static vmrBytes formMap(bool constantBack)
    {
        return vmrJoin({
            vmrField(0xA8CD),
            vmrField(0xA8CC, vmrEbcdic(constantBack ? "DUPCB   " : "SIMPLE  ")),
            constantBack ? vmrJoin({vmrField(0xA788, vmrHex("01FF F402")), vmrField(0xA788, vmrHex("02FF F402 F901")),
                                    vmrField(0xA288, vmrHex("0001 0001 00 01  0002 0002 00 02"))})
                         : vmrJoin({vmrField(0xA788, vmrHex("01FF F401")),
                                    vmrField(0xA288, vmrHex("0001 0001 00 01"))}),
            vmrField(0xA9CC, vmrEbcdic(constantBack ? "DUPCB   " : "SIMPLE  ")),
            vmrField(0xA9CD),
        });
    }
    static vmrBytes inlineGroup(bool constantBack)
    {
        return vmrJoin({
            vmrField(0xA8C6),
            vmrField(0xA8CE, vmrJoin({vmrEbcdic("F1INLINE"), vmrHex("0000"),
                                      vmrTriplet(0x21, vmrHex("FE 00 00 00 00 00 00 00"))})),
            formMap(constantBack),
            vmrField(0xA9CE, vmrEbcdic("F1INLINE")),
            vmrField(0xA9C6),
        });
    }
    static void write(const std::string& file, const vmrBytes& head, const std::string& tail = "")
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out << tail;
    }
    // The text of each page of the one PDF written; a blank page is empty.
    std::vector<std::string> pdfPages()
    {
        std::vector<std::string> pages;
        for (const std::string& name : filesStartingWith("fop-threepages"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
                std::string text = zpdfRun("pdftotext -layout '" + path(name) + "' -");
                for (size_t from = 0, end; (end = text.find('\f', from)) != std::string::npos; from = end + 1) {
                    std::string page = text.substr(from, end - from);
                    pages.push_back(page.find_first_not_of(" \n") == std::string::npos ? "" : page);
                }
            }
        return pages;
    }
};

TEST_F(velmoraFormDefTest, TheRunsFormDefinitionAppliesAsAnInlineOneDoes)
{
    struct Case {
        const char* what;
        int external; // form definition in FormdefFilename: -1 none, else constant back or not
        int inlined;  // inline in the print file's resource group, the same
        int pages;
    } const cases[] = {
        {"inline constant back", -1, 1, 6},
        {"external constant back", 1, -1, 6},
        {"external simplex", 0, -1, 3},
        {"inline simplex replaces external constant back", 1, 0, 3},
        {"inline constant back replaces external simplex", 0, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : filesStartingWith("fop-threepages"))
            unlink(path(name).c_str());
        const std::string input = path("fop-threepages.afp");
        write(input, c.inlined < 0 ? vmrBytes() : inlineGroup(c.inlined == 1),
              vmrReadFile(sample("fop-threepages.afp")));
        std::string ini = kCold;
        if (c.external >= 0) {
            write(path("F1RUN"), formMap(c.external == 1));
            ini += "FormDefPath=" + std::string(folder()) + "/\nFormdefFilename=F1RUN\n";
        }
        writeIni(ini);
        writeProcedure("");
        ASSERT_EQ(0, runFile(input)) << (calls().empty() ? "" : calls()[0].message);
        EXPECT_EQ(std::vector<int>{c.pages}, pdfPageCounts());
        const std::vector<std::string> pages = pdfPages();
        ASSERT_EQ(static_cast<size_t>(c.pages), pages.size());
        const bool backs = c.pages == 6;
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(backs && i % 2 == 1, pages[i].empty()) << i;
        EXPECT_THAT(pages[backs ? 4 : 2], HasSubstr("Page three"));
    }
}

} // namespace
