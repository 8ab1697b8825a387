// zorIni: setting and reading options by name (setAttribute/getAttribute).
//
// Every option name is one row of the table below, in the order of the
// option list: its name, the half of the name chain that sets it (1 is
// setAttribute, 2 setAttributeExt1) and the half that reads it, how its value
// is checked, the warning for a non-numeric value (the INI form, whose second
// "%s" is the INI file name, and the API form), the setter and the read-back.
//
// Names match as whole texts without regard to case. An unknown name is not
// an error: setting gives -1 and reading gives null, without a message.
#include "zorIni.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorString.h"
#include "zorColor.h"
#include "zorImgUtils.h"
#include "zorPDFOutConfig.h"
#include "zorUtils.h"

namespace {
// The user-set bit of FileCreationMode: set when the INI file, a switch
// or a name/value pair sets it (a mode a caller's family implies, or the
// default, is no user's choice). The same bit in zorIniAttributes.cpp and
// zorIniColor.cpp (there kModeChosenByUser).
const unsigned kFileCreationModeSet = 2048;

// Says how setByTable treats a value before the setter of its row runs. The kind does not convert
// anything itself: every kind but V_ANY sends the text through the one test zorUtils::isInt, and
// the conversion is written in the row, mostly zorIniToInt for V_INT and toReal for V_REAL. A new
// row therefore needs both a kind and a matching conversion.
enum ValueKind : unsigned char {
    // No test is made, so such a setter also receives null when the caller passed no value, and an
    // empty text when the value was all white space. The rows for SDK and PDFALevel handle null
    // themselves for this reason.
    V_ANY = 0,   // the setter interprets the text
    V_INT = 1,   // numeric text required; decimal integer part
    V_REAL = 2,  // numeric text required; floating point
};

// Conversion for the V_REAL rows. strtod reads the longest numeric start of the text, so "2.5"
// gives 2.5 and a text with no number at its start gives 0 without an error; this is why
// setByTable tests the text before the setter runs. The text must not be null. Narrowing to float
// keeps whole numbers exact up to 16777216; above that, neighbouring values can fall together.
float toReal(const char* text)
{
    return static_cast<float>(strtod(text, nullptr));
}

// Lower-case form for the switch options. A masked bit can be passed directly, because any
// non-zero number converts to true: in the PDFCustomFilterStream row flags of 2 read back as
// "off,on".
const char* onOff(bool b)
{
    return b ? "on" : "off";
}

// Capitalised form for the AFP flag lists. It takes the masked value itself and not a bool, in the
// full width of the 64-bit flag words, so a high bit would not be lost on the way. With
// AFPOutputFlags at 5 the masks 1, 2, 4, 8 and 16 give "On,Off,On,Off,Off".
const char* onOffTitle(uint64_t bit)
{
    return bit ? "On" : "Off";
}

// A writable copy for the setters that take `char*`; they may cut it up.
std::unique_ptr<char, void (*)(void*)> mutableCopy(const char* v)
{
    // strdup allocates with malloc, so the deleter has to be free and not delete. A null value
    // stays null, and unique_ptr does not call the deleter for it, so the callee can still tell a
    // missing value from an empty one.
    return std::unique_ptr<char, void (*)(void*)>(v ? strdup(v) : nullptr, free);
}

// Fills a warning of the table: each "%s" in turn with the value and the INI
// file name, "%d" with the default shown. The warnings are constant texts of
// this file; the value is copied, never used as a format.
void printWarning(const char* format, const char* value, const char* iniName, const char* number)
{
    // The whole message is built first and written with one call, so the pieces of one warning
    // stay together. Example: a text with "(%s) in (%s), Using default (%d)", the value "abc", the
    // INI name "x.ini" and the number "145" becomes "(abc) in (x.ini), Using default (145)".
    std::string out;
    // Null pointers become empty texts, because appending a null char pointer to a std::string is
    // undefined. The order matters: the first "%s" takes the value, the second the INI file name.
    // Texts with a single "%s", such as the API forms, leave the file name unused.
    const char* texts[2] = {value ? value : "", iniName ? iniName : ""};
    int nextText = 0;
    // Looking one character ahead at p[1] stays inside the text: while *p is not the terminator,
    // p[1] is at worst the terminator itself.
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A third or later "%s" would add nothing, so a wrong count of placeholders cannot
            // read past the two texts.
            out += nextText < 2 ? texts[nextText] : "";
            ++nextText;
            // Steps onto the letter of the placeholder; the loop's own increment then steps past
            // it. Without this the "s" would be copied into the message as well.
            ++p;
        } else if (p[0] == '%' && p[1] == 'd') {
            // The number arrives as text, which lets "%d" show values such as "0.01" or "-1"
            // exactly as the table spells them.
            out += number ? number : "";
            ++p;
        } else {
            // Any other character is copied as it is, a "%" before another letter included. A line
            // end appears in the output only where the table text has one.
            out += *p;
        }
    }
    // Chosen anew for each warning, so a stream put into pSTDERR later is picked up; while it is
    // null the process's standard error is used.
    FILE* console = pSTDERR ? pSTDERR : stderr;
    fputs(out.c_str(), console);
    // Brings the warning out at once even if the chosen stream is buffered, so it keeps its place
    // among other output and is not lost if the run ends abruptly.
    fflush(console);
}

}  // namespace

// One option of the table in findOption. The rows are filled by position, so the order of these
// fields is part of the table's format: moving or adding a field means changing every row and the
// NOWARN macro, which stands for three of them. The functions are plain pointers, and the object
// to work on is passed in, so one constant table serves every zorIni object.
struct zorIni::OptionRow {
    // Also compared by setByTable, which recognises PDFDocLimits by this text; renaming that row
    // would switch off its special handling.
    const char* name;
    // The two halves are separate because they can differ for one option. ImageResizeFilter and
    // ResourceGroup are set in half 2 but read in half 1, and PDFALevel is set in half 1 but read
    // in half 2. Callers of the plain setAttribute and getAttribute do not notice, since those try
    // both halves; callers of the Ext1 methods do.
    unsigned char setHalf;
    unsigned char readHalf;
    // Used only by setByTable before the setter runs. Reading ignores it.
    ValueKind kind;
    // Used when the value came from the INI file. It is one of three neighbouring fields that
    // NOWARN fills with null. A checked row without a text, such as IPSPageResolution or
    // ColorMapPercentage, drops a non-numeric value silently.
    const char* warnIni;  // null: no warning
    // Used for values that did not come from the INI file. Where the wording fits both cases, the
    // row repeats the same text in both fields.
    const char* warnApi;
    // Display text only: it is printed and not applied, so changing it does not change the
    // option's value. It has to be kept in step by hand with the default it describes. Null is
    // meant for warnings without "%d".
    const char* shown;    // the default that "%d" shows
    // The value is already trimmed, and for checked kinds also tested. It points into a temporary
    // copy in setByTable, so a setter that keeps the text needs its own copy. BWSampler is the row
    // that makes use of fromIni. The pointer is null for PDFDocLimits, which setByTable handles
    // itself.
    void (*set)(zorIni&, const char* value, bool fromIni);
    // The result is either text owned by the option model or the shared read-back buffer, so the
    // caller must not free it. Null stands in four rows, PDFAExtSchemaDefFile and ColorTolerance
    // among them; their options can be set but not read.
    char* (*get)(zorIni&);  // null: the option reads back null
};

// Builds a read-back text in the member attributeBuffer and returns that buffer. Successive calls
// reuse it: after reading "JPEGQuality" and then "Resolution", both pointers show the resolution,
// so a caller must copy a result before reading the next option. Arguments must not point into the
// buffer, as source and target would overlap. A null for "%s" is undefined, which is why the
// Watermark row replaces null with an empty text and the FileCreationMode row tests for it first.
char* zorIni::formatAttribute(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The size limit makes vsnprintf cut a longer text and still end it with a terminator. Its
    // result is not looked at, so a cut read-back gives no sign of it.
    vsnprintf(attributeBuffer, sizeof(attributeBuffer), format, args);
    va_end(args);
    return attributeBuffer;
}

// Row helpers. S: setter body with `o` (the option model), `v` (the trimmed
// value) and `fromIni`. G: read-back body with `o`.
#define S(...) [](zorIni& o, const char* v, bool fromIni) { (void)o; (void)v; (void)fromIni; __VA_ARGS__; }
// Like S this becomes a lambda without captures, which converts to the plain function pointer of
// the row; a body that captured anything would not compile there. The variable argument list is
// needed because bodies contain commas, as in the argument lists of formatAttribute. The casts to
// void keep the compiler quiet about parameters a body does not use.
#define G(...) [](zorIni& o) -> char* { (void)o; __VA_ARGS__; }
// Hands out the stored text itself, not a copy, so what the caller holds is the option model's own
// memory, and a null text reads back as null. The inner cast accepts both char* and const char*,
// the outer one drops the const that the old char* interface cannot express. The macro contains
// the return, so nothing after it in a body runs.
#define TXT(...) return const_cast<char*>(static_cast<const char*>(__VA_ARGS__))
// Fixed texts go through the read-back buffer, so callers never hold a
// pointer into constant storage.
#define FIX(...) return o.formatAttribute("%s", static_cast<const char*>(__VA_ARGS__))
// getByTable tests for this before calling, so such an option reads back null just like an unknown
// name.
#define NOGET nullptr
// Stands for exactly three fields: warnIni, warnApi and shown. With more or fewer, the setter and
// read-back after it would land in the wrong fields.
#define NOWARN nullptr, nullptr, nullptr

// Finds the row of a name within one half, for setting or for reading; all the set and get methods
// of the table come through here. The name must not be null, since strcasecmp reads it, and each
// caller tests that first. The table lives inside this member function so that its lambdas may use
// the members a method may use, such as attributeBuffer, frontEnd and resourcePath. The row
// returned is static and stays valid for the whole run.
const zorIni::OptionRow* zorIni::findOption(const char* name, int half, bool forRead)
{
    // Static, so the table exists once and the pointers handed out outlast the call. To add an
    // option, add one row; the entry points need no change. If two rows had the same name in the
    // same half, the earlier one would win and the later one could not be reached.
    static const OptionRow kRows[] = {
        // Document information, messages and logging
        {"Title", 1, 1, V_ANY, NOWARN, S(o.setTitle(v)), G(TXT(o.getTitle()))},
        {"Subject", 1, 1, V_ANY, NOWARN, S(o.setSubject(v)), G(TXT(o.getSubject()))},
        {"Keywords", 1, 1, V_ANY, NOWARN, S(o.setKeywords(v)), G(TXT(o.getKeywords()))},
        {"Creator", 1, 1, V_ANY, NOWARN, S(o.setCreator(v)), G(TXT(o.getCreator()))},
        {"Logging", 1, 1, V_ANY, NOWARN, S(o.setLogging(v)),
         G(FIX(onOff(o.getLogLevel() && strcasecmp(o.getLogLevel(), "Logging") == 0)))},
        {"LoggingFont", 1, 1, V_ANY, NOWARN, S(o.setLoggingFonts(v)),
         G(FIX(onOff(o.getLogLevel() && strcasecmp(o.getLogLevel(), "Font") == 0)))},
        {"LoggingLevel", 1, 1, V_ANY, NOWARN, S(o.setLogLevel(v)),
         G(if (o.getLogLevel() && strcasecmp(o.getLogLevel(), "Logging") == 0) FIX("1,2,3,4,font");
           TXT(o.getLogLevel()))},
        {"ExceptionLoggingLevel", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Exception Log Level Value (%s) in (%s), Using default(1)",
         "Warning! Exception Log Level Value (%s) to setAttribute function, Using default(1)\n", nullptr,
         S(o.setExceptionLogLevel(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getExceptionLogLevel()))},
        {"QuietMode", 1, 1, V_ANY, NOWARN, S(o.setQuiet(v)), G(FIX(onOff(o.isQuiet())))},
        {"Quiet2Mode", 1, 1, V_ANY, NOWARN, S(o.setQuiet2(v)), G(FIX(onOff(o.isQuiet2())))},
        {"Statistic", 1, 1, V_ANY, NOWARN, S(o.setStatistic(v)), G(FIX(onOff(o.isStatisticOn())))},
        {"Protocol", 1, 1, V_ANY, NOWARN, S(o.setProtocol(v)), G(FIX(onOff(o.isProtocol())))},
        {"Flush", 2, 2, V_ANY, NOWARN, S(o.setFlush(v)), G(FIX(onOff(o.isFlush())))},
        {"DevTest", 1, 1, V_ANY, NOWARN, S(o.setDevTest(v)), G(FIX(onOff(o.isDevTest())))},
        {"DevTestLevel", 1, 1, V_INT, "Warning! Invalid DevTest Level (%s) to setAttribute function",
         "Warning! Invalid DevTest Level (%s) to setAttribute function", nullptr,
         S(o.setDevTestLevel(v)), G(return o.formatAttribute("%d", o.getDevTestLevel()))},

        // Folders and file names
        {"LogPath", 1, 1, V_ANY, NOWARN, S(o.setLogPath(v)), G(TXT(o.getLogPath()))},
        {"ResPath", 1, 1, V_ANY, NOWARN, S(o.setResourcePath(v)), G(TXT(o.resourcePath))},
        {"CpPath", 1, 1, V_ANY, NOWARN, S(o.setCodePagePath(v)), G(TXT(o.getCodePagePath()))},
        {"OutputFilePath", 1, 1, V_ANY, NOWARN, S(o.setOutputFilePath(v)), G(TXT(o.getOutputFilePath()))},
        {"IndexPath", 1, 1, V_ANY, NOWARN, S(o.setIndexFilePath(v); o.setUserDefinedIniAttributeFlag(64)),
         G(TXT(o.getIndexFilePath()))},
        {"ExtFontPath", 1, 1, V_ANY, NOWARN, S(o.setExtFontDir(v)), G(TXT(o.extFontDir))},
        {"ZFMFontPath", 1, 1, V_ANY, NOWARN, S(o.setZFMFontPath(v)), G(TXT(o.zfmFontPath))},
        {"TempPath", 1, 1, V_ANY, NOWARN, S(o.setTempPath(v)), G(TXT(o.getTempPath()))},
        {"AFPFontPath", 1, 1, V_ANY, NOWARN, S(o.setAFPFontPathList(v)), G(TXT(o.getAFPFontPathText()))},
        {"OverlayPath", 1, 1, V_ANY, NOWARN, S(o.setOverlayPathList(v)), G(TXT(o.getOverlayPathText()))},
        {"PageSegmentPath", 1, 1, V_ANY, NOWARN, S(o.setPageSegmentPathList(v)),
         G(TXT(o.getPageSegmentPathText()))},
        {"FormDefPath", 1, 1, V_ANY, NOWARN, S(o.setFormDefPathList(v)), G(TXT(o.getFormDefPathText()))},
        {"PageDefPath", 1, 1, V_ANY, NOWARN, S(o.setPageDefPathList(v)), G(TXT(o.getPageDefPathText()))},
        {"ObjectContainerPath", 2, 2, V_ANY, NOWARN, S(o.setObjectContainerPathList(v)),
         G(TXT(o.getObjectContainerPathText()))},
        {"IniFilename", 1, 1, V_ANY, NOWARN, S(o.setINIFileName(v)), G(TXT(o.getINIFileName()))},
        {"IniFilePath", 1, 1, V_ANY, NOWARN, S(o.setINIFilePath(v)), G(TXT(o.getINIFilePath()))},
        {"MappingDefFilename", 1, 1, V_ANY, NOWARN, S(o.setMappingDefFileName(v)),
         G(TXT(o.getMappingDefFileName()))},
        {"ResourceGroupFilename", 1, 1, V_ANY, NOWARN, S(o.setResourceFile(v)), G(TXT(o.getResourceFile()))},
        {"DocumentIndexFilename", 1, 1, V_ANY, NOWARN, S(o.setDocumentIndexFile(v)),
         G(TXT(o.getDocumentIndexFile()))},
        {"FormdefFilename", 1, 1, V_ANY, NOWARN, S(o.setFormDef(v)), G(TXT(o.getFormDef()))},
        {"PagedefFilename", 2, 2, V_ANY, NOWARN, S(o.setPageDefFile(v)), G(TXT(o.getPageDefFile()))},
        {"PDFParserConfFile", 2, 2, V_ANY, NOWARN, S(o.setPDFParseConfFile(v)),
         G(TXT(o.getPDFParseConfFile()))},
        {"PDFAExtSchemaDefFile", 2, 2, V_ANY, NOWARN, S(o.setPDFAExtSchemaDefFile(v)), NOGET},
        {"ScriptProcedure", 1, 1, V_ANY, NOWARN, S(o.setScriptFilename(v)), G(TXT(o.getScriptFilename()))},
        {"ScriptWriter", 2, 2, V_ANY, NOWARN, S(o.setScriptWriter(v); o.setUserDefinedIniAttributeFlag(256)),
         G(TXT(o.getScriptWriter()))},
        {"FilenamePattern", 1, 1, V_ANY, NOWARN,
         S(o.setFilenamePattern(v)),  // sets user-set bit 8 when the pattern is taken
         G(TXT(o.getFilenamePattern()))},
        {"CustomFileExtension", 1, 1, V_ANY, NOWARN, S(o.setCustomFileExtension(v)),
         G(TXT(o.getCustomFileExtension()))},
        {"FormdefExt", 1, 1, V_ANY, NOWARN, S(o.setFormDefExtension(v)), G(TXT(o.getFormDefExtension()))},
        {"PagedefExt", 1, 1, V_ANY, NOWARN, S(o.setPageDefExtension(v)), G(TXT(o.getPageDefExtension()))},
        {"OverlayExt", 1, 1, V_ANY, NOWARN, S(o.setOverLayExtension(v)), G(TXT(o.getOverLayExtension()))},
        {"PageSegExt", 1, 1, V_ANY, NOWARN, S(o.setPageSegExtension(v)), G(TXT(o.getPageSegExtension()))},
        {"CharSetExt", 1, 1, V_ANY, NOWARN, S(o.setCharSetExtension(v)), G(TXT(o.getCharSetExtension()))},
        {"CodePageExt", 1, 1, V_ANY, NOWARN, S(o.setCodePageExtension(v)), G(TXT(o.getCodePageExtension()))},
        {"CodedFontExt", 1, 1, V_ANY, NOWARN, S(o.setCodedFontExtension(v)),
         G(TXT(o.getCodedFontExtension()))},

        // Input, output and run control
        {"InputFormat", 1, 1, V_ANY, NOWARN, S(o.setInputFormat(v)), G(FIX(o.getInputFormatAsText()))},
        {"OutputFormat", 1, 1, V_ANY, NOWARN, S(o.setOutputFormat(v)), G(FIX(o.getOutputFormatAsText()))},
        {"FormatType", 1, 1, V_ANY, NOWARN,
         S(o.setFormatType(v && strcasecmp(v, "JPEG") == 0 ? "JPG" : v)),
         G(switch (o.getFormatType()) {
             // FIX contains a return, so these cases need no break. The same holds for the other
             // switches in the table.
             case 0: FIX("UNCOMPRESSED");
             case 1: FIX("HUFFMAN");
             // The two fax formats are the ones whose text also depends on a second setting: with
             // dithering on, 2 reads back as "G3_FAX(Dithered Output)". A caller comparing with
             // the plain "G3_FAX" has to allow for the suffix.
             case 2: FIX(o.isApplyDither() ? "G3_FAX(Dithered Output)" : "G3_FAX");
             case 4: FIX(o.isApplyDither() ? "G4_FAX(Dithered Output)" : "G4_FAX");
             // The setter of this row turns the text "JPEG" into "JPG" before passing it on, while
             // the read-back keeps the codes 5 and 8 apart as "JPG" and "JPEG".
             case 5: FIX("JPG");
             case 6: FIX("LZW");
             case 7: FIX("PACK");
             case 8: FIX("JPEG");
             case 27: FIX("PNG");
             case 33: FIX("BW");
             // Codes outside the list, 3 for instance, give null and not an empty text, so callers
             // have to test the result before using it.
             default: return nullptr;
         })},
        {"IOMode", 1, 1, V_ANY, NOWARN, S(o.setIOMode(v)),
         G(if (o.isStdin() && o.isStdout()) FIX("std");
           if (o.isStdin()) FIX("si");
           if (o.isStdout()) FIX("so");
           return nullptr)},
        {"SDK", 1, 1, V_ANY, NOWARN,
         S(if (v == nullptr) return;
           if (strcasecmp(v, "checkin") == 0) o.setCheckIn(true);
           else if (strcasecmp(v, "checkout") == 0) o.setCheckOut(true);
           else if (strcasecmp(v, "vmr") == 0) o.setVelmora(true);
           else if (strcasecmp(v, "t2p") == 0) o.setTIFF2PDF(true)),
         G(switch (o.frontEnd) {
             // The value is compared as a whole and not bit by bit: 1, 2, 4 and 8 have names, but
             // a combination such as 3 would fall to the default and read back null.
             case 1: FIX("CheckIn");
             case 2: FIX("CheckOut");
             // The read-back text differs from the one that sets it: "vmr" goes in and "velmora"
             // comes out, and below "t2p" goes in and "tiff2pdf" comes out. The setter matches
             // only the short forms and ignores other texts, so these two read-backs cannot be fed
             // back in as values.
             case 4: FIX("velmora");
             case 8: FIX("tiff2pdf");
             default: return nullptr;
         })},
        {"FileCreationMode", 1, 1, V_ANY, NOWARN,
         S(o.setOPFileCreationMode(v); o.setUserDefinedIniAttributeFlag(kFileCreationModeSet)),
         G(const char* mode = zorIni::getOPFileCreationModeName(o.getOPFileCreationMode());
           if (mode == nullptr) return nullptr;
           FIX(mode))},
        {"ColdFormat", 1, 1, V_ANY, NOWARN, S(o.setCOLDFormat(v)),
         G(if (o.getCOLDFormat() == 1) FIX("PERL");
           if (o.getCOLDFormat() == 2) FIX("PHP");
           return nullptr)},
        {"PageOutput", 1, 1, V_ANY, NOWARN, S(o.setSinglePageOutput(v)), G(FIX(onOff(o.isSinglePageOutput())))},
        {"MemoryOutputStream", 1, 1, V_ANY, NOWARN, S(o.setMemoryOutputStream(v)),
         G(FIX(onOff(o.isMemoryOutputStream())))},
        {"GenerateUniqueFile", 1, 1, V_ANY, NOWARN, S(o.setUniqueFileName(v)),
         G(FIX(onOff(o.isUniqueFileName())))},
        {"AutoSplit", 1, 1, V_ANY, NOWARN, S(o.setAutoSplit(v)), G(FIX(onOff(o.isAutoSplit())))},
        {"SpoolFileType", 1, 1, V_ANY, NOWARN, S(o.setSFTSectionName(v)), G(TXT(o.getSFTSectionName()))},
        {"TransformationProfile", 2, 2, V_ANY, NOWARN, S(o.setTransformationProfile(v)),
         G(TXT(o.getTransformationProfile()))},
        {"DocumentCount", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Document Count Value (%s) in (%s), Using default",
         "Warning! Invalid document count value (%s) to setAttribute function, Using default", nullptr,
         S(o.setDocumentCount(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getDocumentCount()))},
        {"StartingDocument", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Starting Document ID (%s) in (%s), Using default",
         "Warning! Invalid starting document ID (%s) to setAttribute function", nullptr,
         S(o.setStartDocumentID(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getStartDocumentID()))},
        {"EndingDocument", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Ending Document ID (%s) in (%s), Using default",
         "Warning! Invalid ending document ID (%s) to setAttribute function", nullptr,
         S(o.setEndDocumentID(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getEndDocumentID()))},
        {"StartingPage", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Starting Page Id (%s) in (%s), Using default",
         "Warning! Invalid starting page id (%s) to setAttribute function", nullptr,
         S(o.setStartPageId(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getStartPageId()))},
        {"EndingPage", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Ending Page Id (%s) in (%s), Using default",
         "Warning! Invalid ending page id (%s) to setAttribute function", nullptr,
         S(o.setEndPageId(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getEndPageId()))},
        {"PageParse", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Page Parse Count (%s) in (%s), Using default",
         "Warning! Invalid page parse count (%s) to setAttribute function, Using default", nullptr,
         S(o.setPageParseCount(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getPageParseCount()))},
        {"SkipPage", 1, 1, V_ANY, NOWARN, S(o.setSkipPage(v)), G(FIX(onOff(o.isSkipPage())))},
        {"Strict", 1, 1, V_ANY, NOWARN, S(o.setStrict(v)), G(FIX(onOff(o.isStrict())))},
        {"LaunchPreview", 1, 1, V_ANY, NOWARN, S(o.setPreview(v)), G(FIX(onOff(o.isPreviewOn())))},
        {"PKEY", 1, 1, V_ANY, NOWARN, S(o.setPrivateKey(v)), G(TXT(o.getPrivateKey()))},
        {"PKEYParam", 1, 1, V_ANY, NOWARN, S(o.setPKEYParam(v)), G(TXT(o.getPKEYParam()))},
        {"ZORNOP", 1, 1, V_ANY, NOWARN, S(o.setZORNOP(v)), G(FIX(onOff(o.isZORNOP())))},
        {"SaveOCDataOnDisk", 1, 1, V_ANY, NOWARN, S(o.setSaveOCDataOnDisk(v)),
         G(FIX(onOff(o.isSaveOCDataOnDisk())))},
        {"ScriptArgument", 1, 1, V_ANY, NOWARN, S(o.setScriptArgs(v)), G(TXT(o.getScriptArgs()))},
        {"ScriptWriterArgument", 2, 2, V_ANY, NOWARN, S(o.setScriptWriterArgs(v)),
         G(TXT(o.getScriptWriterArgs()))},
        {"ScriptUnitBase", 1, 1, V_ANY, NOWARN, S(o.setScriptUnitBase(v)), G(TXT(o.getScriptUnitBase()))},
        {"DSTBias", 2, 2, V_INT,
         "Warning! [Settings] Section: Invalid DST Bias value (%s) in (%s), Using default(%d)",
         "Warning! Invalid DST Bias value (%s) to setAttribute function, Using default(%d)\n", "-60",
         S(o.setDSTBias(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getDSTBias()))},
        {"IndexFormat", 1, 1, V_ANY, NOWARN, S(o.setIndexFormat(v)), G(TXT(o.getIndexFormat()))},
        {"IndexRecord", 1, 1, V_ANY, NOWARN, S(o.setIndexRecordStructure(v)),
         G(TXT(o.getIndexRecordStructure()))},
        {"Alias", 1, 1, V_ANY, NOWARN, S(o.setAlias(v)), G(TXT(o.getAlias()))},
        {"CodePage", 1, 1, V_ANY, NOWARN, S(o.setDefaultAFPCodePage(v)), G(TXT(o.getDefaultAFPCodePage()))},
        {"CodePageDefaultChar", 1, 1, V_ANY, NOWARN, S(o.setCodePageDefaultCharacter(v)),
         G(return o.formatAttribute("%c", o.getCodePageDefaultCharacter()))},
        {"SkipObjectSize", 1, 1, V_INT,
         "Warning! Invalid skip object size value (%s) to setAttribute function, Using default",
         "Warning! Invalid skip object size value (%s) to setAttribute function, Using default", nullptr,
         S(o.setSkipObjSize(static_cast<unsigned>(strtoll(v, nullptr, 10)))),
         G(return o.formatAttribute("%u", o.getSkipObjSize()))},
        {"SkipImageSize", 2, 2, V_ANY, NOWARN, S(o.setSkipImageSize(v)),
         G(return o.formatAttribute("%f,%f", o.getSkipImageSize().width, o.getSkipImageSize().height))},
        {"ImageMaxCacheSize", 1, 1, V_REAL, NOWARN, S(o.setImageMaxCacheSize(toReal(v))),
         G(return o.formatAttribute("%llu", static_cast<unsigned long long>(o.getImageMaxCacheSize())))},
        {"Watermark", 1, 1, V_ANY, NOWARN, S(o.loadWaterMarkDetails(v)),
         G(return o.formatAttribute("%s,%s,%d,%d,%d,%d,%d", o.getWaterMarkText() ? o.getWaterMarkText() : "",
                                    o.getWaterMarkFont() ? o.getWaterMarkFont() : "",
                                    o.getWaterMarkFontSize(), o.getWaterMarkAngle(), o.getWaterMarkClrRed(),
                                    o.getWaterMarkClrGreen(), o.getWaterMarkClrBlue()))},

        // Pages, images, colours and fonts
        {"Resolution", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Page Resolution (%s) in (%s), Using default",
         "Warning! Invalid page resolution (%s) to setAttribute function, Using default", nullptr,
         S(o.setPageResolution(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getPageResolution()))},
        {"PageLength", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Page Length (%s) in (%s), Using default",
         "Warning! Invalid page length (%s) to setAttribute function, Using default", nullptr,
         S(o.setPageLength(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getPageLength()))},
        {"MaxCols", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid ASCII Page Maximum Column Limit (%s) in (%s), Using default",
         "Warning! Invalid Ascii page maximum column limit (%s) to setAttribute function, Using default",
         nullptr, S(o.setMaxColumn(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getMaxColumn()))},
        {"MaxRows", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid ASCII Page Maximum Row Limit (%s) in (%s), Using default",
         "Warning! Invalid Ascii page maximum row limit (%s) to setAttribute function, Using default",
         nullptr, S(o.setMaxRow(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getMaxRow()))},
        {"PageRotation", 1, 1, V_ANY, NOWARN, S(o.setPageRotation(v)),
         G(return o.formatAttribute("%d", static_cast<int>(o.getPageRotation())))},
        {"OutputSize", 1, 1, V_ANY, NOWARN, S(o.setOutputSize(v)),
         G(return o.formatAttribute("%f,%f", o.getOutputSize().width, o.getOutputSize().height))},
        {"OutputScale", 2, 2, V_ANY, NOWARN, S(o.setOutputScale(v)),
         G(return o.formatOutputScale(o.attributeBuffer, sizeof(o.attributeBuffer)))},
        {"ScaleToSize", 2, 2, V_ANY, NOWARN, S(o.setScaleToSize(v)),
         G(return o.formatScaleToSize(o.attributeBuffer, sizeof(o.attributeBuffer)))},
        {"AutoRotateImage", 2, 2, V_ANY, NOWARN, S(o.setAutoRotateImage(v)),
         G(FIX(onOff(o.isAutoRotateImage())))},
        {"Color", 1, 1, V_ANY, NOWARN, S(o.setColor(v)), G(FIX(onOff(o.isColor())))},
        {"ColorTolerance", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid Color Tolerance (%s) in (%s), Using default (0)",
         "Warning! [Settings] Section: Invalid Color Tolerance (%s), Using default (0)", nullptr,
         S(o.setColorTolerance(zorIniToInt(v))), NOGET},
        {"CMYKTORGB", 1, 1, V_ANY, NOWARN, S(o.setCMYKTORGB(v)), G(FIX(onOff(o.isCMYKTORGB())))},
        {"Colorspace", 2, 2, V_ANY, NOWARN, S(o.setColorspace(v)),
         G(FIX(o.getColorspace() == 3 ? "YCbCr" : "RGB"))},
        {"JPEGQuality", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid JPEG Quality (%s) in (%s), Using default",
         "Warning! Invalid JPEG quality (%s) to setAttribute function", nullptr,
         S(o.setJPEGQuality(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getJPEGQuality()))},
        {"MarkerHeight", 1, 1, V_REAL,
         "Warning! [Settings] Section: Invalid Marker Cell Height (%s) in (%s), Using default",
         "Warning! Invalid marker cell height (%s) to setAttribute function", nullptr,
         S(o.setMarkerCellHt(toReal(v))), G(return o.formatAttribute("%f", o.getMarkerCellHt()))},
        {"MarkerWidth", 1, 1, V_REAL,
         "Warning! [Settings] Section: Invalid Marker Cell Width (%s) in (%s), Using default",
         "Warning! Invalid marker cell width (%s) to setAttribute function", nullptr,
         S(o.setMarkerCellWd(toReal(v))), G(return o.formatAttribute("%f", o.getMarkerCellWd()))},
        {"BarcodeWidth", 1, 1, V_ANY, NOWARN, S(o.setBarcodeWidth(v)),
         G(return o.formatAttribute("%f", o.getBarcodeWidth()))},
        {"BarcodeHeight", 1, 1, V_ANY, NOWARN, S(o.setBarcodeHeight(v)),
         G(return o.formatAttribute("%f", o.getBarcodeHeight()))},
        {"LightColorLimit", 1, 1, V_ANY, NOWARN, S(o.setLightColorLimit(v)),
         G(zorColor* c = o.getLightColorLimit();
           if (c == nullptr) FIX("");
           return o.formatAttribute("%d,%d,%d", c->getComponent(0), c->getComponent(1), c->getComponent(2)))},
        {"BWSampler", 2, 2, V_ANY, NOWARN, S(o.setBWSampler(v, fromIni)),
         G(if (o.isBWSamplerDither()) FIX("Dither");
           if (o.isBWSamplerThresholdAdaptive()) FIX("Threshold:Adaptive");
           unsigned limit = o.getBWSamplerThresholdLimit();
           if (limit >= 1 && limit <= 100) return o.formatAttribute("Threshold:%u", limit);
           FIX(""))},
        {"ImageResizeFilter", 2, 1, V_ANY, NOWARN, S(o.setResizeFilter(v)),
         G(return o.formatAttribute("%s,%s", zorImgUtils::getFilterName(o.getStretchResizeFilter()),
                                    zorImgUtils::getFilterName(o.getShrinkResizeFilter())))},
        {"ImageRotationFilter", 2, 2, V_ANY, NOWARN, S(o.setRotationFilter(v)),
         G(FIX(zorImgUtils::getFilterName(o.getRotationFilter())))},
        {"ImageProcessFlags", 2, 2, V_ANY, NOWARN, S(o.setImageProcessFlags(v)),
         G(FIX(onOff(o.isIPFBestMatchAlgorithmEnabled())))},
        {"ImageProcessValues", 2, 2, V_ANY, NOWARN, S(o.setImageProcessValues(v)),
         G(return o.formatAttribute("%0.2f", o.getDefaultInputImageResolution()))},
        {"InputResolutions", 2, 2, V_ANY, NOWARN, S(o.setInputResolutions(v)), G(TXT(o.getInputResolutions()))},
        {"IPSPageResolution", 2, 2, V_INT, NOWARN, S(o.setIPSPageResolution(zorIniToInt(v))), NOGET},
        {"ColorMapPercentage", 2, 2, V_INT, NOWARN, S(o.setColorMapPercentage(zorIniToInt(v))), NOGET},
        {"FontResolution", 1, 1, V_INT,
         "Warning! Invalid raster font resolution value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid raster font resolution value (%s) to setAttribute function, Using default (%d)",
         "300", S(o.setRasterFontResolution(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getRasterFontResolution()))},
        {"FontAliasing", 1, 1, V_ANY, NOWARN, S(o.setFontAntiAliasing(v)), G(FIX(onOff(o.getFontAntiAliasing())))},
        {"TTFontInterpreter", 1, 1, V_ANY, NOWARN, S(o.setTTFFontInterpreter(v)),
         G(switch (o.getTTFFontInterpreter()) {
             case zorIni::TTF_BYTECODE: FIX("ByteCode");
             case zorIni::TTF_AUTOHINT: FIX("AutoHint");
             // An interpreter setting other than the two named ones reads back as an empty text,
             // not as null, so the caller can print the result without a test.
             default: FIX("");
         })},
        {"FontMetric", 1, 1, V_ANY, NOWARN, S(o.setZFM(v)), G(FIX("off"))},
        {"SpaceGlyphNames", 2, 2, V_ANY, NOWARN, S(o.setSpaceGlyphNames(v)), G(TXT(o.getSpaceGlyphNames()))},
        {"TextPresentationFidelity", 2, 2, V_ANY, NOWARN, S(o.setTextPresentationFidelity(v)),
         G(switch (o.getTextPresentationFidelity()) {
             // Only 0 and 2 have a case of their own; 1 and all other values share the default
             // "Char".
             case 0: FIX("Text");
             case 2: FIX("OChar");
             default: FIX("Char");
         })},
        {"CodedOutput", 2, 2, V_ANY, NOWARN, S(o.setCodedOutput(v)), G(FIX(onOff(o.isCodedOutput())))},
        {"RectangleThickness", 2, 2, V_REAL,
         "Warning! Invalid Rectangle Thickness value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid Rectangle Thickness value (%s) to setAttribute function, Using default (%d)",
         "5", S(o.setRectMinSize(toReal(v))), G(return o.formatAttribute("%.2f", o.getRectMinSize()))},

        // PDF output
        {"PDFCompression", 1, 1, V_ANY, NOWARN, S(o.setPDFCompression(v)), G(FIX(onOff(o.isPDFCompression())))},
        {"PDFDocLimits", 1, 1, V_ANY, NOWARN, nullptr,
         G(if (!o.getFormat1() && o.getPDFDocumentLimits().limitsText) TXT(o.getPDFDocumentLimits().limitsText);
           return o.formatAttribute("%d", o.getPDFDocLimits()))},
        {"PDFUIOptions", 1, 1, V_ANY, NOWARN, S(o.setPDFUIOptions(v)),
         G(return o.formatAttribute("%u", static_cast<unsigned>(o.getPDFUIOptions())))},
        {"PDFWinOptions", 1, 1, V_ANY, NOWARN, S(o.setPDFWinOptions(v)),
         G(return o.formatAttribute("%u", static_cast<unsigned>(o.getPDFWinOptions())))},
        {"PDFBookMark", 1, 1, V_ANY, NOWARN, S(o.setPDFBookMark(v)), G(FIX(onOff(o.isPDFBookMarkOn())))},
        {"ImmediatePageWrite", 1, 1, V_ANY, NOWARN, S(o.setImmediatePageWrite(v)),
         G(FIX(onOff(o.isImmediatePageWrite())))},
        {"PDFFontHeightFactor", 1, 1, V_REAL,
         "Warning! Invalid PDF Font Height Factor (%s) to setAttribute function, Using default(1.0)\n",
         "Warning! Invalid PDF Font Height Factor (%s) to setAttribute function, Using default(1.0)\n", nullptr,
         S(o.setPDFFontHeightFactor(toReal(v))), G(return o.formatAttribute("%f", o.getPDFFontHeightFactor()))},
        {"PDFSecurity", 1, 1, V_ANY, NOWARN, S(o.loadPDFSecurityOptions(v)), G(return o.maskedPDFSecurityText())},
        {"PDFALevel", 1, 2, V_ANY, NOWARN, S(o.setPDFAConformanceLevel(v ? v[0] : '\0')),
         G(return o.formatAttribute("%c", o.getPDFAConformanceLevel()))},
        {"PDFAIdentifier", 1, 1, V_ANY, NOWARN, S(o.setPDFAIdentifier(v)),
         G(const _zorPDFAIdentifier& id = o.getPDFAIdentifier();
           return o.formatAttribute("%d,%d,%d,%d,%d", id.part, id.amendmentNumber, id.amendmentYear,
                                    id.corrigendumNumber, id.corrigendumYear))},
        {"PDFUALevel", 2, 2, V_ANY, NOWARN, S(o.setPDFUAConformanceLevel(v ? v[0] : '\0')),
         G(FIX(o.getPDFUAConformanceLevel() == 'R' ? "R" : ""))},
        {"PDFUAIdentifier", 2, 2, V_ANY, NOWARN, S(o.setPDFUAIdentifier(v)),
         G(const _zorPDFAIdentifier& id = o.getPDFUAIdentifier();
           return o.formatAttribute("%d,%d,%d,%d,%d", id.part, id.amendmentNumber, id.amendmentYear,
                                    id.corrigendumNumber, id.corrigendumYear))},
        {"PDFCustomFilterStream", 2, 2, V_ANY, NOWARN, S(o.setPDFCustomFilterStream(v)),
         G(unsigned f = o.getPDFCustomFilterStream();
           return o.formatAttribute("%s,%s", onOff(f & 1), onOff(f & 2)))},
        {"FlateParameters", 1, 1, V_ANY, NOWARN, S(o.setFlateParams(v)), G(TXT(o.getFlateParams()))},
        {"OutputLanguage", 2, 2, V_ANY, NOWARN, S(o.setOutputLanguage(v)), G(TXT(o.getOutputLanguage()))},
        {"PDFVersion", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setVersion(v)),
         G(TXT(o.getPDFOutConfig()->getVersion()))},
        {"PageMode", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setPageMode(v)),
         G(TXT(o.getPDFOutConfig()->getPageMode()))},
        {"Attachments", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setAttachments(v)),
         G(TXT(o.getPDFOutConfig()->getAttachments()))},
        {"Sign", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSign(v)),
         G(FIX(onOff(o.getPDFOutConfig()->isSign())))},
        {"SignPassword", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSignEncryptedPassword(v)),
         G(TXT(o.getPDFOutConfig()->getSignEncryptedPassword()))},
        {"SignCertificateFile", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSignCerficateFile(v)),
         G(TXT(o.getPDFOutConfig()->getSignCerficateFile()))},
        {"SignName", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSignName(v)),
         G(TXT(o.getPDFOutConfig()->getSignName()))},
        {"SignReason", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSignReason(v)),
         G(TXT(o.getPDFOutConfig()->getSignReason()))},
        {"SignLocation", 2, 2, V_ANY, NOWARN, S(o.getPDFOutConfig()->setSignLocation(v)),
         G(TXT(o.getPDFOutConfig()->getSignLocation()))},

        // AFP output
        {"AFPComplianceLevel", 1, 1, V_ANY, NOWARN, S(o.setAFPComplianceLevel(v)),
         G(TXT(o.getAFPComplianceLevel()))},
        {"AFPIS2ComplianceFlags", 2, 2, V_ANY, NOWARN, S(o.setAFPIS2Flags(v)),
         G(uint64_t f = o.getAFPIS2Flags();
           return o.formatAttribute("%s,%s", onOffTitle(f & 1), onOffTitle(f & 2)))},
        {"AFPOutputFlags", 2, 2, V_ANY, NOWARN, S(o.setAFPOutputFlags(v)),
         G(uint64_t f = o.getAFPOutputFlags();
           return o.formatAttribute("%s,%s,%s,%s,%s", onOffTitle(f & 1), onOffTitle(f & 2), onOffTitle(f & 4),
                                    onOffTitle(f & 8), onOffTitle(f & 16)))},
        {"IOCAColorSpace", 1, 1, V_ANY, NOWARN, S(o.setIOCAColorSpace(v)),
         G(switch (o.getIOCAColorSpace()) {
             case 1: FIX("RGB");
             case 2: FIX("CMYK");
             case 4: FIX("CIELAB");
             case 7: FIX("YCrCb");
             // Code 7 and the default differ only in the order of the letters, "YCrCb" against
             // "YCbCr", so a comparison must be exact. Codes without a case, 3 for example, also
             // read back as "YCbCr", never as null.
             default: FIX("YCbCr");
         })},
        {"ResourceGroup", 2, 1, V_ANY, NOWARN, S(o.setResourceGroup(v)), G(TXT(o.getResourceGroup()))},
        {"ColorTableEntry", 1, 1, V_ANY, NOWARN, S(o.addAFPColorEntry(v)), G(FIX(""))},
        {"MaxValueForSOCAResolve", 1, 1, V_INT,
         "Warning! [Settings] Section: Invalid SOCA Color value (%s) in (%s), Using default (%d)",
         "Warning! [Settings] Section: Invalid SOCA Color value (%s), Using default (%d)", "145",
         S(o.setMaxValueForSOCAResolve(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getMaxValueForSOCAResolve()))},
        {"CurveSamplingFactor", 1, 1, V_INT,
         "Warning! Invalid curve sampling factor value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid curve sampling factor value (%s) to setAttribute function, Using default (%d)",
         "64", S(o.setCurveSamplingFactor(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getCurveSamplingFactor()))},
        {"PrintableLineWidth", 1, 1, V_INT,
         "Warning! Invalid printable line width value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid printable line width value (%s) to setAttribute function, Using default (%d)",
         "1", S(o.setPrintableLineWidth(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getPrintableLineWidth()))},
        {"GOCALineWidth", 1, 1, V_INT,
         "Warning! Invalid GOCA line width value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid GOCA line width value (%s) to setAttribute function, Using default (%d)",
         "1", S(o.setGOCALineWidth(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getGOCALineWidth()))},
        {"GOCALineWidthFactor", 1, 1, V_REAL,
         "Warning! Invalid GOCA line width factor value (%s) to setAttribute function, Using default (%d inches)",
         "Warning! Invalid GOCA line width factor value (%s) to setAttribute function, Using default (%d inches)",
         "0.01", S(o.setGOCALineWidthFactor(toReal(v))),
         G(return o.formatAttribute("%f", o.getGOCALineWidthFactor()))},
        {"MaxGraphicPrimitives", 1, 1, V_INT,
         "Warning! Invalid Max Graphic Primitives value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid Max Graphic Primitives value (%s) to setAttribute function, Using default (%d)",
         "100", S(o.setMaxGraphicPrimitives(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getMaxGraphicPrimitives()))},
        {"MaxVectorObjects", 1, 1, V_INT,
         "Warning! Invalid Max Vector Objects value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid Max Vector Objects value (%s) to setAttribute function, Using default (%d)",
         "-1", S(o.setMaxVectorObjects(zorIniToInt(v))),
         G(return o.formatAttribute("%d", o.getMaxVectorObjects()))},
        {"PDFInputPageOperations", 1, 1, V_INT,
         "Warning! Invalid PDF input page operations value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid PDF input page operations value (%s) to setAttribute function, Using default (%d)",
         "500000", S(o.setPDFInputPageOperations(zorIniToInt(v))),
         G(return o.formatAttribute("%ld", o.getPDFInputPageOperations()))},
        {"PDFInputPageSeconds", 1, 1, V_INT,
         "Warning! Invalid PDF input page seconds value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid PDF input page seconds value (%s) to setAttribute function, Using default (%d)",
         "60", S(o.setPDFInputPageSeconds(zorIniToInt(v))),
         G(return o.formatAttribute("%ld", o.getPDFInputPageSeconds()))},
        {"PDFInputDocumentOperations", 1, 1, V_INT,
         "Warning! Invalid PDF input document operations value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid PDF input document operations value (%s) to setAttribute function, Using default (%d)",
         "100000000", S(o.setPDFInputDocumentOperations(zorIniToInt(v))),
         G(return o.formatAttribute("%ld", o.getPDFInputDocumentOperations()))},
        {"PDFInputDocumentSeconds", 1, 1, V_INT,
         "Warning! Invalid PDF input document seconds value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid PDF input document seconds value (%s) to setAttribute function, Using default (%d)",
         "1800", S(o.setPDFInputDocumentSeconds(zorIniToInt(v))),
         G(return o.formatAttribute("%ld", o.getPDFInputDocumentSeconds()))},
        {"ConversionMemoryMB", 1, 1, V_INT,
         "Warning! Invalid conversion memory value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid conversion memory value (%s) to setAttribute function, Using default (%d)",
         "1024", S(o.setConversionMemoryMB(zorIniToInt(v))),
         G(return o.formatAttribute("%ld", o.getConversionMemoryMB()))},
        {"ROGTolerance", 1, 1, V_INT,
         "Warning! Invalid ROG Tolerance value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid ROG Tolerance value (%s) to setAttribute function, Using default (%d)",
         "20", S(o.setROGTolerance(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getROGTolerance()))},
        {"ClipTolerance", 1, 1, V_INT,
         "Warning! Invalid CLIP Tolerance value (%s) to setAttribute function, Using default (%d)",
         "Warning! Invalid CLIP Tolerance value (%s) to setAttribute function, Using default (%d)",
         "5", S(o.setClipTolerance(zorIniToInt(v))), G(return o.formatAttribute("%d", o.getClipTolerance()))},
        {"ImagePassThrough", 2, 2, V_ANY, NOWARN, S(o.setImagePassThrough(v)),
         G(TXT(o.getImagePassThrough()->normalised))},
    };

    // A plain search from the top. An entry point such as setAttribute runs it once to choose the
    // half and again in setByTable or getByTable, which is fine for options set a few times per
    // run but worth knowing before calling it in a tight loop.
    for (const OptionRow& row : kRows) {
        // The same name can belong to different halves for the two directions: "PDFALevel" is
        // found with half 1 for setting and with half 2 for reading, and the opposite combinations
        // find nothing.
        int rowHalf = forRead ? row.readHalf : row.setHalf;
        // The number is compared first, so the text comparison runs only for rows of the wanted
        // half.
        if (rowHalf == half && strcasecmp(row.name, name) == 0)
            return &row;
    }
    // Means "not in this half" only. setAttribute and getAttribute take it as the sign to go on to
    // half 2; in setByTable and getByTable it ends the search.
    return nullptr;
}

#undef S
#undef G
#undef TXT
#undef FIX
#undef NOGET
#undef NOWARN

// ---------------------------------------------------------------------------
// Entry points

std::string zorIni::takenValue(const char* value)
{
    // Null and an all-blank value both come out empty here. setByTable needs to tell them apart
    // and therefore does not call this for null.
    if (value == nullptr)
        return std::string();
    const char* start = value;
    while (zorString::isWhiteSpace(*start))
        ++start;
    // Measured from the trimmed start. For "  a b  " the start is at index 2 and five characters
    // follow; the loop below takes off the two blanks at the end, leaving "a b" with its inner
    // blank kept.
    const char* end = start + strlen(start);
    // The comparison has to come before end[-1]: for an empty or all-blank value start and end are
    // equal, and the test stops the loop before it reads in front of the text.
    while (end > start && zorString::isWhiteSpace(end[-1]))
        --end;
    return std::string(start, static_cast<size_t>(end - start));
}

// Sets one option of one half: find the row, trim the value, test it if the row asks for that,
// then run the row's setter. The result says whether the name was known, not whether the value was
// taken: -1 for a null or unknown name, 0 in every other case, including a value refused with a
// warning.
int zorIni::setByTable(const char* name, const char* value, bool fromIni, int half)
{
    if (name == nullptr)
        return -1;
    const OptionRow* row = findOption(name, half, false);
    if (row == nullptr)
        return -1;
    // Declared at function level because v points into it; in an inner block the text would be
    // gone before the setter ran. It also means the caller's text is left unchanged.
    std::string copy;
    // Stays null when no value was given, so that the setters can tell that case from an empty
    // text.
    const char* v = nullptr;
    if (value != nullptr) {
        copy = takenValue(value);
        v = copy.c_str();
    }
    // PDFDocLimits picks its form by the value: a list has a comma.
    if (strcasecmp(row->name, "PDFDocLimits") == 0) {
        // Without a value the limits stay as they are, and the name still counts as known.
        if (v == nullptr)
            return 0;
        // Three ways by the look of the text: "10,20" goes to the setter that takes text, "500" as
        // a number to the one that takes an int, and "abc" changes nothing and gives a warning.
        // The comma is tested first, so any text with a comma goes the list way without a numeric
        // test here.
        if (strchr(v, ',') != nullptr) {
            setPDFDocLimits(v);
        } else if (zorUtils::isInt(v)) {
            setPDFDocLimits(zorIniToInt(v));
        } else if (fromIni) {
            printWarning("Warning! [Settings] Section: Invalid PDF Document Limits (%s) in (%s), Using default",
                         v, iniFileName, nullptr);
        } else {
            printWarning("Warning! Invalid PDF document limits (%s) to setAttribute function, Using default",
                         v, iniFileName, nullptr);
        }
        // Returns before the general part below. The row has no setter and the kind V_ANY, so its
        // value would have no effect there.
        return 0;
    }
    // A refused value ends here without a call of the setter, so the option keeps whatever value
    // it had before, be that the built-in default or one set earlier.
    if (row->kind != V_ANY && !zorUtils::isInt(v)) {
        const char* warning = fromIni ? row->warnIni : row->warnApi;
        // Without a text the value is dropped in silence, as for ImageMaxCacheSize. The INI file
        // name is passed in both cases; the API texts have no second "%s" and so do not show it.
        if (warning != nullptr)
            printWarning(warning, v, iniFileName, row->shown);
        return 0;
    }
    // Setters report nothing back to this point: a text that a V_ANY setter does not understand
    // still leads to the result 0.
    if (row->set != nullptr)
        row->set(*this, v, fromIni);
    return 0;
}

// Reads one option of one half. A null result has several meanings that the caller cannot tell
// apart: no name, a name unknown in this half, an option without read-back, or an option whose
// current value is null.
char* zorIni::getByTable(const char* name, int half)
{
    if (name == nullptr)
        return nullptr;
    const OptionRow* row = findOption(name, half, true);
    if (row == nullptr || row->get == nullptr)
        return nullptr;
    return row->get(*this);
}

// Entry point for a name without a section. It looks in half 1 and passes everything else on to
// half 2, so a name missing from both ends as -1 from setAttributeExt1. With "PagedefFilename", a
// half 2 name, the first search fails and the second method sets it.
int zorIni::setAttribute(const char* name, const char* value, bool fromIni)
{
    // Needed before findOption, which compares the name without a null test of its own.
    if (name == nullptr)
        return -1;
    if (findOption(name, 1, false) != nullptr)
        return setByTable(name, value, fromIni, 1);
    return setAttributeExt1(name, value, fromIni);
}

// Half 2 alone. When called directly it does not fall back to half 1, so "Title" gives -1 here
// although setAttribute accepts it.
int zorIni::setAttributeExt1(const char* name, const char* value, bool fromIni)
{
    return setByTable(name, value, fromIni, 2);
}

// Mirror of setAttribute, but it chooses by the half that reads, which need not be the half that
// set the option. The result may lie in the shared read-back buffer, so it is valid only until the
// next read that formats a text.
char* zorIni::getAttribute(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (findOption(name, 1, true) != nullptr)
        return getByTable(name, 1);
    return getAttributeExt1(name);
}

// Half 2 alone, for names whose reading half is 2. "ImageResizeFilter" gives null here, although
// setAttributeExt1 is the one that sets it, because its reading half is 1.
char* zorIni::getAttributeExt1(const char* name)
{
    return getByTable(name, 2);
}

// Entry point for a name together with its section. Only "PDFOutput", in any letter case, makes a
// difference: its names belong to the PDF output configuration and not to the table. Every other
// section, null included, is ignored and the name is looked up as if it stood alone, so the same
// option may appear under any of them.
int zorIni::setAttribute(const char* section, const char* name, const char* value, bool fromIni)
{
    // A missing or empty name counts as nothing to do and gives 0, unlike the overload without a
    // section, which answers a null name with -1.
    if (name == nullptr || *name == '\0')
        return 0;
    if (section != nullptr && strcasecmp(section, "PDFOutput") == 0) {
        // The configuration object gets its own writable copy, untrimmed, since takenValue is used
        // only on the way through the table. The copy is freed when this block ends, after the
        // call has returned, so the callee must not hold on to the pointer.
        std::unique_ptr<char, void (*)(void*)> copy = mutableCopy(value);
        return getPDFOutConfig()->setAttribute(name, copy.get(), fromIni);
    }
    // The result of the table comes through unchanged, so an unknown name gives -1 here too.
    return setAttribute(name, value, fromIni);
}

// Chooses the source by the section in the same way as the setting overload, so what was set under
// "PDFOutput" has to be read under "PDFOutput" as well. A null or empty name reads as null.
char* zorIni::getAttribute(const char* section, const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    // The const is removed only to fit the return type. The text is not handed over to the caller,
    // who must neither change nor free it.
    if (section != nullptr && strcasecmp(section, "PDFOutput") == 0)
        return const_cast<char*>(getPDFOutConfig()->getAttribute(name));
    return getAttribute(name);
}

// ColorTableEntry: name, red, green, blue and optionally minimum and maximum
// shading; any other number of items is ignored.
void zorIni::addAFPColorEntry(const char* value)
{
    // Setting this option adds an entry by each call instead of replacing a value, so repeated
    // lines build up a table. Its read-back in the option table is a fixed empty text.
    if (value == nullptr)
        return;
    zorIniItems items(value);
    // Also guards the indexes below: from four items on, item[0] to item[3] exist, and the two
    // optional ones are tested separately. A refused entry gives no warning.
    if (items.count < 4 || items.count > 6)
        return;
    // The missing items are passed as null: four items give null for both shadings, five give the
    // minimum and null for the maximum, six give both. The texts belong to items and go away with
    // it when this method returns.
    addAFPColor(items.item[0], items.item[1], items.item[2], items.item[3],
                items.count > 4 ? items.item[4] : nullptr, items.count > 5 ? items.item[5] : nullptr);
}

// The security option as given, with the two passwords masked: the read-back
// may end up in logs, statistics or script output.
char* zorIni::maskedPDFSecurityText()
{
    // Nothing set reads back as null, which keeps it apart from an option set to an empty text,
    // read back as "".
    if (pdfSecurityText == nullptr)
        return nullptr;
    // Collects the masked text field by field. Example: "abc,,128" gives eight asterisks for field
    // 1, nothing for the empty field 2 and "128" unchanged, so the result is "********,,128".
    std::string out;
    const char* p = pdfSecurityText;
    // Counts fields from 1 and has no end condition of its own; the loop ends at the field with no
    // comma after it. The body therefore runs at least once, also for an empty text.
    for (int field = 1; ; ++field) {
        const char* comma = strchr(p, ',');
        // The last field has no comma, so its length runs to the end of the text.
        size_t len = comma ? static_cast<size_t>(comma - p) : strlen(p);
        // The mask has a fixed length, so the read-back does not show how long a password is. An
        // empty field stays empty, which still lets a reader see that no password was given there.
        // A change in the order of the fields would have to change this test too.
        if (field <= 2 && len > 0)
            out += "********";
        else
            out.append(p, len);
        if (comma == nullptr)
            break;
        // The comma is put back after the last-field test, so the result has exactly as many
        // commas as the original and the position of every field is kept. For "a," the loop runs
        // once more with an empty second field and gives "********,".
        out += ',';
        p = comma + 1;
    }
    // The text is copied into the read-back buffer because out is destroyed on return. As with the
    // other formatted read-backs, it is cut to the buffer's size and replaced by the next one.
    // Passing it through "%s" keeps any percent sign in the option from being taken as a format.
    return formatAttribute("%s", out.c_str());
}
