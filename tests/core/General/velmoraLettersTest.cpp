// Letters travel as themselves from their source to PDF, PDF/A, AFP and text: print
// files whose TrueType fonts are only named by a Map Data Resource (FOP's
// referenced fonts), and line data in Windows-1252, UTF-8 with and without
// its byte-order mark, EBCDIC code pages 037, 1140, 870, 875 and 1025 and
// ASCII-based code pages named by number, ligatures as characters of their
// own, and PDF input (ligature glyphs, Arabic and Hebrew). The program runs
// as a user runs it, from an empty folder with the installed settings;
// pdftotext of each PDF, and of the PDF of the AFP output read back, the
// text output and the AFP output read back as text hold every word of the
// source text, right-to-left words in reading order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vmrApiTest.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

// A source: an AFP file of tests/data/afp (type null), or line data of a
// spool file type whose records are written here in a code of iconv's.
struct Source {
    const char* name;      // the input's file name
    const char* type;      // the spool file type; null for AFP
    const char* code;      // iconv's name of the records' code; null: the bytes as given
    bool rdw;              // records after a length word, else ending with LF
    const char* mark;      // bytes before the first record (a byte-order mark)
    std::string firstLine; // the first page's record (ASA "1"); for AFP the words the pages show
    bool preflight;        // PDF/A is held against PDFBox Preflight too
    const char* reads;     // what the first record reads as, where not itself
};

// Every line-data source has the same second record (bytes X'20' to X'3F',
// which EBCDIC reads as controls) and a second page.
const char* const PRICE_LINE = "PRICE 12.50 (NET) #7 A=B; 100%";

const char* const TYPES = "\n[T037]\ndef=ASA,037,RDW\nbody=R\n[T1140]\ndef=ASA,1140,RDW\nbody=R\n"
                          "[T870]\ndef=ASA,870,RDW\nbody=R\n[T875]\ndef=ASA,875,RDW\nbody=R\n"
                          "[T1025]\ndef=ASA,1025,RDW\nbody=R\n[T1252]\ndef=ASA,1252,VAR,4096\nbody=R\n"
                          "[T850]\ndef=ASA,850,VAR,4096\nbody=R\n[T437]\ndef=ASA,437,VAR,4096\nbody=R\n"
                          "[T819]\ndef=ASA,819,VAR,4096\nbody=R\n[T1208]\ndef=ASA,1208,VAR,4096\nbody=R\n";

const Source SOURCES[] = {
    // FOP 2.8, TrueType fonts referenced: "Arial", "Times New Roman" and
    // "Courier New" named by Map Data Resource, nothing carried.
    {"fop-letters-named.afp", nullptr, nullptr, false, "",
     "Polski Łódź zażółć gęślą jaźń Greek Ωμέγα Λόγος αβγ Russian Съешь же ещё Signs € “quoted” ≤ ∑ → café Größe "
     "Serif Łódź Ωμέγα Съешь Mono Łódź Ωμέγα Съешь",
     true, nullptr},
    {"omega-named.afp", nullptr, nullptr, false, "", "Ωμέγα Łódź Съешь € Größe", false, nullptr},
    {"text-named-real.afp", nullptr, nullptr, false, "",
     "Français: élève, où, garçon, cœur, Noël, à bientôt, Œuvre Deutsch: Müller, Größe, Äpfel, Öl, Übung, Straße "
     "Čeština: příliš žluťoučký kůň úpěl ďábelské ódy Polski: Łódź, zażółć gęślą jaźń, ŚĆŹŻŃ "
     "Türkçe: İstanbul, Iğdır, şeker, çiçek, ŞĞÇÖÜ Ελληνικά: Ωμέγα, αλφάβητο, Σωκράτης, ΑΒΓΔ "
     "Русский: Съешь же ещё этих мягких булок, ЖЩЮЯ Symbols: € ™ → ≤ ∑ √ ½ “q” ‘q’ … © "
     "Serif bold: Größe Łódź Ωμέγα Съешь",
     false, nullptr},
    // Line data.
    {"e037.dat", "T037", "IBM037", true, "", "Latin: café Müller ñ [x] | ^", false, nullptr},
    {"e1140.dat", "T1140", "IBM1140", true, "", "Euro: € Größe", false, nullptr},
    {"e870.dat", "T870", "IBM870", true, "", "Polski: Łódź zażółć gęślą jaźń", true, nullptr},
    {"e875.dat", "T875", "IBM875", true, "", "Greek: Ωμέγα Λόγος αβγ", false, nullptr},
    {"e1025.dat", "T1025", "IBM1025", true, "", "Russian: Съешь же ещё", false, nullptr},
    {"a1252.txt", "T1252", "CP1252", false, "", "Windows: € “quoted” café Žal", false, nullptr},
    {"a850.txt", "T850", "CP850", false, "", "DOS: café Müller ½ ±", false, nullptr},
    {"a437.txt", "T437", "CP437", false, "", "PC: café ÄÖÜ ½ ±", false, nullptr},
    {"a819.txt", "T819", "ISO-8859-1", false, "", "Latin1: café Größe ±", false, nullptr},
    {"ascii.txt", "ASA_ASCII", "CP1252", false, "", "Plain: € “quoted” café", false, nullptr},
    {"utf8.txt", "ASA_ASCII", "UTF-8", false, "", "UTF: äöü Łódź Ωμέγα Съешь €", false, nullptr},
    {"bom.txt", "ASA_ASCII", "UTF-8", false, "\xEF\xBB\xBF", "BOM: äöü Łódź Ωμέγα Съешь", true, nullptr},
    {"u1208.txt", "T1208", "UTF-8", false, "", "Declared: Łódź Ωμέγα Съешь", false, nullptr},
    // A record longer than one transparent data sequence of AFP output
    // holds in UTF-16 (126 characters), a letter of two UTF-16 units (U+1D400)
    // where the first sequence would end.
    {"long.txt", "ASA_ASCII", "UTF-8", false, "",
     "Long: Łódź abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
     "abcdefghi abcdefghi wxy \U0001D400 end of the long record Ωμέγα",
     false, nullptr},
    // PDF input (tests/data/pdf): Arabic shaped by FOP in a CID TrueType
    // font (Identity-H) beside Latin words; judged against pdftotext of the
    // input itself, which gives the words in the same order and marks.
    {"fop-arabic.pdf", nullptr, nullptr, false, "", "", false, nullptr},
    // Dashes, hyphens and the minus sign the printer's resident code page
    // lacks, beside lines whose letters it holds: FOP's named TrueType fonts
    // (Arial, Times New Roman, Courier New), PDF input's standard fonts
    // (Helvetica, Times, Courier, not embedded, the signs by glyph name),
    // line data in UTF-8 and in Windows-1252.
    {"fop-dashes-named.afp", nullptr, nullptr, false, "",
     "Sans pages 10–12, wait—now, 5 − 3 = 2, co‐op, non‑stop, 555‒0199, ―quote "
     "Dot: a·b Serif pages 10–12, wait—now, 5 − 3 = 2, co‐op, non‑stop, ―quote "
     "Mono pages 10–12, wait—now, 5 − 3 = 2, co‐op, non‑stop, ―quote "
     "Plain Latin line: café Größe 10-12",
     false, nullptr},
    {"standard-dashes.pdf", nullptr, nullptr, false, "", "", false, nullptr},
    {"dashes.txt", "ASA_ASCII", "UTF-8", false, "",
     "Dashes: 5 − 3, 10–12, wait—now, 555‒0199, co‐op, non‑stop, ―quote", false,
     nullptr},
    {"d1252.txt", "T1252", "CP1252", false, "", "Dash: 10–12 wait—now", false, nullptr},
    // Hebrew and Arabic in reading order, a number between the words: drawn
    // as a reader sees them, read back in reading order.
    {"rtl.txt", "ASA_ASCII", "UTF-8", false, "",
     "Hebrew: \u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD Arabic: "
     "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 end",
     false, nullptr},
    // Hebrew words with the ASCII quote inside them (gershayim and geresh,
    // as keyboards type them) and numbers with their points and commas
    // between them: each word is drawn whole, in its place.
    {"gershayim.txt", "ASA_ASCII", "UTF-8", false, "",
     "Hebrew: \u05E6\u05D4\"\u05DC \u05D4\u05DE\u05D7\u05D9\u05E8 12.5 \u05E9\"\u05D7 "
     "\u05DC\u05E7\"\u05D2 \u05E1\u05D4\"\u05DB 1,250.75 \u05E9\"\u05D7 \u05E6'\u05D9\u05E4\u05E1 end",
     false, nullptr},
    // Ligatures as characters of their own: each is the font's one glyph
    // for it, and reads as its letters.
    {"ligatures.txt", "ASA_ASCII", "UTF-8", false, "", "Ligatures: \uFB01le \uFB02ow o\uFB03ce ba\uFB04e sta\uFB00 \uFB06ar",
     true, "Ligatures: file flow office baffle staff star"},
    // PDF input whose ligature glyphs (FOP's, in a CID TrueType font) the
    // text layer reads as their letters, and Hebrew with a number between
    // its words.
    {"fop-ligatures.pdf", nullptr, nullptr, false, "", "", true, nullptr},
    // Windows-1252's bytes without a character print as blanks.
    {"gaps.txt", "ASA_ASCII", nullptr, false, "", "Gaps: A\x81" "B\x8D" "C\x8F" "D\x90" "E\x9D" "F", false,
     "Gaps: A B C D E F"},
    // A code page named by number holds even where the record's bytes
    // happen to form UTF-8: X'C3A9' in Windows-1252 is two letters.
    {"bytes1252.txt", "T1252", nullptr, false, "", "Bytes: caf\xC3\xA9 \xC3\xBC" "ber", false, "Bytes: cafÃ© Ã¼ber"},
};

// pdftotext marks right-to-left words with bidirectional controls
// (U+202A to U+202E); the words are those between them.
std::string withoutBidiControls(std::string text)
{
    for (size_t at = 0; (at = text.find("\xE2\x80", at)) != std::string::npos;) {
        const unsigned char third = static_cast<unsigned char>(at + 2 < text.size() ? text[at + 2] : 0);
        if (third >= 0xAA && third <= 0xAE)
            text.replace(at, 3, " ");
        else
            at += 2;
    }
    return text;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The words of want that got lacks, each word counted as often as it comes.
std::vector<std::string> missingWords(const std::string& want, const std::string& got)
{
    std::multiset<std::string> have;
    for (const std::string& w : wordsOf(got))
        have.insert(w);
    std::vector<std::string> missing;
    for (const std::string& w : wordsOf(want)) {
        auto at = have.find(w);
        if (at == have.end())
            missing.push_back(w);
        else
            have.erase(at);
    }
    return missing;
}

class velmoraLettersTest : public vmrApiTest
{
protected:
    // The program runs with its installed settings: the folder holds no
    // settings of its own but those a test writes.
    void SetUp() override
    {
        vmrApiTest::SetUp();
        std::remove(path("velmora.ini").c_str());
    }
    // Runs the program in the test's folder; its exit status, its console
    // output in *console.
    int velmora(const std::string& arguments, std::string* console)
    {
        return zpdfRunIn(dir, VMR_VELMORA_PROGRAM, arguments, console);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(vmrWriteFile(path(name), std::vector<unsigned char>(bytes.begin(), bytes.end())));
    }
    // The files of a folder with that extension.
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
        return names;
    }
    static bool isPdf(const Source& s)
    {
        const std::string name = s.name;
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
    }
    // The words text output of a source holds: line data's records with
    // their carriage control first.
    std::string textWant(const Source& s)
    {
        const std::string first = s.reads != nullptr ? s.reads : s.firstLine;
        if (!isPdf(s))
            return s.type == nullptr ? first : "1" + first + " " + PRICE_LINE + " 1Page two";
        return withoutBidiControls(zpdfRun("pdftotext '" + path(s.name) + "' -"));
    }
    // The input of a source, written to the folder.
    void writeInput(const Source& s)
    {
        if (isPdf(s)) {
            write(s.name, vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/" + s.name));
            return;
        }
        if (s.type == nullptr) {
            write(s.name, vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + s.name));
            return;
        }
        std::string input = s.mark;
        for (const std::string& record : {"1" + s.firstLine, std::string(" ") + PRICE_LINE, std::string("1Page two")}) {
            std::string bytes = record;
            if (s.code != nullptr) {
                write("record.txt", record);
                bytes = zpdfRun(std::string("iconv -f UTF-8 -t ") + s.code + " '" + path("record.txt") + "'");
                EXPECT_FALSE(bytes.empty()) << record;
            }
            if (s.rdw) {
                const size_t n = bytes.size() + 4;
                input += std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0} + bytes;
            } else {
                input += bytes + "\n";
            }
        }
        write(s.name, input);
    }

    // FOP's two-page print file without its resource group, whose fonts are
    // only named and fall back to the printer's resident fonts; false when
    // the sample holds no document.
    bool writeNamedPrintFile(const std::string& name)
    {
        const std::string afp = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages-ttf.afp");
        size_t at = 0;
        while (at + 6 <= afp.size() && afp.compare(at + 3, 3, "\xd3\xa8\xa8") != 0)
            at += 1 + ((static_cast<unsigned char>(afp[at + 1]) << 8) | static_cast<unsigned char>(afp[at + 2]));
        if (at >= afp.size())
            return false;
        write(name, afp.substr(at));
        return true;
    }

    // What a source gives in PDF, PDF/A, AFP read back and text output: a
    // line for each fault, none when every word of the source is in each.
    std::string check(const Source& s, const std::string& ini)
    {
        std::ostringstream faults;
        const std::string first = s.reads != nullptr ? s.reads : s.firstLine;
        const std::string want = isPdf(s)             ? textWant(s)
                                 : s.type == nullptr ? first
                                                     : first + " " + PRICE_LINE + " Page two";
        std::string options = "-if:" + ini + " ";
        if (isPdf(s))
            options += "-pdfin ";
        if (wordsOf(want).empty())
            faults << s.name << ": no words to look for\n";
        if (s.type != nullptr)
            options += std::string("-sft:") + s.type + " -lpdin ";
        const std::string base = std::string(s.name).substr(0, std::string(s.name).rfind('.'));
        std::string console;
        auto fault = [&](const char* format, const std::string& what) {
            faults << s.name << " " << format << ": " << what << "\n";
        };
        for (const char* format : {"PDF", "PDFA:B", "AFP"}) {
            const std::string folder = base + "-" + std::string(format).substr(0, 4);
            mkdir(path(folder).c_str(), 0700);
            if (velmora(options + "-" + format + " -op:" + folder + " " + s.name, &console) != 0 ||
                console.find("W027") != std::string::npos) {
                fault(format, console);
                continue;
            }
            std::vector<std::string> pdfs = filesOf(folder, ".pdf");
            if (format[0] == 'A') {
                const std::vector<std::string> afp = filesOf(folder, ".afp");
                if (afp.size() != 1) {
                    fault(format, "no print file");
                    continue;
                }
                // A resource file only where there are resources; read back
                // with it, as the README says, as text and as PDF.
                std::string resources;
                for (const std::string& group : filesOf(folder, ".rgp")) {
                    struct stat st {};
                    if (stat(path(group).c_str(), &st) != 0 || st.st_size == 0)
                        fault(format, "empty resource file " + group);
                    resources += "-rf:" + group + " ";
                }
                if (velmora("-q -ASCII -so " + resources + afp[0], &console) != 0) {
                    fault(format, "read back as text: " + console);
                    continue;
                }
                // Right-to-left words are drawn as they are shown and read
                // back in reading order.
                for (const std::string& w : missingWords(want, console))
                    fault(format, "read back as text lacks \"" + w + "\" in:\n" + console);
                if (velmora("-q -PDF -op:" + folder + " " + resources + afp[0], &console) != 0) {
                    fault(format, "read back: " + console);
                    continue;
                }
                pdfs = filesOf(folder, ".pdf");
            }
            if (pdfs.size() != 1) {
                fault(format, "no PDF");
                continue;
            }
            const std::string text = withoutBidiControls(zpdfRun("pdftotext '" + path(pdfs[0]) + "' -"));
            for (const std::string& w : missingWords(want, text))
                fault(format, "lacks \"" + w + "\" in:\n" + text);
            if (s.type != nullptr &&
                zpdfRun("pdfinfo '" + path(pdfs[0]) + "'").find("Pages:           2\n") == std::string::npos)
                fault(format, "not two pages");
            if (s.preflight && format[1] == 'D' && format[3] == 'A') {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(path(pdfs[0]), &status);
                if (status != 0)
                    fault(format, verdict);
            }
        }
        // Text output, to a file and to standard output.
        for (const bool toConsole : {false, true}) {
            const std::string folder = base + "-text";
            mkdir(path(folder).c_str(), 0700);
            if (velmora(options + "-q -ASCII " + (toConsole ? "-so " : "-op:" + folder + " ") + s.name, &console) !=
                0) {
                fault("ASCII", console);
                continue;
            }
            const std::vector<std::string> files = filesOf(folder, ".txt");
            if (!toConsole && files.size() != 1) {
                fault("ASCII", "no text file");
                continue;
            }
            const std::string text = toConsole ? console : vmrReadFile(path(files[0]));
            for (const std::string& w : missingWords(textWant(s), text))
                fault(toConsole ? "ASCII -so" : "ASCII", "lacks \"" + w + "\" in:\n" + text);
        }
        return faults.str();
    }
};

} // namespace

// Each source to PDF, PDF/A, AFP and text; the AFP output read back (with
// its resource file) to PDF. Every word of the source is in pdftotext's text
// of each and in the text output (UTF-8, to a file and to standard output);
// line data keeps its two pages. The sources run side by side.
TEST_F(velmoraLettersTest, EveryLetterReachesPdfPdfaAndAfpFromEverySource)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    write("letters.ini", vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini") + TYPES);
    for (const Source& s : SOURCES)
        writeInput(s);
    const size_t n = sizeof SOURCES / sizeof SOURCES[0];
    for (size_t from = 0; from < n; from += 4) {
        std::vector<std::future<std::string>> running;
        for (size_t i = from; i < n && i < from + 4; ++i)
            running.push_back(std::async(std::launch::async, [this, i] { return check(SOURCES[i], "letters.ini"); }));
        for (auto& r : running)
            EXPECT_EQ("", r.get());
    }
}

// The C API's memory function writes text output as the program does: every
// letter of every source, in UTF-8, in the buffer it hands over.
TEST_F(velmoraLettersTest, TextOutputInMemoryKeepsEveryLetter)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    write("velmora.ini", vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini") + TYPES);
    for (const Source& s : SOURCES) {
        SCOPED_TRACE(s.name);
        writeInput(s);
        std::vector<std::pair<std::string, std::string>> pairs = {{"OutputFormat", "ASCII"}, {"QuietMode", "on"}};
        if (isPdf(s))
            pairs.push_back({"InputFormat", "PDF"});
        else if (s.type != nullptr)
            pairs.insert(pairs.end(), {{"InputFormat", "LPD"}, {"SpoolFileType", s.type}});
        std::string input = vmrReadFile(path(s.name));
        unsigned char* out = nullptr;
        long length = 0;
        EXPECT_EQ(0, velmora_Mem(attributes(pairs), reinterpret_cast<unsigned char*>(&input[0]),
                                 static_cast<long>(input.size()), &out, &length));
        const std::string text(reinterpret_cast<char*>(out), out != nullptr ? static_cast<size_t>(length) : 0);
        free(out);
        EXPECT_THAT(missingWords(textWant(s), text), ::testing::IsEmpty()) << text;
    }
}

// A print file whose named fonts all fall back to the printer's resident
// fonts (the letters are code page 500's) writes its AFP without a
// resource file: an empty one would be refused when read back (E072).
TEST_F(velmoraLettersTest, AfpOutputWithoutResourcesWritesNoResourceFile)
{
    ASSERT_TRUE(writeNamedPrintFile("named.afp"));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    std::string console;
    ASSERT_EQ(0, velmora("-AFP -op:out named.afp", &console)) << console;
    EXPECT_THAT(filesOf("out", ".rgp"), ::testing::IsEmpty());
    EXPECT_THAT(console, ::testing::Not(HasSubstr(".rgp"))) << console;
    ASSERT_EQ(0, velmora("-q -ASCII -so out/named.afp", &console)) << console;
    EXPECT_THAT(missingWords(vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.pdf.txt"), console),
                ::testing::IsEmpty())
        << console;
}

// A script's text goes the way of the input's: in the printer's resident
// font with no resource file while code page 500 holds its letters; with a
// dash or minus sign it lacks, in UTF-16 in a TrueType font carried in the
// resource file, whether the script gives characters or Windows-1252 bytes,
// in the page's font or in none. Read back as text and as PDF, every word
// is there as the script gave it.
TEST_F(velmoraLettersTest, ScriptTextsKeepTheirLettersInAfpOutput)
{
    ASSERT_TRUE(writeNamedPrintFile("named.afp"));
    const std::string program = VMR_VELMORA_PROGRAM;
    std::string ini = vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini");
    const size_t settings = ini.find("[Settings]\n");
    ASSERT_NE(std::string::npos, settings);
    ini.insert(settings + 11, "FileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=" + path("add.pm") + "\n");
    write("script.ini", ini);
    struct Case {
        const char* name;
        const char* perl;  // the expression setText is given
        bool pageFont;     // in the font of the page's first text, else in none
        const char* words; // what the page reads
        bool carried;      // a TrueType font travels in the resource file
    } cases[] = {
        {"characters", "do { use utf8; 'Minus 5 − 3, 10–12, wait—now, co‐op, non‑stop' }", true,
         "Minus 5 − 3, 10–12, wait—now, co‐op, non‑stop", true},
        {"characters, no font", "do { use utf8; 'Minus 5 − 3, 10–12, wait—now' }", false, "Minus 5 − 3, 10–12, wait—now",
         true},
        {"Windows-1252 bytes", "\"Range 10\\x9612 wait\\x97now\"", true, "Range 10–12 wait—now", true},
        {"Latin-1 characters", "do { use utf8; 'Plain café 10-12 a·b' }", true, "Plain café 10-12 a·b", false},
        {"ligature characters", "do { use utf8; 'Ligature \uFB01le o\uFB03ce' }", true, "Ligature file office", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("add.pm", std::string("sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; vmr::Font->bootstrap; 0 }\n"
                                    "sub initializeDoc { 0 } sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
                                    "sub finalizePage { my $p = $main::page; my $t = vmr::Text->new; $t->setText(") +
                            c.perl + "); $t->setXPos(240); $t->setYPos(2160); " +
                            (c.pageFont ? "$t->setFont($p->getFirstText->getFont); " : "") +
                            "$p->addText($t); 0 }\nsub finalizeDoc { 0 } sub finalize { 0 }\n");
        const std::string folder = "out" + std::to_string(++n);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora("-if:script.ini -AFP -op:" + folder + " named.afp", &console)) << console;
        const std::vector<std::string> afp = filesOf(folder, ".afp");
        const std::vector<std::string> groups = filesOf(folder, ".rgp");
        ASSERT_EQ(1u, afp.size());
        EXPECT_EQ(c.carried ? 1u : 0u, groups.size());
        const std::string resources = groups.empty() ? "" : "-rf:" + groups[0] + " ";
        if (c.carried && !groups.empty())
            EXPECT_NE(std::string::npos, vmrReadFile(path(groups[0])).find("\xd3\xa8\x92")) << "no font container";
        ASSERT_EQ(0, velmora("-q -ASCII -so " + resources + afp[0], &console)) << console;
        EXPECT_THAT(missingWords(c.words, console), ::testing::IsEmpty()) << console;
        ASSERT_EQ(0, velmora("-q -PDF -op:" + folder + " " + resources + afp[0], &console)) << console;
        const std::vector<std::string> pdfs = filesOf(folder, ".pdf");
        ASSERT_EQ(1u, pdfs.size());
        const std::string text = zpdfRun("pdftotext '" + path(pdfs[0]) + "' -");
        EXPECT_THAT(missingWords(c.words, text), ::testing::IsEmpty()) << text;
    }
}

// A letter no installed font has (CJK here, with no such font on the
// system) is never dropped quietly: PDF shows the font's empty box with
// W036 and keeps the letter for extraction, PDF/A and AFP output end with
// E020 and leave no file.
TEST_F(velmoraLettersTest, ALetterNoFontHasEndsWithANumberedMessage)
{
    if (!zpdfRun("fc-list ':charset=6f22' family").empty())
        GTEST_SKIP() << "the system has a font with U+6F22";
    write("cjk.txt", "1A \xE6\xBC\xA2 B\n");
    struct Case {
        const char* format;
        int status;
        const char* message;
        const char* extension; // of the file the run leaves
    } cases[] = {{"PDF", 0, "W036", ".pdf"}, {"PDFA:B", 20, "E020", nullptr}, {"AFP", 20, "E020", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string folder = std::string("out-") + std::string(c.format).substr(0, 4);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        std::string console;
        EXPECT_EQ(c.status, velmora("-lpdin -" + std::string(c.format) + " -op:" + folder + " cjk.txt", &console))
            << console;
        EXPECT_THAT(console, HasSubstr(c.message)) << console;
        for (const char* extension : {".pdf", ".afp", ".rgp"})
            EXPECT_EQ(c.extension != nullptr && std::string(extension) == c.extension ? 1u : 0u,
                      filesOf(folder, extension).size())
                << extension;
    }
}
