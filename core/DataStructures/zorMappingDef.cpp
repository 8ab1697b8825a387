#include "zorMappingDef.h"

#include <cstdlib>

#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorString.h"
#include "zorUtils.h"

zorMappingDef::zorMappingDef() : codePages(nullptr), gcsgids(nullptr)
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorMappingDef::~zorMappingDef()
{
    pmLogStream = nullptr;
    delete codePages;
    delete gcsgids;
}

// --- code page and character set lookups ----------------------------------

void zorMappingDef::addCodePage(FOCA_CODEPAGEMAP* entry)
{
    if (!entry)
        return;
    if (!codePages)
        codePages = new zorLinkedList<FOCA_CODEPAGEMAP>(true);
    codePages->add(entry);
}

FOCA_CODEPAGEMAP* zorMappingDef::getCodePage(const char* name, bool fallback)
{
    if (!name || !codePages)
        return nullptr;
    FOCA_CODEPAGEMAP* byDefault = nullptr;
    for (zorNode<FOCA_CODEPAGEMAP>* n = codePages->getFirst(); n; n = codePages->getNext(n)) {
        FOCA_CODEPAGEMAP* e = n->getInfo();
        if (!e)
            continue;
        if (zorString::compare(e->codePageName, name, true))
            return e;
        if (!byDefault && zorString::compare(e->codePageName, "DEFAULT", true))
            byDefault = e;
    }
    return fallback ? byDefault : nullptr;
}

void zorMappingDef::addGCSGID(tagGCSGID* entry)
{
    if (!entry)
        return;
    if (!gcsgids)
        gcsgids = new zorLinkedList<tagGCSGID>(true);
    gcsgids->add(entry);
}

char* zorMappingDef::getCharSetNamefromGCSGID(int gcsgid, int cpgid)
{
    if (!gcsgids)
        return nullptr;
    for (zorNode<tagGCSGID>* n = gcsgids->getFirst(); n; n = gcsgids->getNext(n)) {
        tagGCSGID* e = n->getInfo();
        if (e && e->gcsgid == gcsgid && e->cpgid == cpgid)
            return e->charSetName;
    }
    return nullptr;
}

char* zorMappingDef::getCharSetNamefromGCSGID(const char* gcsgid, const char* cpgid)
{
    int g;
    if (zorString::compare(gcsgid, "DEFAULT", true))
        g = 255;
    else if (gcsgid && zorUtils::isInt(gcsgid) && atoi(gcsgid) > 0)
        g = atoi(gcsgid);
    else
        return nullptr;
    int c = 255;
    if (cpgid && !zorString::compare(cpgid, "DEFAULT", true) && zorUtils::isInt(cpgid) &&
        atoi(cpgid) >= 1)
        c = atoi(cpgid);
    return getCharSetNamefromGCSGID(g, c);
}
