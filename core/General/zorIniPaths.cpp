// zorIni: folder and file settings, folder lists, their resolution against the
// INI file's folder and their verification.
//
// A path that starts with '@' names a logical location of the INI file (an FTP
// location): it is never joined with a folder and never gets a '/' appended.
#include "zorIni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zorException.h"
#include "zorLinkedList.h"
#include "zorUtils.h"

namespace {

// These fallbacks are tested and stored as they stand, without joining them to the INI folder, so
// a relative one is looked up from the process's working directory.
const char* const kDefaultResourcePath = "samples/resource";
const char* const kDefaultExtFontDir = "extfont";
const char* const kDefaultZFMFontPath = "afpcp/zfm";
const char* const kDefaultCodePagePath = "afpcp";

// Bits of the paths-updated set, one per path setting.
enum : uint64_t {
    // Each value must stay a distinct single bit: the setters OR it into pathsUpdatedFlag, and
    // updatePathsWithIniBasePath tests it to choose which settings to resolve.
    UPD_RESOURCE = 0x2,
    UPD_CODEPAGE = 0x4,
    UPD_OUTPUT = 0x8,
    UPD_INDEX = 0x10,
    UPD_FORMDEF_LIST = 0x20,
    UPD_OVERLAY_LIST = 0x40,
    UPD_PAGESEG_LIST = 0x80,
    UPD_AFPFONT_LIST = 0x100,
    UPD_PAGEDEF_LIST = 0x200,
    UPD_LOG = 0x400,
    UPD_ZFM = 0x800,
    UPD_EXTFONT = 0x1000,
    UPD_TEMP = 0x2000,
    UPD_SCRIPT = 0x4000,
    UPD_PDFPARSECONF = 0x8000,
    UPD_SCRIPTWRITER = 0x20000,
    UPD_OBJCONTAINER_LIST = 0x40000,
};

// Null and empty paths count as no folder, so callers can pass an unset member directly. stat
// follows symbolic links, so a link to a folder is accepted.
bool isDirectory(const char* path)
{
    struct stat st;
    return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Same test as isDirectory plus the owner write bit of the mode. It is used for temporary folders,
// where files have to be created.
bool isOwnerWritableDirectory(const char* path)
{
    struct stat st;
    return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_IWUSR) != 0;
}

// Besides a leading '/', a leading double backslash counts as absolute. An empty path is relative,
// and path[1] is read only once path[0] is known to be a backslash, so the terminator is never
// passed.
bool isAbsolute(const char* path)
{
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\');
}

// New text: `text` with '/' appended when it does not end with one.
char* withSlash(const char* text)
{
    // The two extra bytes hold the slash and the terminator: "/tmp" has length 4, gets 6 bytes and
    // becomes "/tmp/". The result comes from malloc, so its owner releases it with free.
    size_t len = strlen(text);
    bool add = len == 0 || text[len - 1] != '/';
    char* out = static_cast<char*>(malloc(len + 2));
    if (out == nullptr)
        return nullptr;
    memcpy(out, text, len);
    if (add)
        out[len++] = '/';
    out[len] = '\0';
    return out;
}

// Appends '/' in place to a text stored with room for it.
void addSlashInPlace(char* text)
{
    // The buffer must hold at least strlen + 2 bytes, as nothing here can check its size. A text
    // that already ends in '/' is left untouched, so repeated calls do no harm.
    if (text == nullptr)
        return;
    size_t len = strlen(text);
    if (len == 0 || text[len - 1] != '/') {
        text[len] = '/';
        text[len + 1] = '\0';
    }
}

// A copy made with new[], as owning lists of texts release with delete[].
char* listText(const char* text, size_t len)
{
    return zorUtils::newText(text, len);
}

char* systemTempPath()
{
    // The order is the preference: TMP, then TMPDIR, then /tmp. getenv gives null for an unset
    // variable, which the folder test rejects.
    const char* candidates[] = {getenv("TMP"), getenv("TMPDIR"), "/tmp"};
    for (const char* c : candidates)
        if (isOwnerWritableDirectory(c))
            return withSlash(c);
    // Null means that no candidate qualified; verifyPaths then turns to the output folder.
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Setters

// A path as typed (no slash added here), marked as set since the last
// resolution.
void zorIni::setUpdatedPath(char*& field, const char* path, uint64_t bit)
{
    field = setMutator(field, path, 1);
    // The bit also records that the value was configured: getExtFontDir reads it to decide whether
    // a missing folder deserves a console warning.
    pathsUpdatedFlag |= bit;
}

// A default folder: stored with room for, and with, its trailing '/'.
char* zorIni::folderWithSlash(char* old, const char* path)
{
    // The 2 asks for one byte more than the 1 used for paths stored as typed; addSlashInPlace
    // needs that byte.
    char* folder = setMutator(old, path, 2);
    addSlashInPlace(folder);
    return folder;
}

void zorIni::setLogPath(const char* path) { setUpdatedPath(logPath, path, UPD_LOG); }
void zorIni::setResourcePath(const char* path) { setUpdatedPath(resourcePath, path, UPD_RESOURCE); }
void zorIni::setCodePagePath(const char* path) { setUpdatedPath(codePagePath, path, UPD_CODEPAGE); }
void zorIni::setOutputFilePath(const char* path) { setUpdatedPath(outputFilePath, path, UPD_OUTPUT); }
void zorIni::setIndexFilePath(const char* path) { setUpdatedPath(indexFilePath, path, UPD_INDEX); }
void zorIni::setZFMFontPath(const char* path) { setUpdatedPath(zfmFontPath, path, UPD_ZFM); }
void zorIni::setExtFontDir(const char* path) { setUpdatedPath(extFontDir, path, UPD_EXTFONT); }
void zorIni::setTempPath(const char* path) { setUpdatedPath(tempPath, path, UPD_TEMP); }
void zorIni::setPDFParseConfFile(const char* file) { setUpdatedPath(pdfParseConfFile, file, UPD_PDFPARSECONF); }

// Unlike the setters above, the default setters leave pathsUpdatedFlag alone, so a default is not
// marked as a new value waiting for resolution.
void zorIni::setDefaultLogPath(const char* path) { logPath = folderWithSlash(logPath, path); }
void zorIni::setDefaultResourcePath(const char* path) { resourcePath = folderWithSlash(resourcePath, path); }
void zorIni::setDefaultCodePagePath(const char* path) { codePagePath = folderWithSlash(codePagePath, path); }
void zorIni::setDefaultOutputFilePath(const char* path) { outputFilePath = folderWithSlash(outputFilePath, path); }
void zorIni::setDefaultIndexFilePath(const char* path) { indexFilePath = folderWithSlash(indexFilePath, path); }
void zorIni::setDefaultZFMFontPath(const char* path) { zfmFontPath = folderWithSlash(zfmFontPath, path); }
void zorIni::setDefaultExtFontDir(const char* path) { extFontDir = folderWithSlash(extFontDir, path); }
void zorIni::setDefaultINIFilePath(const char* path) { iniFilePath = folderWithSlash(iniFilePath, path); }

void zorIni::setDefaultTempPath()
{
    // The old text is released first because systemTempPath does not read it. tempPath may be null
    // afterwards, a case verifyPaths handles.
    free(tempPath);
    tempPath = systemTempPath();
}

void zorIni::setINIFilePath(const char* path)
{
    iniFilePath = setMutator(iniFilePath, path, 2);
    // Before verifyPaths has run, a folder is accepted unchecked; from then on one that does not
    // exist is refused with an exception thrown by pointer.
    if (pathsVerified && !isDirectory(iniFilePath))
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_INI_PATH,
                               zorException::SEVERITY_ERROR, true,
                               iniFilePath ? iniFilePath : "(null)");
    addSlashInPlace(iniFilePath);
    userDefinedBits |= 32;
}

// Splits a name with a folder at its last '/': "conf/my.ini" stores "my.ini" as the name and
// passes "conf/" to setINIFilePath. A name without a slash leaves the folder setting as it is, and
// null changes nothing.
void zorIni::setINIFileName(const char* name)
{
    if (name == nullptr)
        return;
    // The comparison ignores case but the stored spelling is lower case, which matters on file
    // systems that tell the two apart. It applies only when the whole argument matches, without a
    // folder in front.
    if (strcasecmp(name, "velmora.ini") == 0) {
        iniFileName = setMutator(iniFileName, "velmora.ini", 1);
        return;
    }
    const char* slash = strrchr(name, '/');
    if (slash == nullptr) {
        iniFileName = setMutator(iniFileName, name, 1);
        return;
    }
    iniFileName = setMutator(iniFileName, slash + 1, 1);
    // The + 1 keeps the slash in the folder, so "/my.ini" gives "/" and not an empty text.
    char* folder = strndup(name, static_cast<size_t>(slash - name + 1));
    if (folder != nullptr) {
        // setINIFilePath throws when paths are already verified and the folder is missing; the
        // temporary copy has to be freed on that way out too.
        try {
            setINIFilePath(folder);
        } catch (...) {
            free(folder);
            throw;
        }
        free(folder);
    }
}

// ---------------------------------------------------------------------------
// Folder lists

zorLinkedList<char>* zorIni::setPathListMutator(zorLinkedList<char>* old, const char* text)
{
    delete old;
    // Null text clears the setting: the old list is already gone and no new one is made.
    if (text == nullptr)
        return nullptr;
    zorLinkedList<char>* list = new zorLinkedList<char>(true);
    // Split from the left while the next comma is past the first character;
    // an empty entry (",,") therefore ends the splitting.
    const char* p = text;
    for (;;) {
        const char* comma = strchr(p, ',');
        // For "a,b/,@loc" the lengths are 1, 2 and 4, giving the entries "a/", "b/" and "@loc".
        // For "a,,b" the second round starts on a comma, so the rest is taken whole and becomes
        // ",b/".
        size_t len = (comma != nullptr && comma > p) ? static_cast<size_t>(comma - p) : strlen(p);
        bool last = !(comma != nullptr && comma > p);
        bool addSlash = p[0] != '@' && (len == 0 || p[len - 1] != '/');
        // Allocated with new[] because the list owns its entries and releases them with delete[];
        // the 2 covers an added slash and the terminator.
        char* entry = new char[len + 2];
        memcpy(entry, p, len);
        if (addSlash)
            entry[len++] = '/';
        entry[len] = '\0';
        list->add(entry);
        if (last)
            break;
        p = comma + 1;
    }
    return list;
}

// Builds one malloc'ed text, which the caller frees, in two passes: measure, then write. Entries
// "a/" and "b/" give "a/, b/, ", with the separator after the last one as well. Null comes back
// for a missing list or one without texts.
char* zorIni::getListPathAsString(zorLinkedList<char>* list)
{
    if (list == nullptr)
        return nullptr;
    size_t total = 0;
    for (zorNode<char>* n = list->getFirst(); n != nullptr; n = list->getNext(n))
        if (n->getInfo() != nullptr)
            total += strlen(n->getInfo()) + 2;
    if (total == 0)
        return nullptr;
    char* out = static_cast<char*>(malloc(total + 1));
    if (out == nullptr)
        return nullptr;
    out[0] = '\0';
    size_t pos = 0;
    for (zorNode<char>* n = list->getFirst(); n != nullptr; n = list->getNext(n)) {
        if (n->getInfo() == nullptr)
            continue;
        // snprintf returns the characters written, so pos stays on the terminator and the next
        // entry overwrites it.
        pos += static_cast<size_t>(snprintf(out + pos, total + 1 - pos, "%s, ", n->getInfo()));
    }
    return out;
}

namespace {

// Describes one folder list: kindName is what createPathList searches for, label appears in its
// warnings, and bit marks the list as changed.
struct PathListKind {
    const char* kindName;
    const char* label;
    uint64_t bit;
};

// Index order is the order of the member tables in pathListFields.
const PathListKind kPathListKinds[6] = {
    {"Overlay", "Overlay Path List", UPD_OVERLAY_LIST},
    {"Formdef", "Formdef Path List", UPD_FORMDEF_LIST},
    {"PageSegment", "PageSegment Path List", UPD_PAGESEG_LIST},
    {"Font", "Font Path List", UPD_AFPFONT_LIST},
    {"ObjectContainer", "ObjectContainer Path List", UPD_OBJCONTAINER_LIST},
    {"Pagedef", "Pagedef Path List", UPD_PAGEDEF_LIST},
};

}  // namespace

// Hands out the addresses of the three members of a list, so that shared code can replace them.
// The cases must follow the order of kPathListKinds; 5 and any other number select the page
// definition list.
zorIni::PathListFields zorIni::pathListFields(int kind)
{
    switch (kind) {
    case 0: return {&overlayPathList, &overlayPathsGiven, &overlayPathText};
    case 1: return {&formDefPathList, &formDefPathsGiven, &formDefPathText};
    case 2: return {&pageSegmentPathList, &pageSegmentPathsGiven, &pageSegmentPathText};
    case 3: return {&afpFontPathList, &afpFontPathsGiven, &afpFontPathText};
    case 4: return {&objectContainerPathList, &objectContainerPathsGiven, &objectContainerPathText};
    default: return {&pageDefPathList, &pageDefPathsGiven, &pageDefPathText};
    }
}

// A new text for one folder list: the resolved list is built from it, the
// text kept for reading back, and the entries of the last resolution dropped
// so that the next one starts from the new entries.
void zorIni::setPathListOfKind(int kind, const char* text)
{
    // After this call the resolved member holds the entries as typed, with slashes but no base
    // folder, until createPathList takes them over.
    PathListFields f = pathListFields(kind);
    pathsUpdatedFlag |= kPathListKinds[kind].bit;
    *f.resolved = setPathListMutator(*f.resolved, text);
    *f.text = setMutator(*f.text, text, 1);
    // This list and the resolved one are separate objects, since createPathList detaches one from
    // the other, so deleting both releases nothing twice.
    delete *f.given;
    *f.given = nullptr;
}

// The number is an index into kPathListKinds and a case of pathListFields, so reordering either
// means changing these calls too.
void zorIni::setOverlayPathList(const char* text) { setPathListOfKind(0, text); }
void zorIni::setFormDefPathList(const char* text) { setPathListOfKind(1, text); }
void zorIni::setPageSegmentPathList(const char* text) { setPathListOfKind(2, text); }
void zorIni::setAFPFontPathList(const char* text) { setPathListOfKind(3, text); }
void zorIni::setObjectContainerPathList(const char* text) { setPathListOfKind(4, text); }
void zorIni::setPageDefPathList(const char* text) { setPathListOfKind(5, text); }

// ---------------------------------------------------------------------------
// Resolution

char* zorIni::setPathMutator(char* old, const char* path, const char* label, bool check)
{
    // The old text goes only after the new one is made from path, which
    // may be the old text itself.
    char* resolved = resolvePath(path, label, check);
    free(old);
    return resolved;
}

// Returns a new malloc'ed folder path ending in '/', or a plain copy for '@' locations. With base
// "/etc/z/", "out" and "./out" both give "/etc/z/out/", "." gives "/etc/z/", and "/var/out" gives
// "/var/out/". Null is returned for a null path or when memory runs out.
char* zorIni::resolvePath(const char* path, const char* label, bool check)
{
    if (path == nullptr)
        return nullptr;
    if (path[0] == '@')
        return strdup(path);

    const char* base = getRelativePathBase();
    size_t baseLen = strlen(base);
    // "." is the base itself, and "./x" is "x" in it: no "/./" in the names
    // of the files written there.
    if (!isAbsolute(path) && baseLen > 0) {
        // A loop, because the prefix can repeat: "././x" is reduced to "x".
        while (path[0] == '.' && path[1] == '/')
            path += 2;
        // Stepping over the single dot leaves an empty path, so the join below yields just the
        // base.
        if (path[0] == '.' && path[1] == '\0')
            ++path;
    }
    // Measured after the prefixes are stripped, since path may have moved forward.
    size_t pathLen = strlen(path);
    // Room for base, separator, path, trailing '/' and terminator.
    char* joined = static_cast<char*>(malloc(baseLen + pathLen + 3));
    if (joined == nullptr)
        return nullptr;
    if (isAbsolute(path) || baseLen == 0) {
        memcpy(joined, path, pathLen + 1);
    } else {
        memcpy(joined, base, baseLen);
        size_t pos = baseLen;
        // Reading the last character is valid because this branch is taken only when baseLen is
        // above zero.
        if (base[baseLen - 1] != '/')
            joined[pos++] = '/';
        memcpy(joined + pos, path, pathLen + 1);
    }
    // createPathList asks for this check, while the single settings pass false and keep a missing
    // folder, which is dealt with later by verifyPaths or the getters. Before verifyPaths has run,
    // missing folders are accepted here as well.
    if (check && pathsVerified && !isDirectory(joined)) {
        console("Warning! Invalid %s file path %s\n", label, joined);
        console("Writing the %s file in the ini path (%s)", label, base);
        free(joined);
        // The base takes the place of the missing folder, in a new buffer with room for the slash
        // added below.
        joined = static_cast<char*>(malloc(baseLen + 2));
        if (joined == nullptr)
            return nullptr;
        memcpy(joined, base, baseLen + 1);
    }
    addSlashInPlace(joined);
    return joined;
}

// Rebuilds the resolved list of one kind from its entries as typed. With base "/etc/z/", the typed
// entry "ovl/" becomes "/etc/z/ovl/"; if the base changes later, the next call joins "ovl/" to the
// new base and not to the old result.
void zorIni::createPathList(zorLinkedList<char>* list, const char* kindName)
{
    if (list == nullptr || kindName == nullptr)
        return;
    int k = -1;
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(kindName, kPathListKinds[i].kindName) == 0)
            k = i;
    // An unknown kind name leaves all lists as they are.
    if (k < 0)
        return;
    PathListFields f = pathListFields(k);
    zorLinkedList<char>*& resolved = *f.resolved;
    zorLinkedList<char>*& given = *f.given;
    // The first resolution keeps the entries as typed, so that a later one
    // (after the script's initialize phase) starts from them again.
    if (given == nullptr) {
        // Ownership moves here from the resolved member to the given one. The resolved member is
        // cleared so that the two never delete the same list.
        given = list;
        if (resolved == list)
            resolved = nullptr;
    } else {
        // On later calls the caller's list is normally this resolved one, so list must not be used
        // after the delete; the loop below reads given instead.
        if (resolved != given)
            delete resolved;
        resolved = nullptr;
    }
    zorLinkedList<char>* built = new zorLinkedList<char>(true);
    for (zorNode<char>* n = given->getFirst(); n != nullptr; n = given->getNext(n)) {
        if (n->getInfo() == nullptr)
            continue;
        // The old text is passed as null because the entry still belongs to the given list and
        // must survive for the next resolution.
        char* entry = setPathMutator(nullptr, n->getInfo(), kPathListKinds[k].label, true);
        if (entry == nullptr)
            continue;
        // setPathMutator returns malloc'ed text, but the owning list releases with delete[], so a
        // new[] copy goes into the list and the original is freed.
        built->add(listText(entry, strlen(entry)));
        free(entry);
    }
    resolved = built;
}

// Resolves only the folder part of a file name, because resolvePath would end the whole name with
// a '/'. With base "/etc/z/", "conf/p.txt" splits into "conf/" and "p.txt" and becomes
// "/etc/z/conf/p.txt". Failure is thrown as a const char* message, not as a zorException, and
// leaves value unchanged.
void zorIni::resolveFileSetting(char*& value, const char* label, const char* memoryMessage)
{
    const char* slash = strrchr(value, '/');
    // Without a slash the folder is empty, which resolves to the base itself: "p.txt" becomes
    // "/etc/z/p.txt".
    size_t folderLen = slash ? static_cast<size_t>(slash - value + 1) : 0;
    char* folder = strndup(value, folderLen);
    if (folder == nullptr)
        throw memoryMessage;
    char* resolvedFolder = setPathMutator(nullptr, folder, label, false);
    free(folder);
    if (resolvedFolder == nullptr)
        throw memoryMessage;
    // name points into value, so value can be freed only after the joined text has been written.
    const char* name = value + folderLen;
    size_t len = strlen(resolvedFolder) + strlen(name) + 1;
    char* joined = static_cast<char*>(malloc(len));
    if (joined == nullptr) {
        free(resolvedFolder);
        throw memoryMessage;
    }
    snprintf(joined, len, "%s%s", resolvedFolder, name);
    free(resolvedFolder);
    free(value);
    value = joined;
}

void zorIni::setRelativePathBase(const char* folder)
{
    // Null or an empty text removes the override, and getRelativePathBase goes back to the INI
    // folder.
    relativePathBase.assign(folder != nullptr ? folder : "");
    if (!relativePathBase.empty() && relativePathBase.back() != '/')
        relativePathBase += '/';
}

const char* zorIni::getRelativePathBase() const
{
    // An explicit base takes precedence over the INI folder. The pointer refers to the member's
    // own text, so it must not be kept across a change of either setting.
    if (!relativePathBase.empty())
        return relativePathBase.c_str();
    return iniFilePath != nullptr ? iniFilePath : "";
}

// Resolves the settings whose bits are set, against the base in force at the time of the call, so
// the base has to be set first. With an absolute base, a single setting that is already resolved
// becomes absolute and is left unchanged by a second call.
void zorIni::updatePathsWithIniBasePath(uint64_t bits)
{
    struct Single {
        uint64_t bit;
        char** field;
        const char* label;
    };
    const Single singles[] = {
        {UPD_LOG, &logPath, "Log"},
        {UPD_RESOURCE, &resourcePath, "Resource"},
        {UPD_CODEPAGE, &codePagePath, "CodePage"},
        {UPD_OUTPUT, &outputFilePath, "Output"},
        {UPD_INDEX, &indexFilePath, "Index"},
        {UPD_ZFM, &zfmFontPath, "ZFM Font"},
        {UPD_EXTFONT, &extFontDir, "Ext Font"},
        {UPD_TEMP, &tempPath, "Temp Path"},
    };
    for (const Single& s : singles) {
        if ((bits & s.bit) == 0 || *s.field == nullptr)
            continue;
        // The old text stays alive while the new one is built from it and is freed only
        // afterwards.
        char* value = *s.field;
        *s.field = setPathMutator(nullptr, value, s.label, false);
        free(value);
    }

    // An empty script name names no script: it stays empty, not a folder.
    if ((bits & UPD_SCRIPT) && scriptFilename != nullptr && scriptFilename[0] != '\0')
        resolveFileSetting(scriptFilename, "ScriptFilePath",
                           "Insufficient memory to allocate script filename ini attribute");
    if ((bits & UPD_SCRIPTWRITER) && scriptWriter != nullptr)
        resolveFileSetting(scriptWriter, "Perl output file path",
                           "Insufficient memory to allocate perl output filename ini attribute");

    struct ListStep {
        uint64_t bit;
        zorLinkedList<char>** resolved;
        const char* kindName;
    };
    const ListStep lists[] = {
        {UPD_FORMDEF_LIST, &formDefPathList, "Formdef"},
        {UPD_PAGEDEF_LIST, &pageDefPathList, "Pagedef"},
        {UPD_OVERLAY_LIST, &overlayPathList, "Overlay"},
        {UPD_PAGESEG_LIST, &pageSegmentPathList, "PageSegment"},
        {UPD_OBJCONTAINER_LIST, &objectContainerPathList, "ObjectContainer"},
        {UPD_AFPFONT_LIST, &afpFontPathList, "Font"},
    };
    // Each call may replace the list behind the pointer, so the listing below is filled only after
    // this loop and shows the resolved entries.
    for (const ListStep& l : lists)
        if (bits & l.bit)
            createPathList(*l.resolved, l.kindName);

    if ((bits & UPD_PDFPARSECONF) && pdfParseConfFile != nullptr)
        resolveFileSetting(pdfParseConfFile, "PDFParseConfFile",
                           "Insufficient memory to allocate PDF Parser Conf ini attribute");

    if (devTestLevel & 0x1) {
        // Unset settings are printed as empty text, since "%s" must not be given a null pointer.
        auto show = [](const char* t) { return t ? t : ""; };
        console("IniPath          : %s\n", show(iniFilePath));
        console("LogPath          : %s\n", show(logPath));
        console("ResPath          : %s\n", show(resourcePath));
        console("Codepage         : %s\n", show(codePagePath));
        console("OutputPath       : %s\n", show(outputFilePath));
        console("ExtFontPath      : %s\n", show(extFontDir));
        console("IndexPath        : %s\n", show(indexFilePath));
        console("TempPath         : %s\n", show(tempPath));
        console("ScriptFilename   : %s\n", show(scriptFilename));
        console("ScriptArgs       : %s\n", show(scriptArgs));
        console("ScriptWriter     : %s\n", show(scriptWriter));
        console("ScriptWriterArgs : %s\n", show(scriptWriterArgs));
        console("PDFParseConfFile : %s\n", show(pdfParseConfFile));
        struct Listing {
            const char* format;
            zorLinkedList<char>* list;
        };
        const Listing listings[] = {
            {"OverlayPathList  : %s\n", overlayPathList},
            {"FormDefPathList  : %s\n", formDefPathList},
            {"PageSegPathList  : %s\n", pageSegmentPathList},
            {"FontPathList     : %s\n", afpFontPathList},
            {"ObjectContainerPathList     : %s\n", objectContainerPathList},
            {"PageDefPathList  : %s\n", pageDefPathList},
        };
        for (const Listing& l : listings) {
            char* joined = getListPathAsString(l.list);
            console(l.format, show(joined));
            // joined is null for an empty or missing list; free accepts that.
            free(joined);
        }
    }
}

// ---------------------------------------------------------------------------
// Verification

char* zorIni::getResourcePath()
{
    // Bit 1 marks the check as done: folders are tested and warnings given on the first call, and
    // later calls return the stored path at once.
    if (pathValidityVerification & 1)
        return resourcePath;
    bool valid;
    // A logical location is valid when its name, without the '@', is known; there is no local
    // folder to test.
    if (resourcePath != nullptr && resourcePath[0] == '@')
        valid = getLogicalLocation(resourcePath + 1) != nullptr;
    else
        valid = isDirectory(resourcePath);
    if (!valid) {
        const char* shown = resourcePath ? resourcePath : "(null)";
        // When the setting already is the default, announcing a switch to it would be pointless,
        // so control goes straight to the last fallback.
        if (resourcePath == nullptr || strcasecmp(resourcePath, kDefaultResourcePath) != 0) {
            reportOptionWarning(false, 0x10F, "Warning! Invalid resource path %s, Using default (%s)\n",
                                shown, kDefaultResourcePath);
            setResourcePath(kDefaultResourcePath);
        }
        // Runs for the path now in force, so a failed default leads on to "./".
        if (!isDirectory(resourcePath)) {
            reportOptionWarning(false, 0x10F,
                                "Warning! Invalid resource path %s, Using current directory (./)\n", resourcePath);
            resourcePath = setMutator(resourcePath, "./", 2);
        }
    }
    pathValidityVerification |= 1;
    return resourcePath;
}

char* zorIni::getExtFontDir()
{
    // Bit 2 plays the same part here as bit 1 does for the resource path.
    if (pathValidityVerification & 2)
        return extFontDir;
    if (!isDirectory(extFontDir)) {
        // The default folder, never configured, is simply absent when the
        // user has no external fonts: the log notes the fallback, the
        // console does not warn of a setting the user never made.
        bool given = (pathsUpdatedFlag & UPD_EXTFONT) != 0;
        const char* shown = extFontDir ? extFontDir : "(null)";
        if (given) {
            reportOptionWarning(false, 0x10F, "Warning! Invalid ext font Path %s, Using default (%s)\n", shown,
                                kDefaultExtFontDir);
            setDefaultExtFontDir(kDefaultExtFontDir);
        }
        // For a folder that was never configured this repeats the first test with the same result,
        // so it goes directly to "./"; a configured one has been replaced by the default by now.
        if (!isDirectory(extFontDir)) {
            if (given)
                reportOptionWarning(false, 0x10F,
                                    "Warning! Invalid ext font Path %s, Using current directory (./)\n", extFontDir);
            else
                logLine(0x10F, "Warning! Invalid ext font Path %s, Using current directory (./)\n", extFontDir);
            extFontDir = setMutator(extFontDir, "./", 2);
        }
    }
    pathValidityVerification |= 2;
    return extFontDir;
}

char* zorIni::getZFMFontPath()
{
    // The fallback order differs from the other getters: first the output folder, then the default
    // folder, which is stored without a further test.
    if (pathValidityVerification & 4)
        return zfmFontPath;
    if (!isDirectory(zfmFontPath)) {
        const char* shown = zfmFontPath ? zfmFontPath : "(null)";
        const char* out = outputFilePath ? outputFilePath : "(null)";
        reportOptionWarning(false, 0x10F, "Warning! Invalid ZFM font Path %s, Using output directory (%s)\n",
                            shown, out);
        zfmFontPath = setMutator(zfmFontPath, outputFilePath, 2);
        if (!isDirectory(zfmFontPath)) {
            // Fetched again because the setting was replaced since shown was first taken.
            shown = zfmFontPath ? zfmFontPath : "(null)";
            reportOptionWarning(false, 0x10F,
                                "Warning! Invalid ZFM font Path %s, Using default directory (%s)\n", shown,
                                kDefaultZFMFontPath);
            setDefaultZFMFontPath(kDefaultZFMFontPath);
        }
    }
    pathValidityVerification |= 4;
    return zfmFontPath;
}

void zorIni::verifyPaths()
{
    // Set before the tests, so setINIFilePath and resolvePath check folders from here on, even if
    // this call ends in an exception.
    pathsVerified = true;
    if (!isDirectory(iniFilePath))
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_INI_PATH,
                               zorException::SEVERITY_ERROR, true,
                               iniFilePath ? iniFilePath : "(null)");
    // The output folder stands in for the log, temporary and index folders below, so it has to be
    // proved valid before them.
    if (!isDirectory(outputFilePath))
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_OUTPUT_PATH,
                               zorException::SEVERITY_ERROR, true,
                               outputFilePath ? outputFilePath : "(null)");

    // A log level of exactly "0" skips the check, so a missing log folder then goes unreported; a
    // null level is treated like any other level.
    if ((logLevel == nullptr || strcmp(logLevel, "0") != 0) && !isDirectory(logPath)) {
        console("Warning! Invalid Log File Path %s \n", logPath ? logPath : "(null)");
        console("Writing the Log File in the output directory (%s)\n", outputFilePath);
        logPath = setMutator(logPath, outputFilePath, 2);
    }

    if (!isDirectory(codePagePath)) {
        console("Warning! Invalid Codepage Path %s, Using default (%s)\n",
                codePagePath ? codePagePath : "(null)", kDefaultCodePagePath);
        setCodePagePath(kDefaultCodePagePath);
        if (!isDirectory(codePagePath)) {
            console("Warning! Invalid Codepage Path %s, Using current directory (./)\n",
                    codePagePath);
            codePagePath = setMutator(codePagePath, "./", 2);
        }
    }

    // A null path skips this block and reaches the output folder through the next test, without
    // trying the system folders.
    if (tempPath != nullptr && !isOwnerWritableDirectory(tempPath)) {
        char* system = systemTempPath();
        setTempPath(system);
        if (system != nullptr)
            console("Warning! Invalid Temporary Path, using System Temporary Path %s", system);
        free(system);
    }
    if (tempPath == nullptr) {
        console("Warning! System/Given Temporary Path is invalid, using output path %s",
                outputFilePath);
        setTempPath(outputFilePath);
    }

    // The index path is examined only in these two modes. A valid folder set by the user is kept,
    // an invalid one is reported and replaced by the output folder, and an unset one takes the
    // output folder silently.
    if (fileCreationMode == FCM_DOC_INDEX || fileCreationMode == FCM_DOC_COLD) {
        bool userSet = (userDefinedBits & 64) != 0;
        // This leaves the whole function, so any check added later belongs before the index block.
        if (userSet && isDirectory(indexFilePath))
            return;
        if (userSet)
            console("Warning! Invalid Index Path %s", indexFilePath ? indexFilePath : "(null)");
        setIndexFilePath(outputFilePath);
    }
}
