// Tests of the option model: defaults, option names, values given as text,
// feature switches, PDF values, paths and the output file-name pattern.
#include "zorIni.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "zorException.h"
#include "zorLinkedList.h"
#include "zorLogicalLocation.h"
#include "zorSpoolFileType.h"
#include "vmrsfState.h"

namespace {

// A fresh option model as the registry builds it.
std::unique_ptr<zorIni> makeIni()
{
    // Construction and initialize() go together; a record that was only constructed is not what
    // the tests below expect. The caller owns the result, so each test changes a record of its
    // own.
    std::unique_ptr<zorIni> ini(new zorIni());
    ini->initialize();
    return ini;
}

std::string str(const char* p)
{
    return p ? std::string(p) : std::string("<null>");
}

std::string lower(std::string s)
{
    // The cast matters for bytes above 127: where char is signed they would reach tolower as
    // negative values, which it does not accept.
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Joins the entries with bars, so a whole list can be compared as one string. A missing list gives
// <null> and an empty one gives an empty string.
std::string listEntries(zorLinkedList<char>* list)
{
    if (list == nullptr)
        return "<null>";
    std::string out;
    for (zorNode<char>* n = list->getFirst(); n != nullptr; n = list->getNext(n)) {
        // The bar depends on the text so far, not on the position, so an empty first entry would
        // leave no trace in the result.
        if (!out.empty())
            out += "|";
        out += n->getInfo();
    }
    return out;
}

// A temporary folder that is removed with its files.
struct TempDir {
    std::string path;
    TempDir()
    {
        // Has to be a writable array, because mkdtemp puts the real name into it.
        char tmpl[] = "/tmp/zorIniTestXXXXXX";
        path = mkdtemp(tmpl);
    }
    // A destructor has no way to report a failed removal, so the result of system is dropped.
    ~TempDir() { std::string cmd = "rm -rf '" + path + "'"; (void)system(cmd.c_str()); }
    std::string sub(const char* name) const
    {
        // The result has no closing slash. Tests that compare it with a stored path add one,
        // because the record's folder getters return paths ending in a slash.
        std::string p = path + "/" + name;
        mkdir(p.c_str(), 0755);
        return p;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle and defaults

TEST(zorIniTest, DefaultsAfterConstructionAndInitialize)
{
    auto ini = makeIni();
    EXPECT_EQ(0, ini->devTestLevel);
    // Reads the first two bytes of the record itself. The check holds only while the test level
    // stays at offset 0, so no member and no virtual function table may come before it.
    EXPECT_EQ(0u, *reinterpret_cast<unsigned short*>(ini.get()));  // first member
    // Walks ten flags, 1 to 512. Tests further down show what some stand for: 1 input format, 2
    // output format, 4 index format, 8 file-name pattern, 32 INI file, 128 format type. A flag is
    // true until the user sets that option.
    for (unsigned bit = 1; bit <= 512; bit <<= 1)
        EXPECT_TRUE(ini->isDefault(bit)) << bit;
    EXPECT_EQ(1u, ini->getInputFormat());
    EXPECT_EQ(32u, ini->getOutputFormat());
    EXPECT_EQ(4, ini->getFormatType());
    EXPECT_EQ("./", str(ini->getINIFilePath()));
    EXPECT_EQ("velmora.ini", str(ini->getINIFileName()));
    EXPECT_EQ("pdf/", str(ini->getOutputFilePath()));
    EXPECT_EQ("pdf/", str(ini->getIndexFilePath()));
    EXPECT_EQ("log/", str(ini->getLogPath()));
    EXPECT_EQ("afpcp/", str(ini->getCodePagePath()));
    EXPECT_EQ("samples/resource/", listEntries(ini->getAFPFontPathList()));
    EXPECT_EQ(nullptr, ini->getAttribute("AFPFontPath"));  // default list has no text
    EXPECT_EQ(nullptr, ini->getAttribute("PDFSecurity"));
    EXPECT_EQ("0", str(ini->getLogLevel()));
    EXPECT_EQ(1, ini->getExceptionLogLevel());
    EXPECT_EQ(240, ini->getPageResolution());
    // 5 megabytes: 5 * 1024 * 1024 bytes.
    EXPECT_EQ(5242880u, ini->getImageMaxCacheSize());
    EXPECT_EQ("T1GIG500", str(ini->getDefaultAFPCodePage()));
    EXPECT_TRUE(ini->isAFPCodePageIniDefault());
    EXPECT_EQ("*", str(ini->getPageSegExtension()));
    EXPECT_FALSE(ini->isQuiet());
    EXPECT_TRUE(ini->isImmediatePageWrite());
    EXPECT_EQ(192, ini->getPDFSecurityFlags());
    EXPECT_EQ(40, ini->getPDFSecurityKeyLength());
    EXPECT_EQ("", str(ini->getPDFSecurityOwnerPwd()));
    EXPECT_EQ('B', ini->getPDFAConformanceLevel());
    EXPECT_EQ(200, ini->getPDFDocLimits());
    EXPECT_TRUE(ini->getFormat1());
    EXPECT_EQ("\"%s\",SPOOLNAME", str(ini->getFilenamePattern()));
    EXPECT_EQ(nullptr, ini->getSpoolFileType());
    EXPECT_EQ(nullptr, ini->getLogicalLocationList());
}

// Reads options as text without setting any of them. Values come back in the form the record
// prints, so sizes have six decimals and switches read on or off. A null in the second column
// means that the option has no text to give.
TEST(zorIniTest, OptionDefaultsReadBackAsTheOptionTableSays)
{
    struct Case {
        const char* name;
        const char* readBack;
    } cases[] = {
        {"Keywords", "AFP LPD PDF TIFF"}, {"Logging", "off"}, {"LoggingLevel", "0"},
        {"ExceptionLoggingLevel", "1"}, {"DevTestLevel", "0"}, {"LogPath", "log/"},
        {"ResPath", "samples/resource/"}, {"CpPath", "afpcp/"}, {"OutputFilePath", "pdf/"},
        {"IndexPath", "pdf/"}, {"ExtFontPath", "extfont/"}, {"ZFMFontPath", "afpcp/zfm/"},
        {"OverlayPath", nullptr}, {"IniFilename", "velmora.ini"}, {"IniFilePath", "./"},
        {"MappingDefFilename", "mapping.def"}, {"PDFParserConfFile", "pdfparser.conf"},
        {"ScriptProcedure", "velmora.pm"}, {"ScriptWriter", "scriptwriter.pm"},
        {"FilenamePattern", "\"%s\",SPOOLNAME"}, {"FormdefExt", "*"}, {"CodedFontExt", "*"},
        {"InputFormat", "AFP"}, {"OutputFormat", "PDF"}, {"FormatType", "G4_FAX"}, {"IOMode", nullptr},
        {"SDK", nullptr}, {"FileCreationMode", "ALL"}, {"ColdFormat", nullptr},
        {"TransformationProfile", nullptr}, {"StartingPage", "-1"}, {"EndingPage", "-1"},
        {"PageParse", "-1"}, {"DocumentCount", "0"}, {"ScriptUnitBase", "Pixel"}, {"DSTBias", "-60"},
        {"IndexFormat", "xml"},
        {"IndexRecord", "PAGE_GROUP_NAME,PAGE_NAME,PAGE_COUNT,FILE_NAME,FILE_TYPE,INDEX,FILE_SIZE"},
        {"Alias", "None"}, {"CodePage", "T1GIG500"}, {"CodePageDefaultChar", " "},
        {"SkipObjectSize", "2048"}, {"SkipImageSize", "0.000000,0.000000"},
        {"ImageMaxCacheSize", "5242880"}, {"Resolution", "240"}, {"PageLength", "100"},
        {"MaxCols", "0"}, {"PageRotation", "0"}, {"OutputSize", "0.000000,0.000000"},
        {"OutputScale", ""}, {"Color", "off"}, {"CMYKTORGB", "on"}, {"Colorspace", "RGB"},
        {"JPEGQuality", "50"}, {"MarkerHeight", "0.100000"}, {"BarcodeWidth", "0.000000"},
        {"LightColorLimit", "175,175,175"}, {"BWSampler", "Dither"},
        {"ImageResizeFilter", "MITCHELL,LANCZOS"}, {"ImageRotationFilter", "NONE"},
        {"ImageProcessFlags", "on"}, {"ImageProcessValues", "72.00"}, {"FontResolution", "300"},
        {"FontAliasing", "off"}, {"TTFontInterpreter", "AutoHint"}, {"FontMetric", "off"},
        {"SpaceGlyphNames", "space,nbspace,zorspace,sp010000"}, {"TextPresentationFidelity", "Char"},
        {"CodedOutput", "on"}, {"RectangleThickness", "5.00"}, {"PDFCompression", "on"},
        {"PDFDocLimits", "200"}, {"PDFUIOptions", "0"}, {"PDFWinOptions", "0"},
        {"PDFFontHeightFactor", "1.000000"}, {"PDFSecurity", nullptr}, {"PDFALevel", "B"},
        {"PDFAIdentifier", "1,0,0,0,0"}, {"PDFUALevel", ""}, {"PDFUAIdentifier", "1,0,0,0,0"},
        {"PDFCustomFilterStream", "on,on"}, {"FlateParameters", "6"},
        {"AFPComplianceLevel", "modcap"}, {"AFPIS2ComplianceFlags", "On,Off"},
        {"AFPOutputFlags", "On,Off,On,On,Off"}, {"IOCAColorSpace", "YCbCr"}, {"ResourceGroup", "n"},
        {"ColorTableEntry", ""}, {"MaxValueForSOCAResolve", "145"}, {"CurveSamplingFactor", "64"},
        {"PrintableLineWidth", "1"}, {"GOCALineWidth", "1"}, {"GOCALineWidthFactor", "0.010000"},
        {"MaxGraphicPrimitives", "100"}, {"MaxVectorObjects", "-1"}, {"ROGTolerance", "20"},
        {"ClipTolerance", "5"}, {"ColorTolerance", nullptr}, {"IPSPageResolution", nullptr},
        {"ColorMapPercentage", nullptr}, {"PDFAExtSchemaDefFile", nullptr}, {"ImagePassThrough", nullptr},
    };
    auto ini = makeIni();
    for (const Case& c : cases)
        EXPECT_EQ(str(c.readBack), str(ini->getAttribute(c.name))) << c.name;
    EXPECT_NE(nullptr, ini->getAttribute("TempPath"));
}

// A leading quote is removed even when no closing one follows, and a single quote character alone
// gives an empty text. Null stays null.
TEST(zorIniTest, CommonTextSetterStripsOnePairOfQuotes)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"abc\"", "abc"}, {"\"\"", ""}, {"abc", "abc"}, {"\"abc", "abc"}, {"\"", ""}, {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The first argument is the old text to release, null here. The result is a malloc copy
        // and belongs to the caller.
        char* got = zorIni::setMutator(nullptr, c.in, 1);
        EXPECT_EQ(str(c.out), str(got)) << str(c.in);
        free(got);
    }
    // A setting set to its own current text keeps it (the old text is
    // freed only after the copy is made).
    auto ini = makeIni();
    ini->setTitle("\"Quoted title\"");
    // The getter returns the record's own pointer, so the setter receives the very text that it is
    // about to replace.
    ini->setTitle(ini->getTitle());
    EXPECT_EQ("Quoted title", str(ini->getTitle()));
    ini->setLogPath(ini->getLogPath());
    EXPECT_EQ("log/", str(ini->getLogPath()));
    ini->setFilenamePattern(ini->getFilenamePattern());
    EXPECT_EQ("\"%s\",SPOOLNAME", str(ini->getFilenamePattern()));
    ini->setImagePassThrough("g4, lzw");
    ini->setImagePassThrough(ini->getImagePassThrough()->text);
    EXPECT_EQ("g4, lzw", str(ini->getImagePassThrough()->text));
    ini->loadPDFSecurityOptions("own,usr,128,1");
    // This text holds the real passwords, unlike the value that getAttribute returns. Loading it
    // again would otherwise replace own with asterisks.
    ini->loadPDFSecurityOptions(ini->getPDFSecurityText());
    EXPECT_STREQ("own", ini->getPDFSecurityOwnerPwd());
    EXPECT_EQ(128, ini->getPDFSecurityKeyLength());
    char* logs = strdup("logs");
    // The same pointer is passed as the old and the new text. The call takes it over, so only the
    // result is freed below. The relative name is joined to the default INI folder ./ and gets a
    // closing slash.
    char* resolved = ini->setPathMutator(logs, logs, "Log", false);
    EXPECT_EQ("./logs/", str(resolved));
    free(resolved);
}

// Rules where one setter changes or ignores more than its name tells: switching CheckIn on clears
// Velmora while switching it off leaves Velmora alone, and the server switch carries the memory
// output stream with it both ways.
TEST(zorIniTest, SmallRulesOfTheRecord)
{
    auto ini = makeIni();
    ini->setZFM("on");
    EXPECT_FALSE(ini->isZFM());
    ini->setVelmora(true);
    ini->setCheckIn(false);
    EXPECT_TRUE(ini->isVelmora());
    ini->setCheckIn(true);
    EXPECT_TRUE(ini->isCheckIn());
    EXPECT_FALSE(ini->isVelmora());
    ini->setPageResolution(0);
    EXPECT_EQ(240, ini->getPageResolution());
    // The size is given in megabytes: 0.5 * 1048576 = 524288 bytes.
    ini->setImageMaxCacheSize(0.5f);
    EXPECT_EQ(524288u, ini->getImageMaxCacheSize());
    ini->setVMRServer(true);
    EXPECT_TRUE(ini->isMemoryOutputStream());
    ini->setVMRServer(false);
    EXPECT_FALSE(ini->isMemoryOutputStream());
}

// ---------------------------------------------------------------------------
// Every option name: set and read back in three letter cases.

namespace {

// One row per option: the value as a user writes it and the text that getAttribute gives
// afterwards.
struct OptionCase {
    const char* name;
    const char* value;
    const char* readBack;  // nullptr: the option reads back null
};

// Many values come back changed. Aliases turn into the printed name (t2p into tiff2pdf), switch
// forms such as -lf count as on, and numbers take their stored format. A number that cannot be
// read may end as zero: BarcodeHeight abc gives 0.000000. MaxValueForSOCAResolve 300 gives 44,
// which is 300 - 256. Some options accept a value and still read back null.
const OptionCase kOptionCases[] = {
    // Document information, messages and logging
    {"Title", "My Title", "My Title"},
    {"Subject", "\"Quoted\"", "Quoted"},
    {"Keywords", "a b", "a b"},
    {"Creator", "me", "me"},
    {"Logging", "on", "on"},
    {"LoggingFont", "-lf", "on"},
    {"LoggingLevel", "Logging", "1,2,3,4,font"},
    {"ExceptionLoggingLevel", "2", "2"},
    {"QuietMode", "on", "on"},
    {"Quiet2Mode", "off", "off"},
    {"Statistic", "ON", "on"},
    {"Protocol", "-p", "on"},
    {"Flush", "on", "on"},
    {"DevTest", "on", "on"},
    {"DevTestLevel", "10", "4"},
    // Folders and file names
    {"LogPath", "logs", "logs"},
    {"ResPath", "res", "res"},
    {"CpPath", "cp", "cp"},
    {"OutputFilePath", "out", "out"},
    {"IndexPath", "idx", "idx"},
    {"ExtFontPath", "ext", "ext"},
    {"ZFMFontPath", "zfm", "zfm"},
    {"TempPath", "tmp", "tmp"},
    {"AFPFontPath", "a,b", "a,b"},
    {"OverlayPath", "ovl", "ovl"},
    {"PageSegmentPath", "pseg", "pseg"},
    {"FormDefPath", "fdef", "fdef"},
    {"PageDefPath", "pdef", "pdef"},
    {"ObjectContainerPath", "oc", "oc"},
    {"IniFilename", "my.ini", "my.ini"},
    {"IniFilePath", "/tmp", "/tmp/"},
    {"MappingDefFilename", "m.def", "m.def"},
    {"ResourceGroupFilename", "rg.afp", "rg.afp"},
    {"DocumentIndexFilename", "doc.idx", "doc.idx"},
    {"FormdefFilename", "F1A", "F1A"},
    {"PagedefFilename", "P1A", "P1A"},
    {"PDFParserConfFile", "p.conf", "p.conf"},
    {"PDFAExtSchemaDefFile", "/tmp/s.xmp", nullptr},
    {"ScriptProcedure", "run.pm", "run.pm"},
    {"ScriptWriter", "w.pm", "w.pm"},
    {"FilenamePattern", "\"%s_%05d\",SPOOLNAME,PAGEID", "\"%s_%05d\",SPOOLNAME,PAGEID"},
    {"CustomFileExtension", "dat", "dat"},
    {"FormdefExt", "fde", "fde"},
    {"PagedefExt", "pde", "pde"},
    {"OverlayExt", "ovl", "ovl"},
    {"PageSegExt", "psg", "psg"},
    {"CharSetExt", "chs", "chs"},
    {"CodePageExt", "cdp", "cdp"},
    {"CodedFontExt", "cft", "cft"},
    // Input, output and run control
    {"InputFormat", "pngin", "PNG"},
    {"OutputFormat", "tif", "TIFF"},
    {"FormatType", "jpeg", "JPG"},
    {"IOMode", "si", "si"},
    {"SDK", "t2p", "tiff2pdf"},
    {"FileCreationMode", "doc_index", "DOC_INDEX"},
    {"ColdFormat", "php", "PHP"},
    {"PageOutput", "on", "on"},
    {"MemoryOutputStream", "on", "on"},
    {"GenerateUniqueFile", "-u", "on"},
    {"AutoSplit", "on", "on"},
    {"SpoolFileType", "SFT1", "SFT1"},
    {"TransformationProfile", "Prof", "Prof"},
    {"DocumentCount", "3", "3"},
    {"StartingDocument", "1.9", "1"},
    {"EndingDocument", "-", "0"},
    {"StartingPage", "2", "2"},
    {"EndingPage", "9", "9"},
    {"PageParse", "5", "5"},
    {"SkipPage", "on", "on"},
    {"Strict", "on", "on"},
    {"LaunchPreview", "-pv", "on"},
    {"PKEY", "UseGD", "UseGD,"},
    {"PKEYParam", "IMG1,IMG2", "IMG1,IMG2"},
    {"ZORNOP", "on", "on"},
    {"SaveOCDataOnDisk", "on", "on"},
    {"ScriptArgument", "a=1", "a=1"},
    {"ScriptWriterArgument", "b=2", "b=2"},
    {"ScriptUnitBase", "mm", "mm"},
    {"DSTBias", "60", "60"},
    {"IndexFormat", "CSV", "csv"},
    {"IndexRecord", "PAGE_NAME", "PAGE_NAME"},
    {"Alias", "x", "x"},
    {"CodePage", "T1V10500", "T1V10500"},
    {"CodePageDefaultChar", "0x41", "A"},
    {"SkipObjectSize", "4096", "4096"},
    {"SkipImageSize", "10,20", "10.000000,20.000000"},
    {"ImageMaxCacheSize", "2", "2097152"},
    {"Watermark", "W=Draft,Courier,10,45,1,2,3", "Draft,Courier,10,45,1,2,3"},
    // Pages, images, colours and fonts
    {"Resolution", " 300 ", "300"},
    {"PageLength", "66", "66"},
    {"MaxCols", "132", "132"},
    {"MaxRows", "80", "80"},
    {"PageRotation", "landscape", "363"},
    {"OutputSize", "100,200", "100.000000,200.000000"},
    {"OutputScale", "Letter,lt", "Letter,lt"},
    {"ScaleToSize", "A4", "A4,gt,20,on"},
    {"AutoRotateImage", "on", "on"},
    {"Color", "yes", "on"},
    {"ColorTolerance", "12", nullptr},
    {"CMYKTORGB", "off", "off"},
    {"Colorspace", "ycbcr", "YCbCr"},
    {"JPEGQuality", "80", "80"},
    {"MarkerHeight", "0.5", "0.500000"},
    {"MarkerWidth", "0.25", "0.250000"},
    {"BarcodeWidth", "2.5", "2.500000"},
    {"BarcodeHeight", "abc", "0.000000"},
    {"LightColorLimit", "10,20,30", "10,20,30"},
    {"BWSampler", "threshold:40", "Threshold:40"},
    {"ImageResizeFilter", "Bilinear,Box", "BILINEAR,BOX"},
    {"ImageRotationFilter", "Bicubic", "BICUBIC"},
    {"ImageProcessFlags", "off", "off"},
    {"ImageProcessValues", "96", "96.00"},
    {"InputResolutions", "200,300", "200,300"},
    {"IPSPageResolution", "1440", nullptr},
    {"ColorMapPercentage", "50", nullptr},
    {"FontResolution", "600", "600"},
    {"FontAliasing", "on", "on"},
    {"TTFontInterpreter", "bytecode", "ByteCode"},
    {"FontMetric", "on", "off"},
    {"SpaceGlyphNames", "space", "space"},
    {"TextPresentationFidelity", "OChar", "OChar"},
    {"CodedOutput", "off", "off"},
    {"RectangleThickness", "2.5", "2.50"},
    // PDF output
    {"PDFCompression", "off", "off"},
    {"PDFDocLimits", "100,,5", "100,,5"},
    {"PDFUIOptions", "on,off,on", "5"},
    {"PDFWinOptions", "off,off,off,on", "8"},
    {"PDFBookMark", "on", "on"},
    {"PDFFontHeightFactor", "1.5", "1.500000"},
    {"PDFSecurity", "Key=own,usr,128,1|2", "********,********,128,1|2"},
    {"PDFALevel", "u", "u"},
    {"PDFAIdentifier", "2,,1", "2,0,1,0,0"},
    {"PDFUALevel", "r", "R"},
    {"PDFUAIdentifier", "1,2", "1,2,0,0,0"},
    {"PDFCustomFilterStream", "off,on", "off,on"},
    {"FlateParameters", "9", "9"},
    {"OutputLanguage", "de-DE", "de-DE"},
    {"PDFVersion", "1.7", "1.7"},
    {"PageMode", "UseOutlines", "UseOutlines"},
    {"Attachments", "a.txt", "a.txt"},
    {"Sign", "on", "on"},
    {"SignPassword", "ABCDEF", "ABCDEF"},
    {"SignCertificateFile", "c.p12", "c.p12"},
    {"SignName", "N", "N"},
    {"SignReason", "R", "R"},
    {"SignLocation", "L", "L"},
    // AFP output
    {"AFPComplianceLevel", "is3", "is3"},
    {"AFPIS2ComplianceFlags", "off,on", "Off,On"},
    {"AFPOutputFlags", "off,on,off,on,on", "Off,On,Off,On,On"},
    {"IOCAColorSpace", "cmyk", "CMYK"},
    {"ResourceGroup", "1x", "1"},
    {"ColorTableEntry", "Pink,255,192,203", ""},
    {"MaxValueForSOCAResolve", "300", "44"},  // kept as its low 8 bits
    {"CurveSamplingFactor", "32", "32"},
    {"PrintableLineWidth", "2", "2"},
    {"GOCALineWidth", "3", "3"},
    {"GOCALineWidthFactor", "0.02", "0.020000"},
    {"MaxGraphicPrimitives", "50", "50"},
    {"MaxVectorObjects", "7", "7"},
    {"ROGTolerance", "10", "10"},
    {"ClipTolerance", "4", "4"},
    {"ImagePassThrough", "all", nullptr},  // normalised only once an image was tested
};

}  // namespace

// Sets and reads each option under its own, its lower-case and its upper-case name. The return
// code, the caller's text and the read-back value are all checked.
TEST(zorIniTest, EveryOptionNameSetsAndReadsBackInAnyLetterCase)
{
    // The table is meant to hold every option name, so a row added or removed needs this count
    // changed with it.
    EXPECT_EQ(162u, sizeof(kOptionCases) / sizeof(kOptionCases[0]));
    for (const OptionCase& c : kOptionCases) {
        const std::string spellings[3] = {c.name, lower(c.name), upper(c.name)};
        for (const std::string& spelling : spellings) {
            // A new record for each spelling, so a value left by the spelling before cannot make
            // the check pass.
            auto ini = makeIni();
            ini->setQuiet(true);  // the case values are valid; keep the console clean
            // A private copy: if the setter wrote into the text it was given, the comparison with
            // the table below would show it.
            std::string value = c.value;
            // Caught only to be printed with a failure; the console text is not itself checked
            // here.
            testing::internal::CaptureStderr();
            int rc = ini->setAttribute(spelling.c_str(), value.c_str(), false);
            std::string console = testing::internal::GetCapturedStderr();
            EXPECT_EQ(0, rc) << spelling;
            EXPECT_EQ(std::string(c.value), value) << spelling << ": caller's text changed";
            EXPECT_EQ(str(c.readBack), str(ini->getAttribute(spelling.c_str())))
                << spelling << " = " << c.value << " (console: " << console << ")";
        }
    }
}

// Names have to match in full, so one letter less or one more is refused. Refusal means -1 from
// the setter and null from the getter, with no console text, and it makes no difference whether
// the value comes from the INI file.
TEST(zorIniTest, UnknownOrShortenedNamesAreRefusedSilently)
{
    auto ini = makeIni();
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, ini->setAttribute("Resolutio", "300", false));
    EXPECT_EQ(-1, ini->setAttribute("Resolution2", "300", false));
    EXPECT_EQ(-1, ini->setAttribute("NoSuchOption", "1", true));
    EXPECT_EQ(-1, ini->setAttribute(nullptr, "1", true));
    EXPECT_EQ(nullptr, ini->getAttribute("NoSuchOption"));
    EXPECT_EQ(nullptr, ini->getAttribute(nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(240, ini->getPageResolution());
    // The second half of the chain does not answer names of the first.
    EXPECT_EQ(-1, ini->setAttributeExt1("Resolution", "300", false));
    // DSTBias belongs to the second half, so calling that half directly finds it.
    EXPECT_EQ(0, ini->setAttributeExt1("DSTBias", "30", false));
    EXPECT_EQ(nullptr, ini->getAttributeExt1("Resolution"));
}

// The return value tells only whether the option name is known. A value that is refused still
// gives 0, and the stored value stays as it was.
TEST(zorIniTest, InvalidNumbersWarnByChannelAndKeepTheValue)
{
    auto ini = makeIni();
    // This name is quoted in the warnings for INI values, so it has to be set before the cases
    // run.
    ini->setINIFileName("my.ini");
    ini->setQuiet(true);  // these warnings are printed whatever QuietMode says
    struct Case {
        const char* name;
        const char* value;
        // Passed as the last argument of setAttribute and tells that the value came from the INI
        // file. It selects the wording for Resolution and DSTBias; the rows for SOCA and curve
        // sampling show that this does not hold for every option.
        bool fromIni;
        // Compared as a whole, including whether the message ends with a line break. An empty text
        // means that the value is refused without a word. The values +1 and 1e3 count as not
        // numeric here.
        const char* expected;
    } cases[] = {
        {"Resolution", "abc", false,
         "Warning! Invalid page resolution (abc) to setAttribute function, Using default"},
        {"Resolution", "abc", true,
         "Warning! [Settings] Section: Invalid Page Resolution (abc) in (my.ini), Using default"},
        {"DSTBias", "x", true,
         "Warning! [Settings] Section: Invalid DST Bias value (x) in (my.ini), Using default(-60)"},
        {"DSTBias", "x", false, "Warning! Invalid DST Bias value (x) to setAttribute function, Using default(-60)\n"},
        {"MaxValueForSOCAResolve", "+1", false,
         "Warning! [Settings] Section: Invalid SOCA Color value (+1), Using default (145)"},
        {"CurveSamplingFactor", "1e3", true,
         "Warning! Invalid curve sampling factor value (1e3) to setAttribute function, Using default (64)"},
        {"PDFDocLimits", "many", false,
         "Warning! Invalid PDF document limits (many) to setAttribute function, Using default"},
        {"DevTestLevel", "1,2", false, "Warning! Invalid DevTest Level (1,2) to setAttribute function"},
        {"ImageMaxCacheSize", "big", false, ""},
        {"IPSPageResolution", "big", false, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, ini->setAttribute(c.name, c.value, c.fromIni));
        EXPECT_EQ(std::string(c.expected), testing::internal::GetCapturedStderr()) << c.name;
    }
    EXPECT_EQ("240", str(ini->getAttribute("Resolution")));
    EXPECT_EQ("-60", str(ini->getAttribute("DSTBias")));
    EXPECT_EQ("5242880", str(ini->getAttribute("ImageMaxCacheSize")));
    // Zero and negative resolutions are numeric and ignored without a message.
    testing::internal::CaptureStderr();
    ini->setAttribute("Resolution", "-5", false);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(240, ini->getPageResolution());
}

// Numbers are printed into one buffer in the record, so the next read overwrites the one before:
// after JPEGQuality is read, the pointer from Resolution shows 50. Callers that need two values
// must copy the first.
TEST(zorIniTest, ReadBackBufferIsSharedAndTextOptionsReturnTheirCopy)
{
    auto ini = makeIni();
    char* a = ini->getAttribute("Resolution");
    EXPECT_EQ("240", str(a));
    char* b = ini->getAttribute("JPEGQuality");
    EXPECT_EQ(a, b);
    EXPECT_EQ("50", str(a));
    // Text options return the pointer the record holds, not the buffer. The caller must not free
    // it, and the next setTitle replaces it.
    EXPECT_EQ(ini->getTitle(), ini->getAttribute("Title"));
}

// The section name is matched without regard to letter case, and PDFVersion reads the same through
// either section. A null section works like the form without a section.
TEST(zorIniTest, SectionFormRoutesPDFOutputToItsRecord)
{
    auto ini = makeIni();
    EXPECT_EQ(0, ini->setAttribute("pdfoutput", "PDFVersion", "1.6", true));
    EXPECT_EQ("1.6", str(ini->getAttribute("Settings", "PDFVersion")));
    EXPECT_EQ("1.6", str(ini->getAttribute("PDFOUTPUT", "PDFVersion")));
    EXPECT_EQ(0, ini->setAttribute(nullptr, "Resolution", "300", false));
    EXPECT_EQ(300, ini->getPageResolution());
    // In the PDF section even an empty option name gives 0, where the form without a section
    // answers -1 for an unknown name. Reading it back gives null.
    EXPECT_EQ(0, ini->setAttribute("PDFOutput", "", "x", false));
    EXPECT_EQ(nullptr, ini->getAttribute("PDFOutput", ""));
}

// ---------------------------------------------------------------------------
// Values given as text

TEST(zorIniTest, OutputFormatNamesSetFormatTypeAndUserBits)
{
    auto ini = makeIni();
    // One name sets two options: output format 16 and format type 8. Both count as chosen by the
    // user, so flags 2 and 128 are cleared together.
    ini->setAttribute("OutputFormat", "jpg", false);
    EXPECT_EQ("JPEG", str(ini->getAttribute("OutputFormat")));
    EXPECT_EQ("JPEG", str(ini->getAttribute("FormatType")));
    EXPECT_EQ(16u, ini->getOutputFormat());
    EXPECT_EQ(8, ini->getFormatType());
    EXPECT_FALSE(ini->isDefault(2));
    EXPECT_FALSE(ini->isDefault(128));
    EXPECT_EQ("jpg", str(ini->getDefaultOutputFormatExt()));

    auto other = makeIni();
    other->setOutputFormat("doc");
    EXPECT_EQ(1u, other->getOutputFormat());
    EXPECT_FALSE(other->isDefault(2));
    // The name png is no input format: the format stays 1 and flag 1 still says default. The input
    // name for PNG is pngin, which gives 1024 even inside quotes.
    other->setInputFormat("png");
    EXPECT_EQ(1u, other->getInputFormat());
    EXPECT_TRUE(other->isDefault(1));
    other->setInputFormat("\"pngin\"");
    EXPECT_EQ(1024u, other->getInputFormat());
    EXPECT_FALSE(other->isDefault(1));
}

// The name tiff is no format type. With TIFF output the warning names the default G4_FAX and the
// type is 4; with PDF output the warning says that the type is ignored.
TEST(zorIniTest, FormatTypeWarningsDependOnTheOutput)
{
    auto ini = makeIni();
    ini->setOutputFormat("TIFF");
    testing::internal::CaptureStderr();
    ini->setFormatType("tiff");
    EXPECT_EQ("Warning! Invalid Format Type (tiff), Using default Format G4_FAX\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(4, ini->getFormatType());
    ini->setOutputFormat("PDF");
    testing::internal::CaptureStderr();
    ini->setFormatType("tiff");
    EXPECT_EQ("Warning! Invalid Format Type (tiff), Ignoring Format Type\n",
              testing::internal::GetCapturedStderr());
    ini->setFormatType("G4D");
    EXPECT_EQ("G4_FAX(Dithered Output)", str(ini->getAttribute("FormatType")));
}

TEST(zorIniTest, SwitchesRotationAndModes)
{
    auto ini = makeIni();
    ini->setPageRotation("90");
    testing::internal::CaptureStderr();
    // A wrong angle does not keep the 90 set before; it goes back to 0.
    ini->setPageRotation("45");
    EXPECT_EQ("Warning! Invalid PageRotation (45). Using default value (0)\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, ini->getPageRotation());

    ini->setIOMode("std");
    // Choosing si after std leaves standard output on, while the unknown word below switches
    // standard input off.
    ini->setIOMode("si");
    EXPECT_TRUE(ini->isStdout());
    ini->setIOMode("bad");
    EXPECT_FALSE(ini->isStdin());

    // Three switches with the bits 1, 2 and 4. The first is on and the second off; the third is
    // not given and counts as on, so 1 + 4 = 5.
    ini->setImageProcessFlags("on,off");
    EXPECT_EQ(5u, ini->getImageProcessFlags());
    ini->setImageProcessFlags("off,off,off");
    EXPECT_EQ(0u, ini->getImageProcessFlags());
    // Four fields are more than there are switches. The list is not applied and all three bits
    // come out on, giving 7.
    ini->setImageProcessFlags("off,off,off,off");
    EXPECT_EQ(7u, ini->getImageProcessFlags());

    // Giving this option any value matters: even off for Quiet2 leaves the plain quiet mode on,
    // which is off by default.
    ini->setQuiet2("off");
    EXPECT_FALSE(ini->isQuiet2());
    EXPECT_TRUE(ini->isQuiet());

    ini->setCodePageDefaultCharacter("0x41");
    EXPECT_EQ(0x41, ini->getCodePageDefaultCharacter());
    // The prefix without digits is no hexadecimal value, so the text counts as characters and its
    // first one, 0, is used.
    ini->setCodePageDefaultCharacter("0x");
    EXPECT_EQ('0', ini->getCodePageDefaultCharacter());
    ini->setCodePageDefaultCharacter("A");
    EXPECT_EQ('A', ini->getCodePageDefaultCharacter());

    ini->setStrict("on");
    ini->setStrict(nullptr);  // null changes nothing
    EXPECT_TRUE(ini->isStrict());
    ini->setColor(nullptr);
    EXPECT_FALSE(ini->isColor());
    // One word sets two values, the creation mode 4 and the COLD format 1.
    ini->setOPFileCreationMode("DOC_COLD");
    EXPECT_EQ(4, ini->getOPFileCreationMode());
    EXPECT_EQ(1u, ini->getCOLDFormat());
}

// The level is a set of bits, each found by looking for its number in the text. In 32 both 2 and
// 32 are found, giving 2 + 0x20 = 0x22. The text 10 gives only 4; its digit 1 does not count as
// level 1.
TEST(zorIniTest, DeveloperTestLevelIsASubstringSearch)
{
    auto ini = makeIni();
    ini->setDevTestLevel("1,2");
    EXPECT_EQ(3, ini->devTestLevel);
    ini->setDevTest(true);
    // Replaces the whole level, so the developer test switched on just before is gone again.
    EXPECT_EQ(0, ini->setAttribute("DevTestLevel", "32", false));
    EXPECT_EQ(0x22, ini->devTestLevel);
    EXPECT_FALSE(ini->isDevTest());
    ini->setDevTestLevel("10");
    EXPECT_EQ(4, ini->getDevTestLevel());
    ini->setDevTestLevel(nullptr);
    EXPECT_EQ(0, ini->getDevTestLevel());
}

// The option is set in megabytes but reads back in bytes. Text from getAttribute must therefore
// not be fed back as a value: 5 would return as 5242880 megabytes.
TEST(zorIniTest, ImageMaxCacheSizeIsGivenInMegabytes)
{
    auto ini = makeIni();
    ini->setAttribute("ImageMaxCacheSize", "5", false);
    EXPECT_EQ(5242880u, ini->getImageMaxCacheSize());
    EXPECT_EQ("5242880", str(ini->getAttribute("ImageMaxCacheSize")));
    // More megabytes than 64 bits of bytes hold: the largest size, not 0.
    ini->setAttribute("ImageMaxCacheSize", "99999999999999999999999999999", false);
    EXPECT_EQ("18446744073709551615", str(ini->getAttribute("ImageMaxCacheSize")));
    // A negative size is numeric, so it is accepted and becomes 0.
    ini->setAttribute("ImageMaxCacheSize", "-3", false);
    EXPECT_EQ("0", str(ini->getAttribute("ImageMaxCacheSize")));
}

TEST(zorIniTest, ExceptionLogLevelAndIndexFormatWarnings)
{
    auto ini = makeIni();
    testing::internal::CaptureStderr();
    // The value 3 is a number but out of range, so the level goes to 1 with a warning.
    ini->setAttribute("ExceptionLoggingLevel", "3", false);
    EXPECT_EQ("Warning! Invalid Exception Log Level Value:3. Using default(1).\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, ini->getExceptionLogLevel());

    ini->setQuiet(true);
    // A writable array in capitals. The setter stores the name in lower case and has to change its
    // own copy only.
    char text[] = "CSV";
    ini->setIndexFormat(text);
    EXPECT_EQ("csv", str(ini->getIndexFormat()));
    EXPECT_STREQ("CSV", text);  // the caller's text is left as it is
    EXPECT_FALSE(ini->isDefault(4));
    testing::internal::CaptureStderr();
    // An unknown name does not keep csv but falls back to xml. The warning comes out although
    // quiet mode is on.
    ini->setIndexFormat("json");
    EXPECT_EQ("Warning! Invalid Index Format json - Using Default Format xml \n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("xml", str(ini->getIndexFormat()));
}

// The setter also changes state outside the record, which the scripting facility reads through
// vmrsf_getUnitBase. That state is not part of ini and outlives it. Null gives unit 1, the same as
// points, while the stored text is null.
TEST(zorIniTest, ScriptUnitBaseReachesTheScriptingFacility)
{
    auto ini = makeIni();
    struct Case {
        const char* text;
        int unit;
    } cases[] = {{"mm", 2}, {"INCH", 3}, {"points", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        ini->setScriptUnitBase(c.text);
        EXPECT_EQ(c.unit, vmrsf_getUnitBase()) << str(c.text);
        EXPECT_EQ(str(c.text), str(ini->getScriptUnitBase()));
    }
}

// The short form -l stores the level name LOGGING. The two setters treat an unknown word
// differently: setLoggingFonts leaves the level alone, setLogging resets it to 0.
TEST(zorIniTest, LoggingShortcuts)
{
    auto ini = makeIni();
    ini->setLogging("-l");
    EXPECT_EQ("LOGGING", str(ini->getLogLevel()));
    ini->setLoggingFonts("maybe");
    EXPECT_EQ("LOGGING", str(ini->getLogLevel()));
    ini->setLogging("nope");
    EXPECT_EQ("0", str(ini->getLogLevel()));
}

// ---------------------------------------------------------------------------
// Feature switches, locations and lists

TEST(zorIniTest, FeatureSwitchesAccumulateAndMatchIgnoringCase)
{
    auto ini = makeIni();
    EXPECT_FALSE(ini->isCustomer("UseGD"));
    ini->addPrivateKey("UseGD");
    EXPECT_TRUE(ini->isCustomer("UseGD"));
    ini->setAttribute("PKEY", "FlushLog", true);
    // Each key is stored with a comma after it, so keys can be appended in any number. The INI
    // option adds to the list as addPrivateKey does and does not replace it.
    EXPECT_EQ("UseGD,FlushLog,", str(ini->getPrivateKey()));
    EXPECT_TRUE(ini->isCustomer("flushlog"));
    EXPECT_TRUE(ini->isCustomer("GD"));  // substring search
    // An empty text is part of every text, so it matches as soon as there is a key list.
    EXPECT_TRUE(ini->isCustomer(""));
    EXPECT_FALSE(ini->isCustomer(nullptr));
    EXPECT_FALSE(ini->isCustomer("CELLS"));
    ini->addPrivateKey("");
    EXPECT_EQ("UseGD,FlushLog,", str(ini->getPrivateKey()));

    ini->setPKEYParam("IMG1,IMG2");
    EXPECT_TRUE(ini->isInPKEYParam("img1"));
    // Unlike the keys, parameters are compared as whole entries, so IMG10 does not answer for
    // IMG1.
    ini->setPKEYParam("IMG10");
    EXPECT_FALSE(ini->isInPKEYParam("IMG1"));
    EXPECT_FALSE(ini->isInPKEYParam(""));
}

TEST(zorIniTest, FormdefLinesFindTheFormDefinitionOfAMediumMap)
{
    auto ini = makeIni();
    EXPECT_EQ(nullptr, ini->getFormDefName("M1"));
    // The record takes over the strdup copy, which is why nothing is freed here. A line holds the
    // form definition, an equals sign and its medium maps; blanks around the names and a closing
    // comma are allowed.
    ini->addFormdef(strdup("  F1=M1,M2, "));
    ini->addFormdef(strdup("F2 = M3,"));
    struct Case {
        const char* map;
        // A map name matches as part of a line's text, ignoring letter case, and the first line
        // that fits wins: m fits both lines and gives F1.
        const char* formdef;
    } cases[] = {{"M3", "F2"}, {"m", "F1"}, {"M2", "F1"}, {"X9", nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases) {
        char* got = ini->getFormDefName(c.map);
        EXPECT_EQ(str(c.formdef), str(got)) << str(c.map);
        // The result is a new copy for the caller; free also accepts the null of the cases without
        // a match.
        free(got);
    }
}

TEST(zorIniTest, LogicalLocationsAndSpoolFileType)
{
    auto ini = makeIni();
    EXPECT_EQ(nullptr, ini->getLogicalLocation("FTP1"));
    // A null location is ignored and does not even create the list.
    ini->addLogicalLocation(nullptr);
    EXPECT_EQ(nullptr, ini->getLogicalLocationList());
    zorFTPLogicalLocation* ftp = new zorFTPLogicalLocation();
    ftp->setName("FTP1");
    ftp->setHostName("host");
    // The record keeps this very pointer, as the lookup below shows, and the test does not delete
    // it. Names are found in any letter case.
    ini->addLogicalLocation(ftp);
    EXPECT_EQ(ftp, ini->getLogicalLocation("ftp1"));
    EXPECT_EQ(nullptr, ini->getLogicalLocation("FTP2"));
    EXPECT_EQ(nullptr, ini->getLogicalLocation(nullptr));
    EXPECT_NE(nullptr, ini->getLogicalLocationAsString("Ftp1"));
    EXPECT_EQ(nullptr, ini->getLogicalLocationAsString("none"));

    // A resource path naming a defined location is valid as it stands.
    ini->setResourcePath("@ftp1");
    testing::internal::CaptureStderr();
    EXPECT_EQ("@ftp1", str(ini->getResourcePath()));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    ini->setSpoolFileType(new zorSpoolFileType());
    ini->setSpoolFileType(new zorSpoolFileType());  // the first one is deleted
    EXPECT_NE(nullptr, ini->getSpoolFileType());
    ini->setSpoolFileType(nullptr);
    EXPECT_EQ(nullptr, ini->getSpoolFileType());
    ini->setSpoolFileType(new zorSpoolFileType());  // released with the record
}

TEST(zorIniTest, FrontEndAndColourTableEntries)
{
    auto ini = makeIni();
    ini->setAttribute("SDK", "vmr", false);
    // The front ends exclude each other: choosing CheckIn switches Velmora off. An unknown name
    // after it changes nothing.
    ini->setAttribute("SDK", "checkin", false);
    EXPECT_EQ("CheckIn", str(ini->getAttribute("SDK")));
    EXPECT_FALSE(ini->isVelmora());
    ini->setAttribute("SDK", "other", false);
    EXPECT_TRUE(ini->isCheckIn());

    int before = ini->getAFPColorList()->getCount();
    // An entry is a name and three colour values. Two values are too few and six too many; both
    // are dropped, although the option itself still returns 0.
    EXPECT_EQ(0, ini->setAttribute("ColorTableEntry", "Pink,255,192", false));
    EXPECT_EQ(0, ini->setAttribute("ColorTableEntry", "Pink,1,2,3,4,5,6", false));
    EXPECT_EQ(before, ini->getAFPColorList()->getCount());
    EXPECT_EQ(nullptr, ini->getAFPColor("Pink"));
    // Empty fields are skipped, so the double comma and the one at the end do no harm: Pink and
    // its three values remain.
    EXPECT_EQ(0, ini->setAttribute("ColorTableEntry", "Pink,,255,192,203,", false));
    EXPECT_NE(nullptr, ini->getAFPColor("pink"));
    EXPECT_EQ(before + 1, ini->getAFPColorList()->getCount());
}

TEST(zorIniTest, InputFileNames)
{
    auto ini = makeIni();
    EXPECT_EQ(nullptr, ini->getInputFilenameList());
    ini->addInputFilename("a.afp");
    // Null is skipped, so the list holds two entries and not three.
    ini->addInputFilename(nullptr);
    ini->addInputFilename("b.afp");
    EXPECT_EQ("a.afp|b.afp", listEntries(ini->getInputFilenameList()));
    // A list owned by the test. It is declared after ini and so destroyed before it.
    zorLinkedList<char> mine(true);
    ini->setInputFilenameList(&mine);
    EXPECT_EQ(&mine, ini->getInputFilenameList());
    // Takes the pointer out while the list still exists; otherwise the record would be left
    // pointing to a destroyed object.
    ini->setInputFilenameList(nullptr);  // the caller's list is not freed by the record
}

// ---------------------------------------------------------------------------
// PDF and watermark values

TEST(zorIniTest, PDFSecurityFieldsAndPermissionWarnings)
{
    auto ini = makeIni();
    ini->setPDFSecurityUserPwd("keep");
    testing::internal::CaptureStderr();
    // The fields are owner password, user password, key length and permissions. The empty second
    // field leaves the user password as it was. Permission 9 is refused, so the flags stay at 192
    // while the other fields take effect.
    ini->setAttribute("PDFSecurity", "o,,128,9", false);
    EXPECT_EQ("Warning! Invalid Permission Flag 9 in PDFSecurity Option. Option Ignored.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("o", str(ini->getPDFSecurityOwnerPwd()));
    EXPECT_EQ("keep", str(ini->getPDFSecurityUserPwd()));
    EXPECT_EQ(128, ini->getPDFSecurityKeyLength());
    EXPECT_EQ(192, ini->getPDFSecurityFlags());

    // Everything up to the equals sign is dropped and blanks around a field are trimmed.
    // Permission 1 is worth 4 and permission 2 is worth 8, so 1|2 gives 12.
    ini->loadPDFSecurityOptions("Sec=own, usr ,40,1|2");
    EXPECT_EQ("own", str(ini->getPDFSecurityOwnerPwd()));
    EXPECT_EQ("usr", str(ini->getPDFSecurityUserPwd()));
    EXPECT_EQ(12, ini->getPDFSecurityFlags());
    // The flags are built anew each time: 0 gives 192 and 1 adds 4, making 196, with nothing left
    // of the 12 before.
    ini->loadPDFSecurityOptions("a,b,40,0|1");
    EXPECT_EQ(196, ini->getPDFSecurityFlags());

    // Passwords never come back in the clear.
    std::string read = str(ini->getAttribute("PDFSecurity"));
    // The number of asterisks is fixed: a password of one letter shows eight of them, so its
    // length is not given away either.
    EXPECT_EQ("********,********,40,0|1", read);
}

// Only the password fields are masked; the prefix K=, the key length, the permissions and other
// arguments stay readable. An empty password field stays empty, which shows that none was given.
TEST(zorIniTest, CommandLineArgumentsNeverCarryPasswords)
{
    auto ini = makeIni();
    ini->setCommandLineArguments("-ps:own,usr,128,1|2 -EPWD:plain -ps:K=o,,40 -o:pdf in.afp ");
    EXPECT_EQ("-ps:********,********,128,1|2 -EPWD:******** -ps:K=********,,40 -o:pdf in.afp ",
              str(ini->getCommandLineArguments()));
}

TEST(zorIniTest, PasswordsAreCutAt255Characters)
{
    auto ini = makeIni();
    // An over-long password is shortened to its first 255 characters and not refused.
    std::string longPwd(300, 'p');
    ini->setPDFSecurityOwnerPwd(longPwd.c_str());
    EXPECT_EQ(255u, strlen(ini->getPDFSecurityOwnerPwd()));
}

TEST(zorIniTest, PDFLimitsViewerOptionsAndIdentification)
{
    auto ini = makeIni();
    // The fields are pages, fonts and images, and an empty one counts as 0. A list clears the
    // format1 mark; a single number, as below, sets only the pages and sets the mark again.
    ini->setPDFDocLimits("100,,5");
    const _zorPDFDocLimits& l = ini->getPDFDocumentLimits();
    EXPECT_EQ(100u, l.maxPages);
    EXPECT_EQ(0u, l.maxFonts);
    EXPECT_EQ(5u, l.maxImages);
    EXPECT_FALSE(l.format1);
    ini->setAttribute("PDFDocLimits", "50", false);
    EXPECT_EQ("50", str(ini->getAttribute("PDFDocLimits")));
    EXPECT_EQ(50u, ini->getPDFDocumentLimits().maxPages);
    EXPECT_TRUE(ini->getFormat1());

    // An unknown level letter leaves the level at B.
    ini->setPDFAConformanceLevel('x');
    EXPECT_EQ('B', ini->getPDFAConformanceLevel());
    // The empty second field is the amendment number and becomes 0, so the 1 after it still goes
    // to the year.
    ini->setPDFAIdentifier("2,,1");
    EXPECT_EQ(2, ini->getPDFAIdentifier().part);
    EXPECT_EQ(0, ini->getPDFAIdentifier().amendmentNumber);
    EXPECT_EQ(1, ini->getPDFAIdentifier().amendmentYear);
}

// The fields are taken in order and a missing one keeps its present value, so a text alone changes
// only the first. Null leaves the defaults in place, and an empty text keeps Sample.
TEST(zorIniTest, WatermarkKeepsFieldsThatAreNotGiven)
{
    auto ini = makeIni();
    ini->loadWaterMarkDetails(nullptr);
    EXPECT_EQ("Confidential,Helvetica,600,60,189,219,231", str(ini->getAttribute("Watermark")));
    ini->loadWaterMarkDetails("Sample");
    EXPECT_EQ("Sample,Helvetica,600,60,189,219,231", str(ini->getAttribute("Watermark")));
    ini->loadWaterMarkDetails("");
    EXPECT_EQ("Sample", str(ini->getWaterMarkText()));
}

// ---------------------------------------------------------------------------
// Paths

TEST(zorIniTest, PathListsSplitAtCommas)
{
    struct Case {
        const char* text;
        // Each folder gets a closing slash unless it has one, and a name starting with @ is a
        // location and gets none. An empty field makes no entry of its own: its comma stays in
        // front of the next name, so a,,b gives a/ and ,b/.
        const char* entries;
    } cases[] = {
        {"a,b,@loc", "a/|b/|@loc"}, {"a,,b", "a/|,b/"}, {",a", ",a/"}, {"x/", "x/"},
    };
    for (const Case& c : cases) {
        zorLinkedList<char>* list = zorIni::setPathListMutator(nullptr, c.text);
        EXPECT_EQ(c.entries, listEntries(list)) << c.text;
        // The list is new and belongs to the caller.
        delete list;
    }
    EXPECT_EQ(nullptr, zorIni::setPathListMutator(nullptr, nullptr));
}

// Only relative entries are joined to the INI folder. Absolute paths and names starting with @
// stay as given, and script files are resolved as files, without a closing slash.
TEST(zorIniTest, RelativePathsBecomeAbsoluteAgainstTheIniFolder)
{
    auto ini = makeIni();
    ini->setINIFilePath("/etc/app");
    ini->setAttribute("LogPath", "logs", true);
    ini->setAttribute("OutputFilePath", "/var/log", true);
    ini->setAttribute("ResPath", "@FTP1", true);
    ini->setAttribute("ScriptProcedure", "scripts/run.pm", true);
    ini->setAttribute("ScriptWriter", "w.pm", true);
    ini->setAttribute("AFPFontPath", "fonts,/abs/fonts,@loc", true);
    // The argument is a bit mask choosing which paths to resolve; all bits set means all of them.
    // The overlay list alone is chosen with 0x40 in a test below.
    ini->updatePathsWithIniBasePath(~0ULL);
    EXPECT_EQ("/etc/app/logs/", str(ini->getLogPath()));
    EXPECT_EQ("/var/log/", str(ini->getOutputFilePath()));
    EXPECT_EQ("@FTP1", str(ini->getAttribute("ResPath")));
    EXPECT_EQ("/etc/app/scripts/run.pm", str(ini->getScriptFilename()));
    EXPECT_EQ("/etc/app/w.pm", str(ini->getScriptWriter()));
    EXPECT_EQ("/etc/app/fonts/|/abs/fonts/|@loc", listEntries(ini->getAFPFontPathList()));
    // A second resolution starts from the entries as given.
    ini->updatePathsWithIniBasePath(~0ULL);
    EXPECT_EQ("/etc/app/fonts/|/abs/fonts/|@loc", listEntries(ini->getAFPFontPathList()));
    // Resolving changes the list and not the option's text. This is what lets the second
    // resolution above begin from the given entries instead of adding the folder twice.
    EXPECT_EQ("fonts,/abs/fonts,@loc", str(ini->getAttribute("AFPFontPath")));
}

// A front end may take relative paths from a folder of its own (the
// command-line program: the current directory); "." is that folder itself.
TEST(zorIniTest, RelativePathsFollowTheBaseAFrontEndNames)
{
    struct Case {
        // An empty base counts like none, so the INI folder is used. A closing slash on the base
        // is not doubled, and a leading ./ of the path is dropped.
        const char* base; // null: none named
        const char* output;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, ".", "/etc/app/"},
        {"/home/user/work", ".", "/home/user/work/"},
        {"/home/user/work/", "./out", "/home/user/work/out/"},
        {"/home/user/work", "out", "/home/user/work/out/"},
        {"/home/user/work", "/abs", "/abs/"},
        {"", "out", "/etc/app/out/"},
    };
    for (const Case& c : cases) {
        auto ini = makeIni();
        ini->setINIFilePath("/etc/app");
        // The base has to be known before the paths are resolved below.
        if (c.base != nullptr)
            ini->setRelativePathBase(c.base);
        ini->setAttribute("OutputFilePath", c.output, true);
        ini->setAttribute("AFPFontPath", c.output, true);
        ini->updatePathsWithIniBasePath(~0ULL);
        EXPECT_EQ(c.expected, str(ini->getOutputFilePath())) << c.output;
        EXPECT_EQ(c.expected, listEntries(ini->getAFPFontPathList())) << c.output;
    }
}

TEST(zorIniTest, IniFileNameWithFolder)
{
    TempDir dir;
    std::string named = dir.path + "/my.ini";
    auto ini = makeIni();
    // The text is split at its last slash: the folder part becomes the INI folder and the rest the
    // file name. Flag 32 then says that the user chose them.
    ini->setINIFileName(named.c_str());
    EXPECT_EQ("my.ini", str(ini->getINIFileName()));
    EXPECT_EQ(dir.path + "/", str(ini->getINIFilePath()));
    EXPECT_FALSE(ini->isDefault(32));
    // A name equal to the default apart from letter case takes the default spelling. It has no
    // folder part, so the folder set before stays.
    ini->setINIFileName("VELMORA.INI");
    EXPECT_EQ("velmora.ini", str(ini->getINIFileName()));
    EXPECT_EQ(dir.path + "/", str(ini->getINIFilePath()));
}

TEST(zorIniTest, VerifyPathsFallsBackAndListsCheckEntries)
{
    TempDir dir;
    std::string out = dir.sub("out");
    auto ini = makeIni();
    // The temporary folder serves as INI folder. Of the relative names used below only out exists
    // in it; nolog, nocp and missing do not.
    ini->setINIFilePath(dir.path.c_str());
    ini->setOutputFilePath("out");
    ini->setLogLevel("LOGGING");
    ini->setLogPath("nolog");
    ini->setCodePagePath("nocp");
    ini->setTempPath(out.c_str());
    ini->setAttribute("OverlayPath", "out,missing", true);
    ini->updatePathsWithIniBasePath(~0ULL);
    // Resolving alone does not look at the disk, so the missing folder is still in the list here.
    EXPECT_EQ(dir.path + "/out/|" + dir.path + "/missing/", listEntries(ini->getOverlayPathList()));

    testing::internal::CaptureStderr();
    ini->verifyPaths();
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, console.find("Warning! Invalid Log File Path " + dir.path + "/nolog/ \n"));
    // The missing log folder gives way to out, which is both the output and the temporary folder
    // in this test.
    EXPECT_EQ(out + "/", str(ini->getLogPath()));
    EXPECT_EQ("./", str(ini->getCodePagePath()));  // neither nocp nor afpcp exists here

    // Once verified, a missing list entry is replaced by the INI folder.
    testing::internal::CaptureStderr();
    // Only the overlay list is resolved again. It starts from the option's text, so the missing
    // entry is there once more and is checked this time.
    ini->updatePathsWithIniBasePath(0x40);
    console = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              console.find("Warning! Invalid Overlay Path List file path " + dir.path + "/missing/\n"));
    EXPECT_EQ(dir.path + "/out/|" + dir.path + "/", listEntries(ini->getOverlayPathList()));

    // An INI folder set after verification must exist.
    try {
        ini->setINIFilePath("/no/such/folder");
        // Reached only when the setter accepts the folder; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (zorException* e) {
        // The exception is thrown as a pointer, so whoever catches it has to delete it.
        delete e;
    }
}

// Mode DOC does not check the index folder, so even a missing one stays. The modes that write an
// index need it to exist and fall back to the output folder, with a warning only when the user had
// named one.
TEST(zorIniTest, VerifyPathsChoosesTheIndexFolderByFileCreationMode)
{
    TempDir dir;
    // The closing slash is added here because the stored paths are compared with these texts as
    // they stand.
    std::string out = dir.sub("out") + "/";
    std::string idx = dir.sub("idx") + "/";
    struct Case {
        const char* mode;
        const char* indexPath;  // set by the user, or nullptr
        std::string expected;
        const char* warning;
    } cases[] = {
        {"DOC", "/no/such/index/", "/no/such/index/", nullptr},
        {"DOC_INDEX", "/no/such/index/", out, "Warning! Invalid Index Path /no/such/index/"},
        {"DOC_COLD", idx.c_str(), idx, nullptr},
        {"DOC_INDEX", nullptr, out, nullptr},
    };
    for (const Case& c : cases) {
        auto ini = makeIni();
        ini->setINIFilePath(dir.path.c_str());
        ini->setOutputFilePath(out.c_str());
        // The code page and temporary folders are pointed at an existing one, so the index folder
        // is what varies between the cases.
        ini->setCodePagePath(dir.path.c_str());
        ini->setTempPath(dir.path.c_str());
        ini->setOPFileCreationMode(c.mode);
        if (c.indexPath != nullptr)
            ini->setAttribute("IndexPath", c.indexPath, true);
        testing::internal::CaptureStderr();
        ini->verifyPaths();
        std::string console = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.expected, str(ini->getIndexFilePath())) << c.mode;
        // Checks both directions: the message has to appear in the case that names a warning and
        // has to be absent in the others.
        EXPECT_EQ(c.warning != nullptr, console.find("Invalid Index Path") != std::string::npos) << console;
        if (c.warning != nullptr) {
            EXPECT_NE(std::string::npos, console.find(c.warning));
        }
    }
}

// Other folders fall back to a replacement, but a missing output folder ends the run with an
// exception after message E103 has gone to the console.
TEST(zorIniTest, VerifyPathsRefusesAMissingOutputFolder)
{
    TempDir dir;
    auto ini = makeIni();
    ini->setINIFilePath(dir.path.c_str());
    ini->setOutputFilePath((dir.path + "/none").c_str());
    testing::internal::CaptureStderr();
    // A flag instead of a check inside the handler, so the capture is ended on both paths before
    // anything is compared.
    bool thrown = false;
    try {
        ini->verifyPaths();
    } catch (zorException* e) {
        thrown = true;
        delete e;
    }
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(thrown);
    EXPECT_NE(std::string::npos, console.find("E103"));
}

// The getter does the checking itself. The given folder and then samples/resource are tried, and
// ./ is what remains. The test counts on the working directory having no samples/resource. Two
// calls give only the two messages of the first.
TEST(zorIniTest, ResourcePathWarnsOncePerRun)
{
    TempDir dir;
    auto ini = makeIni();
    ini->setResourcePath((dir.path + "/none").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ("./", str(ini->getResourcePath()));
    ini->getResourcePath();
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Warning! Invalid resource path " + dir.path +
                  "/none, Using default (samples/resource)\n"
                  "Warning! Invalid resource path samples/resource, Using current directory (./)\n",
              console);
}

// ---------------------------------------------------------------------------
// Output file-name pattern

TEST(zorIniTest, FilenamePatternBuildsNames)
{
    // One pattern with the page and document numbers it is built for. A pattern is a format
    // followed by words, and each conversion takes the next word: for page 7, %s and _%05d with
    // SPOOLNAME and PAGEID give ABC and _00007. An unknown word counts as empty text, so NOSUCH
    // leaves only _5. A missing word after the comma gives no name at all.
    struct Case {
        const char* pattern;
        int64_t page, doc;
        const char* expected;  // nullptr: no name
    } cases[] = {
        {"\"%s\",SPOOLNAME", 7, 3, "ABC"},
        {"\"%s_%05d\",SPOOLNAME,PAGEID", 7, 3, "ABC_00007"},
        {"\"doc%ld.pdf\",DOCID", 7, 7, "doc7.pdf"},
        {"\"x%s\",PAGEID", 12, 3, "12"},
        {"\"%s_%d\",NOSUCH,DOCID", 1, 5, "_5"},
        {"\"100%%%s\",SPOOLNAME", 1, 1, "100%ABC"},
        {"\"%s-%s\",PID,SPOOLNAME", 1, 1, "P9-ABC"},
        {"\"%-6s|\",SPOOLNAME", 1, 1, "ABC   |"},
        {"\"%x\",PAGEID", 255, 1, "ff"},
        // Every printf form of one value: grouping and locale-digit flags,
        // an argument position (each segment has its one value).
        {"\"%'d\",PAGEID", 1234567, 1, "1234567"},
        {"\"%I05d\",PAGEID", 42, 1, "00042"},
        {"\"%1$s_%1$05d\",SPOOLNAME,PAGEID", 7, 1, "ABC_00007"},
        {"\"a%s\",", 1, 1, nullptr},
        {"\"\"", 1, 1, ""},
        // A format without quotes is taken whole, UTF-8 letters and all.
        {"abcdef", 1, 1, "abcdef"},
        {"\xc3\xa9\xe2\x82\xac", 1, 1, "\xc3\xa9\xe2\x82\xac"},
        {"a_%s,SPOOLNAME", 1, 1, "a_ABC"},
    };
    for (const Case& c : cases) {
        auto ini = makeIni();
        ini->setFilenamePattern(c.pattern);
        // A second name from the same pattern is the same: a pattern that
        // failed to parse keeps failing.
        for (int round = 0; round < 2; ++round) {
            // The arguments are page, document, process id and spool name. The name is allocated
            // for the caller, who frees it; null stands for no name.
            char* name = ini->buildFilename(c.page, c.doc, "P9", "ABC");
            EXPECT_EQ(str(c.expected), str(name)) << c.pattern << " round " << round;
            free(name);
        }
    }
}

// The words belong to the record and not to one pattern. A format without words uses those of the
// pattern before, and only when there have been none do its conversions stay in the name as plain
// text.
TEST(zorIniTest, FilenamePatternWithoutWordsKeepsPreviousWords)
{
    auto ini = makeIni();
    char* name = nullptr;
    ini->setFilenamePattern("\"n%s.%d\"");
    name = ini->buildFilename(1, 2, "P", "S");
    EXPECT_EQ("n%s.%d", str(name));  // no words yet: segments as they stand
    free(name);
    ini->setFilenamePattern("\"%s\",PID");
    // The name is not looked at; it is built so that PID is in use as a word before the next
    // pattern arrives without one.
    free(ini->buildFilename(1, 2, "P", "S"));
    ini->setFilenamePattern("\"<%s>\"");
    name = ini->buildFilename(1, 2, "P", "S");
    EXPECT_EQ("<P>", str(name));
    free(name);
    // Without a pattern there is no name, whatever words are left from before.
    ini->setFilenamePattern(nullptr);
    EXPECT_EQ(nullptr, ini->buildFilename(1, 2, "P", "S"));
}

// The time differs from run to run, so only lengths are checked: 12 characters in the default
// form, and 4 for %Y, the year. The part after the colon is a strftime format.
TEST(zorIniTest, FilenamePatternTimestamp)
{
    auto ini = makeIni();
    ini->setFilenamePattern("\"%s\",TIMESTAMP");
    char* name = ini->buildFilename(1, 1, "P", "S");
    // Stops the test here, since strlen below cannot take a null pointer.
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(12u, strlen(name));
    free(name);
    ini->setFilenamePattern("\"%s\",TIMESTAMP:%Y");
    name = ini->buildFilename(1, 1, "P", "S");
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(4u, strlen(name));
    free(name);
}

TEST(zorIniTest, FilenamePatternRefusesUnsafeConversions)
{
    // Each segment is printed with exactly one value. %n would write through that value, and a
    // star would take its width or precision from an argument that is not there. The row with two
    // percent signs is an incomplete conversion, and the last two ask for a width of 9999 and a
    // precision of 999.
    const char* bad[] = {
        "\"%s%n\",SPOOLNAME,PAGEID",
        "\"%*d\",PAGEID",
        "\"%.*s\",SPOOLNAME",
        "\"%-%d\",PAGEID",
        "\"%9999d\",PAGEID",
        "\"%.999s\",SPOOLNAME",
    };
    for (const char* pattern : bad) {
        auto ini = makeIni();
        testing::internal::CaptureStderr();
        // The pattern is checked when the option is set, so a bad one is refused before a name is
        // ever built from it.
        ini->setAttribute("FilenamePattern", pattern, true);
        std::string console = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, console.find("Warning! Invalid FilenamePattern (")) << pattern;
        EXPECT_NE(std::string::npos, console.find("is not allowed. Pattern ignored.")) << pattern;
        // The previous pattern stays in force and still names documents.
        EXPECT_EQ("\"%s\",SPOOLNAME", str(ini->getFilenamePattern())) << pattern;
        // A refused pattern does not count as the user's choice, so flag 8 still says default.
        EXPECT_TRUE(ini->isDefault(8));
        char* name = ini->buildFilename(1, 1, "P", "SPOOL");
        EXPECT_EQ("SPOOL", str(name));
        free(name);
    }
}
