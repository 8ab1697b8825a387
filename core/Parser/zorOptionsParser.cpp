/*
 * Turns the command line into settings on the shared option model that ini points to. Work is done
 * in two passes: parsePrimaryConfigOptions() picks out the few options needed before the INI file
 * is read, and parse() later walks the arguments again and applies them in order. An argument with
 * a leading dash is split at its first colon and goes to setAttributeOption() when it has one,
 * else to setFlagOption(); other arguments are input files. Both handlers look through constant
 * tables first or last and treat the special cases in code. Result codes steer the loop: a
 * negative one ends it at once.
 */
#include "zorOptionsParser.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFOutConfig.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Flags that set one option to a fixed value.
struct FlagOption {
    // Spelled without the leading dash and matched as a whole word without regard to case, so "q"
    // does not catch "-q2".
    const char* flag;
    const char* option;
    const char* value;   // null: the flag as typed
};

// The first matching row wins, and setFlagOption() tests its special flags (such as v, si, std,
// sign) before it comes here, so a row with one of those names would never be reached. Names that
// look alike may set different options: JPEG chooses an output format, JPG a format type.
const FlagOption kFlagOptions[] = {
    {"l", "LoggingLevel", "LOGGING"},
    {"q", "QuietMode", "on"},
    {"q2", "Quiet2Mode", "on"},
    {"s", "Statistic", "on"},
    {"p", "Protocol", "on"},
    {"c", "Color", "on"},
    {"u", "GenerateUniqueFile", "on"},
    {"pv", "LaunchPreview", "on"},
    {"lf", "LoggingLevel", "FONT"},
    {"bm", "PDFBookMark", "on"},
    {"po", "PageOutput", "on"},
    {"lpdin", "InputFormat", nullptr},
    {"mmdin", "InputFormat", nullptr},
    {"afpin", "InputFormat", nullptr},
    {"tiffin", "InputFormat", nullptr},
    {"pdfin", "InputFormat", nullptr},
    {"asciiin", "InputFormat", nullptr},
    {"jpegin", "InputFormat", nullptr},
    {"bmpin", "InputFormat", nullptr},
    {"pcxin", "InputFormat", nullptr},
    {"gifin", "InputFormat", nullptr},
    {"pngin", "InputFormat", nullptr},
    {"dpc", "PDFCompression", "off"},
    {"sod", "SaveOCDataOnDisk", "on"},
    {"nco", "CodedOutput", "off"},
    {"AFP", "OutputFormat", "AFP"},
    {"PDF", "OutputFormat", "PDF"},
    {"PDFA", "OutputFormat", "PDFA"},
    {"PDFUA", "OutputFormat", "PDFUA"},
    {"PNG", "OutputFormat", "PNG"},
    {"JPEG", "OutputFormat", "JPEG"},
    {"ASCII", "OutputFormat", "ASCII"},
    {"GIF", "OutputFormat", "GIF"},
    {"PCX", "OutputFormat", "PCX"},
    {"html", "OutputFormat", "html"},
    {"TIF", "OutputFormat", "TIF"},
    {"TIFF", "OutputFormat", "TIF"},
    {"strict", "Strict", "on"},
    {"SCALETOGRAY", "Alias", nullptr},
    {"PRESERVEBLACK", "Alias", nullptr},
    {"ALL", "FileCreationMode", nullptr},
    {"PAGE", "FileCreationMode", nullptr},
    {"DOC_INDEX", "FileCreationMode", nullptr},
    {"DOC", "FileCreationMode", nullptr},
    {"DOC_MERGE", "FileCreationMode", nullptr},
    {"DOC_COLD", "FileCreationMode", nullptr},
    {"HUFFMAN", "FormatType", nullptr},
    {"G3_FAX", "FormatType", nullptr},
    {"G3", "FormatType", nullptr},
    {"G4_FAX", "FormatType", nullptr},
    {"G4", "FormatType", nullptr},
    {"G3D", "FormatType", nullptr},
    {"G4D", "FormatType", nullptr},
    {"G4_FAX_FO", "FormatType", nullptr},
    {"PACK", "FormatType", nullptr},
    {"LZW", "FormatType", nullptr},
    {"UNCOMPRESSED", "FormatType", nullptr},
    {"JPG", "FormatType", nullptr},
    {"BW", "FormatType", nullptr},
    {"NOCMYKTORGB", "CMYKTORGB", "off"},
    {"zornop", "ZORNOP", "on"},
    {"devtest", "DevTest", "on"},
    {"mos", "MemoryOutputStream", "on"},
    {"fa", "FontAliasing", "on"},
    {"flush", "Flush", "on"},
    {"ari", "AutoRotateImage", "on"},
};

// Value options that hand their value unchanged to one option.
struct ValueOption {
    const char* name;
    const char* option;
};

// These names are looked up before the number table and before the special cases in
// setAttributeOption(), so a name added here hides a later one of the same spelling. The value is
// passed on unchecked, and it may be empty.
const ValueOption kValueOptions[] = {
    {"rp", "ResPath"},
    {"ovp", "OverlayPath"},
    {"rf", "ResourceGroupFilename"},
    {"psp", "PageSegmentPath"},
    {"pd", "PagedefFilename"},
    {"fdp", "FormDefPath"},
    {"xf", "DocumentIndexFilename"},
    {"ocp", "ObjectContainerPath"},
    {"fd", "FormdefFilename"},
    {"pdp", "PageDefPath"},
    {"ll", "LoggingLevel"},
    {"wm", "Watermark"},
    {"lp", "LogPath"},
    {"sa", "ScriptArgument"},
    {"cp", "CpPath"},
    {"sp", "ScriptProcedure"},
    {"fp", "ExtFontPath"},
    {"swa", "ScriptWriterArgument"},
    {"mf", "MappingDefFilename"},
    {"sw", "ScriptWriter"},
    {"pk", "PKEY"},
    {"sub", "ScriptUnitBase"},
    {"pkp", "PKEYParam"},
    {"ttfi", "TTFontInterpreter"},
    {"ap", "AFPFontPath"},
    {"tp", "TempPath"},
    {"sft", "SpoolFileType"},
    {"dcp", "CodePage"},
    {"op", "OutputFilePath"},
    {"bwd", "BarcodeWidth"},
    {"cf", "ColdFormat"},
    {"bht", "BarcodeHeight"},
    {"r", "PageRotation"},
    {"pui", "PDFUIOptions"},
    {"of", "OutputFormat"},
    {"pwn", "PDFWinOptions"},
    {"ps", "PDFSecurity"},
    {"fnpt", "FilenamePattern"},
    {"pdfaid", "PDFAIdentifier"},
    {"cfe", "CustomFileExtension"},
    {"pdfuaid", "PDFUAIdentifier"},
    {"fpm", "FlateParameters"},
    {"olang", "OutputLanguage"},
    {"rgp", "ResourceGroup"},
    {"os", "OutputSize"},
    {"acl", "AFPComplianceLevel"},
    {"isf", "ImageResizeFilter"},
    {"ipf", "ImageProcessFlags"},
    {"irf", "ImageRotationFilter"},
    {"ipv", "ImageProcessValues"},
    {"tpf", "TextPresentationFidelity"},
    {"pcfs", "PDFCustomFilterStream"},
    {"is2cf", "AFPIS2ComplianceFlags"},
    {"aof", "AFPOutputFlags"},
    {"ppcf", "PDFParserConfFile"},
    {"sis", "SkipImageSize"},
    {"pesf", "PDFAExtSchemaDefFile"},
    {"oscale", "OutputScale"},
    {"s2s", "ScaleToSize"},
    {"ir", "InputResolutions"},
    {"ipt", "ImagePassThrough"},
    {"bws", "BWSampler"},
    {"atts", "Attachments"},
    {"pgmd", "PageMode"},
    {"spwd", "SignPassword"},
    {"scf", "SignCertificateFile"},
    {"sname", "SignName"},
    {"sreason", "SignReason"},
    {"sloc", "SignLocation"},
    {"pov", "PDFVersion"},
};

// Value options with a number: what is accepted and what is said otherwise.
enum Accept {
    ACCEPT_ANY_NUMBER,    // any number
    ACCEPT_NONZERO,       // 0 ignored silently
    ACCEPT_POSITIVE,      // 0 or less ignored silently
    ACCEPT_PERCENT,       // 0 to 100
    ACCEPT_NONZERO_WARN0  // 0 has its own warning
};
// Tells which arguments are handed to the warning text, so it must agree with the placeholders
// there: SHOW_NONE prints the text as it is, SHOW_VALUE needs one %s, and the others need %s
// followed by %d, a floating-point placeholder or %ld. A mismatch is undefined behavior in
// fprintf.
enum Shown { SHOW_NONE, SHOW_VALUE, SHOW_VALUE_INT, SHOW_VALUE_REAL, SHOW_VALUE_LONG };

// One row describes the whole handling of a numeric option: how the value is read for the test,
// which range passes, and what is printed when it does not. setNumberOption() is the code that
// interprets it.
struct NumberOption {
    const char* name;
    const char* option;
    // Chooses atof or strtoll for the range test only; the option model receives the typed text in
    // both cases.
    bool real;
    Accept accept;
    // For ACCEPT_PERCENT this must not be null: setNumberOption() takes a null warning as the sign
    // that the value was accepted.
    const char* warning;       // null: ignored without message
    Shown shown;
    bool always;               // printed also in QuietMode
    // Used for the message only. Nothing here stores it as a setting, so it has to be kept equal
    // to the default that is really in force.
    double shownDefault;
    // Printed with the same Shown mode as the normal warning, so both texts of a row need the same
    // placeholders.
    const char* zeroWarning;   // ACCEPT_NONZERO_WARN0 only
};

// When adding a row, check the warning's placeholders against the Shown column, and set
// zeroWarning if the row uses ACCEPT_NONZERO_WARN0. For example, rogt has %s and %d with
// SHOW_VALUE_INT and 20, so a refused value x gives "Invalid ROG Tolerance Value:(x). Using
// default(20)."
const NumberOption kNumberOptions[] = {
    {"ell", "ExceptionLoggingLevel", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid Exception Log Level Value:(%s). Using default(1).\n", SHOW_VALUE, true, 0, nullptr},
    {"pfh", "PDFFontHeightFactor", true, ACCEPT_ANY_NUMBER, nullptr, SHOW_NONE, true, 0, nullptr},
    {"imcs", "ImageMaxCacheSize", true, ACCEPT_ANY_NUMBER, nullptr, SHOW_NONE, true, 0, nullptr},
    {"pc", "PageParse", false, ACCEPT_ANY_NUMBER, "Warning! Invalid page parse count value.\n", SHOW_NONE, true, 0,
     nullptr},
    {"jq", "JPEGQuality", false, ACCEPT_PERCENT, "Warning! Invalid JPEG Quality (%s)\n", SHOW_VALUE, true, 0, nullptr},
    {"pr", "Resolution", false, ACCEPT_NONZERO, "Warning! Invalid resolution. Using Resolution from Ini file\n",
     SHOW_NONE, false, 0, nullptr},
    {"dc", "DocumentCount", false, ACCEPT_NONZERO,
     "Warning! Invalid Document Count Value. Using Default from Ini file\n", SHOW_NONE, false, 0, nullptr},
    {"mc", "MaxCols", false, ACCEPT_NONZERO,
     "Warning! Invalid ASCII Column Value. Using Maximum Column from Ini file\n", SHOW_NONE, false, 0, nullptr},
    {"mr", "MaxRows", false, ACCEPT_NONZERO, "Warning! Invalid ASCII Row Value. Using Maximum Row from Ini file \n",
     SHOW_NONE, false, 0, nullptr},
    {"sd", "StartingDocument", false, ACCEPT_NONZERO_WARN0,
     "Warning! Invalid Start Document ID Value. Option is ignored.\n", SHOW_NONE, true, 0,
     "Warning! Start Document ID Value is Zero. Option is ignored.\n"},
    {"ed", "EndingDocument", false, ACCEPT_NONZERO_WARN0,
     "Warning! Invalid End Document ID Value. Option is ignored.\n", SHOW_NONE, true, 0,
     "Warning! End Document ID Value is Zero. Option is ignored.\n"},
    {"ct", "ColorTolerance", false, ACCEPT_POSITIVE,
     "Warning! Invalid color tolerance %s. Using color tolerance from Ini file\n", SHOW_VALUE, false, 0, nullptr},
    {"mgp", "MaxGraphicPrimitives", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid Max Graphic Primitives Value:(%s). Using default(%d).\n", SHOW_VALUE_INT, true, 100, nullptr},
    {"mvo", "MaxVectorObjects", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid Max Vector Objects Value:(%s). Using default(%d).\n", SHOW_VALUE_INT, true, -1, nullptr},
    {"cpt", "ClipTolerance", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid Clip Tolerance Value:(%s). Using default(%d).\n", SHOW_VALUE_INT, true, 5, nullptr},
    {"mvsr", "MaxValueForSOCAResolve", false, ACCEPT_POSITIVE,
     "Warning! Invalid value %s for Max value for SOCA resolve. Using default(%d)\n", SHOW_VALUE_INT, false, 145,
     nullptr},
    {"rogt", "ROGTolerance", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid ROG Tolerance Value:(%s). Using default(%d).\n", SHOW_VALUE_INT, true, 20, nullptr},
    // The default of these two is a real number, shown as one.
    {"rt", "RectangleThickness", true, ACCEPT_ANY_NUMBER,
     "Warning! Invalid Rectangle Thickness Value:(%s). Using default(%.1f).\n", SHOW_VALUE_REAL, true, 5.0, nullptr},
    {"csf", "CurveSamplingFactor", false, ACCEPT_NONZERO,
     "Warning! Invalid curve sampling factor (%s). Using default value (%d)\n", SHOW_VALUE_INT, false, 64, nullptr},
    {"plw", "PrintableLineWidth", false, ACCEPT_NONZERO,
     "Warning! Invalid printable line width (%s). Using default value (%d)\n", SHOW_VALUE_INT, false, 1, nullptr},
    {"glw", "GOCALineWidth", false, ACCEPT_NONZERO,
     "Warning! Invalid GOCA line width (%s). Using default value (%d)\n", SHOW_VALUE_INT, false, 1, nullptr},
    {"glwf", "GOCALineWidthFactor", true, ACCEPT_NONZERO,
     "Warning! Invalid GOCA line width factor(%s). Using default value (%.2f inches)\n", SHOW_VALUE_REAL, false, 0.01,
     nullptr},
    {"fr", "FontResolution", false, ACCEPT_NONZERO,
     "Warning! Invalid raster font resolution (%s). Using default value (%d)\n", SHOW_VALUE_INT, false, 300, nullptr},
    {"dst", "DSTBias", false, ACCEPT_ANY_NUMBER, "Warning! Invalid DST Bias Value:(%s). Using default(%d).\n",
     SHOW_VALUE_INT, true, -60, nullptr},
    {"ipr", "IPSPageResolution", false, ACCEPT_ANY_NUMBER,
     "Warning! Invalid IPS Page Resolution:(%s). Using default (%ld).\n", SHOW_VALUE_LONG, true, 2880, nullptr},
    {"cmp", "ColorMapPercentage", false, ACCEPT_ANY_NUMBER, nullptr, SHOW_NONE, true, 0, nullptr},
};

// A null on either side counts as unequal, even when both are null, so callers need no check of
// their own.
bool equalsIgnoreCase(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// Usage lines: the switch, then the description from the 32nd character on.
struct UsageLine {
    const char* option;
    const char* text;
};

// The help text is cut into six tables because usage() prints lines between them that do not fit
// the two-column form, such as those for -wm, -ncm, -ll, -ps and -fnpt. Moving an entry to another
// table moves it across one of those lines.
const UsageLine kUsage[] = {
    {"-pr:200/240/300", "Set page resolution"},
    {"-std", "Read input from standard input and write output to standard output"},
    {"-si", "Read input from standard input"},
    {"-so", "Write output to standard output"},
    {"-lpdin", "Input is line data, read by the spool file type"},
    {"-mmdin", "Input is mixed-mode data, laid out by a page definition"},
    {"-pdfin", "Input is PDF"},
    {"-sft:<section>", "Spool file type of line data: the INI section that describes it"},
    {"-AFP/PDF/TIFF/JPEG/ASCII/PNG", "Output file format"},
    {"-html", "HTML output, written by the script writer"},
    {"-PDFA[:B]", "PDF/A output file format, Level B is default"},
    {"-PAGE", "Create one output file per page"},
    {"-DOC", "Create one output file per document"},
    {"-ALL", "Create one output file for all documents"},
    {"-DOC_INDEX", "Create one output file per document with an index file"},
    {"-DOC_MERGE", "Merge all documents into one output file"},
    {"-DOC_COLD", "Create one output file per document for COLD archiving"},
    {"-po", "Single page output"},
    {"-mc:n", "Maximum columns of an ASCII page"},
    {"-mr:n", "Maximum rows of an ASCII page"},
    {"-dc:n", "Number of documents to process"},
    {"-c", "Color output"},
    {"-G4/G4D/G3/G3D/UNCOMPRESSED/PACK/JPG/LZW", "TIFF sub format"},
    {"-BW", "Black and white AFP image output"},
    {"-r:90,180,270,portrait,landscape", "Page Rotation"},
    {"-ct:<color tolerance>", "Color tolerance to map RGB/CMYK values to spot color, value could between 0 to 255"},
    {"-bm", "Create PDF bookmarks"},
    {"-ip:C:\\velmora", "Set ini path"},
    {"-if:C:\\velmora\\velmora.ini", "Set ini file name"},
    {"-rp:<path>", "Set resource path"},
    {"-lp:<path>", "Set log path"},
    {"-cp:<path>", "Set code page path"},
    {"-ap:<path list>", "Set AFP font path list"},
    {"-fp:<path>", "Set external font path"},
    {"-op:<path>", "Set output path"},
    {"-xp:<path>", "Set index path"},
    {"-ovp:<path list>", "Set overlay path list"},
    {"-psp:<path list>", "Set page segment path list"},
    {"-fdp:<path list>", "Set form definition path list"},
    {"-dcp:<code page>", "Set default code page"},
    {"-sd:n", "Start document id"},
    {"-ed:n", "End document id"},
    {"-jq:n", "JPEG Quality used to compress object data, where n could be 1 to 100"},
    {"-os:<width>,<height>|<paper>", "Output page size"},
};

const UsageLine kUsage2[] = {
    {"-sa:<arguments>", "Script arguments"},
    {"-sp:<script file>", "Script procedure file"},
    {"-sw:<script file>", "Script writer of HTML output"},
    {"-fd:<form definition>", "Form definition file name"},
    {"-pd:<page definition>", "Page definition file name"},
    {"-rf:<resource file>", "Resource group file name"},
    {"-xf:<index file>", "Document index file name"},
    {"-pp:fp[-tp]", "Process Pages from page (fp) to page (tp), e.g.: -pp:100-200."},
    {"-sod", "Save object container data on disk"},
    {"-u", "Generate unique output file names"},
    {"-Strict", "Stop on missing resources"},
    {"-p", "Write a protocol file"},
    {"-q", "Turn quiet mode on"},
};

const UsageLine kUsage3[] = {
    {"-l", "Turn logging on"},
    {"-lf", "Turn font logging on"},
};

const UsageLine kUsage4[] = {
    {"-pv", "Launch preview"},
    {"-s", "Write statistics"},
    {"-ell:1|2", "Exception logging level"},
};

const UsageLine kUsage5[] = {
    {"-tp", "Set temporary path"},
    {"-nocmyktorgb", "Do not convert CMYK colors to RGB"},
    {"-pfh:<factor>", "PDF font height factor"},
    {"-imcs:<MB>", "Image cache size in megabytes"},
    {"-mvo:n", "Maximum vector objects"},
};

const UsageLine kUsage6[] = {
    {"-isf:<stretch>,<shrink>", "Image resize filters"},
    {"-irf:<filter>", "Image rotation filter"},
    {"-is2cf:<flags>", "AFP IS/2 compliance flags"},
    {"-ppcf:<file>", "PDF parser configuration file"},
    {"-ari", "Rotate images automatically"},
    {"-ipv", "Image process values"},
    {"-atts:<attachments list>", "List of attachments in JSON format."},
    {"-pgmd:<page mode>", "Page mode, possible values are UseNone (default) OR UseOutlines OR UseThumbs OR UseAttachments"},
    {"-sign", "Sign the PDF output"},
    {"-spwd:<Encrypted password>", "Encrypted password, to decrypt the PKCS#12 Certificate file"},
    {"-scf:<certificate file>", "PKCS#12 certificate file"},
    {"-sName:<name>", "Name of the signer"},
    {"-sReason:<reason>", "Reason for signing"},
    {"-sLoc:<location>", "Location of signing"},
    {"-epwd:<Plain Password>", "Print Encrypted password"},
    {"-h or -?", "Show this help"},
    {"-v", "Display version"},
};

// Each line starts with a line feed instead of ending with one, so whatever is printed last must
// close the output itself. The switch is padded to 28 characters; a longer one, such as the list
// of TIFF sub formats, is not cut but pushes its description to the right.
void printUsageLines(const UsageLine* lines, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        fprintf(pSTDERR, "\n  %-28s --> %s", lines[i].option, lines[i].text);
}

} // namespace

// Neither argument strings nor option model are copied or owned: argv must stay valid as long as
// the parser is used, and the global pool must already hold the option model, since the pointer is
// fetched once here.
zorOptionsParser::zorOptionsParser(int argc, char** argv)
    : argc(argc), argv(argv), ini(zorGlobalDSPool::getSingleton()->getIni())
{
}

// Only drops the borrowed pointers; the argument array and the option model belong to others and
// live on.
zorOptionsParser::~zorOptionsParser()
{
    argv = nullptr;
    ini = nullptr;
}

// First pass, meant to run before the INI file is read, because -if and -ip decide which file that
// is. Options it does not know are passed over without a message, as parse() judges them later. It
// also records the complete argument line, with passwords masked, and returns 0 in every case.
long zorOptionsParser::parsePrimaryConfigOptions()
{
    std::string all;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        // Each compared length includes the colon, which keeps "-pk:" from catching "-pkp:" and
        // makes arg plus that length the start of the value. Only "-devtest" is compared without a
        // colon, so that both the plain flag and "-devtest:level" match.
        if (strncasecmp(arg, "-if:", 4) == 0)
            ini->setINIFileName(arg + 4);
        else if (strncasecmp(arg, "-ip:", 4) == 0)
            ini->setINIFilePath(arg + 4);
        else if (strncasecmp(arg, "-devtest", 8) == 0)
            ini->setDevTest(true);
        else if (strncasecmp(arg, "-pk:", 4) == 0)
            ini->setPrivateKey(arg + 4);
        else if (strncasecmp(arg, "-pkp:", 5) == 0)
            ini->setPKEYParam(arg + 5);
        else if (strncasecmp(arg, "-tpr:", 5) == 0)
            ini->setTransformationProfile(arg + 5);
        // The recorded arguments go to statistics and messages: never a
        // password in the clear.
        std::unique_ptr<char[]> shown(zorUtils::maskPasswords(arg, true));
        // Every argument is followed by a blank, the last one too: "-q" and "a.afp" are recorded
        // as "-q a.afp ".
        all += shown.get();
        all += ' ';
    }
    ini->setCommandLineArguments(all.c_str());
    return 0;
}

// Second pass. Options take effect in the order typed, and the returned code is that of the last
// option handled, since a later option overwrites an earlier code that was not negative. After a
// negative code the remaining arguments, the front end settings and the file list are skipped, but
// what earlier arguments set stays in the option model.
int zorOptionsParser::parse()
{
    int result = RESULT_OK;
    std::string files;
    bool anyFile = false;
    for (int i = 1; i < argc && result >= 0; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr)
            continue;
        if (arg[0] == '-') {
            // The split is at the first colon, so a value may contain more of them. For
            // "-op:C:\out" the body is "op:C:\out", the colon stands at index 2, and the value
            // position passed on is 3, where "C:\out" begins.
            const char* body = arg + 1;
            const char* colon = strchr(body, ':');
            if (colon != nullptr)
                result = setAttributeOption(body, static_cast<int>(colon - body) + 1);
            else
                result = setFlagOption(body);
        } else {
            // A file name is recorded twice: singly here, and in the blank-separated text that
            // goes to setFilenameList() after the loop.
            addInputFilename(arg);
            if (anyFile)
                files += ' ';
            files += arg;
            anyFile = true;
        }
    }
    if (result < 0)
        return result;

    // The front end completes the settings after all arguments.
    if (ini->isCheckIn()) {
        // This chain must stay behind the argument loop: the front end's settings are then applied
        // last, after any output format or creation mode given on the command line. Only the first
        // front end that matches is applied.
        ini->setOutputFormat(static_cast<uint64_t>(zorIni::OUT_AFP));
        ini->setOPFileCreationMode("DOC_INDEX");
        ini->setMemoryOutputStream(true);
    } else if (ini->isCheckOut()) {
        ini->setOutputFormat(static_cast<uint64_t>(zorIni::OUT_AFP));
        ini->setOPFileCreationMode("DOC_MERGE");
        // The inner double quotes are part of the pattern: its format part has to be enclosed in
        // them, as the help text for -fnpt says.
        ini->setFilenamePattern("\"build\"");
    } else if (ini->isVelmora()) {
        ini->setOPFileCreationMode("ALL");
        ini->setMemoryOutputStream(true);
        // Set through the setters directly, because the options -sd and -ed refuse zero with a
        // warning. Document limits given on the command line are replaced here.
        ini->setStartDocumentID(0);
        ini->setEndDocumentID(0);
    } else if (ini->isTIFF2PDF()) {
        ini->setOutputFormat(static_cast<uint64_t>(zorIni::OUT_PDF));
        ini->setOPFileCreationMode("DOC_MERGE");
        ini->setMemoryOutputStream(true);
    }
    // Without a file argument the setter is not called, so a list already in the option model is
    // not overwritten with an empty text.
    if (anyFile)
        ini->setFilenameList(files.c_str());
    return result;
}

// Applies just the dash arguments without a colon once more, through the same handler as parse().
// Input files, value options and front end settings are not touched. Flags that print, such as -v,
// print again, and a negative code stops the walk and is returned; other codes end up as
// RESULT_OK.
int zorOptionsParser::processForFlagOptions()
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr || arg[0] != '-' || strchr(arg, ':') != nullptr)
            continue;
        int result = setFlagOption(arg + 1);
        if (result < 0)
            return result;
    }
    return RESULT_OK;
}

// Takes the option without its dash and puts the dash back before masking, so that maskPasswords()
// sees the same form as in the first pass. It only prints the message and the help; the caller
// chooses the result code.
void zorOptionsParser::reportUnknown(const char* body)
{
    // The value of a mistyped password option is not echoed either.
    std::string shown = std::string("-") + body;
    std::unique_ptr<char[]> masked(zorUtils::maskPasswords(shown.c_str(), true));
    fprintf(pSTDERR, "\n ==> Unknown or wrong use of Option: ");
    fprintf(pSTDERR, "%s\n\n", masked.get());
    usage();
}

// Handles an option without a colon, given without its dash. Flags that print something, set
// several values or bypass setAttribute() are tested one by one; the rest come from kFlagOptions.
// An option that needs a value but was typed without a colon, such as "-op", matches nothing and
// is reported as unknown.
int zorOptionsParser::setFlagOption(const char* flag)
{
    if (flag == nullptr)
        return RESULT_NULL;
    if (equalsIgnoreCase(flag, "h") || equalsIgnoreCase(flag, "?")) {
        usage();
        return RESULT_HELP;
    }
    if (equalsIgnoreCase(flag, "v")) {
        const char* version = ini->getVelmoraVersion();
        // The null test is needed because printing a null pointer with %s is undefined.
        fprintf(pSTDERR, "\nRunning %s\n", version != nullptr ? version : "");
        return RESULT_VERSION;
    }
    if (equalsIgnoreCase(flag, "vall")) {
        const char* all = velmora_getVersionAll();
        fprintf(pSTDERR, "\nRunning %s", all != nullptr ? all : "");
        return RESULT_VERSION_ALL;
    }
    // Accepted without setting anything here; without this test they would be reported as unknown
    // and end with RESULT_STOP.
    if (equalsIgnoreCase(flag, "fm") || equalsIgnoreCase(flag, "ncm"))
        return RESULT_OK;
    if (equalsIgnoreCase(flag, "si")) {
        ini->setStdin(true);
        return RESULT_OK;
    }
    if (equalsIgnoreCase(flag, "so")) {
        ini->setStdout(true);
        return RESULT_OK;
    }
    if (equalsIgnoreCase(flag, "std")) {
        ini->setStdin(true);
        ini->setStdout(true);
        return RESULT_OK;
    }
    if (equalsIgnoreCase(flag, "iASCII")) {
        // One flag makes three settings: the ASCII info switch, ASCII as the output format, and
        // quiet mode, which silences those option warnings that respect it.
        ini->setAsciiInfo(true);
        ini->setAttribute("OutputFormat", "ASCII", false);
        ini->setAttribute("QuietMode", "on", false);
        return RESULT_OK;
    }
    if (equalsIgnoreCase(flag, "sign")) {
        // Signing is kept in the PDF output configuration and not as a named attribute, which is
        // why this flag cannot be a table row.
        ini->getPDFOutConfig()->setSign("on");
        return RESULT_OK;
    }
    for (const FlagOption& f : kFlagOptions) {
        if (equalsIgnoreCase(flag, f.flag)) {
            // For rows with a null value the user's own spelling is passed on: "-g4" matches the
            // row G4 and hands over "g4".
            ini->setAttribute(f.option, f.value != nullptr ? f.value : flag, false);
            return RESULT_OK;
        }
    }
    reportUnknown(flag);
    return RESULT_STOP;
}

// Tells through known whether the name is a numeric option; the result code cannot, as it is
// RESULT_OK on every path. A refused value is thus no parse error: the setting is left alone, a
// warning may be printed, and parse() goes on.
int zorOptionsParser::setNumberOption(const char* name, const char* value, bool& known)
{
    known = false;
    for (const NumberOption& n : kNumberOptions) {
        if (!equalsIgnoreCase(name, n.name))
            continue;
        known = true;
        const char* warning = nullptr;
        // Text that isInt() refuses skips the range test. If the row has no warning, as with pfh
        // or cmp, the option is dropped in silence.
        if (!zorUtils::isInt(value)) {
            warning = n.warning;
        } else {
            // The number serves only for the comparisons below. A value beyond the range of long
            // long is clamped by strtoll, so it still counts as nonzero, and the original text is
            // what gets stored.
            double number = n.real ? atof(value) : static_cast<double>(strtoll(value, nullptr, 10));
            switch (n.accept) {
            case ACCEPT_ANY_NUMBER:
                break;
            case ACCEPT_NONZERO:
                // Zero leaves the earlier setting in place without a word: "-pr:0" changes
                // nothing. A negative number passes this test, unlike under ACCEPT_POSITIVE.
                if (number == 0)
                    return RESULT_OK;
                break;
            case ACCEPT_POSITIVE:
                if (number <= 0)
                    return RESULT_OK;
                break;
            case ACCEPT_PERCENT:
                // Both ends are accepted: "-jq:0" and "-jq:100" are stored, while "-jq:101" is
                // refused with "Invalid JPEG Quality (101)".
                if (number < 0 || number > 100)
                    warning = n.warning;
                break;
            case ACCEPT_NONZERO_WARN0:
                if (number == 0)
                    warning = n.zeroWarning;
                break;
            }
            // A null warning doubles as the mark of an accepted value, so each refusal above must
            // either return or set a warning that is not null.
            if (warning == nullptr) {
                ini->setAttribute(n.option, value, false);
                return RESULT_OK;
            }
        }
        // The option keeps its value; the warning, if the row has one.
        if (warning != nullptr && (n.always || !ini->isQuiet())) {
            // The default is held as a double for all rows, so it has to be cast to the type its
            // placeholder expects; for mvsr 145.0 is passed as the int 145. The warning text
            // itself is the format string here, except under SHOW_NONE.
            switch (n.shown) {
            case SHOW_NONE: fputs(warning, pSTDERR); break;
            case SHOW_VALUE: fprintf(pSTDERR, warning, value); break;
            case SHOW_VALUE_INT: fprintf(pSTDERR, warning, value, static_cast<int>(n.shownDefault)); break;
            case SHOW_VALUE_REAL: fprintf(pSTDERR, warning, value, n.shownDefault); break;
            case SHOW_VALUE_LONG: fprintf(pSTDERR, warning, value, static_cast<long>(n.shownDefault)); break;
            }
        }
        return RESULT_OK;
    }
    return RESULT_OK;
}

// Handles "name:value"; valuePosition is the index just behind the colon. The name is tried in
// kValueOptions, then in the number table, then in the chain of special cases, and the first match
// ends the search.
int zorOptionsParser::setAttributeOption(const char* body, int valuePosition)
{
    // A position equal to the length is allowed and means an empty value: "op:" has length 3 and
    // position 3. Only a position beyond the terminating zero, or one that leaves no room for the
    // colon, is refused.
    if (body == nullptr || valuePosition <= 0 || static_cast<size_t>(valuePosition) > strlen(body))
        return RESULT_NULL;
    std::string nameText(body, static_cast<size_t>(valuePosition - 1));
    const char* name = nameText.c_str();
    const char* value = body + valuePosition;

    for (const ValueOption& v : kValueOptions) {
        if (equalsIgnoreCase(name, v.name)) {
            ini->setAttribute(v.option, value, false);
            return RESULT_OK;
        }
    }
    bool known = false;
    int result = setNumberOption(name, value, known);
    // The flag must be asked, not the result: RESULT_OK is also returned for a name that is not in
    // the number table.
    if (known)
        return result;

    if (equalsIgnoreCase(name, "devtest")) {
        // The first pass has already turned developer test mode on; what this branch adds is the
        // level.
        ini->setDevTest(true);
        ini->setDevTestLevel(value);
    } else if (equalsIgnoreCase(name, "xp")) {
        ini->setAttribute("IndexPath", value, false);
        // The path needs this flag set besides its value, so the option cannot be a plain row of
        // kValueOptions.
        ini->setUserDefinedIniAttributeFlag(64);
    } else if (equalsIgnoreCase(name, "pp")) {
        // The comma is tested before the dash, since a list such as "2-3,5" may hold both. Without
        // a comma, "100-200" sets start and end, "5-" only the start, "-7" only the end, and "5"
        // only the start.
        const char* dash = strchr(value, '-');
        if (strchr(value, ',') != nullptr) {
            // A list of pages and stretches ("2-3,5"): the run writes those
            // pages and no others.
            if (!ini->setPageList(value))
                fprintf(pSTDERR, "Warning! Invalid parse from page value, Using default(1).\n");
        } else if (dash != nullptr) {
            std::string from(value, static_cast<size_t>(dash - value));
            // The two halves are checked separately: an empty or non-numeric one is left out
            // without a message, and the other still takes effect.
            if (!from.empty() && zorUtils::isInt(from.c_str()))
                ini->setAttribute("StartingPage", from.c_str(), false);
            if (dash[1] != '\0' && zorUtils::isInt(dash + 1))
                ini->setAttribute("EndingPage", dash + 1, false);
        } else if (zorUtils::isInt(value)) {
            ini->setAttribute("StartingPage", value, false);
        } else {
            fprintf(pSTDERR, "Warning! Invalid parse from page value, Using default(1).\n");
        }
    } else if (equalsIgnoreCase(name, "TIF") || equalsIgnoreCase(name, "TIFF")) {
        ini->setAttribute("OutputFormat", "TIF", false);
        // The value is the TIFF sub format: "-TIFF:G4" gives output format TIF with format type
        // G4. JPEG is renamed because the format type is called JPG, as in the flag table.
        ini->setAttribute("FormatType", equalsIgnoreCase(value, "JPEG") ? "JPG" : value, false);
    } else if (equalsIgnoreCase(name, "AFP")) {
        ini->setAttribute("OutputFormat", "AFP", false);
        // BW is the only format type taken here. With any other value the output format is still
        // AFP, and only the format type is ignored.
        if (equalsIgnoreCase(value, "BW"))
            ini->setAttribute("FormatType", value, false);
        else if (!ini->isQuiet())
            fprintf(pSTDERR, "Warning! Invalid AFP format type \"%s\". Ignoring format type.\n", value);
    } else if (equalsIgnoreCase(name, "DOC_INDEX") || equalsIgnoreCase(name, "DOC_COLD")) {
        // The creation mode is passed in its fixed spelling whatever case was typed, and the value
        // becomes the index format.
        ini->setAttribute("FileCreationMode", equalsIgnoreCase(name, "DOC_INDEX") ? "DOC_INDEX" : "DOC_COLD", false);
        ini->setAttribute("IndexFormat", value, false);
    } else if (equalsIgnoreCase(name, "xft")) {
        // The mode is read at this moment, so the option that selects DOC_INDEX or DOC_COLD has to
        // come before -xft unless the mode is already in force. In any other mode the value is
        // ignored without a message.
        int mode = ini->getOPFileCreationMode();
        if (mode == zorIni::FCM_DOC_INDEX || mode == zorIni::FCM_DOC_COLD)
            ini->setAttribute("IndexFormat", value, false);
    } else if (equalsIgnoreCase(name, "PDFA") || equalsIgnoreCase(name, "PDFUA")) {
        bool ua = equalsIgnoreCase(name, "PDFUA");
        ini->setAttribute("OutputFormat", ua ? "PDFUA" : "PDFA", false);
        // Only the first character of the value is the level, so "-PDFA:Basic" would store "B"; an
        // empty value stores an empty text.
        char level[2] = {value[0], '\0'};
        ini->setAttribute(ua ? "PDFUALevel" : "PDFALevel", level, false);
    } else if (equalsIgnoreCase(name, "sdk")) {
        // Other values are ignored without a message and do not count as an unknown option.
        if (equalsIgnoreCase(value, "checkin") || equalsIgnoreCase(value, "checkout") ||
            equalsIgnoreCase(value, "vmr") || equalsIgnoreCase(value, "t2p"))
            ini->setAttribute("SDK", value, false);
    } else if (equalsIgnoreCase(name, "clr")) {
        zorIniItems parts(value);
        // Four items are required and two more are optional; missing ones are passed as null. With
        // five items the fifth is handed over and the sixth is null. Any other count is ignored
        // without a message.
        if (parts.count >= 4 && parts.count <= 6)
            ini->addAFPColor(parts.item[0], parts.item[1], parts.item[2], parts.item[3],
                             parts.count > 4 ? parts.item[4] : nullptr, parts.count > 5 ? parts.item[5] : nullptr);
    } else if (equalsIgnoreCase(name, "nco")) {
        ini->setAttribute("CodedOutput", "off", false);
    } else if (equalsIgnoreCase(name, "epwd")) {
        printEncryptedPassword(value);
        // Printing the encrypted password is a task of its own, so the option reports RESULT_STOP,
        // also when the encryption gave no result.
        return RESULT_STOP;
    } else if (equalsIgnoreCase(name, "if") || equalsIgnoreCase(name, "ip") || equalsIgnoreCase(name, "tpr")) {
        // taken before the INI file was read
    } else {
        reportUnknown(body);
        // An unknown option with a value yields RESULT_HELP, while an unknown flag yields
        // RESULT_STOP; code that looks at the result has to allow for both.
        return RESULT_HELP;
    }
    return RESULT_OK;
}

// Passes one name to the option model. It does not extend the joined file list, which parse()
// builds itself.
int zorOptionsParser::addInputFilename(const char* name)
{
    if (name == nullptr)
        return RESULT_NULL;
    ini->addInputFilename(name);
    return RESULT_OK;
}

// Encrypts through the library and prints the result to the error stream. A failure, whether
// thrown or returned as null, ends the method without a message from here.
void zorOptionsParser::printEncryptedPassword(const char* plainPassword)
{
    char* encrypted = nullptr;
    try {
        encrypted = velmora_encryptPassword(const_cast<char*>(plainPassword));
    } catch (zorException* e) {
        // The exception is thrown as a pointer, so the one who catches it has to delete it.
        delete e;
        return;
    }
    if (encrypted == nullptr)
        return;
    // Only the encrypted form is shown: the plain password never goes to the
    // console or the log, also not in developer test mode.
    fprintf(pSTDERR, "Encrypted Password: %s\n", encrypted);
    // The text was allocated by the library and goes back through its own release function, not
    // through delete[].
    velmora_freePassword(encrypted);
}

// Prints the complete help to the error stream, table by table, with the irregular lines in
// between. It changes no setting and does not end the program; callers signal that through their
// result code.
void zorOptionsParser::usage()
{
    const char* version = ini->getVelmoraVersion();
    // An argument array may be empty or start with a null, so the program name falls back to an
    // empty text.
    const char* program = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    fprintf(pSTDERR, "\nRunning %s\n", version != nullptr ? version : "");
    fprintf(pSTDERR, "Velmora document transformation SDK\n");
    fprintf(pSTDERR, "Support: see the documentation delivered with the product\n\n");
    fprintf(pSTDERR, "\nUsage : %s [Options] AFP-File", program);
    fprintf(pSTDERR, "\n  Options:");
    printUsageLines(kUsage, sizeof(kUsage) / sizeof(kUsage[0]));
    fprintf(pSTDERR, "\n  -wm:wmText,<FontName>,<FontSize>");
    fprintf(pSTDERR, "\n\t<RotAngle>,<RedMask>,<GreenMask>,<BlueMask> --> Watermark Details");
    printUsageLines(kUsage2, sizeof(kUsage2) / sizeof(kUsage2[0]));
    fprintf(pSTDERR, "\n  -ncm                         --> No console message, turn on standard error redirection to file");
    fprintf(pSTDERR, "\n                                   (vmr_msg_<timestamp>.txt in the system path)");
    printUsageLines(kUsage3, sizeof(kUsage3) / sizeof(kUsage3[0]));
    fprintf(pSTDERR, "\n  -ll:1,2,3,4,5,6,[RES|(ResType)+],[INFO|WARN|DEBUG|INWARN|OUTWARN] --> Sets the logging level.ResType "
                     "is one or more out of OLY,PSEG,FNTR,CDP,MMAP,FDEF,IOB");
    printUsageLines(kUsage4, sizeof(kUsage4) / sizeof(kUsage4[0]));
    fprintf(pSTDERR, "\n  -ps:[<OwnerPwd>][,[<UserPwd>][,[<Key Length>][,<Permission Flags>]]] --> Set PDF Security Options");
    printUsageLines(kUsage5, sizeof(kUsage5) / sizeof(kUsage5[0]));
    // This text is a format string itself, so the doubled percent sign is needed to show the user
    // '%s'; a single one would make fprintf look for an argument that is not passed.
    fprintf(pSTDERR, "\n  -fnpt:\"'%%s',SPOOLNAME\"       --> Filename pattern (without extension) for naming output files");
    fprintf(pSTDERR, "\n                                   (see the key FilenamePattern in velmora.ini)");
    fprintf(pSTDERR, "\n                                   The format part must be enclosed in double quotes, which must");
    fprintf(pSTDERR, "\n                                   be escaped when called from a batch file or script");
    printUsageLines(kUsage6, sizeof(kUsage6) / sizeof(kUsage6[0]));
    // Closes the help with line feeds, since the lines before it only begin with one.
    fprintf(pSTDERR, "\n  -vall                        --> Display version product and its sub components\n\n");
}
