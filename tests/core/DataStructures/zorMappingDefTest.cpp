// The font mapping definition: sections, checks, lookups and their file-order
// rules.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorAliasFont.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"

namespace {

// Gives each test its own directory and points the registry's ini at a mapping.def there. Tests
// that need certain output settings or a log must set them between SetUp() and load().
class zorMappingDefTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini = zorGlobalDSPool::getSingleton()->getIni();
        // The definition is looked up in the default code page path, so this decides which
        // mapping.def is read.
        ini->setDefaultCodePagePath(dir);
        ini->setMappingDefFileName("mapping.def");
    }
    zorMappingDef* load(const std::string& text)
    {
        // Binary mode keeps line ends and control bytes as given. The stream is a temporary,
        // closed at the end of the statement, so the file is complete before load() reads it.
        std::ofstream(path("mapping.def"), std::ios::binary) << text;
        def = zorGlobalDSPool::getSingleton()->getMappingDef();
        EXPECT_EQ(1, def->load());
        return def;
    }
    void openLog()
    {
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        // The level has to let warnings through, or the checks on rejected entries would find an
        // empty log.
        log->setLogLevel("ALL");
        log->open("run.log", dir);
    }
    std::string logText()
    {
        // Closing comes first so that everything written has reached the file when it is read
        // back. Nothing can be logged afterwards unless the log is opened again.
        zorGlobalDSPool::getSingleton()->getLogStream()->close();
        return vmrReadFile(path("run.log"));
    }

    zorIni* ini = nullptr;
    zorMappingDef* def = nullptr;
};

TEST_F(zorMappingDefTest, MissingFileLeavesTheDefinitionUnloadedWithoutMessage)
{
    vmrConsoleCapture console;
    zorMappingDef* d = zorGlobalDSPool::getSingleton()->getMappingDef();
    // load() answers 0 for a missing file and 1 for a file that was read; a file with a bad line
    // throws instead.
    EXPECT_EQ(0, d->load());
    EXPECT_FALSE(d->isOpen());
    // Asking for the default does not help here, as no DEFAULT entry was loaded.
    EXPECT_EQ(nullptr, d->getCodePage("DEFAULT", true));
    EXPECT_EQ("", console.text());
}

TEST_F(zorMappingDefTest, SectionsFillTheirEntries)
{
    // Must precede load(), because the output format picks the font sections that are read. With
    // this format [UNIXFONT] is passed over, so "Times" is not found below.
    ini->setOutputFormat(32); // PDF: [PDFFONT] and [FONT]
    load("; a comment [XFONT]\n"
         "[XFONT]\n"
         "X0ABC = C0H20000 , T1V10500\n"
         "\n"
         "[CHARSET]\n"
         "C0H20000=2304, 120, 0,1, 1\n"
         "[FGID]\n"
         "2304=Helvetica, Roman, Bold,1\n"
         "[PDFFONT]\n"
         "Helvetica=Arial:arial.pfb,\"Liberation Sans\":ls.pfb\n"
         "[UNIXFONT]\n"
         "Times=NotRead\n"
         "[CODEPG]\n"
         "T1V10500=500,1252\n"
         "[xfont]\n"
         "X0LOWER=C0LOWER,T1LOWER\n"
         "[CHARSET RENDERING]\n"
         "C0H2*=0,2\n"
         "[INPUT FONT ALIASES]\n"
         "Arial*=Helvetica,Sans\n"
         "[GCSGID]\n"
         "100=C0ABC ; remark\n");
    EXPECT_TRUE(def->isOpen());
    // Lookup ignores case, and the blanks around "=" and "," in the file are not part of the
    // names.
    FOCA_CODEDFONTMAP* xf = def->getCodedFont("x0abc", false);
    ASSERT_NE(nullptr, xf);
    EXPECT_STREQ("C0H20000", xf->charSetName);
    EXPECT_STREQ("T1V10500", xf->codePageName);
    FOCA_CHARACTERSET* cs = def->getCharSet("C0H20000", false);
    ASSERT_NE(nullptr, cs);
    EXPECT_STREQ("2304", cs->fgid);
    // The blank before 120 does no harm to a number, unlike the flags below, which are compared as
    // text.
    EXPECT_EQ(120, cs->height);
    EXPECT_EQ(1, cs->strikeOver); // exactly "1"
    EXPECT_EQ(0, cs->underline);  // " 1" is not
    tagFOCA_FONTGROUP* fg = def->getFontGroup("2304", false);
    ASSERT_NE(nullptr, fg);
    EXPECT_STREQ("Helvetica", fg->logicalName);
    EXPECT_STREQ("Bold", fg->weight);
    EXPECT_EQ(1, fg->italic);
    tagFOCA_FONTNAME* fn = def->getFontName("Helvetica", false);
    ASSERT_NE(nullptr, fn);
    EXPECT_STREQ("Arial", fn->fontName);
    ASSERT_NE(nullptr, fn->aliasList);
    // The first name fills fontName and is also element 0 of the alias list, so two names in the
    // value give a count of 2. The quoted name loses its quotes.
    ASSERT_EQ(2, fn->aliasList->getCount());
    EXPECT_STREQ("arial.pfb", fn->aliasList->getElementAt(0)->getPFBName());
    EXPECT_STREQ("Liberation Sans", fn->aliasList->getElementAt(1)->getName());
    EXPECT_EQ(nullptr, def->getFontName("Times", false)); // another output's section
    // Section headers are matched with their case, unlike entry names, so the lines under
    // "[xfont]" do not reach the coded font section.
    EXPECT_EQ(nullptr, def->getCodedFont("X0LOWER", false)); // header in lower case
    EXPECT_STREQ("500", def->getCodePageUsingGID("500")->fileBaseName);
    // The pattern "C0H2*" covers this name, and its first value is the process flag 0. The second
    // value, 2, is the sub mode read next, through a lower-case name.
    EXPECT_EQ(0, def->getProcessFlag("C0H20099"));
    EXPECT_EQ(2, def->getCSRendering("c0h2abcd")->subMode);
    // A null name matches no pattern and gets 1, the answer for a character set without an entry.
    EXPECT_EQ(1, def->getProcessFlag(nullptr));
    ASSERT_NE(nullptr, def->getInputFontAlias("Arial Bold", false));
    // The remark after ";" is cut off, and the blank in front of it goes too.
    EXPECT_STREQ("C0ABC", def->getCharSetNamefromGCSGID("100", nullptr));
    // The entry names no code page, so a search for one in particular, here 37, does not find it.
    EXPECT_EQ(nullptr, def->getCharSetNamefromGCSGID(100, 37));
}

TEST_F(zorMappingDefTest, LookupsKeepFileOrderRulesAndTheCallersText)
{
    load("[CODEPG]\n"
         "DEFAULT=382,1252\n"
         "T1000273=273,1252\n"
         "[XFONT]\n"
         "X?ABC=C0ABC,T1000273\n"
         "DEFAULT=C0DEF,T1DEF\n");
    EXPECT_STREQ("273", def->getCodePage("T1000273", false)->fileBaseName);
    // DEFAULT stands above T1000273 in the file, and with true the first line that fits wins: 382,
    // although an exact entry follows. Moving the DEFAULT line would change this answer.
    EXPECT_STREQ("382", def->getCodePage("T1000273", true)->fileBaseName);
    EXPECT_EQ(nullptr, def->getCodePage("DEFAULT", false));
    EXPECT_STREQ("382", def->getCodePage("T1UNKNOW", true)->fileBaseName);
    // The "?" entry answers a name of any second character but "Z".
    EXPECT_STREQ("C0ABC", def->getCodedFont("X1ABC", false)->charSetName);
    EXPECT_EQ(nullptr, def->getCodedFont("XZABC", false));
    // In [XFONT] the DEFAULT line is last, and it catches the name that the "?" entry has just
    // refused.
    EXPECT_STREQ("C0DEF", def->getCodedFont("XZABC", true)->charSetName);
    // A writable array with blanks and lower case: the lookup must trim and fold a copy of its
    // own, or the comparison after it fails.
    char name[] = "  t1000273  ";
    EXPECT_NE(nullptr, def->getCodePage(name, false));
    EXPECT_STREQ("  t1000273  ", name);
}

TEST_F(zorMappingDefTest, BadLinesThrowTheirMessagesAndLeaveItUnloaded)
{
    // A null message means that just the code is compared. Among the duplicates, a second height
    // does not make an entry different, "X?ABC" already covers X0ABC, and "T1A" equals "t1a".
    struct Case {
        const char* text;
        int code;
        const char* message;
    } cases[] = {
        {"[CHARSET]\nC0H20000=2304,120,0\nC0H20000=2304,100,0\n", 113,
         "E113: [CHARSET] Section: Duplicate value (C0H20000=2304,100,0) in \"mapping.def\""},
        {"[XFONT]\nX?ABC=C0A,T1A\nX0ABC=C0B,T1B\n", 113,
         "E113: [XFONT] Section: Duplicate value (X0ABC=C0B,T1B) in \"mapping.def\""},
        {"[CODEPG]\nT1A=1,2\nt1a=3,4\n", 113,
         "E113: [CODEPG] Section: Duplicate value (t1a=3,4) in \"mapping.def\""},
        {"[CHARSET]\nC0H20000=2304,tall,0\n", 65,
         "E065: [CHARSET] Section: Missing or Invalid Font Height\n\t\t (C0H20000=2304,tall,0) \n"
         "      in \"mapping.def\" "},
        {"[CHARSET RENDERING]\nC0*=3\n", 112,
         "E112: [CHARSET RENDERING] Section: Missing or Invalid Value\n\t\t (C0*=3) \n      in "
         "\"mapping.def\" "},
        {"[CHARSET RENDERING]\nC0*=0,4\n", 112, nullptr},
        {"[GCSGID]\n0=C0ABC\n", 121, "E121: Invalid GCSGID entry (0)"},
        {"[GCSGID]\n100=DEFAULT\n", 122,
         "E122: Invalid entry in GCSGID Section of \"mapping.def\" (DEFAULT)"},
        {"[GCSGID]\n100=\n", 122, "E122: Invalid entry in GCSGID Section of \"mapping.def\" (100=)"},
    };
    for (const Case& c : cases) {
        vmrResetRegistry();
        // After the registry reset the old ini pointer must not be used, so SetUp() runs again to
        // fetch the ini and set its path and file name.
        SetUp();
        std::ofstream(path("mapping.def"), std::ios::binary) << c.text;
        zorMappingDef* d = zorGlobalDSPool::getSingleton()->getMappingDef();
        // Capturing starts before load(), which prints its warning in addition to throwing.
        vmrConsoleCapture console;
        zorException* e = vmrThrown([&] { d->load(); });
        ASSERT_NE(nullptr, e) << c.text;
        EXPECT_EQ(c.code, e->getErrorCode()) << c.text;
        // With no message to compare, vmrMessageOf() is not called and the test has to delete the
        // exception itself.
        if (c.message)
            EXPECT_EQ(c.message, vmrMessageOf(e)) << c.text;
        else
            delete e;
        EXPECT_NE(std::string::npos,
                  console.text().find("Warning! Unable to read MappingDef file mapping.def\n"))
            << c.text;
        EXPECT_FALSE(d->isOpen());
    }
}

TEST_F(zorMappingDefTest, AfpFontLinesAreParsedOrLoggedAsInvalid)
{
    ini->setOutputFormat(1);
    ini->setCodedOutput(true);
    // The log must be open before load(), since invalid lines of [AFPFONT] are reported there
    // while the file is read and do not throw.
    openLog();
    load("[AFPFONT]\n"
         "Helvetica#12#Bold#Italic=C0H400J0,T1V10500\n"
         "Helvetica#Bold=XZH200,T1V10500\n"
         "a#b#c#d#e=C0ABC\n"
         "Times=C0A,T1A,T1B\n"
         "Courier#Italic=C0C40000,T1V10500\n"
         "=C0A\n");
    // No key is given, so the search goes by type face, weight, italic and size. The size 0
    // accepts the 12 point entry.
    tagAFP_FONTNAME* f = def->getAFPFontName(nullptr, "Helvetica", 2, true, 0);
    ASSERT_NE(nullptr, f);
    EXPECT_FLOAT_EQ(12, f->size);
    EXPECT_STREQ("C0H400J0", f->charSetName);
    tagAFP_FONTNAME* g = def->getAFPFontName("Helvetica#Bold", nullptr, 0, false, 0);
    ASSERT_NE(nullptr, g);
    // A value starting with "XZ" is a coded font and marks the entry as outline, while "C0H400J0"
    // above went into the character set name.
    EXPECT_STREQ("XZH200", g->codedFontName);
    EXPECT_TRUE(g->outline);
    EXPECT_EQ(g, def->getAFPFontName(nullptr, "Helvetica", 2, false, 30)); // outline: any size
    // The second part of a key is a size or a weight: "italic" there is no style.
    tagAFP_FONTNAME* c = def->getAFPFontName(nullptr, "Courier", 0, false, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_FALSE(c->italic);
    EXPECT_EQ(nullptr, def->getAFPFontName(nullptr, "Courier", 0, true, 0));
    std::string log = logText();
    EXPECT_NE(std::string::npos,
              log.find("[mapping.def] [AFPFONT]: Warning! Invalid entry (a#b#c#d#e=C0ABC). Reason: "
                       "Malformed key"));
    EXPECT_NE(std::string::npos, log.find("(Times=C0A,T1A,T1B). Reason: Insufficient values"));
}

TEST_F(zorMappingDefTest, SuffixesDefaultAndGcsgidCpgidWarning)
{
    vmrConsoleCapture console;
    load("[FONTSUFFIX]\nItalicSuffix=-It, -Ital\n[GCSGID]\n100,0=C0ABC\nDEFAULT=C0DEF\n"
         "200=C0A C0B\n");
    // The file sets the italic suffixes alone, so the bold list keeps its two built-in entries.
    ASSERT_EQ(2, def->getBoldSuffixList()->getCount());
    EXPECT_STREQ("b", def->getBoldSuffixList()->getElementAt(0));
    EXPECT_STREQ("-Ital", def->getItalicSuffixList()->getElementAt(1));
    // The code page 0 in the key is not usable. It draws the console warning checked at the end,
    // and the entry is then found under 255.
    EXPECT_STREQ("C0ABC", def->getCharSetNamefromGCSGID(100, 255));
    EXPECT_STREQ("C0DEF", def->getCharSetNamefromGCSGID("DEFAULT", "DEFAULT"));
    // A blank inside the value gives an empty name, not null, so callers have to tell this from an
    // entry that does not exist.
    EXPECT_STREQ("", def->getCharSetNamefromGCSGID(200, 255));
    EXPECT_NE(std::string::npos,
              console.text().find("Warning! Invalid value given for FGID, using default value\n"));
}

TEST_F(zorMappingDefTest, LongAndBinaryLinesNeitherOverrunNorSplit)
{
    std::string longValue(5000, 'A');
    // One line is too long in its key and the next in its value, so both copies have to be
    // bounded.
    std::string text = "[CODEPG]\nT1" + longValue + "=500,1252\nT1000500=" + longValue + "\n";
    // The length 8 is passed because the text holds a zero byte, at which a plain literal would
    // end. The "[junk" behind it has no closing bracket and must not disturb the section that
    // follows.
    text += std::string("\x01\xff\x00[junk", 8) + "\n[XFONT]\nX0ABC=C0ABC,T1ABC\n";
    load(text);
    // Names are cut to their fields; the tail of the long line is no line.
    EXPECT_NE(nullptr, def->getCodePage("T1AAAAAA", false));
    EXPECT_STREQ("AAAAAAAAA", def->getCodePage("T1000500", false)->fileBaseName);
    EXPECT_NE(nullptr, def->getCodedFont("X0ABC", false));
}

} // namespace
