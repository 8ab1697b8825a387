/*
 * Translates between EBCDIC code points, single-byte output codes, Unicode values and glyph names
 * by tables read from ".cp" and ".def" text files. mapCodePage chooses the source and calls
 * fillCodePageArray, which fills cpTable, indexed by code point; the single-byte table, the
 * Unicode pages and the glyph lists point at those same entries. The map methods afterwards look
 * characters up there and fall back on defChar, the entry of the ".notdef" line. Two further
 * fillCodePageArray overloads fill plain 256-byte tables and leave the object's own tables alone.
 */
#include "zorCodePage.h"

#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorFileFontMapper.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

using zorTextFields::appendf;
using zorTextFields::joinPath;
using zorTextFields::trimmed;
using zorTextFields::upperKey;

// ------------------------------------------------------------- tagCPMapping

tagCPMapping::tagCPMapping()
    : singleByte(0), codePoint(0), unicode(-1), glyphName(nullptr), differenceName(nullptr)
{
}

tagCPMapping::~tagCPMapping()
{
    delete glyphName;
    delete differenceName;
}

const char* tagCPMapping::getGlyphName() const
{
    return glyphName ? glyphName->getValue() : nullptr;
}

// Holds code points rather than entries, so a hit is resolved through cpTable. Names are stored in
// upper case to make the search independent of case. The index has to be dropped whenever glyph
// names or the table change; the next lookup builds it again.
struct zorCodePage::GlyphIndex {
    std::unordered_map<std::string, int> lowest; // upper-case glyph name -> code point
};

namespace {

char* fieldText(zorString* s) { return s ? s->getValue() : nullptr; }
// Lets texts that may be missing go to a "%s" format, which must not receive a null pointer.
const char* orNull(const char* s, const char* none) { return s ? s : none; }

bool fileExists(const char* dir, const std::string& name)
{
    return zorUtils::isFile(joinPath(dir, name).c_str());
}

bool quiet() { return zorGlobalDSPool::isQuietMode(); }

char defaultCharacter()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini ? ini->getCodePageDefaultCharacter() : ' ';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A hexadecimal field; characters that are no hex digit count as 0. Values
// beyond the int range stay at INT_MAX (no table is that large).
int hexFieldValue(const std::string& field)
{
    // The value is at most INT_MAX before each multiplication, so 64 bits hold the product. "C1"
    // gives 12 * 16 + 1 = 193, and "G1" gives 1 because G counts as 0.
    long long v = 0;
    for (char c : field) {
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : 0;
        v = v * 16 + digit;
        if (v > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(v);
}

// Accepts one to four hex digits, which keeps the value within 0 to FFFF, the range the Unicode
// pages cover. "0041" passes; an empty field, "10FFFF" and "U+41" do not.
bool isUnicodeField(const std::string& field)
{
    if (field.empty() || field.size() > 4)
        return false;
    for (char c : field)
        if (!isHex(c))
            return false;
    return true;
}

// The blank-separated fields of a line before the first one that begins
// with ";" (the rest of the line is a remark).
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        size_t end = line.find(' ', i);
        if (end == std::string::npos)
            end = line.size();
        // A semicolon inside a field does not start a remark: "A;B C ;rest" gives the fields "A;B"
        // and "C".
        if (line[i] == ';')
            break;
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// One line of a code page file.
struct CpLine {
    std::string glyph;
    // -1 stands for a value the line did not give. The loaders reject a line whose code point is
    // still -1, and enterUnicode ignores a Unicode value of -1.
    int codePoint = -1;
    int unicode = -1;
    int singleByte = 0;
    std::string difference;
};

// "nomatch" becomes 0, the value that mapUnicode and getDefaultSingleByte read as "no single-byte
// code".
int singleByteOf(const std::string& field)
{
    return zorString::compare(field.c_str(), "nomatch", true) ? 0 : hexFieldValue(field);
}

// A field that is not a Unicode value is no reason to drop the line: it is logged at detail level
// and the entry carries -1.
int unicodeOf(const std::string& field, const char* fileName, const std::string& line)
{
    if (isUnicodeField(field))
        return hexFieldValue(field);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Warning! %s: No matching unicode entry: %s", orNull(fileName, "(null)"),
                     line.c_str());
    return -1;
}

// ".cp" line: glyph name, code point, Unicode value, single-byte code,
// difference name. ".def" line (defFormat): glyph name, Unicode value,
// single-byte code. A line with too many fields, or none, sets nothing.
CpLine parseLine(const std::string& line, bool defFormat, int defaultChar, const char* fileName)
{
    CpLine out;
    // Set before the field count is checked, so a line that ends early, or is rejected below,
    // still carries the default character as its single-byte code.
    out.singleByte = defaultChar;
    std::vector<std::string> f = fieldsOf(line);
    size_t most = defFormat ? 3 : 5;
    if (f.empty() || f.size() > most)
        return out;
    // From here the position decides the meaning. "SP010000 40 0020 20" in a ".cp" file gives code
    // point 0x40, Unicode 0x20 and single byte 0x20; in a ".def" file the same Unicode value and
    // byte would be written "space 0020 20", as the caller numbers the lines.
    out.glyph = f[0];
    if (defFormat) {
        if (f.size() > 1)
            out.unicode = unicodeOf(f[1], fileName, line);
        if (f.size() > 2)
            out.singleByte = singleByteOf(f[2]);
        return out;
    }
    if (f.size() > 1)
        out.codePoint = hexFieldValue(f[1]);
    if (f.size() > 2)
        out.unicode = unicodeOf(f[2], fileName, line);
    if (f.size() > 3)
        out.singleByte = singleByteOf(f[3]);
    if (f.size() > 4)
        out.difference = f[4];
    return out;
}

// This one name switches the whole class to its second mode: ".def" files instead of ".cp", code
// points numbered by line, and glyph searches in the glyph lists instead of the index.
bool isNoStdEncoding(const char* name) { return zorString::compare(name, "nostdencoding", true); }

bool endsWithCp(const std::string& name)
{
    // The name must be longer than the extension, so removing the last three characters leaves a
    // base that is not empty.
    return name.size() > 3 && zorString::compare(name.c_str() + name.size() - 3, ".cp", true);
}

// The warning that a code page named by number was found nowhere.
const int CODE_PAGE_NOT_FOUND = 24;

// Reads the next non-comment line, trimmed; false at the end of the file.
bool nextLine(FILE*& file, zorString& raw, std::string& line)
{
    if (!zorUtils::readLine(file, &raw, true))
        return false;
    line = trimmed(raw.getValue() ? raw.getValue() : "");
    return true;
}

// Quiet mode silences the console text but not the log. Both texts are passed as arguments of
// "%s", since they can contain lines of the file and a percent sign there must not be taken as a
// format.
void warnBoth(bool console, uint32_t logBits, const std::string& consoleText,
              const std::string& logText)
{
    if (console && !quiet())
        fprintf(pSTDERR, "%s", consoleText.c_str());
    if (zorLogStream* log = zorGlobalDSPool::logWith(logBits))
        log->logInfo("%s", logText.c_str());
}

} // namespace

// ------------------------------------------------------------- construction

zorCodePage::zorCodePage()
    : cpTable(nullptr), defChar(nullptr), size(0), sbTable(nullptr), differencesExist(false),
      differences(nullptr), cpUnicode(false), codePageId(0), codePagePath(nullptr),
      codePageName(nullptr), codedFontName(nullptr), mapFileName(nullptr), characterMap(nullptr),
      encoding(zorUtils::newText("ANSI", 4)), cpgid(nullptr), mappingDefFilled(false),
      fontMetricExist(false), useFlags(0x08), forceUseFlags(false),
      mapFileLocation(MAP_PAGEDEF_DEFAULT), spaceCharCodePoint(0x40), spaceCharName(nullptr),
      defaultCharName(nullptr), defGCGIDUniCode(-1)
{
    // The other constructors delegate to this one because the setters hand the old pointer to
    // copyText and the destructor deletes the pointers: each has to be null or valid before
    // anything else runs.
    setType(RES_CODEPAGE);
    for (auto& page : unicodePages)
        page = nullptr;
    for (auto& list : glyphLists)
        list = nullptr;
}

zorCodePage::zorCodePage(const char* name, const char* directory) : zorCodePage()
{
    setCodePagePath(directory);
    static const char* const kCodePageNames[] = {"DEFAULT",      "winansi",     "macroman",
                                                 "macexpert",    "symbol",      "zapfdingbats",
                                                 "pdfstandard",  "nostdencoding"};
    // A first letter T is enough to take the text as a code page name; the list adds the names
    // that begin differently. A first letter X marks a coded font, whose code page is asked of the
    // font mapper, or is "DEFAULT" while no mapping is open.
    bool named = name && (name[0] == 'T' || name[0] == 't');
    for (const char* known : kCodePageNames)
        named = named || zorString::compare(name, known, true);
    if (named) {
        setCodePageName(name);
    } else if (name && (name[0] == 'X' || name[0] == 'x')) {
        setCodedFontName(name);
        zorFileFontMapper* mapper = zorGlobalDSPool::getSingleton()->getFileFontMapper();
        if (mapper && mapper->isOpen()) {
            char codePage[9] = "";
            mapper->getCodePageName(name, codePage, true);
            if (codePage[0])
                setCodePageName(codePage);
        } else {
            setCodePageName("DEFAULT");
        }
    }
    // Reached without a name by texts of neither kind, and by a coded font for which the mapper
    // gave no code page. The text itself then serves as the code page name.
    if (!getCodePageName() || !*getCodePageName()) {
        setCodePageName(name);
        setName(name);
    }
}

// The number serves as CPGID, map file name and resource name at once: 37 gives "37" for all
// three. The map file name has no extension yet; mapCodePage replaces it when it finds a file.
zorCodePage::zorCodePage(int id, const char* directory) : zorCodePage()
{
    codePageId = id;
    setCodePagePath(directory);
    setCPGID(id);
    setMapFileName(getCPGID());
    setName(getMapFileName());
}

zorCodePage::zorCodePage(const zorCodePage& other) : zorCodePage()
{
    copyDescription(other);
}

// The target keeps its own cpTable and takes over just the description. Its glyph lists are
// emptied, which leaves the entries alone because they belong to cpTable.
zorCodePage& zorCodePage::operator=(const zorCodePage& other)
{
    if (this != &other) {
        copyDescription(other);
        for (auto& list : glyphLists)
            if (list)
                list->removeAll();
    }
    return *this;
}

// Copies what describes the code page, not its tables. A copy-constructed object therefore has no
// cpTable, and its translations do nothing until the tables are loaded.
void zorCodePage::copyDescription(const zorCodePage& other)
{
    setName(other.getName());
    setType(other.getType());
    codePageId = other.codePageId;
    characterMap = other.characterMap;
    setCPGID(other.getCPGID());
    mapFileLocation = other.mapFileLocation;
    differencesExist = other.differencesExist;
    differences = zorUtils::copyText(differences, fieldText(other.differences));
    setCodePagePath(other.getCodePagePath());
    codePageName = zorUtils::copyText(codePageName, other.getCodePageName());
    setCodedFontName(other.getCodedFontName());
    setMapFileName(other.getMapFileName());
    setEncoding(other.encoding);
    fontMetricExist = other.fontMetricExist;
    spaceCharCodePoint = other.spaceCharCodePoint;
    cpUnicode = other.cpUnicode;
    setSpaceCharName(other.getSpaceCharName());
    setDefaultCharName(other.getDefaultCharName());
    defGCGIDUniCode = other.defGCGIDUniCode;
    useFlags = other.useFlags;
    forceUseFlags = other.forceUseFlags;
}

zorCodePage::~zorCodePage()
{
    // The glyph lists refer to entries freed here and do not own them, so deleting the lists
    // afterwards frees list nodes only.
    deleteTables();
    for (auto& list : glyphLists) {
        delete list;
        list = nullptr;
    }
    delete defChar;
    delete differences;
    delete codePagePath;
    delete codePageName;
    delete codedFontName;
    delete mapFileName;
    // The encoding is a plain character array, unlike the neighbouring texts, which are zorString
    // objects; hence the array form of delete.
    delete[] encoding;
    delete cpgid;
    delete spaceCharName;
    delete defaultCharName;
}

void zorCodePage::dropGlyphIndex()
{
    glyphIndex.reset();
}

// cpTable owns the entries, so they are deleted through it alone; the Unicode pages and sbTable
// are arrays of borrowed pointers. The loop relies on size still being the length cpTable was
// created with. The size is kept, and a later load creates its table with it.
void zorCodePage::deleteTables()
{
    for (auto& page : unicodePages) {
        delete[] page;
        page = nullptr;
    }
    if (cpTable) {
        for (int i = 0; i < size; ++i)
            delete cpTable[i];
        delete[] cpTable;
        cpTable = nullptr;
    }
    delete[] sbTable;
    sbTable = nullptr;
}

// ------------------------------------------------------------- members

void zorCodePage::setCodePageName(const char* name)
{
    codePageName = zorUtils::copyText(codePageName, name);
    setName(name);
}
char* zorCodePage::getCodePageName() const { return fieldText(codePageName); }
void zorCodePage::setCodedFontName(const char* name) { codedFontName = zorUtils::copyText(codedFontName, name); }
char* zorCodePage::getCodedFontName() const { return fieldText(codedFontName); }
void zorCodePage::setCodePagePath(const char* path) { codePagePath = zorUtils::copyText(codePagePath, path); }
char* zorCodePage::getCodePagePath() const { return fieldText(codePagePath); }
void zorCodePage::setMapFileName(const char* name) { mapFileName = zorUtils::copyText(mapFileName, name); }
char* zorCodePage::getMapFileName() const { return fieldText(mapFileName); }
void zorCodePage::setCPGID(const char* text) { cpgid = zorUtils::copyText(cpgid, text); }
char* zorCodePage::getCPGID() const { return fieldText(cpgid); }
void zorCodePage::setEncoding(const char* text) { encoding = zorUtils::copyText(encoding, text); }
void zorCodePage::setDifferences(const char* text) { differences = zorUtils::copyText(differences, text); }
void zorCodePage::setSpaceCharName(const char* name) { spaceCharName = zorUtils::copyText(spaceCharName, name); }
char* zorCodePage::getSpaceCharName() const { return fieldText(spaceCharName); }
void zorCodePage::setDefaultCharName(const char* name) { defaultCharName = zorUtils::copyText(defaultCharName, name); }
char* zorCodePage::getDefaultCharName() const { return fieldText(defaultCharName); }

// A negative number removes the CPGID instead of storing a text such as "-1".
void zorCodePage::setCPGID(int id)
{
    if (id < 0) {
        setCPGID(static_cast<const char*>(nullptr));
        return;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", id);
    setCPGID(text);
}

// Tries the named default character, then the ".notdef" entry, then a blank. A code of 0 counts as
// missing at both of the first steps, so the result is not 0.
unsigned char zorCodePage::getDefaultSingleByte()
{
    const char* name = getDefaultCharName();
    if (name != nullptr && *name != '\0') {
        tagCPMapping* e = glyphEntry(name);
        if (e != nullptr && e->singleByte != 0)
            return e->singleByte;
    }
    if (defChar != nullptr && defChar->singleByte != 0)
        return defChar->singleByte;
    return ' ';
}

void zorCodePage::setDefCharValue(tagCPMapping* entry)
{
    // The object owns defChar. Setting the same entry again must not delete it, or the pointer
    // kept would refer to freed memory.
    if (entry == defChar)
        return;
    delete defChar;
    defChar = entry;
}

// ------------------------------------------------------------- tables

void zorCodePage::createAndInitMappingTable(int n)
{
    if (n < 1)
        return;
    // An existing table has to be removed with deleteTables first. What is thrown is a text, so a
    // handler for zorException* does not catch it.
    if (cpTable)
        throw "Unable to create and initialize mapping table";
    // The translations index the tables with any byte and without a range check, so 256 places are
    // the minimum: 100 becomes 256, 300 stays 300. The places start out null.
    if (n < 256)
        n = 256;
    cpTable = new tagCPMapping*[n]();
    sbTable = new tagCPMapping*[n]();
    size = n;
    glyphIndex.reset();
}

tagCPMapping* zorCodePage::entryAt(int codePoint) const
{
    if (!cpTable || codePoint < 0 || codePoint >= size)
        return nullptr;
    return cpTable[codePoint];
}

char* zorCodePage::getCharName(int codePoint)
{
    tagCPMapping* e = entryAt(codePoint);
    return e && e->glyphName ? e->glyphName->getValue() : nullptr;
}

// Creates the entry if the place is empty, with a blank as both single-byte code and Unicode value
// until a load supplies better ones. A null name removes the name and keeps the entry.
void zorCodePage::setCharName(int codePoint, const char* name)
{
    if (!cpTable || codePoint < 0 || codePoint >= size)
        return;
    tagCPMapping*& e = cpTable[codePoint];
    if (!e) {
        e = new tagCPMapping();
        e->singleByte = 0x20;
        e->unicode = 0x20;
        // The entry keeps the low byte only: in a table with more than 256 places, place 300
        // stores 300 - 256 = 44.
        e->codePoint = static_cast<unsigned char>(codePoint);
    }
    delete e->glyphName;
    e->glyphName = nullptr;
    if (name) {
        e->glyphName = new zorString(name);
        e->glyphName->stripSpaces();
    }
    // Otherwise the glyph would still be found under its former name, and not under the new one.
    glyphIndex.reset();
}

void zorCodePage::setDifferentName(int codePoint, const char* name)
{
    tagCPMapping* e = entryAt(codePoint);
    if (!e)
        return;
    delete e->differenceName;
    e->differenceName = nullptr;
    if (name) {
        e->differenceName = new zorString(name);
        e->differenceName->stripSpaces();
    }
}

tagCPMapping* zorCodePage::getUnicodeEntry(int value) const
{
    // Only the Basic Multilingual Plane has pages: a value outside it has no
    // entry (rather than the entry of its low 16 bits).
    if (value < 0 || value > 0xFFFF)
        return nullptr;
    // The high byte selects the page and the low byte the place in it: 0x20AC is place 0xAC of
    // page 0x20. A page that was not needed is null, which means none of its 256 values has an
    // entry.
    tagCPMapping** page = unicodePages[value >> 8];
    return page ? page[value & 0xFF] : nullptr;
}

void zorCodePage::enterUnicode(tagCPMapping* entry, int value)
{
    // An entry without Unicode value (-1) is not entered anywhere.
    if (value < 0 || value > 0xFFFF)
        return;
    // Taken by reference so that a page created on first use is stored in the array. The page's
    // places start null, and getUnicodeEntry depends on that.
    tagCPMapping**& page = unicodePages[value >> 8];
    if (!page)
        page = new tagCPMapping*[256]();
    // When several code points share a Unicode value, the one entered last is the one found.
    page[value & 0xFF] = entry;
}

// ------------------------------------------------------------- glyph lists

zorLinkedList<tagCPMapping>* zorCodePage::getGlyphNameList(const char* name)
{
    if (!name)
        return nullptr;
    char c = name[0];
    // Slots 0 to 25 collect names by first letter regardless of case, and slot 26 takes all
    // others: "Aacute" and "a" share slot 0, while ".notdef" and an empty name go to 26. A list is
    // created when first asked for, by a lookup as well.
    int slot = c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' : 26;
    if (!glyphLists[slot])
        glyphLists[slot] = new zorLinkedList<tagCPMapping>(false);
    return glyphLists[slot];
}

void zorCodePage::addToGlyphNameListArray(tagCPMapping* entry)
{
    if (entry && entry->getGlyphName())
        getGlyphNameList(entry->getGlyphName())->add(entry);
}

// Searches the one list that the first letter selects. It depends on addToGlyphNameListArray
// having chosen the slot by the same function.
tagCPMapping* zorCodePage::getCPMappingForGlyph(const char* name)
{
    zorLinkedList<tagCPMapping>* list = getGlyphNameList(name);
    if (!list)
        return nullptr;
    for (zorNode<tagCPMapping>* n = list->getFirst(); n; n = n->getNextNodePtr()) {
        tagCPMapping* e = n->getInfo();
        if (e && zorString::compare(e->getGlyphName(), name, true))
            return e;
    }
    return nullptr;
}

void zorCodePage::printGlyphNameList()
{
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    if (!log)
        return;
    for (auto* list : glyphLists) {
        if (!list)
            continue;
        for (zorNode<tagCPMapping>* n = list->getFirst(); n; n = n->getNextNodePtr()) {
            tagCPMapping* e = n->getInfo();
            if (e)
                log->logInfo("GlyphName=>%s< Unicode=>0x%0X <", orNull(e->getGlyphName(), ""),
                             static_cast<unsigned>(e->unicode));
        }
    }
}

tagCPMapping* zorCodePage::standardGlyph(const char* name)
{
    if (!cpTable || !name)
        return nullptr;
    if (!glyphIndex) {
        // Built once per load: walking the code points upwards and keeping
        // the first entry of each name lets the lower code point win.
        glyphIndex.reset(new GlyphIndex());
        for (int cp = 0; cp < size; ++cp) {
            tagCPMapping* e = cpTable[cp];
            // emplace does not touch a key that is already there: if one name stands at 0x40 and
            // 0x41, the index keeps 0x40.
            if (e && e->getGlyphName())
                glyphIndex->lowest.emplace(upperKey(e->getGlyphName()), cp);
        }
    }
    auto it = glyphIndex->lowest.find(upperKey(name));
    return it == glyphIndex->lowest.end() ? nullptr : cpTable[it->second];
}

// The lists are filled only while a "nostdencoding" page is loaded, so that name decides where to
// search. Other pages use the index built from cpTable.
tagCPMapping* zorCodePage::glyphEntry(const char* name)
{
    return isNoStdEncoding(getCodePageName()) ? getCPMappingForGlyph(name) : standardGlyph(name);
}

// ------------------------------------------------------------- listing

char* zorCodePage::toString()
{
    std::string row;
    appendListingRow(row);
    appendf(row, "CPGID=%s\r\n", orNull(getCPGID(), "NULL"));
    appendf(row, "%28sFilled from mapping def=%s\r\n", "", mappingDefFilled ? "Yes" : "No");
    appendf(row, "%28sCPFileName=%s%s\r\n", "", orNull(getCodePagePath(), "NULL"),
            orNull(getMapFileName(), "NULL"));
    appendf(row, "%28sEncoding=%s ", "", orNull(encoding, "NULL"));
    row += "\r\n";
    // The listing is returned as a new character array that the caller has to release with
    // delete[].
    return zorUtils::newText(row);
}

// ------------------------------------------------------------- file search

bool zorCodePage::findFile(const char* base, const char* extension)
{
    // An empty base would otherwise lead to a search for a file named by its extension alone. On
    // success the file becomes the map file; on failure the earlier map file name stays.
    if (!base || !*base)
        return false;
    std::string name = std::string(base) + extension;
    if (!fileExists(getCodePagePath(), name))
        return false;
    setMapFileName(name.c_str());
    return true;
}

// Tries the text first and then the number in it. "IBM-037" looks for "IBM-037.cp" and then
// "37.cp". For "37" the second search is left out, because it would repeat the first.
bool zorCodePage::findNamedFile(const char* text)
{
    if (!text || !*text)
        return false;
    std::string base(text);
    if (endsWithCp(base)) {
        // A file name: taken as given, never "37.cp.cp".
        if (findFile(base.c_str(), ""))
            return true;
        base.erase(base.size() - 3);
    } else if (findFile(base.c_str(), ".cp")) {
        return true;
    }
    const int number = numberOf(text);
    return number > 0 && std::to_string(number) != base && findFile(std::to_string(number).c_str(), ".cp");
}

// Gives the code page number in a name, or 0 if it holds none: "IBM-1047" gives 1047, "CP037"
// gives 37, "T1V10500" and "70000" give 0. Callers test for a value above 0, so a name of number 0
// counts as having none.
int zorCodePage::numberOf(const char* name)
{
    if (!name)
        return 0;
    std::string n(name);
    if (endsWithCp(n))
        n.erase(n.size() - 3);
    // "IBM-" has to be tried before "IBM": with the shorter prefix removed first, "IBM-1047" would
    // leave "-1047", which the digit test rejects.
    for (const char* prefix : {"IBM-", "IBM", "CP"})
        if (n.size() > std::strlen(prefix) && zorString::compare(n.c_str(), prefix, true, std::strlen(prefix))) {
            n.erase(0, std::strlen(prefix));
            break;
        }
    // At most five digits reach stoi, so it cannot overflow; the limit of 65535 is applied to the
    // result.
    if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int number = std::stoi(n);
    return number <= 0xFFFF ? number : 0;
}

// The exception is built and deleted without being thrown: the warning comes from its
// construction, and the search in mapCodePage goes on.
void zorCodePage::warnNotFound(const char* instead) const
{
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, CODE_PAGE_NOT_FOUND,
                            zorException::SEVERITY_WARNING, true, getCPGID(),
                            orNull(getCodePagePath(), "(null)"), instead);
}

// Tries the sources from the closest match to the most general one, and the first hit ends the
// search because each later step asks for !found. A step leaves its result in the map file name,
// the encoding and mapFileLocation, and the load at the end works from these.
void zorCodePage::mapCodePage(bool withDefault)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorFileFontMapper* mapper = pool->getFileFontMapper();
    zorIni* ini = pool->getIni();
    bool loaded = mapper && mapper->isOpen();
    const char* name = getCodePageName();
    const char* id = getCPGID();
    const char* dir = getCodePagePath();
    bool found = false;

    if (loaded) { // 1. the code page's own [CODEPG] entry
        FOCA_CODEPAGEMAP* e = mapper->getCodePage(name, false);
        if (e && findFile(e->fileBaseName, ".cp")) {
            setEncoding(e->encoding);
            mapFileLocation = MAP_MAPPINGDEF;
            found = true;
        }
    }
    if (!found && findNamedFile(id)) { // 2. the CPGID
        setEncoding("ANSI");
        // A location of MAP_CPGID that was set before the search is kept; another one becomes
        // MAP_NAMED.
        if (mapFileLocation != MAP_CPGID)
            mapFileLocation = MAP_NAMED;
        found = true;
    }
    if (!found && findIBM(numberOf(id))) { // 2a. IBM's code page of that number
        setEncoding("ANSI");
        // This location matters to the load: it makes fillCodePageArray call fillFromIBM instead
        // of opening a map file.
        mapFileLocation = MAP_IBM;
        found = true;
    }
    // From here on a code page that names itself by CPGID is replaced by
    // another one: a numbered warning says which.
    // Only a number names a code page by CPGID. A code page the print file
    // carries names its characters itself: a file read for it gives only
    // the bytes they convert to, and none missing is worth a warning.
    const bool own = isFound() && cpTable != nullptr;
    // With a CPGID of "37" a substitute is reported by the numbered warning. A CPGID that holds no
    // number does not count as one here, so steps 5 and 6 use the console message for it.
    const bool named = !found && !own && numberOf(id) > 0;
    // A table found so far is the code page's own: by its [CODEPG] entry,
    // its CPGID or IBM's code page of that number.
    bool ownTable = found;
    if (!found && loaded && withDefault) { // 3. the DEFAULT entry
        FOCA_CODEPAGEMAP* e = mapper->getCodePage("DEFAULT", true);
        if (e && findFile(e->fileBaseName, ".cp")) {
            setEncoding(e->encoding);
            if (named)
                warnNotFound(("the DEFAULT code page of the mapping definition (" +
                              std::string(getMapFileName()) + ")").c_str());
            mapFileLocation = MAP_MAPPINGDEF_DEFAULT;
            found = true;
        }
    }
    if (!found && name && *name && dir) { // 4. the code page's own name
        if (isNoStdEncoding(name) ? findFile(name, ".def") : findNamedFile(name)) {
            setEncoding("ANSI");
            found = true;
            // A file found under the page's own name still describes this page, unlike the
            // substitutes of the steps around it. The flag passes that difference on to
            // takeLettersFromGcgids.
            ownTable = true;
        }
    }
    const char* fallback = ini ? ini->getDefaultAFPCodePage() : nullptr;
    // "DEFAULT" is left out because its mapping entry belongs to step 3, where withDefault decides
    // whether it may be used.
    if (!found && loaded && fallback && !zorString::compare(fallback, "DEFAULT", true)) {
        // 5. the default code page of the settings
        FOCA_CODEPAGEMAP* e = mapper->getCodePage(fallback, true);
        std::string base;
        if (e && e->fileBaseName[0]) {
            base = e->fileBaseName;
        } else {
            // The CPGID inside the name: T1V10500 -> 500, T1SS0273 -> 273.
            std::string n(fallback);
            // Four characters are taken from place 2 if the name has SS at places 6 and 7,
            // otherwise from place 4: "T10273SS" gives "0273", and "T1V10500" gives "0500".
            size_t from = n.size() >= 8 && (n.compare(6, 2, "SS") == 0 || n.compare(6, 2, "ss") == 0)
                              ? 2
                              : 4;
            base = n.size() > from ? n.substr(from, 4) : "";
            // Removes leading zeros, as the files are named by plain number: "0500" becomes "500".
            // With "0000" nothing is left, findFile refuses the empty base and the search moves
            // on.
            base.erase(0, base.find_first_not_of('0') == std::string::npos
                              ? base.size()
                              : base.find_first_not_of('0'));
        }
        if (findFile(base.c_str(), ".cp")) {
            setEncoding("ANSI");
            if (named)
                warnNotFound(("the default code page of the settings (" + std::string(getMapFileName()) + ")")
                                 .c_str());
            else if (!quiet() && !own)
                fprintf(pSTDERR,
                        "Warning! Unable to load codepage %s.cp, using DEFAULT Codepage (%s) of INI "
                        "File\n",
                        orNull(id, "(null)"), getMapFileName());
            mapFileLocation = MAP_INI;
            found = true;
        }
    }
    if (!found && findFile("382", ".cp")) { // 6. the fixed fall-back
        setEncoding("ANSI");
        if (named)
            warnNotFound("code page 382.cp");
        else if (!quiet() && !own)
            fprintf(pSTDERR, "Warning! Unable to load codepage %s.cp, using default Codepage 382.cp\n",
                    orNull(id, "(null)"));
        mapFileLocation = MAP_HARDCODED;
        found = true;
    }
    if (!found) { // 7. the built-in table
        if (named)
            warnNotFound("the built-in code page 500");
        // A name may still be set from construction. Clearing it keeps the load from opening that
        // file, so it takes the built-in table.
        setMapFileName(nullptr);
        mapFileLocation = MAP_PAGEDEF_DEFAULT;
    }
    fillCodePageArray();
    // Has to follow the load, because loading a file presets the Unicode value and single-byte
    // code of each entry and would overwrite what is set here.
    if (own)
        takeLettersFromGcgids(ownTable);
}

// Puts the tables into a known state before a file is read. Each place gets an entry, so the
// loader can write without testing for null. Existing entries are reused with their glyph names,
// which a reload may need to keep.
void zorCodePage::presetTables(unsigned char defaultByte)
{
    for (int cp = 0; cp < size; ++cp) {
        if (!cpTable[cp])
            cpTable[cp] = new tagCPMapping();
        cpTable[cp]->singleByte = defaultByte;
        cpTable[cp]->unicode = 0x20;
        cpTable[cp]->codePoint = static_cast<unsigned char>(cp);
        // The reverse tables are emptied as well, or codes of an earlier load that the new file
        // does not mention would still be found.
        sbTable[cp] = nullptr;
    }
    for (auto& page : unicodePages) {
        delete[] page;
        page = nullptr;
    }
    for (auto* list : glyphLists)
        if (list)
            list->removeAll();
}

// Gives the table size for a ".def" file, where each line takes the next code point. The result is
// -1 without a file name and 0 if the file cannot be opened. A read error ends the count with the
// lines seen so far.
int zorCodePage::getLineCount(const char* fileName)
{
    if (!fileName)
        return -1;
    FILE* file = fopen(joinPath(getCodePagePath(), fileName).c_str(), "rb");
    if (!file)
        return 0;
    int count = 0;
    zorString line;
    try {
        while (zorUtils::readLine(file, &line, true))
            ++count;
    } catch (zorException* e) {
        delete e;
    }
    fclose(file);
    return count;
}

// ------------------------------------------------------------- loading

int zorCodePage::fillCodePageArray()
{
    // The IBM tables have a loader of their own. Otherwise the map file is read, and without one
    // the core table is used.
    if (mapFileLocation == MAP_IBM)
        return fillFromIBM();
    const bool noStd = isNoStdEncoding(getCodePageName());
    FILE* file = nullptr;
    if (getMapFileName())
        file = fopen(joinPath(getCodePagePath(), getMapFileName()).c_str(), "rb");
    const bool reload = cpTable != nullptr;
    // A table that exists before the load, on a page that was found, already has its glyph names.
    // They are kept, and the file supplies the codes for them.
    const bool keepNames = reload && isFound();
    glyphIndex.reset();

    if (!file) {
        // No file: the single-byte codes of the core EBCDIC-to-ASCII table.
        if (!cpTable)
            createAndInitMappingTable(size < 1 ? 256 : size);
        const unsigned char* ascii = zorUtils::getASCIICodePage();
        for (int cp = 0; cp < size; ++cp) {
            if (!cpTable[cp]) {
                cpTable[cp] = new tagCPMapping();
                cpTable[cp]->codePoint = static_cast<unsigned char>(cp);
            }
            // The core table has 256 codes, so places beyond it keep what they have. Where several
            // code points share an ASCII code, the highest one ends up in sbTable.
            if (cp < 256) {
                cpTable[cp]->singleByte = ascii[cp];
                sbTable[ascii[cp]] = cpTable[cp];
            }
        }
        setMapFileName(nullptr);
        return 1;
    }

    if (!cpTable)
        createAndInitMappingTable(size >= 1 ? size : noStd ? getLineCount(getMapFileName()) : 256);
    // Going through unsigned char keeps a default character above 0x7F positive where char is
    // signed: 0xA0 becomes 160, not -96.
    const int d = static_cast<unsigned char>(defaultCharacter());
    presetTables(static_cast<unsigned char>(d));
    cpUnicode = noStd;
    int sequence = -1;
    bool first = true;
    const char* fileName = getMapFileName();
    const char* defName = getDefaultCharName() ? getDefaultCharName() : "";

    zorString raw;
    std::string line;
    try {
        while (nextLine(file, raw, line)) {
            if (line.empty())
                continue;
            if (first && !noStd) {
                std::vector<std::string> f = fieldsOf(line);
                // The first line that is not empty decides for the whole ".cp" file: "SP010000 40
                // 0020 20" has a Unicode value in the third field, "SP010000 40" has none. Without
                // that column the entries keep the preset blank and no Unicode page is filled.
                cpUnicode = f.size() > 2 && isUnicodeField(f[2]);
            }
            first = false;
            CpLine l = parseLine(line, noStd, d, fileName);
            // Counted before the ".notdef" test, so that line uses up a number too: if it comes
            // first it takes 0 and the next glyph gets 1.
            if (noStd)
                l.codePoint = ++sequence;
            // The default entry is kept outside the tables, since defChar has its own owner; an
            // entry that was also in cpTable would be deleted twice.
            if (zorString::compare(l.glyph.c_str(), ".notdef", true)) {
                tagCPMapping* def = new tagCPMapping();
                def->singleByte = static_cast<unsigned char>(l.singleByte);
                def->codePoint = static_cast<unsigned char>(l.codePoint);
                def->unicode = l.unicode;
                setDefCharValue(def);
                continue;
            }
            // Catches lines without a code point, which carry -1, as well as those beyond the
            // table. One bad line is reported and the load continues with the next.
            if (l.codePoint < 0 || l.codePoint >= size) {
                warnBoth(true, ZOR_LOG_DETAIL,
                         std::string("Warning! ") + orNull(fileName, "(null)") + ": invalid entry (" +
                             line + ")\n",
                         std::string("Warning! ") + orNull(fileName, "(null)") + ": invalid entry (" +
                             line + ")");
                continue;
            }
            tagCPMapping* e = cpTable[l.codePoint];
            e->singleByte = static_cast<unsigned char>(l.singleByte);
            e->codePoint = static_cast<unsigned char>(l.codePoint);
            if (!keepNames) {
                delete e->glyphName;
                e->glyphName = l.glyph.empty() ? nullptr : new zorString(l.glyph.c_str());
            }
            if (!l.difference.empty()) {
                differencesExist = true;
                e->differenceName = zorUtils::copyText(e->differenceName, l.difference.c_str());
            }
            if (cpUnicode) {
                e->unicode = l.unicode;
                // Remembers the Unicode value of the page's named default character. The test for
                // an empty glyph matters when no such name is set, because defName is then empty
                // too and would match.
                if (!l.glyph.empty() && zorString::compare(l.glyph.c_str(), defName, true))
                    defGCGIDUniCode = l.unicode;
                enterUnicode(e, l.unicode);
            }
            // The code comes from the file and can exceed the table, hence the check. If two lines
            // give the same single-byte code, the later one answers the reverse lookup.
            if (l.singleByte >= 0 && l.singleByte < size)
                sbTable[l.singleByte] = e;
            // Comes after the name has been set, since an entry without a glyph name is not put
            // into a list.
            if (noStd)
                addToGlyphNameListArray(e);
        }
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        if (ini && ini->isDevTest())
            printGlyphNameList();
    } catch (zorException* e) {
        delete e;
        std::string text = std::string("Warning! Unable to read file ") + orNull(fileName, "(null)") +
                           ", Using default codepage...";
        warnBoth(true, ZOR_LOG_DETAIL, text + "\n", text);
        const unsigned char* ascii = zorUtils::getASCIICodePage();
        int n = size < 255 ? size : 255;
        for (int cp = 0; cp < n; ++cp)
            if (cpTable[cp])
                cpTable[cp]->singleByte = ascii[cp];
    }
    fclose(file);
    return 1;
}

// ------------------------------------------------------------- fixed tables

int zorCodePage::fillCodePageArray(unsigned char* table, const char* codePageName)
{
    // Fills the caller's 256 bytes and the shared EBCDIC table as a pair, one for each direction.
    // 1 means that the file was opened and read into them, 0 that no file was used.
    if (!table)
        return 0;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    const char* dir = ini ? ini->getCodePagePath() : nullptr;
    // A load that fails before reading leaves the built-in tables, whatever
    // an earlier load put there: that is the code page the message names.
    auto builtIn = [table]() {
        std::memcpy(table, zorUtils::getBuiltInASCIICodePage(), 256);
        std::memcpy(zorUtils::getEBCDICCodePage(), zorUtils::getBuiltInEBCDICCodePage(), 256);
    };
    if (!codePageName || !*codePageName) {
        const char* text = "Codepage Name is Null or Empty. Using program default code page 500.cp";
        warnBoth(true, ZOR_LOG_WARNINGS, std::string(text) + " \n", text);
        builtIn();
        return 0;
    }
    FOCA_CODEPAGEMAP* e = pool->getMappingDef()->getCodePage(codePageName, false);
    if (!e) {
        const char* text =
            "Codepage Name not found in Mapping.def. Using program default code page 500.cp";
        // The default code page without an entry of its own is the built-in
        // code page 500 it names: nothing changes, so only the log hears of it.
        bool userChosen = ini == nullptr || !ini->isAFPCodePageIniDefault();
        warnBoth(userChosen, ZOR_LOG_WARNINGS, std::string(text) + " \n", text);
        builtIn();
        return 0;
    }
    std::string fileName = std::string(e->fileBaseName) + ".cp";
    FILE* file = fopen(joinPath(dir, fileName).c_str(), "rb");
    if (!file) {
        std::string text = "Could not open Codepage File " + fileName + " in " + orNull(dir, "(null)") +
                           " directory, Using program default code page 500.cp";
        warnBoth(true, ZOR_LOG_WARNINGS, text + " \n", text);
        builtIn();
        return 0;
    }
    const unsigned char d = static_cast<unsigned char>(defaultCharacter());
    unsigned char* toEbcdic = zorUtils::getEBCDICCodePage();
    // Codes that the file does not mention yield the configured default character in both tables.
    std::memset(table, d, 256);
    std::memset(toEbcdic, d, 256);
    zorString raw;
    std::string line;
    try {
        while (nextLine(file, raw, line)) {
            // A ".notdef" line describes the substitute character and not a place in the table, so
            // it is passed over. Seven characters are compared, which leaves the rest of the line
            // out of the test.
            if (line.empty() || zorString::compare(line.c_str(), ".notdef", true, 7))
                continue;
            CpLine l = parseLine(line, false, d, fileName.c_str());
            // The tables have 256 places: a code beyond them is an invalid
            // entry like a missing code point.
            if (l.codePoint < 0 || l.codePoint > 0xFF || l.singleByte < 0 || l.singleByte > 0xFF) {
                warnBoth(true, ZOR_LOG_DETAIL,
                         "Warning! " + fileName + ": invalid entry in (" + line + ") in (" +
                             orNull(dir, "(null)") + ") directory \n",
                         "Warning! " + fileName + ": invalid entry (" + line + ")");
                continue;
            }
            // "LA020000 C1 0041 41" sets table[0xC1] to 0x41 and toEbcdic[0x41] to 0xC1. If
            // another line gives the same single-byte code, the reverse table keeps the later code
            // point.
            table[l.codePoint] = static_cast<unsigned char>(l.singleByte);
            toEbcdic[l.singleByte] = static_cast<unsigned char>(l.codePoint);
        }
    } catch (zorException* ex) {
        delete ex;
        std::string text = "Warning! Unable to read file " + fileName + ", Using default codepage...";
        warnBoth(true, ZOR_LOG_DETAIL, text + "\n", text);
    }
    fclose(file);
    return 1;
}

// Fills just the caller's table, from the file named by the number, such as "37.cp", and leaves
// the shared EBCDIC table alone. If the file cannot be opened, the table keeps its contents and
// the result is 0, so the caller can go on with what it had there.
int zorCodePage::fillCodePageArray(unsigned char* table, const char* directory, int cpgid)
{
    if (!table)
        return 0;
    char fileName[32];
    snprintf(fileName, sizeof fileName, "%d.cp", cpgid);
    const char* dir = orNull(directory, "");
    FILE* file = fopen(joinPath(directory, fileName).c_str(), "rb");
    if (!file) {
        std::string text = std::string("Warning! Error in opening Codepage File ") + fileName + " in " +
                           dir + " directory, Using code page " + std::to_string(cpgid) +
                           " stored in the program ";
        warnBoth(true, ZOR_LOG_WARNINGS, text + "\n", text);
        return 0;
    }
    const unsigned char d = static_cast<unsigned char>(defaultCharacter());
    // From here the former contents are gone: a read error also gives 0, but the table then holds
    // default characters and the lines read so far.
    std::memset(table, d, 256);
    zorString raw;
    std::string line;
    int result = 1;
    try {
        while (nextLine(file, raw, line)) {
            if (line.empty())
                continue;
            CpLine l = parseLine(line, false, d, fileName);
            if (l.codePoint < 0 || l.codePoint > 0xFF) {
                warnBoth(true, ZOR_LOG_DETAIL,
                         "Warning! Invalid entry in (" + line + ") in file (" + fileName + ") in (" +
                             dir + ") directory \n",
                         "Warning! Invalid entry in (" + line + ") in file( " + fileName + ") in (" +
                             dir + ") directory");
                continue;
            }
            table[l.codePoint] = static_cast<unsigned char>(l.singleByte);
        }
    } catch (zorException* ex) {
        delete ex;
        std::string text = std::string("Warning! Unable to read file ") + fileName +
                           " in directory " + dir + ", Using code page " + std::to_string(cpgid) +
                           " stored in the program...";
        warnBoth(true, ZOR_LOG_DETAIL, text + "\n", text);
        result = 0;
    }
    fclose(file);
    return result;
}

// ------------------------------------------------------------- translations

void zorCodePage::notFound(int value) const
{
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
    if (!log)
        return;
    // Reports a substitution that the caller has made or is making; the data are not changed here.
    // Nothing is written unless detail logging is on.
    log->log("\n Warning! CP=%s(<%s>), Unicode=%d(0x%X) not found. Using EBCDIC value of %d of %s "
             "character",
             orNull(getCodePageName(), "NULL"), orNull(getMapFileName(), "NULL"), value,
             static_cast<unsigned>(value), defChar ? defChar->codePoint : 0, ".notdef");
}

// Translates code points to single-byte codes. Source and destination may be the same buffer, as
// each byte is read before its place is written. The byte index needs no range check because the
// table has at least 256 places.
void zorCodePage::mapData(const unsigned char* src, unsigned char* dst, unsigned long len)
{
    if (!cpTable || !src || !dst)
        return;
    // A code point without entry keeps its output byte. A text run is short:
    // its bytes look their entries up one by one; a long text pays for one
    // table of the 256 byte values first.
    if (len < 256) {
        tagCPMapping* const* table = cpTable;
        for (unsigned long i = 0; i < len; ++i)
            if (const tagCPMapping* e = table[src[i]])
                dst[i] = e->singleByte;
        return;
    }
    unsigned char to[256];
    bool has[256];
    for (int cp = 0; cp < 256; ++cp) {
        has[cp] = cpTable[cp] != nullptr;
        to[cp] = has[cp] ? cpTable[cp]->singleByte : 0;
    }
    for (unsigned long i = 0; i < len; ++i)
        if (has[src[i]])
            dst[i] = to[src[i]];
}

// The reverse of mapData, by sbTable. A byte without an entry becomes the ".notdef" code point and
// is logged; without a default entry it is passed through unchanged.
void zorCodePage::mapDataToEbcdic(const unsigned char* src, unsigned char* dst, unsigned long len)
{
    if (!sbTable || !src || !dst)
        return;
    for (unsigned long i = 0; i < len; ++i) {
        tagCPMapping* e = sbTable[src[i]];
        if (e) {
            dst[i] = e->codePoint;
        } else if (defChar) {
            dst[i] = defChar->codePoint;
            notFound(src[i]);
        } else {
            dst[i] = src[i];
        }
    }
}

// Allocates the result with new[], and the caller has to free it, even for n = 0. A code point
// without an entry gives 0. If an argument or the table is missing, neither output is set.
void zorCodePage::mapDataToUnicode(const unsigned char* data, unsigned short n, int** out,
                                   int* outCount)
{
    if (!cpTable || !data || !out || !outCount)
        return;
    *out = new int[n]();
    for (unsigned short i = 0; i < n; ++i)
        if (cpTable[data[i]])
            (*out)[i] = cpTable[data[i]]->unicode;
    *outCount = n;
}

// Starts from single-byte codes and not code points, so it searches sbTable. An unknown code gives
// the Unicode value of the ".notdef" entry, or -1 when there is none.
void zorCodePage::mapAsciiToUnicode(const unsigned char* data, unsigned short n, int** out,
                                    int* outCount)
{
    if (!sbTable || !data || !out || !outCount)
        return;
    *out = new int[n]();
    for (unsigned short i = 0; i < n; ++i) {
        tagCPMapping* e = sbTable[data[i]];
        if (e) {
            (*out)[i] = e->unicode;
        } else if (defChar) {
            (*out)[i] = defChar->unicode;
            notFound(data[i]);
        } else {
            (*out)[i] = -1;
        }
    }
    *outCount = n;
}

// Shared by the two directions below. The buffer has n + 1 bytes set to zero, so the text ends
// with a zero byte, and a value that has neither an entry nor a default character stays 0. The
// caller frees it with delete[].
void zorCodePage::mapUnicode(const int* values, unsigned short n, unsigned char** out,
                             unsigned short* outCount, bool toEbcdic)
{
    if (!values || !out || !outCount)
        return;
    *out = new unsigned char[n + 1]();
    for (unsigned short i = 0; i < n; ++i) {
        tagCPMapping* e = getUnicodeEntry(values[i]);
        // A single-byte code 0 means the output has no code for it; the code
        // point of an entry always counts.
        if (e && (toEbcdic || e->singleByte != 0)) {
            (*out)[i] = toEbcdic ? e->codePoint : e->singleByte;
        } else if (defChar) {
            (*out)[i] = toEbcdic ? defChar->codePoint : defChar->singleByte;
            notFound(values[i]);
        }
    }
    *outCount = n;
}

void zorCodePage::mapUnicodeToASCII(const int* values, unsigned short n, unsigned char** out,
                                    unsigned short* outCount)
{
    mapUnicode(values, n, out, outCount, false);
}

// Differs from the ASCII direction for an entry whose single-byte code is 0: here its code point
// is used, there the default character takes its place.
void zorCodePage::mapUnicodeToEbcdic(const int* values, unsigned short n, unsigned char** out,
                                     unsigned short* outCount)
{
    mapUnicode(values, n, out, outCount, true);
}

// The output keeps the positions of the input: a null name leaves 0 in its place, and so does an
// unknown name when there is no default entry. The caller owns the array.
void zorCodePage::mapCharNameToUnicode(char** names, unsigned short n, int** out,
                                       unsigned short* outCount)
{
    if (!names || !cpTable || !out || !outCount)
        return;
    *out = new int[n]();
    for (unsigned short i = 0; i < n; ++i) {
        if (!names[i])
            continue;
        tagCPMapping* e = glyphEntry(names[i]);
        if (e) {
            (*out)[i] = e->unicode;
        } else if (defChar) {
            (*out)[i] = defChar->unicode;
            notFound(defChar->unicode);
        }
    }
    *outCount = n;
}

// Returns how many names were resolved, with null names counted as resolved, or -1 for unusable
// arguments. Of three names, one known, one null and one unknown, the result is 2 while
// unicodeCount is 3. Unknown names leave 0 in both arrays and are not replaced by the default
// character. Both arrays pass to the caller.
int zorCodePage::mapCharNameToUnicodeANSI(char** names, int n, int** unicodes,
                                          unsigned short* unicodeCount, char** ansi,
                                          unsigned short*)
{
    if (!names || n < 0 || !unicodes || !unicodeCount || !ansi)
        return -1;
    // A "nostdencoding" page is searched through its glyph lists, so it can do without cpTable.
    if (!isNoStdEncoding(getCodePageName()) && !cpTable)
        return -1;
    *unicodes = new int[n]();
    *ansi = new char[n + 1]();
    int count = 0;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorLogStream* log = pool->getLogStream();
    for (int i = 0; i < n; ++i) {
        if (!names[i]) {
            ++count;
            continue;
        }
        tagCPMapping* e = glyphEntry(names[i]);
        if (e) {
            (*unicodes)[i] = e->unicode;
            (*ansi)[i] = static_cast<char>(e->singleByte);
            ++count;
        } else if (log && log->logLevel == ZOR_LOG_ALL) {
            log->log("\n Warning! CP=%s(<%s>), mapping not found for glyph \"%s\".\n",
                     orNull(getCodePageName(), "NULL"), orNull(getMapFileName(), "NULL"), names[i]);
        }
    }
    *unicodeCount = static_cast<unsigned short>(n);
    return count;
}

// Builds the list at the first call and then returns the stored text, so names changed later do
// not appear in it. An entry with single-byte code 0x41 and difference name "A" adds " 65 /A". The
// text stays the object's, and null means that the page has no differences.
char* zorCodePage::getDifferences()
{
    if (!differencesExist)
        return nullptr;
    if (differences)
        return differences->getValue();
    std::string list;
    for (int cp = 0; cpTable && cp < size; ++cp) {
        tagCPMapping* e = cpTable[cp];
        if (e && e->differenceName && e->differenceName->getValue())
            appendf(list, " %d /%s", e->singleByte, e->differenceName->getValue());
    }
    setDifferences(list.c_str());
    return differences->getValue();
}
