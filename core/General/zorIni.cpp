// zorIni: life cycle, plain accessors, option values given as text, feature
// switches, locations and lists, and the PDF and watermark option values.
#include "zorIni.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorLiveObjects.h"
#include "vmrsfState.h"
#include "zorImgUtils.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Version text written into outputs, logs and the usage text.
const char* const kLibraryVersion = "Velmora 5.0.0";
const char* const kDefaultSubject = "Document transformed by the Velmora SDK";
const char* const kDefaultCreator = "Velmora";
const char* const kDefaultIndexRecord =
    "PAGE_GROUP_NAME,PAGE_NAME,PAGE_COUNT,FILE_NAME,FILE_TYPE,INDEX,FILE_SIZE";

// A null on either side, or on both, compares unequal, so a setter that tests its argument with
// this treats null like any other non-matching word and needs no null check of its own.
bool equalsNoCase(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// A copy of the text without one leading and one trailing double quote.
char* unquotedCopy(const char* text)
{
    // With a null old text setMutator frees nothing and simply hands back a new malloc copy, which
    // the caller frees. A null text gives null.
    return zorIni::setMutator(nullptr, text, 1);
}

// Field n (from 1) of a comma list: the text between comma n-1 and comma n,
// with blanks removed when `stripBlanks` is set. Null when the field lies
// beyond the text's end or is empty. Caller frees.
char* commaField(const char* text, int n, bool stripBlanks)
{
    if (text == nullptr || n < 1)
        return nullptr;
    const char* p = text;
    for (int i = 1; i < n; ++i) {
        p = strchr(p, ',');
        if (p == nullptr)
            return nullptr;
        ++p;
    }
    // The last field has no closing comma and runs to the end of the text. In "a,,c" field 2
    // starts right after the first comma, its length is 0 and the result is null, while field 3 is
    // still "c": an empty field keeps its place. Callers use the null to leave a setting as it
    // was.
    const char* end = strchr(p, ',');
    size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
    char* field = static_cast<char*>(malloc(len + 1));
    if (field == nullptr)
        return nullptr;
    size_t k = 0;
    for (size_t i = 0; i < len; ++i) {
        if (stripBlanks && isspace(static_cast<unsigned char>(p[i])))
            continue;
        field[k++] = p[i];
    }
    field[k] = '\0';
    // Tested after blanks are dropped, so a field of blanks counts as empty when stripBlanks is
    // set but comes back as blanks when it is not.
    if (k == 0) {
        free(field);
        return nullptr;
    }
    return field;
}

// The part of a value after its first '=', or the whole value.
const char* afterEquals(const char* text)
{
    // The result points into the given text and is not a copy, so it lives only as long as that
    // text does.
    const char* eq = strchr(text, '=');
    return eq ? eq + 1 : text;
}

}  // namespace

// Splits the text at commas into item and keeps the number of items. A negative result from
// tokenizeToArray is held as 0, so that loops over count, the destructor's among them, run over
// nothing.
zorIniItems::zorIniItems(const char* text)
{
    count = zorString::tokenizeToArray(text, ",", item);
    if (count < 0)
        count = 0;
}

// Each text and the array itself go back with delete[], so tokenizeToArray has to hand out memory
// made with new[].
zorIniItems::~zorIniItems()
{
    for (int i = 0; i < count; ++i)
        delete[] item[i];
    delete[] item;
}

// Reads a decimal number and holds it to the range of an int instead of letting the conversion
// wrap: "3000000000" gives 2147483647. Reading stops at the first character that does not fit, so
// "12abc" gives 12 and a text without digits gives 0. The text must not be null.
int zorIniToInt(const char* text)
{
    long long v = strtoll(text, nullptr, 10);
    if (v > 2147483647LL)
        return 2147483647;
    if (v < -2147483647LL - 1)
        return static_cast<int>(-2147483647LL - 1);
    return static_cast<int>(v);
}

// Writes to the library's console stream, or to stderr while pSTDERR is not set, and flushes at
// once so that the line is not left in a buffer. The first argument is a printf format: a text
// that may hold a percent sign has to be passed through "%s".
void zorIni::console(const char* format, ...)
{
    FILE* out = pSTDERR ? pSTDERR : stderr;
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    fflush(out);
}

void zorIni::logLine(unsigned mask, const char* format, ...)
{
    // Never build a registry just to log: a warning during its own teardown
    // (or before any call) has no log to go to.
    if (!zorGlobalDSPool::hasSingleton())
        return;
    // The mask selects the kind of entry; a null stream means there is nothing to write to for it,
    // and the line is dropped.
    zorLogStream* log = zorGlobalDSPool::logWith(mask);
    if (log == nullptr)
        return;
    // Longer lines are cut to 1023 bytes by vsnprintf.
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Console lines end in a line break; log lines get their own prefix.
    size_t len = strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r' || line[len - 1] == ' '))
        line[--len] = '\0';
    // The line is already formatted and may contain percent signs from option values, so it must
    // not serve as a format itself.
    log->logInfo("%s", line);
}

// Formats the warning once and gives the same text to both outlets. Quiet mode holds back the
// console copy of a quietable warning only; the log line is attempted either way. The text is cut
// to 2047 bytes here and to 1023 again in logLine.
void zorIni::reportOptionWarning(bool quietable, uint32_t logBits, const char* format, ...) const
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (!quietable || !isQuiet())
        console("%s", text);
    logLine(logBits, "%s", text);
}

// Replaces a stored text: takes over old, frees it and returns a new malloc copy of value, so the
// result must be assigned back to the member that old came from. One double quote is dropped at
// each end, independently of the other. A null value clears the setting, and a failed allocation
// leaves it null as well.
char* zorIni::setMutator(char* old, const char* value, int extra)
{
    // The copy is made before the old text goes: a caller may set a
    // setting to its own current text (setTitle(getTitle())).
    if (value == nullptr) {
        free(old);
        return nullptr;
    }
    size_t len = strlen(value);
    const char* start = value;
    if (len > 0 && start[0] == '"') {
        ++start;
        --len;
    }
    // The length is tested again because a text of a single quote is already used up by the
    // leading one; it gives an empty text, not null.
    if (len > 0 && start[len - 1] == '"')
        --len;
    // extra reserves spare bytes behind the terminator; a negative value counts as none.
    char* copy = static_cast<char*>(malloc(len + (extra > 0 ? extra : 0) + 1));
    if (copy != nullptr) {
        memcpy(copy, start, len);
        copy[len] = '\0';
    }
    free(old);
    return copy;
}

// The initialiser list sets the text pointers to null before the body runs, and that order
// matters: the setters called in the body pass the current pointer to setMutator, which frees it.
// A new text member needs its null here and its entry in the destructor's table.
zorIni::zorIni()
    : devTestLevel(0),
      userDefinedBits(0), sectionLoadedBits(0), pathValidityVerification(0), pathsVerified(false),
      pathsUpdatedFlag(0),
      velmoraVersion(nullptr), libafpVersion(nullptr), title(nullptr), subject(nullptr),
      keywords(nullptr), creator(nullptr), alias(nullptr), commandLineArguments(nullptr),
      iniFilePath(nullptr), iniFileName(nullptr), logPath(nullptr), resourcePath(nullptr),
      codePagePath(nullptr), outputFilePath(nullptr), indexFilePath(nullptr), tempPath(nullptr),
      extFontDir(nullptr), zfmFontPath(nullptr), pdfParseConfFile(nullptr),
      pageDefPathText(nullptr), formDefPathText(nullptr), overlayPathText(nullptr),
      pageSegmentPathText(nullptr), afpFontPathText(nullptr), objectContainerPathText(nullptr),
      pageDefPathList(nullptr), formDefPathList(nullptr), overlayPathList(nullptr),
      pageSegmentPathList(nullptr), afpFontPathList(nullptr), objectContainerPathList(nullptr),
      pageDefPathsGiven(nullptr), formDefPathsGiven(nullptr), overlayPathsGiven(nullptr),
      pageSegmentPathsGiven(nullptr), afpFontPathsGiven(nullptr), objectContainerPathsGiven(nullptr),
      defaultAFPCodePage(nullptr), charSetExtension(nullptr), codePageExtension(nullptr),
      codedFontExtension(nullptr), formDefExtension(nullptr), overlayExtension(nullptr),
      pageSegExtension(nullptr), pageDefExtension(nullptr), formDef(nullptr), resourceFile(nullptr),
      pageDefFile(nullptr), documentIndexFile(nullptr), mappingDefFileName(nullptr),
      gcgid2UnicodeDef(nullptr), codePageDefaultCharacter(' '), spaceGlyphNames(nullptr), zfm(false),
      inputFormat(IN_AFP), outputFormat(OUT_PDF), formatType(ZORIMG_ENC_G4), fileCreationMode(FCM_ALL),
      coldFormat(0), pageParseCount(-1), pageResolution(240), pageLength(100), pageXOffset(0),
      pageYOffset(0), widthAdjustment(0), heightAdjustment(0), maxColumn(0), maxRow(0),
      documentCount(0), startDocumentID(0), endDocumentID(0), startPageId(-1), endPageId(-1),
      jpegQuality(50), pageRotation(ZOR_ROTATION_0), imageMaxCacheSize(5ULL * 1048576ULL),
      markerCellWd(0.1f), markerCellHt(0.1f), barcodeWidth(0), barcodeHeight(0),
      pdfFontHeightFactor(1.0f), exceptionLogLevel(1), logLevel(nullptr), indexFormat(nullptr),
      indexRecordStructure(nullptr), scriptArgs(nullptr), scriptFilename(nullptr),
      scriptWriterArgs(nullptr), scriptWriter(nullptr), scriptUnitBase(nullptr),
      sftSectionName(nullptr), spoolFileType(nullptr), privateKey(nullptr), pkeyParam(nullptr),
      formDefLines(nullptr), logicalLocations(nullptr), filenameList(nullptr),
      inputFilenameList(nullptr), ownInputFilenameList(nullptr), customFileExtension(nullptr), filenamePattern(nullptr),
      filenameFormat(nullptr), filenameFormatList(nullptr), filenameFormatListCount(-1),
      filenameWordList(nullptr), filenameWordListCount(-1), skipObjSize(2048), dstBias(-60),
      transformationProfile(nullptr),
      saveOCDataOnDisk(false), color(false), stdinMode(false), stdoutMode(false),
      uniqueFileName(false), quiet(false), quiet2(false), preview(false), statistic(false),
      pdfBookMark(false), asciiInfo(false), immediatePageWrite(true), strict(false),
      protocol(false), codedOutput(true), vmrServer(false), memoryOutputStream(false),
      autoSplit(false), zornop(false), pdfCompression(true), skipPage(false),
      singlePageOutput(false), cmykToRgb(true), applyDither(false), devTest(false), flush(false),
      autoRotateImage(false), imageProcessFlags(7),
      frontEnd(0), productType(0),
      pdfDocLimitNumber(200), pdfUIOptions(0), pdfWinOptions(0), pdfSecurityText(nullptr),
      pdfKeyLength(40), pdfPermissionFlags(192),
      waterMarkText(nullptr), waterMarkFont(nullptr), waterMarkFontSize(600), waterMarkAngle(60),
      waterMarkRed(189), waterMarkGreen(219), waterMarkBlue(231),
      colorTolerance(0), maxValueForSOCAResolve(145), rasterFontResolution(300),
      curveSamplingFactor(64), printableLineWidth(1), gocaLineWidth(1), gocaLineWidthFactor(0.01f),
      maxGraphicPrimitives(100), maxVectorObjects(-1), rogTolerance(20), rectMinSize(5.0f),
      clipTolerance(5), ipsPageResolution(2880), afpComplianceLevel(nullptr), resourceGroup(nullptr)
{
    // Paired with the zorLiveRemove call that opens the destructor, so the entry is gone before
    // any member is released.
    zorLiveAdd(ZOR_LIVE_INI, this);
    attributeBuffer[0] = '\0';
    pdfOwnerPassword[0] = '\0';
    pdfUserPassword[0] = '\0';
    pdfaIdentifier = _zorPDFAIdentifier{'B', 1, 0, 0, 0, 0};
    pdfDocumentLimits = _zorPDFDocLimits{200, 0, 0, 0, 0, 0, true, nullptr};

    // Identity and document information.
    // The library's version text as velmora_getVersion gives it (the
    // command-line program's own while it runs).
    setVelmoraVersion(velmora_getVersion());
    setLibafpVersion(kLibraryVersion);
    setTitle(kLibraryVersion);
    setSubject(kDefaultSubject);
    setKeywords("AFP LPD PDF TIFF");
    setCreator(kDefaultCreator);
    setAlias("None");

    // Folders and files; the INI, output and index folders follow in initialize().
    setINIFileName("velmora.ini");
    setDefaultLogPath("log");
    setDefaultResourcePath("samples/resource");
    setDefaultCodePagePath("afpcp");
    setDefaultZFMFontPath("afpcp/zfm");
    setDefaultExtFontDir("extfont");
    setDefaultTempPath();
    setAFPFontPathList("samples/resource");
    setPDFParseConfFile("pdfparser.conf");
    setScriptFilename("velmora.pm");
    setScriptWriter("scriptwriter.pm");

    // Resource files and names.
    setDefaultAFPCodePage("T1GIG500");
    setCharSetExtension("*");
    setCodePageExtension("*");
    setCodedFontExtension("*");
    setFormDefExtension("*");
    setOverLayExtension("*");
    setPageSegExtension("*");
    setPageDefExtension("*");
    setMappingDefFileName("mapping.def");
    setGCGID2UnicodeDef("gcgid2unicode.def");
    setSpaceGlyphNames("space,nbspace,zorspace,sp010000");

    // Run selection.
    setFormatType("G4_FAX");
    setLogLevel("0");
    setIndexFormat("xml");
    setIndexRecordStructure(kDefaultIndexRecord);
    // Stored directly instead of through setScriptUnitBase, which would also call
    // vmrsf_setUnitBase: making a zorIni thus leaves the unit in use there untouched.
    scriptUnitBase = setMutator(scriptUnitBase, "Pixel", 1);
    setFilenamePattern("\"%s\",SPOOLNAME");
    setAFPComplianceLevel("modcap");
    setResourceGroup("n");

    // No setter run here counts as given by the user.
    userDefinedBits = 0;
}

zorIni::~zorIni()
{
    zorLiveRemove(ZOR_LIVE_INI, this);
    // These texts come from malloc, through setMutator or strdup, and so are released with free.
    // The table holds the addresses of the members so that each can be set to null afterwards.
    // Texts that carry passwords are kept out of it, because they are wiped first.
    char** texts[] = {
        &velmoraVersion, &libafpVersion, &title, &subject, &keywords, &creator, &alias,
        &commandLineArguments, &iniFilePath, &iniFileName, &logPath, &resourcePath,
        &codePagePath, &outputFilePath, &indexFilePath, &tempPath, &extFontDir, &zfmFontPath,
        &pdfParseConfFile, &pageDefPathText, &formDefPathText, &overlayPathText,
        &pageSegmentPathText, &afpFontPathText, &objectContainerPathText, &defaultAFPCodePage,
        &charSetExtension, &codePageExtension, &codedFontExtension, &formDefExtension,
        &overlayExtension, &pageSegExtension, &pageDefExtension, &formDef, &resourceFile,
        &pageDefFile, &documentIndexFile, &mappingDefFileName, &gcgid2UnicodeDef,
        &spaceGlyphNames, &logLevel, &indexFormat, &indexRecordStructure, &scriptArgs,
        &scriptFilename, &scriptWriterArgs, &scriptWriter, &scriptUnitBase, &sftSectionName,
        &privateKey, &pkeyParam, &filenameList, &customFileExtension, &filenamePattern,
        &filenameFormat, &transformationProfile, &waterMarkText, &waterMarkFont,
        &afpComplianceLevel, &resourceGroup, &pdfDocumentLimits.limitsText,
    };
    for (char** t : texts) {
        free(*t);
        *t = nullptr;
    }
    // The security text carries the passwords: wipe before release.
    if (pdfSecurityText != nullptr) {
        memset(pdfSecurityText, 0, strlen(pdfSecurityText));
        free(pdfSecurityText);
        pdfSecurityText = nullptr;
    }
    memset(pdfOwnerPassword, 0, sizeof(pdfOwnerPassword));
    memset(pdfUserPassword, 0, sizeof(pdfUserPassword));

    // Lists that were never built are null, and delete on null does nothing. Lists made here with
    // the argument true release their texts themselves.
    zorLinkedList<char>* lists[] = {
        pageDefPathList, formDefPathList, overlayPathList, pageSegmentPathList, afpFontPathList,
        objectContainerPathList, pageDefPathsGiven, formDefPathsGiven, overlayPathsGiven,
        pageSegmentPathsGiven, afpFontPathsGiven, objectContainerPathsGiven, formDefLines,
    };
    for (zorLinkedList<char>* l : lists)
        delete l;
    releaseLocationsAndSpoolType();
    freeFilenameLists();
    // A list handed over by setInputFilenameList stays the caller's; the one
    // addInputFilename made is released here.
    inputFilenameList = nullptr;
    delete ownInputFilenameList;
}

void zorIni::initialize()
{
    // This is not a full reset: it sets the three folders, the colours and the light colour limit,
    // and drops the security text and the folder texts. Other settings keep their values, for
    // example the numbers that loadPDFSecurityOptions read from the security text.
    setDefaultINIFilePath("./");
    setDefaultOutputFilePath("pdf");
    setDefaultIndexFilePath("pdf");
    attributeBuffer[0] = '\0';
    // The 18 standard AFP colours and the light colour limit (zorIniColor.cpp,
    // zorIniImage.cpp).
    initAFPColorList();
    setLightColorLimit("175,175,175");
    if (pdfSecurityText != nullptr) {
        memset(pdfSecurityText, 0, strlen(pdfSecurityText));
        free(pdfSecurityText);
        pdfSecurityText = nullptr;
    }
    // The folder lists stay in force; only their given texts are dropped.
    for (int kind = 0; kind < 6; ++kind) {
        // pathListFields gives the address of the text member for a kind, so the null written
        // after the free lands in the object. The kinds 0 to 5 correspond to the six folder lists.
        char** text = pathListFields(kind).text;
        free(*text);
        *text = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Plain setters with a rule of their own

void zorIni::setCommandLineArguments(const char* v)
{
    if (v == nullptr) {
        commandLineArguments = setMutator(commandLineArguments, nullptr, 1);
        return;
    }
    // The arguments text goes into error files, protocols and messages:
    // never a password in the clear.
    char* masked = zorUtils::maskPasswords(v);
    // setMutator makes its own copy, so the masked text still has to be released here, and with
    // delete[], not free.
    commandLineArguments = setMutator(commandLineArguments, masked, 1);
    delete[] masked;
}

namespace
{
// A page number of a page list: digits only, at least 1, within an int.
bool pageNumberOf(const std::string& text, long* n)
{
    // The length limit keeps strtoll far from overflow, since 2147483647 has ten digits.
    // "9999999999" passes this test and is refused by the range check below. Signs and blanks are
    // refused as non-digits. On failure *n is left untouched.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < 1 || v > 2147483647LL)
        return false;
    *n = static_cast<long>(v);
    return true;
}
} // namespace

// Parses the whole list before it stores anything, so a false result leaves the page selection as
// it was. For "2-3,7-" the list becomes (2,3) and (7,-1), startPageId becomes 2, endPageId becomes
// -1 because one stretch is open, and pageList keeps both stretches so that pages 4 to 6 can be
// left out.
bool zorIni::setPageList(const char* text)
{
    if (text == nullptr || *text == '\0')
        return false;
    // Items apart by commas: a page ("5"), a stretch ("2-3") or the pages
    // from one on ("7-").
    std::vector<std::pair<long, long>> list;
    const std::string all(text);
    // The loop runs while at is no greater than the size, so that a trailing comma yields one
    // more, empty item: "5," is refused by pageNumberOf instead of being read as "5".
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(',', at);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(at, end - at);
        // Only the first dash splits the item. In "2-3-4" the second part is "3-4", which is not
        // all digits, and in "-5" the first part is empty; both are refused.
        const size_t dash = item.find('-');
        long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!pageNumberOf(item, &first))
                return false;
            last = first;
        } else if (!pageNumberOf(item.substr(0, dash), &first)) {
            return false;
        } else if (dash + 1 == item.size()) {
            last = -1; // to the input's last page
        } else if (!pageNumberOf(item.substr(dash + 1), &last)) {
            return false;
        }
        list.emplace_back(first, last);
        at = end + 1;
    }
    // StartingPage and EndingPage hold the list's first and last page; a
    // list of stretches that hold no page (an end before its start) keeps
    // the first one's ends, so that the range holds no page either.
    long start = 0, finish = 0;
    bool open = false, any = false;
    for (const auto& s : list) {
        if (s.second != -1 && s.second < s.first)
            continue;
        // any tells the first usable stretch from later ones, so the starting zeros never take
        // part in the comparison. An open stretch may put -1 into finish, which does no harm
        // because open overrides finish when endPageId is set.
        start = any ? std::min(start, s.first) : s.first;
        finish = any ? std::max(finish, s.second) : s.second;
        open = open || s.second == -1;
        any = true;
    }
    // "9-3" alone ends up here: startPageId becomes 9 and endPageId 3, which isPageLeftOut
    // recognises as an empty range.
    if (!any) {
        start = list.front().first;
        finish = list.front().second;
    }
    startPageId = static_cast<int>(start);
    endPageId = open ? -1 : static_cast<int>(finish);
    // The earlier list is cleared even for a single stretch. One stretch is fully described by
    // startPageId and endPageId, and an empty pageList tells isPageLeftOut to go by those two.
    pageList.clear();
    if (list.size() > 1)
        pageList = list;
    return true;
}

bool zorIni::isPageLeftOut(long n) const
{
    // Without a list this answers true for a page before the start, and for every page when the
    // range is empty (start 9, end 3). It does not test for a page after endPageId: with "2-3"
    // page 5 gives false, whereas with "2-3,7-9" page 12 gives true through the loop below.
    if (pageList.empty())
        return (startPageId > 0 && n < startPageId) || (endPageId >= 1 && startPageId > endPageId);
    for (const auto& s : pageList)
        if (n >= s.first && (s.second == -1 || n <= s.second))
            return false;
    return true;
}

bool zorIni::isAFPCodePageIniDefault() const
{
    // Compares names only, so it is also true when the user gave this same code page explicitly.
    // The name must stay equal to the one the constructor sets.
    return equalsNoCase(defaultAFPCodePage, "T1GIG500");
}

void zorIni::setScriptFilename(const char* v)
{
    if (v == nullptr)
        return;
    scriptFilename = setMutator(scriptFilename, v, 1);
    // The constructor calls this setter too and afterwards clears userDefinedBits but not
    // pathsUpdatedFlag, so this bit is already set in a new object. The same holds for the bit set
    // in setScriptWriter.
    pathsUpdatedFlag |= 0x4000;
    userDefinedBits |= 1024;
}

void zorIni::setScriptWriter(const char* v)
{
    if (v == nullptr)
        return;
    scriptWriter = setMutator(scriptWriter, v, 1);
    pathsUpdatedFlag |= 0x20000;
    userDefinedBits |= 256;
}

void zorIni::setImageMaxCacheSize(float megabytes)
{
    // Converts megabytes to bytes: 5 gives 5242880, the constructor's value. The test written as
    // !(bytes > 0) also catches a value that is not a number, which would slip through bytes <= 0.
    // As a double the upper limit is 2 to the power of 64, so anything below it fits the cast.
    double bytes = static_cast<double>(megabytes) * 1048576.0;
    // A size beyond 64 bits (or infinite) is held to the largest one rather
    // than converted to an arbitrary value.
    if (!(bytes > 0))
        imageMaxCacheSize = 0;
    else if (bytes >= 18446744073709551615.0)
        imageMaxCacheSize = UINT64_MAX;
    else
        imageMaxCacheSize = static_cast<uint64_t>(bytes);
}

void zorIni::setBarcodeWidth(const char* text)
{
    // Null keeps the current width, while a text that does not start with a number sets it to 0,
    // as atof reports no error.
    if (text != nullptr)
        barcodeWidth = static_cast<float>(atof(text));
}

void zorIni::setBarcodeHeight(const char* text)
{
    if (text != nullptr)
        barcodeHeight = static_cast<float>(atof(text));
}

void zorIni::setResourceGroup(const char* v)
{
    // Looks at the first character only, so "10" is stored as "1". Null and any other text give
    // "n"; the stored value is therefore one of three fixed texts.
    const char* stored = "n";
    if (v != nullptr && v[0] == '0')
        stored = "0";
    else if (v != nullptr && v[0] == '1')
        stored = "1";
    resourceGroup = setMutator(resourceGroup, stored, 1);
}

// ---------------------------------------------------------------------------
// On/off texts

namespace {
// Case is ignored but blanks are not, so " on" is not on.
bool isOn(const char* t) { return equalsNoCase(t, "on"); }
// Null is not "off" either. The setters that negate this test check for null first; otherwise null
// would switch their option on.
bool isOff(const char* t) { return equalsNoCase(t, "off"); }
}  // namespace

// "on" gives true, anything else (null too) false.
void zorIni::setAutoSplit(const char* t) { autoSplit = isOn(t); }
void zorIni::setMemoryOutputStream(const char* t) { memoryOutputStream = isOn(t); }
void zorIni::setZORNOP(const char* t) { zornop = isOn(t); }
void zorIni::setSkipPage(const char* t) { skipPage = isOn(t); }
void zorIni::setPDFBookMark(const char* t) { pdfBookMark = isOn(t); }
void zorIni::setImmediatePageWrite(const char* t) { immediatePageWrite = isOn(t); }
void zorIni::setDevTest(const char* t) { devTest = isOn(t); }
void zorIni::setSaveOCDataOnDisk(const char* t) { saveOCDataOnDisk = isOn(t); }
void zorIni::setStatistic(const char* t) { statistic = isOn(t); }
void zorIni::setQuiet(const char* t) { quiet = isOn(t); }
void zorIni::setFlush(const char* t) { flush = isOn(t); }
void zorIni::setAutoRotateImage(const char* t) { autoRotateImage = isOn(t); }

// "on" gives true, other text false; null changes nothing.
void zorIni::setSinglePageOutput(const char* t)
{
    if (t != nullptr)
        singlePageOutput = isOn(t);
}

void zorIni::setStrict(const char* t)
{
    if (t != nullptr)
        strict = isOn(t);
}

// "on" or the command-line spelling gives true.
void zorIni::setPreview(const char* t) { preview = isOn(t) || equalsNoCase(t, "-pv"); }
void zorIni::setProtocol(const char* t) { protocol = isOn(t) || equalsNoCase(t, "-p"); }

void zorIni::setUniqueFileName(const char* t)
{
    if (t != nullptr) {
        // Both flags take the same value, so an explicit "off" also clears uniqueFileNameAsked.
        uniqueFileName = isOn(t) || equalsNoCase(t, "-u");
        uniqueFileNameAsked = uniqueFileName;
    }
}

// "off" gives false, other text true; null changes nothing.
void zorIni::setColor(const char* t)
{
    if (t != nullptr)
        color = !isOff(t);
}

void zorIni::setPDFCompression(const char* t)
{
    if (t != nullptr)
        pdfCompression = !isOff(t);
}

void zorIni::setCodedOutput(const char* t)
{
    if (t != nullptr)
        codedOutput = !isOff(t);
}

void zorIni::setCMYKTORGB(const char* t)
{
    if (t != nullptr)
        cmykToRgb = !isOff(t);
}

void zorIni::setQuiet2(const char* t)
{
    // Null clears quiet2 and leaves quiet alone, while "off" clears quiet2 and still sets quiet.
    quiet2 = isOn(t);
    // Any value given for the second quiet mode also silences the first.
    if (t != nullptr)
        quiet = true;
}

// ---------------------------------------------------------------------------
// Formats, modes and codes given as names

namespace {

struct NameCode {
    const char* name;
    uint64_t code;
};

// Several spellings share one code, and the codes are the ones getInputFormatAsText turns back
// into text. They are not interchangeable with the output codes below: PDF is 16 as input but 32
// as output.
const NameCode kInputFormatNames[] = {
    {"AFP", 1},      {"AFPIN", 1},    {"ASCII", 2},   {"ASCIIIN", 2}, {"LPD", 4},
    {"LPDIN", 4},    {"TIFF", 8},     {"TIFFIN", 8},  {"PDF", 16},    {"PDFIN", 16},
    {"JPEG", 32},    {"JPEGIN", 32},  {"GIF", 64},    {"GIFIN", 64},  {"BMP", 128},
    {"BMPIN", 128},  {"PCX", 256},    {"PCXIN", 256}, {"MMD", 512},   {"MMDIN", 512},
    {"PNGIN", 1024}, {"HTML", 2048},  {"HTMLIN", 2048}, {"XML", 4096}, {"XMLIN", 4096},
};

// The names shown by getOutputFormatAsText are not all accepted as input: code 512 is shown as
// "PDF/A" but is given as "PDFA". A new code also needs its case there and in
// getDefaultOutputFormatExt, which otherwise return an empty text.
const NameCode kOutputFormatNames[] = {
    {"AFP", 1},   {"ASCII", 2}, {"GIF", 4},    {"HTML", 8},    {"JPEG", 16},
    {"JPG", 16},  {"PDF", 32},  {"PNG", 64},   {"TIFF", 128},  {"TIF", 128},
    {"XML", 256}, {"PDFA", 512}, {"PCX", 2048}, {"PDFUA", 4096},
};

struct FormatTypeName {
    const char* name;
    int code;
    // Set for names that ask for dithering on top of an encoding: "G4D" has the same code as "G4"
    // and differs only in this.
    bool dither;
};

const FormatTypeName kFormatTypeNames[] = {
    {"HUFFMAN", zorIni::ZORIMG_ENC_HUFFMAN, false},
    {"G3_FAX", ZORIMG_ENC_G3, false},
    {"G3", ZORIMG_ENC_G3, false},
    {"G4_FAX", ZORIMG_ENC_G4, false},
    {"G4", ZORIMG_ENC_G4, false},
    {"G4_FAX_FO", ZORIMG_ENC_G4, false},
    {"G3D", ZORIMG_ENC_G3, true},
    {"G4D", ZORIMG_ENC_G4, true},
    {"PACK", ZORIMG_ENC_PACKBITS, false},
    {"UNCOMPRESSED", ZORIMG_ENC_UNCOMPRESSED, false},
    {"LZW", ZORIMG_ENC_LZW, false},
    {"JPG", ZORIMG_ENC_TIFF_JPEG, false},
    {"JPEG", ZORIMG_ENC_JPEG, false},
    {"BW", zorIni::ZORIMG_ENC_BW, false},
    {"PNG", ZORIMG_ENC_PNG, false},
    {"GIF", ZORIMG_ENC_GIF, false},
    {"PCX", ZORIMG_ENC_PCX, false},
};

}  // namespace

void zorIni::setInputFormat(const char* name)
{
    // The format falls back to AFP before the name is looked at, so null and unknown names both
    // end there without a warning. The bit in userDefinedBits is set only when a row matched,
    // which keeps such a fallback from counting as the user's choice.
    inputFormat = IN_AFP;
    if (name == nullptr)
        return;
    char* bare = unquotedCopy(name);
    if (bare == nullptr)
        return;
    for (const NameCode& row : kInputFormatNames) {
        if (strcasecmp(bare, row.name) == 0) {
            inputFormat = row.code;
            userDefinedBits |= 1;
            break;
        }
    }
    free(bare);
}

const char* zorIni::getInputFormatAsText() const
{
    switch (inputFormat) {
    case 2: return "ASCII";
    case 4: return "LPD";
    case 8: return "TIFF";
    case 16: return "PDF";
    case 32: return "JPEG";
    case 64: return "GIF";
    case 128: return "BMP";
    case 256: return "PCX";
    case 512: return "MMD";
    case 1024: return "PNG";
    case 2048: return "HTML";
    case 4096: return "XML";
    default: return "AFP";
    }
}

void zorIni::setOutputFormat(const char* name)
{
    // Null and unknown names give AFP, not the PDF the constructor starts with. Unlike
    // setInputFormat, the bit is set for any non-null name, matched or not.
    outputFormat = OUT_AFP;
    if (name == nullptr)
        return;
    userDefinedBits |= 2;
    char* bare = unquotedCopy(name);
    if (bare == nullptr)
        return;
    for (const NameCode& row : kOutputFormatNames) {
        if (strcasecmp(bare, row.name) == 0) {
            outputFormat = row.code;
            break;
        }
    }
    free(bare);
    // The raster outputs carry their encoding in the format type.
    switch (outputFormat) {
    // For these four formats the call replaces a format type set earlier and, inside
    // setFormatType, also sets bit 128. A different type therefore has to be set after the output
    // format. TIFF and the rest keep the current type.
    case OUT_GIF: setFormatType("GIF"); break;
    case OUT_JPEG: setFormatType("JPEG"); break;
    case OUT_PNG: setFormatType("PNG"); break;
    case OUT_PCX: setFormatType("PCX"); break;
    default: break;
    }
}

bool zorIni::isFaxOutput() const
{
    // The type alone does not decide: G4 is the constructor's type for every output, so colour
    // must be off and the output must be TIFF as well.
    if (color || outputFormat != OUT_TIFF)
        return false;
    return formatType == ZORIMG_ENCODETYPE_TIFF_G3_1D || formatType == ZORIMG_ENCODETYPE_TIFF_G3_2D ||
           formatType == ZORIMG_ENCODETYPE_TIFF_G4;
}

const char* zorIni::getOutputFormatAsText() const
{
    switch (outputFormat) {
    case 1: return "AFP";
    case 2: return "ASCII";
    case 4: return "GIF";
    case 8: return "HTML";
    case 16: return "JPEG";
    case 32: return "PDF";
    case 64: return "PNG";
    case 128: return "TIFF";
    case 256: return "XML";
    case 512: return "PDF/A";
    case 2048: return "PCX";
    case 4096: return getPDFUAConformanceLevel() == 'R' ? "PDFA/UA" : "PDF/UA";
    default: return "";
    }
}

const char* zorIni::getDefaultOutputFormatExt() const
{
    // The extension comes without a dot. PDF, PDF/A and PDF/UA share "pdf", so the format cannot
    // be told back from it. An unknown code gives an empty text.
    switch (outputFormat) {
    case 1: return "afp";
    case 2: return "txt";
    case 4: return "gif";
    case 8: return "html";
    case 16: return "jpg";
    case 32: return "pdf";
    case 64: return "png";
    case 128: return "tif";
    case 256: return "xml";
    case 512: return "pdf";
    case 2048: return "pcx";
    case 4096: return "pdf";
    default: return "";
    }
}

void zorIni::setFormatType(const char* name)
{
    // The bit is set before the name is checked, so a refused name also counts as given.
    // applyDither is only switched on in this method: a name without dithering leaves it as it is.
    userDefinedBits |= 128;
    if (name != nullptr) {
        for (const FormatTypeName& row : kFormatTypeNames) {
            if (strcasecmp(name, row.name) == 0) {
                formatType = row.code;
                if (row.dither)
                    applyDither = true;
                return;
            }
        }
    }
    // An unmatched or null name stores G4 whatever the output; only the wording of the warning
    // depends on outputFormat, so the output format should be set before the type.
    formatType = ZORIMG_ENC_G4;
    const char* shown = name ? name : "(null)";
    const char* format = outputFormat == OUT_TIFF
        ? "Warning! Invalid Format Type (%s), Using default Format G4_FAX\n"
        : "Warning! Invalid Format Type (%s), Ignoring Format Type\n";
    // Logged also in QuietMode.
    if (!quiet)
        console(format, shown);
    logLine(0x2, format, shown);
}

const char* zorIni::getFormatTypeName(int code)
{
    // These two codes are zorIni's own, as the name table shows, and are answered before the image
    // utilities are asked about the rest.
    if (code == ZORIMG_ENC_HUFFMAN)
        return "TIFF HUFFMAN";
    if (code == ZORIMG_ENC_BW)
        return "BW";
    return zorImgUtils::getEncodeTypeName(code);
}

const char* zorIni::getOPFileCreationModeName(int mode)
{
    // The mode is used directly as the index, so the texts must stay in the order of the FCM
    // constants, starting at 0. setOPFileCreationMode walks the same range and passes each result
    // to strcasecmp, which a null would break.
    static const char* const kModes[] = {"ALL", "DOC", "PAGE", "DOC_INDEX", "DOC_COLD", "DOC_MERGE"};
    return (mode >= FCM_ALL && mode <= FCM_DOC_MERGE) ? kModes[mode] : nullptr;
}

void zorIni::setOPFileCreationMode(const char* name)
{
    if (name == nullptr)
        return;
    for (int i = FCM_ALL; i <= FCM_DOC_MERGE; ++i) {
        if (strcasecmp(name, getOPFileCreationModeName(i)) == 0) {
            // An unknown name leaves the mode unchanged and says nothing. Choosing DOC_COLD puts
            // coldFormat back to 1, so setCOLDFormat("PHP"), which makes it 2, has to come
            // afterwards.
            fileCreationMode = i;
            if (i == FCM_DOC_COLD)
                coldFormat = 1;
            return;
        }
    }
}

void zorIni::setCOLDFormat(const char* name)
{
    // Anything other than "PHP", null included, gives 1.
    coldFormat = 1;
    if (equalsNoCase(name, "PHP"))
        coldFormat = 2;
}

void zorIni::setPageRotation(const char* text)
{
    if (text == nullptr)
        return;
    // The degrees are compared as text, not as numbers, so "090" or " 90" ends in the warning and
    // rotation 0. Null keeps the current rotation.
    if (strcmp(text, "0") == 0 || strcmp(text, "360") == 0)
        pageRotation = ZOR_ROTATION_0;
    else if (strcmp(text, "90") == 0)
        pageRotation = ZOR_ROTATION_90;
    else if (strcmp(text, "180") == 0)
        pageRotation = ZOR_ROTATION_180;
    else if (strcmp(text, "270") == 0)
        pageRotation = ZOR_ROTATION_270;
    else if (strcasecmp(text, "portrait") == 0)
        pageRotation = ZOR_ROTATION_PORTRAIT;
    else if (strcasecmp(text, "landscape") == 0)
        pageRotation = ZOR_ROTATION_LANDSCAPE;
    else {
        pageRotation = ZOR_ROTATION_0;
        if (!quiet)
            console("Warning! Invalid PageRotation (%s). Using default value (0)\n", text);
    }
}

void zorIni::setIOMode(const char* t)
{
    // "si" and "so" each add their side and leave the other alone, so giving both in turn equals
    // "std". Any other text, and null, switches both off.
    if (equalsNoCase(t, "std")) {
        stdinMode = true;
        stdoutMode = true;
    } else if (equalsNoCase(t, "si")) {
        stdinMode = true;
    } else if (equalsNoCase(t, "so")) {
        stdoutMode = true;
    } else {
        stdinMode = false;
        stdoutMode = false;
    }
}

void zorIni::setScriptUnitBase(const char* v)
{
    // The text is stored as given even when it names no known unit; the unit passed on below is
    // then pixel. Null clears the text and also selects pixel.
    scriptUnitBase = setMutator(scriptUnitBase, v, 1);
    int unit = VMRSF_UNIT_PIXEL;
    if (equalsNoCase(v, "mm"))
        unit = VMRSF_UNIT_MM;
    else if (equalsNoCase(v, "inch"))
        unit = VMRSF_UNIT_INCH;
    vmrsf_setUnitBase(unit);
}

void zorIni::setCodePageDefaultCharacter(const char* text)
{
    if (text == nullptr)
        return;
    char* bare = unquotedCopy(text);
    if (bare == nullptr)
        return;
    size_t len = strlen(bare);
    // "0x40" is read as hexadecimal, and only the low byte is kept, so "0x1F4" gives 0xF4. The
    // length test leaves "0x" without digits to the next branch, which takes its first character
    // '0'. Other texts likewise count by their first character.
    if (len > 2 && bare[0] == '0' && (bare[1] == 'x' || bare[1] == 'X'))
        codePageDefaultCharacter = static_cast<char>(strtoul(bare + 2, nullptr, 16) & 0xFF);
    else if (len > 0)
        codePageDefaultCharacter = bare[0];
    // An empty text keeps the current character.
    free(bare);
}

void zorIni::setIndexFormat(const char* text)
{
    // Works on a lower-cased copy; the caller's text stays as given.
    char* lower = text ? strdup(text) : nullptr;
    for (char* p = lower; p && *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    // Only an accepted name sets the bit for a user-given value. The fallback to xml leaves it
    // alone and prints its warning in quiet mode too.
    if (lower != nullptr && (strcmp(lower, "csv") == 0 || strcmp(lower, "xml") == 0)) {
        indexFormat = setMutator(indexFormat, lower, 1);
        userDefinedBits |= 4;
    } else {
        console("Warning! Invalid Index Format %s - Using Default Format xml \n",
                lower ? lower : "(null)");
        indexFormat = setMutator(indexFormat, "xml", 1);
    }
    free(lower);
}

void zorIni::setImageProcessFlags(const char* text)
{
    // Starts with all three bits set and lets an "off" clear the bit of its position: "on,off"
    // gives 7 without 2, which is 5. A word other than "off" leaves its bit set, and " off" with a
    // blank is such a word.
    imageProcessFlags = 7;
    if (text == nullptr || *text == '\0')
        return;
    // Split at commas, empty words skipped.
    const char* words[4] = {nullptr, nullptr, nullptr, nullptr};
    size_t lens[4] = {0, 0, 0, 0};
    int count = 0;
    const char* p = text;
    while (*p) {
        const char* end = strchr(p, ',');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        // Positions count non-empty words here, unlike in commaField: in ",off" the "off" is the
        // first word, so the result is 6.
        if (len > 0) {
            if (count < 4) {
                words[count] = p;
                lens[count] = len;
            }
            ++count;
        }
        if (end == nullptr)
            break;
        p = end + 1;
    }
    // More than three words void the whole text and leave 7. Counting goes on past the four slots
    // of the arrays, but nothing is stored there.
    if (count > 3)
        return;
    static const uint64_t kBits[3] = {1, 2, 4};
    for (int i = 0; i < count; ++i) {
        if (lens[i] == 3 && strncasecmp(words[i], "off", 3) == 0)
            imageProcessFlags &= ~kBits[i];
    }
}

void zorIni::setDevTestLevel(const char* text)
{
    devTestLevel = 0;
    if (text == nullptr)
        return;
    size_t len = strlen(text);
    char* probe = static_cast<char*>(malloc(len + 2));
    if (probe == nullptr)
        return;
    for (size_t i = 0; i < len; ++i)
        probe[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    // The added comma lets the last number match its token like the others. The buffer is two
    // bytes longer than the text for this comma and the terminator.
    probe[len] = ',';
    probe[len + 1] = '\0';
    // Plain substring search, in this order: "10" also matches "0," and "32"
    // also matches "2,".
    struct Token {
        const char* text;
        unsigned short bit;
    };
    static const Token kTokens[] = {
        {"1,", 0x1},   {"2,", 0x2},   {"10,", 0x4},   {"20,", 0x8},   {"40,", 0x10},
        {"32,", 0x20}, {"64,", 0x40}, {"128,", 0x80}, {"256,", 0x100},
    };
    if (strstr(probe, "0,") != nullptr)
        devTestLevel = 0;
    for (const Token& t : kTokens) {
        // For "1,2" the probe is "1,2," and the level becomes 0x1 plus 0x2, which is 3. For "32"
        // both "2," and "32," are found, which gives 0x22 and also switches devTest off; a later
        // setDevTest can switch it on again.
        if (strstr(probe, t.text) != nullptr) {
            devTestLevel |= t.bit;
            if (t.bit == 0x20)
                devTest = false;
        }
    }
    free(probe);
}

void zorIni::setExceptionLogLevel(int level)
{
    // Level 2 makes zorException::getExceptionMessage put the source file and line before the
    // message. Any other level than 1 or 2 is replaced by 1, with a warning that quiet mode
    // suppresses.
    if (level == 1 || level == 2) {
        exceptionLogLevel = static_cast<unsigned short>(level);
        return;
    }
    if (!quiet)
        console("Warning! Invalid Exception Log Level Value:%d. Using default(1).\n", level);
    exceptionLogLevel = 1;
}

void zorIni::setLogging(const char* text)
{
    if (text == nullptr)
        return;
    // Every text other than "on" or "-l" asks for level "0", whereas setLoggingFonts below ignores
    // texts it does not know and so cannot switch anything off.
    setLogLevel(isOn(text) || equalsNoCase(text, "-l") ? "LOGGING" : "0");
}

void zorIni::setLoggingFonts(const char* text)
{
    if (text == nullptr)
        return;
    if (isOn(text) || equalsNoCase(text, "-lf"))
        setLogLevel("FONT");
}

// ---------------------------------------------------------------------------
// Feature switches and parameters

namespace {

// `list` + `text` + "," as one new text (list may be null).
char* appendSwitch(const char* list, const char* text)
{
    // Every entry ends in a comma, the last one too: "AB," and "CD" give "AB,CD,". isCustomer
    // relies on this form. The two extra bytes are for the comma and the terminator, and the
    // caller frees the result.
    size_t a = list ? strlen(list) : 0;
    size_t b = strlen(text);
    char* joined = static_cast<char*>(malloc(a + b + 2));
    if (joined == nullptr)
        return nullptr;
    if (a)
        memcpy(joined, list, a);
    memcpy(joined + a, text, b);
    joined[a + b] = ',';
    joined[a + b + 1] = '\0';
    return joined;
}

// Case-insensitive substring search.
bool containsNoCase(const char* text, const char* part)
{
    if (text == nullptr || part == nullptr)
        return false;
    size_t n = strlen(part);
    // An empty part matches any non-empty text. getFormDefName inherits this: an empty medium map
    // name picks the first line that is not empty.
    if (n == 0)
        return *text != '\0';
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0)
            return true;
    return false;
}

}  // namespace

void zorIni::setPrivateKey(const char* text)
{
    if (text == nullptr)
        return;
    // Despite its name this adds to the list and does not replace it: "A" followed by "B" leaves
    // "A,B,". The joined text is a separate allocation that setMutator copies, so it is freed
    // here.
    char* joined = appendSwitch(privateKey, text);
    if (joined == nullptr)
        return;
    privateKey = setMutator(privateKey, joined, 1);
    free(joined);
}

void zorIni::addPrivateKey(const char* name)
{
    // An empty name would add an entry consisting of a lone comma, so it is turned away here;
    // setPrivateKey itself checks only for null.
    if (name == nullptr || *name == '\0')
        return;
    setPrivateKey(name);
}

bool zorIni::isCustomer(const char* name) const
{
    if (name == nullptr || privateKey == nullptr)
        return false;
    // The probe is the name with a comma behind it, the form in which entries are stored, so "AB"
    // does not match the entry "ABC,".
    char* probe = appendSwitch(nullptr, name);
    bool found = probe != nullptr && containsNoCase(privateKey, probe);
    free(probe);
    return found;
}

bool zorIni::isInPKEYParam(const char* name) const
{
    if (pkeyParam == nullptr || *pkeyParam == '\0' || name == nullptr || *name == '\0')
        return false;
    size_t a = strlen(pkeyParam), b = strlen(name);
    char* list = static_cast<char*>(malloc(a + 3));
    char* probe = static_cast<char*>(malloc(b + 3));
    bool found = false;
    if (list != nullptr && probe != nullptr) {
        // A comma on both sides of list and name makes the search hit whole items only: in "AB,C"
        // the name "B" looks for ",B," and finds nothing. The three extra bytes hold the two
        // commas and the terminator. Blanks around an item count as part of it.
        snprintf(list, a + 3, ",%s,", pkeyParam);
        snprintf(probe, b + 3, ",%s,", name);
        found = containsNoCase(list, probe);
    }
    free(list);
    free(probe);
    return found;
}

// ---------------------------------------------------------------------------
// [FORMDEF] lines, logical locations, input file names, spool file type

void zorIni::addFormdef(char* line)
{
    // Takes over the line, which must come from malloc because it is freed here; the caller must
    // not use it afterwards.
    if (line == nullptr)
        return;
    if (formDefLines == nullptr)
        formDefLines = new zorLinkedList<char>(true);
    // The list releases its texts with delete[]: keep a copy made that way.
    size_t len = strlen(line);
    char* copy = new char[len + 1];
    memcpy(copy, line, len + 1);
    free(line);
    formDefLines->add(copy);
}

char* zorIni::getFormDefName(const char* mediumMapName)
{
    // Looks for the first stored line that contains the medium map name anywhere, ignoring case,
    // and returns the part before its '='. That first hit decides: if it is a comment line or has
    // no '=', the result is null and later lines are not tried. The caller frees the name.
    if (mediumMapName == nullptr || formDefLines == nullptr)
        return nullptr;
    for (zorNode<char>* n = formDefLines->getFirst(); n != nullptr; n = formDefLines->getNext(n)) {
        char* line = n->getInfo();
        if (line == nullptr || !containsNoCase(line, mediumMapName))
            continue;
        // Trim the stored line in place (it is ours).
        size_t len = strlen(line);
        size_t start = 0;
        while (start < len && isspace(static_cast<unsigned char>(line[start])))
            ++start;
        while (len > start && isspace(static_cast<unsigned char>(line[len - 1])))
            --len;
        // Source and target overlap, which memmove allows and memcpy does not. The trimmed line
        // stays in the list, so trimming it again on a later call changes nothing.
        memmove(line, line + start, len - start);
        line[len - start] = '\0';
        if (line[0] == ';')
            return nullptr;
        char* eq = strchr(line, '=');
        if (eq == nullptr)
            return nullptr;
        // "F1 = M1" names the form definition "F1": blanks before '=' are
        // not part of the name.
        size_t keyLen = static_cast<size_t>(eq - line);
        while (keyLen > 0 && isspace(static_cast<unsigned char>(line[keyLen - 1])))
            --keyLen;
        // A line that starts with '=' gives an empty name rather than null.
        return strndup(line, keyLen);
    }
    return nullptr;
}

void zorIni::addInputFilename(const char* name)
{
    if (name == nullptr)
        return;
    // Names go into whichever list is in force. After setInputFilenameList that is the caller's
    // list, which therefore grows; the object's own list is made and used only when none is set.
    if (inputFilenameList == nullptr) {
        if (ownInputFilenameList == nullptr)
            ownInputFilenameList = new zorLinkedList<char>(true);
        inputFilenameList = ownInputFilenameList;
    }
    inputFilenameList->add(zorUtils::newText(name, strlen(name)));
}

void zorIni::setInputFilenameList(zorLinkedList<char>* list)
{
    // The pointer is kept without taking ownership, so the caller's list must outlive its use
    // here. Passing null makes the next addInputFilename return to the object's own list, with the
    // names it already holds.
    inputFilenameList = list;
}

// ---------------------------------------------------------------------------
// PDF options

void zorIni::setPDFSecurityOwnerPwd(const char* text)
{
    if (text == nullptr)
        return;
    // A password longer than the buffer is cut to fit and still terminated. Null leaves the
    // current password in place.
    snprintf(pdfOwnerPassword, sizeof(pdfOwnerPassword), "%s", text);
}

void zorIni::setPDFSecurityUserPwd(const char* text)
{
    if (text == nullptr)
        return;
    snprintf(pdfUserPassword, sizeof(pdfUserPassword), "%s", text);
}

void zorIni::loadPDFSecurityOptions(const char* text)
{
    // The value is "owner,user,key length,permissions", with or without a leading key and '='.
    // From "own,usr,128,1|3" come the two passwords, key length 128 and the flags 0x4 plus 0x10,
    // which is 20. A missing or empty field keeps its current setting.
    if (text == nullptr || *text == '\0')
        return;
    const char* value = afterEquals(text);
    if (*value == '\0')
        return;
    // The new text is copied before the old one is wiped: value may point
    // into the stored text (loadPDFSecurityOptions(getPDFSecurityText())).
    char* copy = strdup(value);
    if (copy == nullptr)
        return;
    if (pdfSecurityText != nullptr) {
        memset(pdfSecurityText, 0, strlen(pdfSecurityText));
        free(pdfSecurityText);
    }
    pdfSecurityText = copy;
    value = copy;

    // The first three fields lose all their blanks, those inside a password too. The permissions
    // field keeps them, because its items are cleaned one by one below.
    char* owner = commaField(value, 1, true);
    char* user = commaField(value, 2, true);
    char* keyLength = commaField(value, 3, true);
    char* permissions = commaField(value, 4, false);
    if (owner != nullptr)
        setPDFSecurityOwnerPwd(owner);
    if (user != nullptr)
        setPDFSecurityUserPwd(user);
    if (keyLength != nullptr)
        pdfKeyLength = zorIniToInt(keyLength);
    if (permissions != nullptr) {
        static const int kPermissionBits[9] = {0, 0x4, 0x8, 0x10, 0x20, 0x100, 0x200, 0x400, 0x800};
        int flags = 0;
        char* save = nullptr;
        for (char* item = strtok_r(permissions, "|", &save); item != nullptr;
             item = strtok_r(nullptr, "|", &save)) {
            // Blanks inside an item are dropped before the number is read.
            char digits[32];
            size_t k = 0;
            for (const char* c = item; *c && k + 1 < sizeof(digits); ++c)
                if (!isspace(static_cast<unsigned char>(*c)))
                    digits[k++] = *c;
            digits[k] = '\0';
            int number = zorIniToInt(digits);
            // The number is used as an index into the nine table entries, so this check must stay
            // ahead of the lookup. An item without digits reads as 0 and passes.
            if (number < 0 || number > 8) {
                if (!quiet)
                    console("Warning! Invalid Permission Flag %d in PDFSecurity Option. Option Ignored.\n",
                            number);
                continue;
            }
            // Item 0 stands for the constructor's default of 192 and replaces what was gathered
            // before it: "1|0" gives 192, while "0|1" gives 192 plus 4, which is 196.
            if (number == 0)
                flags = 192;
            else
                flags |= kPermissionBits[number];
        }
        // When every item was refused, flags is still 0 and the earlier permissions remain.
        if (flags > 0)
            pdfPermissionFlags = flags;
    }
    if (owner != nullptr) {
        // The field copies hold passwords in the clear, so they are wiped before release like the
        // stored text.
        memset(owner, 0, strlen(owner));
        free(owner);
    }
    if (user != nullptr) {
        memset(user, 0, strlen(user));
        free(user);
    }
    free(keyLength);
    free(permissions);
}

void zorIni::setPDFDocLimits(int number)
{
    pdfDocLimitNumber = number;
    // The widening goes through a signed type, so a negative number becomes a very large limit: -1
    // gives 18446744073709551615. The other limits are set to 0, and format1 records that the
    // single-number form was the last one used.
    pdfDocumentLimits.maxPages = static_cast<uint64_t>(static_cast<int64_t>(number));
    pdfDocumentLimits.maxFonts = 0;
    pdfDocumentLimits.maxImages = 0;
    pdfDocumentLimits.maxAnnotations = 0;
    pdfDocumentLimits.maxObjects = 0;
    pdfDocumentLimits.maxPatterns = 0;
    pdfDocumentLimits.format1 = true;
    pdfDocLimitsGiven = true;
}

void zorIni::setPDFDocLimits(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    uint64_t* limits[6] = {&pdfDocumentLimits.maxPages, &pdfDocumentLimits.maxFonts,
                           &pdfDocumentLimits.maxImages, &pdfDocumentLimits.maxAnnotations,
                           &pdfDocumentLimits.maxObjects, &pdfDocumentLimits.maxPatterns};
    // All six limits are written each time: "200,,50" sets 200 pages, 0 fonts, 50 images and 0 for
    // the rest. commaField returns null for a missing field, so isInt has to answer false for
    // null. pdfDocLimitNumber is not changed by this form.
    for (int i = 0; i < 6; ++i) {
        char* field = commaField(text, i + 1, true);
        *limits[i] = zorUtils::isInt(field)
            ? static_cast<uint64_t>(static_cast<int64_t>(strtoll(field, nullptr, 10)))
            : 0;
        free(field);
    }
    pdfDocumentLimits.format1 = false;
    pdfDocLimitsGiven = true;
    // The copy is handed over to setFormatValue, which keeps it and frees the previous one.
    setFormatValue(strdup(text));
}

void zorIni::setFormatValue(char* text)
{
    // Takes over a malloc text. Without this test, passing the text already stored would free it
    // and then keep the dangling pointer.
    if (text == pdfDocumentLimits.limitsText)
        return;
    free(pdfDocumentLimits.limitsText);
    pdfDocumentLimits.limitsText = text;
}

void zorIni::setPDFDocumentLimits(const _zorPDFDocLimits& limits)
{
    // The text is copied before the old one is freed, because limits may be this object's own
    // structure. The assignment below copies the pointer as well, and it is replaced at once:
    // otherwise two structures would own, and free, the same text.
    char* text = limits.limitsText ? strdup(limits.limitsText) : nullptr;
    free(pdfDocumentLimits.limitsText);
    pdfDocumentLimits = limits;
    pdfDocumentLimits.limitsText = text;
    pdfDocLimitsGiven = true;
}

namespace {
unsigned short onWordBits(const char* text, int words)
{
    // Word i, counted from 0, sets bit i when it is "on": "on,off,on" gives 1 plus 4, which is 5.
    // Missing words come back null and leave their bit clear, and words beyond the given number
    // are ignored.
    unsigned short bits = 0;
    for (int i = 0; i < words; ++i) {
        char* field = commaField(text, i + 1, true);
        if (equalsNoCase(field, "on"))
            bits |= static_cast<unsigned short>(1u << i);
        free(field);
    }
    return bits;
}
}  // namespace

void zorIni::setPDFUIOptions(const char* text)
{
    pdfUIOptions = 0;
    if (text != nullptr)
        pdfUIOptions = onWordBits(text, 3);
}

void zorIni::setPDFWinOptions(const char* text)
{
    pdfWinOptions = 0;
    if (text != nullptr)
        pdfWinOptions = onWordBits(text, 4);
}

void zorIni::setPDFAConformanceLevel(char letter)
{
    // The letter is stored in the case it was given, so code that compares it has to expect both.
    // Any other letter gives 'B'.
    switch (letter) {
    case 'A': case 'B': case 'U': case 'a': case 'b': case 'u':
        pdfaIdentifier.conformance = letter;
        break;
    default:
        pdfaIdentifier.conformance = 'B';
    }
}

void zorIni::setPDFAIdentifier(const char* text)
{
    // The numbers are reset before the null check, so null returns them to their reset state.
    // "2,,5" sets the first number to 2 and the third to 5; the others stay reset.
    pdfaIdentifier.resetNumbers();
    if (text == nullptr)
        return;
    // Fields by position: an empty field keeps its place.
    for (int i = 0; i < 5; ++i) {
        char* field = commaField(text, i + 1, false);
        if (zorUtils::isInt(field))
            pdfaIdentifier.number(i) = zorIniToInt(field);
        free(field);
    }
}

// ---------------------------------------------------------------------------
// Watermark

void zorIni::setWaterMarkDetailsToDefault()
{
    // The five numbers repeat those of the constructor and should be changed together with them.
    // The text and font differ: the constructor leaves both null, and they get these values only
    // here.
    setWaterMarkText("Confidential");
    setWaterMarkFont("Helvetica");
    waterMarkFontSize = 600;
    waterMarkAngle = 60;
    waterMarkRed = 189;
    waterMarkGreen = 219;
    waterMarkBlue = 231;
}

void zorIni::loadWaterMarkDetails(const char* text)
{
    // Null asks for the defaults, while an empty text, or one with nothing after its '=', changes
    // nothing.
    if (text == nullptr) {
        setWaterMarkDetailsToDefault();
        return;
    }
    if (*text == '\0')
        return;
    const char* value = afterEquals(text);
    if (*value == '\0')
        return;
    // Fields that are empty keep their setting: ",,700,45" changes only the font size to 700 and
    // the angle to 45. Blanks are removed throughout, so a watermark text of two words is joined
    // into one.
    char* field = commaField(value, 1, true);
    if (field != nullptr)
        setWaterMarkText(field);
    free(field);
    field = commaField(value, 2, true);
    if (field != nullptr)
        setWaterMarkFont(field);
    free(field);
    int* numbers[5] = {&waterMarkFontSize, &waterMarkAngle, &waterMarkRed, &waterMarkGreen,
                       &waterMarkBlue};
    for (int i = 0; i < 5; ++i) {
        // The numbers start at field 3, behind text and font. They are held to the range of an int
        // but not to a range of colours or angles, so a red of 300 is stored as 300.
        field = commaField(value, i + 3, true);
        if (field != nullptr)
            *numbers[i] = zorIniToInt(field);
        free(field);
    }
}
