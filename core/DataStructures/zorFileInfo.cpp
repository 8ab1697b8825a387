// zorFileInfo: expansion of file-name patterns into existing files.
#include "zorFileInfo.h"

#include "zorString.h"
#include "zorUtils.h"

#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

struct TextDeleter {
    void operator()(char* p) const { delete[] p; }
};
using Text = std::unique_ptr<char, TextDeleter>;


// Directory part ("./" for a bare name) and file part of a name.
void splitName(const char* name, std::string& dir, std::string& file, bool bareDirIsDot)
{
    // Both helpers hand back new[] texts; the holders free them once the std::string copies are
    // made, on every way out.
    Text path(zorUtils::getPathString(name));
    Text only(zorUtils::getFileNameOnly(name, true));
    // Callers join dir and an entry name with nothing between them, so the directory part has to
    // carry its closing slash, as "./" does.
    dir = path ? path.get() : (bareDirIsDot ? "./" : "");
    file = only ? only.get() : "";
}

bool isRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as one, while a dangling
    // link fails the call and is left out.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

zorFileInfo::zorFileInfo() : inputList(nullptr), cursor(nullptr), strict(false), missingFiles(nullptr) {}

zorFileInfo::zorFileInfo(zorLinkedList<char>* list, bool strictMode)
    : inputList(list), cursor(nullptr), strict(strictMode), missingFiles(nullptr)
{
    initialize();
}

zorFileInfo::zorFileInfo(const char* name, bool strictMode)
    : inputList(nullptr), cursor(nullptr), strict(strictMode), missingFiles(nullptr)
{
    if (name != nullptr && *name != 0) {
        inputList = new zorLinkedList<char>(true);
        inputList->add(zorUtils::newText(name, strlen(name)));
    }
    initialize();
}

zorFileInfo::~zorFileInfo()
{
    delete inputList;
    delete[] missingFiles;
}

void zorFileInfo::initialize()
{
    if (inputList == nullptr)
        return;

    // The matches go into a second list because the loop still walks the old one. Nothing here
    // filters repeats: with the patterns "a*" and "*b", a file "ab" is added twice.
    auto* found = new zorLinkedList<char>(true);
    std::string missing;
    for (zorNode<char>* node = inputList->getFirst(); node != nullptr; node = inputList->getNext(node)) {
        const char* name = node->getInfo();
        if (name == nullptr)
            continue;
        std::string dir, pattern;
        splitName(name, dir, pattern, true);

        bool matched = false;
        // A directory that cannot be opened is treated like one without a match: the name ends up
        // in the missing text.
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* entry = readdir(d)) {
                if (!zorString::isLike(entry->d_name, pattern.c_str(), '*', '?', true))
                    continue;
                // Only regular files are input: "*" must not hand ".", ".."
                // or a sub-directory to a parser as a document.
                std::string path = dir + entry->d_name;
                if (!isRegularFile(path))
                    continue;
                found->add(zorUtils::newText(path));
                matched = true;
            }
            closedir(d);
        }
        if (!matched) {
            // Names are joined as the caller wrote them, wildcards included, for example "a.afp,
            // b*.afp".
            if (!missing.empty())
                missing += ", ";
            missing += name;
        }
    }

    if (!missing.empty()) {
        setMissingFiles(missing.c_str());
        // The missing text is set before the matches are dropped, so a strict caller left without
        // a list can still report which names failed.
        if (strict) {
            delete found;
            found = nullptr;
        }
    }
    // "No files" is held as a null list, not an empty one; getFirst() and getNext() test for that.
    if (found != nullptr && found->isEmpty()) {
        delete found;
        found = nullptr;
    }
    // The old list can go only now, since name pointed into its nodes. The cursor is reset because
    // its node may have gone with it.
    delete inputList;
    inputList = found;
    cursor = nullptr;
}

char* zorFileInfo::getFirst()
{
    if (inputList == nullptr)
        return nullptr;
    cursor = inputList->getFirst();
    return cursor ? cursor->getInfo() : nullptr;
}

// Needs a getFirst() before it: the cursor is null until then, and again after initialize() or
// setInputFileList(), which makes this return null.
char* zorFileInfo::getNext()
{
    if (inputList == nullptr || cursor == nullptr)
        return nullptr;
    cursor = inputList->getNext(cursor);
    return cursor ? cursor->getInfo() : nullptr;
}

void zorFileInfo::setMissingFiles(const char* text)
{
    missingFiles = zorUtils::copyText(missingFiles, text);
}

void zorFileInfo::setInputFileList(zorLinkedList<char>* list)
{
    // Passing the list already held must not delete it; in either case the walk starts afresh.
    if (list != inputList)
        delete inputList;
    inputList = list;
    cursor = nullptr;
}

char* zorFileInfo::fetchFileUponCase(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::string dir, file;
    // No "./" is wanted here, as the directory part becomes part of the result: "ABC.TXT" finds
    // "abc.txt" and returns just that. Only opendir gets "." in place of an empty directory.
    splitName(path, dir, file, false);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return nullptr;
    char* result = nullptr;
    while (struct dirent* entry = readdir(d)) {
        // The first hit in directory order wins, so among names that differ only in case the
        // choice depends on the file system.
        if (zorString::compare(entry->d_name, file.c_str(), true, 0)) {
            result = zorUtils::newText(dir + entry->d_name);
            break;
        }
    }
    closedir(d);
    return result;
}
