#include "zorGlobalParams.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <poppler/Error.h>
#include <poppler/goo/gfile.h>

#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace {
const uint32_t LOG_PDFINFO = 0x100;
zorGlobalParams* installed = nullptr;
// Files read at once at most, the outermost one counted: a configuration
// needs one or two levels, and every further level multiplies the lines
// read by the includes of each file.
const size_t INCLUDE_LIMIT = 8;

// The commands that name a file or folder, with the token that names it.
struct PathCommand {
    const char* name;
    size_t token;
};
const PathCommand PATH_COMMANDS[] = {
    {"nameToUnicode", 1}, {"cidToUnicode", 2}, {"unicodeToUnicode", 2}, {"unicodeMap", 2}, {"cMapDir", 2},
    {"toUnicodeDir", 1},  {"fontFile", 2},     {"fontDir", 1},          {"fontFileCC", 2}, {"psFile", 1},
};

// The line's tokens: blank-separated, or quoted with " or ' (the quote
// ends the token; an unclosed quote runs to the end of the line).
std::vector<std::string> tokensOf(const char* line)
{
    std::vector<std::string> tokens;
    const char* p = line;
    while (*p != '\0') {
        while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '\0')
            break;
        const char* end;
        if (*p == '"' || *p == '\'') {
            const char quote = *p++;
            end = p;
            while (*end != '\0' && *end != quote)
                ++end;
        } else {
            end = p + 1;
            while (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
                ++end;
        }
        tokens.emplace_back(p, static_cast<size_t>(end - p));
        p = *end != '\0' ? end + 1 : end;
    }
    return tokens;
}

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

void badCommand(const std::string& command, const GooString* fileName, int lineNumber)
{
    error(errConfig, -1, "Bad '{0:s}' config file command ({1:t}:{2:d})", command.c_str(), fileName, lineNumber);
}
} // namespace

zorGlobalParams::zorGlobalParams(const char* configFileName, const char* baseDirectory)
{
    if (baseDirectory != nullptr) {
        baseDir = baseDirectory;
    } else {
        const char* home = std::getenv("HOME");
        baseDir = home != nullptr ? home : "";
        baseDir += "/.xpdf";
    }
    // Names are joined to the folder as they stand: a folder given without
    // its separator still joins as a folder.
    if (!baseDir.empty() && baseDir.back() != '/')
        baseDir += '/';
    // Texts of documents come in Latin-1 unless the file says otherwise.
    setTextEncoding("Latin1");
    if (configFileName == nullptr || *configFileName == '\0')
        return;
    struct stat status;
    if (stat(configFileName, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    FILE* file = std::fopen(configFileName, "r");
    if (file == nullptr)
        return;
    const GooString name(configFileName);
    reading.emplace_back(status.st_dev, status.st_ino);
    parseFile(&name, file);
    reading.pop_back();
    std::fclose(file);
}

zorGlobalParams::~zorGlobalParams() = default;

void zorGlobalParams::install(std::unique_ptr<zorGlobalParams> params)
{
    uninstall();
    installed = params.get();
    globalParams = std::move(params);
}

void zorGlobalParams::uninstall()
{
    if (installed == nullptr || globalParams.get() != installed) {
        installed = nullptr;
        return;
    }
    std::unique_ptr<zorGlobalParams> ours(static_cast<zorGlobalParams*>(globalParams.release()));
    installed = nullptr;
}

zorGlobalParams* zorGlobalParams::current() { return installed != nullptr && globalParams.get() == installed ? installed : nullptr; }

void zorGlobalParams::setTempPath(const char* path)
{
    if (path == nullptr)
        return;
    if (!tempPath)
        tempPath = std::make_unique<std::string>();
    *tempPath = path;
}

void zorGlobalParams::parseFile(const GooString* fileName, FILE* file)
{
    if (file == nullptr)
        return;
    // Byte by byte: a line may be of any length and hold any byte (a zero
    // byte ends what the line says).
    std::string line;
    int number = 0;
    for (int c = std::fgetc(file); c != EOF && failure.empty(); c = std::fgetc(file)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        parseLine(line.c_str(), fileName, ++number);
        line.clear();
    }
    if (!line.empty() && failure.empty())
        parseLine(line.c_str(), fileName, ++number);
}

void zorGlobalParams::parseLine(const char* line, const GooString* fileName, int lineNumber)
{
    if (line == nullptr || !failure.empty())
        return;
    std::vector<std::string> tokens = tokensOf(line);
    if (tokens.empty() || tokens[0][0] == '#')
        return;
    const std::string& command = tokens[0];

    if (command == "include") {
        if (tokens.size() != 2) {
            badCommand(command, fileName, lineNumber);
            return;
        }
        GooString path(tokens[1]);
        if (!isAbsolute(path.c_str()))
            path.Set((baseDir + tokens[1]).c_str());
        // Only a file is read: a device or a pipe would never end.
        struct stat status;
        const bool regular = stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        if (regular) {
            // A file already being read would be read again inside itself,
            // and every include line of it once more at each level: the
            // configuration is given up at once instead.
            const char* why = nullptr;
            for (const auto& open : reading)
                if (open.first == status.st_dev && open.second == status.st_ino)
                    why = "Config file includes a file that is being read";
            if (why == nullptr && reading.size() >= INCLUDE_LIMIT)
                why = "Config file includes nested too deep";
            if (why != nullptr) {
                const std::string where = " '" + tokens[1] + "' (" + (fileName != nullptr ? fileName->toStr() : "") +
                                          ":" + std::to_string(lineNumber) + ")";
                failure = why + where;
                error(errConfig, -1, "{0:s}", failure.c_str());
                return;
            }
        }
        FILE* included = regular ? openFile(path.c_str(), "r") : nullptr;
        if (included == nullptr) {
            error(errConfig, -1, "Couldn't find included config file: '{0:t}' ({1:t}:{2:d})", &path, fileName,
                  lineNumber);
            return;
        }
        reading.emplace_back(status.st_dev, status.st_ino);
        parseFile(&path, included);
        reading.pop_back();
        std::fclose(included);
        return;
    }

    for (const PathCommand& c : PATH_COMMANDS) {
        if (command != c.name)
            continue;
        // A shorter line is left to the command's own check below.
        if (tokens.size() > c.token) {
            GooString path(tokens[c.token]);
            updatePath(this, &path);
            tokens[c.token] = path.toStr();
        }
        break;
    }

    if (command == "fontFile") {
        if (tokens.size() != 3) {
            badCommand(command, fileName, lineNumber);
            return;
        }
        const GooString font(tokens[1]), path(tokens[2]);
        addFontFile(&font, &path);
        fontFiles.emplace_back(tokens[1], tokens[2]);
        return;
    }
    if (command == "textEncoding") {
        if (tokens.size() != 2) {
            badCommand(command, fileName, lineNumber);
            return;
        }
        setTextEncoding(tokens[1].c_str());
        return;
    }
    for (const PathCommand& c : PATH_COMMANDS) {
        if (command == c.name && tokens.size() != c.token + 1) {
            badCommand(command, fileName, lineNumber);
            return;
        }
    }
    // This engine release takes its other settings from its own data
    // folders: the line is noted and has no effect.
    if (zorLogStream* log = zorGlobalDSPool::logWith(LOG_PDFINFO)) {
        std::string text;
        for (const std::string& token : tokens)
            text += (text.empty() ? "" : " ") + token;
        log->logInfo("PDF engine configuration: '%s' not used (%s:%d)", text.c_str(),
                     fileName != nullptr ? fileName->c_str() : "", lineNumber);
    }
}

void updatePath(const zorGlobalParams* params, GooString* path)
{
    if (params == nullptr || path == nullptr || path->getLength() == 0 || isAbsolute(path->c_str()))
        return;
    std::unique_ptr<GooString> base(params->getBaseDir());
    base->append(path);
    path->Set(base.get());
}
