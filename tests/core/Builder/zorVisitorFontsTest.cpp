// Font and text services of the visitor base: used-characters records, the
// external font file search, and the log lines of empty and hidden texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vmrFontFiles.h"
#include "vmrPageVisitor.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorMappedRes.h"
#include "zorAliasFont.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorTextObject.h"
#include "zorToviFontMetric.h"
#include "zorType1PFMRepresentation.h"
#include "zorCoordinateSystem.h"

namespace {

// Makes the test's temporary directory the external font folder, so a font is found there only if
// the test has written it. The searches put their results into metric, font and type, which
// successive calls within a test share.
class zorVisitorFontsTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        // The base goes first because dir is used on the next line.
        vmrTempDirTest::SetUp();
        zorGlobalDSPool::getSingleton()->getIni()->setExtFontDir((std::string(dir) + "/").c_str());
        metric[0] = font[0] = 0;
    }
    // Opens the log once and closes it again just to measure what the file holds by then; start is
    // that length. Logging proper begins with the second open. A second openLog within a test
    // therefore also skips the lines logged before it.
    void openLog(const char* level)
    {
        log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel(level);
        log->open("font.log", dir);
        log->close();
        start = vmrReadFile(path("font.log")).size();
        log->open("font.log", dir);
    }
    std::string written()
    {
        // The log is closed before the file is read, so that buffered text has reached it. Text to
        // be read back after this needs another openLog.
        log->close();
        return vmrReadFile(path("font.log")).substr(start);
    }
    // The search in the font folder and the mapping definition's names,
    // before the system's fonts are asked.
    int search(zorAFPFont* f, const char* name, zorLinkedList<zorAliasFont>* aliases, bool wantMetrics,
               bool wantData, bool aliasesOnly = false)
    {
        // The two fixed false arguments ask for the plain face. The result is 1 when what was
        // wanted is found and -1 when it is not.
        return zorVisitor::findFontFileInPlaces(f, name, false, false, aliases, metric, font, wantMetrics, wantData,
                                                &type, aliasesOnly);
    }
    zorLogStream* log = nullptr;
    size_t start = 0;
    char metric[zorVisitor::FONT_FILE_NAME_SIZE];
    char font[zorVisitor::FONT_FILE_NAME_SIZE];
    // Starts as a kind that no test here expects from a search, so ZOR_FONT_TRUETYPE afterwards
    // shows that the search has set it.
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
    vmrPageVisitor v;
};

// A name too long for the field is cut by snprintf and still ends with a null. The callers pass
// the record to addCodePageUsedChar and do not delete it, but may keep the pointer to change its
// fields later.
tagCODEPAGE_USEDCHAR* usedChars(const char* codePage)
{
    auto* record = new tagCODEPAGE_USEDCHAR();
    std::snprintf(record->codePageName, sizeof record->codePageName, "%s", codePage);
    return record;
}

TEST_F(zorVisitorFontsTest, TextWithoutItsCharacterSetCountsUnderAllCodePages)
{
    zorAFPFont afp("C0MISSING", "T1V10500");
    // With the character set not found, the lookup goes by the name ALLCDEPG and not by the font's
    // own T1V10500, as the error text below shows.
    afp.setCharSetFound(false);
    zorTextObject text;
    // The last argument decides what a missing record means: with false the result is null, with
    // true error 95 is thrown.
    EXPECT_EQ(nullptr, v.getCodePageUsedCharObj(&text, &afp, false));
    zorException* e = vmrThrown([&] { v.getCodePageUsedCharObj(&text, &afp, true); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(95, e->getErrorCode());
    EXPECT_NE(std::string::npos,
              vmrMessageOf(e).find("E095: Used code point information is missing. CharacterSet: C0MISSING CodePage: ALLCDEPG"));

    tagCODEPAGE_USEDCHAR* record = usedChars("ALLCDEPG");
    afp.addCodePageUsedChar(record);
    EXPECT_EQ(record, v.getCodePageUsedCharObj(&text, &afp, true));
    // A missing text gives null and no error, even with true and with the record now in place.
    EXPECT_EQ(nullptr, v.getCodePageUsedCharObj(nullptr, &afp, true));
}

TEST_F(zorVisitorFontsTest, EmptyAndHiddenTexts)
{
    openLog("FONT");
    zorTextObject text;
    text.setAbsolutePos(1.5f, 2);
    EXPECT_TRUE(v.isTextNULL(nullptr, "x", 1));
    EXPECT_TRUE(v.isTextNULL(&text, nullptr, 3));
    EXPECT_TRUE(v.isTextNULL(&text, "", 0));
    EXPECT_FALSE(v.isTextNULL(&text, "ab", 2));
    EXPECT_FALSE(v.isTextSuppresed(&text));
    text.setText(reinterpret_cast<const unsigned char*>("Hi"));
    text.setTextLen(2);
    text.setSuppress(true);
    EXPECT_TRUE(v.isTextSuppresed(&text));
    // The suppress mark is still set at this point, yet the log says Removed: when both marks are
    // set, removal names the reason.
    text.setRemove(true);
    EXPECT_TRUE(v.isTextSuppresed(&text));
    // Three calls leave no line: the one without a text object, the one with "ab", and the first
    // question about suppression. The other four write one entry each, in the order of the calls.
    EXPECT_EQ("\n\n  @(1.50,2.00)>< (Text is null)\n"
              "\n\n  @(1.50,2.00)>< (Text is empty)\n"
              "\n  @(1.50,2.00)>Hi< (Suppressed)"
              "\n  @(1.50,2.00)>Hi< (Removed)",
              written());
}

TEST_F(zorVisitorFontsTest, TypefaceAliasesAndKinds)
{
    // The two files differ in the case of their first letter and extension, and both are found
    // under "Typeface". The search ignores case and returns the names as they stand on disk.
    ASSERT_TRUE(vmrWriteFile(path("Typeface.PFB"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("typeface.pfm"), vmrPfmBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Alias.ttf"), vmrTrueTypeBytes()));
    EXPECT_EQ(1, search(nullptr, "Typeface", nullptr, true, true));
    EXPECT_EQ(path("typeface.pfm"), metric);
    EXPECT_EQ(path("Typeface.PFB"), font);

    zorLinkedList<zorAliasFont> aliases(true);
    // No file is called Nothing, so a hit on Alias shows that the search goes on after an alias
    // that leads nowhere.
    aliases.add(new zorAliasFont("Nothing", nullptr));
    aliases.add(new zorAliasFont("Alias", nullptr));
    EXPECT_EQ(1, search(nullptr, "Missing", &aliases, true, true));
    EXPECT_EQ(path("Alias.ttf"), font);
    EXPECT_EQ(ZOR_FONT_TRUETYPE, type);
    // Only the aliases: the typeface itself is not looked for.
    aliases.removeAll();
    // Typeface was found in this folder above, so -1 comes from the last argument alone. An empty
    // list and no list at all give the same answer.
    EXPECT_EQ(-1, search(nullptr, "Typeface", &aliases, true, true, true));
    EXPECT_EQ(-1, search(nullptr, "Typeface", nullptr, true, true, true));
    // A font's own typeface name wins over the name given.
    zorAFPFont afp;
    afp.setAfpFontName("Alias");
    EXPECT_EQ(1, search(&afp, "Typeface", nullptr, true, true));
    EXPECT_EQ(path("Alias.ttf"), font);
    // Metrics are wanted but there is no buffer to receive their name, so the result is -1
    // although the font was found before.
    EXPECT_EQ(-1, zorVisitor::findExternalFontFile(nullptr, "Typeface", false, false, nullptr, nullptr, font, true,
                                                   true, &type, false));
}

TEST_F(zorVisitorFontsTest, NamesFromTheInputStayInTheFontFolder)
{
    // The file has to exist for the refusals to mean something: "*", "Fa?e" and "[F]ace" would
    // match it as patterns, and "./Face" would reach it as a path.
    ASSERT_TRUE(vmrWriteFile(path("Face.ttf"), vmrTrueTypeBytes()));
    for (const char* name : {"*", "Fa?e", "[F]ace", "../Face", "./Face"}) {
        EXPECT_EQ(-1, search(nullptr, name, nullptr, true, true)) << name;
        // The whole search ends among the system's fonts, never at a file
        // the name points to.
        EXPECT_EQ(1, zorVisitor::findExternalFontFile(nullptr, name, false, false, nullptr, metric, font, true, true,
                                                      &type, false))
            << name;
        // The font reported must come from outside the temporary directory, which rules out
        // Face.ttf having been picked in the end.
        EXPECT_EQ(std::string::npos, std::string(font).find(dir)) << name << ": " << font;
        EXPECT_EQ(ZOR_FONT_TRUETYPE, type);
    }
}

// Bold and italic faces are looked for under their suffixes, else among the
// system's fonts in that face; the plain face of the folder draws them only
// when neither has the face.
TEST_F(zorVisitorFontsTest, StyledFacesAreNeverServedByThePlainFileWhileTheSystemHasThem)
{
    ASSERT_TRUE(vmrWriteFile(path("Helvetica.ttf"), vmrTrueTypeBytes()));
    // Both buffers are emptied before each search, so a name left from the search before cannot
    // pass for a result. Only the part after the last slash is returned, which keeps the
    // comparison free of the folder the font came from.
    auto find = [&](const char* name, bool bold, bool italic) {
        metric[0] = font[0] = '\0';
        EXPECT_EQ(1, zorVisitor::findExternalFontFile(nullptr, name, bold, italic, nullptr, metric, font, true, true,
                                                      &type, false))
            << name;
        const char* slash = std::strrchr(font, '/');
        return std::string(slash != nullptr ? slash + 1 : font);
    };
    EXPECT_EQ("Helvetica.ttf", find("Helvetica", false, false));
    // Only the plain file lies in the folder here, so the bold face comes from the system's fonts.
    // The machine that runs the test needs Liberation Sans installed.
    EXPECT_EQ("LiberationSans-Bold.ttf", find("Helvetica", true, false));
    EXPECT_EQ("LiberationSans-BoldItalic.ttf", find("Helvetica", true, true));
    // The same request as before now has another answer: once the folder holds the bold face, it
    // goes before the system.
    ASSERT_TRUE(vmrWriteFile(path("Helvetica-Bold.ttf"), vmrTrueTypeBytes()));
    EXPECT_EQ("Helvetica-Bold.ttf", find("Helvetica", true, false));
}

TEST_F(zorVisitorFontsTest, SearchLogPrefixNamesTheCharacterSetWhenKnown)
{
    openLog("ALL");
    char m[zorVisitor::FONT_FILE_NAME_SIZE], f[zorVisitor::FONT_FILE_NAME_SIZE];
    std::string folder = std::string(dir) + "/";
    // This form of the call takes the folder and the log as arguments and ends at that folder. A
    // name without a file gives -1 here, while the form used in the tests above goes on to the
    // system's fonts.
    EXPECT_EQ(-1, zorVisitor::findExternalFontFile(folder.c_str(), "None", static_cast<const char*>(nullptr), m, f,
                                                   true, true, &type, nullptr, log));
    EXPECT_EQ(-1, zorVisitor::findExternalFontFile(folder.c_str(), "None", static_cast<const char*>(nullptr), m, f,
                                                   true, true, &type, "C0X", log));
    // The two entries differ only in their prefix: the character set is named when one is passed,
    // and left out when the argument is null.
    EXPECT_EQ("\n==>TF=None Warning! No File found matching \"None.*\" in dir \"" + folder + "\"." +
                  "\n==>CS=C0X TF=None Warning! No File found matching \"None.*\" in dir \"" + folder + "\".",
              written());
}

TEST_F(zorVisitorFontsTest, NOPSearchTakesTheMetricsByNameAndTheProgramByAlias)
{
    // With this setting on, metrics and program may come from files of different names.
    zorGlobalDSPool::getSingleton()->getIni()->setZORNOP(true);
    ASSERT_TRUE(vmrWriteFile(path("Font.pfm"), vmrPfmBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Program.pfb"), vmrPfbBytes()));
    zorAFPFont afp;
    afp.setAfpFontName("Font");
    zorLinkedList<zorAliasFont> aliases(true);
    // The program is found by the alias's second name; no file is called Other. The metrics come
    // from the name set in afp, since the name passed to the search is empty.
    aliases.add(new zorAliasFont("Other", "Program"));
    EXPECT_EQ(1, search(&afp, "", &aliases, true, true));
    EXPECT_EQ(path("Font.pfm"), metric);
    EXPECT_EQ(path("Program.pfb"), font);
    // Without the alias's program the pair must share the name.
    EXPECT_EQ(-1, search(&afp, "", nullptr, true, true));
    // Each half is asked for alone. Font.pfm is enough when only the metrics are wanted, but there
    // is no Font.pfb, so the program alone gives -1.
    EXPECT_EQ(1, search(&afp, "Font", nullptr, true, false));
    EXPECT_EQ(-1, search(&afp, "Font", nullptr, false, true));
    EXPECT_EQ(-1, search(nullptr, "Font", nullptr, true, true));
}

} // namespace

namespace {

// A raster character set C0RASTER (found) over the code page T1V10500 of a
// mapped font, with the used-characters record of that code page.
class zorVisitorAFPResourcesTest : public zorVisitorFontsTest {
protected:
    void SetUp() override
    {
        zorVisitorFontsTest::SetUp();
        auto* rep = new zorAFPFontRepresentation();
        rep->setPatTechId(5);
        afp.setIPFontRepresentation(rep);
        afp.setCharacterSetName("C0RASTER");
        afp.setCharSetFound(true);
        // The way from the text to its record leads through the mapped font and the code page, and
        // ends with a comparison of names. The same name therefore has to stand in the code page,
        // the mapping and the record.
        codePage.setName("T1V10500");
        codePage.setFound(true);
        mapped.setCodePageName("T1V10500");
        mapped.setMappedCodePage(&codePage);
        text.setMappedFont(&mapped);
        text.setText(reinterpret_cast<const unsigned char*>("Hello"));
        // Kept as a plain pointer to what afp holds from the next line on, so that a test can
        // change the record in place between two checks.
        record = usedChars("T1V10500");
        afp.addCodePageUsedChar(record);
    }
    // Members are destroyed in reverse order, so text goes before the mapping it points to, and
    // the mapping before its code page.
    zorAFPFont afp;
    zorCodePage codePage;
    zorMappedRes mapped;
    zorTextObject text;
    tagCODEPAGE_USEDCHAR* record = nullptr;
};

TEST_F(zorVisitorAFPResourcesTest, RasterFontNeedsGlyphIdentifiers)
{
    openLog("2,"); // no font bit: the substitution is logged all the same
    EXPECT_FALSE(v.checkAFPResources(&text, &afp));
    EXPECT_EQ("\n==>CS=C0RASTER, CP=T1V10500, Text=>Hello< Warning! Rasterization not done, font is subsituted. "
              "GCCID information for characters not available.",
              written());
    // Either a count of used characters or a font kind already set lets the check pass. The two
    // are tried apart, which is why the count returns to zero before the kind is set.
    record->usedCharCount = 3;
    EXPECT_TRUE(v.checkAFPResources(&text, &afp));
    record->usedCharCount = 0;
    record->fontKind = 5; // settled by the output already
    EXPECT_TRUE(v.checkAFPResources(&text, &afp));
}

TEST_F(zorVisitorAFPResourcesTest, MissingOrDefaultResources)
{
    openLog("FONT");
    // Without its code page the text's characters are kept under all code pages.
    afp.addCodePageUsedChar(usedChars("ALLCDEPG"));
    codePage.setFound(false);
    EXPECT_FALSE(v.checkAFPResources(&text, &afp));
    EXPECT_NE(std::string::npos, written().find("Warning! Rasterization not done, font is subsituted. Code page "
                                                "T1V10500 not found."));
    // Moves the starting point past the warning above, so that the empty string at the end speaks
    // for the next two calls only.
    openLog("FONT");
    // The code page is still marked as not found, yet the name "default" is turned down without a
    // warning, and so is a missing font.
    afp.setCharacterSetName("default");
    EXPECT_FALSE(v.checkAFPResources(&text, &afp));
    EXPECT_FALSE(v.checkAFPResources(&text, nullptr));
    EXPECT_EQ("", written());
}

TEST_F(zorVisitorAFPResourcesTest, TextLogLineAtThePageResolution)
{
    openLog("FONT");
    v.setPage(2550, 3300, 300);
    text.setUnitsPerInch(1440);
    // At 1440 units per inch on a page of 300 per inch, 1440 becomes 300 and 720 becomes 150, the
    // position expected in the log.
    text.setAbsolutePos(1440, 720);
    text.setAfpFont(&afp);
    v.logTextObject(&text);
    // Logging a text is not a mere report: it also sets the kind and origin in the used-characters
    // record.
    EXPECT_EQ(9, record->fontKind);
    EXPECT_EQ(1u, record->fontOrigin);
    std::string log = written();
    EXPECT_NE(std::string::npos, log.find("\n  @(300,150)>Hello<")) << log;

    // Without its record the text cannot be written.
    codePage.setName("T1OTHER");
    // Both names change together, so the text now leads to a code page for which afp holds no
    // record.
    mapped.setCodePageName("T1OTHER");
    zorException* e = vmrThrown([&] { v.logTextObject(&text); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(95, e->getErrorCode());
    delete e;
}

} // namespace

namespace {

TEST_F(zorVisitorFontsTest, StringWidthFromMetricWidths)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // The coordinate system and the text both count 240 to the inch, so the increment of 10 goes
    // into the sum unscaled and only the metric widths are converted.
    pool->getCoordinateSystem()->setResolution(240);
    unsigned short widths[256] = {};
    widths[0xC1] = 1000; // 'A'
    widths[0x40] = 250;  // space, also for characters without a width
    _zorFontMetricHeader header;
    header.resolution = 1000;
    header.relativeMetric = 0;
    zorTextObject text;
    text.setUnitsPerInch(240);
    text.setVariableSpaceIncrement(65535); // not given: the space's own width
    text.setInterCharacterIncrement(10);
    // 0xC2 has a zero in the width table and therefore takes the 250 of the space at 0x40.
    const char bytes[] = {'\xC1', '\xC2', '\x40'};
    text.setTextLen(3);
    text.setOrgText(bytes);

    EXPECT_EQ(-1, v.calculateAFPStringWidth(&text, widths, &header, nullptr, 0)); // ZFM use off
    pool->getIni()->setZFM(true);
    // Receives an array with one width for each character, the increment included: 240 + 10 for
    // the first. The caller releases it with delete[].
    float* each = nullptr;
    // 1000 and 250 (no width of its own) and 250 at 240/1000, ten between.
    EXPECT_FLOAT_EQ(240 + 10 + 60 + 10 + 60, v.calculateAFPStringWidth(&text, widths, &header, &each, 0));
    ASSERT_NE(nullptr, each);
    EXPECT_FLOAT_EQ(250, each[0]);
    EXPECT_FLOAT_EQ(60, each[2]); // the last loses the increment
    delete[] each;
    // With 2 as the last argument the character widths double, 240 to 480 and 60 to 120, while the
    // increments stay at 10, so the sum is 740.
    EXPECT_FLOAT_EQ(480 + 10 + 120 + 10 + 120, v.calculateAFPStringWidth(&text, widths, &header, nullptr, 2));
    // A result of -1 means that no width could be worked out, here for want of a header and below
    // for a text without characters. It must not be added up as a width.
    EXPECT_EQ(-1, v.calculateAFPStringWidth(&text, widths, nullptr, nullptr, 0));
    zorTextObject empty;
    EXPECT_EQ(-1, v.calculateAFPStringWidth(&empty, widths, &header, nullptr, 0));
}

} // namespace

TEST_F(zorVisitorFontsTest, Type1FontsAreReadThroughTheirMetrics)
{
    std::string pfm = std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.pfm";
    zorFontRepresentation* rep = v.parseFontFile(&pfm[0], ZOR_FONT_TYPE1, false);
    ASSERT_NE(nullptr, rep);
    // An assertion and not an expectation, because the cast on the next line is valid only for
    // this type.
    ASSERT_EQ(ZOR_REP_PFM, rep->getType());
    EXPECT_STREQ("TeXGyreHeros-Regular", static_cast<zorType1PFMRepresentation*>(rep)->getPSFontName());
    EXPECT_EQ(-1, rep->getFirstUsedChar()); // widths not asked for
    // A damaged file falls back to no font.
    std::vector<unsigned char> bad(300, 0);
    bad[2] = 1;     // dfSize
    bad[139] = 100; // dfDriverInfo, with dfSizeFields not 30
    ASSERT_TRUE(vmrWriteFile(path("bad.pfm"), bad));
    std::string badPath = path("bad.pfm");
    // The damage is reported by a null result and not by an exception, so a caller has to check
    // for null before using the font.
    EXPECT_EQ(nullptr, v.parseFontFile(&badPath[0], ZOR_FONT_TYPE1, true));
    // The same good file is turned down when announced as another type: the type passed in decides
    // how it is read, not its content.
    EXPECT_EQ(nullptr, v.parseFontFile(&pfm[0], ZOR_FONT_PFB, true));
}
