/*
 * Finds and opens an INI file and reads keys, sections or single lines from it. Lookups go to
 * their section through isSectionFound, pull lines through readSectionLine and readRawLine, and
 * cut them into trimmed fields that the caller receives as new text or lists. open must come
 * first, since the lookups return null without a file. They all move the position of the one open
 * file, so readLine goes on from wherever the last call stopped. A missing section is an exception
 * inside isSectionFound, which the lookups turn into a null result.
 */
#include "zorIniParser.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

const char* valueOf(const zorString* s) { return s != nullptr ? s->getValue() : nullptr; }

// The text (a new[] field of a line) trimmed in place.
char* trimmed(char* text)
{
    // Trimming happens within the same array, so the pointer can still be released with delete[].
    if (text != nullptr)
        zorString::stripSpaces(text);
    return text;
}

// Appends fields 1, 2, ... of the line's value, trimmed, up to the first
// missing one; the list is created with the first field when it is null.
zorLinkedList<char>* appendValueFields(zorLinkedList<char>* list, char* line, char separator)
{
    // Field numbers count from 1, and a null field is what ends the loop. If the first field is
    // missing and no list was passed in, the result stays null.
    for (int n = 1;; ++n) {
        char* field = trimmed(zorUtils::fetchValue(line, n, separator));
        if (field == nullptr)
            return list;
        if (list == nullptr)
            list = new zorLinkedList<char>(true);
        list->add(field);
    }
}

} // namespace

zorIniParser::zorIniParser()
    : file(nullptr), iniFileName(nullptr), iniFilePath(nullptr), currentLine(nullptr), fullName(nullptr)
{
    // The INI readers log nothing of their own unless a derived reader sets
    // a log stream.
    pmLogStream = nullptr;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr) {
        // The folder goes first because setINIFileName replaces it when the file name carries a
        // folder of its own.
        setINIFilePath(ini->getINIFilePath());
        setINIFileName(ini->getINIFileName());
    }
}

zorIniParser::~zorIniParser()
{
    // A reader deleted on an error path must not leave its file open.
    close();
    delete iniFileName;
    delete iniFilePath;
    delete fullName;
    delete[] currentLine;
}

// Both setters make the new text before they delete the old one: the
// argument may be the reader's own text (setINIFilePath(getINIFilePath())).
void zorIniParser::setINIFilePath(const char* folder)
{
    zorString* path = nullptr;
    // The stored folder ends in "/", so getFullName and open can join it to the name directly:
    // "conf" becomes "conf/".
    if (folder != nullptr) {
        path = new zorString(folder);
        if (!zorString::endsWith(folder, "/"))
            path->append("/");
    }
    delete iniFilePath;
    iniFilePath = path;
}

void zorIniParser::setINIFileName(const char* name)
{
    if (name == nullptr) {
        delete iniFileName;
        iniFileName = nullptr;
        return;
    }
    std::unique_ptr<char[]> fileOnly(zorUtils::getFileNameOnly(name, true));
    std::unique_ptr<char[]> folder(zorUtils::getPathString(name));
    zorString* file = new zorString(fileOnly ? fileOnly.get() : name);
    delete iniFileName;
    iniFileName = file;
    // A name with a folder, such as "cfg/a.ini", moves the reader to that folder; a name without
    // one leaves the earlier folder in force.
    if (folder)
        setINIFilePath(folder.get());
}

char* zorIniParser::getINIFileName() const { return iniFileName ? iniFileName->getValue() : nullptr; }
char* zorIniParser::getINIFilePath() const { return iniFilePath ? iniFilePath->getValue() : nullptr; }

const char* zorIniParser::getFullName()
{
    std::string full;
    if (valueOf(iniFilePath) != nullptr)
        full += valueOf(iniFilePath);
    if (valueOf(iniFileName) != nullptr)
        full += valueOf(iniFileName);
    // The text is built anew on every call, so a pointer from an earlier call is no longer valid
    // after this.
    delete fullName;
    fullName = new zorString(full.c_str());
    return fullName->getValue();
}

void* zorIniParser::open()
{
    // A file that is already open stays open at its position. The return value is null in this
    // case as on success; failure is told by the exception alone.
    if (file != nullptr)
        return nullptr;
    const char* name = valueOf(iniFileName);
    const char* folder = valueOf(iniFilePath);
    if (name != nullptr && *name != '\0') {
        std::string path = std::string(folder != nullptr ? folder : "") + name;
        // Folders are ruled out beforehand because on Linux opening one for reading can succeed,
        // and the error would show up only at the first read.
        if (!zorUtils::isDirectory(path.c_str()))
            file = zorUtils::openFile(path.c_str(), 'r');
        if (file == nullptr) {
            fprintf(pSTDERR, "Invalid ini file name (%s) or path (%s), Searching ini on default path (%s)\n", name,
                    folder != nullptr ? folder : "", ".");
            // The second try uses the name alone in the working folder, without the configured
            // folder.
            std::string local = std::string("./") + name;
            if (!zorUtils::isDirectory(local.c_str()))
                file = zorUtils::openFile(local.c_str(), 'r');
        }
    }
    if (file != nullptr)
        return nullptr;
    // The folders as the system resolves them: a program run from another
    // working folder (the web service, a job) learns where the file must be.
    auto shown = [](const char* where) {
        char real[PATH_MAX];
        std::string text = where != nullptr && *where != '\0' ? where : ".";
        // realpath fails for a folder that does not exist; the text is then shown as it was given.
        return realpath(text.c_str(), real) != nullptr ? std::string(real) : text;
    };
    std::string tried = shown(folder) + "," + shown(".");
    throw new zorException(__FILE__, __LINE__, zorException::INI_FILE_NOT_FOUND, zorException::SEVERITY_ERROR, true,
                           name != nullptr ? name : "", tried.c_str());
}

void zorIniParser::close()
{
    if (file != nullptr) {
        zorUtils::closeFile(file);
        // With the pointer cleared, the destructor can call close again without closing the file
        // twice, and open can start afresh.
        file = nullptr;
    }
}

// Needs an open file and a buffer of at least MAX_LINE + 1 characters. False means the end of the
// file; an empty line returns true with an empty text, and so does a last line that lacks its
// newline return true with its text.
bool zorIniParser::readRawLine(char* buf, bool skipComments)
{
    for (;;) {
        size_t n = 0;
        bool any = false;
        bool tooLong = false;
        // An int, because a char could not tell EOF from the byte 0xFF.
        int c = EOF;
        // Runs on to the newline even when the buffer is full, so the next call starts at a new
        // line and not in the tail of a long one.
        while ((c = getc(file)) != EOF) {
            any = true;
            if (c == '\n')
                break;
            if (n < MAX_LINE)
                buf[n++] = static_cast<char>(c);
            else
                tooLong = true;
        }
        // getc reports a read error and the end of the file alike; without this test a failing
        // disk would look like a shorter file.
        if (c == EOF && ferror(file))
            throw new zorException(__FILE__, __LINE__, zorException::FILE_READ_ERROR, zorException::SEVERITY_ERROR,
                                   true);
        buf[n] = '\0';
        if (!any)
            return false;
        if (tooLong) {
            // Cutting the line would hand a different value (or the tail as
            // an entry of its own) to the settings. Its text is not shown: it
            // may hold a password.
            fprintf(pSTDERR, "Warning! Line longer than %d characters in INI file (%s) ignored\n",
                    static_cast<int>(MAX_LINE), getFullName());
            continue;
        }
        // Looks at the first character before any trimming, so a ';' behind leading blanks is not
        // taken for a comment here.
        if (skipComments && buf[0] == ';')
            continue;
        return true;
    }
}

// Never returns false: the file is either placed in the section or an exception is thrown. This is
// why the callers ignore the result and catch instead.
bool zorIniParser::isSectionFound(const char* section)
{
    if (file != nullptr && section != nullptr && *section != '\0' &&
        zorUtils::goToSection(section, file, getFullName()))
        return true;
    const char* name = valueOf(iniFileName);
    throw new zorException(__FILE__, __LINE__, zorException::INI_SECTION_NOT_FOUND, zorException::SEVERITY_ERROR, true,
                           section != nullptr ? section : "", name != nullptr ? name : "");
}

bool zorIniParser::readSectionLine(char* buf)
{
    // A '[' in the first column is the heading of the next section. That line has been consumed by
    // then, so the following read starts behind it.
    if (!readRawLine(buf, true) || buf[0] == '[')
        return false;
    zorString::stripSpaces(buf);
    return true;
}

bool zorIniParser::findEntry(const char* section, const char* key, char* buf)
{
    if (file == nullptr || key == nullptr)
        return false;
    try {
        isSectionFound(section);
        // The first line with the key wins, and buf then holds that trimmed line for the caller to
        // cut up.
        while (readSectionLine(buf))
            if (zorUtils::isKeyFound(buf, key))
                return true;
    } catch (zorException* e) {
        // A read error ends here too, so callers see it as an entry that was not found.
        delete e;
    }
    return false;
}

// The result is a new[] text that the caller frees; values behind the first separator are left
// out.
char* zorIniParser::readSingleEntry(const char* section, const char* key, char separator)
{
    char buf[LINE_BUFFER];
    if (!findEntry(section, key, buf))
        return nullptr;
    return trimmed(zorUtils::fetchValue(buf, 1, separator));
}

zorLinkedList<char>* zorIniParser::getKeyValuesList(const char* section, const char* key, char separator)
{
    char buf[LINE_BUFFER];
    if (!findEntry(section, key, buf))
        return nullptr;
    return appendValueFields(nullptr, buf, separator);
}

// Gives one inner list per line with a key: the key first, then its comma-separated values, so key
// K with values a and b becomes K, a, b. A section without any non-empty line gives null.
zorLinkedList<zorLinkedList<char> >* zorIniParser::getSection(const char* section, char /*separator*/)
{
    if (file == nullptr || section == nullptr)
        return nullptr;
    char buf[LINE_BUFFER];
    std::unique_ptr<zorLinkedList<zorLinkedList<char> > > outer;
    try {
        isSectionFound(section);
        while (readSectionLine(buf)) {
            if (buf[0] == '\0')
                continue;
            if (!outer)
                outer.reset(new zorLinkedList<zorLinkedList<char> >(true));
            char* key = zorUtils::fetchKeyOfLine(buf);
            if (key == nullptr)
                continue;
            zorLinkedList<char>* inner = new zorLinkedList<char>(true);
            inner->add(trimmed(key));
            outer->add(appendValueFields(inner, buf, ','));
        }
    } catch (zorException* e) {
        // The unique_ptr frees the lines gathered so far, so a section that breaks off is not
        // returned in part.
        delete e;
        return nullptr;
    }
    return outer.release();
}

// Returns an array of SECTION_LIST_SLOTS lists, one slot per non-empty line in file order, or null
// if there is no such line. The caller frees the lists and the array.
zorLinkedList<char>** zorIniParser::getSectionList(const char* section, char /*separator*/)
{
    if (file == nullptr || section == nullptr)
        return nullptr;
    char buf[LINE_BUFFER];
    zorLinkedList<char>** slots = nullptr;
    int used = 0;
    bool warned = false;
    auto freeSlots = [&]() {
        if (slots != nullptr) {
            for (int i = 0; i < SECTION_LIST_SLOTS; ++i)
                delete slots[i];
            delete[] slots;
            slots = nullptr;
        }
    };
    try {
        isSectionFound(section);
        while (readSectionLine(buf)) {
            if (buf[0] == '\0')
                continue;
            if (slots == nullptr) {
                slots = new zorLinkedList<char>*[SECTION_LIST_SLOTS];
                // Slots that no line fills must be null, for freeSlots deletes every slot.
                for (int i = 0; i < SECTION_LIST_SLOTS; ++i)
                    slots[i] = nullptr;
            }
            if (used >= SECTION_LIST_SLOTS) {
                if (!warned)
                    fprintf(pSTDERR, "Warning! More than %d lines in section [%s] of INI file (%s); the rest is ignored\n",
                            static_cast<int>(SECTION_LIST_SLOTS), section, getFullName());
                warned = true;
                continue;
            }
            // The slot is used up before the line is judged, so a skipped line still holds its
            // place: of the lines "a,b", ",x" and "c", the first fills slot 0, slot 1 stays null
            // and "c" goes to slot 2.
            int slot = used++;
            if (buf[0] == ';' || buf[0] == ',')
                continue;
            zorLinkedList<char>* list = nullptr;
            for (int n = 1;; ++n) {
                char* field = trimmed(zorUtils::fetchValueWithoutKey(buf, n, ','));
                if (field == nullptr)
                    break;
                // An empty field ends the line, and the fields behind it are dropped. It has not
                // been put in a list, so it is freed here.
                if (field[0] == '\0') {
                    delete[] field;
                    break;
                }
                if (list == nullptr)
                    list = new zorLinkedList<char>(true);
                list->add(field);
            }
            slots[slot] = list;
        }
    } catch (zorException* e) {
        delete e;
        freeSlots();
        return nullptr;
    }
    return slots;
}

// Section headings are returned like other lines, as this reads without regard to sections. The
// text belongs to the reader and lasts until the next readLine or setCurrentLineBuffer; at the end
// of the file it is released and null returned.
char* zorIniParser::readLine()
{
    std::unique_ptr<char[]> buf(new char[LINE_BUFFER]);
    if (file == nullptr || !readRawLine(buf.get(), true)) {
        delete[] currentLine;
        currentLine = nullptr;
        return nullptr;
    }
    zorString::stripSpaces(buf.get());
    setCurrentLineBuffer(buf.get());
    return currentLine;
}

void zorIniParser::setCurrentLineBuffer(const char* text)
{
    currentLine = zorUtils::copyText(currentLine, text);
}

// Silent unless a derived reader sets a log stream, as the constructor leaves it null. The text
// goes through "%s" so that a percent sign in it is not read as a format.
void zorIniParser::writeLog(const char* text)
{
    if (pmLogStream != nullptr && text != nullptr && (pmLogStream->logLevel & ZOR_LOG_WARNINGS) != 0)
        pmLogStream->logInfo("%s", text);
}
