/*
 * Finds the library file of a named resource, makes it the current input stream and puts the
 * caller's stream back afterwards. beginParse stores the names and, for PROCESS_LEVEL, calls open,
 * which searches through getResFile and switches pmIOStream; endParse undoes the switch through
 * revertToPrevFile. The search takes the path list prepared by setUpPathList, then the resource
 * path, then the folder of the input file. found, savedStream, location and the shared pmIOStream
 * and currentField tie these steps together. parseStreamFrame is a separate way in, reading from a
 * stream the caller hands over.
 */
#include "zorResParser.h"

#include <dirent.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "velmora.h"
#include "zorArrayFontMapper.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorModcaParser.h"
#include "zorRes.h"
#include "zorSFIBlock.h"
#include "zorStream.h"
#include "zorString.h"
#include "zorUtils.h"

const char* const zorResParser::kTimeStampCustomer = "RESTIMESTAMP";

namespace {
zorIni* ini()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// The old value is deleted before text is copied, so text must not point into the field being
// replaced. Null text leaves the field null; with strip, text of blanks alone gives an empty
// string, not null.
void replaceResourceText(zorString*& field, const char* text, bool strip)
{
    delete field;
    field = nullptr;
    if (text == nullptr)
        return;
    std::string copy = text;
    if (strip) {
        size_t b = copy.find_first_not_of(" \t\r\n");
        size_t e = copy.find_last_not_of(" \t\r\n");
        copy = b == std::string::npos ? "" : copy.substr(b, e - b + 1);
    }
    field = new zorString(copy.c_str());
}

// The pointer belongs to the field and is good until the next set of the same field.
char* resourceValueOf(zorString* s)
{
    return s != nullptr ? s->getValue() : nullptr;
}

// The caller owns the array and frees it with delete[], as getResFile does.
char* newCopy(const std::string& s)
{
    char* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// Compares n characters of a, starting at from; a may be longer, so this is also the prefix test
// of probeCandidates. The casts keep characters above 127 from reaching tolower as negative
// numbers.
bool equalsIgnoringCase(const std::string& a, size_t from, const char* b, size_t n)
{
    if (a.size() < from + n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[from + i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

std::string withSlash(const char* folder)
{
    std::string f = folder;
    if (f.empty() || f.back() != '/')
        f += '/';
    return f;
}

// The kind numbers must stay in step with setOptionList, since setUpPathList writes through one
// and reads back through the other. A number outside 0 to 4 means the page definition list in
// both.
zorLinkedList<char>* optionList(int kind)
{
    switch (kind) {
    case 0: return ini()->getOverlayPathList();
    case 1: return ini()->getFormDefPathList();
    case 2: return ini()->getPageSegmentPathList();
    case 3: return ini()->getAFPFontPathList();
    case 4: return ini()->getObjectContainerPathList();
    default: return ini()->getPageDefPathList();
    }
}

void setOptionList(int kind, const char* text)
{
    switch (kind) {
    case 0: ini()->setOverlayPathList(text); break;
    case 1: ini()->setFormDefPathList(text); break;
    case 2: ini()->setPageSegmentPathList(text); break;
    case 3: ini()->setAFPFontPathList(text); break;
    case 4: ini()->setObjectContainerPathList(text); break;
    default: ini()->setPageDefPathList(text); break;
    }
}

bool folderValid(const char* entry)
{
    if (zorUtils::isFTPPath(entry))
        return zorUtils::isFTPPathValid(entry);
    return zorUtils::isPathValid(entry);
}
} // namespace

zorResParser::zorResParser()
    : resource(nullptr), found(false), location(PROCESS_LEVEL), savedStream(nullptr), pathValidated(false),
      timeStampMode(false), prevFileOffset(0), name(nullptr), prevFileName(nullptr), extension(nullptr),
      pathList(nullptr), physicalName(nullptr)
{
}

zorResParser::~zorResParser()
{
    delete name;
    delete prevFileName;
    delete extension;
    delete physicalName;
}

zorRes* zorResParser::parse(const char*, ResLocation where, const char*)
{
    // A kind whose reader this build lacks: an inline object is read over
    // from its begin field to its end field and counted as unsupported; a
    // library resource is not found.
    setResLocation(where);
    // An inline object sits in the spool itself, so its fields have to be consumed for reading to
    // go on behind it; elsewhere there is nothing to skip.
    if (where != SPOOL_LEVEL)
        return nullptr;
    unsigned int id = getSFIBlock()->getSFTypeID();
    skipUnsupportedObject(id);
    return nullptr;
}

bool zorResParser::isSFTypeMatching(unsigned int)
{
    // With this answer no candidate passes candidateMatches, so a wildcard search ends without a
    // file.
    return false;
}

bool zorResParser::isResident(const char* name)
{
    return zorArrayFontMapper::isResidentFont(name);
}

void zorResParser::setResName(const char* text) { replaceResourceText(name, text, true); }
char* zorResParser::getResName() const { return resourceValueOf(name); }
void zorResParser::setResExtension(const char* text) { replaceResourceText(extension, text, false); }
char* zorResParser::getResExtension() const { return resourceValueOf(extension); }
void zorResParser::setResPhysicalName(const char* text) { replaceResourceText(physicalName, text, false); }
char* zorResParser::getResPhysicalName() const { return resourceValueOf(physicalName); }
void zorResParser::setPrevFileName(const char* text) { replaceResourceText(prevFileName, text, false); }
char* zorResParser::getPrevFileName() const { return resourceValueOf(prevFileName); }

void zorResParser::warn(const char* text)
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
}

// Removes the invalid folders from the caller's own list, with a warning for each, and returns
// null when none is left.
zorLinkedList<char>* zorResParser::validateResPaths(zorLinkedList<char>* list, const char* label)
{
    if (list == nullptr)
        return nullptr;
    zorNode<char>* prev = nullptr;
    zorNode<char>* node = list->getFirst();
    while (node != nullptr) {
        // The successor is taken before the node may be removed. prev moves on only past a kept
        // node, so after two bad entries in a row it still names the last good one, or null at the
        // head.
        zorNode<char>* next = node->getNextNodePtr();
        const char* entry = node->getInfo();
        if (entry == nullptr || !folderValid(entry)) {
            char text[1024];
            std::snprintf(text, sizeof text, "Warning! %s path (%s) is not valid", label, entry ? entry : "");
            warn(text);
            list->remove(prev, node);
        } else {
            prev = node;
        }
        node = next;
    }
    return list->getFirst() != nullptr ? list : nullptr;
}

// Prepares pathList once per parser. A call for an inline resource returns before pathValidated is
// set, so a later library call still does the work.
void zorResParser::setUpPathList(int listKind, const char* emptyLabel, const char* invalidLabel,
                                 const char* emptyWarning)
{
    if (location != PROCESS_LEVEL || pathValidated)
        return;
    zorLinkedList<char>* list = optionList(listKind);
    if (list == nullptr || list->getFirst() == nullptr) {
        pathList = nullptr;
        const char* resPath = ini()->getResourcePath();
        if (resPath != nullptr && folderValid(resPath)) {
            char text[1024];
            // emptyWarning is used as the format string with the resource path as its one
            // argument, so it needs exactly one %s; emptyLabel counts only when it is null.
            if (emptyWarning != nullptr)
                std::snprintf(text, sizeof text, emptyWarning, resPath);
            else
                std::snprintf(text, sizeof text, "Warning! No %s path valid, using resource path %s", emptyLabel,
                              resPath);
            warn(text);
            std::string copy = resPath;
            setOptionList(listKind, copy.c_str());
            // Fetched again because the list read above was null or empty and the setter has just
            // filled the option.
            pathList = optionList(listKind);
        }
    } else {
        pathList = validateResPaths(list, invalidLabel);
        // The option is cleared too, so that it agrees with the null pathList; getResFile then
        // goes on to the resource path.
        if (pathList == nullptr)
            setOptionList(listKind, nullptr);
    }
    // Set even when no folder was usable, so the warnings are not repeated by this parser.
    pathValidated = true;
}

bool zorResParser::isTimeStampProcess()
{
    int kind = getObjectType();
    return ini()->isCustomer(kTimeStampCustomer) &&
           (kind == OBJ_OVERLAY || kind == OBJ_PAGE_SEGMENT || kind == OBJ_FORM_DEFINITION);
}

// Reads a folder once and keeps its entry names, in the order readdir gives them. Files added
// later are not seen, and a folder that can't be opened is remembered as empty. Callers pass the
// name with its closing slash, which keeps one folder under one key.
const std::vector<std::string>& zorResParser::folderIndex(const std::string& folder)
{
    auto it = folders.find(folder);
    if (it != folders.end())
        return it->second;
    std::vector<std::string>& entries = folders[folder];
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return entries;
}

// Matches the whole name without looking into the file: "ABC" with "OVL" finds "abc.ovl" but not
// "abc.ovl.bak". The result keeps the spelling found in the folder, which matters where file names
// are case-sensitive.
char* zorResParser::findWithExtension(const std::string& folder, const char* resName, const char* ext)
{
    std::string wanted = resName;
    if (ext != nullptr && *ext != '\0') {
        wanted += '.';
        wanted += ext;
    }
    for (const std::string& entry : folderIndex(folder))
        if (entry.size() == wanted.size() && equalsIgnoringCase(entry, 0, wanted.c_str(), wanted.size())) {
            found = true;
            return newCopy(folder + entry);
        }
    return nullptr;
}

// Opens the file on a stream of its own and judges it by the type of its first structured field.
// An empty or unreadable file is judged with id 0.
bool zorResParser::candidateMatches(const std::string& file)
{
    std::unique_ptr<zorIOStream> probe(new zorIOStream());
    zorIOStream* caller = pmIOStream;
    zorStructuredField* callerField = currentField;
    unsigned int id = 0;
    try {
        probe->open(const_cast<char*>(file.c_str()), false);
        zorStructuredField* first = getSFIBlock(probe.get());
        id = first != nullptr ? first->getSFTypeID() : 0;
        probe->close();
    } catch (zorException* e) {
        // A file named like the resource that is not AFP (a listing, a
        // backup) must not hide the real file: it is passed over.
        delete e;
        char text[1200];
        std::snprintf(text, sizeof text, "Warning! Resource candidate %s is not readable as AFP; skipped",
                      file.c_str());
        warn(text);
        id = 0;
    }
    // Reading the probe can move the shared stream and field, so both go back to the caller's
    // values, after a failure as well, before the probe is deleted on return.
    pmIOStream = caller;
    currentField = callerField;
    return isSFTypeMatching(id);
}

char* zorResParser::probeCandidates(const std::string& folder, const char* resName)
{
    size_t n = std::strlen(resName);
    for (const std::string& entry : folderIndex(folder)) {
        // The name itself or the name with any extension; '*' and '?' in a
        // name from the print file match only themselves.
        if (!equalsIgnoringCase(entry, 0, resName, n))
            continue;
        // The prefix test has shown that the entry has at least n characters, so entry[n] exists
        // here. "F1" accepts "F1" and "F1.300" but not "F1ABC".
        if (entry.size() != n && entry[n] != '.')
            continue;
        std::string file = folder + entry;
        // found ends up as the verdict on the last candidate tried; the first match in folder
        // order wins.
        found = candidateMatches(file);
        if (found)
            return newCopy(file);
    }
    return nullptr;
}

// Searches one folder. FTP locations are handed on before the local name checks. An extension of
// "*" means that the content decides between files of that name; null or empty means the bare
// name.
char* zorResParser::findFile(const char* folder, const char* resName, const char* ext)
{
    if (folder == nullptr || resName == nullptr)
        return nullptr;
    if (zorUtils::isFTPPath(folder))
        return findFTPFile(folder, resName, ext);
    // A name taken from the print file is a file name, never a path.
    if (*resName == '\0' || std::strchr(resName, '/') != nullptr)
        return nullptr;
    bool wildcard = ext != nullptr && std::strcmp(ext, "*") == 0;
    // In time stamp mode a local file is accepted only with its given extension.
    if (timeStampMode && wildcard)
        return nullptr;
    std::string dir = withSlash(folder);
    if (!wildcard)
        return findWithExtension(dir, resName, ext);
    return probeCandidates(dir, resName);
}

// Tries up to four searches in one folder: the exact name with ext, a font name variant with ext,
// and, unless the options are strict, the same two with any extension. A first hit ends the
// search.
char* zorResParser::findFileExt(const char* folder, const char* resName, const char* ext)
{
    if (folder == nullptr || resName == nullptr)
        return nullptr;
    bool ftp = zorUtils::isFTPPath(folder);
    std::string varied = resName;
    int kind = getObjectType();
    bool mayVary = (kind == OBJ_CHARACTER_SET || kind == OBJ_CODED_FONT) && varied.size() > 1 &&
                   varied[1] != 'z' && varied[1] != 'Z';
    // An FTP location is not listed here, so one alternative is tried: "C0AB" becomes "C1AB", and
    // "CXAB" becomes "C0AB". Locally the '?' is just a placeholder; the variant search uses the
    // length of varied and the characters of resName.
    if (mayVary)
        varied[1] = ftp ? (varied[1] == '0' ? '1' : '0') : '?';
    auto variant = [&](const char* e) -> char* {
        if (!mayVary)
            return nullptr;
        if (ftp)
            return findFile(folder, varied.c_str(), e);
        // The second character of a font name varies in the library: any
        // character in that place matches.
        std::string dir = withSlash(folder);
        // The nested findFile asks for this same folder, which is already stored, so the vector
        // being walked does not change.
        for (const std::string& entry : folderIndex(dir)) {
            if (entry.size() < varied.size() || !equalsIgnoringCase(entry, 0, resName, 1) ||
                !equalsIgnoringCase(entry, 2, resName + 2, varied.size() - 2))
                continue;
            // The cut gives the name to look for, not yet a hit: for "X0AB" the entry "X1AB.fnt"
            // yields "X1AB", and so does "X1ABC". findFile then checks the full name and
            // extension.
            std::string candidate = entry.substr(0, varied.size());
            if (char* hit = findFile(folder, candidate.c_str(), e))
                return hit;
        }
        return nullptr;
    };
    char* result = findFile(folder, resName, ext);
    if (result == nullptr)
        result = variant(ext);
    bool wildcard = ext != nullptr && std::strcmp(ext, "*") == 0;
    // The steps below would repeat the same wildcard search.
    if (result == nullptr && wildcard)
        return nullptr;
    if (result != nullptr || ini()->isStrict())
        return result;
    result = findFile(folder, resName, "*");
    if (result == nullptr)
        result = variant("*");
    return result;
}

// List order is the priority. Since findFileExt finishes one folder before the next, a variant
// name in an earlier folder wins over the exact name in a later one.
char* zorResParser::findFile(zorLinkedList<char>* list, const char* resName, const char* ext)
{
    if (list == nullptr || resName == nullptr)
        return nullptr;
    for (zorNode<char>* node = list->getFirst(); node != nullptr; node = node->getNextNodePtr())
        if (node->getInfo() != nullptr)
            if (char* hit = findFileExt(node->getInfo(), resName, ext))
                return hit;
    return nullptr;
}

char* zorResParser::findFile()
{
    return findFile(pathList, getResPhysicalName(), getResExtension());
}

// Returns the path of the file in a new zorString owned by the caller, or null. setUpPathList has
// to run first for the path list to take part.
zorString* zorResParser::getResFile()
{
    const char* phys = getResPhysicalName();
    const char* ext = getResExtension();
    char* hit = nullptr;
    if (pathList != nullptr)
        hit = findFile();
    const char* resPath = ini()->getResourcePath();
    if (hit == nullptr && !found && resPath != nullptr) {
        zorNode<char>* first = pathList != nullptr ? pathList->getFirst() : nullptr;
        // When setUpPathList fell back to the resource path, that folder may already be the first
        // of the list, and searching it twice would gain nothing.
        bool searched = first != nullptr && first->getInfo() != nullptr &&
                        zorUtils::areStringsEqual(first->getInfo(), resPath);
        if (!searched)
            hit = findFileExt(resPath, phys, ext);
    }
    if (hit == nullptr && !found) {
        std::string folder = "./";
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (pool->isInstanceCreated(zorGlobalDSPool::DS_MODCAPARSER)) {
            const char* input = pool->getModcaParser()->getFileName();
            const char* slash = input != nullptr ? std::strrchr(input, '/') : nullptr;
            // The slash is kept: an input of "/in/job.afp" gives "/in/". Without an input name or
            // a slash the current folder is searched.
            if (slash != nullptr)
                folder.assign(input, (size_t)(slash - input + 1));
        }
        hit = findFileExt(folder.c_str(), phys, ext);
    }
    if (hit == nullptr)
        return nullptr;
    zorString* result = new zorString(hit);
    delete[] hit;
    return result;
}

// Splits "@LOC/name" into the location "LOC" and the remote name "NAME". The stream comes from the
// pool, so the caller must not delete it. Without a slash the property is left as it was.
zorIOStream* zorResParser::getFTPStream(const char* path)
{
    if (path == nullptr || path[0] != '@')
        return nullptr;
    const char* slash = std::strchr(path, '/');
    std::string locationName = slash != nullptr ? std::string(path + 1, slash) : std::string(path + 1);
    zorIOStream* stream = zorGlobalDSPool::getSingleton()->getIOStream(locationName.c_str());
    if (stream != nullptr && slash != nullptr) {
        std::string remote = slash + 1;
        for (char& c : remote)
            c = (char)std::toupper((unsigned char)c);
        stream->setProperty((zorStream::zorPropertyName)13, const_cast<char*>(remote.c_str()));
    }
    return stream;
}

// Unlike the local search, this one opens the file to learn whether it exists, and on success
// leaves it open as the current stream. The location must start with its one-character mark, which
// is cut off.
char* zorResParser::findFTPFile(const char* ftpLocation, const char* resName, const char* ext)
{
    if (ftpLocation == nullptr || resName == nullptr)
        return nullptr;
    if (ext != nullptr && (std::strcmp(ext, "*") == 0 || *ext == '\0'))
        ext = nullptr;
    std::string locationName = ftpLocation + 1;
    while (!locationName.empty() && locationName.back() == '/')
        locationName.pop_back();
    zorIOStream* stream = zorGlobalDSPool::getSingleton()->getIOStream(locationName.c_str());
    if (stream == nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, "Warning! Error in creating IO Stream for Logical Location (%s)",
                      locationName.c_str());
        warn(text);
        return nullptr;
    }
    std::string remote = resName;
    if (ext != nullptr)
        remote += std::string(".") + ext;
    for (char& c : remote)
        c = (char)std::toupper((unsigned char)c);
    try {
        stream->setProperty((zorStream::zorPropertyName)13, const_cast<char*>(remote.c_str()));
        stream->open();
    } catch (zorException* e) {
        stream->close();
        // A failed open counts as not found, so the search can go on with the next name or folder;
        // other errors are passed on. The exception is deleted only where it is swallowed.
        if (e->getErrorCode() == zorException::FTP_OPEN_FAILED) {
            delete e;
            return nullptr;
        }
        throw;
    }
    found = true;
    // The switch comes after the successful open, so a failed attempt leaves the caller's stream
    // current.
    savedStream = pmIOStream;
    pmIOStream = stream;
    // The returned path keeps the case of resName, although the remote name was sent in capitals.
    // Its leading '@' lets open see that the stream is already switched.
    std::string result = "@" + locationName + "/" + resName;
    if (ext != nullptr)
        result += std::string(".") + ext;
    return newCopy(result);
}

void* zorResParser::open()
{
    timeStampMode = isTimeStampProcess();
    if (timeStampMode) {
        char text[600];
        std::snprintf(text, sizeof text,
                      "Warning! Search of resource file with time stamp not implemented under UNIX. Using (%s.%s)",
                      getResPhysicalName() ? getResPhysicalName() : "", getResExtension() ? getResExtension() : "");
        warn(text);
    }
    found = false;
    setPrevFileName(nullptr);
    prevFileOffset = 0;
    // Saved before the search, because an FTP hit replaces pmIOStream during getResFile.
    savedStream = pmIOStream;
    std::unique_ptr<zorString> file(getResFile());
    if (file == nullptr) {
        found = false;
        // A printer's resident font or code page is named, not carried: no
        // library holds it, and that is no news.
        const char* missing = getResPhysicalName() ? getResPhysicalName() : "";
        const bool resident = isResident(missing);
        // Thrown as a pointer, so the handler that ends it has to delete it. Nothing has been
        // switched at this point, and found is false, so endParse will not revert.
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_ERROR, zorException::RESOURCE_NOT_FOUND,
                               !resident, !resident, zorException::SEVERITY_WARNING, missing);
    }
    const char* path = file->getValue();
    if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
        log->logInfo("Loading resource file %s", path);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "Loading resource file %s\n", path);
    if (zorUtils::isFTPPath(path))
        return nullptr; // findFTPFile switched the stream already
    zorIOStream* stream = new zorIOStream();
    pmIOStream = stream;
    try {
        stream->open(const_cast<char*>(path), false);
    } catch (zorException*) {
        // pmIOStream still points at the stream deleted here, so the caller's stream and its
        // current field are put back before the exception goes on. Clearing found keeps endParse
        // from reverting a second time.
        delete stream;
        pmIOStream = savedStream;
        currentField = savedStream != nullptr ? savedStream->getCurrentSFIBlock() : nullptr;
        found = false;
        throw;
    }
    // From here the physical name is the full path, which nameNewResource passes to the resource.
    // An FTP resource returned earlier and keeps the name given to beginParse.
    setResPhysicalName(path);
    return nullptr;
}

void zorResParser::revertToPrevFile()
{
    if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
        log->logInfo("Closing Resource file : %s\r\n", getResName() ? getResName() : "");
    try {
        zorIOStream* current = pmIOStream;
        // Without a switch there is nothing to close, and the caller's stream must survive. An FTP
        // stream belongs to the pool and is merely closed; a local one was created by open and is
        // deleted.
        if (current != nullptr && current != savedStream) {
            zorStream* inner = current->getStream();
            if (inner != nullptr && inner->getType() == zorStream::STREAM_FTP)
                current->close();
            else
                delete current;
        }
    } catch (zorException* e) {
        // An error while closing is dropped so that the caller's stream is still restored below.
        delete e;
    }
    pmIOStream = savedStream;
    if (savedStream != nullptr)
        currentField = savedStream->getCurrentSFIBlock();
    savedStream = nullptr;
}

// Pairs with endParse. endParse and nameNewResource look at the stored location, not at where, so
// setResLocation must have been given the same value.
void zorResParser::beginParse(const char* resName, ResLocation where, const char* physical)
{
    setResName(resName);
    setResPhysicalName(physical != nullptr ? physical : resName);
    if (where == PROCESS_LEVEL)
        open();
}

void zorResParser::endParse()
{
    // found is false after a failed open, and then there is no stream to give back.
    if (found && location == PROCESS_LEVEL)
        revertToPrevFile();
}

// Has to run between beginParse and endParse, while the resource's own stream is current; an
// inline resource gets no file name from here.
void zorResParser::nameNewResource(zorRes* res)
{
    if (pmIOStream != nullptr && getResLocation() == PROCESS_LEVEL)
        res->setFileName(pmIOStream->getName());
    res->setPhysicalName(getResPhysicalName());
}

void zorResParser::dropResource()
{
    delete resource;
    resource = nullptr;
}

// Fills fresh by running read on the caller's stream and returns it, or null on a zorException.
// The function owns fresh from the first line, so it is deleted on null input or failure as well.
zorRes* zorResParser::parseStreamFrame(zorStream* input, ResLocation where, const char* physical, zorRes* fresh,
                                       const std::function<void()>& read)
{
    std::unique_ptr<zorRes> owned(fresh);
    if (input == nullptr || owned == nullptr)
        return nullptr;
    setResLocation(where);
    const char* streamName = input->getName();
    const std::string resName = streamName != nullptr ? streamName : "";
    setResName(resName.c_str());
    setResPhysicalName(physical != nullptr ? physical : resName.c_str());
    owned->setName(resName.c_str());
    owned->setPhysicalName(getResPhysicalName());

    // Puts the shared stream and field back on every way out. It is declared before reader and so
    // destroyed after it, which gives the restored values the last word.
    struct Restore {
        zorIOStream* stream;
        zorStructuredField* field;
        zorStructuredField*& current;
        ~Restore()
        {
            pmIOStream = stream;
            current = field;
        }
    } restore{pmIOStream, currentField, currentField};
    zorIOStream reader;
    // Lets read reach the object through the member while owned keeps the ownership. It is cleared
    // on each exit, so it never points to a deleted object or one now held by the caller.
    resource = owned.get();
    try {
        reader.openCallersStream(input);
        pmIOStream = &reader;
        read();
    } catch (zorException* e) {
        delete e;
        resource = nullptr;
        return nullptr;
    } catch (...) {
        resource = nullptr;
        throw;
    }
    resource = nullptr;
    return owned.release();
}
