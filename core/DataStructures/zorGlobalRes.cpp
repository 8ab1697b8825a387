#include "zorGlobalRes.h"

#include <algorithm>
#include <string>

#include "DLinkedList.h"
#include "MetainfoTag.h"
#include "zorLinkedList.h"
#include "zorUtils.h"
#include "zorString.h"

namespace {

// The matching rule of every pool search. The kind of the listed resources is
// compared only when kindMustMatch is set (the structured-field lists do not).
zorRes* findIn(zorLinkedList<zorRes>* list, const char* name, zorRes::ResType type,
               bool kindMustMatch)
{
    if (!list || !name || !*name || type == zorRes::RES_NONE)
        return nullptr;
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n)) {
        zorRes* r = n->getInfo();
        if (r && (!kindMustMatch || r->getType() == type) &&
            zorString::compare(r->getName(), name, true))
            return r;
    }
    if (type != zorRes::RES_FONT)
        return nullptr;
    // Fonts: the first eight characters with the second as a wildcard.
    std::string pattern(name, std::min<size_t>(8, std::char_traits<char>::length(name)));
    if (pattern.size() >= 2)
        pattern[1] = '?';
    zorRes* last = nullptr;
    for (zorNode<zorRes>* n = list->getFirst(); n; n = list->getNext(n)) {
        zorRes* r = n->getInfo();
        if (r && r->getName() && (!kindMustMatch || r->getType() == type) &&
            zorString::isLike(r->getName(), pattern.c_str(), '*', '?', true))
            last = r;
    }
    return last;
}

void append(zorLinkedList<zorRes>*& list, zorRes* res, int idBase)
{
    if (!res)
        return;
    if (!list)
        list = new zorLinkedList<zorRes>(true);
    res->setInline(false);
    res->setId(list->getCount() + idBase);
    list->add(res);
}

} // namespace

zorGlobalRes::zorGlobalRes() : metainfoTags(nullptr), pooled(nullptr), sfGlobalList(nullptr), sfDocumentList(nullptr)
{
}

zorGlobalRes::~zorGlobalRes()
{
    delete metainfoTags;
    delete sfDocumentList;
    delete sfGlobalList;
    delete pooled;
}

void zorGlobalRes::setMetainfoTagList(de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* list)
{
    zorUtils::takeOver(metainfoTags, list);
}

void zorGlobalRes::add(zorRes* res)
{
    if (!res || res->getType() == zorRes::RES_NONE)
        return;
    if (!pooled)
        pooled = new zorLinkedList<zorRes>(true);
    pooled->add(res);
}

zorRes* zorGlobalRes::get(const char* name, zorRes::ResType type)
{
    return findIn(pooled, name, type, true);
}

void zorGlobalRes::addResourceToSFGlobalList(zorRes* res)
{
    append(sfGlobalList, res, 1000);
}

void zorGlobalRes::addResourceToSFDocumentList(zorRes* res)
{
    append(sfDocumentList, res, 500);
}

zorRes* zorGlobalRes::getResourceFromSFGlobalList(const char* name, zorRes::ResType type)
{
    if (type != zorRes::RES_FONT && type != zorRes::RES_CODEPAGE)
        return nullptr;
    return findIn(sfGlobalList, name, type, false);
}

zorRes* zorGlobalRes::getResourceFromSFDocumentList(const char* name, zorRes::ResType type)
{
    if (type != zorRes::RES_FONT && type != zorRes::RES_CODEPAGE)
        return nullptr;
    return findIn(sfDocumentList, name, type, false);
}
