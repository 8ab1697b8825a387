/*
 * Builds a lookup from GCGID names to Unicode values out of a text file of name=hex lines. The
 * load method opens the file through open, cuts each line into a name and a value and hands the
 * good pairs to add, which stores them both in the owned list and in a hash index. Queries read
 * the index alone, so they give -1 until something has been added. The file handle is a member
 * that open sets and load closes and clears again, also when a zorException ends the reading.
 */
#include "zorGCGID2UnicodeDef.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorTextFields.h"
#include "zorUtils.h"

using zorTextFields::trimmed;
using zorTextFields::upperKey;

// GCGID (upper case) -> value of its first entry.
struct zorGCGID2UnicodeDef::Index {
    std::unordered_map<std::string, int> first;
};

zorGCGID2UnicodeDef::zorGCGID2UnicodeDef()
    : file(nullptr), loaded(false), entries(nullptr), index(new Index())
{
}

zorGCGID2UnicodeDef::~zorGCGID2UnicodeDef()
{
    if (file)
        fclose(file);
    delete entries;
}

bool zorGCGID2UnicodeDef::open()
{
    // A handle left from an earlier open is closed first, or it would leak when the pointer is
    // overwritten.
    if (file) {
        fclose(file);
        file = nullptr;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* name = ini ? ini->getGCGID2UnicodeDef() : nullptr;
    if (!name || !*name)
        return false;
    file = fopen(zorTextFields::joinPath(ini->getCodePagePath(), name).c_str(), "rb");
    return file != nullptr;
}

void zorGCGID2UnicodeDef::add(const char* gcgid, int unicode)
{
    if (!gcgid)
        return;
    tagGCGID2UNICODE* e = new tagGCGID2UNICODE();
    e->gcgidName = zorUtils::newText(gcgid, std::strlen(gcgid));
    e->unicode = unicode;
    zorAppendOwned(entries, e);
    // emplace leaves an existing key alone, so a GCGID added twice keeps its first value in the
    // index, although both entries go to the list.
    index->first.emplace(upperKey(gcgid), unicode);
}

int zorGCGID2UnicodeDef::getUnicodeValue(const char* gcgid)
{
    if (!gcgid)
        return -1;
    auto it = index->first.find(upperKey(gcgid));
    return it == index->first.end() ? -1 : it->second;
}

namespace {

// 1 to 4 hexadecimal digits, or -1.
int hexValue(const std::string& value)
{
    // At most four digits keep the result within 0 to 65535, so -1 can't be mistaken for a value;
    // "00e9" gives 14 * 16 + 9 = 233.
    if (value.empty() || value.size() > 4)
        return -1;
    int v = 0;
    for (char c : value) {
        int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace

void zorGCGID2UnicodeDef::load()
{
    if (!open()) {
        loaded = false;
        return;
    }
    zorString raw;
    try {
        while (zorUtils::readLine(file, &raw, true)) {
            std::string line = trimmed(raw.getValue() ? raw.getValue() : "");
            if (line.empty())
                continue;
            size_t eq = line.find('=');
            int value = -1;
            std::string key;
            if (eq != std::string::npos) {
                key = trimmed(line.substr(0, eq));
                // A semicolon after the value starts trailing text that is cut off: for
                // "SP010000=0020;space" eq is 8 and semi is 13, so the four characters "0020" are
                // read as 32.
                size_t semi = line.find(';', eq + 1);
                value = hexValue(trimmed(line.substr(eq + 1, semi == std::string::npos
                                                                 ? std::string::npos
                                                                 : semi - eq - 1)));
            }
            if (value < 0) {
                if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL)) {
                    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
                    const char* name = ini ? ini->getGCGID2UnicodeDef() : nullptr;
                    log->logInfo("Warning! %s: No matching unicode entry: %s\n",
                                 name ? name : "NULL", line.c_str());
                }
                continue;
            }
            add(key.c_str(), value);
        }
    } catch (zorException*) {
        fclose(file);
        file = nullptr;
        throw;
    }
    fclose(file);
    file = nullptr;
    loaded = true;
}
