/*
 * Loads a sectioned text file of font mappings into lists and answers lookups on them by name or
 * number. load picks the font section headers for the output format, then sectionOf and
 * readSection route lines to the parser of their section, which builds an entry and hands it to an
 * add method. Five kinds of entry are also indexed by upper-case name, so their add methods must
 * fill list and index together; AFP font, rendering, alias and GCSGID entries are found by walking
 * their lists. Some bad lines throw an exception pointer and end the load, others are logged and
 * skipped. Suffix defaults come last, before the data counts as loaded.
 */
#include "zorMappingDef.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora.h"
#include "zorAliasFont.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

using zorTextFields::copyField;
using zorTextFields::trimmed;
using zorTextFields::upperKey;

namespace {

// The largest size_t, so "no position" compares greater than every real position and the earliest
// match can be picked with a plain less-than.
const size_t NONE = static_cast<size_t>(-1);

// Positions of the entries of one section by upper-case name: the first
// entry of each name and the first "DEFAULT" entry, so a lookup answers as a
// walk in file order would.
struct NameIndex {
    std::unordered_map<std::string, size_t> first;
    size_t firstDefault = NONE;
    // Position the next entry will get. It must stay equal to the size of the entries vector in
    // IndexedSection.
    size_t count = 0;

    void add(const char* name)
    {
        std::string key = upperKey(name);
        if (key == "DEFAULT") {
            if (firstDefault == NONE)
                firstDefault = count;
        } else {
            // emplace leaves an existing key alone, so a repeated name keeps pointing at its first
            // entry.
            first.emplace(key, count);
        }
        // Counts repeated names and DEFAULT entries too; skipping one would shift all later
        // positions against the entries vector.
        ++count;
    }
    size_t find(const std::string& key) const
    {
        auto it = first.find(key);
        return it == first.end() ? NONE : it->second;
    }
    // The position that answers name, or NONE. With variant, an entry whose
    // second character is "?" answers as well.
    size_t lookup(const char* name, bool withDefault, bool variant) const
    {
        if (name == nullptr)
            return NONE;
        std::string key = upperKey(name);
        size_t match = NONE;
        // The name "DEFAULT" is never looked up as an ordinary key. It can be answered only
        // through withDefault, so without it a DEFAULT entry is not found and a second one is not
        // reported as a duplicate.
        if (key != "DEFAULT") {
            match = find(key);
            // A name with Z as second character is matched only by its exact entry or the default.
            // For others the "?" form competes by position: with "C?AB" at 2 and "C1AB" at 5, a
            // lookup of "C1AB" gives 2.
            if (variant && key.size() >= 2 && key[1] != 'Z') {
                std::string alt = key;
                alt[1] = '?';
                size_t at = find(alt);
                if (at < match)
                    match = at;
            }
        }
        // A default placed before the match wins over it, as in a walk that stops at the first
        // fitting entry. With DEFAULT at 0 and the name at 3 the answer is 0; with DEFAULT at 7 it
        // is 3.
        if (withDefault && firstDefault != NONE && firstDefault < match)
            return firstDefault;
        return match;
    }
};

// Pairs the name positions with the entries themselves. It deletes no entry: the pointers are the
// same ones the section's list holds, so an entry taken out of the list must not stay here.
template <class T> struct IndexedSection {
    NameIndex names;
    std::vector<T*> entries;

    void add(T* entry, const char* name)
    {
        // The key is taken from the name at this moment. Changing the name inside an entry
        // afterwards does not move it in the index.
        names.add(name);
        entries.push_back(entry);
    }
    T* lookup(const char* name, bool withDefault, bool variant) const
    {
        size_t at = names.lookup(name, withDefault, variant);
        return at == NONE ? nullptr : entries[at];
    }
};

// The values right of the first "=": split at ",", an empty part between
// two commas is an empty value, a comma at the end gives no further value.
std::vector<std::string> splitValues(const char* line)
{
    std::vector<std::string> values;
    const char* eq = line ? std::strchr(line, '=') : nullptr;
    // A null line, a line without "=" and a line ending at "=" all give no values, so callers
    // check the size before they read a value.
    if (eq == nullptr || eq[1] == 0)
        return values;
    std::string rest(eq + 1);
    size_t start = 0;
    for (;;) {
        size_t comma = rest.find(',', start);
        if (comma == std::string::npos) {
            // "K=b,,c," leaves "b,,c,": the loop stores "b", "" and "c", and then start equals the
            // length 5, so nothing follows the last comma.
            if (start < rest.size())
                values.push_back(rest.substr(start));
            break;
        }
        values.push_back(rest.substr(start, comma - start));
        start = comma + 1;
    }
    return values;
}

// Parts of text split at sep with empty parts dropped.
std::vector<std::string> splitDropEmpty(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t at = text.find(sep, start);
        // The end of the text acts as a last separator. start then becomes size + 1, which ends
        // the loop.
        if (at == std::string::npos)
            at = text.size();
        if (at > start)
            parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return parts;
}

// The trimmed key left of the first "=" (the whole line without one).
std::string keyOf(const char* line)
{
    // The line must not be null here, unlike in splitValues.
    const char* eq = std::strchr(line, '=');
    return trimmed(eq ? std::string(line, eq - line) : std::string(line));
}

bool isNumber(const std::string& text)
{
    return zorUtils::isInt(text.c_str());
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return zorString::compare(a.c_str(), b, true);
}

const char* fileNameSetting()
{
    // May return null, without an ini or without a setting, so callers put in a text of their own
    // before printing it.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini ? ini->getMappingDefFileName() : nullptr;
}

// Does not return. The exception is allocated and thrown as a pointer, so handlers must catch
// zorException*. The section is passed on only when there is one, which shifts the place of the
// line among the message arguments.
void throwMappingError(int code, const char* section, const char* line)
{
    if (section)
        throw new zorException(__FILE__, __LINE__, code, zorException::SEVERITY_ERROR, true,
                               section, line);
    throw new zorException(__FILE__, __LINE__, code, zorException::SEVERITY_ERROR, true, line);
}

} // namespace

// Lookup side of the five indexed sections. It borrows the entries; they must live in the lists
// for as long as the index refers to them.
struct zorMappingDef::Indexes {
    IndexedSection<FOCA_CODEDFONTMAP> codedFonts;
    IndexedSection<FOCA_CHARACTERSET> charSets;
    IndexedSection<tagFOCA_FONTGROUP> fontGroups;
    IndexedSection<tagFOCA_FONTNAME> fontNames;
    IndexedSection<FOCA_CODEPAGEMAP> codePages;
    // [CODEPG] by file base name: the first entry of each.
    std::unordered_map<std::string, FOCA_CODEPAGEMAP*> byFileBase;
};

// The lists start as null and are created by the first add, so methods that walk a list test it
// first. The index exists from the start, and lookups through it work before anything is loaded.
zorMappingDef::zorMappingDef()
    : file(nullptr), loaded(false), focaLogged(false), codedFonts(nullptr), charSets(nullptr),
      fontGroups(nullptr), fontNames(nullptr), codePages(nullptr), afpFontNames(nullptr),
      gcsgids(nullptr), csRenderings(nullptr), boldSuffixes(nullptr), italicSuffixes(nullptr),
      boldItalicSuffixes(nullptr), inputFontAliases(nullptr), fontFileHeaders{nullptr, nullptr},
      index(new Indexes())
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorMappingDef::~zorMappingDef()
{
    if (file)
        fclose(file);
    // Only dropped, not deleted: the log stream was obtained from the global pool.
    pmLogStream = nullptr;
    delete codedFonts;
    delete charSets;
    delete fontGroups;
    delete fontNames;
    delete codePages;
    delete afpFontNames;
    delete gcsgids;
    delete csRenderings;
    delete boldSuffixes;
    delete italicSuffixes;
    delete boldItalicSuffixes;
    delete inputFontAliases;
}

// --------------------------------------------------------------- adding

namespace {
// A null entry only creates the list.
template <class T> void appendTo(zorLinkedList<T>*& list, T* entry)
{
    // The list is created on first use. For the suffix lists and their defaults, a null list means
    // that nothing was given.
    if (!list)
        list = new zorLinkedList<T>(true);
    zorAppendOwned(list, entry);
}
} // namespace

// Stores without a duplicate test; of two entries with one name the index keeps answering with the
// first. Callers that must refuse duplicates test beforehand or use checkAndAddCodedFont.
void zorMappingDef::addCodedFont(FOCA_CODEDFONTMAP* entry)
{
    appendTo(codedFonts, entry);
    if (entry)
        index->codedFonts.add(entry, entry->codedFontName);
}

void zorMappingDef::addCharSet(FOCA_CHARACTERSET* entry)
{
    appendTo(charSets, entry);
    if (entry)
        index->charSets.add(entry, entry->charSetName);
}

void zorMappingDef::addFontGroup(tagFOCA_FONTGROUP* entry)
{
    appendTo(fontGroups, entry);
    if (entry)
        index->fontGroups.add(entry, entry->fgid);
}

void zorMappingDef::addFontName(tagFOCA_FONTNAME* entry)
{
    appendTo(fontNames, entry);
    if (entry)
        index->fontNames.add(entry, entry->logicalName);
}

void zorMappingDef::addCodePage(FOCA_CODEPAGEMAP* entry)
{
    appendTo(codePages, entry);
    if (entry) {
        index->codePages.add(entry, entry->codePageName);
        // Second key for getCodePageUsingGID. Several code pages may share one file base name, and
        // the first one added answers for it.
        index->byFileBase.emplace(upperKey(entry->fileBaseName), entry);
    }
}

void zorMappingDef::addAFPFontName(tagAFP_FONTNAME* entry) { appendTo(afpFontNames, entry); }
void zorMappingDef::addCSRendering(tagCHARSET_RENDERING* entry) { appendTo(csRenderings, entry); }

void zorMappingDef::addInputFontAlias(tagInputFontAlias* entry)
{
    // A null entry does nothing here, not even create the list, unlike in the add methods that
    // call appendTo directly.
    if (entry)
        appendTo(inputFontAliases, entry);
}

void zorMappingDef::addGCSGIDEntry(tagGCSGID* entry)
{
    if (entry)
        appendTo(gcsgids, entry);
}

// On false the entry has not been stored and is still the caller's; on true the list has it. The
// test uses the "?" rule too, so "X1AB" is refused once "X?AB" is present.
bool zorMappingDef::checkAndAddCodedFont(FOCA_CODEDFONTMAP* entry)
{
    if (!entry || getCodedFont(entry->codedFontName, false))
        return false;
    addCodedFont(entry);
    return true;
}

bool zorMappingDef::checkAndAddCharacterSet(FOCA_CHARACTERSET* entry)
{
    if (!entry || getCharSet(entry->charSetName, false))
        return false;
    addCharSet(entry);
    return true;
}

bool zorMappingDef::checkAndAddFontGroup(tagFOCA_FONTGROUP* entry)
{
    if (!entry || getFontGroup(entry->fgid, false))
        return false;
    addFontGroup(entry);
    return true;
}

bool zorMappingDef::checkAndAddCodePage(FOCA_CODEPAGEMAP* entry)
{
    if (!entry || getCodePage(entry->codePageName, false))
        return false;
    addCodePage(entry);
    return true;
}

// The test matches by wildcard, so a name covered by a stored pattern is refused even when it is
// not stored literally: "Arial" is refused after "Ari*".
bool zorMappingDef::checkAndAddInputFontAlias(tagInputFontAlias* entry)
{
    if (!entry || getInputFontAlias(entry->fontName, false))
        return false;
    addInputFontAlias(entry);
    return true;
}

// --------------------------------------------------------------- lookups

FOCA_CODEDFONTMAP* zorMappingDef::getCodedFont(const char* name, bool withDefault)
{
    // Coded fonts and character sets are looked up with the "?" variant; font groups, font names
    // and code pages need the exact name, apart from case.
    return index->codedFonts.lookup(name, withDefault, true);
}

FOCA_CHARACTERSET* zorMappingDef::getCharSet(const char* name, bool withDefault)
{
    return index->charSets.lookup(name, withDefault, true);
}

tagFOCA_FONTGROUP* zorMappingDef::getFontGroup(const char* fgid, bool withDefault)
{
    return index->fontGroups.lookup(fgid, withDefault, false);
}

tagFOCA_FONTNAME* zorMappingDef::getFontName(const char* name, bool withDefault)
{
    return index->fontNames.lookup(name, withDefault, false);
}

FOCA_CODEPAGEMAP* zorMappingDef::getCodePage(const char* name, bool withDefault)
{
    return index->codePages.lookup(name, withDefault, false);
}

FOCA_CODEPAGEMAP* zorMappingDef::getCodePageUsingGID(const char* cpgid)
{
    // Searches the file base names, not the code page names, and has no default entry to fall back
    // on.
    if (!cpgid)
        return nullptr;
    auto it = index->byFileBase.find(upperKey(cpgid));
    return it == index->byFileBase.end() ? nullptr : it->second;
}

tagCHARSET_RENDERING* zorMappingDef::getCSRendering(const char* charset)
{
    if (!charset || !csRenderings)
        return nullptr;
    for (zorNode<tagCHARSET_RENDERING>* n = csRenderings->getFirst(); n; n = n->getNextNodePtr()) {
        tagCHARSET_RENDERING* e = n->getInfo();
        // The stored name serves as the pattern, with * and ?, and the first fit in file order
        // wins. A narrow pattern must therefore stand before a broad one that covers it.
        if (e && zorString::isLike(charset, e->charSetName, '*', '?', true))
            return e;
    }
    return nullptr;
}

int zorMappingDef::getProcessFlag(const char* charset)
{
    // No name at all gives 1, while a name without a rendering entry gives 0; callers cannot tell
    // that 0 from an entry whose mode is 0.
    if (!charset)
        return 1;
    tagCHARSET_RENDERING* e = getCSRendering(charset);
    return e ? e->mode : 0;
}

tagInputFontAlias* zorMappingDef::getInputFontAlias(const char* name, bool withDefault)
{
    if (!name || !inputFontAliases)
        return nullptr;
    tagInputFontAlias* lastDefault = nullptr;
    for (zorNode<tagInputFontAlias>* n = inputFontAliases->getFirst(); n; n = n->getNextNodePtr()) {
        tagInputFontAlias* e = n->getInfo();
        if (!e)
            continue;
        if (zorString::isLike(name, e->fontName, '*', '?', true))
            return e;
        // The default is only remembered while the walk goes on, so a later matching entry still
        // beats it. Of several DEFAULT entries the last one counts, whereas the indexed sections
        // use the first.
        if (zorString::compare(e->fontName, "DEFAULT", true))
            lastDefault = e;
    }
    return withDefault ? lastDefault : nullptr;
}

char* zorMappingDef::getCharSetNamefromGCSGID(int gcsgid, int cpgid)
{
    if (!gcsgids)
        return nullptr;
    for (zorNode<tagGCSGID>* n = gcsgids->getFirst(); n; n = n->getNextNodePtr()) {
        tagGCSGID* e = n->getInfo();
        // Both numbers must be equal; 255 is compared like any other value. An entry stored as
        // (697, 255) does not answer a query for (697, 500). The returned text lies inside the
        // entry, so it must not be freed.
        if (e && e->gcsgid == gcsgid && e->cpgid == cpgid)
            return e->charSetName;
    }
    return nullptr;
}

char* zorMappingDef::getCharSetNamefromGCSGID(const char* gcsgid, const char* cpgid)
{
    int g;
    // Turns the texts into the numbers under which addGCSGIDEntry stores its entries, so the two
    // must treat DEFAULT alike. An unusable gcsgid gives null.
    if (zorString::compare(gcsgid, "DEFAULT", true))
        g = 255;
    else if (gcsgid && zorUtils::isInt(gcsgid) && atoi(gcsgid) > 0)
        g = atoi(gcsgid);
    else
        return nullptr;
    // Any code page text that is null, DEFAULT, not a number or below 1 falls back to 255: ("697",
    // "0") looks for (697, 255).
    int c = 255;
    if (cpgid && !zorString::compare(cpgid, "DEFAULT", true) && zorUtils::isInt(cpgid) &&
        atoi(cpgid) >= 1)
        c = atoi(cpgid);
    return getCharSetNamefromGCSGID(g, c);
}

tagAFP_FONTNAME* zorMappingDef::getAFPFontName(const char* key, const char* typeface, int weight,
                                               bool italic, float size)
{
    if (!afpFontNames)
        return nullptr;
    // Key and typeface are tried on one entry before the next, so an earlier entry that fits by
    // typeface wins over a later one that fits by key.
    bool byKey = key && *key;
    for (zorNode<tagAFP_FONTNAME>* n = afpFontNames->getFirst(); n; n = n->getNextNodePtr()) {
        tagAFP_FONTNAME* e = n->getInfo();
        if (!e)
            continue;
        if (byKey && zorString::compare(e->key, key, true))
            return e;
        // Size 0 accepts any size, and so does an outline entry. Otherwise only the whole parts
        // are compared: 10.5 fits an entry of size 10.
        if (typeface && zorString::compare(e->typeFace, typeface, true) && e->weight == weight &&
            e->italic == italic &&
            (size == 0 || static_cast<int>(size) == static_cast<int>(e->size) || e->outline))
            return e;
    }
    return nullptr;
}

// --------------------------------------------------------------- loading

bool zorMappingDef::open()
{
    // A file left open by an earlier call is closed first, so its handle is not lost when file is
    // overwritten.
    if (file) {
        fclose(file);
        file = nullptr;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* setting = ini ? ini->getMappingDefFileName() : nullptr;
    // Past this test ini cannot be null, which the path building below relies on.
    if (!setting || !*setting)
        return false;
    // A name with a folder is opened there, a bare name in the code page folder.
    std::string path = std::strchr(setting, '/') ? std::string(setting)
                                                 : zorTextFields::joinPath(ini->getCodePagePath(), setting);
    file = fopen(path.c_str(), "rb");
    return file != nullptr;
}

// Headers are searched anywhere in the line and are case-sensitive. The font file headers are
// those load has chosen, so a font section meant for another output format gives SEC_NONE and its
// lines are passed over.
zorMappingDef::Section zorMappingDef::sectionOf(const char* line) const
{
    if (!line)
        return SEC_NONE;
    if (std::strstr(line, "[XFONT]"))
        return SEC_XFONT;
    if (std::strstr(line, "[CHARSET]"))
        return SEC_CHARSET;
    if (std::strstr(line, "[FGID]"))
        return SEC_FGID;
    for (const char* header : fontFileHeaders) {
        // Both kinds of font section share this array, and the header text decides which parser
        // gets the lines. An unused slot is null and is skipped.
        if (header && std::strstr(line, header))
            return std::strcmp(header, "[AFPFONT]") == 0 ? SEC_AFPFONT : SEC_FONTFILE;
    }
    if (std::strstr(line, "[CODEPG]"))
        return SEC_CODEPG;
    if (std::strstr(line, "[CHARSET RENDERING]"))
        return SEC_CSRENDERING;
    if (std::strstr(line, "[FONTSUFFIX]"))
        return SEC_FONTSUFFIX;
    if (std::strstr(line, "[INPUT FONT ALIASES]"))
        return SEC_INPUTALIASES;
    if (std::strstr(line, "[GCSGID]"))
        return SEC_GCSGID;
    return SEC_NONE;
}

namespace {
// Any line with "[" followed later by "]" ends a section.
bool isHeaderLike(const char* line)
{
    const char* open = std::strchr(line, '[');
    return open && std::strchr(open + 1, ']');
}
} // namespace

// Returns false at the end of the file. On true, line holds the header that ended the section, and
// the caller must examine it before reading on or that section would be lost.
bool zorMappingDef::readSection(Section section, zorString* line)
{
    for (;;) {
        if (!zorUtils::readLine(file, line, true))
            return false;
        const char* text = line->getValue() ? line->getValue() : "";
        // An unknown header ends the section as well; load then skips lines until a known one
        // comes. An entry line containing "[" and a later "]" would also be taken for a header.
        if (isHeaderLike(text))
            return true;
        // stripSpaces needs writable text, so it gets a copy that includes the terminating zero.
        std::vector<char> work(text, text + std::strlen(text) + 1);
        char* trimmedLine = zorUtils::stripSpaces(work.data());
        if (*trimmedLine)
            addLine(section, trimmedLine);
    }
}

void zorMappingDef::addLine(Section section, char* line)
{
    switch (section) {
    case SEC_XFONT: addXFontLine(line); break;
    case SEC_CHARSET: addCharSetLine(line); break;
    case SEC_FGID: addFGIDLine(line); break;
    case SEC_FONTFILE: addFontFileLine(line); break;
    case SEC_AFPFONT: addAFPFontLine(line); break;
    case SEC_CODEPG: addCodePageLine(line); break;
    case SEC_CSRENDERING: addCSRenderingLine(line); break;
    case SEC_FONTSUFFIX: addFontSuffixLine(line); break;
    case SEC_INPUTALIASES: addInputAliasLine(line); break;
    case SEC_GCSGID: addGCSGIDEntry(line); break;
    case SEC_NONE: break;
    }
}

// Returns 0 when the file has no setting or cannot be opened, and 1 when it was read to the end. A
// bad entry leaves by exception with loaded still false.
int zorMappingDef::load()
{
    loaded = false;
    if (!open())
        return 0;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    uint64_t format = ini ? ini->getOutputFormat() : 0;
    // The headers must be set before the first sectionOf call. Font sections under any other
    // header are not recognized in this load.
    if (format == 32 || format == 512 || format == 4096) {
        fontFileHeaders[0] = "[PDFFONT]";
        fontFileHeaders[1] = "[FONT]";
    } else if (format == 1 && ini && ini->isCodedOutput()) {
        fontFileHeaders[0] = "[AFPFONT]";
        fontFileHeaders[1] = nullptr;
    } else {
        fontFileHeaders[0] = "[UNIXFONT]";
        fontFileHeaders[1] = "[PC FONT]";
    }
    zorString line;
    try {
        bool more = zorUtils::readLine(file, &line, true);
        while (more) {
            Section section = sectionOf(line.getValue());
            if (section == SEC_NONE) {
                // A new line is read only when the current one is no known header. After
                // readSection the line in hand is the next candidate.
                more = zorUtils::readLine(file, &line, true);
                continue;
            }
            more = readSection(section, &line);
            if (section == SEC_AFPFONT && ini && ini->isDevTest())
                printAFPFontSection();
        }
    } catch (zorException* e) {
        // The file is closed before the exception goes on, and the same pointer is thrown again,
        // so the caller's handler receives it. Entries added before the bad line stay in the
        // lists.
        fclose(file);
        file = nullptr;
        const char* name = fileNameSetting();
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! Unable to read MappingDef file %s\n", name ? name : "");
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
            log->logInfo("Warning! Unable to read MappingDef file %s", name ? name : "");
        throw e;
    }
    fclose(file);
    file = nullptr;
    applySuffixDefaults();
    loaded = true;
    return 1;
}

void zorMappingDef::applySuffixDefaults()
{
    struct {
        zorLinkedList<char>** list;
        const char* values;
    } defaults[] = {{&boldSuffixes, "b,-Bold"},
                    {&italicSuffixes, "i,-Italic,-Oblique"},
                    {&boldItalicSuffixes, "bi,-BoldItalic,-BoldOblique"}};
    for (auto& d : defaults) {
        // Any list that exists is left alone, even an empty one: a "BoldSuffix=" line creates the
        // list without values and so keeps the defaults out.
        if (*d.list)
            continue;
        *d.list = new zorLinkedList<char>(true);
        // splitValues reads only what follows "=", hence the one put in front: "=b,-Bold" gives
        // "b" and "-Bold".
        std::string line = std::string("=") + d.values;
        for (const std::string& v : splitValues(line.c_str()))
            (*d.list)->add(zorUtils::newText(v.c_str(), static_cast<int>(v.size())));
    }
}

// --------------------------------------------------------------- section lines

void zorMappingDef::addXFontLine(char* line)
{
    if (!std::strchr(line, '='))
        return;
    std::vector<std::string> v = splitValues(line);
    // Held by a unique_ptr until release, so the entry is freed when the duplicate test throws.
    std::unique_ptr<FOCA_CODEDFONTMAP> e(new FOCA_CODEDFONTMAP());
    // "X0AB=C0CD, T1EF" gives coded font X0AB, character set C0CD and code page T1EF. Missing
    // values become empty texts.
    copyField(e->codedFontName, sizeof e->codedFontName, keyOf(line));
    copyField(e->charSetName, sizeof e->charSetName, v.size() > 0 ? trimmed(v[0]) : "");
    copyField(e->codePageName, sizeof e->codePageName, v.size() > 1 ? trimmed(v[1]) : "");
    // The lookup includes the "?" form, so "X1AB" after "X?AB" is a duplicate and ends the load,
    // whereas "X1AB" before "X?AB" is accepted.
    if (getCodedFont(e->codedFontName, false))
        throwMappingError(zorException::MAPPING_DUPLICATE_VALUE, "XFONT", line);
    addCodedFont(e.release());
}

void zorMappingDef::addCharSetLine(char* line)
{
    std::vector<std::string> v = splitValues(line);
    std::string height = v.size() > 1 ? trimmed(v[1]) : "";
    std::string width = v.size() > 2 ? trimmed(v[2]) : "";
    // The second and third values must be numbers, which is tested before atoi, as atoi would turn
    // other text into 0 unnoticed.
    if (!isNumber(height) || !isNumber(width))
        throwMappingError(zorException::INVALID_FONT_HEIGHT, nullptr, line);
    std::unique_ptr<FOCA_CHARACTERSET> e(new FOCA_CHARACTERSET());
    copyField(e->charSetName, sizeof e->charSetName, keyOf(line));
    copyField(e->fgid, sizeof e->fgid, v.size() > 0 ? trimmed(v[0]) : "");
    e->height = atoi(height.c_str());
    e->width = atoi(width.c_str());
    // Only the exact text "1" sets a flag; a missing or different value gives 0.
    e->strikeOver = v.size() > 3 && v[3] == "1" ? 1 : 0;
    e->underline = v.size() > 4 && v[4] == "1" ? 1 : 0;
    if (getCharSet(e->charSetName, false))
        throwMappingError(zorException::MAPPING_DUPLICATE_VALUE, "CHARSET", line);
    addCharSet(e.release());
}

void zorMappingDef::addFGIDLine(char* line)
{
    if (!std::strchr(line, '='))
        return;
    std::vector<std::string> v = splitValues(line);
    std::unique_ptr<tagFOCA_FONTGROUP> e(new tagFOCA_FONTGROUP());
    copyField(e->fgid, sizeof e->fgid, keyOf(line));
    copyField(e->logicalName, sizeof e->logicalName, v.size() > 0 ? trimmed(v[0]) : "");
    copyField(e->style, sizeof e->style, v.size() > 1 ? trimmed(v[1]) : "");
    // The weight is kept as text, unlike the numeric weight of an AFP font entry.
    copyField(e->weight, sizeof e->weight, v.size() > 2 ? trimmed(v[2]) : "");
    e->italic = v.size() > 3 && v[3] == "1" ? 1 : 0;
    if (getFontGroup(e->fgid, false))
        throwMappingError(zorException::MAPPING_DUPLICATE_VALUE, "FGID", line);
    addFontGroup(e.release());
}

namespace {
// "name" or "name:pfb" as an alias font.
zorAliasFont* aliasOf(const std::string& value)
{
    size_t colon = value.find(':');
    if (colon == std::string::npos)
        return new zorAliasFont(value.c_str(), nullptr);
    return new zorAliasFont(value.substr(0, colon).c_str(), value.substr(colon + 1).c_str());
}
} // namespace

void zorMappingDef::addFontFileLine(char* line)
{
    if (!std::strchr(line, '='))
        return;
    std::vector<std::string> v = splitValues(line);
    std::unique_ptr<tagFOCA_FONTNAME> e(new tagFOCA_FONTNAME());
    std::string key = keyOf(line);
    copyField(e->logicalName, sizeof e->logicalName, key);
    // The key is the font name too until a first value replaces it, so "Helv=" maps Helv to
    // itself.
    copyField(e->fontName, sizeof e->fontName, key);
    if (!v.empty()) {
        e->aliasList = new zorLinkedList<zorAliasFont>(true);
        size_t colon = v[0].find(':');
        if (colon != std::string::npos) {
            copyField(e->fontName, sizeof e->fontName, v[0].substr(0, colon));
            // A first value with a colon names the font and is also kept as an alias, because only
            // the alias holds the part after the colon. "Helv=Arial:a.pfb,Sans" gives font name
            // Arial and the aliases Arial with a.pfb, and Sans.
            e->aliasList->add(aliasOf(v[0]));
        } else {
            copyField(e->fontName, sizeof e->fontName, v[0]);
        }
        for (size_t i = 1; i < v.size(); ++i)
            e->aliasList->add(aliasOf(v[i]));
    }
    // There is no duplicate test in this section: a repeated logical name is stored, and lookups
    // keep giving the first entry.
    addFontName(e.release());
}

void zorMappingDef::addCodePageLine(char* line)
{
    if (!std::strchr(line, '='))
        return;
    std::vector<std::string> v = splitValues(line);
    std::unique_ptr<FOCA_CODEPAGEMAP> e(new FOCA_CODEPAGEMAP());
    copyField(e->codePageName, sizeof e->codePageName, keyOf(line));
    // The first value also becomes the key for getCodePageUsingGID, and the second is the encoding
    // name.
    copyField(e->fileBaseName, sizeof e->fileBaseName, v.size() > 0 ? trimmed(v[0]) : "");
    copyField(e->encoding, sizeof e->encoding, v.size() > 1 ? trimmed(v[1]) : "");
    if (getCodePage(e->codePageName, false))
        throwMappingError(zorException::MAPPING_DUPLICATE_VALUE, "CODEPG", line);
    addCodePage(e.release());
}

void zorMappingDef::addAFPFontLine(char* line)
{
    const char* eq = std::strchr(line, '=');
    if (!eq)
        return;
    std::string key = trimmed(std::string(line, eq - line));
    std::string value = trimmed(std::string(eq + 1));
    if (key.empty() || value.empty())
        return;
    const char* reason = nullptr;
    std::unique_ptr<tagAFP_FONTNAME> e(new tagAFP_FONTNAME());
    std::vector<std::string> values = splitDropEmpty(value, ',');
    std::vector<std::string> parts = splitDropEmpty(key, '#');
    // The order of the tests matters: the first element is looked at only once the vector is known
    // not to be empty. Passing them also guarantees that the font name has a first character.
    if (values.empty() || values.size() > 2 || trimmed(values[0]).empty())
        reason = "Insufficient values";
    else if (parts.empty() || parts.size() > 4 || trimmed(parts[0]).empty())
        reason = "Malformed key";
    // A malformed entry is logged and dropped, and the load goes on, in contrast to the sections
    // that throw.
    if (reason) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS)) {
            const char* name = fileNameSetting();
            log->logInfo("[%s] %s: Warning! Invalid entry (%s). Reason: %s", name ? name : "(null)",
                         "[AFPFONT]", line, reason);
        }
        return;
    }
    // The whole key is kept beside its parts, since getAFPFontName can match either the key or the
    // typeface with its qualifiers.
    e->key = zorUtils::newText(key.c_str(), static_cast<int>(key.size()));
    std::string face = trimmed(parts[0]);
    e->typeFace = zorUtils::newText(face.c_str(), static_cast<int>(face.size()));
    // A size counts only in the first place after the typeface, bold in the first or second,
    // italic from the second on. "Helvetica#12#bold#italic" gives size 12, weight 2 and italic;
    // "Helvetica#bold#italic" leaves the size as it was.
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string q = trimmed(parts[i]);
        if (i == 1 && isNumber(q))
            e->size = static_cast<float>(atof(q.c_str()));
        else if (i <= 2 && equalsNoCase(q, "bold"))
            e->weight = 2;
        else if (i >= 2 && (equalsNoCase(q, "italic") || equalsNoCase(q, "oblique")))
            e->italic = true;
        // "light" and unknown qualifiers change nothing.
    }
    std::string font = trimmed(values[0]);
    // The first letter decides which field gets the name: X the coded font, C the character set.
    // With another letter both stay empty.
    if (font[0] == 'X' || font[0] == 'x')
        copyField(e->codedFontName, sizeof e->codedFontName, font);
    else if (font[0] == 'C' || font[0] == 'c')
        copyField(e->charSetName, sizeof e->charSetName, font);
    // Z as second character marks an outline font, which getAFPFontName then accepts for any
    // requested size.
    e->outline = font.size() > 1 && (font[1] == 'Z' || font[1] == 'z');
    if (values.size() > 1)
        copyField(e->codePageName, sizeof e->codePageName, trimmed(values[1]));
    addAFPFontName(e.release());
}

void zorMappingDef::printAFPFontSection()
{
    if (!pmLogStream || pmLogStream->logLevel == 0 || !afpFontNames)
        return;
    for (zorNode<tagAFP_FONTNAME>* n = afpFontNames->getFirst(); n; n = n->getNextNodePtr()) {
        tagAFP_FONTNAME* e = n->getInfo();
        if (!e)
            continue;
        char size[32] = "";
        // Sizes are printed as whole numbers, and an entry without a size prints none, so the
        // output resembles the key form of the section.
        if (e->size > 0)
            snprintf(size, sizeof size, "#%d", static_cast<int>(e->size));
        pmLogStream->logInfo("%s%s%s%s=%s,%s%s", e->typeFace ? e->typeFace : "", size,
                             e->weight == 2 ? "#Bold" : "", e->italic ? "#Italic" : "",
                             e->charSetName, e->codePageName, e->outline ? "-OF" : "");
    }
}

void zorMappingDef::addCSRenderingLine(char* line)
{
    std::vector<std::string> v = splitValues(line);
    std::string mode = v.size() > 0 ? trimmed(v[0]) : "";
    // Text that is no number becomes -1 and so fails the same range test as a number outside 0 to
    // 2.
    int m = isNumber(mode) ? atoi(mode.c_str()) : -1;
    if (m < 0 || m > 2)
        throwMappingError(zorException::MAPPING_INVALID_VALUE, "CHARSET RENDERING", line);
    std::unique_ptr<tagCHARSET_RENDERING> e(new tagCHARSET_RENDERING());
    copyField(e->charSetName, sizeof e->charSetName, keyOf(line));
    e->mode = m;
    if (v.size() > 1) {
        std::string sub = trimmed(v[1]);
        int s = isNumber(sub) ? atoi(sub.c_str()) : -1;
        // The second value is limited to 1 to 3 only with mode 0: "C0*=0,2" is accepted and
        // "C0*=0,4" throws. With mode 1 or 2 any number is stored and other text is ignored.
        if (m == 0 && (s < 1 || s > 3))
            throwMappingError(zorException::MAPPING_INVALID_VALUE, "CHARSET RENDERING", line);
        if (isNumber(sub))
            e->subMode = s;
    }
    addCSRendering(e.release());
}

void zorMappingDef::addFontSuffixLine(char* line)
{
    std::string key = keyOf(line);
    zorLinkedList<char>** list = nullptr;
    // "BoldItalicSuffix" contains "ItalicSuffix", so it must be tested first or its values would
    // land in the italic list. The search is case-sensitive.
    if (key.find("BoldItalicSuffix") != std::string::npos)
        list = &boldItalicSuffixes;
    else if (key.find("BoldSuffix") != std::string::npos)
        list = &boldSuffixes;
    else if (key.find("ItalicSuffix") != std::string::npos)
        list = &italicSuffixes;
    if (!list || !std::strchr(line, '=')) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS)) {
            const char* name = fileNameSetting();
            log->logInfo("Warning! Invalid line under %s in %s\n\t\t\"%s\"", "[FONTSUFFIX]",
                         name ? name : "NULL", line);
        }
        return;
    }
    // Created even if no value follows, which tells applySuffixDefaults that the file has set this
    // list. Several lines for one kind add to the same list.
    if (!*list)
        *list = new zorLinkedList<char>(true);
    for (const std::string& raw : splitValues(line)) {
        std::string v = trimmed(raw);
        if (!v.empty())
            (*list)->add(zorUtils::newText(v.c_str(), static_cast<int>(v.size())));
    }
}

void zorMappingDef::addInputAliasLine(char* line)
{
    if (!std::strchr(line, '='))
        return;
    std::unique_ptr<tagInputFontAlias> e(new tagInputFontAlias());
    // The name may hold * and ?, as getInputFontAlias uses it as a pattern. Earlier lines win, and
    // duplicates are not tested.
    copyField(e->fontName, sizeof e->fontName, keyOf(line));
    std::vector<std::string> v = splitValues(line);
    if (!v.empty()) {
        e->aliasList = new zorLinkedList<zorAliasFont>(true);
        // Values are taken whole: unlike in the font file sections, a colon does not split off a
        // second part.
        for (const std::string& name : v)
            e->aliasList->add(new zorAliasFont(name.c_str(), nullptr));
    }
    addInputFontAlias(e.release());
}

void zorMappingDef::addGCSGIDEntry(const char* line)
{
    if (!line)
        return;
    const char* eq = std::strchr(line, '=');
    if (!eq)
        return;
    std::string key(line, eq - line);
    size_t comma = key.find(',');
    // Without a comma, substr gets npos as its length and returns the whole key.
    std::string gPart = trimmed(key.substr(0, comma));
    // DEFAULT is stored as 255. Text that is no number becomes -1 and is thrown out together with
    // 0 and negative numbers.
    int g = equalsNoCase(gPart, "DEFAULT") ? 255 : (isNumber(gPart) ? atoi(gPart.c_str()) : -1);
    if (g <= 0)
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_GCSGID,
                               zorException::SEVERITY_ERROR, true, g);
    // A missing or non-numeric code page, DEFAULT included, keeps 255 without a message; a number
    // below 1 gets a warning and then 255 too. "697,500=..." is stored as (697, 500), "697=..." as
    // (697, 255).
    int c = 255;
    if (comma != std::string::npos) {
        std::string cPart = trimmed(key.substr(comma + 1));
        if (isNumber(cPart)) {
            c = atoi(cPart.c_str());
            if (c < 1) {
                if (!zorGlobalDSPool::isQuietMode())
                    fprintf(pSTDERR, "Warning! Invalid value given for FGID, using default value\n");
                if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
                    log->logInfo("Warning! Invalid value given for FGID, using default value");
                c = 255;
            }
        }
    }
    std::vector<std::string> fields;
    for (const std::string& f : splitDropEmpty(std::string(eq + 1), ' ')) {
        std::string t = trimmed(f);
        if (t.empty())
            continue;
        // A field that begins with ";" starts a comment, and the rest of the line is ignored.
        // Inside a field the character has no such effect.
        if (t[0] == ';')
            break;
        fields.push_back(t);
    }
    // A line with nothing but a comment after "=" counts as empty and throws.
    if (fields.empty())
        throwMappingError(zorException::INVALID_GCSGID_ENTRY, nullptr, line);
    std::unique_ptr<tagGCSGID> e(new tagGCSGID());
    e->gcsgid = g;
    e->cpgid = c;
    if (fields.size() == 1)
        copyField(e->charSetName, sizeof e->charSetName, fields[0]);
    // DEFAULT may stand on the key side only; as the character set it is refused, and the
    // unique_ptr frees the entry.
    if (equalsNoCase(e->charSetName, "DEFAULT"))
        throwMappingError(zorException::INVALID_GCSGID_ENTRY, nullptr, e->charSetName);
    addGCSGIDEntry(e.release());
}
