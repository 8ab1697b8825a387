// zorUtils: the search for an external font file of a typeface in a font
// folder. Typeface names come from the input, so they are compared with the
// folder's entries as texts and never handed to the file system as a path or
// a pattern.
#include "zorUtils.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

#include "zorLogStream.h"

namespace {

// Lists a folder's entries that begin with a cleaned typeface name, asks zorFontUtils for the type
// of each in sorted order, and stops at the first acceptable font. A Type 1 font may need two
// entries, a PFM and a PFB, so the search loop keeps both halves between iterations.
// findExternalFontFile only builds a log prefix and forwards to searchFontFile, which does the
// work and reports 1 or -1.
std::string trimmed(const char* text)
{
    const char* b = text;
    while (*b == ' ' || *b == '\t' || *b == '\r' || *b == '\n')
        ++b;
    const char* e = b + std::strlen(b);
    // The e > b test stops the backward scan at the start of a text that is all blanks, giving an
    // empty result.
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n'))
        --e;
    return std::string(b, e);
}

// A name part that could leave the folder or act as a pattern is no
// typeface of it.
bool isSafeNamePart(const std::string& part)
{
    return part.find_first_of("/\\*?[") == std::string::npos && part.find("..") == std::string::npos;
}

// The entries of folder whose names are stem, a '.', and any extension,
// compared ignoring case, in name order.
std::vector<std::string> matchingFiles(const std::string& folder, const std::string& stem)
{
    std::vector<std::string> found;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr)
        return found;
    // The dot keeps "Arial" from matching "ArialBold.ttf".
    const std::string prefix = stem + ".";
    while (dirent* e = readdir(d)) {
        // The folder is joined to the entry as it stands, so it must end with a separator:
        // "fonts/" gives "fonts/Arial.pfb".
        if (std::strlen(e->d_name) >= prefix.size() &&
            strncasecmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            found.push_back(folder + e->d_name);
    }
    closedir(d);
    // readdir promises no order; sorting makes the choice between several fonts repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::string baseName(const std::string& path)
{
    char* name = zorUtils::getFileNameOnly(path.c_str(), false);
    std::string result = name ? name : "";
    delete[] name;
    return result;
}

void copyOut(char* out, const std::string& path)
{
    // A non-null out must have room for FONT_PATH_SIZE bytes; a longer path is cut but still
    // terminated.
    if (out != nullptr)
        std::snprintf(out, zorUtils::FONT_PATH_SIZE, "%s", path.c_str());
}

} // namespace

int zorUtils::findExternalFontFile(const char* dir, const char* name, const char* suffix, char* pfmPath,
                                   char* pfbPath, bool wantPfm, bool wantPfb, ZOR_FONT_TYPE* type,
                                   const char* charSet, zorLogStream* log)
{
    std::string prefix = std::string("CS=") + (charSet ? charSet : "(null)") + " ";
    return searchFontFile(dir, name, suffix, pfmPath, pfbPath, wantPfm, wantPfb, type, prefix.c_str(), log);
}

int zorUtils::searchFontFile(const char* dir, const char* name, const char* suffix, char* pfmPath, char* pfbPath,
                             bool wantPfm, bool wantPfb, ZOR_FONT_TYPE* type, const char* logPrefix,
                             zorLogStream* log)
{
    // This return leaves both path buffers and type untouched, unlike a search that finds nothing.
    if (name == nullptr)
        return -1;
    ZOR_FONT_TYPE ignored = ZOR_FONT_UNKNOWN;
    if (type == nullptr)
        type = &ignored;
    const std::string tf = trimmed(name);
    const std::string folder = dir ? dir : "";
    const std::string stem = tf + (suffix ? suffix : "");
    const std::string logged = stem + ".*";
    const char* cs = logPrefix ? logPrefix : "";
    // A null log gives mask 0, so the ZOR_LOG_FONT test below fails before log is used.
    const uint32_t mask = log ? log->logLevel : 0;

    std::vector<std::string> candidates;
    // An empty name with no suffix would leave just "." as the prefix, matching "..", and hidden
    // files. The check covers the suffix too, as it is part of stem.
    if (!tf.empty() && isSafeNamePart(stem))
        candidates = matchingFiles(folder, stem);
    if (candidates.empty() && mask == ZOR_LOG_ALL)
        log->log("\n==>%sTF=%s Warning! No File found matching \"%s\" in dir \"%s\".", cs, tf.c_str(),
                 logged.c_str(), folder.c_str());

    std::string pfm, pfb;
    bool found = false;
    for (const std::string& file : candidates) {
        int rc = zorFontUtils::getFontType(const_cast<char*>(file.c_str()), type);
        // An unreadable or unknown candidate is skipped, not fatal; later ones may still match.
        if (rc != 0 || *type == ZOR_FONT_UNKNOWN) {
            if ((mask & ZOR_LOG_FONT) == 0)
                continue;
            const char* f = file.c_str();
            if (rc == 0)
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". It is not a font file or unhandled font type",
                         cs, tf.c_str(), f);
            else if (rc == -1)
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". Unexpected EOF.", cs, tf.c_str(), f);
            else if (rc == -2)
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". File Size is zero.", cs, tf.c_str(), f);
            else
                log->log("\n==>%sTF=%s Warning! Font File Name=\"%s\". Error: %s", cs, tf.c_str(), f,
                         std::strerror(rc));
            continue;
        }
        if (mask == ZOR_LOG_ALL)
            log->log("\n==>%sTF=%s Font File Found=\"%s\". Font type=%s.", cs, tf.c_str(), file.c_str(),
                     zorFontUtils::getFontTypeAsString(*type));
        const bool metric = *type == ZOR_FONT_PFM;
        if (metric || *type == ZOR_FONT_PFB) {
            if (wantPfm && wantPfb) {
                (metric ? pfm : pfb) = file;
                // With "Arial.pfb" and "Arial.pfm", the PFB comes first and leaves found false;
                // the PFM then completes the pair.
                found = !pfm.empty() && !pfb.empty() && strcasecmp(baseName(pfm).c_str(), baseName(pfb).c_str()) == 0;
                // A matching pair is one Type 1 font.
                if (found)
                    *type = ZOR_FONT_TYPE1;
            } else if ((wantPfm && metric) || (wantPfb && !metric)) {
                pfm = pfb = file;
                found = true;
            }
        } else {
            // Any other font type is complete in one file, so both paths name it, replacing a half
            // pair stored earlier.
            pfm = pfb = file;
            found = true;
        }
        if (found)
            break;
    }
    // Without a match both buffers become empty, so a lone half is not passed on; type may still
    // hold the last candidate's type.
    copyOut(pfmPath, found ? pfm : std::string());
    copyOut(pfbPath, found ? pfb : std::string());
    return found ? 1 : -1;
}
