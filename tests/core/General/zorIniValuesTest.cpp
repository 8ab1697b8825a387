// Option values of the option model that carry sizes, colours, image and
// output settings, and the validation that runs before a transformation.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrIniTest.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorPDFOutConfig.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using IniValuesTest = vmrIniTest;

// ---------------------------------------------------------- sizes, scaling

struct ScaleCase {
    // The option text as handed to set; fields left out or left empty are filled in by the parser.
    const char* value;
    // What get returns after the value was parsed: the normalised form with its defaults written
    // out, or an empty string when the value was refused.
    const char* readBack;
    const char* warning;  // null: none
};

// The rows pin the defaults and fallbacks. A bare size gains gt, 20 and on. A tolerance of 150 is
// out of range and becomes 0 with a warning, while the non-numeric abc silently becomes 20. Empty
// fields are skipped, so "A4,,ne,,29" reads as A4, ne, 29. A width too large for a signed 64-bit
// number stops at the maximum, and -1e reads as 0.
const ScaleCase kScaleToSize[] = {
    {"A4", "A4,gt,20,on", nullptr},
    {"A4,lt,50", "A4,lt,50,on", nullptr},
    {"A4,lt,150", "A4,lt,0,on", "Warning! Ignored invalid tolerance (150), using default 0.\n"},
    {"A4,lt,abc", "A4,lt,20,on", nullptr},
    {"A4,ne,10,off", "A4,ne,10,off", nullptr},
    {"A4,,ne,,29", "A4,ne,29,on", nullptr},
    {"1000,2000,lt,10,on", "1000,2000,lt,10,on", nullptr},
    {"1000,2000,lt,10,on,x", "1000,2000,lt,10,on", "Warning! Ignored additional (>5) values of scale to size"},
    {"99999999999999999999999999999,-1e,gt,10,on", "9223372036854775807,0,gt,10,on", nullptr},
    {",,", "", "Warning! Invalid scale to size value (,,) ignored.\n"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ,lt", "", "too long"},
};

// Parses each row through set and compares the normalised value that get builds from the stored
// record.
TEST_F(IniValuesTest, ScaleToSizeShapesReadBackAndWarn)
{
    // The rows share one option record, so order carries meaning: the ",," row follows an accepted
    // size and still reads back empty, which shows that a refused value clears the earlier one
    // instead of keeping it.
    for (const ScaleCase& c : kScaleToSize) {
        SCOPED_TRACE(c.value);
        // Created inside the loop and before set, so the text checked below holds the output of
        // this row only.
        vmrConsoleCapture console;
        set("ScaleToSize", c.value);
        EXPECT_EQ(get("ScaleToSize"), c.readBack);
        // A row with a warning needs only part of the text to match, but a row without one demands
        // complete silence on the console.
        if (c.warning != nullptr)
            EXPECT_THAT(console.text(), HasSubstr(c.warning));
        else
            EXPECT_EQ(console.text(), "");
    }
}

// The size name is turned into numbers during validateScaleToSize, not while the option is set; 0
// is its success code.
TEST_F(IniValuesTest, ScaleToSizeResolvesAtTheRecordsOwnResolution)
{
    set("Resolution", "300");
    set("ScaleToSize", "A4,lt,50");
    EXPECT_EQ(ini()->validateScaleToSize(), 0);
    _ScaleSize* s = ini()->getScaleToSize();
    ASSERT_NE(s, nullptr);
    // The factor is 240 although Resolution was set to 300 above: 240 * 8.27 gives a width of
    // 1984.8, where the page resolution would have given 2481.
    EXPECT_FLOAT_EQ(s->width, 240 * 8.27f);
    EXPECT_FLOAT_EQ(s->height, 240 * 11.69f);
    // The tolerance is stored as an absolute length: 50 percent of 1984.8 is 992.4.
    EXPECT_DOUBLE_EQ(s->widthTolerance, s->width * 0.5);
    set("ScaleToSize", "0,0,lt,10,on");
    // A size of 0 by 0 passes the parser and is turned down only here, with its own code.
    EXPECT_EQ(ini()->validateScaleToSize(), -2);
    ini()->setScaleToSize(nullptr);  // a null value changes nothing
    EXPECT_NE(ini()->getScaleToSize(), nullptr);
}

// Unlike ScaleToSize, a named output size does follow the Resolution option: A4 at 300 becomes
// 2481 by 3507.
TEST_F(IniValuesTest, OutputSizeByNameResolvesAtPageResolution)
{
    set("Resolution", "300");
    set("OutputSize", "a4");
    // Setting the option only remembers the name, in the spelling given; the numbers exist after
    // resolveOSMacro has run.
    EXPECT_STREQ(ini()->getOSMacro(), "a4");
    ini()->resolveOSMacro();
    EXPECT_FLOAT_EQ(ini()->getOutputSize().width, 8.27f * 300);
    EXPECT_FLOAT_EQ(ini()->getOutputSize().height, 11.69f * 300);

    vmrConsoleCapture console;
    set("OutputSize", "A11");
    EXPECT_THAT(console.text(), HasSubstr("Warning! Unknown Output Paper Size: A11. Output Paper Size value ignored.\n"));
    // An unknown name is reported and dropped, so the earlier valid name stays in force.
    EXPECT_STREQ(ini()->getOSMacro(), "a4");
}

TEST_F(IniValuesTest, OutputSizeNumbersAndSkipImageSize)
{
    vmrConsoleCapture console;
    set("OutputSize", "100,abc");
    // The invalid height draws a warning, yet the value is not refused as a whole: the width of
    // 100 is kept and the height becomes 0.
    EXPECT_EQ(get("OutputSize"), "100.000000,0.000000");
    EXPECT_THAT(console.text(), HasSubstr("Warning! Invalid Output Size: 100,abc\n"));
    set("SkipImageSize", "50");
    // A single number is not taken as a width; without its partner both sides read 0.
    EXPECT_EQ(get("SkipImageSize"), "0.000000,0.000000");
    set("SkipImageSize", "50,60");
    EXPECT_EQ(get("SkipImageSize"), "50.000000,60.000000");
}

TEST_F(IniValuesTest, OutputScaleShapes)
{
    set("OutputScale", "Letter,lt");
    EXPECT_EQ(get("OutputScale"), "Letter,lt");
    set("Resolution", "200");
    // The name is resolved with the resolution in force at this call, so Resolution may be set
    // after OutputScale: 8.5 * 200 gives 1700, and the resolution used is stored beside the size.
    ini()->evaluateOutputSizeFromOutputScaleMacro();
    EXPECT_FLOAT_EQ(ini()->getOutputScale()->width, 8.5f * 200);
    EXPECT_EQ(ini()->getOutputScale()->resolution, 200);
    set("OutputScale", "800,600,ne");
    EXPECT_EQ(get("OutputScale"), "800,600,ne");
    set("OutputScale", "99999999999999999999999999999,-99999999999999999999999999999,gt");
    // Both ends are clamped to the signed 64-bit range instead of wrapping round.
    EXPECT_EQ(get("OutputScale"), "9223372036854775807,-9223372036854775808,gt");
    set("OutputScale", "a,b,c,d");
    // Four fields match no accepted shape. The previous record is dropped too, so callers must
    // expect a null pointer from getOutputScale.
    EXPECT_EQ(get("OutputScale"), "");
    EXPECT_EQ(ini()->getOutputScale(), nullptr);
}

// ------------------------------------------------------------ colour table

TEST_F(IniValuesTest, ColourTableHasTheStandardColoursAndTakesUpdates)
{
    ASSERT_NE(ini()->getAFPColorList(), nullptr);
    // Baseline for the counts below: updating a known colour must leave 18, adding a new one must
    // make 19.
    EXPECT_EQ(ini()->getAFPColorList()->getCount(), 18);
    set("ColorTableEntry", "RED,200,0,0");
    // Lookup ignores case, so the entry written as RED is found as "red" and the existing colour
    // is changed in place.
    zorColor* red = ini()->getAFPColor("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getComponent(0), 200);
    EXPECT_EQ(red->getMinShadingValue(), 20);
    EXPECT_EQ(red->getMaxShadingValue(), 235);
    EXPECT_EQ(ini()->getAFPColorList()->getCount(), 18);

    ini()->addAFPColor("Navy", "0", "x", "300", nullptr, nullptr);
    zorColor* navy = ini()->getAFPColor("NAVY");
    ASSERT_NE(navy, nullptr);
    EXPECT_EQ(navy->getComponent(1), 0);    // non-numeric green
    EXPECT_EQ(navy->getComponent(2), 44);   // 300 kept as its low 8 bits
    EXPECT_EQ(ini()->getAFPColorList()->getCount(), 19);

    set("ColorTolerance", "10");
    // Builds the indexed table from the list and hands the tolerance to the colours, so it has to
    // run after the list and ColorTolerance are set.
    ini()->processAFPColors();
    zorColor** table = ini()->getAFPColorTable();
    ASSERT_NE(table, nullptr);
    // The table holds pointers to the list's own colour objects, not copies, hence the comparison
    // by address.
    EXPECT_EQ(table[2], red);
    EXPECT_STREQ(table[1]->getName(), "Blue");
    EXPECT_STREQ(table[0]->getName(), "Default");
    EXPECT_STREQ(table[17]->getName(), "Medium");
    EXPECT_EQ(red->getTolerance(), 10);
    // The lower bound is the component less the tolerance: 200 - 10 = 190.
    EXPECT_EQ(red->getLowerBound(0), 190);
}

TEST_F(IniValuesTest, ShortColourListLeavesTheTable)
{
    // Builds a table from the full list first, so that the null result further down proves it was
    // dropped and not merely never built.
    ini()->processAFPColors();
    zorColor** table = ini()->getAFPColorTable();
    // An empty list stands for one with too few colours to fill the table. It is handed to the
    // option record, and the test does not delete it.
    zorLinkedList<zorColor>* shortList = new zorLinkedList<zorColor>(true);
    ini()->setAFPColorList(shortList);
    ini()->processAFPColors();
    EXPECT_EQ(ini()->getAFPColorTable(), nullptr);  // the old table pointed into the old list
    (void)table;
    // Refilling the list with the standard colours is enough for the next processAFPColors call to
    // build a table again.
    ini()->initAFPColorList();
    ini()->processAFPColors();
    EXPECT_NE(ini()->getAFPColorTable(), nullptr);
}

// ------------------------------------------------------ image and colour

TEST_F(IniValuesTest, FiltersSamplerAndColourValues)
{
    vmrConsoleCapture console;
    set("ImageResizeFilter", "Bicubic,Box");
    EXPECT_EQ(get("ImageResizeFilter"), "BICUBIC,BOX");
    set("ImageResizeFilter", "Nonsense,bilinear");
    // The two names are judged separately: the unknown stretch filter falls back to Mitchell, 15,
    // while the valid bilinear after it still sets the shrink filter.
    EXPECT_EQ(ini()->getStretchResizeFilter(), 15);
    EXPECT_EQ(ini()->getShrinkResizeFilter(), 2);
    EXPECT_THAT(console.text(), HasSubstr("Invalid Stretch Filter name=Nonsense. Using default filter \"Mitchell\".\n"));
    set("ImageRotationFilter", "nearest neighbour");
    EXPECT_EQ(ini()->getRotationFilter(), 1);

    set("BWSampler", "THRESHOLD:40");
    // The refused value leaves dithering on. The numeric form is accepted below with the
    // lower-case keyword, whereas the ADAPTIVE form is accepted in capitals.
    EXPECT_TRUE(ini()->isBWSamplerDither());
    EXPECT_THAT(console.text(), HasSubstr("Warning! Invalid BWSampler value (THRESHOLD:40) to setAttribute API, BWSampler ignored."));
    set("BWSampler", "threshold:40");
    EXPECT_EQ(ini()->getBWSamplerThresholdLimit(), 40);
    set("BWSampler", "threshold:101");
    // 101 is above the accepted range and leaves the limit of 40 from the previous call.
    EXPECT_EQ(ini()->getBWSamplerThresholdLimit(), 40);
    set("BWSampler", "THRESHOLD:ADAPTIVE");
    EXPECT_TRUE(ini()->isBWSamplerThresholdAdaptive());

    ini()->setLightColorLimit("300;210;220");
    // Components keep their low 8 bits, so 300 becomes 300 - 256 = 44, while 220 fits and stays.
    EXPECT_EQ(ini()->getLightColorLimit()->getComponent(0), 44);
    EXPECT_EQ(ini()->getLightColorLimit()->getComponent(2), 220);

    ini()->setColorMapPercentage(150);
    // A percentage beyond the range falls back to 0.4, but 0 is a valid setting and must not be
    // mistaken for "not given".
    EXPECT_FLOAT_EQ(ini()->getColorMapPercentage(), 0.4f);
    ini()->setColorMapPercentage(0);
    EXPECT_FLOAT_EQ(ini()->getColorMapPercentage(), 0.0f);

    set("PKEY", "ocdither,bayerdither");
    EXPECT_EQ(ini()->getDitherMethodId(), 3);

    set("ImageProcessValues", "res=300");
    EXPECT_FLOAT_EQ(ini()->getDefaultInputImageResolution(), 300);
    set("ImageProcessValues", "res=");
    // An empty res= changes nothing, so the 300 from the call before remains.
    EXPECT_FLOAT_EQ(ini()->getDefaultInputImageResolution(), 300);

    set("InputResolutions", "240,,300,abc");
    ini()->parseInputResolutions();
    // Of the four fields the empty one is skipped, but abc still takes a place with the value 0,
    // which leaves 240, 300 and 0.
    ASSERT_EQ(ini()->getInputResolutionsArrayCount(), 3);
    EXPECT_EQ(ini()->getInputResolutionsArray()[0], 240);
    EXPECT_EQ(ini()->getInputResolutionsArray()[1], 300);
    EXPECT_EQ(ini()->getInputResolutionsArray()[2], 0);
}

// ---------------------------------------------------------- output values

struct FlagCase {
    const char* value;
    // Expected bit set; the first field of the value drives bit 1 and the second bit 2.
    uint64_t flags;
    const char* warning;
};

TEST_F(IniValuesTest, AFPOutputFlags)
{
    // The defaults add up to 13 (1 + 4 + 8). "off" clears bit 1 and gives 12; "on,on" adds bit 2
    // and gives 15. An empty field does not hold its place, so ",off" acts like "off". A sixth
    // field discards the whole value, which brings back 13.
    const FlagCase cases[] = {
        {"off", 12, nullptr},
        {"on,on", 15, nullptr},
        {"off,off,off,off,off", 0, nullptr},
        {"on,on,on,on,on", 31, nullptr},
        {"on,on,on,on,on,on", 13, nullptr},
        {",off", 12, nullptr},
        {"on,yes", 13,
         "Warning! Invalid token \"yes\" given for AFP output flags to transform page segment images, Using default "
         "value (off)\n"},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.value);
        vmrConsoleCapture console;
        ini()->setAFPOutputFlags(c.value);
        EXPECT_EQ(ini()->getAFPOutputFlags(), c.flags);
        // A null warning here means the console is not checked, unlike in the scale table; a given
        // warning must be the entire output.
        if (c.warning) {
            EXPECT_EQ(console.text(), c.warning);
        }
    }
}

TEST_F(IniValuesTest, IS2FlagsIOCAFilterStreamFlateAndPDFUA)
{
    ini()->setAFPIS2Flags("off,on");
    EXPECT_EQ(ini()->getAFPIS2Flags(), 2u);
    ini()->setAFPIS2Flags("on,on,on,on,on");
    // The four flags add up to 15 and a fifth field is ignored, whereas too many AFP output flags
    // bring back the defaults.
    EXPECT_EQ(ini()->getAFPIS2Flags(), 15u);
    {
        vmrConsoleCapture console;
        ini()->setAFPIS2Flags("maybe");
        EXPECT_EQ(ini()->getAFPIS2Flags(), 1u);
        EXPECT_EQ(console.text(),
                  "Warning! Invalid token \" maybe \"given for AFP IS2 compliance flag, Using default value (on)\n");
    }
    ini()->setIOCAColorSpace("ycbcr");
    EXPECT_EQ(ini()->getIOCAColorSpace(), 6u);
    ini()->setIOCAColorSpace("ycrcb");
    EXPECT_EQ(ini()->getIOCAColorSpace(), 7u);
    ini()->setPDFCustomFilterStream("on,off");
    EXPECT_EQ(ini()->getPDFCustomFilterStream(), 1);
    ini()->setPDFCustomFilterStream("off,off,off");
    // A third field makes the result 3, even though every field says off.
    EXPECT_EQ(ini()->getPDFCustomFilterStream(), 3);
    ini()->setFlateParams("9,1");
    EXPECT_EQ(ini()->getFlateLevel(), 9);
    EXPECT_STREQ(ini()->getFlateParams(), "9,1");
    ini()->setFlateParams("x,1");
    // A level that is not a number leaves the earlier level of 9 in place.
    EXPECT_EQ(ini()->getFlateLevel(), 9);
    ini()->setPDFUAConformanceLevel('r');
    EXPECT_EQ(ini()->getPDFUAConformanceLevel(), 'R');
    ini()->setPDFUAIdentifier("2");
    EXPECT_EQ(ini()->getPDFUAIdentifier().part, 2);
    ini()->setPDFUAIdentifier("2,1,1,1,1,1");
    // Six fields are too many: the part becomes 1 instead of the leading 2.
    EXPECT_EQ(ini()->getPDFUAIdentifier().part, 1);
    EXPECT_THAT(ini()->getPDFAExtSchemaDefinition(), HasSubstr("<pdfaSchema:prefix>vmr</pdfaSchema:prefix>"));
}

// -------------------------------------------------------------- validation

TEST_F(IniValuesTest, TiffHuffmanFailsTheValidation)
{
    set("OutputFormat", "TIFF");
    set("FormatType", "HUFFMAN");
    vmrConsoleCapture console;
    // This format type is reported by a false return and a console message, not by an exception as
    // for the fax types in the next test.
    EXPECT_FALSE(ini()->validateSelf());
    EXPECT_THAT(console.text(), HasSubstr("Error! Unsupported Tiff sub format type: HUFFMAN. Aborting...\n"));
}

// Colour TIFF: a run that names no compression takes LZW and keeps its
// colour; one that names a fax compression is refused by number (it was
// written in black and white).
TEST_F(IniValuesTest, TiffWithColourTakesLzwOrRefusesAFaxCompression)
{
    set("OutputFormat", "TIFF");
    set("Color", "on");
    // The compression is chosen during validation, so the format type is read only after this
    // call.
    EXPECT_TRUE(ini()->validateSelf());
    EXPECT_TRUE(ini()->isColor());
    EXPECT_STREQ("TIFF LZW", zorIni::getFormatTypeName(ini()->getFormatType()));
    for (const char* named : {"G4", "G4_FAX", "G3"}) {
        SCOPED_TRACE(named);
        set("OutputFormat", "TIFF");
        set("FormatType", named);
        set("Color", "on");
        vmrConsoleCapture console;
        // The call is expected to throw; the helper hands back the exception so that its code and
        // message can be checked.
        zorException* e = vmrThrown([&] { (void)ini()->validateSelf(); });
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(50, e->getErrorCode());
        EXPECT_THAT(vmrMessageOf(e), HasSubstr("E050: Color (-c command line option or Color INI parameter) not "
                                               "allowed for TIFF G"));
    }
}

TEST_F(IniValuesTest, PDFAWithSecurityIsError50)
{
    set("OutputFormat", "PDFA");
    set("PDFSecurity", "owner,user,128,1");
    vmrConsoleCapture console;
    try {
        (void)ini()->validateSelf();
        // Reached only when validateSelf returns normally, which would mean the forbidden
        // combination was accepted.
        FAIL() << "no exception";
    } catch (zorException* e) {
        // The exception is thrown as a pointer, so the handler has to delete it after reading the
        // code.
        EXPECT_EQ(e->getErrorCode(), 50);
        delete e;
    }
    EXPECT_THAT(console.text(),
                HasSubstr("E050: PDF Security (-ps command line option or PDFSecurity INI parameter) not allowed for PDF/A output"));
    // The message must name the option without echoing its value, which carries the passwords.
    EXPECT_THAT(console.text(), Not(HasSubstr("owner")));
}

TEST_F(IniValuesTest, ValidationCorrectsContradictions)
{
    set("InputFormat", "LPD");
    set("FileCreationMode", "DOC");
    set("OutputFormat", "PDF");
    set("PageOutput", "on");
    set("StartingDocument", "10");
    set("EndingDocument", "5");
    vmrConsoleCapture console;
    // Contradictory options are repaired in place with a warning each, so validation still
    // succeeds and the getters below return the corrected values.
    EXPECT_TRUE(ini()->validateSelf());
    std::string text = console.text();
    EXPECT_THAT(text, HasSubstr("Warning! Invalid file creation mode (DOC) for LPD, forcing DOC_COLD\n"));
    EXPECT_THAT(text, HasSubstr("Warning! Single page output is not allowed for requested output format. Option is ignored.\n"));
    EXPECT_THAT(text, HasSubstr("Start Document Id and End Document Id values are swapped.\n"));
    EXPECT_EQ(ini()->getOPFileCreationMode(), zorIni::FCM_DOC_COLD);
    EXPECT_FALSE(ini()->isSinglePageOutput());
    // The range 10 to 5 is turned round to 5 to 10 instead of being refused.
    EXPECT_EQ(ini()->getStartDocumentID(), 5);
    EXPECT_EQ(ini()->getEndDocumentID(), 10);
    // Named by input and document, the same on every run, also when the
    // check runs again.
    EXPECT_STREQ(ini()->getFilenamePattern(), "\"%s.%ld\",SPOOLNAME,DOCID");
    EXPECT_TRUE(ini()->isDefault(8));
    EXPECT_TRUE(ini()->validateSelf());
    EXPECT_STREQ(ini()->getFilenamePattern(), "\"%s.%ld\",SPOOLNAME,DOCID");
}

// Unique names, asked for or implied by the mode, are the input and a number
// the run counts: no token of the process, so a second run gives the same
// names.
TEST_F(IniValuesTest, UniqueNamesAreTheInputAndACounter)
{
    for (const char* mode : {"DOC_COLD", "DOC", "PAGE", "DOC_INDEX", "DOC_MERGE"}) {
        SCOPED_TRACE(mode);
        set("FileCreationMode", mode);
        set("GenerateUniqueFile", std::string(mode) == "DOC" ? "off" : "on");
        set("OutputFormat", "PDF");
        ini()->setFilenamePattern("\"%s\",SPOOLNAME");
        // Clearing the flag after the pattern was set makes it count as not chosen by the user, so
        // validation is free to replace it.
        ini()->resetUserDefinedIniAttributeFlag(8);
        EXPECT_TRUE(ini()->validateSelf());
        // The second run guards against the counter being appended again to a pattern that already
        // has one.
        EXPECT_TRUE(ini()->validateSelf());
        EXPECT_STREQ(ini()->getFilenamePattern(), "\"%s.%ld\",SPOOLNAME,DOCID");
    }
}

TEST_F(IniValuesTest, PngOutputTurnsOnSinglePagesAndUseGD)
{
    set("OutputFormat", "PNG");
    EXPECT_TRUE(ini()->validateSelf());
    // Nothing in this test asks for single pages; the PNG format alone switches them on.
    EXPECT_TRUE(ini()->isSinglePageOutput());
    EXPECT_TRUE(ini()->isCustomer("UseGD"));
    // With one file per page the document number is not enough, so the page number is added to
    // keep the names apart.
    EXPECT_STREQ(ini()->getFilenamePattern(), "\"%s.%ld.%ld\",SPOOLNAME,DOCID,PAGEID");
}

TEST_F(IniValuesTest, PDFOutputValidatesThePDFOutputRecord)
{
    set("OutputFormat", "PDF");
    // Signing is switched on without a password, which makes the PDFOutput section incomplete.
    ini()->setAttribute("PDFOutput", "Sign", "on", true);
    vmrConsoleCapture console;
    // The error surfaces from validateSelf, which shows that validating the main options also
    // covers this section when the output is PDF.
    EXPECT_EQ(vmrCodeOf(vmrThrown([&] { (void)ini()->validateSelf(); })), 48);
    EXPECT_THAT(console.text(), HasSubstr("E048: Missing or invalid value for Velmora parameter. Section: PDFOutput, "
                                          "Parameter Name: SignPassword, Value: <null>"));
}

} // namespace
