#include "zorVisitor.h"

#include <cstdio>
#include <string>

#include "zorAliasFont.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorMappingDef.h"
#include "zorUtils.h"

zorVisitor::zorVisitor() : fontLocalMapId(256), etFontLocalMapId(256) {}

zorVisitor::~zorVisitor() {}

void zorVisitor::setCurrentFontLocalMapId(int id)
{
    fontLocalMapId = id;
    etFontLocalMapId = id;
}

void zorVisitor::logContainerBegin(zorRes*, _zorFloatPoint, float, bool) {}

void zorVisitor::logContainerEnd(zorRes*) {}

namespace {

// The first file of base in folder by kind: Type 1, TrueType, OpenType.
bool findFile(const std::string& folder, const std::string& base, char* fontFile, char* metricFile,
              ZOR_FONT_TYPE* type)
{
    if (!zorUtils::isPlainFileName(base.c_str()))
        return false;
    struct Kind {
        const char* extension;
        const char* metric;
        ZOR_FONT_TYPE type;
    };
    static const Kind kinds[] = {{".pfb", ".pfm", ZOR_FONT_TYPE1},
                                 {".ttf", nullptr, ZOR_FONT_TRUETYPE},
                                 {".otf", nullptr, ZOR_FONT_OPENTYPE}};
    for (const Kind& k : kinds) {
        std::string path = folder + base + k.extension;
        if (!zorUtils::isFile(path.c_str()))
            continue;
        std::snprintf(fontFile, zorVisitor::FONT_FILE_NAME_SIZE, "%s", path.c_str());
        std::snprintf(metricFile, zorVisitor::FONT_FILE_NAME_SIZE, "%s",
                      k.metric ? (folder + base + k.metric).c_str() : "");
        if (type)
            *type = k.type;
        return true;
    }
    return false;
}

} // namespace

int zorVisitor::findExternalFontFile(zorAFPFont*, const char* name, bool bold, bool italic,
                                     zorLinkedList<zorAliasFont>* aliases, char* fontFileName,
                                     char* metricFileName, bool, bool, ZOR_FONT_TYPE* type, bool aliasesOnly)
{
    if (fontFileName == nullptr || metricFileName == nullptr)
        return -1;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    const char* dir = pool->getIni()->getExtFontDir();
    std::string folder = dir ? dir : "";
    zorMappingDef* def = pool->getMappingDef();
    zorLinkedList<char>* suffixes = bold && italic ? def->getBoldItalicSuffixList()
                                    : bold         ? def->getBoldSuffixList()
                                    : italic       ? def->getItalicSuffixList()
                                                   : nullptr;
    auto look = [&](const char* base) {
        if (base == nullptr)
            return false;
        if (suffixes == nullptr)
            return findFile(folder, base, fontFileName, metricFileName, type);
        for (zorNode<char>* n = suffixes->getFirst(); n; n = suffixes->getNext(n))
            if (n->getInfo() && findFile(folder, std::string(base) + n->getInfo(), fontFileName, metricFileName, type))
                return true;
        return false;
    };
    if (!aliasesOnly && look(name))
        return 1;
    for (zorNode<zorAliasFont>* n = aliases ? aliases->getFirst() : nullptr; n; n = aliases->getNext(n))
        if (n->getInfo() && look(n->getInfo()->getName()))
            return 1;
    return -1;
}
