// The font mapping definition ("mapping.def") read from the code page folder,
// for the output whose font-file section the input holds, then every lookup
// with the keys its lines carry (and DEFAULT, with and without default), and
// the font mappers asked with the same keys.
#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "vmrFuzz.h"
#include "zorAFPFont.h"
#include "zorArrayFontMapper.h"
#include "zorFileFontMapper.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"

namespace {
// The trimmed keys left of "=" of the first lines.
std::vector<std::string> keysOf(const std::string& text)
{
    std::vector<std::string> keys;
    // Only lines with "=" give a key, so section headers and blank lines drop out, while a
    // repeated key stays in the list and is looked up again.
    for (const std::string& line : vmrFuzz::firstLines(text, 16)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string key = line.substr(0, equals);
            size_t first = key.find_first_not_of(" \t");
            size_t last = key.find_last_not_of(" \t\r");
            // A key line of "\tA B = C" gives "\tA B " before the sign; first is 1 and last is 3,
            // so substr(1, 3) keeps "A B" with its inner space. A key of blanks alone has no first
            // character and is kept as "", so the lookups meet an empty key too.
            keys.push_back(first == std::string::npos ? "" : key.substr(first, last - first + 1));
        }
    }
    // Added even when no line held "=", so both loops below run at least once.
    keys.push_back("DEFAULT");
    return keys;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    // The definition is loaded by folder and name, so the bytes have to be on disk under the same
    // name that the settings below give.
    vmrFuzz::writeFile("mapping.def", data, size);
    vmrFuzz::run([&] {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorIni* ini = pool->getIni();
        ini->setDefaultCodePagePath(vmrFuzz::scratch().c_str());
        ini->setMappingDefFileName("mapping.def");
        ini->setDevTest(true);
        // The longer name is tested first because "[AFPFONT]" also contains "FONT]" and would
        // otherwise take the second branch. Text with neither leaves the output format as it was.
        if (text.find("[AFPFONT]") != std::string::npos) {
            ini->setOutputFormat(1);
            ini->setCodedOutput(true);
        } else if (text.find("FONT]") != std::string::npos) {
            ini->setOutputFormat(32);
        }
        zorMappingDef* def = pool->getMappingDef();
        // The result is dropped on purpose: the lookups below also run when the load reports a
        // failure.
        vmrFuzz::step([&] { (void)def->load(); });
        for (const std::string& key : keysOf(text)) {
            const char* k = key.c_str();
            for (bool withDefault : {false, true}) {
                (void)def->getCodedFont(k, withDefault);
                (void)def->getCharSet(k, withDefault);
                (void)def->getFontGroup(k, withDefault);
                (void)def->getFontName(k, withDefault);
                (void)def->getCodePage(k, withDefault);
                (void)def->getInputFontAlias(k, withDefault);
            }
            (void)def->getCodePageUsingGID(k);
            (void)def->getCSRendering(k);
            (void)def->getProcessFlag(k);
            (void)def->getCharSetNamefromGCSGID(k, k);
            (void)def->getCharSetNamefromGCSGID(k, nullptr);
            (void)def->getAFPFontName(k, k, 400, false, 0.0f);
            (void)def->getAFPFontName("", k, 700, true, 10.5f);
        }
        zorFileFontMapper* file = pool->getFileFontMapper();
        zorArrayFontMapper* builtIn = pool->getArrayFontMapper();
        for (const std::string& key : keysOf(text)) {
            const char* k = key.c_str();
            char out[16];
            char second[16];
            file->getCodePageID(k, out);
            file->getCSAndCPNames(k, out, second);
            file->getCodePageName(k, out, true);
            (void)file->getCodePageNameFromCPGID(k, out);
            (void)builtIn->getCharSetName(k, out);
            // The array owns what the mappers return and frees it at the end of each key's turn.
            std::unique_ptr<zorAFPFont> fonts[] = {
                std::unique_ptr<zorAFPFont>(file->fetchAfpFont(k)),
                std::unique_ptr<zorAFPFont>(file->fetchAfpFont(k, k)),
                std::unique_ptr<zorAFPFont>(file->fetchAfpFont(k, k, 10, 0)),
                std::unique_ptr<zorAFPFont>(builtIn->fetchAfpFont(k)),
                std::unique_ptr<zorAFPFont>(builtIn->fetchAfpFont(k, k)),
            };
            // A fetch may give null, which is skipped; fonts from both mappers are filled through
            // the file mapper.
            for (auto& font : fonts)
                if (font)
                    file->fillFromMappingDef(font.get(), 255);
        }
        (void)def->getCharSetNamefromGCSGID(255, 255);
        def->printAFPFontSection();
    });
    return 0;
}
